// Text drawn from a font file into a grey picture.
#include <gtest/gtest.h>

#include "platform/text_raster.h"

namespace text_raster_test {

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct InkBox {
    // The start values lie outside any picture, so the first inked pixel sets all four sides.
    // Without ink, right and bottom stay -1.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// Finds the inclusive bounds of the pixels that are at least half dark, so faint smoothed edges do
// not count.
InkBox Box(const ly::GreyPicture& p) {
    InkBox b;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.At(x, y) >= 128) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
            }
    return b;
}

TEST(TextRaster, ACapitalIsDrawnAtItsHeightInsideTheMargin) {
    const ly::GreyPicture picture = ly::RasterizeText(kSans, 100, "H", 5);
    ASSERT_GT(picture.width, 0);
    ASSERT_EQ(picture.ink.size(), static_cast<size_t>(picture.width) * picture.height);
    const InkBox b = Box(picture);
    // the capital of this face is 0.729 em high and its baseline lies at the ascent (0.928 em)
    EXPECT_NEAR(b.bottom - b.top + 1, 73, 1);
    // Margin 5 plus the ascent of 92.8 rounded to 93; bottom is inclusive, hence the + 1.
    EXPECT_NEAR(b.bottom + 1, 5 + 93, 1);
    EXPECT_GE(b.left, 5);
    EXPECT_LT(b.right, picture.width - 5);
    const ly::GreyPicture shifted = ly::RasterizeText(kSans, 100, "H", 5, 3);
    // The last argument moves the ink to the right by that many pixels.
    EXPECT_EQ(Box(shifted).left, b.left + 3);
    const ly::GreyPicture two = ly::RasterizeText(kSans, 100, "HH", 5);
    // Besides two letters the pair holds the gap between them.
    EXPECT_GT(Box(two).right - Box(two).left, 2 * (b.right - b.left));
}

TEST(TextRaster, NoFontNoPicture) {
    // Failure is reported as a picture of width 0.
    EXPECT_EQ(ly::RasterizeText("/no/such/font.ttf", 40, "H", 2).width, 0);
    EXPECT_EQ(ly::RasterizeText(kSans, 0, "H", 2).width, 0);
}

}  // namespace text_raster_test
