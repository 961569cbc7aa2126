/*
 * Builds, loads, converts and measures images held through a one-pointer cell. CreateImageHandle
 * and LoadPageHandle allocate the cell and pass their result through NormalizeBilevelHandle; the
 * later operations change the image in place behind the same cell, and FreeImageHandle releases
 * both. A cell may be empty, so the operations test HasImage before touching the image. The
 * resolution functions share one header field that can hold either of two encodings, and
 * PelsPerMetreToDpi is where they are told apart.
 */
#include "images/image_handles.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "images/grey_levels.h"
#include "images/image_files.h"
#include "images/rotation.h"

namespace ly {

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kInchesPerMetre = 39.37007874015748;
// The raster library's factor between dots per inch and its stored pixels per metre.
constexpr long kLibraryPelsPerDpi = 39;

// Tests cell, image and bitmap in that order, since each pointer is read through the one before.
bool HasImage(ImageHandle handle) { return handle && *handle && (*handle)->dib; }

// The nothrow form gives null when memory runs out, which callers turn into a result code instead
// of an exception.
ImageHandle NewCell() { return new (std::nothrow) RasterImage*(nullptr); }

// Limits V before the cast, because converting an out-of-range double to an integer is undefined.
// The comparisons are negated so that NaN, which fails both, ends at the lower limit.
long ClampToLong(double v) {
    if (!(v > std::numeric_limits<LONG>::min())) return std::numeric_limits<LONG>::min();
    if (!(v < std::numeric_limits<LONG>::max())) return std::numeric_limits<LONG>::max();
    return static_cast<long>(v);
}

}  // namespace

int GetDibPaletteSize(const BITMAPINFOHEADER* header) {
    if (!header) return 0;
    if (header->biClrUsed != 0) return static_cast<int>(header->biClrUsed);
    switch (header->biBitCount) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

// When no image can be made, the empty cell stays allocated in *OUT and the caller still has to
// release it with FreeImageHandle.
int CreateImageHandle(int height, int width, const BITMAPINFOHEADER* header, ImageHandle* out) {
    if (!out) return kImageNoMemory;
    *out = NewCell();
    if (!*out) return kImageNoMemory;
    RasterImage* image = nullptr;
    if (header) {
        const int entries = GetDibPaletteSize(header);
        if (entries <= 256) {
            // In a packed DIB the palette follows the header at biSize bytes, not at sizeof, so
            // longer header versions work too; the rows follow the last palette entry.
            const auto* palette = reinterpret_cast<const RGBQUAD*>(
                reinterpret_cast<const std::uint8_t*>(header) + header->biSize);
            const auto* bits = reinterpret_cast<const std::uint8_t*>(palette + entries);
            image = ImageFromDibParts(header, entries > 0 ? palette : nullptr, bits);
        }
    } else {
        image = NewBilevelImage(height, width);
    }
    if (!image) return kImageNoMemory;
    **out = image;
    return NormalizeBilevelHandle(*out, nullptr);
}

int LoadPageHandle(const char* path, int page, ImageHandle* out) {
    if (!out) return kImageNoMemory;
    *out = NewCell();
    if (!*out) return kImageNoMemory;
    if (!path) return kImageOk;
    // This probe separates a file that cannot be opened (-1) from one that opens but is no TIFF
    // file (kImageNotReadable).
    if (!std::ifstream(path, std::ios::binary)) return kImageNoMemory;
    ImageShell* list = OpenTiffFile(path, false);
    if (!list) return kImageNotReadable;
    int rc = kImageNoSuchPage;
    // Pages count from 1 and list entries from 0, so page 1 is entry 0. RC keeps kImageNoSuchPage
    // when there is no such entry.
    if (const RasterImage* source = GetImageAt(list, page - 1)) {
        **out = CropImage(source, 0, 0, GetImageWidth(source), GetImageHeight(source));
        rc = **out ? NormalizeBilevelHandle(*out, nullptr) : kImageNoMemory;
    }
    // The cell holds a full-size crop, a copy of its own, so the list can go with all its pages.
    FreeImageList(list);
    return rc;
}

int NormalizeBilevelHandle(ImageHandle handle, ImageHandle other) {
    if (!HasImage(handle)) return kImageNoMemory;
    RasterImage* image = *handle;
    // With a usable OTHER only colours are copied: the bits stay as they are and the majority test
    // below is not reached.
    if (HasImage(other)) {
        RGBQUAD* to = GetImagePalette(image);
        const RGBQUAD* from = GetImagePalette(*other);
        if (to && from && GetImagePaletteSize(image) >= 2 && GetImagePaletteSize(*other) >= 2) {
            to[0] = from[0];
            to[1] = from[1];
        }
        return kImageOk;
    }
    if (GetImageBitCount(image) != 1) return kImageOk;
    // A text page with 5% set bits is inverted to 95%. A second call then finds the ratio above
    // 0.5 and leaves the bits alone; exactly 0.5 is not inverted either.
    if (SetBitRatio(image) < 0.5) Invert(image);
    RGBQUAD* palette = GetImagePalette(image);
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
    return kImageOk;
}

int ThresholdImageHandle(ImageHandle handle, int level) {
    if (!HasImage(handle)) return kImageNoMemory;
    // Read before MakeBilevel, since afterwards the bit count no longer tells a converted image
    // from one that was bilevel already.
    const bool wasBilevel = GetImageBitCount(*handle) == 1;
    if (MakeBilevel(*handle, level) != kImageOk) return kImageNoMemory;
    if (!wasBilevel) return NormalizeBilevelHandle(handle, nullptr);
    return kImageOk;
}

int InvertImageHandle(ImageHandle handle) {
    if (!HasImage(handle)) return kImageNoMemory;
    return InvertImage(*handle) == kImageOk ? kImageOk : kImageNoMemory;
}

int RotateImageHandle(ImageHandle handle, double angle, int method) {
    if (!HasImage(handle)) return kImageNoMemory;
    RasterImage* image = *handle;
    if (method != 0) {
        // The library turns counter-clockwise with white (clear) fill, in its own sense.
        InvertImage(image);
        // Turns the clockwise angle into a counter-clockwise one and drops its fraction: 90.7
        // becomes 360 - 90 = 270.
        const int rc = RotateImage(image, 360.0 - std::trunc(angle));
        // Comes before RC is tested, so that a failed turn also gets its original bits back.
        InvertImage(image);
        return rc == kImageOk ? kImageOk : kImageNoMemory;
    }
    ShearRotateInPlace(image, angle, 1);
    return kImageOk;
}

const BITMAPINFOHEADER* GetHandleHeader(ImageHandle handle) {
    return HasImage(handle) ? GetImageHeader(*handle) : nullptr;
}

std::uint8_t* GetHandleBits(ImageHandle handle) { return HasImage(handle) ? GetImageBits(*handle) : nullptr; }

bool IsImageHandleValid(ImageHandle handle) { return HasImage(handle); }

// Takes the address of the caller's variable so that it can be nulled; a second call then returns
// at the first test.
void FreeImageHandle(ImageHandle* handle) {
    if (!handle || !*handle) return;
    FreeImage(**handle);
    delete *handle;
    *handle = nullptr;
}

// ---- resolution

int GetHandleResolutionInfo(ImageHandle handle, long* xNumerator, long* xDenominator, long* yNumerator,
                            long* yDenominator, int* unit) {
    // Reports the stored number unconverted: an image kept at 300 dots per inch in the library's
    // form gives 11700. Output pointers may be null.
    const BITMAPINFOHEADER* h = GetHandleHeader(handle);
    if (!h) return kImageNoMemory;
    if (xNumerator) *xNumerator = h->biXPelsPerMeter;
    if (xDenominator) *xDenominator = 1;
    if (yNumerator) *yNumerator = h->biYPelsPerMeter;
    if (yDenominator) *yDenominator = 1;
    if (unit) *unit = 2;
    return kImageOk;
}

int SetHandleResolution(ImageHandle handle, long xNumerator, long xDenominator, long yNumerator,
                        long yDenominator, int unit) {
    if (!HasImage(handle)) return kImageNoMemory;
    if (xDenominator == 0 || yDenominator == 0) return kImageBadArgument;
    // For 300/1 per inch, 300 x 39.37 = 11811.02 is stored as 11811, a true metric value rather
    // than the library's 11700.
    if (unit == 3) {
        SetImageXPelsPerMeter(*handle,
                              ClampToLong(static_cast<double>(xNumerator / xDenominator) * kInchesPerMetre));
        SetImageYPelsPerMeter(*handle,
                              ClampToLong(static_cast<double>(yNumerator / yDenominator) * kInchesPerMetre));
    } else if (unit == 2) {
        SetImageXPelsPerMeter(*handle, xNumerator / xDenominator);
        SetImageYPelsPerMeter(*handle, yNumerator / yDenominator);
    }
    return kImageOk;
}

// 11700 is 300 x 39 and gives exactly 300; 11811 is no multiple of 39 and gives 11811 x 0.0254 =
// 299.9994. Zero and negative values take the metric path.
double PelsPerMetreToDpi(long pelsPerMetre) {
    if (pelsPerMetre > 0 && pelsPerMetre % kLibraryPelsPerDpi == 0)
        return static_cast<double>(pelsPerMetre / kLibraryPelsPerDpi);
    return static_cast<double>(pelsPerMetre) * kMetresPerInch;
}

int WholeDotsPerInch(long pelsPerMetre) {
    return static_cast<int>(std::lround(PelsPerMetreToDpi(pelsPerMetre)));
}

// Goes through dots per inch to undo the factor 39: a stored 11700 becomes 300 and then about
// 11811.
double TruePelsPerMetre(long pelsPerMetre) { return PelsPerMetreToDpi(pelsPerMetre) * kInchesPerMetre; }

// Although it reads, it may change the image's header: 11811 reads as 299.9994, differs from the
// rounded 300 and is rewritten, while 11700 reads as exactly 300 and is left alone.
HandleDpi GetHandleResolution(ImageHandle handle) {
    long xn = 0, xd = 1, yn = 0, yd = 1;
    int unit = 0;
    if (GetHandleResolutionInfo(handle, &xn, &xd, &yn, &yd, &unit) != kImageOk) return {};
    auto toDpi = [](long numerator) {
        // Unit 2 (per metre) is the only unit the info reports.
        double dpi = PelsPerMetreToDpi(numerator);
        // Values above 7000 are taken as hundredths, so 30000 becomes 300. The clamp below keeps
        // the rounded value within the range of int.
        if (dpi > 7000) dpi *= 0.01;
        return static_cast<int>(std::lround(std::clamp(dpi, -1e9, 1e9)));
    };
    const HandleDpi dpi{toDpi(xn), toDpi(yn)};
    // Stored back in the library's own form, which reads back as the same whole values and is
    // what the files are written with.
    if (PelsPerMetreToDpi(xn) != dpi.x) SetImageXDpi(*handle, dpi.x);
    if (PelsPerMetreToDpi(yn) != dpi.y) SetImageYDpi(*handle, dpi.y);
    return dpi;
}

// Gives the true metric value, cut to a whole number: 300 becomes 11811, not the library's 11700.
long DpiToPelsPerMetre(double dpi) { return ClampToLong(dpi * kInchesPerMetre); }

}  // namespace ly
