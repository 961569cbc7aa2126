#pragma once
// The time signature of a system as its staves' findings vote for it.
#include <cstdint>

// Time codes: 0 nothing, 4 common time, 2 cut time, numerator x 256 + denominator for numbers.
inline constexpr int kCommonTime = 4;
inline constexpr int kCutTime = 2;

// The time code the system of COUNT staves gets from the staves' own CODES: the commonest
// symbol when it outnumbers the numbers and stands on at least half the staves, else the
// commonest numerator over the commonest denominator; 0 when neither qualifies.
int VoteTimeSignature(const std::int16_t* codes, int count);
