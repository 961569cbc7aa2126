/*
 * Keeps a span between two markers on a staff, split into pieces that can be hit and dragged. The
 * logical object lists its pieces by pointer: a rebuild refreshes that list from the markers and
 * then lays the pieces out, while a piece's destructor takes it off the list again. Changes to the
 * markers and the deletion run through a CEditTransaction, and the shared long-symbol helpers do
 * much of the work.
 */
#include "symbols/ossia.h"

#include <algorithm>

#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "platform/numbers.h"
#include "score/measure.h"
#include "score/staff.h"
#include "symbols/long_ops.h"

namespace {

// Edit-mode bit 8 selects symbols like the ossia.
constexpr std::uint32_t kOssiaEditMode = 0x100;

using ly::ClampToInt32;

}  // namespace

// ---------------------------------------------------------------- piece

COssiaChunk::COssiaChunk(std::uint32_t id, COssiaChunkData* data)
    : CSelectingPiece(tags::kOssiaPiece, id, data) {}

COssiaChunk::~COssiaChunk() {
    if (COssiaChunkData* ossia = GetOssia()) ossia->RemovePiece(this);
}

COssiaChunkData* COssiaChunk::GetOssia() const { return static_cast<COssiaChunkData*>(GetSymbol()); }

std::int32_t COssiaChunk::GetBasePitch() const { return COssiaChunkData::kBasePitch; }

bool COssiaChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // The force flag is tested first, so it refuses even when the mode bit is set; the tool number
    // plays no part.
    if (extra & ly::kToolForce) return false;
    return (mode & kOssiaEditMode) != 0;
}

void COssiaChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                std::vector<std::int32_t>& list) {
    // The sum is made in 64 bits and then clamped, so a piece far to the right cannot wrap round
    // to a negative edge.
    const std::int32_t left = ClampToInt32(std::int64_t(x) + GetXStart());
    const std::int32_t right = ClampToInt32(std::int64_t(x) + GetXEnd());
    const std::int32_t i = pool.Take();
    pool[i].Set(this, left, COssiaChunkData::kRectTop, right, COssiaChunkData::kRectBottom, left);
    list.push_back(i);
}

void COssiaChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (COssiaChunkData* ossia = GetOssia()) AddLongPieceHandles(*this, *ossia, pool, list, rect);
}

// ---------------------------------------------------------------- logical object

COssiaChunkData::COssiaChunkData(std::uint32_t id) : CLongChunkData(tags::kOssiaData, id) {}

COssiaChunkData::~COssiaChunkData() { DestroySymbolPieces(pieces_); }

std::int32_t COssiaChunkData::GetOssiaValue() const {
    // Not 0: a row tells an ossia section from none by it.
    return GetObjectId() != 0 ? std::int32_t(GetObjectId()) : 1;
}

void COssiaChunkData::RemovePiece(COssiaChunk* piece) {
    // A piece that is not listed leaves the list as it is.
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

void COssiaChunkData::RebuildPieces() {
    ly::RebuildPiecesBetweenMarkers<COssiaChunk>(*this, pieces_);
    // Layout comes second because it works on the list the rebuild has just changed.
    LayOutPieces();
}

void COssiaChunkData::LayOutPieces() {
    const CMeasureChunk* start = GetStartAnchor();
    const CMeasureChunk* end = GetEndAnchor();
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    // The two flags tell whether a marker stands inside its bar: a start at 0 gives false and one
    // at 5000 true, and an end at 0x7FFF gives false. A missing marker also gives false.
    ly::LayOutPieceList(pieces, start, end, start && start->GetPosition() != kBarStart,
                        end && end->GetPosition() != kBarLast);
}

void COssiaChunkData::AttachEnd(CLongChunkEnd* marker) {
    AttachOwnEnd(marker, tags::kOssiaStart, tags::kOssiaEnd);
}

void COssiaChunkData::DetachEnd(CLongChunkEnd* marker) { DetachOwnEnd(marker); }

bool COssiaChunkData::Delete(CEditTransaction& transaction) {
    // The hidden flag, which the file keeps, comes back with an undone deletion.
    return DeleteLongSymbol(transaction, *this, 0,
                            [&] { transaction.Add(std::make_unique<COpHideLongChunk>(this, false)); });
}

void COssiaChunkData::CollectPieces(ObjectList& list) const {
    for (COssiaChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* COssiaChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* COssiaChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

void COssiaChunkData::NormaliseEnds(CEditTransaction& transaction) {
    CMeasureChunk* start = GetStartAnchor();
    CMeasureChunk* end = GetEndAnchor();
    for (CMeasureChunk* marker : {start, end}) {
        if (!marker) continue;
        const std::int32_t p = marker->GetPosition();
        // Both limits are exclusive: 1637 snaps to 0 while 1638 stays, and 31131 snaps to 32767
        // while 31130 stays.
        if (p < kSnapLow && p != kBarStart)
            marker->MoveTo(transaction, kBarStart);
        else if (p > kSnapHigh && p != kBarLast)
            marker->MoveTo(transaction, kBarLast);
    }
    // The order is checked only for two markers in the same measure, and with the positions they
    // have after the snap.
    if (!start || !end || !start->GetMeasure() || start->GetMeasure() != end->GetMeasure()) return;
    const std::int32_t s = start->GetPosition();
    const std::int32_t e = end->GetPosition();
    if (s < e) return;
    // Equal or reversed markers trade places with one unit added on either side: a start at 20000
    // and an end at 12000 become 11999 and 20001. Both positions were read before the first move,
    // so the second does not depend on it.
    start->MoveTo(transaction, e - 1);
    end->MoveTo(transaction, s + 1);
}

void COssiaChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                                std::int32_t offset) {
    CLongChunkData::PasteCopy(staff, transaction, map, offset);
}

// ---------------------------------------------------------------- creation

COssiaChunkData* CreateOssia(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                             CMeasure* end, std::int32_t endPosition) {
    return dynamic_cast<COssiaChunkData*>(
        CreateMarkedSymbol(transaction, tags::kOssiaData, 0, start, startPosition, end, endPosition));
}
