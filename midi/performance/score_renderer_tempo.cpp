#include "midi/model/metaevents.h"
#include "midi/model/midi.h"
#include "midi/performance/score_renderer.h"
#include "score/score.h"

namespace ly {

void CScoreMidiRenderer::UpdateDefaultTempo(CScore* score) {
    auto* midi = score ? dynamic_cast<CMidi*>(score->GetPeer()) : nullptr;
    if (!midi) return;
    midi->RebuildTempoEvent();
    if (CMidiTempo* tempo = midi->GetTempoEvent()) tempo->SetBpm(score->GetDefaultQuarterBpm());
}

}  // namespace ly
