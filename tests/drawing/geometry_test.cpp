// Staff geometry: registration of pages and rows, staff positions to y and back, page queries.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/draw_context.h"

namespace {

// These addresses point to no object. They serve as distinct keys, 16 bytes apart, and must never
// be dereferenced, so the tests work as long as the context merely stores and compares them.
LineStaff* Row(int i) { return reinterpret_cast<LineStaff*>(static_cast<std::uintptr_t>(0x1000 + 16 * i)); }
ScorePage* Page(int i) { return reinterpret_cast<ScorePage*>(static_cast<std::uintptr_t>(0x9000 + 16 * i)); }

// Five lines at distance 20 make a staff 80 units high, a figure many expected values below rely
// on. The number of rows in a line stays 3 even where a test adds a single row.
ly::StaffRowArgs RowArgs(int number, int index, std::int32_t spaceAbove, std::int32_t spaceBelow, bool first,
                         bool last) {
    ly::StaffRowArgs s;
    s.staffNumber = number;
    s.row = Row(index);
    s.xOffset = 250;
    s.spaceAbove = spaceAbove;
    s.lines = 5;
    s.lineDistance = 20;
    s.spaceBelow = spaceBelow;
    s.rowsInLine = 3;
    s.firstOfLine = first;
    s.lastOfLine = last;
    return s;
}

// Scale 100 (one pixel per page unit): rows with tops 1000, 1600 and 2200, spacing 20.
class StaffGeometry : public ::testing::Test {
protected:
    // Mode 4 puts the page at the origin, so at scale 100 page units and pixels are the same
    // numbers. The cursor starts at 800 + 60 + 40 = 900 and the content origin at x = 500.
    void SetUp() override {
        ctx.Reset(4);
        ctx.AddPage(Page(0), 10000, 14000, 500, 800, 500, 600, 60, 40, false);
        // After a row the cursor moves to its top plus the staff height and the space below: 1000
        // + 80 + 300 = 1380, where the next row begins.
        ctx.AddStaffRow(RowArgs(1, 0, 100, 300, true, false));   // cursor 900 + 100 -> top 1000
        ctx.AddStaffRow(RowArgs(2, 1, 220, 300, false, false));  // 1380 + 220 -> 1600
        ctx.AddStaffRow(RowArgs(3, 2, 220, 300, false, true));   // 1980 + 220 -> 2200
    }
    CScoreDrawContext ctx{nullptr};
};

// The order of the calls matters here, because several of these queries also change the selected
// row that later ones read.
TEST_F(StaffGeometry, RowsAreRegisteredInPixels) {
    const auto& staves = ctx.GetPages().at(0).staves;
    ASSERT_EQ(staves.size(), 3u);
    EXPECT_EQ(staves[0].top, 1000);
    EXPECT_EQ(staves[1].top, 1600);
    EXPECT_EQ(staves[2].top, 2200);
    EXPECT_EQ(staves[0].spacing, 20);
    // The left margin of 500 plus the row's own offset of 250.
    EXPECT_EQ(staves[0].x, 750);
    EXPECT_EQ(staves[0].flags, ly::kRowFirstOfLine);
    EXPECT_EQ(staves[2].flags, ly::kRowLastOfLine);
    EXPECT_EQ(ctx.GetCursorY(), 2200 + 300 + 80);
    EXPECT_EQ(ctx.FindRow(Row(1)), std::make_pair(0, 1));
    EXPECT_EQ(ctx.FindRow(Row(7)), std::make_pair(-1, -1));
    EXPECT_EQ(ctx.GetCurrentRow(), Row(2));
    // The call returns the staff height, 4 x 20 = 80, and selects row 0. StaffSpacing and
    // UseRowOrigin below therefore answer for that row and not for the last one added.
    EXPECT_EQ(ctx.SelectStaffOf(Row(0)), 80);
    EXPECT_EQ(ctx.StaffSpacing(), 20);
    // Besides returning the row's x and its record, the call moves the context's x origin to the
    // row, as the check of GetOriginX shows.
    auto [x, rec] = ctx.UseRowOrigin();
    EXPECT_EQ(x, 750);
    EXPECT_EQ(ctx.GetOriginX(), 750);
    EXPECT_EQ(rec, &staves[0]);
    // This query selects row 1 as well. The rectangle checked next spans 1600 to 1680, which is
    // that row's staff, across the full page width.
    EXPECT_EQ(ctx.GetRowCorner(Row(1)), CPoint(10, 1600 - 220));
    EXPECT_EQ(ctx.GetStaffRowRect(), CRect(0, 1600, 10000, 1680));
}

// In the low 16 bits 0x8000 is the bottom line and each step is half a spacing, here 10 pixels, so
// 0x8008 is the top line. 0x87FFE lies two steps below the bottom line: 1080 + 20 = 1100. A
// selector of zero, as in 0x8008, also means the own row.
TEST_F(StaffGeometry, StepCodesMapToTheWorkedValues) {
    ctx.SelectStaff(Row(0));
    struct {
        std::int32_t code, y;
    } cases[] = {{0x88008, 1000}, {0x88000, 1080}, {0x88009, 990},
                 {0x87FFE, 1100}, {0x88004, 1040}, {0x8008, 1000}};
    for (auto c : cases) EXPECT_EQ(ctx.StepCodeToY(c.code), c.y) << std::hex << c.code;
    // Half a step up from the middle line: 1040 - trunc(10 x 128 / 255).
    EXPECT_EQ(ctx.StepToY(0x08800480), 1035);
    EXPECT_EQ(ctx.StepToY(0x08800400), 1040);
    // StepToY takes a step code shifted left by 8 bits, with a fraction in the low byte. The
    // fraction is divided by 255, so 0xFF is already a whole step: 1040 - 10 = 1030.
    EXPECT_EQ(ctx.StepToY(0x088004FF), 1030);
    EXPECT_DOUBLE_EQ(ctx.StepCodeToYExact(0x88009), 990.0);
    // The exact variant gives 1035.0 and not the 1034.98 that 10 x 128 / 255 would yield without
    // truncation, so the two functions must not be assumed to share one formula.
    EXPECT_DOUBLE_EQ(ctx.StepToYExact(0x08800480), 1035.0);
}

// The bits above the low 16 choose the row relative to the selected one: 0x200000 the row above,
// 0x10000 the row below, 0x80000 the row itself. The shifted form carries the same selector, so
// 0x01800000 is the bottom line of the row below, 2200 + 80.
TEST_F(StaffGeometry, SelectorsReachTheNeighbouringRows) {
    ctx.SelectStaff(Row(1));
    EXPECT_EQ(ctx.StepCodeToY(0x208008), 1000);  // row above
    EXPECT_EQ(ctx.StepCodeToY(0x18008), 2200);   // row below
    EXPECT_EQ(ctx.StepToY(0x20800800), 1000);
    EXPECT_EQ(ctx.StepToY(0x01800000), 2280);
    EXPECT_EQ(ctx.StepToY(0x08800800), 1600);
}

// When the selector points past the first or last row, the nearest row is used and moved by its
// outer space. StepCodeToY gives 1000 - 100 = 900 and StepToY, which adds the offset again, gives
// 800; both values are fixed here.
TEST_F(StaffGeometry, ClampedRowsTakeTheirOffsetTwiceInStepToY) {
    ctx.SelectStaff(Row(0));
    // Above the first row: the first row, spaceAbove (100) higher; StepToY adds it again.
    EXPECT_EQ(ctx.StepCodeToY(0x208008), 900);
    EXPECT_EQ(ctx.StepToY(0x20800800), 800);
    ctx.SelectStaff(Row(2));
    EXPECT_EQ(ctx.StepCodeToY(0x18008), 2200 + 300);
    EXPECT_EQ(ctx.StepToY(0x01800800), 2200 + 600);
}

// Below the top line the distance is rounded to the nearest step and a half goes down: 1004 stays
// on the line, 1005 is one step lower. Above it the count starts at one, so a single pixel (999)
// is already a step up, while 985, one and a half steps, gives two.
TEST_F(StaffGeometry, YToStepCodeRoundsAndCountsAboveTheTopLine) {
    struct {
        std::int32_t y;
        std::uint16_t code;
    } cases[] = {{999, 0x8009},  {1000, 0x8008}, {1004, 0x8008}, {1005, 0x8007}, {1080, 0x8000},
                 {1100, 0x7FFE}, {990, 0x8009},  {985, 0x800A},  {1104, 0x7FFE}};
    for (auto c : cases) EXPECT_EQ(ctx.YToStepCode(c.y, 0, 0), c.code) << c.y;
    EXPECT_EQ(ctx.YToStepCode(1000, 0, 9), 0);  // no such row
}

// From row 1, y = 1070 is above the bottom line (1080) of the row above and belongs to that row: 7
// steps under its top line, 0x8008 - 7 = 0x8001. With the flag off, the same y is counted as 53
// steps above the own top line.
TEST_F(StaffGeometry, YToStaffStepLooksAtAdjacentStavesOfThePart) {
    ctx.SelectStaff(Row(1));
    EXPECT_EQ(ctx.YToStaffStep(1070, true, 0), 0x208001);  // above the bottom line of the row above
    EXPECT_EQ(ctx.YToStaffStep(1070, false, 0), 0x80000 | (0x8008 + 52 + 1));
    EXPECT_EQ(ctx.YToStaffStep(1090, true, 0), 0x8803B);          // the gap: own row
    // In the gap between two staves the last argument decides: 1090 is 9 steps below the upper
    // row's top line, so 0x8008 - 9 = 0x7FFF. Of that argument just the selector counts, which is
    // why a full code works as well.
    EXPECT_EQ(ctx.YToStaffStep(1090, true, 0x200000), 0x207FFF);  // preferring the row above
    EXPECT_EQ(ctx.YToStaffStep(1090, true, 0x207FFF), 0x207FFF);  // a code with that selector
    EXPECT_EQ(ctx.YToStaffStep(2190, true, 0), 0x87FCD);
    // 2215 lies inside the row below, 15 pixels under its top line. That is one and a half steps,
    // rounded to two, and needs no preference.
    EXPECT_EQ(ctx.YToStaffStep(2215, true, 0), 0x18006);
    EXPECT_EQ(ctx.YToStaffStep(2190, true, 0x10000), 0x18009);
    // The first row of a line does not look above.
    ctx.SelectStaff(Row(0));
    EXPECT_EQ(ctx.YToStaffStep(950, true, 0x200000), 0x88008 + 4 + 1);
}

// A y between two steps comes back with its fraction: 5 of 10 pixels above the middle line become
// 0x80 in the low byte. The selector of a neighbouring row is kept as well, so 0x208001 becomes
// 0x20800100.
TEST_F(StaffGeometry, YToStaffPositionInvertsStepToY) {
    ctx.SelectStaff(Row(0));
    EXPECT_EQ(ctx.YToStaffPosition(1035, false, 0), 0x08800480);
    EXPECT_EQ(ctx.YToStaffPosition(1040, false, 0), 0x08800400);
    ctx.SelectStaff(Row(1));
    EXPECT_EQ(ctx.YToStaffPosition(1070, true, 0), 0x20800100);
}

// A distance of 15 at scale 10 is 1.5 pixels, cut to 1 and raised to the minimum of 2; 29 gives
// 2.9 and is cut to 2. The exact spacing is not raised, so for distance 1 it stays 0.1.
TEST(StaffGeometrySpacing, SpacingNeverDropsBelowTwoPixels) {
    CScoreDrawContext ctx(nullptr);
    ctx.SetScale(10.0);
    ctx.Reset(4);
    ctx.AddPage(Page(0), 10000, 10000, 0, 0, 0, 0, 0, 0, false);
    for (auto [distance, spacing] :
         std::vector<std::pair<int, int>>{{15, 2}, {1, 2}, {29, 2}, {30, 3}, {254, 25}}) {
        // The distance doubles as the row index, which gives the five rows distinct keys.
        ly::StaffRowArgs s = RowArgs(1, distance, 0, 0, true, true);
        s.lineDistance = distance;
        ctx.AddStaffRow(s);
        const ly::StaffRecord* r = ctx.GetCurrentStaffRecord();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->spacing, spacing) << distance;
        EXPECT_DOUBLE_EQ(r->spacingExact, distance * 10.0 * 0.01);
    }
}

// Lengths and positions are cut toward zero and not rounded: 505 x 0.106 = 53.53 becomes 53.
// Positions are summed in page units first and cut once, so pixel values must not be added up to
// get the same result.
TEST(StaffGeometrySpacing, PositionsScaleWithTruncation) {
    CScoreDrawContext ctx(nullptr);
    ctx.SetScale(10.6);
    ctx.Reset(0);
    ctx.AddPage(Page(0), 77724, 100584, 4572, 4572, 4572, 4572, 0, 0, false);
    ly::StaffRowArgs s = RowArgs(1, 0, 1001, 505, true, true);
    s.lineDistance = 254;
    ctx.AddStaffRow(s);
    const ly::StaffRecord* r = ctx.GetCurrentStaffRecord();
    // cursorY = 3600 + 4572 + 1001 = 9173; trunc(9173 x 0.106) = 972; trunc(254 x 0.106) = 26.
    EXPECT_EQ(r->top, 972);
    EXPECT_EQ(r->spacing, 26);
    EXPECT_EQ(r->spaceAbove, 106);
    EXPECT_EQ(r->spaceBelow, 53);
    // Adding a row does not add its xOffset of 250 to the origin. That happens when UseRowOrigin
    // is called.
    EXPECT_EQ(ctx.GetOriginX(), 3600 + 4572);
    // px(x) = trunc((x + originX) x scale x 0.01)
    EXPECT_EQ(ctx.Px(0), 866);     // 8172 x 0.106 = 866.232
    EXPECT_EQ(ctx.Px(-8200), -2);  // -28 x 0.106 = -2.968: toward zero
    // A length is scaled without the origin: 1001 x 0.106 = 106.1. Px would add the 8172 units
    // first.
    EXPECT_EQ(ctx.PxLength(1001), 106);
}

struct Paper {
    std::int32_t w, h;
    // Ends the row after this page, so in mode 2 the next page starts a new row although the
    // current one has space for a second page.
    bool rowBreak;
};

struct PlacementCase {
    const char* name;
    int mode;
    std::vector<Paper> papers;
    std::vector<CPoint> origins;  // page units
    // The farthest edges over all pages, measured from zero, so they include the outer margin of
    // 3600 where the mode has one.
    std::int32_t extentRight, extentBottom;
};

// Pages keep a margin of 3600 and a gap of 1371 between them. In mode 2 a new row starts below the
// tallest page of the row before it, so the third page goes to 3600 + 15000 + 1371, although the
// page right above it is only 14000 high.
const PlacementCase kPlacement[] = {
    {"Mode0Right",
     0,
     {{10000, 14000, false}, {12000, 15000, false}, {9000, 9000, false}},
     {{3600, 3600}, {3600 + 10000 + 1371, 3600}, {3600 + 10000 + 1371 + 12000 + 1371, 3600}},
     3600 + 10000 + 1371 + 12000 + 1371 + 9000,
     3600 + 15000},
    {"Mode1Below",
     1,
     {{10000, 14000, false}, {12000, 15000, false}, {9000, 9000, false}},
     {{3600, 3600}, {3600, 3600 + 14000 + 1371}, {3600, 3600 + 14000 + 1371 + 15000 + 1371}},
     3600 + 12000,
     3600 + 14000 + 1371 + 15000 + 1371 + 9000},
    {"Mode3Below",
     3,
     {{10000, 14000, false}, {12000, 15000, false}},
     {{3600, 3600}, {3600, 3600 + 14000 + 1371}},
     3600 + 12000,
     3600 + 14000 + 1371 + 15000},
    {"Mode2TwoPerRow",
     2,
     {{10000, 14000, false}, {12000, 15000, false}, {9000, 9000, false}},
     {{3600, 3600}, {3600 + 10000 + 1371, 3600}, {3600, 3600 + 15000 + 1371}},
     3600 + 10000 + 1371 + 12000,
     3600 + 15000 + 1371 + 9000},
    {"Mode2RowBreakAfterAHeaderPage",
     2,
     {{10000, 14000, true}, {12000, 15000, false}, {9000, 9000, false}},
     {{3600, 3600}, {3600, 3600 + 14000 + 1371}, {3600 + 12000 + 1371, 3600 + 14000 + 1371}},
     3600 + 12000 + 1371 + 9000,
     3600 + 14000 + 1371 + 15000},
    {"Mode4AllAtZero",
     4,
     {{10000, 14000, false}, {12000, 15000, false}, {9000, 9000, false}},
     {{0, 0}, {0, 0}, {0, 0}},
     12000,
     15000},
};

class PagePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PagePlacement, PagesGoWhereTheModeSays) {
    const PlacementCase& c = GetParam();
    CScoreDrawContext ctx(nullptr);
    ctx.SetScale(10.0);
    ctx.Reset(c.mode);
    for (std::size_t i = 0; i < c.papers.size(); ++i) {
        ctx.AddPage(Page(static_cast<int>(i)), c.papers[i].w, c.papers[i].h, 100, 200, 300, 400, 0, 0,
                    c.papers[i].rowBreak);
        EXPECT_EQ(ctx.GetCurrentPage(), static_cast<int>(i));
        // A new page becomes the current one and has no current staff until a row is added. Its
        // content origin is the page origin plus the left and top margins, 100 and 200.
        EXPECT_EQ(ctx.GetCurrentStaff(), -1);
        EXPECT_EQ(ctx.GetOriginX(), c.origins[i].x + 100);
        EXPECT_EQ(ctx.GetCursorY(), c.origins[i].y + 200);
    }
    // The origins are read again after the last page is in, which shows that adding a page does
    // not move those before it.
    for (std::size_t i = 0; i < c.papers.size(); ++i) {
        EXPECT_EQ(ctx.GetPageOriginUnits(static_cast<int>(i)), c.origins[i]) << i;
        EXPECT_EQ(ctx.FindPage(Page(static_cast<int>(i))), static_cast<int>(i));
    }
    EXPECT_EQ(ctx.GetExtentRight(), c.extentRight);
    EXPECT_EQ(ctx.GetExtentBottom(), c.extentBottom);
}

// The case names become part of the test names, where GoogleTest accepts only letters and digits,
// so they are written without spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Modes, PagePlacement, ::testing::ValuesIn(kPlacement),
                         [](const auto& info) { return std::string(info.param.name); });

// The rectangle queries answer in pixels, while PageAtPoint takes page units. The right edge of a
// page is outside it: page 0 spans 3600 to 13600, so 13599 hits and 13600 falls into the gap.
// Indexes that name no page give zero points and rectangles.
TEST(PageQueries, RectanglesAndHitsInPixelsAndPageUnits) {
    CScoreDrawContext ctx(nullptr);
    ctx.SetScale(10.0);
    ctx.Reset(0);
    ctx.AddPage(Page(0), 10000, 14000, 0, 0, 0, 0, 0, 0, false);
    ctx.AddPage(Page(1), 12000, 15000, 0, 0, 0, 0, 0, 0, false);
    EXPECT_EQ(ctx.GetPageOrigin(0), CPoint(360, 360));
    EXPECT_EQ(ctx.GetPageOrigin(1), CPoint(1497, 360));  // trunc(14971 x 0.1)
    EXPECT_EQ(ctx.GetPageOrigin(2), CPoint(0, 0));
    EXPECT_EQ(ctx.GetPageOrigin(-1), CPoint(0, 0));
    EXPECT_EQ(ctx.GetPageRect(0), CRect(360, 360, 1360, 1760));
    EXPECT_EQ(ctx.GetPageRect(5), CRect(0, 0, 0, 0));
    // Shadow: trunc(457 x 0.1) + 1 = 46.
    EXPECT_EQ(ctx.GetPageRectWithShadow(0), CRect(360, 360, 1406, 1806));
    EXPECT_EQ(ctx.GetPageRectWithShadow(9), CRect(0, 0, 0, 0));
    EXPECT_EQ(ctx.PageAtPoint(CPoint(3600, 3600)), 0);
    EXPECT_EQ(ctx.PageAtPoint(CPoint(13599, 17599)), 0);
    EXPECT_EQ(ctx.PageAtPoint(CPoint(13600, 5000)), -1);  // in the gap
    EXPECT_EQ(ctx.PageAtPoint(CPoint(14971, 5000)), 1);
    EXPECT_EQ(ctx.PageAtPoint(CPoint(100, 100)), -1);
}

// A range includes both its ends, so 100 and 200 are visible and 201 is not. Until partlyVisible
// is set the ranges are ignored, even when they are filled in.
TEST(RowRanges, HiddenOutsideTheRangesOfAPartlyVisibleRow) {
    ly::StaffRecord r;
    r.visibleRanges = {{100, 200}, {500, 600}};
    EXPECT_FALSE(CScoreDrawContext::IsHiddenAt(r, 50));  // fully visible row
    r.partlyVisible = true;
    struct {
        std::int32_t x;
        bool hidden;
    } cases[] = {{50, true},  {100, false}, {150, false}, {200, false},
                 {201, true}, {550, false}, {601, true}};
    for (auto c : cases) EXPECT_EQ(CScoreDrawContext::IsHiddenAt(r, c.x), c.hidden) << c.x;
}

// The range is widened by its own width on both sides, here to 0..300, so something reaching
// beyond its bar is still painted. A rectangle that touches the widened edge counts as visible,
// and a null range or rectangle means no restriction.
TEST(RowRanges, RangeVisibilityAgainstAPaintRectangle) {
    CScoreDrawContext ctx(nullptr);
    ly::RowRange range{100, 200};  // pixels 100..200, w = 100
    CRect inside(150, 0, 160, 10), right(301, 0, 400, 10), nearRight(300, 0, 400, 10), left(-50, 0, -1, 10),
        nearLeft(-50, 0, 0, 10);
    EXPECT_TRUE(ctx.IsRangeVisible(&range, &inside));
    EXPECT_FALSE(ctx.IsRangeVisible(&range, &right));
    EXPECT_TRUE(ctx.IsRangeVisible(&range, &nearRight));
    EXPECT_FALSE(ctx.IsRangeVisible(&range, &left));
    EXPECT_TRUE(ctx.IsRangeVisible(&range, &nearLeft));
    EXPECT_TRUE(ctx.IsRangeVisible(nullptr, &left));
    EXPECT_TRUE(ctx.IsRangeVisible(&range, nullptr));
}

// The pixels come from (100 + 1000) x 0.1 = 110. A clip region is kept in device coordinates while
// PtVisible takes logical ones, so the shift of the viewport must go into the region; otherwise
// the visible strips would be off by 20 pixels.
TEST(RowRanges, ClipToRangesFollowsTheOriginAndTheViewport) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 300, 100));
    dc.SetViewportOrg(-20, 0);  // scrolled right by 20 pixels
    CScoreDrawContext ctx(nullptr);
    ctx.SetScale(10.0);
    ctx.BeginDraw(&dc, false);
    ctx.SetOriginX(1000);
    ctx.ClipToRowRanges({{100, 200}, {400, 500}});  // pixels 110..120 and 140..150
    EXPECT_FALSE(dc.PtVisible(109, 5));
    EXPECT_TRUE(dc.PtVisible(110, 5));
    EXPECT_TRUE(dc.PtVisible(119, 95));
    EXPECT_FALSE(dc.PtVisible(130, 5));
    EXPECT_TRUE(dc.PtVisible(145, 50));
    ctx.ResetClip();
    EXPECT_TRUE(dc.PtVisible(130, 5));
}

// y = 40050 is logical and falls on device row 50 of the bitmap. It lies beyond 32767, so the
// clipped strips must not end at a 16-bit limit.
TEST(RowRanges, ClipToRangesKeepsRowsFarDownAScrolledView) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 300, 100));
    dc.SetViewportOrg(0, -40000);  // scrolled 40000 pixels down
    CScoreDrawContext ctx(nullptr);
    ctx.SetScale(10.0);
    ctx.BeginDraw(&dc, false);
    ctx.ClipToRowRanges({{100, 200}});  // pixels 10..20
    EXPECT_TRUE(dc.PtVisible(15, 40050));
    EXPECT_FALSE(dc.PtVisible(25, 40050));
    ctx.ResetClip();
}

TEST(RowRanges, SetRowRangesReplacesTheCurrentRowsRanges) {
    CScoreDrawContext ctx(nullptr);
    ctx.Reset(4);
    ctx.AddPage(Page(0), 1000, 1000, 0, 0, 0, 0, 0, 0, false);
    ly::StaffRowArgs s = RowArgs(1, 0, 0, 0, true, true);
    // Without this flag IsHiddenAt would report nothing as hidden and the check at x = 5 could not
    // succeed.
    s.partlyVisible = true;
    s.visibleRanges = {{0, 10}};
    ctx.AddStaffRow(s);
    ctx.SetRowRanges({{20, 30}, {40, 50}});
    const ly::StaffRecord* r = ctx.GetCurrentStaffRecord();
    ASSERT_EQ(r->visibleRanges.size(), 2u);
    // x = 5 lay inside the first range {0, 10}. That it is hidden now shows that the new list
    // replaced the old one and was not appended to it.
    EXPECT_TRUE(CScoreDrawContext::IsHiddenAt(*r, 5));
    EXPECT_FALSE(CScoreDrawContext::IsHiddenAt(*r, 45));
}

TEST(StaffGeometryEmpty, QueriesWithoutPagesAnswerZero) {
    CScoreDrawContext ctx(nullptr);
    EXPECT_EQ(ctx.StepCodeToY(0x88000), 0);
    EXPECT_EQ(ctx.StepToY(0x08800000), 0);
    // With no staff to measure from, the answer is the selector of the own row with a step of
    // zero, not a plain 0.
    EXPECT_EQ(ctx.YToStaffPosition(10, true, 0), 0x80000 * 256);
    EXPECT_EQ(ctx.GetStaffRowRect(), CRect());
    EXPECT_EQ(ctx.PageAtPoint(CPoint(0, 0)), -1);
    ctx.AddStaffRow(RowArgs(1, 0, 0, 0, true, true));  // no page: ignored
    EXPECT_EQ(ctx.FindRow(Row(0)), std::make_pair(-1, -1));
}

}  // namespace
