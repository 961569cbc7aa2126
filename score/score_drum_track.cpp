// The score's drum set, its automatic drum track and the part it plays in.
#include <memory>

#include "operations/edit_transaction.h"
#include "score/midi_seams.h"
#include "score/part.h"
#include "score/score.h"

void CScore::SetDrumTrack(const CDrumTrackList* drums, CPart* part) {
    if (drums)
        drumTrack_ = *drums;
    else
        drumTrack_.Reset();
    currentPart_ = part;
    CMidiSyncObject* midi = GetPeer();
    ly::IScoreMidiLink* link = ly::GetService<ly::ScoreMidiLinkService>();
    if (!midi || !link) return;
    // Without a usable style the drum track plays nowhere.
    link->SetDrumTrackPart(midi, part && drumTrack_.LoadStyles() ? part->GetPeer() : nullptr);
}

void CScore::ChangeDrumTrack(CEditTransaction& transaction, const CDrumTrackList& drums, CPart* part) {
    transaction.Begin(kChangeDrumTrackName);
    transaction.Add(std::make_unique<COpScoreDrumTrack>(this, drums, part));
    transaction.End();
}

void CScore::ChangeDrumSet(CEditTransaction& transaction, const ScoreDrumSet& drums) {
    transaction.Begin(kChangeDrumSetName);
    transaction.Add(std::make_unique<COpScoreDrumSet>(this, drums));
    transaction.End();
}
