#pragma once
// Window handles, the user-interface message queue and timers.
//
// One user-interface thread (the thread that started the application) owns every message
// target. Any thread may post to a target: posted messages wait in one queue and are
// dispatched on the user-interface thread in the order they were posted, by the window
// system's main loop or by ly::PumpMessages. SendMessage calls the target directly on the
// user-interface thread; from a worker it waits until the user-interface thread has handled
// the message. A user-interface thread that waits on a thread object, event, semaphore or
// critical section (platform/threads.h) keeps serving sent messages meanwhile, so a worker
// blocked in SendMessage cannot deadlock against it. A worker must not send while holding a
// lock that the user-interface thread takes with std primitives of its own.
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/services.h"
#include "platform/wintypes.h"

#ifndef LY_HAS_HWND
#define LY_HAS_HWND
struct HWND__;
typedef HWND__* HWND;
#endif

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETREDRAW = 0x000B;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_MEASUREITEM = 0x002C;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_INITMENU = 0x0116;
constexpr UINT WM_INITMENUPOPUP = 0x0117;
constexpr UINT WM_MENUSELECT = 0x011F;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MDIDESTROY = 0x0221;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
};
typedef MSG* LPMSG;

namespace ly {

// Something that receives window messages through a handle. Create and destroy targets on
// the user-interface thread. The handle of a destroyed target is never given out again;
// messages still queued for it are dropped.
class MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    HWND GetSafeHwnd() const { return hwnd_; }
    // Handles one message; the base answers 0.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The window-system widget behind this target, if any (owner of boxes and dialogs).
    virtual void* NativeWidget() const { return nullptr; }
    // A target that takes posted messages at once, without the queue (a window of another
    // process), answers true; DeliverPost then says whether the message went.
    virtual bool TakesPostsAtOnce() const { return false; }
    virtual bool DeliverPost(UINT, WPARAM, LPARAM) { return false; }

    // The live target of a handle, or nullptr.
    static MessageTarget* FromHandle(HWND hwnd);

private:
    HWND hwnd_;
};

// Whether the calling thread is the user-interface thread.
bool IsUiThread();
// Makes the calling thread the user-interface thread (the application does this at start).
void SetUiThread();

// On the user-interface thread: lets the window system handle its pending events, then
// serves sent messages and dispatches every posted message waiting now. Elsewhere nothing.
void PumpMessages();
// Pumps until DONE answers true or TIMEOUT_MS have passed; returns DONE's last answer.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);
// On the user-interface thread: handles what workers sent (SendMessage, RunOnUiThread).
void ServeSentMessages();

// Queues FN to run on the user-interface thread, in order with posted messages.
void PostToUiThread(std::function<void()> fn);
// Runs FN on the user-interface thread and waits for it (directly when called there).
// An exception thrown by FN is rethrown to the caller.
void RunOnUiThread(const std::function<void()>& fn);

// RunOnUiThread with a result: the worker side of a request to the user-interface thread.
template <class F>
auto CallOnUiThread(F&& fn) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        RunOnUiThread(std::function<void()>(std::forward<F>(fn)));
    } else {
        std::optional<R> result;
        RunOnUiThread([&] { result.emplace(fn()); });
        return std::move(*result);
    }
}

// Number of posted messages waiting.
int PendingMessageCount();
// Whether HWND has a timer running (user-interface thread).
bool HasTimer(HWND hwnd);
// The period of timer ID of HWND in milliseconds; 0 when it is not running.
UINT TimerPeriod(HWND hwnd, UINT_PTR id);

namespace detail {
// Ties the queue to the window system's event loop (after it exists) and unties it (before
// it goes away). Done by the application start and end.
void AttachEventLoop();
void DetachEventLoop();
// TranslateMessage asks the window layer's translate hook.
using TranslateHook = BOOL (*)(const MSG* msg);
void SetTranslateHook(TranslateHook hook);
}  // namespace detail

// The application object's part in the message loop, a service the application object
// installs while it lives (platform/services.h):
// - filter: every posted message and WM_TIMER for a window, before it is dispatched; true when
//   it took care of the message itself;
// - preTranslate: every input message before its window gets it; TRUE when it was consumed
//   (without one, the window and its parents' PreTranslateMessage are asked);
// - afterMessage: after each message taken (the idle bookkeeping);
// - onException: a window procedure threw; without it the error is written to the error output.
struct MessageLoopHooks {
    bool (*filter)(MSG& msg) = nullptr;
    BOOL (*preTranslate)(MSG* msg) = nullptr;
    void (*afterMessage)(const MSG* msg) = nullptr;
    void (*onException)(std::exception_ptr error, const MSG* msg) = nullptr;
};
struct MessageLoopService {
    using Value = MessageLoopHooks;
};

}  // namespace ly

// Queues a message for HWND (any thread). FALSE when HWND is not a live target. A null HWND
// posts a message that only a GetMessage/PeekMessage loop sees.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the target's handler on the user-interface thread and returns its answer; 0 for a
// handle that is not a live target.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hwnd);
// Queues WM_QUIT; when the main loop meets it, the loop ends with EXIT_CODE.
void PostQuitMessage(int exitCode);

// Takes the next queued message (of HWND, within MIN..MAX when given) without dispatching it.
// User-interface thread only; FALSE when none waits.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Waits for the next queued message; FALSE for WM_QUIT.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Starts (or restarts, for an id already running) timer ID of HWND: every ELAPSE
// milliseconds (at least 10) the target gets WM_TIMER with the id in wParam, or PROC is
// called instead. Returns the id (non-zero), 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
// Stops timer ID of HWND; FALSE when there is none.
BOOL KillTimer(HWND hwnd, UINT_PTR id);
