#pragma once
// Voice order of a vertical slice: which slot's chunk takes which voice position, decided by
// comparing the slice with the music before it (or, for a grace slice, after it).
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "score/symbol_seams.h"

// One occupied voice position.
struct VoiceEntry {
    VoiceEntry(const ly::IDurationChunk& chunk, bool graceSlice);

    std::int32_t top = 0;     // position of the last note head (a rest: its position)
    std::int32_t bottom = 0;  // position of the first note head
    std::int32_t start = 0;
    std::int32_t end = 0;  // start plus the notated duration
    std::int32_t voiceIndex = -1;
    std::int32_t workHigh = INT_MAX;
    std::int32_t workLow = INT_MIN;
    std::int32_t direction = 0;  // +1 stem up, -1 stem down, 0 none
    const ly::IDurationChunk* chunk = nullptr;
};

using SlotMap = std::array<int, 4>;

// The chunks of a slice at the four voice positions, entry k describing slot map[k].
class CVoicesStruct {
public:
    CVoicesStruct() = default;
    CVoicesStruct(const CVoicesStruct&) = delete;
    CVoicesStruct& operator=(const CVoicesStruct&) = delete;
    virtual ~CVoicesStruct();

    void Init(const ly::IVerticalEventChunk* slice, const SlotMap* map);
    void InitFromNext(const ly::IVerticalEventChunk* slice);
    void BuildFromPrevious(const ly::IVerticalEventChunk* slice);
    void AssignIndexes(int offset);

    const VoiceEntry* GetEntry(int k) const { return entries_[k] ? &*entries_[k] : nullptr; }
    const SlotMap& GetMap() const { return map_; }
    int GetCount() const { return count_; }

private:
    friend class VoiceAssignment;
    void Clear();

    std::array<std::optional<VoiceEntry>, 4> entries_{};
    SlotMap map_{0, 1, 2, 3};
    int count_ = 0;
    const ly::IVerticalEventChunk* slice_ = nullptr;
};

// The working object of one voice-order decision.
class VoiceAssignment {
public:
    void Clear() { FreeAll(); }
    void FreeAll();

    // OUT[k] := the slot whose chunk takes voice position k. Always true.
    bool AssignVoices(const ly::IVerticalEventChunk* slice, SlotMap& out);

    // The order from the chunks' heights alone (fixed slots kept).
    static void DefaultOrder(const ly::IVerticalEventChunk* slice, SlotMap& out);
    static std::int64_t Cost(const CVoicesStruct& reference, const CVoicesStruct& candidate,
                             const SlotMap& defaultOrder);

    void GenerateCandidates(const ly::IVerticalEventChunk* slice);
    const std::vector<std::unique_ptr<CVoicesStruct>>& GetCandidates() const { return candidates_; }

private:
    // FN(candidate) for each voice order the slice's chunks may take, in lexicographic order.
    template <class Fn>
    void ForEachCandidate(const ly::IVerticalEventChunk* slice, Fn&& fn);

    std::vector<std::unique_ptr<CVoicesStruct>> candidates_;
};
