/*
 * Checks on small made-up images how grey and colour pages become bilevel, how bilevel pages are
 * scaled, and how they are brought to normal form. Conversions and scalers give black pixels as
 * set bits; normal form turns a page with little ink round, so that its paper is set and its ink
 * clear. Results written into a local RasterImage are given back with ReleaseImageData, while
 * images made by the library or released from an ImagePtr are owned through a pointer. Exact pixel
 * values are compared, so a change of rounding shows up here.
 */
#include <gtest/gtest.h>

#include "images/grey_levels.h"
#include "images/image_handles.h"
#include "tests/images/image_test_util.h"

using namespace ly;
using imgtest::ImagePtr;
using imgtest::Make;
using imgtest::Pixel;

namespace {

// The grey function gives the pixel value at row r and column c of a 16 x 16 image. The name ends
// up in the test's name, so it must be unique and hold only letters, digits and underscores.
struct ThresholdCase {
    const char* name;
    std::function<int(int r, int c)> grey;
    int level;
};

class Threshold : public ::testing::TestWithParam<ThresholdCase> {};

TEST_P(Threshold, AutomaticLevel) {
    ImagePtr grey = Make(kImageGrey, 16, 16, GetParam().grey);
    EXPECT_EQ(AutoThresholdLevel(grey.get()), GetParam().level);
}

// The expected levels fit a splitting grey value plus 20, held to at most 254: 40 gives 60, 120
// gives 140, and 250 would give 270. With peaks at 40 and 200 every split from 40 to 199 parts the
// pixels alike, and the lowest counts.
INSTANTIATE_TEST_SUITE_P(
    Histograms, Threshold,
    ::testing::Values(
        ThresholdCase{"uniform", [](int, int) { return 130; }, 20},  // every correlation is 0
        ThresholdCase{"peaks40and200", [](int r, int) { return r < 8 ? 40 : 200; }, 60},
        ThresholdCase{"splitAt250", [](int r, int) { return r < 8 ? 250 : 251; }, 254},  // not 270
        ThresholdCase{"threeLevels", [](int r, int) { return r < 4    ? 10
                                                             : r < 12 ? 120
                                                                      : 240; }, 140}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Threshold, OnlyEightBitImagesAreRead) {
    ImagePtr colour = Make(kImageColour, 3, 3, [](int, int) { return 0; });
    EXPECT_EQ(AutoThresholdLevel(colour.get()), kDefaultThresholdLevel);
    RasterImage grey16;
    ASSERT_EQ(AllocImage(&grey16, 3, 3, kImageGrey16), 0);
    EXPECT_EQ(AutoThresholdLevel(&grey16), kDefaultThresholdLevel);
    ReleaseImageData(&grey16);
}

// The comparison is strict, and column 5 shows it: 100 in row 0 is below 101 and turns black, 101
// in row 1 stays white.
TEST(GreyToBilevel, ValuesBelowTheLevelAreBlack) {
    ImagePtr grey = Make(kImageGrey, 11, 2, [](int r, int c) { return c * 20 + r; });
    SetImageXPelsPerMeter(grey.get(), 11811);
    RasterImage bilevel;
    ASSERT_EQ(ConvertGreyToBilevel(&bilevel, grey.get(), 101), 0);
    for (int c = 0; c < 11; ++c) {
        EXPECT_EQ(Pixel(&bilevel, 0, c), c * 20 < 101 ? 1 : 0);
        EXPECT_EQ(Pixel(&bilevel, 1, c), c * 20 + 1 < 101 ? 1 : 0);
    }
    EXPECT_EQ(GetImageRow(&bilevel, 0)[1] & 0x1F, 0);  // the partial byte ends in clear bits
    // 11811 / 39 truncates to 302, so the resolution comes back as 11778 pixels per metre, not as
    // the value set above.
    EXPECT_EQ(GetImageHeader(&bilevel)->biXPelsPerMeter, 302 * 39);
    ReleaseImageData(&bilevel);
}

TEST(GreyToBilevel, MakeBilevelByType) {
    ImagePtr grey = Make(kImageGrey, 4, 1, [](int, int c) { return c * 80; });
    grey->angle = 0.5;
    EXPECT_EQ(MakeBilevel(grey.get(), 100), 0);
    EXPECT_EQ(GetImageType(grey.get()), kImageBilevel);
    // The greys are 0, 80, 160 and 240; the first two are below 100 and fill the top two bits.
    EXPECT_EQ(GetImageRow(grey.get(), 0)[0], 0xC0);
    EXPECT_EQ(grey->angle, 0.5);
    EXPECT_EQ(MakeBilevel(grey.get(), 100), 0);  // already bilevel: unchanged
    ImagePtr colour = Make(kImageColour, 2, 2, [](int, int) { return 9; });
    EXPECT_EQ(MakeBilevel(colour.get(), 100), -1);
    EXPECT_EQ(GetImageType(colour.get()), kImageColour);
    EXPECT_EQ(MakeBilevel(nullptr, 100), -1);
}

TEST(ColourToGrey, MeanOfTheThreeChannels) {
    ImagePtr colour = Make(kImageColour, 2, 1, [](int, int) { return 0; });
    std::uint8_t* row = GetImageRow(colour.get(), 0);
    row[0] = 10, row[1] = 20, row[2] = 31;     // 61 / 3 = 20
    row[3] = 255, row[4] = 255, row[5] = 254;  // 764 / 3 = 254
    RasterImage grey;
    ASSERT_EQ(ColourToGrey(&grey, colour.get()), 0);
    EXPECT_EQ(Pixel(&grey, 0, 0), 20);
    EXPECT_EQ(Pixel(&grey, 0, 1), 254);
    ReleaseImageData(&grey);
    ImagePtr notColour = Make(kImageGrey, 2, 1, [](int, int) { return 0; });
    EXPECT_EQ(ColourToGrey(&grey, notColour.get()), kImageBadArgument);
    // ConvertToGreyImage takes ownership of its argument even when it fails, hence release() here
    // and below; passing get() would free the image twice.
    EXPECT_EQ(ConvertToGreyImage(notColour.release()), nullptr);  // freed all the same
    ImagePtr converted(ConvertToGreyImage(colour.release()));
    ASSERT_TRUE(converted);
    EXPECT_EQ(Pixel(converted.get(), 0, 1), 254);
}

// Row 0 adds 2 set bits and row 1 adds 3, giving 5 of 16. A row narrower than 8 pixels still
// counts one byte, whereas a 20-pixel row counts two and leaves out columns 16 to 19.
TEST(SetBits, RatioCountsWholeBytesOfEveryRow) {
    // 5 pixels wide: the 8 bits of the first byte count, padding bits included.
    ImagePtr image = Make(kImageBilevel, 5, 2, [](int r, int c) { return r == 0 && c < 2; });
    GetImageRow(image.get(), 1)[0] = 0x07;  // three bits beyond the width
    EXPECT_DOUBLE_EQ(SetBitRatio(image.get()), 5.0 / 16);
    ImagePtr wide = Make(kImageBilevel, 20, 1, [](int, int c) { return c >= 16; });
    EXPECT_DOUBLE_EQ(SetBitRatio(wide.get()), 0.0);  // only the two whole bytes
}

// One black pixel in four gives 191 when both sides are exactly halved, but 255 - 63 = 192 on the
// general path. Merging the two paths would therefore change pixel values by one.
TEST(Scaling, HalvingUsesTheTableAndTheGeneralPathRoundsDifferently) {
    ImagePtr image = Make(kImageBilevel, 17, 4, [](int r, int c) { return r == 0 && c == 0; });
    RasterImage half;
    ASSERT_EQ(ScaleBilevelToGrey(&half, image.get(), 8, 2), 0);  // 17 / 2 = 8 columns
    EXPECT_EQ(GetImageWidth(&half), 8);
    EXPECT_EQ(Pixel(&half, 0, 0), 191);  // one black pixel in a 2 x 2 block
    EXPECT_EQ(Pixel(&half, 0, 1), 255);
    ReleaseImageData(&half);
    ImagePtr full = Make(kImageBilevel, 16, 4, [](int r, int c) { return r < 2 && c < 6; });
    ASSERT_EQ(HalveBilevelToGrey(&half, full.get()), 0);
    EXPECT_EQ(Pixel(&half, 0, 2), 0);
    EXPECT_EQ(Pixel(&half, 0, 3), 255);
    ReleaseImageData(&half);

    // 4 x 4 to 2 x 3: the last result row covers source rows 2-3, each column two columns.
    ImagePtr general = Make(kImageBilevel, 4, 4, [](int r, int c) { return r == 3 && c == 1; });
    RasterImage grey;
    ASSERT_EQ(ScaleBilevelToGrey(&grey, general.get(), 2, 3), 0);
    EXPECT_EQ(Pixel(&grey, 2, 0), 192);  // 255 - 255 / 4
    EXPECT_EQ(Pixel(&grey, 0, 0), 255);
    ReleaseImageData(&grey);
    EXPECT_EQ(ScaleBilevelToGrey(&grey, general.get(), 0, 3), kImageBadArgument);
    EXPECT_EQ(ScaleBilevelToGrey(&grey, general.get(), 2, 0), kImageBadArgument);
}

// Result column 4 comes from source column 4 * 2 / 5 = 1, and result row 2 from source row 2 * 2 /
// 3 = 1, so the far corner shows the black pixel at (1, 1).
TEST(Scaling, EnlargingRepeatsRowsAndColumns) {
    ImagePtr image = Make(kImageBilevel, 2, 2, [](int r, int c) { return r == c; });
    RasterImage grey;
    ASSERT_EQ(ScaleBilevelToGrey(&grey, image.get(), 5, 3), 0);
    EXPECT_EQ(Pixel(&grey, 0, 0), 0);
    EXPECT_EQ(Pixel(&grey, 0, 4), 255);
    EXPECT_EQ(Pixel(&grey, 2, 4), 0);
    ReleaseImageData(&grey);
}

TEST(Scaling, ScaleToBilevelThresholdsTheReduction) {
    // The black edge at column 20 falls between result columns 4 and 5, so the columns looked at
    // come from blocks of one colour.
    ImagePtr image = Make(kImageBilevel, 40, 40, [](int r, int c) { return c < 20; });
    ImagePtr small(ScaleToBilevel(image.get(), 10, 10, 20));
    ASSERT_TRUE(small);
    EXPECT_EQ(Pixel(small.get(), 5, 0), 1);
    EXPECT_EQ(Pixel(small.get(), 5, 9), 0);
}

// One set pixel blackens its whole 4 x 4 block: row 37 lands in row 9 and column 201 in column 50,
// while column 49 covers 196 to 199 and stays clear. Doubled, row 37 fills rows 74 and 75 only.
TEST(Scaling, BlackWinsWhenStretchingDown) {
    // A one-pixel staff line survives a reduction to a quarter.
    ImagePtr page = Make(kImageBilevel, 400, 100, [](int r, int c) { return r == 37 || c == 201; });
    ImagePtr small(StretchBilevelBlackOnWhite(page.get(), 100, 25));
    ASSERT_TRUE(small);
    for (int c = 0; c < 100; ++c) EXPECT_EQ(Pixel(small.get(), 9, c), 1);
    EXPECT_EQ(Pixel(small.get(), 3, 50), 1);
    EXPECT_EQ(Pixel(small.get(), 3, 49), 0);
    ImagePtr big(StretchBilevelBlackOnWhite(page.get(), 800, 200));
    EXPECT_EQ(Pixel(big.get(), 74, 0), 1);
    EXPECT_EQ(Pixel(big.get(), 76, 0), 0);
}

TEST(Handles, NormalFormInvertsSparsePages) {
    struct Case {
        int blackPercent;
        bool inverted;
    };
    for (Case k : {Case{70, false}, Case{3, true}}) {
        // A handle is the address of an image pointer, which the callee can redirect, so the image
        // is held by a plain pointer and freed by hand.
        RasterImage* image =
            Make(kImageBilevel, 100, 10, [&](int r, int c) { return c < k.blackPercent; }).release();
        // A palette entry that is neither black nor white shows that normalising rewrites the
        // palette even when the bits stay as they are.
        GetImagePalette(image)[0] = RGBQUAD{1, 2, 3, 0};
        ASSERT_EQ(NormalizeBilevelHandle(&image, nullptr), 0);
        EXPECT_EQ(Pixel(image, 0, 0), k.inverted ? 0 : 1) << k.blackPercent;
        EXPECT_EQ(GetImagePalette(image)[0].rgbRed, 255);
        EXPECT_EQ(GetImagePalette(image)[1].rgbRed, 0);
        FreeImage(image);
    }
    RasterImage* empty = nullptr;
    EXPECT_EQ(NormalizeBilevelHandle(&empty, nullptr), -1);
}

// Only palette entries are taken from the second image; it still belongs to the caller, and both
// are freed at the end.
TEST(Handles, AnotherHandleGivesItsPaletteEntries) {
    RasterImage* a = Make(kImageBilevel, 8, 1, [](int, int c) { return c < 2; }).release();
    RasterImage* b = Make(kImageBilevel, 8, 1, [](int, int) { return 0; }).release();
    GetImagePalette(b)[1] = RGBQUAD{192, 255, 255, 0};
    ASSERT_EQ(NormalizeBilevelHandle(&a, &b), 0);
    EXPECT_EQ(GetImagePalette(a)[1].rgbBlue, 192);
    EXPECT_EQ(GetImageRow(a, 0)[0], 0xC0);  // pixels untouched
    FreeImage(a);
    FreeImage(b);
}

// Column 0 is below 128 and first becomes set bits; at a tenth of the page it is sparse, so
// normalising then inverts the result.
TEST(Handles, ThresholdingAGreyPageNormalisesIt) {
    RasterImage* image = Make(kImageGrey, 10, 10, [](int r, int c) { return c == 0 ? 0 : 255; }).release();
    ASSERT_EQ(ThresholdImageHandle(&image, 128), 0);
    EXPECT_EQ(Pixel(image, 0, 0), 0);  // ink is now the clear minority
    EXPECT_EQ(Pixel(image, 0, 5), 1);
    FreeImage(image);
    RasterImage* colour = Make(kImageColour, 2, 2, [](int, int) { return 0; }).release();
    // On failure the image stays with the caller, who must still free it.
    EXPECT_EQ(ThresholdImageHandle(&colour, 128), -1);
    FreeImage(colour);
}

}  // namespace
