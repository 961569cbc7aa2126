// The fermata test: an arc over (or under) a chord or rest, traced from its crown down both
// halves, with a dot inside it; and the column helpers that follow a stroke's vertical runs.
#include <algorithm>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/symbols/mark_runs.h"

namespace {

// The columns X0..X1 in the order a MODE 0 search visits them: the middle, then alternately
// left and right of it.
template <typename Visit>
void FromMiddle(int x0, int x1, Visit visit) {
    const int middle = (x0 + x1) / 2;
    visit(middle);
    for (int k = 1; middle - k >= x0 || middle + k <= x1; ++k) {
        if (middle - k >= x0) visit(middle - k);
        if (middle + k <= x1) visit(middle + k);
    }
}

int LongestColumnRun(const CRleImage& image, int x0, int x1, int y, int mode, int limit, bool below,
                     int* reach) {
    int best = -1, bestReach = 0;
    auto visit = [&](int x) {
        int s = 0, e = 0;
        if (!ColumnRunThrough(image, x, y, &s, &e)) return;
        if (limit > 0 && e - s >= limit) return;
        const int r = below ? e - y : y - s + 1;
        if (r > bestReach || (mode > 0 && r == bestReach)) {
            best = x;
            bestReach = r;
        }
    };
    if (mode == 0)
        FromMiddle(x0, x1, visit);
    else
        for (int x = x0; x <= x1; ++x) visit(x);
    if (reach) *reach = bestReach;
    return best;
}

// One half of an arc at one step: its edge away from the crown's column and the one towards it.
struct HalfEdge {
    int outer = 0;
    int inner = 0;
};

// Follows one half of an arc (SIDE -1 left, +1 right) from its crown row Y0 along DY for at
// most STEPS rows; every row's edges into EDGES. Rows crossed by a line (a run longer than
// LONG) keep the previous edges.
void TraceHalf(const CRleImage& image, int cx, int crownLeft, int crownRight, int y0, int dy, int steps,
               int side, int reach, int longRun, std::vector<HalfEdge>* edges) {
    HalfEdge previous = side < 0 ? HalfEdge{crownLeft, cx} : HalfEdge{crownRight, cx};
    for (int k = 0; k < steps; ++k) {
        const int y = y0 + dy * k;
        // the runs of this row that touch the window between the previous edges, widened outwards
        const int from = side < 0 ? previous.outer - reach : previous.inner;
        const int to = side < 0 ? previous.inner : previous.outer + reach;
        int found = -1, foundEnd = -1;
        for (int x = std::max(0, from); x <= to;) {
            int s = x, e = x;
            const int gap = image.FindRowRun(&s, &e, y);
            if (e <= x) break;
            if (!gap) {
                // left half: the first run; right half: the last
                found = s;
                foundEnd = e;
                if (side < 0) break;
            }
            x = e;
        }
        if (found < 0) break;
        HalfEdge edge;
        if (foundEnd - found > longRun) {
            edge = previous;
        } else if (side < 0) {
            edge = HalfEdge{found, std::min(foundEnd - 1, cx)};
        } else {
            edge = HalfEdge{foundEnd - 1, std::max(found, cx)};
        }
        edges->push_back(edge);
        previous = edge;
    }
}

// Steadiness of a half's outer edge over its first COUNT steps: 8 per pixel outwards, 1 per
// unchanged step, -10 per pixel inwards.
int Steadiness(const std::vector<HalfEdge>& edges, int count, int side) {
    int score = 0;
    for (int k = 1; k < count; ++k) {
        const int outward = side * (edges[k].outer - edges[k - 1].outer);
        score += outward > 0 ? 8 * outward : outward == 0 ? 1 : 10 * outward;
    }
    return score;
}

}  // namespace

int CPageRecognizer::ColumnOfLongestRunBelow(int x0, int x1, int y, int mode, int limit, int* reach) const {
    return LongestColumnRun(rle_, x0, x1, y, mode, limit, true, reach);
}

int CPageRecognizer::ColumnOfLongestRunAbove(int x0, int x1, int y, int mode, int limit, int* reach) const {
    return LongestColumnRun(rle_, x0, x1, y, mode, limit, false, reach);
}

int CPageRecognizer::FindFermata(const Rect16& band, int b, int w, std::int16_t* rows, std::int16_t* columns,
                                 int below, Rect16* sign, int* count) const {
    *count = 0;
    Rect16 a;
    if (w <= 0 || !ClipRect16ToPage(&a, band, Width(), Height())) return 0;
    const int cx = (a.left + a.right) / 2;
    // the crown: the first ink at the centre column coming from the band's far edge
    const int dy = below ? -1 : 1;
    const int far = below ? a.bottom - 1 : a.top;
    const int height = a.bottom - a.top;
    int crown = -1, cs = 0, ce = 0;
    for (int k = 0; k < height; ++k)
        if (ColumnRunThrough(rle_, cx, far + dy * k, &cs, &ce)) {
            crown = far + dy * k;
            break;
        }
    if (crown < 0 || ce - cs >= 3 * w) return 0;
    int rs = 0, re = 0;
    if (!RowRunThrough(rle_, cx, crown, &rs, &re)) return 0;
    const int steps = below ? crown - a.top + 1 : a.bottom - crown;
    std::vector<HalfEdge> left, right;
    TraceHalf(rle_, cx, rs, re - 1, crown, dy, steps, -1, w, 4 * w, &left);
    TraceHalf(rle_, cx, rs, re - 1, crown, dy, steps, 1, w, 4 * w, &right);
    const int k = static_cast<int>(left.size()), j = static_cast<int>(right.size());
    if (3 * k < 2 * j || 3 * j < 2 * k) return 0;
    const int common = std::min(k, j) & ~1;
    if (common < 1 || 2 * common < b) return 0;
    const HalfEdge& l = left[static_cast<std::size_t>(common - 1)];
    const HalfEdge& r = right[static_cast<std::size_t>(common - 1)];
    const int span = r.outer - l.outer;
    if (span < w || span > 4 * w || l.outer > cx || r.outer < cx) return 0;
    if (Steadiness(left, common, -1) < 2 * common || Steadiness(right, common, 1) < 2 * common) return 0;

    // the dot between the arc and the note
    const int lastRow = crown + dy * (std::max(k, j) - 1);
    const int inner = below ? cs - 1 : ce;
    const int beyond = lastRow + dy * (w / 4 + 1);
    Rect16 inside;
    MakeRect16(&inside, l.outer + 1, std::min(inner, beyond), r.outer, std::max(inner, beyond) + 1);
    Rect16 dot;
    const int small = std::max(2, w / 6);
    if (!FindDot(inside, rows, columns, small, std::max(small, 2 * w / 3), 0, &dot)) return 0;
    int boxLeft = l.outer, boxRight = r.outer + 1;
    for (int i = 0; i < k; ++i) boxLeft = std::min(boxLeft, left[static_cast<std::size_t>(i)].outer);
    for (int i = 0; i < j; ++i) boxRight = std::max(boxRight, right[static_cast<std::size_t>(i)].outer + 1);
    Rect16 arc;
    MakeRect16(&arc, boxLeft, std::min(crown, lastRow), boxRight, std::max(crown, lastRow) + 1);
    UnionRect16(sign, arc, dot);
    *count = 1;
    return 1;
}

int CPageRecognizer::TestFermataMarks(const Rect16& area, int b, int w, int topLine, int bottomLine,
                                      std::int16_t* rows, std::int16_t* columns, Rect16* above,
                                      Rect16* below) const {
    int bits = 0;
    Rect16 band, clipped;
    int count = 0;
    const int top = std::min<int>(area.top, topLine);
    MakeRect16(&band, area.left, top - 6 * b, area.right, top);
    if (ClipRect16ToPage(&clipped, band, Width(), Height()) &&
        FindFermata(clipped, b, w, rows, columns, 0, above, &count) && count > 0)
        bits |= 4;
    const int bottom = std::max<int>(area.bottom, bottomLine);
    MakeRect16(&band, area.left, bottom, area.right, bottom + 6 * b);
    if (ClipRect16ToPage(&clipped, band, Width(), Height()) &&
        FindFermata(clipped, b, w, rows, columns, 1, below, &count) && count > 0)
        bits |= 8;
    return bits;
}
