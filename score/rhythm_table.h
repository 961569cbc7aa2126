#pragma once
// The beat groups of the time signatures: how many units of the denominator one beat group holds.

namespace ly {

// The beat group of NUMERATOR / DENOMINATOR in denominator units: per denominator a default and
// a few explicit numerators; 2 for a denominator without an entry.
int FindRhythmTableEntry(int numerator, int denominator);

}  // namespace ly
