/*
 * Plays one sound at a time through FluidSynth's audio drivers, which pull the samples from
 * Render. Play and Stop only leave a request under mutex_ and raise requested_; the thread in Run,
 * started by the first Play, takes the newest request, opens a driver for it and closes it when
 * the sound ends or a newer request comes. finished_ then tells a waiting Play that its sound is
 * over. Run touches playing_ and position_ only while no driver exists, so Render reads them
 * without the lock.
 */
#include "platform/ly5timer/sound_output.h"

#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <utility>

#include "platform/ly5timer/devices.h"

namespace ly5 {
namespace {

// The rate asked of the audio output; a sound of another rate is resampled to what it gives.
constexpr double kOutputRate = 44100.0;
// How often the thread looks whether the sound has ended.
constexpr auto kPoll = std::chrono::milliseconds(20);

}  // namespace

SoundOutput::~SoundOutput() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        changed_.notify_all();
    }
    // Joined without the lock, since Run needs the mutex to see quit_ and leave.
    if (thread_.joinable()) thread_.join();
}

bool SoundOutput::Play(std::vector<float> frames, int rate, bool wait) {
    if (frames.size() < 2 || rate <= 0 || AudioDrivers().empty()) return false;
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread(&SoundOutput::Run, this);
    pending_ = std::move(frames);
    pendingRate_ = rate;
    const std::uint64_t request = ++requested_;
    changed_.notify_all();
    // The test is >= because requests can be skipped: if 4 replaces 3 before the thread looks,
    // finished_ goes from 2 to 4.
    if (wait) changed_.wait(lock, [&] { return quit_ || finished_ >= request; });
    return true;
}

void SoundOutput::Stop() {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    // An empty request opens no driver; it just ends the sound that is playing.
    pending_.clear();
    ++requested_;
    changed_.notify_all();
}

void SoundOutput::Run() {
    QuietFluidSynth();
    std::unique_lock lock(mutex_);
    std::uint64_t served = 0;
    while (true) {
        changed_.wait(lock, [&] { return quit_ || served != requested_; });
        if (quit_) break;
        served = requested_;
        std::vector<float> frames = std::move(pending_);
        pending_.clear();
        const double rate = pendingRate_;
        lock.unlock();
        fluid_settings_t* settings = frames.empty() ? nullptr : new_fluid_settings();
        fluid_audio_driver_t* driver = nullptr;
        if (settings) {
            fluid_settings_setnum(settings, "synth.sample-rate", kOutputRate);
            fluid_settings_setint(settings, "audio.period-size", 256);
            fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
            playing_ = std::move(frames);
            position_ = 0.0;
            done_ = false;
            // Source frames per output frame: a 22050 Hz sound gives 0.5, so each frame spans two
            // output frames.
            step_ = rate / kOutputRate;
            for (const char* name : AudioDrivers()) {
                fluid_settings_setstr(settings, "audio.driver", name);
                driver = new_fluid_audio_driver2(settings, &SoundOutput::Render, this);
                if (driver) break;
            }
            // A JACK output runs at its server's rate.
            double actual = kOutputRate;
            if (driver && fluid_settings_getnum(settings, "synth.sample-rate", &actual) == FLUID_OK &&
                actual > 0)
                step_ = rate / actual;
        }
        // Polls because Render only sets done_ and does not notify. Without a driver the request
        // counts as finished at once.
        lock.lock();
        while (driver && !quit_ && served == requested_ && !done_) changed_.wait_for(lock, kPoll);
        lock.unlock();
        // The driver goes first: it ends the calls to Render, which reads playing_.
        if (driver) delete_fluid_audio_driver(driver);
        if (settings) delete_fluid_settings(settings);
        playing_.clear();
        lock.lock();
        finished_ = served;
        changed_.notify_all();
    }
}

int SoundOutput::Render(void* self, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto* s = static_cast<SoundOutput*>(self);
    for (int i = 0; i < nfx; ++i)
        if (fx[i]) std::fill(fx[i], fx[i] + len, 0.0f);
    const std::vector<float>& f = s->playing_;
    const std::size_t count = f.size() / 2;
    const double step = s->step_.load();
    double position = s->position_;
    for (int i = 0; i < len; ++i) {
        float left = 0.0f, right = 0.0f;
        const auto k = static_cast<std::size_t>(position);
        if (k < count) {
            // The last frame is blended with itself, so nothing is read past the end. At position
            // 2.25, left is f[4] * 0.75 + f[6] * 0.25.
            const std::size_t next = k + 1 < count ? k + 1 : k;
            const auto t = static_cast<float>(position - double(k));
            left = f[2 * k] * (1.0f - t) + f[2 * next] * t;
            right = f[2 * k + 1] * (1.0f - t) + f[2 * next + 1] * t;
            position += step;
        }
        if (nout >= 2) {
            out[0][i] = left;
            out[1][i] = right;
            for (int o = 2; o < nout; ++o) out[o][i] = 0.0f;
        } else if (nout == 1) {
            out[0][i] = (left + right) / 2;
        }
    }
    s->position_ = position;
    if (static_cast<std::size_t>(position) >= count) s->done_ = true;
    return FLUID_OK;
}

}  // namespace ly5
