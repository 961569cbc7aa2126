/*
 * Carries out the undoable edits of chords, rests, note heads and slices. An operation's
 * constructor notes where its target stands, as a path of ids and objects, along with the new
 * value and, for a change, the old one read from the live object, so it has to be built before the
 * score changes. Execute resolves that path, checks the class of the object it finds and applies
 * the new state, or returns false. CreateInverse works from the stored data alone, giving an
 * operation with old and new exchanged, or a delete for an insert. Some operations also merge, so
 * that a run of small steps undoes as one.
 */
#include "symbols/duration_ops.h"

#include "score/measure.h"
#include "score/performance_seams.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// Levels 0 to 5 from a duration symbol, its slice and the slice's measure.
void FillDurationPath(CScoreAtomOperation& op, CDurationChunk* chunk) {
    // The slice is read from the chunk here and the measure from the slice, so the chunk must
    // still be attached when an operation is built; once detached, it would give a path without
    // either.
    CVerticalEventChunk* slice = chunk ? chunk->GetSlice() : nullptr;
    op.SetFromMeasure(slice ? slice->GetMeasure() : nullptr);
    op.SetLevel(ly::kScoreLevelChunk, slice);
    op.SetLevel(ly::kScoreLevelChild, chunk);
}

// The cast gives null both for a missing object and for one of another class, so the single null
// check in each Execute covers both cases.
template <class T>
T* As(ly::IPathObject* object) {
    return dynamic_cast<T*>(object);
}

}  // namespace

// KIND 0 makes a chord and 1 a rest, both without dots; another kind or a null slice gives null.
// If the slice refuses the chunk, it is deleted here, so the caller never has to free anything.
CDurationChunk* CreateDurationInSlice(CVerticalEventChunk* slice, int slot, int kind, int type,
                                      std::uint32_t id) {
    if (!slice || (kind != 0 && kind != 1)) return nullptr;
    CDurationChunk* chunk = kind == 0 ? static_cast<CDurationChunk*>(new CStemChunk(id, type, 0))
                                      : static_cast<CDurationChunk*>(new CRestChunk(id, type, 0));
    // The slot must be set before attaching, because AttachToSlice reads it as the place to join,
    // with -1 asking for the lowest free slot. It also fills in an unset voice: slot 2 gives voice
    // 3.
    chunk->SetSlotIndex(slot);
    if (!chunk->AttachToSlice(slice)) {
        delete chunk;
        return nullptr;
    }
    return chunk;
}

// A null chord gives null, so a caller can pass on the result of a failed cast and test only the
// head.
CNoteChunk* AddNoteHeadToChord(CStemChunk* chord, std::int32_t step, std::uint32_t id) {
    return chord ? chord->CreateNote(id, step) : nullptr;
}

// ---------------------------------------------------------------- duration parameter

COpStemParamChg::COpStemParamChg(CDurationChunk* chunk, int index, std::int32_t value)
    : CScoreAtomOperation(2), newValue_(value), index_(index) {
    FillDurationPath(*this, chunk);
    // The old value is read through the same index that Execute writes, so the inverse needs no
    // knowledge of what the parameter means.
    oldValue_ = chunk ? chunk->GetParam(index) : 0;
}

// Swaps the two values on the same path and index: a change of the dots from 1 to 2 gives an
// inverse that sets 1 and remembers 2, so inverting twice yields the first change again.
std::unique_ptr<COperation> COpStemParamChg::CreateInverse() {
    std::unique_ptr<COpStemParamChg> inverse(new COpStemParamChg());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    inverse->index_ = index_;
    return inverse;
}

bool COpStemParamChg::Execute() {
    if (!EnsureResolved()) return false;
    auto* chunk = As<CDurationChunk>(Object(ly::kScoreLevelChild));
    if (!chunk) return false;
    // SetParam is virtual, so a chord also receives its own indices 5 to 8 through this one
    // operation.
    chunk->SetParam(index_, newValue_);
    return true;
}

// ---------------------------------------------------------------- note-head parameter

COpNoteHeadParam::COpNoteHeadParam(CNoteChunk* head, int index, std::int32_t value)
    : CScoreAtomOperation(3), newValue_(value), index_(index) {
    // The inverse gets the same key, so an undone change takes part in merging on the same terms.
    m_mergeKey = kMergeKey;
    // The path runs through the chord that holds the head now; the head itself is added one level
    // below it.
    FillDurationPath(*this, head ? head->GetStem() : nullptr);
    SetLevel(ly::kScoreLevelGrandchild, head);
    oldValue_ = head ? head->GetParam(index) : 0;
}

std::unique_ptr<COperation> COpNoteHeadParam::CreateInverse() {
    std::unique_ptr<COpNoteHeadParam> inverse(new COpNoteHeadParam());
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    inverse->index_ = index_;
    return inverse;
}

bool COpNoteHeadParam::Execute() {
    if (!EnsureResolved()) return false;
    auto* head = As<CNoteChunk>(Object(ly::kScoreLevelGrandchild));
    if (!head) return false;
    head->SetParam(index_, newValue_);
    return true;
}

// Merges only changes of the same parameter of the same head that follow on without a gap: 3 to 5
// and then 5 to 6 fit, but 3 to 5 and then 4 to 6 do not, as the value was changed in between.
bool COpNoteHeadParam::CanMerge(const COperation& other) const {
    auto* change = dynamic_cast<const COpNoteHeadParam*>(&other);
    return change && IsSameTarget(other) && change->index_ == index_ && newValue_ == change->oldValue_;
}

// Takes over only the new value and keeps the first old one, so 3 to 5 merged with 5 to 6 becomes
// 3 to 6 and one undo returns to 3. Only the class is tested here; CanMerge must have agreed
// first. OTHER is consumed in either case.
bool COpNoteHeadParam::Merge(std::unique_ptr<COperation> other) {
    auto* change = dynamic_cast<COpNoteHeadParam*>(other.get());
    if (!change) return false;
    newValue_ = change->newValue_;
    return true;
}

// ---------------------------------------------------------------- rest position

COpRestBasePitch::COpRestBasePitch(CRestChunk* rest, std::int32_t position)
    : CScoreAtomOperation(2), newPosition_(position) {
    m_mergeKey = kMergeKey;
    FillDurationPath(*this, rest);
    // Read from the rest before the move; Execute writes it back through SetBasePitch when
    // undoing.
    oldPosition_ = rest ? rest->GetRestPosition() : 0;
}

std::unique_ptr<COperation> COpRestBasePitch::CreateInverse() {
    std::unique_ptr<COpRestBasePitch> inverse(new COpRestBasePitch());
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->newPosition_ = oldPosition_;
    inverse->oldPosition_ = newPosition_;
    return inverse;
}

bool COpRestBasePitch::Execute() {
    if (!EnsureResolved()) return false;
    auto* rest = As<CRestChunk>(Object(ly::kScoreLevelChild));
    if (!rest) return false;
    rest->SetBasePitch(newPosition_);
    return true;
}

// The later move must start where this one ended, on the same rest: 0 to 2 and 2 to 3 join, while
// a position set by other means in between keeps the steps apart.
bool COpRestBasePitch::CanMerge(const COperation& other) const {
    auto* move = dynamic_cast<const COpRestBasePitch*>(&other);
    return move && IsSameTarget(other) && newPosition_ == move->oldPosition_;
}

bool COpRestBasePitch::Merge(std::unique_ptr<COperation> other) {
    auto* move = dynamic_cast<COpRestBasePitch*>(other.get());
    if (!move) return false;
    // The old position stays that of the first move, so a whole drag is undone at once.
    newPosition_ = move->newPosition_;
    return true;
}

// ---------------------------------------------------------------- visibility

COpHideDurationChunk::COpHideDurationChunk(CDurationChunk* chunk, bool hidden)
    : CScoreAtomOperation(2), newHidden_(hidden) {
    FillDurationPath(*this, chunk);
    // Reads the flag that Execute writes, not IsHidden, which is a separate virtual query; undo
    // has to restore the stored flag itself.
    oldHidden_ = chunk && chunk->IsFlagged();
}

std::unique_ptr<COperation> COpHideDurationChunk::CreateInverse() {
    std::unique_ptr<COpHideDurationChunk> inverse(new COpHideDurationChunk());
    inverse->CopyPathFrom(*this);
    inverse->newHidden_ = oldHidden_;
    inverse->oldHidden_ = newHidden_;
    return inverse;
}

bool COpHideDurationChunk::Execute() {
    if (!EnsureResolved()) return false;
    auto* chunk = As<CDurationChunk>(Object(ly::kScoreLevelChild));
    if (!chunk) return false;
    chunk->SetFlagged(newHidden_ ? 1 : 0);
    return true;
}

// ---------------------------------------------------------------- insert and delete

COpStemIns::COpStemIns(CVerticalEventChunk* slice, int slot, int kind, int type, std::uint32_t id)
    : CScoreAtomOperation(1), slot_(slot), type_(type), kind_(kind) {
    // The path ends at the slice, since the chunk does not exist until Execute runs.
    SetFromMeasure(slice ? slice->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, slice);
    // Only the id of the future chunk is entered, without an object. Each Execute creates the
    // chunk under this id, so a redo brings it back under the same identity, and the inverse's
    // copied path can find it.
    m_ids[ly::kScoreLevelChild] = id;
}

std::unique_ptr<COperation> COpStemIns::CreateInverse() {
    std::unique_ptr<COpStemDel> inverse(new COpStemDel());
    inverse->CopyPathFrom(*this);
    inverse->slot_ = slot_;
    // The two classes name the same code differently: rest_ and kind_ are both 1 for a rest and 0
    // for a chord.
    inverse->rest_ = kind_;
    inverse->type_ = type_;
    inverse->region_ = region_;
    return inverse;
}

bool COpStemIns::Execute() {
    if (!EnsureResolved()) return false;
    auto* slice = As<CVerticalEventChunk>(Object(ly::kScoreLevelChunk));
    CDurationChunk* chunk = CreateDurationInSlice(slice, slot_, kind_, type_, m_ids[ly::kScoreLevelChild]);
    if (!chunk) return false;
    // The region is default for a fresh insert, but when this operation undoes a delete it holds
    // the deleted chunk's region, which would otherwise be lost.
    chunk->SetImageRegion(region_);
    // Stores the slot really taken. If -1 was asked for and slot 0 was occupied, this becomes 1,
    // say, and a redo or an inverse built afterwards uses that slot instead of searching again.
    slot_ = chunk->GetSlotIndex();
    return true;
}

// Saves what the inverse needs to build the chunk anew: slot, kind, type and image region. The
// rebuilt chunk starts with no dots, so other contents must be restored by operations of their
// own.
COpStemDel::COpStemDel(CDurationChunk* chunk) : CScoreAtomOperation(2) {
    FillDurationPath(*this, chunk);
    if (!chunk) return;
    slot_ = chunk->GetSlotIndex();
    rest_ = chunk->GetTypeTag() == tags::kRest ? 1 : 0;
    type_ = chunk->GetDurationType();
    region_ = chunk->GetImageRegion();
}

std::unique_ptr<COperation> COpStemDel::CreateInverse() {
    std::unique_ptr<COpStemIns> inverse(new COpStemIns());
    inverse->CopyPathFrom(*this);
    inverse->slot_ = slot_;
    inverse->kind_ = rest_;
    inverse->type_ = type_;
    inverse->region_ = region_;
    return inverse;
}

bool COpStemDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* chunk = As<CDurationChunk>(Object(ly::kScoreLevelChild));
    if (!chunk) return false;
    // True also destroys the chunk, so the pointer is dead after this call; the values for undo
    // were saved in the constructor.
    chunk->DetachFromSlice(true);
    return true;
}

// The path leads to the chord, which must already exist, and the id of the head to come is placed
// below it, so that each redo creates the head under the same id.
COpNoteHeadIns::COpNoteHeadIns(CStemChunk* chord, std::int32_t step, std::uint32_t id)
    : CScoreAtomOperation(2), step_(step) {
    FillDurationPath(*this, chord);
    m_ids[ly::kScoreLevelGrandchild] = id;
}

std::unique_ptr<COperation> COpNoteHeadIns::CreateInverse() {
    std::unique_ptr<COpNoteHeadDel> inverse(new COpNoteHeadDel());
    inverse->CopyPathFrom(*this);
    inverse->step_ = step_;
    inverse->region_ = region_;
    return inverse;
}

bool COpNoteHeadIns::Execute() {
    if (!EnsureResolved()) return false;
    auto* chord = As<CStemChunk>(Object(ly::kScoreLevelChild));
    // A chord that was not found passes through as null and comes back as a null head, so the test
    // below covers both failures.
    CNoteChunk* head = AddNoteHeadToChord(chord, step_, m_ids[ly::kScoreLevelGrandchild]);
    if (!head) return false;
    head->SetImageRegion(region_);
    return true;
}

// The step and the image region are saved now because Execute destroys the head; the inverse
// creates a new one from them under the same id.
COpNoteHeadDel::COpNoteHeadDel(CNoteChunk* head) : CScoreAtomOperation(3) {
    FillDurationPath(*this, head ? head->GetStem() : nullptr);
    SetLevel(ly::kScoreLevelGrandchild, head);
    step_ = head ? head->GetStep() : 0;
    if (head) region_ = head->GetImageRegion();
}

std::unique_ptr<COperation> COpNoteHeadDel::CreateInverse() {
    std::unique_ptr<COpNoteHeadIns> inverse(new COpNoteHeadIns());
    inverse->CopyPathFrom(*this);
    inverse->step_ = step_;
    inverse->region_ = region_;
    return inverse;
}

bool COpNoteHeadDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* head = As<CNoteChunk>(Object(ly::kScoreLevelGrandchild));
    if (!head) return false;
    head->DestroyNote();
    return true;
}

// ---------------------------------------------------------------- change of chord

COpNoteHeadChgStem::COpNoteHeadChgStem(CNoteChunk* head, CStemChunk* destination) : CScoreAtomOperation(3) {
    // Two paths are kept: this one leads to the head in its present chord, the second only as far
    // as the destination chord.
    FillDurationPath(*this, head ? head->GetStem() : nullptr);
    SetLevel(ly::kScoreLevelGrandchild, head);
    CVerticalEventChunk* slice = destination ? destination->GetSlice() : nullptr;
    SetFromMeasure(destIds_, destObjects_, slice ? slice->GetMeasure() : nullptr);
    SetLevel(destIds_, destObjects_, ly::kScoreLevelChunk, slice);
    SetLevel(destIds_, destObjects_, ly::kScoreLevelChild, destination);
}

// The base class knows nothing of the destination path, so its pointers must be dropped here too,
// or a later Execute could meet objects that are gone.
void COpNoteHeadChgStem::ClearResolved() {
    CScoreAtomOperation::ClearResolved();
    destObjects_.fill(nullptr);
}

std::unique_ptr<COperation> COpNoteHeadChgStem::CreateInverse() {
    std::unique_ptr<COpNoteHeadChgStem> inverse(new COpNoteHeadChgStem());
    // The ids are exchanged by hand instead of with CopyPathFrom, so the score has to be handed
    // over separately.
    inverse->SetScore(GetScore());
    // The head now stands in the destination chord; it goes back to the first one.
    inverse->m_ids = destIds_;
    // The head's id moves to the new source path. With head h going from chord A to chord B, the
    // source is A, h and the destination B; the inverse has source B, h and destination A.
    inverse->m_ids[ly::kScoreLevelGrandchild] = m_ids[ly::kScoreLevelGrandchild];
    inverse->destIds_ = m_ids;
    // A destination names a chord only, so the head's level copied from the source path is
    // emptied.
    inverse->destIds_[ly::kScoreLevelGrandchild] = 0;
    return inverse;
}

bool COpNoteHeadChgStem::Execute() {
    if (!EnsureResolved()) return false;
    PathObjects destination{};
    // The destination is looked up by its ids on each run, into a local array, so it does not
    // depend on pointers kept from an earlier one.
    const bool found = ResolvePath(GetScore(), destIds_, destination);
    destObjects_.fill(nullptr);
    auto* head = As<CNoteChunk>(Object(ly::kScoreLevelGrandchild));
    auto* chord = found ? As<CStemChunk>(destination[ly::kScoreLevelChild]) : nullptr;
    // A head that already belongs to the destination counts as a failure, not as a move without
    // effect.
    if (!head || !chord || head->GetStem() == chord) return false;
    head->SetStem(chord);
    // The head sounds from its new chord at once, on redo too.
    if (CMeasure* measure = chord->GetMeasure(); measure && measure->GetMidiMeasure())
        if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
            performance->FlushUpdates(measure->GetMidiMeasure());
    return true;
}

// ---------------------------------------------------------------- change of slice

COpDurationChunkChangeVe::COpDurationChunkChangeVe(CDurationChunk* chunk, CVerticalEventChunk* destination,
                                                   int slot)
    : CScoreAtomOperation(2), newSlot_(slot) {
    FillDurationPath(*this, chunk);
    SetFromMeasure(destIds_, destObjects_, destination ? destination->GetMeasure() : nullptr);
    SetLevel(destIds_, destObjects_, ly::kScoreLevelChunk, destination);
    // The slot must be taken before the move, as it is where the inverse puts the chunk back.
    oldSlot_ = chunk ? chunk->GetSlotIndex() : -1;
}

void COpDurationChunkChangeVe::ClearResolved() {
    CScoreAtomOperation::ClearResolved();
    destObjects_.fill(nullptr);
}

std::unique_ptr<COperation> COpDurationChunkChangeVe::CreateInverse() {
    std::unique_ptr<COpDurationChunkChangeVe> inverse(new COpDurationChunkChangeVe());
    inverse->SetScore(GetScore());
    // The chunk now stands in the destination slice; it goes back to the source.
    inverse->m_ids = destIds_;
    // The chunk's id joins the destination slice's path. A move from slice A, slot 0 to slice B,
    // slot 2 gives an inverse from B to A with new slot 0 and old slot 2.
    inverse->m_ids[ly::kScoreLevelChild] = m_ids[ly::kScoreLevelChild];
    inverse->destIds_ = m_ids;
    inverse->destIds_[ly::kScoreLevelChild] = 0;
    inverse->newSlot_ = oldSlot_;
    inverse->oldSlot_ = newSlot_;
    return inverse;
}

bool COpDurationChunkChangeVe::Execute() {
    if (!EnsureResolved()) return false;
    // The first run can use the pointers stored by the constructor; they are cleared after a move
    // is tried, so a later run finds the slice by its ids.
    if (!destObjects_[ly::kScoreLevelChunk] && !ResolvePath(GetScore(), destIds_, destObjects_)) return false;
    auto* chunk = As<CDurationChunk>(Object(ly::kScoreLevelChild));
    auto* destination = As<CVerticalEventChunk>(destObjects_[ly::kScoreLevelChunk]);
    CVerticalEventChunk* source = chunk ? chunk->GetSlice() : nullptr;
    if (!chunk || !destination || !source) return false;
    // Kept for the way back, because the slot stored in the chunk is overwritten before the
    // destination has accepted it.
    const int sourceSlot = chunk->GetSlotIndex();
    // The order matters: the chunk leaves the old slice, loses its link and gets its new slot
    // before AttachToSlice, which reads that slot. SetLoadedSlot stores the slot alone, whereas
    // SetSlotIndex could also fill in the voice number.
    source->RemoveVoiceChunk(chunk);
    chunk->SetSliceLink(nullptr);
    chunk->SetLoadedSlot(newSlot_);
    if (chunk->AttachToSlice(destination)) {
        destObjects_.fill(nullptr);
        return true;
    }
    // A refused move leaves the chunk where it was, never in no slice.
    chunk->SetLoadedSlot(sourceSlot);
    // The source slot was vacated a moment ago, so the chunk can return to it; the move still
    // reports failure.
    chunk->AttachToSlice(source);
    destObjects_.fill(nullptr);
    return false;
}

// ---------------------------------------------------------------- slice values

COpVeGrace::COpVeGrace(CVerticalEventChunk* slice, bool grace) : CScoreAtomOperation(1), newGrace_(grace) {
    SetFromMeasure(slice ? slice->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, slice);
    // A null slice counts as not grace.
    oldGrace_ = slice && slice->IsGrace();
}

std::unique_ptr<COperation> COpVeGrace::CreateInverse() {
    std::unique_ptr<COpVeGrace> inverse(new COpVeGrace());
    inverse->CopyPathFrom(*this);
    inverse->newGrace_ = oldGrace_;
    inverse->oldGrace_ = newGrace_;
    return inverse;
}

bool COpVeGrace::Execute() {
    if (!EnsureResolved()) return false;
    auto* slice = As<CVerticalEventChunk>(Object(ly::kScoreLevelChunk));
    if (!slice) return false;
    slice->SetGrace(newGrace_);
    return true;
}

COpVeLyric::COpVeLyric(CVerticalEventChunk* slice, int line, const LyricSyllable& syllable)
    : CScoreAtomOperation(1), new_(syllable), line_(line) {
    SetFromMeasure(slice ? slice->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, slice);
    // Only the syllable of this one line is saved; the slice's other lines are not touched by
    // undo.
    if (slice) old_ = slice->GetLyric(line);
}

std::unique_ptr<COperation> COpVeLyric::CreateInverse() {
    std::unique_ptr<COpVeLyric> inverse(new COpVeLyric());
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    inverse->line_ = line_;
    return inverse;
}

bool COpVeLyric::Execute() {
    if (!EnsureResolved()) return false;
    auto* slice = As<CVerticalEventChunk>(Object(ly::kScoreLevelChunk));
    // Passes on SetLyric's own result, so a line the slice refuses makes the operation fail.
    return slice && slice->SetLyric(new_, line_);
}

// ---------------------------------------------------------------- articulations and stem height

COpStemArticulationChg::COpStemArticulationChg(CStemChunk* chord, const StemArticulations& block)
    : CScoreAtomOperation(2), new_(block) {
    FillDurationPath(*this, chord);
    // The whole block is saved and put back, so a change to one articulation also restores the
    // others as they stood when the operation was built.
    if (chord) old_ = chord->GetArticulations();
}

std::unique_ptr<COperation> COpStemArticulationChg::CreateInverse() {
    std::unique_ptr<COpStemArticulationChg> inverse(new COpStemArticulationChg());
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpStemArticulationChg::Execute() {
    if (!EnsureResolved()) return false;
    auto* chord = As<CStemChunk>(Object(ly::kScoreLevelChild));
    if (!chord) return false;
    chord->SetArticulations(new_);
    return true;
}

COpStemHeight::COpStemHeight(CStemChunk* chord, std::int32_t height) : CScoreAtomOperation(2), new_(height) {
    m_mergeKey = kMergeKey;
    FillDurationPath(*this, chord);
    // The stored height: 0 for a note made without a stem, and what a note keeps when its type
    // changed, so that undo gives it back.
    old_ = chord ? chord->GetOwnStemLength() : 0;
}

std::unique_ptr<COperation> COpStemHeight::CreateInverse() {
    std::unique_ptr<COpStemHeight> inverse(new COpStemHeight());
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpStemHeight::Execute() {
    if (!EnsureResolved()) return false;
    auto* chord = As<CStemChunk>(Object(ly::kScoreLevelChild));
    if (!chord) return false;
    chord->SetStemLength(new_);
    return true;
}

// Heights must follow on from each other on the same chord: 100 to 120 joins with 120 to 140, and
// Merge then leaves 100 to 140.
bool COpStemHeight::CanMerge(const COperation& other) const {
    auto* change = dynamic_cast<const COpStemHeight*>(&other);
    return change && IsSameTarget(other) && new_ == change->old_;
}

bool COpStemHeight::Merge(std::unique_ptr<COperation> other) {
    auto* change = dynamic_cast<COpStemHeight*>(other.get());
    if (!change) return false;
    new_ = change->new_;
    return true;
}

// ---------------------------------------------------------------- voices

COpDurationChunkPermanentVoice::COpDurationChunkPermanentVoice(CDurationChunk* chunk, int voice)
    : CScoreAtomOperation(2), new_(voice) {
    FillDurationPath(*this, chunk);
    // -1 stands for no permanent voice, so undoing the first pin clears it again.
    old_ = chunk ? chunk->GetPermanentVoice() : -1;
}

std::unique_ptr<COperation> COpDurationChunkPermanentVoice::CreateInverse() {
    std::unique_ptr<COpDurationChunkPermanentVoice> inverse(new COpDurationChunkPermanentVoice());
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpDurationChunkPermanentVoice::Execute() {
    if (!EnsureResolved()) return false;
    auto* chunk = As<CDurationChunk>(Object(ly::kScoreLevelChild));
    if (!chunk) return false;
    // Changes the pin only; the chunk stays in its slot, and moving it is the task of
    // COpDurationChunkVoice.
    chunk->SetPermanentVoice(new_);
    return true;
}

// SLOT counts from 0. The old slot is kept for the inverse alone; Execute reads the current one
// from the chunk.
COpDurationChunkVoice::COpDurationChunkVoice(CDurationChunk* chunk, int slot)
    : CScoreAtomOperation(2), new_(slot) {
    FillDurationPath(*this, chunk);
    old_ = chunk ? chunk->GetSlotIndex() : -1;
}

std::unique_ptr<COperation> COpDurationChunkVoice::CreateInverse() {
    std::unique_ptr<COpDurationChunkVoice> inverse(new COpDurationChunkVoice());
    inverse->CopyPathFrom(*this);
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpDurationChunkVoice::Execute() {
    if (!EnsureResolved()) return false;
    auto* chunk = As<CDurationChunk>(Object(ly::kScoreLevelChild));
    CVerticalEventChunk* slice = chunk ? chunk->GetSlice() : nullptr;
    // A chunk in no slice or a slot outside the slice's range fails before anything is moved,
    // which also covers the -1 an inverse holds when the chunk had no slot.
    if (!slice || new_ < 0 || new_ >= CVerticalEventChunk::kSlots) return false;
    // The slot to leave is read at this moment, so after a move from 0 to 2 the inverse asks for 0
    // and finds 2 as the place to leave.
    slice->PlaceVoice(chunk, new_, chunk->GetSlotIndex());
    return true;
}

COpVeReorderVoices::COpVeReorderVoices(CVerticalEventChunk* slice, const std::array<int, 4>& map)
    : CScoreAtomOperation(1), map_(map) {
    SetFromMeasure(slice ? slice->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, slice);
}

// Inverts the permutation by exchanging index and entry: {1, 2, 0, 3} gives {2, 0, 1, 3}. MAP must
// hold each slot from 0 to 3 once for undo to be exact.
std::unique_ptr<COperation> COpVeReorderVoices::CreateInverse() {
    std::unique_ptr<COpVeReorderVoices> inverse(new COpVeReorderVoices());
    inverse->CopyPathFrom(*this);
    // An entry outside 0 to 3 is skipped, which keeps the write inside the array but leaves one
    // place of the inverse at its initial value; with a duplicate, the later index wins.
    for (int i = 0; i < 4; ++i)
        if (map_[std::size_t(i)] >= 0 && map_[std::size_t(i)] < 4)
            inverse->map_[std::size_t(map_[std::size_t(i)])] = i;
    return inverse;
}

bool COpVeReorderVoices::Execute() {
    if (!EnsureResolved()) return false;
    auto* slice = As<CVerticalEventChunk>(Object(ly::kScoreLevelChunk));
    if (!slice) return false;
    // All four slots are rearranged in one call, so no voice needs a free slot to pass through, as
    // it might if they were moved singly.
    slice->PermuteVoices(map_);
    return true;
}
