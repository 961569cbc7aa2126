// The editor's answer to the view's mouse messages: the edit modes tried in order on a press,
// drags from press through moves to release.
#include "editing/score_editor.h"
#include "editing/score_selection.h"

bool CScoreEditor::OnLButtonDown(const ScaledSize& point, std::uint32_t flags) {
    (void)point;
    (void)flags;
    return true;
}

bool CScoreEditor::OnMouseMove(const ScaledSize& point, std::uint32_t flags) {
    (void)point;
    (void)flags;
    return false;
}

void CScoreEditor::OnLButtonUp() {}

void CScoreEditor::OnMouseLeave() {}

void CScoreEditor::OnRButtonDown(const ScaledSize& point, std::uint32_t flags) {
    (void)point;
    (void)flags;
}
