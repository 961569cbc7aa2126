#pragma once
// Undoable edits of trills: the accidental shown with the sign, and the value (permutation level).
#include <cstdint>
#include <memory>

#include "symbols/long_ops.h"

class CTrillChunkData;

// The accidental code shown with the trill sign.
class COpTrillChangeAccdt : public COpLongChunkBase {
public:
    COpTrillChangeAccdt(CTrillChunkData* trill, int accidental);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpTrillChangeAccdt() = default;
    std::uint8_t new_ = 0;
    std::uint8_t old_ = 0;
};

// The trill's value; its performance is rendered again.
class COpTrillChangeValue : public COpLongChunkBase {
public:
    COpTrillChangeValue(CTrillChunkData* trill, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpTrillChangeValue() = default;
    std::int32_t new_ = 0;
    std::int32_t old_ = 0;
};
