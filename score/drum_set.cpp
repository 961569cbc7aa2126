/*
 * Keeps a table of 25 percussion keys indexed by staff step, filled with defaults on construction
 * and read or written as raw bytes in entry order.
 */
#include "score/drum_set.h"

#include <algorithm>
#include <iterator>

#include "records/recordstream.h"

void ScoreDrumSet::SetDefaults() {
    static constexpr std::uint8_t kDefaults[kEntries] = {36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49,
                                                         51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81};
    std::copy(std::begin(kDefaults), std::end(kDefaults), keys);
}

int ScoreDrumSet::KeyForStep(std::int32_t step) const {
    // Accepted steps run from 0x87FF8 to 0x88010; step 0x88000 gives index 8, key 46 in the
    // default set.
    if (step < kFirstStep || step > kFirstStep + kEntries - 1) return 0;
    return keys[step - kFirstStep];
}

void ScoreDrumSet::Read(RecordReader& reader) {
    for (std::uint8_t& key : keys) key = reader.ReadU8();
}

void ScoreDrumSet::Write(RecordWriter& writer) const {
    for (std::uint8_t key : keys) writer.WriteBE(key, 1);
}

bool ScoreDrumSet::operator==(const ScoreDrumSet& other) const {
    return std::equal(std::begin(keys), std::end(keys), std::begin(other.keys));
}
