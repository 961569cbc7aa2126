// Symbol records of old score files: header, bodies by tag and version, derived values, curves.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "records/recordstream.h"
#include "score/textstyle.h"
#include "symbols/old_record.h"

using ly::OldPoint;
using ly::OldRecord;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds test input byte by byte. Each method returns the object itself, so a record reads as one
// chain in file order.
struct OldOut {
    Bytes b;
    OldOut& tag(const char* t) {
        // Copies the four characters without the string's terminator, which would shift the bytes
        // behind it.
        b.insert(b.end(), t, t + 4);
        return *this;
    }
    OldOut& u8(unsigned v) {
        b.push_back(std::uint8_t(v));
        return *this;
    }
    // Writes the high byte first. The int parameter lets negative values through as two's
    // complement: -3 goes out as FF FD.
    OldOut& u16(int v) {
        b.push_back(std::uint8_t(v >> 8));
        b.push_back(std::uint8_t(v));
        return *this;
    }
    // Stands for bytes that the reader should step over. The value 0xEE shows up in a field if the
    // reader takes one of them for data.
    OldOut& fill(int n, std::uint8_t v = 0xEE) {
        b.insert(b.end(), std::size_t(n), v);
        return *this;
    }
    // Writes the low byte first, unlike u16, because the text style block stores its numbers in
    // that order.
    OldOut& le32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
        return *this;
    }
};

// A reader over BYTES with the file version V.
struct Reader {
    // The version is set directly, so the bytes begin with the record under test and positions
    // count from 0.
    Reader(Bytes bytes, std::uint16_t v) : r(std::move(bytes), nullptr) {
        r.SetHeader(MakeTypeTag("ENF "), v);
    }
    RecordReader r;
};

// The record read from BYTES (version V, resolution RES) and how many bytes it took.
struct ReadResult {
    OldRecord record;
    std::int32_t used = 0;
    std::uint8_t recordClass = 0;
};

// The default resolution equals the 9144 units of an inch, which makes the scaling 1:1 and lets
// tests expect coordinates as written. The error check applies to each record read this way, so
// the bytes must cover whatever the reader consumes.
ReadResult ReadOne(const Bytes& bytes, std::uint16_t v, std::int32_t res = 9144) {
    Reader in(bytes, v);
    ReadResult out;
    out.record.Init(&in.r);
    out.recordClass = out.record.Read(res);
    out.used = in.r.GetPosition();
    EXPECT_FALSE(in.r.HasError());
    return out;
}

// The header of version 285 on: tag, class, subclass, 2-byte size, box unless the tag ends in
// "~" or "^".
OldOut Header(const char* tag, int size = 0) {
    // Eight bytes for tag, class, subclass and size, then eight more for the box. The class 7,
    // subclass 2 and the box are arbitrary values for tests that look at the body alone.
    OldOut o;
    o.tag(tag).u8(7).u8(2).u16(size);
    if (tag[3] != '~' && tag[3] != '^') o.u16(10).u16(20).u16(30).u16(40);
    return o;
}

}  // namespace

TEST(OldRecord, HeaderOfBothLayoutsAndScaling) {
    // 300 dpi: 300 pixels are one inch, -1 is -30 (truncated toward zero).
    OldOut wide;
    // In order: class, subclass, size, the four box values, then a two-byte body with the kind
    // first. A pixel is 9144 / 300 = 30.48 units, so 1 gives 30 and 0xFFFF, read as -1, gives -30.
    wide.tag("dyns").u8(0x85).u8(0x02).u16(300).u16(300).u16(0xFFFF).u16(1).u16(0).u8(3).u8(0);
    ReadResult a = ReadOne(wide.b, 290, 300);
    EXPECT_EQ(a.record.tag, MakeTypeTag("dyns"));
    EXPECT_EQ(a.recordClass, 0x85);
    EXPECT_EQ(a.record.subclass, 2);
    // In the wide layout the size is scaled like the coordinates.
    EXPECT_EQ(a.record.size, 9144);
    EXPECT_EQ(a.record.left, 9144);
    EXPECT_EQ(a.record.top, -30);
    EXPECT_EQ(a.record.right, 30);
    EXPECT_EQ(a.record.bottom, 0);
    EXPECT_EQ(a.record.kind, 3u);
    EXPECT_EQ(a.used, 4 + 1 + 1 + 2 + 8 + 2);

    // Below 285: class without bit 7, no subclass, a one-byte size taken as it stands; a tag
    // ending in "~" has no box.
    OldOut narrow;
    // The second byte after the tag is already the size, 200, as this layout has no subclass. The
    // body follows directly: the word 17 and two bytes.
    narrow.tag("bea~").u8(0x85).u8(200).u16(17).u8(0).u8(0);
    ReadResult b = ReadOne(narrow.b, 284, 300);
    // Masking bit 7 out of 0x85 leaves 5, whereas the wide layout above returns the byte
    // unchanged.
    EXPECT_EQ(b.recordClass, 0x05);
    EXPECT_EQ(b.record.subclass, 0);
    EXPECT_EQ(b.record.size, 200);
    EXPECT_EQ(b.record.left, 0);
    EXPECT_EQ(b.record.wordA, 17);
    EXPECT_EQ(b.used, 4 + 1 + 1 + 4);
}

TEST(OldRecord, BodiesByTagAndVersion) {
    // One row is a body, the length that the reader should take for it, and a check of the fields.
    // The checks are lambdas without captures, which is what lets them convert to a plain function
    // pointer.
    struct Case {
        const char* what;
        std::uint16_t v;
        OldOut body;  // after the header
        std::int32_t bodyLength;
        void (*check)(const OldRecord&);
    };
    // Many rows come in pairs on either side of a version where the layout changes. When a
    // threshold in the reader moves, the row next to it should fail by its length even if the
    // fields still happen to match.
    const Case cases[] = {
        {"ped~ of 274 reads as ped^", 274, OldOut().u16(5).u8(2).u8(16).u16(-3), 6,
         [](const OldRecord& r) {
             // Below 275 the tag is rewritten, and the fields come as wordA, a one-byte valueF,
             // kind and a signed valueE.
             EXPECT_EQ(r.tag, MakeTypeTag("ped^"));
             EXPECT_EQ(r.wordA, 5);
             EXPECT_EQ(r.valueF, 2);
             EXPECT_EQ(r.kind, 16u);
             EXPECT_EQ(r.valueE, -3);
         }},
        {"ped~ of 275 keeps its tag", 275, OldOut().u16(-3).u16(5).u16(2).u8(16), 7,
         [](const OldRecord& r) {
             // From the same tag in 275 come the signed valueE, wordA, valueF as a word and the
             // kind, one byte longer in total.
             EXPECT_EQ(r.tag, MakeTypeTag("ped~"));
             EXPECT_EQ(r.valueE, -3);
             EXPECT_EQ(r.wordA, 5);
             EXPECT_EQ(r.valueF, 2);
             EXPECT_EQ(r.kind, 16u);
         }},
        {"stem of 272 has no S5 to S9", 272, OldOut().u8(4).u8(1).u8(8).u8(6).fill(1).u8(0xC0).fill(2).fill(1), 9,
         [](const OldRecord& r) {
             EXPECT_EQ(r.s1, 4u);
             EXPECT_EQ(r.s2, 1u);
             EXPECT_EQ(r.s3, 8u);
             EXPECT_EQ(r.extra, 6);
             EXPECT_EQ(r.s4, 0xC0u);
             // OR-ing the five values checks in one go that each of them stayed 0.
             EXPECT_EQ(r.s5 | r.s6 | r.s7 | r.s8 | r.s9, 0u);
         }},
        {"stem of 296", 296,
         OldOut().u8(4).u8(0).u8(1).u8(2).fill(1).u8(0).u8(5).u8(6).u8(7).u8(8).u8(9).fill(3).fill(1).fill(1).fill(4),
         20,
         [](const OldRecord& r) {
             // S5 to S9 follow S4 directly. The remaining nine bytes are skipped, which makes 11 +
             // 9 = 20.
             EXPECT_EQ(r.s5, 5u);
             EXPECT_EQ(r.s9, 9u);
         }},
        {"slur of 291 keeps its voice", 291, OldOut().u16(9).fill(1).fill(16, 0).fill(4).u16(-2), 25,
         [](const OldRecord& r) {
             // The layout is the word, a skipped byte, four points of four bytes, four skipped
             // bytes and the voice: 2 + 1 + 16 + 4 + 2 = 25. The points are zero because this test
             // does not look at them.
             EXPECT_EQ(r.wordA, 9);
             EXPECT_EQ(r.extra, -2);
         }},
        {"slur of 295 ends with one more byte", 295, OldOut().u16(9).fill(1).fill(16, 0).fill(4).u16(2).fill(1), 26,
         [](const OldRecord& r) { EXPECT_EQ(r.extra, 2); }},
        {"tie of 292 has no voice", 292, OldOut().u16(9).fill(1).fill(16, 0).fill(4), 23,
         [](const OldRecord& r) { EXPECT_EQ(r.extra, -1); }},
        {"tie of 294 has one", 294, OldOut().u16(9).fill(1).fill(16, 0).fill(4).u16(7), 25,
         [](const OldRecord& r) { EXPECT_EQ(r.extra, 7); }},
        {"cres of 277: one-byte kind", 277, OldOut().u16(1).u16(2).u8(4), 5,
         [](const OldRecord& r) {
             // Without a voice in the body, extra stays -1 and not 0, which would be a real voice.
             EXPECT_EQ(r.wordB, 2);
             EXPECT_EQ(r.kind, 4u);
             EXPECT_EQ(r.extra, -1);
         }},
        {"cres of 291: two-byte kind, skip, voice", 291, OldOut().u16(1).u16(2).u16(4096).fill(2).u16(5), 10,
         [](const OldRecord& r) {
             // 4096 does not fit into one byte, so a reader that still took the short kind would
             // fail here.
             EXPECT_EQ(r.kind, 4096u);
             EXPECT_EQ(r.extra, 5);
         }},
        {"ritt of 297", 297, OldOut().u16(1).u16(2).u16(1).fill(2), 8,
         [](const OldRecord& r) { EXPECT_EQ(r.extra, -1); }},
        {"cre^ of 291", 291, OldOut().fill(6).fill(2).fill(2).u16(3), 12, [](const OldRecord& r) { EXPECT_EQ(r.extra, 3); }},
        {"rit^ of 277", 277, OldOut().fill(6).fill(1), 7, [](const OldRecord& r) { EXPECT_EQ(r.extra, -1); }},
        {"arpg of 299", 299, OldOut().u16(3).u8(1).u8(2).u8(1).u8(4), 6,
         [](const OldRecord& r) {
             EXPECT_EQ(r.valueG, 1);
             EXPECT_EQ(r.arpeggioExtra, 4u);
         }},
        {"arpg of 298", 298, OldOut().u16(3).u8(1).u8(2).u8(1), 5,
         [](const OldRecord& r) { EXPECT_EQ(r.arpeggioExtra, 0u); }},
        {"barl", 290, OldOut().fill(4).u8(138).fill(1).u8(0x12).u8(3), 8,
         [](const OldRecord& r) {
             // The byte after the kind is skipped; valueC and valueD are the two behind it.
             EXPECT_EQ(r.kind, 138u);
             EXPECT_EQ(r.valueC, 0x12u);
             EXPECT_EQ(r.valueD, 3u);
         }},
        {"beam of 279 has no slopes", 279, OldOut().u16(4).fill(2), 4,
         [](const OldRecord& r) { EXPECT_EQ(r.valueE, 0); }},
        {"beam of 280", 280, OldOut().u16(4).fill(2).u16(1).u16(0xFFFF), 8,
         [](const OldRecord& r) {
             // The words behind the skipped pair. In this body valueF is 65535, while the "ped~"
             // rows read their valueE as signed.
             EXPECT_EQ(r.valueE, 1);
             EXPECT_EQ(r.valueF, 0xFFFF);  // unsigned
         }},
        {"kysg", 290, OldOut().fill(4).u8(16).u8(3).fill(1), 7,
         [](const OldRecord& r) {
             // The key byte is translated on reading: a stored 16 comes out as 128.
             EXPECT_EQ(r.param, 128u);
             EXPECT_EQ(r.valueC, 3u);
         }},
        {"not~ of 273", 273, OldOut().fill(1).u8(0x81).fill(2).u8(2).fill(1), 6,
         [](const OldRecord& r) {
             // The pitch byte is centred on 0x80: adding 0x7F80 maps 0x80 to 0x8000 and 0x81 to
             // 0x8001. The shift leaves the low byte free for a fraction, and StepHigh takes it
             // off again.
             EXPECT_EQ(r.step, (0x81 + 0x7F80) << 8);
             EXPECT_EQ(r.StepHigh(), 0x8001);
             EXPECT_EQ(r.param, 2u);
         }},
        {"not~ of 290", 290, OldOut().fill(1).u8(0x80).fill(2).u8(2).fill(2).fill(2), 9,
         [](const OldRecord& r) { EXPECT_EQ(r.StepHigh(), 0x8000); }},
        {"vrte of 265 has no text", 265, OldOut().fill(6), 6, [](const OldRecord& r) { EXPECT_EQ(r.textRef, 0u); }},
        {"vrte of 266", 266, OldOut().fill(6).u16(40), 8, [](const OldRecord& r) { EXPECT_EQ(r.textRef, 40u); }},
        {"pedd of 274", 274, OldOut().u16(1).u8(3).u8(16), 4, [](const OldRecord& r) { EXPECT_EQ(r.wordB, 3); }},
        {"tril of 292", 292, OldOut().u16(1).u8(2).fill(1).u16(6), 6,
         [](const OldRecord& r) {
             // Kind 2 translates to 128, and the extra of 6 reduces to voice 2.
             EXPECT_EQ(r.TrillKind(), 128);
             EXPECT_EQ(r.ExtraMod4(), 2);
         }},
        {"tupl of 279", 279, OldOut().u16(1).fill(2).u8(3).u8(2).fill(4), 10,
         [](const OldRecord& r) { EXPECT_EQ(r.TupletText(), "3"); }},
        {"tupl of 280", 280, OldOut().u16(1).fill(2).fill(4).u8(9).u8(8).fill(4), 14,
         [](const OldRecord& r) { EXPECT_EQ(r.TupletText(), "9:8"); }},
        {"tup~", 290, OldOut().u16(1).fill(6), 8, [](const OldRecord& r) { EXPECT_EQ(r.wordA, 1); }},
        {"temk", 290, OldOut().u16(0x0104).u16(96), 4,
         [](const OldRecord& r) {
             // Both values are whole words, so 0x0104 must not be split into two bytes.
             EXPECT_EQ(r.valueE, 0x0104);
             EXPECT_EQ(r.valueF, 96);
         }},
        {"temp of 290", 290, OldOut().u8(2).fill(1).fill(4), 6, [](const OldRecord& r) { EXPECT_EQ(r.kind, 2u); }},
        {"text", 290, OldOut().u16(12).fill(2), 4, [](const OldRecord& r) { EXPECT_EQ(r.textRef, 12u); }},
        {"tmsg", 290, OldOut().fill(2).u8(3).u8(4), 4,
         [](const OldRecord& r) {
             EXPECT_EQ(r.valueC, 3u);
             EXPECT_EQ(r.valueD, 4u);
         }},
        {"dyn- of 291", 291, OldOut().fill(4).u16(-1), 6, [](const OldRecord& r) { EXPECT_EQ(r.extra, -1); }},
        {"an unknown tag has no body", 290, OldOut(), 0, [](const OldRecord& r) { EXPECT_EQ(r.kind, 0u); }},
    };
    // Runs parallel to the cases by index. The assertion below compares the two lengths but cannot
    // notice a wrong order, so a new row has to be entered at the same place in both arrays.
    const char* tags[] = {"ped~", "ped~", "stem", "stem", "slur", "slur", "tieb", "tie-", "cres",
                          "cres", "ritt", "cre^", "rit^", "arpg", "arpg", "barl", "beam", "beam",
                          "kysg", "not~", "not~", "vrte", "vrte", "pedd", "tril", "tupl", "tupl",
                          "tup~", "temk", "temp", "text", "tmsg", "dyn-", "zzzz"};
    static_assert(std::size(tags) == std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The old narrow header below 285, else the wide one.
        OldOut o;
        // The narrow header is written by hand: tag, class and a one-byte size of 0, then the box
        // unless the tag ends in "~" or "^".
        if (c.v < 285) {
            o.tag(tags[i]).u8(7).u8(0);
            if (tags[i][3] != '~' && tags[i][3] != '^') o.u16(10).u16(20).u16(30).u16(40);
        } else {
            o = Header(tags[i]);
        }
        // Taken before the body is appended, so that subtracting it from the bytes used leaves the
        // body's length.
        const std::int32_t headerLength = std::int32_t(o.b.size());
        o.b.insert(o.b.end(), c.body.b.begin(), c.body.b.end());
        // With these eight bytes a reader that goes slightly too far still finds data, and the
        // mistake shows as a wrong length and not as a read error.
        o.fill(8, 0x55);  // the next record
        ReadResult got = ReadOne(o.b, c.v);
        EXPECT_EQ(got.used - headerLength, c.bodyLength);
        c.check(got.record);
    }
}

TEST(OldRecord, CurvesOfTheOldestFilesGetTheirControlPoints) {
    // A slur of version 265 stores its ends in P2 and P3; the box's top (20) touches neither.
    OldOut narrow;
    narrow.tag("slur").u8(7).u8(0).u16(10).u16(20).u16(30).u16(40);
    // P0 and P1 are written as zeros and are replaced. The ends (100, 50) and (1100, 50) lie 1000
    // apart, and the middle is lifted by 0.4 of that, which is the 400 in the sum below.
    narrow.u16(1).fill(1).u16(0).u16(0).u16(0).u16(0).u16(100).u16(50).u16(1100).u16(50).fill(4);
    ReadResult got = ReadOne(narrow.b, 265);
    // Middle (600, 50 - 400); t = 130 / 1000: A = (165, -2) next to P2, B = (1035, -2) next to P3.
    EXPECT_EQ(got.record.extra, -1);
    // The stored ends move to P0 and P3, and the computed points go between them. Each control
    // point lies a fraction t of the way from its end to the middle: 100 + 0.13 * 500 = 165 and 50
    // - 0.13 * 400 = -2.
    EXPECT_EQ(got.record.p0, (OldPoint{1100, 50}));
    EXPECT_EQ(got.record.p1, (OldPoint{1035, -2}));
    EXPECT_EQ(got.record.p2, (OldPoint{165, -2}));
    EXPECT_EQ(got.record.p3, (OldPoint{100, 50}));

    // With an end on the box's top the curve starts at the read P2.
    OldOut top;
    // Here the top of the box is 50, equal to the y of both ends, which sets the ends flag and
    // turns the bend to the other side.
    top.tag("tieb").u8(7).u8(0).u16(10).u16(50).u16(30).u16(40);
    top.u16(1).fill(1).u16(0).u16(0).u16(0).u16(0).u16(100).u16(50).u16(1100).u16(50).fill(4);
    ReadResult tie = ReadOne(top.b, 265);
    // Ends flag: the larger x starts: control points from (1100, 50) toward (100, 50), middle
    // (600, 50 + 400), tie t = (0.14 - 0.1) * 4/9 + 0.1.
    EXPECT_EQ(tie.record.p0, (OldPoint{100, 50}));
    // The factor is about 0.1178. 100 + 58.9 truncates to 158, 50 + 47.1 to 97, and 1100 - 58.9 to
    // 1041.
    EXPECT_EQ(tie.record.p1, (OldPoint{158, 97}));
    EXPECT_EQ(tie.record.p2, (OldPoint{1041, 97}));
    EXPECT_EQ(tie.record.p3, (OldPoint{1100, 50}));
}

TEST(OldRecord, BezierControlPoints) {
    OldPoint a{-7, -7}, b{-7, -7};
    // Two equal ends have no direction to bend from. The function returns false and leaves the
    // outputs alone, which the -7 values make visible.
    EXPECT_FALSE(ly::BezierControlPoints(5, 5, 5, 5, false, a, b));
    EXPECT_EQ(a, (OldPoint{-7, -7}));

    ASSERT_TRUE(ly::BezierControlPoints(0, 0, 1000, 0, false, a, b));
    // The middle is (500, -400), and 0.13 of the way to it from either end gives 65 and 52.
    EXPECT_EQ(a, (OldPoint{65, -52}));
    EXPECT_EQ(b, (OldPoint{935, -52}));
    // A tie's factor is bent toward 0.1: 0.1178.
    ASSERT_TRUE(ly::BezierControlPoints(0, 0, 1000, 0, true, a, b));
    EXPECT_EQ(a, (OldPoint{58, -47}));
    EXPECT_EQ(b, (OldPoint{941, -47}));
    // Short curves: the factor is capped (0.5 for a slur, 0.6 for a tie); 0.4 * 5 = 2 exactly.
    ASSERT_TRUE(ly::BezierControlPoints(0, 0, 10, 5, false, a, b));
    // From (0, 0) half of the way to (7, -2) is (3.5, -1), truncated to (3, -1). From (10, 5) it
    // is (8.5, 1.5), truncated to (8, 1).
    EXPECT_EQ(a, (OldPoint{3, -1}));  // middle (5 + 2, 2 - 4) = (7, -2)
    EXPECT_EQ(b, (OldPoint{8, 1}));
    // 0.4 * 3 = 1.2 rounds to 1.
    ASSERT_TRUE(ly::BezierControlPoints(0, 0, 0, 3, true, a, b));
    EXPECT_EQ(a, (OldPoint{0, 0}));  // middle (0 + 1, 1 - 0); t 0.6: (0.6, 0.6) truncated
    EXPECT_EQ(b, (OldPoint{0, 1}));  // (0 + 0.6, 3 - 1.2) truncated

    // Whichever end starts, the first point lies next to the first end given.
    OldPoint c, d;
    // With the flag off, the end with the smaller x starts, so the curve is computed from (0, 0).
    // The two points are then handed back in the order of the arguments.
    ASSERT_TRUE(ly::CurveControlPoints(1000, 0, 0, 0, false, c, d, false));
    EXPECT_EQ(c, (OldPoint{935, -52}));
    EXPECT_EQ(d, (OldPoint{65, -52}));
    ASSERT_TRUE(ly::CurveControlPoints(1000, 0, 0, 0, true, c, d, false));
    // With the flag on, the larger x starts. The reversed direction flips the perpendicular
    // offset, so y becomes 52 instead of -52 while the x values stay.
    EXPECT_EQ(c, (OldPoint{935, 52}));
    EXPECT_EQ(d, (OldPoint{65, 52}));
}

TEST(OldRecord, DerivedValues) {
    OldRecord r;
    r.tag = MakeTypeTag("barl");
    // Pairs of the stored kind and the expected result. The groups are not contiguous, and 130,
    // 141 and 0 come out as 1.
    const std::pair<unsigned, int> kinds[] = {{131, 2}, {146, 2}, {132, 3}, {133, 3}, {142, 3}, {134, 4},
                                              {136, 4}, {143, 4}, {135, 5}, {137, 5}, {144, 5}, {138, 6},
                                              {139, 6}, {140, 6}, {145, 6}, {130, 1}, {141, 1}, {0, 1}};
    for (auto [kind, current] : kinds) {
        r.kind = kind;
        EXPECT_EQ(r.BarlineKind(), current) << kind;
    }
    r.tag = MakeTypeTag("sbeg");
    r.kind = 131;
    // The same 131 gives 2 under "barl", so the tag takes part in the result.
    EXPECT_EQ(r.BarlineKind(), 1);

    // The low four bits of valueC are the first ending and valueD is the number of endings, with
    // bit n - 1 standing for ending n. From 2 for 3 gives endings 2, 3 and 4, which is 0x0E. 0x13
    // starts at 3 for 2 and gives 0xC, its bit 0x10 being reported separately. A first ending or a
    // count of 0 gives an empty mask, and 15 with 255 fills the mask from bit 14 up without
    // overflowing.
    struct Ending {
        std::uint32_t c, d, mask;
        bool wide;
    };
    for (Ending e :
         {Ending{2, 3, 0x0E, false}, Ending{0, 3, 0, false}, Ending{1, 1, 0x1, false},
          Ending{0x13, 2, 0xC, true}, Ending{15, 255, 0xFFFFC000u, false}, Ending{1, 0, 0, false}}) {
        r.valueC = e.c;
        r.valueD = e.d;
        EXPECT_EQ(r.EndingMask(), e.mask) << e.c << " " << e.d;
        EXPECT_EQ(r.HasWideCount(), e.wide) << e.c;
    }

    r.tag = MakeTypeTag("tupl");
    // Usual pairs such as 3 in 2 or 5 in 4 show the number alone. Others, here 9 in 8 and 3 in 3,
    // are written out as a ratio.
    const std::tuple<int, int, const char*> texts[] = {{2, 3, "2"},   {3, 2, "3"},  {4, 3, "4"},
                                                       {5, 4, "5"},   {6, 4, "6"},  {7, 2, "7"},
                                                       {9, 8, "9:8"}, {3, 3, "3:3"}};
    for (auto [e, f, text] : texts) {
        r.valueE = e;
        r.valueF = f;
        EXPECT_EQ(r.TupletText(), text);
    }

    r.tag = MakeTypeTag("tril");
    // A value that no kind translates to, so that it can be recognised when TrillKind falls back
    // to param, as it does for kind 3.
    r.param = 77;
    for (auto [kind, accidental] : {std::pair{1u, 0}, {2u, 128}, {4u, 32}, {6u, 8}, {3u, 77}}) {
        r.kind = kind;
        EXPECT_EQ(r.TrillKind(), accidental) << kind;
    }
    r.tag = MakeTypeTag("tri-");
    r.kind = 2;
    // Kind 2 gives 128 under "tril", but under "tri-" the result is param.
    EXPECT_EQ(r.TrillKind(), 77);

    // Negative values come out as -1 here, so a missing voice is not turned into voice 3 by the
    // modulo.
    for (auto [extra, voice] : {std::pair{-1, -1}, {0, 0}, {6, 2}, {-5, -1}}) {
        r.extra = extra;
        EXPECT_EQ(r.ExtraMod4(), voice) << extra;
    }
    // KindLow drops the high bit, 0x83 to 3, while KindMinus1 subtracts from the whole value and
    // keeps it.
    r.kind = 0x83;
    EXPECT_EQ(r.KindLow(), 3u);
    EXPECT_TRUE(r.KindHighBit());
    EXPECT_EQ(r.KindMinus1(), 0x82);

    r.tag = MakeTypeTag("stem");
    r.s3 = 0;
    EXPECT_TRUE(r.IsPlainStem());
    EXPECT_FALSE(r.IsStemFlag8());
    r.s3 = 8;
    EXPECT_FALSE(r.IsPlainStem());
    EXPECT_TRUE(r.IsStemFlag8());
    // The low two bits are a small code: 3 gives 1, 2 gives 255 and 1 gives 0. 0x43 gives the same
    // as 3, so the bits above do not disturb it.
    for (auto [s8, mark] : {std::pair{3u, 1}, {2u, 255}, {1u, 0}, {0x43u, 1}}) {
        r.s8 = s8;
        EXPECT_EQ(r.S8Mark(), mark) << s8;
    }
}

// Marks are stored as bit pairs, where 11 becomes 1, 10 becomes 255 and 01 means no mark. The
// inputs mix these values so that a pair read from the wrong place is likely to show up.
TEST(OldRecord, ArticulationsFromTheStemBytes) {
    OldRecord r;
    r.tag = MakeTypeTag("stem");
    r.s4 = 0b10'11'01'10;  // staccato 255, tenuto 1, accent none, soft accent 255
    r.s5 = 0b10'000000;    // mordent 255
    r.s6 = 0b11'000000;    // inverted mordent 1
    r.s7 = 0b11'000000;    // turn 1
    r.s8 = 0xC0;           // bowing: 255, then 254
    r.s9 = 0x0B;           // tremolo 3
    const StemArticulations marks = r.Articulations();
    EXPECT_EQ(marks.bytes[0], 255);
    EXPECT_EQ(marks.bytes[1], 0);  // S4 bits 2-3 = 01
    EXPECT_EQ(marks.bytes[2], 255);
    EXPECT_EQ(marks.bytes[3], 1);
    EXPECT_EQ(marks.bytes[4], 1);
    EXPECT_EQ(marks.bytes[5], 255);
    EXPECT_EQ(marks.bytes[6], 1);
    // 0x0B comes out as 3 and not 11, so the higher bits of S9 are not part of the tremolo count.
    EXPECT_EQ(marks.bytes[7], 3);
    // Both bowing bits are set in 0xC0. The 254 is written after the 255 and is the one that
    // remains.
    EXPECT_EQ(marks.bytes[8], 254);
    EXPECT_EQ(marks.bytes[9], 0);
    // The percentages keep their defaults.
    StemArticulations defaults;
    // Compared with SetDefaults instead of fixed numbers, so the test holds when the defaults
    // change.
    defaults.SetDefaults();
    EXPECT_EQ(marks.bytes[10], defaults.bytes[10]);
    EXPECT_EQ(marks.bytes[12], defaults.bytes[12]);
}

TEST(OldRecord, TextStyleAndSkippedBlock) {
    OldOut style;
    style.fill(0, 0);
    const std::string name = "Lyric";
    style.b.insert(style.b.end(), name.begin(), name.end());
    // Pads the name to its fixed field of 64 bytes, since the fields behind it are found by
    // position.
    style.fill(64 - int(name.size()), 0);
    style.le32(0x1C).le32(9).le32(0).le32(0).le32(700);  // height, width, escapement, orientation, weight
    style.u8(1).u8(0).u8(0).fill(5, 0);                  // italic, underline, strike-out, ...
    style.fill(32, 'A');                                 // a face name without its end
    style.le32(0x00FF0000).le32(7);                      // colour, extra
    // Belongs to whatever follows the style and has to stay unread: 64 + 20 + 8 + 32 + 8 = 132.
    style.u8(0x99);
    Reader in(style.b, 290);
    tagETextStyle s;
    ly::ReadOldTextStyle(in.r, s);
    EXPECT_EQ(in.r.GetPosition(), 132);
    EXPECT_EQ(s.GetName(), "Lyric");
    EXPECT_EQ(s.font.lfHeight, 0x1C);
    EXPECT_EQ(s.font.lfWidth, 9);
    EXPECT_EQ(s.font.lfWeight, 700);
    EXPECT_EQ(s.font.lfItalic, 1);
    // The field holds 32 characters without a terminator. The name is cut to 31 so that the
    // terminator still fits.
    EXPECT_EQ(s.GetFaceName(), std::string(31, 'A'));
    EXPECT_EQ(s.color, 0x00FF0000u);
    EXPECT_EQ(s.extra, 7u);

    // Version 275 and below: 4 bytes, a count, entries of 11 bytes (15 below 273).
    for (auto [v, used] : {std::pair{272, 6 + 2 * 15}, {273, 6 + 2 * 11}, {275, 6 + 2 * 11}, {276, 0}}) {
        OldOut block;
        // Two entries of 15 bytes after the 6 in front need 36 bytes, and 46 are there, so the
        // position depends on the version and not on the end of the data. From 276 on nothing is
        // consumed.
        block.fill(4).u16(2).fill(40);
        Reader r(block.b, std::uint16_t(v));
        ly::SkipOldBlock(r.r);
        EXPECT_EQ(r.r.GetPosition(), used) << v;
    }
    // A count beyond the data stops at its end.
    OldOut cut;
    // The count asks for 65535 entries, but three bytes follow.
    cut.fill(4).u16(0xFFFF).fill(3);
    Reader r(cut.b, 274);
    ly::SkipOldBlock(r.r);
    EXPECT_TRUE(r.r.HasError());
}

TEST(OldRecord, GuitarChordSubRecord) {
    OldOut o = Header("guch");
    // Each text is a two-byte length followed by its characters. push_back returns nothing and
    // ends the chain, hence the separate statements.
    o.u8(0x43).u8(0).u16(1).b.push_back('m');
    o.u16(1).b.push_back('7');
    o.u16(0).u8(0x65).u8(3);
    // The six strings get the distinct values 0x10 to 0x15, so checking the last one also confirms
    // that the five before it were read at the right width.
    for (int i = 0; i < 6; ++i) o.u16(0x10 + i);
    ReadResult got = ReadOne(o.b, 290);
    EXPECT_EQ(got.record.chord.root, 0x43);
    // The bytes carry no terminator, so the comparison also checks that reading closes the string.
    EXPECT_STREQ(got.record.chord.quality, "m");
    EXPECT_STREQ(got.record.chord.extension, "7");
    EXPECT_EQ(got.record.chord.baseFret, 3);
    EXPECT_EQ(got.record.chord.strings[5], 0x15);
}
