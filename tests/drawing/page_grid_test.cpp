// The page model over a real grid of staves, bars and barlines.
#include <gtest/gtest.h>

#include <memory>

#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "drawing/score_pools.h"
#include "tests/score/grid_fixture.h"

namespace {

struct GridPage : ::testing::Test {
    ScorePools pools;  // outlives the grid: chunks hand their records back to it
    gridtest::Grid grid{2, 6};

    std::unique_ptr<ScoreLine> Line(int from, int to) {
        auto line = std::make_unique<ScoreLine>(&pools.staffAnchors);
        for (int b = from; b <= to; ++b) line->AppendBar(grid.Bar(b));
        return line;
    }
};

TEST_F(GridPage, LinesOfRealBarsAndABarlineThatStartsAPage) {
    PageTemplate letter;
    letter.SetDefaults();
    ScorePage page(letter, 0, nullptr);
    auto first = Line(0, 2);
    ASSERT_TRUE(page.AddLine(first, pools));
    const ScoreLine& line = *page.GetLines().front();
    ASSERT_EQ(line.GetRows().size(), 2u);
    EXPECT_EQ(line.GetRows()[1]->GetStaff(), grid.Staff(1));
    EXPECT_EQ(line.GetRows()[0]->GetMeasures().size(), 3u);
    // The bars share the page's usable width; the passes set their insets.
    EXPECT_EQ(grid.Bar(0)->GetBarWidth(), (77724 - 9144) / 3);
    EXPECT_EQ(grid.Bar(1)->GetLeftInset(), line.GetBarEntries()[1].contentStart);
    // A page-break mark on the next line's first barline refuses the line although it fits.
    grid.Bar(3)->GetStartBarline()->SetParam(CBarlineChunk::kParamBreakMark, CBarlineChunk::kPageBreak);
    auto second = Line(3, 5);
    EXPECT_FALSE(page.AddLine(second, pools));
    grid.Bar(3)->GetStartBarline()->SetParam(CBarlineChunk::kParamBreakMark, CBarlineChunk::kNoBreakMark);
    EXPECT_TRUE(page.AddLine(second, pools));
}

TEST_F(GridPage, ARepeatBarlineOpensRoomInTheBar) {
    grid.Bar(1)->GetStartBarline()->SetKind(CBarlineChunk::kRepeatStart);
    auto line = Line(0, 2);
    line->BuildRows(pools);
    line->LayOutBars();
    const std::int32_t h = line->GetFirstStaff()->GetLineDistance();
    EXPECT_EQ(line->GetBarEntries()[1].afterBarline, h / 2 + h / 2 + h);
    EXPECT_EQ(line->GetBarEntries()[2].afterBarline, h / 2);
}

}  // namespace
