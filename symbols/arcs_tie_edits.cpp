// The tie edits of note heads, chords and slices.
#include <memory>
#include <vector>

#include "operations/edit_transaction.h"
#include "score/measure.h"
#include "score/staff.h"
#include "symbols/arcs.h"
#include "symbols/long_ops.h"
#include "symbols/note.h"
#include "symbols/pitch.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// A null link, or one that is not a tie, gives null.
CTieChunkData* TieOf(ly::INoteLink* link) { return dynamic_cast<CTieChunkData*>(link); }

// A head on the middle line itself counts as low, so its tie curves below.
bool CurvesBelow(const CNoteChunk& head) { return ly::PlainStep(head.GetStep()) <= CNoteChunk::kMiddleLine; }

}  // namespace

// Refuses, before anything is recorded, when there is no target or staff, or when either head
// already has a complete tie on that side. A half tie, with its far note missing, does not refuse;
// it is deleted and replaced.
CTieChunkData* CNoteChunk::CreateTie(CEditTransaction& transaction, CNoteChunk* target, bool hidden,
                                     bool below) {
    if (!target) return nullptr;
    if (tieOut_ && tieOut_->GetEndNote()) return nullptr;
    if (target->tieIn_ && target->tieIn_->GetStartNote()) return nullptr;
    CMeasure* measure = stem_ ? stem_->GetMeasure() : nullptr;
    auto* staff = measure ? dynamic_cast<CStaff*>(measure->GetStaff()) : nullptr;
    if (!staff) return nullptr;
    transaction.Begin(CTieChunkData::kInsertName);
    // A tie that lost its other note gives way first, so that undo brings it back.
    if (CTieChunkData* old = TieOf(tieOut_)) old->Delete(transaction);
    if (CTieChunkData* old = TieOf(target->tieIn_)) old->Delete(transaction);
    // The id is drawn first because the operation creates the tie under it, and the id is then the
    // only way to find the new tie in the staff.
    const std::uint32_t id = transaction.NextObjectId();
    transaction.Add(std::make_unique<COpLongChunkCreate>(staff, tags::kTieData, id, 0));
    auto* tie = dynamic_cast<CTieChunkData*>(staff->FindLongChunkById(id));
    if (tie) {
        // This head must be associated before the target, since AttachNote makes the first note it
        // is given the start.
        transaction.Add(std::make_unique<COpLongChunkAssociate>(tie, this));
        transaction.Add(std::make_unique<COpLongChunkAssociate>(tie, target));
        transaction.Add(std::make_unique<COpHideLongChunk>(tie, hidden));
        transaction.Add(
            std::make_unique<COpLongChunkProperty>(tie, CTieChunkData::kBelowProperty, below ? 1 : 0));
    }
    transaction.End();
    staff->RefreshLongChunks();
    return tie;
}

CTieChunkData* CNoteChunk::CreateTie(CEditTransaction& transaction, CNoteChunk* target, bool hidden) {
    return CreateTie(transaction, target, hidden, CurvesBelow(*this));
}

CTieChunkData* CNoteChunk::CreateTieToNext(CEditTransaction& transaction, bool hidden, bool below) {
    // Without a target the call ends in CreateTie with null, and no transaction is begun.
    return CreateTie(transaction, FindTieTarget(), hidden, below);
}

CTieChunkData* CNoteChunk::CreateTieToNext(CEditTransaction& transaction, bool hidden) {
    return CreateTie(transaction, FindTieTarget(), hidden, CurvesBelow(*this));
}

bool CNoteChunk::DeleteOutgoingTie(CEditTransaction& transaction) {
    CTieChunkData* tie = TieOf(tieOut_);
    return tie ? tie->Delete(transaction) : false;
}

void CNoteChunk::DeleteTies(CEditTransaction& transaction) {
    if (CTieChunkData* in = TieOf(tieIn_)) in->Delete(transaction);
    // tieOut_ is read only after the incoming tie has gone, so a tie that had this head at both
    // ends is not deleted twice.
    if (CTieChunkData* out = TieOf(tieOut_)) out->Delete(transaction);
}

// Mends ties that have lost one note: a fitting note takes the empty end, or else the tie is
// deleted. Returns true if it met such a tie, whichever of the two happened.
bool CStemChunk::RepairTies(CEditTransaction& transaction) {
    bool changed = false;
    std::vector<CStemChunk*> sources;
    // Loops over a copy of the heads, so that edits made on the way cannot disturb the iteration.
    for (CNoteChunk* head : std::vector<CNoteChunk*>(notes_)) {
        if (CTieChunkData* in = TieOf(head->GetTieIn()); in && !in->GetStartNote()) {
            changed = true;
            if (CNoteChunk* source = head->FindTieSource()) {
                // The tie has no start here, so AttachNote puts the source there and leaves the
                // end note alone. In the branch for outgoing ties the start is still held, and the
                // target becomes the end.
                transaction.Add(std::make_unique<COpLongChunkAssociate>(in, source));
                if (CStemChunk* chord = source->GetStem()) sources.push_back(chord);
            } else {
                in->Delete(transaction);
            }
        }
        if (CTieChunkData* out = TieOf(head->GetTieOut()); out && !out->GetEndNote()) {
            changed = true;
            if (CNoteChunk* target = head->FindTieTarget())
                transaction.Add(std::make_unique<COpLongChunkAssociate>(out, target));
            else
                out->Delete(transaction);
        }
    }
    // The chords that received a moved tie start tie every head that can be tied.
    for (CStemChunk* chord : sources) chord->InsertMultipleTie(transaction, false);
    return changed;
}

bool CVerticalEventChunk::RunStemNotePass(CEditTransaction& transaction) {
    bool result = false;
    for (int slot = 0; slot < kSlots; ++slot)
        if (auto* chord = dynamic_cast<CStemChunk*>(GetVoiceChunk(slot)))
            result = chord->RepairTies(transaction);
    return result;
}
