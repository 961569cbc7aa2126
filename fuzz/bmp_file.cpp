// BMP page-image files from outside: the header is checked against the bytes at hand; a page
// that loads goes through the operations of a loaded page.
#include "fuzz/image_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (bool bilevel : {false, true}) {
        int status = 0;
        ly::ImageShell* list = ly::ReadBmpBytes(bytes, bilevel, &status);
        if (list) {
            lyfuzz::Check(status == ly::kFormatBmp, "a loaded BMP reports its format");
            lyfuzz::Check(ly::GetImageCount(list) == 1, "a BMP holds one page");
            if (bilevel)
                lyfuzz::Check(ly::GetImageType(ly::GetImageAt(list, 0)) == ly::kImageBilevel, "made bilevel");
            lyfuzz::ExerciseLoadedPages(list);
        }
        ly::FreeImageList(list);
    }
    return 0;
}
