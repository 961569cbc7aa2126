#include "platform/save_schedule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/progress.h"
#include "platform/threads.h"

namespace {

using std::chrono::minutes;
using std::chrono::seconds;
const auto kStart = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

struct Schedule {
    std::int32_t rule = 2, actions = 3, minutes = 2;
    bool busy = false;
    int saves = 0;
    ly::SaveSchedule schedule{{[this] { return rule; }, [this] { return actions; },
                               [this] { return minutes; }, [this] { return busy; }, [this] { ++saves; }}};
};

// Rule 0 counts minutes, 1 actions, 2 both, anything else nothing; an interval below 1 is 1.
TEST(SaveSchedule, RulesAndIntervals) {
    struct Case {
        std::int32_t rule, actions, minutes;
        int actionsDone, minutesDone, saves;
    } cases[] = {
        {0, 3, 2, 6, 1, 0}, {0, 3, 2, 0, 4, 2}, {1, 3, 2, 7, 4, 2},  {2, 3, 2, 3, 2, 2},
        {3, 1, 1, 5, 5, 0}, {1, 0, 2, 3, 0, 3}, {0, 3, -4, 0, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rule << " " << c.actions << " " << c.minutes);
        Schedule s;
        s.rule = c.rule;
        s.actions = c.actions;
        s.minutes = c.minutes;
        for (int i = 0; i < c.actionsDone; ++i) s.schedule.OnAction();
        for (int i = 0; i < c.minutesDone; ++i) s.schedule.OnMinute();
        EXPECT_EQ(s.saves, c.saves);
    }
}

// Ticks of several views within a minute count once; a due save waits while the document is busy
// and is done by the first tick after.
TEST(SaveSchedule, TicksCountOnceAMinuteAndWaitWhileBusy) {
    Schedule s;
    s.rule = 0;
    s.minutes = 1;
    s.schedule.OnMinuteTick(kStart);
    s.schedule.OnMinuteTick(kStart + seconds(30));
    EXPECT_EQ(s.saves, 1);
    s.busy = true;
    s.schedule.OnMinuteTick(kStart + minutes(1));
    EXPECT_EQ(s.saves, 1);
    EXPECT_TRUE(s.schedule.IsPending());
    s.busy = false;
    s.schedule.OnMinuteTick(kStart + minutes(1) + seconds(10));  // not a minute of its own
    EXPECT_EQ(s.saves, 2);
    EXPECT_FALSE(s.schedule.IsPending());
}

// A job changes the document on its worker and counts its undo steps there, while the views'
// minute timer keeps ticking on the user-interface thread. Nothing is saved during the job (the
// sanitizer build checks that the document is never read meanwhile); the copy written after the
// job holds the finished work.
TEST(SaveSchedule, NoSaveWhileAJobChangesTheDocument) {
    std::vector<int> score(4096, 0);
    std::atomic<bool> busy{false};
    int saves = 0;
    long long saved = -1;
    ly::SaveSchedule schedule({[] { return 2; }, [] { return 2; }, [] { return 1; },
                               [&] { return busy.load(); },
                               [&] {
                                   ++saves;
                                   saved = std::accumulate(score.begin(), score.end(), 0LL);
                               }});
    // The views' timer: every posted message is a minute tick on the user-interface thread.
    struct Timer : ly::MessageTarget {
        ly::SaveSchedule* schedule = nullptr;
        std::atomic<int> ticks{0};
        LRESULT WindowProc(UINT message, WPARAM, LPARAM) override {
            if (message != WM_TIMER) return 0;
            EXPECT_TRUE(ly::IsUiThread());
            schedule->OnMinuteTick(kStart + minutes(ticks.load() + 1));
            ++ticks;
            return 0;
        }
    } timer;
    timer.schedule = &schedule;

    constexpr int kSteps = 20;
    busy = true;
    CProgressJob job(
        [&](CProgressJob*, void*) {
            // The ticks come while the worker goes on writing.
            for (int step = 0; step < kSteps; ++step) {
                PostMessage(timer.GetSafeHwnd(), WM_TIMER, 1, 0);
                for (int pass = 0; pass < 50; ++pass)
                    for (int& value : score) value += 1;
                schedule.OnAction();
            }
            while (timer.ticks.load() < kSteps) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 0;
        },
        nullptr);
    job.Run();
    EXPECT_EQ(timer.ticks.load(), kSteps);
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(schedule.IsPending());
    busy = false;
    schedule.OnMinuteTick(kStart + minutes(kSteps + 1));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(saved, 4096LL * 50 * kSteps);
}

}  // namespace
