/*
 * Joins two chords with strokes that are drawn across the measures between them and played by a
 * performance group. RebuildPieces makes the pieces, LayOutPieces then measures the total length
 * and the two stem tips, and each piece reads those values from the shared symbol when it draws,
 * so layout has to run before drawing. AddChord and RemoveChord keep three things in step: the end
 * pointers here, the chord's own link back, and the notes in the group. A file load goes another
 * way: ids are read first, LinkObject turns them into pointers, and AfterLoad drops those the
 * chord does not confirm. Edits that must be undoable go through operations on the transaction.
 */
#include "symbols/tremolo.h"

#include <algorithm>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/paste_map.h"
#include "score/staff.h"
#include "symbols/long_ops.h"
#include "symbols/note.h"
#include "symbols/stem.h"

namespace {

using ly::ClampToInt32;

// The band of a piece's hit rectangle: 15 to 16 steps above the bottom line.
constexpr std::int32_t kBandLow = 0x800F00;
// Heights count from 0x800000 in steps of 0x100: 0xF00 is 15 steps and 0x1000 is 16, so the band
// is one step high.
constexpr std::int32_t kBandHigh = 0x801000;

// Null when the chord, its measure or the staff is missing, and also when the measure's staff is
// not a CStaff.
CStaff* StaffOf(const CStemChunk* chord) {
    CMeasure* measure = chord ? chord->GetMeasure() : nullptr;
    return measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
}

// A chord outside a measure gives null, which AddChord and RemoveChord pass on to the group as it
// is.
CMidiSyncObject* MidiMeasureOf(const CStemChunk* chord) {
    CMeasure* measure = chord ? chord->GetMeasure() : nullptr;
    return measure ? measure->GetMidiMeasure() : nullptr;
}

// The stem's tip at its natural length: the upper end of a stem that points up, else the lower.
std::int32_t TipOf(const CStemChunk* chord) {
    // LayOutPieces calls this for an end that may be empty, which then gets height 0.
    if (!chord) return 0;
    // A length of exactly 0 counts as pointing down, the same rule as in PointsDown.
    return chord->GetStemLength() > 0 ? chord->GetTopY(1) : chord->GetBottomY(1);
}

}  // namespace

// ---------------------------------------------------------------- piece

CLongTremoloChunk::CLongTremoloChunk(std::uint32_t id, CLongTremoloChunkData* data)
    : CSymbolPiece(tags::kTremoloPiece, id, data) {}

// The piece leaves its tremolo's list as it dies, so that pieces_ keeps no pointer to it.
CLongTremoloChunk::~CLongTremoloChunk() {
    if (CLongTremoloChunkData* tremolo = GetTremolo()) tremolo->RemovePiece(this);
}

// Deleting one piece deletes the whole tremolo with all its pieces. The answer is true whatever
// the tremolo's own Delete returns.
bool CLongTremoloChunk::Delete(CEditTransaction& transaction) {
    if (CLongTremoloChunkData* tremolo = GetTremolo()) tremolo->Delete(transaction);
    return true;
}

// The band has a fixed height and does not follow the stem tips, so it may lie away from the
// strokes as drawn.
void CLongTremoloChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                      std::vector<std::int32_t>& list) {
    AddBandRect(pool, x, unit, kBandLow, kBandHigh, list);
}

// Each piece describes the same full-length strokes and shows only its own part of them. With a
// rectangle from 500 to 800 and a width before it of 300, the strokes start at x 200 and are
// clipped to 500 to 800, so they run on unbroken from one measure to the next.
CLongTremoloChunk::Beams CLongTremoloChunk::BeamsFor(const HitRect& rect) const {
    Beams beams;
    const CLongTremoloChunkData* tremolo = GetTremolo();
    if (!tremolo) return beams;
    beams.count = tremolo->GetStrokes();
    beams.length = tremolo->GetTotalLength();
    // Two 32-bit heights can differ by more than 32 bits hold, so the difference is taken in 64
    // bits and then clamped. A start of 1000 and an end of 400 give -600.
    beams.rise = ClampToInt32(std::int64_t(tremolo->GetEndHeight()) - tremolo->GetStartHeight());
    beams.x = ClampToInt32(std::int64_t(rect.left) - GetWidthBefore());
    beams.clipFrom = rect.left;
    beams.clipTo = rect.right;
    beams.position = tremolo->GetStartHeight();
    beams.upward = tremolo->PointsDown();
    return beams;
}

// The voice comes from the tremolo, as a piece's own GetVoice is fixed at -1. The early return
// stands before BeginChunk, so each begin has its end.
void CLongTremoloChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                             std::int32_t extra) {
    const CLongTremoloChunkData* tremolo = GetTremolo();
    if (!tremolo) return;
    const Beams b = BeamsFor(rect);
    context.BeginChunk(flags, tremolo->GetVoice(), 0);
    context.DrawTremoloBeams(b.count, b.length, b.rise, b.x, b.clipFrom, b.clipTo, b.position, b.upward);
    context.EndChunk(1);
}

// ---------------------------------------------------------------- tremolo

CLongTremoloChunkData::CLongTremoloChunkData(std::uint32_t id) : CLongChunkData(tags::kTremoloData, id) {
    // Without a performance service group_ stays null, which is why the methods below test it
    // before use.
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        group_ = performance->CreateSpanGroup(ly::PerformanceGroupKind::kAltTremolo, -1, *this);
}

// The chords go first, while the group can still take their notes back, and no chord keeps a link
// to a dead tremolo. The loop runs over copies of the two pointers, so RemoveChord may clear the
// members meanwhile.
CLongTremoloChunkData::~CLongTremoloChunkData() {
    for (CStemChunk* chord : {second_, first_})
        if (chord) RemoveChord(chord);
    // A dying piece calls RemovePiece on this object, so the pieces must go while pieces_ still
    // exists.
    DestroySymbolPieces(pieces_);
    group_.reset();
}

bool CLongTremoloChunkData::IsMarked() const {
    return first_ && second_ && first_->IsMarked() && second_->IsMarked();
}

// An incomplete tremolo counts as flagged. With both chords there, one flagged chord is enough,
// whereas IsMarked asks for both.
bool CLongTremoloChunkData::IsFlagged() const {
    if (!first_ || !second_ || first_->IsFlagged()) return true;
    return second_->IsFlagged();
}

void CLongTremoloChunkData::PrepareRefTable() {
    CLongChunkData::PrepareRefTable();
    references_[kRowChords].assign(2, 0);
}

// Only ids are known here, since the chords may not have been read yet. The order, two ids of four
// bytes and one byte of strokes, must match SaveBody.
void CLongTremoloChunkData::LoadBody(RecordReader& reader) {
    CLongChunkData::LoadBody(reader);
    // The table grows when it is too short for the chord row but never shrinks, so rows from the
    // base class survive.
    references_.resize(std::max<std::size_t>(references_.size(), kRowCount));
    references_[kRowChords].assign(2, 0);
    references_[kRowChords][0] = reader.ReadU32();
    references_[kRowChords][1] = reader.ReadU32();
    strokes_ = reader.ReadU8();
}

void CLongTremoloChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    // A chord that is gone is written as 0, which reads back as no chord.
    writer.WriteBE(first_ ? first_->GetObjectId() : 0u, 4);
    writer.WriteBE(second_ ? second_->GetObjectId() : 0u, 4);
    writer.WriteBE(strokes_, 1);
}

void CLongTremoloChunkData::LinkObject(CScoreObject* object) {
    if (object && object->GetTypeTag() == tags::kStem && references_.size() > kRowChords) {
        auto* chord = dynamic_cast<CStemChunk*>(object);
        const auto& row = references_[kRowChords];
        const std::uint32_t id = object->GetObjectId();
        // Id 0 stands for no chord in the row, so an object with id 0 must not match an empty
        // entry.
        if (!chord || id == 0) return;
        if (row.size() > 0 && row[0] == id && !first_) first_ = chord;
        if (row.size() > 1 && row[1] == id && !second_) second_ = chord;
        return;
    }
    CLongChunkData::LinkObject(object);
}

// The chords must have their own tremolo links by now, or both would be dropped. The pointer is
// simply cleared, without RemoveChord, because the chord may belong to another tremolo.
void CLongTremoloChunkData::AfterLoad() {
    // A chord that does not name the tremolo is no chord of it.
    for (CStemChunk** chord : {&first_, &second_})
        if (*chord && (*chord)->GetTremoloData() != this) *chord = nullptr;
    CLongChunkData::AfterLoad();
}

// Takes the piece off the list without destroying it; a piece that is not listed changes nothing.
void CLongTremoloChunkData::RemovePiece(CLongTremoloChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

bool CLongTremoloChunkData::IsFirstPiece(const CLongChunk* piece) const {
    return !pieces_.empty() && pieces_.front() == piece;
}

bool CLongTremoloChunkData::IsLastPiece(const CLongChunk* piece) const {
    return !pieces_.empty() && pieces_.back() == piece;
}

// With either chord missing both measures are null, so a half-joined tremolo offers no range to
// build pieces in.
void CLongTremoloChunkData::RebuildPieces() {
    CMeasure* first = first_ && second_ ? first_->GetMeasure() : nullptr;
    CMeasure* last = first_ && second_ ? second_->GetMeasure() : nullptr;
    ly::RebuildPieceList(GetStaff(), pieces_, first, last,
                         [this](std::uint32_t id) { return new CLongTremoloChunk(id, this); });
}

void CLongTremoloChunkData::LayOutPieces() {
    if (pieces_.empty()) return;
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    // An empty end falls back on the outer edge of the first or last piece.
    const std::int32_t fromX = first_ ? first_->GetStemX(-1) : pieces.front()->GetXStart();
    const std::int32_t toX = second_ ? second_->GetStemX(-1) : pieces.back()->GetXEnd();
    // The length is kept at 1 or more, so a layout result of 0 is stored as 1.
    totalLength_ = ClampToInt32(std::max<std::int64_t>(1, ly::LayOutPiecesBetween(pieces, fromX, toX)));
    startHeight_ = TipOf(first_);
    endHeight_ = TipOf(second_);
}

bool CLongTremoloChunkData::PointsDown() const {
    const CStemChunk* chord = first_ ? first_ : second_;
    return chord && chord->GetStemLength() <= 0;
}

bool CLongTremoloChunkData::Delete(CEditTransaction& transaction) {
    const bool undo = transaction.HasUndoList();
    // The stroke count goes back to the default first, so that undo brings it back.
    ChangeProperty(transaction, kStrokesProperty, 1);
    // The second chord leaves before the first. An undo that runs backwards then returns the first
    // chord first, and AddChord, which fills the first empty end, puts both back where they were.
    for (CStemChunk* chord : {second_, first_})
        if (chord) transaction.Add(std::make_unique<COpLongChunkDeassociate>(this, chord));
    // Without undo the object is destroyed here, so nothing may use its members after this call.
    if (!undo) return DestroyLongChunkData(this);
    return transaction.Add(std::make_unique<COpLongChunkDel>(this));
}

void CLongTremoloChunkData::CollectPieces(ObjectList& list) const {
    for (CLongTremoloChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CLongTremoloChunkData::GetFirstPiece() const {
    return pieces_.empty() ? nullptr : pieces_.front();
}

CLongChunk* CLongTremoloChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

int CLongTremoloChunkData::GetVoice() const {
    if (first_) return first_->GetVoice();
    if (second_) return second_->GetVoice();
    return -1;
}

std::int32_t CLongTremoloChunkData::GetProperty(int index) const {
    if (index == kStrokesProperty) return strokes_;
    return CLongChunkData::GetProperty(index);
}

// The count lives in one byte, as in the record, so it ranges from 0 to 255. A change makes the
// group's result stale, hence the invalidation before the flush.
void CLongTremoloChunkData::SetProperty(int index, std::int32_t value) {
    if (index != kStrokesProperty) {
        CLongChunkData::SetProperty(index, value);
        return;
    }
    strokes_ = std::uint8_t(value);
    if (group_) group_->Invalidate();
    FlushMidi();
}

// The copy is looked up by its id right after the operation is added, so Add has to carry it out
// at once. A chord that was not pasted has no match in the map and is left out, which can leave
// the copy incomplete.
void CLongTremoloChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction,
                                      CPasteAssociationsMap& map, std::int32_t offset) {
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(&staff, tags::kTremoloData, id, 0));
    auto* copy = dynamic_cast<CLongTremoloChunkData*>(staff.FindLongChunkById(id));
    if (!copy) return;
    copy->ChangeProperty(transaction, kStrokesProperty, strokes_);
    for (CStemChunk* chord : {first_, second_}) {
        if (!chord) continue;
        if (auto* pasted = dynamic_cast<CStemChunk*>(map.FindPastedObject(chord->GetObjectId())))
            copy->AssociateChord(transaction, pasted);
    }
}

void CLongTremoloChunkData::MoveToAnchorStaff(CEditTransaction& transaction) {
    if (first_ && second_) FollowAnchorStaves(transaction, StaffOf(first_), StaffOf(second_));
}

// Starts from an empty group, so no note is added twice. Just the last note of each chord takes
// part, and only when both chords are there.
void CLongTremoloChunkData::RebuildMidiPartner() {
    if (!group_) return;
    group_->ReleaseAll();
    if (first_ && second_)
        for (CStemChunk* chord : {first_, second_})
            if (!chord->GetNotes().empty()) group_->AddNote(*chord->GetNotes().back());
    group_->Invalidate();
}

// Anything that is not a chord, null included, is refused with false and changes nothing.
bool CLongTremoloChunkData::AssociateAnchor(CScoreObject* anchor) {
    auto* chord = dynamic_cast<CStemChunk*>(anchor);
    if (!chord) return false;
    AddChord(chord);
    return true;
}

bool CLongTremoloChunkData::DeassociateAnchor(CScoreObject* anchor) {
    auto* chord = dynamic_cast<CStemChunk*>(anchor);
    if (!chord) return false;
    RemoveChord(chord);
    return true;
}

// With chords A and B in place, adding C drops B and leaves A and C. If only B is left, at the
// second end, C becomes the first chord. A chord already at an end is ignored, so its note is not
// added again.
void CLongTremoloChunkData::AddChord(CStemChunk* chord) {
    if (!chord || chord == first_ || chord == second_) return;
    // A second chord it replaces lets go of the tremolo.
    if (first_ && second_) RemoveChord(second_);
    (first_ ? second_ : first_) = chord;
    chord->SetTremolo(this);
    if (!group_) return;
    if (!chord->GetNotes().empty()) group_->AddNote(*chord->GetNotes().back());
    group_->ReapplyToMeasure(MidiMeasureOf(chord));
}

void CLongTremoloChunkData::RemoveChord(CStemChunk* chord) {
    if (!chord || (chord != first_ && chord != second_)) return;
    ReleaseChord(chord);
    // A chord that has meanwhile gone over to another tremolo keeps that link.
    if (chord->GetTremoloData() == this) chord->SetTremolo(nullptr);
    if (!group_) return;
    // Every note is taken out although just the last one was added, as a different note may be
    // last by now.
    for (CNoteChunk* note : chord->GetNotes()) group_->RemoveNote(*note);
    group_->ReapplyToMeasure(MidiMeasureOf(chord));
}

// Unlike RemoveChord, this neither clears the chord's link nor reapplies the group to the measure;
// the caller has to see to both where they matter.
void CLongTremoloChunkData::DropChord(CStemChunk* chord) {
    if (!chord || (chord != first_ && chord != second_)) return;
    ReleaseChord(chord);
    if (group_)
        for (CNoteChunk* note : chord->GetNotes()) group_->RemoveNote(*note);
}

// Two separate tests, because a loaded row with the same id twice puts one chord at both ends.
void CLongTremoloChunkData::ReleaseChord(CStemChunk* chord) {
    if (chord == first_) first_ = nullptr;
    if (chord == second_) second_ = nullptr;
}

void CLongTremoloChunkData::AssociateChord(CEditTransaction& transaction, CStemChunk* chord) {
    if (!chord) return;
    if (transaction.HasUndoList())
        transaction.Add(std::make_unique<COpLongChunkAssociate>(this, chord));
    else
        AddChord(chord);
}

// The first chord must be associated before the second, since the order alone decides which end
// each one takes. A missing staff or second chord returns null before an id is used up.
CLongTremoloChunkData* CreateTremolo(CEditTransaction& transaction, CStemChunk* first, CStemChunk* second) {
    CMeasure* measure = first ? first->GetMeasure() : nullptr;
    auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
    if (!staff || !second) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    if (transaction.HasUndoList())
        transaction.Add(std::make_unique<COpLongChunkCreate>(staff, tags::kTremoloData, id, 0));
    else
        CreateLongChunkDataByType(staff, tags::kTremoloData, id, 0);
    // Both ways of creating leave the new object in the staff under this id, so one lookup serves
    // both and also shows whether creation worked.
    auto* tremolo = dynamic_cast<CLongTremoloChunkData*>(staff->FindLongChunkById(id));
    if (!tremolo) return nullptr;
    tremolo->AssociateChord(transaction, first);
    tremolo->AssociateChord(transaction, second);
    return tremolo;
}
