#pragma once
// Worker threads and synchronisation objects.
//
// Waiting on the user-interface thread: every Lock/Wait below, when called on the
// user-interface thread, keeps serving messages that worker threads send to it
// (SendMessage, ly::RunOnUiThread), so a worker that waits for the user-interface thread
// cannot deadlock against a user-interface thread that waits for the worker. Posted
// messages are not dispatched during such a wait.
#include <chrono>
#include <condition_variable>
#include <cstdint>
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
constexpr int THREAD_PRIORITY_NORMAL = 0;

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
// a manual-reset event stays signalled until ResetEvent.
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

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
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
    BOOL SetThreadPriority(int priority);
    int GetThreadPriority() const { return priority_; }

    // Waits until the thread function has returned: WAIT_OBJECT_0 or WAIT_TIMEOUT
    // (WAIT_OBJECT_0 at once without a thread).
    DWORD Wait(DWORD timeout = INFINITE);
    // The thread function's result, or STILL_ACTIVE while it runs. FALSE without a thread.
    BOOL GetExitCode(DWORD* code) const;

    BOOL m_bAutoDelete = TRUE;
    DWORD m_nThreadID = 0;
    LPVOID m_pThreadParams = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;

    struct State;

protected:
    CWinThread();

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
class CThread : public CWinThread {
public:
    CThread();
    // Creates the thread, suspended when asked, with that stack size (0: default).
    bool Start(bool suspended, UINT stackSize);
    // 1 for a null object; otherwise runs the object's Run and returns 0.
    static UINT ThreadProc(LPVOID object);
    virtual void Run() = 0;
};
