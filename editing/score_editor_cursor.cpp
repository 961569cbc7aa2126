// The editor's cursor moved from a hit symbol or a mouse point, the hover, and its queries.
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "score/page_template.h"
#include "score/part.h"
#include "score/score.h"

namespace {

// The mode bits that choose what the symbol under the mouse must accept.
constexpr std::uint32_t kHitModeMask = 0x31BF58;
// The middle line of a five-line staff, on the row's own staff.
constexpr std::int32_t kMiddleLineStep = 0x88004;
constexpr int kClusterTool = 16409;

}  // namespace

void CScoreEditor::SetCursorFromHit(HitRect* hit) {
    m_pHover = hit;
    if (!hit || !hit->row || !m_pScore) return;
    LineStaff* row = hit->row;
    ScoreLine* line = row->GetLine();
    ScorePage* page = line ? line->GetPage() : nullptr;
    if (!page) return;
    m_pRow = row;
    m_pLine = line;
    m_pPage = page;
    m_pPart = dynamic_cast<CPart*>(page->GetPart());
    if (m_pPart) m_nPartIndex = m_pScore->IndexOfPart(m_pPart);
    m_nRowIndex = line->IndexOfStaffRow(row);
    m_nLineIndex = page->IndexOfLine(line);
    m_nPageIndex = m_pScore->IndexOfPage(page);
}

bool CScoreEditor::SetPageFromPoint(CPoint pixel) {
    if (!m_pScore) return false;
    CheckLayoutStamp();
    const ScorePage* before = m_pPage;
    const POINT units{m_context.ToPageUnits(pixel.x), m_context.ToPageUnits(pixel.y)};
    const int index = m_context.PageAtPoint(units);
    if (index < 0 || index == m_nPageIndex) return false;
    m_nPageIndex = index;
    ResyncAfterMove();
    return m_pPage != before;
}

bool CScoreEditor::InRowArea(const ScaledSize& point) const {
    if (!m_pRow || !m_pPage || point.pageX < m_pRow->GetLeftX() || point.pageX > m_pRow->GetRightX())
        return false;
    // A graphical controller draws its graph over the row's room, into the margins too.
    if (IsControllerEditing()) return true;
    const int page = m_context.FindPage(m_pPage);
    if (page < 0) return false;
    // In page units: the paper's top from the page's origin, the point from its pixel y.
    const PageTemplate& sheet = m_pPage->GetTemplate();
    const std::int64_t top = m_context.GetPageOriginUnits(page).y;
    const std::int64_t y = m_context.ToPageUnits(point.y);
    return y >= top + sheet.topMargin && y < top + sheet.paperHeight - sheet.bottomMargin;
}

bool CScoreEditor::TrackPoint(const ScaledSize& point, bool secondFinder, std::uint32_t passThrough) {
    if (m_pView && m_pView->IsUpperPane()) return false;
    CheckLayoutStamp();
    LineStaff* const before = m_pRow;

    // While a temporary mode is held the row stays the one the mode began on.
    const bool held = g_paletteSet.IsTemporaryModeHeld();
    m_bRowAtPoint = held && m_pRow;
    if (m_pPage && !held) {
        // Rows are found by the page-unit x of the layout and the pixel y of the drawing.
        const POINT at{point.pageX, point.y};
        LineStaff* row = nullptr;
        ScoreLine* line = nullptr;
        const bool found = secondFinder ? m_pPage->FindNearestRow(at, m_context, row, line)
                                        : m_pPage->FindRowAt(at, m_context, row, line);
        if (found && row && line) {
            m_pLine = line;
            m_pRow = row;
            m_nLineIndex = m_pPage->IndexOfLine(line);
            m_nRowIndex = line->IndexOfStaffRow(row);
            m_bRowAtPoint = true;
        } else {
            // Off the staff lines the row the mouse crossed last stays (notes on ledger lines,
            // marks below the staff), but not in the page's margins or beside the row.
            m_bRowAtPoint = m_pRow && InRowArea(point);
        }
    }

    const bool rowChanged = m_pRow != before;
    if (rowChanged && m_pHover) {
        HighlightObject(m_pHover, false, false);
        m_pHover = nullptr;
    }

    HitRect* hit = nullptr;
    if (m_pRow) {
        m_context.SelectStaff(m_pRow);
        const std::int32_t step = m_context.YToStaffStep(point.y, false, 0);
        const std::uint32_t mode = GetEditMode() & kHitModeMask;
        if (!IsControllerEditing())
            m_pRow->HitTest(point.pageX, step, passThrough, mode, g_paletteSet.GetCurrentTool(), hit);
    }
    if (hit) {
        if (hit != m_pHover) {
            if (m_pHover) HighlightObject(m_pHover, false, false);
            HighlightObject(hit, true, true);
        }
        m_pHover = hit;
    } else if (m_pHover) {
        // The cluster tool keeps its chord while the mouse moves to another step.
        const bool keep = (GetEditMode() & MODE_INSERT) != 0 &&
                          (g_paletteSet.GetToolState(kClusterTool) & TOOL_CHECKED) != 0;
        if (!keep) {
            HighlightObject(m_pHover, false, false);
            m_pHover = nullptr;
        }
    }
    return rowChanged;
}

void CScoreEditor::UpdateStemCursor(std::int32_t pixelY) {
    const std::uint32_t mode = g_paletteSet.GetModeFlags();
    if (mode & (MODE_ZOOM | MODE_HAND)) return;
    CheckLayoutStamp();
    if (!m_pRow) return;
    m_context.SelectStaff(m_pRow);
    bool down = m_context.YToStaffStep(pixelY, false, 0) > kMiddleLineStep;
    if (mode & MODE_REVERSED_STEM) down = !down;
    const std::uint32_t bit = MODE_STEM_DOWN_CURSOR;
    if (((mode & bit) != 0) == down) return;
    g_paletteSet.SetModeFlags(bit, down ? bit : 0u);
    if (m_pView) m_pView->RefreshToolCursor();
}

void CScoreEditor::RebuildPageRows() {
    CheckLayoutStamp();
    if (!m_pPage) return;
    for (const auto& line : m_pPage->GetLines()) line->RebuildRows();
}

void CScoreEditor::NextPageIndex() {
    ++m_nPageIndex;
    ResyncAfterMove();
}

void CScoreEditor::PreviousPageIndex() {
    if (m_nPageIndex > 0) --m_nPageIndex;
    ResyncAfterMove();
}

bool CScoreEditor::IsLastPage() {
    if (!m_pScore) return true;
    CheckLayoutStamp();
    return m_nPageIndex == static_cast<int>(m_pScore->GetPages().size()) - 1;
}

void CScoreEditor::ResyncAfterMove() {
    m_nLayoutStamp = 0;
    // A score that was never laid out has nothing to synchronise with.
    if (m_pScore && m_pScore->GetLayoutSerial() != 0) SyncCursor();
}
