// What an arc or hairpin knows of itself.
#include "recognition/locate/arche_info.h"

#include <algorithm>

namespace {

// Geometry of one arc or hairpin: the height of a straight edge at a given x, the box around the
// whole sign, and a test for duplicates.
int EdgeYAt(const ArcEdge& edge, int x) {
    const int dx = edge.first.x - edge.second.x;
    if (dx == 0) return edge.second.y;
    // The product is taken in double and the offset truncated toward zero. From second (10, 20) to
    // first (30, 40), x = 20 gives 20 + 20 * 10 / 20 = 30; an x beyond the ends extrapolates.
    return edge.second.y + static_cast<int>(double(edge.first.y - edge.second.y) * (x - edge.second.x) / dx);
}

}  // namespace

int CArcheInfo::EdgeAYAt(int x) const { return EdgeYAt(edgeA, x); }

int CArcheInfo::EdgeBYAt(int x) const { return EdgeYAt(edgeB, x); }

void CArcheInfo::UpdateExtent() {
    extent.left = leftEnd.x;
    extent.right = rightEnd.x;
    if (bowl) {
        extent.top = std::min(leftEnd.y, rightEnd.y);
        extent.bottom = apex.bottom;
    } else {
        extent.top = apex.top;
        extent.bottom = std::max(leftEnd.y, rightEnd.y);
    }
}

bool CArcheInfo::SameAs(const CArcheInfo& other) const {
    return apex.left == other.apex.left && apex.top == other.apex.top && apex.right == other.apex.right &&
           apex.bottom == other.apex.bottom && kind == other.kind && stave == other.stave;
}
