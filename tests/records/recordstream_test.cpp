/*
 * Pins the big-endian byte layout of the record stream by comparing what RecordWriter emits with
 * bytes written out by hand, then feeding such bytes to RecordReader. Variable-length fields start
 * with a two-byte length or count, and records carry their own length, which explains the overflow
 * tests. Most reader tests need no file, because a RecordReader can be built straight on a
 * RecordWriter's output. The file tests work in a temporary folder and check that a refused or
 * failed save leaves the previous file's bytes alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "records/recordstream.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using lytest::Written;

// A file that cannot be opened gives an empty vector rather than an exception, so a missing file
// shows up as a failed comparison in the caller.
Bytes ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Opening truncates an existing file, and the stream closes on return, so the bytes are in place
// before the code under test opens the same path.
void Spit(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// One row of the byte table: write runs on a fresh RecordWriter, and expected is the entire
// output, so a stray leading or trailing byte fails too.
struct WriteCase {
    const char* name;
    std::function<void(RecordWriter&)> write;
    Bytes expected;
};

class RecordWriterBytes : public ::testing::TestWithParam<WriteCase> {};

TEST_P(RecordWriterBytes, MatchHandWrittenBytes) {
    RecordWriter w;
    GetParam().write(w);
    EXPECT_EQ(Written(w), GetParam().expected);
    EXPECT_FALSE(w.HasOverflow());
}

// The second id has four different bytes, so a swapped byte order cannot go unnoticed.
const std::vector<std::uint32_t> kTwoIds = {1, 0x01020304};

// The lambda at the end turns name into the test's suffix, so each name must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, RecordWriterBytes,
    ::testing::Values(
        WriteCase{"file_header",
                  [](RecordWriter& w) { w.WriteFileHeader(); },
                  {0x45, 0x4E, 0x46, 0x20, 0x02, 0x12}},
        WriteCase{"be2", [](RecordWriter& w) { w.WriteBE(0x0212, 2); }, {0x02, 0x12}},
        WriteCase{"be4", [](RecordWriter& w) { w.WriteBE(0x12345678, 4); }, {0x12, 0x34, 0x56, 0x78}},
        WriteCase{"be1_low_byte", [](RecordWriter& w) { w.WriteBE(0x1FF, 1); }, {0xFF}},
        WriteCase{"empty_record",
                  [](RecordWriter& w) {
                      // The record length counts its own header: 4 bytes of tag, 2 of length and 4
                      // of id give 0x000A even with no body.
                      w.BeginRecord(MakeTypeTag("meas"), 7);
                      w.EndRecord();
                  },
                  {'m', 'e', 'a', 's', 0x00, 0x0A, 0x00, 0x00, 0x00, 0x07}},
        WriteCase{"record_with_body",
                  [](RecordWriter& w) {
                      w.WriteFileHeader();
                      // The length here is 10 header bytes plus 2 + 4 + 4 of body, which is 20 or
                      // 0x0014. The second record starts directly after it, without padding.
                      w.BeginRecord(MakeTypeTag("scor"), 0x0102);
                      w.WriteBE(2, 2);
                      w.WriteBE(5, 4);
                      w.WriteBE(9, 4);
                      w.EndRecord();
                      w.BeginRecord(MakeTypeTag("part"), 5);
                      w.EndRecord();
                  },
                  {'E',  'N',  'F',  ' ',  0x02, 0x12, 's',  'c',  'o',  'r',  0x00, 0x14,
                   0x00, 0x00, 0x01, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00,
                   0x00, 0x09, 'p',  'a',  'r',  't',  0x00, 0x0A, 0x00, 0x00, 0x00, 0x05}},
        WriteCase{"empty_string", [](RecordWriter& w) { w.WriteStdString(""); }, {0x00, 0x00}},
        WriteCase{"string", [](RecordWriter& w) { w.WriteStdString("ab"); }, {0x00, 0x02, 'a', 'b'}},
        WriteCase{"bytes_keep_zero",
                  [](RecordWriter& w) { w.WriteBytes("a\0b", 3); },
                  {0x00, 0x03, 'a', 0x00, 'b'}},
        WriteCase{"data_block",
                  [](RecordWriter& w) {
                      const std::uint8_t d[] = {0xF0, 0x7F};
                      w.WriteDataBlock(d, 2);
                  },
                  {0x00, 0x02, 0xF0, 0x7F}},
        WriteCase{"empty_id_list", [](RecordWriter& w) { w.WriteIdList({}); }, {0x00, 0x00}},
        WriteCase{"id_list",
                  [](RecordWriter& w) { w.WriteIdList(kTwoIds); },
                  {0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x01, 0x02, 0x03, 0x04}},
        WriteCase{"empty_region",
                  [](RecordWriter& w) {
                      // Init leaves the page index at -1, written as FF FF with no coordinates
                      // after it. An empty region therefore takes 2 bytes, a set one 18.
                      ImageRegion r;
                      r.Init();
                      r.Write(w);
                  },
                  {0xFF, 0xFF}},
        WriteCase{"region_left_right_top_bottom",
                  [](RecordWriter& w) {
                      ImageRegion r;
                      // CRect takes left, top, right, bottom, but the stream holds left, right,
                      // top, bottom. The four values differ, so mixing up the two orders changes
                      // the bytes.
                      r.Set(3, CRect(1, 2, 0x103, -1));
                      r.Write(w);
                  },
                  {0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xFF,
                   0xFF, 0xFF, 0xFF}}),
    [](const auto& info) { return std::string(info.param.name); });

// The buffer doubles as soon as length plus piece reaches the capacity, not only when it passes
// it: 102396 + 4 = 102400 grows, while 102395 + 4 = 102399 does not.
TEST(RecordWriter, GrowsWhenPieceReachesCapacity) {
    struct Case {
        int fill;
        int piece;
        bool grows;
    };
    // fill: bytes already written (in 1-byte pieces after 4-byte ones), piece: next piece size.
    for (Case c : {Case{102396, 4, true}, Case{102395, 4, false}, Case{102399, 1, true},
                   Case{102398, 1, false}, Case{102398, 2, true}}) {
        RecordWriter w;
        ASSERT_EQ(w.GetCapacity(), 102400);
        int n = 0;
        // Four-byte pieces go as far as they fit and single bytes fill the rest: 102399 is 102396
        // plus three singles. No fill reaches 102400, so the capacity must still be the initial
        // one afterwards.
        for (; n + 4 <= c.fill; n += 4) w.WriteBE(0, 4);
        for (; n < c.fill; ++n) w.WriteBE(0, 1);
        ASSERT_EQ(w.GetCapacity(), 102400) << c.fill;
        w.WriteBE(0xABCDEF01, c.piece);
        EXPECT_EQ(w.GetCapacity(), c.grows ? 204800 : 102400) << c.fill << "+" << c.piece;
        EXPECT_EQ(w.GetLength(), c.fill + c.piece);
        // WriteBE puts the low byte last, so the final byte is 0x01 whether the piece is 1, 2 or 4
        // bytes long.
        EXPECT_EQ(w.GetBuffer()[c.fill + c.piece - 1], 0x01);
    }
}

TEST(RecordWriter, GrowthKeepsEarlierBytes) {
    RecordWriter w;
    std::vector<std::uint8_t> block(60000);
    // The values step by 7 modulo 256, so bytes lost or shifted by a few places during growth
    // would break the comparison.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::uint8_t(i * 7);
    for (int i = 0; i < 5; ++i) w.WriteDataBlock(block.data(), block.size());
    // Five blocks of 2 + 60000 bytes make 300010, which needs two doublings from 102400. Growing
    // by a fixed 102400 would have ended at 307200 instead.
    EXPECT_EQ(w.GetCapacity(), 409600);
    RecordReader r(w, nullptr);
    for (int i = 0; i < 5; ++i) {
        std::vector<std::uint8_t> back;
        r.ReadDataBlock(back);
        EXPECT_EQ(back, block);
    }
    EXPECT_FALSE(r.HasError());
}

// Lengths and counts are two bytes wide, so 65535 is the largest that fits. A writer that has gone
// past this sets HasOverflow, and WriteFile then returns false without touching the target.
TEST(RecordWriter, OversizedFieldsAreFlaggedAndNotSaved) {
    lytest::TempDir dir;
    std::vector<std::uint8_t> big(70000, 'x');
    std::vector<std::function<void(RecordWriter&)>> cases = {
        [&](RecordWriter& w) {
            // Each block fits its own length field, but the record comes to 10 + 2 * 40002 = 80014
            // bytes, which its length field cannot hold. The check must therefore cover the record
            // as well as its fields.
            w.BeginRecord(MakeTypeTag("sysx"), 1);
            w.WriteDataBlock(big.data(), 40000);
            w.WriteDataBlock(big.data(), 40000);
            w.EndRecord();
        },
        [&](RecordWriter& w) { w.WriteDataBlock(big.data(), big.size()); },
        [&](RecordWriter& w) { w.WriteBytes(big.data(), big.size()); },
        [&](RecordWriter& w) { w.WriteIdList(std::vector<std::uint32_t>(70000, 1)); },
        // Nested records: the outer length would stay 0.
        [&](RecordWriter& w) {
            w.BeginRecord(MakeTypeTag("part"), 1);
            w.BeginRecord(MakeTypeTag("staf"), 2);
            w.EndRecord();
            w.EndRecord();
        },
    };
    for (auto& write : cases) {
        const auto path = dir / "big.enf";
        // The old content is put back for each case, so a save that wrongly went through would
        // show up as different bytes.
        Spit(path, {1, 2, 3});
        RecordWriter w(path.string());
        write(w);
        EXPECT_TRUE(w.HasOverflow());
        EXPECT_FALSE(w.WriteFile());
        EXPECT_EQ(ReadAll(path), (Bytes{1, 2, 3}));
    }
    // A record left open is not written either.
    const auto path = dir / "open.enf";
    Spit(path, {1, 2, 3});
    RecordWriter open(path.string());
    open.WriteFileHeader();
    open.BeginRecord(MakeTypeTag("scor"), 1);
    EXPECT_FALSE(open.WriteFile());
    EXPECT_EQ(ReadAll(path), (Bytes{1, 2, 3}));
    // An open record only blocks saving for as long as it is open. Closing it fills in the length,
    // and the same writer can then save the 6 header bytes and the 10-byte record.
    open.EndRecord();
    EXPECT_TRUE(open.WriteFile());
    EXPECT_EQ(ReadAll(path), (Bytes{'E', 'N', 'F', ' ', 0x02, 0x12, 's', 'c', 'o', 'r', 0x00, 0x0A, 0x00,
                                    0x00, 0x00, 0x01}));
}

// For 65539 bytes both the length field and the number of bytes copied become 3, so the length
// still matches the data that follows it. The test above shows that an oversized block also raises
// the overflow flag.
TEST(RecordWriter, DataBlockLengthIsTakenModulo65536) {
    std::vector<std::uint8_t> big(65536 + 3, 0x11);
    RecordWriter w;
    w.WriteDataBlock(big.data(), big.size());
    EXPECT_EQ(Written(w), (Bytes{0x00, 0x03, 0x11, 0x11, 0x11}));
}

TEST(RecordWriter, WriteFileReplacesOldFileAndKeepsItOnFailure) {
    lytest::TempDir dir;
    const auto path = dir / "score.enf";
    // The old file has 8 bytes and the new one 6, so overwriting in place without truncation would
    // leave a visible tail.
    Spit(path, {9, 9, 9, 9, 9, 9, 9, 9});
    RecordWriter w(path.string());
    w.WriteFileHeader();
    ASSERT_TRUE(w.WriteFile());
    EXPECT_EQ(ReadAll(path), (Bytes{'E', 'N', 'F', ' ', 0x02, 0x12}));
    // Only the target may remain in the folder, so a temporary file left behind by the save would
    // make the count 2.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);

    // A write that fails at any stage (full disk, crash before the rename) keeps the old file.
    for (auto stage : {ly::AtomicWriteStage::Create, ly::AtomicWriteStage::Write, ly::AtomicWriteStage::Sync,
                       ly::AtomicWriteStage::Rename}) {
        // The predicate returns true for the one stage that is to fail. It is scoped to the loop
        // body, so each pass starts without the previous failure installed.
        ly::ScopedService<ly::AtomicWriteFailureService> failing(
            [stage](ly::AtomicWriteStage s) { return s == stage; });
        RecordWriter w2(path.string());
        w2.WriteFileHeader();
        // These extra 4 bytes make the new content differ from the saved header, otherwise a
        // replaced file would look the same as a kept one.
        w2.WriteBE(0x01020304, 4);
        EXPECT_FALSE(w2.WriteFile());
        EXPECT_EQ(ReadAll(path), (Bytes{'E', 'N', 'F', ' ', 0x02, 0x12}));
    }

    // A target that is a folder cannot be replaced; a writer without a path writes nothing.
    RecordWriter w3(dir.path().string());
    w3.WriteFileHeader();
    EXPECT_FALSE(w3.WriteFile());
    RecordWriter w4;
    EXPECT_FALSE(w4.WriteFile());
}

// The length field counts Windows-1252 bytes, not UTF-8 ones: the first text is 9 bytes in memory
// but 6 in the stream. A character without a Windows-1252 code becomes a question mark, and
// reading cannot bring it back.
TEST(RecordStream, TextIsWindows1252InTheStreamAndUtf8InMemory) {
    RecordWriter w;
    w.WriteStdString("Caf\xC3\xA9 \xE2\x82\xAC");  // "Café €"
    w.WriteCString(CString("\xE2\x99\xAF"));       // a sharp sign: not in Windows-1252
    EXPECT_EQ(Written(w), (Bytes{0x00, 0x06, 'C', 'a', 'f', 0xE9, ' ', 0x80, 0x00, 0x01, '?'}));
    RecordReader r(w, nullptr);
    std::string text;
    r.ReadStdString(text);
    EXPECT_EQ(text, "Caf\xC3\xA9 \xE2\x82\xAC");
    CString c;
    r.ReadCString(c);
    EXPECT_EQ(c.str(), "?");
    EXPECT_FALSE(r.HasError());
}

// A reader built on a writer reports tag "ENF " and version 530 (0x0212) without having read a
// header. The two bytes written here are ordinary data, still unread at position 0.
TEST(RecordReader, ReaderFromWriterPresetsCurrentHeader) {
    RecordWriter w;
    w.WriteBE(0x0212, 2);
    RecordReader r(w, nullptr);
    EXPECT_EQ(r.GetHeaderTag(), MakeTypeTag("ENF "));
    EXPECT_EQ(r.GetHeaderVersion(), 530);
    EXPECT_EQ(r.GetPath(), "");
    EXPECT_EQ(r.GetPosition(), 0);
    EXPECT_EQ(r.GetSize(), 2);
    std::uint16_t v = 0;
    r.ReadBE(v, 2);
    EXPECT_EQ(v, 530);
}

// The caller owns the returned reader and receives the writer through keep. Callers declare keep
// before the reader, so the reader is destroyed first and never outlives the writer it was built
// on.
RecordReader* Over(const Bytes& bytes, std::unique_ptr<RecordWriter>& keep) {
    keep = std::make_unique<RecordWriter>();
    for (auto b : bytes) keep->WriteBE(b, 1);
    return new RecordReader(*keep, nullptr);
}

TEST(RecordReader, PrimitivesReadHandWrittenBytes) {
    std::unique_ptr<RecordWriter> keep;
    std::unique_ptr<RecordReader> r(
        Over({0x00, 0x00,                                                  // empty string
              0x00, 0x05, 'a',  'b',  0x00, 'c',  'd',                     // text cut at the zero byte
              0x00, 0x00,                                                  // empty id list
              0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0xFF, 0xFF, 0xFF, 0xFE,  // id list
              0xFF, 0xFF,                                                  // empty image region
              0x00, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x14,
              0x00, 0x00, 0x00, 0x1E, 0xFF, 0xFF, 0xFF, 0xF6,  // region page 1: l 10, r 20, t 30, b -10
              0xFF, 0xFE, 0x80, 0x00, 0x00, 0x00},             // s16 -2, s32 min
             keep));
    // Outputs start with leftover values here and below, to prove that a read replaces the old
    // content even when the field is empty.
    std::string text = "x";
    r->ReadStdString(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(r->GetPosition(), 2);
    r->ReadStdString(text);
    EXPECT_EQ(text, "ab");
    // The string is cut to "ab" at its zero byte, yet the position moves over all 5 declared
    // bytes: 2 + 2 + 5 = 9. Otherwise the next field would be read from the middle of this one.
    EXPECT_EQ(r->GetPosition(), 9);
    std::vector<std::uint32_t> ids = {7};
    r->ReadIdList(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(r->GetPosition(), 11);
    r->ReadIdList(ids);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{5, 0xFFFFFFFE}));
    ImageRegion region;
    region.Set(4, 1, 1, 1, 1);
    region.Read(*r);
    EXPECT_EQ(region.pageIndex, -1);
    // An empty region consumes only its 2-byte page index, from 21 to 23. Reading coordinates as
    // well would swallow the region that follows.
    EXPECT_EQ(r->GetPosition(), 23);
    region.Read(*r);
    EXPECT_EQ(region.pageIndex, 1);
    EXPECT_EQ(region.left, 10);
    EXPECT_EQ(region.right, 20);
    EXPECT_EQ(region.top, 30);
    EXPECT_EQ(region.bottom, -10);
    EXPECT_EQ(r->ReadS16(), -2);
    std::int32_t s = 0;
    r->ReadBE(s, 4);
    EXPECT_EQ(s, INT32_MIN);
    EXPECT_EQ(r->GetPosition(), r->GetSize());
    EXPECT_FALSE(r->HasError());
}

// The old reader's helpers: one, two and four big-endian bytes.
TEST(RecordReader, ByteWordAndLongReads) {
    std::unique_ptr<RecordWriter> keep;
    std::unique_ptr<RecordReader> r(
        Over({0xFE, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFE, 0x00, 0x01, 0x02, 0x03}, keep));
    // ReadByte is unsigned, so 0xFE gives 254, while ReadLong is signed, so 0xFFFFFFFE gives -2.
    EXPECT_EQ(r->ReadByte(), 254);
    EXPECT_EQ(r->ReadWord(), 0x1234);
    EXPECT_EQ(r->ReadLong(), -2);
    EXPECT_EQ(r->ReadLong(), 0x00010203);
    EXPECT_EQ(r->GetPosition(), r->GetSize());
    EXPECT_FALSE(r->HasError());
}

TEST(RecordReader, ReadStringCopiesAtMostCapacityAndSkipsTheRest) {
    RecordWriter w;
    w.WriteStdString("abcdefghijklmnopqrst");  // 20 bytes
    w.WriteBE(0x42, 1);
    RecordReader r(w, nullptr);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // The 12 bytes are all text, so a string that fills the capacity gets no terminator. The
    // untouched '#' at index 12 shows that none is written beyond it, and the position still
    // passes all 2 + 20 bytes.
    r.ReadString(buffer, 12);
    EXPECT_EQ(std::string(buffer, 12), "abcdefghijkl");
    EXPECT_EQ(buffer[12], '#');
    EXPECT_EQ(r.GetPosition(), 22);
    EXPECT_EQ(r.ReadU8(), 0x42);
}

// A read that does not fit sets the error, clears or zeroes its output and moves the position to
// the end, so a damaged length cannot make later fields be read from the wrong place.
TEST(RecordReader, ReadsPastTheLimitFailWithoutReadingBeyond) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(RecordReader&)> read;
    };
    std::vector<Case> cases = {
        {"int_cut", {0x01, 0x02, 0x03}, [](RecordReader& r) { EXPECT_EQ(r.ReadU32(), 0u); }},
        {"string_longer_than_data",
         {0x00, 0x09, 'a'},
         [](RecordReader& r) {
             std::string t = "x";
             r.ReadStdString(t);
             EXPECT_EQ(t, "");
         }},
        {"bytes_longer_than_data",
         {0xFF, 0xFF, 'a'},
         [](RecordReader& r) {
             Bytes b{1};
             r.ReadBytes(b);
             EXPECT_TRUE(b.empty());
         }},
        {"id_list_longer_than_data",
         {0x00, 0x03, 0, 0, 0, 1, 0, 0, 0, 2},
         [](RecordReader& r) {
             // Three ids need 12 bytes and only 8 follow. The whole list is dropped instead of
             // keeping the two ids that are complete.
             std::vector<std::uint32_t> ids;
             r.ReadIdList(ids);
             EXPECT_TRUE(ids.empty());
         }},
        {"raw_cut",
         {0x01},
         [](RecordReader& r) {
             std::uint8_t b[4] = {9, 9, 9, 9};
             r.ReadRaw(b, 4);
             EXPECT_EQ(b[0], 0);
             EXPECT_EQ(b[3], 0);
         }},
        {"region_cut",
         {0x00, 0x00, 0x00},
         [](RecordReader& r) {
             // The page index takes 2 of the 3 bytes, leaving a single byte for the four-byte left
             // edge.
             ImageRegion g;
             g.Read(r);
         }},
        {"header_cut", {'E', 'N', 'F', ' ', 0x02}, [](RecordReader& r) { EXPECT_FALSE(r.ReadFileHeader()); }},
        {"skip_past_data", {0x01, 0x02}, [](RecordReader& r) { r.Skip(3); }},
    };
    for (auto& c : cases) {
        std::unique_ptr<RecordWriter> keep;
        std::unique_ptr<RecordReader> r(Over(c.bytes, keep));
        c.read(*r);
        EXPECT_TRUE(r->HasError()) << c.name;
        EXPECT_EQ(r->GetPosition(), r->GetSize()) << c.name;
        // Further reads stay failed and yield zeros.
        EXPECT_EQ(r->ReadU16(), 0) << c.name;
    }
}

// The list takes 2 + 3 * 4 = 14 bytes. With the limit at 10 the read fails as if the data ended
// there, and the position stops at 10 instead of the real end.
TEST(RecordReader, LimitStopsReadsAtTheRecordEnd) {
    RecordWriter w;
    w.WriteIdList({1, 2, 3});  // 14 bytes
    w.WriteBE(0x77, 1);
    RecordReader r(w, nullptr);
    r.SetLimit(10);  // the list runs past the limit even though the data holds it
    std::vector<std::uint32_t> ids;
    r.ReadIdList(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(r.HasError());
    EXPECT_EQ(r.GetPosition(), 10);
    // The limit and the error are cleared separately, and both must go: position 11 lies past the
    // old limit, and the error would keep later reads failing. Skipping 3 from 11 lands on 14, the
    // byte after the list.
    r.ClearLimit();
    r.ClearError();
    r.SetPosition(11);
    r.Skip(3);
    EXPECT_EQ(r.ReadU8(), 0x77);
    EXPECT_FALSE(r.HasError());
}

TEST(RecordReader, LoadFileReadsWholeFile) {
    lytest::TempDir dir;
    const Bytes bytes = {'E', 'M', 'N', 'F', 0x02, 0x0F, 0xAA};
    Spit(dir / "a.enf", bytes);
    RecordReader r((dir / "a.enf").string(), nullptr);
    ASSERT_TRUE(r.LoadFile());
    EXPECT_EQ(r.GetSize(), 7);
    EXPECT_EQ(Bytes(r.GetData(), r.GetData() + r.GetSize()), bytes);
    // LoadFile only brings in the bytes. The header is parsed by this separate call, which accepts
    // "EMNF" as well as "ENF ", turns 0x020F into 527 and leaves the position at 6, where the data
    // starts.
    ASSERT_TRUE(r.ReadFileHeader());
    EXPECT_EQ(r.GetHeaderTag(), MakeTypeTag("EMNF"));
    EXPECT_EQ(r.GetHeaderVersion(), 527);
    EXPECT_EQ(r.GetPosition(), 6);

    RecordReader missing((dir / "none.enf").string(), nullptr);
    EXPECT_FALSE(missing.LoadFile());
    EXPECT_EQ(missing.GetSize(), 0);
    RecordReader folder(dir.path().string(), nullptr);
    EXPECT_FALSE(folder.LoadFile());
}

}  // namespace
