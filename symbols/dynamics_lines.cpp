/*
 * Implements the two score lines that ramp chord velocities, a text line and a wedge, on a shared
 * base that holds the velocities, voice, member chords and MIDI group. Rebuilding a line remakes
 * its drawn pieces between the two markers, then collects the chords it covers, then lays the
 * pieces out. Membership runs through the chords: the line asks a chord to take it, and the chord
 * reports back through AddChord. Pieces read kind, base pitch and opening from their line each
 * time they draw, hit-test or offer handles, so the line is the one place that holds these values.
 */
#include "symbols/dynamics_lines.h"

#include <algorithm>
#include <cstdlib>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/staff.h"
#include "symbols/line_value_ops.h"
#include "symbols/long_ops.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "symbols/tempo_lines.h"

namespace {

using ly::ClampToInt32;

constexpr std::int32_t kSofterSetting = 1025;
constexpr std::int32_t kLouderSetting = 1026;
// Velocities handed over as fallbacks for the two settings; a line of an unknown kind takes them
// directly.
constexpr std::int32_t kSofterDefault = 50;
constexpr std::int32_t kLouderDefault = 105;
// Guides on: the extender line is drawn.
constexpr std::uint32_t kGuideFlags = 0x3000;
// Edit mode of a voice change.
constexpr std::uint32_t kModeVoice = 0x400;

}  // namespace

// ---------------------------------------------------------------- dynamics line

CDynamicsChunkData::CDynamicsChunkData(TypeTag tag, std::uint32_t id, int kind)
    : CLongChunkData(tag, id), kind_(kind) {
    // A crescendo runs from the softer to the louder setting and a decrescendo the other way: with
    // the fallback values, 50 to 105 and 105 to 50.
    if (kind == kCrescendo) {
        begin_ = ly::ProgramSettingIntOr(kSofterSetting, kSofterDefault);
        end_ = ly::ProgramSettingIntOr(kLouderSetting, kLouderDefault);
    } else if (kind == kDecrescendo) {
        begin_ = ly::ProgramSettingIntOr(kLouderSetting, kLouderDefault);
        end_ = ly::ProgramSettingIntOr(kSofterSetting, kSofterDefault);
    } else {
        // Any other kind turns into a crescendo and does not consult the settings, so kind_ is 1
        // or 2 when construction ends.
        kind_ = kCrescendo;
        begin_ = kSofterDefault;
        end_ = kLouderDefault;
    }
    // Without a performance object group_ stays null, which is why the methods below test it
    // before calling it.
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        group_ = performance->CreateSpanGroup(ly::PerformanceGroupKind::kCrescendo, -1, *this);
    if (group_) group_->SetRange(begin_, end_);
}

// The members go while the group still exists, because RemoveChord passes the group on and
// ClearMembers ends with a release on it.
CDynamicsChunkData::~CDynamicsChunkData() {
    ClearMembers();
    group_.reset();
}

// Reads the fields in the order in which SaveBody writes them. The group got its range in the
// constructor, from the settings, so it has to be given the loaded velocities again at the end.
void CDynamicsChunkData::LoadBody(RecordReader& reader) {
    CLongChunkData::LoadBody(reader);
    // Older files hold no voice: such a line covers every voice.
    voice_ = reader.GetHeaderVersion() >= kFirstVersionWithVoice ? std::int8_t(reader.ReadU8()) : -1;
    kind_ = reader.ReadS32();
    basePitch_ = reader.ReadS32();
    begin_ = reader.ReadU8();
    end_ = reader.ReadU8();
    if (group_) group_->SetRange(begin_, end_);
}

void CDynamicsChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    // Only the low byte is kept: voice -1 is written as 0xFF, and the cast to int8_t in LoadBody
    // turns it back into -1.
    writer.WriteBE(std::uint32_t(voice_) & 0xFF, 1);
    writer.WriteBE(std::uint32_t(kind_), 4);
    writer.WriteBE(std::uint32_t(basePitch_), 4);
    // The velocities take one byte each and are read back unsigned, so the record can hold 0 to
    // 255.
    writer.WriteBE(std::uint32_t(begin_) & 0xFF, 1);
    writer.WriteBE(std::uint32_t(end_) & 0xFF, 1);
}

// The group gets the new range before it is invalidated, so whatever it works out afterwards uses
// the current velocities. The flush runs even when there is no group.
void CDynamicsChunkData::UpdateMidi() {
    if (group_) {
        group_->SetRange(begin_, end_);
        group_->Invalidate();
    }
    FlushMidi();
}

void CDynamicsChunkData::SetBeginVelocity(std::int32_t value) {
    begin_ = value;
    UpdateMidi();
}

void CDynamicsChunkData::SetEndVelocity(std::int32_t value) {
    end_ = value;
    UpdateMidi();
}

// The fields are not written here: the operation carries the new pair, and the step around it
// gives the change its undo name. CHairpinChunkData::Delete adds the same operation directly
// because it already has a step open.
void CDynamicsChunkData::ChangeBeginEndVelocity(CEditTransaction& transaction, std::int32_t begin,
                                                std::int32_t end) {
    transaction.Begin(kPropertiesName);
    transaction.Add(std::make_unique<COpDynamicsBeginEndVelocity>(this, begin, end));
    transaction.End();
}

void CDynamicsChunkData::CopyMembers(std::vector<CStemChunk*>& list) const {
    list.insert(list.end(), members_.begin(), members_.end());
}

// A slice is added once, even when several member chords stand in it or the list held it before
// the call. Chords without a slice are skipped, and new slices keep the order of the members.
void CDynamicsChunkData::CollectSpannedSlices(std::vector<CMeasureChunk*>& slices) const {
    for (CStemChunk* chord : members_) {
        CMeasureChunk* slice = chord->GetSlice();
        if (slice && std::find(slices.begin(), slices.end(), slice) == slices.end()) slices.push_back(slice);
    }
}

CChunk* CDynamicsChunkData::GetFirstMember() const { return members_.empty() ? nullptr : members_.front(); }

CChunk* CDynamicsChunkData::GetLastMember() const { return members_.empty() ? nullptr : members_.back(); }

// The cast lets null and members of another type fall through without effect.
void CDynamicsChunkData::DropMember(CChunk* member) {
    if (auto* chord = dynamic_cast<CStemChunk*>(member)) RemoveChord(chord);
}

// The list and the group are handed over together so that one call can keep both in step; the
// group pointer is null for a line without a MIDI partner.
void CDynamicsChunkData::AddChord(CStemChunk* chord) { AddGroupedChord(members_, group_.get(), chord); }

void CDynamicsChunkData::RemoveChord(CStemChunk* chord) { RemoveGroupedChord(members_, group_.get(), chord); }

// Loops over a copy because a chord that drops the line calls RemoveChord, which shrinks members_
// and would break a loop over the list itself.
void CDynamicsChunkData::ClearMembers() {
    for (CStemChunk* chord : std::vector<CStemChunk*>(members_)) {
        chord->RemoveDynamicsLine(this);
        RemoveChord(chord);  // a chord that did not list the line
    }
    if (group_) group_->ReleaseAll();
}

// Starts from an empty list, so chords that are no longer covered drop out. The line does not fill
// members_ here itself: each covered chord takes the line and calls AddChord. Covered durations
// that are not chords are passed over.
void CDynamicsChunkData::CollectMembers() {
    ClearMembers();
    for (CDurationChunk* duration : CoveredDurations(voice_))
        if (auto* chord = dynamic_cast<CStemChunk*>(duration)) chord->AddDynamicsLine(this);
}

// Refills the group from members_ and leaves the chords' own links alone. The release comes first
// so that notes from an earlier fill do not stay, and the group is invalidated only once it holds
// the new set.
void CDynamicsChunkData::RebuildMidiPartner() {
    if (!group_) return;
    group_->ReleaseAll();
    for (CStemChunk* chord : members_) group_->CollectNotes(*chord);
    group_->Invalidate();
}

void CDynamicsChunkData::HideMembers(bool hide) {
    for (CStemChunk* chord : members_) {
        if (hide)
            chord->Hide();
        else
            chord->Show();
    }
}

// Only the front of members_ is compared; a line without members answers false for every slice.
bool CDynamicsChunkData::IsFirstMemberIn(const CVerticalEventChunk* slice) const {
    return !members_.empty() && members_.front()->GetSlice() == slice;
}

bool CDynamicsChunkData::IsLastMemberIn(const CVerticalEventChunk* slice) const {
    return !members_.empty() && members_.back()->GetSlice() == slice;
}

// ---------------------------------------------------------------- crescendo text line

CCrescendoChunk::CCrescendoChunk(std::uint32_t id, CCrescendoChunkData* data)
    : CSelectingPiece(tags::kCrescendoPiece, id, data) {}

// Takes the piece off the line's list, so that pieces_ keeps no pointer to a deleted object.
CCrescendoChunk::~CCrescendoChunk() {
    if (CCrescendoChunkData* line = GetLine()) line->RemovePiece(this);
}

std::int32_t CCrescendoChunk::GetBasePitch() const {
    const CCrescendoChunkData* line = GetLine();
    return line ? line->GetBasePitch() : 0;
}

// In voice mode every tool is accepted. Otherwise the shared line rule decides, told whether the
// tool is one of the two that make this kind of line.
bool CCrescendoChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (mode & kModeVoice) return true;
    return ly::AcceptsLineTool(extra, mode, tool, tool == kToolCrescendo || tool == kToolDecrescendo);
}

// Only a line of kind crescendo gives the crescendo tool; a piece without a line reports the
// decrescendo one.
int CCrescendoChunk::GetToolId() const {
    const CCrescendoChunkData* line = GetLine();
    return line && line->GetKind() == CDynamicsChunkData::kCrescendo ? kToolCrescendo : kToolDecrescendo;
}

// The band reaches 256 below and 512 above the base pitch: for the default 0x8801000 that is
// 0x8800F00 to 0x8801200. The sums are made in 64 bits, so a base pitch near the int32 limits does
// not overflow.
void CCrescendoChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                    std::vector<std::int32_t>& list) {
    if (const CCrescendoChunkData* line = GetLine())
        AddBandRect(pool, x, unit, std::int64_t(line->GetBasePitch()) - 256,
                    std::int64_t(line->GetBasePitch()) + 512, list);
}

void CCrescendoChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (CCrescendoChunkData* line = GetLine()) AddLongPieceHandles(*this, *line, pool, list, rect);
}

void CCrescendoChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                           std::int32_t extra) {
    const CCrescendoChunkData* line = GetLine();
    if (!line) return;
    // The flag comes from the line and not from the piece, so selecting the line marks all its
    // pieces, on whichever rows they are.
    if (line->IsSelected()) flags |= 1;
    context.BeginChunk(flags, GetVoice(), 0);
    context.DrawCrescendoLine(
        rect.left, line->GetBasePitch(), line->GetKind() == CDynamicsChunkData::kCrescendo, flags,
        (flags & kGuideFlags) != 0, RunStart(rect), rect.left, rect.right, RunEnd(rect));
    context.EndChunk(1);
}

CCrescendoChunkData::CCrescendoChunkData(std::uint32_t id, int kind)
    : CDynamicsChunkData(tags::kCrescendoData, id, kind) {}

// The pieces go while this object is still a full CCrescendoChunkData, since a piece's destructor
// may call RemovePiece on it. The base destructor releases the chords afterwards.
CCrescendoChunkData::~CCrescendoChunkData() { DestroySymbolPieces(pieces_); }

// Only forgets the pointer; the piece is not deleted, and one that is not listed changes nothing.
void CCrescendoChunkData::RemovePiece(CCrescendoChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

// The layout has to follow the rebuild, because it works on the piece list that the first call has
// just remade.
void CCrescendoChunkData::RebuildPieces() {
    ly::RebuildPiecesBetweenMarkers<CCrescendoChunk>(*this, pieces_);
    CollectMembers();
    LayOutPieces();
}

// The layout helper takes base-class pointers, so the list is copied with each pointer converted;
// pieces_ itself stays as it is.
void CCrescendoChunkData::LayOutPieces() {
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    ly::LayOutPieceList(pieces, GetStartAnchor(), GetEndAnchor(), true, true);
}

// The two tags say which type of marker belongs at the start and which at the end.
void CCrescendoChunkData::AttachEnd(CLongChunkEnd* marker) {
    AttachOwnEnd(marker, tags::kCrescendoStart, tags::kCrescendoEnd);
}

void CCrescendoChunkData::DetachEnd(CLongChunkEnd* marker) { DetachOwnEnd(marker); }

bool CCrescendoChunkData::Delete(CEditTransaction& transaction) {
    // The velocities come back with an undone deletion too, as the hairpin's do.
    return DeleteLongSymbol(transaction, *this, DeleteName(), [&] {
        // The voice goes back to -1 and the line is shown again. Base pitch and velocities are set
        // to the values they already have: this changes nothing now, but puts them on record for
        // an undo.
        ChangeVoice(transaction, -1);
        Hide(transaction, false);
        ChangeBasePitch(transaction, basePitch_);
        transaction.Add(std::make_unique<COpDynamicsBeginEndVelocity>(this, begin_, end_));
    });
}

void CCrescendoChunkData::CollectPieces(ObjectList& list) const {
    for (CCrescendoChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CCrescendoChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CCrescendoChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

// Any dynamics line can be the source, so a hairpin can pass its height, voice and velocities to a
// text line; other symbols change nothing. The kind is not copied.
void CCrescendoChunkData::CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) {
    auto* source = dynamic_cast<CDynamicsChunkData*>(&other);
    if (!source) return;
    ChangeBasePitch(transaction, source->GetBasePitch());
    ChangeVoice(transaction, source->GetVoice());
    transaction.Add(std::make_unique<COpDynamicsBeginEndVelocity>(this, source->GetBeginVelocity(),
                                                                  source->GetEndVelocity()));
}

// ---------------------------------------------------------------- hairpin

CHarpinChunk::CHarpinChunk(std::uint32_t id, CHairpinChunkData* data)
    : CSelectingPiece(tags::kHairpinPiece, id, data) {}

CHarpinChunk::~CHarpinChunk() {
    if (CHairpinChunkData* hairpin = GetHairpin()) hairpin->RemovePiece(this);
}

std::int32_t CHarpinChunk::GetBasePitch() const {
    const CHairpinChunkData* hairpin = GetHairpin();
    return hairpin ? hairpin->GetBasePitch() : 0;
}

bool CHarpinChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (mode & kModeVoice) return true;
    return ly::AcceptsLineTool(extra, mode, tool, tool == kToolCrescendo || tool == kToolDecrescendo);
}

// The reverse of the text line's default: only a decrescendo gives the decrescendo tool, and a
// piece without a hairpin reports the crescendo one.
int CHarpinChunk::GetToolId() const {
    const CHairpinChunkData* hairpin = GetHairpin();
    return hairpin && hairpin->GetKind() == CDynamicsChunkData::kDecrescendo ? kToolDecrescendo
                                                                             : kToolCrescendo;
}

// The band has the height of the open end over the whole piece, even near the point. With the
// default base pitch 0x8801300 and opening 512 it spans 0x8801100 to 0x8801500.
void CHarpinChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                 std::vector<std::int32_t>& list) {
    if (const CHairpinChunkData* hairpin = GetHairpin()) {
        const std::int64_t base = hairpin->GetBasePitch();
        AddBandRect(pool, x, unit, base + hairpin->GetOpening(), base - hairpin->GetOpening(), list);
    }
}

// The first piece carries the handles of the start and the last piece those of the end. A hairpin
// in one piece therefore gets all three, and pieces in between get none.
void CHarpinChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    const CHairpinChunkData* hairpin = GetHairpin();
    if (!hairpin) return;
    const std::int32_t unit = rect.GetLineStaffExtent();
    const std::int64_t base = hairpin->GetBasePitch();
    const std::int32_t upper = ClampToInt32(base + hairpin->GetOpening());
    const std::int32_t lower = ClampToInt32(base - hairpin->GetOpening());
    auto handle = [&](bool atEnd, std::int32_t y, int side) {
        const std::int32_t i = pool.Take();
        LayoutRecord& r = pool[i];
        r.Set(atEnd ? rect.right : rect.left, y, ly::kHandleJumpOrSlur, this, side);
        // Keeps the end extension with the handle so that DragTo can take it off again: a unit of
        // 800 gives 800 * 9 / 8 = 900. Start handles carry 0.
        r.word1 = atEnd ? hairpin->GetEndExtension(unit) : 0;
        r.flags = ly::kHandleRowRelative;
        list.push_back(i);
    };
    // The point moves the marker and the height; each line of the open end moves the marker and
    // the opening.
    const int upperSide = kSideOpening | 16, lowerSide = kSideOpening | 32;
    // A crescendo has its point at the start and is open at the end; a decrescendo is the mirror
    // image. The side bits tell DragTo what to change: a point at the start is 1 + 4 = 5, and the
    // open lines at the end are 2 + 8 + 16 = 26 and 2 + 8 + 32 = 42. Bits 16 and 32 only tell the
    // two lines apart; DragTo does not test them.
    if (hairpin->GetKind() == CDynamicsChunkData::kCrescendo) {
        if (IsFirstPiece()) handle(false, hairpin->GetBasePitch(), kSideStart | kSideBasePitch);
        if (IsLastPiece()) {
            handle(true, upper, kSideEnd | upperSide);
            handle(true, lower, kSideEnd | lowerSide);
        }
    } else {
        if (IsFirstPiece()) {
            handle(false, upper, kSideStart | upperSide);
            handle(false, lower, kSideStart | lowerSide);
        }
        if (IsLastPiece()) handle(true, hairpin->GetBasePitch(), kSideEnd | kSideBasePitch);
    }
}

// One drag can make two edits: the vertical value changes the opening or the base pitch, and the
// horizontal one moves a marker. The side bits that AddToLayout stored in the record choose which.
void CHarpinChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                          CEditTransaction& transaction) {
    LayoutRecord* record = drag.record;
    CHairpinChunkData* hairpin = GetHairpin();
    if (!hairpin || !record) return;
    const int side = record->side;
    if (side & kSideOpening) {
        // The opening is the distance from the base pitch, so dragging a line across the base does
        // not turn the wedge inside out. A value 300 below the base gives 300; one 50 above it is
        // raised to the minimum of 128.
        const std::int64_t opening = std::llabs(std::int64_t(value) - hairpin->GetBasePitch());
        hairpin->ChangeProperty0(
            transaction, ClampToInt32(std::max<std::int64_t>(opening, CHairpinChunkData::kMinOpening)));
    }
    if (side & kSideBasePitch) hairpin->ChangeBasePitch(transaction, value);
    CMeasureChunk* anchor = nullptr;
    if (side & kSideEnd)
        anchor = hairpin->GetEndAnchor();
    else if (side & kSideStart)
        anchor = hairpin->GetStartAnchor();
    // Taking off word1 turns the handle's x back into the marker's: an end handle dropped at 5000
    // with an extension of 900 puts the marker at 4100. Without a marker or a row the move is left
    // out, but a height or opening changed above stays.
    if (auto* marker = dynamic_cast<CLongChunkEnd*>(anchor); marker && record->row)
        marker->MoveToRowX(ClampToInt32(std::int64_t(x) - record->word1), *record->row, transaction);
}

void CHarpinChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    const CHairpinChunkData* hairpin = GetHairpin();
    if (!hairpin) return;
    if (hairpin->IsSelected()) flags |= 1;
    context.BeginChunk(flags, GetVoice(), 0);
    const std::int64_t base = hairpin->GetBasePitch();
    // The heights are those of the open end, equally far from the base pitch. The ends of the run
    // go along with the piece's own edges, as a piece may show just part of the wedge.
    context.DrawHairpin(RunStart(rect), rect.left, rect.right, RunEnd(rect),
                        hairpin->GetKind() == CDynamicsChunkData::kCrescendo,
                        ClampToInt32(base + hairpin->GetOpening()),
                        ClampToInt32(base - hairpin->GetOpening()));
    context.EndChunk(1);
}

CHairpinChunkData::CHairpinChunkData(std::uint32_t id, int kind)
    : CDynamicsChunkData(tags::kHairpinData, id, kind) {
    // Replaces the base class default of 0x8801000, which places a hairpin 0x300, or 768 units,
    // higher than a text line.
    basePitch_ = kHairpinBasePitch;
}

CHairpinChunkData::~CHairpinChunkData() { DestroySymbolPieces(pieces_); }

// The opening stands after the shared fields in the record, so the base class must read first, in
// step with SaveBody.
void CHairpinChunkData::LoadBody(RecordReader& reader) {
    CDynamicsChunkData::LoadBody(reader);
    opening_ = reader.ReadS32();
}

void CHairpinChunkData::SaveBody(RecordWriter& writer) {
    CDynamicsChunkData::SaveBody(writer);
    writer.WriteBE(std::uint32_t(opening_), 4);
}

void CHairpinChunkData::RemovePiece(CHarpinChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

void CHairpinChunkData::RebuildPieces() {
    ly::RebuildPiecesBetweenMarkers<CHarpinChunk>(*this, pieces_);
    CollectMembers();
    LayOutPieces();
}

// The length is held between 1 and the int32 maximum, so a layout that comes out as zero still
// leaves 1 in totalLength_.
void CHairpinChunkData::LayOutPieces() {
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    const std::int64_t total = ly::LayOutPieceList(pieces, GetStartAnchor(), GetEndAnchor(), true, true);
    totalLength_ = ClampToInt32(std::max<std::int64_t>(1, total));
}

void CHairpinChunkData::AttachEnd(CLongChunkEnd* marker) {
    AttachOwnEnd(marker, tags::kHairpinStart, tags::kHairpinEnd);
}

void CHairpinChunkData::DetachEnd(CLongChunkEnd* marker) { DetachOwnEnd(marker); }

// With an undo list, markers and hairpin go through operations that can be undone. Without one
// they are removed directly, and the hairpin is destroyed before the step ends; from there on only
// locals and the transaction may be used, which is why the undo state is read at the top.
bool CHairpinChunkData::Delete(CEditTransaction& transaction) {
    const bool undo = transaction.HasUndoList();
    bool result = true;
    transaction.Begin(DeleteName());
    ChangeVoice(transaction, -1);
    Hide(transaction, false);
    // Both anchors are fetched before the first pass, so removing the start marker cannot affect
    // which end marker is visited.
    for (CMeasureChunk* anchor : {GetStartAnchor(), GetEndAnchor()}) {
        auto* marker = dynamic_cast<CLongChunkEnd*>(anchor);
        if (!marker) continue;
        // Without an undo list, a marker that stands in a measure is detached through that
        // measure, and one that stands in none is deleted here.
        if (undo) {
            transaction.Add(std::make_unique<COpLongChunkEndDel>(marker));
        } else if (CMeasure* measure = marker->GetMeasure()) {
            marker->DetachFromMeasure(measure, true, nullptr);
        } else {
            delete marker;
        }
    }
    if (undo) {
        // Rewrites the present velocities, base pitch and opening so that the undo list holds
        // them. This has to come before the operation that removes the hairpin.
        transaction.Add(std::make_unique<COpDynamicsBeginEndVelocity>(this, begin_, end_));
        ChangeBasePitch(transaction, basePitch_);
        ChangeProperty0(transaction, opening_);
        Hide(transaction, false);
        // Only this last operation decides the result; without an undo list the method reports
        // true.
        result = transaction.Add(std::make_unique<COpLongChunkDel>(this));
    } else {
        DestroyLongChunkData(this);
    }
    transaction.End();
    return undo ? result : true;
}

void CHairpinChunkData::CollectPieces(ObjectList& list) const {
    for (CHarpinChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CHairpinChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CHairpinChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

void CHairpinChunkData::CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) {
    auto* source = dynamic_cast<CDynamicsChunkData*>(&other);
    if (!source) return;
    ChangeBasePitch(transaction, source->GetBasePitch());
    // A source without this property leaves the hairpin's own opening as it was.
    if (source->HasProperty0()) ChangeProperty0(transaction, source->GetProperty0());
    ChangeVoice(transaction, source->GetVoice());
    transaction.Add(std::make_unique<COpDynamicsBeginEndVelocity>(this, source->GetBeginVelocity(),
                                                                  source->GetEndVelocity()));
}

// ---------------------------------------------------------------- creation

CCrescendoChunkData* CreateCrescendoLine(CEditTransaction& transaction, CMeasure* start,
                                         std::int32_t startPosition, CMeasure* end, std::int32_t endPosition,
                                         int kind) {
    // The cast passes a null result on and also gives null for a symbol of another type, so
    // callers have one failure case to test.
    return dynamic_cast<CCrescendoChunkData*>(
        CreateMarkedSymbol(transaction, tags::kCrescendoData, kind, start, startPosition, end, endPosition));
}

CHairpinChunkData* CreateHairpin(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                                 CMeasure* end, std::int32_t endPosition, int kind) {
    return dynamic_cast<CHairpinChunkData*>(
        CreateMarkedSymbol(transaction, tags::kHairpinData, kind, start, startPosition, end, endPosition));
}
