// Staff-line detection: the long horizontal lines crossing the middle of the page, traced to
// their ends along the row runs and filtered into the list the stave builder reads.
#include <algorithm>
#include <cstdlib>

#include "recognition/driver/page_recognizer.h"

namespace {

// The runs of a row record (the closing pair of length 0 left out).
struct RowRuns {
    // A null record gives no runs. The first word is read as unsigned, so a length above 32767
    // still counts right.
    explicit RowRuns(const std::int16_t* record) {
        if (!record) return;
        pairs = record + kRunRecordHeader;
        count = (static_cast<std::uint16_t>(record[0]) - kRunRecordHeader) / 2;
        while (count > 0 && pairs[2 * count - 2] >= pairs[2 * count - 1]) --count;
    }
    int Start(int i) const { return pairs[2 * i]; }
    int End(int i) const { return pairs[2 * i + 1]; }
    int Length(int i) const { return End(i) - Start(i); }
    // The first run ending beyond X (COUNT when none).
    int Find(int x) const {
        int lo = 0, hi = count;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (End(mid) > x)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    const std::int16_t* pairs = nullptr;
    int count = 0;
};

int RowInk(const std::int16_t* record) { return record ? record[2] : 0; }

}  // namespace

// Returns the length of the run holding X, or 0 in a gap, and sets END to where that run or gap
// stops. On a run from 40 to 60, X = 50 gives 20 with END 60; X = 30 in the gap before it gives 0
// with END 40.
int CPageRecognizer::RunAt(const std::int16_t* row, int x, int* end) const {
    const RowRuns runs(row);
    const int width = Width();
    if (x >= width || runs.count == 0) {
        *end = width;
        return 0;
    }
    const int i = runs.Find(std::max(x, -1));
    if (i == runs.count) {
        *end = width;
        return 0;
    }
    if (x < runs.Start(i)) {
        *end = runs.Start(i);
        return 0;
    }
    *end = std::min(runs.End(i), width);
    return runs.Length(i);
}

// Like RunAt, but joins short runs across small gaps, so that END minus the result is the start of
// the joined stretch. With resolution_ 300 the limits are 37, 18 and 9: in mid-row, a run of 20
// with a run of 10 ending 6 columns before it, and nothing near on the right, gives 36.
int CPageRecognizer::BridgedRunAt(const std::int16_t* row, int x, int* end) const {
    const RowRuns runs(row);
    const int width = Width();
    const int a = resolution_ / 8, a2 = resolution_ / 16, a4 = resolution_ / 32;
    *end = width;
    if (x >= width || runs.count == 0) return 0;
    const int i = runs.Find(std::max(x, -1));
    if (i == runs.count) return 0;
    const bool inGap = x < runs.Start(i);
    if (i < 2 && (!inGap || i == 1)) {
        // the first two runs and the gap between them: no bridging
        if (inGap) {
            *end = runs.Start(i);
            return 0;
        }
        *end = std::min(runs.End(i), width);
        return runs.Length(i);
    }
    if (inGap) {
        *end = runs.Start(i);
        if (i == 0 || runs.count - i < 2) return 0;  // before the first run, or near the row's end
        const int left = i - 1, gap = runs.Start(i) - runs.End(left);
        const int lenL = runs.Length(left), lenR = runs.Length(i);
        if (gap < a4 && lenL >= 2 * gap && lenR >= 2 * gap && lenL + lenR >= 3 * gap) {
            *end = std::min(runs.End(i), width);
            return runs.End(i) - runs.Start(left);
        }
        return 0;
    }
    const int len = runs.Length(i);
    *end = std::min(runs.End(i), width);
    if (len > a || runs.count - 1 - i < 2) return len;
    int first = i, last = i;
    int ink = len, gaps = 0;
    // to the left
    const int gapL = runs.Start(i) - runs.End(i - 1), lenP = runs.Length(i - 1);
    if (gapL < a2 && gapL < 2 * len && !(gapL >= 2 * lenP)) {
        first = i - 1;
        ink += lenP;
        gaps += gapL;
        const int gapLL = runs.Start(i - 1) - runs.End(i - 2);
        if (lenP >= a2 && gapLL < a2 && gapLL < 2 * lenP) {
            first = i - 2;
            ink += runs.Length(i - 2);
            gaps += gapLL;
        }
    }
    // to the right
    const int gapR = runs.Start(i + 1) - runs.End(i), lenN = runs.Length(i + 1);
    if (gapR < a4 && gapR < 2 * len && gapR < 2 * lenN) {
        last = i + 1;
        ink += lenN;
        gaps += gapR;
        const int gapRR = runs.Start(i + 2) - runs.End(i + 1), lenNN = runs.Length(i + 2);
        if (lenNN >= a2 && gapRR < 2 * lenN && gapRR < a2 && gapRR < 2 * lenNN) {
            last = i + 2;
            ink += lenNN;
            gaps += gapRR;
        }
    }
    // Joining stands only when the ink outweighs the gaps; otherwise the run's own length and end
    // are returned.
    if (gaps >= ink) return len;
    *end = std::min(runs.End(last), width);
    return *end - runs.Start(first);
}

// Scans up to sixth_ / 8 rows from STARTROW for ink across the middle of the page, records at most
// one line, then probes outwards for its ends. C covers the central window of 2 * M columns, T
// adds M columns on both sides. With rows 200 to 203 qualifying and 204 failing, five were
// examined, 4 is returned and the caller goes on at 205. A full list is emptied and gives -1.
int CPageRecognizer::TraceLongRun(int startRow, StaffLineList* lines, int m, int b) {
    const int height = Height();
    const int rowLimit = startRow + (sixth_ >> 3);
    const int index = lines->header.count + 1;
    bool opened = false, offCentre = false;
    int examined = 0;
    for (int row = startRow; row < height && row < rowLimit; ++row) {
        ++examined;
        const std::int16_t* record = rle_.FindRow(row);
        if (!record) break;
        int c = RunOverlap(record, b, b + 2 * m);
        const int t = RunOverlap(record, b - m, b) + c + RunOverlap(record, b + 2 * m, b + 3 * m);
        bool qualifies = false;
        // A row counts when C exceeds half of the central window. Ink lying mostly to the sides
        // can qualify too, and once it has, T alone decides for the rows that follow.
        if (!offCentre && c > m) {
            qualifies = true;
        } else if (c <= m && t > m && t > 2 * c) {
            offCentre = true;
            qualifies = true;
        } else if (offCentre && t > m) {
            qualifies = true;
        }
        if (!qualifies) break;
        // The width is laid evenly about the centre as a first estimate: with m = 100, b = 400 and
        // c = 160 the line runs from 420 to 580.
        if (c <= m) c = t / 2;
        const int left = b + (2 * m - c) / 2, right = b + 2 * m - (2 * m - c) / 2;
        if (!opened) {
            if (index > StaffLineList::kMaxLines) {
                lines->header.count = 0;
                return -1;
            }
            opened = true;
            StaffLineRecord& line = lines->Line(index);
            line = StaffLineRecord{};
            line.leftX = line.centralLeft = static_cast<std::int16_t>(left);
            line.rightX = line.centralRight = static_cast<std::int16_t>(right);
            line.leftY = line.rightY = line.y = line.topY = static_cast<std::int16_t>(row);
        } else {
            StaffLineRecord& line = lines->Line(index);
            // The widest row gives the line its position, while topY stays at the first row.
            if (c > line.centralRight - line.centralLeft) {
                line.leftX = line.centralLeft = static_cast<std::int16_t>(left);
                line.rightX = line.centralRight = static_cast<std::int16_t>(right);
                line.leftY = line.rightY = line.y = static_cast<std::int16_t>(row);
            }
        }
    }
    // The row that ended the scan was examined: the caller goes on after it.
    const int result = std::max(0, examined - 1);
    if (!opened) return result;
    StaffLineRecord& line = lines->Line(index);
    const int probesLeft[3] = {b - unit_, b - m / 4, b - m / 2};
    const int probesRight[3] = {b + 2 * m + unit_, b + 2 * m + m / 4, b + 2 * m + m / 2};
    for (int row = startRow; row <= line.y + unit_ && row < height; ++row) {
        const std::int16_t* record = rle_.FindRow(row);
        for (const int* probes : {probesLeft, probesRight}) {
            int best = 0, bestEnd = 0;
            for (int k = 0; k < 3; ++k) {
                int end = 0;
                const int length = BridgedRunAt(record, probes[k], &end);
                if (length > best) {
                    best = length;
                    bestEnd = end;
                }
                if (best >= m) break;
            }
            // A stretch found from either side may move both ends, but only outwards.
            if (best <= m) continue;
            if (bestEnd - best < line.leftX) {
                line.leftX = static_cast<std::int16_t>(bestEnd - best);
                line.leftY = static_cast<std::int16_t>(row);
            }
            if (bestEnd > line.rightX) {
                line.rightX = static_cast<std::int16_t>(bestEnd);
                line.rightY = static_cast<std::int16_t>(row);
            }
        }
    }
    // A large enough positive product means both ends left the recorded rows in the same
    // direction. With y = topY = 100, ends at 104 and 103 and unit_ 4, it is 12 and the row
    // becomes 103.
    if ((line.leftY - line.y) * (line.rightY - line.topY) >= unit_)
        line.y = line.topY = static_cast<std::int16_t>((line.leftY + line.rightY) / 2);
    lines->header.count = static_cast<std::int16_t>(index);
    return result;
}

// Walks down the page, passing over rows with too little ink, and lets TraceLongRun consume a band
// at a time, so lines are added in the order of their first rows. In the bottom strip, rows over
// three quarters ink are passed over as well.
int CPageRecognizer::FindLongRuns(StaffLineList* lines) {
    const int width = Width(), height = Height();
    const int m = 2 * sixth_, b = width / 2 - m;
    const int full = width / 2 + width / 4;
    int row = 4 * unit_;
    while (row < 2 * unit_ + sixth_ && RowInk(rle_.FindRow(row)) > full) ++row;
    const int mainEnd = std::max(0, height - 2 * unit_ - sixth_);
    while (row < mainEnd) {
        if (RowInk(rle_.FindRow(row)) < sixth_) {
            ++row;
            continue;
        }
        const int rows = TraceLongRun(row, lines, m, b);
        if (rows < 0) return -1;
        row += rows + 1;
    }
    while (row < height - unit_) {
        const int ink = RowInk(rle_.FindRow(row));
        if (ink < sixth_ || ink > full) {
            ++row;
            continue;
        }
        const int rows = TraceLongRun(row, lines, m, b);
        if (rows < 0) return -1;
        row += rows + 1;
    }
    // While tracing, count is the index of the last line; here it goes one higher, the form in
    // which the later passes store it (kept + 1).
    if (lines->lines[0].rightX != 0) ++lines->header.count;
    lines->header.countCopy = lines->header.count;
    return lines->header.count;
}

// Moves one end outwards (SIDE 0 the left, any other the right) by two walks from the same start,
// over at most unit_ rows each. With sixth_ 50 and a left end at 300, a run from 180 to 260 is met
// by the probe at 250 and, being longer than 50, moves the end to 180; the same row is then probed
// again from there.
int CPageRecognizer::ExtendLineEnd(StaffLineRecord* line, int side) {
    const bool left = side == 0;
    const int startX = left ? line->leftX : line->rightX;
    const int startY = left ? line->leftY : line->rightY;
    const int out = left ? -1 : 1;
    const int height = Height();
    int bestX[2], bestY[2];
    for (int copy = 0; copy < 2; ++copy) {  // 0 upwards, 1 downwards
        int x = startX, y = startY, failed = 0;
        for (int step = 0, row = startY; step < unit_ && failed < 2 * unit_; ++step, row += copy ? 1 : -1) {
            if (row < 0 || row >= height) break;
            const std::int16_t* record = rle_.FindRow(row);
            for (bool moved = true; moved && failed < 2 * unit_;) {
                moved = false;
                const int offsets[3] = {0, sixth_ / 2, sixth_};
                for (int k = 0; k < 3; ++k) {
                    int end = 0;
                    const int length = RunAt(record, x + out * offsets[k], &end);
                    const int need = k < 2 ? sixth_ / 2 : sixth_;
                    const int reach = left ? end - length : end;
                    if (length > need && (left ? reach < x : reach > x)) {
                        x = reach;
                        y = row;
                        moved = true;
                        break;
                    }
                    // Misses add up over the whole walk and are not reset by a move, which ends a
                    // walk early in blank surroundings.
                    ++failed;
                }
            }
        }
        bestX[copy] = x;
        bestY[copy] = y;
    }
    // The walk that got further wins, the downward one on a tie.
    const int winner = left ? (bestX[0] < bestX[1] ? 0 : 1) : (bestX[0] > bestX[1] ? 0 : 1);
    const bool moved = bestX[0] != startX || bestX[1] != startX;
    if (left) {
        line->leftX = static_cast<std::int16_t>(bestX[winner]);
        line->leftY = static_cast<std::int16_t>(bestY[winner]);
    } else {
        line->rightX = static_cast<std::int16_t>(bestX[winner]);
        line->rightY = static_cast<std::int16_t>(bestY[winner]);
    }
    return moved ? 1 : 0;
}

// Bit 0 of FLAGS extends the right ends, bit 1 the left ones. The mean length is renewed only if
// some end moved.
int CPageRecognizer::ExtendLineEnds(StaffLineList* lines, int flags) {
    int moved = 0;
    for (int i = 1; i <= lines->Lines(); ++i) {
        StaffLineRecord& line = lines->Line(i);
        if (flags & 1) moved |= ExtendLineEnd(&line, 2);
        if (flags & 2) moved |= ExtendLineEnd(&line, 0);
    }
    if (moved) lines->header.meanLength = static_cast<std::int16_t>(lines->MeanLength());
    return moved;
}

// Packs the lines longer than LIMIT to the front in their order. kept never passes i, so no record
// is overwritten before it is read.
void CPageRecognizer::DropShortLines(StaffLineList* lines, int limit) {
    int kept = 0;
    for (int i = 1; i <= lines->Lines(); ++i)
        if (lines->Line(i).Length() > limit) lines->Line(++kept) = lines->Line(i);
    for (int i = kept + 1; i <= lines->Lines(); ++i) lines->Line(i) = StaffLineRecord{};
    lines->header.count = static_cast<std::int16_t>(kept > 0 ? kept + 1 : 0);
}

// Groups the distances between neighbouring lines, both longer than a quarter of the page width,
// and returns about three quarters of the commonest one: 20 gives 20 - 22 / 4 = 15. The result is
// 0 when no pair qualifies.
int CPageRecognizer::EstimateMergeDistance(const StaffLineList& lines) const {
    struct Cluster {
        int centre, count;
    };
    Cluster clusters[20];
    int n = 0;
    const int quarter = Width() / 4;
    for (int i = 1; i < lines.Lines() && n < 20; ++i) {
        const StaffLineRecord& upper = lines.Line(i);
        const StaffLineRecord& lower = lines.Line(i + 1);
        if (upper.Length() <= quarter || lower.Length() <= quarter) continue;
        const int e = ((lower.leftY + lower.rightY) - (upper.leftY + upper.rightY)) / 2;
        // Two records of one slanted line lie up to a tracing's rows apart: no staff spacing.
        if (e <= std::max<int>(unit_, sixth_ >> 3) || e >= resolution_ / 8) continue;
        int k = 0;
        while (k < n && std::abs(e - clusters[k].centre) > (unit_ + 1) / 2) ++k;
        if (k < n) {
            ++clusters[k].count;
            clusters[k].centre = (clusters[k].centre + e + 1) / 2;
        } else {
            clusters[n++] = {e, 1};
        }
    }
    if (n == 0) return 0;
    // After sorting, the strict comparison below gives a tie to the smaller distance.
    std::stable_sort(clusters, clusters + n,
                     [](const Cluster& a, const Cluster& b) { return a.centre < b.centre; });
    int best = 0;
    for (int k = 1; k < n; ++k)
        if (clusters[k].count > clusters[best].count) best = k;
    const int centre = clusters[best].centre;
    return centre - (centre + 2) / 4;
}

// Folds records of the same staff line into the longest of them. Each line is compared with the
// last one kept and a negative distance scores 0, so the list must run from top to bottom. Without
// a measured spacing the limit comes from the resolution.
int CPageRecognizer::MergeDuplicateLines(StaffLineList* lines) {
    const int d0 = EstimateMergeDistance(*lines);
    int d;
    if (d0 != 0) {
        lines->header.mergeDistance = static_cast<std::int16_t>(d0);
        d = d0 - unit_;
    } else {
        const int dpi = resolution_;
        int c = -2;
        if (dpi > 512)
            c = (dpi >> 6) & ~7;
        else if (dpi > 305)
            c = (dpi >> 6) & ~3;
        else if (dpi > 205)
            c = 0;
        // At 300 dpi this is 2 + 9 - 0 = 11, at 600 dpi 4 + 18 - 8 = 14.
        d = (dpi >> 7) + (dpi >> 5) - c;
        lines->header.mergeDistance = static_cast<std::int16_t>(d);
    }
    const int n = lines->Lines();
    if (n == 0) return lines->header.count;
    const int near = std::max(5, d - d / 4);
    auto score = [&](int distance) { return distance >= d ? 2 : distance >= near ? 1 : 0; };
    int kept = 1;
    for (int i = 2; i <= n; ++i) {
        StaffLineRecord& k = lines->Line(kept);
        const StaffLineRecord& line = lines->Line(i);
        // Two of the three distances must reach D and the third at least NEAR. With d = 11 and
        // near = 9, distances 12, 12 and 9 score 5 and make a new line; 12, 9 and 9 score 4 and
        // are a duplicate.
        const int sum = score(line.leftY - k.leftY) + score(line.rightY - k.rightY) + score(line.y - k.y);
        if (sum < 5) {
            if (line.Length() > k.Length()) k = line;
        } else {
            lines->Line(++kept) = line;
        }
    }
    for (int i = kept + 1; i <= n; ++i) lines->Line(i) = StaffLineRecord{};
    lines->header.count = static_cast<std::int16_t>(kept + 1);
    return lines->header.count;
}

// Derives the usual line spacing from neighbouring pairs, then removes lines with no neighbour
// within a limit based on it. A pair joins a group only when its left, right and middle distances
// all lie within T of the group's centre.
int CPageRecognizer::DropIsolatedLines(StaffLineList* lines) {
    struct Cluster {
        int centre, count;
    };
    Cluster clusters[10];
    int n = 0;
    const int t = std::max<int>(3, unit_);
    const int lineCount = lines->Lines();
    for (int i = 1; i < lineCount; ++i) {
        const StaffLineRecord& a = lines->Line(i);
        const StaffLineRecord& b = lines->Line(i + 1);
        const int d1 = b.leftY - a.leftY, d2 = b.rightY - a.rightY, d3 = b.y - a.y;
        const int mean = (d1 + d2 + d3 + 1) / 3;
        int k = 0;
        while (k < n && !(std::abs(d1 - clusters[k].centre) <= t && std::abs(d2 - clusters[k].centre) <= t &&
                          std::abs(d3 - clusters[k].centre) <= t))
            ++k;
        if (k < n) {
            clusters[k].centre = (clusters[k].centre * clusters[k].count + mean) / (clusters[k].count + 1);
            ++clusters[k].count;
            continue;
        }
        // With all ten groups taken, the one with the fewest pairs makes room.
        if (n == 10) {
            int least = 0;
            for (int j = 1; j < n; ++j)
                if (clusters[j].count < clusters[least].count) least = j;
            std::copy(clusters + least + 1, clusters + n, clusters + least);
            --n;
        }
        clusters[n++] = {mean, 1};
    }
    int best = -1, second = -1;
    for (int k = 0; k < n; ++k)
        if (best < 0 || clusters[k].count >= clusters[best].count) best = k;
    for (int k = 0; k < n; ++k)
        if (k != best && (second < 0 || clusters[k].count >= clusters[second].count)) second = k;
    auto plausible = [&](int k) {
        return k >= 0 && clusters[k].count > 4 && unit_ < clusters[k].centre && clusters[k].centre < sixth_;
    };
    // A spacing needs at least five pairs and a centre strictly between unit_ and sixth_;
    // otherwise 0 is stored. The second is capped by the first, so it is 0 whenever the first is.
    lines->header.spacing = static_cast<std::int16_t>(plausible(best) ? clusters[best].centre : 0);
    lines->header.secondSpacing = static_cast<std::int16_t>(
        plausible(second) ? std::min<int>(lines->header.spacing, clusters[second].centre) : 0);

    // At resolution_ 300 with a spacing of 20 the limit is 18 + 37 = 55.
    const int limit = resolution_ / 16 + std::max<int>(lines->header.spacing, resolution_ / 8);
    // the lines kept, by index
    int keep[StaffLineList::kRecords];
    int kept = 0;
    int first = 1;
    while (first < lineCount && lines->Line(first + 1).y - lines->Line(first).y > limit) ++first;
    const int last = lineCount;
    // With limit 55 and lines at 100, 400, 420, 440 and 900, the scan starts at 400, and 900 goes
    // for want of a near line above: three stay. Records move only after this loop, so distances
    // are those of the untouched list.
    for (int i = first; i <= last; ++i) {
        const int y = lines->Line(i).y;
        const bool farAbove = i == first || y - lines->Line(i - 1).y > limit;
        const bool farBelow = i == last || lines->Line(i + 1).y - y > limit;
        if (i > first && i < last && farAbove && farBelow) continue;
        if (i == last && i > first && farAbove) continue;
        keep[kept++] = i;
    }
    // A single survivor has no partner within the limit, so the list is emptied.
    if (kept < 2) kept = 0;
    for (int k = 0; k < kept; ++k) lines->Line(k + 1) = lines->Line(keep[k]);
    for (int i = kept + 1; i <= lineCount; ++i) lines->Line(i) = StaffLineRecord{};
    lines->header.count = static_cast<std::int16_t>(kept > 0 ? kept + 1 : 0);
    return lines->header.count;
}
