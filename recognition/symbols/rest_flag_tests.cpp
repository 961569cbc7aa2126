// The flag-rest tests of the rest recogniser: eighth, sixteenth and thirty-second rests by their
// hooks (the blobs at the top left) and their slanted stem. Hook rectangles keep top and bottom
// rows inclusive while they are found and are stored right and bottom exclusive.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "recognition/symbols/rest_recognizer.h"

namespace {

// Scores how near a measure comes to its centre: 1 at the centre, less by the distance, 0 on or
// beyond either bound. An eighth's height term of 1.2 gives 1 - |1.2 - 1.034| = 0.834. An upper
// bound of 1.01 lets a full share of 1.0 count.
double Term(double x, double lo, double hi, double centre) {
    return x > lo && x < hi ? 1 - std::fabs(x - centre) : 0;
}

struct HookTerms {
    double height[3], width[3], fill[3];
};

// The limits for one rest type. terms must be 6 plus 3 for each hook (9, 12, 15), since FlagTest
// divides its sum by it. Hook rows not listed in an entry are zero and are not read.
struct FlagTable {
    double heightUnit;
    double height[3], fold[3], fullness[3], offLine[3];
    HookTerms hook[3];
    double stemLength[3], stemWidth[3];
    int terms;
    double accept;
};

// lo, hi, centre of every term, eighth, sixteenth and thirty-second.
constexpr FlagTable kTables[3] = {
    {1.7,
     {0.84, 1.31, 1.034},
     {0.57, 1.01, 0.926},
     {0.93, 1.01, 1.0},
     {0.86, 1.01, 1.0},
     {{{0.19, 1.83, 0.664}, {0.29, 0.93, 0.586}, {0.7, 1.01, 1.0}}},
     {0.39, 1.51, 1.0},
     {-0.01, 0.456, 0.242},
     9,
     0.87},
    {2.55,
     {0.83, 1.245, 1.098},
     {0.64, 1.01, 0.882},
     {0.99, 1.01, 1.0},
     {0.79, 1.01, 1.0},
     {{{0.46, 0.851, 0.625}, {0.39, 0.81, 0.567}, {0.732, 1.01, 0.865}},
      {{0.39, 0.82, 0.631}, {0.39, 0.973, 0.599}, {0.69, 1.01, 0.836}}},
     {0.89, 1.91, 1.611},
     {0.08, 0.41, 0.21},
     12,
     0.85},
    {3.4,
     {0.99, 1.31, 1.15},
     {0.49, 0.91, 0.882},
     {0.99, 1.01, 1.0},
     {0.99, 1.01, 1.0},
     {{{0.34, 0.76, 0.625}, {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865}},
      {{0.34, 0.81, 0.625}, {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865}},
      {{0.34, 0.76, 0.625}, {0.434, 0.81, 0.567}, {0.732, 1.01, 0.865}}},
     {0.79, 1.31, 0.9},
     {0.09, 0.41, 0.21},
     15,
     0.88},
};

double TermOf(double x, const double (&row)[3]) { return Term(x, row[0], row[1], row[2]); }

int Height(const Rect16& r) { return r.bottom - r.top; }
int Width(const Rect16& r) { return r.right - r.left; }

}  // namespace

bool CRestRecognizer::TestEighth(Rect16* box, int* value) { return FlagTest(box, 1, value); }
bool CRestRecognizer::TestSixteenth(Rect16* box, int* value) { return FlagTest(box, 2, value); }
bool CRestRecognizer::TestThirtySecond(Rect16* box, int* value) { return FlagTest(box, 3, value); }

bool CRestRecognizer::DropUnderline(Rect16* box) const {
    // a line under the symbol (a ledger line it stands on)
    auto wide = [&](int row) {
        return row >= box->top && RowInk(row, box->left, box->right) > 0.85 * Width(*box);
    };
    // Looks at the last three rows, not just the last, so specks under the line go with it. With
    // bottom 60 and the line in row 57 alone, rows 59, 58 and 57 are cut and bottom ends at 57.
    while (box->bottom > box->top &&
           (wide(box->bottom - 1) || wide(box->bottom - 2) || wide(box->bottom - 3)))
        --box->bottom;
    // a box without rows left is no flag rest
    return box->bottom > box->top;
}

double CRestRecognizer::HookFill(const Rect16& hook) const {
    const int w = Width(hook), h = Height(hook);
    if (w <= 0 || h <= 0) return 0;
    long ink = 0;
    for (int row = hook.top; row < hook.bottom; ++row) ink += RowInk(row, hook.left, hook.right);
    return static_cast<double>(ink) / (static_cast<double>(w) * h);
}

// Trims the box, finds stem and hooks, rejects shapes whose parts do not fit together, then
// averages the term scores. The work is done on a copy: a failure leaves *box as it was and *value
// at 0.
bool CRestRecognizer::FlagTest(Rect16* box, int hooks, int* value) {
    *value = 0;
    stem_ = Rect16{};
    for (Rect16& hook : hooks_) hook = Rect16{};
    stemLength_ = stemWidth_ = 0;
    Rect16 b = *box;
    if (!DropUnderline(&b)) return false;
    LinesAt((b.left + b.right) / 2);
    if (hooks == 1) {
        // Climbs from the bottom and cuts at an empty row until four inked rows follow one
        // another. With bottom 50, rows 49 and 48 inked and row 47 empty, bottom becomes 47, so
        // detached scraps of up to three rows are dropped.
        int inked = 0;
        for (int row = b.bottom - 1; row >= b.top && inked < 4; --row) {
            if (RowInk(row, b.left, b.right) == 0) {
                b.bottom = static_cast<std::int16_t>(row);
                inked = 0;
            } else {
                ++inked;
            }
        }
        if (b.bottom <= b.top) return false;
        const int fifth = Height(b) / 5;
        int top = -1;
        for (int row = b.top; row < b.top + fifth; ++row)
            if (RowInk(row, b.left, b.right) < 0.2 * s_) top = row;
        if (top >= 0) b.top = static_cast<std::int16_t>(top);
        const int rows = Height(b);
        int empty = 0;
        for (int row = b.top; row < b.bottom; ++row)
            if (RowInk(row, b.left, b.right + Width(b) / 5) == 0) ++empty;
        // below ten rows a tenth would be no row at all
        if (empty >= std::max(1, rows / 10)) return false;
        if (HasStaircase(b)) return false;
        // The hook comes before the stem here because TraceStem may carry a short stem up to the
        // hook's middle row; -1 tells it there is none.
        FindEighthHook(b);
        const int middle = Height(hooks_[0]) > 0 ? (hooks_[0].top + hooks_[0].bottom - 1) / 2 : -1;
        TraceStem(b, middle);
    } else {
        TraceStem(b, -1);
        for (int k = 0; k < hooks; ++k) FindFlagHook(b, k);
    }
    const int stemTop = stem_.top, stemWidth = Width(stem_);
    const int stemHeight = static_cast<int>(std::lround(stemLength_ * s_));
    if (hooks == 1) {
        const Rect16& hook = hooks_[0];
        // A missing stem has height 0 and a missing hook width 0, so the last two comparisons also
        // reject a box that lacks either.
        if (stemTop - hook.bottom > s_ / 2 || stemWidth >= Width(hook) || Height(hook) >= stemHeight)
            return false;
        if (b.top >= y_[4] && (RowInk(b.top, b.left, b.right) > 0.9 * Width(b) ||
                               RowInk(b.top + 1, b.left, b.right) > 0.9 * Width(b)))
            return false;
        if (hook.right < stem_.left - 2) return false;
    } else if (hooks == 2) {
        const Rect16 &upper = hooks_[0], &lower = hooks_[1];
        const int wider = std::max(Width(upper), Width(lower));
        // The widths must differ by less than half the wider: 10 and 6 pass, 10 and 5 do not. Two
        // missing hooks give 0 >= 0 and fail too.
        if (2 * std::abs(Width(upper) - Width(lower)) >= wider) return false;
        if (upper.left < lower.left) return false;
        if (2 * std::abs(stemTop - lower.bottom) >= s_) return false;
        if (stemWidth >= Width(lower) || stemHeight < Height(lower)) return false;
    } else {
        if (std::abs(stemTop - hooks_[2].bottom) > 0.3 * s_) return false;
    }
    const FlagTable& table = kTables[hooks - 1];
    const double s = s_;
    // No term exceeds 1, so neither does their mean. For an eighth, 0.87 asks for 7.83 out of 9:
    // one term may be 0 only when the other eight average about 0.98.
    double sum = TermOf(Height(b) / (table.heightUnit * s), table.height) + TermOf(WidthFold(b), table.fold) +
                 TermOf(ColumnFullness(b), table.fullness) + TermOf(OffLineRows(b), table.offLine) +
                 TermOf(stemLength_, table.stemLength) + TermOf(stemWidth_, table.stemWidth);
    for (int k = 0; k < hooks; ++k) {
        const Rect16& hook = hooks_[k];
        sum += TermOf(Height(hook) / s, table.hook[k].height) + TermOf(Width(hook) / s, table.hook[k].width) +
               TermOf(HookFill(hook), table.hook[k].fill);
    }
    const double score = sum / table.terms;
    if (score < table.accept) return false;
    *box = b;
    *value = static_cast<int>(score * 100);
    return true;
}

// Takes ink runs in the lowest rows as the foot of a stem and follows each upwards, until one path
// is over 0.4 s_ long and under 0.5 s_ wide. The stem fields are set on each try; when none
// qualifies, the last one's values remain.
void CRestRecognizer::TraceStem(const Rect16& box, int hookMiddle) {
    const int tolerance = std::max(5, tFifth_ + 2);
    const int boxWidth = Width(box);
    auto staffLine = [&](const Run& run) {
        return run.ink && run.start < box.left && run.end > box.right && run.Length() > 2 * boxWidth;
    };
    bool chosen = false;
    for (int start = box.bottom - 1; start >= std::max<int>(box.top, box.bottom - tolerance) && !chosen;
         --start) {
        for (int x = box.left; x < box.right && !chosen;) {
            const Run first = RowRun(x, start);
            if (first.end <= x) break;
            x = first.end;
            if (!first.ink) continue;
            // walk up, each row's run under the middle of the run below
            Run previous = first;
            long sum = first.Length();
            int count = 1, row = start - 1;
            for (; row >= box.top; --row) {
                const int middle = (previous.start + previous.end) / 2;
                Run run = RowRun(middle, row);
                // The middle fell on white: the ink run right of the gap continues the stem if it
                // starts no later than the previous run's exclusive end, as on a stem leaning
                // right.
                if (!run.ink) {
                    const Run next = RowRun(run.end, row);
                    if (next.ink && next.start < previous.end + 1)
                        run = next;
                    else
                        break;
                }
                const int w = run.Length(), p = previous.Length();
                // Signs that the path has run into something wider. After a run of 4, 7 goes on
                // and 8 stops; after 5, 9 already stops by the 1.6 rule. A one-pixel run is exempt
                // from the ratios, since a step from 1 to 2 doubles it.
                const bool wider = w > p + tolerance || (p > 1 && w >= 2 * p) || (p > 4 && w >= 1.6 * p) ||
                                   (count > 5 && p >= 2.0 * sum / count);
                if (wider) {
                    // A wide run reaching well beyond the right side enters neither previous nor
                    // the mean, so the next row is still sought from the last good run.
                    if (run.end - box.right >= tolerance) continue;  // passed over
                    break;
                }
                previous = run;
                sum += w;
                ++count;
            }
            // stop is the first row above the stem, which covers stop + 1 to box.bottom - 1:
            // bottom 60 and stop 39 make 20 rows.
            int stop = row;
            const double mean = static_cast<double>(sum) / count;
            const int stemX = (previous.start + previous.end) / 2;
            // A stem under 0.8 s_ is carried straight up its last column towards the hook. Empty
            // rows are counted in total, not in sequence, and more than 0.2 s_ of them end the
            // climb.
            if (box.bottom - stop - 1 < 0.8 * s_ && hookMiddle >= 0) {
                int empty = 0;
                while (stop > hookMiddle && stop >= box.top) {
                    const Run run = RowRun(stemX, stop);
                    if (!run.ink) {
                        if (++empty > 0.2 * s_) break;
                    } else if (mean > 5 && run.Length() <= mean / 2) {
                        break;
                    } else if (run.Length() > mean && !staffLine(run)) {
                        break;
                    }
                    --stop;
                }
            }
            // On a long stem the staff-line rows at its top do not count as length.
            if ((box.bottom - stop - 1) >= 1.5 * s_)
                while (stop + 1 < box.bottom && staffLine(RowRun(stemX, stop + 1))) ++stop;
            stemLength_ = static_cast<double>(box.bottom - stop - 1) / s_;
            stemWidth_ = mean / s_;
            MakeRect16(&stem_, first.start, stop + 1, first.start + static_cast<int>(std::ceil(mean)),
                       box.bottom);
            chosen = stemLength_ > 0.4 && stemWidth_ < 0.5;
        }
    }
}

void CRestRecognizer::HookRightEdge(const Rect16& box, Rect16* hook) const {
    // rows below the hook's top whose run through the left edge goes on without a jump
    // (the rows above the first with ink at the left edge are passed)
    int right = hook->left;
    // right follows the latest row, not the widest. From 30, an end at 32 is accepted and 33 stops
    // the walk; a move to the left is not limited. Without ink in these rows the hook keeps zero
    // width, which both finders reject.
    for (int row = hook->top + 1; row < hook->bottom; ++row) {
        const Run run = RowRun(hook->left, row);
        if (!run.ink) {
            if (right > hook->left) break;
            continue;
        }
        if (right > hook->left && run.end > right + 2) break;
        right = run.end;
    }
    if (right - hook->left >= s_) {
        for (int offset = 1; offset <= 2; ++offset) {
            int found = right;
            for (int row = hook->top; row < hook->bottom; ++row) {
                const Run run = RowRun(hook->left + offset, row);
                if (run.ink) {
                    found = run.end;
                    break;
                }
            }
            if (found != right) {
                right = found;
                break;
            }
        }
    }
    hook->right = static_cast<std::int16_t>(std::min<int>(right, box.right));
}

void CRestRecognizer::FindEighthHook(const Rect16& box) {
    Rect16& hook = hooks_[0];
    hook = Rect16{};
    // The search window: with left 100, width 21, top 50, s_ 21 and a box reaching past row 64, B
    // is 64, X 112, r0 54, b0 60 and middleColumn 106. The hook is then grown down from b0 and up
    // from r0.
    const int L = box.left, R = box.right, W = Width(box), T = box.top;
    const int B = std::min<int>(box.bottom - 1, T + static_cast<int>(0.7 * s_));
    int X = R - static_cast<int>(0.45 * W);
    const int r0 = T + static_cast<int>(0.35 * (B - T));
    const int b0 = B - static_cast<int>(0.45 * (B - r0));
    const int middleColumn = (L + X) / 2;
    auto clipped = [&](int row) {
        const Run run = RowRun(middleColumn, row);
        return run.ink ? std::min(run.end, X) - std::max(run.start, L) : 0;
    };
    // the bottom: where the run widens again on two rows after narrowing down the hook
    int bottom = b0;
    // p starts at the greatest length possible, so the first row cannot stop the walk; one wider
    // row alone does not stop it either.
    for (int p = X - L; bottom + 1 < box.bottom; ++bottom) {
        const int here = clipped(bottom), below = clipped(bottom + 1);
        if (here > p && below > p) break;
        p = here;
    }
    int top = r0;
    for (int p = X - L; top >= T; --top) {
        const Run run = RowRun(middleColumn, top);
        if (!run.ink) break;
        const int length = std::min(run.end, X) - std::max(run.start, L);
        if (length > p) break;
        p = length;
    }
    ++top;
    if (top > bottom) return;
    // The first empty row cuts off the shorter part: in rows 50..59, an empty row 52 moves top to
    // 53, an empty row 56 moves bottom to 55.
    for (int row = top; row <= bottom; ++row)
        if (RowInk(row, L, X) == 0) {
            if (row - top < (bottom - top + 1) / 2)
                top = row + 1;
            else
                bottom = row - 1;
            break;
        }
    if (top > bottom) return;
    // The left edge is sought from inside the blob: with L 100, X 112 becomes 110 and left starts
    // at 102, then moves left until the column's ink grows or the box edge is met. A width beyond
    // H_ gives up with no hook.
    X -= (X - L) / 5;
    int left = L + (X - L) / 5;
    const int m = (top + bottom) / 2;
    int previous = bottom + 1 - T;
    for (;; --left) {
        if (X - left > H_) return;
        if (left <= L) {
            left = L;
            break;
        }
        const Run run = ColumnRun(left, m);
        const int overlap = run.ink ? std::min(run.end, bottom + 1) - std::max(run.start, top) : 0;
        if (overlap > previous) {
            ++left;
            break;
        }
        previous = run.ink ? std::min(run.end, bottom + 1) - run.start : 0;
    }
    MakeRect16(&hook, left, top, left, bottom + 1);
    HookRightEdge(box, &hook);
    if (2 * Height(hook) > H_ || 2 * Width(hook) > H_) {
        hook = Rect16{};
        return;
    }
    if (Width(hook) >= W && hook.top - T > 0.2 * s_) {
        // the row above the hook tells where the hook ends and the stem begins
        const int middle = (hook.left + hook.right) / 2;
        const Run above = RowRun(middle, hook.top - 1);
        if (!above.ink && above.start > hook.left && above.end < hook.right) {
            hook.right = static_cast<std::int16_t>(above.start);
        } else if (above.ink && above.end < hook.right) {
            const Run after = RowRun(above.end, hook.top - 1);
            if (!after.ink && after.end < hook.right) {
                hook.right = static_cast<std::int16_t>(above.end);
                const Run column = ColumnRun((hook.left + hook.right) / 2, hook.bottom - 1);
                if (column.ink) hook.top = static_cast<std::int16_t>(std::max<int>(column.start, T));
            }
        }
    } else if (Width(hook) >= W) {
        // the hook runs into the stem: cut it where the column profile is thinnest
        const int half = W / 2;
        int minimum = 0, maximum = 0, mean = 0;
        if (W <= capacity_) {
            rle_->ColumnRunProfile(hook, &minimum, &maximum, &mean, profile_);
            // i starts at W so that, when the right half has no column at the minimum, the clip to
            // box.right leaves the hook uncut. A minimum at column 13 of 20 gives half 10, i 3 and
            // a right edge 13 columns from the left.
            int i = W;
            for (int k = half; k < Width(hook); ++k)
                if (profile_[k] == minimum) {
                    i = k - half;
                    break;
                }
            hook.right = static_cast<std::int16_t>(std::min<int>(hook.left + half + i, box.right));
        }
    }
    if (HookFill(hook) <= 0) hook = Rect16{};
}

// Hook k is sought in the left half of the box, k * s_ rows below its top. With top 50 and s_ 21,
// the second hook's band starts at row 71 and has 12 rows. hooks_[k] stays empty when the search
// fails.
void CRestRecognizer::FindFlagHook(const Rect16& box, int k) {
    Rect16& hook = hooks_[k];
    hook = Rect16{};
    const int L = box.left, middle = (box.left + box.right) / 2, T = box.top;
    const int first = T + k * s_;
    const int rows = k == 0 ? static_cast<int>(0.7 * s_) : static_cast<int>(0.6 * s_);
    auto trim = [&](int top, int bottom, int* outTop, int* outBottom) {
        Rect16 band;
        MakeRect16(&band, L, top, middle, std::min<int>(bottom, box.bottom));
        if (band.top < band.bottom) TrimRows(&band);
        *outTop = band.top;
        *outBottom = band.bottom;
    };
    int top = 0, bottom = 0;
    trim(first, first + rows, &top, &bottom);
    // A band that starts at the same row as the hook above has met the same blob again, so the
    // band one s_ lower is tried.
    if (k > 0 && Height(hooks_[k - 1]) > 0 && top == hooks_[k - 1].top)
        trim(first + s_, first + s_ + rows, &top, &bottom);
    if (top >= bottom) return;
    // the first hook begins at the first column that its ink half fills; the lower hooks, which
    // stand left of the ones above, at the box's left edge, or at the band's first inked column
    // where the hook does not reach the edge (the right edge is walked from the left edge's ink)
    int left = L;
    if (k == 0)
        while (left < middle && 2 * ColumnInk(left, top, bottom) < bottom - top) ++left;
    else
        while (left < middle && ColumnInk(left, top, bottom) == 0) ++left;
    MakeRect16(&hook, left, top, left, bottom);
    HookRightEdge(box, &hook);
    if (Height(hook) > H_ || Width(hook) > H_ || Width(hook) <= 0) {
        hook = Rect16{};
        return;
    }
    const int hookMiddle = (hook.left + hook.right) / 2;
    if (k == 0) {
        if (Height(hook) < 0.47 * s_)
            while (hook.top > box.top && RowRun(hookMiddle, hook.top - 1).Length() > s_ &&
                   RowRun(hookMiddle, hook.top - 1).ink)
                --hook.top;
        // The loop runs on after a hit, so top ends below the last empty row; an empty bottom row
        // leaves no height and the hook is dropped at the end.
        for (int row = hook.top; row < hook.bottom; ++row)
            if (RowInk(row, hook.left, hook.right) == 0) hook.top = static_cast<std::int16_t>(row + 1);
    } else {
        // a low band: the bottom at the mean end of the short column runs through its last row
        if (bottom - top < 0.3 * s_) {
            long sum = 0;
            int count = 0;
            for (int x = hook.left; x < hook.right; ++x) {
                const Run run = ColumnRun(x, bottom - 1);
                // A run of s_ or more would pull the mean far below the blob. With top 70, runs
                // from there ending at 76 and 78 give a mean of 7, so bottom becomes 77.
                if (!run.ink || run.Length() >= s_) continue;
                sum += run.end - std::max(run.start, top);
                ++count;
            }
            if (count > 0) hook.bottom = static_cast<std::int16_t>(top + sum / count);
        }
        // the bottom where the ink of a row jumps in the lower half, or at the first empty row
        for (int row = (hook.top + hook.bottom) / 2; row < hook.bottom; ++row)
            if (RowInk(row, hook.left, hook.right) > 1.5 * RowInk(row - 1, hook.left, hook.right)) {
                // After a row with 6 inked pixels, 10 is a jump and 9 is not; after an empty row
                // any ink is.
                hook.bottom = static_cast<std::int16_t>(row);
                break;
            }
        for (int row = hook.top; row < hook.bottom; ++row)
            if (RowInk(row, hook.left, hook.right) == 0) {
                hook.bottom = static_cast<std::int16_t>(row);
                break;
            }
        // A hook still under 0.47 s_ grows downwards, first through rows in runs longer than s_,
        // then through the shorter runs beneath them. The order matters, because the second loop
        // stops at a long run.
        while (Height(hook) < 0.47 * s_ && hook.bottom < box.bottom) {
            const Run run = RowRun(hookMiddle, hook.bottom);
            if (!run.ink || run.Length() <= s_) break;
            ++hook.bottom;
        }
        while (Height(hook) < 0.47 * s_ && hook.bottom < box.bottom) {
            const Run run = RowRun(hookMiddle, hook.bottom);
            if (!run.ink || run.Length() > s_) break;
            ++hook.bottom;
        }
    }
    // FlagTest reads an empty rectangle as a missing hook, whose height, width and fill terms then
    // score 0.
    if (Height(hook) <= 0 || HookFill(hook) <= 0) hook = Rect16{};
}
