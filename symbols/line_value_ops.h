#pragma once
// Undoable edits of the begin and end values of tempo lines (percentages of the tempo in force)
// and of dynamics lines and hairpins (velocities).
#include <cstdint>
#include <memory>

#include "symbols/long_ops.h"

class CTempoChunkData;
class CDynamicsChunkData;

// The begin and end tempo values of a tempo line.
class COpAccelBeginEndValues : public COpLongChunkBase {
public:
    COpAccelBeginEndValues(CTempoChunkData* line, std::int32_t begin, std::int32_t end);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpAccelBeginEndValues() = default;
    std::int32_t oldBegin_ = 0, oldEnd_ = 0;
    std::int32_t newBegin_ = 0, newEnd_ = 0;
};

// The begin and end velocities of a dynamics line or hairpin.
class COpDynamicsBeginEndVelocity : public COpLongChunkBase {
public:
    COpDynamicsBeginEndVelocity(CDynamicsChunkData* line, std::int32_t begin, std::int32_t end);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpDynamicsBeginEndVelocity() = default;
    std::int32_t oldBegin_ = 0, oldEnd_ = 0;
    std::int32_t newBegin_ = 0, newEnd_ = 0;
};
