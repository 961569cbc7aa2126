#pragma once
// Dynamics lines: the crescendo text line ("crescendo" or "decrescendo" with an extender) and the
// hairpin (the wedge), which change the velocity of the chords between their markers from a
// begin to an end velocity.
#include <cstdint>
#include <memory>
#include <vector>

#include "score/performance_seams.h"
#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CCrescendoChunkData;
class CHairpinChunkData;
class CStemChunk;
class CVerticalEventChunk;

// What both dynamics kinds keep: kind, member chords, velocities, voice, base pitch and the MIDI
// partner.
class CDynamicsChunkData : public CLongChunkData, public ly::IDynamicsSpan {
public:
    static constexpr int kCrescendo = 1;
    static constexpr int kDecrescendo = 2;
    static constexpr std::int32_t kDefaultBasePitch = 0x8801000;
    // Undo names.
    static constexpr std::int32_t kPropertiesName = 44104;         // "Dynamics properties"
    static constexpr std::int32_t kDeleteCrescendoName = 44063;    // "Delete crescendo"
    static constexpr std::int32_t kDeleteDecrescendoName = 44065;  // "Delete decrescendo"
    // First version whose records hold the voice.
    static constexpr std::uint16_t kFirstVersionWithVoice = 524;

    // The velocities of a new line come from the program settings of its kind.
    CDynamicsChunkData(TypeTag tag, std::uint32_t id, int kind);
    // The chords forget the line; the MIDI partner goes.
    ~CDynamicsChunkData() override;

    // ---- long symbol
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    bool IsComplete() const override { return true; }
    int GetKind() const override { return kind_; }
    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return basePitch_; }
    void SetBasePitch(std::int32_t value) override { basePitch_ = value; }
    int GetVoice() const override { return voice_; }
    void SetVoice(int voice) override { voice_ = voice; }
    std::int32_t GetEndExtension(std::int32_t unit) const override { return unit * 9 / 8; }
    void CollectMembers() override;
    void RebuildMidiPartner() override;
    void HideMembers(bool hide) override;
    int GetLineKind() const override { return kind_; }
    void ChangeLineRange(CEditTransaction& transaction, std::int32_t begin, std::int32_t end) override {
        ChangeBeginEndVelocity(transaction, begin, end);
    }
    bool GetLineRange(std::int32_t& begin, std::int32_t& end) const override {
        begin = GetBeginVelocity();
        end = GetEndVelocity();
        return true;
    }
    void CollectSpannedSlices(std::vector<CMeasureChunk*>& slices) const override;

    // ---- velocities
    // Appends every member chord to LIST.
    virtual void CopyMembers(std::vector<CStemChunk*>& list) const;
    virtual std::int32_t GetBeginVelocity() const { return begin_; }
    virtual std::int32_t GetEndVelocity() const { return end_; }
    virtual void SetBeginVelocity(std::int32_t value);
    virtual void SetEndVelocity(std::int32_t value);
    // One undo step.
    void ChangeBeginEndVelocity(CEditTransaction& transaction, std::int32_t begin, std::int32_t end);

    // ---- members
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    int GetMemberCount() const override { return int(members_.size()); }
    CMeasureChunk* GetStartMarker() const override { return GetStartAnchor(); }
    CMeasureChunk* GetEndMarker() const override { return GetEndAnchor(); }
    void DropMember(CChunk* member) override;
    const std::vector<CStemChunk*>& GetMembers() const { return members_; }
    // Called by the chord as it takes (leaves) the line.
    void AddChord(CStemChunk* chord) override;
    void RemoveChord(CStemChunk* chord) override;
    // Whether the first (last) member chord stands in SLICE.
    bool IsFirstMemberIn(const CVerticalEventChunk* slice) const;
    bool IsLastMemberIn(const CVerticalEventChunk* slice) const;
    ly::IMidiPerformanceGroup* GetMidiCrescendo() const { return group_.get(); }

protected:
    // Every member chord forgets the line.
    void ClearMembers();
    void UpdateMidi();
    // The step name of a deletion, by kind.
    std::int32_t DeleteName() const {
        return kind_ == kCrescendo ? kDeleteCrescendoName : kDeleteDecrescendoName;
    }

    std::int32_t kind_ = kCrescendo;
    std::vector<CStemChunk*> members_;
    std::int32_t begin_ = 50;
    std::int32_t end_ = 105;
    std::int32_t voice_ = -1;
    std::int32_t basePitch_ = kDefaultBasePitch;
    std::unique_ptr<ly::IMidiPerformanceGroup> group_;
};

// One drawn piece of a crescendo text line ("cre~").
class CCrescendoChunk : public CSelectingPiece {
public:
    static constexpr int kToolCrescendo = 16506;
    static constexpr int kToolDecrescendo = 16507;

    CCrescendoChunk(std::uint32_t id, CCrescendoChunkData* data);
    ~CCrescendoChunk() override;
    CCrescendoChunkData* GetLine() const;

    std::int32_t GetBasePitch() const override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
};

// A crescendo text line ("cre-").
class CCrescendoChunkData : public CDynamicsChunkData {
public:
    CCrescendoChunkData(std::uint32_t id, int kind);
    ~CCrescendoChunkData() override;

    void RebuildPieces() override;
    void LayOutPieces() override;
    void AttachEnd(CLongChunkEnd* marker) override;
    void DetachEnd(CLongChunkEnd* marker) override;
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) override;

    const std::vector<CCrescendoChunk*>& GetPieces() const { return pieces_; }
    void RemovePiece(CCrescendoChunk* piece);

private:
    std::vector<CCrescendoChunk*> pieces_;
};

// One drawn piece of a hairpin ("dyn~").
class CHarpinChunk : public CSelectingPiece {
public:
    static constexpr int kToolCrescendo = 16504;
    static constexpr int kToolDecrescendo = 16505;
    // Handle sides: 1 start marker, 2 end marker, 4 base pitch, 8 opening.
    static constexpr int kSideStart = 1;
    static constexpr int kSideEnd = 2;
    static constexpr int kSideBasePitch = 4;
    static constexpr int kSideOpening = 8;

    CHarpinChunk(std::uint32_t id, CHairpinChunkData* data);
    ~CHarpinChunk() override;
    CHairpinChunkData* GetHairpin() const;

    std::int32_t GetBasePitch() const override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
};

// A hairpin ("dyn-"): the wedge, OPENING staff-position units either side of its base pitch at
// the open end.
class CHairpinChunkData : public CDynamicsChunkData {
public:
    static constexpr std::int32_t kHairpinBasePitch = 0x8801300;
    static constexpr std::int32_t kDefaultOpening = 512;
    static constexpr std::int32_t kMinOpening = 128;

    CHairpinChunkData(std::uint32_t id, int kind);
    ~CHairpinChunkData() override;

    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    void RebuildPieces() override;
    void LayOutPieces() override;
    void AttachEnd(CLongChunkEnd* marker) override;
    void DetachEnd(CLongChunkEnd* marker) override;
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    bool HasProperty0() const override { return true; }
    std::int32_t GetProperty0() const override { return opening_; }
    void SetProperty0(std::int32_t value) override { opening_ = value; }
    void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) override;

    std::int32_t GetOpening() const { return opening_; }
    std::int32_t GetTotalLength() const { return totalLength_; }
    const std::vector<CHarpinChunk*>& GetPieces() const { return pieces_; }
    void RemovePiece(CHarpinChunk* piece);

private:
    std::vector<CHarpinChunk*> pieces_;
    std::int32_t totalLength_ = 1;
    std::int32_t opening_ = kDefaultOpening;
};

inline CCrescendoChunkData* CCrescendoChunk::GetLine() const {
    return static_cast<CCrescendoChunkData*>(GetSymbol());
}

inline CHairpinChunkData* CHarpinChunk::GetHairpin() const {
    return static_cast<CHairpinChunkData*>(GetSymbol());
}

// Record a new crescendo text line or hairpin of KIND (1 crescendo, 2 decrescendo) from START at
// STARTPOSITION to END at ENDPOSITION on the start measure's staff; null when it could not be
// made.
CCrescendoChunkData* CreateCrescendoLine(CEditTransaction& transaction, CMeasure* start,
                                         std::int32_t startPosition, CMeasure* end, std::int32_t endPosition,
                                         int kind);
CHairpinChunkData* CreateHairpin(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                                 CMeasure* end, std::int32_t endPosition, int kind);
