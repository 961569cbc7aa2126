// What the editor draws over the score while the musician works: the band, the ghost note; and
// the point of the scanned page under a point of the score.
#include "editing/score_editor.h"
#include "editing/score_selection.h"

void CScoreEditor::UpdateBand(ScaledSize, const CRect&) {}
void CScoreEditor::DrawBandRects(CScoreDrawContext&, const CRect&, CPoint) {}
void CScoreEditor::UpdateNoteGhost(std::int32_t, std::int32_t) {}
CPoint CScoreEditor::MapPointToScan(CPoint pixel, int& imageIndex) {
    imageIndex = -1;
    return pixel;
}
void CScoreEditor::SetFeedbackButtonState(int) {}
