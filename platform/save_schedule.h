#pragma once
// When a document's recovery copy falls due: after a number of undoable actions or of minutes,
// by a rule (0 by minutes, 1 by actions, 2 by whichever comes first, anything else never). A
// save that falls due off the user-interface thread, or while the document is busy (a job on a
// worker changes it), waits: it is done at the first count on the user-interface thread that
// finds the document idle. Actions may be counted on any thread, minutes on the user-interface
// thread; the save and the busy test run on the user-interface thread only.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace ly {

class SaveSchedule {
public:
    struct Hooks {
        // Read at each count: the rule and the two intervals (below 1 counts as 1).
        std::function<std::int32_t()> rule;
        std::function<std::int32_t()> actionInterval;
        std::function<std::int32_t()> minuteInterval;
        std::function<bool()> busy;
        std::function<void()> save;
    };

    explicit SaveSchedule(Hooks hooks);

    void OnAction();
    void OnMinute();
    // One minute tick at NOW: counted unless one was counted less than 59 seconds before (every
    // view of a document forwards its own timer).
    void OnMinuteTick(std::chrono::steady_clock::time_point now);
    // A save fell due and has not been done.
    bool IsPending() const { return pending_.load(); }
    void MarkPending() { pending_.store(true); }
    void ClearPending() { pending_.store(false); }

private:
    void SaveWhenIdle();

    Hooks hooks_;
    std::atomic<std::int32_t> actions_{0};
    std::int32_t minutes_ = 0;
    std::atomic<bool> pending_{false};
    std::optional<std::chrono::steady_clock::time_point> lastTick_;
};

}  // namespace ly
