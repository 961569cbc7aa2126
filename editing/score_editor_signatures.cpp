// Clefs, key and time signatures placed with the editor's tools.
#include <cstdint>

#include "editing/score_editor.h"

void CScoreEditor::SetClef(std::int32_t, int, bool, HitRect*) {}
void CScoreEditor::SetPercussionClef() {}
void CScoreEditor::SetTimeSignature(std::int32_t, int, int, int, bool) {}
void CScoreEditor::SetKeySignature(std::int32_t, int, bool) {}
