#pragma once
// The beam: one straight line joining the stems of two or more chords of a staff, drawn as one
// piece in every measure from its first stem's measure to its last stem's, with the number of
// beams between neighbouring stems following their durations.
#include <cstdint>
#include <vector>

#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CBeamChunkData;
class CStemChunk;

// One drawn piece of a beam ("bea~"), in one measure.
class CBeamChunk : public CLongChunk {
public:
    // What is drawn at one stem: record 0 the last stem of the nearest earlier piece with stems,
    // then this piece's stems, then the first stem of the nearest later one.
    struct StemRecord {
        std::int32_t x = 0;
        std::int32_t leftBeams = 0;
        std::int32_t rightBeams = 0;
        std::int32_t ownBeams = 0;
        std::uint8_t hookLeft = 0;
    };

    CBeamChunk(std::uint32_t id, CBeamChunkData* data);
    ~CBeamChunk() override;

    CBeamChunkData* GetBeam() const { return data_; }
    ly::ILongChunkData* GetData() const override;
    bool IsFirstPiece() const override;
    bool IsLastPiece() const override;
    std::int32_t GetBasePitch() const override { return 0; }
    int GetVoice() const override { return -1; }
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override { return false; }
    int GetToolId() const override { return 0; }
    // Handle side 0 moves the start height, side 1 the end height.
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    bool Delete(CEditTransaction& transaction) override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    // The beam lets go of the piece before it destroys it.
    void ClearData() { data_ = nullptr; }
    const std::vector<CStemChunk*>& GetStems() const { return stems_; }
    void AddStem(CStemChunk* stem);
    void RemoveStem(CStemChunk* stem);
    void ClearStems();
    // Every stem of the piece reaches the beam line.
    void StemsFollowBeam();
    void BuildStemRecords(const CStemChunk* previous, const CStemChunk* next);
    const std::vector<StemRecord>& GetStemRecords() const { return records_; }

private:
    CBeamChunkData* data_ = nullptr;
    std::vector<CStemChunk*> stems_;
    std::vector<StemRecord> records_;
};

// The beam itself ("bea-"): its stems in bar order and the heights of its line at the first and
// the last stem.
class CBeamChunkData : public CLongChunkData, public ly::IChordGroup {
public:
    static constexpr std::int32_t kInitialHeight = 0x8801000;
    // The staff-change bits that both heights share.
    static constexpr std::uint32_t kStaffBits = 0x2F000000;

    // The hit band of every piece, 12 to 14 steps above the bottom line.
    static constexpr std::int32_t kHitTop = 0x800C00;
    static constexpr std::int32_t kHitBottom = 0x800E00;

    explicit CBeamChunkData(std::uint32_t id);
    ~CBeamChunkData() override;

    // ---- spanning symbol
    bool IsMarked() const override;
    void LoadBody(RecordReader& reader) override;
    void LinkObject(CScoreObject* object) override;
    void AfterLoad() override;
    bool IsFlagged() const override;
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override { return !stems_.empty() || !pieces_.empty(); }
    void AttachEnd(CLongChunkEnd* marker) override {}
    void DetachEnd(CLongChunkEnd* marker) override {}
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    void SaveBody(RecordWriter& writer) override;
    int GetVoice() const override;
    void PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                   std::int32_t offset) override;
    void MoveToAnchorStaff(CEditTransaction& transaction) override;
    // A stem joins (leaves) the beam.
    bool AssociateAnchor(CScoreObject* anchor) override;
    bool DeassociateAnchor(CScoreObject* anchor) override;

    // ---- stems
    const std::vector<CStemChunk*>& GetStems() const { return stems_; }
    const std::vector<CBeamChunk*>& GetPieces() const { return pieces_; }
    // The stem-beam handshake: the stem points to this beam and is listed once; pieces rebuilt.
    void AddStem(CStemChunk* stem);
    void RemoveStem(CStemChunk* stem);
    CStemChunk* GetNextStem(const CStemChunk* stem) const;
    CStemChunk* GetPrevStem(const CStemChunk* stem) const;
    bool IsGrace() const;
    // Every stem takes VOICE (its permanent voice).
    void SetStemsVoice(CEditTransaction& transaction, int voice);
    void SetStemsPermanentVoice(CEditTransaction& transaction, int voice);

    // ---- the line
    std::int32_t GetStartHeight() const { return startHeight_; }
    std::int32_t GetEndHeight() const { return endHeight_; }
    std::int32_t GetTotalLength() const { return totalLength_; }
    // Store a height; the other takes its staff-change bits.
    void SetStartHeight(std::int32_t value);
    void SetEndHeight(std::int32_t value);
    // Undoable height changes.
    void ChangeStartHeight(CEditTransaction& transaction, std::int32_t value);
    void ChangeEndHeight(CEditTransaction& transaction, std::int32_t value);
    // Both ends at least three steps clear of every head, the stems on one side.
    void AutoPosition(CEditTransaction& transaction);
    // Each end mirrored about the middle of its chord.
    void Flip(CEditTransaction& transaction);
    // The stems of OTHER join this beam; OTHER is deleted.
    void MergeFrom(CEditTransaction& transaction, CBeamChunkData* other);
    // The stems after (before) STEM go to a new beam; nothing when STEM is not in the beam.
    void SplitAfter(CEditTransaction& transaction, CStemChunk* stem);
    void SplitBefore(CEditTransaction& transaction, CStemChunk* stem);
    void DistributeStems() override;
    void BuildBeamCounts();
    // A chord of the beam changed: the stems are sorted again, redistributed and laid out.
    void RelayoutStems();
    bool IsFirstPiece(const CLongChunk* piece) const;
    bool IsLastPiece(const CLongChunk* piece) const;
    // A piece leaves the list (its destructor).
    void RemovePiece(CBeamChunk* piece);

    // ---- chord group
    int GetChordCount() const override { return int(stems_.size()); }
    CStemChunk* GetChord(int index) const override;
    bool AreStemsDown() const override;
    void DropChord(CStemChunk* chord) override;

private:
    // Sorts the stems by bar, then by their slice's place in the bar.
    void SortStems();

    std::vector<CStemChunk*> stems_;
    std::vector<CBeamChunk*> pieces_;
    // Set while the destructor lets go of the stems: nothing is rebuilt then.
    bool releasing_ = false;
    std::int32_t totalLength_ = -1;
    std::int32_t startHeight_ = kInitialHeight;
    std::int32_t endHeight_ = kInitialHeight;
};

// A new empty beam in STAFF (through an operation when the transaction records undo).
CBeamChunkData* CreateBeamData(CEditTransaction& transaction, CStaff* staff);
// Links STEM to BEAM (through an operation when the transaction records undo).
void AssociateWithLongChunk(CEditTransaction& transaction, CLongChunkData* data, CScoreObject* anchor);
