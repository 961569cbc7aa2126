/*
 * Writes the marks of a score as MusicXML direction, harmony and barline elements.
 * WriteMeasureSymbol picks a writer by the chunk's type tag, and WriteAs confirms the chunk's
 * class before that writer sees it. Staff marks share WriteFramedDirection, which puts placement,
 * direction-type and staff around the content handed to it. Hairpins and octave lines also use
 * number tables in the Context, so a start and its stop must pass through the same Context, start
 * first. WriteBarline handles one edge of a bar per call. Output goes straight to the XML writer,
 * so the order of calls is the order in the document.
 */
#include "interchange/musicxml/musicxml_directions.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "interchange/musicxml/musicxml_notes.h"
#include "records/typetags.h"
#include "score/barline.h"
#include "score/score.h"
#include "score/textstyle.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/guitar_chord.h"
#include "symbols/long_chunk.h"
#include "symbols/marks.h"
#include "symbols/octave_line.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"

namespace musicxml {

namespace {

// Placement words up to this value (read signed) lie below the staff.
constexpr std::int32_t kHighestBelow = 0x08800600;

// The side of a direction: positive below, negative above.
int SideOf(std::uint32_t placement) { return std::int32_t(placement) <= kHighestBelow ? 1 : -1; }

// Begins "direction" with its placement (none for SIDE 0) and closes its start tag.
void WriteDirection(CXmlWriter& w, int side) {
    // The flags of BeginElement tell whether the element is empty and whether attributes follow.
    // With attributes the start tag stays open until CloseStartTag; an element begun as empty gets
    // no EndElement.
    w.BeginElement("direction", false, side != 0);
    if (side == 0) return;
    w.WriteAttribute("placement", side > 0 ? "below" : "above");
    w.CloseStartTag();
}

// Staff indexes count from 0 and MusicXML staves from 1, so index 0 is written as 1. A negative
// index leaves the element out.
void WriteDirectionStaff(CXmlWriter& w, int staff) {
    if (staff >= 0) w.WriteIntElement("staff", staff + 1);
}

// The frame of a direction: its placement, one direction-type filled by CONTENT, the staff.
template <class Content>
void WriteFramedDirection(CXmlWriter& w, std::uint32_t placement, int staff, Content content) {
    // SideOf reads the word as signed: 0x08800600 is still below, 0x08800601 is above, and a word
    // with its top bit set is negative and so below.
    WriteDirection(w, SideOf(placement));
    w.BeginElement("direction-type", false, false);
    // CONTENT must end each non-empty element it begins, because the next EndElement is meant for
    // direction-type.
    content();
    w.EndElement();
    // The schema puts staff after direction-type, so it can only be written once the content is
    // closed.
    WriteDirectionStaff(w, staff);
    w.EndElement();
}

void WriteBoldWords(CXmlWriter& w, std::string_view text) {
    w.BeginElement("words", false, true);
    w.WriteAttribute("font-weight", "bold");
    w.CloseStartTag();
    w.WriteText(text);
    w.EndElement();
}

void WriteRehearsal(CXmlWriter& w, const CRehearsalChunk& mark, int staff) {
    WriteFramedDirection(w, mark.GetPlacement(), staff, [&] {
        w.BeginElement("rehearsal", false, true);
        w.WriteAttribute("enclosure", "circle");
        w.CloseStartTag();
        // Kinds count from 0 and the printed marks from 1: kind 0 appears as a circled 1.
        w.WriteIntText(mark.GetKind() + 1);
        w.EndElement();
    });
}

void WriteDynamics(CXmlWriter& w, const CDynaSymbolChunk& mark, int staff) {
    static const char* const kNames[16] = {nullptr, nullptr, nullptr, "ppp", "pp",  "p",    "mp",   "mf",
                                           "f",     "ff",    "fff",   "sf",  "sfz", "pppp", "ffff", "fp"};
    const std::int32_t kind = mark.GetKind();
    WriteFramedDirection(w, mark.GetPlacement(), staff, [&] {
        w.BeginElement("dynamics", false, false);
        // The kind is the index into the names, so 7 gives "mf". Kinds 0 to 2 and those outside
        // 0..15 have no name and leave the dynamics element empty.
        if (kind >= 0 && kind < 16 && kNames[kind]) w.BeginElement(kNames[kind], true, false);
        w.EndElement();
    });
}

void WritePedal(CXmlWriter& w, const CPedalChunk& mark, int staff) {
    WriteFramedDirection(w, mark.GetPlacement(), staff, [&] {
        w.BeginElement("pedal", false, true);
        // Kind 0 is the release; any other kind counts as pressing the pedal.
        w.WriteAttribute("type", mark.GetKind() != 0 ? "start" : "stop");
        w.CloseStartTag();
        w.EndElement();
    });
}

void WriteTempoWords(CXmlWriter& w, const CTempoSymbolChunk& mark, int staff) {
    static const char* const kWords[10] = {"",        "Lento",      "Largo",  "Adagio",      "Andante",
                                           "Allegro", "Allegretto", "Presto", "Prestissimo", "a tempo"};
    std::string text = mark.GetText();
    const std::int32_t kind = mark.GetKind();
    // The mark's own text wins over the standard word. Kind 5 without text becomes "Allegro"; kind
    // 0 or one above 9 without text leaves the words empty.
    if (text.empty() && kind >= 1 && kind <= 9) text = kWords[kind];
    WriteFramedDirection(w, mark.GetPlacement(), staff, [&] { WriteBoldWords(w, text); });
}

void WriteExpression(CXmlWriter& w, const CExpressionChunk& mark, int staff) {
    WriteFramedDirection(w, mark.GetPlacement(), staff, [&] { WriteBoldWords(w, mark.GetText()); });
}

void WriteMetronome(CXmlWriter& w, const CTempoMarkChunk& mark, int staff) {
    std::int32_t unit = 0, dots = 0, bpm = 0;
    mark.GetTempo(unit, dots, bpm);
    // Beat unit 0 is a quarter; a metronome needs a beat unit, so another one writes nothing.
    if (unit == 0) unit = 4;
    // Checked before the frame is begun, so a rejected unit leaves no direction without content
    // behind.
    if (unit < 1 || unit > 9) return;
    WriteFramedDirection(w, mark.GetPlacement(), staff, [&] {
        w.BeginElement("metronome", false, false);
        WriteNoteType(w, "beat-unit", unit);
        // One empty element per dot, directly after the beat unit it lengthens and before the
        // tempo, as the schema orders them. A dotted quarter gives one.
        for (std::int32_t i = 0; i < dots; ++i) w.BeginElement("beat-unit-dot", true, false);
        w.WriteIntElement("per-minute", bpm);
        w.EndElement();
    });
}

// "#RRGGBB" of a colour value 0x00BBGGRR.
std::string ColourText(std::uint32_t colour) {
    // Seven characters and the terminator fill the buffer exactly. Red is the lowest byte, so
    // 0x000080FF becomes "#FF8000"; the top byte is ignored.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", unsigned(colour & 0xFF), unsigned((colour >> 8) & 0xFF),
                  unsigned((colour >> 16) & 0xFF));
    return text;
}

void WriteTextWords(CXmlWriter& w, const CScore& score, const CTextChunk& mark, int staff) {
    const TextBlock& block = mark.GetTextBlock();
    const CETextStyleMgr& styles = score.GetTextStyles();
    // A bad style index throws before the direction is begun, so no element of this text is left
    // open when the exception passes to the caller.
    if (block.styleIndex < 0 || block.styleIndex >= styles.GetSize())
        throw std::invalid_argument("text style " + std::to_string(block.styleIndex) +
                                    " is not in the score");
    const tagETextStyle& style = styles.GetAt(block.styleIndex);
    WriteFramedDirection(w, mark.GetPlacement(), staff, [&] {
        w.BeginElement("words", false, true);
        w.WriteAttribute("font-family", style.GetFaceName());
        w.WriteAttribute("font-style", style.font.lfItalic ? "italic" : "normal");
        // A font height may be negative, which in a Windows font record asks for character height
        // instead of cell height; only its size is written.
        w.WriteIntAttribute("font-size", std::abs(style.font.lfHeight));
        // 700 is the Windows weight for bold, so semi-bold at 600 is written as normal.
        w.WriteAttribute("font-weight", style.font.lfWeight >= 700 ? "bold" : "normal");
        w.WriteAttribute("color", ColourText(style.color));
        w.CloseStartTag();
        // The lines share one words element with a line feed between them and none after the last,
        // so they stay a single text block.
        for (std::size_t i = 0; i < block.lines.size(); ++i) {
            if (i > 0) w.WriteText("\n");
            w.WriteText(block.lines[i]);
        }
        w.EndElement();
    });
}

// Wedges from hairpins and octave shifts from octave lines: a start takes a number of its kind, a
// stop gives it back; nothing is written without a number.
void WriteWedge(Context& ctx, const CLongChunkData& hairpin, bool start, int staff) {
    const std::uint32_t id = hairpin.GetObjectId();
    // The object id ties the two ends together: the stop finds the slot that its start took. With
    // six hairpins open a seventh gets 0 and is not written; its stop then finds no slot and is
    // left out too, so no lone stop appears.
    const int number = start ? ctx.wedges.Acquire(id) : ctx.wedges.Release(id);
    if (number == 0) return;
    CXmlWriter& w = ctx.writer;
    // For these records the base pitch field is read as the placement word, and SideOf turns it
    // into above or below.
    WriteFramedDirection(w, std::uint32_t(hairpin.GetBasePitch()), staff, [&] {
        w.BeginElement("wedge", true, true);
        // The direction of the hairpin matters only at its start; any kind other than crescendo is
        // written as diminuendo.
        w.WriteAttribute("type", !start                                                ? "stop"
                                 : hairpin.GetKind() == CDynamicsChunkData::kCrescendo ? "crescendo"
                                                                                       : "diminuendo");
        w.WriteIntAttribute("number", number);
        w.CloseStartTag();
    });
}

void WriteOctaveShift(Context& ctx, const CLongChunkData& line, bool start, int staff) {
    const std::uint32_t id = line.GetObjectId();
    // Octave lines have their own table, so an octave line and a hairpin can both hold number 1 at
    // the same time.
    const int number = start ? ctx.octaveShifts.Acquire(id) : ctx.octaveShifts.Release(id);
    if (number == 0) return;
    CXmlWriter& w = ctx.writer;
    WriteFramedDirection(w, std::uint32_t(line.GetBasePitch()), staff, [&] {
        w.BeginElement("octave-shift", true, true);
        // MusicXML names the shift by how the written notes move from the sounding ones. Notes
        // under an alta line are written lower than they sound, hence "down", and the other kinds
        // give "up".
        w.WriteAttribute("type", !start ? "stop" : line.GetKind() == CAll8ChunkData::kAlta ? "down" : "up");
        w.WriteIntAttribute("number", number);
        w.CloseStartTag();
    });
}

// ---------------------------------------------------------------- harmony

// The step letter of a root or bass byte; none for a byte without a letter.
const char* StepLetter(std::uint8_t value) {
    static const char* const kLetters[7] = {"C", "D", "E", "F", "G", "A", "B"};
    const int step = value & CGuitarChunkData::kLetterMask;
    // Letters count from 1, so 1 is C and 7 is B; the remainder keeps the index inside the table,
    // taking 8 back to C.
    return step == 0 ? nullptr : kLetters[(step - 1) % 7];
}

// +1, -1 or 0 from the accidental bits of a root or bass byte.
int Alteration(std::uint8_t value) {
    // Both bits together count as no alteration, just like neither, and WritePitchOf then omits
    // the alter element.
    const int bits = value & (CGuitarChunkData::kSharp | CGuitarChunkData::kFlat);
    return bits == CGuitarChunkData::kSharp ? 1 : bits == CGuitarChunkData::kFlat ? -1 : 0;
}

void WritePitchOf(CXmlWriter& w, const char* element, const char* step, const char* alter,
                  std::uint8_t value) {
    w.BeginElement(element, false, false);
    // The byte must have a letter, since StepLetter answers null otherwise; WriteHarmony tests
    // both root and bass before coming here.
    w.WriteTextElement(step, StepLetter(value));
    if (const int a = Alteration(value)) w.WriteIntElement(alter, a);
    w.EndElement();
}

// A fixed-size text field of the chord record, up to its terminator.
std::string Field(const char* text, std::size_t size) {
    // A text that fills the whole field has no terminator, so the size must be tested before the
    // character is read.
    std::size_t n = 0;
    while (n < size && text[n]) ++n;
    return std::string(text, n);
}

// The chord kind by quality text and extension. A chord without a quality ("C7") is a dominant
// chord; the major spellings ("maj", "ma", "M") keep the major column.
std::string_view HarmonyKind(const std::string& quality, const std::string& extension) {
    // The order of the columns is the order of the five names in each row below; change them
    // together.
    enum Column { kMajor, kMinor, kDiminished, kAugmented, kPlain };
    struct Row {
        const char* extension;
        const char* kinds[5];
    };
    static const Row kRows[] = {
        {"6", {"major-sixth", "minor-sixth", "major", "major", "major-sixth"}},
        {"7", {"major-seventh", "minor-seventh", "diminished-seventh", "augmented-seventh", "dominant"}},
        {"9", {"major-ninth", "minor-ninth", "major", "major", "dominant-ninth"}},
        {"11", {"major-11th", "minor-11th", "major", "major", "dominant-11th"}},
        {"13", {"major-13th", "minor-13th", "major", "major", "dominant-13th"}},
    };
    static const Row kOther = {"", {"major", "minor", "diminished", "augmented", "major"}};
    // The quality is normalized first, so the comparisons need only one spelling each. Any text
    // other than these, the major spellings included, ends in the major column.
    const std::string q = NormalizeChordQuality(quality, true);
    const Column column = q.empty()    ? kPlain
                          : q == "min" ? kMinor
                          : q == "dim" ? kDiminished
                          : q == "aug" ? kAugmented
                                       : kMajor;
    // The extension must match a row exactly. "min" with "7" gives "minor-seventh" and an empty
    // quality with "9" gives "dominant-ninth", while "min" with an unlisted extension falls
    // through to plain "minor".
    for (const Row& row : kRows)
        if (extension == row.extension) return row.kinds[column];
    return kOther.kinds[column];
}

// The fret diagram: its size, the fret at its top and one frame-note per played string (a
// muted or unmarked string has none). Nothing without a played string.
void WriteFrame(CXmlWriter& w, const CGuitarChunkData& record) {
    const int strings = record.GetStringCount();
    bool played = false;
    // A frame must hold at least one frame-note by the schema, so this pass looks for a played
    // string before anything is written.
    for (int i = 0; i < strings; ++i)
        played |= (record.strings[i] & CGuitarChunkData::kMarkMask) == CGuitarChunkData::kMarkPlayed;
    if (!played) return;
    // The low nibble counts fret lines, one more than the frets; 0 is drawn as five lines.
    const int lines = record.GetLineCount() ? record.GetLineCount() : 5;
    const int top = record.baseFret & 0x0F;
    // Stored frets count from the top of the diagram. With top fret 5 the offset is 4, so a stored
    // 1 is written as fret 5; tops 0 and 1 both mean the nut and shift nothing.
    const int offset = top > 1 ? top - 1 : 0;
    w.BeginElement("frame", false, false);
    w.WriteIntElement("frame-strings", strings);
    w.WriteIntElement("frame-frets", lines - 1);
    if (top > 1) w.WriteIntElement("first-fret", top);
    for (int i = 0; i < strings; ++i) {
        const std::uint16_t entry = record.strings[i];
        if ((entry & CGuitarChunkData::kMarkMask) != CGuitarChunkData::kMarkPlayed) continue;
        const int fret = entry & CGuitarChunkData::kFretMask;
        w.BeginElement("frame-note", false, false);
        // MusicXML numbers strings from the highest, the reverse of the record: of six strings,
        // index 0 becomes string 6 and index 5 becomes string 1.
        w.WriteIntElement("string", strings - i);
        // Fret 0 is an open string and stays 0 wherever the diagram begins.
        w.WriteIntElement("fret", fret != 0 ? fret + offset : 0);
        w.EndElement();
    }
    w.EndElement();
}

// ---------------------------------------------------------------- barlines

// "1, 2, 5" for the bits 0, 1 and 4 of MASK.
std::string EndingNumberList(std::uint32_t mask) {
    std::string list;
    for (int i = 0; i < 32; ++i) {
        // The shifted 1 is unsigned so that bit 31 can be tested without overflowing a signed int.
        if (!(mask & (std::uint32_t(1) << i))) continue;
        if (!list.empty()) list += ", ";
        list += std::to_string(i + 1);
    }
    return list;
}

void WriteEnding(CXmlWriter& w, std::uint32_t mask, const char* type) {
    w.BeginElement("ending", false, true);
    w.WriteAttribute("number", EndingNumberList(mask));
    w.WriteAttribute("type", type);
    w.CloseStartTag();
    w.EndElement();
}

void WriteRepeat(CXmlWriter& w, const char* direction) {
    w.BeginElement("repeat", true, true);
    w.WriteAttribute("direction", direction);
    w.CloseStartTag();
}

// A direction above the staff of one sign or words, with no staff element.
template <class Content>
void WriteSignDirection(CXmlWriter& w, Content content) {
    // The side is passed directly as above, because these signs take no placement word through
    // SideOf.
    WriteDirection(w, -1);
    w.BeginElement("direction-type", false, false);
    content();
    w.EndElement();
    w.EndElement();
}

// The coda and segno signs the barline carries.
void WriteSigns(CXmlWriter& w, const CBarlineChunk& barline) {
    // The two tests are independent: a barline with both signs gets two directions, the coda
    // first.
    if (barline.HasJump(CJumpChunk::kCoda))
        WriteSignDirection(w, [&] { w.BeginElement("coda", true, false); });
    if (barline.HasJump(CJumpChunk::kSegnoSign))
        WriteSignDirection(w, [&] { w.BeginElement("segno", true, false); });
}

// Calls WRITE with CHUNK as a MARK; false when it is none.
template <class Mark, class Write>
bool WriteAs(const CMeasureChunk& chunk, Write write) {
    // The tag alone is not relied on: a chunk of another class gives false, as an unknown tag
    // does. True means that the class matched, not that something was written.
    const auto* mark = dynamic_cast<const Mark*>(&chunk);
    if (mark) write(*mark);
    return mark != nullptr;
}

}  // namespace

void WriteHarmony(CXmlWriter& w, const CGuitarChordChunk& chord) {
    const CGuitarChunkData& record = chord.GetRecord();
    // An empty chord has no root to name.
    if (!StepLetter(record.root)) return;
    // Root, kind, bass and frame follow in the order that the schema fixes.
    w.BeginElement("harmony", false, false);
    WritePitchOf(w, "root", "root-step", "root-alter", record.root);
    w.WriteTextElement("kind", HarmonyKind(Field(record.quality, sizeof record.quality),
                                           Field(record.extension, sizeof record.extension)));
    // The bass is optional: only a chord with a bass letter, such as C over G, gets this element.
    if (StepLetter(record.bass)) WritePitchOf(w, "bass", "bass-step", "bass-alter", record.bass);
    WriteFrame(w, record);
    w.EndElement();
}

bool WriteMeasureSymbol(Context& ctx, const CMeasureChunk& chunk, int staff) {
    CXmlWriter& w = ctx.writer;
    const TypeTag tag = chunk.GetTypeTag();
    switch (tag) {
        case tags::kHairpinStart:
        case tags::kHairpinEnd:
            // Start and end markers have the same class, so the tag decides which end this is. A
            // marker without data writes nothing but still counts as handled.
            return WriteAs<CLongChunkEnd>(chunk, [&](const CLongChunkEnd& marker) {
                if (const CLongChunkData* hairpin = marker.GetData())
                    WriteWedge(ctx, *hairpin, tag == tags::kHairpinStart, staff);
            });
        case tags::kOctaveStart:
        case tags::kOctaveEnd:
            return WriteAs<CLongChunkEnd>(chunk, [&](const CLongChunkEnd& marker) {
                if (const CLongChunkData* line = marker.GetData())
                    WriteOctaveShift(ctx, *line, tag == tags::kOctaveStart, staff);
            });
        case tags::kRehearsal:
            return WriteAs<CRehearsalChunk>(chunk, [&](const auto& mark) { WriteRehearsal(w, mark, staff); });
        case tags::kDynamics:
            return WriteAs<CDynaSymbolChunk>(chunk, [&](const auto& mark) { WriteDynamics(w, mark, staff); });
        case tags::kPedal:
            return WriteAs<CPedalChunk>(chunk, [&](const auto& mark) { WritePedal(w, mark, staff); });
        case tags::kTempoSymbol:
            return WriteAs<CTempoSymbolChunk>(chunk,
                                              [&](const auto& mark) { WriteTempoWords(w, mark, staff); });
        case tags::kExpression:
            return WriteAs<CExpressionChunk>(chunk,
                                             [&](const auto& mark) { WriteExpression(w, mark, staff); });
        case tags::kTempoMark:
            return WriteAs<CTempoMarkChunk>(chunk, [&](const auto& mark) { WriteMetronome(w, mark, staff); });
        case tags::kText:
            return WriteAs<CTextChunk>(chunk,
                                       [&](const auto& mark) { WriteTextWords(w, ctx.score, mark, staff); });
        case tags::kGuitarChord:
            return WriteAs<CGuitarChordChunk>(chunk, [&](const auto& chord) { WriteHarmony(w, chord); });
        default:
            return false;
    }
}

// One barline can serve two bars: as the right edge of the bar it ends and, with LEFT, as the left
// edge of the bar it starts. A repeat end-start barline gives "light-heavy" with a backward repeat
// on the right, and "heavy-light" with a forward one on the left.
void WriteBarline(Context& ctx, const CBarlineChunk& barline, bool left) {
    CXmlWriter& w = ctx.writer;
    const int kind = barline.GetKind();
    if (!left) {
        struct Jump {
            int kind;
            const char* words;
        };
        // Jump words take effect when the bar ends, so only the right edge writes them, ahead of
        // its barline element. A barline with several jumps gets one direction for each, in table
        // order.
        static const Jump kJumps[] = {
            {CJumpChunk::kDaCapoAlCoda, "D.C. al Coda"},
            {CJumpChunk::kDalSegnoAlCoda, "D.S. al Coda"},
            {CJumpChunk::kDaCapoAlFine, "D.C. al Fine"},
            {CJumpChunk::kDaCapoAlSegno, "D.C. al Segno"},
            {CJumpChunk::kFine, "Fine"},
            {CJumpChunk::kDalSegnoAlFine, "D.S. al Fine"},
            {CJumpChunk::kToCoda, "To Coda"},
            {CJumpChunk::kDaCapo, "D.C."},
            {CJumpChunk::kDalSegno, "D.S."},
        };
        for (const Jump& jump : kJumps)
            if (barline.HasJump(jump.kind))
                WriteSignDirection(w, [&] { w.WriteTextElement("words", jump.words); });
        // The signs go with the bar that the barline starts; a final barline starts none, so
        // they go with the bar it ends.
        if (!barline.GetBarAfter()) WriteSigns(w, barline);
    }

    // Endings open on a left edge and close on a right one, so at most one of these two masks is
    // non-zero in a call.
    const std::uint32_t starting = left ? barline.GetEndingNumbers() : 0;
    const std::uint32_t closing = !left && barline.HasEndingEnd() ? barline.GetClosedEndingNumbers() : 0;
    const bool repeatStart = kind == CBarlineChunk::kRepeatStart || kind == CBarlineChunk::kRepeatEndStart ||
                             kind == CBarlineChunk::kRepeatStartDouble ||
                             kind == CBarlineChunk::kRepeatStartFinal;
    const bool repeatEnd = kind == CBarlineChunk::kRepeatEnd || kind == CBarlineChunk::kRepeatEndStart;
    const char* style = nullptr;
    if (left) {
        if (repeatStart) style = "heavy-light";
    } else if (kind == CBarlineChunk::kDouble || kind == CBarlineChunk::kRepeatStartDouble) {
        // On the right edge a repeat start belongs to the next bar, so only the double or final
        // line drawn with it shows here; a plain repeat start sets no style.
        style = "light-light";
    } else if (kind == CBarlineChunk::kFinal || repeatEnd || kind == CBarlineChunk::kRepeatStartFinal) {
        style = "light-heavy";
    }
    // An ordinary line needs no element, since readers assume a regular barline where none is
    // given.
    const bool written = left ? starting != 0 || repeatStart : barline.HasEndingEnd() || style != nullptr;
    if (written) {
        w.BeginElement("barline", false, true);
        w.WriteAttribute("location", left ? "left" : "right");
        w.CloseStartTag();
        // The schema wants bar-style, ending and repeat in this order.
        if (style) w.WriteTextElement("bar-style", style);
        if (starting) WriteEnding(w, starting, "start");
        if (closing) WriteEnding(w, closing, "stop");
        if (left && repeatStart) WriteRepeat(w, "forward");
        if (!left && repeatEnd) WriteRepeat(w, "backward");
        w.EndElement();
    }

    // With a bar after the barline the signs are written only here, and without one only in the
    // right-edge branch above, so calls for both edges don't write them twice.
    if (left) WriteSigns(w, barline);
}

}  // namespace musicxml
