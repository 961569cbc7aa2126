// The last settling of the page's signs once rests and whole notes are read: dots under rests, key
// signatures against the accidentals of the first notes, and articulation marks that two stems,
// a stem and a rest, a frame or a beam, or two staves claim at once.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "recognition/locate/loc_container.h"
#include "recognition/stems/stem_geometry.h"
#include "recognition/symbols/loc_exc.h"

namespace {

bool HasMark(const CLocStem& stem, int bit) { return (stem.articulationBits & (1 << bit)) != 0; }

void DropMark(CLocStem& stem, int bit) {
    stem.articulationBits &= ~(1 << bit);
    stem.articulations[bit] = RECT{};
}

bool OverlapX(const RECT& a, const RECT& b) { return a.left < b.right && b.left < a.right; }

int CentreX(const RECT& r) { return (r.left + r.right) / 2; }
int CentreY(const RECT& r) { return (r.top + r.bottom) / 2; }

// Up-bow, down-bow and the even bits sit above the chord; the odd bits from 3 on below it.
bool MarkAbove(int bit) { return bit < 2 || bit % 2 == 0; }

// How far the mark BIT of STEM lies out from the chord.
int MarkDistance(const CLocStem& stem, int bit) {
    const RECT& mark = stem.articulations[bit];
    return MarkAbove(bit) ? stem.bounds.top - mark.top : mark.bottom - stem.bounds.bottom;
}

}  // namespace

bool CLocContainer::MeetsRestOfType(const RECT& rect, int first, int last) const {
    for (int i = 0; i < rests_.GetCount(); ++i) {
        const auto* rest = dynamic_cast<const TLocMgrRestData*>(rests_.GetItem(i));
        if (!rest) continue;
        const int code = rest->type & 0x0F;
        if (code >= first && code <= last && LocRectsMeet(rest->rect, rect)) return true;
    }
    return false;
}

void CLocContainer::RemoveDotsUnderRests() {
    // The stems of each stave are walked once, right to left, as the rests are.
    int next[kMaxStaves] = {};
    try {
        for (int i = 0; i < rests_.GetCount(); ++i) {
            const auto* rest = dynamic_cast<const TLocMgrRestData*>(rests_.GetItem(i));
            if (!rest || ((rest->type & 0x0F) != 5 && (rest->type & 0x0F) != 6)) continue;
            CLocStemTable* table = StemTableAt(rest->key);
            if (!table) continue;
            const LONG c = rest->rect.left, reach = table->params.Height() / 2;
            for (int& j = next[rest->key]; j < table->Count(); ++j) {
                CLocStem& stem = table->GetStem(j);
                const LONG end = stem.headsRect.right;
                if (end >= c) continue;
                if (end < c - reach) break;
                stem.RemoveDotsUnder(rest->rect);
            }
        }
    } catch (CLocExc* e) {
        delete e;
    }
}

void CLocContainer::SettleKeySignatureAccidentals() {
    int next[kMaxStaves] = {};
    for (int i = 0; i < keySignatures_.GetCount();) {
        const TLocMgrData* item = keySignatures_.GetItem(i);
        CLocStemTable* table = StemTableAt(item->key);
        bool removed = false;
        if (table) {
            const RECT rect = item->rect;
            for (int& j = next[item->key]; j < table->Count(); ++j) {
                CLocStem& stem = table->stems[j];
                if (stem.bounds.left >= rect.right) continue;
                if (stem.bounds.right < rect.right) break;
                int out = 0;
                stem.RemoveSideSymbolsUnder(rect, &out);
                if (out == 1) {
                    // The accidental is the note's: the key signature goes, and the item that
                    // takes its place meets the same stem.
                    keySignatures_.RemoveItem(i);
                    removed = true;
                    break;
                }
            }
        }
        if (!removed) ++i;
    }
}

void CLocContainer::SettleArticulations() {
    static constexpr int kSharedOrder[] = {4, 5, 0, 1, 2, 3, 6, 7, 8, 9, 10, 11};
    for (int s = 0; s < kMaxStaves; ++s) {
        CLocStemTable* table = stemTables_[s].get();
        if (!table) continue;
        for (int i = 0; i < table->Count(); ++i) {
            CLocStem& stem = table->stems[i];
            if (stem.articulationBits == 0) continue;
            if (HasMark(stem, 1)) {
                RECT frame = stem.articulations[1], beam = stem.articulations[1];
                if (FindGuitarFrame(&frame) || FindBeamAt(&beam)) DropMark(stem, 1);
            }
            if (HasMark(stem, 2)) {
                RECT frame = stem.articulations[2];
                if (FindGuitarFrame(&frame)) DropMark(stem, 2);
            }
            if (HasMark(stem, 0) && MeetsRestOfType(stem.articulations[0], 5, 5)) DropMark(stem, 0);
            // A mark two neighbouring stems both found stays with the nearer one.
            for (int bit : kSharedOrder) {
                for (int j = i + 1; HasMark(stem, bit) && j < table->Count(); ++j) {
                    CLocStem& later = table->stems[j];
                    if (!OverlapX(stem.bounds, later.bounds)) break;
                    if (!HasMark(later, bit) ||
                        !LocRectsMeet(stem.articulations[bit], later.articulations[bit]))
                        continue;
                    if (MarkDistance(later, bit) < MarkDistance(stem, bit))
                        DropMark(stem, bit);
                    else
                        DropMark(later, bit);
                }
            }
            if (HasMark(stem, 7)) {
                RECT mark = stem.articulations[7];
                if (MeetsRestOfType(mark, 5, 5) || IsClaimed(&mark)) DropMark(stem, 7);
            }
        }
    }
}

void CLocContainer::SettleMarksBetweenStaves() {
    const StaveList* staves = Staves();
    if (!staves) return;
    // A mark below a stave against the marks above the stave under it.
    static constexpr std::pair<int, int> kFacing[] = {{5, 4}, {7, 0}};
    const int count = std::min(staves->count, kMaxStaves);
    for (int s = 0; s + 1 < count; ++s) {
        CLocStemTable* table = stemTables_[s].get();
        CLocStemTable* below = stemTables_[s + 1].get();
        if (!table || !below) continue;
        const int w = below->params.HollowWidth();
        for (int i = 0; i < table->Count(); ++i) {
            CLocStem& stem = table->stems[i];
            for (const auto& [bit, facing] : kFacing) {
                for (int j = 0; HasMark(stem, bit) && j < below->Count(); ++j) {
                    CLocStem& other = below->stems[j];
                    const RECT& mark = stem.articulations[bit];
                    const int x = CentreX(other.bounds), markX = CentreX(mark);
                    if (x < markX - 2 * w) break;
                    if (std::abs(x - markX) >= w || !HasMark(other, facing) ||
                        !LocRectsMeet(other.articulations[facing], mark))
                        continue;
                    const int mine = std::abs(CentreY(stem.bounds) - CentreY(mark));
                    const int theirs = std::abs(CentreY(other.bounds) - CentreY(other.articulations[facing]));
                    if (mine >= theirs)
                        DropMark(stem, bit);
                    else
                        DropMark(other, facing);
                }
            }
        }
    }
}
