#pragma once
// The window through which the glyph classifiers see a glyph: a rectangle of a small bilevel
// image with a pixel test that never fails, run walkers in four directions and a trim of nearly
// empty rows. Right and bottom are inclusive.
#include "recognition/driver/image.h"

// Rounding of resampling positions and feature values: the hundredths carry into the tenths
// when above 5, then the tenths into the units when above 5 (2.56 gives 3, 2.55 gives 2);
// negative values are truncated toward zero.
int RoundByDigits(double x);

struct PicturePoint {
    int x = 0;
    int y = 0;
};

class CPictureInterface {
public:
    CPictureInterface() = default;
    CPictureInterface(const CPictureInterface&) = delete;
    CPictureInterface& operator=(const CPictureInterface&) = delete;
    virtual ~CPictureInterface() = default;

    virtual bool Prepare(void* argument) { return true; }
    // Window-relative: -1 without an image or outside columns 0..right and rows 0..bottom of
    // the image; else 1 for ink and 0 for background.
    virtual int GetPixel(int x, int y) const { return RawPixel(x, y); }
    virtual int GetWidth() const { return RawWidth(); }
    virtual int GetHeight() const { return RawHeight(); }

    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetRight() const { return right_; }
    int GetBottom() const { return bottom_; }
    void SetLeft(int v) { left_ = v; }
    void SetTop(int v) { top_ = v; }
    void SetRight(int v) { right_ = v; }
    void SetBottom(int v) { bottom_ = v; }
    const CImage* GetImage() const { return image_; }

    int GetPixelAt(PicturePoint p) const { return GetPixel(p.x, p.y); }
    // The run of equal pixels through START along a direction: its colour (-1 when START is
    // unreadable), its first pixel, the pixel after it and its length.
    int RunAlongRow(PicturePoint start, PicturePoint* first, PicturePoint* end, int* length) const;
    int RunAlongColumn(PicturePoint start, PicturePoint* first, PicturePoint* end, int* length) const;
    int RunAlongDiagonal(PicturePoint start, PicturePoint* first, PicturePoint* end, int* length) const;
    int RunAlongAntiDiagonal(PicturePoint start, PicturePoint* first, PicturePoint* end, int* length) const;

    // Drops the window's leading and trailing rows holding at most a tenth of its width in ink.
    void TrimRows();

protected:
    int RawPixel(int x, int y) const;
    int RawWidth() const { return right_ - left_ > 1 ? right_ - left_ : 1; }
    int RawHeight() const { return bottom_ - top_ > 1 ? bottom_ - top_ : 1; }
    // Whether image position (x, y) counts as ink for trimming and resampling: also when there is
    // no image or the position lies outside the image or beyond the window's right or bottom.
    bool CountsAsInk(int x, int y) const;
    int Run(PicturePoint start, int dx, int dy, PicturePoint* first, PicturePoint* end, int* length) const;

    int imageWidth_ = 0;
    int imageHeight_ = 0;
    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int bottom_ = 0;
    int reserved_ = 0;
    const CImage* image_ = nullptr;
};
