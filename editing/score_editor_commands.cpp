// Commands on what the user marked: the Edit > Special commands on the selected notes and
// measures, the keyboard move of the selected objects and the Graphical Controller commands on
// velocities and tempo.
#include <cstdint>

#include "editing/score_editor.h"
#include "operations/edit_transaction.h"
#include "platform/cursor.h"
#include "platform/interaction.h"
#include "score/part.h"
#include "score/score.h"

namespace {

// Undo-step names.
constexpr std::int32_t kBeamNotesName = 44016;
constexpr std::int32_t kEditShapeName = 44090;
constexpr std::int32_t kFlipStemsName = 44092;
constexpr std::int32_t kSplitVoicesName = 44099;
constexpr std::int32_t kVerticalAlignmentName = 44136;
constexpr std::int32_t kSwapStemsName = 44155;
constexpr std::int32_t kAutoBeamsName = 44194;
constexpr std::int32_t kAutoSpaceName = 44195;
constexpr std::int32_t kHalfBeamName = 44197;
constexpr std::int32_t kDeleteArticulationsName = 44199;
// "Please select measures first."
constexpr UINT kSelectMeasuresFirst = 44196;

// The wait cursor while it lives.
struct WaitCursor {
    WaitCursor() { ly::DoWaitCursor(1); }
    ~WaitCursor() { ly::DoWaitCursor(-1); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// ---- Edit > Special

void CScoreEditor::BeamSelectedNotes() {
    if (!m_pTransaction) return;
    {
        ly::EditScope scope(*m_pTransaction, kBeamNotesName);
        CheckLayoutStamp();
        if (m_pPart) m_pPart->BeamSelectedNotes(*m_pTransaction);
    }
    if (m_pPart) m_pPart->Reformat();
    CheckLayoutStamp();
}

bool CScoreEditor::FlipSelectedStems() {
    if (!m_pTransaction) return false;
    bool flipped = false;
    {
        ly::EditScope scope(*m_pTransaction, kFlipStemsName);
        CheckLayoutStamp();
        if (m_pPart) flipped = m_pPart->FlipSelectedStems(*m_pTransaction);
    }
    if (m_pPart) m_pPart->Reformat();
    CheckLayoutStamp();
    return flipped;
}

void CScoreEditor::SplitSelectedVoices() {
    if (!m_pTransaction) return;
    ly::EditScope scope(*m_pTransaction, kSplitVoicesName);
    CheckLayoutStamp();
    if (m_pPart) m_pPart->SplitSelectedVoices(*m_pTransaction);
}

void CScoreEditor::AlignSelectedStems() {
    if (!m_pTransaction) return;
    ly::EditScope scope(*m_pTransaction, kVerticalAlignmentName);
    CheckLayoutStamp();
    if (m_pPart) m_pPart->AlignSelectedStems(*m_pTransaction);
}

void CScoreEditor::SwapSelectedStems() {
    if (!m_pTransaction) return;
    ly::EditScope scope(*m_pTransaction, kSwapStemsName);
    CheckLayoutStamp();
    if (m_pPart) m_pPart->SwapSelectedStems(*m_pTransaction);
}

void CScoreEditor::FlipHalfBeams() {
    if (!m_pTransaction) return;
    ly::EditScope scope(*m_pTransaction, kHalfBeamName);
    CheckLayoutStamp();
    if (m_pPart) m_pPart->FlipHalfBeams(*m_pTransaction);
}

void CScoreEditor::DeleteSelectedArticulations() {
    if (!m_pTransaction) return;
    ly::EditScope scope(*m_pTransaction, kDeleteArticulationsName);
    CheckLayoutStamp();
    if (m_pPart) m_pPart->DeleteSelectedArticulations(*m_pTransaction);
}

void CScoreEditor::ApplyAutoBeaming() {
    if (!m_pScore || !m_pTransaction) return;
    {
        ly::EditScope scope(*m_pTransaction, kAutoBeamsName);
        if (!m_pScore->AnySystemFlag(*m_pTransaction)) AfxMessageBox(kSelectMeasuresFirst, MB_OK);
        DropPagePointers();
        m_pScore->Paginate(nullptr);
        m_pScore->Paginate(nullptr);
    }
    CheckLayoutStamp();
}

void CScoreEditor::ApplyAutoSpacing() {
    if (!m_pScore || !m_pTransaction) return;
    {
        ly::EditScope scope(*m_pTransaction, kAutoSpaceName);
        if (!m_pScore->AnySelectedBarRespaced(*m_pTransaction)) AfxMessageBox(kSelectMeasuresFirst, MB_OK);
        DropPagePointers();
        m_pScore->Paginate(nullptr);
        m_pScore->Paginate(nullptr);
    }
    CheckLayoutStamp();
}

void CScoreEditor::EditSelectedShapes(std::int32_t dx, std::int32_t dy) {
    if (!m_pTransaction) return;
    CheckLayoutStamp();
    {
        ly::EditScope scope(*m_pTransaction, kEditShapeName);
        if (m_pPart) m_pPart->EditSelectedShapes(*m_pTransaction, dx, dy);
    }
    if (m_pPart) m_pPart->Reformat();
    CheckLayoutStamp();
}

// ---- Graphical Controller (the score's passes open their own steps)

void CScoreEditor::ResetVelocity() {
    if (!m_pScore || !m_pTransaction) return;
    WaitCursor wait;
    if (m_pScore->ResetVelocities(*m_pTransaction)) UpdateAllViews();
}

void CScoreEditor::NormalizeVelocity(double factor) {
    if (!m_pScore || !m_pTransaction) return;
    WaitCursor wait;
    if (m_pScore->ScaleVelocities(*m_pTransaction, factor)) UpdateAllViews();
}

void CScoreEditor::ResetTempo() {
    if (!m_pScore || !m_pTransaction) return;
    WaitCursor wait;
    if (m_pScore->ResetTempoChanges(*m_pTransaction)) {
        RebuildPageRows();
        UpdateAllViews();
    }
}

void CScoreEditor::NormalizeTempo(double factor) {
    if (!m_pScore || !m_pTransaction) return;
    WaitCursor wait;
    if (m_pScore->ScaleTempo(*m_pTransaction, factor)) {
        RebuildPageRows();
        UpdateAllViews();
    }
    // The next entry synchronises the cursor again.
    m_nLayoutStamp = 0;
}
