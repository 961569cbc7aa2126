#pragma once
// The profile helpers of the accidental shape tests (sharp, natural, flat), shared with the key
// signature and time signature finders. The tests themselves are members of the page recogniser
// (accidental_shapes.cpp).
#include <cstdint>

#include "recognition/driver/rect16.h"

// The points a shape test must exceed and the divisor of its confidence.
inline constexpr int kSharpThreshold = 33;
inline constexpr int kSharpDivisor = 27;
inline constexpr int kNaturalThreshold = 28;
inline constexpr int kNaturalDivisor = 24;
inline constexpr int kFlatThreshold = 18;
inline constexpr int kFlatDivisor = 9;

// (POINTS - THRESHOLD) x 1000 / DIVISOR when POINTS exceed THRESHOLD, else 0.
int AccidentalConfidence(int points, int threshold, int divisor);

// From index 0 of the N values of PROFILE: the first index holding KEY, unless a stretch above
// KEY - TOLERANCE came earlier and fell back below it, then that stretch's highest index (the
// first stroke from the left that comes within TOLERANCE of the tallest). -1 when neither.
int FindFirstPeak(const std::int16_t* profile, int n, int key, int tolerance);
// True when N <= 1 or the first N values hold at most one falling run (entered by a strict fall,
// going on while each value is at most the one before).
bool HasAtMostOneDescent(const std::int16_t* profile, int n);
// The smallest value from FROM up to TO (exclusive); the value at FROM when FROM >= TO.
int ProfileMin(const std::int16_t* profile, int from, int to);
// The zero values among the first BOTTOM - TOP values of PROFILE (0 when TOP >= BOTTOM).
int CountEmptyProfileRows(const Rect16& box, const std::int16_t* profile);
