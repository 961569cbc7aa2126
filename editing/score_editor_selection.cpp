// The selection as a whole: Select All, and Copy, Cut and Delete through the score clipboard.
#include "editing/in_place_text_editor.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "operations/edit_transaction.h"
#include "platform/services.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/score_clipboard.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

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

}  // namespace

bool CScoreEditor::HasSelection() const { return m_pSelection && !m_pSelection->IsEmpty(); }

void CScoreEditor::SelectAll(int first, int last, int staff) {
    CheckLayoutStamp();
    // Before the cursor is placed the score's current part is the one shown.
    CPart* part = m_pPart ? m_pPart : m_pScore ? m_pScore->GetCurrentPart() : nullptr;
    if (!part && m_pScore && m_pScore->GetPartCount() > 0) part = m_pScore->GetPart(0);
    if (!m_pScore || !part) return;
    DeselectScore(*m_pScore);
    auto selection = std::make_unique<CScoreSelection>();
    if (m_pSelection) selection->SetCachedRect(m_pSelection->GetCachedRect());
    part->SelectBars(*selection, first, last, staff);
    selection->MarkAll();
    // The marks are what the selection is rebuilt from after each paint.
    m_pScore->CountPartsWithMarkState();
    m_pSelection = std::move(selection);
    UpdateAllViews();
}

void CScoreEditor::Copy() {
    if (m_pTextEditor) {
        m_pTextEditor->Copy();
        return;
    }
    if (m_pScore && HasSelection()) CopyToScoreClipboard(*m_pScore);
    RedrawView();
}

void CScoreEditor::Cut() {
    if (m_pTextEditor) {
        m_pTextEditor->Cut();
        return;
    }
    // What could not be copied is not deleted: it would be on no clipboard.
    if (!m_pScore || !HasSelection() || !CopyToScoreClipboard(*m_pScore)) return;
    DeleteSelection();
}

void CScoreEditor::DeleteSelection() {
    if (!m_pScore || !m_pTransaction) return;
    {
        ly::EditScope scope(*m_pTransaction, kDeleteSelectionName);
        for (int p = 0; p < m_pScore->GetPartCount(); ++p)
            if (CPart* part = m_pScore->GetPart(p)) part->DeleteSelection(*m_pTransaction);
    }
    m_pSelection = std::make_unique<CScoreSelection>();
    RepaginateAfterEdit();
}

// ---- selection by band

CScoreSelection* CScoreEditor::SelectInBand(bool symbols, bool bars) {
    (void)symbols;
    (void)bars;
    return nullptr;
}

bool CScoreEditor::AddSymbolsInBand(CScoreSelection* selection, std::uint32_t mode, int tool,
                                    bool ctrlToggle) {
    (void)selection;
    (void)mode;
    (void)tool;
    (void)ctrlToggle;
    return false;
}

bool CScoreEditor::AddRowSymbolsInBand(CScoreSelection* selection, std::uint32_t mode, int tool) {
    (void)selection;
    (void)mode;
    (void)tool;
    return false;
}

bool CScoreEditor::AddMeasuresInBand(CScoreSelection* selection) {
    (void)selection;
    return false;
}
