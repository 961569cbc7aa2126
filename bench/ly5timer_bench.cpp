// Emission jitter of the timer library on the real clock: 10,000 records at 1,000 a second,
// the program refilling on the library's requests; sent time minus due time per record. The
// argument is the buffer's size in records: 4096 is refilled during the run, 16384 holds every
// record from the start (the program's thread then only answers the reports).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "midi/performance/command_words.h"
#include "midi/performance/midi_library.h"
#include "platform/messages.h"
#include "platform/threads.h"
#include "tests/performance/playback_rig.h"

namespace {

// Only collects what the library posts. The benchmark loop acts on the messages after pumping
// them, so refilling happens there and not inside the window procedure.
class Window : public ly::MessageTarget {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        got.push_back({message, lParam});
        return 0;
    }
    struct Message {
        UINT message;
        LPARAM lParam;
    };
    std::vector<Message> got;
};

// Queues the records, starts the timer, then alternates between answering messages and collecting
// sent events until the last record is reported. The percentiles are worked out after the library
// is freed.
void BM_TimerEmissionJitter(benchmark::State& state) {
    const int bufferSize = static_cast<int>(state.range(0));
    constexpr DWORD kRecords = 10000;
    Window window;
    if (!LoadMidiLibrary(window.GetSafeHwnd())) {
        state.SkipWithError("the timer library cannot be loaded");
        return;
    }
    const ly5TestControl* test = playtest::LoadedTestControl();
    if (!test || !test->UseFakeDevices(1, 0)) {
        state.SkipWithError("the timer library has no test control");
        FreeMidiLibrary();
        return;
    }
    std::vector<double> jitterUs;
    for (auto _ : state) {
        // A tick is a millisecond: 1000 ticks a quarter at 1,000,000 microseconds a quarter.
        timerlib::MidiMessage(TimeBaseCommand(1000), 0);
        timerlib::MidiMessage(TempoCommand(1000000), 0xFFFFFFFF);
        LY5BUFFER buffer = timerlib::AllocCircularBuffer(bufferSize);
        DWORD next = 0;
        // Keeps its place in next between calls, so each refill goes on where the last one stopped
        // at a full buffer. With 16384 records of room the first call can queue all 10,000, and
        // later calls add nothing.
        auto fill = [&] {
            while (next < kRecords && !timerlib::IsBufFull(buffer)) {
                const DWORD key = 40 + next % 40;
                // Packs status, key and velocity from the low byte upwards: record 0 is 0x01502890
                // (note-on, key 40, velocity 80) and record 1 is 0x01002980.
                const DWORD word =
                    next % 2 == 0 ? (1u << 24 | 80u << 16 | key << 8 | 0x90) : (1u << 24 | key << 8 | 0x80);
                const ly5TimerEvent record{next, word, 0, next + 1, 0};
                timerlib::PutEvent(buffer, &record);
                ++next;
            }
        };
        // Filled before the start, so that the timer has records due from its first tick.
        fill();
        timerlib::EnableSound(0x2);
        timerlib::StartTimer(1, 4000, 1000, -1, 0, window.GetSafeHwnd(), buffer, 0, 0x2);
        DWORD reported = 0;
        std::vector<ly5SentMessage> sent(4096);
        while (reported < kRecords) {
            ly::PumpMessages();
            for (const Window::Message& m : window.got) {
                if (m.message == WM_ENDOFDATA) fill();
                if (m.message == WM_TAKENEVENT) {
                    reported = static_cast<DWORD>(m.lParam);
                    timerlib::SetPending_WM_TAKENEVENT(buffer, 0);
                }
                if (m.message == WM_PERIOD) timerlib::SetPending_WM_PERIOD(buffer, 0);
            }
            // Handled messages must go, or the next pass would answer them again and take an old
            // count for the current one.
            window.got.clear();
            // Drains in batches of up to 4,096 until nothing is left. It runs after the reports
            // are read, so the pass that sees the final count still collects events before the
            // loop ends. Only note-ons and note-offs enter the statistics.
            for (int n; (n = test->TakeSent(0, sent.data(), static_cast<int>(sent.size()))) > 0;)
                for (int i = 0; i < n; ++i)
                    if ((sent[i].message & 0xF0) == 0x90 || (sent[i].message & 0xF0) == 0x80)
                        jitterUs.push_back(static_cast<double>(sent[i].timeUs - sent[i].dueUs));
            Sleep(1);
        }
        // The timer is stopped before its buffer is freed, since it works from that buffer while
        // running.
        timerlib::StopTimer();
        timerlib::DisableSound();
        timerlib::FreeCircularBuffer(buffer);
    }
    FreeMidiLibrary();
    if (jitterUs.size() < kRecords) {
        state.SkipWithError("not every record was sent");
        return;
    }
    // Cuts surplus samples in order of arrival, before sorting; cutting afterwards would drop the
    // largest values.
    jitterUs.resize(kRecords);
    std::sort(jitterUs.begin(), jitterUs.end());
    auto at = [&](double q) {
        // With 10,000 samples, 0.50 reads index 5,000 and 0.99 index 9,900. The minimum keeps a q
        // of 1 on the last element.
        return jitterUs[std::min(jitterUs.size() - 1, static_cast<size_t>(q * jitterUs.size()))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["p99.9_us"] = at(0.999);
    state.counters["max_us"] = jitterUs.back();
    state.counters["min_us"] = jitterUs.front();
}
BENCHMARK(BM_TimerEmissionJitter)
    ->Arg(4096)
    ->Arg(16384)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
