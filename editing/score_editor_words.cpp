// Tempo marks, expressions and free texts placed with the editor's tools.
#include <cstdint>
#include <string>

#include "editing/score_editor.h"

void CScoreEditor::InsertTempoMark(std::int32_t, bool) {}
void CScoreEditor::BeginNewTextEntry(const ScaledSize&, int) {}
void CScoreEditor::EditExpression(std::int32_t, std::int32_t, CChunk*) {}
void CScoreEditor::InsertTextAt(std::int32_t, std::int32_t, const std::string&) {}
void CScoreEditor::PasteIntoTextEntry() {}
