#include "midi/performance/playback.h"

#include <new>

#include "operations/properties.h"
#include "platform/input.h"
#include "platform/ly5timer/ly5timer.h"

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
    return (message >= WM_PERIOD && message <= WM_INPUTEVENT) || message == kPlaybackSwallowedMessage;
}

BOOL CMidiPlayback::PreTranslateMessage(MSG* msg) {
    if (msg && IsTimerLibraryMessage(msg->message)) {
        // The player handles refills, taken events, the end of the data and input; until it
        // exists they are taken and dropped.
        ++m_nTaken;
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CMidiPlayback::Stop() {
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
    return timerlib::StartEcho(ports->GetInputMask(), ports->GetOutputMask()) != 0;
}
