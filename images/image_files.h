#pragma once
// Page-image files: Windows BMP (one image) and TIFF (one or more pages; none, CCITT Group 4 or
// PackBits coding). Loading yields an image list, as stored or converted to bilevel; saving takes
// a list or an image and a format code. Every save replaces its file atomically.
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "images/raster_image.h"
#include "platform/files.h"
#include "platform/tiff.h"

namespace ly {

// Format codes.
inline constexpr int kFormatTiffNone = 1;
inline constexpr int kFormatTiffNoneAlt = 40;
inline constexpr int kFormatTiffGroup4 = 4;
inline constexpr int kFormatTiffGroup4Alt = 262184;  // 0x40028
inline constexpr int kFormatTiffPackBits = 32773;
inline constexpr int kFormatTiffPackBitsAlt = 65576;  // 0x10028
inline constexpr int kFormatBmp = 1024;
inline constexpr int kFormatBmpCompressed = 1025;

// Files larger than this are not read.
inline constexpr std::size_t kMaxImageFileBytes = kMaxImageBytes + (std::size_t(64) << 20);
// The pages of one list together may not hold more pixel bytes than this.
inline constexpr std::size_t kMaxImageListBytes = std::size_t(1) << 30;

// An open TIFF file: reading from a path or from memory, or writing (to its path on closing).
struct TiffFile {
    std::unique_ptr<TiffStream> stream;
    int mode = 0;  // 0 reading, 1 writing
    int reserved = 0;
    std::vector<std::uint8_t> bytes;  // the file read into memory, when opened from bytes
    AtomicFileWriter writer;          // the target, when writing
};

// ---- loading

// Tries PATH as BMP, then as TIFF, keeping the pages as stored. CODE receives 1024 (BMP), 1025
// (a compressed BMP, refused), the first TIFF page's compression, or 0 for neither format.
ImageShell* OpenImageFile(const std::string& path, int* code);
// The same with every page made bilevel (grey pages at their automatic threshold, or at the
// level the installed handler answers when ASKLEVEL is set).
ImageShell* OpenImageFileBilevel(const std::string& path, bool askLevel, int* code);
// TIFF only, made bilevel.
ImageShell* OpenTiffFile(const std::string& path, bool askLevel);
// Result of GetImagePageCount for a compressed BMP.
inline constexpr int kImageCompressedBmp = -2040;
// The number of pages of the image file at PATH, loaded as for recognition (bilevel, no level
// question), into COUNT (0 on failure): 0, -1 when it cannot be read, kImageCompressedBmp.
int GetImagePageCount(const std::string& path, int* count);
ImageShell* ReadBmpList(const std::string& path, int* code);
ImageShell* ReadBmpListBilevel(const std::string& path, int* code);
// A BMP file's bytes; STATUS receives 1024 or 1025 once the file is known to be a BMP file.
ImageShell* ReadBmpBytes(std::span<const std::uint8_t> bytes, bool bilevel, int* status);
ImageShell* ReadTiffPages(TiffFile* file);
ImageShell* ReadTiffPagesBilevel(TiffFile* file, bool askLevel);

// Asked for the level of a grey page when loading with ASKLEVEL: gets the automatic level and
// answers the level to use. Without a handler the automatic level is used.
void SetAskThresholdLevelHandler(std::function<int(int proposed)> handler);

// ---- TIFF primitives

TiffFile* OpenTiffRead(const std::string& path);
TiffFile* OpenTiffReadMemory(std::span<const std::uint8_t> bytes);
TiffFile* OpenTiffWrite(const std::string& path);
// Closes the file; a file being written is saved now. 0, or -1 when it could not be saved.
int CloseTiff(TiffFile* file);
// 1 when the next page was read, 0 at the end, -4 for a file opened for writing.
int NextTIFFImage(TiffFile* file);
// Loads the current page into IMAGE: 0, -4 for a page that is not 1- or 8-bit single-sample
// (or a palette page), -1 for a page that cannot be read.
int LoadTIFF(TiffFile* file, RasterImage* image);
int ReadTiffImage(TiffFile* file, RasterImage* image);
// The current page's compression (1 when the tag is absent); false without a file.
bool GetTiffCompression(TiffFile* file, std::uint16_t* code);
// Writes IMAGE (bilevel or grey; Group 4 only for bilevel) as the current page.
int CompressTIFF(const RasterImage* image, TiffFile* file, int compression);
// The Software name written into saved TIFF files (at most 255 characters are kept).
void SetTiffSoftware(const char* name);
std::string GetTiffSoftware();
// "YYYY:MM:DD hh:mm:ss".
std::string FormatTiffDateTime(const std::tm& time);

// ---- saving

// By format code: TIFF (all pages) or BMP (first image). 0, -1 (file not written or memory),
// -2 (BMP), -4 (unknown code, unsupported image or an empty list), -5 (TIFF not created).
int SaveImageList(const std::string& path, const ImageShell* list, int code);
int SaveImages(const std::string& path, const RasterImage* const* images, int count, int code);
// One page: code 40 uncompressed, any other code CCITT Group 4.
int SaveImage(const std::string& path, const RasterImage* image, int code);
int WriteTiffList(const std::string& path, const ImageShell* list, int compression);
int WriteBmp(const std::string& path, const ImageShell* list);

}  // namespace ly
