// A head try measured: the head's width estimated from the column profile, then the hollow-head
// and filled-head classifiers, each a fuzzy table of shape features.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "recognition/driver/fuzzy_score.h"
#include "recognition/stems/head_image.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"

namespace {

// Membership rows in the order weight, low, high, plateau low, plateau high.
FuzzyRow Row(double weight, double low, double plateauLow, double plateauHigh, double high, double value) {
    return FuzzyRow{weight, low, high, plateauLow, plateauHigh, value, 0};
}

bool Fits(int width, int tryWidth) { return 2 * width > tryWidth && width <= (3 * tryWidth - 1) / 2 + 1; }

}  // namespace

int CLocStem::EstimateFilledWidth(const int* profile, int count, int filledWidth, int height) {
    if (count <= 0) return 0;
    long sum = 0;
    for (int i = 0; i < count; ++i) sum += profile[i];
    const int mean = static_cast<int>(sum / count);
    const int level = std::min(mean, (height + 1) / 2 + 1);
    int i = std::min(count, filledWidth / 4);
    while (i < count && profile[i] >= level) ++i;
    int width = i;
    if (3 * width < 4 * filledWidth) {
        // a notch between two touching heads ends the head earlier
        const int from = (3 * filledWidth) / 4, to = std::min(count - 1, (5 * filledWidth) / 4);
        for (int c = std::max(from, 1); c <= to; ++c) {
            int lower = 0;
            for (int k = 1; k <= 3; ++k) {
                if (c - k >= 0 && profile[c] < profile[c - k]) ++lower;
                if (c + k < count && profile[c] < profile[c + k]) ++lower;
            }
            if (lower > 3) {
                width = std::min(width, c);
                break;
            }
        }
    }
    return width;
}

int CLocStem::EstimateHollowWidth(const int* profile, int count, int hollowWidth) {
    if (count <= 0) return 0;
    // the mean over the expected head: the paper beyond it does not lower the level
    const int span = std::clamp(hollowWidth, 1, count);
    long sum = 0;
    for (int i = 0; i < span; ++i) sum += profile[i];
    const int level = static_cast<int>(sum / span) - 1;
    // the drop into the hole comes early; the head ends at the first drop from 3/5 of the
    // expected width on. A short shallow dip that climbs back to the level is no end: where the
    // line fills a head's hole, it is the far stroke thinning as the outline turns
    auto dip = [&](int i) {
        for (int j = i; j < count && j <= i + std::max(2, hollowWidth / 5); ++j) {
            if (profile[j] >= level) return true;
            if (2 * profile[j] <= level) return false;
        }
        return false;
    };
    int width = count;
    for (int i = std::max(1, (3 * hollowWidth + 4) / 5); i < count; ++i)
        if (profile[i - 1] >= level && profile[i] < level && !dip(i)) {
            width = i;
            break;
        }
    // too wide: the head ends where the profile climbs into its neighbour. A rise that falls back
    // at once is the ring's own; a flat floor before the climb is the line running on alone
    // past the head, which ends where the floor starts
    if (2 * width >= 3 * hollowWidth)
        for (int i = std::max(1, (3 * hollowWidth) / 4); i < count; ++i)
            if (profile[i] > profile[i - 1] && (i + 1 == count || profile[i + 1] >= profile[i])) {
                int floor = i - 1;
                while (floor > 1 && profile[floor - 1] == profile[i - 1]) --floor;
                width = floor < i - 1 ? floor : i;
                break;
            }
    return width;
}

int CLocStem::TestHead(CLocNote& slot, int left, int step, const RECT& rect, CStaveParams& params,
                       const StemPatch* given, int shared) {
    const int W = rect.right - rect.left, E = rect.bottom - rect.top;
    slot.Clear();
    slot.left = left;
    slot.step = step;
    slot.head = rect;
    if (W <= 0 || E <= 0) return 0;
    std::unique_ptr<StemPatch> own;
    if (!given ||
        !given->Covers(RECT{rect.left - W - 3, rect.top - E, rect.right + W + 3, rect.bottom + E})) {
        own = std::make_unique<StemPatch>(owner->Image(), RECT{rect.left - 2 * W - 4, rect.top - E,
                                                               rect.right + 2 * W + 4, rect.bottom + E});
        given = own.get();
    }
    const StemPatch& patch = *given;
    // the column profile over the try widened away from the stem, smoothed, from the stem side
    const int widen = 3 * W / 4;
    const int from = left ? std::max<int>(0, rect.left - widen) : rect.left;
    const int to = left ? rect.right : std::min<int>(params.ImageWidth(), rect.right + widen);
    const int count = to - from;
    if (count <= 0) return 0;
    std::vector<int> raw(count), profile(count);
    for (int i = 0; i < count; ++i) raw[i] = patch.ColumnInk(from + i, rect.top, rect.bottom);
    for (int i = 0; i < count; ++i) {
        const int smooth = i > 0 ? (raw[i] + raw[i - 1]) / 2 : raw[i];
        profile[left ? count - 1 - i : i] = smooth;
    }

    int filledEstimate = EstimateFilledWidth(profile.data(), count, params.FilledWidth(), E);
    const int hollowEstimate = EstimateHollowWidth(profile.data(), count, params.HollowWidth());
    if (!Fits(filledEstimate, W)) filledEstimate = hollowEstimate;
    const int threshold = params.stave ? params.stave->columnThreshold : 0;
    auto cut = [&](int width) {
        RECT r = rect;
        if (left)
            r.left = r.right - width;
        else
            r.right = r.left + width;
        return r;
    };
    double best = 0;
    int bestWidth = 0, bestFilled = 0, met = 0;
    auto consider = [&](int width, bool filledTest) {
        if (!Fits(width, W)) return;
        const HeadImage image{patch, cut(width), left != 0, step, threshold, shared};
        int sides = 0;
        const double score =
            filledTest ? TestFilledHead(image, params) : TestHollowHead(image, params, &sides);
        met |= sides;
        if (score > best) best = score, bestWidth = width, bestFilled = filledTest;
    };
    auto measure = [&] {
        consider(hollowEstimate, false);
        consider(filledEstimate, true);
        if (best <= 0 && 6 * (hollowEstimate - filledEstimate) > E) consider(filledEstimate, false);
    };
    measure();
    // a hollow head whose outline runs into a head a third away on the same side of the stem
    // (a chord in thirds, the heads touching) shares its outline with it there
    if (best <= 0 && (met & ~shared) != 0) {
        int touching = shared;
        for (int side = 1; side <= 2; side <<= 1) {
            if (!(met & side) || (shared & side)) continue;
            const int other = side == 1 ? step + 2 : step - 2;
            // its try, or where it would be when the stem's tries stop short of it
            RECT there = rect;
            const int shift = side == 1 ? -(8 * E) / 7 : (8 * E) / 7;
            there.top += shift;
            there.bottom += shift;
            for (int i = 0; i < tryCount; ++i)
                if (tries[i].step == other && (tries[i].side == 0) == (left != 0)) there = tries[i].rect;
            CLocNote neighbour;
            if (TestHead(neighbour, left, other, there, params, &patch, 3 - side)) touching |= side;
        }
        if (touching != shared) {
            shared = touching;
            measure();
        }
    }
    if (best <= 0) return 0;
    slot.head = cut(bestWidth);
    slot.filled = bestFilled;
    slot.score = best;
    return 1;
}

double CLocStem::TestHollowHead(const HeadImage& img, CStaveParams& params, int* met) {
    const StemPatch& p = img.patch;
    const RECT& h = img.head;
    const int W = img.Width(), E = img.Height();
    if (W <= 1 || E <= 1) return 0;
    std::vector<int> column(W);
    for (int i = 0; i < W; ++i) column[i] = p.ColumnInk(h.left + i, h.top, h.bottom);

    // the ink of the middle three quarters, less the line through a head on a line
    double middle = 0;
    const int m0 = W / 8, m1 = W - W / 8;
    for (int i = m0; i < m1; ++i) middle += column[i] - (img.OnLine() ? (img.threshold + 3) / 10 : 0);
    middle = m1 > m0 ? middle / (m1 - m0) : 0;
    double halves[2] = {0, 0};
    for (int i = 0; i < W; ++i) halves[2 * i >= W] += column[i];
    halves[0] /= std::max(1, W / 2);
    halves[1] /= std::max(1, W - W / 2);
    const double small = std::min(halves[0], halves[1]), large = std::max(halves[0], halves[1]);

    // a stroke crossing the head's middle half from top to bottom: no hollow head (the gap
    // between a sharp's strokes, or between two sharps, on a line)
    for (int i = W / 4; i < W - W / 4; ++i)
        if (column[i] == E) return 0;
    // a row inked across the head and two pixels beyond it on both sides lies on a line
    auto lineAt = [&](int y) { return p.RowInk(y, h.left - 2, h.right + 2) >= W + 2; };
    // the line through a head on a line: its rows nearest the middle, at most a third of the head
    // thick (ledger lines are drawn thicker than staff lines)
    int lineTop = 0, lineBottom = 0;
    if (img.OnLine()) {
        const int centre = (h.top + h.bottom) / 2;
        for (int d = 0; d <= E / 4 && lineBottom == 0; ++d)
            for (const int y : {centre - d, centre + d})
                if (lineBottom == 0 && lineAt(y)) {
                    lineTop = y;
                    lineBottom = y + 1;
                    while (lineTop > h.top && lineAt(lineTop - 1)) --lineTop;
                    while (lineBottom < h.bottom && lineAt(lineBottom)) ++lineBottom;
                }
        if (3 * (lineBottom - lineTop) > E) lineTop = lineBottom = 0;
    }

    // rows that leave the head or stop short of its outer fifth; the line's rows do neither
    const int outer = img.leftOfStem ? h.left : h.right - 1, out = img.leftOfStem ? -1 : 1;
    const int stemEdge = img.leftOfStem ? h.right - 1 : h.left, mid = (h.left + h.right) / 2;
    const int fifth = std::max(1, W / 5);
    int stray = 0;
    for (int y = h.top; y < h.bottom; ++y) {
        bool leaves = p.Ink(outer, y) && p.Ink(outer + out, y) && p.Ink(outer + 2 * out, y) &&
                      p.Ink(outer + 3 * out, y);
        if (!leaves) {
            bool across = true;
            for (int x = mid; across && x != stemEdge - 4 * out; x -= out) across = p.Ink(x, y);
            leaves = across;
        }
        const int fl = img.leftOfStem ? h.left : h.right - fifth;
        // only the body rows, where a head is nearly its full width, must reach its outer fifth
        const bool body = 8 * (y - h.top) >= E && 8 * (y - h.top) < 7 * E;
        const bool reaches = !body || p.RowInk(y, fl, fl + fifth) > 0;
        if ((leaves || !reaches) && (y < lineTop || y >= lineBottom)) ++stray;
    }
    const FuzzyRow width =
        Row(1.0, 0.66, 0.75, 1.25, 1.5, params.HollowWidth() > 0 ? double(W) / params.HollowWidth() : 0);
    const FuzzyRow middleInk = Row(1.0, 0.2, 0.25, 0.75, 0.9, middle / E);
    const FuzzyRow balance = Row(1.0, 0.44, 0.66, 1.0, 1.0, large > 0 ? small / large : 0);
    const FuzzyRow strayRows = Row(1.0, 0, 0, 0.25, 0.33, double(stray) / E);
    // these four alone turn most candidates away, before the outline is followed
    FuzzyRow firstFour[5] = {width, middleInk, balance, strayRows, Row(0, 0, 0, 0, 0, 0)};
    if (FuzzyScore(firstFour, 5) < 0.75) return 0;

    // the outline, column by column
    const int reach = (3 * E + 4) / 8;
    int firstInked = -1;
    for (int i = 0; i < W && firstInked < 0; ++i)
        if (column[i] > 0) firstInked = i;
    // staff and ledger lines run across the head and beyond it on both sides: not its outline
    const int y0 = h.top - reach - 3, y1 = h.bottom + reach + 3;  // rows the outline may visit
    std::vector<char> lineRow(y1 - y0, 0);
    for (int y = y0; y < y1; ++y) lineRow[y - y0] = lineAt(y);
    // a line stepping a row up or down along the head leaves a part of it in the row on either
    // side of its full rows: together those two rows run across, beyond the head on the side away
    // from the stem too, and both are the line's
    const int far = img.leftOfStem ? h.left - 2 : h.right;
    for (int a = y0; a < y1;) {
        if (!lineRow[a - y0]) {
            ++a;
            continue;
        }
        int b = a;
        while (b < y1 && lineRow[b - y0]) ++b;
        if (a > y0 && b < y1) {
            int across = 0;
            for (int x = h.left - 2; x < h.right + 2; ++x) across += p.Ink(x, a - 1) || p.Ink(x, b);
            bool beyond = true;
            for (int x = far; x < far + 2; ++x) beyond = beyond && (p.Ink(x, a - 1) || p.Ink(x, b));
            if (across >= W + 2 && beyond) lineRow[a - 1 - y0] = lineRow[b - y0] = 1;
        }
        a = b + 1;
    }
    auto outline = [&](int x, int y) { return p.Ink(x, y) && !lineRow[y - y0]; };
    int closedAbove = 0, closedBelow = 0;
    std::vector<int> upper(W, h.top), lower(W, h.bottom - 1);
    int upperEscapes = 0, lowerEscapes = 0;
    // towards a touching head the outline is the seam, followed no further than 2 pixels out
    const bool sharedAbove = img.shared & 1, sharedBelow = img.shared & 2;
    const int upFrom = sharedAbove ? h.top - 2 : h.top - reach;
    const int downFrom = sharedBelow ? h.bottom + 1 : h.bottom - 1 + reach;
    int ran = 0;
    for (int i = 0; i < W; ++i) {
        const int x = h.left + i;
        // the outline is followed up to REACH beyond the rectangle; ink there escapes the head
        int u = upFrom;
        while (u < h.bottom && !outline(x, u)) ++u;
        int d = downFrom;
        while (d >= h.top && !outline(x, d)) --d;
        const int middle = (h.top + h.bottom) / 2;
        if (i >= 3 && i < W - 3) {
            if (u >= h.top - 2 && u < middle) ++closedAbove;
            if (d <= h.bottom + 1 && d >= middle) ++closedBelow;
        }
        if (u < h.top - 2) ran |= 1;
        if (d > h.bottom + 1) ran |= 2;
        if (!sharedAbove && u == h.top - reach && outline(x, u - 1)) ++upperEscapes;
        if (!sharedBelow && d == h.bottom - 1 + reach && outline(x, d + 1)) ++lowerEscapes;
        upper[i] = std::min(u, static_cast<int>(h.bottom) - 1);
        lower[i] = std::max(d, static_cast<int>(h.top));
    }
    // a seam on one side tells nothing of the head's shape: the free side counts for both
    if (sharedAbove && !sharedBelow) closedAbove = closedBelow;
    if (sharedBelow && !sharedAbove) closedBelow = closedAbove;
    double closed = (closedAbove + closedBelow) / 2.0;
    if (img.OnLine()) closed += (W + 4) / 8;
    closed /= W;
    if (img.OnLine()) closed = std::min(closed, 0.95);
    if (firstInked < 0 || 2 * firstInked >= W) closed = 0;
    // each outline bows outwards: towards its extreme from both sides, the last L columns of the
    // upper one and the first L of the lower one always turning back
    const int L = std::clamp(W / 20, 1, 2);
    auto bow = [&](const std::vector<int>& edge, int sign) {
        int peak = 0;
        for (int i = 1; i < W; ++i)
            if (sign * edge[i] < sign * edge[peak]) peak = i;
        int last = peak;
        while (last + 1 < W && edge[last + 1] == edge[peak]) ++last;
        peak = (peak + last) / 2;
        double value = 0;
        for (int i = 0; i + 1 < W; ++i) {
            const int towards = sign * (edge[i] - edge[i + 1]);  // > 0: moving out of the head
            bool before = i < peak;
            if (sign > 0 && i + 1 >= W - L) before = false;
            if (sign < 0 && i < L) before = true;
            value += before ? towards : -towards;
        }
        return value;
    };
    if (met) *met = ran;
    double rising = bow(upper, 1);
    double falling = bow(lower, -1);
    // right of a stem going down, the stem thickens into the head down to a line below it: the
    // column beside the stem ends there, far from its neighbour's outline; read as the stem's ink,
    // that column takes its neighbour's outline, when the outline bows better so without bowing
    // more than a head's height
    if (!img.leftOfStem && W > 2 && 4 * std::abs(lower[0] - lower[1]) >= E && lineRow[lower[0] + 1 - y0]) {
        lower[0] = lower[1];
        const double joined = bow(lower, -1);
        if (joined > falling && joined - 1.5 * lowerEscapes <= E) falling = joined;
    }
    rising = (rising - 1.5 * upperEscapes) / E;
    falling = (falling - 1.5 * lowerEscapes) / E;
    if (sharedAbove && !sharedBelow) rising = falling;
    if (sharedBelow && !sharedAbove) falling = rising;
    // and that side must be free: no ink running on beyond it
    if (sharedAbove != sharedBelow && 8 * (sharedAbove ? lowerEscapes : upperEscapes) > W) return 0;

    FuzzyRow rows[8] = {
        width,
        middleInk,
        balance,
        strayRows,
        Row(1.0, 0.33, 0.5, 0.95, 1.0, closed),
        Row(1.0, 0.1, 0.25, 1.0, 1.0, rising),
        Row(1.0, 0.1, 0.25, 1.0, 1.0, falling),
        Row(0, 0, 0, 0, 0, 0),
    };
    const double score = FuzzyScore(rows, 8);
    return score > 0.9 ? score : 0;
}

double CLocStem::TestFilledHead(const HeadImage& img, CStaveParams& params) {
    const StemPatch& p = img.patch;
    const RECT& h = img.head;
    const int W = img.Width(), E = img.Height();
    if (W <= 3 || E <= 1) return 0;
    std::vector<int> column(W), row(E);
    for (int i = 0; i < W; ++i) column[i] = p.ColumnInk(h.left + i, h.top, h.bottom);
    for (int j = 0; j < E; ++j) row[j] = p.RowInk(h.top + j, h.left, h.right);
    long inner = 0;
    for (int i = 1; i <= W - 3; ++i) inner += column[i];
    const double full = double(W - 3) * E;
    if (inner > 0.975 * full) return 1.0;
    if (2 * inner < full) return 0;
    const int H = params.Height();
    if (4 * W < 3 * E || 6 * W < H) return 0;

    const int fw = params.FilledWidth();
    const double divisor = 4 * W < H ? H / 4 + fw - W - 1 : fw;
    // the column profile climbs towards the middle from both sides
    int climb = 0;
    for (int i = 1; i <= W / 2; ++i)
        climb += column[i] > column[i - 1] ? 1 : column[i] < column[i - 1] ? -1 : 0;
    for (int i = W - 2; i >= W / 2; --i)
        climb += column[i] > column[i + 1] ? 1 : column[i] < column[i + 1] ? -1 : 0;
    // the row profile widens to its widest row where a slanted head has it, then narrows
    const int peak = img.leftOfStem ? E - 1 - (3 * E) / 8 : (3 * E) / 8;
    int rowShape = 0;
    for (int j = 1; j < E; ++j) {
        const int d = row[j] - row[j - 1];
        if (d == 0) continue;
        const bool expected = j <= peak ? d > 0 : d < 0;
        rowShape += expected ? 1 : -2;
    }
    const int c0 = W / 4, c1 = W - W / 4;
    long middleInk = 0, innerInk = 0;
    const int r0 = E / 4, r1 = E - E / 4;
    for (int i = c0; i < c1; ++i) {
        middleInk += column[i];
        innerInk += p.ColumnInk(h.left + i, h.top + r0, h.top + r1);
    }
    const int cols = std::max(1, c1 - c0);
    int holes = 0;
    for (int j = 0; j < E; ++j)
        if (p.RowRuns(h.top + j, h.left, h.right) >= 3) ++holes;
    // the head meets the stem: rows that stop short of the stem side, and stem-side columns
    // whose middle run is short both ways
    const int stemSide = img.leftOfStem ? h.right - 1 : h.left, in = img.leftOfStem ? -1 : 1;
    int gaps = 0;
    for (int j = 0; j < E; ++j) {
        bool reaches = true;
        for (int k = 0; k <= W / 4 && reaches; ++k)
            if (!p.Ink(stemSide + k * in, h.top + j)) reaches = false;
        if (!reaches) ++gaps;
    }
    const int mid = (h.top + h.bottom) / 2, eighth = E / 8;
    for (int k = 0; k < std::max(1, W / 4); ++k) {
        const int x = stemSide + k * in;
        if (!p.Ink(x, mid)) {
            gaps += 2;
            continue;
        }
        int t = mid, b = mid;
        while (t > h.top && p.Ink(x, t - 1)) --t;
        while (b < h.bottom - 1 && p.Ink(x, b + 1)) ++b;
        if (t - h.top > eighth && h.bottom - 1 - b > eighth) gaps += 2;
    }

    FuzzyRow rows[8] = {
        Row(1.15, 0.6, 0.75, 1.3, 1.55, divisor > 0 ? W / divisor : 0),
        Row(1.0, -0.2, -0.15, 1.0, 1.0, double(climb) / W),
        Row(1.0, -0.15, 0, 1.0, 1.0, double(rowShape) / E),
        Row(0.5, 0.6, 0.8, 1.0, 1.0, double(middleInk) / (double(E) * cols)),
        Row(1.75, 0.91, 0.96, 1.0, 1.0, r1 > r0 ? double(innerInk) / (double(r1 - r0) * cols) : 0),
        // the plateau reaches past the high end: 1 from 0 to 1.5, 0 above
        Row(1.0, 0, 0, 2.5, 1.5, holes),
        Row(1.15, 0, 0, 0.425, 0.525, double(gaps) / E),
        Row(0, 0, 0, 0, 0, 0),
    };
    const double score = FuzzyScore(rows, 8);
    return score > 0.85 ? score : 0;
}
