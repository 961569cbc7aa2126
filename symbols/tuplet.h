#pragma once
// The tuplet: the durations of one staff between a "tup[" and a "tup]" marker play NUMBER notes in
// the time of RATIO notes of the same value. One bracket piece lies in every measure it spans.
#include <cstdint>
#include <string>
#include <vector>

#include "score/symbol_seams.h"
#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CDurationChunk;
class CTupletChunkData;

// One bracket piece ("tup~").
class CTupletChunk : public CSelectingPiece {
public:
    CTupletChunk(std::uint32_t id, CTupletChunkData* data);
    ~CTupletChunk() override;
    CTupletChunkData* GetTuplet() const;

    std::int32_t GetBasePitch() const override { return 0; }
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
};

class CTupletChunkData : public CLongChunkData, public ly::ITupletSpan, public ly::ITupletSymbol {
public:
    // Document preference of the bracket style, and its values.
    static constexpr std::int32_t kStyleSetting = 8208;
    enum Style { kFlat = 0, kBeamed = 1, kRound = 2, kNone = 3 };
    static constexpr std::int32_t kDefaultHeight = 0x8801000;
    static constexpr int kCustomTool = 16503;
    // Undo names.
    static constexpr std::int32_t kInsertName = 44081;  // "Insert tuplet"
    static constexpr std::int32_t kDeleteName = 44082;  // "Delete tuplet"
    // Files before these versions lack the heights and the voice.
    static constexpr std::uint16_t kFirstVersionWithHeights = 514;
    static constexpr std::uint16_t kFirstVersionWithVoice = 524;

    explicit CTupletChunkData(std::uint32_t id);
    ~CTupletChunkData() override;

    // ---- record
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;

    // ---- long symbol
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override { return true; }
    void AttachEnd(CLongChunkEnd* marker) override;
    void DetachEnd(CLongChunkEnd* marker) override;
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    int GetVoice() const override { return voice_; }
    void SetVoice(int voice) override { voice_ = voice; }
    std::int32_t GetEndExtension(std::int32_t unit) const override;
    void PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                   std::int32_t offset) override;
    void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) override;
    void CollectMembers() override;

    // ---- what the members ask
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    int GetMemberCount() const override { return int(members_.size()); }
    CMeasureChunk* GetStartMarker() const override { return GetStartAnchor(); }
    CMeasureChunk* GetEndMarker() const override { return GetEndAnchor(); }
    void DropMember(CChunk* member) override;
    int GetActualCount() const override { return number_; }
    int GetNormalCount() const override { return ratio_; }
    int GetSpanVoice() const override { return voice_; }
    void ChangeSpanVoice(CEditTransaction& transaction, int voice) override {
        ChangeVoice(transaction, voice);
    }

    // ---- what the score passes ask
    int GetTupletNumber() const override { return number_; }
    int GetTupletRatio() const override { return ratio_; }
    void ChangeTupletText(CEditTransaction& transaction, const std::string& text) override {
        ChangeData(transaction, number_, ratio_, text);
    }
    void ChooseVoice() override;

    // ---- values
    std::int32_t GetNumber() const { return number_; }
    std::int32_t GetRatio() const { return ratio_; }
    // A copy of the group's text.
    std::string GetText() const { return text_; }
    void SetData(std::int32_t number, std::int32_t ratio, const std::string& text);
    // Records the change; nothing when either count is 0.
    void ChangeData(CEditTransaction& transaction, std::int32_t number, std::int32_t ratio,
                    const std::string& text);
    // 0 the start height, 1 the end height.
    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    void ChangeParam(CEditTransaction& transaction, int index, std::int32_t value);
    // The bracket style of the document (Flat without one), and the end height it draws with.
    int GetStyle() const;
    std::int32_t GetStyleEndHeight() const;

    // ---- members
    const std::vector<CDurationChunk*>& GetMembers() const { return members_; }
    void AddMember(CDurationChunk* duration);
    void RemoveMember(CDurationChunk* duration);
    void ClearMembers();

    const std::vector<CTupletChunk*>& GetPieces() const { return pieces_; }
    void RemovePiece(CTupletChunk* piece);

    // The palette tool of NUMBER in the time of RATIO, and the text it shows by default.
    static int ToolId(std::int32_t number, std::int32_t ratio);
    static std::string DefaultText(std::int32_t number, std::int32_t ratio);
    // The numbers of the tuplet that TOOL makes; false for the custom group and other tools.
    static bool KindOfTool(int tool, std::int32_t& number, std::int32_t& ratio);

private:
    void CollectMembersAgain();

    std::vector<CTupletChunk*> pieces_;
    std::vector<CDurationChunk*> members_;
    std::int32_t total_ = 1;
    std::int32_t number_ = 3;
    std::int32_t ratio_ = 2;
    std::string text_ = "3";
    std::int32_t voice_ = -1;
    std::int32_t startHeight_ = kDefaultHeight;
    std::int32_t endHeight_ = kDefaultHeight;
};

inline CTupletChunkData* CTupletChunk::GetTuplet() const {
    return static_cast<CTupletChunkData*>(GetSymbol());
}

// Records a new tuplet from START at STARTPOSITION to END at ENDPOSITION on the start measure's
// staff; answers it, null when it could not be made.
CTupletChunkData* CreateTuplet(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                               CMeasure* end, std::int32_t endPosition);
