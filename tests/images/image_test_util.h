#pragma once
// Small helpers for the image tests: images from pixel functions, pixel access, and TIFF files
// written and read by hand (independent of the code under test).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "images/raster_image.h"

namespace imgtest {

using ImageDeleter = ly::ImageDeleter;
using ImagePtr = std::unique_ptr<ly::RasterImage, ImageDeleter>;

struct ListDeleter {
    void operator()(ly::ImageShell* list) const { ly::FreeImageList(list); }
};
using ListPtr = std::unique_ptr<ly::ImageShell, ListDeleter>;

// A new image of TYPE whose pixel (row r from the top, column c) is VALUE(r, c): 0/1 for bilevel,
// the byte for grey.
inline ImagePtr Make(int type, int width, int height, const std::function<int(int r, int c)>& value) {
    ImagePtr image(ly::NewEmptyImage());
    EXPECT_EQ(ly::AllocImage(image.get(), height, width, type), 0);
    for (int r = 0; r < height; ++r) {
        std::uint8_t* row = ly::GetImageRow(image.get(), r);
        for (int c = 0; c < width; ++c) {
            const int v = value(r, c);
            if (type == ly::kImageBilevel) {
                if (v) row[c >> 3] = static_cast<std::uint8_t>(row[c >> 3] | (0x80 >> (c & 7)));
            } else {
                row[c] = static_cast<std::uint8_t>(v);
            }
        }
    }
    return image;
}

inline int Pixel(const ly::RasterImage* image, int r, int c) {
    const std::uint8_t* row = ly::GetImageRow(image, r);
    if (ly::GetImageBitCount(image) == 1) return (row[c >> 3] >> (7 - (c & 7))) & 1;
    return row[c];
}

// True when both images have the same size and the same pixels (padding ignored).
inline ::testing::AssertionResult SamePixels(const ly::RasterImage* a, const ly::RasterImage* b) {
    if (ly::GetImageWidth(a) != ly::GetImageWidth(b) || ly::GetImageHeight(a) != ly::GetImageHeight(b) ||
        ly::GetImageBitCount(a) != ly::GetImageBitCount(b))
        return ::testing::AssertionFailure() << "sizes or depths differ";
    for (int r = 0; r < ly::GetImageHeight(a); ++r)
        for (int c = 0; c < ly::GetImageWidth(a); ++c)
            if (Pixel(a, r, c) != Pixel(b, r, c))
                return ::testing::AssertionFailure() << "pixel (" << r << ", " << c << ") differs";
    return ::testing::AssertionSuccess();
}

// A scattered test pattern: about a fifth of the pixels set.
inline int Pattern(int r, int c) { return ((r * 7 + c * 13 + (r * c) % 11) % 5) == 0; }

// ---- TIFF by hand (little-endian, one strip per page, uncompressed)

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;                 // 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL
    std::vector<std::uint32_t> values;  // SHORT/LONG values; RATIONAL as numerator, denominator pairs
    std::string text;                   // ASCII
};

struct TiffPageSpec {
    std::vector<TiffEntry> entries;  // StripOffsets (273) is filled in when present with value 0
    std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> BuildTiff(const std::vector<TiffPageSpec>& pages);

// The tags of every directory of a little-endian TIFF file: tag -> (type, values or text).
struct ParsedTag {
    std::uint16_t type = 0;
    std::vector<std::uint32_t> values;
    std::string text;
};
std::vector<std::map<std::uint16_t, ParsedTag>> ParseTiff(const std::vector<std::uint8_t>& bytes);

std::vector<std::uint8_t> ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Runs PROGRAM with ARGS (no shell); answers its exit status (-1 when it could not run).
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string* output = nullptr);

}  // namespace imgtest
