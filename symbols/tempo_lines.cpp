/*
 * Keeps a tempo change line over a range of slices, together with the performance group that plays
 * it and the pieces that show it. The line holds the begin and end values, the base pitch and the
 * member slices; pieces store none of these and ask the line when they are drawn or hit. Adding or
 * removing a slice hands its chords to the group or takes them back. The group can be null, and
 * the line then still keeps its members and values. After a change of extent, RebuildPieces makes
 * the pieces, collects the slices and lays the pieces out, in that order.
 */
#include "symbols/tempo_lines.h"

#include <algorithm>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "midi/model/midipart.h"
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

namespace {

using ly::ClampToInt32;

// The chords in the four voice slots of SLICE.
template <class Visit>
void ForEachChord(const CVerticalEventChunk& slice, Visit visit) {
    // Empty slots and voices that are not chords fail the cast and are skipped.
    for (int slot = 0; slot < CVerticalEventChunk::kSlots; ++slot)
        if (auto* chord = dynamic_cast<CStemChunk*>(slice.GetVoiceChunk(slot))) visit(*chord);
}

// The MIDI column of the bar holding SLICE, or null.
CMidiSystem* MidiColumnOf(const CVerticalEventChunk* slice) {
    // Any missing link on the way, a null slice included, gives null, so callers need to test only
    // the result.
    const CMeasure* measure = slice ? slice->GetMeasure() : nullptr;
    const ly::IMeasureBar* bar = measure ? measure->GetBar() : nullptr;
    return bar ? dynamic_cast<CMidiSystem*>(bar->GetMidiSystem()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- tempo line

CTempoChunkData::CTempoChunkData(TypeTag tag, std::uint32_t id) : CLongChunkData(tag, id) {
    // Without a score performance the group stays null. The values are not known yet at this
    // point; the derived constructor passes the range on later.
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        group_ = performance->CreateSpanGroup(ly::PerformanceGroupKind::kAccelerando, -1, *this);
}

CTempoChunkData::~CTempoChunkData() {
    // The members go first, while the group still exists to release their notes and the slices can
    // still drop the line.
    ClearMembers();
    group_.reset();
}

void CTempoChunkData::LoadBody(RecordReader& reader) {
    // The base pitch comes right after the base class's part and before that of the derived class.
    // SaveBody writes in the same order, and the two must change together.
    CLongChunkData::LoadBody(reader);
    basePitch_ = reader.ReadS32();
}

void CTempoChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    writer.WriteBE(std::uint32_t(basePitch_), 4);
}

void CTempoChunkData::UpdateMidi() {
    if (group_) {
        // The range is set before the group is invalidated, so the group has the new values by
        // then. The flush happens even without a group.
        group_->SetRange(begin_, end_);
        group_->Invalidate();
    }
    FlushMidi();
}

void CTempoChunkData::SetBeginValue(std::int32_t value) {
    // Takes effect at once and outside any transaction; ChangeBeginEndValues is the way through
    // one.
    begin_ = value;
    UpdateMidi();
}

void CTempoChunkData::SetEndValue(std::int32_t value) {
    end_ = value;
    UpdateMidi();
}

void CTempoChunkData::ChangeBeginEndValues(CEditTransaction& transaction, std::int32_t begin,
                                           std::int32_t end) {
    transaction.Begin(CAccelerandoChunkData::kPropertiesName);
    // One operation carries both values, so they change together in a single named step.
    transaction.Add(std::make_unique<COpAccelBeginEndValues>(this, begin, end));
    transaction.End();
}

void CTempoChunkData::CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) {
    // Other kinds of long symbol are ignored. The operations are added without Begin or End here,
    // so the caller frames the transaction. The line's kind is not copied.
    auto* source = dynamic_cast<CTempoChunkData*>(&other);
    if (!source) return;
    ChangeBasePitch(transaction, source->GetBasePitch());
    transaction.Add(
        std::make_unique<COpAccelBeginEndValues>(this, source->GetBeginValue(), source->GetEndValue()));
}

void CTempoChunkData::CollectSpannedSlices(std::vector<CMeasureChunk*>& slices) const {
    slices.insert(slices.end(), members_.begin(), members_.end());
}

CChunk* CTempoChunkData::GetFirstMember() const { return GetFirstSlice(); }

CChunk* CTempoChunkData::GetLastMember() const { return GetLastSlice(); }

void CTempoChunkData::DropMember(CChunk* member) {
    // Members are slices, so any other chunk is ignored.
    if (auto* slice = dynamic_cast<CVerticalEventChunk*>(member)) RemoveSlice(slice);
}

void CTempoChunkData::AddSlice(CVerticalEventChunk* slice) {
    if (!slice) return;
    // The slice is listed even without a group. There is no test for duplicates: a slice added
    // twice is listed twice, and RemoveSlice takes out one entry per call.
    members_.push_back(slice);
    if (!group_) return;
    ForEachChord(*slice, [&](CStemChunk& chord) { group_->CollectNotes(chord); });
    group_->Invalidate();
}

void CTempoChunkData::RemoveSlice(CVerticalEventChunk* slice) {
    auto at = std::find(members_.begin(), members_.end(), slice);
    // A slice that is not a member leaves the group untouched, so a second removal does no harm.
    // ClearMembers depends on this.
    if (at == members_.end()) return;
    members_.erase(at);
    if (!group_) return;
    ForEachChord(*slice, [&](CStemChunk& chord) { group_->ReleaseNotes(chord); });
    group_->Invalidate();
}

void CTempoChunkData::ClearMembers() {
    // Runs over a copy, because RemoveSlice erases from members_ during the loop.
    for (CVerticalEventChunk* slice : std::vector<CVerticalEventChunk*>(members_)) {
        slice->RemoveTempoLine(this);
        RemoveSlice(slice);  // a slice that did not list the line
    }
    if (group_) group_->ReleaseAll();
}

void CTempoChunkData::CollectSlices() {
    ClearMembers();
    // The line is added through the slice, as the counterpart of RemoveTempoLine in ClearMembers.
    // Clearing first keeps slices that are no longer covered from staying members.
    for (CVerticalEventChunk* slice : CoveredSlices()) slice->AddTempoLine(this);
}

void CTempoChunkData::RebuildMidiPartner() {
    if (!group_) return;
    // Collects the notes anew from the present members, for use when chords have changed but the
    // covered slices have not.
    group_->ReleaseAll();
    for (CVerticalEventChunk* slice : members_)
        ForEachChord(*slice, [&](CStemChunk& chord) { group_->CollectNotes(chord); });
    group_->Invalidate();
}

void CTempoChunkData::HideMembers(bool hide) {
    for (CVerticalEventChunk* slice : members_) {
        if (hide)
            slice->Hide();
        else
            slice->Show();
    }
}

std::int32_t CTempoChunkData::GetStartTick() const {
    const CVerticalEventChunk* slice = GetFirstSlice();
    const CMidiSystem* column = MidiColumnOf(slice);
    // No column also covers the case of no first slice, so the slice can be used below.
    if (!column) return 0;
    // The column's start plus the slice's place within it: 1920 and 480 ticks give 2400. The sum
    // is made in 64 bits and then clamped.
    return ClampToInt32(std::int64_t(column->GetStartTick()) +
                        column->ScoreTimeToTicks(slice->GetStartTime()));
}

std::int32_t CTempoChunkData::GetEndTick() const {
    const CVerticalEventChunk* slice = GetLastSlice();
    const CMidiSystem* column = MidiColumnOf(slice);
    if (!column) return 0;
    // The longest duration in the last slice is added, so the line ends when that slice has
    // sounded: 1920 + 480 + 960 = 3360. The flag passed for it is false.
    return ClampToInt32(std::int64_t(column->GetStartTick()) +
                        column->ScoreTimeToTicks(slice->GetLongestDuration(false)) +
                        column->ScoreTimeToTicks(slice->GetStartTime()));
}

// ---------------------------------------------------------------- accelerando piece

namespace {

// Guides on: the extender lines are drawn.
constexpr std::uint32_t kGuideFlags = 0x3000;

// The edit-mode bits that the tempo and dynamics lines answer.
constexpr std::uint32_t kModeInsert = 0x10;
constexpr std::uint32_t kModeDelete = 0x40;
constexpr std::uint32_t kModeSelect = 0x100;
constexpr std::uint32_t kModeInsertNoTool = 0x10000;
constexpr std::uint32_t kModeProperties = 0x100000;

}  // namespace

bool ly::AcceptsLineTool(std::uint32_t extra, std::uint32_t mode, int tool, bool ownTool) {
    // The tests run from the widest to the narrowest. Bit 0 of EXTRA accepts in every mode; delete
    // mode wants no tool or one of the line's own; select and properties modes take any tool.
    if (extra & 1) return true;
    if ((mode & kModeDelete) && (tool == 0 || ownTool)) return true;
    if (mode & (kModeSelect | kModeProperties)) return true;
    // Insert mode needs both of its bits and no tool: 0x10010 with tool 0 is accepted, 0x10 alone
    // is not.
    return (mode & kModeInsert) && (mode & kModeInsertNoTool) && tool == 0;
}

CAccelerandoChunk::CAccelerandoChunk(std::uint32_t id, CAccelerandoChunkData* data)
    : CSelectingPiece(tags::kAccelerandoPiece, id, data) {}

CAccelerandoChunk::~CAccelerandoChunk() {
    // The piece takes itself off the line's list, which would otherwise keep a pointer to a
    // destroyed piece.
    if (CAccelerandoChunkData* line = GetLine()) line->RemovePiece(this);
}

std::int32_t CAccelerandoChunk::GetBasePitch() const {
    const CAccelerandoChunkData* line = GetLine();
    return line ? line->GetBasePitch() : 0;
}

bool CAccelerandoChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // Each of the three tools answers for every kind of line; the line's own kind is not looked
    // at.
    const bool own = tool == CAccelerandoChunkData::kToolAccelerando ||
                     tool == CAccelerandoChunkData::kToolRitenuto ||
                     tool == CAccelerandoChunkData::kToolDecelerando;
    return ly::AcceptsLineTool(extra, mode, tool, own);
}

int CAccelerandoChunk::GetToolId() const {
    const CAccelerandoChunkData* line = GetLine();
    const int kind = line ? line->GetKind() : 0;
    if (kind == CAccelerandoChunkData::kDecelerando) return CAccelerandoChunkData::kToolDecelerando;
    if (kind == CAccelerandoChunkData::kRitenuto) return CAccelerandoChunkData::kToolRitenuto;
    // Also the answer for a piece without a line and for an unknown kind, which LoadBody can leave
    // in place.
    return CAccelerandoChunkData::kToolAccelerando;
}

void CAccelerandoChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                      std::vector<std::int32_t>& list) {
    if (const CAccelerandoChunkData* line = GetLine())
        AddBandRect(pool, x, unit, std::int64_t(line->GetBasePitch()) - 256,
                    std::int64_t(line->GetBasePitch()) + 512, list);
}

void CAccelerandoChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (CAccelerandoChunkData* line = GetLine()) AddLongPieceHandles(*this, *line, pool, list, rect);
}

void CAccelerandoChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags,
                             std::int32_t extra) {
    const CAccelerandoChunkData* line = GetLine();
    if (!line) return;
    // Selection belongs to the line, so all its pieces show it together. The bit must be set
    // before BeginChunk and the line drawing receive the flags.
    if (line->IsSelected()) flags |= 1;
    context.BeginChunk(flags, GetVoice(), 0);
    // Each piece passes its own edges along with the ends of the whole run it belongs to. Either
    // of the two guide bits is enough to turn the guides on.
    context.DrawTempoChangeLine(rect.left, line->GetBasePitch(), line->GetKind(), flags,
                                (flags & kGuideFlags) != 0, RunStart(rect), rect.left, rect.right,
                                RunEnd(rect));
    context.EndChunk(1);
}

// ---------------------------------------------------------------- accelerando line

CAccelerandoChunkData::CAccelerandoChunkData(std::uint32_t id, int kind)
    : CTempoChunkData(tags::kAccelerandoData, id), kind_(kind) {
    // Start and end come from the program settings, with 100 to 150 as the fallback for an
    // accelerando and 100 to 35 for the two slowing kinds.
    switch (kind) {
        case kAccelerando:
            begin_ = ly::ProgramSettingIntOr(1047, 100);
            end_ = ly::ProgramSettingIntOr(1048, 150);
            break;
        case kDecelerando:
            begin_ = ly::ProgramSettingIntOr(1049, 100);
            end_ = ly::ProgramSettingIntOr(1050, 35);
            break;
        case kRitenuto:
            begin_ = ly::ProgramSettingIntOr(1051, 100);
            end_ = ly::ProgramSettingIntOr(1052, 35);
            break;
        default:
            // An unknown kind becomes an accelerando with fixed values and does not consult the
            // settings.
            kind_ = kAccelerando;
            begin_ = 100;
            end_ = 150;
            break;
    }
    // The base constructor made the group before these values were set, so it gets them here.
    if (group_) group_->SetRange(begin_, end_);
}

CAccelerandoChunkData::~CAccelerandoChunkData() { DestroySymbolPieces(pieces_); }

void CAccelerandoChunkData::LoadBody(RecordReader& reader) {
    CTempoChunkData::LoadBody(reader);
    // A kind read from a file is kept as it is.
    kind_ = reader.ReadU16();
    // The values are read as unsigned 16-bit numbers and replace the defaults from the
    // constructor. The group must be told, as it still holds the old range.
    begin_ = reader.ReadU16();
    end_ = reader.ReadU16();
    if (group_) group_->SetRange(begin_, end_);
}

void CAccelerandoChunkData::SaveBody(RecordWriter& writer) {
    CTempoChunkData::SaveBody(writer);
    // Only the low 16 bits are kept, so 65537 would come back as 1.
    writer.WriteBE(std::uint32_t(kind_) & 0xFFFF, 2);
    writer.WriteBE(std::uint32_t(begin_) & 0xFFFF, 2);
    writer.WriteBE(std::uint32_t(end_) & 0xFFFF, 2);
}

void CAccelerandoChunkData::RemovePiece(CAccelerandoChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

void CAccelerandoChunkData::RebuildPieces() {
    // The order matters: the layout needs the new pieces, so it comes last.
    ly::RebuildPiecesBetweenMarkers<CAccelerandoChunk>(*this, pieces_);
    CollectSlices();
    LayOutPieces();
}

void CAccelerandoChunkData::LayOutPieces() {
    // The layout function works on base class pointers, and a vector of derived pointers does not
    // convert to one, hence the copy.
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    ly::LayOutPieceList(pieces, GetStartAnchor(), GetEndAnchor(), true, true);
}

void CAccelerandoChunkData::AttachEnd(CLongChunkEnd* marker) {
    AttachOwnEnd(marker, tags::kAccelerandoStart, tags::kAccelerandoEnd);
}

void CAccelerandoChunkData::DetachEnd(CLongChunkEnd* marker) { DetachOwnEnd(marker); }

bool CAccelerandoChunkData::Delete(CEditTransaction& transaction) {
    // Ritenuto and decelerando share one name for the deletion.
    const std::int32_t name = kind_ == kAccelerando ? kDeleteAccelerandoName : kDeleteDecelerandoName;
    return DeleteLongSymbol(transaction, *this, name, [&] {
        // The values passed on are the line's present ones, not new ones, and all three steps go
        // into the same transaction as the deletion.
        transaction.Add(std::make_unique<COpAccelBeginEndValues>(this, begin_, end_));
        ChangeBasePitch(transaction, basePitch_);
        Hide(transaction, false);
    });
}

void CAccelerandoChunkData::CollectPieces(ObjectList& list) const {
    // Appends to the list and leaves what it already holds.
    for (CAccelerandoChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CAccelerandoChunkData::GetFirstPiece() const {
    return pieces_.empty() ? nullptr : pieces_.front();
}

CLongChunk* CAccelerandoChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

// ---------------------------------------------------------------- creation

CAccelerandoChunkData* CreateAccelerandoLine(CEditTransaction& transaction, CMeasure* start,
                                             std::int32_t startPosition, CMeasure* end,
                                             std::int32_t endPosition, int kind) {
    // The kind travels to the general creation routine as a plain number. The result is null if
    // that routine returns nothing or a symbol of another type.
    return dynamic_cast<CAccelerandoChunkData*>(CreateMarkedSymbol(transaction, tags::kAccelerandoData, kind,
                                                                   start, startPosition, end, endPosition));
}
