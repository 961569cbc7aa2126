#include "symbols/line_value_ops.h"

#include "symbols/dynamics_lines.h"
#include "symbols/tempo_lines.h"

COpAccelBeginEndValues::COpAccelBeginEndValues(CTempoChunkData* line, std::int32_t begin, std::int32_t end)
    : newBegin_(begin), newEnd_(end) {
    SetDataPath(line);
    if (line) {
        oldBegin_ = line->GetBeginValue();
        oldEnd_ = line->GetEndValue();
    }
}

std::unique_ptr<COperation> COpAccelBeginEndValues::CreateInverse() {
    std::unique_ptr<COpAccelBeginEndValues> inverse(new COpAccelBeginEndValues());
    inverse->CopyPathFrom(*this);
    inverse->oldBegin_ = newBegin_;
    inverse->oldEnd_ = newEnd_;
    inverse->newBegin_ = oldBegin_;
    inverse->newEnd_ = oldEnd_;
    return inverse;
}

bool COpAccelBeginEndValues::Execute() {
    auto* line = dynamic_cast<CTempoChunkData*>(FindData());
    if (!line) return false;
    line->SetBeginValue(newBegin_);
    line->SetEndValue(newEnd_);
    return true;
}

COpDynamicsBeginEndVelocity::COpDynamicsBeginEndVelocity(CDynamicsChunkData* line, std::int32_t begin,
                                                         std::int32_t end)
    : newBegin_(begin), newEnd_(end) {
    SetDataPath(line);
    if (line) {
        oldBegin_ = line->GetBeginVelocity();
        oldEnd_ = line->GetEndVelocity();
    }
}

std::unique_ptr<COperation> COpDynamicsBeginEndVelocity::CreateInverse() {
    std::unique_ptr<COpDynamicsBeginEndVelocity> inverse(new COpDynamicsBeginEndVelocity());
    inverse->CopyPathFrom(*this);
    inverse->oldBegin_ = newBegin_;
    inverse->oldEnd_ = newEnd_;
    inverse->newBegin_ = oldBegin_;
    inverse->newEnd_ = oldEnd_;
    return inverse;
}

bool COpDynamicsBeginEndVelocity::Execute() {
    auto* line = dynamic_cast<CDynamicsChunkData*>(FindData());
    if (!line) return false;
    line->SetBeginVelocity(newBegin_);
    line->SetEndVelocity(newEnd_);
    return true;
}
