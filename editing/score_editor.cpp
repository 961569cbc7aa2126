/*
 * Keeps one view's place in a score as page, line and row indexes, and turns them into pointers
 * into the current layout. CheckLayoutStamp compares the score's layout serial with the stamp of
 * the last good sync, and SyncCursor rebuilds the pointers and the context's page rectangles when
 * they differ, so code that follows a layout pointer calls one of them first. Drawing binds the
 * shared m_context to a DC with BeginDraw and must end with DetachDC. Scrolling, the selection and
 * the drag band build on that cursor and context, while the edit mode and current tool come from
 * the process-wide palette set.
 */
#include "editing/score_editor.h"

#include <algorithm>
#include <unordered_set>

#include "drawing/hit_rects.h"
#include "drawing/insertion_ghost.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/in_place_text_editor.h"
#include "editing/palette_set.h"
#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/cstring.h"
#include "platform/gdi.h"
#include "score/measure.h"
#include "score/page_template.h"
#include "score/part.h"
#include "score/score.h"

namespace {

constexpr std::int32_t kShowActiveStaffPreference = 65;
// Draw tests the low two bits only; either one turns the voice colours on.
constexpr std::int32_t kVoiceDisplaySetting = 160;
// 1 selects letters; Draw treats a missing value as 0.
constexpr std::int32_t kRehearsalLettersSetting = 8224;

// Timers of the view that the editor drives.
constexpr std::uintptr_t kBandScrollTimer = 2;
// One-shot: OnTimer kills it after its first tick, whereas the band and caret timers keep running.
constexpr std::uintptr_t kUpdateViewsTimer = 4;
constexpr std::uintptr_t kCaretTimer = 3;

// Passes of the erasing colour that wipe a highlight's edges.
constexpr int kUnhighlightPasses = 10;

// Without program settings the active staff counts as shown.
bool ShowActiveStaff() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetPreferenceBool(kShowActiveStaffPreference) : true;
}

// SCALE is a percentage and the result is cut toward zero: 1001 units at 50 give 500.5, so 500.
std::int32_t Pixels(std::int32_t units, double scale) {
    return static_cast<std::int32_t>(units * scale * 0.01);
}

// The score area of the view's window (the client less the ruler bands) from (0, 0).
CRect ScoreArea(const CScrollZoomView& view) {
    // A window smaller than its ruler bands gives an empty area, not a negative one.
    CRect client;
    view.GetClientRect(&client);
    return CRect(0, 0, std::max(0, client.right - view.GetLeftBand()),
                 std::max(0, client.bottom - view.GetTopBand()));
}

}  // namespace

// Score, transaction and view may each be null, which is why the methods test the score and the
// view before using them.
CScoreEditor::CScoreEditor(CScore* score, CEditTransaction* transaction, ly::IScoreEditorHost* view)
    : m_pScore(score),
      m_pTransaction(transaction),
      m_pView(view),
      m_context(score ? &score->GetTextStyles() : nullptr),
      m_pSelection(std::make_unique<CScoreSelection>()),
      m_pObjectIdCounter(transaction ? transaction->GetIdCounter() : nullptr),
      m_pFeedback(std::make_unique<InsertionGhost>()) {
    if (score) m_context.SetTextStyles(score->GetSettings());
    // The ghost borrows the editor's own context by pointer, so it must not outlive the editor.
    m_pFeedback->context = &m_context;
    m_pFeedback->buttonState = 1;
}

// The helpers go first and in a fixed order, while the context that the ghost points to still
// exists; the context lets go of its DC last.
CScoreEditor::~CScoreEditor() {
    m_pTextEditor.reset();
    m_pBandSelection.reset();
    m_pSelection.reset();
    m_pBand.reset();
    m_pFeedback.reset();
    ReleasePartInfo();
    m_context.DetachDC();
}

// ---- scale and page images

void CScoreEditor::SetScale(double scale) {
    // A stamp of 0 differs from the serial of a laid-out score, so the next CheckLayoutStamp
    // collects the page rectangles again at the new scale. The page images are renewed at once.
    m_context.SetScale(scale);
    m_nLayoutStamp = 0;
    RefreshPartInfo();
}

// The old images are dropped in every case, but only the upper pane fills the cache again; in the
// other pane it stays empty.
void CScoreEditor::RefreshPartInfo() {
    ReleasePartInfo();
    if (m_pScore && m_pView && m_pView->IsUpperPane()) ly::ResetPageBitmapCaches(*m_pScore, m_pageImageCache);
}

void CScoreEditor::ReleasePartInfo() { m_pageImageCache.clear(); }

// ---- cursor

bool CScoreEditor::SyncCursor() {
    // The indexes outlive a new layout and the pointers do not, so each index is clamped and its
    // pointer looked up again. With page index 5 and only 3 pages left, the cursor lands on index
    // 2.
    if (!m_pScore) return false;
    const std::vector<ScorePage*>& pages = m_pScore->GetPages();
    const int count = static_cast<int>(pages.size());
    // Without pages this gives -1, which the test after the failure helper catches.
    if (m_nPageIndex >= count) m_nPageIndex = count - 1;
    // A score that had no pages for a while starts again at its first page.
    if (m_nPageIndex < 0 && count > 0) m_nPageIndex = 0;

    // Pointers that the new layout may have freed are dropped on every failure, and the context
    // forgets the old pages.
    auto fail = [&](bool keepPage) {
        // A page without lines stays current with its part, so GetPageNumber, GetPageName and
        // GetPageCount can still answer although the sync failed.
        if (!keepPage) {
            m_pPage = nullptr;
            m_pPart = nullptr;
        }
        m_pLine = nullptr;
        m_pRow = nullptr;
        m_pHover = nullptr;
        m_context.Reset(m_pScore->GetLayoutMode());
        ly::CollectPageRects(*m_pScore, m_context);
        // The stamp is left as it was, so a later CheckLayoutStamp that finds it different tries
        // the sync again.
        return false;
    };
    if (m_nPageIndex < 0) return fail(false);

    m_pPage = pages[static_cast<std::size_t>(m_nPageIndex)];
    m_pPart = m_pPage ? dynamic_cast<CPart*>(m_pPage->GetPart()) : nullptr;
    m_nPartIndex = m_pPart ? m_pScore->IndexOfPart(m_pPart) : 0;
    if (!m_pPage || m_pPage->GetLines().empty()) return fail(m_pPage != nullptr);

    const auto& lines = m_pPage->GetLines();
    const int lineCount = static_cast<int>(lines.size());
    // The page has at least one line here, so the clamped index is always valid.
    if (m_nLineIndex >= lineCount) m_nLineIndex = lineCount - 1;
    if (m_nLineIndex < 0) m_nLineIndex = 0;
    m_pLine = lines[static_cast<std::size_t>(m_nLineIndex)].get();

    const auto& rows = m_pLine->GetRows();
    const int rowCount = static_cast<int>(rows.size());
    // A line without rows leaves the index at -1 and m_pRow null, yet the sync still succeeds.
    // Callers must test m_pRow even after a true result.
    if (m_nRowIndex >= rowCount) m_nRowIndex = rowCount - 1;
    if (m_nRowIndex < 0 && rowCount > 0) m_nRowIndex = 0;
    m_pRow = m_nRowIndex >= 0 && m_nRowIndex < rowCount ? rows[static_cast<std::size_t>(m_nRowIndex)].get()
                                                        : nullptr;

    m_context.Reset(m_pScore->GetLayoutMode());
    ly::CollectPageRects(*m_pScore, m_context);
    // Stamped only once the pointers and the context match the new layout; stamping earlier would
    // let a failed sync pass for a good one.
    m_nLayoutStamp = static_cast<std::uint32_t>(m_pScore->GetLayoutSerial());
    // The hover points at a hit rectangle of the old layout, which may be gone.
    m_pHover = nullptr;
    return true;
}

// True promises a current page and line, but not a part or a row. The usual call costs one
// comparison.
bool CScoreEditor::CheckLayoutStamp() {
    if (!m_pScore) return false;
    if (static_cast<std::uint32_t>(m_pScore->GetLayoutSerial()) == m_nLayoutStamp) return true;
    return SyncCursor();
}

// ---- what the view shows of the cursor

CSize CScoreEditor::GetScoreExtent() {
    // The result is not needed: a failed sync also collects the page rectangles, so the extents
    // are still up to date.
    CheckLayoutStamp();
    const double scale = m_context.GetScale();
    return CSize(Pixels(m_context.GetExtentRight(), scale), Pixels(m_context.GetExtentBottom(), scale));
}

CSize CScoreEditor::GetPaperSize() {
    if (!CheckLayoutStamp() || !m_pPage) return CSize(0, 0);
    const SIZE paper = m_pPage->GetPaperSize();
    return CSize(paper.cx, paper.cy);
}

int CScoreEditor::GetPartIndex() {
    CheckLayoutStamp();
    return m_nPartIndex;
}

int CScoreEditor::GetPartCount() const { return m_pScore ? m_pScore->GetPartCount() : 0; }

int CScoreEditor::GetPageNumber() {
    CheckLayoutStamp();
    return m_pPage ? m_pPage->GetPageIndex() : 0;
}

int CScoreEditor::GetPageCount() {
    CheckLayoutStamp();
    return m_pPart ? m_pPart->GetPageCount() : 0;
}

CPoint CScoreEditor::GetPageOrigin(bool inPixels) {
    if (!CheckLayoutStamp() || !m_pPage) return CPoint(0, 0);
    const int index = m_context.FindPage(m_pPage);
    return inPixels ? m_context.GetPageOrigin(index) : m_context.GetPageOriginUnits(index);
}

// Display unit 1 gives millimetres with one decimal, every other value inches with two: a sheet of
// 8.5 by 11 inches reads "8.50 x 11.00 in".
std::string CScoreEditor::GetPageName() {
    CheckLayoutStamp();
    if (!m_pPage) return "?";
    const SIZE paper = m_pPage->GetPaperSize();
    CString name;
    const double mm = ly::kUnitsPerMillimetre;
    const double inch = ly::kUnitsPerInch;
    if (CScrollZoomView::GetDisplayUnits() == 1)
        name.Format("%.1lf x %.1lf mm", paper.cx / mm, paper.cy / mm);
    else
        name.Format("%.2lf x %.2lf in", paper.cx / inch, paper.cy / inch);
    return std::string(name);
}

// ---- drawing

void CScoreEditor::Draw(CDC* dc, const CRect& clip) {
    if (!dc || !m_pScore || !CheckLayoutStamp()) return;
    // Holds for this call only and is cleared at the end, so later screen drawing is not taken for
    // printing.
    m_bPrinting = dc->IsPrinting() != FALSE;
    m_context.BeginDraw(dc, m_bPrinting || IsPrintLike());
    m_context.SetRehearsalLetters(m_pScore->GetPreferenceInt(kRehearsalLettersSetting, 0) == 1);
    const IPropertiesOwner* program = ly::GetProgramSettings();
    m_context.SetVoiceColours(program && (program->GetSettingDword(kVoiceDisplaySetting) & 3) != 0);
    // The editor passes itself along, so the drawing can ask it for the state of the view while it
    // works.
    ly::CollectPageRectsInRect(*m_pScore, m_context, this, clip);
    // The text being typed, over the score.
    if (m_pTextEditor && !m_bPrinting) m_pTextEditor->Draw(dc, !m_pTextEditor->IsCaretHidden());
    m_context.DetachDC();
    m_bPrinting = false;
}

void CScoreEditor::DrawPageImages(CDC* dc, const CRect& clip) {
    if (!dc || !m_pScore || !CheckLayoutStamp()) return;
    m_context.BeginDraw(dc, false);
    ly::DrawPageAreas(*m_pScore, m_context, clip, m_pageImageCache);
    m_context.DetachDC();
}

void CScoreEditor::HighlightObject(HitRect* hit, bool on, bool restrictToRow) {
    if (!hit || !hit->chunk || !hit->pool || !m_pView) return;
    CDC* dc = m_pView->GetEditDC();
    if (!dc) return;
    // The ghost shares this DC, so it is taken off before the symbol is painted and put back
    // before the DC is released.
    HideNoteGhost(dc);
    m_context.BeginDraw(dc, false);
    // Null means no restriction. That is also the result when there is no current row.
    LineStaff* only = restrictToRow && ShowActiveStaff() ? m_pRow : nullptr;
    const bool plain = IsPrintLike();
    // The list is copied: a chunk may change its rectangles while it draws.
    const std::vector<std::int32_t> indexes = hit->chunk->GetHitRects();
    for (std::int32_t i : indexes) {
        HitRect* rect = hit->pool->Get(i);
        if (!rect || !rect->pool || (only && rect->row != only)) continue;
        // The rectangle's coordinates are relative to its staff, so the row must be selected
        // before each drawing.
        if (rect->row) rect->row->SelectForHitRects(m_context);
        const std::uint32_t flags = ly::RowColourFlags(plain, !plain && IsActiveRow(rect->row));
        if (on) {
            rect->Draw(m_context, flags | ly::kColourHighlighted, nullptr, 0);
        } else {
            // One pass does not clear a blended edge: a pixel covered by half keeps half the
            // highlight after one pass and about a thousandth after ten. The symbol is then drawn
            // once more in its normal colour.
            for (int pass = 0; pass < kUnhighlightPasses; ++pass)
                rect->Draw(m_context, flags | ly::kColourPageBackground, nullptr, 0);
            rect->Draw(m_context, flags, nullptr, 0);
        }
    }
    m_context.DetachDC();
    ShowNoteGhost(dc);
    m_pView->ReleaseEditDC(dc);
}

// Paints nothing itself: it invalidates the area of each hit rectangle, and the window's next
// paint redraws it.
void CScoreEditor::RepaintObject(HitRect* hit) {
    if (!hit || !hit->chunk || !hit->pool || !m_pView) return;
    CScrollZoomView* window = m_pView->GetScrollView();
    CDC* dc = m_pView->GetEditDC();
    // The DC may have been obtained even when the window is missing, so it is given back before
    // leaving.
    if (!window || !dc) {
        if (dc) m_pView->ReleaseEditDC(dc);
        return;
    }
    // A symbol's drawing reaches past its rectangle by its outline's blending.
    const int margin = 2 + 2 * std::max(1, static_cast<int>(m_context.GetScale() * 0.6));
    for (std::int32_t i : hit->chunk->GetHitRects()) {
        HitRect* rect = hit->pool->Get(i);
        if (!rect || !rect->pool || !rect->row) continue;
        // Px and StepToY convert with the selected staff, so this has to come first.
        rect->row->SelectForHitRects(m_context);
        CRect box(m_context.Px(rect->left), m_context.StepToY(rect->top), m_context.Px(rect->right),
                  m_context.StepToY(rect->bottom));
        // Inflating a box with swapped edges would shrink it, so the edges are put in order first.
        box.NormalizeRect();
        // InvalidateRect expects client pixels, so the DC's origin and mapping are applied here.
        dc->LPtoDP(&box);
        box.InflateRect(margin, margin);
        window->InvalidateRect(&box, FALSE);
    }
    m_pView->ReleaseEditDC(dc);
}

// Changes only the measure's mark; nothing is redrawn here.
void CScoreEditor::HighlightMeasure(CMeasure* measure, bool on) {
    if (!measure) return;
    if (on)
        measure->SetHighlighted();
    else
        measure->ClearHighlighted();
}

void CScoreEditor::RedrawHitHighlighted() {
    // Must come first: a sync clears m_pHover, so a rectangle from an old layout is never drawn.
    CheckLayoutStamp();
    if (m_pHover) HighlightObject(m_pHover, true, true);
}

void CScoreEditor::MarkBandForRedraw(bool visible) {
    if (!m_pBand) return;
    m_pBand->SetFirstDraw(true);
    m_pBand->SetVisible(visible);
}

void CScoreEditor::DrawBand() {
    if (!m_pBand || !m_pView) return;
    CScrollZoomView* view = m_pView->GetScrollView();
    if (!view || !view->GetSafeHwnd()) return;
    CDC* dc = m_pView->GetEditDC();
    if (!dc) return;
    m_context.BeginDraw(dc, false);
    DrawBandRects(m_context, ScoreArea(*view), view->GetScrollPosition());
    m_context.DetachDC();
    m_pView->ReleaseEditDC(dc);
}

// Builds the selection anew from the chunks' marks, which are the real record of what is selected.
// Only the cached rectangle is carried over from the old selection.
void CScoreEditor::RebuildSelection() {
    const bool synced = CheckLayoutStamp();
    const CRect rect = m_pSelection ? m_pSelection->GetCachedRect() : CRect(0, 0, 0, 0);
    if (m_pSelection) m_pSelection->ClearObjects();
    // While a band is dragged its own selection stands for the selection.
    std::unique_ptr<CScoreSelection> selection;
    // While a band selection exists nothing is built, and m_pSelection ends up null.
    if (!m_pBandSelection) {
        selection = std::make_unique<CScoreSelection>();
        // The marked chunks of the current part's laid-out rows, each once, with their hit
        // rectangles: a walk of the rows' hit lists, cheap enough for every paint of a large score.
        std::unordered_set<CChunk*> seen;
        auto take = [&](const LineStaff& row, const std::vector<std::int32_t>& hits) {
            HitRectPool* pool = row.GetHitPool();
            for (std::int32_t index : hits) {
                HitRect* hit = pool->Get(index);
                if (!hit || !hit->pool || !hit->chunk || !hit->chunk->IsMarked()) continue;
                // A chunk can own several rectangles: a marked one with three is added once as an
                // object but three times as a hit rectangle.
                if (seen.insert(hit->chunk).second) selection->AddObject(hit->chunk);
                selection->AddHitRect(hit);
            }
        };
        if (synced && m_pPart)
            for (int p = 0; p < m_pPart->GetPageCount(); ++p)
                if (ScorePage* page = m_pPart->GetPage(p))
                    for (const auto& line : page->GetLines())
                        for (const auto& row : line->GetRows()) {
                            take(*row, row->GetMainHits());
                            take(*row, row->GetSecondaryHits());
                            take(*row, row->GetLyricHits());
                        }
        // An empty selection is stored as null, so a null m_pSelection means nothing is selected;
        // the cached rectangle is lost with it.
        if (selection->IsEmpty()) selection.reset();
    }
    m_pSelection = std::move(selection);
    if (m_pSelection) m_pSelection->SetCachedRect(rect);
}

// ---- navigation

void CScoreEditor::ShowObject(HitRect* hit, bool onlyCurrentPart, const CRect* visible, bool rowMode) {
    if (!hit || !hit->row || !m_pScore) return;
    CheckLayoutStamp();
    ScoreLine* line = hit->row->GetLine();
    ScorePage* page = line ? line->GetPage() : nullptr;
    if (!page) return;
    // Leaves before any index changes, so the cursor stays where it was.
    if (onlyCurrentPart && dynamic_cast<CPart*>(page->GetPart()) != m_pPart) return;
    const int pageIndex = m_pScore->IndexOfPage(page);
    if (pageIndex < 0) return;
    m_nPageIndex = pageIndex;
    m_nLineIndex = std::max(0, page->IndexOfLine(line));
    // In line mode a symbol of the current line leaves the current row as it is.
    if (rowMode || line != m_pLine) m_nRowIndex = std::max(0, line->IndexOfStaffRow(hit->row));
    const std::int32_t offset = hit->left;
    // Only the indexes have moved so far. SyncCursor turns them into pointers, and the zeroed
    // stamp makes later calls try again if it fails.
    m_nLayoutStamp = 0;
    if (!SyncCursor()) return;
    if (rowMode)
        ScrollToRow(offset, visible);
    else
        ScrollToLine(offset, visible);
}

void CScoreEditor::ScrollToLine(std::int32_t offset, const CRect* visible) {
    ScrollTo(offset, visible, false);
}

void CScoreEditor::ScrollToRow(std::int32_t offset, const CRect* visible) { ScrollTo(offset, visible, true); }

void CScoreEditor::ScrollTo(std::int32_t offset, const CRect* visible, bool rowMode) {
    if (!CheckLayoutStamp() || !m_pLine || !m_pView) return;
    CScrollZoomView* view = m_pView->GetScrollView();
    LineStaff* first = m_pLine->GetFirstStaff();
    LineStaff* last = m_pLine->GetLastStaff();
    if (!view || !first || !last) return;

    CPoint corner = m_context.GetRowCorner(first);
    std::int32_t lineTop = corner.y;
    const std::int32_t lineBottom = m_context.GetRowCorner(last).y + 2 * m_context.SelectStaffOf(last);
    // A tall system scrolls to the row being edited.
    if (rowMode && visible && m_pRow && lineBottom - lineTop > visible->Height()) {
        // Only the top moves to the row; lineBottom stays at the system's end, so the height below
        // runs from the row to there.
        corner = m_context.GetRowCorner(m_pRow);
        lineTop = corner.y;
    }
    // Rounds to the nearest pixel, halves away from zero: at scale 50 an offset of 25 gives 13 and
    // -25 gives -13.
    const double scale = m_context.GetScale();
    const std::int32_t offsetPixels =
        static_cast<std::int32_t>(offset * scale / 100.0 + (offset < 0 ? -0.5 : 0.5));

    // Without a visible rectangle there is nothing to compare with, so the view scrolls in any
    // case.
    if (!visible) {
        view->ScrollCentredOn(corner.x + offsetPixels, lineTop, 2, true);
        return;
    }
    // The symbol stands a tenth of the window in from its left edge.
    const ly::StaffRecord* record = nullptr;
    if (LineStaff* row = m_pRow ? m_pRow : first) {
        m_context.SelectStaff(row);
        record = m_context.GetCurrentStaffRecord();
    }
    // With a window 800 wide, a symbol at pixel 900 gives 900 - 80 = 820.
    std::int32_t x =
        (record ? m_context.PxLength(record->x) : corner.x) + offsetPixels - visible->Width() / 10;
    // A target already inside the window keeps the horizontal position, so the view does not jump
    // sideways between nearby symbols.
    if (x > visible->left && x < visible->right) x = view->GetScrollPosition().x;

    std::int32_t y = lineTop;
    const std::int32_t lineHeight = lineBottom - lineTop;
    if (lineTop >= visible->top && lineBottom <= visible->bottom)
        y = visible->top;
    else if (lineHeight < visible->Height())
        y = lineTop - (visible->Height() - lineHeight) / 6;
    if (x == visible->left && y == visible->top) return;
    view->ScrollCentredOn(x, y, 2, true);
}

// ---- timers

void CScoreEditor::OnTimer(std::uintptr_t id) {
    if (!m_pView) return;
    CScrollZoomView* view = m_pView->GetScrollView();
    if (id == kUpdateViewsTimer) {
        m_pView->UpdateAllViews(0);
        if (view && view->GetSafeHwnd()) view->KillTimer(kUpdateViewsTimer);
    } else if (id == kBandScrollTimer) {
        if (m_pBand && view && view->GetSafeHwnd()) AutoScroll(*view);
    } else if (id == kCaretTimer) {
        if (m_pTextEditor) BlinkTextCaret();
    }
}

// Each tick scrolls by half the distance the pointer is outside the area, so pulling further goes
// faster: 40 pixels past the right edge scroll 20. One pixel halves to 0 and does nothing.
void CScoreEditor::AutoScroll(CScrollZoomView& view) {
    const CRect area = ScoreArea(view);
    const CPoint scroll = view.GetScrollPosition();
    // m_dragPoint is kept in scrolled coordinates; taking off the scroll position gives its place
    // in the window.
    const CPoint p(m_dragPoint.x - scroll.x, m_dragPoint.y - scroll.y);
    int dx = 0, dy = 0;
    if (p.x < area.left && scroll.x > 0)
        dx = (p.x - area.left) / 2;
    else if (p.x > area.right && scroll.x < view.GetScrollLimit(SB_HORZ))
        dx = (p.x - area.right) / 2;
    if (p.y < area.top && scroll.y > 0)
        dy = (p.y - area.top) / 2;
    else if (p.y > area.bottom && scroll.y < view.GetScrollLimit(SB_VERT))
        dy = (p.y - area.bottom) / 2;
    if (dx == 0 && dy == 0) return;
    view.ScrollToPosition(scroll.x + dx, scroll.y + dy);
    // The drag point keeps its place in the window: it moves as far as the view went.
    const CPoint now = view.GetScrollPosition();
    // The view may stop at its limit, so the distance really covered is used, not the one asked
    // for. The other pane and the drag point follow by the same amount.
    const CPoint moved(now.x - scroll.x, now.y - scroll.y);
    if (moved == CPoint(0, 0)) return;
    if (CScrollZoomView* other = m_pView->GetOtherPaneView(); other && other != &view && other->GetSafeHwnd())
        other->ScrollToPosition(other->GetScrollPosition().x + moved.x,
                                other->GetScrollPosition().y + moved.y);
    m_dragPoint.Offset(moved);
    // Paints the newly exposed strip now, before the band is updated over it.
    view.UpdateWindow();
    // The band follows, kept inside the window.
    CRect visible = area;
    // Brings the window area into the same scrolled coordinates as the drag point.
    visible.OffsetRect(now);
    UpdateBand(ScaledSize::FromPixels(m_dragPoint.x, m_dragPoint.y, m_context.GetScale()), visible);
}

// ---- ly::IScoreEditorState

bool CScoreEditor::IsPrintLike() const { return m_bPicture || (m_pView && m_pView->IsFullPageView()); }

// The palette set is process-wide, so every editor sees the same mode.
std::uint32_t CScoreEditor::GetEditMode() const { return g_paletteSet.GetModeFlags(); }

// The first test that applies decides, so their order matters: a print-like view makes every row
// active, even during controller editing.
bool CScoreEditor::IsActiveRow(const LineStaff* row) const {
    if (IsPrintLike()) return true;
    if (IsControllerEditing()) return false;
    // With a tool chosen only the current row is active, even when the active-staff preference is
    // off.
    if (g_paletteSet.GetCurrentTool() != 0 && row != m_pRow) return false;
    if (!ShowActiveStaff()) return true;
    // With this flag set, all rows of the current line count as active, not just the current row.
    if (m_lineDialogFlags[0]) return row && row->GetLine() == m_pLine;
    // While the score plays every row is drawn active.
    const bool playing = m_pView && m_pView->IsScorePlaying();
    // Zoom and hand modes lift the limit to the current row, as playback does.
    if ((GetEditMode() & (ly::kEditModeZoom | ly::kEditModeHand)) == 0 && !playing && row != m_pRow)
        return false;
    return true;
}
