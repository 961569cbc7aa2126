#pragma once
// Small pieces of notation the pictures are made of.
#include "tools/artwork/canvas.h"

namespace art {

// A note of value TYPE (0 breve, 1 whole, 2 half, 3 quarter, 4 eighth ... 8 1/128) with its
// head's left edge at x and centre at y; stem up unless DOWN. Returns the stem's x (its left
// edge), or the head's right edge for notes without a stem.
double Note(Canvas& c, double s, double x, double y, int type, bool down = false, COLORREF col = kBlack);
// A filled or open head only; returns its width.
double Head(Canvas& c, double s, double x, double y, bool open = false, COLORREF col = kBlack);
// The five lines of a staff from x0 to x1, its top line at y, S apart; thickness in pixels.
void Staff(Canvas& c, double s, double x0, double x1, double y, double thick = 1, int lines = 5,
           COLORREF col = RGB(90, 90, 90));
inline double StemWidth(double s) { return s < 7 ? 1.0 : s / 6; }

}  // namespace art
