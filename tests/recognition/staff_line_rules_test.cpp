// The rules of staff detection one at a time, on small pages and hand-made records: extents with
// bridged gaps, duplicate lines, lone lines, a black border, trimming candidates, the skew
// measure, the column clean-up and the staff lines at an x.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"

namespace staff_line_rules_test {

using lytest::SyntheticPage;

// A page's run lists in a recogniser at 300 dpi, without the staff stage.
class RulePage {
public:
    explicit RulePage(const ly::RasterImage* ink) : page_(ly::NewEmptyImage()) {
        ly::CopyImage(page_, ink);
        ToRecognitionPage(page_);
        PageImageDesc desc;
        DescribeRecognitionPage(page_, &desc);
        recognizer.SetResolution(300);
        recognizer.SetImageDescription(desc);
        BuildRunImages(&recognizer.Rle(), desc, ly::GetImageBits(page_));
    }
    ~RulePage() { ly::FreeImage(page_); }
    RulePage(const RulePage&) = delete;
    RulePage& operator=(const RulePage&) = delete;

    const std::int16_t* Row(int y) const { return recognizer.Rle().FindRow(y); }
    CPageRecognizer recognizer;

private:
    ly::RasterImage* page_;
};

TEST(StaffLineRules, ExtentsBridgeShortGapsByTheRunsBesideThem) {
    // at 300 dpi: runs longer than 37 stand alone; a gap left of a short run joins it up to 17,
    // a gap between runs twice its size up to 8
    struct Case {
        std::vector<std::pair<int, int>> runs;  // after two little runs that are never bridged
        int x;
        int length, end;
    };
    const Case cases[] = {
        {{{100, 200}, {208, 300}}, 204, 200, 300},  // a gap of 8 between long runs
        {{{100, 200}, {209, 300}}, 204, 0, 209},    // a gap of 9 is not bridged
        {{{100, 130}, {147, 177}}, 160, 77, 177},   // a gap of 17 left of a short run
        {{{100, 130}, {148, 178}}, 160, 30, 178},   // a gap of 18 is too wide
        {{{100, 160}, {177, 237}}, 200, 60, 237},   // a long run stands alone
        {{{100, 130}, {136, 166}}, 110, 66, 166},   // a short run joins its neighbour right
    };
    for (const Case& c : cases) {
        SyntheticPage sheet(1200, 8);
        sheet.FillRect(0, 2, 2, 3);
        sheet.FillRect(4, 2, 6, 3);
        for (const auto& [from, to] : c.runs) sheet.FillRect(from, 2, to, 3);
        sheet.FillRect(1000, 2, 1002, 3);  // two more runs: bridging is not at the row's end
        sheet.FillRect(1004, 2, 1006, 3);
        RulePage page(sheet.image());
        int end = 0;
        EXPECT_EQ(page.recognizer.BridgedRunAt(page.Row(2), c.x, &end), c.length)
            << c.x << " " << c.runs[1].first;
        EXPECT_EQ(end, c.end) << c.x << " " << c.runs[1].first;
    }
    // the first two runs of a row are never bridged; beyond the page there is nothing
    SyntheticPage sheet(1200, 8);
    sheet.FillRect(100, 2, 200, 3);
    sheet.FillRect(205, 2, 300, 3);
    RulePage page(sheet.image());
    int end = 0;
    EXPECT_EQ(page.recognizer.BridgedRunAt(page.Row(2), 150, &end), 100);
    EXPECT_EQ(page.recognizer.BridgedRunAt(page.Row(2), 202, &end), 0);
    EXPECT_EQ(page.recognizer.BridgedRunAt(page.Row(2), 1300, &end), 0);
    EXPECT_EQ(page.recognizer.RunAt(page.Row(2), 250, &end), 95);
    EXPECT_EQ(end, 300);
    EXPECT_EQ(page.recognizer.RunAt(page.Row(2), 202, &end), 0);
    EXPECT_EQ(end, 205);
}

// A line list of LINES (left x, y, right x), each line's ends on its own row.
StaffLineList Lines(const std::vector<std::array<int, 3>>& lines) {
    StaffLineList list{};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        StaffLineRecord& r = list.Line(static_cast<int>(i) + 1);
        r.leftX = static_cast<std::int16_t>(lines[i][0]);
        r.rightX = static_cast<std::int16_t>(lines[i][2]);
        r.leftY = r.rightY = r.y = r.topY = static_cast<std::int16_t>(lines[i][1]);
        r.centralLeft = 1140;
        r.centralRight = 1340;
    }
    list.header.count = static_cast<std::int16_t>(lines.empty() ? 0 : lines.size() + 1);
    return list;
}

TEST(StaffLineRules, DuplicatesMergeIntoTheLongerAndLoneLinesGo) {
    SyntheticPage blank(2480, 400);
    RulePage page(blank.image());
    // no distance to measure: the merge distance falls back to 11 pixels at 300 dpi
    StaffLineList two = Lines({{300, 100, 2000}, {200, 102, 2100}});
    EXPECT_EQ(page.recognizer.MergeDuplicateLines(&two), 2);
    EXPECT_EQ(two.header.mergeDistance, 11);
    EXPECT_EQ(two.Line(1).leftX, 200);  // the longer one stays

    // a stave's lines 20 apart: three quarters of that, and nothing merges
    StaffLineList stave = Lines({{200, 100, 2200}, {200, 120, 2200}, {200, 140, 2200}, {200, 160, 2200}});
    EXPECT_EQ(page.recognizer.MergeDuplicateLines(&stave), 5);
    EXPECT_EQ(stave.header.mergeDistance, 15);

    // the spacing of the page, and lines standing alone dropped
    StaffLineList lone = Lines({{200, 10, 2200},
                                {200, 300, 2200},
                                {200, 320, 2200},
                                {200, 340, 2200},
                                {200, 360, 2200},
                                {200, 380, 2200},
                                {200, 400, 2200},
                                {200, 600, 2200},
                                {200, 900, 2200}});
    EXPECT_EQ(page.recognizer.DropIsolatedLines(&lone), 7);
    EXPECT_EQ(lone.header.spacing, 20);  // five neighbours 20 apart make a spacing, four would not
    EXPECT_EQ(lone.Line(1).y, 300);
    EXPECT_EQ(lone.Line(6).y, 400);
    StaffLineList single = Lines({{200, 300, 2200}});
    EXPECT_EQ(page.recognizer.DropIsolatedLines(&single), 0);
}

TEST(StaffLineRules, ABlackBorderAtTheTopIsSkippedButNotInTheMiddle) {
    SyntheticPage top(2480, 1754);
    top.FillRect(0, 0, 2480, 30);  // the scanner's edge
    for (int y : {500, 520, 540, 560, 580}) top.FillRect(200, y, 2200, y + 2);
    RulePage a(top.image());
    StaffLineList lines{};
    EXPECT_EQ(a.recognizer.FindLongRuns(&lines), 6);  // five lines + 1
    EXPECT_EQ(lines.Line(1).y, 500);

    SyntheticPage middle(2480, 1754);
    middle.FillRect(0, 800, 2480, 803);
    RulePage b(middle.image());
    StaffLineList found{};
    EXPECT_EQ(b.recognizer.FindLongRuns(&found), 2);
    EXPECT_EQ(found.Line(1).y, 800);
}

// A candidate of lines in slots 4 on: (first x, last x) each, a spacing of 20 from row 200.
StaveCandidate Candidate(const std::vector<std::pair<int, int>>& lines) {
    StaveCandidate c;
    std::memset(&c, 0, sizeof c);
    c.header.firstSlot = 4;
    c.header.endSlot = static_cast<std::int16_t>(4 + lines.size());
    c.header.spacing = 20;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        CandidateLine& l = c.Slot(4 + static_cast<int>(i));
        l.w[0] = 18;
        l.w[1] = 26;
        const int y = 200 + 20 * static_cast<int>(i);
        const int xs[4] = {lines[i].first, 1140, 1340, lines[i].second};
        for (int p = 0; p < 4; ++p) {
            l.w[18 + 2 * p] = static_cast<std::int16_t>(xs[p]);
            l.w[19 + 2 * p] = static_cast<std::int16_t>(y);
        }
    }
    return c;
}

TEST(StaffLineRules, CandidatesLoseTheirShorterOuterLinesAndWidenByVirtualOnes) {
    SyntheticPage blank(2480, 1754);
    RulePage page(blank.image());
    struct Case {
        std::vector<std::pair<int, int>> lines;
        int first, end;
    };
    const std::pair<int, int> full{200, 2200}, shorter{300, 2200};
    const Case cases[] = {
        {{shorter, full, full, full, full, full}, 5, 10},           // the first is shorter
        {{full, full, full, full, full, shorter}, 4, 9},            // the last is shorter
        {{full, full, full, full, full, full, full, full}, 5, 10},  // eight equal: both, then the last
        {{full, full, full, full, full}, 4, 9},                     // five stay
    };
    for (const Case& c : cases) {
        StaveCandidate candidate = Candidate(c.lines);
        EXPECT_EQ(page.recognizer.TrimStaveCandidate(&candidate, 0), 5);
        EXPECT_EQ(candidate.header.firstSlot, c.first) << c.lines.size();
        EXPECT_EQ(candidate.header.endSlot, c.end) << c.lines.size();
    }
    // widened: one virtual line a spacing above and below, short and at the page's middle
    StaveCandidate five = Candidate({full, full, full, full, full});
    page.recognizer.TrimStaveCandidate(&five, 1);
    ASSERT_EQ(five.Lines(), 7);
    EXPECT_EQ(five.FirstLine().Y(1), 180);
    EXPECT_EQ(five.LastLine().Y(1), 300);
    EXPECT_EQ(five.FirstLine().FirstX(), 2480 / 2 - 40);
    EXPECT_EQ(five.FirstLine().LastX(), 2480 / 2 + 40);
}

// A page's stave list made by hand: staves of LENGTH with their top line's drift.
class HandStaves : public ::testing::Test {
protected:
    HandStaves() : sheet_(2480, 1754) {
        sheet_.AddStave(200, 500, 2200, 20, 2);  // one stave, so that the stage makes its list
        page_ = std::make_unique<lytest::StaffPage>(sheet_.image());
    }
    StaveList* List() { return page_->recognizer().Staves(); }
    void SetStaves(const std::vector<std::pair<int, int>>& lengthAndDrift) {
        StaveList* list = List();
        std::memset(list->staves, 0, sizeof list->staves);
        list->count = static_cast<int>(lengthAndDrift.size());
        for (std::size_t s = 0; s < lengthAndDrift.size(); ++s) {
            StaveRecord& r = list->staves[s];
            r.startX = 100;
            r.endX = 100 + lengthAndDrift[s].first;
            r.columnCount = 2;
            r.columns[0] = {r.startX, {100, 120, 140, 160, 180}};
            r.columns[1] = {r.endX, {100 + lengthAndDrift[s].second, 0, 0, 0, 0}};
        }
    }
    SyntheticPage sheet_;
    std::unique_ptr<lytest::StaffPage> page_;
};

TEST_F(HandStaves, TheSkewMeasureTakesTheLongStavesDrift) {
    struct Case {
        std::vector<std::pair<int, int>> staves;
        int skew;
    };
    const Case cases[] = {
        {{{1000, 20}, {1000, 20}, {1000, 20}}, 50},                         // 20 pixels down over 1,000
        {{{1000, -20}, {1000, -20}}, -50},                                  // up
        {{{1000, 15}, {1000, -15}, {2000, 0}}, 0},                          // level within 15 pixels
        {{{700, 30}, {1000, 20}, {1000, 20}, {1000, 20}, {1000, 20}}, 50},  // a short stave is level
        {{{700, 30}, {1000, 20}}, 0},                         // one level stave against one down
        {{{1000, 20}, {1000, 20}, {1000, 0}, {1000, 0}}, 0},  // two level staves against two down
    };
    for (const Case& c : cases) {
        SetStaves(c.staves);
        EXPECT_EQ(page_->recognizer().MeasureSkew(), c.skew) << c.staves.size();
        EXPECT_EQ(List()->skew, c.skew);
    }
}

TEST_F(HandStaves, ColumnsThatGoBackAreDroppedAndLinesAreReadBetweenColumns) {
    SetStaves({{1000, 0}});
    StaveRecord& r = List()->staves[0];
    r.columnCount = 5;
    const int xs[5] = {100, 600, 600, 400, 1100};
    for (int c = 0; c < 5; ++c) r.columns[c] = {xs[c], {100 + c, 120, 140, 160, 180}};
    page_->recognizer().DropBackwardColumns();
    ASSERT_EQ(r.columnCount, 3);
    EXPECT_EQ(r.columns[1].x, 600);
    EXPECT_EQ(r.columns[2].x, 1100);
    EXPECT_EQ(r.columns[2].y[0], 104);
    EXPECT_EQ(r.columns[3].x, 0);
    EXPECT_EQ(r.endX, 1100);

    std::int32_t ys[5];
    int x = 350;
    EXPECT_EQ(page_->recognizer().GetStaffLinesAt(&x, ys, r), 1);
    EXPECT_EQ(x, 350);
    EXPECT_EQ(ys[0], 100);  // halfway from 100 to 101, truncated
    x = 850;
    page_->recognizer().GetStaffLinesAt(&x, ys, r);
    EXPECT_EQ(ys[0], 102);  // halfway from 101 to 104
    x = 50;
    EXPECT_EQ(page_->recognizer().GetStaffLinesAt(&x, ys, r), 0);
    EXPECT_EQ(x, 100);  // the first column, its x too
    EXPECT_EQ(ys[4], 180);
}

}  // namespace staff_line_rules_test
