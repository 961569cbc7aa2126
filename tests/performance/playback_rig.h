#pragma once
// The program's playback on the real timer library: the library bound by the program with the
// playback window as its target, running on its virtual clock with fake devices, and a port
// manager over those devices. Messages the library posts reach the window when Run pumps them.
#include <cstdint>
#include <memory>
#include <vector>

#include "midi/performance/playback.h"
#include "midi/performance/ports.h"
#include "platform/ly5timer/ly5timer.h"
#include "platform/profile.h"

namespace playtest {

class PlaybackRig {
public:
    // OUTPUTS fake output and INPUTS fake input devices; false (with the reason added as a
    // failure) when the library or its test control is missing.
    bool Load(int outputs = 1, int inputs = 1);
    ~PlaybackRig();

    // Moves the virtual clock on by MS milliseconds in steps of STEPMS, pumping the posted
    // messages after each step (so that reports and refills are handled as they come).
    void Run(int ms, int stepMs = 5);
    // Messages fake output DEVICE was sent since the last call.
    std::vector<ly5SentMessage> Sent(int device);

    const ly5TestControl* test = nullptr;
    std::unique_ptr<CMidiPlayback> window;
    std::unique_ptr<CMidiPortManager> ports;

private:
    ly::ScopedMemoryProfile profile_;
};

}  // namespace playtest
