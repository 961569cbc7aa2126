// Staff detection on synthetic pages: staves traced line by line against the drawn geometry,
// broken lines, blocks that are no staves, skew, the 36-stave limit, side-by-side systems, ends
// against a black margin, and the stage's failures when memory runs out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/globalmem.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "tests/recognition/recording_ui.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/stave_match.h"
#include "tests/recognition/synthetic_page.h"

namespace staff_detection_test {

using lytest::StaffPage;
using lytest::SyntheticPage;

// Every engraved stave found once, each traced column within LINE pixels of the drawn lines,
// the ends within ENDS pixels.
void ExpectStaves(const StaffPage& page, const std::vector<lytest::EngravedStave>& engraved, double line,
                  double ends, const std::string& what) {
    ASSERT_EQ(page.count(), static_cast<int>(engraved.size())) << what << "\n" << page.Describe();
    const lytest::StaveMatch m = lytest::MatchStaves(&page.stave(0), page.count(), engraved);
    EXPECT_EQ(m.matched, m.engraved) << what << "\n" << page.Describe();
    EXPECT_LE(m.worstLine, line) << what << "\n" << page.Describe();
    EXPECT_LE(m.worstSpacing, 1.0) << what;
    EXPECT_LE(std::fabs(m.worstStart), ends) << what << "\n" << page.Describe();
    EXPECT_LE(std::fabs(m.worstEnd), ends) << what << "\n" << page.Describe();
    for (int s = 0; s < page.count(); ++s) {
        const StaveRecord& r = page.stave(s);
        EXPECT_GE(r.columnCount, 3) << what;
        for (int c = 1; c < r.columnCount; ++c) EXPECT_GT(r.columns[c].x, r.columns[c - 1].x) << what;
        EXPECT_EQ(r.startX, r.columns[0].x) << what;
        EXPECT_EQ(r.endX, r.Last().x) << what;
    }
}

TEST(StaffDetection, SyntheticStavesAreTracedWithinAPixelAtEveryColumn) {
    // spacing 20, lines 2 thick, the page turned by a slope of 0.5 %
    const double degrees = std::atan(0.005) * 180 / M_PI;
    for (int k : {1, 4}) {
        SyntheticPage sheet(2480, 3508);
        sheet.SetRotation(degrees);
        for (int s = 0; s < k; ++s) sheet.AddStave(180, 400 + 700 * s, 2300, 20, 2);
        StaffPage page(sheet.image());
        EXPECT_EQ(page.result(), 1);
        ExpectStaves(page, sheet.Engraved(), 1.0, page.recognizer().Unit(),
                     std::to_string(k) + " plain staves");
    }
    // twelve staves of notes, beams, dots and barlines
    SyntheticPage music = SyntheticPage::MusicPage(2480, 3508, 12, 3, degrees);
    StaffPage page(music.image());
    ExpectStaves(page, music.Engraved(), 1.0, page.recognizer().Unit(), "twelve staves of music");
    EXPECT_EQ(page.recognizer().Staves()->skew, 0);  // 0.5 % is taken as straight
}

TEST(StaffDetection, ALineBrokenInTheMiddleOfThePageStillGivesFiveLines) {
    SyntheticPage sheet(2480, 1754);
    sheet.AddStave(180, 500, 2300, 20, 2);
    sheet.AddStave(180, 900, 2300, 20, 2);
    // the third line of the first stave missing left of the page's middle, where the search for
    // lines looks, but not right of it, where a missing line is probed for; the top line of the
    // second missing across the whole middle
    sheet.EraseRect(1000, 540, 1238, 543);
    sheet.EraseRect(1100, 900, 1450, 903);
    StaffPage page(sheet.image());
    ExpectStaves(page, sheet.Engraved(), 1.0, page.recognizer().Unit(), "broken lines");
}

// Five lines whose spaces are solid ink except in the middle of the page.
void AddSolidStave(SyntheticPage* sheet, double top) {
    sheet->FillRect(180, top, 2300, top + 82);
    for (int space = 0; space < 4; ++space)
        sheet->EraseRect(1100, top + 2 + 20 * space, 1400, top + 20 + 20 * space);
}

TEST(StaffDetection, BlocksAndTooFewLinesAreNoStaves) {
    SyntheticPage block(2480, 1754);
    block.FillRect(300, 500, 2200, 600);  // a solid block as high as a stave
    AddSolidStave(&block, 900);           // lines at the centre, solid beside them
    StaffPage blocks(block.image());
    EXPECT_EQ(blocks.count(), 0) << blocks.Describe();

    SyntheticPage two(2480, 1754);
    two.FillRect(180, 500, 2300, 502);
    two.FillRect(180, 520, 2300, 522);
    StaffPage twoLines(two.image());
    EXPECT_EQ(twoLines.result(), 1);
    EXPECT_EQ(twoLines.count(), 0);

    SyntheticPage blank(2480, 1754);
    StaffPage none(blank.image());
    EXPECT_EQ(none.result(), 0);  // no staff line on the page
    EXPECT_EQ(none.count(), 0);
}

TEST(StaffDetection, AStaveBesideTheMiddleOfThePageIsNotFound) {
    SyntheticPage sheet(2480, 1754);
    sheet.AddStave(1700, 500, 2400, 20, 2);  // entirely right of the page's middle windows
    sheet.AddStave(180, 900, 2300, 20, 2);
    StaffPage page(sheet.image());
    ASSERT_EQ(page.count(), 1);
    EXPECT_NEAR(page.stave(0).columns[0].y[0], 900, 1);
}

TEST(StaffDetection, ATurnedPageMeasuresItsSkewWithTheSign) {
    struct Case {
        double degrees;
        int low, high;
    };
    // 1 / tan(1 degree) = 57.3: the first and last columns are fitted over windows reaching
    // inwards, which measures the drift over a little less than the stave's length
    for (const Case c : {Case{1.0, -62, -55}, Case{-1.0, 55, 62}, Case{0.0, 0, 0}}) {
        SyntheticPage music = SyntheticPage::MusicPage(2480, 3508, 12, 5, c.degrees);
        StaffPage page(music.image());
        EXPECT_EQ(page.count(), 12) << c.degrees;
        EXPECT_GE(page.recognizer().Staves()->skew, c.low) << c.degrees;
        EXPECT_LE(page.recognizer().Staves()->skew, c.high) << c.degrees;
    }
}

TEST(StaffDetection, ThirtySevenStavesWarnOnceAndKeepThirtySixComplete) {
    for (bool acceptable : {true, false}) {
        SyntheticPage sheet(1800, 4700);
        for (int s = 0; s < 36; ++s) sheet.AddStave(150, 60 + 122 * s, 1650, 14, 2);
        // the 37th: a stave, or lines that make a candidate but no stave (solid beside the middle)
        if (acceptable)
            sheet.AddStave(150, 60 + 122 * 36, 1650, 14, 2);
        else
            AddSolidStave(&sheet, 60 + 122 * 36);
        lytest::RecordingUi ui;
        ly::ScopedService<ly::RecognitionUiService> installed(&ui);
        StaffPage page(sheet.image());
        EXPECT_EQ(page.result(), 1);
        ASSERT_EQ(page.count(), 36);
        if (acceptable) {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0], "This version recognize up to 36 staves on page.");
            EXPECT_EQ(ui.captions[0], 24597u);
            EXPECT_EQ(ui.styles[0], static_cast<UINT>(MB_OK | MB_ICONWARNING));
        } else {
            EXPECT_TRUE(ui.shown.empty()) << ui.shown[0];  // no false alarm for clutter below
        }
        std::vector<lytest::EngravedStave> engraved = sheet.Engraved();
        engraved.resize(36);
        ExpectStaves(page, engraved, 1.0, page.recognizer().Unit(), "36 staves");
    }
}

// A stave whose lines are cut by a blank band from LEFT to RIGHT.
int AddCutStave(SyntheticPage* sheet, double top, double left, double right) {
    const int s = sheet->AddStave(150, top, 2330, 20, 2);
    sheet->EraseRect(left, top, right, top + 83);
    return s;
}

TEST(StaffDetection, ASystemCutByABlankBandIsSplitOncePerPage) {
    SyntheticPage sheet(2480, 1754);
    AddCutStave(&sheet, 500, 1210, 1370);
    AddCutStave(&sheet, 1000, 1210, 1370);
    StaffPage page(sheet.image());
    ASSERT_EQ(page.count(), 3) << page.Describe();
    const StaveRecord& left = page.stave(0);
    const StaveRecord& right = page.stave(1);
    EXPECT_EQ(left.splitFlags, kSplitLeft | kSplitLeftFirst | kSplitLeftLast);
    EXPECT_EQ(right.splitFlags, kSplitRight | kSplitRightFirst | kSplitRightLast);
    EXPECT_NEAR(left.startX, 150, 4);
    EXPECT_NEAR(left.endX, 1210, 2);
    EXPECT_NEAR(right.startX, 1370, 2);
    EXPECT_NEAR(right.endX, 2330, 4);
    for (const StaveRecord* r : {&left, &right}) {
        EXPECT_EQ(r->startX, r->columns[0].x);
        EXPECT_EQ(r->endX, r->Last().x);
        for (int c = 0; c < StaveRecord::kColumns; ++c) {
            if (c >= r->columnCount) {
                EXPECT_EQ(r->columns[c].x, 0);  // columns beyond the count are zero
                continue;
            }
            if (c > 0) EXPECT_GT(r->columns[c].x, r->columns[c - 1].x);
            EXPECT_NEAR(r->columns[c].y[0], 500, 1);
        }
    }
    EXPECT_EQ(page.stave(2).splitFlags, 0);  // the second system on the page stays whole
}

TEST(StaffDetection, TheSplitMarksEveryStaveOfTheSystemAndKeepsWithinTheList) {
    SyntheticPage sheet(2480, 1754);
    AddCutStave(&sheet, 500, 1210, 1370);
    AddCutStave(&sheet, 700, 1210, 1370);
    StaffPage page(sheet.image());
    ASSERT_GE(page.count(), 2);
    // the two staves as one system: records made again from the first found stave
    StaveList* list = page.recognizer().Staves();
    StaveRecord whole = list->staves[0];
    whole.columnCount = 3;
    whole.startX = 150;
    whole.endX = 2330;
    whole.splitFlags = 0;
    whole.columns[0] = {150, {500, 520, 540, 560, 580}};
    whole.columns[1] = {1240, {500, 520, 540, 560, 580}};
    whole.columns[2] = {2330, {500, 520, 540, 560, 580}};
    for (int c = 3; c < StaveRecord::kColumns; ++c) whole.columns[c] = StaveColumn{};
    list->count = 2;
    list->staves[0] = list->staves[1] = whole;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 5; ++k) list->staves[1].columns[c].y[k] += 200;
    list->staves[0].systemLinks = kStaveJoinsNext;
    list->staves[1].systemLinks = kStaveJoinsPrevious;
    const StaveList saved = *list;
    EXPECT_EQ(page.recognizer().SplitSideBySideSystems(), 1);
    ASSERT_EQ(list->count, 4);
    const int expected[4] = {kSplitLeft | kSplitLeftFirst, kSplitLeft | kSplitLeftLast,
                             kSplitRight | kSplitRightFirst, kSplitRight | kSplitRightLast};
    for (int s = 0; s < 4; ++s) EXPECT_EQ(list->staves[s].splitFlags, expected[s]) << s;
    EXPECT_EQ(list->staves[3].columns[0].y[0], 700);

    // a list with no room for the copies is left as it is
    *list = saved;
    for (int s = 2; s < kMaxStaves; ++s) list->staves[s] = saved.staves[0];
    for (int s = 2; s < kMaxStaves; ++s) list->staves[s].systemLinks = 0;
    list->count = kMaxStaves;
    EXPECT_EQ(page.recognizer().SplitSideBySideSystems(), 1);
    EXPECT_EQ(list->count, kMaxStaves);
    for (int s = 0; s < list->count; ++s) EXPECT_EQ(list->staves[s].splitFlags, 0);
}

TEST(StaffDetection, AStaveRunningIntoABlackMarginEndsTwoSpacingsBeforeIt) {
    SyntheticPage sheet(2480, 1754);
    sheet.FillRect(2300, 0, 2480, 1754);  // the scanner's black edge
    sheet.AddStave(180, 500, 2300, 20, 2);
    sheet.AddStave(180, 900, 2300, 20, 2);
    StaffPage page(sheet.image());
    ASSERT_EQ(page.count(), 2) << page.Describe();
    for (int s = 0; s < 2; ++s) {
        EXPECT_NEAR(page.stave(s).endX, 2300 - 2 * 20, 4) << page.Describe();
        EXPECT_EQ(page.stave(s).endX, page.stave(s).Last().x);
        EXPECT_NEAR(page.stave(s).rightEdgeX, 2300, 4);
    }
}

TEST(StaffDetection, MemoryThatCannotBeHadFailsThePageWithItsMessageAndLeaksNothing) {
    SyntheticPage sheet = SyntheticPage::MusicPage(1240, 1754, 3, 2);
    const SIZE_T halfPage = static_cast<SIZE_T>(ly::GetImageStride(sheet.image())) * 1754 / 2;
    struct Case {
        SIZE_T bytes;  // the block refused
        int result;
        UINT text, caption;
        int staves;
    };
    const Case cases[] = {
        {halfPage, 0, 24651, 24648, 0},               // run list
        {sizeof(StaveList), 0, 24643, 0, 0},          // stave list
        {kPageBarlineBytes, 0, 24643, 0, 0},          // barline lists
        {sizeof(StaffLineList), 0, 24649, 24648, 0},  // staff-line list
        {2500, 0, 24643, 0, 0},                       // small projection buffer
        {1240 * 2, 1, 24641, 24642, 3},               // the system pass: no systems, the staves stay
        {1754 * 2, 1, 24649, 24648, 3},               // column fitting: skipped, the staves stay
        {20000, 1, 0, 0, 3},                          // the split's work buffer: no split, no message
    };
    for (const Case& c : cases) {
        lytest::RecordingUi ui;
        ly::ScopedService<ly::RecognitionUiService> installed(&ui);
        const std::size_t blocks = ly::GlobalBlockCount();
        {
            ly::ScopedGlobalAllocFailure failing(-1);
            ly::SetGlobalAllocFailurePredicate([&](SIZE_T bytes) { return bytes == c.bytes; });
            StaffPage page(sheet.image());
            EXPECT_EQ(page.result(), c.result) << c.bytes;
            EXPECT_EQ(page.count(), c.staves) << c.bytes;
        }
        EXPECT_EQ(ly::GlobalBlockCount(), blocks) << c.bytes;
        if (c.text == 0) {
            EXPECT_TRUE(ui.texts.empty()) << c.bytes;
            continue;
        }
        ASSERT_EQ(ui.texts.size(), 1u) << c.bytes;
        EXPECT_EQ(ui.texts[0], c.text) << c.bytes;
        EXPECT_EQ(ui.captions[0], c.caption) << c.bytes;
    }
}

}  // namespace staff_detection_test
