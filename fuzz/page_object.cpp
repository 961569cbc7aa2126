// Page images from outside as page objects: bytes that start like a TIFF or BMP file are loaded
// as a file, page by page, through the handle layer and the page object; other bytes are taken as
// the rows of a small bilevel page (the first four bytes its size). Every page then goes through
// what the program does with one: the skew and staff-space estimate, the preview's thumbnail and
// inked area, fitting, scaling and turning.
#include <unistd.h>

#include <cstring>
#include <string>

#include "fuzz/fuzz_target.h"
#include "images/gear.h"
#include "images/image_files.h"
#include "images/preview_wnd.h"
#include "images/skew_estimate.h"
#include "platform/files.h"

namespace {
// Named after the process id, so that runs side by side don't overwrite each other's file; each
// input taken as a file writes it anew.
std::string g_file;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ly::SetImageDiagnosticCallback([](const char*, int, const char*, va_list) {});
    ly::SetImageErrorCallback([](const char*, const char*, va_list) {});
    g_file = ly::GetTempFolder() + "lyrano-fuzz-page-" + std::to_string(::getpid()) + ".img";
    return 0;
}

namespace {

// Works on a copy, so the caller still owns and frees page. A missing page, or one that is not one
// bit per pixel, is passed over.
void Analyse(const ly::RasterImage* page, int resolution) {
    if (!page || ly::GetImageBitCount(page) != 1) return;
    ly::RasterImage copy;
    lyfuzz::Check(ly::CopyImage(&copy, page) == 0, "a page can be copied");
    // A handle is the address of an image pointer; &cell lets the copy on the stack pass as one.
    ly::RasterImage* cell = &copy;
    lyfuzz::Check(ly::NormalizeBilevelHandle(&cell, nullptr) == 0, "a page takes the normal form");
    // -1 is outside the accepted range, so an estimate that leaves the spacing unset fails below.
    int spacing = -1;
    const double angle = ly::EstimateSkewAndStaffSpace(&cell, true, &spacing, resolution);
    lyfuzz::Check(angle > -90.0 && angle < 90.0, "the skew is an angle");
    lyfuzz::Check(spacing >= 0 && spacing < 150, "the spacing is a line distance");
    const int w = ly::GetImageWidth(&copy), h = ly::GetImageHeight(&copy);
    int factor = 0, tw = 0, th = 0;
    if (ly::ComputeThumbnailSize(w, h, 40, 50, &factor, &tw, &th)) {
        lyfuzz::Check(tw >= 1 && tw <= 40 && th >= 1 && th <= 50, "the thumbnail fits");
        const auto shades = ly::ThumbnailShades(copy.bits, copy.stride, w, h, factor, tw, th);
        lyfuzz::Check(shades.size() == static_cast<std::size_t>(tw) * th, "a shade per thumbnail pixel");
    }
    // The edges are inclusive, hence w - 1 and h - 1. When the first search succeeds, its result
    // is searched again.
    RECT inked{0, 0, w - 1, h - 1};
    if (ly::FindContentRect(inked, &copy)) ly::FindContentRect(inked, &copy);
    lyfuzz::Check(inked.left >= 0 && inked.right < w && inked.top >= 0 && inked.bottom < h,
                  "the area lies on the page");
    CGear gear;
    lyfuzz::Check(gear.SetImageFromHandle(&cell) == 0, "a page object takes the page");
    gear.SetScale(37);
    // The + 1 keeps the view from being empty: a page 1 pixel wide gives 3 to 4.
    RECT view{3, 4, 3 + w / 2 + 1, 4 + h / 3 + 1};
    gear.PlaceInRect(&view, 1, -1);
    gear.Rotate(resolution % 7 - 3, resolution % 2);
    ly::HandleDpi dpi = ly::GetHandleResolution(&cell);
    (void)dpi;
    ly::ReleaseImageData(&copy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool file = size >= 2 && ((data[0] == 'I' && data[1] == 'I') ||
                                    (data[0] == 'M' && data[1] == 'M') || (data[0] == 'B' && data[1] == 'M'));
    if (file) {
        if (!ly::AtomicWriteFile(g_file, std::span<const std::uint8_t>(data, size))) return 0;
        // Starting at 0 means that a count which is not filled in loads no page.
        int pages = 0;
        ly::GetImagePageCount(g_file, &pages);
        for (int page = 1; page <= std::min(pages, 3); ++page) {
            ly::ImageHandle handle = nullptr;
            const int rc = ly::LoadPageHandle(g_file.c_str(), page, &handle);
            lyfuzz::Check(rc == 0 || rc == ly::kImageNotReadable || rc == ly::kImageNoSuchPage || rc == -1,
                          "a page loads or says why");
            if (rc == 0) {
                // Widened before multiplying, as a file may claim 70000 by 70000, which overflows
                // a 32-bit int. Pages above the limit are loaded but not analysed.
                const int w = ly::GetImageWidth(*handle), h = ly::GetImageHeight(*handle);
                if (static_cast<std::int64_t>(w) * h <= 600000) Analyse(*handle, 300);
            }
            ly::FreeImageHandle(&handle);
            // A new object for each page, so an image seen after a failed load can't be left from
            // the page before.
            CGear gear;
            const int loaded = gear.LoadPage(g_file.c_str(), page, false);
            lyfuzz::Check(loaded == 0 || gear.GetImage() == nullptr, "a failed load leaves no page");
        }
        ly::DeleteFile(g_file);
        return 0;
    }
    if (size < 5) return 0;
    // Bytes 255 and 3 give 1 + 1023 = 1024, the largest side.
    const int w = 1 + (data[0] | (data[1] & 3) << 8), h = 1 + (data[2] | (data[3] & 3) << 8);
    const int resolution = data[4];
    ly::RasterImage* page = ly::NewBilevelImage(h, w);
    if (!page) return 0;
    const std::size_t stride = ly::GetImageStride(page);
    std::size_t at = 5;
    for (int r = 0; r < h && at < size; ++r) {
        // The last piece may be shorter than a row. With a stride of 4 and a size of 11, row 0
        // takes bytes 5 to 8, row 1 takes 9 and 10, and row 2 starts at 5 again.
        const std::size_t n = std::min(stride, size - at);
        std::memcpy(ly::GetImageRow(page, r), data + at, n);
        at += n;
        if (at >= size && r + 1 < h) at = 5;  // the rows repeat
    }
    Analyse(page, resolution);
    ly::FreeImage(page);
    return 0;
}
