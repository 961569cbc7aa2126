/*
 * Drives the message queue, window handles and timers of the ly platform layer from the test
 * thread, which counts as the user-interface thread. Posted messages, functors and timer ticks
 * reach a target when that thread pumps, whether through PumpUntil, PumpMessages, a GetMessage or
 * PeekMessage loop or Qt's own event processing. Most tests therefore queue something, pump, and
 * then check what a Recorder stored, while Worker supplies the second thread. The pending count
 * takes no target, so tests that check it rely on earlier ones leaving nothing queued.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/services.h"
#include "platform/threads.h"

namespace {

constexpr DWORD kGenerous = 20000;  // upper bound for waits, never a timing assertion

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool onUiThread;
};

// The vector has no lock. That holds only while WindowProc runs on the thread that reads got,
// which the onUiThread flag lets the tests check.
class Recorder : public ly::MessageTarget {
public:
    std::vector<Received> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        got.push_back({message, wParam, lParam, ly::IsUiThread()});
        // A doubled wParam lets a sender tell a handled message from the plain 0 of other messages
        // or of a dead handle: 21 comes back as 42.
        if (message == WM_USER + 7) return static_cast<LRESULT>(wParam * 2);
        return 0;
    }
    int Count(UINT message) const {
        int n = 0;
        for (const auto& r : got) n += r.message == message;
        return n;
    }
};

// Runs FN on a worker thread.
class Worker : public CThread {
public:
    // The thread starts in the constructor body, after fn_ is initialised, so Run finds the
    // function in place. A class derived from Worker could not count on its own Run being used, as
    // the thread may start before that class is constructed.
    explicit Worker(std::function<void()> fn) : fn_(std::move(fn)) { Start(false, 0); }
    // Waiting here keeps fn_ alive until Run returns. Tests declare the worker after the locals
    // its lambda captures, so those outlive the thread too, even when an ASSERT leaves the test
    // early.
    ~Worker() override { Wait(); }
    void Run() override { fn_(); }

private:
    std::function<void()> fn_;
};

TEST(Messages, PostedFromWorkerArriveOnUiThreadInOrder) {
    ASSERT_TRUE(ly::IsUiThread());
    Recorder target;
    HWND h = target.GetSafeHwnd();
    const int n = 500;
    Worker w([h] {
        // A failing ASSERT_TRUE returns from the lambda, not from the test; the wait below would
        // then run out because fewer than 500 messages arrive. The opposite signs of i and -i
        // would expose swapped parameters.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(PostMessage(h, WM_USER + 1, i, -i));
    });
    ASSERT_TRUE(ly::PumpUntil([&] { return target.got.size() == n; }, kGenerous));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(target.got[i].message, WM_USER + 1);
        EXPECT_EQ(target.got[i].wParam, static_cast<WPARAM>(i));
        EXPECT_EQ(target.got[i].lParam, -i);
        EXPECT_TRUE(target.got[i].onUiThread);
    }
}

// A PeekMessage loop that filters by window takes the loop's wake-up; the messages of other
// windows it leaves are still delivered by the window system's own loop afterwards.
TEST(Messages, FilteredPeekLeavesOtherWindowsMessagesToTheLoop) {
    Recorder other, filtered;
    ASSERT_TRUE(PostMessage(other.GetSafeHwnd(), WM_USER + 1, 5, 0));
    MSG msg;
    // The only queued message belongs to the other window, so both peeks find nothing. The second
    // one runs after the first has already consumed the wake-up.
    EXPECT_FALSE(PeekMessage(&msg, filtered.GetSafeHwnd(), 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, filtered.GetSafeHwnd(), 0, 0, PM_REMOVE));
    EXPECT_EQ(other.Count(WM_USER + 1), 0);
    for (int i = 0; i < 1000 && other.got.empty(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (other.got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(other.Count(WM_USER + 1), 1);
    EXPECT_EQ(ly::PendingMessageCount(), 0);
}

TEST(Messages, PostedFunctorsKeepOrderWithMessages) {
    Recorder target;
    HWND h = target.GetSafeHwnd();
    std::vector<int> order;
    PostMessage(h, WM_APP, 1, 0);
    // Stores how many messages the target had when the functor ran. A result of 1 places it after
    // the first post and before the second; running early would give 0, running late 2.
    ly::PostToUiThread([&] { order.push_back(static_cast<int>(target.got.size())); });
    PostMessage(h, WM_APP, 2, 0);
    EXPECT_EQ(ly::PendingMessageCount(), 3);
    ly::PumpMessages();
    ASSERT_EQ(target.got.size(), 2u);
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_EQ(ly::PendingMessageCount(), 0);
}

TEST(Messages, DestroyedTargetIsNoLongerAWindow) {
    auto target = std::make_unique<Recorder>();
    HWND h = target->GetSafeHwnd();
    EXPECT_TRUE(IsWindow(h));
    EXPECT_TRUE(PostMessage(h, WM_USER, 0, 0));  // queued, then dropped
    target.reset();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    // A live Recorder would answer 2 here, so 0 shows that no handler ran.
    EXPECT_EQ(SendMessage(h, WM_USER + 7, 1, 0), 0);
    ly::PumpMessages();  // the dropped message reaches nobody
    Recorder other;
    EXPECT_NE(other.GetSafeHwnd(), h);  // handles are not reused
}

TEST(Messages, SendMessageOnUiThreadCallsDirectly) {
    Recorder target;
    EXPECT_EQ(SendMessage(target.GetSafeHwnd(), WM_USER + 7, 21, 0), 42);
    ASSERT_EQ(target.got.size(), 1u);
}

TEST(Messages, SendMessageFromWorkerIsHandledOnUiThread) {
    Recorder target;
    HWND h = target.GetSafeHwnd();
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> finished{false};
    Worker w([&] {
        answer = SendMessage(h, WM_USER + 7, 50, 0);
        // Set after answer, so once the pump sees finished the reply is already stored.
        finished = true;
    });
    ASSERT_TRUE(ly::PumpUntil([&] { return finished.load(); }, kGenerous));
    EXPECT_EQ(answer.load(), 100);
    ASSERT_EQ(target.got.size(), 1u);
    EXPECT_TRUE(target.got[0].onUiThread);
}

// The user-interface thread waits for a worker that is itself waiting in SendMessage.
TEST(Messages, UiThreadWaitingForWorkerServesItsSendMessage) {
    Recorder target;
    HWND h = target.GetSafeHwnd();
    LRESULT answer = 0;
    CThread* raw;
    {
        auto w = std::make_unique<Worker>([&] { answer = SendMessage(h, WM_USER + 7, 4, 0); });
        raw = w.get();
        // Wait must dispatch the worker's SendMessage while it blocks. Otherwise each thread would
        // wait for the other, and INFINITE gives no way out. It also orders the worker's write to
        // the non-atomic answer before the read below.
        EXPECT_EQ(raw->Wait(INFINITE), WAIT_OBJECT_0);
    }
    EXPECT_EQ(answer, 8);
}

TEST(Messages, CallOnUiThreadReturnsValueAndRethrows) {
    std::atomic<int> value{0};
    std::atomic<bool> threw{false};
    Worker w([&] {
        // The -1 would reveal a functor that ran on the worker itself.
        value = ly::CallOnUiThread([] { return ly::IsUiThread() ? 5 : -1; });
        try {
            // The exception is thrown on the user-interface thread and has to travel back to the
            // worker to be caught here.
            ly::RunOnUiThread([] { throw std::runtime_error("x"); });
        } catch (const std::runtime_error&) {
            threw = true;
        }
    });
    EXPECT_EQ(w.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(value.load(), 5);
    EXPECT_TRUE(threw.load());
}

TEST(Messages, GetMessageLoopEndsOnQuit) {
    Recorder target;
    HWND h = target.GetSafeHwnd();
    PostMessage(h, WM_COMMAND, 57600, 0);
    PostMessage(nullptr, WM_USER + 3, 9, 0);  // a thread message: seen by the loop only
    PostQuitMessage(5);
    MSG msg;
    std::vector<UINT> seen;
    // GetMessage returns 0 for WM_QUIT, so the quit message never enters seen but stays in msg,
    // with the exit code 5 in wParam.
    while (GetMessage(&msg, nullptr, 0, 0)) {
        seen.push_back(msg.message);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_COMMAND, WM_USER + 3}));
    EXPECT_EQ(target.Count(WM_COMMAND), 1);
}

TEST(Messages, PeekMessageFiltersAndCanLeaveMessage) {
    Recorder a, b;
    PostMessage(a.GetSafeHwnd(), WM_USER + 1, 0, 0);
    PostMessage(b.GetSafeHwnd(), WM_USER + 2, 0, 0);
    MSG msg;
    // PM_NOREMOVE leaves the message queued, which is why the loop below still counts 2. The
    // window filter also has to look past the older message for a.
    ASSERT_TRUE(PeekMessage(&msg, b.GetSafeHwnd(), 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    int n = 0;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
        ++n;
    }
    EXPECT_EQ(n, 2);
    EXPECT_EQ(a.Count(WM_USER + 1), 1);
    EXPECT_EQ(b.Count(WM_USER + 2), 1);
}

// A modal loop opened while PeekMessage lets the window system run still gets its messages.
TEST(Messages, ModalLoopInsidePeekMessageDispatchesPostedMessages) {
    Recorder target;
    HWND h = target.GetSafeHwnd();
    bool dispatchedInside = false;
    // The queued call does not run here but inside the PeekMessage below. It captures locals by
    // reference, so it must have run before the test returns.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            PostMessage(h, WM_USER + 5, 0, 0);
            QEventLoop modal;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!target.got.empty()) modal.quit();
            });
            poll.start(1);
            QTimer::singleShot(kGenerous, &modal, [&] { modal.quit(); });
            modal.exec();
            // Evaluated before the lambda returns, so a message delivered only after the modal
            // loop would not count.
            dispatchedInside = target.Count(WM_USER + 5) == 1;
        },
        Qt::QueuedConnection);
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_TRUE(dispatchedInside);
}

class TimerTarget : public Recorder {
public:
    int killAfter = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        Recorder::WindowProc(message, wParam, lParam);
        // The base call has already recorded this tick, so killAfter = 3 kills the timer during
        // the third one. With killAfter at 0 the timer is left running.
        if (message == WM_TIMER && killAfter && Count(WM_TIMER) == killAfter)
            KillTimer(GetSafeHwnd(), wParam);
        return 0;
    }
};

TEST(Timers, FireUntilKilled) {
    TimerTarget target;
    HWND h = target.GetSafeHwnd();
    target.killAfter = 3;
    EXPECT_EQ(SetTimer(h, 7, 10), 7u);
    ASSERT_TRUE(ly::PumpUntil([&] { return target.Count(WM_TIMER) >= 3; }, kGenerous));
    for (const auto& r : target.got) {
        EXPECT_EQ(r.wParam, 7u);
        EXPECT_TRUE(r.onUiThread);
    }
    // Killed in the handler: no further ticks however long we pump.
    ly::PumpUntil([] { return false; }, 100);
    // The 100 ms pump spans about ten periods of 10 ms, so a surviving timer would have raised the
    // count.
    EXPECT_EQ(target.Count(WM_TIMER), 3);
    EXPECT_FALSE(KillTimer(h, 7));
}

TEST(Timers, SetTimerAgainReplacesTheTimer) {
    TimerTarget target;
    HWND h = target.GetSafeHwnd();
    // This period is longer than the 20000 ms wait, so a tick within the wait can only come from
    // the second SetTimer.
    EXPECT_EQ(SetTimer(h, 1, 60000), 1u);
    EXPECT_EQ(SetTimer(h, 1, 10), 1u);  // reset to a short period
    ASSERT_TRUE(ly::PumpUntil([&] { return target.Count(WM_TIMER) >= 1; }, kGenerous));
    EXPECT_TRUE(KillTimer(h, 1));
    EXPECT_FALSE(KillTimer(h, 1));  // there was only one
}

TEST(Timers, TimerProcAndDestroyedTarget) {
    // The timer procedure is a lambda without captures, so its counter has to be static.
    static std::atomic<int> calls{0};
    auto target = std::make_unique<TimerTarget>();
    HWND h = target->GetSafeHwnd();
    EXPECT_NE(SetTimer(h, 2, 10,
                       [](HWND, UINT msg, UINT_PTR id, DWORD) {
                           if (msg == WM_TIMER && id == 2) ++calls;
                       }),
              0u);
    ASSERT_TRUE(ly::PumpUntil([&] { return calls.load() >= 1; }, kGenerous));
    EXPECT_EQ(target->Count(WM_TIMER), 0);  // the procedure got it instead
    target.reset();
    EXPECT_FALSE(KillTimer(h, 2));  // went with its target
    EXPECT_EQ(SetTimer(h, 3, 10), 0u);
}

TEST(Timers, SetTimerFromWorker) {
    TimerTarget target;
    HWND h = target.GetSafeHwnd();
    target.killAfter = 1;
    std::atomic<UINT_PTR> id{0};
    Worker w([&] { id = SetTimer(h, 9, 10); });
    ASSERT_TRUE(ly::PumpUntil([&] { return target.Count(WM_TIMER) >= 1; }, kGenerous));
    // The first tick can arrive before the worker has stored the result of SetTimer, so id is read
    // only after the thread has ended.
    EXPECT_EQ(w.Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(id.load(), 9u);
}

TEST(Timers, PeriodOfARunningTimer) {
    TimerTarget target;
    HWND h = target.GetSafeHwnd();
    EXPECT_EQ(SetTimer(h, 4, 15000), 4u);
    EXPECT_EQ(ly::TimerPeriod(h, 4), 15000u);
    // A period of 0 stands for a timer that does not exist, whether never set, as here, or killed,
    // as below.
    EXPECT_EQ(ly::TimerPeriod(h, 5), 0u);
    EXPECT_TRUE(KillTimer(h, 4));
    EXPECT_EQ(ly::TimerPeriod(h, 4), 0u);
}

// A timer procedure that throws is reported to the message loop's exception hook, and the
// timer goes on.
TEST(Timers, AThrowingTimerProcIsReportedAndTicksOn) {
    static std::atomic<int> calls{0};
    static std::vector<UINT_PTR> reported;
    // Statics outlive the test, so counts from an earlier run in the same process must be cleared.
    calls = 0;
    reported.clear();
    ly::MessageLoopHooks hooks;
    hooks.onException = [](std::exception_ptr, const MSG* msg) {
        // Records the timer's id, or 0 when the exception came without a message or from another
        // kind of message, which would fail the check for 6.
        reported.push_back(msg && msg->message == WM_TIMER ? msg->wParam : 0);
    };
    ly::ScopedService<ly::MessageLoopService> loop(hooks);
    TimerTarget target;
    HWND h = target.GetSafeHwnd();
    ASSERT_NE(SetTimer(h, 6, 10,
                       [](HWND, UINT, UINT_PTR, DWORD) {
                           ++calls;
                           throw std::runtime_error("timer");
                       }),
              0u);
    // A second call can only happen if the timer survived the first throw.
    ASSERT_TRUE(ly::PumpUntil([&] { return calls.load() >= 2; }, kGenerous));
    KillTimer(h, 6);
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported[0], 6u);
}

}  // namespace
