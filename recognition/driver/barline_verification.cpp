// Barline verification: the verifiers that accept or reject a candidate column of a stave, the
// stroke measures they share with the system pass, and the repeat-dot test.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/profile_scans.h"

namespace {

int ColumnProfileMax(const CRleImage& rle, int left, int top, int right, int bottom, std::int16_t* values,
                     int* mean = nullptr, int* minimum = nullptr) {
    ProfileFigures f;
    ClippedRunProfile(rle, false, left, top, right, bottom, 2000, values, &f);
    if (mean) *mean = f.mean;
    if (minimum) *minimum = f.minimum;
    return f.maximum;
}

// The smallest ink of a row of the strip, or -1 when the strip is empty.
int RowProfileMin(const CRleImage& rle, int left, int top, int right, int bottom, std::int16_t* values) {
    ProfileFigures f;
    return ClippedRunProfile(rle, true, left, top, right, bottom, 2000, values, &f) ? f.minimum : -1;
}

}  // namespace

int CPageRecognizer::MeasureBarlineWidth(const Rect16& rect, int lowLevel, int reference, int* x, int* width,
                                         const std::int16_t* profile) const {
    const int n = rect.right - rect.left, unit = unit_;
    *x = *width = 0;
    const int high = reference - 2 * unit;
    const int c = FindCoreColumn(profile, n, high, n / 4);
    if (c < 0) return 0;
    int cs, ce;
    ExtendRun(profile, n, c, high, &cs, &ce);
    *x = rect.left + cs;
    int ls = cs, le = ce;
    while (ls > 0 && profile[ls - 1] >= lowLevel) --ls;
    while (le < n && profile[le] >= lowLevel) ++le;
    const int w2 = le - ls, core = ce - cs;
    if (w2 - core >= unit + unit / 2) return 0;  // the stroke spreads at its foot
    *width = (w2 + core) / 2;
    return *width < 2 * unit ? 2 : *width < 4 * unit ? 4 : 0;
}

int CPageRecognizer::MeasureStroke(const Rect16& rect, int level, int maximum, int mean, int* x, int* width,
                                   const std::int16_t* profile, bool zeroWhenNone) const {
    const int n = rect.right - rect.left, h = rect.bottom - rect.top, unit = unit_;
    *x = *width = 0;
    const int c = FindCoreColumn(profile, n, level, 0);
    if (c < 0) return zeroWhenNone ? 0 : -1;
    int cs, ce;
    ExtendRun(profile, n, c, level, &cs, &ce);
    if (maximum < h / 2 + 4 * unit) {
        int c1 = 0, c2 = 0;
        for (int i = 0; i < n; ++i) {
            c1 += profile[i] >= maximum - unit / 2;
            c2 += profile[i] >= mean + unit;
        }
        if (c2 - c1 > unit / 2) {
            *x = rect.left + cs;
            *width = c2;
            return 0;
        }
    }
    int low = level - level / 16;
    if (resolution_ <= 192) low /= 16;
    int es, ee;
    ExtendRun(profile, n, c, low, &es, &ee);
    *x = rect.left + es;
    *width = ee - es;
    if (*width < 2 * unit) return 2;
    if (*width >= 4 * unit) return 0;
    int full = 0;
    for (int i = es; i < ee; ++i) full += profile[i] >= h - 3 * unit;
    return std::abs(*width - full) <= unit && full > 2 * unit - unit / 2 ? 4 : 0;
}

int CPageRecognizer::MeasureStrokeWidthClass(const Rect16& rect, int level, int* x, int* width,
                                             const std::int16_t* profile) const {
    const int n = rect.right - rect.left, unit = unit_;
    const int c = FindCoreColumn(profile, n, level, 0);
    if (c < 0) {
        *x = rect.left + n / 2;
        *width = 0;
        return 0;
    }
    int es, ee;
    ExtendRun(profile, n, c, resolution_ <= 192 ? level - level / 16 : level, &es, &ee);
    *x = rect.left + es;
    *width = ee - es;
    const int thin = std::max(4, 2 * unit);
    return *width <= thin ? 2 : *width <= std::max(3, unit) + 2 * thin ? 4 : 0x20;
}

Rect16 CPageRecognizer::VerifierWindow(int peak, int tolerance) const {
    const int peaks = peaks_[0] / 2;
    const int x = peaks_[2 + 2 * peak], w = peaks_[3 + 2 * peak];
    int left = std::max(0, x - tolerance / 2);
    if (peak > 0) left = std::max(left, peaks_[2 * peak] + peaks_[2 * peak + 1]);
    int right = std::min(Width(), x + w + tolerance / 2);
    if (peak + 1 < peaks) right = std::min<int>(right, peaks_[4 + 2 * peak]);
    if (right - left < 1) {
        std::swap(left, right);
        const int d = std::max(1, unit_ / 2);
        left = std::max(0, left - d);
        right = std::min(Width(), right + d);
    }
    int top = 0, bottom = 0;
    LinesAt(*staves_->currentStave, x, &top, &bottom);
    Rect16 rect;
    MakeRect16(&rect, left, std::max(0, top - unit_), right, std::min(Height(), bottom + unit_));
    return rect;
}

void CPageRecognizer::WriteBarlineRecord(BarlineRecord* record, int x, int width) const {
    // Both stages give a barline the stave's height, whatever the stroke measured: the records of
    // one bar line then agree whichever stage found them.
    int top = 0, bottom = 0;
    LinesAt(*staves_->currentStave, x, &top, &bottom);
    // (the width measured about the core may reach past the stroke's end: kept on the page)
    record->left = static_cast<std::int16_t>(std::clamp(x, 0, Width()));
    record->right = static_cast<std::int16_t>(std::clamp<int>(x + width, record->left, Width()));
    record->top = static_cast<std::int16_t>(std::max(0, top - unit_));
    record->bottom = static_cast<std::int16_t>(std::min(Height(), bottom + unit_));
}

int CPageRecognizer::ThroughStroke(int peak, int recordIndex, int tolerance, bool lone,
                                   BarlineRecord* record) {
    const StaveRecord& stave = *staves_->currentStave;
    const int x = peaks_[2 + 2 * peak], w = peaks_[3 + 2 * peak], unit = unit_, t = stave.columnThreshold;
    if (x <= stave.startX + 4 * tolerance) return -1;
    const Rect16 window = VerifierWindow(peak, tolerance);
    int top = 0, bottom = 0;
    LinesAt(stave, x, &top, &bottom);
    const int mA = ColumnProfileMax(rle_, x - tolerance / 2, top, x + w + tolerance / 2, bottom, profile_);
    int meanB = 0;
    const int mB = ColumnProfileMax(rle_, x - tolerance / 2, top - tolerance, x + w + tolerance / 2,
                                    bottom + tolerance, profile_, &meanB);
    const int h = window.bottom - window.top;
    if (!(mB >= h - (unit + unit / 2) && mB <= h + unit + unit / 2 && mA >= h - 3 * unit && mA <= h - unit))
        return -1;
    ColumnProfileMax(rle_, window.left, window.top, window.right, window.bottom, profile_);
    int sx = 0, sw = 0;
    const int low = lone ? t + t / 4 : std::max(meanB, t + t / 4);
    const int kind = MeasureBarlineWidth(window, low, mB, &sx, &sw, profile_);
    if (kind == 0) return -1;
    if (recordIndex > 1 && std::abs(sx - record[-1].left) < unit) return 0;
    WriteBarlineRecord(record, sx, sw);
    // A stem ending a little beyond the lines measures like a barline here: the same tests of
    // its ends and sides as the stroke stage's keep its note head out.
    return StrokeEndsClean(sx, sw, top, bottom, peak) ? kind : 0;
}

bool CPageRecognizer::StrokeEndsClean(int x, int width, int top, int bottom, int peak) {
    const StaveRecord& stave = *staves_->currentStave;
    const int unit = unit_, sp = stave.spacing, t = stave.columnThreshold;
    std::int16_t* values = profile_;
    // clean ends: a blank row above and below the stave beside the stroke
    const int l = std::max(0, x - unit), r = std::min(Width(), x + width + std::max(2, unit / 2));
    if (RowProfileMin(rle_, l, top - 8 * unit, r, top - unit, values) > 0) return false;
    if (RowProfileMin(rle_, l, bottom + unit, r, bottom + 8 * unit, values) > 0) return false;
    if (resolution_ <= 192) return true;
    // The stroke must not run on beyond the stave: over its own columns, a strip of a spacing
    // above and below the lines is not filled from end to end.
    const int above = ColumnProfileMax(rle_, x, top - unit - sp, x + width, top, values);
    if (above >= std::min(top, unit + sp) - unit) return false;
    const int below = ColumnProfileMax(rle_, x, bottom, x + width, bottom + unit + sp, values);
    if (below >= std::min(Height() - bottom, unit + sp) - unit) return false;
    // Nothing tall stands right beside it (a note head beside a stem): the strips two units wide
    // left and right over the stave stay below about four fifths of a spacing; a neighbouring
    // candidate close on that side is allowed up to a spacing. A stroke filling one strip from end
    // to end is the other stroke of a double barline; the strip on the far side may then hold
    // repeat dots, another spacing of ink.
    const int peaks = peaks_[0] / 2, near = unit + (unit + 1) / 2;
    const int grow = (unit + 1) / 2, full = bottom - top + 2 * grow - unit;
    // The strips start beyond the stroke's own columns: a stroke with ragged sides (a page turned
    // and turned back) has columns beside the measured ones that are more than half inked.
    int strokeLeft = x, strokeRight = x + width;
    for (int k = 0;
         k < 2 * unit && strokeLeft > 0 &&
         ColumnProfileMax(rle_, strokeLeft - 1, top, strokeLeft, bottom, values) > (bottom - top) / 2;
         ++k)
        --strokeLeft;
    for (int k = 0;
         k < 2 * unit && strokeRight < Width() &&
         ColumnProfileMax(rle_, strokeRight, top, strokeRight + 1, bottom, values) > (bottom - top) / 2;
         ++k)
        ++strokeRight;
    // A page turned back in place by whole rows leaves the stroke with one-pixel jogs: beyond its
    // full columns, up to two columns each less inked than the one before and then a column with
    // no more than the staff lines' ink are the stroke's own. A note head grows away from its stem
    // instead, and the tail of a head or a slur leaves more than the lines beyond it.
    auto ink = [&](int c) {
        return c < 0 || c >= Width() ? 0
                                     : ColumnProfileMax(rle_, c, top - grow, c + 1, bottom + grow, values);
    };
    // The lines' ink is the least of the columns about the stroke that cross both the top and
    // the bottom line: past the stave's end (beside a barline that ends it) a column has no lines,
    // though a jog of the stroke may leave a few rows of ink there.
    const int from = std::max(0, strokeLeft - 2 * unit - 2),
              to = std::min(Width(), strokeRight + 2 * unit + 2);
    std::vector<std::int16_t> atTop(static_cast<std::size_t>(std::max(1, to - from))), atBottom(atTop.size());
    ColumnProfileMax(rle_, from, top - grow, to, top + grow + 1, atTop.data());
    ColumnProfileMax(rle_, from, bottom - grow, to, bottom + grow + 1, atBottom.data());
    ColumnProfileMax(rle_, from, top - grow, to, bottom + grow, values);
    int lines = 0;
    for (int c = 0; c < to - from; ++c)
        if (values[c] > 0 && atTop[static_cast<std::size_t>(c)] > 0 &&
            atBottom[static_cast<std::size_t>(c)] > 0 && (lines == 0 || values[c] < lines))
            lines = values[c];
    auto jog = [&](int edge, int step) {
        int previous = bottom - top + 2 * grow;
        for (int k = 0; k < 3; ++k) {
            const int v = ink(edge + k * step);
            if (v <= lines + 1) return k;
            if (k == 2 || v >= previous) return 0;
            previous = v;
        }
        return 0;
    };
    strokeLeft -= jog(strokeLeft - 1, -1);
    strokeRight += jog(strokeRight, 1);
    // the strips' columns [sl, sr) left (0) and right (1) of the stroke, and their ink over the stave
    const int sl[2] = {strokeLeft - 2 * unit, strokeRight}, sr[2] = {strokeLeft, strokeRight + 2 * unit};
    int side[2] = {0, 0};
    for (int d = 0; d < 2; ++d)
        side[d] = ColumnProfileMax(rle_, sl[d], top - grow, sr[d], bottom + grow, values);
    // A sign that reaches only the strip's outermost column stands clear of the stroke: the turn
    // back may move it a column nearer (a natural a unit and a half beyond a barline).
    for (int d = 0; d < 2; ++d) {
        const int step = d == 0 ? -1 : 1, inner = d == 0 ? sr[0] - 1 : sl[1];
        int clear = 0, most = 0;
        for (; clear < 2 * unit - 1; ++clear) {
            const int v = ink(inner + clear * step);
            if (v > lines + 1) break;
            most = std::max(most, v);
        }
        if (clear == 2 * unit - 1) side[d] = std::min(side[d], most);
    }
    for (int d = 0; d < 2; ++d) {
        const int direction = d == 0 ? -1 : 1;
        bool close = false;
        if (peak >= 0 && direction < 0 && peak > 0)
            close = x - (peaks_[2 * peak] + peaks_[2 * peak + 1]) < near;
        if (peak >= 0 && direction > 0 && peak + 1 < peaks) close = peaks_[4 + 2 * peak] - (x + width) < near;
        int limit = close ? std::max(sp, t) : std::max((4 * sp + 3) / 5, (6 * t + 3) / 5);
        if (side[1 - d] >= full) limit = std::max(sp, t) + sp;
        if (side[d] > limit && side[d] < full) return false;
        // No note head hangs at either end of it (a stem's head outside the stave): the same
        // strips over a spacing above the top line and below the bottom line stay below half a
        // spacing.
        if (ColumnProfileMax(rle_, sl[d], top - sp, sr[d], top - grow, values) >= sp / 2 ||
            ColumnProfileMax(rle_, sl[d], bottom + grow, sr[d], bottom + sp, values) >= sp / 2)
            return false;
    }
    return true;
}

int CPageRecognizer::VerifyBarline(int peak, int recordIndex, int tolerance, BarlineRecord* record) {
    return VerifyCandidate(peak, recordIndex, tolerance, false, record);
}

int CPageRecognizer::VerifyLoneStaveBarline(int peak, int recordIndex, int tolerance, BarlineRecord* record) {
    return VerifyCandidate(peak, recordIndex, tolerance, true, record);
}

int CPageRecognizer::VerifyCandidate(int peak, int recordIndex, int tolerance, bool lone,
                                     BarlineRecord* record) {
    const int through = ThroughStroke(peak, recordIndex, tolerance, lone, record);
    if (through >= 0) return through;
    const StaveRecord& stave = *staves_->currentStave;
    const int unit = unit_, sp = stave.spacing, t = stave.columnThreshold, start = stave.startX;
    const Rect16 window = VerifierWindow(peak, tolerance);
    if (window.right - window.left >= 2000) return 0;
    int mean = 0;
    const int m =
        ColumnProfileMax(rle_, window.left, window.top, window.right, window.bottom, profile_, &mean);
    int level = 2 * t - t / 4 + (t > sp ? unit / 2 : 0);
    if (resolution_ > 192) level = std::max(level, 2 * sp);
    int x = 0, width = 0;
    const int measured = MeasureStroke(window, level, m, mean, &x, &width, profile_, lone);
    if (measured < 0) return 0;
    WriteBarlineRecord(record, x, width);
    int top = 0, bottom = 0;
    LinesAt(stave, x, &top, &bottom);
    int kind = measured;
    if (lone) {
        // the stroke traced through its columns must be nearly as tall as the stave
        Rect16 trace;
        MakeRect16(&trace, std::max(0, x - unit), std::max(0, top - unit),
                   std::min(Width(), x + width + unit), std::min(Height(), bottom + unit));
        Point16 a, b;
        if (!IsRectEmpty16(trace)) rle_.FitColumnRuns(trace, sp / 2, &a, &b);
        if (IsRectEmpty16(trace) || b.y - a.y < 4 * sp - sp / 2) kind = 0;
        if (x - 2 * unit < start && width >= 4 * unit)
            kind = 4;
        else if (kind == 0)
            return 0;
        if (x - 2 * unit < start) return m >= t + 2 * sp ? kind : 1;
    } else if (x - 4 * unit < start) {
        kind = width >= std::max(t / 2, 2 * unit) ? 4 : 2;
        if (x - 2 * unit < start) return m >= t + 2 * sp ? kind : 1;
    } else if (measured == 0) {
        return 0;
    }
    if (m < t + sp + sp / 2) {
        if (kind != 2) return 0;
        kind = 1;
    }
    const int h = window.bottom - window.top;
    if (m < h / 2 - h / 8 || (x - start > sp / 2 && x - start < 2 * sp)) return 0;
    // A lone stave has no neighbour to confirm a stroke: the verifier's clean-end and side-strip
    // tests are its further tests.
    return StrokeEndsClean(x, width, top, bottom, peak) ? kind : 0;
}

void CPageRecognizer::FindRepeatDots(BarlineRecord* record, int direction, int pattern) {
    const StaveRecord& stave = *staves_->currentStave;
    const int unit = unit_, sp = stave.spacing;
    const int o = (direction > 0 ? record->right : record->left) + direction * std::max(1, unit / 2);
    std::int32_t ys[5];
    int at = o;
    GetStaffLinesAt(&at, ys, stave);
    const int height = ys[4] - ys[0];
    // columns [o, o + d) on the record's right, [o - d, o) on its left
    auto span = [&](int d, int* l, int* r) {
        *l = direction > 0 ? o : o - d;
        *r = direction > 0 ? o + d : o;
    };
    int l, r, mean = 0;
    span(5 * unit, &l, &r);
    ColumnProfileMax(rle_, l, ys[0], r, ys[4], profile_, &mean);
    const int n = std::max(0, std::min(r, Width()) - std::max(l, 0));
    int run = 0;
    while (run < n && profile_[direction > 0 ? run : n - 1 - run] <= mean) ++run;
    const int c = std::max(2 * unit, unit + run);
    span(c, &l, &r);
    if (ColumnProfileMax(rle_, l, ys[0], r, ys[4], profile_) > 3 * height / 4) return;
    // The dots are looked for five units out from the barline: a dot half a spacing wide stands
    // about half a spacing from it.
    span(5 * unit, &l, &r);
    const int g = std::clamp(sp / 2, unit, unit + unit / 2);
    for (int space = 0; space < 4; ++space) {
        int top = ys[space] + unit + unit / 2, bottom = ys[space + 1] - unit - unit / 2;
        if (bottom - top < unit) {
            top -= unit / 2;
            bottom += unit / 2;
        }
        ProfileFigures rows;
        ClippedRunProfile(rle_, true, l, top, r, bottom, 0, profile_, &rows);
        const int rowMin = rows.minimum, rowMax = rows.maximum;
        int colMin = 0;
        const int colMax = ColumnProfileMax(rle_, l, top, r, bottom, profile_, nullptr, &colMin);
        const bool middle = space == 1 || space == 2;
        if (middle) {
            const bool dot = rowMax >= g || colMax >= g || (rowMax >= unit && rowMin <= unit / 2) ||
                             (colMax >= unit && colMin <= unit / 2);
            if (!dot) return;
        } else if (!(rowMax < g || colMax < g)) {
            return;
        }
    }
    if ((pattern == 6 || pattern == 2) && direction > 0) {
        // a barline right after the dots takes them
        const int further = ColumnProfileMax(rle_, o + c, ys[0], o + c + 2 * unit, ys[4], profile_);
        if (further > 3 * height / 4) return;
    }
    record->kind |= kBarRepeatDots;
}
