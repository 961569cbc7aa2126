#pragma once
// The curved spanning symbols: the slur, which runs between a start and an end marker over the
// chords between them, and the tie, which joins two note heads of one pitch. Both keep their
// curve as a cubic Bezier of four points.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "score/performance_seams.h"
#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CNoteChunk;
class CVerticalEventChunk;
class CSlurChunkData;
class CStemChunk;
class CTieChunkData;

// The curve of a slur or a tie: start (x0, y0), the two control points as distances from the
// ends (dx1, dy1) and (dx2, dy2), and the end (x3 = the symbol's length, y3). X in layout units,
// y in staff-position units.
class CArcChunkData : public CLongChunkData {
public:
    struct Point {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };

    CArcChunkData(TypeTag tag, std::uint32_t id);

    // ---- record and deletion
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    // Records the four points (so that undo brings the curve back); deletes nothing; true.
    bool Delete(CEditTransaction& transaction) override;

    const Point& GetPoint(int index) const { return points_[std::size_t(index & 3)]; }
    void SetPoint(int index, std::int32_t x, std::int32_t y);
    // Undoable edits of the curve.
    void ChangePoint(CEditTransaction& transaction, int index, std::int32_t x, std::int32_t y);
    std::int32_t GetEndHeight(bool start) const;
    void ChangeEndHeight(CEditTransaction& transaction, bool start, std::int32_t y);
    void SetCurveDirection(CEditTransaction& transaction, bool up);
    void AdjustCurvature(CEditTransaction& transaction);

protected:
    // Records the four points of OTHER onto this arc.
    void CopyPointsFrom(CEditTransaction& transaction, const CArcChunkData& other);

    std::array<Point, 4> points_{};
};

// One drawn piece of a slur ("slu~").
class CSlurChunk : public CSelectingPiece {
public:
    static constexpr int kToolId = 16436;  // "Legato"

    CSlurChunk(std::uint32_t id, CSlurChunkData* data);
    ~CSlurChunk() override;
    CSlurChunkData* GetSlur() const;

    std::int32_t GetBasePitch() const override { return 0; }
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return kToolId; }
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The curve for RECT (left L, right R) on a row of line distance UNIT; CLIP keeps it inside
    // the piece's own stretch.
    std::array<CArcChunkData::Point, 4> ComputeCurve(std::int32_t left, std::int32_t right, std::int32_t unit,
                                                     bool clip) const;
};

// A slur ("slu-"): its member chords sound longer by the extend percentage.
class CSlurChunkData : public CArcChunkData, public ly::ISpanMembers, public ly::ISlurSymbol {
public:
    static constexpr std::int32_t kExtendSetting = 1027;
    static constexpr std::uint8_t kExtendOff = 0x80;
    static constexpr std::uint8_t kExtendDefault = 25;
    // Undo names.
    static constexpr std::int32_t kInsertName = 44054;      // "Insert legato"
    static constexpr std::int32_t kDeleteName = 44055;      // "Delete legato"
    static constexpr std::int32_t kPropertiesName = 44105;  // "Slur properties"

    explicit CSlurChunkData(std::uint32_t id);
    ~CSlurChunkData() override;

    // ---- long symbol
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override;
    void AttachEnd(CLongChunkEnd* marker) override;
    void DetachEnd(CLongChunkEnd* marker) override;
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    int GetVoice() const override { return voice_; }
    void SetVoice(int voice) override { voice_ = voice; }
    std::int32_t GetStartExtension(std::int32_t unit) const override { return unit * 9 / -16; }
    std::int32_t GetEndExtension(std::int32_t unit) const override { return unit * 9 / 32; }
    void PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                   std::int32_t offset) override;
    void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) override;
    void CollectMembers() override;
    void RebuildMidiPartner() override;

    // ---- members
    CChunk* GetFirstMember() const override;
    CChunk* GetLastMember() const override;
    int GetMemberCount() const override { return int(members_.size()); }
    CMeasureChunk* GetStartMarker() const override { return GetStartAnchor(); }
    CMeasureChunk* GetEndMarker() const override { return GetEndAnchor(); }
    void DropMember(CChunk* member) override;
    void AddChord(CStemChunk* chord);
    void RemoveChord(CStemChunk* chord);
    void ClearMembers();
    bool IsFirstMemberIn(const CVerticalEventChunk* slice) const;
    bool IsLastMemberIn(const CVerticalEventChunk* slice) const;
    void HideMembers(bool hide);
    ly::IMidiPerformanceGroup* GetMidiSlur() const { return group_.get(); }
    bool GetStoredFlag() const { return stored_ != 0; }

    const std::vector<CSlurChunk*>& GetPieces() const { return pieces_; }
    const std::vector<CStemChunk*>& GetMembers() const { return members_; }
    std::uint8_t GetExtendValue() const { return std::uint8_t(extend_ & 0x7F); }
    bool IsExtendOff() const { return (extend_ & kExtendOff) != 0; }
    void SetExtend(std::uint8_t value, bool on);
    void ChangeExtendDuration(CEditTransaction& transaction, std::uint8_t value, bool on) override;
    // Curves the slur over (under) its notes, one line spacing clear of the outer voices.
    void SetPlacement(CEditTransaction& transaction, bool below);
    CStemChunk* GetLastStem() const;
    int CountMemberSlices() const;
    void RemovePiece(CSlurChunk* piece);

private:
    std::vector<CSlurChunk*> pieces_;
    std::vector<CStemChunk*> members_;
    std::int32_t voice_ = -1;
    std::uint8_t extend_ = kExtendDefault;
    std::uint8_t stored_ = 0;
    std::unique_ptr<ly::IMidiPerformanceGroup> group_;
};

// One drawn piece of a tie ("tie~").
class CTieChunk : public CSymbolPiece {
public:
    CTieChunk(std::uint32_t id, CTieChunkData* data);
    ~CTieChunk() override;
    CTieChunkData* GetTie() const;

    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The arc drawn for RECT on a row of line distance UNIT, with the row widths before and
    // after the piece (the other pieces of the tie on that row).
    std::array<CArcChunkData::Point, 4> ComputeCurve(const HitRect& rect, std::int32_t unit,
                                                     std::int32_t before, std::int32_t after) const;
};

// A tie ("tie-") between two note heads; it has no markers.
class CTieChunkData : public CArcChunkData, public ly::INoteLink {
public:
    static constexpr int kBelowProperty = 1;
    // Undo names.
    static constexpr std::int32_t kInsertName = 44050;  // "Insert tie"
    static constexpr std::int32_t kDeleteName = 44052;  // "Delete tie"
    // Reference row of the two notes.
    static constexpr std::size_t kRowNotes = kRowKind;

    explicit CTieChunkData(std::uint32_t id);
    ~CTieChunkData() override;

    // ---- score object
    bool IsMarked() const override;
    void RememberSelection() override;
    void LinkObject(CScoreObject* object) override;
    bool DiscardIfEmpty(ObjectList* removed) override;
    bool IsFlagged() const override;
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer) override;
    void PrepareRefTable() override;

    // ---- long symbol
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override { return first_ && second_; }
    bool IsSaved() const override { return first_ && second_; }
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    // Null without pieces.
    CLongChunk* GetFirstPieceOf() const { return GetFirstPiece(); }
    CLongChunk* GetLastPieceOf() const { return GetLastPiece(); }
    int GetVoice() const override;
    std::int32_t GetProperty(int index) const override;
    void SetProperty(int index, std::int32_t value) override;
    void PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                   std::int32_t offset) override;
    void MoveToAnchorStaff(CEditTransaction& transaction) override;
    bool AssociateAnchor(CScoreObject* anchor) override;
    bool DeassociateAnchor(CScoreObject* anchor) override;

    // ---- note link
    CNoteChunk* GetStartNote() const override { return first_; }
    CNoteChunk* GetEndNote() const override { return second_; }
    void DropNote(CNoteChunk* head) override { DetachNote(head); }
    double GetStartFactor() const { return startFactor_; }
    double GetEndFactor() const { return endFactor_; }

    CNoteChunk* GetFirstNote() const { return first_; }
    CNoteChunk* GetSecondNote() const { return second_; }
    void AttachNote(CNoteChunk* note);
    void SetNote(int index, CNoteChunk* note);
    void DetachNote(CNoteChunk* note);
    bool IsBelow() const { return below_ != 0; }
    bool IsInChain(const CNoteChunk* note, int direction) const;
    const std::vector<CTieChunk*>& GetPieces() const { return pieces_; }
    void RemovePiece(CTieChunk* piece);
    // The curve height of a tie LENGTH long for a staff-line distance A.
    std::int32_t TieHeight(std::int32_t a, std::int32_t length) const;

private:
    CNoteChunk* first_ = nullptr;
    CNoteChunk* second_ = nullptr;
    std::vector<CTieChunk*> pieces_;
    std::uint8_t below_ = 1;
    double startFactor_ = 0.2;
    double endFactor_ = 0.2;
};

inline CSlurChunkData* CSlurChunk::GetSlur() const { return static_cast<CSlurChunkData*>(GetSymbol()); }

inline CTieChunkData* CTieChunk::GetTie() const { return static_cast<CTieChunkData*>(GetSymbol()); }

// Records a new slur from START at STARTPOSITION to END at ENDPOSITION; null when it could not
// be made.
CSlurChunkData* CreateSlur(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                           CMeasure* end, std::int32_t endPosition);
