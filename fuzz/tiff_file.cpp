// TIFF page-image files from outside: every page is read through the TIFF access, as stored and
// made bilevel; pages that load go through the operations of a loaded page.
#include "fuzz/image_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (bool bilevel : {false, true}) {
        ly::TiffFile* file = ly::OpenTiffReadMemory(bytes);
        if (!file) return 0;
        std::uint16_t compression = 0;
        lyfuzz::Check(ly::GetTiffCompression(file, &compression), "an open file has a compression");
        ly::ImageShell* list = bilevel ? ly::ReadTiffPagesBilevel(file, false) : ly::ReadTiffPages(file);
        ly::CloseTiff(file);
        if (list) {
            for (int i = 0; i < ly::GetImageCount(list); ++i) {
                const int type = ly::GetImageType(ly::GetImageAt(list, i));
                lyfuzz::Check(type == ly::kImageBilevel || (!bilevel && type == ly::kImageGrey),
                              "TIFF pages are bilevel or grey");
            }
            lyfuzz::ExerciseLoadedPages(list);
        }
        ly::FreeImageList(list);
    }
    return 0;
}
