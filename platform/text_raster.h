#pragma once
// Text drawn from a font file into a grey picture, for tools that make glyph samples (the
// character tables of the text reader are trained on them). Needs the windowing system started
// (InitApplication or InitTestApplication).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ly {

struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> ink;  // row by row, 0 paper to 255 full ink

    int At(int x, int y) const { return ink[static_cast<size_t>(y) * width + x]; }
};

// UTF-8 TEXT in the font of the file at FONTFILE, PIXELS pixels to the em, drawn on one line
// with MARGIN pixels of paper around it, its pen moved right by SHIFT pixels (sub-pixel
// placement); an empty picture when the file is no font.
GreyPicture RasterizeText(const std::string& fontFile, double pixels, std::string_view text, int margin,
                          double shift = 0);

}  // namespace ly
