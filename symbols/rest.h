#pragma once
// A rest in a voice slot of a slice: a duration with a vertical position.
#include <cstdint>
#include <vector>

#include "symbols/duration.h"

class CRestChunk : public CDurationChunk {
public:
    // The middle line of the own staff.
    static constexpr std::int32_t kDefaultPosition = 0x88004;
    // Hit parts of the fermata zones.
    static constexpr std::uint32_t kZoneAbove = 0x200;
    static constexpr std::uint32_t kZoneBelow = 0x400;
    // Undo names.
    static constexpr std::int32_t kDeleteArticulationName = 44042;  // "Delete articulation"
    static constexpr std::int32_t kDeleteRestName = 44047;          // "Delete rest"

    struct Extent {
        std::int32_t top, bottom, width;
    };
    // Extent in steps about the position, and width in quarters of a head, by duration type.
    static Extent ExtentOf(int type);

    CRestChunk(std::uint32_t id, int durationType, int dots);

    std::int32_t GetRestPosition() const { return position_; }
    // Where the dots stand: one step above the position, three for a 32nd and shorter.
    std::int32_t DotStep() const;
    // How far right of the rest its dots begin, for a staff spacing.
    static std::int32_t DotOffset(int type, std::int32_t spacing);
    // Stores the position and recomputes the slice's columns.
    void SetBasePitch(std::int32_t position);
    void ChangeBasePitch(CEditTransaction& transaction, std::int32_t position);
    void MoveVertically(CEditTransaction& transaction, std::int32_t steps, int staffShift) override;

    // ---------------------------------------------------------------- duration
    void ShowWithDependents() override { Show(); }
    std::int32_t GetAccidentalExtent() const override { return 0; }
    std::int32_t GetWidth() const override;
    std::int32_t GetTopY(int argument = 0) const override;
    std::int32_t GetBottomY(int argument = 0) const override;
    std::int32_t GetHighestStep() const override { return position_; }
    std::int32_t GetLowestStep() const override { return position_; }
    bool IsOnStaffAbove() const override;
    bool IsOnStaffBelow() const override;
    bool IsOnOwnStaff() const override;
    std::int32_t GetLastHeadPos() const override { return position_ << 8; }
    std::int32_t GetFirstHeadPos() const override { return position_ << 8; }
    void BuildHitRects(HitRectPool& pool, std::int32_t unit, std::int32_t x,
                       std::vector<std::int32_t>& list) override;

    // ---------------------------------------------------------------- chunk
    int GetToolId() const override;
    int GetModifierToolId1() const override;
    bool AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const override;
    void Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) override;
    void AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) override;
    void DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                CEditTransaction& transaction) override;
    bool Delete(CEditTransaction& transaction) override;
    CDurationChunk* PasteCopy(CVerticalEventChunk& slice, int slot, CEditTransaction& transaction,
                              CPasteAssociationsMap& map, const PasteOptions* options) override;
    // The delete of a hit on a fermata zone: the fermata goes, the rest stays.
    void DeleteFermata(CEditTransaction& transaction);

    // ---------------------------------------------------------------- records
    void LoadBody(RecordReader& reader) override;
    void SaveBody(RecordWriter& writer, bool selection) override;

private:
    std::int32_t position_ = kDefaultPosition;
};
