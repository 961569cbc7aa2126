// Barlines and jump marks on laid-out lines: how each rectangle appears, bar numbers, the jump
// marks' rectangles, tool tests, drag handles and drags.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/line_staff.h"
#include "drawing/score_layout.h"
#include "drawing/score_line.h"
#include "score/grid_ops.h"
#include "tests/layout/layout_fixture.h"

namespace {

using layouttest::LaidOut;

ScoreLine* LineOf(LaidOut& part, int line) { return part.Page(0)->GetLines()[std::size_t(line)].get(); }

// Every row of every line builds its rectangles and handles.
void BuildRects(LaidOut& part) {
    for (int p = 0; p < part.part->GetPageCount(); ++p)
        for (const auto& line : part.Page(p)->GetLines()) line->UpdateStaves(false);
}

std::vector<HitRect*> RectsOf(LaidOut& part, const CChunk& chunk) {
    std::vector<HitRect*> rects;
    HitRectPool& pool = ly::ScorePoolsOf(part.score).hitRects;
    for (std::int32_t i : chunk.GetHitRects()) rects.push_back(&pool[i]);
    return rects;
}

// The appearance of BARLINE for its rectangle with FLAGS (any flags when null).
ly::BarlineAppearance Appearance(LaidOut& part, const CBarlineChunk& barline, std::uint32_t flags) {
    for (HitRect* r : RectsOf(part, barline))
        if ((r->flags & (ly::kHitLineOpening | ly::kHitRepeatAfterSignatures)) == flags)
            return ly::AppearanceOf(barline, *r, *r->row->GetLine());
    ADD_FAILURE() << "no rectangle";
    return {};
}

TEST(BarlineDrawing, RepeatSignsAtTheEndsOfLines) {
    LaidOut part(2, 6);  // lines of bars 0-2 and 3-5
    part.Bar(3)->GetStartBarline()->SetKind(CBarlineChunk::kRepeatStartDouble);
    part.Layout();
    BuildRects(part);
    const CBarlineChunk& between = *part.Bar(3)->GetStartBarline();
    // Closing the first line: a double barline (the kind the context draws there).
    ly::BarlineAppearance end = Appearance(part, between, 0);
    EXPECT_TRUE(end.closing);
    EXPECT_EQ(end.kind, CBarlineChunk::kRepeatStartDouble);
    // Opening the second line: a plain line, and the repeat sign after the signatures.
    const ly::BarlineAppearance start = Appearance(part, between, ly::kHitLineOpening);
    EXPECT_TRUE(start.opening);
    EXPECT_FALSE(start.closing);
    const ly::BarlineAppearance sign = Appearance(part, between, ly::kHitRepeatAfterSignatures);
    EXPECT_EQ(sign.kind, CBarlineChunk::kRepeatStart);
    EXPECT_FALSE(sign.opening);
    EXPECT_FALSE(sign.number);
}

TEST(BarlineDrawing, BarNumbers) {
    LaidOut part(1, 6);
    part.score.RenumberAllParts();
    part.Bar(1)->GetStartBarline()->SetEndingNumbersValue(1);
    part.Layout();
    BuildRects(part);
    auto number = [&](int bar, std::uint32_t flags) {
        return Appearance(part, *part.Bar(bar)->GetStartBarline(), flags).number;
    };
    // Every measure by default, but not at a barline that starts an ending or closes a line.
    EXPECT_TRUE(number(0, ly::kHitLineOpening));
    EXPECT_FALSE(number(1, 0));
    EXPECT_TRUE(number(2, 0));
    EXPECT_FALSE(number(3, 0));  // closes the first line
    EXPECT_TRUE(number(3, ly::kHitLineOpening));
    layouttest::SetPreference(part, 8243, 1);  // every staff: at the line openings only
    EXPECT_FALSE(number(2, 0));
    EXPECT_TRUE(number(3, ly::kHitLineOpening));
    layouttest::SetPreference(part, 8241, 0);  // not the first measure
    EXPECT_FALSE(number(0, ly::kHitLineOpening));
}

TEST(BarlineDrawing, JumpMarksAtTheEndsOfLines) {
    LaidOut part(2, 6);
    part.Layout();
    CBarlineChunk& between = *part.Bar(3)->GetStartBarline();  // closes line 1, opens line 2
    CBarlineChunk& inside = *part.Bar(1)->GetStartBarline();
    auto attach = [&](CBarlineChunk& barline, int kind) {
        auto* jump = new CJumpChunk(++part.doc.counter, kind);
        jump->AttachToBarline(&barline);
        return jump;
    };
    CJumpChunk* segno = attach(between, CJumpChunk::kSegno);
    CJumpChunk* coda = attach(between, CJumpChunk::kCoda);
    CJumpChunk* dc = attach(between, CJumpChunk::kDaCapo);
    CJumpChunk* toCoda = attach(inside, CJumpChunk::kToCoda);
    part.Layout();
    BuildRects(part);
    // A sign that begins a passage has no rectangle at a line's closing, a D.C. none at an
    // opening; each mark has one, on the line's last row only.
    const auto segnoRects = RectsOf(part, *segno);
    ASSERT_EQ(segnoRects.size(), 1u);
    EXPECT_EQ(segnoRects[0]->row, LineOf(part, 1)->GetLastStaff());
    EXPECT_EQ(RectsOf(part, *coda).size(), 1u);
    const auto dcRects = RectsOf(part, *dc);
    ASSERT_EQ(dcRects.size(), 1u);
    EXPECT_EQ(dcRects[0]->row, LineOf(part, 0)->GetLastStaff());
    // To Coda spans from 7 line distances before to 3 after its barline.
    const auto rects = RectsOf(part, *toCoda);
    ASSERT_EQ(rects.size(), 1u);
    const std::int32_t d = 609, x = part.Bar(0)->GetActualWidth();
    EXPECT_EQ(rects[0]->left, x - 7 * d);
    EXPECT_EQ(rects[0]->right, x + 3 * d);
    EXPECT_EQ(rects[0]->top, CJumpChunk::kDefaultPlacement - 256);
    EXPECT_EQ(rects[0]->bottom, CJumpChunk::kDefaultPlacement + 1024);
}

TEST(BarlineDrawing, ToolTests) {
    gridtest::Grid g(1, 3);
    CBarlineChunk& first = *g.Bar(0)->GetStartBarline();
    CBarlineChunk& middle = *g.Bar(1)->GetStartBarline();
    const std::uint32_t deleteGroup = 0x40, insert = 0x10, hidden = 0x10000;
    EXPECT_FALSE(first.AcceptsTool(0, deleteGroup, 0));  // no bar on its left
    EXPECT_TRUE(middle.AcceptsTool(0, deleteGroup, 16457));
    EXPECT_FALSE(middle.AcceptsTool(0, deleteGroup, 16468));
    middle.SetEndingNumbersValue(2);
    EXPECT_TRUE(middle.AcceptsTool(0, deleteGroup, 16468));
    EXPECT_TRUE(middle.AcceptsTool(0, insert, 16472));
    EXPECT_FALSE(middle.AcceptsTool(0, insert, 0));
    EXPECT_TRUE(middle.AcceptsTool(0, insert | hidden, 0));
    EXPECT_TRUE(middle.AcceptsTool(0, 0x100000, 0));
    EXPECT_TRUE(middle.AcceptsTool(1, 0, 0));
    CJumpChunk fine(0, CJumpChunk::kFine);
    EXPECT_TRUE(fine.AcceptsTool(0, deleteGroup, 16466));
    EXPECT_FALSE(fine.AcceptsTool(0, deleteGroup, 16456));
    EXPECT_FALSE(fine.AcceptsTool(0, insert, 16466));
    EXPECT_TRUE(fine.AcceptsTool(0, insert | hidden, 0));
}

TEST(BarlineDrawing, RectanglesOfBarsWiderThanThePageRangeStayWithin32Bits) {
    // Widths from a damaged file: the row's positions pass 32 bits.
    LaidOut part(1, 3);
    part.Layout();
    for (int b = 0; b < 3; ++b) part.Bar(b)->SetActualWidth(b == 1 ? INT32_MIN : INT32_MAX);
    BuildRects(part);
    const std::vector<HitRect*> first = RectsOf(part, *part.Bar(0)->GetEndBarline());
    const std::vector<HitRect*> closing = RectsOf(part, *part.Bar(2)->GetEndBarline());
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(closing.empty());
    EXPECT_EQ(first.front()->right, INT32_MAX);
    EXPECT_EQ(closing.front()->right, INT32_MAX);
    for (HitRect* r : closing) EXPECT_LE(r->left, r->right);
}

TEST(BarlineDrawing, HandlesAndDrags) {
    LaidOut part(1, 6);
    part.Layout();
    BuildRects(part);
    LineStaff& row = *LineOf(part, 0)->GetFirstStaff();
    LayoutRecordPool& layouts = ly::ScorePoolsOf(part.score).layoutRecords;
    auto handleOf = [&](const CChunk& chunk) -> LayoutRecord* {
        for (std::int32_t i : row.GetLayoutRecords())
            if (layouts[i].chunk == &chunk) return &layouts[i];
        return nullptr;
    };
    // No handle at the line's opening; side 4 inside the line, 2 at its closing.
    EXPECT_FALSE(handleOf(*part.Bar(0)->GetStartBarline()));
    LayoutRecord* inner = handleOf(*part.Bar(1)->GetStartBarline());
    LayoutRecord* closing = handleOf(*part.Bar(2)->GetEndBarline());
    ASSERT_TRUE(inner && closing);
    EXPECT_EQ(inner->side, 4);
    EXPECT_EQ(closing->side, 2);
    EXPECT_EQ(inner->kind, ly::kHandleBarline);
    EXPECT_EQ(inner->y, 0x800800);

    // Dragged past the right bar: the right bar keeps one unit; undone to the same bytes.
    const auto before = lytest::SaveScore(part.score);
    layouttest::Undoable edit(part);
    edit.transaction.Begin(0);
    const std::int32_t right = part.Bar(1)->GetActualWidth(), left = part.Bar(0)->GetActualWidth();
    inner->DragBy(right + 5000, 0, edit.transaction);
    edit.transaction.End();
    EXPECT_EQ(part.Bar(1)->GetNominalWidth(), 1);
    EXPECT_EQ(part.Bar(0)->GetNominalWidth(), left + right - 1);
    const auto after = lytest::SaveScore(part.score);
    ASSERT_TRUE(edit.undo.Undo());
    EXPECT_EQ(lytest::SaveScore(part.score), before);
    ASSERT_TRUE(edit.undo.Redo());
    EXPECT_EQ(lytest::SaveScore(part.score), after);
    ASSERT_TRUE(edit.undo.Undo());  // undone again

    // The line's closing barline stretches the whole line.
    part.Layout();
    BuildRects(part);
    LineStaff& again = *LineOf(part, 0)->GetFirstStaff();
    LayoutRecord* end = nullptr;
    for (std::int32_t i : again.GetLayoutRecords())
        if (layouts[i].chunk == part.Bar(2)->GetEndBarline()) end = &layouts[i];
    ASSERT_TRUE(end);
    edit.transaction.Begin(0);
    end->DragBy(-6858, 0, edit.transaction);
    edit.transaction.End();
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(part.Bar(b)->GetNominalWidth(), std::int32_t(22860.0 * (68580 - 6858) / 68580)) << b;
}

}  // namespace
