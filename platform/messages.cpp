/*
 * Carries messages, functors and timer ticks to one user-interface thread on top of the Qt event
 * loop. Posted and sent items wait in two queues under one mutex; a wake event makes the pump
 * object serve the sent ones first, then the posted ones. PeekMessage and GetMessage take from the
 * same posted queue, and while they let Qt run, the pump leaves posted items to them. Handles are
 * keys into a table of live targets, looked up again at delivery. Until AttachEventLoop has made
 * the pump, nothing wakes the loop and items wait for an explicit pump call.
 */
#include "platform/messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/threads.h"

namespace ly {
namespace {

using Clock = std::chrono::steady_clock;

// The main thread is the user-interface thread unless the application says otherwise.
std::thread::id g_uiThread = std::this_thread::get_id();
std::mutex g_uiThreadMutex;

// --- targets

struct Targets {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, MessageTarget*> map;
    // Handles run 0x10000, 0x10004 and so on. The counter only goes up, so a stale handle fails
    // the lookup instead of reaching a newer target.
    std::uintptr_t next = 0x10000;
};
// Built on first use, so targets constructed during static initialization find the table ready.
Targets& targets() {
    static Targets t;
    return t;
}

// --- queue

struct SentWait {
    std::mutex mutex;
    std::condition_variable cv;
    // The waiter tests this flag under the mutex, so an answer given before the wait begins is not
    // missed and a spurious wakeup does not end the wait.
    bool done = false;
    LRESULT result = 0;
    std::exception_ptr error;
};

struct Item {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    std::function<void()> fn;        // a functor instead of a message
    std::shared_ptr<SentWait> wait;  // set for sent items
};

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 0x4C59);

class Pump;

struct Queue {
    std::mutex mutex;
    std::deque<Item> posted;
    std::deque<Item> sent;
    Pump* pump = nullptr;      // lives on the user-interface thread
    bool wakePending = false;  // a wake event is on its way
};
Queue& queue() {
    static Queue q;
    return q;
}

std::atomic<detail::TranslateHook> g_translateHook{nullptr};

// Event-loop level at which a PeekMessage/GetMessage call lets the window system run, or -1.
// A wake event met at that level leaves the posted messages to the call; a modal loop
// opened meanwhile (a deeper level) still drains them.
thread_local int t_manualPumpLevel = -1;
// Set when a wake event was left to the running PeekMessage/GetMessage call.
thread_local bool t_wakeLeftToPeek = false;

// If PeekMessage runs at loop level 1, a modal loop opened by an event handler runs at level 2;
// the levels differ there and posted items are drained as usual.
bool InManualPump() {
    return t_manualPumpLevel >= 0 && QThread::currentThread()->loopLevel() == t_manualPumpLevel;
}

void WakeLocked();

// Lets the window system handle its events on behalf of PeekMessage/GetMessage. A call that
// filters takes only some messages: when it has taken the wake event, the messages it leaves
// would wait until something else is posted, so the loop is woken again for them.
void ProcessEventsForPeek(QEventLoop::ProcessEventsFlags flags) {
    // Calls nest: a handler run by processEvents may call PeekMessage itself, so the outer call's
    // state is saved here and put back at the end.
    const int savedLevel = t_manualPumpLevel;
    const bool savedLeft = t_wakeLeftToPeek;
    t_manualPumpLevel = QThread::currentThread()->loopLevel();
    t_wakeLeftToPeek = false;
    QCoreApplication::processEvents(flags);
    if (t_wakeLeftToPeek) {
        std::lock_guard lock(queue().mutex);
        if (!queue().posted.empty()) WakeLocked();
    }
    t_manualPumpLevel = savedLevel;
    t_wakeLeftToPeek = savedLeft;
}

void DrainPosted();

class Pump : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() != kWakeEvent) return QObject::event(e);
        {
            // Cleared before any item is served, so that an item queued during the work below
            // posts a fresh wake event instead of relying on this one, which is already used up.
            std::lock_guard lock(queue().mutex);
            queue().wakePending = false;
        }
        ServeSentMessages();
        if (InManualPump())
            t_wakeLeftToPeek = true;
        else
            DrainPosted();
        return true;
    }
};

// Asks the event loop to come and drain the queue. Caller holds the queue mutex.
void WakeLocked() {
    Queue& q = queue();
    // One wake event covers a burst: 100 posts before the loop runs put a single event in Qt's
    // queue. Without a pump the items just stay queued, and AttachEventLoop wakes the loop for
    // them.
    if (!q.pump || q.wakePending) return;
    q.wakePending = true;
    QCoreApplication::postEvent(q.pump, new QEvent(kWakeEvent));
}

void Complete(const std::shared_ptr<SentWait>& w, LRESULT result, std::exception_ptr error) {
    {
        std::lock_guard lock(w->mutex);
        w->done = true;
        w->result = result;
        w->error = error;
    }
    w->cv.notify_all();
}

LRESULT CallTarget(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageTarget* t = MessageTarget::FromHandle(hwnd);
    return t ? t->WindowProc(message, wParam, lParam) : 0;
}

// Runs one sent item and releases its waiter.
void RunSent(Item& item) {
    LRESULT result = 0;
    std::exception_ptr error;
    // Anything thrown is caught and handed to the sender. If it escaped here, Complete would be
    // skipped and the sending thread would go on waiting.
    try {
        if (item.fn)
            item.fn();
        else
            result = CallTarget(item.hwnd, item.message, item.wParam, item.lParam);
    } catch (...) {
        error = std::current_exception();
    }
    Complete(item.wait, result, error);
}

// Reached when the pump drains WM_QUIT. A GetMessage loop takes the message from the queue itself
// and ends by returning FALSE.
void HandleQuit(int code) {
    if (QCoreApplication::instance()) QCoreApplication::exit(code);
}

// Dispatches one posted item taken from the queue.
void DispatchPosted(Item& item) {
    if (item.fn) {
        item.fn();
    } else if (item.message == WM_QUIT && !item.hwnd) {
        HandleQuit(static_cast<int>(item.wParam));
    } else if (item.hwnd) {
        MSG msg{item.hwnd, item.message, item.wParam, item.lParam, item.time};
        auto filter = GetService<MessageLoopService>().filter;
        if (!filter || !filter(msg)) CallTarget(item.hwnd, item.message, item.wParam, item.lParam);
    }
}

// Dispatches the posted items waiting now (not those posted meanwhile, so the window
// system keeps getting its turn); wakes the loop again when more are left.
void DrainPosted() {
    if (!IsUiThread()) return;
    size_t n;
    {
        std::lock_guard lock(queue().mutex);
        // With 3 items waiting, n is 3; a fourth posted by one of the handlers stays for the next
        // wake event.
        n = queue().posted.size();
    }
    while (n-- > 0) {
        Item item;
        {
            std::lock_guard lock(queue().mutex);
            // A handler may have run a nested loop that already emptied the queue, so the count
            // taken above is only an upper limit.
            if (queue().posted.empty()) break;
            item = std::move(queue().posted.front());
            queue().posted.pop_front();
        }
        // Runs with the mutex released, because handlers post messages themselves and the mutex is
        // not recursive.
        DispatchPosted(item);
        // Served between posted items, so that a waiting worker is not held up by the whole batch.
        ServeSentMessages();
    }
    std::lock_guard lock(queue().mutex);
    if (!queue().posted.empty()) WakeLocked();
}

void Enqueue(Item item, bool sent) {
    std::lock_guard lock(queue().mutex);
    (sent ? queue().sent : queue().posted).push_back(std::move(item));
    WakeLocked();
}

// Sends ITEM from a worker and waits for its answer.
LRESULT SendAndWait(Item item) {
    // Shared by both threads, so it outlives whichever side lets go first: the sender may return
    // while Complete is still notifying.
    auto w = std::make_shared<SentWait>();
    item.wait = w;
    Enqueue(std::move(item), true);
    std::unique_lock lock(w->mutex);
    w->cv.wait(lock, [&] { return w->done; });
    if (w->error) std::rethrow_exception(w->error);
    return w->result;
}

// Functors and WM_QUIT pass every filter, so a filtered loop still runs internal work and can
// still end. A null window matches all windows, and a range of 0 to 0 matches all messages.
bool Matches(const Item& item, HWND hwnd, UINT lo, UINT hi) {
    if (item.fn) return true;
    if (item.message == WM_QUIT) return true;
    if (hwnd && item.hwnd != hwnd) return false;
    if ((lo || hi) && (item.message < lo || item.message > hi)) return false;
    return true;
}

// --- timers

struct TimerKey {
    HWND hwnd;
    UINT_PTR id;
    // Ordering by window first keeps one window's timers adjacent, which HasTimer relies on.
    bool operator<(const TimerKey& o) const { return hwnd != o.hwnd ? hwnd < o.hwnd : id < o.id; }
};
std::map<TimerKey, QTimer*>& timers() {  // user-interface thread only
    static std::map<TimerKey, QTimer*> t;
    return t;
}

BOOL KillTimerOnUi(HWND hwnd, UINT_PTR id) {
    auto it = timers().find({hwnd, id});
    if (it == timers().end()) return FALSE;
    QTimer* t = it->second;
    timers().erase(it);
    t->stop();
    // Deleted later rather than now, because a timer procedure may kill its own timer while that
    // QTimer is still emitting its signal.
    t->deleteLater();
    return TRUE;
}

void KillTimersOf(HWND hwnd) {
    auto& m = timers();
    for (auto it = m.begin(); it != m.end();) {
        if (it->first.hwnd == hwnd) {
            it->second->stop();
            it->second->deleteLater();
            it = m.erase(it);
        } else {
            ++it;
        }
    }
}

// A timer procedure threw: the application hears of it as of a window procedure's throw.
void ReportTimerProcException(std::exception_ptr error, const MSG& msg) {
    if (auto handler = GetService<MessageLoopService>().onException) {
        handler(error, &msg);
        return;
    }
    std::fprintf(stderr, "lyrano: timer procedure %lu threw\n", static_cast<unsigned long>(msg.wParam));
}

// Returns 0 without an application object or a live target. A timer already set for the same
// window and id is replaced, and its period starts afresh.
UINT_PTR SetTimerOnUi(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (!QCoreApplication::instance() || !MessageTarget::FromHandle(hwnd)) return 0;
    // Keeps the period between 10 ms and the largest int: 0 becomes 10, 0xFFFFFFFF becomes
    // 0x7FFFFFFF.
    int period = static_cast<int>(std::min<UINT>(std::max<UINT>(elapse, 10), 0x7FFFFFFF));
    KillTimerOnUi(hwnd, id);
    auto* t = new QTimer();
    t->setTimerType(Qt::PreciseTimer);
    t->setInterval(period);
    QObject::connect(t, &QTimer::timeout, [hwnd, id, proc, t] {
        auto it = timers().find({hwnd, id});
        // The pointer is compared as well as the key, since the same window and id may by now
        // belong to a newer timer.
        if (it == timers().end() || it->second != t) return;  // killed meanwhile
        // Looked up at each tick: a target destroyed on another thread only queues the removal of
        // its timers, so a tick can still arrive before that.
        MessageTarget* target = MessageTarget::FromHandle(hwnd);
        if (!target) {
            KillTimerOnUi(hwnd, id);
            return;
        }
        if (proc) {
            // Exceptions must not travel through Qt's signal emission, so they are reported from
            // here.
            try {
                proc(hwnd, WM_TIMER, id, GetTickCount());
            } catch (...) {
                const MSG msg{hwnd, WM_TIMER, id, 0, GetTickCount()};
                ReportTimerProcException(std::current_exception(), msg);
            }
        } else {
            // The tick goes straight to the target after the filter and never enters the posted
            // queue, so PeekMessage does not return it.
            MSG msg{hwnd, WM_TIMER, id, 0, GetTickCount()};
            auto filter = GetService<MessageLoopService>().filter;
            if (!filter || !filter(msg)) target->WindowProc(WM_TIMER, id, 0);
        }
    });
    timers()[{hwnd, id}] = t;
    t->start();
    // A return of 0 means failure, so a timer with id 0 reports 1, though it stays stored under 0.
    return id ? id : 1;
}

}  // namespace

// --- MessageTarget

MessageTarget::MessageTarget() {
    Targets& t = targets();
    std::lock_guard lock(t.mutex);
    std::uintptr_t h = t.next;
    t.next += 4;
    t.map[h] = this;
    hwnd_ = reinterpret_cast<HWND>(h);
}

// The handle leaves the table first, so later lookups fail; then the timers go. They belong to the
// user-interface thread, so another thread posts that step, capturing the handle by value because
// the object is gone when it runs.
MessageTarget::~MessageTarget() {
    {
        Targets& t = targets();
        std::lock_guard lock(t.mutex);
        t.map.erase(reinterpret_cast<std::uintptr_t>(hwnd_));
    }
    if (IsUiThread()) {
        KillTimersOf(hwnd_);
    } else {
        HWND h = hwnd_;
        PostToUiThread([h] { KillTimersOf(h); });
    }
}

LRESULT MessageTarget::WindowProc(UINT, WPARAM, LPARAM) { return 0; }

MessageTarget* MessageTarget::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    Targets& t = targets();
    std::lock_guard lock(t.mutex);
    auto it = t.map.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return it == t.map.end() ? nullptr : it->second;
}

// --- threads

bool IsUiThread() {
    std::lock_guard lock(g_uiThreadMutex);
    return std::this_thread::get_id() == g_uiThread;
}

void SetUiThread() {
    std::lock_guard lock(g_uiThreadMutex);
    g_uiThread = std::this_thread::get_id();
}

// Runs until the queue is empty, including items that arrive meanwhile. The mutex is released
// around each one, so a sent item may itself post or serve messages.
void ServeSentMessages() {
    if (!IsUiThread()) return;
    for (;;) {
        Item item;
        {
            std::lock_guard lock(queue().mutex);
            if (queue().sent.empty()) return;
            item = std::move(queue().sent.front());
            queue().sent.pop_front();
        }
        RunSent(item);
    }
}

// Serves both queues directly after Qt's events, so it also works without an application object or
// a pump.
void PumpMessages() {
    if (!IsUiThread()) return;
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    ServeSentMessages();
    DrainPosted();
}

// Pumps and tests at least once, even with a timeout of 0. The condition is tested before the
// clock, so success on the last round still counts.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        PumpMessages();
        if (done()) return true;
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void PostToUiThread(std::function<void()> fn) {
    Item item;
    item.fn = std::move(fn);
    Enqueue(std::move(item), false);
}

// Returns after FN has run, directly or through the sent queue; what FN throws reaches the caller
// either way.
void RunOnUiThread(const std::function<void()>& fn) {
    if (IsUiThread()) {
        fn();
        return;
    }
    Item item;
    item.fn = fn;
    SendAndWait(std::move(item));
}

bool HasTimer(HWND hwnd) {
    auto& m = timers();
    // Id 0 is the smallest, so this lands on the window's first timer if it has one, otherwise on
    // a later window's timer or the end.
    auto it = m.lower_bound({hwnd, 0});
    return it != m.end() && it->first.hwnd == hwnd;
}

// Gives the period after clamping: a timer set with 1 ms reports 10. The result is 0 when there is
// no such timer.
UINT TimerPeriod(HWND hwnd, UINT_PTR id) {
    auto& m = timers();
    auto it = m.find({hwnd, id});
    return it == m.end() ? 0 : static_cast<UINT>(it->second->interval());
}

// Counts queued functors along with messages, but not sent items.
int PendingMessageCount() {
    std::lock_guard lock(queue().mutex);
    return static_cast<int>(queue().posted.size());
}

namespace detail {

// Call it on the user-interface thread: the pump belongs to the thread that creates it and gets
// its events there. A second call only records the thread again.
void AttachEventLoop() {
    SetUiThread();
    std::lock_guard lock(queue().mutex);
    if (queue().pump || !QCoreApplication::instance()) return;
    queue().pump = new Pump();
    queue().wakePending = false;
    if (!queue().posted.empty() || !queue().sent.empty()) WakeLocked();
}

void SetTranslateHook(TranslateHook hook) { g_translateHook = hook; }

void DetachEventLoop() {
    for (auto& [key, t] : timers()) delete t;
    timers().clear();
    std::deque<Item> sent;
    {
        std::lock_guard lock(queue().mutex);
        delete queue().pump;
        queue().pump = nullptr;
        queue().wakePending = false;
        queue().posted.clear();
        // Taken out under the lock and completed after it, so the waiting workers are released,
        // with result 0, without the queue mutex held.
        sent.swap(queue().sent);
    }
    // Release workers still waiting for an answer.
    for (Item& item : sent) Complete(item.wait, 0, nullptr);
}

}  // namespace detail
}  // namespace ly

using ly::Item;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ly::MessageTarget* target = hwnd ? ly::MessageTarget::FromHandle(hwnd) : nullptr;
    if (hwnd && !target) return FALSE;
    // Such a target bypasses the queue: DeliverPost is called on the posting thread before
    // PostMessage returns, and its answer becomes the result.
    if (target && target->TakesPostsAtOnce())
        return target->DeliverPost(message, wParam, lParam) ? TRUE : FALSE;
    Item item;
    item.hwnd = hwnd;
    item.message = message;
    item.wParam = wParam;
    item.lParam = lParam;
    item.time = GetTickCount();
    ly::Enqueue(std::move(item), false);
    return TRUE;
}

// On the user-interface thread this is a plain call that overtakes everything queued. Another
// thread blocks until the item is served; if the target dies in between, the answer is 0.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!ly::MessageTarget::FromHandle(hwnd)) return 0;
    if (ly::IsUiThread()) return ly::CallTarget(hwnd, message, wParam, lParam);
    Item item;
    item.hwnd = hwnd;
    item.message = message;
    item.wParam = wParam;
    item.lParam = lParam;
    return ly::SendAndWait(std::move(item));
}

BOOL IsWindow(HWND hwnd) { return ly::MessageTarget::FromHandle(hwnd) ? TRUE : FALSE; }

// The quit message joins the end of the posted queue, so messages posted earlier come first.
void PostQuitMessage(int exitCode) {
    Item item;
    item.message = WM_QUIT;
    item.wParam = static_cast<WPARAM>(exitCode);
    ly::Enqueue(std::move(item), false);
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!ly::IsUiThread()) return FALSE;
    if (QCoreApplication::instance()) ly::ProcessEventsForPeek(QEventLoop::AllEvents);
    ly::ServeSentMessages();
    for (;;) {
        Item item;
        {
            std::lock_guard lock(ly::queue().mutex);
            auto& posted = ly::queue().posted;
            auto it = posted.begin();
            while (it != posted.end() && !ly::Matches(*it, hwnd, filterMin, filterMax)) ++it;
            if (it == posted.end()) return FALSE;
            // Without PM_REMOVE the message is copied and stays in its place. A functor is taken
            // out regardless, as the caller must never see it.
            if (!it->fn && !(removeFlags & PM_REMOVE)) {
                if (msg) *msg = MSG{it->hwnd, it->message, it->wParam, it->lParam, it->time};
                return TRUE;
            }
            item = std::move(*it);
            posted.erase(it);
        }
        if (item.fn) {  // internal work runs here and is not shown to the caller
            // Runs without the lock, and the search then restarts from the front because the
            // functor may have changed the queue.
            item.fn();
            continue;
        }
        if (msg) *msg = MSG{item.hwnd, item.message, item.wParam, item.lParam, item.time};
        return TRUE;
    }
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    MSG local;
    if (!msg) msg = &local;
    if (!ly::IsUiThread()) return FALSE;
    for (;;) {
        if (PeekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (QCoreApplication::instance()) {
            // An item posted after the failed peek has also posted a wake event, so this wait ends
            // for it instead of sleeping past it.
            ly::ProcessEventsForPeek(QEventLoop::WaitForMoreEvents);
        } else {
            Sleep(1);
        }
    }
}

BOOL TranslateMessage(const MSG* msg) {
    ly::detail::TranslateHook hook = ly::g_translateHook;
    return hook ? hook(msg) : FALSE;
}

// Calls the target directly, without the message filter that the pump applies in DispatchPosted.
LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !ly::IsUiThread()) return 0;
    return ly::CallTarget(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// The timer table and the QTimer objects belong to the user-interface thread, so the work is done
// there. The call needs the lambda's result and so waits for it, which keeps the captured
// references valid.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    return ly::CallOnUiThread([&] { return ly::SetTimerOnUi(hwnd, id, elapse, proc); });
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    return ly::CallOnUiThread([&] { return ly::KillTimerOnUi(hwnd, id); });
}
