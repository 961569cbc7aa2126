/*
 * Keeps a byte pointer and a bit mask in step with a position on a one-bit image. Each move ends
 * in Locate, which works out both afresh, so reading and writing need only test the pointer. The
 * position may leave the image, where the pointer is null, and becomes usable again once it moves
 * back inside.
 */
#include "recognition/driver/bilevel_image_iterator.h"

#include "recognition/driver/image.h"

CBilevelImageIterator::CBilevelImageIterator(CImage* image) : image_(image) { Locate(); }

bool CBilevelImageIterator::Inside() const {
    return x_ >= 0 && y_ >= 0 && x_ < image_->GetWidth() && y_ < image_->GetHeight();
}

void CBilevelImageIterator::Locate() {
    // The leftmost pixel is a byte's high bit: x = 10 lies in byte 1 with mask 0x20.
    mask_ = static_cast<std::uint8_t>(0x80 >> (x_ & 7));
    if (Inside()) {
        row_ = image_->RowPointer(y_);
        byte_ = row_ + (x_ >> 3);
    } else {
        row_ = byte_ = nullptr;
    }
}

void CBilevelImageIterator::SetX(int x) {
    x_ = x;
    Locate();
}

void CBilevelImageIterator::SetY(int y) {
    y_ = y;
    Locate();
}

void CBilevelImageIterator::SetXY(int x, int y) {
    x_ = x;
    y_ = y;
    Locate();
}

void CBilevelImageIterator::NextX() { SetX(x_ + 1); }
void CBilevelImageIterator::PreviousX() { SetX(x_ - 1); }
void CBilevelImageIterator::NextY() { SetY(y_ + 1); }
void CBilevelImageIterator::PreviousY() { SetY(y_ - 1); }

int CBilevelImageIterator::GetValue() const { return byte_ && (*byte_ & mask_) ? 0 : 255; }

void CBilevelImageIterator::SetValue(int value) {
    if (!byte_) return;
    *byte_ = static_cast<std::uint8_t>(value < 127 ? *byte_ | mask_ : *byte_ & ~mask_);
}

double CBilevelImageIterator::GetValueF() const { return GetValue(); }

void CBilevelImageIterator::GetValueRGB(double rgb[3]) const { rgb[0] = rgb[1] = rgb[2] = GetValue(); }
