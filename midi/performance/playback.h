#pragma once
// The process-wide MIDI objects of the program: the hidden playback window that the timer
// library reports to and the PC-keyboard note map (the port manager is in ports.h). Each is made on first
// use by its Get function and lives until the application deletes it at exit. User-interface
// thread only.
#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "midi/performance/midi_library.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/ports.h"
#include "platform/wnd.h"

// The message shown when a device is lost (%s: its name).
inline constexpr UINT IDS_MIDI_DEVICE_LOST = 44188;

// The hidden window "MidiPlaybackWnd": the target of the timer library's messages 0x506-0x509,
// 0x50B and 0x50C, with the playing and recording state of the current player.
class CMidiPlayback : public CWnd {
public:
    // Makes the hidden window and becomes the one GetMidiPlayback returns.
    CMidiPlayback();
    ~CMidiPlayback() override;
    // The existing playback window, or null (never makes one).
    static CMidiPlayback* Instance();

    // Loads and binds the timer library (LIBRARY names another for tests) with this window as
    // the target of its messages; a library that cannot be loaded has been reported.
    bool LoadMidiLibrary(const char* library = kMidiLibraryName);
    // The timer library's messages are taken here and never reach a window procedure. A lost
    // device is reported once with its name, until playback stops.
    BOOL PreTranslateMessage(MSG* msg) override;
    // When playing: stops recording, the timer and the sound, and clears both flags. Lost
    // devices are reported again after it.
    void Stop();

    bool IsPlaying() const { return m_bPlaying; }
    bool IsRecording() const { return m_bRecording; }
    // How many timer-library messages were taken (for tests).
    int TakenMessages() const { return m_nTaken; }

    static bool IsTimerLibraryMessage(UINT message);

protected:
    bool m_bPlaying = false;
    bool m_bRecording = false;
    int m_nTaken = 0;
    // The lost devices reported: (1 input / 0 output, device id).
    std::set<std::pair<int, int>> m_lostReported;

private:
    void ReportLostDevice(bool input, int device);
};

// The PC-keyboard note map: the virtual key of each MIDI note, from program settings
// 1301-1428. It takes key messages only while PC-keyboard note input is on (off by default).
class CMidiKeyboardMap {
public:
    static constexpr std::int32_t kFirstKeySetting = 1301;
    static constexpr int kNotes = 128;

    CMidiKeyboardMap();
    virtual ~CMidiKeyboardMap();
    static CMidiKeyboardMap* Instance();

    // True when MSG was consumed: a key going down (not the space bar) or up while note input
    // is on.
    bool PreTranslate(const MSG* msg);
    void EnableNoteInput(bool on) { m_bNoteInput = on; }
    bool IsNoteInputOn() const { return m_bNoteInput; }
    DWORD GetKey(int note) const {
        return note >= 0 && note < kNotes ? m_keys[static_cast<size_t>(note)] : 0;
    }

private:
    std::array<DWORD, kNotes> m_keys{};
    bool m_bNoteInput = false;
};

// The singletons, made on first use; null when one could not be made.
CMidiPlayback* GetMidiPlayback();
CMidiKeyboardMap* GetKeyboardNoteMap();

// When thru is on and the port manager exists, starts the library's echo from the chosen
// inputs to the chosen outputs and answers whether it started; true otherwise.
bool StartEchoIfEnabled();
