// The score view's rulers: drawing into a strip bitmap, picking a marker at a press and dragging
// it, and handing the released marker to the view.
#include "shell/score_ruler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editing/scroll_views.h"
#include "platform/cstring.h"
#include "platform/desktop.h"
#include "shell/lyrano_view.h"

namespace {

// The smallest label step in pixels; a shorter unit is labelled every k units.
constexpr double kMinLabelStep = 30.0;
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Halves go away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int Round(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// ---- geometry

double CScoreRuler::PixelToPosition(int pixel) const {
    // A zoom of zero would divide by zero below; it gives position 0, as does a missing owner.
    if (!m_pOwner || m_pOwner->GetZoom() <= 0.0) return 0.0;
    const CPoint origin = m_pOwner->GetPageOrigin(true);
    const CPoint scroll = m_pOwner->GetScrollPosition();
    const int along = IsHorizontal() ? origin.x - scroll.x : origin.y - scroll.y;
    // The scale begins kThickness pixels into the client area, after the corner square. With
    // origin 10, scroll 0 and zoom 200, pixel 130 gives (130 - 20 - 10) * 100 / 200 = 50.
    return (static_cast<double>(pixel) - kThickness - along) * 100.0 / m_pOwner->GetZoom();
}

int CScoreRuler::PositionToPixel(std::int32_t position) const {
    if (!m_pOwner) return kThickness;
    const CPoint origin = m_pOwner->GetPageOrigin(true);
    const CPoint scroll = m_pOwner->GetScrollPosition();
    const int along = IsHorizontal() ? origin.x - scroll.x : origin.y - scroll.y;
    // The inverse of PixelToPosition: at the same origin 10 and zoom 200, position 50 gives 100 +
    // 10 + 20 = 130.
    return Round(position * m_pOwner->GetZoom() / 100.0) + along + kThickness;
}

double CScoreRuler::GetUnitPixels() const {
    if (const auto* view = dynamic_cast<const CLyrano4View*>(m_pOwner)) return view->GetRulerUnitPixels();
    return 1.0;
}

// Works from its arguments alone and returns positions relative to the band's inner edge. With a =
// -50, b = 20, c = 250 and u = 40 the first labels are 0 at -30, 1 at 10 and 2 at 50, and the
// strip ends at 200.
CScoreRuler::Scale CScoreRuler::ComputeScale(double a, double b, double c, double u) {
    Scale scale;
    // Written as a negation so that NaN is caught too. A zero unit would keep the search for k
    // below running for ever.
    if (!(u > 0.0)) return scale;
    int k = 1;
    // k becomes the smallest number of units at least 30 pixels wide: a unit of 12 pixels tries
    // 24, then settles on 36, so the labels read 0, 3, 6.
    if (u < kMinLabelStep) {
        k = 2;
        while (k * u < kMinLabelStep) ++k;
    }
    const double s = k * u;
    scale.step = s;
    // A label falls on the page's origin; the marks stay unrounded so that they do not drift.
    const double first = b - s * std::trunc(b / s) + a;
    // The scroll position cancels out, leaving the client extent. The label loop runs half a step
    // past it so that text centred beyond the edge can still show its near part.
    const double end = a + c;
    for (int i = 0;; ++i) {
        const double at = first + i * s;
        if (at >= end + s / 2) break;
        CString text;
        text.Format("%i", static_cast<int>(std::lround(std::fabs((at - a - b) / u))));
        scale.labels.push_back({at, std::string(text)});
    }
    // Subdivisions appear only when every unit has its own label. With s = 40 and first = 20 the
    // half marks fall at 0, 40, 80.
    if (k == 1) {
        for (int i = 0;; ++i) {
            const double at = first - s / 2 + i * s;
            if (at >= end) break;
            scale.ticks.push_back({at, 8, 12});
        }
        // Steps of half a unit from a quarter before the first label miss the labels and half
        // marks: 10, 30, 50, 70 in the same case.
        for (int i = 0;; ++i) {
            const double at = first - s / 4 + i * s / 2;
            if (at >= end) break;
            scale.ticks.push_back({at, 9, 11});
        }
    }
    return scale;
}

// ---- drawing

void CScoreRuler::DrawScale(CDC& dc, const Scale& scale) {
    CFont font;
    // Font angles are in tenths of a degree, so 900 makes the vertical ruler's text read upwards.
    const int turn = IsHorizontal() ? 0 : 900;
    font.CreateFont(-10, 0, turn, turn, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    CFont* oldFont = dc.SelectObject(&font);
    const UINT oldAlign = dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc.SetTextColor(kBlack);
    for (const Scale::Label& label : scale.labels) {
        const int at = Round(label.position);
        if (IsHorizontal())
            dc.TextOut(at, 13, label.text.c_str(), static_cast<int>(label.text.size()));
        else
            dc.TextOut(13, at, label.text.c_str(), static_cast<int>(label.text.size()));
    }
    CPen pen(PS_SOLID, 1, kBlack);
    CPen* oldPen = dc.SelectObject(&pen);
    for (const Scale::Tick& tick : scale.ticks) {
        const int at = Round(tick.position);
        if (IsHorizontal()) {
            dc.MoveTo(at, tick.from);
            dc.LineTo(at, tick.to);
        } else {
            dc.MoveTo(tick.from, at);
            dc.LineTo(tick.to, at);
        }
    }
    // The pen and the font are locals and must leave the DC before they are destroyed.
    dc.SelectObject(oldPen);
    dc.SetTextColor(oldColour);
    dc.SetBkMode(oldMode);
    dc.SetTextAlign(oldAlign);
    dc.SelectObject(oldFont);
}

void CScoreRuler::DrawMarker(CDC& dc, const RulerMarker& marker, int at, COLORREF face, COLORREF light,
                             COLORREF shadow) {
    CBrush brush(face);
    CPen black(PS_SOLID, 1, kBlack);
    CBrush* oldBrush = dc.SelectObject(&brush);
    CPen* oldPen = dc.SelectObject(&black);
    if (!IsHorizontal() && marker.barStyle) {
        // Two bars: a long one at the band's edge and a short one reaching inwards.
        const int sign = marker.row ? 1 : -1;
        const int edge = marker.row ? 2 : 18;
        // Rectangle excludes its right and bottom edges, hence the + 1. Row 1 covers x 2 to 4 with
        // the long bar and 2 to 7 with the short one; row 0 covers 16 to 18 and 13 to 18.
        dc.Rectangle(std::min(edge, edge + 2 * sign), at - 5, std::max(edge, edge + 2 * sign) + 1, at + 6);
        dc.Rectangle(std::min(edge, edge + 5 * sign), at - 1, std::max(edge, edge + 5 * sign) + 1, at + 2);
    } else {
        // A pentagon pointing at the ruler's middle; the tip first.
        POINT p[5];
        const int x = at;
        if (IsHorizontal()) {
            if (marker.row)
                p[0] = {x, 9}, p[1] = {x - 5, 4}, p[2] = {x - 5, 2}, p[3] = {x + 5, 2}, p[4] = {x + 5, 4};
            else
                p[0] = {x, 10}, p[1] = {x - 5, 15}, p[2] = {x - 5, 17}, p[3] = {x + 5, 17},
                p[4] = {x + 5, 15};
        } else {
            const int y = at;
            if (marker.row)
                p[0] = {9, y}, p[1] = {4, y - 5}, p[2] = {2, y - 5}, p[3] = {2, y + 5}, p[4] = {4, y + 5};
            else
                p[0] = {10, y}, p[1] = {15, y - 5}, p[2] = {17, y - 5}, p[3] = {17, y + 5},
                p[4] = {15, y + 5};
        }
        dc.Polygon(p, 5);
        // One pixel inside the outline: light on the sides toward the tip, shadow on the others.
        double cx = 0.0, cy = 0.0;
        // The corners' mean tells which way is inwards. For a horizontal row 1 marker it is (x,
        // 4.2), so the tip moves from 9 to 8, while the corners at 4 keep their y because 0.2 is
        // under half a pixel.
        for (const POINT& q : p) cx += q.x, cy += q.y;
        cx /= 5.0, cy /= 5.0;
        POINT inner[5];
        for (int i = 0; i < 5; ++i) {
            const double dx = cx - p[i].x, dy = cy - p[i].y;
            inner[i] = {p[i].x + (dx > 0.5    ? 1
                                  : dx < -0.5 ? -1
                                              : 0),
                        p[i].y + (dy > 0.5    ? 1
                                  : dy < -0.5 ? -1
                                              : 0)};
        }
        CPen lightPen(PS_SOLID, 1, light), shadowPen(PS_SOLID, 1, shadow);
        for (int i = 0; i < 5; ++i) {
            const int j = (i + 1) % 5;
            dc.SelectObject(i == 0 || j == 0 ? &lightPen : &shadowPen);
            dc.MoveTo(inner[i].x, inner[i].y);
            dc.LineTo(inner[j].x, inner[j].y);
        }
        // Takes the light and shadow pens out of the DC before this block destroys them.
        dc.SelectObject(&black);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

void CScoreRuler::Draw(CDC* dc) {
    if (!dc || !m_pOwner) return;
    CRect client;
    m_pOwner->GetClientRect(&client);
    const int width = IsHorizontal() ? client.Width() : kThickness;
    const int height = IsHorizontal() ? kThickness : client.Height();
    if (width <= 0 || height <= 0) return;

    CDC strip;
    if (!strip.CreateCompatibleDC(dc)) return;
    CBitmap bitmap;
    if (!bitmap.CreateCompatibleBitmap(dc, width, height)) return;
    CBitmap* oldBitmap = strip.SelectObject(&bitmap);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = GetSysColor(COLOR_3DLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);

    CPen facePen(PS_SOLID, 1, face), lightPen(PS_SOLID, 1, light), shadowPen(PS_SOLID, 1, shadow);
    CPen blackPen(PS_SOLID, 1, kBlack);
    CBrush faceBrush(face), whiteBrush(kWhite);
    CPen* oldPen = strip.SelectObject(&facePen);
    CBrush* oldBrush = strip.SelectObject(&faceBrush);
    strip.Rectangle(0, 0, width, height);
    strip.SelectObject(&lightPen);
    strip.MoveTo(0, 0);
    strip.LineTo(IsHorizontal() ? width : 0, IsHorizontal() ? 0 : height);
    strip.SelectObject(&shadowPen);
    // 19 is the band's last pixel row or column, kThickness - 1; this and the other fixed offsets
    // depend on the thickness.
    strip.MoveTo(IsHorizontal() ? 0 : 19, IsHorizontal() ? 19 : 0);
    strip.LineTo(IsHorizontal() ? width : 19, IsHorizontal() ? 19 : height);

    const CPoint origin = m_pOwner->GetPageOrigin(true);
    const CSize paper = m_pOwner->GetPageSize();
    const CPoint scroll = m_pOwner->GetScrollPosition();
    const double zoom = m_pOwner->GetZoom();
    const double unit = GetUnitPixels();

    // The page as a white bar, the scale and the markers, from the band's inner edge.
    if (IsHorizontal())
        strip.SetViewportOrg(kThickness, 0);
    else
        strip.SetViewportOrg(0, kThickness);
    // The viewport already adds kThickness, so page coordinates leave it out here and the markers
    // below subtract it again.
    const int pageStart = IsHorizontal() ? origin.x - scroll.x : origin.y - scroll.y;
    const int pageLength = Round((IsHorizontal() ? paper.cx : paper.cy) * zoom / 100.0);
    strip.SelectObject(&blackPen);
    strip.SelectObject(&whiteBrush);
    if (IsHorizontal())
        strip.Rectangle(pageStart, 3, pageStart + pageLength, 17);
    else
        strip.Rectangle(3, pageStart, 17, pageStart + pageLength);
    const int scrolled = IsHorizontal() ? scroll.x : scroll.y;
    const int extent = IsHorizontal() ? client.Width() : client.Height();
    // The extent is measured from the client edge, so the scale reaches kThickness pixels past the
    // strip; the bitmap clips the rest.
    DrawScale(strip, ComputeScale(-scrolled, IsHorizontal() ? origin.x : origin.y, scrolled + extent, unit));
    for (const RulerMarker& marker : m_markers.GetMarkers())
        DrawMarker(strip, marker, PositionToPixel(marker.position) - kThickness, face, light, shadow);
    // The corner and the final BitBlt count from the bitmap's own edge. The corner comes last to
    // cover anything scrolled into it.
    strip.SetViewportOrg(0, 0);

    // The corner square where the bands meet.
    strip.SelectObject(&lightPen);
    strip.SelectObject(&faceBrush);
    strip.Rectangle(0, 0, kThickness, kThickness);
    strip.SelectObject(&shadowPen);
    strip.MoveTo(18, 0);
    strip.LineTo(18, 18);
    strip.LineTo(0, 18);

    dc->BitBlt(0, 0, width, height, &strip, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old objects go back first.
    strip.SelectObject(oldPen);
    strip.SelectObject(oldBrush);
    strip.SelectObject(oldBitmap);
    strip.DeleteDC();
    bitmap.DeleteObject();
}

// ---- mouse

void CScoreRuler::OnButtonDown(int x, int y) {
    const int along = IsHorizontal() ? x : y;
    const double position = PixelToPosition(along);
    // Five pixels in page units: 10 at zoom 50, 2.5 at zoom 200. Without an owner it is 0, and the
    // strict comparison below then picks nothing.
    const double tolerance = std::fabs(PixelToPosition(along + kTolerancePixels) - position);
    // The band is split at pixel 10, where the tips of the two rows of pentagons meet at 9 and 10.
    const std::uint8_t row = (IsHorizontal() ? y : x) < 10 ? 1 : 0;
    m_nDragged = 0;
    // The loop does not stop at a match: of several markers in reach the last in the list is
    // taken, which Draw also paints on top.
    for (const RulerMarker& marker : m_markers.GetMarkers())
        if (marker.row == row && std::fabs(marker.position - position) < tolerance) m_nDragged = marker.id;
}

void CScoreRuler::DragTo(int coordinate) {
    if (!m_nDragged) return;
    // There is no upper limit here, and the cast below drops the fraction, so 12.9 is stored as
    // 12.
    const double position = std::max(0.0, PixelToPosition(coordinate));
    for (RulerMarker& marker : m_markers.GetMarkers())
        if (marker.id == m_nDragged) marker.position = static_cast<std::int32_t>(position);
}

bool CScoreRuler::OnButtonUp() {
    if (!m_nDragged) return false;
    const RulerMarker* marker = m_markers.Find(m_nDragged);
    m_nDragged = 0;
    // With the marker gone from the list the release still counts as handled, but the view hears
    // nothing.
    if (!marker) return true;
    // Copied out so that the call into the view does not rest on a pointer into the list.
    const int id = marker->id;
    const std::int32_t position = marker->position;
    if (auto* view = dynamic_cast<CLyrano4View*>(m_pOwner)) view->OnRulerMarkerMoved(id, position);
    return true;
}
