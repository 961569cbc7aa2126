/*
 * Turns note values into fractions and keeps a staff's clock. For each column StartColumn moves
 * the position on by the shortest event of the column before, and AddEvent then records each stem
 * or rest. At a barline StartColumn must run before AdvanceBar, because it measures from
 * lastBarNumber, which AdvanceBar overwrites.
 */
#include "interchange/niff/staff_state.h"

#include "score/barline.h"
#include "symbols/duration.h"

namespace niff {

namespace {

// The shortest note value: a 128th.
constexpr int kShortestValue = 9;

// BASE with DOTS dots: each doubles the denominator and makes the numerator twice itself plus
// the undotted numerator; reduced.
Rational WithDots(const Rational& base, int dots) {
    // A quarter with two dots goes 1/4, 3/8, 7/16.
    Rational d = base;
    for (int i = 0; i < dots && i < CDurationChunk::kMaxDots; ++i) {
        d.den *= 2;
        d.num = 2 * d.num + base.num;
    }
    d.Reduce();
    return d;
}

}  // namespace

Rational ValueDuration(int value, int dots) {
    if (value < 2) value = 2;
    if (value > kShortestValue) value = kShortestValue;
    // Value 5 gives 1 << 3, so 1/8.
    return WithDots(Rational(1, std::int32_t(1) << (value - 2)), dots);
}

Rational ComputeDuration(const CDurationChunk& chunk, const StaffState& state) {
    const int v = chunk.GetDurationType();
    const int dots = chunk.GetDots();
    if (v & 0x80) {
        // A multi-measure rest of n measures.
        const int n = (v & 0x7F) ? (v & 0x7F) : 1;
        // In 3/4 a value of 0x83 lasts three measures, 9/4.
        Rational d = state.timeSignature;
        d.MultiplyBy(n);
        d.Reduce();
        return d;
    }
    Rational base;
    if (v == CDurationChunk::kBreve) {
        base = state.timeSignature;
        base.MultiplyBy(2);
    } else if (v == CDurationChunk::kWhole && !chunk.IsStem()) {
        base = state.timeSignature;
    } else {
        return ValueDuration(v, dots);
    }
    return WithDots(base, dots);
}

void StaffState::StartColumn(std::int32_t n) {
    // AddEvent folds in a duration only when the next event comes, so the column's last one is
    // still pending here.
    minimumDuration = Rational::Min(minimumDuration, previousDuration);
    if (n != 0) {
        position = timeSignature;
        position.MultiplyBy(n - lastBarNumber);
    } else {
        position.Add(minimumDuration);
        // A column never lies past the end of the measure.
        if (timeSignature.Less(position)) position = timeSignature;
    }
    // None compares above every real duration, so the first one folded in replaces it.
    minimumDuration = Rational::None();
    currentDuration = {0, 1};
    previousDuration = {0, 1};
    firstEvent = true;
}

void StaffState::AdvanceBar(const CBarlineChunk& barline) {
    AdvanceBar(barline.GetBarNumber(), barline.GetEndingNumbers() != 0, barline.HasEndingEnd());
}

void StaffState::AdvanceBar(std::int32_t barNumber, bool endingBegins, bool endingEnds) {
    Rational bars = timeSignature;
    bars.MultiplyBy(barNumber - lastBarNumber);
    measureStart.Add(bars);
    lastBarNumber = barNumber;
    position = {0, 1};
    // A first ending opens: its start is kept for the endings that follow.
    if (endingBegins && !endingEnds) {
        endingStart = measureStart;
        endingEnd = {0, 1};
    } else if (endingBegins && endingEnds) {
        // One ending closes and another opens: the farthest end is kept and time returns to the
        // common start.
        if (endingEnd.Less(measureStart)) endingEnd = measureStart;
        measureStart = endingStart;
    } else if (endingEnds) {
        // After the last ending time goes on from the longest one: ends at 6 and 5 give 6.
        if (measureStart.Less(endingEnd)) measureStart = endingEnd;
        endingEnd = {0, 1};
    }
}

void StaffState::AddEvent(const Rational& duration) {
    // The first event skips this, as previousDuration is still the 0 set by StartColumn and would
    // become the minimum.
    if (!firstEvent) minimumDuration = Rational::Min(minimumDuration, previousDuration);
    firstEvent = false;
    currentDuration = position.Equals(timeSignature) ? Rational(0, 1) : duration;
    previousDuration = currentDuration;
}

void StaffState::AddEvent(const CDurationChunk& chunk) { AddEvent(ComputeDuration(chunk, *this)); }

}  // namespace niff
