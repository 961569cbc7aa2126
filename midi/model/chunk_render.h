#pragma once
// The MIDI event of a score MIDI chunk: what the score-to-MIDI renderer makes of a chunk's
// values record in the chunk's MIDI measure.
class CMidiChunk;
class CMidiMeasure;
class CMidiTrackEvent;

// Builds the chunk's event in MEASURE, or brings the existing one up to date and re-places it;
// answers the event.
CMidiTrackEvent* RenderMidiChunk(CMidiChunk& chunk, CMidiMeasure& measure);
