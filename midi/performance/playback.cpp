#include "midi/performance/playback.h"

#include <new>

#include "operations/properties.h"
#include "platform/cstring.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/ly5timer/ly5timer.h"
#include "platform/mididevices.h"

namespace {
// A message of the timer library's range that the playback window takes without acting on it.
constexpr UINT kPlaybackSwallowedMessage = 0x50B;

CMidiPlayback* g_playback = nullptr;
CMidiKeyboardMap* g_keyboardMap = nullptr;
}  // namespace

// ---------------------------------------------------------------- playback window

CMidiPlayback::CMidiPlayback() {
    CreateEx(0, AfxRegisterWndClass(0), "MidiPlaybackWnd", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
    g_playback = this;
}

CMidiPlayback::~CMidiPlayback() {
    Stop();
    if (g_playback == this) g_playback = nullptr;
    if (m_hWnd) DestroyWindow();
}

CMidiPlayback* CMidiPlayback::Instance() { return g_playback; }

bool CMidiPlayback::LoadMidiLibrary(const char* library) { return ::LoadMidiLibrary(GetSafeHwnd(), library); }

bool CMidiPlayback::IsTimerLibraryMessage(UINT message) {
    return (message >= WM_PERIOD && message <= WM_INPUTEVENT) || message == kPlaybackSwallowedMessage ||
           message == WM_DEVICELOST;
}

void CMidiPlayback::ReportLostDevice(bool input, int device) {
    if (!m_lostReported.insert({input ? 1 : 0, device}).second) return;
    // The name as the port manager listed it, else as the device list has it now.
    std::string name;
    if (const CMidiPortManager* ports = CMidiPortManager::Instance()) {
        if (input && device >= 0 && static_cast<size_t>(device) < ports->GetInputDevices().size())
            name = ports->GetInputDevices()[static_cast<size_t>(device)].GetName();
        if (!input && device >= 0 && static_cast<size_t>(device) + 1 < ports->GetOutputPorts().size())
            name = ports->GetOutputPorts()[static_cast<size_t>(device) + 1].GetName();
    }
    if (name.empty() && device >= 0) {
        if (input) {
            MIDIINCAPSA caps{};
            if (midiInGetDevCapsA(static_cast<UINT_PTR>(device), &caps, sizeof caps) == MMSYSERR_NOERROR)
                name = caps.szPname;
        } else {
            MIDIOUTCAPSA caps{};
            if (midiOutGetDevCapsA(static_cast<UINT_PTR>(device), &caps, sizeof caps) == MMSYSERR_NOERROR)
                name = caps.szPname;
        }
    }
    CString text;
    text.Format(IDS_MIDI_DEVICE_LOST, name.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

BOOL CMidiPlayback::PreTranslateMessage(MSG* msg) {
    if (msg && msg->message == WM_DEVICELOST) {
        ++m_nTaken;
        ReportLostDevice(msg->wParam != 0, static_cast<int>(msg->lParam));
        return TRUE;
    }
    if (msg && IsTimerLibraryMessage(msg->message)) {
        // The player handles refills, taken events, the end of the data and input; until it
        // exists they are taken and dropped.
        ++m_nTaken;
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CMidiPlayback::Stop() {
    m_lostReported.clear();
    if (!m_bPlaying) return;
    if (m_bRecording) timerlib::StopRecord();
    timerlib::StopTimer();
    timerlib::DisableSound();
    m_bPlaying = false;
    m_bRecording = false;
}

// ---------------------------------------------------------------- keyboard map

CMidiKeyboardMap::CMidiKeyboardMap() {
    if (const IPropertiesOwner* settings = ly::GetProgramSettings())
        for (int n = 0; n < kNotes; ++n)
            m_keys[static_cast<size_t>(n)] = settings->GetSettingDword(kFirstKeySetting + n);
    g_keyboardMap = this;
}

CMidiKeyboardMap::~CMidiKeyboardMap() {
    if (g_keyboardMap == this) g_keyboardMap = nullptr;
}

CMidiKeyboardMap* CMidiKeyboardMap::Instance() { return g_keyboardMap; }

bool CMidiKeyboardMap::PreTranslate(const MSG* msg) {
    if (!m_bNoteInput || !msg) return false;
    if (msg->message == WM_KEYDOWN) return msg->wParam != VK_SPACE;
    return msg->message == WM_KEYUP;
}

// ---------------------------------------------------------------- singletons

CMidiPlayback* GetMidiPlayback() {
    if (!g_playback) new (std::nothrow) CMidiPlayback;
    return g_playback;
}

CMidiKeyboardMap* GetKeyboardNoteMap() {
    if (!g_keyboardMap) new (std::nothrow) CMidiKeyboardMap;
    return g_keyboardMap;
}

bool StartEchoIfEnabled() {
    CMidiPortManager* ports = CMidiPortManager::Instance();
    if (!GetEcho() || !ports) return true;
    // The library numbers inputs from bit 0.
    return timerlib::StartEcho(ports->GetInputMask() >> 1, ports->GetOutputMask()) != 0;
}

// ---------------------------------------------------------------- player and transport (to come)

bool CMidiPlayback::IsPlayingPlayer(const ly::IMidiPlayer*) const { return false; }
bool CMidiPlayback::IsRecordingPlayer(const ly::IMidiPlayer*) const { return false; }
ly::IMidiPlayer* CMidiPlayback::GetCurrentPlayer() const { return nullptr; }
void CMidiPlayback::SetPlayer(ly::IMidiPlayer*) {}
void CMidiPlayback::Play() {}
void CMidiPlayback::Record(int) {}
void CMidiPlayback::SendEventNow(CMidiTrackEvent*, int, int, int) {}
void CMidiPlayback::SendToSelectedPorts(std::uint32_t) {}
bool CMidiPlayback::StartPlay(std::int32_t) { return false; }
bool CMidiPlayback::StartShuttle(std::int32_t) { return false; }
void CMidiPlayback::SendRecordSettings(int) {}
bool CMidiPlayback::StartRecording(std::int32_t, std::int32_t, bool, int) { return false; }
void CMidiPlayback::GoToTime(std::int32_t) {}
DWORD CMidiPlayback::GetInputDeviceMask() const { return 0; }
bool CMidiPlayback::IsMidiLibraryLoaded() { return ::IsMidiLibraryLoaded(); }
void CMidiPlayback::PreviewNote(int, std::int32_t, CMidiInstrument*, bool) {}
void CMidiPlayback::StopPreviewNote() {}
void CMidiPlayback::StopPreviewOfMidi(CMidi*) {}
void CMidiPlayback::OnTimer(UINT_PTR id) { CWnd::OnTimer(id); }
BOOL CMidiPlayback::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
bool CMidiPlayback::StartTimerOrShuttle(std::int32_t, bool) { return false; }
void CMidiPlayback::StopLibrary() {}
bool CMidiPlayback::DispatchLibraryMessage(const MSG&) { return false; }
