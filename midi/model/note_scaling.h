#pragma once
// Velocities and lengths of the selected notes scaled by factors (the Velocity/Duration command
// of the MIDI views), each change an operation of the caller's transaction.
class CEditTransaction;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiTrack;

// Every track of PART; nothing with both factors 1. False stops at the first track that fails.
bool ScalePartNotes(CEditTransaction& transaction, CMidiPart& part, double velocity, double duration);
// Every measure of TRACK; nothing with both factors 1 or for a track that cannot be edited.
bool ScaleTrackNotes(CEditTransaction& transaction, CMidiTrack& track, double velocity, double duration);
// The selected notes of MEASURE that begin a tie chain.
bool ScaleMeasureNotes(CEditTransaction& transaction, CMidiMeasure& measure, double velocity,
                       double duration);
// The note-on velocity (kept within 1..127: a velocity of 0 would end the note) and the tie
// chain's performed length (at least one tick).
bool ScaleNoteVelocityDuration(CEditTransaction& transaction, CMidiNote& note, double velocity,
                               double duration);
