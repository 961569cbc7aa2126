/*
 * Reduces a glyph's pixels to short lists of integers. GlyphPixels::Of copies the picture into one
 * row-by-row array; the Build functions then call Size, which resets the values, and walk that
 * array. The overloads taking a picture make a fresh copy on each call, so a caller wanting
 * several profiles should copy once and pass the pixels. A band width a must be positive, since
 * line counts are divided by it.
 */
#include "recognition/text/glyph_profiles.h"

#include <algorithm>
#include <cstddef>

#include "recognition/text/normalized_picture_interface.h"

GlyphPixels GlyphPixels::Of(const CPictureInterface& picture) {
    GlyphPixels p;
    p.w = std::max(0, picture.GetWidth());
    p.h = std::max(0, picture.GetHeight());
    p.v.resize(static_cast<size_t>(p.w) * p.h);
    // a normalised picture's grid is copied as it is
    if (auto normalized = dynamic_cast<const CNormalizedPictureInterface*>(&picture);
        normalized && normalized->IsNormalized()) {
        // The grid is stored column by column and v row by row, hence the swapped indexes. v was
        // sized from GetWidth and GetHeight, so both must give kSide in normalised mode.
        const int* grid = normalized->Grid();
        constexpr int side = CNormalizedPictureInterface::kSide;
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y) p.v[y * side + x] = static_cast<signed char>(grid[x * side + y]);
        return p;
    }
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) p.v[y * p.w + x] = static_cast<signed char>(picture.GetPixel(x, y));
    return p;
}

int GlyphPixels::Run(int x, int y, int dx, int dy, int* length, int* endX, int* endY) const {
    const int colour = At(x, y);
    *length = 0;
    *endX = x;
    *endY = y;
    // Must return here: At gives -1 everywhere outside, so the walk below would never meet a
    // different colour. A step of (0, 0) would not end either.
    if (colour == -1) return -1;
    // The end is the first pixel past the run in the forward direction, while the length counts
    // both ways. In the row 0 1 1 1 0, starting at x = 2 with dx = 1, the length is 3 and endX is
    // 4.
    int ex = x, ey = y;
    while (At(ex, ey) == colour) ex += dx, ey += dy, ++*length;
    int fx = x - dx, fy = y - dy;
    while (At(fx, fy) == colour) fx -= dx, fy -= dy, ++*length;
    *endX = ex;
    *endY = ey;
    return colour;
}

void CGlyphProfile::Size(const GlyphPixels& pixels, int count) {
    width_ = pixels.w;
    height_ = pixels.h;
    count_ = std::max(0, count);
    values_.assign(count_, 0);
}

void CEdgeProfile::Build(const GlyphPixels& p, int a, bool columns, bool fromEnd) {
    const int lines = columns ? p.w : p.h;
    Size(p, lines / a);
    const int used = count_ * a;
    // the run through an edge pixel reaches back out of the picture at once: the background
    // distance is the number of background pixels from the edge on
    const int depth = columns ? p.h : p.w;
    // The distance in v between neighbours going inwards: a whole row for top and bottom, one
    // pixel for left and right, negative from the far edge.
    const std::ptrdiff_t step = columns ? (fromEnd ? -p.w : p.w) : (fromEnd ? -1 : 1);
    for (int i = 0; i < used; ++i) {
        const int band = i / a;
        const signed char* at =
            columns ? &p.v[(fromEnd ? p.h - 1 : 0) * p.w + i] : &p.v[i * p.w + (fromEnd ? p.w - 1 : 0)];
        // Ink on the edge makes the band's minimum 0, so its other lines are skipped. For band 2
        // with a = 8, i becomes 23 and the loop goes on at 24.
        if (depth == 0 || at[0] != 0) {
            values_[band] = 0;
            i = (band + 1) * a - 1;  // on with the next band
            continue;
        }
        int length = 0;
        while (length < depth && at[length * step] == 0) ++length;
        // The band's first line sets the value; taking the minimum with the initial 0 would always
        // give 0.
        if (i % a == 0)
            values_[band] = length;
        else
            values_[band] = std::min(values_[band], length);
    }
}

void CEdgeProfile::BuildTop(const CPictureInterface& picture, int a) {
    Build(GlyphPixels::Of(picture), a, true, false);
}
void CEdgeProfile::BuildBottom(const CPictureInterface& picture, int a) {
    Build(GlyphPixels::Of(picture), a, true, true);
}
void CEdgeProfile::BuildLeft(const CPictureInterface& picture, int a) {
    Build(GlyphPixels::Of(picture), a, false, false);
}
void CEdgeProfile::BuildRight(const CPictureInterface& picture, int a) {
    Build(GlyphPixels::Of(picture), a, false, true);
}

void CInkProfile::BuildRows(const GlyphPixels& p, int a) {
    Size(p, p.h / a);
    for (int y = 0; y < count_ * a; ++y) {
        const signed char* row = &p.v[y * p.w];
        int sum = 0;
        for (int x = 0; x < p.w; ++x) sum += row[x];
        values_[y / a] += sum;
    }
    // Divided only after the whole band is summed, to lose one remainder at most: rows with 3, 4,
    // 4 and 4 ink pixels give 15 / 4 = 3.
    for (int& v : values_) v /= a;
}

void CInkProfile::BuildColumns(const GlyphPixels& p, int a) {
    Size(p, p.w / a);
    for (int y = 0; y < p.h; ++y) {
        const signed char* row = &p.v[y * p.w];
        for (int b = 0; b < count_; ++b) {
            int sum = 0;
            for (int x = b * a; x < (b + 1) * a; ++x) sum += row[x];
            values_[b] += sum;
        }
    }
    for (int& v : values_) v /= a;
}

void CInkProfile::BuildRows(const CPictureInterface& picture, int a) {
    BuildRows(GlyphPixels::Of(picture), a);
}
void CInkProfile::BuildColumns(const CPictureInterface& picture, int a) {
    BuildColumns(GlyphPixels::Of(picture), a);
}

void CRunCountProfile::Clear() {
    width_ = height_ = count_ = 0;
    values_.clear();
    rowTotal_ = columnTotal_ = 0;
}

void CRunCountProfile::BuildRows(const GlyphPixels& p) {
    Size(p, p.h);
    // Both totals are reset but only one is counted, so an object holds either row or column
    // counts, not both.
    rowTotal_ = columnTotal_ = 0;
    for (int y = 0; y < count_; ++y) {
        const signed char* row = &p.v[y * p.w];
        // A run is counted at its first ink pixel: 0 1 1 0 1 gives 2.
        for (int x = 0; x < p.w; ++x)
            if (row[x] == 1 && (x == 0 || row[x - 1] != 1)) ++values_[y], ++rowTotal_;
    }
}

void CRunCountProfile::BuildColumns(const GlyphPixels& p) {
    Size(p, p.w);
    rowTotal_ = columnTotal_ = 0;
    for (int x = 0; x < count_; ++x)
        for (int y = 0; y < p.h; ++y)
            if (p.v[y * p.w + x] == 1 && (y == 0 || p.v[(y - 1) * p.w + x] != 1))
                ++values_[x], ++columnTotal_;
}

void CRunCountProfile::BuildRows(const CPictureInterface& picture) { BuildRows(GlyphPixels::Of(picture)); }
void CRunCountProfile::BuildColumns(const CPictureInterface& picture) {
    BuildColumns(GlyphPixels::Of(picture));
}
