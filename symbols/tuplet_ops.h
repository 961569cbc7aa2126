#pragma once
// Undoable edits of tuplets: a bracket height, and the counts with the text.
#include <cstdint>
#include <memory>
#include <string>

#include "symbols/long_ops.h"

class CTupletChunkData;

// The start (selector 0) or end (selector 1) height of the bracket.
class COpTupletParam : public COpLongChunkBase {
public:
    COpTupletParam(CTupletChunkData* tuplet, int selector, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpTupletParam() = default;
    std::int32_t selector_ = 0;
    std::int32_t old_ = 0;
    std::int32_t new_ = 0;
};

// The number, the in-the-time-of count and the text.
class COpTupletSetData : public COpLongChunkBase {
public:
    COpTupletSetData(CTupletChunkData* tuplet, std::int32_t number, std::int32_t ratio, std::string text);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpTupletSetData() = default;
    std::int32_t newNumber_ = 0;
    std::int32_t oldNumber_ = 0;
    std::int32_t newRatio_ = 0;
    std::int32_t oldRatio_ = 0;
    std::string newText_;
    std::string oldText_;
};
