#pragma once
// Profiles of a glyph's picture: how far the background reaches in from each edge, how much
// ink each band of rows or columns holds, and how many ink strokes each row or column crosses.
// Rows or columns beyond the last full band are not counted.
#include <vector>

#include "recognition/text/picture_interface.h"

// The pixels of a picture (its pixel test over its width and height) read once, so that the
// profiles of one glyph walk an array rather than the picture; -1 outside.
struct GlyphPixels {
    static GlyphPixels Of(const CPictureInterface& picture);
    int At(int x, int y) const { return x >= 0 && x < w && y >= 0 && y < h ? v[y * w + x] : -1; }
    // The run of equal pixels through (x, y) along (dx, dy), as the picture's run walkers give it.
    int Run(int x, int y, int dx, int dy, int* length, int* endX, int* endY) const;

    int w = 0;
    int h = 0;
    std::vector<signed char> v;
};

class CGlyphProfile {
public:
    int GetAt(int index) const { return values_[index]; }
    int GetCount() const { return count_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }

protected:
    // Takes the pixels' size and COUNT zeroed values.
    void Size(const GlyphPixels& pixels, int count);

    int width_ = 0;
    int height_ = 0;
    int count_ = 0;
    std::vector<int> values_;
};

class CEdgeProfile : public CGlyphProfile {
public:
    // One value per band of A columns (top, bottom) or rows (left, right): the background
    // distance from that edge to the first ink, the smallest over the band.
    void BuildTop(const CPictureInterface& picture, int a);
    void BuildBottom(const CPictureInterface& picture, int a);
    void BuildLeft(const CPictureInterface& picture, int a);
    void BuildRight(const CPictureInterface& picture, int a);
    void Build(const GlyphPixels& pixels, int a, bool columns, bool fromEnd);
};

class CInkProfile : public CGlyphProfile {
public:
    // One value per band of A rows (columns): the mean ink per row (column), truncated.
    void BuildRows(const CPictureInterface& picture, int a);
    void BuildColumns(const CPictureInterface& picture, int a);
    void BuildRows(const GlyphPixels& pixels, int a);
    void BuildColumns(const GlyphPixels& pixels, int a);
};

class CRunCountProfile : public CGlyphProfile {
public:
    // The number of ink runs of every row (column), with the total.
    void BuildRows(const CPictureInterface& picture);
    void BuildColumns(const CPictureInterface& picture);
    void BuildRows(const GlyphPixels& pixels);
    void BuildColumns(const GlyphPixels& pixels);
    void Clear();
    int GetRowTotal() const { return rowTotal_; }
    int GetColumnTotal() const { return columnTotal_; }

private:
    int rowTotal_ = 0;
    int columnTotal_ = 0;
};
