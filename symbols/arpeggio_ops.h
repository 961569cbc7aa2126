#pragma once
// Undoable edits of arpeggio marks: each is addressed by the path measure, slice, mark.
#include <cstdint>
#include <memory>

#include "operations/operation.h"

class CArpeggioChunk;
class CVerticalEventChunk;

// The covered range (top and bottom step).
class COpArpeggioChangePitches : public CScoreAtomOperation {
public:
    COpArpeggioChangePitches(CArpeggioChunk* arpeggio, std::int32_t top, std::int32_t bottom);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpArpeggioChangePitches() : CScoreAtomOperation(2) {}
    std::int32_t newTop_ = 0;
    std::int32_t oldTop_ = 0;
    std::int32_t newBottom_ = 0;
    std::int32_t oldBottom_ = 0;
};

// Links the lower mark below the upper one, or unlinks the pair. Both stand in one bar of one
// part; a link is refused when either mark is linked on that side to a third one.
class COpArpeggioConnect : public CScoreAtomOperation {
public:
    COpArpeggioConnect(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;
    void ClearResolved() override;

private:
    COpArpeggioConnect() : CScoreAtomOperation(2) {}
    PathIds otherIds_{};
    PathObjects otherObjects_{};
    bool connect_ = false;
};

// Takes a mark out of its slice and deletes it.
class COpArpeggioDel : public CScoreAtomOperation {
public:
    explicit COpArpeggioDel(CArpeggioChunk* arpeggio);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpArpeggioIns;
    COpArpeggioDel() : CScoreAtomOperation(2) {}
    std::int32_t kind_ = 0;
};

// Makes a mark with the object id ID and KIND on a slice that has none.
class COpArpeggioIns : public CScoreAtomOperation {
public:
    COpArpeggioIns(CVerticalEventChunk* slice, std::uint32_t id, int kind);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    friend class COpArpeggioDel;
    COpArpeggioIns() : CScoreAtomOperation(1) {}
    std::int32_t kind_ = 0;
};

// The playback style (the low byte of the value) of the mark and its chain.
class COpArpeggioProperty : public CScoreAtomOperation {
public:
    COpArpeggioProperty(CArpeggioChunk* arpeggio, std::int32_t style);
    std::unique_ptr<COperation> CreateInverse() override;
    bool Execute() override;

private:
    COpArpeggioProperty() : CScoreAtomOperation(2) {}
    std::int32_t newStyle_ = 0;
    std::int32_t oldStyle_ = 0;
};
