/*
 * Implements the rest symbol: its size, vertical position, response to tools, editing, copying and
 * storage. Edits pass through ChangeBasePitch and the inherited Change methods, which take the
 * caller's transaction. The position holds the staff-bit selectors as well as the step, so one
 * value gives both the height and the staff the rest is on.
 */
#include "symbols/rest.h"

#include "operations/edit_transaction.h"
#include "score/paste_map.h"
#include "symbols/duration_ops.h"
#include "symbols/pitch.h"
#include "symbols/slice.h"

CRestChunk::CRestChunk(std::uint32_t id, int durationType, int dots)
    : CDurationChunk(tags::kRest, id, durationType, dots) {}

CRestChunk::Extent CRestChunk::ExtentOf(int type) {
    // Each entry is width, top and bottom, indexed by type - 1. A quarter (type 4) gives {3, -2,
    // 4}; GetTopY and GetBottomY multiply the last two by 256, giving -512 and 1024.
    static constexpr Extent kExtents[9] = {{2, -2, 6}, {2, 0, 8},  {2, 0, 8},  {3, -2, 4}, {2, -2, 4},
                                           {2, -3, 4}, {4, -3, 6}, {4, -3, 6}, {4, -5, 6}};
    return IsValidType(type) ? kExtents[type - 1] : Extent{2, -2, 2};
}

void CRestChunk::SetBasePitch(std::int32_t position) {
    position_ = position;
    // The slice's stem extents depend on the rest's position, so they are computed again after
    // each move. A rest outside a slice just keeps the value.
    if (CVerticalEventChunk* slice = GetSlice()) slice->RecomputeStemExtents();
}

void CRestChunk::ChangeBasePitch(CEditTransaction& transaction, std::int32_t position) {
    // Without an undo list the position is set at once; otherwise the move is recorded as an
    // operation under its own edit name.
    if (!transaction.HasUndoList()) {
        SetBasePitch(position);
        return;
    }
    ly::EditScope scope(transaction, kChangeRestName);
    transaction.Add(std::make_unique<COpRestBasePitch>(this, position));
}

void CRestChunk::MoveVertically(CEditTransaction& transaction, std::int32_t steps, int staffShift) {
    // STEPS is relative and is added to the whole position, staff bits included. STAFFSHIFT has no
    // effect on a rest.
    ChangeBasePitch(transaction, position_ + steps);
}

std::int32_t CRestChunk::GetWidth() const { return ExtentOf(durationType_).width + GetXOffset(); }

std::int32_t CRestChunk::GetTopY(int) const {
    return ly::StepY(position_, ExtentOf(durationType_).top * 256);
}

std::int32_t CRestChunk::GetBottomY(int) const {
    return ly::StepY(position_, ExtentOf(durationType_).bottom * 256);
}

bool CRestChunk::IsOnStaffAbove() const { return (position_ & ly::kStaffBitsMask) == ly::kStaffAboveBit; }

bool CRestChunk::IsOnStaffBelow() const { return (position_ & ly::kStaffBitsMask) == ly::kStaffBelowBit; }

bool CRestChunk::IsOnOwnStaff() const { return (position_ & ly::kStaffBitsMask) == ly::kOwnStaffBit; }

int CRestChunk::GetToolId() const {
    // A rest of a type outside 1 to 9 answers the quarter rest, never a note tool.
    return IsValidType(durationType_) ? 16422 + durationType_ - 1 : 16425;
}

int CRestChunk::GetModifierToolId1() const {
    if (dots_ == 2) return 16433;
    return dots_ > 0 ? 16432 : 0;
}

bool CRestChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    const bool restTool = tool >= 16422 && tool <= 16430;
    const bool dotTool = tool == 16432 || tool == 16433;
    // These bits override all the rules below, whatever the tool. After them 0x10 is tested before
    // 0x40, and its branch always returns, so 0x40 counts only when 0x10 is clear.
    if ((extra & ly::kToolForce) || (mode & (0x100 | 0x400 | 0x100000))) return true;
    if (mode & 0x10) {
        if (tool == 0 && (mode & 0x10000)) return true;
        // A rest tool must change something: a quarter rest refuses 16425 but takes 16426.
        if (restTool) return tool != GetToolId();
        if (dotTool) return dots_ < kMaxDots;
        if (tool == 16439) return true;
        return (tool >= 16498 && tool <= 16503) || tool == 16561;
    }
    if (mode & 0x40) {
        if (restTool || tool == 0) return true;
        // In this mode dot and fermata tools apply only to a rest that already has dots or a
        // fermata.
        if (dotTool) return dots_ > 0;
        if (tool == 16439) return GetFermata() != 0;
    }
    return false;
}

void CRestChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                        CEditTransaction& transaction) {
    if (drag.kind != 6) return;
    // VALUE counts 256ths of a step, and the division drops the fraction: 1000 gives 3.
    ChangeBasePitch(transaction, value / 256);
}

bool CRestChunk::Delete(CEditTransaction& transaction) {
    if (!transaction.HasUndoList()) {
        DetachFromSlice(true);
        return true;
    }
    ly::EditScope scope(transaction, kDeleteRestName);
    // The values first, so that undo brings the rest back as it was.
    ChangeParam(transaction, kParamDots, 0);
    ChangeParam(transaction, kParamVoice, 0);
    ChangeParam(transaction, kParamFermata, 0);
    ChangeParam(transaction, kParamFermataTempo, kDefaultFermataTempo);
    ChangeVisibility(transaction, false);
    ChangeBasePitch(transaction, kDefaultPosition);
    // A permanent voice of -1 means none is set, so there is nothing to record then.
    if (GetPermanentVoice() != -1)
        transaction.Add(std::make_unique<COpDurationChunkPermanentVoice>(this, -1));
    // The removal is recorded last, so the changes above act on a rest that is still in its slice.
    transaction.Add(std::make_unique<COpStemDel>(this));
    return true;
}

CDurationChunk* CRestChunk::PasteCopy(CVerticalEventChunk& slice, int slot, CEditTransaction& transaction,
                                      CPasteAssociationsMap& map, const PasteOptions* options) {
    ly::EditScope scope(transaction, 0);
    CRestChunk* copy = InsertRestChunk(transaction, &slice, slot, durationType_);
    if (!copy) return nullptr;
    // Mapping the old id to the copy lets other pasted objects that refer to this rest find its
    // counterpart. A failed insertion returns earlier and leaves the map untouched.
    map.MapToPastedObject(GetObjectId(), copy);
    copy->ChangeParam(transaction, kParamDots, dots_);
    copy->ChangeParam(transaction, kParamVoice, GetVoiceNumber());
    copy->ChangeParam(transaction, kParamFermata, GetFermata());
    copy->ChangeParam(transaction, kParamFermataTempo, GetFermataTempo());
    copy->ChangeBasePitch(transaction, position_);
    CopyVoiceStateTo(*copy, transaction);
    return copy;
}

void CRestChunk::DeleteFermata(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, kDeleteArticulationName);
    ChangeFermata(transaction, 0);
}

void CRestChunk::LoadBody(RecordReader& reader) {
    CDurationChunk::LoadBody(reader);
    // The position follows the base class's data, in the same order and four-byte width that
    // SaveBody writes; changing one side alone would misread the record.
    position_ = reader.ReadS32();
}

void CRestChunk::SaveBody(RecordWriter& writer, bool selection) {
    CDurationChunk::SaveBody(writer, selection);
    writer.WriteBE(std::uint32_t(position_), 4);
}
