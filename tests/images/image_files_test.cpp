/*
 * Exercises saving and loading page images as TIFF and BMP: round trips, the reader's conversion
 * rules, damaged input and refused saves. Pages come from pixel functions or hand-built bytes,
 * pass through the library and mostly a temporary folder, and are compared as pixels, raw tags or
 * exact header bytes. Checking the bytes by hand catches an error that the library's writer and
 * reader share. The software name and the threshold handler are shared by the tests, so a test
 * that sets either resets it before it ends.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "images/grey_levels.h"
#include "images/image_files.h"
#include "images/raster_image.h"
#include "platform/gdi.h"
#include "tests/images/image_test_util.h"
#include "tests/support/test_support.h"

using namespace ly;
using imgtest::BuildTiff;
using imgtest::ImagePtr;
using imgtest::ListPtr;
using imgtest::Make;
using imgtest::Pixel;
using imgtest::TiffEntry;
using imgtest::TiffPageSpec;

namespace {

// Three bilevel pages of different sizes and patterns.
ListPtr ThreePages() {
    // The pages measure 37 x 23, 45 x 24 and 53 x 25. No width is a multiple of 8, so rows end in
    // padding bits. Each page is still owned by its ImagePtr after PutInShell.
    ListPtr list(NewImageList());
    for (int p = 0; p < 3; ++p) {
        ImagePtr page =
            Make(kImageBilevel, 37 + 8 * p, 23 + p, [p](int r, int c) { return imgtest::Pattern(r + p, c); });
        SetImageXDpi(page.get(), 300);
        SetImageYDpi(page.get(), 300);
        EXPECT_EQ(PutInShell(list.get(), page.get()), 0);
    }
    return list;
}

// A one-strip uncompressed page of a hand-made TIFF file.
TiffPageSpec Page(std::uint32_t width, std::uint32_t height, std::uint16_t bits, std::uint16_t photometric,
                  std::vector<std::uint8_t> data, std::vector<TiffEntry> extra = {}) {
    // The data is moved in first because the strip byte count (279) is taken from its size. The
    // strip offset stays 0, which asks BuildTiff for the real position. An extra entry replaces
    // the default with the same tag or is appended; its place does not matter, since BuildTiff
    // sorts by tag.
    TiffPageSpec page;
    page.data = std::move(data);
    page.entries = {{256, 4, {width}, {}},
                    {257, 4, {height}, {}},
                    {258, 3, {bits}, {}},
                    {259, 3, {1}, {}},
                    {262, 3, {photometric}, {}},
                    {273, 4, {0}, {}},
                    {277, 3, {1}, {}},
                    {278, 4, {height}, {}},
                    {279, 4, {static_cast<std::uint32_t>(page.data.size())}, {}}};
    for (TiffEntry& e : extra) {
        bool replaced = false;
        for (TiffEntry& old : page.entries)
            if (old.tag == e.tag) old = e, replaced = true;
        if (!replaced) page.entries.push_back(e);
    }
    return page;
}

// Each call overwrites page.tif, so one folder serves several calls in a test. A refused file
// gives an empty pointer.
ListPtr OpenBytes(const lytest::TempDir& dir, const std::vector<std::uint8_t>& bytes, int* code = nullptr) {
    const std::string path = (dir / "page.tif").string();
    imgtest::WriteAll(path, bytes);
    int ignored = 0;
    return ListPtr(OpenImageFile(path, code ? code : &ignored));
}

// ---- TIFF round trips

class TiffRoundTrip : public ::testing::TestWithParam<std::pair<int, std::uint32_t>> {};

// Each parameter pairs a save code with the compression the file must then carry, both in tag 259
// and in the code given back on opening. Different save codes may lead to the same compression:
// 262184 and 4 both give 4.
TEST_P(TiffRoundTrip, ThreeBilevelPagesReloadPixelIdentical) {
    const auto [code, compression] = GetParam();
    lytest::TempDir dir;
    const std::string path = (dir / "pages.tif").string();
    ListPtr pages = ThreePages();
    ASSERT_EQ(SaveImageList(path, pages.get(), code), 0);

    int readCode = 0;
    ListPtr back(OpenImageFile(path, &readCode));
    ASSERT_TRUE(back);
    EXPECT_EQ(readCode, static_cast<int>(compression));
    ASSERT_EQ(GetImageCount(back.get()), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(imgtest::SamePixels(GetImageAt(back.get(), p), GetImageAt(pages.get(), p))) << p;
        EXPECT_EQ(GetImageXDpi(GetImageAt(back.get(), p)), 300);
    }

    // The tags as written, read by hand.
    const auto dirs = imgtest::ParseTiff(imgtest::ReadAll(path));
    ASSERT_EQ(dirs.size(), 3u);
    // White is zero (262), with one bit per sample (258). The resolution is a fraction, 300 / 1,
    // and the unit tag (296) is left out, so readers fall back on the TIFF default of inches.
    for (const auto& tags : dirs) {
        EXPECT_EQ(tags.at(259).values, std::vector<std::uint32_t>{compression});
        EXPECT_EQ(tags.at(262).values, std::vector<std::uint32_t>{0});
        EXPECT_EQ(tags.at(258).values, std::vector<std::uint32_t>{1});
        EXPECT_EQ(tags.at(284).values, std::vector<std::uint32_t>{1});
        EXPECT_EQ(tags.at(305).text, "VESKA");
        EXPECT_TRUE(std::regex_match(tags.at(306).text, std::regex(R"(\d{4}:\d\d:\d\d \d\d:\d\d:\d\d)")))
            << tags.at(306).text;
        EXPECT_EQ(tags.at(282).values, (std::vector<std::uint32_t>{300, 1}));
        EXPECT_EQ(tags.count(296), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, TiffRoundTrip,
                         ::testing::Values(std::pair{40, 1u}, std::pair{262184, 4u}, std::pair{65576, 32773u},
                                           std::pair{1, 1u}, std::pair{4, 4u}, std::pair{32773, 32773u}));

TEST(TiffFiles, OtherReadersOpenWhatIsWritten) {
    lytest::TempDir dir;
    const std::string path = (dir / "pages.tif").string();
    ListPtr pages = ThreePages();
    ImagePtr grey = Make(kImageGrey, 30, 20, [](int r, int c) { return r * 12 + c; });
    ASSERT_EQ(PutInShell(pages.get(), grey.get()), 0);
    ASSERT_EQ(SaveImageList(path, pages.get(), 32773), 0);
    std::string info;
    ASSERT_EQ(imgtest::RunProgram("tiffinfo", {path}, &info), 0) << info;
    EXPECT_NE(info.find("Software: VESKA"), std::string::npos) << info;
    EXPECT_EQ(info.find("Error"), std::string::npos) << info;
    const std::string copy = (dir / "copy.tif").string();
    // Group 4 codes bilevel data alone, so tiffcp must fail on the fourth page. The file is then
    // rewritten without it to let the next copy succeed.
    ASSERT_EQ(imgtest::RunProgram("tiffcp", {"-c", "g4", path, copy}, &info), 1) << info;  // the grey page
    ASSERT_EQ(SaveImageList(path, ThreePages().get(), 4), 0);
    ASSERT_EQ(imgtest::RunProgram("tiffcp", {"-c", "none", path, copy}, &info), 0) << info;
    ListPtr back(OpenImageFile(copy, nullptr));
    ASSERT_TRUE(back);
    // ThreePages builds the same pixels on every call, so a fresh list can be compared with the
    // copy; the temporary lives until the comparison is done.
    EXPECT_TRUE(imgtest::SamePixels(GetImageAt(back.get(), 2), GetImageAt(ThreePages().get(), 2)));
}

TEST(TiffFiles, GreyPagesAreWrittenBlackIsZero) {
    lytest::TempDir dir;
    const std::string path = (dir / "grey.tif").string();
    ImagePtr grey = Make(kImageGrey, 5, 3, [](int r, int c) { return 40 * r + c; });
    ASSERT_EQ(SaveImage(path, grey.get(), 40), 0);
    const auto dirs = imgtest::ParseTiff(imgtest::ReadAll(path));
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].at(262).values, std::vector<std::uint32_t>{1});
    EXPECT_EQ(dirs[0].at(258).values, std::vector<std::uint32_t>{8});
    ListPtr back(OpenImageFile(path, nullptr));
    ASSERT_TRUE(back);
    EXPECT_TRUE(imgtest::SamePixels(GetImageAt(back.get(), 0), grey.get()));
}

// ---- TIFF reading rules

TEST(TiffFiles, BlackIsZeroBilevelPagesLoadWithSetBitsBlack) {
    lytest::TempDir dir;
    // One row of 8 pixels: 0x0F with black = 0, so the first four pixels are black.
    ListPtr list = OpenBytes(dir, BuildTiff({Page(8, 1, 1, 1, {0x0F})}));
    ASSERT_TRUE(list);
    EXPECT_EQ(GetImageRow(GetImageAt(list.get(), 0), 0)[0], 0xF0);
    // Saved again it is written white-is-zero.
    const std::string out = (dir / "out.tif").string();
    ASSERT_EQ(SaveImageList(out, list.get(), 40), 0);
    EXPECT_EQ(imgtest::ParseTiff(imgtest::ReadAll(out))[0].at(262).values, std::vector<std::uint32_t>{0});
}

// White-is-zero grey is turned by 255 - v, so 0 becomes 255 and 200 becomes 55. A palette page
// (photometric 3) is refused although it too has 8 bits; its colour map has 3 x 256 = 768 entries.
TEST(TiffFiles, EightBitPagesTurnWhiteIsZeroAndRefusePalettes) {
    lytest::TempDir dir;
    ListPtr whiteIsZero = OpenBytes(dir, BuildTiff({Page(2, 1, 8, 0, {0, 200})}));
    ASSERT_TRUE(whiteIsZero);
    EXPECT_EQ(Pixel(GetImageAt(whiteIsZero.get(), 0), 0, 0), 255);
    EXPECT_EQ(Pixel(GetImageAt(whiteIsZero.get(), 0), 0, 1), 55);
    std::vector<std::uint32_t> colours(768, 0);
    EXPECT_FALSE(OpenBytes(dir, BuildTiff({Page(2, 1, 8, 3, {0, 1}, {{320, 3, colours, {}}})})));
}

// The RGB page stands between two good ones, so a loader that skipped it or stopped in front of it
// would be noticed. With that page erased, the same two neighbours load.
TEST(TiffFiles, ARgbPageMakesTheWholeLoadFail) {
    lytest::TempDir dir;
    std::vector<TiffPageSpec> pages = {
        Page(8, 1, 1, 0, {0xAA}), Page(1, 1, 8, 2, {1, 2, 3}, {{258, 3, {8, 8, 8}, {}}, {277, 3, {3}, {}}}),
        Page(8, 1, 1, 0, {0x55})};
    int code = -1;
    EXPECT_FALSE(OpenBytes(dir, BuildTiff(pages), &code));
    EXPECT_EQ(code, 1);  // the first page's compression
    pages.erase(pages.begin() + 1);
    ListPtr two = OpenBytes(dir, BuildTiff(pages));
    ASSERT_TRUE(two);
    EXPECT_EQ(GetImageCount(two.get()), 2);
    EXPECT_FALSE(OpenBytes(dir, BuildTiff({Page(4, 1, 4, 1, {0x12, 0x34})})));  // 4 bits per sample
}

struct ResolutionCase {
    std::vector<TiffEntry> tags;
    int xdpi, ydpi;
};

class TiffResolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(TiffResolution, ReadsAsWholeDotsPerInch) {
    lytest::TempDir dir;
    ListPtr list =
        OpenBytes(dir, BuildTiff({Page(400, 1, 1, 0, std::vector<std::uint8_t>(50), GetParam().tags)}));
    ASSERT_TRUE(list);
    EXPECT_EQ(GetImageXDpi(GetImageAt(list.get(), 0)), GetParam().xdpi);
    EXPECT_EQ(GetImageYDpi(GetImageAt(list.get(), 0)), GetParam().ydpi);
}

INSTANTIATE_TEST_SUITE_P(
    Units, TiffResolution,
    ::testing::Values(
        ResolutionCase{{}, 200, 200},                                                // none: 200 dpi
        ResolutionCase{{{282, 5, {300, 1}, {}}, {283, 5, {150, 1}, {}}}, 300, 150},  // inch by default
        ResolutionCase{
            {{282, 5, {118, 1}, {}}, {283, 5, {118, 1}, {}}, {296, 3, {3}, {}}}, 299, 299},  // 299.72 cut
        ResolutionCase{{{282, 5, {300, 1}, {}}, {283, 5, {150, 1}, {}}, {296, 3, {1}, {}}},
                       200,
                       100},  // no unit: (400 / 4) x 300 / 150 and 400 / 4
        ResolutionCase{{{282, 5, {300, 1}, {}}, {296, 3, {1}, {}}}, 200, 200}));  // no y to divide by

// Orientation 4 means that the first stored row is the bottom of the picture, so rows stored as
// 0x80, 0x01 must load as 0x01, 0x80.
TEST(TiffFiles, BottomUpPagesAreTurnedUpright) {
    lytest::TempDir dir;
    ListPtr list = OpenBytes(dir, BuildTiff({Page(8, 2, 1, 0, {0x80, 0x01}, {{274, 3, {4}, {}}})}));
    ASSERT_TRUE(list);
    EXPECT_EQ(GetImageRow(GetImageAt(list.get(), 0), 0)[0], 0x01);
    EXPECT_EQ(GetImageRow(GetImageAt(list.get(), 0), 1)[0], 0x80);
}

// The same grey page is thresholded twice. At the automatic level of 50 only the value 30 falls
// below, giving 0xF0; when the handler raises the level to 250, 220 falls below too and the row is
// all black, 0xFF.
TEST(TiffFiles, BilevelLoadingThresholdsGreyPages) {
    lytest::TempDir dir;
    const std::string path = (dir / "grey.tif").string();
    ImagePtr grey = Make(kImageGrey, 8, 2, [](int r, int c) { return c < 4 ? 30 : 220; });
    ASSERT_EQ(SaveImage(path, grey.get(), 40), 0);
    int code = 0;
    ListPtr list(OpenImageFileBilevel(path, false, &code));
    ASSERT_TRUE(list);
    EXPECT_EQ(GetImageRow(GetImageAt(list.get(), 0), 0)[0], 0xF0);
    int asked = -1;
    SetAskThresholdLevelHandler([&](int proposed) {
        asked = proposed;
        return 250;
    });
    ListPtr askedList(OpenTiffFile(path, true));
    // The handler holds a reference to the local variable asked, so it is removed before an
    // assertion can leave the test.
    SetAskThresholdLevelHandler({});
    ASSERT_TRUE(askedList);
    EXPECT_EQ(asked, 50);  // the automatic level: split at 30, plus 20
    EXPECT_EQ(GetImageRow(GetImageAt(askedList.get(), 0), 0)[0], 0xFF);
}

// ---- hostile TIFF files

TEST(TiffFiles, DamagedFilesFailCleanly) {
    lytest::TempDir dir;
    // A good G4 page, cut short.
    const std::string good = (dir / "good.tif").string();
    ImagePtr page = Make(kImageBilevel, 300, 200, imgtest::Pattern);
    ASSERT_EQ(SaveImage(good, page.get(), 4), 0);
    std::vector<std::uint8_t> bytes = imgtest::ReadAll(good);
    for (std::size_t keep : {bytes.size() / 2, std::size_t{40}, std::size_t{9}}) {
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + keep);
        EXPECT_FALSE(OpenBytes(dir, cut)) << keep;
    }
    // Huge sizes, strips past the end, absurd strip counts.
    const std::vector<std::vector<TiffEntry>> bad = {
        {{256, 4, {0x7FFFFFFF}, {}}, {257, 4, {0x7FFFFFFF}, {}}},
        {{256, 4, {200000}, {}}, {257, 4, {200000}, {}}},
        {{257, 4, {0x04000400}, {}}, {259, 3, {2}, {}}},  // 67 million rows: refused before decoding
        {{256, 4, {0}, {}}},
        {{273, 4, {0xFFFFFF00}, {}}},
        {{278, 4, {1}, {}}},  // 8 rows per strip announced, one strip given
    };
    // Each set of entries overrides the defaults of an 8 x 8 page. 200000 x 200000 bits, for one,
    // are 25000 bytes a row and 5,000,000,000 in all, more than a 32-bit count can hold.
    for (const auto& extra : bad)
        EXPECT_FALSE(OpenBytes(dir, BuildTiff({Page(8, 8, 1, 0, std::vector<std::uint8_t>(4), extra)})));
    // A strip byte count far past the end reads what the file holds, nothing more.
    ListPtr lenient = OpenBytes(
        dir, BuildTiff({Page(8, 8, 1, 0, std::vector<std::uint8_t>(8), {{279, 4, {0xFFFFFFF0}, {}}})}));
    // Either outcome is accepted for the oversized byte count, but a page that does load must have
    // its full 8 rows.
    if (lenient) {
        EXPECT_EQ(GetImageHeight(GetImageAt(lenient.get(), 0)), 8);
    }
    // The header points to a directory at offset 8, exactly where the file ends. Starting from -1
    // shows that the failed open itself sets the code to 0.
    int code = -1;
    EXPECT_FALSE(OpenBytes(dir, {'I', 'I', 42, 0, 8, 0, 0, 0}, &code));
    EXPECT_EQ(code, 0);
}

TEST(TiffFiles, PipesAndFoldersAreNotOpened) {
    lytest::TempDir dir;
    const std::string pipe = (dir / "pipe.tif").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    int code = -1;
    EXPECT_EQ(OpenImageFile(pipe, &code), nullptr);  // returns at once instead of waiting for a writer
    EXPECT_EQ(code, 0);
    EXPECT_EQ(OpenTiffFile(pipe, false), nullptr);
    EXPECT_EQ(OpenImageFile(dir.path().string(), &code), nullptr);
}

// ---- BMP

TEST(BmpFiles, HeaderBytesOfABilevelImage) {
    lytest::TempDir dir;
    const std::string path = (dir / "page.bmp").string();
    ImagePtr image = Make(kImageBilevel, 3, 2, [](int r, int c) { return r == 0 && c == 0; });
    SetImageXDpi(image.get(), 300);
    SetImageYDpi(image.get(), 300);
    const RasterImage* one[] = {image.get()};
    ASSERT_EQ(SaveImages(path, one, 1, 1024), 0);
    // The pixels start at 14 + 40 + 2 x 4 = 62. A row of 3 bits is padded to 4 bytes, so two rows
    // take 8 and the file 70. The resolution is 300 x 39 = 11700, or 0x2DB4, low byte first. The
    // one set pixel is at the top left, so its 0x80 is in the row stored last.
    const std::vector<std::uint8_t> expected = {
        'B',  'M',  70,  0, 0,    0,    0, 0, 0, 0, 62, 0, 0, 0,  // file size 70, pixels at 62
        40,   0,    0,   0, 3,    0,    0, 0, 2, 0, 0,  0,        // info size, width 3, height 2
        1,    0,    1,   0, 0,    0,    0, 0, 8, 0, 0,  0,  // planes, 1 bit, no compression, 8 pixel bytes
        0xB4, 0x2D, 0,   0, 0xB4, 0x2D, 0, 0,               // 11700 pixels per metre on both axes
        2,    0,    0,   0, 2,    0,    0, 0,               // two palette entries
        255,  255,  255, 0, 0,    0,    0, 0,               // white, black
        0,    0,    0,   0, 0x80, 0,    0, 0};              // bottom row first
    EXPECT_EQ(imgtest::ReadAll(path), expected);

    int code = 0;
    ListPtr back(OpenImageFile(path, &code));
    ASSERT_TRUE(back);
    EXPECT_EQ(code, 1024);
    EXPECT_TRUE(imgtest::SamePixels(GetImageAt(back.get(), 0), image.get()));
}

TEST(BmpFiles, OnlyTheFirstImageIsWrittenAndQtReadsIt) {
    lytest::TempDir dir;
    const std::string path = (dir / "page.bmp").string();
    ListPtr list = ThreePages();
    ASSERT_EQ(SaveImageList(path, list.get(), 1024), 0);
    ListPtr back(OpenImageFile(path, nullptr));
    ASSERT_EQ(GetImageCount(back.get()), 1);
    EXPECT_TRUE(imgtest::SamePixels(GetImageAt(back.get(), 0), GetImageAt(list.get(), 0)));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromFile(path));
    BITMAP info{};
    bitmap.GetBitmap(&info);
    EXPECT_EQ(info.bmWidth, 37);
    EXPECT_EQ(info.bmHeight, 23);
}

TEST(BmpFiles, GreyAndColourPagesKeepTheirValues) {
    lytest::TempDir dir;
    for (int type : {kImageGrey, kImageColour}) {
        const std::string path = (dir / "page.bmp").string();
        ImagePtr image = Make(type, 5, 3, [](int r, int c) { return r * 50 + c; });
        const RasterImage* one[] = {image.get()};
        ASSERT_EQ(SaveImages(path, one, 1, 1024), 0);
        ListPtr back(OpenImageFile(path, nullptr));
        ASSERT_TRUE(back);
        EXPECT_EQ(GetImageType(GetImageAt(back.get(), 0)), type);
        EXPECT_TRUE(imgtest::SamePixels(GetImageAt(back.get(), 0), image.get()));
    }
}

// Builds an uncompressed bottom-up BMP with zero pixels, for tests to alter byte by byte. Rows are
// padded to 4 bytes: 8 pixels of 1 bit give (8 + 31) / 32 x 4 = 4. The palette takes 4 bytes for
// each of 2^depth colours up to 8 bits, and nothing above. BmpBytes(1, 8, 2) is thus 14 + 40 + 8 +
// 8 = 70 bytes.
std::vector<std::uint8_t> BmpBytes(int depth, int width, int height) {
    const int stride = ((depth * width + 31) / 32) * 4;
    const int palette = depth <= 8 ? 4 << depth : 0;
    std::vector<std::uint8_t> b(14 + 40 + palette + stride * height, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, static_cast<std::uint32_t>(b.size()));
    put32(10, 14 + 40 + palette);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(depth);
    // The cast keeps the low byte of 255 x i. Two colours give black and white; with 256, entry 2
    // gets 510 - 256 = 254 and the greys run down from there to 1.
    for (int i = 0; i < palette / 4; ++i)
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<std::uint8_t>(255 * i);
    return b;
}

TEST(BmpFiles, AWrongSizeFieldIsNotABmpAndCompressionIsReported) {
    lytest::TempDir dir;
    std::vector<std::uint8_t> bytes = BmpBytes(1, 8, 2);
    int status = 0;
    ListPtr good(ReadBmpBytes(bytes, false, &status));
    ASSERT_TRUE(good);
    EXPECT_EQ(status, 1024);

    std::vector<std::uint8_t> wrongSize = bytes;
    // The size field now says 71 for a file of 70 bytes, which is enough for it not to count as a
    // BMP, so no BMP code is reported.
    wrongSize[2] += 1;
    int code = -1;
    EXPECT_FALSE(OpenBytes(dir, wrongSize, &code));  // tried as TIFF as well
    EXPECT_EQ(code, 0);

    std::vector<std::uint8_t> compressed = bytes;
    // Byte 30 is the low byte of the compression field. The file still counts as a BMP, so its
    // code is reported instead of the 0 above.
    compressed[30] = 1;  // run-length coding
    code = -1;
    EXPECT_FALSE(OpenBytes(dir, compressed, &code));
    EXPECT_EQ(code, 1025);  // kept after the TIFF attempt
}

// Apart from the cut-off one at the end, each case changes one field of a valid 8-bit 4 x 4 image,
// so a refusal can be put down to that field.
TEST(BmpFiles, DamagedHeadersAreRefused) {
    std::vector<std::vector<std::uint8_t>> bad;
    std::vector<std::uint8_t> b = BmpBytes(8, 4, 4);
    auto with = [&](std::size_t at, std::uint32_t v) {
        std::vector<std::uint8_t> copy = b;
        for (int i = 0; i < 4; ++i) copy[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        return copy;
    };
    bad.push_back(with(10, 20));          // pixels inside the info header: a negative palette
    bad.push_back(with(14, 8));           // info header too small
    bad.push_back(with(14, 0x7FFFFFF0));  // info header past the end
    // 40 rows of 4 bytes need 160 bytes, and the image holds 16.
    bad.push_back(with(22, 40));          // more rows than pixel bytes
    // 0x40000000 pixels of 8 bits are 2^33 bits, which a 32-bit row size cannot hold.
    bad.push_back(with(18, 0x40000000));  // absurd width
    // -2147483648 has no positive counterpart in 32 bits, so it cannot be negated like the height
    // of an ordinary top-down image.
    bad.push_back(with(22, 0x80000000));  // the most negative height
    bad.push_back(with(10, static_cast<std::uint32_t>(b.size())));  // no pixel bytes
    std::vector<std::uint8_t> tiny(b.begin(), b.begin() + 20);
    // The size field is set to the new length, 20, so that the missing info header and not a wrong
    // size is the reason for the refusal.
    tiny[2] = 20;
    tiny[3] = tiny[4] = tiny[5] = 0;
    bad.push_back(tiny);  // the info header cut off
    for (std::size_t i = 0; i < bad.size(); ++i) {
        int status = 0;
        EXPECT_EQ(ReadBmpBytes(bad[i], false, &status), nullptr) << i;
    }
}

TEST(BmpFiles, TopDownRowsAreReadUpright) {
    std::vector<std::uint8_t> b = BmpBytes(8, 4, 2);
    // 0xFFFFFFFE is -2, and a negative height marks rows stored from the top down.
    b[22] = 0xFE;  // height -2
    b[23] = b[24] = b[25] = 0xFF;
    const std::size_t pixels = b.size() - 8;
    b[pixels] = 7;      // first stored row: the top
    b[pixels + 4] = 9;  // second: the bottom
    int status = 0;
    ListPtr list(ReadBmpBytes(b, false, &status));
    ASSERT_TRUE(list);
    // The stored index 7 is expected as it is, although palette entry 7 holds the low byte of 255
    // x 7 = 1785, which is 249.
    EXPECT_EQ(Pixel(GetImageAt(list.get(), 0), 0, 0), 7);
    EXPECT_EQ(Pixel(GetImageAt(list.get(), 0), 1, 0), 9);
}

// ---- saving

TEST(Saving, RefusalsLeaveNoFileBehind) {
    lytest::TempDir dir;
    const std::string path = (dir / "out.tif").string();
    // An empty list is refused in both formats, but with a different error for each.
    ListPtr empty(NewImageList());
    EXPECT_EQ(SaveImageList(path, empty.get(), 4), kImageBadArgument);
    EXPECT_EQ(SaveImageList(path, empty.get(), 1024), kImageBmpWriteFailed);
    EXPECT_EQ(SaveImageList(path, ThreePages().get(), 7), kImageBadArgument);
    ImagePtr colour = Make(kImageColour, 4, 4, [](int, int) { return 1; });
    ImagePtr grey = Make(kImageGrey, 4, 4, [](int, int) { return 1; });
    EXPECT_EQ(SaveImage(path, colour.get(), 40), kImageBadArgument);
    EXPECT_EQ(SaveImage(path, grey.get(), 4), kImageBadArgument);  // Group 4 needs one bit per pixel
    EXPECT_FALSE(std::filesystem::exists(path));

    // A list whose second page cannot be written stops there and keeps the old file.
    imgtest::WriteAll(path, {1, 2, 3});
    ListPtr mixed = ThreePages();
    ImagePtr extra = Make(kImageColour, 2, 2, [](int, int) { return 0; });
    // The colour page is put straight into the list's array. The list then owns it, and the page
    // it displaced, kept in second, has to be freed by hand.
    RasterImage* second = mixed->images[1];
    mixed->images[1] = extra.release();
    EXPECT_EQ(SaveImageList(path, mixed.get(), 40), kImageBadArgument);
    FreeImage(second);
    EXPECT_EQ(imgtest::ReadAll(path), (std::vector<std::uint8_t>{1, 2, 3}));

    // The folder does not exist. The error depends on the entry point as well as the cause: for
    // TIFF, a single image gives kImageTiffOpenFailed but a list kImageNoMemory.
    const std::string nowhere = (dir / "missing" / "out.tif").string();
    EXPECT_EQ(SaveImage(nowhere, grey.get(), 40), kImageTiffOpenFailed);
    EXPECT_EQ(SaveImageList(nowhere, ThreePages().get(), 40), kImageNoMemory);
    EXPECT_EQ(SaveImageList((dir / "missing" / "out.bmp").string(), ThreePages().get(), 1024),
              kImageBmpWriteFailed);
}

// The old file is far longer than the new one, which takes 62 + 23 x 8 = 246 bytes. Old bytes left
// at the end would make the size field wrong, and the file would no longer count as a BMP.
TEST(Saving, ABmpReplacesAnExistingFile) {
    lytest::TempDir dir;
    const std::string path = (dir / "out.bmp").string();
    imgtest::WriteAll(path, std::vector<std::uint8_t>(5000, 0xEE));
    ASSERT_EQ(SaveImageList(path, ThreePages().get(), 1024), 0);
    ListPtr back(OpenImageFile(path, nullptr));
    EXPECT_TRUE(back);
}

TEST(Saving, SoftwareNameAndDate) {
    std::string longName(300, 'x');
    SetTiffSoftware(longName.c_str());
    EXPECT_EQ(GetTiffSoftware(), std::string(255, 'x'));
    // Other tests look for VESKA in the files they write, so the name is put back. The check above
    // does not end the test when it fails, so this line is still reached.
    SetTiffSoftware("VESKA");
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0. The one-digit month, day, minute and second show
    // the zero padding.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 3;
    t.tm_sec = 9;
    EXPECT_EQ(FormatTiffDateTime(t), "2026:01:05 14:03:09");
}

// A file opened for writing must answer with an error instead of a page. The caller owns the
// TiffFile and deletes it.
TEST(Saving, PagesCannotBeReadFromAFileBeingWritten) {
    lytest::TempDir dir;
    TiffFile* file = OpenTiffWrite((dir / "w.tif").string());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(NextTIFFImage(file), kImageBadArgument);
    delete file;
}

}  // namespace
