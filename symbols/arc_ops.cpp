/*
 * Applies and reverses edits of a curve point and of the slur's extend setting. Each operation
 * notes the target's data path and, when built, its present values as the old ones, so it must be
 * built before the change is made. Execute looks the target up again through that path and writes
 * the new values, answering false when no object of the right type is found. CreateInverse keeps
 * the path and swaps old with new, so undoing runs the same Execute.
 */
#include "symbols/arc_ops.h"

#include "symbols/arcs.h"

// The index wraps to 0-3, so 5 means point 1. Without an arc the old point stays (0, 0).
COpArcChangePoint::COpArcChangePoint(CArcChunkData* arc, int index, std::int32_t x, std::int32_t y)
    : index_(index & 3), newX_(x), newY_(y) {
    m_mergeKey = kMergeKey;
    SetDataPath(arc);
    if (arc) {
        oldX_ = arc->GetPoint(index_).x;
        oldY_ = arc->GetPoint(index_).y;
    }
}

std::unique_ptr<COperation> COpArcChangePoint::CreateInverse() {
    std::unique_ptr<COpArcChangePoint> inverse(new COpArcChangePoint());
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->index_ = index_;
    inverse->oldX_ = newX_;
    inverse->oldY_ = newY_;
    inverse->newX_ = oldX_;
    inverse->newY_ = oldY_;
    return inverse;
}

bool COpArcChangePoint::Execute() {
    auto* arc = dynamic_cast<CArcChunkData*>(FindData());
    if (!arc) return false;
    arc->SetPoint(index_, newX_, newY_);
    return true;
}

// The other move must start where this one ends: (0, 0) to (5, 5) and then (5, 5) to (9, 9) can
// become (0, 0) to (9, 9).
bool COpArcChangePoint::CanMerge(const COperation& other) const {
    auto* change = dynamic_cast<const COpArcChangePoint*>(&other);
    return change && IsSameTarget(other) && index_ == change->index_ && change->oldX_ == newX_ &&
           change->oldY_ == newY_;
}

// The old point stays, so undo goes back to before the first move. Only the type is tested here;
// CanMerge checks target, index and continuity.
bool COpArcChangePoint::Merge(std::unique_ptr<COperation> other) {
    auto* change = dynamic_cast<COpArcChangePoint*>(other.get());
    if (!change) return false;
    newX_ = change->newX_;
    newY_ = change->newY_;
    return true;
}

COpSlurExtendDurationValue::COpSlurExtendDurationValue(CSlurChunkData* slur, std::int32_t value, bool on)
    : new_(value), newOn_(on ? 1 : 0) {
    SetDataPath(slur);
    if (slur) {
        old_ = slur->GetExtendValue();
        oldOn_ = slur->IsExtendOff() ? 0 : 1;
    }
}

std::unique_ptr<COperation> COpSlurExtendDurationValue::CreateInverse() {
    std::unique_ptr<COpSlurExtendDurationValue> inverse(new COpSlurExtendDurationValue());
    inverse->CopyPathFrom(*this);
    inverse->old_ = new_;
    inverse->new_ = old_;
    inverse->oldOn_ = newOn_;
    inverse->newOn_ = oldOn_;
    return inverse;
}

bool COpSlurExtendDurationValue::Execute() {
    auto* slur = dynamic_cast<CSlurChunkData*>(FindData());
    if (!slur) return false;
    slur->SetExtend(std::uint8_t(new_), newOn_ != 0);
    return true;
}
