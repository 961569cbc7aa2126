#include "tests/platform/ly5timer/fixture.h"

namespace lytest {

bool TimerLibrary::Load() {
    module = LoadLibrary("ly5Timer.dll");
    if (!module) {
        ADD_FAILURE() << "cannot load the timer library: " << ly::GetLastLibraryError();
        return false;
    }
    bool all = true;
#define LY5_BIND(name, type)                                         \
    name = reinterpret_cast<type>(GetProcAddress(module, #name));    \
    if (!name) {                                                     \
        ADD_FAILURE() << "the timer library does not export " #name; \
        all = false;                                                 \
    }
    LY5TIMER_ENTRY_POINTS(LY5_BIND)
#undef LY5_BIND
    auto control = reinterpret_cast<PFN_ly5TimerTestControl>(GetProcAddress(module, "ly5TimerTestControl"));
    if (!control) {
        ADD_FAILURE() << "the timer library has no test control";
        return false;
    }
    test = control();
    return all;
}

void TimerLibrary::Unload() {
    if (!module) return;
    if (BeforeFreeDll) BeforeFreeDll();
    FreeLibrary(module);
    module = nullptr;
}

LRESULT MessageLog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    got_.push_back({message, wParam, lParam});
    return 0;
}

std::vector<MessageLog::Message> MessageLog::Take(UINT message) {
    ly::PumpMessages();
    std::vector<Message> taken, kept;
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
