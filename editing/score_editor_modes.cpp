// Click modes of the editor: selection by band, spanning symbols completed at the release,
// taking the tool from a symbol, voice changes, paste at a click, hidden symbols.
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "score/part.h"

void CScoreEditor::ClearSelection() {
    if (!m_pSelection || m_pSelection->IsEmpty()) return;
    if (m_pPart) m_pPart->UpdateAllBars();
    m_pSelection->ClearObjects();
}

void CScoreEditor::ToggleSymbolHidden(HitRect* hit) { (void)hit; }
