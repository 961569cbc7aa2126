/*
 * Keeps a beam as a sorted list of stems plus two end heights, and shows it through one piece per
 * measure. A stem that joins or leaves causes the list to be sorted, the pieces rebuilt and the
 * stems dealt out to them. Layout then measures the pieces, sets the stems to the sloping line and
 * counts the beams at each stem, and drawing reads those counts. That order matters: extents need
 * sorted stems, the slope needs the total width, and drawing needs fresh counts. Edits pass
 * through a transaction, so that they can be undone when it keeps an undo list.
 */
#include "symbols/beam.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/paste_map.h"
#include "score/staff.h"
#include "symbols/beam_ops.h"
#include "symbols/long_ops.h"
#include "symbols/note.h"
#include "symbols/stem.h"

namespace {

// Layout record of a beam end: kind 1, flag 1.
constexpr std::int32_t kHandleKind = 1;
constexpr std::uint8_t kHandleFlag = 1;
// Steps taken without their staff bits when a pasted beam is moved with its first chord.
constexpr std::int32_t kStepWithoutStaff = std::int32_t(0xFFD0FFFF);
// The bits of a height that the other end keeps when the staff bits change.
constexpr std::uint32_t kKeepMask = 0xD0FFFFFF;

using ly::ClampToInt32;

// The beams a chord's value calls for: 1 for an eighth, 2 for a 16th, ...
int OwnBeams(const CStemChunk* stem) { return stem ? stem->GetDurationType() - 4 : 0; }

// The length a chord's stem has of its own; 0 for a chord without a stem.
std::int32_t NaturalLength(const CStemChunk* stem) {
    return stem->GetDurationType() <= CDurationChunk::kWhole ? 0 : stem->GetOwnStemLength();
}

// The end of the chord's stem at its own length.
std::int32_t NaturalTip(const CStemChunk* stem) {
    // Heights count 256 to a step. A negative length hangs from the lowest head, and 0 or more
    // rises from the highest: highest step 10 with length 1792 gives 2560 + 1792 = 4352.
    const std::int32_t length = NaturalLength(stem);
    if (length < 0) return ClampToInt32(std::int64_t(stem->GetLowestStep()) * 256 + length);
    return ClampToInt32(std::int64_t(stem->GetHighestStep()) * 256 + length);
}

// Null when the chord is null, stands in no measure, or its staff is not a CStaff. CreateBeamData
// accepts that null and makes no beam.
CStaff* StaffOf(const CStemChunk* stem) {
    CMeasure* measure = stem ? stem->GetMeasure() : nullptr;
    return measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
}

// Counterpart of AssociateWithLongChunk: an operation when undo is recorded, otherwise the direct
// call.
void Deassociate(CEditTransaction& transaction, CBeamChunkData* beam, CStemChunk* stem) {
    if (transaction.HasUndoList())
        transaction.Add(std::make_unique<COpLongChunkDeassociate>(beam, stem));
    else
        DeassociateLongChunkAnchor(beam, stem);
}

}  // namespace

// ---------------------------------------------------------------- piece

CBeamChunk::CBeamChunk(std::uint32_t id, CBeamChunkData* data)
    : CLongChunk(tags::kBeamPiece, id), data_(data) {}

// The stems lose their pointer to the piece first, then the beam drops it from its list. After
// ClearData there is no beam to tell, which is how the beam's own destructor avoids a call back.
CBeamChunk::~CBeamChunk() {
    ClearStems();
    if (data_) data_->RemovePiece(this);
}

ly::ILongChunkData* CBeamChunk::GetData() const { return data_; }

bool CBeamChunk::IsFirstPiece() const { return data_ && data_->IsFirstPiece(this); }

bool CBeamChunk::IsLastPiece() const { return data_ && data_->IsLastPiece(this); }

// The back pointer is set even for a stem already listed, so that list and pointer agree
// afterwards.
void CBeamChunk::AddStem(CStemChunk* stem) {
    if (!stem) return;
    if (std::find(stems_.begin(), stems_.end(), stem) == stems_.end()) stems_.push_back(stem);
    stem->SetBeamPiece(this);
}

// The stem's pointer is cleared only while it still names this piece; another piece may have taken
// the stem already.
void CBeamChunk::RemoveStem(CStemChunk* stem) {
    auto it = std::find(stems_.begin(), stems_.end(), stem);
    if (it == stems_.end()) return;
    stems_.erase(it);
    if (stem->GetBeamPiece() == this) stem->SetBeamPiece(nullptr);
}

// The list is emptied by the swap before the stems are told, so the loop runs over a local copy
// that nothing else can change.
void CBeamChunk::ClearStems() {
    std::vector<CStemChunk*> stems;
    stems.swap(stems_);
    for (CStemChunk* stem : stems)
        if (stem->GetBeamPiece() == this) stem->SetBeamPiece(nullptr);
}

// Puts each stem on the straight line between the two end heights by its share of the total
// length. With start 2560, end 3072 and total 256, a stem 64 along gets 2560 + 512 * 64 / 256 =
// 2688.
void CBeamChunk::StemsFollowBeam() {
    if (!data_ || stems_.empty()) return;
    const std::int64_t total = std::max<std::int32_t>(data_->GetTotalLength(), 1);
    const std::int32_t start = data_->GetStartHeight();
    const std::int64_t rise = std::int64_t(data_->GetEndHeight()) - start;
    const std::int64_t before = GetWidthBefore();
    // A piece with nothing before it begins at its first stem, so positions count from there.
    // Later pieces begin at x 0 of their measure and need no such correction.
    const std::int64_t firstX = before == 0 ? stems_.front()->GetStemX() : 0;
    for (CStemChunk* stem : stems_) {
        const std::int64_t pos = stem->GetStemX() + before - firstX;
        const double offset = double(pos) * (1.0 / double(total)) * double(rise);
        // The value handed over is a height on the beam line, not a distance from the note head.
        // Truncation goes toward zero, so rising and falling lines round alike.
        stem->SetBeamStemLength(ClampToInt32(start + std::int64_t(std::trunc(offset))));
    }
}

// Fills one record per stem plus a neighbour record at either end, so that the loops need no
// special case at the edges. A missing neighbour keeps 0 beams, which marks the true end of the
// beam.
void CBeamChunk::BuildStemRecords(const CStemChunk* previous, const CStemChunk* next) {
    const std::size_t n = stems_.size();
    records_.assign(n + 2, StemRecord{});
    if (previous) records_[0].rightBeams = records_[0].ownBeams = OwnBeams(previous);
    if (next) records_[n + 1].leftBeams = records_[n + 1].ownBeams = OwnBeams(next);
    records_[n + 1].x = GetXEnd() - GetXStart();
    for (std::size_t i = 1; i <= n; ++i) {
        const CStemChunk* stem = stems_[i - 1];
        records_[i].ownBeams = OwnBeams(stem);
        records_[i].x = stem->GetStemX();
        records_[i].hookLeft = stem->GetParam(CStemChunk::kParamBeamletRight) == 0 ? 1 : 0;
    }
    // Neighbours share the smaller of their two counts. The values of all records must be in place
    // first, because each stem looks at the one after it.
    for (std::size_t i = 1; i <= n; ++i) {
        StemRecord& r = records_[i];
        r.leftBeams = std::min(records_[i - 1].ownBeams, r.ownBeams);
        r.rightBeams = std::min(records_[i + 1].ownBeams, r.ownBeams);
    }
    for (std::size_t i = 1; i <= n; ++i) {
        StemRecord& r = records_[i];
        // A stem that shares its full count with one side needs no hook. For an eighth, a 16th and
        // an eighth (1, 2, 1), the middle stem shares 1 on both sides and so goes on to get one.
        if (r.ownBeams <= r.leftBeams || r.ownBeams <= r.rightBeams) continue;
        // At the end of the beam the hook must point inward: left at the last stem, right at the
        // first. Between them the chord's own setting decides. A lone stem without neighbours
        // takes this first branch.
        if (i == n && records_[n + 1].leftBeams == 0)
            r.leftBeams = r.ownBeams;
        else if (i == 1 && records_[0].rightBeams == 0)
            r.rightBeams = r.ownBeams;
        else if (r.hookLeft)
            r.leftBeams = r.ownBeams;
        else
            r.rightBeams = r.ownBeams;
    }
}

// The side comes from the layout record when there is one, otherwise from the drag's flags. Other
// side values change nothing, and x plays no part.
void CBeamChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                        CEditTransaction& transaction) {
    if (!data_) return;
    const std::int32_t side = drag.record ? drag.record->side : drag.flags;
    if (side == 0)
        data_->ChangeStartHeight(transaction, value);
    else if (side == 1)
        data_->ChangeEndHeight(transaction, value);
}

// Handles belong to the ends of the whole beam: a beam within one measure gets both on its single
// piece, and a piece in the middle gets none.
void CBeamChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (!data_) return;
    auto handle = [&](std::int32_t x, std::int32_t y, std::int32_t side) {
        const std::int32_t i = pool.Take();
        pool[i].Set(x, y, kHandleKind, this, side);
        pool[i].flags = kHandleFlag;
        list.push_back(i);
    };
    if (IsFirstPiece()) handle(rect.left, data_->GetStartHeight(), 0);
    if (IsLastPiece()) handle(rect.right, data_->GetEndHeight(), 1);
}

// The rectangle covers the piece's width in a fixed band; the beam's heights and slope do not move
// it.
void CBeamChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                               std::vector<std::int32_t>& list) {
    const std::int32_t left = ClampToInt32(std::int64_t(x) + GetXStart());
    const std::int32_t right = ClampToInt32(std::int64_t(x) + GetXEnd());
    const std::int32_t i = pool.Take();
    pool[i].Set(this, left, CBeamChunkData::kHitTop, right, CBeamChunkData::kHitBottom, left);
    // The line distance, for a rectangle that no row lists.
    pool[i].word3 = unit;
    list.push_back(i);
}

void CBeamChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    if (!data_) return;
    const std::size_t n = stems_.size();
    // Records are made at layout. If stems came or went since then, the counts no longer match and
    // the piece is left undrawn, because the indexing below relies on n + 2 records.
    if (records_.size() != n + 2) return;
    context.BeginChunk(flags, data_->GetVoice(), 0);
    const std::int32_t total = data_->GetTotalLength();
    const std::int32_t start = data_->GetStartHeight();
    const std::int32_t rise = ClampToInt32(std::int64_t(data_->GetEndHeight()) - start);
    // The x at which the whole beam would begin if it ran on in one row. DrawBeams gets it with
    // the full length and rise, so that every piece lies on the same slope.
    const std::int32_t origin = ClampToInt32(std::int64_t(rect.left) - GetWidthBefore());
    const bool upward = data_->AreStemsDown();
    const bool thin = data_->IsGrace();
    auto beams = [&](int count, std::int64_t from, std::int64_t to) {
        if (count > 0)
            context.DrawBeams(count, total, rise, origin, ClampToInt32(from), ClampToInt32(to), start, upward,
                              thin);
    };
    // The stems stand at the measure's x on the row plus their x in the measure.
    const std::int64_t measureX = std::int64_t(rect.left) - GetXStart();
    auto stemX = [&](std::size_t k) { return measureX + records_[k].x; };
    // The line distance comes from the rectangle's staff, or from word3, where BuildHitRects
    // stored it, when that is 0.
    const std::int32_t unit = rect.GetLineStaffExtent() != 0 ? rect.GetLineStaffExtent() : rect.word3;
    // A hook is 9/8 of the line distance long: 64 gives 72.
    const std::int64_t hook = std::int64_t(unit) * 9 / 8;
    CMeasure* measure = GetMeasure();
    // A left edge of 0 is replaced by the place where the measure's content begins.
    const std::int64_t left =
        rect.left != 0 ? rect.left : measureX + (measure ? measure->GetContentLeft() : 0);
    // Shared beams run the full way between two stems, then the side with more gets a hook. The
    // hook is drawn with its full count, so it lies over the shared beams: for 2 against 1, one
    // long beam and a short stroke of two.
    for (std::size_t k = 1; k < n; ++k) {
        const int r = records_[k].rightBeams;
        const int l = records_[k + 1].leftBeams;
        beams(std::min(r, l), stemX(k), stemX(k + 1));
        if (l < r) beams(r, stemX(k), stemX(k) + hook);
        if (r < l) beams(l, stemX(k + 1) - hook, stemX(k + 1));
    }
    // The outer records stand for chords in other pieces. Beams shared with them run to the
    // piece's edge, and what the neighbour lacks becomes a hook. At a true end the neighbour's
    // count is 0, so nothing runs to the edge.
    if (n > 0) {
        const StemRecord& before = records_[0];
        const StemRecord& first = records_[1];
        const StemRecord& last = records_[n];
        const StemRecord& after = records_[n + 1];
        beams(std::min(before.rightBeams, first.leftBeams), left, stemX(1));
        beams(std::min(last.rightBeams, after.leftBeams), stemX(n), rect.right);
        if (after.leftBeams < last.rightBeams) beams(last.rightBeams, stemX(n), stemX(n) + hook);
        if (before.rightBeams < first.leftBeams) beams(first.leftBeams, stemX(1) - hook, stemX(1));
    } else {
        // A measure without stems is crossed by the beams common to the chords on either side: a
        // 16th before and an eighth after give one.
        beams(std::min(records_[0].rightBeams, records_[1].leftBeams), left, rect.right);
    }
    context.EndChunk(1);
}

// Deleting one piece deletes the whole beam with all its pieces.
bool CBeamChunk::Delete(CEditTransaction& transaction) { return data_ ? data_->Delete(transaction) : false; }

// ---------------------------------------------------------------- logical object

CBeamChunkData::CBeamChunkData(std::uint32_t id) : CLongChunkData(tags::kBeamData, id) {}

CBeamChunkData::~CBeamChunkData() {
    // SetBeam calls back into this object, so the flag has to be up before the first stem is
    // released; otherwise pieces would be rebuilt during destruction.
    releasing_ = true;
    std::vector<CStemChunk*> stems;
    stems.swap(stems_);
    for (CStemChunk* stem : stems)
        if (stem->GetBeam() == this) stem->SetBeam(nullptr);
    std::vector<CBeamChunk*> pieces;
    pieces.swap(pieces_);
    for (CBeamChunk* piece : pieces) {
        // The piece forgets the beam first, so that its destructor does not reach back into the
        // list. A piece in a measure goes through the measure; one without is deleted here.
        piece->ClearData();
        piece->ClearStems();
        if (CMeasure* measure = piece->GetMeasure())
            piece->DetachFromMeasure(measure, true, nullptr);
        else
            delete piece;
    }
}

CStemChunk* CBeamChunkData::GetChord(int index) const {
    return index >= 0 && index < int(stems_.size()) ? stems_[std::size_t(index)] : nullptr;
}

void CBeamChunkData::AddStem(CStemChunk* stem) {
    if (!stem) return;
    // The stem's SetBeam calls back; the stem is listed by the call in which it points here.
    if (stem->GetBeam() != this) {
        stem->SetBeam(this);
        return;
    }
    // The position in the list does not matter here, because the rebuild sorts it. The pieces are
    // not laid out; AssociateAnchor does that afterwards.
    if (std::find(stems_.begin(), stems_.end(), stem) == stems_.end()) stems_.push_back(stem);
    RebuildPieces();
}

void CBeamChunkData::RemoveStem(CStemChunk* stem) {
    if (!stem) return;
    // This runs twice: the first call only clears the stem's pointer, and the call back from
    // SetBeam then finds it cleared and takes the stem off the lists.
    if (stem->GetBeam() == this) {
        stem->SetBeam(nullptr);  // calls back
        return;
    }
    auto it = std::find(stems_.begin(), stems_.end(), stem);
    if (it == stems_.end()) return;
    stems_.erase(it);
    if (CBeamChunk* piece = stem->GetBeamPiece(); piece && piece->GetBeam() == this) piece->RemoveStem(stem);
    RebuildPieces();
}

void CBeamChunkData::DropChord(CStemChunk* chord) {
    // The chord goes away: it is forgotten, nothing is rebuilt.
    stems_.erase(std::remove(stems_.begin(), stems_.end(), chord), stems_.end());
    // The records keep their old size, so a piece that lost the chord is not drawn until the next
    // layout.
    for (CBeamChunk* piece : pieces_) piece->RemoveStem(chord);
}

bool CBeamChunkData::AssociateAnchor(CScoreObject* anchor) {
    auto* stem = dynamic_cast<CStemChunk*>(anchor);
    if (!stem) return false;
    AddStem(stem);
    // The stems reach the line again (an undo gives no other layout).
    LayOutPieces();
    return true;
}

bool CBeamChunkData::DeassociateAnchor(CScoreObject* anchor) {
    auto* stem = dynamic_cast<CStemChunk*>(anchor);
    if (!stem) return false;
    RemoveStem(stem);
    LayOutPieces();
    return true;
}

// Null for the last stem and for a stem that is not in the beam; GetPrevStem does the same at the
// other end.
CStemChunk* CBeamChunkData::GetNextStem(const CStemChunk* stem) const {
    auto it = std::find(stems_.begin(), stems_.end(), stem);
    if (it == stems_.end() || it + 1 == stems_.end()) return nullptr;
    return *(it + 1);
}

CStemChunk* CBeamChunkData::GetPrevStem(const CStemChunk* stem) const {
    auto it = std::find(stems_.begin(), stems_.end(), stem);
    if (it == stems_.end() || it == stems_.begin()) return nullptr;
    return *(it - 1);
}

// The first stem speaks for the whole beam. Length 0 counts as down, and an empty beam as up.
bool CBeamChunkData::AreStemsDown() const { return !stems_.empty() && stems_.front()->GetStemLength() <= 0; }

bool CBeamChunkData::IsGrace() const { return !stems_.empty() && stems_.front()->IsGrace(); }

// One marked chord does not mark the beam; it takes two.
bool CBeamChunkData::IsMarked() const {
    int marked = 0;
    for (const CStemChunk* stem : stems_)
        if (stem->IsMarked() && ++marked >= 2) return true;
    return false;
}

// An empty beam counts as flagged.
bool CBeamChunkData::IsFlagged() const { return stems_.empty() || stems_.front()->IsFlagged(); }

int CBeamChunkData::GetVoice() const { return stems_.empty() ? -1 : stems_.front()->GetVoice(); }

void CBeamChunkData::SetStemsVoice(CEditTransaction& transaction, int voice) {
    // The loop runs over a copy, so that stems_ may be sorted or changed while the voices are set.
    for (CStemChunk* stem : std::vector<CStemChunk*>(stems_)) stem->SetVoice(transaction, voice);
}

void CBeamChunkData::SetStemsPermanentVoice(CEditTransaction& transaction, int voice) {
    for (CStemChunk* stem : std::vector<CStemChunk*>(stems_)) stem->ChangePermanentVoice(transaction, voice);
}

// ---------------------------------------------------------------- heights

// The stems follow a new height at once, also when an undo sets it.
void CBeamChunkData::SetStartHeight(std::int32_t value) {
    startHeight_ = value;
    // Both heights must carry the same staff bits, so the other end takes them over and keeps the
    // rest. A start of 0x09801000 turns an end of 0x08800800 into 0x09800800.
    const std::uint32_t bits = std::uint32_t(value) & kStaffBits;
    if ((std::uint32_t(endHeight_) & kStaffBits) != bits)
        endHeight_ = std::int32_t((std::uint32_t(endHeight_) & kKeepMask) | bits);
    LayOutPieces();
}

// Mirror of SetStartHeight. When the two values differ in their staff bits, the height set last
// decides for both.
void CBeamChunkData::SetEndHeight(std::int32_t value) {
    endHeight_ = value;
    const std::uint32_t bits = std::uint32_t(value) & kStaffBits;
    if ((std::uint32_t(startHeight_) & kStaffBits) != bits)
        startHeight_ = std::int32_t((std::uint32_t(startHeight_) & kKeepMask) | bits);
    LayOutPieces();
}

// Unlike the chord links, a height change goes through an operation even when no undo list is
// kept.
void CBeamChunkData::ChangeStartHeight(CEditTransaction& transaction, std::int32_t value) {
    transaction.Add(std::make_unique<COpBeamPitchEx>(this, true, value));
}

void CBeamChunkData::ChangeEndHeight(CEditTransaction& transaction, std::int32_t value) {
    transaction.Add(std::make_unique<COpBeamPitchEx>(this, false, value));
}

// Begins with the end chords' natural stem tips and pushes both ends out until every chord is
// cleared. The first chord decides the direction.
void CBeamChunkData::AutoPosition(CEditTransaction& transaction) {
    if (stems_.empty()) return;
    ly::EditScope scope(transaction, 0);
    CStemChunk* first = stems_.front();
    CStemChunk* last = stems_.back();
    std::int32_t a = NaturalTip(first);
    // A length of 0 counts as down, as for the beam's own direction.
    const bool up = NaturalLength(first) > 0;
    // The last chord is turned before its tip is read, because the turn changes on which side the
    // tip lies.
    if (up != (NaturalLength(last) > 0)) last->FlipStemDirection(transaction, true);
    std::int32_t c = NaturalTip(last);
    // Both ends have to pass the limit of each chord, so the straight line between them passes it
    // too. If the first tip is at 2816 and an inner chord's highest step is 10, the limit is 13 *
    // 256 = 3328 and both ends rise to at least that.
    for (const CStemChunk* stem : stems_) {
        if (up) {
            const std::int32_t e = ClampToInt32((std::int64_t(stem->GetHighestStep()) + 3) * 256);
            a = std::max(a, e);
            c = std::max(c, e);
        } else {
            const std::int32_t e = ClampToInt32((std::int64_t(stem->GetLowestStep()) - 3) * 256);
            a = std::min(a, e);
            c = std::min(c, e);
        }
    }
    ChangeStartHeight(transaction, a);
    ChangeEndHeight(transaction, c);
    LayOutPieces();
}

void CBeamChunkData::Flip(CEditTransaction& transaction) {
    if (stems_.empty()) return;
    ly::EditScope scope(transaction, 0);
    const CStemChunk* first = stems_.front();
    const CStemChunk* last = stems_.back();
    // Highest plus lowest step is twice the chord's middle, so subtracting the height mirrors it.
    // Steps 8 and 4 with height 4096 give 3072 - 4096 = -1024, each 2560 from the middle at 1536.
    const std::int32_t start =
        ClampToInt32((std::int64_t(first->GetHighestStep()) + first->GetLowestStep()) * 256 - startHeight_);
    const std::int32_t end =
        ClampToInt32((std::int64_t(last->GetHighestStep()) + last->GetLowestStep()) * 256 - endHeight_);
    // Both results are worked out before either is applied, because setting one height can rewrite
    // the staff bits of the other.
    ChangeStartHeight(transaction, start);
    ChangeEndHeight(transaction, end);
}

// ---------------------------------------------------------------- merge and split

void CBeamChunkData::MergeFrom(CEditTransaction& transaction, CBeamChunkData* other) {
    if (!other || other == this) return;
    ly::EditScope scope(transaction, 0);
    // Each stem once, whatever the operations achieve.
    for (CStemChunk* stem : std::vector<CStemChunk*>(other->stems_)) {
        // The stem leaves the old beam before it joins this one, since a chord belongs to one beam
        // at most. The loop needs its copy because leaving shortens the other beam's list.
        Deassociate(transaction, other, stem);
        AssociateWithLongChunk(transaction, this, stem);
    }
    // This beam keeps its heights; unlike the splits, a merge does not position the line anew.
    other->Delete(transaction);
}

void CBeamChunkData::SplitAfter(CEditTransaction& transaction, CStemChunk* stem) {
    auto it = std::find(stems_.begin(), stems_.end(), stem);
    // Nothing follows the last stem, so there is nothing to split off.
    if (it == stems_.end() || it + 1 == stems_.end()) return;
    ly::EditScope scope(transaction, 0);
    CBeamChunkData* beam = CreateBeamData(transaction, StaffOf(stem));
    if (!beam) return;
    const std::vector<CStemChunk*> moving(it + 1, stems_.end());
    // Stems move from the outer end inward, so both beams stay unbroken runs at each step.
    // Splitting five stems after the second moves 5, 4, 3, and the new beam grows as 5, then 4-5,
    // then 3-5.
    for (auto m = moving.rbegin(); m != moving.rend(); ++m) {
        Deassociate(transaction, this, *m);
        AssociateWithLongChunk(transaction, beam, *m);
    }
    // Both beams have new end chords, so the old heights no longer fit either of them.
    beam->AutoPosition(transaction);
    AutoPosition(transaction);
}

// The earlier stems go to the new beam; this one keeps STEM and what follows. They move first to
// last, which here again takes them from the outer end inward.
void CBeamChunkData::SplitBefore(CEditTransaction& transaction, CStemChunk* stem) {
    auto it = std::find(stems_.begin(), stems_.end(), stem);
    if (it == stems_.end() || it == stems_.begin()) return;
    ly::EditScope scope(transaction, 0);
    CBeamChunkData* beam = CreateBeamData(transaction, StaffOf(stem));
    if (!beam) return;
    const std::vector<CStemChunk*> moving(stems_.begin(), it);
    for (CStemChunk* m : moving) {
        Deassociate(transaction, this, m);
        AssociateWithLongChunk(transaction, beam, m);
    }
    beam->AutoPosition(transaction);
    AutoPosition(transaction);
}

// ---------------------------------------------------------------- pieces

void CBeamChunkData::SortStems() {
    if (stems_.size() < 2) return;
    // Chords of one slice (two voices in one beam) go by their voice slot, so that the order
    // does not hang on which chord joined last.
    auto key = [](const CStemChunk* stem) {
        // A chord without a measure gets -1 and sorts before the others.
        const CMeasure* measure = stem->GetMeasure();
        return std::make_tuple(measure ? measure->GetIndexInStaff() : -1, stem->GetSlicePosition(),
                               stem->GetSlotIndex());
    };
    std::stable_sort(stems_.begin(), stems_.end(),
                     [&](const CStemChunk* a, const CStemChunk* b) { return key(a) < key(b); });
}

// Sorting comes first, because the first and last stem give the range of measures that the pieces
// must cover. An empty beam passes null for both. Extents and counts are left to LayOutPieces.
void CBeamChunkData::RebuildPieces() {
    if (releasing_) return;
    SortStems();
    CMeasure* first = stems_.empty() ? nullptr : stems_.front()->GetMeasure();
    CMeasure* last = stems_.empty() ? nullptr : stems_.back()->GetMeasure();
    ly::RebuildPieceList(GetStaff(), pieces_, first, last,
                         [this](std::uint32_t id) { return new CBeamChunk(id, this); });
    DistributeStems();
}

// Walks stems and pieces side by side, which works because both are in bar order. A piece whose
// measure holds no stem is passed over and stays empty. A stem whose measure has no piece ends the
// walk, and the stems after it get none either.
void CBeamChunkData::DistributeStems() {
    for (CBeamChunk* piece : pieces_) piece->ClearStems();
    std::size_t s = 0, p = 0;
    while (s < stems_.size() && p < pieces_.size()) {
        if (pieces_[p]->GetMeasure() == stems_[s]->GetMeasure()) {
            pieces_[p]->AddStem(stems_[s]);
            ++s;
        } else {
            ++p;
        }
    }
}

// The list of pieces stays as it is, so this suits changes that leave the first and last measure
// the same; otherwise RebuildPieces is needed.
void CBeamChunkData::RelayoutStems() {
    if (releasing_) return;
    SortStems();
    DistributeStems();
    LayOutPieces();
}

void CBeamChunkData::LayOutPieces() {
    if (pieces_.empty() || releasing_) return;
    for (CBeamChunk* piece : pieces_) {
        const CMeasure* measure = piece->GetMeasure();
        // Each piece first spans its whole measure; the outer two are then cut back to the end
        // stems. A beam within one measure gets both cuts, which is why each keeps the other edge
        // as it stands.
        piece->SetExtent(0, measure ? measure->GetBarWidth() : 0);
    }
    if (!stems_.empty()) {
        CBeamChunk* front = pieces_.front();
        CBeamChunk* back = pieces_.back();
        front->SetExtent(stems_.front()->GetStemX(), front->GetXEnd());
        back->SetExtent(back->GetXStart(), stems_.back()->GetStemX());
    }
    // Each piece learns how much of the beam lies before and after it. Widths of 100, 400 and 150
    // total 650, with 0, 100, 500 before and 550, 150, 0 after.
    std::int64_t total = 0;
    for (CBeamChunk* piece : pieces_) total += std::int64_t(piece->GetXEnd()) - piece->GetXStart();
    std::int64_t before = 0;
    for (CBeamChunk* piece : pieces_) {
        const std::int64_t width = std::int64_t(piece->GetXEnd()) - piece->GetXStart();
        piece->SetWidths(ClampToInt32(before), ClampToInt32(total - before - width));
        before += width;
    }
    // A beam with one stem, or with its stems at one x, has no width; 1 keeps the length usable as
    // a divisor.
    totalLength_ = total <= 1 ? 1 : ClampToInt32(total);
    // The stems can follow only now, since their heights come from the total length and the width
    // before each piece.
    for (CBeamChunk* piece : pieces_) piece->StemsFollowBeam();
    BuildBeamCounts();
}

void CBeamChunkData::BuildBeamCounts() {
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const CStemChunk* previous = nullptr;
        // Looks back past measures without stems to the nearest chord, so that a beam crossing
        // them still knows its neighbour. The test lowers j before use, so it starts at i - 1 and
        // does nothing for the first piece.
        for (std::size_t j = i; j-- > 0;)
            if (!pieces_[j]->GetStems().empty()) {
                previous = pieces_[j]->GetStems().back();
                break;
            }
        const CStemChunk* next = nullptr;
        for (std::size_t j = i + 1; j < pieces_.size(); ++j)
            if (!pieces_[j]->GetStems().empty()) {
                next = pieces_[j]->GetStems().front();
                break;
            }
        pieces_[i]->BuildStemRecords(previous, next);
    }
}

bool CBeamChunkData::IsFirstPiece(const CLongChunk* piece) const {
    return !pieces_.empty() && pieces_.front() == piece;
}

bool CBeamChunkData::IsLastPiece(const CLongChunk* piece) const {
    return !pieces_.empty() && pieces_.back() == piece;
}

void CBeamChunkData::RemovePiece(CBeamChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

void CBeamChunkData::CollectPieces(ObjectList& list) const {
    for (CBeamChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CBeamChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CBeamChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

// ---------------------------------------------------------------- records

void CBeamChunkData::LoadBody(RecordReader& reader) {
    CLongChunkData::LoadBody(reader);
    // Chords are known only by id at this point, so the ids wait in the reference row until
    // LinkObject matches them. The heights are stored directly, without a layout. The order must
    // stay that of SaveBody: ids, start, end.
    std::vector<std::uint32_t> ids;
    reader.ReadIdList(ids);
    references_[kRowKind] = ids;
    startHeight_ = reader.ReadS32();
    endHeight_ = reader.ReadS32();
}

// The ids go out in the order of the list, and the heights as four bytes each, high byte first.
void CBeamChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    std::vector<std::uint32_t> ids;
    ids.reserve(stems_.size());
    for (const CStemChunk* stem : stems_) ids.push_back(stem->GetObjectId());
    writer.WriteIdList(ids);
    writer.WriteBE(std::uint32_t(startHeight_), 4);
    writer.WriteBE(std::uint32_t(endHeight_), 4);
}

void CBeamChunkData::LinkObject(CScoreObject* object) {
    auto* stem = dynamic_cast<CStemChunk*>(object);
    if (!stem) {
        CLongChunkData::LinkObject(object);
        return;
    }
    // Accepts just the chords that the loaded id row names.
    if (references_.size() <= kRowKind || !FindInReferenceRow(kRowKind, stem->GetObjectId())) return;
    // A chord belongs to one beam at most.
    if (stem->GetBeam() && stem->GetBeam() != this) return;
    if (std::find(stems_.begin(), stems_.end(), stem) != stems_.end()) return;
    stems_.push_back(stem);
    // SetBeam would call AddStem back and rebuild the pieces for each chord linked.
    stem->SetBeamLink(this);
}

// Chords were listed in the order they were linked, while the rest of the class takes the ends of
// the list for the ends of the beam.
void CBeamChunkData::AfterLoad() { SortStems(); }

// ---------------------------------------------------------------- deletion, staff and paste

bool CBeamChunkData::Delete(CEditTransaction& transaction) {
    const bool undo = transaction.HasUndoList();
    ly::EditScope scope(transaction, 0);
    if (undo) {
        // Setting the heights to their present values changes nothing now, but puts them on the
        // undo list ahead of the removal.
        ChangeStartHeight(transaction, startHeight_);
        ChangeEndHeight(transaction, endHeight_);
    }
    // The chords are released before the beam goes. The loop takes a copy, because each release
    // shortens the list.
    for (CStemChunk* stem : std::vector<CStemChunk*>(stems_)) Deassociate(transaction, this, stem);
    if (undo) return transaction.Add(std::make_unique<COpLongChunkDel>(this));
    // Nothing of this object may be used after this call.
    return DestroyLongChunkData(this);
}

// A beam cannot span staves: when its chords no longer share one, it is deleted instead of moved.
void CBeamChunkData::MoveToAnchorStaff(CEditTransaction& transaction) {
    if (stems_.empty()) return;
    ly::EditScope scope(transaction, 0);
    CStaff* staff = StaffOf(stems_.front());
    for (const CStemChunk* stem : stems_)
        if (StaffOf(stem) != staff) {
            Delete(transaction);
            return;
        }
    if (!staff || staff == GetStaff()) return;
    transaction.Add(std::make_unique<COpLongChunkChangeStaff>(this, staff));
}

void CBeamChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                               std::int32_t offset) {
    ly::EditScope scope(transaction, 0);
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(&staff, tags::kBeamData, id, 0));
    // The operation hands back no object, so the new beam is looked up by the id chosen for it.
    auto* beam = dynamic_cast<CBeamChunkData*>(staff.FindLongChunkById(id));
    if (!beam) return;
    // Chords that were not pasted have no copy in the map and are left out of the new beam.
    for (const CStemChunk* stem : stems_)
        if (auto* copy = dynamic_cast<CStemChunk*>(map.FindPastedObject(stem->GetObjectId())))
            AssociateWithLongChunk(transaction, beam, copy);
    // Without a pasted chord with a head at either end the heights stay as made.
    if (beam->stems_.empty() || stems_.empty()) return;
    const CStemChunk* pasted = beam->stems_.front();
    const CStemChunk* source = stems_.front();
    if (pasted->GetNotes().empty() || source->GetNotes().empty()) return;
    // The mask clears in a step the bits that kStaffBits marks in a height, which is 256 times as
    // large. What remains is the plain move: from step 6 to step 9 gives 3 * 256 = 768. Both ends
    // take the same shift, so the slope stays.
    const std::int64_t shift = (std::int64_t(pasted->GetNotes().front()->GetStep() & kStepWithoutStaff) -
                                (source->GetNotes().front()->GetStep() & kStepWithoutStaff)) *
                               256;
    beam->ChangeStartHeight(transaction, ClampToInt32(startHeight_ + shift));
    beam->ChangeEndHeight(transaction, ClampToInt32(endHeight_ + shift));
}

// ---------------------------------------------------------------- creation

CBeamChunkData* CreateBeamData(CEditTransaction& transaction, CStaff* staff) {
    // Without a staff no beam is made, and callers have to expect null. The result is fetched by
    // id, because it may have been made by an operation.
    if (!staff) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    if (transaction.HasUndoList())
        transaction.Add(std::make_unique<COpLongChunkCreate>(staff, tags::kBeamData, id, 0));
    else
        CreateLongChunkDataByType(staff, tags::kBeamData, id, 0);
    return dynamic_cast<CBeamChunkData*>(staff->FindLongChunkById(id));
}

// A null beam or chord is ignored, so callers may pass on a failed lookup.
void AssociateWithLongChunk(CEditTransaction& transaction, CLongChunkData* data, CScoreObject* anchor) {
    if (!data || !anchor) return;
    if (transaction.HasUndoList())
        transaction.Add(std::make_unique<COpLongChunkAssociate>(data, anchor));
    else
        AssociateLongChunkAnchor(data, anchor);
}
