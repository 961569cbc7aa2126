#pragma once
// Sounds (the program's chimes) played through the audio output the software synth uses, one at
// a time on a thread of their own: a new sound takes the place of one still playing.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace ly5 {

class SoundOutput {
public:
    SoundOutput() = default;
    // Stops the sound and ends the thread.
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Plays FRAMES (left and right sample of each frame, -1..1) at RATE frames a second in place
    // of any sound playing; with WAIT returns once it has played. False, and nothing plays, when
    // the machine has no sound system.
    bool Play(std::vector<float> frames, int rate, bool wait);
    void Stop();

private:
    void Run();
    // The audio driver's callback: LEN frames into OUT, the sound resampled to the output's rate.
    static int Render(void* self, int len, int nfx, float* fx[], int nout, float* out[]);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    bool quit_ = false;
    // Each Play or Stop is a request; the thread serves the latest and reports it finished.
    std::uint64_t requested_ = 0;
    std::uint64_t finished_ = 0;
    std::vector<float> pending_;
    int pendingRate_ = 0;

    // Read by the audio callback while the driver runs (set before it starts).
    std::vector<float> playing_;
    double position_ = 0.0;
    std::atomic<double> step_{1.0};
    std::atomic<bool> done_{false};
};

}  // namespace ly5
