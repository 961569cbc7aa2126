#pragma once
// The column spans the clef searches cut a region's profile into.
#include <cstdint>

// The span of PROFILE (COUNT values) around *POSITION whose values stay above LEVEL, short dips
// tolerated: *POSITION becomes its first column, *END its last, *PEAK the index of its highest
// value; answers that value, or -1 (nothing changed) when the column at *POSITION does not
// exceed LEVEL.
int FindSpanAboveLevel(const std::int16_t* profile, int count, int level, int* position, int* end, int* peak);

// The candidates of the F-clef search: PROFILE (COUNT values, smoothed by the caller) cut where
// a falling slope turns into a rising one; each candidate [first, last] is written to SPANS (at
// most CAPACITY pairs), trimmed to its columns above FLOOR. The number of candidates.
int CutAtValleys(const std::int16_t* profile, int count, int floor, int (*spans)[2], int capacity);

// PROFILE smoothed in place with the weights 1, 2, 1 (the ends kept), rounded to nearest.
void SmoothProfile121(std::int16_t* profile, int count);

// The runs of PROFILE (COUNT values) above FLOOR, runs apart by at most JOIN columns taken as
// one, into SPANS (at most CAPACITY pairs [first, last]); the number of runs.
int InkBlobs(const std::int16_t* profile, int count, int floor, int join, int (*spans)[2], int capacity);
