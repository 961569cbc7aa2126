// A stem carrying two voices split in two, and the heads of a stem that lie on a neighbouring
// stave given their place there.
#include <algorithm>
#include <climits>
#include <vector>

#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"
#include "recognition/stems/stem_geometry.h"
#include "recognition/symbols/loc_exc.h"

namespace {

// LOWER becomes the lower voice's stem: cleared and recognised, UPPER's stem from TOP down, with
// UPPER's copied flag and the beam lines of its bottom end; UPPER now ends at BOTTOM.
void StartLowerVoice(CLocStem& upper, CLocStem& lower, int bottom, int top) {
    lower.Clear();
    lower.recognised = 1;
    lower.copied = upper.copied;
    lower.stem = upper.stem;
    lower.stem.top = top;
    upper.stem.bottom = bottom;
    lower.counts[CLocStem::kBottom] = upper.counts[CLocStem::kBottom];
    lower.lines[CLocStem::kBottom] = upper.lines[CLocStem::kBottom];
    upper.counts[CLocStem::kBottom] = CLocBeamCounts{};
    upper.lines[CLocStem::kBottom].Clear();
}

// The heads of UPPER that MOVE picks go to LOWER, in slot order (so the left heads stay first).
template <class Pick>
void MoveHeads(CLocStem& upper, CLocStem& lower, Pick move) {
    std::vector<int> moving;
    for (int i = 0; i < upper.noteCount; ++i)
        if (move(i)) moving.push_back(i);
    for (int i : moving) {
        // a stem holds fifteen heads at most
        if (lower.noteCount >= CLocStem::kNotes - 1) throw new CLocExc_NoEmptyNote;
        const ILocOwner* owner = lower.notes[lower.noteCount].owner;
        lower.notes[lower.noteCount] = upper.notes[i];
        lower.notes[lower.noteCount].owner = owner;
        ++lower.noteCount;
    }
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) upper.RemoveNote(*it);
}

void FinishSplit(CLocStem& upper, CLocStem& lower) {
    for (CLocStem* s : {&upper, &lower}) {
        s->SortNotes();
        s->headsRect = s->marksRect = RECT{};
        s->UpdateBounds(true);
    }
    upper.direction = 0;
    lower.direction = 1;
}

}  // namespace

void CLocStem::SplitSharedStem(CLocStem& newStem) {
    bool anyFilled = false, anyHollow = false;
    for (int i = 0; i < noteCount; ++i) (notes[i].filled ? anyFilled : anyHollow) = true;
    if (anyFilled && anyHollow) {
        SplitByKind(newStem);
        return;
    }

    // the height between the voices: a unison, a solid stretch between the heads, the two
    // heads, or the closest pair of neighbouring heads
    int unisonRight = -1;
    int y = 0;
    for (int i = 0; i < noteCount && unisonRight < 0; ++i)
        for (int j = i + 1; j < noteCount; ++j)
            if (notes[i].step == notes[j].step) {
                y = (HeadCentreY(notes[i]) + HeadCentreY(notes[j])) / 2;
                unisonRight = notes[i].left == 0 ? i : j;
                break;
            }
    if (unisonRight < 0) {
        std::vector<int> centres;
        for (int i = 0; i < noteCount; ++i) centres.push_back(HeadCentreY(notes[i]));
        std::sort(centres.begin(), centres.end());
        int start = 0, end = 0;
        if (noteCount > 0 && FindSolidStretch(1, headsRect.top, headsRect.bottom - 1, stem.left - 1,
                                              stem.right, &start, &end)) {
            y = (start + end) / 2;
            if (centres.front() >= y)
                y = centres.front() + 1;
            else if (centres.back() < y)
                y = centres.back() - 1;
        } else if (noteCount == 2) {
            y = (centres[0] + centres[1]) / 2;
        } else if (noteCount > 2) {
            std::size_t best = 0;
            for (std::size_t k = 1; k + 1 < centres.size(); ++k)
                if (centres[k + 1] - centres[k] < centres[best + 1] - centres[best]) best = k;
            y = (centres[best] + centres[best + 1]) / 2;
        }
    }

    StartLowerVoice(*this, newStem, y, y + 1);
    MoveHeads(*this, newStem, [&](int i) { return i == unisonRight || HeadCentreY(notes[i]) > y; });
    FinishSplit(*this, newStem);
}

void CLocStem::SplitByKind(CLocStem& newStem) {
    int heights = 0;
    bool filledLeft = false, filledRight = false, leftAllFilled = true, rightAllFilled = true;
    RECT filledRect{}, hollowRect{};
    for (int i = 0; i < noteCount; ++i) {
        const CLocNote& n = notes[i];
        heights += n.head.bottom - n.head.top;
        if (n.filled) (n.left ? filledLeft : filledRight) = true;
        if (!n.filled) (n.left ? leftAllFilled : rightAllFilled) = false;
        UniteLocRect(n.filled ? &filledRect : &hollowRect, n.head);
    }
    const int n = noteCount > 0 ? heights / noteCount : 0;
    bool moveFilled;
    if (!filledRight || leftAllFilled)
        moveFilled = false;
    else if (!filledLeft || rightAllFilled)
        moveFilled = true;
    else
        moveFilled = !(filledRect.bottom < hollowRect.bottom);
    const RECT& staying = moveFilled ? hollowRect : filledRect;
    const RECT& moving = moveFilled ? filledRect : hollowRect;
    StartLowerVoice(*this, newStem, staying.bottom - n / 2, moving.top + n / 2);
    MoveHeads(*this, newStem, [&](int i) { return (notes[i].filled != 0) == moveFilled; });
    FinishSplit(*this, newStem);
}

void CLocStem::AssignHeadStaves(const CLocStem& other, const CStaveParams& otherParams, int fromTop) {
    if (noteCount < 1) return;
    const int H = otherParams.Height();
    const int top = otherParams.TopLineAt(stem.left);
    const int bottom = top + H;
    const int t = std::max(1, (H + 4) / 8);
    SortNotes();
    for (int k = 0; k < noteCount; ++k) {
        CLocNote& n = *order[fromTop ? k : noteCount - 1 - k];
        const int centre = HeadCentreY(n);
        const int half = (n.head.bottom - n.head.top) / 2;
        if (centre < top - half || centre > bottom + half) break;
        n.staveOffset = fromTop ? -1 : 1;
        // the step the other stem's copy of the head has there, or the one its place gives
        int best = -1, bestOverlap = INT_MIN;
        for (int j = 0; j < other.noteCount; ++j) {
            const RECT& h = other.notes[j].head;
            if (!LocRectsMeet(n.head, h)) continue;
            const int overlap = OverlapWidth(n.head, h) + OverlapHeight(n.head, h);
            if (overlap > bestOverlap) best = j, bestOverlap = overlap;
        }
        if (best >= 0) {
            n.step = other.notes[best].step;
        } else {
            // the nearest step on both sides of the bottom line
            const int v = t / 2 + bottom - centre;
            n.step = 128 + (v >= 0 ? v / t : -((-v + t - 1) / t));
        }
    }
}
