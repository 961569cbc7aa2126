/*
 * Converts tempos between dotted note values and quarters per minute, both ways through the length
 * from BeatUnitTicks, where 16384 is one quarter.
 */
#include "score/tempochange.h"

namespace ly {

std::int32_t BeatUnitTicks(int noteValue, int dots) {
    if (noteValue <= 0) noteValue = 4;
    if (noteValue > 18) return 0;
    const std::int64_t base =
        noteValue <= 4 ? std::int64_t(16384) << (4 - noteValue) : 16384 >> (noteValue - 4);
    std::int64_t total = base;
    // Later dots add nothing once the shifted base is 0.
    for (int k = 1; k <= dots && k < 31; ++k) total += base >> k;
    return std::int32_t(total);
}

std::int32_t NoteValueToTicks(int noteValue, int dots, std::int32_t bpm) {
    // A dotted quarter is 16384 + 8192 = 24576 long, so 80 of them give 120 quarters.
    return std::int32_t(std::int64_t(bpm) * BeatUnitTicks(noteValue, dots) / 16384);
}

std::int32_t QuarterRateToNoteValueRate(std::int32_t quarterBpm, int noteValue, int dots) {
    const std::int32_t ticks = BeatUnitTicks(noteValue, dots);
    // Values above 18 would divide by zero below.
    if (ticks == 0) return 0;
    return std::int32_t(std::int64_t(quarterBpm) * 16384 / ticks);
}

}  // namespace ly
