#pragma once
// Worker threads and synchronisation objects.
//
// Waiting on the user-interface thread: every Lock/Wait below, when called on the
// user-interface thread, keeps serving messages that worker threads send to it
// (SendMessage, ly::RunOnUiThread), so a worker that waits for the user-interface thread
// cannot deadlock against a user-interface thread that waits for the worker. Posted
// messages are not dispatched during such a wait.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "platform/wintypes.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();
std::uint64_t GetTickCount64();
void Sleep(DWORD milliseconds);

struct SYSTEM_INFO {
    DWORD dwPageSize = 0;
    DWORD dwNumberOfProcessors = 0;
};
void GetSystemInfo(SYSTEM_INFO* info);

namespace ly {
// Number of processors this process may run on (at least 1).
int ProcessorCount();
}  // namespace ly

// Base of the objects a thread can wait for.
class CSyncObject {
public:
    virtual ~CSyncObject() = default;
    virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
};

// A recursive lock: the thread that holds it may lock it again.
class CCriticalSection : public CSyncObject {
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    BOOL Lock() { return Lock(INFINITE); }
    BOOL Lock(DWORD timeout) override;
    BOOL Unlock() override;

private:
    std::recursive_timed_mutex mutex_;
};

// Counting semaphore: Lock takes one unit (waiting while none is left), Unlock gives back.
class CSemaphore : public CSyncObject {
public:
    explicit CSemaphore(LONG initialCount = 1, LONG maxCount = 1);
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;
    BOOL Lock(DWORD timeout = INFINITE) override;
    BOOL Unlock() override { return Unlock(1, nullptr); }
    // Adds COUNT units; fails and changes nothing when the count would pass the maximum.
    BOOL Unlock(LONG count, LONG* previousCount);
    LONG Count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    LONG count_;
    LONG max_;
};

// Event: signalled by SetEvent. An auto-reset event releases one waiter and resets itself;
// a manual-reset event stays signalled until ResetEvent. PulseEvent releases the threads
// waiting at that moment (all of them, or one for an auto-reset event) and leaves the event
// reset; a thread that starts waiting afterwards waits.
class CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL initiallySet = FALSE, BOOL manualReset = FALSE);
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    BOOL SetEvent();
    BOOL ResetEvent();
    BOOL PulseEvent();
    BOOL Lock(DWORD timeout = INFINITE) override;
    BOOL Unlock() override { return TRUE; }
    bool IsSet() const;
    // Number of threads waiting in Lock now.
    int WaitingThreads() const;

private:
    struct Waiter {
        bool pulsed = false;
    };
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::list<Waiter*> waiters_;  // in the order they began to wait
    bool set_;
    bool manual_;
};

// Holds a lock on a sync object for a scope.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    BOOL Lock(DWORD timeout = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() const { return locked_; }

private:
    CSyncObject* object_;
    bool locked_ = false;
};

typedef UINT (*AFX_THREADPROC)(LPVOID);

// A thread running a thread function with a parameter. Created running or suspended (then
// ResumeThread starts it). With m_bAutoDelete (the default) the object deletes itself when
// the thread function returns; otherwise its owner deletes it. Destroying a thread object
// from another thread waits for the thread to end (a never-resumed thread is abandoned).
class CWinThread {
public:
    CWinThread(AFX_THREADPROC proc, LPVOID param);
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread (stack size 0: the default). FALSE when it cannot be created.
    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0);
    // Starts a suspended thread: returns the previous suspend count (1), 0 for a running
    // thread, 0xFFFFFFFF without a thread.
    DWORD ResumeThread();
    // Changes the scheduling of the running (or suspended) thread: each THREAD_PRIORITY_ value
    // is a nice value of the thread relative to the process's (IDLE +19, LOWEST +10,
    // BELOW_NORMAL +5, NORMAL 0, ABOVE_NORMAL -5, HIGHEST -10, TIME_CRITICAL -20). FALSE, and
    // nothing changed, without a thread, for another value, or where the system does not let
    // this user raise the thread's priority that far.
    BOOL SetThreadPriority(int priority);
    int GetThreadPriority() const { return priority_; }

    // Waits until the thread function has returned: WAIT_OBJECT_0 or WAIT_TIMEOUT
    // (WAIT_OBJECT_0 at once without a thread).
    DWORD Wait(DWORD timeout = INFINITE);
    // The thread function's result, or STILL_ACTIVE while it runs. FALSE without a thread.
    BOOL GetExitCode(DWORD* code) const;
    // True when the thread can no longer run the object's code: never created, never resumed,
    // its function has returned, or the caller is the thread itself.
    bool HasEnded() const;

    BOOL m_bAutoDelete = TRUE;
    DWORD m_nThreadID = 0;
    LPVOID m_pThreadParams = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;

    struct State;

protected:
    CWinThread();
    // A thread created suspended and never resumed will not run: it ends without its function.
    void AbandonIfSuspended();

private:
    std::shared_ptr<State> state_;
    int priority_ = THREAD_PRIORITY_NORMAL;
};

// Creates a thread object for PROC and starts it (suspended with CREATE_SUSPENDED).
// nullptr when the thread cannot be created.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0);

// A thread whose body is the virtual Run. Not deleted automatically (a subclass may set
// m_bAutoDelete).
//
// Run may use the object's members until it returns, so the object must not be destroyed while
// its thread runs: the owner stops and joins it first (StopAndWait, or ly::OwnedThread which
// does so before deleting). In test builds the destructor checks that the thread has ended.
class CThread : public CWinThread {
public:
    CThread();
    ~CThread() override;
    // Creates the thread, suspended when asked, with that stack size (0: default).
    bool Start(bool suspended, UINT stackSize);
    // 1 for a null object; otherwise runs the object's Run and returns 0.
    static UINT ThreadProc(LPVOID object);
    virtual void Run() = 0;

    // Asks Run to end; a Run that can take long polls IsStopRequested. Any thread may ask.
    void RequestStop() { stopRequested_.store(true); }
    bool IsStopRequested() const { return stopRequested_.load(); }
    // RequestStop, then waits until the thread has ended (a suspended thread is not started).
    void StopAndWait();

private:
    std::atomic<bool> stopRequested_{false};
};

namespace ly {

// Owns a CThread object: when it is reset or goes away it stops the thread and waits for it
// to end (CThread::StopAndWait), and only then deletes the object.
template <class T>
class OwnedThread {
public:
    OwnedThread() = default;
    explicit OwnedThread(std::unique_ptr<T> thread) : thread_(std::move(thread)) {}
    ~OwnedThread() { reset(); }
    OwnedThread(OwnedThread&& other) noexcept = default;
    OwnedThread& operator=(OwnedThread&& other) noexcept {
        if (this != &other) reset(std::move(other.thread_));
        return *this;
    }

    void reset(std::unique_ptr<T> next = nullptr) {
        if (thread_) thread_->StopAndWait();
        thread_ = std::move(next);
    }
    T* get() const { return thread_.get(); }
    T* operator->() const { return thread_.get(); }
    T& operator*() const { return *thread_; }
    explicit operator bool() const { return thread_ != nullptr; }

private:
    std::unique_ptr<T> thread_;
};

}  // namespace ly
