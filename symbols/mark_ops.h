#pragma once
// Undoable edits of the placed marks: placement, insertion and deletion of the marks of a kind
// and of guitar chords, and the value changes of metronome marks, tempo words, dynamics, texts
// and guitar chords. Each inverts into its partner with the object ids kept.
#include <cstdint>
#include <memory>
#include <utility>

#include "operations/operation.h"
#include "records/typetags.h"
#include "score/guitar_chord_data.h"
#include "score/textblock.h"

class CDynaSymbolChunk;
class CGuitarChordChunk;
class CMeasure;
class CMeasureChunk;
class CMeasureSimplePosChunk;
class CSimpleMeasureChunk;
class CTempoMarkChunk;
class CTempoSymbolChunk;
class CTextChunk;

namespace ly {
// The path of an operation on a chunk: its measure's levels and the chunk.
void SetChunkPath(CScoreAtomOperation& operation, CMeasureChunk* chunk);
}  // namespace ly

// Swaps one value of a chunk between two states; ACCESS finds the chunk on the resolved path
// and reads and stores the value. With a merge key, a change that starts where the previous
// change of the same chunk ended merges into it.
template <class Derived, class Chunk, class Value, class Access, std::int32_t MergeKey = 0>
class CChunkValueOperation : public CScoreAtomOperation {
public:
    CChunkValueOperation(Chunk* chunk, Value value) : CScoreAtomOperation(1), new_(std::move(value)) {
        m_mergeKey = MergeKey;
        ly::SetChunkPath(*this, Access::AsChunk(chunk));
        if (chunk) old_ = Access::Get(*chunk);
    }
    std::unique_ptr<COperation> CreateInverse() override {
        std::unique_ptr<Derived> inverse(new Derived());
        inverse->m_mergeKey = MergeKey;
        inverse->CopyPathFrom(*this);
        inverse->old_ = new_;
        inverse->new_ = old_;
        return inverse;
    }
    bool Execute() override {
        if (!EnsureResolved()) return false;
        Chunk* chunk = Access::Find(Object(ly::kScoreLevelChunk));
        if (!chunk) return false;
        Access::Set(*chunk, new_);
        return true;
    }
    bool CanMerge(const COperation& other) const override {
        if (MergeKey == 0) return false;
        auto* change = dynamic_cast<const Derived*>(&other);
        return change && IsSameTarget(other) && new_ == change->old_;
    }
    bool Merge(std::unique_ptr<COperation> other) override {
        auto* change = dynamic_cast<Derived*>(other.get());
        if (MergeKey == 0 || !change) return false;
        new_ = change->new_;
        return true;
    }

    const Value& GetOldValue() const { return old_; }
    const Value& GetNewValue() const { return new_; }

protected:
    CChunkValueOperation() : CScoreAtomOperation(1) {}

private:
    Value old_{};
    Value new_{};
};

// ---------------------------------------------------------------- value accessors

struct PlacementAccess {
    static CMeasureChunk* AsChunk(CMeasureSimplePosChunk* chunk);
    static CMeasureSimplePosChunk* Find(ly::IPathObject* object);
    static std::uint32_t Get(const CMeasureSimplePosChunk& chunk);
    static void Set(CMeasureSimplePosChunk& chunk, const std::uint32_t& placement);
};

// The values of a metronome mark.
struct TempoMarkValues {
    std::int32_t unit = 4;
    std::int32_t dots = 0;
    std::int32_t bpm = 120;
    bool shown = true;
    bool operator==(const TempoMarkValues& o) const {
        return unit == o.unit && dots == o.dots && bpm == o.bpm && shown == o.shown;
    }
};
struct TempoMarkAccess {
    static CMeasureChunk* AsChunk(CTempoMarkChunk* chunk);
    static CTempoMarkChunk* Find(ly::IPathObject* object);
    static TempoMarkValues Get(const CTempoMarkChunk& chunk);
    static void Set(CTempoMarkChunk& chunk, const TempoMarkValues& values);
};

// The value a mark of a kind keeps (a tempo word's tempo, a dynamic's volume).
template <class Chunk>
struct SimpleValueAccess {
    static CMeasureChunk* AsChunk(Chunk* chunk);
    static Chunk* Find(ly::IPathObject* object);
    static std::int32_t Get(const Chunk& chunk);
    static void Set(Chunk& chunk, const std::int32_t& value);
};

struct TextBlockAccess {
    static CMeasureChunk* AsChunk(CTextChunk* chunk);
    static CTextChunk* Find(ly::IPathObject* object);
    static TextBlock Get(const CTextChunk& chunk);
    static void Set(CTextChunk& chunk, const TextBlock& block);
};

// A guitar chord's record and its display mode (the word kept beside the record).
struct GuitarChordValues {
    CGuitarChunkData record;
    std::int32_t displayMode = 0;
    bool operator==(const GuitarChordValues& o) const {
        return record == o.record && displayMode == o.displayMode;
    }
};
struct GuitarChordAccess {
    static CMeasureChunk* AsChunk(CGuitarChordChunk* chunk);
    static CGuitarChordChunk* Find(ly::IPathObject* object);
    static GuitarChordValues Get(const CGuitarChordChunk& chunk);
    static void Set(CGuitarChordChunk& chunk, const GuitarChordValues& values);
};

// ---------------------------------------------------------------- value changes

// The placement word of a placed mark; successive changes of one mark merge.
class COpMeasureChunkSimplePosPitch final
    : public CChunkValueOperation<COpMeasureChunkSimplePosPitch, CMeasureSimplePosChunk, std::uint32_t,
                                  PlacementAccess, 5> {
public:
    using CChunkValueOperation::CChunkValueOperation;
    COpMeasureChunkSimplePosPitch() = default;
};

// Beat unit, dots, beats per minute and shown state of a metronome mark (its MIDI tempo follows).
class COpTempoMarkData final
    : public CChunkValueOperation<COpTempoMarkData, CTempoMarkChunk, TempoMarkValues, TempoMarkAccess> {
public:
    using CChunkValueOperation::CChunkValueOperation;
    COpTempoMarkData() = default;
};

// The tempo of a tempo word (its MIDI tempo follows).
class COpChangeTempo final : public CChunkValueOperation<COpChangeTempo, CTempoSymbolChunk, std::int32_t,
                                                         SimpleValueAccess<CTempoSymbolChunk>> {
public:
    using CChunkValueOperation::CChunkValueOperation;
    COpChangeTempo() = default;
};

// The MIDI volume of a dynamics mark (its controller events are rebuilt).
class COpDynamicsSymbolVolume final
    : public CChunkValueOperation<COpDynamicsSymbolVolume, CDynaSymbolChunk, std::int32_t,
                                  SimpleValueAccess<CDynaSymbolChunk>> {
public:
    using CChunkValueOperation::CChunkValueOperation;
    COpDynamicsSymbolVolume() = default;
};

// The lines and style of a text.
class COpTextChangeData final
    : public CChunkValueOperation<COpTextChangeData, CTextChunk, TextBlock, TextBlockAccess> {
public:
    using CChunkValueOperation::CChunkValueOperation;
    COpTextChangeData() = default;
};

// The chord record and display mode of a guitar chord.
class COpGuitarChordChunkChange final
    : public CChunkValueOperation<COpGuitarChordChunkChange, CGuitarChordChunk, GuitarChordValues,
                                  GuitarChordAccess> {
public:
    using CChunkValueOperation::CChunkValueOperation;
    COpGuitarChordChunkChange() = default;
};

// ---------------------------------------------------------------- insertion and deletion

// A new mark of a kind ("brth", "dyns", "expr", "fing", "pedl", "temp") of KIND with ID at
// POSITION of MEASURE (null for another tag).
CSimpleMeasureChunk* CreateSimpleMeasureChunk(TypeTag tag, std::uint32_t id, std::int32_t kind);

// Creates a mark of a kind with a given id at a position in a measure; fails for another tag.
class COpSimpleMeasureChunkIns : public CScoreAtomOperation {
public:
    COpSimpleMeasureChunkIns(CMeasure* measure, TypeTag tag, std::int32_t kind, std::uint32_t id,
                             std::int32_t position);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpSimpleMeasureChunkDel;
    COpSimpleMeasureChunkIns() : CScoreAtomOperation(0) {}
    TypeTag tag_ = 0;
    std::int32_t kind_ = 0;
    std::int32_t position_ = 0;
    std::int32_t index_ = -1;  // the place an undone deletion gives back
};

// Deletes a mark of a kind; the inverse re-creates it from tag, kind, id and position.
class COpSimpleMeasureChunkDel : public CScoreAtomOperation {
public:
    explicit COpSimpleMeasureChunkDel(CSimpleMeasureChunk* chunk);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpSimpleMeasureChunkIns;
    COpSimpleMeasureChunkDel() : CScoreAtomOperation(1) {}
    TypeTag tag_ = 0;
    std::int32_t kind_ = 0;
    std::int32_t position_ = 0;
    std::int32_t index_ = -1;  // the place among the measure's saved chunks
};

// Creates a guitar chord with a cleared record with a given id at a position in a measure.
class COpGuitarChordChunkIns : public CScoreAtomOperation {
public:
    COpGuitarChordChunkIns(CMeasure* measure, std::uint32_t id, std::int32_t position);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpGuitarChordChunkDel;
    COpGuitarChordChunkIns() : CScoreAtomOperation(0) {}
    std::int32_t position_ = 0;
    std::int32_t index_ = -1;  // the place an undone deletion gives back
};

// Deletes a guitar chord; the inverse re-creates it at its position.
class COpGuitarChordChunkDel : public CScoreAtomOperation {
public:
    explicit COpGuitarChordChunkDel(CGuitarChordChunk* chunk);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpGuitarChordChunkIns;
    COpGuitarChordChunkDel() : CScoreAtomOperation(1) {}
    std::int32_t position_ = 0;
    std::int32_t index_ = -1;  // the place among the measure's saved chunks
};
