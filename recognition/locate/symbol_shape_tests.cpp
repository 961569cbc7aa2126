// The fitting of a dynamics or pedal candidate and the letter tests of the marks.
#include "recognition/locate/symbol_shape_tests.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/stave_list.h"

CSymbolShapeTests::CSymbolShapeTests(const CRleImage& rle, const CPageRecognizer& page)
    : rle_(rle), page_(page), probe_(rle) {}

// Tells whether a stave index is usable; callers test for null instead of checking the range
// themselves. The index must lie below both the list's count and kMaxStaves.
const StaveRecord* CSymbolShapeTests::Stave(int stave) const {
    const StaveList* list = page_.Staves();
    if (!list || stave < 0 || stave >= list->count || stave >= kMaxStaves) return nullptr;
    return &list->staves[stave];
}

int CSymbolShapeTests::Spacing(int stave) const {
    const StaveRecord* record = Stave(stave);
    return record ? record->spacing : 0;
}

int CSymbolShapeTests::LineAt(const StaveRecord& stave, int x, int line) const {
    // X is this method's own copy, so handing out its address cannot disturb the caller's value.
    std::int32_t ys[5] = {};
    page_.GetStaffLinesAt(&x, ys, stave);
    return ys[line];
}

namespace {

// The profile of [FROM, TO) on the page's axis of LENGTH positions, filled by FILL over the part
// inside the page.
template <class Fill>
CSymbolShapeTests::Profile MakeProfile(int from, int to, int length, Fill fill) {
    CSymbolShapeTests::Profile p;
    // An empty range yields an empty profile with min and max 0, which several tests check through
    // Size().
    if (to <= from) return p;
    p.v.assign(std::size_t(to - from), 0);
    // Positions off the page stay 0 and still count towards min. With FROM -3, TO 5 and LENGTH 100
    // the fill covers 0 to 5 and writes from entry 3 on, leaving the first three entries 0.
    const int a = std::max(from, 0), b = std::min(to, length);
    if (a < b) fill(a, b, p.v.data() + (a - from));
    p.min = *std::min_element(p.v.begin(), p.v.end());
    p.max = *std::max_element(p.v.begin(), p.v.end());
    return p;
}

}  // namespace

CSymbolShapeTests::Profile CSymbolShapeTests::ColumnProfile(int l, int t, int r, int b) const {
    const int top = std::max(t, 0), bottom = std::min(b, probe_.Height());
    return MakeProfile(l, r, probe_.Width(), [&](int a, int z, int* out) {
        if (top >= bottom) return;
        Rect16 rect;
        MakeRect16(&rect, a, top, z, bottom);
        // The buffer is a shared member reused by both profile methods, so it is resized and
        // zeroed for each call, and its contents last only until the next one. The run profile's
        // own minimum, maximum and mean are dropped, as MakeProfile takes them over the whole
        // range, off-page part included.
        buffer_.assign(std::size_t(z - a), 0);
        int mn = 0, mx = 0, mean = 0;
        rle_.ColumnRunProfile(rect, &mn, &mx, &mean, buffer_.data());
        for (int i = 0; i < z - a; ++i) out[i] = buffer_[std::size_t(i)];
    });
}

CSymbolShapeTests::Profile CSymbolShapeTests::RowProfile(int l, int t, int r, int b) const {
    const int left = std::max(l, 0), right = std::min(r, probe_.Width());
    return MakeProfile(t, b, probe_.Height(), [&](int a, int z, int* out) {
        if (left >= right) return;
        Rect16 rect;
        MakeRect16(&rect, left, a, right, z);
        buffer_.assign(std::size_t(z - a), 0);
        int mn = 0, mx = 0, mean = 0;
        rle_.RowRunProfile(rect, &mn, &mx, &mean, buffer_.data());
        for (int i = 0; i < z - a; ++i) out[i] = buffer_[std::size_t(i)];
    });
}

bool CSymbolShapeTests::RowHasLongInk(int row, int left, int right, double shortRun) const {
    int x = left;
    while (x <= right) {
        const InkRun run = probe_.RowRunAt(x, row);
        if (run.ink && run.Length() >= shortRun) return true;
        // Taking at least one step guarantees that the loop ends, even on a run that does not
        // reach past x.
        x = std::max(run.end, x + 1);
    }
    return false;
}

// ---------------------------------------------------------------- fitting

bool CSymbolShapeTests::FitCandidate(RECT* rect, int stave) const {
    const StaveList* list = page_.Staves();
    const StaveRecord* own = Stave(stave);
    if (!list || list->count <= 0 || !own) return false;
    const int s = own->spacing;
    // With a spacing of 20 the rectangle may grow to 80 pixels each way, and ink runs shorter than
    // 4 pixels do not pull the top edge up.
    const int limit = 4 * s;
    const double shortRun = 0.2 * s;
    LONG &l = rect->left, &t = rect->top, &r = rect->right, &b = rect->bottom;

    // 1. Not too far above the first stave nor below the last.
    const StaveRecord& first = list->staves[0];
    const StaveRecord& last = list->staves[std::min(list->count, kMaxStaves) - 1];
    const int cx = int((l + r) / 2);
    // Y grows downwards, so this is the distance from the rectangle's bottom up to the first
    // stave's top line; the next test mirrors it below the last stave.
    if (LineAt(first, cx, 0) - b > 4 * first.spacing) return false;
    if (t - LineAt(last, cx, 4) > 4 * last.spacing) return false;

    const CInkProbe& p = probe_;
    auto rightOut = [&] {
        // Growth stops at the first white column, so a neighbour joined by ink is taken in until
        // the width limit rejects the candidate.
        while (!p.ColumnWhite(int(r + 1), int(t), int(b))) {
            ++r;
            if (r - l > limit) return false;
        }
        return true;
    };
    auto topOut = [&] {
        // Unlike the other edges, the top passes over short runs, so a thin upright stroke above
        // the mark does not stretch the rectangle.
        while (RowHasLongInk(int(t - 1), int(l), int(r), shortRun)) {
            --t;
            if (b - t > limit) return false;
        }
        return true;
    };
    // 2. to 6.
    while (p.ColumnWhite(int(l), int(t), int(b)))
        if (++l >= r) return false;
    if (!rightOut()) return false;
    while (!p.ColumnWhite(int(l - 1), int(t), int(b)))
        if (r - --l > limit) return false;
    while (!p.RowWhite(int(b + 1), int(l), int(r)))
        if (++b - t > limit) return false;
    if (!topOut()) return false;
    // 7. Across the stave's bottom line.
    const int bottomLine = LineAt(*own, int((l + r) / 2), 4);
    // A rectangle whose edge just touches the bottom line is still accepted; only one with the
    // line strictly inside is refused.
    if (t < bottomLine && bottomLine < b) return false;
    // 8. An empty row in the upper half: the ink above it is something else.
    const int height = int(b - t);
    LONG upper = -1;
    // The loop runs downwards without stopping, so the lowest white row of the upper half wins.
    // The top edge is put on that white row and the trimming below moves it on to the ink.
    for (int i = 0; i < height / 2; ++i)
        if (p.RowWhite(int(t) + i, int(l), int(r))) upper = t + i;
    if (upper >= 0) t = upper;
    // 9.
    while (t < b && p.RowWhite(int(t), int(l), int(r))) ++t;
    while (b > t && p.RowWhite(int(b), int(l), int(r))) --b;
    // The bottom edge may have moved down since the right edge was first grown, so ink to the
    // right of the new rows is picked up now.
    if (!rightOut()) return false;
    while (p.ColumnWhite(int(r), int(t), int(b)))
        if (l >= --r - 1) return false;
    // The right edge may have changed, so the top is grown once more over the new width before the
    // final height is judged.
    if (!topOut()) return false;
    // 10.
    return b - t >= s;
}

// ---------------------------------------------------------------- p

bool CSymbolShapeTests::PTest(const RECT& rect, int s) const {
    const int l = int(rect.left), t = int(rect.top), b = int(rect.bottom);
    int r = int(rect.right);
    // 1. Entry i stands for column l + i; entries past the profile hold no ink.
    const Profile column = ColumnProfile(l + 2, t, r, b);
    // The first empty column ends the letter: r and n are cut there, and whatever stands further
    // right is ignored by the steps below.
    int n = column.Size();
    for (int i = 0; i < n; ++i)
        if (column.v[std::size_t(i)] == 0) {
            r = l + i;
            n = i;
            break;
        }
    auto at = [&](int i) { return i >= 0 && i < n ? column.v[std::size_t(i)] : 0; };
    const int w = r - l;
    if (w <= 4) return false;

    // 2. The stem, then the bowl's right side.
    const int stemLow = int(0.8 * s);
    // With a spacing of 20 the stem needs a column of at least 16 ink pixels, and a later peak at
    // least 12.
    int threshold = 0, stem = -1, previous = -1, bowl = -1, peaks = 0;
    for (int i = 2; i < w; ++i) {
        const int v = at(i);
        if (stem < 0) {
            // The stem is the first column equal to the profile's maximum, leaving out the two
            // outermost columns on each side. Until it is found no other peak is considered.
            if (i <= w - 3 && v == column.max && v >= stemLow) {
                stem = previous = i;
                threshold = int(0.8 * stemLow);
                peaks = 1;
            }
            continue;
        }
        // A peak is no lower than its two neighbours on either side, and level tops pass. The last
        // two columns are not compared to the right, so a bowl ending at the edge still counts.
        if (v < at(i - 1) || v < at(i - 2)) continue;
        if (i <= w - 3 && (v < at(i + 1) || v < at(i + 2))) continue;
        // Peaks must lie more than half a spacing apart, which keeps one thick stroke from
        // counting twice.
        if (v < threshold || 2 * (i - previous) <= s) continue;
        // The stem is peak one and the bowl peak two; a third peak means more strokes than a p
        // has.
        if (v > at(stem) || ++peaks >= 3) return false;
        bowl = previous = i;
    }
    if (stem < 0 || bowl < 0) return false;
    const int Q = l + stem, P = l + bowl;

    // 3. The bowl's right side ends near the middle; below it the column is open.
    const int middle = (t + b) / 2;
    InkRun side = probe_.ColumnRunAt(P, middle);
    // When the middle row is white at this column, the ink run directly above is taken as the
    // bowl's side.
    if (!side.ink) {
        if (side.start <= 0) return false;
        side = probe_.ColumnRunAt(P, side.start - 1);
        if (!side.ink) return false;
    }
    // B is the first row under the bowl's side. For a rectangle from 0 to 60 the middle is 30, so
    // B may be 45 at most, and the white below it must reach within 0.3 of a spacing of the
    // bottom.
    if (side.end > middle + (b - t) / 4) return false;
    const int B = side.end;
    if (probe_.ColumnRunAt(P, B).end < b - 0.3 * s) return false;

    // 4. The bowl's inside, walked up from B.
    const int row = (B + t) / 2;
    InkRun gap = probe_.RowRunAt((Q + P) / 2, row);
    // Ink halfway between stem and bowl is stepped over once. The run's centre, kept doubled to
    // avoid halves, is compared with both strokes, and the search moves away from the nearer one.
    if (gap.ink) {
        const bool nearerStem = std::abs(gap.start + gap.end - 2 * Q) < std::abs(gap.start + gap.end - 2 * P);
        gap = probe_.RowRunAt(nearerStem ? gap.end : gap.start - 1, row);
        if (gap.ink) return false;
    }
    if (gap.start <= Q || gap.end > r) return false;
    const int J = (gap.start + gap.end) / 2;
    if (B <= t) return false;
    int measured = 0, widening = 0;
    double mean = 0;
    InkRun last{};
    for (int y = B; y >= t; --y) {
        const InkRun g = probe_.RowRunAt(J, y);
        if (g.ink) {
            // Ink met after one or two white rows is taken for a ragged lower edge and the
            // measuring restarts. After three or more rows it is the bowl's roof and ends the
            // walk.
            if (measured > 2) break;
            measured = 0;
            mean = 0;
            continue;
        }
        // White that runs out past the left edge is not enclosed by the stem, so this is no bowl.
        if (g.start < l) return false;
        // Counts the rows whose white both contains the row before it and is longer. The count is
        // not reset, so a shape that goes on opening upwards is refused.
        if (measured > 0 && g.start <= last.start && g.end >= last.end && g.Length() > last.Length() &&
            ++widening > 0.6 * s)
            return false;
        // A jump of more than 3.3 pixels over the running mean signals a break in the bowl's
        // outline. With four rows averaging 10, a row of 14 is refused, while one of 12 moves the
        // mean to 10.4.
        if (measured >= 4 && g.Length() > mean + 3.3) return false;
        mean = (mean * measured + g.Length()) / (measured + 1);
        ++measured;
        last = g;
        if (measured > 0.8 * s) break;
    }
    if (mean == 0 || measured < 4) return false;

    // 5. The descender: the left edge of the ink does not drift right going down.
    int moves = 0, before = 0;
    for (int y = middle; y < b; ++y) {
        const InkRun first = probe_.RowRunAt(l, y);
        const int x = first.ink ? l : first.end;
        // Each row starting further right than the one above counts once, whatever the distance.
        // With a spacing of 20, four such rows pass and the fifth refuses the candidate.
        if (y > middle && x > before && ++moves > 0.2 * s) return false;
        before = x;
    }
    return true;
}

RECT CSymbolShapeTests::PPLeftPart(const RECT& rect) const {
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const int middle = (l + r) / 2;
    // The search covers the third quarter of the width and the upper three quarters of the height.
    // For a rectangle from 0 to 40 it looks at columns 20 to 29; the first of equally thin columns
    // wins, and an empty profile leaves the cut at the middle.
    const Profile column = ColumnProfile(middle, t, (r + middle) / 2, t + 3 * (b - t) / 4);
    int edge = middle;
    for (int i = 0; i < column.Size(); ++i)
        if (column.v[std::size_t(i)] == column.min) {
            edge = middle + i;
            break;
        }
    return RECT{l, t, edge, b};
}

// ---------------------------------------------------------------- m

bool CSymbolShapeTests::MTest(const RECT& rect, int s) const {
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const int middle = (l + r) / 2, width = r - l;
    // Just the left half is examined, so the m is expected to be the first letter of a two-letter
    // mark.
    const Profile column = ColumnProfile(l, t, middle + 1, b);
    const int low = int(0.8 * s);
    int peaks = 0, previous = -1, Y = t;
    for (int i = 2; i < width / 2; ++i) {
        const int v = column.At(i);
        // The strokes of an m are joined by arches, so a white column between the first and the
        // third peak refuses it.
        if ((peaks == 1 || peaks == 2) && v == 0) return false;
        // At() gives 0 outside the profile, so columns near its end need no separate bounds check.
        if (v < column.At(i - 1) || v < column.At(i - 2) || v < column.At(i + 1) || v < column.At(i + 2) ||
            v < low)
            continue;
        if (peaks > 0 && i - previous <= 0.3 * s) continue;
        if (++peaks >= 4) return false;
        if (peaks == 1) {
            // Y becomes the first inked row of the first stroke; the arches are compared with this
            // height.
            const InkRun g = probe_.ColumnRunAt(l + i, t);
            Y = g.ink ? t : g.end;
        } else {
            const int x = l + (i + previous) / 2;
            // Midway between two strokes, the first ink from Y downwards must begin within 0.3 of
            // a spacing of Y, as an arch does. A run may start above the rectangle, so its start
            // is clamped to the top.
            InkRun g = probe_.ColumnRunAt(x, Y);
            if (!g.ink) g = probe_.ColumnRunAt(x, g.end);
            if (!g.ink || std::abs(std::max(g.start, t) - Y) > 0.3 * s) return false;
        }
        previous = i;
    }
    return peaks == 3;
}

// ---------------------------------------------------------------- f

bool CSymbolShapeTests::FTest(const RECT& rect, int s) const {
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const int middle = (l + r) / 2, quarter = (l + middle) / 2;
    const Profile rows = RowProfile(quarter, t, r, b);
    // Leaving out the left quarter, the letter must have ink in every row; a single white row
    // refuses it.
    if (rows.Size() == 0 || rows.min == 0) return false;
    // Little ink at the top left: the f's hook lies to the right.
    int counted = 0;
    for (int y = t; y < t + 0.5 * s; ++y) {
        InkRun g = probe_.RowRunAt(l, y);
        const bool beganWhite = !g.ink;
        if (beganWhite) {
            // A row still white beyond the middle has nothing at the top left and speaks for the
            // f.
            if (g.end > middle) continue;
            g = probe_.RowRunAt(g.end, y);
        }
        const InkRun after = probe_.RowRunAt(g.end, y);
        // A row counts against the f when its first ink is long, when the white after it ends
        // before the middle, or when that ink stands alone with white nearly to the right edge.
        // With a spacing of 20, ten rows are read and the seventh counted one refuses.
        const bool count =
            g.Length() >= 0.3 * s || after.end <= middle || (beganWhite && after.end >= r - 0.5 * s);
        if (count && ++counted > 0.3 * s) return false;
    }
    // Enough ink in each row settles the matter, and the stroke need not be followed.
    if (rows.min >= 0.3 * s) return true;
    // The stroke from the top right down.
    InkRun run = probe_.RowRunAt(r, t);
    // The right edge is exclusive, so the stroke usually starts one run to the left of it.
    if (!run.ink) {
        if (run.start <= 0) return false;
        run = probe_.RowRunAt(run.start - 1, t);
        if (!run.ink) return false;
    }
    long sum = 0;
    int count = 0, widest = 0;
    for (int y = t; y <= b; ++y) {
        if (y > t) {
            // The stroke is followed by looking below the previous run's start, then below its
            // centre, which lets it slant either way. If both are white the stroke has ended.
            InkRun next = probe_.RowRunAt(run.start, y);
            if (!next.ink) next = probe_.RowRunAt((run.start + run.end) / 2, y);
            if (!next.ink) break;
            run = next;
        }
        sum += run.Length();
        ++count;
        widest = std::max(widest, run.Length());
    }
    // With a spacing of 20, the mean run, rounded down, must be at least 6 pixels and the widest
    // at least 8.
    return count > 0 && sum / count >= int(0.3 * s) && widest >= int(0.4 * s);
}

bool CSymbolShapeTests::SingleFTest(const RECT& rect, int s) const {
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const Profile columns = ColumnProfile(l, t, r, b);
    // A column inked over the full height would be an upright stem, which the slanted f does not
    // show.
    if (columns.Size() == 0 || columns.max >= b - t) return false;
    const Profile rows = RowProfile(l, t, r, b);
    // Some row must reach half a spacing of ink, as the crossbar does, and no row may be white.
    if (rows.min == 0 || rows.max < 0.5 * s) return false;
    int thin = 0;
    for (int v : rows.v)
        if (v < 0.2 * s) ++thin;
    return thin <= s;
}

bool CSymbolShapeTests::DoubleFTest(const RECT& rect, int blackPixels) const {
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const Profile columns = ColumnProfile(l, t, r, b);
    const Profile rows = RowProfile(l, t, r, b);
    // Both letters must hang together: one white row or column refuses the pair. A rectangle of 40
    // by 30 also needs 240 black pixels.
    if (columns.Size() == 0 || rows.Size() == 0 || columns.min <= 0 || rows.min <= 0) return false;
    if (columns.max >= b - t - 2) return false;
    return blackPixels >= 0.2 * double(r - l) * double(b - t);
}

bool CSymbolShapeTests::FpSplitTest(const RECT& rect, int s) const {
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const int middle = (l + r) / 2;
    const InkRun g = probe_.RowRunAt(middle, b - 1);
    // White at the foot of the middle column is followed to its right end, so the cut falls where
    // the p's descender begins. Without such white, or if it runs to the right edge, the middle is
    // kept.
    const int split = g.ink || g.end >= r ? middle : g.end;
    int top = b;
    for (int y = t; y < b; ++y) {
        const InkRun e = probe_.RowRunAt(r, y);
        // The p's top is the first row with ink close to the right edge. If there is none, top
        // stays at b and PTest refuses the empty rectangle.
        if (e.ink || r - e.start <= 0.1 * s) {
            top = y;
            break;
        }
    }
    int bottom = b;
    while (bottom > top && probe_.RowWhite(bottom, split, r)) --bottom;
    if (!PTest(RECT{split, top, r, bottom}, s)) return false;
    const Profile f = ColumnProfile(l, t, split, b);
    // A rise of more than one spacing between neighbouring columns of the left part looks like an
    // upright stem, so it is not taken for an f.
    for (int i = 0; i + 1 < f.Size(); ++i)
        if (f.v[std::size_t(i) + 1] - f.v[std::size_t(i)] > s) return false;
    return true;
}

// ---------------------------------------------------------------- sf

bool CSymbolShapeTests::SfTest(const RECT& rect, int s) const {
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const int middle = (l + r) / 2, quarter = (l + middle) / 2;
    // 1. The s's top.
    const Profile half = RowProfile(l, t, middle, b);
    int T = b;
    for (int y = t; y < b; ++y) {
        // The s starts at the first row with enough ink in the left half that also begins within
        // the left quarter. If no row qualifies, T stays at b and the T >= B test refuses the
        // candidate.
        if (half.At(y - t) <= 0.2 * s) continue;
        const InkRun g = probe_.RowRunAt(l, y);
        if (!g.ink && g.end > quarter) continue;
        T = y;
        break;
    }
    // 2. The s's bottom.
    int B = b;
    {
        int remembered = t, farthest = -1;
        // The search starts half a spacing below the top and ends at a row whose ink begins beyond
        // the left quarter. Failing that, near the rectangle's bottom it falls back on the row
        // whose ink began furthest right.
        for (int y = T + int(0.5 * s); y < b; ++y) {
            const InkRun g = probe_.RowRunAt(l, y);
            if (!g.ink && g.end > quarter) {
                B = y;
                break;
            }
            if (!g.ink && g.end > farthest) {
                farthest = g.end;
                remembered = y;
            }
            if (b - y < 0.2 * s) {
                B = remembered;
                break;
            }
        }
    }
    if (T >= B) return false;
    // 3. The s's right edge: the thinnest columns left of the middle.
    const int stripLeft = int(middle - 0.3 * s);
    const Profile strip = ColumnProfile(stripLeft, T, middle, B);
    if (strip.Size() == 0) return false;
    // The scan finds the rightmost thinnest column, then the left end of that stretch. A strip of
    // 5, 2, 2, 4 gives entry 2 first and then 1.
    int k = strip.Size() - 1;
    while (k > 0 && strip.v[std::size_t(k)] != strip.min) --k;
    while (k > 0 && strip.v[std::size_t(k) - 1] == strip.min) --k;
    int Rs = stripLeft + k;
    const int inner = (l + Rs) / 2;
    const Profile gap = ColumnProfile(inner, T, Rs, B);
    if (gap.Size() > 0 && gap.min == 0)
        for (int i = 0; i < gap.Size(); ++i) {
            // The right edge moves in to the first white column, but a column inked from T to B
            // met before it is an upright stem and refuses the s.
            if (gap.v[std::size_t(i)] == B - T) return false;
            if (gap.v[std::size_t(i)] == 0) {
                Rs = inner + i;
                break;
            }
        }
    // 4. The s's left edge.
    int Ls = l;
    // The s may reach left of the given rectangle. The walk ends at a column white from T to B, at
    // the page's edge or once the width exceeds two spacings, which the closing size test then
    // refuses.
    while (Ls > 0 && Rs - Ls <= 2 * s) {
        const InkRun c = probe_.ColumnRunAt(Ls - 1, T);
        if (!c.ink && c.end >= B) break;
        --Ls;
    }
    // 5. The strokes: the spine narrower than both arcs.
    InkRun run = probe_.RowRunAt(Ls, T);
    if (!run.ink) run = probe_.RowRunAt(run.end, T);
    int start = run.start, topWidest = 0, middleWidest = 0, bottomWidest = 0;
    bool bottomMeasured = false;
    for (int y = T; y < B; ++y) {
        InkRun g = probe_.RowRunAt(start, y);
        if (!g.ink) g = probe_.RowRunAt(g.end, y);
        if (!g.ink) break;
        // Running well past the right edge means the stroke has merged with the next letter. That
        // is accepted once the bottom arc has been measured, and refused before.
        if (g.end > Rs + 0.2 * s) {
            if (bottomMeasured) break;
            return false;
        }
        const int width = g.Length();
        if (y - T < 0.3 * s) {
            topWidest = std::max(topWidest, width);
        } else if (B - y < 0.3 * s) {
            bottomWidest = std::max(bottomWidest, width);
            bottomMeasured = true;
        } else {
            middleWidest = std::max(middleWidest, width);
            // This can be judged row by row because the top arc's rows have all been read by now.
            if (middleWidest >= topWidest) return false;
        }
        start = g.start;
    }
    // If the stroke broke off before the bottom arc, bottomWidest is still 0 and the candidate is
    // refused here.
    if (middleWidest >= bottomWidest) return false;
    // 6. and 7.
    if (!FTest(rect, s)) return false;
    const int w = Rs - Ls, h = B - T;
    // With a spacing of 20 the s must be 16 to 28 pixels wide and 16 to 30 high.
    return w >= 0.8 * s && w <= 1.4 * s && h >= 0.8 * s && h <= 1.5 * s;
}

// ---------------------------------------------------------------- pedal marks

bool CSymbolShapeTests::PedTest(const RECT& rect, int stave, int s) const {
    const StaveList* list = page_.Staves();
    const StaveRecord* own = Stave(stave);
    if (!list || list->count <= 0 || !own) return false;
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const int w = r - l, h = b - t, middle = (l + r) / 2;
    if (w <= 0 || h <= 0) return false;
    // A mark ending above the top line of the first stave or of its own stave is refused.
    if (b < LineAt(list->staves[0], middle, 0) || b < LineAt(*own, middle, 0)) return false;
    const Profile rows = RowProfile(l, t, r, b);
    if (rows.max < 1.6 * s - 3) return false;
    bool low = false;
    // A row within 3 pixels of the widest must lie in the bottom quarter, where the letters stand
    // side by side.
    for (int i = int(0.75 * h); i < h; ++i) low = low || rows.At(i) >= rows.max - 3;
    if (!low) return false;
    const Profile columns = ColumnProfile(l, t, r, b);
    // The first column with the most ink must fall in the left third, as the stem of the P does.
    int fullest = 0;
    while (fullest < w && columns.At(fullest) != columns.max) ++fullest;
    if (fullest >= w / 3) return false;
    if (columns.min == 0) {
        // Applies when the mark has a gap. One white stretch is allowed before the fullest column
        // and one after it. Once a gap follows that column the limit falls from 0.9 of the height
        // to half a spacing, leaving room for something as low as a dot.
        int limit = int(0.9 * h), emptyRuns = 0;
        bool inEmpty = false, maxSeen = false;
        for (int i = 0; i < w; ++i) {
            const int v = columns.At(i);
            if (v == columns.max) {
                emptyRuns = 0;
                maxSeen = true;
            }
            if (v == 0) {
                if (!inEmpty && ++emptyRuns >= 2) return false;
                inEmpty = true;
                if (maxSeen) limit = int(0.5 * s);
            } else {
                inEmpty = false;
            }
            if (v > limit) return false;
        }
    }
    for (int y = t + h / 3; y < b; ++y) {
        const InkRun g = probe_.RowRunAt(l, y);
        // The first row below the upper third whose ink starts beyond the middle decides: it must
        // lie in the last 0.2 of a spacing, which is 4 rows at a spacing of 20.
        if (!g.ink && g.end > middle) return b - y <= 0.2 * s;
    }
    return true;
}

bool CSymbolShapeTests::StarTest(const RECT& rect, int blackPixels, int s) const {
    const StaveList* list = page_.Staves();
    if (!list || list->count <= 0) return false;
    const int l = int(rect.left), t = int(rect.top), r = int(rect.right), b = int(rect.bottom);
    const int w = r - l, h = b - t;
    if (w <= 0 || h <= 0) return false;
    if (blackPixels < 0.4 * double(w) * double(h)) return false;
    if (b < LineAt(list->staves[0], (l + r) / 2, 0)) return false;
    const Profile rows = RowProfile(l, t, r, b);
    if (rows.min == 0) return false;
    // A row inked across the full width is accepted near mid-height only. With a height of 40 and
    // a spacing of 20, that means rows 16 to 24.
    for (int i = 0; i < h; ++i)
        if (rows.At(i) == w && std::abs(h - 2 * i) > 0.4 * s) return false;
    const int y = t + h / 2;
    InkRun run = probe_.RowRunAt(l, y);
    if (!run.ink) run = probe_.RowRunAt(run.end, y);
    if (!run.ink) return false;
    // Along the first ink run of the middle row, no vertical run may exceed two spacings, which
    // refuses barlines and long stems crossing the mark.
    for (int x = run.start; x < run.end; ++x)
        if (probe_.ColumnRunAt(x, y).Length() > 2 * s) return false;
    return true;
}
