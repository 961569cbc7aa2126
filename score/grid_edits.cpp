// Edits of a part's grid as a whole: deleting a bar, clearing the grid, deleting the selection,
// expanding multi-measure rests, the ossia clean-up and the merging of courtesy bars.
#include <algorithm>
#include <map>
#include <vector>

#include "operations/edit_transaction.h"
#include "platform/progress.h"
#include "score/barline.h"
#include "score/grid_ops.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/passes.h"
#include "score/staff.h"
#include "score/symbol_seams.h"
#include "score/system.h"
#include "score/system_manager.h"

namespace {

ly::INewSymbolFactory* Factory() { return ly::GetService<ly::NewSymbolFactoryService>(); }

// Records the barline's values as they are: undo gives them to the barline that comes back.
void KeepBarlineValues(CEditTransaction& transaction, CBarlineChunk* barline, bool going) {
    if (!barline) return;
    // The values written are the ones already there; each call puts them into the transaction. A
    // barline that goes records its ending values and all four parameters, one that stays only its
    // kind.
    if (going) {
        barline->DeleteJumps(transaction);
        barline->SetEndingNumbers(transaction, barline->GetEndingNumbers());
        barline->SetEndingEnd(transaction, barline->HasEndingEnd());
        for (int i = 0; i < 4; ++i) barline->ChangeParam(transaction, i, barline->GetParam(i));
    } else {
        barline->ChangeParam(transaction, CBarlineChunk::kParamKind,
                             barline->GetParam(CBarlineChunk::kParamKind));
    }
}

}  // namespace

// ---------------------------------------------------------------- bars

void CSystem::Delete(CEditTransaction& transaction) {
    // The next bar takes over signatures and clefs first, while this bar still has them; the last
    // bar has no next one, and its own simply go.
    if (CSystem* next = GetNext()) MergeIntoNext(transaction, *next);
    // Without an undo list these writes are skipped, as the bar is about to go anyway; with one,
    // each write records a parameter, kParamMidiFlag with its value unchanged.
    if (transaction.HasUndoList()) {
        for (int i = 0; i < 5; ++i) SetFavSysParam(transaction, i, 0);
        SetFavSysParam(transaction, kParamMidiFlag, GetParamValue(kParamMidiFlag));
    }
    // The loop runs over a copy because deleting a measure may change measures_.
    for (CMeasure* measure : std::vector<CMeasure*>(measures_))
        if (measure) measure->Delete(transaction);
    ResetForDelete(transaction);
    KeepBarlineValues(transaction, startBarline_, true);
    if (multiRestCount_ != 0) SetMultiRest(transaction, 0);
    // The removal of the bar itself is added last, after every step that still works on its
    // measures, barlines and width.
    transaction.Add(std::make_unique<COpSystemDel>(this, true));
}

void CSystem::MergeIntoNext(CEditTransaction& transaction, CSystem& next) {
    auto* time = dynamic_cast<ly::ITimeSignatureChunk*>(timeSignature_);
    // A time signature moves on only if the next bar has none of its own: a 3/4 bar before such a
    // bar hands it 3/4, while a next bar with its own 4/4 is left as it is.
    if (time && OwnsTimeSignature() && !next.OwnsTimeSignature()) {
        // Both numbers are read before the Delete below, since time points to the very object
        // being deleted.
        const int numerator = time->GetNumerator();
        const int denominator = time->GetDenominator();
        timeSignature_->Delete(transaction);
        if (ly::INewSymbolFactory* factory = Factory())
            factory->InsertTimeSignature(transaction, &next, transaction.NextObjectId(), numerator,
                                         denominator);
    }
    const int count = std::min(GetMeasureCount(), next.GetMeasureCount());
    for (int s = 0; s < count; ++s)
        if (CMeasure* measure = GetMeasure(s)) measure->CarryKeyAndClefTo(transaction, next.GetMeasure(s));
}

void CSystem::ResetForDelete(CEditTransaction& transaction) {
    // Also the last step of ClearGrid, where the bar stays: it goes back to its nominal width,
    // loses a time signature of its own and has its measures cleared, while its barlines only
    // record their kind.
    Resize(transaction, nominalWidth_);
    KeepBarlineValues(transaction, startBarline_, false);
    KeepBarlineValues(transaction, endBarline_, false);
    if (timeSignature_ && OwnsTimeSignature()) timeSignature_->Delete(transaction);
    for (CMeasure* measure : std::vector<CMeasure*>(measures_))
        if (measure) measure->Clear(transaction, false);
}

void CSystem::CountTypeTags(std::map<TypeTag, int>& counts) const {
    // Hidden measures do not count. MergeCourtesyBars asks only whether a tag is present, so the
    // time signature needs no more than a 1 here, and one the bar does not own leaves no entry.
    for (CMeasure* measure : measures_)
        if (measure && measure->IsShown()) measure->CountTags(counts);
    if (timeSignature_ && OwnsTimeSignature()) counts[tags::kTimeSignature] = 1;
}

void CSystem::ReapplyKeySignatures(CEditTransaction& transaction) {
    for (CMeasure* measure : measures_) {
        if (!measure || !measure->OwnsKeySignature()) continue;
        if (auto* key = measure->GetKeySignature())
            key->Change(transaction, key->GetKeyCount(), key->GetKeyKind(), true);
    }
}

void CSystem::RefreshTimeSignature(CEditTransaction& transaction) {
    if (!OwnsTimeSignature()) return;
    if (auto* time = dynamic_cast<ly::ITimeSignatureChunk*>(timeSignature_))
        time->Change(transaction, time->GetNumerator(), time->GetDenominator(), true);
}

// ---------------------------------------------------------------- barlines

bool CBarlineChunk::JoinBars(CEditTransaction& transaction) {
    CSystem* before = barBefore_;
    CSystem* after = barAfter_;
    // A barline at the edge of the grid has a bar on one side only; it reports false before
    // anything is changed.
    if (!before || !after) return false;
    // Jumps, ending marks and the repeat count are taken off first, since this barline does not
    // outlast the join.
    DeleteJumps(transaction);
    if (endingEnd_) SetEndingEnd(transaction, false);
    if (endingNumbers_ != 0) SetEndingNumbers(transaction, 0);
    if (repeatCount_ != kDefaultRepeatCount) ChangeParam(transaction, kParamRepeatCount, kDefaultRepeatCount);
    const int count = std::min(before->GetMeasureCount(), after->GetMeasureCount());
    for (int s = 0; s < count; ++s) {
        CMeasure* left = before->GetMeasure(s);
        CMeasure* right = after->GetMeasure(s);
        if (left && right) left->MergeWith(right, transaction, false);
    }
    before->Resize(transaction, before->GetNominalWidth() + after->GetNominalWidth());
    // Its contents are merged by now; Delete also hands its own time signature, keys and clefs on
    // to the bar behind it, so that bar does not lose what it relied on.
    after->Delete(transaction);
    return true;
}

// ---------------------------------------------------------------- the grid

void CSystemManager::ClearGrid(CEditTransaction& transaction) {
    // The grid shrinks in stages: long chunks and the selection go, then staves and bars down to
    // one each, and the bar left over is reset in place. Neither loop goes on once a single staff
    // or bar is left.
    for (CStaff* staff : std::vector<CStaff*>(staves_))
        if (staff) staff->DeleteAllLongChunks(transaction);
    for (CSystem* bar : bars_)
        if (bar) bar->ClearWholeSelection();
    // Each pass must take something away (a refused operation ends the loop).
    for (int count = GetStaffCount(); count > 1; count = GetStaffCount()) {
        // With a normal staff below its two ossia staves, count is 3: the first staff goes, then
        // again with count 2, and the normal staff remains. The variable last holds the front
        // staff in that case.
        CStaff* last = staves_.back();
        // A normal staff whose ossia staves are all the others would take every staff along:
        // its ossia staves go one by one and it stays.
        if (last->GetOssiaKind() == CStaff::kNormal && last->CountOssiaAbove() == count - 1)
            last = staves_.front();
        last->Delete(transaction);
        // One Delete may take several staves, so the count is read afresh; if it has not fallen,
        // the loop ends instead of spinning.
        if (GetStaffCount() >= count) break;
    }
    for (int count = GetSystemCount(); count > 1; count = GetSystemCount()) {
        // Taken from the back, a bar has no next one, so CSystem::Delete carries nothing over to a
        // bar that would go too.
        bars_.back()->Delete(transaction);
        if (GetSystemCount() >= count) break;
    }
    if (CSystem* bar = GetFirstSystem()) bar->ResetForDelete(transaction);
}

void CSystemManager::DeleteSelection(CEditTransaction& transaction) {
    for (CSystem* bar : std::vector<CSystem*>(bars_)) {
        for (CMeasure* measure : std::vector<CMeasure*>(bar->GetMeasures()))
            if (measure) measure->DeleteSelection(transaction);
        if (!bar->HasNoVisibleMeasure()) continue;
        if (GetSystemCount() < 2) {
            ClearGrid(transaction);
            return;
        }
        bar->Delete(transaction);
    }
    if (CSystem* first = GetFirstSystem())
        for (CMeasure* measure : std::vector<CMeasure*>(first->GetMeasures()))
            if (measure) measure->RefreshOwnVerticals(transaction);
}

void CSystemManager::ExpandMultiRests(CEditTransaction& transaction) {
    auto fill = [&](CSystem& bar) {
        for (CMeasure* measure : std::vector<CMeasure*>(bar.GetMeasures())) {
            if (!measure) continue;
            measure->InsertMidBarRest(transaction);
            if (!measure->IsOnOssiaStaff() && !measure->IsShown()) measure->SetVisible(transaction, true);
        }
    };
    for (int i = 0; i < GetSystemCount(); ++i) {
        CSystem* bar = GetSystem(i);
        const std::int32_t count = bar->GetMultiRestCount();
        if (count <= 1) continue;
        // A count of 4 adds three bars behind this one, which stands for the fourth; counts of 0
        // and 1 need none.
        for (int k = 1; k < count; ++k)
            if (CSystem* added = InsertSystem(transaction, i + 1, true)) fill(*added);
        bar->SetMultiRest(transaction, 0);
        fill(*bar);
    }
}

void CSystemManager::RemoveEmptyOssiaStaves(CEditTransaction& transaction) {
    // RemoveOssiaContent must stay left of the test for the kind: it runs on normal staves as
    // well, which are never deleted here.
    for (CStaff* staff : std::vector<CStaff*>(staves_))
        if (staff && staff->RemoveOssiaContent(transaction) && staff->GetOssiaKind() != CStaff::kNormal)
            staff->Delete(transaction);
}

void CSystemManager::MergeCourtesyBars(CEditTransaction& transaction) {
    auto has = [](const std::map<TypeTag, int>& counts, TypeTag tag) { return counts.count(tag) != 0; };
    // A bar merged into the one before it leaves its place to the next bar, which is looked at then.
    for (int i = 0; i + 1 < GetSystemCount();) {
        // Only a bar without verticals is a case for merging. One with a clef may take in the bar
        // behind it, one with a key or time signature joins the bar before it, and a bare one
        // joins only ahead of a bar with a key signature.
        CSystem* bar = GetSystem(i);
        std::map<TypeTag, int> counts;
        bar->CountTypeTags(counts);
        CBarlineChunk* start = bar->GetStartBarline();
        CBarlineChunk* end = bar->GetEndBarline();
        if (!has(counts, tags::kVertical) && has(counts, tags::kClef)) {
            if (end && end->GetKind() == CBarlineChunk::kRepeatStart) {
                const int kind = start ? start->GetKind() : CBarlineChunk::kSingle;
                end->JoinBars(transaction);
                if (start) {
                    // The repeat start behind the bar moves to the barline before it and combines
                    // with what stood there: a repeat end becomes kRepeatEndStart, a single line
                    // kRepeatStart.
                    const int moved = kind == CBarlineChunk::kDouble      ? CBarlineChunk::kRepeatStartDouble
                                      : kind == CBarlineChunk::kFinal     ? CBarlineChunk::kRepeatStartFinal
                                      : kind == CBarlineChunk::kRepeatEnd ? CBarlineChunk::kRepeatEndStart
                                                                          : CBarlineChunk::kRepeatStart;
                    start->ChangeParam(transaction, CBarlineChunk::kParamKind, moved);
                }
            }
            ++i;
            continue;
        }
        if (i == 0 || has(counts, tags::kVertical) || !start || !end) {
            ++i;
            continue;
        }
        CSystem* next = GetSystem(i + 1);
        bool join = false;
        if (has(counts, tags::kKeySignature) || has(counts, tags::kTimeSignature)) {
            if (has(counts, tags::kKeySignature)) {
                next->ReapplyKeySignatures(transaction);
                bar->ReapplyKeySignatures(transaction);
            }
            if (has(counts, tags::kTimeSignature)) {
                next->RefreshTimeSignature(transaction);
                bar->RefreshTimeSignature(transaction);
            }
            join = true;
        } else {
            std::map<TypeTag, int> nextCounts;
            next->CountTypeTags(nextCounts);
            if (has(nextCounts, tags::kKeySignature)) {
                next->ReapplyKeySignatures(transaction);
                bar->ReapplyKeySignatures(transaction);
                join = true;
            }
        }
        const int count = GetSystemCount();
        if (join) {
            // The join deletes this bar together with its start barline, so the end barline takes
            // over the kind while start can still be asked.
            end->ChangeParam(transaction, CBarlineChunk::kParamKind, start->GetKind());
            start->JoinBars(transaction);
        }
        // After a join the next bar stands at index i and must be looked at; if the count is
        // unchanged, nothing was removed, and moving on keeps the loop from hanging.
        if (GetSystemCount() == count) ++i;
    }
}

// ---------------------------------------------------------------- passes over the staves and bars

void CSystemManager::RemoveRedundantClefs(CEditTransaction& transaction, CProgressJob* job) {
    // Null staves also count as a step, so the steps taken match the staves.size() announced to
    // PushStage, which PopStage must close.
    const std::vector<CStaff*> staves(staves_);
    if (job) job->PushStage(int(staves.size()));
    for (CStaff* staff : staves) {
        if (staff) staff->RemoveRedundantClefs(transaction);
        if (job) job->Step();
    }
    if (job) job->PopStage();
}

void CSystemManager::RemoveRedundantKeySignatures(CEditTransaction& transaction, CProgressJob* job) {
    const std::vector<CStaff*> staves(staves_);
    if (job) job->PushStage(int(staves.size()));
    for (CStaff* staff : staves) {
        if (staff) staff->RemoveRedundantKeySignatures(transaction);
        if (job) job->Step();
    }
    if (job) job->PopStage();
}

void CSystemManager::ResetKeySignaturesToFirst(CEditTransaction& transaction) {
    for (CStaff* staff : std::vector<CStaff*>(staves_))
        if (staff) staff->ResetKeySignaturesToFirst(transaction);
}

void CSystemManager::ResetClefsToFirst(CEditTransaction& transaction, bool flag) {
    for (CStaff* staff : std::vector<CStaff*>(staves_))
        if (staff) staff->ResetClefsToFirst(transaction, flag);
}

bool CSystemManager::ScaleVelocities(CEditTransaction& transaction, double factor) {
    return ly::RunOnAll(staves_, [&](CStaff& staff) { return staff.ScaleVelocities(transaction, factor); });
}

bool CSystemManager::ResetVelocities(CEditTransaction& transaction) {
    return ly::RunOnAll(staves_, [&](CStaff& staff) { return staff.ResetVelocities(transaction); });
}

void CSystemManager::RelinkMeasureChains() {
    for (CStaff* staff : staves_)
        if (staff) staff->RelinkMeasureChain();
}

void CSystemManager::RelinkLongChunkGeometry() {
    for (CStaff* staff : staves_)
        if (staff) staff->RefreshLongChunksGeometry();
}

void CSystemManager::UpdateLongChunkAnchors(CEditTransaction& transaction) {
    for (CStaff* staff : std::vector<CStaff*>(staves_))
        if (staff) staff->RehomeLongChunks(transaction);
}

void CSystemManager::RemoveLeadingItemsAllStaves(CEditTransaction& transaction) {
    for (CStaff* staff : std::vector<CStaff*>(staves_))
        if (staff) staff->RemoveLeadingCourtesyItems(transaction);
}

void CSystemManager::ApplySpacingToShownMeasures(CEditTransaction& transaction) {
    for (CStaff* staff : staves_)
        if (staff) staff->ApplyToShownMeasures(transaction);
}

void CSystemManager::SetBarParam0(CEditTransaction& transaction, std::int32_t value) {
    for (CSystem* bar : bars_)
        if (bar) bar->SetFavSysParam(transaction, 0, value);
}

void CSystemManager::ShiftImagePages(std::int32_t offset) {
    for (CSystem* bar : bars_)
        for (CMeasure* measure : bar ? bar->GetMeasures() : std::vector<CMeasure*>())
            if (measure && measure->GetImageRegion().pageIndex != -1) {
                // Index -1 is skipped: with an offset of 3, page 2 becomes 5, while a shifted -1
                // would turn into 2 and look like a real page.
                ImageRegion region = measure->GetImageRegion();
                region.pageIndex += offset;
                measure->SetImageRegion(region);
            }
}

void CSystemManager::RefreshVerticalsDown(CEditTransaction& transaction) {
    CSystem* first = GetFirstSystem();
    if (!first) return;
    // From the first shown measure down the first bar. While a staff's voices are reassigned a
    // bar retimes only that staff's measure; each bar is retimed whole once at the end.
    const std::vector<CMeasure*> heads(first->GetMeasures());
    // Hidden measures above the first shown one are passed over; those below it are refreshed like
    // the shown ones.
    bool started = false;
    for (std::size_t s = 0; s < heads.size(); ++s) {
        CMeasure* measure = heads[s];
        started = started || (measure && measure->IsShown());
        if (!started || !measure) continue;
        for (CSystem* bar : bars_)
            if (CMeasure* own = bar ? bar->GetMeasure(int(s)) : nullptr) bar->FocusRetiming(own);
        measure->RefreshVerticals(transaction, false, false);
    }
    // Null lifts the focus; without this pass a bar would go on retiming only the measure last
    // given to it.
    for (CSystem* bar : std::vector<CSystem*>(bars_))
        if (bar) bar->FocusRetiming(nullptr);
}
