// The page preview: the reduction factor and thumbnail size, the shades of the blocks, the
// suggested inked area of a scan with black borders, and the window's picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/preview_wnd.h"
#include "platform/desktop.h"
#include "platform/wnd.h"
#include "tests/images/image_test_util.h"
#include "tests/support/test_support.h"

namespace preview_wnd_test {

using imgtest::ImagePtr;
using imgtest::Make;

TEST(PagePreview, TheFactorIsTheSmallestThatFitsTheClientArea) {
    const struct {
        int w, h, cw, ch, factor, tw, th;
    } cases[] = {
        {2550, 3300, 200, 250, 14, 182, 235},
        {100, 100, 200, 250, 1, 100, 100},
        {1000, 100, 100, 100, 10, 100, 10},
        {202, 10, 100, 100, 3, 67, 3},
    };
    for (const auto& c : cases) {
        int f = 0, tw = 0, th = 0;
        ASSERT_TRUE(ly::ComputeThumbnailSize(c.w, c.h, c.cw, c.ch, &f, &tw, &th)) << c.w;
        EXPECT_EQ(f, c.factor) << c.w;
        EXPECT_EQ(tw, c.tw) << c.w;
        EXPECT_EQ(th, c.th) << c.w;
    }
    int f = 0, tw = 0, th = 0;
    EXPECT_FALSE(ly::ComputeThumbnailSize(2550, 3300, 0, 250, &f, &tw, &th));
    EXPECT_FALSE(ly::ComputeThumbnailSize(2550, 3300, 200, 0, &f, &tw, &th));
}

// Blocks of 2 x 2 pixels holding 4, 2, 1 and 0 ink pixels (ink bits clear): d = 255, 127, 63, 0;
// with x = 1 - d / 255 the shade is 255 - trunc((1 - x^2) x 255).
TEST(PagePreview, ShadesDarkenLightBlocksMoreThanInProportion) {
    // Rows as stored bottom-up: memory row 0 is the bottom row of the page.
    const int ink[2][8] = {{1, 1, 1, 0, 1, 0, 0, 0}, {1, 1, 1, 0, 0, 0, 0, 0}};
    ImagePtr page = Make(ly::kImageBilevel, 8, 2, [&](int r, int c) { return !ink[1 - r][c]; });
    const std::vector<std::uint8_t> shades = ly::ThumbnailShades(page->bits, page->stride, 8, 2, 2, 4, 1);
    auto expected = [](int d) {
        const double x = 1.0 - d / 255.0;
        return 255 - static_cast<int>((1.0 - x * x) * 255);
    };
    EXPECT_EQ(shades,
              (std::vector<std::uint8_t>{0, std::uint8_t(expected(127)), std::uint8_t(expected(63)), 255}));
    // A page without ink is all white.
    ImagePtr blank = Make(ly::kImageBilevel, 8, 2, [](int, int) { return 1; });
    EXPECT_EQ(ly::ThumbnailShades(blank->bits, blank->stride, 8, 2, 2, 4, 1),
              std::vector<std::uint8_t>(4, 255));
}

// A scan with solid black borders around a page of music: the suggested area lies inside the
// borders, around the music. The first pass stops just inside the borders (the rows and columns
// beside them hold some black); the second, over that area alone, finds the music.
TEST(PagePreview, BlackBordersDoNotCountAsInk) {
    const int w = 640, h = 800;
    auto scan = [&](int r, int c) {
        if (c < 32 || c >= w - 32 || r < 32 || r >= h - 32) return 1;  // the scanner's border
        if (r < 200 || r >= 600 || c < 120 || c >= 520) return 0;
        return int((r % 20) < 2 || (r * 7 + c * 3) % 50 == 0);
    };
    ImagePtr page = Make(ly::kImageBilevel, w, h, scan);
    RECT rect{0, 0, w - 1, h - 1};
    ASSERT_TRUE(ly::FindContentRect(rect, page.get()));
    EXPECT_EQ(rect.left, 32);
    EXPECT_EQ(rect.top, 38);
    ASSERT_TRUE(ly::FindContentRect(rect, page.get()));
    EXPECT_EQ(rect.left, 120);
    EXPECT_EQ(rect.right, 512);
    EXPECT_EQ(rect.top, 206);
    EXPECT_EQ(rect.bottom, 593);
    // A page without ink keeps the rectangle.
    ImagePtr blank = Make(ly::kImageBilevel, 64, 64, [](int, int) { return 0; });
    RECT whole{0, 0, 63, 63};
    EXPECT_FALSE(ly::FindContentRect(whole, blank.get()));
    EXPECT_EQ(whole.right, 63);
}

class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            top.CreateEx(0, nullptr, "Preview", WS_POPUP | WS_VISIBLE, 0, 0, 220, 270, nullptr, nullptr));
        ASSERT_TRUE(preview.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 260), &top, 1119));
    }
    void TearDown() override { top.DestroyWindow(); }
    CWnd top;
    CPreviewWnd preview;
};

TEST_F(PreviewWindow, ShowsAPageFileAndSuggestsItsInkedAreaScreenshot) {
    lytest::TempDir dir;
    // A 2550 x 3300 scan (set bits black) with a block of staves in its middle.
    ImagePtr scan = Make(ly::kImageBilevel, 2550, 3300, [](int r, int c) {
        return r >= 800 && r < 2400 && c >= 300 && c < 2250 && ((r % 24) < 3 || (r * 7 + c * 3) % 50 == 0);
    });
    const std::string file = (dir / "scan.tif").string();
    const ly::RasterImage* pages[] = {scan.get()};
    ASSERT_EQ(ly::SaveImages(file, pages, 1, ly::kFormatTiffGroup4), 0);
    EXPECT_EQ(preview.SetImage(file.c_str(), 1), 1);
    EXPECT_TRUE(preview.HasThumbnail());
    EXPECT_EQ(preview.GetFactor(), 14);
    EXPECT_EQ(preview.GetThumbnailSize(), CSize(182, 235));
    // The picture: light grey face, the staves darker than the paper.
    EXPECT_TRUE(ly::SaveWindowPicture(top.m_hWnd, (lytest::OutputDir() / "page_preview.png").string()));

    CGear gear;
    ASSERT_EQ(gear.LoadPage(file.c_str(), 1, false), 0);
    EXPECT_EQ(preview.ShowGear(&gear, true), 1);
    EXPECT_TRUE(preview.KeepsCopy());
    RECT inked{};
    ASSERT_EQ(preview.GetContentRect(&inked), 1);
    // 300..2250 and 800..2400 widened by 2550 / 32 = 79 pixels, in fourteenths.
    EXPECT_NEAR(inked.left, (300 - 79) / 14, 2);
    EXPECT_NEAR(inked.right, (2250 + 79) / 14, 2);
    EXPECT_NEAR(inked.top, (800 - 79) / 14, 2);
    EXPECT_NEAR(inked.bottom, (2400 + 79) / 14, 2);

    EXPECT_EQ(preview.SetImage(nullptr, 0), 0);
    EXPECT_FALSE(preview.HasThumbnail());
    EXPECT_EQ(preview.ShowImage(nullptr), 0);
    EXPECT_EQ(preview.SetImage((dir / "missing.tif").string().c_str(), 1), 0);
}

}  // namespace preview_wnd_test
