// The NIFF import of bars and staff symbols: the barlines of a system's first staff split its
// line into bars; clefs, key and time signatures come before the notes, the other staff symbols
// after them.
#include <algorithm>
#include <cctype>
#include <climits>

#include "interchange/niff/chord_text.h"
#include "interchange/niff/niff_import.h"
#include "interchange/niff/niff_score_builder.h"
#include "platform/interaction.h"
#include "records/typetags.h"

namespace {

// Compared with the first fixed byte of a time slice. Every other value is handled as an event
// slice, placed relative to the last measure start.
constexpr std::uint32_t kMeasureStart = 1;
constexpr int kSmallSize = 38;

// Chunk type indexes of the reader's table.
enum ChunkType : int {
    kBarline = 4,
    kClef = 5,
    kTime = 6,
    kKeys = 7,
    kStem = 8,
    kTimeSlice = 10,
    kRest = 11,
    kRepeat = 19,
    kDynamic = 20,
    kHairpin = 21,
    kFingering = 25,
    kChordSymbol = 29,
    kText = 33,
    kTempo = 34,
    kPedal = 36,
    kOctave = 38,
    kGuitarGrid = 39,
};

// Barline style by the style bits of a group of barlines.
int BarlineStyle(int bits) {
    // The bits are those BuildBarColumns collects: 1 for a repeat sign before the barlines, 128
    // for one after them, and 2, 8, 32 (thin) or 4, 16, 64 (thick) for the first, second and third
    // line. Thin then thick is 2 + 16 = 18, style 3; with a repeat sign before it the sum is 19,
    // style 5. A sum without a case, such as 2 for one thin line, falls back to style 1.
    switch (bits) {
        case 10:
        case 12:
        case 20:
        case 42:
            return 2;
        case 18:
            return 3;
        case 138:
        case 140:
        case 148:
            return 4;
        case 11:
        case 19:
        case 21:
        case 149:
            return 5;
        case 133:
        case 139:
        case 179:
            return 6;
        default:
            return 1;
    }
}

// Jump kinds of the repeat signs' shapes (0: none).
int RepeatCode(int shape) {
    // Indexed by shape. Shape 10 gives 0 here because BuildBarColumns has already turned it into a
    // repeat bit of the barline style. Code 10, from shape 7, is no jump and gets its own branch
    // in ConvertRepeatSign.
    static constexpr int kCodes[22] = {0, 6, 8, 0, 0, 0, 0, 10, 0, 0, 0, 11, 3, 4, 0, 12, 7, 5, 8, 9, 1, 2};
    return shape >= 0 && shape < 22 ? kCodes[shape] : 0;
}

// Dynamics kinds of the dynamics' shapes (0: none); shape 20 is the kind the export writes as 20.
int DynamicCode(int shape) {
    // Indexed by shape. Codes 1 and 2 (shapes 16 to 19) become crescendo text in ConvertDynamic,
    // codes from 3 up become plain dynamics, and 0 makes nothing.
    static constexpr int kCodes[21] = {0, 13, 3, 4, 5, 6, 7, 8, 9, 10, 14, 0, 11, 12, 0, 15, 1, 1, 2, 2, 15};
    return shape >= 0 && shape < 21 ? kCodes[shape] : 0;
}

// Makes the text comparable with the lower-case tempo words. The casts to unsigned char are needed
// because isspace and tolower are undefined for negative char values. A text of blanks only comes
// back empty.
std::string TrimLower(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    std::string out = s.substr(a, b - a);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- barlines

int CNiffImport::BuildBarColumns(int slot) {
    // Walks on a cloned cursor so the caller's place in the system stays put. The clone has to be
    // closed on every way out once it exists.
    const int first = reader_.CloneCursor(slot);
    if (first < 0) return 1;
    reader_.SelectStaff(first, 0);
    std::vector<BarlineRecord> records;
    std::int32_t origin = 0, barX = 0;
    bool afterMeasureStart = false, startsAtFirstEvent = false;
    BarlineRecord group;
    int inGroup = 0;
    for (Ref c = reader_.NextObject(first, 0); c != CNiffRead::kNone; c = reader_.NextObject(first, 1)) {
        const int type = CNiffRead::ChunkTypeIndex(reader_.ChunkId(c));
        if (type == kTimeSlice) {
            CPoint at;
            // Barlines take their position from the time slice, so a slice without a placement
            // leaves nothing to build on: the error is reported and 0 returned before the score
            // gets any barline.
            if (!PlacementOf(c, at)) {
                reader_.CloseCursor(first);
                reader_.ReportError(CNiffRead::kNotEnoughGraphics);
                return 0;
            }
            if (reader_.GetFixed(c).U8(0) == kMeasureStart) {
                // Measure starts are placed relative to the previous one, so the origin adds up
                // along the staff. With starts at 0, 900 and 800 the third bar begins at 1700, and
                // an event slice at 300 in it lies at 2000.
                origin += at.x;
                barX = origin;
                afterMeasureStart = true;
            } else {
                barX = origin + at.x;
                // Only an event slice opens a new group. A measure start leaves the group open, so
                // barlines on both sides of it merge into one record that keeps the position of
                // the first.
                group = BarlineRecord();
                inGroup = 0;
                // True once a bar's first event lies exactly on its measure start, which leaves no
                // room between the two for a barline. The positions are then recomputed by
                // RealignBarlines.
                if (afterMeasureStart && at.x == 0) startsAtFirstEvent = true;
                afterMeasureStart = false;
            }
        } else if (type == kBarline) {
            if (inGroup == 0) {
                // The record is a copy of the group, so a repeat bit set before the first barline
                // is carried along. From here on the style bits go into the record itself.
                group.x = barX;
                records.push_back(group);
            }
            const bool thick = reader_.GetFixed(c).U8(0) == 2;
            static constexpr int kThin[3] = {2, 8, 32}, kThick[3] = {4, 16, 64};
            // Each line's bit depends on its place in the group: thick then thin gives 4 + 8 = 12,
            // thin then thick 2 + 16 = 18. Lines after the third add no bit.
            if (inGroup < 3) records.back().style |= thick ? kThick[inGroup] : kThin[inGroup];
            ++inGroup;
        } else if (type == kRepeat && reader_.GetFixed(c).U16(0) == 10) {
            // The side of the repeat sign follows from the order of the chunks: before the group's
            // first barline it sets bit 1, after it bit 128.
            if (inGroup == 0)
                group.style |= 1;
            else
                records.back().style |= 128;
        }
    }
    if (records.size() > 1 && startsAtFirstEvent) RealignBarlines(slot, records);
    builder_->SetCurrentStaff(PartStaffOf(first));
    // LineX works through mapping_, so the mapping has to be set before any barline is inserted,
    // and while the cursor it is made from is still open.
    const bool mapped = MakeMapping(first);
    reader_.CloseCursor(first);
    if (!mapped) return 1;
    for (const BarlineRecord& r : records)
        builder_->SetBarlineStyle(builder_->InsertBarline(LineX(r.x)), BarlineStyle(r.style));
    return 1;
}

void CNiffImport::RealignBarlines(int slot, std::vector<BarlineRecord>& records) {
    // The last barline has no following measure start to measure against and keeps its position.
    // The caller makes sure there are at least two records, as an empty list would wrap this
    // count.
    const std::size_t n = records.size() - 1;
    // For each barline, the furthest last event before it and the nearest measure start after it,
    // taken over all staves of the system so that one position suits them all.
    std::vector<std::int32_t> latest(n, 0), earliest(n, INT32_MAX);
    const int walk = reader_.CloneCursor(slot);
    if (walk < 0) return;
    reader_.SelectStaff(walk, CNiffRead::kReset);
    while (reader_.SelectStaff(walk, CNiffRead::kNext) >= 0) {
        std::int32_t origin = 0, sliceX = 0, lastEvent = 0;
        int starts = 0;
        for (Ref c = reader_.NextObject(walk, 0); c != CNiffRead::kNone; c = reader_.NextObject(walk, 1)) {
            const int type = CNiffRead::ChunkTypeIndex(reader_.ChunkId(c));
            // Only stems and rests count as events. Clefs, signatures and other symbols at the end
            // of a bar don't push the barline to the right.
            if (type == kStem || type == kRest) lastEvent = sliceX;
            if (type != kTimeSlice) continue;
            CPoint at;
            PlacementOf(c, at);
            sliceX = origin + at.x;
            if (reader_.GetFixed(c).U8(0) != kMeasureStart) continue;
            origin = sliceX;
            // Every measure start after the staff's first closes the next barline's measure.
            if (starts++ == 0) continue;
            // The count has already been raised, so the second measure start has starts == 2 and
            // belongs to barline 0, the third to barline 1.
            const std::size_t k = std::size_t(starts - 2);
            if (k >= n) continue;
            latest[k] = std::max(latest[k], lastEvent);
            earliest[k] = std::min(earliest[k], origin);
        }
    }
    reader_.CloseCursor(walk);
    // Puts the barline halfway between the two limits: a last event at 400 and a next bar at 440
    // give 420. The sum is taken in 64 bits so it can't overflow. A barline for which no staff had
    // a following measure start is left where it was.
    for (std::size_t k = 0; k < n; ++k)
        if (earliest[k] != INT32_MAX)
            records[k].x = std::int32_t((std::int64_t(earliest[k]) + latest[k]) >> 1);
}

// ---------------------------------------------------------------- clefs and signatures

void CNiffImport::ConvertStaffSigns(int slot) {
    std::int32_t origin = 0, sliceX = 0;
    // Half the staff height, in the file's units, serves as the distance for signs that come
    // without a placement of their own.
    const std::int32_t half = reader_.GetStaffRect(slot).Height() / 2;
    Ref previous = CNiffRead::kNone;
    for (Ref c = reader_.NextObject(slot, 0); c != CNiffRead::kNone;
         previous = c, c = reader_.NextObject(slot, 1)) {
        const int type = CNiffRead::ChunkTypeIndex(reader_.ChunkId(c));
        CPoint at;
        const bool placed = PlacementOf(c, at);
        if (type == kTimeSlice) {
            sliceX = origin + at.x;
            if (reader_.GetFixed(c).U8(0) == kMeasureStart) origin = sliceX;
        } else if (type == kClef) {
            // An unplaced clef stands in front of its time slice, except at the very start of the
            // line, where it goes in by half a staff height. With half = 40, a clef at slice 200
            // lands at 160 and one at slice 0 at 40. Unplaced key and time signatures go after
            // their slice instead.
            ConvertClef(c, sliceX, placed ? sliceX + at.x : sliceX == 0 ? half : sliceX - half);
        } else if (type == kKeys) {
            // An empty key right after a clef change inside a bar stands beside the clef; the key
            // in force goes on.
            const bool besideClef = CNiffRead::ChunkTypeIndex(reader_.ChunkId(previous)) == kClef &&
                                    reader_.HasTag(previous, kSmallSize) && reader_.GetFixed(c).U8(0) == 0;
            if (!besideClef) ConvertKeySignature(c, placed ? sliceX + at.x : sliceX + half);
        } else if (type == kTime) {
            ConvertTimeSignature(c, placed ? sliceX + at.x : sliceX + half);
        }
    }
}

void CNiffImport::ConvertClef(Ref chunk, std::int32_t, std::int32_t x) {
    const CNiffRead::Fixed f = reader_.GetFixed(chunk);
    if (f.size < 3) return;
    const std::uint32_t shape = f.U8(0), step = f.U8(1), octave = f.U8(2);
    int kind = 0;
    // The octave field picks a variant of the first two shapes, and any value other than 1 or 2
    // gives the plain kind. For shape 3 the staff step decides instead: 2 gives kind 3, 4 gives
    // kind 4, the rest kind 5.
    switch (shape) {
        case 1:
            kind = octave == 1 ? 6 : octave == 2 ? 7 : 1;
            break;
        case 2:
            kind = octave == 1 ? 8 : octave == 2 ? 9 : 2;
            break;
        case 3:
            kind = step == 2 ? 3 : step == 4 ? 4 : 5;
            break;
        case 4:
            kind = 10;
            break;
        default:
            // Other shapes have no clef of the score.
            return;
    }
    builder_->CreateClef(LineX(x), kind, IsHidden(chunk));
}

void CNiffImport::ConvertKeySignature(Ref chunk, std::int32_t x) {
    const CNiffRead::Fixed f = reader_.GetFixed(chunk);
    if (f.size < 1) return;
    // Read as a signed byte, so bytes from 128 up are negative and make no signature.
    const int value = f.S8(0);
    if (value < 0) return;
    // One number holds both kinds of key: 0 to 7 is passed on as the count with 128, larger values
    // have 7 taken off and go with 32. A value of 3 becomes (128, 3) and 10 becomes (32, 3).
    if (value > 7)
        builder_->CreateKeySignature(LineX(x), 32, value - 7);
    else
        builder_->CreateKeySignature(LineX(x), 128, value);
}

void CNiffImport::ConvertTimeSignature(Ref chunk, std::int32_t x) {
    const CNiffRead::Fixed f = reader_.GetFixed(chunk);
    if (f.size < 2) return;
    int top = int(f.U8(0)), bottom = int(f.U8(1));
    // The symbols: common time and cut time.
    if (top == 255) {
        top = 4;
        bottom = 0;
    } else if (top == 254) {
        top = 2;
        bottom = 0;
    }
    // A bottom of 0 tells the builder that a symbol was meant, so 4 over 0 differs from a written
    // 4 over 4.
    builder_->CreateTimeSignature(LineX(x), top, bottom);
}

// ---------------------------------------------------------------- the other staff symbols

void CNiffImport::ConvertStaffSymbols(int slot) {
    std::int32_t origin = 0;
    CPoint slice;
    // Kept across time slices, because a chord symbol anchored to a guitar grid refers to the grid
    // converted last before it.
    CGuitarChordChunk* lastGrid = nullptr;
    for (Ref c = reader_.NextObject(slot, 0); c != CNiffRead::kNone; c = reader_.NextObject(slot, 1)) {
        if (CNiffRead::ChunkTypeIndex(reader_.ChunkId(c)) == kTimeSlice) {
            CPoint at;
            // A slice without placement leaves the point at (0, 0) and so falls on the current
            // measure start.
            PlacementOf(c, at);
            slice = CPoint(origin + at.x, at.y);
            if (reader_.GetFixed(c).U8(0) == kMeasureStart) origin = slice.x;
            continue;
        }
        ConvertSymbol(c, slice, lastGrid);
    }
}

void CNiffImport::ConvertSymbol(Ref c, const CPoint& slice, CGuitarChordChunk*& lastGrid) {
    const int type = CNiffRead::ChunkTypeIndex(reader_.ChunkId(c));
    const CNiffRead::Fixed f = reader_.GetFixed(c);
    CPoint at;
    const bool placed = PlacementOf(c, at);
    // The offset is added in the file's units and the sum mapped once. An unplaced symbol gets its
    // slice's position; kinds that can't do with that test for a placement below.
    const std::int32_t x = LineX(slice.x + at.x);
    const bool hidden = IsHidden(c);
    switch (type) {
        case kRest:
            // Only rest shape 14 is taken in this pass, as a breath mark; other rest shapes make
            // nothing here.
            if (f.size >= 1 && f.U8(0) == 14 && placed) builder_->CreateBreath(x, hidden);
            break;
        case kRepeat:
            if (f.size >= 2) ConvertRepeatSign(c, x, hidden);
            break;
        case kDynamic:
            if (f.size >= 1) ConvertDynamic(c, x, hidden);
            break;
        case kHairpin: {
            const Ref width = reader_.FindTag(c, 48);
            // The width is relative to the hairpin's own start, so it is added before mapping and
            // both ends go through the same scale. Without a width there is no right end, and the
            // hairpin is dropped.
            if (f.size >= 1 && placed && width != CNiffRead::kNone && reader_.HasTag(c, 17))
                builder_->CreateHairpin(x, LineX(slice.x + at.x + reader_.TagS16(width)),
                                        f.U8(0) == 1 ? 2 : 1, hidden);
            break;
        }
        case kFingering: {
            const Ref anchor = reader_.FindTag(c, 3);
            const int finger = int(f.U8(0));
            // Accepted only when anchored to a time slice and numbered 1 to 10.
            if (f.size >= 1 && placed && anchor != CNiffRead::kNone &&
                reader_.TagId(anchor) == MakeTypeTag("tmsl") && finger >= 1 && finger <= 10)
                builder_->CreateFingering(x, finger, hidden);
            break;
        }
        case kChordSymbol:
            if (f.size >= reader_.OffsetWidth()) ConvertChordSymbol(c, x, lastGrid, hidden);
            break;
        case kText:
            if (f.size >= reader_.OffsetWidth()) ConvertText(c, x, placed, hidden);
            break;
        case kTempo:
            // The fixed part has to hold the text offset and three 16-bit numbers after it, hence
            // the 6 bytes.
            if (f.size >= reader_.OffsetWidth() + 6) ConvertTempo(c, x, hidden);
            break;
        case kPedal:
            if (f.size >= 1 && (f.U8(0) == 1 || f.U8(0) == 2))
                builder_->CreatePedal(x, f.U8(0) == 1 ? 1 : 0, hidden);
            break;
        case kOctave: {
            const Ref width = reader_.FindTag(c, 48);
            if (f.size >= 2 && placed && width != CNiffRead::kNone && f.U8(0) != 0)
                builder_->CreateOctaveSign(x, LineX(slice.x + at.x + reader_.TagS16(width)),
                                           f.U8(1) == 1 ? 5 : 6, hidden);
            break;
        }
        case kGuitarGrid:
            if (f.size >= 2 + reader_.OffsetWidth()) lastGrid = ConvertGuitarGrid(c, x, hidden);
            break;
        default:
            break;
    }
}

void CNiffImport::ConvertRepeatSign(Ref chunk, std::int32_t x, bool hidden) {
    const std::uint32_t shape = reader_.GetFixed(chunk).U16(0);
    const int code = shape < 22 ? RepeatCode(int(shape)) : 0;
    if (code == 0) return;
    if (code == 10)
        builder_->SetRepeatLast(x);
    else
        builder_->CreateJump(x, code, hidden);
}

void CNiffImport::ConvertDynamic(Ref chunk, std::int32_t x, bool hidden) {
    const int code = DynamicCode(int(reader_.GetFixed(chunk).U8(0)));
    if (code == 1 || code == 2)
        builder_->CreateCrescendoText(x, code, hidden);
    else if (code >= 3)
        builder_->CreateDynamic(x, code, hidden);
}

void CNiffImport::ConvertText(Ref chunk, std::int32_t x, bool placed, bool hidden) {
    const std::string text = reader_.GetStringAt(reader_.GetFixed(chunk), 0);
    // Comes before the tests for hidden and empty text, since a staff name is stored and not drawn
    // at a position.
    if (reader_.HasTag(chunk, 41)) {
        builder_->SetStaffName(text);
        return;
    }
    if ((!placed && hidden) || text.empty()) return;
    int style = 0;
    if (const Ref font = reader_.FindTag(chunk, 13); font != CNiffRead::kNone) {
        // The cast turns a negative index into a large one, which then fails the range test, so
        // the style stays 0.
        const std::uint32_t index = std::uint16_t(reader_.TagS16(font));
        if (index < fonts_.size()) style = fonts_[index];
    }
    builder_->CreateText(x, text, style, hidden);
}

void CNiffImport::ConvertTempo(Ref chunk, std::int32_t x, bool hidden) {
    const CNiffRead::Fixed f = reader_.GetFixed(chunk);
    const std::size_t w = reader_.OffsetWidth();
    const std::int64_t offset = reader_.GetOffsetAt(f, 0);
    // A negative offset means the tempo has no text, and only then are the numbers used. A text
    // that matches nothing in the lists makes no tempo mark at all.
    if (offset >= 0) {
        const std::string text = TrimLower(reader_.GetString(offset));
        static const char* const kWords[] = {"lento",      "largo",  "adagio",      "andante", "allegro",
                                             "allegretto", "presto", "prestissimo", "a tempo"};
        // The kind is the place in the list counted from 1, so "lento" is 1 and "a tempo" is 9.
        // Reordering the words would change the imported tempo.
        for (int i = 0; i < 9; ++i)
            if (text == kWords[i]) {
                builder_->CreateTempoWord(x, i + 1, hidden);
                return;
            }
        const struct {
            const char* text;
            int kind;
        } kChanges[] = {{"rit.", 9}, {"ritenuto", 9}, {"accel.", 3}, {"accelerando", 3}, {"decel.", 4}};
        for (const auto& change : kChanges)
            if (text == change.text) {
                builder_->CreateTempoChange(x, change.kind, hidden);
                return;
            }
        return;
    }
    const std::int32_t numerator = f.S16(w), denominator = f.S16(w + 2), bpm = f.S16(w + 4);
    // Beats per minute outside 30 to 200 are dropped, as is a zero in any of the three numbers.
    if (numerator == 0 || denominator == 0 || bpm == 0 || bpm < 30 || bpm > 200) return;
    int value = 0;
    bool dotted = false;
    if (numerator == 1 && denominator == 8) value = 5;
    if (numerator == 1 && denominator == 4) value = 4;
    if (numerator == 1 && denominator == 2) value = 3;
    // Three eighths are a dotted quarter: 3/8 at 80 gives the quarter value 4 with the dot set.
    // Fractions other than the four tested leave the value at 0 and make no mark.
    if (numerator == 3 && denominator == 8) {
        value = 4;
        dotted = true;
    }
    if (value) builder_->CreateMetronome(x, value, dotted, bpm, hidden);
}

void CNiffImport::ConvertChordSymbol(Ref chunk, std::int32_t x, CGuitarChordChunk* lastGrid, bool hidden) {
    const ChordText text = ChordText::Parse(reader_.GetStringAt(reader_.GetFixed(chunk), 0));
    const Ref anchor = reader_.FindTag(chunk, 3);
    if (anchor == CNiffRead::kNone) return;
    const std::uint32_t to = reader_.TagId(anchor);
    // The anchor decides the target: a symbol tied to a grid labels that chord, one tied to a time
    // slice gets a chord of its own. Other anchors make nothing.
    if (to == MakeTypeTag("gtgr")) {
        if (lastGrid) builder_->SetGuitarChord(lastGrid, &text, 0, nullptr);
    } else if (to == MakeTypeTag("tmsl")) {
        builder_->SetGuitarChord(builder_->CreateGuitarChord(x, hidden), &text, 0, nullptr);
    }
}

CGuitarChordChunk* CNiffImport::ConvertGuitarGrid(Ref chunk, std::int32_t x, bool hidden) {
    const CNiffRead::Fixed f = reader_.GetFixed(chunk);
    const int rows = int(f.U8(0));
    // Capped at the 16 entries of the list below; a text shorter than the string count leaves the
    // remaining entries 0.
    const int strings = std::min<int>(16, int(f.U8(1)));
    const std::string text = reader_.GetStringAt(f, 2);
    std::vector<std::uint16_t> entries(16, 0);
    for (int i = 0; i < strings && i < int(text.size()); ++i) {
        const int c = static_cast<unsigned char>(text[std::size_t(i)]);
        if (c == '0') continue;
        // Each character stands for one string. '0' keeps the entry 0, '9' sets the mark 0x10
        // alone, and other digits add their number to it, so '3' gives 0x13.
        entries[std::size_t(i)] = c == '9' ? 0x10 : std::uint16_t(0x10 | std::uint8_t(c - 48));
    }
    CGuitarChordChunk* chord = builder_->CreateGuitarChord(x, hidden);
    // Rows and strings share one byte, the strings in the upper half: 5 rows and 6 strings give 5
    // + 96 = 101.
    builder_->SetGuitarChord(chord, nullptr, std::uint8_t(rows | (strings * 16)), &entries);
    return chord;
}
