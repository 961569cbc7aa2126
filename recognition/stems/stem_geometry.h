#pragma once
// Small geometry of stem records shared by the chord passes: whether two record rectangles meet,
// how far they overlap, and where a head's centre lies.
#include <algorithm>

#include "recognition/stems/loc_stem.h"

// A and B share at least one pixel (right and bottom exclusive).
inline bool LocRectsMeet(const RECT& a, const RECT& b) {
    return !IsEmptyLocRect(a) && !IsEmptyLocRect(b) && a.left < b.right && b.left < a.right &&
           a.top < b.bottom && b.top < a.bottom;
}

inline int OverlapWidth(const RECT& a, const RECT& b) {
    return std::min<int>(a.right, b.right) - std::max<int>(a.left, b.left);
}

inline int OverlapHeight(const RECT& a, const RECT& b) {
    return std::min<int>(a.bottom, b.bottom) - std::max<int>(a.top, b.top);
}

inline int HeadCentreY(const CLocNote& n) { return (n.head.top + n.head.bottom) / 2; }

// The head sits where the stem's direction expects it: left of a stem up, right of a stem down.
inline bool OnExpectedSide(const CLocStem& stem, const CLocNote& n) {
    return stem.direction == 0 ? n.left != 0 : n.left == 0;
}
