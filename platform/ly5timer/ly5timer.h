#pragma once
// The C interface of the timer and MIDI library "ly5Timer" (libly5Timer.so in the program
// folder, loaded at run time). Shared by the library and the program's binding; it names no
// backing library.
//
// The library keeps time on a scheduler thread and posts its reports to a window through the
// program's message queue (the program exports PostMessage). Records wait in circular
// buffers: the program puts them into an output buffer in time order and the library sends
// each at its tick; MIDI input arrives as records in an input buffer.
#include <cstdint>

#include "platform/wintypes.h"

#ifndef LY_HAS_HWND
#define LY_HAS_HWND
struct HWND__;
typedef HWND__* HWND;
#endif

// One record of five 32-bit words.
struct ly5TimerEvent {
    // Tick relative to the player's offset.
    DWORD time;
    // status | data1 << 8 | data2 << 16 with the port number in bits 24-31; a command word
    // (command 0x81 and above in bits 24-31); or 0 for a position marker.
    DWORD message;
    // The message sent instead when the buffer plays backwards, else 0.
    DWORD backMessage;
    // The program's cookie, reported by WM_TAKENEVENT once the record is sent; 0 = no report.
    DWORD cookie;
    // 0, or the cookie again (a note-off flushed at a jump).
    DWORD cookie2;
};

// An opaque buffer handle; null is no buffer.
struct ly5Buffer__;
typedef ly5Buffer__* LY5BUFFER;

// Messages posted to the window given to InitializeDll and the start calls.
constexpr UINT WM_PERIOD = 0x506;      // lParam: the current tick
constexpr UINT WM_TAKENEVENT = 0x507;  // wParam: tick, lParam: cookie of the last record sent
constexpr UINT WM_ENDOFDATA = 0x508;   // the output buffer ran low or empty: refill
constexpr UINT WM_INPUTEVENT = 0x509;  // input records wait in the input buffer
// An open device is gone from the MIDI system and was closed (once per loss). wParam: 0 an
// output, 1 an input; lParam: the device.
constexpr UINT WM_DEVICELOST = 0x50C;

// Option bits of StartTimer and SetTimerData.
constexpr int LY5_OPTION_EXTERNAL_TIMER = 1;
constexpr int LY5_OPTION_PRIMARY_CLICK = 2;
constexpr int LY5_OPTION_SECONDARY_CLICK = 4;

// Command bytes of the private command words (bits 24-31 of a MidiMessage word or record).
enum : DWORD {
    LY5CMD_FIRST = 0x81,
    LY5CMD_CHANNEL_STATE = 0x81,       // port, channel, flags 4 pan / 2 volume kept, 0x80 silenced
    LY5CMD_TRANSPOSE = 0x82,           // channel transposition, or a = 0xFFF: general transposition
    LY5CMD_LEVEL_A = 0x83,             // port, level 0..0xFFFF
    LY5CMD_LEVEL_B = 0x84,             // port, level 0..0xFFFF
    LY5CMD_VOLUME = 0x85,              // port, percentage
    LY5CMD_TIME_BASE = 0x88,           // ticks per quarter << 10
    LY5CMD_TEMPO = 0x89,               // microseconds per quarter
    LY5CMD_METRONOME_PORT = 0x8A,      // value << 8 (16 bits)
    LY5CMD_METRONOME_CHANNEL = 0x8B,   //
    LY5CMD_METRONOME_VOLUME_A = 0x8C,  // primary beat
    LY5CMD_METRONOME_VOLUME_B = 0x8D,  // secondary beat
    LY5CMD_METRONOME_KEY_A = 0x8E,     //
    LY5CMD_METRONOME_KEY_B = 0x8F,     //
    LY5CMD_LEAD_IN = 0x90,             // lead-in measures
    LY5CMD_RECORD_SELECTOR = 0x91,     // selector << 8
    LY5CMD_RECORD_OPTIONS = 0x92,      // option bits << 8 for the selector
    LY5CMD_TIME_SIGNATURE = 0x93,      // (numerator << 8 | log2 denominator) << 8
    LY5CMD_JUMP = 0x96,                // the tick the clock jumps to (24 bits)
    LY5CMD_THRU_TARGET = 0x97,         // port << 16 | channel << 12 (0x7F / 0xF: none)
    LY5CMD_RESET = 0x98,               //
    LY5CMD_MOVE_CHANNEL = 0x9C,        // old key << 12 | new key (port << 4 | channel)
    LY5CMD_BALANCE = 0x9D,             // left percentage << 12 | right percentage
    LY5CMD_INPUT = 0x9E,               // a short message taken as MIDI input
};

// The entry points, bound by name. Results are 0 (false) on failure or a bad handle.
extern "C" {
typedef int (*PFN_InitializeDll)(HWND window);
typedef void (*PFN_BeforeFreeDll)();
typedef LY5BUFFER (*PFN_AllocCircularBuffer)(int size);
typedef int (*PFN_ClearCircularBuffer)(LY5BUFFER buffer);
typedef int (*PFN_FreeCircularBuffer)(LY5BUFFER buffer);
typedef int (*PFN_IsBufFull)(LY5BUFFER buffer);
typedef int (*PFN_IsBufEmpty)(LY5BUFFER buffer);
typedef int (*PFN_PutEvent)(LY5BUFFER buffer, const ly5TimerEvent* event);
typedef int (*PFN_GetEvent)(LY5BUFFER buffer, ly5TimerEvent* event);
typedef int (*PFN_GetLastPutEvent)(LY5BUFFER buffer, ly5TimerEvent* event);
typedef DWORD (*PFN_GetLastPutTime)(LY5BUFFER buffer);
typedef DWORD (*PFN_GetNextTime)(LY5BUFFER buffer);
typedef int (*PFN_CBufSetDir)(LY5BUFFER buffer, int direction);
typedef int (*PFN_CBufGetDir)(LY5BUFFER buffer);
typedef int (*PFN_ChangeDir)(int direction);
typedef int (*PFN_StartTimer)(int mode, int barMs, int beatMs, int reserved, int startTick, HWND window,
                              LY5BUFFER output, int options, DWORD portMask);
typedef int (*PFN_SetTimerData)(int mode, int barMs, int beatMs, int reserved, int startTick, HWND window,
                                LY5BUFFER output, int options, DWORD portMask);
typedef int (*PFN_StopTimer)();
typedef int (*PFN_StartRecord)(int mode, HWND window, LY5BUFFER output, LY5BUFFER input, int startTick,
                               int stopTick, int synchroStart, DWORD inputMask);
typedef int (*PFN_StopRecord)();
typedef int (*PFN_EnableSound)(DWORD portMask);
typedef int (*PFN_DisableSound)();
typedef int (*PFN_StartEcho)(DWORD inputMask, DWORD portMask);
typedef int (*PFN_StopEcho)();
typedef int (*PFN_MidiMessage)(DWORD word, DWORD portMaskOrTick);
typedef int (*PFN_StartNote)(DWORD word, DWORD portMask);
typedef int (*PFN_StopNote)(DWORD word, DWORD portMask);
typedef int (*PFN_GoToTime)(int tick, HWND window, LY5BUFFER output, int reserved);
typedef int (*PFN_SetPending)(LY5BUFFER buffer, int pending);
typedef int (*PFN_IsPending)(LY5BUFFER buffer);
}

// The 34 entry points in binding order: X(name, pointer type).
#define LY5TIMER_ENTRY_POINTS(X)                    \
    X(InitializeDll, PFN_InitializeDll)             \
    X(BeforeFreeDll, PFN_BeforeFreeDll)             \
    X(AllocCircularBuffer, PFN_AllocCircularBuffer) \
    X(ClearCircularBuffer, PFN_ClearCircularBuffer) \
    X(FreeCircularBuffer, PFN_FreeCircularBuffer)   \
    X(IsBufFull, PFN_IsBufFull)                     \
    X(IsBufEmpty, PFN_IsBufEmpty)                   \
    X(PutEvent, PFN_PutEvent)                       \
    X(GetEvent, PFN_GetEvent)                       \
    X(GetLastPutEvent, PFN_GetLastPutEvent)         \
    X(GetLastPutTime, PFN_GetLastPutTime)           \
    X(GetNextTime, PFN_GetNextTime)                 \
    X(CBufSetDir, PFN_CBufSetDir)                   \
    X(CBufGetDir, PFN_CBufGetDir)                   \
    X(ChangeDir, PFN_ChangeDir)                     \
    X(StartTimer, PFN_StartTimer)                   \
    X(SetTimerData, PFN_SetTimerData)               \
    X(StopTimer, PFN_StopTimer)                     \
    X(StartRecord, PFN_StartRecord)                 \
    X(StopRecord, PFN_StopRecord)                   \
    X(EnableSound, PFN_EnableSound)                 \
    X(DisableSound, PFN_DisableSound)               \
    X(StartEcho, PFN_StartEcho)                     \
    X(StopEcho, PFN_StopEcho)                       \
    X(MidiMessage, PFN_MidiMessage)                 \
    X(StartNote, PFN_StartNote)                     \
    X(StopNote, PFN_StopNote)                       \
    X(GoToTime, PFN_GoToTime)                       \
    X(SetPending_WM_PERIOD, PFN_SetPending)         \
    X(SetPending_WM_TAKENEVENT, PFN_SetPending)     \
    X(SetPending_WM_INPUTEVENT, PFN_SetPending)     \
    X(IsPending_WM_PERIOD, PFN_IsPending)           \
    X(IsPending_WM_TAKENEVENT, PFN_IsPending)       \
    X(IsPending_WM_INPUTEVENT, PFN_IsPending)

// ---- The device list
//
// "ly5TimerDevices" (not one of the entry points above, looked up on its own) returns the
// devices the library plays on and listens to, in device order: output device d plays port
// d + 1. Null before InitializeDll and after BeforeFreeDll. The table is the library's and
// stays as it is until the next call, a change of devices or BeforeFreeDll.

// Device names have at most this many bytes and a terminating zero.
constexpr int LY5_DEVICE_NAME_SIZE = 32;
// The list holds the first devices up to this many of each kind (port masks have 32 bits).
constexpr int LY5_MAX_DEVICES = 32;

// Technologies and support bits of a device.
constexpr WORD LY5_TECH_MIDIPORT = 1;
constexpr WORD LY5_TECH_SOFTWARE_SYNTH = 7;
constexpr DWORD LY5_SUPPORT_VOLUME = 1;
constexpr DWORD LY5_SUPPORT_LR_VOLUME = 2;

struct ly5DeviceCaps {
    char name[LY5_DEVICE_NAME_SIZE];  // cut to 31 bytes
    WORD technology;                  // outputs only
    WORD voices;
    WORD notes;
    WORD channelMask;
    DWORD support;
};

struct ly5DeviceList {
    int OutputCount;
    int InputCount;
    ly5DeviceCaps Outputs[LY5_MAX_DEVICES];
    ly5DeviceCaps Inputs[LY5_MAX_DEVICES];
};

extern "C" {
typedef const ly5DeviceList* (*PFN_ly5TimerDevices)();
}

// "ly5TimerRescanDevices" (looked up on its own) lists the MIDI system's devices again, so that a
// device plugged in since is offered: the devices still there keep their numbers' order among
// themselves and their open state; the software synth stays first. It does nothing and answers
// 0 while a timer runs, a recording is on or input passes through; 1 when the list is current.
extern "C" {
typedef int (*PFN_ly5TimerRescanDevices)();
}

// ---- Sounds
//
// "ly5TimerPlaySound" (looked up on its own) plays FRAMECOUNT frames of FRAMES (left and right
// sample of each, -1..1) at SAMPLERATE frames a second through the audio output the software synth
// uses, in place of a sound still playing; with WAIT it returns once the sound has played. Null
// FRAMES stop the sound. Answers 0 when there is no sound system (nothing sounds), else 1.
extern "C" {
typedef int (*PFN_ly5TimerPlaySound)(const float* frames, int frameCount, int sampleRate, int wait);
}

// ---- Test control (not part of the program's interface)
//
// "ly5TimerTestControl" returns this table. Tests run the scheduler on a virtual clock that
// only moves when told, replace the devices with fakes that record what they are sent, feed
// input, and have the software synth render into a WAV file along the clock.

// A message a fake output device was sent: when it was due and when it went out (clock time
// in microseconds), and its bytes (status | data1 << 8 | data2 << 16).
struct ly5SentMessage {
    std::int64_t dueUs;
    std::int64_t timeUs;
    DWORD message;
};

struct ly5TestControl {
    // Switches the virtual clock on (time 0) or off; only while no timer runs.
    int (*UseVirtualClock)(int on);
    // Moves the virtual clock on by MICROSECONDS and returns once the scheduler has done
    // everything due until then (0: just waits for the scheduler to settle).
    void (*AdvanceClock)(std::int64_t microseconds);
    // The clock's time in microseconds (virtual, or since the library started).
    std::int64_t (*ClockNow)();
    // Replaces the devices with OUTPUTS fake output and INPUTS fake input devices (0, 0: the
    // real devices again). Only while no timer runs.
    int (*UseFakeDevices)(int outputs, int inputs);
    // Takes up to MAX messages sent to fake output DEVICE since the last call; returns the count.
    int (*TakeSent)(int device, ly5SentMessage* out, int max);
    // Delivers MESSAGE (status | data1 << 8 | data2 << 16) as if input DEVICE had received it.
    int (*InjectInput)(int device, DWORD message);
    // The devices: counts and names (name into BUFFER of SIZE bytes; false past the end).
    int (*OutputDeviceCount)();
    int (*InputDeviceCount)();
    int (*OutputDeviceName)(int device, char* buffer, int size);
    int (*InputDeviceName)(int device, char* buffer, int size);
    // Lists the real devices again.
    int (*RescanDevices)();
    // The software synth renders into the WAV file PATH along the clock instead of playing
    // through an audio device (null: stop and finish the file after TAILMS more milliseconds).
    int (*SynthRenderToFile)(const char* path, int tailMs);
    // While fake devices stand in, sounds are not played but counted: the number taken since the
    // last call, with the last one's frame count and rate.
    int (*TakeSounds)(int* frames, int* rate);
};

extern "C" {
typedef const ly5TestControl* (*PFN_ly5TimerTestControl)();
}
