/*
 * Edits measure chunks through operations that can each build their own inverse. A constructor
 * records the target's path and the old state from the live chunk; Execute resolves that path to
 * objects and applies the new state, returning false without a change when the target is not
 * found. CreateInverse works from the recorded values alone and swaps old and new. Deletion and
 * insertion are each other's inverse, and insertion uses the creation helpers at the top. Place
 * indexes carry a chunk's order among others at the same position through an undo.
 */
#include "score/chunk_ops.h"

#include "score/chunk.h"
#include "score/measure.h"
#include "score/midichunks.h"
#include "score/objectfactory.h"

namespace {

CMeasureChunk* AsMeasureChunk(ly::IPathObject* object) { return dynamic_cast<CMeasureChunk*>(object); }
CMeasure* AsMeasure(ly::IPathObject* object) { return dynamic_cast<CMeasure*>(object); }

}  // namespace

// COpMeasureChunkIns fails for a type not listed here, also when it is the inverse of a deletion.
// A new type needs a case here and a CMeasureChunk class behind its tag.
bool IsMeasureChunkTypeCreated(TypeTag type) {
    switch (type) {
        case tags::kPitchBend:
        case tags::kChanPressure:
        case tags::kControlEvent:
        case tags::kKeyPressure:
        case tags::kMetaEvent:
        case tags::kProgramChange:
        case tags::kPedalStep:
        case tags::kSysExEvent:
        case tags::kTempoMark:
        case tags::kText:
        case tags::kVertical:
            return true;
        default:
            return false;
    }
}

bool CreateMeasureChunkByType(TypeTag type, std::uint32_t id, CMeasure* measure, std::int32_t position,
                              std::int32_t creationValue) {
    // Symbols of a slice and the marks of a kind have insertions of their own.
    if (!measure || !IsMeasureChunkTypeCreated(type)) return false;
    CScoreObject* object = CreateScoreObjectByTag(type, id);
    auto* chunk = dynamic_cast<CMeasureChunk*>(object);
    if (!chunk) {
        delete object;
        return false;
    }
    // Position and creation value are set before attaching, so the measure receives a finished
    // chunk.
    chunk->SetPosition(position);
    // Meta chunks take their meta type, system-exclusive chunks their status.
    if (auto* midi = dynamic_cast<CMidiChunk*>(chunk);
        midi && (type == tags::kMetaEvent || type == tags::kSysExEvent))
        midi->SetCreationValue(creationValue);
    chunk->AttachToMeasure(measure);
    return true;
}

// An index of -1 means that no place was recorded; the chunk then stays where attaching put it. An
// id that is not found is ignored as well.
void RestoreChunkPlace(CMeasure* measure, std::uint32_t id, int index) {
    if (!measure || index < 0) return;
    if (auto* chunk = dynamic_cast<CMeasureChunk*>(measure->FindChunkById(id)))
        measure->PlaceChunkAt(chunk, index);
}

// ---------------------------------------------------------------- hide

COpHideChunk::COpHideChunk(CChunk* chunk, bool hide) : CScoreAtomOperation(1) {
    // Only a measure chunk can supply a measure path; for any other chunk just the chunk level is
    // set.
    if (auto* mc = dynamic_cast<CMeasureChunk*>(chunk)) SetFromMeasure(mc->GetMeasure());
    SetLevel(ly::kScoreLevelChunk, chunk);
    m_resolved = true;
    oldHidden_ = chunk && chunk->IsFlagged();
    newHidden_ = hide;
}

std::unique_ptr<COperation> COpHideChunk::CreateInverse() {
    std::unique_ptr<COpHideChunk> inverse(new COpHideChunk());
    inverse->CopyPathFrom(*this);
    inverse->oldHidden_ = newHidden_;
    inverse->newHidden_ = oldHidden_;
    return inverse;
}

bool COpHideChunk::Execute() {
    if (!EnsureResolved()) return false;
    auto* chunk = dynamic_cast<CChunk*>(Object(ly::kScoreLevelChunk));
    if (!chunk) return false;
    chunk->SetFlagged(newHidden_ ? 1 : 0);
    return true;
}

// ---------------------------------------------------------------- move

COpMeasureChunkMove::COpMeasureChunkMove(CMeasureChunk* chunk, std::int32_t position)
    : CScoreAtomOperation(1) {
    m_mergeKey = kMergeKey;
    SetFromMeasure(chunk ? chunk->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, chunk);
    // Old position and old place are read here and not refreshed by Execute, so the operation must
    // be built before the chunk moves.
    oldPosition_ = chunk ? chunk->GetPosition() : 0;
    newPosition_ = position;
    oldIndex_ = chunk && chunk->GetMeasure() ? chunk->GetMeasure()->PlaceOf(chunk) : -1;
}

std::unique_ptr<COperation> COpMeasureChunkMove::CreateInverse() {
    std::unique_ptr<COpMeasureChunkMove> inverse(new COpMeasureChunkMove());
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->oldPosition_ = newPosition_;
    inverse->newPosition_ = oldPosition_;
    // The old place becomes the target place. Going back from 20 to a group of chunks at 10, the
    // position alone would not tell where in the group the chunk stood.
    inverse->placeIndex_ = oldIndex_;
    return inverse;
}

bool COpMeasureChunkMove::Execute() {
    if (!EnsureResolved()) return false;
    CMeasureChunk* chunk = AsMeasureChunk(Object(ly::kScoreLevelChunk));
    if (!chunk) return false;
    chunk->SetPosition(newPosition_);
    if (CMeasure* measure = chunk->GetMeasure()) {
        // The new position can break the order of the list, so sorting comes first. PlaceChunkAt
        // then settles the order among equals, and clefs, keys and times follow last, from the
        // final order.
        measure->SortChunks();
        if (placeIndex_ >= 0) measure->PlaceChunkAt(chunk, placeIndex_);
        // A redo puts the chunk where it lands now, also when merged moves took it past its
        // equals on the way.
        placeIndex_ = measure->PlaceOf(chunk);
        measure->ApplyClefAndKey();
        if (ly::IMeasureBar* bar = measure->GetBar()) bar->RecomputeTimes();
    }
    return true;
}

bool COpMeasureChunkMove::CanMerge(const COperation& other) const {
    auto* move = dynamic_cast<const COpMeasureChunkMove*>(&other);
    // Only a move that starts where this one ends can join it: 0 to 10 accepts 10 to 25, but not
    // 12 to 25.
    return move && IsSameTarget(other) && newPosition_ == move->oldPosition_;
}

bool COpMeasureChunkMove::Merge(std::unique_ptr<COperation> other) {
    auto* move = dynamic_cast<COpMeasureChunkMove*>(other.get());
    if (!move) return false;
    // Old position and old index stay, so 0 to 10 merged with 10 to 25 undoes straight from 25 to
    // 0. The place comes from the later move and is where that one landed if it has run.
    newPosition_ = move->newPosition_;
    placeIndex_ = move->placeIndex_;
    return true;
}

// ---------------------------------------------------------------- change measure

COpMeasureChunkChangeMeasure::COpMeasureChunkChangeMeasure(CMeasureChunk* chunk, CMeasure* destination)
    : CScoreAtomOperation(1) {
    SetFromMeasure(chunk ? chunk->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, chunk);
    SetFromMeasure(destIds_, destObjects_, destination);
    oldIndex_ = chunk && chunk->GetMeasure() ? chunk->GetMeasure()->PlaceOf(chunk) : -1;
}

// The destination objects are a second cache beside the base's path and must be dropped with it,
// or Execute would go on using an outdated measure pointer.
void COpMeasureChunkChangeMeasure::ClearResolved() {
    CScoreAtomOperation::ClearResolved();
    destObjects_.fill(nullptr);
}

std::unique_ptr<COperation> COpMeasureChunkChangeMeasure::CreateInverse() {
    std::unique_ptr<COpMeasureChunkChangeMeasure> inverse(new COpMeasureChunkChangeMeasure());
    inverse->CopyPathFrom(*this);
    const ly::ObjectId chunkId = m_ids[ly::kScoreLevelChunk];
    // The two paths trade roles. The chunk will then be found under the destination, so that path
    // gets the chunk's id, and the former source path becomes the new destination.
    inverse->m_ids = destIds_;
    inverse->m_ids[ly::kScoreLevelChunk] = chunkId;
    inverse->destIds_ = m_ids;
    // A destination names a measure only, so the ids from the chunk level on are cleared.
    for (int k = ly::kScoreLevelChunk; k < ly::kScorePathLevels; ++k) inverse->destIds_[k] = 0;
    inverse->placeIndex_ = oldIndex_;
    return inverse;
}

bool COpMeasureChunkChangeMeasure::Execute() {
    if (!EnsureResolved()) return false;
    CMeasureChunk* chunk = AsMeasureChunk(Object(ly::kScoreLevelChunk));
    CMeasure* source = AsMeasure(Object(ly::kScoreLevelMeasure));
    // The destination is looked up every time, unless it was given live and never cleared.
    CMeasure* destination = AsMeasure(destObjects_[ly::kScoreLevelMeasure]);
    if (!destination) {
        PathObjects objects{};
        if (!ResolvePath(m_score, destIds_, objects)) return false;
        destination = AsMeasure(objects[ly::kScoreLevelMeasure]);
    }
    if (!chunk || !destination) return false;
    // Detached with false, unlike in the deletion, since the chunk lives on and is attached to the
    // destination next.
    if (source && chunk->GetMeasure() == source) chunk->DetachFromMeasure(source, false, nullptr);
    chunk->AttachToMeasure(destination);
    if (placeIndex_ >= 0) destination->PlaceChunkAt(chunk, placeIndex_);
    // After the move the own path no longer names the chunk's measure.
    CScoreAtomOperation::ClearResolved();
    destObjects_.fill(nullptr);
    return true;
}

// ---------------------------------------------------------------- delete and insert

COpMeasureChunkDel::COpMeasureChunkDel(CMeasureChunk* chunk) : CScoreAtomOperation(1) {
    SetFromMeasure(chunk ? chunk->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, chunk);
    if (chunk) {
        position_ = chunk->GetPosition();
        type_ = chunk->GetTypeTag();
        // Read from any chunk, but re-creation uses it only for meta and system-exclusive events.
        creationValue_ = std::int32_t(chunk->GetMidiValue());
        index_ = chunk->GetMeasure() ? chunk->GetMeasure()->PlaceOf(chunk) : -1;
    }
}

std::unique_ptr<COperation> COpMeasureChunkDel::CreateInverse() {
    std::unique_ptr<COpMeasureChunkIns> inverse(new COpMeasureChunkIns());
    inverse->CopyPathFrom(*this);
    inverse->position_ = position_;
    inverse->type_ = type_;
    inverse->creationValue_ = creationValue_;
    inverse->index_ = index_;
    return inverse;
}

bool COpMeasureChunkDel::Execute() {
    if (!EnsureResolved()) return false;
    CMeasureChunk* chunk = AsMeasureChunk(Object(ly::kScoreLevelChunk));
    if (!chunk) return false;
    // The measure is fetched while the chunk still exists. A chunk in no measure is deleted
    // directly instead of through a detach.
    CMeasure* measure = chunk->GetMeasure();
    // The chunk is gone after this; the path must be looked up again.
    CScoreAtomOperation::ClearResolved();
    if (measure)
        chunk->DetachFromMeasure(measure, true, nullptr);
    else
        delete chunk;
    return true;
}

COpMeasureChunkIns::COpMeasureChunkIns(CMeasure* measure, TypeTag type, std::int32_t position,
                                       std::uint32_t id, std::int32_t creationValue)
    : CScoreAtomOperation(0), position_(position), type_(type), creationValue_(creationValue) {
    SetFromMeasure(measure);
    // The chunk does not exist yet, so its id is written into the path directly; Execute gives
    // this id to the new chunk.
    m_ids[ly::kScoreLevelChunk] = id;
}

std::unique_ptr<COperation> COpMeasureChunkIns::CreateInverse() {
    std::unique_ptr<COpMeasureChunkDel> inverse(new COpMeasureChunkDel());
    inverse->CopyPathFrom(*this);
    inverse->position_ = position_;
    inverse->type_ = type_;
    inverse->creationValue_ = creationValue_;
    return inverse;
}

bool COpMeasureChunkIns::Execute() {
    if (!EnsureResolved()) return false;
    CMeasure* measure = AsMeasure(Object(ly::kScoreLevelMeasure));
    const std::uint32_t id = m_ids[ly::kScoreLevelChunk];
    // An id already present in the measure is refused, so a second run cannot create a duplicate.
    if (!measure || measure->FindChunkById(id)) return false;
    if (!CreateMeasureChunkByType(type_, id, measure, position_, creationValue_)) return false;
    RestoreChunkPlace(measure, id, index_);
    return true;
}

// ---------------------------------------------------------------- custom text

COpMeasureChunkSetUncommonName::COpMeasureChunkSetUncommonName(CMeasureChunk* chunk, std::string text)
    : CScoreAtomOperation(1), newText_(std::move(text)) {
    SetFromMeasure(chunk ? chunk->GetMeasure() : nullptr);
    SetLevel(ly::kScoreLevelChunk, chunk);
    // Captured once for the inverse; Execute does not read the current text again before replacing
    // it.
    if (chunk) oldText_ = chunk->GetText();
}

std::unique_ptr<COperation> COpMeasureChunkSetUncommonName::CreateInverse() {
    std::unique_ptr<COpMeasureChunkSetUncommonName> inverse(new COpMeasureChunkSetUncommonName());
    inverse->CopyPathFrom(*this);
    inverse->newText_ = oldText_;
    inverse->oldText_ = newText_;
    return inverse;
}

bool COpMeasureChunkSetUncommonName::Execute() {
    if (!EnsureResolved()) return false;
    CMeasureChunk* chunk = AsMeasureChunk(Object(ly::kScoreLevelChunk));
    if (!chunk) return false;
    chunk->SetText(newText_);
    return true;
}
