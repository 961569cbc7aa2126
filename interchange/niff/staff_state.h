#pragma once
// The timing of one staff while its rows are written: the meter, the durations of the current
// column, the time of the column in its measure and the time of the measure in the score part,
// with the bookkeeping of first and second endings.
#include <cstdint>

#include "interchange/niff/rational.h"

class CBarlineChunk;
class CDurationChunk;

namespace niff {

struct StaffState;

// The length of a stem or rest as a fraction of a whole note under STATE's time signature:
// a breve lasts two measures, a whole rest the measure; dots add; the result is reduced.
Rational ComputeDuration(const CDurationChunk& chunk, const StaffState& state);
// The written length of note value VALUE (1 breve, 2 whole, 3 half ...) with DOTS dots.
Rational ValueDuration(int value, int dots);

struct StaffState {
    Rational timeSignature{4, 4};
    Rational currentDuration{0, 1};
    Rational previousDuration{0, 1};
    Rational minimumDuration{0, 1};
    Rational position{0, 1};
    Rational measureStart{0, 1};
    std::int32_t lastBarNumber = 1;
    Rational endingStart{0, 1};
    Rational endingEnd{0, 1};
    bool firstEvent = true;

    void Reset() { *this = StaffState(); }
    // A new column; N is the bar number of a barline, 0 for an event column.
    void StartColumn(std::int32_t n);
    // BARLINE is passed: the measure start moves on by the bars it closes, and first and
    // second endings start again where the first began.
    void AdvanceBar(const CBarlineChunk& barline);
    void AdvanceBar(std::int32_t barNumber, bool endingBegins, bool endingEnds);
    // A stem or rest of the current column.
    void AddEvent(const CDurationChunk& chunk);
    void AddEvent(const Rational& duration);
};

}  // namespace niff
