/*
 * Implements the behaviour that all chunks share, then adds membership in a measure, then the
 * pieces of spanning symbols. Undoable edits are handed as operations to a CEditTransaction, while
 * AttachToMeasure and DetachFromMeasure change the measure's list and the MIDI side directly. A
 * loaded chunk first holds only its measure's id in reference row 0; LinkObject later turns that
 * id into a pointer. Positions, coordinates and times are converted into one another by linear
 * scaling across the bar. Several calls can destroy the chunk they run on, so the order of their
 * last steps matters.
 */
#include "score/chunk.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "operations/edit_transaction.h"
#include "records/recordstream.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/symbol_seams.h"

namespace {
constexpr std::int32_t kVisibilityStringId = 44115;    // "Change chunk visibility"
constexpr std::int32_t kDeleteSymbolStringId = 44040;  // "Delete symbol"
}  // namespace

// ---------------------------------------------------------------- chunk

CChunk::CChunk(TypeTag tag, std::uint32_t id) : CScoreObject(tag, id) {}

CChunk::~CChunk() {
    // Give the pool entries back, front first.
    while (!hitRects_.empty()) {
        // Must be a copy: a reference to the front element would change while std::remove shifts
        // the values. Erasing by value also drops duplicates, so a list of 4, 7, 4 frees entry 4
        // once and then entry 7.
        const std::int32_t index = hitRects_.front();
        hitRects_.erase(std::remove(hitRects_.begin(), hitRects_.end(), index), hitRects_.end());
        if (hitPool_) {
            hitPool_->ClearOwner(index);
            hitPool_->FreeEntry(index);
        }
    }
    while (!layoutRecords_.empty()) {
        const std::int32_t index = layoutRecords_.front();
        layoutRecords_.erase(std::remove(layoutRecords_.begin(), layoutRecords_.end(), index),
                             layoutRecords_.end());
        if (layoutPool_) layoutPool_->FreeRecord(index);
    }
}

// The chunk keeps one pool pointer for all its records, so every index added must belong to the
// pool passed last.
void CChunk::AddLayoutRecord(ly::ILayoutRecordPool* pool, std::int32_t index) {
    layoutPool_ = pool;
    layoutRecords_.push_back(index);
}

// With release false the index only leaves the list and the record stays allocated in the pool.
void CChunk::RemoveLayoutRecord(std::int32_t index, bool release) {
    layoutRecords_.erase(std::remove(layoutRecords_.begin(), layoutRecords_.end(), index),
                         layoutRecords_.end());
    if (release && layoutPool_) layoutPool_->FreeRecord(index);
}

// An index that is not listed is ignored, so a repeated call cannot free the same entry twice. The
// owner is cleared even when the entry is not released, because the chunk no longer answers for
// it.
void CChunk::RemoveHitRect(std::int32_t index, bool release) {
    if (std::find(hitRects_.begin(), hitRects_.end(), index) == hitRects_.end()) return;
    hitRects_.erase(std::remove(hitRects_.begin(), hitRects_.end(), index), hitRects_.end());
    if (!hitPool_) return;
    hitPool_->ClearOwner(index);
    if (release) hitPool_->FreeEntry(index);
}

void CChunk::AddHitRect(ly::IHitRectPool* pool, std::int32_t index) {
    hitRects_.push_back(index);
    hitPool_ = pool;
}

// The id comes from GetSaveId rather than GetObjectId, so that a class such as CLongChunk can
// write another object's id.
void CChunk::SaveRecord(RecordWriter& writer, bool selection) {
    writer.BeginRecord(GetTypeTag(), GetSaveId());
    SaveBody(writer, selection);
    writer.EndRecord();
    SaveChildren(writer, selection);
}

void CChunk::PrepareReferenceRows() { references_.assign(3, {}); }

void CChunk::SetHidden(CEditTransaction& transaction, bool hide) {
    // A piece's flag is its symbol's, and the piece is rebuilt at will under another id: the
    // symbol is hidden, so that undo still finds it.
    if (auto* piece = dynamic_cast<CLongChunk*>(this))
        if (ly::ILongChunkData* data = piece->GetData()) {
            data->HideSymbol(transaction, hide);
            return;
        }
    // Also reached by a piece that has no symbol data; its own flag is then changed.
    transaction.Begin(kVisibilityStringId);
    transaction.Add(std::make_unique<COpHideChunk>(this, hide));
    transaction.End();
}

// ---------------------------------------------------------------- measure chunk

CMeasureChunk::CMeasureChunk(TypeTag tag, std::uint32_t id) : CChunk(tag, id) {}

CMeasureChunk::~CMeasureChunk() = default;

void CMeasureChunk::PrepareReferenceRows() {
    references_.assign(3, {});
    // Row 0 always gets one entry, with 0 for no measure, so that LoadBody can assign to it
    // without a size check.
    references_[0].assign(1, 0);
}

// LoadBody must read the same two fields in the same order. The unsigned cast keeps the bits of a
// negative position: -1 is written as 0xFFFFFFFF and comes back as -1 through ReadS32.
void CMeasureChunk::SaveBody(RecordWriter& writer, bool selection) {
    writer.WriteBE(measure_ ? measure_->GetObjectId() : 0, 4);
    writer.WriteBE(std::uint32_t(position_), 4);
}

void CMeasureChunk::LoadBody(RecordReader& reader) {
    PrepareReferenceRows();
    // Only the id is known here; measure_ is left alone until LinkObject is given the measure with
    // that id.
    references_[0][0] = reader.ReadU32();
    position_ = reader.ReadS32();
}

// Sets the pointer only and does not enter the chunk in the measure's list. Objects of another
// type or with another id are ignored.
void CMeasureChunk::LinkObject(CScoreObject* object) {
    if (object && object->GetTypeTag() == tags::kMeasure && GetOwnerRefId() == object->GetObjectId())
        if (auto* measure = dynamic_cast<CMeasure*>(object)) measure_ = measure;
}

bool CMeasureChunk::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    if (row == 0) return object.GetTypeTag() == tags::kMeasure && dynamic_cast<const CMeasure*>(&object);
    return true;
}

// After a true result the chunk is gone, and the address left in the removed list may no longer be
// dereferenced.
bool CMeasureChunk::DiscardIfEmpty(ObjectList* removed) {
    if (!CMeasure::IsLinkedChunkTag(GetTypeTag())) return false;
    if (measure_ && measure_->IndexOf(this) >= 0) return false;
    if (removed) removed->push_back(this);
    delete this;
    return true;
}

// Works on a chunk whose rows were never prepared; if there are not exactly three rows, all of
// them are rebuilt and their ids dropped.
void CMeasureChunk::SetOwnerRefId(std::uint32_t id) {
    if (references_.size() != 3) PrepareReferenceRows();
    if (references_[0].empty()) references_[0].push_back(0);
    references_[0][0] = id;
}

std::uint32_t CMeasureChunk::GetOwnerRefId() const {
    if (references_.empty() || references_[0].empty()) return 0;
    return references_[0][0];
}

bool CMeasureChunk::IsLongPieceTag(TypeTag tag) const {
    switch (tag) {
        case tags::kAccelerandoPiece:
        case tags::kCrescendoPiece:
        case tags::kHairpinPiece:
        case tags::kGlissPiece:
        case tags::kOssiaPiece:
        case tags::kPedalLinePiece:
        case tags::kSlurPiece:
        case tags::kTremoloPiece:
        case tags::kTrillPiece:
            return true;
        default:
            return false;
    }
}

// A null measure just takes the chunk out of its present one. The result is false only when
// nothing changes, which includes null for a chunk without a measure.
bool CMeasureChunk::AttachToMeasure(CMeasure* measure) {
    if (measure == measure_) return false;
    // A chunk is in one measure's list at a time.
    if (measure_) DetachFromMeasure(measure_, false, nullptr);
    measure_ = measure;
    if (!measure) return true;
    measure->InsertChunk(this);
    if (CMidiSyncObject* midiMeasure = measure->GetMidiMeasure()) {
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder()) {
            // A chunk whose peer is already a track event has that event moved; otherwise the MIDI
            // is built from the chunk.
            if (builder->IsTrackEvent(GetPeer()))
                builder->MoveEventToMeasure(GetPeer(), midiMeasure);
            else
                builder->BuildMidiFromChunk(this, midiMeasure);
        }
    }
    return true;
}

bool CMeasureChunk::DetachFromMeasure(CMeasure* measure, bool destroy, ObjectList* removed) {
    if (!measure || measure != measure_) return false;
    // The MIDI side is dealt with first, while the chunk surely still exists for GetPeer and the
    // builder.
    if (CMidiSyncObject* midiMeasure = measure->GetMidiMeasure()) {
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder()) {
            if (builder->IsTrackEvent(GetPeer()))
                builder->TakeEventOut(GetPeer(), midiMeasure, destroy);
            else
                builder->RemoveChunkControlEvents(this, destroy);
        }
    }
    // Must be cleared before RemoveChunk, since no member may be written once the chunk may be
    // destroyed. The parameter still holds the measure for that call.
    measure_ = nullptr;
    measure->RemoveChunk(this, destroy, removed);  // may destroy this chunk
    return true;
}

void CMeasureChunk::MoveToMeasure(CEditTransaction& transaction, CMeasure* measure, std::int32_t position) {
    // The change of measure is added before the move, so the new position is applied in the new
    // measure.
    if (measure != measure_) transaction.Add(std::make_unique<COpMeasureChunkChangeMeasure>(this, measure));
    MoveTo(transaction, position);
}

void CMeasureChunk::MoveTo(CEditTransaction& transaction, std::int32_t position) {
    transaction.Add(std::make_unique<COpMeasureChunkMove>(this, position));
}

void CMeasureChunk::ChangeMeasure(CEditTransaction& transaction, CMeasure* measure) {
    if (measure != measure_) transaction.Add(std::make_unique<COpMeasureChunkChangeMeasure>(this, measure));
}

// Tries up to three positions. With the other chunk at 1000, this one moves there alone if it
// accepts. If it suggests 1200 instead, both move to 1200 when the other accepts that. If the
// other answers with 1100, both move to 1100 provided this chunk takes it. On false neither has
// moved.
bool CMeasureChunk::AlignWith(CEditTransaction& transaction, CMeasureChunk& other) {
    const std::int32_t p = other.GetPosition();
    std::int32_t s = p;
    if (ValidatePosition(p, s)) {
        MoveTo(transaction, p);
        return true;
    }
    std::int32_t t = s;
    if (other.ValidatePosition(s, t)) {
        other.MoveTo(transaction, s);
        MoveTo(transaction, s);
        return true;
    }
    std::int32_t unused = t;
    if (!ValidatePosition(t, unused)) return false;
    MoveTo(transaction, t);
    other.MoveTo(transaction, t);
    return true;
}

bool CMeasureChunk::Delete(CEditTransaction& transaction) {
    if (!transaction.HasUndoList()) {
        if (measure_) DetachFromMeasure(measure_, true, nullptr);  // destroys this chunk
        return true;
    }
    // One undo step in every case: a level of its own, which joins the caller's group when one
    // is open. The deletion destroys this chunk: nothing of it is used after the Add.
    transaction.Begin(kDeleteSymbolStringId);
    // Has to come before the deletion, as it uses this chunk. The group it opens is nested in the
    // one begun above, which keeps the whole deletion one step.
    SetHidden(transaction, false);
    transaction.Add(std::make_unique<COpMeasureChunkDel>(this));
    transaction.End();
    return true;
}

std::int32_t CMeasureChunk::PositionFromX(std::int32_t x, std::int32_t contentLeft,
                                          std::int32_t contentWidth) {
    if (contentWidth <= 0) return 0;
    // The subtraction is done in 64 bits so that extreme coordinates cannot overflow. With left
    // 100 and width 400, x 300 gives 200 / 400 * 32768 = 16384.
    const double p = double(std::int64_t(x) - contentLeft) / double(contentWidth) * double(kBarEnd);
    if (!(p > 0)) return 0;
    if (p >= kBarEnd) return kBarEnd;
    return std::int32_t(p);
}

// Not an exact inverse of PositionFromX, since both truncate: with left 100 and width 400, x 101
// becomes position 81, which maps back to 100.
std::int32_t CMeasureChunk::XFromPosition(std::int32_t position, std::int32_t contentLeft,
                                          std::int32_t contentWidth) {
    // A damaged file's position can lie far outside the bar: the x stays representable.
    const double x = std::trunc(double(contentLeft) + double(contentWidth) * double(position) / 32768.0);
    // Clamped before the cast, because converting an out-of-range double to an integer is
    // undefined.
    return std::int32_t(std::clamp(x, double(INT32_MIN), double(INT32_MAX)));
}

std::int32_t CMeasureChunk::GetX() const {
    // A zero width makes the result 0 whatever the position.
    if (!measure_) return XFromPosition(position_, 0, 0);
    return XFromPosition(position_, measure_->GetContentLeft(), measure_->GetContentWidth());
}

void CMeasureChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                           CEditTransaction& transaction) {
    if (drag.kind == ChunkDrag::kVertical) {
        // A vertical drag changes the measure named in the drag, not measure_, and leaves the
        // chunk's position alone.
        if (drag.measure) drag.measure->SetParam(transaction, 3, value);
        return;
    }
    if (drag.kind != ChunkDrag::kHorizontal || !measure_) return;
    std::int32_t position = measure_->PositionFromX(x);
    std::int32_t suggested = position;
    // A refused position is replaced by the chunk's own suggestion, which is not checked again.
    if (!ValidatePosition(position, suggested)) position = suggested;
    MoveTo(transaction, position);
}

std::pair<std::int32_t, int> CMeasureChunk::GetPosAndStaffIndex() const {
    const ly::IMeasureStaff* staff = measure_ ? measure_->GetStaff() : nullptr;
    return {position_, staff ? staff->GetStaffIndex() : -1};
}

void CMeasureChunk::SetUncommonName(CEditTransaction& transaction, const std::string& text) {
    transaction.Add(std::make_unique<COpMeasureChunkSetUncommonName>(this, text));
}

ly::IVerticalEventChunk* CMeasureChunk::AsVerticalEvent() {
    // The tag decides first: a chunk with another tag yields null whatever interfaces its class
    // has.
    return GetTypeTag() == tags::kVertical ? dynamic_cast<ly::IVerticalEventChunk*>(this) : nullptr;
}

const ly::IVerticalEventChunk* CMeasureChunk::AsVerticalEvent() const {
    return GetTypeTag() == tags::kVertical ? dynamic_cast<const ly::IVerticalEventChunk*>(this) : nullptr;
}

ly::ISliceBase* CMeasureChunk::AsSliceBase() {
    const TypeTag tag = GetTypeTag();
    return tag == tags::kVertical || tag == tags::kVisiting ? dynamic_cast<ly::ISliceBase*>(this) : nullptr;
}

ly::IClefChunk* CMeasureChunk::AsClef() { return dynamic_cast<ly::IClefChunk*>(this); }

// Interpolates between the nearest vertical slices before and after the chunk in list order; the
// bar's start and end stand in for a missing one. With slices at position 8192, time 240 and
// position 16384, time 480, a chunk at 12288 gets 240 + 4096 * 240 / 8192 = 360.
std::int32_t CMeasureChunk::GetTime() const {
    if (!measure_) return 0;
    const ChunkList& list = measure_->GetChunks();
    auto self = std::find(list.begin(), list.end(), this);
    if (self == list.end()) return 0;
    std::int64_t a = 0, b = 0;
    // Stepping back before the test leaves out the chunk itself and still reaches the first entry.
    for (auto it = self; it != list.begin();) {
        --it;
        if ((*it)->GetTypeTag() != tags::kVertical) continue;
        if (const ly::IVerticalEventChunk* slice = (*it)->AsVerticalEvent()) {
            a = (*it)->GetPosition();
            b = slice->GetStartTime();
            break;
        }
    }
    std::int64_t d = kBarEnd;
    std::int64_t c = measure_->GetBarLength();
    for (auto it = self + 1; it != list.end(); ++it) {
        if ((*it)->GetTypeTag() != tags::kVertical) continue;
        if (const ly::IVerticalEventChunk* slice = (*it)->AsVerticalEvent()) {
            d = (*it)->GetPosition();
            c = slice->GetStartTime();
            break;
        }
    }
    // Neighbours at the same position or in reverse order give no usable span; this also prevents
    // a division by zero.
    if (d - a <= 0) return 0;
    // Positions and times read from a file may lie far outside the bar: a 128-bit product.
    const __int128 time = b + __int128(position_ - a) * (c - b) / (d - a);
    if (time > INT32_MAX) return INT32_MAX;
    if (time < INT32_MIN) return INT32_MIN;
    return std::int32_t(time);
}

// ---------------------------------------------------------------- long chunk

CLongChunk::CLongChunk(TypeTag tag, std::uint32_t id) : CMeasureChunk(tag, id) {
    // The piece's own flag; the symbol is not there yet.
    CChunk::SetFlagged(0);
    // During construction this runs the base version, even if a derived class overrides
    // SetPosition.
    SetPosition(0x7FFF);
}

bool CLongChunk::IsFlagged() const {
    const ly::ILongChunkData* data = GetData();
    return data ? data->IsFlagged() : CChunk::IsFlagged();
}

void CLongChunk::SetFlagged(std::uint8_t flag) {
    if (ly::ILongChunkData* data = GetData())
        data->SetFlagged(flag);
    else
        CChunk::SetFlagged(flag);
}

// The cast yields null both for missing data and for data that is not a CScoreObject; the piece's
// own id is used then.
std::uint32_t CLongChunk::GetSaveId() const {
    const auto* data = dynamic_cast<const CScoreObject*>(GetData());
    return data ? data->GetObjectId() : GetObjectId();
}

// The symbol's adjustment is added here and subtracted in GetEndOffset: an adjustment of 4 turns a
// start of 10 into 14 and an end of 50 into 46. The last piece keeps its own start, the first its
// own end.
std::int32_t CLongChunk::GetStartOffset(std::int32_t x) const {
    const ly::ILongChunkData* data = GetData();
    if (!data || IsLastPiece()) return GetOwnStartOffset();
    return GetOwnStartOffset() + data->GetStartAdjustment(x);
}

std::int32_t CLongChunk::GetEndOffset(std::int32_t x) const {
    const ly::ILongChunkData* data = GetData();
    if (!data || IsFirstPiece()) return GetOwnEndOffset();
    return GetOwnEndOffset() - data->GetEndAdjustment(x);
}

void CLongChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t basePitch,
                        CEditTransaction& transaction) {
    ly::ILongChunkData* data = GetData();
    if (!data) return;
    // Independent of the anchor choice below, so flags of 6 change the base pitch and also drag
    // the end anchor. When both anchor bits are set, the end wins.
    if (drag.flags & kDragBasePitch) data->ChangeBasePitch(transaction, basePitch);
    CMeasureChunk* anchor = nullptr;
    if (drag.flags & kDragEnd)
        anchor = data->GetEndAnchor();
    else if (drag.flags & kDragStart)
        anchor = data->GetStartAnchor();
    if (anchor) anchor->DragTo(drag, x - drag.startX, drag.kind, transaction);
}
