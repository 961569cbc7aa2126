#pragma once
// The ink density of an n x n grid of zones of a picture, zone (x, y) at index x + n * y.
// Pixels beyond the last full zone are not counted.
#include <vector>

#include "recognition/text/glyph_profiles.h"

class CZoneDensityGrid {
public:
    void Compute(const CPictureInterface& picture, int n) { Compute(GlyphPixels::Of(picture), n); }
    void Compute(const GlyphPixels& pixels, int n);
    double At(int index) const { return index < static_cast<int>(values_.size()) ? values_[index] : 0.0; }
    int GetSide() const { return side_; }

private:
    int side_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<double> values_;
};
