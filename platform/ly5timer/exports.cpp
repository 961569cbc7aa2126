// The library's entry points. Every call before InitializeDll or after BeforeFreeDll does
// nothing and answers 0 (IsBufFull and IsBufEmpty: 1).
#include <atomic>

#include "platform/ly5timer/engine.h"
#include "platform/ly5timer/ly5timer.h"

// Unmangled names with default visibility let the program find the entry points by name at run
// time, even in a build that hides other symbols.
#define LY5_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The one engine, owned through this pointer; null means not initialized. Whoever swaps it out for
// null deletes it, so the same engine is not deleted twice.
std::atomic<ly5::Engine*> g_engine{nullptr};

// The acquire load pairs with the release store in InitializeDll: a thread that sees the pointer
// also sees the constructed engine behind it.
ly5::Engine* E() { return g_engine.load(std::memory_order_acquire); }

// Stops the scheduler when the program ends without BeforeFreeDll.
struct EngineGuard {
    // After BeforeFreeDll the pointer is null and deleting null does nothing, so this acts only on
    // an engine that is left over.
    ~EngineGuard() { delete g_engine.exchange(nullptr); }
} g_guard;

}  // namespace

// A repeated call keeps the existing engine and hands it the new window. When Initialize fails the
// engine is deleted, even one that an earlier call had set up, and the entry points answer as they
// did before the first call.
LY5_EXPORT int InitializeDll(HWND window) {
    ly5::Engine* e = E();
    if (!e) {
        e = new ly5::Engine();
        g_engine.store(e, std::memory_order_release);
    }
    if (e->Initialize(window)) return 1;
    delete g_engine.exchange(nullptr);
    return 0;
}

// The pointer is cleared before the destructor runs, so a call that begins during the shutdown
// finds no engine.
LY5_EXPORT void BeforeFreeDll() { delete g_engine.exchange(nullptr); }

LY5_EXPORT LY5BUFFER AllocCircularBuffer(int size) { return E() ? E()->AllocBuffer(size) : nullptr; }
LY5_EXPORT int ClearCircularBuffer(LY5BUFFER b) { return E() ? E()->ClearBuffer(b) : 0; }
LY5_EXPORT int FreeCircularBuffer(LY5BUFFER b) { return E() ? E()->FreeBuffer(b) : 0; }
// Without an engine a buffer counts as full and as empty at once, so a loop that puts until full
// or gets until empty ends at once.
LY5_EXPORT int IsBufFull(LY5BUFFER b) { return E() ? E()->IsFull(b) : 1; }
LY5_EXPORT int IsBufEmpty(LY5BUFFER b) { return E() ? E()->IsEmpty(b) : 1; }
LY5_EXPORT int PutEvent(LY5BUFFER b, const ly5TimerEvent* e) { return E() ? E()->Put(b, e) : 0; }
LY5_EXPORT int GetEvent(LY5BUFFER b, ly5TimerEvent* e) { return E() ? E()->Get(b, e) : 0; }
LY5_EXPORT int GetLastPutEvent(LY5BUFFER b, ly5TimerEvent* e) { return E() ? E()->GetLastPut(b, e) : 0; }
LY5_EXPORT DWORD GetLastPutTime(LY5BUFFER b) { return E() ? E()->LastPutTime(b) : 0; }
LY5_EXPORT DWORD GetNextTime(LY5BUFFER b) { return E() ? E()->NextTime(b) : 0; }
LY5_EXPORT int CBufSetDir(LY5BUFFER b, int direction) { return E() ? E()->SetDirection(b, direction) : 0; }
LY5_EXPORT int CBufGetDir(LY5BUFFER b) { return E() ? E()->GetDirection(b) : 0; }
LY5_EXPORT int ChangeDir(int direction) { return E() ? E()->ChangeDirection(direction) : 0; }

// Shares Engine::StartTimer with SetTimerData; the leading true or false tells the two apart. The
// reserved argument belongs to the signature but is not passed on.
LY5_EXPORT int StartTimer(int mode, int barMs, int beatMs, int reserved, int startTick, HWND window,
                          LY5BUFFER output, int options, DWORD portMask) {
    return E() ? E()->StartTimer(true, mode, barMs, beatMs, startTick, window, output, options, portMask) : 0;
}
LY5_EXPORT int SetTimerData(int mode, int barMs, int beatMs, int reserved, int startTick, HWND window,
                            LY5BUFFER output, int options, DWORD portMask) {
    return E() ? E()->StartTimer(false, mode, barMs, beatMs, startTick, window, output, options, portMask)
               : 0;
}
LY5_EXPORT int StopTimer() { return E() ? E()->StopTimer() : 0; }
LY5_EXPORT int StartRecord(int mode, HWND window, LY5BUFFER output, LY5BUFFER input, int startTick,
                           int stopTick, int synchroStart, DWORD inputMask) {
    return E() ? E()->StartRecord(mode, window, output, input, startTick, stopTick, synchroStart, inputMask)
               : 0;
}
LY5_EXPORT int StopRecord() { return E() ? E()->StopRecord() : 0; }
LY5_EXPORT int EnableSound(DWORD portMask) { return E() ? E()->EnableSound(portMask) : 0; }
LY5_EXPORT int DisableSound() { return E() ? E()->DisableSound() : 0; }
LY5_EXPORT int StartEcho(DWORD inputMask, DWORD portMask) {
    return E() ? E()->StartEcho(inputMask, portMask) : 0;
}
LY5_EXPORT int StopEcho() { return E() ? E()->StopEcho() : 0; }
LY5_EXPORT int MidiMessage(DWORD word, DWORD portMaskOrTick) {
    return E() ? E()->MidiMessage(word, portMaskOrTick) : 0;
}
LY5_EXPORT int StartNote(DWORD word, DWORD portMask) { return E() ? E()->StartNote(word, portMask) : 0; }
LY5_EXPORT int StopNote(DWORD word, DWORD portMask) { return E() ? E()->StopNote(word, portMask) : 0; }
LY5_EXPORT int GoToTime(int tick, HWND window, LY5BUFFER output, int reserved) {
    return E() ? E()->GoToTime(tick, window, output) : 0;
}

// The three message kinds share one engine method for setting and one for asking; only the
// PendingKind differs, so a setter and its matching question must name the same kind.
LY5_EXPORT int SetPending_WM_PERIOD(LY5BUFFER b, int pending) {
    return E() ? E()->SetPending(b, ly5::PendingKind::Period, pending) : 0;
}
LY5_EXPORT int SetPending_WM_TAKENEVENT(LY5BUFFER b, int pending) {
    return E() ? E()->SetPending(b, ly5::PendingKind::Taken, pending) : 0;
}
LY5_EXPORT int SetPending_WM_INPUTEVENT(LY5BUFFER b, int pending) {
    return E() ? E()->SetPending(b, ly5::PendingKind::Input, pending) : 0;
}
LY5_EXPORT int IsPending_WM_PERIOD(LY5BUFFER b) {
    return E() ? E()->IsPending(b, ly5::PendingKind::Period) : 0;
}
LY5_EXPORT int IsPending_WM_TAKENEVENT(LY5BUFFER b) {
    return E() ? E()->IsPending(b, ly5::PendingKind::Taken) : 0;
}
LY5_EXPORT int IsPending_WM_INPUTEVENT(LY5BUFFER b) {
    return E() ? E()->IsPending(b, ly5::PendingKind::Input) : 0;
}

// ---- The device list

LY5_EXPORT const ly5DeviceList* ly5TimerDevices() { return E() ? E()->Devices() : nullptr; }
LY5_EXPORT int ly5TimerRescanDevices() { return E() ? E()->RescanDevices() : 0; }
LY5_EXPORT int ly5TimerPlaySound(const float* frames, int frameCount, int sampleRate, int wait) {
    return E() ? E()->PlaySound(frames, frameCount, sampleRate, wait != 0) : 0;
}

// ---- Test control

namespace {

// Filled by position, so the lambdas must stand in the order of the ly5TestControl members: some
// neighbours have the same signature, and swapping them would still compile. The true or false
// given to DeviceCount and DeviceName picks outputs or inputs. The RescanDevices entry calls
// UseFakeDevices(0, 0), not Engine::RescanDevices.
const ly5TestControl kTestControl = {
    [](int on) { return E() ? E()->UseVirtualClock(on != 0) : 0; },
    [](std::int64_t us) {
        if (E()) E()->AdvanceClock(us);
    },
    []() -> std::int64_t { return E() ? E()->ClockNowUs() : 0; },
    [](int outputs, int inputs) { return E() ? E()->UseFakeDevices(outputs, inputs) : 0; },
    [](int device, ly5SentMessage* out, int max) { return E() ? E()->TakeSent(device, out, max) : 0; },
    [](int device, DWORD word) { return E() ? E()->InjectInput(device, word) : 0; },
    []() { return E() ? E()->DeviceCount(true) : 0; },
    []() { return E() ? E()->DeviceCount(false) : 0; },
    [](int device, char* buffer, int size) { return E() ? E()->DeviceName(true, device, buffer, size) : 0; },
    [](int device, char* buffer, int size) { return E() ? E()->DeviceName(false, device, buffer, size) : 0; },
    []() { return E() ? E()->UseFakeDevices(0, 0) : 0; },
    [](const char* path, int tailMs) { return E() ? E()->RenderSynthToFile(path, tailMs) : 0; },
    [](int* frames, int* rate) { return E() ? E()->TakeSounds(frames, rate) : 0; },
};

}  // namespace

// The table is constant and needs no engine: its entries look the engine up when called, so a
// pointer fetched before InitializeDll goes on working after it.
LY5_EXPORT const ly5TestControl* ly5TimerTestControl() { return &kTestControl; }
