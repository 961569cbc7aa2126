// The page model: lines placed on pages, staff rows of a line, horizontal passes, lookups.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/line_staff.h"
#include "drawing/part_page_list.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "drawing/score_pools.h"
#include "page_fakes.h"

namespace {

using pfakes::Bar;
using pfakes::Barline;
using pfakes::Part;

// A line of the given bars, placed on a page of the part (a new one when needed).
struct Flow {
    ScorePools pools;  // outlives the part: chunks hand their records back to it
    Part part;
    Flow(int staves, int bars) : part(staves, bars) {}

    // The part keeps ownership, and the returned pointer stays valid as more pages are added,
    // because the list holds pointers to pages.
    ScorePage* NewPage(const PageTemplate& t) {
        // The page number is the count before the insertion, so the first page is 0.
        part.pages.push_back(std::make_unique<ScorePage>(t, int(part.pages.size()), &part));
        return part.pages.back().get();
    }
    // Both ends are included. The line has its bars but no rows yet: a test either hands it to
    // AddLine or calls BuildRows itself.
    std::unique_ptr<ScoreLine> Line(int from, int to) {
        auto line = std::make_unique<ScoreLine>(&pools.staffAnchors);
        for (int b = from; b <= to; ++b) line->AppendBar(part.bars[std::size_t(b)].get());
        return line;
    }
};

// The default template is 77724 wide and 100584 high; margins of 4572 on each side leave 68580 by
// 91440.
PageTemplate Letter() {
    PageTemplate t;
    t.SetDefaults();
    return t;
}

// ---------------------------------------------------------------- placing lines

TEST(ScorePage, LinesFillAPageUntilTheyDoNotFit) {
    Flow f(2, 8);
    ScorePage* page = f.NewPage(Letter());
    int placed = 0;
    for (int b = 0; b < 8; ++b) {
        auto line = f.Line(b, b);
        // A refused line stays with the local pointer and is destroyed when the loop is left.
        if (!page->AddLine(line, f.pools)) break;
        ++placed;
    }
    // Usable height 100584 - 9144 = 91440; a line: 2 x (2286 + 4 x 609 + 2286) + 2 x 500 = 15016.
    EXPECT_EQ(page->GetLines().front()->GetHeight(), 15016);
    EXPECT_EQ(placed, 6);  // 6 x 15016 = 90096; a seventh would need 105112
    EXPECT_EQ(page->GetUsedHeight(), 90096);
    EXPECT_EQ(page->GetLines()[1]->GetTop(), 4572 + 15016);
    // The line takes the page's usable width; each bar its share.
    EXPECT_EQ(page->GetLines()[0]->GetBarAreaWidth(), 77724 - 9144);
    // With one bar in the line, its share is the whole usable width.
    EXPECT_EQ(f.part.bars[0]->GetBarWidth(), 68580);
}

TEST(ScorePage, APageBreakBarlineStartsAPageButTheFirstLineIsAlwaysTaken) {
    Flow f(1, 3);
    Barline breaking(1, 1);
    // One barline object serves both bars, so the different outcomes below come from the position
    // of the line on the page and not from the mark.
    f.part.bars[1]->startBarline = &breaking;
    f.part.bars[0]->startBarline = &breaking;
    ScorePage* page = f.NewPage(Letter());
    auto first = f.Line(0, 0);
    EXPECT_TRUE(page->AddLine(first, f.pools));  // the mark does not refuse a page's first line
    auto second = f.Line(1, 1);
    EXPECT_FALSE(page->AddLine(second, f.pools));  // it would fit
    ASSERT_TRUE(second);                           // still the caller's
    auto third = f.Line(2, 2);
    // A refusal does not close the page: bar 2 has no start barline, so its line is accepted
    // behind the first.
    EXPECT_TRUE(page->AddLine(third, f.pools));
    EXPECT_EQ(page->GetLines().size(), 2u);
}

TEST(ScorePage, AFirstLineTallerThanThePageShrinksItsGaps) {
    Flow f(1, 1);
    PageTemplate t = Letter();
    // 9144 is the top and bottom margin together.
    t.paperHeight = 9144 + 5000;  // usable 5000
    ScorePage* page = f.NewPage(t);
    auto line = f.Line(0, 0);
    // The first line on a page is taken even when it is too tall; its gaps give way instead.
    EXPECT_TRUE(page->AddLine(line, f.pools));
    // Height 2286 + 2436 + 2286 + 1000 = 8008; excess 3008 over gaps of 4572: factor 1 - 3008 / 4572.
    const LineStaff* row = page->GetLines().front()->GetFirstStaff();
    EXPECT_EQ(row->GetGapAbove(), 782);  // trunc(2286 x 0.342082...); integer maths would give 0
    EXPECT_EQ(row->GetGapBelow(), 782);
    // The sum is 5000, exactly the usable height.
    EXPECT_EQ(page->GetLines().front()->GetHeight(), 782 + 2436 + 782 + 1000);
}

TEST(ScorePage, LengthsFromADamagedFileStayWithin32Bits) {
    // Margins, indents and gaps come from the file: their sums and differences pass 32 bits.
    Flow f(1, 2);
    for (const auto& bar : f.part.bars) {
        bar->params[1] = INT32_MIN;  // left and right indent
        bar->params[2] = INT32_MIN;
        bar->GetMeasure(0)->SetParamValue(0, INT32_MIN);  // gaps above and below the staff
        bar->GetMeasure(0)->SetParamValue(1, INT32_MIN);
    }
    PageTemplate t = Letter();
    // The usable width would be INT32_MAX + 2^31 + 1, far beyond the range, and has to stop at
    // INT32_MAX instead of wrapping to a negative value.
    t.paperWidth = INT32_MAX;
    t.leftMargin = INT32_MIN;
    t.rightMargin = -1;
    t.topMargin = -10000;
    ScorePage* page = f.NewPage(t);
    EXPECT_EQ(page->GetUsableWidth(), INT32_MAX);
    for (int b = 0; b < 2; ++b) {
        auto line = f.Line(b, b);
        // Both lines are accepted, since a height held at the lower limit cannot overfill the
        // page.
        EXPECT_TRUE(page->AddLine(line, f.pools)) << b;
    }
    // Subtracting the two negative indents would widen the area further; it stays at the upper
    // limit.
    EXPECT_EQ(page->GetLines().front()->GetBarAreaWidth(), INT32_MAX);
    // Two gaps of INT32_MIN sum to -2^32, which would wrap to 0 in 32 bits; the height stops at
    // the lower limit.
    EXPECT_EQ(page->GetLines().front()->GetHeight(), INT32_MIN);
    EXPECT_EQ(page->GetUsedHeight(), INT32_MIN);
    page->FitHeightToContent();
    // The margins add -10000 + 4572, so the paper height would fall below the limit and is held
    // there.
    EXPECT_EQ(page->GetTemplate().paperHeight, INT32_MIN);
}

TEST(ScoreLine, ShrinkGapsDoesNothingWhenTheGapsCannotAbsorbTheExcess) {
    Flow f(1, 1);
    auto line = f.Line(0, 0);
    // The row and its gaps exist only after BuildRows, so this has to come before ShrinkGaps.
    line->BuildRows(f.pools);
    // The gaps hold 2 x 2286 = 4572. One unit more than that leaves them untouched rather than
    // partly shrunk.
    line->ShrinkGaps(4573);
    EXPECT_EQ(line->GetFirstStaff()->GetGapAbove(), 2286);
    // An excess equal to the gaps is still absorbed and takes both down to 0.
    line->ShrinkGaps(4572);
    EXPECT_EQ(line->GetFirstStaff()->GetGapAbove(), 0);
}

// ---------------------------------------------------------------- rows

TEST(ScoreLine, RowsForShownStavesOnly) {
    Flow f(3, 2);
    f.part.bars[0]->GetMeasure(1)->SetShown(false);
    f.part.bars[1]->GetMeasure(1)->SetShown(false);
    f.part.bars[1]->GetMeasure(2)->SetShown(false);  // shown in one bar: the row exists
    auto line = f.Line(0, 1);
    line->BuildRows(f.pools);
    ASSERT_EQ(line->GetRows().size(), 2u);
    EXPECT_EQ(line->GetRows()[0]->GetStaffNumber(), 0);
    EXPECT_EQ(line->GetRows()[1]->GetStaffNumber(), 2);
    // The row spans both bars, including the one whose own measure is hidden.
    EXPECT_EQ(line->GetRows()[1]->GetMeasures().size(), 2u);
    EXPECT_FALSE(f.part.bars[0]->GetMeasure(1)->IsShownInLine());
    // Being shown in the line follows the row: this measure was hidden by itself, but staff 2 has
    // a row because of bar 0.
    EXPECT_TRUE(f.part.bars[1]->GetMeasure(2)->IsShownInLine());
    EXPECT_EQ(line->GetRows()[0]->GetFlags(), 7u);  // the staff's bracketing, member bit set
    // BuildRows also passes the line distance of 609 on to the measures.
    EXPECT_EQ(f.part.bars[0]->GetMeasure(0)->GetUnitSpace(), 609);
}

TEST(ScoreLine, AllStavesHiddenStillGiveOneRow) {
    Flow f(3, 1);
    // Staff 0 becomes an ossia, so the fallback has to step over it to staff 1.
    f.part.staves[0]->ossia_ = 1;
    for (int i = 0; i < 3; ++i) f.part.bars[0]->GetMeasure(i)->SetShown(false);
    auto line = f.Line(0, 0);
    line->BuildRows(f.pools);
    ASSERT_EQ(line->GetRows().size(), 1u);
    EXPECT_EQ(line->GetRows()[0]->GetStaffNumber(), 1);  // the first staff that is not an ossia
}

TEST(ScoreLine, OnlyOssiaStavesFallBackToTheFirstStaff) {
    Flow f(2, 1);
    // Two different non-zero kinds: neither staff counts as normal, so GetNormalStaffIndex(0)
    // returns 2, the staff count, which names no staff.
    f.part.staves[0]->ossia_ = 1;
    f.part.staves[1]->ossia_ = 2;
    for (int i = 0; i < 2; ++i) f.part.bars[0]->GetMeasure(i)->SetShown(false);
    auto line = f.Line(0, 0);
    line->BuildRows(f.pools);
    ASSERT_EQ(line->GetRows().size(), 1u);
    EXPECT_EQ(line->GetRows()[0]->GetStaffNumber(), 0);
}

TEST(ScoreLine, RowYAndHeight) {
    Flow f(2, 1);
    f.part.bars[0]->params[ly::kBarHeaderGap] = 300;
    // Parameter 0 of a measure is the gap above its staff: 1000 here replaces the default 2286 for
    // the second row.
    f.part.bars[0]->GetMeasure(1)->SetParamValue(0, 1000);
    auto line = f.Line(0, 0);
    ScorePage* page = f.NewPage(Letter());
    // The title and credits heights move the rows down but are no part of the line's own height.
    page->SetHeaderHeights(4572, 3048);
    ASSERT_TRUE(page->AddLine(line, f.pools));
    ScoreLine* l = page->GetLines().front().get();
    // top margin + title + credits + header gap + top gap + own gap above
    EXPECT_EQ(l->GetStaffRowY(l->GetRows()[0].get()), 4572 + 4572 + 3048 + 300 + 500 + 2286);
    EXPECT_EQ(l->GetStaffRowY(l->GetRows()[1].get()),
              4572 + 4572 + 3048 + 300 + 500 + 2286 + 2436 + 2286 + 1000);
    EXPECT_EQ(l->GetHeight(), 300 + 1000 + (2286 + 2436 + 2286) + (1000 + 2436 + 2286));
}

// ---------------------------------------------------------------- horizontal passes

TEST(ScoreLine, OpeningPassMakesRoomForClefKeyTimeAndRepeats) {
    Flow f(1, 3);
    // Kind 4 is laid out as a start repeat and gets extra room after the barline.
    Barline repeat(4);
    f.part.bars[1]->startBarline = &repeat;
    // Makes the bar report a time signature width of 2 x 609.
    f.part.bars[1]->ownTime = true;
    auto line = f.Line(0, 2);
    line->BuildRows(f.pools);
    line->LayOutBars();
    const auto& e = line->GetBarEntries();
    const std::int32_t h = 609;
    // Half the line distance, truncated: 609 / 2 = 304.
    EXPECT_EQ(e[0].opening, 304);
    EXPECT_EQ(e[0].afterBarline, 304);  // no clef in the measures
    EXPECT_EQ(e[0].contentStart, 304);
    // The halves are truncated one by one, so this is 304 + 304 + 609 = 1217 and not 1218.
    EXPECT_EQ(e[1].afterBarline, 304 + 304 + h);  // a start repeat
    // The values accumulate from left to right: the time signature adds 1218 to 1217, giving 2435.
    EXPECT_EQ(e[1].afterTime, 304 + 304 + h + 2 * h);
    // The pass stores its result in the bar too, through SetContentInset.
    EXPECT_EQ(f.part.bars[1]->inset, e[1].contentStart);
    EXPECT_EQ(e[2].contentStart, 304);
}

TEST(ScoreLine, ALineOpeningOnARepeatGetsRoomAfterTheSignatures) {
    Flow f(1, 1);
    Barline repeat(7);
    f.part.bars[0]->startBarline = &repeat;
    auto line = f.Line(0, 0);
    line->BuildRows(f.pools);
    line->LayOutBars();
    const auto& e = line->GetBarEntries()[0];
    EXPECT_EQ(e.afterTime, 304 + 609);
    // In the middle of a line the repeat's room comes before the time signature; on the line's
    // first bar another 2 x 609 follows it, so the content starts at 2131. The plain first bar in
    // the test above starts at 304.
    EXPECT_EQ(e.contentStart, 304 + 609 + 2 * 609);
}

TEST(ScoreLine, ClosingPassReservesRoomForACourtesyTimeSignature) {
    Flow f(1, 3);
    for (auto& b : f.part.bars) {
        b->hasTime = true;
        b->time = {4, 4, true};
    }
    // Bar 2 lies outside the line of bars 0 and 1. The closing pass looks past the line's end and
    // finds the change from 4/4 to 3/4 there.
    f.part.bars[2]->time = {3, 4, true};
    auto line = f.Line(0, 1);
    line->BuildRows(f.pools);
    line->LayOutBars();
    const auto& e = line->GetBarEntries();
    // ownTime is false on these bars, so the fake's GetTimeSignatureWidth returns 0 and cannot be
    // the source of this room.
    EXPECT_EQ(e[1].timeReserve, 2 * 609);
    EXPECT_EQ(e[1].endReserve, 2 * 609);
    EXPECT_EQ(f.part.bars[1]->endReserve, 2 * 609);
    // Bar 0 is followed by an equal metre inside the line and reserves nothing.
    EXPECT_EQ(f.part.bars[0]->endReserve, 0);
    // A restated equal metre is no change; a change without its courtesy flag reserves nothing.
    f.part.bars[2]->time = {4, 4, true};
    // Laying out again needs no new rows, and the earlier reserve of 1218 must be replaced, not
    // kept.
    line->LayOutBars();
    EXPECT_EQ(line->GetBarEntries()[1].endReserve, 0);
    f.part.bars[2]->time = {3, 4, false};
    line->LayOutBars();
    EXPECT_EQ(line->GetBarEntries()[1].endReserve, 0);
}

// ---------------------------------------------------------------- measures under x

TEST(LineStaff, MeasureAtOffset) {
    Flow f(1, 3);
    auto line = f.Line(0, 2);
    // LayOutBars is left out on purpose here: the bars keep their nominal widths, so the
    // boundaries fall at 20000 and 40000.
    line->BuildRows(f.pools);
    const LineStaff& row = *line->GetFirstStaff();  // three bars of 20000
    struct Case {
        std::int32_t x;
        bool clamp;
        int measure;  // -1: none
        std::int32_t offset;
    };
    const Case cases[] = {
        {100, false, 0, 100},    {20001, false, 1, 1},    {20000, false, -1, 0},  // a boundary without clamp
        {20000, true, 1, 0},     {0, true, 0, 0},         {-5, true, 0, -5},      // boundaries go right
        {60000, true, 2, 20000}, {70000, true, 2, 30000}, {-5, false, -1, 0},
    };
    for (const Case& c : cases) {
        // A start value that no case expects, so an offset that was never written shows up as a
        // failure.
        std::int32_t offset = -99;
        CMeasure* m = row.MeasureAtOffset(c.x, offset, c.clamp);
        // Where no measure is found the offset is not compared; the 0 in those cases is a filler.
        if (c.measure < 0) {
            EXPECT_EQ(m, nullptr) << c.x;
            continue;
        }
        EXPECT_EQ(m, f.part.bars[std::size_t(c.measure)]->GetMeasure(0)) << c.x << " clamp " << c.clamp;
        // With clamp, the offset may lie outside the measure: x = 70000 gives the last bar, which
        // starts at 40000, and an offset of 30000.
        EXPECT_EQ(offset, c.offset) << c.x << " clamp " << c.clamp;
    }
}

// ---------------------------------------------------------------- navigation

struct TwoPages : ::testing::Test {
    Flow f{1, 4};
    ScorePage* p0 = nullptr;
    ScorePage* p1 = nullptr;
    // Puts bars 0 and 1 on the first page and bars 2 and 3 on the second, one bar to a line. Room
    // is left on the first page, so the split is the test's choice and not a page overflow.
    void SetUp() override {
        p0 = f.NewPage(Letter());
        p1 = f.NewPage(Letter());
        for (int b = 0; b < 2; ++b) {
            auto l = f.Line(b, b);
            ASSERT_TRUE(p0->AddLine(l, f.pools));
        }
        for (int b = 2; b < 4; ++b) {
            auto l = f.Line(b, b);
            ASSERT_TRUE(p1->AddLine(l, f.pools));
        }
    }
    // Reads the line back from its page, which holds it once AddLine has accepted it.
    ScoreLine* L(ScorePage* p, int i) { return p->GetLines()[std::size_t(i)].get(); }
};

TEST_F(TwoPages, LineNavigationAcrossPages) {
    // The flag decides whether the search may leave the page; without it the last line has no next
    // one.
    EXPECT_EQ(p0->GetNextLine(L(p0, 1), true), L(p1, 0));
    EXPECT_EQ(p0->GetNextLine(L(p0, 1), false), nullptr);
    EXPECT_EQ(p1->GetNextLine(L(p1, 1), true), nullptr);  // the part's last line
    EXPECT_EQ(p1->GetPrevLine(L(p1, 0), true), L(p0, 1));
    EXPECT_EQ(p0->GetPrevLine(L(p0, 0), true), nullptr);
    // A null line stands for a position outside the page: going back gives its last line, going
    // forward its first.
    EXPECT_EQ(p0->GetPrevLine(nullptr, false), L(p0, 1));
    EXPECT_EQ(p0->GetNextLine(nullptr, false), L(p0, 0));
    EXPECT_EQ(L(p1, 0)->GetPrev(), L(p0, 1));
    // A line of another page: the next is this page's first, the previous is none.
    EXPECT_EQ(p0->GetNextLine(L(p1, 1), true), L(p0, 0));
    EXPECT_EQ(p0->GetPrevLine(L(p1, 1), true), nullptr);
    EXPECT_TRUE(L(p0, 0)->ShowsStaffNames());
    // Being first on its page is not enough; this line has the first page's lines before it.
    EXPECT_FALSE(L(p1, 0)->ShowsStaffNames());
    EXPECT_TRUE(L(p1, 1)->IsLastOnPage());
}

TEST_F(TwoPages, LinesOfBars) {
    std::vector<ScoreLine*> lines = {L(p0, 0), L(p0, 1), L(p1, 0), L(p1, 1)};
    EXPECT_EQ(FindLineOfBarNumber(lines, 2), L(p1, 0));
    // Bar 9 lies past the last line, and the search answers null instead of settling for the
    // nearest line.
    EXPECT_EQ(FindLineOfBarNumber(lines, 9), nullptr);
    EXPECT_EQ(FindLineOfBarNumber({}, 0), nullptr);
    EXPECT_EQ(FindLineOfBar(lines, f.part.bars[3].get()), L(p1, 1));
}

// ---------------------------------------------------------------- rows under a point

// Scale 10: spacing trunc(609 x 0.1) = 60 pixels.
struct Geometry : TwoPages {
    CScoreDrawContext ctx{nullptr};
    // One pixel more above the second line, so that a point can lie halfway between lines.
    Geometry() { f.part.bars[1]->params[ly::kBarHeaderGap] = 10; }
    // The base SetUp creates the pages, so it runs first. The scale and the reset come before the
    // geometry updates, and the row updates after the page updates, because the expected pixel
    // values depend on this scale.
    void SetUp() override {
        TwoPages::SetUp();
        ctx.SetScale(10.0);
        ctx.Reset(1);
        p0->UpdateGeometry(ctx);
        p1->UpdateGeometry(ctx);
        p0->UpdateRowGeometry(ctx);
        p1->UpdateRowGeometry(ctx);
    }
    // Returns the top staff line in pixels. It also makes the row the context's current staff,
    // which stays selected afterwards.
    std::int32_t TopLine(LineStaff* row) {
        ctx.SelectStaff(row);
        return ctx.GetCurrentStaffRecord()->top;
    }
};

TEST_F(Geometry, RowsAreRegisteredWithTheContext) {
    LineStaff* row = L(p0, 0)->GetFirstStaff();
    EXPECT_EQ(ctx.FindRow(row), std::make_pair(0, 0));
    // Page 0 at y 3600; top margin, top gap, gap above: 3600 + 4572 + 500 + 2286 = 10958 units.
    EXPECT_EQ(TopLine(row), 1095);
    // The x values are in layout units, while the record's top above is in pixels.
    EXPECT_EQ(row->GetLeftX(), 3600 + 4572);
    EXPECT_EQ(row->GetRightX(), 3600 + 4572 + 68580);
    // The pixel position turned back into units: 10958 became pixel 1095, and 1095 x 10 = 10950,
    // so the remainder of 8 is gone.
    EXPECT_EQ(row->GetTopY(), 10950);
}

TEST_F(Geometry, FindRowAtTheTopLineEdges) {
    LineStaff* row = L(p0, 0)->GetFirstStaff();
    const std::int32_t top = TopLine(row);
    // These points combine an x in layout units with a y in pixels, matching GetLeftX and the
    // staff record.
    const std::int32_t x = row->GetLeftX() + 10;
    LineStaff* found = nullptr;
    ScoreLine* line = nullptr;
    EXPECT_TRUE(p0->FindRowAt(POINT{x, top}, ctx, found, line));  // on the top line
    EXPECT_EQ(found, row);
    EXPECT_EQ(line, L(p0, 0));
    EXPECT_FALSE(p0->FindRowAt(POINT{x, top - 30}, ctx, found, line));  // a step above it
    // Four spaces of 60 pixels separate the top line from the bottom one; 270 is half a space
    // beyond and misses.
    EXPECT_TRUE(p0->FindRowAt(POINT{x, top + 240}, ctx, found, line));  // the bottom line
    EXPECT_FALSE(p0->FindRowAt(POINT{x, top + 270}, ctx, found, line));
    EXPECT_FALSE(p0->FindRowAt(POINT{row->GetLeftX() - 1, top}, ctx, found, line));  // left of it
}

TEST_F(Geometry, NearestRow) {
    LineStaff* row = nullptr;
    ScoreLine* line = nullptr;
    const std::int32_t x = L(p0, 0)->GetFirstStaff()->GetLeftX() + 10;
    const std::int32_t top1 = TopLine(L(p0, 1)->GetFirstStaff());
    // Five pixels above the second line's staff, and far below the first one.
    EXPECT_TRUE(p0->FindNearestRow(POINT{x, top1 - 5}, ctx, row, line));
    EXPECT_EQ(line, L(p0, 1));
    // Far away: squares beyond 32 bits still order the lines.
    EXPECT_TRUE(p0->FindNearestRow(POINT{-2000000000, 2000000000}, ctx, row, line));
    EXPECT_EQ(line, L(p0, 1));
    // Equal distances: the earlier line wins.
    const std::int32_t bottom0 = TopLine(L(p0, 0)->GetFirstStaff()) + 240;
    // An odd sum would have no whole pixel halfway. The first staff ends at 1095 + 240 = 1335 and
    // the second begins at 1897, so the point lies at 1616, 281 from both.
    ASSERT_EQ((bottom0 + top1) % 2, 0);
    EXPECT_TRUE(p0->FindNearestRow(POINT{x, (bottom0 + top1) / 2}, ctx, row, line));
    EXPECT_EQ(line, L(p0, 0));
}

TEST(ScorePage, NearestRowOnAPageWithoutLinesFindsNone) {
    Flow f(1, 1);
    ScorePage* page = f.NewPage(Letter());
    CScoreDrawContext ctx(nullptr);
    // Non-null start values that are never dereferenced: they prove that a failed search clears
    // both outputs.
    LineStaff* row = reinterpret_cast<LineStaff*>(1);
    ScoreLine* line = reinterpret_cast<ScoreLine*>(1);
    EXPECT_FALSE(page->FindNearestRow(POINT{0, 0}, ctx, row, line));
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(line, nullptr);
}

// ---------------------------------------------------------------- staff anchors

TEST(ScoreLine, StaffAnchorsOfHiddenStavesLieBetweenTheirNeighbours) {
    Flow f(4, 1);
    f.part.bars[0]->GetMeasure(1)->SetShown(false);
    f.part.bars[0]->GetMeasure(3)->SetShown(false);
    f.part.staves[2]->ossia_ = 0;
    auto line = f.Line(0, 0);
    line->BuildRows(f.pools);
    line->BuildStaffAnchors();
    ASSERT_EQ(line->GetStaffAnchors().size(), 4u);
    // The line stores pool indices, so a position is read through the pool.
    auto y = [&](int i) { return f.pools.staffAnchors[line->GetStaffAnchors()[std::size_t(i)]].y; };
    // Rows for staves 0 and 2: y 0 and 2436 + 2286 + 2286 = 7008; T = 7008 + 2436 + 2286 = 11730.
    EXPECT_EQ(y(0), 0);
    EXPECT_EQ(y(2), 7008);
    // One hidden staff between two rows splits their distance into two parts and takes the middle,
    // 3504.
    EXPECT_EQ(y(1), 0 + (7008 - 0) / 2 * 1);
    // Below the last row, T serves as the lower neighbour: 7008 + 2361 = 9369.
    EXPECT_EQ(y(3), 7008 + (11730 - 7008) / 2 * 1);
    // An anchor of a hidden staff has a position but no row.
    EXPECT_EQ(f.pools.staffAnchors[line->GetStaffAnchors()[1]].row, nullptr);
    const std::int32_t free = f.pools.staffAnchors.GetFreeCount();
    line->FreeStaffAnchors();
    // The four anchors go back to the pool, one for each staff, hidden or shown.
    EXPECT_EQ(f.pools.staffAnchors.GetFreeCount(), free + 4);
}

TEST(ScoreLine, OssiaStavesKeepNoAnchor) {
    Flow f(2, 1);
    // The staff's measure stays shown, so its ossia kind alone keeps it without an anchor.
    f.part.staves[1]->ossia_ = 2;
    auto line = f.Line(0, 0);
    line->BuildRows(f.pools);
    line->BuildStaffAnchors();
    EXPECT_EQ(line->GetStaffAnchors().size(), 1u);
}

}  // namespace
