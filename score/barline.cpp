/*
 * Keeps the barlines between bars together with the jump signs attached to them, from loading
 * through editing to deletion. Loading first stores ids in references_; LinkObject later turns
 * them into pointers, and saving writes the ids of the live objects. A barline owns its jumps,
 * while up to two bars share the barline, which goes once neither uses it. Changes that can be
 * undone are added to the transaction as operations, whereas the plain setters act at once.
 * Drawing, layout and dragging are passed to a painter service and do nothing when there is none.
 */
#include "score/barline.h"

#include <algorithm>

#include "operations/edit_transaction.h"
#include "platform/services.h"
#include "records/recordstream.h"
#include "score/grid_ops.h"
#include "score/part.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// The edit-mode bits the tool tests read.
constexpr std::uint32_t kModeInsert = 0x10;
constexpr std::uint32_t kModeDeleteGroup = 0x40;
constexpr std::uint32_t kModePaste = 0x1000;
constexpr std::uint32_t kModePasteReplace = 0x2000;
// Read together with kModeInsert in both tool tests; alone it makes neither of them accept a tool.
constexpr std::uint32_t kModeHiddenUsable = 0x10000;
constexpr std::uint32_t kModeProperties = 0x100000;

// Palette tools of the barline kinds and of the jump kinds.
int BarlineToolId(int kind) {
    // Three repeat-start kinds share one tool, so the kind cannot be recovered from the tool
    // number.
    switch (kind) {
        case CBarlineChunk::kSingle:
            return 16456;
        case CBarlineChunk::kDouble:
            return 16457;
        case CBarlineChunk::kFinal:
            return 16458;
        case CBarlineChunk::kRepeatStart:
        case CBarlineChunk::kRepeatStartDouble:
        case CBarlineChunk::kRepeatStartFinal:
            return 16459;
        case CBarlineChunk::kRepeatEnd:
            return 16460;
        case CBarlineChunk::kRepeatEndStart:
            return 16461;
        default:
            // Returned for a kind without a palette tool.
            return 0;
    }
}

// The jump kinds and their palette tools; Repeat Last Measure is a tool of its own action, not a
// jump tool.
struct JumpTool {
    int kind;
    int tool;
};
// Searched in both directions, by kind and by tool, so a number must not occur twice in either
// column. The tool numbers have gaps, and 16468 and 16469 belong to endings, as
// CBarlineChunk::AcceptsTool shows.
constexpr JumpTool kJumpTools[] = {
    {CJumpChunk::kDaCapoAlCoda, 16462},   {CJumpChunk::kDaCapoAlFine, 16463},
    {CJumpChunk::kDalSegnoAlCoda, 16464}, {CJumpChunk::kDaCapoAlSegno, 16465},
    {CJumpChunk::kFine, 16466},           {CJumpChunk::kSegnoSign, 16467},
    {CJumpChunk::kDalSegnoAlFine, 16470}, {CJumpChunk::kCoda, 16471},
    {CJumpChunk::kToCoda, 16472},         {CJumpChunk::kRepeatLastMeasure, 16473},
    {CJumpChunk::kDaCapo, 16559},         {CJumpChunk::kDalSegno, 16560},
};
constexpr int kSegnoTool = 16467;

int JumpToolId(int kind) {
    for (const JumpTool& entry : kJumpTools)
        if (entry.kind == kind) return entry.tool;
    // A kind missing from the table is given the Segno tool.
    return kSegnoTool;
}

// The upper bound is the largest value that fits the single byte in which SaveBody writes the
// count.
constexpr int kMinRepeatCount = 1;
constexpr int kMaxRepeatCount = 255;

}  // namespace

// ---------------------------------------------------------------- jump

CJumpChunk::CJumpChunk(std::uint32_t id, int kind) : CChunk(tags::kJump, id), kind_(kind) {}

CJumpChunk::~CJumpChunk() {
    // Leaves the barline's list so that no dangling pointer stays there. When the barline itself
    // is being destroyed, it has set barline_ to null beforehand and this step is skipped.
    if (barline_) barline_->DetachJump(this);
    barline_ = nullptr;
}

int CJumpChunk::GetToolId() const { return JumpToolId(kind_); }

// Reverse of JumpToolId, except that Repeat Last Measure is left out: 16473 gives the default
// kDaCapoAlCoda, like a number not in the table.
int CJumpChunk::KindOfTool(int tool) {
    for (const JumpTool& entry : kJumpTools)
        if (entry.tool == tool && entry.kind != kRepeatLastMeasure) return entry.kind;
    return kDaCapoAlCoda;
}

bool CJumpChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (extra & ly::kToolForce) return true;
    // The ranges leave out 16468 and 16469, the ending tools, and 16473, which is no jump tool.
    const bool jumpTool = (tool >= 16462 && tool <= 16467) || (tool >= 16470 && tool <= 16472) ||
                          tool == 16559 || tool == 16560;
    if ((mode & kModeDeleteGroup) && (tool == 0 || jumpTool)) return true;
    // Without a tool, insert mode accepts a jump only if hidden symbols are usable.
    return (mode & kModeInsert) && (mode & kModeHiddenUsable) && tool == 0;
}

void CJumpChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    if (ly::IChunkPainter* painter = ly::GetService<ly::ChunkPainterService>())
        painter->Draw(*this, context, rect, flags, extra);
}

void CJumpChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (ly::IChunkPainter* painter = ly::GetService<ly::ChunkPainterService>())
        painter->AddToLayout(*this, pool, list, rect);
}

void CJumpChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                        CEditTransaction& transaction) {
    if (ly::IChunkPainter* painter = ly::GetService<ly::ChunkPainterService>())
        painter->DragTo(*this, drag, x, value, transaction);
}

// One row with one id, where 0 stands for no barline.
void CJumpChunk::PrepareReferenceRows() { references_.assign(1, std::vector<std::uint32_t>(1, 0)); }

void CJumpChunk::SetBarlineRef(std::uint32_t id) {
    if (references_.empty()) PrepareReferenceRows();
    references_[kRowBarline].assign(1, id);
}

// Gives 0 when the rows have not been prepared, so it can be called on a jump that was never
// loaded.
std::uint32_t CJumpChunk::GetBarlineRef() const {
    return references_.empty() || references_[kRowBarline].empty() ? 0 : references_[kRowBarline][0];
}

// Order and widths must match SaveBody: 1, 4, 4, 4 and 1 bytes, 14 together. The barline is read
// as an id here and becomes a pointer in LinkObject.
void CJumpChunk::LoadBody(RecordReader& reader) {
    PrepareReferenceRows();
    kind_ = reader.ReadU8();
    references_[kRowBarline][0] = reader.ReadU32();
    xOffset_ = reader.ReadS32();
    placement_ = reader.ReadS32();
    SetFlagged(reader.ReadU8());
}

void CJumpChunk::SaveBody(RecordWriter& writer, bool selection) {
    writer.WriteBE(std::uint32_t(kind_) & 0xFF, 1);
    // Taken from the live pointer, not from references_, which still holds what was loaded and may
    // be out of date after edits.
    writer.WriteBE(barline_ ? barline_->GetObjectId() : 0, 4);
    writer.WriteBE(std::uint32_t(xOffset_), 4);
    writer.WriteBE(std::uint32_t(placement_), 4);
    writer.WriteBE(IsFlagged() ? 1 : 0, 1);
}

// Both the tag and the class must fit, since LinkObject casts the object to a barline. Rows other
// than the barline's are not restricted.
bool CJumpChunk::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    return row != kRowBarline ||
           (object.GetTypeTag() == tags::kBarline && dynamic_cast<const CBarlineChunk*>(&object));
}

void CJumpChunk::LinkObject(CScoreObject* object) {
    if (!object || object->GetTypeTag() != tags::kBarline || object->GetObjectId() != GetBarlineRef()) return;
    // The barline that the jump names holds it, whether or not its own list named the jump.
    if (auto* barline = dynamic_cast<CBarlineChunk*>(object)) AttachToBarline(barline);
}

void CJumpChunk::AttachToBarline(CBarlineChunk* barline, int index) {
    // Leaves the old barline first. A jump in two lists would be deleted twice, once by each
    // barline's destructor.
    if (barline_ && barline_ != barline) barline_->DetachJump(this);
    barline_ = barline;
    // With a null barline the jump ends up free and unattached.
    if (barline) barline->AttachJump(this, index);
}

void CJumpChunk::SetHidden(CEditTransaction& transaction, bool hidden) {
    ly::EditScope scope(transaction, kVisibilityName);
    transaction.Add(std::make_unique<COpHideJumpSymbol>(this, hidden));
}

void CJumpChunk::SetPosition(CEditTransaction& transaction, std::int32_t placement, std::int32_t xOffset) {
    transaction.Add(std::make_unique<COpJumpSymbolPos>(this, placement, xOffset));
}

CJumpChunk* CJumpChunk::CopyTo(CBarlineChunk* barline, CEditTransaction& transaction) const {
    if (!barline) return nullptr;
    ly::EditScope scope(transaction, kInsertName);
    const std::uint32_t id = transaction.NextObjectId();
    // The new jump is made by the operation, so it is fetched by its id afterwards; null means the
    // insertion produced none.
    transaction.Add(std::make_unique<COpJumpSymbolIns>(barline, id, kind_));
    CJumpChunk* copy = barline->FindAttached(id);
    // The insertion carries only the kind, so the hidden state follows as a further operation.
    if (copy) copy->SetHidden(transaction, IsFlagged());
    return copy;
}

bool CJumpChunk::Delete(CEditTransaction& transaction) {
    // Without an undo list the object is destroyed at once, so the caller must not use it after
    // this call.
    if (!transaction.HasUndoList()) {
        Detach(true);
        return true;
    }
    ly::EditScope scope(transaction, kDeleteName);
    // Position and visibility are recorded ahead of the deletion, the position with its present
    // values. Undo runs backwards, so it reaches these two operations after the one that removed
    // the jump.
    SetPosition(transaction, placement_, xOffset_);
    SetHidden(transaction, false);
    transaction.Add(std::make_unique<COpJumpSymbolDel>(this));
    return true;
}

void CJumpChunk::Detach(bool deleteIt) {
    if (barline_) barline_->DetachJump(this);
    // Cleared before the deletion, so that the destructor does not detach a second time. After
    // Detach(true) the object is gone.
    barline_ = nullptr;
    if (deleteIt) delete this;
}

// ---------------------------------------------------------------- barline

CBarlineChunk::CBarlineChunk(std::uint32_t id, CPart* part, int kind)
    : CChunk(tags::kBarline, id), part_(part), kind_(kind) {}

CBarlineChunk::~CBarlineChunk() {
    std::vector<CJumpChunk*> jumps;
    // The list is emptied and each back pointer cleared before the jumps are deleted; otherwise
    // every jump's destructor would call back into this half-destroyed barline.
    jumps.swap(jumps_);
    for (CJumpChunk* jump : jumps) {
        jump->barline_ = nullptr;
        delete jump;
    }
}

int CBarlineChunk::GetToolId() const { return BarlineToolId(kind_); }

bool CBarlineChunk::AcceptsTool(std::uint32_t extra, std::uint32_t mode, int tool) const {
    if (extra & ly::kToolForce) return true;
    if (mode & kModeDeleteGroup) {
        // A barline can be deleted only between two bars; at the outer ends there is nothing to
        // join.
        if (tool == 0 || (tool >= 16456 && tool <= 16461)) return HasBarsOnBothSides();
        // The ending tools delete ending data, so they apply only where there is some. Other tools
        // fall through to the tests below.
        if (tool == 16468) return endingNumbers_ != 0;
        if (tool == 16469) return endingEnd_;
    }
    // The range runs over barline, jump and ending tools alike, but stops before 16473.
    if ((mode & kModeInsert) && ((tool >= 16456 && tool <= 16472) || tool == 16559 || tool == 16560))
        return true;
    if (mode & (kModePaste | kModePasteReplace | kModeProperties)) return true;
    return (mode & kModeInsert) && (mode & kModeHiddenUsable) && tool == 0;
}

void CBarlineChunk::Draw(CScoreDrawContext& context, HitRect& rect, std::uint32_t flags, std::int32_t extra) {
    if (ly::IChunkPainter* painter = ly::GetService<ly::ChunkPainterService>())
        painter->Draw(*this, context, rect, flags, extra);
}

void CBarlineChunk::AddToLayout(LayoutRecordPool& pool, std::vector<std::int32_t>& list, HitRect& rect) {
    if (ly::IChunkPainter* painter = ly::GetService<ly::ChunkPainterService>())
        painter->AddToLayout(*this, pool, list, rect);
}

void CBarlineChunk::DragTo(const ChunkDrag& drag, std::int32_t x, std::int32_t value,
                           CEditTransaction& transaction) {
    if (ly::IChunkPainter* painter = ly::GetService<ly::ChunkPainterService>())
        painter->DragTo(*this, drag, x, value, transaction);
}

void CBarlineChunk::AddJumpHitRects(HitRectPool& pool, std::int32_t x, std::int32_t unit,
                                    std::vector<std::int32_t>& list, bool atLineStart, bool atLineEnd) {
    if (ly::IChunkPainter* painter = ly::GetService<ly::ChunkPainterService>())
        painter->AddAttachedHitRects(*this, pool, x, unit, list, atLineStart, atLineEnd);
}

// The bar row has two places, the bar on the left at 0 and the one on the right at 1. The jump row
// starts empty and takes any number of ids.
void CBarlineChunk::PrepareReferenceRows() {
    references_.assign(kRowCount, {});
    references_[kRowBars].assign(2, 0);
    references_[kRowPart].assign(1, 0);
}

void CBarlineChunk::SetBarRefs(std::uint32_t before, std::uint32_t after) {
    // Rows may be missing on a barline that was not loaded; existing part and jump rows are left
    // as they are.
    if (references_.size() < kRowCount) PrepareReferenceRows();
    references_[kRowBars] = {before, after};
}

void CBarlineChunk::LoadBody(RecordReader& reader) {
    PrepareReferenceRows();
    kind_ = reader.ReadS32();
    references_[kRowBars][0] = reader.ReadU32();
    references_[kRowBars][1] = reader.ReadU32();
    references_[kRowPart][0] = reader.ReadU32();
    reader.ReadIdList(references_[kRowJumps]);
    endingNumbers_ = reader.ReadU32();
    endingEnd_ = reader.ReadU8() != 0;
    // Older records have no such byte. Reading it regardless would take the break mark for the
    // count and shift what follows, so the field keeps its present value.
    if (reader.GetHeaderVersion() >= kFirstVersionWithRepeatCount) repeatCount_ = reader.ReadU8();
    breakMark_ = reader.ReadU8();
    SetFlagged(reader.ReadU8());
}

void CBarlineChunk::SaveBody(RecordWriter& writer, bool selection) {
    std::vector<std::uint32_t> jumpIds;
    jumpIds.reserve(jumps_.size());
    // Collected from the attached jumps, so jumps added or removed since loading are saved
    // correctly.
    for (CJumpChunk* jump : jumps_) jumpIds.push_back(jump->GetObjectId());
    writer.WriteBE(std::uint32_t(kind_), 4);
    writer.WriteBE(barBefore_ ? barBefore_->GetObjectId() : 0, 4);
    writer.WriteBE(barAfter_ ? barAfter_->GetObjectId() : 0, 4);
    writer.WriteBE(part_ ? part_->GetObjectId() : 0, 4);
    writer.WriteIdList(jumpIds);
    writer.WriteBE(endingNumbers_, 4);
    writer.WriteBE(endingEnd_ ? 1 : 0, 1);
    // Written without a version test, while LoadBody reads it only from
    // kFirstVersionWithRepeatCount on, so the header written must state at least that version.
    writer.WriteBE(std::uint32_t(repeatCount_) & 0xFF, 1);
    writer.WriteBE(std::uint32_t(breakMark_) & 0xFF, 1);
    writer.WriteBE(IsFlagged() ? 1 : 0, 1);
}

void CBarlineChunk::SaveChildren(RecordWriter& writer, bool selection) {
    // Each jump becomes a record of its own; the barline's record holds just their ids.
    for (CJumpChunk* jump : jumps_) jump->SaveRecord(writer, selection);
}

bool CBarlineChunk::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    switch (row) {
        case kRowBars:
            return object.GetTypeTag() == tags::kSystem && dynamic_cast<const CSystem*>(&object);
        case kRowPart:
            return object.GetTypeTag() == tags::kPart && dynamic_cast<const CPart*>(&object);
        case kRowJumps:
            return object.GetTypeTag() == tags::kJump && dynamic_cast<const CJumpChunk*>(&object);
        default:
            return true;
    }
}

void CBarlineChunk::LinkObject(CScoreObject* object) {
    if (!object || references_.size() < kRowCount) return;
    const std::uint32_t id = object->GetObjectId();
    switch (object->GetTypeTag()) {
        case tags::kSystem:
            // The bars link their barlines (CSystem::LinkObject), which sets both sides.
            return;
        case tags::kPart:
            if (id == references_[kRowPart][0]) part_ = dynamic_cast<CPart*>(object);
            return;
        case tags::kJump:
            // The link can be made from either end, here or in CJumpChunk::LinkObject, and in
            // either order, because AttachJump ignores a jump it already holds.
            if (FindInReferenceRow(kRowJumps, id))
                if (auto* jump = dynamic_cast<CJumpChunk*>(object)) jump->AttachToBarline(this);
            return;
        default:
            return;
    }
}

bool CBarlineChunk::CheckLinks(const IdMap& map) const {
    // Without loaded rows there is nothing to check, so such a barline passes.
    if (references_.size() < kRowCount || references_[kRowBars].size() < 2) return true;
    // A barline that no bar uses would be held by nothing.
    bool used = false;
    for (std::size_t side = 0; side < 2; ++side) {
        auto it = map.find(references_[kRowBars][side]);
        // A missing bar on one side is accepted, as at either end of the piece. Only when both are
        // missing does the check fail, through used.
        if (it == map.end()) continue;
        used = true;
        // The link must hold in both directions. For the bar on the left, side 0, entry 1 of its
        // barline row has to name this barline, and for the bar on the right entry 0.
        const ReferenceTable& bar = it->second->GetReferences();
        // The bar on the left ends at this barline, the bar on the right starts at it.
        const std::size_t at = side == 0 ? 1 : 0;
        if (bar.size() <= CSystem::kRowBarlines || bar[CSystem::kRowBarlines].size() <= at ||
            bar[CSystem::kRowBarlines][at] != GetObjectId())
            return false;
    }
    return used;
}

void CBarlineChunk::CollectObjects(ObjectList& list) {
    // The barline goes in front of its jumps.
    list.push_back(this);
    for (CJumpChunk* jump : jumps_) jump->CollectObjects(list);
}

CScoreObject* CBarlineChunk::FindChild(std::uint32_t id) { return FindAttached(id); }

// ---------------------------------------------------------------- grid

bool CBarlineChunk::AttachToBar(CSystem* bar, bool asStart) {
    if (!bar) return false;
    // Already in place: replacing it with itself would release it from the bar first.
    if ((asStart ? bar->GetStartBarline() : bar->GetEndBarline()) == this) {
        (asStart ? barAfter_ : barBefore_) = bar;
        return true;
    }
    // The side pointer is set after SetBarline, whatever that returns, and the result is handed to
    // the caller.
    const bool result = bar->SetBarline(asStart, this, nullptr);
    (asStart ? barAfter_ : barBefore_) = bar;
    return result;
}

// Takes BAR off this barline and gets rid of the barline once no bar is left. True means it is
// unused, and then either already deleted or handed over in the released list, so the caller must
// not go on using it as attached.
bool CBarlineChunk::Release(CSystem* bar, ObjectList* released) {
    if (bar && bar == barBefore_) {
        barBefore_ = nullptr;
        // The bar is changed only if it still points here; by now it may already have been given
        // another barline.
        if (bar->GetEndBarline() == this) bar->LinkBarline(false, nullptr);
    }
    if (bar && bar == barAfter_) {
        barAfter_ = nullptr;
        if (bar->GetStartBarline() == this) bar->LinkBarline(true, nullptr);
    }
    // The bar on the other side still uses the barline, so it stays alive.
    if (barBefore_ || barAfter_) return false;
    // Without a list nobody else takes the barline over, so it deletes itself, and its jumps with
    // it.
    if (!released) {
        delete this;
        return true;
    }
    // The jumps go first: each one deleted leaves the barline, which is then deleted alone.
    for (CJumpChunk* jump : jumps_) released->push_back(jump);
    released->push_back(this);
    return true;
}

// ---------------------------------------------------------------- values

std::int32_t CBarlineChunk::GetParam(int index) const {
    switch (index) {
        case kParamKind:
            return kind_;
        case kParamInvisible:
            return IsFlagged() ? 1 : 0;
        case kParamBreakMark:
            return breakMark_;
        case kParamRepeatCount:
            return repeatCount_;
        default:
            return 0;
    }
}

// Sets the value directly, without undo; ChangeParam records an operation for the same index. An
// unknown index is ignored here and reads as 0 in GetParam.
void CBarlineChunk::SetParam(int index, std::int32_t value) {
    switch (index) {
        case kParamKind:
            kind_ = value;
            break;
        case kParamInvisible:
            SetFlagged(value != 0 ? 1 : 0);
            break;
        case kParamBreakMark:
            breakMark_ = value;
            break;
        // For example, 300 is kept as 255 and -5 as 1.
        case kParamRepeatCount:
            // Stored in one byte; 0 would leave the section unplayed.
            repeatCount_ = std::clamp(value, kMinRepeatCount, kMaxRepeatCount);
            break;
        default:
            break;
    }
}

void CBarlineChunk::ChangeParam(CEditTransaction& transaction, int index, std::int32_t value) {
    transaction.Add(std::make_unique<COpBarlineParam>(this, index, value));
}

void CBarlineChunk::SetEndingNumbers(CEditTransaction& transaction, std::uint32_t mask) {
    transaction.Add(std::make_unique<COpBarlineAltRepeatNum>(this, mask));
    // Runs after the operation, because the kind is worked out from the ending numbers now in
    // force.
    UpdateKindForEnding(transaction);
}

void CBarlineChunk::SetEndingEnd(CEditTransaction& transaction, bool on) {
    transaction.Add(std::make_unique<COpBarlineAltRepeatEnd>(this, on));
    UpdateKindForEnding(transaction);
}

// Works out the kind that fits the ending data. With ending numbers and a closing mark the result
// is a repeat end. With numbers alone a double barline becomes single, while the kinds that start
// a repeat stay. With neither, the kind is unchanged.
int CBarlineChunk::KindForEnding(int kind, std::uint32_t endingNumbers, bool endingEnd) {
    if (endingNumbers != 0) {
        if (endingEnd) return kRepeatEnd;
        // An ending that starts a repeat keeps its repeat sign.
        const bool startsRepeat = kind == kRepeatStart || kind == kRepeatEndStart ||
                                  kind == kRepeatStartDouble || kind == kRepeatStartFinal;
        return startsRepeat ? kind : kSingle;
    }
    // A closed ending without numbers of its own turns a plain barline into a final one; repeat
    // signs are kept.
    if (endingEnd && (kind == kSingle || kind == kDouble)) return kFinal;
    return kind;
}

void CBarlineChunk::UpdateKindForEnding(CEditTransaction& transaction) {
    const int kind = KindForEnding(kind_, endingNumbers_, endingEnd_);
    // No operation is added when the kind already fits, which keeps empty steps out of the undo
    // list.
    if (kind != kind_) ChangeParam(transaction, kParamKind, kind);
}

// Returns the number mask of the ending that closes at this barline, or 0 if this is no closing
// barline or no start is found. START may be null when only the mask is wanted.
std::uint32_t CBarlineChunk::FindEndingStart(CBarlineChunk** start) const {
    if (start) *start = nullptr;
    if (!endingEnd_) return 0;
    // From the start barline of the bar on the left, back bar by bar (the first bar's start
    // barline is looked at too).
    for (CSystem* bar = barBefore_; bar; bar = bar->GetPrev()) {
        CBarlineChunk* barline = bar->GetStartBarline();
        if (!barline) return 0;
        // Numbers are tested before the closing mark: a barline may close one ending and open the
        // next, and seen from the right it is the start.
        if (barline->endingNumbers_ != 0) {
            if (start) *start = barline;
            return barline->endingNumbers_;
        }
        // Another ending closes here before a start was found, so this barline's ending has no
        // start.
        if (barline->endingEnd_) return 0;
    }
    return 0;
}

CBarlineChunk* CBarlineChunk::FindEndingEnd() const {
    if (endingNumbers_ == 0) return nullptr;
    // From the end barline of the bar on the right, forward (the last bar's end barline too).
    for (CSystem* bar = barAfter_; bar; bar = bar->GetNext()) {
        CBarlineChunk* barline = bar->GetEndBarline();
        if (!barline) return nullptr;
        // Here the closing mark is tested first, the reverse of FindEndingStart: a barline that
        // closes this ending and opens the next counts as the end.
        if (barline->endingEnd_) return barline;
        if (barline->endingNumbers_ != 0) return nullptr;
    }
    return nullptr;
}

// Joins another barline's ending data and jumps to this one without recording anything. The larger
// repeat count wins, and the kind, break mark and hidden flag of this barline stay.
void CBarlineChunk::MergeFrom(CBarlineChunk& other) {
    if (&other == this) return;
    // The masks are united bit by bit: 1 and 2 give 3.
    endingNumbers_ |= other.endingNumbers_;
    repeatCount_ = std::max(repeatCount_, other.repeatCount_);
    endingEnd_ = endingEnd_ || other.endingEnd_;
    std::vector<CJumpChunk*> moving;
    // The other list is emptied first, so its destructor no longer deletes the jumps that move
    // here.
    moving.swap(other.jumps_);
    for (CJumpChunk* jump : moving) {
        // Set directly, since the other barline has already let go of the jump and AttachToBarline
        // would only ask it to detach again.
        jump->barline_ = this;
        AttachJump(jump);
    }
}

// ---------------------------------------------------------------- jumps

void CBarlineChunk::AttachJump(CJumpChunk* jump, int index) {
    // A jump is held once at most, which linking from both ends and the destructor's deletions
    // rely on.
    if (!jump || std::find(jumps_.begin(), jumps_.end(), jump) != jumps_.end()) return;
    // A negative index, or one at or past the end, appends.
    if (index < 0 || index >= int(jumps_.size()))
        jumps_.push_back(jump);
    else
        jumps_.insert(jumps_.begin() + index, jump);
}

void CBarlineChunk::DetachJump(CJumpChunk* jump) {
    // Does nothing for a jump that is not in the list. The jump's own back pointer is left to the
    // caller.
    jumps_.erase(std::remove(jumps_.begin(), jumps_.end(), jump), jumps_.end());
}

CJumpChunk* CBarlineChunk::FindAttached(std::uint32_t id) const {
    for (CJumpChunk* jump : jumps_)
        if (jump->GetObjectId() == id) return jump;
    return nullptr;
}

void CBarlineChunk::DeleteJumps(CEditTransaction& transaction) {
    // Loops over a copy, because a deleted jump takes itself out of jumps_.
    for (CJumpChunk* jump : std::vector<CJumpChunk*>(jumps_)) jump->Delete(transaction);
}

CJumpChunk* CBarlineChunk::GetAttached(int n) const {
    return n >= 0 && n < int(jumps_.size()) ? jumps_[std::size_t(n)] : nullptr;
}

// Succeeds only if the bar on the right is the first of its line. LINE is written on success alone
// and otherwise keeps its value.
bool CBarlineChunk::GetStartedLine(ScoreLine*& line) const {
    CPart* part = barAfter_ ? barAfter_->GetPart() : nullptr;
    ly::PartPages* pages = part ? part->GetPages() : nullptr;
    if (!pages) return false;
    const int index = barAfter_->GetIndex();
    ly::LineSpan span;
    // A bar in the middle of a line gives false: for bar 7 in a line that begins with bar 5,
    // firstBar is 5.
    if (!pages->FindLineOfBar(index, span) || span.firstBar != index) return false;
    ScoreLine* found = pages->FindLineOfObject(barAfter_);
    if (!found) return false;
    line = found;
    return true;
}

bool CBarlineChunk::HasJump(int kind) const { return FindJump(kind) != nullptr; }

CJumpChunk* CBarlineChunk::FindJump(int kind) const {
    // If several jumps have the kind, the first in list order is returned.
    for (CJumpChunk* jump : jumps_)
        if (jump->GetKind() == kind) return jump;
    return nullptr;
}

// Sets flags without clearing any, so one array can gather the kinds of several barlines. The
// caller provides at least count bytes, and kinds outside that range are passed over.
void CBarlineChunk::MarkJumpKinds(std::uint8_t* flags, int count) const {
    for (CJumpChunk* jump : jumps_)
        if (jump->GetKind() >= 0 && jump->GetKind() < count) flags[jump->GetKind()] = 1;
}

void CBarlineChunk::ShowWithJumps() {
    Show();
    for (CJumpChunk* jump : jumps_) jump->Show();
}

// ---------------------------------------------------------------- bar numbers

bool IsBarNumberShown(const CBarlineChunk& barline, int appearance, bool numberFirst, bool lineOpening,
                      bool lineClosing, bool repeatSign) {
    // A repeat sign suppresses the number whatever the other settings say.
    if (repeatSign) return false;
    // The barline at the start of the piece has no bar before it and shows a number only if
    // numberFirst asks for it.
    if (!barline.GetBarBefore() && !numberFirst) return false;
    // Value 2 shows numbers at barlines throughout, 1 only where a line opens, and other values
    // show none.
    const bool byAppearance = appearance == 2 || (appearance == 1 && lineOpening);
    // Even then a barline that closes a line or opens a numbered ending stays without a number, as
    // does one whose bar number is not positive.
    return byAppearance && barline.GetBarNumber() > 0 && !lineClosing && barline.GetEndingNumbers() == 0;
}
