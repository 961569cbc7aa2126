// Arcs and hairpins after all staves: the clean-up of opposite pairs and the two emission passes.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "recognition/builder/score_builder.h"
#include "recognition/locate/loc_container.h"
#include "recognition/locate/span_recognizer.h"

namespace {

std::int64_t Area(const RECT& r) {
    return std::int64_t(std::max<LONG>(0, r.right - r.left)) * std::max<LONG>(0, r.bottom - r.top);
}

std::int64_t IntersectionArea(const RECT& a, const RECT& b) {
    const RECT both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    return both.left < both.right && both.top < both.bottom ? Area(both) : 0;
}

// Within 10 pixels of each other, in a straight line.
bool Near(const POINT& a, const POINT& b) {
    const std::int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= 100;
}

// The two hairpins' boxes overlap by at least half of each.
bool Overlap(const CArcheInfo& a, const CArcheInfo& b) {
    const std::int64_t both = IntersectionArea(a.apex, b.apex);
    return both > 0 && 2 * both >= Area(a.apex) && 2 * both >= Area(b.apex);
}

}  // namespace

void CSpanRecognizer::RemoveArcPairs() {
    const std::size_t n = arcs_.size();
    std::vector<char> removed(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const CArcheInfo& a = *arcs_[i];
        if (removed[i] || a.IsHairpin()) continue;
        // A bowl above the first stave takes the opposite arcs nested in it, wherever they stand
        // in the list (the caps of its region were traced before it).
        const bool marked = a.stave == 0 && a.bowl && a.apex.bottom < StaveTopLineAt(0, a.apex.left);
        for (std::size_t j = marked ? 0 : i + 1; j < n; ++j) {
            const CArcheInfo& b = *arcs_[j];
            if (j == i || removed[j] || b.IsHairpin() || (b.bowl != 0) == (a.bowl != 0)) continue;
            if (marked) {
                if (b.apex.bottom < a.apex.bottom && b.apex.left > a.leftEnd.x && b.apex.right < a.rightEnd.x)
                    removed[j] = 1;
            } else if (Near(a.leftEnd, b.leftEnd) || Near(a.rightEnd, b.rightEnd)) {
                // an S shape or a closed loop
                removed[i] = removed[j] = 1;
                break;
            }
        }
        if (marked) removed[i] = 1;
    }
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!removed[i]) arcs_[k++] = std::move(arcs_[i]);
    arcs_.resize(k);
}

void CSpanRecognizer::EmitArcs(CScoreBuilder& builder, int slot) {
    const std::size_t n = arcs_.size();
    // A hairpin stands for its box; an arc for its extent.
    auto boxOf = [](const CArcheInfo& a) -> const RECT& { return a.IsHairpin() ? a.apex : a.extent; };
    std::vector<char> skipped(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const RECT& box = boxOf(*arcs_[i]);
        skipped[i] = IsInCompleteTuplet(box) || (container_ && container_->IsCoveredByStemOrRest(box));
    }
    // Of hairpins of one kind that cover each other, the larger one goes in (of equal ones, the
    // earlier); the other stays out only when the one covering it goes in.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return Area(arcs_[a]->apex) > Area(arcs_[b]->apex);
    });
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = order[k];
        const CArcheInfo& a = *arcs_[i];
        if (skipped[i] || !a.IsHairpin()) continue;
        for (std::size_t m = 0; m < k; ++m) {
            const CArcheInfo& b = *arcs_[order[m]];
            if (!skipped[order[m]] && b.kind == a.kind && Overlap(a, b)) {
                skipped[i] = 1;
                break;
            }
        }
    }

    // A hairpin counts as emitted whatever the builder says; an arc keeps the kind it made.
    auto EmitOne = [&](CArcheInfo& a, bool slurAllowed) {
        const int made = a.Emit(builder, slot, slurAllowed);
        if (a.IsHairpin()) {
            a.emitted = 1;
        } else {
            a.emitted = made;
            if (made) a.kind = made;
        }
    };
    // First pass: hairpins, and ties where the builder finds two heads to join.
    for (std::size_t i = 0; i < n; ++i) {
        CArcheInfo& a = *arcs_[i];
        if (skipped[i] || !builder.SeekMeasure(slot, a.stave)) continue;
        EmitOne(a, false);
    }
    // Second pass: the rest as ties or slurs, except an arc between two ties of the same notes.
    for (std::size_t i = 0; i < n; ++i) {
        CArcheInfo& a = *arcs_[i];
        if (skipped[i] || a.emitted) continue;
        bool above = false, below = false;
        for (const auto& tie : arcs_) {
            if (tie->kind != kArcTie || tie->stave != a.stave || tie->extent.left > a.extent.right ||
                a.extent.left > tie->extent.right)
                continue;
            above = above || tie->apex.top < a.apex.top;
            below = below || tie->apex.bottom > a.apex.bottom;
        }
        if ((above && below) || !builder.SeekMeasure(slot, a.stave)) continue;
        EmitOne(a, true);
    }
}

int CArcheInfo::Emit(CScoreBuilder& builder, int slot, bool slurAllowed) {
    if (IsHairpin()) return builder.AddHairpin(slot, apex, kind == kHairpinCrescendo) ? kind : 0;
    return builder.AddArc(slot, leftEnd, rightEnd, bowl != 0, apex, extent, slurAllowed);
}
