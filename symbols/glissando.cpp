/*
 * Implements the line that joins two note heads, and the note head's own edits that create and
 * delete it. The link is held on both sides: the glissando keeps its two notes and each note
 * points back, so AddNote and RemoveNote change both together. Notes arrive through LinkObject,
 * which matches object numbers read from a record, or through AssociateAnchor. The notes' measures
 * decide which pieces exist, the layout sets the offsets at the two ends, and each piece works out
 * the line for its own rectangle when drawn.
 */
#include "symbols/glissando.h"

#include <algorithm>
#include <cmath>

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

// The band of a piece's hit rectangle: 16 to 17 steps above the bottom line.
constexpr std::int32_t kBandLow = 0x801000;
constexpr std::int32_t kBandHigh = 0x801100;

// Follows the note to its chord and measure and gives null as soon as a link is missing, so
// callers may pass a null note.
CMeasure* MeasureOf(const CNoteChunk* note) {
    const CStemChunk* chord = note ? note->GetStem() : nullptr;
    return chord ? chord->GetMeasure() : nullptr;
}

CStaff* StaffOf(const CNoteChunk* note) {
    CMeasure* measure = MeasureOf(note);
    return measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
}

// One step below the head: its step as a staff position less a step.
std::int32_t LinePosition(const CNoteChunk* note) {
    // Step 10 gives 10 * 256 - 256 = 2304. The product is made in 64 bits and then clamped; a
    // missing note gives 0.
    return note ? ClampToInt32(std::int64_t(note->GetStep()) * 256 - 256) : 0;
}

}  // namespace

// ---------------------------------------------------------------- piece

CGlissChunk::CGlissChunk(std::uint32_t id, CGlissChunkData* data)
    : CSymbolPiece(tags::kGlissPiece, id, data) {}

CGlissChunk::~CGlissChunk() {
    if (CGlissChunkData* glissando = GetGlissando()) glissando->RemovePiece(this);
}

void CGlissChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                std::vector<std::int32_t>& list) {
    // The same fixed band serves every piece; it does not follow the slope of the line or the
    // heights of the notes.
    AddBandRect(pool, x, unit, kBandLow, kBandHigh, list);
}

// Works out the whole line from note to note in the coordinates of this piece, then limits it to
// the piece's edges through clipFrom and clipTo. Pieces of one glissando thus draw parts of the
// same slope. With left 1000, 500 of width before it, unit 100 and start factor 1.3, x0 is 1000 -
// 500 + 130 = 630, while drawing starts at 1000.
CGlissChunk::Line CGlissChunk::LineFor(const HitRect& rect, std::int32_t unit) const {
    Line line;
    const CGlissChunkData* glissando = GetGlissando();
    if (!glissando) return line;
    const std::int64_t start = std::int64_t(std::trunc(double(unit) * glissando->GetStartFactor()));
    const std::int64_t end = std::int64_t(std::trunc(double(unit) * glissando->GetEndFactor()));
    line.x0 = ClampToInt32(std::int64_t(rect.left) - GetWidthBefore() + start);
    line.x1 = ClampToInt32(std::int64_t(rect.right) + GetWidthAfter() - end);
    line.position0 = LinePosition(glissando->GetFirstNote());
    line.position1 = LinePosition(glissando->GetSecondNote());
    line.clipFrom = rect.left;
    line.clipTo = rect.right;
    return line;
}

void CGlissChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    const CGlissChunkData* glissando = GetGlissando();
    if (!glissando || !glissando->IsComplete()) return;
    const Line line = LineFor(rect, rect.GetLineStaffExtent());
    context.DrawGlissando(line.x0, line.position0, line.x1, line.position1, line.clipFrom, line.clipTo);
}

// ---------------------------------------------------------------- glissando

CGlissChunkData::CGlissChunkData(std::uint32_t id) : CLongChunkData(tags::kGlissData, id) {
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        group_ = performance->CreateSpanGroup(ly::PerformanceGroupKind::kGlissando, -1, *this);
}

// The notes let go first, because they point back to this object and RemoveNote still needs the
// group.
CGlissChunkData::~CGlissChunkData() {
    for (CNoteChunk* note : {second_, first_})
        if (note) RemoveNote(note);
    DestroySymbolPieces(pieces_);
    group_.reset();
}

// Needs both notes to be marked, whereas RememberSelection sets marked_ as soon as one of them is
// selected.
bool CGlissChunkData::IsMarked() const {
    return first_ && second_ && first_->IsMarked() && second_->IsMarked();
}

void CGlissChunkData::RememberSelection() {
    marked_ = false;
    for (CNoteChunk* note : {first_, second_})
        if (note && note->IsSelected()) {
            note->SetMarked(true);
            marked_ = true;
        }
}

void CGlissChunkData::PrepareRefTable() {
    CLongChunkData::PrepareRefTable();
    // Two slots: 0 for the start note and 1 for the target, both 0 until a record fills them.
    references_[kRowNotes].assign(2, 0);
}

void CGlissChunkData::LoadBody(RecordReader& reader) {
    CLongChunkData::LoadBody(reader);
    // The resize can only lengthen the table, so rows that the base class has loaded are kept.
    references_.resize(std::max<std::size_t>(references_.size(), kRowCount));
    references_[kRowNotes].assign(2, 0);
    references_[kRowNotes][0] = reader.ReadU32();
    references_[kRowNotes][1] = reader.ReadU32();
}

void CGlissChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    // A note that is gone is written as 0, which reads back as no note.
    writer.WriteBE(first_ ? first_->GetObjectId() : 0u, 4);
    writer.WriteBE(second_ ? second_->GetObjectId() : 0u, 4);
}

// Turns the stored object numbers into note pointers. A slot is filled only while it is empty, and
// number 0 is refused because it stands for a missing note. Notes are set here without going
// through AddNote, so the group is not filled here; RebuildMidiPartner does that from the two
// pointers.
void CGlissChunkData::LinkObject(CScoreObject* object) {
    CLongChunkData::LinkObject(object);
    if (!object || object->GetTypeTag() != tags::kNote || references_.size() <= kRowNotes) return;
    auto* note = dynamic_cast<CNoteChunk*>(object);
    if (!note) return;
    const auto& row = references_[kRowNotes];
    const std::uint32_t id = object->GetObjectId();
    if (id == 0) return;
    if (row.size() > 0 && row[0] == id && !first_) {
        first_ = note;
        // False sets the note's outgoing link and true its incoming one.
        note->SetGlissando(this, false);
    }
    if (row.size() > 1 && row[1] == id && !second_) {
        second_ = note;
        note->SetGlissando(this, true);
    }
}

void CGlissChunkData::RemovePiece(CGlissChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

// Both measures stay null unless both notes are there, so a glissando with a single note hands
// over no range to cover.
void CGlissChunkData::RebuildPieces() {
    CMeasure* first = first_ && second_ ? MeasureOf(first_) : nullptr;
    CMeasure* last = first_ && second_ ? MeasureOf(second_) : nullptr;
    ly::RebuildPieceList(GetStaff(), pieces_, first, last,
                         [this](std::uint32_t id) { return new CGlissChunk(id, this); });
    LayOutPieces();
}

// The early return also protects front() and back() below, which need at least one piece. Where a
// note or its chord is missing, the outer edge of the first or last piece takes the place of the
// stem's x.
void CGlissChunkData::LayOutPieces() {
    if (pieces_.empty()) return;
    const CStemChunk* from = first_ ? first_->GetStem() : nullptr;
    const CStemChunk* to = second_ ? second_->GetStem() : nullptr;
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    const std::int32_t fromX = from ? from->GetStemX(-1) : pieces.front()->GetXStart();
    const std::int32_t toX = to ? to->GetStemX(-1) : pieces.back()->GetXEnd();
    totalLength_ = ClampToInt32(std::max<std::int64_t>(1, ly::LayOutPiecesBetween(pieces, fromX, toX)));
    // The factors are distances from the stem in staff units, which LineFor adds at the start and
    // takes off at the end. A start head left of its stem needs just 0.3, while one on the right
    // has to be cleared and gets 1.3. At the target the two values swap. A missing note counts as
    // not left of the stem.
    startFactor_ = first_ && first_->IsLeftOfStem() ? 0.3 : 1.3;
    endFactor_ = second_ && second_->IsLeftOfStem() ? 1.3 : 0.3;
}

bool CGlissChunkData::Delete(CEditTransaction& transaction) {
    const bool undo = transaction.HasUndoList();
    bool result = true;
    transaction.Begin(kDeleteName);
    // The notes are released by operations before the glissando itself goes, so neither is left
    // pointing at a removed object.
    for (CNoteChunk* note : {second_, first_})
        if (note) transaction.Add(std::make_unique<COpLongChunkDeassociate>(this, note));
    if (undo)
        result = transaction.Add(std::make_unique<COpLongChunkDel>(this));
    else
        DestroyLongChunkData(this);
    transaction.End();
    return undo ? result : true;
}

void CGlissChunkData::CollectPieces(ObjectList& list) const {
    for (CGlissChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CGlissChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CGlissChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

void CGlissChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                                std::int32_t offset) {
    PasteJoiningAnchors(staff, transaction, map, {first_, second_});
}

void CGlissChunkData::MoveToAnchorStaff(CEditTransaction& transaction) {
    if (first_ && second_) FollowAnchorStaves(transaction, StaffOf(first_), StaffOf(second_));
}

// Empties the group first, so that a note already in it is not added twice, then adds the start
// note before the target.
void CGlissChunkData::RebuildMidiPartner() {
    if (!group_) return;
    group_->ReleaseAll();
    for (CNoteChunk* note : {first_, second_})
        if (note) group_->AddNote(*note);
    group_->Invalidate();
}

bool CGlissChunkData::AssociateAnchor(CScoreObject* anchor) {
    auto* note = dynamic_cast<CNoteChunk*>(anchor);
    if (!note) return false;
    AddNote(note);
    return true;
}

bool CGlissChunkData::DeassociateAnchor(CScoreObject* anchor) {
    auto* note = dynamic_cast<CNoteChunk*>(anchor);
    if (!note) return false;
    RemoveNote(note);
    return true;
}

// The free slot decides the role: the first note added becomes the start and the next one the
// target, so the order of calls matters. A note already held is ignored. When both slots are full,
// a further note replaces the target and the start stays.
void CGlissChunkData::AddNote(CNoteChunk* note) {
    if (!note || note == first_ || note == second_) return;
    // A second note it replaces lets go of the glissando.
    if (first_ && second_) RemoveNote(second_);
    if (group_) group_->AddNote(*note);
    if (!first_) {
        first_ = note;
        note->SetGlissando(this, false);
    } else {
        second_ = note;
        note->SetGlissando(this, true);
    }
}

// Notes that do not belong to this glissando are ignored, so it may be called again for a note
// already released.
void CGlissChunkData::RemoveNote(CNoteChunk* note) {
    if (!note || (note != first_ && note != second_)) return;
    if (group_) group_->RemoveNote(*note);
    if (note == first_) {
        first_ = nullptr;
        // The note's pointer is cleared only while it still names this glissando; a link to
        // another one is left alone.
        if (note->GetGlissandoOut() == this) note->SetGlissando(nullptr, false);
    }
    if (note == second_) {
        second_ = nullptr;
        if (note->GetGlissandoIn() == this) note->SetGlissando(nullptr, true);
    }
}

void CGlissChunkData::DropNote(CNoteChunk* head) { RemoveNote(head); }

// ---------------------------------------------------------------- the note head's edits

CGlissChunkData* CNoteChunk::CreateGlissando(CEditTransaction& transaction) {
    CNoteChunk* target = FindGlissandoTarget();
    CMeasure* measure = MeasureOf(this);
    auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
    // A head keeps one glissando out, its target one in.
    if (!target || !staff || glissandoOut_ || target->glissandoIn_) return nullptr;
    transaction.Begin(CGlissChunkData::kInsertName);
    // The number is chosen beforehand because it is the only handle on the new object: the
    // operation creates it on the staff, and it is then looked up there by this number.
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(staff, tags::kGlissData, id, 0));
    auto* glissando = dynamic_cast<CGlissChunkData*>(staff->FindLongChunkById(id));
    if (glissando) {
        // This head must be associated before the target, since AddNote makes the first arrival
        // the start.
        transaction.Add(std::make_unique<COpLongChunkAssociate>(glissando, this));
        transaction.Add(std::make_unique<COpLongChunkAssociate>(glissando, target));
    }
    transaction.End();
    // Runs after the step is closed, when both notes are linked and the pieces can be built from
    // them.
    staff->RefreshLongChunks();
    return glissando;
}

bool CNoteChunk::DeleteOutgoingGlissando(CEditTransaction& transaction) {
    auto* glissando = dynamic_cast<CGlissChunkData*>(glissandoOut_);
    // False means that there is no outgoing glissando or that its deletion failed.
    return glissando ? glissando->Delete(transaction) : false;
}
