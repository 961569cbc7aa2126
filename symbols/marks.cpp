/*
 * Implements the marks placed at a position in a measure: breath, pedal, rehearsal and expression
 * marks, on top of a shared base that handles placement, dragging, hit rectangles, saving, pasting
 * and deletion. Edits do not write to the chunk directly but add operations to a transaction, so
 * that they can be undone. An insertion or deletion operation holds little more than type, kind,
 * id and position, so placement, hidden state and text travel as operations of their own: before
 * the deletion, and after the insertion of a pasted copy. Drawing relies on hit rectangles having
 * been built first, and the saved fields must be read in the order they are written.
 */
#include "symbols/marks.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "operations/edit_transaction.h"
#include "platform/encoding.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/paste_map.h"
#include "score/system.h"
#include "symbols/mark_ops.h"

namespace {

using ly::ClampToInt32;

}  // namespace

namespace ly {

// Tests the reasons for accepting a tool one after another; the first that holds decides. OWN says
// that the tool is the mark's own, while INSERTOWN and PROPERTIES are switches set by the kind of
// mark. With the insert mode alone, an expression accepts its own tool, but a breath mark refuses
// its own because it passes false for INSERTOWN.
bool AcceptsMarkTool(std::uint32_t extra, std::uint32_t mode, int tool, bool own, bool insertOwn,
                     bool properties) {
    if (extra & ly::kToolForce) return true;
    if ((mode & kEditModeDeleteGroup) && (tool == 0 || own)) return true;
    if ((mode & kEditModeInsert) && insertOwn && own) return true;
    if (mode & kEditModeSelect) return true;
    if (properties && (mode & kEditModeProperties)) return true;
    // The last case lets the insert mode reach a mark without a tool (0), provided the mode for
    // usable hidden objects is on too.
    return (mode & kEditModeInsert) && (mode & kEditModeHiddenUsable) && tool == 0;
}

// Moves a mark to where its MIDI event now lies: first into the right measure, then to the
// position that matches TIME there. The order matters, as the time is converted by the measure
// that holds the mark at that moment.
void FollowMidiEvent(CMeasureChunk& chunk, CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                     std::int32_t time) {
    CMeasure* measure = chunk.GetMeasure();
    if (!measure) return;
    auto* midiMeasure = dynamic_cast<CMidiMeasure*>(measure->GetMidiMeasure());
    // Without a MIDI measure there is nothing to compare, so the mark stays in its measure and
    // just its position follows.
    if (midiMeasure && midiMeasure->GetSystem() != midiSystem) {
        auto* bar = midiSystem ? dynamic_cast<CSystem*>(midiSystem->GetPeer()) : nullptr;
        const ly::IMeasureStaff* staff = measure->GetStaff();
        // The target is the measure of the same staff in the bar that belongs to the new MIDI
        // system. If there is none, the mark is left where it is.
        CMeasure* target = bar && staff ? bar->GetMeasure(staff->GetStaffIndex()) : nullptr;
        if (!target) return;
        chunk.ChangeMeasure(transaction, target);
        measure = chunk.GetMeasure();
        if (!measure) return;
    }
    std::int32_t p = measure->TimeToPosition(time);
    // An unchanged position ends here, so no empty move enters the undo step.
    if (p == chunk.GetPosition()) return;
    // Starts as the wanted position, so a refusal that suggests nothing still leaves a defined
    // value.
    std::int32_t suggested = p;
    if (!chunk.ValidatePosition(p, suggested)) p = suggested;
    chunk.MoveTo(transaction, p);
}

}  // namespace ly

// ---------------------------------------------------------------- placed mark

CMeasureSimplePosChunk::CMeasureSimplePosChunk(std::uint32_t id, TypeTag tag, std::uint32_t placement)
    : CMeasureChunk(tag, id), placement_(placement) {}

void CMeasureSimplePosChunk::LoadBody(RecordReader& reader) {
    CMeasureChunk::LoadBody(reader);
    placement_ = reader.ReadU32();
    // A word without staff bits is given the mark's own staff; one that has them is kept as read.
    if ((placement_ & ly::kPlacementStaffMask) == 0) placement_ += ly::kPlacementOwnStaff;
}

void CMeasureSimplePosChunk::SaveBody(RecordWriter& writer, bool selection) {
    CMeasureChunk::SaveBody(writer, selection);
    writer.WriteBE(placement_, 4);
}

// Takes a whole placement word, despite the name. The operation reads the old value from the chunk
// when it is constructed, so the placement must not be changed beforehand.
bool CMeasureSimplePosChunk::SetPitch(CEditTransaction& transaction, std::uint32_t placement) {
    return transaction.Add(std::make_unique<COpMeasureChunkSimplePosPitch>(this, placement));
}

// Added in 64 bits and then clamped, so a large offset cannot overflow.
std::int32_t CMeasureSimplePosChunk::AnchorX(std::int32_t xOffset) const {
    return ClampToInt32(std::int64_t(GetX()) + xOffset);
}

void CMeasureSimplePosChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                                    CEditTransaction& transaction) {
    // Only the marks' own handles (side 7) move a mark.
    if (drag.flags != ly::kMarkHandleSide) return;
    // The placement is stored before the measure is looked up, so the vertical part of the drag is
    // kept even for a mark without a measure.
    SetPitch(transaction, std::uint32_t(value));
    CMeasure* measure = GetMeasure();
    if (!measure) return;
    const std::int32_t width = measure->GetContentWidth();
    double exact = 0.0;
    // Scales x to a position between 0 and kBarEnd. With the content starting at 100 and 200 wide,
    // x = 150 gives a quarter of kBarEnd. A measure without width gives 0.
    if (width > 0) exact = (double(x) - measure->GetContentLeft()) / double(width) * double(kBarEnd);
    // Clamped before the conversion, since converting a double outside the integer's range is
    // undefined. Truncation goes toward zero, so -0.5 becomes 0 and does not leave the measure.
    std::int64_t d = std::int64_t(std::trunc(std::clamp(exact, double(INT32_MIN), double(INT32_MAX))));
    const LineStaff* row = drag.record ? drag.record->row : nullptr;
    // A mark does not cross the ends of its row by dragging. Without a row both flags are false,
    // and the mark may pass to either neighbour.
    const bool firstOfRow = row && !row->GetMeasures().empty() && row->GetMeasures().front() == measure;
    const bool lastOfRow = row && !row->GetMeasures().empty() && row->GetMeasures().back() == measure;
    if (d < 0 && !firstOfRow) {
        if (CMeasure* previous = measure->GetPrevInStaff()) {
            ChangeMeasure(transaction, previous);
            // Wraps into 0 to kBarEnd - 1, since % keeps the sign of a negative number: -1 becomes
            // kBarEnd - 1 and -kBarEnd becomes 0. The mark moves one measure back, however far x
            // lies to the left.
            d = ((d % kBarEnd) + kBarEnd) % kBarEnd;
        } else {
            d = 0;
        }
    } else if (d > kBarEnd && !lastOfRow) {
        if (CMeasure* next = measure->GetNextInStaff()) {
            ChangeMeasure(transaction, next);
            // Wraps into 1 to kBarEnd, so that the end of the bar stays an end: kBarEnd + 1
            // becomes 1, and twice kBarEnd becomes kBarEnd, not 0.
            d = (d - 1) % kBarEnd + 1;
        } else {
            d = kBarEnd;
        }
    }
    MoveTo(transaction, std::int32_t(d));
}

void CMeasureSimplePosChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list,
                                         HitRect& rect) {
    const std::int32_t i = pool.Take();
    // The record carries the side that DragTo tests for; with another side the mark could not be
    // dragged.
    pool[i].Set(rect.value, std::int32_t(placement_), ly::kMarkHandleKind, this, ly::kMarkHandleSide);
    list.push_back(i);
}

bool CMeasureSimplePosChunk::Delete(CEditTransaction& transaction) {
    // One level, so that the placement joins the deletion's undo step even without a caller's
    // group; the deletion shows the chunk first.
    transaction.Begin(CSimpleMeasureChunk::kDeleteName);
    // Sets the placement to the value it already has. What counts is the inverse, which writes
    // this value to the chunk that undo creates again.
    if (transaction.HasUndoList()) SetPitch(transaction, placement_);
    CMeasureChunk::Delete(transaction);
    transaction.End();
    return true;
}

// ---------------------------------------------------------------- placed mark of a kind

CSimpleMeasureChunk::CSimpleMeasureChunk(std::uint32_t id, TypeTag tag, std::uint32_t placement)
    : CMeasureSimplePosChunk(id, tag, placement) {}

void CSimpleMeasureChunk::LoadBody(RecordReader& reader) {
    CMeasureSimplePosChunk::LoadBody(reader);
    kind_ = reader.ReadU16();
}

void CSimpleMeasureChunk::SaveBody(RecordWriter& writer, bool selection) {
    CMeasureSimplePosChunk::SaveBody(writer, selection);
    // Two bytes directly after the placement, as LoadBody reads them.
    writer.WriteBE(std::uint32_t(kind_), 2);
}

// Adds placement, shown state and deletion in this order within one group. Undone in reverse, the
// chunk is created first and then gets its hidden flag and placement back, which need an existing
// chunk.
bool CSimpleMeasureChunk::Delete(CEditTransaction& transaction) {
    transaction.Begin(kDeleteName);
    SetPitch(transaction, GetPlacement());
    // The shown state too, so that undo gives a hidden mark back hidden.
    if (transaction.HasUndoList()) SetHidden(transaction, false);
    // The deletion destroys this chunk: nothing of it is used afterwards.
    transaction.Add(std::make_unique<COpSimpleMeasureChunkDel>(this));
    transaction.End();
    return true;
}

void CSimpleMeasureChunk::BuildHitRects(HitRectPool& pool, std::int32_t xOffset, std::int32_t unit,
                                        std::vector<std::int32_t>& list) {
    const std::int64_t x = AnchorX(xOffset);
    const std::int64_t placement = GetPlacement();
    const std::int32_t i = pool.Take();
    // The rectangle reaches half a unit to the left of the anchor and the width in units to the
    // right: x = 100, unit 10 and width 3 give 95 to 130. Vertically it surrounds the placement by
    // the extents, each multiplied by the placement step. The sums are 64-bit and clamped, and the
    // last argument is the anchor itself.
    pool[i].Set(this, ClampToInt32(x - unit / 2),
                ClampToInt32(placement - GetExtentBelow() * ly::kPlacementStep),
                ClampToInt32(x + std::int64_t(width_) * unit),
                ClampToInt32(placement + GetExtentAbove() * ly::kPlacementStep), std::int32_t(x));
    list.push_back(i);
}

CMeasureChunk* CSimpleMeasureChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                              CPasteAssociationsMap& map, PasteOptions* options,
                                              std::int32_t offset) {
    // The id is drawn first, because the new chunk is found by it once the insertion has been
    // executed.
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpSimpleMeasureChunkIns>(
        &target, GetTypeTag(), kind_, id, ClampToInt32(std::int64_t(GetPosition()) + offset)));
    auto* copy = dynamic_cast<CMeasureSimplePosChunk*>(target.FindChunkById(id));
    // Null when the insertion did not take place; the map then gets no entry for this mark.
    if (!copy) return nullptr;
    map.MapToPastedObject(GetObjectId(), copy);
    // The insertion starts the copy with its type's default placement, so the original's is set by
    // a further operation.
    copy->SetPitch(transaction, GetPlacement());
    if (IsFlagged() != copy->IsFlagged()) copy->SetHidden(transaction, IsFlagged());
    return copy;
}

// Opens the chunk in the drawing context and adds the selection colour when selected. The calling
// Draw must close it with EndChunk.
void CSimpleMeasureChunk::BeginMarkDrawing(CScoreDrawContext& context, std::uint32_t flags) const {
    context.BeginChunk(flags | (IsSelected() ? ly::kColourSelected : 0u), GetVoice(), 0);
}

// ---------------------------------------------------------------- breath

CBreathChunk::CBreathChunk(std::uint32_t id) : CSimpleMeasureChunk(id, tags::kBreath, ly::kPlacementAbove) {
    // One unit wide, so the hit rectangle spans one and a half units with the half unit left of
    // the anchor.
    SetWidth(1);
}

void CBreathChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    // Returns before the chunk is opened in the context, so no EndChunk is owed.
    if (GetHitRects().empty()) return;
    BeginMarkDrawing(context, flags);
    context.DrawBreathAt(rect.value, std::int32_t(GetPlacement()));
    context.EndChunk(1);
}

void CBreathChunk::SaveBody(RecordWriter& writer, bool selection) {
    // A breath mark has no kind of its own: 0 is written.
    CMeasureSimplePosChunk::SaveBody(writer, selection);
    // The base class's SaveBody is skipped because it would write the kind itself. These two bytes
    // keep the record in the shape that the inherited LoadBody reads.
    writer.WriteBE(0, 2);
}

bool CBreathChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    return ly::AcceptsMarkTool(extra, mode, tool, tool == kTool, false, false);
}

// ---------------------------------------------------------------- pedal

CPedalChunk::CPedalChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(id, tags::kPedal, ly::kPlacementBelow) {
    // The kind is stored before the width is worked out from it.
    SetKindValue(kind);
    UpdateTextLength();
}

// Kinds 0 and 1 have widths of 2 and 3 units; another kind leaves the width as it was.
void CPedalChunk::UpdateTextLength() {
    if (GetKind() == 0) SetWidth(2);
    if (GetKind() == 1) SetWidth(3);
}

void CPedalChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    if (GetHitRects().empty()) return;
    BeginMarkDrawing(context, flags);
    context.DrawPedalAt(rect.value, std::int32_t(GetPlacement()), GetKind());
    context.EndChunk(1);
}

bool CPedalChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // Either of the two pedal tools counts as the mark's own, whatever kind this mark has.
    return ly::AcceptsMarkTool(extra, mode, tool, tool == kToolDown || tool == kToolUp, false, false);
}

// ---------------------------------------------------------------- rehearsal mark

CRehearsalChunk::CRehearsalChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(id, tags::kRehearsal, ly::kPlacementAbove) {
    SetKindValue(kind);
    SetWidth(3);
}

void CRehearsalChunk::LoadBody(RecordReader& reader) {
    CSimpleMeasureChunk::LoadBody(reader);
    // One byte after the kind holds the flag. A nonzero value is folded to 1, which is also what
    // SaveBody writes.
    SetFlagged(reader.ReadU8() != 0 ? 1 : 0);
}

void CRehearsalChunk::SaveBody(RecordWriter& writer, bool selection) {
    CSimpleMeasureChunk::SaveBody(writer, selection);
    writer.WriteBE(IsFlagged() ? 1 : 0, 1);
}

void CRehearsalChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                           std::int32_t extra) {
    if (GetHitRects().empty()) return;
    BeginMarkDrawing(context, flags);
    context.DrawRehearsalAt(rect.value, std::int32_t(GetPlacement()), GetKind());
    context.EndChunk(1);
}

bool CRehearsalChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // Ten consecutive tools count as the mark's own, from kFirstTool to kFirstTool + 9 inclusive.
    return ly::AcceptsMarkTool(extra, mode, tool, tool >= kFirstTool && tool <= kFirstTool + 9, false, false);
}

// ---------------------------------------------------------------- expression

CExpressionChunk::CExpressionChunk(std::uint32_t id)
    : CSimpleMeasureChunk(id, tags::kExpression, ly::kPlacementAbove) {
    UpdateTextLength();
}

void CExpressionChunk::LoadBody(RecordReader& reader) {
    CSimpleMeasureChunk::LoadBody(reader);
    reader.ReadStdString(text_);
}

void CExpressionChunk::SaveBody(RecordWriter& writer, bool selection) {
    // An expression has no kind of its own: 0 is written.
    CMeasureSimplePosChunk::SaveBody(writer, selection);
    writer.WriteBE(0, 2);
    // The text follows the two kind bytes, matching the order in LoadBody.
    writer.WriteStdString(text_);
}

// Taken from Utf8Length and not from the byte count, as an accented letter can fill two bytes of
// text_. To be called again after the text changes.
void CExpressionChunk::UpdateTextLength() { SetWidth(std::int32_t(ly::Utf8Length(text_))); }

void CExpressionChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                            std::int32_t extra) {
    if (GetHitRects().empty()) return;
    BeginMarkDrawing(context, flags);
    context.DrawExpressionAt(rect.value, std::int32_t(GetPlacement()), text_);
    context.EndChunk(1);
}

// Clears the text through the transaction before deleting, because the deletion operation does not
// keep it; undo then restores it to the chunk created again. The base Delete opens its own level
// inside this one, and once it returns the chunk must not be touched.
bool CExpressionChunk::Delete(CEditTransaction& transaction) {
    transaction.Begin(kDeleteName);
    SetUncommonName(transaction, std::string());
    UpdateTextLength();
    CSimpleMeasureChunk::Delete(transaction);
    transaction.End();
    return true;
}

bool CExpressionChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // Unlike the other marks here, an expression also accepts its own tool for insertion, and the
    // properties mode with whatever tool is chosen.
    return ly::AcceptsMarkTool(extra, mode, tool, tool == kTool, true, true);
}

// Replaces the inherited paste, which would not carry the text over. The width is updated after
// the text is set, since it depends on it.
CMeasureChunk* CExpressionChunk::PasteInto(CMeasure& target, CEditTransaction& transaction,
                                           CPasteAssociationsMap& map, PasteOptions* options,
                                           std::int32_t offset) {
    CExpressionChunk* copy =
        InsertExpressionChunk(transaction, target, ClampToInt32(std::int64_t(GetPosition()) + offset));
    if (!copy) return nullptr;
    map.MapToPastedObject(GetObjectId(), copy);
    copy->SetPitch(transaction, GetPlacement());
    copy->SetUncommonName(transaction, text_);
    copy->UpdateTextLength();
    if (IsFlagged() != copy->IsFlagged()) copy->SetHidden(transaction, IsFlagged());
    return copy;
}

CExpressionChunk* InsertExpressionChunk(CEditTransaction& transaction, CMeasure& measure,
                                        std::int32_t position) {
    // The kind passed is 0, as an expression has none. The result is null if no expression with
    // this id is found in the measure afterwards.
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpSimpleMeasureChunkIns>(&measure, tags::kExpression, 0, id, position));
    return dynamic_cast<CExpressionChunk*>(measure.FindChunkById(id));
}
