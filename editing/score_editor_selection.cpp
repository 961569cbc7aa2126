// The selection as a whole: the selection built from the band, Select All, the end of a drag, and
// Copy, Cut and Delete through the score clipboard, with the picture of the selected area.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "drawing/hit_rects.h"
#include "drawing/insertion_ghost.h"
#include "drawing/line_staff.h"
#include "drawing/score_page.h"
#include "editing/in_place_text_editor.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "operations/edit_transaction.h"
#include "platform/app_utils.h"
#include "platform/gdi.h"
#include "platform/services.h"
#include "platform/winapp.h"
#include "platform/wnd.h"
#include "score/chunk.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_clipboard.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// The feedback record's button state after a drag ends normally.
constexpr int kButtonPressed = 1;

// Nothing of SCORE stays selected or marked.
void DeselectScore(CScore& score) {
    for (int p = 0; p < score.GetPartCount(); ++p)
        if (CSystemManager* grid = score.GetPart(p) ? score.GetPart(p)->GetGrid() : nullptr)
            for (CSystem* bar : grid->GetSystems())
                for (CMeasure* measure : bar ? bar->GetMeasures() : std::vector<CMeasure*>())
                    if (measure) measure->DeselectAll();
    score.CountPartsWithMarkState();
}

// The selection of the one part that holds one into the program's score clipboard.
bool CopyToScoreClipboard(CScore& score) {
    CScoreClipboard* clipboard = ly::GetService<ly::ScoreClipboardService>();
    if (!clipboard || CScoreClipboard::CountSelectedParts(score) != 1) return false;
    CPart* part = score.FindPartWithMarkedFlag();
    return part && clipboard->CopySelection(*part, true, true);
}

// The band as the pages take it: x in page units, y in pixels.
RECT BandRect(const CSelectionRect& band) {
    const ScaledSize anchor = band.GetAnchor();
    const ScaledSize current = band.GetCurrent();
    return RECT{anchor.pageX, anchor.y, current.pageX, current.y};
}

}  // namespace

bool CScoreEditor::HasSelection() const { return m_pSelection && !m_pSelection->IsEmpty(); }

void CScoreEditor::SelectAll(int first, int last, int staff) {
    CheckLayoutStamp();
    const CRect rect = m_pSelection ? m_pSelection->GetCachedRect() : CRect(0, 0, 0, 0);
    if (m_pSelection) m_pSelection->ClearObjects();
    if (!m_pScore) return;
    // Before the cursor is placed the score's current part is the one shown.
    CPart* part = m_pPart ? m_pPart : m_pScore->GetCurrentPart();
    if (!part && m_pScore->GetPartCount() > 0) part = m_pScore->GetPart(0);
    DeselectScore(*m_pScore);
    std::unique_ptr<CScoreSelection> selection;
    if (!m_pBandSelection && part) {
        selection = std::make_unique<CScoreSelection>();
        part->SelectBarMeasures(*selection, first, last, staff);
        if (selection->IsEmpty()) selection.reset();
    }
    m_pSelection = std::move(selection);
    if (m_pSelection) {
        m_pSelection->MarkAll();
        m_pSelection->SetCachedRect(rect);
    }
    // The marks are what the selection is rebuilt from after each paint.
    m_pScore->CountPartsWithMarkState();
    UpdateAllViews();
}

CScoreSelection* CScoreEditor::SelectBars(int first, int last, int staff) {
    CheckLayoutStamp();
    if (m_pSelection) m_pSelection->ClearObjects();
    CPart* part = m_pPart ? m_pPart : m_pScore ? m_pScore->GetCurrentPart() : nullptr;
    std::unique_ptr<CScoreSelection> selection;
    if (!m_pBandSelection && part) {
        selection = std::make_unique<CScoreSelection>();
        part->SelectBarObjects(*selection, first, last, staff);
        if (selection->IsEmpty()) selection.reset();
    }
    m_pSelection = std::move(selection);
    return m_pSelection.get();
}

InsertionGhost* CScoreEditor::EndDrag(bool deleteSelections) {
    CheckLayoutStamp();
    if (deleteSelections) {
        if (m_pBandSelection) {
            m_pBandSelection->Highlight(*this, false);
            m_pBandSelection.reset();
        }
        if (m_pSelection) {
            if (m_pPart) m_pPart->UpdateAllBars();
            m_pSelection.reset();
        }
        if (m_pPart) m_pPart->UpdateAllBars();
    }
    m_pBand.reset();
    m_nDragKind = kDragNone;
    SetFeedbackButtonState(kButtonPressed);
    return m_pFeedback.get();
}

void CScoreEditor::Copy() {
    if (m_pTextEditor) {
        m_pTextEditor->Copy();
    } else {
        if (m_pSelection) {
            m_pSelection->CollectObjectsForTool(g_paletteSet);
            if (m_pScore) CopyToScoreClipboard(*m_pScore);
            CopyPicture(m_pSelection->GetCachedRect());
        }
        EndDrag(true);
    }
    RedrawView();
}

void CScoreEditor::Cut() {
    if (m_pTextEditor) {
        m_pTextEditor->Cut();
        return;
    }
    if (!m_pScore || !m_pSelection) return;
    m_pSelection->CollectObjectsForTool(g_paletteSet);
    // What could not be copied is not deleted: it would be on no clipboard.
    if (!CopyToScoreClipboard(*m_pScore)) return;
    DeleteSelection();
}

void CScoreEditor::DeleteSelection() {
    if (!m_pScore || !m_pTransaction) return;
    {
        ly::EditScope scope(*m_pTransaction, kDeleteSelectionName);
        m_pScore->ForEachPartApply(*m_pTransaction);
    }
    // Every part's pages may still name what went (a bar without a shown measure goes too): the
    // whole score is laid out again before the cursor or the selection looks at a page.
    DropPagePointers();
    m_pScore->Paginate(nullptr);
    CheckLayoutStamp();
    SelectInBand(true, true);
    UpdateAllViews();
}

void CScoreEditor::CopyPicture(const CRect& rect) {
    const int left = std::min(rect.left, rect.right);
    const int top = std::min(rect.top, rect.bottom);
    const int width = std::max(rect.left, rect.right) - left;
    const int height = std::max(rect.top, rect.bottom) - top;
    // An empty area has no picture.
    if (width <= 0 || height <= 0) return;
    m_bPicture = true;

    CWnd* main = AfxGetMainWnd();
    CDC* windowDC = main && main->GetSafeHwnd() ? main->GetDC() : nullptr;
    CBitmap bitmap;
    CDC memory;
    const bool made =
        bitmap.CreateCompatibleBitmap(windowDC, width, height) && memory.CreateCompatibleDC(windowDC);
    if (windowDC) main->ReleaseDC(windowDC);
    if (made) {
        CBitmap* old = memory.SelectObject(&bitmap);
        memory.SetViewportOrg(-left, -top);
        Draw(&memory, CRect(left, top, left + width, top + height));
        memory.SetViewportOrg(0, 0);

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        GetDIBits(memory.GetSafeHdc(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0, UINT(height), nullptr,
                  &info, DIB_RGB_COLORS);
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        const std::size_t row = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
        std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + row * std::size_t(height));
        if (GetDIBits(memory.GetSafeHdc(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0, UINT(height),
                      dib.data() + sizeof(BITMAPINFOHEADER), &info, DIB_RGB_COLORS) > 0) {
            std::memcpy(dib.data(), &info.bmiHeader, sizeof(BITMAPINFOHEADER));
            PutDibOnClipboard(dib.data(), dib.size());
        }
        memory.SelectObject(old);
    }
    memory.DeleteDC();
    bitmap.DeleteObject();
    m_bPicture = false;
}

// ---- selection by band

CScoreSelection* CScoreEditor::SelectInBand(bool symbols, bool bars) {
    CheckLayoutStamp();
    if (m_pSelection) {
        if (m_pPart) m_pPart->UpdateAllBars();
        m_pSelection->ClearObjects();
    }
    if (!m_pBandSelection) {
        auto fresh = std::make_unique<CScoreSelection>();
        fresh->SetRect(m_pBand.get());
        if (symbols)
            AddSymbolsInBand(fresh.get(), GetEditMode() & MODE_EXCLUSIVE, g_paletteSet.GetCurrentTool(),
                             false);
        if (bars) AddMeasuresInBand(fresh.get());
        m_pBandSelection = std::move(fresh);
    }
    // A band that caught nothing leaves no selection.
    if (m_pBandSelection->IsEmpty()) m_pBandSelection.reset();
    // The band's selection moves into the selection: the field lets go of it.
    m_pSelection = std::move(m_pBandSelection);
    if (!m_pSelection) return nullptr;
    if (m_pBand) m_pBand->UpdateDirection();
    m_pSelection->CollectObjectsForTool(g_paletteSet);
    m_pSelection->MarkAll();
    return m_pSelection.get();
}

bool CScoreEditor::AddSymbolsInBand(CScoreSelection* selection, std::uint32_t mode, int tool,
                                    bool ctrlToggle) {
    CheckLayoutStamp();
    if (!selection || !m_pBand || !m_pPart) return false;
    const RECT band = BandRect(*m_pBand);
    std::vector<HitRect*> hits;
    for (int p = 0; p < m_pPart->GetPageCount(); ++p)
        if (ScorePage* page = m_pPart->GetPage(p))
            page->CollectInBand(&hits, m_context, band, ctrlToggle ? ly::kToolForce : 0u, mode, tool);
    for (HitRect* hit : hits) selection->AddHitRect(hit);
    return false;
}

bool CScoreEditor::AddRowSymbolsInBand(CScoreSelection* selection, std::uint32_t mode, int tool) {
    CheckLayoutStamp();
    if (!selection || !m_pBand || !m_pRow) return false;
    std::vector<HitRect*> hits;
    // The row takes the band's x from its left edge and its y as staff positions.
    m_pRow->CollectInBand(&hits, m_context, BandRect(*m_pBand), 0, mode, tool);
    for (HitRect* hit : hits) selection->AddHitRect(hit);
    return false;
}

bool CScoreEditor::AddMeasuresInBand(CScoreSelection* selection) {
    CheckLayoutStamp();
    if (!selection || !m_pBand || !m_pPart) return false;
    const RECT band = BandRect(*m_pBand);
    std::vector<CMeasure*> measures;
    for (int p = 0; p < m_pPart->GetPageCount(); ++p)
        if (ScorePage* page = m_pPart->GetPage(p)) page->CollectMeasuresInBand(&measures, m_context, band);
    for (CMeasure* measure : measures) selection->AddMeasure(measure);
    // The whole block of bars and staves that the band reaches.
    selection->FillBlock(m_pPart->GetGrid());
    return false;
}
