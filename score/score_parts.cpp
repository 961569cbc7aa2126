// Parts taken out of the score and put back whole, for a deletion that undo takes back.
#include <algorithm>

#include "score/midi_seams.h"
#include "score/part.h"
#include "score/score.h"

std::unique_ptr<CPart> CScore::DetachPartAt(int index) {
    CPart* part = GetPart(index);
    if (!part) return nullptr;
    parts_.erase(parts_.begin() + index);
    if (currentPart_ == part) currentPart_ = nullptr;
    // Its MIDI part goes with it.
    ly::IScoreMidiLink* link = ly::GetService<ly::ScoreMidiLinkService>();
    if (link && GetPeer() && part->GetPeer()) link->RemovePart(GetPeer(), part->GetPeer());
    // Its rows hand their records back to the score's pools while the score is there.
    part->SetPages(nullptr);
    part->SetScore(nullptr);
    RenumberPartIndexes();
    RebuildPageList();
    return std::unique_ptr<CPart>(part);
}

CPart* CScore::ReattachPart(int index, std::unique_ptr<CPart> part, bool current) {
    if (!part) return nullptr;
    CPart* kept = part.release();
    parts_.insert(parts_.begin() + std::clamp(index, 0, GetPartCount()), kept);
    kept->SetScore(this);
    RenumberPartIndexes();
    if (current) currentPart_ = kept;
    // Its MIDI part went when it was taken out; it comes back built afresh (with the drum track
    // when it plays it).
    if (GetPeer() && !kept->GetPeer())
        if (ly::IScoreMidiBuilder* builder = ly::GetScoreMidiBuilder())
            builder->CreateMidiPartForScorePart(kept, GetPeer());
    Paginate(nullptr);
    return kept;
}
