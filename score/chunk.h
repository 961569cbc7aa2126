#pragma once
// Chunk bases: every notation symbol is a chunk; a measure chunk lives in one measure at a
// position in the bar (0 to 0x8000 across the bar's usable width).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "score/scoreobject.h"

class CEditTransaction;
class CMeasure;
class CPasteAssociationsMap;
class RecordReader;
class RecordWriter;
struct PasteOptions;

namespace ly {

// The score's pool of hit rectangles, as a chunk sees it (the chunk holds only indexes).
class IHitRectPool {
public:
    virtual ~IHitRectPool() = default;
    virtual void ClearOwner(std::int32_t index) = 0;
    // Clears the entry and pushes its index on the pool's free-index stack.
    virtual void FreeEntry(std::int32_t index) = 0;
};

// The score's pool of layout records.
class ILayoutRecordPool {
public:
    virtual ~ILayoutRecordPool() = default;
    // Releases the record and pushes its index on the pool's free-index stack.
    virtual void FreeRecord(std::int32_t index) = 0;
};

// The tool test's own bit: any tool is accepted (the Ctrl toggle's search for a symbol).
inline constexpr std::uint32_t kToolForce = 0x01;

}  // namespace ly

namespace ly {
class IClefChunk;
class IKeySignatureChunk;
class ISliceBase;
class IVerticalEventChunk;
}  // namespace ly

class CChunk;
class CScoreDrawContext;
class HitRect;
class HitRectPool;
class LayoutRecordPool;
struct LayoutRecord;

// A drag of a chunk by the editing engine.
struct ChunkDrag {
    static constexpr int kHorizontal = 1;
    static constexpr int kVertical = 8;
    int kind = 0;
    int flags = 0;
    std::int32_t startX = 0;
    // The measure a vertical drag changes.
    CMeasure* measure = nullptr;
    // The drag handle being moved (null when the drag does not come from one).
    LayoutRecord* record = nullptr;
};

namespace ly {

// Draws, lays out and drags the chunks of the score model whose drawing belongs to the drawing
// layer (barlines and jump marks); the drawing layer installs it. Symbol classes above the drawing
// layer override CChunk's own operations instead.
class IChunkPainter {
public:
    virtual ~IChunkPainter() = default;
    virtual void Draw(CChunk& chunk, CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                      std::int32_t extra) = 0;
    virtual void AddToLayout(CChunk& chunk, LayoutRecordPool& pool, std::vector<std::int32_t>& list,
                             HitRect& rect) = 0;
    virtual void DragTo(CChunk& chunk, const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                        CEditTransaction& transaction) = 0;
    // The rectangles of what hangs on CHUNK (a barline's jump marks) at X on a row of line
    // distance UNIT, appended to LIST.
    virtual void AddAttachedHitRects(CChunk& chunk, HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                     std::vector<std::int32_t>& list, bool atLineStart, bool atLineEnd) = 0;
};

// The application service of the painter (none: those chunks are neither drawn nor dragged).
struct ChunkPainterService {
    using Value = IChunkPainter*;
};

}  // namespace ly

class CChunk : public CScoreObject {
public:
    CChunk(TypeTag tag, std::uint32_t id);
    ~CChunk() override;

    virtual bool IsFlagged() const { return flag_ != 0; }
    virtual void SetFlagged(std::uint8_t flag) { flag_ = flag; }
    virtual std::uint32_t GetSaveId() const { return GetObjectId(); }
    virtual void AddLayoutRecord(ly::ILayoutRecordPool* pool, std::int32_t index);
    virtual void RemoveLayoutRecord(std::int32_t index, bool release);
    virtual void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                        CEditTransaction& transaction) {}
    // Creates the chunk's drag handles for RECT: records taken from POOL, indexes appended to LIST.
    virtual void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {}
    // Draws the chunk for one of its hit rectangles with the colour flags FLAGS.
    virtual void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {}
    // Refused by a plain chunk.
    virtual bool Delete(CEditTransaction& transaction) { return false; }
    virtual void RemoveHitRect(std::int32_t index, bool release);
    virtual void ClearHitRects() { hitRects_.clear(); }
    virtual void AddHitRect(ly::IHitRectPool* pool, std::int32_t index);
    virtual void SetVoice(int voice) {}
    virtual int GetVoice() const { return -1; }
    virtual CScoreObject* FindChild(std::uint32_t id) { return nullptr; }
    // Whether the palette tool TOOL applies to the chunk in the edit-mode word MODE (insert
    // 0x10, delete by group 0x40, select 0x100, ...). EXTRA holds only the tool test's own bits
    // (ly::kToolForce); no mode bit is ever read from it.
    virtual bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const { return false; }
    virtual int GetToolId() const = 0;
    virtual int GetModifierToolId1() const { return 0; }
    virtual int GetModifierToolId2() const { return 0; }
    virtual int GetModifierToolId3() const { return 0; }
    virtual bool IsSimpleSymbol() const { return false; }
    virtual bool IsMeasureChunk() const { return false; }
    // The chunk as a key signature; null for other chunks (the key signature answers without a
    // cast across its bases).
    virtual ly::IKeySignatureChunk* AsKeySignature() { return nullptr; }
    const ly::IKeySignatureChunk* AsKeySignature() const {
        return const_cast<CChunk*>(this)->AsKeySignature();
    }
    // The chunk's record, then the records of what it owns (never nested in its own).
    virtual void SaveRecord(RecordWriter& writer, bool selection);
    virtual void SaveChildren(RecordWriter& writer, bool selection) {}
    virtual void PrepareReferenceRows();
    virtual bool IsSelectedDeep() const { return IsSelected(); }
    virtual bool IsLongChunkEnd() const { return false; }
    virtual void SaveBody(RecordWriter& writer, bool selection) {}

    void LoadBody(RecordReader& reader) override { PrepareReferenceRows(); }
    // Children are looked up through FindChild.
    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override {
        return level > ly::kScoreLevelChunk ? FindChild(id) : nullptr;
    }

    // Undoable visibility change in its own group.
    void SetHidden(CEditTransaction& transaction, bool hide);

    const std::vector<std::int32_t>& GetHitRects() const { return hitRects_; }
    const std::vector<std::int32_t>& GetLayoutRecords() const { return layoutRecords_; }
    ly::IHitRectPool* GetHitPool() const { return hitPool_; }
    ly::ILayoutRecordPool* GetLayoutPool() const { return layoutPool_; }

private:
    std::vector<std::int32_t> hitRects_;
    std::vector<std::int32_t> layoutRecords_;
    std::uint8_t flag_ = 0;
    ly::IHitRectPool* hitPool_ = nullptr;
    ly::ILayoutRecordPool* layoutPool_ = nullptr;
};

namespace ly {
// CHUNK as a key signature; null for a null chunk or one of another kind.
inline IKeySignatureChunk* AsKeySignatureOf(CChunk* chunk) {
    return chunk ? chunk->AsKeySignature() : nullptr;
}
inline const IKeySignatureChunk* AsKeySignatureOf(const CChunk* chunk) {
    return chunk ? chunk->AsKeySignature() : nullptr;
}
}  // namespace ly

class CMeasureChunk : public CChunk {
public:
    static constexpr std::int32_t kBarEnd = 0x8000;

    CMeasureChunk(TypeTag tag, std::uint32_t id);
    ~CMeasureChunk() override;

    bool IsMeasureChunk() const override { return true; }
    void PrepareReferenceRows() override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    // A loaded chunk of a kind that only a measure's list holds, which no measure lists, is
    // destroyed (nothing else would free it).
    bool DiscardIfEmpty(ObjectList* removed) override;
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    bool Delete(CEditTransaction& transaction) override;

    virtual bool IsLongPiece() const { return false; }
    virtual bool IsLongPieceTag(TypeTag tag) const;
    // The chunk as a vertical slice, and as a slice or visiting slice; null for other chunks. The
    // symbol classes answer without a cast across their bases.
    virtual ly::IVerticalEventChunk* AsVerticalEvent();
    virtual const ly::IVerticalEventChunk* AsVerticalEvent() const;
    virtual ly::ISliceBase* AsSliceBase();
    // The chunk as a clef; null for other chunks (the clef class answers without a cast).
    virtual ly::IClefChunk* AsClef();
    const ly::IClefChunk* AsClef() const { return const_cast<CMeasureChunk*>(this)->AsClef(); }
    virtual void ShowWithDependents() { Show(); }
    virtual void SetText(const std::string& text) {}
    virtual std::string GetText() const { return {}; }
    // Joins MEASURE's chunk list; false when the measure is already the owner.
    virtual bool AttachToMeasure(CMeasure* measure);
    // Leaves MEASURE; false when it is not the owner.
    virtual bool DetachFromMeasure(CMeasure* measure, bool destroy, ObjectList* removed);
    // Takes the chunk's hit rectangles from POOL for a measure drawn at X on a row of line
    // distance UNIT and appends their indexes to LIST.
    virtual void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                               std::vector<std::int32_t>& list) = 0;
    virtual void MoveToMeasure(CEditTransaction& transaction, CMeasure* measure, std::int32_t position);
    virtual void MoveTo(CEditTransaction& transaction, std::int32_t position);
    // True when the chunk accepts POSITION; otherwise SUGGESTED holds one it would take.
    virtual bool ValidatePosition(std::int32_t position, std::int32_t& suggested) const { return true; }
    virtual void ChangeMeasure(CEditTransaction& transaction, CMeasure* measure);
    virtual bool AlignWith(CEditTransaction& transaction, CMeasureChunk& other);
    virtual void SetPosition(std::int32_t position) { position_ = position; }
    virtual void UpdateDependents() {}
    virtual bool IsSelectedWith(int argument) const { return IsSelected(); }
    // Records the copy of this chunk in TARGET at the chunk's position + OFFSET, enters it in MAP
    // against this chunk's id and answers it; null for a chunk that is not pasted this way.
    virtual CMeasureChunk* PasteInto(CMeasure& target, CEditTransaction& transaction,
                                     CPasteAssociationsMap& map, PasteOptions* options, std::int32_t offset) {
        return nullptr;
    }
    // The chunk's time in score units from the start of its bar.
    virtual std::int32_t GetTime() const;

    CMeasure* GetMeasure() const { return measure_; }
    std::int32_t GetPosition() const { return position_; }
    // The position and the index of the owning measure's staff (-1 without one).
    std::pair<std::int32_t, int> GetPosAndStaffIndex() const;
    // Undoable custom text in place of the symbol's standard text.
    void SetUncommonName(CEditTransaction& transaction, const std::string& text);
    // Horizontal coordinate in the bar.
    std::int32_t GetX() const;
    // Owning measure id stored in a loaded record (row 0, entry 0).
    void SetOwnerRefId(std::uint32_t id);
    std::uint32_t GetOwnerRefId() const;

    // Position for a horizontal coordinate: truncated toward zero, clamped to 0..0x8000.
    static std::int32_t PositionFromX(std::int32_t x, std::int32_t contentLeft, std::int32_t contentWidth);
    // Coordinate for a position: truncated toward zero.
    static std::int32_t XFromPosition(std::int32_t position, std::int32_t contentLeft,
                                      std::int32_t contentWidth);

private:
    friend class CMeasure;
    CMeasure* measure_ = nullptr;
    std::int32_t position_ = 0;
};

namespace ly {
class ILongChunkData;
}

// One drawn piece of a spanning symbol in one measure. It stands at position 0x7FFF; its extent
// is in layout units from the left edge of its measure's bar, and it knows how much of the
// symbol lies before and after it (both undefined until the symbol lays its pieces out).
class CLongChunk : public CMeasureChunk {
public:
    CLongChunk(TypeTag tag, std::uint32_t id);

    bool IsLongPiece() const override { return true; }
    // The symbol's hidden flag is the pieces' flag.
    bool IsFlagged() const override;
    void SetFlagged(std::uint8_t flag) override;
    // Pieces are saved as their symbol.
    std::uint32_t GetSaveId() const override;
    // Bit 4 of the drag's flags changes the base pitch; bit 2 drags the end anchor, else bit 1
    // the start anchor, by X minus the drag's start.
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t basePitch,
                CEditTransaction& transaction) override;

    virtual ly::ILongChunkData* GetData() const = 0;
    virtual bool IsFirstPiece() const = 0;
    virtual bool IsLastPiece() const = 0;
    virtual std::int32_t GetBasePitch() const { return 0; }
    virtual std::int32_t GetOwnStartOffset() const { return xStart_; }
    virtual std::int32_t GetOwnEndOffset() const { return xEnd_; }

    std::int32_t GetStartOffset(std::int32_t x) const;
    std::int32_t GetEndOffset(std::int32_t x) const;

    std::int32_t GetXStart() const { return xStart_; }
    std::int32_t GetXEnd() const { return xEnd_; }
    std::int32_t GetWidthBefore() const { return widthBefore_; }
    std::int32_t GetWidthAfter() const { return widthAfter_; }
    void SetExtent(std::int32_t xStart, std::int32_t xEnd) {
        xStart_ = xStart;
        xEnd_ = xEnd;
    }
    void SetWidths(std::int32_t before, std::int32_t after) {
        widthBefore_ = before;
        widthAfter_ = after;
    }

    static constexpr int kDragBasePitch = 4;
    static constexpr int kDragEnd = 2;
    static constexpr int kDragStart = 1;

private:
    std::int32_t xStart_ = 0;
    std::int32_t xEnd_ = 0;
    std::int32_t widthBefore_ = 0;
    std::int32_t widthAfter_ = 0;
};
