// The editor's moves by line, page and part, Go To, and removing the current part.
#include "editing/score_editor.h"

bool CScoreEditor::HasNextPart() { return false; }
bool CScoreEditor::HasPreviousPart() { return false; }
bool CScoreEditor::HasNextPage() { return false; }
bool CScoreEditor::HasPreviousPage() { return false; }
bool CScoreEditor::HasNextLine() { return false; }
bool CScoreEditor::HasPreviousLine() { return false; }
void CScoreEditor::GoToNextLine() {}
void CScoreEditor::GoToPreviousLine() {}
void CScoreEditor::GoToNextPage() {}
void CScoreEditor::GoToPreviousPage() {}
void CScoreEditor::GoToNextPart() {}
void CScoreEditor::GoToPreviousPart() {}
void CScoreEditor::GoToPosition(int, int) {}
void CScoreEditor::GoToDialog() {}
void CScoreEditor::RemovePart() {}
void CScoreEditor::ScrollToShowObject(HitRect*, bool, bool) {}
CPoint CScoreEditor::GetPageOriginByIndex() { return CPoint(0, 0); }
