// Time signatures of a signature slot: every stave of every system searched right of its key
// signature (or clef, or the barline of a later slot), the findings put to a vote per system,
// symbols confirmed once more over the whole system, and one item per system handed to the
// time-signature manager.
#include "recognition/page/time_signatures.h"

#include <algorithm>
#include <vector>

#include "recognition/driver/page_recognizer.h"
#include "recognition/locate/loc_container.h"

namespace {

// Values 1 .. 19 are counted; the commonest wins, the larger one on ties.
constexpr int kVoteValues = 20;

struct Tally {
    int counts[kVoteValues] = {};

    void Add(int value) {
        if (value > 0 && value < kVoteValues) ++counts[value];
    }
    int Chosen() const {
        int best = 1;
        for (int v = 1; v < kVoteValues; ++v)
            if (counts[v] >= counts[best]) best = v;
        // an 8 or 9 read as often as a 3 is taken for the 3
        if ((best == 8 || best == 9) && counts[best] == counts[3]) best = 3;
        return best;
    }
};

bool AllZero(const Rect16& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace

int VoteTimeSignature(const std::int16_t* codes, int count) {
    Tally numerators, denominators, symbols;
    for (int s = 0; s < count; ++s) {
        const int code = codes[s];
        if (code > 255) {
            numerators.Add(code >> 8);
            denominators.Add(code & 0xFF);
        } else {
            symbols.Add(code);
        }
    }
    const int symbol = symbols.Chosen(), numerator = numerators.Chosen(), denominator = denominators.Chosen();
    const int symbolCount = symbols.counts[symbol], numeratorCount = numerators.counts[numerator],
              denominatorCount = denominators.counts[denominator];
    if ((symbolCount > numeratorCount || symbolCount > denominatorCount) && symbolCount >= (count + 1) / 2)
        return symbol;
    if (numeratorCount <= 0 || denominatorCount <= 0) return 0;
    if (numerator == 8 && numeratorCount + denominatorCount <= std::min(std::max(count, 1), 2)) return 0;
    return numerator * 256 + denominator;
}

int CPageRecognizer::RecognizeTimeSignature(int slotIndex) {
    SignStageBuffers& buffers = signBuffers_;
    if (!staves_ || !buffers.slots || slotIndex < 0 || slotIndex >= buffers.slotCount) return 1;
    SignatureSlot& slot = buffers.slots[slotIndex];
    const int staveCount = std::min({staves_->count, kMaxStaves, SignatureSlot::kStaves});
    const int unit = Unit();

    for (int first = 0; first < staveCount;) {
        const int last = std::min(LastStaveOfSystem(*staves_, first), staveCount - 1);
        const int count = last - first + 1;
        // the staves this slot has a place on, and where their signs begin
        std::vector<int> staves;
        std::vector<int> keyCounts;
        for (int s = first; s <= last; ++s) {
            SetCurrentStave(s);
            const StaveRecord& record = staves_->staves[s];
            SignatureSlot::KeyRecord& keys = slot.keyRecords[s];
            if (AllZero(keys.entries[0])) {
                std::int32_t ys[5];
                int x = record.startX;
                if (slotIndex > 0) {
                    const BarlineList& list = *BarlinesOf(s);
                    const int r = list[0].right + slotIndex;
                    if (r < 1 || r >= list.Count() || r >= BarlineList::kRecords) continue;
                    x = list[r].left;
                    GetStaffLinesAt(&x, ys, record);
                    MakeRect16(&keys.entries[0], list[r].left, ys[0], list[r].right, ys[4] + 1);
                } else {
                    GetStaffLinesAt(&x, ys, record);
                    MakeRect16(&keys.entries[0], record.startX, ys[0], record.startX, ys[4] + 1);
                }
            }
            int k = slot.keys[s] & 0xFF;
            if (k > 7) k = 0;
            staves.push_back(s);
            keyCounts.push_back(k);
        }
        first = last + 1;
        if (staves.empty()) continue;

        // 1. each stave's own finding
        std::vector<std::int16_t> codes(staves.size(), 0);
        for (std::size_t i = 0; i < staves.size(); ++i) {
            const int s = staves[i];
            SetCurrentStave(s);
            SignatureSlot::KeyRecord& keys = slot.keyRecords[s];
            Rect16 after = keys.entries[keyCounts[i]];
            keys.entries[8] = after;
            codes[i] = static_cast<std::int16_t>(RecognizeStaveTimeSignature(&after, s));
            if (codes[i] != 0) keys.entries[8] = after;
            slot.times[s] = codes[i];
        }

        // 2.-4. the system's form and the first stave that found it
        const int n = static_cast<int>(staves.size());
        const int chosen = VoteTimeSignature(codes.data(), n);
        if (chosen == 0) std::fill(codes.begin(), codes.end(), std::int16_t(0));
        int reference = -1;
        for (int i = 0; i < n && chosen != 0 && reference < 0; ++i)
            if (codes[i] == chosen) reference = i;
        for (int i = 0; i < n && chosen > 255 && reference < 0; ++i)
            if (codes[i] > 255 && ((codes[i] >> 8) == (chosen >> 8) || (codes[i] & 0xFF) == (chosen & 0xFF)))
                reference = i;

        // 5. a symbol confirmed on every stave over the columns of all findings
        if (chosen != 0 && chosen <= 255) {
            Rect16 span{};
            bool any = false;
            for (int i = 0; i < n; ++i)
                if (codes[i] != 0) {
                    const Rect16& box = slot.keyRecords[staves[i]].entries[8];
                    if (!any)
                        span = box;
                    else
                        UnionRect16(&span, span, box);
                    any = true;
                }
            for (int i = 0; i < n && any; ++i) {
                const int s = staves[i];
                const StaveRecord& record = staves_->staves[s];
                SetCurrentStave(s);
                std::int32_t L[5];
                int x = span.left - 2 * unit;
                GetStaffLinesAt(&x, L, record);
                Rect16 box;
                MakeRect16(&box, span.left - 2 * unit, L[0] - 2 * unit, span.right + 2 * unit,
                           L[4] + 2 * unit + 1);
                const bool confirmed = chosen == kCutTime ? VerifyCutTime(box, L) : VerifyCommonTime(box, L);
                if (!confirmed) codes[i] = 0;
            }
        }

        // 6. fewer than a quarter of the staves keep a code: nothing is recorded, and the signs
        //    end at the key signature, or (negative: not recorded) at the clef
        int kept = 0;
        for (int i = 0; i < n; ++i) kept += codes[i] != 0;
        if (chosen == 0 || 4 * kept < count) {
            for (int i = 0; i < n; ++i) {
                const int s = staves[i];
                SignatureSlot::KeyRecord& keys = slot.keyRecords[s];
                const int x = keyCounts[i] > 0 ? keys.entries[keyCounts[i]].right : -keys.entries[0].right;
                keys.entries[8].left = keys.entries[8].right = static_cast<std::int16_t>(x);
                slot.times[s] = 0;
            }
            continue;
        }

        // 7. every stave records the system's time signature; a stave without its own finding
        //    takes the columns of the first stave that found it
        if (reference < 0 || codes[reference] == 0)
            for (int i = 0; i < n && (reference < 0 || codes[reference] == 0); ++i)
                if (codes[i] != 0) reference = i;
        const Rect16 model = slot.keyRecords[staves[reference]].entries[8];
        for (int i = 0; i < n; ++i) {
            const int s = staves[i];
            Rect16& after = slot.keyRecords[s].entries[8];
            if (codes[i] == 0) {
                std::int32_t L[5];
                int x = model.left;
                GetStaffLinesAt(&x, L, staves_->staves[s]);
                MakeRect16(&after, model.left, L[0] - unit, model.right, L[4] + unit + 1);
            }
            slot.times[s] = static_cast<std::int16_t>(chosen);
            const int numerator = chosen > 255 ? chosen >> 8 : 0;
            const int denominator = chosen > 255 ? chosen & 0xFF : chosen;
            container_->TimeSignatures().AddTimeSignatureItem(i == 0, s, Rect16ToRect(after), numerator,
                                                              denominator);
        }
    }
    return 1;
}
