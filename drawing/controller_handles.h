#pragma once
// The graphical controllers drawn over staff rows: one handle per vertical slice for the velocity
// graph, and the steps of the tempo graph (metronome marks, tempo words and accelerando ramps).
// Handles come from two score-wide pools, like hit rectangles.
#include <algorithm>
#include <cstdint>

#include "drawing/hit_rects.h"

class CChunk;
class ControllerHandlePool;
class LineStaff;

namespace ly {

// The graphs' scales, in staff positions of the row (own-staff selector 0). Velocity v lies at
// kGraphBase + 44 v, from seven steps below the bottom line (0) to seven steps above the top line;
// tempo t (quarter notes per minute) at kTempoOrigin + 33 t, so that 30 lies at the base.
inline constexpr std::int32_t kGraphBase = 0x7FF900;
inline constexpr std::int32_t kGraphTop = 0x800F00;
inline constexpr std::int32_t kVelocityUnit = 44;
inline constexpr std::int32_t kTempoOrigin = 0x7FF522;
inline constexpr std::int32_t kTempoUnit = 33;
inline constexpr std::int32_t kSlowestTempo = 30;
inline constexpr std::int32_t kFastestRampTempo = 200;
inline constexpr std::int32_t kAssumedTempo = 120;
// Staff selector bits of a position.
inline constexpr std::uint32_t kPositionSelectorBits = 0x2F000000;

inline std::int32_t VelocityToY(std::int32_t velocity) { return kGraphBase + kVelocityUnit * velocity; }
// The velocity at Y: the graph's range, and no more than a MIDI velocity can hold.
inline std::int32_t YToVelocity(std::int32_t y) {
    return std::min((std::clamp(y, kGraphBase, kGraphTop) - kGraphBase) / kVelocityUnit, 127);
}
inline std::int32_t TempoToY(std::int32_t bpm) { return kTempoOrigin + kTempoUnit * bpm; }
inline std::int32_t YToTempo(std::int32_t y) { return (y - kGraphBase) / kTempoUnit + kSlowestTempo; }

}  // namespace ly

// One mark of a graph: its box (x relative to the row, y staff positions), the slice or tempo
// chunk it stands for, and a value (an x).
struct ControllerHandle {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    LineStaff* row = nullptr;
    CChunk* object = nullptr;
    // Null while the record is free.
    ControllerHandlePool* pool = nullptr;
    std::int32_t index = 0;
    std::int32_t value = 0;
    std::int32_t word1 = 0, word2 = 0;

    void Init(ControllerHandlePool* owner, std::int32_t at);
    // Stores the normalised box, the object and the value.
    void Set(CChunk* chunk, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
             std::int32_t v);
    void SetObject(CChunk* chunk) { object = chunk; }
    // Leaves the row's lists and marks the record free (the caller returns the index).
    void Release();
};

class ControllerHandlePool : public ly::IndexedRecords<ControllerHandle> {
public:
    ControllerHandlePool() = default;
    ControllerHandlePool(const ControllerHandlePool&) = delete;
    ControllerHandlePool& operator=(const ControllerHandlePool&) = delete;

    // Pops a free index (growing by 1000 first when there is none) and initialises its record.
    std::int32_t Take();
    // Releases the record and returns its index (nothing for a free record).
    void Free(std::int32_t index);
};
