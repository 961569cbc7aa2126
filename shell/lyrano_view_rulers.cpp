// The page view's two rulers: filled by the editor, drawn in the bands, dragged with the mouse.
#include "shell/lyrano_view.h"

// Keeps the two rulers in step with the editor and the mouse. The editor fills both marker lists,
// and a drag runs from RulerButtonDown through RulerDragTo to RulerButtonUp, which look for the
// ruler that holds a dragged marker. A marker's new position goes to the editor before the views
// are updated.
void CLyrano4View::UpdateRulers() {
    if (IsUpperPane() || !m_pEditor) return;
    m_pEditor->FillRulerMarkers(m_verticalRuler.GetMarkers(), m_horizontalRuler.GetMarkers());
}

void CLyrano4View::DrawRulers(CDC* dc) {
    m_horizontalRuler.Draw(dc);
    m_verticalRuler.Draw(dc);
}

void CLyrano4View::RulerButtonDown(bool horizontal, int x, int y) {
    (horizontal ? m_horizontalRuler : m_verticalRuler).OnButtonDown(x, y);
}

bool CLyrano4View::RulerDragTo(int x, int y) {
    if (m_horizontalRuler.GetDragged()) {
        m_horizontalRuler.DragTo(x);
        return true;
    }
    if (m_verticalRuler.GetDragged()) {
        m_verticalRuler.DragTo(y);
        return true;
    }
    // False tells the caller that no marker is being dragged.
    return false;
}

bool CLyrano4View::RulerButtonUp() {
    if (m_horizontalRuler.GetDragged()) return m_horizontalRuler.OnButtonUp();
    if (m_verticalRuler.GetDragged()) return m_verticalRuler.OnButtonUp();
    return false;
}

void CLyrano4View::OnRulerMarkerMoved(int id, std::int32_t position) {
    if (m_pEditor) m_pEditor->ChangePosition(id, position);
    UpdateAllViews(kHintAll);
}
