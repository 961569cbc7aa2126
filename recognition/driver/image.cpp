/*
 * Wraps one raster record that the object owns from construction to destruction, and counts the
 * living objects across threads. Pixel access goes straight to the packed row bytes, leftmost
 * pixel in the highest bit, with no range check; only pasting clips.
 */
#include "recognition/driver/image.h"

#include <atomic>
#include <new>

namespace {

// Changed by every recognition worker that cuts components.
std::atomic<int> g_liveImages{0};

// Throwing inside the initialiser list keeps the size reads that follow off a null record, and
// leaves the live count untouched because the constructor body never runs.
ly::RasterImage* Checked(ly::RasterImage* image) {
    if (!image) throw std::bad_alloc();
    return image;
}

}  // namespace

CImage::CImage(const ly::RasterImage* image)
    : image_(Checked(ly::CropImage(image, 0, 0, ly::GetImageWidth(image), ly::GetImageHeight(image)))),
      width_(ly::GetImageWidth(image_)),
      height_(ly::GetImageHeight(image_)) {
    ++g_liveImages;
}

// The raster library's call takes the height before the width, the reverse of this constructor.
CImage::CImage(int width, int height)
    : image_(Checked(ly::NewBilevelImage(height, width))), width_(width), height_(height) {
    ++g_liveImages;
}

CImage::~CImage() {
    ly::FreeImage(image_);
    --g_liveImages;
}

int CImage::LiveCount() { return g_liveImages.load(); }

void CImage::Fill(int value) { ly::FillBilevelRect(image_, 0, 0, width_, height_, value != 0); }

void CImage::Invert() { ly::InvertImage(image_); }

// Pixel 10 lies in byte 1 and is shifted down by 7 - 2 = 5.
int CImage::GetPixel(int x, int y) const { return (RowPointer(y)[x >> 3] >> (7 - (x & 7))) & 1; }

void CImage::SetPixel(int x, int y, int value) {
    std::uint8_t& byte = RowPointer(y)[x >> 3];
    const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
    byte = static_cast<std::uint8_t>(value ? byte | mask : byte & ~mask);
}

void CImage::Paste(int x, int y, const CImage& source) {
    for (int j = 0; j < source.height_; ++j) {
        if (y + j < 0 || y + j >= height_) continue;
        for (int i = 0; i < source.width_; ++i)
            if (x + i >= 0 && x + i < width_) SetPixel(x + i, y + j, source.GetPixel(i, j));
    }
}

std::uint8_t* CImage::RowPointer(int y) const { return ly::GetImageRow(image_, y); }

std::ptrdiff_t CImage::RowStep() const { return ly::GetImageRowStep(image_); }
