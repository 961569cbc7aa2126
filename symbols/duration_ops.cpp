#include "symbols/duration_ops.h"

#include "score/measure.h"
#include "symbols/duration.h"
#include "symbols/note.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// Levels 0 to 5 from a duration symbol, its slice and the slice's measure.
void FillDurationPath(CScoreAtomOperation& op, CDurationChunk* chunk) {
    CVerticalEventChunk* slice = chunk ? chunk->GetSlice() : nullptr;
    op.SetFromMeasure(slice ? slice->GetMeasure() : nullptr);
    op.SetLevel(ly::kScoreLevelChunk, slice);
    op.SetLevel(ly::kScoreLevelChild, chunk);
}

template <class T>
T* As(ly::IPathObject* object) {
    return dynamic_cast<T*>(object);
}

}  // namespace

// ---------------------------------------------------------------- duration parameter

COpStemParamChg::COpStemParamChg(CDurationChunk* chunk, int index, std::int32_t value)
    : CScoreAtomOperation(2), newValue_(value), index_(index) {
    FillDurationPath(*this, chunk);
    oldValue_ = chunk ? chunk->GetParam(index) : 0;
}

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
    chunk->SetParam(index_, newValue_);
    return true;
}

// ---------------------------------------------------------------- note-head parameter

COpNoteHeadParam::COpNoteHeadParam(CNoteChunk* head, int index, std::int32_t value)
    : CScoreAtomOperation(3), newValue_(value), index_(index) {
    m_mergeKey = kMergeKey;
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

bool COpNoteHeadParam::CanMerge(const COperation& other) const {
    auto* change = dynamic_cast<const COpNoteHeadParam*>(&other);
    return change && IsSameTarget(other) && change->index_ == index_ && newValue_ == change->oldValue_;
}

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

bool COpRestBasePitch::CanMerge(const COperation& other) const {
    auto* move = dynamic_cast<const COpRestBasePitch*>(&other);
    return move && IsSameTarget(other) && newPosition_ == move->oldPosition_;
}

bool COpRestBasePitch::Merge(std::unique_ptr<COperation> other) {
    auto* move = dynamic_cast<COpRestBasePitch*>(other.get());
    if (!move) return false;
    newPosition_ = move->newPosition_;
    return true;
}

// ---------------------------------------------------------------- visibility

COpHideDurationChunk::COpHideDurationChunk(CDurationChunk* chunk, bool hidden)
    : CScoreAtomOperation(2), newHidden_(hidden) {
    FillDurationPath(*this, chunk);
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
