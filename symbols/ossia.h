#pragma once
// The ossia: the sections of an ossia staff in which the staff is shown, from an "oss[" to an
// "oss]" marker, with one piece in every measure it spans. It draws nothing; the staff row shows
// what lies inside its pieces.
#include <cstdint>
#include <vector>

#include "symbols/long_chunk.h"

class COssiaChunkData;

// One ossia piece ("oss~").
class COssiaChunk : public CSelectingPiece {
public:
    COssiaChunk(std::uint32_t id, COssiaChunkData* data);
    ~COssiaChunk() override;

    COssiaChunkData* GetOssia() const;
    std::int32_t GetBasePitch() const override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                       std::vector<std::int32_t>& list) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
};

class COssiaChunkData : public CLongChunkData {
public:
    // The fixed base pitch, and the rectangle's extent one step either side of it.
    static constexpr std::int32_t kBasePitch = 0x8800400;
    static constexpr std::int32_t kRectTop = 0x8800300;
    static constexpr std::int32_t kRectBottom = 0x8800500;
    // Markers this near a bar's edge snap to it.
    static constexpr std::int32_t kSnapLow = 1638;
    static constexpr std::int32_t kSnapHigh = 31130;
    static constexpr std::int32_t kBarStart = 0;
    static constexpr std::int32_t kBarLast = 0x7FFF;

    explicit COssiaChunkData(std::uint32_t id);
    ~COssiaChunkData() override;

    std::int32_t GetOssiaValue() const override;
    void RebuildPieces() override;
    void LayOutPieces() override;
    bool IsComplete() const override { return true; }
    void AttachEnd(CLongChunkEnd* marker) override;
    void DetachEnd(CLongChunkEnd* marker) override;
    bool Delete(CEditTransaction& transaction) override;
    void CollectPieces(ObjectList& list) const override;
    CLongChunk* GetFirstPiece() const override;
    CLongChunk* GetLastPiece() const override;
    void NormaliseEnds(CEditTransaction& transaction) override;
    bool HasBasePitch() const override { return true; }
    std::int32_t GetBasePitch() const override { return kBasePitch; }
    void SetBasePitch(std::int32_t value) override {}
    void ChangeBasePitch(CEditTransaction& transaction, std::int32_t basePitch) override {}
    void CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) override {}
    void PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                   std::int32_t offset) override;

    const std::vector<COssiaChunk*>& GetPieces() const { return pieces_; }
    // A piece leaves the list (its destructor).
    void RemovePiece(COssiaChunk* piece);

private:
    std::vector<COssiaChunk*> pieces_;
};

// Records a new ossia from START at STARTPOSITION to END at ENDPOSITION on the start measure's
// staff; answers it, null when it could not be made.
COssiaChunkData* CreateOssia(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                             CMeasure* end, std::int32_t endPosition);
