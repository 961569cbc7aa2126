// Accidentals before the heads of a chord: for each head a double sharp, a sharp or natural and
// a flat (or double flat) are looked for left of it and the best is kept; findings of different
// heads that share their ink are settled, neighbouring heads share their search areas, and the
// passes repeat until nothing changes. The stem files what was found with its heads.
#include "recognition/stems/accidentals.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/driver/accidental_shapes.h"
#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/profile_scans.h"
#include "recognition/driver/rle_image.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"

namespace {

int StaveHeight(const StaveRecord& stave) { return stave.columns[0].y[4] - stave.columns[0].y[0]; }

// Whether ROW lies on one of the five staff lines at LINES (each taken HALF rows either side).
bool OnStaffLine(int row, const std::int32_t* lines, int half) {
    for (int k = 0; k < 5; ++k)
        if (std::abs(row - lines[k]) <= half) return true;
    return false;
}

// The ink of column X between TOP and BOTTOM that does not lie on one of the five staff lines at
// LINES (each taken HALF rows either side).
int OffLineInk(const CRleImage& rle, int x, int top, int bottom, const std::int32_t* lines, int half) {
    if (x < 0 || x >= rle.Page().width) return 0;
    top = std::max(0, top);
    bottom = std::min<int>(rle.Page().height, bottom);
    int n = 0;
    for (int y = top; y < bottom;) {
        int s = y, e = y;
        const int gap = rle.FindColumnRun(x, &s, &e);
        if (e <= y) break;
        if (gap == 0)
            for (int r = std::max(s, top); r < std::min(e, bottom); ++r)
                n += OnStaffLine(r, lines, half) ? 0 : 1;
        y = e;
    }
    return n;
}

// The longest stretch of ink in column X between TOP and BOTTOM, gaps of up to GAP rows bridged.
int LongestInkStretch(const CRleImage& rle, int x, int top, int bottom, int gap) {
    if (x < 0 || x >= rle.Page().width) return 0;
    int longest = 0, start = -1, end = -1;
    rle.ForEachColumnRun(x, top, bottom, [&](int s, int e) {
        s = std::max(s, top);
        e = std::min(e, bottom);
        if (start < 0 || s - end > gap) start = s;
        end = e;
        longest = std::max(longest, end - start);
    });
    return longest;
}

// The staff lines of STAVE at X and their half thickness.
struct Lines {
    std::int32_t y[5];
    int half;
    int ink;  // the least ink of a column that holds more than a ledger line
};

Lines StaffLinesAt(const CPageRecognizer& page, const StaveRecord& stave, int x) {
    Lines l;
    page.GetStaffLinesAt(&x, l.y, stave);
    const int thickness = std::max(1, (stave.columnThreshold + 2) / 5);
    l.half = thickness / 2 + 1;
    l.ink = thickness + 2;
    return l;
}

// The stretch of ink columns (off the staff lines) nearest to X1 inside [X0, X1): [*A, *B).
bool InkStretchFromRight(const CRleImage& rle, int x0, int x1, int top, int bottom, const Lines& lines,
                         int* a, int* b) {
    int x = x1 - 1;
    while (x >= x0 && OffLineInk(rle, x, top, bottom, lines.y, lines.half) < lines.ink) --x;
    if (x < x0) return false;
    *b = x + 1;
    while (x - 1 >= x0 && OffLineInk(rle, x - 1, top, bottom, lines.y, lines.half) >= lines.ink) --x;
    *a = x;
    return true;
}

// Whether column X holds ink across one of the staff lines between TOP and BOTTOM, past the line
// on both sides (a sign's bar lying on it; a line drawn thicker leaves ink on one side only).
bool BarAcrossLine(const CRleImage& rle, int x, int top, int bottom, const Lines& lines) {
    if (x < 0 || x >= rle.Page().width) return false;
    for (const int y : lines.y) {
        if (y < top || y >= bottom) continue;
        int from = y, to = y;
        if (rle.FindColumnRun(x, &from, &to) == 0 && from <= y - lines.half && to > y + lines.half)
            return true;
    }
    return false;
}

// The left edge A of a stretch of ink columns moved left over a sign's bars: columns with some ink
// off the staff lines (a bar on a line leaves little, between the strokes perhaps only the rows at
// the line's edges) up to a further stroke at most GAP columns on.
int StrokesJoinedLeft(const CRleImage& rle, int x0, int a, int top, int bottom, const Lines& lines, int gap) {
    for (int x = a - 1, thin = 0; x >= x0; --x) {
        const int ink = OffLineInk(rle, x, top, bottom, lines.y, lines.half);
        if (ink == 0 && !BarAcrossLine(rle, x, top, bottom, lines)) break;
        if (ink >= lines.ink) {
            a = x;
            thin = 0;
        } else if (++thin > gap) {
            break;
        }
    }
    return a;
}

// Whether the sign whose stem fills columns [A, S] and whose bowl reaches column B (offsets from
// X0; N columns searched, the head's middle at CENTRE, the box's rows [TOP, BOTTOM)) is shaped as a
// flat: its bowl ends inside the box, closes at the stem's foot half a space or so below the
// middle, stands taller than a ledger line and starts no higher than a space above the middle,
// and its stem has paper on its left. The left half of a sharp or natural cut off by the box, a
// sharp's stroke running on below its bars, a neighbour's flat higher or lower, a rest with ink
// right of its stroke all the way up or left of it are not.
bool FlatShaped(const CRleImage& rle, const Lines& lines, int x0, int a, int s, int b, int n, int top,
                int bottom, int centre, int H) {
    if (b == n - 1 && OffLineInk(rle, x0 + n, top, bottom, lines.y, lines.half) >= lines.ink) return false;
    int foot = top, peak = bottom;
    for (int k = a; k <= s; ++k) {
        int from = (top + bottom) / 2, to = from;
        if (rle.FindColumnRun(x0 + k, &from, &to) == 0 && to > from) {
            foot = std::max(foot, std::min(to, bottom));
            peak = std::min(peak, from);
        }
    }
    if (foot <= centre || foot >= bottom - 1) return false;
    // the stem's top inside the box, a space and a half to two spaces above the middle
    if (peak < top || peak > centre - 3 * H / 8) return false;
    // no tall stroke right of the stem up to the head (a natural's)
    for (int k = s + 1; k <= n; ++k)
        if (OffLineInk(rle, x0 + k, top, bottom + H / 4, lines.y, lines.half) >= 3 * H / 8) return false;
    auto bowlRow = [&](int r) {
        for (int k = s + 1; k <= b; ++k)
            if (OffLineInk(rle, x0 + k, r, r + 1, lines.y, lines.half) > 0) return true;
        return false;
    };
    int low = foot - 1;
    while (low > top && !bowlRow(low)) --low;
    // the bowl's top: its ink runs on up from its lowest row, across the staff lines only (a
    // neighbour's bowl or a beam above it is apart from it)
    int high = low;
    for (int r = low - 1; r >= top; --r) {
        if (bowlRow(r))
            high = r;
        else if (!OnStaffLine(r, lines.y, lines.half))
            break;
    }
    if (foot - 1 - low > H / 8 || low - high < H / 8 || high < centre - H / 4) return false;
    // paper left of the stem above the bowl, a column or two off its edge (a rest's zigzag has
    // ink there all the way)
    for (int x = x0 + a - 1; x >= std::max(0, x0 + a - 1 - H / 16); --x)
        if (4 * OffLineInk(rle, x, peak, high, lines.y, lines.half) <= high - peak) return true;
    return false;
}

int ColumnPeak(const CRleImage& rle, const Rect16& box, std::int16_t* profile) {
    ProfileFigures f;
    ClippedRunProfile(rle, false, box.left, box.top, box.right, box.bottom, 0, profile, &f);
    return f.maximum;
}

}  // namespace

int CPageRecognizer::FindSharpOrNatural(const Rect16& head, int centre, const StaveRecord& stave,
                                        std::int16_t* p, AccidentalFinding* found) const {
    const int H = StaveHeight(stave);
    if (H < 8) return 0;
    int x0 = std::max(0, head.left - 3 * H / 4);
    int x1 = std::min<int>(Width(), head.left - 3);
    if (x1 - x0 < 2) return 0;
    const Lines lines = StaffLinesAt(*this, stave, (x0 + x1) / 2);
    // a barline or a stem in the box: the box begins right of it
    ProfileFigures f;
    if (ClippedRunProfile(rle_, false, x0, lines.y[0], x1, lines.y[4] + 1, 0, p, &f) && f.maximum >= H) {
        const int e = FindProfileEdge(p, x1 - x0 - 1, f.maximum, 1);
        if (e >= 0) x0 += e + 2;
    }
    if (x1 - x0 < 2) return 0;
    const int v = 2 * H / 5;
    int a, b;
    if (!InkStretchFromRight(rle_, x0, x1, centre - v, centre + v, lines, &a, &b)) return 0;
    bool passed = false;
    // a stemless head just before this one (a whole note beside a chord: wider than a sign,
    // narrower than two and a half spaces, no stroke of it taller than a head) is passed over:
    // the signs stand left of it as they stand left of the chord's own heads
    if (b >= x1 - H / 8) {
        auto ink = [&](int x) { return OffLineInk(rle_, x, centre - v, centre + v, lines.y, lines.half); };
        int l = a, tallest = 0;
        while (l - 1 >= std::max(0, b - 5 * H / 8) && ink(l - 1) > 0) --l;
        for (int x = l; x < b; ++x) tallest = std::max(tallest, ink(x));
        if (b - l >= 3 * H / 8 && ink(l - 1) == 0 && 3 * tallest <= H) {
            x1 = l - 3;
            x0 = std::max(0, l - 3 * H / 4);
            if (x1 - x0 < 2 || !InkStretchFromRight(rle_, x0, x1, centre - v, centre + v, lines, &a, &b))
                return 0;
            passed = true;
        }
    }
    // ink next to the head too narrow for a natural: the stroke of a sign whose bars lie on the
    // staff lines, else a slur's end, say, with the sign left of it
    if (b - a < 3 * v / 8) {
        a = StrokesJoinedLeft(rle_, x0, a, centre - v, centre + v, lines, v / 3);
        if (b - a < 3 * v / 8) {
            if (a - x0 < 2 || !InkStretchFromRight(rle_, x0, a - 1, centre - v, centre + v, lines, &a, &b))
                return 0;
            a = StrokesJoinedLeft(rle_, x0, a, centre - v, centre + v, lines, v / 3);
            passed = true;
        }
    }
    // a stretch against the head too narrow for a sharp (its ledger lines) is passed over
    if (!passed && b == x1 && b - a < 7 * v / 16) {
        int c, d;
        if (InkStretchFromRight(rle_, x0, a, centre - v, centre + v, lines, &c, &d)) {
            a = c;
            b = d;
        }
    }
    // ink running on past the box's left edge is a wider sign (a rest, say), not an accidental
    if (a == x0 && OffLineInk(rle_, x0 - 1, centre - v, centre + v, lines.y, lines.half) >= lines.ink)
        return 0;
    const int width = b - a;
    // a natural is narrower than a sharp: below 7v/16 only a natural is looked for
    if (width < 3 * v / 8 || width > 2 * v) return 0;
    Rect16 box, sharpBox, naturalBox;
    MakeRect16(&box, a, centre - v, b, centre + v);
    int sharp = width < 7 * v / 16 ? 0 : ScoreSharp(box, centre, H, width / 2, v, p, &sharpBox);
    if (sharp < 150) sharp = 0;
    // a natural close before a stem: its right stroke runs on past the box's edge, paper after it
    // (ink running on to the head is the head's)
    Rect16 nbox = box;
    if (b == x1) {
        int e = b, ink = 0;
        while (e < head.left - 1 &&
               (ink = OffLineInk(rle_, e, centre - v, centre + v, lines.y, lines.half)) >= lines.ink)
            ++e;
        if (e < head.left - 1 && ink == 0) nbox.right = static_cast<std::int16_t>(e);
    }
    int natural = ScoreNatural(nbox, centre, H, (nbox.right - nbox.left) / 2, v, p, &naturalBox);
    // past other ink only a plain natural (the previous note's head and stem are none)
    if (passed && natural < 150) natural = 0;
    const int score = std::max(sharp, natural);
    if (score <= 0) return 0;
    found->code = sharp < natural ? kNaturalCode : kSharpCode;
    found->box = sharp < natural ? naturalBox : sharpBox;
    found->centre = centre;
    found->score = score;
    return score;
}

int CPageRecognizer::FindFlat(const Rect16& head, int centre, const StaveRecord& stave, std::int16_t* p,
                              AccidentalFinding* found) const {
    const int H = StaveHeight(stave);
    if (H < 8) return 0;
    int x0 = std::max(0, head.left - H / 2);
    const int x1 = std::min<int>(Width(), head.left - 2);
    if (x1 - x0 < 2) return 0;
    const Lines lines = StaffLinesAt(*this, stave, (x0 + x1) / 2);
    ProfileFigures f;
    Rect16 c;
    // past a barline or stem standing in the box
    if (ClippedRunProfile(rle_, false, x0, lines.y[0], x1, lines.y[4] + 1, 0, p, &f, &c) &&
        f.maximum >= H - 2) {
        int tall = c.right - c.left - 1;
        while (tall >= 0 && p[tall] < H - 2) --tall;
        x0 += tall + 1;
    }
    const int top = centre - H / 2, bottom = centre + H / 4;
    if (x1 - x0 < 2 || top < 0 || bottom > Height()) return 0;
    if (!ClippedRunProfile(rle_, false, x0, top, x1, bottom, 0, p, &f, &c) || f.maximum <= 0) return 0;
    const int n = c.right - c.left;
    // the stem: the last column from the right near the tallest with its neighbours near it; the
    // bowl right of it
    int s = FindProfileEdge(p, n - 1, f.maximum, H / 8);
    if (s < 0) return 0;
    int a = s, b = s;
    while (a - 1 >= 0 && p[a - 1] > f.maximum - H / 8) --a;
    while (s + 1 < n && p[s + 1] > f.maximum - H / 8) ++s;
    auto bowlColumn = [&](int k) {
        return OffLineInk(rle_, x0 + k, top, bottom, lines.y, lines.half) >= lines.ink;
    };
    // the bowl's columns; where its thin strokes run along a staff line (a flat in a space) they
    // hold ink only at the line's edge, and the bowl goes on past them
    for (;;) {
        if (b + 1 < n && bowlColumn(b + 1)) {
            ++b;
            continue;
        }
        int k = b + 1;
        while (k < n && k - b <= H / 8 && !bowlColumn(k) &&
               OffLineInk(rle_, x0 + k, top, bottom, lines.y, lines.half - 1) > 0)
            ++k;
        if (k == b + 1 || k >= n || k - b > H / 8 || !bowlColumn(k)) break;
        b = k;
    }
    // a stem running on far above or below the box, or longer than three quarters of the stave
    // (a flagged note's beside its head), is a note's
    for (int k = a; k <= s; ++k) {
        int from = (top + bottom) / 2, to = from;
        if (rle_.FindColumnRun(x0 + k, &from, &to) == 0 && to > from &&
            (from <= top - H / 4 || to > bottom + H / 8 || 4 * (to - from) > 3 * H))
            return 0;
    }
    // the stem is one stroke: two signs' stems one above the other, a gap between them, are not
    bool whole = false;
    for (int k = a; k <= s && !whole; ++k)
        whole = 4 * LongestInkStretch(rle_, x0 + k, top, bottom, 2) >= 3 * p[k];
    if (!whole) return 0;
    Rect16 box;
    MakeRect16(&box, x0 + a, top, x0 + b + 1, bottom);
    const int W = box.right - box.left;
    if (W < H / 16 || W > 3 * H / 8) return 0;
    // no second tall stroke
    if (!ClippedRunProfile(rle_, false, box.left, top, box.right, bottom, 0, p, &f)) return 0;
    for (int k = W / 2; k < W; ++k)
        if (4 * p[k] >= 3 * f.maximum) return 0;
    Rect16 entry;
    int score = ScoreFlat(box, centre, H, p, &entry);
    if (score <= 0) {
        // a flat with a short stem scores low over the search box; shaped as a flat, it is scored
        // over the rows a key signature's flat is (the bowl and the stem above it)
        if (!FlatShaped(rle_, lines, x0, a, s, b, n, top, bottom, centre, H)) return 0;
        Rect16 scored;
        MakeRect16(&scored, box.left, centre - H / 4, box.right, centre + H / 4);
        score = ScoreFlat(scored, centre, H, p, &entry);
        if (score <= 0) return 0;
        // the box filed keeps the search height and reaches over the bowl's thin strokes (an edge
        // on a staff line leaves little ink off it), so that marking the flat leaves no piece of it
        int right = box.right;
        while (right < x1 && right < box.left + 3 * H / 8 &&
               OffLineInk(rle_, right, top, bottom, lines.y, lines.half) > 0)
            ++right;
        entry = box;
        entry.right = static_cast<std::int16_t>(right);
    }
    found->code = kFlatCode;
    found->box = entry;
    found->centre = centre;
    found->score = score;
    return score;
}

int CPageRecognizer::FindDoubleSharp(const Rect16& head, int centre, const StaveRecord& stave,
                                     std::int16_t* p, AccidentalFinding* found) const {
    const int H = StaveHeight(stave);
    if (H < 8) return 0;
    const int x0 = std::max(0, head.left - H / 2 - 1), x1 = std::min<int>(Width(), head.left);
    const int top = centre - H / 8, bottom = centre + H / 8;
    if (x1 - x0 < 2 || top < 0 || bottom > Height()) return 0;
    ProfileFigures f;
    if (!ClippedRunProfile(rle_, false, x0, top, x1, bottom, 0, p, &f)) return 0;
    const int n = x1 - x0;
    // from the column H/4 left of the head (or the nearest column holding ink), the sign's ink
    // off the staff lines, trimmed to the columns whose count exceeds H/16
    const Lines lines = StaffLinesAt(*this, stave, (x0 + x1) / 2);
    auto ink = [&](int i) { return OffLineInk(rle_, x0 + i, top, bottom, lines.y, lines.half) > 0; };
    int c = std::clamp(head.left - H / 4 - x0, 0, n - 1);
    if (p[c] <= H / 16) {
        int r = c;
        while (r < n && p[r] <= H / 16) ++r;
        int l = c;
        while (l >= 0 && p[l] <= H / 16) --l;
        if (r == n && l < 0) return 0;
        c = r == n ? l : l < 0 ? r : (r - c <= c - l ? r : l);
    }
    int a = c, b = c;
    while (a - 1 >= 0 && ink(a - 1)) --a;
    while (b + 1 < n && ink(b + 1)) ++b;
    // the sign stands free: ink running on out of the box belongs to something larger
    if (a == 0 || b == n - 1) return 0;
    // ... or above and below it (a neighbouring head, a stem)
    for (int i = a; i <= b; ++i)
        for (const int row : {top - H / 16, bottom - 1 + H / 16})
            if (OffLineInk(rle_, x0 + i, row, row + 1, lines.y, lines.half) > 0) return 0;
    while (a < b && p[a] <= H / 16) ++a;
    while (b > a && p[b] <= H / 16) --b;
    const int w = b - a + 1;
    if (w < H / 8 || w > 3 * H / 8) return 0;
    Rect16 box;
    MakeRect16(&box, x0 + a, top, x0 + b + 1, bottom);
    if (!ClippedRunProfile(rle_, false, box.left, top, box.right, bottom, 0, p, &f) || f.mean == f.minimum ||
        f.mean == f.maximum)
        return 0;
    // a stroke running on through the centre row is a sharp's, a natural's or a stem
    std::vector<std::int16_t> rising(static_cast<std::size_t>(w)), falling(static_cast<std::size_t>(w));
    int longest, shortest;
    ColumnRunLengths(box.left, box.right, centre, rising.data(), &longest, &shortest);
    if (longest > 3 * H / 8) return 0;

    int score = 0;
    int alike = 0;
    for (int i = 0; i < w; ++i) alike += std::abs(p[i] - p[w - 1 - i]) <= 1;
    if (3 * alike >= w) score += 2;
    const int h = bottom - top;
    ClippedRunProfile(rle_, true, box.left, top, box.right, bottom, 0, p, &f);
    alike = 0;
    for (int i = 0; i < h; ++i) alike += std::abs(p[i] - p[h - 1 - i]) <= 1;
    if (3 * alike >= h) score += 2;
    int maxRising, minRising, maxFalling, minFalling;
    SlantedColumnRuns(box.left, box.right, bottom - 1, top, rising.data(), &maxRising, &minRising);
    SlantedColumnRuns(box.left, box.right, top, bottom - 1, falling.data(), &maxFalling, &minFalling);
    if (maxRising <= 3 * H / 8 && maxFalling <= 3 * H / 8) {
        int within5 = 0, within3 = 0;
        for (int i = 0; i < w; ++i) {
            const int d =
                std::abs(rising[static_cast<std::size_t>(i)] - falling[static_cast<std::size_t>(i)]);
            within5 += d <= 5;
            within3 += d <= 3;
        }
        if (within5 >= w - w / 8) score += 2;
        if (within3 >= w - w / 8) score += 2;
    }
    if (score <= 0) return 0;
    found->code = kDoubleSharpCode;
    found->box = box;
    found->centre = centre;
    found->score = score;
    return score;
}

void CPageRecognizer::ChooseAccidental(AccidentalHead* head, std::int16_t* p) const {
    AccidentalFinding& sn = head->sharpOrNatural;
    AccidentalFinding& flat = head->flat;
    if (sn.score > 0 && flat.score > 0 && flat.code == kFlatCode) {
        // a flat found on a sharp's or natural's stroke is no flat
        const int left = std::min(sn.box.left, flat.box.left), right = std::max(sn.box.right, flat.box.right);
        const int top = flat.box.bottom - (flat.box.bottom - flat.box.top) / 4, bottom = sn.box.bottom;
        ProfileFigures f;
        if (bottom > top && ClippedRunProfile(rle_, false, left, top, right, bottom, 0, p, &f) &&
            4 * f.maximum >= 3 * (bottom - top))
            flat.score = 0;
    }
    // a double sharp inside a flat's box, right of its stem, is the flat's bowl (its thin strokes
    // along the staff lines part it from the stem)
    const AccidentalFinding& ds = head->doubleSharp;
    const bool inBowl =
        flat.score > 0 && ds.score > 0 && flat.box.left < ds.box.left && ds.box.right <= flat.box.right;
    if (ds.score > 0 && !inBowl)
        head->result = head->doubleSharp;
    else if (flat.score > sn.score)
        head->result = flat;
    else if (sn.score > 0)
        head->result = sn;
}

bool CPageRecognizer::FindAccidentals(Rect16* rects, std::int16_t* steps, int count, std::int16_t* p,
                                      const StaveRecord& stave) const {
    if (count <= 0 || stave.columnCount <= 0) return false;
    count = std::min(count, 16);
    AccidentalHead heads[16];
    int centres[16];
    for (int i = 0; i < count; ++i) centres[i] = (rects[i].top + rects[i].bottom) / 2;

    // every pass can only move search edges left or settle a head, so this bound is never reached
    // on a page; it keeps a pathological image from looping
    const int passes = 4 * count + 8;
    for (int pass = 0; pass < passes; ++pass) {
        bool again = false;
        for (int i = 0; i < count; ++i) {
            AccidentalHead& h = heads[i];
            if (h.result.score != 0 || !h.retest) continue;
            h.retest = 0;
            h.sharpOrNatural = h.flat = h.doubleSharp = h.second = AccidentalFinding{};
            FindDoubleSharp(rects[i], centres[i], stave, p, &h.doubleSharp);
            FindSharpOrNatural(rects[i], centres[i], stave, p, &h.sharpOrNatural);
            if (FindFlat(rects[i], centres[i], stave, p, &h.flat) > 0) {
                // left of the flat: a second flat makes a double flat, a natural joins it
                Rect16 further = rects[i];
                further.left = static_cast<std::int16_t>(h.flat.box.left - 1);
                const int limit = (h.flat.box.right - h.flat.box.left) / 4;
                AccidentalFinding second;
                if (FindFlat(further, centres[i], stave, p, &second) > 0 &&
                    h.flat.box.left - second.box.right <= limit) {
                    h.second = second;
                    h.flat.code = kDoubleFlatCode;
                    UnionRect16(&h.flat.box, h.flat.box, second.box);
                    h.flat.score = std::max(h.flat.score, second.score);
                } else if (second = AccidentalFinding{};
                           FindSharpOrNatural(further, centres[i], stave, p, &second) > 0 &&
                           h.flat.box.left - second.box.right <= limit) {
                    h.second = second;
                    UnionRect16(&h.flat.box, h.flat.box, second.box);
                    h.flat.score = (h.flat.score + second.score) / 2;
                }
            }
            ChooseAccidental(&h, p);
            if (h.result.score > 0) again = true;
        }

        // findings sharing their ink (either box mostly inside the other): the weaker looks further
        // left, unless its box lay inside the winner's, a flat read on a sharp's stroke: that head
        // has no sign there
        for (int i = 0; i < count; ++i)
            for (int j = i + 1; j < count; ++j) {
                AccidentalHead& a = heads[i];
                AccidentalHead& b = heads[j];
                if (a.result.score <= 0 || b.result.score <= 0) continue;
                if (OverlapPerMille(a.result.box, b.result.box) <= 500 &&
                    OverlapPerMille(b.result.box, a.result.box) <= 500)
                    continue;
                int loser;
                if (a.result.score != b.result.score)
                    loser = a.result.score < b.result.score ? i : j;
                else
                    loser = ColumnPeak(rle_, a.result.box, p) <= ColumnPeak(rle_, b.result.box, p) ? i : j;
                const int winner = loser == i ? j : i;
                AccidentalHead& l = heads[loser];
                const Rect16& won = heads[winner].result.box;
                const bool held =
                    OverlapPerMille(l.result.box, won) > 500 && OverlapPerMille(won, l.result.box) <= 500;
                l.result = AccidentalFinding{};
                if (held) {
                    l.heldBy = winner;
                    again = true;
                    continue;
                }
                // a loser that cannot move further left would only find the same ink again
                const int edge = heads[winner].result.box.left;
                if (edge < rects[loser].left) {
                    rects[loser].left = static_cast<std::int16_t>(edge);
                    l.retest = 1;
                }
                again = true;
            }

        // neighbouring heads (two places either way, at most 5 steps apart) share their areas
        for (int i = 0; i < count; ++i)
            for (int j = std::max(0, i - 2); j <= std::min(count - 1, i + 2); ++j) {
                if (j == i || std::abs(steps[i] - steps[j]) > 5 || heads[j].result.score != 0) continue;
                // a head held by a sign looks past it only for a sign of a third head further left
                if (heads[j].heldBy >= 0 && (heads[i].result.score == 0 || heads[j].heldBy == i)) continue;
                int edge;
                if (heads[i].result.score == 0)
                    edge = std::min(rects[i].left, rects[j].left);
                else
                    edge = std::min<int>(rects[j].left, heads[i].result.box.left - 1);
                if (edge != rects[j].left) {
                    rects[j].left = static_cast<std::int16_t>(edge);
                    heads[j].retest = 1;
                    again = true;
                }
            }
        if (!again) break;
    }

    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (heads[i].result.score > 0) {
            rects[i] = heads[i].result.box;
            steps[i] = static_cast<std::int16_t>(heads[i].result.code);
            any = true;
        } else {
            steps[i] = 0;
        }
    }
    return any;
}

// ---------------------------------------------------------------- the stem's accidentals

int CLocStem::FindSideSymbols(CStaveParams& params, int value) {
    if (noteCount <= 0 || !params.stave || !owner) return 0;
    Rect16 rects[kNotes];
    std::int16_t steps[kNotes];
    CLocNote* heads[kNotes];
    int n = 0;
    for (int k = 0; k < noteCount && order[k]; ++k) {
        CLocNote* note = order[k];
        RECT r = note->head;
        // a head right of the stem looks left of the stem
        if (!note->left) r.left = stem.left;
        MakeRect16(&rects[n], r.left, r.top, r.right, r.bottom);
        steps[n] = static_cast<std::int16_t>(note->step);
        heads[n++] = note;
    }
    if (!owner->Page().FindAccidentals(rects, steps, n, params.GetTrackBuffer(5), *params.stave)) return 0;
    int found = 0;
    for (int k = 0; k < n; ++k) {
        if (steps[k] == 0) continue;
        CLocNote& note = *heads[k];
        note.sideKind = steps[k];
        note.sideRect = RECT{rects[k].left, rects[k].top, rects[k].right, rects[k].bottom};
        note.sideValue = value;
        if (IsEmptyLocRect(bounds)) bounds = stem;
        bounds.left = std::min(bounds.left, note.sideRect.left);
        bounds.top = std::min(bounds.top, note.sideRect.top);
        bounds.bottom = std::max(bounds.bottom, note.sideRect.bottom);
        ++found;
    }
    return found;
}
