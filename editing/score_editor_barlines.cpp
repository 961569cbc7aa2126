// Barlines, alternative endings and jumps placed with the editor's tools.
#include <cstdint>

#include "editing/score_editor.h"

void CScoreEditor::InsertBarline(std::int32_t, int) {}
void CScoreEditor::ChangeBarline(CBarlineChunk*, int, bool) {}
bool CScoreEditor::StartAlternativeEnding(CBarlineChunk*) { return false; }
void CScoreEditor::EndAlternativeEnding(CBarlineChunk*) {}
void CScoreEditor::RemoveAlternativeEnding(CBarlineChunk*) {}
void CScoreEditor::RemoveAlternativeEndingEnd(CBarlineChunk*) {}
void CScoreEditor::InsertJump(CBarlineChunk*, int, bool) {}
