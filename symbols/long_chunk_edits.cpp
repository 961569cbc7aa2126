// The marker edits of spanning symbols: moving a marker, following the anchors to another staff,
// and the paste of the kinds with markers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "drawing/line_staff.h"
#include "midi/model/midimeasure.h"
#include "operations/edit_transaction.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/paste_map.h"
#include "score/staff.h"
#include "symbols/long_chunk.h"
#include "symbols/long_ops.h"

namespace {

constexpr std::int32_t kBarEnd = CMeasureChunk::kBarEnd;

CStaff* StaffOf(const CMeasureChunk* chunk) {
    const CMeasure* measure = chunk ? chunk->GetMeasure() : nullptr;
    return measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
}

// Whether MEASURE lies after (AFTER) or before ANCHOR's measure in their staff.
bool LiesBeyond(const CMeasure* measure, const CMeasureChunk* anchor, bool after) {
    const CMeasure* own = anchor ? anchor->GetMeasure() : nullptr;
    if (!measure || !own || measure->GetStaff() != own->GetStaff()) return false;
    const int at = measure->GetIndexInStaff();
    const int limit = own->GetIndexInStaff();
    return after ? at > limit : at < limit;
}

// The offset at which the measure SOURCEID was pasted into the measure that took its position
// 0: a measure copy that moved on into the next measure registered that one at the bar's end
// minus its offset. OFFSET when it did not.
std::int32_t PastedOffset(const CPasteAssociationsMap& map, std::uint32_t sourceId, std::int32_t offset) {
    const auto& measures = map.GetMeasures();
    const auto it = measures.find(sourceId);
    if (it == measures.end()) return offset;
    for (const auto& [position, target] : it->second)
        if (position > 0 && target) return kBarEnd - position;
    return offset;
}

}  // namespace

namespace ly {

// Where the source position POSITION of MARKER's measure went in a paste with OFFSET: counted
// from the measure that took the source measure's position 0, one measure on per bar of
// excess. Null when that measure was not pasted or the walk leaves the staff.
CMeasure* PastedMarkerPlace(const CPasteAssociationsMap& map, const CMeasureChunk& marker,
                            std::int32_t offset, std::int32_t& position) {
    const CMeasure* source = marker.GetMeasure();
    if (!source) return nullptr;
    CMeasure* measure = map.FindMeasure(source->GetObjectId(), 0);
    std::int64_t p = std::int64_t(PastedOffset(map, source->GetObjectId(), offset)) + marker.GetPosition();
    while (measure && p > kBarEnd) {
        measure = measure->GetNextInStaff();
        p -= kBarEnd;
    }
    position = std::int32_t(std::clamp<std::int64_t>(p, std::numeric_limits<std::int32_t>::min(), kBarEnd));
    return measure;
}

}  // namespace ly

// ---------------------------------------------------------------- moving a marker

void CLongChunkEnd::MoveToRowX(std::int32_t x, LineStaff& row, CEditTransaction& transaction) {
    CMeasure* measure = GetMeasure();
    std::int32_t offset = 0;
    // X is relative to the row; the row measures in line coordinates.
    const std::int64_t lineX = std::int64_t(x) + row.GetLeftX();
    if (!measure || lineX < std::numeric_limits<std::int32_t>::min() ||
        lineX > std::numeric_limits<std::int32_t>::max() ||
        !row.OffsetOfMeasure(measure, std::int32_t(lineX), offset))
        return;
    const std::int32_t width = measure->GetContentWidth();
    double exact = 0.0;
    if (width > 0) exact = (double(offset) - measure->GetContentLeft()) / double(width) * double(kBarEnd);
    exact = std::clamp(exact, double(std::numeric_limits<std::int32_t>::min()),
                       double(std::numeric_limits<std::int32_t>::max()));
    MoveToPosition(row, std::int32_t(std::trunc(exact)), transaction);
    if (CLongChunkData* data = GetData()) {
        data->RebuildPieces();
        data->LayOutPieces();
    }
    if (CMeasure* now = GetMeasure())
        if (auto* midi = dynamic_cast<CMidiMeasure*>(now->GetMidiMeasure())) midi->FlushUpdates(true);
}

void CLongChunkEnd::MoveToPosition(LineStaff& row, std::int32_t position, CEditTransaction& transaction) {
    CMeasure* measure = GetMeasure();
    if (!measure) return;
    CLongChunkData* data = GetData();
    const bool start = data && IsStartMarker();
    const bool end = data && IsEndMarker();
    const std::vector<CMeasure*>& rowMeasures = row.GetMeasures();
    const bool firstOfRow = !rowMeasures.empty() && rowMeasures.front() == measure;
    const bool lastOfRow = !rowMeasures.empty() && rowMeasures.back() == measure;
    // Into a neighbouring measure, one at most; a start marker never passes its end anchor's
    // measure and an end marker never its start anchor's.
    auto changeMeasure = [&](CMeasure* into) {
        transaction.Add(std::make_unique<COpMeasureChunkChangeMeasure>(this, into));
        if (!into->IsShown()) into->SetVisible(transaction, true);
    };
    std::int64_t p = position;
    if (p < 0 && !firstOfRow) {
        CMeasure* previous = measure->GetPrevInStaff();
        if (!previous) {
            p = 0;
        } else if (!(end && LiesBeyond(previous, data->GetStartAnchor(), false))) {
            changeMeasure(previous);
            p &= 0x7FFF;
        }
    } else if (p > kBarEnd && !lastOfRow) {
        CMeasure* next = measure->GetNextInStaff();
        if (!next) {
            p = kBarEnd;
        } else if (!(start && LiesBeyond(next, data->GetEndAnchor(), true))) {
            changeMeasure(next);
            p -= ((p - (kBarEnd + 1)) & -std::int64_t(kBarEnd)) + kBarEnd;
        }
    }
    // Inside one measure the start stays before the end.
    if (start) {
        const CMeasureChunk* other = data->GetEndAnchor();
        if (other && other->GetMeasure() == GetMeasure() && other->GetPosition() < p)
            p = std::int64_t(other->GetPosition()) - 1;
    } else if (end) {
        const CMeasureChunk* other = data->GetStartAnchor();
        if (other && other->GetMeasure() == GetMeasure() && other->GetPosition() > p)
            p = std::int64_t(other->GetPosition()) + 1;
    }
    transaction.Add(std::make_unique<COpMeasureChunkMove>(this, std::int32_t(p)));
    if (data) data->NormaliseEnds(transaction);
}

// ---------------------------------------------------------------- following the anchors

CLongChunkData* CLongChunkData::PasteJoiningAnchors(CStaff& staff, CEditTransaction& transaction,
                                                    CPasteAssociationsMap& map,
                                                    std::initializer_list<CScoreObject*> anchors) {
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(&staff, GetTypeTag(), id, 0));
    auto* copy = dynamic_cast<CLongChunkData*>(staff.FindLongChunkById(id));
    if (!copy) return nullptr;
    for (CScoreObject* anchor : anchors) {
        if (!anchor) continue;
        CScoreObject* pasted = map.FindPastedObject(anchor->GetObjectId());
        if (pasted && pasted->GetTypeTag() == anchor->GetTypeTag())
            transaction.Add(std::make_unique<COpLongChunkAssociate>(copy, pasted));
    }
    if (flagged_ != copy->flagged_) copy->Hide(transaction, flagged_ != 0);
    return copy;
}

void CLongChunkData::FollowAnchorStaves(CEditTransaction& transaction, CStaff* a, CStaff* b) {
    if (a && a == b) {
        if (a != GetStaff()) transaction.Add(std::make_unique<COpLongChunkChangeStaff>(this, a));
        return;
    }
    Delete(transaction);
}

void CLongChunkData::MoveToAnchorStaff(CEditTransaction& transaction) {
    CMeasureChunk* start = GetStartAnchor();
    CMeasureChunk* end = GetEndAnchor();
    if (!start || !end) return;
    CStaff* staff = StaffOf(start);
    if (staff && staff == StaffOf(end)) {
        if (staff == GetStaff()) return;
        // The symbol is made again in the anchors' staff, with ids of its own.
        const std::uint32_t id = transaction.NextObjectId();
        transaction.Add(std::make_unique<COpLongChunkCreate>(staff, GetTypeTag(), id, GetKind()));
        if (auto* copy = dynamic_cast<CLongChunkData*>(staff->FindLongChunkById(id))) {
            for (CMeasureChunk* anchor : {start, end})
                transaction.Add(std::make_unique<COpLongChunkEndCreate>(
                    copy, anchor->GetMeasure(), anchor->GetTypeTag(), transaction.NextObjectId(),
                    anchor->GetPosition()));
            copy->CopyPropertiesFrom(transaction, *this);
        }
    }
    Delete(transaction);
}

// ---------------------------------------------------------------- paste

CLongChunkData* CLongChunkData::PasteWithMarkers(CStaff& staff, CEditTransaction& transaction,
                                                 CPasteAssociationsMap& map, std::int32_t offset,
                                                 bool inOrder) {
    auto* start = dynamic_cast<CLongChunkEnd*>(GetStartAnchor());
    auto* end = dynamic_cast<CLongChunkEnd*>(GetEndAnchor());
    if (!start || !end) return nullptr;
    // Where the markers go, before anything is made: a copy needs both.
    std::int32_t p1 = 0, p2 = 0;
    CMeasure* m1 = ly::PastedMarkerPlace(map, *start, offset, p1);
    CMeasure* m2 = ly::PastedMarkerPlace(map, *end, offset, p2);
    if (!m1 || !m2) return nullptr;
    if (m1 == m2 && p2 < p1) p2 = kBarEnd;
    if (inOrder && m2->GetIndexInStaff() < m1->GetIndexInStaff()) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(&staff, GetTypeTag(), id, GetKind()));
    auto* copy = dynamic_cast<CLongChunkData*>(staff.FindLongChunkById(id));
    if (!copy) return nullptr;
    transaction.Add(std::make_unique<COpLongChunkEndCreate>(copy, m1, start->GetTypeTag(),
                                                            transaction.NextObjectId(), p1));
    transaction.Add(
        std::make_unique<COpLongChunkEndCreate>(copy, m2, end->GetTypeTag(), transaction.NextObjectId(), p2));
    if (flagged_ != copy->flagged_) copy->Hide(transaction, flagged_ != 0);
    return copy;
}

void CLongChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                               std::int32_t offset) {
    if (CLongChunkData* copy = PasteWithMarkers(staff, transaction, map, offset, false))
        copy->CopyPropertiesFrom(transaction, *this);
}

void CLongChunkData::PasteInto(CStaff& target, CEditTransaction& transaction, CPasteAssociationsMap& map,
                               int barIndex, std::int32_t argument) {
    // The measures pasted before say where the markers go; the argument is the paste's offset
    // in the bar, and the bar index is not needed.
    PasteCopy(target, transaction, map, argument);
}
