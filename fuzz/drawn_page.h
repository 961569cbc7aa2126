#pragma once
// What the fuzz targets that draw a recognition page from their input share.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "images/raster_image.h"

namespace lyfuzz {

using PageDeleter = ly::ImageDeleter;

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

// A page drawn from the input: its size and resolution, then staves (some cut, slanted or thick),
// blocks, strokes, blank bands, thin tall strokes and flipped pixels, until the input ends.
inline ly::RasterImage* DrawPage(Bytes& in) {
    const int width = 200 + in.Next16() % 1400;
    const int height = 200 + in.Next16() % 1400;
    const int dpi = 60 + in.Next() * 2;  // 60 .. 570
    ly::RasterImage* ink = ly::NewBilevelImage(height, width);
    if (!ink) return nullptr;
    ly::SetImageXDpi(ink, dpi);
    while (in.Left()) {
        switch (in.Next() % 5) {
            case 0: {  // a stave: left, top, length, spacing, thickness, slope (a step every SLOPE px)
                const int left = in.Next16() % width, top = in.Next16() % height,
                          length = in.Next16() % width;
                const int spacing = 2 + in.Next() % 40, thickness = 1 + in.Next() % 5, slope = in.Next();
                for (int line = 0; line < 5; ++line)
                    for (int x = left; x < left + length; x += 16) {
                        const int drop = slope > 8 ? (x - left) / slope * (slope % 2 ? 1 : -1) : 0;
                        Fill(ink, x, top + line * spacing + drop, 16, thickness);
                    }
                break;
            }
            case 1:  // a block or a stroke
                Fill(ink, in.Next16() % width, in.Next16() % height, in.Next16() % width, in.Next() % 200);
                break;
            case 2: {  // a blank band across everything drawn so far
                const int x = in.Next16() % width, w = in.Next() % 200;
                for (int y = 0; y < height; ++y) {
                    std::uint8_t* row = ly::GetImageRow(ink, y);
                    for (int c = x; c < std::min(width, x + w); ++c) row[c >> 3] &= ~(0x80 >> (c & 7));
                }
                break;
            }
            case 4:  // a barline or bracket: thin and tall
                Fill(ink, in.Next16() % width, in.Next16() % height, 1 + in.Next() % 12,
                     in.Next16() % height);
                break;
            default: {  // flipped pixels
                const int n = in.Next();
                for (int i = 0; i < n; ++i) {
                    const int x = in.Next16() % width, y = in.Next16() % height;
                    Flip(ink, x, y);
                }
            }
        }
    }

    return ink;
}

}  // namespace lyfuzz
