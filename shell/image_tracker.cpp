/*
 * Tracks a rectangle through mouse drags and draws its feedback. StartTrack fixes what the drag
 * moves and captures the mouse, TrackTo applies each new point, and EndTrack returns to the idle
 * state kOutside. HitTest supplies the code that StartTrack expects. While a drag runs, edges may
 * cross, so drawing the frame goes through Normalised while the stored rectangle keeps its
 * direction.
 */
#include "shell/image_tracker.h"

#include <algorithm>

#include "platform/wnd.h"

// During a drag the running mode is the answer, wherever the point lies. Otherwise the border band
// reaches kBand pixels to both sides of each edge: for a rectangle 10,10,50,50 the outer limit is
// 6 to 54 and the inside 14 to 46, so (8,30) gives kLeft and (8,8) kTopLeft.
int CImageTracker::HitTest(int x, int y) const {
    if (mode != kOutside) return mode;
    if (IsEmpty()) return kOutside;
    CRect outer = rect;
    outer.InflateRect(kBand, kBand);
    if (!(x >= outer.left && x < outer.right && y >= outer.top && y < outer.bottom)) return kOutside;
    CRect r = rect;
    r.DeflateRect(kBand, kBand);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return kInside;
    if (x <= r.left) return y >= r.bottom ? kBottomLeft : y < r.top ? kTopLeft : kLeft;
    if (x >= r.right) return y >= r.bottom ? kBottomRight : y < r.top ? kTopRight : kRight;
    return y >= r.bottom ? kBottom : kTop;
}

void CImageTracker::StartTrack(int x, int y, CWnd* view, int code, int startValue) {
    if (code == kOutside) {
        // The new rectangle starts with no size at the pressed point; kNew shares its value with
        // kBottomRight, so TrackTo moves that corner.
        rect.SetRect(x, y, x, y);
        mode = kNew;
    } else {
        mode = code;
    }
    value = startValue;
    last = CPoint(x, y);
    if (view) view->SetCapture();
}

void CImageTracker::TrackTo(int x, int y) {
    switch (mode) {
        case kInside:
            // The move is relative to the previous point, which is why last must be refreshed at
            // the end of every call.
            rect.OffsetRect(x - last.x, y - last.y);
            break;
        case kLeft:
            rect.left = x;
            break;
        case kRight:
            rect.right = x;
            break;
        case kTop:
            rect.top = y;
            break;
        case kBottom:
            rect.bottom = y;
            break;
        case kTopLeft:
            rect.left = x;
            rect.top = y;
            break;
        case kBottomRight:
            rect.right = x;
            rect.bottom = y;
            break;
        case kTopRight:
            rect.top = y;
            rect.right = x;
            break;
        case kBottomLeft:
            rect.left = x;
            rect.bottom = y;
            break;
        default:
            break;
    }
    last = CPoint(x, y);
}

BOOL CImageTracker::EndTrack(bool normalise) {
    // Reset first, so that HitTest goes by the rectangle again instead of returning the finished
    // drag's code.
    mode = kOutside;
    ::ReleaseCapture();
    if (normalise) rect = Normalised();
    if (IsEmpty()) {
        // Zero width or height alone counts as empty: 5,5,5,40 becomes 5,5,5,5.
        rect.right = rect.left;
        rect.bottom = rect.top;
        return FALSE;
    }
    return TRUE;
}

CRect CImageTracker::Normalised() const {
    return CRect(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
                 std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
}

void CImageTracker::DrawLine(CDC* dc, int width, COLORREF colour, int rop) const {
    CPen pen;
    pen.CreatePen(PS_SOLID, width, colour);
    CPen* old = dc->SelectObject(&pen);
    const int oldRop = dc->SetROP2(rop);
    // Uses the raw corners, since normalising would turn a line dragged up to the right into the
    // other diagonal.
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right, rect.bottom);
    dc->SetROP2(oldRop);
    // The pen must be out of the device context before its destructor deletes it.
    dc->SelectObject(old);
}

void CImageTracker::DrawFrame(CDC* dc, const RECT* clip, bool resetOrigin) const {
    if (IsEmpty()) return;
    // SetViewportOrg returns the former origin, which is put back at the end.
    const CPoint origin = resetOrigin ? dc->SetViewportOrg(0, 0) : dc->GetViewportOrg();
    const int oldRop = dc->SetROP2(R2_NOTXORPEN);
    CPen pen;
    pen.CreatePen(PS_SOLID, 1, 0);
    CPen* oldPen = dc->SelectObject(&pen);
    const CRect r = Normalised();
    // Each side from corner to corner, the last pixel included.
    auto side = [&](int x1, int y1, int x2, int y2) {
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
    };
    if (!clip) {
        // LineTo leaves out its end pixel, so each side leaves its last corner to the next one and
        // no pixel is inverted twice. For 10,10,20,20 the top covers x 10 to 18 and the right side
        // begins at 19.
        side(r.left, r.top, r.right - 1, r.top);
        side(r.right - 1, r.top, r.right - 1, r.bottom - 1);
        side(r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
        side(r.left, r.bottom - 1, r.left, r.top);
    } else {
        CRect c = *clip;
        c.InflateRect(1, 1);
        CRect part;
        if (part.IntersectRect(&c, &r)) {
            const int right = part.right == r.right ? part.right - 1 : part.right;
            const int bottom = part.bottom == r.bottom ? part.bottom - 1 : part.bottom;
            // A side is drawn only where the overlap touches that edge of the rectangle; an
            // overlap lying wholly inside draws nothing.
            if (part.top == r.top) side(part.left, r.top, right + 1, r.top);
            if (part.bottom == r.bottom) side(part.left, r.bottom - 1, right + 1, r.bottom - 1);
            if (part.left == r.left) side(r.left, part.top, r.left, bottom + 1);
            if (part.right == r.right) side(r.right - 1, part.top, r.right - 1, bottom + 1);
        }
    }
    dc->SelectObject(oldPen);
    dc->SetROP2(oldRop);
    if (resetOrigin) dc->SetViewportOrg(origin);
}
