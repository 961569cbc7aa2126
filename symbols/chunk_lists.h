#pragma once
// Lists of the chunks of one kind taken from a list of chunks (a selection's objects or a
// measure's chunks), narrowed to one staff and sorted in score order (bar, then position in the
// bar). The lists do not own their chunks.
#include <climits>
#include <cstdint>
#include <vector>

#include "records/typetags.h"

class CChunk;
class CMeasure;
class CMeasureChunk;
class CScoreObject;
class CStaff;
class CStemChunk;
class CVerticalEventChunk;

class CChunkListManager {
public:
    virtual ~CChunkListManager() = default;

    // Appends, in source order, every chunk whose tag the manager takes; answers how many.
    virtual int Collect(const std::vector<CScoreObject*>& source);
    int Collect(const std::vector<CMeasureChunk*>& source);
    // Keeps the chunks of STAFF, in their order; chunks without a measure are dropped.
    virtual int KeepStaff(const CStaff* staff);
    // Stable sort by bar index, then position in the bar (then each kind's own key).
    virtual void Sort();

    CChunk* GetFirst() const { return list_.empty() ? nullptr : list_.front(); }
    CChunk* GetLast() const { return list_.empty() ? nullptr : list_.back(); }
    const std::vector<CChunk*>& GetList() const { return list_; }
    int GetCount() const { return int(list_.size()); }

protected:
    virtual bool Takes(TypeTag tag) const = 0;
    // The slice that places the chunk in the score, or null.
    virtual CVerticalEventChunk* SliceOf(const CChunk* chunk) const = 0;
    // A key compared after bar and position.
    virtual std::int32_t LastKey(const CChunk* chunk) const { return 0; }
    // Largest / smallest voice extent of the slices of the chunks (0 / INT_MAX when none).
    std::int32_t GetMaxExtent() const { return SliceExtent(true); }
    std::int32_t GetMinExtent() const { return SliceExtent(false); }
    std::int32_t SliceExtent(bool largest) const;

    std::vector<CChunk*> list_;
};

// Stems and rests.
class CDurationChunkListManager : public CChunkListManager {
protected:
    bool Takes(TypeTag tag) const override;
    CVerticalEventChunk* SliceOf(const CChunk* chunk) const override;
};

// Stems only.
class CStemListManager : public CDurationChunkListManager {
public:
    using CChunkListManager::GetMaxExtent;
    using CChunkListManager::GetMinExtent;

protected:
    bool Takes(TypeTag tag) const override;
};

// Note heads, ordered within a chord by their placement.
class CNoteChunkListManager : public CChunkListManager {
public:
    // Keeps the notes whose stem stands in SLICE.
    int KeepSlice(const CVerticalEventChunk* slice);
    // Keeps the notes of STEM.
    int KeepStem(const CStemChunk* stem);
    // Smallest and largest placement (INT_MAX and 0 when there are no notes).
    void GetPositionRange(std::int32_t& smallest, std::int32_t& largest) const;

protected:
    bool Takes(TypeTag tag) const override;
    CVerticalEventChunk* SliceOf(const CChunk* chunk) const override;
    std::int32_t LastKey(const CChunk* chunk) const override;
};

// Vertical slices.
class CVeListManager : public CChunkListManager {
public:
    using CChunkListManager::GetMaxExtent;
    using CChunkListManager::GetMinExtent;

protected:
    bool Takes(TypeTag tag) const override;
    CVerticalEventChunk* SliceOf(const CChunk* chunk) const override;
};
