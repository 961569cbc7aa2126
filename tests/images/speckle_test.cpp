// Speckle on a scanned page: lone ink pixels, pairs and one-pixel bumps go, pinholes and notches
// in the ink are filled; larger specks, holes, bumps and notches, and clean pages stay.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "images/speckle.h"
#include "tests/images/image_test_util.h"

namespace {

using Points = std::set<std::pair<int, int>>;  // (row, column)

// A 64 x 64 page: the specks SPECKS, and a 12 x 12 block of ink at rows and columns 30 to 41
// with the paper pixels HOLES inside it.
imgtest::ImagePtr Page(const Points& specks, const Points& holes) {
    return imgtest::Make(ly::kImageBilevel, 64, 64, [&](int r, int c) {
        if (specks.count({r, c})) return 1;
        return r >= 30 && r < 42 && c >= 30 && c < 42 && !holes.count({r, c}) ? 1 : 0;
    });
}

const Points kLone = {{5, 5}, {5, 20}, {5, 40}};
const Points kPair = {{15, 10}, {16, 11}};
const Points kSquare = {{25, 10}, {25, 11}, {26, 10}, {26, 11}};
const Points kBump = {{29, 39}};                // on the block's top edge
const Points kWideBump = {{42, 35}, {42, 36}};  // under its bottom edge
const Points kPinhole = {{35, 35}};
const Points kTwoHole = {{33, 38}, {34, 38}};
const Points kSquareHole = {{38, 32}, {38, 33}, {39, 32}, {39, 33}};
const Points kNotch = {{30, 36}};  // in the top edge
const Points kWideNotch = {{30, 32}, {30, 33}};

Points Union(std::initializer_list<Points> parts) {
    Points all;
    for (const Points& p : parts) all.insert(p.begin(), p.end());
    return all;
}

TEST(Speckle, SpecksPinholesBumpsAndNotchesGoLargerMarksStay) {
    imgtest::ImagePtr page = Page(Union({kLone, kPair, kSquare, kBump, kWideBump}),
                                  Union({kPinhole, kTwoHole, kSquareHole, kNotch, kWideNotch}));
    EXPECT_EQ(ly::CountLoneInk(page.get()), 3);
    // three lone pixels, a pair and a bump cleared; a pinhole, a two-pixel hole and a notch filled
    EXPECT_EQ(ly::ClearSpeckle(page.get()), 10);
    struct Case {
        const Points* points;
        int ink;
    };
    for (const Case& c : {Case{&kLone, 0}, Case{&kPair, 0}, Case{&kSquare, 1}, Case{&kBump, 0},
                          Case{&kWideBump, 1}, Case{&kPinhole, 1}, Case{&kTwoHole, 1}, Case{&kSquareHole, 0},
                          Case{&kNotch, 1}, Case{&kWideNotch, 0}})
        for (const auto& [r, col] : *c.points)
            EXPECT_EQ(imgtest::Pixel(page.get(), r, col), c.ink) << r << "," << col;
    EXPECT_EQ(ly::CountLoneInk(page.get()), 0);
}

// Two lone pixels on 4,096 are fewer than one in 2,000: the page is clean and left as it is.
TEST(Speckle, ACleanPageIsLeftAsItIs) {
    imgtest::ImagePtr page = Page({{5, 5}, {5, 20}}, kPinhole);
    EXPECT_EQ(ly::ClearSpeckle(page.get()), 0);
    EXPECT_EQ(imgtest::Pixel(page.get(), 5, 5), 1);
    EXPECT_EQ(imgtest::Pixel(page.get(), 35, 35), 0);
}

// The lone ink counted pixel by pixel on random pages whose widths are not whole bytes.
TEST(Speckle, LoneInkIsInkWithNoInkAmongItsEightNeighbours) {
    std::mt19937 random(3);
    for (const auto& [width, height, share] :
         {std::tuple{1, 1, 2}, {7, 5, 3}, {9, 9, 4}, {64, 3, 10}, {77, 41, 6}}) {
        std::vector<char> ink(static_cast<std::size_t>(width) * height);
        for (char& v : ink) v = random() % share == 0;
        auto at = [&](int r, int c) {
            return r >= 0 && r < height && c >= 0 && c < width &&
                   ink[static_cast<std::size_t>(r) * width + c];
        };
        long expected = 0;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                int n = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) n += (dr || dc) && at(r + dr, c + dc);
                expected += at(r, c) && n == 0;
            }
        imgtest::ImagePtr page =
            imgtest::Make(ly::kImageBilevel, width, height, [&](int r, int c) { return at(r, c) ? 1 : 0; });
        EXPECT_EQ(ly::CountLoneInk(page.get()), expected) << width << " x " << height;
    }
}

}  // namespace
