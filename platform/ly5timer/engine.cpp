/*
 * Plays time-stamped MIDI records from ring buffers against a tempo-driven clock, records and
 * echoes MIDI input, and reports progress to a window by posted messages. The program's calls
 * change buffers and clock state under mutex_ and wake the scheduler thread through NotifyLocked;
 * that thread sends what is due, posts reports and sleeps until the next deadline. A second thread
 * looks for open system ports that have disappeared. devicesMutex_ guards the device lists while
 * ports open and close, and is taken before mutex_ wherever both are held. Devices open and close
 * without mutex_, because input callbacks take it.
 */
#include "platform/ly5timer/engine.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <utility>

#include "platform/messages.h"
#include "platform/threads.h"

namespace ly5 {
namespace {

// Stands for "no deadline". Run tests for it before adding g_realZero, since that sum could
// overflow.
constexpr Nanos kNever = std::numeric_limits<Nanos>::max();
constexpr Nanos kPeriod = 20'000'000;  // WM_PERIOD at most every 20 ms
constexpr int kMaxBufferSize = 1 << 20;
constexpr int kBatch = 65536;  // records handled before the lock is let go once
constexpr auto kWatchPeriod = std::chrono::milliseconds(300);  // the MIDI system's ports checked
// The software synth's voices and notes (FluidSynth's polyphony).
constexpr WORD kSynthPolyphony = 256;

using Wide = __int128;

// C++ division cuts toward zero, so an inexact quotient with operands of unlike sign is lowered by
// one: -7 / 2 gives -3 and becomes -4. b must not be zero, and the quotient must fit in 64 bits;
// only the operands are 128 bits wide, so that products of nanoseconds and ticks do not overflow.
std::int64_t FloorDiv(Wide a, Wide b) {
    Wide q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<std::int64_t>(q);
}

// Rounding up is rounding down mirrored: for 7 and 2, FloorDiv(-7, 2) is -4, so the result is 4.
std::int64_t CeilDiv(Wide a, Wide b) { return -FloorDiv(-a, b); }

// A 12-bit two's-complement field.
int SignExtend12(DWORD v) {
    // Bit 11 is the sign: 0xFF4 gives -12, 0x00C gives 12, and the range is -2048 to 2047. Higher
    // bits are dropped first, so callers may pass a whole command word.
    v &= 0xFFF;
    return (v & 0x800) ? static_cast<int>(v) - 0x1000 : static_cast<int>(v);
}

// The range test must come before the shift, because shifting a 32-bit value by a negative count
// or by 32 and more is undefined. Ports from 32 up therefore count as outside every mask.
bool Has(DWORD mask, int bit) { return bit >= 0 && bit < 32 && ((mask >> bit) & 1) != 0; }

// The steady clock does not jump when the wall clock is set, and it is the clock Run sleeps on, so
// deadlines and readings agree.
Nanos SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A handle is only looked up as a number and never followed as a pointer, so a freed or unknown
// one is simply not found.
std::uintptr_t Token(LY5BUFFER buffer) { return reinterpret_cast<std::uintptr_t>(buffer); }

}  // namespace

// ---- Buffer

bool Buffer::Put(const ly5TimerEvent& e) {
    // A full ring refuses the record instead of overwriting the oldest, and lastPut then keeps its
    // earlier value.
    if (Full()) return false;
    // The free slot lies count places after the head, wrapping round: with 4 slots, head 3 and
    // count 2 it is (3 + 2) % 4 = 1.
    ring[(head + count) % ring.size()] = e;
    ++count;
    // This copy outlives Take and Clear, so GetLastPut still answers after the record has been
    // played or thrown away.
    lastPut = e;
    hasLastPut = true;
    return true;
}

// Hands out the oldest record. A null pointer discards it, and false means the ring was empty.
bool Buffer::Take(ly5TimerEvent* e) {
    if (count == 0) return false;
    if (e) *e = ring[head];
    head = (head + 1) % ring.size();
    --count;
    return true;
}

// Returns a reference so that SetPending can read the old flag and write the new one through it.
bool& Buffer::Pending(PendingKind kind) {
    return kind == PendingKind::Period  ? pendingPeriod
           : kind == PendingKind::Taken ? pendingTaken
                                        : pendingInput;
}

// Only the records go. Direction, the pending flags and lastPut stay as they were.
void Buffer::Clear() {
    head = 0;
    count = 0;
}

// ---- Engine: life

namespace {
// The real clock counts from this moment, so engine times start near zero. Run adds it back to
// turn an engine time into a steady_clock time point.
Nanos g_realZero = SteadyNanos();
}

Engine::Engine() = default;

// After an explicit Shutdown there is no scheduler thread and no device left, so this second call
// returns early.
Engine::~Engine() { Shutdown(); }

// May be called again: the window is replaced, a missing thread is started, and the device scan is
// not repeated. It returns false only when the scheduler thread cannot be created.
bool Engine::Initialize(HWND window) {
    bool scan = false;
    {
        std::lock_guard lock(mutex_);
        window_ = window;
        if (!thread_) {
            quit_ = false;
            // The scheduler runs above the program's threads where the system lets it.
            thread_ =
                AfxBeginThread(&Engine::ThreadMain, this, THREAD_PRIORITY_TIME_CRITICAL, 0, CREATE_SUSPENDED);
            if (!thread_) return false;
            // The thread is created suspended so that auto-delete is off before it can run.
            // Otherwise the object could delete itself on exit, and Shutdown would wait on and
            // delete freed memory.
            thread_->m_bAutoDelete = FALSE;
            thread_->ResumeThread();
        }
        scan = !scanned_;
        scanned_ = true;
    }
    {
        std::lock_guard watch(watchMutex_);
        if (!watchThread_) {
            watchQuit_ = false;
            watchThread_ =
                AfxBeginThread(&Engine::WatchMain, this, THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
            // Without a watcher the engine still plays and records; lost devices just go
            // unnoticed.
            if (watchThread_) {
                watchThread_->m_bAutoDelete = FALSE;
                watchThread_->ResumeThread();
            }
        }
    }
    // Two zeros ask for the real devices, not for fakes. The call comes after both locks are
    // released because it takes mutex_ and devicesMutex_ itself.
    if (scan) UseFakeDevices(0, 0);
    return true;
}

// The order matters: notes are ended while the devices are still open, then both threads are
// stopped, and only then are the devices closed.
void Engine::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (!thread_ && outputs_.empty() && inputs_.empty()) return;
        // ReplaceDevices forgets sounding notes without sending anything, so their note-offs have
        // to go out here.
        SilenceLocked(-1, -1, NowLocked());
        state_ = ClockState::Stopped;
        recording_ = false;
        echo_ = false;
        quit_ = true;
        NotifyLocked();
        // AdvanceClock may be blocked on idleCv_ and returns once it sees quit_.
        idleCv_.notify_all();
    }
    if (thread_) {
        // The wait must be outside mutex_: Run has to take the mutex again to see quit_ and leave
        // its loop.
        thread_->Wait(INFINITE);
        delete thread_;
        thread_ = nullptr;
    }
    CWinThread* watcher = nullptr;
    {
        std::lock_guard watch(watchMutex_);
        watchQuit_ = true;
        // The pointer is taken under the lock but waited on outside it, since Watch needs
        // watchMutex_ to finish.
        watcher = std::exchange(watchThread_, nullptr);
        watchCv_.notify_all();
    }
    if (watcher) {
        watcher->Wait(INFINITE);
        delete watcher;
    }
    ReplaceDevices({}, {});
}

UINT Engine::ThreadMain(LPVOID self) {
    static_cast<Engine*>(self)->Run();
    return 0;
}

// Each round sends what is due, works out the next deadline and sleeps until then. mutex_ is held
// all the time except while waiting or yielding, so the Locked methods see a steady state.
void Engine::Run() {
    // Wake-ups to the nanosecond the clock asks for, not the default 50 us slack.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    std::unique_lock lock(mutex_);
    while (!quit_) {
        wake_ = false;
        const Nanos now = NowLocked();
        ProcessLocked(now);
        const Nanos next = NextDeadlineLocked(now);
        // A round can set wake_ itself: a played LY5CMD_INPUT record holding a timing-clock byte
        // moves an external clock on, which may make further records due. The round is then
        // repeated instead of sleeping.
        if (wake_ || quit_) continue;
        if (next <= now) {
            // More is due than one round sends: let the program's calls in between rounds.
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
            continue;
        }
        if (virtual_) {
            // The virtual clock steps from one due time to the next up to its target.
            if (next <= virtualTarget_) {
                // Stopping at each due time, not going straight to the target, makes every event
                // run with its own time as now. With events due at 20 and 40 ms and a target of
                // 100 ms, rounds run at 20, 40 and 100.
                virtualNow_ = next;
                continue;
            }
            if (virtualNow_ < virtualTarget_) {
                // One more round runs at the target itself, so devices are advanced to it and
                // reports carry that time.
                virtualNow_ = virtualTarget_;
                continue;
            }
            // With a virtual clock, idle means that the target is reached and nothing is due
            // before it, which is what AdvanceClock waits for.
            idle_ = true;
            idleCv_.notify_all();
            wakeCv_.wait(lock, [&] { return quit_ || wake_; });
        } else if (next == kNever) {
            wakeCv_.wait(lock, [&] { return quit_ || wake_; });
        } else {
            const auto until =
                std::chrono::steady_clock::time_point(std::chrono::nanoseconds(g_realZero + next));
            // The predicate ignores spurious wake-ups, and NotifyLocked ends the sleep early when
            // something sooner has been added.
            wakeCv_.wait_until(lock, until, [&] { return quit_ || wake_; });
        }
    }
    idle_ = true;
    idleCv_.notify_all();
}

UINT Engine::WatchMain(LPVOID self) {
    static_cast<Engine*>(self)->Watch();
    return 0;
}

void Engine::Watch() {
    // Made when first needed and destroyed here: its connection is used on this thread only.
    std::unique_ptr<MidiSystemWatch> watch;
    std::unique_lock lock(watchMutex_);
    while (!watchQuit_) {
        // True means quitting; false means a whole period passed and it is time to look.
        if (watchCv_.wait_for(lock, kWatchPeriod, [&] { return watchQuit_; })) break;
        // The check runs unlocked, so Shutdown can set watchQuit_ while a slow query is under way.
        lock.unlock();
        CheckDevices(watch);
        lock.lock();
    }
    lock.unlock();
    watch.reset();
}

// Works in three steps: it lists the open system devices under devicesMutex_, asks for the present
// ports with no lock, then locks again for each device whose name is missing. A device found gone
// is closed and reported once, because a closed one is not listed next time.
void Engine::CheckDevices(std::unique_ptr<MidiSystemWatch>& watch) {
    struct Watched {
        bool output;
        size_t index;
        // Serves only to recognise the device later. It is compared and never followed, since the
        // device may be destroyed while no lock is held.
        const void* device;
        std::string name;
    };
    std::vector<Watched> watched;
    {
        std::lock_guard devices(devicesMutex_);
        for (size_t i = 0; i < outputs_.size(); ++i)
            if (outputs_[i]->InMidiSystem() && outputs_[i]->IsOpen())
                watched.push_back({true, i, outputs_[i].get(), outputs_[i]->Name()});
        for (size_t i = 0; i < inputs_.size(); ++i)
            if (inputs_[i]->InMidiSystem() && inputs_[i]->IsOpen())
                watched.push_back({false, i, inputs_[i].get(), inputs_[i]->Name()});
    }
    // The MIDI system is asked only while one of its devices is open, and with no lock held;
    // the connection goes when none is.
    if (watched.empty()) {
        watch.reset();
        return;
    }
    if (!watch) watch = CreateMidiSystemWatch();
    std::vector<std::string> outputs, inputs;
    // When the query fails, no device is counted as lost; the next period tries again.
    if (!watch || !watch->Ports(outputs, inputs)) return;
    for (const Watched& w : watched) {
        const std::vector<std::string>& ports = w.output ? outputs : inputs;
        if (std::find(ports.begin(), ports.end(), w.name) != ports.end()) continue;
        std::lock_guard devices(devicesMutex_);
        if (w.output) {
            // The list may have changed while no lock was held, so index and pointer must still
            // match before the device is touched.
            if (w.index >= outputs_.size() || outputs_[w.index].get() != w.device) continue;
            OutputDevice* device = outputs_[w.index].get();
            if (!device->IsOpen()) continue;
            {
                std::lock_guard lock(mutex_);
                // Detaching and forgetting the notes happen in one hold of mutex_, so the
                // scheduler cannot send to the device in between. Close follows after mutex_ is
                // released.
                device->Detach();
                // Its notes end with it.
                for (auto it = sounding_.begin(); it != sounding_.end();)
                    it = DeviceOfPortLocked(static_cast<int>(it->first >> 12)) == device ? sounding_.erase(it)
                                                                                         : std::next(it);
                // Ports 0 and 1 both lead to the first device, so notes and click are matched by
                // device and not by port number.
                if (clickSounding_ && DeviceOfPortLocked(clickPort_) == device) clickSounding_ = false;
                // wParam is 0 for an output and 1 for an input. lParam is the index in the device
                // list, which is one less than the port number.
                PostLocked(WM_DEVICELOST, 0, static_cast<LPARAM>(w.index));
            }
            device->Close();
        } else {
            if (w.index >= inputs_.size() || inputs_[w.index].get() != w.device) continue;
            InputDevice* device = inputs_[w.index].get();
            if (!device->IsOpen()) continue;
            // The input is closed before mutex_ is taken, because its callback takes that same
            // mutex.
            device->Close();
            std::lock_guard lock(mutex_);
            PostLocked(WM_DEVICELOST, 1, static_cast<LPARAM>(w.index));
        }
    }
}

// To be called after a change that can affect what falls due. wake_ satisfies the predicate Run
// waits with, and clearing idle_ keeps AdvanceClock from returning on a state that is out of date.
void Engine::NotifyLocked() {
    wake_ = true;
    idle_ = false;
    wakeCv_.notify_one();
}

// ---- The clock

Nanos Engine::RealNow() const { return SteadyNanos() - g_realZero; }

Nanos Engine::NowLocked() const { return virtual_ ? virtualNow_ : RealNow(); }

bool Engine::ExternalLocked() const { return (options_ & LY5_OPTION_EXTERNAL_TIMER) != 0; }

// Ticks are the anchor plus elapsed time at the current tempo, rounded down: at 500,000 us per
// quarter and 480 ticks per quarter, 250 ms is 240 ticks. Under an external clock, 6 pulses at 480
// make 6 * 480 / 24 = 120. In any state but Running the position is frozenTick_.
std::int64_t Engine::CurrentTickLocked(Nanos now) const {
    if (state_ != ClockState::Running) return frozenTick_;
    // Under an external clock, 24 timing-clock messages make a quarter note.
    if (ExternalLocked()) return anchorTick_ + externalPulses_ * ticksPerQuarter_ / 24;
    return anchorTick_ + FloorDiv(static_cast<Wide>(now - anchorTime_) * ticksPerQuarter_,
                                  static_cast<Wide>(usPerQuarter_) * 1000);
}

// Inverse of CurrentTickLocked, rounded up so that the tick has been reached at the time returned.
// With 500,000 us and 480 ticks per quarter, tick 1 is at 1,041,667 ns and converts back to 1,
// whereas 1,041,666 would convert back to 0.
Nanos Engine::TimeOfTickLocked(std::int64_t tick) const {
    return anchorTime_ + CeilDiv(static_cast<Wide>(tick - anchorTick_) * usPerQuarter_ * 1000,
                                 static_cast<Wide>(ticksPerQuarter_));
}

// All conversions count from this pair of tick and time. It has to be moved before the tempo or
// the time base changes, or the time already elapsed would be measured at the new rate. Pulses
// count from the anchor too, so they restart.
void Engine::AnchorLocked(std::int64_t tick, Nanos time) {
    anchorTick_ = tick;
    anchorTime_ = time;
    externalPulses_ = 0;
}

// Under an external clock nobody can tell when a tick will come, so the test is by position and
// the due time is simply now.
bool Engine::DueLocked(std::int64_t tick, Nanos now, Nanos* due) const {
    if (ExternalLocked()) {
        *due = now;
        return tick <= CurrentTickLocked(now);
    }
    *due = TimeOfTickLocked(tick);
    return *due <= now;
}

// frozenTick_ keeps the start position, to which a MIDI Start message returns an external clock.
// Setting nextPeriod_ to now lets the first WM_PERIOD go out in the next round.
void Engine::StartClockLocked(std::int64_t tick, Nanos now) {
    state_ = ClockState::Running;
    AnchorLocked(tick, now);
    frozenTick_ = tick;
    nextPeriod_ = now;
    ResetClicksLocked(tick);
}

// A tempo is taken at once while the clock does not run or is external, filed in tempoAt_ when the
// program names a later tick, and otherwise applied by moving the anchor.
void Engine::SetTempoLocked(std::int64_t usPerQuarter, std::int64_t atTick, bool fromRecord, Nanos now) {
    // An external clock keeps the tempo itself.
    if (state_ != ClockState::Running || ExternalLocked()) {
        usPerQuarter_ = usPerQuarter;
        return;
    }
    const std::int64_t current = CurrentTickLocked(now);
    if (!fromRecord && atTick > current) {
        // A second change for the same tick replaces the first.
        tempoAt_[atTick] = usPerQuarter;
        return;
    }
    // From the record's own tick (never before the anchor), or from the tick now.
    const std::int64_t from = fromRecord ? std::max(atTick, anchorTick_) : current;
    // The time must be worked out before usPerQuarter_ changes, as it uses the old tempo. A
    // record's own tick is taken rather than the present one so that lateness does not add up: a
    // change at tick 480 that is due at 500 ms but handled at 503 ms is still anchored at 500.
    AnchorLocked(from, TimeOfTickLocked(from));
    usPerQuarter_ = usPerQuarter;
}

void Engine::SetTimeBaseLocked(int ticksPerQuarter, Nanos now) {
    if (state_ == ClockState::Running) {
        // The position keeps its tick number and only the length of later ticks changes: tick 480
        // is still tick 480 after going from 480 to 960 per quarter.
        const std::int64_t current = CurrentTickLocked(now);
        AnchorLocked(current, TimeOfTickLocked(current));
    }
    ticksPerQuarter_ = ticksPerQuarter;
}

// ---- Scheduling

void Engine::ProcessLocked(Nanos now) {
    // Records go first, then the devices are moved up to now, then the reports, so that these
    // describe what this round has sent. Stopped and WaitingForInput send no records, but devices
    // still advance.
    if (state_ == ClockState::Running)
        RunDueLocked(now);
    else if (state_ == ClockState::Frozen)
        RunFrozenLocked(now);
    for (auto& device : outputs_)
        if (device->IsOpen()) device->AdvanceTo(now);
    PostReportsLocked(now);
}

// Finds the lowest tick among four sources. Comparisons are strict, so on a tie the earlier test
// wins: tempo, record, click-off, click-on. A tempo change thus acts before a record on the same
// tick.
Engine::TickEvent Engine::NextTickEventLocked(std::int64_t* tick) const {
    TickEvent kind = TickEvent::None;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    if (!tempoAt_.empty()) {
        best = tempoAt_.begin()->first;
        kind = TickEvent::Tempo;
    }
    if (Buffer* out = FindLocked(output_); out && out->count > 0) {
        // Times are read as signed, so 0xFFFFFFF0 is tick -16 and comes before tick 0.
        const std::int64_t t = static_cast<std::int32_t>(out->Head().time);
        if (t < best) {
            best = t;
            kind = TickEvent::Record;
        }
    }
    // Tested before the next click so that, on the same tick, the old click ends before the new
    // one sounds.
    if (clickSounding_ && clickOffTick_ < best) {
        best = clickOffTick_;
        kind = TickEvent::ClickOff;
    }
    if (ClicksOnLocked() && nextClickTick_ < best) {
        best = nextClickTick_;
        kind = TickEvent::ClickOn;
    }
    *tick = best;
    return kind;
}

// Handles one event at a time and chooses afresh after each, since an event may change the tempo,
// jump, or schedule a click's end. After kBatch events it returns, and Run lets other callers in
// before going on.
void Engine::RunDueLocked(Nanos now) {
    for (int n = 0; n < kBatch && state_ == ClockState::Running; ++n) {
        std::int64_t tick = 0;
        const TickEvent kind = NextTickEventLocked(&tick);
        if (kind == TickEvent::None) return;
        Nanos due = now;
        // Events are chosen in tick order, so when the first is not due, none is.
        if (!DueLocked(tick, now, &due)) return;
        // Devices are brought up to the event's own due time before its message reaches them, even
        // when the round runs late.
        for (auto& device : outputs_)
            if (device->IsOpen()) device->AdvanceTo(due);
        switch (kind) {
            case TickEvent::Tempo: {
                const std::int64_t us = tempoAt_.begin()->second;
                tempoAt_.erase(tempoAt_.begin());
                // The anchor goes to the due time and not to now, so a late round does not shift
                // what follows. Under an external clock it stays put, because moving it would
                // discard the pulses counted so far.
                if (!ExternalLocked()) AnchorLocked(tick, due);
                usPerQuarter_ = us;
                break;
            }
            case TickEvent::Record: {
                Buffer* out = FindLocked(output_);
                ly5TimerEvent record{};
                out->Take(&record);
                EmitLocked(record, out->direction, tick, due);
                break;
            }
            case TickEvent::ClickOn: {
                // The next click is set before the tests that may leave this one out. Otherwise a
                // silent click would stay the earliest event and be chosen again and again.
                nextClickTick_ = tick + beatTicks_;
                const std::int64_t beat = FloorDiv(tick - gridTick_, beatTicks_);
                // A beat is primary when it is a whole multiple of the bar. With 480-tick beats, 4
                // to a bar and the grid at 0, tick 1920 is beat 4 and primary, while tick 2400 is
                // beat 5 and secondary.
                const bool primary = FloorDiv(beat, beatsPerBar_) * beatsPerBar_ == beat;
                if (!soundEnabled_) break;
                if (primary ? (options_ & LY5_OPTION_PRIMARY_CLICK) == 0
                            : (options_ & LY5_OPTION_SECONDARY_CLICK) == 0)
                    break;
                const int key = std::clamp(primary ? metronome_.keyA : metronome_.keyB, 0, 127);
                const int velocity = std::clamp(primary ? metronome_.volumeA : metronome_.volumeB, 0, 127);
                const DWORD channel = static_cast<DWORD>(metronome_.channel) & 0xF;
                // After a jump the last click may still sound. It is ended now, because clickPort_
                // and clickOffWord_ are about to be overwritten.
                if (clickSounding_) SendRawLocked(clickPort_, clickOffWord_, due, false);
                clickPort_ = metronome_.port;
                // The note-off is built along with the note-on, so a later change of metronome
                // key, channel or port cannot leave this click hanging.
                clickOffWord_ = 0x80 | channel | static_cast<DWORD>(key) << 8;
                SendRawLocked(clickPort_, 0x90 | channel | static_cast<DWORD>(key) << 8 | velocity << 16, due,
                              false);
                clickSounding_ = true;
                // A click lasts half a beat, 240 ticks of 480, and at least one tick so that its
                // end comes after its start.
                clickOffTick_ = tick + std::max<std::int64_t>(1, beatTicks_ / 2);
                break;
            }
            case TickEvent::ClickOff:
                SendRawLocked(clickPort_, clickOffWord_, due, false);
                clickSounding_ = false;
                break;
            case TickEvent::None:
                return;
        }
    }
}

// With the clock standing still, records up to and including frozenTick_ are sent at once. Forward
// at 960, records at 940 and 960 go and one at 961 stops the loop; backward, the test is mirrored
// and records below the position wait.
void Engine::RunFrozenLocked(Nanos now) {
    Buffer* out = FindLocked(output_);
    for (int n = 0; out && n < kBatch && state_ == ClockState::Frozen && out->count > 0; ++n) {
        const std::int64_t t = static_cast<std::int32_t>(out->Head().time);
        if (out->direction < 0 ? t < frozenTick_ : t > frozenTick_) return;
        ly5TimerEvent record{};
        out->Take(&record);
        EmitLocked(record, out->direction, t, now);
    }
}

// Only a running clock has deadlines; in other states the thread sleeps until notified. An
// external clock gives none for ticks either, as its pulses wake the thread.
Nanos Engine::NextDeadlineLocked(Nanos now) const {
    if (state_ != ClockState::Running) return kNever;
    Nanos next = kNever;
    std::int64_t tick = 0;
    if (!ExternalLocked() && NextTickEventLocked(&tick) != TickEvent::None) next = TimeOfTickLocked(tick);
    // The period counts only while no earlier WM_PERIOD is outstanding. With one pending nothing
    // would be posted, nextPeriod_ would stay in the past, and Run would spin.
    if (Buffer* out = FindLocked(output_); out && !out->pendingPeriod) next = std::min(next, nextPeriod_);
    return next;
}

// A record's top byte is either a command, from LY5CMD_FIRST up, or a port number. Backward
// playing uses backMessage instead of message. An empty message sends nothing, but the record's
// cookie is still reported.
void Engine::EmitLocked(const ly5TimerEvent& record, int direction, std::int64_t tick, Nanos due) {
    const DWORD word = direction < 0 ? record.backMessage : record.message;
    if (word != 0) {
        if ((word >> 24) >= LY5CMD_FIRST)
            CommandLocked(word, tick, true, due);
        else
            SendShortLocked(static_cast<int>(word >> 24), word & 0xFFFFFF, true, due);
    }
    if (record.cookie != 0) {
        unreported_ = true;
        // Only the latest cookie is kept, so several records taken between two reports lead to one
        // WM_TAKENEVENT naming the last.
        lastCookie_ = record.cookie;
        lastCookieTick_ = record.time;
    }
}

void Engine::PostLocked(UINT message, WPARAM wParam, LPARAM lParam) {
    // PostMessage queues the message and returns, so it can be used while holding mutex_ even if
    // the window's thread is waiting for that mutex.
    if (window_) ::PostMessage(window_, message, wParam, lParam);
}

// Each pending flag allows one outstanding message of its kind, until the program clears it
// through SetPending and so wakes the thread. The requests for data are limited by lowPosted_ and
// endPosted_ instead, which Put resets.
void Engine::PostReportsLocked(Nanos now) {
    Buffer* out = FindLocked(output_);
    if (state_ != ClockState::Stopped && out) {
        if (unreported_ && !out->pendingTaken) {
            PostLocked(WM_TAKENEVENT, static_cast<WPARAM>(lastCookieTick_), static_cast<LPARAM>(lastCookie_));
            out->pendingTaken = true;
            unreported_ = false;
        }
        // Refill early (a quarter left), and once more when all is sent and reported.
        const size_t low = out->ring.size() / 4;
        // A ring of 1000 asks for more at 250 records. With fewer than 4 slots the limit is 0, so
        // only the request on empty is made.
        if (out->count > 0 && out->count <= low && !lowPosted_) {
            PostLocked(WM_ENDOFDATA, 0, 0);
            lowPosted_ = true;
        }
        // Waits until the last cookie has been posted, so that the program learns of its final
        // record before it is told the data has ended.
        if (out->count == 0 && !unreported_ && !endPosted_) {
            PostLocked(WM_ENDOFDATA, 0, 0);
            endPosted_ = true;
            lowPosted_ = true;
        }
        // periodDue_ is set by GoToTime and forces a position report even when the clock stands
        // still.
        if (!out->pendingPeriod && (periodDue_ || (state_ == ClockState::Running && now >= nextPeriod_))) {
            PostLocked(WM_PERIOD, 0, static_cast<LPARAM>(static_cast<LONG>(CurrentTickLocked(now))));
            out->pendingPeriod = true;
            periodDue_ = false;
            // Counted from now, so periods missed while a message was pending are not made up in a
            // burst.
            nextPeriod_ = now + kPeriod;
        }
    }
    // Catches input that arrived while an earlier WM_INPUTEVENT was still pending. It depends on
    // neither the output buffer nor the clock's state.
    if (Buffer* in = FindLocked(input_); recording_ && in && in->count > 0 && !in->pendingInput) {
        PostLocked(WM_INPUTEVENT, 0, 0);
        in->pendingInput = true;
    }
}

// Either option is enough to keep the beat going; RunDueLocked decides which of the clicks is
// heard.
bool Engine::ClicksOnLocked() const {
    return state_ == ClockState::Running &&
           (options_ & (LY5_OPTION_PRIMARY_CLICK | LY5_OPTION_SECONDARY_CLICK)) != 0;
}

void Engine::ResetClicksLocked(std::int64_t fromTick) {
    // Finds the first beat at or after the tick: with the grid at 0 and 480-tick beats, 500 gives
    // 960 and 480 gives 480 itself.
    nextClickTick_ = gridTick_ + CeilDiv(fromTick - gridTick_, beatTicks_) * beatTicks_;
}

// ---- Messages

OutputDevice* Engine::DeviceOfPortLocked(int port) const {
    // Port 0, the mapper, plays on the first device (the software synth where there is one).
    if (port < 0 || outputs_.empty()) return nullptr;
    // Port 1 is list entry 0, so ports 0 and 1 share the first device. A port past the end of the
    // list gives null.
    const size_t index = port == 0 ? 0 : static_cast<size_t>(port - 1);
    return index < outputs_.size() ? outputs_[index].get() : nullptr;
}

// The low 24 bits are cut up in several overlapping ways, and each command uses the fields that
// suit it. For 0x019064 the port is 1, the channel 9 and the low 12 bits 0x064. For a played
// record, now is its due time.
void Engine::CommandLocked(DWORD word, std::int64_t atTick, bool fromRecord, Nanos now) {
    const DWORD command = word >> 24, v = word & 0xFFFFFF;
    const int port = static_cast<int>((v >> 16) & 0x7F);
    const int channel = static_cast<int>((v >> 12) & 0xF);
    const int value16 = static_cast<int>((v >> 8) & 0xFFFF);
    switch (command) {
        case LY5CMD_CHANNEL_STATE: {
            ChannelState& state = channels_[port][channel];
            const bool wasSilenced = (state.flags & 0x80) != 0;
            state.flags = static_cast<int>(v & 0xFFF);
            // Muting ends the channel's notes only on the change from off to on. While the flag
            // stays set, SendShortLocked drops new ones.
            if ((state.flags & 0x80) && !wasSilenced) SilenceLocked(port, channel, now);
            break;
        }
        // A port and channel field of all ones addresses the general transposition; any other
        // value addresses one channel. Low bits of 0xFF4 mean twelve semitones down.
        case LY5CMD_TRANSPOSE:
            if (((v >> 12) & 0xFFF) == 0xFFF)
                generalTransposition_ = SignExtend12(v);
            else
                channels_[port][channel].transposition = SignExtend12(v);
            break;
        case LY5CMD_LEVEL_A:
            levels_[port].a = v & 0xFFFF;
            ApplyLevelsLocked(port);
            break;
        case LY5CMD_LEVEL_B:
            levels_[port].b = v & 0xFFFF;
            ApplyLevelsLocked(port);
            break;
        case LY5CMD_VOLUME:
            levels_[port].percent = std::min<unsigned>(v & 0xFFFF, 100);
            ApplyLevelsLocked(port);
            break;
        case LY5CMD_TIME_BASE:
            // The value sits in bits 10 to 23. Zero is ignored because ticksPerQuarter_ is used as
            // a divisor.
            if (const int tpq = static_cast<int>((v >> 10) & 0x3FFF); tpq > 0) SetTimeBaseLocked(tpq, now);
            break;
        case LY5CMD_TEMPO:
            // Zero is ignored because the tempo is a divisor in CurrentTickLocked.
            if (v > 0) SetTempoLocked(v, atTick, fromRecord, now);
            break;
        case LY5CMD_METRONOME_PORT:
            metronome_.port = value16;
            break;
        case LY5CMD_METRONOME_CHANNEL:
            metronome_.channel = value16;
            break;
        case LY5CMD_METRONOME_VOLUME_A:
            metronome_.volumeA = value16;
            break;
        case LY5CMD_METRONOME_VOLUME_B:
            metronome_.volumeB = value16;
            break;
        case LY5CMD_METRONOME_KEY_A:
            metronome_.keyA = value16;
            break;
        case LY5CMD_METRONOME_KEY_B:
            metronome_.keyB = value16;
            break;
        case LY5CMD_LEAD_IN:
            metronome_.leadIn = value16;
            break;
        case LY5CMD_RECORD_SELECTOR:
            recordSelector_ = value16;
            break;
        case LY5CMD_RECORD_OPTIONS:
            // Goes to the slot chosen by the last LY5CMD_RECORD_SELECTOR, so the selector has to
            // be sent first.
            recordOptions_[recordSelector_] = value16;
            break;
        case LY5CMD_TIME_SIGNATURE: {
            const int numerator = static_cast<int>((v >> 16) & 0xFF),
                      log2Denominator = static_cast<int>((v >> 8) & 0xFF);
            // A zero numerator would become a zero divisor when the beat's place in the bar is
            // worked out.
            if (numerator == 0 || log2Denominator > 6) break;
            beatsPerBar_ = numerator;
            // A whole note is halved once for each step of the denominator: 6/8 at 480 per quarter
            // gives 1920 >> 3 = 240 ticks.
            beatTicks_ = std::max<std::int64_t>(1, (4 * ticksPerQuarter_) >> log2Denominator);
            // Bars are counted anew from the signature's own tick, so a first beat falls there.
            gridTick_ = fromRecord ? atTick : CurrentTickLocked(now);
            ResetClicksLocked(gridTick_);
            break;
        }
        // A played jump is anchored at its due time, not at the moment it is handled, so a loop
        // keeps its rhythm; the maximum keeps the anchor from moving back in time. Tempo changes
        // still waiting belong to the old position and are dropped.
        case LY5CMD_JUMP: {
            const std::int64_t to = v;
            if (state_ == ClockState::Running)
                AnchorLocked(to, fromRecord ? std::max(now, anchorTime_) : now);
            else
                frozenTick_ = to;
            tempoAt_.clear();
            ResetClicksLocked(to);
            break;
        }
        case LY5CMD_THRU_TARGET:
            // Port 0x7F switches the thru target off.
            thruPort_ = port == 0x7F ? -1 : port;
            thruChannel_ = channel;
            break;
        case LY5CMD_RESET:
            // Mutes, held controllers and transpositions go back to their defaults; levels,
            // balance and metronome stay. Notes already sounding still end properly, since
            // sounding_ remembers the keys sent.
            channels_ = {};
            generalTransposition_ = 0;
            break;
        case LY5CMD_MOVE_CHANNEL: {
            const DWORD from = (v >> 12) & 0xFFF, to = v & 0xFFF;
            ChannelState& source = channels_[(from >> 4) & 0x7F][from & 0xF];
            // Copied before the source is cleared, so moving a channel onto itself leaves its
            // settings intact.
            const ChannelState moved = source;
            source = {};
            channels_[(to >> 4) & 0x7F][to & 0xF] = moved;
            break;
        }
        case LY5CMD_BALANCE:
            balanceLeft_ = std::min<unsigned>((v >> 12) & 0xFFF, 100);
            balanceRight_ = std::min<unsigned>(v & 0xFFF, 100);
            // The balance is shared by all ports, so each port's levels have to be worked out
            // again.
            for (int p = 0; p < 128; ++p) ApplyLevelsLocked(p);
            break;
        case LY5CMD_INPUT:
            // Taken as input from device 0, but marked as the program's own, so it is recorded
            // whatever recordMask_ says and is not echoed.
            HandleInputLocked(0, v, true);
            break;
        default:
            break;
    }
}

// a and b set only the ratio of the two sides, while percent sets the loudness of the stronger.
// With a = 50, b = 100, 80 percent and full balance, left is 0.4 and right 0.8. Two zero levels
// give silence and avoid dividing by zero.
void Engine::ApplyLevelsLocked(int port) {
    OutputDevice* device = DeviceOfPortLocked(port);
    if (!device) return;
    const PortLevels& l = levels_[port];
    const unsigned top = std::max(l.a, l.b);
    const float volume = l.percent / 100.0f;
    const float left = top ? volume * l.a / top : 0.0f, right = top ? volume * l.b / top : 0.0f;
    device->SetLevels(left * balanceLeft_ / 100.0f, right * balanceRight_ / 100.0f);
}

// Timed messages come from played records and obey soundEnabled_ and playMask_, which reaches only
// ports 0 to 31. Messages the program sends directly pass without either test. Notes are
// transposed here and remembered in sounding_.
void Engine::SendShortLocked(int port, DWORD word, bool timed, Nanos due) {
    if (port < 0 || port > 127) return;
    if (timed && (!soundEnabled_ || !Has(playMask_, port))) return;
    OutputDevice* device = DeviceOfPortLocked(port);
    if (!device || !device->IsOpen()) return;
    const DWORD status = word & 0xFF;
    // The word has to carry its own status byte; data without one is dropped.
    if (status < 0x80) return;
    const DWORD kind = status & 0xF0, channel = status & 0x0F;
    const ChannelState& state = channels_[port][channel];
    if (kind == 0x80 || kind == 0x90 || kind == 0xA0) {
        const int key = static_cast<int>((word >> 8) & 0x7F);
        const DWORD velocity = (word >> 16) & 0x7F;
        // The general transposition leaves the drum channel alone.
        const int shift = state.transposition + (channel != 9 ? generalTransposition_ : 0);
        // Packs port, channel and the key before transposition: port 1, channel 9, key 36 gives
        // 4096 + 2304 + 36 = 6436. CheckDevices and SilenceLocked take port and channel out of it
        // again.
        const std::uint32_t slot = static_cast<std::uint32_t>(port) << 12 | channel << 8 | key;
        int sent = key + shift;
        // A note-on with velocity 0 is a note-off in MIDI and goes to the branch below.
        if (kind == 0x90 && velocity > 0) {
            // A note refused here leaves no entry, so its note-off is later sent with whatever
            // transposition is then in force.
            if ((state.flags & 0x80) || sent < 0 || sent > 127) return;
            std::vector<int>& keys = sounding_[slot];
            // The same key may be struck several times before it is released. The limit keeps the
            // list from growing without end when note-offs never come; notes beyond it are still
            // sent.
            if (keys.size() < 128) keys.push_back(sent);
        } else if (kind != 0xA0) {
            // A note-off ends the note as it was sent, whatever the transposition is now.
            auto it = sounding_.find(slot);
            if (it != sounding_.end()) {
                // If key 60 was sent as 62 and the transposition has since gone back to 0, its
                // note-off still ends 62. The latest strike is released first.
                sent = it->second.back();
                it->second.pop_back();
                if (it->second.empty()) sounding_.erase(it);
            }
        }
        // Needed again for aftertouch and for note-offs that matched no entry, whose shifted key
        // may fall outside 0 to 127.
        if (sent < 0 || sent > 127) return;
        word = status | static_cast<DWORD>(sent) << 8 | velocity << 16;
    } else if (timed && kind == 0xB0) {
        // Volume and pan the user set by hand hold against the piece's own.
        const DWORD controller = (word >> 8) & 0x7F;
        // Flag 2 holds controller 7 and flag 4 holds controller 10. Controllers the program sends
        // directly always pass.
        if ((controller == 7 && (state.flags & 2)) || (controller == 10 && (state.flags & 4))) return;
    }
    device->Send(word & 0xFFFFFF, due, NowLocked());
}

// Sends the word as it stands: no transposition, channel mute or play mask applies.
void Engine::SendRawLocked(int port, DWORD word, Nanos due, bool track) {
    OutputDevice* device = DeviceOfPortLocked(port);
    if (!device || !device->IsOpen()) return;
    if (track) {
        const DWORD status = word & 0xFF;
        const std::uint32_t slot =
            static_cast<std::uint32_t>(port) << 12 | (status & 0xF) << 8 | ((word >> 8) & 0x7F);
        if ((status & 0xF0) == 0x90 && ((word >> 16) & 0x7F) > 0)
            sounding_[slot].push_back((word >> 8) & 0x7F);
    }
    device->Send(word & 0xFFFFFF, due, NowLocked());
}

// A negative port or channel matches all. Note-offs use the keys as they were sent, not as they
// were written. A call for one port stops after its notes; a call for all ports also ends the
// click and resets every port in playMask_.
void Engine::SilenceLocked(int onlyPort, int onlyChannel, Nanos now) {
    for (auto it = sounding_.begin(); it != sounding_.end();) {
        const int port = static_cast<int>(it->first >> 12),
                  channel = static_cast<int>((it->first >> 8) & 0xF);
        if ((onlyPort >= 0 && port != onlyPort) || (onlyChannel >= 0 && channel != onlyChannel)) {
            ++it;
            continue;
        }
        // Notes on a closed or missing device are forgotten without a message.
        if (OutputDevice* device = DeviceOfPortLocked(port); device && device->IsOpen())
            for (int key : it->second) device->Send(0x80 | channel | static_cast<DWORD>(key) << 8, now, now);
        it = sounding_.erase(it);
    }
    if (onlyPort >= 0) return;
    if (clickSounding_) SendRawLocked(clickPort_, clickOffWord_, now, false);
    clickSounding_ = false;
    // Sustain off and all notes off on every port that played.
    for (int port = 0; port < 32; ++port) {
        if (!Has(playMask_, port)) continue;
        OutputDevice* device = DeviceOfPortLocked(port);
        if (!device || !device->IsOpen()) continue;
        for (DWORD channel = 0; channel < 16; ++channel) {
            // Controller 64 goes to zero before 123 is sent, because a held pedal would keep the
            // notes ringing after an all-notes-off.
            device->Send(0xB0 | channel | 64 << 8, now, now);
            device->Send(0xB0 | channel | 123 << 8, now, now);
        }
    }
}

// Serves the input callbacks and LY5CMD_INPUT alike. Clock messages may move an external clock,
// recordable ones are stamped and stored, and channel messages are then passed on to the outputs.
void Engine::HandleInputLocked(int device, DWORD word, bool fromProgram) {
    const Nanos now = NowLocked();
    word &= 0xFFFFFF;
    const DWORD status = word & 0xFF;
    if ((status == 0xF8 || status == 0xFA) && state_ == ClockState::Running && ExternalLocked()) {
        // Timing clock moves an external clock on; Start takes it back to where it started.
        if (status == 0xF8)
            ++externalPulses_;
        else
            AnchorLocked(frozenTick_, now);
        NotifyLocked();
        return;
    }
    // Channel messages are recorded, and MIDI Stop (the recorder stops on it).
    const bool recordable = (status >= 0x80 && status < 0xF0) || status == 0xFC;
    // recordMask_ chooses among real devices only; input from the program is recorded regardless.
    const bool recorded = recording_ && recordable && (fromProgram || Has(recordMask_, device));
    if (recorded) {
        if (state_ == ClockState::WaitingForInput) {
            // The message that ends the wait also starts the clock, so it is itself stamped with
            // the start tick.
            StartClockLocked(frozenTick_, now);
            NotifyLocked();
        }
        const std::int64_t tick = CurrentTickLocked(now);
        Buffer* in = FindLocked(input_);
        // A negative stopTick_ means no limit. Messages past the limit are not stored but still
        // count as recorded for the thru target below.
        if (in && (stopTick_ < 0 || tick <= stopTick_)) {
            // The device number travels in the top byte, above the three MIDI bytes.
            in->Put({static_cast<DWORD>(tick), word | static_cast<DWORD>(device & 0xFF) << 24, 0, 0, 0});
            if (!in->pendingInput) {
                PostLocked(WM_INPUTEVENT, 0, 0);
                in->pendingInput = true;
            }
        }
    }
    // Thru: channel messages to the thru target (its channel), else echoed as they came.
    if (status < 0x80 || status >= 0xF0) return;
    const bool echoed = echo_ && !fromProgram && Has(echoInputs_, device);
    if (thruPort_ >= 0 && (recorded || echoed)) {
        // Only the channel is replaced: status 0x93 with thru channel 5 is sent as 0x95. A thru
        // target takes the place of the echo ports.
        SendRawLocked(thruPort_, (word & ~0xFu) | static_cast<DWORD>(thruChannel_), now, false);
    } else if (echoed) {
        for (int port = 0; port < 32; ++port)
            if (Has(echoPorts_, port)) SendRawLocked(port, word, now, false);
    }
}

// ---- Devices

bool Engine::OpenPorts(DWORD portMask) {
    // Holding devicesMutex_ keeps the device alive after mutex_ is released, so that Open can run
    // without blocking the scheduler.
    std::lock_guard devices(devicesMutex_);
    bool all = true;
    for (int port = 0; port < 32; ++port) {
        if (!Has(portMask, port)) continue;
        OutputDevice* device = nullptr;
        {
            std::lock_guard lock(mutex_);
            device = DeviceOfPortLocked(port);
        }
        if (!device || !device->Open()) all = false;
    }
    return all;
}

// Opens the inputs that echo or recording wants and closes the rest, so stopping one does not cut
// off the other. Callers have to set their flags and masks first. The result holds the wanted
// inputs that are really open.
DWORD Engine::UpdateInputs() {
    std::lock_guard devices(devicesMutex_);
    DWORD want = 0;
    {
        std::lock_guard lock(mutex_);
        want = (echo_ ? echoInputs_ : 0) | (recording_ ? recordMask_ : 0);
    }
    DWORD open = 0;
    for (size_t i = 0; i < inputs_.size(); ++i) {
        InputDevice& input = *inputs_[i];
        const int device = static_cast<int>(i);
        if (Has(want, device)) {
            if (!input.IsOpen())
                input.Open([this, device](std::uint32_t word) {
                    // Runs when the device delivers a message and takes mutex_ itself, which is
                    // why Open is called without it.
                    std::lock_guard lock(mutex_);
                    HandleInputLocked(device, word, false);
                });
            if (input.IsOpen()) open |= 1u << device;
        } else if (input.IsOpen()) {
            input.Close();
        }
    }
    return open;
}

void Engine::ReplaceDevices(std::vector<std::unique_ptr<OutputDevice>> outputs,
                            std::vector<std::unique_ptr<InputDevice>> inputs) {
    std::lock_guard devices(devicesMutex_);
    {
        std::lock_guard lock(mutex_);
        // After the swap the parameters hold the old devices, which are closed below and destroyed
        // on return. Their notes are forgotten, because port numbers now mean other devices.
        outputs_.swap(outputs);
        inputs_.swap(inputs);
        sounding_.clear();
        clickSounding_ = false;
    }
    // The old devices close outside the lock: their threads may be waiting for it.
    for (auto& input : inputs) input->Close();
    for (auto& output : outputs) output->Close();
}

// ---- Buffers

Buffer* Engine::FindLocked(LY5BUFFER buffer) const { return FindLocked(Token(buffer)); }

Buffer* Engine::FindLocked(std::uintptr_t token) const {
    // Zero stands for "no buffer chosen"; FreeBuffer puts it into output_ and input_.
    if (token == 0) return nullptr;
    auto it = buffers_.find(token);
    return it == buffers_.end() ? nullptr : it->second.get();
}

LY5BUFFER Engine::AllocBuffer(int size) {
    if (size <= 0 || size > kMaxBufferSize) return nullptr;
    std::lock_guard lock(mutex_);
    // Handles only count upwards, so a freed one is not given out again and cannot reach a newer
    // buffer.
    nextBuffer_ += 0x10;
    buffers_.emplace(nextBuffer_, std::make_unique<Buffer>(static_cast<size_t>(size)));
    return reinterpret_cast<LY5BUFFER>(nextBuffer_);
}

int Engine::ClearBuffer(LY5BUFFER buffer) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    if (!b) return 0;
    b->Clear();
    if (Token(buffer) == output_) {
        // Emptied on purpose: no refill request until something is put again.
        lowPosted_ = true;
        endPosted_ = true;
        NotifyLocked();
    }
    return 1;
}

int Engine::FreeBuffer(LY5BUFFER buffer) {
    std::lock_guard lock(mutex_);
    auto it = buffers_.find(Token(buffer));
    if (it == buffers_.end()) return 0;
    // Playing can go on without a buffer: lookups give null, while tempo changes and clicks still
    // run.
    if (Token(buffer) == output_) output_ = 0;
    if (Token(buffer) == input_) input_ = 0;
    buffers_.erase(it);
    NotifyLocked();
    return 1;
}

int Engine::IsFull(LY5BUFFER buffer) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    // An unknown handle counts as full here and as empty in IsEmpty, so loops that fill or drain a
    // buffer come to an end.
    return !b || b->Full() ? 1 : 0;
}

int Engine::IsEmpty(LY5BUFFER buffer) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    return !b || b->count == 0 ? 1 : 0;
}

// Returns 0 for a null event, an unknown handle or a full buffer, and stores nothing in those
// cases.
int Engine::Put(LY5BUFFER buffer, const ly5TimerEvent* event) {
    if (!event) return 0;
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    if (!b) return 0;
    const bool wasEmpty = b->count == 0;
    if (!b->Put(*event)) return 0;
    if (Token(buffer) == output_) {
        endPosted_ = false;
        // The low notice is armed again only above a quarter full; otherwise a refill in small
        // steps would bring a new request at once.
        if (b->count > b->ring.size() / 4) lowPosted_ = false;
        // Later records wait behind the head; only a new head changes what falls due next.
        if (wasEmpty) NotifyLocked();
    }
    return 1;
}

int Engine::Get(LY5BUFFER buffer, ly5TimerEvent* event) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    return b && b->Take(event) ? 1 : 0;
}

int Engine::GetLastPut(LY5BUFFER buffer, ly5TimerEvent* event) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    if (!b || !b->hasLastPut) return 0;
    if (event) *event = b->lastPut;
    return 1;
}

DWORD Engine::LastPutTime(LY5BUFFER buffer) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    // Zero also stands for "nothing put yet"; GetLastPut can tell that apart from a record at tick
    // 0.
    return b && b->hasLastPut ? b->lastPut.time : 0;
}

DWORD Engine::NextTime(LY5BUFFER buffer) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    // The value for an empty buffer is also what a record at tick -1 would give.
    return b && b->count > 0 ? b->Head().time : 0xFFFFFFFFu;
}

int Engine::SetDirection(LY5BUFFER buffer, int direction) {
    std::lock_guard lock(mutex_);
    return SetDirectionLocked(FindLocked(buffer), direction);
}

int Engine::GetDirection(LY5BUFFER buffer) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    return b ? b->direction : 0;
}

int Engine::ChangeDirection(int direction) {
    std::lock_guard lock(mutex_);
    return SetDirectionLocked(FindLocked(output_), direction);
}

// Returns the direction that was set before, or 0 for an unknown buffer. The records are not
// reordered; the direction chooses which message is sent and which way RunFrozenLocked compares.
int Engine::SetDirectionLocked(Buffer* b, int direction) {
    if (!b) return 0;
    const int previous = b->direction;
    // Zero counts as forward.
    b->direction = direction < 0 ? -1 : 1;
    NotifyLocked();
    return previous;
}

int Engine::SetPending(LY5BUFFER buffer, PendingKind kind, int pending) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    if (!b) return 0;
    bool& flag = b->Pending(kind);
    const bool previous = flag;
    flag = pending != 0;
    // A report held back while the flag was set may go now.
    if (!flag) NotifyLocked();
    return previous ? 1 : 0;
}

int Engine::IsPending(LY5BUFFER buffer, PendingKind kind) {
    std::lock_guard lock(mutex_);
    Buffer* b = FindLocked(buffer);
    return b && b->Pending(kind) ? 1 : 0;
}

// ---- Timer and recording

int Engine::StartTimer(bool run, int mode, int barMs, int beatMs, int startTick, HWND window,
                       LY5BUFFER output, int options, DWORD portMask) {
    // Works in two locked stages with the port opening between them, because OpenPorts takes
    // devicesMutex_ first and mutex_ after it.
    int clickPort = 0;
    {
        std::lock_guard lock(mutex_);
        if (!FindLocked(output)) return 0;
        clickPort = metronome_.port;
    }
    const bool clicks = (options & (LY5_OPTION_PRIMARY_CLICK | LY5_OPTION_SECONDARY_CLICK)) != 0;
    // The metronome's port is opened as well when clicks are on: port 3 adds bit value 8.
    OpenPorts(portMask | (clicks && clickPort >= 0 && clickPort < 32 ? 1u << clickPort : 0));

    std::lock_guard lock(mutex_);
    // Looked up again, as the buffer may have been freed while the ports were opening.
    Buffer* out = FindLocked(output);
    if (!out) return 0;
    const Nanos now = NowLocked();
    // Must come before playMask_ is replaced, since it resets the ports of the playing that ends
    // here.
    if (state_ != ClockState::Stopped) SilenceLocked(-1, -1, now);
    output_ = Token(output);
    if (window) window_ = window;
    options_ = options;
    playMask_ = portMask;
    soundEnabled_ = true;
    unreported_ = false;
    lowPosted_ = false;
    endPosted_ = false;
    periodDue_ = false;
    out->pendingPeriod = false;
    out->pendingTaken = false;
    // Tempo changes asked for at or before the start are in force from it.
    while (!tempoAt_.empty() && tempoAt_.begin()->first <= startTick) {
        usPerQuarter_ = tempoAt_.begin()->second;
        tempoAt_.erase(tempoAt_.begin());
    }
    // The metronome's beat and bar from the lengths in milliseconds, until a time signature comes.
    if (beatMs > 0) {
        // Adding half the divisor rounds to the nearest tick: 500 ms at 500,000 us and 480 per
        // quarter gives 480. The tempo changes above have to be applied first, as this uses the
        // tempo in force.
        beatTicks_ = std::max<std::int64_t>(
            1, (static_cast<std::int64_t>(beatMs) * 1000 * ticksPerQuarter_ + usPerQuarter_ / 2) /
                   usPerQuarter_);
        // Rounded to whole beats: a 2000 ms bar of 500 ms beats gives (2000 + 250) / 500 = 4.
        // Without a bar length, 4 is taken.
        beatsPerBar_ = barMs > 0 ? std::max(1, (barMs + beatMs / 2) / beatMs) : 4;
    } else {
        beatTicks_ = ticksPerQuarter_;
        beatsPerBar_ = 4;
    }
    // The grid starts at tick 0 and not at startTick, so playing from the middle of a bar keeps
    // the right beats accented.
    gridTick_ = 0;
    clickSounding_ = false;
    frozenTick_ = startTick;
    if (run) {
        StartClockLocked(startTick, now);
    } else {
        state_ = ClockState::Frozen;
        ResetClicksLocked(startTick);
    }
    (void)mode;
    NotifyLocked();
    return 1;
}

// Silences even when already stopped, and reports whether there was anything to stop. Records in
// the buffer stay; cookies not yet reported and tempo changes still waiting are dropped.
int Engine::StopTimer() {
    std::lock_guard lock(mutex_);
    const bool was = state_ != ClockState::Stopped;
    SilenceLocked(-1, -1, NowLocked());
    state_ = ClockState::Stopped;
    unreported_ = false;
    periodDue_ = false;
    tempoAt_.clear();
    NotifyLocked();
    return was ? 1 : 0;
}

int Engine::GoToTime(int tick, HWND window, LY5BUFFER output) {
    std::lock_guard lock(mutex_);
    if (window) window_ = window;
    // Window and buffer are taken over even when the clock is stopped and the call returns 0; an
    // unknown buffer leaves the old one in place.
    if (FindLocked(output)) output_ = Token(output);
    if (state_ == ClockState::Stopped) return 0;
    if (state_ == ClockState::Running) {
        AnchorLocked(tick, NowLocked());
        tempoAt_.clear();
        ResetClicksLocked(tick);
    } else {
        frozenTick_ = tick;
    }
    periodDue_ = true;
    NotifyLocked();
    return 1;
}

int Engine::StartRecord(int mode, HWND window, LY5BUFFER output, LY5BUFFER input, int startTick, int stopTick,
                        int synchroStart, DWORD inputMask) {
    {
        std::lock_guard lock(mutex_);
        Buffer* in = FindLocked(input);
        if (!in) return 0;
        const Nanos now = NowLocked();
        if (window) window_ = window;
        if (FindLocked(output)) output_ = Token(output);
        input_ = Token(input);
        in->pendingInput = false;
        recording_ = true;
        recordMask_ = inputMask;
        stopTick_ = stopTick;
        soundEnabled_ = true;
        // Mode 1 records against a running clock, which with synchroStart waits for the first
        // recordable message.
        if (mode == 1 && synchroStart) {
            state_ = ClockState::WaitingForInput;
            frozenTick_ = startTick;
        } else if (mode == 1) {
            StartClockLocked(startTick, now);
        } else {
            // Step time: the clock stands still.
            state_ = ClockState::Frozen;
            frozenTick_ = startTick;
        }
        NotifyLocked();
    }
    // Called after mutex_ is released because it takes devicesMutex_ first. It reads recording_
    // and recordMask_, so they have to be set by now.
    UpdateInputs();
    return 1;
}

int Engine::StopRecord() {
    bool was = false;
    {
        std::lock_guard lock(mutex_);
        was = recording_;
        recording_ = false;
        recordMask_ = 0;
        // A wait for input ends with the recording; a running clock goes on.
        if (state_ == ClockState::WaitingForInput) state_ = ClockState::Frozen;
    }
    UpdateInputs();
    return was ? 1 : 0;
}

// ---- Devices and messages

int Engine::EnableSound(DWORD portMask) {
    // A port that fails to open makes the result 0, but sound is still enabled for the whole mask.
    const bool all = OpenPorts(portMask);
    std::lock_guard lock(mutex_);
    playMask_ |= portMask;
    soundEnabled_ = true;
    // Levels are stored per port even without a usable device, so they are handed to the devices
    // here.
    for (int port = 0; port < 32; ++port)
        if (Has(portMask, port)) ApplyLevelsLocked(port);
    return all ? 1 : 0;
}

int Engine::DisableSound() {
    std::lock_guard lock(mutex_);
    // Has to come before playMask_ is cleared, which tells it which ports to reset.
    SilenceLocked(-1, -1, NowLocked());
    soundEnabled_ = false;
    playMask_ = 0;
    return 1;
}

int Engine::StartEcho(DWORD inputMask, DWORD portMask) {
    {
        std::lock_guard lock(mutex_);
        echo_ = true;
        echoInputs_ = inputMask;
        echoPorts_ = portMask;
    }
    // The ports open only for an input that is there: without one, thru has nothing to play
    // (and the software synth is not loaded for it).
    const DWORD open = UpdateInputs();
    // Masked again because the result may also hold inputs that are open only for recording.
    if ((open & inputMask) != 0) {
        OpenPorts(portMask);
        return 1;
    }
    std::lock_guard lock(mutex_);
    echo_ = false;
    return 0;
}

int Engine::StopEcho() {
    bool was = false;
    {
        std::lock_guard lock(mutex_);
        was = echo_;
        echo_ = false;
    }
    UpdateInputs();
    return was ? 1 : 0;
}

// Takes either an engine command or a MIDI message, told apart by the top byte. The second
// argument is a tick for the tempo command and a port mask for messages without a port of their
// own. For example, 0x02643C90 plays key 60 at velocity 100 on port 2.
int Engine::MidiMessage(DWORD word, DWORD portMaskOrTick) {
    const DWORD command = word >> 24;
    if (command >= LY5CMD_FIRST) {
        // Ports the command names for later output open now, outside the lock.
        if (command == LY5CMD_THRU_TARGET && ((word >> 16) & 0x7F) < 32)
            OpenPorts(1u << ((word >> 16) & 0x7F));
        if (command == LY5CMD_METRONOME_PORT && ((word >> 8) & 0xFFFF) < 32)
            OpenPorts(1u << ((word >> 8) & 0xFFFF));
        std::lock_guard lock(mutex_);
        // A tempo for a tick already passed takes effect at once; a later one waits in tempoAt_.
        const std::int64_t at = command == LY5CMD_TEMPO ? static_cast<std::int32_t>(portMaskOrTick) : -1;
        CommandLocked(word, at, false, NowLocked());
        NotifyLocked();
        return 1;
    }
    // A port in the top byte chooses it; otherwise the mask (the mapper without one).
    const DWORD mask =
        command != 0 ? (command < 32 ? 1u << command : 0) : (portMaskOrTick ? portMaskOrTick : 1u);
    if (mask == 0 || ShortMessageLength(word) == 0) return 0;
    // Ports open on first use, and before mutex_ is taken, to keep the lock order.
    OpenPorts(mask);
    std::lock_guard lock(mutex_);
    const Nanos now = NowLocked();
    for (int port = 0; port < 32; ++port)
        if (Has(mask, port)) SendShortLocked(port, word & 0xFFFFFF, false, now);
    return 1;
}

int Engine::StartNote(DWORD word, DWORD portMask) {
    if ((word & 0xF0) != 0x90) return 0;
    return MidiMessage(word, portMask);
}

int Engine::StopNote(DWORD word, DWORD portMask) {
    // Keeps port, channel and key and drops the velocity: 0x02643C91 becomes 0x02003C81. It then
    // takes the usual way through sounding_, so the key that was really sent is ended.
    return MidiMessage((word & 0xFF000000) | 0x80 | (word & 0x0F) | (word & 0x7F00), portMask);
}

// ---- Test control

int Engine::UseVirtualClock(bool on) {
    std::lock_guard lock(mutex_);
    // Anchors hold times of the clock in use, so it can be changed only while stopped.
    if (state_ != ClockState::Stopped) return 0;
    virtual_ = on;
    virtualNow_ = 0;
    virtualTarget_ = 0;
    NotifyLocked();
    return 1;
}

// Blocks until the scheduler has worked through everything due up to the new target. It does
// nothing without the virtual clock.
void Engine::AdvanceClock(std::int64_t microseconds) {
    std::unique_lock lock(mutex_);
    if (!virtual_ || quit_) return;
    // Starts from the larger of the two, so calls that overlap add up; negative amounts count as
    // zero.
    virtualTarget_ = std::max(virtualTarget_, virtualNow_) + std::max<std::int64_t>(microseconds, 0) * 1000;
    NotifyLocked();
    idleCv_.wait(lock, [&] { return quit_ || !virtual_ || (idle_ && virtualNow_ >= virtualTarget_); });
}

std::int64_t Engine::ClockNowUs() {
    std::lock_guard lock(mutex_);
    return NowLocked() / 1000;
}

// With neither count above zero the real devices are listed; otherwise fakes are made, at most 32
// of each to match the 32-bit masks. Refused while playing, recording or echoing.
int Engine::UseFakeDevices(int outputs, int inputs) {
    {
        std::lock_guard lock(mutex_);
        if (state_ != ClockState::Stopped || recording_ || echo_) return 0;
    }
    std::vector<std::unique_ptr<OutputDevice>> outs;
    std::vector<std::unique_ptr<InputDevice>> ins;
    if (outputs <= 0 && inputs <= 0) {
        // The synth goes in first because the mapper, port 0, plays on the first device.
        if (auto synth = CreateSynthDevice()) outs.push_back(std::move(synth));
        ListMidiSystemDevices(outs, ins);
    } else {
        for (int i = 0; i < std::min(outputs, 32); ++i)
            outs.push_back(std::make_unique<FakeOutput>("Test Output " + std::to_string(i)));
        for (int i = 0; i < std::min(inputs, 32); ++i)
            ins.push_back(std::make_unique<FakeInput>("Test Input " + std::to_string(i)));
    }
    ReplaceDevices(std::move(outs), std::move(ins));
    return 1;
}

int Engine::TakeSent(int device, ly5SentMessage* out, int max) {
    std::lock_guard devices(devicesMutex_);
    if (device < 0 || static_cast<size_t>(device) >= outputs_.size() || !out || max <= 0) return 0;
    // Only fake outputs keep a log to read; a real device gives 0.
    auto* fake = dynamic_cast<FakeOutput*>(outputs_[device].get());
    if (!fake) return 0;
    const std::vector<FakeOutput::Sent> sent = fake->Take(static_cast<size_t>(max));
    for (size_t i = 0; i < sent.size(); ++i) out[i] = {sent[i].dueUs, sent[i].timeUs, sent[i].word};
    return static_cast<int>(sent.size());
}

int Engine::InjectInput(int device, DWORD word) {
    std::lock_guard devices(devicesMutex_);
    if (device < 0 || static_cast<size_t>(device) >= inputs_.size()) return 0;
    auto* fake = dynamic_cast<FakeInput*>(inputs_[device].get());
    // mutex_ is not held here, because the callback set by UpdateInputs takes it.
    return fake && fake->Inject(word) ? 1 : 0;
}

int Engine::DeviceCount(bool outputs) {
    std::lock_guard devices(devicesMutex_);
    return static_cast<int>(outputs ? outputs_.size() : inputs_.size());
}

int Engine::DeviceName(bool outputs, int device, char* buffer, int size) {
    std::lock_guard devices(devicesMutex_);
    const size_t count = outputs ? outputs_.size() : inputs_.size();
    if (device < 0 || static_cast<size_t>(device) >= count || !buffer || size <= 0) return 0;
    const std::string& name = outputs ? outputs_[device]->Name() : inputs_[device]->Name();
    // One byte is kept for the terminator, so a longer name is cut to size - 1 bytes.
    const size_t n = std::min(name.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return 1;
}

namespace {

// Takes from HELD the device named NAME, or null when none is.
template <class Device>
std::unique_ptr<Device> TakeNamed(std::vector<std::unique_ptr<Device>>& held, const std::string& name) {
    // Moving the device out leaves null in its slot, so of two devices with the same name each is
    // matched once.
    for (auto& device : held)
        if (device && device->Name() == name) return std::move(device);
    return nullptr;
}

// The new list: the devices outside the MIDI system first, as they were, then the MIDI system's
// ports in LISTED's order, each the device already held under its name when there is one. What
// is left in HELD is no longer listed.
template <class Device>
std::vector<std::unique_ptr<Device>> MergeListed(std::vector<std::unique_ptr<Device>>& held,
                                                 std::vector<std::unique_ptr<Device>>& listed) {
    // If the synth, A and B are held and B and C are listed, the result is synth, B, C, and A
    // stays behind in held. A kept device is the same object, so it remains open if it was.
    std::vector<std::unique_ptr<Device>> merged;
    for (auto& device : held)
        if (device && !device->InMidiSystem()) merged.push_back(std::move(device));
    for (auto& fresh : listed) {
        std::unique_ptr<Device> kept = TakeNamed(held, fresh->Name());
        merged.push_back(kept ? std::move(kept) : std::move(fresh));
    }
    return merged;
}

}  // namespace

int Engine::RescanDevices() {
    {
        std::lock_guard lock(mutex_);
        if (state_ != ClockState::Stopped || recording_ || echo_) return 0;
    }
    {
        std::lock_guard devices(devicesMutex_);
        // Fake devices are left alone, and this counts as success.
        if (FakeDevicesLocked()) return 1;
    }
    std::vector<std::unique_ptr<OutputDevice>> listedOutputs;
    std::vector<std::unique_ptr<InputDevice>> listedInputs;
    ListMidiSystemDevices(listedOutputs, listedInputs);
    std::vector<std::unique_ptr<OutputDevice>> goneOutputs;
    std::vector<std::unique_ptr<InputDevice>> goneInputs;
    {
        std::lock_guard devices(devicesMutex_);
        std::vector<std::unique_ptr<OutputDevice>> outputs = MergeListed(outputs_, listedOutputs);
        std::vector<std::unique_ptr<InputDevice>> inputs = MergeListed(inputs_, listedInputs);
        std::lock_guard lock(mutex_);
        outputs_.swap(outputs);
        inputs_.swap(inputs);
        // The vectors hold the former lists now: empty slots where devices were kept, and the
        // devices no longer listed.
        goneOutputs = std::move(outputs);
        goneInputs = std::move(inputs);
        sounding_.clear();
        clickSounding_ = false;
    }
    // The ports gone from the list close outside the lock: their threads may be waiting for it.
    for (auto& input : goneInputs)
        if (input) input->Close();
    for (auto& output : goneOutputs)
        if (output) output->Close();
    return 1;
}

// Needs devicesMutex_ held, not mutex_ as the other Locked methods do.
bool Engine::FakeDevicesLocked() const {
    for (const auto& device : outputs_)
        if (dynamic_cast<const FakeOutput*>(device.get())) return true;
    for (const auto& device : inputs_)
        if (dynamic_cast<const FakeInput*>(device.get())) return true;
    return false;
}

// No frames means "stop the sound". With fake devices nothing is heard, and the call is only
// counted for TakeSounds. devicesMutex_ is released before Play, which may wait for the sound to
// end.
int Engine::PlaySound(const float* frames, int count, int rate, bool wait) {
    if (!frames || count <= 0) {
        sound_.Stop();
        return 1;
    }
    if (rate <= 0) return 0;
    {
        std::lock_guard devices(devicesMutex_);
        if (FakeDevicesLocked()) {
            ++soundsTaken_;
            lastSoundFrames_ = count;
            lastSoundRate_ = rate;
            return 1;
        }
    }
    // Each frame is two floats, so 2 * count values are copied, and the caller's array is not
    // needed afterwards.
    return sound_.Play(std::vector<float>(frames, frames + 2 * static_cast<std::size_t>(count)), rate, wait)
               ? 1
               : 0;
}

int Engine::TakeSounds(int* frames, int* rate) {
    std::lock_guard devices(devicesMutex_);
    if (frames) *frames = lastSoundFrames_;
    if (rate) *rate = lastSoundRate_;
    // The count restarts with each call, while the last length and rate stay readable.
    return std::exchange(soundsTaken_, 0);
}

// The pointer leads to a list inside the engine that the next call rewrites, so callers should
// copy what they want to keep.
const ly5DeviceList* Engine::Devices() {
    std::lock_guard devices(devicesMutex_);
    ly5DeviceList& list = deviceList_;
    // Clearing first also ends the names: copyName copies at most one byte less than the field and
    // writes no terminator itself.
    list = {};
    auto copyName = [](const std::string& name, char(&out)[LY5_DEVICE_NAME_SIZE]) {
        std::memcpy(out, name.data(), std::min<size_t>(name.size(), LY5_DEVICE_NAME_SIZE - 1));
    };
    list.OutputCount = static_cast<int>(std::min<size_t>(outputs_.size(), LY5_MAX_DEVICES));
    for (int i = 0; i < list.OutputCount; ++i) {
        const OutputDevice* device = outputs_[static_cast<size_t>(i)].get();
        ly5DeviceCaps& caps = list.Outputs[i];
        copyName(device->Name(), caps.name);
        caps.channelMask = 0xFFFF;
        if (IsSynthDevice(device)) {
            // The synth has levels of its own (commands 0x83-0x85).
            caps.technology = LY5_TECH_SOFTWARE_SYNTH;
            caps.voices = kSynthPolyphony;
            caps.notes = kSynthPolyphony;
            caps.support = LY5_SUPPORT_VOLUME | LY5_SUPPORT_LR_VOLUME;
        } else {
            caps.technology = LY5_TECH_MIDIPORT;
        }
    }
    list.InputCount = static_cast<int>(std::min<size_t>(inputs_.size(), LY5_MAX_DEVICES));
    for (int i = 0; i < list.InputCount; ++i)
        copyName(inputs_[static_cast<size_t>(i)]->Name(), list.Inputs[i].name);
    return &list;
}

// Both mutexes are held, so neither the device list nor the clock can change during the switch.
// The first synth in the list is used, and without one the result is 0.
int Engine::RenderSynthToFile(const char* path, int tailMs) {
    std::lock_guard devices(devicesMutex_);
    std::lock_guard lock(mutex_);
    for (auto& device : outputs_)
        if (IsSynthDevice(device.get()))
            return SynthRenderToFile(device.get(), path ? path : "", NowLocked(), tailMs) ? 1 : 0;
    return 0;
}

}  // namespace ly5
