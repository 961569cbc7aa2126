/*
 * Creates, copies, crops, fills and inverts page images stored as device-independent bitmaps. A
 * record owns one block holding a 40-byte header, the palette and the rows from the bottom up, and
 * its other pointers lead into that block. AllocImage lays the block out, and the functions that
 * make images then fill it, reaching rows through GetImageRow, which counts from the top of the
 * page. A list owns the records that PutInShell moves into it. Errors and diagnostics go to
 * callbacks that can be replaced at run time.
 */
#include "images/raster_image.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "images/raster_internal.h"

namespace ly {

namespace {

// Number of allocations that may still succeed; -1 means no limit. With 2, two requests pass and
// the following ones fail until the value is set again, because the count stays at 0.
std::atomic<int> g_allocBudget{-1};

bool TakeAllocation() {
    int budget = g_allocBudget.load();
    while (budget >= 0) {
        if (budget == 0) return false;
        // A failed exchange reloads budget with the current value, so the loop tests again for 0
        // and for a limit lifted by another thread.
        if (g_allocBudget.compare_exchange_weak(budget, budget - 1)) return true;
    }
    return true;
}

void DefaultError(const char* label, const char* format, va_list args) {
    if (label) std::fprintf(stderr, "%s: ", label);
    std::vfprintf(stderr, format, args);
    // The full stop is added here, so messages are passed without one.
    std::fprintf(stderr, ".\n");
}

void DefaultDiagnostic(const char* label, int level, const char* format, va_list args) {
    const char* prefix = level == 1 ? "**** " : level == 2 ? " *** " : level == 3 ? "  ** " : "   * ";
    std::fputs(prefix, stderr);
    if (label) std::fprintf(stderr, "%s: ", label);
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, ".\n");
}

// Neither pointer is ever null, since the setters put the default in place of null; the reporting
// functions therefore call them without a test.
std::atomic<ImageErrorCallback> g_errorCallback{&DefaultError};
std::atomic<ImageDiagnosticCallback> g_diagnosticCallback{&DefaultDiagnostic};

// Both tables are indexed by the image type, 0 to 4, and must keep the same order.
constexpr int kPaletteOfType[5] = {2, 256, 0, 256, 16};
constexpr int kBitsOfType[5] = {1, 8, 24, 8, 4};

int TypeOfDepth(int depth) {
    switch (depth) {
        case 1:
            return kImageBilevel;
        case 4:
            return kImageGrey16;
        case 8:
            // Depth alone cannot tell grey from colour at 8 bits. AllocImage gives both types the
            // same grey ramp, and GetImageType decides later from the palette entries.
            return kImagePalette;
        case 24:
            return kImageColour;
        default:
            return -1;
    }
}

// The plain sum, 0 to 765, is enough to tell which of two palette entries is darker.
int Brightness(const RGBQUAD& q) { return q.rgbBlue + q.rgbGreen + q.rgbRed; }

}  // namespace

// ---- internal helpers shared by the library's files

void* ImageAlloc(std::size_t bytes, bool zero) {
    if (!TakeAllocation()) return nullptr;
    // A request for 0 bytes becomes 1, so that a null result always means failure.
    return zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
}

void* ImageRealloc(void* block, std::size_t bytes) {
    // On failure the old block remains valid and still belongs to the caller, as with realloc
    // itself.
    if (!TakeAllocation()) return nullptr;
    return std::realloc(block, bytes ? bytes : 1);
}

void ImageFree(void* block) { std::free(block); }

void CopyResolutionWholeDpi(RasterImage* destination, const RasterImage* source) {
    // The value passes through whole dots per inch, so it can drop slightly: 11811 per metre reads
    // as 302 and is stored as 11778. Copying that again changes nothing more.
    SetImageXDpi(destination, GetImageXDpi(source));
    SetImageYDpi(destination, GetImageYDpi(source));
}

bool IsEmpty(const RasterImage* image) { return !image || !image->dib; }

void SetBit(std::uint8_t* row, int column) {
    // Column 10 sets 0x20 in byte 1.
    row[column >> 3] = static_cast<std::uint8_t>(row[column >> 3] | (0x80u >> (column & 7)));
}

bool GetBit(const std::uint8_t* row, int column) { return (row[column >> 3] >> (7 - (column & 7))) & 1; }

// ---- records

void SetImageAllocFailureAfter(int n) { g_allocBudget.store(n < 0 ? -1 : n); }

int AllocImage(RasterImage* image, int height, int width, int type) {
    if (!image || type < 0 || type > 4 || height < 1 || width < 1) return kImageBadArgument;
    // The record must be initialised before the call, because the block it holds is freed here.
    // Bad arguments leave it untouched, but after a memory failure the old image is gone and the
    // record is empty.
    ReleaseImageData(image);
    *image = RasterImage{};
    const int bpp = kBitsOfType[type];
    const int entries = kPaletteOfType[type];
    const std::int64_t stride = DibStride(width, bpp);
    const std::int64_t pixels = stride * height;
    // A bilevel image of 50 rows with a stride of 16 takes 40 + 8 + 800 = 848 bytes. The sum is
    // made in 64 bits and compared with the limit before it is narrowed.
    const std::int64_t total = 40 + 4 * entries + pixels;
    if (total > static_cast<std::int64_t>(kMaxImageBytes)) return kImageNoMemory;
    // Zeroed memory makes a new bilevel image white, since palette entry 0 is white, and keeps the
    // padding at the row ends 0.
    auto* block = static_cast<std::uint8_t*>(ImageAlloc(static_cast<std::size_t>(total), true));
    if (!block) return kImageNoMemory;
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(block);
    h->biSize = 40;
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = static_cast<WORD>(bpp);
    h->biCompression = 0;
    h->biSizeImage = static_cast<DWORD>(pixels);
    h->biXPelsPerMeter = kDefaultPelsPerMeter;
    h->biYPelsPerMeter = kDefaultPelsPerMeter;
    h->biClrUsed = static_cast<DWORD>(entries);
    h->biClrImportant = static_cast<DWORD>(entries);
    auto* palette = reinterpret_cast<RGBQUAD*>(block + 40);
    if (type == kImageBilevel) {
        palette[0] = RGBQUAD{255, 255, 255, 0};
        palette[1] = RGBQUAD{0, 0, 0, 0};
    } else if (type == kImageGrey || type == kImagePalette) {
        for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    } else if (type == kImageGrey16) {
        // The factor 17 spreads 0 to 15 evenly over 0 to 255.
        for (int i = 0; i < 16; ++i) palette[i] = RGBQUAD{BYTE(17 * i), BYTE(17 * i), BYTE(17 * i), 0};
    }
    image->dib = block;
    image->bits = block + 40 + 4 * entries;
    image->stride = static_cast<std::uint32_t>(stride);
    // The top row of the page is the last one in memory.
    image->top = image->bits + (height - 1) * stride;
    return kImageOk;
}

RasterImage* NewEmptyImage() {
    void* p = ImageAlloc(sizeof(RasterImage), false);
    // The record is constructed in raw memory, so it must be released with FreeImage and not with
    // delete.
    return p ? new (p) RasterImage{} : nullptr;
}

RasterImage* NewBilevelImage(int height, int width) {
    RasterImage* image = NewEmptyImage();
    if (!image) return nullptr;
    if (AllocImage(image, height, width, kImageBilevel) != kImageOk) {
        FreeImage(image);
        return nullptr;
    }
    return image;
}

void ReleaseImageData(RasterImage* image) {
    if (!image) return;
    // Only the pixel block goes; the record itself and its placement values remain. Clearing the
    // pointers makes a second call harmless.
    ImageFree(image->dib);
    image->dib = nullptr;
    image->bits = nullptr;
    image->top = nullptr;
    image->stride = 0;
}

void FreeImage(RasterImage* image) {
    if (!image) return;
    ReleaseImageData(image);
    image->~RasterImage();
    ImageFree(image);
}

int CopyImage(RasterImage* destination, const RasterImage* source) {
    // Copying onto itself is refused because AllocImage would free the source before it is read.
    if (!destination || IsEmpty(source) || destination == source) return kImageBadArgument;
    const int type = GetImageType(source);
    if (type < 0) return kImageBadArgument;
    int rc = AllocImage(destination, GetImageHeight(source), GetImageWidth(source), type);
    if (rc != kImageOk) return rc;
    // One copy covers all rows and relies on both images having the same stride, which follows
    // from equal width and depth.
    std::memcpy(destination->bits, source->bits,
                static_cast<std::size_t>(source->stride) * static_cast<std::size_t>(GetImageHeight(source)));
    CopyResolutionWholeDpi(destination, source);
    if (GetImageBitCount(source) <= 8) {
        // Replaces the default ramp from AllocImage with the source's own colours, limited to the
        // smaller of the two palettes.
        const int n = std::min(GetImagePaletteSize(source), GetImagePaletteSize(destination));
        std::memcpy(GetImagePalette(destination), GetImagePalette(source), static_cast<std::size_t>(n) * 4);
    }
    destination->x = source->x;
    destination->y = source->y;
    destination->angle = source->angle;
    destination->reserved = source->reserved;
    return kImageOk;
}

void ReplaceImage(RasterImage* target, RasterImage* fresh) {
    // The pixel block changes owner without being copied. FRESH ends up empty but allocated, so
    // its owner still frees the record, and the block is not freed twice.
    if (!target || !fresh || target == fresh) return;
    ReleaseImageData(target);
    *target = *fresh;
    *fresh = RasterImage{};
}

// ---- accessors

int GetImageSize(const RasterImage* image, int* width, int* height) {
    const int w = GetImageWidth(image), h = GetImageHeight(image);
    if (width) *width = w;
    if (height) *height = h;
    return h;
}

std::uint8_t* GetImageBits(const RasterImage* image) { return image ? image->bits : nullptr; }

BITMAPINFOHEADER* GetImageHeader(const RasterImage* image) {
    return IsEmpty(image) ? nullptr : reinterpret_cast<BITMAPINFOHEADER*>(image->dib);
}

int GetImagePaletteSize(const RasterImage* image) {
    const BITMAPINFOHEADER* h = GetImageHeader(image);
    if (!h) return 0;
    // The count comes from the gap between header and pixels, not from biClrUsed: a pixel offset
    // of 1064 less 40 leaves 1024 bytes, or 256 entries, and a 24-bit image has 0.
    return static_cast<int>((image->bits - image->dib - h->biSize) / 4);
}

RGBQUAD* GetImagePalette(const RasterImage* image) {
    const BITMAPINFOHEADER* h = GetImageHeader(image);
    if (!h || GetImagePaletteSize(image) == 0) return nullptr;
    return reinterpret_cast<RGBQUAD*>(image->dib + h->biSize);
}

int GetImageBitCount(const RasterImage* image) {
    const BITMAPINFOHEADER* h = GetImageHeader(image);
    return h ? h->biBitCount : 0;
}

int GetImageWidth(const RasterImage* image) {
    const BITMAPINFOHEADER* h = GetImageHeader(image);
    return h ? h->biWidth : 0;
}

int GetImageHeight(const RasterImage* image) {
    const BITMAPINFOHEADER* h = GetImageHeader(image);
    return h ? h->biHeight : 0;
}

std::uint32_t GetImageStride(const RasterImage* image) { return image ? image->stride : 0; }

std::uint8_t* GetImageRow(const RasterImage* image, int r) {
    // There is no check here: the image must hold data and R must lie between 0 and the height
    // less 1. Row 0 is the top of the page, and the last row is the start of bits.
    return image->top - static_cast<std::ptrdiff_t>(r) * static_cast<std::ptrdiff_t>(image->stride);
}

std::ptrdiff_t GetImageRowStep(const RasterImage* image) {
    // Negative because the next row down the page lies earlier in memory.
    return -static_cast<std::ptrdiff_t>(image->stride);
}

int GetImageType(const RasterImage* image) {
    switch (GetImageBitCount(image)) {
        case 1:
            return kImageBilevel;
        case 4:
            return kImageGrey16;
        case 8: {
            const RGBQUAD* p = GetImagePalette(image);
            if (!p || GetImagePaletteSize(image) < 256) return kImagePalette;
            // An 8-bit image is grey only if every entry equals its index in all three colours;
            // one differing entry makes it a palette image, which CopySubImage and Invert refuse.
            for (int i = 0; i < 256; ++i)
                if (p[i].rgbBlue != i || p[i].rgbGreen != i || p[i].rgbRed != i) return kImagePalette;
            return kImageGrey;
        }
        case 24:
            return kImageColour;
        default:
            // An empty record has depth 0 and ends here; callers recognise it by a negative type.
            return kImageBadArgument;
    }
}

int GetImageXDpi(const RasterImage* image) {
    const BITMAPINFOHEADER* h = GetImageHeader(image);
    // Uses 39 dots per metre for each dot per inch, matching DpiToStored: 300 is stored as 11700
    // and reads back as 300.
    return h ? h->biXPelsPerMeter / 39 : 0;
}

int GetImageYDpi(const RasterImage* image) {
    const BITMAPINFOHEADER* h = GetImageHeader(image);
    return h ? h->biYPelsPerMeter / 39 : 0;
}

namespace {
LONG DpiToStored(int dpi) {
    const std::int64_t v = static_cast<std::int64_t>(dpi) * 39;
    // The product is made in 64 bits and clamped, so a huge value is stored as the largest LONG
    // instead of wrapping.
    return static_cast<LONG>(
        std::clamp<std::int64_t>(v, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
}
}  // namespace

void SetImageXDpi(RasterImage* image, int dpi) { SetImageXPelsPerMeter(image, DpiToStored(dpi)); }
void SetImageYDpi(RasterImage* image, int dpi) { SetImageYPelsPerMeter(image, DpiToStored(dpi)); }

void SetImageXPelsPerMeter(RasterImage* image, LONG ppm) {
    if (BITMAPINFOHEADER* h = GetImageHeader(image)) h->biXPelsPerMeter = ppm;
}

void SetImageYPelsPerMeter(RasterImage* image, LONG ppm) {
    if (BITMAPINFOHEADER* h = GetImageHeader(image)) h->biYPelsPerMeter = ppm;
}

void UpdatePlacement(const RasterImage* source, RasterImage* result, double dx, double dy, double a) {
    const double c = std::cos(a), s = std::sin(a);
    // The source values are read before the result is written, so both arguments may be the same
    // record.
    const double sx = source->x, sy = source->y, sa = source->angle;
    result->angle = sa + a;
    // Turns the source position by A and then shifts it. A quarter turn takes (1, 0) to (0, -1)
    // before the shift; with angle 0 only DX and DY are added.
    result->x = c * sx + s * sy + dx;
    result->y = c * sy - s * sx + dy;
    result->reserved = source->reserved;
}

// ---- lists

ImageShell* NewImageList() {
    void* p = ImageAlloc(sizeof(ImageShell), false);
    return p ? new (p) ImageShell{} : nullptr;
}

int AddImage(ImageShell* list, int capacity) {
    // Changes only the room in the pointer array, not the number of images. A capacity below the
    // count is refused, since the records past it would be lost.
    if (!list || capacity < list->count) return kImageBadArgument;
    void* grown =
        ImageRealloc(list->images, static_cast<std::size_t>(std::max(capacity, 1)) * sizeof(RasterImage*));
    if (!grown) {
        ReportError("AddImage", "Out of memory");
        return kImageNoMemory;
    }
    list->images = static_cast<RasterImage**>(grown);
    list->capacity = capacity;
    return kImageOk;
}

int PutInShell(ImageShell* list, RasterImage* image) {
    if (!list || !image) return kImageBadArgument;
    // The array grows by 128 places at a time, and the test on the next line keeps that sum from
    // overflowing.
    if (list->count == list->capacity) {
        if (list->capacity > std::numeric_limits<std::int32_t>::max() - 128) return kImageNoMemory;
        int rc = AddImage(list, list->capacity + 128);
        if (rc != kImageOk) return rc;
    }
    RasterImage* record = NewEmptyImage();
    if (!record) {
        ReportError("PutInShell", "Out of memory");
        return kImageNoMemory;
    }
    *record = *image;
    *image = RasterImage{};
    // The list now owns the pixels in a record of its own. The caller's record has been emptied
    // but still belongs to the caller; if an earlier step fails, it keeps its image.
    list->images[list->count++] = record;
    return kImageOk;
}

int GetImageCount(const ImageShell* list) { return list ? list->count : 0; }

RasterImage* GetImageAt(const ImageShell* list, int index) {
    // The returned record stays the property of the list and is valid until FreeImageList.
    if (!list || index < 0 || index >= list->count) return nullptr;
    return list->images[index];
}

void FreeImageList(ImageShell* list) {
    if (!list) return;
    for (int i = 0; i < list->count; ++i) FreeImage(list->images[i]);
    ImageFree(list->images);
    list->~ImageShell();
    ImageFree(list);
}

void DeleteImageList(ImageShell* list) { FreeImageList(list); }

// ---- device-independent bitmaps

RasterImage* ImageFromDibData(const BITMAPINFOHEADER* header, const RGBQUAD* palette, int paletteEntries,
                              const std::uint8_t* bits, std::size_t bitsSize) {
    if (!header || !bits) return nullptr;
    const int type = TypeOfDepth(header->biBitCount);
    // The smallest LONG is excluded because its negation below would overflow.
    if (type < 0 || header->biWidth < 1 || header->biHeight == 0 ||
        header->biHeight == std::numeric_limits<LONG>::min())
        return nullptr;
    // A negative height marks rows stored from the top down; these are copied one by one into this
    // library's bottom-up order.
    const bool topDown = header->biHeight < 0;
    const int height = topDown ? -header->biHeight : header->biHeight;
    if (header->biWidth > kMaxImageSide || height > kMaxImageSide) return nullptr;
    const std::int64_t stride = DibStride(header->biWidth, header->biBitCount);
    if (stride * height > static_cast<std::int64_t>(kMaxImageBytes)) return nullptr;
    // The source must really hold every row before anything is read from it.
    if (static_cast<std::uint64_t>(stride * height) > bitsSize) return nullptr;
    RasterImage* image = NewEmptyImage();
    if (!image) return nullptr;
    if (AllocImage(image, height, header->biWidth, type) != kImageOk) {
        FreeImage(image);
        return nullptr;
    }
    if (!topDown) {
        std::memcpy(image->bits, bits, static_cast<std::size_t>(stride * height));
    } else {
        for (int r = 0; r < height; ++r)
            std::memcpy(GetImageRow(image, r), bits + r * stride, static_cast<std::size_t>(stride));
    }
    SetImageXPelsPerMeter(image, header->biXPelsPerMeter);
    SetImageYPelsPerMeter(image, header->biYPelsPerMeter);
    // Set bits are black in this library. A 1-bit source with black at 0 and white at 1 has
    // brightness 0 against 765, so its bits are inverted.
    if (palette && paletteEntries >= 2 && Brightness(palette[0]) < Brightness(palette[1])) {
        const int t = GetImageType(image);
        if (t == kImageBilevel || t == kImageGrey) Invert(image);
    }
    return image;
}

RasterImage* ImageFromDibParts(const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                               const std::uint8_t* bits) {
    // No size is known here, so the length test in ImageFromDibData cannot refuse anything. The
    // caller must supply every row, and at least two entries when PALETTE is not null.
    return ImageFromDibData(header, palette, palette ? 2 : 0, bits, SIZE_MAX);
}

int ImageFromDibHandle(HGLOBAL memory, RasterImage* image) {
    if (!image) return kImageNoMemory;
    auto* block = static_cast<const std::uint8_t*>(GlobalLock(memory));
    if (!block) return kImageNoMemory;
    const std::size_t size = GlobalSize(memory);
    // Stays in force for a refused format as well as for lack of memory. Every path after the lock
    // runs down to GlobalUnlock.
    int rc = kImageNoMemory;
    BITMAPINFOHEADER h{};
    if (size >= sizeof h) std::memcpy(&h, block, sizeof h);
    const int depth = h.biBitCount;
    const int type = TypeOfDepth(depth);
    std::int64_t entries = h.biClrUsed;
    // A count of 0 means the full palette for the depth: 2, 16 or 256 entries. The clamp keeps the
    // shift valid for an unusual depth.
    if (entries == 0 && depth != 24) entries = std::int64_t{1} << std::clamp(depth, 0, 8);
    // The block must hold the header, the palette and every row.
    const std::int64_t stride = DibStride(h.biWidth, depth);
    // The header's own size is used, since longer headers are accepted. A plain 1-bit image has
    // its pixels at 40 + 8 = 48.
    const std::int64_t pixelAt = static_cast<std::int64_t>(h.biSize) + 4 * entries;
    // The order matters: the side limits are tested before the pixel size is multiplied out, and
    // AllocImage comes last, so IMAGE keeps its contents when the block does not qualify. Images
    // with negative height are refused here.
    if (size >= sizeof h && h.biSize >= 40 && type >= 0 && entries <= 256 && h.biWidth >= 1 &&
        h.biHeight >= 1 && h.biWidth <= kMaxImageSide && h.biHeight <= kMaxImageSide &&
        pixelAt + stride * h.biHeight <= static_cast<std::int64_t>(size) &&
        AllocImage(image, h.biHeight, h.biWidth, type) == kImageOk) {
        std::memcpy(image->bits, block + pixelAt, static_cast<std::size_t>(stride * h.biHeight));
        // Converted from metres to inches and rounded: 11811 per metre becomes 300 dots per inch
        // and is then stored as 11700.
        SetImageXDpi(image, static_cast<int>(std::lround(h.biXPelsPerMeter * 0.0254)));
        SetImageYDpi(image, static_cast<int>(std::lround(h.biYPelsPerMeter * 0.0254)));
        const auto* palette = reinterpret_cast<const RGBQUAD*>(block + h.biSize);
        if (depth == 1 && entries >= 2 && Brightness(palette[0]) < Brightness(palette[1])) Invert(image);
        rc = kImageOk;
    }
    GlobalUnlock(memory);
    return rc;
}

RasterImage* NewImageFromDibHandle(HGLOBAL memory) {
    RasterImage* image = NewEmptyImage();
    if (!image) return nullptr;
    if (ImageFromDibHandle(memory, image) != kImageOk) {
        FreeImage(image);
        return nullptr;
    }
    return image;
}

HBITMAP ImageToDibSection(const RasterImage* image) {
    const BITMAPINFOHEADER* h = GetImageHeader(image);
    if (!h) return nullptr;
    void* bits = nullptr;
    // The block begins with the header directly followed by the palette, which is the layout
    // expected here. The caller owns the returned bitmap.
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(image->dib),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return bitmap;
    std::memcpy(bits, image->bits,
                static_cast<std::size_t>(image->stride) * static_cast<std::size_t>(h->biHeight));
    GdiFlush();
    return bitmap;
}

// ---- rectangles

namespace {

// Copies the rectangle of SOURCE into the rows of DESTINATION (already allocated with the same
// depth and the rectangle's size). Bilevel rows are cleared first, so bits past the width stay 0.
void CopyRect(RasterImage* destination, const RasterImage* source, int x, int y, int width, int height) {
    const int bpp = GetImageBitCount(source);
    for (int i = 0; i < height; ++i) {
        const std::uint8_t* s = GetImageRow(source, y + i);
        std::uint8_t* d = GetImageRow(destination, i);
        if (bpp == 8 || bpp == 24) {
            const int bytes = bpp / 8;
            std::memcpy(d, s + static_cast<std::ptrdiff_t>(x) * bytes,
                        static_cast<std::size_t>(width) * bytes);
        } else if (bpp == 4) {
            std::memset(d, 0, destination->stride);
            for (int c = 0; c < width; ++c) {
                const int sc = x + c;
                // An even column sits in the high half of its byte, an odd one in the low half:
                // column 3 is the low half of byte 1.
                const int v = (s[sc >> 1] >> ((sc & 1) ? 0 : 4)) & 0xF;
                d[c >> 1] = static_cast<std::uint8_t>(d[c >> 1] | (v << ((c & 1) ? 0 : 4)));
            }
        } else {
            std::memset(d, 0, destination->stride);
            const int shift = x & 7;
            const int first = x >> 3;
            const int bytes = (width + 7) >> 3;
            const std::uint32_t stride = source->stride;
            for (int k = 0; k < bytes; ++k) {
                const std::uint32_t b = static_cast<std::uint32_t>(first + k);
                // Each output byte is put together from two neighbouring source bytes. For x = 10,
                // first is 1 and shift is 2, so the first output byte takes the low 6 bits of byte
                // 1 and the top 2 bits of byte 2.
                unsigned v = static_cast<unsigned>(s[b]) << shift;
                // The last byte of a row has no neighbour, and reading on would leave the row.
                if (shift && b + 1 < stride) v |= s[b + 1] >> (8 - shift);
                d[k] = static_cast<std::uint8_t>(v);
            }
            // Clears the bits past the width: for width 13 the mask is 0xF8, which keeps the 5
            // columns of the second byte.
            if (width & 7) d[bytes - 1] = static_cast<std::uint8_t>(d[bytes - 1] & (0xFF00u >> (width & 7)));
        }
    }
}

}  // namespace

int CopySubImage(RasterImage* destination, const RasterImage* source, int x, int y, int width, int height) {
    const int type = GetImageType(source);
    if (!destination || destination == source || (type != kImageBilevel && type != kImageGrey))
        return kImageBadArgument;
    const int sw = GetImageWidth(source), sh = GetImageHeight(source);
    // Written as a subtraction because x + width could overflow. A rectangle that reaches outside
    // the source is refused, not clipped.
    if (x < 0 || y < 0 || width < 1 || height < 1 || x > sw - width || y > sh - height)
        return kImageBadArgument;
    int rc = AllocImage(destination, height, width, type);
    if (rc != kImageOk) return rc;
    CopyRect(destination, source, x, y, width, height);
    CopyResolutionWholeDpi(destination, source);
    // The position moves by the cut-off part, so a crop starting at column 100 lowers x by 100.
    UpdatePlacement(source, destination, -x, -y, 0);
    return kImageOk;
}

RasterImage* CropImage(const RasterImage* image, int x, int y, int width, int height) {
    const int type = GetImageType(image);
    if (type < 0) return nullptr;
    const int iw = GetImageWidth(image), ih = GetImageHeight(image);
    std::int64_t x0 = x, y0 = y, w = width, h = height;
    // Clips to the image in 64 bits: x = -20 with width 100 becomes x = 0 with width 80. If
    // nothing remains, the result is null.
    if (x0 < 0) w += x0, x0 = 0;
    if (y0 < 0) h += y0, y0 = 0;
    if (x0 + w > iw) w = iw - x0;
    if (y0 + h > ih) h = ih - y0;
    if (w < 1 || h < 1) return nullptr;
    RasterImage* out = NewEmptyImage();
    if (!out) return nullptr;
    int rc;
    if (type == kImageBilevel || type == kImageGrey) {
        rc = CopySubImage(out, image, int(x0), int(y0), int(w), int(h));
    } else {
        // CopySubImage takes only bilevel and grey images, so the other types are copied here
        // together with their palette.
        rc = AllocImage(out, int(h), int(w), type);
        if (rc == kImageOk) {
            CopyRect(out, image, int(x0), int(y0), int(w), int(h));
            const int n = std::min(GetImagePaletteSize(image), GetImagePaletteSize(out));
            if (n > 0)
                std::memcpy(GetImagePalette(out), GetImagePalette(image), static_cast<std::size_t>(n) * 4);
            CopyResolutionWholeDpi(out, image);
            UpdatePlacement(image, out, -double(x0), -double(y0), 0);
        }
    }
    if (rc != kImageOk) {
        FreeImage(out);
        return nullptr;
    }
    return out;
}

int FillBilevelRect(RasterImage* image, int x, int y, int width, int height, int set) {
    if (GetImageType(image) != kImageBilevel) return kImageNoMemory;
    const int iw = GetImageWidth(image), ih = GetImageHeight(image);
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // The right and bottom limits are exclusive, and the sums are made in 64 bits so that a large
    // width cannot wrap.
    const int x1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + width, iw));
    const int y1 = static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + height, ih));
    if (x0 >= x1) return kImageOk;
    // whole bytes at once, the bits of the two end bytes through masks
    const int b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
    // For x = 5 and width 10, columns 5 to 14 lie in bytes 0 and 1; head is 0x07 and tail is 0xFE.
    const std::uint8_t head = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
    const std::uint8_t tail = static_cast<std::uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
    auto apply = [set](std::uint8_t& byte, std::uint8_t mask) {
        byte = static_cast<std::uint8_t>(set ? (byte | mask) : (byte & ~mask));
    };
    for (int r = y0; r < y1; ++r) {
        std::uint8_t* row = GetImageRow(image, r);
        if (b0 == b1) {
            // Both ends share one byte, so only bits in both masks may change: columns 2 to 4 give
            // 0x3F and 0xF8, together 0x38.
            apply(row[b0], static_cast<std::uint8_t>(head & tail));
            continue;
        }
        apply(row[b0], head);
        if (b1 > b0 + 1) std::memset(row + b0 + 1, set ? 0xFF : 0x00, static_cast<std::size_t>(b1 - b0 - 1));
        apply(row[b1], tail);
    }
    return kImageOk;
}

int Invert(RasterImage* image) {
    const int type = GetImageType(image);
    if (type == kImageBilevel) {
        const std::size_t n = static_cast<std::size_t>(image->stride) * GetImageHeight(image);
        // The padding bits flip too, so a second call restores the block exactly. The palette is
        // left as it is.
        for (std::size_t i = 0; i < n; ++i) image->bits[i] = static_cast<std::uint8_t>(~image->bits[i]);
        return kImageOk;
    }
    if (type == kImageGrey) {
        const int w = GetImageWidth(image), h = GetImageHeight(image);
        for (int r = 0; r < h; ++r) {
            std::uint8_t* row = GetImageRow(image, r);
            for (int c = 0; c < w; ++c) row[c] = static_cast<std::uint8_t>(255 - row[c]);
        }
        return kImageOk;
    }
    // Colour, 16-level, palette and empty images come here and stay unchanged.
    Diagnostic("Invert", 1, "Image type not handled");
    return kImageBadArgument;
}

int InvertImage(RasterImage* image) { return Invert(image); }

// ---- diagnostics

ImageErrorCallback SetImageErrorCallback(ImageErrorCallback callback) {
    // The previous callback is returned so that the caller can put it back later; null selects the
    // default.
    return g_errorCallback.exchange(callback ? callback : &DefaultError);
}

ImageDiagnosticCallback SetImageDiagnosticCallback(ImageDiagnosticCallback callback) {
    return g_diagnosticCallback.exchange(callback ? callback : &DefaultDiagnostic);
}

void ReportError(const char* label, const char* format, ...) {
    ImageErrorCallback callback = g_errorCallback.load();
    va_list args;
    va_start(args, format);
    // The callback receives the open argument list and may walk through it once; it is closed here
    // after the callback returns.
    callback(label, format, args);
    va_end(args);
}

void Diagnostic(const char* label, int level, const char* format, ...) {
    // Messages above the verbosity limit are dropped before the callback is loaded or any text is
    // formatted.
    if (level > kImageDiagnosticVerbosity) return;
    ImageDiagnosticCallback callback = g_diagnosticCallback.load();
    va_list args;
    va_start(args, format);
    callback(label, level, format, args);
    va_end(args);
}

}  // namespace ly
