/*
 * Sets one end height of a beam and can take it back: the operation finds its beam again by data
 * path and holds the height before and after, which the inverse swaps.
 */
#include "symbols/beam_ops.h"

#include "symbols/beam.h"

COpBeamPitchEx::COpBeamPitchEx(CBeamChunkData* beam, bool start, std::int32_t height)
    : start_(start ? 1 : 0), new_(height) {
    m_mergeKey = kMergeKey;
    SetDataPath(beam);
    // The old height is read here, so the operation must be built before the beam changes.
    if (beam) old_ = start ? beam->GetStartHeight() : beam->GetEndHeight();
}

std::unique_ptr<COperation> COpBeamPitchEx::CreateInverse() {
    std::unique_ptr<COpBeamPitchEx> inverse(new COpBeamPitchEx());
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->start_ = start_;
    inverse->new_ = old_;
    inverse->old_ = new_;
    return inverse;
}

bool COpBeamPitchEx::Execute() {
    auto* beam = dynamic_cast<CBeamChunkData*>(FindData());
    if (!beam) return false;
    if (start_)
        beam->SetStartHeight(new_);
    else
        beam->SetEndHeight(new_);
    return true;
}

bool COpBeamPitchEx::CanMerge(const COperation& other) const {
    auto* change = dynamic_cast<const COpBeamPitchEx*>(&other);
    // The heights must join up: 10 to 12 followed by 12 to 15 becomes 10 to 15.
    return change && IsSameTarget(other) && change->start_ == start_ && new_ == change->old_;
}

bool COpBeamPitchEx::Merge(std::unique_ptr<COperation> other) {
    auto* change = dynamic_cast<COpBeamPitchEx*>(other.get());
    if (!change) return false;
    // old_ stays, so one undo returns to the height before the first change.
    new_ = change->new_;
    return true;
}
