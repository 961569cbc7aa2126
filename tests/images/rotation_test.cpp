/*
 * Turns small images whose pixels can be told apart and compares pixels, size, resolution and the
 * placement (x, y, angle) kept with the result. Quarter and half turns are compared pixel for
 * pixel, other angles at chosen points and corners. The last group drives the three-shear rotation
 * and its row and column shifts, partly on raw bitmap bytes. Sources are owned by ImagePtr, while
 * a plain RasterImage is handed to ReleaseImageData before it is reused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "images/rotation.h"
#include "tests/images/image_test_util.h"

using namespace ly;
using imgtest::ImagePtr;
using imgtest::Make;
using imgtest::Pixel;

namespace {

// Has to stand above kLeft, kRight and kHalf, which read it while they are initialised: variables
// of one source file are initialised in order of definition.
const double kPi = std::acos(-1.0);

// A 5 x 3 image where every pixel is unique (grey) or a scattered pattern (bilevel).
ImagePtr Source(int type) {
    ImagePtr image = type == kImageGrey
                         ? Make(kImageGrey, 5, 3, [](int r, int c) { return 10 * r + c + 1; })
                         : Make(kImageBilevel, 5, 3, [](int r, int c) { return (r + 2 * c) % 3 == 0; });
    // Unequal resolutions and a nonzero placement make a swapped axis or a dropped term visible;
    // equal or zero values would let some checks below pass by accident.
    SetImageXDpi(image.get(), 300);
    SetImageYDpi(image.get(), 150);
    image->x = 1;
    image->y = 2;
    return image;
}

// One turn with its expected outcome. For kLeft the source's top right pixel (0, 4) goes to row 4
// - 4 = 0, column 0, and the bottom left one (2, 0) to row 4, column 2, the last place in a result
// 3 wide and 5 high.
struct TurnCase {
    double angle;
    int width, height;  // of the result
    // result (row, column) of source (r, c) for a 5 x 3 source
    int (*row)(int r, int c);
    int (*col)(int r, int c);
    double dx, dy, a;  // placement update
};

class QuarterTurns : public ::testing::TestWithParam<std::tuple<int, TurnCase>> {};

TEST_P(QuarterTurns, PixelMapsAndPlacement) {
    const auto [type, k] = GetParam();
    ImagePtr source = Source(type);
    RasterImage result;
    ASSERT_EQ(Rotate(&result, source.get(), k.angle, true), 0);
    ASSERT_EQ(GetImageWidth(&result), k.width);
    ASSERT_EQ(GetImageHeight(&result), k.height);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(Pixel(&result, k.row(r, c), k.col(r, c)), Pixel(source.get(), r, c)) << r << "," << c;
    // The recorded angle is reduced to one form: 450 must give pi / 2, and -180 must give +pi, not
    // -pi.
    EXPECT_NEAR(result.angle, k.a, 1e-12);
    // The old origin (1, 2) is rotated, then shifted by dx, dy. For kLeft that is x = 0 * 1 + 1 *
    // 2 + 0 = 2 and y = 0 * 2 - 1 * 1 + 5 = 4.
    EXPECT_NEAR(result.x, std::cos(k.a) * 1 + std::sin(k.a) * 2 + k.dx, 1e-9);
    EXPECT_NEAR(result.y, std::cos(k.a) * 2 - std::sin(k.a) * 1 + k.dy, 1e-9);
    // Rotate leaves both resolutions on their axes even for a quarter turn, whereas RotateImage
    // exchanges them, as a test below expects.
    EXPECT_EQ(GetImageXDpi(&result), 300);  // x to x
    EXPECT_EQ(GetImageYDpi(&result), 150);
    ReleaseImageData(&result);
}

const TurnCase kLeft{90, 3, 5,      [](int r, int c) { return 4 - c; }, [](int r, int c) { return r; },
                     0,  5, kPi / 2};
const TurnCase kRight{-90, 3, 5,       [](int r, int c) { return c; }, [](int r, int c) { return 2 - r; },
                      3,   0, -kPi / 2};
const TurnCase kHalf{180, 5, 3,  [](int r, int c) { return 2 - r; }, [](int r, int c) { return 4 - c; },
                     5,   3, kPi};
TurnCase As(TurnCase k, double angle) {
    k.angle = angle;
    return k;
}

// Two image types times eight angles give 16 cases. The large angles test the removal of full
// turns: 630 - 720 = -90 is kRight, and -990 + 1080 = 90 is kLeft.
INSTANTIATE_TEST_SUITE_P(Angles, QuarterTurns,
                         ::testing::Combine(::testing::Values(kImageBilevel, kImageGrey),
                                            ::testing::Values(kLeft, kRight, kHalf, As(kRight, 270),
                                                              As(kHalf, -180), As(kLeft, 450),
                                                              As(kRight, 630), As(kLeft, -990))));

TEST(Rotate, AFullTurnIsACopy) {
    ImagePtr source = Source(kImageBilevel);
    RasterImage result;
    ASSERT_EQ(Rotate(&result, source.get(), 360, true), 0);
    EXPECT_TRUE(imgtest::SamePixels(&result, source.get()));
    EXPECT_EQ(result.x, 1);
    ReleaseImageData(&result);
}

TEST(Rotate, QuarterTurnsExchangeTheResolutions) {
    for (double angle : {90.0, -90.0, 270.0, -270.0}) {
        ImagePtr image = Source(kImageBilevel);
        ASSERT_EQ(RotateImage(image.get(), angle), 0);
        EXPECT_EQ(GetImageXDpi(image.get()), 150) << angle;
        EXPECT_EQ(GetImageYDpi(image.get()), 300) << angle;
    }
    ImagePtr half = Source(kImageBilevel);
    ASSERT_EQ(RotateImage(half.get(), 180), 0);
    EXPECT_EQ(GetImageXDpi(half.get()), 300);
}

TEST(Rotate, HalfTurnOfAnOddWidthKeepsEveryColumn) {
    // Thirteen columns fill one byte and five bits of the next, so reversing whole bytes alone
    // would bring unused bits into the picture. Column 5 has to land in column 12 - 5 = 7.
    ImagePtr source =
        Make(kImageBilevel, 13, 2, [](int r, int c) { return c == 0 || c == 12 || (r == 1 && c == 5); });
    RasterImage result;
    ASSERT_EQ(RotateHalfTurn(&result, source.get()), 0);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 13; ++c) EXPECT_EQ(Pixel(&result, 1 - r, 12 - c), Pixel(source.get(), r, c));
    ReleaseImageData(&result);
}

TEST(Rotate, OtherTypesAreRefused) {
    ImagePtr colour = Make(kImageColour, 4, 4, [](int, int) { return 0; });
    RasterImage result;
    for (double angle : {90.0, 180.0, 30.0}) {
        EXPECT_EQ(Rotate(&result, colour.get(), angle, true), kImageBadArgument) << angle;
        EXPECT_EQ(Rotate(&result, colour.get(), angle, false), kImageBadArgument) << angle;
    }
    RasterImage grey16;
    ASSERT_EQ(AllocImage(&grey16, 4, 4, kImageGrey16), 0);
    EXPECT_EQ(Rotate(&result, &grey16, 30, false), kImageBadArgument);
    ReleaseImageData(&grey16);
    EXPECT_EQ(RotateImage(colour.get(), 30), -1);
}

// Where the placement says a source point lands in the result.
void Place(const RasterImage& result, const RasterImage& source, double px, double py, double& x, double& y) {
    // A positive angle is counter-clockwise on screen because y grows downwards: at pi / 2 the
    // point (1, 0) goes to (0, -1) before the shift is added.
    const double a = result.angle - source.angle;
    // UpdatePlacement maps the source's own placement; a fresh source has placement 0, so the
    // result's x, y are the shift.
    x = std::cos(a) * px + std::sin(a) * py + result.x;
    y = std::cos(a) * py - std::sin(a) * px + result.y;
}

TEST(Rotate, ThirtyDegreesForwardGivesACentredPage) {
    ImagePtr source = Make(kImageBilevel, 100, 100,
                           [](int r, int c) { return (r == 50 && c == 50) || (r == 10 && c == 80); });
    RasterImage result;
    ASSERT_EQ(Rotate(&result, source.get(), 30, true), 0);
    EXPECT_EQ(GetImageWidth(&result), 137);
    EXPECT_EQ(GetImageHeight(&result), 137);
    EXPECT_NEAR(result.angle, kPi / 6, 1e-9);
    EXPECT_EQ(Pixel(&result, 68, 68), 1);  // the centre stays in the centre
    // The placement agrees with the pixels: the far point turned counter-clockwise.
    double x, y;
    // The point lies 30 right of and 40 above the centre. After 30 degrees that is 26 - 20 = 6
    // right and 35 + 15 = 50 above, so it lands near column 74, row 18.
    Place(result, *source, 80, 10, x, y);
    EXPECT_EQ(Pixel(&result, static_cast<int>(y), static_cast<int>(x)), 1) << x << "," << y;
    EXPECT_LT(y, 20);  // up and to the right of the centre, moved up
    ReleaseImageData(&result);
}

TEST(Rotate, ResampledTurnsAreClockwiseAndRecordedSo) {
    ImagePtr source = Make(kImageGrey, 100, 60, [](int r, int c) { return (r == 10 && c == 80) ? 0 : 200; });
    RasterImage result;
    ASSERT_EQ(Rotate(&result, source.get(), 20, true), 0);
    // A positive argument is recorded as a negative angle here, while the quarter turns and the
    // bilevel turn above record a positive one. Place uses the recorded angle, so it also shows
    // whether pixels and placement agree on the direction.
    EXPECT_NEAR(result.angle, -20 * kPi / 180, 1e-9);
    double x, y;
    Place(result, *source, 80, 10, x, y);
    int found = 0;
    // Resampling may put the dark pixel one off the rounded position, so a 3 x 3 block is
    // searched. Exactly one full black pixel rules out both a lost and a doubled one.
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc)
            found += Pixel(&result, static_cast<int>(std::lround(y)) + dr,
                           static_cast<int>(std::lround(x)) + dc) == 0;
    EXPECT_EQ(found, 1) << x << "," << y;
    EXPECT_EQ(Pixel(&result, 0, 0), 255);  // white corners
    ReleaseImageData(&result);
    ASSERT_EQ(Rotate(&result, source.get(), 20, false), 0);
    EXPECT_EQ(Pixel(&result, 0, 0), 0);  // black corners
    ReleaseImageData(&result);
    ImagePtr bilevel = Make(kImageBilevel, 40, 40, [](int, int) { return 0; });
    ASSERT_EQ(Rotate(&result, bilevel.get(), 20, false), 0);
    EXPECT_EQ(Pixel(&result, 0, 0), 1);
    EXPECT_EQ(Pixel(&result, 26, 26), 0);
    ReleaseImageData(&result);
}

// ---- three shears

TEST(Shear, NoTurnLeavesTheBitmapUnchanged) {
    ImagePtr image = Make(kImageBilevel, 37, 21, imgtest::Pattern);
    const std::vector<std::uint8_t> before(image->bits, image->bits + image->stride * 21);
    EXPECT_EQ(ShearRotateInPlace(image.get(), 0, 1), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(image->bits, image->bits + image->stride * 21), before);
    EXPECT_EQ(ShearRotateInPlace(image.get(), 5, 0), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(image->bits, image->bits + image->stride * 21), before);
}

TEST(Shear, RowShiftsFillWithSetBitsWithinThePixelWidth) {
    // 12 pixels: two bytes of pixels, then padding.
    std::uint8_t row[4] = {0x81, 0x00, 0x00, 0x00};
    const std::uint32_t mask = DibRowPaddingMask(12, 1);
    EXPECT_EQ(mask, 0x000FFFFFu);
    ShiftDibRow(row, 3, 1, 4, mask);
    EXPECT_EQ(row[0], 0xF0);  // three set bits in, then 1000 0...
    EXPECT_EQ(row[1], 0x2F);  // ..0010 and the padding bits set
    EXPECT_EQ(row[2], 0xFF);
    std::uint8_t left[4] = {0x81, 0x10, 0x00, 0x00};
    ShiftDibRow(left, -4, 1, 4, mask);
    EXPECT_EQ(left[0], 0x11);
    EXPECT_EQ(left[1], 0xFF);  // pixels 8-11 come in set, padding set
    std::uint8_t grey[8] = {1, 2, 3, 4, 5, 9, 9, 9};
    // At 8 bits the vacated pixels and the old padding bytes come out as 0, unlike the set bits
    // used at 1 bit; pixels 4 and 5 fall off the end.
    ShiftDibRow(grey, 2, 8, 8, DibRowPaddingMask(5, 8));
    EXPECT_EQ(std::vector<std::uint8_t>(grey, grey + 8), (std::vector<std::uint8_t>{0, 0, 1, 2, 3, 0, 0, 0}));
}

TEST(Shear, ColumnShiftsMoveOnlyThatColumn) {
    // Three stored rows of one byte each (4-byte rows), column 1.
    std::uint8_t bits[12] = {0x40, 0, 0, 0, 0x00, 0, 0, 0, 0x80, 0, 0, 0};
    // Column 1 is bit 0x40 and reads set, clear, clear over the stored rows. Moved by one it reads
    // set (the fill), set, clear, while 0x80 in the last row belongs to column 0.
    ShiftDibColumn(bits, 1, 1, 1, 3, 4);  // towards higher stored rows
    EXPECT_EQ(bits[0], 0x40);             // vacated: set
    EXPECT_EQ(bits[4], 0x40);
    EXPECT_EQ(bits[8], 0x80);  // column 0 untouched, column 1 now clear
    std::uint8_t grey[12] = {1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0, 0};
    ShiftDibColumn(grey, 1, -1, 8, 3, 4);
    EXPECT_EQ(grey[1], 4);
    EXPECT_EQ(grey[5], 6);
    EXPECT_EQ(grey[9], 0);
}

TEST(Shear, SmallAnglesTurnClockwise) {
    // Normal form: set bits are paper, the ink is a clear horizontal line.
    ImagePtr page =
        Make(kImageBilevel, 200, 100, [](int r, int c) { return !(r == 50 && c >= 20 && c < 180); });
    EXPECT_EQ(ShearRotateInPlace(page.get(), 5, 1), 1);
    auto inkRow = [&](int c) {
        for (int r = 0; r < 100; ++r)
            if (!Pixel(page.get(), r, c)) return r;
        return -1;
    };
    EXPECT_LT(inkRow(30), inkRow(170));  // the right end went down
    // The columns are 140 apart, so the line drops 140 * tan 5 = 12.2 rows. This also catches a
    // line missing from column 30, where inkRow's -1 would satisfy the check above.
    EXPECT_NEAR(inkRow(170) - inkRow(30), 140 * std::tan(5 * kPi / 180), 2);
    EXPECT_EQ(Pixel(page.get(), 0, 0), 1);  // corners filled with paper
}

}  // namespace
