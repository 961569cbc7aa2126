/*
 * Models a pedal line as a sorted list of steps and derives its pieces, drag handles and control
 * events from them. A step's place in the list decides its role, and the role decides which events
 * it gives, so a change of membership or order calls for the events to be built again. The pieces
 * run from the measure of the first step to that of the last, and after layout each receives the
 * steps of its own measure for handles and notches. Line and step point at each other, so both
 * links have to change together.
 */
#include "symbols/pedal_line.h"

#include <algorithm>
#include <limits>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/chunk_ops.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/staff.h"
#include "symbols/long_ops.h"
#include "symbols/marks.h"

namespace {

using ly::ClampToInt32;

// The edit-mode bits the line answers.
constexpr std::uint32_t kModeInsert = 0x10;
constexpr std::uint32_t kModeDelete = 0x40;
constexpr std::uint32_t kModeSelect = 0x100;
constexpr std::uint32_t kModeHiddenUsable = 0x10000;

// Handle sides of a step: bit 0 moves the step, bit 1 the line's height, bit 2 the hook height.
constexpr int kSideStep = 1;
// The bits combine: the end handle at the line's height carries 1 | 2 = 3 and the one at the
// hook's height 1 | 4 = 5, so one drag can move a step and change a height.
constexpr int kSideLine = 2;
constexpr int kSideHook = 4;
constexpr int kHandleMiddle = 2;
constexpr int kHandleEnd = 3;

constexpr int kRoleNone = 0;
constexpr int kRoleFirst = 1;
constexpr int kRoleMiddle = 2;
constexpr int kRoleLast = 3;

// Steps order by bar, then by position in the bar.
bool StepBefore(const CLongPedalStepChunk* a, const CLongPedalStepChunk* b) {
    const CMeasure* ma = a->GetMeasure();
    const CMeasure* mb = b->GetMeasure();
    // A step without a measure takes the largest index and so sorts behind the placed ones.
    const int ia = ma ? ma->GetIndexInStaff() : std::numeric_limits<int>::max();
    const int ib = mb ? mb->GetIndexInStaff() : std::numeric_limits<int>::max();
    if (ia != ib) return ia < ib;
    return a->GetPosition() < b->GetPosition();
}

}  // namespace

// ---------------------------------------------------------------- step

CLongPedalStepChunk::CLongPedalStepChunk(std::uint32_t id) : CLongChunkEnd(tags::kPedalStep, id) {}

CLongPedalStepChunk::~CLongPedalStepChunk() {
    // The line lets go while the step is whole; the other steps' events follow.
    if (CLongPedalChunkData* line = GetPedal()) line->DetachEnd(this);
}

CLongPedalChunkData* CLongPedalStepChunk::GetPedal() const {
    // Null when the step has no data or its data is not a pedal line; callers have to test for it.
    return dynamic_cast<CLongPedalChunkData*>(GetData());
}

void CLongPedalStepChunk::SetPedal(CLongPedalChunkData* line) {
    ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder();
    CMeasure* measure = builder ? GetMeasure() : nullptr;
    CMidiSyncObject* midiMeasure = measure ? measure->GetMidiMeasure() : nullptr;
    // The old events come off while the step still names its former line, and new ones are built
    // once it names the next, because their count and values depend on the line. Without a
    // builder, a measure or a MIDI measure, just the data pointer changes.
    if (midiMeasure && !GetEvents().empty()) builder->RemoveChunkControlEvents(this, true);
    SetData(line);
    if (midiMeasure && line) builder->BuildMidiFromChunk(this, midiMeasure);
}

// Setting the same line again replaces the step's events with those of its present role.
void CLongPedalStepChunk::RebuildControlEvents() { SetPedal(GetPedal()); }

int CLongPedalStepChunk::Role() const {
    const CLongPedalChunkData* line = GetPedal();
    // A line needs two steps before they have roles. A lone step gives no events, although
    // IsFirstStep and IsLastStep both answer true for it.
    if (!line || line->GetSteps().size() < 2) return kRoleNone;
    if (line->GetSteps().front() == this) return kRoleFirst;
    if (line->GetSteps().back() == this) return kRoleLast;
    return kRoleMiddle;
}

bool CLongPedalStepChunk::IsFirstStep() const {
    const CLongPedalChunkData* line = GetPedal();
    return line && !line->GetSteps().empty() && line->GetSteps().front() == this;
}

bool CLongPedalStepChunk::IsLastStep() const {
    const CLongPedalChunkData* line = GetPedal();
    return line && !line->GetSteps().empty() && line->GetSteps().back() == this;
}

int CLongPedalStepChunk::GetEventCount() const {
    // The events cover four voices: two per voice for the first step (8), three for a middle one
    // (12) and one for the last (4). GetEventVoice and GetEventValue divide the index by these
    // same group sizes, so the three switches must change together.
    switch (Role()) {
        case kRoleFirst:
            return 8;
        case kRoleMiddle:
            return 12;
        case kRoleLast:
            return 4;
        default:
            return 0;
    }
}

int CLongPedalStepChunk::GetEventVoice(int index) const {
    // The events of one voice follow each other: index 5 belongs to voice 5 / 2 = 2 on the first
    // step, but to voice 5 / 3 = 1 on a middle step.
    switch (Role()) {
        case kRoleFirst:
            return (index / 2) % 4;
        case kRoleMiddle:
            return (index / 3) % 4;
        default:
            return index % 4;
    }
}

int CLongPedalStepChunk::GetEventValue(int index) const {
    // Within a voice the first step runs 0, 127 and a middle step 0, 0, 127, so both leave the
    // voice at 127; the last step gives a single 0.
    switch (Role()) {
        case kRoleFirst:
            return index % 2 == 1 ? 127 : 0;
        case kRoleMiddle:
            return index % 3 == 2 ? 127 : 0;
        default:
            return 0;
    }
}

void CLongPedalStepChunk::MoveToMidiSystem(CEditTransaction& transaction, CMidiSyncObject* midiSystem,
                                           std::int32_t time) {
    ly::FollowMidiEvent(*this, transaction, midiSystem, time);
}

void CLongPedalStepChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list,
                                      HitRect& rect) {
    CLongPedalChunkData* line = GetPedal();
    CMeasure* measure = GetMeasure();
    if (!line || !measure) return;
    // The piece's rectangle starts at the measure's x on the row plus the piece's start.
    const auto* piece = dynamic_cast<const CLongChunk*>(rect.chunk);
    const std::int64_t measureX = std::int64_t(rect.value) - (piece ? piece->GetXStart() : 0);
    // Positions count in 32768ths of the content width: with a content left of 200 and a width of
    // 3000, position 16384 lies 200 + 1500 = 1700 from the measure's x. The product needs 64 bits,
    // as a width of 100000 would already overflow 32.
    const std::int32_t x = ClampToInt32(measureX + measure->GetContentLeft() +
                                        std::int64_t(measure->GetContentWidth()) * GetPosition() / 32768);
    const std::int64_t base = line->GetBasePitch();
    const std::int64_t hook = line->GetHookHeight();
    auto handle = [&](std::int64_t y, int kind, int side) {
        const std::int32_t i = pool.Take();
        LayoutRecord& r = pool[i];
        r.Set(x, ClampToInt32(y), kind, this, side);
        r.row = rect.row;
        r.flags = ly::kHandleRowRelative;
        list.push_back(i);
    };
    // An end step gets two handles, one at the line's height and one at the hook's, and both also
    // move the step. A middle step gets one, halfway up the hook, which only moves it sideways.
    if (IsFirstStep() || IsLastStep()) {
        handle(base, kHandleEnd, kSideStep | kSideLine);
        handle(base + hook, kHandleEnd, kSideStep | kSideHook);
    } else {
        handle(base + hook / 2, kHandleMiddle, kSideStep);
    }
}

void CLongPedalStepChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                                 CEditTransaction& transaction) {
    CLongPedalChunkData* line = GetPedal();
    if (!line) return;
    // Without a layout record the flags supply the side bits. Moving the step needs the record's
    // row, so such a drag can change just the heights.
    const int side = drag.record ? drag.record->side : drag.flags;
    if (side & kSideLine) transaction.Add(std::make_unique<COpLongChunkBasePitchEx>(line, value));
    // The hook height is stored relative to the line, so the base is taken off the dragged value:
    // a value 400 above the base gives a hook of 400.
    if (side & kSideHook)
        line->ChangeProperty0(transaction, ClampToInt32(std::int64_t(value) - line->GetBasePitch()));
    if ((side & kSideStep) && drag.record && drag.record->row)
        MoveToRowX(ClampToInt32(std::int64_t(x) - drag.startX), *drag.record->row, transaction);
}

bool CLongPedalStepChunk::Delete(CEditTransaction& transaction) {
    CLongPedalChunkData* line = GetPedal();
    if (!line) return false;
    if (!transaction.HasUndoList()) {
        // The line lets go first and rebuilds its pieces without this step. One of the two
        // branches below then ends the object, so no member may be touched after them.
        line->DeassociateAnchor(this);
        if (CMeasure* measure = GetMeasure())
            DetachFromMeasure(measure, true, nullptr);  // destroys this step
        else
            delete this;
        return true;
    }
    // The pair of the insertion that made the step: undo re-creates it, then it joins the line.
    transaction.Begin(CLongPedalChunkData::kDeleteName);
    transaction.Add(std::make_unique<COpLongChunkDeassociate>(line, this));
    // The answer is that of the deletion alone; the result of the deassociation is not looked at.
    const bool result = transaction.Add(std::make_unique<COpMeasureChunkDel>(this));
    transaction.End();
    return result;
}

// ---------------------------------------------------------------- piece

CLongPedalChunk::CLongPedalChunk(std::uint32_t id, CLongPedalChunkData* data)
    : CSelectingPiece(tags::kPedalLinePiece, id, data) {}

CLongPedalChunk::~CLongPedalChunk() {
    if (CLongPedalChunkData* line = GetPedal()) line->RemovePiece(this);
}

CLongPedalChunkData* CLongPedalChunk::GetPedal() const {
    return static_cast<CLongPedalChunkData*>(GetSymbol());
}

std::int32_t CLongPedalChunk::GetBasePitch() const {
    const CLongPedalChunkData* line = GetPedal();
    return line ? line->GetBasePitch() : CLongPedalChunkData::kDefaultBasePitch;
}

int CLongPedalChunk::GetToolId() const {
    const CLongPedalChunkData* line = GetPedal();
    // The comparison binds tighter than the choice, so a piece without a line answers kToolSteps,
    // as a line of another kind does.
    return line && line->GetKind() == CLongPedalChunkData::kPlainKind ? kToolLine : kToolSteps;
}

bool CLongPedalChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (extra & ly::kToolForce) return true;
    if ((mode & kModeDelete) && (tool == kToolSteps || tool == kToolLine || tool == 0)) return true;
    // This branch returns at once: when the delete test above has not matched, a step tool in
    // insert mode is refused by a line that is not of the step kind, even if the select bit is
    // set.
    if ((mode & kModeInsert) && tool == kToolSteps) {
        const CLongPedalChunkData* line = GetPedal();
        return line && line->GetKind() == CLongPedalChunkData::kStepKind;
    }
    if (mode & kModeSelect) return true;
    // In insert mode tool 0 is accepted only together with the bit for usable hidden symbols.
    return (mode & kModeInsert) && (mode & kModeHiddenUsable) && tool == 0;
}

void CLongPedalChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                    std::vector<std::int32_t>& list) {
    const CLongPedalChunkData* line = GetPedal();
    if (!line) return;
    const std::int32_t left = ClampToInt32(std::int64_t(x) + GetXStart());
    const std::int32_t right = ClampToInt32(std::int64_t(x) + GetXEnd());
    const std::int32_t low = line->GetBasePitch();
    const std::int32_t high = ClampToInt32(std::int64_t(low) + line->GetHookHeight());
    const std::int32_t i = pool.Take();
    // The left edge goes in a second time as the last argument. AddToLayout and NotchOffsets take
    // the piece's start off rect.value to get back to the measure's x.
    pool[i].Set(this, left, low, right, high, left);
    list.push_back(i);
}

void CLongPedalChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    // The piece holds only the steps of its own measure, which is why a step can work out its
    // measure's x from this piece's rectangle.
    for (CLongPedalStepChunk* step : steps_) step->AddToLayout(pool, list, rect);
}

std::vector<std::int32_t> CLongPedalChunk::NotchOffsets(std::int32_t left, std::int32_t value) const {
    std::vector<std::int32_t> xs;
    // The offsets count from the piece's left edge: with a value of 1200 and a piece start of 200
    // the measure lies at 1000, so a step at 700 with left at 1200 gives 500. The end steps are
    // left out, as they bound the line and cut no notch.
    const std::int64_t measureX = std::int64_t(value) - GetXStart();
    for (const CLongPedalStepChunk* step : steps_)
        if (!step->IsFirstStep() && !step->IsLastStep())
            xs.push_back(ClampToInt32(std::int64_t(step->GetX()) + measureX - left));
    return xs;
}

void CLongPedalChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                           std::int32_t extra) {
    const CLongPedalChunkData* line = GetPedal();
    if (!line) return;
    if (line->IsSelected()) flags |= ly::kColourSelected;
    // The drawing call gets the extent of the whole line besides that of the piece: a rectangle
    // from 1000 to 1800 with 300 before it and 500 after it belongs to a line from 700 to 2300.
    const std::int32_t origin = ClampToInt32(std::int64_t(rect.left) - GetWidthBefore());
    const std::int32_t lineEnd = ClampToInt32(std::int64_t(rect.right) + GetWidthAfter());
    const std::int32_t low = line->GetBasePitch();
    const std::int32_t high = ClampToInt32(std::int64_t(low) + line->GetHookHeight());
    context.BeginChunk(flags, -1, 0);
    if (line->GetKind() == CLongPedalChunkData::kPlainKind)
        context.DrawPedalLineKind7(origin, rect.left, rect.right, lineEnd, low, high);
    else
        context.DrawPedalLine(origin, rect.left, rect.right, lineEnd, low, high,
                              NotchOffsets(rect.left, rect.value));
    context.EndChunk(1);
}

// ---------------------------------------------------------------- line

CLongPedalChunkData::CLongPedalChunkData(std::uint32_t id, int kind)
    : CLongChunkData(tags::kPedalLineData, id), kind_(kind) {}

CLongPedalChunkData::~CLongPedalChunkData() {
    DestroySymbolPieces(pieces_);
    // The steps go with the line.
    std::vector<CLongPedalStepChunk*> steps;
    // The swap empties the member list before the first step is destroyed, so nothing that happens
    // on the way can disturb the loop.
    steps.swap(steps_);
    for (CLongPedalStepChunk* step : steps) {
        // A step that names another line by now is not this line's to destroy.
        if (step->GetData() != this) continue;
        // With its data cleared, the step's destructor finds no line and does not call back into
        // this one, which is already being destroyed.
        step->SetData(nullptr);
        if (CMeasure* measure = step->GetMeasure())
            step->DetachFromMeasure(measure, true, nullptr);
        else
            delete step;
    }
}

void CLongPedalChunkData::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    for (CLongPedalStepChunk* step : steps_)
        if (step->IsMarked() != marked) step->SetMarked(marked);
}

void CLongPedalChunkData::RememberSelection() {
    // The flag is written directly, because SetMarked would also clear the marks of the steps;
    // when the line is not selected, theirs stay as they are.
    marked_ = false;
    if (!IsSelected()) return;
    marked_ = true;
    for (CLongPedalStepChunk* step : steps_) step->SetMarked(true);
}

void CLongPedalChunkData::LoadBody(RecordReader& reader) {
    CLongChunkData::LoadBody(reader);
    // The fixed fields take 2 + 4 + 4 + 2 = 12 bytes; a shorter body leaves the line with the
    // values it was constructed with.
    if (reader.Remaining() < 12) return;
    kind_ = reader.ReadU16();
    basePitch_ = reader.ReadS32();
    hookHeight_ = reader.ReadS32();
    const int count = reader.ReadU16();
    // Only ids are kept here, and LinkObject turns them into steps. A count larger than the data
    // ends with the last whole id.
    for (int i = 0; i < count && reader.Remaining() >= 4; ++i) AppendRefId(reader.ReadU32());
}

void CLongPedalChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    // The count is written in two bytes, so it is capped at 65535, and the loop uses the capped
    // number so that count and ids agree. The order and widths must match LoadBody.
    const std::size_t count = std::min<std::size_t>(steps_.size(), 0xFFFF);
    writer.WriteBE(std::uint32_t(kind_) & 0xFFFF, 2);
    writer.WriteBE(std::uint32_t(basePitch_), 4);
    writer.WriteBE(std::uint32_t(hookHeight_), 4);
    writer.WriteBE(std::uint32_t(count), 2);
    for (std::size_t i = 0; i < count; ++i) writer.WriteBE(steps_[i]->GetObjectId(), 4);
}

void CLongPedalChunkData::LinkObject(CScoreObject* object) {
    auto* step = dynamic_cast<CLongPedalStepChunk*>(object);
    if (!step || object->GetTypeTag() != tags::kPedalStep) {
        CLongChunkData::LinkObject(object);
        return;
    }
    // Only a listed step that names this line back, once.
    if (!FindInReferenceRow(kRowKind, step->GetObjectId()) || step->GetDataRefId() != GetObjectId()) return;
    if (std::find(steps_.begin(), steps_.end(), step) != steps_.end()) return;
    // A step already held by another line stays there.
    if (step->GetData() && step->GetData() != this) return;
    // Steps are listed in the order they are linked, and RebuildPieces sorts them later. SetData
    // is used here, which unlike SetPedal builds no control events.
    steps_.push_back(step);
    step->SetData(this);
}

bool CLongPedalChunkData::DiscardIfEmpty(ObjectList* removed) {
    CStaff* staff = GetStaff();
    // A line its staff still lists is kept, with its steps untouched.
    if (staff && staff->ListsLongChunk(this)) return false;
    // The steps are released, not destroyed: once the list is empty and their data is cleared, the
    // line's destructor has none left to take along.
    std::vector<CLongPedalStepChunk*> steps;
    steps.swap(steps_);
    for (CLongPedalStepChunk* step : steps)
        if (step->GetData() == this) step->SetData(nullptr);
    return CLongChunkData::DiscardIfEmpty(removed);
}

void CLongPedalChunkData::AfterLoad() {
    CLongChunkData::AfterLoad();
    const auto* staff = static_cast<const ly::IMeasureStaff*>(GetStaff());
    // Strays are collected first because RemoveStep erases from the list this loop walks. A line
    // without a staff counts all its steps as strays.
    std::vector<CLongPedalStepChunk*> stray;
    for (CLongPedalStepChunk* step : steps_) {
        const CMeasure* measure = step->GetMeasure();
        if (!staff || !measure || measure->GetStaff() != staff) stray.push_back(step);
    }
    if (stray.empty()) return;
    for (CLongPedalStepChunk* step : stray) RemoveStep(step);
    RebuildPieces();
}

void CLongPedalChunkData::RebuildPieces() {
    // Loaded or moved steps may be out of order; the pieces follow the first and the last.
    if (SortSteps()) RebuildAllControlEvents();
    // Front and back are the outer measures only because the steps were sorted just above; a line
    // without steps passes two null measures.
    CMeasure* first = steps_.empty() ? nullptr : steps_.front()->GetMeasure();
    CMeasure* last = steps_.empty() ? nullptr : steps_.back()->GetMeasure();
    ly::RebuildPieceList(GetStaff(), pieces_, first, last,
                         [this](std::uint32_t id) { return new CLongPedalChunk(id, this); });
    LayOutPieces();
}

void CLongPedalChunkData::LayOutPieces() {
    if (pieces_.empty()) return;
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    const CMeasureChunk* first = steps_.empty() ? nullptr : steps_.front();
    const CMeasureChunk* last = steps_.empty() ? nullptr : steps_.back();
    const std::int64_t total = ly::LayOutPieceList(pieces, first, last, true, true);
    // The length is kept at 1 or more, even when the layout adds up to 0.
    totalLength_ = std::max<std::int32_t>(1, ClampToInt32(total));
    DistributeSteps();
}

bool CLongPedalChunkData::SortSteps() {
    const std::vector<CLongPedalStepChunk*> before = steps_;
    std::stable_sort(steps_.begin(), steps_.end(), StepBefore);
    // True when the order changed, which tells RebuildPieces that roles may have moved. The sort
    // is stable, so steps at the same place keep their order and do not count as a change.
    return before != steps_;
}

void CLongPedalChunkData::DistributeSteps() {
    SortSteps();
    for (CLongPedalChunk* piece : pieces_) piece->ClearSteps();
    // Steps and pieces are walked side by side in bar order. With pieces in bars 3, 4 and 5 and
    // steps in bars 3, 3 and 5, the first piece gets two steps, the second none and the third one.
    // The walk relies on the sort above, since it does not go back to an earlier piece.
    std::size_t s = 0, p = 0;
    while (s < steps_.size() && p < pieces_.size()) {
        if (steps_[s]->GetMeasure() == pieces_[p]->GetMeasure())
            pieces_[p]->AddStep(steps_[s++]);
        else
            ++p;
    }
}

void CLongPedalChunkData::RebuildAllControlEvents() {
    for (CLongPedalStepChunk* step : steps_) step->RebuildControlEvents();
}

void CLongPedalChunkData::AddStep(CLongPedalStepChunk* step) {
    if (!step) return;
    // A step belongs to one line at a time, so its former line drops it first and rebuilds the
    // events of the steps it keeps.
    if (CLongPedalChunkData* former = step->GetPedal(); former && former != this) former->RemoveStep(step);
    if (std::find(steps_.begin(), steps_.end(), step) == steps_.end()) steps_.push_back(step);
    // Sorting has to come before SetPedal, which builds the events for the role the step has at
    // its place in the list.
    SortSteps();
    step->SetPedal(this);
    // The roles of the others may have changed.
    for (CLongPedalStepChunk* other : steps_)
        if (other != step) other->RebuildControlEvents();
}

void CLongPedalChunkData::RemoveStep(CLongPedalStepChunk* step) {
    if (!step) return;
    // The events are taken off while the step is still in the list, and the others are rebuilt
    // once it has left. If the first of three steps goes, the next turns from middle to first and
    // its events drop from 12 to 8. The pieces are left to the caller.
    if (step->GetData() == this) step->SetPedal(nullptr);
    steps_.erase(std::remove(steps_.begin(), steps_.end(), step), steps_.end());
    RebuildAllControlEvents();
}

void CLongPedalChunkData::DetachEnd(CLongChunkEnd* marker) {
    auto it = std::find(steps_.begin(), steps_.end(), marker);
    if (it == steps_.end()) return;
    steps_.erase(it);
    if (marker->GetData() == this) marker->SetData(nullptr);
    // The step's destructor comes through here, so the pieces must not keep pointers to it. They
    // hold no steps at all until the next DistributeSteps.
    for (CLongPedalChunk* piece : pieces_) piece->ClearSteps();
    RebuildAllControlEvents();
}

void CLongPedalChunkData::RemovePiece(CLongPedalChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

void CLongPedalChunkData::CollectPieces(ObjectList& list) const {
    for (CLongPedalChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CLongPedalChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CLongPedalChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

bool CLongPedalChunkData::AssociateAnchor(CScoreObject* anchor) {
    auto* step = dynamic_cast<CLongPedalStepChunk*>(anchor);
    if (!step) return false;
    AddStep(step);
    // The new step may lie outside the old ends, so the span of the pieces is worked out again.
    RebuildPieces();
    return true;
}

bool CLongPedalChunkData::DeassociateAnchor(CScoreObject* anchor) {
    auto* step = dynamic_cast<CLongPedalStepChunk*>(anchor);
    // An anchor that is not in the list is refused before anything is rebuilt.
    if (!step || std::find(steps_.begin(), steps_.end(), step) == steps_.end()) return false;
    RemoveStep(step);
    RebuildPieces();
    return true;
}

bool CLongPedalChunkData::Delete(CEditTransaction& transaction) {
    const bool undo = transaction.HasUndoList();
    transaction.Begin(kDeleteName);
    if (undo) {
        // These set both heights to the values they already have. As they stand before the
        // deletions, undo reaches them after the line is back.
        ChangeBasePitch(transaction, basePitch_);
        ChangeProperty0(transaction, hookHeight_);
    }
    // Each step once, from a copy: a step that is not this line's only leaves the list.
    const std::vector<CLongPedalStepChunk*> steps = steps_;
    for (CLongPedalStepChunk* step : steps) {
        // Deleting one step can change the list, so each step is looked up again before its
        // pointer is followed.
        if (std::find(steps_.begin(), steps_.end(), step) == steps_.end()) continue;
        if (step->GetData() != this) {
            steps_.erase(std::remove(steps_.begin(), steps_.end(), step), steps_.end());
            continue;
        }
        step->Delete(transaction);
        // A step whose deletion failed still leaves the line.
        if (std::find(steps_.begin(), steps_.end(), step) != steps_.end()) RemoveStep(step);
    }
    bool result = true;
    if (undo)
        result = transaction.Add(std::make_unique<COpLongChunkDel>(this));
    else
        DestroyLongChunkData(this);
    // Without an undo list the line itself may be gone by now, so only the parameter and a local
    // are used from here on.
    transaction.End();
    return result;
}

void CLongPedalChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                                    std::int32_t offset) {
    // Where the steps go, before anything is made; a step without a place is left out.
    struct Place {
        CMeasure* measure;
        std::int32_t position;
    };
    std::vector<Place> places;
    for (const CLongPedalStepChunk* step : steps_) {
        std::int32_t position = 0;
        if (CMeasure* measure = ly::PastedMarkerPlace(map, *step, offset, position))
            places.push_back({measure, position});
    }
    // With no place for any step, nothing is recorded and no empty line is left behind. One placed
    // step is enough for a copy.
    if (places.empty()) return;
    const std::uint32_t id = transaction.NextObjectId();
    // The copy keeps the line's kind, so it draws and answers tools as the original does.
    transaction.Add(std::make_unique<COpLongChunkCreate>(&staff, tags::kPedalLineData, id, kind_));
    // The operation hands back no object, so the new line is found through the id reserved for it.
    auto* copy = dynamic_cast<CLongPedalChunkData*>(staff.FindLongChunkById(id));
    if (!copy) return;
    copy->CopyPropertiesFrom(transaction, *this);
    for (const Place& place : places) InsertPedalStep(transaction, place.measure, place.position, copy);
}

void CLongPedalChunkData::CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) {
    ChangeBasePitch(transaction, other.GetBasePitch());
    // Property 0 is the hook height, as in Delete and DragTo. The kind is not copied here, so it
    // has to be given when the line is created.
    ChangeProperty0(transaction, other.GetProperty0());
}

// ---------------------------------------------------------------- creation

CLongPedalChunkData* CreatePedal(CEditTransaction& transaction, int kind, CMeasure* start,
                                 std::int32_t startPosition, CMeasure* end, std::int32_t endPosition) {
    auto* staff = start ? dynamic_cast<CStaff*>(start->GetStaff()) : nullptr;
    // Both measures are checked before the first operation, so a refusal leaves the transaction
    // unchanged.
    if (!staff || !end) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(staff, tags::kPedalLineData, id, kind));
    auto* line = dynamic_cast<CLongPedalChunkData*>(staff->FindLongChunkById(id));
    if (!line) return nullptr;
    // The line exists before its steps because each insertion associates its step with it; the
    // steps gain roles only once both are in.
    InsertPedalStep(transaction, start, startPosition, line);
    InsertPedalStep(transaction, end, endPosition, line);
    return line;
}

CLongPedalStepChunk* InsertPedalStep(CEditTransaction& transaction, CMeasure* measure, std::int32_t position,
                                     CLongPedalChunkData* line) {
    if (!measure || !line) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, tags::kPedalStep, position, id, 0));
    auto* step = dynamic_cast<CLongPedalStepChunk*>(measure->FindChunkById(id));
    // The association needs the step itself, so it follows the insertion and the lookup; if the
    // lookup finds none, null is answered and nothing is associated.
    if (step) transaction.Add(std::make_unique<COpLongChunkAssociate>(line, step));
    return step;
}
