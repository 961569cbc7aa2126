#pragma once
// Characters drawn in the fonts music is printed in, at the sizes of titles, lyrics and
// directions on a 300-dpi page, and their glyph features.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "recognition/driver/image.h"

namespace tt {

struct Font {
    std::string file;
    bool italic;
    bool heldOut;  // drawings of it are only measured, never trained on
};

// The fonts found on this system (Debian's Liberation, DejaVu, URW and FreeFont families).
std::vector<Font> Fonts();

// Em sizes in pixels at 300 dpi: 8, 10, 14, 18 and 24 point are trained; 12 and 16 only measured.
const std::vector<double>& TrainSizes();
const std::vector<double>& MeasureSizes();

// The grey from which a drawn pixel is ink: a quarter, as printed ink spreads into the paper and
// a scan keeps the hairlines of small serif and italic type.
inline constexpr int kInkLevel = 64;

// The bilevel picture of TEXT drawn in FONT, cut to its ink; null when nothing was drawn.
std::unique_ptr<CImage> DrawGlyph(const std::string& fontFile, double em, const std::string& text,
                                  double shift);

struct Sample {
    int label;   // 0..52 the reader's classes, 53..63 its marks
    char shown;  // the character drawn
    bool italic;
    bool heldOut;
    std::array<double, 183> f;
    std::shared_ptr<CImage> image;
};

// The features the reader computes for IMAGE.
std::array<double, 183> FeaturesOf(const CImage& image);

}  // namespace tt
