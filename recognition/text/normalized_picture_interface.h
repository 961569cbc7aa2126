#pragma once
// A picture with a 64 x 64 resampled copy of its window, so that features are computed at one
// size whatever the glyph's size. In normalised mode the pixel test and the sizes are those of
// the grid; in raw mode those of the window.
#include "recognition/text/picture_interface.h"

class CNormalizedPictureInterface : public CPictureInterface {
public:
    static constexpr int kSide = 64;

    CNormalizedPictureInterface();

    int GetPixel(int x, int y) const override;
    int GetWidth() const override { return normalized_ ? kSide : RawWidth(); }
    int GetHeight() const override { return normalized_ ? kSide : RawHeight(); }
    virtual bool Renormalize();
    // Binds IMAGE (borrowed), sets the window to the whole image and normalises.
    virtual void SetImage(const CImage* image, int ignored = 0);

    void SetNormalized(bool on) { normalized_ = on; }
    bool IsNormalized() const { return normalized_; }
    // Resamples the window into the grid.
    void Normalize();
    // The grid, cell [x * 64 + y].
    const int* Grid() const { return grid_; }

private:
    int grid_[kSide * kSide];  // [x * 64 + y]
    bool normalized_ = true;
};
