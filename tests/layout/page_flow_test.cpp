// The page flow: bars into lines, lines into pages.
#include <gtest/gtest.h>

#include "tests/layout/layout_fixture.h"

namespace {

using layouttest::LaidOut;
using Lines = std::vector<std::vector<int>>;

TEST(PageFlow, BarsFillALineUpToTheUsableWidth) {
    // 3 x 21336 = 64008 <= 68580; a fourth bar does not fit.
    LaidOut three(1, 3);
    three.Layout();
    EXPECT_EQ(three.Lines(0), (Lines{{0, 1, 2}}));
    LaidOut four(1, 4);
    four.Layout();
    EXPECT_EQ(four.Lines(0), (Lines{{0, 1, 2}, {3}}));
    // Justified: every bar of a line gets its share of the line.
    EXPECT_EQ(four.Bar(0)->GetActualWidth(), layouttest::kLetterUsable / 3);
    EXPECT_EQ(four.Bar(3)->GetActualWidth(), layouttest::kLetterUsable);
}

TEST(PageFlow, TheFirstBarsIndentsCountInTheLine) {
    LaidOut part(1, 6);
    part.Bar(0)->SetParam(1, 6705);  // as a new score's first bar
    part.Layout();
    EXPECT_EQ(part.Lines(0), (Lines{{0, 1}, {2, 3, 4}, {5}}));
}

TEST(PageFlow, KeepTogetherMarks) {
    // A mark between bars 2 and 3 joins them: measured together from bar 1 on, they move on as a
    // whole.
    LaidOut joined(1, 5);
    joined.SetBreakMark(2, CBarlineChunk::kKeepTogether);
    joined.Layout();
    EXPECT_EQ(joined.Lines(0), (Lines{{0, 1}, {2, 3, 4}}));
    // A run from the line's first bar: bar 3 stays on the full first line although it does not fit.
    LaidOut keep(1, 5);
    for (int b = 0; b < 3; ++b) keep.SetBreakMark(b, CBarlineChunk::kKeepTogether);
    keep.Layout();
    EXPECT_EQ(keep.Lines(0), (Lines{{0, 1, 2, 3}, {4}}));
    // A mark between bars 3 and 4 makes them one group: bar 3 does not fit with bar 4, so both
    // move on although bar 3 alone would fit.
    LaidOut group(1, 6);
    group.Bar(0)->SetWidth(15000);
    group.Bar(1)->SetWidth(15000);
    group.Bar(2)->SetWidth(15000);
    group.SetBreakMark(3, CBarlineChunk::kKeepTogether);
    group.Layout();
    EXPECT_EQ(group.Lines(0), (Lines{{0, 1, 2}, {3, 4, 5}}));
}

TEST(PageFlow, APageBreakMarkStartsANewPage) {
    LaidOut part(1, 5);
    part.SetBreakMark(1, CBarlineChunk::kPageBreak);
    part.Layout();
    ASSERT_EQ(part.part->GetPageCount(), 2);
    EXPECT_EQ(part.Lines(0), (Lines{{0, 1}}));
    EXPECT_EQ(part.Lines(1), (Lines{{2, 3, 4}}));
    EXPECT_EQ(part.Page(1)->GetPageIndex(), 1);
    EXPECT_EQ(part.Page(1)->GetListIndex(), 1);
    EXPECT_EQ(part.score.GetPages().size(), 2u);
}

TEST(PageFlow, TheLongViewPutsEveryBarOnOneWidePage) {
    LaidOut part(1, 10);
    part.SetBreakMark(1, CBarlineChunk::kPageBreak);
    part.Layout(true);
    ASSERT_EQ(part.part->GetPageCount(), 1);
    EXPECT_EQ(part.Lines(0).size(), 1u);
    const PageTemplate& t = part.Page(0)->GetTemplate();
    EXPECT_EQ(t.paperWidth, 10 * CSystem::kDefaultWidth + 2 * 4572);
    // The page's height fits its line; the part's own template keeps its paper.
    EXPECT_EQ(t.paperHeight, 2 * 4572 + layouttest::kRowHeight);
    EXPECT_EQ(part.part->GetPageTemplates().GetTemplate(0).paperWidth, 77724);
    part.Layout(false);
    EXPECT_EQ(part.Page(0)->GetTemplate().paperWidth, 77724);
}

TEST(PageFlow, TitleAndCreditsReserveRoomOnTheFirstPageOnly) {
    // A page takes 13 one-staff lines of 7008 (91440 usable); 11 under title and credits.
    LaidOut plain(1, 90);
    plain.Layout();
    EXPECT_EQ(plain.Page(0)->GetLines().size(), 13u);
    LaidOut headed(1, 90);
    headed.part->SetParamValue(CPart::kParamTitleShown, 1);
    headed.part->SetParamValue(CPart::kParamCreditsShown, 1);
    headed.Layout();
    EXPECT_EQ(headed.Page(0)->GetTitleHeight() + headed.Page(0)->GetCreditsHeight(), 7620);
    EXPECT_EQ(headed.Page(0)->GetLines().size(), 11u);
    EXPECT_EQ(headed.Page(1)->GetTitleHeight(), 0);
    EXPECT_EQ(headed.Page(1)->GetLines().size(), 13u);
}

TEST(PageFlow, ALineTallerThanThePageStandsAloneAndShrinks) {
    LaidOut part(14, 4);  // 14 x 7008 = 98112 > 91440
    part.Layout();
    ASSERT_EQ(part.part->GetPageCount(), 2);
    EXPECT_EQ(part.Page(0)->GetLines().size(), 1u);
    EXPECT_LE(part.Page(0)->GetLines().front()->GetHeight(), 91440);
}

TEST(PageFlow, APartWithoutBarsGetsOneEmptyPage) {
    LaidOut part(1, 0);
    part.Layout();
    ASSERT_EQ(part.part->GetPageCount(), 1);
    EXPECT_TRUE(part.Page(0)->GetLines().empty());
}

TEST(PageFlow, PaginationGoesThroughTheInstalledFlow) {
    LaidOut part(2, 7);
    const std::int32_t serial = part.score.GetLayoutSerial();
    part.score.Paginate(nullptr);
    EXPECT_EQ(part.part->GetPageCount(), 1);
    EXPECT_EQ(part.Lines(0), (Lines{{0, 1, 2}, {3, 4, 5}, {6}}));
    EXPECT_NE(part.score.GetLayoutSerial(), serial);
    // Laying out again replaces the pages.
    part.score.Paginate(part.part);
    EXPECT_EQ(part.part->GetPageCount(), 1);
    EXPECT_EQ(part.score.IndexOfPage(part.Page(0)), 0);
}

}  // namespace
