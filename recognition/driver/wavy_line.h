#pragma once
// Helpers of the wavy vertical line test over profiles of 16-bit values (-1 a gap).
#include <cstdint>

// With DESPIKE: values above CLIP become gaps, a jump of more than 5 to the next value makes that
// value a gap, and after the gaps are filled three-point smoothing runs forward and backward.
// Gaps are filled linearly between the nearest values (at the ends the nearest value repeats);
// a profile of gaps only stays as it is.
void CleanProfile(std::int16_t* values, int count, int clip, bool despike);

// The alternating maxima and minima of a profile: a maximum counts when the profile then falls
// by STEP, a minimum when it then rises by STEP; the mean distances between successive ones
// (0 with fewer than two), and whether every such distance lies within half and twice its mean.
struct EdgeSwings {
    int maxima = 0;
    int minima = 0;
    int maxPeriod = 0;
    int minPeriod = 0;
    bool regular = true;
};
EdgeSwings WalkSwings(const std::int16_t* values, int count, int step);
