// What the editor draws over the score while the musician works: the band, the ghost note; and
// the point of the scanned page under a point of the score.
#include <cstdint>
#include <memory>

#include "drawing/hit_rects.h"
#include "drawing/insertion_ghost.h"
#include "drawing/line_staff.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "score/measure.h"

namespace {

// The note tools whose click inserts a note, the last one the Cluster tool.
constexpr int kFirstNoteTool = 16400;
constexpr int kClusterTool = 16409;

// The ghost stands this many page units left of the symbol it snaps to.
constexpr std::int32_t kGhostSnapOffset = 4;

// The band's frames are inverted this many pixels wide and high.
constexpr int kBandFrame = 2;

}  // namespace

// ---- band

void CScoreEditor::UpdateBand(ScaledSize point, const CRect& client) {
    if (!m_pBand) return;
    const double scale = m_context.GetScale();
    if (point.x < client.left + 1)
        point.OffsetPixels(client.left + 1 - point.x, 0, scale);
    else if (point.x > client.right - 2)
        point.OffsetPixels(client.right - 2 - point.x, 0, scale);
    if (point.y < client.top + 1)
        point.OffsetPixels(0, client.top + 1 - point.y, scale);
    else if (point.y > client.bottom - 2)
        point.OffsetPixels(0, client.bottom - 2 - point.y, scale);
    m_pBand->MoveTo(point);
    DrawBand();
}

void CScoreEditor::DrawBandRects(CScoreDrawContext& context, const CRect& client, CPoint scroll) {
    if (!m_pBand) return;
    // The band's points and the edit device context are in scrolled pixels: so is the window.
    CRect visible = client;
    visible.OffsetRect(scroll);
    CRect* eraseRaw = nullptr;
    CRect* drawRaw = nullptr;
    CRect lastVisible;
    m_pBand->GetDrawRects(eraseRaw, drawRaw, visible, scroll.x, scroll.y, lastVisible);
    const std::unique_ptr<CRect> erase(eraseRaw);
    const std::unique_ptr<CRect> draw(drawRaw);
    if (!erase && !draw) return;
    context.DrawDragFrame(draw.get(), kBandFrame, kBandFrame, erase.get(), kBandFrame, kBandFrame, &visible,
                          &lastVisible);
}

// ---- ghost note

void CScoreEditor::HideNoteGhost(CDC* dc) {
    // A paint since the last drawing took the image away: the next erasing pass draws nothing.
    if (m_nGhostSkipErase > 0) {
        m_pFeedback->skipFirst = m_pFeedback->enabled ? m_nGhostSkipErase : 0;
        m_nGhostSkipErase = 0;
    }
    if (dc && m_pFeedback->enabled && m_pGhostRow) m_pFeedback->DrawFirst(dc, 0, m_pGhostRow);
}

void CScoreEditor::ShowNoteGhost(CDC* dc) {
    if (dc && m_pFeedback->enabled && m_pGhostRow) m_pFeedback->DrawFirst(dc, 0, m_pGhostRow);
}

void CScoreEditor::UpdateNoteGhost(std::int32_t pixelX, std::int32_t pixelY) {
    CheckLayoutStamp();
    const double scale = m_context.GetScale();
    ScaledSize point = ScaledSize::FromPixels(pixelX, pixelY, scale);
    bool visible = false;
    const int tool = g_paletteSet.GetCurrentTool();
    if ((GetEditMode() & MODE_INSERT) && !IsControllerEditing() && tool >= kFirstNoteTool &&
        tool <= kClusterTool && m_pRow) {
        visible = pixelX >= 0 && pixelY >= 0;
        if (m_pHover && m_pHover->chunk) {
            point.pageX = m_pRow->GetLeftX() + m_pHover->left - kGhostSnapOffset;
            point.x = static_cast<std::int32_t>(point.pageX * scale / 100.0);
        } else if (tool == kClusterTool) {
            // A cluster goes onto a chord: without one there is nothing to show.
            visible = false;
        }
        if (point.pageX < m_pRow->GetLeftX() || point.pageX > m_pRow->GetRightX()) visible = false;
    }

    CDC* dc = m_pView ? m_pView->GetEditDC() : nullptr;
    HideNoteGhost(dc);
    InsertionGhost& ghost = *m_pFeedback;
    ghost.skipFirst = 0;
    // Without a device context nothing reaches the screen.
    if (visible && dc) {
        ghost.secondX = point.pageX - m_pRow->GetLeftX();
        ghost.secondY = point.y;
        ghost.skipSecond = 0;
        ghost.enabled = true;
        ghost.DrawSecond(dc, 0, m_pRow);
        ghost.firstX = ghost.secondX;
        ghost.firstY = ghost.secondY;
        m_pGhostRow = m_pRow;
    } else {
        ghost.enabled = false;
        m_pGhostRow = nullptr;
    }
    if (dc) m_pView->ReleaseEditDC(dc);
}

void CScoreEditor::SetFeedbackButtonState(int state) { m_pFeedback->buttonState = state; }

void CScoreEditor::ClearFeedbackFlag() { m_pFeedback->moveFlag = false; }

// ---- text caret

void CScoreEditor::BlinkTextCaret() {
    if (!m_pTextEditor) return;
    m_pTextEditor->ToggleCaret();
    InvalidateTextRect(m_pTextEditor->GetRect());
}

// ---- scanned pages

CPoint CScoreEditor::MapPointToScan(CPoint pixel, int& imageIndex) {
    imageIndex = -1;
    if (!CheckLayoutStamp() || !m_pRow) return pixel;
    const double scale = m_context.GetScale();
    if (scale == 0.0) return pixel;
    const auto pageX = static_cast<std::int32_t>(pixel.x * 100.0 / scale);
    CMeasure* measure = nullptr;
    std::int32_t offset = 0;
    if (!m_pRow->MeasureAtX(pageX, measure, offset, true) || !measure) return pixel;

    const ImageRegion& region = measure->GetImageRegion();
    imageIndex = region.pageIndex;
    const std::int64_t width = std::int64_t(region.right) - region.left;
    const std::int64_t height = std::int64_t(region.bottom) - region.top;
    const std::int64_t barWidth = measure->GetBarWidth();
    std::int64_t x = region.left;
    if (barWidth != 0) x += width * offset / barWidth;

    std::int64_t y = region.top + height / 2;
    m_context.SelectStaff(m_pRow);
    if (const ly::StaffRecord* record = m_context.GetCurrentStaffRecord()) {
        const std::int64_t topLine = record->top;
        const std::int64_t bottomLine = topLine + std::int64_t(record->lines - 1) * record->spacing;
        // A one-line staff has no height to scale by: its middle stands for the whole bar.
        if (bottomLine != topLine)
            y = region.bottom - (bottomLine - pixel.y) * height / (bottomLine - topLine);
    }
    auto held = [](std::int64_t v) {
        return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    };
    return CPoint(held(x), held(y));
}
