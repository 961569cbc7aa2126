#pragma once
// A MIDI track: one row of a part's grid, the chain of its measures (one per column), with the
// instrument bookkeeping of its events and the searches and moves across its measures.
#include <cstdint>
#include <map>
#include <string>

#include "midi/model/midibase.h"
#include "midi/model/midimeasure.h"

class CEditTransaction;
class CMidi;
class CMidiInstrument;
class CMidiMeasure;
class CMidiMetaEOT;
class CMidiNote;
class CMidiNoteGroup;
class CMidiPart;
class CMidiProgramChange;
class CMidiSystem;
class CMidiTrackEvent;
class CScoreObject;

// Instruments by object id (then address), so that the use tables have a stable order.
struct InstrumentIdLess {
    bool operator()(const CMidiInstrument* a, const CMidiInstrument* b) const;
};
using InstrumentUses = std::map<CMidiInstrument*, std::int32_t, InstrumentIdLess>;

class CMidiTrack : public CMidiRangeSelectionObject {
public:
    CMidiTrack(std::int32_t id, CMidiPart* part, bool conductor);
    ~CMidiTrack() override;

    // ---------------------------------------------------------------- selection
    void SelectRange(std::int32_t start, std::int32_t end, std::uint32_t mask) override;
    bool IsAnySelected() const;

    // ---------------------------------------------------------------- score side, names
    // The linked staff as a score object, or null.
    CScoreObject* GetStaffObject() const;
    bool IsLinked() const { return GetStaffObject() != nullptr; }
    CMidiPart* GetPart() const { return part_; }
    CMidi* GetMidi() const;
    std::string GetName() const;
    // Undoable: the staff's name and abbreviation, or the first track-name event's text.
    void SetName(CEditTransaction& transaction, const std::string& name);
    const std::string& GetOwnName() const { return ownName_; }
    void SetOwnName(const std::string& name);
    void RefreshOwnName();
    std::string GetDisplayName(bool shortForm) const;
    int GetTrackNumber() const { return trackNumber_; }
    void SetTrackNumber(int number) { trackNumber_ = number; }
    int GetGlobalIndex() const;
    bool IsConductor() const { return conductor_; }
    bool IsEditable() const { return editable_; }
    void SetEditable(bool flag) { editable_ = flag; }
    bool IsDrumTrack() const;
    int FlushUpdates(bool reapplyGroups);
    bool IsEndUpkeepSuspended() const { return endUpkeepSuspended_; }

    // ---------------------------------------------------------------- measures
    CMidiMeasure* GetFirstMeasure() const { return measures_.First(); }
    CMidiMeasure* GetLastMeasure() const { return measures_.Last(); }
    CMidiMeasure* NextMeasure(const CMidiMeasure* measure) const;
    int GetMeasureCount() const { return measures_.Count(); }
    CMidiMeasure* GetMeasureByIndex(int n) const;
    CMidiMeasure* FindMeasureById(std::int32_t id) const;
    CMidiMeasure* GetMeasureAt(std::int32_t tick, bool strict) const;
    CMidiMeasure* EnsureMeasureAt(CEditTransaction& transaction, std::int32_t tick, bool strict);
    bool AppendMeasure(CMidiMeasure* measure, CMidiSystem* column);
    bool InsertMeasure(int index, CMidiMeasure* measure, CMidiSystem* column);
    bool RemoveMeasure(CMidiMeasure* measure, bool shiftLeft, bool destroy);

    // ---------------------------------------------------------------- events across measures
    CMidiTrackEvent* NextEvent(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* PrevEvent(const CMidiTrackEvent* event) const;
    CMidiTrackEvent* FindNextOfKind(const CMidiTrackEvent* event, std::int32_t status,
                                    std::int32_t data1) const;
    CMidiTrackEvent* FindPrevOfKind(const CMidiTrackEvent* event, std::int32_t status,
                                    std::int32_t data1) const;
    CMidiTrackEvent* FindEventBefore(std::int32_t tick, std::int32_t status, std::int32_t data1) const;
    CMidiTrackEvent* FindControlEventAt(std::int32_t tick, std::int32_t status, std::int32_t data1) const;
    CMidiProgramChange* FindProgramChangeBefore(std::int32_t tick, int channel, int port) const;
    CMidiInstrument* GetInstrumentOfProgramAt(std::int32_t tick, int channel, int port) const;
    CMidiInstrument* GetDefaultInstrument() const;
    CMidiInstrument* GetInstrumentAt(std::int32_t tick) const;
    // The tick of the track's last event (performed or written, the later); 0 without events.
    // WITHOUTENDOFTRACK leaves the end-of-track event out.
    std::int32_t LastEventTick(bool withoutEndOfTrack = false) const;

    // ---------------------------------------------------------------- instrument bookkeeping
    std::int32_t GetInstrumentUseCount(const CMidiInstrument* instrument) const;
    std::int32_t GetNoteInstrumentUseCount(const CMidiInstrument* instrument) const;
    const InstrumentUses& GetInstrumentUses() const { return uses_; }
    void AddInstrumentUse(CMidiInstrument* instrument);
    void RemoveInstrumentUse(CMidiInstrument* instrument);
    void AddNoteInstrumentUse(CMidiInstrument* instrument);
    void RemoveNoteInstrumentUse(CMidiInstrument* instrument);
    CMidiProgramChange* EnsureAutomaticProgramChange(CMidiInstrument* instrument);
    void RemoveAutomaticProgramChange(CMidiInstrument* instrument);

    // ---------------------------------------------------------------- edits
    bool MoveEventTo(CMidiTrackEvent* event, std::int32_t tick, bool inclusiveEnd);
    bool MoveNoteTo(CMidiNote* note, std::int32_t tick, std::int32_t duration);
    bool SetNoteDuration(CMidiNote* note, std::int32_t duration);
    CMidiMetaEOT* GetEndOfTrack() const { return endOfTrack_; }
    void PlaceEndOfTrack(std::int32_t tick);
    void PlaceEndOfTrackAtLastColumn();
    CMidiMetaEOT* UpdateEndOfTrack(CEditTransaction& transaction, bool atColumnEnd);
    void ForgetEndOfTrack(const CMidiTrackEvent* event);
    void SetEndOfTrack(CMidiMetaEOT* event) { endOfTrack_ = event; }
    void Transpose(CEditTransaction& transaction, int semitones, bool selectedOnly);
    void DistributeEvents(CMidiTrack* const table[16], CMidiTrack* defaultTrack);
    void SortEvents(int mode);
    CMidiNoteGroup* GetStyle() const { return style_; }
    void SetStyle(CMidiNoteGroup* group);
    void Rescale(std::int32_t oldTicksPerQuarter);
    void RefillDrumTrack(CMidiSystem* column);
    void UpdateKeyRange();
    std::int32_t GetLowestKey() const { return lowestKey_; }
    std::int32_t GetHighestKey() const { return highestKey_; }
    void DeleteUndoable(CEditTransaction& transaction);
    // Undoable: every channel event takes the instrument of the program change in force for its
    // channel and port (of this track, else of the part, else the track's own at its tick).
    void UpdateEventChannels(CEditTransaction& transaction);

    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;
    ly::IPathObject* GetPathOwner(int level) override;

    // Clears the measure chain without destroying (the part's reset destroys them).
    LinkedChain<CMidiMeasure>& Measures() { return measures_; }

protected:
    void ForEachSelectionChild(const std::function<void(CMidiRangeSelectionObject&)>& fn) override;

private:
    bool KeepsAutomaticProgramChanges() const;
    // Takes every event out of the measures and destroys it (the track is being destroyed).
    void ReleaseAllEvents();
    // While a note's duration is spread over its tie chain, its note-off is kept aside.
    friend class CMidiNote;
    bool endUpkeepSuspended_ = false;
    void AttachMeasure(CMidiMeasure* measure, CMidiSystem* column, CMidiMeasure* before);
    // The measure of this track in the column that holds TICK (appended without undo), or null.
    CMidiMeasure* MeasureForTick(std::int32_t tick, bool inclusiveEnd);

    LinkedChain<CMidiMeasure> measures_;
    CMidiPart* part_;
    CMidiMetaEOT* endOfTrack_ = nullptr;
    InstrumentUses uses_;
    InstrumentUses noteUses_;
    std::string ownName_;
    std::int32_t lowestKey_ = -1;
    std::int32_t highestKey_ = -1;
    bool conductor_;
    bool editable_ = true;
    int trackNumber_ = -1;
    CMidiNoteGroup* style_ = nullptr;
};

// Adds a track undoably at POSITION: a staff of a linked part, else a MIDI track with a measure
// in every column.
CMidiTrack* AddMidiTrack(CEditTransaction& transaction, CMidiPart* part, int position,
                         const std::string& name);
