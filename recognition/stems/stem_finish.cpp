// The last clean-up of a stem before it is marked and emitted: its heads made one chord, a stem
// whose heads sit at the wrong end dropped, its end trimmed to the heads, its marks searched.
#include <algorithm>

#include "recognition/driver/page_recognizer.h"
#include "recognition/stems/loc_owner.h"
#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "recognition/stems/stem_geometry.h"
#include "recognition/symbols/recognized_mask.h"

namespace {

// The edges of a head's marked area that come within a quarter line distance of a staff line
// inside it stop at that line.
void SnapToStaffLines(const RECT& head, const CStaveParams& params, const ILocOwner* owner, int* top,
                      int* bottom) {
    if (!owner || !params.stave) return;
    int x = (head.left + head.right) / 2;
    std::int32_t ys[5];
    owner->Page().GetStaffLinesAt(&x, ys, *params.stave);
    const int reach = params.stave->spacing / 4;
    int bestTop = reach + 1, bestBottom = reach + 1;
    int newTop = *top, newBottom = *bottom;
    for (const std::int32_t y : ys) {
        if (y >= *top && y - *top <= reach && y - *top < bestTop) bestTop = y - *top, newTop = y;
        if (y <= *bottom && *bottom - y <= reach && *bottom - y < bestBottom)
            bestBottom = *bottom - y, newBottom = y;
    }
    *top = newTop;
    *bottom = newBottom;
}

}  // namespace

int CLocStem::FinishStem(CStaveParams& params) {
    const int H = params.Height();
    DecideDirection();
    DropStrayHeads(nullptr);
    if (noteCount == 0) return 1;

    // a chord of both kinds keeps its filled heads
    bool anyFilled = false, anyHollow = false;
    for (int i = 0; i < noteCount; ++i) (notes[i].filled ? anyFilled : anyHollow) = true;
    if (anyFilled && anyHollow) RemoveHeadsOfKind(1);
    SortNotes();
    RecomputeHeadRects();

    // heads at the wrong end of a short stem, or a single head at the stem's free end
    const int above = headsRect.top - stem.top, below = stem.bottom - headsRect.bottom;
    if (Height() < (3 * H + 2) / 4 && (direction == 0 ? above < below : below < above)) return 1;
    const int q = (H + 2) / 4;
    if (noteCount == 1 &&
        (direction == 0 ? notes[0].head.top - stem.top < q : stem.bottom - notes[0].head.bottom < q))
        return 1;

    filled = anyFilled ? 1 : 0;
    if (Height() <= (3 * H + 4) / 8) return 1;

    RecountDots();

    // a filled head under the flag near its end is part of the flag
    int filledHeads = 0;
    for (int i = 0; i < noteCount; ++i) filledHeads += notes[i].filled ? 1 : 0;
    if (filledHeads > 1 && flagCount > 0) {
        bool removed = false;
        for (int i = noteCount - 1; i >= 0 && noteCount > 1; --i) {
            const RECT& h = notes[i].head;
            const int height = h.bottom - h.top;
            if (!notes[i].filled || !LocRectsMeet(h, flagRect) || 2 * OverlapHeight(h, flagRect) <= height)
                continue;
            const int fromEnd = direction == 0 ? h.top - stem.top : stem.bottom - h.bottom;
            if (2 * fromEnd > 3 * height) continue;
            RemoveNote(i);
            removed = true;
        }
        if (removed) SortNotes();
    }

    // the stem ends at its heads
    RecomputeHeadRects();
    if (direction == 0)
        stem.bottom = std::min(stem.bottom, headsRect.bottom);
    else
        stem.top = std::max(stem.top, headsRect.top);
    UpdateBounds(true);

    FindArticulations(params);
    if (ledgerCount > 0) DropTenutoUnder(ledgerRect, params);
    return 0;
}

int CLocStem::MarkStem(CRecognizedMask& mask, int symbolsOnly, const CStaveParams& params) {
    if (!symbolsOnly) {
        const int spacing = params.stave ? params.stave->spacing : params.Height() / 4;
        const int side = std::max<int>(stem.right - stem.left, 2);
        mask.MarkRect(stem.left - side, stem.top - spacing / 4, stem.right + side, stem.bottom + spacing / 4);
        if (flagCount > 0) mask.MarkRect(flagRect.left, flagRect.top, flagRect.right, flagRect.bottom);
    }
    for (int i = 0; i < noteCount; ++i) {
        const CLocNote& n = notes[i];
        if (!symbolsOnly) {
            const int grow = (n.head.bottom - n.head.top) / 4;
            int top = n.head.top - grow, bottom = n.head.bottom + grow;
            SnapToStaffLines(n.head, params, owner, &top, &bottom);
            mask.MarkRect(n.head.left, top, n.head.right, bottom);
        }
        const bool symbol = n.sideKind != -1 && !IsEmptyLocRect(n.sideRect);
        if (symbol && (!symbolsOnly || n.sideValue != 0))
            mask.MarkRect(n.sideRect.left, n.sideRect.top, n.sideRect.right, n.sideRect.bottom);
    }
    return noteCount;
}
