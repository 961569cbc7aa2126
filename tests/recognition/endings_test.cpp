// First- and second-time brackets above staves: found on engraved and drawn pages, marked on the
// barlines under their ends, and saved as MusicXML endings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "operations/properties.h"
#include "platform/gdi.h"
#include "platform/services.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/span_recognizer.h"
#include "score/barline.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "tests/recognition/fixture_score.h"
#include "tests/recognition/located_page.h"
#include "tests/recognition/run_list_check.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/shell_words.h"
#include "tests/support/test_support.h"

namespace endings_test {

namespace fs = std::filesystem;

// The program settings with the Endings option on or off.
struct EndingsOption {
    explicit EndingsOption(bool on) {
        settings.NewPreferenceSet();
        settings.NewSettingSet();
        settings.AddBoolItem(CSpanRecognizer::kEndingsSetting, false, on);
    }
    IPropertiesOwner settings;
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
};

std::string Describe(const CEnding& e) {
    return std::to_string(e.stave) + " " + std::to_string(e.box.left) + "," + std::to_string(e.box.top) +
           "-" + std::to_string(e.box.right) + "," + std::to_string(e.box.bottom) + (e.leftHook ? " L" : "") +
           (e.rightHook ? " R" : "");
}

std::string Describe(const CSpanRecognizer& spans) {
    std::string out;
    for (const auto& e : spans.Endings()) out += Describe(*e) + "; ";
    return out;
}

// The top HEIGHT rows of PAGE (a set bit is ink, or paper with INKCLEAR) with the ending boxes
// framed in red and their hooks marked in blue, into the test output folder.
void SavePicture(const ly::RasterImage* page, bool inkClear, const CSpanRecognizer& spans, int height,
                 const std::string& name) {
    const int w = ly::GetImageWidth(page), h = std::min(ly::GetImageHeight(page), height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t grey = lytest::InkAt(page, x, y) != inkClear ? 60 : 255;
            pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    auto plot = [&](int x, int y, std::uint32_t colour) {
        if (x >= 0 && x < w && y >= 0 && y < h) pixels[static_cast<std::size_t>(y) * w + x] = colour;
    };
    for (const auto& e : spans.Endings()) {
        const RECT& b = e->box;
        const std::uint32_t colour = 0xFFE00000u;
        for (int x = b.left - 2; x <= b.right + 1; ++x)
            plot(x, b.top - 2, colour), plot(x, b.bottom + 1, colour);
        for (int y = b.top - 2; y <= b.bottom + 1; ++y)
            plot(b.left - 2, y, colour), plot(b.right + 1, y, colour);
        // a hook flag: a blue bar beside that end
        for (int y = b.top; y <= b.bottom; ++y) {
            if (e->leftHook) plot(b.left - 5, y, 0xFF0040FFu), plot(b.left - 6, y, 0xFF0040FFu);
            if (e->rightHook) plot(b.right + 4, y, 0xFF0040FFu), plot(b.right + 5, y, 0xFF0040FFu);
        }
    }
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, pixels.data()));
    EXPECT_TRUE(bitmap.SaveAsPng((lytest::OutputDir() / name).string()));
}

// ---------------------------------------------------------------- the engraved fixture

// endings.ly: two systems of one stave, each with a repeat whose first ending closes at the
// repeat sign (hooks at both ends) and whose second ending stays open (a left hook only). At 300
// dpi the brackets' lines are 5 pixels thick (rows 79-83 and 328-332, their ends rounded) and
// their hooks reach 2.2 staff spaces down.
struct TrueEnding {
    int stave, left, right, top;
    bool leftHook, rightHook;
};
const TrueEnding kEngraved[] = {
    {0, 963, 1382, 79, true, true},
    {0, 1397, 1714, 79, true, false},
    {1, 871, 1470, 328, true, true},
    {1, 1485, 1760, 328, true, false},
};

TEST(Endings, EngravedBracketsAreFoundOverTheirStavesWithTheirHooks) {
    lytest::LocatedPage page("endings");
    ASSERT_TRUE(page.ready());
    ASSERT_EQ(page.staff().count(), 2) << page.staff().Describe();
    CSpanRecognizer& spans = page.container().Spans();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        EndingsOption option(on);
        spans.Clear();
        spans.Recognize(page.recognizer().Staves());
        if (!on) {
            EXPECT_TRUE(spans.Endings().empty()) << Describe(spans);
            continue;
        }
        // Every bracket is found, from its line's first rows; a line whose rounded ends make a
        // lower row a pixel longer may be found once more from that row, with the same hooks.
        for (const TrueEnding& t : kEngraved) {
            int found = 0;
            for (const auto& e : spans.Endings()) {
                if (e->stave != t.stave || std::abs(e->box.left - t.left) > 2 ||
                    std::abs(e->box.right - t.right) > 2)
                    continue;
                ++found;
                EXPECT_LE(std::abs(e->box.top - t.top), 2) << Describe(*e);
                EXPECT_EQ(e->leftHook != 0, t.leftHook) << Describe(*e);
                EXPECT_EQ(e->rightHook != 0, t.rightHook) << Describe(*e);
                // the longer hook reaches about 2.2 staff spaces (46 pixels) below the line's top
                EXPECT_NEAR(e->box.bottom - t.top, 46, 2) << Describe(*e);
            }
            EXPECT_GE(found, 1) << t.left << " " << Describe(spans);
            EXPECT_LE(found, 3) << t.left << " " << Describe(spans);
        }
        EXPECT_LE(spans.Endings().size(), 3 * std::size(kEngraved)) << Describe(spans);
        SavePicture(page.page(), true, spans, 700, "endings-engraved.png");
    }
}

// The ending marks of the barlines of GRID: "B:S1" when an ending numbered 1 starts at the end
// barline of bar B, "B:E" when one closes there (B -1 for the first bar's start barline).
std::vector<std::string> Marks(const CSystemManager& grid) {
    std::vector<std::string> out;
    auto add = [&](int bar, const CBarlineChunk* barline) {
        if (!barline) return;
        if (barline->GetEndingNumbers() != 0)
            out.push_back(std::to_string(bar) + ":S" + std::to_string(barline->GetEndingNumbers()));
        if (barline->HasEndingEnd()) out.push_back(std::to_string(bar) + ":E");
    };
    if (grid.GetSystemCount() > 0) add(-1, grid.GetSystem(0)->GetStartBarline());
    for (int b = 0; b < grid.GetSystemCount(); ++b) add(b, grid.GetSystem(b)->GetEndBarline());
    return out;
}

TEST(Endings, EngravedBracketsMarkTheBarlinesUnderTheirEnds) {
    for (const int on : {0, 1}) {
        SCOPED_TRACE(on);
        lytest::FixtureScore page("endings", {{CSpanRecognizer::kEndingsSetting, on}});
        ASSERT_EQ(page.result(), 1);
        ASSERT_NE(page.grid(), nullptr);
        const std::vector<std::string> marks = Marks(*page.grid());
        if (!on) {
            EXPECT_TRUE(marks.empty());
            continue;
        }
        // A first ending opens at its left hook's barline and closes at the repeat sign, where
        // the second one opens; the open second endings close nowhere. Every ending starts as
        // number 1: the part renumbers them when recognition is done. On the first line the
        // first ending is bar 2; on the second line it is two bars long, and the second line
        // begins where the page reads it to (its first ending is the second bar after that).
        ASSERT_EQ(marks.size(), 6u);
        EXPECT_EQ(marks[0], "1:S1");
        EXPECT_EQ(marks[1], "2:S1");
        EXPECT_EQ(marks[2], "2:E");
        const int k = std::stoi(marks[3]);
        EXPECT_GE(k, 7);
        EXPECT_EQ(marks[3], std::to_string(k) + ":S1");
        EXPECT_EQ(marks[4], std::to_string(k + 2) + ":S1");
        EXPECT_EQ(marks[5], std::to_string(k + 2) + ":E");
    }
}

// File > Recognize and Save As on the fixture, a process of its own: the endings reach the saved
// MusicXML on the barlines of their bars, numbered as the part renumbers them.
TEST(Endings, EngravedBracketsReachTheSavedMusicXml) {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    if (!fs::exists(program)) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    const fs::path work = fs::path(testing::TempDir()) / "endings-xml";
    fs::remove_all(work, ec);
    fs::create_directories(work);
    const fs::path tif =
        fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily" / "endings.tif";
    lytest::RunShell(
        lytest::ShellQuoted(program.string()) + " " + lytest::ShellQuoted((work / "out.mid").string()) + " " +
        lytest::ShellQuoted(tif.string()) + " > " + lytest::ShellQuoted((work / "log").string()) + " 2>&1");
    const std::string xml = lytest::ReadTextFile(work / "out.xml");
    ASSERT_FALSE(xml.empty()) << lytest::ReadTextFile(work / "log");
    // The ending elements in the order written, each with the barline side it stands on.
    std::vector<std::string> endings;
    for (std::size_t at = xml.find("<ending "); at != std::string::npos; at = xml.find("<ending ", at + 1)) {
        const std::size_t barline = xml.rfind("<barline location=\"", at);
        ASSERT_NE(barline, std::string::npos);
        const std::size_t side = barline + std::string("<barline location=\"").size();
        endings.push_back(xml.substr(side, xml.find('"', side) - side) + " " +
                          xml.substr(at, xml.find('>', at) - at + 1));
    }
    const std::vector<std::string> expected = {
        "left <ending number=\"1\" type=\"start\">", "right <ending number=\"1\" type=\"stop\">",
        "left <ending number=\"2\" type=\"start\">", "left <ending number=\"1\" type=\"start\">",
        "right <ending number=\"1\" type=\"stop\">", "left <ending number=\"2\" type=\"start\">",
    };
    EXPECT_EQ(endings, expected) << lytest::ReadTextFile(work / "log");
}

// ---------------------------------------------------------------- drawn brackets

// Two staves of 20-pixel spacing (lines 2 pixels thick, top lines at 301 and 701, bottom lines at
// 381 and 781) from x 100 to 1500 with barlines at 100, 500, 900, 1300 and 1497, and what DRAW
// adds, taken through the staff stage as the symbol stages do up to the stave parameters. An
// 80-pixel stave starts with the hollow head width W = ((80 + 8) >> 4) + ((80 + 2) >> 2) = 25.
struct SpanSheet {
    explicit SpanSheet(const std::function<void(lytest::SyntheticPage&)>& draw) : sheet(1600, 1000) {
        for (const double top : {300.0, 700.0}) {
            const int s = sheet.AddStave(100, top, 1500);
            for (const double x : {100.0, 500.0, 900.0, 1300.0, 1497.0}) sheet.AddBarline(s, s, x);
        }
        draw(sheet);
        page = std::make_unique<lytest::StaffPage>(sheet.image());
        CPageRecognizer& r = page->recognizer();
        if (!page->result() || !r.GetBarlines()) return;
        r.SetPageBits(ly::GetImageBits(page->page()));
        CLocContainer& c = r.Container();
        for (int s = 0; s < page->count(); ++s) {
            r.BarlinesOf(s)->BottomEnds() = 1;
            const StaveRecord& record = page->stave(s);
            int first = 0, second = 0;
            CPageRecognizer::InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &first,
                                               &second);
            c.SetStaveParams(s, &record, first, second);
            c.SetStave(s, &record);
        }
        ready = page->count() == 2;
    }
    ~SpanSheet() {
        if (page) page->recognizer().SetPageBits(nullptr);
    }
    CLocContainer& container() { return page->recognizer().Container(); }
    CSpanRecognizer& spans() { return container().Spans(); }
    void Recognize() {
        spans().Clear();
        spans().Recognize(page->recognizer().Staves());
    }

    lytest::SyntheticPage sheet;
    std::unique_ptr<lytest::StaffPage> page;
    bool ready = false;
};

// A bracket line from X0 to X1 with its top row at Y, THICK rows thick, with hooks 3 pixels wide
// hanging LEFT and RIGHT pixels from its top row (none for 0).
void Bracket(lytest::SyntheticPage& p, double x0, double x1, double y, double thick, double left,
             double right) {
    p.FillRect(x0, y, x1, y + thick);
    if (left > 0) p.FillRect(x0, y, x0 + 3, y + left);
    if (right > 0) p.FillRect(x1 - 3, y, x1, y + right);
}

TEST(Endings, TheStaveParametersOfTheDrawnPageAreThoseTheCasesAssume) {
    SpanSheet sheet([](lytest::SyntheticPage&) {});
    ASSERT_TRUE(sheet.ready) << sheet.page->Describe();
    for (int s = 0; s < 2; ++s) {
        sheet.spans().SelectStave(sheet.page->recognizer().Staves(), s);
        EXPECT_EQ(sheet.spans().W(), 25);
        EXPECT_EQ(sheet.spans().S(), 20);
        EXPECT_EQ(sheet.spans().TopLineAt(800), 301 + 400 * s);
        EXPECT_EQ(sheet.spans().BottomLineAt(800), 381 + 400 * s);
        // the drawn dot below relies on a beam thickness under 12
        EXPECT_LT(sheet.spans().B(), 12);
    }
}

TEST(Endings, DrawnBracketsAreEndingsOnlyWithTheirHooksLengthAndPlace) {
    // S = 20, so a hook needs 30 pixels; W = 25, so a line needs 125.
    struct Case {
        const char* what;
        std::function<void(lytest::SyntheticPage&)> draw;
        const char* found;
    };
    const Case cases[] = {
        {"both hooks, 2 S", [](auto& p) { Bracket(p, 600, 1100, 240, 3, 40, 40); },
         "0 600,240-1100,280 L R; "},
        {"a left hook only", [](auto& p) { Bracket(p, 600, 1100, 240, 3, 40, 0); }, "0 600,240-1100,280 L; "},
        {"a right hook only, the left one short", [](auto& p) { Bracket(p, 600, 1100, 240, 3, 20, 35); },
         "0 600,240-1100,275 R; "},
        {"hooks of exactly 1.5 S", [](auto& p) { Bracket(p, 600, 1100, 240, 3, 30, 30); },
         "0 600,240-1100,270 L R; "},
        {"hooks a pixel shorter than 1.5 S", [](auto& p) { Bracket(p, 600, 1100, 240, 3, 29, 29); }, ""},
        {"a line of 5 W", [](auto& p) { Bracket(p, 600, 725, 240, 3, 40, 40); }, "0 600,240-725,280 L R; "},
        {"a line a pixel shorter than 5 W", [](auto& p) { Bracket(p, 600, 724, 240, 3, 40, 40); }, ""},
        {"a line as thick as a beam", [](auto& p) { Bracket(p, 600, 1100, 240, 12, 40, 40); }, ""},
        // The stave's own top line is no ink hanging below the line: a one-pixel line has paper
        // under it beside the hooks down to the stave.
        {"a line one pixel thick", [](auto& p) { Bracket(p, 600, 1100, 240, 1, 40, 40); },
         "0 600,240-1100,280 L R; "},
        // Ink of its own under a hook zone, 14 rows below the line, is no bracket.
        {"a dot under the left hook zone",
         [](auto& p) {
             Bracket(p, 600, 1100, 240, 1, 40, 40);
             p.FillRect(606, 254, 611, 259);
         },
         ""},
        {"hooks reaching into the stave", [](auto& p) { Bracket(p, 600, 1100, 270, 3, 40, 40); }, ""},
        // Within a staff space below the first stave's bottom line (381): never; lower, it is
        // tried over the next stave.
        {"within S below the first stave", [](auto& p) { Bracket(p, 600, 1100, 396, 3, 40, 40); }, ""},
        {"between the staves", [](auto& p) { Bracket(p, 600, 1100, 420, 3, 40, 40); },
         "1 600,420-1100,460 L R; "},
        {"above the second stave", [](auto& p) { Bracket(p, 600, 1100, 640, 3, 40, 40); },
         "1 600,640-1100,680 L R; "},
        {"below the last stave", [](auto& p) { Bracket(p, 600, 1100, 821, 3, 40, 40); }, ""},
    };
    EndingsOption option(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpanSheet sheet(c.draw);
        ASSERT_TRUE(sheet.ready) << sheet.page->Describe();
        sheet.Recognize();
        EXPECT_EQ(Describe(sheet.spans()), c.found);
        if (std::string(c.what) == "between the staves")
            SavePicture(sheet.sheet.image(), false, sheet.spans(), 1000, "endings-drawn.png");
    }
}

TEST(Endings, NoBracketIsSoughtWithTheEndingsOptionOff) {
    SpanSheet sheet([](auto& p) {
        Bracket(p, 600, 1100, 240, 3, 40, 40);
        Bracket(p, 600, 1100, 640, 3, 40, 40);
    });
    ASSERT_TRUE(sheet.ready);
    for (const bool on : {true, false}) {
        EndingsOption option(on);
        sheet.Recognize();
        EXPECT_EQ(sheet.spans().Endings().size(), on ? 2u : 0u) << Describe(sheet.spans());
    }
}

TEST(Endings, ABracketAGuitarFrameMeetsIsNoEnding) {
    // The frames overlap the bracket's box without holding it.
    for (const RECT frame :
         {RECT{1000, 200, 1200, 250}, RECT{400, 270, 620, 290}, RECT{1200, 200, 1300, 250}}) {
        SCOPED_TRACE(frame.left);
        SpanSheet sheet([](auto& p) { Bracket(p, 600, 1100, 240, 3, 40, 40); });
        ASSERT_TRUE(sheet.ready);
        sheet.container().AddGuitarFrame(0, frame);
        EndingsOption option(true);
        sheet.Recognize();
        EXPECT_EQ(Describe(sheet.spans()), frame.left == 1200 ? "0 600,240-1100,280 L R; " : "");
    }
}

// ---------------------------------------------------------------- emission

// One system of one stave from x 100 to 2100 (top line 300, lines 10 apart) split at x 1100 into
// two bars, built into a real page score.
struct OneBarPair {
    OneBarPair() {
        settings.NewPreferenceSet();
        settings.NewSettingSet();
        settings.AddIntItem(CScoreBuilder::kPartLinkingSetting, false, 0);
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        builder = std::make_unique<CScoreBuilder>(std::move(score));
        part = builder->NewPart();
        builder->BeginPage("", 1, PageTemplate{}, 300);
        StaveList list{};
        list.count = 1;
        StaveRecord& r = list.staves[0];
        r.columnCount = 2;
        r.columns[0].x = 100;
        r.columns[1].x = 2100;
        for (int l = 0; l < 5; ++l) r.columns[0].y[l] = r.columns[1].y[l] = 300 + 10 * l;
        builder->SetSystemsFromStaves(list);
        builder->NextSystem(0, 0);
        builder->NextMeasure(0, 0);
        builder->SplitMeasureAt(0, 1100);
    }
    CSystem* Bar(int i) const { return part->GetGrid()->GetSystem(i); }

    IPropertiesOwner settings;
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
    ly::CountingScoreDocument document;
    std::unique_ptr<CScoreBuilder> builder;
    CPart* part = nullptr;
};

TEST(Endings, EmittedEndingsMarkTheBarlinesOfTheirOwnStaveOnly) {
    struct Case {
        const char* what;
        int stave;
        RECT box;
        bool left, right;
        RECT frame;  // a guitar frame of the page (none when empty)
        // bar 1's start barline numbers and its end barline's ending end
        std::uint32_t numbers;
        bool end;
    };
    const Case cases[] = {
        {"both hooks", 0, {1110, 250, 2090, 280}, true, true, {}, 1, true},
        {"a left hook", 0, {1110, 250, 2090, 280}, true, false, {}, 1, false},
        {"a right hook", 0, {1110, 250, 2090, 280}, false, true, {}, 0, true},
        // a stave the page score does not have: nothing, not the stave the slot was on
        {"another stave", 3, {1110, 250, 2090, 280}, true, true, {}, 0, false},
        {"a guitar frame meets it", 0, {1110, 250, 2090, 280}, true, true, {1500, 200, 1600, 260}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneBarPair f;
        ASSERT_EQ(f.part->GetGrid()->GetSystemCount(), 2);
        CPageRecognizer recognizer;
        if (c.frame.right > c.frame.left) recognizer.Container().AddGuitarFrame(-1, c.frame);
        CSpanRecognizer& spans = recognizer.Container().Spans();
        auto ending = std::make_unique<CEnding>();
        ending->stave = c.stave;
        ending->box = c.box;
        ending->leftHook = c.left;
        ending->rightHook = c.right;
        spans.Endings().push_back(std::move(ending));
        ASSERT_TRUE(f.builder->SeekMeasure(0, 0));
        spans.EmitEndings(*f.builder, 0);
        EXPECT_EQ(f.Bar(1)->GetStartBarline()->GetEndingNumbers(), c.numbers);
        EXPECT_EQ(f.Bar(1)->GetEndBarline()->HasEndingEnd(), c.end);
        EXPECT_EQ(f.Bar(0)->GetStartBarline()->GetEndingNumbers(), 0u);
        spans.Clear();
    }
}

}  // namespace endings_test
