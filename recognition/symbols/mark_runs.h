#pragma once
// Run lookups of the mark tests: the ink run through one pixel of the run-length page image.
#include <algorithm>
#include <vector>

#include "recognition/driver/rle_image.h"

// The row run of ROW holding X: true with its start and end (exclusive) when (X, ROW) is ink.
inline bool RowRunThrough(const CRleImage& image, int x, int row, int* start, int* end) {
    if (x < 0 || row < 0 || x >= image.Page().width || row >= image.Page().height) return false;
    int s = x, e = x;
    if (image.FindRowRun(&s, &e, row) != 0 || e <= s) return false;
    *start = s;
    *end = e;
    return true;
}

// The column run of COLUMN holding Y, the same way.
inline bool ColumnRunThrough(const CRleImage& image, int column, int y, int* start, int* end) {
    if (y < 0 || column < 0 || column >= image.Page().width || y >= image.Page().height) return false;
    int s = y, e = y;
    if (image.FindColumnRun(column, &s, &e) != 0 || e <= s) return false;
    *start = s;
    *end = e;
    return true;
}

// One half of an arc at one step: its edge away from the crown's column and the one towards it.
struct HalfEdge {
    int outer = 0;
    int inner = 0;
};

// Follows one half of an arc (SIDE -1 left, +1 right) from its crown row Y0 along DY for at
// most STEPS rows; every row's edges into EDGES. Rows crossed by a line (a run longer than
// LONG) keep the previous edges.
inline void TraceHalf(const CRleImage& image, int cx, int crownLeft, int crownRight, int y0, int dy,
                      int steps, int side, int reach, int longRun, std::vector<HalfEdge>* edges) {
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
inline int Steadiness(const std::vector<HalfEdge>& edges, int count, int side) {
    int score = 0;
    for (int k = 1; k < count; ++k) {
        const int outward = side * (edges[k].outer - edges[k - 1].outer);
        score += outward > 0 ? 8 * outward : outward == 0 ? 1 : 10 * outward;
    }
    return score;
}
