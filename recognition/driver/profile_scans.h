#pragma once
// Histograms and scans over the per-column values of a profile (the run-length page image's
// column profiles).
#include <cstdint>

#include "recognition/driver/rect16.h"

class CRleImage;

// The smallest, largest and mean value of a run profile.
struct ProfileFigures {
    int minimum = 0;
    int maximum = 0;
    int mean = 0;
};

// The column profile (ROWS: the row profile) of the rectangle LEFT, TOP, RIGHT, BOTTOM clipped
// to RLE's page into VALUES, and its figures; *CLIPPED gets the clipped rectangle. False, with
// the figures 0, when that rectangle is empty or holds more than CAPACITY values (0: no limit).
bool ClippedRunProfile(const CRleImage& rle, bool rows, int left, int top, int right, int bottom,
                       int capacity, std::int16_t* values, ProfileFigures* figures,
                       Rect16* clipped = nullptr);

// Count k of COUNTS (one per row of RECT) becomes the number of columns from FIRST up to END and
// RECT's right side (page x; VALUES indexed from RECT's left) whose value is at least k.
void LevelCountHistogram(const Rect16& rect, int first, int end, const std::int16_t* values,
                         std::int16_t* counts);

// The level bin of a histogram record as CRleImage::VerticalProjection writes it (words 0-3 the
// rectangle, 6 the reference bin, 7 the peak count, counts from word 8).
int HistogramLevel(const std::int16_t* histogram);

// From LAST down to FIRST, the first position whose value is below THRESHOLD (LastBelow) or not
// below it (LastNotBelow); FIRST - 1 when none. VALUES[0] is the value at FIRST.
int LastBelow(int first, int last, int threshold, const std::int16_t* values);
int LastNotBelow(int first, int last, int threshold, const std::int16_t* values);

// The position of PROFILE (N values) nearest to the middle whose value reaches LEVEL, looking
// alternately right (up to N - 1) and left (down to LEFTSTOP); -1 when none.
int FindCoreColumn(const std::int16_t* profile, int n, int level, int leftStop);

// The run of positions around C whose values reach LEVEL: [*A, *B).
void ExtendRun(const std::int16_t* profile, int n, int c, int level, int* a, int* b);
