#pragma once
// What the score model asks of score-to-MIDI rendering: building and removing the MIDI side of
// chunks and measures. The rendering subsystem installs its builder; without one the score
// model works without MIDI peers.
#include "platform/services.h"

#include <cstdint>

class CEditTransaction;
class CMeasure;
class CMeasureChunk;
class CMidiSyncObject;
class CPart;
class CScore;
class CStaff;
class CSystem;

namespace ly {

class IScoreMidiBuilder {
public:
    virtual ~IScoreMidiBuilder() = default;

    // True when the chunk's MIDI peer is a track event (it moves with the chunk).
    virtual bool IsTrackEvent(CMidiSyncObject* peer) const = 0;
    // Moves a track event into the MIDI measure.
    virtual void MoveEventToMeasure(CMidiSyncObject* event, CMidiSyncObject* midiMeasure) = 0;
    // Takes a track event out of its MIDI measure, destroying it when asked.
    virtual void TakeEventOut(CMidiSyncObject* event, CMidiSyncObject* midiMeasure, bool destroy) = 0;
    // Builds or updates the chunk's MIDI events in the MIDI measure (BuildMidiFromChunk).
    virtual void BuildMidiFromChunk(CMeasureChunk* chunk, CMidiSyncObject* midiMeasure) = 0;
    // Removes the controller events made for a control-type chunk (RemoveChunkControlEvents).
    virtual void RemoveChunkControlEvents(CMeasureChunk* chunk, bool flag) = 0;
    // Creates and links the MIDI peer of a score measure (CreateMidiMeasureForScoreMeasure).
    virtual void CreateMidiMeasureForScoreMeasure(CMeasure* measure, CMidiSyncObject* midiSystem) = 0;
    // Removes a score measure's MIDI peer.
    virtual void RemoveMidiMeasure(CMeasure* measure) = 0;
    // Refreshes a tempo event from its tempo source (UpdateTempoEventFromSource); nothing for a
    // peer that is not a tempo event.
    virtual void UpdateTempoEventFromSource(CMidiSyncObject* event) {}
    // The MIDI measure has to be rebuilt from its score measure (the slice times changed).
    virtual void MarkMeasureChanged(CMidiSyncObject* midiMeasure) {}
    // The MIDI measure repeats the previous one (the score measure's repeat-last sign).
    virtual void SetMeasureRepeat(CMidiSyncObject* midiMeasure, bool on) {}
    // Empties the MIDI measure of its events (RemoveEvents).
    virtual void RemoveMeasureEvents(CEditTransaction& transaction, CMidiSyncObject* midiMeasure) {}
    // Processes the MIDI measure's pending changes (FlushUpdates).
    virtual void FlushMeasureUpdates(CMidiSyncObject* midiMeasure) {}
    // The bar's MIDI column takes the bar's own-time-signature switch.
    virtual void SetOwnTimeSignature(CMidiSyncObject* midiSystem, bool on) {}
    // The bar's MIDI column stands for COUNT bars (a multi-measure rest; below 1 it stands for one).
    virtual void SetBarCount(CMidiSyncObject* midiSystem, std::int32_t count) {}
    // A joined bar's MIDI column hands the events of its first track's measure to the column of
    // the bar it joined (MoveFirstTrackEventsTo).
    virtual void MoveFirstTrackEvents(CMidiSyncObject* fromColumn, CMidiSyncObject* toColumn) {}
    // The two volume levels of the 32 output ports held by the score's MIDI peer; false when it
    // holds none.
    virtual bool GetPortLevels(CMidiSyncObject* midi, std::uint16_t levels[2][32]) { return false; }
    // Pan and volume (7-bit) of the drum track of PART's MIDI part; false when there is none.
    virtual bool GetDrumLevels(CPart* part, std::int32_t& pan, std::int32_t& volume) { return false; }
    // A part, bar or staff joined a parent that has a MIDI peer (MIDI: the score's; MIDIPART: the
    // part's): its own peer is made and filled.
    virtual void CreateMidiPartForScorePart(CPart* part, CMidiSyncObject* midi) {}
    virtual void CreateMidiSystemForScoreSystem(CSystem* bar, CMidiSyncObject* midiPart) {}
    virtual void CreateMidiTrackForStaff(CStaff* staff, CMidiSyncObject* midiPart) {}
    // A bar leaves its grid: its MIDI column goes, with every MIDI measure in it.
    virtual void RemoveMidiSystem(CSystem* bar) {}
    // The score's default tempo changed: the tempo event of its MIDI peer takes it.
    virtual void UpdateDefaultTempo(CScore* score) {}
};

// What the score asks of its MIDI peer (the MIDI model installs it).
class IScoreMidiLink {
public:
    virtual ~IScoreMidiLink() = default;
    // MIDI becomes the score's peer and builds its whole tree from the score.
    virtual void LinkScore(CMidiSyncObject* midi, CScore* score) = 0;
    // MIDI's two volume levels of output port PORT (0 to 31).
    virtual void SetPortLevels(CMidiSyncObject* midi, int port, std::uint16_t first,
                               std::uint16_t second) = 0;
    // MIDI plays the automatic drum track in MIDIPART (a part of MIDI) only; null: in none.
    virtual void SetDrumTrackPart(CMidiSyncObject* midi, CMidiSyncObject* midiPart) {}
    // MIDI takes MIDIPART (one of its parts) out and destroys it.
    virtual void RemovePart(CMidiSyncObject* midi, CMidiSyncObject* midiPart) {}
    // The MIDI part of MIDITRACK takes the track out and destroys it.
    virtual void RemoveTrack(CMidiSyncObject* midiTrack) {}
};

// The application service of the link (none: the score links and keeps its levels itself).
struct ScoreMidiLinkService {
    using Value = IScoreMidiLink*;
};

// The application service of the builder (none: no MIDI peers are made).
struct ScoreMidiBuilderService {
    using Value = IScoreMidiBuilder*;
};

// The installed builder, or null.
inline IScoreMidiBuilder* GetScoreMidiBuilder() { return GetService<ScoreMidiBuilderService>(); }

}  // namespace ly
