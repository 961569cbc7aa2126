#pragma once
// What the fuzz targets that draw a recognition page from their input share.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "images/raster_image.h"

namespace lyfuzz {

struct PageDeleter {
    void operator()(ly::RasterImage* image) const { ly::FreeImage(image); }
};

// Reads the input a byte at a time (0 when it is used up).
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int Next() { return at_ < size_ ? data_[at_++] : 0; }
    int Next16() { return Next() | Next() << 8; }
    bool Left() const { return at_ < size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Ink over the part of the rectangle that lies on the page.
inline void Fill(ly::RasterImage* page, int x, int y, int w, int h) {
    const int width = ly::GetImageWidth(page), height = ly::GetImageHeight(page);
    x = std::clamp(x, 0, width);
    y = std::clamp(y, 0, height);
    w = std::clamp(w, 0, width - x);
    h = std::clamp(h, 0, height - y);
    if (w > 0 && h > 0) ly::FillBilevelRect(page, x, y, w, h, 1);
}

// Flips the pixel at X, Y, which lies on the page.
inline void Flip(ly::RasterImage* page, int x, int y) {
    ly::GetImageRow(page, y)[x >> 3] ^= static_cast<std::uint8_t>(0x80 >> (x & 7));
}

}  // namespace lyfuzz
