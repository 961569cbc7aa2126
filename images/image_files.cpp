// Opening page-image files, BMP files, and saving by format code.
#include "images/image_files.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "images/grey_levels.h"
#include "images/raster_internal.h"
#include "platform/bytes.h"

namespace ly {

namespace {

// A one-image list holding IMAGE (freed on failure).
ImageShell* ListOf(RasterImage* image) {
    // Null passes straight through, so callers can hand over the result of a conversion without
    // checking it. A record given here belongs to this function in every outcome.
    if (!image) return nullptr;
    ImageShell* list = NewImageList();
    if (!list || PutInShell(list, image) != kImageOk) {
        FreeImageList(list);
        FreeImage(image);
        return nullptr;
    }
    FreeImage(image);  // the record is empty now: the list holds its pixels
    return list;
}

bool IsPlainFile(const std::string& path) {
    std::error_code ec;
    // The overload with an error code answers false for a missing or unreachable path instead of
    // throwing.
    return std::filesystem::is_regular_file(path, ec);
}

// The first bytes of PATH, enough to tell whether it may be a BMP file.
bool MayBeBmp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[14] = {};
    if (!in.read(head, sizeof head)) return false;
    // The size stored at byte 2 must equal the real file size, so a cut-off BMP, or one with extra
    // bytes at the end, is not taken as a BMP at all.
    const auto size = GetFileSize(path);
    return head[0] == 'B' && head[1] == 'M' && size &&
           LoadLE<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(head) + 2) ==
               static_cast<std::uint64_t>(*size);
}

ImageShell* ReadBmpFile(const std::string& path, bool bilevel, int* code) {
    // The short look at the header comes first, so that a large TIFF isn't loaded into memory only
    // to be turned down.
    if (!IsPlainFile(path) || !MayBeBmp(path)) return nullptr;
    auto bytes = ReadFileBytes(path, kMaxImageFileBytes);
    if (!bytes) return nullptr;
    return ReadBmpBytes(*bytes, bilevel, code);
}

// Tries BMP first and TIFF second. The code becomes the BMP format code, or the compression read
// from the TIFF file.
ImageShell* OpenAnyImageFile(const std::string& path, bool bilevel, bool askLevel, int* code) {
    int status = 0;
    if (code) *code = 0;
    // Only plain files: opening a pipe or a device could wait for ever.
    if (!IsPlainFile(path)) return nullptr;
    // ASKLEVEL has no effect on a BMP; a grey one is always split at its automatic level. The
    // status goes to a local variable, because a failed BMP attempt may set it before TIFF is
    // tried.
    ImageShell* list = ReadBmpFile(path, bilevel, &status);
    if (list) {
        if (code) *code = status;
        return list;
    }
    TiffFile* file = OpenTiffRead(path);
    if (!file) {
        // a compressed BMP keeps its code; a file of neither format reports 0
        if (code && status == kFormatBmpCompressed) *code = status;
        return nullptr;
    }
    std::uint16_t compression = 1;
    GetTiffCompression(file, &compression);
    // Stored before the pages are read, so the caller learns the compression even when reading
    // them yields no list.
    if (code) *code = compression;
    list = bilevel ? ReadTiffPagesBilevel(file, askLevel) : ReadTiffPages(file);
    CloseTiff(file);
    return list;
}

}  // namespace

// ---- BMP

ImageShell* ReadBmpBytes(std::span<const std::uint8_t> bytes, bool bilevel, int* status) {
    const std::size_t size = bytes.size();
    const std::uint8_t* p = bytes.data();
    if (size <= 7 || p[0] != 'B' || p[1] != 'M' || LoadLE<std::uint32_t>(p + 2) != size || size <= 17)
        return nullptr;
    // The info header must be there whole, and the pixels after it.
    const std::uint64_t infoSize = size >= 18 ? LoadLE<std::uint32_t>(p + 14) : 0;
    // The offsets are held in 64 bits, so adding 14 to a huge 32-bit header size can't wrap around
    // and slip past the checks.
    const std::uint64_t offBits = LoadLE<std::uint32_t>(p + 10);
    // These limits make the later steps possible: at least 40 header bytes lie inside the buffer
    // for the copy, and the palette size computed below can't go negative.
    if (infoSize < 40 || 14 + infoSize > size || offBits < 14 + infoSize) return nullptr;
    if (size < offBits) return nullptr;
    const std::uint64_t pixelSize = size - offBits;
    if (pixelSize == 0) return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, p + 14, sizeof header);
    if (header.biCompression != 0) {
        if (status) *status = kFormatBmpCompressed;
        return nullptr;
    }
    // Set before the pixels are decoded, so this status alone doesn't mean success; the returned
    // list does.
    if (status) *status = kFormatBmp;
    // Everything between the info header and the pixels counts as palette. An offset of 62 with a
    // 40-byte header leaves 8 bytes, or 2 entries; an offset of 54 leaves none. A larger gap is
    // capped at 256 entries.
    const std::uint64_t paletteBytes = offBits - infoSize - 14;
    std::vector<RGBQUAD> palette(static_cast<std::size_t>(std::min<std::uint64_t>(paletteBytes / 4, 256)));
    if (!palette.empty()) std::memcpy(palette.data(), p + 14 + infoSize, palette.size() * 4);
    RasterImage* image = ImageFromDibData(&header, palette.empty() ? nullptr : palette.data(),
                                          static_cast<int>(palette.size()), p + offBits, pixelSize);
    if (!image) return nullptr;
    // Grey pages read back as stored when the file's palette runs from black; 4- and 24-bit pixels
    // are kept as stored.
    if (header.biBitCount > 1 && GetImageType(image) == kImageGrey) Invert(image);
    if (bilevel) {
        const int type = GetImageType(image);
        // Only grey pages are thresholded. A page that is neither grey nor bilevel, such as a
        // 24-bit one, is dropped and the caller gets null.
        if (type == kImageGrey) {
            RasterImage* converted = NewBilevelFromGrey(image, AutoThresholdLevel(image));
            FreeImage(image);
            image = converted;
        } else if (type != kImageBilevel) {
            FreeImage(image);
            image = nullptr;
        }
    }
    return ListOf(image);
}

// For a file that fails the BMP checks the code is not written, so the caller should initialise
// it.
ImageShell* ReadBmpList(const std::string& path, int* code) { return ReadBmpFile(path, false, code); }

ImageShell* ReadBmpListBilevel(const std::string& path, int* code) { return ReadBmpFile(path, true, code); }

// Writes only the first image of the list; a list without a usable one is a write failure.
int WriteBmp(const std::string& path, const ImageShell* list) {
    const RasterImage* image = GetImageAt(list, 0);
    const BITMAPINFOHEADER* h = GetImageHeader(image);
    if (!h) return kImageBmpWriteFailed;
    const int depth = h->biBitCount;
    // Four bytes per colour: 8 for one bit per pixel, 1024 for eight bits, none for 24 bits.
    const std::uint64_t paletteBytes = depth <= 8 ? 4u << depth : 0;
    // Rows are padded to 4 bytes. Ten pixels at one bit take (10 + 31) / 32 = 1 word, or 4 bytes;
    // three pixels at 24 bits take 12.
    const std::uint64_t pixelBytes =
        ((static_cast<std::uint64_t>(depth) * static_cast<std::uint64_t>(h->biWidth) + 31) / 32) * 4 *
        static_cast<std::uint64_t>(h->biHeight);
    const std::uint64_t offset = h->biSize + paletteBytes + 14;
    const std::uint8_t* palette = image->dib + h->biSize;
    // The full palette must fit between the header and the pixels in memory, or pixel bytes would
    // be written as colours.
    if (paletteBytes > static_cast<std::uint64_t>(image->bits - palette)) return kImageBmpWriteFailed;
    std::vector<std::uint8_t> file;
    file.reserve(static_cast<std::size_t>(offset + pixelBytes));
    std::uint8_t head[14] = {'B', 'M'};
    // This has to be the exact length of the file, because MayBeBmp and ReadBmpBytes both compare
    // it with the real size.
    StoreLE<std::uint32_t>(head + 2, static_cast<std::uint32_t>(offset + pixelBytes));
    StoreLE<std::uint32_t>(head + 10, static_cast<std::uint32_t>(offset));
    file.insert(file.end(), head, head + 14);
    file.insert(file.end(), image->dib, image->dib + h->biSize);
    file.insert(file.end(), palette, palette + paletteBytes);
    file.insert(file.end(), image->bits, image->bits + pixelBytes);
    return AtomicWriteFile(path, file) ? kImageOk : kImageBmpWriteFailed;
}

// ---- opening

ImageShell* OpenImageFile(const std::string& path, int* code) {
    return OpenAnyImageFile(path, false, false, code);
}

ImageShell* OpenImageFileBilevel(const std::string& path, bool askLevel, int* code) {
    return OpenAnyImageFile(path, true, askLevel, code);
}

int GetImagePageCount(const std::string& path, int* count) {
    int code = 0;
    // Counting loads every page in bilevel form, without asking for a level. A 24-bit BMP
    // therefore fails here with a count of 0, though OpenImageFile can read it.
    ImageShell* list = OpenImageFileBilevel(path, false, &code);
    const int pages = list ? GetImageCount(list) : 0;
    FreeImageList(list);
    if (count) *count = pages;
    if (list) return 0;
    return code == kFormatBmpCompressed ? kImageCompressedBmp : -1;
}

// For TIFF only: a BMP is not tried, and null doesn't tell why the file could not be opened.
ImageShell* OpenTiffFile(const std::string& path, bool askLevel) {
    TiffFile* file = IsPlainFile(path) ? OpenTiffRead(path) : nullptr;
    if (!file) return nullptr;
    ImageShell* list = ReadTiffPagesBilevel(file, askLevel);
    CloseTiff(file);
    return list;
}

// ---- saving

int SaveImageList(const std::string& path, const ImageShell* list, int code) {
    SetTiffSoftware("VESKA");
    switch (code) {
        // The alternative codes are folded into the main ones, so WriteTiffList sees just three
        // compressions.
        case kFormatTiffNone:
        case kFormatTiffNoneAlt:
            return WriteTiffList(path, list, kFormatTiffNone);
        case kFormatTiffGroup4:
        case kFormatTiffGroup4Alt:
            return WriteTiffList(path, list, kFormatTiffGroup4);
        case kFormatTiffPackBits:
        case kFormatTiffPackBitsAlt:
            return WriteTiffList(path, list, kFormatTiffPackBits);
        // A BMP holds a single page, so the later images of the list are not saved.
        case kFormatBmp:
            return WriteBmp(path, list);
        default:
            return kImageBadArgument;
    }
}

int SaveImages(const std::string& path, const RasterImage* const* images, int count, int code) {
    if (path.empty() || !images || count < 0) return kImageBadArgument;
    ImageShell* list = NewImageList();
    if (!list) return kImageNoMemory;
    for (int i = 0; i < count; ++i) {
        // PutInShell empties the record it is given, so each image is copied first and the
        // caller's records stay intact.
        RasterImage copy;
        int rc = CopyImage(&copy, images[i]);
        if (rc == kImageOk) rc = PutInShell(list, &copy);
        if (rc != kImageOk) {
            // The copy may still hold pixels if the list refused it, so it is released separately
            // from the list with the earlier pages.
            ReleaseImageData(&copy);
            FreeImageList(list);
            return rc;
        }
    }
    const int rc = SaveImageList(path, list, code);
    FreeImageList(list);
    return rc;
}

}  // namespace ly
