// The port manager with the real timer library on a machine without MIDI ports: the mapper is
// chosen, it plays on the software synth, and the synth sounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "midi/performance/midi_library.h"
#include "midi/performance/ports.h"
#include "platform/dynlib.h"
#include "platform/messages.h"
#include "platform/mididevices.h"
#include "platform/profile.h"
#include "tests/performance/playback_rig.h"
#include "tests/support/test_support.h"

namespace ports_synth_test {

// The largest sample of a 16-bit WAV file between FROM and TO seconds (44-byte header, stereo
// 44100 Hz).
int Loudest(const std::filesystem::path& path, double from, double to) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stereo frame takes four bytes, and the cast drops to whole frames before the
    // multiplication, so the offset stays on a frame boundary: 0.45 s is frame 19845, byte 44 +
    // 79380 = 79424.
    const std::size_t first = 44 + 4 * static_cast<std::size_t>(from * 44100);
    // Cut to the file's size, so a short or missing file reads no further than its bytes. With no
    // samples in the span the result is 0.
    const std::size_t last = std::min(bytes.size(), 44 + 4 * static_cast<std::size_t>(to * 44100));
    int loudest = 0;
    for (std::size_t i = first; i + 1 < last; i += 2) {
        // Samples are stored low byte first. Each byte goes through uint8_t because a signed char
        // would extend its sign over the high byte: 0x18 0xFC must give 0xFC18, which is -1000.
        const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                      static_cast<std::uint8_t>(bytes[i + 1]) << 8);
        loudest = std::max(loudest, std::abs(int(sample)));
    }
    return loudest;
}

struct LoadedLibrary {
    ly::MessageTarget window;
    const ly5TestControl* test = nullptr;
    bool Load() {
        if (!LoadMidiLibrary(window.GetSafeHwnd())) return false;
        test = playtest::LoadedTestControl();
        return test != nullptr;
    }
    // The body runs before the members are destroyed, so the window still exists while the
    // messages left for it are pumped.
    ~LoadedLibrary() {
        FreeMidiLibrary();
        ly::PumpMessages();
    }
};

TEST(PortsWithTheTimerLibrary, WithoutMidiPortsTheMapperIsChosenAndTheSoftwareSynthPlays) {
    ly::ScopedMemoryProfile profile;  // nothing chosen before
    LoadedLibrary library;
    ASSERT_TRUE(library.Load()) << ly::GetLastLibraryError();
    const UINT devices = midiOutGetNumDevs();
    if (devices == 0) GTEST_SKIP() << "no General MIDI SoundFont is installed";
    MIDIOUTCAPSA caps{};
    ASSERT_EQ(midiOutGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    if (devices > 1 || caps.wTechnology != MOD_SWSYNTH) GTEST_SKIP() << "this machine has MIDI ports";
    EXPECT_EQ(caps.dwSupport & MIDICAPS_LRVOLUME, MIDICAPS_LRVOLUME);

    CMidiPortManager ports;
    // Port 0 is the mapper and device 0 becomes port 1, so a port number is one above the device
    // id.
    ASSERT_EQ(ports.GetOutputPortCount(), 2);
    EXPECT_EQ(ports.GetOutputPorts()[0].GetName(), "MIDI Mapper");
    EXPECT_EQ(ports.GetOutputPorts()[1].GetName(), caps.szPname);
    EXPECT_EQ(ports.GetOutputMask(), 0x1u);
    EXPECT_EQ(ports.GetFirstSelectedPort(), 0);

    // C, E and G for half a second each from 0.5 s on, at a quarter of 500000 microseconds.
    ASSERT_EQ(library.test->UseVirtualClock(1), 1);
    const std::filesystem::path path = lytest::OutputDir() / "ports-mapper-synth.wav";
    // A file left by an earlier run must not satisfy the loudness checks below.
    std::filesystem::remove(path);
    ASSERT_EQ(library.test->SynthRenderToFile(path.string().c_str(), 0), 1);
    timerlib::MidiMessage(static_cast<DWORD>(LY5CMD_TIME_BASE) << 24 | 120u << 10, ports.GetOutputMask());
    // A quarter has 120 ticks and lasts 500000 microseconds, so 120 ticks are half a second.
    timerlib::MidiMessage(static_cast<DWORD>(LY5CMD_TEMPO) << 24 | 500000u, 0xFFFFFFFF);
    LY5BUFFER out = timerlib::AllocCircularBuffer(64);
    ASSERT_NE(out, nullptr);
    const int port = ports.GetFirstSelectedPort();
    for (int i = 0; i < 3; ++i) {
        // The keys are 60, 64 and 68 - 1 = 67.
        const DWORD key = 60 + 4 * DWORD(i) - (i == 2 ? 1 : 0);
        const DWORD on = 0x90 | key << 8 | 100u << 16 | DWORD(port) << 24;
        // The starts fall on ticks 120, 240 and 360 (0.5, 1.0 and 1.5 s). Each stop goes in before
        // the next start, which has the same tick, so the records stay in time order.
        const ly5TimerEvent start{DWORD(120 + 120 * i), on, 0, 0, 0};
        // The mask clears the velocity and bit 0x10 of the status but keeps the key and the port:
        // 0x00643C90 becomes 0x00003C80.
        const ly5TimerEvent stop{DWORD(240 + 120 * i), on & 0xFF00FFEF, 0, 0, 0};
        ASSERT_EQ(timerlib::PutEvent(out, &start), 1);
        ASSERT_EQ(timerlib::PutEvent(out, &stop), 1);
    }
    ports.ResendPortLevels();
    ASSERT_EQ(timerlib::EnableSound(ports.GetOutputMask()), 1);
    ASSERT_EQ(timerlib::StartTimer(1, 2000, 500, -1, 0, library.window.GetSafeHwnd(), out, 0,
                                   ports.GetOutputMask()),
              1);
    // The last note stops on tick 480, at 2.0 s, so 2.5 s of virtual time takes in every record.
    library.test->AdvanceClock(2'500'000);
    timerlib::StopTimer();
    timerlib::DisableSound();
    ASSERT_EQ(library.test->SynthRenderToFile(nullptr, 500), 1);
    // The timer was started on this buffer, so it is released only after StopTimer.
    timerlib::FreeCircularBuffer(out);

    EXPECT_LT(Loudest(path, 0.0, 0.45), 30) << "sound before the first note";
    // The span keeps 50 ms inside the notes, which sound from 0.5 to 2.0 s.
    EXPECT_GT(Loudest(path, 0.55, 1.95), 1000) << "the notes are not heard";
    std::cout << "the mapper on the software synth: " << path.string() << std::endl;
}

}  // namespace ports_synth_test
