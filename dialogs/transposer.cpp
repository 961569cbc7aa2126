/*
 * Moves the notes, rests, chord names and slur ends of a range of measures to a new clef, to a new
 * key or by a number of half steps. Run sorts the range and takes one measure at a time. Each
 * measure restarts a pair of running states, one for the old notation and one for the new, and
 * Respell uses their tables of alterations to find each new place and accidental. Key signatures
 * and clefs are written last, because the notes are read against the old ones. Notes, rests, stems
 * and signatures are changed through the caller's transaction.
 */
#include "dialogs/transposer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "operations/edit_transaction.h"
#include "records/typetags.h"
#include "score/measure.h"
#include "score/score.h"
#include "score/staff.h"
#include "symbols/arcs.h"
#include "symbols/clef.h"
#include "symbols/guitar_chord.h"
#include "symbols/long_chunk.h"
#include "symbols/mark_ops.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/rest.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace ly {

namespace {

// Tonic of the keys of 0 to 7 sharps: semitones and steps above C.
constexpr int kTonicSemi[8] = {0, 7, 2, 9, 4, 11, 6, 1};
constexpr int kTonicStep[8] = {0, 4, 1, 5, 2, 6, 3, 0};
// Steps of an interval of 0 to 12 half steps.
constexpr int kPitchSteps[13] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7};
// By clef number 1 to 9.
constexpr int kClefStep[10] = {0, 0, -12, -4, -6, -8, 7, -7, -5, -19};
constexpr int kClefSemi[10] = {0, 0, -20, -7, -10, -13, 12, -12, -8, -32};
// Letters raised by sharps and lowered by flats, in the order of the signature.
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6};  // F C G D A E B
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};   // B E A D G C F

// Positions of a staff step: 0x8000 is the bottom line; code 128.
constexpr std::int32_t kCodeBase = 0x7F80;
constexpr std::int32_t kStepMask = 0xFFFF;
constexpr int kMiddleLineCode = 132;

// The flat keys mirror the sharp ones: -3 gives -9 half steps, which is E flat once reduced by
// octaves. The key must lie in -7..7.
int TonicSemi(int key) { return key >= 0 ? kTonicSemi[key] : -kTonicSemi[-key]; }
int TonicStep(int key) { return key >= 0 ? kTonicStep[key] : -kTonicStep[-key]; }

// Letters run from 0 for C to 6 for B. Key 2 raises F and C, so letter 0 gives 1; at most one of
// the two loops runs.
int ScaleAlteration(int key, int letter) {
    key = std::clamp(key, -7, 7);
    for (int i = 0; i < key; ++i)
        if (kSharpOrder[i] == letter) return 1;
    for (int i = 0; i < -key; ++i)
        if (kFlatOrder[i] == letter) return -1;
    return 0;
}

int ValidClef(int clef) { return clef >= 1 && clef <= 9 ? clef : 1; }

// The natural pitch of step number M in the frame of CLEF.
int NaturalPitch(int m, int clef) {
    // Step 37 is five octaves and letter 2, so 60 + 4 = 64 in the treble clef. In another clef the
    // result is displaced by that clef's half-step offset, which the clef shift in ComputeShift
    // allows for.
    return 12 * FloorDiv(m, 7) + kScale[FloorMod(m, 7)] + kClefSemi[ValidClef(clef)];
}

// Position code of a step value (staff bits kept outside), -1 when it cannot be one.
int CodeOf(std::int32_t step) {
    const std::int32_t offset = (step & kStepMask) - kCodeBase;
    return offset >= 0 && offset <= 255 ? offset : -1;
}

std::int32_t WithCode(std::int32_t step, int code) { return (step & ~kStepMask) | (kCodeBase + code); }

int KeyFifths(const CMeasure& measure) {
    const auto* key = dynamic_cast<const CKeySignatureChunk*>(measure.GetKeySignatureChunk());
    return key ? key->GetMidiKey() : 0;
}

int ClefKindOf(const CMeasureChunk* clef) {
    const auto* c = dynamic_cast<const CClefChunk*>(clef);
    return c ? CClefChunk::NormaliseKind(c->GetKind()) : 1;
}

}  // namespace

// Twelve fifths lead back to the same note: nine sharps become three flats. Keys below -7 pass
// through unchanged.
int NormalizeKeyFifths(int x) { return x + 7 > 14 ? ((x + 7) % 12) - 7 : x; }

int TransposedKeySignature(int fifths, int a) {
    int b = fifths + a;
    // Both ends wrap by twelve fifths: -9 becomes 3 and 9 becomes -3.
    if (b < -7) b = 4 - ((-b - 8) % 12);
    if (b > 7) b = ((b - 8) % 12) - 4;
    return b;
}

int TransposeAccidentalValue(int code) { return AlterationOf(code & ~0x07); }

int TransposeAccidentalCode(int alteration) {
    switch (alteration) {
        case 0:
            return kNatural;
        case 1:
            return kSharp;
        case 2:
            return kDoubleSharp;
        case -1:
            return kFlat;
        case -2:
            return kDoubleFlat;
        default:
            return alteration;
    }
}

int ClefStepOffset(int clef) { return kClefStep[ValidClef(clef)]; }
int ClefSemitoneOffset(int clef) { return kClefSemi[ValidClef(clef)]; }

// ---------------------------------------------------------------- TransposeState

void TransposeState::Init() { *this = TransposeState(); }

// Called on the state of the new notation, with the old one as SOURCE; it uses the clefs and keys
// of both. It settles how many half steps and staff steps the notes move: Respell relies on
// semitoneShift for the pitch and takes stepShift as its first guess for the line.
void TransposeState::ComputeShift(TransposeState& source, int direction, int interval) {
    const int t = type != kTransposeClef ? interval : 0;
    while (targetKey > 7) {
        targetKey -= 12;
        chordKey -= 12;
        source.targetKey -= 12;
    }
    while (targetKey < -7) {
        targetKey += 12;
        chordKey += 12;
        source.targetKey += 12;
    }
    // Only a change of key moves the notes by the interval between the keys.
    if (type == kTransposeKey && direction != kMoveNone && sourceKey != targetKey) {
        const int sk = std::clamp(sourceKey, -7, 7);
        // Adding multiples of 7 and 12 keeps the remainders from going negative. C to D gives 1
        // step and 2 half steps, G to F 6 and 10.
        int steps = (TonicStep(targetKey) - TonicStep(sk) + 56) % 7;
        int semis = (TonicSemi(targetKey) - TonicSemi(sk) + 96) % 12;
        // Steps and half steps were reduced apart and can disagree by an octave: C to Cb gives 0
        // and 11, mended to -1; Cb to B gives 6 and 0, mended to 12.
        if (steps == 0 && semis >= 10) semis -= 12;
        if (steps >= 6 && semis <= 2) semis += 12;
        if (steps == 0) {
            // Keys seven fifths apart (C and C#): a half step, an octave more only when the
            // half step points the other way.
            if (direction == kMoveUp && semis <= 0) {
                semis += 12;
                steps = 7;
            } else if (direction == kMoveDown && semis >= 0) {
                semis -= 12;
                steps = -7;
            }
        } else if (direction == kMoveDown) {
            semis -= 12;
            steps -= 7;
        } else if (direction == kMoveClosest) {
            // More than three steps up is nearer going down: G to F turns from 6 steps and 10 half
            // steps into -1 and -2.
            if (steps > 3) {
                semis -= 12;
                steps -= 7;
            } else if (semis > 6) {
                semis -= 12;
            }
        }
        semitoneShift = semis;
        stepShift = steps;
        return;
    }
    switch (type) {
        case kTransposePitch: {
            // Chord names follow the key in force; without one, the direction of the move.
            if (chordKey == 0) chordKey = t;
            semitoneShift = t;
            // Three half steps down give a shift of -3 and -2 steps. Beyond an octave the steps
            // stop at 7 and Respell searches on from there.
            const int steps = kPitchSteps[std::min(std::abs(t), 12)];
            stepShift = t < 0 ? -steps : steps;
            break;
        }
        case kTransposeClef:
            // From clef 1 to clef 2 without octaves this gives -20 and 12: the bottom line, code
            // 128, goes to 140, where the step number is 37 again, so the note keeps its letter
            // and octave.
            semitoneShift = kClefSemi[ValidClef(clef)] - kClefSemi[ValidClef(source.clef)] + 12 * interval;
            stepShift = kClefStep[ValidClef(source.clef)] - kClefStep[ValidClef(clef)] + 7 * interval;
            break;
        default:
            // Reached for a key type when the key does not change or the direction is kMoveNone.
            // Up and down then mean a whole octave; otherwise the notes keep their lines.
            semitoneShift = direction == kMoveDown ? -12 : direction == kMoveUp ? 12 : 0;
            stepShift = direction == kMoveDown ? -7 : direction == kMoveUp ? 7 : 0;
            break;
    }
}

void TransposeState::ResetAccidentals(int key) {
    for (int m = 0; m < kSteps; ++m) acc[std::size_t(m)] = std::int8_t(ScaleAlteration(key, m % 7));
}

int TransposeState::StepNumber(int c) const {
    // Clef 1 and code 128 give 128 - 91 = 37. Numbers outside the table give -1, which callers
    // must test before indexing.
    const int m = kClefStep[ValidClef(clef)] + c - 91;
    return m >= 0 && m < kSteps ? m : -1;
}

bool TransposeState::PitchAt(int c, int& pitch) const {
    const int m = StepNumber(c);
    if (m < 0) return false;
    pitch = NaturalPitch(m, clef) + acc[std::size_t(m)];
    return true;
}

// Finds the place and accidental for one note in the new notation. The source table tells what the
// note sounds now, this state's table what a reader would assume at the new place. Both are
// updated, so notes must be passed in reading order. The result stays unspelled when the note
// falls outside the step table or the codes 0 to 255.
TransposeState::Spelling TransposeState::Respell(int c, int code, TransposeState& source, int strategy) {
    Spelling result;
    const int ms = source.StepNumber(c);
    if (ms < 0) return result;
    // An accidental holds for the rest of the measure.
    if (code != 0) source.acc[std::size_t(ms)] = std::int8_t(TransposeAccidentalValue(code));
    int p0 = 0;
    source.PitchAt(c, p0);
    const int target = p0 + semitoneShift;

    int p = c + stepShift;
    int m = -1, l = 0;
    bool found = false;
    for (int tries = 0; tries < 12; ++tries) {
        m = StepNumber(p);
        if (m < 0 || p < 0 || p > 255) return result;
        // The alterations in force already give the pitch, so no accidental is written. From C to
        // D major, E at code 128 sounds 64, the target is 66, and F at 129 is sharp by the key.
        if (NaturalPitch(m, clef) + acc[std::size_t(m)] == target) {
            result = {p, 0, true};
            return result;
        }
        l = target - NaturalPitch(m, clef);
        // A double accidental is the most accepted here; F sharp in the same example needs G plus
        // 1, a sharp.
        if (std::abs(l) <= 2) {
            found = true;
            break;
        }
        // The last try must not move p, or it would no longer belong to m and l.
        if (tries < 11) p += l > 2 ? 1 : -1;
    }
    if (!found) {
        result = {p, TransposeAccidentalCode(acc[std::size_t(m)]), true};
        acc[std::size_t(m)] = std::int8_t(std::clamp(l, -128, 127));
        return result;
    }
    result = {p, TransposeAccidentalCode(l), true};
    if (l == 0 || strategy == kKeepLineSpace) {
        acc[std::size_t(m)] = std::int8_t(l);
        return result;
    }
    // The enharmonic neighbour that the key prefers.
    const int letter = FloorMod(m, 7);
    const bool eOrB = letter == 2 || letter == 6;
    const bool cOrF = letter == 0 || letter == 3;
    int neighbour = -1;
    // In F major a G sharp looks to the A above; E sharp and B sharp do so in any key, and C flat
    // and F flat look down likewise.
    if (l == 2 || (l == 1 && (targetKey < 0 || eOrB))) neighbour = p + 1;
    if (l == -2 || (l == -1 && (targetKey > 0 || cOrF))) neighbour = p - 1;
    const int mn = neighbour >= 0 && neighbour <= 255 ? StepNumber(neighbour) : -1;
    if (mn < 0) {
        acc[std::size_t(m)] = std::int8_t(l);
        return result;
    }
    const int there = NaturalPitch(mn, clef) + acc[std::size_t(mn)];
    if (there == target) return {neighbour, 0, true};
    // The alteration the neighbour would need. For G sharp in F major, A is 69 and the target 68,
    // so d is -1, a flat that suits a flat key.
    const int d = acc[std::size_t(mn)] + target - there;
    if (d == 0 || (d == 1 && targetKey >= 0) || (d == -1 && targetKey <= 0) || (l == -1 && cOrF) ||
        (l == 1 && eOrB)) {
        acc[std::size_t(mn)] = std::int8_t(d);
        return {neighbour, TransposeAccidentalCode(d), true};
    }
    acc[std::size_t(m)] = std::int8_t(l);
    return result;
}

// ---------------------------------------------------------------- chord names

std::uint8_t TransposeChordByte(std::uint8_t byte, int shift, int chordKey) {
    // A name byte holds the letter, 1 to 7 for C to B, and a sharp or flat flag; a byte without a
    // valid letter comes back unchanged.
    const int letter = byte & CGuitarChunkData::kLetterMask;
    if (byte == 0 || letter < 1 || letter > 7) return byte;
    const int alteration = (byte & CGuitarChunkData::kSharp) ? 1 : (byte & CGuitarChunkData::kFlat) ? -1 : 0;
    // C++ remainders keep the sign, hence the second one: C moved by -1 gives 11, B.
    const int semitone = ((kScale[letter - 1] + alteration + shift) % 12 + 12) % 12;
    constexpr std::uint8_t F = CGuitarChunkData::kFlat, S = CGuitarChunkData::kSharp;
    static constexpr std::uint8_t kFlats[12] = {1, 2 | F, 2, 3 | F, 3, 4, 5 | F, 5, 6 | F, 6, 7 | F, 7};
    static constexpr std::uint8_t kSharps[12] = {1, 1 | S, 2, 2 | S, 3, 4, 4 | S, 5, 5 | S, 6, 6 | S, 7};
    // B flat moved by 3 gives 1: D flat with a negative chordKey, else C sharp.
    return chordKey < 0 ? kFlats[semitone] : kSharps[semitone];
}

// ---------------------------------------------------------------- CTransposer

CTransposer::CTransposer(Params params) : params_(std::move(params)) {}

// ComputeShift has to run before the tables are reset, since it brings targetKey into range: key 4
// and interval 5 give 9, then -3, and the new table gets three flats.
void CTransposer::StartKey(StatePair& pair, int key, int a, int direction) {
    TransposeState& s = pair.source;
    TransposeState& d = pair.target;
    s.chordKey = NormalizeKeyFifths(key);
    d.chordKey = NormalizeKeyFifths(params_.type == kTransposeKey ? key + a : key);
    s.sourceKey = d.sourceKey = key;
    s.targetKey = d.targetKey = params_.type == kTransposeKey ? key + a : key;
    d.ComputeShift(s, direction, a);
    s.ResetAccidentals(s.sourceKey);
    d.ResetAccidentals(d.targetKey);
}

// A clef met inside a measure comes here too, so the alteration tables are left as they are.
// Percussion sets only the flag, and the old clef stays until a pitched one comes.
void CTransposer::SetSourceClef(StatePair& pair, int clef, int a, int direction) {
    pair.percussion = clef == IClefChunk::kPercussionClef;
    if (pair.percussion) return;
    pair.source.clef = ValidClef(clef);
    if (params_.type != kTransposeClef) pair.target.clef = pair.source.clef;
    // ComputeShift may rewrite the chord key; a change of clef must not respell the chord names.
    const int chordKey = pair.target.chordKey;
    pair.target.ComputeShift(pair.source, direction, a);
    pair.target.chordKey = chordKey;
}

// For a clef change A is the new clef and B the octaves to move; otherwise A is the interval, in
// fifths for a key and in half steps for a pitch move, and B the direction.
int CTransposer::Run(CEditTransaction& transaction, int a, int b, bool ask) {
    int direction = b;
    StatePair& own = pairs_[0];
    own.source.Init();
    own.target.Init();
    if (params_.type == kTransposeClef) {
        own.target.clef = ValidClef(a);
        a = b;
        direction = kMoveNone;
    }
    own.source.type = own.target.type = params_.type;
    own.source.clef = ValidClef(params_.startingClef);
    interval_ = a;
    direction_ = direction;

    // Staff by staff, bar by bar: a tie is met at its first head first.
    auto staffIndex = [](const CMeasure* m) {
        const auto* staff = m ? dynamic_cast<const CStaff*>(m->GetStaff()) : nullptr;
        return staff ? staff->GetStaffIndex() : -1;
    };
    std::stable_sort(params_.range.begin(), params_.range.end(), [&](const CMeasure* x, const CMeasure* y) {
        if (!x || !y) return x && !y;
        const int sx = staffIndex(x), sy = staffIndex(y);
        return sx != sy ? sx < sy : x->GetIndexInStaff() < y->GetIndexInStaff();
    });
    // The sort has brought repeats together; a measure listed twice would be moved twice.
    params_.range.erase(std::unique(params_.range.begin(), params_.range.end()), params_.range.end());

    // Where every head of the range stood: a tie chain moves as one when its first head moves.
    for (CMeasure* measure : params_.range)
        if (measure)
            for (CMeasureChunk* chunk : measure->GetChunks())
                if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                        if (auto* stem = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(slot)))
                            for (CNoteChunk* head : stem->GetNotes())
                                before_[head] = {head->GetStep(), head->GetAccidental()};

    // The new signatures and clefs are written after this loop because it takes the old ones from
    // the measures.
    for (CMeasure* measure : params_.range)
        if (measure) TransposeMeasure(transaction, *measure, a, direction, ask);

    if (params_.type == kTransposeKey) ApplyKeySignatures(transaction, a);
    if (params_.type == kTransposeClef) ApplyClef(transaction, own.target.clef);
    if (params_.score) params_.score->RelinkAllStaves();
    // Stems with a tied head were put off until their whole chain had moved.
    for (CStemChunk* stem : laterStems_) CorrectStem(transaction, *stem);
    // TransposeMeasure did this before the new signature and clef were in place, so it is done
    // again.
    for (CMeasure* measure : params_.range)
        if (measure) measure->ApplyClefAndKey();
    return 1;
}

// Gives the states for the staff a head stands on: pair 0 for its own, 1 for the one below, 2 for
// the one above. Null means the object is left alone.
CTransposer::StatePair* CTransposer::PairFor(std::int32_t staffBits, const CNoteChunk* head) {
    if (staffBits == 0 || staffBits == kOwnStaffBit) return pairs_[0].percussion ? nullptr : &pairs_[0];
    // A head on the staff above or below: that staff's clef, the same keys and interval; a clef
    // change leaves the other staff alone.
    if (params_.type == kTransposeClef || !head) return nullptr;
    StatePair& pair = pairs_[staffBits == kStaffBelowBit ? 1 : 2];
    const int clef = head->GetClefKind();
    if (clef == IClefChunk::kPercussionClef) return nullptr;
    if (pair.source.clef != ValidClef(clef)) SetSourceClef(pair, clef, interval_, direction_);
    return &pair;
}

// Starts the states from the clef and key at the bar line, then walks the chunks in order, so that
// clef changes and accidentals act on what follows them.
void CTransposer::TransposeMeasure(CEditTransaction& transaction, CMeasure& measure, int a, int direction,
                                   bool ask) {
    const bool oneVoice = measure.CountUsedVoices() == 1;
    const int key = KeyFifths(measure);
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        StatePair& pair = pairs_[i];
        if (i > 0) {
            pair.source.Init();
            pair.target.Init();
            pair.source.type = pair.target.type = params_.type;
            // Set from the first head that asks.
            pair.source.clef = 0;
        }
        pair.percussion = false;
    }
    StatePair& own = pairs_[0];
    const int startClef = measure.GetStartClef() ? ClefKindOf(measure.GetStartClef()) : 1;
    own.percussion = startClef == IClefChunk::kPercussionClef;
    if (!own.percussion) {
        own.source.clef = startClef;
        if (params_.type != kTransposeClef) own.target.clef = startClef;
    }
    // The chord names are spelled in the key in force in every measure.
    for (std::size_t i = 0; i < pairs_.size(); ++i) StartKey(pairs_[i], key, a, direction);

    // Walks a copy, as the edits may change the measure's own list; a chunk that has left the
    // measure is passed over.
    for (CMeasureChunk* chunk : ChunkList(measure.GetChunks())) {
        if (chunk->GetMeasure() != &measure) continue;
        const TypeTag tag = chunk->GetTypeTag();
        if (tag == tags::kClef) {
            SetSourceClef(own, ClefKindOf(chunk), a, direction);
        } else if (tag == tags::kGuitarChord) {
            if (auto* chord = dynamic_cast<CGuitarChordChunk*>(chunk))
                TransposeChord(transaction, *chord, ask);
        } else if (tag == tags::kSlurStart || tag == tags::kSlurEnd) {
            auto* marker = dynamic_cast<CLongChunkEnd*>(chunk);
            auto* arc = marker ? dynamic_cast<CArcChunkData*>(marker->GetLongData()) : nullptr;
            if (!arc || own.percussion) continue;
            const int index = tag == tags::kSlurStart ? 0 : 3;
            const CArcChunkData::Point point = arc->GetPoint(index);
            std::int32_t moved = 0;
            if (RespellFixed(point.y, moved) && moved != point.y)
                arc->ChangePoint(transaction, index, point.x, moved);
        } else if (tag == tags::kVertical) {
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                TransposeSlice(transaction, *slice, oneVoice);
        }
    }
    measure.ApplyClefAndKey();
}

void CTransposer::TransposeChord(CEditTransaction& transaction, CGuitarChordChunk& chord, bool ask) {
    StatePair& own = pairs_[0];
    if (params_.transposeSymbols && params_.type != kTransposeClef && own.target.semitoneShift % 12 != 0) {
        CGuitarChunkData record = chord.GetRecord();
        const int shift = own.target.semitoneShift;
        record.root = TransposeChordByte(record.root, shift, own.target.chordKey);
        record.bass = TransposeChordByte(record.bass, shift, own.target.chordKey);
        if (record.root != chord.GetRecord().root || record.bass != chord.GetRecord().bass) {
            transaction.Add(std::make_unique<COpGuitarChordChunkChange>(
                &chord, GuitarChordValues{record, chord.GetDisplayMode()}));
            chord.EditWithDialog(transaction, ask ? 1 : 0);
        }
    }
    // The height on the page moves with the notes even where the name did not change.
    if (own.percussion) return;
    std::int32_t moved = 0;
    const auto placement = std::int32_t(chord.GetPlacement());
    if (RespellFixed(placement, moved) && moved != placement)
        chord.SetPitch(transaction, std::uint32_t(moved));
}

// Moves a height that is no note: a step in the upper bits and eight low bits that are carried
// over. Respell works on copies, so such an object leaves no accidental behind for the notes after
// it. On false RESULT is untouched.
bool CTransposer::RespellFixed(std::int32_t value, std::int32_t& result) {
    if (value < 0) return false;
    const std::int32_t step = value >> 8;
    const int c = CodeOf(step);
    if (c < 0) return false;
    StatePair* pair = PairFor(step & kStaffBitsMask, nullptr);
    if (!pair) return false;
    TransposeState source = pair->source, target = pair->target;
    const TransposeState::Spelling s = target.Respell(c, 0, source, params_.strategy);
    if (!s.spelled) return false;
    result = (WithCode(step, s.position) << 8) | (value & 0xFF);
    return true;
}

void CTransposer::TransposeSlice(CEditTransaction& transaction, CVerticalEventChunk& slice, bool oneVoice) {
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot) {
        CDurationChunk* voice = slice.GetVoiceChunk(slot);
        if (auto* stem = dynamic_cast<CStemChunk*>(voice)) {
            if (params_.voice >= 0 && stem->GetVoice() != params_.voice) continue;
            bool tied = false;
            // Heads are sorted again as they move: the chord's own order is kept.
            for (CNoteChunk* head : std::vector<CNoteChunk*>(stem->GetNotes())) {
                tied = tied || head->GetTiedFromNote() != nullptr;
                TransposeHead(transaction, *head);
            }
            if (params_.adjustStems && oneVoice) {
                if (tied)
                    laterStems_.push_back(stem);
                else
                    CorrectStem(transaction, *stem);
            }
        } else if (auto* rest = dynamic_cast<CRestChunk*>(voice); rest && params_.moveRests) {
            if (params_.voice >= 0 && rest->GetVoice() != params_.voice) continue;
            const std::int32_t position = rest->GetRestPosition();
            const int c = CodeOf(position);
            StatePair* pair = PairFor(position & kStaffBitsMask, nullptr);
            if (c < 0 || !pair) continue;
            TransposeState source = pair->source, target = pair->target;
            const TransposeState::Spelling s = target.Respell(c, 0, source, params_.strategy);
            if (s.spelled && s.position != c)
                rest->ChangeBasePitch(transaction, WithCode(position, s.position));
        }
    }
}

// Works from the place the head had before the run, since moving the first head of a tie chain may
// already have moved this one.
void CTransposer::TransposeHead(CEditTransaction& transaction, CNoteChunk& head) {
    const auto known = before_.find(&head);
    const std::int32_t step = known != before_.end() ? known->second.first : head.GetStep();
    const int code = known != before_.end() ? known->second.second : head.GetAccidental();
    const int c = CodeOf(step);
    StatePair* pair = PairFor(step & kStaffBitsMask, &head);
    if (c < 0 || !pair) return;
    TransposeState& source = pair->source;
    TransposeState& target = pair->target;

    if (head.GetTiedFromNote()) {
        // A tied head follows only a head that moved. It joins moved_ before the other tests, so a
        // third head in the chain can follow as well.
        if (!moved_.count(head.GetTiedFromNote())) return;
        moved_.insert(&head);
        // The head follows its tie chain; it is given the accidental that makes it sound the new
        // pitch of the head it continues.
        const int ms = source.StepNumber(c);
        if (ms < 0) return;
        if (code != 0) source.acc[std::size_t(ms)] = std::int8_t(TransposeAccidentalValue(code));
        int pitch = 0;
        source.PitchAt(c, pitch);
        const int wanted = pitch + target.semitoneShift;
        const int now = CodeOf(head.GetStep());
        const int m = now >= 0 ? target.StepNumber(now) : -1;
        if (m < 0) return;
        const int alteration = wanted - NaturalPitch(m, target.clef);
        if (std::abs(alteration) > 2) return;
        int newCode = 0;
        // A sign is written only where the measure's table does not already give the alteration,
        // for example after a bar line that cancelled it.
        if (alteration != target.acc[std::size_t(m)]) {
            newCode = TransposeAccidentalCode(alteration) | (code & kParenthesised);
            target.acc[std::size_t(m)] = std::int8_t(alteration);
        }
        if (newCode != head.GetAccidental()) head.ChangeAccidental(transaction, newCode);
        return;
    }

    const TransposeState::Spelling s = target.Respell(c, code, source, params_.strategy);
    if (!s.spelled) return;
    moved_.insert(&head);
    const std::int32_t newStep = WithCode(step, s.position);
    // Parentheses are kept with a sign that is written and go when there is none.
    const int newCode = s.code != 0 ? s.code | (code & kParenthesised) : 0;
    if (newStep != head.GetStep()) head.ChangeStep(transaction, newStep);
    if (newCode != head.GetAccidental()) head.ChangeAccidental(transaction, newCode);
    // A tie curves below a head on or under the middle line.
    const bool below = s.position <= kMiddleLineCode;
    for (INoteLink* link : {head.GetTieOut(), head.GetTieIn()})
        if (auto* tie = dynamic_cast<CTieChunkData*>(link);
            tie && (tie->GetProperty(CTieChunkData::kBelowProperty) != 0) != below)
            tie->ChangeProperty(transaction, CTieChunkData::kBelowProperty, below ? 1 : 0);
}

// Chooses the direction from the midpoint of the outer heads: 0x8000 and 0x8006 give 0x8003. The
// length carries the present direction in its sign; a length of 0 is left alone, as are beamed
// stems.
void CTransposer::CorrectStem(CEditTransaction& transaction, CStemChunk& stem) {
    if (stem.GetNotes().empty() || stem.IsBeamed()) return;
    const std::int32_t low = PlainStep(stem.GetLowestStep()) & kStepMask;
    const std::int32_t high = PlainStep(stem.GetHighestStep()) & kStepMask;
    const bool up = (low + high) / 2 <= CNoteChunk::kMiddleLine;
    const std::int32_t length = stem.GetOwnStemLength();
    if (length != 0 && (length > 0) != up) stem.FlipStemDirection(transaction, false);
}

void CTransposer::ApplyKeySignatures(CEditTransaction& transaction, int a) {
    // Each staff's measures of the range in order: a signature where the range starts and where
    // the key changed; the measure after the range keeps the key it had.
    std::map<CStaff*, std::vector<CMeasure*>> byStaff;
    for (CMeasure* measure : params_.range)
        if (measure)
            if (auto* staff = dynamic_cast<CStaff*>(measure->GetStaff())) byStaff[staff].push_back(measure);
    for (auto& [staff, measures] : byStaff) {
        // The old keys are read before the first write, because a new signature can change the key
        // that later measures report.
        std::vector<int> keys;
        for (CMeasure* measure : measures) keys.push_back(KeyFifths(*measure));
        CMeasure* after = measures.back()->GetNextInStaff();
        const int afterKey = after ? KeyFifths(*after) : 0;
        for (std::size_t i = 0; i < measures.size(); ++i) {
            const bool starts = i == 0 || keys[i] != keys[i - 1] || measures[i]->OwnsKeySignature() ||
                                measures[i - 1]->GetNextInStaff() != measures[i];
            if (!starts) continue;
            // With keys 0, 0, 1 and interval 2, the first measure gets two sharps and the third
            // gets three.
            const int b = TransposedKeySignature(keys[i], a);
            if (b == KeyFifths(*measures[i])) continue;
            measures[i]->SetKeySignature(transaction, std::abs(b),
                                         b < 0   ? CKeySignatureChunk::kFlats
                                         : b > 0 ? CKeySignatureChunk::kSharps
                                                 : 0,
                                         false);
        }
        if (after && KeyFifths(*after) != afterKey)
            after->SetKeySignature(transaction, std::abs(afterKey),
                                   afterKey < 0   ? CKeySignatureChunk::kFlats
                                   : afterKey > 0 ? CKeySignatureChunk::kSharps
                                                  : 0,
                                   false);
    }
}

// Called after the notes have moved, with a clef number that Run has already brought into 1..9.
void CTransposer::ApplyClef(CEditTransaction& transaction, int clef) {
    for (CMeasure* measure : params_.range)
        if (measure) measure->SetClefInRange(transaction, clef, -1, -1);
}

}  // namespace ly
