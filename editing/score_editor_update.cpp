// The update after an edit: the part laid out again, the cursor kept in step, the views repainted.
#include "editing/score_editor.h"
#include "score/layout_changes.h"
#include "score/part.h"
#include "score/score.h"

void CScoreEditor::UpdateAfterEdit() {
    if (!m_pPart) CheckLayoutStamp();
    if (m_pPart) m_pPart->ReformatAfterEdit();
    CheckLayoutStamp();
}

void CScoreEditor::ReformatAndResync() {
    if (m_pPart) m_pPart->Reformat();
    CheckLayoutStamp();
}

void CScoreEditor::RedrawView() {
    if (m_pView) m_pView->RedrawView();
}

void CScoreEditor::UpdateAllViews() {
    if (!m_pView) return;
    // The areas the last layout changed, while it is the score's layout.
    const ly::LayoutDamage& damage = m_pScore->GetLayoutDamage();
    if (!damage.everything && damage.toSerial == m_pScore->GetLayoutSerial())
        m_pView->UpdateAllViewsWithDamage(damage);
    else
        m_pView->UpdateAllViews(0);
}
