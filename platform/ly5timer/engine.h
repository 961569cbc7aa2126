#pragma once
// The scheduler of the timer library: circular buffers of records, the clock with its tempo
// map, the devices, recording, thru and the metronome, and the reports posted to the program.
//
// One mutex guards the state. The scheduler thread sends what falls due and posts reports;
// the program's calls and the input devices' threads change the state under the same mutex.
// Devices are opened and closed outside it (their threads may be waiting for it).
#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ly5timer/devices.h"
#include "platform/ly5timer/ly5timer.h"
#include "platform/ly5timer/sound_output.h"

class CWinThread;

namespace ly5 {

enum class PendingKind { Period, Taken, Input };

// A circular buffer of records.
struct Buffer {
    explicit Buffer(size_t capacity) : ring(capacity) {}
    std::vector<ly5TimerEvent> ring;
    size_t head = 0;
    size_t count = 0;
    ly5TimerEvent lastPut{};
    bool hasLastPut = false;
    int direction = 1;
    bool pendingPeriod = false;
    bool pendingTaken = false;
    bool pendingInput = false;

    bool Full() const { return count == ring.size(); }
    const ly5TimerEvent& Head() const { return ring[head]; }
    bool Put(const ly5TimerEvent& e);
    bool Take(ly5TimerEvent* e);
    void Clear();
    // The buffer's flag for a kind of report: set while one is on its way to the program.
    bool& Pending(PendingKind kind);
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts the scheduler (once) and lists the devices; WINDOW receives the reports. False
    // when no thread can be started.
    bool Initialize(HWND window);
    // Stops everything, ends the scheduler and closes the devices.
    void Shutdown();

    // Buffers.
    LY5BUFFER AllocBuffer(int size);
    int ClearBuffer(LY5BUFFER buffer);
    int FreeBuffer(LY5BUFFER buffer);
    int IsFull(LY5BUFFER buffer);
    int IsEmpty(LY5BUFFER buffer);
    int Put(LY5BUFFER buffer, const ly5TimerEvent* event);
    int Get(LY5BUFFER buffer, ly5TimerEvent* event);
    int GetLastPut(LY5BUFFER buffer, ly5TimerEvent* event);
    DWORD LastPutTime(LY5BUFFER buffer);
    DWORD NextTime(LY5BUFFER buffer);
    int SetDirection(LY5BUFFER buffer, int direction);
    int GetDirection(LY5BUFFER buffer);
    int ChangeDirection(int direction);
    int SetPending(LY5BUFFER buffer, PendingKind kind, int pending);
    int IsPending(LY5BUFFER buffer, PendingKind kind);

    // The clock. RUN: StartTimer (the clock runs); otherwise SetTimerData (it stands still and
    // moves only by GoToTime until recording starts it).
    int StartTimer(bool run, int mode, int barMs, int beatMs, int startTick, HWND window, LY5BUFFER output,
                   int options, DWORD portMask);
    int StopTimer();
    int GoToTime(int tick, HWND window, LY5BUFFER output);
    int StartRecord(int mode, HWND window, LY5BUFFER output, LY5BUFFER input, int startTick, int stopTick,
                    int synchroStart, DWORD inputMask);
    int StopRecord();

    // Devices and messages.
    int EnableSound(DWORD portMask);
    int DisableSound();
    int StartEcho(DWORD inputMask, DWORD portMask);
    int StopEcho();
    int MidiMessage(DWORD word, DWORD portMaskOrTick);
    int StartNote(DWORD word, DWORD portMask);
    int StopNote(DWORD word, DWORD portMask);

    // Test control.
    int UseVirtualClock(bool on);
    void AdvanceClock(std::int64_t microseconds);
    std::int64_t ClockNowUs();
    int UseFakeDevices(int outputs, int inputs);
    int TakeSent(int device, ly5SentMessage* out, int max);
    int InjectInput(int device, DWORD word);
    int DeviceCount(bool outputs);
    int DeviceName(bool outputs, int device, char* buffer, int size);
    int RenderSynthToFile(const char* path, int tailMs);

    // The devices' table of ly5TimerDevices.
    const ly5DeviceList* Devices();
    // Lists the MIDI system's ports again (ly5TimerRescanDevices): the devices still there keep
    // their objects, the others go. Only while nothing plays, records or passes input through;
    // fake devices stay as they are.
    int RescanDevices();
    // Plays COUNT stereo frames at RATE through the audio output (ly5TimerPlaySound); null FRAMES
    // stop the sound playing. With fake devices nothing sounds: the sound is counted for
    // TakeSounds instead.
    int PlaySound(const float* frames, int count, int rate, bool wait);
    int TakeSounds(int* frames, int* rate);

private:
    enum class ClockState { Stopped, Frozen, WaitingForInput, Running };
    enum class TickEvent { None, Tempo, Record, ClickOn, ClickOff };
    struct ChannelState {
        int transposition = 0;
        int flags = 0;
    };
    struct PortLevels {
        unsigned a = 0xFFFF;
        unsigned b = 0xFFFF;
        unsigned percent = 100;
    };
    struct Metronome {
        int port = 0;
        int channel = 9;
        int volumeA = 120;
        int volumeB = 90;
        int keyA = 42;
        int keyB = 42;
        int leadIn = 2;
    };

    static UINT ThreadMain(LPVOID self);
    void Run();
    // The watcher: while a MIDI system device is open, asks the MIDI system now and then
    // whether its port is still there, and closes and reports one that is gone.
    static UINT WatchMain(LPVOID self);
    void Watch();
    void CheckDevices(std::unique_ptr<MidiSystemWatch>& watch);

    // Clock (under the lock).
    Nanos NowLocked() const;
    Nanos RealNow() const;
    // Whether timing-clock input drives the clock (option bit 1) instead of the steady clock.
    bool ExternalLocked() const;
    std::int64_t CurrentTickLocked(Nanos now) const;
    // Whether TICK has come by NOW, and when it was due.
    bool DueLocked(std::int64_t tick, Nanos now, Nanos* due) const;
    Nanos TimeOfTickLocked(std::int64_t tick) const;
    void AnchorLocked(std::int64_t tick, Nanos time);
    void SetTempoLocked(std::int64_t usPerQuarter, std::int64_t atTick, bool fromRecord, Nanos now);
    void SetTimeBaseLocked(int ticksPerQuarter, Nanos now);
    void StartClockLocked(std::int64_t tick, Nanos now);
    void NotifyLocked();

    // Scheduling (under the lock).
    void ProcessLocked(Nanos now);
    void RunDueLocked(Nanos now);
    void RunFrozenLocked(Nanos now);
    TickEvent NextTickEventLocked(std::int64_t* tick) const;
    Nanos NextDeadlineLocked(Nanos now) const;
    void EmitLocked(const ly5TimerEvent& record, int direction, std::int64_t tick, Nanos due);
    void PostReportsLocked(Nanos now);
    void PostLocked(UINT message, WPARAM wParam, LPARAM lParam);
    bool ClicksOnLocked() const;
    void ResetClicksLocked(std::int64_t fromTick);

    // Messages (under the lock).
    void CommandLocked(DWORD word, std::int64_t atTick, bool fromRecord, Nanos now);
    void SendShortLocked(int port, DWORD word, bool timed, Nanos due);
    void SendRawLocked(int port, DWORD word, Nanos due, bool track);
    void SilenceLocked(int onlyPort, int onlyChannel, Nanos now);
    void ApplyLevelsLocked(int port);
    void HandleInputLocked(int device, DWORD word, bool fromProgram);
    OutputDevice* DeviceOfPortLocked(int port) const;

    // Devices (outside the lock).
    bool OpenPorts(DWORD portMask);
    // Opens the inputs that echo or recording want and closes the others; the open ones.
    DWORD UpdateInputs();
    void ReplaceDevices(std::vector<std::unique_ptr<OutputDevice>> outputs,
                        std::vector<std::unique_ptr<InputDevice>> inputs);
    // Fake devices stand in for the real ones (under devicesMutex_).
    bool FakeDevicesLocked() const;

    int SetDirectionLocked(Buffer* buffer, int direction);
    Buffer* FindLocked(LY5BUFFER buffer) const;
    Buffer* FindLocked(std::uintptr_t token) const;

    mutable std::mutex mutex_;
    std::condition_variable wakeCv_;
    std::condition_variable idleCv_;
    bool quit_ = false;
    bool wake_ = false;
    bool idle_ = false;
    CWinThread* thread_ = nullptr;

    // The clock.
    bool virtual_ = false;
    Nanos virtualNow_ = 0;
    Nanos virtualTarget_ = 0;
    ClockState state_ = ClockState::Stopped;
    std::int64_t anchorTick_ = 0;
    Nanos anchorTime_ = 0;
    std::int64_t frozenTick_ = 0;      // standing still: the tick; running: where it started
    std::int64_t externalPulses_ = 0;  // timing-clock messages since the anchor
    std::int64_t usPerQuarter_ = 500000;
    std::int64_t ticksPerQuarter_ = 120;
    std::map<std::int64_t, std::int64_t> tempoAt_;  // tick -> microseconds per quarter, still to come

    // Buffers and reports.
    std::map<std::uintptr_t, std::unique_ptr<Buffer>> buffers_;
    std::uintptr_t nextBuffer_ = 0x10;
    std::uintptr_t output_ = 0;
    std::uintptr_t input_ = 0;
    HWND window_ = nullptr;
    bool unreported_ = false;
    DWORD lastCookie_ = 0;
    DWORD lastCookieTick_ = 0;
    bool lowPosted_ = false;
    bool endPosted_ = false;
    bool periodDue_ = false;
    Nanos nextPeriod_ = 0;

    // What plays.
    int options_ = 0;
    DWORD playMask_ = 0;
    bool soundEnabled_ = false;
    std::array<std::array<ChannelState, 16>, 128> channels_{};
    int generalTransposition_ = 0;
    std::array<PortLevels, 128> levels_{};
    unsigned balanceLeft_ = 100;
    unsigned balanceRight_ = 100;
    // Notes sent and not yet ended: (port << 12 | channel << 8 | key) -> keys as sent.
    std::map<std::uint32_t, std::vector<int>> sounding_;

    // Metronome.
    Metronome metronome_;
    std::int64_t beatTicks_ = 120;
    std::int64_t beatsPerBar_ = 4;
    std::int64_t gridTick_ = 0;
    std::int64_t nextClickTick_ = 0;
    std::int64_t clickOffTick_ = 0;
    bool clickSounding_ = false;
    DWORD clickOffWord_ = 0;
    int clickPort_ = 0;
    std::map<int, int> recordOptions_;
    int recordSelector_ = 0;

    // Recording and thru.
    bool recording_ = false;
    DWORD recordMask_ = 0;
    std::int64_t stopTick_ = -1;
    bool echo_ = false;
    DWORD echoInputs_ = 0;
    DWORD echoPorts_ = 0;
    int thruPort_ = -1;
    int thruChannel_ = 0;

    // Devices: the lists change only with both locks held; Open/Close under devicesMutex_.
    std::mutex devicesMutex_;
    std::vector<std::unique_ptr<OutputDevice>> outputs_;
    std::vector<std::unique_ptr<InputDevice>> inputs_;
    bool scanned_ = false;
    ly5DeviceList deviceList_{};

    // The program's sounds, and those taken while fake devices stand in (count, last one's length
    // and rate), under devicesMutex_.
    SoundOutput sound_;
    int soundsTaken_ = 0;
    int lastSoundFrames_ = 0;
    int lastSoundRate_ = 0;

    // The watcher's thread and its own lock.
    CWinThread* watchThread_ = nullptr;
    std::mutex watchMutex_;
    std::condition_variable watchCv_;
    bool watchQuit_ = false;
};

}  // namespace ly5
