// The beam lines at the two ends of a stem: stubs traced at both sides, lines counted, a beam of
// the beam manager attached.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/driver/rle_image.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"

namespace {

// Both stubs of one end from row Y, towards YLIMIT, combined into LINE.
int TraceEnd(CLocStem& stem, TLocBeamLine* line, int y, int yLimit, CStaveParams& params) {
    // Each side is searched at most one filled-head width from the stem, and never off the page.
    const int leftLimit = std::max<int>(0, stem.stem.left - params.FilledWidth());
    const int rightLimit = std::min<int>(params.ImageWidth(), stem.stem.right + params.FilledWidth());
    TLocBeamLine right(stem.owner), left(stem.owner);
    // The traces begin in the columns just outside the stem, since its right edge is exclusive and
    // its left edge inclusive; ink of the stem itself is not where a stub starts.
    right.TraceStub(stem.stem.right, y, rightLimit, yLimit, params);
    left.TraceStub(stem.stem.left - 1, y, leftLimit, yLimit, params);
    line->Combine(left, right);
    return line->present;
}

}  // namespace

// Each end is traced over three quarters of the stem's height, so the two searches overlap: with a
// height of 40 the top covers 30 rows downwards and the bottom 30 upwards. Returns 1 when at least
// one end has a line.
int CLocStem::TraceStemEnds(CStaveParams& params) {
    const int h = Height();
    const int reach = 3 * h / 4;
    const int height = params.ImageHeight();
    // The first row of a solid stretch from YFROM towards YTO within a third of the stem from
    // its end: rows where ink runs from the stem's middle past its right side, or from past its
    // left side to its middle (a beam leaving the stem either way); -1 when none.
    auto beamRow = [&](int yFrom, int yTo) {
        const int sides[2][2] = {{Middle(), static_cast<int>(stem.right) + 1},
                                 {static_cast<int>(stem.left) - 2, Middle()}};
        for (const auto& side : sides) {
            int a, b;
            // FindSolidStretch passes over ink at the starting row, so a hit is a separate
            // stretch. It must lie more than 3 rows in, or the cut would hardly move the end, and
            // less than a third of the height in, so that only a short overshoot is cut off.
            if (FindSolidStretch(1, yFrom, yTo, side[0], side[1], &a, &b) && std::abs(a - yFrom) > 3 &&
                std::abs(a - yFrom) < h / 3)
                return a;
        }
        return -1;
    };

    // when no stub leaves the stem's end, the stem may reach past its beam: it is cut back to it
    const int top = stem.top;
    if (!TraceEnd(*this, &lines[kTop], top, top + reach, params)) {
        const int a = beamRow(top, stem.bottom - 1);
        // The stem is shortened only if the second trace succeeds; a row of ink that yields no
        // stub leaves the end where it was.
        if (a >= 0 && TraceEnd(*this, &lines[kTop], a, a + reach, params)) stem.top = a;
    }

    const int bottom = std::min<int>(height - 1, stem.bottom);
    if (!TraceEnd(*this, &lines[kBottom], bottom, bottom - reach, params)) {
        // Scanning upwards, the row found is the lowest of its stretch. As the stem's bottom is
        // exclusive, the cut is made one row below it. The top may already have been cut here,
        // while the height used for the limits is still the one from before.
        const int a = beamRow(stem.bottom - 1, stem.top);
        if (a >= 0 && TraceEnd(*this, &lines[kBottom], a, a - reach, params)) stem.bottom = a + 1;
    }

    lines[kTop].Normalize();
    lines[kBottom].Normalize();
    return lines[kTop].present || lines[kBottom].present ? 1 : 0;
}

// Scans from yFrom to yTo in either direction for at least two consecutive solid rows. A stretch
// counts once a row that is not solid closes it. Start and end follow the scan: with rows 10-12
// and 15-17 solid, going down from 10 gives 15 and 17, going up from 17 gives 12 and 10. Both are
// -1 when the result is 0.
int CLocStem::FindSolidStretch(int mode, int yFrom, int yTo, int xLeft, int xRight, int* start,
                               int* end) const {
    *start = *end = -1;
    const CRleImage& image = owner->Image();
    const int middle = Middle();
    auto solid = [&](int row) {
        int x = xLeft, e = xLeft;
        if (image.FindRowRun(&x, &e, row) == 0 && e > xRight) return true;
        if (mode == 0) {
            // the run seen from the other side of the stem
            x = e = xRight;
            if (image.FindRowRun(&x, &e, row) == 0 && x <= xLeft && x <= middle) return true;
        }
        return false;
    };
    const int dir = yTo >= yFrom ? 1 : -1;
    int y = yFrom;
    // the stretch the scan starts in is passed over
    while (y != yTo + dir && solid(y)) y += dir;
    int first = -1, rows = 0;
    for (; y != yTo + dir; y += dir) {
        if (solid(y)) {
            if (rows == 0) first = y;
            ++rows;
            continue;
        }
        // A single solid row is treated as noise and the count starts again.
        if (rows >= 2) {
            *start = first;
            *end = y - dir;
            return 1;
        }
        rows = 0;
    }
    return 0;
}

// Averages the ink per column in a slanted band that starts at x0 and runs left when length is
// negative. Columns off the page add no ink but still count in the mean. A length of zero returns
// 0, with the minimum left at height and the maximum at 0.
int CLocStem::MeasureBandInk(int x0, int y0, int length, int height, double slope, int* minimum,
                             int* maximum) const {
    const CRleImage& image = owner->Image();
    const int dir = length >= 0 ? 1 : -1;
    const int n = std::abs(length);
    const int pageWidth = image.Page().width, pageHeight = image.Page().height;
    long total = 0;
    *minimum = height, *maximum = 0;
    for (int i = 0; i < n; ++i) {
        const int x = x0 + i * dir;
        // Adding a half and taking the floor rounds alike on both sides of x0: slope 0.1 at 12
        // columns to the left gives -1.2 and so row -1, where a plain cast would give 0.
        const int top = y0 + static_cast<int>(std::floor(i * dir * slope + 0.5));
        int ink = 0;
        const int bottom = std::min(top + height, pageHeight);
        for (int y = std::max(0, top); x >= 0 && x < pageWidth && y < bottom;) {
            int s = y, e = y;
            const int gap = image.FindColumnRun(x, &s, &e);
            if (e <= y) break;
            const int to = std::min(e, bottom);
            // Ink is counted from y, not from the run's start, because a run may begin above the
            // band.
            if (gap == 0) ink += to - y;
            y = to;
        }
        total += ink;
        *minimum = std::min(*minimum, ink);
        *maximum = std::max(*maximum, ink);
    }
    return n > 0 ? static_cast<int>(total / n) : 0;
}

// Looks for a thick line parallel to slope by sliding a band from fromY in the direction of toY.
// On success found is the start of the first three matching trials and farEdge the far side of the
// last one. Both may have been written even when the result is 0, so callers must test the result
// first.
int CLocStem::FindParallelLine(int fromY, int toY, int* found, int stemX, int farX, double slope,
                               const CStaveParams& params, int* farEdge) const {
    if (std::abs(toY - fromY) < 4 || std::abs(farX - stemX) < 4) return 0;
    const int dir = toY > fromY ? 1 : -1;
    // From 100 to 116 the step is 18 / 4 = 4 and the second grid starts at 102, so the trials lie
    // at 100, 102, 104, 106 and so on. With 10 trials in each grid they run well past toY, which
    // gives the direction and scale rather than a hard limit.
    const int g = (toY - fromY + 2 * dir) / 4;  // signed: the trials step towards TOY
    const int band = std::abs(g);
    const int length = farX - stemX;
    // two interleaved grids: one from FROMY, one an eighth of the distance further
    const int starts[2] = {fromY, fromY + (toY - fromY) / 8};
    int means[20], near[20];
    int result = 0, edge = 0;
    for (int k = 0; k < 20; ++k) {
        const int grid = k % 2, index = k / 2;
        const int y = starts[grid] + index * g;
        // the band's top row: trials going up measure the band above their line
        const int top = dir > 0 ? y : y - band;
        near[k] = y;
        int minimum, maximum;
        means[k] = MeasureBandInk(stemX, top, length, band, slope, &minimum, &maximum);
        // three trials of one grid in a row, each about four fifths ink
        const bool line = k >= 4 && means[k] + means[k - 2] + means[k - 4] >= (12 * band + 4) / 5;
        if (line) {
            if (!result) *found = near[k - 4];
            edge = y + g;
            result = 1;
        } else if (result) {
            break;
        }
    }
    if (!result) return 0;
    if (farEdge) *farEdge = edge;
    // the line must be unbroken along its band
    const int top = dir > 0 ? *found : *found - band;
    int minimum, maximum, broken = 0;
    const int sign = length >= 0 ? 1 : -1;
    // The means could hide a gap, so each column is measured alone, with the slope applied here
    // because a length of one column never shifts the band. More than an eighth of the columns
    // under half ink rejects the line: of 16 columns, 2 may be broken but not 3.
    for (int i = 0; i < std::abs(length); ++i) {
        const int ink =
            MeasureBandInk(stemX + i * sign, top + static_cast<int>(std::floor(i * sign * slope + 0.5)), sign,
                           band, slope, &minimum, &maximum);
        if (2 * ink < band) ++broken;
    }
    (void)params;
    return 8 * broken > std::abs(length) ? 0 : 1;
}

// Counts the columns followed from x before the first one with no ink on the slanted row or with a
// run under three quarters of the thickness; thickness 8 needs 6 rows. The sign of thickness is
// ignored, so a signed step may be passed.
int CLocStem::TraceAlongSlope(int x, int y, int farX, double slope, int thickness) const {
    const CRleImage& image = owner->Image();
    const int dir = farX >= x ? 1 : -1;
    const int needed = std::max(1, 3 * std::abs(thickness) / 4);
    int covered = 0;
    for (int column = x; column != farX; column += dir) {
        const int row = y + static_cast<int>(std::floor((column - x) * slope + 0.5));
        int s = row, e = row;
        if (image.FindColumnRun(column, &s, &e) != 0 || e - s < needed) break;
        ++covered;
    }
    return covered;
}

// Counts the lines left and right of the stem separately, working from the outer edge towards the
// other end. It builds on the edge, step and slope that AttachBeam stores; a side without a line
// there stays at zero.
void CLocStem::CountBeamLines(int end, CStaveParams& params) {
    CLocBeamCounts& c = counts[end];
    if (!c.Any()) return;
    // Counting starts again from the first line, so earlier totals are not added to.
    if (c.left > 1 || c.right > 1) {
        if (c.left > 1) c.left = 1;
        if (c.right > 1) c.right = 1;
    }
    const CRleImage& image = owner->Image();
    const int H = params.Height();
    const StaveRecord& stave = *params.stave;
    const int width = params.ImageWidth();

    // 1. the first edge: the first row from the stem end inwards where ink runs past the stem
    const int inward = end == kTop ? 1 : -1;
    const int from = end == kTop ? stem.top : stem.bottom - 1;
    for (int i = 0; i < (H + 4) / 8; ++i) {
        const int row = from + i * inward;
        int x = Middle(), e = x;
        if (image.FindRowRun(&x, &e, row) == 0 && x <= stem.left && e >= stem.right &&
            (x < stem.left || e > stem.right)) {
            // If no row qualifies, the edge already stored is kept.
            c.firstEdge = row;
            break;
        }
    }

    // 2. the two search sides
    const int h = std::min((H + 3) / 6, stave.spacing);
    const int leftFar = std::max<int>(0, stem.left - h - 2);
    const int rightFar = std::min<int>(width - 1, stem.right + h + 2);
    // The step is the beam's thickness, signed towards the other end of the stem. The fallback of
    // one row is below the 4 rows FindParallelLine requires, so no further lines are then found.
    const int step = c.step != 0 ? c.step : (end == kTop ? 1 : -1);
    // The search begins at the first line's inner edge: edge 100 and step 8 search from 108
    // towards 116.
    int current = c.firstEdge + step;
    int next = current + step;
    bool active[2] = {c.left > 0, c.right > 0};
    int* side[2] = {&c.left, &c.right};
    int* inner[2] = {&c.leftInner, &c.rightInner};
    const int stemSide[2] = {static_cast<int>(stem.left), static_cast<int>(stem.right)};
    const int far[2] = {leftFar, rightFar};
    const int a = std::abs(step);

    // 3. further lines while they stay away from the other end
    auto clear = [&](int y) {
        return end == kTop ? y < stem.bottom - stave.spacing : y > stem.top + stave.spacing;
    };
    for (int guard = 0; guard < 8 && clear(next); ++guard) {
        bool any = false;
        for (int k = 0; k < 2; ++k) {
            if (!active[k]) continue;
            int found, farEdge;
            if (!FindParallelLine(current, next, &found, stemSide[k], far[k], c.slope, params, &farEdge)) {
                active[k] = false;
                continue;
            }
            // the next line begins about half a step beyond the last one's inner edge
            const int tolerance = *side[k] < 2 ? (3 * a + 3) / 5 : (4 * a + 3) / 5;
            const bool regular = std::abs(found - (*inner[k] + step / 2)) <= tolerance;
            if (!regular && TraceAlongSlope(stemSide[k], (found + farEdge) / 2, far[k], c.slope, a) <
                                (3 * params.FilledWidth() + 1) / 2) {
                // A side that fails once is out for the remaining passes, while the other goes on,
                // so the two counts can differ.
                active[k] = false;
                continue;
            }
            *side[k] += 1;
            *inner[k] = farEdge;
            any = true;
        }
        if (!any) break;
        // 4. on from the lines found
        int mean;
        // Only sides still active have an up-to-date inner edge; the check above ensures that
        // there is at least one.
        if (active[0] && active[1])
            mean = (c.leftInner + c.rightInner) / 2;
        else
            mean = active[0] ? c.leftInner : c.rightInner;
        current = mean + 2 * (step > 0 ? 1 : -1);
        next = current + step;
    }
}

// Searches the opposite way from CountBeamLines: outwards from the first edge, for lines beyond
// the one taken as outermost. Each line found moves the first edge out to it, until the larger
// count is 4 or nothing more is found.
void CLocStem::RemeasureBeamLines(int end, CStaveParams& params) {
    CLocBeamCounts& c = counts[end];
    const int H = params.Height();
    const StaveRecord& stave = *params.stave;
    const int h = std::min((H + 5) / 6, stave.spacing);
    const int leftFar = std::max<int>(0, stem.left - h - 2);
    const int rightFar = std::min<int>(params.ImageWidth() - 1, stem.right + h + 2);
    const int step = c.step != 0 ? c.step : (end == kTop ? 1 : -1);
    const int outward = step > 0 ? -1 : 1;
    int lines = std::max(c.left, c.right);
    int previousDistance = 0;
    while (lines < 4) {
        const int from = c.firstEdge + outward;
        const int to = c.firstEdge + 2 * std::abs(step) * outward;
        int foundLeft = 0, foundRight = 0, y = 0;
        int edgeLeft = 0, edgeRight = 0;
        const bool left =
            FindParallelLine(from, to, &foundLeft, Middle(), leftFar, c.slope, params, &edgeLeft);
        const bool right =
            FindParallelLine(from, to, &foundRight, Middle(), rightFar, c.slope, params, &edgeRight);
        // The far edges replace the starting rows, because the far side of the line found becomes
        // the new outer edge.
        foundLeft = edgeLeft, foundRight = edgeRight;
        if (!left && !right) break;
        y = left && right ? (foundLeft + foundRight) / 2 : left ? foundLeft : foundRight;
        const int distance = std::abs(y - c.firstEdge);
        // Lines must be about evenly spaced: after a distance of 12 a next one of 4 to 20 is
        // accepted, and 21 ends the search. The first distance has nothing to be compared with.
        if (lines >= 2 && previousDistance > 0 &&
            4 * std::abs(distance - previousDistance) >= 3 * previousDistance)
            break;
        previousDistance = distance;
        // A side that already has a line gains one whichever side showed the new line; a side at
        // zero stays there.
        if (c.left > 0) ++c.left;
        if (c.right > 0) ++c.right;
        c.firstEdge = y;
        ++lines;
    }
}

// Ties one end of the stem to a beam whose top is y and thickness d, spanning x1 to x2. When the
// beam reaches far enough on neither side it returns 0 and the stem keeps its length, but the
// stored edge, step and slope are already replaced.
int CLocStem::AttachBeam(int y, int x1, int x2, int d, double beamSlope, int end) {
    CLocBeamCounts& c = counts[end];
    const int stemEnd = end == kTop ? stem.top : stem.bottom;
    c.firstEdge = end == kTop ? y : y + d;
    // A beam edge close to the stem's end is averaged with it: thickness 8 allows 6 rows, so a
    // stem top at 100 and a beam at 104 give 102. The stem itself is later set to the beam's own
    // edge.
    if (std::abs(c.firstEdge - stemEnd) <= (2 * d + 2) / 3) c.firstEdge = (c.firstEdge + stemEnd) / 2;
    c.step = end == kTop ? d : -d;
    c.slope = beamSlope;
    c.leftInner = c.rightInner = c.firstEdge + c.step;
    // A side has a line only if the beam extends one and a half thicknesses past the stem, 12
    // columns for a thickness of 8; a shorter overhang does not count.
    const int e = (3 * d + 1) / 2;
    c.left = x1 <= stem.left - e ? 1 : 0;
    c.right = x2 >= stem.right + e ? 1 : 0;
    if (!c.Any()) return 0;
    if (end == kTop)
        stem.top = y;
    else
        stem.bottom = y + d;
    return 1;
}

// An end with two or more traced lines is corrected in place and gives null. Otherwise the caller
// gets a pointer into this stem's own array, even if no line is present there.
TLocBeamLine* CLocStem::CorrectBeamLines(CStaveParams& params, int end) {
    TLocBeamLine& line = lines[end];
    if (line.present && line.lineCount >= 2) {
        line.CorrectLineCount(params);
        return nullptr;
    }
    return &line;
}

// Gives the rows between the outer edge and the innermost line's inner edge on one side. At the
// bottom end the inner edge is the upper one, hence the minimum and maximum. The outputs are
// untouched when the result is 0.
int CLocStem::GetBeamLineExtent(int end, int side, int* x, int* top, int* bottom) const {
    const CLocBeamCounts& c = counts[end];
    if ((side == 0 ? c.left : c.right) <= 0) return 0;
    *x = side == 0 ? stem.left : stem.right;
    const int inner = side == 0 ? c.leftInner : c.rightInner;
    *top = std::min(c.firstEdge, inner);
    *bottom = std::max(c.firstEdge, inner);
    return 1;
}

// Zero counts are enough for GetBeamLineExtent to report nothing; the edges, step and slope keep
// their old values.
void CLocStem::ClearBeamLines(int end) { counts[end].left = counts[end].right = 0; }
