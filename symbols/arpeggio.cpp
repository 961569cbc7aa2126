/*
 * Handles arpeggio marks, which belong to a slice and spread the notes of its chords in playback.
 * Marks of neighbouring staves can be joined into a chain, with previous_ leading up and next_
 * leading down, and a link opens a mark's range on that side. Changes of slice, range or links
 * therefore end in UpdateMidi, which gathers the covered notes afresh. The last drawn member draws
 * the line for the whole chain, while selection, style, moving and deletion spread from member to
 * member. On loading, LoadBody stores ids, LinkObject turns them into pointers, and AfterLoad
 * drops links that are not mutual.
 */
#include "symbols/arpeggio.h"

#include <algorithm>
#include <climits>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "score/staff.h"
#include "symbols/arpeggio_ops.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// Bits of the mode that AcceptsTool tests; inserting needs both of the insert bits.
constexpr std::uint32_t kModeDelete = 0x40;
constexpr std::uint32_t kModeSelect = 0x100;
constexpr std::uint32_t kModeProperties = 0x100000;
constexpr std::uint32_t kModeInsert = 0x10;
constexpr std::uint32_t kModeInsertPlain = 0x10000;
// Colour flag of a mark that continues a chain from the staff above.
constexpr std::uint32_t kColourFullStrength = 0x08;
// Bounds every walk along a chain: a chain never has more members than this.
constexpr int kChainLimit = 4096;

// Visits the heads of the slice's stem chords, voice slot by voice slot, and skips other chunks. A
// null slice has no heads. VISIT must not change the note lists it is walked over.
template <class Visit>
void ForEachStemNote(const CVerticalEventChunk* slice, Visit visit) {
    if (!slice) return;
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(slot)))
            for (CNoteChunk* head : chord->GetNotes()) visit(head);
}

}  // namespace

CArpeggioChunk::CArpeggioChunk(std::uint32_t id, int kind)
    : CChunk(tags::kArpeggio, id), kind_(std::uint8_t(kind)) {
    style_ = std::uint8_t(ly::ProgramSettingIntOr(kStyleSetting, kDefaultStyle));
    // Without a performance object midi_ stays null, which is why its users test it first.
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        midi_ = performance->CreateSpanGroup(ly::PerformanceGroupKind::kArpeggio, -1, *this);
}

// The slice and both neighbours are released only where they still point back at this mark.
CArpeggioChunk::~CArpeggioChunk() {
    if (slice_ && slice_->GetArpeggio() == this) slice_->ForgetArpeggio(this);
    slice_ = nullptr;
    if (CArpeggioChunk* above = previous_) {
        // Both sides of the link are cut before the neighbour's UpdateMidi runs. Its range is then
        // closed on this side again, and it gathers only the notes it covers alone.
        previous_ = nullptr;
        if (above->next_ == this) {
            above->next_ = nullptr;
            above->UpdateMidi();
        }
    }
    if (CArpeggioChunk* below = next_) {
        next_ = nullptr;
        if (below->previous_ == this) {
            below->previous_ = nullptr;
            below->UpdateMidi();
        }
    }
    if (midi_) midi_->ReleaseAll();
    midi_.reset();
}

// Never null: a mark without a neighbour above is its own first member. The walk stops if it comes
// round to this mark, and the limit ends it in a ring that does not include this mark.
CArpeggioChunk* CArpeggioChunk::GetFirst() {
    CArpeggioChunk* a = this;
    for (int n = 0; a->previous_ && a->previous_ != this && n < kChainLimit; ++n) a = a->previous_;
    return a;
}

CArpeggioChunk* CArpeggioChunk::GetLast() {
    CArpeggioChunk* a = this;
    for (int n = 0; a->next_ && a->next_ != this && n < kChainLimit; ++n) a = a->next_;
    return a;
}

// ---------------------------------------------------------------- slice and chain

void CArpeggioChunk::AttachToVe(CVerticalEventChunk* slice) {
    slice_ = slice;
    if (slice) slice->SetArpeggio(this);
}

void CArpeggioChunk::Detach(bool deleteIt) {
    CVerticalEventChunk* slice = slice_;
    slice_ = nullptr;
    // With slice_ already null this only releases the notes and gathers none.
    UpdateMidi();
    if (slice && slice->GetArpeggio() == this) slice->SetArpeggio(nullptr);
    // The mark is gone after this, so a caller that passes true must not touch it again.
    if (deleteIt) delete this;
}

// With BOTHWAYS the links on both sides are kept in step, and the former partners are let go.
// Given chains A-B and C-D, linking A to D leaves B without a mark above, C without one below, and
// A-D joined. A null OTHER just unlinks; a mark is never linked to itself.
void CArpeggioChunk::LinkNext(CArpeggioChunk* other, bool bothWays) {
    if (other == next_ || other == this) return;
    if (bothWays) {
        if (CArpeggioChunk* old = next_; old && old->previous_ == this) {
            old->previous_ = nullptr;
            old->UpdateMidi();
        }
        // The mark OTHER hung below lets go of it too.
        if (other && other->previous_ && other->previous_ != this) {
            CArpeggioChunk* former = other->previous_;
            if (former->next_ == other) {
                former->next_ = nullptr;
                former->UpdateMidi();
            }
        }
    }
    next_ = other;
    if (bothWays && other) other->previous_ = this;
    // Covers depends on the links, so both marks have to gather their notes again.
    UpdateMidi();
    if (other) other->UpdateMidi();
}

// The mirror image of LinkNext; a change to one of them has to be made in the other too.
void CArpeggioChunk::LinkPrevious(CArpeggioChunk* other, bool bothWays) {
    if (other == previous_ || other == this) return;
    if (bothWays) {
        if (CArpeggioChunk* old = previous_; old && old->next_ == this) {
            old->next_ = nullptr;
            old->UpdateMidi();
        }
        if (other && other->next_ && other->next_ != this) {
            CArpeggioChunk* former = other->next_;
            if (former->previous_ == other) {
                former->previous_ = nullptr;
                former->UpdateMidi();
            }
        }
    }
    previous_ = other;
    if (bothWays && other) other->next_ = this;
    UpdateMidi();
    if (other) other->UpdateMidi();
}

// The values are taken as they come. Keeping TOP at or above BOTTOM is up to the caller, as DragTo
// does.
void CArpeggioChunk::SetRange(std::int32_t top, std::int32_t bottom) {
    top_ = top;
    bottom_ = bottom;
    UpdateMidi();
}

void CArpeggioChunk::TakeStyle(int style) {
    // The own style is set before the neighbours are asked. They then see no difference when they
    // look back, which ends the recursion.
    style_ = std::uint8_t(style);
    if (next_ && next_->style_ != style_) next_->TakeStyle(style);
    if (previous_ && previous_->style_ != style_) previous_->TakeStyle(style);
}

void CArpeggioChunk::SetStyle(int style) {
    TakeStyle(style);
    // Every member spreads its notes with the new style.
    CArpeggioChunk* member = GetFirst();
    // The notes of the members stay the same, so a rebuild is enough and they need not be gathered
    // again.
    for (int n = 0; member && n < kChainLimit; ++n, member = member->next_) {
        if (member->midi_) {
            member->midi_->Rebuild();
            member->FlushMidi();
        }
    }
}

// A link opens the range on its side. With a range of 10 to 20 and a mark below, step 5 is
// covered, while step 25 is covered only if there is also a mark above.
bool CArpeggioChunk::Covers(std::int32_t step) const {
    return (step >= bottom_ || next_) && (step <= top_ || previous_);
}

void CArpeggioChunk::UpdateMidi() {
    if (!midi_) return;
    // Released before the slice is tested, so a mark without a slice ends up with no notes instead
    // of its old ones.
    midi_->ReleaseAll();
    if (!slice_) return;
    ForEachStemNote(slice_, [&](CNoteChunk* head) {
        // Heads without a peer are left out of the group.
        if (Covers(head->GetStep()) && head->GetPeer()) midi_->AddNote(*head);
    });
    midi_->Rebuild();
}

void CArpeggioChunk::FlushMidi() const {
    CMeasure* measure = slice_ ? slice_->GetMeasure() : nullptr;
    CMidiSyncObject* midiMeasure = measure ? measure->GetMidiMeasure() : nullptr;
    if (!midiMeasure) return;
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        performance->FlushUpdates(midiMeasure);
}

// Finds the range that is actually drawn: the stored one, narrowed to the covered heads. With
// heads at 12 and 18 and a stored range of 10 to 20 the result is 12 to 18. On a linked side the
// outermost covered head counts, whatever the stored value is.
void CArpeggioChunk::GetDrawnSteps(std::int32_t& top, std::int32_t& bottom) const {
    bool any = false;
    std::int32_t high = 0, low = 0;
    ForEachStemNote(slice_, [&](CNoteChunk* head) {
        const std::int32_t step = head->GetStep();
        if (!Covers(step)) return;
        high = any ? std::max(high, step) : step;
        low = any ? std::min(low, step) : step;
        any = true;
    });
    if (!any) {
        // The lines of the own staff.
        CMeasure* measure = slice_ ? slice_->GetMeasure() : nullptr;
        auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
        // At least one line, so that high is never less than low, which std::clamp requires below.
        // There are two steps from line to line: five lines give high = low + 8.
        const int lines = staff ? std::clamp(staff->GetLineCount(), 1, 64) : CStaff::kDefaultLineCount;
        low = 0x88000;
        high = low + 2 * (lines - 1);
    }
    top = std::clamp(top_, low, high);
    bottom = std::clamp(bottom_, low, high);
    if (previous_) top = high;
    if (next_) bottom = low;
}

// ---------------------------------------------------------------- recorded edits

void CArpeggioChunk::ChangeStyle(CEditTransaction& transaction, int style) {
    transaction.Add(std::make_unique<COpArpeggioProperty>(this, style));
}

void CArpeggioChunk::ChangePitches(CEditTransaction& transaction, std::int32_t top, std::int32_t bottom) {
    transaction.Add(std::make_unique<COpArpeggioChangePitches>(this, top, bottom));
}

// This mark becomes the upper one and OTHER the one below; the operation takes them in that order.
bool CArpeggioChunk::Connect(CEditTransaction& transaction, CArpeggioChunk* other) {
    if (!other) return false;
    return transaction.Add(std::make_unique<COpArpeggioConnect>(this, other, true));
}

// The upper mark goes first here as well, so the pair is swapped when OTHER stands above. A mark
// that is not a direct neighbour gives false and records nothing.
bool CArpeggioChunk::Disconnect(CEditTransaction& transaction, CArpeggioChunk* other) {
    if (!other) return false;
    if (other == previous_) return transaction.Add(std::make_unique<COpArpeggioConnect>(other, this, false));
    if (other == next_) return transaction.Add(std::make_unique<COpArpeggioConnect>(this, other, false));
    return false;
}

// The id is drawn before the operation so that the new mark can be found in the slice by it. Null
// means there was no slice, the operation failed or the mark was not found.
CArpeggioChunk* CArpeggioChunk::Insert(CEditTransaction& transaction, CVerticalEventChunk* slice, int kind) {
    if (!slice) return nullptr;
    const std::uint32_t id = transaction.NextObjectId();
    if (!transaction.Add(std::make_unique<COpArpeggioIns>(slice, id, kind))) return nullptr;
    return dynamic_cast<CArpeggioChunk*>(slice->FindChild(id));
}

// ---------------------------------------------------------------- chain helpers

CNoteChunk* CArpeggioChunk::GetTopNote() {
    CNoteChunk* top = nullptr;
    ForEachStemNote(GetFirst()->slice_, [&](CNoteChunk* head) {
        if (!top || head->GetStep() > top->GetStep()) top = head;
    });
    return top;
}

CNoteChunk* CArpeggioChunk::GetBottomNote() {
    CNoteChunk* bottom = nullptr;
    ForEachStemNote(GetLast()->slice_, [&](CNoteChunk* head) {
        if (!bottom || head->GetStep() < bottom->GetStep()) bottom = head;
    });
    return bottom;
}

// Asks the members of the chain whether their slices can go to POSITION. A call with both
// directions skips the own slice, which the caller has to check; the neighbours get one direction
// only, so they test theirs and never ask back.
bool CArpeggioChunk::CanMoveSlicesTo(std::int32_t position, bool up, bool down) const {
    if (!(up && down) && slice_) {
        // A copy, because ValidateOwnPosition may change its second argument while the neighbours
        // need the position as it was given.
        std::int32_t limit = position;
        if (!slice_->ValidateOwnPosition(position, limit)) return false;
    }
    if (up && previous_ && previous_ != this && !previous_->CanMoveSlicesTo(position, true, false))
        return false;
    if (down && next_ && next_ != this && !next_->CanMoveSlicesTo(position, false, true)) return false;
    return true;
}

// Moves the own slice in any case, then passes on one direction to each side so that no slice is
// moved twice. It tests nothing itself; CanMoveSlicesTo answers that beforehand.
void CArpeggioChunk::MoveSlicesTo(CEditTransaction& transaction, std::int32_t position, bool up, bool down) {
    if (slice_) slice_->MoveWithoutArpeggio(transaction, position);
    if (up && previous_ && previous_ != this) previous_->MoveSlicesTo(transaction, position, true, false);
    if (down && next_ && next_ != this) next_->MoveSlicesTo(transaction, position, false, true);
}

CArpeggioChunk* CArpeggioChunk::PasteInto(CVerticalEventChunk* slice, CEditTransaction& transaction,
                                          CPasteAssociationsMap& map) {
    CArpeggioChunk* copy = Insert(transaction, slice, kind_);
    if (!copy) return nullptr;
    copy->ChangePitches(transaction, top_, bottom_);
    copy->ChangeStyle(transaction, style_);
    // Entered in the map before the neighbours are looked up, so that a neighbour pasted later
    // finds this copy. For a chain A-B with A pasted first, A finds no partner yet, and B then
    // makes the connection.
    map.MapToPastedObject(GetObjectId(), copy);
    if (previous_)
        if (auto* above = dynamic_cast<CArpeggioChunk*>(map.FindPastedObject(previous_->GetObjectId())))
            above->Connect(transaction, copy);
    if (next_)
        if (auto* below = dynamic_cast<CArpeggioChunk*>(map.FindPastedObject(next_->GetObjectId())))
            copy->Connect(transaction, below);
    return copy;
}

// ---------------------------------------------------------------- chunk

void CArpeggioChunk::Select() {
    // The own state changes before the neighbours are visited, so they do not call back here.
    // Deselect works the same way.
    CChunk::Select();
    if (previous_ && !previous_->IsSelected()) previous_->Select();
    if (next_ && !next_->IsSelected()) next_->Select();
}

void CArpeggioChunk::Deselect() {
    CChunk::Deselect();
    if (previous_ && previous_->IsSelected()) previous_->Deselect();
    if (next_ && next_->IsSelected()) next_->Deselect();
}

// Takes the largest left extent of the whole chain, first from this mark upwards and then below
// it. Its members thus keep the same distance from their slices and form one straight line.
std::int32_t CArpeggioChunk::ChainLeftExtent() const {
    std::int32_t extent = 0;
    int n = 0;
    for (const CArpeggioChunk* a = this; a && n < kChainLimit; a = a->previous_, ++n) {
        if (a->slice_) extent = std::max(extent, a->slice_->GetMaxLeftExtent());
        // Stops where the chain closes on this mark.
        if (a->previous_ == this) break;
    }
    n = 0;
    for (const CArpeggioChunk* a = next_; a && a != this && n < kChainLimit; a = a->next_, ++n)
        if (a->slice_) extent = std::max(extent, a->slice_->GetMaxLeftExtent());
    return extent;
}

void CArpeggioChunk::BuildHitRect(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                  std::vector<std::int32_t>& list) {
    const std::int64_t d = unit;
    const std::int64_t c = 2 + std::int64_t(ChainLeftExtent());
    // For a unit of 64 and a left extent of 2, the width d * 9 / 8 is 72 and c is 4, so w is 72.
    // The rectangle then reaches from x - 144 to x - 72.
    const std::int64_t w = (d * 9 / 8) * c / 4;
    std::int32_t top = 0, bottom = 0;
    GetDrawnSteps(top, bottom);
    const std::int32_t right = ly::ClampToInt32(std::int64_t(x) - w);
    const std::int32_t left = ly::ClampToInt32(std::int64_t(x) - d * 9 / 8 - w);
    // The box goes one step beyond the drawn range at both ends: a top step of 12 gives 13 * 256 =
    // 3328.
    const std::int32_t upper = ly::ClampToInt32((std::int64_t(top) + 1) * 256);
    const std::int32_t lower = ly::ClampToInt32((std::int64_t(bottom) - 1) * 256);
    const std::int32_t index = pool.Take();
    pool[index].Set(this, left, lower, right, upper, right);
    pool[index].word3 = unit;
    list.push_back(index);
}

void CArpeggioChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (rect.chunk != this) return;
    const std::int32_t x = ly::ClampToInt32((std::int64_t(rect.left) + rect.right) / 2);
    std::int32_t top = 0, bottom = 0;
    GetDrawnSteps(top, bottom);
    // Only the free ends of a chain get a handle. A member in the middle has none, and a mark that
    // stands alone has both.
    if (!previous_) {
        const std::int32_t i = pool.Take();
        pool[i].Set(x, ly::ClampToInt32(std::int64_t(top) * 256), ly::kHandleArpeggioEnd, this, kSideTop);
        list.push_back(i);
    }
    if (!next_) {
        const std::int32_t i = pool.Take();
        pool[i].Set(x, ly::ClampToInt32(std::int64_t(bottom) * 256), ly::kHandleArpeggioEnd, this,
                    kSideBottom);
        list.push_back(i);
    }
}

void CArpeggioChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                            CEditTransaction& transaction) {
    const std::int32_t side = drag.record ? drag.record->side : drag.flags;
    // Turns a height into a step, rounding down: 3200 becomes 12.
    const std::int32_t step = value >> 8;
    if (side == kSideTop)
        ChangePitches(transaction, step, std::min(step, bottom_));
    else if (side == kSideBottom)
        ChangePitches(transaction, std::max(step, top_), step);
}

// A member below without hit rectangles was not laid out, so it cannot take over the drawing.
CArpeggioChunk* CArpeggioChunk::DrawnNext() const {
    return next_ && next_ != this && !next_->GetHitRects().empty() ? next_ : nullptr;
}

void CArpeggioChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                          std::int32_t extra) {
    CArpeggioChunk* below = DrawnNext();
    if (below) {
        // An upper member does not draw itself. With EXTRA at 0 it leaves the chain to the last
        // member's own call; otherwise it passes the request down to it.
        if (extra == 0 || !rect.pool) return;
        if (HitRect* next = rect.pool->Get(below->GetHitRects().front()); next && next->pool)
            below->Draw(context, *next, flags, extra);
        return;
    }
    // The last member draws the chain from the upper end of its top member.
    const CArpeggioChunk* top = this;
    // Climbs only through members that have a rectangle and would hand their drawing down to the
    // one reached so far.
    for (int n = 0; top->previous_ && top->previous_ != this && !top->previous_->GetHitRects().empty() &&
                    top->previous_->DrawnNext() == top && n < kChainLimit;
         ++n)
        top = top->previous_;
    // The own rectangle serves as the upper end if that of the top member cannot be found.
    HitRect* upper = &rect;
    if (top != this && rect.pool)
        if (HitRect* r = rect.pool->Get(top->GetHitRects().front()); r && r->pool) upper = r;
    context.BeginChunk(previous_ ? flags | kColourFullStrength : flags, -1, 0);
    context.DrawArpeggio(rect.value, upper->row, std::max(upper->top, upper->bottom), rect.row,
                         std::min(rect.top, rect.bottom), kind_ == 1);
    context.EndChunk(1);
}

// Deleting one mark deletes the whole chain. Each neighbour is disconnected before its own Delete
// runs, or the two would go on deleting each other. For the middle mark of A-B-C the marks go in
// the order A, C, B.
bool CArpeggioChunk::Delete(CEditTransaction& transaction) {
    ly::EditScope scope(transaction, kDeleteName);
    if (transaction.HasUndoList()) {
        ChangePitches(transaction, top_, bottom_);
        ChangeStyle(transaction, kDefaultStyle);
    }
    if (CArpeggioChunk* above = previous_) {
        Disconnect(transaction, above);
        above->Delete(transaction);
    }
    if (CArpeggioChunk* below = next_) {
        Disconnect(transaction, below);
        below->Delete(transaction);
    }
    return transaction.Add(std::make_unique<COpArpeggioDel>(this));
}

bool CArpeggioChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (extra & ly::kToolForce) return true;
    if ((mode & kModeDelete) && (tool == 0 || tool == kToolId)) return true;
    if (mode & (kModeSelect | kModeProperties)) return true;
    // Inserting asks for both bits and no particular tool; one bit alone is refused.
    return (mode & kModeInsert) && (mode & kModeInsertPlain) && tool == 0;
}

// ---------------------------------------------------------------- records

void CArpeggioChunk::PrepareReferenceRows() {
    CChunk::PrepareReferenceRows();
    // One slot for the slice and two for the chain, 0 for the mark above and 1 for the one below.
    references_[kRowSlice].assign(1, 0);
    references_[kRowChain].assign(2, 0);
}

void CArpeggioChunk::SetSliceRef(std::uint32_t id) {
    // PrepareReferenceRows sets the slots to 0, so it runs only when the rows do not have their
    // shape yet. Ids already stored are otherwise kept.
    if (references_.size() <= kRowChain || references_[kRowSlice].size() != 1) PrepareReferenceRows();
    references_[kRowSlice][0] = id;
}

void CArpeggioChunk::SetChainRef(bool next, std::uint32_t id) {
    if (references_.size() <= kRowChain || references_[kRowChain].size() != 2) PrepareReferenceRows();
    references_[kRowChain][next ? 1 : 0] = id;
}

// Reads 22 bytes in the order SaveBody writes them. The pointers stay as they are until LinkObject
// meets the objects with these ids.
void CArpeggioChunk::LoadBody(RecordReader& reader) {
    PrepareReferenceRows();
    references_[kRowSlice][0] = reader.ReadU32();
    references_[kRowChain][0] = reader.ReadU32();
    references_[kRowChain][1] = reader.ReadU32();
    kind_ = reader.ReadU8();
    top_ = reader.ReadS32();
    bottom_ = reader.ReadS32();
    style_ = reader.ReadU8();
}

// A missing slice or neighbour is written as 0, and the two neighbours go by their save ids.
void CArpeggioChunk::SaveBody(RecordWriter& writer, bool selection) {
    writer.WriteBE(slice_ ? slice_->GetObjectId() : 0, 4);
    writer.WriteBE(previous_ ? previous_->GetSaveId() : 0, 4);
    writer.WriteBE(next_ ? next_->GetSaveId() : 0, 4);
    writer.WriteBE(kind_, 1);
    writer.WriteBE(std::uint32_t(top_), 4);
    writer.WriteBE(std::uint32_t(bottom_), 4);
    writer.WriteBE(style_, 1);
}

// Both the type tag and the class must fit. Rows other than these two accept any object.
bool CArpeggioChunk::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    if (row == kRowSlice)
        return object.GetTypeTag() == tags::kVertical && dynamic_cast<const CVerticalEventChunk*>(&object);
    if (row == kRowChain)
        return object.GetTypeTag() == tags::kArpeggio && dynamic_cast<const CArpeggioChunk*>(&object);
    return true;
}

void CArpeggioChunk::LinkObject(CScoreObject* object) {
    if (!object || object == this || references_.size() <= kRowChain) return;
    const std::uint32_t id = object->GetObjectId();
    if (auto* slice = dynamic_cast<CVerticalEventChunk*>(object)) {
        // An object is taken only into an empty place, so a second one with the same id changes
        // nothing.
        if (!slice_ && references_[kRowSlice].size() == 1 && references_[kRowSlice][0] == id) slice_ = slice;
        return;
    }
    auto* other = dynamic_cast<CArpeggioChunk*>(object);
    const auto& row = references_[kRowChain];
    if (!other || row.size() != 2) return;
    // One mark cannot be both neighbours. Only this side of the link is set here; AfterLoad checks
    // that the other side agrees.
    if (row[0] == id && !previous_ && other != next_)
        previous_ = other;
    else if (row[1] == id && !next_ && other != previous_)
        next_ = other;
}

void CArpeggioChunk::AfterLoad() {
    // A slice that does not hold the mark is no slice of it.
    if (slice_ && slice_->GetArpeggio() != this) slice_ = nullptr;
    // A link counts only if both marks name each other. If A names B below it but B names C above
    // it, A drops its link.
    if (next_ && next_->previous_ != this) next_ = nullptr;
    if (previous_ && previous_->next_ != this) previous_ = nullptr;
    // A chain that leads back to this mark is cut above it.
    int n = 0;
    // In a ring A-B-C-A, loading A clears the link from C to A on both sides and leaves A-B-C with
    // A on top.
    for (CArpeggioChunk* a = next_; a && n < kChainLimit; a = a->next_, ++n)
        if (a == this) {
            if (previous_ && previous_->next_ == this) previous_->next_ = nullptr;
            previous_ = nullptr;
            break;
        }
    // Comes last, because the notes covered depend on the links that remain.
    UpdateMidi();
}

// A mark that its slice still holds is kept. Otherwise its address goes into REMOVED and the mark
// is deleted, so the entry may be compared but not followed.
bool CArpeggioChunk::DiscardIfEmpty(ObjectList* removed) {
    if (slice_ && slice_->GetArpeggio() == this) return false;
    if (removed) removed->push_back(this);
    delete this;
    return true;
}

// ---------------------------------------------------------------- chords and heads under the mark

CNoteChunk* CStemChunk::GetFirstNoteUnderArpeggio() const {
    for (CNoteChunk* head : notes_)
        if (head->IsUnderArpeggio()) return head;
    return nullptr;
}

CNoteChunk* CStemChunk::GetLastNoteUnderArpeggio() const {
    for (auto it = notes_.rbegin(); it != notes_.rend(); ++it)
        if ((*it)->IsUnderArpeggio()) return *it;
    return nullptr;
}

// False when the chord, the slice or the mark is missing. Otherwise the mark decides, so a link to
// a neighbouring staff can bring in heads outside its stored range.
bool CNoteChunk::IsUnderArpeggio() const {
    const CStemChunk* chord = GetStem();
    const CVerticalEventChunk* slice = chord ? chord->GetSlice() : nullptr;
    const CArpeggioChunk* arpeggio = slice ? slice->GetArpeggio() : nullptr;
    return arpeggio && arpeggio->Covers(GetStep());
}
