/*
 * Implements one bar of a part as a column in the grid: a row of measure slots, one per staff
 * index, plus the barlines on both sides, a time signature chunk that several bars may share,
 * widths and spacing parameters. Loading takes two passes: ids go into the reference table first,
 * and LinkObject then replaces them with pointers as the objects turn up. Slot positions carry
 * meaning, so a measure that leaves empties its slot and does not shift the others. Edits that
 * take a CEditTransaction add operations to it, while the plain setters change the bar at once
 * and, for the MIDI flag and the multi-rest count, tell its MIDI column.
 */
#include "score/system.h"

#include <algorithm>
#include <cmath>

#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "records/recordstream.h"
#include "score/barline.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/midi_seams.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system_manager.h"

namespace {

// Gives null both for a null chunk and for one without the interface, so callers need a single
// test.
ly::ITimeSignatureChunk* AsTimeSignature(CChunk* chunk) {
    return dynamic_cast<ly::ITimeSignatureChunk*>(chunk);
}

}  // namespace

// A negative staff count is taken as zero. The slots start out null and are filled later, by
// LinkObject, SetMeasureAt or InitBar.
CSystem::CSystem(std::uint32_t id, int staffCount, CSystemManager* grid, int index)
    : CScoreObject(tags::kSystem, id), index_(index), grid_(grid) {
    measures_.assign(std::size_t(staffCount > 0 ? staffCount : 0), nullptr);
}

CSystem::~CSystem() {
    // A bar that goes leaves its MIDI column as it is: letting go of its time signature below
    // would render the column again.
    UnlinkMidiPeer();
    if (auto* ts = AsTimeSignature(timeSignature_)) {
        // Both pointers are cleared before the call, so anything the chunk asks of this bar while
        // letting go of it finds no time signature.
        timeSignature_ = nullptr;
        timeSignatureSeam_ = nullptr;
        ts->RemoveMeasure(this, true, nullptr);
    }
    timeSignature_ = nullptr;
    timeSignatureSeam_ = nullptr;
    ReleaseBarline(true, nullptr);
    ReleaseBarline(false, nullptr);
    // The measures are moved into a local list, so that measures_ is already empty while they are
    // being deleted and no lookup through this bar can reach a dead one.
    std::vector<CMeasure*> measures;
    measures.swap(measures_);
    for (CMeasure* measure : measures) {
        if (!measure) continue;
        // The staff's slot is emptied here; the measure must not reach back into this bar.
        if (auto* staff = dynamic_cast<CStaff*>(measure->GetStaff())) staff->RemoveMeasure(measure);
        measure->SetBarAndShown(nullptr, measure->IsShown());
        delete measure;
    }
}

// ---------------------------------------------------------------- score object

void CSystem::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    for (CMeasure* measure : measures_)
        if (measure) measure->SetMarked(marked);
    if (timeSignature_) timeSignature_->SetMarked(marked);
}

// The bar's own mark is not kept but worked out again: it ends up marked only if a measure or the
// time signature is still marked after remembering its own selection.
void CSystem::RememberSelection() {
    marked_ = false;
    for (CMeasure* measure : measures_) {
        if (!measure) continue;
        measure->RememberSelection();
        if (measure->IsMarked()) marked_ = true;
    }
    if (timeSignature_) {
        timeSignature_->RememberSelection();
        if (timeSignature_->IsMarked()) marked_ = true;
    }
}

// Brings the table to a known shape so that the setters can index it directly. The part and time
// signature rows hold exactly one id and the barline row two, start then end; id 0 means none. The
// measure row keeps whatever length it has.
void CSystem::EnsureReferenceRows() {
    if (references_.size() < kRowCount) references_.resize(kRowCount);
    references_[kRowPart].resize(1, 0);
    references_[kRowBarlines].resize(2, 0);
    references_[kRowTimeSignature].resize(1, 0);
}

void CSystem::SetPartRef(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowPart][0] = id;
}

// The id and its empty slot are added together, because LinkObject uses a position in the id row
// as the slot index.
void CSystem::AddMeasureRef(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowMeasures].push_back(id);
    measures_.push_back(nullptr);
}

void CSystem::SetStartBarlineRef(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowBarlines][0] = id;
}

void CSystem::SetEndBarlineRef(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowBarlines][1] = id;
}

void CSystem::SetTimeSignatureRef(std::uint32_t id) {
    EnsureReferenceRows();
    references_[kRowTimeSignature][0] = id;
}

// Checks each level before indexing, since a const method cannot create missing rows as the
// setters do.
bool CSystem::HasTimeSignatureRef() const {
    return references_.size() > kRowTimeSignature && !references_[kRowTimeSignature].empty() &&
           references_[kRowTimeSignature][0] != 0;
}

// Reads the fields in the order and sizes SaveRecord writes them, so the two must change together:
// the first parameter takes 16 bits, the other four 32 bits each, and the flag one byte.
void CSystem::LoadBody(RecordReader& reader) {
    EnsureReferenceRows();
    references_[kRowPart][0] = reader.ReadU32();
    references_[kRowBarlines][0] = reader.ReadU32();
    references_[kRowBarlines][1] = reader.ReadU32();
    references_[kRowTimeSignature][0] = reader.ReadU32();
    multiRestCount_ = reader.ReadS32();
    reader.ReadIdList(references_[kRowMeasures]);
    // One empty slot per id read; the measures themselves arrive through LinkObject.
    measures_.assign(references_[kRowMeasures].size(), nullptr);
    nominalWidth_ = reader.ReadS32();
    // Only the nominal width is stored in the record, so a loaded bar starts unscaled.
    actualWidth_ = nominalWidth_;
    params_[0] = reader.ReadS16();
    for (int i = 1; i < 5; ++i) params_[i] = reader.ReadS32();
    midiFlag_ = reader.ReadU8() != 0;
}

// Both the type tag and the real C++ type must fit, because LinkObject later casts the object to
// that type. Rows not named here accept any object.
bool CSystem::AcceptsReference(std::size_t row, const CScoreObject& object) const {
    switch (row) {
        case kRowMeasures:
            return object.GetTypeTag() == tags::kMeasure && dynamic_cast<const CMeasure*>(&object);
        case kRowPart:
            return object.GetTypeTag() == tags::kPart && dynamic_cast<const CPart*>(&object);
        case kRowBarlines:
            return object.GetTypeTag() == tags::kBarline && dynamic_cast<const CBarlineChunk*>(&object);
        case kRowTimeSignature:
            return object.GetTypeTag() == tags::kTimeSignature && dynamic_cast<const CChunk*>(&object) &&
                   dynamic_cast<const ly::ITimeSignatureChunk*>(&object);
        default:
            return true;
    }
}

// Checks the link from the other end: the part with the given id must exist in the map, really be
// a part, and list this object's id in the given row.
bool GridObjectListedByPart(const CScoreObject& object, std::uint32_t partId, const IdMap& map,
                            std::size_t partRow) {
    auto it = map.find(partId);
    if (it == map.end() || it->second->GetTypeTag() != tags::kPart) return false;
    const ReferenceTable& rows = it->second->GetReferences();
    if (rows.size() <= partRow) return false;
    const auto& ids = rows[partRow];
    return std::find(ids.begin(), ids.end(), object.GetObjectId()) != ids.end();
}

bool CSystem::CheckLinks(const IdMap& map) const {
    // A bar that never had its reference rows set up has no stored link to check.
    if (references_.size() < kRowCount) return true;
    return GridObjectListedByPart(*this, references_[kRowPart][0], map, CPart::kRowBars);
}

// Turns stored ids into pointers, one object at a time. Places already filled are left alone, so
// linking the same object again changes nothing here.
void CSystem::LinkObject(CScoreObject* object) {
    if (!object) return;
    EnsureReferenceRows();
    const std::uint32_t id = object->GetObjectId();
    switch (object->GetTypeTag()) {
        case tags::kBarline: {
            auto* barline = dynamic_cast<CBarlineChunk*>(object);
            if (!barline) return;
            // The start barline has this bar after it, and the end barline has this bar before it.
            // The two tests are independent, so each side is matched by its own id.
            if (id == references_[kRowBarlines][0] && !startBarline_) {
                startBarline_ = barline;
                barline->SetBarAfter(this);
            }
            if (id == references_[kRowBarlines][1] && !endBarline_) {
                endBarline_ = barline;
                barline->SetBarBefore(this);
            }
            return;
        }
        case tags::kMeasure: {
            const auto& row = references_[kRowMeasures];
            auto at = std::find(row.begin(), row.end(), id);
            auto* measure = dynamic_cast<CMeasure*>(object);
            if (at == row.end() || !measure) return;
            // The position in the id row is the staff index. With ids {7, 0, 9}, measure 9 goes to
            // slot 2 and slot 1 stays empty.
            const std::size_t i = std::size_t(at - row.begin());
            if (i >= measures_.size()) measures_.resize(i + 1, nullptr);
            if (!measures_[i]) measures_[i] = measure;
            return;
        }
        case tags::kTimeSignature:
            // The pointer is not set here; the bar is registered with the signature instead, which
            // keeps the list of bars it applies to.
            if (id == references_[kRowTimeSignature][0] && !timeSignature_)
                if (auto* ts = AsTimeSignature(dynamic_cast<CChunk*>(object))) ts->AddMeasure(this, true);
            return;
        default:
            return;  // the part: the grid places the bar (CSystemManager::SetSystemAt)
    }
}

// Children come before the bar itself. A shared time signature is listed only by the bar that owns
// it, so it is not collected once per bar.
void CSystem::CollectObjects(ObjectList& list) {
    for (CMeasure* measure : measures_)
        if (measure) measure->CollectObjects(list);
    if (timeSignature_ && OwnsTimeSignature()) timeSignature_->CollectObjects(list);
    list.push_back(this);
}

ly::IPathObject* CSystem::FindPathChild(int level, ly::ObjectId id) {
    return level == ly::kScoreLevelMeasure ? FindMeasureById(id) : nullptr;
}

ly::IPathObject* CSystem::GetPathOwner(int level) {
    return level == ly::kScoreLevelPart ? GetPart() : nullptr;
}

// ---------------------------------------------------------------- grid

CPart* CSystem::GetPart() const { return grid_ ? grid_->GetPart() : nullptr; }

CScore* CSystem::GetScore() const { return grid_ ? grid_->GetScore() : nullptr; }

const IPropertiesOwner* CSystem::GetSettings() const {
    CScore* score = GetScore();
    return score ? score->GetSettings() : nullptr;
}

// Asks the grid for the current position and does not use index_. A bar outside any grid gets
// INT_MAX.
int CSystem::GetIndex() const { return grid_ ? grid_->IndexOfSystem(this) : INT_MAX; }

CSystem* CSystem::GetNext() const {
    // When there is an end barline its answer is final, even if it is null; the grid is asked only
    // when the bar has no such barline. GetPrev does the same with the start barline.
    if (endBarline_) return endBarline_->GetBarAfter();
    if (!grid_) return nullptr;
    const int index = grid_->IndexOfSystem(this);
    // The test keeps kNotFound from being used in the sum as if it were a real position.
    return index == CSystemManager::kNotFound ? nullptr : grid_->GetSystem(index + 1);
}

CSystem* CSystem::GetPrev() const {
    if (startBarline_) return startBarline_->GetBarBefore();
    if (!grid_) return nullptr;
    const int index = grid_->IndexOfSystem(this);
    return index == CSystemManager::kNotFound ? nullptr : grid_->GetSystem(index - 1);
}

// ---------------------------------------------------------------- measures

CMeasure* CSystem::GetMeasure(int staffIndex) const {
    return staffIndex >= 0 && staffIndex < GetMeasureCount() ? measures_[std::size_t(staffIndex)] : nullptr;
}

// Counts only filled slots that are not on ossia staves. With slots {normal, ossia, empty,
// normal}, n = 1 passes slot 0 as number 0, skips slots 1 and 2, and returns slot 3 with
// staffIndex 3. If there is no such measure, staffIndex becomes the slot count and the result is
// null.
CMeasure* CSystem::GetNormalMeasure(int n, int* staffIndex) const {
    int seen = 0;
    for (int i = 0; i < GetMeasureCount(); ++i) {
        CMeasure* measure = measures_[std::size_t(i)];
        if (!measure || measure->IsOnOssiaStaff()) continue;
        if (seen++ == n) {
            if (staffIndex) *staffIndex = i;
            return measure;
        }
    }
    if (staffIndex) *staffIndex = GetMeasureCount();
    return nullptr;
}

CStaff* CSystem::GetStaffAt(int staffIndex) const { return grid_ ? grid_->GetStaff(staffIndex) : nullptr; }

ly::ILayoutStaff* CSystem::GetStaff(int staffIndex) const { return GetStaffAt(staffIndex); }

// Leaves out untouched when it returns false.
bool CSystem::GetTimeSignature(ly::TimeSignatureValue& out) const {
    auto* ts = AsTimeSignature(timeSignature_);
    if (!ts) return false;
    out.numerator = ts->GetNumerator();
    out.denominator = ts->GetDenominator();
    out.showCourtesy = ts->ShowsCourtesy();
    return true;
}

CMeasure* CSystem::FindMeasureById(std::uint32_t id) const {
    for (CMeasure* measure : measures_)
        if (measure && measure->GetObjectId() == id) return measure;
    return nullptr;
}

CMeasure* CSystem::FindFirstVisibleMeasure() const {
    for (CMeasure* measure : measures_)
        if (measure && measure->IsShown()) return measure;
    return nullptr;
}

CMeasure* CSystem::FindLastVisibleMeasure() const {
    for (auto it = measures_.rbegin(); it != measures_.rend(); ++it)
        if (*it && (*it)->IsShown()) return *it;
    return nullptr;
}

// Hands the measure to the caller: the emptied slot means the destructor will no longer delete it.
// The slot itself stays, so the other staff indices hold, and the measure's own pointer to this
// bar is not changed here.
CMeasure* CSystem::TakeMeasureAt(int staffIndex) {
    CMeasure* measure = GetMeasure(staffIndex);
    if (measure) measures_[std::size_t(staffIndex)] = nullptr;
    return measure;
}

// Rebuilds the slots in the order of the given staves by matching each measure's staff. With
// measures of staves {A, B} and the new order {B, A}, B's measure moves to slot 0. A null staff,
// or one without a measure here, gives an empty slot; a measure whose staff is not listed loses
// its slot but is not deleted.
void CSystem::ReorderMeasures(const std::vector<CStaff*>& staves) {
    std::vector<CMeasure*> reordered(staves.size(), nullptr);
    for (CMeasure* measure : measures_) {
        if (!measure) continue;
        for (std::size_t i = 0; i < staves.size(); ++i)
            if (staves[i] && measure->GetStaff() == static_cast<ly::IMeasureStaff*>(staves[i]))
                reordered[i] = measure;
    }
    measures_.swap(reordered);
}

std::int32_t CSystem::GetTimeSignatureLength() const {
    // A bar without a time signature counts as one whole note long.
    return timeSignatureSeam_ ? timeSignatureSeam_->GetMeasureLength() : kWholeNote;
}

void CSystem::SetMeasureAt(int staffIndex, CMeasure* measure) {
    if (staffIndex < 0) return;
    if (staffIndex >= GetMeasureCount()) measures_.resize(std::size_t(staffIndex) + 1, nullptr);
    // The previous occupant is neither deleted nor told, so a caller that still needs it must take
    // it out first, as with TakeMeasureAt. A null measure just empties the slot.
    measures_[std::size_t(staffIndex)] = measure;
    if (measure) measure->SetBarAndShown(this, measure->IsShown());
}

// Empties the slot without deleting the measure or closing the gap.
void CSystem::RemoveMeasure(CMeasure* measure) {
    for (CMeasure*& slot : measures_)
        if (slot == measure) slot = nullptr;
}

int CSystem::IndexOfMeasure(const CMeasure* measure) const {
    if (!measure) return -1;
    auto it = std::find(measures_.begin(), measures_.end(), measure);
    return it == measures_.end() ? -1 : int(it - measures_.begin());
}

CMeasure* CSystem::GetNeighbourBarMeasure(int direction, int staffIndex) const {
    CSystem* other = direction > 0 ? GetNext() : GetPrev();
    return other ? other->GetMeasure(staffIndex) : nullptr;
}

CChunk* CSystem::GetBarline(bool start) const { return start ? startBarline_ : endBarline_; }

// With onlyShown false, only the directly neighbouring slot counts, and an empty one gives null.
// With onlyShown true, the search passes over empty and hidden slots until it finds a shown
// measure. For {m, empty, x} with x shown, asking below m gives null in the first case and x in
// the second.
CMeasure* CSystem::GetMeasureBelow(const CMeasure* measure, bool onlyShown) const {
    const int index = IndexOfMeasure(measure);
    if (index < 0) return nullptr;
    for (int i = index + 1; i < GetMeasureCount(); ++i) {
        CMeasure* other = measures_[std::size_t(i)];
        if (other && (!onlyShown || other->IsShownInLine())) return other;
        if (!onlyShown) return nullptr;
    }
    return nullptr;
}

CMeasure* CSystem::GetMeasureAbove(const CMeasure* measure, bool onlyShown) const {
    const int index = IndexOfMeasure(measure);
    if (index < 0) return nullptr;
    for (int i = index - 1; i >= 0; --i) {
        CMeasure* other = measures_[std::size_t(i)];
        if (other && (!onlyShown || other->IsShownInLine())) return other;
        if (!onlyShown) return nullptr;
    }
    return nullptr;
}

bool CSystem::IsLengthFromTimeSignature() const {
    // the bar's own length flag, the one its MIDI column is told
    return GetMidiFlag() != 0;
}

namespace {

// True when the measure's slices hold whole rests and nothing else (a measure rest).
bool HoldsOnlyWholeRests(const CMeasure& measure) {
    constexpr int kWholeRest = 2;
    bool any = false;
    for (CMeasureChunk* chunk : measure.GetChunks()) {
        const ly::IVerticalEventChunk* slice = chunk ? chunk->AsVerticalEvent() : nullptr;
        if (!slice) continue;
        for (int v = 0; v < 4; ++v) {
            const ly::IDurationChunk* voice = slice->GetSlotChunk(v);
            if (!voice) continue;
            // One stem, or one duration of another kind, settles the answer for the whole measure.
            if (voice->IsStem() || voice->GetDurationType() != kWholeRest) return false;
            any = true;
        }
    }
    // A measure without any voice chunk is not a measure rest, so it does not pass as one merely
    // for lack of notes.
    return any;
}

}  // namespace

void CSystem::UpdateContentLength() {
    // A measure rest fills whatever the other staves play: it counts only in a bar of nothing else.
    std::uint32_t longest = 0, longestRest = 0;
    for (CMeasure* measure : measures_) {
        if (!measure) continue;
        std::uint32_t& into = HoldsOnlyWholeRests(*measure) ? longestRest : longest;
        into = std::max(into, std::uint32_t(measure->GetLength()));
    }
    // With notes of length 3 in one staff and a whole rest of length 4 in another, longest is 3
    // and longestRest is 4, and the bar is 3 long. The rest's 4 is used only when longest stays 0.
    contentLength_ = longest != 0 ? longest : longestRest;
}

// Looks at the first count slots only; a count beyond the last slot is cut off there.
bool CSystem::AnyFlaggedAmong(int count) const {
    for (int i = 0; i < count && i < GetMeasureCount(); ++i) {
        CMeasure* measure = measures_[std::size_t(i)];
        if (measure && measure->HasRhythmError()) return true;
    }
    return false;
}

void CSystem::FlagAllMeasures() {
    for (CMeasure* measure : measures_)
        if (measure) measure->SetRhythmError(true);
}

void CSystem::RecomputeTimes() {
    // A focus no longer in the bar retimes it whole.
    if (retimeFocus_ && std::find(measures_.begin(), measures_.end(), retimeFocus_) != measures_.end()) {
        // While a focus is set, only that measure is retimed and the length checks are left out.
        // retimeDue_ records that the rest of the bar still waits for its full pass.
        retimeFocus_->RecomputeTimes(false, false);
        retimeDue_ = true;
        return;
    }
    // All lengths first: the check of a short measure compares with the bar's longest one.
    for (CMeasure* measure : measures_)
        if (measure) measure->RecomputeTimes(false, false);
    for (CMeasure* measure : measures_)
        if (measure) measure->CheckLength();
}

// Giving a measure limits later retiming to it; giving null ends that and makes up for the skipped
// work, but only if some was skipped. The focus must be cleared before RecomputeTimes runs, or it
// would take the short path again.
void CSystem::FocusRetiming(CMeasure* measure) {
    retimeFocus_ = measure;
    if (measure || !retimeDue_) return;
    retimeDue_ = false;
    RecomputeTimes();
}

// The times are brought up to date even when no spacing service is registered; the result is then
// false.
bool CSystem::Respace(CEditTransaction& transaction) {
    RecomputeTimes();
    auto spacing = ly::GetService<ly::BarSpacingService>();
    return spacing && spacing(*this, transaction);
}

// ---------------------------------------------------------------- barlines

bool CSystem::SetBarline(bool isStart, CBarlineChunk* barline, ObjectList* released) {
    CBarlineChunk* old = isStart ? startBarline_ : endBarline_;
    if (old == barline) return true;
    // The old barline is let go while the slot still points to it, and only then is the new one
    // stored. The new barline is not told about this bar here. Setting the barline already in
    // place does nothing, so it is not released by mistake.
    if (old) old->Release(this, released);
    (isStart ? startBarline_ : endBarline_) = barline;
    return true;
}

void CSystem::ReleaseBarline(bool isStart, ObjectList* released) {
    // Unlike in SetBarline, the slot is cleared before the barline is told, so a call back from it
    // finds this side already empty.
    CBarlineChunk* old = isStart ? startBarline_ : endBarline_;
    (isStart ? startBarline_ : endBarline_) = nullptr;
    if (old) old->Release(this, released);
}

// Stores the pointer only: the previous barline is not released and the new one is not told.
void CSystem::LinkBarline(bool isStart, CBarlineChunk* barline) {
    (isStart ? startBarline_ : endBarline_) = barline;
}

bool CSystem::HasLineBreakMark() const {
    return startBarline_ && startBarline_->GetBreakMark() == CBarlineChunk::kPageBreak;
}

// Reads the mark on the barline towards the previous bar. GetChainedWidth follows the same kind of
// mark in the other direction, through end barlines.
bool CSystem::HasKeepWithPreviousMark() const {
    return startBarline_ && startBarline_->GetBreakMark() == CBarlineChunk::kKeepTogether;
}

// Adds the nominal widths of the bars that follow as long as each end barline says keep together.
// With widths 100, 80 and 60 and the mark only between the first two, the result is 180. A bar
// outside a grid gets no steps and returns its own width. The sum is 64-bit so that it can be
// clamped before it overflows.
std::int32_t CSystem::GetChainedWidth() const {
    std::int64_t width = nominalWidth_;
    const CSystem* bar = this;
    // A chain of marks cannot loop: each step moves one bar on.
    for (int guard = grid_ ? grid_->GetSystemCount() : 0; guard > 0; --guard) {
        if (!bar->endBarline_ || bar->endBarline_->GetBreakMark() != CBarlineChunk::kKeepTogether) break;
        bar = bar->GetNext();
        if (!bar) break;
        width += bar->nominalWidth_;
    }
    return std::int32_t(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
}

// ---------------------------------------------------------------- widths and parameters

void CSystem::SetWidth(std::int32_t width) {
    // Widths set here are at least 1, and any earlier scaling is dropped.
    nominalWidth_ = std::max<std::int32_t>(width, 1);
    actualWidth_ = nominalWidth_;
}

void CSystem::ScaleWidth(double factor) {
    // Scaling starts from the nominal width each time, so factors do not pile up: 200 scaled by
    // 1.5 gives 300, and then by 0.5 gives 100, not 150.
    const double scaled = double(nominalWidth_) * factor;
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined. An infinite or NaN result becomes 0.
    actualWidth_ =
        std::isfinite(scaled) ? std::int32_t(std::clamp(scaled, double(INT32_MIN), double(INT32_MAX))) : 0;
}

std::int32_t CSystem::GetParamValue(int index) const {
    if (index >= 0 && index < 5) return params_[index];
    if (index == kParamMidiFlag) return midiFlag_ ? 1 : 0;
    return 0;
}

// Indices 0 to 4 are plain values; the flag also has to reach the MIDI column. Any other index is
// ignored here and reads as 0 in GetParamValue.
void CSystem::SetParam(int index, std::int32_t value) {
    if (index >= 0 && index < 5) {
        params_[index] = value;
    } else if (index == kParamMidiFlag) {
        midiFlag_ = value != 0;
        UpdateMidiFlag();
    }
}

int CSystem::GetMidiFlag() const {
    const IPropertiesOwner* settings = GetSettings();
    // This setting overrides the bar's flag without changing it, so the stored value takes effect
    // again once the setting is switched back.
    if (settings && settings->GetPreferenceInt(kTimeSignatureModeSetting) == 1) return 0;
    return midiFlag_ ? 1 : 0;
}

// Sends the effective flag from GetMidiFlag, not the stored one. Without a MIDI column or a
// builder there is nothing to tell.
void CSystem::UpdateMidiFlag() {
    if (CMidiSyncObject* column = GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->SetOwnTimeSignature(column, GetMidiFlag() != 0);
}

void CSystem::Resize(CEditTransaction& transaction, std::int32_t width) {
    transaction.Add(std::make_unique<COpSystemResize>(this, width));
}

void CSystem::SetFavSysParam(CEditTransaction& transaction, int index, std::int32_t value) {
    transaction.Add(std::make_unique<COpSystemFavSysParam>(this, index, value));
}

// Measures are paired by staff index, and a pair with a side missing is skipped. All changes go
// through the transaction.
void CSystem::CopyParamsTo(CSystem& other, CEditTransaction& transaction, bool keepHeaderGap) const {
    for (std::size_t i = 0; i < measures_.size(); ++i) {
        const CMeasure* from = measures_[i];
        CMeasure* to = other.GetMeasure(int(i));
        if (from && to && to != from)
            to->SetSpacing(transaction, from->GetParamValue(0), from->GetParamValue(1),
                           from->GetParamValue(2));
    }
    // With keepHeaderGap, parameters 0 to 3 are copied and the other bar keeps its own parameter
    // 4.
    const int last = keepHeaderGap ? 3 : 4;
    for (int p = 0; p <= last; ++p) other.SetFavSysParam(transaction, p, params_[p]);
}

// ---------------------------------------------------------------- time signature

void CSystem::SetTimeSignatureChunk(CChunk* chunk) {
    if (timeSignature_ && chunk && chunk != timeSignature_) {
        CChunk* old = timeSignature_;
        // The pointer is cleared before the old signature is told, so a call back during
        // RemoveMeasure does not find it still in place. Passing null skips this step and simply
        // forgets the chunk.
        timeSignature_ = nullptr;
        if (auto* ts = AsTimeSignature(old)) ts->RemoveMeasure(this, false, nullptr);
    }
    timeSignature_ = chunk;
    // Both pointers refer to the same object, the second through its time signature interface, and
    // must change together because GetTimeSignatureLength reads only the second.
    timeSignatureSeam_ = AsTimeSignature(chunk);
}

// Among the bars sharing a signature, the first one owns it. That bar alone collects and saves it,
// which keeps it from appearing twice.
bool CSystem::OwnsTimeSignature() const {
    auto* ts = AsTimeSignature(timeSignature_);
    return ts && ts->GetFirstBar() == this;
}

void CSystem::SetMultiRestCount(std::int32_t count) {
    // The count is stored before the grid renumbers, so the renumbering can already see it.
    multiRestCount_ = count;
    if (grid_) grid_->RenumberBars();
    if (CMidiSyncObject* column = GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder()) builder->SetBarCount(column, count);
}

void CSystem::SetMultiRest(CEditTransaction& transaction, std::int32_t count) {
    ly::EditScope scope(transaction, kMultiRestName);
    if (count != 0) {
        // A non-zero count first deletes the vertical slices in each measure; a count of 0 leaves
        // the contents alone. The loop runs over a copy of the chunk list, and IndexOf is tested
        // before the chunk is touched, since an earlier deletion may have removed it.
        for (CMeasure* measure : measures_) {
            if (!measure) continue;
            // A deleted slice may take chunks of the copy with it (the pieces of its ties).
            for (CMeasureChunk* chunk : ChunkList(measure->GetChunks()))
                if (measure->IndexOf(chunk) >= 0 && chunk->GetTypeTag() == tags::kVertical)
                    chunk->Delete(transaction);
        }
    }
    transaction.Add(std::make_unique<COpSystemSetMultiRest>(this, count));
}

// ---------------------------------------------------------------- tests

bool CSystem::IsEmpty() const {
    for (CMeasure* measure : measures_)
        if (measure && !measure->IsEmpty()) return false;
    // The bar that owns a time signature is not empty even when its measures are; a later bar that
    // merely shares the signature can be.
    return !OwnsTimeSignature();
}

bool CSystem::HasNoVisibleMeasure() const { return FindFirstVisibleMeasure() == nullptr; }

// Leaves out ossia staves, which HasNoVisibleMeasure does not. A bar showing only an ossia measure
// therefore counts 0 here, yet is not without a visible measure.
int CSystem::CountVisibleMeasures() const {
    int n = 0;
    for (CMeasure* measure : measures_)
        if (measure && measure->IsShown() && !measure->IsOnOssiaStaff()) ++n;
    return n;
}

void CSystem::ClearWholeSelection() {
    for (CMeasure* measure : measures_)
        if (measure) measure->ClearWholeSelected();
}

// ---------------------------------------------------------------- building and removal

void CSystem::InitBar(CSystemManager* grid, const std::vector<CStaff*>& staves, int index,
                      std::int32_t width) {
    grid_ = grid;
    nominalWidth_ = width;
    actualWidth_ = width;
    index_ = index;
    // Drops the slots without deleting any measures, so this is meant for a bar that holds none
    // yet.
    measures_.clear();
    for (CStaff* staff : staves) {
        // Each entry in staves gets a measure, even a null one, so slot numbers match staff
        // positions. Without a grid the measures get id 0.
        auto* measure = new CMeasure(grid ? grid->NextId() : 0);
        measure->SetBarAndShown(this, true);
        measure->SetStaff(staff);
        measures_.push_back(measure);
        // The staff takes the measure at the bar's own index, which keeps its list of measures in
        // step with the columns of the grid.
        if (staff) staff->InsertMeasureAt(index, measure);
    }
}

// The grid lets go of the bar first. With a list, the bar is handed to the caller, who then owns
// it; without one, it deletes itself, so the pointer must not be used after the call.
void CSystem::Detach(bool keepEnd, ObjectList* released) {
    if (grid_) grid_->DetachSystem(this, keepEnd, released);
    if (released) {
        released->push_back(this);
        return;
    }
    delete this;
}

// ---------------------------------------------------------------- file

void CSystem::SaveRecord(RecordWriter& writer, bool selectionOnly) {
    CPart* part = GetPart();
    std::vector<std::uint32_t> measureIds;
    measureIds.reserve(measures_.size());
    // Empty slots are written as id 0, not left out, so that the remaining measures return to the
    // same staff index on loading.
    for (CMeasure* measure : measures_) measureIds.push_back(measure ? measure->GetObjectId() : 0);

    writer.BeginRecord(tags::kSystem, GetObjectId());
    writer.WriteBE(part ? part->GetObjectId() : 0, 4);
    writer.WriteBE(startBarline_ ? startBarline_->GetObjectId() : 0, 4);
    writer.WriteBE(endBarline_ ? endBarline_->GetObjectId() : 0, 4);
    writer.WriteBE(timeSignature_ ? timeSignature_->GetObjectId() : 0, 4);
    writer.WriteBE(std::uint32_t(multiRestCount_), 4);
    writer.WriteIdList(measureIds);
    writer.WriteBE(std::uint32_t(nominalWidth_), 4);
    // Only the low 16 bits are kept: -5 is written as 0xFFFB, which the signed 16-bit read in
    // LoadBody turns back into -5. A value outside the 16-bit range does not survive saving.
    writer.WriteBE(std::uint32_t(params_[0]) & 0xFFFF, 2);
    for (int i = 1; i < 5; ++i) writer.WriteBE(std::uint32_t(params_[i]), 4);
    writer.WriteBE(midiFlag_ ? 1 : 0, 1);
    writer.EndRecord();

    // The measures follow as records of their own after the bar's record, which holds only their
    // ids.
    for (CMeasure* measure : measures_)
        if (measure) measure->SaveRecord(writer, selectionOnly);
    // The signature's id is in the record of each bar that uses it, but its own record is written
    // once, by the owning bar. When only the selection is saved, it must be marked as well.
    if (timeSignature_ && OwnsTimeSignature() && (!selectionOnly || timeSignature_->IsMarked()))
        timeSignature_->SaveRecord(writer, selectionOnly);
}

// Gives null for a null measure, for one without a bar, and for one whose bar is of another class.
CSystem* CSystem::OfMeasure(const CMeasure* measure) {
    return measure ? dynamic_cast<CSystem*>(measure->GetBar()) : nullptr;
}
