/*
 * Implements Windows-style threads, locks, semaphores, events and tick counts on top of pthreads
 * and the standard library. The timed waits share one loop, which on the user-interface thread
 * alternates short waits with serving sent messages. A thread object and its running thread share
 * a State through a shared_ptr, so the state outlives whichever goes first. A new thread reports
 * its system id, then stops at a start gate in that State until it is released to run or
 * abandoned. A CThread has to be stopped and waited for before it is destroyed.
 */
#include "platform/threads.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/messages.h"

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::milliseconds;

// A steady clock keeps tick counts from jumping when the wall clock is changed.
const Clock::time_point g_tickBase = Clock::now();

// Waits with TRY_FOR(slice) -> acquired. On the user-interface thread the wait is cut into
// short slices between which SERVE serves the messages sent by workers.
template <class TryFor, class Serve>
bool WaitServing(DWORD timeout, TryFor tryFor, Serve serve) {
    // With a timeout of 5 on the user-interface thread the slices are about 2, 2 and 1 ms, with
    // messages served before each. A timeout of 0 still makes one attempt.
    const bool ui = ly::IsUiThread();
    const bool forever = timeout == INFINITE;
    const Clock::time_point end = Clock::now() + Ms(forever ? 0 : timeout);
    for (;;) {
        if (ui) serve();
        Ms slice = ui ? Ms(2) : Ms(1000);
        if (!forever) {
            // The cast rounds down, so with less than a millisecond left the slice is 0 and the
            // loop tries again without blocking until END has passed.
            auto left = std::chrono::duration_cast<Ms>(end - Clock::now());
            if (left < Ms(0)) left = Ms(0);
            slice = std::min(slice, left);
        }
        if (tryFor(slice)) return true;
        if (!forever && Clock::now() >= end) return false;
    }
}

// Serves sent messages without holding the waiting object's mutex.
void ServeUnlocked(std::unique_lock<std::mutex>& lock) {
    // A served message may run code that uses the same object, and locking a std::mutex twice on
    // one thread would hang. The guarded state can change meanwhile, so the caller has to test its
    // condition again afterwards.
    lock.unlock();
    ly::ServeSentMessages();
    lock.lock();
}

// Counts from 1 because an m_nThreadID of 0 stands for no thread. These numbers are not the
// system's thread ids.
std::atomic<DWORD> g_nextThreadId{1};

}  // namespace

// Keeps the low 32 bits. Unsigned subtraction still gives the right interval across the wrap: 5 -
// 0xFFFFFFFB is 10.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

std::uint64_t GetTickCount64() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<Ms>(Clock::now() - g_tickBase).count());
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(Ms(milliseconds));
}

void GetSystemInfo(SYSTEM_INFO* info) {
    if (!info) return;
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    info->dwNumberOfProcessors = static_cast<DWORD>(ly::ProcessorCount());
}

namespace ly {
int ProcessorCount() {
    // The affinity mask counts the processors allowed, so a process bound to 2 of 8 gets 2.
    // hardware_concurrency may return 0, hence the final fallback to 1.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}
}  // namespace ly

// --- CCriticalSection

BOOL CCriticalSection::Lock(DWORD timeout) {
    // A lock that is free, or already held by this thread, is taken here without serving messages.
    // Each successful Lock needs its own Unlock, on the same thread.
    if (mutex_.try_lock()) return TRUE;
    return WaitServing(
               timeout, [&](Ms slice) { return mutex_.try_lock_for(slice); }, [] { ly::ServeSentMessages(); })
               ? TRUE
               : FALSE;
}

BOOL CCriticalSection::Unlock() {
    mutex_.unlock();
    return TRUE;
}

// --- CSemaphore

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount)
    : count_(std::max<LONG>(0, initialCount)), max_(std::max<LONG>(1, maxCount)) {
    // Together with the limits above, (5, 3) starts at 3 of 3 and (-1, 0) starts at 0 of 1.
    if (count_ > max_) count_ = max_;
}

BOOL CSemaphore::Lock(DWORD timeout) {
    std::unique_lock lock(mutex_);
    // wait_for gives up the mutex while it sleeps and holds it again when it returns, so the test
    // and the decrement are one step and two waiters cannot take the same unit.
    auto take = [&](Ms slice) {
        if (!cv_.wait_for(lock, slice, [&] { return count_ > 0; })) return false;
        --count_;
        return true;
    };
    return WaitServing(timeout, take, [&] { ServeUnlocked(lock); }) ? TRUE : FALSE;
}

BOOL CSemaphore::Unlock(LONG count, LONG* previousCount) {
    std::lock_guard lock(mutex_);
    if (previousCount) *previousCount = count_;
    // Compares with the room left, because count_ + count could overflow. With 2 of 3 units
    // present, giving back 1 succeeds and 2 is refused.
    if (count <= 0 || count > max_ - count_) return FALSE;
    count_ += count;
    if (count == 1)
        cv_.notify_one();
    else
        cv_.notify_all();
    return TRUE;
}

LONG CSemaphore::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

// --- CEvent

CEvent::CEvent(BOOL initiallySet, BOOL manualReset)
    : set_(initiallySet != FALSE), manual_(manualReset != FALSE) {}

BOOL CEvent::SetEvent() {
    std::lock_guard lock(mutex_);
    // With nobody waiting the flag stays set, and the next Lock on an auto-reset event takes it at
    // once.
    set_ = true;
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
    return TRUE;
}

BOOL CEvent::ResetEvent() {
    std::lock_guard lock(mutex_);
    set_ = false;
    return TRUE;
}

// Marks the waiters listed now instead of leaving set_ on, so a thread that comes later finds no
// signal and a pulse with no waiters is lost. For an auto-reset event with A and B waiting, one
// pulse marks A, and a second one before A wakes marks B. notify_all is needed because a condition
// variable cannot wake a chosen thread; the unmarked ones go back to waiting.
BOOL CEvent::PulseEvent() {
    std::lock_guard lock(mutex_);
    for (Waiter* w : waiters_) {
        if (w->pulsed) continue;  // released by an earlier pulse, not awake yet
        w->pulsed = true;
        if (!manual_) break;
    }
    set_ = false;
    cv_.notify_all();
    return TRUE;
}

BOOL CEvent::Lock(DWORD timeout) {
    std::unique_lock lock(mutex_);
    Waiter me;
    // Listed before the first wait, so a pulse also counts while the mutex is free during message
    // serving.
    waiters_.push_back(&me);
    auto take = [&](Ms slice) {
        if (!cv_.wait_for(lock, slice, [&] { return set_ || me.pulsed; })) return false;
        // A waiter released by a pulse leaves set_ alone, so a signal set after the pulse remains
        // for another thread.
        if (!me.pulsed && !manual_) set_ = false;
        return true;
    };
    const bool taken = WaitServing(timeout, take, [&] { ServeUnlocked(lock); });
    // The mutex is held again here. The entry lives on this stack frame, so it has to leave the
    // list on success and on timeout alike.
    waiters_.remove(&me);
    return taken ? TRUE : FALSE;
}

int CEvent::WaitingThreads() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(waiters_.size());
}

bool CEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

// --- CSingleLock

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : object_(object) {
    if (initialLock) Lock();
}

// Does nothing when the lock is not held, so an earlier explicit Unlock is not repeated.
CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout) {
    // A second Lock while holding succeeds without locking the object again, so one Unlock is
    // enough. With a null object it fails.
    if (!object_ || locked_) return locked_ ? TRUE : FALSE;
    locked_ = object_->Lock(timeout) != FALSE;
    return locked_ ? TRUE : FALSE;
}

BOOL CSingleLock::Unlock() {
    if (!object_ || !locked_) return FALSE;
    locked_ = false;
    return object_->Unlock();
}

// --- CWinThread

struct CWinThread::State {
    // Guards the fields below once the thread exists. The condition variable announces the
    // thread's id, the opening of the gate and the end.
    std::mutex mutex;
    std::condition_variable cv;
    bool created = false;
    bool released = false;   // the start gate is open
    bool abandoned = false;  // destroyed before it was resumed: do not run
    bool done = false;
    DWORD exitCode = STILL_ACTIVE;
    pthread_t thread{};
    pid_t tid = 0;                 // the system's id of the thread, known once it has started
    CWinThread* object = nullptr;  // cleared when the owner destroys the object
};

namespace {

// Carries a shared reference through the void* argument of pthread_create. The new thread deletes
// the box, or CreateThread does when no thread was made.
struct StartBox {
    std::shared_ptr<CWinThread::State> state;
};

void* ThreadStart(void* arg) {
    std::unique_ptr<StartBox> box(static_cast<StartBox*>(arg));
    std::shared_ptr<CWinThread::State> st = box->state;
    CWinThread* self = nullptr;
    {
        std::unique_lock lock(st->mutex);
        // Published before the gate, so the priority of a suspended thread can already be set.
        st->tid = gettid();
        st->cv.notify_all();
        st->cv.wait(lock, [&] { return st->released; });
        // When abandoned, self stays null: the thread skips its function, ends with code 0 and
        // still reports done.
        if (!st->abandoned) self = st->object;
    }
    DWORD code = 0;
    if (self) {
        code = self->m_pfnThreadProc ? self->m_pfnThreadProc(self->m_pThreadParams) : 0;
        bool autoDelete;
        {
            std::lock_guard lock(st->mutex);
            // The object is compared first because the thread function may have deleted it, and
            // then self must not be read. It is also cleared once another thread is destroying the
            // object, which prevents a second delete.
            autoDelete = st->object == self && self->m_bAutoDelete;
        }
        // Runs outside the mutex because the destructor locks it. The local st keeps the State
        // alive afterwards.
        if (autoDelete) delete self;
    }
    {
        std::lock_guard lock(st->mutex);
        st->exitCode = code;
        // Set after the last use of the object, since a destructor waiting on another thread frees
        // it as soon as it sees this.
        st->done = true;
    }
    st->cv.notify_all();
    return nullptr;
}

}  // namespace

CWinThread::CWinThread() : CWinThread(nullptr, nullptr) {}

CWinThread::CWinThread(AFX_THREADPROC proc, LPVOID param)
    : m_pThreadParams(param), m_pfnThreadProc(proc), state_(std::make_shared<State>()) {
    state_->object = this;
}

CWinThread::~CWinThread() {
    std::unique_lock lock(state_->mutex);
    state_->object = nullptr;
    if (!state_->created) return;
    // Waiting here would never end, because this same thread has yet to set done.
    if (pthread_equal(state_->thread, pthread_self())) return;  // deleting itself on its thread
    if (!state_->released) {
        state_->abandoned = true;
        state_->released = true;
        state_->cv.notify_all();
    }
    state_->cv.wait(lock, [&] { return state_->done; });
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize) {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->created) return FALSE;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return FALSE;
    // Detached because no one calls pthread_join; waiting for the end relies on done instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0) {
        long page = sysconf(_SC_PAGESIZE);
        if (page <= 0) page = 4096;
        size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
        // Rounds up to whole pages, as some systems refuse other sizes: 100000 with 4096-byte
        // pages becomes 102400.
        size = (size + page - 1) / page * page;
        if (pthread_attr_setstacksize(&attr, size) != 0) {
            pthread_attr_destroy(&attr);
            return FALSE;
        }
    }
    const bool suspended = (createFlags & CREATE_SUSPENDED) != 0;
    // Held across pthread_create, so the new thread blocks on its first lock until the handle and
    // created are in place.
    std::lock_guard lock(state_->mutex);
    state_->released = !suspended;
    m_nThreadID = g_nextThreadId.fetch_add(1);
    auto* box = new StartBox{state_};
    int rc = pthread_create(&state_->thread, &attr, ThreadStart, box);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete box;
        // Puts the state back so that CreateThread can be tried again.
        state_->released = false;
        m_nThreadID = 0;
        return FALSE;
    }
    // The caller goes on without waiting for the thread to be scheduled; its system id is
    // waited for only where it is needed.
    state_->created = true;
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    std::lock_guard lock(state_->mutex);
    if (!state_->created) return 0xFFFFFFFFu;
    if (state_->released) return 0;
    // The gate opens once and does not close again, so later calls return 0.
    state_->released = true;
    state_->cv.notify_all();
    return 1;
}

BOOL CWinThread::SetThreadPriority(int priority) {
    int offset;
    switch (priority) {
        case THREAD_PRIORITY_IDLE:
            offset = 19;
            break;
        case THREAD_PRIORITY_LOWEST:
            offset = 10;
            break;
        case THREAD_PRIORITY_BELOW_NORMAL:
            offset = 5;
            break;
        case THREAD_PRIORITY_NORMAL:
            offset = 0;
            break;
        case THREAD_PRIORITY_ABOVE_NORMAL:
            offset = -5;
            break;
        case THREAD_PRIORITY_HIGHEST:
            offset = -10;
            break;
        case THREAD_PRIORITY_TIME_CRITICAL:
            offset = -20;
            break;
        default:
            return FALSE;
    }
    static const int processNice = [] {
        // -1 is a valid nice value, so errno has to be cleared first and tested to recognise a
        // failure.
        errno = 0;
        const int n = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
        return errno == 0 ? n : 0;
    }();
    // With a process nice of 5, LOWEST gives 15, while IDLE would give 24 and is held at 19.
    const int nice = std::clamp(processNice + offset, -20, 19);
    // Under the lock the thread cannot finish, so its id names no other thread meanwhile.
    std::unique_lock lock(state_->mutex);
    if (!state_->created) return FALSE;
    // CreateThread can return before the thread has run at all. The wait frees the mutex so the
    // thread can store its id.
    state_->cv.wait(lock, [&] { return state_->tid != 0 || state_->done; });
    if (state_->done || state_->tid == 0) return FALSE;
    // Linux applies this call to the single thread when given a thread id. priority_ is changed
    // after success, so a refusal leaves the old value.
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(state_->tid), nice) != 0) return FALSE;
    priority_ = priority;
    return TRUE;
}

DWORD CWinThread::Wait(DWORD timeout) {
    // A reference of its own, because an object with m_bAutoDelete may delete itself during the
    // wait.
    std::shared_ptr<State> st = state_;
    {
        std::lock_guard lock(st->mutex);
        if (!st->created || st->done) return WAIT_OBJECT_0;
    }
    std::unique_lock lock(st->mutex);
    bool ok = WaitServing(
        timeout, [&](Ms slice) { return st->cv.wait_for(lock, slice, [&] { return st->done; }); },
        [&] { ServeUnlocked(lock); });
    return ok ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

bool CWinThread::HasEnded() const {
    std::lock_guard lock(state_->mutex);
    // A thread still behind the gate counts as ended, since it has not touched the object's code.
    return !state_->created || !state_->released || state_->done ||
           pthread_equal(state_->thread, pthread_self());
}

void CWinThread::AbandonIfSuspended() {
    std::lock_guard lock(state_->mutex);
    if (!state_->created || state_->released) return;
    // Opening the gate with this flag set lets the thread run through to done, which a following
    // Wait depends on.
    state_->abandoned = true;
    state_->released = true;
    state_->cv.notify_all();
}

BOOL CWinThread::GetExitCode(DWORD* code) const {
    std::lock_guard lock(state_->mutex);
    if (!state_->created) return FALSE;
    if (code) *code = state_->done ? state_->exitCode : STILL_ACTIVE;
    return TRUE;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT stackSize,
                           DWORD createFlags) {
    auto* t = new CWinThread(proc, param);
    // Starts suspended even when the caller did not ask, so that the priority is in force before
    // the function's first instruction.
    if (!t->CreateThread(createFlags | CREATE_SUSPENDED, stackSize)) {
        delete t;
        return nullptr;
    }
    // A priority the system refuses leaves the thread at normal priority.
    if (priority != THREAD_PRIORITY_NORMAL) t->SetThreadPriority(priority);
    // From here a thread with m_bAutoDelete may finish and delete t at any moment. A caller that
    // needs the pointer longer passes CREATE_SUSPENDED, clears m_bAutoDelete and then resumes.
    if (!(createFlags & CREATE_SUSPENDED)) t->ResumeThread();
    return t;
}

// --- CThread

CThread::CThread() : CWinThread(&CThread::ThreadProc, nullptr) {
    // Stored as a CThread*, the type ThreadProc casts the void* back to.
    m_pThreadParams = this;
    m_bAutoDelete = FALSE;
}

CThread::~CThread() {
#ifndef NDEBUG
    // The members of the subclass are gone already: a Run still running would use them.
    if (!HasEnded()) {
        std::fprintf(stderr, "CThread destroyed while its thread is still running\n");
        std::abort();
    }
#endif
}

void CThread::StopAndWait() {
    // The request comes first so that Run can see it early, and a suspended thread has to be
    // abandoned before the wait or it would never end. Call this from another thread: Run cannot
    // return while it waits for itself.
    RequestStop();
    AbandonIfSuspended();
    Wait(INFINITE);
}

bool CThread::Start(bool suspended, UINT stackSize) {
    return CreateThread(suspended ? CREATE_SUSPENDED : 0, stackSize) != FALSE;
}

UINT CThread::ThreadProc(LPVOID object) {
    if (!object) return 1;
    static_cast<CThread*>(object)->Run();
    return 0;
}
