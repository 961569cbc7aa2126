/*
 * Keeps a tie between two note heads, from its file record through layout and drawing to undoable
 * edits. A tie points to its start and end note and those notes hold links back, so most methods
 * change both sides together. RebuildPieces has the tie's pieces made between the measures of the
 * two notes, and LayOutPieces gives them their extents and the shared height. A piece then turns
 * its extent into a hit rectangle, and Draw joins the rectangles of one row into a single arc.
 * Loading reads only note ids; LinkObject puts the notes in their places later, as the objects
 * turn up.
 */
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
#include "symbols/arc_ops.h"
#include "symbols/arcs.h"
#include "symbols/long_ops.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// Half a step plus an eighth: the tie's ends clear the head.
constexpr std::int32_t kEndOffset = 288;

using ly::ClampToInt32;

// Gives null for a null note, a note without a chord and a chord without a measure, so callers may
// pass first_ or second_ untested.
CMeasure* MeasureOf(const CNoteChunk* note) {
    const CStemChunk* chord = note ? note->GetStem() : nullptr;
    return chord ? chord->GetMeasure() : nullptr;
}

CStaff* StaffOf(const CNoteChunk* note) {
    CMeasure* measure = MeasureOf(note);
    return measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
}

// Falls back to the default distance when the note has no measure, so the layout always has a
// number to work with.
std::int32_t LineDistanceOf(const CNoteChunk* note) {
    const CMeasure* measure = MeasureOf(note);
    return measure ? measure->GetParamValue(2) : CMeasure::kDefaultLineDistance;
}

// The first hit rectangle of PIECE, or null.
HitRect* FirstRectOf(const CChunk* piece) {
    auto* pool = dynamic_cast<HitRectPool*>(piece ? piece->GetHitPool() : nullptr);
    if (!pool || piece->GetHitRects().empty()) return nullptr;
    return pool->Get(piece->GetHitRects().front());
}

}  // namespace

// ---------------------------------------------------------------- tie piece

CTieChunk::CTieChunk(std::uint32_t id, CTieChunkData* data) : CSymbolPiece(tags::kTiePiece, id, data) {}

// The piece takes itself off the tie's list, which would otherwise keep a pointer to a dead piece.
CTieChunk::~CTieChunk() {
    if (CTieChunkData* tie = GetTie()) tie->RemovePiece(this);
}

// The box has to reach the inner control points, whose y is stored relative to the end points.
// With both ends at 288 and a height of 256 the four values are 288, 544, 544 and 288, so the box
// runs from 288 to 544.
void CTieChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                              std::vector<std::int32_t>& list) {
    const CTieChunkData* tie = GetTie();
    if (!tie) return;
    const std::int64_t y0 = tie->GetPoint(0).y, y3 = tie->GetPoint(3).y;
    const std::int64_t ys[4] = {y0, y0 + tie->GetPoint(1).y, y3, y3 + tie->GetPoint(2).y};
    const auto [lo, hi] = std::minmax_element(std::begin(ys), std::end(ys));
    const std::int32_t left = ClampToInt32(std::int64_t(x) + GetXStart());
    const std::int32_t right = ClampToInt32(std::int64_t(x) + GetXEnd());
    const std::int32_t i = pool.Take();
    pool[i].Set(this, left, ClampToInt32(*lo), right, ClampToInt32(*hi), left);
    // The row widths are summed again when the tie draws.
    pool[i].word1 = -1;
    // The -1 is the mark Draw tests for. Zero would not do, because it is a real width: no other
    // piece on that side.
    pool[i].word2 = -1;
    list.push_back(i);
}

// Works out the arc of the whole row, not just of this piece. BEFORE and AFTER are the widths of
// the tie's other pieces on the row, to the left and right of RECT. Where the rectangles adjoin,
// the pieces of a row therefore arrive at the same end points and their parts of the curve meet.
std::array<CArcChunkData::Point, 4> CTieChunk::ComputeCurve(const HitRect& rect, std::int32_t unit,
                                                            std::int32_t before, std::int32_t after) const {
    std::array<CArcChunkData::Point, 4> p{};
    const CTieChunkData* tie = GetTie();
    if (!tie) return p;
    const std::int64_t left = rect.left, right = rect.right;
    std::int64_t b = before, c = after;
    std::int64_t x0 = 0, x3 = 0;
    if (b == 0 && !IsFirstPiece()) {
        // The arc comes from the previous row.
        const CMeasure* measure = GetMeasure();
        // Usually negative, which moves the start to the right and shortens the length below as
        // well. With a unit space of 512 and a content left of 1000, b is 256 - 1000 = -744, so
        // the arc starts 744 to the right of the rectangle's left edge.
        b = measure ? std::int64_t(measure->GetUnitSpace()) / 2 - measure->GetContentLeft() : 0;
        x0 = left - b;
    } else {
        x0 = left - b + std::int64_t(std::trunc(double(unit) * tie->GetStartFactor()));
    }
    // The tie goes on in the next row, so the arc runs to the right edge without the gap that is
    // kept before the end note.
    if (c == 0 && !IsLastPiece())
        x3 = right + c;
    else
        x3 = right - std::int64_t(std::trunc(double(unit) * tie->GetEndFactor())) + c;
    // The height follows the length on this row, so the parts of a tie split over two rows can be
    // flatter than the unbroken tie would be.
    const std::int64_t length = right - left + b + c;
    const std::int64_t d = length / 3;
    const std::int64_t height = tie->TieHeight(unit, ClampToInt32(length));
    const std::int64_t y0 = tie->GetPoint(0).y, y3 = tie->GetPoint(3).y;
    std::int64_t x1 = x0 + d, x2 = x3 - d;
    // The gaps at the notes are not part of the length, so on a short tie the inner points can
    // cross. With left 0, right 90, unit 100 and both factors 0.2, x0 is 20, x3 is 70 and d is 30.
    // That gives x1 = 50 and x2 = 40, and both move to the middle, 45.
    if (x2 < x1) x1 = x2 = (x0 + x3) / 2;
    p[0] = {ClampToInt32(x0), ClampToInt32(y0)};
    p[1] = {ClampToInt32(x1), ClampToInt32(y0 + height)};
    p[2] = {ClampToInt32(x2), ClampToInt32(y3 + height)};
    p[3] = {ClampToInt32(x3), ClampToInt32(y3)};
    return p;
}

void CTieChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    const CTieChunkData* tie = GetTie();
    if (!tie) return;
    // The pieces of the tie on this row make one arc: the widths of the others before and after.
    if (rect.word1 == -1 || rect.word2 == -1) {
        std::vector<HitRect*> row;
        // Pieces without a hit rectangle and pieces on other rows do not count towards the widths.
        for (CTieChunk* piece : tie->GetPieces())
            if (HitRect* r = FirstRectOf(piece); r && r->row == rect.row) row.push_back(r);
        std::int64_t sum = 0;
        for (HitRect* r : row) sum += std::int64_t(r->right) - r->left;
        std::int64_t before = 0;
        for (HitRect* r : row) {
            // Three pieces 100, 60 and 40 wide sum to 200; the middle one gets 100 before it and
            // 200 - 100 - 60 = 40 after it.
            const std::int64_t width = std::int64_t(r->right) - r->left;
            if (rect.word1 == -1) r->word1 = ClampToInt32(before);
            if (rect.word2 == -1) r->word2 = ClampToInt32(sum - before - width);
            before += width;
        }
        // A rectangle that is not the first one of a listed piece was not reached by the loop. It
        // is drawn as if it stood alone, and -1 never gets into ComputeCurve as a width.
        if (rect.word1 == -1) rect.word1 = 0;
        if (rect.word2 == -1) rect.word2 = 0;
    }
    const std::int32_t unit = rect.GetLineStaffExtent();
    const auto curve = ComputeCurve(rect, unit, rect.word1, rect.word2);
    POINT points[4];
    for (int i = 0; i < 4; ++i) points[i] = POINT{curve[std::size_t(i)].x, curve[std::size_t(i)].y};
    context.BeginChunk(flags, tie->GetVoice(), 0);
    // The points describe the arc of the whole row; the left and right edges passed along are
    // those of this piece.
    context.DrawSlur(points, rect.left, rect.right);
    context.EndChunk(1);
}

// ---------------------------------------------------------------- tie

CTieChunkData::CTieChunkData(std::uint32_t id) : CArcChunkData(tags::kTieData, id) {}

CTieChunkData::~CTieChunkData() {
    // Every link of either note that still names this tie is cleared (both ends may be one note).
    for (CNoteChunk* note : {second_, first_}) {
        if (!note) continue;
        if (note->GetTieIn() == this) note->SetTie(nullptr, true);
        if (note->GetTieOut() == this) note->SetTie(nullptr, false);
    }
    // The notes are let go before the pieces are destroyed. A piece's destructor can still call
    // RemovePiece, so the tie must be alive until this is done.
    first_ = nullptr;
    second_ = nullptr;
    DestroySymbolPieces(pieces_);
}

bool CTieChunkData::IsMarked() const {
    return first_ && second_ && first_->IsMarked() && second_->IsMarked();
}

// The old mark is dropped first, so a tie with only one selected note ends up unmarked. The marks
// of the notes are set here but not cleared.
void CTieChunkData::RememberSelection() {
    marked_ = false;
    if (first_ && second_ && first_->IsSelected() && second_->IsSelected()) {
        first_->SetMarked(true);
        second_->SetMarked(true);
        marked_ = true;
    }
}

void CTieChunkData::PrepareRefTable() {
    CLongChunkData::PrepareRefTable();
    // Slot 0 is the id of the start note and slot 1 that of the end note; 0 stands for no note, as
    // SaveBody writes it.
    references_[kRowNotes].assign(2, 0);
}

void CTieChunkData::LinkObject(CScoreObject* object) {
    CLongChunkData::LinkObject(object);
    if (!object || object->GetTypeTag() != tags::kNote || references_.size() <= kRowNotes) return;
    auto* note = dynamic_cast<CNoteChunk*>(object);
    if (!note) return;
    const auto& row = references_[kRowNotes];
    // A head is taken only at an end it has free (or gives this tie), and it learns of the tie,
    // so that its going lets go of the tie.
    if (row.size() > 0 && row[0] == object->GetObjectId() && !first_ &&
        (!note->GetTieOut() || note->GetTieOut() == this)) {
        first_ = note;
        note->SetTieLink(this, false);
    }
    // Not an else branch: a note whose id stands in both slots is taken at both ends.
    if (row.size() > 1 && row[1] == object->GetObjectId() && !second_ &&
        (!note->GetTieIn() || note->GetTieIn() == this)) {
        second_ = note;
        note->SetTieLink(this, true);
    }
}

// A tie that lacks either note does not survive. After a true result the caller must not use the
// tie again.
bool CTieChunkData::DiscardIfEmpty(ObjectList* removed) {
    // A tie that no staff holds goes as any symbol does.
    if (first_ && second_) return CArcChunkData::DiscardIfEmpty(removed);
    Destroy(removed);
    return true;
}

// A missing note counts as flagged, so the note pointers are followed only when both are set.
bool CTieChunkData::IsFlagged() const {
    return !first_ || !second_ || first_->IsFlagged() || second_->IsFlagged() || CLongChunkData::IsFlagged();
}

void CTieChunkData::LoadBody(RecordReader& reader) {
    CArcChunkData::LoadBody(reader);
    // Only grows the table, so rows the base class has already read are kept.
    references_.resize(std::max<std::size_t>(references_.size(), kRowCount));
    references_[kRowNotes].assign(2, 0);
    references_[kRowNotes][0] = reader.ReadU32();
    references_[kRowNotes][1] = reader.ReadU32();
    below_ = reader.ReadU8() != 0 ? 1 : 0;
}

// The fields must stay in the order and sizes LoadBody reads. The ids come from the notes held now
// and not from the reference table, so later changes of notes are saved.
void CTieChunkData::SaveBody(RecordWriter& writer) {
    CArcChunkData::SaveBody(writer);
    writer.WriteBE(first_ ? first_->GetObjectId() : 0u, 4);
    writer.WriteBE(second_ ? second_->GetObjectId() : 0u, 4);
    writer.WriteBE(below_ ? 1 : 0, 1);
}

void CTieChunkData::RemovePiece(CTieChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

// With a note missing both measures are passed as null, and LayOutPieces then leaves the extents
// alone.
void CTieChunkData::RebuildPieces() {
    CMeasure* first = first_ && second_ ? MeasureOf(first_) : nullptr;
    CMeasure* last = first_ && second_ ? MeasureOf(second_) : nullptr;
    ly::RebuildPieceList(GetStaff(), pieces_, first, last,
                         [this](std::uint32_t id) { return new CTieChunk(id, this); });
    LayOutPieces();
}

// Needs up-to-date pieces in order from start to end, since only the front and back ones are
// fitted to the notes.
void CTieChunkData::LayOutPieces() {
    if (pieces_.empty() || !first_ || !second_) return;
    for (CTieChunk* piece : pieces_) {
        const CMeasure* measure = piece->GetMeasure();
        // Every piece first spans its full bar; the two ends are cut back to the stems afterwards.
        // For a tie within one bar front and back are the same piece, so each call has to keep the
        // edge the other one sets.
        piece->SetExtent(0, measure ? measure->GetBarWidth() : 0);
    }
    const CStemChunk* from = first_->GetStem();
    const CStemChunk* to = second_->GetStem();
    if (from) pieces_.front()->SetExtent(from->GetStemX(-1), pieces_.front()->GetXEnd());
    if (to) pieces_.back()->SetExtent(pieces_.back()->GetXStart(), to->GetStemX(-1));
    std::int64_t total = 0;
    for (CTieChunk* piece : pieces_) total += std::int64_t(piece->GetXEnd()) - piece->GetXStart();
    std::int64_t before = 0;
    for (CTieChunk* piece : pieces_) {
        const std::int64_t width = std::int64_t(piece->GetXEnd()) - piece->GetXStart();
        piece->SetWidths(ClampToInt32(before), ClampToInt32(total - before - width));
        before += width;
    }
    // At least 1, even when the end stem does not lie to the right of the start stem.
    const std::int32_t length = ClampToInt32(std::max<std::int64_t>(1, total));
    points_[3].x = length;
    // ComputeCurve multiplies these by the unit to get the gap at each end. With a unit of 100 a
    // start head left of its stem gives a gap of 20, one on the other side 120. The end mirrors
    // this.
    startFactor_ = first_->IsLeftOfStem() ? 0.2 : 1.2;
    endFactor_ = second_->IsLeftOfStem() ? 1.2 : 0.2;
    const std::int32_t a = ClampToInt32((std::int64_t(LineDistanceOf(first_)) + LineDistanceOf(second_)) / 2);
    const std::int32_t height = TieHeight(a, length);
    const std::int32_t offset = below_ ? -kEndOffset : kEndOffset;
    // Points 1 and 2 are relative to the end points, while points 0 and 3 hold absolute heights.
    points_[1] = {length / 3, height};
    points_[2] = {length / 3, height};
    // One step is 256 units high. For step 10 the end lies at 2560 + 288 = 2848, or at 2272 when
    // the tie curves below.
    points_[0].y = ClampToInt32(std::int64_t(first_->GetStep()) * 256 + offset);
    points_[3].y = ClampToInt32(std::int64_t(second_->GetStep()) * 256 + offset);
}

// Picks the height by comparing the length with the line distance A. For A = 100 a length under
// 100 gives 48, under 400 gives 128, up to 800 gives 256, up to 1600 gives 512 and more gives 768.
// The test against 16 has to come before the one against 8, which would catch the longest ties
// too.
std::int32_t CTieChunkData::TieHeight(std::int32_t a, std::int32_t length) const {
    const std::int64_t l = length, d = a;
    std::int32_t height = 256;
    if (l < d)
        height = 48;
    else if (l < 4 * d)
        height = 128;
    else if (l > 16 * d)
        height = 768;
    else if (l > 8 * d)
        height = 512;
    return below_ ? -height : height;
}

bool CTieChunkData::Delete(CEditTransaction& transaction) {
    const bool undo = transaction.HasUndoList();
    bool result = true;
    transaction.Begin(kDeleteName);
    if (undo) {
        // Sets the side to the value it already has, so that the undo list holds it before the tie
        // goes.
        ChangeProperty(transaction, kBelowProperty, below_);
        CLongChunkData::Hide(transaction, false);
    }
    CArcChunkData::Delete(transaction);
    // The braces copy both pointers before the loop starts, so the second round still has its note
    // even if the first one clears members of the tie.
    for (CNoteChunk* note : {second_, first_})
        if (note) transaction.Add(std::make_unique<COpLongChunkDeassociate>(this, note));
    if (undo)
        result = transaction.Add(std::make_unique<COpLongChunkDel>(this));
    else
        DestroyLongChunkData(this);
    // Without an undo list the tie is already destroyed here, so from this point on only locals
    // and the transaction may be used.
    transaction.End();
    return undo ? result : true;
}

void CTieChunkData::CollectPieces(ObjectList& list) const {
    for (CTieChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CTieChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CTieChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

int CTieChunkData::GetVoice() const { return first_ ? first_->GetVoice() : -1; }

std::int32_t CTieChunkData::GetProperty(int index) const {
    if (index == kBelowProperty) return below_;
    return CArcChunkData::GetProperty(index);
}

void CTieChunkData::SetProperty(int index, std::int32_t value) {
    // Any value but zero is stored as 1. The points keep the old side until LayOutPieces runs
    // again.
    if (index == kBelowProperty)
        below_ = value != 0 ? 1 : 0;
    else
        CArcChunkData::SetProperty(index, value);
}

void CTieChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                              std::int32_t offset) {
    // The shape follows the notes and the side the tie curves to.
    if (auto* copy =
            dynamic_cast<CTieChunkData*>(PasteJoiningAnchors(staff, transaction, map, {first_, second_})))
        if (copy->below_ != below_) copy->ChangeProperty(transaction, kBelowProperty, below_);
}

void CTieChunkData::MoveToAnchorStaff(CEditTransaction& transaction) {
    if (first_ && second_) FollowAnchorStaves(transaction, StaffOf(first_), StaffOf(second_));
}

bool CTieChunkData::AssociateAnchor(CScoreObject* anchor) {
    auto* note = dynamic_cast<CNoteChunk*>(anchor);
    if (!note) return false;
    AttachNote(note);
    return true;
}

// True says that the anchor is a note, not that this tie held it.
bool CTieChunkData::DeassociateAnchor(CScoreObject* anchor) {
    auto* note = dynamic_cast<CNoteChunk*>(anchor);
    if (!note) return false;
    DetachNote(note);
    return true;
}

// The order of calls decides the ends: the first note becomes the start, the next one the end, and
// a further one replaces the end. A tie that has lost only its start takes the next note as its
// start again, which RepairTies relies on.
void CTieChunkData::AttachNote(CNoteChunk* note) {
    if (!note) return;
    if (first_) {
        // The second note it replaces lets go of the tie.
        if (second_ && second_ != note) DetachNote(second_);
        second_ = note;
        note->SetTie(this, true);
    } else {
        first_ = note;
        note->SetTie(this, false);
    }
}

// Sets one end directly and leaves the link of the note it replaces as it was.
void CTieChunkData::SetNote(int index, CNoteChunk* note) {
    (index == 1 ? second_ : first_) = note;
    if (note) note->SetTie(this, index == 1);
}

// A note's link is cleared only while it names this tie, so a link it has since given to another
// tie stays. Both tests run, because one note may be both ends.
void CTieChunkData::DetachNote(CNoteChunk* note) {
    if (!note) return;
    if (note == first_) {
        first_ = nullptr;
        if (note->GetTieOut() == this) note->SetTie(nullptr, false);
    }
    if (note == second_) {
        second_ = nullptr;
        if (note->GetTieIn() == this) note->SetTie(nullptr, true);
    }
}

// A negative DIRECTION looks backwards, a positive one forwards and 0 both ways. In a chain A-B-C
// the tie A-B finds C going forwards, through the outgoing tie of B, but not going backwards.
bool CTieChunkData::IsInChain(const CNoteChunk* note, int direction) const {
    if (!note) return false;
    if (note == first_ || note == second_) return true;
    // Walked without recursion; a closed chain from a damaged file ends where it began.
    auto walk = [&](bool back) {
        std::vector<const CTieChunkData*> seen{this};
        const CNoteChunk* end = back ? first_ : second_;
        while (end) {
            auto* tie = dynamic_cast<const CTieChunkData*>(back ? end->GetTieIn() : end->GetTieOut());
            if (!tie || std::find(seen.begin(), seen.end(), tie) != seen.end()) return false;
            if (note == tie->first_ || note == tie->second_) return true;
            seen.push_back(tie);
            end = back ? tie->first_ : tie->second_;
        }
        return false;
    };
    return (direction <= 0 && walk(true)) || (direction >= 0 && walk(false));
}
