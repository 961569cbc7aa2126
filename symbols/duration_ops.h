#pragma once
// The value changes of duration symbols and note heads as undoable operations: a duration's or a
// head's parameter, a rest's position and a duration's visibility flag. Each is addressed by the
// path measure, slice, duration symbol (and note head).
#include <array>
#include <cstdint>
#include <memory>

#include "operations/operation.h"

#include "score/lyric_syllable.h"
#include "symbols/stem.h"

class CDurationChunk;
class CNoteChunk;
class CRestChunk;
class CStemChunk;
class CVerticalEventChunk;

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

// Creates a stem (kind 0) or rest (kind 1) of a type with the path's level-5 id in a slot of the
// slice (the slice may give it another free slot; the slot it got is kept).
class COpStemIns : public CScoreAtomOperation {
public:
    COpStemIns(CVerticalEventChunk* slice, int slot, int kind, int type, std::uint32_t id);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpStemDel;
    COpStemIns() : CScoreAtomOperation(1) {}
    std::int32_t slot_ = -1;
    std::int32_t type_ = 0;
    std::int32_t kind_ = 0;
    ImageRegion region_;  // where an undone deletion's symbol was recognised
};

// Takes a duration symbol out of its slice and destroys it (the inverse gives the new one the
// image region it was recognised in).
class COpStemDel : public CScoreAtomOperation {
public:
    explicit COpStemDel(CDurationChunk* chunk);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpStemIns;
    COpStemDel() : CScoreAtomOperation(2) {}
    std::int32_t slot_ = -1;
    std::int32_t rest_ = 0;
    std::int32_t type_ = 0;
    ImageRegion region_;
};

// Creates a note head with the path's level-6 id at a step in the chord.
class COpNoteHeadIns : public CScoreAtomOperation {
public:
    COpNoteHeadIns(CStemChunk* chord, std::int32_t step, std::uint32_t id);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpNoteHeadDel;
    COpNoteHeadIns() : CScoreAtomOperation(2) {}
    std::int32_t step_ = 0;
    ImageRegion region_;  // where an undone deletion's head was recognised
};

class COpNoteHeadDel : public CScoreAtomOperation {
public:
    explicit COpNoteHeadDel(CNoteChunk* head);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpNoteHeadIns;
    COpNoteHeadDel() : CScoreAtomOperation(3) {}
    std::int32_t step_ = 0;
    ImageRegion region_;
};

// Moves a note head to another chord (looked up at every execution); the head keeps its id.
class COpNoteHeadChgStem : public CScoreAtomOperation {
public:
    COpNoteHeadChgStem(CNoteChunk* head, CStemChunk* destination);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    void ClearResolved() override;

private:
    COpNoteHeadChgStem() : CScoreAtomOperation(3) {}
    PathIds destIds_{};
    PathObjects destObjects_{};
};

// Moves a duration symbol into a slot of another slice (looked up at every execution).
class COpDurationChunkChangeVe : public CScoreAtomOperation {
public:
    COpDurationChunkChangeVe(CDurationChunk* chunk, CVerticalEventChunk* destination, int slot);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    void ClearResolved() override;

private:
    COpDurationChunkChangeVe() : CScoreAtomOperation(2) {}
    PathIds destIds_{};
    PathObjects destObjects_{};
    std::int32_t newSlot_ = -1;
    std::int32_t oldSlot_ = -1;
};

// Sets a slice's grace flag.
class COpVeGrace : public CScoreAtomOperation {
public:
    COpVeGrace(CVerticalEventChunk* slice, bool grace);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpVeGrace() : CScoreAtomOperation(1) {}
    bool newGrace_ = false;
    bool oldGrace_ = false;
};

// Sets one lyric line of a slice.
class COpVeLyric : public CScoreAtomOperation {
public:
    COpVeLyric(CVerticalEventChunk* slice, int line, const LyricSyllable& syllable);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpVeLyric() : CScoreAtomOperation(1) {}
    LyricSyllable new_;
    LyricSyllable old_;
    std::int32_t line_ = 0;
};

// Sets a duration symbol's permanent voice (-1: none).
class COpDurationChunkPermanentVoice : public CScoreAtomOperation {
public:
    COpDurationChunkPermanentVoice(CDurationChunk* chunk, int voice);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpDurationChunkPermanentVoice() : CScoreAtomOperation(2) {}
    std::int32_t old_ = -1;
    std::int32_t new_ = -1;
};

// Moves a duration symbol to another slot of its slice; the symbol there takes the old slot.
class COpDurationChunkVoice : public CScoreAtomOperation {
public:
    COpDurationChunkVoice(CDurationChunk* chunk, int slot);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpDurationChunkVoice() : CScoreAtomOperation(2) {}
    std::int32_t old_ = -1;
    std::int32_t new_ = -1;
};

// New slot i of a slice receives old slot MAP[i].
class COpVeReorderVoices : public CScoreAtomOperation {
public:
    COpVeReorderVoices(CVerticalEventChunk* slice, const std::array<int, 4>& map);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpVeReorderVoices() : CScoreAtomOperation(1) {}
    std::array<int, 4> map_{0, 1, 2, 3};
};

// Stores a chord's articulation block.
class COpStemArticulationChg : public CScoreAtomOperation {
public:
    COpStemArticulationChg(CStemChunk* chord, const StemArticulations& block);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpStemArticulationChg() : CScoreAtomOperation(2) {}
    StemArticulations new_;
    StemArticulations old_;
};

// Sets a chord's stem height (0 for types without a stem) and places its heads again.
class COpStemHeight : public CScoreAtomOperation {
public:
    static constexpr std::int32_t kMergeKey = 4;
    COpStemHeight(CStemChunk* chord, std::int32_t height);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

private:
    COpStemHeight() : CScoreAtomOperation(2) {}
    std::int32_t new_ = 0;
    std::int32_t old_ = 0;
};

// Direct forms (what the operations do once their objects are found).
// A stem (KIND 0) or rest (1) of TYPE with ID in SLOT of SLICE; null for another kind or when
// the slice refuses it.
CDurationChunk* CreateDurationInSlice(CVerticalEventChunk* slice, int slot, int kind, int type,
                                      std::uint32_t id);
CNoteChunk* AddNoteHeadToChord(CStemChunk* chord, std::int32_t step, std::uint32_t id);
