#pragma once
// The column spans the clef searches cut a region's profile into.
#include <cstdint>
#include <vector>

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

// A glyph of a small bilevel window: the box of one 8-connected piece of ink (inclusive), its
// pixel count, whether it touches the window's border, and the boxes of its holes (white areas
// it closes in, 4-connected), top first.
struct WindowGlyph {
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Box box;
    int pixels = 0;
    bool atBorder = false;
    std::vector<Box> holes;
};

// The glyphs of INK (WIDTH x HEIGHT bytes row by row, nonzero ink); GLYPH receives, per pixel,
// the index of its glyph (-1 on white) when not null.
std::vector<WindowGlyph> WindowGlyphs(const std::vector<std::uint8_t>& ink, int width, int height,
                                      std::vector<int>* glyph = nullptr);

// The figures 8 among GLYPHS: pairs of holes of one glyph, one above the other with at most
// MAXGAP rows between them and overlapping sideways, neither wider or taller than MAXSIDE; the
// box of each pair's two holes, top first.
std::vector<WindowGlyph::Box> FigureEights(const std::vector<WindowGlyph>& glyphs, int maxSide, int maxGap);
