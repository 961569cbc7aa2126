#include "midi/conversion/notation_from_midi.h"

void UpdateScoreFromMidiMeasures(const std::vector<CMidiMeasure*>&, CEditTransaction&) {}
void UpdateScoreFromMidiTrack(CMidiTrack&, CEditTransaction&) {}
void UpdateScoreFromMidiPart(CMidiPart&, CEditTransaction&) {}
void CollectTiedMeasures(const CMidiNote*, std::vector<CMidiMeasure*>&) {}
