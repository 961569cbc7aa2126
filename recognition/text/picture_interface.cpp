/*
 * Reads pixels through a window on a borrowed image, follows runs of equal colour and trims nearly
 * empty rows. The four run walkers share one loop that goes through the virtual GetPixel, so a
 * derived class's pixel test decides what they see. TrimRows instead tests image positions
 * directly and moves the window's top and bottom.
 */
#include "recognition/text/picture_interface.h"

#include <cmath>
#include <cstdint>

// Adding 10 carries one into the next digit, and the scaling drops the digit itself: 1.47 goes
// through 147, 157, 15.7 and 1.57 to 1.
int RoundByDigits(double x) {
    double y = 100.0 * x;
    if (static_cast<std::int64_t>(std::trunc(y)) % 10 > 5) y = y + 10;
    y = y * 0.1;
    if (static_cast<std::int64_t>(std::trunc(y)) % 10 > 5) y = y + 10;
    y = y * 0.1;
    return static_cast<int>(std::trunc(y));
}

int CPictureInterface::RawPixel(int x, int y) const {
    if (!image_) return -1;
    const int ix = left_ + x, iy = top_ + y;
    if (ix < 0 || ix > right_ || iy < 0 || iy > bottom_) return -1;
    if (ix >= imageWidth_ || iy >= imageHeight_) return -1;  // a window reaching past the image
    return image_->GetPixel(ix, iy);
}

bool CPictureInterface::CountsAsInk(int x, int y) const {
    if (!image_) return true;
    if (x < 0 || x > right_ || y < 0 || y > bottom_) return true;
    if (x >= imageWidth_ || y >= imageHeight_) return true;
    return image_->GetPixel(x, y) != 0;
}

int CPictureInterface::Run(PicturePoint start, int dx, int dy, PicturePoint* first, PicturePoint* end,
                           int* length) const {
    const int v = GetPixel(start.x, start.y);
    *length = 0;
    *first = start;
    // The walks below stop only at a different value, and past the picture's edge that value is
    // -1, so from a start reading -1 they would not end.
    if (v == -1) {
        *end = start;
        return -1;
    }
    PicturePoint e = start;
    while (GetPixel(e.x, e.y) == v) {
        e.x += dx;
        e.y += dy;
        ++*length;
    }
    PicturePoint f = start;
    while (GetPixel(f.x, f.y) == v) {
        f.x -= dx;
        f.y -= dy;
        ++*length;
    }
    // Both walks counted START, and this one went a pixel too far: in 0 1 1 1 0 from x = 2, F is
    // at 0 and the length 4 here, then 1 and 3.
    f.x += dx;
    f.y += dy;
    --*length;
    *first = f;
    *end = e;
    return v;
}

int CPictureInterface::RunAlongRow(PicturePoint start, PicturePoint* first, PicturePoint* end,
                                   int* length) const {
    return Run(start, 1, 0, first, end, length);
}

int CPictureInterface::RunAlongColumn(PicturePoint start, PicturePoint* first, PicturePoint* end,
                                      int* length) const {
    return Run(start, 0, 1, first, end, length);
}

int CPictureInterface::RunAlongDiagonal(PicturePoint start, PicturePoint* first, PicturePoint* end,
                                        int* length) const {
    return Run(start, 1, 1, first, end, length);
}

int CPictureInterface::RunAlongAntiDiagonal(PicturePoint start, PicturePoint* first, PicturePoint* end,
                                            int* length) const {
    return Run(start, 1, -1, first, end, length);
}

void CPictureInterface::TrimRows() {
    const int t = static_cast<int>(std::trunc(0.1 * (right_ - left_)));
    auto heavy = [&](int row) {
        int count = 0;
        for (int x = left_; x <= right_; ++x)
            if (CountsAsInk(x, row)) ++count;
        return count > t;
    };
    // Only the window's own rows are scanned, so a window below the image's top trims as well.
    int top = top_;
    while (top <= bottom_ && !heavy(top)) ++top;
    int bottom = bottom_;
    while (bottom >= top && !heavy(bottom)) --bottom;
    // With no heavy row, top ends at bottom + 1, which SplitGlyph sees as a negative height.
    top_ = top;
    bottom_ = bottom;
}
