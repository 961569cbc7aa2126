#pragma once
// One symbol record of a score file older than version 512: its header (tag, class, size and
// box in page-image pixels, converted to 1/9144 inch), its body by tag with the version gates of
// the old releases, and the values the old-file reader derives from it.
#include <cstdint>
#include <string>

#include "records/typetags.h"
#include "score/guitar_chord_data.h"
#include "symbols/stem.h"

class RecordReader;
struct tagETextStyle;

namespace ly {

// A length v stored at RESOLUTION dots per inch, in 1/9144 inch (truncated toward zero).
constexpr std::int32_t ScaleOldLength(std::int32_t v, std::int32_t resolution) {
    return resolution > 0 ? std::int32_t(std::int64_t(v) * 9144 / resolution) : 0;
}

struct OldPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const OldPoint&) const = default;
};

class OldRecord {
public:
    // Binds READER (its header version is the file's version) and clears every field.
    void Init(RecordReader* reader);
    // Reads the header, then the body; answers the class byte.
    std::uint8_t Read(std::int32_t resolution);
    void ReadHeader(std::int32_t resolution);
    void ReadBody(std::int32_t resolution);

    // ---------------------------------------------------------------- derived values
    // The current barline kind of a "barl" record (1 for every other tag).
    int BarlineKind() const;
    // Value C has bits above its low four (the ending ends here).
    bool HasWideCount() const { return (valueC & ~0x0Fu) != 0; }
    // Value D consecutive bits from bit (value C & 15) - 1; 0 when that is 0.
    std::uint32_t EndingMask() const;
    std::uint32_t KindLow() const { return kind & 0x7F; }
    bool KindHighBit() const { return (kind & 0x80) != 0; }
    bool KindIs1() const { return kind == 1; }
    bool KindIs4() const { return kind == 4; }
    std::int32_t KindMinus1() const { return std::int32_t(kind) - 1; }
    // The voice: extra modulo 4 with the sign of extra (-1 stays -1).
    std::int32_t ExtraMod4() const { return extra % 4; }
    std::int32_t StepHigh() const { return step >> 8; }
    // The accidental byte of a trill: from the kind of a "tril", else param.
    std::int32_t TrillKind() const;
    std::uint32_t ValueC() const { return valueC; }
    bool IsPlainStem() const;
    bool IsStemFlag8() const;
    // The fermata of S8: 1 both low bits, 255 bit 1 alone, else 0.
    int S8Mark() const;
    // The chord marks of S4 to S9 over the defaults.
    StemArticulations Articulations() const;
    // The tuplet's number text from value E and value F.
    std::string TupletText() const;

    // ---------------------------------------------------------------- fields
    RecordReader* reader = nullptr;
    std::uint32_t tag = 0;
    std::uint8_t recordClass = 0;
    std::uint8_t subclass = 0;
    std::int32_t size = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    CGuitarChunkData chord;
    std::uint32_t kind = 0;
    std::int32_t wordA = 0;
    std::int32_t wordB = 0;
    std::uint32_t param = 0;
    std::uint32_t valueC = 0;
    std::uint32_t valueD = 0;
    std::int32_t step = 0;
    std::uint32_t s1 = 0, s2 = 0;
    std::int32_t extra = 0;
    std::int32_t valueE = 0, valueF = 0, valueG = 0;
    std::uint32_t s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0, s8 = 0, s9 = 0;
    std::uint32_t textRef = 0;
    std::uint32_t arpeggioExtra = 0;
    OldPoint p0, p1, p2, p3;

private:
    std::uint16_t Version() const;
};

// The two control points of a curve from (X0, Y0) to (X3, Y3); false (points untouched) when the
// ends are equal.
bool BezierControlPoints(std::int32_t x0, std::int32_t y0, std::int32_t x3, std::int32_t y3, bool tie,
                         OldPoint& first, OldPoint& second);
// The control points of the curve between the two ends: ENDS picks the end with the larger x as
// the start (else the smaller); FIRST always lies next to (X1, Y1).
bool CurveControlPoints(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, bool ends,
                        OldPoint& first, OldPoint& second, bool tie);

// The 132-byte old text style (integers least significant byte first) into STYLE.
void ReadOldTextStyle(RecordReader& reader, tagETextStyle& style);
// The block of files of version 275 and below that nothing reads.
void SkipOldBlock(RecordReader& reader);

}  // namespace ly
