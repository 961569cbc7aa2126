// Packed device-independent bitmaps handed over by the clipboard or a scanner: the block is
// checked against its header, palette and rows; an image that loads goes through the operations
// of a loaded page.
#include <cstring>

#include "fuzz/image_ops.h"
#include "platform/globalmem.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return 0;
    if (size > 0) {
        void* block = GlobalLock(memory);
        if (!block) lyfuzz::Fail("a new block can be locked");
        std::memcpy(block, data, size);
        GlobalUnlock(memory);
    }
    ly::RasterImage* image = ly::NewImageFromDibHandle(memory);
    GlobalFree(memory);
    if (!image) return 0;
    const int type = ly::GetImageType(image);
    lyfuzz::Check(type == ly::kImageBilevel || type == ly::kImageGrey16 || type == ly::kImageGrey ||
                      type == ly::kImageColour,
                  "a block becomes an image of a depth the library keeps");
    ly::ImageShell* list = ly::NewImageList();
    if (!list || ly::PutInShell(list, image) != ly::kImageOk) lyfuzz::Fail("an image joins a list");
    ly::FreeImage(image);  // empty now: the list holds the pixels
    lyfuzz::ExerciseLoadedPages(list);
    ly::FreeImageList(list);
    return 0;
}
