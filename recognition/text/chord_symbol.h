#pragma once
// Chord names as the text reader delivers them ("F#m7", "G7(b9)", "D/F#"), read into the label
// of a guitar-chord record: root, bass, quality, extension and alteration.
#include <string>

#include "score/guitar_chord_data.h"

// Reads TEXT into the label fields of RECORD (which the caller has cleared); true when the whole
// text was read as a chord name. The record keeps what was read also when the answer is false.
bool ParseChordSymbol(std::string text, CGuitarChunkData& record);
