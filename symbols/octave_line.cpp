/*
 * Draws an octave line over a stretch of music and keeps the chords under it sounding at the right
 * keys. One logical object owns the kind, voice, height and the list of covered chords, while its
 * pieces draw and hit-test single stretches and read everything from it. Rebuilding runs in a
 * fixed order: pieces between the two markers, then the covered chords, then the layout.
 * Membership is held on both sides, in the line's list and in the chord, so both have to change
 * before the heads' MIDI keys are sent again.
 */
#include "symbols/octave_line.h"

#include <algorithm>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/performance_seams.h"
#include "score/staff.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

using ly::ClampToInt32;

// Edit-mode bits the line answers to.
constexpr std::uint32_t kModeDelete = 0x40;
constexpr std::uint32_t kModeInsert = 0x10;
constexpr std::uint32_t kModeInsertPlain = 0x10000;
constexpr std::uint32_t kModeSelect = 0x100;
constexpr std::uint32_t kModeVoice = 0x400;
constexpr std::uint32_t kModeProperties = 0x100000;
constexpr std::uint32_t kSelected = 0x01;
// Half a line distance: the hit rectangle reaches this far above and below the line.
constexpr std::int32_t kHalfLine = 256;

}  // namespace

// ---------------------------------------------------------------- piece

CAll8Chunk::CAll8Chunk(std::uint32_t id, CAll8ChunkData* data)
    : CSelectingPiece(tags::kOctavePiece, id, data) {}

CAll8Chunk::~CAll8Chunk() {
    // A piece takes itself off the line's list, so the line never keeps a pointer to a destroyed
    // piece.
    if (CAll8ChunkData* line = GetLine()) line->RemovePiece(this);
}

std::int32_t CAll8Chunk::GetBasePitch() const {
    const CAll8ChunkData* line = GetLine();
    return line ? line->GetBasePitch() : 0;
}

// The force flag wins over every mode. Delete mode takes either octave tool whatever the line's
// own kind. Insert mode needs both of its bits and tool 0: mode 0x10010 passes, 0x10 alone does
// not.
bool CAll8Chunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (extra & ly::kToolForce) return true;
    if ((mode & kModeDelete) && (tool == 0 || tool == kAltaTool || tool == kBassaTool)) return true;
    if (mode & (kModeSelect | kModeVoice | kModeProperties)) return true;
    return (mode & kModeInsert) && (mode & kModeInsertPlain) && tool == 0;
}

// A piece without a line falls into the second branch and reports the bassa tool.
int CAll8Chunk::GetToolId() const {
    const CAll8ChunkData* line = GetLine();
    return line && line->GetKind() == CAll8ChunkData::kAlta ? kAltaTool : kBassaTool;
}

void CAll8Chunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                               std::vector<std::int32_t>& list) {
    // The base pitch serves as a height here: at 1000 the band runs from 1256 to 744. The sums are
    // made in 64 bits so that a height near the 32-bit limit cannot overflow.
    if (const CAll8ChunkData* line = GetLine())
        AddBandRect(pool, x, unit, std::int64_t(line->GetBasePitch()) + kHalfLine,
                    std::int64_t(line->GetBasePitch()) - kHalfLine, list);
}

void CAll8Chunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (CAll8ChunkData* line = GetLine()) AddLongPieceHandles(*this, *line, pool, list, rect);
}

void CAll8Chunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    const CAll8ChunkData* line = GetLine();
    if (!line) return;
    // Selection is kept on the line, so selecting it marks all its pieces.
    if (line->IsSelected()) flags |= kSelected;
    context.BeginChunk(flags, line->GetVoice(), 0);
    context.DrawOctaveLine(IsFirstPiece(), RunStart(rect), rect.left, rect.right, RunEnd(rect),
                           line->GetKind() == CAll8ChunkData::kAlta, line->GetBasePitch());
    context.EndChunk(1);
}

// ---------------------------------------------------------------- logical object

CAll8ChunkData::CAll8ChunkData(std::uint32_t id, int kind)
    : CLongChunkData(tags::kOctaveData, id),
      basePitch_(kind == kBassa ? kBassaBasePitch : kAltaBasePitch),
      kind_(kind) {}

CAll8ChunkData::~CAll8ChunkData() {
    // Chords let go of the line first, while it is still whole; otherwise they would keep a
    // pointer to a destroyed object.
    ClearMembers();
    DestroySymbolPieces(pieces_);
}

// The field order and widths must match SaveBody. The voice passes through a signed byte, so -1 is
// written as 0xFF and reads back as -1. The covered chords are not part of these fields;
// CollectMembers finds them again.
void CAll8ChunkData::LoadBody(RecordReader& reader) {
    CLongChunkData::LoadBody(reader);
    kind_ = reader.ReadU16();
    voice_ = std::int8_t(reader.ReadU8());
    basePitch_ = reader.ReadS32();
}

void CAll8ChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    writer.WriteBE(std::uint32_t(kind_) & 0xFFFF, 2);
    writer.WriteBE(std::uint32_t(voice_) & 0xFF, 1);
    writer.WriteBE(std::uint32_t(basePitch_), 4);
}

void CAll8ChunkData::RemovePiece(CAll8Chunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

void CAll8ChunkData::RebuildPieces() {
    ly::RebuildPiecesBetweenMarkers<CAll8Chunk>(*this, pieces_);
    CollectMembers();
    LayOutPieces();
}

void CAll8ChunkData::LayOutPieces() {
    if (pieces_.empty()) return;
    // A vector of derived pointers does not convert to a vector of base pointers, hence the copy.
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    const std::int64_t total = ly::LayOutPieceList(pieces, GetStartAnchor(), GetEndAnchor(), true, true);
    // The length is kept between 1 and the 32-bit maximum, so a total of 0 is stored as 1.
    totalLength_ = ClampToInt32(std::max<std::int64_t>(1, total));
}

void CAll8ChunkData::AttachEnd(CLongChunkEnd* marker) {
    AttachOwnEnd(marker, tags::kOctaveStart, tags::kOctaveEnd);
}

void CAll8ChunkData::DetachEnd(CLongChunkEnd* marker) { DetachOwnEnd(marker); }

bool CAll8ChunkData::Delete(CEditTransaction& transaction) {
    // The callback's resets use the same transaction as the deletion, so they are recorded
    // together with it.
    return DeleteLongSymbol(transaction, *this, kind_ == kAlta ? kDeleteAltaName : kDeleteBassaName, [&] {
        ChangeVoice(transaction, -1);
        Hide(transaction, false);
        ChangeBasePitch(transaction, kAltaBasePitch);
    });
}

void CAll8ChunkData::CollectPieces(ObjectList& list) const {
    for (CAll8Chunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CAll8ChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CAll8ChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

bool CAll8ChunkData::IsLastPieceOf(const CLongChunk* piece) const {
    return !pieces_.empty() && pieces_.back() == piece;
}

// A source of another type is ignored. The kind is not copied.
void CAll8ChunkData::CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) {
    auto* source = dynamic_cast<CAll8ChunkData*>(&other);
    if (!source) return;
    ChangeVoice(transaction, source->GetVoice());
    // The height is the user's too: a pasted line keeps it.
    ChangeBasePitch(transaction, source->GetBasePitch());
}

// ---------------------------------------------------------------- members

CChunk* CAll8ChunkData::GetFirstMember() const { return members_.empty() ? nullptr : members_.front(); }

CChunk* CAll8ChunkData::GetLastMember() const { return members_.empty() ? nullptr : members_.back(); }

// Sends the pitch each head has at the moment of the call, so the chord's link to the line must be
// updated beforehand. Heads without a peer are skipped, and a pitch of 130 goes out as 127.
// Flushing is left to the caller, which lets several chords share one flush.
void CAll8ChunkData::SendKeys(const CStemChunk& chord) {
    ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance();
    if (!performance) return;
    for (CNoteChunk* head : chord.GetNotes())
        if (head->GetPeer()) performance->SetMidiNoteKey(*head, std::clamp(head->GetPitch(false), 0, 127));
}

void CAll8ChunkData::Join(CStemChunk* chord) {
    // A chord is listed once at most, so a single erase in Leave removes it completely.
    if (std::find(members_.begin(), members_.end(), chord) == members_.end()) members_.push_back(chord);
}

bool CAll8ChunkData::Leave(CStemChunk* chord) {
    auto at = std::find(members_.begin(), members_.end(), chord);
    if (at == members_.end()) return false;
    members_.erase(at);
    return true;
}

void CAll8ChunkData::AddChord(CStemChunk* chord) {
    if (!chord) return;
    Join(chord);
    SendKeys(*chord);
    FlushMidi();
}

// Changes only the line's side; the caller drops the chord's link first, as ClearMembers does. A
// chord that is not a member causes no MIDI traffic.
void CAll8ChunkData::RemoveChord(CStemChunk* chord) {
    if (!chord || !Leave(chord)) return;
    SendKeys(*chord);
    FlushMidi();
}

void CAll8ChunkData::DropMember(CChunk* member) {
    // The chord is going: nothing of it sounds any more.
    if (auto* chord = dynamic_cast<CStemChunk*>(member)) Leave(chord);
}

void CAll8ChunkData::ClearMembers() {
    // Works on a copy because RemoveChord erases from the member list during the loop.
    const std::vector<CStemChunk*> members = members_;
    for (CStemChunk* chord : members) {
        chord->RemoveOctaveLine(this);
        RemoveChord(chord);
    }
}

void CAll8ChunkData::CollectMembers() {
    // The chords that leave and those that join; those that stay keep their sound.
    const std::vector<CStemChunk*> before = members_;
    // Everyone leaves, even chords that will stay, because Join appends: refilling from empty
    // keeps the list in the order of the covered durations, which the first and last member
    // queries rely on.
    for (CStemChunk* chord : before) {
        chord->RemoveOctaveLine(this);
        Leave(chord);
    }
    for (CDurationChunk* duration : CoveredDurations(voice_))
        if (auto* chord = dynamic_cast<CStemChunk*>(duration)) {
            chord->AddOctaveLine(this);
            Join(chord);
        }
    // With A, B, C before and B, C, D now, only A and D are sent again, followed by one flush. An
    // unchanged set sends nothing.
    bool sent = false;
    for (CStemChunk* chord : before)
        if (std::find(members_.begin(), members_.end(), chord) == members_.end()) {
            SendKeys(*chord);
            sent = true;
        }
    for (CStemChunk* chord : members_)
        if (std::find(before.begin(), before.end(), chord) == before.end()) {
            SendKeys(*chord);
            sent = true;
        }
    if (sent) FlushMidi();
}

bool CAll8ChunkData::IsFirstMemberIn(const CVerticalEventChunk* slice) const {
    return !members_.empty() && members_.front()->GetSlice() == slice;
}

bool CAll8ChunkData::IsLastMemberIn(const CVerticalEventChunk* slice) const {
    return !members_.empty() && members_.back()->GetSlice() == slice;
}

// Acts on the chords directly, without a transaction, and leaves the line's own hidden state
// alone.
void CAll8ChunkData::HideMembers(bool hide) {
    for (CStemChunk* chord : members_) {
        if (hide)
            chord->Hide();
        else
            chord->Show();
    }
}

// ---------------------------------------------------------------- creation

CAll8ChunkData* CreateOctaveLine(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                                 CMeasure* end, std::int32_t endPosition, int kind) {
    // The cast yields null when no symbol was created, so callers must check the result.
    return dynamic_cast<CAll8ChunkData*>(
        CreateMarkedSymbol(transaction, tags::kOctaveData, kind, start, startPosition, end, endPosition));
}
