/*
 * Measures black-run profiles over a clipped page rectangle and searches such one-dimensional
 * arrays for thresholds, edges and runs. The functions share no state and don't call one another;
 * the caller passes the arrays between them. Entry 0 of a profile belongs to the start of its
 * range, not to page coordinate 0, so the offset must travel with the array.
 */
#include "recognition/driver/profile_scans.h"

#include <algorithm>

#include "recognition/driver/rle_image.h"

bool ClippedRunProfile(const CRleImage& rle, bool rows, int left, int top, int right, int bottom,
                       int capacity, std::int16_t* values, ProfileFigures* figures, Rect16* clipped) {
    Rect16 rect;
    const PageImageDesc& page = rle.Page();
    MakeRect16(&rect, std::max(0, left), std::max(0, top), std::min<int>(page.width, right),
               std::min<int>(page.height, bottom));
    // Stored before the checks, so the caller gets the clipped rectangle even when the result is
    // false.
    if (clipped) *clipped = rect;
    *figures = ProfileFigures{};
    const int count = rows ? rect.bottom - rect.top : rect.right - rect.left;
    // A capacity of zero or less turns the size check off, and values must then hold one entry per
    // clipped row or column.
    if (IsRectEmpty16(rect) || (capacity > 0 && count > capacity)) return false;
    if (rows)
        rle.RowRunProfile(rect, &figures->minimum, &figures->maximum, &figures->mean, values);
    else
        rle.ColumnRunProfile(rect, &figures->minimum, &figures->maximum, &figures->mean, values);
    return true;
}

// Afterwards counts[k] is the number of columns whose value is at least k: a column of value 2
// adds one to counts[0], counts[1] and counts[2]. values is indexed from rect.left even when first
// lies further right.
void LevelCountHistogram(const Rect16& rect, int first, int end, const std::int16_t* values,
                         std::int16_t* counts) {
    const int height = rect.bottom - rect.top;
    if (height <= 0) return;
    std::fill(counts, counts + height, std::int16_t(0));
    for (int x = std::max<int>(first, rect.left); x < std::min<int>(end, rect.right); ++x) {
        // a full-height column counts up to the last row only
        const int top = std::min<int>(values[x - rect.left], height - 1);
        for (int k = 0; k <= top; ++k) ++counts[k];
    }
}

// Bins start at word 8, hence the 8 taken off the result. With a peak of 80 the level starts at 60
// and the passes test 50, 40 and 30, unless d reaches the limit sooner.
int HistogramLevel(const std::int16_t* histogram) {
    const int height = histogram[3] - histogram[1];
    const int reference = histogram[6];
    const int peak = histogram[7];
    const int limit = reference + (reference >> 2) + 8;
    if (limit >= 4095) return 4087;
    const int stop = 8 + height;  // words 10 .. stop - 1 are searched
    int d = 4095;
    int level = peak - (peak >> 2);
    // lowered by at least 1 a pass, so that a faint peak (below 8) cannot hold the loop for ever
    const int step = std::max(1, peak >> 3);
    while (level >= (peak >> 1)) {
        level -= step;
        int found = -1;
        for (int i = 10; i < stop; ++i)
            if (histogram[i] > level) {
                found = i;
                break;
            }
        if (found < 0 || found == stop - 1) {
            d -= 1;
        } else {
            int candidate = found + 1;
            for (int j = found + 2; j < stop && histogram[j] > level; ++j)
                if (histogram[j] > histogram[candidate]) candidate = j;
            // A pass that finds the same bin again still moves d down by one.
            d = candidate == d ? d - 1 : candidate;
        }
        if (d <= limit) break;
    }
    return d - 8;
}

// An empty range, or one with no match, gives first - 1.
int LastBelow(int first, int last, int threshold, const std::int16_t* values) {
    for (int p = last; p >= first; --p)
        if (values[p - first] < threshold) return p;
    return first - 1;
}

int LastNotBelow(int first, int last, int threshold, const std::int16_t* values) {
    for (int p = last; p >= first; --p)
        if (values[p - first] >= threshold) return p;
    return first - 1;
}

// Searches outwards from the middle, right before left: for n = 9 the order is 4, 5, 3, 6, 2.
// leftStop bounds only the left side.
int FindCoreColumn(const std::int16_t* profile, int n, int level, int leftStop) {
    const int middle = n / 2;
    if (middle < n && profile[middle] >= level) return middle;
    for (int d = 1; middle + d < n || middle - d >= leftStop; ++d) {
        if (middle + d < n && profile[middle + d] >= level) return middle + d;
        if (middle - d >= leftStop && middle - d >= 0 && profile[middle - d] >= level) return middle - d;
    }
    return -1;
}

// The result is half-open, [a, b). Column c is included untested, so it must lie within 0 to n -
// 1.
void ExtendRun(const std::int16_t* profile, int n, int c, int level, int* a, int* b) {
    *a = c;
    *b = c + 1;
    while (*a > 0 && profile[*a - 1] >= level) --*a;
    while (*b < n && profile[*b] >= level) ++*b;
}
