// Score fonts: the twelve slots, their fallbacks and caching; the glyph and metronome tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/score_fonts.h"
#include "operations/properties.h"

namespace {

std::string FontCall(const char* face, int height, int weight, int italic, int underline) {
    return "SelectObject(font(\"" + std::string(face) + "\"," + std::to_string(height) + ",0," +
           std::to_string(weight) + "," + std::to_string(italic) + "," + std::to_string(underline) + ",0))";
}

std::string SelectedFont(ly::CRecordingDC& dc, CScoreFonts& fonts, int slot) {
    dc.ClearCalls();
    fonts.SelectFont(slot);
    return dc.Calls().empty() ? std::string() : dc.Calls().back();
}

struct SlotCase {
    int slot;
    const char* face;
    int height;  // at line spacing 10
    int weight;
    int italic;
    int underline;
};

// Without document settings: slots 5, 8, 9, 10 use slot 1; 6 and 7 use slot 3.
const SlotCase kWithoutSettings[] = {
    {0, "Tessel11", 64, 0, 0, 0},         {1, "Times New Roman", 21, 700, 1, 0},
    {2, "Times New Roman", 32, 700, 1, 0}, {3, "Arial", 16, 0, 0, 0},
    {4, "Arial", 16, 700, 0, 0},           {5, "Times New Roman", 21, 700, 1, 0},
    {6, "Arial", 16, 0, 0, 0},             {7, "Arial", 16, 0, 0, 0},
    {8, "Times New Roman", 21, 700, 1, 0}, {9, "Times New Roman", 21, 700, 1, 0},
    {10, "Times New Roman", 21, 700, 1, 0}, {11, "Arial", 21, 0, 0, 0},
};

TEST(ScoreFonts, SlotsWithoutDocumentSettings) {
    ly::CRecordingDC dc;
    CScoreFonts fonts;
    fonts.SetDevice(&dc, 10);
    for (const SlotCase& c : kWithoutSettings)
        EXPECT_EQ(SelectedFont(dc, fonts, c.slot), FontCall(c.face, c.height, c.weight, c.italic, c.underline))
            << "slot " << c.slot;
    // The fallbacks reuse the fonts of slots 1 and 3: nothing else was made.
    for (int slot = 5; slot <= 10; ++slot) EXPECT_FALSE(fonts.IsFontMade(slot));
}

// Document settings with the registered defaults of the "Text symbols" rows.
struct TextSymbolSettings {
    IPropertiesOwner owner;
    TextSymbolSettings() {
        owner.NewPreferenceSet();
        struct Row {
            int face;
            bool bold, italic, underline;
            int size;
        } rows[] = {{8280, true, true, false, 100}, {8256, true, true, false, 175}, {8262, true, true, false, 100},
                    {8268, true, true, false, 125}, {8274, true, true, false, 100}, {8286, false, true, false, 100}};
        for (const Row& r : rows) {
            owner.AddStringItem(r.face, false, "Times New Roman");
            owner.AddBoolItem(r.face + 1, false, r.bold);
            owner.AddBoolItem(r.face + 2, false, r.italic);
            owner.AddBoolItem(r.face + 3, false, r.underline);
            owner.AddIntItem(r.face + 4, false, r.size);
        }
    }
};

TEST(ScoreFonts, TextStyleSlotsFollowTheDocumentSettings) {
    TextSymbolSettings settings;
    ly::CRecordingDC dc;
    CScoreFonts fonts;
    fonts.SetTextStyleSettings(&settings.owner);
    fonts.SetDevice(&dc, 10);
    // size% x (s x base / 75) / 100 with s = 10: base 160 -> 21, base 120 -> 16.
    const SlotCase cases[] = {
        {5, "Times New Roman", 21, 700, 1, 0},  // Tempo 100 %
        {6, "Times New Roman", 28, 700, 1, 0},  // Multimeasure rests 175 % of 16
        {7, "Times New Roman", 21, 700, 1, 0},  // Tuplets
        {8, "Times New Roman", 26, 700, 1, 0},  // Dynamics 125 %: 26 pixels
        {9, "Times New Roman", 21, 700, 1, 0},  // Coda markings
        {10, "Times New Roman", 21, 0, 1, 0},   // Expression: not bold
    };
    for (const SlotCase& c : cases)
        EXPECT_EQ(SelectedFont(dc, fonts, c.slot), FontCall(c.face, c.height, c.weight, c.italic, c.underline))
            << "slot " << c.slot;

    // A changed setting shows after the fonts are dropped.
    settings.owner.GetPreferenceSet();
    static_cast<CPropertyItem_string*>(settings.owner.GetPreferenceSet()->Find(8268))->SetValue("Arial");
    static_cast<CPropertyItem_bool*>(settings.owner.GetPreferenceSet()->Find(8271))->SetValue(1);
    static_cast<CPropertyItem_int*>(settings.owner.GetPreferenceSet()->Find(8272))->SetValue(300);
    EXPECT_EQ(SelectedFont(dc, fonts, 8), FontCall("Times New Roman", 26, 700, 1, 0));  // cached
    fonts.DropFonts();
    EXPECT_EQ(SelectedFont(dc, fonts, 8), FontCall("Arial", 63, 700, 1, 1));
}

TEST(ScoreFonts, FontsAreMadeAgainWhenTheSpacingOrDeviceChanges) {
    ly::CRecordingDC dc, other;
    CScoreFonts fonts;
    EXPECT_EQ(fonts.GetFontScale(), -1);
    fonts.SelectFont(0);  // no device: nothing
    EXPECT_FALSE(fonts.IsFontMade(0));

    fonts.SetDevice(&dc, 10);
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(dc.GetTextAlign(), TA_BASELINE);
    EXPECT_EQ(SelectedFont(dc, fonts, 0), FontCall("Tessel11", 64, 0, 0, 0));
    EXPECT_TRUE(fonts.IsFontMade(0));
    fonts.SetDevice(&dc, 10);  // same pair: kept
    EXPECT_TRUE(fonts.IsFontMade(0));

    // Two rows of different spacing drawn in turn.
    fonts.SetDevice(&dc, 12);
    EXPECT_FALSE(fonts.IsFontMade(0));
    EXPECT_EQ(SelectedFont(dc, fonts, 0), FontCall("Tessel11", 76, 0, 0, 0));
    EXPECT_EQ(SelectedFont(dc, fonts, 2), FontCall("Times New Roman", 38, 700, 1, 0));
    fonts.SetDevice(&dc, 10);
    EXPECT_FALSE(fonts.IsFontMade(2));
    EXPECT_EQ(SelectedFont(dc, fonts, 0), FontCall("Tessel11", 64, 0, 0, 0));

    fonts.SetDevice(&other, 10);
    EXPECT_FALSE(fonts.IsFontMade(0));
    EXPECT_EQ(SelectedFont(other, fonts, 0), FontCall("Tessel11", 64, 0, 0, 0));
}

TEST(ScoreFonts, BeginDrawDropsTheFontsAndDetachForgetsTheDevice) {
    ly::CRecordingDC dc;
    CScoreDrawContext ctx(nullptr);
    ctx.BeginDraw(&dc, false);
    ctx.SetDevice(&dc, 10);
    ctx.SelectFont(0);
    EXPECT_TRUE(ctx.IsFontMade(0));
    ctx.BeginDraw(&dc, false);
    EXPECT_FALSE(ctx.IsFontMade(0));
    ctx.SetDevice(&dc, 10);
    ctx.SelectFont(0);
    ctx.DetachDC();
    EXPECT_EQ(ctx.GetDC(), nullptr);
    EXPECT_EQ(ctx.GetFontDevice(), nullptr);
    dc.ClearCalls();
    ctx.SelectFont(0);
    EXPECT_TRUE(dc.Calls().empty());
}

TEST(ScoreFonts, MusicFontCellIsSixPointFourStaffSpaces) {
    ly::CRecordingDC dc;
    CScoreFonts fonts;
    fonts.SetDevice(&dc, 25);
    fonts.SelectFont(ly::kFontMusic);
    TEXTMETRIC tm{};
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(tm.tmHeight, 160);  // 25 x 480 / 75
    // A filled head is about one staff space high (em = 4 spaces = 100 pixels).
    GLYPHMETRICS gm{};
    ASSERT_TRUE(CScoreFonts::GlyphMetrics(&dc, ly::GlyphCode(ly::kGlyphHeadFilled), gm));
    EXPECT_GE(static_cast<int>(gm.gmBlackBoxY), 25);
    EXPECT_LE(static_cast<int>(gm.gmBlackBoxY), 31);
    GLYPHMETRICS untouched{};
    untouched.gmCellIncX = 77;
    EXPECT_FALSE(CScoreFonts::GlyphMetrics(nullptr, 'M', untouched));
    EXPECT_EQ(untouched.gmCellIncX, 77);
}

TEST(GlyphTable, CodesOfTheTable) {
    struct {
        int index;
        std::uint8_t code;
    } cases[] = {{0, '0'},   {9, '9'},   {10, 'E'},  {11, 'D'},  {12, 'O'},  {13, 'M'},  {14, 'F'},  {18, 'J'},
                 {19, 'T'},  {23, 'X'},  {24, 'o'},  {25, 'p'},  {26, 'q'},  {27, 'l'},  {29, 'n'},  {30, 'C'},
                 {31, 'r'},  {32, 0xA0}, {33, 's'},  {34, 0xA1}, {35, 't'},  {36, 0xA2}, {37, 'u'},  {38, 0xA3},
                 {39, 'v'},  {40, 0xA4}, {41, 'j'},  {42, 'k'},  {43, 'b'},  {44, 'a'},  {45, 'c'},  {51, 'i'},
                 {52, 'B'},  {53, 'P'},  {54, 'Q'},  {55, 'R'},  {56, 'S'},  {57, 'w'},  {58, 'x'},  {59, 0x93},
                 {66, 0x9A}, {67, '~'},  {68, '|'},  {69, 'z'},  {70, 0x9B}, {73, 0x9E}, {74, 0x8F}, {77, 0x92},
                 {78, '&'},  {87, '/'},  {88, '['},  {89, ':'},  {90, ';'},  {91, '{'},  {92, '$'},  {93, '%'},
                 {94, '^'},  {95, 0xA5}, {99, 0xA9}, {100, 0xAA}, {104, 0xAE}, {105, 0x81}, {114, 0x8A},
                 {115, 'K'}, {116, 'Y'}, {117, '}'}, {118, 0x8B}, {119, 0xB3}, {120, 'y'}, {121, 0xB1},
                 {122, 0xB2}, {123, '!'}, {124, 0xB4}, {125, 0xB5}, {126, 0xB6}, {127, 0xB7}, {128, '`'},
                 {129, 0xBA}, {138, 0xC3}, {139, 0xC4}, {143, 0xC8}};
    for (auto c : cases) EXPECT_EQ(ly::GlyphCode(c.index), c.code) << "index " << c.index;
    EXPECT_EQ(ly::kGlyphTable[144], 0);
    EXPECT_EQ(ly::GlyphCode(144), 0);
    EXPECT_EQ(ly::GlyphCode(-1), 0);
    // Rests by duration type: breve 'b', whole 'a', half 'c' ... 128th 'i'.
    const char rests[] = "bacdefghi";
    for (int type = 1; type <= 9; ++type) EXPECT_EQ(ly::GlyphCode(ly::kGlyphRest1 + type - 1), rests[type - 1]);
}

TEST(GlyphTable, EveryDrawnGlyphIsInTheMusicFont) {
    ly::CRecordingDC dc;
    CScoreFonts fonts;
    fonts.SetDevice(&dc, 20);
    fonts.SelectFont(ly::kFontMusic);
    const std::set<int> unused = {30, 59, 60, 61, 62, 63, 64, 65, 66, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87};
    for (int i = 0; i < ly::kGlyphCount; ++i) {
        if (unused.count(i)) continue;
        GLYPHMETRICS gm{};
        ASSERT_TRUE(CScoreFonts::GlyphMetrics(&dc, ly::GlyphCode(i), gm));
        EXPECT_GT(gm.gmBlackBoxX * gm.gmBlackBoxY, 4u) << "index " << i;
    }
}

TEST(GlyphTable, MetronomeCharacters) {
    struct {
        int type;
        std::uint8_t note, flag;
    } cases[] = {{2, 'D', 'X'}, {3, 0x40, 'X'}, {4, '>', 'X'}, {5, '>', 'F'}, {6, '>', 'G'}, {7, '>', 'H'},
                 {8, '>', 'I'}, {9, '>', 'J'},  {1, '>', 'X'},  {0, '>', 'X'}, {10, '>', 'X'}, {255, '>', 'X'}};
    for (auto c : cases) {
        EXPECT_EQ(ly::MetronomeNoteChar(c.type), c.note) << c.type;
        EXPECT_EQ(ly::MetronomeFlagChar(c.type), c.flag) << c.type;
    }
    EXPECT_EQ(ly::kMetronomeKeys[8], 0xFF);
    EXPECT_EQ(ly::kMetronomeDot, 'B');
}

}  // namespace
