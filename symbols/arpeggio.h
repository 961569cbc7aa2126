#pragma once
// Arpeggio marks: a wavy line before the chords of one slice, covering the notes between a top
// and a bottom step. A mark that spans several staves is a chain of marks, one per staff, each
// linked to the one above (previous) and the one below (next). Every mark owns a performance
// group that spreads the notes it covers when the score plays.
#include <cstdint>
#include <memory>

#include "score/chunk.h"
#include "score/performance_seams.h"

class CEditTransaction;
class CNoteChunk;
class CPasteAssociationsMap;
class CVerticalEventChunk;

class CArpeggioChunk : public CChunk {
public:
    static constexpr int kToolId = 16556;
    // Undo names.
    static constexpr std::int32_t kInsertName = 44118;      // "Insert arpeggio"
    static constexpr std::int32_t kDeleteName = 44119;      // "Delete arpeggio"
    static constexpr std::int32_t kPropertiesName = 44163;  // "Arpeggio properties"
    // The program setting of a new mark's style, and its value when the setting is missing.
    static constexpr std::int32_t kStyleSetting = 1062;
    static constexpr int kDefaultStyle = 32;
    // A new mark covers every note.
    static constexpr std::int32_t kAllAbove = 2147483647;
    static constexpr std::int32_t kAllBelow = 0;
    // Reference rows: the slice; the marks above and below.
    static constexpr std::size_t kRowSlice = 0;
    static constexpr std::size_t kRowChain = 2;
    // Drag handles: the top and the bottom end.
    static constexpr std::int32_t kSideTop = 0;
    static constexpr std::int32_t kSideBottom = 1;

    // KIND 1 draws an arrow below the wave.
    CArpeggioChunk(std::uint32_t id, int kind);
    // Leaves its slice and its neighbours in the chain; the performance group goes.
    ~CArpeggioChunk() override;

    int GetKind() const { return kind_; }
    int GetStyle() const { return style_; }
    std::int32_t GetTopStep() const { return top_; }
    std::int32_t GetBottomStep() const { return bottom_; }
    CArpeggioChunk* GetPrevious() const { return previous_; }
    CArpeggioChunk* GetNext() const { return next_; }
    CVerticalEventChunk* GetSlice() const { return slice_; }
    // The first and the last mark of the chain.
    CArpeggioChunk* GetFirst();
    CArpeggioChunk* GetLast();

    // Joins SLICE (the slice refreshes the mark's notes).
    void AttachToVe(CVerticalEventChunk* slice);
    // Leaves the slice (the group is emptied); deletes itself when asked.
    void Detach(bool deleteIt);
    // Links OTHER below (above); with BOTHWAYS the link is made mutual and the links it replaces
    // are cleared on both sides.
    void LinkNext(CArpeggioChunk* other, bool bothWays);
    void LinkPrevious(CArpeggioChunk* other, bool bothWays);
    void SetRange(std::int32_t top, std::int32_t bottom);
    // The whole chain takes the style; every member's group spreads again.
    void SetStyle(int style);
    // The group takes the notes the mark covers.
    void UpdateMidi();
    ly::IMidiPerformanceGroup* GetMidiArpeggio() const { return midi_.get(); }
    // Whether a note at STEP lies under the mark (an end that goes on in another staff is open).
    bool Covers(std::int32_t step) const;
    // The ends as drawn: the highest and lowest note the mark covers (the staff's lines when it
    // covers none).
    void GetDrawnSteps(std::int32_t& top, std::int32_t& bottom) const;

    // ---------------------------------------------------------------- recorded edits
    void ChangeStyle(CEditTransaction& transaction, int style);
    void ChangePitches(CEditTransaction& transaction, std::int32_t top, std::int32_t bottom);
    // OTHER becomes the mark below this one.
    bool Connect(CEditTransaction& transaction, CArpeggioChunk* other);
    // Unlinks OTHER when it is this mark's neighbour.
    bool Disconnect(CEditTransaction& transaction, CArpeggioChunk* other);
    // A new mark of KIND on SLICE; null when none could be made.
    static CArpeggioChunk* Insert(CEditTransaction& transaction, CVerticalEventChunk* slice, int kind);

    // ---------------------------------------------------------------- chain helpers
    // The highest note of the first member's slice, the lowest of the last member's; null when none.
    CNoteChunk* GetTopNote();
    CNoteChunk* GetBottomNote();
    // Whether every member's slice may stand at POSITION (up through the previous members, down
    // through the next ones); the member asked both ways leaves its own slice to the caller.
    bool CanMoveSlicesTo(std::int32_t position, bool up, bool down) const;
    void MoveSlicesTo(CEditTransaction& transaction, std::int32_t position, bool up, bool down);
    // A copy on SLICE, linked to the copies of its neighbours that were pasted already.
    CArpeggioChunk* PasteInto(CVerticalEventChunk* slice, CEditTransaction& transaction,
                              CPasteAssociationsMap& map);

    // ---------------------------------------------------------------- chunk
    void Select() override;
    void Deselect() override;
    // The rectangle of the mark left of the slice drawn at X on a row of line distance UNIT.
    void BuildHitRect(HitRectPool& pool, std::int32_t x, std::int32_t unit, std::vector<std::int32_t>& list);
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    // EXTRA not 0: the chain is drawn by its last member.
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The whole chain goes.
    bool Delete(CEditTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return kToolId; }

    // ---------------------------------------------------------------- records
    void PrepareReferenceRows() override;
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;
    bool AcceptsReference(std::size_t row, const CScoreObject& object) const override;
    void LinkObject(CScoreObject* object) override;
    // Links that the other side does not return, and a chain that runs into itself, are dropped.
    void AfterLoad() override;
    // A mark that no slice holds goes.
    bool DiscardIfEmpty(ObjectList* removed) override;
    // Reference rows for the old-version reader: the slice; the mark below (NEXT) or above.
    void SetSliceRef(std::uint32_t id);
    void SetChainRef(bool next, std::uint32_t id);

private:
    // The slice's MIDI measure renders its changes.
    void FlushMidi() const;
    // Stores the style and hands it on along the chain.
    void TakeStyle(int style);
    // The largest left extent of the voices over the whole chain.
    std::int32_t ChainLeftExtent() const;
    // The mark below that has a rectangle drawn (null when the next one has none).
    CArpeggioChunk* DrawnNext() const;

    std::uint8_t kind_ = 0;
    CArpeggioChunk* previous_ = nullptr;
    CArpeggioChunk* next_ = nullptr;
    CVerticalEventChunk* slice_ = nullptr;
    std::int32_t top_ = kAllAbove;
    std::int32_t bottom_ = kAllBelow;
    std::uint8_t style_ = kDefaultStyle;
    std::unique_ptr<ly::IMidiPerformanceGroup> midi_;
};
