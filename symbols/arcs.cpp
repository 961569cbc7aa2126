/*
 * Keeps, edits, draws and plays the slur, a cubic curve whose four points are changed through
 * undoable operations. RebuildPieces makes the pieces between the two markers, collects the chords
 * of the slur's voice as members and then measures the length into point 3. Each piece widens its
 * own rectangle to the whole slur and derives the same curve from it, for drawing and for the drag
 * handles; DragTo turns a moved handle back into point changes and marker moves. Slur and member
 * chords point at each other, and the performance group, which may be absent, follows the member
 * list, so these links have to be changed together.
 */
#include "symbols/arcs.h"

#include <algorithm>
#include <cstdlib>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system_manager.h"
#include "symbols/arc_ops.h"
#include "symbols/long_ops.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// Staff bits of a position; a slur end without any lies on the slur's own staff.
constexpr std::int32_t kPositionStaffBits = 0x2F000000;
constexpr std::int32_t kOwnStaffPosition = 0x08000000;
// One line spacing above the top line.
constexpr std::int32_t kSlurDefaultHeight = 0x8800A00;
constexpr std::int32_t kSelectedFlags = 0x0A;
// Step bits without the staff bits.
constexpr std::uint32_t kStepMask = 0xFFD0FFFF;

using ly::ClampToInt32;

// Only the low byte is used, and its top bit is kExtendOff: a setting of 0x99 gives new slurs the
// value 25 with the extension off.
std::uint8_t ExtendFromSettings() {
    return std::uint8_t(
        ly::ProgramSettingIntOr(CSlurChunkData::kExtendSetting, CSlurChunkData::kExtendDefault) & 0xFF);
}

// The least and the greatest height of the curve's ends and control points.
std::pair<std::int32_t, std::int32_t> HeightRange(const CArcChunkData& arc) {
    const std::int64_t y0 = arc.GetPoint(0).y, y3 = arc.GetPoint(3).y;
    // Control heights are distances from their own end, so they are added to it first, in 64 bits
    // against overflow. A Bezier curve stays within the hull of its four points, so this range
    // encloses the whole curve.
    const std::int64_t ys[4] = {y0, y0 + arc.GetPoint(1).y, y3, y3 + arc.GetPoint(2).y};
    const auto [lo, hi] = std::minmax_element(std::begin(ys), std::end(ys));
    return {ClampToInt32(*lo), ClampToInt32(*hi)};
}

}  // namespace

// ---------------------------------------------------------------- arc

CArcChunkData::CArcChunkData(TypeTag tag, std::uint32_t id) : CLongChunkData(tag, id) {
    // Negative control heights make the curve bend down from its ends. These defaults put both
    // control points 1200 inside the ends; the slur's constructor replaces them.
    points_[1] = {1200, -256};
    points_[2] = {1200, -256};
}

void CArcChunkData::SetPoint(int index, std::int32_t x, std::int32_t y) {
    points_[std::size_t(index & 3)] = {x, y};
}

// The order is x then y for points 0 to 3, after the base data, and must stay the same as in
// SaveBody.
void CArcChunkData::LoadBody(RecordReader& reader) {
    CLongChunkData::LoadBody(reader);
    for (Point& p : points_) {
        p.x = reader.ReadS32();
        p.y = reader.ReadS32();
    }
}

void CArcChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    for (const Point& p : points_) {
        writer.WriteBE(std::uint32_t(p.x), 4);
        writer.WriteBE(std::uint32_t(p.y), 4);
    }
}

bool CArcChunkData::Delete(CEditTransaction& transaction) {
    // Old and new values are equal here, so running these operations leaves the curve as it is.
    for (int i = 0; i < 4; ++i)
        ChangePoint(transaction, i, points_[std::size_t(i)].x, points_[std::size_t(i)].y);
    return true;
}

void CArcChunkData::ChangePoint(CEditTransaction& transaction, int index, std::int32_t x, std::int32_t y) {
    transaction.Add(std::make_unique<COpArcChangePoint>(this, index, x, y));
}

std::int32_t CArcChunkData::GetEndHeight(bool start) const { return start ? points_[0].y : points_[3].y; }

void CArcChunkData::ChangeEndHeight(CEditTransaction& transaction, bool start, std::int32_t y) {
    if (start)
        ChangePoint(transaction, 0, points_[0].x, y);
    else
        ChangePoint(transaction, 3, points_[3].x, y);
}

// Only the sign of the control heights changes, their size stays: with UP false, 375 becomes -375.
// A height of 0 stays 0, so a flat curve stays flat.
void CArcChunkData::SetCurveDirection(CEditTransaction& transaction, bool up) {
    for (int i : {1, 2}) {
        const Point p = points_[std::size_t(i)];
        // The 64-bit absolute value matters for the least 32-bit number, which has no positive
        // counterpart; it is clamped to the greatest one.
        const std::int32_t h = ClampToInt32(std::llabs(std::int64_t(p.y)));
        ChangePoint(transaction, i, p.x, up ? h : -h);
    }
}

// Fits the control heights to the slant between the ends and keeps the side the curve is on. Ends
// less than 768 apart get 768 at both control points, with 0 counted as up. For steeper slants the
// sign of point 1 alone decides the side for both. With y0 = 0 and y3 = 2048 an upward curve gets
// 1536 at point 1 and 375 at point 2; a downward one gets -1536 at point 2 and -375 at point 1.
void CArcChunkData::AdjustCurvature(CEditTransaction& transaction) {
    const std::int64_t y0 = points_[0].y, y3 = points_[3].y;
    const std::int64_t d = std::llabs(y0 - y3);
    const Point p1 = points_[1], p2 = points_[2];
    if (d < 768) {
        ChangePoint(transaction, 1, p1.x, p1.y < 0 ? -768 : 768);
        ChangePoint(transaction, 2, p2.x, p2.y < 0 ? -768 : 768);
        return;
    }
    // A steep curve whose first control height is 0 has no side to keep, so it is left unchanged.
    if (p1.y == 0) return;
    const bool up = p1.y > 0;
    // The control point at the end lying against the curve takes three quarters of the
    // difference, the other 375 along the curve.
    if (y3 < y0) {
        if (up) {
            ChangePoint(transaction, 2, p2.x, ClampToInt32((y0 - y3) * 3 / 4));
            ChangePoint(transaction, 1, p1.x, 375);
        } else {
            ChangePoint(transaction, 1, p1.x, ClampToInt32((y3 - y0) * 3 / 4));
            ChangePoint(transaction, 2, p2.x, -375);
        }
    } else {
        if (up) {
            ChangePoint(transaction, 1, p1.x, ClampToInt32((y3 - y0) * 3 / 4));
            ChangePoint(transaction, 2, p2.x, 375);
        } else {
            ChangePoint(transaction, 2, p2.x, ClampToInt32((y0 - y3) * 3 / 4));
            ChangePoint(transaction, 1, p1.x, -375);
        }
    }
}

// The length in point 3 is copied too, but for a slur it holds only until LayOutPieces next
// measures the target.
void CArcChunkData::CopyPointsFrom(CEditTransaction& transaction, const CArcChunkData& other) {
    for (int i = 0; i < 4; ++i) ChangePoint(transaction, i, other.GetPoint(i).x, other.GetPoint(i).y);
}

// ---------------------------------------------------------------- slur piece

CSlurChunk::CSlurChunk(std::uint32_t id, CSlurChunkData* data)
    : CSelectingPiece(tags::kSlurPiece, id, data) {}

// A piece takes itself out of the slur's list, so no dangling pointer stays there. Code that
// deletes pieces must therefore not iterate over the slur's live list while doing so.
CSlurChunk::~CSlurChunk() {
    if (CSlurChunkData* slur = GetSlur()) slur->RemovePiece(this);
}

bool CSlurChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // As the other lines with a voice: any tool when asked, deleting with no tool or its own,
    // selecting, properties, inserting with no tool, and voice changes.
    if (extra & 1) return true;
    if ((mode & 0x40) && (tool == 0 || tool == kToolId)) return true;
    if (mode & (0x100 | 0x100000 | 0x400)) return true;
    // Both bits must be set together, and here the slur's own tool is refused, unlike in the test
    // for deleting above.
    return (mode & 0x10) && (mode & 0x10000) && tool == 0;
}

// The result holds absolute points, although the slur stores its control points as distances from
// the ends. LEFT and RIGHT are the edges of this piece; the widths of the pieces before and after
// are added, so each piece gets the curve of the whole slur and shows its part of it. Without a
// slur all points are zero.
std::array<CArcChunkData::Point, 4> CSlurChunk::ComputeCurve(std::int32_t left, std::int32_t right,
                                                             std::int32_t unit, bool clip) const {
    std::array<CArcChunkData::Point, 4> p{};
    const CSlurChunkData* slur = GetSlur();
    if (!slur) return p;
    const CArcChunkData::Point& a = slur->GetPoint(0);
    const CArcChunkData::Point& c1 = slur->GetPoint(1);
    const CArcChunkData::Point& c2 = slur->GetPoint(2);
    const CArcChunkData::Point& b = slur->GetPoint(3);
    std::int64_t x0 = std::int64_t(left) - GetWidthBefore();
    std::int64_t x3 = std::int64_t(right) + GetWidthAfter();
    if (clip) {
        // The start extension is negative for a positive unit: a unit of 256 gives -144, so x0
        // moves right by 144. The end extension is then 72 and moves x3 right by that amount.
        if (!IsFirstPiece()) x0 -= slur->GetStartExtension(unit);
        if (!IsLastPiece()) x3 += slur->GetEndExtension(unit);
    }
    // Both distances point inwards: ends at 0 and 3000 with distances of 600 give control points
    // at 600 and 2400.
    std::int64_t x1 = x0 + c1.x;
    std::int64_t x2 = x3 - c2.x;
    if (clip) {
        // On a short slur the control points would cross: a length of 1000 with distances of 600
        // gives 600 and 400, and both become 500. The lines below then keep the order x0, control
        // points, x3; if x3 lies left of x0, all four fall together on x0.
        if (x2 < x1) x1 = x2 = (x1 + x2) / 2;
        x1 = std::max(x1, x0);
        x2 = std::max(x2, x0);
        x3 = std::max(x3, x0);
        x0 = std::min(x0, x3);
        x1 = std::min(x1, x3);
        x2 = std::min(x2, x3);
    }
    p[0] = {ClampToInt32(x0), a.y};
    p[1] = {ClampToInt32(x1), ClampToInt32(std::int64_t(a.y) + c1.y)};
    p[2] = {ClampToInt32(x2), ClampToInt32(std::int64_t(b.y) + c2.y)};
    p[3] = {ClampToInt32(x3), b.y};
    return p;
}

void CSlurChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    const CSlurChunkData* slur = GetSlur();
    if (!slur) return;
    // The curve can reach beyond this piece on both sides, so the piece's own edges are handed to
    // DrawSlur along with the points.
    const auto curve = ComputeCurve(rect.left, rect.right, rect.GetLineStaffExtent(), true);
    POINT points[4];
    for (int i = 0; i < 4; ++i) points[i] = POINT{curve[std::size_t(i)].x, curve[std::size_t(i)].y};
    if (slur->IsSelected()) flags |= kSelectedFlags;
    context.BeginChunk(flags, slur->GetVoice(), 0);
    context.DrawSlur(points, rect.left, rect.right);
    context.EndChunk(1);
}

// The box spans the control points as well as the ends, so it can be taller than the visible
// curve. Only the first and last piece have their outer edge shifted by an extension.
void CSlurChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                               std::vector<std::int32_t>& list) {
    const CSlurChunkData* slur = GetSlur();
    if (!slur) return;
    const auto [bottom, top] = HeightRange(*slur);
    std::int32_t left =
        ClampToInt32(std::int64_t(x) + GetXStart() - (IsFirstPiece() ? slur->GetStartExtension(unit) : 0));
    std::int32_t right =
        ClampToInt32(std::int64_t(x) + GetXEnd() + (IsLastPiece() ? slur->GetEndExtension(unit) : 0));
    const std::int32_t value = ClampToInt32(std::int64_t(x) + GetXStart());
    // The shifts can turn a narrow box inside out. With a unit of 256 and a single piece from 0 to
    // 50, left becomes 144 and right 122, so both fall back to the unshifted start, 0.
    if (right < left) left = right = value;
    const std::int32_t i = pool.Take();
    pool[i].Set(this, left, bottom, right, top, value);
    list.push_back(i);
}

// The first piece offers the handles for points 0 and 1 and the last those for 2 and 3; a slur of
// one piece gets all four, and a piece in the middle gets none. The curve is taken unclipped, so
// on a short slur the handles stand at the stored control distances, not where drawing squeezes
// them together.
void CSlurChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    const CSlurChunkData* slur = GetSlur();
    if (!slur) return;
    const auto curve = ComputeCurve(rect.left, rect.right, rect.GetLineStaffExtent(), false);
    const std::int32_t unit = rect.GetLineStaffExtent();
    auto handle = [&](const CArcChunkData::Point& p, int side, std::int32_t word) {
        const std::int32_t i = pool.Take();
        LayoutRecord& r = pool[i];
        // The side is the index of the point, which DragTo switches on. The extension goes into
        // word1 so that DragTo can take it out of the dragged x again.
        r.Set(p.x, p.y, ly::kHandleJumpOrSlur, this, side);
        r.word1 = word;
        r.flags = ly::kHandleRowRelative;
        list.push_back(i);
        return i;
    };
    if (IsFirstPiece()) {
        const std::int32_t a = handle(curve[0], 0, slur->GetStartExtension(unit));
        const std::int32_t b = handle(curve[1], 1, slur->GetStartExtension(unit));
        pool[a].LinkPartner(b);
    }
    if (IsLastPiece()) {
        const std::int32_t a = handle(curve[2], 2, slur->GetEndExtension(unit));
        const std::int32_t b = handle(curve[3], 3, slur->GetEndExtension(unit));
        pool[a].LinkPartner(b);
    }
}

namespace {

// The height of a control point dragged to DY from its end: at least one step away, on the
// side it was dragged to.
std::int32_t ControlHeight(std::int64_t dy) {
    // The result is never 0, so the curve keeps a side whose sign can be read later. A distance of
    // 100 becomes 256, while -100 and 0 both become -256.
    if (std::llabs(dy) >= 256) return ClampToInt32(dy);
    return dy <= 0 ? -256 : 256;
}

}  // namespace

// Sides 0 and 3 are the ends, 1 and 2 the control points. An end takes only its height from the
// drag, since its horizontal place belongs to the marker; the marker is moved as well when the
// record has a row.
void CSlurChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                        CEditTransaction& transaction) {
    LayoutRecord* record = drag.record;
    CSlurChunkData* slur = GetSlur();
    if (!slur || !record) return;
    const CArcChunkData::Point p0 = slur->GetPoint(0), p1 = slur->GetPoint(1), p2 = slur->GetPoint(2),
                               p3 = slur->GetPoint(3);
    switch (record->side) {
        case 0:
            slur->ChangePoint(transaction, 0, p0.x, value);
            // BuildHitRects shifted the edge by the extension, and word1 undoes that: at a unit of
            // 256 it is -144, which leads from the handle back to the marker. At the end side the
            // 72 is subtracted instead.
            if (auto* marker = dynamic_cast<CLongChunkEnd*>(slur->GetStartAnchor()); marker && record->row)
                marker->MoveToRowX(ClampToInt32(std::int64_t(x) + record->word1), *record->row, transaction);
            break;
        case 1:
            // The distance follows the pointer's movement since the handle was laid out: 600,
            // dragged from 1000 to 900, becomes 500. It stops at 0, so the point can't pass behind
            // its own end.
            slur->ChangePoint(transaction, 1,
                              ClampToInt32(std::max<std::int64_t>(0, std::int64_t(p1.x) + x - record->x)),
                              ControlHeight(std::int64_t(value) - p0.y));
            break;
        case 2:
            // Measured back from the end, so the direction is reversed: the same drag from 1000 to
            // 900 turns 600 into 700.
            slur->ChangePoint(transaction, 2,
                              ClampToInt32(std::max<std::int64_t>(0, std::int64_t(p2.x) + record->x - x)),
                              ControlHeight(std::int64_t(value) - p3.y));
            break;
        case 3:
            slur->ChangePoint(transaction, 3, p3.x, value);
            if (auto* marker = dynamic_cast<CLongChunkEnd*>(slur->GetEndAnchor()); marker && record->row)
                marker->MoveToRowX(ClampToInt32(std::int64_t(x) - record->word1), *record->row, transaction);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- slur

CSlurChunkData::CSlurChunkData(std::uint32_t id) : CArcChunkData(tags::kSlurData, id) {
    // Both ends start at the same height on the slur's own staff. The x of point 3 stays 0 until
    // LayOutPieces has measured the slur.
    points_[0].y = kSlurDefaultHeight;
    points_[1] = {600, 375};
    points_[2] = {600, 375};
    points_[3].y = kSlurDefaultHeight;
    extend_ = ExtendFromSettings();
    Deselect();
    // Without a performance object group_ stays null, so code that uses the group has to allow for
    // that.
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        group_ = performance->CreateSpanGroup(ly::PerformanceGroupKind::kSlur, -1, *this);
}

// The order matters: the chords must forget the slur and the group must let go of its notes while
// both still exist. The pieces go next, because their destructors call RemovePiece on this object.
CSlurChunkData::~CSlurChunkData() {
    ClearMembers();
    DestroySymbolPieces(pieces_);
    group_.reset();
}

void CSlurChunkData::LoadBody(RecordReader& reader) {
    CArcChunkData::LoadBody(reader);
    // The voice is one signed byte, so a stored 0xFF is read as -1, which is also how SaveBody
    // writes -1.
    voice_ = std::int8_t(reader.ReadU8());
    extend_ = reader.ReadU8();
    stored_ = reader.ReadU8() != 0 ? 1 : 0;
    for (int i : {0, 3}) {
        Point& p = points_[std::size_t(i)];
        // A height of 0xA00 without staff bits becomes 0x8000A00; one that already has such a bit
        // is left alone, so saving and loading again adds nothing more.
        if ((p.y & kPositionStaffBits) == 0) p.y += kOwnStaffPosition;
    }
}

void CSlurChunkData::SaveBody(RecordWriter& writer) {
    CArcChunkData::SaveBody(writer);
    writer.WriteBE(std::uint32_t(voice_) & 0xFF, 1);
    writer.WriteBE(extend_, 1);
    writer.WriteBE(stored_ ? 1 : 0, 1);
}

void CSlurChunkData::RemovePiece(CSlurChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

void CSlurChunkData::RebuildPieces() {
    ly::RebuildPiecesBetweenMarkers<CSlurChunk>(*this, pieces_);
    CollectMembers();
    LayOutPieces();
}

void CSlurChunkData::LayOutPieces() {
    if (pieces_.empty()) return;
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    const std::int64_t total = ly::LayOutPieceList(pieces, GetStartAnchor(), GetEndAnchor(), true, true);
    // The length is derived from the layout, so it is written directly and not recorded for undo.
    // It is at least 1, even when the markers coincide.
    points_[3].x = ClampToInt32(std::max<std::int64_t>(1, total));
}

bool CSlurChunkData::IsComplete() const { return GetStartAnchor() && GetEndAnchor(); }

void CSlurChunkData::AttachEnd(CLongChunkEnd* marker) {
    AttachOwnEnd(marker, tags::kSlurStart, tags::kSlurEnd);
}

void CSlurChunkData::DetachEnd(CLongChunkEnd* marker) { DetachOwnEnd(marker); }

// With an undo list each step is recorded as an operation and the slur is taken out by the last
// one; without a list the markers and the slur are destroyed at once. END must balance Begin on
// both ways.
bool CSlurChunkData::Delete(CEditTransaction& transaction) {
    const bool undo = transaction.HasUndoList();
    bool result = true;
    transaction.Begin(kDeleteName);
    if (undo) {
        ChangeVoice(transaction, -1);
        CLongChunkData::Hide(transaction, false);
    }
    CArcChunkData::Delete(transaction);
    // Both anchors are read before the loop begins, so removing the start marker can't affect
    // which end marker is found.
    for (CMeasureChunk* anchor : {GetStartAnchor(), GetEndAnchor()}) {
        auto* marker = dynamic_cast<CLongChunkEnd*>(anchor);
        if (!marker) continue;
        if (undo) {
            transaction.Add(std::make_unique<COpLongChunkEndDel>(marker));
        } else if (CMeasure* measure = marker->GetMeasure()) {
            marker->DetachFromMeasure(measure, true, nullptr);
        } else {
            delete marker;
        }
    }
    transaction.Add(std::make_unique<COpSlurExtendDurationValue>(this, extend_, stored_ != 0));
    if (undo)
        result = transaction.Add(std::make_unique<COpLongChunkDel>(this));
    else
        DestroyLongChunkData(this);
    // Without undo this object no longer exists here, so only the transaction and local variables
    // may be used from now on.
    transaction.End();
    // Without undo the slur is gone, which is success.
    return undo ? result : true;
}

void CSlurChunkData::CollectPieces(ObjectList& list) const {
    for (CSlurChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CSlurChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CSlurChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

void CSlurChunkData::SetExtend(std::uint8_t value, bool on) {
    // Switching off keeps the value under the flag: 25 is stored as 0x99 and is still there when
    // switched on again. VALUE has to be below 128, because a set top bit reads as off even when
    // ON is true.
    extend_ = on ? value : std::uint8_t(value | kExtendOff);
    if (group_) group_->Invalidate();
    FlushMidi();
}

void CSlurChunkData::ChangeExtendDuration(CEditTransaction& transaction, std::uint8_t value, bool on) {
    transaction.Begin(kPropertiesName);
    transaction.Add(std::make_unique<COpSlurExtendDurationValue>(this, value, on));
    transaction.End();
}

// Does nothing more than refresh the staff when there are no members or an outer chord has no
// slice. The first and last chord alone set the end heights; chords between them are not looked
// at.
void CSlurChunkData::SetPlacement(CEditTransaction& transaction, bool below) {
    if (CStaff* staff = GetStaff()) staff->RefreshLongChunks();
    if (members_.empty()) return;
    const CVerticalEventChunk* first = members_.front()->GetSlice();
    const CVerticalEventChunk* last = members_.back()->GetSlice();
    if (!first || !last) return;
    SetCurveDirection(transaction, !below);
    if (below) {
        ChangeEndHeight(transaction, true, ClampToInt32(std::int64_t(first->GetMinVoiceExtent()) - 512));
        ChangeEndHeight(transaction, false, ClampToInt32(std::int64_t(last->GetMinVoiceExtent()) - 512));
    } else {
        // 512 is two steps of 256: a greatest extent of 0x8000A00 puts the end at 0x8000C00.
        ChangeEndHeight(transaction, true, ClampToInt32(std::int64_t(first->GetMaxVoiceExtent()) + 512));
        ChangeEndHeight(transaction, false, ClampToInt32(std::int64_t(last->GetMaxVoiceExtent()) + 512));
    }
    // This has to come last, since it reads the end heights and the side of the curve back from
    // the points set above.
    AdjustCurvature(transaction);
}

CStemChunk* CSlurChunkData::GetLastStem() const { return members_.empty() ? nullptr : members_.back(); }

// Counts runs of neighbouring members with one slice: slices A, A, B give 2, but A, B, A would
// give 3. The test for the first index counts a first member without a slice, which would
// otherwise equal the initial null.
int CSlurChunkData::CountMemberSlices() const {
    int runs = 0;
    const CVerticalEventChunk* previous = nullptr;
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const CVerticalEventChunk* slice = members_[i]->GetSlice();
        if (i == 0 || slice != previous) ++runs;
        previous = slice;
    }
    return runs;
}

// ---------------------------------------------------------------- slur members

CChunk* CSlurChunkData::GetFirstMember() const { return members_.empty() ? nullptr : members_.front(); }

CChunk* CSlurChunkData::GetLastMember() const { return members_.empty() ? nullptr : members_.back(); }

void CSlurChunkData::DropMember(CChunk* member) {
    if (auto* chord = dynamic_cast<CStemChunk*>(member)) RemoveChord(chord);
}

// Changes only the slur's list and group; the chord's own link to the slur is set separately with
// AddSlur, as in CollectMembers.
void CSlurChunkData::AddChord(CStemChunk* chord) { AddGroupedChord(members_, group_.get(), chord); }

void CSlurChunkData::RemoveChord(CStemChunk* chord) { RemoveGroupedChord(members_, group_.get(), chord); }

void CSlurChunkData::ClearMembers() {
    std::vector<CStemChunk*> members;
    // The list is emptied before the chords are told, so a chord that calls back into the slur
    // can't disturb the loop.
    members.swap(members_);
    for (CStemChunk* chord : members) chord->RemoveSlur(this);
    if (group_) group_->ReleaseAll();
}

// The old links are dropped first, so a chord is not linked twice. Only the slur's voice counts,
// and durations that are not stem chunks are passed over.
void CSlurChunkData::CollectMembers() {
    ClearMembers();
    for (CDurationChunk* duration : CoveredDurations(voice_))
        if (auto* chord = dynamic_cast<CStemChunk*>(duration)) {
            chord->AddSlur(this);
            AddChord(chord);
        }
}

// Fills the group again from the present members and leaves the member list alone. The old notes
// are released first, or they would be collected on top of the new ones.
void CSlurChunkData::RebuildMidiPartner() {
    if (!group_) return;
    group_->ReleaseAll();
    for (CStemChunk* chord : members_) group_->CollectNotes(*chord);
    group_->Invalidate();
}

bool CSlurChunkData::IsFirstMemberIn(const CVerticalEventChunk* slice) const {
    return !members_.empty() && members_.front()->GetSlice() == slice;
}

bool CSlurChunkData::IsLastMemberIn(const CVerticalEventChunk* slice) const {
    return !members_.empty() && members_.back()->GetSlice() == slice;
}

void CSlurChunkData::HideMembers(bool hide) {
    for (CStemChunk* chord : members_) {
        if (hide)
            chord->Hide();
        else
            chord->Show();
    }
}

// ---------------------------------------------------------------- slur paste and copies

void CSlurChunkData::CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) {
    auto* source = dynamic_cast<CSlurChunkData*>(&other);
    if (!source) return;
    CopyPointsFrom(transaction, *source);
    // The value goes without its off bit and the switch separately, because SetExtend puts the two
    // together again.
    transaction.Add(
        std::make_unique<COpSlurExtendDurationValue>(this, source->GetExtendValue(), !source->IsExtendOff()));
    // The voice belongs to the slur's settings too.
    ChangeVoice(transaction, source->GetVoice());
}

void CSlurChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                               std::int32_t offset) {
    auto* copy = dynamic_cast<CSlurChunkData*>(PasteWithMarkers(staff, transaction, map, offset, true));
    if (!copy) return;
    copy->CopyPropertiesFrom(transaction, *this);
    // This must follow the copying of the voice, since members are looked up by voice, and it
    // provides the first chord compared below.
    copy->CollectMembers();
    // Onto notes a step higher the slur rises a step.
    const CStemChunk* ours = members_.empty() ? nullptr : members_.front();
    const CStemChunk* theirs = copy->members_.empty() ? nullptr : copy->members_.front();
    if (!ours || !theirs || ours->GetNotes().empty() || theirs->GetNotes().empty()) return;
    // The mask removes the staff bits, so pasting onto another staff does not count as a huge
    // jump. One step is 256 height units: first notes at steps 10 and 12 raise both ends by 512.
    // The control points are relative to the ends, so the shape moves along unchanged.
    const std::int64_t g = (std::int64_t(std::uint32_t(theirs->GetNotes().front()->GetStep()) & kStepMask) -
                            std::int64_t(std::uint32_t(ours->GetNotes().front()->GetStep()) & kStepMask)) *
                           256;
    copy->ChangeEndHeight(transaction, true, ClampToInt32(copy->GetPoint(0).y + g));
    copy->ChangeEndHeight(transaction, false, ClampToInt32(copy->GetPoint(3).y + g));
}

// ---------------------------------------------------------------- creation

CSlurChunkData* CreateSlur(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                           CMeasure* end, std::int32_t endPosition) {
    // A null result passes through the cast as null, so the caller has to test for it.
    return dynamic_cast<CSlurChunkData*>(
        CreateMarkedSymbol(transaction, tags::kSlurData, 0, start, startPosition, end, endPosition));
}
