// The text reader's glyph pictures, profiles, feature vector and features.
#include <gtest/gtest.h>

#include <vector>

#include "recognition/text/feature_vector.h"
#include "recognition/text/glyph_features.h"
#include "recognition/text/glyph_profiles.h"
#include "recognition/text/normalized_picture_interface.h"
#include "tests/recognition/text_glyph_image.h"

namespace text_glyph_features_test {

using lytest::BlockImage;
using lytest::GlyphImage;

TEST(RoundByDigits, CarriesDigitsAboveFive) {
    struct Case {
        double x;
        int rounded;
    } cases[] = {{2.56, 3},  {2.55, 2}, {2.5, 2}, {2.6, 3},  {0.6, 1}, {0.55, 0},
                 {-1.7, -1}, {0, 0},    {7, 7},   {6.96, 7}, {9.5, 9}, {64 * 0.015625 * 63, 63}};
    for (const Case& c : cases) EXPECT_EQ(RoundByDigits(c.x), c.rounded) << c.x;
}

TEST(PictureInterface, WithoutAnImageEveryPixelIsUnreadableAndTheGridAllInk) {
    CNormalizedPictureInterface picture;
    picture.SetNormalized(false);
    EXPECT_EQ(picture.GetPixel(0, 0), -1);
    EXPECT_EQ(picture.GetPixel(3, -2), -1);
    EXPECT_EQ(picture.GetWidth(), 1);  // a one-pixel window is 1 wide, not 0
    EXPECT_EQ(picture.GetHeight(), 1);
    picture.SetRight(9);
    picture.Normalize();
    picture.SetNormalized(true);
    EXPECT_EQ(picture.GetWidth(), 64);
    int ink = 0;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y) ink += picture.GetPixel(x, y);
    EXPECT_EQ(ink, 64 * 64);
    EXPECT_EQ(picture.GetPixel(64, 0), -1);
    EXPECT_EQ(picture.GetPixel(0, -1), -1);
}

TEST(PictureInterface, RawPixelsAreGuardedByTheImageNotTheWindowOnTheLeft) {
    auto image = GlyphImage({"....#.....", "..........", ".........."});
    CNormalizedPictureInterface picture;
    picture.SetImage(image.get());
    picture.SetNormalized(false);
    picture.SetLeft(5);
    picture.SetRight(7);
    EXPECT_EQ(picture.GetPixel(-1, 0), 1);   // image column 4
    EXPECT_EQ(picture.GetPixel(0, 0), 0);    // image column 5
    EXPECT_EQ(picture.GetPixel(3, 0), -1);   // beyond the window's right edge
    EXPECT_EQ(picture.GetPixel(-6, 0), -1);  // left of column 0
    EXPECT_EQ(picture.GetPixel(0, 3), -1);   // below the bottom
}

TEST(PictureInterface, RunWalkersFindTheWholeRunThroughTheStart) {
    auto image = GlyphImage({"#...", "....", "....", "....", "#...", "#..#"});
    CNormalizedPictureInterface picture;
    picture.SetImage(image.get());
    picture.SetNormalized(false);
    PicturePoint first, end;
    int length = -1;
    // background from row 1 to 3 below an ink pixel; the 4th pixel below the start is ink
    EXPECT_EQ(picture.RunAlongColumn({0, 1}, &first, &end, &length), 0);
    EXPECT_EQ(first.y, 1);
    EXPECT_EQ(end.y, 4);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(picture.RunAlongColumn({0, 0}, &first, &end, &length), 1);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(picture.RunAlongColumn({0, 5}, &first, &end, &length), 1);
    EXPECT_EQ(first.y, 4);
    EXPECT_EQ(end.y, 6);  // the window's end stops the run
    EXPECT_EQ(length, 2);
    EXPECT_EQ(picture.RunAlongRow({1, 5}, &first, &end, &length), 0);
    EXPECT_EQ(first.x, 1);
    EXPECT_EQ(end.x, 3);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(picture.RunAlongDiagonal({2, 1}, &first, &end, &length), 0);
    EXPECT_EQ(first.x, 1);  // from (1, 0): (0, -1) lies outside
    EXPECT_EQ(length, 3);   // (1, 0), (2, 1), (3, 2)
    EXPECT_EQ(picture.RunAlongAntiDiagonal({1, 3}, &first, &end, &length), 0);
    EXPECT_EQ(first.x, 1);  // (0, 4) is ink
    EXPECT_EQ(end.x, 4);    // (1, 3), (2, 2), (3, 1)
    EXPECT_EQ(length, 3);
    EXPECT_EQ(picture.RunAlongRow({9, 0}, &first, &end, &length), -1);
    EXPECT_EQ(end.x, 9);
    EXPECT_EQ(length, 0);
}

TEST(PictureInterface, TrimRowsDropsRowsWithATenthOfTheWidthOrLess) {
    // 20 wide: t = trunc(0.1 x 19) = 1
    auto image = GlyphImage({
        ".........#..........",  // one pixel: dropped
        "..##................",  // two: kept
        "....########........",
        "......#.............",  // one pixel, but inside: kept
        "....#######.........",
        "...................#",  // trailing single pixels: dropped
        "....................",
    });
    CNormalizedPictureInterface picture;
    picture.SetImage(image.get());
    picture.TrimRows();
    EXPECT_EQ(picture.GetTop(), 1);
    EXPECT_EQ(picture.GetBottom(), 4);
    // a window below the image's top row trims at its bottom as well
    picture.SetTop(2);
    picture.SetBottom(6);
    picture.TrimRows();
    EXPECT_EQ(picture.GetTop(), 2);
    EXPECT_EQ(picture.GetBottom(), 4);
}

TEST(PictureInterface, TheGridSamplesTheWindowAtSixtyFourthsOfItsSize) {
    // a 65 x 65 image: every grid cell is the image pixel with the same coordinates
    auto image = BlockImage(65, 65, 10, 20, 5, 3);
    image->SetPixel(64, 64, 1);  // the last column and row are not sampled
    CNormalizedPictureInterface picture;
    picture.SetImage(image.get());
    int ink = 0;
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y) {
            const bool inside = x >= 10 && x < 15 && y >= 20 && y < 23;
            EXPECT_EQ(picture.GetPixel(x, y), inside ? 1 : 0) << x << "," << y;
            ink += picture.GetPixel(x, y);
        }
    EXPECT_EQ(ink, 15);
    // a small glyph is stretched: a 3 x 2 window (differences 2 and 1) of a solid block
    auto small = BlockImage(3, 2, 0, 0, 3, 2);
    picture.SetImage(small.get());
    for (int x = 0; x < 64; ++x)
        for (int y = 0; y < 64; ++y) ASSERT_EQ(picture.GetPixel(x, y), 1);
}

TEST(FeatureVector, SizesCopiesAndOrigin) {
    CVector empty(0);
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(empty.Data(), nullptr);
    CVector v;
    v.Init(0, nullptr);
    EXPECT_EQ(v.GetSize(), 0);
    EXPECT_EQ(v.Data(), nullptr);
    std::vector<double> values(183);
    for (int i = 0; i < 183; ++i) values[i] = i * 0.5;
    CVector source;
    source.Init(183, values.data());
    source.Init(183, values.data());  // a second Init frees the first array
    CVector copy;
    copy.Assign(source);
    source.Set(7, -1);
    EXPECT_EQ(copy.GetSize(), 183);
    EXPECT_EQ(copy.Get(7), 3.5);
    EXPECT_EQ(copy.Get(182), 91);
    copy.Assign(copy);  // changes nothing
    EXPECT_EQ(copy.Get(182), 91);
    copy.SetOrigin(-2);
    EXPECT_EQ(copy.ItemPtr(2), copy.Data());
    EXPECT_EQ(*copy.ItemPtr(9), 3.5);
    copy.Init(3, nullptr);
    EXPECT_EQ(*copy.ItemPtr(0), 0.0);  // Init resets the origin
}

TEST(GlyphProfiles, BlankBarAndCornerPictures) {
    auto blank = BlockImage(65, 65, 0, 0, 0, 0);
    CNormalizedPictureInterface picture;
    picture.SetImage(blank.get());
    CEdgeProfile top, bottom, left, right;
    CInkProfile rows, columns;
    CRunCountProfile rowRuns, columnRuns;
    top.BuildTop(picture, 8);
    bottom.BuildBottom(picture, 8);
    left.BuildLeft(picture, 8);
    right.BuildRight(picture, 8);
    rows.BuildRows(picture, 4);
    columns.BuildColumns(picture, 4);
    rowRuns.BuildRows(picture);
    columnRuns.BuildColumns(picture);
    ASSERT_EQ(top.GetCount(), 8);
    ASSERT_EQ(rows.GetCount(), 16);
    ASSERT_EQ(rowRuns.GetCount(), 64);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(top.GetAt(i), 64);
        EXPECT_EQ(bottom.GetAt(i), 64);
        EXPECT_EQ(left.GetAt(i), 64);
        EXPECT_EQ(right.GetAt(i), 64);
    }
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rows.GetAt(i) + columns.GetAt(i), 0);
    EXPECT_EQ(rowRuns.GetRowTotal() + columnRuns.GetColumnTotal(), 0);

    // a vertical bar in columns 30..33 crossing every row; a mark touching the top in column 9
    auto bar = BlockImage(65, 65, 30, 0, 4, 65);
    bar->SetPixel(9, 0, 1);
    bar->SetPixel(12, 5, 1);
    picture.SetImage(bar.get());
    top.BuildTop(picture, 8);
    left.BuildLeft(picture, 8);
    rows.BuildRows(picture, 4);
    rowRuns.BuildRows(picture);
    columnRuns.BuildColumns(picture);
    EXPECT_EQ(top.GetAt(0), 64);
    EXPECT_EQ(top.GetAt(1), 0);  // column 9 touches the top
    EXPECT_EQ(top.GetAt(3), 0);  // the bar
    EXPECT_EQ(top.GetAt(4), 0);  // columns 32 and 33 of the bar
    EXPECT_EQ(top.GetAt(5), 64);
    EXPECT_EQ(left.GetAt(0), 9);   // row 0: ink at column 9
    EXPECT_EQ(left.GetAt(1), 30);  // rows 8..15: the bar
    EXPECT_EQ(rows.GetAt(0), (5 + 4 + 4 + 4) / 4);
    EXPECT_EQ(rows.GetAt(1), (5 + 4 + 4 + 4) / 4);  // row 5 holds the dot at column 12
    EXPECT_EQ(rows.GetAt(2), 4);
    for (int y = 0; y < 64; ++y) EXPECT_EQ(rowRuns.GetAt(y), (y == 0 || y == 5) ? 2 : 1);
    EXPECT_EQ(rowRuns.GetRowTotal(), 66);
    EXPECT_EQ(rowRuns.GetColumnTotal(), 0);
    EXPECT_EQ(columnRuns.GetColumnTotal(), 4 + 1 + 1);
    rowRuns.Clear();
    EXPECT_EQ(rowRuns.GetCount(), 0);
    EXPECT_EQ(rowRuns.GetRowTotal(), 0);
}

TEST(GlyphProfiles, SizesThatAreNoMultipleOfTheBandIgnoreTheRest) {
    auto image = BlockImage(11, 7, 0, 0, 11, 7);
    CNormalizedPictureInterface picture;
    picture.SetImage(image.get());
    picture.SetNormalized(false);  // 10 x 6
    CEdgeProfile top, left;
    CInkProfile rows;
    top.BuildTop(picture, 4);
    left.BuildLeft(picture, 4);
    rows.BuildRows(picture, 4);
    EXPECT_EQ(top.GetCount(), 2);
    EXPECT_EQ(left.GetCount(), 1);
    ASSERT_EQ(rows.GetCount(), 1);
    EXPECT_EQ(rows.GetAt(0), 10);
}

// The features of IMAGE through a normalised picture.
std::vector<double> Features(const CImage& image, int* width = nullptr, int* height = nullptr) {
    CNormalizedPictureInterface picture;
    picture.SetImage(&image);
    CGlyphFeatures features;
    features.SetPicture(&picture);
    features.Bind();
    CVector v(183);
    features.Extract(183, &v, width, height);
    return std::vector<double>(v.Data(), v.Data() + 183);
}

TEST(GlyphFeatures, AspectOfTheRawGlyph) {
    struct Case {
        int width, height;  // image size: the box differences are one less
        double aspect;
    } cases[] = {{11, 21, 20}, {6, 61, 99}, {21, 11, 5}, {2, 11, 99}, {11, 2, 1}};
    for (const Case& c : cases) {
        auto image = BlockImage(c.width, c.height, 0, 0, c.width, c.height);
        int w = 0, h = 0;
        EXPECT_EQ(Features(*image, &w, &h)[0], c.aspect) << c.width << "x" << c.height;
        EXPECT_EQ(w, c.width - 1);
        EXPECT_EQ(h, c.height - 1);
    }
}

TEST(GlyphFeatures, AFilledSquareIsAllVertical) {
    auto square = BlockImage(30, 30, 0, 0, 30, 30);
    const std::vector<double> f = Features(*square);
    EXPECT_EQ(f[1], 64);  // longest vertical
    EXPECT_EQ(f[2], 64);  // longest horizontal
    EXPECT_EQ(f[3], 64);  // the main diagonals
    EXPECT_EQ(f[4], 64);
    for (int band = 0; band < 4; ++band)
        for (int d = 0; d < 4; ++d) {
            EXPECT_EQ(f[69 + 4 * band + d], d == 0 ? 100 : 0) << band << " " << d;
            EXPECT_EQ(f[85 + 4 * band + d], d == 0 ? 100 : 0) << band << " " << d;
        }
    for (int i = 101; i <= 116; ++i) EXPECT_EQ(f[i], 100);
    EXPECT_EQ(f[5], 64);    // mean vertical run of zone (0, 0)
    EXPECT_EQ(f[117], 64);  // one run per row
    EXPECT_EQ(f[118], 64);
    for (int i = 119; i <= 150; ++i) EXPECT_EQ(f[i], 0);
    for (int i = 151; i <= 182; ++i) EXPECT_EQ(f[i], 64);
}

TEST(GlyphFeatures, BandsZonesAndProfilesOfAnUpperBar) {
    // ink only in the top half: a horizontal bar over the full width, rows 0..31 of the grid
    auto image = BlockImage(65, 65, 0, 0, 65, 32);
    const std::vector<double> f = Features(*image);
    EXPECT_EQ(f[1], 32);
    EXPECT_EQ(f[2], 64);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(f[69 + 4 * 2 + d], 0);  // empty bands give four zeros
        EXPECT_EQ(f[69 + 4 * 3 + d], 0);
    }
    EXPECT_EQ(f[69], 0);
    EXPECT_EQ(f[70], 100);  // the upper bands are horizontal
    EXPECT_EQ(f[85 + 1], 100);
    EXPECT_EQ(f[101 + 0 + 4 * 0], 100);  // zone x 0, y 0
    EXPECT_EQ(f[101 + 3 + 4 * 1], 100);
    EXPECT_EQ(f[101 + 0 + 4 * 2], 0);
    EXPECT_EQ(f[5 + 16 * 0 + 4 * 0 + 1], 64);  // mean horizontal run of zone (0, 0)
    EXPECT_EQ(f[5 + 16 * 0 + 4 * 0 + 0], 32);  // mean vertical run
    EXPECT_EQ(f[5 + 16 * 0 + 4 * 3 + 1], 0);   // zone (0, 3) is empty
    EXPECT_EQ(f[117], 32);
    EXPECT_EQ(f[118], 64);
    EXPECT_EQ(f[119], 0);       // top edge
    EXPECT_EQ(f[127], 32);      // bottom edge: 32 rows of background
    EXPECT_EQ(f[135], 0);       // left edge, rows 0..7
    EXPECT_EQ(f[135 + 4], 64);  // rows 32..39: no ink
    EXPECT_EQ(f[151], 32);      // column ink
    EXPECT_EQ(f[167], 64);      // row ink
    EXPECT_EQ(f[167 + 8], 0);
}

TEST(GlyphFeatures, ExtractWritesOnlyTheFeaturesAskedFor) {
    auto image = BlockImage(11, 21, 0, 0, 11, 21);
    CNormalizedPictureInterface picture;
    picture.SetImage(image.get());
    CGlyphFeatures features;
    features.SetPicture(&picture);
    features.Bind();
    CVector v(183);
    for (int i = 0; i < 183; ++i) v.Set(i, -5);
    features.Extract(3, &v, nullptr, nullptr);
    EXPECT_EQ(v.Get(0), 20);
    EXPECT_EQ(v.Get(2), 64);
    EXPECT_EQ(v.Get(3), -5);
    EXPECT_TRUE(picture.IsNormalized());  // the raw view is only taken for the aspect
}

}  // namespace text_glyph_features_test

namespace text_glyph_features_test {

TEST(StrokeDirectionMap, RunsAndLabelsOfACross) {
    const char* rows[] = {"#...#", ".#.#.", "..#..", ".#.#."};
    GlyphPixels pixels;
    pixels.w = 5;
    pixels.h = 4;
    for (const char* row : rows)
        for (int x = 0; x < 5; ++x) pixels.v.push_back(row[x] == '#');
    CStrokeDirectionMap map;
    map.Bind(pixels);
    struct Case {
        int x, y, vertical, horizontal, falling, rising, label;
    } cases[] = {
        {2, 2, 1, 1, 4, 4, 3},  // a tie goes to the falling diagonal
        {0, 0, 1, 1, 4, 1, 3}, {4, 0, 1, 1, 1, 4, 4}, {1, 3, 1, 1, 1, 4, 4},
        {3, 3, 1, 1, 4, 1, 3}, {2, 0, 0, 0, 0, 0, 0},  // background
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.RunLength(CStrokeDirectionMap::kVertical, c.x, c.y), c.vertical) << c.x << "," << c.y;
        EXPECT_EQ(map.RunLength(CStrokeDirectionMap::kHorizontal, c.x, c.y), c.horizontal)
            << c.x << "," << c.y;
        EXPECT_EQ(map.RunLength(CStrokeDirectionMap::kFalling, c.x, c.y), c.falling) << c.x << "," << c.y;
        EXPECT_EQ(map.RunLength(CStrokeDirectionMap::kRising, c.x, c.y), c.rising) << c.x << "," << c.y;
        EXPECT_EQ(map.Label(c.x, c.y), c.label) << c.x << "," << c.y;
    }
    EXPECT_EQ(map.Longest(CStrokeDirectionMap::kVertical), 1);
    EXPECT_EQ(map.Longest(CStrokeDirectionMap::kFalling), 4);
    EXPECT_EQ(map.Longest(CStrokeDirectionMap::kRising), 4);
}

}  // namespace text_glyph_features_test
