/*
 * Writes one note element for each head of a chord, or one for a rest, with its children in the
 * order the MusicXML format fixes. WriteChord and WriteRest open the element and share
 * WriteNoteBody for the part from duration to time-modification, then call the beam, notation and
 * lyric writers with the same Context. Staff indexes count from 0 here and from 1 in the file.
 */
#include "interchange/musicxml/musicxml_notes.h"

#include <algorithm>

#include "interchange/musicxml/musicxml_notations.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace musicxml {

namespace {

// The staff bits under this mask are compared as a whole: a head with 0x210000 matches neither
// value below and stays on its chord's staff.
constexpr std::int32_t kCrossStaffMask = 0x2F0000;
constexpr std::int32_t kOnStaffAbove = 0x200000;
constexpr std::int32_t kOnStaffBelow = 0x10000;
constexpr int kParentheses = ly::kParenthesised;

void WriteEmpty(CXmlWriter& writer, const char* name) { writer.BeginElement(name, true, false); }

void WriteTie(CXmlWriter& writer, const char* type) {
    writer.BeginElement("tie", true, true);
    writer.WriteAttribute("type", type);
    writer.CloseStartTag();
}

void WriteAccidental(CXmlWriter& writer, int code) {
    writer.BeginElement("accidental", false, true);
    writer.WriteAttribute("parentheses", (code & kParentheses) ? "yes" : "no");
    writer.CloseStartTag();
    if (const char* name = AccidentalName(code & ~kParentheses)) writer.WriteText(name);
    writer.EndElement();
}

// The head whose alteration HEAD is written with: a head tied from another and showing no sign of
// its own sounds as its chain's first head, over a barline too.
const CNoteChunk& SoundingHead(const CNoteChunk& head) {
    return head.GetAccidental() ? head : head.GetChainFirst();
}

}  // namespace

void WriteNoteBody(Context& ctx, const CDurationChunk& symbol, bool tieStop, bool tieStart, int accidental,
                   int staff, bool grace) {
    CXmlWriter& w = ctx.writer;
    if (!grace) w.WriteIntElement("duration", symbol.GetLengthInDivisions(ctx.divisions));
    if (tieStop) WriteTie(w, "stop");
    if (tieStart) WriteTie(w, "start");
    // Each staff gets its own block of four voice numbers: voice 2 on staff 1 becomes 2 + 4 + 1 =
    // 7. Staff -1 of a one-staff part counts as 0.
    w.WriteIntElement("voice", symbol.GetVoice() + 4 * std::max(staff, 0) + 1);
    WriteNoteType(w, "type", symbol.GetDurationType());
    for (int d = 0; d < symbol.GetDots(); ++d) WriteEmpty(w, "dot");
    if (accidental != 0) WriteAccidental(w, accidental);
    std::int32_t actual = 0;
    std::int32_t normal = 0;
    if (!grace && symbol.GetTupletRatio(actual, normal)) {
        w.BeginElement("time-modification", false, false);
        w.WriteIntElement("actual-notes", actual);
        w.WriteIntElement("normal-notes", normal);
        w.EndElement();
    }
}

void WriteChord(Context& ctx, const CStemChunk& stem, int staff, int staffCount, bool lyrics) {
    CXmlWriter& w = ctx.writer;
    const bool grace = stem.IsGrace();
    const int octaveShift = stem.GetOctaveShift();
    bool first = true;
    for (const CNoteChunk* head : stem.GetNotes()) {
        w.BeginElement("note", false, false);
        // The grace element comes before the chord element.
        if (grace) {
            w.BeginElement("grace", true, true);
            w.WriteAttribute("slash", stem.GetBeamData() ? "no" : "yes");
            w.CloseStartTag();
        }
        if (!first) WriteEmpty(w, "chord");

        const std::int32_t step = head->ComputeStep();
        const std::int32_t alteration = SoundingHead(*head).ComputeAlteration();
        w.BeginElement("pitch", false, false);
        // The % operator keeps the sign of a negative step, so 7 is added to keep the index within
        // the seven letters.
        const char letter[2] = {"CDEFGAB"[((step % 7) + 7) % 7], '\0'};
        w.WriteTextElement("step", letter);
        if (alteration != 0) w.WriteIntElement("alter", alteration);
        // Seven steps make an octave: step 35 gives 35 / 7 - 1 = 4, the C of octave 4, and step 37
        // the E above it, before octaveShift is added.
        w.WriteIntElement("octave", step / 7 - 1 + octaveShift);
        w.EndElement();

        const std::int32_t cross = head->GetStaffBits() & kCrossStaffMask;
        // The head moves to a neighbouring staff only if the part has one: on staff 0 of two, the
        // value for above is ignored and the one for below gives offset 1. With staff -1 both
        // tests fail.
        int offset = 0;
        if (staff > 0 && cross == kOnStaffAbove) offset = -1;
        if (staff >= 0 && staff < staffCount - 1 && cross == kOnStaffBelow) offset = 1;
        WriteNoteBody(ctx, stem, head->GetTieIn() != nullptr, head->GetTieOut() != nullptr,
                      head->GetAccidental(), staff + offset, grace);

        // Codes below 3, breve and whole among them, have no stem; a stem length of 0 or less
        // points down.
        const char* direction = stem.GetDurationType() < 3 ? "none"
                                : stem.GetStemLength() < 1 ? "down"
                                                           : "up";
        w.WriteTextElement("stem", direction);
        if (staff >= 0) w.WriteIntElement("staff", staff + offset + 1);
        WriteBeams(ctx, stem);
        WriteNotations(ctx, stem, head);
        if (lyrics && first && stem.GetSlice()) WriteLyrics(ctx, *stem.GetSlice());
        w.EndElement();
        first = false;
    }
}

void WriteRest(Context& ctx, const CRestChunk& rest, int staff, bool lyrics) {
    CXmlWriter& w = ctx.writer;
    w.BeginElement("note", false, false);
    WriteEmpty(w, "rest");
    WriteNoteBody(ctx, rest, false, false, 0, staff, false);
    if (staff >= 0) w.WriteIntElement("staff", staff + 1);
    // A null head makes WriteNotations treat the rest as chord level, so its tuplets and fermata
    // are written.
    WriteNotations(ctx, rest, nullptr);
    if (lyrics && rest.GetSlice()) WriteLyrics(ctx, *rest.GetSlice());
    w.EndElement();
}

void WriteNoteType(CXmlWriter& writer, const char* name, int durationCode) {
    static const char* const kTypes[] = {"breve", "whole", "half", "quarter", "eighth",
                                         "16th",  "32nd",  "64th", "128th"};
    // The codes start at 1, so code 4 reads index 3, "quarter"; the range test also guards the
    // array access.
    if (durationCode >= 1 && durationCode <= 9) writer.WriteTextElement(name, kTypes[durationCode - 1]);
}

}  // namespace musicxml
