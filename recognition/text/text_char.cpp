/*
 * Decides from boxes and texts whether a character belongs to a line or is a mark reaching down
 * into it from above.
 */
#include "recognition/text/text_char.h"

#include <algorithm>
#include <cmath>

bool CTextChar::FitsLine(const TextBox& b, int meanHeight, const std::string& lastText) const {
    if (b.right - right > 2 && !HoldsOneOf(text, ",.") && !HoldsOneOf(lastText, " ")) return false;
    // Keeps the division by Height() below from dividing by zero.
    if (top == bottom) return false;
    // Heights of 22 and 30 demand a vertical overlap of 7, or 5 when a dash-like mark is involved.
    int m = static_cast<int>(std::trunc(std::min(Height(), b.bottom - b.top) * 0.35));
    const double x = static_cast<double>(meanHeight) / Height();
    const bool dashLike = HoldsOneOf(text, "-_,.") || HoldsOneOf(lastText, "-_,.");
    if ((x < 0.5 || x > 2) && left - b.right > 40 && !dashLike) return false;
    if (dashLike) m -= 2;
    return b.bottom >= top + m && bottom >= b.top + m;
}

bool CTextChar::RisesAboveLine(const TextBox& b) const {
    const int h = Height();
    if (!(right > b.right)) return false;
    if (bottom < b.top || top >= b.top) return false;
    if (!(0.75 * (b.bottom - b.top) > h)) return false;
    if (h >= 20 && left - b.right >= 2 * (right - left)) return false;
    return true;
}
