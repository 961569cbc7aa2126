#pragma once
// A small bilevel image for the text reader and the trained classifiers: a copy of a raster
// image record (owned) with its size. A set bit is ink; pixel (0, 0) is the top-left corner.
#include <cstddef>
#include <cstdint>

#include "images/raster_image.h"

class CImage {
public:
    // A full copy of IMAGE. Both constructors throw std::bad_alloc when memory fails.
    explicit CImage(const ly::RasterImage* image);
    // A blank (all clear) bilevel image.
    CImage(int width, int height);
    virtual ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    const ly::RasterImage* GetImage() const { return image_; }

    // Every pixel set (VALUE != 0) or cleared.
    void Fill(int value);
    // Every pixel turned over: ink becomes paper and paper ink.
    void Invert();
    // 1 when the bit is set, else 0; the caller keeps 0 <= x < width and 0 <= y < height.
    int GetPixel(int x, int y) const;
    void SetPixel(int x, int y, int value);
    // Copies every pixel of SOURCE (set and clear alike) to (X + i, Y + j), clipped to this image.
    void Paste(int x, int y, const CImage& source);
    // The first byte of row Y, and the address step from a row to the one below it.
    std::uint8_t* RowPointer(int y) const;
    std::ptrdiff_t RowStep() const;

    // How many images are alive in the process.
    static int LiveCount();

private:
    ly::RasterImage* image_;
    int width_;
    int height_;
};
