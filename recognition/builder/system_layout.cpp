// The bars of a page's systems: each system split into bars at its aligned barlines, with the
// barline style of each boundary, and the barline lists left one record a boundary.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/builder/page_layout.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "score/barline.h"
#include "score/barline_codes.h"

namespace {

// The code of a boundary of two strokes A then B (thin 2, thick 4, dots 0x10), or PREVIOUS when
// their kinds give none.
int PairCode(const BarlineRecord& a, const BarlineRecord& b, int unit, int previous) {
    const bool aThick = a.kind & kBarThick, bThick = b.kind & kBarThick;
    const bool aThin = !aThick && (a.kind & kBarThin), bThin = !bThick && (b.kind & kBarThin);
    const bool aDots = a.kind & kBarRepeatDots, bDots = b.kind & kBarRepeatDots;
    if (aThick && bThin) return bDots ? 136 : 131;
    if (aThin && bThick) return aDots ? 137 : 132;
    if (aThick && bThick) return aDots && bDots ? 145 : aDots ? 144 : bDots ? 143 : 131;
    if (aThin && bThin && b.left - a.right < unit / 2 + 4 * unit) return aDots && bDots ? 139 : 131;
    return previous;
}

}  // namespace

int CPageRecognizer::LayoutSystems(CScoreBuilder& builder) {
    const int unit = unit_;
    StaveRecord* staves = staves_->staves;
    // the builder's systems, aligned first
    builder.ResetCursor(0);
    while (builder.NextSystem(0)) {
        const int n = builder.GetMeasureCount(0);
        if (n > 0 && builder.NextMeasure(0, 0)) {
            const int i0 = builder.GetCursorMeasureNumber(0);
            if (i0 >= 0 && i0 + n <= staves_->count) AlignSystemBarlines(i0, i0 + n);
        }
    }
    builder.ResetCursor(0);
    while (builder.NextSystem(0)) {
        const int n = builder.GetMeasureCount(0);
        if (n <= 0 || !builder.NextMeasure(0, 0)) continue;
        const int i0 = builder.GetCursorMeasureNumber(0);
        if (i0 < 0 || i0 + n > staves_->count) continue;
        const CPageSystem* system = builder.GetCursorSystem(0);
        auto list = [&](int k) -> BarlineList& { return *BarlinesOf(i0 + k); };
        auto entry = [&](int k) { return system->GetStave(k); };
        const int count = list(0).Count();
        if (count < 2) continue;

        // 1. the first record that does not end well left of its stave's start
        int e = 1;
        for (; e < count; ++e) {
            bool early = false;
            for (int k = 0; k < n; ++k) early |= list(k)[e].right < staves[i0 + k].startX - 2 * unit;
            if (!early) break;
        }
        for (int k = 0; k < n; ++k) list(k).BottomEnds() = static_cast<std::int16_t>(e);

        // 2. an opening barline goes to the start of each stave's measure
        int j = e;
        if (e < count && list(0)[1].left - staves[i0].startX < 4 * unit) {
            for (int k = 0; k < n; ++k) {
                const BarlineRecord first = list(k)[1];
                const int f = entry(k)->left, h = first.right - first.left + 1;
                BarlineRecord& r = list(k)[e];
                if (h < 2 * unit) {
                    const int t = (2 * unit - h + 1) / 2;
                    r.left = static_cast<std::int16_t>(f - unit - t);
                    r.right = static_cast<std::int16_t>(r.left + h + t - 1);
                } else {
                    r.left = static_cast<std::int16_t>(f);
                    r.right = static_cast<std::int16_t>(f + h);
                }
                r.top = first.top;
                r.bottom = first.bottom;
            }
            j = e + 1;
        }

        // 3. the first barline that stands apart from the one before it (before record 1: the
        // stave's start)
        for (; j < count; ++j) {
            int largest = 0, wide = 0;
            for (int k = 0; k < n; ++k) {
                const int before = j == 1 ? entry(k)->left : list(k)[j - 1].right;
                const int gap = std::abs(list(k)[j].left - before);
                largest = std::max(largest, gap);
                wide += gap >= 3 * unit;
            }
            if (!(largest < 3 * unit || (largest < 5 * unit && wide <= (n + 2) / 4))) break;
        }

        // 4. boundaries, read from the lists as aligned and written over them
        std::vector<BarlineList> aligned(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) aligned[static_cast<std::size_t>(k)] = list(k);
        const BarlineList& lead = aligned[0];
        auto close = [&](int a, int b) { return lead[b].left - lead[a].left < 8 * unit; };
        // (a double or triple boundary whose kinds give no code before any code is set: plain)
        int code = 129;
        int f = j + 1;
        builder.NextMeasure(0, 0);
        for (; f < count;) {
            if (f > 2 && f + 1 < count && close(f - 1, f) && close(f, f + 1)) ++f;
            int lo = f - 1, hi = f - 1, step = 1;
            if (f > 2 && close(f - 2, f - 1) && close(f - 1, f)) {
                lo = f - 2;
                hi = f;
                step = 2;
                const bool thinThickThin = (lead[f - 2].kind & kBarThin) && (lead[f - 1].kind & kBarThick) &&
                                           (lead[f].kind & kBarThin) && !(lead[f - 2].kind & kBarThick) &&
                                           !(lead[f].kind & kBarThick);
                if (thinThickThin) code = 140;
            } else if (close(f - 1, f)) {
                lo = f - 1;
                hi = f;
                step = 2;
                code = PairCode(lead[f - 1], lead[f], unit, code);
            } else {
                code = (lead[f - 1].kind & (kBarThin | kBarThick)) ? 129 : 128;
            }
            // the bar is split once, at the first stave's boundary
            if (CBarlineChunk* barline = builder.SplitMeasureAt(0, lead[lo].left)) {
                const int style = BarlineStyleFromCode(code);
                if (style != 1) barline->SetKind(style);
            }
            for (int k = 0; k < n; ++k) {
                const BarlineList& from = aligned[static_cast<std::size_t>(k)];
                int left = from[lo].left, right = from[hi].right;
                if (right - left < 2 * unit) {
                    const int v = (2 * unit - (right - left) + 1) / 2;
                    left -= unit + v;
                    right += v;
                }
                BarlineRecord& r = list(k)[j];
                r = from[f - 1];
                r.left = static_cast<std::int16_t>(left);
                r.right = static_cast<std::int16_t>(right);
            }
            ++j;
            f += step;
        }

        // 5. A last barline that no boundary took is the system's end: it goes after the others,
        // centred on the measure's end when it lies within an eighth of the stave's height of it.
        int last = j;
        if (f == count) {
            for (int k = 0; k < n; ++k) {
                BarlineRecord r = aligned[static_cast<std::size_t>(k)][count - 1];
                const CPositionedItem* m = entry(k);
                if (std::abs(r.right - m->right) <= (m->bottom - m->top) / 8) {
                    const int t = (r.right - r.left) / 2;
                    r.left = static_cast<std::int16_t>(m->right - t);
                    r.right = static_cast<std::int16_t>(m->right + t);
                }
                list(k)[j] = r;
            }
            last = j + 1;
        }
        // 6.
        for (int k = 0; k < n; ++k) {
            BarlineList& l = list(k);
            for (int i = last; i < l.Count(); ++i) l[i] = BarlineRecord{};
            l.SetCount(last);
        }
    }
    TrimOpeningBarlines(builder);
    return 1;
}

int CPageRecognizer::TrimOpeningBarlines(CScoreBuilder& builder) {
    const int unit = unit_;
    std::vector<bool> inserted(kMaxStaves, false);
    for (int pass = 0; pass < 2; ++pass) {
        builder.ResetCursor(0);
        while (builder.NextSystem(0)) {
            for (int k = 0; k < builder.GetMeasureCount(0); ++k) {
                if (!builder.NextMeasure(0, k)) continue;
                const CPositionedItem* item = builder.GetCursorMeasure(0);
                const int s = item ? item->number : -1;
                if (s < 0 || s >= staves_->count) continue;
                BarlineList& list = *BarlinesOf(s);
                if (list.Count() < 2) continue;
                if (pass == 0) {
                    const int start = staves_->staves[s].startX;
                    if (list[1].left <= item->left + sixth_ ||
                        !list.Insert(1, BarlineRecord{static_cast<std::int16_t>(start), list[1].top,
                                                      static_cast<std::int16_t>(start + unit), list[1].bottom,
                                                      kBarOpening}))
                        continue;
                    // (the start index keeps naming record 1: the symbol stages take the record
                    // it names for the barline that opens the stave, and end it where the signs
                    // at the stave's start end)
                    inserted[static_cast<std::size_t>(s)] = true;
                } else if (!inserted[static_cast<std::size_t>(s)] && list[1].left > item->left &&
                           list[1].left < item->left + 4 * unit) {
                    // a stroke just right of the measure's start; the opening barline, at or
                    // left of it, stays
                    list.Remove(1);
                }
            }
        }
    }
    return 0;
}
