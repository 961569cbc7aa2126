#pragma once
// The trill: from a "tri[" to a "tri]" marker of one staff, the trill sign (with an optional
// accidental) and a wavy line. The chords between the markers in its voice are played as trills
// by its performance group, at the speed of its permutation level.
#include <cstdint>
#include <memory>
#include <vector>

#include "score/symbol_seams.h"
#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CStemChunk;
class CTrillChunkData;

namespace ly {
class IMidiPerformanceGroup;
}

// One drawn piece of a trill ("tri~").
class CTrillChunk : public CSelectingPiece {
public:
    static constexpr int kTrillTool = 16440;  // "Trill"

    CTrillChunk(std::uint32_t id, CTrillChunkData* data);
    ~CTrillChunk() override;
    CTrillChunkData* GetTrill() const;

    std::int32_t GetBasePitch() const override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return kTrillTool; }
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The trill's accidental (an accidental code, 0 none), in its own step.
    void ChangeAccidental(CEditTransaction& transaction, int accidental);
};

// A trill ("tri-").
class CTrillChunkData : public CLongChunkData, public ly::ITrillSpan, public ly::ITrillSymbol {
public:
    static constexpr std::int32_t kDefaultBasePitch = 0x8801000;
    // Program preference of the permutation level a new trill takes, and its registered default.
    static constexpr std::int32_t kValueSetting = 1030;
    static constexpr std::int32_t kDefaultValue = 5;
    // Undo names.
    static constexpr std::int32_t kDeleteName = 44077;            // "Delete trill"
    static constexpr std::int32_t kChangeAccidentalName = 44078;  // "Change trill accidental"
    static constexpr std::int32_t kPropertiesName = 44107;        // "Trill properties"
    // Files before these versions lack the accidental, and the voice and base pitch.
    static constexpr std::uint16_t kFirstVersionWithAccidental = 520;
    static constexpr std::uint16_t kFirstVersionWithVoice = 529;

    explicit CTrillChunkData(std::uint32_t id);
    ~CTrillChunkData() override;

    // ---- record
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;

    // ---- long symbol
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override { return true; }
    void AttachEnd(CLongChunkEnd* marker) override;
    void DetachEnd(CLongChunkEnd* marker) override;
    int GetAccidental() const override { return accidental_; }
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return basePitch_; }
    void SetBasePitch(std::int32_t value) override { basePitch_ = value; }
    int GetVoice() const override { return voice_; }
    void SetVoice(int voice) override { voice_ = voice; }
    std::int32_t GetEndExtension(std::int32_t unit) const override;
    void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) override;
    void CollectMembers() override;
    void RebuildMidiPartner() override;
    void HideMembers(bool hide) override;

    // ---- members
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    int GetMemberCount() const override { return int(chords_.size()); }
    CMeasureChunk* GetStartMarker() const override { return GetStartAnchor(); }
    CMeasureChunk* GetEndMarker() const override { return GetEndAnchor(); }
    void DropMember(CChunk* member) override;
    // Called by the chord as it takes (leaves) the trill: the group takes (lets go of) its notes.
    void AddChord(CStemChunk* chord) override;
    void RemoveChord(CStemChunk* chord) override;
    // Every chord lets go of the trill.
    void ClearChords();
    const std::vector<CStemChunk*>& GetChords() const { return chords_; }

    // ---- values
    // The permutation level (the low six bits of the value).
    std::int32_t GetTrillValue() const { return value_ & 0x3F; }
    // The value as stored.
    std::int32_t GetValue() const { return value_; }
    void SetTrillValue(std::int32_t value);
    void SetAccidental(int accidental) { accidental_ = std::uint8_t(accidental); }
    // Each in its own step.
    void ChangeAccidental(CEditTransaction& transaction, int accidental);
    void ChangeValue(CEditTransaction& transaction, std::int32_t value);
    void ChangeTrillValue(CEditTransaction& transaction, std::int32_t value) override {
        ChangeValue(transaction, value);
    }
    // After recognition: the start marker just before the nearest slice of its measure, and an end
    // marker in that measure just after it (nothing recorded).
    void SnapToSlice();
    ly::IMidiPerformanceGroup* GetMidiTrill() const { return group_.get(); }

    const std::vector<CTrillChunk*>& GetPieces() const { return pieces_; }
    std::int32_t GetTotalLength() const { return totalLength_; }
    void RemovePiece(CTrillChunk* piece);

private:
    std::vector<CTrillChunk*> pieces_;
    std::vector<CStemChunk*> chords_;
    std::int32_t totalLength_ = 1;
    std::int32_t basePitch_ = kDefaultBasePitch;
    std::int32_t voice_ = -1;
    std::int32_t value_ = kDefaultValue;
    std::uint8_t accidental_ = 0;
    std::unique_ptr<ly::IMidiPerformanceGroup> group_;
};

inline CTrillChunkData* CTrillChunk::GetTrill() const { return static_cast<CTrillChunkData*>(GetSymbol()); }

// Records a new trill from START at STARTPOSITION to END at ENDPOSITION on the start measure's
// staff; null when it could not be made.
CTrillChunkData* CreateTrill(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                             CMeasure* end, std::int32_t endPosition);
