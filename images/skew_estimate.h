#pragma once
// The skew of a page's staves and the distance between its staff lines, from short horizontal
// line pieces found in narrow vertical strips of the page: the pieces are grouped into five-line
// staves, one staff is followed across the strips and a straight line is fitted through it.
// The staff followed is the one found in the most strips, whichever strip it is followed from,
// and a point far off the fitted line (lines of a strip wrongly taken for the staff: a ledger
// line, a beam, note heads) is left out and the line fitted again.
#include <cstdint>
#include <vector>

#include "images/image_handles.h"

namespace ly {

// A vertical strip of a page: columns left .. right, rows top .. bottom - 1.
struct PageStrip {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// A staff found in a strip: the strip's left column and the row of the staff's second line.
struct StaffPoint {
    int x = 0;
    int y = 0;
};

// The skew of the staves in degrees (0 when no reliable staff was found): a staff that falls to
// the right gives a negative angle, which RotateImageHandle (clockwise for positive angles) turns
// back. HANDLE holds a bilevel page in the normal form (clear bits are ink). RESOLUTION (dots per
// inch) bounds the thickness of a line. SPACING (when given) is set to 0 first and, with
// WANTSPACING, receives the most frequent distance between lines in pixels (0 when none).
double EstimateSkewAndStaffSpace(ImageHandle handle, bool wantSpacing, int* spacing, int resolution);

// For each row of STRIP: the clear bits in the two bytes that start at the byte holding the
// strip's left column, into COUNTS (one per row). PIXELS is the page's top row, ROWSTEP the
// address step to the next row down.
void CountClearBitsPerRow(const PageStrip& strip, std::vector<int>& counts, const std::uint8_t* pixels,
                          std::ptrdiff_t rowStep);

// The smallest |y - POINT.y| over STAVES; POINT becomes that staff's point (unchanged and a
// large distance for no staves).
int FindNearestStaff(const std::vector<StaffPoint>& staves, StaffPoint& point);

}  // namespace ly
