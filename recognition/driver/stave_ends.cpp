// Stave ends and column fitting: where a stave's five lines really begin and end, seen through
// the row and column profiles of windows at its ends, and the stave record's columns refitted to
// the line bands.
#include <algorithm>
#include <cstdlib>

#include "platform/interaction.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/recognition_ui.h"

namespace {

// The row (column) profile of RECT into PROFILE when it fits CAPACITY values; false otherwise.
bool Profile(const CRleImage& rle, const Rect16& rect, bool rows, int* minimum, int* maximum, int* mean,
             std::int16_t* profile, int capacity) {
    // CAPACITY counts 16-bit values, not bytes, which is why callers halve their buffer size. On
    // failure the three figures are zero and PROFILE is untouched.
    const int length = rows ? rect.bottom - rect.top : rect.right - rect.left;
    if (length <= 0 || length > capacity) {
        *minimum = *maximum = *mean = 0;
        return false;
    }
    if (rows)
        rle.RowRunProfile(rect, minimum, maximum, mean, profile);
    else
        rle.ColumnRunProfile(rect, minimum, maximum, mean, profile);
    return true;
}

// The distance between neighbouring lines of STAVE: a quarter of the median height of its
// columns, rounded.
int FittedSpacing(const StaveRecord& stave) {
    // The height from first to fifth line spans four gaps: a median of 81 gives (81 + 2) / 4 = 20.
    // The stave must have at least one column, or the median would be read from an unset entry.
    int heights[StaveRecord::kColumns];
    for (int c = 0; c < stave.columnCount; ++c) heights[c] = stave.columns[c].y[4] - stave.columns[c].y[0];
    std::sort(heights, heights + stave.columnCount);
    return (heights[stave.columnCount / 2] + 2) / 4;
}

void SetPoint(CandidateLine* line, int index, int x, int y) {
    line->w[index] = static_cast<std::int16_t>(x);
    line->w[index + 1] = static_cast<std::int16_t>(y);
}

}  // namespace

// Finds the band of rows that stands out near an expected place. On success ROW becomes the band's
// first row, STRENGTH its largest value, and the thickness is returned. On failure ROW is 0,
// STRENGTH is unchanged and the result is 0.
int CPageRecognizer::FindLineInProfile(int* row, int* strength, int spacing, int maximum, int floor,
                                       const std::int16_t* profile, int length) const {
    const int a = spacing;
    // the level drops by at least a row's worth each pass, so a spacing below 2 ends too
    int d = maximum - (unit_ > 1 ? 2 * unit_ : 4);
    // The level sinks by half a spacing per pass, so the strongest rows are found first. With
    // maximum 160, unit_ 3, spacing 20 and floor 90 it goes 154, 144, 134, 124, 114, 104 and stops
    // before 94. A first level above eight spacings ends the search at once.
    while (d <= 8 * a && d > floor + a / 2 && d > 0) {
        // Half a spacing is added here, so callers pass the expected row less half a spacing.
        const int start = *row + (a + 1) / 2;
        for (int k = 0; k < a; ++k) {
            // Offsets run 0, 1, -1, 2, -2 and so on, so the nearest row above the level wins.
            const int offset = (k + 1) / 2 * (k % 2 ? 1 : -1);
            const int r = start + offset;
            if (r < 0 || r >= length || profile[r] <= d) continue;
            const int step = offset >= 0 ? 1 : -1;
            int low = r, high = r, largest = profile[r];
            // The band grows away from the start. For a non-zero offset the neighbour on the near
            // side was already tried at this level and failed.
            for (int q = r + step; q >= 0 && q < length && profile[q] > d; q += step) {
                low = std::min(low, q);
                high = std::max(high, q);
                largest = std::max<int>(largest, profile[q]);
            }
            *row = low;
            *strength = largest;
            return high - low + 1;
        }
        d -= std::max(1, a / 2);
    }
    *row = 0;
    return 0;
}

// Finds the first column with next to no ink. For SIDE 1, POSITION counts from the left and the
// scan runs right; otherwise it counts back from the right end and the scan runs left. The answer
// is an index from the left in both cases, and POSITION is unchanged on failure.
bool CPageRecognizer::FindBlankRun(int* position, int length, int side, const std::int16_t* profile) const {
    if (length <= 0) return false;
    const int level = std::max<int>(2, unit_);
    const int p = std::clamp(*position, 0, length - 1);  // a start outside the profile reads none of it
    if (side == 1) {
        for (int i = p; i < length; ++i)
            if (profile[i] < level) {
                *position = i;
                return true;
            }
    } else {
        for (int i = length - 1 - p; i >= 0; --i)
            if (profile[i] < level) {
                *position = i;
                return true;
            }
    }
    return false;
}

// Moves the outer end cluster to the nearest blank column, if there is one, and places the window
// around the new end. Returns 1 when the end was set. ClusterLineEnds must have filled the
// clusters, since the slot of the outer one is used as an index here.
int CPageRecognizer::ImproveEnds(StaveCandidate* candidate, int* newEnd, Rect16* window, int /*pass*/,
                                 int side) {
    if (!smallProjection_) return 0;
    auto* profile = static_cast<std::int16_t*>(LocalLock(smallProjection_));
    if (!profile) {
        ly::NotifyRecognitionError(kStaffTextMemory, kStaffCaptionImproveEnds, MB_OK | MB_ICONERROR);
        return 0;
    }
    CandidateHeader& h = candidate->header;
    const bool left = side == 0;
    const int d = h.spacing;
    EndCluster* clusters = left ? h.left : h.right;
    const int e = clusters[0].slot;
    const CandidateLine& outer = candidate->Slot(e);
    const int f = left ? outer.FirstY() : outer.LastY();
    // The rows cover the candidate's lines plus a quarter spacing, reckoned from the outer line.
    // With spacing 20, slots 4 to 8, and slot 5 ending at y 200, they run from 175 to 265.
    window->top = static_cast<std::int16_t>(std::max(0, f - (e - h.firstSlot) * d - d / 4));
    window->bottom = static_cast<std::int16_t>(std::min<int>(Height(), f + d * (h.endSlot - e - 1) + d / 4));
    int minimum = 0, maximum = 0, mean = 0;
    const int n = window->right - window->left;
    const bool profiled =
        Profile(rle_, *window, false, &minimum, &maximum, &mean, profile, smallProjectionBytes_ / 2);
    const Rect16 old = *window;
    // The window is made taller only after the column profile is taken, so ink above and below the
    // lines does not hide a blank column.
    window->top = static_cast<std::int16_t>(std::max(0, window->top - d / 2));
    window->bottom = static_cast<std::int16_t>(std::min<int>(Height(), window->bottom + d / 2));
    int result = 0;
    *newEnd = window->right;
    if (profiled && minimum < unit_) {
        // The scan starts about one spacing inside the end and moves outwards. For a window from
        // 100 to 200, a left end at 140 and spacing 20, p is 40, which FindBlankRun reads as
        // column 59, x 159.
        int p = left ? (old.right - clusters[0].x) - d : (clusters[0].x - old.left) - d;
        if (FindBlankRun(&p, n, side, profile)) {
            const int end = old.left + p;
            // The blank lies on the inner side of the outer cluster, so that cluster is cut off
            // from the stave. The second cluster's line then takes over as the one whose end is
            // moved.
            if ((left ? clusters[0].x < end : clusters[0].x > end) && clusters[1].lines > 0) {
                clusters[0].x = clusters[1].x;
                clusters[0].slot = clusters[1].slot;
            }
            clusters[0].x = static_cast<std::int16_t>(end);
            CandidateLine& line = candidate->Slot(clusters[0].slot);
            if (left) {
                line.w[line.w[0]] = static_cast<std::int16_t>(end);
                // The new window begins two spacings outside the end and is at least eight
                // spacings wide unless the page edge cuts it.
                const int newLeft = std::max(0, end - 2 * d);
                window->left = static_cast<std::int16_t>(newLeft);
                window->right = static_cast<std::int16_t>(
                    std::min(Width(), std::max(newLeft + 8 * d, old.right - 2 * d)));
            } else {
                line.w[line.w[1] - 2] = static_cast<std::int16_t>(end);
                const int newRight = std::min(Width(), end + 2 * d);
                window->left =
                    static_cast<std::int16_t>(std::max(0, std::min(old.left + 2 * d, newRight - 8 * d)));
                window->right = static_cast<std::int16_t>(newRight);
            }
            *newEnd = end;
            result = 1;
        }
    }
    LocalUnlock(smallProjection_);
    return result;
}

// Finds the rows of the candidate's lines near one end and, when enough of them are clear, moves
// the line ends to a common x. Pass 0 uses the traced ends; a later pass first lets ImproveEnds
// look for a blank column.
int CPageRecognizer::ReachStaveEnds(StaveCandidate* candidate, int pass, int side) {
    if (!smallProjection_) return 0;
    CandidateHeader& h = candidate->header;
    const bool left = side == 0;
    const int v = h.spacing;
    const int k0 = (left ? h.left : h.right)[0].slot;
    // A cluster slot outside the current range, as when the range has since been trimmed, cannot
    // be used as an index.
    if (v <= 0 || k0 < h.firstSlot || k0 >= h.endSlot) return 1;
    CandidateLine& outer = candidate->Slot(k0);
    const int xE = left ? outer.FirstX() : outer.LastX();
    const int yE = left ? outer.FirstY() : outer.LastY();
    const int width = Width(), height = Height();
    Rect16 window;
    // Reaches two spacings above the first line and two below the last, with rows reckoned from
    // the outer line by its slot number.
    MakeRect16(&window, std::max(0, xE - 4 * v), std::max(0, yE - v * (k0 - h.firstSlot + 2)),
               std::min(width, xE + 4 * v), std::min(height, yE + v * (h.endSlot - k0 + 1)));
    int e = xE, result = 0;
    if (pass == 0) {
        if (left)
            MakeRect16(&window, std::max(0, xE - 2 * v), window.top, std::min(width, xE + 6 * v),
                       window.bottom);
        else
            MakeRect16(&window, std::max(0, xE - 6 * v), window.top, std::min(width, xE + 2 * v),
                       window.bottom);
    } else {
        // This must come before the lock below, because ImproveEnds locks, fills and unlocks the
        // same buffer.
        result = ImproveEnds(candidate, &e, &window, pass, side);
        window.top = static_cast<std::int16_t>(std::max(0, window.top - v / 2));
        window.bottom = static_cast<std::int16_t>(std::min(height, window.bottom + v / 2));
    }
    auto* profile = static_cast<std::int16_t*>(LocalLock(smallProjection_));
    if (!profile) {
        ly::NotifyRecognitionError(kStaffTextMemory, kStaffCaptionReachEnds, MB_OK | MB_ICONERROR);
        return 0;
    }
    const int capacity = smallProjectionBytes_ / 2;
    int minimum = 0, maximum = 0, mean = 0;
    if (!Profile(rle_, window, true, &minimum, &maximum, &mean, profile, capacity)) {
        LocalUnlock(smallProjection_);
        return 1;
    }
    const int rows = window.bottom - window.top;
    const int threshold = mean - minimum / 4;

    // the bands of the lines, from the outer cluster's line up and down
    int bandY[StaveCandidate::kSlots], strength[StaveCandidate::kSlots];
    // Tells a line that was looked for and missed from one whose expected row fell outside the
    // window; bandY is -1 for both.
    bool searched[StaveCandidate::kSlots] = {};
    for (int k = 0; k < StaveCandidate::kSlots; ++k) bandY[k] = strength[k] = -1;
    int found = 0, weakest = 0x7FFF, total = 0;
    auto search = [&](int k, int expected) {
        searched[k] = true;
        // A hit returns the band's own row, so the next line is expected one spacing from where
        // this one really is. A miss returns the expected row, and the chain goes on by plain
        // spacing.
        int r = expected - v / 2, s = 0;
        if (FindLineInProfile(&r, &s, v, maximum, threshold, profile, rows) > 0) {
            bandY[k] = window.top + r;
            strength[k] = s;
            ++found;
            weakest = std::min(weakest, s);
            return r;
        }
        return expected;
    };
    const int start = search(k0, yE - window.top);
    for (int k = k0 - 1, last = start; k >= h.firstSlot && last - v >= 0; --k) last = search(k, last - v);
    for (int k = k0 + 1, last = start; k < h.endSlot && last + v < rows; ++k) last = search(k, last + v);

    if (found > 0) {
        // The lines are taken to reach the inner edge of the window, so the weakest band's
        // strength measures back to the end. On the left, a window ending at 260 and a weakest
        // value of 120 give x 140.
        int estimate = left ? window.right - weakest : window.left + weakest;
        if (pass == 1) {
            int cmin = 0, cmax = 0, cmean = 0;
            // This reuses the buffer and overwrites the row profile, which is no longer needed. If
            // even the thinnest column holds this much ink, the lines cross the whole window and
            // its outer edge is the better estimate.
            if (Profile(rle_, window, false, &cmin, &cmax, &cmean, profile, capacity) &&
                cmin > unit_ + unit_ / 2)
                estimate = left ? window.left : window.right;
        }
        if (std::abs(estimate - e) > unit_) {
            // The -1 marks an end that disagrees with the estimate and replaces a 1 from
            // ImproveEnds. The end itself moves only outwards.
            result = -1;
            if (left ? estimate < e : estimate > e) e = estimate;
        }
    }
    LocalUnlock(smallProjection_);

    if (pass == 0 && found > 5) {
        // more bands than lines: the weaker outer band goes (a staff line is the strongest row
        // there) while the run of bands is too long
        int low = h.firstSlot;
        while (low < std::min<int>(h.endSlot, h.firstSlot + 7) && bandY[low] < 0) ++low;
        int high = low;
        while (high + 1 < h.endSlot && bandY[high + 1] >= 0) ++high;
        // The loop stops at six bands, or as soon as the two outer ones differ by less than unit_,
        // since neither is then clearly the weaker.
        while (high - low + 1 > 6) {
            if (strength[low] + unit_ <= strength[high]) {
                bandY[low++] = -1;
            } else if (strength[high] + unit_ <= strength[low]) {
                bandY[high--] = -1;
            } else {
                break;
            }
            --found;
        }
    }
    const int n = h.endSlot - h.firstSlot;
    // Summed after the trimming, so bands just dropped add nothing.
    for (int k = h.firstSlot; k < h.endSlot; ++k)
        if (bandY[k] >= 0) total += strength[k];
    if (pass == 1 && left && found < 5) {
        const int x0 = outer.X(0), x1 = outer.X(1);
        // Too few bands at a left end whose first segment is very long: that segment is cut back
        // to 16 spacings. The outer line's x values were copied beforehand because the loop may
        // alter that line too.
        if (x1 - x0 > 16 * v) {
            for (int k = h.firstSlot; k < h.endSlot; ++k) {
                CandidateLine& line = candidate->Slot(k);
                if (!searched[k] || line.Points() < 3) continue;
                if (x1 - x0 <= 17 * v) {
                    line.w[0] = static_cast<std::int16_t>(line.w[0] + 2);
                } else {
                    const int ax = line.X(0), ay = line.Y(0), bx = line.X(1), by = line.Y(1);
                    const int nx = bx - 16 * v;
                    // The new end is interpolated on the old segment. With spacing 20 and a
                    // segment from (100, 210) to (500, 200), nx is 180 and ny is 200 + 10 * 320 /
                    // 400 = 208.
                    const int ny = bx == ax ? ay : by + (ay - by) * (bx - nx) / (bx - ax);
                    SetPoint(&line, line.w[0], nx, ny);
                }
            }
            result = 0;
        }
        return std::max(result, 0);
    }
    // Divided by the number of lines, not of bands, so each missing line pulls the mean down.
    const int lineMean = n > 0 ? total / n : 0;
    // lines running off the page keep their ends in the first pass, on either side
    const bool atPageEdge = left ? window.left <= unit_ : window.right + unit_ >= width;
    // The ends are left alone if the lines fill less than half the window on average, if pass 0 is
    // at the page edge, or if bands are missing. The left side tolerates two missing bands, the
    // right side none.
    if (lineMean < (std::min(8 * v, window.right - window.left) + 1) / 2 || (pass == 0 && atPageEdge) ||
        found < (left ? n - 2 : n)) {
        // Gives 0 when the estimate had disagreed, 1 when nothing had been changed, and 2 after a
        // successful ImproveEnds.
        ++result;
    } else {
        const int near = (h.spacing - 1) / 2;
        for (int k = h.firstSlot; k < h.endSlot; ++k) {
            if (bandY[k] < 0) continue;
            CandidateLine& line = candidate->Slot(k);
            if (left) {
                // An end far from its band shows that the points added while following went
                // astray. The range goes back to the fresh four-point layout before its outer
                // point is overwritten.
                if (std::abs(bandY[k] - line.FirstY()) > near) line.w[0] = CandidateLine::kFreshFirst;
                SetPoint(&line, line.w[0], e, bandY[k]);
            } else {
                if (std::abs(bandY[k] - line.LastY()) > near) line.w[1] = CandidateLine::kFreshEnd;
                SetPoint(&line, line.w[1] - 2, e, bandY[k]);
            }
        }
    }
    return std::max(result, 0);
}

// Refits the five y values of one column to the bands of a row profile. Only ys[0] serves as a
// starting estimate; each later search starts one spacing below the line before it, so a
// correction carries downwards. A line without a fitting band keeps its old y.
int CPageRecognizer::FitLinesAtColumn(const Rect16& window, int maximum, int spacing, std::int32_t* ys,
                                      const std::int16_t* profile) const {
    const int c = maximum - 4 * unit_;
    const int rows = window.bottom - window.top;
    // Keeps the search within half a spacing: for spacing 20 it covers nine rows either way, short
    // of the midpoint to the next line. Very small spacings test the expected row alone.
    const int steps = spacing / 2 < 2 ? 0 : spacing / 2 - 1;
    int start = ys[0] - window.top;
    for (int line = 0; line < 5; ++line) {
        if (line > 0) start = ys[line - 1] - window.top + spacing;
        int found = -1;
        for (int k = 0; k <= 2 * steps && found < 0; ++k) {
            const int r = start + (k + 1) / 2 * (k % 2 ? -1 : 1);
            if (r >= 0 && r < rows && profile[r] > c) found = r;
        }
        if (found < 0) continue;
        int first = found, last = found;
        while (first > 0 && profile[first - 1] >= c) --first;
        while (last + 1 < rows && profile[last + 1] >= c) ++last;
        // The middle is rounded down the page: rows 10 to 13 give 12. A band of two unit_ or more
        // is too thick to place a line by and leaves the y as it was.
        if (last - first + 1 < 2 * unit_) ys[line] = window.top + (first + last + 1) / 2;
    }
    return ys[4] + spacing;
}

// Moves the stave's start past a separate block of ink at its left, when the profile shows block,
// blank columns and then ink again. Without that complete pattern nothing changes.
void CPageRecognizer::FitLeftEnd(const Rect16& window, int mean, StaveRecord* stave,
                                 const std::int16_t* profile) const {
    const int level = mean - (unit_ + 1) / 2;
    const int n = window.right - window.left;
    int a = 0;
    while (a < n && profile[a] < level) ++a;
    if (a >= n) return;
    int c = a;
    // Looking two columns ahead bridges short dips in the block. With level 14 and columns 0 0 15
    // 15 3 0 0 9, a is 2, c is 4, b is 5 and next is 7, so the stave starts at the window's left
    // plus 7.
    while (c < n && (profile[c] >= level || (c + 1 < n && profile[c + 1] >= level) ||
                     (c + 2 < n && profile[c + 2] >= level)))
        ++c;
    int b = c;
    while (b < n && profile[b] != 0) ++b;
    int next = b;
    while (next < n && profile[next] == 0) ++next;
    if (c >= n || b >= n || next >= n) return;
    const int x = window.left + next;
    if (a < c && c <= b && b < next && x < window.right - 1) {
        stave->startX = x;
        stave->columns[0].x = x;
    }
}

// The mirror case at the right: passes over the dense columns at the far end, then looks for the
// blank that separates them from the lines. If dense columns fill the rest of the window, the end
// stays.
void CPageRecognizer::FitRightEnd(const Rect16& window, int mean, StaveRecord* stave,
                                  const std::int16_t* profile) const {
    const int level = mean + (unit_ + 2) / 4 - unit_;
    const int n = window.right - window.left;
    int d = n - 1;
    while (d >= 0 && profile[d] < level) --d;
    if (d < 0) return;
    int r = d;
    auto reaches = [&](int i) {
        for (int k = 1; k <= 3; ++k)
            if (i - k >= 0 && profile[i - k] >= level) return true;
        return false;
    };
    while (r >= 0 && (profile[r] >= level || reaches(r))) --r;
    if (r < 0) return;
    int b = r;
    while (b >= 0 && profile[b] != 0) --b;
    // endX and the last column must agree, so they are set together.
    auto setEnd = [&](int x) {
        stave->endX = x;
        stave->Last().x = x;
    };
    if (b >= 0) {
        const int counted = std::max(1, (unit_ + 1) / 2);
        int sum = 0, at = -1;
        for (int i = b; i >= 0; --i) {
            // Columns with very little ink do not count towards the sum, so specks in the gap do
            // not pass for the lines' end. With unit_ 3, columns of 5 give 5 and then 10, which is
            // above 6, so the second one becomes the end.
            if (profile[i] > counted) sum += profile[i];
            if (sum > 2 * unit_) {
                at = i;
                break;
            }
        }
        if (at > 0) setEnd(window.left + at);
        return;
    }
    // No blank column was found, so the first pair of neighbouring thin columns is tried instead.
    // The end goes to that pair or to the last dense column, whichever is further right.
    const int low = std::max<int>(unit_, (stave->spacing + 2) / 4);
    int pair = -1;
    for (int i = 0; i + 1 < n; ++i)
        if (profile[i] <= low && profile[i + 1] <= low) {
            pair = i;
            break;
        }
    setEnd(window.left + std::max(d, pair));
}

// Looks for a solid block at the right end of the stave, and pulls the end back when one is found
// there. Returns 1 when the right-hand fields were filled in, and 0 when they stay zero. EXTRA
// widens the window to the right of the last column.
int CPageRecognizer::CheckStaveRightEnd(StaveRecord* stave, std::int16_t* profile, int capacity, int extra) {
    const int width = Width(), height = Height();
    const int sp = stave->spacing;
    StaveColumn& last = stave->Last();
    Rect16 window;
    MakeRect16(&window, std::max(0, last.x - 4 * sixth_), std::max(0, last.y[0] - 2 * sp),
               std::min(width, last.x), std::min(height, last.y[4] + 2 * sp));
    int minimum = 0, maximum = 0, mean = 0;
    Profile(rle_, window, true, &minimum, &maximum, &mean, profile, capacity);
    // When the rows are inked nearly across the whole window, it is too narrow to tell lines from
    // a block, so it is widened leftwards up to twice.
    for (int again = 0; again < 2; ++again) {
        if ((window.right - window.left) - mean >= (sp + 1) / 2) break;
        window.left = static_cast<std::int16_t>(std::max(0, window.left - 4 * sixth_));
        Profile(rle_, window, true, &minimum, &maximum, &mean, profile, capacity);
    }
    window.right = static_cast<std::int16_t>(std::min(width, last.x + extra));
    // Cleared on every call, because FitStaveColumns takes a rightBlockX of 0 to mean that no
    // block was found.
    stave->cleared16 = stave->cleared17 = stave->rightBlockX = stave->rightEdgeX = 0;
    if (!Profile(rle_, window, false, &minimum, &maximum, &mean, profile, capacity)) return 0;
    const int n = window.right - window.left, rows = window.bottom - window.top;
    const int wanted = std::min(3, (unit_ + 1) / 2);
    int counted = 0, i = n - 1;
    // Walks left over columns inked over their full height. Up to wanted - 1 lighter columns are
    // tolerated, so a ragged edge or a small hole does not end the block.
    for (; i >= 0; --i)
        if (profile[i] + 1 < rows && ++counted >= wanted) break;
    const int x = window.left + i - 1;
    auto keepClear = [&](int edge) {
        stave->rightEdgeX = edge;
        // Leaves two spacings before the edge, but moves the end neither outwards nor before the
        // stave's start.
        const int end = std::max(stave->startX, std::min(stave->endX, edge - 2 * sp));
        stave->endX = end;
        last.x = end;
    };
    if (window.right - x > 2 * sp) {
        stave->rightBlockX = x;
        int k = x - window.left;
        // Looks for a column with more ink than the three to its right, which marks where the
        // lines stop before the block.
        for (; k >= 0; --k) {
            int right = 0;
            for (int j = k + 1; j <= k + 3 && j < n; ++j) right = std::max<int>(right, profile[j]);
            if (profile[k] > right) break;
        }
        if (k < 0) {
            // the lines run straight into the block: keep two spacings clear of it
            keepClear(x + 1);
        } else {
            stave->rightEdgeX = window.left + k + 1;
            stave->endX = stave->rightEdgeX;
            last.x = stave->rightEdgeX;
        }
        return 1;
    }
    // The second look found no wide block either. The window's edge and the present end are
    // recorded, so the stave still has values alongside those with a block.
    if (extra != 0) {
        stave->rightBlockX = window.right;
        stave->rightEdgeX = stave->endX;
        return 1;
    }
    // No full-height block, so the row profile decides; short rows mean there is nothing to cut.
    int m1 = 0, hi = 0, a1 = 0;
    Profile(rle_, window, true, &m1, &hi, &a1, profile, capacity);
    if (m1 <= 2 * sp && a1 <= 4 * sp) return 0;
    window.left = static_cast<std::int16_t>(std::max(0, window.right - a1));
    int lo = 0, a2 = 0;
    Profile(rle_, window, true, &lo, &hi, &a2, profile, capacity);
    window.left = static_cast<std::int16_t>(std::max(0, window.left - std::max(0, a1 - a2 - sp)));
    window.right = static_cast<std::int16_t>(window.right - sp);
    int m = 0, big = 0, a = 0;
    if (!Profile(rle_, window, true, &m, &big, &a, profile, capacity)) return 0;
    const int w = window.right - window.left;
    // The mean must exceed about seven eighths of the width: for 80 columns, more than 70.
    if (a <= w - (w + 4) / 8) return 0;
    // With the right edge at 400, least value 60, mean 72 and largest 80, the block is put at 400
    // - 66 = 334 and the edge at 400 - 76 = 324.
    stave->rightBlockX = window.right - (m + a + 1) / 2;
    keepClear(window.right - (big + a + 1) / 2);
    return 1;
}

// Refits the traced columns of each stave to the ink, then its ends and spacing, and lastly checks
// the right ends of the whole page together. One buffer serves every profile, so a profile is
// valid only until the next one is taken.
void CPageRecognizer::FitStaveColumns(StaveList* list) {
    const int width = Width(), height = Height();
    const int capacity = std::max<int>(height, 4 * sixth_);
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(capacity) * 2);
    auto* profile = handle ? static_cast<std::int16_t*>(GlobalLock(handle)) : nullptr;
    if (!profile) {
        if (handle) GlobalFree(handle);
        ly::NotifyRecognitionError(kStaffTextLongRuns, kStaffCaptionMessage, MB_OK);
        return;
    }
    int minimum = 0, maximum = 0, mean = 0;
    // rows of column C, four units beyond its outer lines
    auto rowsAt = [&](const StaveColumn& c, int margin, Rect16* r) {
        r->top = static_cast<std::int16_t>(std::max(0, c.y[0] - margin));
        r->bottom = static_cast<std::int16_t>(std::min(height, c.y[4] + margin));
    };
    auto fitAt = [&](StaveColumn& c, int left, int right, int spacing, bool onlyCrossed) {
        Rect16 r;
        rowsAt(c, 4 * unit_, &r);
        r.left = static_cast<std::int16_t>(std::max(0, left));
        r.right = static_cast<std::int16_t>(std::min(width, right));
        if (!Profile(rle_, r, true, &minimum, &maximum, &mean, profile, capacity)) return;
        // An inner column is refitted only if some row is inked over more than half the window;
        // otherwise its traced values stay.
        if (onlyCrossed && maximum <= (r.right - r.left) / 2) return;
        FitLinesAtColumn(r, maximum, spacing, c.y, profile);
    };
    for (int s = 0; s < list->count; ++s) {
        StaveRecord& stave = list->staves[s];
        // The first and last columns are handled separately, so they must be different ones.
        if (stave.columnCount < 2) continue;
        StaveColumn& first = stave.columns[0];
        // The rows are fitted on the stave's own side of the column before the left end is sought,
        // as the window for that is built from the fitted y values.
        fitAt(first, first.x, first.x + 2 * sixth_, stave.spacing, false);
        Rect16 r;
        rowsAt(first, 4 * unit_, &r);
        r.left = static_cast<std::int16_t>(std::max(0, first.x - 8 * unit_));
        r.right = static_cast<std::int16_t>(std::min(width, first.x + 2 * sixth_));
        if (Profile(rle_, r, false, &minimum, &maximum, &mean, profile, capacity))
            FitLeftEnd(r, mean, &stave, profile);
        for (int k = 1; k < stave.columnCount - 1; ++k) {
            StaveColumn& c = stave.columns[k];
            fitAt(c, c.x - sixth_, c.x + sixth_, stave.spacing, true);
        }
        StaveColumn& last = stave.Last();
        fitAt(last, last.x - 2 * sixth_, last.x, stave.spacing, false);
        // This has to precede FitRightEnd and CheckStaveRightEnd, which both measure in spacings.
        stave.spacing = FittedSpacing(stave);  // the fitted lines measure it best
        // The rows here stay close to the outer lines, so less ink from outside the stave enters
        // the column profile.
        const int margin = std::max(2, (unit_ + 1) / 2);
        rowsAt(last, margin, &r);
        r.left = static_cast<std::int16_t>(std::max(0, last.x - 2 * sixth_));
        r.right = static_cast<std::int16_t>(std::min(width, last.x + 8 * unit_));
        if (Profile(rle_, r, false, &minimum, &maximum, &mean, profile, capacity))
            FitRightEnd(r, mean, &stave, profile);
    }
    bool any = false;
    for (int s = 0; s < list->count; ++s)
        if (list->staves[s].columnCount > 0)
            any |= CheckStaveRightEnd(&list->staves[s], profile, capacity, 0) != 0;
    // One stave with a block suggests the others may have it just beyond their traced end, so
    // those without are checked again with a wider window.
    if (any)
        for (int s = 0; s < list->count; ++s)
            if (list->staves[s].columnCount > 0 && list->staves[s].rightBlockX == 0)
                CheckStaveRightEnd(&list->staves[s], profile, capacity, 2 * sixth_);
    GlobalUnlock(handle);
    GlobalFree(handle);
}
