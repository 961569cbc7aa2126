// The structure commands: systems, staves and ossia sections inserted and removed, empty pages,
// default voices; and the editor's own commands: barlines, parts, guitar chords, the drum track.
#include <cstdint>

#include "editing/score_editor.h"

void CScoreEditor::InsertSystemBelow() {}
void CScoreEditor::InsertSystemAbove() {}
void CScoreEditor::RemoveSystem() {}
void CScoreEditor::InsertStaffAbove() {}
void CScoreEditor::InsertStaffBelow() {}
void CScoreEditor::RemoveStaff() {}
bool CScoreEditor::CanInsertStaffAbove() { return false; }
bool CScoreEditor::CanInsertStaffBelow() { return false; }
bool CScoreEditor::CanRemoveStaff() { return false; }
bool CScoreEditor::CanRemoveOssia() { return false; }
void CScoreEditor::InsertOssia(CPoint, bool) {}
void CScoreEditor::RemoveOssia(CPoint) {}
void CScoreEditor::AddEmptyPages() {}
void CScoreEditor::SetDefaultVoices() {}
void CScoreEditor::DeleteBarline(HitRect*) {}
void CScoreEditor::InsertPart(int) {}
void CScoreEditor::InsertPartBefore() {}
void CScoreEditor::InsertPartAfter() {}
void CScoreEditor::EditGuitarChord(CChunk*, std::int32_t, bool, bool) {}
void CScoreEditor::InsertGuitarChord(std::int32_t, std::int32_t, bool) {}
void CScoreEditor::ChangeDrumTrack() {}
