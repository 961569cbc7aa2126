// The beam line record: its geometry, merging and the tracing of one stub at a stem side.
#include "recognition/stems/beam_line.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/driver/rle_image.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/stave_params.h"

// floor(v + 0.5): the same as adding a half and truncating for v >= 0, and exact integers stay
// exact below 0 too.
int RoundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The drop is rounded before the row is compared, so the result is whole pixels: for slope 0.4,
// the point (10, 7) against a line through (0, 2) gives |4 + 2 - 7| = 1.
int LineDistance(POINT point, POINT linePoint, double slope) {
    return std::abs(RoundHalfUp((point.x - linePoint.x) * slope) + linePoint.y - point.y);
}

void TLocBeamLine::Clear() {
    const ILocOwner* keep = owner;
    *this = TLocBeamLine(keep);
}

int TLocBeamLine::YAt(int x) const { return leftY + RoundHalfUp((x - leftX) * slope); }

// An end whose x stays put keeps its own y, even when that y lies off the slope; a moved end is
// placed on the line through the old left end. The old left point is copied first because leftY
// may change before rightY is computed.
void TLocBeamLine::SetExtent(int x1, int x2) {
    const int oldX = leftX, oldY = leftY;
    auto y = [&](int x) { return oldY + RoundHalfUp((x - oldX) * slope); };
    if (x1 != leftX) leftY = y(x1);
    if (x2 != rightX) rightY = y(x2);
    leftX = x1;
    rightX = x2;
}

void TLocBeamLine::SlopeFromEnds() {
    if (rightX != leftX) slope = double(rightY - leftY) / double(rightX - leftX);
}

bool TLocBeamLine::SameSlope(const TLocBeamLine& other) const { return std::fabs(slope - other.slope) < 0.9; }

// Slope and intercept are weighted by length, so the longer line dominates: lengths 30 and 10 with
// slopes 0.2 and 0.4 give 0.25. A line without length contributes nothing; if both have none, the
// other's values are taken. Call it before the ends change, since Length() reads them.
void TLocBeamLine::BlendSlope(const TLocBeamLine& other) {
    const int a = Length(), b = other.Length();
    const double w = a == 0 ? 0.0 : b == 0 ? 1.0 : double(a) / double(a + b);
    slope = (1 - w) * other.slope + w * slope;
    intercept = (1 - w) * other.intercept + w * intercept;
}

bool TLocBeamLine::IsRectInked(const RECT& rect, const CStaveParams& params) const {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // A strip of at most two columns or rows counts as inked without looking at the image.
    if (w <= 2 || h <= 2) return true;
    if (h > params.ImageHeight()) return false;  // more rows than the page holds: not inside it
    // TraceStub keeps its edge rows in this same track buffer 4, so neither may rely on its
    // contents across a call of the other.
    std::int16_t* perRow = params.GetTrackBuffer(4);
    Rect16 r;
    MakeRect16(&r, rect.left, rect.top, rect.right, rect.bottom);
    int minimum, maximum, mean;
    std::fill(perRow, perRow + h, std::int16_t(0));
    owner->Image().RowRunProfile(r, &minimum, &maximum, &mean, perRow);
    long ink = 0;
    for (int i = 0; i < h; ++i) ink += perRow[i];
    // About five eighths of the area must be ink: a 10 by 4 rectangle needs 25 of its 40 pixels.
    return ink >= (long(w) * h * 5 + 4) / 8;
}

void TLocBeamLine::Combine(const TLocBeamLine& left, const TLocBeamLine& right) {
    present = 0;
    if (!left.present && !right.present) return;
    // A lone stub is taken over as traced, so its ends may still be reversed and its thickness
    // negative until Normalize is called.
    if (!left.present || !right.present) {
        const ILocOwner* keep = owner;
        *this = left.present ? left : right;
        owner = keep;
        return;
    }
    if (!left.SameSlope(right)) return;
    // TraceStub puts the stem side in leftX and the far end in rightX, so a stub running left has
    // rightX < leftX. The sign of the thickness tells which edge was followed, and an upper edge
    // can't be joined to a lower one.
    const bool outwards = left.rightX < left.leftX && right.rightX > right.leftX;
    const bool sameSign = (left.thickness < 0) == (right.thickness < 0);
    if (!outwards || !sameSign) return;
    const ILocOwner* keep = owner;
    *this = left;
    owner = keep;
    // The blend comes before the ends are replaced, while Length() is still that of the left stub.
    BlendSlope(right);
    leftX = left.rightX, leftY = left.rightY;
    rightX = right.rightX, rightY = right.rightY;
    thickness = RoundHalfUp((left.thickness + right.thickness) / 2.0);
    lineCount = std::max(left.lineCount, right.lineCount);
    present = 1;
}

void TLocBeamLine::Normalize() {
    if (!present) return;
    if (rightX < leftX) {
        std::swap(leftX, rightX);
        std::swap(leftY, rightY);
    }
    if (thickness < 0) {
        // traced along the lower edge: the line is kept at the beam's first row
        const int up = thickness + 1;
        leftY = std::max(0, leftY + up);
        rightY = std::max(0, rightY + up);
        intercept += up;
        thickness = -thickness;
    }
}

// Expects both lines normalized, because the range tests read leftX as the smaller x and the
// thickness as positive. On success this line takes in the other, which is itself left unchanged;
// on 0 neither is altered.
int TLocBeamLine::TryMerge(const TLocBeamLine& other, int tolerance, const CStaveParams& params) {
    if (!(leftX <= other.rightX + tolerance && other.leftX <= rightX + tolerance)) return 0;
    if (!(std::max(leftY, rightY) + thickness >= std::min(other.leftY, other.rightY) &&
          std::max(other.leftY, other.rightY) + other.thickness >= std::min(leftY, rightY)))
        return 0;
    if (2 * thickness < other.thickness || 2 * other.thickness < thickness || !SameSlope(other)) return 0;
    const int m = 3 * thickness / 4 + 1;
    const POINT a{leftX, leftY}, b{rightX, rightY}, oa{other.leftX, other.leftY},
        ob{other.rightX, other.rightY};
    // Both lines are extended to the other's ends, so a short piece that crosses the long line at
    // an angle is rejected. A thickness of 8 allows a distance of 7 rows.
    if (LineDistance(oa, a, slope) > m || LineDistance(ob, a, slope) > m ||
        LineDistance(a, oa, other.slope) > m || LineDistance(b, oa, other.slope) > m)
        return 0;
    // a gap between them must be ink
    const TLocBeamLine* first = leftX <= other.leftX ? this : &other;
    const TLocBeamLine* second = first == this ? &other : this;
    if (second->leftX > first->rightX) {
        int x0 = first->rightX, x1 = second->leftX;
        // A narrow gap is widened to at least five columns, taking in some of both lines: a gap of
        // 2 grows by 2 on each side to 6. Without this, IsRectInked would accept gaps of one or
        // two columns untested.
        if (x1 - x0 < 5) {
            const int grow = (5 - (x1 - x0) + 1) / 2;
            x0 -= grow, x1 += grow;
        }
        const int top = std::min(first->rightY, second->leftY);
        const int bottom =
            std::max(first->rightY, second->leftY) + std::min(first->thickness, second->thickness);
        if (!IsRectInked(RECT{x0, top, x1, bottom}, params)) return 0;
    }
    const TLocBeamLine mine = *this;
    BlendSlope(other);
    if (other.leftX < mine.leftX) leftX = other.leftX, leftY = other.leftY;
    if (other.rightX > mine.rightX) rightX = other.rightX, rightY = other.rightY;
    thickness = RoundHalfUp((mine.thickness + other.thickness) / 2.0);
    lineCount = std::max(mine.lineCount, other.lineCount);
    present = 1;
    return 1;
}

// Moves the count by at most one when the total height fits another number of lines better. With a
// beam thickness of 10, two lines of 14 make 28, which is more than 20 + 5, so they become three
// lines of 9. The new thickness is positive, so a negative one should go through Normalize first.
void TLocBeamLine::CorrectLineCount(const CStaveParams& params) {
    const int b = params.BeamThickness();
    if (!present || lineCount < 2 || thickness == 0 || b <= 0) return;
    const int count = lineCount;
    const int total = count * std::abs(thickness);
    int changed = count;
    if (total + b / 2 < count * b)
        changed = std::max(1, count - 1);
    else if (count * b < total - b / 2)
        changed = std::min(4, count + 1);
    if (changed == count) return;
    lineCount = changed;
    thickness = (total + changed / 2) / changed;
}

namespace {

// The least-squares line through the points (X0 + i * DX, YS[i]) for i in [FROM, TO): false
// when it is degenerate.
bool FitLine(int x0, int dx, const std::int16_t* ys, int from, int to, double* slope, double* intercept) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = from; i < to; ++i) {
        const double x = x0 + double(i) * dx, y = ys[i];
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    // The determinant vanishes when all points share one x, as with a single column; the outputs
    // are then left untouched.
    const double det = n * sxx - sx * sx;
    if (std::fabs(det) < 1e-6) return false;
    *slope = (n * sxy - sx * sy) / det;
    *intercept = (sy - *slope * sx) / n;
    return true;
}

}  // namespace

// Follows one edge of the beam away from the stem, then derives line count, thickness and slope
// from the runs behind that edge. Since present is set last, a return of 0 leaves it 0, though
// other fields may already hold partial results.
int TLocBeamLine::TraceStub(int x, int y, int xLimit, int yLimit, CStaveParams& params) {
    Clear();
    leftX = x, leftY = y;
    std::int16_t* edges = params.GetTrackBuffer(4);
    if (!owner || !params.stave) return 0;
    const CRleImage& image = owner->Image();
    const int width = params.ImageWidth(), height = params.ImageHeight();
    const StaveRecord& stave = *params.stave;
    const int H = params.Height();
    const int T = stave.columnThreshold;
    const int b = std::max(1, params.BeamThickness());
    // the side limit gives only the direction: a stub is followed until it stops
    const int dx = xLimit >= x ? 1 : -1;
    const int dy = yLimit >= y ? 1 : -1;
    const int jump = RoundHalfUp(H / 8.0);
    const int thin = std::max({RoundHalfUp(3 * T / 10.0), RoundHalfUp(H / 16.0), RoundHalfUp(b / 2.0)});
    if (y < 0 || y >= height) return 0;

    // the ink run of COLUMN holding ROW, or the next one in the direction DIR: [*start, *end)
    auto inkRun = [&](int column, int row, int dir, int* start, int* end) {
        int s = row, e = row;
        if (image.FindColumnRun(column, &s, &e) == 0) {
            *start = s, *end = e;
            return true;
        }
        // a gap: the run beyond it
        int r = dir > 0 ? e : s - 1;
        if (r < 0 || r >= height) return false;
        s = e = r;
        if (image.FindColumnRun(column, &s, &e) != 0) return false;
        *start = s, *end = e;
        return true;
    };

    // 2. the edge, column by column: the first ink row going down, the last going up
    int n = 0, edge = y, move = 0;
    for (int column = x; column >= 0 && column < width && n < width; column += dx) {
        int s, e;
        if (!inkRun(column, edge, dy, &s, &e)) break;
        int next = dy > 0 ? s : e - 1;
        // a thin run on the way (a staff line touching the beam) is passed over
        for (int skip = 0; skip < 2 && e - s < thin; ++skip) {
            int s2, e2;
            if (!inkRun(column, dy > 0 ? e : s - 1, dy, &s2, &e2)) break;
            s = s2, e = e2;
            next = dy > 0 ? s : e - 1;
        }
        if (next < 0 || next >= height) break;
        // the first column's edge lies near the stem's end, every other near the one before
        const int m = next - edge;
        // Both the step and its change from the previous step are limited. With a jump of 5, a
        // step of +4 followed by -3 ends the stub, although each step alone would pass.
        if (std::abs(m) > jump || (n > 0 && std::abs(m - move) > jump)) break;
        move = m;
        edge = next;
        edges[n++] = static_cast<std::int16_t>(edge);
    }
    if (n < H / 3 || n == 0) return 0;

    // 4. thickness and line count from the run behind the edge
    const int a = std::min(4, (T + 3) / 5);
    const int shortest = std::max(9 * a / 5, 2 * stave.spacing / 5);
    int failures = 0, inRow = 0, cut = n;
    int tally[5] = {}, lengths[5] = {}, winner = 0;
    for (int i = 0; i < n; ++i) {
        const int column = x + i * dx;
        int s = edges[i], e = edges[i];
        int t = 0;
        if (image.FindColumnRun(column, &s, &e) == 0) t = e - s;
        if (t < shortest) {
            ++failures;
            // Three short columns in a row mark the end of the beam. If the third is i = 12, the
            // cut falls at 10, and those three no longer count as failures.
            if (++inRow == 3) {
                cut = i - 2;
                failures -= 3;
                break;
            }
            continue;
        }
        inRow = 0;
        // Turns the run height into a number of lines. For b = 10, heights 6 to 14 give one line
        // and 15 to 29 two; the second formula holds back three lines until 30, where plain
        // rounding would give them at 25.
        int u = (t + (t < b ? b / 3 + 1 : b / 2)) / b;
        if (u > 2) u = (3 * b + 4 * t) / (5 * b);
        if (u < 1 || u > 4) continue;
        ++tally[u];
        lengths[u] += t;
        // The first count to reach five columns wins and isn't displaced later, but the loop goes
        // on so that its mean height covers the remaining columns.
        if (!winner && tally[u] > 4) winner = u;
    }
    n = cut;
    if (n < H / 3 || n == 0 || failures > n / 16 || !winner) return 0;
    lineCount = winner;
    // The mean run height is shared among the lines: 20 columns totalling 440 with two lines give
    // 22 / 2 = 11.
    thickness = RoundHalfUp(double(lengths[winner]) / tally[winner]) / winner;
    if (thickness < 1) thickness = 1;

    // 5. the slope from windows of five columns, outliers left out
    double fitSlope = 0, fitIntercept = edges[0];
    bool fitted = false;
    if (n > 16) {
        double first = 0, low = 0, high = 0, sumSlope = 0, sumIntercept = 0;
        int accepted = 0, outliers = 0;
        for (int from = 0; from + 5 <= n; from += 2) {
            double s, c;
            if (!FitLine(x, dx, edges, from, from + 5, &s, &c)) continue;
            // A window's slope must lie within 1 of the first, lowest and highest accepted slopes.
            // Three outliers in a row end the scan, so what follows a bend doesn't affect the
            // average.
            if (accepted > 0 &&
                (std::fabs(s - first) > 1 || std::fabs(s - low) > 1 || std::fabs(s - high) > 1)) {
                if (++outliers == 3) break;
                continue;
            }
            outliers = 0;
            if (accepted == 0) first = low = high = s;
            low = std::min(low, s), high = std::max(high, s);
            sumSlope += s, sumIntercept += c;
            ++accepted;
        }
        if (accepted > 0) {
            fitSlope = sumSlope / accepted, fitIntercept = sumIntercept / accepted;
            fitted = true;
        }
    }
    if (!fitted) fitted = FitLine(x, dx, edges, 0, n, &fitSlope, &fitIntercept);
    if (!fitted) fitSlope = 0, fitIntercept = edges[0];
    slope = fitSlope;
    intercept = fitIntercept;
    // Up to four columns are dropped from the far end while the last edge lies too far from the
    // fitted line. The slope isn't fitted again, but the length is tested once more below.
    for (int k = 0; k < 4 && n > 1; ++k) {
        const int column = x + (n - 1) * dx;
        if (std::fabs(edges[n - 1] - (fitSlope * column + fitIntercept)) <= (b + 1) / 2) break;
        --n;
    }

    // 6. long enough; a long stub teaches the stave its beam thickness
    if (n < H / 3) return 0;
    // The sample is given while the thickness is still positive; the sign for a lower edge is set
    // afterwards.
    if (n > H / 2) params.AddWeightedSample(thickness, lineCount);

    // 7. the far end
    leftY = edges[0];
    rightX = x + (n - 1) * dx;
    // The far end is the rounded mean of the row predicted by the slope and the row actually
    // traced: from row 100, 41 columns at slope 0.1 predict 104, and a traced 106 gives 105. The
    // factor dx turns the slope round for a stub running left.
    rightY = (RoundHalfUp((n - 1) * slope * dx) + edges[n - 1] + leftY + 1) / 2;
    if (dy < 0) thickness = -thickness;
    present = 1;
    return 1;
}
