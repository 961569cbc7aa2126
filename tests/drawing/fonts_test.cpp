// Score fonts: the twelve slots, their fallbacks and caching; the glyph and metronome tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/score_fonts.h"
#include "operations/properties.h"

namespace {

// The result is compared with the recorded call as plain text, so the order of the fields and the
// commas must match the device's log exactly. The fields after the height and after the underline
// flag are fixed at 0.
std::string FontCall(const char* face, int height, int weight, int italic, int underline) {
    return "SelectObject(font(\"" + std::string(face) + "\"," + std::to_string(height) + ",0," +
           std::to_string(weight) + "," + std::to_string(italic) + "," + std::to_string(underline) + ",0))";
}

// The log is cleared first so that its last entry belongs to this selection and not to an earlier
// one. If nothing was recorded the result is an empty string, which fails the comparison without
// calling back() on an empty list.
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
    {0, "Tessel11", 64, 0, 0, 0},
    {1, "Times New Roman", 21, 700, 1, 0},
    {2, "Times New Roman", 32, 700, 1, 0},
    {3, "Arial", 16, 0, 0, 0},
    {4, "Arial", 16, 700, 0, 0},
    {5, "Times New Roman", 21, 700, 1, 0},
    {6, "Arial", 16, 0, 0, 0},
    {7, "Arial", 16, 0, 0, 0},
    {8, "Times New Roman", 21, 700, 1, 0},
    {9, "Times New Roman", 21, 700, 1, 0},
    {10, "Times New Roman", 21, 700, 1, 0},
    {11, "Arial", 21, 0, 0, 0},
};

// The heights are the spacing times a base over 75, cut to whole pixels: 10 x 480 / 75 = 64 for
// slot 0, 10 x 240 / 75 = 32 for slot 2, and 10 x 160 / 75 = 21.3, so 21, for slot 1.
TEST(ScoreFonts, SlotsWithoutDocumentSettings) {
    ly::CRecordingDC dc;
    CScoreFonts fonts;
    fonts.SetDevice(&dc, 10);
    for (const SlotCase& c : kWithoutSettings)
        EXPECT_EQ(SelectedFont(dc, fonts, c.slot),
                  FontCall(c.face, c.height, c.weight, c.italic, c.underline))
            << "slot " << c.slot;
    // The fallbacks reuse the fonts of slots 1 and 3: nothing else was made.
    for (int slot = 5; slot <= 10; ++slot) EXPECT_FALSE(fonts.IsFontMade(slot));
}

// Document settings with the registered defaults of the "Text symbols" rows.
struct TextSymbolSettings {
    // CScoreFonts gets the address of this owner, so the tests declare the settings before the
    // fonts and the fonts are destroyed first.
    IPropertiesOwner owner;
    TextSymbolSettings() {
        owner.NewPreferenceSet();
        struct Row {
            int face;
            bool bold, italic, underline;
            int size;
        } rows[] = {{8280, true, true, false, 100}, {8256, true, true, false, 175},
                    {8262, true, true, false, 100}, {8268, true, true, false, 125},
                    {8274, true, true, false, 100}, {8286, false, true, false, 100}};
        // Five consecutive ids describe one text style: face, bold, italic, underline, size in
        // percent. For the row 8268 that makes 8271 the underline setting and 8272 the size, the
        // ids which the tests below change.
        for (const Row& r : rows) {
            owner.AddStringItem(r.face, false, "Times New Roman");
            owner.AddBoolItem(r.face + 1, false, r.bold);
            owner.AddBoolItem(r.face + 2, false, r.italic);
            owner.AddBoolItem(r.face + 3, false, r.underline);
            owner.AddIntItem(r.face + 4, false, r.size);
        }
    }
};

// The base height is cut to whole pixels before the percentage is applied. At 300 % this shows:
// 1600 / 75 gives 21 and 21 x 300 / 100 gives 63, where a single division at the end would give
// 64.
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
        EXPECT_EQ(SelectedFont(dc, fonts, c.slot),
                  FontCall(c.face, c.height, c.weight, c.italic, c.underline))
            << "slot " << c.slot;

    // A changed setting shows after the fonts are dropped.
    settings.owner.GetPreferenceSet();
    // The casts are unchecked, so the class named here must be the one under which the constructor
    // of TextSymbolSettings registered the id: string for 8268, bool for 8271, int for 8272.
    static_cast<CPropertyItem_string*>(settings.owner.GetPreferenceSet()->Find(8268))->SetValue("Arial");
    static_cast<CPropertyItem_bool*>(settings.owner.GetPreferenceSet()->Find(8271))->SetValue(1);
    static_cast<CPropertyItem_int*>(settings.owner.GetPreferenceSet()->Find(8272))->SetValue(300);
    EXPECT_EQ(SelectedFont(dc, fonts, 8), FontCall("Times New Roman", 26, 700, 1, 0));  // cached
    // Without this call the slot would go on selecting the font made from the old settings, as the
    // line above shows. Changing a setting does not itself invalidate the cache.
    fonts.DropFonts();
    EXPECT_EQ(SelectedFont(dc, fonts, 8), FontCall("Arial", 63, 700, 1, 1));
}

// With both the size and the spacing at INT32_MAX the products no longer fit 32 bits, so the
// height must be computed in a wider type and limited to 32767. The music font takes no
// percentage, yet its spacing alone reaches the limit.
TEST(ScoreFonts, HeightsFromDamagedSettingsStayInRange) {
    TextSymbolSettings settings;
    static_cast<CPropertyItem_int*>(settings.owner.GetPreferenceSet()->Find(8272))->SetValue(INT32_MAX);
    ly::CRecordingDC dc;
    CScoreFonts fonts;
    fonts.SetTextStyleSettings(&settings.owner);
    fonts.SetDevice(&dc, INT32_MAX);
    EXPECT_EQ(fonts.MakeLogFont(ly::kFontDynamics).lfHeight, 32767);
    EXPECT_EQ(fonts.MakeLogFont(ly::kFontMusic).lfHeight, 32767);
}

// The cache belongs to one pair of device and spacing. Changing either half of the pair drops the
// fonts, while setting the same pair again keeps them.
TEST(ScoreFonts, FontsAreMadeAgainWhenTheSpacingOrDeviceChanges) {
    ly::CRecordingDC dc, other;
    CScoreFonts fonts;
    // A scale of -1 marks fonts that have not been given a device and spacing yet.
    EXPECT_EQ(fonts.GetFontScale(), -1);
    fonts.SelectFont(0);  // no device: nothing
    EXPECT_FALSE(fonts.IsFontMade(0));

    fonts.SetDevice(&dc, 10);
    // SetDevice also prepares the device for text: glyphs are drawn without a filled background
    // and are placed by their baseline.
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(dc.GetTextAlign(), TA_BASELINE);
    EXPECT_EQ(SelectedFont(dc, fonts, 0), FontCall("Tessel11", 64, 0, 0, 0));
    EXPECT_TRUE(fonts.IsFontMade(0));
    fonts.SetDevice(&dc, 10);  // same pair: kept
    EXPECT_TRUE(fonts.IsFontMade(0));

    // Two rows of different spacing drawn in turn.
    fonts.SetDevice(&dc, 12);
    // The new spacing alone drops the font, before anything is selected. The next selection makes
    // it at 12 x 480 / 75 = 76.8, cut to 76.
    EXPECT_FALSE(fonts.IsFontMade(0));
    EXPECT_EQ(SelectedFont(dc, fonts, 0), FontCall("Tessel11", 76, 0, 0, 0));
    EXPECT_EQ(SelectedFont(dc, fonts, 2), FontCall("Times New Roman", 38, 700, 1, 0));
    fonts.SetDevice(&dc, 10);
    // Slot 2 was made at spacing 12, and the return to 10 drops it. No set of fonts per spacing is
    // kept, so rows of alternating spacing make their fonts anew at each change.
    EXPECT_FALSE(fonts.IsFontMade(2));
    EXPECT_EQ(SelectedFont(dc, fonts, 0), FontCall("Tessel11", 64, 0, 0, 0));

    // The spacing stays at 10 here, so it is the other device that invalidates the font.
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
    // Even the same device starts with an empty cache at BeginDraw, so a drawing pass does not
    // reuse fonts from the pass before it.
    ctx.BeginDraw(&dc, false);
    EXPECT_FALSE(ctx.IsFontMade(0));
    // The font is made once more so that DetachDC has both a device and a cached font to let go
    // of.
    ctx.SetDevice(&dc, 10);
    ctx.SelectFont(0);
    ctx.DetachDC();
    EXPECT_EQ(ctx.GetDC(), nullptr);
    EXPECT_EQ(ctx.GetFontDevice(), nullptr);
    // The log is emptied after detaching, so any entry found below must come from the last
    // SelectFont. That call has to do nothing, because the context no longer holds a device.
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
    // The glyph is measured in the font currently selected into the device, so the music font must
    // be selected first, as is done above.
    ASSERT_TRUE(CScoreFonts::GlyphMetrics(&dc, ly::GlyphCode(ly::kGlyphHeadFilled), gm));
    EXPECT_GE(static_cast<int>(gm.gmBlackBoxY), 25);
    EXPECT_LE(static_cast<int>(gm.gmBlackBoxY), 31);
    GLYPHMETRICS untouched{};
    // The value 77 is a marker: on a null device the function must report failure and leave the
    // caller's structure as it was.
    untouched.gmCellIncX = 77;
    EXPECT_FALSE(CScoreFonts::GlyphMetrics(nullptr, 'M', untouched));
    EXPECT_EQ(untouched.gmCellIncX, 77);
}

// The expected codes are written out as runs and compared with both the table and the accessor, so
// a shifted or swapped entry is reported with its index.
TEST(GlyphTable, EveryCodeOfTheTable) {
    // Runs of the glyph list: indexes from FIRST take the characters of CODES in turn.
    struct Run {
        // This index is redundant on purpose: it has to equal the number of codes already
        // consumed, so a run that is too long or too short is caught at the next one.
        int first;
        std::vector<int> codes;
    };
    // Both ends are included: range(0x93, 0x9A) gives 8 codes, which fill the indexes 59 to 66,
    // and the next run therefore starts at 67.
    auto range = [](int from, int to) {
        std::vector<int> v;
        for (int c = from; c <= to; ++c) v.push_back(c);
        return v;
    };
    const Run runs[] = {
        {0, range('0', '9')},
        {10, {'E', 'D', 'O', 'M'}},
        {14, {'F', 'G', 'H', 'I', 'J'}},
        {19, {'T', 'U', 'V', 'W', 'X'}},
        {24, {'o', 'p', 'q', 'l', 'm', 'n', 'C'}},
        {31, {'r', 0xA0, 's', 0xA1, 't', 0xA2, 'u', 0xA3, 'v', 0xA4}},
        {41, {'j', 'k'}},
        {43, {'b', 'a', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}},
        {52, {'B', 'P', 'Q', 'R', 'S', 'w', 'x'}},
        {59, range(0x93, 0x9A)},
        {67, {'~', 0x7C, 'z'}},
        {70, range(0x9B, 0x9E)},
        {74, range(0x8F, 0x92)},
        {78, range('&', '/')},
        {88, {'[', ':', ';', '{', '$', '%', '^'}},
        {95, range(0xA5, 0xA9)},
        {100, range(0xAA, 0xAE)},
        {105, range(0x81, 0x8A)},
        {115, {'K', 'Y', '}', 0x8B, 0xB3}},
        {120, {'y', 0xB1, 0xB2, '!', 0xB4, 0xB5, 0xB6, 0xB7, '`'}},
        {129, range(0xBA, 0xC3)},
        {139, range(0xC4, 0xC8)},
    };
    int next = 0;
    for (const Run& run : runs) {
        ASSERT_EQ(run.first, next) << "runs must cover every index";
        for (int code : run.codes) {
            EXPECT_EQ(ly::GlyphCode(next), code) << "index " << next;
            EXPECT_EQ(ly::kGlyphTable[next], code) << "index " << next;
            ++next;
        }
    }
    EXPECT_EQ(next, 144);
    // The table has one entry beyond the 144 glyphs, and it holds 0. The accessor returns the same
    // 0 for an index past the end or below zero, so callers can pass such an index without reading
    // outside the table.
    EXPECT_EQ(ly::kGlyphTable[144], 0);
    EXPECT_EQ(ly::GlyphCode(144), 0);
    EXPECT_EQ(ly::GlyphCode(-1), 0);
}

TEST(GlyphTable, EveryDrawnGlyphIsInTheMusicFont) {
    ly::CRecordingDC dc;
    CScoreFonts fonts;
    fonts.SetDevice(&dc, 20);
    fonts.SelectFont(ly::kFontMusic);
    // These indexes are left out of the check. A newly drawn glyph must be taken off this list, or
    // its absence from the font would go unnoticed.
    const std::set<int> unused = {30, 59, 60, 61, 62, 63, 64, 65, 66, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87};
    for (int i = 0; i < ly::kGlyphCount; ++i) {
        if (unused.count(i)) continue;
        GLYPHMETRICS gm{};
        ASSERT_TRUE(CScoreFonts::GlyphMetrics(&dc, ly::GlyphCode(i), gm));
        // The black box must cover more than 4 pixels, so an empty or dot-sized glyph fails at
        // this spacing, where the font is 20 x 480 / 75 = 128 pixels high.
        EXPECT_GT(gm.gmBlackBoxX * gm.gmBlackBoxY, 4u) << "index " << i;
    }
}

// Types 5 to 9 share the note character '>' and take the flags 'F' to 'J' in order. Values outside
// 2 to 9, such as 0, 1, 10 and 255, get the same pair as type 4.
TEST(GlyphTable, MetronomeCharacters) {
    struct {
        int type;
        std::uint8_t note, flag;
    } cases[] = {{2, 'D', 'X'}, {3, 0x40, 'X'}, {4, '>', 'X'},  {5, '>', 'F'},
                 {6, '>', 'G'}, {7, '>', 'H'},  {8, '>', 'I'},  {9, '>', 'J'},
                 {1, '>', 'X'}, {0, '>', 'X'},  {10, '>', 'X'}, {255, '>', 'X'}};
    for (auto c : cases) {
        EXPECT_EQ(ly::MetronomeNoteChar(c.type), c.note) << c.type;
        EXPECT_EQ(ly::MetronomeFlagChar(c.type), c.flag) << c.type;
    }
    EXPECT_EQ(ly::kMetronomeKeys[8], 0xFF);
    EXPECT_EQ(ly::kMetronomeDot, 'B');
}

#ifndef NDEBUG
// The construction and DropFonts run on the main thread, so a selection from another thread must
// stop the program, even though no device is set. The check exists in debug builds only, hence the
// NDEBUG guard.
TEST(ScoreFontsDeathTest, TheCacheIsUsedFromOneThreadOnly) {
    // The threadsafe style runs the child process from the start of the test program instead of
    // continuing from a fork, which matters because the statement starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CScoreFonts fonts;
            fonts.DropFonts();
            std::thread([&] { fonts.SelectFont(0); }).join();
        },
        "second thread");
}
#endif

}  // namespace
