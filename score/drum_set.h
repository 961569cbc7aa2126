#pragma once
// The score's drum set: the percussion key of each staff step of a percussion staff, as the
// score record stores it.
#include <cstdint>

class RecordReader;
class RecordWriter;

struct ScoreDrumSet {
    static constexpr int kEntries = 25;
    // Step of entry 0: 8 steps below the bottom line.
    static constexpr std::int32_t kFirstStep = 0x87FF8;

    std::uint8_t keys[kEntries] = {};

    ScoreDrumSet() { SetDefaults(); }
    void SetDefaults();
    // The key of a note-head step; 0 outside the set.
    int KeyForStep(std::int32_t step) const;
    // 25 single bytes in entry order.
    void Read(RecordReader& reader);
    void Write(RecordWriter& writer) const;
    bool operator==(const ScoreDrumSet& other) const;
};
