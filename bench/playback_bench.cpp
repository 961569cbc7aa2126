// Playing the 38,400-note score through the timer library on the real clock with a fake output
// device: the time from Play to the first note sent, the onset error of the notes played (sent
// time minus due time) and the processor time of the program's thread while it feeds the
// library.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/linked_big_score.h"
#include "midi/model/midi.h"
#include "platform/messages.h"
#include "platform/threads.h"
#include "tests/performance/playback_rig.h"

namespace {

// The score linked to its MIDI document, and the playback window with the library on a fake
// device on the real clock; made once.
struct Rig : bigscore::LinkedBigScore {
    Rig() {
        if (!playback.Load(1, 0, false)) return;
        test = playback.test;
        grid->doc.midi = &midi;
        midi.SetScore(&grid->score);
    }
    // Notes sent to the fake device since the last call: (due, sent) in microseconds.
    void TakeNotes(std::vector<ly5SentMessage>& notes) {
        std::vector<ly5SentMessage> sent(4096);
        for (int n; (n = test->TakeSent(0, sent.data(), static_cast<int>(sent.size()))) > 0;)
            for (int i = 0; i < n; ++i)
                if ((sent[i].message & 0xF0) == 0x90 && (sent[i].message & 0xFF0000) != 0)
                    notes.push_back(sent[i]);
    }
    void StopAndDrain() {
        midi.Stop();
        ly::PumpMessages();
        std::vector<ly5SentMessage> ignored;
        TakeNotes(ignored);
    }

    playtest::PlaybackRig playback;
    const ly5TestControl* test = nullptr;
    CMidi midi;
};

Rig& GetRig() {
    static Rig* rig = new Rig();
    return *rig;
}

double ThreadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double At(std::vector<double>& values, double q) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

// Play, then the messages are pumped until the first note goes out.
void BM_PlayToFirstSound(benchmark::State& state) {
    Rig& rig = GetRig();
    if (!rig.test) {
        state.SkipWithError("the timer library or its test control is missing");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        rig.StopAndDrain();
        const std::int64_t start = rig.test->ClockNow();
        rig.midi.Play();
        std::vector<ly5SentMessage> notes;
        for (int wait = 0; notes.empty() && wait < 5000; ++wait) {
            ly::PumpMessages();
            rig.TakeNotes(notes);
            if (notes.empty()) Sleep(1);
        }
        if (notes.empty()) {
            state.SkipWithError("no note was sent");
            break;
        }
        ms.push_back(static_cast<double>(notes.front().timeUs - start) / 1000.0);
    }
    rig.StopAndDrain();
    if (ms.empty()) return;
    state.counters["first_sound_ms_p50"] = At(ms, 0.5);
    state.counters["first_sound_ms_max"] = ms.back();
}
BENCHMARK(BM_PlayToFirstSound)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Twenty seconds of playing: each note's sent time minus its due time, and the processor time of
// this thread (the refills, reports and highlights) against the time played.
void BM_PlayingOnsetsAndFeeding(benchmark::State& state) {
    Rig& rig = GetRig();
    if (!rig.test) {
        state.SkipWithError("the timer library or its test control is missing");
        return;
    }
    std::vector<double> errorsMs;
    double cpuPercent = 0;
    for (auto _ : state) {
        rig.StopAndDrain();
        std::vector<ly5SentMessage> notes;
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuSeconds();
        rig.midi.Play();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            ly::PumpMessages();
            rig.TakeNotes(notes);
            Sleep(1);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpuPercent = 100.0 * (ThreadCpuSeconds() - cpu) / wall;
        for (const ly5SentMessage& n : notes)
            errorsMs.push_back(static_cast<double>(n.timeUs - n.dueUs) / 1000.0);
    }
    rig.StopAndDrain();
    if (errorsMs.size() < 500) {
        state.SkipWithError("too few notes were played");
        return;
    }
    state.counters["notes"] = static_cast<double>(errorsMs.size());
    state.counters["onset_ms_p50"] = At(errorsMs, 0.5);
    state.counters["onset_ms_p99"] = At(errorsMs, 0.99);
    state.counters["onset_ms_max"] = errorsMs.back();
    state.counters["feeding_cpu_percent"] = cpuPercent;
}
BENCHMARK(BM_PlayingOnsetsAndFeeding)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
