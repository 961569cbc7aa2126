// Stroke tracing, rectangle growth, projections, histograms and the 16-bit rectangle helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "recognition/driver/profile_scans.h"
#include "recognition/driver/rect16.h"
#include "recognition/driver/rle_image.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/run_list_check.h"
#include "tests/recognition/synthetic_page.h"

namespace rle_tracing_test {

// Draws small pages with known ink, turns them into run-length images and checks that tracing,
// growing and counting give back the drawn positions. A page test fills a SyntheticPage, wraps its
// image in a RunPage and queries rle() with a rectangle from R. Results come back through
// pointers, and growing changes the rectangle it is given, so that rectangle is set anew before an
// unrelated query. The histogram and scan tests use arrays written by hand, where the counts start
// at entry 8 and the entries before them are a header.
Rect16 R(int l, int t, int r, int b) {
    Rect16 rect;
    MakeRect16(&rect, l, t, r, b);
    return rect;
}

TEST(RleTracing, FitLineRunsFindsTheEndsOfASlantedThinLine) {
    // 2-pixel lines rising and falling about one pixel in 80, as staff lines of a skewed scan
    struct Case {
        double x0, y0, x1, y1;
    } cases[] = {{100, 200, 1100, 212.5}, {150, 300, 900, 291}, {60, 100, 700, 100}};
    for (const Case& c : cases) {
        lytest::SyntheticPage sheet(1200, 400);
        sheet.AddBeam(c.x0, c.y0, c.x1, c.y1, 2);
        lytest::RunPage page(sheet.image());
        // Stops here on failure, since the lookups below need finished run lists.
        ASSERT_TRUE(page.built());
        // a window in the middle of the line
        const int mid = static_cast<int>((c.x0 + c.x1) / 2), midY = static_cast<int>((c.y0 + c.y1) / 2);
        Point16 start, end;
        // The window spans 60 columns, 570 to 630 in the first case, so both ends must be found by
        // following the line beyond it, across the rows it slants through.
        EXPECT_EQ(page.rle().FitLineRuns(R(mid - 30, midY - 8, mid + 30, midY + 8), 6, &start, &end), 1);
        EXPECT_NEAR(start.x, c.x0, 1) << c.x0;
        EXPECT_NEAR(start.y, c.y0, 1);
        EXPECT_NEAR(end.x, c.x1, 1) << c.x1;
        EXPECT_NEAR(end.y, c.y1, 1);
    }
}

TEST(RleTracing, FitLineRunsBridgesASmallGapOnly) {
    lytest::SyntheticPage sheet(800, 100);
    sheet.FillRect(100, 50, 400, 52);
    sheet.FillRect(404, 50, 700, 52);  // a gap of 4 pixels
    lytest::RunPage page(sheet.image());
    Point16 start, end;
    page.rle().FitLineRuns(R(150, 40, 300, 60), 6, &start, &end);
    EXPECT_EQ(start.x, 100);
    EXPECT_EQ(end.x, 700);
    // The gap of 4 is within the limit of 6 above but over 3, so this trace ends at the left
    // piece's edge.
    page.rle().FitLineRuns(R(150, 40, 300, 60), 3, &start, &end);
    EXPECT_EQ(end.x, 400);
}

TEST(RleTracing, FitLineRunsOfAnEmptyRectangleAnswersItsCorner) {
    lytest::SyntheticPage sheet(100, 100);
    lytest::RunPage page(sheet.image());
    // Starts from values that are not the answer, so a point left unwritten would fail. The return
    // value is 1 here too and does not tell whether ink was found.
    Point16 start{1, 1}, end{1, 1};
    EXPECT_EQ(page.rle().FitLineRuns(R(10, 20, 50, 60), 5, &start, &end), 1);
    EXPECT_EQ(start.x, 10);
    EXPECT_EQ(end.y, 20);
}

TEST(RleTracing, FitColumnRunsFindsAStemThroughItsHead) {
    lytest::SyntheticPage sheet(300, 400);
    const int s = sheet.AddStave(20, 100, 280);
    sheet.AddNote(s, 150, 130, true, true);  // head on the second line, stem up 70 pixels
    lytest::RunPage page(sheet.image());
    const double headY = sheet.staves()[s].StepY(130);
    // 150 + 11.78 is cut to 161, less 2 gives 159, so the window below covers x 156 to 162. It
    // stays 20 to 60 pixels above the head's centre, and both stem ends lie outside it.
    const int stemX = static_cast<int>(150 + 20 * 0.62 * 0.95) - 2;
    Point16 top, bottom;
    page.rle().FitColumnRuns(
        R(stemX - 3, static_cast<int>(headY) - 60, stemX + 3, static_cast<int>(headY) - 20), 4, &top,
        &bottom);
    EXPECT_NEAR(top.y, headY - 70, 1.5);
    EXPECT_GE(bottom.y, headY - 1);
}

TEST(RleTracing, GrowingFollowsConnectedInk) {
    lytest::SyntheticPage sheet(200, 200);
    sheet.FillRect(50, 50, 120, 60);   // a bar
    sheet.FillRect(60, 60, 70, 140);   // hanging from it
    sheet.FillRect(130, 50, 140, 60);  // apart
    lytest::RunPage page(sheet.image());
    Rect16 r = R(80, 52, 90, 58);
    EXPECT_TRUE(page.rle().GrowSideways(&r));
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right, 120);
    r = R(62, 70, 68, 80);
    // The stroke is 2 pixels wider than the rectangle on either side, within the limit of 5, so
    // growth runs on to its foot.
    EXPECT_TRUE(page.rle().GrowDownward(&r, 5));
    EXPECT_EQ(r.bottom, 140);
    r = R(62, 40, 68, 50);  // above the bar, which reaches beyond the limit
    page.rle().GrowDownward(&r, 5);
    EXPECT_EQ(r.bottom, 50);
    r = R(62, 100, 68, 110);
    EXPECT_TRUE(page.rle().TraceBlob(&r, 200));
    EXPECT_EQ(r.left, 60);
    EXPECT_EQ(r.right, 70);
    EXPECT_EQ(r.bottom, 140);
    EXPECT_EQ(r.top, 50);  // up the hanging stroke into the bar, whose width it does not take
    r = R(62, 100, 68, 110);
    // The ink reached from this start covers rows 50 to 140, 90 in all; with 40 instead of 200 the
    // trace is refused.
    EXPECT_FALSE(page.rle().TraceBlob(&r, 40));
}

TEST(RleTracing, VerticalProjectionCountsValuesBelowTheHeight) {
    lytest::SyntheticPage sheet(10, 10);
    lytest::RunPage page(sheet.image());
    const std::int16_t values[] = {0, 1, 2, 3, 3, 3, 4, 5, 5, 6};  // 6 is the height: not counted
    // Eight header entries and six levels. The fill of -1 shows that zero entries are written as
    // well.
    std::vector<std::int16_t> histogram(8 + 6, -1);
    EXPECT_EQ(page.rle().VerticalProjection(R(0, 0, 10, 6), values, histogram.data()), 3);
    // The header keeps width 10 and height 6, then 3 and 3: level 3 is the fullest and occurs
    // three times. The six counts add up to 9, as the value 6 is left out.
    const std::vector<std::int16_t> expected = {0, 0, 10, 6, 0, 0, 3, 3, 1, 1, 1, 3, 1, 2};
    EXPECT_EQ(histogram, expected);
    // With height 2 just the values 0 and 1 count, once each; the lower level wins the tie.
    EXPECT_EQ(page.rle().VerticalProjection(R(0, 0, 10, 2), values, histogram.data()), 0);
}

TEST(RleTracing, LevelCountHistogramCountsColumnsReachingEachLevel) {
    const std::int16_t values[] = {2, 0, 5, 1, 9};  // 9: a full column of a 4-row rectangle
    std::vector<std::int16_t> counts(4, -1);
    // The range end 99 is cut to the rectangle's right edge 15, so five values count. Level 2 is
    // reached by 2, 5 and 9, hence 3.
    LevelCountHistogram(R(10, 0, 15, 4), 10, 99, values, counts.data());
    EXPECT_EQ(counts, (std::vector<std::int16_t>{5, 4, 3, 2}));
    // The end 14 is exclusive: columns 12 and 13 hold 5 and 1. Taking in column 14 as well would
    // raise each count by one.
    LevelCountHistogram(R(10, 0, 15, 4), 12, 14, values, counts.data());
    EXPECT_EQ(counts, (std::vector<std::int16_t>{2, 2, 1, 1}));
}

TEST(RleTracing, HistogramLevelEndsForFaintPeaks) {
    // a peak count below 8 used to hold the level still for ever
    for (int peak : {0, 1, 3, 7, 8, 40}) {
        std::vector<std::int16_t> h(8 + 30, 0);
        h[3] = 30;
        h[6] = 4;
        h[7] = static_cast<std::int16_t>(peak);
        // The counts fall off on both sides of level 6 by integer division: a peak of 7 gives 7,
        // 3, 2, 1, 1.
        for (int k = 2; k < 12; ++k) h[8 + k] = static_cast<std::int16_t>(peak / (1 + std::abs(k - 6)));
        const int bin = HistogramLevel(h.data());
        // Just the range is checked; the main point is that the call returns at all for these
        // peaks.
        EXPECT_GE(bin, -8) << peak;
        EXPECT_LE(bin, 4087) << peak;
    }
    std::vector<std::int16_t> big(8 + 4, 0);
    big[3] = 4;
    big[6] = 4000;
    EXPECT_EQ(HistogramLevel(big.data()), 4087);
}

TEST(RleTracing, ProjectionScansFindTheLastPositionFromTheRight) {
    const std::int16_t values[] = {9, 1, 8, 2, 7};  // positions 100..104
    EXPECT_EQ(LastBelow(100, 104, 3, values), 103);
    EXPECT_EQ(LastNotBelow(100, 104, 8, values), 102);
    // Nothing is below 1, and the answer is then one before the first position, 99.
    EXPECT_EQ(LastBelow(100, 104, 1, values), 99);
    EXPECT_EQ(LastNotBelow(100, 104, 10, values), 99);
}

TEST(Rect16, HelpersFollowExclusiveEdges) {
    Rect16 out;
    EXPECT_TRUE(IsRectEmpty16(R(5, 5, 5, 9)));
    EXPECT_FALSE(IsRectEmpty16(R(5, 5, 6, 6)));
    EXPECT_FALSE(RectsOverlapX16(R(0, 0, 10, 5), R(10, 0, 20, 5)));  // touching, no shared column
    // Column 10 is shared; the rows do not meet, which plays no part in this test.
    EXPECT_TRUE(RectsOverlapX16(R(0, 0, 11, 5), R(10, 9, 20, 12)));
    EXPECT_TRUE(RectsOverlapX16(R(0, 0, 30, 5), R(10, 0, 20, 5)));
    // A rectangle without width overlaps nothing, even when it lies inside the other one.
    EXPECT_FALSE(RectsOverlapX16(R(0, 0, 30, 5), R(10, 0, 10, 5)));
    EXPECT_TRUE(IntersectRect16(&out, R(0, 0, 10, 10), R(5, 5, 20, 20)));
    // The shared part is 5, 5, 10, 10, checked through its sum.
    EXPECT_EQ(out.left + out.top + out.right + out.bottom, 30);
    EXPECT_FALSE(IntersectRect16(&out, R(0, 0, 10, 10), R(10, 0, 20, 10)));
    EXPECT_TRUE(UnionRect16(&out, R(0, 5, 10, 10), R(5, 0, 20, 8)));
    EXPECT_EQ(out.right, 20);
    EXPECT_EQ(out.bottom, 10);
    // An empty operand makes the answer false, although the other rectangle has an area.
    EXPECT_FALSE(UnionRect16(&out, R(0, 5, 10, 10), R(5, 5, 5, 8)));
    Rect16 r = R(1, 2, 3, 4);
    EXPECT_TRUE(OffsetRect16(&r, -1, 10));
    EXPECT_EQ(r.top, 12);
    EXPECT_TRUE(ClipRect16ToPage(&out, R(-5, -5, 50, 50), 40, 30));
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 40);
    EXPECT_EQ(out.bottom, 30);
    EXPECT_FALSE(ClipRect16ToPage(&out, R(45, 0, 50, 5), 40, 30));
    r = R(10, 10, 20, 20);
    EXPECT_TRUE(InflateRect16InPage(&r, 5, 5, 40, 30));
    EXPECT_EQ(r.left, 5);
    // The first call left 5, 5, 25, 25. Now left would be -1 and is set to 0, while bottom becomes
    // 31, past the page's 30 rows, so a false answer does not promise a rectangle inside the page.
    EXPECT_FALSE(InflateRect16InPage(&r, 6, 6, 40, 30));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 30);
}

}  // namespace rle_tracing_test
