// Stave candidates: runs of lines with one spacing, missing lines probed for, their polylines
// followed outwards, their ends clustered, trimmed to five lines or widened by virtual lines.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "recognition/driver/page_recognizer.h"

namespace {

// The slope of (X0, Y0)-(X1, Y1) in 1/1024, truncated toward zero; 4095 for a vertical segment.
int Slope(int x0, int y0, int x1, int y1) {
    // A vertical segment gets 4095, far above the limit of 64 that BuildStaveCandidate sets, so
    // such a line is refused there without a special case.
    if (x1 == x0) return 4095;
    // The product is formed in 64 bits because a rise times 65536 can overflow an int. A rise of 3
    // over 1000 columns gives 196608 / 1000 = 196, then 196 / 64 = 3.
    return static_cast<int>(static_cast<std::int64_t>(y1 - y0) * 65536 / (x1 - x0) / 64);
}

int LineSlope(const StaffLineRecord& line) { return Slope(line.leftX, line.leftY, line.rightX, line.rightY); }

int CentralMiddle(const StaffLineRecord& line) { return (line.centralLeft + line.centralRight) / 2; }

// SLOPE x DX / 1024 rounded to the nearest, halves away from zero.
int SlopeRise(int slope, int dx) {
    // The doubled product makes room for rounding: slope 20 over 300 columns gives 12000, and
    // (12000 + 1024) >> 11 is 6 for a true 5.86. The sign is put back afterwards, so rises and
    // falls round alike.
    const std::int64_t p = static_cast<std::int64_t>(slope) * 2 * dx;
    const int magnitude = static_cast<int>((std::llabs(p) + 1024) >> 11);
    return p < 0 ? -magnitude : magnitude;
}

void SetPoint(CandidateLine* line, int index, int x, int y) {
    line->w[index] = static_cast<std::int16_t>(x);
    line->w[index + 1] = static_cast<std::int16_t>(y);
}

}  // namespace

// Lays a line record out as a fresh four-point polyline: left end, both ends of the central extent
// at the line's y, right end. The slope is copied from the record, so callers that want it must
// have written line.slope first.
void CPageRecognizer::PutLineInSlot(CandidateLine* slot, const StaffLineRecord& line, int allowance) const {
    std::memset(slot, 0, sizeof *slot);
    // An end close to the central extent's end is pushed outwards by the allowance; an end that
    // already reaches well beyond it is kept. With allowance 12, leftX 100 and centralLeft 105,
    // the difference 5 is not above 6, so the point goes to 88. Its y stays leftY.
    const int left = line.centralLeft - line.leftX > allowance / 2 ? line.leftX : line.leftX - allowance;
    const int right = line.rightX - line.centralRight > allowance / 2 ? line.rightX : line.rightX + allowance;
    slot->w[0] = CandidateLine::kFreshFirst;
    slot->w[1] = CandidateLine::kFreshEnd;
    slot->w[3] = line.slope;
    SetPoint(slot, 18, left, line.leftY);
    SetPoint(slot, 20, line.centralLeft, line.y);
    SetPoint(slot, 22, line.centralRight, line.y);
    SetPoint(slot, 24, right, line.rightY);
}

// Looks for a line not in the list, from ROW down over about ROWS rows. A result below ROWS is the
// offset at which the trace succeeded, with the line in work->Line(1). A result of ROWS or more
// means no line, so callers must compare with ROWS and not with zero.
int CPageRecognizer::ProbeLineAt(int row, int rows, int m, int b, StaffLineList* work) {
    *work = StaffLineList{};
    // The list is emptied beforehand because a positive count in its header is the sign of
    // success. A negative trace result gives up at once; otherwise it tells how many further rows
    // can be skipped, which may carry the scan past ROWS.
    int scanned = 0;
    while (scanned < rows) {
        const int result = TraceLongRun(row + scanned, work, m, b);
        if (result < 0) return rows;
        if (work->header.count > 0) return scanned;
        scanned += result + 1;
    }
    return scanned;
}

// Grows a candidate downwards from list lines A and A + 1, then probes the page for more lines
// above and below. Returns the number of list lines used, not counting probed ones, or 0 with the
// candidate cleared. It also writes the slope of the list records it examines.
int CPageRecognizer::BuildStaveCandidate(int /*mode*/, int a, StaveCandidate* candidate,
                                         StaffLineList* lines) {
    std::memset(candidate, 0, sizeof *candidate);
    const int n = lines->Lines();
    if (a < 1 || a + 1 > n) return 0;
    auto fail = [&] {
        std::memset(candidate, 0, sizeof *candidate);
        return 0;
    };
    const int dpiUnit = resolution_ >> 6;
    // The accepted range of gaps starts wide. With resolution 300, spacing 25 and second spacing
    // 20, dpiUnit and tol are 4, so minGap is 20 and maxGap is max(29, 44) = 44.
    int minGap = lines->header.secondSpacing != 0 ? lines->header.secondSpacing : lines->header.mergeDistance;
    const int tol = std::max(3, dpiUnit);
    int maxGap = std::max(lines->header.spacing + tol, dpiUnit + 2 * minGap);

    // the dominant gap between the left ends of the lines from A on
    struct Cluster {
        int centre, count;
    };
    Cluster clusters[20];
    int clusterCount = 0;
    for (int k = a; k < n; ++k) {
        const int gap = lines->Line(k + 1).leftY - lines->Line(k).leftY;
        int c = 0;
        while (c < clusterCount && std::abs(gap - clusters[c].centre) > unit_) ++c;
        if (c < clusterCount) {
            // the running mean, rounded
            const int count = ++clusters[c].count;
            // The added count / 2 rounds the mean: centre 20 joined by gap 23 becomes (20 + 1 +
            // 23) / 2 = 22.
            clusters[c].centre = (clusters[c].centre * (count - 1) + count / 2 + gap) / count;
        } else {
            clusters[clusterCount++] = {gap, 1};
        }
        // Five agreeing gaps settle the matter, and a gap of twice maxGap lies beyond the stave.
        // Stopping at 20 clusters also keeps the array from overflowing.
        if (clusters[c].count > 4 || gap >= 2 * maxGap || clusterCount == 20) break;
    }
    int best = -1;
    for (int c = 0; c < clusterCount; ++c)
        if (best < 0 || clusters[c].count > clusters[best].count) best = c;
    // Four agreeing gaps are what five evenly spaced lines give, so such a cluster is trusted to
    // narrow the range. It can lower maxGap or raise minGap but not widen either; on equal counts
    // the earlier cluster wins.
    if (best >= 0 && clusters[best].count > 3) {
        const int g = clusters[best].centre;
        maxGap = std::min(maxGap, g + unit_);
        if (g - unit_ >= minGap) minGap = g - unit_;
    }

    StaffLineRecord& first = lines->Line(a);
    StaffLineRecord& second = lines->Line(a + 1);
    const int slopeA = LineSlope(first), slopeB = LineSlope(second);
    // A slope of 64 is a rise of 1 in 16. The two starting lines must both be flatter than that,
    // and nearly parallel: the tolerance is larger when their ends lie far apart.
    if (std::abs(slopeA) >= 64 || std::abs(slopeB) >= 64) return fail();
    first.slope = static_cast<std::int16_t>(slopeA);
    second.slope = static_cast<std::int16_t>(slopeB);
    const int slopeTolerance = std::abs(first.leftX - second.leftX) > 4 * sixth_ ||
                                       std::abs(first.rightX - second.rightX) > 4 * sixth_
                                   ? 9
                                   : 5;
    if (std::abs(slopeA - slopeB) >= slopeTolerance) return fail();
    // This mean slope stays fixed for the whole run; later lines are compared with it, not with
    // their neighbour.
    const int slope = (slopeA + slopeB) / 2;

    // Starting at slot 4 leaves slots 1 to 3 free for lines probed above the first one.
    int nextSlot = 4;
    auto put = [&](const StaffLineRecord& line, int source) {
        CandidateLine& slot = candidate->Slot(nextSlot++);
        PutLineInSlot(&slot, line, sixth_);
        // The source index is set after PutLineInSlot, which clears the whole slot.
        slot.w[2] = static_cast<std::int16_t>(source);
    };
    put(first, a);
    put(second, a + 1);
    // The lines may have been measured at different columns, so the rise between their middles is
    // taken out. With y 100 and 122, middles 300 columns apart and slope 10, the rise is 3 and the
    // gap 19.
    int gapI = second.y - first.y - SlopeRise(slope, CentralMiddle(second) - CentralMiddle(first));
    if (gapI < minGap || gapI > maxGap + (unit_ + 2) / 4) return fail();
    int used = 2;
    int prev = a + 1;
    StaffLineList work;
    // One pass can fill two slots, a probed line and the listed one, so the last pass must start
    // at slot 13 at the latest to stay within slot 14.
    for (int j = a + 2; j <= n && nextSlot <= 13; ++j) {
        StaffLineRecord& line = lines->Line(j);
        const StaffLineRecord& before = lines->Line(prev);
        const int gap = line.y - before.y;
        // The list runs from the top down, so once a line is well over two gaps below the last
        // accepted one, the later ones are too.
        if (gap > minGap / 4 + 2 * gapI) break;
        const int slopeJ = LineSlope(line);
        if (std::abs(slopeJ) >= 64) break;
        line.slope = static_cast<std::int16_t>(slopeJ);
        const int c = SlopeRise(slope, CentralMiddle(line) - CentralMiddle(before));
        // The ordinary case: parallel and one gap away. The gap then follows the page by
        // averaging: 20 met by a corrected 22 becomes 21.
        if (std::abs(slopeJ - slope) <= 15 && std::abs(gap - c - gapI) <= minGap / 4 + 1) {
            gapI = (gap - c + gapI) / 2;
        } else if (std::abs(gap - c - 2 * gapI) > minGap / 4 + 2) {
            // Neither one nor two gaps away, or one gap away with a different slope. A looser test
            // on the uncorrected distance gives the line a second chance; a line failing it is
            // skipped and PREV stays, so the next one is still measured from the last accepted
            // line.
            if (std::abs(gap - gapI) > minGap / 2 + 1) continue;
            gapI = (gap + gapI - c) / 2;
        } else {
            // two gaps away: one line is missing between them
            const int rows = minGap / 2 + 1;
            // The probe starts a quarter of minGap above the expected row and covers about half of
            // minGap, so the expected row lies in the middle.
            if (ProbeLineAt(before.y + gapI - minGap / 4, rows, sixth_, Width() / 2, &work) < rows) {
                put(work.Line(1), 0);
                // The span covers two gaps, and the old gap is averaged in as a third: (41 + 20) /
                // 3 = 20.
                gapI = (gap - c + gapI) / 3;
            } else {
                // Nothing was found between, so the line is taken only if it can still pass for
                // the next one. With minGap 16, gap 20 and a corrected distance of 40, the excess
                // 20 is above 9 and the line is skipped.
                if (gap - c - gapI > minGap / 2 + 1) continue;
                gapI = (gap - c + gapI) / 2;
            }
        }
        put(line, j);
        ++used;
        prev = j;
    }
    candidate->header.spacing = static_cast<std::int16_t>(gapI);
    // Only the two starting lines were placed. The failure also wipes the spacing just stored.
    if (nextSlot == 6) return fail();
    candidate->header.firstSlot = 4;
    candidate->header.endSlot = static_cast<std::int16_t>(nextSlot);

    // lines above and below that the list does not hold
    const int rows = minGap / 2 + 2;
    // Works upwards from the topmost line and stops at the first miss, so the slots in use stay
    // contiguous. firstSlot moves only after its slot is filled, and word 2 stays 0 as the mark of
    // a probed line.
    for (int k = 3; k >= 1; --k) {
        const int row = candidate->Slot(k + 1).Y(1) - minGap / 4 - gapI;
        if (row < unit_ || ProbeLineAt(row, rows, sixth_, Width() / 2, &work) >= rows) break;
        PutLineInSlot(&candidate->Slot(k), work.Line(1), sixth_);
        candidate->header.firstSlot = static_cast<std::int16_t>(k);
    }
    // The same downwards, up to slot 10, with a check that the search rows stay on the page.
    for (int k = candidate->header.endSlot; k <= 10; ++k) {
        const int row = gapI + candidate->Slot(k - 1).Y(1) - minGap / 4;
        if (row + minGap + 4 > Height() || ProbeLineAt(row, rows, sixth_, Width() / 2, &work) >= rows) break;
        PutLineInSlot(&candidate->Slot(k), work.Line(1), sixth_);
        candidate->header.endSlot = static_cast<std::int16_t>(k + 1);
    }
    if (used < 3) return fail();
    return used;
}

// Groups the line ends of one side by x and keeps the two outermost groups. A group keeps the x of
// the line that founded it. On the left its slot is the last line that joined; on the right it
// stays the founding line.
void CPageRecognizer::ClusterLineEnds(StaveCandidate* candidate, int side) const {
    const int t = (unit_ + 1) / 2 + 1;
    EndCluster c[2];
    const bool left = side == 0;
    // These starting values lie at the inner extreme, so the first real end displaces them.
    c[0].x = c[1].x = left ? 32767 : 0;
    for (int k = candidate->header.firstSlot; k < candidate->header.endSlot; ++k) {
        const CandidateLine& line = candidate->Slot(k);
        const int e = left ? line.FirstX() : line.LastX();
        const std::int16_t slot = static_cast<std::int16_t>(k);
        const std::int16_t x = static_cast<std::int16_t>(e);
        if (std::abs(e - c[0].x) < t) {
            ++c[0].lines;
            if (left) c[0].slot = slot;
        } else if (std::abs(e - c[1].x) < t) {
            ++c[1].lines;
            if (left) c[1].slot = slot;
        } else if (left ? e < c[0].x - t : e > c[0].x + t) {
            // A new outermost end pushes the old first group into second place. For left ends 100,
            // 102, 80 with unit_ 4, t is 3: 102 joins 100, then 80 founds the first group and 100
            // with its two lines becomes the second.
            c[1] = c[0];
            c[0] = EndCluster{x, 1, slot, 0};
        } else if (left ? e < c[1].x - t : e > c[1].x + t) {
            c[1] = EndCluster{x, 1, slot, 0};
        }
    }
    EndCluster* out = left ? candidate->header.left : candidate->header.right;
    out[0] = c[0];
    out[1] = c[1];
}

int CPageRecognizer::TrimStaveCandidate(StaveCandidate* candidate, int mode) const {
    CandidateHeader& h = candidate->header;
    // Drops outer lines, the shorter one first, until five remain. Equal lengths remove both while
    // more than seven are left, and otherwise the bottom one. Only the header's slot range
    // changes.
    while (h.endSlot - h.firstSlot > 5) {
        const CandidateLine& top = candidate->FirstLine();
        const CandidateLine& bottom = candidate->LastLine();
        const int a = top.LastX() - top.FirstX(), b = bottom.LastX() - bottom.FirstX();
        if (a == b && h.endSlot - h.firstSlot > 7) {
            ++h.firstSlot;
            --h.endSlot;
        } else if (a < b) {
            ++h.firstSlot;
        } else {
            --h.endSlot;
        }
    }
    if (mode == 0) return h.endSlot - h.firstSlot;

    const int f = h.spacing;
    const int width = Width();
    // A virtual line one spacing from SOURCE (its first four points, ys moved by SHIFT).
    auto virtualLine = [&](const CandidateLine& source, CandidateLine* out, int shift) {
        int xs[4], ys[4];
        for (int p = 0; p < 4; ++p) {
            xs[p] = source.X(p);
            ys[p] = source.Y(p) + shift;
        }
        std::memset(out, 0, sizeof *out);
        out->w[0] = CandidateLine::kFreshFirst;
        out->w[1] = CandidateLine::kFreshEnd;
        const int low = *std::min_element(ys, ys + 4), high = *std::max_element(ys, ys + 4);
        // A nearly level source gives a short line around the middle of the page. A more uneven
        // one keeps its inner points and gets flat ends one unit_ beyond them.
        if (high - low <= unit_) {
            xs[0] = width / 2 - 2 * f;
            xs[1] = width / 2 - f;
            xs[2] = width / 2 + f;
            xs[3] = width / 2 + 2 * f;
        } else {
            xs[0] = xs[1] - unit_;
            ys[0] = ys[1];
            xs[3] = xs[2] + unit_;
            ys[3] = ys[2];
        }
        for (int p = 0; p < 4; ++p) SetPoint(out, 18 + 2 * p, xs[p], ys[p]);
    };
    int top = h.firstSlot;
    // Adds up to one line above and one below per pass, so four lines become six and then eight.
    while (h.endSlot - top < 7) {
        bool added = false, lowered = false;
        if (top <= 1) {
            // Slot 1 has nothing above it, so TOP alone goes on counting. The returned number can
            // therefore exceed the number of slots in use.
            --top;
            lowered = true;
        } else if (candidate->FirstLine().Y(1) - f > unit_) {
            virtualLine(candidate->FirstLine(), &candidate->Slot(h.firstSlot - 1), -f);
            --h.firstSlot;
            top = h.firstSlot;
            added = lowered = true;
        }
        if (h.endSlot < 12 && candidate->LastLine().Y(1) + f < Height() - unit_) {
            virtualLine(candidate->LastLine(), &candidate->Slot(h.endSlot), f);
            ++h.endSlot;
            added = true;
        }
        if (!added && !lowered) break;
    }
    return h.endSlot - top;
}

// Tries to carry one end of a polyline further outwards along the ink. SEGMENT holds two points;
// SIDE is 0 when the first is the outer end and 2 when the second is. Returns 1 with the new end
// in X and Y, or 0 with both untouched.
int CPageRecognizer::FollowLineEnd(const std::int16_t* segment, int side, int mode, int* x, int* y) {
    const bool left = side == 0;
    const int endX = segment[side], endY = segment[side + 1];
    const int innerX = segment[2 - side], innerY = segment[3 - side];
    const int out = left ? -1 : 1;
    const int rows = resolution_ / 32 - resolution_ / 128;
    const int beyond = resolution_ / 64;
    int ex[2], ey[2];
    // Both copies start from the old end and its row, and carry their progress from row to row, so
    // a sloping line can be followed in steps.
    for (int copy = 0; copy < 2; ++copy) {  // 0 upwards, 1 downwards
        int cx = endX, cy = endY;
        for (int step = 0; step < rows; ++step) {
            const int row = endY + (copy ? step : -step);
            if (row < 0 || row >= Height()) break;
            const std::int16_t* record = rle_.FindRow(row);
            // Each accepted move gains more than BEYOND columns, so the loop ends. After a move
            // the probing restarts at the new end; the further ahead it looks, the longer the run
            // it generally demands.
            for (bool moved = true; moved;) {
                moved = false;
                for (int k = 0; k < 4 && !moved; ++k) {
                    const int offsets[4] = {0, sixth_ / 8, sixth_ / 2, sixth_};
                    const int need[4] = {beyond, sixth_ / 2, sixth_ / 2, sixth_};
                    int end = 0;
                    const int at = cx + out * offsets[k];
                    const int length = k == 0 ? RunAt(record, at, &end) : BridgedRunAt(record, at, &end);
                    const int reach = left ? end - length : end;
                    if (length > need[k] && (left ? reach < cx - beyond : reach > cx + beyond)) {
                        cx = reach;
                        cy = row;
                        moved = true;
                    }
                }
            }
        }
        ex[copy] = cx;
        ey[copy] = cy;
    }
    const int v = Slope(innerX, innerY, endX, endY);
    bool acceptable[2];
    for (int copy = 0; copy < 2; ++copy) {
        // A new end within unit_ of the inner point gives no usable slope, so 4095 stands in and
        // normally fails the comparison below.
        const int w = std::abs(ex[copy] - innerX) <= unit_ ? 4095 : Slope(innerX, innerY, ex[copy], ey[copy]);
        const int moved = std::abs(ex[copy] - endX);
        const int far = mode == 1 ? 2 * sixth_ : sixth_;
        // The step from the old end must itself run like a line: over a short step the slope to
        // the far inner point hardly changes, whatever the step's own rise (a brace, a stem).
        const bool lineLike = std::abs(ey[copy] - endY) <= 1 + moved / 48;
        acceptable[copy] = lineLike && (std::abs(w - v) < 15 || (std::abs(w - v) < 63 && moved > far));
    }
    auto further = [&](int a, int b) { return left ? ex[a] < ex[b] : ex[a] > ex[b]; };
    int winner = -1;
    // If both directions are acceptable the further one wins, and a tie goes downwards. A single
    // acceptable one must also reach further than the refused one.
    if (acceptable[0] && acceptable[1])
        winner = further(0, 1) ? 0 : 1;
    else if (acceptable[0] && further(0, 1))
        winner = 0;
    else if (acceptable[1] && further(1, 0))
        winner = 1;
    // An unchanged end counts as failure, which is what ends the retries in FollowLineEnds.
    if (winner < 0 || (ex[winner] == endX && ey[winner] == endY)) return 0;
    *x = ex[winner];
    *y = ey[winner];
    return 1;
}

void CPageRecognizer::FollowLineEnds(StaveCandidate* candidate, int mode, int side) {
    const bool left = side == 0;
    for (int k = candidate->header.firstSlot; k < candidate->header.endSlot; ++k) {
        CandidateLine& line = candidate->Slot(k);
        if (left && line.FirstX() <= resolution_ / 64 + resolution_ / 128) continue;
        for (int tries = 0; tries < 9; ++tries) {
            int x = 0, y = 0;
            // Taken afresh on each try, since the previous one may have moved the end or changed
            // the point range.
            const std::int16_t* segment = left ? &line.w[line.w[0]] : &line.w[line.w[1] - 4];
            if (!FollowLineEnd(segment, left ? 0 : 2, mode, &x, &y)) break;
            if (!left) {
                // A clear step becomes a new point while the slot has room; a small one, or a full
                // slot, just moves the last point.
                if (std::abs(x - line.LastX()) >= unit_ && line.w[1] < CandidateLine::kWords) {
                    SetPoint(&line, line.w[1], x, y);
                    line.w[1] = static_cast<std::int16_t>(line.w[1] + 2);
                } else {
                    SetPoint(&line, line.w[1] - 2, x, y);
                }
                continue;
            }
            const int x0 = line.X(0), y0 = line.Y(0), x1 = line.X(1), y1 = line.Y(1);
            bool inFront = false;
            // A point goes in front only while w[0] is above 4, the first word of the reserve. The
            // two comparisons of x1 keep the divisions below from dividing by zero.
            if (!(x >= x0 - sixth_ && std::abs(y0 - y) < unit_) && line.w[0] > 4 && x1 != x0 && x1 != x) {
                const double s = static_cast<double>(y1 - y0) / (x1 - x0);
                const double q = static_cast<double>(y0 - y) / (x1 - x);
                // True when q lies strictly between 0 and 2s, that is, when it leans the same way
                // as the first segment. A level segment has s = 0, so its end is moved instead.
                inFront = std::fabs(s) > std::fabs(s - q);
            }
            if (inFront) line.w[0] = static_cast<std::int16_t>(line.w[0] - 2);
            SetPoint(&line, line.w[0], x, y);
        }
    }
}
