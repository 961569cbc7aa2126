#pragma once
// A drum style taken from the notes of a range of measure columns: what Create Automatic Drum
// Track Pattern records into a new style file.
#include <cstdint>

class CDrumData;
class CMidi;
class CMidiTrack;

// Adds to STYLE the first notes of their tie chains that play (their instrument on) in the
// LENGTH columns from column BEGIN (1-based) of TRACK's part, taken from TRACK or, without one,
// from every track of the document: per note its column in the part (from the first of the
// range), beat and position in the beat, its key, velocity and whole length in thousandths of a
// beat. The style's beats become the first column's numerator and it lasts at least LENGTH
// measures. False, with STYLE unchanged, when the range holds no column.
bool CaptureDrumPattern(CMidi& midi, CMidiTrack* track, std::int32_t begin, std::int32_t length,
                        CDrumData& style);
