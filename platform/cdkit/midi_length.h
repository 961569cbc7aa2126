#pragma once
// The length of the music in a Standard MIDI File, for rendering it to WAVE: the last event of
// any track, through the file's tempo map (120 beats a minute until the first change), or by
// SMPTE frames.
#include <span>

// False when BYTES are no Standard MIDI File: a header, every chunk inside the bytes, at least
// one track, and every track's events read to its end.
bool ReadMidiLength(std::span<const unsigned char> bytes, double& seconds);
