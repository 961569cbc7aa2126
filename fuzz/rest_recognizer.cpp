// Rests and the recognised-symbol mask on any page: the input draws a stave (any spacing and line
// thickness), blocks, slanted strokes and flipped pixels on a page of its own size; then any
// candidates (on or off the page, for any stave index) are classified, and any rectangles, spans
// and beam bands are erased by the mask. Nothing may fault or hang; an accepted rest keeps a code
// and a box on the page; the mask never touches a strip while it avoids them, restores every strip,
// and the run image rebuilt from the erased page equals its pixels.
#include <algorithm>
#include <memory>
#include <vector>

#include "fuzz/drawn_page.h"
#include "fuzz/fuzz_target.h"
#include "recognition/driver/stave_column_threshold.h"
#include "recognition/symbols/recognized_mask.h"
#include "recognition/symbols/rest_recognizer.h"
#include "tests/recognition/run_list_check.h"
#include "tests/recognition/staff_page.h"

namespace {

using lyfuzz::Bytes;
using lyfuzz::Fill;
using lyfuzz::PageDeleter;

// Ink on the recognition page (ink clear).
bool Ink(const ly::RasterImage* page, int x, int y) {
    return !((ly::GetImageRow(page, y)[x >> 3] >> (7 - (x & 7))) & 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    Bytes in(data, size);
    const int width = 120 + in.Next16() % 600;
    const int height = 120 + in.Next16() % 500;
    std::unique_ptr<ly::RasterImage, PageDeleter> ink(ly::NewBilevelImage(height, width));
    if (!ink) return 0;
    ly::SetImageXDpi(ink.get(), 300);
    {  // the stave
        const int spacing = 4 + in.Next() % 30, thickness = 1 + in.Next() % 4;
        const int top = in.Next16() % height;
        for (int line = 0; line < 5; ++line) Fill(ink.get(), 10, top + line * spacing, width - 20, thickness);
    }
    const int shapes = in.Next() % 24;
    for (int i = 0; i < shapes && in.Left(); ++i) {
        switch (in.Next() % 3) {
            case 0:  // a block
                Fill(ink.get(), in.Next16() % width, in.Next16() % height, in.Next() % 60, in.Next() % 90);
                break;
            case 1: {  // a slanted stroke, as the hooks and stems of rests are drawn
                const int x = in.Next16() % width, y = in.Next16() % height, length = in.Next() % 80;
                const int w = 1 + in.Next() % 8, slant = in.Next() % 5 - 2;
                for (int k = 0; k < length; ++k) Fill(ink.get(), x + k * slant / 2, y + k, w, 1);
                break;
            }
            default: {  // flipped pixels
                const int n = in.Next();
                for (int k = 0; k < n; ++k) {
                    const int x = in.Next16() % width, y = in.Next16() % height;
                    lyfuzz::Flip(ink.get(), x, y);
                }
            }
        }
    }
    lytest::StaffPage page(ink.get());
    CPageRecognizer& recognizer = page.recognizer();
    if (!recognizer.Staves()) return 0;
    FillStaveColumnThresholds(recognizer.Rle(), recognizer.Staves());

    std::vector<std::int16_t> buffer(std::max(width, height));
    CRestRecognizer rests;
    rests.Bind(&recognizer.Rle(), &recognizer, buffer.data(), static_cast<int>(buffer.size()));
    const int candidates = in.Next() % 16;
    for (int i = 0; i < candidates; ++i) {
        Rect16 box;
        const int left = in.Next16() % (width + 40) - 20, top = in.Next16() % (height + 40) - 20;
        MakeRect16(&box, left, top, left + in.Next() % 80 - 4, top + in.Next() % 120 - 4);
        const int stave = in.Next() % 40 - 2;
        int code = -1, value = -1;
        const bool accepted = rests.Classify(&box, stave, &code, &value);
        lyfuzz::Check(accepted == (code != 0), "a code is given exactly when a rest is accepted");
        if (!accepted) {
            lyfuzz::Check(value == 0, "a refused candidate has no value");
            continue;
        }
        lyfuzz::Check(code >= kRestWhole && code <= kRestThirtySecond, "a rest has a known code");
        lyfuzz::Check(value >= 0 && value <= 100, "a value is a score in percent");
        lyfuzz::Check(box.left >= 0 && box.top >= 0 && box.left < box.right && box.top < box.bottom &&
                          box.right <= width && box.bottom <= height,
                      "a rest's box lies on the page");
    }

    CRecognizedMask mask;
    mask.BindRunImage(&recognizer.Rle());
    std::uint8_t* bits = ly::GetImageBits(page.page());
    mask.Build(recognizer.Page(), bits, *recognizer.Staves(), in.Next() % 5);
    const auto untouched = mask.CopyPageImage();
    mask.KeepPage();
    // strip pixels that are ink now stay ink while the marks avoid the strips
    std::vector<std::pair<int, int>> kept;
    for (const auto& s : mask.Strips())
        for (int y = std::max(0, s.top); y <= s.bottom && y < height; ++y)
            for (int x = std::max(0, s.left); x < s.right && x < width; ++x)
                if (Ink(page.page(), x, y) && kept.size() < 20000) kept.emplace_back(x, y);
    const int marks = in.Next() % 12;
    for (int i = 0; i < marks; ++i) {
        const int x = in.Next16() % (width + 40) - 20, y = in.Next16() % (height + 40) - 20;
        switch (in.Next() % 3) {
            case 0:
                mask.MarkRect(x, y, x + in.Next() % 200 - 10, y + in.Next() % 200 - 10);
                break;
            case 1:
                mask.MarkRowSpan(y, x, x + in.Next16() % 800 - 20);
                break;
            default: {
                const int x1 = x + in.Next() % 200 - 10;
                const int top0 = y, top1 = y + in.Next() % 80 - 40;
                mask.MarkBetween(x, top0, top0 + in.Next() % 30, x1, top1, top1 + in.Next() % 30);
            }
        }
    }
    for (const auto& [x, y] : kept) lyfuzz::Check(Ink(page.page(), x, y), "the marks leave the strips alone");
    mask.SetIgnoreStrips(true);
    mask.MarkRect(0, 0, width, height);
    mask.RestoreStrips();
    for (const auto& s : mask.Strips())
        for (int y = std::max(0, s.top); y <= s.bottom && y < height; ++y)
            for (int x = std::max(0, s.left); x < s.right && x < width; ++x)
                lyfuzz::Check(Ink(page.page(), x, y), "every strip is restored");
    lyfuzz::Check(mask.BuildLocalRunImages(), "the erased page's run lists are built");
    // compare against the page as the raster library holds ink: set bits
    std::unique_ptr<ly::RasterImage, PageDeleter> erased(ly::NewBilevelImage(height, width));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = ly::GetImageRow(page.page(), y);
        std::uint8_t* to = ly::GetImageRow(erased.get(), y);
        for (int b = 0; b < (width + 7) / 8; ++b) to[b] = static_cast<std::uint8_t>(~from[b]);
    }
    lyfuzz::Check(lytest::CompareRunImage(recognizer.Rle(), erased.get(), 3).empty(),
                  "the run lists equal the erased page");
    const auto erasedBits = mask.CopyPageImage();
    mask.SwapKeptPage();
    lyfuzz::Check(mask.CopyPageImage() == untouched, "the kept page swaps in as it was");
    mask.SwapKeptPage();
    lyfuzz::Check(mask.CopyPageImage() == erasedBits, "swapping twice restores the page");
    return 0;
}
