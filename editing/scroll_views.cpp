#include "editing/scroll_views.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "editing/score_selection.h"
#include "operations/properties.h"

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

constexpr int kZoomLevels[] = {8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400, 800, 1600};
constexpr int kLevelCount = static_cast<int>(sizeof(kZoomLevels) / sizeof(kZoomLevels[0]));
constexpr UINT kFitWidthCommand = 40284;
constexpr UINT kFitHeightCommand = 40285;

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
    RepostLastMouse(flags);
    return CView::OnMouseWheel(flags, delta, point);
}

void CScrView::OnMouseMove(UINT flags, CPoint point) { OnMouseMoveHook(flags, point.x, point.y); }

// ---------------------------------------------------------------- CScrollZoomView

CScrollZoomView::CScrollZoomView() {
    MapCommandRange(kFirstZoomCommand, kLastZoomCommand, [this](UINT id) { OnZoomCommand(id); });
    MapUpdateUIRange(kFirstZoomCommand, kLastZoomCommand, [this](CCmdUI* ui) { OnUpdateZoomCommand(ui); });
}

int CScrollZoomView::GetDisplayUnits() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetPreferenceInt(48) : 0;
}

double CScrollZoomView::GetPercentFactor() {
    const std::int32_t units = GetDisplayUnits();
    double calibration = 4.3;
    if (const IPropertiesOwner* settings = ly::GetProgramSettings())
        calibration = settings->GetPreferenceDouble(49);
    if (units == 0) return calibration * 20.952;
    if (units == 1) return calibration * 8.248818897637795;
    return 0.0;
}

int CScrollZoomView::RoundPercent(double percent) { return static_cast<int>(std::ceil(percent - 1e-9)); }

void CScrollZoomView::ZoomIn() {
    const CPoint centre = GetVisibleCentre();
    ZoomAt(m_zoom * kZoomStep, centre.x, centre.y, 0, true);
}

void CScrollZoomView::ZoomOut() {
    const CPoint centre = GetVisibleCentre();
    ZoomAt(m_zoom * kZoomStepBack, centre.x, centre.y, 0, true);
}

void CScrollZoomView::SetZoom(double zoom) {
    if (zoom > kMaxZoom)
        m_zoom = kMaxZoom;
    else if (zoom >= kMinZoom)
        m_zoom = zoom;
    else
        m_zoom = kMinZoom;  // below the minimum, or not a number
}

void CScrollZoomView::ZoomAt(double zoom, int x, int y, int mode, bool) {
    SetZoom(zoom);
    const double z = m_zoom;
    const int pageHeight = static_cast<int>(GetPageSize().cy * z / 100.0);
    OnUpdate(nullptr, 0, nullptr);
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    const int height = mode == 1 ? pageHeight : static_cast<int>(client.Height());
    int targetX = std::max(0, static_cast<int>(x * z / 100.0) - static_cast<int>(client.Width()) / 2);
    int targetY = std::max(0, static_cast<int>(y * z / 100.0) - height / 2);
    targetX = std::min(targetX, GetScrollLimit(SB_HORZ));
    targetY = std::min(targetY, GetScrollLimit(SB_VERT));
    OnScroll(MAKEWORD(SB_THUMBTRACK, 0xFF), static_cast<UINT>(targetX / m_unitX));
    OnScroll(MAKEWORD(0xFF, SB_THUMBTRACK), static_cast<UINT>(targetY / m_unitY));
}

void CScrollZoomView::ScrollCentredOn(int x, int y, int mode, bool) {
    if (mode != 2) {
        CRect client(0, 0, 0, 0);
        if (m_hWnd) GetClientRect(&client);
        x -= client.Width() / 2;
        y -= client.Height() / 2;
    }
    x = std::min(std::max(0, x), GetScrollLimit(SB_HORZ));
    y = std::min(std::max(0, y), GetScrollLimit(SB_VERT));
    OnScroll(MAKEWORD(SB_THUMBTRACK, 0xFF), static_cast<UINT>(x / m_unitX));
    OnScroll(MAKEWORD(0xFF, SB_THUMBTRACK), static_cast<UINT>(y / m_unitY));
}

void CScrollZoomView::ZoomToRect(const CSelectionRect& rect, int mode) {
    ZoomToPoints(rect.GetAnchor(), rect.GetCurrent(), mode);
}

void CScrollZoomView::ZoomToPoints(const ScaledSize& anchor, const ScaledSize& current, int mode) {
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    const double width = client.Width() - m_nLeftBand;
    const double height = client.Height() - m_nTopBand;
    const int middleX = static_cast<int>((static_cast<long long>(anchor.pageX) + current.pageX) / 2);
    const int middleY = static_cast<int>((static_cast<long long>(anchor.pageY) + current.pageY) / 2);
    const bool dragged = std::abs(anchor.x - current.x) > CSelectionRect::kDragDistance ||
                         std::abs(anchor.y - current.y) > CSelectionRect::kDragDistance;
    const double dx = std::abs(static_cast<double>(current.pageX) - anchor.pageX);
    const double dy = std::abs(static_cast<double>(current.pageY) - anchor.pageY);
    // A band with no extent in page units is taken as a click.
    if (!dragged || (dx == 0 && dy == 0)) {
        ZoomAroundPoint(middleX, middleY, 1.4142135623730951);
        return;
    }
    double scale;
    if (dy == 0)
        scale = width / dx;
    else if (dx == 0)
        scale = height / dy;
    else
        scale = std::min(width / dx, height / dy);
    if (mode == 1)
        ZoomAt(scale * 100.0, middleX, anchor.pageY, 1, true);
    else
        ZoomAt(scale * 100.0, middleX, middleY, mode, true);
}

void CScrollZoomView::ZoomAroundPoint(int x, int y, double factor) {
    const double m = 1.0 / factor;
    const CPoint centre = GetVisibleCentre();
    ZoomAt(m_zoom * factor, static_cast<int>((1.0 - m) * x + m * centre.x),
           static_cast<int>((1.0 - m) * y + m * centre.y), 0, true);
}

CPoint CScrollZoomView::GetVisibleCentre(bool withoutBands) const {
    const CPoint pos = GetScrollPosition();
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    const int width = client.Width() - (withoutBands ? m_nLeftBand : 0);
    const int height = client.Height() - (withoutBands ? m_nTopBand : 0);
    // A zoom not yet chosen counts page units as pixels.
    const double zoom = m_zoom > 0 ? m_zoom : 100.0;
    auto units = [zoom](long long pixels) { return static_cast<long long>(pixels / zoom * 100.0); };
    return CPoint(static_cast<int>((units(pos.x) + units(static_cast<long long>(pos.x) + width)) / 2),
                  static_cast<int>((units(pos.y) + units(static_cast<long long>(pos.y) + height)) / 2));
}

void CScrollZoomView::OnZoomCommand(UINT id) {
    const CPoint centre = GetVisibleCentre(true);
    if (id < kFitWidthCommand) {
        const double factor = GetPercentFactor();
        const double level = kZoomLevels[id - kFirstZoomCommand];
        // Without a percent factor every level asks for the largest zoom.
        ZoomAt(factor > 0 ? level / factor : std::numeric_limits<double>::infinity(), centre.x, centre.y, 0,
               true);
    } else if (id == kFitWidthCommand || id == kFitHeightCommand) {
        const CSize page = GetPageSize();
        const CPoint origin = GetPageOrigin(false);
        auto at = [this](int x, int y) {
            return ScaledSize{static_cast<std::int32_t>(x * m_zoom / 100.0),
                              static_cast<std::int32_t>(y * m_zoom / 100.0), x, y};
        };
        if (id == kFitWidthCommand) {
            const int middle = origin.y + page.cy / 2;
            ZoomToPoints(at(origin.x, middle), at(origin.x + page.cx, middle), 1);
        } else {
            const int centre = origin.x + page.cx / 2;
            ZoomToPoints(at(centre, origin.y), at(centre, origin.y + page.cy), 0);
        }
    } else {
        ZoomAt(100.0, centre.x, centre.y, 0, true);
    }
}

void CScrollZoomView::OnUpdateZoomCommand(CCmdUI* ui) {
    if (!ui || ui->m_nID < kFirstZoomCommand || ui->m_nID > kLastZoomCommand) return;
    const int index = static_cast<int>(ui->m_nID - kFirstZoomCommand);
    if (index >= kLevelCount) {
        ui->Enable(TRUE);
        return;
    }
    const int percent = RoundPercent(GetZoomPercent());
    if (std::find(std::begin(kZoomLevels), std::end(kZoomLevels), percent) != std::end(kZoomLevels))
        ui->SetCheck(kZoomLevels[index] == percent ? 1 : 0);
    const double factor = GetPercentFactor();
    const double smallest = kMinZoom * factor;
    const double largest = kMaxZoom * factor;
    int lowest = 0;  // index of the lowest enabled level: 8 ... 100
    while (lowest < 9 && smallest > kZoomLevels[lowest]) ++lowest;
    int highest = kLevelCount - 1;  // 1600 ... 100
    while (highest > 9 && kZoomLevels[highest] > largest) --highest;
    ui->Enable(index >= lowest && index <= highest);
}
