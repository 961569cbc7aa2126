// Marks on chords (articulations, fermatas, tremolos, ties) and the marks placed in a bar
// (dynamics, tempo words, pedal and breath marks, rehearsal marks, tempo points).
#include <cstdint>

#include "editing/score_editor.h"

void CScoreEditor::SetArticulation(CStemChunk*, int, bool) {}
void CScoreEditor::DeleteArticulation(CStemChunk*, int) {}
void CScoreEditor::SetFermata(CDurationChunk*, bool) {}
void CScoreEditor::DeleteFermata(CDurationChunk*) {}
void CScoreEditor::SetTremolo(CStemChunk*, int) {}
void CScoreEditor::DeleteTremolo(CStemChunk*) {}
void CScoreEditor::InsertTie(CNoteChunk*, bool, bool) {}
void CScoreEditor::InsertMultipleTie(CStemChunk*, bool) {}
void CScoreEditor::InsertMeasureSymbol(int, std::int32_t, std::int32_t, bool, HitRect*) {}
void CScoreEditor::InsertPedalStep(HitRect*, std::int32_t) {}

void CScoreEditor::AddTempoPoint(std::int32_t pageX, std::int32_t position) {
    (void)pageX;
    (void)position;
}
