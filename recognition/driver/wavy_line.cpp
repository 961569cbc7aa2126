// The wavy vertical line test: an arpeggio sign or a wavy stroke is two ink edges swinging left
// and right in step with a regular period; a stem or a barline is not.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/wavy_line.h"

void CleanProfile(std::int16_t* values, int count, int clip, bool despike) {
    if (count <= 0) return;
    if (despike) {
        for (int i = 0; i < count; ++i)
            if (values[i] > clip) values[i] = -1;
        // A value just turned into a gap is not compared with its successor, so 10, 20, 21 loses
        // only the 20 and a lasting step survives from its second value on.
        for (int i = 0; i + 1 < count; ++i)
            if (values[i] >= 0 && values[i + 1] >= 0 && std::abs(values[i + 1] - values[i]) > 5)
                values[i + 1] = -1;
    }
    // gaps filled between the nearest values; with no value at all the profile stays as it is
    int first = 0;
    while (first < count && values[first] < 0) ++first;
    if (first == count) return;
    for (int i = 0; i < first; ++i) values[i] = values[first];
    int last = first;
    for (int i = first + 1; i < count; ++i) {
        if (values[i] < 0) continue;
        // Between 4 at index 2 and 10 at index 5 the gaps become 6 and 8; the division truncates.
        for (int g = last + 1; g < i; ++g)
            values[g] = static_cast<std::int16_t>(values[last] +
                                                  (values[i] - values[last]) * (g - last) / (i - last));
        last = i;
    }
    for (int i = last + 1; i < count; ++i) values[i] = values[last];
    if (despike && count >= 3) {
        // Smoothing works in place, so each value already sees its smoothed predecessor; the
        // backward pass offsets the drift this gives. The two end values stay unchanged.
        for (int i = 1; i + 1 < count; ++i)
            values[i] = static_cast<std::int16_t>((values[i - 1] + values[i] + values[i + 1] + 1) / 3);
        for (int i = count - 2; i >= 1; --i)
            values[i] = static_cast<std::int16_t>((values[i - 1] + values[i] + values[i + 1] + 1) / 3);
    }
}

// Needs at least one value, since the walk starts from values[0]. The starting point can itself
// count as an extremum: 0 4 8 4 0 4 with step 4 gives minima at 0 and 4 and a maximum at 2.
EdgeSwings WalkSwings(const std::int16_t* values, int count, int step) {
    EdgeSwings e;
    std::vector<int> maxAt, minAt;
    int hi = values[0], hiAt = 0, lo = values[0], loAt = 0;
    int looking = 0;  // 0 either, +1 a maximum, -1 a minimum
    for (int i = 1; i < count; ++i) {
        const int v = values[i];
        if (v > hi) {
            hi = v;
            hiAt = i;
        }
        if (v < lo) {
            lo = v;
            loAt = i;
        }
        // Once a maximum is confirmed, the search for the low restarts at the current value, so
        // maxima and minima alternate and wobbles smaller than step are ignored.
        if (looking >= 0 && hi - v >= step) {
            maxAt.push_back(hiAt);
            looking = -1;
            lo = v;
            loAt = i;
        } else if (looking <= 0 && v - lo >= step) {
            minAt.push_back(loAt);
            looking = 1;
            hi = v;
            hiAt = i;
        }
    }
    auto period = [&e](const std::vector<int>& at) {
        if (at.size() < 2) return 0;
        // The distances add up to last minus first, so the mean needs only the two ends. Distances
        // 6 and 14 have mean 10 and pass, as the limits are 5 and 20.
        const int mean = (at.back() - at.front()) / static_cast<int>(at.size() - 1);
        for (std::size_t i = 1; i < at.size(); ++i) {
            const int d = at[i] - at[i - 1];
            if (2 * d < mean || d > 2 * mean) e.regular = false;
        }
        return mean;
    };
    e.maxima = static_cast<int>(maxAt.size());
    e.minima = static_cast<int>(minAt.size());
    // Both calls can clear the one regular flag, so an uneven spacing of either kind marks the
    // whole edge irregular.
    e.maxPeriod = period(maxAt);
    e.minPeriod = period(minAt);
    return e;
}

// The arguments carry the search range in and the ink edges out: the first ink column and one past
// the last. Both become -1 unless the row has ink with paper at each side of the range.
void CPageRecognizer::RowInkEdges(int row, int* left, int* right) const {
    const int l = *left, r = *right;
    *left = *right = -1;
    if (r - l < 2 || row < 0 || row >= Height()) return;
    int at = l, end = 0;
    if (rle_.FindRowRun(&at, &end, row) == 0) return;  // ink at the range's left side
    const int a = end;
    if (a >= r) return;  // no ink
    // The paper run holding the range's last column starts just past the last ink, which makes its
    // start the exclusive right edge.
    at = r - 1;
    if (rle_.FindRowRun(&at, &end, row) == 0) return;  // ink at its right side
    *left = a;
    *right = at;
}

// Answers 1 and narrows the rectangle to the stroke, or answers 0 and leaves it as it was. The
// buffer serves in turn for the row profile, the column profile and the two edge profiles, so each
// is used up before the next is written.
int CPageRecognizer::IsWavyLine(Rect16* rect, std::int16_t* buffer, int bufferLength, int maxPeriod) const {
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    if (w <= 0 || h < 2 * w) return 0;
    // Half the width is left off at the top and bottom: a 20 by 100 rectangle keeps 80 rows and
    // needs a buffer of 160 values.
    const int rows = h - 2 * (w / 2);
    if (rows <= 0 || 2 * rows > bufferLength) return 0;
    Rect16 band;
    MakeRect16(&band, rect->left, rect->top + w / 2, rect->right, rect->bottom - w / 2);
    int minimum = 0, maximum = 0, mean = 0;
    rle_.RowRunProfile(band, &minimum, &maximum, &mean, buffer);
    if (maximum <= 0 || w > bufferLength) return 0;
    rle_.ColumnRunProfile(*rect, &minimum, &maximum, &mean, buffer);
    int strongest = 0;
    for (int c = 1; c < w; ++c)
        if (buffer[c] > buffer[strongest]) strongest = c;
    // Grows the range [a, b) from the strongest column while its neighbours exceed a third of the
    // rows.
    int a = strongest, b = strongest + 1;
    while (a > 0 && buffer[a - 1] > rows / 3) --a;
    while (b < w && buffer[b] > rows / 3) ++b;
    const int rangeWidth = b - a;
    if (h < 3 * rangeWidth) return 0;
    // the rectangle's own width, centred on the range
    const int left = std::max(0, rect->left + (a + b) / 2 - w / 2), right = std::min(Width(), left + w);
    auto edges = [&](int row, int* l, int* r) {
        *l = left;
        *r = right;
        RowInkEdges(row, l, r);
        return *l >= 0;
    };
    // Rows without two clear edges are trimmed from both ends, so the first and last rows kept
    // hold real values and the gaps between them can be filled.
    int top = rect->top, bottom = rect->bottom - 1, l = 0, r = 0;
    while (top <= bottom && !edges(top, &l, &r)) ++top;
    while (bottom >= top && !edges(bottom, &l, &r)) --bottom;
    const int extent = bottom - top + 1;
    if (extent < std::max(1, rangeWidth) || 2 * extent > bufferLength) return 0;
    std::int16_t* lefts = buffer;
    std::int16_t* rights = buffer + extent;
    // A row where the edges fail stores -1 on both sides, which CleanProfile then fills from its
    // neighbours.
    for (int y = top; y <= bottom; ++y) {
        edges(y, &l, &r);
        lefts[y - top] = static_cast<std::int16_t>(l);
        rights[y - top] = static_cast<std::int16_t>(r);
    }
    CleanProfile(lefts, extent, 0, false);
    CleanProfile(rights, extent, 0, false);
    // A tenth is left out at each end: an extent of 60 is judged on its middle 48 rows.
    const int cut = extent / 10, inner = extent - 2 * cut;
    if (inner < 4) return 0;
    auto swing = [&](const std::int16_t* v) {
        const auto [lo, hi] = std::minmax_element(v + cut, v + cut + inner);
        return *hi - *lo;
    };
    const int swingLeft = swing(lefts), swingRight = swing(rights);
    if (swingLeft == 0 || swingRight == 0) return 0;
    if (std::max(swingLeft, swingRight) > 2 * std::min(swingLeft, swingRight)) return 0;
    // A swing counts from a quarter of the edge's full movement, but never less than 2 pixels, so
    // single-pixel jitter is no swing.
    const EdgeSwings el = WalkSwings(lefts + cut, inner, std::max(2, swingLeft / 4));
    const EdgeSwings er = WalkSwings(rights + cut, inner, std::max(2, swingRight / 4));
    // Three swings a side at a steady period at the least: a straight stroke crossed by a hairpin
    // or a slur, or one edged with speckle, swings too, but once or twice or at random.
    for (const EdgeSwings& e : {el, er})
        if (e.maxima < 3 || e.minima < 3 || !e.regular) return 0;
    auto agree = [](int p, int q) { return p > 0 && q > 0 && p <= 2 * q && q <= 2 * p; };
    if (!agree(el.maxPeriod, er.maxPeriod) || !agree(el.minPeriod, er.minPeriod)) return 0;
    for (const EdgeSwings& e : {el, er}) {
        if (2 * std::max(e.maxPeriod, e.minPeriod) > 3 * maxPeriod) return 0;
        // The swings have to span about two fifths of the extent: at extent 100, three maxima with
        // period 8 just pass (5 x 5 x 8 = 200), while period 7 fails.
        if (5 * (e.maxima + 2) * e.maxPeriod < 2 * extent || 5 * (e.minima + 2) * e.minPeriod < 2 * extent)
            return 0;
    }
    MakeRect16(rect, rect->left + a, top, rect->left + b, bottom + 1);
    return 1;
}

// The longest period allowed follows from the height: h 100 passes 20, and the test accepts up to
// one and a half times that, 30. The buffer is a member that only grows here, so it is reused
// between calls.
int CPageRecognizer::IsWavyLineAt(Rect16* rect) {
    const int h = rect->bottom - rect->top, w = rect->right - rect->left;
    // the buffer holds both edges of the tallest candidate (and a profile of its width)
    const std::size_t need = static_cast<std::size_t>(2 * std::max(std::max(h, w), 1));
    if (wavyBuffer_.size() < need) wavyBuffer_.resize(need);
    return IsWavyLine(rect, wavyBuffer_.data(), static_cast<int>(wavyBuffer_.size()), h / 5) & 0xFF;
}
