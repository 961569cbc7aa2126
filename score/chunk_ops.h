#pragma once
// Undoable edits of measure chunks: visibility, position, measure, deletion and re-creation.
#include <cstdint>
#include <memory>
#include <string>

#include "operations/operation.h"
#include "records/typetags.h"

class CChunk;
class CMeasure;
class CMeasureChunk;

// Shows or hides a chunk: its display flag, which the file keeps.
class COpHideChunk : public CScoreAtomOperation {
public:
    COpHideChunk(CChunk* chunk, bool hide);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpHideChunk() : CScoreAtomOperation(1) {}
    bool oldHidden_ = false;
    bool newHidden_ = false;
};

// Moves a chunk to a position in its measure. Successive moves of one chunk merge.
class COpMeasureChunkMove : public CScoreAtomOperation {
public:
    static constexpr std::int32_t kMergeKey = 1;
    COpMeasureChunkMove(CMeasureChunk* chunk, std::int32_t position);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    bool CanMerge(const COperation& other) const override;
    bool Merge(std::unique_ptr<COperation> other) override;

    std::int32_t GetOldPosition() const { return oldPosition_; }
    std::int32_t GetNewPosition() const { return newPosition_; }

private:
    COpMeasureChunkMove() : CScoreAtomOperation(1) {}
    std::int32_t oldPosition_ = 0;
    std::int32_t newPosition_ = 0;
    // The chunk's place among the measure's saved chunks before the move, and where the next run
    // puts it among the chunks at its position (-1: after them): the place it left for a move
    // back, the place it landed in once run.
    std::int32_t oldIndex_ = -1;
    std::int32_t placeIndex_ = -1;
};

// Moves a chunk into another measure, keeping its position.
class COpMeasureChunkChangeMeasure : public CScoreAtomOperation {
public:
    COpMeasureChunkChangeMeasure(CMeasureChunk* chunk, CMeasure* destination);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    void ClearResolved() override;

private:
    COpMeasureChunkChangeMeasure() : CScoreAtomOperation(1) {}
    PathIds destIds_{};
    PathObjects destObjects_{};
    // The chunk's place among the source's saved chunks, and where it goes among the
    // destination's (-1: after the chunks at its position).
    std::int32_t oldIndex_ = -1;
    std::int32_t placeIndex_ = -1;
};

// Deletes a chunk; the inverse re-creates a bare chunk of the same kind and id.
class COpMeasureChunkDel : public CScoreAtomOperation {
public:
    explicit COpMeasureChunkDel(CMeasureChunk* chunk);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMeasureChunkIns;
    COpMeasureChunkDel() : CScoreAtomOperation(1) {}
    std::int32_t position_ = 0;
    TypeTag type_ = 0;
    std::int32_t creationValue_ = 0;
    std::int32_t index_ = -1;  // the place among the measure's saved chunks
};

// Creates a bare chunk of a kind with a given id at a position in a measure.
class COpMeasureChunkIns : public CScoreAtomOperation {
public:
    COpMeasureChunkIns(CMeasure* measure, TypeTag type, std::int32_t position, std::uint32_t id,
                       std::int32_t creationValue);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpMeasureChunkDel;
    COpMeasureChunkIns() : CScoreAtomOperation(0) {}
    std::int32_t position_ = 0;
    TypeTag type_ = 0;
    std::int32_t creationValue_ = 0;
    std::int32_t index_ = -1;  // the place an undone deletion gives back; -1: after its position's chunks
};

// Replaces the symbol's standard text with a custom one.
class COpMeasureChunkSetUncommonName : public CScoreAtomOperation {
public:
    COpMeasureChunkSetUncommonName(CMeasureChunk* chunk, std::string text);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpMeasureChunkSetUncommonName() : CScoreAtomOperation(1) {}
    std::string newText_;
    std::string oldText_;
};

// Whether CreateMeasureChunkByType makes chunks of TYPE: slices, metronome marks, texts, pedal
// steps and the MIDI event chunks.
bool IsMeasureChunkTypeCreated(TypeTag type);
// Creates a measure chunk of TYPE with ID at POSITION and attaches it to MEASURE; false for
// another type or a kind that cannot be created.
bool CreateMeasureChunkByType(TypeTag type, std::uint32_t id, CMeasure* measure, std::int32_t position,
                              std::int32_t creationValue);
// Puts the chunk ID of MEASURE back at place INDEX among its saved chunks, among the chunks at
// its position (an undone deletion or move).
void RestoreChunkPlace(CMeasure* measure, std::uint32_t id, int index);
