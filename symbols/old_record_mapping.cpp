// What each record of an old score file becomes: placement words, the bar and position of an x
// in a row, and the objects each old tag makes, joined by reference rows for the loader.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/encoding.h"
#include "platform/geometry.h"
#include "platform/numbers.h"
#include "score/barline.h"
#include "score/lyric_syllable.h"
#include "score/measure.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/textblock.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/dynamics.h"
#include "symbols/dynamics_lines.h"
#include "symbols/guitar_chord.h"
#include "symbols/long_chunk.h"
#include "symbols/marks.h"
#include "symbols/note.h"
#include "symbols/octave_line.h"
#include "symbols/old_score_reader.h"
#include "symbols/pedal_line.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "symbols/trill.h"
#include "symbols/tuplet.h"

namespace ly {

namespace {

// The staff bit of long symbols' heights.
constexpr std::int32_t kOwnStaff = 0x08000000;
// Staff steps of notes, rests and arpeggio ends measured on the own staff.
constexpr std::int32_t kOwnStaffStep = 0x80000;
// The top line of a five-line staff, in 1/256 steps.
constexpr std::int64_t kTopLine = 0x800800;
// Rest heights that stand for the middle line.
constexpr std::int32_t kMiddleLineStep = 32772;
// Files before this version keep three text styles fewer before the user's.
constexpr std::uint16_t kFirstVersionWithAllStyles = 298;

// A * B / C truncated, held to 32 bits; 0 when C is not above 0.
std::int32_t ScaleOrZero(std::int64_t a, std::int64_t b, std::int64_t c) {
    return c > 0 ? ClampToInt32(MulDivTrunc(a, b, c)) : 0;
}

// CHUNK enters MEASURE at POSITION.
void Enter(CMeasureChunk* chunk, CMeasure* measure, std::int32_t position) {
    // The link is kept on both sides, by id: the chunk names its measure and the measure lists the
    // chunk. MEASURE is used unchecked, so the caller must have one.
    chunk->SetOwnerRefId(measure->GetObjectId());
    measure->AddChunkId(chunk->GetObjectId());
    chunk->SetPosition(position);
}

std::int32_t ReadLe16(const std::vector<std::uint8_t>& block, std::size_t at) {
    // Reads two bytes, so the caller must make sure that AT + 1 is still inside the block. The
    // result is signed.
    return std::int32_t(std::int16_t(std::uint16_t(block[at] | block[at + 1] << 8)));
}

// The separator of a lyric syllable from the low four bits of its code.
char SeparatorOf(std::uint8_t code) {
    switch (code & 0x0F) {
        case 12:
        case 14:
            return '-';
        case 15:
            return '_';
        default:
            return ' ';
    }
}

}  // namespace

std::int32_t OldScoreReader::Placement(std::int32_t y) const {
    // Y grows downward and the placement upward, with 512 units to a staff space: y = 0 is the top
    // line, and four spaces further down give 0x800000. A row without a staff space puts
    // everything on the top line.
    return ClampToInt32(kTopLine - ScaleOrZero(y, 512, row.space));
}

// Walks the bar widths to the bar holding X, then expresses X as a share of the bar's width after
// its header, 32768 being the whole. With widths 1000 and 800 and no header, x = 1200 lies 200
// into bar 1 and gets position 8192. An x inside the header gives a negative position.
OldScoreReader::Located OldScoreReader::Locate(std::int32_t x) const {
    Located at;
    const std::size_t bars = line.widths.size();
    if (bars == 0) return at;
    std::int64_t left = 0;
    std::size_t bar = 0;
    for (; bar < bars; ++bar) {
        // An x exactly on a boundary belongs to the bar on its right.
        if (left + line.widths[bar] > x) break;
        left += line.widths[bar];
    }
    // At or beyond the end: the last bar, with X counted from the end of the line.
    const std::int64_t r = std::int64_t(x) - left;
    if (bar == bars) {
        bar = bars - 1;
        // Left goes back to the start of the last bar because coverHeader measures header widths
        // from it.
        left -= line.widths[bar];
    }
    at.bar = int(bar);
    at.left = left;
    std::int64_t header = 0;
    const auto staff = std::size_t(row.staffIndex);
    if (row.staffIndex >= 0 && staff < line.headerWidths.size() && bar < line.headerWidths[staff].size())
        header = line.headerWidths[staff][bar];
    const std::int64_t usable = std::int64_t(line.widths[bar]) - header;
    at.position = usable > 0 ? ClampToInt32((r - header) * 32768 / usable) : 0;
    // The measure is filled in only when the grid has this row and bar; callers take a null
    // measure to mean that there is nothing to enter.
    if (row.staffIndex >= 0 && staff < line.grid.size() && bar < line.grid[staff].size())
        at.measure = line.grid[staff][bar];
    return at;
}

bool OldScoreReader::PlaceInMeasure(CMeasureChunk* chunk, std::int32_t x) {
    const Located at = Locate(x);
    // On failure the chunk, if there is one, stays without measure and position; the result is the
    // only sign of it.
    if (!at.measure || !chunk) return false;
    Enter(chunk, at.measure, at.position);
    return true;
}

bool OldScoreReader::TextEntry(std::uint32_t ref, std::string& text, int& style) const {
    const std::size_t length = row.textBlock.size();
    // REF counts back from the end of the block, and the entry holds two 16-bit words, so at least
    // 4 bytes must remain.
    if (ref < 4 || ref > length) return false;
    const std::size_t entry = length - ref;
    // The first word is a distance back from 6 bytes past the entry. In a block of 100 bytes, ref
    // 10 puts the entry at 90, and a distance of 50 puts the text at 46.
    const std::int64_t start = std::int64_t(entry) + 6 - ReadLe16(row.textBlock, entry);
    if (start < 0 || start >= std::int64_t(length)) return false;
    style = ReadLe16(row.textBlock, entry + 2) & 0xFFFF;
    // Styles 0 and 1 keep their numbers; style 2 of such a file becomes 5.
    if (version < kFirstVersionWithAllStyles && style >= 2) style += 3;
    const auto begin = row.textBlock.begin() + start;
    // Text without a closing zero runs to the end of the block, never past it.
    const auto end = std::find(begin, row.textBlock.end(), std::uint8_t(0));
    text = Cp1252ToUtf8(std::string(begin, end));
    return true;
}

// Splits one entry into syllables, one per verse. Each syllable is a code byte followed by its
// letters; a 4 leads on to the next verse and a 0 ends the entry. Code 12, "Al", 4, code 0, "le",
// 0 gives "Al" with a hyphen in verse 0 and "le" with a space in verse 1.
void OldScoreReader::LyricEntry(std::uint32_t ref, CVerticalEventChunk* target) {
    const std::size_t length = row.textBlock.size();
    if (!target || ref < 2 || ref > length) return;
    const std::size_t entry = length - ref;
    const std::int64_t codeAt = std::int64_t(entry) + 5 - ReadLe16(row.textBlock, entry);
    if (codeAt < 0 || codeAt >= std::int64_t(length)) return;
    std::uint8_t code = row.textBlock[std::size_t(codeAt)];
    std::string bytes;
    int verse = 0;
    for (std::size_t at = std::size_t(codeAt) + 1; verse < CVerticalEventChunk::kMaxVerses; ++at) {
        // The end of the block counts as a closing zero, so an unfinished last syllable is still
        // stored.
        const bool ended = at >= length;
        const std::uint8_t byte = ended ? 0 : row.textBlock[at];
        if (byte != 0 && byte != 4) {
            bytes.push_back(char(byte));
            continue;
        }
        const char separator = SeparatorOf(code);
        // A syllable without letters shows its separator as its text for codes 12 and 15. Code 14
        // also has a hyphen as separator but leaves the text empty.
        if (bytes.empty() && (code & 0x0F) == 12) bytes = "-";
        if (bytes.empty() && (code & 0x0F) == 15) bytes = "_";
        target->SetLyric(LyricSyllable(Cp1252ToUtf8(bytes), separator, verse), verse);
        ++verse;
        bytes.clear();
        // A 4 is followed by the next syllable's code.
        if (byte == 0 || at + 1 >= length) break;
        // Steps onto the code byte; the loop's own increment then moves on to the first letter.
        code = row.textBlock[++at];
    }
}

// Turns one record into objects tied together by id. Records build on those before them: a stem
// needs the current slice, a head the current stem, a tie the current note, and continuation
// records find their symbol through word A. The order of the file must therefore be kept. A record
// whose partner is absent is mostly dropped without a message.
void OldScoreReader::MapRecord(const OldRecord& record) {
    const std::uint32_t tag = record.tag;
    const std::int32_t s = row.space;
    const std::int32_t voice = record.ExtraMod4();
    const bool flagged = (record.subclass & 0x02) != 0;
    auto flag = [flagged](auto* object) {
        if (flagged && object) object->SetFlagged(1);
    };
    // The header width of the row's measure in the bar at X grows to cover RIGHT.
    auto coverHeader = [this](std::int32_t x, std::int32_t right) {
        const Located at = Locate(x);
        const auto staff = std::size_t(row.staffIndex);
        if (!at.measure || staff >= line.headerWidths.size() ||
            std::size_t(at.bar) >= line.headerWidths[staff].size())
            return at;
        std::int32_t& header = line.headerWidths[staff][std::size_t(at.bar)];
        // The header only grows, so a clef and a key in one bar reserve room up to the one
        // reaching furthest right. Locate uses the width as it stands, so signs must come before
        // the things whose position should allow for them.
        header = std::max(header, ClampToInt32(std::int64_t(right) - at.left));
        return at;
    };
    // A long symbol joins the row's staff.
    auto registerLong = [this](CLongChunkData* data) {
        // The row's staff is used unchecked; each case tests it before coming here.
        row.staff->AddLongChunkRef(data->GetObjectId());
        data->SetStaffRefId(row.staff->GetObjectId());
    };
    // The two markers of a long symbol at X0 and X1.
    auto addEnds = [this, &registerLong](CLongChunkData* data, const char(&start)[5], const char(&end)[5],
                                         std::int32_t x0, std::int32_t x1) {
        registerLong(data);
        // The line itself stores no x. Its extent is given by the two markers, which name the line
        // while the line holds both their ids.
        auto* first = Make<CLongChunkEnd>(MakeTypeTag(start), 0u);
        auto* last = Make<CLongChunkEnd>(MakeTypeTag(end), 0u);
        for (CLongChunkEnd* marker : {first, last}) {
            marker->SetDataRefId(data->GetObjectId());
            PlaceInMeasure(marker, marker == first ? x0 : x1);
        }
        data->SetAnchorRefIds(first->GetObjectId(), last->GetObjectId());
    };
    // Whether the row has a measure to place things in.
    const bool placeable = Locate(0).measure != nullptr;
    const bool longPlaceable = placeable && row.staff;
    const std::int32_t x0 = record.left, y0 = record.top, x1 = record.right, y1 = record.bottom;
    const std::int32_t xw = ClampToInt32(std::int64_t(x0) + record.size);

    switch (tag) {
        case MakeTypeTag("clef"): {
            if (!placeable) return;
            auto* clef = Make<CClefChunk>(0u);
            clef->SetKind(int(record.KindLow()));
            flag(clef);
            // With the high bit the clef stands at its own x within the bar and takes no header
            // room. Otherwise it goes to position 0 and widens the header. Kind 0x83 is thus clef
            // kind 3 inside a bar.
            if (record.KindHighBit()) {
                PlaceInMeasure(clef, xw);
                return;
            }
            const Located at = Locate(xw);
            Enter(clef, at.measure, 0);
            coverHeader(xw, x1);
            return;
        }
        case MakeTypeTag("kysg"): {
            const Located at = coverHeader(xw, x1);
            if (!at.measure) return;
            auto* key = Make<CKeySignatureChunk>(0u);
            at.measure->SetKeySignatureId(key->GetObjectId());
            key->Set(int(record.valueC), int(record.param), true);
            flag(key);
            return;
        }
        case MakeTypeTag("tmsg"): {
            const Located at = coverHeader(xw, x1);
            if (std::size_t(at.bar) >= line.bars.size() || line.widths.empty()) return;
            CSystem* bar = line.bars[std::size_t(at.bar)];
            // The time signature belongs to the bar, not to a row's measure, so the first record
            // wins. Those of other rows have already widened their own header above.
            if (!bar || bar->HasTimeSignatureRef()) return;
            auto* time = Make<CTimeSignatureChunk>(0u);
            bar->SetTimeSignatureRef(time->GetObjectId());
            // With a zero value C, value D alone is handed over, in first place.
            if (record.valueC == 0)
                time->Set(int(record.valueD), 0, false);
            else
                time->Set(int(record.valueC), int(record.valueD), false);
            flag(time);
            return;
        }
        case MakeTypeTag("vrte"):
        case MakeTypeTag("grcn"): {
            if (!placeable) return;
            auto* made = Make<CVerticalEventChunk>(0u);
            const Located at = Locate(xw);
            Enter(made, at.measure, at.position);
            // From here on stems, arpeggios and tuplets attach to this slice, until the next slice
            // record replaces it.
            sliceMeasure = at.measure;
            sliceBar = std::size_t(at.bar) < line.bars.size() ? line.bars[std::size_t(at.bar)] : nullptr;
            graceSlice = tag == MakeTypeTag("grcn");
            made->SetGrace(graceSlice);
            slice = made;
            // Reference 0 stands for no lyrics.
            if (record.textRef != 0) LyricEntry(record.textRef, made);
            return;
        }
        case MakeTypeTag("stem"): {
            if (!slice) return;
            if (record.IsPlainStem() && record.s1 >= 10) {
                // No rest is made; the bar only gets the count. S1 = 12 gives 12 and s1 = 133
                // gives 5.
                if (sliceBar) sliceBar->SetMultiRestCount(std::int32_t(record.s1 % 128));
                return;
            }
            // The slot first: a full slice takes no further voice.
            const std::uint32_t id = idCounter + 1;
            const int slot = slice->AddVoiceRef(voice, id);
            if (slot < 0) return;
            CDurationChunk* chunk = nullptr;
            if (record.IsPlainStem()) {
                auto* rest = Make<CRestChunk>(0u, int(record.s1), int(record.s2));
                // A rest with s1 above 3 is measured at the middle of its box, the others at its
                // bottom edge.
                const std::int32_t y = record.s1 > 3 ? ClampToInt32((std::int64_t(y0) + y1) / 2) : y1;
                std::int32_t h = Placement(y) / 256;
                // Two spaces below the top line is step 32772, the middle line; a step of rounding
                // to either side is pulled back onto it.
                if (h >= 32771 && h <= 32773) h = kMiddleLineStep;
                rest->SetBasePitch(h | kOwnStaffStep);
                chunk = rest;
                // Heads and beams that follow a rest must not join the chord before it.
                stem = nullptr;
                hasStemRecord = false;
            } else {
                auto* chord = Make<CStemChunk>(0u, int(record.s1), int(record.s2));
                chord->SetArticulations(record.Articulations());
                const bool grace = graceSlice;
                const bool flag8 = record.IsStemFlag8();
                // Put off because the heads arrive in later records and PlaceNoteHeads needs them
                // linked. The flags are captured by value, as graceSlice may have changed by then.
                // The shortening comes before the sign change, so a grace length of 800 without
                // flag 8 ends as -600.
                afterLink.push_back([chord, grace, flag8] {
                    if (grace) {
                        chord->SetStemLength(chord->GetStemLength() * 3 / 4);
                        chord->PlaceNoteHeads();
                    }
                    if (!flag8)
                        chord->SetStemLength(
                            chord->GetDurationType() < CDurationChunk::kHalf ? 0 : -chord->GetStemLength());
                });
                chunk = chord;
                stem = chord;
                // Beam records carry no stem box, so a copy of this record is kept for the beam
                // height.
                stemRecord = record;
                hasStemRecord = true;
            }
            chunk->SetSliceRef(slice->GetObjectId());
            chunk->SetSlotIndex(slot);
            chunk->SetParam(CDurationChunk::kParamFermata, record.S8Mark());
            flag(chunk);
            return;
        }
        case MakeTypeTag("not~"): {
            if (!stem) return;
            auto* head = Make<CNoteChunk>(0u, record.StepHigh() | kOwnStaffStep, int(record.param));
            // Chord and head refer to each other, and the head becomes the one that following tie
            // records attach to.
            head->SetChordReference(stem->GetObjectId());
            stem->AddHeadReference(head->GetObjectId());
            note = head;
            return;
        }
        case MakeTypeTag("beam"):
        case MakeTypeTag("bea~"): {
            // A "beam" opens the beam and falls through to join its own stem; a "bea~" only joins,
            // finding the beam by word A.
            if (tag == MakeTypeTag("beam")) {
                if (!row.staff) return;
                auto* beam = Make<CBeamChunkData>(0u);
                registerLong(beam);
                beams[record.wordA] = beam;
            }
            auto found = beams.find(record.wordA);
            if (!stem || !hasStemRecord || found == beams.end()) return;
            CBeamChunkData* beam = found->second;
            // A stem already in the beam's row is not added again, which would also disturb the
            // member count tested below.
            if (beam->FindInReferenceRow(CLongChunkData::kRowKind, stem->GetObjectId())) return;
            beam->AppendRefId(stem->GetObjectId());
            stem->AddLongReference(beam->GetObjectId());
            const std::int32_t height =
                Placement(stemRecord.IsStemFlag8() ? stemRecord.top : stemRecord.bottom) | kOwnStaff;
            // The first member sets the start height; each later one overwrites the end height, so
            // the last stem's value remains.
            if (beam->GetRefListCount() == 1)
                beam->SetStartHeight(height);
            else
                beam->SetEndHeight(height);
            return;
        }
        case MakeTypeTag("tieb"): {
            if (!note || !row.staff) return;
            auto* tie = Make<CTieChunkData>(0u);
            registerLong(tie);
            ties[record.wordA] = tie;
            // Y grows downward, so a control point with a larger y than the start means that the
            // tie hangs below.
            tie->SetProperty(CTieChunkData::kBelowProperty, record.p0.y < record.p1.y ? 1 : 0);
            tie->SetRefListId(true, note->GetObjectId());
            note->SetTieReference(false, tie->GetObjectId());
            flag(tie);
            return;
        }
        case MakeTypeTag("tie-"): {
            auto found = ties.find(record.wordA);
            if (!note || found == ties.end()) return;
            found->second->SetRefListId(false, note->GetObjectId());
            // True marks the end that arrives at this note, while "tieb" used false for the note
            // it leaves.
            note->SetTieReference(true, found->second->GetObjectId());
            return;
        }
        case MakeTypeTag("tupl"): {
            CMeasure* measure = sliceMeasure;
            if (!slice || !measure || !row.staff) return;
            auto* tuplet = Make<CTupletChunkData>(0u);
            registerLong(tuplet);
            const std::int32_t height = Placement(ClampToInt32((std::int64_t(y0) + y1) / 2)) | kOwnStaff;
            tuplet->SetParam(0, height);
            tuplet->SetParam(1, height);
            tuplet->SetData(record.valueE, record.valueF, record.TupletText());
            if (stem) tuplet->SetVoice(stem->GetVoice());
            auto* first = Make<CLongChunkEnd>(tags::kTupletStart, 0u);
            auto* last = Make<CLongChunkEnd>(tags::kTupletEnd, 0u);
            // One unit on either side lets the markers enclose a tuplet of a single slice; "tup~"
            // records then carry the end marker further.
            Enter(first, measure, slice->GetPosition() - 1);
            Enter(last, measure, slice->GetPosition() + 1);
            for (CLongChunkEnd* marker : {first, last}) marker->SetDataRefId(tuplet->GetObjectId());
            tuplet->SetAnchorRefIds(first->GetObjectId(), last->GetObjectId());
            tupletEnds[record.wordA] = last;
            tupletEndMeasures[record.wordA] = measure;
            flag(tuplet);
            return;
        }
        case MakeTypeTag("tup~"): {
            auto found = tupletEnds.find(record.wordA);
            CMeasure* measure = sliceMeasure;
            if (!slice || !measure || found == tupletEnds.end()) return;
            CLongChunkEnd* last = found->second;
            // The marker leaves the old measure first, or two measures would list it.
            if (CMeasure* old = tupletEndMeasures[record.wordA]) old->RemoveChunkId(last->GetObjectId());
            Enter(last, measure, slice->GetPosition() + 1);
            tupletEndMeasures[record.wordA] = measure;
            return;
        }
        case MakeTypeTag("dyna"):
        case MakeTypeTag("cres"): {
            if (!longPlaceable) return;
            const int kind = record.KindIs1() ? 1 : 2;
            // This local hides the member line within the case; addEnds still reaches the member
            // through the captured object.
            CDynamicsChunkData* line = nullptr;
            if (tag == MakeTypeTag("dyna")) {
                line = Make<CHairpinChunkData>(0u, kind);
                line->SetBasePitch(Placement(ClampToInt32((std::int64_t(y0) + y1) / 2)) | kOwnStaff);
                addEnds(line, "dyn[", "dyn]", x0, x1);
            } else {
                line = Make<CCrescendoChunkData>(0u, kind);
                line->SetBasePitch(Placement(y1) | kOwnStaff);
                addEnds(line, "cre[", "cre]", x0, x1);
            }
            line->SetVoice(voice);
            flag(line);
            return;
        }
        case MakeTypeTag("all8"): {
            if (!longPlaceable) return;
            auto* line = Make<CAll8ChunkData>(
                0u, record.kind == 4096 ? CAll8ChunkData::kAlta : CAll8ChunkData::kBassa);
            line->SetVoice(voice);
            line->SetBasePitch(Placement(y1) | kOwnStaff);
            addEnds(line, "al8[", "al8]", x0, x1);
            flag(line);
            return;
        }
        case MakeTypeTag("acct"):
        case MakeTypeTag("ritt"): {
            if (!longPlaceable) return;
            // Both tags make the same class. The kind in the record counts only for "acct"; a
            // "ritt" is always a ritenuto.
            const int kind = tag == MakeTypeTag("ritt") ? CAccelerandoChunkData::kRitenuto
                             : record.KindIs4()         ? CAccelerandoChunkData::kAccelerando
                                                        : CAccelerandoChunkData::kDecelerando;
            auto* line = Make<CAccelerandoChunkData>(0u, kind);
            line->SetBasePitch(Placement(y1) | kOwnStaff);
            addEnds(line, "acc[", "acc]", x0, x1);
            flag(line);
            return;
        }
        case MakeTypeTag("tril"): {
            if (!longPlaceable) return;
            auto* trill = Make<CTrillChunkData>(0u);
            trill->SetAccidental(record.TrillKind());
            trill->SetVoice(voice);
            trill->SetBasePitch(Placement(y1) | kOwnStaff);
            addEnds(trill, "tri[", "tri]", x0, x1);
            flag(trill);
            return;
        }
        case MakeTypeTag("slur"): {
            if (!longPlaceable) return;
            auto* slur = Make<CSlurChunkData>(0u);
            slur->SetVoice(voice);
            // The start marker is set one staff space left of the box.
            addEnds(slur, "slu[", "slu]", ClampToInt32(std::int64_t(x0) - s), x1);
            const OldPoint p0 = record.p0, p1 = record.p1, p2 = record.p2, p3 = record.p3;
            slur->SetPoint(0, 0, Placement(p0.y) | kOwnStaff);
            // Points 0 and 3 hold heights on the staff, points 1 and 2 distances from the nearer
            // end. The x of point 2 is taken backward from the end, so a curve with x values 100,
            // 165, 935 and 1000 stores 65 for both.
            slur->SetPoint(1, ClampToInt32(std::int64_t(p1.x) - p0.x),
                           ClampToInt32(std::int64_t(Placement(p1.y)) - Placement(p0.y)));
            slur->SetPoint(2, ClampToInt32(std::int64_t(p3.x) - p2.x),
                           ClampToInt32(std::int64_t(Placement(p2.y)) - Placement(p3.y)));
            slur->SetPoint(3, 0, Placement(p3.y) | kOwnStaff);
            flag(slur);
            return;
        }
        case MakeTypeTag("pedd"): {
            if (!longPlaceable) return;
            auto* pedal = Make<CLongPedalChunkData>(
                0u, record.kind == 16 ? CLongPedalChunkData::kStepKind : CLongPedalChunkData::kPlainKind);
            registerLong(pedal);
            // The entry keeps the start x and the step count, which later "ped^" records need to
            // find their place.
            pedals[record.wordA] = LongPedal{pedal, record.wordB, x0};
            for (std::int32_t x : {x0, x1}) {
                auto* step = Make<CLongPedalStepChunk>(0u);
                PlaceInMeasure(step, x);
                step->SetDataRefId(pedal->GetObjectId());
                pedal->AppendRefId(step->GetObjectId());
            }
            pedal->SetBasePitch(Placement(y1) | kOwnStaff);
            pedal->SetProperty0(
                ClampToInt32(std::int64_t(ScaleOrZero(y1, 512, s)) - ScaleOrZero(y0, 512, s)));
            flag(pedal);
            return;
        }
        case MakeTypeTag("ped^"): {
            auto found = pedals.find(record.wordA);
            if (found == pedals.end() || record.kind != 16 || !placeable) return;
            const LongPedal& entry = found->second;
            // The closing step was already made from the right edge of the box. With 4 steps,
            // indices 0 to 2 are accepted and 3 is dropped.
            if (std::int64_t(record.valueF) >= std::int64_t(entry.steps) - 1) return;
            auto* step = Make<CLongPedalStepChunk>(0u);
            PlaceInMeasure(step, ClampToInt32(std::int64_t(entry.x0) + record.valueE));
            step->SetDataRefId(entry.data->GetObjectId());
            entry.data->AppendRefId(step->GetObjectId());
            return;
        }
        case MakeTypeTag("arpg"): {
            if (!slice) return;
            auto* arpeggio = Make<CArpeggioChunk>(0u, record.valueG != 0 ? 1 : 0);
            arpeggio->SetSliceRef(slice->GetObjectId());
            slice->SetArpeggioRef(arpeggio->GetObjectId());
            // Staff steps, two to a space, counted down from the top line at 32776: an edge four
            // spaces lower gives 32768.
            arpeggio->SetRange((32776 - ScaleOrZero(y0, 2, s)) | kOwnStaffStep,
                               (32776 - ScaleOrZero(y1, 2, s)) | kOwnStaffStep);
            // Arpeggios with the same word A form a chain, each linked both ways with the one
            // before. The map is then set to the newest, so the next record continues from there.
            if (auto above = arpeggios.find(record.wordA); above != arpeggios.end() && above->second) {
                above->second->SetChainRef(true, arpeggio->GetObjectId());
                arpeggio->SetChainRef(false, above->second->GetObjectId());
            }
            arpeggio->SetStyle(int(record.arpeggioExtra));
            arpeggios[record.wordA] = arpeggio;
            flag(arpeggio);
            return;
        }
        case MakeTypeTag("repe"): {
            const Located at = Locate(ClampToInt32((std::int64_t(x0) + x1) / 2));
            if (!at.measure) return;
            // This repeat is a property of the measure and makes no object; the other kinds hang
            // on a barline.
            if (record.kind == CJumpChunk::kRepeatLastMeasure) {
                at.measure->SetRepeatLast(true);
                return;
            }
            // Position 16384 is the middle of the bar, so the mark goes to the nearer barline.
            const auto& barlines = at.position < 16384 ? line.startBarlines : line.endBarlines;
            CBarlineChunk* barline =
                std::size_t(at.bar) < barlines.size() ? barlines[std::size_t(at.bar)] : nullptr;
            if (!barline) return;
            auto* jump = Make<CJumpChunk>(0u, int(record.kind));
            jump->SetBarlineRef(barline->GetObjectId());
            flag(jump);
            return;
        }
        case MakeTypeTag("dyns"):
        case MakeTypeTag("temp"):
        case MakeTypeTag("pedl"):
        case MakeTypeTag("fing"):
        case MakeTypeTag("brth"):
        case MakeTypeTag("guch"):
        case MakeTypeTag("temk"):
        case MakeTypeTag("text"): {
            if (!placeable) return;
            CMeasureSimplePosChunk* mark = nullptr;
            // Most marks stand at the left edge plus size and at the bottom of the box; the
            // branches below change this for chords, tempo marks and texts.
            std::int32_t x = xw;
            std::int32_t y = y1;
            if (tag == MakeTypeTag("dyns")) {
                mark = Make<CDynaSymbolChunk>(0u, std::int32_t(record.kind));
            } else if (tag == MakeTypeTag("temp")) {
                mark = Make<CTempoSymbolChunk>(0u, std::int32_t(record.kind));
            } else if (tag == MakeTypeTag("pedl")) {
                mark = Make<CPedalChunk>(0u, std::int32_t(record.kind));
            } else if (tag == MakeTypeTag("fing")) {
                mark = Make<CRehearsalChunk>(0u, record.KindMinus1());
            } else if (tag == MakeTypeTag("brth")) {
                mark = Make<CBreathChunk>(0u);
            } else if (tag == MakeTypeTag("guch")) {
                auto* chord = Make<CGuitarChordChunk>(0u);
                chord->SetRecord(record.chord);
                mark = chord;
                x = ClampToInt32((std::int64_t(x0) + x1) / 2);
            } else if (tag == MakeTypeTag("temk")) {
                auto* tempo = Make<CTempoMarkChunk>(0u);
                // Value E holds two numbers, the low byte first: 0x0304 passes 4 and then 3.
                tempo->SetTempo(record.valueE & 0xFF, record.valueE >> 8, record.valueF, true);
                mark = tempo;
                x = x0;
            } else {
                std::string text;
                int style = 0;
                // Checked before Make, so an unreadable reference leaves no empty text object
                // behind.
                if (!TextEntry(record.textRef, text, style)) return;
                auto* chunk = Make<CTextChunk>(0u);
                TextBlock block;
                block.Init(std::move(text), style);
                chunk->StoreTextBlock(block);
                mark = chunk;
                x = x0;
                y = y0;
            }
            PlaceInMeasure(mark, x);
            mark->SetPlacement(std::uint32_t(Placement(y)));
            flag(mark);
            return;
        }
        default:
            return;
    }
}

}  // namespace ly
