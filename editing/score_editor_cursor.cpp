// The editor's cursor moved from a hit symbol or a mouse point, the hover, and its queries.
#include "editing/score_editor.h"
#include "editing/score_selection.h"

void CScoreEditor::SetCursorFromHit(HitRect*) {}
bool CScoreEditor::SetPageFromPoint(CPoint) { return false; }
bool CScoreEditor::TrackPoint(const ScaledSize&, bool, std::uint32_t) { return false; }
void CScoreEditor::UpdateStemCursor(std::int32_t) {}
void CScoreEditor::RebuildPageRows() {}
void CScoreEditor::NextPageIndex() {}
void CScoreEditor::PreviousPageIndex() {}
bool CScoreEditor::IsLastPage() { return true; }
