#include "editing/scroll_views.h"

#include <algorithm>
#include <climits>

#include "editing/score_selection.h"

IMPLEMENT_DYNAMIC(CScrView, CView)
IMPLEMENT_DYNAMIC(CScrollZoomView, CScrView)

namespace {

// A new scroll position in pixels that a bar of UNIT pixels per step can show: whole steps, and
// at least one step when the position was asked to grow.
int SnapToUnit(long long wanted, int current, int unit, int barMax) {
    if (unit <= 1) return static_cast<int>(wanted);
    long long steps = wanted / unit;
    if (wanted > current && steps * unit <= current) steps = current / unit + 1;
    return static_cast<int>(std::min<long long>(steps, barMax) * unit);
}

// The new position for one scroll code (line and page steps in pixels, thumb track in steps).
long long ScrolledTo(UINT code, int current, int line, int page, int unit, UINT pos) {
    switch (code) {
        case SB_LINEUP:
            return static_cast<long long>(current) - line;
        case SB_LINEDOWN:
            return static_cast<long long>(current) + line;
        case SB_PAGEUP:
            return static_cast<long long>(current) - page;
        case SB_PAGEDOWN:
            return static_cast<long long>(current) + page;
        case SB_THUMBTRACK:
            return static_cast<long long>(unit) * pos;
        case SB_TOP:
            return 0;
        case SB_BOTTOM:
            return INT_MAX;
        default:
            return current;
    }
}

}  // namespace

// ---------------------------------------------------------------- CScrView

CScrView::CScrView() = default;

void CScrView::SetScrollSizes(int totalX, int totalY, int lineX, int lineY) {
    const CPoint oldBar =
        m_hWnd ? CPoint(CWnd::GetScrollPos(SB_HORZ), CWnd::GetScrollPos(SB_VERT)) : CPoint(0, 0);
    const int oldUnitX = m_unitX;
    const int oldUnitY = m_unitY;
    m_totalX = totalX;
    m_totalY = totalY;
    m_lineX = lineX;
    m_lineY = lineY;
    const bool nested = m_bSettingSizes;
    m_bSettingSizes = true;
    // Showing or hiding a bar changes the client size: measure again until it stays.
    for (int pass = 0; pass < 3; ++pass) {
        CRect client(0, 0, 0, 0);
        if (m_hWnd) GetClientRect(&client);
        m_pageX = std::max(0, static_cast<int>(client.Width()) - m_nLeftBand);
        m_pageY = std::max(0, static_cast<int>(client.Height()) - m_nTopBand);
        m_rangeX = std::max(0, totalX - m_pageX);
        m_rangeY = std::max(0, totalY - m_pageY);
        m_unitX = m_rangeX > kMaxBarPosition ? m_rangeX / kMaxBarPosition + 1 : 1;
        m_unitY = m_rangeY > kMaxBarPosition ? m_rangeY / kMaxBarPosition + 1 : 1;
        m_barMaxX = m_rangeX / m_unitX;
        m_barMaxY = m_rangeY / m_unitY;
        if (!m_hWnd) break;
        UpdateBar(SB_HORZ, totalX, m_pageX, m_unitX, m_barMaxX);
        UpdateBar(SB_VERT, totalY, m_pageY, m_unitY, m_barMaxY);
        CRect after;
        GetClientRect(&after);
        if (after.Size() == client.Size()) break;
    }
    m_bSettingSizes = nested;
    if (!m_hWnd) return;
    OnScroll(MAKEWORD(SB_THUMBTRACK, 0xFF), static_cast<UINT>(oldBar.x * oldUnitX / m_unitX));
    OnScroll(MAKEWORD(0xFF, SB_THUMBTRACK), static_cast<UINT>(oldBar.y * oldUnitY / m_unitY));
}

void CScrView::UpdateBar(int bar, int total, int page, int unit, int barMax) {
    CScrollBar* control = GetScrollBarCtrl(bar);
    if (barMax > 0) {
        if (control)
            control->EnableWindow(TRUE);
        else
            ShowScrollBar(static_cast<UINT>(bar), TRUE);
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = 0;
        info.nMax = total / unit;
        info.nPage = static_cast<UINT>(page / unit);
        if (!SetScrollInfo(bar, &info, TRUE)) SetScrollRange(bar, 0, barMax, TRUE);
    } else {
        SetScrollPos(bar, 0, TRUE);
        // A splitter's bar serves the other panes too: it is only disabled.
        if (control)
            control->EnableWindow(FALSE);
        else
            ShowScrollBar(static_cast<UINT>(bar), FALSE);
    }
}

CPoint CScrView::GetScrollPosition() const { return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT)); }

int CScrView::GetScrollPos(int bar) const {
    if (!m_hWnd) return 0;
    return CWnd::GetScrollPos(bar) * (bar == SB_VERT ? m_unitY : m_unitX);
}

int CScrView::GetScrollLimit(int bar) const { return bar == SB_VERT ? m_rangeY : m_rangeX; }

void CScrView::ScrollToPosition(int x, int y) {
    OnScroll(MAKEWORD(SB_THUMBTRACK, 0xFF), static_cast<UINT>(std::max(0, x) / m_unitX));
    OnScroll(MAKEWORD(0xFF, SB_THUMBTRACK), static_cast<UINT>(std::max(0, y) / m_unitY));
}

void CScrView::ScrollHorz(UINT code, int x) {
    OnScroll(MAKEWORD(code, 0xFF), static_cast<UINT>(std::max(0, x) / m_unitX));
}

void CScrView::ScrollVert(UINT code, int y) {
    OnScroll(MAKEWORD(0xFF, code), static_cast<UINT>(std::max(0, y) / m_unitY));
}

BOOL CScrView::OnScroll(UINT code, UINT pos, BOOL doScroll) {
    const CPoint cur = GetScrollPosition();
    const long long x = ScrolledTo(LOBYTE(code), cur.x, m_lineX, m_pageX, m_unitX, pos);
    long long y = cur.y;
    if (code < 0x0800) y = ScrolledTo(HIBYTE(code), cur.y, m_lineY, m_pageY, m_unitY, pos);
    auto delta = [](long long to, int from) {
        return static_cast<int>(std::clamp<long long>(to - from, INT_MIN, INT_MAX));
    };
    return OnScrollBy(delta(x, cur.x), delta(y, cur.y), doScroll);
}

bool CScrView::CanScroll(int bar) const {
    if (CScrollBar* control = GetScrollBarCtrl(bar)) return control->IsWindowEnabled() != FALSE;
    return (GetStyle() & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

BOOL CScrView::OnScrollBy(int dx, int dy, BOOL doScroll) {
    if (!m_hWnd) return FALSE;
    if (!CanScroll(SB_HORZ)) dx = 0;
    if (!CanScroll(SB_VERT)) dy = 0;
    const CPoint cur = GetScrollPosition();
    const int x =
        SnapToUnit(std::clamp<long long>(static_cast<long long>(cur.x) + dx, 0, GetScrollLimit(SB_HORZ)),
                   cur.x, m_unitX, m_barMaxX);
    const int y =
        SnapToUnit(std::clamp<long long>(static_cast<long long>(cur.y) + dy, 0, GetScrollLimit(SB_VERT)),
                   cur.y, m_unitY, m_barMaxY);
    if (x == cur.x && y == cur.y) return FALSE;
    if (!doScroll) return TRUE;
    CRect client;
    GetClientRect(&client);
    const CRect inside(m_nLeftBand, m_nTopBand, client.right, client.bottom);
    ScrollWindow(cur.x - x, cur.y - y, &inside, &inside);
    if (x != cur.x) {
        SetScrollPos(SB_HORZ, x / m_unitX);
        if (m_nTopBand > 0) {
            const CRect top(m_nLeftBand, 0, client.right, m_nTopBand);
            ScrollWindow(cur.x - x, 0, &top, &top);
        }
    }
    if (y != cur.y) {
        SetScrollPos(SB_VERT, y / m_unitY);
        if (m_nLeftBand > 0) {
            const CRect left(0, m_nTopBand, m_nLeftBand, client.bottom);
            ScrollWindow(0, cur.y - y, &left, &left);
        }
    }
    return TRUE;
}

void CScrView::OnPrepareDC(CDC* dc, CPrintInfo* info) {
    if (dc) {
        if (dc->IsPrinting()) {
            // A printed page keeps the bands' offset.
            dc->SetViewportOrg(m_nLeftBand, m_nTopBand);
        } else {
            const CPoint pos = GetScrollPosition();
            dc->SetViewportOrg(m_nLeftBand - pos.x, m_nTopBand - pos.y);
        }
    }
    CView::OnPrepareDC(dc, info);
}

void CScrView::OnMouseMoveHook(UINT, int x, int y) {
    m_lastMouseX = x;
    m_lastMouseY = y;
    Default();
}

void CScrView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // While the sizes are being set, the bars they show or hide are measured there.
    if (!m_bSettingSizes) SetScrollSizes(m_totalX, m_totalY, m_lineX, m_lineY);
}

void CScrView::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar != GetScrollBarCtrl(SB_HORZ)) return;
    OnScroll(MAKEWORD(code, 0xFF), pos);
}

void CScrView::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    if (bar && bar != GetScrollBarCtrl(SB_VERT)) return;
    OnScroll(MAKEWORD(0xFF, code), pos);
}

BOOL CScrView::OnMouseWheel(UINT flags, short delta, CPoint point) {
    if (flags & MK_CONTROL) {
        if (delta < 1)
            ZoomOut();
        else
            ZoomIn();
    } else {
        OnScroll(MAKEWORD(0xFF, delta < 1 ? SB_LINEDOWN : SB_LINEUP), 0);
    }
    // What follows the mouse position is shown again for the new scroll or zoom.
    PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(m_lastMouseX, m_lastMouseY));
    return CView::OnMouseWheel(flags, delta, point);
}

void CScrView::OnMouseMove(UINT flags, CPoint point) { OnMouseMoveHook(flags, point.x, point.y); }

// ---------------------------------------------------------------- CScrollZoomView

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
