/*
 * Counts actions and minutes, turns a full count into a pending flag, and turns the flag into a
 * save. Each counter wraps to zero at its interval, and a wrap under a matching rule sets the
 * flag. Every count ends in SaveWhenIdle, which leaves the flag set when it cannot save yet, so a
 * later count tries again.
 */
#include "platform/save_schedule.h"

#include <algorithm>
#include <utility>

#include "platform/messages.h"

namespace ly {

namespace {
constexpr auto kMinuteSpacing = std::chrono::seconds(59);

bool SavesByMinutes(std::int32_t rule) { return rule == 0 || rule == 2; }
bool SavesByActions(std::int32_t rule) { return rule == 1 || rule == 2; }

std::int32_t Interval(const std::function<std::int32_t()>& read) {
    return std::max<std::int32_t>(1, read ? read() : 1);
}
std::int32_t Rule(const std::function<std::int32_t()>& read) { return read ? read() : -1; }
}  // namespace

SaveSchedule::SaveSchedule(Hooks hooks) : hooks_(std::move(hooks)) {}

void SaveSchedule::OnAction() {
    const std::int32_t interval = Interval(hooks_.actionInterval);
    // Actions can arrive on several threads, so the new count goes in by compare and exchange; a
    // failed try reloads count. With interval 3 the stored values run 1, 2, 0, and the 0 makes a
    // save due.
    std::int32_t count = actions_.load();
    while (!actions_.compare_exchange_weak(count, (count + 1) % interval)) {
    }
    if ((count + 1) % interval == 0 && SavesByActions(Rule(hooks_.rule))) pending_.store(true);
    SaveWhenIdle();
}

void SaveSchedule::OnMinute() {
    minutes_ = (minutes_ + 1) % Interval(hooks_.minuteInterval);
    if (minutes_ == 0 && SavesByMinutes(Rule(hooks_.rule))) pending_.store(true);
    SaveWhenIdle();
}

void SaveSchedule::OnMinuteTick(std::chrono::steady_clock::time_point now) {
    if (lastTick_ && now - *lastTick_ < kMinuteSpacing) {
        SaveWhenIdle();
        return;
    }
    lastTick_ = now;
    OnMinute();
}

void SaveSchedule::SaveWhenIdle() {
    // Off the user-interface thread nothing is read of the document, not even its busy flag.
    if (!pending_.load() || !IsUiThread()) return;
    if (hooks_.busy && hooks_.busy()) return;
    // Cleared before the save runs, so a request raised during it stays pending.
    pending_.store(false);
    if (hooks_.save) hooks_.save();
}

}  // namespace ly
