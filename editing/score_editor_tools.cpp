// The checked palette tool applied at a click, and delete by group.
#include "editing/score_editor.h"
#include "editing/score_selection.h"

void CScoreEditor::ApplyTool(const ScaledSize& point, bool primary) {
    (void)point;
    (void)primary;
}

void CScoreEditor::DeleteByGroup(const ScaledSize& point) { (void)point; }
