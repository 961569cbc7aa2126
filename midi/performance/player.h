#pragma once
// The playback state of one MIDI document: where playback stands (written per part and along
// the play order), the play range, the loop, shuttle and recording modes, the tempo sent to the
// timer library and the column the views follow. The document owns its player; the playback
// window drives the current one and hands it the library's reports. User-interface thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "midi/model/midi_services.h"
#include "platform/wintypes.h"

class CMidi;
class CMidiFeeder;
class CMidiRecorder;
class CMidiSystem;
class CMidiTempo;
class CMidiTrack;
class CMidiTrackEvent;
class PlayOrder;

// Told each time running playback moves a document's position (the playback console follows it).
using MidiPositionListener = void (*)(CMidi* midi);
struct MidiPositionListenerService {
    using Value = MidiPositionListener;
};

// Part end mark of a part whose end has passed, and position of a part that has ended.
inline constexpr std::int32_t kPartEnded = -2;

class CMidiPlayer : public ly::IMidiPlayer {
public:
    // Starts stopped (finished) with every tick unknown, then Reset and the instrument list
    // checked.
    explicit CMidiPlayer(CMidi* midi);
    ~CMidiPlayer() override;
    CMidiPlayer(const CMidiPlayer&) = delete;
    CMidiPlayer& operator=(const CMidiPlayer&) = delete;

    // The factory the document uses (installed as the MIDI model's player factory).
    static ly::IMidiPlayer* Create(CMidi& midi);

    // ---------------------------------------------------------------- ly::IMidiPlayer
    void CreateFeeder() override;
    void CreateRecorder() override;
    void SetShuttleMode(bool on) override { m_bShuttle = on; }
    bool IsShuttleMode() const override { return m_bShuttle; }
    bool HasFinished() const override { return m_bFinished; }
    // The play range again from the document; positions at the range start.
    void Reset() override;
    // The document goes away: see the window's SetPlayer for who deletes the player.
    void Close(CMidi* midi) override;
    void OnEventChanged(CMidiTrackEvent* event) override;
    void OnTrackInserted(CMidiTrack* track) override;
    void OnTrackRemoved(CMidiTrack* track) override;

    CMidi* GetMidi() const { return m_pMidi; }
    CMidiFeeder* GetFeeder() const { return m_pFeeder.get(); }
    CMidiRecorder* GetRecorder() const { return m_pRecorder.get(); }

    // ---------------------------------------------------------------- times
    // Ordinary playback: neither recording nor shuttle; only then play orders apply.
    bool IsOrdinaryPlayback() const { return !m_bRecording && !m_bShuttle; }
    // Part INDEX's play order, or null (a part without score bars plays its columns as they stand).
    const PlayOrder* GetPlayOrder(int part) const;
    // A performed tick of part PART as a written one and back; PartEnd: the part's performed
    // length (play order total, else the part's end tick).
    std::int32_t ToWritten(int part, std::int32_t performed) const;
    std::int32_t ToPerformed(int part, std::int32_t written) const;
    std::int32_t PartEnd(int part) const;

    // ---------------------------------------------------------------- position
    // Every part's written position from the performed tick; with RESETENDS the end marks too.
    void SetPositionInternal(std::int32_t performed, bool resetEnds);
    // Moves to the written tick (not before the range start).
    void SetPosition(std::int32_t written);
    // Moves to the performed tick; a running playback (or recording) starts again there.
    void Seek(std::int32_t performed);
    // N play-order entries (or columns) forward or back; nothing when no step can be made.
    void MoveByMeasures(int n);
    // While playing in shuttle mode: the position follows the mouse.
    void ShuttleTo(std::int32_t tick);
    // The written position of part 0 moved: current column, ended parts, the views; past the
    // range end playback stops.
    void UpdatePosition(std::int32_t written);

    // ---------------------------------------------------------------- playing
    // Start of play: setup, loop switch, positions, the feeder starts.
    void Prepare();
    // Start of recording of TYPE (kRecordRealTime, kRecordDrumKit, kRecordStepTime).
    void PrepareRecord(int type);
    // When the player becomes current and at each start: reset, time base, tempo,
    // transposition, instruments registered.
    void SetupForPlayback();
    // The console's "Default": the setup at the position sent again in full.
    void SendDefaultSetup();
    // The tempo in force at the position (else the document's default) becomes the one sent.
    void TakeTempoAtPosition();
    // The console's tempo (beats per minute) overrides the score's.
    void SetTempo(std::int32_t bpm);
    void SendTempo();
    // Called by the window's Stop: feeder cleared, recording ended, instruments unregistered,
    // the views told.
    void Stop();

    // ---------------------------------------------------------------- the library's reports
    void OnPeriod(std::int32_t tick);
    void OnTakenEvent(std::int32_t tick, DWORD cookie);
    void OnEndOfData();
    void OnInputEvent();

    // This player is the window's current one and the window plays (records).
    bool IsPlayingPlayer() const;
    bool IsRecordingPlayer() const;

    // ---------------------------------------------------------------- state
    std::int32_t GetRangeStart() const { return m_nRangeStart; }
    std::int32_t GetRangeEnd() const { return m_nRangeEnd; }
    // No range end: the position may pass every bar (step-time entry).
    void ClearRangeEnd() { m_nRangeEnd = m_nPerformedRangeEnd = -1; }
    std::int32_t GetPerformedRangeEnd() const { return m_nPerformedRangeEnd; }
    std::int32_t GetPosition() const { return m_nPosition; }
    int GetPartCount() const { return static_cast<int>(m_partPositions.size()); }
    std::int32_t GetPartPosition(int part) const;
    void SetPartPosition(int part, std::int32_t written);
    void SetPositionValue(std::int32_t written) { m_nPosition = written; }
    std::int32_t GetPartEndMark(int part) const;
    std::int32_t GetPerformedPosition() const { return m_nPerformedPosition; }
    void SetPerformedPosition(std::int32_t tick) { m_nPerformedPosition = tick; }
    std::int32_t GetOffset() const { return m_nOffset; }
    bool IsLooping() const { return m_bLoop; }
    bool IsRecordingFlag() const { return m_bRecording; }
    bool IsTempoOverridden() const { return m_bTempoOverridden; }
    CMidiTempo* GetTempo() const { return m_pTempo.get(); }
    CMidiSystem* GetCurrentColumn() const { return m_pCurrentColumn; }
    std::int32_t GetOverflowBars() const { return m_nOverflowBars; }
    // The feeder at a loop: back to the range start without resetting the part ends.
    void MoveToRangeStart();

private:
    // Reset, time base, the tempo (taken at the position first with TAKETEMPO) and the general
    // transposition, to the library.
    void SendSetupWords(bool takeTempo);
    // Builds the play orders of every part again (ordinary playback).
    void BuildPlayOrders();
    // Notification 13 to the console, the mini console and the views.
    void NotifyStateChanged();
    // Stops the window's playback (this being current) and resets.
    void StopAndReset();

    CMidi* m_pMidi;
    std::unique_ptr<CMidiFeeder> m_pFeeder;
    std::unique_ptr<CMidiRecorder> m_pRecorder;
    std::int32_t m_nRangeStart = -1;
    std::int32_t m_nRangeEnd = -1;
    std::int32_t m_nPerformedRangeEnd = -1;
    std::int32_t m_nPosition = -1;
    std::vector<std::int32_t> m_partPositions;
    std::vector<std::int32_t> m_partEnds;
    std::int32_t m_nPerformedPosition = -1;
    std::int32_t m_nOffset = 0;
    bool m_bFinished = true;
    bool m_bLoop = false;
    bool m_bShuttle = false;
    bool m_bRecording = false;
    std::unique_ptr<CMidiTempo> m_pTempo;
    bool m_bTempoOverridden = false;
    CMidiSystem* m_pCurrentColumn = nullptr;
    std::int32_t m_nOverflowBars = 0;
    // One per part, null for a part without score bars.
    std::vector<std::unique_ptr<PlayOrder>> m_playOrders;
};
