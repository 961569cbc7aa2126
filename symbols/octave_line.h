#pragma once
// Octave lines ("8va" above, "8vb" below): from an "al8[" to an "al8]" marker over the chords of
// a voice, whose heads then sound an octave higher or lower. Each chord keeps the lines that
// cover it and counts them into its octave shift; the line re-sends the MIDI keys of the heads
// whose shift it changes.
#include <cstdint>
#include <vector>

#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CAll8ChunkData;
class CStemChunk;
class CVerticalEventChunk;

// One drawn piece of an octave line ("al8~").
class CAll8Chunk : public CSelectingPiece {
public:
    static constexpr int kAltaTool = 16546;   // "Ottava alto"
    static constexpr int kBassaTool = 16547;  // "Ottava basso"

    CAll8Chunk(std::uint32_t id, CAll8ChunkData* data);
    ~CAll8Chunk() override;
    CAll8ChunkData* GetLine() const;

    std::int32_t GetBasePitch() const override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
};

// An octave line ("al8-") of kind 5 (up) or 6 (down).
class CAll8ChunkData : public CLongChunkData, public ly::IOctaveSpan {
public:
    static constexpr int kAlta = 5;
    static constexpr int kBassa = 6;
    // Four line distances above the top line; three below the bottom line for kind 6.
    static constexpr std::int32_t kAltaBasePitch = 0x8801000;
    static constexpr std::int32_t kBassaBasePitch = 0x87FFA00;
    // Undo names.
    static constexpr std::int32_t kDeleteAltaName = 44073;   // "Delete ottava alto"
    static constexpr std::int32_t kDeleteBassaName = 44075;  // "Delete ottava baso"

    CAll8ChunkData(std::uint32_t id, int kind);
    ~CAll8ChunkData() override;

    // ---- long symbol
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override { return true; }
    void AttachEnd(CLongChunkEnd* marker) override;
    void DetachEnd(CLongChunkEnd* marker) override;
    int GetKind() const override { return kind_; }
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return basePitch_; }
    void SetBasePitch(std::int32_t value) override { basePitch_ = value; }
    int GetVoice() const override { return voice_; }
    void SetVoice(int voice) override { voice_ = voice; }
    std::int32_t GetEndExtension(std::int32_t unit) const override { return unit * 9 / 8; }
    void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) override;
    void CollectMembers() override;

    // ---- members
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    int GetMemberCount() const override { return int(members_.size()); }
    CMeasureChunk* GetStartMarker() const override { return GetStartAnchor(); }
    CMeasureChunk* GetEndMarker() const override { return GetEndAnchor(); }
    void DropMember(CChunk* member) override;
    int GetOctaveKind() const override { return kind_; }
    // CHORD has taken (let go of) the line in its own list.
    void AddChord(CStemChunk* chord);
    void RemoveChord(CStemChunk* chord);
    // Every member chord lets go of the line.
    void ClearMembers();
    bool IsFirstMemberIn(const CVerticalEventChunk* slice) const;
    bool IsLastMemberIn(const CVerticalEventChunk* slice) const;
    bool IsLastPieceOf(const CLongChunk* piece) const;
    void HideMembers(bool hide) override;

    const std::vector<CAll8Chunk*>& GetPieces() const { return pieces_; }
    const std::vector<CStemChunk*>& GetMembers() const { return members_; }
    std::int32_t GetTotalLength() const { return totalLength_; }
    void RemovePiece(CAll8Chunk* piece);

private:
    // The member list without telling MIDI; SendKeys re-sends the heads' keys of CHORD.
    void Join(CStemChunk* chord);
    bool Leave(CStemChunk* chord);
    static void SendKeys(const CStemChunk& chord);

    std::vector<CAll8Chunk*> pieces_;
    std::vector<CStemChunk*> members_;
    std::int32_t totalLength_ = 1;
    std::int32_t voice_ = -1;
    std::int32_t basePitch_ = kAltaBasePitch;
    std::int32_t kind_ = kAlta;
};

inline CAll8ChunkData* CAll8Chunk::GetLine() const { return static_cast<CAll8ChunkData*>(GetSymbol()); }

// Records a new octave line of KIND from START at STARTPOSITION to END at ENDPOSITION on the
// start measure's staff; null when it could not be made.
CAll8ChunkData* CreateOctaveLine(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                                 CMeasure* end, std::int32_t endPosition, int kind);
