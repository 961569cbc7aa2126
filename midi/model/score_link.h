#pragma once
// The MIDI model's side of the score's link to its MIDI peer: a CMidi takes the score and builds
// its tree, and takes the score's port levels.

namespace ly {

class IScoreMidiLink;

// The MIDI model's link (one for the process).
IScoreMidiLink* GetMidiScoreLink();
// Installs it as the process's score-to-MIDI link.
void InstallScoreMidiLink();

}  // namespace ly
