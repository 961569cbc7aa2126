#pragma once
// A MIDI part: a grid of measure columns (one per bar, or per multi-measure rest) by tracks,
// each cell a MIDI measure. Columns fix where bars start in ticks and how long they are.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/midibase.h"

class CEditTransaction;
class CMidi;
class CMidiEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiMetaKeySignature;
class CMidiNoteGroup;
class CMidiSystem;
class CMidiTimeSignature;
class CMidiTrack;
class CMidiTrackEvent;
class CPart;
class PlayOrder;

class CMidiPart : public CMidiRangeSelectionObject {
public:
    CMidiPart(std::int32_t id, CMidi* owner);
    ~CMidiPart() override;

    // ---------------------------------------------------------------- selection
    void SelectRange(std::int32_t start, std::int32_t end, std::uint32_t mask) override;
    bool IsAnySelected() const;

    // ---------------------------------------------------------------- score side, names
    CMidi* GetMidi() const { return owner_; }
    CPart* GetPart() const;
    // Has the linked score part laid out again; nothing without one.
    void RelayoutScorePart();
    std::string GetName() const;
    const std::string& GetOwnName() const { return ownName_; }
    void SetOwnName(std::string name) { ownName_ = std::move(name); }
    std::string FormatCaption(bool shortForm) const;
    // The order in which the columns are played; null when not linked to a score part. Bars
    // whose measures are selected as a whole give their first run instead of the whole part.
    std::unique_ptr<PlayOrder> BuildPlayOrder() const;
    void StopForEdit();
    int GetPartNumber() const { return partNumber_; }
    void SetPartNumber(int number) { partNumber_ = number; }
    int GetFirstGlobalTrack() const { return firstGlobalTrack_; }
    void SetFirstGlobalTrack(int value) { firstGlobalTrack_ = value; }

    // ---------------------------------------------------------------- tracks
    int GetTrackCount(bool withoutFirst = false) const;
    CMidiTrack* GetTrack(int index) const { return tracks_[static_cast<std::size_t>(index)]; }
    CMidiTrack* GetFirstTrack() const { return tracks_.empty() ? nullptr : tracks_.front(); }
    CMidiTrack* FindTrackById(std::int32_t id) const;
    int GetTrackIndex(const CMidiTrack* track) const;
    bool InsertTrack(int index, CMidiTrack* track);
    bool AppendTrack(CMidiTrack* track) { return InsertTrack(GetTrackCount(), track); }
    void RemoveTrack(CMidiTrack* track, bool destroy);
    void Reset();
    bool IsTrackRemovable(const CMidiTrack* track) const;
    CMidiTrack* GetDrumTrack() const { return drumTrack_; }
    CMidiTrack* GetOrCreateDrumTrack();
    void SplitTrackByChannel(bool byChannel);
    void UpdateEventChannels(CEditTransaction& transaction);
    CMidiInstrument* GetInstrumentForEvent(const CMidiTrackEvent* event, int channel, int port) const;
    CMidiNoteGroup* GetStyle() const { return style_; }
    void SetStyle(CMidiNoteGroup* group);
    void SortEvents(int mode);
    void Rescale(std::int32_t oldTicksPerQuarter, std::int32_t newTicksPerQuarter);

    // ---------------------------------------------------------------- columns
    int GetSystemCount() const { return columns_.Count(); }
    CMidiSystem* GetFirstSystem() const { return columns_.First(); }
    CMidiSystem* GetLastSystem() const { return columns_.Last(); }
    CMidiSystem* GetSystemAt(int index) const;
    int GetColumnIndex(const CMidiSystem* column) const;
    std::int32_t GetSystemIndex(const CMidiSystem* column) const;
    std::int32_t CountSystems() const;
    CMidiSystem* FindSystemAt(std::int32_t tick, bool strict) const;
    CMidiSystem* FindSystemAtFrom(CMidiSystem* column, std::int32_t tick, bool strict) const;
    CMidiSystem* FindSystemById(std::int32_t id) const;
    std::int32_t GetEndTick() const;
    CMidiSystem* InsertSystem(std::int32_t id, int index, bool allTracks);
    CMidiSystem* AppendSystem(bool allTracks);
    void RemoveSystem(CMidiSystem* column, bool allTracks);
    CMidiSystem* EnsureColumnAt(CEditTransaction& transaction, std::int32_t tick, bool strict);
    CMidiSystem* EnsureColumnAtDirect(std::int32_t tick, bool strict);
    CMidiSystem* SplitColumnsForRange(CEditTransaction& transaction, std::int32_t tick, std::int32_t length);

    // ---------------------------------------------------------------- time and text
    void TickToBarBeat(std::int32_t tick, std::int32_t& bar, std::int32_t& beat,
                       std::int32_t& tickInBeat) const;
    std::int32_t BarBeatTickToTick(std::int32_t bar, std::int32_t beat, std::int32_t tick) const;
    std::string FormatTick(std::int32_t tick) const;
    std::string FormatBarBeatTick(std::int32_t bar, std::int32_t beat, std::int32_t tick) const;
    std::int32_t ParseTick(const std::string& text) const;
    void ParseBarBeatTick(const std::string& text, std::int32_t& bar, std::int32_t& beat,
                          std::int32_t& tick) const;

    // ---------------------------------------------------------------- changed-measure queue
    void AddChangedMeasure(CMidiMeasure* measure);
    void RemoveChangedMeasure(CMidiMeasure* measure);
    void FlushUpdates(bool reapplyGroups);
    const std::vector<CMidiMeasure*>& GetChangedMeasures() const { return queued_; }

    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;
    ly::IPathObject* GetPathOwner(int level) override { return nullptr; }

    // The column chain (for the columns' own neighbours).
    LinkedChain<CMidiSystem>& Columns() { return columns_; }

protected:
    void ForEachSelectionChild(const std::function<void(CMidiRangeSelectionObject&)>& fn) override;

private:
    friend class CMidiSystem;
    void RenumberTracks(int from);
    void RenumberColumns(CMidiSystem* from);
    // Destroys every track (with its measures) and every column.
    void DestroyGrid();

    CMidi* owner_;
    std::string ownName_;
    LinkedChain<CMidiSystem> columns_;
    std::vector<CMidiTrack*> tracks_;
    CMidiTrack* drumTrack_ = nullptr;
    int partNumber_ = 0;
    int firstGlobalTrack_ = 0;
    std::vector<CMidiMeasure*> queued_;
    std::vector<CMidiMeasure*> arrivals_;
    CMidiNoteGroup* style_ = nullptr;
};

// Time signature of a column: numerator, denominator, MIDI clocks per click, notated 32nds.
struct MidiTimeSignature {
    std::int32_t numerator = 4;
    std::int32_t denominator = 4;
    std::int32_t clocks = 120;
    std::int32_t thirtySeconds = 8;
    bool operator==(const MidiTimeSignature&) const = default;
};

class CMidiSystem : public CMidiObject, public ILinkedItem {
public:
    CMidiSystem(std::int32_t id, CMidiPart* part);
    ~CMidiSystem() override;

    CMidiPart* GetMidiPart() const { return part_; }
    // The linked score bar as a score object, or null.
    CScoreObject* GetSystemObject() const;
    bool IsLinked() const { return GetSystemObject() != nullptr; }
    CMidiSystem* GetNext() const { return LinkedChain<CMidiSystem>::Next(this); }
    CMidiSystem* GetPrev() const { return LinkedChain<CMidiSystem>::Prev(this); }
    int GetIndex() const { return index_; }
    void SetIndex(int index) { index_ = index; }
    std::int32_t GetStartTick() const { return startTick_; }
    void SetStartTick(std::int32_t tick) { startTick_ = tick; }

    // ---------------------------------------------------------------- lengths
    std::int32_t GetTicksPerQuarter() const;
    std::int32_t GetOwnBarLength() const;
    std::int32_t GetBarLength() const;
    std::int32_t GetLength() const;
    std::int32_t GetLengthAt(std::int32_t ticksPerQuarter) const;
    std::int32_t GetEndTick() const;
    std::int32_t GetBeatTicks() const;
    std::int32_t SplitBeat(std::int32_t ticks, std::int32_t& rest) const;
    std::int32_t ScoreTimeToTicks(std::int32_t units) const;
    std::int32_t TicksToScoreTime(std::int32_t ticks) const;
    std::int32_t GetBarCount() const { return barCount_; }
    void SetBarCount(std::int32_t n);
    bool HasOwnTimeSignature() const { return ownTimeSignature_; }
    void SetOwnTimeSignature(bool flag);
    bool HasMultiRest() const;
    void SetMultiRest(CEditTransaction& transaction, std::int32_t count);
    void ClearMultiRest(CEditTransaction& transaction);
    void RecomputeStartTicks();

    // ---------------------------------------------------------------- measures
    int GetMeasureSlotCount() const { return static_cast<int>(measures_.size()); }
    CMidiMeasure* GetMeasureAtIndex(int track) const { return measures_[static_cast<std::size_t>(track)]; }
    void SetMeasureAtIndex(int track, CMidiMeasure* measure) {
        measures_[static_cast<std::size_t>(track)] = measure;
    }
    CMidiMeasure* GetMeasure(const CMidiTrack* track) const;
    CMidiMeasure* GetFirstMeasure() const { return measures_.empty() ? nullptr : measures_.front(); }
    CMidiMeasure* FindMeasureById(std::int32_t id) const;
    CMidiMeasure* GetMeasureAbove(const CMidiMeasure* measure) const;
    CMidiMeasure* GetMeasureBelow(const CMidiMeasure* measure) const;
    void InsertMeasureSlot(int index);
    void RemoveMeasureSlot(int index);
    void MarkAllChanged();
    void MoveFirstTrackEventsTo(CMidiSystem* other);
    bool GetMarkedTrackRange(int* first, int* last) const;

    // ---------------------------------------------------------------- signatures and tempo
    const MidiTimeSignature& GetTimeSignature() const { return signature_; }
    std::int32_t GetNumerator() const { return signature_.numerator; }
    std::int32_t GetDenominator() const { return signature_.denominator; }
    CMidiMetaKeySignature* GetKeySignatureEvent(int track) const;
    CMidiMetaKeySignature* GetAnyKeySignatureEvent() const;
    void SetKeySignature(int track, int key, int mode);
    void RemoveKeySignature(int track);
    // Every measure of the column changes its key, undoably.
    void ChangeKeySignature(CEditTransaction& transaction, int key, int mode);
    // Undoable: the tempo at the column's start in the conductor track changes, or one is
    // inserted there when the tempo in force differs; nothing for 0 or less.
    void ChangeTempo(CEditTransaction& transaction, std::int32_t microseconds);
    CMidiTimeSignature* FindTimeSignatureEvent() const;
    void SetTimeSignature(const MidiTimeSignature& signature) { SetTimeSignatureFromHere(signature); }
    void SetTimeSignatureFromHere(const MidiTimeSignature& signature);
    CMidiTimeSignature* SetTimeSignatureUndoable(CEditTransaction& transaction,
                                                 const MidiTimeSignature& signature);
    void ChangeTimeSignature(CEditTransaction& transaction, std::int32_t numerator, std::int32_t denominator);
    // Stores the four values in this column only (a column inserted after another).
    void CopyTimeSignature(const MidiTimeSignature& signature) { signature_ = signature; }

    // ---------------------------------------------------------------- runs of equal columns
    void TickToBarBeatInRun(std::int32_t ticks, std::int32_t& bar, std::int32_t& beat,
                            std::int32_t& tick) const;
    std::int32_t BarBeatToTickInRun(std::int32_t count, std::int32_t beat, std::int32_t tick) const;

    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;
    ly::IPathObject* GetPathOwner(int level) override;

private:
    CMidiPart* part_;
    std::vector<CMidiMeasure*> measures_;
    std::int32_t startTick_ = 0;
    MidiTimeSignature signature_;
    std::int32_t barCount_ = 1;
    bool ownTimeSignature_ = true;
    int index_ = -1;
};

// Adds a column at INDEX undoably: a score bar for a linked part, else a MIDI column that takes
// the previous column's time signature and a measure in every track.
CMidiSystem* InsertMidiSystem(CEditTransaction& transaction, CMidiPart* part, int index);
