#include "score/measure_ops.h"

#include "score/measure.h"

COpMeasureParam::COpMeasureParam(CMeasure* measure, int index, std::int32_t value)
    : CScoreAtomOperation(0), newValue_(value), index_(index) {
    SetFromMeasure(measure);
    oldValue_ = measure ? measure->GetParamValue(index) : 0;
}

std::unique_ptr<COperation> COpMeasureParam::CreateInverse() {
    std::unique_ptr<COpMeasureParam> inverse(new COpMeasureParam());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    inverse->index_ = index_;
    return inverse;
}

bool COpMeasureParam::Execute() {
    if (!EnsureResolved()) return false;
    auto* measure = dynamic_cast<CMeasure*>(Object(ly::kScoreLevelMeasure));
    if (!measure) return false;
    measure->SetParamValue(index_, newValue_);
    return true;
}
