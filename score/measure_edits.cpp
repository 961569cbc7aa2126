// The undoable edits of one measure: shown state, parameters, repeat sign, key signature and
// clefs carried along the staff, deleting and clearing, reshaping the content, pasting.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "operations/edit_transaction.h"
#include "score/chunk_ops.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/measure_ops.h"
#include "score/midi_seams.h"
#include "score/objectfactory.h"
#include "score/paste_map.h"
#include "score/staff.h"
#include "score/system.h"

namespace {

// A null chunk or one that is no clef yields null here, so callers can test the result instead of
// the chunk's tag.
ly::IClefChunk* ClefOf(CMeasureChunk* clef) { return dynamic_cast<ly::IClefChunk*>(clef); }

// A null pointer counts as the default kind, so startClef_, endClef_ or the result of a search can
// be passed without a test of its own.
int KindOf(CMeasureChunk* clef) {
    const ly::IClefChunk* c = ClefOf(clef);
    return c ? c->GetClefKind() : CMeasure::kDefaultClefKind;
}

ly::INewSymbolFactory* Factory() { return ly::GetService<ly::NewSymbolFactoryService>(); }

// A bare key signature in MEASURE given the values; null without the symbol classes.
CChunk* NewKey(CEditTransaction& transaction, CMeasure* measure, int count, int kind, bool courtesy) {
    ly::INewSymbolFactory* factory = Factory();
    if (!factory) return nullptr;
    CChunk* key = factory->NewKeySignature(transaction, measure, transaction.NextObjectId());
    if (ly::IKeySignatureChunk* k = ly::AsKeySignatureOf(key)) k->Change(transaction, count, kind, courtesy);
    return key;
}

// A clef of KIND at POSITION of MEASURE; null without the symbol classes.
CMeasureChunk* NewClef(CEditTransaction& transaction, CMeasure* measure, std::int32_t position, int kind) {
    ly::INewSymbolFactory* factory = Factory();
    if (!factory) return nullptr;
    CMeasureChunk* clef = factory->NewClef(transaction, measure, position, transaction.NextObjectId());
    // The kind is changed only where the new clef differs from it, so a clef that already comes
    // out right adds no further edit.
    if (ly::IClefChunk* c = ClefOf(clef); c && c->GetClefKind() != kind) c->ChangeKind(transaction, kind);
    return clef;
}

// Asks the measure first: a chunk that an earlier deletion destroyed is no longer there.
bool StillIn(const CMeasure* measure, const CMeasureChunk* chunk) {
    return measure->IndexOf(chunk) >= 0 && chunk->GetMeasure() == measure;
}

// Long-symbol ends keep their places when the content is rescaled; pedal steps move with it.
bool MovesWithContent(const CMeasureChunk* chunk) {
    static const TypeTag kPedalStep = MakeTypeTag("ped^");
    return !chunk->IsLongChunkEnd() || chunk->GetTypeTag() == kPedalStep;
}

// The markers of the symbols that go with one voice: octave lines, crescendos, hairpins, slurs
// and tuplets.
bool IsVoiceMarkedEnd(const CMeasureChunk* chunk) {
    static const TypeTag kTags[] = {
        tags::kOctaveStart, tags::kOctaveEnd, tags::kCrescendoStart, tags::kCrescendoEnd, tags::kHairpinStart,
        tags::kHairpinEnd,  tags::kSlurStart, tags::kSlurEnd,        tags::kTupletStart,  tags::kTupletEnd};
    return chunk->IsLongChunkEnd() &&
           std::find(std::begin(kTags), std::end(kTags), chunk->GetTypeTag()) != std::end(kTags);
}

void Move(CEditTransaction& transaction, CMeasureChunk* chunk, std::int64_t position) {
    // Callers compute in 64 bits; the clamp keeps an extreme result from wrapping round when it is
    // narrowed. A chunk that already stands at the target adds no move to the transaction.
    const auto p = std::int32_t(std::clamp<std::int64_t>(position, INT32_MIN, INT32_MAX));
    if (p != chunk->GetPosition()) transaction.Add(std::make_unique<COpMeasureChunkMove>(chunk, p));
}

// Every 'vert' slice of CHUNKS keeps its neighbours' markers in order.
void UpdateNeighbours(CEditTransaction& transaction, const ChunkList& chunks) {
    // Every pointer in the list is read, so pass only chunks that are still alive. Call it after
    // all moves are done, so that the slices are compared at their final positions.
    for (CMeasureChunk* chunk : chunks)
        if (chunk->GetTypeTag() == tags::kVertical)
            if (ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent())
                slice->UpdateNeighbourSlices(transaction);
}

std::int64_t Truncate(double value) {
    // The cast below is undefined for values outside the 64-bit range, so those are cut off first.
    // Because the test is negated it catches NaN too, and NaN comes out as INT32_MIN since it is
    // not greater than 0.
    if (!(value > -9.0e18 && value < 9.0e18)) return value > 0 ? INT32_MAX : INT32_MIN;
    return std::int64_t(std::trunc(value));
}

}  // namespace

// ---------------------------------------------------------------- shown, parameters, repeat sign

void CMeasure::SetRepeatLast(bool on) {
    // Sets the flag directly and adds nothing to a transaction; edits that must be undoable go
    // through MakeRepeatLast. The MIDI builder is told only when the measure has a peer and a
    // builder exists.
    repeatLast_ = on;
    if (GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->SetMeasureRepeat(GetPeer(), on);
}

// Converts the distances between a normal and an ossia staff: top and bottom by a factor of 4, the
// line distance by 4 to 3. A top of 400 and a line of 100 become 100 and 75 on an ossia staff, and
// 400 and 100 again on the way back. Division drops remainders, so 402 goes to 100 and returns as
// 400. Between two staves of the same sort the values stay unchanged.
std::array<std::int32_t, 3> CMeasure::GetSpacingFor(const CMeasure& target) const {
    std::int32_t top = topDistance_, bottom = bottomDistance_, line = lineDistance_;
    const bool toOssia = target.IsOnOssiaStaff(), fromOssia = IsOnOssiaStaff();
    if (toOssia && !fromOssia) {
        top /= 4;
        bottom /= 4;
        line = std::int32_t(std::int64_t(line) * 3 / 4);
    } else if (!toOssia && fromOssia) {
        top = std::int32_t(std::int64_t(top) * 4);
        bottom = std::int32_t(std::int64_t(bottom) * 4);
        line = std::int32_t(std::int64_t(line) * 4 / 3);
    }
    return {top, bottom, line};
}

void CMeasure::CopyParamsTo(CMeasure* target, CEditTransaction& transaction, bool withShown) {
    if (!target) return;
    const auto [top, bottom, line] = GetSpacingFor(*target);
    target->SetParam(transaction, 0, top);
    target->SetParam(transaction, 1, bottom);
    target->SetParam(transaction, 2, line);
    target->SetParam(transaction, 3, placementFlags_);
    // Without withShown the target keeps its own visibility and repeat sign.
    if (!withShown) return;
    transaction.Add(std::make_unique<COpHideMeasure>(target, !shown_));
    // The repeat sign is only ever added: a target that has one keeps it when this measure has
    // none.
    if (repeatLast_) target->MakeRepeatLast(transaction, true);
}

void CMeasure::MakeRepeatLast(CEditTransaction& transaction, bool on) {
    transaction.Add(std::make_unique<COpMeasureMakeRepeatLast>(this, on));
}

// The order matters: Clear takes an existing repeat sign off again, so the sign has to be set
// after it. Clear is told not to hide, and SetVisible brings back a measure that was hidden
// before.
void CMeasure::MakeEmptyRepeat(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, kEmptyRepeatName);
    Clear(transaction, false);
    SetVisible(transaction, true);
    MakeRepeatLast(transaction, true);
}

// Does nothing when the bar is not a CSystem or carries no multi-measure rest, so it can be called
// before an edit without adding an empty step.
void CMeasure::RemoveMultiRest(CEditTransaction& transaction) {
    auto* bar = dynamic_cast<CSystem*>(bar_);
    if (bar && bar->GetMultiRestCount() != 0) bar->SetMultiRest(transaction, 0);
}

// ---------------------------------------------------------------- key signature and clefs

CChunk* CMeasure::SetKeySignature(CEditTransaction& transaction, int count, int kind, bool carryOn) {
    // A key with the same values already in force is enough, even one carried from an earlier
    // measure; no signature of its own is made then.
    if (const ly::IKeySignatureChunk* key = GetKeySignature();
        key && key->GetKeyCount() == count && key->GetKeyKind() == kind)
        return key_;
    // The next measure's key is noted before anything changes, because it may be the very object
    // this measure is about to change or replace. Without a key it counts as 0 and 0.
    CMeasure* next = carryOn ? GetNextInStaff() : nullptr;
    int nextCount = 0, nextKind = 0;
    if (next)
        if (const ly::IKeySignatureChunk* key = next->GetKeySignature()) {
            nextCount = key->GetKeyCount();
            nextKind = key->GetKeyKind();
        }
    // A carried key belongs to an earlier measure, and changing it would alter that measure as
    // well, so this one first gets its own.
    if (!OwnsKeySignature()) {
        ly::INewSymbolFactory* factory = Factory();
        if (!factory) return key_;
        factory->NewKeySignature(transaction, this, transaction.NextObjectId());
    }
    if (ly::IKeySignatureChunk* key = GetKeySignature()) key->Change(transaction, count, kind, true);
    if (next) {
        const ly::IKeySignatureChunk* now = next->GetKeySignature();
        // The next measure gets its old values back when this change has reached it. If both read
        // count 2 and this one is set to 3, the next one would now read 3 and receives a signature
        // of its own with 2. carryOn is false in that call, so the restoring stops after one
        // measure.
        if (!now || now->GetKeyCount() != nextCount || now->GetKeyKind() != nextKind)
            next->SetKeySignature(transaction, nextCount, nextKind, false);
    }
    return key_;
}

// A key carried from an earlier measure takes no width here unless shownAnyway asks for it; a
// measure with no key in force gives 0.
std::int32_t CMeasure::GetKeySignatureWidth(std::int32_t unit, bool shownAnyway) const {
    const ly::IKeySignatureChunk* key = GetKeySignature();
    if (!key) return 0;
    if (shownAnyway) return key->GetWidth(unit, false);
    return OwnsKeySignature() ? key->GetWidth(unit, true) : 0;
}

// Moves the key and the opening clef to the target, each only when this measure owns it and the
// target has none of its own. Whatever is not handed over stays here, undeleted.
void CMeasure::CarryKeyAndClefTo(CEditTransaction& transaction, CMeasure* target) {
    if (!target || target == this) return;
    if (ly::IKeySignatureChunk* key = GetKeySignature();
        key && OwnsKeySignature() && !target->OwnsKeySignature()) {
        // The values are read before the deletion, since the key object must not be used after it;
        // the new signature is built from these copies.
        const int count = key->GetKeyCount(), kind = key->GetKeyKind();
        const bool courtesy = key->ShowsCourtesy();
        key_->Delete(transaction);
        NewKey(transaction, target, count, kind, courtesy);
    }
    CMeasureChunk* clef = startClef_;
    // A later clef of this measure is what the next measure hears; deleting the measure carries
    // that one on.
    const bool overruled = target == GetNextInStaff() && endClef_ != clef;
    // A clef carried in from an earlier measure, or one standing later than position 0, is not
    // this measure's opening clef and stays where it is.
    if (clef && clef->GetMeasure() == this && clef->GetPosition() == 0 && !overruled &&
        !target->FindStartClef()) {
        // Kind and hidden state are saved first for the same reason as with the key: the copy is
        // made after the original has been deleted.
        const int kind = KindOf(clef);
        const bool hidden = clef->IsHidden();
        clef->Delete(transaction);
        ly::INewSymbolFactory* factory = Factory();
        CMeasureChunk* copy =
            factory ? factory->NewClef(transaction, target, 0, transaction.NextObjectId()) : nullptr;
        if (copy) {
            if (copy->IsHidden() != hidden) copy->SetHidden(transaction, hidden);
            if (KindOf(copy) != kind) ClefOf(copy)->ChangeKind(transaction, kind);
        }
    }
}

// Works directly on the measure without a transaction, so it records no undo step, and the caller
// supplies the object id. Only the kind is taken from clefToCopy; with null the new clef has the
// default kind.
CMeasureChunk* CMeasure::AddCarriedClef(CMeasureChunk* clefToCopy, std::uint32_t id) {
    CScoreObject* object = CreateScoreObjectByTag(tags::kClef, id);
    auto* clef = dynamic_cast<CMeasureChunk*>(object);
    ly::IClefChunk* c = ClefOf(clef);
    // An object that turns out not to be a clef has not been inserted anywhere yet, so it is
    // destroyed here.
    if (!c) {
        delete object;
        return nullptr;
    }
    c->SetKind(KindOf(clefToCopy));
    clef->SetPosition(0);
    InsertChunk(clef);
    // The clef opens the measure: it stands before the other chunks at its place.
    PlaceChunkAt(clef, 0);
    SetStartClef(clef);
    RelinkClefs(clef);
    return clef;
}

// Marks what belongs to the listed voices. Chunks without a voice are marked whatever the list
// says, unless slicesOnly is set, while the key is marked in either case. With unmarkOthers the
// unlisted voices in the slices lose their mark; markers and voiceless chunks are not unmarked.
void CMeasure::MarkVoices(const int* voices, int count, bool unmarkOthers, bool slicesOnly) {
    auto listed = [&](int voice) {
        // A null list matches no voice, so together with unmarkOthers it clears the marks of the
        // voices in all slices.
        return voices && std::find(voices, voices + count, voice) != voices + count;
    };
    for (CMeasureChunk* chunk : chunks_) {
        if (IsVoiceMarkedEnd(chunk)) {
            // The marker and its symbol go with the symbol's voice; an unlinked marker stays.
            auto* marker = dynamic_cast<ly::ILongChunkEnd*>(chunk);
            ly::ILongChunkData* data = marker ? marker->GetLongData() : nullptr;
            if (!slicesOnly && data && listed(data->GetVoice())) {
                chunk->SetMarked(true);
                data->SelectByVoices(voices, count);
            }
            continue;
        }
        ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent();
        if (!slice) {
            if (!slicesOnly) chunk->SetMarked(true);
            continue;
        }
        bool any = false;
        // A slice has four slots, and empty ones are skipped. With voice 1 listed and unmarkOthers
        // set, a slice holding voices 1 and 2 ends with 1 marked, 2 unmarked and the slice itself
        // marked. A slice with no listed voice keeps whatever mark it had.
        for (int slot = 0; slot < 4; ++slot) {
            ly::IDurationChunk* voice = slice->GetSlotChunk(slot);
            auto* object = dynamic_cast<CScoreObject*>(voice);
            if (!object) continue;
            if (listed(voice->GetVoice())) {
                object->SetMarked(true);
                any = true;
            } else if (unmarkOthers) {
                object->SetMarked(false);
            }
        }
        // The slice alone: its own marking would take every voice along.
        if (any) chunk->CScoreObject::SetMarked(true);
    }
    if (key_) key_->SetMarked(true);
}

CMeasureChunk* CMeasure::SetStartClefKind(CEditTransaction& transaction, int kind) {
    // When the kind is already in force, the clef that provides it is returned, which may belong
    // to an earlier measure.
    if (startClef_ && KindOf(startClef_) == kind) return startClef_;
    // A clef carried from an earlier measure is left alone: this measure gets one of its own.
    CMeasureChunk* own = FindStartClef();
    if (own) {
        ClefOf(own)->ChangeKind(transaction, kind);
        return own;
    }
    return NewClef(transaction, this, 0, kind);
}

// Puts KIND in force from FROM up to TO and keeps the music after TO as it was. If kind 0 is in
// force and kind 1 is set from 100 to 200, a clef of kind 1 appears at 100 and one of kind 0 at
// 200. A negative TO means the end of the measure. The result is null when no new clef was needed
// at FROM.
CMeasureChunk* CMeasure::SetClefInRange(CEditTransaction& transaction, int kind, std::int32_t from,
                                        std::int32_t to) {
    if (from < 0) from = 0;
    const bool toEnd = to < 0 || to >= CMeasureChunk::kBarEnd;
    if (toEnd) to = CMeasureChunk::kBarEnd;
    if (from > to) return nullptr;
    // The kind in force at TO: at the end, that of the next measure's start when it has a clef.
    auto kindAtTo = [&]() {
        if (toEnd)
            if (CMeasure* next = GetNextInStaff())
                if (CMeasureChunk* clef = next->GetClefAt(0)) return KindOf(clef);
        return KindOf(GetClefAt(to));
    };
    // Must be read before the clefs in the range are deleted, because one of them may be what
    // holds at TO.
    const int remembered = kindAtTo();
    // The walk uses a copy, as deleting changes chunks_, and StillIn skips chunks that went along
    // with an earlier one. A clef standing exactly at TO is kept: it belongs to the music behind
    // the range.
    for (CMeasureChunk* chunk : ChunkList(chunks_))
        if (StillIn(this, chunk) && chunk->GetTypeTag() == tags::kClef && chunk->GetPosition() >= from &&
            chunk->GetPosition() < to)
            chunk->Delete(transaction);
    CMeasureChunk* result = nullptr;
    // Asked after the deletion: if the clef in force before the range already has this kind,
    // removing the others was enough.
    if (KindOf(GetClefAt(from)) != kind) result = NewClef(transaction, this, from, kind);
    // The change has leaked past the range, so the remembered kind is set again at TO, or at the
    // start of the next measure when the range runs to the end. In the last measure of the staff
    // there is nothing behind the end to protect.
    if (kindAtTo() != remembered) {
        if (!toEnd)
            NewClef(transaction, this, to, remembered);
        else if (CMeasure* next = GetNextInStaff())
            NewClef(transaction, next, 0, remembered);
    }
    return result;
}

void CMeasure::RefreshVerticals(CEditTransaction& transaction, bool graceOnly, bool noNeighbours,
                                bool keepOwnVoices) {
    // Keeping this measure's voices also means leaving the grace slices of the previous measure
    // alone, hence the same flag twice.
    RefreshVoices(transaction, graceOnly, noNeighbours, keepOwnVoices, keepOwnVoices);
}

// Works out the voices of this measure, then those of its neighbours. With keepOwn the slices here
// stay untouched, but the neighbours are still refreshed unless graceOnly or noNeighbours stops
// that.
void CMeasure::RefreshVoices(CEditTransaction& transaction, bool graceOnly, bool noNeighbours, bool keepOwn,
                             bool keepPreviousGraces) {
    if (!keepOwn) {
        if (!graceOnly)
            for (CMeasureChunk* chunk : ChunkList(chunks_))
                if (ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent();
                    slice && !slice->IsGraceSlice() && StillIn(this, chunk))
                    slice->ReassignVoices(transaction);
        // Grace slices come after the ordinary ones and run from back to front. The list is copied
        // again because the pass above may have changed it.
        const ChunkList chunks = chunks_;
        for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
            if (ly::IVerticalEventChunk* slice = (*it)->AsVerticalEvent();
                slice && slice->IsGraceSlice() && StillIn(this, *it))
                slice->ReassignVoices(transaction);
    }
    if (!graceOnly && !noNeighbours) {
        // The next measure leaves the grace slices of this one as they are when this one keeps
        // its voices.
        if (CMeasure* next = GetNextInStaff()) next->RefreshVoices(transaction, false, false, false, keepOwn);
        // With graceOnly set, the previous measure redoes its grace slices and does not call its
        // own neighbours, which keeps the two from calling each other without end.
        if (CMeasure* prev = GetPrevInStaff(); prev && !keepPreviousGraces)
            prev->RefreshVerticals(transaction, true, false);
    }
    // Times follow from the voices, so the bar is recomputed after all reassigning, and the MIDI
    // side is flushed last.
    if (bar_) bar_->RecomputeTimes();
    if (GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->FlushMeasureUpdates(GetPeer());
}

// ---------------------------------------------------------------- deleting and clearing

void CMeasure::Clear(CEditTransaction& transaction, bool hide) {
    // Each chunk deletes itself; a chunk that stays in the list ends the walk.
    while (!chunks_.empty()) {
        CMeasureChunk* first = chunks_.front();
        const std::size_t before = chunks_.size();
        // After Delete the first chunk may be destroyed, so only its address is compared. Without
        // this test a chunk that refuses to go would keep the loop running forever. One deletion
        // may remove several chunks, which is why the front is fetched anew each time.
        if (!first->Delete(transaction) || (chunks_.size() == before && chunks_.front() == first)) break;
    }
    if (repeatLast_) MakeRepeatLast(transaction, false);
    if (GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->RemoveMeasureEvents(transaction, GetPeer());
    if (hide) SetVisible(transaction, false);
}

// Hands key and clef on to the next measure first, since Clear destroys the chunks they are read
// from. With an undo list the removal becomes a step of the transaction; without one the measure
// is detached at once.
void CMeasure::Delete(CEditTransaction& transaction) {
    CMeasure* next = GetNextInStaff();
    if (ly::IKeySignatureChunk* key = GetKeySignature(); key && OwnsKeySignature()) {
        const int count = key->GetKeyCount(), kind = key->GetKeyKind();
        const bool courtesy = key->ShowsCourtesy();
        // The following measures keep their key, with or without an undo list.
        const bool carry = next && next->GetKeySignature() == key;
        key_->Delete(transaction);
        if (carry && !next->OwnsKeySignature()) NewKey(transaction, next, count, kind, courtesy);
    }
    // A clef of its own, at position 0 or later, goes on in the next measure that carries it.
    if (next && endClef_ && endClef_->GetMeasure() == this && next->startClef_ == endClef_)
        NewClef(transaction, next, 0, KindOf(endClef_));
    const bool undoable = transaction.HasUndoList();
    if (undoable) SetImageRegion(transaction, region_);
    Clear(transaction, true);
    if (!undoable) {
        Detach(nullptr);
        return;
    }
    for (int i = 0; i < 4; ++i) SetParam(transaction, i, GetParamValue(i));
    // Added last, after the content and the parameters: an undo that runs the steps backwards
    // brings the measure back first and then fills it.
    transaction.Add(std::make_unique<COpMeasureDel>(this));
}

// Empties the measure directly, with no transaction. REMOVED is passed on for each chunk. The
// repeat sign goes through SetRepeatLast so that the MIDI builder hears of it, and hide can only
// hide: false leaves the visibility as it is.
void CMeasure::DetachAllChunks(ObjectList* removed, bool hide) {
    for (CMeasureChunk* chunk : ChunkList(chunks_))
        if (StillIn(this, chunk)) RemoveChunk(chunk, true, removed);
    SetRepeatLast(false);
    if (hide) shown_ = false;
}

void CMeasure::MoveAllChunksTo(CMeasure& other) {
    // Moving into itself would take each chunk out and put it back, so it is ruled out at the
    // start.
    if (&other == this) return;
    for (CMeasureChunk* chunk : ChunkList(chunks_)) {
        RemoveChunk(chunk, false, nullptr);
        other.InsertChunk(chunk);
    }
}

void CMeasure::DeleteSelection(CEditTransaction& transaction) {
    // A wholly selected measure is emptied and hidden but stays in the staff; Delete is what
    // removes it.
    if (wholeSelected_) {
        Clear(transaction, true);
        return;
    }
    if (CChunk* time = GetBarTimeSignature(); time && time->IsSelected()) time->Delete(transaction);
    for (CMeasureChunk* chunk : ChunkList(chunks_)) {
        if (!StillIn(this, chunk)) continue;
        // A slice is asked even when it is not selected itself, because single voices in it may
        // be; it then loses just those.
        if (ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent())
            slice->DeleteSelectedVoices(transaction);
        else if (chunk->IsSelected())
            chunk->Delete(transaction);
    }
}

// Deletes chunks with the given tag, or of any type when the tag is 0. Both ends of the range
// count, unlike SetClefInRange, which spares a clef at its far end. Pieces and markers of long
// symbols are left out unless withLongEnds is set.
void CMeasure::DeleteChunksInRange(CEditTransaction& transaction, TypeTag tag, std::int32_t from,
                                   std::int32_t to, bool withLongEnds) {
    from = std::max(from, 0);
    to = std::min(to, CMeasureChunk::kBarEnd);
    for (CMeasureChunk* chunk : ChunkList(chunks_)) {
        if (!StillIn(this, chunk) || (tag != 0 && chunk->GetTypeTag() != tag)) continue;
        if (chunk->GetPosition() < from || chunk->GetPosition() > to) continue;
        if (!withLongEnds && (chunk->IsLongChunkEnd() || chunk->IsLongPiece())) continue;
        chunk->Delete(transaction);
    }
}

// ---------------------------------------------------------------- long-symbol markers

namespace {

bool Holds(const ObjectList& list, const CScoreObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
}

// Neither a clef nor a piece or marker of a long symbol.
bool IsOrdinary(const CMeasureChunk* chunk) {
    return chunk->GetTypeTag() != tags::kClef && !chunk->IsLongPiece() && !chunk->IsLongChunkEnd();
}

// Where CHUNK stands along its staff: its bar, then its position.
std::pair<int, std::int32_t> StaffPlace(const CMeasureChunk* chunk) {
    // Pairs compare by bar first, so position 30000 in bar 3 comes before position 0 in bar 4. A
    // chunk without a measure gets -1 and sorts before all measures with an index of 0 or more.
    const CMeasure* measure = chunk->GetMeasure();
    return {measure ? measure->GetIndexInStaff() : -1, chunk->GetPosition()};
}

// The symbol deletes itself with its markers; REMOVED learns of them first and forgets them
// again when the symbol refuses.
void DeleteWithMarkers(CEditTransaction& transaction, ly::ILongChunkData& data, ObjectList* removed) {
    const std::size_t before = removed ? removed->size() : 0;
    if (removed) {
        // The addresses are noted beforehand because the symbol and its anchors may not be read
        // once Delete has succeeded. On refusal the list is cut back to its old length, which
        // drops just the entries added here.
        if (auto* object = dynamic_cast<CScoreObject*>(&data)) removed->push_back(object);
        for (CMeasureChunk* marker : {data.GetStartAnchor(), data.GetEndAnchor()})
            if (marker) removed->push_back(marker);
    }
    if (!data.Delete(transaction) && removed) removed->resize(before);
}

}  // namespace

// Puts a marker next to the music it belongs to: a start marker one step before the first slice,
// an end marker one step after the last. With the first slice at 4096 a start marker goes to 4095.
// Without slices here the marker moves to the neighbouring measure on the side its symbol reaches
// to. A symbol left with nothing to span is deleted.
void CMeasure::ReanchorLongEnd(CEditTransaction& transaction, CMeasureChunk* end, ObjectList* removed) {
    if (!end || IndexOf(end) < 0) return;
    auto* marker = dynamic_cast<ly::ILongChunkEnd*>(end);
    ly::ILongChunkData* data = marker ? marker->GetLongData() : nullptr;
    if (!data) return;
    const bool start = marker->IsStartMarker();
    if (!start && !marker->IsEndMarker()) return;
    const CMeasureChunk* partner = start ? data->GetEndAnchor() : data->GetStartAnchor();
    const CMeasureChunk* slice = start ? FindFirstChunk(tags::kVertical) : FindLastChunk(tags::kVertical);
    if (slice) {
        // A partner in another measure is compared along the staff: a symbol reaching over this
        // measure's music keeps it.
        const auto here = StaffPlace(slice);
        // The marker would pass its partner: with the first slice at 4096 and the end anchor at
        // 1000 of the same measure, the symbol no longer covers any slice, so it goes as a whole.
        if (partner && (start ? here > StaffPlace(partner) : here < StaffPlace(partner))) {
            DeleteWithMarkers(transaction, *data, removed);
            return;
        }
        Move(transaction, end, std::int64_t(slice->GetPosition()) + (start ? -1 : 1));
        return;
    }
    // Both ends lie in a measure without slices, so there is no music left under the symbol.
    if (partner && partner->GetMeasure() == this) {
        DeleteWithMarkers(transaction, *data, removed);
        return;
    }
    CMeasure* target = start ? GetNextInStaff() : GetPrevInStaff();
    // At the edge of the staff there is nowhere to go, and the marker stays where it is.
    if (!target) return;
    // The marker lands just outside the first or last ordinary chunk of the neighbour, which need
    // not be a slice. A first chunk at 0 gives -1. If there is no ordinary chunk, the edge of the
    // measure is used.
    std::int32_t position = start ? 0 : CMeasureChunk::kBarEnd;
    const ChunkList& chunks = target->GetChunks();
    if (start) {
        auto it = std::find_if(chunks.begin(), chunks.end(), IsOrdinary);
        if (it != chunks.end()) position = (*it)->GetPosition() - 1;
    } else {
        auto it = std::find_if(chunks.rbegin(), chunks.rend(), IsOrdinary);
        if (it != chunks.rend()) position = (*it)->GetPosition() + 1;
    }
    transaction.Add(std::make_unique<COpMeasureChunkChangeMeasure>(end, target));
    Move(transaction, end, position);
}

namespace {

// Re-anchors the markers from FIRST on until the first slice; SKIPPED collects what is gone.
template <class It>
void ReanchorEndsUpToSlice(CMeasure& measure, CEditTransaction& transaction, It first, It last,
                           ObjectList& skipped) {
    // The iterators must belong to a copy of the chunk list, because re-anchoring removes markers
    // from the measure or moves them to another one. The skipped list is asked first; IndexOf then
    // sorts out markers that have moved away.
    for (; first != last; ++first) {
        CMeasureChunk* chunk = *first;
        // A marker deleted with its partner is gone: only its address is compared.
        if (Holds(skipped, chunk) || measure.IndexOf(chunk) < 0) continue;
        if (chunk->GetTypeTag() == tags::kVertical) break;
        if (chunk->IsLongChunkEnd()) measure.ReanchorLongEnd(transaction, chunk, &skipped);
    }
}

}  // namespace

// Handles the markers standing before the first slice. A caller that passes EXCLUDED can use the
// same list for several walks, so markers deleted in one are not touched in the next.
void CMeasure::ReanchorLongEndsForward(CEditTransaction& transaction, ObjectList* excluded) {
    ObjectList own;
    const ChunkList chunks = chunks_;
    ReanchorEndsUpToSlice(*this, transaction, chunks.begin(), chunks.end(), excluded ? *excluded : own);
}

// The same walk from the other end, for the markers behind the last slice.
void CMeasure::ReanchorLongEndsBackward(CEditTransaction& transaction, ObjectList* excluded) {
    ObjectList own;
    const ChunkList chunks = chunks_;
    ReanchorEndsUpToSlice(*this, transaction, chunks.rbegin(), chunks.rend(), excluded ? *excluded : own);
}

// ---------------------------------------------------------------- reshaping

void CMeasure::SplitAt(std::int32_t x, CMeasure* newMeasure, CEditTransaction& transaction) {
    if (!newMeasure || newMeasure == this) return;
    const std::int32_t width = GetContentWidth();
    if (width <= 0) return;
    // Turns x into a position on the 32768 scale: with the content starting at 50 and 800 wide, x
    // 250 gives 200 / 800 * 32768 = 8192. An x outside the content is clamped to one of its ends.
    const std::int64_t c = std::clamp<std::int64_t>(
        Truncate(double(std::int64_t(x) - GetContentLeft()) / double(width) * 32768.0), 0,
        CMeasureChunk::kBarEnd);
    const ChunkList chunks = chunks_;
    // Chunks change measure before any is moved, because this choice depends on their old
    // positions. Markers of long symbols change measure too, though most of them are not rescaled
    // below.
    for (CMeasureChunk* chunk : chunks)
        if (chunk->GetPosition() >= c)
            transaction.Add(std::make_unique<COpMeasureChunkChangeMeasure>(chunk, newMeasure));
    for (CMeasureChunk* chunk : chunks) {
        if (!MovesWithContent(chunk)) continue;
        // Each part is stretched over a full measure. With the split at 8192, a chunk at 4096 goes
        // to the middle of the left part, and a chunk exactly at 8192 to 0 of the new one.
        const std::int64_t p = chunk->GetPosition();
        if (p < c)
            Move(transaction, chunk, p * CMeasureChunk::kBarEnd / c);
        else
            Move(transaction, chunk,
                 c == CMeasureChunk::kBarEnd ? 0 : (p - c) * 32768 / (CMeasureChunk::kBarEnd - c));
    }
    UpdateNeighbours(transaction, chunks);
    if (region_.pageIndex == -1) return;
    const std::int32_t nominal = GetBarNominalWidth();
    // The image is divided by the nominal width, not by the content width used above. A region
    // from 100 to 500 with nominal width 800 and x 200 is cut at 100 + 400 * 200 / 800 = 200, and
    // both halves share that edge.
    const std::int64_t split =
        region_.left + (nominal > 0 ? (std::int64_t(region_.right) - region_.left) * x / nominal : 0);
    const auto at = std::int32_t(std::clamp<std::int64_t>(split, INT32_MIN, INT32_MAX));
    ImageRegion left = region_, right = region_;
    left.right = at;
    right.left = at;
    SetImageRegion(transaction, left);
    newMeasure->SetImageRegion(transaction, right);
}

// Maps the full scale onto FROM to TO: a chunk at 16384 scaled to 0 and 8192 lands at 4096.
// Neighbouring slices are updated once everything has moved.
void CMeasure::ScalePositions(std::int32_t from, std::int32_t to, CEditTransaction& transaction) {
    const ChunkList chunks = chunks_;
    for (CMeasureChunk* chunk : chunks)
        if (StillIn(this, chunk) && MovesWithContent(chunk))
            Move(transaction, chunk,
                 from + Truncate(double(chunk->GetPosition()) * double(std::int64_t(to) - from) / 32768.0));
    UpdateNeighbours(transaction, chunks);
}

void CMeasure::MergeWith(CMeasure* other, CEditTransaction& transaction, bool keepPositions) {
    if (!other || other == this) return;
    if (!keepPositions) {
        const std::int64_t w = GetBarNominalWidth();
        const std::int64_t t = w + other->GetBarNominalWidth();
        // The share of this measure in the joint width: 300 beside 100 gives 300 / 400 * 32768 =
        // 24576, so the content here shrinks to 0 to 24576 and that of the other fills the rest.
        // Without a usable width the two share it evenly.
        const auto s =
            std::int32_t(t > 0 ? std::clamp<std::int64_t>(Truncate(double(w) / double(t) * 32768.0), 0,
                                                          CMeasureChunk::kBarEnd)
                               : CMeasureChunk::kBarEnd / 2);
        // Both measures are scaled while their chunks are still apart; once they are merged,
        // nothing tells which half a chunk came from.
        ScalePositions(0, s, transaction);
        other->ScalePositions(s, CMeasureChunk::kBarEnd, transaction);
    }
    // The joined measure repeats only if both parts did.
    MakeRepeatLast(transaction, repeatLast_ && other->repeatLast_);
    for (CMeasureChunk* chunk : ChunkList(other->chunks_))
        if (StillIn(other, chunk))
            transaction.Add(std::make_unique<COpMeasureChunkChangeMeasure>(chunk, this));
    const ImageRegion& a = region_;
    const ImageRegion& b = other->region_;
    // Two regions merge into their bounding box only on the same page; otherwise the measure gets
    // a default region.
    ImageRegion merged;
    if (a.pageIndex != -1 && a.pageIndex == b.pageIndex)
        merged.Set(a.pageIndex, std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom));
    SetImageRegion(transaction, merged);
}

// Places each slice where OTHER has the slice's start time. All positions are worked out before
// the first move, so no start time is read from a half-moved measure, and StillIn guards against
// slices that an earlier move took away.
void CMeasure::MapSliceTimes(CEditTransaction& transaction, const CMeasure* other) {
    if (!other) return;
    std::vector<std::pair<CMeasureChunk*, std::int32_t>> moves;
    for (CMeasureChunk* chunk : chunks_)
        if (const ly::IVerticalEventChunk* slice = chunk->AsVerticalEvent())
            moves.emplace_back(chunk, other->InterpolatePosition(slice->GetStartTime()));
    for (auto& [chunk, position] : moves)
        if (StillIn(this, chunk)) chunk->MoveTo(transaction, position);
}

// ---------------------------------------------------------------- pasting

void CMeasure::CopyInto(CMeasure* target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                        PasteOptions* options, std::int32_t offset) {
    // An offset of a whole measure or more moves the target along the staff, one measure for each
    // kBarEnd. If the staff ends first, nothing is pasted.
    while (target && offset >= CMeasureChunk::kBarEnd) {
        target = target->GetNextInStaff();
        offset -= CMeasureChunk::kBarEnd;
    }
    if (!target) return;
    // Slices pasted where the target has none keep the voices they were copied with; music that
    // meets the target's own has its voices worked out again.
    auto hasSlices = [](const CMeasure* m) {
        return m && std::any_of(m->chunks_.begin(), m->chunks_.end(),
                                [](const CMeasureChunk* c) { return c->AsVerticalEvent() != nullptr; });
    };
    // Has to be asked before the paste, which adds slices itself. With an offset the content can
    // reach into the next measure, so its slices count as well.
    const bool joins = hasSlices(target) || (offset > 0 && hasSlices(target->GetNextInStaff()));
    if (auto* staff = dynamic_cast<CScoreObject*>(staff_);
        staff && !map.FindPastedObject(staff->GetObjectId()))
        if (auto* targetStaff = dynamic_cast<CScoreObject*>(target->staff_))
            map.MapToPastedObject(staff->GetObjectId(), targetStaff);
    transaction.Add(std::make_unique<COpHideMeasure>(target, !shown_));
    // Shifted content does not fill the target from its start, so a repeat sign is carried over
    // only with offset 0.
    if (offset == 0) target->MakeRepeatLast(transaction, repeatLast_);
    for (CMeasureChunk* chunk : ChunkList(chunks_))
        chunk->PasteInto(*target, transaction, map, options, offset);
    // Key, clef and parameters go along when whole bars are pasted: with no options, with
    // barPaste, or with pasteFlag and beforeBarline together.
    if (!options || options->barPaste || (options->pasteFlag && options->beforeBarline)) {
        if (key_ && OwnsKeySignature()) {
            GetKeySignature()->PasteInto(*target, transaction, map);
        } else {
            // With no key of its own to paste, the target is checked for one in force, in itself
            // or in any measure before it. If there is none, the first key found further on is
            // pasted into the target, so the music there does not start without one.
            bool keyBefore = false;
            for (CMeasure* m = target; m && !keyBefore; m = m->GetPrevInStaff())
                keyBefore = m->key_ != nullptr;
            if (!keyBefore)
                for (CMeasure* m = target->GetNextInStaff(); m; m = m->GetNextInStaff())
                    if (m->key_) {
                        if (ly::IKeySignatureChunk* key = m->GetKeySignature())
                            key->PasteInto(*target, transaction, map);
                        break;
                    }
        }
        // At the front of the staff with no clef in the target, the first clef further on is
        // brought forward: one of its kind is made at position 0, and the old one is deleted
        // afterwards because its kind is read first.
        if (!target->GetPrevInStaff() && !target->HasChunkOfTag(tags::kClef)) {
            CMeasureChunk* found = nullptr;
            for (CMeasure* m = target->GetNextInStaff(); m && !found; m = m->GetNextInStaff())
                found = m->FindFirstChunk(tags::kClef);
            if (found) {
                NewClef(transaction, target, 0, KindOf(found));
                found->Delete(transaction);
            }
        }
        for (int i = 0; i < 4; ++i) target->SetParam(transaction, i, GetParamValue(i));
    }
    // Runs after all chunks are in place. Voices are kept when nothing was there before, and
    // reassigned when the pasted slices joined others.
    target->RefreshVerticals(transaction, false, false, !joins);
    // Records which target measure each part of the source went to. With offset 8192, source
    // positions from kBarEnd - 8192 on fall in the next measure, so that one is registered as
    // well.
    map.RegisterMeasure(GetObjectId(), 0, target);
    if (offset > 0)
        if (CMeasure* next = target->GetNextInStaff())
            map.RegisterMeasure(GetObjectId(), CMeasureChunk::kBarEnd - offset, next);
}
