#pragma once
// The timer and MIDI library as the program sees it: loaded once at start-up by name from the
// program folder, its entry points bound by name, and every call made through a wrapper that
// does nothing and answers 0 (IsBufFull: 1, full) when the library or the entry is missing.
// User-interface thread only.
#include "platform/dynlib.h"
#include "platform/ly5timer/ly5timer.h"

// The library's name; its file is libly5Timer.so in the program folder.
inline constexpr char kMidiLibraryName[] = "ly5Timer.dll";
// The message shown when the library cannot be loaded.
inline constexpr UINT IDS_MIDI_LIBRARY_FAILED = 44178;

// Loads the library (LIBRARY names another one for tests), binds it and calls InitializeDll
// with WINDOW (the playback window). A library that cannot be loaded is reported with message
// 44178 and start-up goes on; one whose InitializeDll does not answer 1 is unloaded without a
// word. True when the library is held. A library that lists its devices becomes the source of
// the MIDI device list (platform/mididevices.h) while it is held; one that plays sounds becomes
// the sound service of PlaySound (platform/desktop.h).
bool LoadMidiLibrary(HWND window, const char* library = kMidiLibraryName);
// Looks up the entry points of the loaded library; missing ones stay unbound.
void BindMidiLibrary();
bool IsMidiLibraryLoaded();
// The library lists the MIDI system's devices again (a device plugged in since the start); true
// when its list is current. Not while it plays, records or passes input through.
bool RescanMidiDevices();
// At exit: the former device source is put back, BeforeFreeDll is called, then the library
// is freed and every entry forgotten, so that later calls (a playback window stopping on its
// way out) do nothing.
void FreeMidiLibrary();

// The entry names in binding order, and whether each is bound.
inline constexpr int kMidiLibraryEntryCount = 34;
extern const char* const kMidiLibraryEntries[kMidiLibraryEntryCount];
bool IsMidiLibraryEntryBound(int index);
// The module handle (null when not loaded).
HMODULE GetMidiLibraryModule();

// The wrappers, one per entry point the program calls, with the entry's arguments.
namespace timerlib {
LY5BUFFER AllocCircularBuffer(int size);
int ClearCircularBuffer(LY5BUFFER buffer);
int FreeCircularBuffer(LY5BUFFER buffer);
int IsBufFull(LY5BUFFER buffer);
int PutEvent(LY5BUFFER buffer, const ly5TimerEvent* event);
int GetEvent(LY5BUFFER buffer, ly5TimerEvent* event);
int CBufSetDir(LY5BUFFER buffer, int direction);
DWORD GetLastPutTime(LY5BUFFER buffer);
int StartTimer(int mode, int barMs, int beatMs, int reserved, int startTick, HWND window, LY5BUFFER output,
               int options, DWORD portMask);
int SetTimerData(int mode, int barMs, int beatMs, int reserved, int startTick, HWND window, LY5BUFFER output,
                 int options, DWORD portMask);
int StopTimer();
int StartRecord(int mode, HWND window, LY5BUFFER output, LY5BUFFER input, int startTick, int stopTick,
                int synchroStart, DWORD inputMask);
int StopRecord();
int EnableSound(DWORD portMask);
int DisableSound();
int StartEcho(DWORD inputMask, DWORD portMask);
int StopEcho();
int MidiMessage(DWORD word, DWORD portMaskOrTick);
int GoToTime(int tick, HWND window, LY5BUFFER output, int reserved);
int SetPending_WM_PERIOD(LY5BUFFER buffer, int pending);
int SetPending_WM_TAKENEVENT(LY5BUFFER buffer, int pending);
int SetPending_WM_INPUTEVENT(LY5BUFFER buffer, int pending);
}  // namespace timerlib
