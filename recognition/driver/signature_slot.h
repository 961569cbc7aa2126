#pragma once
// A slot of the symbol stage's signature buffer: what the clef, key and time-signature stages
// found on every stave at one barline column (slot 0 for the system starts, slot k for the k-th
// barline), and where the signs there end.
#include <cstdint>

#include "recognition/driver/rect16.h"

struct SignatureSlot {
    static constexpr int kStaves = 100;
    // Entry 0: the clef (or measure start) box; 1..8 the key accidentals; 8 also the after-box,
    // where a time signature is looked for, whose right edge is where the signs end.
    struct KeyRecord {
        Rect16 entries[9];
    };

    std::int16_t clefs[kStaves];
    std::int16_t keys[kStaves];
    std::int16_t times[kStaves];
    KeyRecord keyRecords[kStaves];

    // Where the signs of STAVE end (negative or 0 when nothing was recorded there).
    int SignsEnd(int stave) const { return keyRecords[stave].entries[8].right; }
};
static_assert(sizeof(SignatureSlot) == 7800);
