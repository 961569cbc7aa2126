// Labelling of 8-connected components against a pixel-by-pixel flood fill, fragments merged into
// characters, and text lines read top-down and left to right.
#include <gtest/gtest.h>

#include <deque>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "recognition/driver/bilevel_image_iterator.h"
#include "recognition/driver/component_list.h"
#include "recognition/driver/connected_components.h"
#include "recognition/driver/image.h"
#include "tests/images/image_test_util.h"

namespace connected_components_test {

// A CImage drawn from rows of text: '#' ink, anything else paper.
std::unique_ptr<CImage> Draw(const std::vector<std::string>& rows) {
    auto image = std::make_unique<CImage>(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < image->GetHeight(); ++y)
        for (int x = 0; x < image->GetWidth(); ++x) image->SetPixel(x, y, rows[y][x] == '#');
    return image;
}

// The component's own image as text ('#' where the component is).
std::vector<std::string> Picture(const CComponentRecord& c) {
    std::vector<std::string> rows(c.height, std::string(c.width, '.'));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (!c.image->GetPixel(x, y)) rows[y][x] = '#';
    return rows;
}

struct Found {
    int left, top, width, height, area;
    std::vector<std::string> picture;
};

// The labelling as a flood fill from each ink pixel met by a scan, one pixel at a time.
std::vector<Found> FloodFill(std::vector<std::string> rows) {
    std::vector<Found> found;
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (rows[y][x] != '#') continue;
            std::vector<std::pair<int, int>> pixels;
            std::deque<std::pair<int, int>> queue{{x, y}};
            rows[y][x] = '.';
            int l = x, t = y, r = x, b = y;
            while (!queue.empty()) {
                auto [px, py] = queue.front();
                queue.pop_front();
                pixels.push_back({px, py});
                for (int ny = py - 1; ny <= py + 1; ++ny)
                    for (int nx = px - 1; nx <= px + 1; ++nx)
                        if (ny >= 0 && ny < h && nx >= 0 && nx < w && rows[ny][nx] == '#') {
                            rows[ny][nx] = '.';
                            queue.push_back({nx, ny});
                            l = std::min(l, nx), t = std::min(t, ny), r = std::max(r, nx),
                            b = std::max(b, ny);
                        }
            }
            Found f{l, t, r - l + 1, b - t + 1, static_cast<int>(pixels.size()), {}};
            f.picture.assign(f.height, std::string(f.width, '.'));
            for (auto [px, py] : pixels) f.picture[py - t][px - l] = '#';
            found.push_back(f);
        }
    return found;
}

TEST(ConnectedComponents, LabellingEqualsAFloodFillOfRandomImages) {
    std::mt19937 random(17);
    for (int trial = 0; trial < 12; ++trial) {
        const int w = 5 + static_cast<int>(random() % 90), h = 3 + static_cast<int>(random() % 40);
        std::vector<std::string> rows(h, std::string(w, '.'));
        for (auto& row : rows)
            for (char& c : row) c = random() % 100 < 30 + trial * 3 ? '#' : '.';
        auto image = Draw(rows);
        const auto expected = FloodFill(rows);
        const auto components = LabelConnectedComponents(*image);
        ASSERT_EQ(components.size(), expected.size()) << "trial " << trial;
        for (std::size_t i = 0; i < components.size(); ++i) {
            const CComponentRecord& c = components[i];
            EXPECT_EQ(c.left, expected[i].left);
            EXPECT_EQ(c.top, expected[i].top);
            EXPECT_EQ(c.width, expected[i].width);
            EXPECT_EQ(c.height, expected[i].height);
            EXPECT_EQ(c.area, expected[i].area);
            EXPECT_EQ(Picture(c), expected[i].picture) << "trial " << trial << " component " << i;
            EXPECT_EQ(c.text, "~");
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(image->GetPixel(x, y), 0);  // the ink is taken
    }
}

TEST(ConnectedComponents, ADiagonalChainIsOneComponent) {
    auto image = Draw({"#.....", ".#....", "..#...", "...#.#", "....#."});
    const auto components = LabelConnectedComponents(*image);
    ASSERT_EQ(components.size(), 1u);
    EXPECT_EQ(components[0].area, 6);
    EXPECT_EQ(components[0].width, 6);
}

TEST(ConnectedComponents, MergingKeepsTheInkOfAStrokeStandingInsideAnother) {
    // a "U" and a stroke inside its box: merged, both keep every pixel
    auto image = Draw({"#...#", "#.#.#", "#.#.#", "#...#", "#####"});
    auto components = LabelConnectedComponents(*image);
    ASSERT_EQ(components.size(), 2u);
    components[0].Merge(components[1]);
    EXPECT_EQ(Picture(components[0]),
              (std::vector<std::string>{"#...#", "#.#.#", "#.#.#", "#...#", "#####"}));
    EXPECT_EQ(components[0].area, 15);
}

TEST(ComponentList, SizeStatisticKeepsItsIndexesInsideTheValues) {
    EXPECT_EQ(CComponentList::SizeStatistic({}), 0);
    EXPECT_EQ(CComponentList::SizeStatistic({7}), 7);
    EXPECT_EQ(CComponentList::SizeStatistic({9, 4}), 9);
    EXPECT_EQ(CComponentList::SizeStatistic({5, 1, 3}), 5);
    EXPECT_EQ(CComponentList::SizeStatistic({8, 2, 4, 6}), 7);
    EXPECT_EQ(CComponentList::SizeStatistic({10, 30, 20, 50, 40}), 40);
}

// A page of text: rows of characters drawn as blocks, "i" with its dot, a comma, a speck.
std::vector<std::string> TextPage() {
    std::vector<std::string> page(60, std::string(120, '.'));
    auto block = [&](int x, int y, int w, int h) {
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c) page[r][c] = '#';
    };
    // line 1: three letters, an "i" (dot above its stem), a comma low at the end
    block(30, 10, 6, 10);
    block(10, 10, 6, 10);
    block(20, 11, 6, 9);
    block(41, 6, 3, 3);   // the dot
    block(41, 11, 3, 9);  // the stem
    block(50, 18, 3, 4);  // a comma: small, low
    block(60, 10, 6, 10);
    // line 2, lower and slightly slanted
    block(70, 35, 6, 10);
    block(12, 33, 6, 10);
    block(40, 34, 6, 10);
    block(100, 50, 2, 4);  // a speck of 2 x 4: dropped
    block(110, 50, 3, 3);  // 3 x 3 stays
    return page;
}

TEST(ComponentList, LinesComeTopDownEachLeftToRight) {
    auto list = std::make_unique<CComponentList>();
    list->Clear();
    list->SetImage(Draw(TextPage()).release());
    const CComponentLine* first = list->GetFirst();
    ASSERT_NE(first, nullptr);
    const auto& lines = list->Lines();
    ASSERT_EQ(lines.size(), 3u);
    auto lefts = [](const CComponentLine& line) {
        std::vector<int> x;
        for (const auto& c : line.components) x.push_back(c.left);
        return x;
    };
    EXPECT_EQ(lefts(lines[0]), (std::vector<int>{10, 20, 30, 41, 50, 60}));
    EXPECT_EQ(lefts(lines[1]), (std::vector<int>{12, 40, 70}));
    EXPECT_EQ(lefts(lines[2]), (std::vector<int>{110}));
    // the "i" is one glyph with its dot
    const CComponentRecord& i = lines[0].components[3];
    EXPECT_EQ(i.top, 6);
    EXPECT_EQ(i.height, 14);
    EXPECT_EQ(i.area, 9 + 27);
    EXPECT_EQ(i.image->GetPixel(1, 3), 1);  // the gap between dot and stem stays paper
    EXPECT_EQ(lines[0].list, list.get());
}

TEST(Image, PixelsIteratorAndLiveCount) {
    const int before = CImage::LiveCount();
    {
        imgtest::ImagePtr record =
            imgtest::Make(ly::kImageBilevel, 9, 3, [](int r, int c) { return r == 1 && c == 8; });
        CImage copy(record.get());
        CImage blank(4, 2);
        EXPECT_EQ(CImage::LiveCount(), before + 2);
        EXPECT_EQ(copy.GetPixel(8, 1), 1);
        EXPECT_EQ(copy.GetPixel(7, 1), 0);
        CBilevelImageIterator it(&copy);
        EXPECT_EQ(it.GetValue(), 255);
        it.SetXY(7, 1);
        it.NextX();
        EXPECT_EQ(it.GetValue(), 0);
        double rgb[3];
        it.GetValueRGB(rgb);
        EXPECT_EQ(rgb[1], 0.0);
        it.SetValue(200);
        EXPECT_EQ(copy.GetPixel(8, 1), 0);
        it.PreviousY();
        it.SetValue(10);
        EXPECT_EQ(copy.GetPixel(8, 0), 1);
        it.SetXY(9, 0);  // outside: paper, and writing does nothing
        EXPECT_EQ(it.GetValueF(), 255.0);
        it.SetValue(0);
        blank.Fill(1);
        blank.Paste(2, 0, copy);  // clipped to 2 columns, set and clear alike
        EXPECT_EQ(blank.GetPixel(1, 0), 1);
        EXPECT_EQ(blank.GetPixel(2, 0), 0);
        EXPECT_LT(blank.RowStep(), 0);
    }
    EXPECT_EQ(CImage::LiveCount(), before);
}

TEST(Image, AnImageThatCannotBeMadeThrows) {
    const int before = CImage::LiveCount();
    ly::SetImageAllocFailureAfter(0);
    EXPECT_THROW(CImage(40, 30), std::bad_alloc);
    ly::SetImageAllocFailureAfter(-1);
    EXPECT_EQ(CImage::LiveCount(), before);
}

}  // namespace connected_components_test
