/*
 * Runs an operation between the two recorder calls of the score it works on, taking groups apart
 * so that each member reaches the recorder of its own score.
 */
#include "operations/change_recorder.h"

#include "operations/operation.h"

namespace ly {

namespace {

IChangeRecorder* RecorderOf(const COperation& operation, IPathObject* documentScore) {
    if (OperationAs<CMidiAtomOperation>(&operation)) return nullptr;
    // An atom bound to its own score reports there, even if that score is no recorder; the
    // document's score is not tried instead.
    if (auto* atom = OperationAs<CScoreAtomOperation>(&operation); atom && atom->GetScore())
        return dynamic_cast<IChangeRecorder*>(atom->GetScore());
    return dynamic_cast<IChangeRecorder*>(documentScore);
}

}  // namespace

bool ApplyOperation(COperation& operation, IPathObject* documentScore) {
    if (auto* group = OperationAs<CMultiOperation>(&operation)) {
        for (const auto& member : group->GetMembers()) {
            ApplyOperation(*member, documentScore);  // a member whose objects are gone is passed over
            member->ClearResolved();
        }
        return true;
    }
    IChangeRecorder* recorder = RecorderOf(operation, documentScore);
    if (recorder) recorder->BeforeApply(operation);
    const bool done = operation.Execute();
    // Told even when Execute returns false, so a recorder can pair this call with BeforeApply.
    if (recorder) recorder->AfterApply(operation);
    return done;
}

void FinishEditStep(IEditDocument* document) {
    if (auto* midi = document ? dynamic_cast<IDeferredEditWork*>(document->GetEditMidi()) : nullptr)
        midi->FinishEditStep();
}

}  // namespace ly
