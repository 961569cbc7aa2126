#include "images/speckle.h"

#include <cstring>
#include <utility>
#include <vector>

namespace ly {

namespace {

bool Ink(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// The page's bits, one row a line with a clear row and a clear column all round, read with Ink.
class Padded {
public:
    explicit Padded(const RasterImage* page)
        : width_(GetImageWidth(page)),
          height_(GetImageHeight(page)),
          stride_((width_ + 2 + 7) / 8 + 1),
          bits_(static_cast<std::size_t>(stride_) * (height_ + 2), 0) {
        for (int y = 0; y < height_; ++y) {
            const std::uint8_t* row = GetImageRow(page, y);
            std::uint8_t* out = Row(y);
            for (int x = 0; x < width_; ++x)
                if (Ink(row, x)) out[(x + 1) >> 3] |= static_cast<std::uint8_t>(0x80 >> ((x + 1) & 7));
        }
    }
    bool At(int x, int y) const { return Ink(Row(y), x + 1); }
    // The set neighbours of (x, y) among the eight.
    int Neighbours(int x, int y) const {
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) n += (dx || dy) && At(x + dx, y + dy);
        return n;
    }
    // Whether row Y has ink in the bytes around pixel X (a quick test before the neighbours).
    bool Empty3(int x, int y) const {
        const int b = (x + 1) >> 3;
        for (int dy = -1; dy <= 1; ++dy) {
            const std::uint8_t* r = Row(y + dy);
            if (r[b] || (b > 0 && r[b - 1]) || r[b + 1]) return false;
        }
        return true;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    const std::uint8_t* Row(int y) const { return bits_.data() + static_cast<std::size_t>(y + 1) * stride_; }
    std::uint8_t* Row(int y) { return bits_.data() + static_cast<std::size_t>(y + 1) * stride_; }
    int width_, height_, stride_;
    std::vector<std::uint8_t> bits_;
};

void Put(RasterImage* page, int x, int y, bool ink) {
    std::uint8_t* row = GetImageRow(page, y);
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    row[x >> 3] =
        ink ? static_cast<std::uint8_t>(row[x >> 3] | bit) : static_cast<std::uint8_t>(row[x >> 3] & ~bit);
}

// The lone ink of PAGE eight pixels at a time: a byte's ink less the ink of its neighbourhood.
long LoneInkOf(const RasterImage* page) {
    const int w = GetImageWidth(page), h = GetImageHeight(page);
    const int bytes = (w + 7) / 8;
    if (w <= 0 || h <= 0) return 0;
    const auto last = static_cast<std::uint8_t>(0xFF << (bytes * 8 - w));
    // each row with a clear byte on either side; the bits beyond the width cleared
    std::vector<std::uint8_t> above, row, below;
    auto load = [&](int y, std::vector<std::uint8_t>& out) {
        out.assign(static_cast<std::size_t>(bytes) + 2, 0);
        if (y < 0 || y >= h) return;
        std::memcpy(out.data() + 1, GetImageRow(page, y), static_cast<std::size_t>(bytes));
        out[static_cast<std::size_t>(bytes)] &= last;
    };
    // the ink left and right of each pixel of byte K
    auto sides = [](const std::vector<std::uint8_t>& r, std::size_t k) {
        return (r[k] >> 1) | (r[k - 1] << 7) | (r[k] << 1) | (r[k + 1] >> 7);
    };
    long lone = 0;
    load(-1, above);
    load(0, row);
    for (int y = 0; y < h; ++y) {
        load(y + 1, below);
        for (std::size_t k = 1; k <= static_cast<std::size_t>(bytes); ++k) {
            if (!row[k]) continue;  // most of a page is paper
            const int around = sides(row, k) | above[k] | sides(above, k) | below[k] | sides(below, k);
            for (unsigned bits = row[k] & ~around & 0xFFu; bits; bits &= bits - 1) ++lone;
        }
        std::swap(above, row);
        std::swap(row, below);
    }
    return lone;
}

}  // namespace

long CountLoneInk(const RasterImage* page) {
    if (!page || GetImageBitCount(page) != 1) return 0;
    return LoneInkOf(page);
}

long ClearSpeckle(RasterImage* page, long loneInkShare) {
    if (!page || GetImageBitCount(page) != 1 || loneInkShare <= 0) return 0;
    const long pixels = static_cast<long>(GetImageWidth(page)) * GetImageHeight(page);
    if (LoneInkOf(page) * loneInkShare < pixels) return 0;
    const Padded bits(page);
    const int w = bits.width(), h = bits.height();
    long changed = 0;
    constexpr int kSide[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (bits.At(x, y)) {
                // a speck: no ink neighbour, or one that has no other
                const int n = bits.Neighbours(x, y);
                bool speck = n == 0;
                for (int dy = -1; dy <= 1 && n == 1 && !speck; ++dy)
                    for (int dx = -1; dx <= 1 && !speck; ++dx)
                        if ((dx || dy) && bits.At(x + dx, y + dy))
                            speck = bits.Neighbours(x + dx, y + dy) == 1;
                // or a bump on an edge: its ink neighbours are all among the three on one side,
                // the middle one of them included
                for (const auto& side : kSide) {
                    if (speck || n > 3) break;
                    if (!bits.At(x + side[0], y + side[1])) continue;
                    int beside = 0;
                    for (int k = -1; k <= 1; ++k)
                        beside += side[0] ? bits.At(x + side[0], y + k) : bits.At(x + k, y + side[1]);
                    speck = beside == n;
                    break;
                }
                if (speck) {
                    Put(page, x, y, false);
                    ++changed;
                }
                continue;
            }
            if (bits.Empty3(x, y)) continue;
            // a pinhole or a notch in an edge: paper with ink on at least three of its sides
            int paper = 0;
            for (const auto& side : kSide) paper += !bits.At(x + side[0], y + side[1]);
            if (paper <= 1) {
                Put(page, x, y, true);
                ++changed;
            }
        }
    }
    return changed;
}

}  // namespace ly
