// The editor's drags, voice, selection copy and the properties of the symbol under the mouse.
#include "editing/score_editor.h"
#include "editing/score_selection.h"

std::unique_ptr<CScoreSelection> CScoreEditor::CopySelection() const { return nullptr; }

bool CScoreEditor::OnPropertiesClick(const ScaledSize&) { return false; }
