/*
 * Checks the in-memory image functions against small pictures whose bytes can be worked out by
 * hand. An image is one block holding a bitmap header, a palette and rows stored bottom-up, and
 * the tests go from its layout through image lists and rectangle operations to exchange with
 * Windows bitmaps. Images declared on the stack are filled by AllocImage or a copying call and end
 * in ReleaseImageData, unless a list has taken their block; those made by the New and Make
 * functions are held by ImagePtr. The tests that force allocation failures change global settings
 * and have to restore them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "images/raster_image.h"
#include "platform/globalmem.h"
#include "tests/images/image_test_util.h"

using namespace ly;
using imgtest::ImagePtr;
using imgtest::ListPtr;
using imgtest::Make;
using imgtest::Pixel;

namespace {

// One pixel type at one width, with the header values and layout that AllocImage must produce for
// it.
struct AllocCase {
    int type;
    int width;
    int bitCount;
    // Bytes per row, rounded up to a multiple of 4: 33 one-bit pixels need 5 bytes and take 8, and
    // 5 colour pixels need 15 and take 16.
    std::uint32_t stride;
    int paletteEntries;
    RGBQUAD entry1;  // palette entry 1 (or the last for 2 entries)
};

class Allocation : public ::testing::TestWithParam<AllocCase> {};

TEST_P(Allocation, HeaderStrideAndPaletteFollowTheType) {
    const AllocCase& k = GetParam();
    RasterImage image;
    ASSERT_EQ(AllocImage(&image, 3, k.width, k.type), 0);
    const BITMAPINFOHEADER* h = GetImageHeader(&image);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, k.width);
    EXPECT_EQ(h->biHeight, 3);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, k.bitCount);
    EXPECT_EQ(h->biCompression, 0u);
    EXPECT_EQ(h->biSizeImage, k.stride * 3);
    EXPECT_EQ(h->biXPelsPerMeter, 7800);
    EXPECT_EQ(h->biYPelsPerMeter, 7800);
    EXPECT_EQ(h->biClrUsed, static_cast<DWORD>(k.paletteEntries));
    EXPECT_EQ(GetImageStride(&image), k.stride);
    EXPECT_EQ(GetImagePaletteSize(&image), k.paletteEntries);
    // The pixels follow the 40-byte header and 4 bytes per palette entry, so a grey image with 256
    // entries has them at offset 1064.
    EXPECT_EQ(image.bits, image.dib + 40 + 4 * k.paletteEntries);
    // Rows are stored bottom-up: of three rows the top one lies two strides into the pixels, row 1
    // lies in the middle, and going down the picture means stepping back in memory.
    EXPECT_EQ(image.top, image.bits + 2 * k.stride);
    EXPECT_EQ(GetImageRow(&image, 1), image.bits + k.stride);
    EXPECT_EQ(GetImageRowStep(&image), -static_cast<std::ptrdiff_t>(k.stride));
    if (k.paletteEntries >= 2) {
        const RGBQUAD* p = GetImagePalette(&image);
        EXPECT_EQ(std::memcmp(&p[1], &k.entry1, 4), 0);
        // Entry 0 is white and entry 1 black, so a set bit means ink.
        if (k.type == kImageBilevel) {
            EXPECT_EQ(p[0].rgbRed, 255);
        }
    }
    ReleaseImageData(&image);
}

// The 16-entry ramp rises in steps of 17, so its last entry is 15 x 17 = 255, full white.
INSTANTIATE_TEST_SUITE_P(Types, Allocation,
                         ::testing::Values(AllocCase{0, 1, 1, 4, 2, {0, 0, 0, 0}},    // 1 pixel: 4 bytes
                                           AllocCase{0, 33, 1, 8, 2, {0, 0, 0, 0}},   // 33 pixels: 8 bytes
                                           AllocCase{1, 5, 8, 8, 256, {1, 1, 1, 0}},  // grey ramp
                                           AllocCase{2, 5, 24, 16, 0, {}},            // no palette
                                           AllocCase{3, 4, 8, 4, 256, {1, 1, 1, 0}},  // ramp too
                                           AllocCase{4, 9, 4, 8, 16, {17, 17, 17, 0}}));  // 17 i

// The type is not stored but worked out from the bit depth and palette, which is why a palette
// image that still has the grey ramp cannot be told from a grey one.
TEST(RasterImage, TypeReadsBackFromTheHeader) {
    RasterImage image;
    ASSERT_EQ(AllocImage(&image, 2, 2, kImagePalette), 0);
    EXPECT_EQ(GetImageType(&image), kImageGrey);  // allocated as 3, reads as 1
    // One entry off the ramp is enough to change the answer.
    GetImagePalette(&image)[200].rgbGreen = 7;
    EXPECT_EQ(GetImageType(&image), kImagePalette);
    for (int type : {0, 2, 4}) {
        ASSERT_EQ(AllocImage(&image, 2, 2, type), 0);
        EXPECT_EQ(GetImageType(&image), type);
    }
    ReleaseImageData(&image);
    // After the release there is no header left to read a type from.
    EXPECT_EQ(GetImageType(&image), kImageBadArgument);
}

TEST(RasterImage, ResolutionIsKeptInPelsPerMetre) {
    ImagePtr image(NewBilevelImage(2, 2));
    EXPECT_EQ(GetImageXDpi(image.get()), 200);  // 7800 / 39
    SetImageXDpi(image.get(), 300);
    // 300 x 39: a whole 39 inches to the metre is used, not 39.37.
    EXPECT_EQ(GetImageHeader(image.get())->biXPelsPerMeter, 11700);
    SetImageYPelsPerMeter(image.get(), 11811);
    // 11811 / 39 is 302.8 and the fraction is dropped. The exact value for 300 dpi therefore reads
    // back as 302.
    EXPECT_EQ(GetImageYDpi(image.get()), 302);
}

TEST(RasterImage, AllocationRefusesBadTypesAndSizesAndFreesTheOldBlock) {
    RasterImage image;
    ASSERT_EQ(AllocImage(&image, 10, 10, kImageGrey), 0);
    // A second allocation frees the first block (the leak checker would see it otherwise).
    ASSERT_EQ(AllocImage(&image, 4, 4, kImageBilevel), 0);
    EXPECT_EQ(AllocImage(&image, 4, 4, 5), kImageBadArgument);
    EXPECT_EQ(AllocImage(&image, 4, 4, -1), kImageBadArgument);  // would index the palette table below 0
    EXPECT_EQ(AllocImage(&image, 0, 4, kImageBilevel), kImageBadArgument);
    // This would take about 30 GB, more than a 32-bit size can express.
    EXPECT_EQ(AllocImage(&image, 100000, 100000, kImageColour), kImageNoMemory);  // beyond the block limit
    // A refused allocation leaves the image empty and does not bring back the earlier block, so
    // there is nothing to release here.
    EXPECT_EQ(image.dib, nullptr);
}

// The height comes first in NewBilevelImage: this is 40 rows of 100 pixels.
TEST(RasterImage, NewBilevelImageIsBlank) {
    ImagePtr image(NewBilevelImage(40, 100));
    ASSERT_TRUE(image);
    // 100 bits fill 13 bytes, padded to 16, so 640 bytes are checked, padding included.
    const std::size_t n = GetImageStride(image.get()) * 40;
    EXPECT_EQ(std::count(image->bits, image->bits + n, 0), static_cast<std::ptrdiff_t>(n));
}

TEST(RasterImage, CopyKeepsPixelsPaletteAndPlacementWithWholeDpi) {
    ImagePtr source = Make(kImageGrey, 7, 3, [](int r, int c) { return r * 10 + c; });
    SetImageXPelsPerMeter(source.get(), 11811);
    source->x = 1.5;
    source->angle = 0.25;
    source->reserved = 9;
    RasterImage copy;
    ASSERT_EQ(CopyImage(&copy, source.get()), 0);
    EXPECT_TRUE(imgtest::SamePixels(&copy, source.get()));
    // The copy goes through whole dpi: 11811 becomes 302 dpi, which is stored as 11778. A copy can
    // thus differ slightly from its source in resolution.
    EXPECT_EQ(GetImageHeader(&copy)->biXPelsPerMeter, 302 * 39);
    EXPECT_EQ(copy.x, 1.5);
    EXPECT_EQ(copy.angle, 0.25);
    EXPECT_EQ(copy.reserved, 9u);
    ReleaseImageData(&copy);
}

TEST(RasterImage, PlacementFollowsTheTurnAndShift) {
    RasterImage source, result;
    source.x = 10;
    source.y = 20;
    source.angle = 0.5;
    source.reserved = 3;
    // Neither image has pixels; only the placement fields take part. For a quarter turn the cosine
    // is 0 and the sine 1, so (10, 20) turns into (20, -10) before the shift by (4, -2) gives (24,
    // -12).
    UpdatePlacement(&source, &result, 4, -2, std::acos(-1.0) / 2);
    EXPECT_NEAR(result.x, 20 + 4, 1e-9);   // cos a x + sin a y + dx
    EXPECT_NEAR(result.y, -10 - 2, 1e-9);  // cos a y - sin a x + dy
    EXPECT_NEAR(result.angle, 0.5 + std::acos(-1.0) / 2, 1e-12);
    EXPECT_EQ(result.reserved, 3u);
}

// ---- lists

TEST(ImageList, GrowsBy128AndOwnsTheAppendedBlocks) {
    ListPtr list(NewImageList());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->capacity, 0);
    // One more than the first step of 128, so that the last round forces the array to grow again.
    for (int i = 0; i < 129; ++i) {
        RasterImage image;
        ASSERT_EQ(AllocImage(&image, 1, 1, kImageBilevel), 0);
        std::uint8_t* block = image.dib;
        ASSERT_EQ(PutInShell(list.get(), &image), 0);
        EXPECT_EQ(image.dib, nullptr);  // the list holds the block now
        // The same address shows that the block was moved into the list and its pixels were not
        // copied.
        EXPECT_EQ(GetImageAt(list.get(), i)->dib, block);
        EXPECT_EQ(list->capacity, i < 128 ? 128 : 256);
    }
    EXPECT_EQ(GetImageCount(list.get()), 129);
    // An index equal to the count is already outside and gives null, not an invalid pointer.
    EXPECT_EQ(GetImageAt(list.get(), 129), nullptr);
}

// Global because the error callback takes no user data; a test has to clear it before use.
std::vector<std::string> g_errors;
// Formats the message as the library passes it, cutting it at 255 characters, and accepts a null
// label.
void CaptureError(const char* label, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    g_errors.push_back(std::string(label ? label : "") + ": " + text);
}

TEST(ImageList, OutOfMemoryIsReportedAndTheListStaysUnchanged) {
    ListPtr list(NewImageList());
    RasterImage image;
    ASSERT_EQ(AllocImage(&image, 1, 1, kImageBilevel), 0);
    g_errors.clear();
    ImageErrorCallback old = SetImageErrorCallback(&CaptureError);
    // The number is how many allocations still succeed before one fails: 0 stops the list's array,
    // 1 lets the array through and stops the record after it.
    SetImageAllocFailureAfter(0);
    EXPECT_EQ(PutInShell(list.get(), &image), kImageNoMemory);  // the array
    SetImageAllocFailureAfter(1);
    EXPECT_EQ(PutInShell(list.get(), &image), kImageNoMemory);  // the record
    // -1 switches the forced failures off; left on, they would spread to later tests.
    SetImageAllocFailureAfter(-1);
    SetImageErrorCallback(old);
    EXPECT_EQ(g_errors, (std::vector<std::string>{"AddImage: Out of memory", "PutInShell: Out of memory"}));
    EXPECT_EQ(GetImageCount(list.get()), 0);
    EXPECT_NE(image.dib, nullptr);  // still the caller's
    ReleaseImageData(&image);
}

TEST(ImageList, TheDefaultErrorCallbackLetsTheProgramGoOn) {
    ListPtr list(NewImageList());
    RasterImage image;
    ASSERT_EQ(AllocImage(&image, 1, 1, kImageBilevel), 0);
    SetImageAllocFailureAfter(0);
    const int rc = PutInShell(list.get(), &image);  // writes the message, must not end the process
    SetImageAllocFailureAfter(-1);
    EXPECT_EQ(rc, kImageNoMemory);
    ReleaseImageData(&image);
}

// ---- rectangles

TEST(Rectangles, CopySubImageCopiesBitsFromAnyColumn) {
    ImagePtr source = Make(kImageBilevel, 45, 9, imgtest::Pattern);
    source->x = 100;
    // Columns 0 and 8 start on a byte edge, 3 and 13 within a byte, where bits have to be shifted
    // across neighbouring bytes.
    for (int x : {0, 3, 8, 13}) {
        RasterImage part;
        ASSERT_EQ(CopySubImage(&part, source.get(), x, 2, 21, 5), 0);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 21; ++c) ASSERT_EQ(Pixel(&part, r, c), imgtest::Pattern(r + 2, c + x)) << x;
        // 21 pixels use two bytes and five bits of the third, which leaves its low three bits as
        // padding.
        EXPECT_EQ(GetImageRow(&part, 0)[2] & 0x07, 0);  // bits past the width are clear
        // The part's placement moves against its offset: taken from column 13, an x of 100 becomes
        // 87.
        EXPECT_DOUBLE_EQ(part.x, 100 - x);
        EXPECT_DOUBLE_EQ(part.y, -2);
        ReleaseImageData(&part);
    }
    RasterImage part;
    // Columns 40 to 49 of a 45-pixel row: unlike CropImage, this function refuses such a rectangle
    // and does not trim it.
    EXPECT_EQ(CopySubImage(&part, source.get(), 40, 0, 10, 2), kImageBadArgument);  // not inside
    ImagePtr colour = Make(kImageColour, 4, 4, [](int, int) { return 0; });
    EXPECT_EQ(CopySubImage(&part, colour.get(), 0, 0, 2, 2), kImageBadArgument);
}

TEST(Rectangles, CropKeepsThePartInsideTheImage) {
    ImagePtr source = Make(kImageGrey, 10, 8, [](int r, int c) { return r * 16 + c; });
    struct Case {
        int x, y, w, h;
        int ew, eh, er, ec;  // expected size and the source pixel of the result's top-left
    };
    // From column 6 only 4 of 10 columns remain, and from row 5 only 3 of 8 rows. In the second
    // case 3 columns and 2 rows fall outside, so 5 x 6 shrinks to 2 x 4.
    for (const Case& k : {Case{6, 5, 10, 10, 4, 3, 5, 6},     // runs past right and bottom
                          Case{-3, -2, 5, 6, 2, 4, 0, 0}}) {  // starts left of and above the image
        ImagePtr crop(CropImage(source.get(), k.x, k.y, k.w, k.h));
        ASSERT_TRUE(crop);
        EXPECT_EQ(GetImageWidth(crop.get()), k.ew);
        EXPECT_EQ(GetImageHeight(crop.get()), k.eh);
        // Each pixel holds its own position as row x 16 + column, so the value 86 proves the crop
        // began at row 5, column 6.
        EXPECT_EQ(Pixel(crop.get(), 0, 0), k.er * 16 + k.ec);
    }
    EXPECT_EQ(CropImage(source.get(), 10, 0, 3, 3), nullptr);  // nothing inside
    // Columns -5 to -1 end just before the image, so nothing remains.
    EXPECT_EQ(CropImage(source.get(), -5, 0, 5, 3), nullptr);
    // Every type can be cropped, whole pages included.
    ImagePtr colour = Make(kImageColour, 5, 4, [](int r, int c) { return r + c; });
    ImagePtr wholeColour(CropImage(colour.get(), 0, 0, 5, 4));
    ASSERT_TRUE(wholeColour);
    EXPECT_EQ(std::memcmp(wholeColour->bits, colour->bits, 16 * 4), 0);
    RasterImage grey16;
    ASSERT_EQ(AllocImage(&grey16, 2, 5, kImageGrey16), 0);
    // Two pixels share a byte, the left one in the high half. A crop from an odd column must
    // therefore shift every pixel by half a byte.
    GetImageRow(&grey16, 0)[1] = 0xA5;  // columns 2 and 3
    ImagePtr nibbles(CropImage(&grey16, 1, 0, 3, 2));
    ASSERT_TRUE(nibbles);
    EXPECT_EQ(GetImageRow(nibbles.get(), 0)[0], 0x0A);  // column 1 (0), then 2 (A)
    EXPECT_EQ(GetImageRow(nibbles.get(), 0)[1], 0x50);
    ReleaseImageData(&grey16);
}

TEST(Rectangles, FillSetsAndClearsBilevelPixels) {
    ImagePtr image(NewBilevelImage(4, 20));
    EXPECT_EQ(FillBilevelRect(image.get(), 3, 1, 10, 2, 1), 0);
    EXPECT_EQ(FillBilevelRect(image.get(), 5, 2, 2, 1, 0), 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 20; ++c) {
            const bool in = r >= 1 && r <= 2 && c >= 3 && c < 13 && !(r == 2 && (c == 5 || c == 6));
            EXPECT_EQ(Pixel(image.get(), r, c), in ? 1 : 0) << r << "," << c;
        }
    ImagePtr grey = Make(kImageGrey, 2, 2, [](int, int) { return 0; });
    EXPECT_EQ(FillBilevelRect(grey.get(), 0, 0, 1, 1, 1), kImageNoMemory);
    // spans on and off byte edges, over whole bytes, and clipped to a 43-wide row
    struct Span {
        // For example, 7 and 18 cover columns 7 to 24: the last bit of byte 0, bytes 1 and 2
        // whole, and the first bit of byte 3. -5 and 12 leave columns 0 to 6, and a width of 0
        // changes nothing.
        int x, width;
    } spans[] = {{0, 43}, {8, 8}, {7, 18}, {9, 1}, {-5, 12}, {38, 20}, {16, 0}, {1, 6}};
    for (const Span& span : spans)
        for (int set : {1, 0}) {
            ImagePtr row(NewBilevelImage(1, 43));
            // Clearing can only be seen on a row that is set, so the row is filled first.
            if (!set) FillBilevelRect(row.get(), 0, 0, 43, 1, 1);
            EXPECT_EQ(FillBilevelRect(row.get(), span.x, 0, span.width, 1, set), 0);
            for (int c = 0; c < 43; ++c) {
                const bool in = c >= span.x && c < span.x + span.width;
                EXPECT_EQ(Pixel(row.get(), 0, c), in == (set == 1) ? 1 : 0)
                    << span.x << "+" << span.width << " " << c;
            }
        }
}

TEST(Rectangles, InvertHandlesBilevelAndGreyOnly) {
    ImagePtr bilevel = Make(kImageBilevel, 3, 1, [](int, int c) { return c == 1; });
    EXPECT_EQ(Invert(bilevel.get()), 0);
    // The pixels 0 1 0 become 1 0 1, and the five padding bits turn to ones: 10111111.
    EXPECT_EQ(GetImageRow(bilevel.get(), 0)[0], 0xBF);  // padding complemented too
    ImagePtr grey = Make(kImageGrey, 2, 1, [](int, int c) { return c * 100; });
    EXPECT_EQ(InvertImage(grey.get()), 0);
    EXPECT_EQ(Pixel(grey.get(), 0, 1), 155);
    ImagePtr colour = Make(kImageColour, 2, 1, [](int, int) { return 0; });
    // A marker byte, to show that the refused calls leave the pixels alone.
    colour->bits[0] = 12;
    EXPECT_EQ(Invert(colour.get()), kImageBadArgument);
    EXPECT_EQ(InvertImage(colour.get()), kImageBadArgument);  // reported, not hidden as success
    EXPECT_EQ(colour->bits[0], 12);
}

// ---- device-independent bitmaps

HGLOBAL PackedDib(int width, int height, int depth, std::vector<RGBQUAD> palette,
                  std::vector<std::uint8_t> pixels, LONG ppm, std::size_t cut = 0) {
    // Fields not set below stay 0, which for biCompression means uncompressed rows.
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(depth);
    h.biXPelsPerMeter = ppm;
    h.biYPelsPerMeter = ppm;
    h.biClrUsed = static_cast<DWORD>(palette.size());
    // CUT drops bytes from the end of the pixels while the header still announces all of them; it
    // must not exceed the pixel count in bytes.
    const std::size_t size = 40 + 4 * palette.size() + pixels.size() - cut;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* p = static_cast<std::uint8_t*>(GlobalLock(memory));
    std::memcpy(p, &h, 40);
    if (!palette.empty()) std::memcpy(p + 40, palette.data(), 4 * palette.size());
    std::memcpy(p + 40 + 4 * palette.size(), pixels.data(), pixels.size() - cut);
    GlobalUnlock(memory);
    // The handle stays the caller's: the import functions only read it, and the tests free it
    // themselves.
    return memory;
}

TEST(Dib, ABlackFirstBilevelPaletteBecomesSetBitsBlack) {
    // Stored rows bottom-up: the bottom row is 0b10.., the top row 0b01..
    HGLOBAL memory =
        PackedDib(2, 2, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, 11811);
    // The block is freed before any pixel is read, so the image has to hold its own copy.
    ImagePtr image(NewImageFromDibHandle(memory));
    GlobalFree(memory);
    ASSERT_TRUE(image);
    EXPECT_EQ(GetImageType(image.get()), kImageBilevel);
    // A clear bit was black (palette entry 0): now set.
    EXPECT_EQ(Pixel(image.get(), 0, 0), 1);
    // The top row 0x40 has column 0 clear and column 1 set; set meant white in this palette, so
    // the bit is now clear.
    EXPECT_EQ(Pixel(image.get(), 0, 1), 0);
    EXPECT_EQ(Pixel(image.get(), 1, 0), 0);
    // Kept as it stands, 11811 would read back as 302, so the import first converts it to whole
    // dpi.
    EXPECT_EQ(GetImageXDpi(image.get()), 300);  // round(11811 x 0.0254)
}

TEST(Dib, AnEightBitDibBecomesAGreyRamp) {
    // A palette of equal entries could not pass for a ramp; the type read back shows that it was
    // replaced, while the pixel values stay as they were.
    std::vector<RGBQUAD> palette(256, RGBQUAD{9, 9, 9, 0});
    HGLOBAL memory = PackedDib(3, 1, 8, palette, {5, 6, 7, 0}, 7800);
    ImagePtr image(NewImageFromDibHandle(memory));
    GlobalFree(memory);
    ASSERT_TRUE(image);
    EXPECT_EQ(GetImageType(image.get()), kImageGrey);
    EXPECT_EQ(Pixel(image.get(), 0, 2), 7);
}

TEST(Dib, AShortOrOddBlockIsRefused) {
    // Four rows of 4 bytes are announced but the last 3 bytes are missing, so reading them all
    // would run past the block.
    HGLOBAL cut =
        PackedDib(8, 4, 1, {{255, 255, 255, 0}, {0, 0, 0, 0}}, std::vector<std::uint8_t>(16), 7800, 3);
    EXPECT_EQ(NewImageFromDibHandle(cut), nullptr);
    GlobalFree(cut);
    HGLOBAL depth16 = PackedDib(2, 2, 16, {}, std::vector<std::uint8_t>(8), 7800);
    EXPECT_EQ(NewImageFromDibHandle(depth16), nullptr);
    GlobalFree(depth16);
    EXPECT_EQ(NewImageFromDibHandle(nullptr), nullptr);
}

TEST(Dib, PartsAreCopiedAndGreyIsInvertedForABlackFirstPalette) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = 2;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biXPelsPerMeter = 1234;
    std::vector<RGBQUAD> ramp(256);
    // Entry 0 is black here, the order that makes the import turn each grey value g into 255 - g:
    // 10 becomes 245.
    for (int i = 0; i < 256; ++i) ramp[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    std::uint8_t pixels[4] = {10, 250, 0, 0};
    ImagePtr image(ImageFromDibParts(&h, ramp.data(), pixels));
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixel(image.get(), 0, 0), 245);
    // The resolution is taken over exactly here, unlike the import from a handle, which goes
    // through whole dpi.
    EXPECT_EQ(GetImageHeader(image.get())->biXPelsPerMeter, 1234);
    pixels[0] = 77;
    EXPECT_EQ(Pixel(image.get(), 0, 1), 5);  // a copy, not the caller's bytes
    // With no palette to show that black comes first, the bytes are kept unchanged.
    ImagePtr noPalette(ImageFromDibParts(&h, nullptr, pixels));
    EXPECT_EQ(Pixel(noPalette.get(), 0, 0), 77);
}

TEST(Dib, ExportMakesADibSectionWithTheImagePixels) {
    ImagePtr image = Make(kImageBilevel, 9, 3, imgtest::Pattern);
    HBITMAP bitmap = ImageToDibSection(image.get());
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_NE(GetObject(bitmap, sizeof info, &info), 0);
    EXPECT_EQ(info.bmWidth, 9);
    EXPECT_EQ(info.bmHeight, 3);
    // GetObject gives a pixel address only for a DIB section, so this also proves the kind of
    // bitmap.
    ASSERT_NE(info.bmBits, nullptr);
    // 9 one-bit pixels take a 4-byte row, and three rows make the 12 bytes compared.
    EXPECT_EQ(std::memcmp(info.bmBits, image->bits, 12), 0);
    DeleteObject(bitmap);
}

}  // namespace
