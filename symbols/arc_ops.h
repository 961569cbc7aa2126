#pragma once
// Undoable edits of slurs and ties: one point of the curve, and the slur's extend setting.
#include <cstdint>
#include <memory>

#include "symbols/long_ops.h"

class CArcChunkData;
class CSlurChunkData;

// Point INDEX of the curve; successive moves of one point merge.
class COpArcChangePoint : public COpLongChunkBase {
public:
    static constexpr std::int32_t kMergeKey = 6;
    COpArcChangePoint(CArcChunkData* arc, int index, std::int32_t x, std::int32_t y);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

private:
    COpArcChangePoint() = default;
    std::int32_t index_ = 0;
    std::int32_t oldX_ = 0, oldY_ = 0;
    std::int32_t newX_ = 0, newY_ = 0;
};

// The extend percentage and whether it applies.
class COpSlurExtendDurationValue : public COpLongChunkBase {
public:
    COpSlurExtendDurationValue(CSlurChunkData* slur, std::int32_t value, bool on);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpSlurExtendDurationValue() = default;
    std::int32_t old_ = 0;
    std::int32_t new_ = 0;
    std::uint8_t oldOn_ = 1;
    std::uint8_t newOn_ = 1;
};
