// The software synth device: FluidSynth with a General MIDI SoundFont from the system, played
// through an audio device, or rendered into a WAV file along the library's clock.
#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ly5timer/devices.h"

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

class SynthDevice : public OutputDevice {
public:
    explicit SynthDevice(std::string soundFont)
        : OutputDevice("Lyrano Software Synth"), soundFont_(std::move(soundFont)) {}
    ~SynthDevice() override {
        Close();
        if (synth_) delete_fluid_synth(synth_);
        if (settings_) delete_fluid_settings(settings_);
    }

    void Send(std::uint32_t word, Nanos due, Nanos) override {
        if (!synth_) return;
        AdvanceTo(due);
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
        if (wav_.IsOpen()) return true;
        driver_ = CreateDriver();
        return driver_ != nullptr;
    }
    void DoClose() override {
        if (driver_) delete_fluid_audio_driver(driver_);
        driver_ = nullptr;
        if (synth_) fluid_synth_all_sounds_off(synth_, -1);
    }

private:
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
        if (synth_ && fluid_synth_sfload(synth_, soundFont_.c_str(), 1) != FLUID_FAILED) return true;
        if (synth_) delete_fluid_synth(synth_);
        delete_fluid_settings(settings_);
        synth_ = nullptr;
        settings_ = nullptr;
        return false;
    }

    // An audio driver on the first sound system that is there.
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
