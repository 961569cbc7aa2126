// What the score editor draws over the score: the band kept inside the window and scrolled
// along when it leaves it, the ghost note that follows the mouse in insert mode, and the point of
// the scanned page under a point of the score.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/insertion_ghost.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/test_support.h"

namespace score_editor_feedback_test {

class PlainView : public CScrollZoomView {
public:
    void OnDraw(CDC*) override {}
};

struct Host : ly::IScoreEditorHost {
    CScrollZoomView* GetScrollView() override { return view; }
    bool IsUpperPane() const override { return false; }
    bool IsSplitPane() const override { return other != nullptr; }
    bool IsFullPageView() const override { return false; }
    CDC* GetEditDC() override { return dc; }
    void ReleaseEditDC(CDC*) override {}
    void UpdateAllViews(std::intptr_t) override {}
    CScrollZoomView* GetOtherPaneView() override { return other; }

    PlainView plain;
    CScrollZoomView* view = &plain;
    CScrollZoomView* other = nullptr;
    CDC* dc = nullptr;
};

// Reaches the fields a test prepares or reads.
struct Editor : CScoreEditor {
    using CScoreEditor::CScoreEditor;
    void StartBand(const ScaledSize& point) {
        m_pBand = std::make_unique<CSelectionRect>();
        m_pBand->Init(point);
    }
    void SetDragPoint(CPoint point) { m_dragPoint = point; }
    CPoint GetDragPoint() const { return m_dragPoint; }
    void SetHover(HitRect* hit) { m_pHover = hit; }
    const InsertionGhost& Ghost() const { return *m_pFeedback; }
};

// Insert mode with one palette tool checked, for the test's length.
struct Tool {
    explicit Tool(int id) : id(id) {
        mode = g_paletteSet.GetModeFlags();
        g_paletteSet.SetModeFlags(0xFFFFFFFF, MODE_INSERT);
        g_paletteSet.SetToolState(id, TOOL_PALETTE | TOOL_CHECKED);
    }
    ~Tool() {
        g_paletteSet.SetToolState(id, 0);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
    }
    int id;
    std::uint32_t mode;
};

constexpr int kQuarterNoteTool = 16403;
constexpr int kClusterTool = 16409;

std::vector<COLORREF> Pixels(const CDC& dc, int width, int height) {
    std::vector<COLORREF> all;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) all.push_back(dc.GetPixel(x, y));
    return all;
}

// ---------------------------------------------------------------- band

TEST(ScoreEditorFeedback, TheBandsCornerStaysInsideTheWindow) {
    // At zoom 0.5 a pixel is 200 page units.
    layouttest::LaidOut g(1, 2);
    Host host;
    Editor editor(&g.score, nullptr, &host);
    editor.SetScale(0.5);
    const CRect client(100, 50, 500, 350);
    const struct {
        CPoint in, out;
    } table[] = {
        {{300, 200}, {300, 200}},  // inside: as it is
        {{100, 50}, {101, 51}},    // on the left and top edges: one pixel in
        {{40, 10}, {101, 51}},     //
        {{499, 349}, {498, 348}},  // on the right and bottom edges: two pixels in
        {{900, 700}, {498, 348}},  //
        {{-20, 348}, {101, 348}},  //
    };
    for (const auto& row : table) {
        editor.StartBand(ScaledSize::FromPixels(300, 200, 0.5));
        editor.UpdateBand(ScaledSize::FromPixels(row.in.x, row.in.y, 0.5), client);
        const ScaledSize now = editor.GetBand()->GetCurrent();
        EXPECT_EQ(CPoint(now.x, now.y), row.out) << row.in.x << "," << row.in.y;
        EXPECT_EQ(CPoint(now.pageX, now.pageY), CPoint(row.out.x * 200, row.out.y * 200)) << row.in.x;
        EXPECT_EQ(editor.GetBand()->GetPrevious().x, 300);
    }
}

// Two panes of a split frame, 400 x 300 pixels of client each, over a plane of 5000 x 5000.
class AutoScroll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            top.CreateEx(0, nullptr, "Panes", WS_POPUP | WS_VISIBLE, 0, 0, 900, 700, nullptr, nullptr));
        const int bar = GetSystemMetrics(SM_CXVSCROLL);
        for (int i = 0; i < 2; ++i) {
            panes[i] = new PlainView;
            ASSERT_TRUE(panes[i]->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                         CRect(0, i * 340, 400 + bar, i * 340 + 300 + bar), &top, 1 + i));
            panes[i]->SetScrollSizes(5000, 5000, 10, 10);
            CRect client;
            panes[i]->GetClientRect(&client);
            ASSERT_EQ(client.Size(), CSize(400, 300));
        }
        host.view = panes[1];
        host.other = panes[0];
    }
    void TearDown() override { top.DestroyWindow(); }

    CWnd top;
    PlainView* panes[2] = {nullptr, nullptr};
    Host host;
};

TEST_F(AutoScroll, ABandFortyPixelsBeyondTheRightEdgeScrollsTwentyPixelsATickUntilTheLimit) {
    layouttest::LaidOut g(1, 2);
    Editor editor(&g.score, nullptr, &host);
    editor.SetScale(1.0);
    const int limit = panes[1]->GetScrollLimit(SB_HORZ);
    ASSERT_EQ(limit, 4600);
    for (PlainView* pane : panes) pane->ScrollToPosition(limit - 50, 100);
    editor.StartBand(ScaledSize::FromPixels(limit - 50 + 100, 250, 1.0));
    // The mouse 40 pixels right of the window, half-way down.
    editor.SetDragPoint(CPoint(limit - 50 + 400 + 40, 100 + 150));
    const int expected[] = {limit - 30, limit - 10, limit, limit, limit};
    for (int scrolled : expected) {
        editor.OnTimer(2);
        for (PlainView* pane : panes) EXPECT_EQ(pane->GetScrollPosition(), CPoint(scrolled, 100));
        // The mouse stays where it is in the window; the band's corner two pixels inside it.
        EXPECT_EQ(editor.GetDragPoint(), CPoint(scrolled + 440, 250));
        EXPECT_EQ(editor.GetBand()->GetCurrent().x, scrolled + 398);
        EXPECT_EQ(editor.GetBand()->GetCurrent().y, 250);
    }
}

TEST_F(AutoScroll, InsideTheWindowOrWithoutABandNothingScrolls) {
    layouttest::LaidOut g(1, 2);
    Editor editor(&g.score, nullptr, &host);
    editor.SetScale(1.0);
    for (PlainView* pane : panes) pane->ScrollToPosition(200, 200);
    editor.SetDragPoint(CPoint(200 + 500, 200 + 100));
    editor.OnTimer(2);  // no band
    EXPECT_EQ(panes[1]->GetScrollPosition(), CPoint(200, 200));
    editor.StartBand(ScaledSize::FromPixels(300, 300, 1.0));
    editor.SetDragPoint(CPoint(200 + 390, 200 + 10));
    editor.OnTimer(2);
    EXPECT_EQ(panes[1]->GetScrollPosition(), CPoint(200, 200));
    // Above and left of the window: back by half the distance.
    editor.SetDragPoint(CPoint(200 - 30, 200 - 60));
    editor.OnTimer(2);
    for (PlainView* pane : panes) EXPECT_EQ(pane->GetScrollPosition(), CPoint(185, 170));
}

TEST_F(AutoScroll, TheBandIsAnInvertedFrameTwoPixelsWideThatTheNextMoveErases) {
    layouttest::LaidOut g(1, 2);
    Editor editor(&g.score, nullptr, &host);
    editor.SetScale(1.0);
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 400, 300));
    host.dc = &dc;
    const CRect visible(0, 0, 400, 300);
    constexpr COLORREF kInverted = RGB(127, 127, 127);
    constexpr COLORREF kPaper = RGB(255, 255, 255);
    editor.StartBand(ScaledSize::FromPixels(50, 50, 1.0));
    editor.UpdateBand(ScaledSize::FromPixels(150, 120, 1.0), visible);
    // The frame lies inside the rectangle from the anchor to the corner.
    const struct {
        CPoint at;
        COLORREF colour;
    } first[] = {{{50, 80}, kInverted},  {{51, 80}, kInverted},   {{52, 80}, kPaper},
                 {{148, 80}, kInverted}, {{149, 80}, kInverted},  {{150, 80}, kPaper},
                 {{100, 50}, kInverted}, {{100, 119}, kInverted}, {{100, 80}, kPaper}},
      second[] = {{{149, 80}, kPaper},
                  {{199, 80}, kInverted},
                  {{50, 80}, kInverted},
                  {{100, 119}, kPaper},
                  {{100, 199}, kInverted}};
    for (const auto& p : first) EXPECT_EQ(dc.GetPixel(p.at), p.colour) << p.at.x << "," << p.at.y;
    editor.UpdateBand(ScaledSize::FromPixels(200, 200, 1.0), visible);
    for (const auto& p : second) EXPECT_EQ(dc.GetPixel(p.at), p.colour) << p.at.x << "," << p.at.y;
}

// ---------------------------------------------------------------- ghost note

// One staff of four bars with a chord in the first bar, at zoom 1, drawn into a memory bitmap
// that serves as the edit device context.
struct GhostScore : layouttest::LaidOut {
    GhostScore() : LaidOut(1, 4) {
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(0x2000);
        slice->AttachToMeasure(grid->GetSystem(0)->GetMeasure(0));
        auto* stem = new CStemChunk(++doc.counter, 4, 0);
        stem->AttachToSlice(slice);
        stem->CreateNote(++doc.counter, 0x88004);  // the middle line
        chord = stem;
        Layout();
        host.dc = &dc;
        editor.SetScale(1.0);
        EXPECT_TRUE(editor.SyncCursor());
        EXPECT_TRUE(ly::CreateMemoryDC(dc, kWidth, kHeight));
        editor.Draw(&dc, CRect(0, 0, kWidth, kHeight));
        for (std::int32_t index : Row()->GetMainHits())
            if (HitRect* hit = Row()->GetHitPool()->Get(index); hit && hit->chunk == chord) chordHit = hit;
        EXPECT_NE(chordHit, nullptr);
    }
    LineStaff* Row() const { return editor.GetCurrentRow(); }
    const ly::StaffRecord& Record() {
        CScoreDrawContext& context = *editor.GetDrawContext();
        context.SelectStaff(Row());
        return *context.GetCurrentStaffRecord();
    }
    // The pixel y of the middle line, and a pixel x PAGEX page units right of the row's left.
    int MiddleY() { return Record().top + 2 * Record().spacing; }
    int X(std::int32_t pageX) { return (Row()->GetLeftX() + pageX) / 100; }
    std::vector<COLORREF> Now() const { return Pixels(dc, kWidth, kHeight); }

    static constexpr int kWidth = 820;
    static constexpr int kHeight = 220;
    CChunk* chord = nullptr;
    HitRect* chordHit = nullptr;
    CDC dc;
    Host host;
    Editor editor{&score, nullptr, &host};
};

TEST(ScoreEditorFeedback, TheGhostFollowsTheMouseOnTheRowAndGoesWhenTheMouseLeavesItsSpan) {
    GhostScore s;
    Tool tool(kQuarterNoteTool);
    const auto before = s.Now();
    s.editor.UpdateNoteGhost(s.X(20000), s.MiddleY());
    ASSERT_TRUE(s.editor.Ghost().enabled);
    EXPECT_EQ(s.editor.Ghost().firstX, s.X(20000) * 100 - s.Row()->GetLeftX());
    EXPECT_EQ(s.editor.Ghost().firstY, s.MiddleY());
    const auto ghosted = s.Now();
    EXPECT_NE(ghosted, before);
    EXPECT_TRUE(ly::SaveDCAsPng(s.dc, (lytest::OutputDir() / "editor_ghost_note.png").string()));
    // Along the row it moves: the old image goes.
    s.editor.UpdateNoteGhost(s.X(30000), s.MiddleY());
    EXPECT_NE(s.Now(), ghosted);
    // Right of the row's last bar it is gone, and the page is as it was.
    const int beyond = (s.Row()->GetRightX() + 500) / 100;
    s.editor.UpdateNoteGhost(beyond, s.MiddleY());
    EXPECT_FALSE(s.editor.Ghost().enabled);
    EXPECT_EQ(s.Now(), before);
    // A negative point shows none either.
    s.editor.UpdateNoteGhost(-1, s.MiddleY());
    EXPECT_FALSE(s.editor.Ghost().enabled);
    EXPECT_EQ(s.Now(), before);
}

TEST(ScoreEditorFeedback, TheClusterGhostStandsAtTheChordWhateverTheMouseX) {
    GhostScore s;
    Tool tool(kClusterTool);
    const auto before = s.Now();
    s.editor.SetHover(s.chordHit);
    for (std::int32_t x : {500, 20000, 60000}) {
        s.editor.UpdateNoteGhost(s.X(x), s.MiddleY() - 10);
        ASSERT_TRUE(s.editor.Ghost().enabled) << x;
        EXPECT_EQ(s.editor.Ghost().firstX, s.chordHit->left - 4) << x;
    }
    // Off the chord the Cluster tool shows nothing.
    s.editor.SetHover(nullptr);
    s.editor.UpdateNoteGhost(s.X(20000), s.MiddleY());
    EXPECT_FALSE(s.editor.Ghost().enabled);
    EXPECT_EQ(s.Now(), before);
}

TEST(ScoreEditorFeedback, HighlightingUnderTheGhostLeavesNoTraceWhenTheGhostGoes) {
    // The same page with the chord highlighted and no ghost, for comparison.
    GhostScore reference;
    reference.editor.HighlightObject(reference.chordHit, true, false);
    const auto highlighted = reference.Now();

    // The ghost's head over the chord's stem, which the highlight draws again.
    GhostScore s;
    Tool tool(kQuarterNoteTool);
    s.editor.UpdateNoteGhost(s.X(s.chordHit->right) + 3, s.MiddleY() - 8);
    ASSERT_TRUE(s.editor.Ghost().enabled);
    s.editor.HighlightObject(s.chordHit, true, false);
    EXPECT_NE(s.Now(), highlighted);
    s.editor.UpdateNoteGhost((s.Row()->GetRightX() + 500) / 100, s.MiddleY());
    ASSERT_FALSE(s.editor.Ghost().enabled);
    EXPECT_EQ(s.Now(), highlighted);
}

TEST(ScoreEditorFeedback, AfterAPaintTheGhostIsDrawnAgainNotErased) {
    GhostScore s;
    Tool tool(kQuarterNoteTool);
    const auto before = s.Now();
    s.editor.UpdateNoteGhost(s.X(20000), s.MiddleY());
    const auto ghosted = s.Now();
    // A paint covers the ghost: the page is as it was without it.
    s.editor.Draw(&s.dc, CRect(0, 0, GhostScore::kWidth, GhostScore::kHeight));
    ASSERT_EQ(s.Now(), before);
    s.editor.ForgetGhostImage();
    s.editor.UpdateNoteGhost(s.X(20000), s.MiddleY());
    EXPECT_EQ(s.Now(), ghosted);
}

// ---------------------------------------------------------------- scanned pages

TEST(ScoreEditorFeedback, APointOfTheScoreMapsIntoTheMeasuresRegionOfTheScan) {
    GhostScore s;
    CMeasure* first = s.Row()->GetMeasures().front();
    // 1000 x 200 pixels of page image 2.
    ImageRegion region;
    region.Set(2, 100, 200, 1100, 400);
    first->SetImageRegion(region);
    const std::int32_t width = first->GetBarWidth();
    ASSERT_GT(width, 0);
    const ly::StaffRecord record = s.Record();
    const int topLine = record.top;
    const int bottomLine = record.top + 4 * record.spacing;
    const int x = s.X(width / 2);
    const std::int32_t offset = x * 100 - s.Row()->GetLeftX();
    const int scanX = 100 + 1000 * offset / width;
    const struct {
        int y, scanY;
    } table[] = {
        {bottomLine, 400},
        {topLine, 200},
        {bottomLine + (bottomLine - topLine), 600},  // a staff height below: one region lower
    };
    for (const auto& row : table) {
        int index = -5;
        EXPECT_EQ(s.editor.MapPointToScan(CPoint(x, row.y), index), CPoint(scanX, row.scanY)) << row.y;
        EXPECT_EQ(index, 2);
    }

    // The row registered again as a one-line staff: every height maps to the region's middle.
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    context.SelectPage(s.Page(0));
    ly::StaffRowArgs oneLine;
    oneLine.row = s.Row();
    oneLine.lines = 1;
    oneLine.lineDistance = 609;
    context.AddStaffRow(oneLine);
    ASSERT_EQ(s.Record().lines, 1);
    for (int y : {topLine, bottomLine, 0}) {
        int index = -5;
        EXPECT_EQ(s.editor.MapPointToScan(CPoint(x, y), index), CPoint(scanX, 300)) << y;
        EXPECT_EQ(index, 2);
    }
}

TEST(ScoreEditorFeedback, WithoutACurrentRowThePointStaysAndNoImageIsNamed) {
    layouttest::LaidOut g(1, 2);  // never laid out: no pages
    Host host;
    Editor editor(&g.score, nullptr, &host);
    editor.SetScale(1.0);
    int index = 7;
    EXPECT_EQ(editor.MapPointToScan(CPoint(120, 340), index), CPoint(120, 340));
    EXPECT_EQ(index, -1);
}

}  // namespace score_editor_feedback_test
