#pragma once
// One cell of a MIDI part's grid: the events of one track in one column, kept in event order
// (by time; at equal times note-offs and program changes first, end of track last, sustain
// releases before presses), and the performance groups that render into it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "midi/model/midibase.h"
#include "midi/model/trackevent.h"
class CDrumTrackList;

class CEditTransaction;
class CMeasure;
namespace ly {
class IMidiPlayer;
}
class CMidiMetaKeySignature;
class CMidiNote;
class CMidiNoteGroup;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;
struct MidiTimeSignature;

using MidiEventList = std::vector<CMidiTrackEvent*>;

// Event order. MidiEventLess: performed order; MidiEventWrittenLess: written order (no sustain
// rule). Neither is a strict order in every case; use them only through the procedures below.
bool MidiEventLess(const CMidiTrackEvent* a, const CMidiTrackEvent* b);
bool MidiEventWrittenLess(const CMidiTrackEvent* a, const CMidiTrackEvent* b);
// Stable merge sort of the measure lists: insertion-sorted runs of 32, merged pairwise.
void SortMidiEvents(MidiEventList& list, bool (*less)(const CMidiTrackEvent*, const CMidiTrackEvent*));

// Further orders of the model.
bool MidiEventColumnLess(const CMidiTrackEvent* a, const CMidiTrackEvent* b);
bool NoteKeyLess(const CMidiNote* a, const CMidiNote* b);
bool NoteGroupLess(const CMidiNoteGroup* a, const CMidiNoteGroup* b);
bool MidiMeasureLess(const CMidiMeasure* a, const CMidiMeasure* b);

// One lyric syllable for the karaoke view: offset and duration in ticks, text.
struct MidiLyricRecord {
    std::int32_t offset = 0;
    std::int32_t duration = 0;
    std::string text;
};
using MidiLyricEntry = std::vector<MidiLyricRecord>;

class CMidiMeasure : public CMidiRangeSelectionObject, public ILinkedItem {
public:
    explicit CMidiMeasure(std::int32_t id);
    ~CMidiMeasure() override;

    // ---------------------------------------------------------------- selection
    void HighlightAll(bool includeSelf) override;
    void UnhighlightAll(bool includeSelf) override;
    void SelectRange(std::int32_t start, std::int32_t end, std::uint32_t mask) override;
    void SelectAll(bool includeSelf) override;
    void DeselectAll(bool includeSelf) override;
    void MarkAll(bool value, bool includeSelf) override;
    void MarkSelection(bool includeSelf) override;
    bool IsAnySelected() const;
    bool HasMarkedEvent() const;

    // ---------------------------------------------------------------- links and column values
    CMeasure* GetMeasure() const;
    CMidiTrack* GetTrack() const { return track_; }
    CMidiSystem* GetSystem() const { return column_; }
    void SetTrackAndSystem(CMidiTrack* track, CMidiSystem* column) {
        track_ = track;
        column_ = column;
    }
    CMidiPart* GetPart() const;
    CMidiMeasure* GetNext() const { return LinkedChain<CMidiMeasure>::Next(this); }
    CMidiMeasure* GetPrev() const { return LinkedChain<CMidiMeasure>::Prev(this); }
    std::int32_t GetLength() const;
    std::int32_t GetBeatTicks() const;
    std::int32_t ScoreTimeToTicks(std::int32_t units) const;
    void GetTimeSignature(MidiTimeSignature& out) const;
    // Start tick of the column (0 without one).
    std::int32_t GetStartTick() const;
    void FlushUpdates(bool reapplyGroups);
    int GetEventCount() const { return static_cast<int>(events_.size()); }
    const MidiEventList& GetEvents() const { return events_; }
    bool GetRepeatLast() const { return repeatLast_; }
    void StoreRepeatLast(bool flag) { repeatLast_ = flag; }

    // ---------------------------------------------------------------- score side
    void SetRepeatLast(CEditTransaction& transaction, bool flag);
    void UnlinkEventPeers();
    void RebuildScoreChunks(bool reapplyGroups);

    // ---------------------------------------------------------------- key signature
    CMidiMetaKeySignature* GetKeySignatureEvent(bool fallback) const;
    void SetKeySignature(int key, int mode);
    void RemoveKeySignature();
    // Undoable: a linked measure's score measure takes the key and the track's key event the
    // mode; else the track's key event changes (returned) or one is inserted (null returned).
    CMidiMetaKeySignature* ChangeKeySignature(CEditTransaction& transaction, int key, int mode);

    // ---------------------------------------------------------------- events
    bool AddEvent(CMidiTrackEvent* event);
    // Lists an event that has just made this its measure (not yet in the list), in order.
    void InsertAttachedEvent(CMidiTrackEvent* event);
    void InsertEventSorted(CMidiTrackEvent* event, CMidiTrackEvent* hint);
    // Makes this the measure of EVENT (which has no attach step of its own and is in no
    // measure) and lists it where InsertEventSorted puts it.
    void AttachEventAfter(CMidiTrackEvent* event, CMidiTrackEvent* hint);
    bool RemoveEvent(CMidiTrackEvent* event, bool destroy);
    void DetachAllEvents(bool destroy);
    // The track is being destroyed: every event whose measure this is leaves it marked for
    // tear-down (PLAYER, if any, is told) and goes to OUT to be destroyed by the caller, but
    // for the note-offs that notes of the track destroy; the list is emptied. True when a
    // track name went.
    bool ReleaseEvents(std::vector<CMidiTrackEvent*>& out, ly::IMidiPlayer* player);
    void RemoveEvents(CEditTransaction& transaction);
    bool Contains(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* FindEventById(std::int32_t id) const;
    CMidiTrackEvent* NextEvent(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* PrevEvent(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* FindNextOfKind(const CMidiTrackEvent* event, std::int32_t status,
                                    std::int32_t data1) const;
    CMidiTrackEvent* FindPrevOfKind(const CMidiTrackEvent* event, std::int32_t status,
                                    std::int32_t data1) const;
    CMidiTrackEvent* FindFirstEvent(std::int32_t offset, std::int32_t status, std::int32_t data1) const;
    CMidiTrackEvent* FindLastEvent(std::int32_t offset, std::int32_t status, std::int32_t data1) const;
    CMidiTrackEvent* FindLastEventBefore(std::int32_t offset, int mode) const;
    CMidiTrackEvent* FindFirstEventAtOrAfter(std::int32_t offset, int mode) const;
    CMidiNote* FindNoteAt(std::int32_t offset, std::int32_t key) const;
    void SortEvents(int mode);
    void SortEventsPerformed() { SortEvents(kModePerformed); }
    void SortEventsWritten() { SortEvents(kModeWritten); }
    void Transpose(CEditTransaction& transaction, int semitones, bool selectedOnly);

    // ---------------------------------------------------------------- summaries
    void SumNoteKeys(std::int64_t& sum, std::int32_t& count) const;
    void CountNotesPerVoice();
    bool HasVoice(int voice) const {
        return voice >= 0 && voice < 4 && voices_[static_cast<std::size_t>(voice)];
    }
    void UpdateKeyRange();
    std::int32_t GetLowestKey() const { return lowestKey_; }
    std::int32_t GetHighestKey() const { return highestKey_; }
    void CollectLyrics(std::vector<MidiLyricEntry>& out) const;

    // ---------------------------------------------------------------- instruments
    void RegisterInstrumentUses();
    void UnregisterInstrumentUses();

    // ---------------------------------------------------------------- groups and rendering
    bool AddGroup(CMidiNoteGroup* group);
    bool DetachGroup(CMidiNoteGroup* group);
    void DetachAllGroups();
    const std::vector<CMidiNoteGroup*>& GetGroups() const { return groups_; }
    void MarkChanged(bool reapplyGroups);
    void RenderPerformance();
    void ResolveNoteOverlaps();
    void RemoveDuplicateTempoEvents();

    // ---------------------------------------------------------------- bulk moves
    void DistributeEvents(CMidiTrack* const table[16], CMidiTrack* defaultTrack);

    // ---------------------------------------------------------------- automatic drum track
    // Empties the measure and, with DRUMS, fills each of its bars with the strokes of the style
    // that DRUMS lays over that bar's measure (none for a silent one); the first measure of the
    // track keeps (or is given) the percussion instrument's pan and volume controllers. Without
    // DRUMS it stays empty.
    void FillFromDrumPattern(CDrumTrackList* drums);

    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;
    ly::IPathObject* GetPathOwner(int level) override;

private:
    // Lists EVENT (not listed yet) after HINT where InsertEventSorted puts it.
    void ListAfter(CMidiTrackEvent* event, CMidiTrackEvent* hint);

    // Counts or withdraws the event's instrument in the track.
    void CountInstrumentUse(CMidiTrackEvent* event, bool add);
    bool Takes(const CMidiTrackEvent* event, std::uint32_t mask) const;

    CMidiTrack* track_ = nullptr;
    CMidiSystem* column_ = nullptr;
    MidiEventList events_;
    std::vector<CMidiNoteGroup*> groups_;
    std::int32_t lowestKey_ = -1;
    std::int32_t highestKey_ = -1;
    bool repeatLast_ = false;
    std::array<bool, 4> voices_{};
};

// Undoable creation and removal of a track's measure in a column.
CMidiMeasure* AddMidiMeasure(CEditTransaction& transaction, CMidiTrack* track, CMidiSystem* column);
void RemoveMidiMeasure(CEditTransaction& transaction, CMidiMeasure* measure);
