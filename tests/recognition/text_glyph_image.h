#pragma once
// Small glyph images for the text reader's tests: drawn from rows of text ('#' ink) or as
// filled rectangles.
#include <memory>
#include <string>
#include <vector>

#include "recognition/driver/image.h"

namespace lytest {

inline std::unique_ptr<CImage> GlyphImage(const std::vector<std::string>& rows) {
    const int w = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    auto image = std::make_unique<CImage>(w, static_cast<int>(rows.size()));
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < w; ++x) image->SetPixel(x, y, rows[y][x] == '#');
    return image;
}

// A WIDTH x HEIGHT image with the rectangle (x, y, w, h) inked.
inline std::unique_ptr<CImage> BlockImage(int width, int height, int x, int y, int w, int h) {
    auto image = std::make_unique<CImage>(width, height);
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) image->SetPixel(i, j, 1);
    return image;
}

}  // namespace lytest
