// The barline lists of a system brought into line: after the alignment record i of every stave
// of a system stands for the same bar line.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <vector>

#include "recognition/driver/page_recognizer.h"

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
                if (!lacks(s, i, L)) BarlinesOf(s)->Remove(i);
            w = widest();
            continue;
        }
        if (L <= 0) {
            // a barline at the page edge: gone from every stave, and the record moved into its
            // place is looked at in turn
            for (int s = first; s < end; ++s)
                if (i < BarlinesOf(s)->Count()) BarlinesOf(s)->Remove(i);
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
                    BarlineRecord r = list[i];
                    r.left = static_cast<std::int16_t>(L);
                    r.right = static_cast<std::int16_t>(L + unit);
                    list.Insert(i, r);
                } else {
                    // added at the end: the stave's height, as the barline stage gives its records
                    int top = 0, bottom = 0;
                    LinesAt(staves_->staves[s], L, &top, &bottom);
                    list.Insert(count, BarlineRecord{
                                           static_cast<std::int16_t>(L),
                                           static_cast<std::int16_t>(std::max(0, top - unit)),
                                           static_cast<std::int16_t>(L + unit),
                                           static_cast<std::int16_t>(std::min(Height(), bottom + unit)), 0});
                }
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
