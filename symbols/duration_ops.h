#pragma once
// The value changes of duration symbols and note heads as undoable operations: a duration's or a
// head's parameter, a rest's position and a duration's visibility flag. Each is addressed by the
// path measure, slice, duration symbol (and note head).
#include <cstdint>
#include <memory>

#include "operations/operation.h"

class CDurationChunk;
class CNoteChunk;
class CRestChunk;

// Sets parameter INDEX of a duration symbol.
class COpStemParamChg : public CScoreAtomOperation {
public:
    COpStemParamChg(CDurationChunk* chunk, int index, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpStemParamChg() : CScoreAtomOperation(2) {}
    std::int32_t newValue_ = 0;
    std::int32_t oldValue_ = 0;
    int index_ = 0;
};

// Sets parameter INDEX of a note head. Successive changes of one parameter merge.
class COpNoteHeadParam : public CScoreAtomOperation {
public:
    static constexpr std::int32_t kMergeKey = 8;
    COpNoteHeadParam(CNoteChunk* head, int index, std::int32_t value);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

private:
    COpNoteHeadParam() : CScoreAtomOperation(3) {}
    std::int32_t newValue_ = 0;
    std::int32_t oldValue_ = 0;
    int index_ = 0;
};

// Sets a rest's vertical position. Successive moves merge.
class COpRestBasePitch : public CScoreAtomOperation {
public:
    static constexpr std::int32_t kMergeKey = 5;
    COpRestBasePitch(CRestChunk* rest, std::int32_t position);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

private:
    COpRestBasePitch() : CScoreAtomOperation(2) {}
    std::int32_t oldPosition_ = 0;
    std::int32_t newPosition_ = 0;
};

// Sets a duration symbol's visibility flag.
class COpHideDurationChunk : public CScoreAtomOperation {
public:
    COpHideDurationChunk(CDurationChunk* chunk, bool hidden);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpHideDurationChunk() : CScoreAtomOperation(2) {}
    bool oldHidden_ = false;
    bool newHidden_ = false;
};
