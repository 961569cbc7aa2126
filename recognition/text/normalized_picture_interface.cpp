/*
 * Samples a rectangle of a one-bit image into a fixed square grid, one source pixel per cell.
 * SetImage selects the whole image and fills the grid; GetPixel then reads the grid or the raw
 * picture, depending on the mode. After a change to the rectangle, Normalize must run again.
 */
#include "recognition/text/normalized_picture_interface.h"

#include <algorithm>
#include <cstdint>

CNormalizedPictureInterface::CNormalizedPictureInterface() { std::fill(grid_, grid_ + kSide * kSide, 0); }

int CNormalizedPictureInterface::GetPixel(int x, int y) const {
    if (!normalized_) return RawPixel(x, y);
    if (x < 0 || x >= kSide || y < 0 || y >= kSide) return -1;
    return grid_[x * kSide + y];
}

bool CNormalizedPictureInterface::Renormalize() {
    Normalize();
    return true;
}

void CNormalizedPictureInterface::SetImage(const CImage* image, int) {
    // Only the pointer is kept and Renormalize reads through it, so the image must outlive that
    // use.
    image_ = image;
    imageWidth_ = image ? image->GetWidth() : 0;
    imageHeight_ = image ? image->GetHeight() : 0;
    left_ = 0;
    top_ = 0;
    right_ = imageWidth_ - 1;
    bottom_ = imageHeight_ - 1;
    Normalize();
}

void CNormalizedPictureInterface::Normalize() {
    // The extent is last minus first: a width of 129 gives w = 128, and column 10 samples x = 20.
    const int w = std::max(1, right_ - left_), h = std::max(1, bottom_ - top_);
    int rows[kSide], columns[kSide];
    for (int i = 0; i < kSide; ++i) {
        rows[i] = RoundByDigits(i * (h * 0.015625));
        columns[i] = RoundByDigits(i * (w * 0.015625));
    }
    // the image's rows looked up once; a position without an image row counts as ink
    const std::uint8_t* row[kSide];
    for (int i = 0; i < kSide; ++i) {
        const int y = top_ + rows[i];
        row[i] = image_ && y >= 0 && y <= bottom_ && y < imageHeight_ ? image_->RowPointer(y) : nullptr;
    }
    for (int j = 0; j < kSide; ++j) {
        const int x = left_ + columns[j];
        const bool inside = x >= 0 && x <= right_ && x < imageWidth_;
        // Eight pixels a byte, leftmost in the highest bit: x = 10 is bit 5 of byte 1.
        for (int i = 0; i < kSide; ++i)
            grid_[j * kSide + i] = !inside || !row[i] || ((row[i][x >> 3] >> (7 - (x & 7))) & 1) ? 1 : 0;
    }
}
