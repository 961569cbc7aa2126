/*
 * Exercises threads and the objects they wait on: CThread and CWinThread, semaphores, events and
 * critical sections. Most tests start a small worker class whose Run signals through atomics or
 * events, then join it before its locals go out of scope. Handshakes, suspended starts and bounded
 * waits fix the order of events, so that few checks depend on timing. Objects shared with a worker
 * must outlive it, which is why the tests call Wait or hand the thread to an owner.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

namespace {

class FlagThread : public CThread {
public:
    // Atomic because the worker writes it while the test may read it.
    std::atomic<bool> ran{false};
    void Run() override { ran = true; }
};

TEST(Threads, SuspendedThreadRunsOnlyAfterResume) {
    FlagThread t;
    EXPECT_FALSE(t.m_bAutoDelete);
    ASSERT_TRUE(t.Start(true, 256 * 1024));
    DWORD code = 0;
    ASSERT_TRUE(t.GetExitCode(&code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_FALSE(t.ran.load());
    // The result is the suspend count before the call: 1 for the suspended thread, then 0 once it
    // runs.
    EXPECT_EQ(t.ResumeThread(), 1u);
    EXPECT_EQ(t.ResumeThread(), 0u);
    EXPECT_EQ(t.Wait(), WAIT_OBJECT_0);
    EXPECT_TRUE(t.ran.load());
    ASSERT_TRUE(t.GetExitCode(&code));
    EXPECT_EQ(code, 0u);
}

TEST(Threads, ThreadProcOfNullObjectIsOne) { EXPECT_EQ(CThread::ThreadProc(nullptr), 1u); }

TEST(Threads, DestroyingNeverResumedThreadDoesNotRunIt) {
    // Static because a local class cannot use the function's automatic variables. It also outlives
    // the object, so it can be read after the reset.
    static std::atomic<bool> ran{false};
    struct Marker : CThread {
        void Run() override { ran = true; }
    };
    auto t = std::make_unique<Marker>();
    ASSERT_TRUE(t->Start(true, 0));
    t.reset();  // abandons the suspended thread and waits for it to end
    EXPECT_FALSE(ran.load());
}

// A worker that keeps using its own members until it is asked to stop.
class Busy : public CThread {
public:
    std::atomic<bool> started{false};
    std::vector<int> work;
    void Run() override {
        started = true;
        while (!IsStopRequested()) {
            work.push_back(1);
            // Keeps the vector small however long the loop runs: it is emptied on reaching 65
            // elements.
            if (work.size() > 64) work.clear();
            Sleep(1);
        }
    }
};

TEST(Threads, OwnerStopsAndJoinsBeforeDeletingTheObject) {
    // The owner's reset asks Run to stop, waits for it and then deletes the object. The test first
    // waits for started, so that Run is surely at work when the reset comes.
    ly::OwnedThread<Busy> owned(std::make_unique<Busy>());
    ASSERT_TRUE(owned->Start(false, 0));
    while (!owned->started) Sleep(1);
    owned.reset();  // the members are used until Run returns; the address checker watches
    EXPECT_FALSE(owned);

    // A suspended thread is not started by its owner's end.
    ly::OwnedThread<Busy> suspended(std::make_unique<Busy>());
    ASSERT_TRUE(suspended->Start(true, 0));
    Busy* raw = suspended.get();
    suspended.reset();
    (void)raw;
}

// Not under the thread sanitizer: it reports the deliberate race before the check can.
#if !defined(NDEBUG) && !defined(__SANITIZE_THREAD__)
// Its Run touches no members of its own, so only the base's check can end the process.
struct Spinner : CThread {
    static inline std::atomic<bool> started{false};
    void Run() override {
        started = true;
        while (!IsStopRequested()) Sleep(1);
    }
};

TEST(ThreadsDeathTest, DestroyingARunningThreadIsCaught) {
    // This style runs the test program anew for the dying part instead of only forking, which
    // matters when threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* t = new Spinner();
            t->Start(false, 0);
            while (!Spinner::started) Sleep(1);
            delete t;  // the thread still runs Run
        },
        "still running");
}
#endif

// The thread's own nice value.
int OwnNice() {
    // getpriority may rightly return -1 as a nice value, so errno is cleared to let an error be
    // told apart.
    errno = 0;
    // On Linux the nice value belongs to a single thread, so the thread id is passed here.
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// Whether this user may give a thread the nice value N (probed on a scratch thread).
bool MayTakeNice(int n) {
    bool may = false;
    // The change ends with the scratch thread; the test thread keeps its own value, which an
    // ordinary user might not be able to restore. The join comes before the return because the
    // lambda writes to a local.
    std::thread([&] { may = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), n) == 0; }).join();
    return may;
}

TEST(Threads, PriorityChangesTheThreadsScheduling) {
    struct Reporter : CThread {
        CEvent go, measured;
        // 999 lies outside the nice range of -20 to 19, so a value never measured cannot pass as a
        // real one.
        std::atomic<int> nice{999};
        void Run() override {
            // Waits for the test's signal, which comes only after the priority was set.
            go.Lock();
            nice = OwnNice();
            measured.SetEvent();
        }
    };
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    ASSERT_EQ(errno, 0);
    struct Case {
        int priority;
        int nice;
    };
    // With a base of 0 the expected nice values are 10, 19 and -10. A base of 15 would give 25 for
    // the lowest priority, which the checks below cap at 19.
    for (Case c : {Case{THREAD_PRIORITY_LOWEST, base + 10}, Case{THREAD_PRIORITY_IDLE, 19},
                   Case{THREAD_PRIORITY_HIGHEST, std::max(-20, base - 10)}}) {
        SCOPED_TRACE(c.priority);
        Reporter t;
        EXPECT_FALSE(t.SetThreadPriority(c.priority));  // no thread yet
        ASSERT_TRUE(t.Start(true, 0));
        // Raising a priority usually needs a privilege. The probe tells what this user may do, and
        // the checks follow it: on refusal the call fails, the priority stays normal and the nice
        // value stays at the base.
        const bool may = MayTakeNice(std::min(19, c.nice));
        EXPECT_EQ(t.SetThreadPriority(c.priority) != FALSE, may);
        EXPECT_EQ(t.GetThreadPriority(), may ? c.priority : THREAD_PRIORITY_NORMAL);
        t.ResumeThread();
        t.go.SetEvent();
        // Bounded to 20 seconds, so a lost signal fails the test instead of hanging it.
        ASSERT_TRUE(t.measured.Lock(20000));
        EXPECT_EQ(t.nice.load(), may ? std::min(19, c.nice) : base);
        t.Wait();
        EXPECT_FALSE(t.SetThreadPriority(THREAD_PRIORITY_NORMAL));  // ended
    }
    FlagThread t;
    ASSERT_TRUE(t.Start(true, 0));
    EXPECT_FALSE(t.SetThreadPriority(7));  // not a priority
    t.ResumeThread();
    t.Wait();
}

// Turns the parameter itself into the exit code, so a test picks the code through the pointer: 42
// comes back as 42.
UINT ReturnParam(LPVOID p) { return static_cast<UINT>(reinterpret_cast<std::uintptr_t>(p)); }

TEST(Threads, ExitCodeOfThreadFunction) {
    CWinThread t(ReturnParam, reinterpret_cast<LPVOID>(std::uintptr_t{42}));
    // The object lives on the stack and is used after the thread has ended, so the thread must not
    // delete it.
    t.m_bAutoDelete = FALSE;
    DWORD code = 0;
    EXPECT_FALSE(t.GetExitCode(&code));  // no thread yet
    // All bits set means failure: there is no thread to resume yet.
    EXPECT_EQ(t.ResumeThread(), 0xFFFFFFFFu);
    ASSERT_TRUE(t.CreateThread());
    EXPECT_FALSE(t.CreateThread());  // only once
    EXPECT_EQ(t.Wait(), WAIT_OBJECT_0);
    ASSERT_TRUE(t.GetExitCode(&code));
    EXPECT_EQ(code, 42u);
}

// An auto-deleting thread (the default) deletes its object when its function returns.
class SelfDeleting : public CWinThread {
public:
    explicit SelfDeleting(CEvent* deleted) : CWinThread(ReturnParam, nullptr), deleted_(deleted) {}
    // The event is the only sign the test can rely on, since the pointer to the object is useless
    // once the thread has deleted it.
    ~SelfDeleting() override { deleted_->SetEvent(); }

private:
    CEvent* deleted_;
};

TEST(Threads, AutoDeleteDeletesObjectWhenThreadEnds) {
    CEvent deleted(FALSE, TRUE);
    auto* t = new SelfDeleting(&deleted);
    ASSERT_TRUE(t->m_bAutoDelete);
    // Started suspended, so the event is surely not set at the next check.
    ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED));
    EXPECT_FALSE(deleted.IsSet());
    // From here on the object may vanish at any moment and t must not be used again.
    t->ResumeThread();
    EXPECT_TRUE(deleted.Lock(INFINITE));
}

TEST(Threads, AfxBeginThreadRunsFunction) {
    // Static, so the lambda needs no capture and can be passed as a plain function pointer.
    static std::atomic<int> value{0};
    auto fn = [](LPVOID p) -> UINT {
        value = *static_cast<int*>(p);
        return 0;
    };
    int seven = 7;
    // Suspended until auto-delete is off; otherwise the thread could end and delete itself before
    // the flag is cleared. The test then deletes the object itself after Wait.
    CWinThread* t = AfxBeginThread(fn, &seven, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    t->ResumeThread();
    t->Wait();
    EXPECT_EQ(value.load(), 7);
    delete t;
}

TEST(Semaphore, CountsAndRefusesReleasePastMaximum) {
    CSemaphore s(0, 2);
    EXPECT_FALSE(s.Lock(0));
    LONG prev = -1;
    EXPECT_TRUE(s.Unlock(1, &prev));
    EXPECT_EQ(prev, 0);
    // A release is taken whole or not at all: the count stays 1, and the previous count is
    // reported even on refusal.
    EXPECT_FALSE(s.Unlock(2, &prev));  // 1 + 2 > 2
    EXPECT_EQ(prev, 1);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_TRUE(s.Unlock());
    EXPECT_FALSE(s.Unlock());
    EXPECT_EQ(s.Count(), 2);
    EXPECT_TRUE(s.Lock(0));
    EXPECT_TRUE(s.Lock(10));
    EXPECT_FALSE(s.Lock(0));
    EXPECT_FALSE(s.Lock(5));  // times out
}

// N workers each release once at their end; the waiter takes N units (the pattern of a
// driver waiting for its worker threads).
TEST(Semaphore, WaitsForEveryWorker) {
    const int n = 4;
    CSemaphore done(0, n);
    std::atomic<int> finished{0};
    struct Worker : CThread {
        CSemaphore* s;
        std::atomic<int>* f;
        void Run() override {
            // Counting comes before the release, so once all n units are taken, finished must be
            // n.
            ++*f;
            s->Unlock();
        }
    };
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < n; ++i) {
        auto w = std::make_unique<Worker>();
        w->s = &done;
        w->f = &finished;
        ASSERT_TRUE(w->Start(false, 0));
        workers.push_back(std::move(w));
    }
    for (int i = 0; i < n; ++i) ASSERT_TRUE(done.Lock());
    EXPECT_EQ(finished.load(), n);
    EXPECT_FALSE(done.Lock(0));
    // The semaphore is each worker's last act, but its thread may still be ending.
    for (auto& w : workers) w->Wait(INFINITE);
}

TEST(Event, AutoAndManualReset) {
    // By default an event starts unset and resets itself when one wait succeeds.
    CEvent autoEvent;
    EXPECT_FALSE(autoEvent.Lock(0));
    autoEvent.SetEvent();
    EXPECT_TRUE(autoEvent.Lock(0));
    EXPECT_FALSE(autoEvent.Lock(0));  // reset itself

    CEvent manual(TRUE, TRUE);
    EXPECT_TRUE(manual.Lock(0));
    EXPECT_TRUE(manual.Lock(0));
    manual.ResetEvent();
    EXPECT_FALSE(manual.Lock(5));
}

TEST(Event, ReleasesWaitingThread) {
    CEvent go;
    CEvent back;
    std::atomic<bool> woke{false};
    struct Waiter : CThread {
        CEvent *go, *back;
        std::atomic<bool>* woke;
        void Run() override {
            go->Lock();
            *woke = true;
            back->SetEvent();
        }
    } w;
    w.go = &go;
    w.back = &back;
    w.woke = &woke;
    ASSERT_TRUE(w.Start(false, 0));
    go.SetEvent();
    EXPECT_TRUE(back.Lock());
    // The flag is set before back is signalled, so it must be visible here.
    EXPECT_TRUE(woke.load());
    w.Wait();
}

// A thread waiting on EVENT, counted when released.
struct EventWaiter : CThread {
    CEvent* event = nullptr;
    std::atomic<int>* released = nullptr;
    void Run() override {
        // A wait that times out is not counted as a release.
        if (event->Lock(20000)) ++*released;
    }
};

// Waits (bounded) until exactly N threads wait on EVENT.
bool UntilWaiting(const CEvent& event, int n) {
    // Polls about once a millisecond, up to 20000 times, then reports whether the count is right
    // at the end.
    for (int i = 0; i < 20000 && event.WaitingThreads() != n; ++i) Sleep(1);
    return event.WaitingThreads() == n;
}

// Threads waiting on an event; whatever happens to the test, they are released and joined
// before they go.
struct EventWaiters {
    CEvent& event;
    std::atomic<int> released{0};
    std::vector<std::unique_ptr<EventWaiter>> threads;
    explicit EventWaiters(CEvent& e) : event(e) {}
    bool Start(int n) {
        for (int i = 0; i < n; ++i) {
            threads.push_back(std::make_unique<EventWaiter>());
            threads.back()->event = &event;
            threads.back()->released = &released;
            if (!threads.back()->Start(false, 0)) return false;
        }
        return true;
    }
    ~EventWaiters() {
        // An auto-reset event lets one thread go per set, and that may be a different one from t.
        // So the event is set again and again until t has ended, then the next thread is checked.
        for (auto& t : threads)
            while (!t->HasEnded()) {
                event.SetEvent();
                Sleep(1);
            }
    }
};

TEST(Event, PulseReleasesTheThreadsWaitingAtThatMoment) {
    for (bool manual : {true, false}) {
        SCOPED_TRACE(manual ? "manual reset" : "auto reset");
        CEvent event(FALSE, manual ? TRUE : FALSE);
        EXPECT_TRUE(event.PulseEvent());  // nobody waits: nothing happens
        EXPECT_FALSE(event.Lock(0));
        EventWaiters waiters(event);
        std::atomic<int>& released = waiters.released;
        ASSERT_TRUE(waiters.Start(3));
        // A pulse is not remembered, so all three must already be waiting or a late one would miss
        // it.
        ASSERT_TRUE(UntilWaiting(event, 3));
        EXPECT_TRUE(event.PulseEvent());
        if (manual) {
            for (auto& w : waiters.threads) w->Wait();
            EXPECT_EQ(released.load(), 3);
        } else {
            // One thread per pulse (a released thread counts itself a moment after it left).
            auto untilReleased = [&](int n) {
                for (int i = 0; i < 20000 && released.load() < n; ++i) Sleep(1);
                // Gives a thread released by mistake time to count itself; without the pause one
                // too many could go unnoticed.
                Sleep(20);
                return released.load();
            };
            ASSERT_TRUE(UntilWaiting(event, 2));
            EXPECT_EQ(untilReleased(1), 1);
            EXPECT_TRUE(event.PulseEvent());
            ASSERT_TRUE(UntilWaiting(event, 1));
            EXPECT_EQ(untilReleased(2), 2);
            // The third pulse frees the last thread, so the joins below can finish.
            event.PulseEvent();
            for (auto& w : waiters.threads) w->Wait();
            EXPECT_EQ(released.load(), 3);
        }
        EXPECT_FALSE(event.IsSet());  // the pulse leaves it reset
        EXPECT_FALSE(event.Lock(0));
    }
}

TEST(CriticalSection, GuardsSharedCounterAndIsRecursive) {
    CCriticalSection cs;
    {
        CSingleLock outer(&cs, TRUE);
        EXPECT_TRUE(outer.IsLocked());
        CSingleLock inner(&cs, TRUE);  // the same thread may lock again
        EXPECT_TRUE(inner.IsLocked());
    }
    // A plain long on purpose: only the lock keeps the four threads from losing each other's
    // additions.
    long counter = 0;
    struct Adder : CThread {
        CCriticalSection* cs;
        long* counter;
        void Run() override {
            for (int i = 0; i < 5000; ++i) {
                CSingleLock lock(cs, TRUE);
                ++*counter;
            }
        }
    };
    std::vector<std::unique_ptr<Adder>> adders;
    for (int i = 0; i < 4; ++i) {
        auto a = std::make_unique<Adder>();
        a->cs = &cs;
        a->counter = &counter;
        ASSERT_TRUE(a->Start(false, 0));
        adders.push_back(std::move(a));
    }
    for (auto& a : adders) a->Wait();
    EXPECT_EQ(counter, 4 * 5000);
}

TEST(CriticalSection, LockWithTimeoutFailsWhileHeldElsewhere) {
    CCriticalSection cs;
    CEvent held, release;
    struct Holder : CThread {
        CCriticalSection* cs;
        CEvent *held, *release;
        void Run() override {
            cs->Lock();
            held->SetEvent();
            release->Lock();
            cs->Unlock();
        }
    } h;
    h.cs = &cs;
    h.held = &held;
    h.release = &release;
    ASSERT_TRUE(h.Start(false, 0));
    // Makes sure the other thread holds the lock before the timed attempt. It has to be another
    // thread, since the owner itself may lock again.
    held.Lock();
    EXPECT_FALSE(cs.Lock(5));
    release.SetEvent();
    EXPECT_TRUE(cs.Lock(INFINITE));
    cs.Unlock();
    h.Wait();
}

TEST(System, TicksProcessorsPageSize) {
    DWORD a = GetTickCount();
    Sleep(1);
    DWORD b = GetTickCount();
    // Unsigned subtraction stays right when the 32-bit counter wraps: from 0xFFFFFFFF to 1 gives
    // 2.
    EXPECT_GE(static_cast<DWORD>(b - a), 1u);
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    EXPECT_EQ(si.dwNumberOfProcessors, static_cast<DWORD>(ly::ProcessorCount()));
    EXPECT_GT(si.dwPageSize, 0u);
}

}  // namespace
