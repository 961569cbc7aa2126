#include "editing/scroll_views.h"

#include "editing/score_selection.h"

IMPLEMENT_DYNAMIC(CScrView, CView)
IMPLEMENT_DYNAMIC(CScrollZoomView, CScrView)

CScrView::CScrView() = default;
void CScrView::SetScrollSizes(int, int, int, int) {}
CPoint CScrView::GetScrollPosition() const { return CPoint(0, 0); }
int CScrView::GetScrollPos(int) const { return 0; }
int CScrView::GetScrollLimit(int) const { return 0; }
void CScrView::ScrollToPosition(int, int) {}
void CScrView::ScrollHorz(UINT, int) {}
void CScrView::ScrollVert(UINT, int) {}
BOOL CScrView::OnScroll(UINT, UINT, BOOL) { return FALSE; }
BOOL CScrView::OnScrollBy(int, int, BOOL) { return FALSE; }
void CScrView::OnPrepareDC(CDC* dc, CPrintInfo* info) { CView::OnPrepareDC(dc, info); }
void CScrView::OnMouseMoveHook(UINT, int, int) {}
void CScrView::OnSize(UINT type, int cx, int cy) { CView::OnSize(type, cx, cy); }
void CScrView::OnHScroll(UINT, UINT, CScrollBar*) {}
void CScrView::OnVScroll(UINT, UINT, CScrollBar*) {}
BOOL CScrView::OnMouseWheel(UINT, short, CPoint) { return FALSE; }
void CScrView::OnMouseMove(UINT flags, CPoint point) { OnMouseMoveHook(flags, point.x, point.y); }

CScrollZoomView::CScrollZoomView() = default;
double CScrollZoomView::GetPercentFactor() { return 0.0; }
int CScrollZoomView::RoundPercent(double) { return 0; }
void CScrollZoomView::ZoomIn() {}
void CScrollZoomView::ZoomOut() {}
void CScrollZoomView::SetZoom(double zoom) { m_zoom = zoom; }
void CScrollZoomView::ZoomAt(double, int, int, int, bool) {}
void CScrollZoomView::ScrollCentredOn(int, int, int, bool) {}
void CScrollZoomView::ZoomToRect(const CSelectionRect&, int) {}
void CScrollZoomView::ZoomAroundPoint(int, int, double) {}
CPoint CScrollZoomView::GetVisibleCentre(bool) const { return CPoint(0, 0); }
void CScrollZoomView::OnZoomCommand(UINT) {}
void CScrollZoomView::OnUpdateZoomCommand(CCmdUI*) {}
