// Systems and barlines on synthetic pages and LilyPond engravings: staves joined into systems by
// brackets and barlines, barline kinds and repeat dots, barlines traced through a grand staff,
// a voice stave that is no part of the piano's barline group, one whose barlines run on up into
// a small stave over a bar, the column threshold, a stem that is no barline, brace and bracket
// marks, and the wavy vertical line test.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "platform/globalmem.h"
#include "platform/services.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/wavy_line.h"
#include "score/barline.h"
#include "score/barline_codes.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/engraved_systems.h"
#include "tests/recognition/recording_ui.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/test_support.h"

namespace systems_barlines_test {

using lytest::StaffPage;
using lytest::SyntheticPage;

// The barlines of stave S as "x:kind" (the kind in hex), for messages and comparisons.
std::string Bars(StaffPage& page, int s) {
    const BarlineList& list = *page.recognizer().BarlinesOf(s);
    std::string out;
    char item[32];
    for (int i = 1; i < list.Count(); ++i) {
        std::snprintf(item, sizeof item, "%s%d:%x", out.empty() ? "" : " ", list[i].left, list[i].kind);
        out += item;
    }
    return out;
}

// The page's staves and barlines, for messages.
std::string Describe(StaffPage& page) {
    std::string out = page.Describe();
    for (int s = 0; s < page.count(); ++s) {
        const StaveRecord& r = page.stave(s);
        out += "stave " + std::to_string(s) + " links " + std::to_string(r.systemLinks) + " group " +
               std::to_string(r.barlineGroup) + " pass " + std::to_string(r.barlinePass) + " T " +
               std::to_string(r.columnThreshold) + " bars " + Bars(page, s) + "\n";
    }
    return out;
}

// The barline of stave S nearest to X, or null when none lies within 4 pixels.
const BarlineRecord* BarNear(StaffPage& page, int s, int x) {
    const BarlineList& list = *page.recognizer().BarlinesOf(s);
    for (int i = 1; i < list.Count(); ++i)
        if (std::abs(list[i].left - x) <= 4) return &list[i];
    return nullptr;
}

struct Read {
    explicit Read(const SyntheticPage& synthetic) : page(synthetic.image()) {
        if (page.result()) page.recognizer().GetBarlines();
    }
    StaffPage page;
};

TEST(Systems, ABracketJoinsTwoStavesAlignedStavesAndALoneStaveStayApart) {
    for (const bool bracket : {true, false}) {
        SyntheticPage synthetic(1600, 700);
        synthetic.AddStave(200, 100, 1400);
        synthetic.AddStave(200, 300, 1400);
        if (bracket) synthetic.FillRect(188, 92, 196, 390);
        Read read(synthetic);
        StaffPage& page = read.page;
        ASSERT_EQ(page.count(), 2) << page.Describe();
        const std::string what = (bracket ? "bracket\n" : "no bracket\n") + page.Describe();
        // a straight bracket is one mark across the gap, but no brace
        EXPECT_EQ(page.stave(0).braceFlags[0], bracket ? 4 : 0) << what;
        EXPECT_EQ(page.stave(1).braceFlags[0], bracket ? 8 : 0) << what;
        EXPECT_EQ(page.stave(0).braceFlags[2], 0) << what;
        EXPECT_EQ(page.stave(1).braceFlags[2], 0) << what;
        if (bracket) {
            EXPECT_EQ(page.stave(0).systemLinks & (kStaveJoinsNext | kStaveJoinsPrevious), kStaveJoinsNext)
                << what;
            EXPECT_EQ(page.stave(1).systemLinks & (kStaveJoinsNext | kStaveJoinsPrevious),
                      kStaveJoinsPrevious)
                << what;
            // the start moves onto the bracket, a unit inside its right edge
            for (int s = 0; s < 2; ++s) {
                EXPECT_GE(page.stave(s).startX, 188) << what;
                EXPECT_LE(page.stave(s).startX, 196) << what;
                EXPECT_EQ(page.stave(s).columns[0].x, page.stave(s).startX) << what;
            }
        } else {
            EXPECT_EQ(page.stave(0).systemLinks, 0) << what;
            EXPECT_EQ(page.stave(1).systemLinks, 0) << what;
        }
    }
    SyntheticPage single(1600, 500);
    single.AddStave(200, 200, 1400);
    single.FillRect(200, 200, 203, 282);
    StaffPage page(single.image());
    ASSERT_EQ(page.count(), 1);
    EXPECT_EQ(page.stave(0).systemLinks & (kStaveJoinsNext | kStaveJoinsPrevious), 0) << page.Describe();
}

// A lone stave: thin barlines, a repeat (thick, thin and dots in the middle spaces) and a final
// thin-thick barline.
SyntheticPage RepeatStave(bool outerDot) {
    SyntheticPage synthetic(1600, 500);
    const int s = synthetic.AddStave(100, 200, 1500);
    synthetic.AddBarline(s, s, 500, 3);
    synthetic.AddBarline(s, s, 900, 3);
    synthetic.AddBarline(s, s, 1100, 10);
    synthetic.AddBarline(s, s, 1116, 3);
    const auto& st = synthetic.staves()[0];
    synthetic.AddDot(1133, st.StepY(133), 9);
    synthetic.AddDot(1133, st.StepY(131), 9);
    if (outerDot) synthetic.AddDot(1133, st.StepY(135), 9);
    synthetic.AddBarline(s, s, 1480, 3);
    synthetic.AddBarline(s, s, 1490, 10);
    return synthetic;
}

TEST(Barlines, ThinThickAndRepeatBarlinesOfALoneStaveGetTheirKinds) {
    Read read(RepeatStave(false));
    StaffPage& page = read.page;
    ASSERT_EQ(page.count(), 1);
    const std::string what = Describe(page);
    EXPECT_EQ(page.recognizer().BarlinesOf(0)->Count(), 7) << what;  // six barlines + 1
    const std::map<int, int> kinds = {{500, kBarThin},   {900, kBarThin},
                                      {1100, kBarThick}, {1116, kBarThin | kBarRepeatDots},
                                      {1480, kBarThin},  {1490, kBarThick}};
    for (const auto& [x, kind] : kinds) {
        const BarlineRecord* bar = BarNear(page, 0, x);
        ASSERT_NE(bar, nullptr) << x << "\n" << what;
        EXPECT_EQ(bar->kind, kind) << x << "\n" << what;
        // a barline spans the stave from a unit above its top line to a unit below its bottom line
        EXPECT_NEAR(bar->top, 200 + 1 - 4, 1) << x;
        EXPECT_NEAR(bar->bottom, 200 + 80 + 1 + 4, 1) << x;
    }
}

TEST(Barlines, ADotInAnOuterSpaceIsNoRepeat) {
    Read read(RepeatStave(true));
    const BarlineRecord* bar = BarNear(read.page, 0, 1116);
    ASSERT_NE(bar, nullptr) << Describe(read.page);
    EXPECT_EQ(bar->kind & kBarRepeatDots, 0) << Describe(read.page);
}

// An engraver may set the dots of a closing repeat a few pixels from its thin line: the thin
// line is kept with its dots, whether the dots nearly touch it or stand a spacing off.
TEST(Barlines, AClosingRepeatKeepsItsThinLineWithDotsCloseBesideIt) {
    for (const int gap : {2, 4, 8, 16}) {
        SyntheticPage synthetic(1600, 500);
        const int s = synthetic.AddStave(100, 200, 1500);
        synthetic.AddBarline(s, s, 700, 3);
        synthetic.AddBarline(s, s, 1470, 4);
        synthetic.AddBarline(s, s, 1479, 10);
        const auto& st = synthetic.staves()[0];
        synthetic.AddDot(1470 - gap - 4.5, st.StepY(133), 9);
        synthetic.AddDot(1470 - gap - 4.5, st.StepY(131), 9);
        Read read(synthetic);
        const std::string what = "gap " + std::to_string(gap) + "\n" + Describe(read.page);
        const BarlineRecord* thin = BarNear(read.page, 0, 1470);
        ASSERT_NE(thin, nullptr) << what;
        EXPECT_EQ(thin->kind, kBarThin | kBarRepeatDots) << what;
        const BarlineRecord* thick = BarNear(read.page, 0, 1479);
        ASSERT_NE(thick, nullptr) << what;
        EXPECT_EQ(thick->kind, kBarThick) << what;
    }
}

TEST(Barlines, TheColumnThresholdLiesJustAboveTheInkOfTheFiveLines) {
    // Most columns of a stave cross only its lines: five lines 2 pixels thick hold 10, and the
    // threshold is the level just above, 11; 3-pixel lines give 16.
    for (const int thickness : {2, 3}) {
        SyntheticPage synthetic(1600, 500);
        synthetic.AddStave(100, 200, 1500, 20, thickness);
        synthetic.AddBarline(0, 0, 700, 3);
        Read read(synthetic);
        ASSERT_EQ(read.page.count(), 1);
        EXPECT_EQ(read.page.stave(0).columnThreshold, 5 * thickness + 1) << Describe(read.page);
    }
}

TEST(Barlines, AStemAsTallAsTheStaveWithItsHeadIsNoBarline) {
    SyntheticPage synthetic(1600, 500);
    const int s = synthetic.AddStave(100, 200, 1500);
    synthetic.AddBarline(s, s, 500, 3);
    synthetic.AddBarline(s, s, 1100, 3);
    synthetic.AddHead(s, 800, 128, true);
    synthetic.FillRect(808, 195, 811, 290);  // the stem from the head past the top line
    Read read(synthetic);
    ASSERT_EQ(read.page.count(), 1);
    const std::string what = Describe(read.page);
    EXPECT_NE(BarNear(read.page, 0, 500), nullptr) << what;
    EXPECT_NE(BarNear(read.page, 0, 1100), nullptr) << what;
    EXPECT_EQ(BarNear(read.page, 0, 808), nullptr) << what;
}

// A grand staff whose barlines run through the gap, with a thin system barline at the start and
// a final thin-thick barline; VOICE adds a stave above with barlines of its own at the same
// places, joined to the piano only by the system barline.
SyntheticPage GrandStaff(bool voice) {
    SyntheticPage synthetic(1600, 900);
    const int v = voice ? synthetic.AddStave(150, 150, 1450) : -1;
    const int upper = synthetic.AddStave(150, 350, 1450);
    const int lower = synthetic.AddStave(150, 530, 1450);
    synthetic.AddBarline(voice ? v : upper, lower, 150, 3);
    for (const double x : {500.0, 850.0, 1200.0, 1430.0}) {
        synthetic.AddBarline(upper, lower, x, 3);
        if (voice) synthetic.AddBarline(v, v, x, 3);
    }
    synthetic.AddBarline(upper, lower, 1440, 10);
    if (voice) synthetic.AddBarline(v, v, 1440, 10);
    return synthetic;
}

TEST(Barlines, BarlinesThroughTheGapOfAGrandStaffGiveBothStavesTheSameRecords) {
    Read read(GrandStaff(false));
    StaffPage& page = read.page;
    ASSERT_EQ(page.count(), 2);
    const std::string what = Describe(page);
    const BarlineList& upper = *page.recognizer().BarlinesOf(0);
    const BarlineList& lower = *page.recognizer().BarlinesOf(1);
    EXPECT_EQ(upper.Count(), 7) << what;  // the opening, three bar lines, thin and thick: six + 1
    ASSERT_EQ(upper.Count(), lower.Count()) << what;
    for (int i = 1; i < upper.Count(); ++i) {
        EXPECT_NEAR(upper[i].left, lower[i].left, 1) << i << "\n" << what;
        EXPECT_EQ(upper[i].kind, lower[i].kind) << i << "\n" << what;
    }
    // every barline ends at the upper stave's top line and at the lower stave's bottom line
    EXPECT_EQ(upper.TopEnds(), upper.Count() - 1) << what;
    EXPECT_EQ(upper.BottomEnds(), 0) << what;
    EXPECT_EQ(lower.TopEnds(), 0) << what;
    EXPECT_EQ(lower.BottomEnds(), lower.Count() - 1) << what;
    EXPECT_TRUE(page.stave(0).barlineGroup & kGroupNext) << what;
    EXPECT_TRUE(page.stave(1).barlineGroup & kGroupPrevious) << what;
    EXPECT_TRUE(page.stave(0).barlinePass & kPassSystemDone) << what;
    EXPECT_EQ(lytest::FoundBars(page.stave(0), upper), 4) << what;
}

TEST(Barlines, AVoiceStaveAboveAPianoLeavesTheBarlineGroupButKeepsItsBarlines) {
    Read read(GrandStaff(true));
    StaffPage& page = read.page;
    ASSERT_EQ(page.count(), 3);
    const std::string what = Describe(page);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(lytest::FoundBars(page.stave(s), *page.recognizer().BarlinesOf(s)), 4) << s << "\n" << what;
    EXPECT_EQ(page.stave(0).systemLinks & kStaveJoinsNext, kStaveJoinsNext) << what;
    EXPECT_EQ(page.stave(0).barlineGroup & kGroupNext, 0) << what;
    EXPECT_EQ(page.stave(1).barlineGroup & (kGroupPrevious | kGroupNext), kGroupNext) << what;
    EXPECT_TRUE(page.stave(2).barlineGroup & kGroupPrevious) << what;
}

// A voice stave (its top line at TOP) over a piano's two staves 200 and 380 below it, 1600 wide
// and HEIGHT high: a system barline at 150, the piano's at 500, 850 and 1200 and the voice's own
// at 500 and 1200.
SyntheticPage VoiceOverPiano(int height, int top) {
    SyntheticPage synthetic(1600, height);
    const int v = synthetic.AddStave(150, top, 1450);
    const int upper = synthetic.AddStave(150, top + 200, 1450);
    const int lower = synthetic.AddStave(150, top + 380, 1450);
    synthetic.AddBarline(v, lower, 150, 3);
    for (const double x : {500.0, 850.0, 1200.0}) synthetic.AddBarline(upper, lower, x, 3);
    synthetic.AddBarline(v, v, 500, 3);
    synthetic.AddBarline(v, v, 1200, 3);
    return synthetic;
}

// Where the piano has a barline the voice has a note instead, its head below the stave and its
// stem up to the top line: the traced stroke has a head beside its end, so the trace gives the
// voice no barline of its own there; the alignment of the system then gives every stave the
// piano's bar line, as a bar runs through the whole system.
TEST(Barlines, AStemOnTheVoiceStaveAtAPianoBarlineHasAHeadBesideIt) {
    SyntheticPage synthetic = VoiceOverPiano(900, 150);
    synthetic.AddHead(0, 839, 127, true);
    synthetic.FillRect(848, 150, 851, 240);  // the stem, from the head to the top line
    Read read(synthetic);
    StaffPage& page = read.page;
    ASSERT_EQ(page.count(), 3);
    const std::string what = Describe(page);
    CPageRecognizer& recognizer = page.recognizer();
    EXPECT_FALSE(recognizer.StandsFreeOfHeads(page.stave(0), 848, 3)) << what;
    EXPECT_TRUE(recognizer.StandsFreeOfHeads(page.stave(0), 500, 3)) << what;
    EXPECT_TRUE(recognizer.StandsFreeOfHeads(page.stave(1), 850, 3)) << what;
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(lytest::FoundBars(page.stave(s), *recognizer.BarlinesOf(s)), 3) << s << "\n" << what;
}

// The voice's stroke at the piano's middle barline goes on up from its top line (at 250): into
// the barline of a small stave over the bar before it, as far without the small stave, not a
// stave's height, or with a head at its upper end (a stem). Only a stroke going on for a whole
// stave's height with no head at its end is the voice's barline.
TEST(Barlines, AVoiceBarlineRunningOnUpIsKeptWhenItIsAStavesHeightWithNoHeadAtItsEnd) {
    struct Case {
        const char* what;
        int strokeTop;
        bool smallStave, head;
        bool kept;
    };
    for (const Case& c : {Case{"into a small stave", 150, true, false, true},
                          Case{"bare, a stave's height", 150, false, false, true},
                          Case{"two spacings", 210, false, false, false},
                          Case{"with a head at its end", 150, false, true, false}}) {
        SyntheticPage synthetic = VoiceOverPiano(1000, 250);
        synthetic.FillRect(850, c.strokeTop, 853, 332);
        if (c.smallStave)
            for (int line = 0; line < 5; ++line)
                synthetic.FillRect(520, 150 + 14 * line, 850, 152 + 14 * line);
        if (c.head) synthetic.AddHead(0, 862, 146, true);  // the stroke its stem, down from it
        Read read(synthetic);
        StaffPage& page = read.page;
        ASSERT_EQ(page.count(), 3) << c.what << "\n" << page.Describe();
        const std::string what = std::string(c.what) + "\n" + Describe(page);
        EXPECT_EQ(BarNear(page, 0, 850) != nullptr, c.kept) << what;
        if (c.kept)
            for (int s = 1; s < 3; ++s) EXPECT_NE(BarNear(page, s, 850), nullptr) << s << " " << what;
    }
}

// A page turned by a degree and turned back in place leaves a thick stroke with one-pixel jogs:
// the voice's final thick stroke (1440 to 1450) lies a pixel right over ten rows and a pixel left
// over thirty, so only eight of its columns are inked from end to end. It is still the thick
// stroke of the final barline on every stave of the system, the voice's as well.
TEST(Barlines, AJoggedThickStrokeOfATracedFinalBarlineStaysThick) {
    SyntheticPage synthetic = GrandStaff(true);
    // the voice's lines at 150, 170, 190, 210 and 230, two rows each, ending at 1450
    synthetic.EraseRect(1440, 160, 1441, 170);
    synthetic.FillRect(1450, 160, 1451, 170);
    synthetic.EraseRect(1449, 193, 1450, 222);
    synthetic.FillRect(1449, 210, 1450, 212);
    synthetic.FillRect(1439, 193, 1440, 222);
    Read read(synthetic);
    StaffPage& page = read.page;
    ASSERT_EQ(page.count(), 3);
    const std::string what = Describe(page);
    for (int s = 0; s < 3; ++s) {
        const BarlineRecord* thin = BarNear(page, s, 1430);
        ASSERT_NE(thin, nullptr) << s << "\n" << what;
        EXPECT_EQ(thin->kind & (kBarThin | kBarThick), kBarThin) << s << "\n" << what;
        const BarlineRecord* thick = BarNear(page, s, 1440);
        ASSERT_NE(thick, nullptr) << s << "\n" << what;
        EXPECT_EQ(thick->kind & (kBarThin | kBarThick), kBarThick) << s << "\n" << what;
    }
}

// ---- the alignment of a system's barline lists

// A system of STAVES lone staves, their barline lists set from XS (one list a stave, left x of
// each record, 3 pixels wide, thin).
struct AlignedSystem {
    SyntheticPage synthetic{1600, 1200};
    std::unique_ptr<Read> read;
    explicit AlignedSystem(int staves) {
        for (int s = 0; s < staves; ++s) synthetic.AddStave(150, 100 + 200 * s, 1450);
        read = std::make_unique<Read>(synthetic);
    }
    CPageRecognizer& recognizer() { return read->page.recognizer(); }
    void Set(const std::vector<std::vector<int>>& xs, std::uint16_t kind = kBarThin) {
        for (std::size_t s = 0; s < xs.size(); ++s) {
            BarlineList& list = *recognizer().BarlinesOf(static_cast<int>(s));
            list.Reset();
            for (const int x : xs[s]) {
                list[list.Count()] = BarlineRecord{static_cast<std::int16_t>(x), 90,
                                                   static_cast<std::int16_t>(x + 3), 200, kind};
                list.SetCount(list.Count() + 1);
            }
        }
    }
    std::vector<int> Lefts(int s) {
        const BarlineList& list = *recognizer().BarlinesOf(s);
        std::vector<int> out;
        for (int i = 1; i < list.Count(); ++i) out.push_back(list[i].left);
        return out;
    }
};

TEST(AlignSystemBarlines, AMinorityBarlineGoesAMissingOneIsAddedAndListsEndAlike) {
    AlignedSystem system(4);
    ASSERT_EQ(system.read->page.count(), 4);
    const int unit = 4;  // 300 dpi
    // 700 only on stave 0; 900 missing on stave 2 (found at 902 and 905 elsewhere)
    system.Set({{400, 700, 902, 1200}, {401, 905, 1201}, {399, 1199}, {400, 903, 1200, 1300}});
    system.recognizer().AlignSystemBarlines(0, 4);
    for (int s = 0; s < 4; ++s) {
        const std::vector<int> lefts = system.Lefts(s);
        ASSERT_EQ(lefts.size(), 3u) << s;  // 1300 cut: the lists end alike
        EXPECT_NEAR(lefts[0], 400, 1) << s;
        EXPECT_NEAR(lefts[2], 1200, 1) << s;
    }
    const BarlineRecord& added = (*system.recognizer().BarlinesOf(2))[2];
    EXPECT_EQ(added.left, 902);  // the smallest left of the others
    EXPECT_EQ(added.right, 902 + unit);
    EXPECT_EQ(added.top, 90);  // the rows of the record it pushed on
    EXPECT_EQ(added.kind, kBarThin);
}

TEST(AlignSystemBarlines, KindsFollowTheMajorityAndEachStaveKeepsItsOwnMarks) {
    AlignedSystem system(3);
    ASSERT_EQ(system.read->page.count(), 3);
    system.Set({{600}, {600}, {600}}, kBarThin);
    (*system.recognizer().BarlinesOf(0))[1].kind = kBarThin | kBarRepeatDots;
    (*system.recognizer().BarlinesOf(1))[1].kind = kBarThin | kBarRepeatDots | 0x40;
    (*system.recognizer().BarlinesOf(2))[1].kind = kBarThick;
    system.recognizer().AlignSystemBarlines(0, 3);
    EXPECT_EQ((*system.recognizer().BarlinesOf(0))[1].kind, kBarThin | kBarRepeatDots);
    EXPECT_EQ((*system.recognizer().BarlinesOf(1))[1].kind, kBarThin | kBarRepeatDots | 0x40);
    // the thick bit is the stave's own; the majority's dots join it
    EXPECT_EQ((*system.recognizer().BarlinesOf(2))[1].kind, kBarThin | kBarRepeatDots | kBarThick);
}

TEST(AlignSystemBarlines, AStaveWithAFullListMakesTheBarlineNoneOfTheSystem) {
    AlignedSystem system(3);
    ASSERT_EQ(system.read->page.count(), 3);
    // 149 barlines 50 pixels apart on every stave; stave 2 misses the one at 2600 and has one
    // more at the end instead, so its list is full and cannot take the missing one
    std::vector<int> all, full;
    for (int k = 0; k < BarlineList::kRecords - 1; ++k) all.push_back(100 + 50 * k);
    for (int k = 0; k <= BarlineList::kRecords - 1; ++k)
        if (k != 50) full.push_back(100 + 50 * k);
    system.Set({all, all, full});
    ASSERT_EQ(system.recognizer().BarlinesOf(2)->Count(), BarlineList::kRecords);
    system.recognizer().AlignSystemBarlines(0, 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(system.recognizer().BarlinesOf(s)->Count(), BarlineList::kRecords - 1) << s;
        for (const int x : system.Lefts(s)) EXPECT_NE(x, 2600) << s;
    }
}

TEST(Barlines, TheMergedGapStrokesOfASystemStopAtAFullList) {
    // Three staves joined at the left, with 99 strokes across each gap, each gap's strokes between
    // the other's: 198 strokes to merge into a list of 149.
    SyntheticPage synthetic(2000, 900);
    for (const int top : {150, 350, 550}) synthetic.AddStave(150, top, 1950);
    synthetic.AddBarline(0, 2, 150, 3);
    for (int i = 0; i < 99; ++i) {
        synthetic.FillRect(200 + 16 * i, 232, 203 + 16 * i, 350);
        synthetic.FillRect(208 + 16 * i, 432, 211 + 16 * i, 550);
    }
    Read read(synthetic);
    ASSERT_EQ(read.page.count(), 3);
    CPageRecognizer& recognizer = read.page.recognizer();
    EXPECT_EQ(recognizer.GapStrokesOf(0)->Count(), BarlineList::kRecords) << Describe(read.page);
    for (int s = 0; s < 3; ++s) EXPECT_LE(recognizer.BarlinesOf(s)->Count(), BarlineList::kRecords);
}

TEST(Barlines, AWorkBufferThatCannotBeHadFailsTheStageWithItsMessageAndLeaksNothing) {
    SyntheticPage synthetic = RepeatStave(false);
    StaffPage page(synthetic.image());
    ASSERT_EQ(page.count(), 1);
    const SIZE_T bytes = static_cast<SIZE_T>(page.recognizer().Page().stride) * 16;
    lytest::RecordingUi ui;
    ly::ScopedService<ly::RecognitionUiService> installed(&ui);
    const std::size_t blocks = ly::GlobalBlockCount();
    {
        ly::ScopedGlobalAllocFailure failing(-1);
        ly::SetGlobalAllocFailurePredicate([&](SIZE_T size) { return size == bytes; });
        EXPECT_EQ(page.recognizer().GetBarlines(), 0);
    }
    EXPECT_EQ(ly::GlobalBlockCount(), blocks);
    ASSERT_EQ(ui.texts.size(), 1u);
    EXPECT_EQ(ui.texts[0], 24646u);
    EXPECT_EQ(ui.shown[0], "Get barlines: Not enough memory");
    EXPECT_EQ(ui.captions[0], 24642u);
    EXPECT_EQ(page.recognizer().GetBarlines(), 1);  // with memory the stage runs
    EXPECT_EQ(page.recognizer().BarlinesOf(0)->Count(), 7);
}

// ---- bars of a page's systems

// A part built from the staves of PAGE (at 300 dpi), its systems laid out into bars.
struct LaidOut {
    ly::CountingScoreDocument document;
    std::unique_ptr<CScoreBuilder> builder;
    CPart* part = nullptr;
    int result = 0;
    explicit LaidOut(StaffPage& page) {
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        builder = std::make_unique<CScoreBuilder>(std::move(score));
        part = builder->NewPart();
        builder->BeginPage("", 1, PageTemplate{}, 300);
        builder->SetSystemsFromStaves(*page.recognizer().Staves());
        result = page.recognizer().LayoutSystems(*builder);
    }
};

// A lone stave's barlines become the bars of the part: an opening barline, barlines at 500 and
// 900 and a final thin-thick pair; the system is split into three bars, the last ending with
// the final barline's style, and the list keeps one record a boundary.
TEST(LayoutSystems, ALoneStaveIsSplitIntoBarsAtItsBarlines) {
    SyntheticPage synthetic(1600, 500);
    const int s = synthetic.AddStave(150, 200, 1450);
    synthetic.AddBarline(s, s, 150, 3);
    synthetic.AddBarline(s, s, 500, 3);
    synthetic.AddBarline(s, s, 900, 3);
    synthetic.AddBarline(s, s, 1425, 3);
    synthetic.AddBarline(s, s, 1440, 10);
    Read read(synthetic);
    StaffPage& page = read.page;
    ASSERT_EQ(page.count(), 1);
    const std::string what = Describe(page);

    LaidOut laid(page);
    EXPECT_EQ(laid.result, 1);
    CSystemManager& grid = *laid.part->GetGrid();
    ASSERT_EQ(grid.GetSystemCount(), 3) << what;
    ASSERT_NE(grid.GetSystem(2)->GetEndBarline(), nullptr);
    EXPECT_EQ(grid.GetSystem(2)->GetEndBarline()->GetKind(), CBarlineChunk::kFinal);
    EXPECT_EQ(grid.GetSystem(0)->GetEndBarline()->GetKind(), CBarlineChunk::kSingle);
    // bar widths follow the barlines: 500 - 150 and 900 - 500 pixels at 30.48 units a pixel
    EXPECT_NEAR(grid.GetSystem(0)->GetNominalWidth(), 350 * 9144 / 300, 4 * 31) << what;
    EXPECT_NEAR(grid.GetSystem(1)->GetNominalWidth(), 400 * 9144 / 300, 4 * 31) << what;

    const BarlineList& list = *page.recognizer().BarlinesOf(0);
    // the opening barline, 500, 900 and the final pair; the start index names the opening one,
    // which the symbol stages end where the signs at the stave's start end
    ASSERT_EQ(list.Count(), 5) << what;
    EXPECT_EQ(list.BottomEnds(), 1);
    EXPECT_NEAR(list[1].left, 150 - 7, 3);
    // a thin barline's record is widened to two units about it, more to the left
    for (const auto& [i, x] : {std::pair{2, 500}, std::pair{3, 900}}) {
        EXPECT_NEAR(list[i].left, x - 7, 2) << i;
        EXPECT_NEAR(list[i].right, x + 3 + 3, 2) << i;
    }
    EXPECT_NEAR(list[4].left, 1425, 2);
    EXPECT_NEAR(list[4].right, 1450, 2);
}

// The repeat stave has no barline at its start: the bars end at 500, 900, the thick-thin
// repeat (its bar ends with a repeat-start barline) and the final pair; an opening record is
// put in front of the list and the start index names it.
TEST(LayoutSystems, ARepeatAndAFinalBarlineGiveTheirStylesAndTheStartGetsARecord) {
    Read read(RepeatStave(false));
    StaffPage& page = read.page;
    ASSERT_EQ(page.count(), 1);
    const std::string what = Describe(page);
    LaidOut laid(page);
    CSystemManager& grid = *laid.part->GetGrid();
    ASSERT_EQ(grid.GetSystemCount(), 4) << what;
    const int kinds[] = {CBarlineChunk::kSingle, CBarlineChunk::kSingle, CBarlineChunk::kRepeatStart,
                         CBarlineChunk::kFinal};
    for (int b = 0; b < 4; ++b) {
        ASSERT_NE(grid.GetSystem(b)->GetEndBarline(), nullptr) << b;
        EXPECT_EQ(grid.GetSystem(b)->GetEndBarline()->GetKind(), kinds[b]) << b;
    }
    const BarlineList& list = *page.recognizer().BarlinesOf(0);
    ASSERT_EQ(list.Count(), 6) << what;
    EXPECT_EQ(list[1].left, page.stave(0).startX);
    EXPECT_EQ(list[1].kind, kBarOpening);
    EXPECT_EQ(list.BottomEnds(), 1);  // the start index names the record put in front
    EXPECT_NEAR(list[4].left, 1100, 2);
    EXPECT_NEAR(list[4].right, 1116 + 3, 2);
}

TEST(LayoutSystems, BoundaryCodesGiveTheBarlineStyles) {
    const struct {
        int code, style;
    } cases[] = {{128, 1}, {129, 1}, {131, 2}, {146, 2}, {132, 3}, {142, 3}, {136, 4},
                 {143, 4}, {137, 5}, {144, 5}, {139, 6}, {140, 6}, {145, 6}, {141, 1}};
    for (const auto& c : cases) EXPECT_EQ(BarlineStyleFromCode(c.code), c.style) << c.code;
}

// ---- the wavy vertical line test

// A vertical line between two edges swinging with periods P1 (left) and P2 (right), amplitude 4.
SyntheticPage WavyPage(double p1, double p2, double amplitude = 4) {
    SyntheticPage synthetic(800, 700);
    for (int y = 200; y < 500; ++y) {
        const double left = 300 + amplitude * std::sin(2 * M_PI * y / p1);
        const double right = 312 + amplitude * std::sin(2 * M_PI * y / p2);
        synthetic.FillRect(left, y, right, y + 1);
    }
    return synthetic;
}

TEST(WavyLine, ASineEdgedLineIsWavyAStraightLineAndMismatchedPeriodsAreNot) {
    struct Case {
        const char* what;
        double p1, p2, amplitude;
        int expected;
    };
    for (const Case& c : {Case{"in step", 20, 20, 4, 1}, Case{"straight", 20, 20, 0, 0},
                          Case{"periods 10 and 25", 10, 25, 4, 0}}) {
        SyntheticPage synthetic = WavyPage(c.p1, c.p2, c.amplitude);
        StaffPage page(synthetic.image());  // no staves: only the run lists
        Rect16 rect;
        MakeRect16(&rect, 285, 190, 330, 510);
        EXPECT_EQ(page.recognizer().IsWavyLineAt(&rect), c.expected) << c.what;
        if (c.expected) {
            EXPECT_GE(rect.left, 290) << c.what;
            EXPECT_LE(rect.right, 322) << c.what;
            EXPECT_NEAR(rect.top, 200, 2) << c.what;
            EXPECT_NEAR(rect.bottom, 500, 2) << c.what;
        }
    }
    // a straight stroke crossed by the two lines of a hairpin, or edged with speckle, swings
    // only once or twice or at random
    for (const bool speckle : {false, true}) {
        SyntheticPage straight = WavyPage(20, 20, 0);
        if (speckle) {
            straight.AddSpeckle(0.05, 7);
        } else {
            straight.FillRect(250, 300, 360, 302);
            straight.FillRect(250, 330, 360, 332);
        }
        StaffPage page(straight.image());
        Rect16 rect;
        MakeRect16(&rect, 285, 190, 330, 510);
        EXPECT_EQ(page.recognizer().IsWavyLineAt(&rect), 0) << (speckle ? "speckled" : "hairpin");
    }
    // a rectangle wider than half its height fails at once
    SyntheticPage synthetic = WavyPage(20, 20);
    StaffPage page(synthetic.image());
    Rect16 wide;
    MakeRect16(&wide, 100, 300, 500, 500);
    EXPECT_EQ(page.recognizer().IsWavyLineAt(&wide), 0);
}

TEST(WavyLine, ProfilesAreCleanedAndTheirSwingsCounted) {
    std::int16_t gaps[] = {-1, -1, -1};
    CleanProfile(gaps, 3, 0, false);  // nothing to fill from: left alone
    EXPECT_EQ(gaps[0], -1);
    std::int16_t values[] = {-1, 4, -1, -1, 10, -1};
    CleanProfile(values, 6, 0, false);
    const std::int16_t filled[] = {4, 4, 6, 8, 10, 10};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(values[i], filled[i]) << i;
    std::int16_t spiky[] = {5, 5, 40, 5, 5, 12, 5};
    CleanProfile(spiky, 7, 20, true);  // 40 is clipped, the jump to 12 is dropped
    for (const std::int16_t v : spiky) EXPECT_EQ(v, 5);
    // three periods of 4 with a swing of 6: maxima at 2, 6 and 10, minima at 0, 4 and 8 (the last
    // value rises to nothing)
    const std::int16_t wave[] = {0, 3, 6, 3, 0, 3, 6, 3, 0, 3, 6, 3, 0};
    const EdgeSwings e = WalkSwings(wave, 13, 2);
    EXPECT_EQ(e.maxima, 3);
    EXPECT_EQ(e.minima, 3);
    EXPECT_EQ(e.maxPeriod, 4);
    EXPECT_EQ(e.minPeriod, 4);
    EXPECT_TRUE(e.regular);
    // maxima 2, 9 and 2 rows apart are no steady period
    const std::int16_t uneven[] = {0, 6, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 6, 0};
    EXPECT_FALSE(WalkSwings(uneven, 16, 2).regular);
}

// ---- LilyPond engravings

std::filesystem::path Lily(const std::string& name) {
    return std::filesystem::path(LYRANO_SOURCE_DIR) / "tests" / "recognition" / "data" / "lily" /
           (name + ".tif");
}

TEST(Barlines, LilyPondSystemsHaveTheirEngravedBarsOnEveryStave) {
    // braced: the place in its system of the first stave under the brace
    struct Case {
        const char* name;
        int staves, perSystem, bars, braced;
    };
    for (const Case& c : {Case{"piano", 2, 2, 5, 0}, Case{"piano-page", 12, 2, 4, 0},
                          Case{"scale-treble", 1, 1, 7, 0}, Case{"ossia-system", 3, 3, 8, 1}}) {
        int code = 0;
        imgtest::ListPtr pages(ly::OpenImageFileBilevel(Lily(c.name).string(), false, &code));
        ASSERT_TRUE(pages) << c.name;
        StaffPage page(ly::GetImageAt(pages.get(), 0));
        ASSERT_EQ(page.count(), c.staves) << c.name;
        page.recognizer().GetBarlines();
        const std::string what = std::string(c.name) + "\n" + Describe(page);
        for (int s = 0; s < page.count(); ++s) {
            const int place = s % c.perSystem;
            EXPECT_EQ((page.stave(s).systemLinks & kStaveJoinsPrevious) != 0, place > 0) << s << " " << what;
            EXPECT_EQ((page.stave(s).systemLinks & kStaveJoinsNext) != 0, place + 1 < c.perSystem)
                << s << " " << what;
            EXPECT_EQ(lytest::FoundBars(page.stave(s), *page.recognizer().BarlinesOf(s)), c.bars)
                << s << " " << what;
            // a piano's brace: one mark across the gap that passes the brace test beside both staves
            const int mark = c.perSystem == 1 || place < c.braced ? 0 : place == c.braced ? 4 : 8;
            EXPECT_EQ(page.stave(s).braceFlags[0], mark) << s << " " << what;
            EXPECT_EQ(page.stave(s).braceFlags[2], mark) << s << " " << what;
        }
    }
}

}  // namespace systems_barlines_test
