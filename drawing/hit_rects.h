#pragma once
// Hit rectangles (boxes on a staff row that lead back to their chunk) and layout records (drag
// handles), both kept in score-wide pools and addressed by pool index from the chunk that owns
// them and the staff row that lists them.
//
// Coordinates: x in layout units relative to the row's left edge, y a staff position of the row.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/gdi.h"
#include "score/chunk.h"

class CEditTransaction;
class CScoreDrawContext;
class LineStaff;

namespace ly {

// Flags of a hit rectangle.
enum HitRectFlags : std::uint32_t {
    kHitLineOpening = 0x04,  // a barline opening the line
    kHitLineClosing = 0x08,  // a barline closing the line
    kHitLyric = 0x10,        // listed in the row's lyric list
    kHitSecondary = 0x20,    // listed in the row's secondary list
    kHitRepeatAfterSignatures = 0x40,
};

// Pools grow in steps of this many records.
inline constexpr std::int32_t kPoolStep = 1000;

// Kinds of layout records.
enum LayoutRecordKind : std::int32_t {
    kHandleArpeggioEnd = 1,
    kHandleBarline = 2,
    kHandleJumpOrSlur = 3,
};
// Flag value of a handle dragged with a row-relative x.
inline constexpr std::uint8_t kHandleRowRelative = 2;

// Stores the box with corners (X0, Y0) and (X1, Y1) in RECORD's left, top, right and bottom,
// whichever way the corners are given.
template <class Record>
void SetNormalisedBox(Record& record, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    record.left = std::min(x0, x1);
    record.right = std::max(x0, x1);
    record.top = std::min(y0, y1);
    record.bottom = std::max(y0, y1);
}

// Records addressed by index with a stack of free indexes. Indexes stay valid when the array
// grows; pointers into it do not.
template <class Record>
class IndexedRecords {
public:
    Record& operator[](std::int32_t index) { return records_[std::size_t(index)]; }
    const Record& operator[](std::int32_t index) const { return records_[std::size_t(index)]; }
    // Null outside the array.
    Record* Get(std::int32_t index) {
        return index >= 0 && index < GetCapacity() ? &records_[std::size_t(index)] : nullptr;
    }
    std::int32_t GetCapacity() const { return std::int32_t(records_.size()); }
    std::int32_t GetFreeCount() const { return std::int32_t(free_.size()); }
    // Copies the records into a larger array and pushes every new index, in increasing order.
    void Grow(std::int32_t capacity) {
        const std::int32_t old = GetCapacity();
        if (capacity <= old) return;
        records_.resize(std::size_t(capacity));
        for (std::int32_t i = old; i < capacity; ++i) free_.push_back(i);
    }

protected:
    IndexedRecords() { Grow(kPoolStep); }
    // Pops the top free index, growing by a step first when there is none.
    std::int32_t PopFree() {
        if (free_.empty()) Grow(GetCapacity() + kPoolStep);
        const std::int32_t i = free_.back();
        free_.pop_back();
        return i;
    }
    void PushFree(std::int32_t index) { free_.push_back(index); }
    // Pops a free index and initialises its record for OWNER.
    template <class Owner>
    std::int32_t TakeFor(Owner* owner) {
        const std::int32_t i = PopFree();
        (*this)[i].Init(owner, i);
        return i;
    }
    // Releases a taken record and returns its index (nothing for a free record, so that no index
    // is pushed twice).
    void ReleaseAndFree(std::int32_t index) {
        Record* record = Get(index);
        if (!record || !record->pool) return;
        record->Release();
        PushFree(index);
    }

private:
    std::vector<Record> records_;
    std::vector<std::int32_t> free_;
};

// Returns every record of a row's LIST to POOL, the row link cleared first so that the record
// does not look for itself in the list; the list ends empty.
template <class Pool>
void FreeRowRecords(Pool& pool, std::vector<std::int32_t>& list) {
    const std::vector<std::int32_t> indexes = std::move(list);
    list.clear();
    for (std::int32_t i : indexes) {
        if (auto* record = pool.Get(i)) record->row = nullptr;
        pool.Free(i);
    }
}

}  // namespace ly

class HitRectPool;
class LayoutRecordPool;

class HitRect {
public:
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    LineStaff* row = nullptr;
    CChunk* chunk = nullptr;
    // Null while the record is free.
    HitRectPool* pool = nullptr;
    std::int32_t index = 0;
    std::int32_t value = 0;
    std::uint32_t flags = 0;
    // Three words for the creator.
    std::int32_t word1 = 0, word2 = 0, word3 = 0;

    void Init(HitRectPool* pool, std::int32_t index);
    // Stores the normalised box, the value and the chunk, and registers with the chunk.
    void Set(CChunk* chunk, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
             std::int32_t value);
    void SetChunk(CChunk* chunk);
    void SetLineStaff(LineStaff* row) { this->row = row; }
    // Leaves the chunk and the row's list and marks the record free (the caller returns the
    // index to the pool).
    void Release();

    // The chunk draws itself for this rectangle, unless CLIP is given and the box lies outside
    // it or the chunk is a metronome mark that is not shown.
    void Draw(CScoreDrawContext& context, std::uint32_t flags, const RECT* clip, std::int32_t extra);
    void DrawLyricLink(CScoreDrawContext& context, HitRect* previous, HitRect* next);
    // Every rectangle of the chunk draws it.
    void DrawChunkRects(CScoreDrawContext& context, LineStaff* row, std::uint32_t flags, std::int32_t extra);
    void HideChunk();
    void ShowChunk();
    bool ChunkAcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const;
    bool CentreBelow(std::int32_t y) const { return (std::int64_t(top) + bottom) / 2 < y; }
    bool Contains(std::int32_t x, std::int32_t y) const {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
    // The centre of BOX lies in this rectangle widened by half BOX's width and height (borders
    // included): the two touch or intersect.
    bool Overlaps(const RECT& box) const;
    // The chunk's drag handles for this rectangle (none for a barline on a hidden staff).
    void AddLayoutRecords(LayoutRecordPool& pool, std::vector<std::int32_t>& list);
    // Staff-line distance of the row that lists the rectangle (0 without one).
    std::int32_t GetLineStaffExtent() const;
    // min(width, 0xFFFF) x min(height, 0xFFFF), width and height right - left, bottom - top.
    std::int64_t GetArea() const;
};

class HitRectPool : public ly::IHitRectPool, public ly::IndexedRecords<HitRect> {
public:
    HitRectPool() = default;
    HitRectPool(const HitRectPool&) = delete;
    HitRectPool& operator=(const HitRectPool&) = delete;

    // Pops a free index (growing by 1000 first when there is none) and initialises its record.
    std::int32_t Take();
    // Releases the record and returns its index (nothing for a free record).
    void Free(std::int32_t index);

    // ly::IHitRectPool: what a chunk asks when it lets go of an index.
    void ClearOwner(std::int32_t index) override;
    void FreeEntry(std::int32_t index) override { Free(index); }
};

// A drag handle.
struct LayoutRecord {
    // (chunk's save id, kind, side): finds the same handle again after a relayout.
    using Key = std::tuple<std::uint32_t, std::int32_t, std::int32_t>;

    LayoutRecordPool* pool = nullptr;  // null while the record is free
    std::int32_t index = 0;
    LineStaff* row = nullptr;
    CChunk* chunk = nullptr;
    // Chosen by the chunk: which end or part of it the handle moves.
    std::int32_t side = 0;
    std::int32_t kind = 0;
    // Pool index of the linked record, -1 for none.
    std::int32_t partner = -1;
    // x relative to the row, y a staff position.
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Two words for the chunk.
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
    std::uint8_t flags = 0;
    // Where the handle was drawn last, in device pixels.
    std::int32_t screenX = 0;
    std::int32_t screenY = 0;

    void Init(LayoutRecordPool* pool, std::int32_t index);
    // Fills the handle and registers it with the chunk.
    void Set(std::int32_t x, std::int32_t y, std::int32_t kind, CChunk* chunk, std::int32_t side);
    Key GetKey() const;
    bool IsChunkSelected() const;
    LayoutRecord* GetPartner() const;
    void LinkPartner(std::int32_t other);
    // Leaves the chunk, the row's list and the partner, and marks the record free.
    void Release();

    void BeginDrag();
    // X in line coordinates.
    void Drag(std::int32_t x, std::int32_t y, CEditTransaction& transaction);
    // By (DX, DY) from the handle's own place.
    void DragBy(std::int32_t dx, std::int32_t dy, CEditTransaction& transaction);
    // To (X, Y) in line coordinates; a selected chunk's handles of the same side move together.
    void MoveTo(std::int32_t x, std::int32_t y, CEditTransaction& transaction);

private:
    ly::ILongChunkData* SpanningData() const;
};

class LayoutRecordPool : public ly::ILayoutRecordPool, public ly::IndexedRecords<LayoutRecord> {
public:
    LayoutRecordPool() = default;
    LayoutRecordPool(const LayoutRecordPool&) = delete;
    LayoutRecordPool& operator=(const LayoutRecordPool&) = delete;

    std::int32_t Take();
    void Free(std::int32_t index);

    void FreeRecord(std::int32_t index) override { Free(index); }
};
