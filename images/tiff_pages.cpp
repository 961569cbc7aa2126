// TIFF pages: reading and writing through the platform's TIFF access.
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "images/grey_levels.h"
#include "images/image_files.h"
#include "images/raster_internal.h"

namespace ly {

namespace {

// Guards g_software, which SetTiffSoftware may change while another thread is writing a page.
std::mutex g_softwareMutex;
char g_software[256] = " TIFFCOMMENT ";

std::mutex g_askMutex;
std::function<int(int)> g_askLevel;

// Errors are passed on as level 1 and all other kinds as level 2. The text goes through "%s" so
// that a percent sign in it is not taken for a format.
TiffMessageSink DiagnosticSink() {
    return [](TiffMessageKind kind, const std::string& module, const std::string& text) {
        Diagnostic(module.empty() ? nullptr : module.c_str(), kind == TiffMessageKind::Error ? 1 : 2, "%s",
                   text.c_str());
    };
}

// A resolution that cannot be a page's counts as absent.
double UsableResolution(double dpi) { return std::isfinite(dpi) && dpi > 0 && dpi < 1e6 ? dpi : 0; }

int LevelFor(const RasterImage* grey, bool askLevel) {
    const int level = AutoThresholdLevel(grey);
    if (!askLevel) return level;
    std::function<int(int)> ask;
    {
        std::lock_guard<std::mutex> lock(g_askMutex);
        // The handler is copied under the lock and called after its release. It may then take its
        // time, or set another handler, without blocking on this mutex.
        ask = g_askLevel;
    }
    return ask ? ask(level) : level;
}

std::size_t PixelBytes(const RasterImage* image) {
    // Both factors are widened before the product, which could overflow an int on a large page.
    return static_cast<std::size_t>(image->stride) * static_cast<std::size_t>(GetImageHeight(image));
}

}  // namespace

// An empty function removes the handler, and LevelFor then uses the proposed level unasked.
void SetAskThresholdLevelHandler(std::function<int(int proposed)> handler) {
    std::lock_guard<std::mutex> lock(g_askMutex);
    g_askLevel = std::move(handler);
}

void SetTiffSoftware(const char* name) {
    std::lock_guard<std::mutex> lock(g_softwareMutex);
    // A null name gives an empty one, and a longer name is cut to 255 characters. strncpy writes
    // no terminator when it cuts, hence the line after it.
    std::strncpy(g_software, name ? name : "", sizeof g_software - 1);
    g_software[sizeof g_software - 1] = '\0';
}

std::string GetTiffSoftware() {
    // The returned string is built before the lock is released, so it cannot mix an old name with
    // a new one.
    std::lock_guard<std::mutex> lock(g_softwareMutex);
    return g_software;
}

std::string FormatTiffDateTime(const std::tm& t) {
    char text[64];
    // tm counts years from 1900 and months from 0: tm_year 100 with tm_mon 0 prints as 2000:01.
    // The result has the 19 characters of a TIFF DateTime.
    std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

// ---- primitives

TiffFile* OpenTiffRead(const std::string& path) {
    auto stream = TiffStream::OpenRead(path, DiagnosticSink());
    if (!stream) return nullptr;
    auto* file = new TiffFile;
    file->stream = std::move(stream);
    return file;
}

TiffFile* OpenTiffReadMemory(std::span<const std::uint8_t> bytes) {
    auto* file = new TiffFile;
    // The stream is opened on the file's own copy, so the caller's bytes need not outlive this
    // call.
    file->bytes.assign(bytes.begin(), bytes.end());
    file->stream = TiffStream::OpenReadMemory(file->bytes, DiagnosticSink());
    if (!file->stream) {
        delete file;
        return nullptr;
    }
    return file;
}

TiffFile* OpenTiffWrite(const std::string& path) {
    auto* file = new TiffFile;
    file->mode = 1;
    // Pages are collected in a stream in memory, and the writer receives them only in CloseTiff.
    // Deleting the file object instead of closing it therefore abandons the output.
    if (!file->writer.Open(path) || !(file->stream = TiffStream::CreateInMemory(DiagnosticSink()))) {
        delete file;
        return nullptr;
    }
    return file;
}

// Frees the file object whatever the result, so the pointer must not be used again even after a
// failure. For a written file this is the step that delivers the bytes, so its result decides
// whether the file was saved.
int CloseTiff(TiffFile* file) {
    if (!file) return kImageNoMemory;
    int rc = kImageOk;
    if (file->mode == 1) {
        std::vector<std::uint8_t> bytes = file->stream->FinishBytes();
        if (bytes.empty() || !file->writer.Write(bytes) || !file->writer.Commit()) rc = kImageNoMemory;
    }
    delete file;
    return rc;
}

// Gives 1 after moving to a further page, 0 when there is none or FILE is null, and an error code
// for a file open for writing. Callers must compare with 1 rather than test for nonzero.
int NextTIFFImage(TiffFile* file) {
    if (!file) return 0;
    if (file->mode != 0) {
        Diagnostic("NextTIFFImage", 1, "fichier TIFF pas en lecture");
        return kImageBadArgument;
    }
    return file->stream->ReadNextDirectory() ? 1 : 0;
}

bool GetTiffCompression(TiffFile* file, std::uint16_t* code) {
    if (!file || !code) return false;
    std::uint16_t v = 1;
    // A page without the tag counts as code 1, the uncompressed default of TIFF.
    if (!file->stream->GetUInt16(tifftag::kCompression, v)) v = 1;
    *code = v;
    return true;
}

// Loads the page the stream currently stands on and does not move to another. After a failure the
// image holds no pixel data that the caller would have to release.
int LoadTIFF(TiffFile* file, RasterImage* image) {
    if (!file || !image || file->mode != 0) return kImageBadArgument;
    TiffStream& t = *file->stream;
    std::uint32_t width = 0, length = 0;
    std::uint16_t photometric = 0;
    t.GetUInt32(tifftag::kImageWidth, width);
    t.GetUInt32(tifftag::kImageLength, length);
    t.GetUInt16(tifftag::kPhotometric, photometric);
    std::uint16_t bits = 1;
    if (t.GetUInt16(tifftag::kBitsPerSample, bits) && bits != 1 && bits != 8) {
        Diagnostic("LoadTIFF", 1, "Image N&B et 256 niveaux de gris seulement\n");
        return kImageBadArgument;
    }
    std::uint16_t samples = 1;
    t.GetUInt16Defaulted(tifftag::kSamplesPerPixel, samples);
    // Palette pages would load their indexes as grey levels.
    if (samples != 1 || photometric == 3) {
        Diagnostic("LoadTIFF", 1, "Image N&B et 256 niveaux de gris seulement\n");
        return kImageBadArgument;
    }
    std::uint16_t orientation = 1;
    t.GetUInt16Defaulted(tifftag::kOrientation, orientation);
    float xr = 0, yr = 0;
    t.GetFloat(tifftag::kXResolution, xr);
    t.GetFloat(tifftag::kYResolution, yr);
    double x = xr, y = yr;
    std::uint16_t unit = 0;
    if (t.GetUInt16(tifftag::kResolutionUnit, unit)) {
        // Unit 1 gives only a ratio between the axes, so a size is assumed: the vertical
        // resolution becomes a quarter of the width in pixels and the horizontal one follows the
        // ratio. A width of 1600 with values 1 and 2 gives 200 by 400. The horizontal value must
        // be computed first, while y still holds the stored value.
        if (unit == 1) {
            if (y == 0) {
                x = 0;  // no vertical value to relate to: no resolution
            } else {
                x = static_cast<double>(width / 4) * x / y;
                y = width / 4;
            }
        } else if (unit == 3) {
            // Dots per centimetre become dots per inch: 100 turns into 254.
            x *= 2.54;
            y *= 2.54;
        }
    }
    x = UsableResolution(x);
    y = UsableResolution(y);
    // Each axis falls back to 200 on its own, so one bad value does not discard the other.
    if (x == 0) x = 200;
    if (y == 0) y = 200;
    // Must precede the casts to int and the allocation, since both sizes come straight from the
    // file.
    if (width < 1 || length < 1 || width > kMaxImageSide || length > kMaxImageSide) return kImageBadArgument;
    const int w = static_cast<int>(width), h = static_cast<int>(length);
    int rc = AllocImage(image, h, w, bits == 1 ? kImageBilevel : kImageGrey);
    if (rc != kImageOk) return rc;
    SetImageXDpi(image, static_cast<int>(x));
    SetImageYDpi(image, static_cast<int>(y));

    // Rows: orientation 4 (bottom-up) is flipped, every other orientation is kept as stored.
    if (orientation != 1 && orientation != 4)
        Diagnostic("LoadTiff", 2, "Orientation non geree: %d", orientation);
    const std::int64_t scanline = t.ScanlineSize();
    const std::int64_t rowBytes = (static_cast<std::int64_t>(w) * bits + 7) / 8;
    // A stored row shorter than the width needs would leave part of each image row unfilled. At
    // one bit a width of 1601 needs (1601 + 7) / 8 = 201 bytes.
    if (scanline < rowBytes) {
        ReleaseImageData(image);
        return kImageNoMemory;
    }
    std::vector<std::uint8_t> buffer;
    // Rows longer than the image's stride pass through a buffer, otherwise ReadScanline would
    // write beyond the row. In the other case the buffer stays empty and rows are read in place.
    if (scanline > static_cast<std::int64_t>(image->stride))
        buffer.resize(static_cast<std::size_t>(scanline));
    for (int i = 0; i < h; ++i) {
        // File rows are read in rising order in both cases, and only the destination row is
        // mirrored.
        std::uint8_t* row = GetImageRow(image, orientation == 4 ? h - 1 - i : i);
        std::uint8_t* target = buffer.empty() ? row : buffer.data();
        if (!t.ReadScanline(target, static_cast<std::uint32_t>(i))) {
            ReleaseImageData(image);
            return kImageNoMemory;
        }
        if (!buffer.empty()) std::memcpy(row, buffer.data(), static_cast<std::size_t>(rowBytes));
    }
    // Black is zero on a bilevel page, white is zero on a grey page: turn to the library's sense.
    if ((bits == 1 && photometric == 1) || (bits == 8 && photometric == 0)) Invert(image);
    return kImageOk;
}

int ReadTiffImage(TiffFile* file, RasterImage* image) { return LoadTIFF(file, image); }

namespace {

// All pages or none: any page that fails to load, convert or fit releases the whole list and
// returns null. Reading starts at the file's current page.
ImageShell* ReadPages(TiffFile* file, bool bilevel, bool askLevel) {
    if (!file || file->mode != 0) return nullptr;
    ImageShell* list = NewImageList();
    if (!list) return nullptr;
    std::size_t total = 0;
    for (;;) {
        RasterImage page;
        if (LoadTIFF(file, &page) != kImageOk) {
            FreeImageList(list);
            return nullptr;
        }
        if (bilevel) {
            const int type = GetImageType(&page);
            if (type == kImageGrey) {
                RasterImage converted;
                // The level is worked out for each grey page separately, so with ASKLEVEL the
                // handler is called once per grey page.
                const int rc = ConvertGreyToBilevel(&converted, &page, LevelFor(&page, askLevel));
                // The grey pixels are released whether or not the conversion worked, as the
                // converted page has its own.
                ReleaseImageData(&page);
                if (rc != kImageOk) {
                    FreeImageList(list);
                    return nullptr;
                }
                page = converted;
            } else if (type != kImageBilevel) {
                ReleaseImageData(&page);
                FreeImageList(list);
                return nullptr;
            }
        }
        // Counted after conversion, so a grey page turned bilevel adds only its smaller bilevel
        // size to the limit.
        total += PixelBytes(&page);
        // The limit is tested first, so a page beyond it is never put in the list. Only a page
        // that was not taken is released here.
        if (total > kMaxImageListBytes || PutInShell(list, &page) != kImageOk) {
            ReleaseImageData(&page);
            FreeImageList(list);
            return nullptr;
        }
        if (NextTIFFImage(file) != 1) break;
    }
    return list;
}

}  // namespace

ImageShell* ReadTiffPages(TiffFile* file) { return ReadPages(file, false, false); }

ImageShell* ReadTiffPagesBilevel(TiffFile* file, bool askLevel) { return ReadPages(file, true, askLevel); }

// ---- writing

int CompressTIFF(const RasterImage* image, TiffFile* file, int compression) {
    if (!file || file->mode != 1) return kImageBadArgument;
    const int type = GetImageType(image);
    // Group 4 codes one-bit pixels only, so grey pages are accepted just with the other
    // compressions.
    const bool supported = type == kImageBilevel || (type == kImageGrey && compression != kFormatTiffGroup4);
    if (!supported) {
        Diagnostic("CompressTIFF", 1, "Ne gere pas ce type d'image");
        return kImageBadArgument;
    }
    if (compression != kFormatTiffNone && compression != kFormatTiffGroup4 &&
        compression != kFormatTiffPackBits)
        return kImageBadArgument;
    TiffStream& t = *file->stream;
    const int w = GetImageWidth(image), h = GetImageHeight(image);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, so concurrent writers do not share a result.
    localtime_r(&now, &local);
    const bool bilevel = type == kImageBilevel;
    // The chain stops at the first tag that cannot be set. The compression code is stored
    // unchanged as the tag's value, and the whole page forms a single strip. Photometric is 0 for
    // bilevel and 1 for grey, the two cases that LoadTIFF reads back without inverting.
    bool ok = t.SetUInt32(tifftag::kImageWidth, static_cast<std::uint32_t>(w)) &&
              t.SetUInt32(tifftag::kImageLength, static_cast<std::uint32_t>(h)) &&
              t.SetUInt16(tifftag::kCompression, static_cast<std::uint16_t>(compression)) &&
              t.SetUInt16(tifftag::kPlanarConfig, 1) && t.SetUInt16(tifftag::kSamplesPerPixel, 1) &&
              t.SetUInt16(tifftag::kBitsPerSample, bilevel ? 1 : 8) &&
              t.SetUInt16(tifftag::kPhotometric, bilevel ? 0 : 1) &&
              t.SetUInt32(tifftag::kRowsPerStrip, static_cast<std::uint32_t>(h)) &&
              t.SetString(tifftag::kDateTime, FormatTiffDateTime(local)) &&
              t.SetString(tifftag::kSoftware, GetTiffSoftware());
    const int xdpi = GetImageXDpi(image), ydpi = GetImageYDpi(image);
    // With either resolution at zero, neither tag is written, and LoadTIFF then assumes 200 for
    // both. No unit is stored, which in TIFF means inches.
    if (ok && xdpi != 0 && ydpi != 0)
        ok = t.SetFloat(tifftag::kXResolution, static_cast<float>(xdpi)) &&
             t.SetFloat(tifftag::kYResolution, static_cast<float>(ydpi));
    if (!ok) return kImageNoMemory;
    for (int r = 0; r < h; ++r)
        if (!t.WriteScanline(GetImageRow(image, r), static_cast<std::uint32_t>(r))) return kImageNoMemory;
    return kImageOk;
}

int WriteTiffList(const std::string& path, const ImageShell* list, int compression) {
    // An empty list is refused before the target is opened.
    if (GetImageCount(list) == 0) return kImageBadArgument;
    TiffFile* file = OpenTiffWrite(path);
    if (!file) return kImageNoMemory;
    for (int i = 0; i < list->count; ++i) {
        int rc = CompressTIFF(list->images[i], file, compression);
        // Ends the current page, so that the tags and rows of the next image go into a directory
        // of their own.
        if (rc == kImageOk && !file->stream->WriteDirectory()) rc = kImageNoMemory;
        if (rc != kImageOk) {
            delete file;  // the target is left as it was
            return rc;
        }
    }
    return CloseTiff(file);
}

int SaveImage(const std::string& path, const RasterImage* image, int code) {
    // This changes the name for the whole process, so pages written later by other functions carry
    // it too.
    SetTiffSoftware("VESKA");
    TiffFile* file = OpenTiffWrite(path);
    if (!file) return kImageTiffOpenFailed;
    // Every code but kFormatTiffNoneAlt selects Group 4, so a grey image can be saved only with
    // that one code.
    int rc = CompressTIFF(image, file, code == kFormatTiffNoneAlt ? kFormatTiffNone : kFormatTiffGroup4);
    if (rc == kImageOk && !file->stream->WriteDirectory()) rc = kImageNoMemory;
    if (rc != kImageOk) {
        delete file;
        return rc;
    }
    // A failure while delivering the bytes is reported as a failed open, while errors from the
    // page itself keep their own codes.
    return CloseTiff(file) == kImageOk ? kImageOk : kImageTiffOpenFailed;
}

}  // namespace ly
