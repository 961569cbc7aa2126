/*
 * Draws a downward triangle for an event and answers whether a point lies in it. The position is
 * stored relative to the parent measure: HitTest subtracts the measure's offset and PixelBounds
 * adds it, while Draw leaves it out, so the device context's origin must already stand at the
 * measure. The half width is half the scaled height, which ties the marker's width to the vertical
 * zoom alone.
 */
#include "midi/views/midi_pch_rect.h"

#include <cmath>
#include <cstdlib>

#include "midi/views/midi_measure_rect.h"
#include "platform/gdi.h"

namespace {

int Scaled(std::int32_t value, double scale) { return static_cast<int>(std::trunc(value * scale)); }

}  // namespace

CMidiPChRect::CMidiPChRect(CMidiTrackEvent* drawnEvent) : CMidiRect(drawnEvent) {}

bool CMidiPChRect::HitTest(int x, int y, double scaleX, double scaleY) const {
    if (const CMidiMeasureRect* parent = GetParent()) {
        x -= Scaled(parent->left, scaleX);
        y -= Scaled(parent->top, scaleY);
    }
    const int cx = Scaled(left, scaleX);
    const int h = static_cast<int>(std::trunc(scaleY * (bottom - top))) / 2;
    if (x < cx - h || x > cx + h) return false;
    // The lower edge rises two pixels for each pixel sideways. With a top of 0, a height of 16 and
    // h = 8, a point 3 pixels off centre hits down to y = 10, and one 8 pixels off only at y = 0.
    return y >= Scaled(top, scaleY) && y <= Scaled(bottom, scaleY) - 2 * std::abs(cx - x);
}

CRect CMidiPChRect::PixelBounds(double scaleX, double scaleY) const {
    const int cx = Scaled(left, scaleX);
    const int h = static_cast<int>(std::trunc(scaleY * (bottom - top))) / 2;
    CRect r(cx - h, Scaled(top, scaleY), cx + h, Scaled(bottom, scaleY));
    if (const CMidiMeasureRect* parent = GetParent())
        r.OffsetRect(Scaled(parent->left, scaleX), Scaled(parent->top, scaleY));
    return r;
}

void CMidiPChRect::Draw(CDC* dc, double scaleX, double scaleY, bool) {
    const CMidiTrackEvent* e = GetEvent();
    COLORREF fill = m_crColor;
    bool frame = false;
    // A highlight count above zero wins over the event's own highlight state; without an event the
    // marker keeps its plain colour and gets no frame.
    if (GetHighlightCount() > 0) {
        fill = m_crHighlight;
        frame = e && e->IsSelected();
    } else if (e) {
        fill = e->IsHighlighted() ? m_crHighlight : m_crColor;
        frame = e->IsSelected();
    }
    const int cx = Scaled(left, scaleX);
    const int y0 = Scaled(top, scaleY);
    const int y1 = Scaled(bottom, scaleY);
    const int f = (y1 - y0) / 2;
    const POINT points[3] = {{cx - f, y0}, {cx, y1}, {cx + f, y0}};
    CBrush brush(fill);
    CPen framePen;
    CBrush* oldBrush = dc->SelectObject(&brush);
    CPen* oldPen = nullptr;
    if (frame) {
        framePen.CreatePen(PS_SOLID, 2, m_crFrame);
        oldPen = dc->SelectObject(&framePen);
    }
    dc->Polygon(points, 3);
    // The old objects go back before brush and framePen are destroyed, since GDI objects must not
    // be deleted while selected.
    dc->SelectObject(oldBrush);
    if (oldPen) dc->SelectObject(oldPen);
}
