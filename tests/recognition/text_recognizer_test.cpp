// The page text recogniser: the bands between staves, and every word line routed to the score
// builder as chord symbols, musical terms, lyrics or plain text.
//
// The page at 300 dpi: system A of two staves (tops 300 and 500), system B of one (top 900), each
// stave from x 100 to 2100 with lines 10 pixels apart (40 high). Words are 20 pixels high.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "recognition/builder/page_layout.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/image.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/text/text_reader.h"
#include "recognition/text/text_recognizer.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "score/textblock.h"
#include "symbols/dynamics.h"
#include "symbols/guitar_chord.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "tests/recognition/text_sample.h"

namespace text_recognizer_test {

struct StaveAt {
    int top;
    int links;
};

const std::vector<StaveAt> kPage = {{300, kStaveJoinsNext}, {500, kStaveJoinsPrevious}, {900, 0}};

std::unique_ptr<StaveList> MakeList(const std::vector<StaveAt>& staves, int left = 100, int right = 2100) {
    auto list = std::make_unique<StaveList>();
    *list = StaveList{};
    list->count = int(staves.size());
    for (std::size_t i = 0; i < staves.size(); ++i) {
        StaveRecord& r = list->staves[i];
        r.systemLinks = staves[i].links;
        r.columnCount = 2;
        r.columns[0].x = left;
        r.columns[1].x = right;
        for (int l = 0; l < 5; ++l) r.columns[0].y[l] = r.columns[1].y[l] = staves[i].top + 10 * l;
    }
    return list;
}

struct Word {
    std::string text;
    int left;
    int width = 0;  // 0: 10 a character
};

// Answers for the symbols located on the page: boxes claimed by a recognised symbol, and boxes
// in the name zone of a chord diagram.
struct Located : ILocatedSymbols {
    bool IsClaimed(const RECT& r) const override { return Meets(claimed, r); }
    bool IsBesideChordSymbol(const RECT& r) const override { return Meets(chordNames, r); }
    bool FindGuitarFrame(RECT& r) const override { return Meets(frames, r); }
    static bool Meets(const std::vector<RECT>& boxes, const RECT& r) {
        for (const RECT& b : boxes)
            if (r.left <= b.right && b.left <= r.right && r.top <= b.bottom && b.top <= r.bottom) return true;
        return false;
    }
    std::vector<RECT> claimed, chordNames, frames;
};

struct Fixture {
    Fixture() {
        settings.NewPreferenceSet();
        settings.NewSettingSet();
        settings.AddIntItem(CScoreBuilder::kPartLinkingSetting, false, 0);
        // The recognition options are check boxes, as the program keeps them.
        settings.AddBoolItem(CTextRecognizer::kTextSetting, false, true);
        settings.AddBoolItem(CTextRecognizer::kOutsideLyricsSetting, false, false);
        settings.AddBoolItem(CTextRecognizer::kChordNamesSetting, false, false);
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        builder = std::make_unique<CScoreBuilder>(std::move(score));
        part = builder->NewPart();
        builder->BeginPage("", 1, PageTemplate{}, 300);
        builder->SetSystemsFromStaves(*MakeList(kPage));
        recognizer = std::make_unique<CTextRecognizer>(builder.get());
    }
    void Set(std::int32_t id, int value) { settings.SetSettingBool(id, value != 0); }

    // A word line of the reader with its top at TOP (the line's start y) and capital height 20.
    CTextWordLine& Line(int top, const std::vector<Word>& words) {
        CTextReader& reader = recognizer->Reader();
        const int id = int(reader.Lines().size()) + 1;
        CTextChar capital;
        capital.text = "H";
        capital.status = 1;
        capital.left = words.empty() ? 0 : words[0].left;
        capital.top = top;
        capital.right = capital.left + 10;
        capital.bottom = top + 20;
        CTextLine line(capital);
        line.id = id;
        line.hi = 20;
        reader.Lines().push_back(line);
        CTextWordLine wordLine;
        for (const Word& w : words) {
            CTextChar c;
            c.text = w.text;
            c.left = w.left;
            c.right = w.left + (w.width ? w.width : 10 * int(w.text.size()));
            c.top = top;
            c.bottom = top + 20;
            c.lineId = id;
            c.status = 1;
            wordLine.words.push_back(c);
        }
        reader.WordLines().push_back(wordLine);
        return reader.WordLines().back();
    }

    // A slice with one chord on stave NUMBER whose head's image spans LEFT to RIGHT.
    CVerticalEventChunk* Slice(int number, int left, int right) {
        EXPECT_TRUE(builder->SeekMeasure(0, number));
        CPositionedItem* stave = builder->GetCursorMeasure(0);
        CStemChunk* chord = builder->AddDuration(0, (left + right) / 2, 4, 0, true, nullptr);
        EXPECT_NE(chord, nullptr);
        if (!chord) return nullptr;
        builder->AddNote(132, 0, 0, RECT{left, stave->top + 15, right, stave->top + 25});
        return chord->GetSlice();
    }

    // What the page's score holds besides slices, bar by bar and staff by staff.
    std::vector<std::string> Marks() const {
        std::vector<std::string> marks;
        const CSystemManager& grid = *part->GetGrid();
        for (int b = 0; b < grid.GetSystemCount(); ++b) {
            const CSystem* bar = grid.GetSystem(b);
            // Each barline once: a bar's end barline opens the next bar.
            for (const CBarlineChunk* barline :
                 {bar->GetStartBarline(), b + 1 == grid.GetSystemCount() ? bar->GetEndBarline() : nullptr})
                if (barline)
                    for (const CJumpChunk* jump : barline->GetJumps())
                        marks.push_back("jump " + std::to_string(jump->GetKind()));
            for (int s = 0; s < bar->GetMeasureCount(); ++s) {
                const CMeasure* m = bar->GetMeasure(s);
                if (!m) continue;
                for (const CMeasureChunk* c : m->GetChunks()) {
                    if (dynamic_cast<const CVerticalEventChunk*>(c)) continue;
                    if (const auto* t = dynamic_cast<const CTextChunk*>(c))
                        marks.push_back("text " + t->GetTextBlock().lines[0]);
                    else if (const auto* d = dynamic_cast<const CDynaSymbolChunk*>(c))
                        marks.push_back("dynamic " + std::to_string(d->GetKind()));
                    else if (const auto* w = dynamic_cast<const CTempoSymbolChunk*>(c))
                        marks.push_back("tempo " + std::to_string(w->GetKind()));
                    else if (const auto* g = dynamic_cast<const CGuitarChordChunk*>(c))
                        marks.push_back("chord " + std::to_string(g->GetRecord().root & 0x3F) + "/" +
                                        std::to_string(g->GetRecord().bass & 0x3F) + g->GetRecord().quality);
                    else
                        marks.push_back(TypeTagText(c->GetTypeTag()));
                }
            }
        }
        return marks;
    }

    IPropertiesOwner settings;
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
    ly::CountingScoreDocument document;
    std::unique_ptr<CScoreBuilder> builder;
    CPart* part = nullptr;
    std::unique_ptr<CTextRecognizer> recognizer;
};

using Marks = std::vector<std::string>;

TEST(TextRecognizer, TextRegionsAreTheBandsAroundTheStaves) {
    CTextRecognizer recognizer(nullptr);
    recognizer.BuildTextRegions(StaveList{}, 2480, 3508);
    EXPECT_TRUE(recognizer.Regions().empty());

    // Two staves, the second starting further left and ending further right, the first tilted.
    auto list = MakeList({{300, 0}, {500, 0}});
    list->staves[1].columns[0].x = 80;
    list->staves[1].columns[1].x = 2150;
    list->staves[0].columns[1].y[0] = 306;  // top line rises to the left
    list->staves[0].columns[1].y[4] = 346;
    recognizer.BuildTextRegions(*list, 2480, 3508);
    const std::vector<RECT> expected = {
        {0, 0, 2480, 306},     // above: the lower of the first stave's top-line ends
        {80, 340, 2150, 500},  // between: the higher of the bottom-line ends, the next top line
        {0, 540, 2480, 3508},  // below: the lower of the last stave's bottom-line ends
    };
    ASSERT_EQ(recognizer.Regions().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const RECT& r = recognizer.Regions()[i];
        EXPECT_EQ(
            (std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
            (std::vector<LONG>{expected[i].left, expected[i].top, expected[i].right, expected[i].bottom}))
            << i;
    }
}

TEST(TextRecognizer, LinesAreRoutedAsTermsTextAndChordNames) {
    struct Case {
        const char* name;
        int chordNames;  // setting 528
        int top;
        std::vector<Word> words;
        Marks marks;
    };
    // Lines at 700 lie too far below system A for lyrics, and not below the last stave of a
    // system either way; lines at 250 lie above system A; 470 lies above the second stave of A.
    const std::vector<Case> cases = {
        {"a lone 3 is a triplet's number", 0, 700, {{"3", 300}}, {}},
        {"close words make one phrase", 0, 700, {{"Sehr", 300}, {"langsam", 380}}, {"text Sehr langsam"}},
        {"a gap of more than twice the height splits",
         0,
         700,
         {{"Sehr", 300}, {"langsam", 381}},
         {"text Sehr", "text langsam"}},
        {"a term of two words", 0, 700, {{"a", 300}, {"tempo", 320}}, {"tempo 9"}},
        {"the longest term of several words wins",
         0,
         700,
         {{"D.S.", 300}, {"Al", 350}, {"Coda", 380}},
         {"jump 2"}},
        {"terms in any case", 0, 700, {{"ALLEGRO", 300}}, {"tempo 5"}},
        {"a term alone goes first, the rest is text",
         0,
         700,
         {{"Allegro", 300}, {"moderato", 380}},
         {"tempo 5", "text moderato"}},
        {"dynamics at the nearest stave", 0, 700, {{"mf", 300}}, {"dynamic 7"}},
        {"F is no term", 0, 700, {{"F", 300}}, {"text F"}},
        {"chord names only with 528", 0, 250, {{"Am/G", 300}, {"Hello", 600}}, {"text Am/G", "text Hello"}},
        {"chord names above a system", 1, 250, {{"Am/G", 300}, {"Hello", 600}}, {"chord 6/5m", "text Hello"}},
        {"no chord names above a system's second stave", 1, 470, {{"Am/G", 300}}, {"text Am/G"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.Set(CTextRecognizer::kChordNamesSetting, c.chordNames);
        f.recognizer->EmitLine(f.Line(c.top, c.words), nullptr);
        EXPECT_EQ(f.Marks(), c.marks);
        for (const CTextChar& w : f.recognizer->Reader().WordLines().back().words)
            EXPECT_TRUE(w.used) << w.text;
    }
}

TEST(TextRecognizer, WordsOnLocatedSymbolsAreNotRead) {
    Fixture f;
    Located located;
    located.claimed = {{300, 700, 320, 720}};     // a graphical mf
    located.chordNames = {{400, 700, 440, 720}};  // the name zone of a chord diagram
    located.frames = {{500, 690, 560, 730}};      // a chord diagram
    f.recognizer->EmitLine(f.Line(700, {{"mf", 300}, {"Gm", 400}, {"x", 520}, {"Ruhig", 700}}), &located);
    EXPECT_EQ(f.Marks(), (Marks{"text Ruhig"}));

    // A claimed dynamic word is still a term: the line is done.
    Fixture g;
    g.recognizer->EmitLine(g.Line(700, {{"mf", 300}}), &located);
    EXPECT_EQ(g.Marks(), Marks{});
}

// The page's container as the text routing asks it.
struct ContainerSymbols : ILocatedSymbols {
    explicit ContainerSymbols(const CLocContainer& c) : container(c) {}
    bool IsClaimed(const RECT& rect) const override {
        RECT r = rect;
        return container.IsClaimed(&r);
    }
    bool IsBesideChordSymbol(const RECT& rect) const override { return container.IsBesideChordSymbol(rect); }
    bool FindGuitarFrame(RECT& rect) const override { return container.FindGuitarFrame(&rect); }
    const CLocContainer& container;
};

TEST(TextRecognizer, OnlyTheNameZoneAboveAChordDiagramIsPassedOver) {
    CPageRecognizer page;
    CLocContainer container(&page.Rle(), &page);
    // A chord symbol's diagram from 200 to 260 over x 290 to 350: its name zone is 140 to 170.
    container.GuitarChords().AddItem(0, RECT{290, 200, 350, 260}, 0);
    container.AddGuitarFrame(0, RECT{290, 200, 350, 260});
    const ContainerSymbols located(container);
    struct Case {
        int top;
        std::vector<Word> words;
        Marks marks;
    };
    const Case cases[] = {
        {150, {{"Dm", 300}, {"Heiter", 800}}, {"text Heiter"}},  // the name in the zone
        {120, {{"Dm", 300}}, {"text Dm"}},                       // bottom 140: above the zone
        {169, {{"Dm", 300}}, {}},                                // top 169: in the zone
        {150, {{"Dm", 350}}, {"text Dm"}},                       // right of the diagram
        {171, {{"Dm", 300}}, {}},                 // below the zone, on the frame grown up to 200 - 63 / 6
        {220, {{"x", 300}}, {}},                  // on the diagram
        {700, {{"Ruhig", 300}}, {"text Ruhig"}},  // far below the diagram: kept
        {700, {{"Ruhig", 400}}, {"text Ruhig"}},  // beside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        Fixture f;
        f.recognizer->EmitLine(f.Line(c.top, c.words), &located);
        EXPECT_EQ(f.Marks(), c.marks);
    }
}

TEST(TextRecognizer, RoutingADynamicLeavesTheCursorAsItWas) {
    Fixture f;
    const int numbers[] = {2, 0, 1, 2};
    for (int slot = 0; slot < CScoreBuilder::kSlots; ++slot)
        ASSERT_TRUE(f.builder->SeekMeasure(slot, numbers[slot]));
    // Nearest to the box's middle 330 is stave 0, where the dynamic goes.
    EXPECT_TRUE(f.recognizer->RouteWord("pp", RECT{300, 320, 320, 340}, nullptr));
    EXPECT_TRUE(f.recognizer->RouteWord("cresc.", RECT{400, 320, 460, 340}, nullptr));
    for (int slot = 0; slot < CScoreBuilder::kSlots; ++slot)
        EXPECT_EQ(f.builder->GetCursorMeasureNumber(slot), numbers[slot]);
    // The dynamic, and the crescendo line's two ends.
    EXPECT_EQ(f.Marks(), (Marks{"dynamic 4", "cre[", "cre]"}));
    EXPECT_FALSE(f.recognizer->RouteWord("Cresc.", RECT{400, 320, 460, 340}, nullptr));
}

std::string Lyric(const CVerticalEventChunk* slice, int verse) {
    const LyricSyllable s = slice->GetLyric(verse);
    return s.empty ? "" : s.text + "|" + s.separator;
}

TEST(TextRecognizer, LyricLinesGiveSyllablesWithHyphensAndExtenders) {
    Fixture f;
    // Stave 0: bottom 340. Slices around x 305, 505, 705, 905 and 1105.
    std::vector<CVerticalEventChunk*> s;
    for (int x : {300, 500, 700, 900, 1100}) s.push_back(f.Slice(0, x, x + 10));
    ASSERT_EQ(s.size(), 5u);
    // Verse 1, 20 below the stave: "Hei - den rös_" and a word between slices.
    EXPECT_TRUE(f.recognizer->EmitLyrics(
        f.Line(360, {{"Hei", 290}, {"-", 400}, {"den", 490}, {"rös_", 690}, {"lein", 1090}}), 360, nullptr));
    EXPECT_EQ(Lyric(s[0], 0), "Hei|-");
    EXPECT_EQ(Lyric(s[1], 0), "den| ");
    EXPECT_EQ(Lyric(s[2], 0), "rös|_");
    EXPECT_EQ(Lyric(s[3], 0), "_| ");
    EXPECT_EQ(Lyric(s[4], 0), "lein| ");
    // The first lyric line's place: 20 pixels below the bottom line, 51 units a pixel.
    EXPECT_EQ(s[0]->GetMeasure()->GetParamValue(3), (8388608 - 20 * 51) | CScoreBuilder::kPositionFlag);
    f.builder->SeekMeasure(1, 0);
    EXPECT_EQ(f.builder->GetCursorMeasure(1)->lyricLines, 1);

    // Verse 2 within twice the stave height of verse 1; the measure keeps the first line's place.
    EXPECT_TRUE(f.recognizer->EmitLyrics(f.Line(440, {{"Knab", 290}, {"sprach", 490}}), 440, nullptr));
    EXPECT_EQ(Lyric(s[0], 1), "Knab| ");
    EXPECT_EQ(Lyric(s[1], 1), "sprach| ");
    EXPECT_EQ(s[0]->GetMeasure()->GetParamValue(3), (8388608 - 20 * 51) | CScoreBuilder::kPositionFlag);
    // A third line more than twice the stave height below the second is no lyric line.
    EXPECT_FALSE(f.recognizer->EmitLyrics(f.Line(521, {{"ich", 290}}), 521, nullptr));
    EXPECT_EQ(Lyric(s[0], 2), "");
}

TEST(TextRecognizer, LyricDistanceDigitsAndTheLastStaveOfASystem) {
    {
        Fixture f;
        CVerticalEventChunk* slice = f.Slice(0, 300, 310);
        // The first line must lie within three stave heights of the stave's bottom (340 + 120).
        EXPECT_FALSE(f.recognizer->EmitLyrics(f.Line(461, {{"weit", 290}}), 461, nullptr));
        EXPECT_TRUE(f.recognizer->EmitLyrics(f.Line(460, {{"weit", 290}}), 460, nullptr));
        EXPECT_EQ(Lyric(slice, 0), "weit| ");
    }
    {
        // A line of digits is swallowed: nothing placed, no verse counted.
        Fixture f;
        CVerticalEventChunk* slice = f.Slice(0, 300, 310);
        f.recognizer->EmitLine(f.Line(360, {{"1", 300}, {"2", 500}}), nullptr);
        EXPECT_EQ(Lyric(slice, 0), "");
        EXPECT_EQ(f.Marks(), Marks{});
        f.builder->SeekMeasure(1, 0);
        EXPECT_EQ(f.builder->GetCursorMeasure(1)->lyricLines, 0);
    }
    for (int outside : {0, 1}) {
        // Under the last stave of system A (bottom 540): lyrics only with option 516.
        SCOPED_TRACE(outside);
        Fixture f;
        f.Set(CTextRecognizer::kOutsideLyricsSetting, outside);
        CVerticalEventChunk* slice = f.Slice(1, 300, 310);
        f.recognizer->EmitLine(f.Line(560, {{"Ruh", 290}}), nullptr);
        EXPECT_EQ(Lyric(slice, 0), outside ? "Ruh| " : "");
        EXPECT_EQ(f.Marks(), outside ? Marks{} : Marks{"text Ruh"});
    }
}

TEST(TextRecognizer, AWordFindsTheSliceAboveIt) {
    Fixture f;
    CVerticalEventChunk* a = f.Slice(0, 300, 320);
    CVerticalEventChunk* b = f.Slice(0, 600, 620);
    // A slice without voices has no image extent; it must not end the walk.
    auto* empty = new CVerticalEventChunk(f.builder->NextId());
    empty->SetPosition(1);
    empty->AttachToMeasure(a->GetMeasure());
    std::vector<CMeasureChunk*> slices{empty, a, b};
    ASSERT_EQ(empty->GetImageLeft(), INT_MAX);
    ASSERT_EQ(a->GetImageLeft(), 300);
    ASSERT_EQ(a->GetImageRight(), 320);
    struct Case {
        int left, right;
        CVerticalEventChunk* slice;
    };
    const Case cases[] = {
        {290, 330, a},        // the centre 310 lies on a
        {300, 340, a},        // the centre 320 lies on a's right edge
        {240, 400, a},        // centre 320 on a's edge, found before b's middle
        {280, 440, a},        // centre 360 off; quarter point (440 + 840) / 4 = 320 on a
        {316, 344, nullptr},  // centre 330 and quarter point 323 off a; a's middle 310 off the word
        {250, 330, a},        // centre 290 and quarter point 270 off a; a's middle 310 on the word
        {580, 700, b},        // quarter point 610 on b
        {560, 1000, b},       // centre 780 off, quarter point 670 off; b's middle 610 on the word
        {400, 500, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right);
        CTextChar w;
        w.left = c.left;
        w.right = c.right;
        EXPECT_EQ(CTextRecognizer::FindSliceForWord(slices, w), c.slice);
    }
}

TEST(TextRecognizer, TextOfAPageIsReadFromTheBandsOnlyWithOption515) {
    const auto line = lytest::ReadPbm(lytest::TextSampleFolder() + "line01.pbm");
    ASSERT_TRUE(line);
    // The page: the line of text at (200, 100), a stave below it at 400.
    CImage page(2400, 1000);
    page.Paste(200, 100, *line);
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        Fixture f;
        f.Set(CTextRecognizer::kTextSetting, option);
        f.recognizer->RecognizePageText(page.GetImage(), *MakeList({{400, 0}}), nullptr);
        const std::string read = lytest::ReadText(f.recognizer->Reader());
        if (!option) {
            EXPECT_TRUE(f.recognizer->Reader().WordLines().empty());
            continue;
        }
        EXPECT_LE(lytest::EditDistance(read, "The Linden Tree by Wilhelm Muller 1827"), 1) << read;
        ASSERT_EQ(f.recognizer->Reader().WordLines().size(), 1u);
        const CTextChar& first = f.recognizer->Reader().WordLines()[0].words[0];
        EXPECT_GE(first.left, 200);
        EXPECT_GE(first.top, 100);
        EXPECT_LT(first.bottom, 100 + line->GetHeight());
        f.recognizer->EmitAll(nullptr);
        EXPECT_EQ(f.Marks(), Marks{"text " + read});
    }
}

}  // namespace text_recognizer_test
