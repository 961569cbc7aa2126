#pragma once
// The numbers a time signature may hold, and the small profile measures its digit tests use.
#include <cstdint>
#include <vector>

// Numerators and denominators the time signatures accept, each list ended by -1.
extern const std::int16_t kTimeNumerators[];
extern const std::int16_t kTimeDenominators[];

// True when VALUE occurs in LIST, a list of positive values ended by a value of 0 or less.
bool IsInShortList(int value, const std::int16_t* list);

// A numerator and denominator as read made what the time signatures accept: one not in its
// list becomes 0, a denominator of 3 or 6 is taken as 8. True when both are then positive.
bool AcceptTimeFraction(int* numerator, int* denominator);

// The rounded mean of PROFILE[a .. b] (indexes clipped to the profile); 0 when a > b.
int ProfileMean(const std::vector<std::int16_t>& profile, int a, int b);
// The largest (smallest) value of PROFILE[a .. b] (clipped) and the index of its first
// occurrence in *AT; -1 in *AT when the range is empty.
int ProfileArgMax(const std::vector<std::int16_t>& profile, int a, int b, int* at = nullptr);
int ProfileArgMin(const std::vector<std::int16_t>& profile, int a, int b, int* at = nullptr);
