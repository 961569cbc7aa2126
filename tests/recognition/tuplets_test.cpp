// Triplet marks: the digit 3, brackets above and below the notes, their halves joined across the
// number, slur-shaped marks, beamed groups of three with and without a printed 3, and the tuplets
// a recognised page saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "platform/gdi.h"
#include "platform/services.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stem_table.h"
#include "tests/recognition/located_page.h"
#include "tests/recognition/recording_builder.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/shell_words.h"
#include "tests/support/test_support.h"

namespace tuplets_test {

using lytest::SyntheticPage;

// The span stage's options for one test: Triplets, and Implied as asked; Endings off.
struct SpanOptions {
    explicit SpanOptions(bool triplets = true, bool implied = false) {
        settings.NewPreferenceSet();
        settings.NewSettingSet();
        settings.AddBoolItem(CSpanRecognizer::kTripletsSetting, false, triplets);
        settings.AddBoolItem(CSpanRecognizer::kImpliedTripletsSetting, false, implied);
        settings.AddBoolItem(CSpanRecognizer::kEndingsSetting, false, false);
    }
    IPropertiesOwner settings;
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
};

std::vector<const CTriplet*> CompleteTuplets(const CSpanRecognizer& spans) {
    std::vector<const CTriplet*> out;
    for (const auto& t : spans.Triplets())
        if (t->IsComplete()) out.push_back(t.get());
    std::sort(out.begin(), out.end(),
              [](const CTriplet* a, const CTriplet* b) { return a->box.left < b->box.left; });
    return out;
}

// The stems of the tuplet's stave whose middle lies within its box widened by half a head.
int StemsUnder(CLocContainer& c, const CTriplet& t) {
    CLocStemTable* table = c.GetStaveStems(t.stave);
    if (!table) return -1;
    const int margin = table->Params().HollowWidth() / 2;
    int n = 0;
    for (int i = 0; i < table->Count(); ++i) {
        const RECT& b = table->stems[i].bounds;
        const int x = (b.left + b.right) / 2;
        n += x >= t.box.left - margin && x <= t.box.right + margin;
    }
    return n;
}

// What one tuplet looks like in a message.
std::string Describe(const CTriplet& t) {
    auto r = [](const RECT& b) {
        return std::to_string(b.left) + "," + std::to_string(b.top) + "," + std::to_string(b.right) + "," +
               std::to_string(b.bottom);
    };
    return "side " + std::to_string(t.side) + " stave " + std::to_string(t.stave) + " box " + r(t.box) +
           " left " + r(t.leftHalf) + " right " + r(t.rightHalf);
}

// The page in grey with each tuplet's halves in blue and its box outlined in red, into the test
// output folder.
void SaveTuplets(CPageRecognizer& r, const std::vector<const CTriplet*>& tuplets, const RECT& area,
                 const char* name) {
    const PageImageDesc& page = r.Page();
    const std::uint8_t* bits = r.PageBits();
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, 0xFFFFFFFFu);
    auto at = [&](int x, int y) -> std::uint32_t* {
        if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return nullptr;
        return &pixels[static_cast<std::size_t>(y - area.top) * w + (x - area.left)];
    };
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const std::uint8_t byte =
                bits[static_cast<std::ptrdiff_t>(page.height - y - 1) * page.stride + x / 8];
            if ((byte & (0x80 >> (x % 8))) == 0) *at(x, y) = 0xFF505050u;
        }
    for (const CTriplet* t : tuplets) {
        for (const RECT& half : {t->leftHalf, t->rightHalf})
            for (int y = half.top; y < half.bottom; ++y)
                for (int x = half.left; x < half.right; ++x)
                    if (std::uint32_t* p = at(x, y); p && *p == 0xFFFFFFFFu) *p = 0xFFB0C8FFu;
        const RECT& b = t->box;
        for (int x = b.left; x < b.right; ++x)
            for (int y : {static_cast<int>(b.top), static_cast<int>(b.bottom) - 1})
                if (std::uint32_t* p = at(x, y)) *p = 0xFFE00000u;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x : {static_cast<int>(b.left), static_cast<int>(b.right) - 1})
                if (std::uint32_t* p = at(x, y)) *p = 0xFFE00000u;
    }
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(w, h, 1, 32, pixels.data()));
    EXPECT_TRUE(bitmap.SaveAsPng((lytest::OutputDir() / name).string()));
}

// An engraved fixture with its stems, beams and heads, through the span stage.
struct EngravedSpans {
    explicit EngravedSpans(const std::string& fixture, int page = 0) : located(fixture, page) {
        if (!located.ready()) return;
        located.container().RecognizeSlursTupletsEndings();
    }
    CLocContainer& container() { return located.container(); }
    CSpanRecognizer& spans() { return located.container().Spans(); }
    lytest::LocatedPage located;
};

// ---------------------------------------------------------------- engraved pages

TEST(Tuplets, BracketsAboveAndBelowTheNotesAreJoinedAcrossTheirThree) {
    SpanOptions options;
    EngravedSpans page("tuplets-bracketed");
    ASSERT_TRUE(page.located.ready());
    const std::vector<const CTriplet*> found = CompleteTuplets(page.spans());
    SaveTuplets(page.located.recognizer(), found, RECT{100, 20, 2400, 340}, "tuplets_bracketed.png");
    // g' a' above (hooks down), d'' below, f' above, e'' c'' below: each over its three notes
    const std::vector<int> sides{-1, -1, 1, -1, 1, 1};
    ASSERT_EQ(found.size(), sides.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i]->side, sides[i]) << i << " " << Describe(*found[i]);
        EXPECT_EQ(found[i]->stave, 0) << i;
        EXPECT_EQ(StemsUnder(page.container(), *found[i]), 3) << i << " " << Describe(*found[i]);
        // the number lies between the halves
        EXPECT_LT(found[i]->leftHalf.right, found[i]->rightHalf.left) << i;
    }
    // no bracket is left half found
    EXPECT_EQ(page.spans().Triplets().size(), found.size());
}

TEST(Tuplets, BeamedGroupsOfThreeWithTheirNumberAreTriplets) {
    SpanOptions options;
    EngravedSpans page("tuplets-beamed");
    ASSERT_TRUE(page.located.ready());
    const std::vector<const CTriplet*> found = CompleteTuplets(page.spans());
    SaveTuplets(page.located.recognizer(), found, RECT{100, 20, 2400, 340}, "tuplets_beamed.png");
    // e'' d'' (stems down: number below), g' (up: above), f' (above), b' (below)
    const std::vector<int> sides{1, 1, -1, -1, 1};
    ASSERT_EQ(found.size(), sides.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i]->side, sides[i]) << i << " " << Describe(*found[i]);
        EXPECT_EQ(StemsUnder(page.container(), *found[i]), 3) << i << " " << Describe(*found[i]);
    }
}

TEST(Tuplets, WithoutTheTripletsOptionNothingIsFound) {
    for (const char* fixture : {"tuplets-bracketed", "tuplets-beamed"}) {
        SpanOptions options(false, true);
        EngravedSpans page(fixture);
        ASSERT_TRUE(page.located.ready());
        EXPECT_TRUE(page.spans().Triplets().empty()) << fixture;
    }
}

TEST(Tuplets, ImpliedTripletsAreBeamsOfThreeStemsOnly) {
    struct Case {
        bool implied;
        std::size_t tuplets;
    };
    for (const Case c : {Case{true, 4}, Case{false, 0}}) {
        SpanOptions options(true, c.implied);
        EngravedSpans page("tuplets-implied");
        ASSERT_TRUE(page.located.ready());
        // the page has beams of two, three and four stems
        std::map<int, int> beams;
        CLocMgrBeam& b = page.container().Beams();
        for (int n = 0; n < b.GetBeamCount(); ++n) ++beams[b.GetBeamStemCount(n)];
        EXPECT_EQ(beams, (std::map<int, int>{{2, 2}, {3, 4}, {4, 1}}));
        const std::vector<const CTriplet*> found = CompleteTuplets(page.spans());
        if (c.implied)
            SaveTuplets(page.located.recognizer(), found, RECT{100, 20, 2400, 340}, "tuplets_implied.png");
        ASSERT_EQ(found.size(), c.tuplets) << c.implied;
        for (const CTriplet* t : found) EXPECT_EQ(StemsUnder(page.container(), *t), 3) << Describe(*t);
    }
}

// Every tuplet number above the staves of each page of the fixture (3, 2, 3, 5, 6, 3, 8 at staff
// sizes 16, 20 and 26): the boxes of the ink between the top line less 4 spaces and the top line
// less 2 pixels, right of the clef. Every 3 is one, and the 6 never; the 2, 5 and 8 of the large
// size are not. (At the smaller sizes this slanted face's 2, 5 and 8 can meet every rule of the
// test: their ink rows rise and fall like a 3's, and their slant opens them on the left.)
TEST(Tuplets, TheDigitTestKnowsAThreeFromOtherDigitsAtEveryStaffSize) {
    const std::vector<int> digits{3, 2, 3, 5, 6, 3, 8};
    for (int pageIndex = 0; pageIndex < 3; ++pageIndex) {
        SpanOptions options;
        lytest::LocatedPage located("tuplet-digits", pageIndex);
        ASSERT_TRUE(located.ready()) << pageIndex;
        CLocContainer& c = located.container();
        CSpanRecognizer& spans = c.Spans();
        const CRleImage& image = located.recognizer().Rle();
        std::vector<int> answers;
        for (int s = 0; s < located.staff().count(); ++s) {
            spans.SelectStave(c.Staves(), s);
            const StaveRecord& stave = located.staff().stave(s);
            const int spacing = stave.spacing;
            const int top = spans.TopLineAt(stave.startX) - 4 * spacing,
                      bottom = spans.TopLineAt(stave.startX) - 2;
            // column groups with ink, two blank columns apart
            std::vector<std::pair<int, int>> groups;
            int blank = 3;
            for (int x = stave.startX + 5 * spacing; x < stave.endX; ++x) {
                int ink = 0;
                for (int y = top; y < bottom; ++y) {
                    int a = y, e = y;
                    ink += image.FindColumnRun(x, &a, &e) == 0;
                }
                if (ink > 0) {
                    if (blank >= 2)
                        groups.push_back({x, x + 1});
                    else
                        groups.back().second = x + 1;
                    blank = 0;
                } else {
                    ++blank;
                }
            }
            for (const auto& [x0, x1] : groups) {
                int y0 = bottom, y1 = top;
                for (int y = top; y < bottom; ++y)
                    for (int x = x0; x < x1; ++x) {
                        int a = x, e = x;
                        if (image.FindRowRun(&a, &e, y) == 0) y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
                    }
                RECT box{x0 - 2, y0 - 2, x1 + 2, y1 + 2};
                answers.push_back(spans.FindDigitThree(&box, -1, &spans.Params(), false));
                if (answers.back() && digits[answers.size() - 1] == 3) {
                    // the digit's own box
                    EXPECT_LE(box.left, x0) << pageIndex;
                    EXPECT_GE(box.right, x1) << pageIndex;
                    EXPECT_LE(box.top, y0) << pageIndex;
                    EXPECT_GE(box.bottom, y1) << pageIndex;
                }
            }
        }
        ASSERT_EQ(answers.size(), digits.size()) << "page " << pageIndex;
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (digits[i] == 3 || digits[i] == 6 || pageIndex == 2)
                EXPECT_EQ(answers[i], digits[i] == 3 ? 1 : 0)
                    << "page " << pageIndex << " digit " << digits[i];
        }
    }
}

// ---------------------------------------------------------------- synthetic pages

// One stave (lines 300 to 380, spacing 20) with barlines at 200 and 1400, its parameters set up
// as the symbol stages set them, and the span stage looking at it.
struct SpanSheet {
    explicit SpanSheet(const std::function<void(SyntheticPage&)>& draw) : sheet(1600, 700) {
        sheet.AddStave(200, 300, 1400);
        sheet.AddBarline(0, 0, 200);
        sheet.AddBarline(0, 0, 1397);
        draw(sheet);
        page = std::make_unique<lytest::StaffPage>(sheet.image());
        CPageRecognizer& r = page->recognizer();
        r.GetBarlines();
        r.SetPageBits(ly::GetImageBits(page->page()));
        const StaveRecord& record = page->stave(0);
        int first = 0, second = 0;
        CPageRecognizer::InitialHeadWidths(record.columns[0].y[4] - record.columns[0].y[0], &first, &second);
        container().SetStaveParams(0, &record, first, second);
        container().SetStave(0, &record);
        spans().SelectStave(container().Staves(), 0);
    }
    ~SpanSheet() { page->recognizer().SetPageBits(nullptr); }
    CLocContainer& container() { return page->recognizer().Container(); }
    CSpanRecognizer& spans() { return container().Spans(); }
    // The top-down seed of row Y from X (the row run there).
    RECT Seed(int x, int y) {
        int start = x, end = x;
        EXPECT_EQ(page->recognizer().Rle().FindRowRun(&start, &end, y), 0) << x << "," << y;
        return RECT{start, y, end, y};
    }

    SyntheticPage sheet;
    std::unique_ptr<lytest::StaffPage> page;
};

// A 3 of strokes 3 pixels thick (its right side 4), 16 wide and 22 high, its top left corner at
// (X, Y).
void DrawThree(SyntheticPage& p, int x, int y, int width = 16, int height = 22) {
    const int middle = y + height / 2 - 1;
    p.FillRect(x, y, x + width, y + 3);
    p.FillRect(x + width / 4, middle, x + width, middle + 3);
    p.FillRect(x, y + height - 3, x + width, y + height);
    p.FillRect(x + width - 4, y, x + width, y + height);
}

// A bracket line 3 thick on row Y from X0 to X1, a 3 in a gap in its middle, and hooks of LEFT
// and RIGHT pixels at its ends (positive down, negative up, 0 none).
void DrawBracket(SyntheticPage& p, int x0, int x1, int y, int left, int right, bool gap = true) {
    const int mid = (x0 + x1) / 2;
    if (gap) {
        p.FillRect(x0, y, mid - 14, y + 3);
        p.FillRect(mid + 14, y, x1, y + 3);
        DrawThree(p, mid - 8, y - 10);
    } else {
        p.FillRect(x0, y, x1, y + 3);
    }
    auto hook = [&](int x, int reach) {
        if (reach > 0) p.FillRect(x, y, x + 3, y + 3 + reach);
        if (reach < 0) p.FillRect(x, y + reach, x + 3, y + 3);
    };
    hook(x0, left);
    hook(x1 - 3, right);
}

TEST(Tuplets, SyntheticThreesAndBoxesTooLargeForADigit) {
    SpanSheet page([](SyntheticPage& p) {
        DrawThree(p, 400, 200);
        DrawThree(p, 500, 190, 16, 70);  // higher than 3 spaces
        DrawThree(p, 600, 200, 60, 22);  // wider than 2 heads
        p.FillRect(700, 200, 716, 222);  // a blot
    });
    CSpanRecognizer& spans = page.spans();
    const int w = spans.W();
    ASSERT_GT(w, 0);
    ASSERT_GT(60, 2 * w);
    struct Case {
        RECT box;
        int found;
    };
    for (const Case& c : {Case{{395, 195, 421, 227}, 1}, Case{{495, 185, 521, 265}, 0},
                          Case{{595, 195, 665, 227}, 0}, Case{{695, 195, 721, 227}, 0}}) {
        RECT box = c.box;
        EXPECT_EQ(spans.FindDigitThree(&box, -1, &spans.Params(), false), c.found) << c.box.left;
        if (c.found) {
            EXPECT_EQ(box.left, 400);
            EXPECT_EQ(box.top, 200);
            EXPECT_EQ(box.right, 416);
            EXPECT_EQ(box.bottom, 222);
        }
    }
}

TEST(Tuplets, ABracketCountsOnlyWithHooksOfABracketPointingOneWay) {
    struct Case {
        const char* what;
        int left, right;  // hook reach, down positive
        bool gap;
        int tuplets, side;
    };
    const std::vector<Case> cases{
        {"halves around a 3, hooks down", 14, 14, true, 1, -1},
        {"halves around a 3, hooks up", -14, -14, true, 1, 1},
        {"whole line, hooks down", 14, 14, false, 0, 0},
        {"hooks opposite ways", 14, -14, false, 0, 0},
        // the hooks reach from the line's first row 2 pixels more than drawn below it
        {"hooks of 8 pixels", 6, 6, true, 0, 0},
        {"hooks of 9 pixels", 7, 7, true, 1, -1},
        {"hooks longer than 1.5 spaces", 40, 40, true, 0, 0},
    };
    for (const Case& c : cases) {
        SpanOptions options;
        // above the stave (hooks down) or below it (hooks up)
        const int y = c.left >= 0 ? 240 : 440;
        SpanSheet page([&](SyntheticPage& p) { DrawBracket(p, 500, 700, y, c.left, c.right, c.gap); });
        CSpanRecognizer& spans = page.spans();
        // every row of the line, as the top-down scan hands them over
        for (int row = y; row < y + 3; ++row) {
            spans.TraceTupletBracket(page.Seed(c.gap ? 505 : 600, row));
            if (c.gap) spans.TraceTupletBracket(page.Seed(695, row));
        }
        spans.CompleteTuplets();
        const std::vector<const CTriplet*> found = CompleteTuplets(spans);
        ASSERT_EQ(static_cast<int>(found.size()), c.tuplets) << c.what;
        if (c.tuplets) {
            EXPECT_EQ(found[0]->side, c.side) << c.what;
            EXPECT_EQ(found[0]->box.left, 500) << c.what;
            EXPECT_EQ(found[0]->box.right, 700) << c.what;
            EXPECT_LE(found[0]->leftHalf.right, 592) << c.what;
            EXPECT_GE(found[0]->rightHalf.left, 608) << c.what;
        }
    }
}

TEST(Tuplets, AWholeBracketWithItsNumberInsideIsOneTupletForAllItsRows) {
    SpanOptions options;
    SpanSheet page([](SyntheticPage& p) {
        DrawBracket(p, 500, 700, 220, 24, 24, false);
        DrawThree(p, 592, 226);
    });
    CSpanRecognizer& spans = page.spans();
    for (int row = 220; row < 223; ++row) spans.TraceTupletBracket(page.Seed(600, row));
    ASSERT_EQ(spans.Triplets().size(), 1u);
    const CTriplet& t = *spans.Triplets()[0];
    EXPECT_TRUE(t.IsComplete());
    EXPECT_EQ(t.side, -1);
    EXPECT_EQ(t.leftHalf.right, 592);
    EXPECT_EQ(t.rightHalf.left, 608);
}

TEST(Tuplets, AHalfWhoseOtherHalfIsNeverFoundIsNotEmitted) {
    SpanOptions options;
    SpanSheet page([](SyntheticPage& p) {
        p.FillRect(500, 240, 590, 243);
        p.FillRect(500, 240, 503, 257);
    });
    CSpanRecognizer& spans = page.spans();
    spans.TraceTupletBracket(page.Seed(520, 240));
    spans.CompleteTuplets();
    ASSERT_EQ(spans.Triplets().size(), 1u);
    EXPECT_FALSE(spans.Triplets()[0]->IsComplete());
    lytest::RecordingBuilder builder;
    spans.EmitTuplets(builder, 0);
    EXPECT_TRUE(builder.seeks.empty());
}

// ---------------------------------------------------------------- the saved score

// One note of a saved MusicXML part: its pitch ("E5", "R" for a rest), its onset and duration in
// sixths of a quarter (so that eighths and triplet eighths are whole), and whether it has a 3:2 time
// modification.
struct SavedNote {
    std::string pitch;
    int onset = 0, duration = 0;
    bool triplet = false;
    bool operator==(const SavedNote&) const = default;
};

std::string Between(const std::string& text, const std::string& open, const std::string& close,
                    std::size_t from = 0) {
    const std::size_t a = text.find(open, from);
    if (a == std::string::npos) return "";
    const std::size_t b = text.find(close, a + open.size());
    return b == std::string::npos ? "" : text.substr(a + open.size(), b - a - open.size());
}

// The notes of each measure of XML, onsets counted from the measure's start in sixths of a quarter.
std::vector<std::vector<SavedNote>> SavedMeasures(const std::string& xml) {
    const int divisions = std::max(1, std::atoi(Between(xml, "<divisions>", "</divisions>").c_str()));
    std::vector<std::vector<SavedNote>> measures;
    for (std::size_t at = xml.find("<measure"); at != std::string::npos; at = xml.find("<measure", at + 1)) {
        const std::size_t end = xml.find("</measure>", at);
        const std::string measure = xml.substr(at, end - at);
        std::vector<SavedNote> notes;
        int time = 0;
        for (std::size_t n = measure.find("<note"); n != std::string::npos;
             n = measure.find("<note", n + 1)) {
            const std::string note = measure.substr(n, measure.find("</note>", n) - n);
            SavedNote saved;
            saved.pitch = note.find("<rest") != std::string::npos
                              ? "R"
                              : Between(note, "<step>", "</step>") + Between(note, "<octave>", "</octave>");
            saved.duration = 6 * std::atoi(Between(note, "<duration>", "</duration>").c_str()) / divisions;
            saved.triplet = Between(note, "<actual-notes>", "</actual-notes>") == "3" &&
                            Between(note, "<normal-notes>", "</normal-notes>") == "2";
            const bool chord = note.find("<chord/>") != std::string::npos;
            saved.onset = chord && !notes.empty() ? notes.back().onset : time;
            if (!chord) time += saved.duration;
            notes.push_back(saved);
        }
        measures.push_back(notes);
        at = end;
    }
    return measures;
}

// File > Recognize and Save As on the fixture, a process of its own with the program's own
// settings (Triplets on): the triplets are 3:2 tuplets and every note starts where it is written.
TEST(Tuplets, RecognisedTripletsReachTheSavedMusicXmlWithTheirOnsets) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec).parent_path() / "lyrano_recognize";
    if (!fs::exists(program)) GTEST_SKIP() << "lyrano_recognize is not built beside the tests";
    auto n = [](const char* pitch, int onset, int duration, bool triplet) {
        return SavedNote{pitch, onset, duration, triplet};
    };
    // onsets and durations in sixths of a quarter
    auto eighths = [&](const char* pitch, int at) {
        return std::vector<SavedNote>{n(pitch, at, 2, true), n(pitch, at + 2, 2, true),
                                      n(pitch, at + 4, 2, true)};
    };
    auto quarters = [&](const char* pitch, int at) {
        return std::vector<SavedNote>{n(pitch, at, 4, true), n(pitch, at + 4, 4, true),
                                      n(pitch, at + 8, 4, true)};
    };
    auto join = [](std::vector<SavedNote> a, const std::vector<SavedNote>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* fixture;
        std::vector<std::vector<SavedNote>> measures;
    };
    const std::vector<Case> cases{
        {"tuplets-beamed",
         {join(eighths("E5", 0), eighths("D5", 6)), join(eighths("G4", 0), {n("A4", 6, 6, false)}),
          join({n("C5", 0, 3, false), n("C5", 3, 3, false)}, eighths("F4", 6)),
          join(eighths("B4", 0), {n("B4", 6, 6, false)})}},
        {"tuplets-bracketed",
         {join(quarters("G4", 0), quarters("A4", 12)), join(quarters("D5", 0), {n("C5", 12, 12, false)}),
          join(join({n("C5", 0, 6, false)}, quarters("F4", 6)), {n("B4", 18, 6, false)}),
          join(quarters("E5", 0), quarters("C5", 12))}},
    };
    for (const Case& c : cases) {
        const fs::path work = fs::path(testing::TempDir()) / (std::string("tuplets-xml-") + c.fixture);
        fs::remove_all(work, ec);
        fs::create_directories(work);
        const fs::path tif = fs::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily" /
                             (std::string(c.fixture) + ".tif");
        lytest::RunShell(lytest::ShellQuoted(program.string()) + " " +
                         lytest::ShellQuoted((work / "out.mid").string()) + " " +
                         lytest::ShellQuoted(tif.string()) + " > " +
                         lytest::ShellQuoted((work / "log").string()) + " 2>&1");
        const std::string xml = lytest::ReadTextFile(work / "out.xml");
        ASSERT_FALSE(xml.empty()) << lytest::ReadTextFile(work / "log");
        const auto measures = SavedMeasures(xml);
        ASSERT_EQ(measures.size(), c.measures.size()) << c.fixture;
        for (std::size_t m = 0; m < measures.size(); ++m) {
            ASSERT_EQ(measures[m].size(), c.measures[m].size()) << c.fixture << " bar " << m + 1;
            for (std::size_t i = 0; i < measures[m].size(); ++i) {
                const SavedNote& got = measures[m][i];
                const SavedNote& want = c.measures[m][i];
                EXPECT_EQ(got, want) << c.fixture << " bar " << m + 1 << " note " << i + 1 << ": "
                                     << got.pitch << " at " << got.onset << " for " << got.duration
                                     << (got.triplet ? " 3:2" : "");
            }
        }
    }
}

// A 3 standing on the top staff line: below a bracket or cap above the stave (side -1) and with
// a beam's number (side 0) the line is no part of the digit; a number below the notes (side 1)
// looks for the bottom line only.
TEST(Tuplets, AThreeOnTheTopLineLosesTheLineAboveTheStaveOnly) {
    SpanSheet page([](SyntheticPage& p) { DrawThree(p, 600, 276, 16, 24); });
    CSpanRecognizer& spans = page.spans();
    struct Case {
        int side;
        LONG bottom;
    };
    for (const Case& c : {Case{-1, 300}, Case{0, 300}, Case{1, 302}}) {
        RECT box{595, 271, 621, 305};
        ASSERT_EQ(spans.FindDigitThree(&box, c.side, &spans.Params(), false), 1) << c.side;
        EXPECT_EQ(box.left, 600) << c.side;
        EXPECT_EQ(box.top, 276) << c.side;
        EXPECT_EQ(box.right, 616) << c.side;
        EXPECT_EQ(box.bottom, c.bottom) << c.side;
    }
}

// A left half above the stave meets the right half beside it: with a 3 between them it is
// absorbed; without one the kept half stays as it was (and can still take another half).
TEST(Tuplets, AHalfJoinsOnlyAcrossAThreeAndAFailedJoinLeavesTheTupletAsItWas) {
    for (const bool three : {true, false}) {
        SpanOptions options;
        SpanSheet page([&](SyntheticPage& p) {
            if (three) DrawThree(p, 592, 230);
        });
        CSpanRecognizer& spans = page.spans();
        CTriplet kept(&spans.Image(), &spans, &page.container());
        kept.side = -1;
        kept.SetLeftHalf(RECT{500, 240, 586, 257});
        CTriplet other(&spans.Image(), &spans, &page.container());
        other.side = -1;
        other.SetRightHalf(RECT{614, 240, 700, 257});
        EXPECT_EQ(kept.MergeHalf(other, spans.Params()), three);
        EXPECT_EQ(kept.IsComplete(), three);
        EXPECT_EQ(kept.box.left, 500);
        EXPECT_EQ(kept.box.right, three ? 700 : 586);
        EXPECT_EQ(kept.box.top, 240);
        EXPECT_EQ(kept.box.bottom, 257);
        EXPECT_EQ(kept.leftHalf.right, 586);
        // halves on other sides, too far apart or on the same side never join
        CTriplet below(&spans.Image(), &spans, &page.container());
        below.side = 1;
        below.SetRightHalf(RECT{614, 240, 700, 257});
        CTriplet far(&spans.Image(), &spans, &page.container());
        far.side = -1;
        far.SetRightHalf(RECT{586 + 3 * spans.W(), 240, 800, 257});
        CTriplet same(&spans.Image(), &spans, &page.container());
        same.side = -1;
        same.SetLeftHalf(RECT{614, 240, 700, 257});
        for (CTriplet* t : {&below, &far, &same}) {
            CTriplet fresh(&spans.Image(), &spans, &page.container());
            fresh.side = -1;
            fresh.SetLeftHalf(RECT{500, 240, 586, 257});
            EXPECT_FALSE(fresh.MergeHalf(*t, spans.Params()));
            EXPECT_FALSE(fresh.IsComplete());
        }
    }
}

// A cap above the stave with a 3 under its apex is a triplet over the cap's span, its ends moved
// out by a head (its sides are longer than a quarter of the stave); found again it adds nothing.
TEST(Tuplets, ACapWithAThreeUnderItsApexIsATuplet) {
    struct Case {
        const char* what;
        bool three;
        RECT apex;
        bool tuplet;
    };
    const std::vector<Case> cases{
        {"a 3 under the apex", true, {590, 240, 630, 243}, true},
        {"no 3", false, {590, 240, 630, 243}, false},
        {"an apex wider than two heads", true, {570, 240, 640, 243}, false},
    };
    for (const Case& c : cases) {
        SpanOptions options;
        SpanSheet page([&](SyntheticPage& p) {
            if (c.three) DrawThree(p, 602, 248);
        });
        CSpanRecognizer& spans = page.spans();
        ASSERT_EQ(spans.W(), 25);
        CArcheInfo arc(&spans.Image(), &page.container());
        arc.apex = c.apex;
        arc.bowl = 0;
        arc.stave = 0;
        arc.kind = kArcSlur;
        arc.leftEnd = POINT{500, 262};
        arc.rightEnd = POINT{720, 262};
        arc.extent = RECT{500, 240, 720, 262};
        EXPECT_EQ(spans.TraceArcTuplet(arc), c.tuplet) << c.what;
        ASSERT_EQ(spans.Triplets().size(), c.tuplet ? 1u : 0u) << c.what;
        if (!c.tuplet) continue;
        const CTriplet& t = *spans.Triplets()[0];
        EXPECT_EQ(t.side, -1);
        EXPECT_EQ(t.stave, 0);
        EXPECT_EQ(t.spans, nullptr);
        EXPECT_EQ(t.leftHalf.left, 475);
        EXPECT_EQ(t.leftHalf.right, 590);
        EXPECT_EQ(t.rightHalf.left, 630);
        EXPECT_EQ(t.rightHalf.right, 745);
        EXPECT_EQ(t.box.top, 240);
        EXPECT_EQ(t.box.bottom, 262);
        EXPECT_TRUE(spans.TraceArcTuplet(arc));
        EXPECT_EQ(spans.Triplets().size(), 1u);
        // seeds inside it are taken
        EXPECT_TRUE(spans.IsInCompleteTuplet(RECT{470, 235, 750, 235}));
        EXPECT_FALSE(spans.IsInCompleteTuplet(RECT{460, 235, 750, 235}));
    }
}

// Every complete tuplet seeks its stave's bar before it is emitted; a half never does, and a
// failed seek emits nothing (and harms nothing).
TEST(Tuplets, EveryCompleteTupletSeeksItsStave) {
    SpanOptions options;
    SpanSheet page([](SyntheticPage&) {});
    CSpanRecognizer& spans = page.spans();
    for (const int side : {-1, 1, 0}) {
        auto t = std::make_unique<CTriplet>(&spans.Image(), &spans, &page.container());
        t->side = side;
        t->SetLeftHalf(RECT{500, 240, 590, 257});
        if (side != 0) t->SetRightHalf(RECT{610, 240, 700, 257});
        spans.Triplets().push_back(std::move(t));
    }
    for (const bool failing : {false, true}) {
        lytest::RecordingBuilder builder;
        if (failing) builder.failingSeeks = {0};
        spans.EmitTuplets(builder, 0);
        EXPECT_EQ(builder.seeks, (std::vector<int>{0, 0})) << failing;
    }
}

}  // namespace tuplets_test
