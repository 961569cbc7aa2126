// Commands on what the user marked: the Edit > Special commands on the selected notes and
// measures, the keyboard move of the selected objects and the Graphical Controller commands on
// velocities and tempo.
#include <cstdint>
#include <functional>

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

namespace {

// In one step named NAMEID, the part's pass APPLY over the selected notes; with RELAYOUT the part
// is laid out again after it.
void OnSelectedNotes(CScoreEditor& editor, std::int32_t nameId, bool relayout,
                     const std::function<void(CPart&, CEditTransaction&)>& apply) {
    CEditTransaction* transaction = editor.GetTransaction();
    if (!transaction) return;
    CPart* part = editor.GetCurrentPart();
    {
        ly::EditScope scope(*transaction, nameId);
        editor.CheckLayoutStamp();
        if (part) apply(*part, *transaction);
    }
    if (relayout) {
        if (part) part->Reformat();
        editor.CheckLayoutStamp();
    }
}

// In one step named NAMEID, the score's pass over the selected bars (a message when there are
// none), then the whole score paginated twice.
void OnSelectedBars(CScoreEditor& editor, std::int32_t nameId, bool (CScore::*pass)(CEditTransaction&)) {
    CScore* score = editor.GetScore();
    CEditTransaction* transaction = editor.GetTransaction();
    if (!score || !transaction) return;
    {
        ly::EditScope scope(*transaction, nameId);
        if (!(score->*pass)(*transaction)) AfxMessageBox(kSelectMeasuresFirst, MB_OK);
        editor.DropPagePointers();
        score->Paginate(nullptr);
        score->Paginate(nullptr);
    }
    editor.CheckLayoutStamp();
}

}  // namespace

void CScoreEditor::BeamSelectedNotes() {
    OnSelectedNotes(*this, kBeamNotesName, true,
                    [](CPart& part, CEditTransaction& transaction) { part.BeamSelectedNotes(transaction); });
}

bool CScoreEditor::FlipSelectedStems() {
    bool flipped = false;
    OnSelectedNotes(*this, kFlipStemsName, true, [&](CPart& part, CEditTransaction& transaction) {
        flipped = part.FlipSelectedStems(transaction);
    });
    return flipped;
}

void CScoreEditor::SplitSelectedVoices() {
    OnSelectedNotes(*this, kSplitVoicesName, false, [](CPart& part, CEditTransaction& transaction) {
        part.SplitSelectedVoices(transaction);
    });
}

void CScoreEditor::AlignSelectedStems() {
    OnSelectedNotes(*this, kVerticalAlignmentName, false,
                    [](CPart& part, CEditTransaction& transaction) { part.AlignSelectedStems(transaction); });
}

void CScoreEditor::SwapSelectedStems() {
    OnSelectedNotes(*this, kSwapStemsName, false,
                    [](CPart& part, CEditTransaction& transaction) { part.SwapSelectedStems(transaction); });
}

void CScoreEditor::FlipHalfBeams() {
    OnSelectedNotes(*this, kHalfBeamName, false,
                    [](CPart& part, CEditTransaction& transaction) { part.FlipHalfBeams(transaction); });
}

void CScoreEditor::DeleteSelectedArticulations() {
    OnSelectedNotes(*this, kDeleteArticulationsName, false, [](CPart& part, CEditTransaction& transaction) {
        part.DeleteSelectedArticulations(transaction);
    });
}

void CScoreEditor::ApplyAutoBeaming() { OnSelectedBars(*this, kAutoBeamsName, &CScore::AnySystemFlag); }

void CScoreEditor::ApplyAutoSpacing() {
    OnSelectedBars(*this, kAutoSpaceName, &CScore::AnySelectedBarRespaced);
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
