#pragma once
// Pages engraved for training and the crops cut from them as the recogniser's callers cut them:
// the narrowed area in front of a chord's stem for the grace-note classifier, the traced box of
// a symbol for the jump-sign classifier.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace glyphtrain {

// A bilevel picture, one byte per pixel, 1 for ink.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), ink(static_cast<size_t>(w) * h, 0) {}
    int At(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? ink[y * width + x] : 0;
    }
    void Set(int x, int y, int v) { ink[y * width + x] = static_cast<std::uint8_t>(v); }
    Bitmap Cut(int left, int top, int right, int bottom) const;  // inclusive
};

// The pages of a bilevel TIFF file; empty when it cannot be read.
std::vector<Bitmap> LoadPages(const std::string& path);

// Areas in front of the chords of every stave of PAGE, narrowed to a small stem as the grace-note
// test narrows them. WITHACCIDENTALS: whether the chords' boxes reach over their accidentals
// (sometimes left out, as when an accidental goes unrecognised).
// AREAS, when given, gets each crop's place on the page and the chord box it was cut in front of.
struct Placed {
    int left, top, right, bottom;
};
std::vector<Bitmap> GraceCrops(const Bitmap& page, bool withAccidentals,
                               std::vector<Placed>* areas = nullptr);

// The boxes of the shapes of PAGE at least 1.5 SPACE high and SPACE wide (at most 6 SPACE).
std::vector<Bitmap> JumpCrops(const Bitmap& page, double space);

// The same for the shapes above the staves of PAGE, with SPACE their line distance; shapes lower
// than TALLEST x SPACE are left out too.
std::vector<Bitmap> JumpCropsAboveStaves(const Bitmap& page, double tallest);

// A copy with a few edge pixels turned over.
Bitmap Roughen(const Bitmap& crop, double share, std::mt19937* random);

// A PNG file of a few crops side by side (black ink on white).
void WriteSheet(const std::string& path, const std::vector<Bitmap>& crops);
// A PNG file of a part of PAGE with frames drawn around BOXES.
void WritePlaces(const std::string& path, const Bitmap& page, const std::vector<Placed>& boxes, int rows);

}  // namespace glyphtrain
