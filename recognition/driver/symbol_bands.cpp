// The search bands of a stave and of its bars, and the segment-list helpers.
#include <algorithm>
#include <cstdlib>

#include "recognition/driver/page_recognizer.h"
#include "recognition/driver/symbol_bands.h"

// Computes the three search bands of a stave, or of one bar of it, and builds and combines the
// segment lists found in such areas. The index overloads fill the shared symbolContext_ and
// symbolWindow_, then hand them to the overloads that do the geometry from the staff line
// positions and the neighbouring staves. Column profiles become segments, which can be merged from
// up to three lists or inserted in sorted order. Segment lists carry their own end index in word
// 0, so a list must have a valid header before anything is appended.
void UnionRect16ByValue(Rect16* out, Rect16 a, Rect16 b) {
    out->left = std::min(a.left, b.left);
    out->top = std::min(a.top, b.top);
    out->right = std::max(a.right, b.right);
    out->bottom = std::max(a.bottom, b.bottom);
}

namespace {

// Narrows without clamping, so coordinates and list indexes must already fit in 16 bits.
std::int16_t S16(int v) { return static_cast<std::int16_t>(v); }

void SetBand(Rect16* band, int left, int top, int right, int bottom) {
    band->left = S16(left);
    band->top = S16(top);
    band->right = S16(right);
    band->bottom = S16(bottom);
}

}  // namespace

void CPageRecognizer::MakeStaveContext(int s, StaveContext* context) const {
    *context = StaveContext{};
    // An index out of range leaves the context cleared; callers recognise this by its null stave.
    if (!staves_ || s < 0 || s >= staves_->count) return;
    context->list = staves_;
    context->above = s > 0 ? &staves_->staves[s - 1] : nullptr;
    context->stave = &staves_->staves[s];
    context->below = s + 1 < staves_->count ? &staves_->staves[s + 1] : nullptr;
}

int CPageRecognizer::PrepareStaveSymbols(int stave) {
    MakeStaveContext(stave, &symbolContext_);
    if (!symbolContext_.stave) return 0;
    return PrepareStaveSymbols(symbolContext_, &symbolWindow_);
}

int CPageRecognizer::PrepareBarSymbols(int bar, int stave) {
    MakeStaveContext(stave, &symbolContext_);
    if (!symbolContext_.stave || !barlines_) return 0;
    const BarlineList& list = *BarlinesOf(stave);
    // the barline the bars start after
    const int first = list.BottomEnds();
    // Cleared first because the members are reused between calls. With no usable barline, right
    // stays 0 and the later maximum falls back to the barline before the bar. Only the x range is
    // filled in.
    symbolWindow_.firstBarline = Rect16{};
    if (first >= 1 && first < list.Count()) {
        symbolWindow_.firstBarline.left = list[first].left;
        symbolWindow_.firstBarline.right = list[first].right;
    }
    return PrepareBarSymbols(bar, symbolContext_, &symbolWindow_, list);
}

// Needs a context with a non-null stave. For level lines with top 100 and bottom 140, h is 40, v
// is 20 and c is 120, giving a stave band of 80 to 160, above of 20 to 100 and below of 140 to 220
// before neighbours and page edges cut them.
int CPageRecognizer::PrepareStaveSymbols(StaveContext& context, SymbolSearchWindow* window) const {
    const StaveRecord& st = *context.stave;
    std::int32_t* left = context.scratch[0];
    std::int32_t* right = context.scratch[1];
    int x0 = st.startX, x1 = st.endX;
    GetStaffLinesAt(&x0, left + 1, st);
    GetStaffLinesAt(&x1, right + 1, st);
    left[0] = x0, right[0] = x1;
    const int top0 = left[1], top1 = right[1], bottom0 = left[5], bottom1 = right[5];
    const int h = ((bottom0 - top0) + (bottom1 - top1)) >> 1;
    const int v = h >> 1;
    const int c = (top0 + top1 + bottom0 + bottom1) >> 2;
    const int pageHeight = Height();

    // the lines of a neighbour at the stave's two ends
    auto meanLine = [&](const StaveRecord& other, int line) {
        std::int32_t a[5], b[5];
        int xa = st.startX, xb = st.endX;
        GetStaffLinesAt(&xa, a, other);
        GetStaffLinesAt(&xb, b, other);
        return (a[line] + b[line]) >> 1;
    };

    int staveTop = std::min(top0, top1) - v;
    int staveBottom = std::max(bottom0, bottom1) + v;
    if (context.above) {
        const int aboveBottom = meanLine(*context.above, 4);
        const int g = (staveTop + v) - aboveBottom;
        // Keeps the top at least a quarter of the gap below the neighbour's bottom line: with that
        // line at 76 and the own top line at 100, g is 24 and the top moves from 80 to 82.
        staveTop = std::max(staveTop, aboveBottom + (g >> 2));
    } else if (staveTop < 0) {
        staveTop = 0;
    }
    if (context.below) {
        // the band keeps its bottom; a close stave below pulls its top
        const int d = meanLine(*context.below, 0) - staveBottom;
        staveTop = std::min(staveTop, staveTop - v - (d >> 2) + d);
    } else {
        staveBottom = std::min(staveBottom, pageHeight);
    }
    SetBand(&window->stave, st.startX, staveTop, st.endX, staveBottom);

    const int aboveBottom = c - v;
    // Reaches two stave heights up from the mean top line, but stops a quarter height short of the
    // neighbour's bottom line, or at the page edge when there is no neighbour.
    int aboveTop = aboveBottom - 2 * h;
    if (context.above)
        aboveTop = std::max(aboveTop, meanLine(*context.above, 4) + (h >> 2));
    else if (aboveTop < 0)
        aboveTop = 0;
    SetBand(&window->above, st.startX, aboveTop, st.endX, aboveBottom);

    const int belowTop = c + (h >> 1);
    int belowBottom = c + v + 2 * h;
    if (context.below)
        belowBottom = std::min(belowBottom, meanLine(*context.below, 0) - (h >> 2));
    else
        belowBottom = std::min(belowBottom, pageHeight);
    SetBand(&window->below, st.startX, belowTop, st.endX, belowBottom);
    return 1;
}

// Expects window->firstBarline to be set already. Returns 0 without touching the bands when the
// bar does not exist.
int CPageRecognizer::PrepareBarSymbols(int bar, StaveContext& context, SymbolSearchWindow* window,
                                       const BarlineList& barlines) const {
    const StaveRecord& st = *context.stave;
    const int unit = Unit();
    // no bar before the first barline record nor after the last
    if (bar < 1 || bar > barlines.Count()) return 0;
    int x0;
    if (bar == barlines.BottomEnds()) {
        x0 = st.startX + unit;
    } else {
        const int b = barlines[bar - 1].right;
        // A barline within one spacing of the stave's end closes the stave, so no bar follows it.
        if (std::abs(st.endX - b) <= st.spacing) return 0;
        // Starts a unit past the preceding barline, and never before the point a unit past
        // firstBarline.
        x0 = std::max(b + unit, window->firstBarline.right + unit);
    }
    // The last bar has no barline record at its right, so its end comes from the stave instead.
    const int x1 = bar == barlines.Count() ? st.endX - unit : barlines[bar].left - unit;

    std::int32_t* left = context.scratch[0];
    std::int32_t* right = context.scratch[1];
    // The line lookup gets copies, so the band edges stay exactly x0 and x1.
    int xa = x0, xb = x1;
    GetStaffLinesAt(&xa, left + 1, st);
    GetStaffLinesAt(&xb, right + 1, st);
    left[0] = x0, right[0] = x1;
    const int h = ((left[5] + right[5]) - (left[1] + right[1])) >> 1;
    const int c = (left[1] + right[1] + left[5] + right[5]) >> 2;
    const int v = h >> 1;
    const int pageHeight = Height();

    auto meanLine = [&](const StaveRecord& other, int line) {
        std::int32_t a[5], b[5];
        int ya = x0, yb = x1;
        GetStaffLinesAt(&ya, a, other);
        GetStaffLinesAt(&yb, b, other);
        return (a[line] + b[line]) >> 1;
    };
    // the nearest stave above that the ossia pass did not insert
    const StaveRecord* above = context.above;
    // Steps back through the stave array, so context.above must point into list->staves. The
    // result is null when only ossia staves lie above. It limits the above band alone; the stave
    // band still respects the direct neighbour.
    if (above && context.list) {
        const StaveRecord* first = context.list->staves;
        while (above && IsOssiaStave(*above)) above = above > first ? above - 1 : nullptr;
    }

    // Measured from the mean centre, not the outermost line ends. With tops 100 and 110 and
    // bottoms 140 and 150, this gives 85 to 165, where the whole-stave version takes 80 to 170.
    int staveTop = std::max(0, c - h);
    int staveBottom = c + h;
    if (context.above) {
        const int aboveBottom = meanLine(*context.above, 4);
        const int g = (staveTop + v) - aboveBottom;
        staveTop = std::max(staveTop, aboveBottom + (g >> 2));
    }
    if (context.below) {
        const int d = meanLine(*context.below, 0) - staveBottom;
        staveTop = std::min(staveTop, staveTop - v - (d >> 2) + d);
    } else {
        staveBottom = std::min(staveBottom, pageHeight);
    }

    const int aboveBottom = c - v;
    int aboveTop = std::max(0, c - v - 2 * h);
    if (above) aboveTop = std::max(aboveTop, meanLine(*above, 4) + (h >> 2));

    int belowTop = c + v;
    int belowBottom = c + v + 2 * h;
    if (context.below) {
        belowBottom = std::min(belowBottom, meanLine(*context.below, 0) - (h >> 2));
        belowTop = std::min(belowTop, belowBottom);
    } else {
        belowBottom = std::min(belowBottom, pageHeight);
    }

    SetBand(&window->stave, x0, staveTop, x1, staveBottom);
    SetBand(&window->above, x0, aboveTop, x1, aboveBottom);
    SetBand(&window->below, x0, belowTop, x1, belowBottom);
    return 1;
}

// Appends to the list without clearing it, so the caller prepares the header and the result counts
// earlier records too. The profile needs room for the rectangle's width. With left 100, threshold
// 5 and profile 0 6 9 2 7, the records are x 101 width 2 peak 9, and x 104 width 1 peak 7.
int CPageRecognizer::BuildColumnSegments(int threshold, const Rect16& rect, std::int16_t* profile,
                                         std::int16_t* list) const {
    using namespace segment_list;
    int minimum, maximum, mean;
    const int width = rect.right - rect.left;
    if (width > 0) std::fill(profile, profile + width, std::int16_t(0));
    rle_.ColumnRunProfile(rect, &minimum, &maximum, &mean, profile);
    int start = -1, largest = 0;
    auto close = [&](int end) {
        // A full list drops further segments silently; 1000 words hold the header and 249 records.
        if (list[0] + kRecordWords > kProfileCapacity) return;
        std::int16_t* r = list + list[0];
        r[0] = S16(rect.left + start);
        r[1] = S16(end - start);
        r[2] = S16(largest);
        r[3] = 0;
        list[0] = S16(list[0] + kRecordWords);
    };
    for (int i = 0; i < width; ++i) {
        if (profile[i] >= threshold) {
            if (start < 0) start = i, largest = 0;
            largest = std::max<int>(largest, profile[i]);
        } else if (start >= 0) {
            close(i);
            start = -1;
        }
    }
    // A run touching the right edge has no low column after it to close it.
    if (start >= 0) close(width);
    return Records(list);
}

// Three-way merge that pads segments and joins close ones. Each input must be sorted by x, a null
// input is skipped, and out must be separate from the inputs because it is cleared first.
int CPageRecognizer::MergeSegmentLists(std::int16_t* out, const std::int16_t* a, const std::int16_t* b,
                                       const std::int16_t* c) const {
    using namespace segment_list;
    Clear(out);
    const int unit = Unit();
    const int half = unit / 2;
    const int even = unit & ~1;
    const int gap = unit < 3 ? 2 : std::max(2, unit / 2);
    const std::int16_t* lists[3] = {a, b, c};
    int at[3] = {kFirst, kFirst, kFirst};
    for (;;) {
        // the next record in x order, the earlier list first on ties
        int from = -1;
        for (int k = 0; k < 3; ++k)
            if (lists[k] && at[k] < lists[k][0] && (from < 0 || lists[k][at[k]] < lists[from][at[from]]))
                from = k;
        if (from < 0) break;
        const std::int16_t* source = lists[from] + at[from];
        at[from] += kRecordWords;
        const int x = source[0], end = source[0] + source[1], third = source[2];
        std::int16_t* previous = out[0] > kFirst ? out + out[0] - kRecordWords : nullptr;
        // Compares the unpadded x with the padded end of the last output record. With unit 5, a
        // segment at 20 of width 10 is stored as 18 to 34, so one starting at 41 or less joins it.
        if (previous && x <= previous[0] + previous[1] + unit + gap) {
            const int left = std::min<int>(previous[0], x - half);
            // a shorter record inside the previous one never pulls its end back
            const int right = std::max(previous[0] + previous[1], end + even);
            previous[0] = S16(left);
            previous[1] = S16(right - left);
            previous[2] = S16(std::max<int>(previous[2], third / 4));
            continue;
        }
        if (out[0] + kRecordWords > kProfileCapacity) break;
        std::int16_t* r = out + out[0];
        r[0] = S16(x - half);
        r[1] = S16(end + even - (x - half));
        // The third word is quartered but starts no lower than two units; joining can only raise
        // it.
        r[2] = S16(std::max(2 * unit, third / 4));
        r[3] = 0;
        out[0] = S16(out[0] + kRecordWords);
    }
    return Records(out);
}

// Each profile is indexed from its own rectangle's left edge. With A spanning 10 to 30 and B 20 to
// 50, profileA[10] loses profileB[0]. Rectangles sharing no rows change nothing, but any shared
// row subtracts B's whole column value, and results may go negative.
void CPageRecognizer::SubtractProfile(const Rect16& rectA, std::int16_t* profileA, const Rect16& rectB,
                                      const std::int16_t* profileB) {
    const int from = std::max(rectA.left, rectB.left), to = std::min(rectA.right, rectB.right);
    if (from >= to || std::max(rectA.top, rectB.top) >= std::min(rectA.bottom, rectB.bottom)) return;
    for (int x = from; x < to; ++x)
        profileA[x - rectA.left] = S16(profileA[x - rectA.left] - profileB[x - rectB.left]);
}

// Orders by x, then width, placing a record after its equals. Returns 0 and leaves the list
// unchanged when full. The record must not lie inside the list, whose tail is shifted before the
// copy.
int CPageRecognizer::InsertSegmentSorted(const std::int16_t* record, std::int16_t* list) {
    using namespace segment_list;
    if (list[0] + kRecordWords > kSortedCapacity) return 0;
    int at = kFirst;
    while (at < list[0] && (list[at] < record[0] || (list[at] == record[0] && list[at + 1] <= record[1])))
        at += kRecordWords;
    // Copies from the back because source and destination overlap.
    std::copy_backward(list + at, list + list[0], list + list[0] + kRecordWords);
    std::copy(record, record + kRecordWords, list + at);
    list[0] = S16(list[0] + kRecordWords);
    // Makes the inserted record the current one.
    list[1] = S16(at);
    return 1;
}
