/*
 * Decides which of a slice's four slots takes which voice position. AssignVoices builds a
 * reference from the music before the slice, or from the next slice for a grace slice;
 * ForEachCandidate then makes the permitted permutations and Cost weighs each against that
 * reference. The cheapest wins, while the order by height from DefaultOrder serves as fallback and
 * tie-breaker. Entries hold plain pointers to chunks they do not own, so they are usable only
 * while those chunks live.
 */
#include "score/voices.h"

#include <algorithm>

namespace {

// Adds as unsigned, where overflow wraps by definition; a signed sum of extreme times would be
// undefined behaviour.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

// Next permutation in lexicographic order; false after the last one.
bool NextPermutation(SlotMap& p) {
    // Finds the last rise; the tail behind it is descending and so used up. Swapping in the next
    // larger value and reversing the tail gives the successor: {0,3,2,1} has its rise at i = 0,
    // swaps 0 with 1 to {1,3,2,0}, and becomes {1,0,2,3}.
    int i = 2;
    while (i >= 0 && p[i] >= p[i + 1]) --i;
    if (i < 0) return false;
    // Needs no lower bound, because p[i + 1] is larger than p[i] and stops the search.
    int j = 3;
    while (p[j] <= p[i]) --j;
    std::swap(p[i], p[j]);
    std::reverse(p.begin() + i + 1, p.end());
    return true;
}

}  // namespace

VoiceEntry::VoiceEntry(const ly::IDurationChunk& c, bool graceSlice)
    : top(c.GetLastHeadPos()),
      bottom(c.GetFirstHeadPos()),
      start(c.GetStartTime()),
      end(WrapAdd(c.GetStartTime(), c.GetDuration(true))),
      chunk(&c) {
    // Direction stays 0 without a stem, for duration types up to 2 and in grace slices. A stem
    // length of exactly 0 counts as down.
    if (c.IsStem() && c.GetDurationType() > 2 && !graceSlice) direction = c.GetStemLength() > 0 ? 1 : -1;
}

CVoicesStruct::~CVoicesStruct() = default;

void CVoicesStruct::Clear() {
    for (auto& e : entries_) e.reset();
    count_ = 0;
}

void CVoicesStruct::Init(const ly::IVerticalEventChunk* slice, const SlotMap* map) {
    Clear();
    slice_ = slice;
    map_ = map ? *map : SlotMap{0, 1, 2, 3};
    if (!slice) return;
    for (int k = 0; k < 4; ++k) {
        const int slot = map_[k];
        // A map value outside 0..3 leaves its position empty, like a slot without a chunk, and
        // count_ does not include it.
        if (slot < 0 || slot > 3) continue;
        if (const ly::IDurationChunk* c = slice->GetSlotChunk(slot)) {
            entries_[k].emplace(*c, slice->IsGraceSlice());
            ++count_;
        }
    }
}

// Init accepts null, so a missing next slice gives an empty structure. The voice indexes stay at
// -1 here, since AssignIndexes is not called.
void CVoicesStruct::InitFromNext(const ly::IVerticalEventChunk* slice) {
    const ly::IVerticalEventChunk* next = slice ? slice->FindNextSliceInStaff() : nullptr;
    Init(next, nullptr);
}

// Shows what sounds at the start of the previous ordinary slice. That slice fills its slots first,
// then the walk back fills the slots still empty, so the nearest holding chunk wins. SLICE must
// not be null.
void CVoicesStruct::BuildFromPrevious(const ly::IVerticalEventChunk* slice) {
    const ly::IVerticalEventChunk* prev = slice->FindPrevOrdinarySlice();
    const std::int32_t t = prev ? prev->GetStartTime() : 0;
    Init(prev, nullptr);
    for (const ly::IVerticalEventChunk* s = prev ? prev->FindPrevOrdinarySlice() : nullptr; s;
         s = s->FindPrevOrdinarySlice()) {
        for (int i = 0; i < 4; ++i) {
            if (entries_[i]) continue;
            const ly::IDurationChunk* c = s->GetSlotChunk(i);
            if (!c) continue;
            // A note held from an earlier slice still sounds at prev (unsigned comparison).
            const std::uint32_t held =
                std::uint32_t(c->GetStartTime()) + std::uint32_t(c->GetDuration(false));
            // With prev at 960, a chunk from 480 lasting 960 ends at 1440 and is held; one lasting
            // 480 ends at 960 and is not. The test uses GetDuration(false), while the entry's own
            // end uses GetDuration(true).
            if (held > std::uint32_t(t)) {
                entries_[i].emplace(*c, s->IsGraceSlice());
                ++count_;
            }
        }
    }
    // With n voices in the slice, the n lowest ranks become index 0, so Cost charges nothing for
    // taking over the positions that end first.
    AssignIndexes(slice->CountVoices(false) - 1);
}

// Ranks the positions by end time, lowers each rank by OFFSET and stops at 0. Empty positions
// count as -1 and take up the lowest ranks: ends {960, -1, 1440, 960} have ranks 1, -, 3, 1, and
// with offset 1 the indexes 0, -, 2, 0.
void CVoicesStruct::AssignIndexes(int offset) {
    std::array<std::int32_t, 4> ends{};
    for (int k = 0; k < 4; ++k) ends[k] = entries_[k] ? entries_[k]->end : -1;
    std::array<std::int32_t, 4> sorted = ends;
    for (int i = 1; i < 4; ++i)  // insertion sort, ascending
        for (int j = i; j > 0 && sorted[j - 1] > sorted[j]; --j) std::swap(sorted[j - 1], sorted[j]);
    for (int k = 0; k < 4; ++k) {
        if (!entries_[k]) continue;
        // The search always ends, as sorted holds the same values as ends. Equal ends share the
        // lowest rank.
        int index = 0;
        while (sorted[index] != ends[k]) ++index;
        index -= offset;
        entries_[k]->voiceIndex = index < 0 ? 0 : index;
    }
}

// ---------------------------------------------------------------- decision

void VoiceAssignment::FreeAll() { candidates_.clear(); }

// Sorts the free slots so that the highest chunk comes first and empty slots last. With only slot
// 1 (top 10) and slot 2 (top 30) filled, OUT becomes {2, 1, 0, 3}.
void VoiceAssignment::DefaultOrder(const ly::IVerticalEventChunk* slice, SlotMap& out) {
    CVoicesStruct s;
    s.Init(slice, nullptr);
    std::array<int, 4> freeSlots{};
    int n = 0;
    for (int slot = 0; slot < 4; ++slot) {
        out[slot] = slot;
        const VoiceEntry* e = s.GetEntry(slot);
        // A chunk with a fixed slot keeps its present slot and is left out of the sort; empty
        // slots take part.
        if (e && e->chunk->GetFixedSlot() != -1) continue;
        freeSlots[n++] = slot;
    }
    // Stable bubble sort of the free slots over neighbouring pairs.
    for (int a = 1; a <= n - 1; ++a) {
        for (int l = n - 1; l >= a; --l) {
            const int fl = freeSlots[l];
            const int fp = freeSlots[l - 1];
            const VoiceEntry* e = s.GetEntry(fl);
            const VoiceEntry* p = s.GetEntry(fp);
            if (!e) continue;
            const bool exchange =
                !p || e->top > p->top || (e->top == p->top && e->direction == 1 && p->direction != 1);
            if (exchange) {
                // Entries and OUT are swapped together, so the next comparison sees the chunk that
                // OUT names.
                std::swap(s.entries_[fl], s.entries_[fp]);
                std::swap(out[fl], out[fp]);
            }
        }
    }
}

template <class Fn>
void VoiceAssignment::ForEachCandidate(const ly::IVerticalEventChunk* slice, Fn&& fn) {
    // The slots' entries, and the positions each slot's chunk may take, are the same for every
    // permutation: measured once.
    CVoicesStruct slots;
    slots.Init(slice, nullptr);
    std::array<unsigned, 4> allowed{};
    for (int slot = 0; slot < 4; ++slot) {
        const VoiceEntry* e = slots.GetEntry(slot);
        if (!e) continue;
        const ly::IDurationChunk& c = *e->chunk;
        // Each rule allows one position or all.
        unsigned mask = 0xF;
        // Bit k stands for position k. A position outside 0..3, or two rules that disagree, leaves
        // no bit: fixed slot 1 (binary 0010) and beam voice 2 (binary 0100) give 0. The slice then
        // has no candidate at all.
        auto only = [&mask](int j) { mask &= j >= 0 && j < 4 ? 1u << j : 0u; };
        if (const int fixed = c.GetFixedSlot(); fixed != -1) only(fixed);
        if (const ly::ILongChunkData* beam = c.GetBeamData(); beam && !c.IsBeamStart())
            only(beam->GetVoice());
        if (const ly::ILongChunkData* tremolo = c.GetTremoloData(); tremolo && !c.IsTremoloStart())
            only(tremolo->GetVoice());
        // A chord tied on from one chord takes that chord's voice, so the tie stays in one voice.
        if (const ly::IDurationChunk* from = c.GetTiedChord(0); from && from->GetTiedChord(1) == &c)
            only(from->GetVoice());
        allowed[std::size_t(slot)] = mask;
    }
    // A permutation putting the chunks where an earlier candidate has them adds nothing. Those
    // differ only in where the empty slots go, and the first of them in lexicographic order keeps
    // the empty slots in ascending order.
    CVoicesStruct candidate;
    candidate.slice_ = slice;
    candidate.count_ = slots.count_;
    SlotMap p{0, 1, 2, 3};
    do {
        bool fits = true;
        // With slots 2 and 3 empty, {0,1,2,3} passes and {0,1,3,2} is dropped, which halves the 24
        // permutations to 12.
        int lastEmpty = -1;
        for (int k = 0; k < 4 && fits; ++k) {
            const VoiceEntry* e = p[k] >= 0 && p[k] <= 3 ? slots.GetEntry(p[k]) : nullptr;
            if (e)
                fits = (allowed[std::size_t(p[k])] & (1u << k)) != 0;
            else if (p[k] < lastEmpty)
                fits = false;
            else
                lastEmpty = p[k];
        }
        // In a do-while loop, continue goes to the condition, so the next permutation is still
        // made.
        if (!fits) continue;
        candidate.map_ = p;
        for (int k = 0; k < 4; ++k) candidate.entries_[k] = slots.entries_[std::size_t(p[k])];
        fn(candidate);
    } while (NextPermutation(p));
}

// Appends to candidates_ without emptying it, so call Clear between slices. The members are copied
// one by one because the class forbids copying.
void VoiceAssignment::GenerateCandidates(const ly::IVerticalEventChunk* slice) {
    ForEachCandidate(slice, [this](const CVoicesStruct& candidate) {
        auto copy = std::make_unique<CVoicesStruct>();
        copy->slice_ = candidate.slice_;
        copy->map_ = candidate.map_;
        copy->entries_ = candidate.entries_;
        copy->count_ = candidate.count_;
        candidates_.push_back(std::move(copy));
    });
}

// Lower is better. Within a filled pair the weights rank the criteria: a gap adds at most 9990,
// each step of stem direction 10000, and each step of voiceIndex 100000.
std::int64_t VoiceAssignment::Cost(const CVoicesStruct& reference, const CVoicesStruct& candidate,
                                   const SlotMap& defaultOrder) {
    std::int64_t cost = 0;
    for (int i = 0; i < 4; ++i) {
        const VoiceEntry* r = reference.GetEntry(i);
        const VoiceEntry* c = candidate.GetEntry(i);
        if (r && c) {
            // Only gaps below 1000 count: a distance is capped before squaring so that extents
            // from a file cannot overflow the square.
            std::int64_t d = 0;
            // Overlapping extents have distance 0. Otherwise the gap is the squared distance, so
            // 31 counts 961, while 32 gives 1024 and is held at 999 like anything farther.
            if (c->top < r->bottom)
                d = std::int64_t(r->bottom) - c->top;
            else if (r->top < c->bottom)
                d = std::int64_t(c->bottom) - r->top;
            d = std::min<std::int64_t>(d, 1000);
            const std::int64_t gap = d * d;
            const std::int64_t dir = std::int64_t(r->direction) - c->direction;
            cost += 10 * (1000 * ((dir < 0 ? -dir : dir) + 10 * std::int64_t(r->voiceIndex)) +
                          std::min<std::int64_t>(gap, 999));
        } else {
            // Applies when either side is empty, or both. It far exceeds a filled pair, which with
            // voiceIndex 3 costs at most 329990, so pairing chunks with occupied reference
            // positions comes first.
            cost += 10000000;
        }
        // The other terms are multiples of 10, so these at most four points decide only between
        // otherwise equal candidates.
        if (c && candidate.GetMap()[i] != defaultOrder[i]) cost += 1;
    }
    return cost;
}

bool VoiceAssignment::AssignVoices(const ly::IVerticalEventChunk* slice, SlotMap& out) {
    CVoicesStruct reference;
    if (slice->IsGraceSlice()) {
        // Without a neighbour there is nothing to compare with, so height alone decides.
        if (!slice->FindNextSliceInStaff()) {
            DefaultOrder(slice, out);
            return true;
        }
        reference.InitFromNext(slice);
    } else {
        if (!slice->FindPrevOrdinarySlice()) {
            DefaultOrder(slice, out);
            return true;
        }
        reference.BuildFromPrevious(slice);
    }
    SlotMap defaultOrder{};
    DefaultOrder(slice, defaultOrder);
    // Stands as the result when the position rules leave no candidate.
    out = defaultOrder;
    // The first candidate of least cost wins; candidates are weighed as they are made.
    bool any = false;
    std::int64_t bestCost = 0;
    ForEachCandidate(slice, [&](const CVoicesStruct& candidate) {
        const std::int64_t cost = Cost(reference, candidate, defaultOrder);
        // The any flag is needed because costs can be negative: a grace slice's reference keeps
        // voiceIndex -1, which adds -100000 per filled pair.
        if (!any || cost < bestCost) {
            any = true;
            bestCost = cost;
            out = candidate.GetMap();
        }
    });
    return true;
}
