#include "images/image_handles.h"

#include "images/grey_levels.h"

namespace ly {

namespace {
bool HasImage(ImageHandle handle) { return handle && *handle && (*handle)->dib; }
}  // namespace

int NormalizeBilevelHandle(ImageHandle handle, ImageHandle other) {
    if (!HasImage(handle)) return kImageNoMemory;
    RasterImage* image = *handle;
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
    if (SetBitRatio(image) < 0.5) Invert(image);
    RGBQUAD* palette = GetImagePalette(image);
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
    return kImageOk;
}

int ThresholdImageHandle(ImageHandle handle, int level) {
    if (!HasImage(handle)) return kImageNoMemory;
    const bool wasBilevel = GetImageBitCount(*handle) == 1;
    if (MakeBilevel(*handle, level) != kImageOk) return kImageNoMemory;
    if (!wasBilevel) return NormalizeBilevelHandle(handle, nullptr);
    return kImageOk;
}

}  // namespace ly
