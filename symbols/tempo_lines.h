#pragma once
// Tempo lines: the accelerando, decelerando and ritenuto lines, which change the tempo in force
// from a begin to an end percentage over the slices between their "acc[" and "acc]" markers.
#include <cstdint>
#include <memory>
#include <vector>

#include "score/performance_seams.h"
#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CAccelerandoChunkData;
class CVerticalEventChunk;

// What every tempo line keeps: the slices it covers, its base pitch, its begin and end values and
// its MIDI partner.
class CTempoChunkData : public CLongChunkData, public ly::ITempoSpan {
public:
    static constexpr std::int32_t kDefaultBasePitch = 0x8801000;

    CTempoChunkData(TypeTag tag, std::uint32_t id);
    // The slices forget the line; the MIDI partner goes.
    ~CTempoChunkData() override;

    // ---- long symbol
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    bool IsComplete() const override { return true; }
    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return basePitch_; }
    void SetBasePitch(std::int32_t value) override { basePitch_ = value; }
    std::int32_t GetEndExtension(std::int32_t unit) const override { return unit * 9 / 8; }
    void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) override;
    void RebuildMidiPartner() override;
    void HideMembers(bool hide) override;
    int GetLineKind() const override { return GetKind(); }
    void ChangeLineRange(CEditTransaction& transaction, std::int32_t begin, std::int32_t end) override {
        ChangeBeginEndValues(transaction, begin, end);
    }
    bool GetLineRange(std::int32_t& begin, std::int32_t& end) const override {
        begin = GetBeginValue();
        end = GetEndValue();
        return true;
    }
    void CollectSpannedSlices(std::vector<CMeasureChunk*>& slices) const override;

    // ---- values
    virtual std::int32_t GetBeginValue() const { return begin_; }
    virtual std::int32_t GetEndValue() const { return end_; }
    virtual void SetBeginValue(std::int32_t value);
    virtual void SetEndValue(std::int32_t value);
    // One undo step.
    virtual void ChangeBeginEndValues(CEditTransaction& transaction, std::int32_t begin, std::int32_t end);

    // ---- members
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    int GetMemberCount() const override { return int(members_.size()); }
    CMeasureChunk* GetStartMarker() const override { return GetStartAnchor(); }
    CMeasureChunk* GetEndMarker() const override { return GetEndAnchor(); }
    void DropMember(CChunk* member) override;
    CVerticalEventChunk* GetFirstSlice() const { return members_.empty() ? nullptr : members_.front(); }
    CVerticalEventChunk* GetLastSlice() const { return members_.empty() ? nullptr : members_.back(); }
    const std::vector<CVerticalEventChunk*>& GetSlices() const { return members_; }
    // Called by the slice as it takes (leaves) the line.
    void AddSlice(CVerticalEventChunk* slice) override;
    void RemoveSlice(CVerticalEventChunk* slice) override;
    // Every slice forgets the line; then the slices from the start marker up to the end marker
    // are taken, none unless both markers exist, differ and the end marker is met.
    void CollectSlices();

    // ---- MIDI
    ly::IMidiPerformanceGroup* GetMidiAccelerando() const { return group_.get(); }
    // The ticks between which the tempo changes; 0 without members or MIDI columns.
    std::int32_t GetStartTick() const;
    std::int32_t GetEndTick() const;

protected:
    // Every member slice forgets the line.
    void ClearMembers();
    // Tells the partner the values and that its measures are to be rendered again.
    void UpdateMidi();

    std::vector<CVerticalEventChunk*> members_;
    std::int32_t basePitch_ = kDefaultBasePitch;
    std::int32_t begin_ = 100;
    std::int32_t end_ = 150;
    std::unique_ptr<ly::IMidiPerformanceGroup> group_;
};

// One drawn piece of a tempo line ("acc~").
class CAccelerandoChunk : public CSelectingPiece {
public:
    CAccelerandoChunk(std::uint32_t id, CAccelerandoChunkData* data);
    ~CAccelerandoChunk() override;
    CAccelerandoChunkData* GetLine() const;

    std::int32_t GetBasePitch() const override;
    int GetVoice() const override { return -1; }
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
};

// An accelerando ("accel.", kind 3), decelerando ("decel.", kind 4) or ritenuto ("rit.", kind 9)
// line ("acc-").
class CAccelerandoChunkData : public CTempoChunkData {
public:
    static constexpr int kAccelerando = 3;
    static constexpr int kDecelerando = 4;
    static constexpr int kRitenuto = 9;
    // Undo names.
    static constexpr std::int32_t kDeleteAccelerandoName = 44059;  // "Delete accelerando"
    static constexpr std::int32_t kDeleteDecelerandoName = 44061;  // "Delete descelerando"
    static constexpr std::int32_t kPropertiesName = 44108;         // "Accelerando/descelerando properties"
    // Tool ids.
    static constexpr int kToolAccelerando = 16527;
    static constexpr int kToolRitenuto = 16526;
    static constexpr int kToolDecelerando = 16552;

    // The begin and end values of a new line come from the program settings of its kind.
    CAccelerandoChunkData(std::uint32_t id, int kind);
    ~CAccelerandoChunkData() override;

    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    void RebuildPieces() override;
    void LayOutPieces() override;
    void AttachEnd(CLongChunkEnd* marker) override;
    void DetachEnd(CLongChunkEnd* marker) override;
    int GetKind() const override { return kind_; }
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;

    const std::vector<CAccelerandoChunk*>& GetPieces() const { return pieces_; }
    void RemovePiece(CAccelerandoChunk* piece);

private:
    std::int32_t kind_ = kAccelerando;
    std::vector<CAccelerandoChunk*> pieces_;
};

inline CAccelerandoChunkData* CAccelerandoChunk::GetLine() const {
    return static_cast<CAccelerandoChunkData*>(GetSymbol());
}

// Records a new tempo line of KIND from START at STARTPOSITION to END at ENDPOSITION on the start
// measure's staff; null when it could not be made.
CAccelerandoChunkData* CreateAccelerandoLine(CEditTransaction& transaction, CMeasure* start,
                                             std::int32_t startPosition, CMeasure* end,
                                             std::int32_t endPosition, int kind);

namespace ly {

// The tools a tempo or dynamics line piece takes: any tool when FLAGS has bit 0; deleting with no
// tool or one of the symbol's own (OWNTOOL); selecting and properties; inserting with no tool.
bool AcceptsLineTool(std::uint32_t extra, std::uint32_t mode, int tool, bool ownTool);

}  // namespace ly
