/*
 * Implements one note head of a chord: its step, accidental, velocity and head shape, its ties and
 * glissandi, its tool answers and its record. Set methods write the fields directly, while Change
 * methods go through the transaction when it keeps an undo list. The sounding pitch is not stored
 * but computed from the step, the accidental, and the clef and accidental state of the chord's
 * slice, so a change to one head can alter others; ChangeAlteration repairs that across the
 * measures its ties reach. Nearly everything depends on stem_, the chord, and the methods give
 * neutral answers while it is null.
 */
#include "symbols/note.h"

#include <algorithm>
#include <unordered_set>

#include "drawing/editor_seams.h"
#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/paste_map.h"
#include "score/performance_seams.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system_manager.h"
#include "symbols/beam.h"
#include "symbols/clef.h"
#include "symbols/duration_ops.h"
#include "symbols/glissando.h"
#include "symbols/pitch.h"
#include "symbols/slice.h"
#include "symbols/spans.h"
#include "symbols/stem.h"
#include "symbols/symbol_settings.h"

namespace {

// The chord of VOICE after (or before) CHORD along the staff, or null.
CStemChunk* NeighbourInVoice(const CStemChunk* chord, int voice, bool forward) {
    // The walk goes measure by measure along the staff until one holds something in the voice. A
    // null start chord gives null at once.
    CMeasure* measure = chord ? chord->GetMeasure() : nullptr;
    const ly::IDurationChunk* from = chord;
    while (measure) {
        ly::IDurationChunk* found =
            forward ? measure->FindNextInVoice(from, voice) : measure->FindPrevInVoice(from, voice);
        // Whatever is found first ends the search: a duration chunk that is not a chord makes the
        // cast give null, and the search does not go past it.
        if (found) return dynamic_cast<CStemChunk*>(found);
        measure = forward ? measure->GetNextInStaff() : measure->GetPrevInStaff();
        // The start chord belongs to the first measure alone, so the neighbouring measures are
        // searched without a starting point.
        from = nullptr;
    }
    return nullptr;
}

// Gives 0 as well when there is no chunk, measure or bar, so a caller cannot tell that from the
// bar with index 0.
int BarIndexOf(const CDurationChunk* chunk) {
    CMeasure* measure = chunk ? chunk->GetMeasure() : nullptr;
    return measure && measure->GetBar() ? measure->GetBar()->GetBarIndex() : 0;
}

}  // namespace

CNoteChunk::CNoteChunk(std::uint32_t id, std::int32_t step, int accidental)
    : CChunk(tags::kNote, id), step_(step), accidental_(accidental) {
    imageRegion_.Init();
}

CNoteChunk::~CNoteChunk() {
    // The chord and the four links hold pointers to this head and must let go of it before its
    // memory is released.
    if (stem_) stem_->RemoveNote(this);
    for (ly::INoteLink** link : {&tieIn_, &tieOut_, &glissandoIn_, &glissandoOut_}) {
        // The field is cleared before DropNote is called, so that nothing the link does in that
        // call can reach it through the head again.
        ly::INoteLink* l = *link;
        *link = nullptr;
        if (l) l->DropNote(this);
    }
}

// ---------------------------------------------------------------- chord

bool CNoteChunk::SetStem(CStemChunk* chord) {
    // Returns whether anything changed. The old chord gives the head up before the new one takes
    // it; a null chord just detaches it. stem_ is not written here, that is left to the calls on
    // the chords.
    if (chord == stem_) return false;
    if (stem_) stem_->RemoveNote(this);
    if (chord) chord->AddNote(this);
    return true;
}

CVerticalEventChunk* CNoteChunk::GetSlice() const { return stem_ ? stem_->GetSlice() : nullptr; }

// Ends with the deletion of the head itself, so neither the caller nor this method may touch it
// afterwards. Its MIDI note goes first, while the head can still be handed to the performance.
void CNoteChunk::DestroyNote() {
    if (stem_) stem_->RemoveNote(this);
    if (GetPeer())
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            performance->RemoveMidiNote(*this);
    delete this;
}

ly::IDurationChunk* CNoteChunk::GetStemChunk() const { return stem_; }

bool CNoteChunk::MoveToVoice(CEditTransaction& transaction, int voice) {
    // A move within the slice, so a head without one cannot move; a voice outside 0 to kSlots - 1
    // or equal to the present one is refused too. False means that nothing was recorded.
    CStemChunk* from = stem_;
    CVerticalEventChunk* slice = from ? from->GetSlice() : nullptr;
    if (!slice || voice < 0 || voice >= CVerticalEventChunk::kSlots || from->GetVoice() == voice)
        return false;
    ly::EditScope scope(transaction, 0);
    auto* to = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(voice));
    if (!to) {
        // A chord of this head alone goes over whole; else the head gets a chord of its own value.
        if (from->GetNotes().size() == 1) {
            transaction.Add(std::make_unique<COpDurationChunkVoice>(from, voice));
            transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(from, voice));
            return true;
        }
        // The cast above also gives null for a slot held by something other than a chord; such a
        // slot cannot take the new chord.
        if (slice->GetVoiceChunk(voice)) return false;
        to = InsertStemChunk(transaction, slice, voice, from->GetDurationType());
        if (!to) return false;
        // The new chord takes the duration type when it is inserted, but its dots have to be added
        // separately.
        if (from->GetDots() > 0) to->ChangeDots(transaction, from->GetDots(), false);
        // The voice stays when the slice orders its voices again.
        to->ChangePermanentVoice(transaction, voice);
    }
    transaction.Add(std::make_unique<COpNoteHeadChgStem>(this, to));
    // Happens when a chord's single head joins a chord that was already in the target voice; where
    // a new chord was made, the old one had other heads and keeps them.
    if (from->GetNotes().empty()) from->Delete(transaction);
    return true;
}

std::int32_t CNoteChunk::GetStaffBits() const { return step_ & ly::kStaffBitsMask; }

bool CNoteChunk::IsGrace() const { return stem_ && stem_->IsGrace(); }

std::int32_t CNoteChunk::GetStartTime() const { return stem_ ? stem_->GetStartTime() : 0; }

// ---------------------------------------------------------------- values

std::int32_t CNoteChunk::GetParam(int index) const {
    switch (index) {
        case kParamAccidental:
            return accidental_;
        case kParamStep:
            return step_;
        case kParamVelocity:
            return velocity_;
        case kParamHeadShape:
            return headShape_;
        default:
            return 0;
    }
}

// Writes the value without any undo record. An accidental takes room beside the head, so it has
// the heads sorted and the beam and slice laid out again; a velocity is passed on to the MIDI note
// if there is one. An unknown index is ignored.
void CNoteChunk::SetParam(int index, std::int32_t value) {
    switch (index) {
        case kParamAccidental:
            accidental_ = value;
            if (stem_) {
                stem_->ResortNoteHeads();
                stem_->RelayoutBeamAndSlice();
            }
            return;
        case kParamStep:
            SetStep(value);
            return;
        case kParamVelocity:
            velocity_ = value;
            if (GetPeer())
                if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
                    performance->SetMidiNoteVelocity(*this, value);
            return;
        case kParamHeadShape:
            headShape_ = value;
            return;
        default:
            return;
    }
}

void CNoteChunk::SetStep(std::int32_t step) {
    step_ = step;
    if (stem_) {
        stem_->ResortNoteHeads();
        // Slices for the staves now in use are ensured before unused ones are dropped, and the
        // layout comes last because it has to see the final set.
        stem_->EnsureVisitingSlices();
        // A head moved back to its own staff leaves no visiting slice behind.
        if (CVerticalEventChunk* slice = stem_->GetSlice()) slice->DropUnusedVisitingSlices();
        stem_->RelayoutBeamAndSlice();
    }
    // A tie chain moves as one.
    for (ly::INoteLink* tie : {tieIn_, tieOut_}) {
        if (!tie) continue;
        CNoteChunk* other = tie == tieIn_ ? tie->GetStartNote() : tie->GetEndNote();
        // The call recurses along the chain in both directions. It ends because step_ is written
        // first: with heads A, B, C tied and B set, A finds B already on the step and stops, then
        // C does the same. A chain closed on itself ends the same way.
        if (other && other != this && other->step_ != step) other->SetStep(step);
    }
}

CNoteChunk::AccidentalExtents CNoteChunk::GetAccidentalExtents(int code) {
    // The parenthesis flag is split off so that the switch sees the bare sign. Parentheses raise
    // the third number, from 3 to 6 for a natural, and for the flats the second as well, from 2 to
    // 3. Code 0 or an unknown sign gives the default extents.
    const bool parenthesised = (code & ly::kParenthesised) != 0;
    switch (code & ~ly::kParenthesised) {
        case ly::kNatural:
            return parenthesised ? AccidentalExtents{3, 3, 6} : AccidentalExtents{3, 3, 3};
        case ly::kFlat:
            return parenthesised ? AccidentalExtents{4, 3, 6} : AccidentalExtents{4, 2, 3};
        case ly::kDoubleFlat:
            return parenthesised ? AccidentalExtents{4, 3, 8} : AccidentalExtents{4, 2, 6};
        case ly::kSharp:
            return parenthesised ? AccidentalExtents{3, 3, 6} : AccidentalExtents{3, 3, 4};
        case ly::kDoubleSharp:
            return parenthesised ? AccidentalExtents{1, 1, 6} : AccidentalExtents{1, 1, 4};
        default:
            return {};
    }
}

std::int32_t CNoteChunk::GetHeadColumn() const {
    if (!stem_) return 0;
    // Heads that are not left of the stem move 4 further right when the chord has heads on its
    // left. With a chord offset of 0 the two columns are 0 and 4.
    return stem_->GetXOffset() + (!IsLeftOfStem() && stem_->HasHeadsLeft() ? 4 : 0);
}

// ---------------------------------------------------------------- undoable changes

void CNoteChunk::ChangeParam(CEditTransaction& transaction, int index, std::int32_t value) {
    // Without an undo list the value is set directly. Otherwise the operation takes effect as soon
    // as it is added; ChangeStep relies on this when it reads the chord's steps straight after the
    // call.
    if (!transaction.HasUndoList()) {
        SetParam(index, value);
        return;
    }
    ly::EditScope scope(transaction, CDurationChunk::kChangeNoteName);
    transaction.Add(std::make_unique<COpNoteHeadParam>(this, index, value));
}

bool CNoteChunk::Delete(CEditTransaction& transaction) {
    if (!transaction.HasUndoList()) {
        // The ties go first, while the head still exists; after DestroyNote the object is gone, so
        // the method returns without touching a member.
        DeleteTies(transaction);
        DestroyNote();
        return true;
    }
    ly::EditScope scope(transaction, kDeleteName);
    // The values are set to 0 by recorded changes of their own ahead of the deletion, so that
    // undoing in reverse order brings back the head first and its values after it.
    ChangeParam(transaction, kParamAccidental, 0);
    ChangeParam(transaction, kParamVelocity, 0);
    ChangeParam(transaction, kParamHeadShape, 0);
    for (ly::INoteLink* link : {glissandoIn_, glissandoOut_})
        if (auto* glissando = dynamic_cast<CGlissChunkData*>(link)) glissando->Delete(transaction);
    DeleteTies(transaction);
    transaction.Add(std::make_unique<COpNoteHeadDel>(this));
    return true;
}

void CNoteChunk::DeleteAccidental(CEditTransaction& transaction) { ChangeAccidental(transaction, 0); }

CNoteChunk* InsertNoteChunk(CEditTransaction& transaction, CStemChunk* chord, std::int32_t step) {
    // The id is drawn before the operation is made, since it is the one means of finding the new
    // head among the chord's children once the operation has run. Null comes back without a chord
    // or when no such child is found.
    if (!chord) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    ly::EditScope scope(transaction, 44007);  // "Add notehead"
    transaction.Add(std::make_unique<COpNoteHeadIns>(chord, step, id));
    return dynamic_cast<CNoteChunk*>(chord->FindChild(id));
}

CNoteChunk* CNoteChunk::PasteInto(CStemChunk& chord, CEditTransaction& transaction,
                                  CPasteAssociationsMap& map, const PasteOptions* options) {
    // A head marked for the staff above or below keeps that mark if the target has such a measure;
    // otherwise only the staff bits are replaced by those of the own staff and the rest of the
    // step stays.
    std::int32_t step = step_;
    CMeasure* measure = chord.GetMeasure();
    const std::int32_t staff = step & ly::kStaffBitsMask;
    if ((staff == ly::kStaffAboveBit && !(measure && measure->GetMeasureAbove(false))) ||
        (staff == ly::kStaffBelowBit && !(measure && measure->GetMeasureBelow(false))))
        step = (step & ~ly::kStaffBitsMask) | ly::kOwnStaffBit;
    ly::EditScope scope(transaction, 0);
    CNoteChunk* copy = InsertNoteChunk(transaction, &chord, step);
    if (!copy) return nullptr;
    // Registered under the old id at once, so that whatever refers to the source head can be led
    // to the copy.
    map.MapToPastedObject(GetObjectId(), copy);
    copy->ChangeVelocity(transaction, velocity_);
    copy->ChangeHeadShape(transaction, headShape_);
    if (accidental_ != 0) copy->ChangeAccidental(transaction, accidental_);
    // In this case the pitch counts, not the position: the copy borrows the source's diatonic
    // index and alteration, and RestorePitch finds the step and accidental that give this pitch
    // under the target's clef and key. Without options, or with either flag set, the copy keeps
    // the source's step and accidental.
    if (options && !options->pasteFlag && !options->barPaste) {
        copy->diatonicIndex_ = diatonicIndex_;
        copy->keyAlteration_ = keyAlteration_;
        copy->RestorePitch(transaction);
        // They only served the pitch: the head holds what the insertion gives it, as a redo of
        // the paste makes it again.
        copy->diatonicIndex_ = 0;
        copy->keyAlteration_ = 0;
    }
    return copy;
}

void CNoteChunk::ChangeAccidental(CEditTransaction& transaction, int code) {
    if (!transaction.HasUndoList()) {
        SetParam(kParamAccidental, code);
        return;
    }
    // The same operation as ChangeParam makes for the accidental, but under the edit name for
    // inserting an accidental.
    ly::EditScope scope(transaction, kInsertAccidentalName);
    transaction.Add(std::make_unique<COpNoteHeadParam>(this, kParamAccidental, code));
}

void CNoteChunk::ChangeStep(CEditTransaction& transaction, std::int32_t step) {
    CStemChunk* chord = stem_;
    // The end of a beam moves with the chord's far head when it stays on its staff.
    auto farStep = [chord] {
        // A positive stem length makes the highest head the far one, otherwise the lowest. The
        // lambda needs a chord: without one there is no beam, and the method returns before the
        // second call.
        return chord->GetStemLength() > 0 ? chord->GetHighestStep() : chord->GetLowestStep();
    };
    const std::int32_t before = chord ? farStep() : 0;
    ChangeParam(transaction, kParamStep, step);
    auto* beam = chord ? dynamic_cast<CBeamChunkData*>(chord->GetBeam()) : nullptr;
    if (!beam || beam->GetStems().empty()) return;
    const std::int32_t after = farStep();
    // Steps carry their staff in the upper bits, so a difference between steps of two staves would
    // be no distance; the beam stays as it is then, and also when the far head has not moved.
    if (after == before || (after & ly::kStaffBitsMask) != (before & ly::kStaffBitsMask)) return;
    // Beam heights count 256 to a step: a far head going up two steps shifts the beam's end by
    // 512. The sum is taken in 64 bits and clamped, so extreme steps cannot overflow.
    const std::int64_t shift = (std::int64_t(after) - before) * 256;
    auto moved = [shift](std::int32_t height) {
        return std::int32_t(std::clamp<std::int64_t>(height + shift, INT32_MIN, INT32_MAX));
    };
    // Only the chords at the two ends carry a beam height. A chord alone on its beam is both first
    // and last and moves both ends.
    if (beam->GetStems().front() == chord)
        beam->ChangeStartHeight(transaction, moved(beam->GetStartHeight()));
    if (beam->GetStems().back() == chord) beam->ChangeEndHeight(transaction, moved(beam->GetEndHeight()));
}

void CNoteChunk::ChangeVelocity(CEditTransaction& transaction, int velocity) {
    ChangeParam(transaction, kParamVelocity, velocity);
    CMeasure* measure = stem_ ? stem_->GetMeasure() : nullptr;
    // The changed velocity waits among the performance's updates, so they are flushed for this
    // measure here.
    if (measure && measure->GetMidiMeasure())
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            performance->FlushUpdates(measure->GetMidiMeasure());
}

void CNoteChunk::ChangeHeadShape(CEditTransaction& transaction, int shape) {
    ChangeParam(transaction, kParamHeadShape, shape);
}

// ---------------------------------------------------------------- pitch

int CNoteChunk::GetClefKind() const {
    CVerticalEventChunk* slice = GetSlice();
    return slice ? slice->GetClefKindForStaff(GetStaffBits()) : 0;
}

const ly::AccidentalState* CNoteChunk::StateForStaff(bool before) const {
    CVerticalEventChunk* slice = GetSlice();
    // Points into the slice's own state, so the result must not be kept across an edit.
    return slice ? &slice->GetAccidentalStateForStaff(GetStaffBits(), before) : nullptr;
}

// Takes step and accidental as arguments instead of reading the head's own, and gives the sounding
// key. Without a slice there is no clef to measure from, and the plain step is returned.
std::int32_t CNoteChunk::ComputePitch(std::int32_t step, int kind) const {
    CVerticalEventChunk* slice = GetSlice();
    const std::int32_t plain = ly::PlainStep(step);
    if (!slice) return plain;
    const std::int32_t staffBits = step & ly::kStaffBitsMask;
    // Marked for a staff above or below that is not there: no clef, the plain step.
    if ((staffBits == ly::kStaffAboveBit || staffBits == ly::kStaffBelowBit) &&
        !slice->GetVisitingSlice(staffBits, true))
        return plain;
    const int clef = slice->GetClefKindForStaff(staffBits);
    if (clef == ly::IClefChunk::kPercussionClef) {
        CMeasure* measure = slice->GetMeasure();
        auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
        CScore* score = staff ? staff->GetScore() : nullptr;
        // A percussion step names an instrument of the score's drum set, not a pitch, so
        // accidentals and octave shift play no part.
        return score ? score->GetDrumSet().KeyForStep(plain | ly::kOwnStaffBit) : 0;
    }
    // Taken wide: a step of a damaged file lies far outside any staff.
    const std::int64_t d = std::int64_t(plain) - CClefChunk::BaseOf(clef) + 35;
    // Floor division by 7, also for negative d. On the clef's base step d is 35, so degree 0 of
    // octave 5, pitch 60 plus kScale[0]; three steps lower d is 32, so degree 4 of octave 4, 48
    // plus kScale[4].
    const auto degree = static_cast<std::int32_t>((d % 7 + 7) % 7);
    const std::int64_t octave = (d - degree) / 7;
    int alteration;
    // A head without a sign of its own takes the alteration in force at its slice. The table has 7
    // degrees for each of 11 octaves, and the octave is wrapped into 0 to 10 so that a far-off
    // step still indexes inside it: octave -1 reads row 10.
    if ((kind & ~ly::kParenthesised) == 0)
        alteration =
            slice->GetAccidentalStateForStaff(staffBits)[std::size_t((octave % 11 + 11) % 11 * 7 + degree)];
    else
        alteration = ly::AlterationOf(kind);
    const int shift = stem_ ? stem_->GetOctaveShift() : 0;
    const std::int64_t pitch = alteration + ly::kScale[degree] + 12 * (octave + shift);
    // Limited to the integer range, not to MIDI keys; callers that need 0 to 127 clamp again.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pitch, INT32_MIN, INT32_MAX));
}

std::vector<CNoteChunk*> CNoteChunk::TieChain() const {
    // Back to the first head of the chain (a chain read from a file may close on itself).
    std::unordered_set<const CNoteChunk*> seen{this};
    const CNoteChunk* first = this;
    while (CNoteChunk* previous = first->GetTiedFromNote()) {
        if (!seen.insert(previous).second) break;
        first = previous;
    }
    std::vector<CNoteChunk*> chain{const_cast<CNoteChunk*>(first)};
    // The set starts afresh because the walk back has marked the very heads the walk forward must
    // collect. If A, B, C close on themselves and the call is made on B, the walk back stops at C
    // and the chain is C, A, B, each head once.
    seen = {first};
    for (CNoteChunk* next = first->GetTiedToNote(); next && seen.insert(next).second;
         next = next->GetTiedToNote())
        chain.push_back(next);
    return chain;
}

const CNoteChunk& CNoteChunk::GetChainFirst() const {
    // A head that no tie reaches starts its own chain: no walk needed.
    return GetTiedFromNote() ? *TieChain().front() : *this;
}

std::int32_t CNoteChunk::GetPitch(bool ownStep) const {
    const CNoteChunk& head = ownStep ? *this : GetChainFirst();
    // Normally a tied head sounds as the first head of its chain, so an accidental written there
    // holds through later bars without being repeated. With OWNSTEP the head is judged by its own
    // step and accidental.
    return head.ComputePitch(head.step_, head.accidental_);
}

void CNoteChunk::SetPitch(int key, CEditTransaction& transaction) {
    CVerticalEventChunk* slice = GetSlice();
    if (!slice) return;
    const int clefKind = slice->GetClefKindForStaff(GetStaffBits());
    const int shift = stem_ ? stem_->GetOctaveShift() : 0;
    // KEY is the sounding key; the octave shift is taken off because ComputePitch adds it again.
    key -= 12 * shift;
    int kind = 0, count = 0;
    if (CMeasure* measure = slice->GetMeasure())
        if (auto* keySignature = measure->GetKeySignature()) {
            kind = keySignature->GetKeyKind() == ly::kKeyFlats ? ly::kKeyFlats : ly::kKeySharps;
            count = keySignature->GetKeyCount();
        }
    // Kind and count stay 0 without a key signature. The spelling gives octave, degree and the
    // sign the key would need with nothing else in force.
    const ly::KeySpelling spelling = ly::SpellMidiKey(key, kind, count);
    // On a percussion staff the head keeps its step.
    std::int32_t step = step_;
    if (clefKind != ly::IClefChunk::kPercussionClef)
        step = (CClefChunk::BaseOf(clefKind) + 7 * (spelling.octave - 5) + spelling.degree) | GetStaffBits();
    const std::int32_t d = ly::PlainStep(step) - CClefChunk::BaseOf(clefKind) + 35;
    const ly::AccidentalState& before = slice->GetAccidentalStateForStaff(GetStaffBits(), true);
    // The alteration in force ahead of this head on the new step. It is copied out before the
    // edits below, which may change the state it is read from.
    const int g = before[ly::AccidentalStateIndex(d)];
    int shown;
    // Chooses the smallest sign: a sharp already in force needs none, and with nothing in force
    // the spelling's own sign is shown. If a sharp is in force and the key needs no sign, a
    // natural must cancel it.
    if ((g == 1 && spelling.accidental == ly::kSharp) || (g == -1 && spelling.accidental == ly::kFlat))
        shown = 0;
    else if (g == 0)
        shown = spelling.accidental;
    else
        shown = spelling.accidental ? spelling.accidental : ly::kNatural;
    ChangeStep(transaction, step);
    ChangeAccidental(transaction, shown);
}

void CNoteChunk::ChangeAlteration(int key, CEditTransaction& transaction) {
    CMeasure* measure = stem_ ? stem_->GetMeasure() : nullptr;
    // Gives the whole tie chain the sounding key KEY while the other heads in the measures it
    // spans keep their pitch. A head without a measure is left alone.
    if (!measure) return;
    // The measures joined to this one by the head's tie chain.
    const std::vector<CNoteChunk*> chain = TieChain();
    int first = BarIndexOf(stem_), last = first;
    for (const CNoteChunk* head : chain) {
        first = std::min(first, BarIndexOf(head->stem_));
        last = std::max(last, BarIndexOf(head->stem_));
    }
    std::vector<CMeasure*> measures;
    auto* staff = measure->GetStaff();
    // Without a staff only the head's own measure can be reached.
    for (int i = first; i <= last; ++i)
        if (CMeasure* m = staff ? staff->GetMeasureAt(i) : (i == BarIndexOf(stem_) ? measure : nullptr))
            measures.push_back(m);
    std::vector<std::pair<CNoteChunk*, int>> remembered;
    // The pitches are recorded before anything is changed; afterwards they could no longer be
    // computed, since a new accidental alters what later heads on the same step read.
    for (CMeasure* m : measures)
        for (CMeasureChunk* chunk : m->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
                    if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(slot)))
                        chord->CollectNoteData(remembered);
    for (auto& [head, pitch] : remembered)
        if (std::find(chain.begin(), chain.end(), head) != chain.end()) pitch = key;
    // Compared one by one, so each head is judged after the fixes before it. If two heads stand
    // for 65 on one step and the first gets a sharp for 66, the second, with no sign, now computes
    // 66 against its remembered 65 and is given a natural.
    for (auto& [head, pitch] : remembered)
        if (head->GetPitch(true) != pitch) head->SetPitch(pitch, transaction);
    if (auto* ownStaff = dynamic_cast<CStaff*>(staff))
        if (CPart* part = ownStaff->GetPart(); part && part->GetGrid())
            for (CStaff* s : part->GetGrid()->GetStaves()) s->RefreshLongChunks();
    if (GetPeer())
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            performance->SetMidiNoteKey(*this, std::clamp(key, 0, 127));
}

void CNoteChunk::RestorePitch(CEditTransaction& transaction) {
    const int shift = stem_ ? stem_->GetOctaveShift() : 0;
    // The same sum as in ComputePitch, from the stored index: 37 with alteration 0 gives kScale[2]
    // plus 60 before the octave shift. Using the target's shift makes the result a sounding key,
    // as ChangeAlteration expects.
    const int key = GetSlice() ? ly::kScale[ly::FloorMod(diatonicIndex_, 7)] + keyAlteration_ +
                                     12 * (ly::FloorDiv(diatonicIndex_, 7) + shift)
                               : ly::PlainStep(step_);
    ChangeAlteration(key, transaction);
}

void CNoteChunk::RefreshDiatonicIndex() {
    // Without a slice there is no clef to measure from, so the last known value stays.
    if (GetSlice()) diatonicIndex_ = ComputeStep();
}

void CNoteChunk::RefreshKeyAlteration() {
    if (StateForStaff(false)) keyAlteration_ = ComputeAlteration();
}

std::int32_t CNoteChunk::ComputeStep() const {
    if (!GetSlice()) return diatonicIndex_;
    // Not a step in the sense of step_, but the count of degrees that ComputePitch divides by 7:
    // 35 on the clef's base step, 37 two steps above it.
    return ly::PlainStep(step_) - CClefChunk::BaseOf(GetClefKind()) + 35;
}

std::int32_t CNoteChunk::ComputeAlteration() const {
    const ly::AccidentalState* state = StateForStaff(false);
    if (!state) return keyAlteration_;
    return (*state)[ly::AccidentalStateIndex(ComputeStep())];
}

// ---------------------------------------------------------------- ties and glissandi

void CNoteChunk::SetTie(ly::INoteLink* tie, bool incoming) {
    (incoming ? tieIn_ : tieOut_) = tie;
    // The MIDI side is told from the incoming end alone, so a tie is linked once. The tie must
    // already know its start note at this point; without one, or with a null tie, the MIDI note's
    // tie is cleared.
    if (!incoming) return;
    ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance();
    if (!performance) return;
    if (tie && tie->GetStartNote())
        performance->LinkTiedMidiNotes(*tie->GetStartNote(), *this);
    else
        performance->ClearMidiNoteTie(*this);
}

void CNoteChunk::SetGlissando(ly::INoteLink* glissando, bool incoming) {
    (incoming ? glissandoIn_ : glissandoOut_) = glissando;
}

CNoteChunk* CNoteChunk::GetTiedFromNote() const { return tieIn_ ? tieIn_->GetStartNote() : nullptr; }

CNoteChunk* CNoteChunk::GetTiedToNote() const { return tieOut_ ? tieOut_->GetEndNote() : nullptr; }

CNoteChunk* CNoteChunk::FindTieTarget() const {
    if (!stem_ || !stem_->GetSlice()) return nullptr;
    CVerticalEventChunk* slice = stem_->GetSlice();
    if (!slice->GetNext(false, true)) return nullptr;
    const int ownBar = BarIndexOf(stem_);
    const std::int32_t ownPosition = slice->GetPosition();
    CNoteChunk* best = nullptr;
    int bestBar = 0;
    std::int32_t bestPosition = 0;
    // The own voice comes first and may occur twice. That is harmless, as a later candidate must
    // lie strictly earlier to win, so the own voice also wins when positions are equal.
    const int voices[5] = {stem_->GetVoice(), 0, 1, 2, 3};
    for (int voice : voices) {
        if (voice < 0 || voice > 3) continue;
        CStemChunk* next = NeighbourInVoice(stem_, voice, true);
        while (next && next->IsGrace()) next = NeighbourInVoice(next, voice, true);
        // Only the next chord of each voice that is not a grace chord is looked at; if it lacks
        // the step, that voice offers nothing.
        CNoteChunk* head = next ? next->FindNoteByStep(step_) : nullptr;
        if (!head) continue;
        const int bar = BarIndexOf(next);
        const std::int32_t position = next->GetSlicePosition();
        if (!best || bar < bestBar || (bar == bestBar && position < bestPosition)) {
            best = head;
            bestBar = bar;
            bestPosition = position;
        }
    }
    // If the nearest head is already tied from elsewhere, no later head is tried instead.
    if (!best || best->tieIn_) return nullptr;
    // A tie may reach up to two bars on, and in the second bar no further than its own position.
    // From bar 3 at position 480, bar 5 at 480 is allowed, but bar 5 at 481 or bar 6 is not.
    if (bestBar - ownBar > 2 || (bestBar - ownBar == 2 && bestPosition > ownPosition)) return nullptr;
    return best;
}

bool CNoteChunk::HasTieCandidate() const { return !tieOut_ && FindTieTarget(); }

CNoteChunk* CNoteChunk::FindTieSource() const {
    CVerticalEventChunk* slice = GetSlice();
    if (!slice) return nullptr;
    CVerticalEventChunk* previousSlice = slice->GetPrevious(false, true);
    for (int voice = 0; voice < 4; ++voice) {
        CStemChunk* previous = NeighbourInVoice(stem_, voice, false);
        // Unlike the forward search, only a chord in the directly preceding slice counts.
        if (!previous || previous->GetSlice() != previousSlice) continue;
        // The first voice with a head on this step decides; if that head is already tied onward
        // the answer is null, whatever the other voices hold.
        if (CNoteChunk* head = previous->FindNoteByStep(step_)) return head->tieOut_ ? nullptr : head;
    }
    return nullptr;
}

CNoteChunk* CNoteChunk::FindGlissandoTarget() const {
    if (!stem_) return nullptr;
    CStemChunk* next = NeighbourInVoice(stem_, stem_->GetVoice(), true);
    if (!next) return nullptr;
    const auto& heads = stem_->GetNotes();
    // Heads are paired by their place in the two chords: the third head leads to the third of the
    // next chord in the voice. If that chord has fewer heads, there is no target.
    const std::size_t index = std::size_t(std::find(heads.begin(), heads.end(), this) - heads.begin());
    return index < next->GetNotes().size() ? next->GetNotes()[index] : nullptr;
}

bool CNoteChunk::HasGlissandoCandidate() const { return !glissandoOut_ && FindGlissandoTarget(); }

void CNoteChunk::SetTieReference(bool incoming, std::uint32_t id) {
    // Preparing fills both rows with zeros, so it is done only while they do not exist yet; ids
    // set earlier would be lost otherwise.
    if (references_.size() <= kRowLinks) PrepareReferenceRows();
    references_[kRowLinks][incoming ? 0 : 1] = id;
}

void CNoteChunk::SetChordReference(std::uint32_t id) {
    if (references_.size() <= kRowLinks) PrepareReferenceRows();
    references_[kRowChord].assign(1, id);
}

bool CNoteChunk::CanShareHead(const CNoteChunk& other) const {
    if (!stem_ || !other.stem_) return false;
    if (!ly::PreferenceBoolOr(ly::DocumentSettingsOf(stem_->GetMeasure()), kSharedHeadsSetting, true))
        return false;
    // Types up to 2 are not shared, type 3 only with type 3, and higher types with each other: 4
    // and 5 with equal dots share a head, 3 and 4 do not. The steps are not compared here, so the
    // caller must know that they match.
    const int mine = stem_->GetDurationType(), theirs = other.stem_->GetDurationType();
    if (theirs <= 2 || mine <= 2) return false;
    if (mine != theirs && (mine == 3 || theirs == 3)) return false;
    return stem_->GetDots() == other.stem_->GetDots();
}

bool CNoteChunk::IsEqualHead(const ly::INoteChunk& other) const {
    auto* head = dynamic_cast<const CNoteChunk*>(&other);
    if (!head || !stem_ || !head->stem_) return false;
    if (!ly::PreferenceBoolOr(ly::DocumentSettingsOf(stem_->GetMeasure()), kSharedHeadsSetting, true))
        return false;
    const int a = stem_->GetDurationType(), b = head->stem_->GetDurationType();
    if (a <= 2 || b <= 2) return false;
    // The same rule as in CanShareHead, written differently for a head known by its interface; the
    // two must change together.
    if ((a == 3) != (b == 3)) return false;
    return stem_->GetDots() == head->stem_->GetDots();
}

// ---------------------------------------------------------------- chunk

bool CNoteChunk::IsHidden() const { return CChunk::IsHidden() || (stem_ && stem_->IsHidden()); }

// Inside a chord the chord's flag decides and the head's own is not looked at, whereas IsHidden
// above combines both.
bool CNoteChunk::IsFlagged() const { return stem_ ? stem_->IsFlagged() : CChunk::IsFlagged(); }

int CNoteChunk::GetVoice() const { return stem_ ? stem_->GetVoice() : -1; }

int CNoteChunk::GetToolId() const { return 16409; }

bool CNoteChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // The Ctrl toggle's search passes over heads to their chord, which gives the note's tools.
    if (extra & ly::kToolForce) return false;
    const bool accidentalTool = tool >= 16416 && tool <= 16420;
    // With this bit a tool is accepted for what the head can still take, such as a tie with a free
    // target. The branch answers finally, so the bits below are not consulted.
    if (mode & 0x10) {
        if (accidentalTool) return true;
        if (tool == kTieTool) return HasTieCandidate();
        if (tool == kGlissandoTool) return HasGlissandoCandidate();
        if (tool == kArpeggioTool) return GetSlice() && !GetSlice()->GetArpeggio();
        return false;
    }
    // Here a tie or glissando tool is accepted only if the head has an outgoing one. Other tools
    // fall through to the properties test.
    if (mode & 0x40) {
        if (tool == 16409 || accidentalTool) return true;
        if (tool == kTieTool) return tieOut_ != nullptr;
        if (tool == kGlissandoTool) return glissandoOut_ != nullptr;
    }
    // Properties mode opens the dialog of the head's chord.
    return (mode & ly::kEditModeProperties) != 0;
}

void CNoteChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                        CEditTransaction& transaction) {
    // Selected heads move with their chords through the measures' vertical shift.
    if (drag.kind != 6 || !stem_ || IsSelected()) return;
    // VALUE counts 256 to a step and the fraction is dropped: 0x8800C80 gives step 0x8800C. The
    // comparison has to come before ChangeStep, which overwrites step_.
    const std::int32_t step = value / 256;
    const bool moved = step != step_;
    ChangeStep(transaction, step);
    if (CVerticalEventChunk* slice = GetSlice()) slice->GetVisitingSlice(GetStaffBits(), true);
    CMeasure* measure = stem_->GetMeasure();
    ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance();
    if (!performance) return;
    if (measure && measure->GetMidiMeasure()) performance->FlushUpdates(measure->GetMidiMeasure());
    // A drag that stays on the same step is not sounded again. The pending MIDI updates are
    // flushed before the preview.
    if (moved) PreviewNote();
}

void CNoteChunk::PreviewNote() const {
    ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance();
    // The computed pitch can lie outside the MIDI range, so it is clamped. A tied head is heard
    // with the pitch of its chain's first head, for half the chord's duration.
    if (performance && stem_)
        performance->PreviewNote(std::clamp(GetPitch(false), 0, 127), stem_->GetDuration(true) / 2, 0);
}

// ---------------------------------------------------------------- records

void CNoteChunk::PrepareReferenceRows() {
    CChunk::PrepareReferenceRows();
    references_[kRowChord].assign(1, 0);
    // The four columns are tie in, tie out, glissando in and glissando out. LoadBody, SaveBody,
    // SetTieReference and LinkObject all rely on this order.
    references_[kRowLinks].assign(4, 0);
}

void CNoteChunk::LoadBody(RecordReader& reader) {
    PrepareReferenceRows();
    // The fields must be read in the order and widths in which SaveBody writes them. The
    // alteration is a signed byte, so that flats come back negative.
    references_[kRowChord][0] = reader.ReadU32();
    step_ = reader.ReadS32();
    accidental_ = reader.ReadU8();
    diatonicIndex_ = reader.ReadU8();
    keyAlteration_ = std::int8_t(reader.ReadU8());
    const int links = reader.ReadU16();
    for (int i = 0; i < links && !reader.HasError(); ++i) {
        // Ids beyond the fourth are read but not kept, so that the velocity after them is found at
        // the right place whatever the count. A read error ends the loop early.
        const std::uint32_t id = reader.ReadU32();
        if (i < 4) references_[kRowLinks][std::size_t(i)] = id;
    }
    velocity_ = reader.ReadU8();
    headShape_ = reader.ReadU8();
    imageRegion_.Read(reader);
}

void CNoteChunk::SaveBody(RecordWriter& writer, bool selection) {
    // A copy carries the step and alteration in force; the note itself is left as it is.
    const std::int32_t diatonic = selection ? ComputeStep() : diatonicIndex_;
    const std::int32_t alteration = selection ? ComputeAlteration() : keyAlteration_;
    writer.WriteBE(stem_ ? stem_->GetSaveId() : 0, 4);
    writer.WriteBE(std::uint32_t(step_), 4);
    writer.WriteBE(std::uint8_t(accidental_), 1);
    writer.WriteBE(std::uint8_t(diatonic), 1);
    writer.WriteBE(std::uint8_t(alteration), 1);
    // The number of links that follow, which must match the list in the loop below.
    writer.WriteBE(4, 2);
    for (ly::INoteLink* link : {tieIn_, tieOut_, glissandoIn_, glissandoOut_}) {
        // The links are held by interface, so the object behind each must be found to get its id;
        // 0 stands for no link.
        auto* object = dynamic_cast<CScoreObject*>(link);
        writer.WriteBE(object ? object->GetObjectId() : 0, 4);
    }
    writer.WriteBE(std::uint8_t(velocity_), 1);
    writer.WriteBE(std::uint8_t(headShape_), 1);
    imageRegion_.Write(writer);
}

bool CNoteChunk::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    const TypeTag tag = object.GetTypeTag();
    // The tag alone is not enough, since the object is later used through its class or interface;
    // the cast confirms that it really has it.
    if (row == kRowChord) return tag == tags::kStem && dynamic_cast<const CStemChunk*>(&object);
    if (row == kRowLinks)
        return (tag == tags::kTieData || tag == tags::kGlissData) &&
               dynamic_cast<const ly::INoteLink*>(&object);
    return true;
}

bool CNoteChunk::DiscardIfEmpty(ObjectList* removed) {
    if (stem_) return false;
    // A head counts as empty when no chord has taken it. It is put on the list before it is
    // deleted, so the entry serves to identify it and must not be followed.
    if (removed) removed->push_back(this);
    delete this;
    return true;
}

void CNoteChunk::AfterLoad() {
    CChunk::AfterLoad();
    // A tie or glissando of a file that does not name the head at its end is no link of it.
    for (ly::INoteLink** link : {&tieIn_, &glissandoIn_})
        if (*link && (*link)->GetEndNote() != this) *link = nullptr;
    for (ly::INoteLink** link : {&tieOut_, &glissandoOut_})
        if (*link && (*link)->GetStartNote() != this) *link = nullptr;
}

void CNoteChunk::LinkObject(CScoreObject* object) {
    // The chord takes its heads when it links, and a tie its two heads (CTieChunkData::
    // LinkObject links both sides); glissandi are taken here.
    if (object->GetTypeTag() != tags::kGlissData) return;
    auto* link = dynamic_cast<ly::INoteLink*>(object);
    if (!link || references_.size() <= kRowLinks) return;
    const auto& row = references_[kRowLinks];
    const std::uint32_t id = object->GetObjectId();
    // The columns tell the side: the id in column 2 marks an incoming glissando, in column 3 an
    // outgoing one. A side already linked keeps its link.
    if (row[2] == id && !glissandoIn_) glissandoIn_ = link;
    if (row[3] == id && !glissandoOut_) glissandoOut_ = link;
}
