// The software synth device: FluidSynth with a General MIDI SoundFont from the system, played
// through an audio device, or rendered into a WAV file along the library's clock.
#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ly5timer/devices.h"

// The OpenMP runtime FluidSynth loads a SoundFont's samples with, when it was built with one.
extern "C" void omp_set_num_threads(int) __attribute__((weak));

namespace ly5 {
namespace {

constexpr int kSampleRate = 44100;
constexpr int kBlockFrames = 512;

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The General MIDI SoundFont to use: the system's default, else a known one; "" when none.
std::string FindSoundFont() {
    const char* candidates[] = {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf3/default-GM.sf3",
        "/usr/share/soundfonts/default.sf2",
    };
    for (const char* path : candidates)
        if (IsFile(path)) return path;
    return {};
}

void QuietFluid(int, const char*, void*) {}

// How long the synth waits after no sound system could be opened before it asks again: the
// messages that open it come in bursts (an opened document sets up every instrument).
constexpr auto kDriverRetryDelay = std::chrono::seconds(2);

}  // namespace

void QuietFluidSynth() {
    for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
        fluid_set_log_function(level, &QuietFluid, nullptr);
}

std::vector<const char*> AudioDrivers() {
    std::vector<const char*> drivers;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (std::getenv("PULSE_SERVER") || (runtime && IsFile(std::string(runtime) + "/pulse/native")))
        drivers.push_back("pulseaudio");
    if (JackServerRuns()) drivers.push_back("jack");
    if (IsDirectory("/dev/snd")) drivers.push_back("alsa");
    return drivers;
}

namespace {

void PutLe(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// A 16-bit stereo WAV file written block by block; the sizes are filled in when it finishes.
class WavWriter {
public:
    bool Open(const std::string& path) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) return false;
        frames_ = 0;
        std::vector<unsigned char> header = Header(0);
        return std::fwrite(header.data(), 1, header.size(), file_) == header.size();
    }
    bool IsOpen() const { return file_ != nullptr; }
    void Write(const float* left, const float* right, int frames) {
        if (!file_) return;
        std::vector<std::int16_t> samples(static_cast<size_t>(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            samples[2 * i] = ToSample(left[i]);
            samples[2 * i + 1] = ToSample(right[i]);
        }
        std::fwrite(samples.data(), sizeof(std::int16_t), samples.size(), file_);
        frames_ += frames;
    }
    void Finish() {
        if (!file_) return;
        std::vector<unsigned char> header = Header(static_cast<std::uint32_t>(frames_ * 4));
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(header.data(), 1, header.size(), file_);
        std::fclose(file_);
        file_ = nullptr;
    }
    ~WavWriter() { Finish(); }

private:
    static std::int16_t ToSample(float x) {
        const float v = std::clamp(x, -1.0f, 1.0f) * 32767.0f;
        return static_cast<std::int16_t>(v < 0 ? v - 0.5f : v + 0.5f);
    }
    static std::vector<unsigned char> Header(std::uint32_t dataBytes) {
        std::vector<unsigned char> h;
        for (char c : std::string("RIFF")) h.push_back(static_cast<unsigned char>(c));
        PutLe(h, 36 + dataBytes, 4);
        for (char c : std::string("WAVEfmt ")) h.push_back(static_cast<unsigned char>(c));
        PutLe(h, 16, 4);
        PutLe(h, 1, 2);  // PCM
        PutLe(h, 2, 2);  // channels
        PutLe(h, kSampleRate, 4);
        PutLe(h, kSampleRate * 4, 4);
        PutLe(h, 4, 2);
        PutLe(h, 16, 2);
        for (char c : std::string("data")) h.push_back(static_cast<unsigned char>(c));
        PutLe(h, dataBytes, 4);
        return h;
    }

    std::FILE* file_ = nullptr;
    std::int64_t frames_ = 0;
};

// The synth is made when the device first opens; its SoundFont then loads on a thread of its
// own, so that opening returns at once. What is sent before the SoundFont is in waits and is
// played, in order, as soon as it is.
class SynthDevice : public OutputDevice {
public:
    explicit SynthDevice(std::string soundFont)
        : OutputDevice("Lyrano Software Synth"), soundFont_(std::move(soundFont)) {}
    ~SynthDevice() override {
        Close();
        if (loader_.joinable()) loader_.join();
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    void Send(std::uint32_t word, Nanos due, Nanos) override {
        if (!synth_) return;
        if (!loaded_.load(std::memory_order_acquire)) {
            std::lock_guard lock(loadMutex_);
            if (!loaded_.load(std::memory_order_relaxed)) {
                waiting_.push_back(word);
                return;
            }
        }
        AdvanceTo(due);
        Play(word);
    }

    void SetLevels(float left, float right) override {
        left_.store(left);
        right_.store(right);
    }

    void AdvanceTo(Nanos now) override {
        if (!wav_.IsOpen() || !synth_) return;
        const std::int64_t target = (now - fileStart_) * kSampleRate / 1000000000;
        RenderFrames(target - fileFrames_);
    }

    bool RenderToFile(const std::string& path, Nanos now, int tailMs) {
        if (path.empty()) {
            if (!wav_.IsOpen()) return false;
            AdvanceTo(now);
            RenderFrames(static_cast<std::int64_t>(std::max(tailMs, 0)) * kSampleRate / 1000);
            wav_.Finish();
            Close();
            return true;
        }
        Close();
        if (wav_.IsOpen()) wav_.Finish();
        if (!wav_.Open(path)) return false;
        fileStart_ = now;
        fileFrames_ = 0;
        if (Open()) return true;
        wav_.Finish();
        return false;
    }

protected:
    bool DoOpen() override {
        if (!synth_ && !CreateSynth()) return false;
        if (wav_.IsOpen()) {
            // A file is rendered along the clock: the SoundFont is in before the first frame.
            LoadSoundFont();
            if (loader_.joinable()) loader_.join();
            return soundFontOk_;
        }
        const auto now = std::chrono::steady_clock::now();
        if (driverFailedAt_ && now - *driverFailedAt_ < kDriverRetryDelay) return false;
        driver_ = CreateDriver();
        if (!driver_) {
            driverFailedAt_ = now;
            return false;
        }
        driverFailedAt_.reset();
        LoadSoundFont();
        return true;
    }
    void DoClose() override {
        if (driver_) delete_fluid_audio_driver(driver_);
        driver_ = nullptr;
        if (!synth_) return;
        std::lock_guard lock(loadMutex_);
        if (loaded_.load(std::memory_order_relaxed)) {
            fluid_synth_all_sounds_off(synth_, -1);
        } else {
            // Notes waiting for the SoundFont would sound later without their end.
            std::erase_if(waiting_, [](std::uint32_t word) {
                const std::uint32_t kind = word & 0xF0;
                return kind == 0x80 || kind == 0x90 || kind == 0xA0;
            });
        }
    }

private:
    void Play(std::uint32_t word) {
        const int status = word & 0xFF, ch = status & 0x0F;
        const int d1 = (word >> 8) & 0x7F, d2 = (word >> 16) & 0x7F;
        switch (status & 0xF0) {
            case 0x80:
                fluid_synth_noteoff(synth_, ch, d1);
                break;
            case 0x90:
                if (d2 > 0)
                    fluid_synth_noteon(synth_, ch, d1, d2);
                else
                    fluid_synth_noteoff(synth_, ch, d1);
                break;
            case 0xA0:
                fluid_synth_key_pressure(synth_, ch, d1, d2);
                break;
            case 0xB0:
                fluid_synth_cc(synth_, ch, d1, d2);
                break;
            case 0xC0:
                fluid_synth_program_change(synth_, ch, d1);
                break;
            case 0xD0:
                fluid_synth_channel_pressure(synth_, ch, d1);
                break;
            case 0xE0:
                fluid_synth_pitch_bend(synth_, ch, d1 | (d2 << 7));
                break;
            default:
                if (status == 0xFF) fluid_synth_system_reset(synth_);
                break;
        }
    }

    bool CreateSynth() {
        QuietFluidSynth();
        settings_ = new_fluid_settings();
        if (!settings_) return false;
        fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
        fluid_settings_setnum(settings_, "synth.gain", 1.0);
        fluid_settings_setint(settings_, "synth.lock-memory", 0);
        fluid_settings_setint(settings_, "synth.cpu-cores", 1);
        fluid_settings_setint(settings_, "audio.period-size", 256);
        fluid_settings_setint(settings_, "audio.periods", 2);
        fluid_settings_setint(settings_, "audio.jack.autoconnect", 1);
        synth_ = new_fluid_synth(settings_);
        if (synth_) return true;
        delete_fluid_settings(settings_);
        settings_ = nullptr;
        return false;
    }

    // Starts loading the SoundFont, once; then plays what waited for it. A SoundFont that
    // cannot be loaded leaves the synth silent.
    void LoadSoundFont() {
        if (loader_.joinable() || loaded_.load(std::memory_order_acquire)) return;
        loader_ = std::thread([this] {
            // Its idle helpers would spin on every core while one thread does the job as fast.
            if (&omp_set_num_threads) omp_set_num_threads(1);
            soundFontOk_ = fluid_synth_sfload(synth_, soundFont_.c_str(), 1) != FLUID_FAILED;
            std::lock_guard lock(loadMutex_);
            if (soundFontOk_)
                for (std::uint32_t word : waiting_) Play(word);
            waiting_.clear();
            loaded_.store(true, std::memory_order_release);
        });
    }

    // An audio driver on the first sound system that is there: PulseAudio (or PipeWire's
    // server for it), a running JACK server, ALSA devices.
    fluid_audio_driver_t* CreateDriver() {
        for (const char* name : AudioDrivers()) {
            fluid_settings_setstr(settings_, "audio.driver", name);
            if (fluid_audio_driver_t* d = new_fluid_audio_driver2(settings_, &SynthDevice::Render, this))
                return d;
        }
        return nullptr;
    }

    // Renders LEN frames into OUT[0] (left) and OUT[1] (right), effects mixed in, with the levels.
    static int Render(void* self, int len, int nfx, float* fx[], int nout, float* out[]) {
        auto* s = static_cast<SynthDevice*>(self);
        if (nout < 2) return FLUID_FAILED;
        int rc;
        if (nfx == 0) {
            float* mix[4] = {out[0], out[1], out[0], out[1]};
            rc = fluid_synth_process(s->synth_, len, 4, mix, nout, out);
        } else {
            rc = fluid_synth_process(s->synth_, len, nfx, fx, nout, out);
        }
        const float left = s->left_.load(), right = s->right_.load();
        for (int i = 0; i < len; ++i) {
            out[0][i] *= left;
            out[1][i] *= right;
        }
        return rc;
    }

    void RenderFrames(std::int64_t frames) {
        std::vector<float> left(kBlockFrames), right(kBlockFrames);
        while (frames > 0) {
            const int n = static_cast<int>(std::min<std::int64_t>(frames, kBlockFrames));
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            float* out[2] = {left.data(), right.data()};
            Render(this, n, 0, nullptr, 2, out);
            wav_.Write(left.data(), right.data(), n);
            fileFrames_ += n;
            frames -= n;
        }
    }

    std::string soundFont_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_audio_driver_t* driver_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> driverFailedAt_;
    std::thread loader_;
    std::mutex loadMutex_;
    std::vector<std::uint32_t> waiting_;  // sent before the SoundFont was in
    std::atomic<bool> loaded_{false};
    bool soundFontOk_ = false;  // written by the loader before loaded_
    std::atomic<float> left_{1.0f}, right_{1.0f};
    WavWriter wav_;
    Nanos fileStart_ = 0;
    std::int64_t fileFrames_ = 0;
};

}  // namespace

std::unique_ptr<OutputDevice> CreateSynthDevice() {
    std::string soundFont = FindSoundFont();
    if (soundFont.empty()) return nullptr;
    return std::make_unique<SynthDevice>(std::move(soundFont));
}

bool IsSynthDevice(const OutputDevice* device) { return dynamic_cast<const SynthDevice*>(device) != nullptr; }

bool SynthRenderToFile(OutputDevice* synth, const std::string& path, Nanos now, int tailMs) {
    auto* s = dynamic_cast<SynthDevice*>(synth);
    return s && s->RenderToFile(path, now, tailMs);
}

}  // namespace ly5
