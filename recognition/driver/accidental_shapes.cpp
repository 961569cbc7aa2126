// The accidental shape tests: a sharp, a natural or a flat scored by black-pixel profiles of parts
// of its box, a point for every property of the expected shape found; and the profile and
// column-run helpers they share with their callers.
#include "recognition/driver/accidental_shapes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/profile_scans.h"
#include "recognition/driver/rle_image.h"

// Points at or below the threshold give 0, and those above it scale to per mille of the divisor:
// 30 points with threshold 20 and divisor 25 give 10 * 1000 / 25 = 400. The result is not capped
// at 1000. ScoreSharp, ScoreNatural and ScoreFlat end here and fill their ENTRY rectangle only
// when the result is positive, so changing a single point award shifts their scores against the
// threshold.
int AccidentalConfidence(int points, int threshold, int divisor) {
    if (points <= threshold || divisor <= 0) return 0;
    return (points - threshold) * 1000 / divisor;
}

namespace {

// Walking COUNT entries of PROFILE from FIRST by STEP: the first that equals KEY, else the highest of
// the first stretch within TOLERANCE below it (the earliest on a tie); -1 when there is none.
int PeakAlong(const std::int16_t* profile, int first, int count, int step, int key, int tolerance) {
    int peak = -1;
    for (int k = 0, i = first; k < count; ++k, i += step) {
        const int v = profile[i];
        // An exact hit wins at once, even over a candidate already held.
        if (v == key) return i;
        // With key 10 and tolerance 3 the values 8, 9, 7, 9, 6 give index 1. The 7 equals key -
        // tolerance, so it neither joins nor ends the stretch, the second 9 is not strictly
        // higher, and the 6 ends it.
        if (v > key - tolerance) {
            if (peak < 0 || v > profile[peak]) peak = i;
        } else if (peak >= 0 && v < key - tolerance) {
            return peak;
        }
    }
    return peak;
}

}  // namespace

// A near peak that ends before the key is reached wins over the key itself: 8, 2, 10 with key 10
// and tolerance 3 gives index 0.
int FindFirstPeak(const std::int16_t* profile, int n, int key, int tolerance) {
    return PeakAlong(profile, 0, n, 1, key, tolerance);
}

// Equal neighbours leave the direction as it was, so 5, 3, 3, 1 is one descent, while 5, 3, 4, 2
// is two.
bool HasAtMostOneDescent(const std::int16_t* profile, int n) {
    if (n <= 1) return true;
    int descents = 0;
    bool falling = false;
    for (int i = 1; i < n; ++i) {
        if (profile[i] < profile[i - 1]) {
            if (!falling) ++descents;
            falling = true;
        } else if (profile[i] > profile[i - 1]) {
            falling = false;
        }
    }
    return descents <= 1;
}

// TO is exclusive. An empty range still reads profile[from], so FROM must be a valid index even
// then.
int ProfileMin(const std::int16_t* profile, int from, int to) {
    if (from >= to) return profile[from];
    return *std::min_element(profile + from, profile + to);
}

int CountEmptyProfileRows(const Rect16& box, const std::int16_t* profile) {
    const int n = box.bottom - box.top;
    return n <= 0 ? 0 : static_cast<int>(std::count(profile, profile + n, std::int16_t(0)));
}

// LAST is an index, not a length: the walk covers last + 1 entries down to 0, so a tie goes to the
// rightmost entry, and LAST of -1 finds nothing.
int CPageRecognizer::FindProfileEdge(const std::int16_t* profile, int last, int key, int tolerance) {
    return PeakAlong(profile, last, last + 1, -1, key, tolerance);
}

// The share is taken of A's area, so the order of arguments matters: a 10 x 10 box A inside a 20 x
// 20 box B gives 1000, and swapped it gives 250.
int CPageRecognizer::OverlapPerMille(const Rect16& a, const Rect16& b) {
    Rect16 both;
    if (!IntersectRect16(&both, a, b)) return 0;
    const long area = long(a.right - a.left) * (a.bottom - a.top);
    if (area <= 0) return 0;
    return static_cast<int>(long(both.right - both.left) * (both.bottom - both.top) * 1000 / area);
}

// ---------------------------------------------------------------- column runs

namespace {

// The run of column X holding row Y: true with [*START, *END), false on paper or off the page.
bool RunThrough(const CRleImage& rle, int x, int y, int* start, int* end) {
    const PageImageDesc& page = rle.Page();
    *start = *end = y;
    if (x < 0 || x >= page.width || y < 0 || y >= page.height) return false;
    int s = y, e = y;
    // FindColumnRun returns 0 for ink, and for paper it can leave the paper's extent in its
    // outputs. Working on local copies keeps that extent out of START and END, which then stay an
    // empty run at Y.
    if (rle.FindColumnRun(x, &s, &e) != 0 || e <= s) return false;
    *start = s;
    *end = e;
    return true;
}

// MAXIMUM and MINIMUM must be seeded by the caller, here with 0 and 4095. Zero lengths are tallied
// too, so one column with paper at the row brings the minimum to 0, while an empty column range
// leaves both seeds standing.
void Tally(std::int16_t* lengths, int i, int length, int* maximum, int* minimum) {
    lengths[i] = static_cast<std::int16_t>(length);
    *maximum = std::max(*maximum, length);
    *minimum = std::min(*minimum, length);
}

}  // namespace

void CPageRecognizer::ColumnRunLengths(int x0, int x1, int y, std::int16_t* lengths, int* maximum,
                                       int* minimum) const {
    *maximum = 0;
    *minimum = 4095;
    for (int x = x0; x < x1; ++x) {
        int s, e;
        Tally(lengths, x - x0, RunThrough(rle_, x, y, &s, &e) ? e - s : 0, maximum, minimum);
    }
}

void CPageRecognizer::ColumnRunLengthsBridged(int x0, int x1, int y, int top, int bottom, int gap, int near,
                                              std::int16_t* lengths, int* maximum, int* minimum) const {
    *maximum = 0;
    *minimum = 4095;
    for (int x = x0; x < x1; ++x) {
        int s, e;
        // A column with paper at row Y counts as 0 even if ink lies close by, because bridging
        // extends an existing run and does not look for one.
        if (!RunThrough(rle_, x, y, &s, &e)) {
            Tally(lengths, x - x0, 0, maximum, minimum);
            continue;
        }
        // a run ending near the range's bottom goes on past a small gap, likewise at its top
        for (int guard = 0; guard < 4 && std::abs(e - bottom) <= near; ++guard) {
            int ns, ne;
            // E is exclusive, so row E is normally paper and the paper run from E is the gap. With
            // bottom 100, near 5 and gap 4, a run ending at 97 with ink again from 100 to 110 is
            // extended to 110, which is then too far from the bottom to go on.
            if (!RunThrough(rle_, x, e, &ns, &ne)) {
                int gs = e, ge = e;
                if (rle_.FindColumnRun(x, &gs, &ge) == 0 || ge - e > gap ||
                    !RunThrough(rle_, x, ge, &ns, &ne))
                    break;
            }
            // Without progress the loop would repeat the same step; the guard count also limits
            // each end to four extensions.
            if (ne <= e) break;
            e = ne;
        }
        for (int guard = 0; guard < 4 && std::abs(s - top) <= near && s > 0; ++guard) {
            int gs = s - 1, ge = s - 1, ps, pe;
            // Going up, the paper run holding row s - 1 is the gap, s - gs its height and gs - 1
            // the first ink row above it. A gap that reaches the page's top has no ink beyond it
            // and stops the search.
            if (rle_.FindColumnRun(x, &gs, &ge) == 0 || s - gs > gap || gs <= 0 ||
                !RunThrough(rle_, x, gs - 1, &ps, &pe))
                break;
            s = ps;
        }
        Tally(lengths, x - x0, e - s, maximum, minimum);
    }
}

void CPageRecognizer::SlantedColumnRuns(int x0, int x1, int y0, int y1, std::int16_t* lengths, int* maximum,
                                        int* minimum) const {
    *maximum = 0;
    *minimum = 4095;
    // Dividing by one less than the column count puts the last column exactly on Y1: five columns
    // from row 10 to 18 read rows 10, 12, 14, 16, 18. The lower limit of 1 avoids a division by
    // zero for a single column, which reads Y0.
    const int steps = std::max(1, x1 - x0 - 1);
    for (int x = x0; x < x1; ++x) {
        const int y = y0 + (y1 - y0) * (x - x0) / steps;
        int s, e;
        Tally(lengths, x - x0, RunThrough(rle_, x, y, &s, &e) ? e - s : 0, maximum, minimum);
    }
}

// ---------------------------------------------------------------- the shape tests

namespace {

// A level profile has no strokes to tell apart, so both extremes must lie more than one away from
// the mean.
bool Contrast(const ProfileFigures& f) { return f.minimum < f.mean - 1 && f.maximum > f.mean + 1; }

// The column (or row) profile of [LEFT, RIGHT) x [TOP, BOTTOM) clipped to the page; its length.
int Measure(const CRleImage& rle, bool rows, int left, int top, int right, int bottom, std::int16_t* p,
            ProfileFigures* f) {
    // Entry 0 of the profile is the clipped edge, not LEFT or TOP. Callers that use an index as a
    // box column or row must first check that the area is on the page, as the three scorers do for
    // their boxes.
    Rect16 clipped;
    if (!ClippedRunProfile(rle, rows, left, top, right, bottom, 0, p, f, &clipped)) return 0;
    return rows ? clipped.bottom - clipped.top : clipped.right - clipped.left;
}

// L: the first maximum among columns 0 .. T - 1; R: column T, replaced by a strictly greater
// value found from column 2T - 1 leftwards.
void StrokePeaks(const std::int16_t* p, int t, int* left, int* right) {
    // Entries 0 .. 2T - 1 are read, so the profile needs at least 2T columns; the callers reject
    // narrower boxes. For T = 4 and 1 6 6 2 3 7 7 1 the peaks are columns 1 and 6: on ties both
    // sides keep the outer column.
    int l = 0;
    for (int i = 1; i < t; ++i)
        if (p[i] > p[l]) l = i;
    int r = t;
    for (int i = 2 * t - 1; i > t; --i)
        if (p[i] > p[r]) r = i;
    *left = l;
    *right = r;
}

// The stroke at column C: the columns next to it above LEVEL (or at it, ORAT), within LO .. HI.
struct Stroke {
    bool present = false;
    // Both ends are inclusive, so Width is one less than the number of columns, and a
    // single-column stroke has width 0.
    int a = 0, b = 0;
    int Width() const { return b - a; }
};

Stroke Extent(const std::int16_t* p, int c, int lo, int hi, int level, bool orAt) {
    auto in = [&](int v) { return orAt ? v >= level : v > level; };
    Stroke s;
    s.a = s.b = c;
    if (!in(p[c])) return s;
    s.present = true;
    while (s.a - 1 >= lo && in(p[s.a - 1])) --s.a;
    while (s.b + 1 <= hi && in(p[s.b + 1])) ++s.b;
    return s;
}

// A narrow stroke: a point for a width up to T/4 + 4, another for one up to T/8 + 4.
int WidthPoints(const Stroke& s, int t) {
    // For T = 16 widths 1 to 6 earn two points, 7 and 8 earn one and wider strokes none. A width
    // of 0 earns nothing either.
    const int w = s.Width();
    if (!s.present || w <= 0) return 0;
    return (w <= t / 4 + 4 ? 1 : 0) + (w <= t / 8 + 4 ? 1 : 0);
}

}  // namespace

namespace {

// The two strokes of one half of a sharp or natural, measured into P (N columns).
struct HalfStrokes {
    int L = 0, R = 0;
    Stroke left, right;
};

HalfStrokes MeasureHalf(const std::int16_t* p, int n, int t, int level, bool leftOrAt) {
    HalfStrokes h;
    StrokePeaks(p, t, &h.L, &h.R);
    // The left scan stops at T - 1 and the right one starts at T, so the two strokes cannot share
    // a column even when the ink between them is above LEVEL.
    h.left = Extent(p, h.L, 0, t - 1, level, leftOrAt);
    h.right = Extent(p, h.R, t, std::min(2 * t, n - 1), level, true);
    return h;
}

// Between the strokes of a sharp or natural, and its cross bars.
int BetweenAndBarPoints(const CRleImage& rle, int left, int right, int top, int bottom, int y, int v, int H,
                        int fromColumn, int toColumn, std::int16_t* p) {
    int points = 0;
    ProfileFigures f;
    if (fromColumn < toColumn) {
        const int n = Measure(rle, false, left + fromColumn, y - v / 4, left + toColumn, y + v / 4, p, &f);
        if (n > 0) {
            // The columns between the strokes must differ in ink by more than an eighth of the
            // maximum, and at least half of them must lie below the mean, as when a few heavy
            // columns stand among light ones.
            if (f.maximum > f.minimum + f.maximum / 8) points += 2;
            int below = 0;
            for (int i = 0; i < n; ++i) below += p[i] < f.mean;
            if (2 * below >= n) points += 2;
        }
    }
    const int n = Measure(rle, true, left, top, right, bottom, p, &f);
    // rows outside the box never earn the points
    auto bar = [&](int row) {
        // Each bar may lie one row off its expected place. With H = 32 the rows tried are v - 5 ..
        // v - 3 and v + 3 .. v + 5, counted from TOP.
        for (int d = -1; d <= 1; ++d)
            if (row + d >= 0 && row + d < n && p[row + d] > f.mean) return true;
        return false;
    };
    if (bar(v - H / 8)) points += 2;
    if (bar(v + H / 8)) points += 2;
    return points;
}

}  // namespace

// Only the box's left and right are used: the height is V rows either side of Y, and that area,
// not BOX, is what ENTRY receives. The awards add up to at most 50 points.
int CPageRecognizer::ScoreSharp(const Rect16& box, int y, int H, int t, int v, std::int16_t* p,
                                Rect16* entry) const {
    const int left = box.left, right = box.right, top = y - v, bottom = y + v;
    // Two strokes of T columns each must fit, since StrokePeaks reads 2T entries, and the area
    // must lie on the page so that profile indices equal box columns.
    if (t < 1 || v < 1 || 2 * t > right - left || left < 0 || top < 0 || right > Width() || bottom > Height())
        return 0;
    const int h = bottom - top;
    ProfileFigures f;
    // preconditions: strokes in the top and the bottom third, ink in every middle row
    if (!Measure(rle_, false, left, top, right, top + h / 3, p, &f) || !Contrast(f)) return 0;
    if (!Measure(rle_, false, left, bottom - h / 3, right, bottom, p, &f) || !Contrast(f)) return 0;
    if (!Measure(rle_, true, left, top + h / 4, right, bottom - h / 4, p, &f) || f.minimum == 0) return 0;

    int points = 0;
    // upper half: two strokes of like height
    int n = Measure(rle_, false, left, top, right, y, p, &f);
    if (!n || !Contrast(f)) return 0;
    const HalfStrokes up = MeasureHalf(p, n, t, (f.mean + f.maximum) / 2, false);
    // P is one scratch buffer that the next Measure overwrites, so all tests reading its heights
    // come before that call. The left peak may exceed the right by 2 at most and must reach half
    // of it: for a right peak of 20, 10 to 22 passes.
    if (p[up.L] <= p[up.R] + 2 && 2 * p[up.L] >= p[up.R]) points += 5;
    // Each peak belongs near the middle of its own T columns: for T = 16 the left one in 4 .. 13
    // and the right one in 20 .. 28.
    if (t / 4 <= up.L && up.L <= t - t / 4 + 1) points += 2;
    if (t + t / 4 <= up.R && up.R <= 2 * t - t / 4) points += 2;
    points += WidthPoints(up.left, t) + WidthPoints(up.right, t);
    if (up.left.present && up.left.a >= t / 8) points += 2;
    if (up.right.present && up.right.b <= 2 * t - t / 8) points += 2;

    // lower half
    n = Measure(rle_, false, left, y, right, bottom, p, &f);
    if (!n || !Contrast(f)) return 0;
    const HalfStrokes low = MeasureHalf(p, n, t, f.mean, true);
    // The height test is mirrored here: the right stroke may not exceed the left, but must reach
    // half of it.
    if (p[low.R] <= p[low.L] && 2 * p[low.R] >= p[low.L]) points += 5;
    if (t / 4 <= low.L && low.L <= t - t / 4) points += 2;
    if (t + t / 4 <= low.R && low.R <= 2 * t - t / 4) points += 2;
    points += WidthPoints(low.left, t) + WidthPoints(low.right, t);
    if (low.left.present && low.left.a >= t / 8) points += 2;
    if (low.right.present && low.right.b <= 2 * t - t / 8) points += 2;

    // The inner peak of each side bounds the space, so neither half's stroke peak falls inside the
    // measured columns, apart from the starting one.
    points += BetweenAndBarPoints(rle_, left, right, top, bottom, y, v, H, std::max(up.L, low.L),
                                  std::min(up.R, low.R), p);

    // stroke lengths through the centre row
    const int W = right - left;
    std::vector<std::int16_t> runs(static_cast<std::size_t>(W));
    int M, m;
    ColumnRunLengthsBridged(left, right, y, top, bottom, 4, H / 8, runs.data(), &M, &m);
    // For H = 32 the longest run earns one point from 8 rows and a second if it is no longer than
    // 28.
    if (M >= H / 4) {
        ++points;
        if (M <= H / 8 + H / 4 + H / 2) ++points;
    }
    if (M > 0) {
        // Searching from both ends finds the two strokes. For M = 24 runs longer than 18 count as
        // peaks, and a column shorter than 18 between them is the gap that earns 3 points.
        const int first = FindFirstPeak(runs.data(), W, M, M / 4);
        const int last = FindProfileEdge(runs.data(), W - 1, M, M / 4);
        if (first != last) ++points;
        if (first >= 0 && first <= W / 2) ++points;
        if (last >= W / 2) ++points;
        if (first >= 0 && first < last)
            for (int c = first + 1; c < last; ++c)
                if (runs[static_cast<std::size_t>(c)] < M / 4 + M / 2) {
                    points += 3;
                    break;
                }
    }
    const int confidence = AccidentalConfidence(points, kSharpThreshold, kSharpDivisor);
    if (confidence > 0) MakeRect16(entry, left, top, right, bottom);
    return confidence;
}

// Unlike the sharp, the box's own top and bottom are used, and the strokes are expected at the
// outer columns. The height tests are opposed: the left stroke must be the taller in the upper
// half and the right one in the lower. The awards add up to at most 42 points.
int CPageRecognizer::ScoreNatural(const Rect16& box, int y, int H, int t, int v, std::int16_t* p,
                                  Rect16* entry) const {
    const int left = box.left, right = box.right, top = box.top, bottom = box.bottom;
    if (t < 1 || 2 * t > right - left || y <= top || y >= bottom || left < 0 || top < 0 || right > Width() ||
        bottom > Height())
        return 0;
    const int h = bottom - top;
    ProfileFigures f;
    if (!Measure(rle_, false, left, top, right, top + h / 3, p, &f) || !Contrast(f)) return 0;
    if (!Measure(rle_, false, left, bottom - h / 3, right, bottom, p, &f) || !Contrast(f)) return 0;

    int points = 0;
    // upper half: the left stroke rises higher
    int n = Measure(rle_, false, left, top, right, y, p, &f);
    if (!n || !Contrast(f)) return 0;
    const HalfStrokes up = MeasureHalf(p, n, t, (f.mean + f.maximum) / 2, false);
    if (p[up.R] < p[up.L]) points += 5;
    if (up.L <= t - t / 4) points += 2;
    if (up.R >= t + t / 4) points += 2;
    points += WidthPoints(up.left, t) + WidthPoints(up.right, t);
    // Strokes at the box's sides earn these points, where ScoreSharp instead asks for a margin of
    // T/8.
    if (up.left.present && up.left.a == 0) points += 2;
    if (up.right.present && up.right.b >= 2 * t - 1) points += 2;

    // lower half: the right stroke reaches lower
    n = Measure(rle_, false, left, y, right, bottom, p, &f);
    if (!n || !Contrast(f)) return 0;
    const HalfStrokes low = MeasureHalf(p, n, t, f.mean, true);
    if (p[low.L] < p[low.R]) points += 5;
    if (low.L <= t - t / 4) points += 2;
    if (low.R >= t + t / 4) points += 2;
    points += WidthPoints(low.left, t) + WidthPoints(low.right, t);
    if (low.left.present && low.left.a == 0) points += 2;
    if (low.right.present && low.right.b >= 2 * t - 1) points += 2;

    points += BetweenAndBarPoints(rle_, left, right, top, bottom, y, v, H, std::max(up.L, low.L),
                                  std::min(up.R, low.R), p);
    const int confidence = AccidentalConfidence(points, kNaturalThreshold, kNaturalDivisor);
    if (confidence > 0) MakeRect16(entry, left, top, right, bottom);
    return confidence;
}

// Y must lie strictly inside the box, so that both halves have rows to measure. The awards add up
// to at most 27 points, and on success ENTRY is the box unchanged, although areas above it are
// measured as well.
int CPageRecognizer::ScoreFlat(const Rect16& box, int y, int H, std::int16_t* p, Rect16* entry) const {
    const int left = box.left, right = box.right, top = box.top, bottom = box.bottom;
    if (y <= top || y >= bottom || right - left < 2 || left < 0 || top < 0 || right > Width() ||
        bottom > Height())
        return 0;
    const int W = right - left, h = bottom - top;
    ProfileFigures f;
    // preconditions: neither half is flat
    if (!Measure(rle_, false, left, top, right, y, p, &f) || f.mean == f.minimum || f.mean == f.maximum)
        return 0;
    if (!Measure(rle_, false, left, y, right, bottom, p, &f) || f.mean == f.minimum || f.mean == f.maximum)
        return 0;

    int points = 0;
    // the stem's top, left in the box
    bool stem = false;
    int stemExtent = 0;
    {
        // The same window is clipped again to learn how many rows were really measured, since its
        // top may lie above the page.
        Rect16 clipped;
        const int w = Measure(rle_, false, left, top - H / 4, right - W / 4, top + H / 8, p, &f);
        ClipRect16ToPage(&clipped,
                         Rect16{std::int16_t(left), std::int16_t(std::max(0, top - H / 4)),
                                std::int16_t(right - W / 4), std::int16_t(top + H / 8)},
                         Width(), Height());
        const int rows = clipped.bottom - clipped.top;
        const int s = w > 0 ? FindFirstPeak(p, w, f.maximum, 3) : -1;
        // The stem must keep clear of the window's right side: w = 20 and H = 32 give 20 - 2 - 4 =
        // 14, so columns 0 .. 13 pass. The limit does not drop below 5.
        int bound = w - H / 16 - H / 8;
        if (bound <= 4) bound = 5;
        if (s >= 0 && (s < bound || s < w / 4)) {
            points += 2;
            // The stem column must hold ink in more than a third of the rows: of 12 rows, at least
            // 5.
            if (p[s] > f.mean + 1 && 3 * p[s] > rows) {
                points += 2;
                stem = true;
                const int level = (f.mean + f.maximum) / 2;
                int a = s, b = s;
                while (a - 1 >= 0 && p[a - 1] >= level) --a;
                while (b + 1 < w && p[b + 1] > level) ++b;
                stemExtent = b - a;
                if (w / 8 <= stemExtent && stemExtent <= w / 2) points += 2;
            }
        }
    }

    // the whole box: the stem at the left, the bowl thinning to the right
    Measure(rle_, false, left, top, right, bottom, p, &f);
    // With whole-number counts a tolerance of 1 admits nothing below the key, so this is the first
    // column with the maximum.
    const int S = FindFirstPeak(p, W, f.maximum, 1);
    if (S >= 0 && S <= W / 4) points += 3;
    if (S >= 0) {
        int a = S, b = S;
        while (a - 1 >= 0 && p[a - 1] > f.mean) --a;
        while (b + 1 < W && p[b + 1] > f.mean) ++b;
        const int extent = b - a;
        if (W / 8 <= extent && extent <= W / 4 + W / 8) points += 2;
        // The stem's extent in the window above and in the whole box must agree within a factor of
        // two: for 4 above, 2 to 7 passes here.
        if (stem && stemExtent <= 2 * extent && extent < 2 * stemExtent) points += 2;
    }
    bool rises = false;
    // For W = 16 columns 11 .. 15 are each compared with the one before. Level stretches are
    // allowed, and a box too narrow for a comparison keeps the points.
    for (int c = W / 2 + W / 8 + 1; c < W; ++c) rises = rises || p[c] > p[c - 1];
    if (!rises) points += 2;

    // the right half
    Measure(rle_, false, left + W / 2, top, right, bottom, p, &f);
    // Clearing the lowest bit forgives one missing row when the height is odd: a midpoint of 20
    // passes for h = 21.
    if ((((f.mean + f.maximum) / 2) & ~1) >= (h & ~1)) ++points;

    // rows of the upper and the lower half: some narrow, some wide
    int means[2] = {0, 0};
    const int spans[2][2] = {{top, y}, {y, bottom}};
    for (int k = 0; k < 2; ++k) {
        const int n = Measure(rle_, true, left, spans[k][0], right, spans[k][1], p, &f);
        // Both means are kept for the strip above the box, which must hold less ink per row than
        // the two halves on average.
        means[k] = f.mean;
        int narrow = 0;
        for (int i = 0; i < n; ++i) narrow += 2 * p[i] < W;
        // Out of 20 rows, between 5 and 15 must have ink in less than half the width.
        if (n > 0 && n / 4 <= narrow && narrow <= n - n / 4) ++points;
    }
    // above the bowl
    if (const int n = Measure(rle_, true, left, top - H / 4, right, top, p, &f); n > 0) {
        int narrow = 0;
        for (int i = 0; i < n; ++i) narrow += 2 * p[i] < W;
        if (2 * narrow >= n) ++points;
        if (2 * f.mean < means[0] + means[1]) points += 2;
    }

    // stroke lengths: a long stem, a short bowl side
    std::vector<std::int16_t> runs(static_cast<std::size_t>(W));
    int M, m;
    ColumnRunLengthsBridged(left, right, y, y - H / 2, y + H / 4, 3, H / 8, runs.data(), &M, &m);
    if (M >= H / 4) {
        ++points;
        if (M <= H / 4 + H / 2) ++points;
    }
    int K, k;
    // This refills RUNS without bridging, so the tests below see plain runs through row Y, not the
    // lengths behind M.
    ColumnRunLengths(left, right, y, runs.data(), &K, &k);
    bool tall = false;
    // For K = 20 a right-half column of 15 or more counts as tall. When row Y has no ink at all, K
    // is 0, every column passes as tall and the points below are withheld.
    for (int c = W / 2; c < W; ++c) tall = tall || runs[static_cast<std::size_t>(c)] >= K / 4 + K / 2;
    if (!tall) {
        ++points;
        for (int c = W / 2 + W / 4; c < W; ++c)
            if (runs[static_cast<std::size_t>(c)] > 2 * k + 1) {
                // One column of the last quarter longer than twice the shortest run plus one is
                // enough. If some column has paper at row Y, k is 0 and a run of 2 rows will do.
                points += 3;
                break;
            }
    }
    const int confidence = AccidentalConfidence(points, kFlatThreshold, kFlatDivisor);
    if (confidence > 0) *entry = box;
    return confidence;
}
