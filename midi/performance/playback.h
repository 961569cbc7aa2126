#pragma once
// The process-wide MIDI objects of the program: the hidden playback window that the timer
// library reports to (the port manager is in ports.h, the PC-keyboard note map in
// keyboard_map.h). Each is made on first use by its Get function and lives until the application
// deletes it at exit. User-interface thread only.
#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "midi/performance/keyboard_map.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/ports.h"
#include "platform/wnd.h"

class CMidi;
class CMidiInstrument;
class CMidiNote;
class CMidiPlayer;

// The message shown when a device is lost (%s: its name).
inline constexpr UINT IDS_MIDI_DEVICE_LOST = 44188;

// The hidden window "MidiPlaybackWnd": the target of the timer library's messages 0x506-0x509,
// 0x50B and 0x50C, through which every start and stop of playing, recording and shuttle goes.
// It holds the current player, the playing and recording flags and the previewed note.
class CMidiPlayback : public CWnd, public ly::IMidiPlayback {
public:
    // Makes the hidden window, becomes the one GetMidiPlayback returns and the MIDI model's
    // playback window, player factory and message sink.
    CMidiPlayback();
    // Stops playback, ends the preview and lets go of the player as SetPlayer does.
    ~CMidiPlayback() override;
    // The existing playback window, or null (never makes one).
    static CMidiPlayback* Instance();

    // Loads and binds the timer library (LIBRARY names another for tests) with this window as
    // the target of its messages; a library that cannot be loaded has been reported.
    bool LoadMidiLibrary(const char* library = kMidiLibraryName);
    // The timer library's messages are handed to the current player here and never reach a
    // window procedure. A lost device is reported once with its name, until playback stops.
    BOOL PreTranslateMessage(MSG* msg) override;

    // ---------------------------------------------------------------- ly::IMidiPlayback
    bool IsPlayingPlayer(const ly::IMidiPlayer* player) const override;
    bool IsRecordingPlayer(const ly::IMidiPlayer* player) const override;
    ly::IMidiPlayer* GetCurrentPlayer() const override;
    // Stops a running playback, makes PLAYER (a CMidiPlayer, or null) current and sets it up;
    // the old player is deleted when its document is gone.
    void SetPlayer(ly::IMidiPlayer* player) override;
    // Plays the current player from its position (shuttle when it is in shuttle mode).
    void Play() override;
    // Records with the current player: TYPE kRecordRealTime, kRecordDrumKit or kRecordStepTime.
    void Record(int type) override;
    // When playing: stops recording, the timer and the sound, clears both flags and stops the
    // player. Lost devices are reported again after it.
    void Stop() override;
    // Messages FIRST, FIRST + STEP, ... of EVENT at once to the selected ports (LAST <= 0: the
    // event's message count; FIRST 0: STEP).
    void SendEventNow(CMidiTrackEvent* event, int step, int first, int last) override;
    void SendToSelectedPorts(std::uint32_t word) override;
    void StopPreviewOf(CMidi* midi) override { StopPreviewOfMidi(midi); }

    CMidiPlayer* GetPlayer() const { return m_pPlayer; }
    bool StartPlay(std::int32_t startTick);
    bool StartShuttle(std::int32_t startTick);
    // Sends the recording options, metronome values and lead-in of TYPE.
    void SendRecordSettings(int type);
    // Starts the library's recording; false (flags cleared) without an input device for types
    // other than the drum kit.
    bool StartRecording(std::int32_t startTick, std::int32_t stopTick, bool synchroStart, int type);
    // While playing: the library goes to TICK.
    void GoToTime(std::int32_t tick);
    // The selected input devices (bit 0: none).
    DWORD GetInputDeviceMask() const;
    static bool IsMidiLibraryLoaded();

    // ---------------------------------------------------------------- preview
    // Sounds KEY for DURATION ticks (0 with SUSTAIN: until StopPreviewNote) on INSTRUMENT (null:
    // channel 0 of the selected ports); a previewed note still sounding ends first.
    void PreviewNote(int key, std::int32_t duration, CMidiInstrument* instrument, bool sustain);
    void StopPreviewNote();
    // Ends the preview when it plays through an instrument of MIDI.
    void StopPreviewOfMidi(CMidi* midi);
    CMidiNote* GetPreviewedNote() const { return m_pPreviewNote; }

    bool IsPlaying() const { return m_bPlaying; }
    bool IsRecording() const { return m_bRecording; }
    // How many timer-library messages were taken (for tests).
    int TakenMessages() const { return m_nTaken; }

    static bool IsTimerLibraryMessage(UINT message);
    // The preview's timer.
    static constexpr UINT_PTR kPreviewTimer = 1;
    // The timing of a preview when no player gives one.
    static constexpr std::int32_t kPreviewTicksPerQuarter = 120;
    static constexpr std::int32_t kPreviewMicrosecondsPerQuarter = 500000;

protected:
    void OnTimer(UINT_PTR id) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    CMidiPlayer* m_pPlayer = nullptr;
    CMidiNote* m_pPreviewNote = nullptr;
    bool m_bPlaying = false;
    bool m_bRecording = false;
    int m_nTaken = 0;
    // The lost devices reported: (1 input / 0 output, device id).
    std::set<std::pair<int, int>> m_lostReported;

private:
    // What the library's start calls take besides the mode, options and start tick.
    struct TimerValues {
        int barMs = 0;
        int beatMs = 0;
        HWND window = nullptr;
        LY5BUFFER output = nullptr;
        DWORD ports = 0;
    };

    void ReportLostDevice(bool input, int device);
    // Sound on for the selected ports, every port's levels sent; the bar and beat of the
    // player's column in milliseconds, the window, the feeder's buffer and the ports.
    void PrepareSound(TimerValues& values) const;
    // The library's timer side of StartPlay and StartShuttle (SHUTTLE: SetTimerData).
    bool StartTimerOrShuttle(std::int32_t startTick, bool shuttle);
    // Stops the library's record, timer and sound and clears both flags.
    void StopLibrary();
    void StopTimerAndSound();
    // Handles one of the library's messages; false for others.
    bool DispatchLibraryMessage(const MSG& msg);

    // The services this window replaced, put back when it goes.
    ly::IMidiPlayback* m_pPreviousPlayback = nullptr;
    ly::MidiPlayerFactory m_pPreviousFactory = nullptr;
    ly::MidiMessageSink m_pPreviousSink = nullptr;
};

// The playback window, made on first use; null when it could not be made.
CMidiPlayback* GetMidiPlayback();

// When thru is on and the port manager exists, starts the library's echo from the chosen
// inputs to the chosen outputs and answers whether it started; true otherwise.
bool StartEchoIfEnabled();
