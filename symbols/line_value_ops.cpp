#include "symbols/line_value_ops.h"

#include "symbols/dynamics_lines.h"
#include "symbols/tempo_lines.h"

template <class Line, class Self>
COpLineValuePair<Line, Self>::COpLineValuePair(Line* line, std::int32_t begin, std::int32_t end)
    : new_(begin, end) {
    SetDataPath(line);
    if (line) old_ = Self::Read(*line);
}

template <class Line, class Self>
std::unique_ptr<COperation> COpLineValuePair<Line, Self>::CreateInverse() {
    std::unique_ptr<Self> inverse(new Self());
    COpLineValuePair& pair = *inverse;
    pair.CopyPathFrom(*this);
    pair.old_ = new_;
    pair.new_ = old_;
    return inverse;
}

template <class Line, class Self>
bool COpLineValuePair<Line, Self>::Execute() {
    auto* line = dynamic_cast<Line*>(FindData());
    if (!line) return false;
    Self::Write(*line, new_);
    return true;
}

template class COpLineValuePair<CTempoChunkData, COpAccelBeginEndValues>;
template class COpLineValuePair<CDynamicsChunkData, COpDynamicsBeginEndVelocity>;

COpAccelBeginEndValues::COpAccelBeginEndValues(CTempoChunkData* line, std::int32_t begin, std::int32_t end)
    : COpLineValuePair(line, begin, end) {}

COpDynamicsBeginEndVelocity::COpDynamicsBeginEndVelocity(CDynamicsChunkData* line, std::int32_t begin,
                                                         std::int32_t end)
    : COpLineValuePair(line, begin, end) {}

COpAccelBeginEndValues::Values COpAccelBeginEndValues::Read(const CTempoChunkData& line) {
    return {line.GetBeginValue(), line.GetEndValue()};
}

void COpAccelBeginEndValues::Write(CTempoChunkData& line, const Values& values) {
    line.SetBeginValue(values.first);
    line.SetEndValue(values.second);
}

COpDynamicsBeginEndVelocity::Values COpDynamicsBeginEndVelocity::Read(const CDynamicsChunkData& line) {
    return {line.GetBeginVelocity(), line.GetEndVelocity()};
}

void COpDynamicsBeginEndVelocity::Write(CDynamicsChunkData& line, const Values& values) {
    line.SetBeginVelocity(values.first);
    line.SetEndVelocity(values.second);
}
