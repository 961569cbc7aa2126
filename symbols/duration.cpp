/*
 * Does the work shared by the chunks that fill a slice's voice slots. Lengths are computed on
 * demand from type, dots and tuplets, while measure, position and start time are asked of the
 * slice, so a chunk without one answers null or 0. SetParam writes a field and then refreshes what
 * depends on it; the undoable methods record operations instead. Voice changes spread to beam
 * mates and tied chords by recursion that stops at chunks already in place. A loaded chunk knows
 * its slice only by id until LinkObject turns that into a pointer.
 */
#include "symbols/duration.h"

#include <algorithm>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/score.h"
#include "symbols/duration_ops.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/spans.h"
#include "symbols/stem.h"

namespace {

// A tuplet read with a count of 0 is passed over in every length.
bool HasCounts(const ly::ITupletSpan& tuplet) {
    // The actual count is a divisor in the length methods, so a 0 must never reach them.
    return tuplet.GetActualCount() > 0 && tuplet.GetNormalCount() > 0;
}

}  // namespace

CDurationChunk::CDurationChunk(TypeTag tag, std::uint32_t id, int durationType, int dots)
    : CChunk(tag, id), durationType_(durationType), dots_(ClampDots(dots)) {
    // New chunks take the tempo from the program settings, or the built-in default; LoadBody
    // overwrites it with the stored one.
    fermataTempo_ = std::int8_t(ly::ProgramSettingIntOr(kFermataTempoSetting, kDefaultFermataTempo));
    imageRegion_.Init();
}

CDurationChunk::~CDurationChunk() {
    std::vector<ly::ITupletSpan*> tuplets;
    // The list is emptied before the tuplets are told, so a tuplet that calls RemoveTuplet in
    // return finds nothing and cannot disturb the loop.
    tuplets.swap(tuplets_);
    for (ly::ITupletSpan* tuplet : tuplets) tuplet->DropMember(this);
    if (midiFermata_) {
        // The measure is reached through slice_, so it has to be marked while that pointer is
        // still set.
        RefreshMidiMeasure(false);
        midiFermata_.reset();
        fermata_ = 0;
    }
}

// ---------------------------------------------------------------- value and length

std::int32_t CDurationChunk::TypeLength(int type) { return IsValidType(type) ? 0x54000 >> (type - 1) : 0; }

// Each dot adds half of what the one before it added: 86016 with two dots is 86016 + 43008 + 21504
// = 150528.
std::int32_t CDurationChunk::WithDots(std::int32_t base, int dots) {
    std::int32_t sum = 0, d = base;
    for (int i = 0; i < dots; ++i) {
        d >>= 1;
        sum += d;
    }
    return base + sum;
}

// Type 3 has a base of 86016; in a 3:2 tuplet it lasts 86016 * 2 / 3 = 57344. Nested tuplets are
// applied one after another.
std::int32_t CDurationChunk::GetDuration(bool written) const {
    std::int64_t length = WithDots(TypeLength(durationType_), dots_);
    for (const ly::ITupletSpan* tuplet : tuplets_) {
        // A tuplet without a count leaves the length as it is.
        if (!HasCounts(*tuplet)) continue;
        // Multiplying before dividing, in 64 bits, keeps the precision that dividing first would
        // lose.
        length = length * tuplet->GetNormalCount() / tuplet->GetActualCount();
    }
    if (IsInTremolo()) length /= 2;
    // A grace chunk lasts a third and returns here, so neither the time shift nor the grace
    // deduction is taken from it.
    if (IsGrace()) return std::int32_t(length / 3);
    if (!written) {
        // The played length gives up what the slice was shifted by and what grace notes take; the
        // written length ignores both.
        if (slice_) length -= slice_->GetTimeShift();
        length -= graceDeduction_;
    }
    return std::int32_t(std::clamp<std::int64_t>(length, INT32_MIN, INT32_MAX));
}

// Counts how finely a type 4 length must be split to hold this chunk: type 6 gives 4, one dot
// makes it 8, and a tuplet of 3 makes it 24.
std::int32_t CDurationChunk::GetDivisionCount() const {
    // A type outside the table (from a file) needs no division.
    if (!IsValidType(durationType_)) return 1;
    // Types 1 to 4 need no split of their own, so they start from 1.
    std::int64_t count = durationType_ >= 5 ? std::int64_t(1) << (durationType_ - 4) : 1;
    count <<= dots_;
    for (const ly::ITupletSpan* tuplet : tuplets_) {
        if (HasCounts(*tuplet))
            count = std::min<std::int64_t>(count * std::int64_t(tuplet->GetActualCount()), INT32_MAX);
    }
    return std::int32_t(count);
}

// DIVISIONS is the length of type 4. With 480, type 3 gives 960 and type 5 gives 240, or 360 with
// a dot. Tremolo, grace and time shift play no part here.
std::int32_t CDurationChunk::GetLengthInDivisions(std::int32_t divisions) const {
    if (!IsValidType(durationType_)) return 0;
    std::int64_t base = durationType_ < 5 ? std::int64_t(divisions) << (4 - durationType_)
                                          : std::int64_t(divisions) >> (durationType_ - 4);
    std::int64_t length = base, d = base;
    for (int i = 0; i < dots_; ++i) {
        // The halving drops remainders, so the result is exact only when DIVISIONS is fine enough;
        // GetDivisionCount tells how fine.
        d >>= 1;
        length += d;
    }
    for (const ly::ITupletSpan* tuplet : tuplets_) {
        if (HasCounts(*tuplet)) length = length * tuplet->GetNormalCount() / tuplet->GetActualCount();
    }
    return std::int32_t(std::clamp<std::int64_t>(length, INT32_MIN, INT32_MAX));
}

// Nested ratios multiply without being reduced: 3:2 inside 5:4 gives 15:8. The answer is true as
// soon as there is a tuplet, and 1:1 if none of them has counts. Without tuplets the arguments are
// left unset.
bool CDurationChunk::GetTupletRatio(std::int32_t& actual, std::int32_t& normal) const {
    if (tuplets_.empty()) return false;
    actual = 1;
    normal = 1;
    for (const ly::ITupletSpan* tuplet : tuplets_) {
        if (!HasCounts(*tuplet)) continue;
        actual *= tuplet->GetActualCount();
        normal *= tuplet->GetNormalCount();
    }
    return true;
}

ly::ITupletSpan* CDurationChunk::GetTuplet(int n) const {
    return n >= 0 && n < int(tuplets_.size()) ? tuplets_[std::size_t(n)] : nullptr;
}

void CDurationChunk::AddTuplet(ly::ITupletSpan* tuplet) {
    // A tuplet entered twice would scale the length twice.
    if (tuplet && std::find(tuplets_.begin(), tuplets_.end(), tuplet) == tuplets_.end())
        tuplets_.push_back(tuplet);
}

void CDurationChunk::RemoveTuplet(ly::ITupletSpan* tuplet) {
    tuplets_.erase(std::remove(tuplets_.begin(), tuplets_.end(), tuplet), tuplets_.end());
}

// ---------------------------------------------------------------- place in the slice

std::int32_t CDurationChunk::GetSlicePosition() const { return slice_ ? slice_->GetPosition() : 0; }

CMeasure* CDurationChunk::GetMeasure() const { return slice_ ? slice_->GetMeasure() : nullptr; }

// Nothing here takes the chunk out of a slice it was in before; DetachFromSlice has to do that
// first.
bool CDurationChunk::AttachToSlice(CVerticalEventChunk* slice) {
    // Already attached: asking the slice again could take a second slot.
    if (slice && slice == slice_) return true;
    slice_ = slice;
    if (!slice) return false;
    int slot = slotIndex_;
    // slice_ is set before the slice is asked, and cleared again if the slice refuses, so a
    // refused chunk points nowhere.
    if (!slice->AddVoiceChunk(this, slot)) {
        slice_ = nullptr;
        return false;
    }
    return true;
}

void CDurationChunk::DetachFromSlice(bool deleteAfter) {
    // The slice lets go first, while the chunk still points at it.
    if (slice_) slice_->RemoveVoiceChunk(this);
    slice_ = nullptr;
    slotIndex_ = -1;
    // After this the caller must not touch the chunk.
    if (deleteAfter) delete this;
}

void CDurationChunk::SetSlotIndex(int index) {
    slotIndex_ = index;
    // The voice counts from 1 and the slot from 0, so slot 0 gives voice 1. A voice that is
    // already set stays, even when the slot changes.
    if (voice_ == 0 && index >= 0) voice_ = std::uint8_t(index + 1);
}

std::int32_t CDurationChunk::GetStartTime() const { return slice_ ? slice_->GetStartTime() : 0; }

std::int32_t CDurationChunk::GetWrittenStartTime() const {
    // Takes the slice's shift back out, giving the start before it was moved.
    return slice_ ? slice_->GetStartTime() - slice_->GetTimeShift() : 0;
}

bool CDurationChunk::IsHidden() const { return CChunk::IsHidden() || (slice_ && slice_->IsHidden()); }

// ---------------------------------------------------------------- parameters

std::int32_t CDurationChunk::GetParam(int index) const {
    switch (index) {
        case kParamDots:
            return dots_;
        case kParamVoice:
            return voice_;
        case kParamType:
            return durationType_;
        case kParamFermata:
            return fermata_;
        case kParamFermataTempo:
            return fermataTempo_;
        default:
            return 0;
    }
}

void CDurationChunk::SetParam(int index, std::int32_t value) {
    switch (index) {
        case kParamDots:
            // The own value is stored before the partner is told. When the partner calls back it
            // finds equal dots, which ends the recursion; the type below works the same way.
            dots_ = ClampDots(value);
            if (CDurationChunk* partner = GetTremoloPartner(); partner && partner->dots_ != dots_)
                partner->SetParam(kParamDots, dots_);
            // A new length moves whatever follows in the measure.
            if (CMeasure* measure = GetMeasure()) measure->RecomputeTimes();
            return;
        case kParamVoice:
            voice_ = std::uint8_t(value);
            if (slice_) slice_->RecomputeStemExtents();
            return;
        case kParamType:
            durationType_ = value;
            if (slice_) slice_->RecomputeStemExtents();
            if (CDurationChunk* partner = GetTremoloPartner(); partner && partner->durationType_ != value)
                partner->SetParam(kParamType, value);
            // The slices after it move, as they do for a dot.
            if (CMeasure* measure = GetMeasure()) measure->RecomputeTimes();
            return;
        case kParamFermata:
            fermata_ = std::int8_t(value);
            // The new value must already be stored, since UpdateMidiFermata decides by fermata_
            // whether a group is needed.
            UpdateMidiFermata();
            return;
        case kParamFermataTempo:
            fermataTempo_ = std::int8_t(value);
            // Without a group there is nothing playing to update. With one the change is flushed
            // at once, not just marked.
            if (midiFermata_) RefreshMidiMeasure(true);
            return;
        default:
            return;
    }
}

void CDurationChunk::UpdateMidiFermata() {
    if (fermata_ != 0) {
        // Changing one fermata into another keeps the existing group.
        if (midiFermata_) return;
        CMeasure* measure = GetMeasure();
        ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance();
        // Without a MIDI measure or a performance no group is made; fermata_ stays set, so a later
        // call can still create it.
        if (!measure || !measure->GetMidiMeasure() || !performance) return;
        midiFermata_ = performance->CreateGroup(ly::PerformanceGroupKind::kFermata, 0, *this);
        if (midiFermata_) midiFermata_->CollectNotes(*this);
        RefreshMidiMeasure(false);
        return;
    }
    if (!midiFermata_) return;
    // Marks the measure as changed before the group goes away.
    RefreshMidiMeasure(false);
    midiFermata_.reset();
}

void CDurationChunk::RefreshMidiMeasure(bool flush) const {
    CMeasure* measure = GetMeasure();
    CMidiSyncObject* midiMeasure = measure ? measure->GetMidiMeasure() : nullptr;
    if (!midiMeasure) return;
    // Marking only notes the change with the builder; FlushUpdates is the separate step that
    // callers ask for with FLUSH.
    if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder()) builder->MarkMeasureChanged(midiMeasure);
    if (flush)
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            performance->FlushUpdates(midiMeasure);
}

// ---------------------------------------------------------------- undoable changes

void CDurationChunk::ChangeParam(CEditTransaction& transaction, int index, std::int32_t value) {
    // Without an undo list the value is set directly and no edit scope is opened.
    if (!transaction.HasUndoList()) {
        SetParam(index, value);
        return;
    }
    ly::EditScope scope(transaction, IsStem() ? kChangeNoteName : kChangeRestName);
    transaction.Add(std::make_unique<COpStemParamChg>(this, index, value));
}

// Records operations on the copy only for what differs, so a copy that already matches adds
// nothing to the undo list.
void CDurationChunk::CopyVoiceStateTo(CDurationChunk& copy, CEditTransaction& transaction) const {
    if (permanentVoice_ != copy.permanentVoice_)
        transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(&copy, permanentVoice_));
    if (IsFlagged() != copy.IsFlagged()) copy.ChangeVisibility(transaction, IsFlagged());
}

void CDurationChunk::ChangeVisibility(CEditTransaction& transaction, bool hidden) {
    ly::EditScope scope(transaction, kChangeVisibilityName);
    transaction.Add(std::make_unique<COpHideDurationChunk>(this, hidden));
}

bool CDurationChunk::MoveToSlice(CEditTransaction& transaction, CVerticalEventChunk* slice) {
    if (!slice || slice == slice_) return false;
    // A full slice takes nothing: the chunk stays where it is and nothing is recorded.
    const int slot = slice->FirstFreeVoiceSlot();
    if (slot < 0) return false;
    ly::EditScope scope(transaction, IsStem() ? kChangeNoteName : kChangeRestName);
    return transaction.Add(std::make_unique<COpDurationChunkChangeVe>(this, slice, slot));
}

CRestChunk* InsertRestChunk(CEditTransaction& transaction, CVerticalEventChunk* slice, int slot, int type) {
    if (!slice) return nullptr;
    // The id is drawn beforehand and handed to the operation, because that id is how the new chunk
    // is found afterwards.
    const std::uint32_t id = transaction.NextObjectId();
    ly::EditScope scope(transaction, 44014);  // "Insert rest"
    transaction.Add(std::make_unique<COpStemIns>(slice, slot, 1, type, id));
    // Null when the slice holds no rest with this id after the operation.
    return dynamic_cast<CRestChunk*>(slice->FindChild(id));
}

CStemChunk* InsertStemChunk(CEditTransaction& transaction, CVerticalEventChunk* slice, int slot, int type) {
    if (!slice) return nullptr;
    // A chord already in the slot is returned as it is, with nothing recorded, so callers can add
    // notes to it. Anything else there, such as a rest, is deleted to make room. A negative slot
    // skips this check.
    if (slot >= 0) {
        CDurationChunk* occupant = slice->GetVoiceChunk(slot);
        if (auto* chord = dynamic_cast<CStemChunk*>(occupant)) return chord;
        if (occupant) occupant->Delete(transaction);
    }
    const std::uint32_t id = transaction.NextObjectId();
    ly::EditScope scope(transaction, 44010);  // "Insert note"
    transaction.Add(std::make_unique<COpStemIns>(slice, slot, 0, type, id));
    return dynamic_cast<CStemChunk*>(slice->FindChild(id));
}

void CDurationChunk::ChangeDots(CEditTransaction& transaction, int count, bool relative) {
    // A relative count is clamped after adding, so stepping past either limit stops there.
    const int dots = ClampDots(relative ? dots_ + count : count);
    if (!transaction.HasUndoList()) {
        SetParam(kParamDots, dots);
        return;
    }
    ly::EditScope scope(transaction, kChangeDotsName);
    transaction.Add(std::make_unique<COpStemParamChg>(this, kParamDots, dots));
}

void CDurationChunk::ChangeVoice(CEditTransaction& transaction, int voice) {
    ChangeParam(transaction, kParamVoice, voice);
}

// VOICEINDEX is the slot counted from 0, not the voice parameter, which counts from 1.
void CDurationChunk::SetVoice(CEditTransaction& transaction, int voiceIndex) {
    if (!slice_ || voiceIndex < 0 || voiceIndex >= CVerticalEventChunk::kSlots) return;
    // Both must match: a chunk that is in the slot but not pinned to it still has to be pinned.
    if (slotIndex_ == voiceIndex && permanentVoice_ == voiceIndex) return;
    ly::EditScope scope(transaction, 0);
    if (slotIndex_ != voiceIndex) transaction.Add(std::make_unique<COpDurationChunkVoice>(this, voiceIndex));
    if (slice_) slice_->SetPermanentVoice(transaction, voiceIndex);
    // Each follower returns at once when it already stands there, so a beam or a tie chain is
    // walked once.
    for (CDurationChunk* mate : GetBeamMates()) mate->SetVoice(transaction, voiceIndex);
    // A tuplet that starts here follows into the new voice.
    for (ly::ITupletSpan* tuplet : std::vector<ly::ITupletSpan*>(tuplets_))
        if (tuplet->GetFirstMember() == this && tuplet->GetSpanVoice() != voiceIndex)
            tuplet->ChangeSpanVoice(transaction, voiceIndex);
    // Tied chords may stand in other slices, so each goes through the full SetVoice with its own
    // checks.
    for (CDurationChunk* tied : GetTiedChords()) tied->SetVoice(transaction, voiceIndex);
}

// Unlike SetVoice, this compares the slot alone and leaves the voice of tuplets as it is.
void CDurationChunk::MoveToVoice(CEditTransaction& transaction, int slot) {
    if (!slice_ || slot < 0 || slot >= CVerticalEventChunk::kSlots || slotIndex_ == slot) return;
    ly::EditScope scope(transaction, 0);
    transaction.Add(std::make_unique<COpDurationChunkVoice>(this, slot));
    // Pinned there: the slices' refresh would put a lone chord back in its default slot.
    if (slice_) slice_->SetPermanentVoice(transaction, slot);
    // A follower already in the slot returns at once, so a beam or a tie chain is walked once.
    for (CDurationChunk* mate : GetBeamMates()) mate->MoveToVoice(transaction, slot);
    for (CDurationChunk* tied : GetTiedChords()) tied->MoveToVoice(transaction, slot);
}

void CDurationChunk::ChangePermanentVoice(CEditTransaction& transaction, int voice) {
    // This return also ends the walk through the beam: mates that call each other stop once they
    // have the voice, so the operation must take effect before they are visited.
    if (voice == permanentVoice_) return;
    ly::EditScope scope(transaction, 0);
    transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(this, voice));
    for (CDurationChunk* mate : GetBeamMates()) mate->ChangePermanentVoice(transaction, voice);
}

// -1 means no permanent voice. Beam mates keep theirs, and the answer tells whether anything was
// recorded.
bool CDurationChunk::ClearPermanentVoice(CEditTransaction& transaction) {
    if (permanentVoice_ == -1) return false;
    ly::EditScope scope(transaction, 0);
    transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(this, -1));
    return true;
}

// ---------------------------------------------------------------- anchor passes

void CDurationChunk::MoveSpanMarker(CEditTransaction& transaction, CMeasureChunk* marker,
                                    std::int32_t position, bool end, bool allMeasures, bool keep) {
    CMeasure* measure = GetMeasure();
    if (!marker || !measure) return;
    // A marker in another measure is fetched here only with ALLMEASURES, and then KEEP is not
    // consulted.
    if (marker->GetMeasure() != measure) {
        if (!allMeasures) return;
    } else {
        if (marker->GetPosition() == position) return;
        // An end marker may stay at or after the position, a start marker at or before it. With
        // KEEP, an end marker at 960 stays when the position is 480, but one at 240 moves up to
        // 480.
        const bool keptSide = end ? marker->GetPosition() >= position : marker->GetPosition() <= position;
        if (keptSide && keep) return;
    }
    marker->MoveToMeasure(transaction, measure, position);
}

void CDurationChunk::MoveEndAnchors(CEditTransaction& transaction, std::int32_t position, bool allMeasures,
                                    bool keepLater) {
    // Walks a copy, so the tuplet list may change while markers move.
    for (ly::ITupletSpan* tuplet : std::vector<ly::ITupletSpan*>(tuplets_)) {
        auto* last = dynamic_cast<CDurationChunk*>(tuplet->GetLastMember());
        // Only a tuplet that ends in this slice has its end marker moved; one that goes on past it
        // is left alone.
        if (!last || last->GetSlice() != slice_) continue;
        MoveSpanMarker(transaction, tuplet->GetEndMarker(), position, true, allMeasures, keepLater);
    }
}

void CDurationChunk::MoveStartAnchors(CEditTransaction& transaction, std::int32_t position, bool allMeasures,
                                      bool keepLater) {
    for (ly::ITupletSpan* tuplet : std::vector<ly::ITupletSpan*>(tuplets_)) {
        auto* first = dynamic_cast<CDurationChunk*>(tuplet->GetFirstMember());
        if (!first || first->GetSlice() != slice_) continue;
        // A tuplet with fewer than two members keeps an earlier start marker even when the caller
        // does not ask for it.
        MoveSpanMarker(transaction, tuplet->GetStartMarker(), position, false, allMeasures,
                       keepLater || tuplet->GetMemberCount() < 2);
    }
}

// ---------------------------------------------------------------- records

void CDurationChunk::PrepareReferenceRows() {
    CChunk::PrepareReferenceRows();
    // Row 0 holds a single entry, the id of the slice, with 0 for none.
    references_[0].assign(1, 0);
}

void CDurationChunk::LoadBody(RecordReader& reader) {
    PrepareReferenceRows();
    // Only the id is known at this point; LinkObject sets the pointer.
    references_[0][0] = reader.ReadU32();
    // Slot and permanent voice are signed bytes: a stored 255 reads as -1, meaning none.
    slotIndex_ = std::int8_t(reader.ReadU8());
    permanentVoice_ = std::int8_t(reader.ReadU8());
    // The type is kept as stored: a type outside 1 to 9 lasts 0 and is written back unchanged.
    durationType_ = reader.ReadU16();
    dots_ = ClampDots(reader.ReadU8());
    voice_ = reader.ReadU8();
    fermata_ = std::int8_t(reader.ReadU8());
    fermataTempo_ = std::int8_t(reader.ReadU8());
    SetFlagged(reader.ReadU8() != 0 ? 1 : 0);
    imageRegion_.Read(reader);
}

// Field order and widths must match LoadBody: 13 bytes, then the image region.
void CDurationChunk::SaveBody(RecordWriter& writer, bool selection) {
    writer.WriteBE(slice_ ? slice_->GetObjectId() : 0, 4);
    writer.WriteBE(std::uint8_t(slotIndex_), 1);
    writer.WriteBE(std::uint8_t(permanentVoice_), 1);
    writer.WriteBE(std::uint16_t(durationType_), 2);
    writer.WriteBE(std::uint8_t(dots_), 1);
    writer.WriteBE(voice_, 1);
    writer.WriteBE(std::uint8_t(fermata_), 1);
    writer.WriteBE(std::uint8_t(fermataTempo_), 1);
    writer.WriteBE(IsFlagged() ? 1 : 0, 1);
    imageRegion_.Write(writer);
}

void CDurationChunk::SetSliceRef(std::uint32_t id) {
    // A chunk that was not loaded may have no rows yet, so they are made before the id is stored.
    if (references_.empty() || references_[0].empty()) PrepareReferenceRows();
    references_[0][0] = id;
}

bool CDurationChunk::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    if (row == 0)
        return object.GetTypeTag() == tags::kVertical && dynamic_cast<const CVerticalEventChunk*>(&object);
    return true;
}

// A chunk that no slice has taken is dropped. Its objects are collected before the delete, and
// true tells the caller that the pointer is gone.
bool CDurationChunk::DiscardIfEmpty(ObjectList* removed) {
    if (slice_) return false;
    if (removed) CollectObjects(*removed);
    delete this;
    return true;
}

void CDurationChunk::LinkObject(CScoreObject* object) {
    // The slice that holds the chunk links it (and sets its slot); a slice naming a chunk it does
    // not hold is not taken.
    auto* slice = dynamic_cast<CVerticalEventChunk*>(object);
    // Goes on only if the chunk is still unlinked and its stored id names this very slice.
    if (!slice || slice_ || references_.empty() || references_[0].empty() ||
        references_[0][0] != slice->GetObjectId())
        return;
    // The slot where the slice really holds the chunk replaces the one read from the record. If no
    // slot holds it, slice_ stays null and DiscardIfEmpty will remove the chunk.
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (slice->GetVoiceChunk(slot) == this) {
            slice_ = slice;
            slotIndex_ = slot;
        }
}
