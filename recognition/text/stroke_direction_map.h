#pragma once
// For every ink pixel of a picture, the lengths of its vertical, horizontal, falling-diagonal
// (x + 1, y + 1) and rising-diagonal (x + 1, y - 1) runs, and the direction of the longest
// (1 vertical, 2 horizontal, 3 falling, 4 rising; ties in that order; 0 on background).
#include <cstdint>
#include <vector>

#include "recognition/text/glyph_profiles.h"

class CStrokeDirectionMap {
public:
    enum Direction { kVertical = 0, kHorizontal = 1, kFalling = 2, kRising = 3 };

    void Bind(const CPictureInterface& picture);
    void Bind(const GlyphPixels& pixels);
    void Clear();

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int Label(int x, int y) const { return labels_[y * width_ + x]; }
    int RunLength(int direction, int x, int y) const { return runs_[direction][y * width_ + x]; }
    int Longest(int direction) const { return longest_[direction]; }
    const std::uint8_t* Labels() const { return labels_.data(); }
    const std::uint16_t* Runs(int direction) const { return runs_[direction].data(); }

private:
    // Gives every ink pixel the length of its run along (dx, dy): the ink behind it and ahead of
    // it, counted row by row; every other pixel 0.
    void Measure(int direction, int dx, int dy);
    std::vector<signed char> ink_;
    std::vector<std::uint16_t> back_;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> labels_;
    std::vector<std::uint16_t> runs_[4];  // a run is at most as long as the picture's side
    int longest_[4] = {0, 0, 0, 0};
    const CPictureInterface* picture_ = nullptr;
};
