// Image handles: the normal form of bilevel pages, pages loaded by number, turns and the
// resolution read and written in the handle layer's units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/image_handles.h"
#include "tests/images/image_test_util.h"
#include "tests/support/test_support.h"

namespace page_handles_test {

using imgtest::ImagePtr;
using imgtest::Make;
using imgtest::Pixel;

// A cell holding a copy of IMAGE.
ly::ImageHandle HandleOf(const ly::RasterImage* image) {
    auto handle = new ly::RasterImage*(ly::NewEmptyImage());
    EXPECT_EQ(ly::CopyImage(*handle, image), 0);
    return handle;
}

struct HandleDeleter {
    void operator()(ly::RasterImage** handle) const { ly::FreeImageHandle(&handle); }
};
using HandlePtr = std::unique_ptr<ly::RasterImage*, HandleDeleter>;

// A page file of PAGES bilevel pages (set bits black) whose page p has a black row at p + 1.
std::string WritePages(const lytest::TempDir& dir, const std::string& name, int pages) {
    std::vector<ImagePtr> kept;
    std::vector<const ly::RasterImage*> list;
    for (int p = 0; p < pages; ++p) {
        kept.push_back(Make(ly::kImageBilevel, 40, 30, [p](int r, int) { return r == p + 1; }));
        list.push_back(kept.back().get());
    }
    const std::string path = (dir / name).string();
    EXPECT_EQ(ly::SaveImages(path, list.data(), pages, ly::kFormatTiffGroup4), 0);
    return path;
}

TEST(ImageHandles, TheNormalFormMakesThePaperTheSetBits) {
    const struct {
        int blackPercent;
        bool inverted;
    } cases[] = {{70, false}, {3, true}, {50, false}, {49, true}};
    for (const auto& c : cases) {
        // In the library's sense: the first blackPercent rows of 100 are black.
        ImagePtr page = Make(ly::kImageBilevel, 64, 100, [&](int r, int) { return r < c.blackPercent; });
        HandlePtr handle(HandleOf(page.get()));
        ASSERT_EQ(ly::NormalizeBilevelHandle(handle.get(), nullptr), 0);
        EXPECT_EQ(Pixel(*handle, 0, 0), c.inverted ? 0 : 1) << c.blackPercent;
        EXPECT_EQ(Pixel(*handle, 99, 0), c.inverted ? 1 : 0) << c.blackPercent;
        const RGBQUAD* palette = ly::GetImagePalette(*handle);
        EXPECT_EQ(palette[0].rgbRed + palette[0].rgbGreen + palette[0].rgbBlue, 3 * 255);
        EXPECT_EQ(palette[1].rgbRed + palette[1].rgbGreen + palette[1].rgbBlue, 0);
    }
    // Grey pages are left as they are; another handle's palette entries are copied alone.
    ImagePtr grey = Make(ly::kImageGrey, 8, 8, [](int r, int) { return r * 10; });
    HandlePtr greyHandle(HandleOf(grey.get()));
    ASSERT_EQ(ly::NormalizeBilevelHandle(greyHandle.get(), nullptr), 0);
    EXPECT_TRUE(imgtest::SamePixels(*greyHandle, grey.get()));
    ImagePtr blank = Make(ly::kImageBilevel, 8, 8, [](int, int) { return 0; });
    HandlePtr target(HandleOf(blank.get()));
    ly::GetImagePalette(*greyHandle)[0] = RGBQUAD{1, 2, 3, 0};
    ASSERT_EQ(ly::NormalizeBilevelHandle(target.get(), greyHandle.get()), 0);
    EXPECT_EQ(ly::GetImagePalette(*target)[0].rgbRed, 3);
    EXPECT_EQ(Pixel(*target, 0, 0), 0);
    EXPECT_EQ(ly::NormalizeBilevelHandle(nullptr, nullptr), -1);
}

TEST(ImageHandles, PagesLoadByNumber) {
    lytest::TempDir dir;
    const std::string two = WritePages(dir, "two.tif", 2);
    imgtest::WriteAll((dir / "text.tif").string(), {'n', 'o', 't', ' ', 'a', ' ', 'T', 'I', 'F', 'F'});
    const struct {
        std::string path;
        int page;
        int result;
    } cases[] = {{two, 2, 0},
                 {two, 3, ly::kImageNoSuchPage},
                 {two, 0, ly::kImageNoSuchPage},
                 {(dir / "text.tif").string(), 1, ly::kImageNotReadable},
                 {(dir / "missing.tif").string(), 1, -1}};
    for (const auto& c : cases) {
        ly::ImageHandle handle = nullptr;
        EXPECT_EQ(ly::LoadPageHandle(c.path.c_str(), c.page, &handle), c.result) << c.path << " " << c.page;
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(ly::IsImageHandleValid(handle), c.result == 0);
        if (c.result == 0) {
            // Page 2 has its black row at row 2; in the normal form ink is the clear bits.
            EXPECT_EQ(Pixel(*handle, 2, 5), 0);
            EXPECT_EQ(Pixel(*handle, 1, 5), 1);
        }
        ly::FreeImageHandle(&handle);
        EXPECT_EQ(handle, nullptr);
    }
    ly::ImageHandle none = nullptr;
    EXPECT_EQ(ly::LoadPageHandle(nullptr, 1, &none), 0);
    EXPECT_FALSE(ly::IsImageHandleValid(none));
    ly::FreeImageHandle(&none);
}

TEST(ImageHandles, HandlesAreMadeFromDibsOrBlank) {
    ly::ImageHandle blank = nullptr;
    ASSERT_EQ(ly::CreateImageHandle(20, 30, nullptr, &blank), 0);
    EXPECT_EQ(ly::GetImageWidth(*blank), 30);
    EXPECT_EQ(ly::GetImageHeight(*blank), 20);
    // A blank page is all paper: after normalising every bit is set.
    EXPECT_EQ(Pixel(*blank, 10, 10), 1);
    // A packed DIB: header, two palette entries (0 black, 1 white) and rows; mostly white.
    ImagePtr page = Make(ly::kImageBilevel, 16, 4, [](int r, int c) { return r == 1 && c < 4; });
    std::vector<std::uint8_t> dib(40 + 8 + 4 * 4);
    BITMAPINFOHEADER header{40, 16, 4, 1, 1, 0, 0, 11811, 11811, 0, 0};
    std::memcpy(dib.data(), &header, 40);
    const std::uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(dib.data() + 40, palette, 8);
    for (int r = 0; r < 4; ++r)  // bottom-up rows, a set bit white
        for (int c = 0; c < 16; ++c)
            if (!Pixel(page.get(), 3 - r, c)) dib[48 + r * 4 + c / 8] |= std::uint8_t(0x80 >> (c % 8));
    ly::ImageHandle made = nullptr;
    ASSERT_EQ(ly::CreateImageHandle(0, 0, reinterpret_cast<BITMAPINFOHEADER*>(dib.data()), &made), 0);
    EXPECT_EQ(Pixel(*made, 1, 0), 0);
    EXPECT_EQ(Pixel(*made, 1, 5), 1);
    EXPECT_EQ(Pixel(*made, 0, 0), 1);
    ly::FreeImageHandle(&made);
    ly::FreeImageHandle(&blank);
    const struct {
        WORD bits;
        DWORD used;
        int size;
    } palettes[] = {{1, 0, 2}, {4, 0, 16}, {8, 0, 256}, {24, 0, 0}, {8, 7, 7}};
    for (const auto& p : palettes) {
        BITMAPINFOHEADER h{};
        h.biBitCount = p.bits;
        h.biClrUsed = p.used;
        EXPECT_EQ(ly::GetDibPaletteSize(&h), p.size) << p.bits;
    }
}

// Both methods turn the page clockwise for a positive angle: the right end of a horizontal ink
// line goes down.
TEST(ImageHandles, BothTurnsAreClockwise) {
    for (const int method : {0, 1}) {
        // In the normal form: paper set, an ink line across row 50.
        ImagePtr page =
            Make(ly::kImageBilevel, 200, 101, [](int r, int c) { return !(r == 50 && c >= 20 && c < 180); });
        HandlePtr handle(HandleOf(page.get()));
        ASSERT_EQ(ly::RotateImageHandle(handle.get(), 10.0, method), 0) << method;
        const ly::RasterImage* turned = *handle;
        auto inkRow = [&](int column) {
            for (int r = 0; r < ly::GetImageHeight(turned); ++r)
                if (!Pixel(turned, r, column)) return r;
            return -1;
        };
        const int w = ly::GetImageWidth(turned);
        const int left = inkRow(w / 2 - 50), right = inkRow(w / 2 + 50);
        ASSERT_GE(left, 0) << method;
        ASSERT_GE(right, 0) << method;
        // tan(10 degrees) x 100 columns: about 17.6 rows.
        EXPECT_NEAR(right - left, 17.6, 2.0) << method;
    }
    EXPECT_EQ(ly::RotateImageHandle(nullptr, 1.0, 0), -1);
}

// The resolution reads as whole dots per inch from either form a header may hold: the raster
// library's (dpi x 39) and a true pixels-per-metre value; a read stores a true value back in the
// library's form, so that reading again and saving give the same dots per inch.
TEST(ImageHandles, ResolutionReadsAndWritesInWholeDotsPerInch) {
    lytest::TempDir dir;
    const struct {
        LONG stored;
        int dpi;
    } cases[] = {{11811, 300}, {11700, 300}, {7800, 200}, {3937, 100}, {23622, 600}, {5000000, 1270}};
    for (const auto& c : cases) {
        ImagePtr page = Make(ly::kImageBilevel, 16, 8, [](int, int) { return 0; });
        HandlePtr handle(HandleOf(page.get()));
        ly::SetImageXPelsPerMeter(*handle, c.stored);
        ly::SetImageYPelsPerMeter(*handle, c.stored);
        long xn = 0, xd = 0, yn = 0, yd = 0;
        int unit = 0;
        ASSERT_EQ(ly::GetHandleResolutionInfo(handle.get(), &xn, &xd, &yn, &yd, &unit), 0);
        EXPECT_EQ(xn, c.stored);
        EXPECT_EQ(xd, 1);
        EXPECT_EQ(unit, 2);
        const ly::HandleDpi dpi = ly::GetHandleResolution(handle.get());
        EXPECT_EQ(dpi.x, c.dpi) << c.stored;
        EXPECT_EQ(dpi.y, c.dpi) << c.stored;
        const ly::HandleDpi again = ly::GetHandleResolution(handle.get());
        EXPECT_EQ(again.x, c.dpi) << c.stored;
        const std::string file = (dir / "page.tif").string();
        ASSERT_EQ(ly::SaveImage(file, *handle, ly::kFormatTiffGroup4), 0);
        ly::ImageShell* read = ly::OpenTiffFile(file, false);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(ly::GetImageXDpi(ly::GetImageAt(read, 0)), c.dpi) << c.stored;
        ly::FreeImageList(read);
    }
    ImagePtr page = Make(ly::kImageBilevel, 16, 8, [](int, int) { return 0; });
    HandlePtr handle(HandleOf(page.get()));
    ASSERT_EQ(ly::SetHandleResolution(handle.get(), 300, 1, 600, 2, 3), 0);
    EXPECT_EQ(ly::GetImageHeader(*handle)->biXPelsPerMeter, 11811);
    EXPECT_EQ(ly::GetImageHeader(*handle)->biYPelsPerMeter, 11811);
    ASSERT_EQ(ly::SetHandleResolution(handle.get(), 8000, 2, 8000, 1, 2), 0);
    EXPECT_EQ(ly::GetImageHeader(*handle)->biXPelsPerMeter, 4000);
    EXPECT_EQ(ly::GetImageHeader(*handle)->biYPelsPerMeter, 8000);
    ASSERT_EQ(ly::SetHandleResolution(handle.get(), 1, 1, 1, 1, 5), 0);
    EXPECT_EQ(ly::GetImageHeader(*handle)->biXPelsPerMeter, 4000);
    EXPECT_NE(ly::SetHandleResolution(handle.get(), 300, 0, 300, 1, 3), 0);
    EXPECT_EQ(ly::DpiToPelsPerMetre(300), 11811);
    EXPECT_EQ(ly::DpiToPelsPerMetre(101), 3976);
    const ly::HandleDpi none = ly::GetHandleResolution(nullptr);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

}  // namespace page_handles_test
