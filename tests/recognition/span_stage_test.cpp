// The span stage: the stave regions it scans, the seeds it takes and what it tries on each, the
// clean-up of opposite arc pairs, and the two emission passes of arcs and hairpins.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "operations/properties.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/stave_list.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/span_recognizer.h"
#include "recognition/symbols/loc_exc.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "symbols/arcs.h"
#include "symbols/note.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"

namespace span_stage_test {

using lytest::StaffPage;
using lytest::SyntheticPage;

// The three options of the stage, set for a test and gone with it.
struct Options {
    // Both switches default to off, so a plain Options leaves arcs and hairpins only. Implied
    // triplets stay off in every test. The tests that build a SpanBuilder or run a stage make
    // their Options first and keep them until the end.
    explicit Options(bool endings = false, bool triplets = false) {
        settings.NewPreferenceSet();
        settings.NewSettingSet();
        settings.AddBoolItem(CSpanRecognizer::kEndingsSetting, false, endings);
        settings.AddBoolItem(CSpanRecognizer::kTripletsSetting, false, triplets);
        settings.AddBoolItem(CSpanRecognizer::kImpliedTripletsSetting, false, false);
        // This key belongs to CScoreBuilder, not to the span stage; it is here for the emission
        // tests, which make a builder under these settings.
        settings.AddIntItem(CScoreBuilder::kPartLinkingSetting, false, 0);
    }
    IPropertiesOwner settings;
    // Declared after the settings on purpose: members are destroyed in reverse order, so the
    // service lets go of the settings before they die.
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
};

// A span recogniser that writes down the regions, seeds and tries of the stage. With SCAN (SEED)
// clear a region (seed) is only written down; the tracers are never run.
class RecordingSpans : public CSpanRecognizer {
public:
    using CSpanRecognizer::CSpanRecognizer;

    // The region is written down before anything is thrown, so a region whose scan fails still
    // counts among the calls. The exceptions are thrown as pointers, which leaves the catcher to
    // delete them.
    void ScanRegion(int left, int top, int right, int bottom) override {
        Note("region " + Four(left, top, right, bottom));
        if (failing == 1) throw new CLocExc_BadStaveParamsTrBuf;
        if (failing == 2) throw new CLocExc_BadNumStem(300);
        if (scan) CSpanRecognizer::ScanRegion(left, top, right, bottom);
    }
    // The fourth number is the pass (1 from the top, 0 from the bottom) in place of the seed's
    // bottom. Tests of the real choice call CSpanRecognizer::TraceSeed by its qualified name,
    // which goes past this override and leaves no "seed" entry.
    void TraceSeed(const RECT& seed, bool fromTop) override {
        Note("seed " + Four(seed.left, seed.top, seed.right, fromTop));
        if (seed_) CSpanRecognizer::TraceSeed(seed, fromTop);
    }
    void TraceArc(const RECT&, bool fromTop) override { Note(fromTop ? "arc1" : "arc0"); }
    // The comma operator writes the try down first and then gives the answer the test has set.
    // True stands for a hairpin found, after which the seed is tried no further.
    bool TraceHairpin1(const RECT&) override { return Note("hairpin1"), hairpin1; }
    bool TraceHairpin2(const RECT&) override { return Note("hairpin2"), hairpin2; }
    void TraceTupletBracket(const RECT&) override { Note("bracket"); }
    void TraceEnding(const RECT&) override { Note("ending"); }
    void CompleteTuplets() override { Note("complete"); }
    void FindBeamTuplets() override { Note("beams"); }

    void Note(const std::string& what) { calls.push_back(what); }
    static std::string Four(int a, int b, int c, int d) {
        return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
               std::to_string(d);
    }
    // The calls as one line.
    std::string Line() const {
        std::string out;
        for (const std::string& c : calls) out += (out.empty() ? "" : ", ") + c;
        return out;
    }

    // When set, the real ScanRegion runs and the seeds it finds come back through the TraceSeed
    // override above.
    bool scan = false;
    // Every region's scan fails: 1 with a recognition error, 2 with an index error.
    int failing = 0;
    bool seed_ = false;
    bool hairpin1 = false;
    bool hairpin2 = false;
    std::vector<std::string> calls;
};

// A page of staves 20 apart (82 pixels high, H = 80) from x 200 to 1400 with barlines at their
// ends, taken through the staff stage; every stave has its parameters and track buffers.
struct SpanPage {
    // The steps depend on each other: the drawing must be finished before the StaffPage is made
    // from the image, and the staves must be found before their parameters can be set. The tops
    // are given in pixels from the top of the sheet.
    SpanPage(int height, std::vector<double> tops, const std::function<void(SyntheticPage&)>& draw = {})
        : sheet(1600, height) {
        for (double top : tops) {
            const int s = sheet.AddStave(200, top, 1400);
            sheet.AddBarline(s, s, 200);
            sheet.AddBarline(s, s, 1397);
        }
        if (draw) draw(sheet);
        page = std::make_unique<StaffPage>(sheet.image());
        CPageRecognizer& r = page->recognizer();
        // Barlines and page bits are set up by hand here because the tests call the span stage
        // directly, without the recogniser's run over the whole page.
        r.GetBarlines();
        r.SetPageBits(ly::GetImageBits(page->page()));
        for (int s = 0; s < page->count(); ++s) {
            int first = 0, second = 0;
            // The 80 is the height of the drawn staves, four gaps of 20. A page drawn with another
            // spacing would need other head widths.
            CPageRecognizer::InitialHeadWidths(80, &first, &second);
            container().SetStaveParams(s, &page->stave(s), first, second);
            container().SetStave(s, &page->stave(s));
        }
    }
    // Runs before the members are destroyed, so the recogniser drops its pointer to the bits while
    // the page that owns them still exists.
    ~SpanPage() { page->recognizer().SetPageBits(nullptr); }

    CLocContainer& container() { return page->recognizer().Container(); }
    StaveList* staves() { return page->recognizer().Staves(); }
    const CStaveParams& params(int s) { return container().StemTableAt(s)->Params(); }

    // The sheet stands before the page because the page is made from its image; it is also
    // destroyed after it.
    SyntheticPage sheet;
    std::unique_ptr<StaffPage> page;
};

// ---------------------------------------------------------------- the stage

TEST(SpanStage, EachStaveScansTheRegionAroundIt) {
    Options options;
    // A region spans the stave from end to end and reaches two stave heights (160) above the top
    // line and below the bottom line. For a top line at 300 that is 140 to 540. The page's edges
    // cut it: a top at 100 on a page 300 high gives -60 and 340, which become 0 and 300.
    struct Case {
        const char* what;
        int height;
        std::vector<double> tops;
    };
    const Case cases[] = {
        {"one stave", 900, {300}},
        {"one stave clipped at both ends", 300, {100}},
        {"two staves share the gap", 1200, {300, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpanPage page(c.height, c.tops);
        ASSERT_EQ(page.page->count(), int(c.tops.size()));
        // the stave as drawn: its top line at the drawn y (or the line's second row), 80 high
        std::vector<int> top, bottom;
        int x0 = 0, x1 = 0;
        for (std::size_t s = 0; s < c.tops.size(); ++s) {
            const CStaveParams& p = page.params(int(s));
            x0 = page.page->stave(int(s)).startX;
            x1 = page.page->stave(int(s)).endX;
            ASSERT_EQ(p.Height(), 80);
            // The expected numbers are built on the top line as recognised, not as drawn, since it
            // may lie one row off; the check below allows no more than that.
            top.push_back(p.TopLineAt(x0));
            bottom.push_back(top.back() + 80);
            ASSERT_NEAR(top.back(), c.tops[s], 1);
        }
        RecordingSpans spans(&page.container());
        spans.Recognize(page.staves());
        std::vector<std::string> expected;
        if (c.tops.size() == 1) {
            expected.push_back("region " + RecordingSpans::Four(x0, std::max(0, top[0] - 160), x1,
                                                                std::min(c.height, top[0] + 240)));
        } else {
            // Neighbouring staves meet half way between the bottom line of the upper and the top
            // line of the lower: (380 + 700) / 2 = 540 for lines found where they were drawn.
            const int gap = (bottom[0] + top[1]) / 2;
            expected.push_back("region " + RecordingSpans::Four(page.page->stave(0).startX, top[0] - 160,
                                                                page.page->stave(0).endX, gap));
            // After the loop x0 and x1 hold the ends of the stave measured last, which is stave 1
            // here.
            expected.push_back("region " + RecordingSpans::Four(x0, gap, x1, top[1] + 240));
        }
        EXPECT_EQ(spans.calls, expected);
    }
}

TEST(SpanStage, ARunLongerThanAHeadIsASeedOfBothPasses) {
    Options options;
    // W = (80 + 8) / 16 + (80 + 2) / 4 = 25: above the stave a run of 26 at row 200, one of 25 at
    // row 220 (with a speck on its row, so that the row holds more than W), and 24 + 1 at row 240.
    SpanPage page(900, {300}, [](SyntheticPage& p) {
        // The right edge is exclusive, so 500 to 526 is a run of 26, one more than W. The
        // divisions that give W drop their remainders: 88 / 16 = 5 and 82 / 4 = 20.
        p.FillRect(500, 200, 526, 201);
        p.FillRect(500, 220, 525, 221);
        // The speck brings row 220 to 28 black pixels while its longest run stays at 25. It shows
        // that the length of a single run decides, and that it must be more than W, not equal to
        // it.
        p.FillRect(900, 220, 903, 221);
        p.FillRect(500, 240, 524, 241);
        p.FillRect(530, 240, 531, 241);
    });
    // The drawing above is fitted to this width; if the width changes, the runs no longer stand on
    // either side of the limit.
    ASSERT_EQ(page.params(0).HollowWidth(), 25);
    RecordingSpans spans(&page.container());
    spans.scan = true;
    spans.Recognize(page.staves());
    // the seeds above the stave
    std::vector<std::string> seeds;
    // Only seeds above row 290 are compared, because the lines of the stave, from row 300 on, are
    // long runs too and may give seeds of their own. Region entries do not fit the pattern, so
    // sscanf returns less than 4 for them.
    for (const std::string& c : spans.calls) {
        int left = 0, row = 0, right = 0, fromTop = 0;
        if (std::sscanf(c.c_str(), "seed %d %d %d %d", &left, &row, &right, &fromTop) == 4 && row < 290)
            seeds.push_back(c);
    }
    // The run is offered once per pass, from the top first.
    const std::vector<std::string> expected = {"seed 500 200 526 1", "seed 500 200 526 0"};
    EXPECT_EQ(seeds, expected) << spans.Line();
}

TEST(SpanStage, WhatASeedTriesFollowsTheOptions) {
    // Seeds from x 600 to 700: at row 200 above the stave, or inside it half way between its second
    // and third line.
    struct Case {
        // The flags of a case are the options, the pass, the place of the seed and the answers of
        // the two hairpin tracers. The cases fix the order: ending, bracket, first hairpin, second
        // hairpin, arc. Endings and brackets belong to the pass from the top, and brackets also
        // need a seed outside the stave. A hairpin found ends the list, so no arc is tried after
        // it.
        bool endings, triplets, fromTop, inside;
        bool hairpin1, hairpin2;
        const char* calls;
    };
    const Case cases[] = {
        {false, false, true, false, false, false, "hairpin1, hairpin2, arc1"},
        {false, false, false, false, false, false, "hairpin1, hairpin2, arc0"},
        {true, false, true, false, false, false, "ending, hairpin1, hairpin2, arc1"},
        {true, false, false, false, false, false, "hairpin1, hairpin2, arc0"},
        {false, true, true, false, false, false, "bracket, hairpin1, hairpin2, arc1"},
        {false, true, true, true, false, false, "hairpin1, hairpin2, arc1"},
        {false, true, false, false, false, false, "hairpin1, hairpin2, arc0"},
        {true, true, true, false, false, false, "ending, bracket, hairpin1, hairpin2, arc1"},
        {true, true, true, true, false, false, "ending, hairpin1, hairpin2, arc1"},
        {false, false, true, false, true, false, "hairpin1"},
        {false, false, true, false, false, true, "hairpin1, hairpin2"},
    };
    SpanPage page(900, {300});
    int x = 650;
    std::int32_t lines[5] = {};
    page.page->recognizer().GetStaffLinesAt(&x, lines, page.page->stave(0));
    const int middle = (lines[1] + lines[2]) / 2;
    // The inside seed must lie further from the second line than the distance at which seeds are
    // dropped as staff line, or nothing would be tried at all. A threshold of 80, for example,
    // gives (80 / 5 + 2) / 2 = 9 rows, just under the 10 from a line to the middle of a gap of 20.
    ASSERT_GT(middle - lines[1], (page.page->stave(0).columnThreshold / 5 + 2) / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.calls) + (c.inside ? " inside" : " above"));
        // The options change from case to case, so they are made anew here and are gone at the end
        // of each round.
        Options options(c.endings, c.triplets);
        RecordingSpans spans(&page.container());
        // TraceSeed is called without Recognize, so the stave whose lines it measures against has
        // to be chosen first.
        spans.SelectStave(page.staves(), 0);
        spans.hairpin1 = c.hairpin1;
        spans.hairpin2 = c.hairpin2;
        const int row = c.inside ? middle : 200;
        spans.CSpanRecognizer::TraceSeed(RECT{600, row, 700, row}, c.fromTop);
        EXPECT_EQ(spans.Line(), c.calls);
    }
}

TEST(SpanStage, SeedsOnStaffLinesAndInsideKeptArcsAreDropped) {
    // Both options are on so that a seed which is not dropped has as many tracers as possible to
    // show itself by.
    Options options(true, true);
    SpanPage page(900, {300});
    RecordingSpans spans(&page.container());
    spans.SelectStave(page.staves(), 0);
    int x = 650;
    std::int32_t lines[5] = {};
    page.page->recognizer().GetStaffLinesAt(&x, lines, page.page->stave(0));
    // The furthest distance, in rows, at which a seed still counts as part of a staff line. The
    // loop below tests both limits and the line itself for all five lines.
    const int near = (page.page->stave(0).columnThreshold / 5 + 2) / 2;
    // Keeps the row tried further down, near + 1 below the third line, more than near away from
    // the fourth line as well. Otherwise that seed would be dropped because of the next line.
    ASSERT_LT(2 * near + 1, lines[3] - lines[2]);
    for (int line = 0; line < 5; ++line)
        for (const int row : {lines[line] - near, lines[line], lines[line] + near}) {
            spans.calls.clear();
            spans.CSpanRecognizer::TraceSeed(RECT{600, row, 700, row}, true);
            EXPECT_EQ(spans.Line(), "") << line << " " << row;
        }
    // one row further off the line the seed is tried
    spans.calls.clear();
    // The bracket is missing from the expected calls although triplets are on, because this seed
    // lies inside the stave.
    spans.CSpanRecognizer::TraceSeed(RECT{600, lines[2] + near + 1, 700, lines[2] + near + 1}, true);
    EXPECT_EQ(spans.Line(), "ending, hairpin1, hairpin2, arc1");

    // An arc kept with its apex box over rows 200 to 210 and columns 640 to 660.
    auto arc = std::make_unique<CArcheInfo>(nullptr, &page.container());
    arc->kind = kArcSlur;
    // The seeds below go round the edges of this box. Its rows count to the last one, so 200 and
    // 210 are dropped while 199 and 211 are tried. Its columns must truly overlap: a seed from 659
    // shares column 659 and is dropped, one from 660 only touches the edge and is tried.
    arc->apex = RECT{640, 200, 660, 210};
    spans.Arcs().push_back(std::move(arc));
    struct Seed {
        RECT seed;
        bool tried;
    };
    const Seed seeds[] = {
        {{600, 200, 700, 200}, false}, {{600, 210, 700, 210}, false}, {{659, 205, 700, 205}, false},
        {{600, 205, 641, 205}, false}, {{600, 199, 700, 199}, true},  {{600, 211, 700, 211}, true},
        {{660, 205, 700, 205}, true},  {{600, 205, 640, 205}, true},
    };
    for (const Seed& s : seeds) {
        spans.calls.clear();
        // The pass from the bottom is used, so ending and bracket cannot appear even with both
        // options on.
        spans.CSpanRecognizer::TraceSeed(s.seed, false);
        EXPECT_EQ(spans.Line(), s.tried ? "hairpin1, hairpin2, arc0" : "")
            << s.seed.left << " " << s.seed.top << " " << s.seed.right;
    }
}

TEST(SpanStage, TheTupletPassesRunAfterTheStavesOnlyWithTriplets) {
    SpanPage page(1200, {300, 700});
    // The regions come first for all staves, then CompleteTuplets and then FindBeamTuplets, each
    // once for the page. Only the kind of the first two calls is checked, since the bounds of
    // regions have a test of their own.
    for (const bool triplets : {false, true}) {
        SCOPED_TRACE(triplets);
        Options options(true, triplets);
        RecordingSpans spans(&page.container());
        spans.Recognize(page.staves());
        ASSERT_EQ(spans.calls.size(), triplets ? 4u : 2u) << spans.Line();
        EXPECT_EQ(spans.calls[0].substr(0, 6), "region");
        EXPECT_EQ(spans.calls[1].substr(0, 6), "region");
        if (triplets) {
            EXPECT_EQ(spans.calls[2], "complete");
            EXPECT_EQ(spans.calls[3], "beams");
        }
    }
}

TEST(SpanStage, AStaveWhoseScanFailsLeavesTheOthersTheirTurn) {
    SpanPage page(1200, {300, 700});
    Options options(false, true);
    // With either kind of exception every region of the page fails, not just one. Four calls are
    // still expected: two regions, then the two tuplet passes. One throw must therefore neither
    // end the loop over the staves nor skip what follows it.
    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        RecordingSpans spans(&page.container());
        spans.failing = failing;
        spans.Recognize(page.staves());
        ASSERT_EQ(spans.calls.size(), 4u) << spans.Line();
        EXPECT_EQ(spans.calls[1].substr(0, 6), "region");
        EXPECT_EQ(spans.calls[3], "beams");
    }
}

// ---------------------------------------------------------------- arcs after all staves

// An arc whose extent follows from its ends and apex box.
std::unique_ptr<CArcheInfo> Arc(int kind, int stave, bool bowl, RECT apex, POINT left, POINT right) {
    auto a = std::make_unique<CArcheInfo>(nullptr, nullptr);
    a->kind = kind;
    a->stave = stave;
    a->bowl = bowl ? 1 : 0;
    a->apex = apex;
    a->leftEnd = left;
    a->rightEnd = right;
    // Has to come last, as the extent is worked out from the ends and the apex box set above.
    a->UpdateExtent();
    return a;
}

// Only the box describes a hairpin here; its ends and extent stay as the constructor leaves them.
std::unique_ptr<CArcheInfo> Hairpin(int kind, int stave, RECT box) {
    auto a = std::make_unique<CArcheInfo>(nullptr, nullptr);
    a->kind = kind;
    a->stave = stave;
    a->apex = box;
    return a;
}

// Two staves from x 100 to 2100, their top lines at 300 and 700.
std::unique_ptr<StaveList> TwoStaves() {
    // Both columns carry the same heights, so the lines are level from end to end: stave 0 has
    // them at 300 to 380, stave 1 at 700 to 780.
    auto list = std::make_unique<StaveList>();
    *list = StaveList{};
    list->count = 2;
    for (int s = 0; s < 2; ++s) {
        StaveRecord& r = list->staves[s];
        r.startX = 100;
        r.endX = 2100;
        r.columnCount = 2;
        r.columns[0].x = 100;
        r.columns[1].x = 2100;
        for (int l = 0; l < 5; ++l) r.columns[0].y[l] = r.columns[1].y[l] = 300 + 400 * s + 20 * l;
    }
    return list;
}

// The apex lefts of the arcs left in the list.
std::vector<int> Lefts(const CSpanRecognizer& spans) {
    // The left edge of the apex box serves as the name of an arc, so the arcs of one test need
    // different ones.
    std::vector<int> out;
    for (const auto& a : spans.Arcs()) out.push_back(a->apex.left);
    return out;
}

TEST(SpanStage, ABowlAboveTheFirstStaveGoesWithTheCapsNestedInIt) {
    CLocContainer container(nullptr, nullptr);
    CSpanRecognizer spans(&container);
    auto staves = TwoStaves();
    // The second stave is the one selected, yet the arcs that go are those of stave 0.
    spans.SelectStave(staves.get(), 1);
    auto& arcs = spans.Arcs();
    // the bowl: ends at 300 and 700, its apex box bottom at 250, above the top line (300)
    arcs.push_back(
        Arc(kArcSlur, 0, false, {450, 190, 550, 210}, {420, 215}, {580, 215}));  // nested cap, earlier
    // It stands second in the list, with one nested cap before it and one after, so that the
    // removal cannot depend on the order.
    arcs.push_back(Arc(kArcSlur, 0, true, {400, 230, 600, 250}, {300, 180}, {700, 180}));   // the bowl
    arcs.push_back(Arc(kArcTie, 0, false, {460, 200, 540, 220}, {430, 225}, {570, 225}));   // nested cap
    // Its apex starts at row 240, below the 230 where the bowl's apex starts, so it stays although
    // its ends lie inside the bowl's.
    arcs.push_back(Arc(kArcSlur, 0, false, {470, 240, 530, 260}, {440, 265}, {560, 265}));  // apex lower
    // The left end at 280 lies outside the bowl's 300 to 700, so this cap is not nested and stays.
    arcs.push_back(Arc(kArcSlur, 0, false, {290, 200, 330, 210}, {280, 215}, {340, 215}));  // from the end
    // Goes on its own account: it is a bowl whose apex box ends at 210, above the top line at 300.
    arcs.push_back(Arc(kArcSlur, 0, true, {480, 200, 520, 210}, {470, 190}, {530, 190}));  // a bowl above too
    arcs.push_back(Hairpin(kHairpinCrescendo, 0, {505, 195, 595, 215}));                   // a hairpin
    // The apex box ends at 320, below the top line, so this bowl may stay.
    arcs.push_back(Arc(kArcSlur, 0, true, {800, 300, 900, 320}, {780, 280}, {920, 280}));  // a bowl lower
    // It is just as far up the page as the first bowl, but it belongs to stave 1, so the rule does
    // not touch it.
    arcs.push_back(Arc(kArcSlur, 1, true, {1200, 230, 1300, 250}, {1100, 180}, {1400, 180}));  // stave 1
    spans.RemoveArcPairs();
    const std::vector<int> expected = {470, 290, 505, 800, 1200};
    EXPECT_EQ(Lefts(spans), expected);
}

TEST(SpanStage, OppositeArcsSharingAnEndGoBoth) {
    CLocContainer container(nullptr, nullptr);
    auto staves = TwoStaves();
    // Two arcs go when they bend opposite ways and their left ends or their right ends are at most
    // 10 apart in a straight line. Offsets of 6 and 8 give exactly 10 and go; offsets of 8 and 7
    // give the root of 113, about 10.6, and stay. In the cases for the right ends the left ends
    // are far apart, so that one matching pair of ends is seen to be enough.
    struct Case {
        const char* what;
        bool secondBowl;
        POINT left, right;  // the second arc's ends (the first's are (1000, 500) and (1200, 500))
        bool removed;
    };
    const Case cases[] = {
        {"same left end", true, {1000, 500}, {1150, 560}, true},
        {"left ends 10 apart", true, {1006, 508}, {1150, 560}, true},
        {"left ends 10.6 apart", true, {1008, 507}, {1150, 560}, false},
        {"right ends 10 apart", true, {1050, 560}, {1190, 500}, true},
        {"right ends 11 apart", true, {1050, 560}, {1189, 500}, false},
        {"same ends, same way", false, {1000, 500}, {1200, 500}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSpanRecognizer spans(&container);
        spans.SelectStave(staves.get(), 1);
        spans.Arcs().push_back(Arc(kArcSlur, 1, false, {1080, 480, 1120, 490}, {1000, 500}, {1200, 500}));
        spans.Arcs().push_back(Arc(kArcSlur, 1, c.secondBowl, {1090, 570, 1110, 580}, c.left, c.right));
        // A bystander far from both, which must survive each case: only the pair itself may go.
        spans.Arcs().push_back(Arc(kArcTie, 1, true, {1500, 570, 1510, 580}, {1480, 560}, {1530, 560}));
        spans.RemoveArcPairs();
        const std::vector<int> expected =
            c.removed ? std::vector<int>{1500} : std::vector<int>{1080, 1090, 1500};
        EXPECT_EQ(Lefts(spans), expected);
    }
}

// ---------------------------------------------------------------- emission

// One system of one stave from x 100 to 2100 with its top line at 300 and lines 10 apart.
std::unique_ptr<StaveList> OneStave() {
    auto list = std::make_unique<StaveList>();
    *list = StaveList{};
    list->count = 1;
    StaveRecord& r = list->staves[0];
    r.columnCount = 2;
    r.columns[0].x = 100;
    r.columns[1].x = 2100;
    for (int l = 0; l < 5; ++l) r.columns[0].y[l] = r.columns[1].y[l] = 300 + 10 * l;
    return list;
}

// A separate struct so that SpanBuilder can inherit it ahead of CScoreBuilder. Bases are
// constructed in the order they are listed and before any member, so the document exists when the
// score given to CScoreBuilder is attached to it.
struct Document {
    ly::CountingScoreDocument document;
};

// A score builder on a page of one stave that writes down the seeks, arcs and hairpins of the
// emission. Real, the score is made; otherwise AddArc makes a tie of the arcs whose apex box
// starts at one of TIES, and a slur of the others when it may, and AddHairpin makes nothing.
class SpanBuilder : private Document, public CScoreBuilder {
public:
    explicit SpanBuilder(bool real) : CScoreBuilder(NewScore(document)), real_(real) {
        // These calls open a part, a page, its one system and the first measure, in that order, so
        // that Head has a place to put notes.
        NewPart();
        BeginPage("", 1, PageTemplate{}, 300);
        SetSystemsFromStaves(*OneStave());
        NextSystem(0, 0);
        NextMeasure(0, 0);
    }

    // The seek is written down before the failure is decided, so a refused one appears in the
    // calls too. The tests see the number of the arc's stave arrive here as n.
    bool SeekMeasure(int slot, int n) override {
        calls.push_back("seek " + std::to_string(n));
        if (failingSeeks.count(n)) return false;
        return real_ ? CScoreBuilder::SeekMeasure(slot, n) : true;
    }
    int AddArc(int slot, POINT start, POINT end, bool below, const RECT& apex, const RECT& extent,
               bool slurAllowed) override {
        // The mode is taken before the builder does any work, so it is the one the recogniser has
        // set for the call.
        modes.push_back(GetModeFlags());
        int made = 0;
        if (real_)
            made = CScoreBuilder::AddArc(slot, start, end, below, apex, extent, slurAllowed);
        else
            made = ties.count(apex.left) ? kTieCode : slurAllowed ? kSlurCode : 0;
        // The entry is made after the call because it includes the result: 16414 for a tie, 16436
        // for a slur and 0 for nothing made. The word "slur" only tells that a slur was allowed.
        calls.push_back("arc " + std::to_string(apex.left) + (slurAllowed ? " slur" : "") + " -> " +
                        std::to_string(made));
        return made;
    }
    CHairpinChunkData* AddHairpin(int slot, const RECT& rect, bool crescendo) override {
        modes.push_back(GetModeFlags());
        calls.push_back("hairpin " + std::to_string(rect.left) + (crescendo ? " <" : " >"));
        // The recorded answer is null, so the tests without a real score get by without any
        // hairpin object.
        return real_ ? CScoreBuilder::AddHairpin(slot, rect, crescendo) : nullptr;
    }
    // The calls other than seeks, as one line.
    std::string Emitted() const {
        std::string out;
        for (const std::string& c : calls)
            if (c.rfind("seek", 0) != 0) out += (out.empty() ? "" : ", ") + c;
        return out;
    }
    // A chord at X with one head of STEPOFFSET whose image is 10 pixels wide around X.
    CNoteChunk* Head(std::int32_t x, std::int32_t stepOffset) {
        // The duration makes the chord that the note is then added to. If it fails, the null
        // result stops the test at its ASSERT_TRUE before any arc is emitted.
        if (!AddDuration(0, x, 4, 0, true, nullptr)) return nullptr;
        return AddNote(stepOffset, 0, 0, RECT{x - 5, 315, x + 5, 325});
    }

    std::vector<std::string> calls;
    std::vector<std::uint32_t> modes;
    std::set<int> failingSeeks;
    std::set<int> ties;

private:
    // Static because it runs while the base class is being initialised, when the builder's own
    // members do not exist yet.
    static std::unique_ptr<CScore> NewScore(ly::CountingScoreDocument& document) {
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        return score;
    }
    bool real_;
};

TEST(SpanStage, ArcsTheBuilderCannotTieBecomeSlursInTheSecondPass) {
    Options options;
    SpanBuilder builder(true);
    // s = 10: heads on one step at 500 and 540, on two steps at 800 and 840, one step at 1100 and
    // 1140 again.
    CNoteChunk* a = builder.Head(500, 132);
    CNoteChunk* b = builder.Head(540, 132);
    CNoteChunk* c = builder.Head(800, 132);
    // The step differs from that of the head before it, so no tie is possible between these two.
    CNoteChunk* d = builder.Head(840, 134);
    CNoteChunk* e = builder.Head(1100, 132);
    CNoteChunk* f = builder.Head(1140, 132);
    ASSERT_TRUE(a && b && c && d && e && f);
    CLocContainer container(nullptr, nullptr);
    CSpanRecognizer spans(&container);
    auto& arcs = spans.Arcs();
    // tie-shaped between equal heads; tie-shaped between heads of two steps; slur-shaped (ends
    // 12 apart) between equal heads
    arcs.push_back(Arc(kArcTie, 0, true, {510, 320, 530, 325}, {507, 315}, {533, 315}));
    arcs.push_back(Arc(kArcTie, 0, true, {810, 320, 830, 325}, {807, 315}, {833, 315}));
    arcs.push_back(Arc(kArcSlur, 0, true, {1110, 320, 1130, 327}, {1107, 315}, {1133, 303}));
    // The first pass allows ties only: the arcs at 510 and 1110 find equal heads, the one at 810
    // gets 0. The second pass offers only that one again, this time with a slur allowed.
    spans.EmitAll(builder, 0);
    EXPECT_EQ(builder.Emitted(), "arc 510 -> 16414, arc 810 -> 0, arc 1110 -> 16414, arc 810 slur -> 16436");
    // The builder's answer overrules the shape. The tie-shaped arc at 810 ends as a slur, and the
    // slur-shaped one at 1110 ends as a tie.
    const int kinds[] = {kArcTie, kArcSlur, kArcTie};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(arcs[std::size_t(i)]->kind, kinds[i]) << i;
        EXPECT_EQ(arcs[std::size_t(i)]->emitted, kinds[i]) << i;
    }
    EXPECT_NE(a->GetTieOut(), nullptr);
    // The tie is one object shared by both heads, going out of the first and into the second.
    EXPECT_EQ(b->GetTieIn(), a->GetTieOut());
    EXPECT_EQ(c->GetTieOut(), nullptr);
    EXPECT_EQ(d->GetTieIn(), nullptr);
    EXPECT_EQ(f->GetTieIn(), e->GetTieOut());
}

// An arc that fails as a tie is normally offered again as a slur. It is left out of the second
// pass when ties already made lie over and under it on the same stave and across its columns. Each
// of the later cases takes away one of these conditions, and the slur comes back.
TEST(SpanStage, AnArcBetweenTwoTiesOfItsNotesIsNeverASlur) {
    Options options;
    CLocContainer container(nullptr, nullptr);
    struct Case {
        const char* what;
        RECT above, below;  // the apex boxes of the two ties
        int stave;          // of the ties
        const char* emitted;
    };
    // The middle arc: apex box 520..540, rows 330 to 335, extent 490..550.
    const Case cases[] = {
        {"one above, one below",
         {500, 310, 540, 315},
         {505, 350, 535, 355},
         0,
         "arc 500 -> 16414, arc 505 -> 16414, arc 520 -> 0"},
        {"both above",
         {500, 310, 540, 315},
         {505, 320, 535, 325},
         0,
         "arc 500 -> 16414, arc 505 -> 16414, arc 520 -> 0, arc 520 slur -> 16436"},
        {"on another stave",
         {500, 310, 540, 315},
         {505, 350, 535, 355},
         1,
         "arc 500 -> 16414, arc 505 -> 16414, arc 520 -> 0, arc 520 slur -> 16436"},
        {"not over it",
         {600, 310, 640, 315},
         {605, 350, 635, 355},
         0,
         "arc 600 -> 16414, arc 605 -> 16414, arc 520 -> 0, arc 520 slur -> 16436"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpanBuilder builder(false);
        // The builder knows arcs by the left edge of their apex box, so these two become ties and
        // the middle arc, at 520, does not.
        builder.ties = {int(c.above.left), int(c.below.left)};
        CSpanRecognizer spans(&container);
        auto& arcs = spans.Arcs();
        arcs.push_back(
            Arc(kArcTie, c.stave, false, c.above, {c.above.left - 10, 318}, {c.above.right + 10, 318}));
        arcs.push_back(
            Arc(kArcTie, c.stave, true, c.below, {c.below.left - 10, 345}, {c.below.right + 10, 345}));
        arcs.push_back(Arc(kArcTie, 0, true, {520, 330, 540, 335}, {490, 328}, {550, 328}));
        spans.EmitArcs(builder, 0);
        EXPECT_EQ(builder.Emitted(), c.emitted);
        // The kind follows the result: it changes to a slur only in the cases where the second
        // pass offered the arc.
        EXPECT_EQ(arcs[2]->kind,
                  std::string(c.emitted).find("520 slur") != std::string::npos ? kArcSlur : kArcTie);
    }
}

TEST(SpanStage, OfHairpinsCoveringEachOtherOneGoesIn) {
    Options options;
    CLocContainer container(nullptr, nullptr);
    const int cres = kHairpinCrescendo, dim = kHairpinDecrescendo;
    struct Pin {
        int kind;
        RECT box;
    };
    // Hairpins of one kind compete when their overlap reaches half of the larger box. Boxes 100 to
    // 200 and 151 to 201 share 49 of 100 columns, so both go in. In the chain A and B share 70 of
    // 100 and B and C share 50 of 90, but A and C only 30 of 100. B loses to the larger A, and
    // once out it no longer keeps C away.
    struct Case {
        const char* what;
        std::vector<Pin> pins;
        const char* emitted;
    };
    const Case cases[] = {
        {"equal boxes: the earlier",
         {{cres, {100, 400, 200, 420}}, {cres, {100, 400, 200, 420}}},
         "hairpin 100 <"},
        {"the larger, wherever it stands",
         {{cres, {110, 400, 190, 420}}, {cres, {100, 400, 200, 420}}},
         "hairpin 100 <"},
        {"two kinds",
         {{cres, {100, 400, 200, 420}}, {dim, {101, 400, 200, 420}}},
         "hairpin 100 <, hairpin 101 >"},
        {"less than half of the larger",
         {{cres, {100, 400, 200, 420}}, {cres, {151, 400, 201, 420}}},
         "hairpin 100 <, hairpin 151 <"},
        // A covers B, B covers C, A does not cover C: B stays out, C goes in.
        {"a chain",
         {{cres, {100, 400, 200, 420}}, {cres, {130, 400, 220, 420}}, {cres, {170, 400, 250, 420}}},
         "hairpin 100 <, hairpin 170 <"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpanBuilder builder(false);
        CSpanRecognizer spans(&container);
        for (const Pin& p : c.pins) spans.Arcs().push_back(Hairpin(p.kind, 0, p.box));
        spans.EmitArcs(builder, 0);
        EXPECT_EQ(builder.Emitted(), c.emitted);
    }
}

TEST(SpanStage, ArcsOfAFermataAndArcsOfStavesNotFoundStayOut) {
    Options options;
    CLocContainer container(nullptr, nullptr);
    // a stem with a fermata over 600..640, rows 250 to 270: its area reaches 580..660, 240..280
    CLocStem& stem = container.GetStaveStems(0)->NewStem();
    // The bit and the index go together: bit 2 says that entry 2 of the articulations holds a box.
    stem.articulationBits = 1 << 2;
    stem.articulations[2] = RECT{600, 250, 640, 270};
    SpanBuilder builder(false);
    // Arcs of stave 3 are refused by the builder, as if that stave had no place in the score.
    builder.failingSeeks = {3};
    CSpanRecognizer spans(&container);
    auto& arcs = spans.Arcs();
    arcs.push_back(
        Arc(kArcSlur, 0, false, {610, 250, 630, 255}, {590, 265}, {650, 265}));  // the fermata's arc
    arcs.push_back(Hairpin(kHairpinCrescendo, 0, {590, 245, 650, 275}));         // a hairpin there
    arcs.push_back(
        Arc(kArcSlur, 3, false, {610, 250, 630, 255}, {590, 265}, {750, 265}));  // stave 3 not found
    arcs.push_back(Arc(kArcSlur, 0, false, {610, 250, 630, 255}, {590, 265}, {750, 265}));  // reaches out
    spans.EmitArcs(builder, 0);
    EXPECT_EQ(builder.Emitted(), "arc 610 -> 0, arc 610 slur -> 16436");
    // The list starts with stave 3, so the arc and the hairpin inside the fermata's area are
    // dropped before any seek is made for them. The failed seek does not stop the pass, and it is
    // tried again in the second one.
    const std::vector<std::string> expected = {"seek 3", "seek 0", "arc 610 -> 0",
                                               "seek 3", "seek 0", "arc 610 slur -> 16436"};
    EXPECT_EQ(builder.calls, expected);
    // Both arcs share the left edge 610, so the calls alone cannot tell them apart. These fields
    // show that the one on stave 0 went in.
    EXPECT_EQ(arcs[2]->emitted, 0);
    EXPECT_EQ(arcs[3]->emitted, kArcSlur);
}

TEST(SpanStage, SpansGoInUnderTheBuildersInsertModeAlone) {
    Options options;
    CLocContainer container(nullptr, nullptr);
    SpanBuilder builder(false);
    // select mode with auto-spacing switched on
    builder.SetModeFlags(0xFFFFFFFF, 0x100 | 0x400000);
    CSpanRecognizer spans(&container);
    spans.Arcs().push_back(Arc(kArcSlur, 0, false, {610, 250, 630, 255}, {590, 265}, {750, 265}));
    spans.Arcs().push_back(Hairpin(kHairpinDecrescendo, 0, {800, 245, 950, 275}));
    spans.EmitAll(builder, 0);
    // There are three calls: the arc is offered twice, since it does not become a tie, and the
    // hairpin once. In each of them 0x10 has taken the place of the select bit 0x100, while the
    // auto-spacing bit 0x400000 is kept.
    const std::vector<std::uint32_t> modes = {0x400010, 0x400010, 0x400010};
    EXPECT_EQ(builder.modes, modes) << builder.Emitted();
    // The select mode is back once the emission is over, so the caller finds the builder as it
    // left it.
    EXPECT_EQ(builder.GetModeFlags(), 0x400100u);
}

}  // namespace span_stage_test
