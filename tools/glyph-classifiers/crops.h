#pragma once
// Pages engraved for training and the crops cut from them: the pictures the recogniser itself
// cuts in front of its stems for the grace-note classifier, the traced box of a symbol for the
// jump-sign classifier.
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

// A page engraved with its grace notes in red: all its ink, and the red ink alone.
struct MarkedPage {
    Bitmap ink;
    Bitmap red;
};

// The pages of a binary PPM file (pages one after the other); empty when it cannot be read.
std::vector<MarkedPage> LoadMarkedPages(const std::string& path);

struct Placed {
    int left, top, right, bottom;  // right and bottom exclusive
};

// A picture the recogniser hands its grace-note classifier, and where on the page it was cut.
struct GraceCandidate {
    Bitmap picture;
    Placed place;
    int space;  // the line distance of its stave
};

// The grace candidates of PAGE (DPI dots per inch) as the recogniser makes them: the page taken
// through the recogniser's stages up to the stems, and the grace picture of every stem.
std::vector<GraceCandidate> RecognisedGraceCrops(const Bitmap& page, int dpi);

// The ink of BITMAP inside PLACE.
int InkIn(const Bitmap& bitmap, const Placed& place);

// The boxes of the shapes of PAGE at least 1.5 SPACE high and SPACE wide (at most 6 SPACE).
std::vector<Bitmap> JumpCrops(const Bitmap& page, double space);

// The same for the shapes above the staves of PAGE, with SPACE their line distance; shapes lower
// than TALLEST x SPACE are left out too.
std::vector<Bitmap> JumpCropsAboveStaves(const Bitmap& page, double tallest);

// A copy with a few edge pixels turned over.
Bitmap Roughen(const Bitmap& crop, double share, std::mt19937* random);

// A PNG file of a few crops side by side (black ink on white).
void WriteSheet(const std::string& path, const std::vector<Bitmap>& crops);
// A PNG file of the first ROWS rows of PAGE (its red ink in red) with frames drawn around BOXES
// in the colours of their LABELS.
void WritePlaces(const std::string& path, const MarkedPage& page, const std::vector<Placed>& boxes,
                 const std::vector<int>& labels, int rows);

}  // namespace glyphtrain
