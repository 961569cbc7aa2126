/*
 * Holds a tuplet as one logical symbol and shows it as bracket pieces, which keep no counts or
 * heights of their own but ask the symbol for them. RebuildPieces drives the setup: it makes the
 * pieces between the two markers, collects the covered durations as members, then lays the pieces
 * out. Drags, deletes and pastes record their changes in a transaction, and the tuplet operations
 * write the fields through SetData and SetParam. Members and tuplet are linked from both sides, so
 * the two links must change together. A change of counts or members makes the affected measures
 * recompute their times.
 */
#include "symbols/tuplet.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "platform/numbers.h"
#include "records/recordstream.h"
#include "score/measure.h"
#include "score/score.h"
#include "score/staff.h"
#include "symbols/duration.h"
#include "symbols/long_ops.h"
#include "symbols/slice.h"
#include "symbols/symbol_settings.h"
#include "symbols/tuplet_ops.h"

namespace {

using ly::ClampToInt32;

// The bracket's rectangle reaches two steps beyond its heights.
constexpr std::int32_t kRectMargin = 512;
// A bracket whose mean height is at most this lies on the lower half of the staff.
constexpr std::int32_t kMiddleLine = 0x8800400;
constexpr int kSeptupletTool = 16561;

// One row reads NUMBER notes in the time of RATIO, so {3, 2, 16499} is the triplet. ToolId,
// KindOfTool and DefaultText all search this table.
struct Kind {
    std::int32_t number, ratio;
    int tool;
};

// Seven in the time of four: the septuplet tool makes it, and it answers that tool.
constexpr Kind kKinds[] = {{2, 3, 16498}, {3, 2, 16499}, {4, 3, 16500},
                           {5, 4, 16501}, {6, 4, 16502}, {7, 4, kSeptupletTool}};

// The septuplet tool lies outside the run and needs its own test. 16503, the custom tool, passes
// here although it has no row in kKinds.
bool IsTupletTool(int tool) { return (tool >= 16498 && tool <= 16503) || tool == kSeptupletTool; }

}  // namespace

// ---------------------------------------------------------------- piece

CTupletChunk::CTupletChunk(std::uint32_t id, CTupletChunkData* data)
    : CSelectingPiece(tags::kTupletPiece, id, data) {}

// The symbol lists its pieces by bare pointer, so a piece that goes must leave that list first.
CTupletChunk::~CTupletChunk() {
    if (CTupletChunkData* tuplet = GetTuplet()) tuplet->RemovePiece(this);
}

bool CTupletChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    // Any tool when asked; deleting or inserting with no tool or a tuplet tool; selecting,
    // properties and voice changes; inserting with no tool.
    if (extra & 1) return true;
    // A tool that fails here is not refused yet, because the mode may also carry one of the bits
    // tested below.
    if ((mode & 0x40) && (tool == 0 || IsTupletTool(tool))) return true;
    if (mode & (0x100 | 0x400 | 0x100000)) return true;
    return (mode & 0x10) && (mode & 0x10000) && tool == 0;
}

int CTupletChunk::GetToolId() const {
    const CTupletChunkData* tuplet = GetTuplet();
    return tuplet ? CTupletChunkData::ToolId(tuplet->GetNumber(), tuplet->GetRatio()) : 0;
}

void CTupletChunk::BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                 std::vector<std::int32_t>& list) {
    const CTupletChunkData* tuplet = GetTuplet();
    if (!tuplet) return;
    // Sums are made in 64 bits and clamped afterwards, so extreme heights or positions cannot wrap
    // around.
    const std::int64_t start = tuplet->GetParam(0);
    const std::int64_t end = tuplet->GetStyleEndHeight();
    const std::int32_t left = ClampToInt32(std::int64_t(x) + GetXStart());
    // Only the last piece reaches past its end, by the end extension. AddToLayout and DragTo count
    // on the right edge including it.
    const std::int32_t right =
        ClampToInt32(std::int64_t(x) + GetXEnd() + (IsLastPiece() ? tuplet->GetEndExtension(unit) : 0));
    // The start may be above or below the end, hence min and max. With both heights at 0x8801000
    // the rectangle runs from 0x8800E00 to 0x8801200.
    const std::int32_t low = ClampToInt32(std::min(start, end) - kRectMargin);
    const std::int32_t high = ClampToInt32(std::max(start, end) + kRectMargin);
    const std::int32_t i = pool.Take();
    // A right edge that falls before the left one is pulled up to it, giving zero width instead of
    // a reversed rectangle.
    pool[i].Set(this, left, low, std::max(left, right), high, left);
    list.push_back(i);
}

// Puts a handle on each true end of the bracket: a middle piece gets none, and a piece that is
// both first and last gets two. Side 1 is the start and side 2 the end, which DragTo tests as
// bits.
void CTupletChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    const CTupletChunkData* tuplet = GetTuplet();
    if (!tuplet) return;
    auto handle = [&](std::int32_t x, std::int32_t y, int side, std::int32_t word) {
        const std::int32_t i = pool.Take();
        LayoutRecord& r = pool[i];
        r.Set(x, y, ly::kHandleJumpOrSlur, this, side);
        // Keeps the distance from the marker to the handle, so that DragTo can subtract it again.
        r.word1 = word;
        r.flags = ly::kHandleRowRelative;
        list.push_back(i);
    };
    if (IsFirstPiece()) handle(rect.left, tuplet->GetParam(0), 1, 0);
    if (IsLastPiece())
        handle(rect.right, tuplet->GetStyleEndHeight(), 2,
               tuplet->GetEndExtension(rect.GetLineStaffExtent()));
}

void CTupletChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                          CEditTransaction& transaction) {
    LayoutRecord* record = drag.record;
    CTupletChunkData* tuplet = GetTuplet();
    if (!tuplet || !record) return;
    const int side = record->side;
    const int style = tuplet->GetStyle();
    if (style == CTupletChunkData::kFlat || style == CTupletChunkData::kNone) {
        // A level bracket keeps both ends at one height.
        tuplet->ChangeParam(transaction, 0, value);
        // Both ends are recorded even though only the start height is drawn in these styles; the
        // end then matches if the document changes to a sloped style.
        tuplet->ChangeParam(transaction, 1, value);
    } else {
        if (side & 1) tuplet->ChangeParam(transaction, 0, value);
        if (side & 2) tuplet->ChangeParam(transaction, 1, value);
    }
    // The end bit is tested first, so a record with both bits set would move the end marker.
    CMeasureChunk* anchor = (side & 2)   ? tuplet->GetEndAnchor()
                            : (side & 1) ? tuplet->GetStartAnchor()
                                         : nullptr;
    // The end handle sits beyond its marker by word1. With an extension of 1350, a drop at x 5000
    // asks for the marker at 3650; the start handle has word1 0 and moves straight to x.
    if (auto* marker = dynamic_cast<CLongChunkEnd*>(anchor); marker && record->row)
        marker->MoveToRowX(ClampToInt32(std::int64_t(x) - record->word1), *record->row, transaction);
}

void CTupletChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    const CTupletChunkData* tuplet = GetTuplet();
    if (!tuplet) return;
    if (tuplet->IsSelected()) flags |= ly::kColourSelected;
    context.BeginChunk(flags, tuplet->GetVoice(), 0);
    const std::int32_t unit = rect.GetLineStaffExtent();
    const std::int64_t x0 = std::int64_t(rect.left) - GetWidthBefore();
    // The last piece's rectangle already includes the end extension, so it is added only to the
    // other pieces, together with the width after them.
    const std::int64_t x1 =
        std::int64_t(rect.right) +
        (IsLastPiece() ? 0 : std::int64_t(tuplet->GetEndExtension(unit)) + GetWidthAfter());
    context.DrawTuplet(ClampToInt32(x0), tuplet->GetParam(0), rect.left, rect.right, ClampToInt32(x1),
                       tuplet->GetStyleEndHeight(), tuplet->GetText(), tuplet->GetStyle());
    context.EndChunk(1);
}

// ---------------------------------------------------------------- logical object

CTupletChunkData::CTupletChunkData(std::uint32_t id) : CLongChunkData(tags::kTupletData, id) {}

CTupletChunkData::~CTupletChunkData() {
    // Members were given this pointer by AddTuplet and must drop it before the object is gone.
    ClearMembers();
    DestroySymbolPieces(pieces_);
}

// Fields must be read in the order SaveBody writes them. A version 520 record has heights but no
// voice, and an absent field keeps the value it had, -1 for the voice of a fresh tuplet.
void CTupletChunkData::LoadBody(RecordReader& reader) {
    CLongChunkData::LoadBody(reader);
    const std::uint16_t version = reader.GetHeaderVersion();
    if (version >= kFirstVersionWithVoice) voice_ = std::int8_t(reader.ReadU8());
    ratio_ = reader.ReadU16();
    number_ = reader.ReadU16();
    reader.ReadStdString(text_);
    if (version >= kFirstVersionWithHeights) {
        startHeight_ = reader.ReadS32();
        endHeight_ = reader.ReadS32();
    }
}

void CTupletChunkData::SaveBody(RecordWriter& writer) {
    CLongChunkData::SaveBody(writer);
    // Voice -1 is written as 0xFF, and the signed cast in LoadBody turns it back into -1. Counts
    // have 16 bits in the record, so only 0 to 65535 survive a save and load.
    writer.WriteBE(std::uint32_t(voice_) & 0xFF, 1);
    writer.WriteBE(std::uint32_t(ratio_) & 0xFFFF, 2);
    writer.WriteBE(std::uint32_t(number_) & 0xFFFF, 2);
    writer.WriteStdString(text_);
    writer.WriteBE(std::uint32_t(startHeight_), 4);
    writer.WriteBE(std::uint32_t(endHeight_), 4);
}

void CTupletChunkData::RemovePiece(CTupletChunk* piece) {
    pieces_.erase(std::remove(pieces_.begin(), pieces_.end(), piece), pieces_.end());
}

void CTupletChunkData::RebuildPieces() {
    ly::RebuildPiecesBetweenMarkers<CTupletChunk>(*this, pieces_);
    // Collecting may recompute measure times, and this happens before the pieces are laid out.
    CollectMembers();
    LayOutPieces();
}

void CTupletChunkData::LayOutPieces() {
    const std::vector<CLongChunk*> pieces(pieces_.begin(), pieces_.end());
    const std::int64_t total = ly::LayOutPieceList(pieces, GetStartAnchor(), GetEndAnchor(), true, true);
    // The total is held at 1 or more, also when there are no pieces or they have no width.
    total_ = ClampToInt32(std::max<std::int64_t>(1, total));
}

void CTupletChunkData::AttachEnd(CLongChunkEnd* marker) {
    AttachOwnEnd(marker, tags::kTupletStart, tags::kTupletEnd);
}

void CTupletChunkData::DetachEnd(CLongChunkEnd* marker) { DetachOwnEnd(marker); }

bool CTupletChunkData::Delete(CEditTransaction& transaction) {
    return DeleteLongSymbol(transaction, *this, kDeleteName, [&] {
        // The voice is to become -1, while counts, text and heights are recorded with the values
        // they already have.
        ChangeVoice(transaction, -1);
        // The counts as they stand, also counts that ChangeData would not take.
        transaction.Add(std::make_unique<COpTupletSetData>(this, number_, ratio_, text_));
        ChangeParam(transaction, 0, startHeight_);
        ChangeParam(transaction, 1, endHeight_);
        transaction.Add(std::make_unique<COpHideLongChunk>(this, false));
    });
}

void CTupletChunkData::CollectPieces(ObjectList& list) const {
    for (CTupletChunk* piece : pieces_) list.push_back(piece);
}

CLongChunk* CTupletChunkData::GetFirstPiece() const { return pieces_.empty() ? nullptr : pieces_.front(); }

CLongChunk* CTupletChunkData::GetLastPiece() const { return pieces_.empty() ? nullptr : pieces_.back(); }

std::int32_t CTupletChunkData::GetEndExtension(std::int32_t unit) const {
    // One and an eighth units, then half as much again, rounded down at each step: a unit of 800
    // gives 900 and then 1350.
    const std::int64_t e = std::int64_t(unit) * 9 / 8;
    return ClampToInt32(e + e / 2);
}

// ---------------------------------------------------------------- values

namespace {

// The start times of the measures of MEMBERS follow their new lengths.
void RetimeMeasuresOf(const std::vector<CDurationChunk*>& members) {
    // Several members usually share a measure, so each measure is listed once and recomputed once.
    // Members without a measure are skipped.
    std::vector<CMeasure*> measures;
    for (CDurationChunk* member : members)
        if (CMeasure* measure = member->GetMeasure();
            measure && std::find(measures.begin(), measures.end(), measure) == measures.end())
            measures.push_back(measure);
    for (CMeasure* measure : measures) measure->RecomputeTimes();
}

}  // namespace

void CTupletChunkData::SetData(std::int32_t number, std::int32_t ratio, const std::string& text) {
    // The comparison must come before the assignments. A change of text alone leaves the times as
    // they are.
    const bool retime = number != number_ || ratio != ratio_;
    number_ = number;
    ratio_ = ratio;
    text_ = text;
    if (retime) RetimeMeasuresOf(members_);
}

void CTupletChunkData::ChangeData(CEditTransaction& transaction, std::int32_t number, std::int32_t ratio,
                                  const std::string& text) {
    // A count of 0 would silence or stop every member.
    if (number == 0 || ratio == 0) return;
    transaction.Add(std::make_unique<COpTupletSetData>(this, number, ratio, text));
}

std::int32_t CTupletChunkData::GetParam(int index) const {
    // An index other than 0 or 1 reads as 0, and SetParam ignores it.
    return index == 0 ? startHeight_ : index == 1 ? endHeight_ : 0;
}

void CTupletChunkData::SetParam(int index, std::int32_t value) {
    if (index == 0)
        startHeight_ = value;
    else if (index == 1)
        endHeight_ = value;
}

void CTupletChunkData::ChangeParam(CEditTransaction& transaction, int index, std::int32_t value) {
    transaction.Add(std::make_unique<COpTupletParam>(this, index, value));
}

int CTupletChunkData::GetStyle() const {
    const CMeasure* measure = nullptr;
    if (const CMeasureChunk* start = GetStartAnchor()) measure = start->GetMeasure();
    // Without a measure from the start marker, the first piece supplies one to find the document
    // by.
    if (!measure && !pieces_.empty()) measure = pieces_.front()->GetMeasure();
    const std::int32_t style = ly::PreferenceIntOr(ly::DocumentSettingsOf(measure), kStyleSetting, kFlat);
    // A stored value outside 0 to 3, such as 4, counts as flat.
    return style >= kFlat && style <= kNone ? int(style) : kFlat;
}

std::int32_t CTupletChunkData::GetStyleEndHeight() const {
    const int style = GetStyle();
    // Flat and None take the start height for both ends; the stored end height stays untouched and
    // counts again in the other two styles.
    return style == kBeamed || style == kRound ? endHeight_ : startHeight_;
}

int CTupletChunkData::ToolId(std::int32_t number, std::int32_t ratio) {
    // Both counts must match exactly, without reducing the ratio: 6 in 4 gives 16502, but 6 in 2
    // is a custom group.
    for (const Kind& kind : kKinds)
        if (kind.number == number && kind.ratio == ratio) return kind.tool;
    return kCustomTool;
}

// The two outputs are written only on success, so a caller's values survive a false answer.
bool CTupletChunkData::KindOfTool(int tool, std::int32_t& number, std::int32_t& ratio) {
    for (const Kind& kind : kKinds)
        if (kind.tool == tool) {
            number = kind.number;
            ratio = kind.ratio;
            return true;
        }
    return false;
}

std::string CTupletChunkData::DefaultText(std::int32_t number, std::int32_t ratio) {
    for (const Kind& kind : kKinds)
        if (kind.number == number && kind.ratio == ratio) return std::to_string(number);
    // Pairs outside the table show both counts, so 5 in 3 becomes "5:3". Two 32-bit numbers with
    // signs, the colon and the terminator need 24 characters at most.
    char text[32];
    std::snprintf(text, sizeof text, "%i:%i", int(number), int(ratio));
    return text;
}

// ---------------------------------------------------------------- members

CChunk* CTupletChunkData::GetFirstMember() const { return members_.empty() ? nullptr : members_.front(); }

CChunk* CTupletChunkData::GetLastMember() const { return members_.empty() ? nullptr : members_.back(); }

// Changes only this list; unlike ClearMembers, it does not tell the duration.
void CTupletChunkData::DropMember(CChunk* member) {
    members_.erase(std::remove(members_.begin(), members_.end(), member), members_.end());
}

void CTupletChunkData::AddMember(CDurationChunk* duration) {
    if (duration && std::find(members_.begin(), members_.end(), duration) == members_.end())
        members_.push_back(duration);
}

void CTupletChunkData::RemoveMember(CDurationChunk* duration) {
    members_.erase(std::remove(members_.begin(), members_.end(), duration), members_.end());
}

void CTupletChunkData::ClearMembers() {
    // The loop runs over a copy because RemoveMember erases from members_ on every pass.
    for (CDurationChunk* member : std::vector<CDurationChunk*>(members_)) {
        member->RemoveTuplet(this);
        RemoveMember(member);
    }
}

void CTupletChunkData::CollectMembers() {
    std::vector<CDurationChunk*> before = members_;
    CollectMembersAgain();
    if (members_ == before) return;
    // Durations that left and durations that joined both change length, so the measures of both
    // lists are needed. If {a, b} becomes {b, c}, the measures of a, b and c are recomputed.
    before.insert(before.end(), members_.begin(), members_.end());
    RetimeMeasuresOf(before);
}

void CTupletChunkData::CollectMembersAgain() {
    ClearMembers();
    for (CDurationChunk* duration : CoveredDurations(voice_)) {
        duration->AddTuplet(this);
        AddMember(duration);
    }
}

void CTupletChunkData::ChooseVoice() {
    if (members_.empty()) return;
    // Low or high decides which member counts: the one reaching lowest for a low bracket, the one
    // reaching highest otherwise. Two heights of 0x8801000 average above the middle line, so the
    // highest top wins. On a tie the earlier member stays chosen.
    const bool low = (std::int64_t(startHeight_) + endHeight_) / 2 <= kMiddleLine;
    const CDurationChunk* chosen = members_.front();
    for (const CDurationChunk* member : members_) {
        if (low ? member->GetBottomY(0) < chosen->GetBottomY(0) : member->GetTopY(0) > chosen->GetTopY(0))
            chosen = member;
    }
    if (chosen->GetVoice() == voice_) return;
    voice_ = chosen->GetVoice();
    // The members depend on the voice, so they are collected anew after it changes.
    CollectMembers();
}

// ---------------------------------------------------------------- paste and copies

void CTupletChunkData::CopyPropertiesFrom(CEditTransaction& transaction, CLongChunkData& other) {
    auto* source = dynamic_cast<CTupletChunkData*>(&other);
    if (!source) return;
    // Added directly instead of through ChangeData, so a source with a count of 0 is copied as it
    // stands.
    transaction.Add(std::make_unique<COpTupletSetData>(this, source->number_, source->ratio_, source->text_));
    ChangeVoice(transaction, source->voice_);
    // The bracket keeps its heights.
    ChangeParam(transaction, 0, source->startHeight_);
    ChangeParam(transaction, 1, source->endHeight_);
}

void CTupletChunkData::PasteCopy(CStaff& staff, CEditTransaction& transaction, CPasteAssociationsMap& map,
                                 std::int32_t offset) {
    if (CLongChunkData* copy = PasteWithMarkers(staff, transaction, map, offset, false))
        copy->CopyPropertiesFrom(transaction, *this);
}

// ---------------------------------------------------------------- creation

CTupletChunkData* CreateTuplet(CEditTransaction& transaction, CMeasure* start, std::int32_t startPosition,
                               CMeasure* end, std::int32_t endPosition) {
    // No counts are passed on here; the fields of a fresh tuplet start as 3 in the time of 2 with
    // the text "3".
    return dynamic_cast<CTupletChunkData*>(
        CreateMarkedSymbol(transaction, tags::kTupletData, 0, start, startPosition, end, endPosition));
}
