// The digits of a numeric time signature: the box split at the middle staff line into its two
// numbers, each read glyph by glyph with a fixed decision tree over black-pixel profiles of parts
// of the glyph and with traces of the white holes of its loops.
#include "recognition/page/time_digits.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/driver/page_recognizer.h"

// Turns the box of a time signature into a numerator and a denominator, with 0 standing for a
// number that could not be read. ReadTimeFraction drives it: the box is split and each half
// trimmed to its ink, each half goes through ReadTimeNumber to ClassifyTimeDigit, and
// AcceptTimeFraction keeps plausible values. The recogniser's run image, staves and unit are read
// and not changed, so the staves must be located first. Profiles are rebuilt from the run image
// for each box, and their indexes count from the box's own top or left. The order of the tests in
// ClassifyTimeDigit matters, since the first digit that passes is returned.
const std::int16_t kTimeNumerators[] = {1, 2, 3, 4, 5, 6, 8, 9, 12, -1};
// Both lists end at their first entry that is not positive, so the -1 must stay last. Of the
// two-digit values ReadTimeNumber can build as 10 plus a digit, 12 passes as a numerator and 16 as
// a denominator.
const std::int16_t kTimeDenominators[] = {2, 4, 8, 16, -1};

// The scan stops at the terminator before comparing it, so 0 and negative values are not found in
// a list.
bool IsInShortList(int value, const std::int16_t* list) {
    for (; *list > 0; ++list)
        if (*list == value) return true;
    return false;
}

// Both ends are inclusive and are cut to the profile, so the tests may pass ranges that run over
// it; an empty range gives 0. Half is rounded up: the values 3 and 4 give (7 + 1) / 2 = 4.
int ProfileMean(const std::vector<std::int16_t>& profile, int a, int b) {
    a = std::max(a, 0);
    b = std::min(b, static_cast<int>(profile.size()) - 1);
    if (a > b) return 0;
    long sum = 0;
    for (int i = a; i <= b; ++i) sum += profile[static_cast<std::size_t>(i)];
    const int n = b - a + 1;
    return static_cast<int>((sum + n / 2) / n);
}

namespace {

// The comparison is strict, so the first of equal values wins. An empty range returns 0 and sets
// the position to -1, which callers must check before using it as an index.
int ArgExtreme(const std::vector<std::int16_t>& profile, int a, int b, int* at, bool largest) {
    a = std::max(a, 0);
    b = std::min(b, static_cast<int>(profile.size()) - 1);
    if (at) *at = -1;
    if (a > b) return 0;
    int best = a;
    for (int i = a + 1; i <= b; ++i) {
        const int v = profile[static_cast<std::size_t>(i)], w = profile[static_cast<std::size_t>(best)];
        if (largest ? v > w : v < w) best = i;
    }
    if (at) *at = best;
    return profile[static_cast<std::size_t>(best)];
}

}  // namespace

int ProfileArgMax(const std::vector<std::int16_t>& profile, int a, int b, int* at) {
    return ArgExtreme(profile, a, b, at, true);
}

int ProfileArgMin(const std::vector<std::int16_t>& profile, int a, int b, int* at) {
    return ArgExtreme(profile, a, b, at, false);
}

namespace {

using Values = std::vector<std::int16_t>;

// The rows (ROWS) or columns of LEFT .. RIGHT x TOP .. BOTTOM (exclusive) of the page.
Values Prof(const CRleImage& rle, bool rows, int left, int top, int right, int bottom) {
    // The result has one entry per row or column asked for even when the other dimension is empty;
    // the entries are then 0. Tests can therefore index by box row without checking for a missing
    // profile.
    Values out(static_cast<std::size_t>(std::max(0, rows ? bottom - top : right - left)), 0);
    if (out.empty() || left >= right || top >= bottom) return out;
    Rect16 r;
    MakeRect16(&r, left, top, right, bottom);
    int mn = 0, mx = 0, mean = 0;
    if (rows)
        rle.RowRunProfile(r, &mn, &mx, &mean, out.data());
    else
        rle.ColumnRunProfile(r, &mn, &mx, &mean, out.data());
    return out;
}

// The run or gap of ROW holding *X as the run finder gives it, except that past the row's last
// run it is a gap reaching on to the right.
int RowRun(const CRleImage& rle, int* x, int* end, int row) {
    const int at = *x;
    const int white = rle.FindRowRun(x, end, row);
    // An ink run that ends at or before the position asked for does not hold it, so the position
    // lies past the row's last run. The open-ended gap lets a caller stepping from run to run
    // leave the box instead of standing still.
    if (!white && *end <= at) {
        *x = *end;
        *end = 32767;
        return 1;
    }
    return white;
}

// The glyph box and its profiles.
struct Glyph {
    // Held by reference, so the run image must outlive the glyph. Each profile method measures the
    // page again on every call, which is why ClassifyTimeDigit keeps the ones it needs more than
    // once.
    const CRleImage& rle;
    Rect16 b;
    // Width, height and the offset of the crossing staff line from the box's top, as
    // ClassifyTimeDigit fills them in. The last depends on the stave and need not be half the
    // height.
    int W, H, M;
    // With an odd width the right half gets the extra column: 10 to 21 splits at 15 into 5 and 6
    // columns.
    int Mid() const { return (b.left + b.right) / 2; }
    Values Columns() const { return Prof(rle, false, b.left, b.top, b.right, b.bottom); }
    Values Rows() const { return Prof(rle, true, b.left, b.top, b.right, b.bottom); }
    Values ColumnsLowerHalf() const {
        return Prof(rle, false, b.left, (b.top + b.bottom) / 2, b.right, b.bottom);
    }
    Values RowsLeftHalf() const { return Prof(rle, true, b.left, b.top, Mid(), b.bottom); }
    Values RowsRightHalf() const { return Prof(rle, true, Mid(), b.top, b.right, b.bottom); }
    Values RowsLeftQuarter() const { return Prof(rle, true, b.left, b.top, (b.left + Mid()) / 2, b.bottom); }
    Values RowsRightQuarter() const {
        return Prof(rle, true, (Mid() + b.right) / 2, b.top, b.right, b.bottom);
    }
    Values RowsThirdQuarter() const { return Prof(rle, true, Mid(), b.top, (Mid() + b.right) / 2, b.bottom); }
};

int Mean(const Values& p, int a, int b) { return ProfileMean(p, a, b); }
int Max(const Values& p, int a, int b, int* at = nullptr) { return ProfileArgMax(p, a, b, at); }
int Min(const Values& p, int a, int b, int* at = nullptr) { return ProfileArgMin(p, a, b, at); }

// ---------------------------------------------------------------- the two
bool TestTwoRightHalf(const Values& p, int h, int hb, int m) {
    // Ink in the top quarter and in the last eighth, with a thin row somewhere between the staff
    // line and that last eighth. For a half 16 wide and 64 high, rows 0 to 16 must average over 2,
    // rows 56 to 63 over 4, and one row between must hold at most 6.
    return Mean(p, 0, (hb + 2) / 4) > (h + 4) / 8 && Mean(p, (7 * hb + 4) / 8, hb - 1) > (h + 2) / 4 &&
           Min(p, m + hb / 64, (7 * hb + 4) / 8) <= (3 * h + 4) / 8;
}
bool TestBottomBar(const Values& p, int w, int hb) {
    return Mean(p, (3 * hb + 2) / 4, hb - 1) >= (3 * w + 4) / 8;
}
bool TestTwoLeftHalf(const Values& p, int h, int hb) {
    return Mean(p, 1, (hb + 2) / 4) >= (h + 2) / 4 && Mean(p, (3 * hb + 2) / 4, hb - 2) >= (h + 2) / 4 - 1;
}
// Takes the columns of the lower half. The middle half of them must average within a quarter of
// HALF of the tallest column, so a base with a deep notch or a lone tall stroke fails.
bool TestFlatBase(const Values& p, int w, int half) {
    const int k = Max(p, 0, static_cast<int>(p.size()) - 1);
    return k - Mean(p, w / 4, 3 * w / 4) <= (half + 2) / 4;
}
// The white margin at the box's left narrows row by row down from the middle line.
bool TestLeftMarginShrinks(const Glyph& g, int middleY) {
    int shrinks = 0, grows = 0, previous = -1;
    // Starts two rows below the staff line so that its ink is not taken for a margin of 0. The
    // walk is capped at 128 rows.
    for (int row = middleY + 2, n = 0; row < g.b.bottom && n < 128; ++row, ++n) {
        int x = g.b.left, end = g.b.left;
        const int white = RowRun(g.rle, &x, &end, row);
        const int margin = white ? end - g.b.left : 0;
        if (previous >= 0) {
            if (margin < previous) ++shrinks;
            if (margin > previous) ++grows;
        }
        previous = margin;
    }
    // Small reversals are tolerated. Margins of 5, 4, 4, 3, 2, 3 give three shrinks against one
    // growth, and 3 >= 2 passes; equal margins count for neither side.
    return shrinks > 0 && shrinks >= 2 * grows;
}

// ---------------------------------------------------------------- loops
bool TestTwoSidedLoop(const Values& p, int w, int hb) {
    const int n = static_cast<int>(p.size());
    int full = 0;
    for (auto v : p) full += v >= hb;
    const int k = Max(p, 0, n - 1);
    int la = 0, ra = 0;
    const int kl = Max(p, 0, w / 2 - 1, &la), kr = Max(p, w / 2, n - 1, &ra);
    const int lower = std::min(kl, kr);
    if (la < 0 || ra < 0) return false;
    return full <= (2 * w + 2) / 5 + 1 && k >= (4 * hb + 2) / 5 && k - lower <= (2 * hb + 2) / 5 &&
           Min(p, la, ra) <= lower - (3 * hb + 5) / 10;
}
bool TestRightHalfInked(const Values& p, int h, int hb, int m) {
    // The ranges leave out two rows at the box's ends and the rows next to the staff line, whose
    // ink would raise both means.
    return Mean(p, 2, m - 2) >= (h + 2) / 4 && Mean(p, m + 2, hb - 2) >= (h + 2) / 4 &&
           Mean(p, (3 * hb + 2) / 4, hb - 2) > (h + 4) / 8;
}
bool TestRightUpperGap(const Values& p, int h, int hb, int m) { return Min(p, hb / 4, m) <= (h + 2) / 5; }
bool TestRightQuarterFull(const Values& p, int q, int hb) {
    const int mean = Mean(p, 0, static_cast<int>(p.size()) - 1);
    // Q is the nominal quarter width, so the difference is the white in the emptiest row of the
    // middle half. With Q at 8 and a mean of 6, that row may lack at most 3 pixels.
    return q - Min(p, (hb + 2) / 4, (3 * hb + 2) / 4) <= (mean + 1) / 2;
}
// The rises and falls of P over A .. B: whether it rises again after a fall, and how many
// rises came before the first fall and how many falls there were.
struct Slopes {
    bool riseAfterFall = false;
    int risesBefore = 0, falls = 0;
};
// Rows LINES marks (a staff line crossing the box) are passed over.
Slopes SlopesOf(const Values& p, int a, int b, const std::vector<char>* lines = nullptr) {
    // Counts single steps between neighbouring rows, not whole slopes, and level steps count for
    // nothing. The values 2, 4, 4, 3, 5 give one rise before the fall, one fall, and a rise after
    // it.
    Slopes s;
    b = std::min(b, static_cast<int>(p.size()) - 1);
    int previous = -1;
    for (int i = std::max(a, 0); i <= b; ++i) {
        // A skipped row leaves the previous index alone, so the rows on either side of a staff
        // line are compared with each other. The mask must be at least as long as the part of the
        // profile that is scanned.
        if (lines && (*lines)[static_cast<std::size_t>(i)]) continue;
        if (previous < 0) {
            previous = i;
            continue;
        }
        const int d = p[static_cast<std::size_t>(i)] - p[static_cast<std::size_t>(previous)];
        previous = i;
        if (d > 0) {
            if (s.falls > 0)
                s.riseAfterFall = true;
            else
                ++s.risesBefore;
        } else if (d < 0) {
            ++s.falls;
        }
    }
    return s;
}
bool TestNotSingleHump(const Values& p, int hb, const std::vector<char>& lines) {
    const Slopes s = SlopesOf(p, (hb + 2) / 4, (3 * hb + 2) / 4, &lines);
    // False just for a clean hump of two or more rising steps followed by two or more falling
    // ones. So 3, 5, 7, 6, 4 is a single hump, while 3, 5, 4 rises too briefly to count as one.
    return s.riseAfterFall || !(s.risesBefore > 1 && s.falls > 1);
}
bool TestLeftMiddleInked(const Values& p, int h, int hb) {
    return Min(p, (hb + 2) / 4, (3 * hb + 2) / 4) > (h + 4) / 8;
}
bool TestLeftQuarterValley(const Values& p, int hb) {
    // Unlike the single-hump test, this one passes no mask, so a staff line's row takes part in
    // the slopes.
    return SlopesOf(p, (hb + 2) / 4, (3 * hb + 2) / 4).riseAfterFall;
}
bool TestLeftEndsInked(const Values& p, int h, int hb) {
    return Mean(p, 2, (hb + 2) / 4) >= (h + 2) / 4 && Mean(p, (3 * hb + 2) / 4, hb - 2) >= (h + 2) / 4;
}

// How a traced hole ends on one side.
enum class Side { Plain, Thin, Open };
// Open means the gap reaches the box's edge on that side; Thin means the stroke there is clearly
// narrower than the opposite one. The sides stay Plain when no loop is found, so test the loop
// flag before reading them.
struct LoopTrace {
    bool loop = false;
    Side left = Side::Plain, right = Side::Plain;
};

// The white hole of the half LEFT .. RIGHT x TOP .. BOTTOM followed up and down from its middle
// row.
LoopTrace TraceDigitLoop(const CRleImage& rle, int left, int top, int right, int bottom) {
    LoopTrace out;
    if (bottom - top < 4 || right - left < 3) return out;
    const int startRow = (top + bottom) / 2;
    // the white gap next to the ink at the row's middle
    int x = (left + right) / 2, end = x;
    int white = RowRun(rle, &x, &end, startRow);
    // When the middle of the row is ink, the gap to its right is tried first and then the one to
    // its left. A row that is ink or white across the whole box gives no starting point, and no
    // loop is reported.
    if (!white) {
        if (x <= left && end >= right) return out;  // the ink spans the box
        int gx = end, gend = end;
        if (end < right && RowRun(rle, &gx, &gend, startRow) == 1) {
            x = gx, end = gend;
        } else {
            gx = x - 1;
            if (gx < left || RowRun(rle, &gx, &gend, startRow) != 1) return out;
            x = gx, end = gend;
        }
    } else if (x <= left && end >= right) {
        return out;  // no ink on the row
    }
    bool openLeft = false, openRight = false;
    long leftWidth = 0, rightWidth = 0;
    int rows = 0;
    bool inconsistent = false;
    for (int direction : {-1, 1}) {
        // Both directions start again from the same gap, cut to the box so that its middle lies
        // inside. The upward pass takes the starting row and the downward pass the one below, so
        // no row is measured twice.
        int mid = (std::max(x, left) + std::min(end, right)) / 2;
        int lastMid = mid;
        for (int row = direction < 0 ? startRow : startRow + 1, n = 0; row >= top && row < bottom && n < 128;
             row += direction, ++n) {
            // Each row is entered at the middle of the gap in the row before it, which lets the
            // trace follow a slanting hole. Ink at that point closes the hole in this direction.
            int gs = mid, ge = mid;
            if (RowRun(rle, &gs, &ge, row) != 1) break;  // closed here
            if (gs <= left) openLeft = true;
            if (ge >= right) openRight = true;
            // A row where the gap is open adds nothing to the stroke widths, because at least one
            // side has no stroke to measure.
            if (gs <= left || ge >= right) break;
            // A sideways jump of more than half the width means the trace has slipped into another
            // gap, and the whole result is dropped.
            if (std::abs((gs + ge) / 2 - lastMid) > (right - left) / 2) {
                inconsistent = true;
                break;
            }
            // the strokes either side
            int ls = gs - 1, le = gs;
            RowRun(rle, &ls, &le, row);
            int rs = ge, re = ge;
            RowRun(rle, &rs, &re, row);
            leftWidth += gs - std::max(ls, left);
            rightWidth += std::min(re, right) - ge;
            ++rows;
            mid = (gs + ge) / 2;
            lastMid = mid;
        }
    }
    // An enclosed hole needs four measured rows, so that a speck of white is not taken for a loop.
    // An open one is accepted with fewer, even none.
    if (inconsistent || (rows < 4 && !openLeft && !openRight)) return out;
    out.loop = true;
    const double lm = rows ? static_cast<double>(leftWidth) / rows : 0,
                 rm = rows ? static_cast<double>(rightWidth) / rows : 0;
    // The margin grows with the strokes but is at least 2. Mean widths of 3 and 9 give 6 / 3 +
    // 1/3, about 2.33, and 3 < 9 - 2.33 makes the left side Thin. Widths of 7 and 9 give a margin
    // of 3, and both sides stay Plain.
    const double margin = std::max(2.0, (lm + rm) / 2 / 3 + 1.0 / 3);
    out.left = openLeft ? Side::Open : (rows && lm < rm - margin) ? Side::Thin : Side::Plain;
    out.right = openRight ? Side::Open : (rows && rm < lm - margin) ? Side::Thin : Side::Plain;
    return out;
}

bool OpenOrThin(Side s) { return s != Side::Plain; }

// The loop classifier: 3, 6, 8, 9 or 0, *FLAG as the decision table sets it.
int ClassifyLoopDigit(const CRleImage& rle, const Rect16& b, bool* flag) {
    *flag = false;
    // The middle row belongs to the upper half alone, so the two traces share no rows.
    const int middle = (b.top + b.bottom) / 2;
    const LoopTrace u = TraceDigitLoop(rle, b.left, b.top, b.right, middle + 1);
    const LoopTrace l = TraceDigitLoop(rle, b.left, middle + 1, b.right, b.bottom);
    if (!u.loop && !l.loop) return 0;
    const Side P = Side::Plain, T = Side::Thin, O = Side::Open;
    // The cases are tried in order and the first match wins. Two holes that open or thin out at
    // the left, with a full stroke at the right, make a 3.
    if (u.loop && l.loop && OpenOrThin(u.left) && u.right == P && OpenOrThin(l.left) && l.right == P) {
        *flag = u.left == O && l.left == O;
        return 3;
    }
    if (u.loop && l.loop && u.left == O && l.left == P && u.right == P && l.right == P) return 3;
    if (u.loop && l.loop && u.left == P && u.right == P && l.left == P && l.right == P) {
        *flag = true;
        return 8;
    }
    if (u.loop && l.loop && u.right == T && u.left == P && l.left == T && l.right == P) return 8;
    // The lower hole may be missing here, but if it was found it must be closed at both sides. The
    // flag tells a truly open upper right from a thin one; ClassifyTimeDigit uses it to choose
    // between refusing the 6 and trying it as an 8.
    if (u.loop && OpenOrThin(u.right) && u.left != O && (!l.loop || (l.left != O && l.right != O))) {
        *flag = u.right == O;
        return 6;
    }
    // The mirrored case: the upper hole is enclosed by full strokes and the lower one opens or
    // thins out at the left.
    if (l.loop && OpenOrThin(l.left) && l.right == P && u.loop && u.left == P && u.right == P) {
        *flag = l.left == O;
        return 9;
    }
    return 0;
}

// ---------------------------------------------------------------- the five
bool TestFiveLeftHalf(const Values& p, int h, int hb, int m) {
    // Needs one thin row in the middle half, then a heaviest row well above it and another well
    // below. For a height of 64 with the staff line at 32, the peaks are sought in rows 8 to 24
    // and 40 to 56.
    if (std::min(Min(p, hb / 4, m), Min(p, m, (3 * hb + 2) / 4)) > (3 * h + 4) / 8) return false;
    int upper = -1, lower = -1;
    Max(p, hb / 8, m - hb / 8, &upper);
    Max(p, m + hb / 8, (7 * hb + 4) / 8, &lower);
    return upper >= 0 && lower >= 0 && upper <= (3 * hb + 4) / 8 && lower >= (5 * hb + 4) / 8;
}
bool TestFiveRightHalf(const Values& p, int h, int hb, int m) {
    // A row between the first quarter and the staff line must be nearly white at the right, where
    // the upper part of the glyph has no stroke.
    return Min(p, hb / 4, m - hb / 64) <= (h + 2) / 4;
}
bool TestFiveShape(const Glyph& g) {
    // The probe column lies just left of the centre. A gap there counts as enclosed when ink
    // bounds it on both sides inside the box.
    const int row0 = g.b.top + (g.H + 2) / 4, column = (g.b.left + g.b.right + 1) / 2 - 1;
    bool enclosed = false;
    // from a quarter of the height down to just above the middle line: where the bowl begins
    for (int row = row0 - 2; row <= std::max(row0 + 2, g.b.top + g.M - 2) && !enclosed; ++row) {
        int x = column, end = column;
        if (RowRun(g.rle, &x, &end, row) == 1 && x > g.b.left && end < g.b.right) enclosed = true;
    }
    if (!enclosed) return false;
    const int middle = (g.b.top + g.b.bottom) / 2;
    // The lower half must also hold a hole that opens or thins out at the left and has a full
    // stroke at the right.
    const LoopTrace l = TraceDigitLoop(g.rle, g.b.left, middle + 1, g.b.right, g.b.bottom);
    return l.loop && OpenOrThin(l.left) && l.right == Side::Plain;
}

// ---------------------------------------------------------------- the one and the four
bool TestFourBar(const Values& p, int w, int hb, int m) {
    const int d = (hb + 4) / 8;
    // Fails when both are light: the rows below the staff line and the eighth of the height
    // starting at it. Row ink is measured against the glyph's height here, not its width.
    if (Mean(p, m + d, hb - d - 1) < (hb + 2) / 4 && Mean(p, m, m + d - 1) < (hb + 1) / 2) return false;
    // Three readings of the foot, of which one within the bounds is enough, so a ragged or trimmed
    // bottom does not decide alone. At a width of 36 the foot must hold 6 to 27 pixels, and some
    // row below the staff line at least 20 for the crossbar.
    const int candidates[3] = {Mean(p, 7 * hb / 8, 11 * hb / 12), Mean(p, 5 * hb / 6, 7 * hb / 8),
                               Min(p, hb - 5, hb - 1)};
    bool any = false;
    for (int v : candidates)
        if (v > (w + 4) / 8 && v <= (3 * w + 2) / 4) {
            any = true;
            break;
        }
    if (!any) return false;
    return Max(p, m + d, hb - d - 1) >= (5 * w + 4) / 9;
}
bool TestOneStem(const Values& p, int w, int hb, int m, int unit) {
    const int d = (hb + 5) / 10;
    const int upper = Mean(p, d, m - d), lower = Mean(p, m + d, hb - d - 1);
    // The upper part must be heavier than the lower by more than half of UNIT, as a flag makes it,
    // and the lower part must be even in width. With UNIT at 4 and a lower mean of 8, an upper
    // mean of 10 fails and 11 passes.
    return upper >= (hb + 4) / 8 && lower >= (hb + 4) / 8 && 2 * upper > 2 * lower + unit &&
           Max(p, m + d, hb - d - 1) - Min(p, m + d, hb - d - 1) <= w / 8;
}
// The 4's diagonal: the left edge of the ink walks left down to the middle line. The middle line's
// own rows, inked from the box's left within UNIT above it, are passed over: a page turned back in
// place has its lines a row thicker.
int TraceFourDiagonal(const Glyph& g, int middleY, int unit) {
    int leftSteps = 0, rightSteps = 0, n = 0, previous = -1;
    for (int row = g.b.top + (g.H + 5) / 10; row <= middleY && row < g.b.bottom && n < 128; ++row) {
        int x = g.b.left, end = g.b.left;
        int edge = -1;
        // Steps over the leading gap to the row's first ink. A row without ink in the box leaves
        // the edge at -1 and is not counted.
        while (x < g.b.right) {
            const int white = RowRun(g.rle, &x, &end, row);
            if (!white) {
                edge = std::max<int>(x, g.b.left);
                break;
            }
            if (end <= x) break;
            x = end;
        }
        if (edge < 0 || edge >= g.b.right || (edge <= g.b.left && row >= middleY - unit)) continue;
        ++n;
        if (previous >= 0) {
            // An edge that stays in place counts as a step left, while one touching the box's left
            // side counts as a step right.
            if (edge <= g.b.left || edge > previous)
                ++rightSteps;
            else
                ++leftSteps;
        }
        previous = edge;
    }
    // With 32 counted rows there must be at least 5 left steps, fewer than 8 right steps, and at
    // least two more left than right.
    return leftSteps > (n + 4) / 8 && rightSteps < (n + 2) / 4 &&
                   leftSteps >= std::max(2, (n + 8) / 16) + rightSteps
               ? 4
               : 0;
}

// The box's columns fitted to the ink off the staff lines, then its rows past the lines that
// cross it at its top and bottom.
Rect16 FitDigitBox(const CRleImage& rle, const Rect16& box) {
    Rect16 b = box;
    if (b.right <= b.left || b.bottom <= b.top) return b;
    const int w = b.right - b.left;
    const Values rows = Prof(rle, true, b.left, b.top, b.right, b.bottom);
    // rows a staff line crosses from side to side
    std::vector<char> line(rows.size(), 0);
    // A row inked over nine tenths of the width is taken for a staff line: 18 pixels in a box 20
    // wide. Such rows are kept out of the column fit because they would stretch it to the full
    // box.
    for (std::size_t i = 0; i < rows.size(); ++i) line[i] = 10 * rows[i] >= 9 * w;
    int left = b.right, right = b.left;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (line[i] || rows[i] == 0) continue;
        const int row = b.top + static_cast<int>(i);
        int x = b.left, end = b.left;
        while (x < b.right) {
            const int white = RowRun(rle, &x, &end, row);
            if (end <= x) break;
            if (!white) {
                left = std::min<int>(left, std::max<int>(x, b.left));
                right = std::max<int>(right, std::min<int>(end, b.right));
            }
            x = end;
        }
    }
    // With no ink off the lines there is nothing to fit, and the box comes back unchanged.
    if (left >= right) return b;
    b.left = static_cast<std::int16_t>(left);
    b.right = static_cast<std::int16_t>(right);
    // The rows are measured again because the narrower box changes both the counts and the
    // nine-tenths limit.
    const Values fitted = Prof(rle, true, b.left, b.top, b.right, b.bottom);
    const int fw = b.right - b.left;
    int top = 0, bottom = static_cast<int>(fitted.size()) - 1;
    auto empty = [&](int i) {
        return fitted[static_cast<std::size_t>(i)] == 0 || 10 * fitted[static_cast<std::size_t>(i)] >= 9 * fw;
    };
    // past the empty rows and the lines at each end, then past the glyph's own rows
    while (top <= bottom && empty(top)) ++top;
    while (bottom >= top && empty(bottom)) --bottom;
    if (top > bottom) return b;
    // The bottom is set first because both new edges are offsets from the old top.
    b.bottom = static_cast<std::int16_t>(b.top + bottom + 1);
    b.top = static_cast<std::int16_t>(b.top + top);
    return b;
}

}  // namespace

// Returns the digit, or 0 when no test settles on one; 7 and a lone 0 are not among the results.
// MIDDLE is the page row of the staff line crossing this number, and BOX should already be fitted
// to the ink, since the tests measure fractions of its size.
int CPageRecognizer::ClassifyTimeDigit(const Rect16& box, int middle) const {
    const Glyph g{rle_, box, box.right - box.left, box.bottom - box.top, middle - box.top};
    const int W = g.W, Hb = g.H, M = g.M, h = W / 2;
    if (W < 2 || Hb < 4) return 0;
    const Values rows = g.Rows(), right = g.RowsRightHalf(), left = g.RowsLeftHalf();
    // 1. The two.
    const Values lowerColumns = g.ColumnsLowerHalf();
    if (TestTwoRightHalf(right, h, Hb, M) && TestBottomBar(rows, W, Hb) && TestTwoLeftHalf(left, h, Hb) &&
        TestFlatBase(lowerColumns, W, Hb / 2) && TestLeftMarginShrinks(g, middle))
        return 2;
    // 2. The loop digits.
    const Values columns = g.Columns();
    if (TestTwoSidedLoop(columns, W, Hb) && TestRightHalfInked(right, h, Hb, M)) {
        const bool A = TestRightUpperGap(right, h, Hb, M);
        // the staff line crossing the glyph is no hump of its own
        std::vector<char> lines(rows.size(), 0);
        for (std::size_t i = 0; i < rows.size(); ++i) lines[i] = 10 * rows[i] >= 9 * W;
        const bool B = TestRightQuarterFull(g.RowsRightQuarter(), W / 4, Hb) &&
                       TestNotSingleHump(g.RowsThirdQuarter(), Hb, lines);
        const bool C = TestLeftMiddleInked(left, h, Hb);
        const bool E = TestLeftQuarterValley(g.RowsLeftQuarter(), Hb);
        if (TestLeftEndsInked(left, h, Hb)) {
            bool F = false;
            int v = ClassifyLoopDigit(rle_, box, &F);
            // A 6 needs the gap at the upper right. Without it, an open loop becomes 0 and falls
            // through to the later tests, while a thin one is judged as an 8 by the next lines.
            if (v == 6) {
                if (A) return 6;
                v = F ? 0 : 8;
            }
            // The left side decides: a nearly white row in its middle makes a 3, ink throughout
            // without a valley a 6, and ink with a valley an 8.
            if (v == 8) return C ? (E ? 8 : 6) : 3;
            if (v == 9) return B ? 9 : 3;
            if (v == 3) return 3;
        }
    }
    // 3. The five.
    if (TestFiveLeftHalf(left, h, Hb, M) && TestFiveRightHalf(right, h, Hb, M) && TestFiveShape(g)) return 5;
    // 4. The one and the four.
    if (Mean(g.RowsLeftQuarter(), (Hb + 4) / 8, M / 2) <= (W / 4 + 1) / 2 &&
        Max(columns, 0, W - 1) >= (3 * Hb + 2) / 4) {
        // Once the crossbar is found the diagonal gives the final answer, 4 or 0, and the 1 is not
        // tried.
        if (TestFourBar(rows, W, Hb, M)) return TraceFourDiagonal(g, middle, unit_);
        if (TestOneStem(rows, W, Hb, M, unit_)) return 1;
    }
    return 0;
}

// Returns 0 for a number that cannot be read, 1 to 9 for one glyph, or 10 plus the second digit
// for two.
int CPageRecognizer::ReadTimeNumber(const Rect16& box, int middle) const {
    Rect16 b = box;
    int height = b.bottom - b.top, width = b.right - b.left;
    if (height <= 0 || width <= 0) return 0;
    // 115 x height against 100 x width: the box may hold two glyphs
    if (115 * height <= 100 * width) {
        // A wide box may just carry margins or lines, so it is fitted again before it is treated
        // as two glyphs. At a height of 40 this starts at a width of 46.
        b = FitDigitBox(rle_, b);
        height = b.bottom - b.top;
        width = b.right - b.left;
    }
    if (115 * height >= 100 * width) return ClassifyTimeDigit(b, middle);
    // Two glyphs: a tall stroke in the first third, then a low column where the second begins.
    const Values columns = Prof(rle_, false, b.left, b.top, b.right, b.bottom);
    const int f = (width + 1) / 3;
    int tallAt = -1;
    // The first glyph is taken for a 1 on the strength of this stroke, at least four fifths of the
    // height, and is not classified itself.
    if (ProfileArgMax(columns, 0, f, &tallAt) < (4 * height + 2) / 5) return 0;
    int lowAt = -1;
    if (ProfileArgMin(columns, tallAt, tallAt + f, &lowAt) > height / 2) return 0;
    Rect16 second = b;
    second.left = static_cast<std::int16_t>(b.left + lowAt);
    second = FitDigitBox(rle_, second);
    const int sh = second.bottom - second.top, sw = second.right - second.left;
    // The second part must be narrow enough to be a single glyph, since no third digit is looked
    // for.
    if (sh <= 0 || 100 * sw >= 115 * sh) return 0;
    const int d = ClassifyTimeDigit(second, middle);
    return d ? 10 + d : 0;
}

// Needs a located stave list and a valid index; ReadTimeFraction checks both before calling.
void CPageRecognizer::SplitTimeSignatureBox(const Rect16& box, int stave, Rect16* upper, Rect16* lower,
                                            int lines[5]) const {
    std::int32_t a[5], b[5];
    int x = box.left;
    GetStaffLinesAt(&x, a, staves_->staves[stave]);
    x = box.right - 1;
    GetStaffLinesAt(&x, b, staves_->staves[stave]);
    // Averaging the line positions at the box's two ends follows a sloping stave: 100 at the left
    // and 104 at the right give 102.
    for (int k = 0; k < 5; ++k) lines[k] = (a[k] + b[k]) / 2;
    Rect16 u = box, l = box;
    // The middle line's row goes into both halves, as the bottom edge is exclusive; the fit then
    // trims it where it crosses the half from side to side.
    u.bottom = static_cast<std::int16_t>(lines[2] + 1);
    l.top = static_cast<std::int16_t>(lines[2]);
    *upper = FitDigitBox(rle_, u);
    *lower = FitDigitBox(rle_, l);
}

bool CPageRecognizer::ReadTimeFraction(const Rect16& box, int stave, int* numerator, int* denominator) const {
    *numerator = *denominator = 0;
    // Refused input returns with both numbers already 0, so the caller finds no stale values.
    if (!staves_ || stave < 0 || stave >= staves_->count || IsRectEmpty16(box)) return false;
    Rect16 upper, lower;
    int lines[5];
    SplitTimeSignatureBox(box, stave, &upper, &lower, lines);
    *numerator = ReadTimeNumber(upper, lines[1]);
    *denominator = ReadTimeNumber(lower, lines[3]);
    return AcceptTimeFraction(numerator, denominator);
}

// Changes the numbers in place, each on its own. A 7 over 4 becomes 0 over 4 and is refused, with
// the denominator still readable.
bool AcceptTimeFraction(int* numerator, int* denominator) {
    if (*numerator > 0 && !IsInShortList(*numerator, kTimeNumerators)) *numerator = 0;
    // A denominator read as 3 or 6 is taken for a misread 8, so 3 over 6 is accepted as 3 over 8.
    // This must come before the list check, which would clear both values.
    if (*denominator == 3 || *denominator == 6) *denominator = 8;
    if (*denominator > 0 && !IsInShortList(*denominator, kTimeDenominators)) *denominator = 0;
    return *numerator > 0 && *denominator > 0;
}
