// The page object: loading by page number, fitting and scaling the view, the reduced display
// copy, turning with the owner's colours kept, drawing and saving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/gear.h"
#include "images/image_files.h"
#include "platform/wnd.h"
#include "tests/images/image_test_util.h"
#include "tests/support/test_support.h"

namespace gear_test {

using imgtest::ImagePtr;
using imgtest::Make;
using imgtest::Pixel;

// A TIFF file of PAGES pages of WIDTH x HEIGHT (set bits black): an ink square at the top left.
std::string WritePages(const lytest::TempDir& dir, int pages, int width = 200, int height = 300) {
    std::vector<ImagePtr> kept;
    std::vector<const ly::RasterImage*> list;
    for (int p = 0; p < pages; ++p) {
        kept.push_back(Make(ly::kImageBilevel, width, height, [](int r, int c) { return r < 20 && c < 20; }));
        list.push_back(kept.back().get());
    }
    const std::string path = (dir / "pages.tif").string();
    EXPECT_EQ(ly::SaveImages(path, list.data(), pages, ly::kFormatTiffGroup4), 0);
    return path;
}

// A page object holding a blank WIDTH x HEIGHT page.
void Blank(CGear& gear, int width, int height) {
    ImagePtr page = Make(ly::kImageBilevel, width, height, [](int, int) { return 0; });
    ly::RasterImage* record = page.get();
    ASSERT_EQ(gear.SetImageFromHandle(&record), 0);
    gear.Normalize();
}

TEST(PageObject, PagesLoadByNumberAndAMissingPageLeavesNoImage) {
    lytest::TempDir dir;
    const std::string path = WritePages(dir, 2);
    CGear gear;
    EXPECT_EQ(gear.LoadPage(path.c_str(), 2, false), 0);
    ASSERT_NE(gear.GetImage(), nullptr);
    // Normal form: the ink square is clear bits, the paper set.
    EXPECT_EQ(Pixel(gear.GetImage(), 5, 5), 0);
    EXPECT_EQ(Pixel(gear.GetImage(), 100, 100), 1);
    RECT view{};
    gear.GetViewRect(&view);
    EXPECT_EQ(view.right, 200);
    EXPECT_EQ(view.bottom, 300);
    EXPECT_EQ(gear.LoadPage(path.c_str(), 3, false), ly::kImageNoSuchPage);
    EXPECT_EQ(gear.GetImage(), nullptr);
    EXPECT_EQ(gear.LoadPage((dir / "missing.tif").string().c_str(), 1, false), -1);
    imgtest::WriteAll((dir / "text.tif").string(), {'t', 'e', 'x', 't'});
    EXPECT_EQ(gear.LoadPage((dir / "text.tif").string().c_str(), 1, false), ly::kImageNotReadable);
    EXPECT_EQ(gear.LoadPage(nullptr, 1, false), -1);
}

TEST(PageObject, TheDisplayCopyIsMadeOnlyBelowFullSize) {
    CGear gear;
    Blank(gear, 2000, 3000);
    ASSERT_EQ(gear.SetScale(50), 0);
    ASSERT_NE(gear.GetDisplay(), nullptr);
    EXPECT_EQ(ly::GetImageWidth(gear.GetDisplay()), 1000);
    EXPECT_EQ(ly::GetImageHeight(gear.GetDisplay()), 1500);
    RECT view{};
    gear.GetViewRect(&view);
    EXPECT_EQ(view.right - view.left, 1000);
    ASSERT_EQ(gear.SetScale(100), 0);
    EXPECT_EQ(gear.GetDisplay(), nullptr);
    CGear empty;
    EXPECT_EQ(empty.SetScale(50), -1);
}

TEST(PageObject, FitsTheWindowKeepingTheShape) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Page", WS_POPUP, 0, 0, 500, 500, nullptr, nullptr));
    CGear gear;
    Blank(gear, 1000, 2000);
    RECT view{};
    int scale = 0;
    ASSERT_EQ(gear.FitToWindow(&window, &view, &scale), 0);
    EXPECT_EQ(view.left, 125);
    EXPECT_EQ(view.top, 0);
    EXPECT_EQ(view.right, 375);
    EXPECT_EQ(view.bottom, 500);
    EXPECT_EQ(scale, 25);
    EXPECT_EQ(gear.GetScale(), 25);
    // A wide page is centred down the window.
    Blank(gear, 2000, 1000);
    ASSERT_EQ(gear.FitToWindow(&window, &view, &scale), 0);
    EXPECT_EQ(view.top, 125);
    EXPECT_EQ(view.bottom, 375);
    ASSERT_EQ(gear.PlaceInRect(&view, 10, 20), 0);
    gear.GetViewRect(&view);
    EXPECT_EQ(view.left, 10);
    EXPECT_EQ(view.top, 145);
    EXPECT_EQ(gear.GetScale(), 25);
    CWnd empty;
    ASSERT_TRUE(empty.CreateEx(0, nullptr, "Empty", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(gear.FitToWindow(&empty, &view, &scale), -1);
    window.DestroyWindow();
    empty.DestroyWindow();
}

TEST(PageObject, TurningKeepsTheOwnersColours) {
    CGear gear;
    Blank(gear, 100, 80);
    ly::GetImagePalette(gear.GetImage())[0] = RGBQUAD{0, 0, 0, 0};
    ly::GetImagePalette(gear.GetImage())[1] = RGBQUAD{192, 255, 255, 0};
    for (const int method : {0, 1}) {
        ASSERT_EQ(gear.Rotate(3.0, method), 0);
        const RGBQUAD* palette = ly::GetImagePalette(gear.GetImage());
        EXPECT_EQ(palette[1].rgbBlue, 192) << method;
        EXPECT_EQ(palette[0].rgbRed, 0) << method;
    }
    ASSERT_EQ(gear.SetColourValues(7, 0x102030, -1), 0);
    EXPECT_EQ(gear.GetForeground(), 0x102030);
    EXPECT_EQ(gear.GetBackground(), 0xFFFFFF);
    EXPECT_EQ(gear.GetColourValue(), 7);
    CGear empty;
    EXPECT_EQ(empty.SetColourValues(7, -1, -1), -1);
}

// A grey page is saved as it is (only bilevel pages are turned into the library's sense).
TEST(PageObject, SavesAGreyPageUnchanged) {
    lytest::TempDir dir;
    ImagePtr grey = Make(ly::kImageGrey, 12, 6, [](int r, int c) { return 20 * r + c; });
    CGear gear;
    ly::RasterImage* record = grey.get();
    ASSERT_EQ(gear.SetImageFromHandle(&record), 0);
    const std::string file = (dir / "grey.tif").string();
    ASSERT_EQ(gear.Save(file, ly::kFormatTiffNoneAlt, 0), 0);
    int code = 0;
    ly::ImageShell* pages = ly::OpenImageFile(file, &code);
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(imgtest::SamePixels(ly::GetImageAt(pages, 0), grey.get()));
    ly::FreeImageList(pages);
}

TEST(PageObject, TakingItsOwnPageKeepsIt) {
    CGear gear;
    Blank(gear, 20, 10);
    EXPECT_EQ(gear.SetImageFromHandle(gear.GetHandle()), 0);
    ASSERT_NE(gear.GetImage(), nullptr);
    EXPECT_EQ(ly::GetImageWidth(gear.GetImage()), 20);
    EXPECT_EQ(gear.CopyFrom(gear), 0);
    ASSERT_NE(gear.GetImage(), nullptr);
    EXPECT_EQ(ly::GetImageHeight(gear.GetImage()), 10);
}

// Saved pages are in the library's sense again; appending adds them after the file's pages.
TEST(PageObject, SavesAndAppendsPagesAsTheFilesHoldThem) {
    lytest::TempDir dir;
    const std::string source = WritePages(dir, 1);
    CGear gear;
    ASSERT_EQ(gear.LoadPage(source.c_str(), 1, false), 0);
    const std::string target = (dir / "out.tif").string();
    ASSERT_EQ(gear.Save(target, ly::kFormatTiffGroup4Alt, 0), 0);
    ASSERT_EQ(gear.Save(target, ly::kFormatTiffNoneAlt, 1), 0);
    ly::ImageShell* pages = ly::OpenTiffFile(target, false);
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(ly::GetImageCount(pages), 2);
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(Pixel(ly::GetImageAt(pages, p), 5, 5), 1) << p;
        EXPECT_EQ(Pixel(ly::GetImageAt(pages, p), 100, 100), 0) << p;
    }
    ly::FreeImageList(pages);
    // The page object itself is unchanged.
    EXPECT_EQ(Pixel(gear.GetImage(), 5, 5), 0);
    const auto tags = imgtest::ParseTiff(imgtest::ReadAll(target));
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[1].at(259).values.at(0), 1u);
    CGear empty;
    EXPECT_EQ(empty.Save(target, ly::kFormatTiffGroup4Alt, 0), -1);
}

// Drawn into a memory bitmap with the colours its owner gives (the paper, the set bits, white),
// the ink is black at full size and in the reduced display copy.
TEST(PageObject, DrawsThePageAtItsScale) {
    lytest::TempDir dir;
    const std::string source = WritePages(dir, 1);
    CGear gear;
    ASSERT_EQ(gear.LoadPage(source.c_str(), 1, false), 0);
    ly::GetImagePalette(gear.GetImage())[0] = RGBQUAD{0, 0, 0, 0};
    ly::GetImagePalette(gear.GetImage())[1] = RGBQUAD{255, 255, 255, 0};
    for (const int scale : {100, 50}) {
        ASSERT_EQ(gear.SetScale(scale), 0);
        CDC dc;
        ASSERT_TRUE(ly::CreateMemoryDC(dc, 200, 300, RGB(128, 128, 128)));
        ASSERT_EQ(gear.Draw(&dc, -1, true), 0);
        EXPECT_EQ(dc.GetPixel(4, 4), RGB(0, 0, 0)) << scale;
        EXPECT_EQ(dc.GetPixel(60 * scale / 100, 60 * scale / 100), RGB(255, 255, 255)) << scale;
    }
    CGear empty;
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 10, 10));
    EXPECT_EQ(empty.Draw(&dc, -1, false), -1);
}

}  // namespace gear_test
