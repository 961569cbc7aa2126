#include "symbols/long_chunk.h"

#include <algorithm>

#include "drawing/hit_rects.h"
#include "midi/model/miditrack.h"
#include "operations/edit_transaction.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/performance_seams.h"
#include "score/staff.h"
#include "symbols/long_ops.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

constexpr std::int32_t kVisibilityStringId = 44115;  // "Change chunk visibility"

// The tag's last character: '-' logical object, '~' piece, '[' start, ']' end marker.
char TagSuffix(TypeTag tag) { return char(tag & 0xFF); }

// The stem of a tag with the suffix replaced.
TypeTag WithSuffix(TypeTag tag, char suffix) { return (tag & 0xFFFFFF00u) | std::uint8_t(suffix); }

}  // namespace

// ---------------------------------------------------------------- logical object

CLongChunkData::CLongChunkData(TypeTag tag, std::uint32_t id) : CScoreObject(tag, id) {}

CLongChunkData::~CLongChunkData() {
    // A marker that still names this object forgets it.
    for (CMeasureChunk* anchor : {start_, end_})
        if (auto* marker = dynamic_cast<CLongChunkEnd*>(anchor); marker && marker->GetData() == this)
            marker->SetData(nullptr);
    start_ = nullptr;
    end_ = nullptr;
}

void CLongChunkData::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    if (start_) start_->SetMarked(marked);
    if (end_) end_->SetMarked(marked);
}

void CLongChunkData::RememberSelection() {
    marked_ = false;
    bool chosen = IsSelected();
    for (CMeasureChunk* anchor : {start_, end_}) {
        if (!anchor) continue;
        if (anchor->IsMarked()) chosen = true;
        if (CMeasure* measure = anchor->GetMeasure(); measure && measure->IsWholeSelected()) chosen = true;
    }
    if (!chosen) return;
    if (start_) start_->SetMarked(true);
    if (end_) end_->SetMarked(true);
    if (start_ || end_) marked_ = true;
}

void CLongChunkData::EnsureRefRows() {
    if (references_.size() < kRowCount) references_.resize(kRowCount);
    if (references_[kRowStaff].empty()) references_[kRowStaff].resize(1, 0);
    if (references_[kRowAnchors].size() < 2) references_[kRowAnchors].resize(2, 0);
}

void CLongChunkData::PrepareRefTable() {
    references_.assign(kRowCount, {});
    references_[kRowStaff].assign(1, 0);
    references_[kRowAnchors].assign(2, 0);
}

void CLongChunkData::LoadBody(RecordReader& reader) {
    PrepareRefTable();
    references_[kRowStaff][0] = reader.ReadU32();
    references_[kRowAnchors][0] = reader.ReadU32();
    references_[kRowAnchors][1] = reader.ReadU32();
    flagged_ = reader.ReadU8() != 0 ? 1 : 0;
}

void CLongChunkData::SaveBody(RecordWriter& writer) {
    writer.WriteBE(staff_ ? staff_->GetObjectId() : 0, 4);
    writer.WriteBE(start_ ? start_->GetObjectId() : 0, 4);
    writer.WriteBE(end_ ? end_->GetObjectId() : 0, 4);
    writer.WriteBE(flagged_ ? 1 : 0, 1);
}

void CLongChunkData::SaveRecord(RecordWriter& writer, bool selection) {
    writer.BeginRecord(GetTypeTag(), GetObjectId());
    SaveBody(writer);
    writer.EndRecord();
}

void CLongChunkData::LinkObject(CScoreObject* object) {
    if (!object || references_.size() < kRowCount) return;
    const std::uint32_t id = object->GetObjectId();
    if (object->GetTypeTag() == tags::kStaff && !references_[kRowStaff].empty() &&
        references_[kRowStaff][0] == id) {
        // The staff takes the object through its own list; this only names it.
        if (auto* staff = dynamic_cast<CStaff*>(object); staff && !staff_) staff_ = staff;
        return;
    }
    auto* marker = dynamic_cast<CLongChunkEnd*>(object);
    if (!marker || references_[kRowAnchors].size() < 2) return;
    // Only a marker of this kind that names this object back.
    if (marker->GetDataRefId() != GetObjectId()) return;
    const TypeTag tag = object->GetTypeTag();
    if ((tag == WithSuffix(GetTypeTag(), '[') && references_[kRowAnchors][0] == id) ||
        (tag == WithSuffix(GetTypeTag(), ']') && references_[kRowAnchors][1] == id))
        AttachEnd(marker);
}

bool CLongChunkData::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    // A row naming the wrong kind of object does not link (LinkObject checks the kinds); the
    // file still loads.
    return true;
}

bool CLongChunkData::CheckLinks(const IdMap& map) const { return true; }

bool CLongChunkData::DiscardIfEmpty(ObjectList* removed) {
    if (staff_) {
        const auto& held = staff_->GetLongChunks();
        if (std::find(held.begin(), held.end(), this) != held.end()) return false;
    }
    staff_ = nullptr;
    Destroy(removed);
    return true;
}

void CLongChunkData::AttachOwnEnd(CLongChunkEnd* marker, TypeTag start, TypeTag end) {
    if (!marker) return;
    const TypeTag tag = marker->GetTypeTag();
    if (tag != start && tag != end) return;
    CMeasureChunk* old = tag == start ? start_ : end_;
    if (auto* replaced = dynamic_cast<CLongChunkEnd*>(old);
        replaced && replaced != marker && replaced->GetData() == this)
        replaced->SetData(nullptr);
    if (CLongChunkData* former = marker->GetData(); former && former != this) former->DetachEnd(marker);
    (tag == start ? start_ : end_) = marker;
    marker->SetData(this);
}

void CLongChunkData::DetachOwnEnd(CLongChunkEnd* marker) {
    if (!marker) return;
    if (start_ == marker) start_ = nullptr;
    if (end_ == marker) end_ = nullptr;
    if (marker->GetData() == this) marker->SetData(nullptr);
}

void CLongChunkData::AfterLoad() {
    bool dropped = false;
    for (CMeasureChunk* anchor : {start_, end_}) {
        auto* marker = dynamic_cast<CLongChunkEnd*>(anchor);
        if (!marker) continue;
        CMeasure* measure = marker->GetMeasure();
        if (measure && staff_ && measure->GetStaff() == static_cast<ly::IMeasureStaff*>(staff_)) continue;
        DetachEnd(marker);
        dropped = true;
    }
    if (dropped) RebuildPieces();
}

void CLongChunkData::ChangeBasePitch(CEditTransaction& transaction, std::int32_t basePitch) {
    transaction.Add(std::make_unique<COpLongChunkBasePitchEx>(this, basePitch));
}

bool CLongChunkData::ChangeVoice(CEditTransaction& transaction, int voice) {
    return transaction.Add(std::make_unique<COpLongChunkVoice>(this, voice));
}

void CLongChunkData::SelectByVoices(const int* voices, int count) {
    if (!voices) return;
    for (int i = 0; i < count; ++i) {
        const int voice = GetVoice();
        if (voice == -1 || voice == voices[i]) SetMarked(true);
    }
}

bool CLongChunkData::SetStaff(CStaff* staff) {
    if (staff_ == staff && staff && staff->FindLongChunkById(GetObjectId()) == this) return true;
    staff_ = staff;
    if (staff) staff->AddLongChunk(this);
    return true;
}

void CLongChunkData::Hide(CEditTransaction& transaction, bool hide) {
    transaction.Begin(kVisibilityStringId);
    transaction.Add(std::make_unique<COpHideLongChunk>(this, hide));
    transaction.End();
}

bool CLongChunkData::ChangeProperty(CEditTransaction& transaction, int index, std::int32_t value) {
    return transaction.Add(std::make_unique<COpLongChunkProperty>(this, index, value));
}

void CLongChunkData::Destroy(ObjectList* removed) {
    if (removed) CollectPieces(*removed);
    if (staff_) staff_->RemoveLongChunk(this);
    if (removed) removed->push_back(this);
    delete this;
}

void CLongChunkData::FlushMidi() {
    if (!staff_) return;
    if (auto* track = dynamic_cast<CMidiTrack*>(staff_->GetMidiTrack())) track->FlushUpdates(true);
}

void CLongChunkData::SetStaffRefId(std::uint32_t id) {
    EnsureRefRows();
    references_[kRowStaff][0] = id;
}

void CLongChunkData::SetAnchorRefIds(std::uint32_t startId, std::uint32_t endId) {
    EnsureRefRows();
    references_[kRowAnchors][0] = startId;
    references_[kRowAnchors][1] = endId;
}

void CLongChunkData::AppendRefId(std::uint32_t id) {
    EnsureRefRows();
    references_[kRowKind].push_back(id);
}

int CLongChunkData::GetRefListCount() const {
    return references_.size() > kRowKind ? int(references_[kRowKind].size()) : 0;
}

void CLongChunkData::SetRefListId(bool first, std::uint32_t id) {
    EnsureRefRows();
    const std::size_t entry = first ? 0 : 1;
    auto& row = references_[kRowKind];
    if (row.size() <= entry) row.resize(entry + 1, 0);
    row[entry] = id;
}

// ---------------------------------------------------------------- marker

CLongChunkEnd::CLongChunkEnd(TypeTag tag, std::uint32_t id) : CMeasureChunk(tag, id) {}

CLongChunkEnd::~CLongChunkEnd() {
    if (CLongChunkData* data = data_) {
        data_ = nullptr;
        data->DetachEnd(this);
    }
}

bool CLongChunkEnd::IsStartTag() const { return TagSuffix(GetTypeTag()) == '['; }

bool CLongChunkEnd::IsStartMarker() const { return data_ && data_->GetStartAnchor() == this; }

bool CLongChunkEnd::IsEndMarker() const { return data_ && data_->GetEndAnchor() == this; }

void CLongChunkEnd::SetMarked(bool marked) {
    CMeasureChunk::SetMarked(marked);
    if (data_ && data_->IsMarked() != marked) data_->SetMarked(marked);
}

void CLongChunkEnd::PrepareReferenceRows() {
    references_.assign(3, {});
    references_[kRowMeasure].assign(1, 0);
    references_[kRowData].assign(1, 0);
}

void CLongChunkEnd::SetDataRefId(std::uint32_t id) {
    if (references_.size() < 3) references_.resize(3);
    if (references_[kRowMeasure].empty()) references_[kRowMeasure].resize(1, 0);
    if (references_[kRowData].empty()) references_[kRowData].resize(1, 0);
    references_[kRowData][0] = id;
}

std::uint32_t CLongChunkEnd::GetDataRefId() const {
    if (references_.size() <= kRowData || references_[kRowData].empty()) return 0;
    return references_[kRowData][0];
}

void CLongChunkEnd::LoadBody(RecordReader& reader) {
    PrepareReferenceRows();
    // An empty or cut-off body leaves the marker without measure and symbol.
    if (reader.Remaining() < 12) return;
    references_[kRowMeasure][0] = reader.ReadU32();
    SetPosition(reader.ReadS32());
    references_[kRowData][0] = reader.ReadU32();
}

void CLongChunkEnd::SaveBody(RecordWriter& writer, bool selection) {
    // A marker of no symbol keeps its bar and position too (symbol id 0), so that it loads back
    // where it stood.
    CMeasureChunk::SaveBody(writer, selection);
    writer.WriteBE(data_ ? data_->GetObjectId() : 0u, 4);
}

void CLongChunkEnd::LinkObject(CScoreObject* object) {
    if (!object) return;
    if (object->GetTypeTag() == tags::kMeasure) {
        CMeasureChunk::LinkObject(object);
        return;
    }
    // The symbol takes the marker through its own anchor row (CLongChunkData::LinkObject).
}

bool CLongChunkEnd::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    if (row == kRowMeasure) return CMeasureChunk::AcceptsReference(row, object);
    return true;
}

bool CLongChunkEnd::DiscardIfEmpty(ObjectList* removed) {
    CMeasure* measure = GetMeasure();
    if (measure && measure->IndexOf(this) >= 0) return false;
    CLongChunkData* data = data_;
    if (removed) removed->push_back(this);
    delete this;  // the symbol forgets it
    if (data) data->RebuildPieces();
    return true;
}

bool CLongChunkEnd::Delete(CEditTransaction& transaction) {
    return data_ ? data_->Delete(transaction) : false;
}

int CLongChunkEnd::GetVoice() const { return data_ ? data_->GetVoice() : -1; }

void CLongChunkEnd::SelectByVoices(const int* voices, int count) {
    if (!data_ || !voices) return;
    for (int i = 0; i < count; ++i)
        if (GetVoice() == voices[i]) SetMarked(true);
}

void CLongChunkEnd::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                           CEditTransaction& transaction) {
    if (drag.record && drag.record->row) MoveToRowX(x, *drag.record->row, transaction);
}

// ---------------------------------------------------------------- pieces

bool CSymbolPiece::IsFirstPiece() const { return symbol_ && symbol_->GetFirstPiece() == this; }

bool CSymbolPiece::IsLastPiece() const { return symbol_ && symbol_->GetLastPiece() == this; }

bool CSymbolPiece::Delete(CEditTransaction& transaction) {
    return symbol_ ? symbol_->Delete(transaction) : false;
}

void DestroySymbolPiece(CSymbolPiece& piece) {
    piece.ClearData();
    if (CMeasure* measure = piece.GetMeasure())
        piece.DetachFromMeasure(measure, true, nullptr);
    else
        delete &piece;
}

bool CSelectingPiece::IsSelected() const {
    const CLongChunkData* symbol = GetSymbol();
    return symbol ? symbol->IsSelected() : CSymbolPiece::IsSelected();
}

void CSelectingPiece::Select() {
    if (CLongChunkData* symbol = GetSymbol())
        symbol->Select();
    else
        CSymbolPiece::Select();
}

void CSelectingPiece::Deselect() {
    if (CLongChunkData* symbol = GetSymbol())
        symbol->Deselect();
    else
        CSymbolPiece::Deselect();
}

// ---------------------------------------------------------------- shared edits

CLongChunkData* CreateMarkedSymbol(CEditTransaction& transaction, TypeTag dataTag, int kind, CMeasure* start,
                                   std::int32_t startPosition, CMeasure* end, std::int32_t endPosition) {
    return CreateMarkedSymbol(transaction, dataTag, WithSuffix(dataTag, '['), WithSuffix(dataTag, ']'), kind,
                              start, startPosition, end, endPosition);
}

CLongChunkData* CreateMarkedSymbol(CEditTransaction& transaction, TypeTag dataTag, TypeTag startTag,
                                   TypeTag endTag, int kind, CMeasure* start, std::int32_t startPosition,
                                   CMeasure* end, std::int32_t endPosition) {
    auto* staff = start ? dynamic_cast<CStaff*>(start->GetStaff()) : nullptr;
    if (!staff || !end) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    const std::uint32_t startId = transaction.NextObjectId();
    const std::uint32_t endId = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(staff, dataTag, id, kind));
    auto* symbol = dynamic_cast<CLongChunkData*>(staff->FindLongChunkById(id));
    if (!symbol) return nullptr;
    transaction.Add(std::make_unique<COpLongChunkEndCreate>(symbol, start, startTag, startId, startPosition));
    transaction.Add(std::make_unique<COpLongChunkEndCreate>(symbol, end, endTag, endId, endPosition));
    return symbol;
}

bool DeleteLongSymbol(CEditTransaction& transaction, CLongChunkData& data, int stepId,
                      const std::function<void()>& recordProperties) {
    const bool undo = transaction.HasUndoList();
    bool result = true;
    transaction.Begin(stepId);
    if (undo && recordProperties) recordProperties();
    for (CMeasureChunk* anchor : {data.GetStartAnchor(), data.GetEndAnchor()}) {
        auto* marker = dynamic_cast<CLongChunkEnd*>(anchor);
        if (!marker) continue;
        if (undo) {
            result = transaction.Add(std::make_unique<COpLongChunkEndDel>(marker));
        } else if (CMeasure* measure = marker->GetMeasure()) {
            marker->DetachFromMeasure(measure, true, nullptr);
        } else {
            delete marker;
        }
    }
    if (undo)
        result = transaction.Add(std::make_unique<COpLongChunkDel>(&data));
    else
        result = DestroyLongChunkData(&data);
    transaction.End();
    return undo ? result : true;
}

void AddLongPieceHandles(CLongChunk& piece, CLongChunkData& data, LayoutRecordPool& pool,
                         std::vector<std::int32_t>& list, HitRect& rect) {
    const std::int32_t unit = rect.GetLineStaffExtent();
    auto handle = [&](std::int32_t x, int side, std::int32_t extension) {
        const std::int32_t i = pool.Take();
        LayoutRecord& r = pool[i];
        r.Set(x, piece.GetBasePitch(), ly::kHandleJumpOrSlur, &piece, side);
        r.word1 = extension;
        r.flags = ly::kHandleRowRelative;
        list.push_back(i);
    };
    if (piece.IsFirstPiece()) handle(rect.left, 5, data.GetStartExtension(unit));
    if (piece.IsLastPiece()) handle(rect.right, 6, data.GetEndExtension(unit));
}

namespace ly {

std::int64_t LayOutPieceList(const std::vector<CLongChunk*>& pieces, const CMeasureChunk* start,
                             const CMeasureChunk* end, bool startApplies, bool endApplies) {
    if (pieces.empty()) return 0;
    for (CLongChunk* piece : pieces) {
        const CMeasure* measure = piece->GetMeasure();
        piece->SetExtent(0, measure ? measure->GetBarWidth() : 0);
    }
    if (start && startApplies) pieces.front()->SetExtent(start->GetX(), pieces.front()->GetXEnd());
    if (end && endApplies) pieces.back()->SetExtent(pieces.back()->GetXStart(), end->GetX());
    std::vector<std::int64_t> widths;
    widths.reserve(pieces.size());
    std::int64_t total = 0;
    for (CLongChunk* piece : pieces) {
        widths.push_back(std::int64_t(piece->GetXEnd()) - piece->GetXStart());
        total += widths.back();
    }
    std::int64_t before = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::int64_t after = total - before - widths[i];
        pieces[i]->SetWidths(std::int32_t(before), std::int32_t(after));
        before += widths[i];
    }
    return total;
}

std::int64_t LayOutPiecesBetween(const std::vector<CLongChunk*>& pieces, std::int32_t fromX,
                                 std::int32_t toX) {
    if (pieces.empty()) return 0;
    for (CLongChunk* piece : pieces) {
        const CMeasure* measure = piece->GetMeasure();
        piece->SetExtent(0, measure ? measure->GetBarWidth() : 0);
    }
    pieces.front()->SetExtent(fromX, pieces.front()->GetXEnd());
    pieces.back()->SetExtent(pieces.back()->GetXStart(), toX);
    std::int64_t total = 0;
    for (CLongChunk* piece : pieces) total += std::int64_t(piece->GetXEnd()) - piece->GetXStart();
    std::int64_t before = 0;
    for (CLongChunk* piece : pieces) {
        const std::int64_t width = std::int64_t(piece->GetXEnd()) - piece->GetXStart();
        piece->SetWidths(ly::ClampToInt32(before), ly::ClampToInt32(total - before - width));
        before += width;
    }
    return total;
}

}  // namespace ly

std::vector<CVerticalEventChunk*> CLongChunkData::CoveredSlices() const {
    std::vector<CVerticalEventChunk*> slices;
    CMeasureChunk* start = GetStartAnchor();
    CMeasureChunk* end = GetEndAnchor();
    CStaff* staff = GetStaff();
    if (!staff || !start || !end || start == end) return slices;
    // One pass over the staff's chunks from the start marker (a marker the staff does not hold,
    // or an end before the start, covers nothing).
    const std::vector<CMeasure*>& measures = staff->GetMeasures();
    const int first = staff->IndexOfMeasure(start->GetMeasure());
    if (first < 0) return {};
    bool started = false;
    for (std::size_t m = std::size_t(first); m < measures.size() && measures[m]; ++m) {
        for (CMeasureChunk* chunk : measures[m]->GetChunks()) {
            if (!started) {
                started = chunk == start;
                continue;
            }
            if (chunk == end) return slices;
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) slices.push_back(slice);
        }
        if (!started) return {};
    }
    return {};
}

std::vector<CDurationChunk*> CLongChunkData::CoveredDurations(int voice) const {
    std::vector<CDurationChunk*> durations;
    if (voice < -1 || voice >= CVerticalEventChunk::kSlots) return durations;
    for (CVerticalEventChunk* slice : CoveredSlices())
        for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
            if (voice == -1 || voice == slot)
                if (CDurationChunk* duration = slice->GetVoiceChunk(slot)) durations.push_back(duration);
    return durations;
}

void CSymbolPiece::AddBandRect(HitRectPool& pool, std::int32_t x, std::int32_t unit, std::int64_t a,
                               std::int64_t b, std::vector<std::int32_t>& list) {
    const std::int64_t extension = IsLastPiece() && symbol_ ? symbol_->GetEndExtension(unit) : 0;
    const std::int32_t left = ly::ClampToInt32(std::int64_t(x) + GetXStart());
    const std::int32_t right = ly::ClampToInt32(std::int64_t(x) + GetXEnd() + extension);
    const std::int32_t i = pool.Take();
    pool[i].Set(this, left, ly::ClampToInt32(a), right, ly::ClampToInt32(b), left);
    list.push_back(i);
}

std::int32_t CSymbolPiece::RunStart(const HitRect& rect) const {
    return ly::ClampToInt32(std::int64_t(rect.left) - GetWidthBefore());
}

std::int32_t CSymbolPiece::RunEnd(const HitRect& rect) const {
    const std::int64_t extension =
        IsLastPiece() || !symbol_ ? 0 : symbol_->GetEndExtension(rect.GetLineStaffExtent());
    return ly::ClampToInt32(std::int64_t(rect.right) + GetWidthAfter() + extension);
}

void AddGroupedChord(std::vector<CStemChunk*>& members, ly::IMidiPerformanceGroup* group, CStemChunk* chord) {
    if (!chord) return;
    members.push_back(chord);
    if (group) {
        group->CollectNotes(*chord);
        group->Invalidate();
    }
}

void RemoveGroupedChord(std::vector<CStemChunk*>& members, ly::IMidiPerformanceGroup* group,
                        CStemChunk* chord) {
    auto at = std::find(members.begin(), members.end(), chord);
    if (at == members.end()) return;
    members.erase(at);
    if (group) {
        group->ReleaseNotes(*chord);
        group->Invalidate();
    }
}
