#pragma once
// The timer library (tests/support/timer_library.h) and a window that keeps what it posts.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ly5timer/ly5timer.h"
#include "platform/messages.h"
#include "tests/support/timer_library.h"

namespace lytest {

// A window that keeps the messages it receives.
class MessageLog : public ly::MessageTarget {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND hwnd() const { return GetSafeHwnd(); }
    // Pumps the queue, then takes what arrived (of MESSAGE only when given; the rest stays).
    std::vector<Message> Take(UINT message = 0);

private:
    std::vector<Message> got_;
};

// A record.
inline ly5TimerEvent Record(DWORD time, DWORD message, DWORD back = 0, DWORD cookie = 0) {
    return ly5TimerEvent{time, message, back, cookie, 0};
}

// Short messages with a port number in the top byte.
inline DWORD NoteOn(int port, int channel, int key, int velocity) {
    return static_cast<DWORD>(port) << 24 | static_cast<DWORD>(velocity) << 16 |
           static_cast<DWORD>(key) << 8 | 0x90 | static_cast<DWORD>(channel);
}
inline DWORD NoteOff(int port, int channel, int key) {
    return static_cast<DWORD>(port) << 24 | static_cast<DWORD>(key) << 8 | 0x80 | static_cast<DWORD>(channel);
}
inline DWORD Command(DWORD command, DWORD payload) { return command << 24 | (payload & 0xFFFFFF); }

// The library running on the virtual clock with fake devices, posting to a message log.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Messages fake output DEVICE was sent since the last call.
    std::vector<ly5SentMessage> Sent(int device);
    // Sets 120 ticks per quarter at 500000 microseconds per quarter.
    void DefaultTempo();

    TimerLibrary lib;
    MessageLog window;
    LY5BUFFER out = nullptr;
};

}  // namespace lytest
