#pragma once
// The undoable change of one end height of a beam; successive changes of one end merge, so a drag
// leaves one operation per end.
#include <cstdint>
#include <memory>

#include "symbols/long_ops.h"

class CBeamChunkData;

class COpBeamPitchEx : public COpLongChunkBase {
public:
    static constexpr std::int32_t kMergeKey = 6;
    // START true: the start height, else the end height.
    COpBeamPitchEx(CBeamChunkData* beam, bool start, std::int32_t height);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

    bool IsStart() const { return start_ != 0; }
    std::int32_t GetNewHeight() const { return new_; }
    std::int32_t GetOldHeight() const { return old_; }

private:
    COpBeamPitchEx() = default;
    std::uint8_t start_ = 0;
    std::int32_t new_ = 0;
    std::int32_t old_ = 0;
};
