// The dot test and the staccato marks: a small filled round dot in an area, found by its rows'
// ink, measured around an axis and accepted by its size and the smoothness of its outline.
#include <algorithm>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/symbols/mark_runs.h"

namespace {

struct Extent {
    int left = 0;
    int right = 0;  // exclusive
    bool Covers(int x) const { return x >= left && x < right; }
};

// One edge's move of an outline walk; OUTWARD the pixels it moved away from the dot's middle.
// While the outline should grow, inward moves are excess and outward ones turns; while it
// should shrink the other way round.
void ScoreMove(int outward, bool growing, int* excess, int* turns) {
    if (outward == 0) return;
    const bool expected = growing ? outward > 0 : outward < 0;
    if (expected)
        *turns += 1;
    else
        *excess += outward > 0 ? outward : -outward;
}

// The dot around axis column AX through row MY of its stretch, whose run there is [MS, ME).
bool MeasureDot(const CRleImage& image, const Rect16& area, int ax, int my, int ms, int me, int m, int big,
                int margin, Rect16* dot) {
    // the rows whose run crosses the axis, as far as a dot could reach
    const int reach = 2 * big + 2;
    int first = my, last = my;
    std::vector<Extent> runs(static_cast<std::size_t>(2 * reach + 1));
    auto at = [&](int y) -> Extent& { return runs[static_cast<std::size_t>(y - my + reach)]; };
    at(my) = Extent{ms, me};
    for (int y = my - 1; y >= my - reach; --y) {
        int s = 0, e = 0;
        if (!RowRunThrough(image, ax, y, &s, &e)) break;
        at(y) = Extent{s, e};
        first = y;
    }
    for (int y = my + 1; y <= my + reach; ++y) {
        int s = 0, e = 0;
        if (!RowRunThrough(image, ax, y, &s, &e)) break;
        at(y) = Extent{s, e};
        last = y;
    }
    auto wide = [&](int y) { return at(y).right - at(y).left > big; };
    int top = first, bottom = last;
    while (top < my && wide(top)) ++top;
    while (bottom > my && wide(bottom)) --bottom;
    if (wide(top) && wide(bottom) && top == bottom) return false;

    // rows wider than a dot (a line through it) take their neighbour's extent
    std::vector<Extent> ext(static_cast<std::size_t>(bottom - top + 1));
    auto row = [&](int y) -> Extent& { return ext[static_cast<std::size_t>(y - top)]; };
    int wideRows = 0;
    if (wide(my)) {
        ++wideRows;
        int k = 1;
        for (; my - k >= top || my + k <= bottom; ++k) {
            if (my - k >= top && !wide(my - k)) {
                row(my) = at(my - k);
                break;
            }
            if (my + k <= bottom && !wide(my + k)) {
                row(my) = at(my + k);
                break;
            }
        }
    } else {
        row(my) = at(my);
    }
    for (int y = my - 1; y >= top; --y) {
        if (wide(y)) ++wideRows;
        row(y) = wide(y) ? row(y + 1) : at(y);
    }
    for (int y = my + 1; y <= bottom; ++y) {
        if (wide(y)) ++wideRows;
        row(y) = wide(y) ? row(y - 1) : at(y);
    }
    int left = row(top).left, right = row(top).right;
    for (const Extent& e : ext) {
        left = std::min(left, e.left);
        right = std::max(right, e.right);
    }
    const int height = bottom - top + 1;
    const int width = right - left;

    // size
    if (height < m || height > big || width < m || width > big) return false;
    if (std::max(height, width) >= 2 * std::min(height, width)) return false;
    // the run through the axis on the dot's own middle row
    const int centre = (top + bottom) / 2;
    const int cs = at(centre).left, ce = at(centre).right;
    const int leftPart = ax - cs + 1, rightPart = ce - ax;
    if (leftPart > 2 * rightPart || rightPart > 2 * leftPart) return false;
    if (2 * width >= 3 * (ce - cs)) return false;
    if (margin > 0 && area.right - right <= margin) return false;
    if (2 * wideRows >= height) return false;

    // outline: rows from the top to the middle grow, from the middle on they shrink
    int excess = 0, turns = 0;
    for (int y = top + 1; y <= bottom; ++y) {
        const bool growing = y <= centre;
        ScoreMove(row(y - 1).left - row(y).left, growing, &excess, &turns);
        ScoreMove(row(y).right - row(y - 1).right, growing, &excess, &turns);
    }
    // ... and the columns from the middle one outwards shrink
    auto column = [&](int x, int* cTop, int* cBottom) {
        *cTop = -1;
        for (int y = top; y <= bottom; ++y)
            if (row(y).Covers(x)) {
                if (*cTop < 0) *cTop = y;
                *cBottom = y;
            }
        return *cTop >= 0;
    };
    const int middle = std::clamp(ax, left, right - 1);
    for (int direction : {-1, 1}) {
        int previousTop = 0, previousBottom = 0;
        bool previous = column(middle, &previousTop, &previousBottom);
        for (int x = middle + direction; x >= left && x < right; x += direction) {
            int cTop = 0, cBottom = 0;
            if (!column(x, &cTop, &cBottom)) {
                excess += 2;
                continue;
            }
            if (previous) {
                ScoreMove(previousTop - cTop, false, &excess, &turns);
                ScoreMove(cBottom - previousBottom, false, &excess, &turns);
            }
            previous = true;
            previousTop = cTop;
            previousBottom = cBottom;
        }
    }
    const int p = 2 * (width + height) + 4;
    const bool round =
        excess == 0 || (10 * excess <= 3 * p && 100 * turns >= 16 * p && 100 * (turns - excess) >= 5 * p);
    if (!round) return false;
    MakeRect16(dot, left, top, right, bottom + 1);
    return true;
}

}  // namespace

int CPageRecognizer::FindDot(const Rect16& area, std::int16_t* rows, std::int16_t* /*columns*/, int minSize,
                             int maxSize, int margin, Rect16* dot) const {
    const int m = std::max(1, minSize);
    if (maxSize < m || !rows) return 0;
    Rect16 a;
    if (!ClipRect16ToPage(&a, area, Width(), Height())) return 0;
    int low = 0, high = 0, mean = 0;
    rle_.RowRunProfile(a, &low, &high, &mean, rows);
    const int height = a.bottom - a.top;
    for (int y = 0; y < height;) {
        if (rows[y] < m) {
            ++y;
            continue;
        }
        const int start = y;
        while (y < height && rows[y] >= m) ++y;
        if (y - start < m && y < height) continue;
        // the axis candidates: the runs of the stretch's middle row
        const int my = a.top + (start + y - 1) / 2;
        for (int x = a.left + m - 1; x <= a.right - m;) {
            int s = x, e = x;
            const int gap = rle_.FindRowRun(&s, &e, my);
            if (e <= x) break;
            if (gap) {
                x = e;
                continue;
            }
            const int cs = std::max<int>(s, a.left), ce = std::min<int>(e, a.right);
            if (cs < ce && MeasureDot(rle_, a, (cs + ce - 1) / 2, my, s, e, m, maxSize, margin, dot))
                return 1;
            x = e + m;
        }
    }
    return 0;
}

int CPageRecognizer::TestStaccatoMarks(const Rect16& area, int b, std::int16_t* rows, std::int16_t* columns,
                                       Rect16* above, Rect16* below) const {
    const int reach = b + (b + 1) / 2;
    const int small = std::max(4, (b + 4) / 8);
    const int big = b - (b + 2) / 4;
    Rect16 band, clipped;
    // below first: a dot there ends the search
    MakeRect16(&band, area.left, area.bottom, area.right, area.bottom + reach);
    if (ClipRect16ToPage(&clipped, band, Width(), Height()) &&
        FindDot(clipped, rows, columns, small, big, small, below))
        return 0x800;
    MakeRect16(&band, area.left, area.top - reach, area.right, area.top);
    if (ClipRect16ToPage(&clipped, band, Width(), Height()) &&
        FindDot(clipped, rows, columns, small, big, small, above))
        return 0x400;
    return 0;
}
