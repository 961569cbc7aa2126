#pragma once
// The measured tremolo: strokes between two chords that alternate, one piece in every measure
// from the first chord to the second; its performance group alternates the chords' top notes.
// It has no markers.
#include <cstdint>
#include <memory>
#include <vector>

#include "score/performance_seams.h"
#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CLongTremoloChunkData;
class CStemChunk;

// One drawn piece of a measured tremolo ("tre~").
class CLongTremoloChunk : public CSymbolPiece {
public:
    // The arguments of the strokes a piece draws.
    struct Beams {
        int count = 0;
        std::int32_t length = 0, rise = 0, x = 0, clipFrom = 0, clipTo = 0, position = 0;
        bool upward = false;
    };

    CLongTremoloChunk(std::uint32_t id, CLongTremoloChunkData* data);
    ~CLongTremoloChunk() override;
    CLongTremoloChunkData* GetTremolo() const;

    int GetVoice() const override { return -1; }
    int GetToolId() const override { return 0; }
    // Dragging a piece moves nothing.
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override {}
    bool Delete(CEditTransaction& transaction) override;
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The strokes seen from RECT, clipped to its x range.
    Beams BeamsFor(const HitRect& rect) const;
};

// A measured tremolo ("tre-") between its first and second chord.
class CLongTremoloChunkData : public CLongChunkData, public ly::IChordGroup {
public:
    static constexpr int kStrokesProperty = 2;
    // Reference row of the two chords.
    static constexpr std::size_t kRowChords = kRowKind;

    explicit CLongTremoloChunkData(std::uint32_t id);
    ~CLongTremoloChunkData() override;

    // ---- score object
    bool IsMarked() const override;
    void LinkObject(CScoreObject* object) override;
    void AfterLoad() override;
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    void PrepareRefTable() override;
    bool IsFlagged() const override;

    // ---- long symbol
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override { return first_ && second_; }
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    int GetVoice() const override;
    std::int32_t GetProperty(int index) const override;
    void SetProperty(int index, std::int32_t value) override;
    void PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                   std::int32_t offset) override;
    void MoveToAnchorStaff(CEditTransaction& transaction) override;
    void RebuildMidiPartner() override;
    bool AssociateAnchor(CScoreObject* anchor) override;
    bool DeassociateAnchor(CScoreObject* anchor) override;

    // ---- chord group
    int GetChordCount() const override { return 2; }
    CStemChunk* GetChord(int index) const override {
        return index == 0 ? first_ : index == 1 ? second_ : nullptr;
    }
    void DropChord(CStemChunk* chord) override;

    // The chord fills the first chord when that is empty, else the second, and takes the tremolo.
    void AddChord(CStemChunk* chord);
    // The chord leaves whichever end it is and lets go of the tremolo.
    void RemoveChord(CStemChunk* chord);
    // Through an operation when the transaction records undo, else at once.
    void AssociateChord(CEditTransaction& transaction, CStemChunk* chord);
    CStemChunk* GetOtherChord(const CStemChunk* chord) const { return chord == first_ ? second_ : first_; }
    bool IsFirstPiece(const CLongChunk* piece) const;
    bool IsLastPiece(const CLongChunk* piece) const;
    ly::IMidiPerformanceGroup* GetMidiAltTremolo() const { return group_.get(); }
    CStemChunk* GetFirstChord() const { return first_; }
    CStemChunk* GetSecondChord() const { return second_; }
    int GetStrokes() const { return strokes_; }
    std::int32_t GetTotalLength() const { return totalLength_; }
    std::int32_t GetStartHeight() const { return startHeight_; }
    std::int32_t GetEndHeight() const { return endHeight_; }
    // The chords point down: the first chord's (else the second's) stem length is 0 or less.
    bool PointsDown() const;
    const std::vector<CLongTremoloChunk*>& GetPieces() const { return pieces_; }
    void RemovePiece(CLongTremoloChunk* piece);

private:
    // Leaves CHORD at its end without telling the chord.
    void ReleaseChord(CStemChunk* chord);

    CStemChunk* first_ = nullptr;
    CStemChunk* second_ = nullptr;
    std::vector<CLongTremoloChunk*> pieces_;
    std::uint8_t strokes_ = 1;
    std::int32_t totalLength_ = 1;
    std::int32_t startHeight_ = 0;
    std::int32_t endHeight_ = 0;
    std::unique_ptr<ly::IMidiPerformanceGroup> group_;
};

inline CLongTremoloChunkData* CLongTremoloChunk::GetTremolo() const {
    return static_cast<CLongTremoloChunkData*>(GetSymbol());
}

// Records a new tremolo in the first chord's staff joining FIRST and SECOND; null when it could
// not be made.
CLongTremoloChunkData* CreateTremolo(CEditTransaction& transaction, CStemChunk* first, CStemChunk* second);
