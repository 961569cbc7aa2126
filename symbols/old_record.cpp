/*
 * Decodes one symbol record of an old score file into plain fields. Read clears the object, takes
 * the header and then a body whose layout hangs on the tag and the file version, so the reader
 * must be bound through Init beforehand. The body depends on the header: it branches on the tag,
 * and old curves compare their ends with the box. The derived values are worked out on demand from
 * the raw fields and store nothing. The curve functions supply control points where a record holds
 * only the ends, and the last two functions handle data outside the symbol records.
 */
#include "symbols/old_record.h"

#include <cmath>
#include <cstdio>

#include "records/recordstream.h"
#include "score/barline_codes.h"
#include "score/textstyle.h"
#include "symbols/guitar_chord.h"

namespace ly {

namespace {

// Versions where the old layouts changed.
constexpr std::uint16_t kWideHeader = 285;  // subclass byte, 2-byte scaled size

bool IsTag(std::uint32_t tag, const char (&text)[5]) { return tag == MakeTypeTag(text); }

template <std::size_t N>
bool IsAnyTag(std::uint32_t tag, const char* const (&texts)[N]) {
    for (const char* text : texts) {
        // The tag is built from an array of five chars, so four letters are copied out of the
        // pointer; each text in the list must have at least four.
        const char t[5] = {text[0], text[1], text[2], text[3], 0};
        if (tag == MakeTypeTag(t)) return true;
    }
    return false;
}

// The integer part toward zero, plus 1 when a positive fraction is at least one half.
std::int32_t RoundHalfUpPositive(double q) {
    // For example 2.5 gives 3 and 2.4 gives 2, but -2.7 gives -2, because negative values are only
    // truncated.
    const double whole = std::trunc(q);
    if (q > 0 && q - whole >= 0.5) return std::int32_t(whole) + 1;
    return std::int32_t(whole);
}

// Bits 6-7 (shifted to SHIFT) of a mark byte: 2 gives 255 (below), 3 gives 1 (above).
void TakeMark(StemArticulations& marks, int index, std::uint32_t byte, int shift) {
    // Values 0 and 1 leave the default in place. Byte 0x80 with shift 6 yields 2 and stores 255;
    // the same byte with shift 4 yields 0 and changes nothing.
    switch ((byte >> shift) & 3) {
        case 2:
            marks.bytes[std::size_t(index)] = 255;
            break;
        case 3:
            marks.bytes[std::size_t(index)] = 1;
            break;
        default:
            break;
    }
}

}  // namespace

void OldRecord::Init(RecordReader* boundReader) {
    *this = OldRecord();
    // The assignment above has also cleared the reader, so it is bound last. The parameter is a
    // copy, which lets Read pass the object's own reader.
    reader = boundReader;
}

std::uint16_t OldRecord::Version() const { return reader ? reader->GetHeaderVersion() : 0; }

std::uint8_t OldRecord::Read(std::int32_t resolution) {
    // Without this reset, fields that the new tag does not fill would keep the values of the
    // record before.
    Init(reader);
    ReadHeader(resolution);
    ReadBody(resolution);
    return recordClass;
}

void OldRecord::ReadHeader(std::int32_t resolution) {
    RecordReader& r = *reader;
    auto scaled = [&] { return ScaleOldLength(r.ReadS16(), resolution); };
    tag = r.ReadU32();
    // Before the wide header the class loses its top bit and the size is one unscaled byte;
    // subclass bits can only be set in files from version 285 on.
    if (Version() < kWideHeader) {
        recordClass = r.ReadU8() & 0x7F;
        subclass = 0;
        size = r.ReadU8();
    } else {
        recordClass = r.ReadU8();
        subclass = r.ReadU8();
        size = scaled();
    }
    // Tags ending in '~' or '^' carry no box. After Read their four edges are therefore 0 and must
    // not be used as a place.
    const char last = char(tag & 0xFF);
    if (last != '~' && last != '^') {
        left = scaled();
        top = scaled();
        right = scaled();
        bottom = scaled();
    }
}

void OldRecord::ReadBody(std::int32_t resolution) {
    RecordReader& r = *reader;
    const std::uint16_t v = Version();
    // The skips keep the stream in step with the layout: one byte too many or too few shifts all
    // later fields of the record. A tag that matches no branch consumes nothing.
    auto skip = [&](int n) { r.Skip(n); };
    auto scaled = [&] { return ScaleOldLength(r.ReadS16(), resolution); };
    auto scaledUnsigned = [&] { return ScaleOldLength(r.ReadU16(), resolution); };
    // The voice of the later versions; -1 before.
    auto extraAbove290 = [&] { extra = v > 290 ? r.ReadS16() : -1; };

    if (IsAnyTag(tag, {"acc^", "all^", "cre^", "rit^"})) {
        skip(6);
        if (v < 278) skip(1);
        if (v > 283) skip(2);
        if (IsAnyTag(tag, {"cre^", "acc^"}) && v >= 290) skip(2);
        if (IsTag(tag, "rit^") && v > 296) skip(2);
        extra = IsAnyTag(tag, {"cre^", "all^"}) && v > 290 ? r.ReadS16() : -1;
    } else if (IsAnyTag(tag, {"acct", "all8", "cres", "ritt"})) {
        wordA = r.ReadU16();
        wordB = r.ReadU16();
        kind = v < 278 ? r.ReadU8() : r.ReadU16();
        if (IsAnyTag(tag, {"cres", "acct"}) && v >= 290) skip(2);
        if (IsTag(tag, "ritt") && v > 296) skip(2);
        extra = IsAnyTag(tag, {"cres", "all8"}) && v > 290 ? r.ReadS16() : -1;
    } else if (IsTag(tag, "arpg")) {
        wordA = r.ReadU16();
        valueE = r.ReadU8();
        valueF = r.ReadU8();
        valueG = r.ReadU8();
        if (v > 298) arpeggioExtra = r.ReadU8();
    } else if (IsTag(tag, "barl")) {
        skip(4);
        kind = r.ReadU8();
        skip(1);
        valueC = r.ReadU8();
        valueD = r.ReadU8();
    } else if (IsTag(tag, "beam")) {
        wordA = r.ReadU16();
        skip(2);
        if (v >= 280) {
            valueE = scaledUnsigned();
            valueF = scaledUnsigned();
        }
    } else if (IsTag(tag, "bea~")) {
        wordA = r.ReadU16();
        skip(2);
    } else if (IsAnyTag(tag, {"bowg", "brth", "fing", "pedl"})) {
        kind = r.ReadU8();
    } else if (IsAnyTag(tag, {"clef", "repe", "dyns"})) {
        kind = r.ReadU8();
        skip(1);
    } else if (IsTag(tag, "dyn-")) {
        skip(3);
        if (v >= 290) skip(1);
        extraAbove290();
    } else if (IsTag(tag, "dyna")) {
        wordA = r.ReadU16();
        kind = r.ReadU8();
        if (v >= 290) skip(1);
        extraAbove290();
    } else if (IsAnyTag(tag, {"grcn", "vrte"})) {
        skip(6);
        textRef = v < 266 ? 0 : r.ReadU16();
    } else if (IsTag(tag, "guch")) {
        ReadChordRecord(r, chord);
    } else if (IsTag(tag, "kysg")) {
        skip(4);
        param = r.ReadU8() == 16 ? 128 : 32;
        valueC = r.ReadU8();
        skip(1);
    } else if (IsTag(tag, "not~")) {
        skip(1);
        // StepHigh undoes the shift: byte 136 gives 136 + 0x7F80 = 32776, stored as 0x800800.
        step = std::int32_t(std::uint32_t(r.ReadU8() + 0x7F80) << 8);
        skip(2);
        param = r.ReadU8();
        skip(v < 290 ? 1 : 2);
        if (v > 273) skip(2);
    } else if (IsAnyTag(tag, {"ped^", "ped~"})) {
        if (v < 275) {
            // In these versions both tags share one layout and become "ped^", the only one of the
            // two that MapRecord handles. The offset in value E comes last here and first in later
            // files.
            tag = MakeTypeTag("ped^");
            wordA = r.ReadU16();
            valueF = r.ReadU8();
            kind = r.ReadU8();
            valueE = scaled();
        } else {
            valueE = scaled();
            wordA = r.ReadU16();
            valueF = r.ReadU16();
            kind = r.ReadU8();
        }
    } else if (IsTag(tag, "pedd")) {
        wordA = r.ReadU16();
        wordB = v < 275 ? r.ReadU8() : r.ReadU16();
        kind = r.ReadU8();
    } else if (IsAnyTag(tag, {"rep-", "rept"})) {
        skip(3);
    } else if (IsAnyTag(tag, {"slu-", "slur", "tie-", "tieb"})) {
        const bool slur = IsAnyTag(tag, {"slu-", "slur"});
        wordA = r.ReadU16();
        skip(1);
        for (OldPoint* p : {&p0, &p1, &p2, &p3}) {
            p->x = scaled();
            p->y = scaled();
        }
        skip(4);
        // Slurs carry the voice from version 291, ties only from 294.
        if ((slur && v > 290) || (!slur && v >= 294))
            extra = r.ReadS16();
        else
            extra = -1;
        if (v < 266) {
            // Old curves store only their ends: the control points are made here.
            const bool ends = p3.y == top || p2.y == top;
            // The start values matter when both ends coincide: the curve function then leaves its
            // outputs untouched, and the control points fall on the ends.
            OldPoint a = p2, b = p3;
            CurveControlPoints(p2.x, p2.y, p3.x, p3.y, ends, a, b, !slur);
            for (OldPoint* q : {&a, &b}) {
                q->x = std::int16_t(q->x);
                q->y = std::int16_t(q->y);
            }
            // P2 and p3 are overwritten below, so the ends as read are saved first. Afterwards p0
            // to p3 run start, control, control, end, as in newer files; p1 always takes the
            // control point next to p0.
            const OldPoint readP2 = p2, readP3 = p3;
            if (ends) {
                p0 = readP2;
                p1 = a;
                p2 = b;
            } else {
                p0 = readP3;
                p1 = b;
                p2 = a;
                p3 = readP2;
            }
        }
        if (slur && v > 294) skip(1);
    } else if (IsTag(tag, "stem")) {
        s1 = r.ReadU8();
        s2 = r.ReadU8();
        s3 = r.ReadU8();
        extra = r.ReadU8();
        skip(1);
        s4 = r.ReadU8();
        // S5 to s9 stay 0 in these files, so the marks taken from them keep their defaults.
        if (v <= 272) {
            skip(2);
        } else {
            s5 = r.ReadU8();
            s6 = r.ReadU8();
            s7 = r.ReadU8();
            s8 = r.ReadU8();
            s9 = r.ReadU8();
            if (v > 288) skip(3);
        }
        skip(1);
        if (v > 292) skip(1);
        if (v >= 296) skip(4);
    } else if (IsTag(tag, "temk")) {
        valueE = r.ReadU16();
        valueF = r.ReadU16();
    } else if (IsTag(tag, "temp")) {
        kind = r.ReadU8();
        skip(1);
        if (v >= 290) skip(4);
    } else if (IsTag(tag, "text")) {
        textRef = r.ReadU16();
        skip(2);
    } else if (IsTag(tag, "tmsg")) {
        skip(2);
        valueC = r.ReadU8();
        valueD = r.ReadU8();
    } else if (IsTag(tag, "tri-")) {
        skip(3);
        extraAbove290();
    } else if (IsTag(tag, "tril")) {
        wordA = r.ReadU16();
        kind = r.ReadU8();
        if (v >= 292) skip(1);
        extraAbove290();
    } else if (IsTag(tag, "tupl")) {
        wordA = r.ReadU16();
        skip(2);
        if (v >= 280) skip(4);
        valueE = r.ReadU8();
        valueF = r.ReadU8();
        skip(4);
    } else if (IsTag(tag, "tup~")) {
        wordA = r.ReadU16();
        skip(6);
    }
}

int OldRecord::BarlineKind() const { return IsTag(tag, "barl") ? BarlineStyleFromCode(kind) : 1; }

std::uint32_t OldRecord::EndingMask() const {
    // N is at least 1 past the next test, so n - 1 cannot wrap. With n = 2 and value D = 3, bits
    // 1, 2 and 3 are set, a mask of 14.
    const std::uint32_t n = valueC & 0x0F;
    if (n == 0) return 0;
    std::uint32_t mask = 0;
    // Bits past 31 have no pass to stand for.
    for (std::uint32_t bit = n - 1; bit + 1 < n + valueD && bit < 32; ++bit) mask |= std::uint32_t(1) << bit;
    return mask;
}

std::int32_t OldRecord::TrillKind() const {
    if (IsTag(tag, "tril")) {
        switch (kind) {
            case 1:
                return 0;
            case 2:
                return 128;
            case 4:
                return 32;
            case 6:
                return 8;
            default:
                break;
        }
    }
    // The "tril" body does not read param, so a trill of another kind answers 0 after Read.
    return std::int32_t(param);
}

bool OldRecord::IsPlainStem() const { return IsTag(tag, "stem") && s3 == 0; }

bool OldRecord::IsStemFlag8() const { return IsTag(tag, "stem") && (s3 & 8) != 0; }

int OldRecord::S8Mark() const {
    if ((s8 & 3) == 3) return 1;
    if ((s8 & 3) == 2) return 255;
    return 0;
}

StemArticulations OldRecord::Articulations() const {
    StemArticulations marks;
    marks.SetDefaults();
    // S4 packs four marks, and their bit order is not the index order: bits 6-7 go to mark 0, 4-5
    // to 4, 2-3 to 1 and 0-1 to 2.
    TakeMark(marks, 0, s4, 6);
    TakeMark(marks, 1, s4, 2);
    TakeMark(marks, 2, s4, 0);
    TakeMark(marks, 3, s7, 6);
    TakeMark(marks, 4, s4, 4);
    TakeMark(marks, 5, s5, 6);
    TakeMark(marks, 6, s6, 6);
    marks.bytes[7] = std::uint8_t(s9 & 7);
    if (s8 & 0x80) marks.bytes[8] = 255;
    // Tested second, so it wins when both bits are set: s8 = 0xC0 gives 254. The low two bits of
    // s8 belong to S8Mark.
    if (s8 & 0x40) marks.bytes[8] = 254;
    return marks;
}

std::string OldRecord::TupletText() const {
    struct Pair {
        std::int32_t e, f;
        const char* text;
    };
    static constexpr Pair kNamed[] = {{2, 3, "2"}, {3, 2, "3"}, {4, 3, "4"},
                                      {5, 4, "5"}, {6, 4, "6"}, {7, 2, "7"}};
    for (const Pair& p : kNamed)
        if (p.e == valueE && p.f == valueF) return p.text;
    // Any other pair is spelled out, so 9 and 8 give "9:8". Two full 32-bit numbers, the colon and
    // the end mark need 24 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%i:%i", int(valueE), int(valueF));
    return text;
}

bool BezierControlPoints(std::int32_t x0, std::int32_t y0, std::int32_t x3, std::int32_t y3, bool tie,
                         OldPoint& first, OldPoint& second) {
    // Equal ends would make the length below 0 and the division by it meaningless.
    if (x0 == x3 && y0 == y3) return false;
    const double dx = double(x3) - x0, dy = double(y3) - y0;
    // M lies beside the middle of the chord, 0.4 of its length away at a right angle. Swapping the
    // ends moves it to the other side, so the direction of the call decides which way the curve
    // bends.
    const double mx = double((std::int64_t(x0) + x3) / 2) + RoundHalfUpPositive(0.4 * dy);
    const double my = double((std::int64_t(y0) + y3) / 2) - RoundHalfUpPositive(0.4 * dx);
    // Each control point goes the fraction t from its end toward m. A slur from (0, 0) to (1000,
    // 0) has m = (500, -400) and t = 0.13, giving (65, -52) and (935, -52).
    double t = (tie ? 140.0 : 130.0) / std::sqrt(dx * dx + dy * dy);
    // Squeezes the range 0.1 to 1 into 0.1 to 0.5: a tie of length 280 goes from 0.5 to about
    // 0.278.
    if (tie && t > 0.1 && t < 1) t = (t - 0.1) * 0.4444444444444445 + 0.1;
    t = std::min(t, tie ? 0.6 : 0.5);
    first = {std::int32_t(x0 + t * (mx - x0)), std::int32_t(y0 + t * (my - y0))};
    second = {std::int32_t(x3 + t * (mx - x3)), std::int32_t(y3 + t * (my - y3))};
    return true;
}

bool CurveControlPoints(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, bool ends,
                        OldPoint& first, OldPoint& second, bool tie) {
    const bool secondStarts = ends ? x2 > x1 : x2 < x1;
    if (!secondStarts) return BezierControlPoints(x1, y1, x2, y2, tie, first, second);
    // Both the ends and the outputs are swapped, so the bend turns over while FIRST stays beside
    // the first end given.
    return BezierControlPoints(x2, y2, x1, y1, tie, second, first);
}

void ReadOldTextStyle(RecordReader& reader, tagETextStyle& style) {
    std::uint8_t record[kTextStyleRecordSize];
    reader.ReadRaw(record, int(sizeof record));
    record[123] = 0;  // the face name always ends
    style = DecodeTextStyle(record);
}

void SkipOldBlock(RecordReader& reader) {
    if (reader.GetHeaderVersion() > 275) return;
    // A block in a version 274 file with a count of 3 takes 4 + 2 + 3 * 11 = 39 bytes.
    reader.Skip(4);
    const std::uint16_t count = reader.ReadU16();
    const int entry = reader.GetHeaderVersion() < 273 ? 15 : 11;
    reader.Skip(count * entry);
}

}  // namespace ly
