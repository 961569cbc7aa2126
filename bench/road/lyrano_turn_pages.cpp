// Pages as a scanner gives them, for the recognition benchmark of turned pages: every page of a
// page-image file turned about its centre (each pixel the source pixel under it, so the page
// stays bilevel), then speckled, written as one multi-page TIFF (Group 4).
//
//   lyrano_turn_pages IN OUT.tif [DEGREES [SPECKLE [SEED]]]
//
// DEGREES (default 1) turns counter-clockwise; SPECKLE (default 0.01) is the share of pixels
// flipped at random, page N (from 0) drawn with seed SEED + N (SEED default 1), so the same
// arguments always give the same pages. Exit status 0, 1 when a file cannot be read or written,
// 2 on a wrong command line.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "images/image_files.h"
#include "tests/recognition/page_variants.h"

namespace {

struct ListDeleter {
    void operator()(ly::ImageShell* list) const { ly::FreeImageList(list); }
};
using Pages = std::unique_ptr<ly::ImageShell, ListDeleter>;

bool Number(const char* text, double* value) {
    char* end = nullptr;
    *value = std::strtod(text, &end);
    return end != text && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
    double degrees = 1, speckle = 0.01, seed = 1;
    if (argc < 3 || argc > 6 || (argc > 3 && !Number(argv[3], &degrees)) ||
        (argc > 4 && !Number(argv[4], &speckle)) || (argc > 5 && !Number(argv[5], &seed)) || speckle < 0 ||
        speckle > 1 || seed < 0) {
        std::fprintf(stderr, "usage: lyrano_turn_pages IN OUT.tif [DEGREES [SPECKLE [SEED]]]\n");
        return 2;
    }
    int code = 0;
    Pages pages(ly::OpenImageFileBilevel(argv[1], false, &code));
    if (!pages || ly::GetImageCount(pages.get()) == 0) {
        std::fprintf(stderr, "lyrano_turn_pages: %s cannot be read\n", argv[1]);
        return 1;
    }
    Pages turned(ly::NewImageList());
    for (int i = 0; i < ly::GetImageCount(pages.get()); ++i) {
        std::unique_ptr<ly::RasterImage, ly::ImageDeleter> page(
            lytest::TurnPage(ly::GetImageAt(pages.get(), i), degrees));
        if (!page || !turned || ly::PutInShell(turned.get(), page.get()) != 0) {
            std::fprintf(stderr, "lyrano_turn_pages: out of memory\n");
            return 1;
        }
        lytest::SpecklePage(ly::GetImageAt(turned.get(), i), speckle, static_cast<unsigned>(seed) + i);
    }
    if (ly::WriteTiffList(argv[2], turned.get(), ly::kFormatTiffGroup4) != 0) {
        std::fprintf(stderr, "lyrano_turn_pages: %s cannot be written\n", argv[2]);
        return 1;
    }
    return 0;
}
