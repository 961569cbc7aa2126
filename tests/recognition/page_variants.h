#pragma once
// A page as a scanner might give it instead: turned by a small angle about its centre, or
// speckled. Each keeps the page's size and resolution, so that the engraved geometry can follow
// (EngravedStave::Turned).
#include <cmath>
#include <random>

#include "images/raster_image.h"
#include "tests/recognition/run_list_check.h"

namespace lytest {

// Flips about FRACTION of the pixels of PAGE (ink set), chosen at random.
inline void SpecklePage(ly::RasterImage* page, double fraction, unsigned seed) {
    const int width = ly::GetImageWidth(page), height = ly::GetImageHeight(page);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> xs(0, width - 1), ys(0, height - 1);
    const long flips = static_cast<long>(fraction * width * height);
    for (long i = 0; i < flips; ++i) {
        const int x = xs(random), y = ys(random);
        std::uint8_t* row = ly::GetImageRow(page, y);
        row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] ^ (0x80 >> (x & 7)));
    }
}

// A new page (the caller frees it): PAGE turned by DEGREES (counter-clockwise) about its centre,
// each pixel taken from the source pixel under its centre; what comes from outside is paper.
inline ly::RasterImage* TurnPage(const ly::RasterImage* page, double degrees) {
    const int width = ly::GetImageWidth(page), height = ly::GetImageHeight(page);
    ly::RasterImage* turned = ly::NewBilevelImage(height, width);
    ly::SetImageXDpi(turned, ly::GetImageXDpi(page));
    ly::SetImageYDpi(turned, ly::GetImageYDpi(page));
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
    const double cx = width / 2.0, cy = height / 2.0;
    // the inverse turn of each pixel's centre, stepped along the row in 1/65536 pixel
    constexpr double kOne = 65536;
    const auto stepX = static_cast<std::int64_t>(std::llround(c * kOne));
    const auto stepY = static_cast<std::int64_t>(std::llround(s * kOne));
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = ly::GetImageRow(turned, y);
        const double dy = y + 0.5 - cy, dx = 0.5 - cx;
        auto sx = static_cast<std::int64_t>(std::floor((cx + dx * c - dy * s) * kOne));
        auto sy = static_cast<std::int64_t>(std::floor((cy + dx * s + dy * c) * kOne));
        for (int x = 0; x < width; ++x, sx += stepX, sy += stepY) {
            const std::int64_t px = sx >> 16, py = sy >> 16;
            if (px >= 0 && px < width && py >= 0 && py < height &&
                InkAt(page, static_cast<int>(px), static_cast<int>(py)))
                row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
        }
    }
    return turned;
}

}  // namespace lytest
