/*
 * Does the rectangle arithmetic of page analysis: sides are worked out in int and stored through
 * MakeRect16, which narrows them to 16 bits. Intersecting, uniting and clipping refuse an empty
 * input first and then leave the output as it was, whereas an empty result is still written and
 * reported by the return value.
 */
#include "recognition/driver/rect16.h"

#include <algorithm>

namespace {

// Keeps the low 16 bits without a range check, so 40000 would be stored as -25536; callers keep
// sides within -32768 to 32767.
std::int16_t Narrow(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

void MakeRect16(Rect16* rect, int left, int top, int right, int bottom) {
    rect->left = Narrow(left);
    rect->top = Narrow(top);
    rect->right = Narrow(right);
    rect->bottom = Narrow(bottom);
}

bool OffsetRect16(Rect16* rect, int dx, int dy) {
    MakeRect16(rect, rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy);
    return true;
}

bool IsRectEmpty16(const Rect16& rect) { return rect.left >= rect.right || rect.top >= rect.bottom; }

bool RectsOverlapX16(const Rect16& a, const Rect16& b) {
    // Right edges are exclusive: (0, 10) and (10, 20) share no column.
    return !IsRectEmpty16(a) && !IsRectEmpty16(b) && a.left < b.right && b.left < a.right;
}

bool IntersectRect16(Rect16* out, const Rect16& a, const Rect16& b) {
    if (IsRectEmpty16(a) || IsRectEmpty16(b)) return false;
    // Both rectangles are read before OUT is written, so OUT may be A or B.
    MakeRect16(out, std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom));
    return !IsRectEmpty16(*out);
}

bool UnionRect16(Rect16* out, const Rect16& a, const Rect16& b) {
    if (IsRectEmpty16(a) || IsRectEmpty16(b)) return false;
    MakeRect16(out, std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom));
    return true;
}

bool ClipRect16ToPage(Rect16* out, const Rect16& source, int width, int height) {
    if (IsRectEmpty16(source)) return false;
    MakeRect16(out, std::max<int>(source.left, 0), std::max<int>(source.top, 0),
               std::min<int>(source.right, width), std::min<int>(source.bottom, height));
    return !IsRectEmpty16(*out);
}

bool InflateRect16InPage(Rect16* rect, int dx, int dy, int width, int height) {
    const int left = rect->left - dx, top = rect->top - dy;
    const int right = rect->right + dx, bottom = rect->bottom + dy;
    // The return value tests the unclipped sides: left 3 with DX 5 gives -2, is stored as 0 and
    // answers false.
    MakeRect16(rect, std::max(left, 0), std::max(top, 0), std::min(right, width), std::min(bottom, height));
    return left >= 0 && top >= 0 && right <= width && bottom <= height;
}

RECT Rect16ToRect(const Rect16& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }
