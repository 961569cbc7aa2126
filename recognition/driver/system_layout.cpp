// The barline lists of a system brought into line: after the alignment record i of every stave
// of a system stands for the same bar line.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <vector>

#include "recognition/builder/page_layout.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "score/barline.h"
#include "score/barline_codes.h"

namespace {

void RemoveRecord(BarlineList& list, int i) {
    for (int k = i; k + 1 < list.Count(); ++k) list[k] = list[k + 1];
    list[list.Count() - 1] = BarlineRecord{};
    list.SetCount(list.Count() - 1);
}

}  // namespace

void CPageRecognizer::AlignSystemBarlines(int first, int end) {
    const int n = end - first, unit = unit_;
    if (n <= 0) return;
    alignTolerance_ = std::max<int>(alignTolerance_, unit * (n / 4 + n / 2));
    const int tol = alignTolerance_;
    auto widest = [&] {
        int w = 0;
        for (int s = first; s < end; ++s) w = std::max(w, BarlinesOf(s)->Count());
        return w;
    };
    // whether stave S lacks a record I near X
    auto lacks = [&](int s, int i, int x) {
        const BarlineList& list = *BarlinesOf(s);
        return i >= list.Count() || std::abs(list[i].left - x) > tol;
    };
    const int majority = (n / 4 + n) / 2;
    for (int i = 1, w = widest(); w > 1 && i < w;) {
        int L = INT_MAX, d = INT_MAX, seen = INT_MAX;
        long long gaps = 0;
        for (int s = first; s < end; ++s) {
            const BarlineList& list = *BarlinesOf(s);
            if (i >= list.Count()) continue;
            L = std::min<int>(L, list[i].left);
            seen = std::min<int>(seen, list[i].left);
            if (i > 1) {
                d = std::min(d, std::abs(seen - list[i - 1].left));
                gaps += list[i].left - list[i - 1].right;
            }
        }
        int c = 0;
        bool full = false;
        for (int s = first; s < end; ++s) {
            if (!lacks(s, i, L))
                ++c;
            else
                full |= BarlinesOf(s)->Count() >= BarlineList::kRecords;
        }
        const int spacing = static_cast<int>((gaps + n + 1) / 2 / n);
        // (the distance to the previous barline means nothing before the first one; a stave
        // whose list is full cannot take the barline, which then is none of the system's)
        if (c < majority || (n > 1 && c < 2) || (i > 1 && d < tol && tol / 2 < spacing) ||
            (L > 0 && c < n && full)) {
            for (int s = first; s < end; ++s)
                if (!lacks(s, i, L)) RemoveRecord(*BarlinesOf(s), i);
            w = widest();
            continue;
        }
        if (L <= 0) {
            // a barline at the page edge: gone from every stave, and the record moved into its
            // place is looked at in turn
            for (int s = first; s < end; ++s)
                if (i < BarlinesOf(s)->Count()) RemoveRecord(*BarlinesOf(s), i);
            w = widest();
            continue;
        }
        if (c < n) {
            for (int s = first; s < end; ++s) {
                if (!lacks(s, i, L)) continue;
                BarlineList& list = *BarlinesOf(s);
                const int count = list.Count();
                if (i < count) {
                    // the new record takes the rows and kind of the one it pushes on
                    for (int k = count; k > i; --k) list[k] = list[k - 1];
                    list[i].left = static_cast<std::int16_t>(L);
                    list[i].right = static_cast<std::int16_t>(L + unit);
                } else {
                    // added at the end: the stave's height, as the barline stage gives its records
                    int top = 0, bottom = 0;
                    LinesAt(staves_->staves[s], L, &top, &bottom);
                    list[count] = BarlineRecord{
                        static_cast<std::int16_t>(L), static_cast<std::int16_t>(std::max(0, top - unit)),
                        static_cast<std::int16_t>(L + unit),
                        static_cast<std::int16_t>(std::min(Height(), bottom + unit)), 0};
                }
                list.SetCount(count + 1);
            }
            w = widest();
        }
        ++i;
    }
    // every stave of the system as long as the shortest list
    int count = INT_MAX;
    for (int s = first; s < end; ++s) count = std::min(count, BarlinesOf(s)->Count());
    for (int s = first; s < end; ++s) {
        BarlineList& list = *BarlinesOf(s);
        for (int k = count; k < list.Count(); ++k) list[k] = BarlineRecord{};
        list.SetCount(count);
    }
    // Kinds: the most frequent among the staves, each stave keeping its own thick and opening
    // bits and its marks 0x40 and 0x80 (the smallest kind wins a tie).
    constexpr int kOwn = 0x04 | 0x08 | 0x40 | 0x80;
    for (int i = 1; i < count; ++i) {
        std::map<int, int> votes;
        for (int s = first; s < end; ++s) ++votes[(*BarlinesOf(s))[i].kind & 0xFF & ~kOwn];
        int kind = 0, most = 0;
        for (const auto& [k, v] : votes)
            if (v > most) {
                kind = k;
                most = v;
            }
        for (int s = first; s < end; ++s) {
            BarlineRecord& r = (*BarlinesOf(s))[i];
            r.kind = static_cast<std::uint16_t>(kind | (r.kind & kOwn));
        }
    }
}

// ---------------------------------------------------------------- bars of the page's systems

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

void RemoveFirst(BarlineList& list) {
    for (int k = 1; k + 1 < list.Count(); ++k) list[k] = list[k + 1];
    list[list.Count() - 1] = BarlineRecord{};
    list.SetCount(list.Count() - 1);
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
                    if (list[1].left <= item->left + sixth_ || list.Count() >= BarlineList::kRecords)
                        continue;
                    const int start = staves_->staves[s].startX;
                    for (int i = list.Count(); i > 1; --i) list[i] = list[i - 1];
                    list[1] =
                        BarlineRecord{static_cast<std::int16_t>(start), list[2].top,
                                      static_cast<std::int16_t>(start + unit), list[2].bottom, kBarOpening};
                    list.SetCount(list.Count() + 1);
                    list.BottomEnds() = static_cast<std::int16_t>(list.BottomEnds() + 1);
                    inserted[static_cast<std::size_t>(s)] = true;
                } else if (!inserted[static_cast<std::size_t>(s)] && list[1].left < item->left + 4 * unit) {
                    // (a record the first pass put in stays: the start index counts it)
                    RemoveFirst(list);
                }
            }
        }
    }
    return 0;
}
