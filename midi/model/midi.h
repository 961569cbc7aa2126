#pragma once
// The MIDI document: the performance of one score (or one MIDI file) as parts of measure
// columns by tracks, with the document-wide values (ticks per quarter, file format, snap grid,
// play range, port levels, transposition, swing style) and the play controls.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/midi_services.h"
#include "midi/model/midibase.h"
#include "operations/change_recorder.h"

class CEditTransaction;
class CMidiInstrument;
class CMidiInstrumentList;
class CMidiNoteGroup;
class CMidiPart;
class CMidiTempo;
class CMidiTrack;
class CScore;

// Default ticks per quarter note; a whole note is this many score units.
constexpr std::int32_t kDefaultTicksPerQuarter = 120;
constexpr std::int32_t kScoreUnitsPerQuarter = 43008;
constexpr std::int32_t kDefaultTempoMicroseconds = 500000;

class CMidi : public CMidiRangeSelectionObject, public ly::IDeferredEditWork {
public:
    static constexpr int kPortCount = 32;
    static constexpr std::uint32_t kDefaultPortLevel = 0xCCCC;
    static constexpr std::int32_t kDefaultSnapCommand = 22404;

    CMidi();
    ~CMidi() override;

    // ---------------------------------------------------------------- selection
    void SelectRange(std::int32_t start, std::int32_t end, std::uint32_t mask) override;

    // ---------------------------------------------------------------- document and services
    ly::IMidiDocument* GetDocument() const { return document_; }
    void SetDocument(ly::IMidiDocument* document) { document_ = document; }
    CScore* GetScore() const;
    CEditTransaction* GetTransaction() const;
    std::uint32_t* GetIdCounter() const;
    // The next object id of the document; 0 without a document.
    std::int32_t NextObjectId();
    CMidiInstrumentList* GetInstrumentList() const;
    void SetOwnInstrumentList(CMidiInstrumentList* list) { ownInstruments_ = list; }
    // The list of a document-less CMidi: the one set, else one it makes and owns.
    CMidiInstrumentList* MakeOwnInstrumentList();
    // A new instrument in the document's list (null without a document).
    CMidiInstrument* CreateInstrument();
    // A new locked instrument for CHANNEL on the first selected port (null without a document).
    CMidiInstrument* CreateInstrumentForChannel(int channel);
    bool ValidateInstruments();
    void RelayoutScore();
    // Sends a hint to the views; nothing without a document.
    void SendHint(int code, CHint* hint);

    // ---------------------------------------------------------------- values
    std::int32_t GetTicksPerQuarter() const { return ticksPerQuarter_; }
    void SetTicksPerQuarter(std::int32_t value) { ticksPerQuarter_ = value; }
    int GetFileFormat() const { return fileFormat_; }
    void SetFileFormat(int format) { fileFormat_ = format; }
    void SetSnap(std::int32_t command);
    std::int32_t GetSnapGrid() const { return snapGrid_; }
    std::int32_t GetSnapCommand() const { return snapCommand_; }
    std::int32_t GetPlayStartTick() const { return playStartTick_; }
    void SetPlayStartTick(std::int32_t tick) { playStartTick_ = tick; }
    // Port levels; the index must lie in 0..31 except for GetPortVolume2.
    std::uint32_t GetPortVolume(int port) const { return portLevels_[port]; }
    void SetPortVolume(std::uint32_t level, int port) { portLevels_[port] = level; }
    std::uint32_t GetPortVolume2(int port) const;
    void SetPortVolume2(std::uint32_t level, int port) { portLevels2_[port] = level; }
    std::int32_t GetGeneralTransposition() const { return transposition_; }
    void SetGeneralTransposition(std::int32_t semitones);
    CMidiNoteGroup* GetStyle() const { return style_; }
    void SetStyle(CMidiNoteGroup* group);
    std::int32_t GetPlayRangeFirstBar() const { return rangeFirstBar_; }
    std::int32_t GetPlayRangeLastBar() const { return rangeLastBar_; }
    void SetPlayRange(std::int32_t firstBar, std::int32_t lastBar) {
        rangeFirstBar_ = firstBar;
        rangeLastBar_ = lastBar;
    }
    bool GetPlayAll() const { return playAll_; }
    void SetPlayAll(bool on) { playAll_ = on; }
    bool GetLoop() const { return loop_; }
    void SetLoop(bool on) { loop_ = on; }

    // ---------------------------------------------------------------- parts and tracks
    int GetPartCount() const { return static_cast<int>(parts_.size()); }
    CMidiPart* GetPart(int index) const { return parts_[static_cast<std::size_t>(index)]; }
    int GetPartIndex(const CMidiPart* part) const;
    CMidiPart* FindPartById(std::int32_t id) const;
    CMidiPart* GetNextPart(const CMidiPart* part) const;
    CMidiPart* GetPrevPart(const CMidiPart* part) const;
    CMidiTrack* GetFirstTrack() const;
    CMidiTrack* GetNextTrack(const CMidiTrack* track) const;
    CMidiTrack* GetPrevTrack(const CMidiTrack* track) const;
    CMidiPart* CreatePart(int index);
    bool InsertPart(int index, CMidiPart* part);
    void RemovePart(CMidiPart* part, bool destroy);
    void RemoveAllParts();
    CMidiTrack* SetDrumTrackPart(CMidiPart* part);
    void FlushAllUpdates(bool reapplyGroups);
    // An edit step is over: every part renders its changed measures again, groups re-applied.
    void FinishEditStep() override { FlushAllUpdates(true); }
    void SortEvents(int mode);
    void SplitFormat0ByChannel(bool byChannel);
    // Recomputes the first global track of every part from part 0.
    void RenumberGlobalTracks();

    ly::IPathObject* FindPathChild(int level, ly::ObjectId id) override;

    // ---------------------------------------------------------------- time
    std::int32_t NoteValueTicks(int code) const;
    std::int32_t TicksToMilliseconds(std::int32_t ticks) const;
    std::int32_t GetLastTick() const;
    std::int32_t GetMeasureCount() const;
    void TickToBarBeat(std::int32_t tick, std::int32_t& bar, std::int32_t& beat,
                       std::int32_t& tickInBeat) const;
    std::int32_t BarBeatTickToTick(std::int32_t bar, std::int32_t beat, std::int32_t tick) const;
    std::int32_t ParseTick(const std::string& text) const;
    std::string FormatTick(std::int32_t tick) const;
    CMidiTrackEvent* FindTempoAt(std::int32_t tick) const;
    CMidiTempo* GetTempoEvent() const { return tempo_; }
    void RebuildTempoEvent();
    void ForgetTempoEvent(const CMidiTempo* event);
    std::int32_t GetPlayRangeStartTick() const;
    std::int32_t GetPlayRangeEndTick() const;
    void SetTicksPerQuarterUndoable(CEditTransaction& transaction, std::int32_t value);
    void RescaleTicksPerQuarter(std::int32_t value);

    // ---------------------------------------------------------------- playback
    ly::IMidiPlayer* GetPlayer(bool withRecorder);
    ly::IMidiPlayer* PeekPlayer() const { return player_; }
    void DetachPlayer();
    bool IsPlaying() const;
    bool IsRecording() const;
    bool IsPaused() const;
    bool IsShuttlePlaying() const;
    bool HasRecordView() const;
    void Play();
    void PlayShuttle();
    void Record(int mode);
    void Pause();
    void Stop();
    void StopForEdit();

    // ---------------------------------------------------------------- lifecycle
    void PrepareRebuild(ly::IMidiDocument* document);
    void SetScore(CScore* score);

protected:
    void ForEachSelectionChild(const std::function<void(CMidiRangeSelectionObject&)>& fn) override;

private:
    void StartPlaying(bool shuttle);
    void MakePlayerCurrent(ly::IMidiPlayer* player);
    void RenumberParts(int from);

    ly::IMidiDocument* document_ = nullptr;
    CMidiInstrumentList* ownInstruments_ = nullptr;
    std::unique_ptr<CMidiInstrumentList> madeInstruments_;
    std::int32_t ticksPerQuarter_ = kDefaultTicksPerQuarter;
    int fileFormat_ = 1;
    std::vector<CMidiPart*> parts_;
    CMidiTempo* tempo_ = nullptr;
    ly::IMidiPlayer* player_ = nullptr;
    std::array<std::uint32_t, kPortCount> portLevels_;
    std::array<std::uint32_t, kPortCount> portLevels2_;
    std::int32_t transposition_ = 0;
    CMidiNoteGroup* style_ = nullptr;
    std::int32_t snapGrid_ = 1;
    std::int32_t snapCommand_ = kDefaultSnapCommand;
    std::int32_t playStartTick_ = -1;
    std::int32_t rangeFirstBar_ = 0;
    std::int32_t rangeLastBar_ = 0;
    bool playAll_ = true;
    bool loop_ = false;
};

// Milliseconds of TICKS at TICKSPERQUARTER and MICROSECONDS per quarter (64-bit product).
std::int32_t TicksToMilliseconds(std::int32_t ticksPerQuarter, std::int32_t ticks, std::int32_t microseconds);
