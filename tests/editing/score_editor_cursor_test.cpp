// The editor's cursor set from a hit symbol or a point, the symbol under the mouse, the stem of the
// note cursor, the page index moves and the small queries.
#include <gtest/gtest.h>

#include <cstdint>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "platform/gdi.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/editing/editor_fixture.h"

namespace score_editor_cursor_test {

using editortest::PaletteScope;
using editortest::Parts;

// The pixel y of the middle of a step code on ROW.
int StepY(CScoreDrawContext& context, LineStaff* row, std::int32_t code) {
    context.SelectStaff(row);
    return context.StepCodeToY(code);
}

TEST(ScoreEditorCursor, AHitSymbolBecomesTheCursorWithoutASynchronisation) {
    Parts s(2, 2, 6);
    ASSERT_TRUE(s.editor.SyncCursor());
    const std::uint32_t stamp = s.editor.GetLayoutStamp();
    const int page = s.PageIndex(1, 0);
    ScoreLine* line = s.Line(page, 1);
    LineStaff* row = line->GetRows()[1].get();
    HitRect hit;
    hit.row = row;
    s.editor.SetCursorFromHit(&hit);
    EXPECT_EQ(s.editor.GetHover(), &hit);
    EXPECT_EQ(s.editor.GetCurrentRow(), row);
    EXPECT_EQ(s.editor.GetCurrentLine(), line);
    EXPECT_EQ(s.editor.GetCurrentPage(), s.score.GetPages()[std::size_t(page)]);
    EXPECT_EQ(s.editor.GetPageIndex(), page);
    EXPECT_EQ(s.editor.GetLineIndex(), 1);
    EXPECT_EQ(s.editor.GetRowIndex(), 1);
    EXPECT_EQ(s.editor.GetLayoutStamp(), stamp);
    EXPECT_EQ(s.editor.GetPartIndex(), 1);
}

TEST(ScoreEditorCursor, ThePageUnderAPointBecomesCurrent) {
    Parts s(2, 1, 6);
    ASSERT_TRUE(s.editor.SyncCursor());
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    const int second = s.PageIndex(1, 0);
    const CRect rect = context.GetPageRect(second);
    ASSERT_FALSE(rect.IsRectEmpty());
    // Inside the second part's page: that page, from its first line.
    EXPECT_TRUE(s.editor.SetPageFromPoint(CPoint(rect.left + 20, rect.top + 20)));
    EXPECT_EQ(s.editor.GetPageIndex(), second);
    EXPECT_EQ(s.editor.GetCurrentPage(), s.score.GetPages()[std::size_t(second)]);
    EXPECT_EQ(s.editor.GetCurrentPart(), s.score.GetPart(1));
    // The same page again, and a point on no page, change nothing.
    EXPECT_FALSE(s.editor.SetPageFromPoint(CPoint(rect.left + 40, rect.top + 40)));
    EXPECT_FALSE(s.editor.SetPageFromPoint(CPoint(-500, -500)));
    EXPECT_EQ(s.editor.GetPageIndex(), second);
    // Back on the first page.
    const CRect first = context.GetPageRect(0);
    EXPECT_TRUE(s.editor.SetPageFromPoint(CPoint(first.left + 5, first.bottom - 5)));
    EXPECT_EQ(s.editor.GetPageIndex(), 0);
}

TEST(ScoreEditorCursor, PageIndexMovesStopAtTheEnds) {
    Parts s(2, 1, 6);
    const int pages = static_cast<int>(s.score.GetPages().size());
    ASSERT_GE(pages, 2);
    ASSERT_TRUE(s.editor.SyncCursor());
    EXPECT_FALSE(s.editor.IsLastPage());
    s.editor.PreviousPageIndex();
    EXPECT_EQ(s.editor.GetPageIndex(), 0);
    for (int i = 1; i < pages; ++i) {
        s.editor.NextPageIndex();
        EXPECT_EQ(s.editor.GetPageIndex(), i);
        EXPECT_EQ(s.editor.GetLayoutStamp(), std::uint32_t(s.score.GetLayoutSerial())) << i;
    }
    EXPECT_TRUE(s.editor.IsLastPage());
    s.editor.NextPageIndex();
    EXPECT_EQ(s.editor.GetPageIndex(), pages - 1);
    s.editor.PreviousPageIndex();
    EXPECT_EQ(s.editor.GetPageIndex(), pages - 2);
    EXPECT_EQ(s.editor.GetCurrentPage(), s.score.GetPages()[std::size_t(pages - 2)]);
}

TEST(ScoreEditorCursor, TrackingFindsTheRowUnderTheMouse) {
    PaletteScope palette;
    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_INSERT);
    Parts s(1, 2, 6);
    ASSERT_TRUE(s.editor.SyncCursor());
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    ScoreLine* second = s.Line(0, 1);
    LineStaff* lower = second->GetRows()[1].get();
    ScaledSize point;
    point.pageX = lower->GetLeftX() + 500;
    point.y = StepY(context, lower, 0x88004);
    EXPECT_TRUE(s.editor.TrackPoint(point, false, 0));
    EXPECT_EQ(s.editor.GetCurrentRow(), lower);
    EXPECT_EQ(s.editor.GetCurrentLine(), second);
    EXPECT_EQ(s.editor.GetLineIndex(), 1);
    EXPECT_EQ(s.editor.GetRowIndex(), 1);
    EXPECT_FALSE(s.editor.TrackPoint(point, false, 0));

    // The upper pane of a split frame tracks nothing.
    s.host.upper = true;
    point.y = StepY(context, s.Line(0, 0)->GetFirstStaff(), 0x88004);
    EXPECT_FALSE(s.editor.TrackPoint(point, false, 0));
    EXPECT_EQ(s.editor.GetCurrentRow(), lower);
}

// One staff of six bars with a chord of one head in the first bar, drawn once so that its rows
// have their hit rectangles.
struct WithChord : Parts {
    WithChord() : Parts(1, 1, 6) {
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(0x400);
        slice->AttachToMeasure(grid->GetSystem(0)->GetMeasure(0));
        auto* chord = new CStemChunk(++doc.counter, 4, 0);
        chord->AttachToSlice(slice);
        head = chord->CreateNote(++doc.counter, 0x88002);
        Layout();
        CDC dc;
        if (ly::CreateMemoryDC(dc, 900, 1100)) editor.Draw(&dc, CRect(0, 0, 900, 1100));
        row = Page(0)->GetLines()[0]->GetFirstStaff();
        for (std::int32_t index : row->GetMainHits())
            if (HitRect* r = row->GetHitPool()->Get(index); r && r->chunk == head) hit = r;
    }
    CNoteChunk* head = nullptr;
    LineStaff* row = nullptr;
    HitRect* hit = nullptr;
};

TEST(ScoreEditorCursor, TheSymbolUnderTheMouseIsKeptByTheClusterToolOnly) {
    PaletteScope palette;
    g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, MODE_INSERT);
    WithChord s;
    ASSERT_NE(s.hit, nullptr);
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    ScaledSize onHead;
    onHead.pageX = s.row->GetLeftX() + (s.hit->left + s.hit->right) / 2;
    onHead.y = StepY(context, s.row, ((s.hit->top + s.hit->bottom) / 2) >> 8);
    ScaledSize elsewhere = onHead;
    elsewhere.pageX = s.row->GetRightX() - 200;

    // An accidental tool takes the head.
    PaletteScope::Check(16416, true);
    s.editor.TrackPoint(onHead, false, 0);
    ASSERT_EQ(s.editor.GetHover(), s.hit);

    // Cluster: the head stays the target while the mouse goes where nothing is hit.
    PaletteScope::Check(16416, false);
    PaletteScope::Check(16409, true);
    s.editor.TrackPoint(elsewhere, false, 0);
    EXPECT_EQ(s.editor.GetHover(), s.hit);

    // Any other tool lets it go.
    PaletteScope::Check(16409, false);
    PaletteScope::Check(16403, true);
    s.editor.TrackPoint(elsewhere, false, 0);
    EXPECT_EQ(s.editor.GetHover(), nullptr);

    // After a synchronisation the hover is found again only by the next mouse move.
    PaletteScope::Check(16403, false);
    PaletteScope::Check(16416, true);
    s.editor.TrackPoint(onHead, false, 0);
    ASSERT_EQ(s.editor.GetHover(), s.hit);
    s.score.AdvanceLayoutSerial();
    EXPECT_TRUE(s.editor.CheckLayoutStamp());
    EXPECT_EQ(s.editor.GetHover(), nullptr);
    s.editor.TrackPoint(onHead, false, 0);
    EXPECT_EQ(s.editor.GetHover(), s.hit);
}

TEST(ScoreEditorCursor, TheNoteCursorsStemFlipsOnceAboveTheMiddleLine) {
    // From the bottom line up to the top line one pixel at a time: the stem-down bit (0x2) turns
    // on once the mouse is above the middle line, the other way round with reversed stems (0x1);
    // zoom and hand mode leave it alone.
    const struct {
        std::uint32_t mode;
        std::uint32_t bitBefore, bitAfter;
        int refreshes;
    } table[] = {
        {MODE_INSERT, 0, MODE_STEM_DOWN_CURSOR, 1},
        {MODE_INSERT | MODE_REVERSED_STEM, MODE_STEM_DOWN_CURSOR, 0, 1},
        {MODE_ZOOM, 0, 0, 0},
        {MODE_HAND, 0, 0, 0},
    };
    for (const auto& row : table) {
        PaletteScope palette;
        g_paletteSet.SetModeFlags(0xFFFFFFFF, row.mode | row.bitBefore);
        Parts s(1, 1, 6);
        ASSERT_TRUE(s.editor.SyncCursor());
        CScoreDrawContext& context = *s.editor.GetDrawContext();
        LineStaff* staff = s.editor.GetCurrentRow();
        ASSERT_NE(staff, nullptr);
        const int bottom = StepY(context, staff, 0x88000);
        const int top = StepY(context, staff, 0x88008);
        ASSERT_LT(top, bottom);
        for (int y = bottom; y >= top; --y) s.editor.UpdateStemCursor(y);
        EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_STEM_DOWN_CURSOR, row.bitAfter) << row.mode;
        EXPECT_EQ(s.host.cursorRefreshes, row.refreshes) << row.mode;
        // On the middle line the stem is as below it; one step above, as above.
        s.editor.UpdateStemCursor(StepY(context, staff, 0x88004));
        EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_STEM_DOWN_CURSOR, row.bitBefore) << row.mode;
        s.editor.UpdateStemCursor(StepY(context, staff, 0x88005));
        EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_STEM_DOWN_CURSOR, row.bitAfter) << row.mode;
    }
}

TEST(ScoreEditorCursor, QueriesOfPartsControllersAndModes) {
    Parts one(1, 1, 3);
    Parts two(2, 1, 3);
    EXPECT_FALSE(one.editor.HasSeveralParts());
    EXPECT_TRUE(two.editor.HasSeveralParts());
    EXPECT_TRUE(one.editor.IsControllerKindNotVelocity());
    EXPECT_TRUE(one.editor.IsControllerKindNotTempo());
    one.editor.SetControllerKindTempo();
    EXPECT_FALSE(one.editor.IsControllerKindNotTempo());
    EXPECT_TRUE(one.editor.IsControllerKindNotVelocity());
    EXPECT_EQ(one.editor.GetControllerDisplay() & 0x0F, 0);

    PaletteScope palette;
    const struct {
        std::uint32_t mode;
        bool nudge, hidden, properties;
    } table[] = {
        {0x8000, true, false, false},
        {0x10000, false, true, false},
        {0x100000, false, false, true},
        {0x10, false, false, false},
    };
    for (const auto& row : table) {
        g_paletteSet.SetModeFlags(0xFFFFFFFF, row.mode);
        EXPECT_EQ(one.editor.IsNudgeMode(), row.nudge) << row.mode;
        EXPECT_EQ(one.editor.IsHiddenSymbolsMode(), row.hidden) << row.mode;
        EXPECT_EQ(one.editor.IsPropertiesMode(), row.properties) << row.mode;
    }
}

}  // namespace score_editor_cursor_test
