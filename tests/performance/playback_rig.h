#pragma once
// The program's playback on the real timer library: the library bound by the program with the
// playback window as its target, with fake devices, and a port manager over those devices, in a
// profile of its own. Tests run it on the library's virtual clock; messages the library posts
// reach the window when Run pumps them. Benchmarks use it on the real clock.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "midi/performance/ports.h"
#include "platform/dynlib.h"
#include "platform/ly5timer/ly5timer.h"
#include "platform/messages.h"
#include "platform/profile.h"

namespace playtest {

// The test control of the timer library the program has loaded (after LoadMidiLibrary); null
// when the library has none.
inline const ly5TestControl* LoadedTestControl() {
    auto control = reinterpret_cast<PFN_ly5TimerTestControl>(
        GetProcAddress(GetMidiLibraryModule(), "ly5TimerTestControl"));
    return control ? control() : nullptr;
}

class PlaybackRig {
public:
    // OUTPUTS fake output and INPUTS fake input devices (0, 0: the real devices), on the virtual
    // clock unless VIRTUALCLOCK is false; false, with the reason in ERROR, when the library or its
    // test control is missing.
    bool Load(int outputs = 1, int inputs = 1, bool virtualClock = true) {
        window = std::make_unique<CMidiPlayback>();
        if (!window->LoadMidiLibrary()) {
            error = "the timer library did not load: " + ly::GetLastLibraryError();
            return false;
        }
        test = LoadedTestControl();
        if (!test || (virtualClock && test->UseVirtualClock(1) != 1) ||
            test->UseFakeDevices(outputs, inputs) != 1) {
            error = "the timer library's test control is missing";
            test = nullptr;
            return false;
        }
        ports = std::make_unique<CMidiPortManager>();
        return true;
    }
    ~PlaybackRig() {
        if (window) window->Stop();
        ly::PumpMessages();
        window.reset();
        ports.reset();
        FreeMidiLibrary();
        ly::PumpMessages();
    }

    // Moves the virtual clock on by MS milliseconds in steps of STEPMS, pumping the posted
    // messages after each step (so that reports and refills are handled as they come).
    void Run(int ms, int stepMs = 5) {
        for (int t = 0; t < ms; t += stepMs) {
            test->AdvanceClock(static_cast<std::int64_t>(stepMs) * 1000);
            ly::PumpMessages();
        }
    }
    // Messages fake output DEVICE was sent since the last call.
    std::vector<ly5SentMessage> Sent(int device) {
        std::vector<ly5SentMessage> all(65536);
        const int n = test->TakeSent(device, all.data(), static_cast<int>(all.size()));
        all.resize(static_cast<std::size_t>(n));
        return all;
    }

    const ly5TestControl* test = nullptr;
    std::unique_ptr<CMidiPlayback> window;
    std::unique_ptr<CMidiPortManager> ports;
    std::string error;

private:
    ly::ScopedMemoryProfile profile_;
};

}  // namespace playtest
