/*
 * Turns images either into a newly allocated result or inside their own pixel block. Rotate folds
 * the angle and picks a route: exact quarter and half turns that move pixels without rounding, a
 * plain copy for zero, and for other angles a forward map of black pixels or a source lookup per
 * result pixel. The routines that build a result need it to be a different record from the source;
 * they allocate it cleared, write pixels, then record the placement. ShearRotateInPlace works
 * separately, through the row and column shifters, and leaves size and placement as they are.
 */
#include "images/rotation.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "images/raster_internal.h"

namespace ly {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesToRadians = 0.017453292519943278;
// Differs from kDegreesToRadians by about 1e-15. Merging the two could move a pixel whose computed
// position falls right at a truncation boundary.
constexpr double kShearDegreesToRadians = 0.017453292519944444;

// An image without pixels is rejected here too, because GetImageType answers -4 for it.
bool QuarterTurnable(const RasterImage* source) {
    const int type = GetImageType(source);
    if (type == kImageBilevel || type == kImageGrey) return true;
    Diagnostic("Rotate", 1, "Image type not supported");
    return false;
}

// HEIGHT and WIDTH are those of the result, so quarter turns pass the source's sides exchanged.
// The x and y resolutions are copied without being exchanged; RotateImage does that afterwards.
int AllocLike(RasterImage* result, const RasterImage* source, int height, int width) {
    int rc = AllocImage(result, height, width, GetImageType(source));
    if (rc == kImageOk) CopyResolutionWholeDpi(result, source);
    return rc;
}

// Calls FN(r, c) for every set pixel of a bilevel image, skipping zero bytes.
template <class Fn>
void ForEachSetBit(const RasterImage* image, Fn&& fn) {
    const int w = GetImageWidth(image), h = GetImageHeight(image);
    const int bytes = (w + 7) / 8;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* row = GetImageRow(image, r);
        for (int b = 0; b < bytes; ++b) {
            unsigned v = row[b];
            while (v) {
                const int bit = std::countl_zero(static_cast<std::uint8_t>(v));
                const int c = 8 * b + bit;
                // Bits past the width must be filtered out, since Invert complements whole bytes
                // and so can set padding. With a width of 10, the second byte covers columns 8 to
                // 15 and only 8 and 9 are passed on.
                if (c < w) fn(r, c);
                // Clearing the bit just handled ends the loop after as many rounds as the byte has
                // set bits.
                v &= ~(0x80u >> bit);
            }
        }
    }
}

// Mirrors the bits of a byte through a table built on the first call; 0x16 (00010110) becomes 0x68
// (01101000).
std::uint8_t ReverseBits(std::uint8_t v) {
    static const auto table = [] {
        std::array<std::uint8_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned r = 0;
            for (int k = 0; k < 8; ++k)
                if (i & (1u << k)) r |= 0x80u >> k;
            t[i] = static_cast<std::uint8_t>(r);
        }
        return t;
    }();
    return table[v];
}

// Brings a finite angle into (-180, 180]: 270 becomes -90 and -180 becomes 180. Multiples of 90
// stay exact, which the equality tests in Rotate and RotateImage depend on.
double Fold(double angle) {
    angle = std::fmod(angle, 360.0);
    while (angle > 180) angle -= 360;
    while (angle <= -180) angle += 360;
    return angle;
}

}  // namespace

// Source pixel (r, c) lands in row w - 1 - c, column r, so the top right corner becomes the top
// left one. Only set bits are written for bilevel images, which relies on AllocImage having
// cleared the block.
int RotateQuarterLeft(RasterImage* result, const RasterImage* source) {
    if (!result || result == source || !QuarterTurnable(source)) return kImageBadArgument;
    const int w = GetImageWidth(source), h = GetImageHeight(source);
    int rc = AllocLike(result, source, w, h);
    if (rc != kImageOk) return rc;
    if (GetImageType(source) == kImageBilevel) {
        ForEachSetBit(source, [&](int r, int c) { SetBit(GetImageRow(result, w - 1 - c), r); });
    } else {
        for (int r = 0; r < h; ++r) {
            const std::uint8_t* row = GetImageRow(source, r);
            for (int c = 0; c < w; ++c) GetImageRow(result, w - 1 - c)[r] = row[c];
        }
    }
    // The shift is where the source's origin ends up: the left edge, w rows down.
    UpdatePlacement(source, result, 0, w, kPi / 2);
    return kImageOk;
}

// The mirror case of RotateQuarterLeft: (r, c) goes to row c, column h - 1 - r, and the source's
// origin moves to the right edge, hence the shift (h, 0).
int RotateQuarterRight(RasterImage* result, const RasterImage* source) {
    if (!result || result == source || !QuarterTurnable(source)) return kImageBadArgument;
    const int w = GetImageWidth(source), h = GetImageHeight(source);
    int rc = AllocLike(result, source, w, h);
    if (rc != kImageOk) return rc;
    if (GetImageType(source) == kImageBilevel) {
        ForEachSetBit(source, [&](int r, int c) { SetBit(GetImageRow(result, c), h - 1 - r); });
    } else {
        for (int r = 0; r < h; ++r) {
            const std::uint8_t* row = GetImageRow(source, r);
            for (int c = 0; c < w; ++c) GetImageRow(result, c)[h - 1 - r] = row[c];
        }
    }
    UpdatePlacement(source, result, h, 0, -kPi / 2);
    return kImageOk;
}

int RotateHalfTurn(RasterImage* result, const RasterImage* source) {
    if (!result || result == source || !QuarterTurnable(source)) return kImageBadArgument;
    const int w = GetImageWidth(source), h = GetImageHeight(source);
    int rc = AllocLike(result, source, h, w);
    if (rc != kImageOk) return rc;
    const bool bilevel = GetImageType(source) == kImageBilevel;
    for (int r = 0; r < h; ++r) {
        const std::uint8_t* src = GetImageRow(source, r);
        std::uint8_t* dst = GetImageRow(result, h - 1 - r);
        if (!bilevel) {
            // Row r is written to row h - 1 - r, so reversing the columns as well completes the
            // half turn.
            for (int c = 0; c < w; ++c) dst[w - 1 - c] = src[c];
        } else if (w % 8 == 0) {
            const int bytes = w / 8;
            // With a width divisible by 8 there is no padding inside the last byte, so reversing
            // the byte order and the bits of each byte mirrors the row. Other widths would end up
            // misaligned and go bit by bit.
            for (int b = 0; b < bytes; ++b) dst[bytes - 1 - b] = ReverseBits(src[b]);
        } else {
            for (int c = 0; c < w; ++c)
                if (GetBit(src, c)) SetBit(dst, w - 1 - c);
        }
    }
    UpdatePlacement(source, result, w, h, kPi);
    return kImageOk;
}

int RotateBilevelForward(RasterImage* result, const RasterImage* source, double angle) {
    if (!result || result == source || GetImageType(source) != kImageBilevel) return kImageBadArgument;
    const double theta = angle * kDegreesToRadians;
    const double c = std::cos(theta), s = std::sin(theta);
    const int w = GetImageWidth(source), h = GetImageHeight(source);
    // The sides of the box that encloses the turned page, rounded to whole pixels. They stay
    // doubles until the range check below, because converting an out-of-range double to int is
    // undefined.
    const double wr = std::trunc(h * std::fabs(s) + w * std::fabs(c) + 0.5);
    const double hr = std::trunc(w * std::fabs(s) + h * std::fabs(c) + 0.5);
    if (wr == w && hr == h) return CopyImage(result, source);
    if (wr > 0x7FFFFFFF || hr > 0x7FFFFFFF) return kImageNoMemory;
    const int w2 = static_cast<int>(wr), h2 = static_cast<int>(hr);
    int rc = AllocLike(result, source, h2, w2);
    if (rc != kImageOk) return rc;
    const double halfW = w / 2.0, halfH = h / 2.0, halfW2 = w2 / 2.0, halfH2 = h2 / 2.0;
    ForEachSetBit(source, [&](int r, int col) {
        // Coordinates are taken relative to the source's centre, turned, then moved to the
        // result's centre. Truncation goes towards zero, so a position between -1 and 0 counts as
        // column or row 0.
        const double rr = r - halfH, cc = col - halfW;
        const double x = std::trunc(c * cc + s * rr + halfW2);
        const double y = std::trunc(c * rr - s * cc + halfH2);
        if (x >= 0 && x < w2 && y >= 0 && y < h2)
            SetBit(GetImageRow(result, static_cast<int>(y)), static_cast<int>(x));
    });
    // The shift is the same mapping applied to the source's origin, row 0 and column 0; it must
    // change together with the formulas in the loop.
    UpdatePlacement(source, result, halfW2 - c * halfW - s * halfH, halfH2 - c * halfH + s * halfW, theta);
    return kImageOk;
}

int RotateResample(RasterImage* result, const RasterImage* source, double angle, bool whiteFill) {
    const int type = GetImageType(source);
    if (!result || result == source) return kImageBadArgument;
    if (type != kImageBilevel && type != kImageGrey) {
        Diagnostic("Rotate", 1, "Image type not supported");
        return kImageBadArgument;
    }
    const double theta = angle * kDegreesToRadians;
    const double c = std::cos(theta), s = std::sin(theta);
    const int w = GetImageWidth(source), h = GetImageHeight(source);
    const double nr = std::trunc(w * std::fabs(s) + h * std::fabs(c) + 0.5);
    const double er = std::trunc(h * std::fabs(s) + w * std::fabs(c) + 0.5);
    if (nr > 0x7FFFFFFF || er > 0x7FFFFFFF) return kImageNoMemory;
    const int n = static_cast<int>(nr), e = static_cast<int>(er);
    int rc = AllocLike(result, source, n, e);
    if (rc != kImageOk) return rc;
    // The centres are whole pixels here, unlike the halves in RotateBilevelForward, and the
    // placement below uses the same rounded values.
    const int w2 = w / 2, h2 = h / 2, n2 = n / 2, e2 = e / 2;
    const bool bilevel = type == kImageBilevel;
    for (int i = 0; i < n; ++i) {
        const double wo = i - n2;
        std::uint8_t* dst = GetImageRow(result, i);
        for (int j = 0; j < e; ++j) {
            const double b = j - e2;
            // The inverse mapping: it finds the source pixel for result pixel (i, j), so each
            // result pixel gets exactly one value, either a source pixel or the fill.
            const double sc = std::trunc(w2 + c * b + s * wo + 0.5);
            const double sr = std::trunc(h2 + c * wo - s * b + 0.5);
            const bool inside = sc >= 0 && sc < w && sr >= 0 && sr < h;
            if (bilevel) {
                // A set bit is black, so the fill outside the source is the opposite of whiteFill,
                // while grey uses 255 or 0.
                const bool set = inside
                                     ? GetBit(GetImageRow(source, static_cast<int>(sr)), static_cast<int>(sc))
                                     : !whiteFill;
                if (set) SetBit(dst, j);
            } else {
                dst[j] = inside ? GetImageRow(source, static_cast<int>(sr))[static_cast<int>(sc)]
                                : (whiteFill ? 255 : 0);
            }
        }
    }
    // The pixels turn clockwise: the placement records a turn by -theta.
    UpdatePlacement(source, result, e2 - w2 * c + h2 * s, n2 - h2 * c - w2 * s, -theta);
    return kImageOk;
}

int Rotate(RasterImage* result, const RasterImage* source, double angle, bool whiteFill) {
    Diagnostic("Rotate", 3, "Rotation d'image d'un angle = %f", angle);
    // Infinite and NaN angles must stop here, as Fold would give NaN and match none of the exact
    // cases.
    if (!result || IsEmpty(source) || !std::isfinite(angle)) return kImageBadArgument;
    angle = Fold(angle);
    if (angle == -90) return RotateQuarterRight(result, source);
    if (angle == 90) return RotateQuarterLeft(result, source);
    if (angle == 180) return RotateHalfTurn(result, source);
    if (angle == 0) return CopyImage(result, source);
    if (whiteFill && GetImageType(source) == kImageBilevel)
        return RotateBilevelForward(result, source, angle);
    return RotateResample(result, source, angle, whiteFill);
}

// The turn is built in a local record, so IMAGE is unchanged on failure. Every failure is answered
// as -1, a bad argument included.
int RotateImage(RasterImage* image, double angle) {
    RasterImage turned;
    if (Rotate(&turned, image, angle, true) != kImageOk) {
        ReleaseImageData(&turned);
        return kImageNoMemory;
    }
    ReplaceImage(image, &turned);
    const double folded = Fold(angle);
    if (folded == 90 || folded == -90) {
        BITMAPINFOHEADER* h = GetImageHeader(image);
        std::swap(h->biXPelsPerMeter, h->biYPelsPerMeter);
    }
    return kImageOk;
}

// ---- three-shear turn in place

std::uint32_t DibRowPaddingMask(int width, int bitsPerPixel) {
    const std::int64_t pixelBits = static_cast<std::int64_t>(width) * bitsPerPixel;
    const std::int64_t rowBits = DibStride(width, bitsPerPixel) * 8;
    const std::int64_t inLastWord = pixelBits - (rowBits - 32);
    return inLastWord >= 32 ? 0u : (0xFFFFFFFFu >> inLastWord);
}

namespace {

// 8 bits of ROW from bit position P on; bits outside [0, PIXELBITS) read as set.
std::uint8_t Extract8(const std::uint8_t* row, std::int64_t p, std::int64_t pixelBits) {
    if (p >= 0 && p + 8 <= pixelBits) {
        const std::int64_t b = p >> 3;
        const int s = static_cast<int>(p & 7);
        // An aligned read returns early, since row[b + 1] may lie past the row's end.
        if (s == 0) return row[b];
        return static_cast<std::uint8_t>((row[b] << s) | (row[b + 1] >> (8 - s)));
    }
    unsigned v = 0;
    for (int k = 0; k < 8; ++k) {
        const std::int64_t q = p + k;
        const bool bit = q < 0 || q >= pixelBits || ((row[q >> 3] >> (7 - (q & 7))) & 1);
        v = (v << 1) | (bit ? 1u : 0u);
    }
    return static_cast<std::uint8_t>(v);
}

}  // namespace

void ShiftDibRow(std::uint8_t* row, int shift, int bitsPerPixel, int rowBytes, std::uint32_t paddingMask) {
    if (rowBytes <= 0 || shift == 0) return;
    // The pixel width is recovered from the mask: 4 bytes with 22 padding bits hold 10 pixel bits.
    const std::int64_t pixelBits = static_cast<std::int64_t>(rowBytes) * 8 - std::popcount(paddingMask);
    if (bitsPerPixel < 8) {
        // Each new byte draws on bits that may already have been overwritten, so the reads come
        // from a copy. For a shift of 3 at 1 bit per pixel, byte 0 starts at bit -3: three set
        // bits, then old bits 0 to 4.
        std::vector<std::uint8_t> old(row, row + rowBytes);
        const std::int64_t s = static_cast<std::int64_t>(shift) * bitsPerPixel;
        for (int i = 0; i < rowBytes; ++i) row[i] = Extract8(old.data(), std::int64_t{8} * i - s, pixelBits);
        // the padding bits are set
        for (std::int64_t k = pixelBits; k < std::int64_t{8} * rowBytes; ++k)
            row[k >> 3] = static_cast<std::uint8_t>(row[k >> 3] | (0x80u >> (k & 7)));
        return;
    }
    const std::int64_t pixelBytes = pixelBits / 8;
    const std::int64_t s = static_cast<std::int64_t>(shift) * (bitsPerPixel / 8);
    // A shift of the whole row or more leaves no pixel, and ruling it out keeps the byte counts
    // below positive.
    if (s >= pixelBytes || -s >= pixelBytes) {
        std::memset(row, 0, static_cast<std::size_t>(pixelBytes));
    } else if (s > 0) {
        std::memmove(row + s, row, static_cast<std::size_t>(pixelBytes - s));
        std::memset(row, 0, static_cast<std::size_t>(s));
    } else if (s < 0) {
        // Here s is negative: at 24 bits a shift of -2 gives s = -6, so the bytes from 6 on move
        // to the start and the last 6 are cleared. The ranges can overlap, hence memmove.
        std::memmove(row, row - s, static_cast<std::size_t>(pixelBytes + s));
        std::memset(row + pixelBytes + s, 0, static_cast<std::size_t>(-s));
    }
    std::memset(row + pixelBytes, 0, static_cast<std::size_t>(rowBytes - pixelBytes));
}

void ShiftDibColumn(std::uint8_t* bits, int column, int shift, int bitsPerPixel, int rows, int rowBytes) {
    if (shift == 0 || rows <= 0) return;
    auto rowAt = [&](int k) { return bits + static_cast<std::ptrdiff_t>(k) * rowBytes; };
    if (bitsPerPixel < 8) {
        const std::int64_t bit = static_cast<std::int64_t>(column) * bitsPerPixel;
        const std::int64_t byte = bit >> 3;
        // Selects one pixel inside its byte: column 10 at 1 bit gives 0x20 in byte 1, column 3 at
        // 4 bits gives 0x0F in byte 1.
        const unsigned mask = ((0xFFu << (8 - bitsPerPixel)) & 0xFF) >> (bit & 7);
        auto move = [&](int to, int from) {
            std::uint8_t& d = rowAt(to)[byte];
            const unsigned v = (from >= 0 && from < rows) ? (rowAt(from)[byte] & mask) : mask;
            d = static_cast<std::uint8_t>((d & ~mask) | v);
        };
        // The column is moved in place, so the order matters: for a positive shift the highest row
        // goes first, and each source row is read before it is overwritten. A negative shift needs
        // the reverse.
        if (shift > 0)
            for (int k = rows - 1; k >= 0; --k) move(k, k - shift);
        else
            for (int k = 0; k < rows; ++k) move(k, k - shift);
        return;
    }
    const int bytes = bitsPerPixel / 8;
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(column) * bytes;
    auto move = [&](int to, int from) {
        std::uint8_t* d = rowAt(to) + at;
        if (from >= 0 && from < rows)
            std::memcpy(d, rowAt(from) + at, static_cast<std::size_t>(bytes));
        else
            std::memset(d, 0, static_cast<std::size_t>(bytes));
    };
    if (shift > 0)
        for (int k = rows - 1; k >= 0; --k) move(k, k - shift);
    else
        for (int k = 0; k < rows; ++k) move(k, k - shift);
}

int ShearRotateInPlace(RasterImage* image, double angle, int enable) {
    if (!enable || IsEmpty(image) || !std::isfinite(angle)) return 0;
    const double theta = angle * kShearDegreesToRadians;
    // A turn is split into a row shear by -tan(theta / 2), a column shear by sin(theta) and the
    // same row shear again. Each step only shifts whole rows or columns, so no second bitmap is
    // needed.
    const double t = -std::tan(theta / 2);
    const double s = std::sin(theta);
    const int w = GetImageWidth(image), h = GetImageHeight(image), bpp = GetImageBitCount(image);
    const int rowBytes = static_cast<int>(image->stride);
    const std::uint32_t mask = DibRowPaddingMask(w, bpp);
    auto shearRows = [&] {
        for (int k = 0; k < h; ++k) {
            // Row k counts from the bottom and row h / 2 stays put. At 2 degrees and h = 1000, the
            // bottom row gets trunc(-8.73 + 0.5) = -8 and moves left, while the top row moves
            // right by 9.
            const double v = std::trunc(t * (h / 2 - k) + 0.5);
            // The tangent grows without bound near 180 degrees, so the shift is limited to the
            // width before the conversion to int; a shift by w already empties the row.
            if (std::fabs(v) > w) {
                ShiftDibRow(image->bits + static_cast<std::ptrdiff_t>(k) * rowBytes, v > 0 ? w : -w, bpp,
                            rowBytes, mask);
            } else {
                ShiftDibRow(image->bits + static_cast<std::ptrdiff_t>(k) * rowBytes, static_cast<int>(v), bpp,
                            rowBytes, mask);
            }
        }
    };
    shearRows();
    for (int x = 0; x < w; ++x) {
        // Columns left of the middle move up and those right of it move down, which with the row
        // shears makes the turn clockwise. At 2 degrees and w = 800, column 0 rises by 14 rows.
        double v = std::trunc(s * (w / 2 - x) + 0.5);
        if (std::fabs(v) > h) v = v > 0 ? h : -h;
        ShiftDibColumn(image->bits, x, static_cast<int>(v), bpp, h, rowBytes);
    }
    shearRows();
    return 1;
}

}  // namespace ly
