// The accent, strong-accent (wedge), tenuto and bowing marks above and below a chord, and the
// row helpers that follow a stroke's horizontal runs.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/symbols/mark_runs.h"

namespace {

int LongestRowRun(const CRleImage& image, int y0, int y1, int x, int mode, int limit, bool left, int* reach) {
    int best = -1, bestReach = 0;
    for (int y = y0; y <= y1; ++y) {
        int s = 0, e = 0;
        if (!RowRunThrough(image, x, y, &s, &e)) continue;
        if (limit > 0 && e - s >= limit) continue;
        const int r = left ? x - s + 1 : e - x;
        if (r > bestReach || (mode > 0 && r == bestReach)) {
            best = y;
            bestReach = r;
        }
    }
    if (reach) *reach = bestReach;
    return best;
}

// A band of AREA's width from TOP to BOTTOM clipped to the page; false when nothing is left.
bool Band(const Rect16& area, int top, int bottom, int width, int height, Rect16* band) {
    Rect16 r;
    MakeRect16(&r, area.left, top, area.right, bottom);
    return ClipRect16ToPage(band, r, width, height);
}

// The steadiness of an accent's arm: its left ends moving away from the point, 12 per pixel
// leftwards, 2 per unchanged row, -14 per pixel the wrong way.
int ArmScore(const std::vector<int>& lefts) {
    int score = 0;
    for (std::size_t k = 1; k < lefts.size(); ++k) {
        const int moved = lefts[k - 1] - lefts[k];
        score += moved > 0 ? 12 * moved : moved == 0 ? 2 : 14 * moved;
    }
    return score;
}

// The middle left end of an arm lies between its first and its last.
bool MiddleBetween(const std::vector<int>& lefts) {
    if (lefts.empty()) return false;
    const int a = lefts.front(), b = lefts.back(), m = lefts[lefts.size() / 2];
    return m >= std::min(a, b) && m <= std::max(a, b);
}

}  // namespace

int CPageRecognizer::RowOfLongestRunLeft(int y0, int y1, int x, int mode, int limit, int* reach) const {
    return LongestRowRun(rle_, y0, y1, x, mode, limit, true, reach);
}

int CPageRecognizer::RowOfLongestRunRight(int y0, int y1, int x, int mode, int limit, int* reach) const {
    return LongestRowRun(rle_, y0, y1, x, mode, limit, false, reach);
}

int CPageRecognizer::FindWedge(const Rect16& band, int b, int w, std::int16_t* /*rows*/,
                               std::int16_t* /*columns*/, int apexDown, Rect16* sign, int* count) const {
    *count = 0;
    Rect16 a;
    if (w <= 1 || !ClipRect16ToPage(&a, band, Width(), Height())) return 0;
    const int cx = (a.left + a.right) / 2;
    const int height = a.bottom - a.top;
    const int dy = apexDown ? -1 : 1;  // from the apex into the wedge
    const int edge = apexDown ? a.bottom - 1 : a.top;
    int first = -1;
    for (int k = 0; k < height && first < 0; ++k) {
        int s = 0, e = 0;
        if (RowRunThrough(rle_, cx, edge + dy * k, &s, &e) && e - s < 3 * w) first = edge + dy * k;
    }
    if (first < 0) return 0;
    // the apex: the column reaching farthest towards the band's edge, up to its narrowest row
    int reach = 0;
    const int ax = apexDown ? ColumnOfLongestRunBelow(cx - w / 2, cx + w / 2, first, 0, 3 * w, &reach)
                            : ColumnOfLongestRunAbove(cx - w / 2, cx + w / 2, first, 0, 3 * w, &reach);
    if (ax < 0) return 0;
    const int tip = first - dy * (reach - 1);
    int apexRow = tip, narrowest = 1 << 20, apexLeft = 0, apexRight = 0;
    for (int k = 0; k < std::max(2, w / 4); ++k) {
        int s = 0, e = 0;
        if (!RowRunThrough(rle_, ax, tip + dy * k, &s, &e)) break;
        if (e - s < narrowest) {
            narrowest = e - s;
            apexRow = tip + dy * k;
            apexLeft = s;
            apexRight = e;
        }
    }
    const int apexMiddle = (apexLeft + apexRight) / 2;
    if (2 * narrowest > w || apexMiddle < a.left || apexMiddle >= a.right) return 0;

    // both arms away from the apex, no step beyond the band's height
    const int steps = apexDown ? apexRow - a.top + 1 : a.bottom - apexRow;
    std::vector<HalfEdge> left, right;
    TraceHalf(rle_, apexMiddle, apexLeft, apexRight - 1, apexRow, dy, steps, -1, w / 2 + 1, 2 * w, &left);
    TraceHalf(rle_, apexMiddle, apexLeft, apexRight - 1, apexRow, dy, steps, 1, w / 2 + 1, 2 * w, &right);
    const int i = static_cast<int>(left.size()), j = static_cast<int>(right.size());
    if (3 * j < 2 * i || 3 * i < 2 * j) return 0;
    const int c = std::min(i, j) & ~1;
    if (c < 2 || c < b) return 0;
    const HalfEdge& l = left[static_cast<std::size_t>(c - 1)];
    const HalfEdge& r = right[static_cast<std::size_t>(c - 1)];
    const int span = r.outer - l.outer;
    if (2 * span < w || span > 3 * w || apexMiddle <= l.outer || apexMiddle >= r.outer) return 0;
    const int halfway = apexRow + dy * (c / 2);
    if (halfway < a.top || halfway >= a.bottom) return 0;

    // balanced, steady and straight arms
    int balanced = 0;
    for (int k = 0; k < c; ++k) {
        const int dl = apexMiddle - left[static_cast<std::size_t>(k)].outer;
        const int dr = right[static_cast<std::size_t>(k)].outer - apexMiddle;
        if (dl <= 2 * dr && dr <= 2 * dl) ++balanced;
    }
    if (2 * balanced <= c) return 0;
    if (Steadiness(left, c, -1) < 2 * c || Steadiness(right, c, 1) < 2 * c) return 0;
    auto straight = [&](const std::vector<HalfEdge>& arm) {
        const double end =
            (arm[static_cast<std::size_t>(c - 1)].outer + arm[static_cast<std::size_t>(c - 2)].outer) / 2.0;
        int on = 0;
        for (int k = 0; k < c; ++k) {
            const HalfEdge& e = arm[static_cast<std::size_t>(k)];
            const double x = apexMiddle + (end - apexMiddle) * k / (c - 1.5);
            if (x >= std::min(e.outer, e.inner) - 1 && x <= std::max(e.outer, e.inner) + 1) ++on;
        }
        return 3 * on >= 2 * c;
    };
    if (!straight(left) || !straight(right)) return 0;
    if (2 * (r.outer + 1 - l.outer) > 3 * (a.right - a.left)) return 0;
    const int farRow = apexRow + dy * c;
    MakeRect16(sign, l.outer, std::min(apexRow, farRow), r.outer + 1, std::max(apexRow, farRow) + 1);
    *count = 1;
    return 1;
}

int CPageRecognizer::FindAccent(const Rect16& band, int /*b*/, int w, std::int16_t* /*rows*/,
                                std::int16_t* /*columns*/, Rect16* sign) const {
    Rect16 a;
    if (w <= 1 || !ClipRect16ToPage(&a, band, Width(), Height())) return 0;
    const int cx = (a.left + a.right) / 2;
    const int height = a.bottom - a.top;
    const int longRun = 2 * height;
    // the first run at the centre column inside the band, then the stroke through it up and down
    int y0 = -1, s = 0, e = 0;
    for (int y = a.top; y < a.bottom && y0 < 0; ++y)
        if (RowRunThrough(rle_, cx, y, &s, &e) && e - s < longRun) y0 = y;
    if (y0 < 0) return 0;
    struct Row {
        int y, left, right;
    };
    std::vector<Row> trace{{y0, s, e}};
    for (int dy : {-1, 1}) {
        int ps = s, pe = e, skipped = 0;
        for (int y = y0 + dy; y >= a.top && y < a.bottom; y += dy) {
            int found = -1, foundEnd = -1;
            for (int x = std::max(0, ps - 1); x <= pe;) {
                int rs = x, re = x;
                const int gap = rle_.FindRowRun(&rs, &re, y);
                if (re <= x) break;
                if (!gap && re - rs < longRun) {
                    found = rs;
                    foundEnd = re;
                    break;
                }
                x = re;
            }
            if (found < 0) {
                // a line crossing the sign: its row is passed over
                int ls = 0, le = 0;
                if (RowRunThrough(rle_, std::clamp(ps, 0, Width() - 1), y, &ls, &le) && le - ls >= longRun &&
                    ++skipped <= 3)
                    continue;
                break;
            }
            skipped = 0;
            trace.push_back({y, found, foundEnd});
            ps = found;
            pe = foundEnd;
        }
    }
    std::sort(trace.begin(), trace.end(), [](const Row& p, const Row& q) { return p.y < q.y; });
    // the point: the row reaching farthest right (the middle one of a plateau)
    int pointRight = -1;
    for (const Row& r : trace) pointRight = std::max(pointRight, r.right);
    int firstAt = -1, lastAt = -1;
    for (std::size_t k = 0; k < trace.size(); ++k)
        if (trace[k].right == pointRight) {
            if (firstAt < 0) firstAt = static_cast<int>(k);
            lastAt = static_cast<int>(k);
        }
    const int point = (firstAt + lastAt) / 2;
    std::vector<int> upper, lower;  // the arms' left ends, from the point outwards
    for (int k = point; k >= 0; --k) upper.push_back(trace[static_cast<std::size_t>(k)].left);
    for (std::size_t k = static_cast<std::size_t>(point); k < trace.size(); ++k)
        lower.push_back(trace[k].left);
    if (upper.size() < 2 || lower.size() < 2) return 0;
    const int lu = pointRight - *std::min_element(upper.begin(), upper.end());
    const int ll = pointRight - *std::min_element(lower.begin(), lower.end());
    if (lu > 2 * ll || ll > 2 * lu) return 0;
    const int n = std::min(lu, ll) & ~1;
    if (4 * n < 3 * w || n > 3 * w) return 0;
    if (!MiddleBetween(upper) || !MiddleBetween(lower)) return 0;
    if (ArmScore(upper) <= 3 * n || ArmScore(lower) <= 3 * n) return 0;
    int left = pointRight;
    for (const Row& r : trace) left = std::min(left, r.left);
    MakeRect16(sign, left, trace.front().y, pointRight, trace.back().y + 1);
    return 1;
}

int CPageRecognizer::FindTenuto(const Rect16& band, int b, int w, std::int16_t* rows, std::int16_t* columns,
                                Rect16* sign, int below) const {
    Rect16 widened, a;
    MakeRect16(&widened, band.left - w / 2, band.top, band.right + w / 2, band.bottom);
    if (!ClipRect16ToPage(&a, widened, Width(), Height()) || !rows || !columns) return 0;
    int low = 0, high = 0, mean = 0;
    rle_.RowRunProfile(a, &low, &high, &mean, rows);
    const int width = a.right - a.left, height = a.bottom - a.top;
    // staff lines cross the whole band
    std::vector<bool> cleared(static_cast<std::size_t>(height), false);
    for (int k = 0; k < height; ++k)
        if (rows[k] >= width - 2) {
            rows[k] = 0;
            cleared[static_cast<std::size_t>(k)] = true;
        }
    // from the note's side, the first stretch of rows fuller than half a head
    const int dy = below ? 1 : -1;
    const int from = below ? 0 : height - 1;
    int k = from;
    while (k >= 0 && k < height && 2 * rows[k] <= w) k += dy;
    if (k < 0 || k >= height) return 0;
    const int start = k;
    while (k >= 0 && k < height && 2 * rows[k] > w) k += dy;
    const int first = std::min(start, k - dy), last = std::max(start, k - dy);
    const int thickness = last - first + 1;
    // a stretch at the band's edge or beside a cleared staff line is part of a longer line
    if (first == 0 || last == height - 1 || cleared[static_cast<std::size_t>(first - 1)] ||
        cleared[static_cast<std::size_t>(last + 1)])
        return 0;
    if (thickness < 2 || 3 * thickness > 2 * b) return 0;
    // the line's extent: the columns above three quarters from the least to the most ink
    Rect16 line;
    MakeRect16(&line, a.left, a.top + first, a.right, a.top + last + 1);
    rle_.ColumnRunProfile(line, &low, &high, &mean, columns);
    // a solid bar: its fullest columns ink most of its rows (a slanted slur does not)
    if (4 * high < 3 * thickness) return 0;
    const int level = low + 3 * (high - low) / 4;
    const int middle = width / 2;
    if (columns[middle] <= level && high > low) {
        // the middle column is not on the line: no line through the mark's centre
        return 0;
    }
    int l = middle, r = middle;
    while (l > 0 && columns[l - 1] > level) --l;
    while (r + 1 < width && columns[r + 1] > level) ++r;
    // a line of at least half a head that ends inside the band (a slur or beam runs on through it)
    if (2 * (r - l + 1) < w || (l == 0 && r == width - 1)) return 0;
    // its ends are free: past them (the converging strokes of a hairpin's tip go on)
    const int quarter = low + (high - low) / 4;
    if ((l >= 2 && columns[l - 2] > quarter) || (r + 2 < width && columns[r + 2] > quarter)) return 0;
    // ... with paper along it (a slanted stroke such as a hairpin goes on in the next rows)
    for (int y : {a.top + first - 1, a.top + last + 1}) {
        Rect16 edge;
        MakeRect16(&edge, a.left + l, y, a.left + r + 1, y + 1);
        std::int16_t ink = 0;
        rle_.RowRunProfile(edge, &low, &high, &mean, &ink);
        if (4 * ink > r - l + 1) return 0;
    }
    MakeRect16(sign, a.left + l, a.top + first, a.left + r + 1, a.top + last + 1);
    return 1;
}

int CPageRecognizer::FindDownBow(const Rect16& band, int /*b*/, int w, std::int16_t* rows,
                                 std::int16_t* columns, Rect16* sign) const {
    Rect16 a;
    if (w <= 0 || !ClipRect16ToPage(&a, band, Width(), Height()) || !rows || !columns) return 0;
    int low = 0, high = 0, mean = 0;
    rle_.RowRunProfile(a, &low, &high, &mean, rows);
    const int width = a.right - a.left, height = a.bottom - a.top;
    // the bar: from the bottom up, the first rows at least half filled
    int k = height - 1;
    while (k >= 0 && 2 * rows[k] < width) --k;
    if (k < 0) return 0;
    const int barBottom = k;
    while (k >= 0 && 2 * rows[k] >= width) --k;
    const int barTop = k + 1;
    const int thickness = barBottom - barTop + 1;
    // its ends over the band widened by a third on each side
    Rect16 wide, bar;
    MakeRect16(&wide, a.left - width / 3, a.top + barTop, a.right + width / 3, a.top + barBottom + 1);
    if (!ClipRect16ToPage(&bar, wide, Width(), Height())) return 0;
    rle_.ColumnRunProfile(bar, &low, &high, &mean, columns);
    const int n = bar.right - bar.left;
    int l = 0, r = n - 1;
    while (l < n && 2 * columns[l] < thickness) ++l;
    while (r >= 0 && 2 * columns[r] < thickness) --r;
    if (l > r || r - l + 1 < w) return 0;
    const int left = bar.left + l, right = bar.left + r + 1;
    const int top = bar.top;
    // the legs: runs from the bar reaching more than twice its thickness below its top
    const int quarter = std::max(1, (right - left) / 4);
    auto leg = [&](int x0, int x1) {
        int longest = -1;
        for (int x = x0; x < x1; ++x) {
            int s = 0, e = 0;
            if (ColumnRunThrough(rle_, x, top + thickness / 2, &s, &e) && e - top > 2 * thickness)
                longest = std::max(longest, e);
        }
        return longest;
    };
    const int leftLeg = leg(left, left + quarter), rightLeg = leg(right - quarter, right);
    if (leftLeg < 0 || rightLeg < 0) return 0;
    MakeRect16(sign, left, top, right, std::max(leftLeg, rightLeg));
    return 1;
}

int CPageRecognizer::TestBowingMarks(const Rect16& area, int b, int w, int topLine, int /*bottomLine*/,
                                     std::int16_t* rows, std::int16_t* columns, Rect16* upBow,
                                     Rect16* downBow) const {
    int bits = 0, count = 0;
    const int top = std::min<int>(area.top, topLine);
    Rect16 band;
    if (Band(area, top - 6 * b, top, Width(), Height(), &band) &&
        FindDownBow(band, b, w, rows, columns, downBow))
        bits |= 2;
    if (Band(area, top - 6 * b, area.top, Width(), Height(), &band) &&
        FindWedge(band, b, w, rows, columns, 1, upBow, &count) && count > 0)
        bits |= 1;
    return bits;
}

int CPageRecognizer::TestAccentMarks(const Rect16& area, int b, int w, int topLine, int bottomLine,
                                     std::int16_t* rows, std::int16_t* columns, Rect16* above,
                                     Rect16* below) const {
    int bits = 0;
    Rect16 band;
    if (Band(area, std::min<int>(area.top, topLine) - 6 * b, area.top, Width(), Height(), &band) &&
        FindAccent(band, b, w, rows, columns, above))
        bits |= 0x10;
    if (Band(area, area.bottom, std::max<int>(area.bottom, bottomLine) + 6 * b, Width(), Height(), &band) &&
        FindAccent(band, b, w, rows, columns, below))
        bits |= 0x20;
    return bits;
}

int CPageRecognizer::TestStrongAccentMarks(const Rect16& area, int b, int w, int topLine, int bottomLine,
                                           std::int16_t* rows, std::int16_t* columns, Rect16* above,
                                           Rect16* below) const {
    int bits = 0, count = 0;
    Rect16 band;
    if (Band(area, area.bottom, std::max<int>(area.bottom, bottomLine) + 6 * b, Width(), Height(), &band) &&
        FindWedge(band, b, w, rows, columns, 1, below, &count) && count > 0)
        bits |= 0x80;
    if (Band(area, std::min<int>(area.top, topLine) - 6 * b, area.top, Width(), Height(), &band) &&
        FindWedge(band, b, w, rows, columns, 0, above, &count) && count > 0)
        bits |= 0x40;
    return bits;
}

int CPageRecognizer::TestTenutoMarks(const Rect16& area, int b, int w, int /*topLine*/, int /*bottomLine*/,
                                     std::int16_t* rows, std::int16_t* columns, Rect16* above,
                                     Rect16* below) const {
    int bits = 0;
    Rect16 band;
    if (Band(area, area.bottom, area.bottom + 3 * b, Width(), Height(), &band) &&
        FindTenuto(band, b, w, rows, columns, below, 1))
        bits |= 0x200;
    if (Band(area, area.top - 3 * b, area.top, Width(), Height(), &band) &&
        FindTenuto(band, b, w, rows, columns, above, 0))
        bits |= 0x100;
    return bits;
}
