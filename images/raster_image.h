#pragma once
// The raster image library's records: an image (a packed device-independent bitmap with a
// placement) and an ordered list of images, with allocation, copying, rectangles, inversion,
// import from and export to device-independent bitmaps, and the diagnostics callbacks.
//
// Plain functions over plain records with integer result codes; nothing throws. Rows are stored
// bottom-up; row r counted from the top is at top - r * stride. In a bilevel image a set bit is
// black, the most significant bit is the leftmost pixel.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"
#include "platform/globalmem.h"

namespace ly {

// Result codes.
inline constexpr int kImageOk = 0;
inline constexpr int kImageNoMemory = -1;
inline constexpr int kImageBmpWriteFailed = -2;
inline constexpr int kImageBadArgument = -4;
inline constexpr int kImageTiffOpenFailed = -5;

// Image types.
inline constexpr int kImageBilevel = 0;  // 1 bit, entry 0 white, entry 1 black
inline constexpr int kImageGrey = 1;     // 8 bits, grey ramp: 0 black, 255 white
inline constexpr int kImageColour = 2;   // 24 bits, blue, green, red
inline constexpr int kImagePalette = 3;  // 8 bits with a palette of its own
inline constexpr int kImageGrey16 = 4;   // 4 bits, entry i = 17 i

// The largest pixel block the library allocates; larger images fail as out of memory.
inline constexpr std::size_t kMaxImageBytes = std::size_t(512) << 20;

// The longest side of an image read from outside (a file, a scanner, the clipboard).
inline constexpr int kMaxImageSide = 65535;

// Default resolution of a new image, in pixels per metre (200 dots per inch).
inline constexpr LONG kDefaultPelsPerMeter = 7800;

struct RasterImage {
    std::uint8_t* dib = nullptr;   // header, palette and pixels: one heap block owned by the record
    std::uint8_t* bits = nullptr;  // first stored (bottom) row
    std::uint32_t stride = 0;      // bytes per row, a multiple of 4
    std::uint8_t* top = nullptr;   // the top row
    std::uint32_t reserved = 0;
    double x = 0;  // placement: the initial page image's origin in this image's pixels
    double y = 0;
    double angle = 0;  // accumulated rotation in radians
};

struct ImageShell {
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    RasterImage** images = nullptr;  // owned records
};

// ---- records and pixels

// Allocates header, palette of TYPE and pixels (cleared to 0) in one block, freeing any block
// the record held; the placement and reserved word are zeroed. -4 for a type outside 0..4 or a
// size below 1, -1 when memory fails or the block would exceed kMaxImageBytes.
int AllocImage(RasterImage* image, int height, int width, int type);
// A heap record with every field zero, or null.
RasterImage* NewEmptyImage();
// A heap record allocated as a blank (white) bilevel image, or null.
RasterImage* NewBilevelImage(int height, int width);
// Frees the pixel block; the record stays, empty.
void ReleaseImageData(RasterImage* image);
// Frees the pixel block and the heap record.
void FreeImage(RasterImage* image);
// FreeImage for a std::unique_ptr that owns a heap record.
struct ImageDeleter {
    void operator()(RasterImage* image) const { FreeImage(image); }
};
// Makes DESTINATION a copy of SOURCE (pixels, palette, whole-dpi resolution, placement).
int CopyImage(RasterImage* destination, const RasterImage* source);
// Frees TARGET's block and moves FRESH's record over it (FRESH is left empty).
void ReplaceImage(RasterImage* target, RasterImage* fresh);

// Writes the width and height; answers the height (0 for an empty record).
int GetImageSize(const RasterImage* image, int* width, int* height);
std::uint8_t* GetImageBits(const RasterImage* image);
BITMAPINFOHEADER* GetImageHeader(const RasterImage* image);
// The palette entries right after the header (null for none) and their number.
RGBQUAD* GetImagePalette(const RasterImage* image);
int GetImagePaletteSize(const RasterImage* image);
int GetImageBitCount(const RasterImage* image);
int GetImageWidth(const RasterImage* image);
int GetImageHeight(const RasterImage* image);
std::uint32_t GetImageStride(const RasterImage* image);
// Row R counted from the top.
std::uint8_t* GetImageRow(const RasterImage* image, int r);
// The address step from one row to the next row down.
std::ptrdiff_t GetImageRowStep(const RasterImage* image);
// The type read back from the header: -4 without pixels or for an unknown depth; an 8-bit
// image is 1 when its palette is the grey ramp, else 3.
int GetImageType(const RasterImage* image);

// Resolution: stored in pixels per metre, read as ppm / 39 dots per inch, written as dpi x 39.
int GetImageXDpi(const RasterImage* image);
int GetImageYDpi(const RasterImage* image);
void SetImageXDpi(RasterImage* image, int dpi);
void SetImageYDpi(RasterImage* image, int dpi);
void SetImageXPelsPerMeter(RasterImage* image, LONG ppm);
void SetImageYPelsPerMeter(RasterImage* image, LONG ppm);

// RESULT's placement becomes SOURCE's moved by the turn A (radians) and the shift (DX, DY).
void UpdatePlacement(const RasterImage* source, RasterImage* result, double dx, double dy, double a);

// ---- lists

ImageShell* NewImageList();
// Grows (or first allocates) the pointer array to CAPACITY slots; -1 (reported) on failure.
int AddImage(ImageShell* list, int capacity);
// Appends a heap copy of the record; the list takes over its pixel block and IMAGE is left
// empty. Grows by 128 slots when full. -1 (reported) when memory fails, the list unchanged.
int PutInShell(ImageShell* list, RasterImage* image);
int GetImageCount(const ImageShell* list);
// The record at INDEX, or null outside the list.
RasterImage* GetImageAt(const ImageShell* list, int index);
// Frees every image, the array and the list.
void FreeImageList(ImageShell* list);
void DeleteImageList(ImageShell* list);

// ---- device-independent bitmaps

// Fills IMAGE from the packed DIB in the global block MEMORY (depths 1, 4, 8, 24). -1 when the
// block is not a whole DIB of a supported depth or memory fails.
int ImageFromDibHandle(HGLOBAL memory, RasterImage* image);
RasterImage* NewImageFromDibHandle(HGLOBAL memory);
// A new image from a header, a palette (or null) and the pixels; depths 1, 4, 8, 24. The pixel
// block must hold the header's stride x height bytes.
RasterImage* ImageFromDibParts(const BITMAPINFOHEADER* header, const RGBQUAD* palette,
                               const std::uint8_t* bits);
// A DIB section holding a copy of the pixels; null on failure.
HBITMAP ImageToDibSection(const RasterImage* image);

// ---- rectangles

// Allocates DESTINATION with the rectangle of SOURCE (bilevel and grey sources; -4 otherwise or
// for a rectangle not inside the source).
int CopySubImage(RasterImage* destination, const RasterImage* source, int x, int y, int width, int height);
// A new image with the part of the rectangle inside IMAGE (any type), or null when that part is
// empty or memory fails.
RasterImage* CropImage(const RasterImage* image, int x, int y, int width, int height);
// Sets (SET != 0) or clears the pixels of a rectangle of a bilevel image (clipped to it).
int FillBilevelRect(RasterImage* image, int x, int y, int width, int height, int set);
// Bilevel: every byte complemented; grey: 255 - v; other types -4.
int Invert(RasterImage* image);
int InvertImage(RasterImage* image);

// ---- diagnostics

using ImageErrorCallback = void (*)(const char* label, const char* format, va_list args);
using ImageDiagnosticCallback = void (*)(const char* label, int level, const char* format, va_list args);

// Install a callback (null restores the default); the previous one is returned.
ImageErrorCallback SetImageErrorCallback(ImageErrorCallback callback);
ImageDiagnosticCallback SetImageDiagnosticCallback(ImageDiagnosticCallback callback);
// Messages of a level above this are dropped.
inline constexpr int kImageDiagnosticVerbosity = 1;

void ReportError(const char* label, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Diagnostic(const char* label, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// For tests: lets the next N allocations of the library succeed and fails every one after them;
// a negative N ends the injection.
void SetImageAllocFailureAfter(int n);

}  // namespace ly
