/*
 * Gives each test the loaded library on a virtual clock with fake devices and a 4096-record output
 * buffer, and collects what the library posts to the window or sends to a device.
 */
#include "tests/platform/ly5timer/fixture.h"

namespace lytest {

LRESULT MessageLog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    got_.push_back({message, wParam, lParam});
    return 0;
}

std::vector<MessageLog::Message> MessageLog::Take(UINT message) {
    ly::PumpMessages();
    std::vector<Message> taken, kept;
    // Message 0 takes everything; both lists keep the order of arrival.
    for (const Message& m : got_) (message == 0 || m.message == message ? taken : kept).push_back(m);
    got_ = std::move(kept);
    return taken;
}

void TimerTest::SetUp() {
    ASSERT_TRUE(lib.Load());
    ASSERT_EQ(lib.InitializeDll(window.hwnd()), 1);
    ASSERT_EQ(lib.test->UseVirtualClock(1), 1);
    ASSERT_EQ(lib.test->UseFakeDevices(3, 2), 1);
    out = lib.AllocCircularBuffer(4096);
    ASSERT_NE(out, nullptr);
}

void TimerTest::TearDown() {
    // SetUp may have stopped early, so the function pointer or the buffer can still be null.
    if (lib.FreeCircularBuffer && out) lib.FreeCircularBuffer(out);
    lib.Unload();
    ly::PumpMessages();
}

std::vector<ly5SentMessage> TimerTest::Sent(int device) {
    std::vector<ly5SentMessage> all(4096);
    const int n = lib.test->TakeSent(device, all.data(), static_cast<int>(all.size()));
    all.resize(static_cast<size_t>(n));
    return all;
}

void TimerTest::DefaultTempo() {
    lib.MidiMessage(Command(LY5CMD_TIME_BASE, 120 << 10), 0);
    lib.MidiMessage(Command(LY5CMD_TEMPO, 500000), 0xFFFFFFFF);
}

}  // namespace lytest
