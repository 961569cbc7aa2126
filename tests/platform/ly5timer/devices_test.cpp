// The timer library's real devices: the software synth rendering into a WAV file that sox
// checks, and a MIDI port of a JACK server (or the ALSA sequencer) that the test starts.
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "tests/platform/ly5timer/fixture.h"
#include "tests/platform/ly5timer/midi_system.h"
#include "tests/support/test_support.h"

namespace lytest {
namespace {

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

// Loads and starts the library, posting to WINDOW. True when the software synth is its first
// output device; otherwise (no SoundFont installed) the library is unloaded again.
bool StartWithSynth(TimerLibrary& lib, MessageLog& window) {
    if (!lib.Load() || lib.InitializeDll(window.hwnd()) != 1) {
        ADD_FAILURE() << "the timer library does not start";
        return false;
    }
    if (FindOutputDevice(lib, "Software Synth") == 0) return true;
    lib.Unload();
    return false;
}

void SetTempo(TimerLibrary& lib, int ticksPerQuarter, DWORD usPerQuarter) {
    lib.MidiMessage(Command(LY5CMD_TIME_BASE, static_cast<DWORD>(ticksPerQuarter) << 10), 0);
    lib.MidiMessage(Command(LY5CMD_TEMPO, usPerQuarter), 0xFFFFFFFF);
}

TEST(TimerDevices, SoftwareSynthRendersAScale) {
    if (!HaveProgram("sox")) GTEST_SKIP() << "sox is not installed";
    TimerLibrary lib;
    MessageLog window;
    if (!StartWithSynth(lib, window)) GTEST_SKIP() << "no General MIDI SoundFont is installed";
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

    const auto whole = ProgramOutput({"sox", path, "-n", "stat"});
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

// A JACK client that listens to the audio ports of another client and keeps the energy heard.
class JackEar {
public:
    ~JackEar() {
        if (client_) jack_client_close(client_);
    }
    bool Open() {
        client_ = jack_client_open("lyrano-test-ear", JackNoStartServer, nullptr);
        if (!client_) return false;
        for (int i = 0; i < 2; ++i)
            ports_[i] = jack_port_register(client_, i ? "right" : "left", JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsInput, 0);
        jack_set_process_callback(client_, &JackEar::Process, this);
        return ports_[0] && ports_[1] && jack_activate(client_) == 0;
    }
    // Connects the audio outputs of CLIENT to the two inputs; false when it has none.
    bool Listen(const std::string& client) {
        const char** names =
            jack_get_ports(client_, (client + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        if (!names) return false;
        int connected = 0;
        for (int i = 0; names[i] && i < 2; ++i)
            connected += jack_connect(client_, names[i], jack_port_name(ports_[i])) == 0;
        jack_free(names);
        return connected > 0;
    }
    double Energy() const { return energy_.load(); }

private:
    static int Process(jack_nframes_t frames, void* self) {
        auto* ear = static_cast<JackEar*>(self);
        double sum = 0;
        for (jack_port_t* port : ear->ports_) {
            const auto* x = static_cast<const float*>(jack_port_get_buffer(port, frames));
            for (jack_nframes_t i = 0; i < frames; ++i) sum += x[i] * x[i];
        }
        ear->energy_.store(ear->energy_.load() + sum);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* ports_[2] = {};
    std::atomic<double> energy_{0.0};
};

// With a JACK server running, the software synth plays through it. Opening it returns before
// its SoundFont is in: a note sent at once waits for the SoundFont and then sounds.
TEST(TimerDevices, SynthPlaysANoteSentWhileItsSoundFontLoads) {
    MidiSystem system;
    const std::string why = system.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    if (!system.IsJack()) GTEST_SKIP() << "the synth would play through the sound card";
    JackEar ear;
    ASSERT_TRUE(ear.Open());

    TimerLibrary lib;
    MessageLog window;
    if (!StartWithSynth(lib, window)) GTEST_SKIP() << "no General MIDI SoundFont is installed";
    ASSERT_EQ(lib.MidiMessage(0xC0, 0x1), 1);  // piano on the mapper: the synth opens
    ASSERT_EQ(lib.MidiMessage(NoteOn(0, 0, 60, 110), 0x1), 1);
    EXPECT_TRUE(ear.Listen("fluidsynth"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ear.Energy() < 1.0 && std::chrono::steady_clock::now() < deadline) Sleep(10);
    EXPECT_GE(ear.Energy(), 1.0) << "the note was not heard";
    lib.MidiMessage(NoteOff(0, 0, 60), 0x1);
    lib.Unload();
}

TEST(TimerDevices, NotesArriveAtAMidiPortInOrder) {
    MidiSystem system;
    const std::string why = system.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(system.OpenSink("lyrano-test"), "");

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
        const auto received = system.Received("lyrano-test");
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
    const auto received = system.Received("lyrano-test");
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

// Moves the virtual clock on by MS milliseconds in steps of 50, letting the MIDI system deliver
// each step's messages in a cycle of its own.
void Play(TimerLibrary& lib, int ms) {
    for (int t = 0; t < ms; t += 50) {
        lib.test->AdvanceClock(50'000);
        Sleep(25);
    }
}

// The note-ons of KEYS that arrived.
size_t NotesArrived(const std::vector<std::vector<unsigned char>>& received, int firstKey, int lastKey) {
    size_t n = 0;
    for (const std::vector<unsigned char>& m : received)
        n += m.size() == 3 && m[0] == 0x90 && m[1] >= firstKey && m[1] <= lastKey;
    return n;
}

TEST(TimerDevices, APortThatVanishesIsClosedAndReportedOnce) {
    MidiSystem system;
    const std::string why = system.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    // A client name long enough that the port's name has more than 31 bytes.
    const std::string clientA = "lyrano-test-a-with-a-long-client-name", clientB = "lyrano-test-b";
    ASSERT_EQ(system.OpenSink(clientA), "");
    ASSERT_EQ(system.OpenSink(clientB), "");

    TimerLibrary lib;
    MessageLog window;
    ASSERT_TRUE(lib.Load());
    ASSERT_EQ(lib.InitializeDll(window.hwnd()), 1);
    const int a = FindOutputDevice(lib, clientA), b = FindOutputDevice(lib, clientB);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);

    // The device table: names cut to 31 bytes, MIDI system ports without levels.
    auto devices = reinterpret_cast<PFN_ly5TimerDevices>(GetProcAddress(lib.module, "ly5TimerDevices"));
    ASSERT_NE(devices, nullptr);
    const ly5DeviceList* list = devices();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->OutputCount, lib.test->OutputDeviceCount());
    EXPECT_EQ(list->InputCount, lib.test->InputDeviceCount());
    char full[256];
    ASSERT_TRUE(lib.test->OutputDeviceName(a, full, sizeof full));
    ASSERT_GT(std::strlen(full), 31u);
    EXPECT_EQ(std::string(list->Outputs[a].name), std::string(full, 31));
    EXPECT_EQ(list->Outputs[b].technology, LY5_TECH_MIDIPORT);
    EXPECT_EQ(list->Outputs[b].channelMask, 0xFFFF);
    EXPECT_EQ(list->Outputs[b].support, 0u);

    // A note every 12 ticks (50 ms) to both ports, keys 40 to 59.
    ASSERT_EQ(lib.test->UseVirtualClock(1), 1);
    SetTempo(lib, 120, 500000);
    LY5BUFFER out = lib.AllocCircularBuffer(4096);
    const int portA = a + 1, portB = b + 1;
    for (int i = 0; i < 20; ++i)
        for (int port : {portA, portB}) {
            ly5TimerEvent on = Record(12 * i, NoteOn(port, 0, 40 + i, 100));
            ly5TimerEvent off = Record(12 * i + 6, NoteOff(port, 0, 40 + i));
            ASSERT_EQ(lib.PutEvent(out, &on), 1);
            ASSERT_EQ(lib.PutEvent(out, &off), 1);
        }
    const DWORD mask = 1u << portA | 1u << portB;
    ASSERT_EQ(lib.EnableSound(mask), 1);
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 0, mask), 1);

    // Keys 40-49 play on both; B arrives before its port goes.
    Play(lib, 500);
    for (int i = 0; i < 200 && NotesArrived(system.Received(clientB), 40, 49) == 0; ++i) Sleep(10);
    ASSERT_GT(NotesArrived(system.Received(clientB), 40, 49), 0u);
    system.CloseSink(clientB);

    // Reported within a few of the watcher's rounds, and never again.
    std::vector<MessageLog::Message> lost;
    for (int i = 0; i < 500 && lost.empty(); ++i) {
        Sleep(10);
        lost = window.Take(WM_DEVICELOST);
    }
    Sleep(1500);
    for (const MessageLog::Message& m : window.Take(WM_DEVICELOST)) lost.push_back(m);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].wParam, 0u);
    EXPECT_EQ(lost[0].lParam, b);

    // Keys 50-59 still play on A.
    Play(lib, 600);
    for (int i = 0; i < 300 && NotesArrived(system.Received(clientA), 50, 59) < 10; ++i) Sleep(10);
    EXPECT_GE(NotesArrived(system.Received(clientA), 50, 59), 5u) << "A stopped playing";

    const auto before = std::chrono::steady_clock::now();
    lib.StopTimer();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200));
    lib.FreeCircularBuffer(out);
    lib.Unload();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
    EXPECT_TRUE(window.Take(WM_DEVICELOST).empty());
}

TEST(TimerDevices, AnInputThatVanishesIsClosedAndReportedOnce) {
    MidiSystem system;
    const std::string why = system.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(system.OpenSource("lyrano-test-keys"), "");
    TimerLibrary lib;
    MessageLog window;
    ASSERT_TRUE(lib.Load());
    ASSERT_EQ(lib.InitializeDll(window.hwnd()), 1);
    int input = -1;
    char name[256];
    for (int i = 0; i < lib.test->InputDeviceCount(); ++i)
        if (lib.test->InputDeviceName(i, name, sizeof name) &&
            std::string(name).find("lyrano-test-keys") == 0)
            input = i;
    ASSERT_GE(input, 0);
    ASSERT_EQ(lib.StartEcho(1u << input, 0), 1);
    system.CloseSource("lyrano-test-keys");

    std::vector<MessageLog::Message> lost;
    for (int i = 0; i < 500 && lost.empty(); ++i) {
        Sleep(10);
        lost = window.Take(WM_DEVICELOST);
    }
    Sleep(1000);
    for (const MessageLog::Message& m : window.Take(WM_DEVICELOST)) lost.push_back(m);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].wParam, 1u);
    EXPECT_EQ(lost[0].lParam, input);
    lib.StopEcho();
    lib.Unload();
}

// A port that appears after the library listed its devices is offered once the program asks for
// the list again; the ports already listed keep their numbers, a port that went is dropped, and
// nothing is listed again while a timer runs.
TEST(TimerDevices, APortPluggedInLaterIsListedByARescan) {
    MidiSystem system;
    const std::string why = system.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(system.OpenSink("lyrano-test-first"), "");
    TimerLibrary lib;
    MessageLog window;
    ASSERT_TRUE(lib.Load());
    ASSERT_EQ(lib.InitializeDll(window.hwnd()), 1);
    auto rescan =
        reinterpret_cast<PFN_ly5TimerRescanDevices>(GetProcAddress(lib.module, "ly5TimerRescanDevices"));
    ASSERT_NE(rescan, nullptr);
    const int first = FindOutputDevice(lib, "lyrano-test-first");
    ASSERT_GE(first, 0);
    ASSERT_EQ(system.OpenSink("lyrano-test-later"), "");
    EXPECT_LT(FindOutputDevice(lib, "lyrano-test-later"), 0) << "listed before it was asked for";

    LY5BUFFER out = lib.AllocCircularBuffer(4096);
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 0), 1);
    EXPECT_EQ(rescan(), 0);
    EXPECT_LT(FindOutputDevice(lib, "lyrano-test-later"), 0);
    lib.StopTimer();

    ASSERT_EQ(rescan(), 1);
    EXPECT_EQ(FindOutputDevice(lib, "lyrano-test-first"), first);
    EXPECT_GT(FindOutputDevice(lib, "lyrano-test-later"), first);
    system.CloseSink("lyrano-test-first");
    ASSERT_EQ(rescan(), 1);
    EXPECT_LT(FindOutputDevice(lib, "lyrano-test-first"), 0);
    EXPECT_GE(FindOutputDevice(lib, "lyrano-test-later"), 0);
    lib.FreeCircularBuffer(out);
    lib.Unload();
}

}  // namespace
}  // namespace lytest
