#pragma once
// Carries edits of MIDI notes back into the notation of the linked score measures.
#include <vector>

class CEditTransaction;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTrack;

// Re-derives the notation of MEASURES (playing order, no duplicates) in one group of TRANSACTION.
void UpdateScoreFromMidiMeasures(const std::vector<CMidiMeasure*>& measures, CEditTransaction& transaction);
// Every measure of a track linked to a staff.
void UpdateScoreFromMidiTrack(CMidiTrack& track, CEditTransaction& transaction);
// Every track of a part linked to a score part.
void UpdateScoreFromMidiPart(CMidiPart& part, CEditTransaction& transaction);
// Adds the measures of NOTE's tie chain to MEASURES, kept in playing order without duplicates.
void CollectTiedMeasures(const CMidiNote* note, std::vector<CMidiMeasure*>& measures);
