#pragma once
// The curved spanning symbols: the slur, which runs between a start and an end marker over the
// chords between them, and the tie, which joins two note heads of one pitch. Both keep their
// curve as a cubic Bezier of four points.
#include <array>
#include <cstdint>
#include <vector>

#include "symbols/long_chunk.h"
#include "symbols/spans.h"

class CNoteChunk;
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

    const Point& GetPoint(int index) const { return points_[std::size_t(index & 3)]; }
    void SetPoint(int index, std::int32_t x, std::int32_t y);
    // Undoable edits of the curve.
    void ChangePoint(CEditTransaction& transaction, int index, std::int32_t x, std::int32_t y);
    std::int32_t GetEndHeight(bool start) const;
    void ChangeEndHeight(CEditTransaction& transaction, bool start, std::int32_t y);
    void SetCurveDirection(CEditTransaction& transaction, bool up);
    void AdjustCurvature(CEditTransaction& transaction);

protected:
    std::array<Point, 4> points_{};
};

// One drawn piece of a slur ("slu~").
class CSlurChunk : public CLongChunk {
public:
    CSlurChunk(std::uint32_t id, CSlurChunkData* data);
    ~CSlurChunk() override;
    CSlurChunkData* GetSlur() const { return data_; }
    void ClearData() { data_ = nullptr; }

private:
    CSlurChunkData* data_ = nullptr;
};

// A slur ("slu-"): its member chords sound longer by the extend percentage.
class CSlurChunkData : public CArcChunkData, public ly::ISpanMembers {
public:
    static constexpr std::int32_t kExtendSetting = 1027;
    static constexpr std::uint8_t kExtendOff = 0x80;

    explicit CSlurChunkData(std::uint32_t id);
    ~CSlurChunkData() override;

    const std::vector<CSlurChunk*>& GetPieces() const { return pieces_; }
    const std::vector<CStemChunk*>& GetMembers() const { return members_; }
    std::uint8_t GetExtendValue() const { return std::uint8_t(extend_ & 0x7F); }
    bool IsExtendOff() const { return (extend_ & kExtendOff) != 0; }
    void SetExtend(std::uint8_t value, bool on);
    void ChangeExtendDuration(CEditTransaction& transaction, std::uint8_t value, bool on);
    // Curves the slur over (under) its notes, one line spacing clear of the outer voices.
    void SetPlacement(CEditTransaction& transaction, bool below);
    CStemChunk* GetLastStem() const;
    int CountMemberSlices() const;
    void RemovePiece(CSlurChunk* piece);

private:
    std::vector<CSlurChunk*> pieces_;
    std::vector<CStemChunk*> members_;
    std::int32_t voice_ = -1;
    std::uint8_t extend_ = 25;
    std::uint8_t stored_ = 0;
};

// One drawn piece of a tie ("tie~").
class CTieChunk : public CLongChunk {
public:
    CTieChunk(std::uint32_t id, CTieChunkData* data);
    ~CTieChunk() override;
    CTieChunkData* GetTie() const { return data_; }
    void ClearData() { data_ = nullptr; }

private:
    CTieChunkData* data_ = nullptr;
};

// A tie ("tie-") between two note heads; it has no markers.
class CTieChunkData : public CArcChunkData, public ly::INoteLink {
public:
    explicit CTieChunkData(std::uint32_t id);
    ~CTieChunkData() override;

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

// Records a new slur from START at STARTPOSITION to END at ENDPOSITION; null when it could not
// be made.
CSlurChunkData* CreateSlur(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                           CMeasure* end, std::int32_t endPosition);
