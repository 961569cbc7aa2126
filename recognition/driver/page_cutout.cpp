/*
 * Cuts a page box into an owned picture by wrapping only the box's rows as a bitmap, cropping the
 * columns and inverting the result; each failure on the way answers null.
 */
#include "recognition/driver/page_cutout.h"

#include <algorithm>
#include <new>

std::unique_ptr<CImage> CutPageBox(const PageImageDesc& desc, const std::uint8_t* bits, const Rect16& box) {
    Rect16 clipped;
    if (!bits || !ClipRect16ToPage(&clipped, box, desc.width, desc.height)) return nullptr;
    const int rows = clipped.bottom - clipped.top;
    // Only the box's rows are wrapped: bottom-up, they start at the stored row of its bottom.
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = desc.width;
    header.biHeight = rows;
    header.biPlanes = 1;
    header.biBitCount = 1;
    // Stored row 0 is the page's lowest row. On a page 100 high, a box with rows 20 to 29 (bottom
    // 30) starts at stored row 70, which is page row 29. The header carries no stride, so the
    // page's stride must be the usual bitmap one, padded to 32 bits.
    const std::uint8_t* first =
        bits + static_cast<std::ptrdiff_t>(desc.height - clipped.bottom) * desc.stride;
    std::unique_ptr<ly::RasterImage, ly::ImageDeleter> strip(ly::ImageFromDibParts(&header, nullptr, first));
    if (!strip) return nullptr;
    std::unique_ptr<ly::RasterImage, ly::ImageDeleter> crop(
        ly::CropImage(strip.get(), clipped.left, 0, clipped.right - clipped.left, rows));
    strip.reset();
    if (!crop || ly::InvertImage(crop.get()) != ly::kImageOk) return nullptr;
    try {
        return std::make_unique<CImage>(crop.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
