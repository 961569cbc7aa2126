/*
 * Binds the playback window to the timer library on a virtual clock with fake devices, then steps
 * that clock and collects what was sent; Load must succeed before Run or Sent, which call through
 * its test control.
 */
#include "tests/performance/playback_rig.h"

#include <gtest/gtest.h>

#include "midi/performance/midi_library.h"
#include "platform/dynlib.h"
#include "platform/messages.h"

namespace playtest {

bool PlaybackRig::Load(int outputs, int inputs) {
    window = std::make_unique<CMidiPlayback>();
    if (!window->LoadMidiLibrary()) {
        ADD_FAILURE() << "the timer library did not load: " << ly::GetLastLibraryError();
        return false;
    }
    auto control = reinterpret_cast<PFN_ly5TimerTestControl>(
        GetProcAddress(GetMidiLibraryModule(), "ly5TimerTestControl"));
    test = control ? control() : nullptr;
    if (!test || test->UseVirtualClock(1) != 1 || test->UseFakeDevices(outputs, inputs) != 1) {
        ADD_FAILURE() << "the timer library's test control is missing";
        return false;
    }
    // Created after the switch to fake devices, since it is meant to manage those.
    ports = std::make_unique<CMidiPortManager>();
    return true;
}

PlaybackRig::~PlaybackRig() {
    if (window) window->Stop();
    // Delivers messages already posted while the window still exists to take them.
    ly::PumpMessages();
    window.reset();
    ports.reset();
    FreeMidiLibrary();
    ly::PumpMessages();
}

void PlaybackRig::Run(int ms, int stepMs) {
    // Whole steps only, so the time rounds up: 12 ms in steps of 5 advances 15.
    for (int t = 0; t < ms; t += stepMs) {
        test->AdvanceClock(static_cast<std::int64_t>(stepMs) * 1000);
        ly::PumpMessages();
    }
}

std::vector<ly5SentMessage> PlaybackRig::Sent(int device) {
    // Room for 65536 messages per call, then cut to the number taken.
    std::vector<ly5SentMessage> all(65536);
    const int n = test->TakeSent(device, all.data(), static_cast<int>(all.size()));
    all.resize(static_cast<std::size_t>(n));
    return all;
}

}  // namespace playtest
