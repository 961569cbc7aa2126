#pragma once
// The glissando: a straight line from one note head to another, one piece in every measure it
// crosses; its performance group plays the slide between the two notes. It has no markers.
#include <cstdint>
#include <memory>
#include <vector>

#include "score/performance_seams.h"
#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CGlissChunkData;
class CNoteChunk;

// One drawn piece of a glissando ("gli~").
class CGlissChunk : public CSymbolPiece {
public:
    // The arguments of the line a piece draws.
    struct Line {
        std::int32_t x0 = 0, position0 = 0, x1 = 0, position1 = 0, clipFrom = 0, clipTo = 0;
    };

    CGlissChunk(std::uint32_t id, CGlissChunkData* data);
    ~CGlissChunk() override;
    CGlissChunkData* GetGlissando() const;

    int GetVoice() const override { return -1; }
    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The whole line seen from RECT on a row of line distance UNIT, clipped to RECT's x range.
    Line LineFor(const HitRect& rect, std::int32_t unit) const;
};

// A glissando ("gli-") from its first note to its second.
class CGlissChunkData : public CLongChunkData, public ly::INoteLink {
public:
    // Undo names.
    static constexpr std::int32_t kInsertName = 44079;  // "Insert glissando"
    static constexpr std::int32_t kDeleteName = 44080;  // "Delete glissando"
    // Reference row of the two notes.
    static constexpr std::size_t kRowNotes = kRowKind;

    explicit CGlissChunkData(std::uint32_t id);
    ~CGlissChunkData() override;

    // ---- score object
    bool IsMarked() const override;
    void RememberSelection() override;
    void LinkObject(CScoreObject* object) override;
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    void PrepareRefTable() override;

    // ---- long symbol
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override { return first_ && second_; }
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    void PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                   std::int32_t offset) override;
    void MoveToAnchorStaff(CEditTransaction& transaction) override;
    void RebuildMidiPartner() override;
    bool AssociateAnchor(CScoreObject* anchor) override;
    bool DeassociateAnchor(CScoreObject* anchor) override;

    // ---- note link
    CNoteChunk* GetStartNote() const override { return first_; }
    CNoteChunk* GetEndNote() const override { return second_; }
    void DropNote(CNoteChunk* head) override;

    // The note joins as the first note when that is empty, else as the second; it learns of it.
    void AddNote(CNoteChunk* note);
    // The note leaves whichever end it is, and learns of it.
    void RemoveNote(CNoteChunk* note);
    ly::IMidiPerformanceGroup* GetMidiGlissando() const { return group_.get(); }
    CNoteChunk* GetFirstNote() const { return first_; }
    CNoteChunk* GetSecondNote() const { return second_; }
    double GetStartFactor() const { return startFactor_; }
    double GetEndFactor() const { return endFactor_; }
    std::int32_t GetTotalLength() const { return totalLength_; }
    const std::vector<CGlissChunk*>& GetPieces() const { return pieces_; }
    void RemovePiece(CGlissChunk* piece);

private:
    CNoteChunk* first_ = nullptr;
    CNoteChunk* second_ = nullptr;
    std::vector<CGlissChunk*> pieces_;
    double startFactor_ = 0.3;
    double endFactor_ = 1.3;
    std::int32_t totalLength_ = 1;
    std::unique_ptr<ly::IMidiPerformanceGroup> group_;
};

inline CGlissChunkData* CGlissChunk::GetGlissando() const {
    return static_cast<CGlissChunkData*>(GetSymbol());
}
