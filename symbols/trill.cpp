/*
 * Keeps a trill between two markers: its drawn pieces, the chords it covers and the performance
 * group that plays them. RebuildPieces is the main path; it makes the pieces, gathers the chords
 * again and then measures the layout. Membership is kept on both sides: the trill tells a chord to
 * take or leave it, the chord calls back AddChord or RemoveChord, and these pass the notes to the
 * group. Pieces take pitch, voice, accidental and selection from the shared trill. User changes
 * are recorded as operations, while the plain setters act at once.
 */
#include "symbols/trill.h"

#include <algorithm>
#include <cstdlib>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/performance_seams.h"
#include "score/score.h"
#include "score/staff.h"
#include "symbols/long_ops.h"
#include "symbols/note.h"
#include "symbols/stem.h"
#include "symbols/trill_ops.h"

namespace {

using ly::ClampToInt32;

// Edit-mode bits the trill answers to.
constexpr std::uint32_t kModeInsert = 0x10;
constexpr std::uint32_t kModeDelete = 0x40;
constexpr std::uint32_t kModeSelect = 0x100;
constexpr std::uint32_t kModeVoice = 0x400;
constexpr std::uint32_t kModeInsertPlain = 0x10000;
constexpr std::uint32_t kModeProperties = 0x100000;
constexpr int kSharpTool = 16416;
constexpr int kFlatTool = 16418;
constexpr int kNaturalTool = 16420;
// One step: the hit rectangle reaches this far above and below the line.
constexpr std::int32_t kStep = 256;

bool IsAccidentalTool(int tool) { return tool == kSharpTool || tool == kFlatTool || tool == kNaturalTool; }

}  // namespace

// ---------------------------------------------------------------- piece

CTrillChunk::CTrillChunk(std::uint32_t id, CTrillChunkData* data)
    : CSelectingPiece(tags::kTrillPiece, id, data) {}

// Leaves the trill's list, so that pieces_ holds no pointer to a destroyed piece.
CTrillChunk::~CTrillChunk() {
    if (CTrillChunkData* trill = GetTrill()) trill->RemovePiece(this);
}

std::int32_t CTrillChunk::GetBasePitch() const {
    const CTrillChunkData* trill = GetTrill();
    return trill ? trill->GetBasePitch() : 0;
}

// The tests run from the widest permission to the narrowest, and one hit is enough. Select, voice
// and properties modes take any tool. Insert mode takes an accidental, but no tool at all only
// when the plain bit is set too: with tool 0, mode 0x10 is refused and mode 0x10010 is accepted.
bool CTrillChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (extra & ly::kToolForce) return true;
    if ((mode & kModeInsert) && IsAccidentalTool(tool)) return true;
    if ((mode & kModeDelete) && (tool == 0 || tool == kTrillTool || IsAccidentalTool(tool))) return true;
    if (mode & (kModeSelect | kModeVoice | kModeProperties)) return true;
    return (mode & kModeInsert) && (mode & kModeInsertPlain) && tool == 0;
}

// The band follows the trill's base pitch and is two steps high. The default 0x8801000 gives
// 0x8801100 and 0x8800F00. The sums are made in 64 bits, so a pitch near the end of its range does
// not overflow.
void CTrillChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                std::vector<std::int32_t>& list) {
    if (const CTrillChunkData* trill = GetTrill())
        AddBandRect(pool, x, unit, std::int64_t(trill->GetBasePitch()) + kStep,
                    std::int64_t(trill->GetBasePitch()) - kStep, list);
}

void CTrillChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (CTrillChunkData* trill = GetTrill()) AddLongPieceHandles(*this, *trill, pool, list, rect);
}

void CTrillChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    const CTrillChunkData* trill = GetTrill();
    if (!trill) return;
    // Selection belongs to the trill, so all its pieces take the selected colour together.
    if (trill->IsSelected()) flags |= ly::kColourSelected;
    context.BeginChunk(flags, trill->GetVoice(), 0);
    // The ends of the whole run go along with the piece's own left and right, and the first piece
    // is told apart because the sign stands only at the start.
    context.DrawTrillLine(IsFirstPiece(), RunStart(rect), rect.left, rect.right, RunEnd(rect),
                          trill->GetBasePitch(), trill->GetAccidental());
    context.EndChunk(1);
}

void CTrillChunk::ChangeAccidental(CEditTransaction& transaction, int accidental) {
    if (CTrillChunkData* trill = GetTrill()) trill->ChangeAccidental(transaction, accidental);
}

// ---------------------------------------------------------------- logical object

CTrillChunkData::CTrillChunkData(std::uint32_t id)
    : CLongChunkData(tags::kTrillData, id), value_(ly::ProgramSettingIntOr(kValueSetting, kDefaultValue)) {
    // With no performance service the trill has no group, and the methods that feed it skip that
    // part.
    if (ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance())
        group_ = performance->CreateSpanGroup(ly::PerformanceGroupKind::kTrill, -1, *this);
}

// The chords let go first, while the group still exists to release their notes. The pieces follow
// while pieces_ is alive, because their destructor calls RemovePiece.
CTrillChunkData::~CTrillChunkData() {
    ClearChords();
    DestroySymbolPieces(pieces_);
    group_.reset();
}

// Fields that an older file lacks keep their starting values. Version 519 holds just the value,
// version 525 the value and the accidental, and from 529 on the voice comes first and the base
// pitch last.
void CTrillChunkData::LoadBody(RecordReader& reader) {
    CLongChunkData::LoadBody(reader);
    const std::uint16_t version = reader.GetHeaderVersion();
    // The byte is read as signed, so 0xFF comes back as voice -1.
    if (version >= kFirstVersionWithVoice) voice_ = std::int8_t(reader.ReadU8());
    value_ = reader.ReadU16();
    if (version >= kFirstVersionWithAccidental) accidental_ = reader.ReadU8();
    if (version >= kFirstVersionWithVoice) basePitch_ = reader.ReadS32();
}

// Writes the full layout, 8 bytes after the base part, whatever version the trill was loaded from.
// The header must therefore carry version 529 or later for LoadBody to read it back.
void CTrillChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    writer.WriteBE(std::uint32_t(voice_) & 0xFF, 1);
    writer.WriteBE(std::uint32_t(value_) & 0xFFFF, 2);
    writer.WriteBE(accidental_, 1);
    writer.WriteBE(std::uint32_t(basePitch_), 4);
}

void CTrillChunkData::RemovePiece(CTrillChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

// The layout comes last because it measures the pieces just made. The chords are gathered again
// here since the markers may now cover others.
void CTrillChunkData::RebuildPieces() {
    ly::RebuildPiecesBetweenMarkers<CTrillChunk>(*this, pieces_);
    CollectMembers();
    LayOutPieces();
}

// Without pieces the old length stays. Otherwise it is at least 1, so a total of 0 is stored as 1.
void CTrillChunkData::LayOutPieces() {
    if (pieces_.empty()) return;
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    const std::int64_t total = ly::LayOutPieceList(pieces, GetStartAnchor(), GetEndAnchor(), true, true);
    totalLength_ = ClampToInt32(std::max<std::int64_t>(1, total));
}

void CTrillChunkData::AttachEnd(CLongChunkEnd* marker) {
    AttachOwnEnd(marker, tags::kTrillStart, tags::kTrillEnd);
}

void CTrillChunkData::DetachEnd(CLongChunkEnd* marker) { DetachOwnEnd(marker); }

// Accidental, voice and base pitch go back to what a new trill starts with before it is deleted.
// Undo can then recreate a plain trill and restore the user's settings by reversing these steps.
bool CTrillChunkData::Delete(CEditTransaction& transaction) {
    return DeleteLongSymbol(transaction, *this, kDeleteName, [&] {
        ChangeAccidental(transaction, 0);
        ChangeVoice(transaction, -1);
        Hide(transaction, false);
        ChangeBasePitch(transaction, kDefaultBasePitch);
        // The value is set to itself: nothing changes now, but the operation carries the value
        // along with the deletion.
        transaction.Add(std::make_unique<COpTrillChangeValue>(this, value_));
    });
}

void CTrillChunkData::CollectPieces(ObjectList& list) const {
    for (CTrillChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CTrillChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CTrillChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

// The extension is nine eighths of the unit, cut to a whole number: 800 gives 900 and 100 gives
// 112. The product is made in 64 bits to leave room for the factor 9.
std::int32_t CTrillChunkData::GetEndExtension(std::int32_t unit) const {
    return ClampToInt32(std::int64_t(unit) * 9 / 8);
}

void CTrillChunkData::CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) {
    auto* source = dynamic_cast<CTrillChunkData*>(&other);
    // A symbol of another kind has no trill settings to give, so nothing is recorded. The value
    // and the accidental are added as bare operations below, as ChangeValue and ChangeAccidental
    // would each open a named step of their own.
    if (!source) return;
    ChangeVoice(transaction, source->voice_);
    transaction.Add(std::make_unique<COpTrillChangeValue>(this, source->value_));
    // The sign's accidental and the height are the user's too: a pasted trill keeps them.
    transaction.Add(std::make_unique<COpTrillChangeAccdt>(this, source->accidental_));
    ChangeBasePitch(transaction, source->basePitch_);
}

// ---------------------------------------------------------------- values

void CTrillChunkData::SetTrillValue(std::int32_t value) {
    // The whole value is stored, while GetTrillValue gives only its low six bits: 0x45 is stored
    // as 0x45 and read as level 5. The group is invalidated before the flush because its notes
    // depend on this value.
    value_ = value;
    if (group_) group_->Invalidate();
    FlushMidi();
}

// Begin and End must stay paired around the operation, as they make it one step under its own undo
// name.
void CTrillChunkData::ChangeAccidental(CEditTransaction& transaction, int accidental) {
    transaction.Begin(kChangeAccidentalName);
    transaction.Add(std::make_unique<COpTrillChangeAccdt>(this, accidental));
    transaction.End();
}

void CTrillChunkData::ChangeValue(CEditTransaction& transaction, std::int32_t value) {
    transaction.Begin(kPropertiesName);
    transaction.Add(std::make_unique<COpTrillChangeValue>(this, value));
    transaction.End();
}

// Puts the markers tightly around one slice. With the slice at 1000, the start at 990 and a
// minimum space of 20, the start moves to 999 and an end in the same measure to 1001.
void CTrillChunkData::SnapToSlice() {
    CMeasureChunk* start = GetStartAnchor();
    CMeasure* measure = start ? start->GetMeasure() : nullptr;
    if (!measure) return;
    const CMeasureChunk* slice = measure->FindNearestVertical(start->GetPosition(), 0);
    if (!slice) return;
    const std::int64_t position = slice->GetPosition();
    // A slice farther away than the measure's minimum space is left alone, and neither marker
    // moves. A distance equal to the limit still snaps.
    if (std::llabs(position - start->GetPosition()) > measure->GetMinSpacePos()) return;
    start->SetPosition(ClampToInt32(position - 1));
    // An end marker in a later measure stays put, so the trill still reaches as far as it did.
    if (CMeasureChunk* end = GetEndAnchor(); end && end->GetMeasure() == measure)
        end->SetPosition(ClampToInt32(position + 1));
    // The markers may have passed other chunks, so the measure has to be put in order again.
    measure->SortChunks();
}

// ---------------------------------------------------------------- members

CChunk* CTrillChunkData::GetFirstMember() const { return chords_.empty() ? nullptr : chords_.front(); }

// Last in the order of adding, which is not sorted here and follows the walk in CollectMembers.
CChunk* CTrillChunkData::GetLastMember() const { return chords_.empty() ? nullptr : chords_.back(); }

void CTrillChunkData::DropMember(CChunk* member) {
    if (auto* chord = dynamic_cast<CStemChunk*>(member)) RemoveChord(chord);
}

void CTrillChunkData::AddChord(CStemChunk* chord) {
    // A chord can be listed only once; a second entry would put its notes into the group twice.
    if (!chord || std::find(chords_.begin(), chords_.end(), chord) != chords_.end()) return;
    chords_.push_back(chord);
    if (!group_) return;
    // All notes of the chord take part, and RemoveChord takes all of them out again.
    for (CNoteChunk* head : chord->GetNotes()) group_->AddNote(*head);
    CMeasure* measure = chord->GetMeasure();
    group_->ReapplyToMeasure(measure ? measure->GetMidiMeasure() : nullptr);
}

void CTrillChunkData::RemoveChord(CStemChunk* chord) {
    auto at = std::find(chords_.begin(), chords_.end(), chord);
    // Returning before the group is touched makes it harmless to remove a chord twice, which
    // ClearChords relies on.
    if (at == chords_.end()) return;
    chords_.erase(at);
    if (!group_) return;
    for (CNoteChunk* head : chord->GetNotes()) group_->RemoveNote(*head);
    CMeasure* measure = chord->GetMeasure();
    group_->ReapplyToMeasure(measure ? measure->GetMidiMeasure() : nullptr);
}

// The loop runs over a copy, because both calls in it can shorten chords_.
void CTrillChunkData::ClearChords() {
    for (CStemChunk* chord : std::vector<CStemChunk*>(chords_)) {
        chord->RemoveTrill(this);
        RemoveChord(chord);  // a chord that did not list the trill
    }
}

// Clearing first lets go of chords that the markers or the voice no longer cover. Nothing is added
// to chords_ here: AddTrill makes the chord call AddChord, which does it.
void CTrillChunkData::CollectMembers() {
    ClearChords();
    // Nothing without both markers or when the end marker is not met (see CoveredSlices).
    for (CDurationChunk* duration : CoveredDurations(voice_))
        if (auto* chord = dynamic_cast<CStemChunk*>(duration)) chord->AddTrill(this);
}

// Fills the group anew from chords_ without changing the membership. One invalidation at the end
// covers all the notes.
void CTrillChunkData::RebuildMidiPartner() {
    if (!group_) return;
    group_->ReleaseAll();
    for (CStemChunk* chord : chords_)
        for (CNoteChunk* head : chord->GetNotes()) group_->AddNote(*head);
    group_->Invalidate();
}

// Reaches just the chords listed at this moment; one that joins later is not hidden or shown by
// this call.
void CTrillChunkData::HideMembers(bool hide) {
    for (CStemChunk* chord : chords_) {
        if (hide)
            chord->Hide();
        else
            chord->Show();
    }
}

// ---------------------------------------------------------------- creation

CTrillChunkData* CreateTrill(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                             CMeasure* end, std::int32_t endPosition) {
    // The cast passes a failed creation on as null, so callers must test the result.
    return dynamic_cast<CTrillChunkData*>(
        CreateMarkedSymbol(transaction, tags::kTrillData, 0, start, startPosition, end, endPosition));
}
