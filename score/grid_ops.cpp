/*
 * Applies undoable edits to a score's staves, measures, bars, barlines, jump marks and parts. A
 * constructor records the ids that lead to its target, the new value and the value found at that
 * moment, so an operation has to be built before its edit is made. Execute turns the ids back into
 * objects, checks them and applies the new state, returning false when it refuses. CreateInverse
 * builds the opposite from the recorded data without reading the score: value edits swap old and
 * new, while insertions and deletions turn into each other under the same ids. Part insertion and
 * deletion also share the removed part itself.
 */
#include "score/grid_ops.h"

#include <algorithm>
#include <iterator>

#include "score/barline.h"
#include "score/measure.h"
#include "score/midi_instrument.h"
#include "score/part.h"
#include "score/score.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// A null object and an object of another type both come back as null, so one check after the cast
// covers an unresolved level and a wrong one.
template <typename T>
T* As(ly::IPathObject* object) {
    return dynamic_cast<T*>(object);
}

// Tries the barline's own part, then the bar before it, then the bar after it. The bar after is
// asked only when there is no bar before, as with a barline that opens the grid.
CPart* PartOfBarline(CBarlineChunk* barline) {
    if (!barline) return nullptr;
    if (barline->GetPart()) return barline->GetPart();
    if (barline->GetBarBefore()) return barline->GetBarBefore()->GetPart();
    return barline->GetBarAfter() ? barline->GetBarAfter()->GetPart() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- staff values

COpStaffNameAbbr::COpStaffNameAbbr(CStaff* staff, std::string name, std::string abbreviation)
    : newName_(std::move(name)), newAbbreviation_(std::move(abbreviation)) {
    SetFromStaff(staff);
    if (staff) {
        // The staff's own strings are recorded, not the ones it may show from its template, so an
        // empty own name is restored as empty.
        oldName_ = staff->GetOwnName();
        oldAbbreviation_ = staff->GetOwnAbbreviation();
    }
}

// The default constructor leaves everything blank, so the path and all four strings have to be
// filled in here. Inverting the inverse gives the first edit again.
std::unique_ptr<COperation> COpStaffNameAbbr::CreateInverse() {
    std::unique_ptr<COpStaffNameAbbr> inverse(new COpStaffNameAbbr());
    inverse->CopyPathFrom(*this);
    inverse->oldName_ = newName_;
    inverse->oldAbbreviation_ = newAbbreviation_;
    inverse->newName_ = oldName_;
    inverse->newAbbreviation_ = oldAbbreviation_;
    return inverse;
}

bool COpStaffNameAbbr::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    if (!staff) return false;
    staff->StoreName(newName_);
    staff->StoreAbbreviation(newAbbreviation_);
    return true;
}

COpStaffTemplate::COpStaffTemplate(CStaff* staff, std::int32_t index) : newValue_(index) {
    SetFromStaff(staff);
    // The old index is read now because CreateInverse has no staff to ask; without a staff it is
    // 0.
    oldValue_ = staff ? staff->GetTemplateIndex() : 0;
}

std::unique_ptr<COperation> COpStaffTemplate::CreateInverse() {
    std::unique_ptr<COpStaffTemplate> inverse(new COpStaffTemplate());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpStaffTemplate::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    if (!staff) return false;
    staff->SetTemplateIndex(newValue_);
    return true;
}

COpStaffBracketing::COpStaffBracketing(CStaff* staff, std::int32_t flags) : newValue_(flags) {
    SetFromStaff(staff);
    oldValue_ = staff ? staff->GetBracketing() : 0;
}

std::unique_ptr<COperation> COpStaffBracketing::CreateInverse() {
    std::unique_ptr<COpStaffBracketing> inverse(new COpStaffBracketing());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpStaffBracketing::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    if (!staff) return false;
    staff->SetBracketingValue(newValue_);
    return true;
}

// The program is narrowed to eight bits: 40 stays 40, while -1 becomes 255, the value that stands
// for the template's program.
COpStaffVoiceInstr::COpStaffVoiceInstr(CStaff* staff, int voice, int program)
    : voice_(voice), newValue_(std::uint8_t(program)) {
    SetFromStaff(staff);
    CMidiInstrument* own = staff ? staff->GetVoiceSlot(voice) : nullptr;
    // A voice without an instrument of its own is recorded as 255, just like an own instrument
    // with no override, so undo writes 255 in both cases.
    oldValue_ = own ? std::uint8_t(own->GetProgramOverride()) : std::uint8_t(255);
}

std::unique_ptr<COperation> COpStaffVoiceInstr::CreateInverse() {
    std::unique_ptr<COpStaffVoiceInstr> inverse(new COpStaffVoiceInstr());
    inverse->CopyPathFrom(*this);
    // The voice belongs to the target but is not part of the path, so CopyPathFrom does not bring
    // it along.
    inverse->voice_ = voice_;
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpStaffVoiceInstr::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    // The voice must lie between 0 and kVoices - 1; any other number is refused before the staff
    // is changed.
    if (!staff || voice_ < 0 || voice_ >= CStaff::kVoices) return false;
    staff->SetVoiceProgramOverride(voice_, newValue_);
    return true;
}

// ---------------------------------------------------------------- staves

COpStaffIns::COpStaffIns(CPart* part, int index, std::uint32_t id, int ossiaKind)
    : id_(id), index_(index), ossiaKind_(ossiaKind) {
    SetFromPart(part);
}

std::unique_ptr<COperation> COpStaffIns::CreateInverse() {
    std::unique_ptr<COpStaffDel> inverse(new COpStaffDel());
    inverse->CopyPathFrom(*this);
    // The insertion's path ends at the part, with the new staff's id held aside in id_. The
    // deletion has to find that staff, so the id moves into the path.
    inverse->m_ids[ly::kScoreLevelStaff] = id_;
    inverse->index_ = index_;
    inverse->ossiaKind_ = ossiaKind_;
    return inverse;
}

bool COpStaffIns::Execute() {
    if (!EnsureResolved()) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    // The id must still be free in the grid: later operations find the staff by it, and running
    // the insertion twice in a row must not add a second one.
    if (!part || !part->GetGrid() || part->GetGrid()->FindStaffById(id_)) return false;
    return part->AddStaff(index_, ossiaKind_, id_) != nullptr;
}

// Index and ossia kind are read while the staff is still in its grid. With the id they are all
// that the inverse receives; the staff's name, template and measures are not recorded here.
COpStaffDel::COpStaffDel(CStaff* staff) {
    SetFromStaff(staff);
    index_ = staff ? staff->GetIndex() : 0;
    ossiaKind_ = staff ? staff->GetOssiaKind() : 0;
}

std::unique_ptr<COperation> COpStaffDel::CreateInverse() {
    std::unique_ptr<COpStaffIns> inverse(new COpStaffIns());
    inverse->CopyPathFrom(*this);
    inverse->id_ = m_ids[ly::kScoreLevelStaff];
    // The staff does not exist when the insertion runs, so its id leaves the path, which then ends
    // at the part.
    inverse->m_ids[ly::kScoreLevelStaff] = 0;
    inverse->index_ = index_;
    inverse->ossiaKind_ = ossiaKind_;
    return inverse;
}

bool COpStaffDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    if (!part || !staff || !part->GetGrid()) return false;
    part->GetGrid()->RemoveStaff(staff);
    return true;
}

// ---------------------------------------------------------------- measures

COpMeasureCreate::COpMeasureCreate(CStaff* staff, CSystem* bar, std::uint32_t id) : id_(id) {
    SetFromStaff(staff);
    // The staff has already filled in the upper part of the path, so the bar is added with false;
    // operations that name a bar alone pass true.
    SetFromBar(bar, false);
}

std::unique_ptr<COperation> COpMeasureCreate::CreateInverse() {
    std::unique_ptr<COpMeasureDel> inverse(new COpMeasureDel());
    inverse->CopyPathFrom(*this);
    // The measure exists by the time the deletion runs, so its id becomes the last step of the
    // path.
    inverse->m_ids[ly::kScoreLevelMeasure] = id_;
    return inverse;
}

bool COpMeasureCreate::Execute() {
    if (!EnsureResolved()) return false;
    auto* staff = As<CStaff>(Object(ly::kScoreLevelStaff));
    auto* bar = As<CSystem>(Object(ly::kScoreLevelBar));
    // A zero id is refused, as is one already used in the bar, since undo and redo find the
    // measure by its id.
    if (!staff || !bar || id_ == 0 || bar->FindMeasureById(id_)) return false;
    const int staffIndex = staff->GetIndex();
    const int barIndex = bar->GetIndex();
    if (staffIndex == CSystemManager::kNotFound || barIndex == CSystemManager::kNotFound) return false;
    staff->SetIndex(staffIndex);
    bar->SetIndex(barIndex);
    // A bar's measures are indexed by staff, and its list may be shorter than the staff's index.
    // For staff index 2 and a bar with one slot, the list grows to three.
    if (bar->GetMeasureCount() <= staffIndex) bar->ResizeMeasures(staffIndex + 1);
    // The cell must be empty; an existing measure is never replaced.
    if (bar->GetMeasure(staffIndex)) return false;
    // Every refusal comes before this allocation, so none of them can leave a measure behind that
    // belongs to no bar.
    auto* measure = new CMeasure(id_);
    measure->AttachToSystem(bar, staff);
    return true;
}

// Only the ids are recorded, not what the measure holds, so undoing this operation alone brings
// back an empty measure with the same id.
COpMeasureDel::COpMeasureDel(CMeasure* measure) { SetFromMeasure(measure); }

std::unique_ptr<COperation> COpMeasureDel::CreateInverse() {
    std::unique_ptr<COpMeasureCreate> inverse(new COpMeasureCreate());
    inverse->CopyPathFrom(*this);
    inverse->id_ = m_ids[ly::kScoreLevelMeasure];
    // The id now travels in id_ and is cleared from the path, because no measure answers to it
    // until the insertion has run.
    inverse->m_ids[ly::kScoreLevelMeasure] = 0;
    return inverse;
}

bool COpMeasureDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* measure = As<CMeasure>(Object(ly::kScoreLevelMeasure));
    if (!measure) return false;
    measure->Detach(nullptr);
    return true;
}

// ---------------------------------------------------------------- bars

COpSystemIns::COpSystemIns(CPart* part, std::uint32_t barId, std::uint32_t barlineId, int index,
                           bool newBarlineBefore)
    : barId_(barId), barlineId_(barlineId), index_(index), flag_(newBarlineBefore) {
    SetFromPart(part);
}

// The deletion's flag says which barline goes with the bar: true the start one, false the end one.
// An insertion at index 3 with flag_ false gives false, and with flag_ true gives true. At index 0
// there is no previous bar, so the result is true whatever flag_ was.
std::unique_ptr<COperation> COpSystemIns::CreateInverse() {
    std::unique_ptr<COpSystemDel> inverse(new COpSystemDel());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[ly::kScoreLevelBar] = barId_;
    inverse->barlineId_ = barlineId_;
    inverse->index_ = index_;
    // The new barline is the bar's end barline only when it followed its previous bar's.
    inverse->flag_ = !(index_ > 0 && !flag_);
    return inverse;
}

bool COpSystemIns::Execute() {
    if (!EnsureResolved()) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    CSystemManager* grid = part ? part->GetGrid() : nullptr;
    // An empty grid is refused, and both ids must be free, the bar's and the barline's, because
    // each is used for a new object.
    if (!grid || grid->GetSystemCount() == 0 || grid->FindSystemById(barId_) || grid->FindBarline(barlineId_))
        return false;
    return grid->AddSystem(barId_, barlineId_, index_, flag_) != nullptr;
}

// Records the id of the barline that will go with the bar, chosen by the same flag that Execute
// passes to Detach, so the inverse can create it again under that id. The one that stays is not
// recorded.
COpSystemDel::COpSystemDel(CSystem* bar, bool flag) : flag_(flag) {
    SetFromBar(bar, true);
    if (!bar) return;
    index_ = bar->GetIndex();
    CBarlineChunk* barline = flag ? bar->GetStartBarline() : bar->GetEndBarline();
    barlineId_ = barline ? barline->GetObjectId() : 0;
}

std::unique_ptr<COperation> COpSystemDel::CreateInverse() {
    std::unique_ptr<COpSystemIns> inverse(new COpSystemIns());
    inverse->CopyPathFrom(*this);
    inverse->barId_ = m_ids[ly::kScoreLevelBar];
    // The bar is absent when the insertion runs, so the path may only lead to the part.
    inverse->m_ids[ly::kScoreLevelBar] = 0;
    inverse->barlineId_ = barlineId_;
    inverse->index_ = index_;
    inverse->flag_ = flag_;
    return inverse;
}

bool COpSystemDel::Execute() {
    if (!EnsureResolved()) return false;
    auto* bar = As<CSystem>(Object(ly::kScoreLevelBar));
    // A grid keeps at least one bar.
    if (!bar || !bar->GetGrid() || bar->GetGrid()->GetSystemCount() < 2) return false;
    bar->Detach(flag_, nullptr);
    return true;
}

COpSystemResize::COpSystemResize(CSystem* bar, std::int32_t width) : newWidth_(width) {
    m_mergeKey = kMergeKey;
    SetFromBar(bar, true);
    oldWidth_ = bar ? bar->GetNominalWidth() : 0;
}

std::unique_ptr<COperation> COpSystemResize::CreateInverse() {
    std::unique_ptr<COpSystemResize> inverse(new COpSystemResize());
    // The default constructor does not set the merge key, so it is set here as in the public
    // constructor.
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->oldWidth_ = newWidth_;
    inverse->newWidth_ = oldWidth_;
    return inverse;
}

bool COpSystemResize::Execute() {
    if (!EnsureResolved()) return false;
    auto* bar = As<CSystem>(Object(ly::kScoreLevelBar));
    if (!bar) return false;
    bar->SetWidth(newWidth_);
    return true;
}

// Two resizes merge only when they concern the same bar and the second starts where the first
// ended. 100 to 120 accepts 120 to 150, but not 130 to 150, where a width in between would be
// lost.
bool COpSystemResize::CanMerge(const COperation& other) const {
    auto* resize = dynamic_cast<const COpSystemResize*>(&other);
    return resize && IsSameTarget(other) && newWidth_ == resize->oldWidth_;
}

// Takes over only the later new width; oldWidth_ stays, so 100 to 120 merged with 120 to 150
// undoes straight to 100. Only the type is checked here, so CanMerge has to be asked first. The
// other operation is consumed even on refusal.
bool COpSystemResize::Merge(std::unique_ptr<COperation> other) {
    auto* resize = dynamic_cast<COpSystemResize*>(other.get());
    if (!resize) return false;
    newWidth_ = resize->newWidth_;
    return true;
}

COpSystemSetMultiRest::COpSystemSetMultiRest(CSystem* bar, std::int32_t count) : newCount_(count) {
    SetFromBar(bar, true);
    // Read before the change, as the inverse takes its count from here and not from the bar.
    oldCount_ = bar ? bar->GetMultiRestCount() : 0;
}

std::unique_ptr<COperation> COpSystemSetMultiRest::CreateInverse() {
    std::unique_ptr<COpSystemSetMultiRest> inverse(new COpSystemSetMultiRest());
    inverse->CopyPathFrom(*this);
    inverse->newCount_ = oldCount_;
    inverse->oldCount_ = newCount_;
    return inverse;
}

bool COpSystemSetMultiRest::Execute() {
    if (!EnsureResolved()) return false;
    auto* bar = As<CSystem>(Object(ly::kScoreLevelBar));
    if (!bar) return false;
    bar->SetMultiRestCount(newCount_);
    return true;
}

COpSwapMeasures::COpSwapMeasures(CStaff* firstStaff, CSystem* firstBar, CStaff* secondStaff,
                                 CSystem* secondBar) {
    SetFromStaff(firstStaff);
    SetFromBar(firstBar, false);
    // The base class holds a single path, used for the first cell, so the second cell gets its own
    // ids and objects.
    SetFromStaff(secondIds_, secondObjects_, secondStaff);
    SetFromBar(secondIds_, secondObjects_, secondBar, false);
}

// Both sets of pointers have to be dropped together, or the second could outlive the objects it
// points to.
void COpSwapMeasures::ClearResolved() {
    CScoreAtomOperation::ClearResolved();
    secondObjects_.fill(nullptr);
}

std::unique_ptr<COperation> COpSwapMeasures::CreateInverse() {
    std::unique_ptr<COpSwapMeasures> inverse(new COpSwapMeasures());
    inverse->CopyPathFrom(*this);
    inverse->secondIds_ = secondIds_;
    // Both cells lie in one part, so the second path takes its part id from the first.
    inverse->secondIds_[ly::kScoreLevelPart] = m_ids[ly::kScoreLevelPart];
    return inverse;
}

bool COpSwapMeasures::Execute() {
    if (!EnsureResolved()) return false;
    // The second cell is looked up every time.
    PathObjects second{};
    const bool found = ResolvePath(GetScore(), secondIds_, second);
    // The swap works on the local result alone, so no pointer to the second cell is kept, whether
    // or not the lookup succeeded.
    secondObjects_.fill(nullptr);
    if (!found) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    auto* staffA = As<CStaff>(Object(ly::kScoreLevelStaff));
    auto* barA = As<CSystem>(Object(ly::kScoreLevelBar));
    auto* staffB = As<CStaff>(second[ly::kScoreLevelStaff]);
    auto* barB = As<CSystem>(second[ly::kScoreLevelBar]);
    CSystemManager* grid = part ? part->GetGrid() : nullptr;
    // Both bars must belong to this part's grid, since the swap below addresses them by their
    // index in it.
    if (!grid || !staffA || !barA || !staffB || !barB || barA->GetGrid() != grid || barB->GetGrid() != grid)
        return false;
    grid->SwapStaffMeasures(staffA, grid->IndexOfSystem(barA), staffB, grid->IndexOfSystem(barB));
    // Each measure takes the clef and key in force at its new place (a key that begins in it goes
    // with it), so that the swap back gives every staff its links again.
    for (CMeasure* measure : {barA->GetMeasure(staffA->GetIndex()), barB->GetMeasure(staffB->GetIndex())}) {
        // The cells are read again after the swap, so these are the measures at their new places.
        // Either may be empty, and a measure may have no key.
        auto* key = measure ? measure->GetKeySignature() : nullptr;
        if (!key) continue;
        key->RemoveMeasure(measure, false, nullptr);  // its list is kept in bar order
        key->AddMeasure(measure);
    }
    for (CStaff* staff : {staffA, staffB}) {
        // Relinking comes after both key lists have been put back in order, and covers each staff
        // that took part.
        staff->RelinkClefs();
        staff->RelinkKeySignatures();
        // In a swap within one staff both entries are the same, and one pass is enough.
        if (staffA == staffB) break;
    }
    return true;
}

COpSystemFavSysParam::COpSystemFavSysParam(CSystem* bar, int index, std::int32_t value)
    : newValue_(value), index_(index) {
    SetFromBar(bar, true);
    oldValue_ = bar ? bar->GetParamValue(index) : 0;
}

std::unique_ptr<COperation> COpSystemFavSysParam::CreateInverse() {
    std::unique_ptr<COpSystemFavSysParam> inverse(new COpSystemFavSysParam());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    // The two values mean nothing without the parameter they belong to, so the index goes along
    // unchanged.
    inverse->index_ = index_;
    return inverse;
}

bool COpSystemFavSysParam::Execute() {
    if (!EnsureResolved()) return false;
    auto* bar = As<CSystem>(Object(ly::kScoreLevelBar));
    if (!bar) return false;
    bar->SetParam(index_, newValue_);
    return true;
}

// ---------------------------------------------------------------- barlines

CBarlineOperation::CBarlineOperation(CBarlineChunk* barline) {
    // The barline is reached straight from its part, so the staff, bar and measure levels of the
    // path are not set here.
    SetFromPart(PartOfBarline(barline));
    SetLevel(ly::kScoreLevelChunk, barline);
}

// Finds the barline by its id through the part, not through the object at the chunk level. The
// search is repeated on each call, so a barline created again under the same id is found.
CBarlineChunk* CBarlineOperation::ResolveBarline() {
    if (!EnsureResolved()) return nullptr;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    return part ? part->FindBarline(m_ids[ly::kScoreLevelChunk]) : nullptr;
}

// Reads the part from the path without resolving it, so it has to follow a successful
// ResolveBarline; otherwise it may find no part and do nothing.
void CBarlineOperation::RenumberPart() {
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    if (part && part->GetGrid()) part->GetGrid()->RenumberBars();
}

COpBarlineParam::COpBarlineParam(CBarlineChunk* barline, int index, std::int32_t value)
    : CBarlineOperation(barline), newValue_(value), index_(index) {
    // Without a barline the old value is 0; Execute then depends on ResolveBarline to refuse.
    oldValue_ = barline ? barline->GetParam(index) : 0;
}

std::unique_ptr<COperation> COpBarlineParam::CreateInverse() {
    std::unique_ptr<COpBarlineParam> inverse(new COpBarlineParam());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    inverse->index_ = index_;
    return inverse;
}

bool COpBarlineParam::Execute() {
    CBarlineChunk* barline = ResolveBarline();
    if (!barline) return false;
    barline->SetParam(index_, newValue_);
    return true;
}

COpBarlineAltRepeatNum::COpBarlineAltRepeatNum(CBarlineChunk* barline, std::uint32_t mask)
    : CBarlineOperation(barline), newValue_(mask) {
    oldValue_ = barline ? barline->GetEndingNumbers() : 0;
}

std::unique_ptr<COperation> COpBarlineAltRepeatNum::CreateInverse() {
    std::unique_ptr<COpBarlineAltRepeatNum> inverse(new COpBarlineAltRepeatNum());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpBarlineAltRepeatNum::Execute() {
    CBarlineChunk* barline = ResolveBarline();
    if (!barline) return false;
    barline->SetEndingNumbersValue(newValue_);
    // Renumbering has to follow the change, or the bars would be numbered by the old endings. Undo
    // runs through this same method and so renumbers as well.
    RenumberPart();
    return true;
}

COpBarlineAltRepeatEnd::COpBarlineAltRepeatEnd(CBarlineChunk* barline, bool on)
    : CBarlineOperation(barline), newValue_(on) {
    oldValue_ = barline && barline->HasEndingEnd();
}

std::unique_ptr<COperation> COpBarlineAltRepeatEnd::CreateInverse() {
    std::unique_ptr<COpBarlineAltRepeatEnd> inverse(new COpBarlineAltRepeatEnd());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpBarlineAltRepeatEnd::Execute() {
    CBarlineChunk* barline = ResolveBarline();
    if (!barline) return false;
    barline->SetEndingEndValue(newValue_);
    // The end of an ending affects the numbering just as its numbers do, so the new value must be
    // stored first.
    RenumberPart();
    return true;
}

// ---------------------------------------------------------------- jumps

CJumpOperation::CJumpOperation(CJumpChunk* jump) : CBarlineOperation(jump ? jump->GetBarline() : nullptr) {
    // The barline is already at the chunk level; the jump's id goes one level below it, and both
    // are needed to find the mark again.
    SetLevel(ly::kScoreLevelChild, jump);
}

// Searches the barline's attached marks by id on each call, so it also finds a mark that
// COpJumpSymbolIns has made anew under the old id.
CJumpChunk* CJumpOperation::ResolveJump() {
    CBarlineChunk* barline = ResolveBarline();
    return barline ? barline->FindAttached(m_ids[ly::kScoreLevelChild]) : nullptr;
}

COpJumpSymbolPos::COpJumpSymbolPos(CJumpChunk* jump, std::int32_t placement, std::int32_t xOffset)
    : CJumpOperation(jump), newPlacement_(placement), newOffset_(xOffset) {
    m_mergeKey = kMergeKey;
    if (jump) {
        oldPlacement_ = jump->GetPlacement();
        oldOffset_ = jump->GetXOffset();
    }
}

std::unique_ptr<COperation> COpJumpSymbolPos::CreateInverse() {
    std::unique_ptr<COpJumpSymbolPos> inverse(new COpJumpSymbolPos());
    // As with bar widths, the merge key has to be set by hand on an object made by the default
    // constructor.
    inverse->m_mergeKey = kMergeKey;
    inverse->CopyPathFrom(*this);
    inverse->newPlacement_ = oldPlacement_;
    inverse->newOffset_ = oldOffset_;
    inverse->oldPlacement_ = newPlacement_;
    inverse->oldOffset_ = newOffset_;
    return inverse;
}

bool COpJumpSymbolPos::Execute() {
    CJumpChunk* jump = ResolveJump();
    if (!jump) return false;
    jump->SetPosition(newPlacement_, newOffset_);
    return true;
}

// Placement and offset must both continue from this move. (0, 10) to (0, 25) accepts (0, 25) to
// (1, 5), and the merged move runs from (0, 10) to (1, 5).
bool COpJumpSymbolPos::CanMerge(const COperation& other) const {
    auto* move = dynamic_cast<const COpJumpSymbolPos*>(&other);
    return move && IsSameTarget(other) && newPlacement_ == move->oldPlacement_ &&
           newOffset_ == move->oldOffset_;
}

// The old placement and offset stay as they are, so one undo returns the mark to where the first
// move began. The caller must have asked CanMerge, as only the type is checked.
bool COpJumpSymbolPos::Merge(std::unique_ptr<COperation> other) {
    auto* move = dynamic_cast<COpJumpSymbolPos*>(other.get());
    if (!move) return false;
    newPlacement_ = move->newPlacement_;
    newOffset_ = move->newOffset_;
    return true;
}

COpHideJumpSymbol::COpHideJumpSymbol(CJumpChunk* jump, bool hidden)
    : CJumpOperation(jump), newHidden_(hidden) {
    oldHidden_ = jump && jump->IsFlagged();
}

std::unique_ptr<COperation> COpHideJumpSymbol::CreateInverse() {
    std::unique_ptr<COpHideJumpSymbol> inverse(new COpHideJumpSymbol());
    inverse->CopyPathFrom(*this);
    inverse->newHidden_ = oldHidden_;
    inverse->oldHidden_ = newHidden_;
    return inverse;
}

bool COpHideJumpSymbol::Execute() {
    CJumpChunk* jump = ResolveJump();
    if (!jump) return false;
    jump->SetFlagged(newHidden_ ? 1 : 0);
    return true;
}

// There is no jump to take the path from yet, so it is built from the barline and the new id is
// put in by hand. index_ keeps its default of -1, since no place in the list has been recorded.
COpJumpSymbolIns::COpJumpSymbolIns(CBarlineChunk* barline, std::uint32_t id, int kind)
    : CJumpOperation(), kind_(kind) {
    SetFromPart(PartOfBarline(barline));
    SetLevel(ly::kScoreLevelChunk, barline);
    m_ids[ly::kScoreLevelChild] = id;
}

// Unlike a staff or bar insertion, this one already keeps the new id in the path, so copying the
// path is enough and nothing has to be moved or cleared.
std::unique_ptr<COperation> COpJumpSymbolIns::CreateInverse() {
    std::unique_ptr<COpJumpSymbolDel> inverse(new COpJumpSymbolDel());
    inverse->CopyPathFrom(*this);
    inverse->kind_ = kind_;
    inverse->index_ = index_;
    return inverse;
}

bool COpJumpSymbolIns::Execute() {
    CBarlineChunk* barline = ResolveBarline();
    const std::uint32_t id = m_ids[ly::kScoreLevelChild];
    // The mark itself is not expected to exist: only the barline is looked up, and the id must be
    // nonzero and not yet attached to it.
    if (!barline || id == 0 || barline->FindAttached(id)) return false;
    auto* jump = new CJumpChunk(id, kind_);
    jump->AttachToBarline(barline, index_);
    return true;
}

COpJumpSymbolDel::COpJumpSymbolDel(CJumpChunk* jump) : CJumpOperation(jump) {
    if (!jump) return;
    kind_ = jump->GetKind();
    if (CBarlineChunk* barline = jump->GetBarline()) {
        const auto& jumps = barline->GetJumps();
        // The distance from the start of the list is the mark's place: the third mark gives 2. A
        // mark that is not in the list gives the list's size, which stands for its end.
        index_ = std::int32_t(std::find(jumps.begin(), jumps.end(), jump) - jumps.begin());
    }
}

std::unique_ptr<COperation> COpJumpSymbolDel::CreateInverse() {
    std::unique_ptr<COpJumpSymbolIns> inverse(new COpJumpSymbolIns());
    inverse->CopyPathFrom(*this);
    inverse->kind_ = kind_;
    inverse->index_ = index_;
    return inverse;
}

bool COpJumpSymbolDel::Execute() {
    CJumpChunk* jump = ResolveJump();
    if (!jump) return false;
    // The mark is destroyed here, so the inverse relies on the kind and place recorded earlier to
    // make a new one.
    jump->Detach(true);
    return true;
}

// ---------------------------------------------------------------- parts

COpPartParam::COpPartParam(CPart* part, int index, std::int32_t value) : newValue_(value), index_(index) {
    SetFromPart(part);
    // A missing part gives 0; otherwise this is what undo will write back.
    oldValue_ = part ? part->GetParam(index) : 0;
}

std::unique_ptr<COperation> COpPartParam::CreateInverse() {
    std::unique_ptr<COpPartParam> inverse(new COpPartParam());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    inverse->index_ = index_;
    return inverse;
}

bool COpPartParam::Execute() {
    if (!EnsureResolved()) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    if (!part) return false;
    part->SetParamValue(index_, newValue_);
    return true;
}

COpPartName::COpPartName(CPart* part, std::string name) : newName_(std::move(name)) {
    SetFromPart(part);
    // Copied now, since the part's name is overwritten when the operation runs.
    if (part) oldName_ = part->GetName();
}

std::unique_ptr<COperation> COpPartName::CreateInverse() {
    std::unique_ptr<COpPartName> inverse(new COpPartName());
    inverse->CopyPathFrom(*this);
    inverse->newName_ = oldName_;
    inverse->oldName_ = newName_;
    return inverse;
}

bool COpPartName::Execute() {
    if (!EnsureResolved()) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    if (!part) return false;
    part->StoreName(newName_);
    return true;
}

// Constructor and destructor are defined here because the header only declares CPart, and
// unique_ptr needs the complete type to destroy it.
KeptPart::KeptPart() = default;

KeptPart::~KeptPart() = default;

COpPartIns::COpPartIns(int index, const std::uint32_t (&ids)[6]) : index_(index) {
    std::copy(std::begin(ids), std::end(ids), ids_);
    // The part does not exist yet, so there is no path to resolve; Execute works from index_ and
    // ids_ alone.
    m_resolved = false;
}

// Both operations hold the same KeptPart, whichever of them runs first. The first run creates the
// part, the inverse detaches it into kept_, and a second run takes it from there with its contents
// intact.
std::unique_ptr<COperation> COpPartIns::CreateInverse() {
    std::unique_ptr<COpPartDel> inverse(new COpPartDel());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[ly::kScoreLevelPart] = ids_[0];
    inverse->index_ = index_;
    std::copy(std::begin(ids_), std::end(ids_), inverse->ids_);
    // The part the inverse takes out comes back when this runs again.
    if (!kept_) kept_ = std::make_shared<KeptPart>();
    inverse->kept_ = kept_;
    return inverse;
}

// With three parts, index 3 appends and index 4 is refused. A kept part with the expected id is
// preferred to a new one.
bool COpPartIns::Execute() {
    auto* score = As<CScore>(GetScore());
    // Refused at an index beyond the parts, or when the part's id is taken.
    if (!score || index_ < 0 || index_ > score->GetPartCount() || score->FindPartById(ids_[0])) return false;
    if (kept_ && kept_->part && kept_->part->GetObjectId() == ids_[0])
        return score->ReattachPart(index_, std::move(kept_->part), kept_->current) != nullptr;
    return score->CreatePart(index_, ids_[0], ids_[1], ids_[2], ids_[3], ids_[4], ids_[5]) != nullptr;
}

COpPartDel::COpPartDel(CPart* part) {
    SetFromPart(part);
    if (!part) return;
    CScore* score = part->GetScore();
    // Execute starts from the score and never resolves the path, so the score has to be set here.
    SetScore(score);
    index_ = score ? score->IndexOfPart(part) : 0;
    ids_[0] = part->GetObjectId();
    CSystemManager* grid = part->GetGrid();
    // The ids follow the order that COpPartIns expects: part, first staff, first bar, its first
    // measure, start and end barline. Whatever is missing is recorded as 0. They are used to build
    // a new part when none was kept.
    CStaff* staff = grid ? grid->GetStaff(0) : nullptr;
    CSystem* bar = grid ? grid->GetSystem(0) : nullptr;
    ids_[1] = staff ? staff->GetObjectId() : 0;
    ids_[2] = bar ? bar->GetObjectId() : 0;
    ids_[3] = bar && bar->GetMeasure(0) ? bar->GetMeasure(0)->GetObjectId() : 0;
    ids_[4] = bar && bar->GetStartBarline() ? bar->GetStartBarline()->GetObjectId() : 0;
    ids_[5] = bar && bar->GetEndBarline() ? bar->GetEndBarline()->GetObjectId() : 0;
}

std::unique_ptr<COperation> COpPartDel::CreateInverse() {
    std::unique_ptr<COpPartIns> inverse(new COpPartIns());
    inverse->CopyPathFrom(*this);
    inverse->m_ids[ly::kScoreLevelPart] = 0;
    inverse->index_ = index_;
    std::copy(std::begin(ids_), std::end(ids_), inverse->ids_);
    // Created here if neither operation has needed it yet; a separate KeptPart on each side would
    // lose the link between them.
    if (!kept_) kept_ = std::make_shared<KeptPart>();
    inverse->kept_ = kept_;
    return inverse;
}

bool COpPartDel::Execute() {
    auto* score = As<CScore>(GetScore());
    CPart* part = score ? score->GetPart(index_) : nullptr;
    // Only the part that was recorded at the index goes.
    if (!part || part->GetObjectId() != ids_[0]) return false;
    // Even without an inverse the detached part needs an owner, so this operation then keeps it
    // alive by itself.
    if (!kept_) kept_ = std::make_shared<KeptPart>();
    // Has to be read before the part is detached, while the score can still name it as current;
    // ReattachPart gets it back on undo.
    kept_->current = score->GetCurrentPart() == part;
    kept_->part = score->DetachPartAt(index_);
    return true;
}

COpPartPageTemplates::COpPartPageTemplates(CPart* part, const PageTemplateList& templates)
    : newValue_(templates) {
    SetFromPart(part);
    // Taken before Execute assigns over the part's list, which is replaced as a whole and not
    // merged entry by entry.
    if (part) oldValue_ = part->GetPageTemplates();
}

std::unique_ptr<COperation> COpPartPageTemplates::CreateInverse() {
    std::unique_ptr<COpPartPageTemplates> inverse(new COpPartPageTemplates());
    inverse->CopyPathFrom(*this);
    inverse->newValue_ = oldValue_;
    inverse->oldValue_ = newValue_;
    return inverse;
}

bool COpPartPageTemplates::Execute() {
    if (!EnsureResolved()) return false;
    auto* part = As<CPart>(Object(ly::kScoreLevelPart));
    if (!part) return false;
    part->GetPageTemplates() = newValue_;
    return true;
}
