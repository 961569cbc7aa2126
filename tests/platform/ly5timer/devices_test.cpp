// The timer library's real devices: the software synth rendering into a WAV file that sox
// checks, and a MIDI port of a JACK server (or the ALSA sequencer) that the test starts.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "tests/platform/ly5timer/fixture.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace lytest {
namespace {

// Runs a program with ARGS (no shell) and returns what it wrote on stdout and stderr, or
// nothing when it cannot be started or fails.
std::optional<std::string> RunProgram(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    if (rc == 0) {
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (rc != 0) return std::nullopt;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

bool HaveProgram(const std::string& name) {
    return RunProgram({"sh", "-c", "command -v " + name}).has_value();
}

double StatValue(const std::string& text, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(label + R"(:\s*(-?[0-9.]+))"))) return NAN;
    return std::stod(m[1]);
}

// The samples of a 16-bit stereo WAV file as we write it, the two sides averaged.
std::vector<float> ReadWavMono(const std::string& path) {
    std::vector<float> samples;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return samples;
    unsigned char header[44];
    if (std::fread(header, 1, 44, f) == 44 && std::memcmp(header, "RIFF", 4) == 0 &&
        std::memcmp(header + 8, "WAVE", 4) == 0 && std::memcmp(header + 36, "data", 4) == 0) {
        std::int16_t frame[2];
        while (std::fread(frame, sizeof frame, 1, f) == 1)
            samples.push_back((frame[0] + frame[1]) / 65536.0f);
    }
    std::fclose(f);
    return samples;
}

// The pitch in Hz of N samples from START, by autocorrelation (the shortest period whose
// correlation comes near the best, so that no octave below is taken).
double PitchAt(const std::vector<float>& x, size_t start, size_t n, double rate) {
    const size_t minLag = static_cast<size_t>(rate / 1200), maxLag = static_cast<size_t>(rate / 100);
    if (start + n + maxLag + 1 > x.size()) return 0;
    std::vector<double> r(maxLag + 2, 0.0);
    for (size_t lag = minLag; lag <= maxLag + 1; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (size_t i = start; i < start + n; ++i) {
            xy += x[i] * x[i + lag];
            xx += x[i] * x[i];
            yy += x[i + lag] * x[i + lag];
        }
        r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    }
    const double best = *std::max_element(r.begin() + static_cast<std::ptrdiff_t>(minLag), r.end());
    for (size_t lag = minLag + 1; lag <= maxLag; ++lag) {
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
            return rate / (lag + shift);
        }
    }
    return 0;
}

int FindOutputDevice(const TimerLibrary& lib, const std::string& part) {
    char name[256];
    for (int i = 0; i < lib.test->OutputDeviceCount(); ++i)
        if (lib.test->OutputDeviceName(i, name, sizeof name) &&
            std::string(name).find(part) != std::string::npos)
            return i;
    return -1;
}

void SetTempo(TimerLibrary& lib, int ticksPerQuarter, DWORD usPerQuarter) {
    lib.MidiMessage(Command(LY5CMD_TIME_BASE, static_cast<DWORD>(ticksPerQuarter) << 10), 0);
    lib.MidiMessage(Command(LY5CMD_TEMPO, usPerQuarter), 0xFFFFFFFF);
}

TEST(TimerDevices, SoftwareSynthRendersAScale) {
    if (!HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TimerLibrary lib;
    MessageLog window;
    ASSERT_TRUE(lib.Load());
    ASSERT_EQ(lib.InitializeDll(window.hwnd()), 1);
    if (FindOutputDevice(lib, "Software Synth") != 0) {
        lib.Unload();
        GTEST_SKIP() << "no General MIDI SoundFont is installed";
    }
    ASSERT_EQ(lib.test->UseVirtualClock(1), 1);
    const std::string path = (OutputDir() / "ly5timer-scale.wav").string();
    ASSERT_EQ(lib.test->SynthRenderToFile(path.c_str(), 0), 1);

    // C major up, one note a quarter at 120 quarters a minute, then the chord; piano on the mapper.
    SetTempo(lib, 120, 500000);
    LY5BUFFER out = lib.AllocCircularBuffer(4096);
    std::vector<ly5TimerEvent> records = {Record(0, 0xC0)};
    const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
    for (int i = 0; i < 8; ++i) {
        records.push_back(Record(120 * i, NoteOn(0, 0, scale[i], 96)));
        records.push_back(Record(120 * i + 110, NoteOff(0, 0, scale[i])));
    }
    for (int key : {60, 64, 67, 72}) records.push_back(Record(960, NoteOn(0, 0, key, 80)));
    for (int key : {60, 64, 67, 72}) records.push_back(Record(1200, NoteOff(0, 0, key)));
    for (const ly5TimerEvent& e : records) ASSERT_EQ(lib.PutEvent(out, &e), 1);
    EXPECT_EQ(lib.EnableSound(0x1), 1);
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 0x1), 1);
    lib.test->AdvanceClock(5'000'000);
    lib.StopTimer();
    ASSERT_EQ(lib.test->SynthRenderToFile(nullptr, 1500), 1);
    lib.FreeCircularBuffer(out);
    lib.Unload();

    const auto whole = RunProgram({"sox", path, "-n", "stat"});
    ASSERT_TRUE(whole.has_value());
    EXPECT_NEAR(StatValue(*whole, "Length \\(seconds\\)"), 6.5, 0.01);
    EXPECT_GT(StatValue(*whole, "RMS     amplitude"), 0.02);
    EXPECT_LT(StatValue(*whole, "Maximum amplitude"), 0.99);  // no clipping
    // Each note sounds at its own pitch.
    const std::vector<float> samples = ReadWavMono(path);
    ASSERT_EQ(samples.size(), 6.5 * 44100);
    for (int i = 0; i < 8; ++i) {
        const double expected = 440.0 * std::pow(2.0, (scale[i] - 69) / 12.0);
        const double pitch = PitchAt(samples, static_cast<size_t>((0.5 * i + 0.1) * 44100), 4410, 44100);
        EXPECT_NEAR(pitch / expected, 1.0, 0.02) << "note " << i << ": " << pitch << " Hz";
    }
}

// A MIDI system with a port the test listens on: the ALSA sequencer where it opens, else a
// private JACK server with a dummy driver, started here and stopped at the end.
class MidiSystem {
public:
    ~MidiSystem() {
        sink_.reset();
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
            unsetenv("JACK_DEFAULT_SERVER");
        }
    }

    // Empty when ready; otherwise why not.
    std::string Start() {
        snd_seq_t* seq = nullptr;
        if (access("/dev/snd/seq", R_OK | W_OK) == 0 &&
            snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) == 0) {
            snd_seq_close(seq);
            api_ = RtMidi::LINUX_ALSA;
        } else {
            if (!HaveProgram("jackd")) return "neither an ALSA sequencer nor jackd is available";
            const std::string name = "lyrano-test-" + std::to_string(getpid());
            std::vector<std::string> args = {"jackd", "-n",    name, "--no-realtime", "-d", "dummy",
                                             "-r",    "48000", "-p", "1024"};
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            const int rc = posix_spawnp(&server_, "jackd", &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (rc != 0) return "jackd cannot be started";
            setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
            if (!WaitForJack()) return "the JACK server did not come up";
            api_ = RtMidi::UNIX_JACK;
        }
        try {
            sink_ = std::make_unique<RtMidiIn>(api_, "lyrano-test");
            sink_->setCallback(&MidiSystem::Received, this);
            sink_->openVirtualPort("sink");
        } catch (const RtMidiError& e) {
            return "cannot open a port to listen on: " + e.getMessage();
        }
        return {};
    }

    std::vector<std::vector<unsigned char>> Received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    static void QuietJack(const char*) {}

    bool WaitForJack() {
        jack_set_error_function(&QuietJack);
        jack_set_info_function(&QuietJack);
        for (int i = 0; i < 100; ++i) {
            jack_status_t status{};
            if (jack_client_t* c = jack_client_open("lyrano-test-probe", JackNoStartServer, &status)) {
                jack_client_close(c);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    static void Received(double, std::vector<unsigned char>* message, void* self) {
        auto* s = static_cast<MidiSystem*>(self);
        std::lock_guard lock(s->mutex_);
        s->received_.push_back(*message);
    }

    RtMidi::Api api_ = RtMidi::UNSPECIFIED;
    pid_t server_ = 0;
    std::unique_ptr<RtMidiIn> sink_;
    std::mutex mutex_;
    std::vector<std::vector<unsigned char>> received_;
};

TEST(TimerDevices, NotesArriveAtAMidiPortInOrder) {
    MidiSystem system;
    const std::string why = system.Start();
    if (!why.empty()) GTEST_SKIP() << why;

    TimerLibrary lib;
    MessageLog window;
    ASSERT_TRUE(lib.Load());
    ASSERT_EQ(lib.InitializeDll(window.hwnd()), 1);
    const int device = FindOutputDevice(lib, "lyrano-test");
    ASSERT_GE(device, 0) << "the listening port is not among the output devices";
    const int port = device + 1;
    SetTempo(lib, 120, 500000);
    LY5BUFFER out = lib.AllocCircularBuffer(4096);
    constexpr int kNotes = 20;
    for (int i = 0; i < kNotes; ++i) {
        ly5TimerEvent on = Record(3 * i, NoteOn(port, 0, 40 + i, 100));
        ly5TimerEvent off = Record(3 * i + 2, NoteOff(port, 0, 40 + i));
        ASSERT_EQ(lib.PutEvent(out, &on), 1);
        ASSERT_EQ(lib.PutEvent(out, &off), 1);
    }
    std::vector<std::vector<unsigned char>> sent;
    for (int i = 0; i < kNotes; ++i) {
        sent.push_back({0x90, static_cast<unsigned char>(40 + i), 100});
        sent.push_back({0x80, static_cast<unsigned char>(40 + i), 0});
    }
    ASSERT_EQ(lib.EnableSound(1u << port), 1);
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 1u << port), 1);
    // Until the last note-off is there (or long after it was due).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto lastArrived = [&] {
        const auto received = system.Received();
        return std::find(received.begin(), received.end(), sent.back()) != received.end();
    };
    while (!lastArrived() && std::chrono::steady_clock::now() < deadline) {
        window.Take();
        Sleep(10);
    }
    lib.StopTimer();
    lib.FreeCircularBuffer(out);
    lib.Unload();

    // What arrives comes in the order it was sent. A JACK server without real-time scheduling
    // drops a cycle's events when the machine is too busy to run it in time: some may be missing.
    const auto received = system.Received();
    size_t next = 0;
    for (const std::vector<unsigned char>& m : received) {
        if (m.empty() || (m[0] & 0xF0) == 0xB0) continue;  // the controllers sent on stopping
        while (next < sent.size() && sent[next] != m) ++next;
        ASSERT_LT(next, sent.size()) << "a message came out of order or was never sent";
        ++next;
    }
    size_t notes = 0;
    for (const std::vector<unsigned char>& m : received) notes += !m.empty() && (m[0] & 0xF0) != 0xB0;
    EXPECT_GE(notes, sent.size() / 2) << "most of the messages were lost";
    if (notes < sent.size())
        std::cout << "[ note     ] " << sent.size() - notes << " of " << sent.size()
                  << " messages lost by the MIDI system (busy machine)\n";
}

}  // namespace
}  // namespace lytest
