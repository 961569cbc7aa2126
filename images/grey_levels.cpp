/*
 * Converts page images from one pixel kind to another: 24-bit to grey, grey to bilevel, and
 * bilevel to a grey or bilevel page of another size. Bilevel rows pack eight pixels to a byte, the
 * leftmost in the top bit, with a set bit for black; in grey images 0 is black and 255 white.
 * ScaleToBilevel chains the grey scaling and the thresholding, while StretchBilevelBlackOnWhite
 * goes from bits to bits. The converters that fill a caller's record check the arguments,
 * allocate, copy the resolution and then write the rows, so source and result must be different
 * records.
 */
#include "images/grey_levels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "images/raster_internal.h"

namespace ly {

namespace {

// Set bits of ROW among columns [FROM, TO).
std::int64_t CountBits(const std::uint8_t* row, int from, int to) {
    // An empty range has to leave here, because the masks below are built from the last column, to
    // - 1.
    if (from >= to) return 0;
    const int firstByte = from >> 3, lastByte = (to - 1) >> 3;
    // The masks keep the wanted columns of the first and last byte. For columns 3 to 5 (from 3, to
    // 6) the head mask is 0x1F and the tail mask 0xFC; both fall in one byte, so they are combined
    // to 0x1C, which is exactly those three bits.
    const unsigned headMask = 0xFFu >> (from & 7);
    const unsigned tailMask = (0xFF00u >> (((to - 1) & 7) + 1)) & 0xFF;
    if (firstByte == lastByte)
        return std::popcount(static_cast<unsigned>(row[firstByte] & headMask & tailMask));
    std::int64_t n = std::popcount(static_cast<unsigned>(row[firstByte] & headMask));
    for (int b = firstByte + 1; b < lastByte; ++b)
        if (row[b]) n += std::popcount(static_cast<unsigned>(row[b]));
    return n + std::popcount(static_cast<unsigned>(row[lastByte] & tailMask));
}

// For a byte T of one row and the byte B below it: four grey values, one per 2 x 2 block from
// the most significant bits on, (255 x clear bits) >> 2.
const std::array<std::array<std::uint8_t, 4>, 65536>& HalvingTable() {
    static const auto table = [] {
        // The table takes 256 KiB, so it is built on the heap, once, at the first call; the static
        // pointer keeps it for the rest of the run.
        auto t = std::make_unique<std::array<std::array<std::uint8_t, 4>, 65536>>();
        for (unsigned top = 0; top < 256; ++top) {
            for (unsigned bottom = 0; bottom < 256; ++bottom) {
                for (int k = 0; k < 4; ++k) {
                    // Block 0 sits in the top two bits (shift 6) and block 3 in the lowest two
                    // (shift 0), so the entries run left to right. With 0, 1, 2, 3 or 4 set bits
                    // the value is 255, 191, 127, 63 or 0.
                    const int shift = 6 - 2 * k;
                    const int set =
                        std::popcount((top >> shift) & 3u) + std::popcount((bottom >> shift) & 3u);
                    (*t)[(top << 8) | bottom][static_cast<std::size_t>(k)] =
                        static_cast<std::uint8_t>((255 * (4 - set)) >> 2);
                }
            }
        }
        return t;
    }();
    return *table;
}

}  // namespace

// Tries each split t, with values up to t in one class and the rest in the other, replaces every
// pixel by the mean of its class and correlates that two-level page with the original. A page of
// one single value has no variance, so every correlation is 0, the best split stays 0 and the
// answer is 20. A page half 0 and half 255 also gives 20, since split 0 is already perfect and
// later ones only tie.
int AutoThresholdLevel(const RasterImage* grey) {
    if (GetImageBitCount(grey) != 8) return kDefaultThresholdLevel;
    const int w = GetImageWidth(grey), h = GetImageHeight(grey);
    std::array<std::int64_t, 256> counts{};
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* row = GetImageRow(grey, r);
        for (int c = 0; c < w; ++c) ++counts[row[c]];
    }
    const double total = static_cast<double>(w) * static_cast<double>(h);
    std::array<double, 256> hist;
    for (int v = 0; v < 256; ++v) hist[v] = static_cast<double>(counts[v]) / total;
    double mean = 0, second = 0;
    for (int v = 0; v < 256; ++v) {
        mean += v * hist[v];
        second += static_cast<double>(v) * v * hist[v];
    }
    // Variance of the grey values as mean square minus squared mean; it doesn't depend on the
    // split, so it is computed once.
    const double variance = second - mean * mean;
    int best = 0;
    double bestCorrelation = 0;
    for (int t = 0; t < 256; ++t) {
        double p0 = 0, s0 = 0, p1 = 0, s1 = 0;
        for (int v = 0; v <= t; ++v) p0 += hist[v], s0 += v * hist[v];
        for (int v = t + 1; v < 256; ++v) p1 += hist[v], s1 += v * hist[v];
        const double m0 = p0 == 0 ? 0.0 : s0 / p0;
        const double m1 = p1 == 0 ? 255.0 : s1 / p1;
        // Mean and mean square of the two-level page, then the mean product of both pages. s0 and
        // s1 are already weighted by the histogram, so multiplying them by the class means is
        // enough.
        const double ey = m0 * p0 + m1 * p1;
        const double ey2 = m0 * m0 * p0 + m1 * m1 * p1;
        const double exy = m0 * s0 + m1 * s1;
        const double product = (ey2 - ey * ey) * variance;
        // The product is 0 when one class is empty, and rounding may push it slightly below; such
        // a split counts as uncorrelated instead of reaching the square root and the division.
        const double correlation = product <= 0 ? 0.0 : (exy - ey * mean) / std::sqrt(product);
        // t = 0 starts as the best; a later level wins only with a strictly larger correlation
        if (t == 0 || correlation > bestCorrelation) {
            best = t;
            bestCorrelation = correlation;
        }
    }
    return std::min(best + 20, 254);
}

// The caller owns the new record; the grey source is only read.
RasterImage* NewBilevelFromGrey(const RasterImage* grey, int level) {
    RasterImage* result = NewEmptyImage();
    if (!result || ConvertGreyToBilevel(result, grey, level) != kImageOk) {
        FreeImage(result);
        return nullptr;
    }
    return result;
}

int ConvertGreyToBilevel(RasterImage* result, const RasterImage* grey, int level) {
    // The result is allocated before the source is read, so converting a record into itself is
    // refused here; MakeBilevel goes through a temporary for that reason.
    if (!result || result == grey || GetImageBitCount(grey) != 8) return kImageBadArgument;
    const int w = GetImageWidth(grey), h = GetImageHeight(grey);
    int rc = AllocImage(result, h, w, kImageBilevel);
    if (rc != kImageOk) return rc;
    CopyResolutionWholeDpi(result, grey);
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = GetImageRow(grey, r);
        std::uint8_t* dst = GetImageRow(result, r);
        unsigned byte = 0;
        int c = 0;
        for (; c < w; ++c) {
            // The comparison is strict: at level 128 a value of 127 turns black and 128 stays
            // white.
            byte = (byte << 1) | (src[c] < level ? 1u : 0u);
            if ((c & 7) == 7) {
                dst[c >> 3] = static_cast<std::uint8_t>(byte);
                byte = 0;
            }
        }
        // A last byte that is not full is moved up so that its pixels start at the top bit. With a
        // width of 10, two bits remain and are shifted left by 6, leaving the unused low bits
        // clear.
        if (c & 7) dst[c >> 3] = static_cast<std::uint8_t>(byte << (8 - (c & 7)));
    }
    return kImageOk;
}

int MakeBilevel(RasterImage* image, int level) {
    if (!image) return kImageNoMemory;
    const int type = GetImageType(image);
    if (type == kImageBilevel) return kImageOk;
    if (type != kImageGrey) return kImageNoMemory;
    // The conversion goes into a local record, so a failure leaves the caller's image as it was.
    RasterImage converted;
    if (ConvertGreyToBilevel(&converted, image, level) != kImageOk) return kImageNoMemory;
    // The conversion carries over only the resolution, so position, angle and the reserved field
    // are copied by hand before the records are exchanged.
    converted.x = image->x;
    converted.y = image->y;
    converted.angle = image->angle;
    converted.reserved = image->reserved;
    ReplaceImage(image, &converted);
    return kImageOk;
}

// The three bytes of a pixel are added as int, at most 765, so the sum can't overflow a byte
// before the division; the average is cut down, as in (10 + 20 + 31) / 3 = 20.
int ColourToGrey(RasterImage* result, const RasterImage* colour) {
    if (!result || result == colour || GetImageType(colour) != kImageColour) return kImageBadArgument;
    const int w = GetImageWidth(colour), h = GetImageHeight(colour);
    int rc = AllocImage(result, h, w, kImageGrey);
    if (rc != kImageOk) return rc;
    CopyResolutionWholeDpi(result, colour);
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = GetImageRow(colour, r);
        std::uint8_t* dst = GetImageRow(result, r);
        for (int c = 0; c < w; ++c)
            dst[c] = static_cast<std::uint8_t>((src[3 * c] + src[3 * c + 1] + src[3 * c + 2]) / 3);
    }
    return kImageOk;
}

// Takes over its argument: the caller must drop the old pointer even when null comes back. Both
// images exist at the same time while the grey one is filled.
RasterImage* ConvertToGreyImage(RasterImage* colour) {
    RasterImage* grey = NewEmptyImage();
    if (grey && ColourToGrey(grey, colour) != kImageOk) {
        FreeImage(grey);
        grey = nullptr;
    }
    FreeImage(colour);
    return grey;
}

double SetBitRatio(const RasterImage* bilevel) {
    if (GetImageType(bilevel) != kImageBilevel) return 0.0;
    const int w = GetImageWidth(bilevel), h = GetImageHeight(bilevel);
    // Columns after the last whole byte are left out: a width of 20 counts 2 bytes, or 16 columns.
    // Below 8 columns the single byte is counted whole, including the bits past the width.
    const int bytes = std::max(w, 8) / 8;
    std::int64_t set = 0;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* row = GetImageRow(bilevel, r);
        for (int b = 0; b < bytes; ++b) set += std::popcount(static_cast<unsigned>(row[b]));
    }
    return static_cast<double>(set) / (static_cast<double>(h) * bytes * 8);
}

int HalveBilevelToGrey(RasterImage* result, const RasterImage* bilevel) {
    if (!result || result == bilevel || GetImageType(bilevel) != kImageBilevel) return kImageBadArgument;
    const int w = GetImageWidth(bilevel), h = GetImageHeight(bilevel);
    // An odd last column or row has no partner and is dropped.
    const int w2 = w / 2, h2 = h / 2;
    int rc = AllocImage(result, h2, w2, kImageGrey);
    if (rc != kImageOk) return rc;
    CopyResolutionWholeDpi(result, bilevel);
    const auto& table = HalvingTable();
    const int wholeBytes = w / 8;
    for (int i = 0; i < h2; ++i) {
        const std::uint8_t* top = GetImageRow(bilevel, 2 * i);
        const std::uint8_t* bottom = GetImageRow(bilevel, 2 * i + 1);
        std::uint8_t* dst = GetImageRow(result, i);
        for (int b = 0; b < wholeBytes; ++b)
            std::memcpy(dst + 4 * b, table[(top[b] << 8) | bottom[b]].data(), 4);
        // Up to three result pixels may remain from the partly used last byte. A width of 13 gives
        // 6 pixels: 4 from the whole byte and 2 from columns 8 to 11, while column 12 is dropped.
        const int rest = w2 - 4 * wholeBytes;
        if (rest > 0) {
            const auto& entry = table[(top[wholeBytes] << 8) | bottom[wholeBytes]];
            for (int k = 0; k < rest; ++k) dst[4 * wholeBytes + k] = entry[static_cast<std::size_t>(k)];
        }
    }
    return kImageOk;
}

int ScaleBilevelToGrey(RasterImage* result, const RasterImage* bilevel, int width, int height) {
    if (!result || result == bilevel || width < 1 || height < 1 || GetImageType(bilevel) != kImageBilevel)
        return kImageBadArgument;
    const int w = GetImageWidth(bilevel), h = GetImageHeight(bilevel);
    // The table path rounds differently from the general one: a 2 x 2 block with one set bit gives
    // 191 there and 192 here.
    if (width == w / 2 && height == h / 2) return HalveBilevelToGrey(result, bilevel);
    int rc = AllocImage(result, height, width, kImageGrey);
    if (rc != kImageOk) return rc;
    CopyResolutionWholeDpi(result, bilevel);
    // Result column j covers source columns bounds[j] up to bounds[j + 1]. Ten columns scaled to
    // four give the bounds 0, 2, 5, 7, 10, so the blocks are 2, 3, 2 and 3 wide and none overlap.
    std::vector<int> bounds(static_cast<std::size_t>(width) + 1);
    for (int j = 0; j < width; ++j)
        bounds[static_cast<std::size_t>(j)] = static_cast<int>(static_cast<std::int64_t>(j) * w / width);
    bounds[static_cast<std::size_t>(width)] = w;
    std::vector<std::int64_t> counts(static_cast<std::size_t>(width));
    int d = 0;
    for (int i = 0; i < height; ++i) {
        const int e =
            static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(i + 1) * h / height, h));
        int f = e - d;
        // When the page is enlarged, a result row may get no new source row, and then row d is
        // read again. Two rows stretched to four read rows 0, 0, 1, 1.
        if (f <= 0) f = 1;
        std::fill(counts.begin(), counts.end(), 0);
        for (int r = d; r < d + f; ++r) {
            const std::uint8_t* row = GetImageRow(bilevel, r);
            for (int j = 0; j < width; ++j) {
                const int from = bounds[static_cast<std::size_t>(j)];
                // The same minimum of one for columns, so an enlarged page repeats source columns.
                // The division below must use this same width.
                const int m = std::max(bounds[static_cast<std::size_t>(j) + 1] - from, 1);
                counts[static_cast<std::size_t>(j)] += CountBits(row, from, from + m);
            }
        }
        std::uint8_t* dst = GetImageRow(result, i);
        for (int j = 0; j < width; ++j) {
            const int from = bounds[static_cast<std::size_t>(j)];
            const std::int64_t m = std::max(bounds[static_cast<std::size_t>(j) + 1] - from, 1);
            // The black share is scaled to 0..255 and the XOR turns it into 255 minus that. In a 3
            // x 3 block with 3 set bits, 3 * 255 / 9 = 85, stored as 170.
            dst[j] = static_cast<std::uint8_t>((counts[static_cast<std::size_t>(j)] * 255 / (f * m)) ^ 255);
        }
        d = e;
    }
    return kImageOk;
}

// At level 128 a 3 x 3 block needs five black pixels: four give grey 142, which stays white, and
// five give 114, which turns black.
RasterImage* ScaleToBilevel(const RasterImage* bilevel, int width, int height, int level) {
    RasterImage grey;
    if (ScaleBilevelToGrey(&grey, bilevel, width, height) != kImageOk) return nullptr;
    RasterImage* out = NewEmptyImage();
    if (out && ConvertGreyToBilevel(out, &grey, level) != kImageOk) {
        FreeImage(out);
        out = nullptr;
    }
    ReleaseImageData(&grey);
    return out;
}

// Keeps thin lines that ScaleToBilevel would lose: a single black pixel in a 4 x 4 block averages
// to grey 240 there, but turns the result pixel black here.
RasterImage* StretchBilevelBlackOnWhite(const RasterImage* bilevel, int width, int height) {
    if (width < 1 || height < 1 || GetImageType(bilevel) != kImageBilevel) return nullptr;
    const int w = GetImageWidth(bilevel), h = GetImageHeight(bilevel);
    RasterImage* out = NewBilevelImage(height, width);
    if (!out) return nullptr;
    CopyResolutionWholeDpi(out, bilevel);
    // Source columns [from[j], to[j]) of every result column.
    std::vector<int> from(static_cast<std::size_t>(width)), to(static_cast<std::size_t>(width));
    for (int j = 0; j < width; ++j) {
        const int a = static_cast<int>(static_cast<std::int64_t>(j) * w / width);
        const int b = static_cast<int>(static_cast<std::int64_t>(j + 1) * w / width);
        from[static_cast<std::size_t>(j)] = a;
        // At least one source column is taken, so enlarging repeats columns instead of leaving
        // gaps, and never one beyond the width.
        to[static_cast<std::size_t>(j)] = std::min(std::max(b, a + 1), w);
    }
    std::vector<std::uint8_t> merged(bilevel->stride);
    for (int i = 0; i < height; ++i) {
        const int r0 = static_cast<int>(static_cast<std::int64_t>(i) * h / height);
        const int r1 =
            std::min(std::max(static_cast<int>(static_cast<std::int64_t>(i + 1) * h / height), r0 + 1), h);
        // The source rows of one result row are combined with OR first, so each column range needs
        // a single bit count, whatever the number of rows.
        std::memcpy(merged.data(), GetImageRow(bilevel, r0), merged.size());
        for (int r = r0 + 1; r < r1; ++r) {
            const std::uint8_t* row = GetImageRow(bilevel, r);
            for (std::size_t b = 0; b < merged.size(); ++b) merged[b] |= row[b];
        }
        std::uint8_t* dst = GetImageRow(out, i);
        for (int j = 0; j < width; ++j)
            if (CountBits(merged.data(), from[static_cast<std::size_t>(j)], to[static_cast<std::size_t>(j)]))
                SetBit(dst, j);
    }
    return out;
}

}  // namespace ly
