// The NIFF import of notes, rests and their attachments: the voice pass over one staff of one
// system (ordinary stems and rests, then the grace stems in a second pass).
#include <algorithm>

#include "interchange/niff/niff_import.h"
#include "interchange/niff/niff_score_builder.h"
#include "interchange/niff/tupl_data.h"
#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// A time slice whose first byte has this value moves the origin from which later slices are
// measured.
constexpr std::uint32_t kMeasureStart = 1;
// The side bytes stored in an articulation block. As a signed byte 0xFF is -1, the same sign that
// ChangeFermata gets for above.
constexpr std::uint8_t kAbove = 0xFF;
constexpr std::uint8_t kBelow = 1;

// The values are compared with the result of ChunkTypeIndex, so they must keep to its numbering.
enum ChunkType : int {
    kStem = 8,
    kNote = 9,
    kTimeSlice = 10,
    kRest = 11,
    kBeam = 12,
    kSlur = 13,
    kTie = 14,
    kAccidental = 15,
    kDot = 16,
    kArticulation = 17,
    kOrnament = 18,
    kTremolo = 22,
    kTuplet = 23,
    kParenthesis = 31,
    kLyric = 37,
};

enum Tag : int {
    kAnchor = 3,
    kGraceTag = 14,
    kIdTag = 18,
    kLogPlace = 22,
    kFlagsTag = 27,
    kNodes = 28,
    kRestNumeral = 35,
    kTieDirection = 44,
    kWidthTag = 48,
};

using A = StemArticulations;

}  // namespace

// Walks the objects of one staff in file order and carries the current slice, stem and chord from
// chunk to chunk. Pass 0 makes ordinary stems and rests, pass 1 only grace stems. needsGracePass
// is set here but not cleared, so the caller must start it as false.
void CNiffImport::ConvertVoicePass(int slot, int pass, bool& needsGracePass) {
    CEditTransaction& transaction = *transaction_;
    // The x of the latest measure start. With a measure start at 1000, a later slice at 200 lies
    // at 1200.
    std::int32_t origin = 0;
    CPoint slice;
    // newSlice holds from a time slice until a chord or rest is handled for it; stemPending from a
    // stem until its first head; skipping until the next stem or rest that this pass handles.
    bool newSlice = false, skipping = false, stemPending = false;
    struct StemData {
        bool keep = false;
        int flags = 0;
        int voice = -1;
        CPoint position;
        bool hidden = false;
    } stem;
    Ref beam = CNiffRead::kNone, tremolo = CNiffRead::kNone;
    CVerticalEventChunk* event = nullptr;
    std::int32_t eventX = 0;
    CDurationChunk* last = nullptr;
    CNoteChunk* lastNote = nullptr;
    int previousType = 0;
    // Chunks that come before the chord or event they belong to. They wait here until the first
    // head, or for lyrics also a rest, gives them a target.
    std::vector<Ref> articulations, ornaments, slurs, lyrics;
    CTuplData tuplets;

    for (Ref c = reader_.NextObject(slot, 0); c != CNiffRead::kNone; c = reader_.NextObject(slot, 1)) {
        const int type = CNiffRead::ChunkTypeIndex(reader_.ChunkId(c));
        const CNiffRead::Fixed f = reader_.GetFixed(c);
        const bool invisible = IsHidden(c);
        CPoint at;
        PlacementOf(c, at);
        switch (type) {
            case kTimeSlice:
                slice = CPoint(origin + at.x, at.y);
                // Set after the slice's own position was computed, so a measure start is itself
                // still measured from the previous origin.
                if (f.U8(0) == kMeasureStart) origin = slice.x;
                newSlice = true;
                break;
            case kStem: {
                const bool grace = reader_.HasTag(c, kGraceTag);
                if (pass == 0 && grace) needsGracePass = true;
                // A stem of the other pass sets skipping, so its heads and attachments are passed
                // over as well.
                if (grace != (pass == 1)) {
                    skipping = true;
                    break;
                }
                skipping = false;
                // Beam and tremolo chunks follow their stem, so those of the stem before must not
                // carry over to this one.
                beam = tremolo = CNiffRead::kNone;
                stemPending = true;
                const Ref place = reader_.FindTag(c, kLogPlace);
                // Without a placement tag the first stem after a time slice gets true and the
                // later ones of that slice false.
                stem.keep = place != CNiffRead::kNone ? reader_.TagU8(place, 1) == 1 : newSlice;
                stem.flags = int(reader_.TagU8(reader_.FindTag(c, kFlagsTag)));
                stem.voice = VoiceOf(c);
                stem.hidden = invisible;
                // Only the position is noted here. The chord is created at the first head, because
                // the duration needs the head's shape and the beam chunks in between.
                stem.position = CPoint(slice.x + at.x, slice.y + at.y);
                break;
            }
            case kNote: {
                if (skipping || f.size < 2) break;
                // The signed step is moved up by 0x8000 before the bit is set: -3 becomes 0x7FFD.
                const std::int32_t step = (std::int32_t(f.S8(1)) + 0x8000) | ly::kOwnStaffBit;
                // A further head of the same stem joins the chord already made. The duration,
                // event and held-back chunks were dealt with at the first head.
                if (!stemPending) {
                    if (auto* chord = dynamic_cast<CStemChunk*>(last)) {
                        if (CNoteChunk* note = builder_->CreateNote(chord, step)) lastNote = note;
                    }
                    break;
                }
                // A head shape outside 1 to 4 counts as 4.
                const int head = f.U8(0) >= 1 && f.U8(0) <= 4 ? int(f.U8(0)) : 4;
                const CNiffRead::Fixed b = reader_.GetFixed(beam);
                const bool beamParts = beam != CNiffRead::kNone && (b.U8(0) != 0 || b.U8(1) != 0);
                // A beam chunk with a part on either side replaces the stem's flags, and the
                // larger side counts: parts of 1 and 2 give 2.
                const int beams = beamParts ? int(std::max(b.U8(0), b.U8(1))) : stem.flags;
                // Each beam or flag shortens the value by one step: head 4 with two beams gives 6.
                // The result stops at 9, so head 4 with six flags is 9 and not 10.
                const int duration = std::min(9, head + beams);
                // In pass 0 the first chord or rest of a slice creates the event and the others of
                // the slice share it. In the grace pass each stem gets an event of its own.
                if (newSlice || pass == 1) {
                    eventX = LineX(stem.position.x);
                    event = builder_->CreateVerticalEvent(eventX, pass == 1);
                }
                // Cleared only now, as the event above depends on newSlice. From here on further
                // heads join this chord and attachments are converted at once.
                stemPending = false;
                newSlice = false;
                CStemChunk* chord =
                    event ? builder_->CreateStem(event, stem.voice, duration, 0, stem.keep,
                                                 beam != CNiffRead::kNone && b.U8(0) != 0, eventX)
                          : nullptr;
                CNoteChunk* note = chord ? builder_->CreateNote(chord, step) : nullptr;
                last = chord;
                lastNote = note;
                if (!chord) {
                    // Nothing to attach the held-back chunks to.
                    articulations.clear();
                    ornaments.clear();
                    slurs.clear();
                    // The remaining heads and attachments of this stem would otherwise go to no
                    // chord, so they are passed over up to the next stem or rest.
                    skipping = true;
                    break;
                }
                if (stem.hidden) chord->ChangeVisibility(transaction, true);
                // Tuplet chunks seen since the last chord take effect here, on the chord they
                // stand before.
                ApplyTuplets(chord, tuplets);
                for (Ref a : articulations) ConvertArticulation(a, chord);
                for (Ref o : ornaments) ConvertOrnament(o, chord, eventX);
                articulations.clear();
                ornaments.clear();
                if (tremolo != CNiffRead::kNone) {
                    StemArticulations block = chord->GetArticulations();
                    block.bytes[A::kTremolo] = std::uint8_t(reader_.GetFixed(tremolo).U8(0));
                    chord->ChangeArticulations(transaction, block);
                }
                for (Ref l : lyrics) ConvertLyric(l, event);
                lyrics.clear();
                for (Ref s : slurs) ConvertSlur(s, chord);
                slurs.clear();
                break;
            }
            case kRest: {
                // Pass 0 has already made the rests, so here a rest only ends the grace stem
                // before it and has its attachments skipped.
                if (pass == 1) {
                    skipping = true;
                    break;
                }
                skipping = false;
                int duration = f.size >= 1 ? int(f.U8(0)) : 0;
                // Value 12 takes its count from the numeral tag, kept in the low byte with 0x80
                // set: a numeral of 5 gives 0x85, none gives 0x81.
                if (duration == 12) {
                    const Ref numeral = reader_.FindTag(c, kRestNumeral);
                    duration = numeral != CNiffRead::kNone ? 0x80 | (reader_.TagS16(numeral) & 0xFF) : 0x81;
                } else if (duration < 1 || duration > 9) {
                    skipping = true;
                    break;
                }
                // A rest in the slice of an earlier chord shares that chord's event and x.
                if (newSlice) {
                    eventX = LineX(slice.x + at.x);
                    event = builder_->CreateVerticalEvent(eventX, false);
                }
                CRestChunk* rest =
                    event ? builder_->CreateRest(event, VoiceOf(c), duration, 0, eventX) : nullptr;
                if (rest && invisible) rest->ChangeVisibility(transaction, true);
                last = rest;
                // Keeps a tie, accidental or parenthesis after the rest from going to the note
                // before it. Dots and fermatas still reach the rest through last.
                lastNote = nullptr;
                for (Ref l : lyrics) ConvertLyric(l, event);
                lyrics.clear();
                newSlice = false;
                break;
            }
            case kBeam:
                // Kept until the stem's first head reads it. A hidden beam is ignored, which
                // leaves the duration to the stem's flags.
                if (!invisible) beam = c;
                break;
            case kTremolo:
                if (!invisible) tremolo = c;
                break;
            case kArticulation:
                if (skipping || invisible) break;
                // Between a stem and its first head, last is still the previous object, so the
                // chunk has to wait.
                if (stemPending)
                    articulations.push_back(c);
                else
                    ConvertArticulation(c, last);
                break;
            case kOrnament:
                if (skipping) break;
                if (stemPending)
                    ornaments.push_back(c);
                else if (last && event)
                    ConvertOrnament(c, last, eventX);
                break;
            case kSlur:
                if (skipping) break;
                if (stemPending)
                    slurs.push_back(c);
                else if (auto* chord = dynamic_cast<CStemChunk*>(last))
                    ConvertSlur(c, chord);
                break;
            case kTie: {
                // Only the chunk with the nodes tag adds a tie, so the other chunk of a pair does
                // not add a second one.
                if (skipping || !reader_.HasTag(c, kNodes)) break;
                const Ref direction = reader_.FindTag(c, kTieDirection);
                // 0 stands for no stated direction; a tag value of 1 gives -1 and others give 1.
                const int d = direction == CNiffRead::kNone ? 0 : reader_.TagU8(direction) == 1 ? -1 : 1;
                // Goes to the latest head, so in a chord each head gets the ties that follow it.
                if (lastNote) ties_.Add(lastNote, d, invisible);
                break;
            }
            case kAccidental:
                // An accidental with an anchor tag belongs to another object, such as an ornament,
                // where ConvertOrnament reads it.
                if (!skipping && !invisible && lastNote && !reader_.HasTag(c, kAnchor))
                    ConvertAccidental(c, lastNote);
                break;
            case kDot:
                if (skipping || invisible || !last) break;
                // The dots of a chord follow each of its heads: only those after its first count.
                if (auto* chord = dynamic_cast<CStemChunk*>(last); chord && chord->GetNotes().size() > 1)
                    break;
                last->ChangeDots(transaction, 1, true);
                break;
            case kParenthesis:
                // The parenthesis must come directly after the accidental, whose code it extends
                // by one bit.
                if (!skipping && !invisible && f.U8(0) == 7 && previousType == kAccidental && lastNote)
                    lastNote->ChangeAccidental(transaction, lastNote->GetAccidental() | ly::kParenthesised);
                break;
            case kTuplet:
                // Only noted here; ApplyTuplets uses it at the next chord.
                if (!skipping) ConvertTuplet(c, tuplets);
                break;
            case kLyric:
                // Lyrics are taken in pass 0 alone, otherwise the grace pass would convert the
                // same chunks again.
                if (pass != 0 || invisible) break;
                // After a new time slice event still belongs to the slice before, so the syllable
                // waits for the new one.
                if (newSlice)
                    lyrics.push_back(c);
                else
                    ConvertLyric(c, event);
                break;
            default:
                break;
        }
        // The breaks above leave only the switch, so skipped and hidden chunks are recorded here
        // too.
        previousType = type;
    }
}

// Works on chords and rests, but a rest can only take the fermata. A null object, as when no chord
// could be made, is ignored.
void CNiffImport::ConvertArticulation(Ref chunk, CDurationChunk* object) {
    if (!object) return;
    const std::uint32_t shape = reader_.GetFixed(chunk).U16(0);
    auto* chord = dynamic_cast<CStemChunk*>(object);
    const Ref place = reader_.FindTag(chunk, kLogPlace);
    const std::uint32_t vertical = reader_.TagU8(place, 1);
    // A placement of 1 or 2 decides the side. Otherwise a fermata goes above, and the other marks
    // go above when the stem length is below 1, else below.
    const bool above =
        vertical == 1 || vertical == 2 ? vertical == 1 : shape == 8 || !chord || chord->GetStemLength() < 1;
    const std::uint8_t side = above ? kAbove : kBelow;
    if (shape == 8) {
        object->ChangeFermata(*transaction_, above ? -1 : 1);
        return;
    }
    if (!chord) return;
    StemArticulations block = chord->GetArticulations();
    switch (shape) {
        case 1:
            block.bytes[A::kSoftAccent] = side;
            break;
        case 2:
            block.bytes[A::kAccent] = side;
            break;
        case 3:
            block.bytes[A::kTenuto] = side;
            break;
        case 4:
            block.bytes[A::kStaccato] = side;
            break;
        default:
            return;
    }
    // Writes through the transaction only when the mark changed the block.
    if (!(block == chord->GetArticulations())) chord->ChangeArticulations(*transaction_, block);
}

// Trills go to trills_, which pairs their ends by id; the other ornaments become bytes of the
// chord's articulation block. Rests take no ornaments.
void CNiffImport::ConvertOrnament(Ref chunk, CDurationChunk* object, std::int32_t x) {
    auto* chord = dynamic_cast<CStemChunk*>(object);
    if (!chord) return;
    const std::uint32_t shape = reader_.GetFixed(chunk).U16(0);
    const std::uint32_t vertical = reader_.TagU8(reader_.FindTag(chunk, kLogPlace), 1);
    // Placement 1 is above and 2 below. With any other value the stem decides, and a length of 0
    // or less puts the ornament above.
    const bool above = vertical == 1 || (vertical != 2 && chord->GetStemLength() <= 0);
    const std::uint8_t side = above ? kAbove : kBelow;
    // An accidental of the ornament is the chunk right after it, anchored to it.
    std::uint8_t accidental = 0;
    const Ref next = reader_.NextSibling(chunk);
    if (reader_.ChunkId(next) == MakeTypeTag("acdl")) {
        const Ref anchor = reader_.FindTag(next, kAnchor);
        if (anchor != CNiffRead::kNone && reader_.TagId(anchor) == MakeTypeTag("ornm")) {
            const std::uint32_t a = reader_.GetFixed(next).U8(0);
            // The shapes are numbered as in ConvertAccidental: 2 flat, 3 natural, 4 sharp. Other
            // shapes leave the ornament without an accidental.
            accidental = a == 2 ? 32 : a == 3 ? 8 : a == 4 ? 128 : 0;
        }
    }
    const bool hidden = IsHidden(chunk);
    // With the nodes tag, a width gives a finished span, while an id opens a trill that a later
    // chunk closes. Without nodes, an id closes the trill and no id makes a single sign. Nodes
    // with neither width nor id add nothing.
    if (shape == 7 || shape == 10) {
        const bool nodes = reader_.HasTag(chunk, kNodes);
        const Ref width = reader_.FindTag(chunk, kWidthTag);
        const Ref id = reader_.FindTag(chunk, kIdTag);
        if (nodes && width != CNiffRead::kNone)
            trills_.AddSpan(x, x + mapping_.X(reader_.TagS16(width)), accidental, hidden);
        else if (nodes && id != CNiffRead::kNone)
            trills_.AddOpen(x, reader_.TagS16(id), accidental, hidden);
        else if (!nodes && id != CNiffRead::kNone)
            trills_.Close(x, reader_.TagS16(id), accidental);
        else if (!nodes)
            trills_.AddSingle(x, accidental, hidden);
        return;
    }
    // Trills were recorded above with their hidden flag. The other ornaments have no such flag in
    // the block, so hidden ones are left out.
    if (hidden) return;
    StemArticulations block = chord->GetArticulations();
    // The shapes as the export writes them: 1 the inverted mordent, 2 the mordent, 5 the turn.
    switch (shape) {
        case 1:
            block.bytes[A::kInvertedMordent] = side;
            // Written only when there is one, so an accidental already in the block is kept.
            if (accidental) block.bytes[A::kOrnamentAccidental2] = accidental;
            break;
        case 2:
            block.bytes[A::kMordent] = side;
            if (accidental) block.bytes[A::kOrnamentAccidental1] = accidental;
            break;
        case 5:
            block.bytes[A::kTurn] = side;
            break;
        default:
            return;
    }
    if (!(block == chord->GetArticulations())) chord->ChangeArticulations(*transaction_, block);
}

void CNiffImport::ConvertAccidental(Ref chunk, CNoteChunk* note) {
    static constexpr int kCodes[6] = {0,          ly::kDoubleFlat, ly::kFlat, ly::kNatural,
                                      ly::kSharp, ly::kDoubleSharp};
    const std::uint32_t shape = reader_.GetFixed(chunk).U8(0);
    // Shape 0 and shapes past the table give code 0. The whole code is replaced, so the
    // parenthesis bit can only be added afterwards, as ConvertVoicePass does.
    note->ChangeAccidental(*transaction_, shape < 6 ? kCodes[shape] : 0);
}
