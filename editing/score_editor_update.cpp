// The update after an edit: the part laid out again, the cursor kept in step, the views repainted.
#include "editing/score_editor.h"
#include "score/part.h"

void CScoreEditor::UpdateAfterEdit() {
    if (m_pPart) m_pPart->Reformat();
    CheckLayoutStamp();
}

void CScoreEditor::RedrawView() {
    if (m_pView) m_pView->RedrawView();
}

void CScoreEditor::UpdateAllViews() {
    if (m_pView) m_pView->UpdateAllViews(0);
}
