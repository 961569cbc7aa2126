#pragma once
// The 16-bit rectangles and points of page analysis: page pixels, right and bottom exclusive; a
// rectangle is empty when left >= right or top >= bottom.
#include <cstdint>

#include "platform/geometry.h"

struct Rect16 {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

struct Point16 {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

void MakeRect16(Rect16* rect, int left, int top, int right, int bottom);
// Moves all four sides by (DX, DY); true.
bool OffsetRect16(Rect16* rect, int dx, int dy);
bool IsRectEmpty16(const Rect16& rect);
// True when both are non-empty and share a column.
bool RectsOverlapX16(const Rect16& a, const Rect16& b);
// False when either is empty; otherwise OUT is the intersection, and true when it is not empty.
bool IntersectRect16(Rect16* out, const Rect16& a, const Rect16& b);
// False when either is empty; otherwise OUT is the bounding rectangle of both, true.
bool UnionRect16(Rect16* out, const Rect16& a, const Rect16& b);

// What the page recogniser's ClipRectToPage and InflateRectInPage do, for a page of WIDTH x
// HEIGHT pixels.
// False for an empty SOURCE; otherwise OUT is SOURCE kept inside the page, true when not empty.
bool ClipRect16ToPage(Rect16* out, const Rect16& source, int width, int height);
// Moves each side outwards by DX or DY and clips the rectangle to the page in place; true only
// when clipping changed nothing.
bool InflateRect16InPage(Rect16* rect, int dx, int dy, int width, int height);

// The Win32 rectangle of a 16-bit one.
RECT Rect16ToRect(const Rect16& rect);
