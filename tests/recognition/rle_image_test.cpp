// The run-length page image against the pixels of its page: records, index, lookups and
// profiles of random pages whose widths are not multiples of 32, and the failure of a list that
// cannot grow.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/globalmem.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "recognition/driver/rle_image.h"
#include "recognition/recognition_ui.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/recording_ui.h"
#include "tests/recognition/run_list_check.h"

namespace rle_image_test {

using imgtest::ImagePtr;

// A random bilevel page (ink set) of about DENSITY ink, in runs of random lengths.
ImagePtr RandomPage(int width, int height, double density, unsigned seed) {
    std::mt19937 random(seed);
    std::bernoulli_distribution ink(density);
    std::uniform_int_distribution<int> length(1, 9);
    bool on = false;
    int left = 0;
    return imgtest::Make(ly::kImageBilevel, width, height, [&](int, int) {
        // `left` is tested before it is lowered, so a draw covers its own pixel and `length` more:
        // a drawn 1 gives left = 1, then 0, then a new draw, two pixels in all. Runs last 2 to 10
        // pixels, and neighbours of one colour merge.
        if (left-- <= 0) {
            on = ink(random);
            left = length(random);
        }
        return on ? 1 : 0;
    });
}

struct PageSize {
    int width, height;
    // Chance that a drawn run is ink: 1.0 gives a page wholly of ink, 0.0 one wholly of paper.
    double density;
};

TEST(RleImage, RunListsAndLookupsEqualThePixelsOfRandomPages) {
    // widths around and between multiples of 32, heights reaching row 16k + 15
    const PageSize sizes[] = {{1, 1, 0.5},   {31, 17, 0.4},  {33, 16, 0.6},  {63, 47, 0.3},
                              {64, 33, 0.5}, {100, 31, 1.0}, {257, 48, 0.0}, {130, 79, 0.2}};
    unsigned seed = 1;
    for (const PageSize& size : sizes) {
        ImagePtr ink = RandomPage(size.width, size.height, size.density, seed++);
        lytest::RunPage page(ink.get());
        ASSERT_TRUE(page.built()) << size.width << " x " << size.height;
        EXPECT_EQ(lytest::CompareRunImage(page.rle(), ink.get()), "") << size.width << " x " << size.height;
    }
}

TEST(RleImage, PaddingBitsAreAlwaysPaper) {
    // a page 37 wide whose row padding holds ink bits and paper bits in turn
    ImagePtr ink = RandomPage(37, 20, 0.5, 7);
    lytest::RunPage page(ink.get());
    ASSERT_TRUE(page.built());
    for (int y = 0; y < 20; ++y) {
        std::uint8_t* row = ly::GetImageRow(page.page(), y);
        // A row of 37 pixels is padded to 64 bits, eight bytes. Byte 4 holds pixels 32 to 39,
        // leftmost in the top bit: 0xF8 keeps the five on the page, 0x07 sets the three past its
        // edge.
        row[4] = static_cast<std::uint8_t>(y % 2 ? row[4] & 0xF8 : row[4] | 0x07);  // pixels 37-39
        row[5] = row[6] = row[7] = static_cast<std::uint8_t>(y % 2 ? 0x00 : 0xFF);
    }
    // The lists were built before the padding changed, so they are built again into the same
    // object; without this the comparison would judge the old lists.
    ASSERT_TRUE(
        BuildRunImages(const_cast<CRleImage*>(&page.rle()), page.desc(), ly::GetImageBits(page.page())));
    EXPECT_EQ(lytest::CompareRunImage(page.rle(), ink.get()), "");
}

TEST(RleImage, WhiteAndInkRowsHaveTheirRecords) {
    // rows 0: white; 1: all ink; widths 40 (padded to 64) and 64 (no padding)
    for (int width : {40, 64}) {
        ImagePtr ink = imgtest::Make(ly::kImageBilevel, width, 2, [](int r, int) { return r; });
        lytest::RunPage page(ink.get());
        ASSERT_TRUE(page.built());
        // A record is eight words of head, its length in word 0, then pairs of ink start and end.
        // The white row has one empty pair at the padded width, hence 8 + 2 = 10. At width 40 the
        // ink row has the pair 0, 40 and a closing one, 12 words; at 64 its ink reaches the end
        // and 10 suffice.
        const std::int16_t* white = page.rle().FindRow(0);
        EXPECT_EQ(white[0], 10);
        EXPECT_EQ(white[2], 0);
        EXPECT_EQ(white[8], 64);
        EXPECT_EQ(white[9], 64);
        for (int x : {0, width / 2, width - 1}) {
            // `start` goes in as the position asked about and comes back as the run's start. The
            // gap (answer 1) ends at the page's width, not at the record's 64: for width 40 the
            // lookup gives 40.
            int start = x, end = 0;
            EXPECT_EQ(page.rle().FindRowRun(&start, &end, 0), 1);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, width);
        }
        const std::int16_t* full = page.rle().FindRow(1);
        EXPECT_EQ(full[2], width);
        EXPECT_EQ(full[8], 0);
        EXPECT_EQ(full[9], width);
        EXPECT_EQ(full[0], width == 64 ? 10 : 12);  // a closing pair only after the padding
    }
}

TEST(RleImage, LookupsOutsideThePageAnswerGaps) {
    ImagePtr ink = RandomPage(50, 20, 0.5, 3);
    lytest::RunPage page(ink.get());
    ASSERT_TRUE(page.built());
    // Left of the page or on a row it lacks, a lookup gives the empty gap 0, 0; right of it, an
    // empty gap at the width, so x = 900 comes back as 50. An `end` that does not pass the
    // position tells a walk from run to run to stop, as in RestCandidates.
    struct Case {
        int x, row, start, end;
    } cases[] = {{-1, 5, 0, 0}, {5, -1, 0, 0}, {5, 20, 0, 0}, {50, 5, 50, 50}, {900, 5, 50, 50}};
    for (const Case& c : cases) {
        int x = c.x, end = -7;
        EXPECT_EQ(page.rle().FindRowRun(&x, &end, c.row), 1) << c.x << ", " << c.row;
        EXPECT_EQ(x, c.start);
        EXPECT_EQ(end, c.end);
    }
    int y = 20, end = 0;
    EXPECT_EQ(page.rle().FindColumnRun(3, &y, &end), 1);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(page.rle().FindRow(20), nullptr);
    EXPECT_EQ(page.rle().FindColumn(-1), nullptr);
}

TEST(RleImage, ProfilesOfRandomRectanglesEqualPixelCounts) {
    ImagePtr ink = RandomPage(203, 97, 0.45, 11);
    lytest::RunPage page(ink.get());
    ASSERT_TRUE(page.built());
    std::mt19937 random(5);
    std::vector<std::int16_t> values(300, -1);
    for (int trial = 0; trial < 200; ++trial) {
        // Right and bottom are exclusive and may equal 203 and 97, hence the larger moduli.
        // Rectangles left empty are skipped, as they have no counts to take a minimum of.
        int l = random() % 203, r = random() % 204, t = random() % 97, b = random() % 98;
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        if (l == r || t == b) continue;
        const Rect16 rect{static_cast<std::int16_t>(l), static_cast<std::int16_t>(t),
                          static_cast<std::int16_t>(r), static_cast<std::int16_t>(b)};
        for (bool rows : {true, false}) {
            std::vector<int> expected;
            for (int i = rows ? t : l; i < (rows ? b : r); ++i) {
                int n = 0;
                for (int j = rows ? l : t; j < (rows ? r : b); ++j)
                    n += rows ? lytest::InkAt(ink.get(), j, i) : lytest::InkAt(ink.get(), i, j);
                expected.push_back(n);
            }
            int lo = 0, hi = 0, mean = 0;
            const int spread = rows ? page.rle().RowRunProfile(rect, &lo, &hi, &mean, values.data())
                                    : page.rle().ColumnRunProfile(rect, &lo, &hi, &mean, values.data());
            long sum = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(values[i], expected[i])
                    << (rows ? "row " : "column ") << i << " of trial " << trial;
                sum += expected[i];
            }
            const int count = static_cast<int>(expected.size());
            EXPECT_EQ(lo, *std::min_element(expected.begin(), expected.end()));
            EXPECT_EQ(hi, *std::max_element(expected.begin(), expected.end()));
            // The mean is rounded to the nearest: counts 10, 11 and 11 add up to 32, and (32 + 1)
            // / 3 gives 11 where plain division would give 10.
            EXPECT_EQ(mean, (sum + count / 2) / count);
            EXPECT_EQ(spread, hi - lo);
        }
    }
}

TEST(RleImage, ARectanglePastThePageGivesAZeroProfile) {
    ImagePtr ink = imgtest::Make(ly::kImageBilevel, 40, 30, [](int, int) { return 1; });
    lytest::RunPage page(ink.get());
    ASSERT_TRUE(page.built());
    std::vector<std::int16_t> values(64, 99);
    // Past the left, right and bottom edge of a 40 x 30 page, then of no width. A rectangle partly
    // on the page is refused whole, not clipped.
    for (const Rect16& rect :
         {Rect16{-1, 0, 10, 10}, Rect16{0, 0, 41, 10}, Rect16{0, 25, 10, 31}, Rect16{5, 5, 5, 9}}) {
        int lo = 1, hi = 1, mean = 1;
        EXPECT_EQ(page.rle().RowRunProfile(rect, &lo, &hi, &mean, values.data()), 0);
        EXPECT_EQ(lo + hi + mean, 0);
        EXPECT_EQ(page.rle().ColumnRunProfile(rect, &lo, &hi, &mean, values.data()), 0);
        EXPECT_EQ(lo + hi + mean, 0);
    }
    EXPECT_EQ(values[0], 99);
}

TEST(RleImage, ListsThatMustGrowStillEqualThePixels) {
    // fine noise: far more runs than half the page's bytes can hold
    ImagePtr ink = imgtest::Make(ly::kImageBilevel, 1500, 300,
                                 [](int r, int c) { return ((r * 7 + c * 3) / 2 + r) % 3 == 0; });
    // The formula comes to a checkerboard, ink where r + c is even, so a row has 750 runs. With
    // two words a run and eight of head, 300 rows need over 450000 words against the 40000 free at
    // first.
    lytest::RunPage page(ink.get());
    ASSERT_TRUE(page.built());
    // first blocks: rows 2 x (40 index words + 40000 free words), columns the page's 56400 bytes
    // and 160000 free words
    EXPECT_GT(page.rle().rows.size, SIZE_T{80080});
    EXPECT_GT(page.rle().columns.size, SIZE_T{56400 + 320000});
    EXPECT_EQ(lytest::CompareRunImage(page.rle(), ink.get(), 37), "");
}

TEST(RleImage, APageOfStavesFillsItsFirstBlocksWithoutGrowing) {
    // twelve staves of five 3-pixel lines over a page 1000 wide: 128 bytes a row, 384000 bytes;
    // each column holds 60 runs, 130000 words in all, well inside the first column block
    ImagePtr ink = imgtest::Make(ly::kImageBilevel, 1000, 3000, [](int r, int) {
        // A stave takes 240 rows, its lines starting at rows 0, 20, 40, 60 and 80 of them; 12 x
        // 240 = 2880 leaves the last 120 rows white.
        const int inStave = r % 240;
        return r < 2880 && inStave / 20 < 5 && inStave % 20 < 3 ? 1 : 0;
    });
    lytest::RunPage page(ink.get());
    ASSERT_TRUE(page.built());
    ASSERT_EQ(page.desc().bytes, 384000);
    // Sizes equal to the first blocks show that nothing grew. A row needs at most 12 words, 36000
    // for the page against 96000 in the block; a column needs 8 + 2 x 60 and a closing pair, 130
    // words.
    EXPECT_EQ(page.rle().rows.size, SIZE_T{192000});
    EXPECT_EQ(page.rle().columns.size, SIZE_T{384000 + 320000});
    EXPECT_EQ(lytest::CompareRunImage(page.rle(), ink.get(), 41), "");
}

TEST(RleImage, AListThatCannotGrowFailsThePageWithOneErrorBox) {
    ImagePtr ink = imgtest::Make(ly::kImageBilevel, 1500, 300, [](int r, int c) { return (r + c) % 2; });
    ImagePtr page(ly::NewEmptyImage());
    ASSERT_EQ(ly::CopyImage(page.get(), ink.get()), 0);
    ASSERT_EQ(ToRecognitionPage(page.get()), 0);
    PageImageDesc desc;
    ASSERT_TRUE(DescribeRecognitionPage(page.get(), &desc));
    lytest::RecordingUi ui;
    ly::ScopedService<ly::RecognitionUiService> installed(&ui);
    const std::int16_t sixth = 50, unit = 4;
    const std::size_t blocks = ly::GlobalBlockCount();
    {
        // The inner scope ends the image's life before the blocks are counted again; `failing`,
        // declared after it, is gone before the image's destructor runs.
        CRleImage rle(&desc, &sixth, &unit);
        ly::ScopedGlobalAllocFailure failing(1);  // the first block comes, its growth does not
        EXPECT_FALSE(BuildRunImages(&rle, desc, ly::GetImageBits(page.get())));
    }
    ASSERT_EQ(ui.texts.size(), 1u);
    EXPECT_EQ(ui.texts[0], 24647u);
    EXPECT_EQ(ui.captions[0], 24642u);
    EXPECT_EQ(ui.styles[0], static_cast<UINT>(MB_OK | MB_ICONERROR));
    EXPECT_EQ(ly::GlobalBlockCount(), blocks);  // the image's destructor freed what was built
}

TEST(RleImage, PagesTooLongForSixteenBitPositionsAreRefused) {
    // 32740 still fits a signed 16-bit position, whose largest is 32767, so the refusal starts
    // short of the type's own limit.
    ImagePtr wide(ly::NewBilevelImage(2, 32740));
    PageImageDesc desc;
    EXPECT_FALSE(DescribeRecognitionPage(wide.get(), &desc));
    ImagePtr grey = imgtest::Make(ly::kImageGrey, 10, 10, [](int, int) { return 0; });
    EXPECT_FALSE(DescribeRecognitionPage(grey.get(), &desc));
    EXPECT_EQ(ToRecognitionPage(grey.get()), ly::kImageBadArgument);
}

}  // namespace rle_image_test
