#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/score_renderer.h"
#include "score/score.h"

namespace ly {

void CScoreMidiRenderer::UpdateDefaultTempo(CScore* score) {
    auto* midi = score ? dynamic_cast<CMidi*>(score->GetPeer()) : nullptr;
    if (!midi) return;
    midi->RebuildTempoEvent();
    if (CMidiTempo* tempo = midi->GetTempoEvent()) tempo->SetBpm(score->GetDefaultQuarterBpm());
    // The groups that play against the default tempo (a fermata's hold, a return to the tempo)
    // render again.
    for (int p = 0; p < midi->GetPartCount(); ++p) {
        CMidiPart* part = midi->GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            for (CMidiMeasure* m = part->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
                m->MarkChanged(false);
    }
    midi->FlushAllUpdates(true);
}

}  // namespace ly
