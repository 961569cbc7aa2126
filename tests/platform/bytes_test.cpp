/*
 * Pins down the byte-order helpers against byte sequences written out by hand. The plain loads and
 * stores take a bare pointer, so the caller must supply enough bytes; the span versions check the
 * range and return false. The reader and writer are built with one byte order, and a reader that
 * has failed once stays failed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/bytes.h"

namespace {

TEST(Bytes, LoadAndStoreBothOrders) {
    const std::uint8_t b[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    EXPECT_EQ(ly::LoadU16BE(b), 0x1234);
    EXPECT_EQ(ly::LoadU16LE(b), 0x3412);
    EXPECT_EQ(ly::LoadU32BE(b), 0x12345678u);
    EXPECT_EQ(ly::LoadU32LE(b), 0x78563412u);
    EXPECT_EQ(ly::LoadU64BE(b), 0x123456789ABCDEF0ull);
    EXPECT_EQ(ly::LoadU64LE(b), 0xF0DEBC9A78563412ull);
    // 0x9ABC has its top bit set, so the signed load has to give a negative number, -25924.
    EXPECT_EQ(ly::LoadBE<std::int16_t>(b + 4), static_cast<std::int16_t>(0x9ABC));
    EXPECT_EQ(ly::LoadLE<std::int32_t>(b + 4), static_cast<std::int32_t>(0xF0DEBC9A));

    std::uint8_t out[8] = {};
    ly::StoreU32BE(out, 0xA1B2C3D4u);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), (std::vector<std::uint8_t>{0xA1, 0xB2, 0xC3, 0xD4}));
    ly::StoreU16LE(out, 0xBEEF);
    EXPECT_EQ(out[0], 0xEF);
    EXPECT_EQ(out[1], 0xBE);
    ly::StoreU64LE(out, 0x0102030405060708ull);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    ly::StoreBE<std::int16_t>(out, -2);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFE);

    std::vector<std::uint8_t> v;
    ly::AppendU16BE(v, 0x0102);
    ly::AppendU32LE(v, 0x03040506);
    EXPECT_EQ(v, (std::vector<std::uint8_t>{0x01, 0x02, 0x06, 0x05, 0x04, 0x03}));
}

TEST(Bytes, CheckedAccessRefusesWhatDoesNotFit) {
    std::vector<std::uint8_t> buf = {1, 2, 3, 4, 5};
    std::uint32_t v = 77;
    // Offset 1 plus 4 bytes ends exactly at the buffer's 5, the last offset that fits.
    EXPECT_TRUE(ly::Read(std::span<const std::uint8_t>(buf), 1, ly::Endian::Big, v));
    EXPECT_EQ(v, 0x02030405u);
    v = 77;
    EXPECT_FALSE(ly::Read(std::span<const std::uint8_t>(buf), 2, ly::Endian::Big, v));
    // SIZE_MAX - 1 plus 4 wraps round to 2, which would pass a check written as offset + size <=
    // length.
    EXPECT_FALSE(ly::Read(std::span<const std::uint8_t>(buf), SIZE_MAX - 1, ly::Endian::Big, v));
    EXPECT_EQ(v, 77u);
    // Only one of the two bytes would fit at offset 4; the write is refused whole, not cut short.
    EXPECT_FALSE(ly::Write(std::span<std::uint8_t>(buf), 4, ly::Endian::Little, std::uint16_t{9}));
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(ly::Write(std::span<std::uint8_t>(buf), 3, ly::Endian::Little, std::uint16_t{0x0A0B}));
    EXPECT_EQ(buf, (std::vector<std::uint8_t>{1, 2, 3, 0x0B, 0x0A}));
}

TEST(Bytes, ReaderStaysFailedAfterAShortRead) {
    const std::vector<std::uint8_t> data = {0x00, 0x2A, 0xFF, 0xFE, 0x01, 0x02, 0x03};
    ly::ByteReader r(data, ly::Endian::Big);
    EXPECT_EQ(r.U16(), 42);
    EXPECT_EQ(r.I16(), -2);
    EXPECT_EQ(r.Remaining(), 3u);
    EXPECT_EQ(r.U32(), 0u);  // only 3 bytes left
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Position(), data.size());
    // A byte would have fitted before the failed U32, but that failure moved the position to the
    // end, and later reads give zero or an empty result. A caller can therefore read several
    // fields and test Ok once.
    EXPECT_EQ(r.U8(), 0);
    EXPECT_TRUE(r.Bytes(1).empty());

    ly::ByteReader le(data, ly::Endian::Little);
    EXPECT_TRUE(le.Skip(4));
    EXPECT_EQ(le.Bytes(2).size(), 2u);
    // 4 + 2 of the 7 bytes are used, so one is left.
    EXPECT_FALSE(le.Skip(2));
    EXPECT_FALSE(le.Ok());
    ly::ByteReader seek(data, ly::Endian::Little);
    EXPECT_FALSE(seek.Seek(8));
    EXPECT_FALSE(seek.Ok());
}

TEST(Bytes, WriterPatchesPlaceholders) {
    ly::ByteWriter w(ly::Endian::Big);
    w.Text("MThd");
    // A placeholder at offset 4, right after the four letters, filled in by PutAt below.
    w.U32(0);
    w.U16(1);
    EXPECT_TRUE(w.PutAt<std::uint32_t>(4, 6));
    // Ten bytes are written and this patch would end at 12; PutAt neither grows the data nor
    // writes a part of the value.
    EXPECT_FALSE(w.PutAt<std::uint32_t>(8, 6));
    EXPECT_EQ(w.Data(), (std::vector<std::uint8_t>{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1}));
}

}  // namespace
