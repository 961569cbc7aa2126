// Part-wide passes over the structure of a grid: unifying key signatures across the staves,
// resetting the time signatures, the refresh after edits, the selection passes and the paste of
// a whole grid; and the part's commands that reach them.
#include <algorithm>
#include <set>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/paste_map.h"
#include "score/selection_seams.h"
#include "score/staff.h"
#include "score/staff_groups.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

// Both callers test the result for null and then skip the insertion, so without a factory the
// passes can still delete or change signatures but add none.
ly::INewSymbolFactory* Factory() { return ly::GetService<ly::NewSymbolFactoryService>(); }

// Null stands both for a null measure and for a key signature that is not the measure's own, so
// callers can read it as "nothing to edit here".
ly::IKeySignatureChunk* OwnKey(const CMeasure* measure) {
    if (!measure || !measure->OwnsKeySignature()) return nullptr;
    return measure->GetKeySignature();
}

}  // namespace

// ---------------------------------------------------------------- measures and bars

void CMeasure::AddToSelection(ly::IScoreSelection& selection) {
    // The time signature is the bar's, not the measure's, so selecting several staves of one bar
    // can pass the same object to the selection more than once.
    if (CChunk* time = GetBarTimeSignature()) selection.AddObject(time);
    for (CMeasureChunk* chunk : chunks_) selection.AddObject(chunk);
    selection.AddMeasure(this);
}

// Makes every measure of the bar match one reference measure: the first visible one, or the
// measure at index 0 when none is visible. If the reference has count 2, a measure whose own key
// has count 3 is changed to 2, one without a key of its own gets one inserted, and one that
// already agrees in count, kind and courtesy flag is left untouched.
void CSystem::UnifyKeySignature(CEditTransaction& transaction) {
    CMeasure* reference = FindFirstVisibleMeasure();
    if (!reference) reference = GetMeasureCount() > 0 ? GetMeasure(0) : nullptr;
    if (!reference) return;
    const ly::IKeySignatureChunk* key = OwnKey(reference);
    const int count = key ? key->GetKeyCount() : 0;
    const int kind = key ? key->GetKeyKind() : 0;
    const bool courtesy = key && key->ShowsCourtesy();
    // The loop runs over a copy, so an edit that alters measures_ cannot invalidate the iteration.
    for (CMeasure* measure : std::vector<CMeasure*>(measures_)) {
        if (!measure || measure == reference) continue;
        if (ly::IKeySignatureChunk* own = OwnKey(measure)) {
            // A reference without a key of its own means that no measure of the bar keeps one.
            if (!key)
                measure->GetKeySignatureChunk()->Delete(transaction);
            else if (own->GetKeyCount() != count || own->GetKeyKind() != kind ||
                     own->ShowsCourtesy() != courtesy)
                own->Change(transaction, count, kind, courtesy);
        } else if (key) {
            if (ly::INewSymbolFactory* factory = Factory()) {
                factory->InsertKeySignature(transaction, measure, transaction.NextObjectId(), count, kind);
                // The insertion takes only count and kind, so the courtesy flag needs a second
                // step. The key is looked up again through the measure, and nothing is changed if
                // none was made.
                if (ly::IKeySignatureChunk* made = OwnKey(measure); made && made->ShowsCourtesy() != courtesy)
                    made->Change(transaction, count, kind, courtesy);
            }
        }
    }
}

void CSystem::UpdateAfterEdit() { RecomputeTimes(); }

void CSystem::AddToSelection(ly::IScoreSelection& selection, int staffIndex) {
    // The position in measures_ is the staff index; a negative staffIndex takes all the staves.
    for (int s = 0; s < GetMeasureCount(); ++s)
        if (CMeasure* measure = measures_[std::size_t(s)]; measure && (staffIndex < 0 || staffIndex == s))
            measure->AddToSelection(selection);
}

// ---------------------------------------------------------------- the grid

void CSystemManager::UnifyKeySignaturesAcrossStaves(CEditTransaction& transaction) {
    // The bars are all edited before any staff is relinked, because the key signatures of a staff
    // run through the bars and links made earlier would miss later insertions and deletions.
    for (CSystem* bar : std::vector<CSystem*>(bars_))
        if (bar) bar->UnifyKeySignature(transaction);
    for (CStaff* staff : staves_)
        if (staff) staff->RelinkKeySignatures();
}

// Leaves the first bar's time signature as the only one by deleting those owned by the bars from
// index 1 on. If one of these bars reports no time signature at all, one is inserted in the first
// bar. A part with a single bar is left as it is.
void CSystemManager::ResetTimeSignaturesToFirst(CEditTransaction& transaction) {
    CSystem* first = GetFirstSystem();
    bool inserted = false;
    for (std::size_t i = 1; first && i < bars_.size(); ++i) {
        CSystem* bar = bars_[i];
        if (!bar) continue;
        // A bar can report a time signature it does not own, so ownership is tested before the
        // deletion.
        if (CChunk* time = bar->GetTimeSignatureChunk()) {
            if (bar->OwnsTimeSignature()) time->Delete(transaction);
        } else if (!inserted) {
            // One common time for the whole part: a second one would only replace it.
            if (ly::INewSymbolFactory* factory = Factory())
                factory->InsertTimeSignature(transaction, first, transaction.NextObjectId(), 4, 0);
            // Set even when there was no factory, so the insertion is tried once at most.
            inserted = true;
        }
    }
}

// Deletes a time signature that repeats the last one kept. With 4/4, 4/4, 3/4, 4/4 the second
// goes, while the last stays because it is compared with 3/4, not with the first.
void CSystemManager::RemoveRedundantTimeSignatures(CEditTransaction& transaction) {
    ly::TimeSignatureValue inForce;
    bool any = false;
    for (CSystem* bar : std::vector<CSystem*>(bars_)) {
        ly::TimeSignatureValue value;
        if (!bar || !bar->OwnsTimeSignature() || !bar->GetTimeSignature(value)) continue;
        // The first time signature found has nothing to be compared with, hence the test of any.
        if (any && value == inForce) {
            bar->GetTimeSignatureChunk()->Delete(transaction);
            continue;
        }
        inForce = value;
        any = true;
    }
}

// The table must have room for kStaffTableRows rows of four. Rows without a staff or a first
// measure stay zero, and staves beyond the last row are left out. The fourth column is the height
// from the first line to the last: five lines at a distance of 100 give (5 - 1) * 100 = 400.
void CSystemManager::GetStaffHeights(std::int32_t (*table)[4]) const {
    std::fill(&table[0][0], &table[0][0] + ly::kStaffTableRows * 4, 0);
    for (int s = 0; s < GetStaffCount() && s < ly::kStaffTableRows; ++s) {
        const CStaff* staff = staves_[std::size_t(s)];
        const CMeasure* first = staff ? staff->GetFirstMeasure() : nullptr;
        if (!first) continue;
        const std::int32_t line = first->GetParam(2);
        table[s][0] = first->GetParam(0);
        table[s][1] = first->GetParam(1);
        table[s][2] = line;
        table[s][3] = (staff->GetLineCount() - 1) * line;
    }
}

void CSystemManager::UpdateAllBars() {
    for (CSystem* bar : bars_)
        if (bar) bar->UpdateAfterEdit();
}

// Works on stem extents only; the times of the bars are recomputed by UpdateAllBars.
void CSystemManager::RefreshSlices() {
    for (CStaff* staff : staves_)
        for (CMeasure* measure : staff ? staff->GetMeasures() : std::vector<CMeasure*>())
            if (measure) measure->RecomputeStemExtents();
}

void CSystemManager::SelectAll(ly::IScoreSelection& selection) { SelectBars(selection, -1, -1, -1); }

// Both ends are included, and -1 stands for the first or the last bar. In a part of 10 bars, -1 to
// 3 selects bars 0 to 3, and 8 to 20 selects bars 8 and 9. A last bar before the first selects
// nothing.
void CSystemManager::SelectBars(ly::IScoreSelection& selection, int first, int last, int staffIndex) {
    if (first == -1) first = 0;
    if (last == -1) last = GetSystemCount() - 1;
    for (int b = std::max(first, 0); b <= last && b < GetSystemCount(); ++b)
        if (CSystem* bar = bars_[std::size_t(b)]) bar->AddToSelection(selection, staffIndex);
}

void CSystemManager::SelectBarRange(ly::IScoreSelection& selection, int first, int last, int staffIndex) {
    SelectBars(selection, first, last, staffIndex);
}

// Copies the bars first, then the contents of the staves, since the staff pass needs the
// associations that the copied measures leave in the map. Bracketing is rebuilt at the end, once
// the target's staves are settled.
void CSystemManager::CopyInto(CSystemManager& target, int barIndex, CEditTransaction& transaction,
                              CPasteAssociationsMap& map, PasteOptions* options) {
    if (bars_.empty()) return;
    // An index out of range appends: in a target of 8 bars, both -1 and 9 become 8, the position
    // after the last bar.
    if (barIndex < 0 || barIndex > target.GetSystemCount()) barIndex = target.GetSystemCount();
    // Kept for the staff pass, which needs the position where the paste begins.
    const int firstIndex = barIndex;
    CSystem* firstCopy = nullptr;
    CSystem* lastCopy = nullptr;
    // The copy of the list matters when the target is this same grid, as new bars would then go
    // into the list being walked.
    for (CSystem* bar : std::vector<CSystem*>(bars_)) {
        if (!bar) continue;
        CSystem* copy = bar->CopyInto(target, barIndex, transaction, map, options);
        if (!firstCopy) firstCopy = copy;
        if (copy) lastCopy = copy;
    }
    if (!firstCopy || !lastCopy) return;
    // The indices are looked up only now, because each inserted bar can shift the ones behind it.
    if (options && options->insertNewBars)
        target.FixClefsAroundPaste(transaction, target.IndexOfSystem(firstCopy),
                                   target.IndexOfSystem(lastCopy));
    // A staff is associated with the staff its first copied measure went into.
    for (CStaff* staff : staves_) {
        // An association already in the map is kept.
        if (!staff || map.FindPastedObject(staff->GetObjectId())) continue;
        for (CMeasure* measure : staff->GetMeasures()) {
            CMeasure* into = measure ? map.FindMeasure(measure->GetObjectId(), 0) : nullptr;
            // If the measure has no counterpart, or its staff is not a CStaff, the next measure of
            // the staff is tried.
            if (auto* found = into ? dynamic_cast<CStaff*>(into->GetStaff()) : nullptr) {
                map.MapToPastedObject(staff->GetObjectId(), found);
                break;
            }
        }
    }
    // Starts only after the loop above has finished, so the map holds all the staff associations
    // before any staff is copied. Staves without one are skipped.
    for (CStaff* staff : staves_)
        if (auto* onto = staff ? dynamic_cast<CStaff*>(map.FindPastedObject(staff->GetObjectId())) : nullptr)
            staff->CopyInto(onto, transaction, map, options, nullptr, firstIndex, 0, true);
    if (CPart* part = target.GetPart()) part->RebuildBracketing(transaction);
}

// ---------------------------------------------------------------- the part's commands

void CPart::DeleteSelection(CEditTransaction& transaction) {
    // The deletion can change what the measures hold, so the times of all bars are recomputed
    // after it.
    if (!grid_) return;
    grid_->DeleteSelection(transaction);
    UpdateAllBars();
}

void CPart::UpdateAllBars() {
    if (grid_) grid_->UpdateAllBars();
}

void CPart::SelectAll(ly::IScoreSelection& selection) {
    if (grid_) grid_->SelectAll(selection);
}

void CPart::SelectBars(ly::IScoreSelection& selection, int first, int last, int staffIndex) {
    if (grid_) grid_->SelectBars(selection, first, last, staffIndex);
}

namespace {

// Passes on only the measures, or only the objects, to the selection it fills.
class SelectionFilter : public ly::IScoreSelection {
public:
    // Keeps a reference to the target, which must therefore outlive the filter; the two callers
    // below create it on the stack for a single pass.
    SelectionFilter(ly::IScoreSelection& target, bool measures) : target_(target), measures_(measures) {}
    void AddObject(CScoreObject* object) override {
        if (!measures_) target_.AddObject(object);
    }
    void AddMeasure(CMeasure* measure) override {
        if (measures_) target_.AddMeasure(measure);
    }

private:
    ly::IScoreSelection& target_;
    bool measures_;
};

}  // namespace

// Runs the ordinary selection pass through a filter, so the range rules of SelectBars, including
// -1, hold here too.
void CPart::SelectBarMeasures(ly::IScoreSelection& selection, int first, int last, int staffIndex) {
    SelectionFilter measures(selection, true);
    SelectBars(measures, first, last, staffIndex);
}

void CPart::SelectBarObjects(ly::IScoreSelection& selection, int first, int last, int staffIndex) {
    SelectionFilter objects(selection, false);
    SelectBars(objects, first, last, staffIndex);
}

void CPart::SelectBarRange(ly::IScoreSelection& selection, int first, int last, int staffIndex) {
    if (grid_) grid_->SelectBarRange(selection, first, last, staffIndex);
}

void CPart::ExpandMultiRests(CEditTransaction& transaction) {
    if (grid_) grid_->ExpandMultiRests(transaction);
}

void CPart::RemoveRedundantKeySignatures(CEditTransaction& transaction, CProgressJob* job) {
    if (grid_) grid_->RemoveRedundantKeySignatures(transaction, job);
}

void CPart::UnifyKeySignaturesAcrossStaves(CEditTransaction& transaction) {
    if (grid_) grid_->UnifyKeySignaturesAcrossStaves(transaction);
}

void CPart::ResetKeySignaturesToFirst(CEditTransaction& transaction) {
    if (grid_) grid_->ResetKeySignaturesToFirst(transaction);
}

void CPart::ResetTimeSignaturesToFirst(CEditTransaction& transaction) {
    if (grid_) grid_->ResetTimeSignaturesToFirst(transaction);
}

void CPart::RemoveRedundantTimeSignatures(CEditTransaction& transaction) {
    if (grid_) grid_->RemoveRedundantTimeSignatures(transaction);
}

void CPart::ResetClefsToFirst(CEditTransaction& transaction, bool flag) {
    if (grid_) grid_->ResetClefsToFirst(transaction, flag);
}

// With three bars and a value of 500, parameter 1 becomes 500, 0, 0 and parameter 2 becomes 0
// throughout. The value goes to the first bar that is not null, while the result counts all
// entries of the grid.
int CPart::ResetBarParams(CEditTransaction& transaction, std::int32_t value) {
    if (!grid_) return 0;
    bool first = true;
    for (CSystem* bar : grid_->GetSystems()) {
        if (!bar) continue;
        bar->SetFavSysParam(transaction, 1, first ? value : 0);
        bar->SetFavSysParam(transaction, 2, 0);
        first = false;
    }
    return grid_->GetSystemCount();
}

void CPart::SetBarParam0(CEditTransaction& transaction, std::int32_t value) {
    if (grid_) grid_->SetBarParam0(transaction, value);
}

// Returns the number of staves in the grid, not the number of those changed.
int CPart::EditSelectedShapes(CEditTransaction& transaction, std::int32_t steps, int staffShift) {
    if (!grid_) return 0;
    for (CStaff* staff : std::vector<CStaff*>(grid_->GetStaves()))
        if (staff) staff->ShiftSelectedPitches(transaction, steps, staffShift);
    return grid_->GetStaffCount();
}

void CPart::RemoveEmptyOssiaStaves(CEditTransaction& transaction) {
    if (grid_) grid_->RemoveEmptyOssiaStaves(transaction);
}

void CPart::UpdateLongChunkAnchors(CEditTransaction& transaction) {
    if (grid_) grid_->UpdateLongChunkAnchors(transaction);
}

// The groups are built from the part's present state and normalised in memory; only the last step
// receives the transaction.
void CPart::RebuildBracketing(CEditTransaction& transaction) {
    StaffBracketList groups;
    groups.Build(*this);
    groups.NormaliseAll();
    groups.Apply(transaction);
}

// SetSpacing takes all three values together, so the first two are read back and passed on
// unchanged.
void CPart::SetLineDistance(CEditTransaction& transaction, std::int32_t value) {
    if (!grid_) return;
    for (CSystem* bar : grid_->GetSystems())
        for (CMeasure* measure : bar ? bar->GetMeasures() : std::vector<CMeasure*>())
            if (measure) measure->SetSpacing(transaction, measure->GetParam(0), measure->GetParam(1), value);
}

// The counterpart of SetLineDistance: it replaces the two outer distances of each measure and
// keeps the line distance, parameter 2.
void CPart::SetStaffDistances(CEditTransaction& transaction, std::int32_t value, std::int32_t top,
                              std::int32_t bottom) {
    if (!grid_) return;
    for (CSystem* bar : grid_->GetSystems()) {
        if (!bar) continue;
        bar->SetFavSysParam(transaction, 0, value);
        for (CMeasure* measure : bar->GetMeasures())
            if (measure) measure->SetSpacing(transaction, top, bottom, measure->GetParam(2));
    }
}

void CPart::RelinkStaves() {
    if (grid_) grid_->RelinkLongChunkGeometry();
}

void CPart::CopyInto(CSystemManager& target, int barIndex, CEditTransaction& transaction,
                     CPasteAssociationsMap& map, PasteOptions* options) {
    if (grid_) grid_->CopyInto(target, barIndex, transaction, map, options);
}
