#pragma once
// What the score symbols ask of MIDI performance: the MIDI notes of note heads, the performance
// groups made from a chord's fermata and marks, previews, lyric events and the MIDI key and time
// signatures. The MIDI side installs its implementation; without one the symbols keep their
// score values and make no MIDI data.
#include <cstdint>
#include <memory>

#include "platform/services.h"

class CMeasure;
class CMidiSyncObject;
class CScoreObject;

namespace ly {

class IDurationChunk;
class IMeasureBar;
class INoteChunk;
class IVerticalEventChunk;

// A performance group made for a symbol; the symbol owns it and deletes it when it goes.
class IMidiPerformanceGroup {
public:
    virtual ~IMidiPerformanceGroup() = default;
    // Takes the notes of CHORD (after its heads changed).
    virtual void CollectNotes(IDurationChunk& chord) {}
    // Every MIDI measure holding one of its notes has to be rendered again.
    virtual void Invalidate() {}
    // Lets go of the notes of CHORD; of every note.
    virtual void ReleaseNotes(IDurationChunk& chord) {}
    virtual void ReleaseAll() {}
    // The begin and end values the group spreads over its notes: tempo percentages of a tempo
    // line, velocities of a dynamics line.
    virtual void SetRange(std::int32_t begin, std::int32_t end) {}
    // One note joins or leaves the group (a glissando's ends, a tremolo's chord tops, the notes an
    // arpeggio covers).
    virtual void AddNote(INoteChunk& head) {}
    virtual void RemoveNote(INoteChunk& head) {}
    // MIDIMEASURE holds notes of the group and has to be rendered again.
    virtual void ReapplyToMeasure(CMidiSyncObject* midiMeasure) {}
    // Builds its performance again from the notes it holds.
    virtual void Rebuild() {}
};

// Kinds of performance groups of a chord.
enum class PerformanceGroupKind : int {
    kFermata,
    kStaccato,
    kTenuto,
    kAccent,   // argument 6 accent, 5 soft accent, 3 sforzato, 4 sforzando
    kMordent,  // argument 1 inverted
    kTurn,
    kTremolo,
    kSlur,         // of a slur, not of a chord: argument -1
    kAccelerando,  // of a tempo line: argument -1
    kCrescendo,    // of a dynamics line or hairpin: argument -1
    kTrill,        // of a trill line: argument -1
    kGlissando,    // argument -1
    kAltTremolo,   // of a measured tremolo: argument -1
    kArpeggio,     // argument -1
};

class IScoreMidiPerformance {
public:
    virtual ~IScoreMidiPerformance() = default;

    // A group of KIND for CHORD (null: none is made).
    virtual std::unique_ptr<IMidiPerformanceGroup> CreateGroup(PerformanceGroupKind kind, int argument,
                                                               IDurationChunk& chord) {
        return nullptr;
    }
    // A group of KIND for the spanning symbol SOURCE (whose values it reads), empty at first
    // (null: none is made).
    virtual std::unique_ptr<IMidiPerformanceGroup> CreateSpanGroup(PerformanceGroupKind kind, int argument,
                                                                   CScoreObject& source) {
        return nullptr;
    }
    // Builds or updates the MIDI note of HEAD in MIDIMEASURE (linking it to its tied notes).
    virtual void BuildMidiNote(INoteChunk& head, CMidiSyncObject* midiMeasure) {}
    // Removes the MIDI note of HEAD.
    virtual void RemoveMidiNote(INoteChunk& head) {}
    // The MIDI notes of two tied heads become one tie chain; or the head's tie is cleared.
    virtual void LinkTiedMidiNotes(INoteChunk& start, INoteChunk& end) {}
    virtual void ClearMidiNoteTie(INoteChunk& head) {}
    // The MIDI note of HEAD sounds KEY (0 to 127) / plays at VELOCITY.
    virtual void SetMidiNoteKey(INoteChunk& head, int key) {}
    virtual void SetMidiNoteVelocity(INoteChunk& head, int velocity) {}
    // Sounds one note through the playback window.
    virtual void PreviewNote(int key, std::int32_t duration, int instrument) {}
    // The pending changes of MIDIMEASURE are rendered.
    virtual void FlushUpdates(CMidiSyncObject* midiMeasure) {}
    // The lyric event of the slice's verse-0 syllable at the slice's time.
    virtual void BuildLyricEvent(IVerticalEventChunk& slice, CMidiSyncObject* midiMeasure) {}
    // The MIDI key of MEASURE from its key signature; the MIDI time signature of BAR.
    virtual void UpdateMidiKeySignature(CMeasure& measure, CMidiSyncObject* midiMeasure) {}
    virtual void UpdateMidiSystemTimeSignature(IMeasureBar& bar, CMidiSyncObject* midiSystem) {}
};

// The application service of that implementation (none: no MIDI data is made).
struct ScoreMidiPerformanceService {
    using Value = IScoreMidiPerformance*;
};

inline IScoreMidiPerformance* GetScoreMidiPerformance() { return GetService<ScoreMidiPerformanceService>(); }

}  // namespace ly
