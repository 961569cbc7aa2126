/*
 * Writes a small two-page TIFF in memory and reads it back, from memory and from a path, through
 * the same checks. TwoPages sets a page's tags, then its rows, then closes it with WriteDirectory,
 * and FinishBytes hands over the whole file. CheckTwoPages expects exactly those values, so the
 * two functions must change together. The other tests cover refused tags, messages and dropped
 * files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/tiff.h"
#include "tests/support/test_support.h"

using ly::TiffMessageKind;
using ly::TiffStream;
namespace tag = ly::tifftag;

namespace {

// Two pages: 16 x 3 bilevel Group 4, then 3 x 2 grey uncompressed.
std::vector<std::uint8_t> TwoPages() {
    auto file = TiffStream::CreateInMemory();
    EXPECT_TRUE(file);
    EXPECT_TRUE(file->IsWriting());
    EXPECT_TRUE(file->SetUInt32(tag::kImageWidth, 16));
    EXPECT_TRUE(file->SetUInt32(tag::kImageLength, 3));
    EXPECT_TRUE(file->SetUInt16(tag::kCompression, 4));
    EXPECT_TRUE(file->SetUInt16(tag::kBitsPerSample, 1));
    // In TIFF, photometric 0 means that zero is white, and 1, used for the second page, that zero
    // is black.
    EXPECT_TRUE(file->SetUInt16(tag::kPhotometric, 0));
    EXPECT_TRUE(file->SetUInt32(tag::kRowsPerStrip, 3));
    EXPECT_TRUE(file->SetString(tag::kSoftware, "test"));
    EXPECT_TRUE(file->SetFloat(tag::kXResolution, 300));
    for (std::uint8_t r = 0; r < 3; ++r) {
        // The first byte moves right by one bit per row: 0xF0, 0x78, 0x3C.
        const std::uint8_t row[2] = {static_cast<std::uint8_t>(0xF0 >> r), 0x0F};
        EXPECT_TRUE(file->WriteScanline(row, r));
    }
    // Ends the first page; tags set after this belong to the second.
    EXPECT_TRUE(file->WriteDirectory());
    EXPECT_TRUE(file->SetUInt32(tag::kImageWidth, 3));
    EXPECT_TRUE(file->SetUInt32(tag::kImageLength, 2));
    EXPECT_TRUE(file->SetUInt16(tag::kBitsPerSample, 8));
    EXPECT_TRUE(file->SetUInt16(tag::kPhotometric, 1));
    for (std::uint8_t r = 0; r < 2; ++r) {
        const std::uint8_t row[3] = {r, 100, 200};
        EXPECT_TRUE(file->WriteScanline(row, r));
    }
    EXPECT_TRUE(file->WriteDirectory());
    return file->FinishBytes();
}

void CheckTwoPages(TiffStream& file) {
    EXPECT_FALSE(file.IsWriting());
    std::uint32_t width = 0;
    std::uint16_t compression = 0, bits = 0, orientation = 0;
    float xres = 0;
    std::string software;
    EXPECT_TRUE(file.GetUInt32(tag::kImageWidth, width));
    EXPECT_EQ(width, 16u);
    EXPECT_TRUE(file.GetUInt16(tag::kCompression, compression));
    EXPECT_EQ(compression, 4);
    EXPECT_TRUE(file.GetUInt16(tag::kBitsPerSample, bits));
    EXPECT_EQ(bits, 1);
    EXPECT_FALSE(file.GetUInt16(tag::kOrientation, orientation));  // absent
    EXPECT_TRUE(file.GetUInt16Defaulted(tag::kOrientation, orientation));
    // TIFF defines 1 as the orientation when the tag is missing, so the defaulted getter succeeds
    // where the plain one fails.
    EXPECT_EQ(orientation, 1);
    EXPECT_TRUE(file.GetFloat(tag::kXResolution, xres));
    EXPECT_EQ(xres, 300.0f);
    EXPECT_TRUE(file.GetString(tag::kSoftware, software));
    EXPECT_EQ(software, "test");
    // 16 pixels of 1 bit take 2 bytes.
    EXPECT_EQ(file.ScanlineSize(), 2);
    std::uint8_t row[2];
    // Group 4 codes each row against the one above it. The buffer is reused, so after the loop it
    // holds the last row, 0x3C 0x0F.
    for (std::uint32_t r = 0; r < 3; ++r) ASSERT_TRUE(file.ReadScanline(row, r));  // in order: Group 4
    EXPECT_EQ(row[0], 0x3C);
    EXPECT_EQ(row[1], 0x0F);

    ASSERT_TRUE(file.ReadNextDirectory());
    EXPECT_TRUE(file.GetUInt16(tag::kBitsPerSample, bits));
    EXPECT_EQ(bits, 8);
    std::uint8_t grey[3];
    // Uncompressed rows can be read directly, so row 0 is skipped; the first pixel of a row equals
    // its number.
    ASSERT_TRUE(file.ReadScanline(grey, 1));
    EXPECT_EQ(grey[0], 1);
    EXPECT_EQ(grey[2], 200);
    EXPECT_FALSE(file.ReadNextDirectory());
}

TEST(Tiff, WritesPagesIntoMemoryAndReadsThemBack) {
    const std::vector<std::uint8_t> bytes = TwoPages();
    // The TIFF header alone takes 8 bytes, so anything useful is longer.
    ASSERT_GT(bytes.size(), 8u);
    // A file that starts with "II" is little-endian.
    EXPECT_EQ(bytes[0], 'I');
    auto file = TiffStream::OpenReadMemory(bytes);
    ASSERT_TRUE(file);
    CheckTwoPages(*file);
}

TEST(Tiff, ReadsFromAPath) {
    lytest::TempDir dir;
    const std::string path = (dir / "two.tif").string();
    ASSERT_TRUE(ly::AtomicWriteFile(path, TwoPages()));
    auto file = TiffStream::OpenRead(path);
    ASSERT_TRUE(file);
    CheckTwoPages(*file);
}

TEST(Tiff, TagsOfAnotherTypeOrUnknownTagsAreRefused) {
    const std::vector<std::uint8_t> bytes = TwoPages();
    auto file = TiffStream::OpenReadMemory(bytes);
    std::uint16_t small = 0;
    std::uint32_t large = 0;
    // The getter must match the tag's type: a width is refused as 16 bits even though 16 would
    // fit, and a compression is refused as 32 bits.
    EXPECT_FALSE(file->GetUInt16(tag::kImageWidth, small));
    EXPECT_FALSE(file->GetUInt32(tag::kCompression, large));
    EXPECT_FALSE(file->GetUInt32(320, large));           // not one this wrapper knows
    EXPECT_FALSE(file->SetUInt32(tag::kImageWidth, 4));  // not writing
    std::uint8_t row[2];
    EXPECT_FALSE(file->WriteScanline(row, 0));
}

TEST(Tiff, MessagesGoToTheFilesSink) {
    std::vector<std::string> messages;
    auto sink = [&](TiffMessageKind kind, const std::string& module, const std::string& text) {
        messages.push_back(std::string(kind == TiffMessageKind::Error ? "E " : "W ") + text);
    };
    // The header is valid, but its directory offset, FF FF 00 00 in little-endian order, is 65535,
    // far past the end of these 8 bytes. Opening therefore fails at the directory and reports an
    // error to the sink.
    const std::vector<std::uint8_t> junk = {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0};
    EXPECT_FALSE(TiffStream::OpenReadMemory(junk, sink));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].substr(0, 2), "E ");
    // Starts with neither of the byte-order marks "II" and "MM", so it is refused at the header.
    const std::vector<std::uint8_t> notTiff = {'B', 'M', 0, 0};
    EXPECT_FALSE(TiffStream::OpenReadMemory(notTiff));  // no sink: nothing printed, no crash
    EXPECT_FALSE(TiffStream::OpenReadMemory({}));
    EXPECT_FALSE(TiffStream::OpenRead("/nonexistent/file.tif"));
}

TEST(Tiff, AnUnfinishedWriteCanBeDropped) {
    auto file = TiffStream::CreateInMemory();
    ASSERT_TRUE(file->SetUInt32(tag::kImageWidth, 8));
    // No directory was written and FinishBytes was not called, so the stream is destroyed with a
    // page still open.
    file.reset();  // nothing leaks, nothing is written anywhere
}

}  // namespace
