#pragma once
// The score-to-MIDI renderer: builds a score's MIDI peer from its notation (parts, measure
// columns, tracks, measures, events) and keeps it in step as the score is edited. It answers the
// score model's builder, the symbols' performance calls and the MIDI model's renderer.
#include <cstdint>
#include <memory>

#include "midi/model/midi_services.h"
#include "score/midi_seams.h"
#include "score/performance_seams.h"

class CDurationChunk;
class CMeasure;
class CMeasureChunk;
class CMidi;
class CMidiChunk;
class CMidiMeasure;
class CMidiNote;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;
class CNoteChunk;
class CPart;
class CScore;
class CStaff;
class CSystem;
class CVerticalEventChunk;
class IControlChange;
class ITempoChange;

namespace ly {

class CScoreMidiRenderer final : public IScoreMidiBuilder,
                                 public IScoreMidiPerformance,
                                 public IMidiRenderer {
public:
    // ---- the tree (score_renderer_structure.cpp)

    // Every part, column, track, measure and event of MIDI from the score; false (and no parts)
    // when the score has none or a step fails.
    bool BuildMidiTree(CScore& score, CMidi& midi);
    CMidiPart* CreateMidiPartForScorePart(CPart& part, CMidi& midi);
    bool BuildMidiPartFromScorePart(CPart& part, CMidiPart& midiPart);
    CMidiSystem* CreateMidiSystemForScoreSystem(CSystem& system, CMidiPart& midiPart);
    CMidiTrack* CreateMidiTrackForStaff(CStaff& staff, CMidiPart& midiPart);
    bool BuildMidiTrackFromStaff(CStaff& staff, CMidiTrack& track);
    CMidiMeasure* CreateMidiMeasure(CMeasure& measure, CMidiSystem& column);
    bool BuildMidiMeasureContents(CMeasure& measure, CMidiMeasure& midiMeasure);
    void UpdateMidiSystemTimeSignature(CSystem& system, CMidiSystem& column);
    // After the bar's time signature changed: its column and the following columns that play
    // another signature than their bars'.
    void UpdateBarTimeSignature(CSystem& system, CMidiSystem& column);
    void UpdateMidiKeySignature(CMeasure& measure, CMidiMeasure& midiMeasure);
    // A chord's articulation groups are made again and its fermata group renders again.
    static void ApplyChordGroups(CDurationChunk& voice);
    // The tags of the chunks that render to controller events ("ctrl", "dyns", "pedl", "ped^").
    static bool IsControllerTag(std::uint32_t tag);

    // ---- events (score_renderer_events.cpp)

    // The chunk's event in MIDIMEASURE: EXISTING refreshed in place when it is of the class the
    // chunk needs, else a new one; null when the chunk renders to no event.
    CMidiTrackEvent* BuildMidiFromChunk(CMeasureChunk& chunk, CMidiMeasure& midiMeasure,
                                        CMidiTrackEvent* existing);
    CMidiNote* BuildMidiNote(CNoteChunk* note, CMidiMeasure* midiMeasure, CMidiNote* existing);
    CMidiTrackEvent* BuildControlEvent(IControlChange& source, CMidiMeasure& midiMeasure,
                                       CMidiTrackEvent* existing);
    CMidiTrackEvent* BuildTempoEvent(ITempoChange& source, CMidiMeasure& midiMeasure,
                                     CMidiTrackEvent* existing);
    CMidiTrackEvent* BuildLyricEvent(CVerticalEventChunk& slice, int line, CMidiMeasure& midiMeasure,
                                     CMidiTrackEvent* existing);
    // Re-renders one event from the chunk that produced it (null while sync is off).
    CMidiTrackEvent* RefreshMidiEventFromSource(CMidiTrackEvent* event);
    void LinkTiedNotes(CNoteChunk& note, CNoteChunk& next);
    void ClearNoteTie(CNoteChunk& note);
    // The per-kind builders of the MIDI chunks: EXISTING refreshed when it is of the kind's class.
    CMidiTrackEvent* BuildChannelPressureEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                               CMidiTrackEvent* existing);
    CMidiTrackEvent* BuildKeyPressureEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                           CMidiTrackEvent* existing);
    CMidiTrackEvent* BuildPitchBendEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                         CMidiTrackEvent* existing);
    CMidiTrackEvent* BuildProgramChangeEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure,
                                             CMidiTrackEvent* existing);
    CMidiTrackEvent* BuildMetaEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure, CMidiTrackEvent* existing);
    CMidiTrackEvent* BuildSysExEvent(CMidiChunk& chunk, CMidiMeasure& midiMeasure, CMidiTrackEvent* existing);
    // B follows A without a gap: A ends where B starts in one measure, or A reaches the end of its
    // measure and B starts the track's next measure.
    static bool AreContiguous(const CMidiNote& a, const CMidiNote& b);

    // ---- IMidiRenderer
    void BuildMidiFromScore(CScore* score, CMidi* midi) override;
    CMidiTrackEvent* BuildChunkFromMidiEvent(CMidiTrackEvent* event) override;

    // ---- IScoreMidiBuilder (structure file)
    bool IsTrackEvent(CMidiSyncObject* peer) const override;
    void MoveEventToMeasure(CMidiSyncObject* event, CMidiSyncObject* midiMeasure) override;
    void TakeEventOut(CMidiSyncObject* event, CMidiSyncObject* midiMeasure, bool destroy) override;
    void BuildMidiFromChunk(CMeasureChunk* chunk, CMidiSyncObject* midiMeasure) override;
    void RemoveChunkControlEvents(CMeasureChunk* chunk, bool flag) override;
    void CreateMidiMeasureForScoreMeasure(CMeasure* measure, CMidiSyncObject* midiSystem) override;
    void RemoveMidiMeasure(CMeasure* measure) override;
    void UpdateTempoEventFromSource(CMidiSyncObject* event) override;
    void MarkMeasureChanged(CMidiSyncObject* midiMeasure) override;
    void SetMeasureRepeat(CMidiSyncObject* midiMeasure, bool on) override;
    void RemoveMeasureEvents(CEditTransaction& transaction, CMidiSyncObject* midiMeasure) override;
    void FlushMeasureUpdates(CMidiSyncObject* midiMeasure) override;
    void SetOwnTimeSignature(CMidiSyncObject* midiSystem, bool on) override;
    void SetBarCount(CMidiSyncObject* midiSystem, std::int32_t count) override;
    void MoveFirstTrackEvents(CMidiSyncObject* fromColumn, CMidiSyncObject* toColumn) override;
    bool GetPortLevels(CMidiSyncObject* midi, std::uint16_t levels[2][32]) override;
    bool GetDrumLevels(CPart* part, std::int32_t& pan, std::int32_t& volume) override;
    void CreateMidiPartForScorePart(CPart* part, CMidiSyncObject* midi) override;
    void CreateMidiSystemForScoreSystem(CSystem* bar, CMidiSyncObject* midiPart) override;
    void CreateMidiTrackForStaff(CStaff* staff, CMidiSyncObject* midiPart) override;
    void RemoveMidiSystem(CSystem* bar) override;

    // ---- IScoreMidiPerformance (events file; the groups in groups_factory.cpp)
    std::unique_ptr<IMidiPerformanceGroup> CreateGroup(PerformanceGroupKind kind, int argument,
                                                       IDurationChunk& chord) override;
    std::unique_ptr<IMidiPerformanceGroup> CreateSpanGroup(PerformanceGroupKind kind, int argument,
                                                           CScoreObject& source) override;
    void BuildMidiNote(INoteChunk& head, CMidiSyncObject* midiMeasure) override;
    void RemoveMidiNote(INoteChunk& head) override;
    void LinkTiedMidiNotes(INoteChunk& start, INoteChunk& end) override;
    void ClearMidiNoteTie(INoteChunk& head) override;
    void SetMidiNoteKey(INoteChunk& head, int key) override;
    void SetMidiNoteVelocity(INoteChunk& head, int velocity) override;
    void FlushUpdates(CMidiSyncObject* midiMeasure) override;
    // DURATION in score units, INSTRUMENT an index into the document's instrument list.
    void PreviewNote(int key, std::int32_t duration, int instrument) override;
    void BuildLyricEvent(IVerticalEventChunk& slice, CMidiSyncObject* midiMeasure) override;
    void UpdateMidiKeySignature(CMeasure& measure, CMidiSyncObject* midiMeasure) override;
    void UpdateMidiSystemTimeSignature(IMeasureBar& bar, CMidiSyncObject* midiSystem) override;

    // ---- C: the default tempo (score_renderer_tempo.cpp)
    void UpdateDefaultTempo(CScore* score) override;
};

// The program's one renderer.
CScoreMidiRenderer& GetScoreMidiRenderer();
// Installs it as the score's builder, the symbols' performance side and the MIDI renderer.
void InstallScoreMidiRenderer();

}  // namespace ly
