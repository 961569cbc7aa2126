#pragma once
// The rectangle tracker of the image view, in view pixels: the selection rectangle (for the Line
// and Deskew tools the line from its top-left to its bottom-right corner, not normalised while
// dragging), the drag mode and the hit codes of its border.
#include "platform/gdi.h"

class CWnd;

class CImageTracker {
public:
    // Hit codes; a new rectangle is dragged with kNew (its bottom-right corner).
    enum {
        kOutside = 0,
        kInside = 1,
        kLeft = 2,
        kRight = 3,
        kTop = 4,
        kBottom = 5,
        kTopLeft = 6,
        kNew = 7,
        kBottomRight = 7,
        kTopRight = 8,
        kBottomLeft = 9
    };
    static constexpr int kBand = 4;

    int HitTest(int x, int y) const;
    void StartTrack(int x, int y, CWnd* view, int code, int value);
    void TrackTo(int x, int y);
    // Ends the drag (and the capture); with NORMALISE the rectangle's edges are put in order.
    // Nonzero when the rectangle is not empty (an empty one collapses to its top-left corner).
    BOOL EndTrack(bool normalise);
    void DrawLine(CDC* dc, int width, COLORREF colour, int rop) const;
    // The frame (drawn twice it disappears); with CLIP only its sides inside CLIP grown by 1.
    void DrawFrame(CDC* dc, const RECT* clip, bool resetOrigin) const;

    bool IsEmpty() const { return rect.right == rect.left || rect.bottom == rect.top; }
    // The rectangle with its edges in order.
    CRect Normalised() const;
    bool IsDragging() const { return mode != kOutside; }
    void Empty() { rect.SetRectEmpty(); }

    CRect rect;
    CPoint last;
    int mode = kOutside;
    int value = 0;
};
