#pragma once
// The set-up of the targets that work on a score linked to its MIDI data: the score set-up, the
// score-MIDI link and renderer.
#include "fuzz/score_setup.h"
#include "midi/model/score_link.h"
#include "midi/performance/score_renderer.h"

namespace lyfuzz {

inline void SetUpLinkedScores() {
    SetUpScores();
    ly::InstallScoreMidiLink();
    ly::InstallScoreMidiRenderer();
}

}  // namespace lyfuzz
