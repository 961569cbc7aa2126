// Score-wide dialogs applied to the current part: Format Score and Unify Score (as progress
// jobs), bracketing, the header, the drum set; the Spacing dialog's tables and the page image.
#include <cstdint>
#include <string>

#include "editing/score_editor.h"

void CScoreEditor::FormatScore() {}
void CScoreEditor::UnifySignatures() {}
void CScoreEditor::EditBracketing() {}
void CScoreEditor::EditScoreHeader() {}
void CScoreEditor::EditDrumSet() {}
void CScoreEditor::GetStaffHeights(std::int32_t (*)[4]) {}
void CScoreEditor::GetLineStaffHeights(std::int32_t (*)[4]) {}
bool CScoreEditor::HasPageImage() { return false; }
bool CScoreEditor::GetPageImage(std::string&, int&) { return false; }
