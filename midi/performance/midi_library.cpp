/*
 * Loads the timer library as a module at run time and keeps its handle and bound entry pointers in
 * one shared record, g_library. LoadMidiLibrary stores the handle, binds the entries, initializes
 * the library and then offers its device list and sound player as program services. The timerlib
 * wrappers test their pointer in that record on each call, so they can be called before loading
 * and after freeing. FreeMidiLibrary goes the other way: services out first, then the library's
 * own farewell, then the pointers, and the module last.
 */
#include "midi/performance/midi_library.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cstring.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "platform/mididevices.h"
#include "platform/resources.h"
#include "platform/wave_sound.h"

// TimerLibraryDevices copies technology and support bits across untranslated, so the library's
// constants have to equal the platform's.
static_assert(LY5_TECH_MIDIPORT == MOD_MIDIPORT && LY5_TECH_SOFTWARE_SYNTH == MOD_SWSYNTH);
static_assert(LY5_SUPPORT_VOLUME == MIDICAPS_VOLUME && LY5_SUPPORT_LR_VOLUME == MIDICAPS_LRVOLUME);
static_assert(LY5_DEVICE_NAME_SIZE == MAXPNAMELEN);

namespace {

// Every member defaults to null, so assigning {} unbinds the whole library at once.
struct MidiLibrary {
    HMODULE module = nullptr;
#define LY_ENTRY_POINTER(name, type) type name = nullptr;
    // One pointer per listed entry. The same list also produces the name table, the binding and
    // the index test, which keeps their order identical.
    LY5TIMER_ENTRY_POINTS(LY_ENTRY_POINTER)
#undef LY_ENTRY_POINTER
    PFN_ly5TimerDevices ly5TimerDevices = nullptr;
    // Bound by hand, like the device list pointer above, and not through the entry list, so
    // kMidiLibraryEntries and IsMidiLibraryEntryBound do not cover it.
    PFN_ly5TimerRescanDevices ly5TimerRescanDevices = nullptr;
    PFN_ly5TimerPlaySound ly5TimerPlaySound = nullptr;
};

MidiLibrary g_library;

// A service of the library's own while it is held, and the one in place before it.
template <class Service>
class LibraryService {
public:
    void Install(typename Service::Value value) {
        // A second Install would save the library's own service as the former one, and Remove
        // could then never bring the real one back.
        if (installed_) return;
        former_ = ly::SetService<Service>(std::move(value));
        installed_ = true;
    }
    void Remove() {
        if (!installed_) return;
        ly::SetService<Service>(std::move(former_));
        // Drops what is left of the saved value, so the holder keeps nothing alive between uses.
        former_ = {};
        installed_ = false;
    }

private:
    bool installed_ = false;
    typename Service::Value former_{};
};

LibraryService<ly::MidiDeviceSourceService> g_deviceSource;
LibraryService<ly::SoundService> g_sound;

// The library's devices, read from its table on every call (none once it is freed).
class TimerLibraryDevices : public ly::IMidiDeviceSource {
public:
    std::vector<ly::MidiDeviceInfo> Outputs() override { return List(true); }
    std::vector<ly::MidiDeviceInfo> Inputs() override { return List(false); }

private:
    static std::vector<ly::MidiDeviceInfo> List(bool outputs) {
        std::vector<ly::MidiDeviceInfo> devices;
        // The pointer is tested on each call because a caller may still hold this source after the
        // library has gone; it then gets an empty list.
        const ly5DeviceList* list = g_library.ly5TimerDevices ? g_library.ly5TimerDevices() : nullptr;
        if (!list) return devices;
        // The count comes from the library, so it is held to the range 0 to LY5_MAX_DEVICES before
        // it indexes the table; -1 gives no devices.
        const int count = std::clamp(outputs ? list->OutputCount : list->InputCount, 0, LY5_MAX_DEVICES);
        for (int i = 0; i < count; ++i) {
            const ly5DeviceCaps& caps = outputs ? list->Outputs[i] : list->Inputs[i];
            ly::MidiDeviceInfo info;
            // strnlen stops at the field's size, so a name that fills it without a closing zero is
            // still read within bounds.
            info.name.assign(caps.name, strnlen(caps.name, sizeof caps.name));
            info.technology = caps.technology;
            info.voices = caps.voices;
            info.notes = caps.notes;
            info.channelMask = caps.channelMask;
            info.support = caps.support;
            devices.push_back(std::move(info));
        }
        return devices;
    }
};

// The largest sound file read (a minute of 48 kHz 32-bit stereo is about 23 MB).
constexpr std::size_t kMaxSoundFileBytes = 64u << 20;
constexpr char kResourcePrefix[] = "resource:";

// PlaySound through the library: a sound resource ("resource:<id>", the file sounds/<id>.wav) or
// a WAV file, decoded here and played there; "" stops the sound.
BOOL PlayThroughLibrary(const std::string& sound, DWORD flags) {
    if (!g_library.ly5TimerPlaySound) return FALSE;
    // No frames and a null pointer are the library's stop request, so this case is settled before
    // any file is looked up.
    if (sound.empty()) return g_library.ly5TimerPlaySound(nullptr, 0, 0, 0) ? TRUE : FALSE;
    std::vector<std::uint8_t> bytes;
    // rfind with position 0 matches only at the start of the string: "resource:12" leads to
    // "sounds/12.wav", while a path with the word further in is read as a file.
    if (sound.rfind(kResourcePrefix, 0) == 0) {
        const auto data = ly::FindResource("sounds/" + sound.substr(std::strlen(kResourcePrefix)) + ".wav");
        if (!data) return FALSE;
        bytes.assign(data->begin(), data->end());
    } else if (auto file = ly::ReadFileBytes(sound, kMaxSoundFileBytes)) {
        bytes = std::move(*file);
    } else {
        return FALSE;
    }
    ly::WaveSound wave;
    // A wave without frames is refused here, as a count of 0 is what the stop request above
    // passes.
    if (!ly::DecodeWave(bytes, wave) || wave.FrameCount() == 0) return FALSE;
    // Capped at 1073741823 frames, so the conversion from size_t to int cannot turn negative.
    const int frames = static_cast<int>(std::min<std::size_t>(wave.FrameCount(), INT_MAX / 2));
    const int wait = (flags & SND_ASYNC) ? 0 : 1;
    return g_library.ly5TimerPlaySound(wave.frames.data(), frames, wave.sampleRate, wait) ? TRUE : FALSE;
}

}  // namespace

// Position in this table is the index IsMidiLibraryEntryBound takes. A list longer than
// kMidiLibraryEntryCount does not compile.
const char* const kMidiLibraryEntries[kMidiLibraryEntryCount] = {
#define LY_ENTRY_NAME(name, type) #name,
    LY5TIMER_ENTRY_POINTS(LY_ENTRY_NAME)
#undef LY_ENTRY_NAME
};

bool LoadMidiLibrary(HWND window, const char* library) {
    // A repeated call keeps the library already held and ignores both arguments.
    if (g_library.module) return true;
    HMODULE module = LoadLibrary(library);
    if (!module) {
        CString text;
        text.Format(IDS_MIDI_LIBRARY_FAILED, ly::LibraryFileName(library ? library : ""));
        AfxMessageBox(text, MB_OK);
        return false;
    }
    // The handle has to be stored first, because BindMidiLibrary takes it from g_library.
    g_library.module = module;
    BindMidiLibrary();
    // A library without InitializeDll is refused just like one that answers something other than
    // 1.
    if (!g_library.InitializeDll || g_library.InitializeDll(window) != 1) {
        FreeLibrary(module);
        g_library = {};
        return false;
    }
    // Services go in only after initialization has succeeded, so the failure path above has none
    // to take back.
    if (g_library.ly5TimerDevices) g_deviceSource.Install(std::make_shared<TimerLibraryDevices>());
    if (g_library.ly5TimerPlaySound) g_sound.Install(&PlayThroughLibrary);
    return true;
}

// Clears all pointers before looking them up again, so nothing from an earlier binding survives;
// with no module everything simply stays null.
void BindMidiLibrary() {
    HMODULE module = g_library.module;
    g_library = {};
    g_library.module = module;
    if (!module) return;
#define LY_BIND(name, type) g_library.name = reinterpret_cast<type>(GetProcAddress(module, #name));
    LY5TIMER_ENTRY_POINTS(LY_BIND)
#undef LY_BIND
    g_library.ly5TimerDevices =
        reinterpret_cast<PFN_ly5TimerDevices>(GetProcAddress(module, "ly5TimerDevices"));
    g_library.ly5TimerRescanDevices =
        reinterpret_cast<PFN_ly5TimerRescanDevices>(GetProcAddress(module, "ly5TimerRescanDevices"));
    g_library.ly5TimerPlaySound =
        reinterpret_cast<PFN_ly5TimerPlaySound>(GetProcAddress(module, "ly5TimerPlaySound"));
}

bool RescanMidiDevices() { return g_library.ly5TimerRescanDevices && g_library.ly5TimerRescanDevices() == 1; }

bool IsMidiLibraryLoaded() { return g_library.module != nullptr; }

void FreeMidiLibrary() {
    if (!g_library.module) return;
    g_deviceSource.Remove();
    g_sound.Remove();
    if (g_library.BeforeFreeDll) g_library.BeforeFreeDll();
    // The pointers are cleared before the module is unloaded, so g_library never holds addresses
    // of code that is gone.
    HMODULE module = g_library.module;
    g_library = {};
    FreeLibrary(module);
}

// Counts through the entry list until the counter meets the index; an index below 0 or past the
// end meets none and gives false.
bool IsMidiLibraryEntryBound(int index) {
    int i = 0;
    bool bound = false;
#define LY_IS_BOUND(name, type) \
    if (i++ == index) bound = g_library.name != nullptr;
    LY5TIMER_ENTRY_POINTS(LY_IS_BOUND)
#undef LY_IS_BOUND
    return bound;
}

HMODULE GetMidiLibraryModule() { return g_library.module; }

namespace timerlib {

// Calls the entry NAME when it is bound; otherwise answers FALLBACK.
#define LY_CALL(name, fallback, ...) return g_library.name ? g_library.name(__VA_ARGS__) : (fallback)

LY5BUFFER AllocCircularBuffer(int size) { LY_CALL(AllocCircularBuffer, nullptr, size); }
int ClearCircularBuffer(LY5BUFFER buffer) { LY_CALL(ClearCircularBuffer, 0, buffer); }
int FreeCircularBuffer(LY5BUFFER buffer) { LY_CALL(FreeCircularBuffer, 0, buffer); }
// Without the library PutEvent stores nothing, so answering "not full" would keep a loop that
// fills until full running forever.
int IsBufFull(LY5BUFFER buffer) { LY_CALL(IsBufFull, 1, buffer); }
int PutEvent(LY5BUFFER buffer, const ly5TimerEvent* event) { LY_CALL(PutEvent, 0, buffer, event); }
int GetEvent(LY5BUFFER buffer, ly5TimerEvent* event) { LY_CALL(GetEvent, 0, buffer, event); }
int CBufSetDir(LY5BUFFER buffer, int direction) { LY_CALL(CBufSetDir, 0, buffer, direction); }
DWORD GetLastPutTime(LY5BUFFER buffer) { LY_CALL(GetLastPutTime, 0, buffer); }
// The fallback 0 is what CMidiPlayback reads as a failed start, so without the library playback
// ends up marked as not playing.
int StartTimer(int mode, int barMs, int beatMs, int reserved, int startTick, HWND window, LY5BUFFER output,
               int options, DWORD portMask) {
    LY_CALL(StartTimer, 0, mode, barMs, beatMs, reserved, startTick, window, output, options, portMask);
}
int SetTimerData(int mode, int barMs, int beatMs, int reserved, int startTick, HWND window, LY5BUFFER output,
                 int options, DWORD portMask) {
    LY_CALL(SetTimerData, 0, mode, barMs, beatMs, reserved, startTick, window, output, options, portMask);
}
int StopTimer() { LY_CALL(StopTimer, 0); }
int StartRecord(int mode, HWND window, LY5BUFFER output, LY5BUFFER input, int startTick, int stopTick,
                int synchroStart, DWORD inputMask) {
    LY_CALL(StartRecord, 0, mode, window, output, input, startTick, stopTick, synchroStart, inputMask);
}
int StopRecord() { LY_CALL(StopRecord, 0); }
int EnableSound(DWORD portMask) { LY_CALL(EnableSound, 0, portMask); }
int DisableSound() { LY_CALL(DisableSound, 0); }
int StartEcho(DWORD inputMask, DWORD portMask) { LY_CALL(StartEcho, 0, inputMask, portMask); }
int StopEcho() { LY_CALL(StopEcho, 0); }
// The playback window passes a port mask here with MIDI messages, and 0 with its packed settings
// words.
int MidiMessage(DWORD word, DWORD portMaskOrTick) { LY_CALL(MidiMessage, 0, word, portMaskOrTick); }
int GoToTime(int tick, HWND window, LY5BUFFER output, int reserved) {
    LY_CALL(GoToTime, 0, tick, window, output, reserved);
}
int SetPending_WM_PERIOD(LY5BUFFER buffer, int pending) { LY_CALL(SetPending_WM_PERIOD, 0, buffer, pending); }
int SetPending_WM_TAKENEVENT(LY5BUFFER buffer, int pending) {
    LY_CALL(SetPending_WM_TAKENEVENT, 0, buffer, pending);
}
int SetPending_WM_INPUTEVENT(LY5BUFFER buffer, int pending) {
    LY_CALL(SetPending_WM_INPUTEVENT, 0, buffer, pending);
}

#undef LY_CALL

}  // namespace timerlib
