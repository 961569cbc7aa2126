/*
 * Performs the undoable edits on marks that sit in a measure. An insertion or deletion keeps the
 * path to the measure, the chunk's id and the few fields needed to build it again, and looks its
 * objects up when it executes. Each of the two hands these fields to its partner as the inverse,
 * so undo and redo pass the same id, position and place back and forth. The accessors are the
 * adapters through which the value-change template finds a chunk on the resolved path and reads or
 * stores its value.
 */
#include "symbols/mark_ops.h"

#include "score/chunk_ops.h"
#include "score/measure.h"
#include "symbols/dynamics.h"
#include "symbols/guitar_chord.h"
#include "symbols/marks.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"

namespace {

// A null object and an object of another class both give null, so Execute needs just one test.
CMeasure* AsMeasure(ly::IPathObject* object) { return dynamic_cast<CMeasure*>(object); }

// Detaches CHUNK from its measure and destroys it.
void DestroyChunk(CMeasureChunk* chunk) {
    // An attached chunk ends through its measure's detach call and is not deleted here as well.
    // After either branch the caller must not use the pointer.
    if (CMeasure* measure = chunk->GetMeasure())
        chunk->DetachFromMeasure(measure, true, nullptr);
    else
        delete chunk;
}

// Attaches a new chunk at POSITION of MEASURE, at place INDEX among its saved chunks there.
void AttachNew(CMeasureChunk* chunk, CMeasure* measure, std::int32_t position, int index) {
    // The position is set first, so the chunk already has it when the measure receives it. The
    // place comes last, because the chunk is looked up there by measure and id and must already be
    // attached.
    chunk->SetPosition(position);
    chunk->AttachToMeasure(measure);
    RestoreChunkPlace(measure, chunk->GetObjectId(), index);
}

// Gives -1 for a null or unattached chunk, the same value index_ starts with when no place is
// known.
int IndexInMeasure(const CMeasureChunk* chunk) {
    return chunk && chunk->GetMeasure() ? chunk->GetMeasure()->PlaceOf(chunk) : -1;
}

}  // namespace

namespace ly {

// Writes the measure's levels first and the chunk's own level after them. A null chunk is accepted
// and passes null on to both calls.
void SetChunkPath(CScoreAtomOperation& operation, CMeasureChunk* chunk) {
    operation.SetFromMeasure(chunk ? chunk->GetMeasure() : nullptr);
    operation.SetLevel(kScoreLevelChunk, chunk);
}

}  // namespace ly

// ---------------------------------------------------------------- accessors

CMeasureChunk* PlacementAccess::AsChunk(CMeasureSimplePosChunk* chunk) { return chunk; }
// Null for a chunk of another class, which makes the operation's Execute return false before
// anything is stored.
CMeasureSimplePosChunk* PlacementAccess::Find(ly::IPathObject* object) {
    return dynamic_cast<CMeasureSimplePosChunk*>(object);
}
std::uint32_t PlacementAccess::Get(const CMeasureSimplePosChunk& chunk) { return chunk.GetPlacement(); }
// Stores through the plain setter. SetPitch would add a further operation to a transaction while
// this one is executing.
void PlacementAccess::Set(CMeasureSimplePosChunk& chunk, const std::uint32_t& placement) {
    chunk.SetPlacement(placement);
}

CMeasureChunk* TempoMarkAccess::AsChunk(CTempoMarkChunk* chunk) { return chunk; }
CTempoMarkChunk* TempoMarkAccess::Find(ly::IPathObject* object) {
    return dynamic_cast<CTempoMarkChunk*>(object);
}
// Reads the four values together, so the old state kept by the operation is complete and one undo
// step restores unit, dots, tempo and shown state.
TempoMarkValues TempoMarkAccess::Get(const CTempoMarkChunk& chunk) {
    TempoMarkValues v;
    chunk.GetTempo(v.unit, v.dots, v.bpm);
    v.shown = chunk.IsShown();
    return v;
}
void TempoMarkAccess::Set(CTempoMarkChunk& chunk, const TempoMarkValues& v) {
    chunk.SetTempo(v.unit, v.dots, v.bpm, v.shown);
}

template <class Chunk>
CMeasureChunk* SimpleValueAccess<Chunk>::AsChunk(Chunk* chunk) {
    return chunk;
}
template <class Chunk>
Chunk* SimpleValueAccess<Chunk>::Find(ly::IPathObject* object) {
    return dynamic_cast<Chunk*>(object);
}
template <class Chunk>
std::int32_t SimpleValueAccess<Chunk>::Get(const Chunk& chunk) {
    return chunk.GetValue();
}
template <class Chunk>
void SimpleValueAccess<Chunk>::Set(Chunk& chunk, const std::int32_t& value) {
    chunk.SetValue(value);
}
// The template's members are defined in this source file and not in the header, so a further chunk
// type needs its own instantiation line here or its users will not link.
template struct SimpleValueAccess<CTempoSymbolChunk>;
template struct SimpleValueAccess<CDynaSymbolChunk>;

CMeasureChunk* TextBlockAccess::AsChunk(CTextChunk* chunk) { return chunk; }
CTextChunk* TextBlockAccess::Find(ly::IPathObject* object) { return dynamic_cast<CTextChunk*>(object); }
TextBlock TextBlockAccess::Get(const CTextChunk& chunk) { return chunk.GetTextBlock(); }
void TextBlockAccess::Set(CTextChunk& chunk, const TextBlock& block) { chunk.StoreTextBlock(block); }

CMeasureChunk* GuitarChordAccess::AsChunk(CGuitarChordChunk* chunk) { return chunk; }
CGuitarChordChunk* GuitarChordAccess::Find(ly::IPathObject* object) {
    return dynamic_cast<CGuitarChordChunk*>(object);
}
// The display mode is kept beside the record in the chunk, so both are gathered here and both are
// written back by Set.
GuitarChordValues GuitarChordAccess::Get(const CGuitarChordChunk& chunk) {
    return {chunk.GetRecord(), chunk.GetDisplayMode()};
}
void GuitarChordAccess::Set(CGuitarChordChunk& chunk, const GuitarChordValues& v) {
    chunk.SetRecord(v.record);
    chunk.SetDisplayMode(v.displayMode);
}

// ---------------------------------------------------------------- marks of a kind

CSimpleMeasureChunk* CreateSimpleMeasureChunk(TypeTag tag, std::uint32_t id, std::int32_t kind) {
    // Breath and expression marks take no kind, so the argument is dropped for them. The new chunk
    // belongs to the caller until it is attached to a measure.
    switch (tag) {
        case tags::kBreath:
            return new CBreathChunk(id);
        case tags::kDynamics:
            return new CDynaSymbolChunk(id, kind);
        case tags::kExpression:
            return new CExpressionChunk(id);
        case tags::kRehearsal:
            return new CRehearsalChunk(id, kind);
        case tags::kPedal:
            return new CPedalChunk(id, kind);
        case tags::kTempoSymbol:
            return new CTempoSymbolChunk(id, kind);
        default:
            return nullptr;
    }
}

COpSimpleMeasureChunkIns::COpSimpleMeasureChunkIns(CMeasure* measure, TypeTag tag, std::int32_t kind,
                                                   std::uint32_t id, std::int32_t position)
    : CScoreAtomOperation(0), tag_(tag), kind_(kind), position_(position) {
    SetFromMeasure(measure);
    // The chunk does not exist yet, so its level receives just the id. Execute creates the chunk
    // with it, and the inverse finds the chunk by it.
    m_ids[ly::kScoreLevelChunk] = id;
}

// Built from the stored fields alone, without looking at the score. A mark deleted from place 2
// gives an insertion with index 2, whose own inverse carries 2 again.
std::unique_ptr<COperation> COpSimpleMeasureChunkIns::CreateInverse() {
    std::unique_ptr<COpSimpleMeasureChunkDel> inverse(new COpSimpleMeasureChunkDel());
    inverse->CopyPathFrom(*this);
    inverse->tag_ = tag_;
    inverse->kind_ = kind_;
    inverse->position_ = position_;
    inverse->index_ = index_;
    return inverse;
}

bool COpSimpleMeasureChunkIns::Execute() {
    if (!EnsureResolved()) return false;
    CMeasure* measure = AsMeasure(Object(ly::kScoreLevelMeasure));
    // An id already present in the measure is refused, so executing twice cannot leave two chunks
    // with one id. Nothing has been allocated at this point.
    if (!measure || measure->FindChunkById(m_ids[ly::kScoreLevelChunk])) return false;
    CSimpleMeasureChunk* chunk = CreateSimpleMeasureChunk(tag_, m_ids[ly::kScoreLevelChunk], kind_);
    if (!chunk) return false;
    AttachNew(chunk, measure, position_, index_);
    return true;
}

// Everything the inverse needs is read now, while the chunk is alive and attached. Placement,
// hidden state and text are not kept here; the chunk's Delete adds separate operations for them
// before this one.
COpSimpleMeasureChunkDel::COpSimpleMeasureChunkDel(CSimpleMeasureChunk* chunk) : CScoreAtomOperation(1) {
    ly::SetChunkPath(*this, chunk);
    if (chunk) {
        tag_ = chunk->GetTypeTag();
        kind_ = chunk->GetKind();
        position_ = chunk->GetPosition();
        index_ = IndexInMeasure(chunk);
    }
}

std::unique_ptr<COperation> COpSimpleMeasureChunkDel::CreateInverse() {
    std::unique_ptr<COpSimpleMeasureChunkIns> inverse(new COpSimpleMeasureChunkIns());
    inverse->CopyPathFrom(*this);
    inverse->tag_ = tag_;
    inverse->kind_ = kind_;
    inverse->position_ = position_;
    inverse->index_ = index_;
    return inverse;
}

bool COpSimpleMeasureChunkDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* chunk = dynamic_cast<CSimpleMeasureChunk*>(Object(ly::kScoreLevelChunk));
    if (!chunk) return false;
    // The chunk is gone after this; the path must be looked up again.
    CScoreAtomOperation::ClearResolved();
    // The local pointer was taken before the resolved path was cleared, so it still names the
    // chunk here.
    DestroyChunk(chunk);
    return true;
}

// ---------------------------------------------------------------- guitar chords

COpGuitarChordChunkIns::COpGuitarChordChunkIns(CMeasure* measure, std::uint32_t id, std::int32_t position)
    : CScoreAtomOperation(0), position_(position) {
    SetFromMeasure(measure);
    m_ids[ly::kScoreLevelChunk] = id;
}

// Carries path, position and place. The chord's record and display mode are not among these
// fields; COpGuitarChordChunkChange handles those.
std::unique_ptr<COperation> COpGuitarChordChunkIns::CreateInverse() {
    std::unique_ptr<COpGuitarChordChunkDel> inverse(new COpGuitarChordChunkDel());
    inverse->CopyPathFrom(*this);
    inverse->position_ = position_;
    inverse->index_ = index_;
    return inverse;
}

bool COpGuitarChordChunkIns::Execute() {
    if (!EnsureResolved()) return false;
    CMeasure* measure = AsMeasure(Object(ly::kScoreLevelMeasure));
    if (!measure || measure->FindChunkById(m_ids[ly::kScoreLevelChunk])) return false;
    AttachNew(new CGuitarChordChunk(m_ids[ly::kScoreLevelChunk]), measure, position_, index_);
    return true;
}

COpGuitarChordChunkDel::COpGuitarChordChunkDel(CGuitarChordChunk* chunk) : CScoreAtomOperation(1) {
    ly::SetChunkPath(*this, chunk);
    if (chunk) position_ = chunk->GetPosition();
    // Stands outside the null test because IndexInMeasure itself answers -1 for null.
    index_ = IndexInMeasure(chunk);
}

std::unique_ptr<COperation> COpGuitarChordChunkDel::CreateInverse() {
    std::unique_ptr<COpGuitarChordChunkIns> inverse(new COpGuitarChordChunkIns());
    inverse->CopyPathFrom(*this);
    inverse->position_ = position_;
    inverse->index_ = index_;
    return inverse;
}

bool COpGuitarChordChunkDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* chunk = dynamic_cast<CGuitarChordChunk*>(Object(ly::kScoreLevelChunk));
    if (!chunk) return false;
    // Cleared before the chunk is destroyed, so that the operation keeps no resolved pointer to
    // it.
    CScoreAtomOperation::ClearResolved();
    DestroyChunk(chunk);
    return true;
}
