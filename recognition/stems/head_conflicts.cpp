// The heads a stem keeps: of two heads on one step the one at the wrong end goes, a hollow head
// read as hollow-filled-hollow stays hollow, and overlapping tries leave their best head.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "recognition/stems/loc_stem.h"
#include "recognition/stems/stave_params.h"

namespace {

int CentreY(const CLocNote& n) { return (n.head.top + n.head.bottom) / 2; }

}  // namespace

void CLocStem::ResolveHeadConflicts(CStaveParams& params) {
    DecideDirection();
    for (int i = 0; i < noteCount; ++i) notes[i].used = 0;

    // two heads on one step: near the stem's top the left one goes, near its bottom the right one
    std::vector<int> gone;
    for (int i = 0; i < noteCount; ++i)
        for (int j = i + 1; j < noteCount; ++j) {
            const CLocNote& a = notes[i];
            const CLocNote& b = notes[j];
            if (a.step != b.step || (a.filled == b.filled && noteCount != 2)) continue;
            const int height = a.head.bottom - a.head.top;
            const int centre = (CentreY(a) + CentreY(b)) / 2;
            const int leftOne = a.left ? i : j, rightOne = a.left ? j : i;
            if (a.left == b.left) continue;
            if (centre - stem.top < height)
                gone.push_back(leftOne);
            else if (stem.bottom - centre < height)
                gone.push_back(rightOne);
        }
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) RemoveNote(*it);

    // a hollow head split into hollow, filled, hollow on successive steps stays hollow
    int hollow = 0;
    for (int i = 0; i < noteCount; ++i) hollow += notes[i].filled == 0;
    if (noteCount > 2 && hollow >= noteCount - hollow) {
        bool split = false;
        for (int i = 0; i + 2 < noteCount && !split; ++i) {
            const CLocNote &a = notes[i], &b = notes[i + 1], &c = notes[i + 2];
            split = a.left == b.left && b.left == c.left && b.step == a.step - 1 && c.step == b.step - 1 &&
                    !a.filled && b.filled && !c.filled;
        }
        if (split) RemoveHeadsOfKind(0);
    }

    // the heads taken best first; a taken head keeps its neighbours off
    hollow = 0;
    for (int i = 0; i < noteCount; ++i) hollow += notes[i].filled == 0;
    const int majority = hollow > noteCount - hollow ? 0 : 1;
    auto better = [&](const CLocNote& a, const CLocNote& b) {
        if (std::fabs(a.score - b.score) > 0.001) return a.score > b.score;
        if (a.filled != b.filled) return a.filled == majority;
        if (a.filled && b.filled && a.step != b.step)
            return direction == 0 ? a.step > b.step : a.step < b.step;
        return false;
    };
    const int H = params.Height();
    const bool shortStem = Height() < (7 * H + 2) / 4;
    std::vector<bool> considered(noteCount, false);
    for (int round = 0; round < noteCount; ++round) {
        int pick = -1;
        for (int i = 0; i < noteCount; ++i)
            if (!considered[i] && (pick < 0 || better(notes[i], notes[pick]))) pick = i;
        considered[pick] = true;
        bool keep = true;
        for (int k = 0; k < noteCount && keep; ++k) {
            if (!notes[k].used) continue;
            if (notes[k].left == notes[pick].left && std::abs(notes[k].step - notes[pick].step) < 2)
                keep = false;
            if (notes[k].left != notes[pick].left && notes[k].step == notes[pick].step && shortStem)
                keep = false;
        }
        if (keep) notes[pick].used = 1;
    }
    for (int i = noteCount - 1; i >= 0; --i)
        if (!notes[i].used) RemoveNote(i);
    for (int i = 0; i < noteCount; ++i) notes[i].used = 1;

    filled = 0;
    for (int i = 0; i < noteCount; ++i)
        if (notes[i].filled) filled = 1;

    // a mixed chord led by a filled head right of the stem drops a hollow lowest head near the
    // stem's bottom
    if (noteCount > 1) {
        int highest = 0, lowest = 0;
        for (int i = 1; i < noteCount; ++i) {
            if (notes[i].step > notes[highest].step) highest = i;
            if (notes[i].step < notes[lowest].step) lowest = i;
        }
        const CLocNote& hi = notes[highest];
        const CLocNote& lo = notes[lowest];
        const int height = lo.head.bottom - lo.head.top;
        if (hi.filled && !hi.left && !lo.filled && !lo.left &&
            std::abs(stem.bottom - CentreY(lo)) < std::min(2 * height, Height() / 2))
            RemoveNote(lowest);
    }
}
