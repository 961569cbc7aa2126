// The score editor's cursor kept in step with the layout, the sizes and names it gives the page
// view, its drawing of the pages and of the scanned pages, and scrolling a line into sight.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "layout/page_output.h"
#include "operations/properties.h"
#include "platform/gdi.h"
#include "platform/services.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"

namespace score_editor_test {

using FakeView = editortest::RecordingView;
using FakeHost = editortest::RecordingHost;

// Reaches the cursor fields a test prepares.
struct Editor : CScoreEditor {
    using CScoreEditor::CScoreEditor;
    void SetLineIndex(int index) { m_nLineIndex = index; }
    void SetHover(HitRect* hit) { m_pHover = hit; }
    HitRect* GetHover() const { return m_pHover; }
};

// One staff of four bars on a letter page, in two lines: bars 0-2 and bar 3.
struct TwoLines : layouttest::LaidOut {
    TwoLines() : LaidOut(1, 4) { Layout(); }
    FakeHost host;
    Editor editor{&score, nullptr, &host};
};

// Pixels darker than mid-grey in the WIDTH x HEIGHT area at the device origin, without its border.
int CountDark(const CDC& dc, int width, int height) {
    int dark = 0;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            const COLORREF c = dc.GetPixel(x, y);
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128) ++dark;
        }
    return dark;
}

TEST(ScoreEditor, SyncCursorClampsTheLineAndDropsTheHitRecord) {
    TwoLines s;
    ASSERT_EQ(s.Page(0)->GetLines().size(), 2u);
    HitRect stale;
    s.editor.SetLineIndex(3);
    s.editor.SetHover(&stale);
    ASSERT_TRUE(s.editor.SyncCursor());
    EXPECT_EQ(s.editor.GetPageIndex(), 0);
    EXPECT_EQ(s.editor.GetLineIndex(), 1);
    ScoreLine* second = s.Page(0)->GetLines()[1].get();
    EXPECT_EQ(s.editor.GetCurrentLine(), second);
    EXPECT_EQ(s.editor.GetCurrentRow(), second->GetFirstStaff());
    EXPECT_EQ(s.editor.GetCurrentPage(), s.Page(0));
    EXPECT_EQ(s.editor.GetCurrentPart(), s.part);
    EXPECT_EQ(s.editor.GetHover(), nullptr);
    EXPECT_EQ(s.editor.GetLayoutStamp(), std::uint32_t(s.score.GetLayoutSerial()));
}

TEST(ScoreEditor, WithoutPagesNothingIsCurrentUntilTheScoreIsLaidOut) {
    layouttest::LaidOut g(1, 4);
    FakeHost host;
    Editor editor(&g.score, nullptr, &host);
    EXPECT_FALSE(editor.SyncCursor());
    EXPECT_EQ(editor.GetPageIndex(), -1);
    EXPECT_EQ(editor.GetCurrentPage(), nullptr);
    EXPECT_EQ(editor.GetPageName(), "?");
    EXPECT_EQ(editor.GetPageOrigin(true), CPoint(0, 0));
    EXPECT_EQ(editor.GetScoreExtent(), CSize(0, 0));
    // The next entry after the layout finds the first page again.
    g.Layout();
    EXPECT_EQ(editor.GetPageCount(), 1);
    EXPECT_EQ(editor.GetPageIndex(), 0);
    EXPECT_EQ(editor.GetCurrentPage(), g.Page(0));
}

TEST(ScoreEditor, WhenThePagesGoNoPointerIntoThemIsKept) {
    TwoLines s;
    ASSERT_TRUE(s.editor.SyncCursor());
    ASSERT_NE(s.editor.GetCurrentRow(), nullptr);
    s.part->SetPages(nullptr);
    s.score.RebuildPageList();
    s.score.AdvanceLayoutSerial();
    EXPECT_FALSE(s.editor.CheckLayoutStamp());
    EXPECT_EQ(s.editor.GetCurrentPage(), nullptr);
    EXPECT_EQ(s.editor.GetCurrentLine(), nullptr);
    EXPECT_EQ(s.editor.GetCurrentRow(), nullptr);
    EXPECT_EQ(s.editor.GetCurrentPart(), nullptr);
}

TEST(ScoreEditor, ExtentAndPageOriginFollowTheZoom) {
    // A letter page (77724 x 100584 units) placed 3600 units in from the plane's corner: the plane
    // reaches 81324 x 104184 units, a length of n units being n x zoom x 0.01 pixels.
    TwoLines s;
    const struct {
        double zoom;
        CSize extent;
        CPoint origin;
    } table[] = {
        {1.0, CSize(813, 1041), CPoint(36, 36)},
        {0.5, CSize(406, 520), CPoint(18, 18)},
    };
    for (const auto& row : table) {
        s.editor.SetScale(row.zoom);
        EXPECT_EQ(s.editor.GetLayoutStamp(), 0u) << row.zoom;  // the next entry synchronises
        EXPECT_EQ(s.editor.GetScoreExtent(), row.extent) << row.zoom;
        EXPECT_EQ(s.editor.GetPageOrigin(true), row.origin) << row.zoom;
        EXPECT_EQ(s.editor.GetPageOrigin(false), CPoint(3600, 3600)) << row.zoom;
        EXPECT_EQ(s.editor.GetLayoutStamp(), std::uint32_t(s.score.GetLayoutSerial())) << row.zoom;
    }
    EXPECT_EQ(s.editor.GetPaperSize(), CSize(77724, 100584));
    EXPECT_EQ(s.editor.GetPartIndex(), 0);
    EXPECT_EQ(s.editor.GetPartCount(), 1);
    EXPECT_EQ(s.editor.GetPageNumber(), 0);
}

TEST(ScoreEditor, ThePageNameIsThePaperInTheDisplayUnit) {
    TwoLines s;
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    settings.AddIntItem(48, false, 0);
    ly::ScopedService<ly::ProgramSettingsService> scope(&settings);
    EXPECT_EQ(s.editor.GetPageName(), "8.50 x 11.00 in");
    static_cast<CPropertyItem_int*>(settings.GetPreferenceSet()->Find(48))->SetValue(1);
    EXPECT_EQ(s.editor.GetPageName(), "215.9 x 279.4 mm");
}

TEST(ScoreEditor, TheFullPageViewDrawsThePageAsItPrints) {
    // At zoom 0.5 the page lies from (18, 18) to (406, 520) in the plane. The view paints through
    // a bitmap whose top-left pixel stands for the clip's top-left corner.
    TwoLines s;
    s.host.fullPage = true;
    s.editor.SetScale(0.5);
    const CRect clip(18, 18, 406, 520);
    CDC screen;
    ASSERT_TRUE(ly::CreateMemoryDC(screen, clip.Width(), clip.Height(), RGB(204, 204, 204)));
    screen.SetViewportOrg(-clip.left, -clip.top);
    s.editor.Draw(&screen, clip);
    screen.SetViewportOrg(0, 0);

    CDC printed;
    ASSERT_TRUE(ly::CreateMemoryDC(printed, clip.Width(), clip.Height()));
    ASSERT_TRUE(ly::DrawPrintedPage(*s.part, 0, printed, 0.5));
    const int dark = CountDark(printed, clip.Width(), clip.Height());
    EXPECT_GT(dark, 500);  // two lines of five staff lines
    EXPECT_EQ(CountDark(screen, clip.Width(), clip.Height()), dark);
    // Inside the page the paper shows, not the view's grey.
    EXPECT_EQ(screen.GetPixel(5, 5), RGB(255, 255, 255));
}

TEST(ScoreEditor, TheSelectionAfterAPaintHoldsTheMarkedChunksOfTheRows) {
    layouttest::LaidOut s(1, 4);
    auto* slice = new CVerticalEventChunk(++s.doc.counter);
    slice->SetPosition(0x400);
    slice->AttachToMeasure(s.grid->GetSystem(0)->GetMeasure(0));
    auto* chord = new CStemChunk(++s.doc.counter, 4, 0);
    chord->AttachToSlice(slice);
    chord->CreateNote(++s.doc.counter, 0x88002);
    s.Layout();
    FakeHost host;
    Editor editor(&s.score, nullptr, &host);
    editor.SetScale(0.5);
    const CRect clip(0, 0, 420, 540);
    CDC screen;
    ASSERT_TRUE(ly::CreateMemoryDC(screen, clip.Width(), clip.Height()));
    editor.Draw(&screen, clip);
    // The first row's hit rectangles exist once it has been drawn.
    LineStaff* row = s.Page(0)->GetLines()[0]->GetFirstStaff();
    ASSERT_NE(row, nullptr);
    std::vector<HitRect*> hits;
    for (std::int32_t index : row->GetMainHits())
        if (HitRect* hit = row->GetHitPool()->Get(index); hit && hit->chunk) hits.push_back(hit);
    ASSERT_FALSE(hits.empty());
    CChunk* chunk = hits.front()->chunk;
    std::vector<HitRect*> ofChunk;
    for (HitRect* hit : hits)
        if (hit->chunk == chunk) ofChunk.push_back(hit);

    editor.RebuildSelection();
    EXPECT_EQ(editor.GetSelection(), nullptr);
    chunk->SetMarked(true);
    editor.RebuildSelection();
    ASSERT_NE(editor.GetSelection(), nullptr);
    EXPECT_EQ(editor.GetSelection()->GetObjects(), std::vector<CScoreObject*>{chunk});
    EXPECT_EQ(editor.GetSelection()->GetHits(), ofChunk);
    chunk->SetMarked(false);
}

TEST(ScoreEditor, OnlyTheUpperPaneDrawsTheScannedPagesPaper) {
    // The upper pane keeps one page-image record per part; its pages without a scan show the
    // image-page colour. Any other pane has no records and paints nothing.
    for (bool upper : {false, true}) {
        TwoLines s;
        s.host.upper = upper;
        s.editor.SetScale(0.5);
        const CRect clip(18, 18, 118, 118);
        CDC dc;
        ASSERT_TRUE(ly::CreateMemoryDC(dc, clip.Width(), clip.Height(), RGB(204, 204, 204)));
        dc.SetViewportOrg(-clip.left, -clip.top);
        s.editor.DrawPageImages(&dc, clip);
        dc.SetViewportOrg(0, 0);
        EXPECT_EQ(dc.GetPixel(50, 50), upper ? RGB(255, 255, 192) : RGB(204, 204, 204)) << upper;
    }
}

TEST(ScoreEditor, ScrollingToALineLeavesASixthOfTheSpareRoomAboveIt) {
    TwoLines s;
    s.editor.SetScale(1.0);
    ASSERT_TRUE(s.editor.SyncCursor());
    LineStaff* row = s.editor.GetCurrentRow();
    ASSERT_NE(row, nullptr);
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    // One row: the line runs from the row's corner down twice its staff height.
    const CPoint corner = context.GetRowCorner(row);
    const int height = 2 * context.SelectStaffOf(row);
    ASSERT_GT(height, 0);

    // Without a window rectangle: the line's corner goes to the top-left (page left 36 + 10).
    s.editor.ScrollToLine(0, nullptr);
    ASSERT_EQ(s.host.view.scrolls.size(), 1u);
    EXPECT_EQ(s.host.view.scrolls[0].x, 46);
    EXPECT_EQ(s.host.view.scrolls[0].y, corner.y);
    EXPECT_EQ(s.host.view.scrolls[0].mode, 2);
    EXPECT_TRUE(s.host.view.scrolls[0].mirror);

    // A window 300 pixels taller than the line, below it: the line lands 50 pixels below its top.
    const CRect below(0, corner.y + 1000, 800, corner.y + 1000 + height + 300);
    s.editor.ScrollToLine(0, &below);
    ASSERT_EQ(s.host.view.scrolls.size(), 2u);
    EXPECT_EQ(s.host.view.scrolls[1].y, corner.y - 50);

    // A line already in the window does not scroll vertically.
    const CRect around(0, corner.y - 20, 800, corner.y + height + 20);
    s.editor.ScrollToLine(0, &around);
    for (std::size_t i = 2; i < s.host.view.scrolls.size(); ++i)
        EXPECT_EQ(s.host.view.scrolls[i].y, around.top);
}

TEST(ScoreEditor, ActiveRowsFollowTheToolTheShowActiveStaffPreferenceAndPlayback) {
    TwoLines s;
    ASSERT_TRUE(s.editor.SyncCursor());
    const LineStaff* current = s.editor.GetCurrentRow();
    const LineStaff* other = s.Page(0)->GetLines()[1]->GetFirstStaff();
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    CPropertyItem_bool* show = settings.AddBoolItem(65, false, true);
    ly::ScopedService<ly::ProgramSettingsService> scope(&settings);
    const std::uint32_t mode = g_paletteSet.GetModeFlags();
    g_paletteSet.SetModeFlags(0xFFFFFFFF, 0);
    const struct {
        bool showActive;
        bool toolChecked;
        bool playing;
        bool currentActive, otherActive;
    } table[] = {
        {false, false, false, true, true},
        {false, true, false, true, false},
        {true, false, false, true, false},
        // While the score plays every row is active, unless a tool is checked.
        {true, false, true, true, true},
        {true, true, true, true, false},
    };
    for (const auto& row : table) {
        show->SetValue(row.showActive ? 1 : 0);
        g_paletteSet.SetToolState(16403, row.toolChecked ? TOOL_PALETTE | TOOL_CHECKED : 0);
        s.host.playing = row.playing;
        EXPECT_EQ(s.editor.IsActiveRow(current), row.currentActive)
            << row.showActive << row.toolChecked << row.playing;
        EXPECT_EQ(s.editor.IsActiveRow(other), row.otherActive)
            << row.showActive << row.toolChecked << row.playing;
    }
    s.host.playing = false;
    g_paletteSet.SetToolState(16403, 0);
    g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
    // The full-page view draws every row as it prints.
    s.host.fullPage = true;
    EXPECT_TRUE(s.editor.IsActiveRow(other));
}

TEST(ScoreEditor, TimerFourUpdatesAllViews) {
    TwoLines s;
    s.editor.OnTimer(4);
    EXPECT_EQ(s.host.hints, std::vector<std::intptr_t>{0});
    s.editor.OnTimer(3);
    EXPECT_EQ(s.host.hints.size(), 1u);
}

}  // namespace score_editor_test
