#pragma once
// What the image fuzz targets do with a page that loaded: the operations a page goes through
// after loading (copies, crops, conversions, turns), on pages small enough to be quick. Each
// image target includes it once.
#include <cstdint>

#include "fuzz/fuzz_target.h"
#include "images/grey_levels.h"
#include "images/image_files.h"
#include "images/image_handles.h"
#include "images/rotation.h"

// The library's messages about damaged input would only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ly::SetImageDiagnosticCallback([](const char*, int, const char*, va_list) {});
    ly::SetImageErrorCallback([](const char*, const char*, va_list) {});
    return 0;
}

namespace lyfuzz {

inline void ExerciseLoadedPages(ly::ImageShell* list) {
    const int count = ly::GetImageCount(list);
    Check(count >= 1, "a loaded list holds a page");
    for (int i = 0; i < count; ++i) {
        ly::RasterImage* page = ly::GetImageAt(list, i);
        int width = 0, height = 0;
        ly::GetImageSize(page, &width, &height);
        Check(width >= 1 && height >= 1, "a loaded page has pixels");
        const int type = ly::GetImageType(page);
        Check(type >= 0, "a loaded page has a known type");
        if (static_cast<std::int64_t>(width) * height > 300000) continue;
        ly::RasterImage copy;
        Check(ly::CopyImage(&copy, page) == 0, "a loaded page can be copied");
        if (ly::RasterImage* crop = ly::CropImage(&copy, width / 3, height / 3, width, height))
            ly::FreeImage(crop);
        if (type == ly::kImageColour) {
            ly::RasterImage grey;
            Check(ly::ColourToGrey(&grey, &copy) == 0, "colour pages turn grey");
            ly::ReplaceImage(&copy, &grey);
        }
        if (ly::GetImageType(&copy) == ly::kImageGrey) ly::MakeBilevel(&copy, ly::AutoThresholdLevel(&copy));
        if (ly::GetImageType(&copy) == ly::kImageBilevel) {
            ly::RasterImage turned;
            Check(ly::Rotate(&turned, &copy, 7.5, true) == 0, "bilevel pages turn");
            ly::ReleaseImageData(&turned);
            Check(ly::Rotate(&turned, &copy, -90, true) == 0, "bilevel pages turn by quarters");
            ly::ReleaseImageData(&turned);
            ly::ShearRotateInPlace(&copy, 1.5, 1);
            if (ly::RasterImage* small = ly::ScaleToBilevel(&copy, width / 2 + 1, height / 3 + 1, 20))
                ly::FreeImage(small);
            ly::RasterImage* cell = &copy;
            ly::NormalizeBilevelHandle(&cell, nullptr);
        }
        ly::ReleaseImageData(&copy);
    }
}

}  // namespace lyfuzz
