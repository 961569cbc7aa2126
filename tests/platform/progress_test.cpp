/*
 * Checks that a progress job runs its worker function away from the user-interface thread, while
 * Run keeps that thread serving messages and hands back the worker's result. Where a test scripts
 * the user, the ScriptedInteractions object and its queued answers come before Run, because they
 * are used up during it; Records then tells what was reported or shown. Tests with a DialogAnswer
 * run their steps against a dialog window, and atomics carry signals between those steps and the
 * worker. Position comes from nested stages, and the multithread job adds several such lines and a
 * count of finished units.
 */
#include "platform/progress.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <cmath>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialog.h"
#include "platform/geometry.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/threads.h"
#include "tests/platform/dialog_shot.h"
#include "tests/support/test_support.h"

namespace {

// Reduces a recorded run to its operation names, so that the order of calls can be compared as one
// list.
std::vector<std::string> Ops(const ly::Interaction& run) {
    std::vector<std::string> ops;
    for (const auto& e : run.progress) ops.push_back(e.op);
    return ops;
}

// PushStage(4) inside step 3 of a 10-step stage: each inner step is 1/40 of the whole; after
// four steps, PopStage and Step(1) the position is 0.3.
int NestedStages(CProgressJob* job, void* arg) {
    EXPECT_FALSE(ly::IsUiThread());
    *static_cast<int*>(arg) += 1;
    job->SetText("Loading");
    job->PushStage(10);
    job->Step(1);
    job->Step(1);
    job->PushStage(4);
    for (int i = 0; i < 4; ++i) job->Step(1);
    // Popping returns to the outer stage's own position, so 0.3 falls back to 0.2. The Step(1)
    // that follows is what credits the finished inner stage to the outer one.
    job->PopStage();
    job->Step(1);
    return 17;
}

// No dialog answer is queued, so the run is checked through its "Progress" record: one entry for
// each call the worker made on the job, with the position and text after that call.
TEST(ProgressJob, HeadlessHostRunsNestedStagesAndRecordsThem) {
    ly::ScriptedInteractions script;
    int calls = 0;
    CProgressJob job(NestedStages, &calls);
    EXPECT_EQ(job.Run(), 17);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(job.IsDone());
    EXPECT_NEAR(job.GetFraction(), 0.3, 1e-12);

    auto runs = script.Records("Progress");
    ASSERT_EQ(runs.size(), 1u);
    const ly::Interaction& run = runs[0];
    EXPECT_EQ(run.result, 17);
    EXPECT_EQ(run.text, "Loading");
    EXPECT_EQ(Ops(run), (std::vector<std::string>{"SetText", "PushStage", "Step", "Step", "PushStage", "Step",
                                                  "Step", "Step", "Step", "PopStage", "Step"}));
    // One position for each operation in the list above. The inner steps add 0.1 / 4 = 0.025 each,
    // from 0.2 up to 0.3; the 0.2 near the end is the PopStage.
    const double expected[] = {0.0, 0.0, 0.1, 0.2, 0.2, 0.225, 0.25, 0.275, 0.3, 0.2, 0.3};
    for (size_t i = 0; i < run.progress.size(); ++i) {
        EXPECT_NEAR(run.progress[i].position, expected[i], 1e-12) << i;
        EXPECT_EQ(run.progress[i].text, "Loading");
    }
    // Entry 4 is the inner PushStage, whose n is its number of steps.
    EXPECT_EQ(run.progress[4].n, 4);
}

TEST(ProgressJob, ScriptedCancelIsSeenByWorker) {
    ly::ScriptedInteractions script;
    // The cancel is queued before Run, so the worker finds it at its first and only check and
    // returns -1.
    script.Queue("Progress", IDCANCEL);
    CProgressJob job([](CProgressJob* j, void*) { return j->IsCancelled() ? -1 : 1; }, nullptr);
    EXPECT_EQ(job.Run(), -1);
}

TEST(ProgressJob, ArgumentsTextByIdAndReset) {
    ly::ScriptedInteractions script;
    int second = 5;
    // The worker packs its findings into one number, a decimal digit for each: 1 for a text found
    // by id, 10 for a finite position, 100 times the second argument (5, so 500) and 1000 for a
    // null first argument, 1511 in all.
    CProgressJob job(
        [](CProgressJob* j, void* arg) {
            j->SetTextById(57345);
            std::string t = j->GetText();
            j->SetTextById(0xFFFFFFF0u);  // no such string: empty
            j->PushStage(0);              // a stage without steps keeps the position finite
            j->Step(1);
            bool finite = std::isfinite(j->GetPosition());
            j->Reset();
            return (t.empty() ? 0 : 1) + (finite ? 10 : 0) + 100 * *static_cast<int*>(j->GetArgument2()) +
                   (arg == nullptr ? 1000 : 0);
        },
        nullptr);
    // The second argument has no place in the constructor, so it must be set before Run starts the
    // worker that reads it.
    job.SetArgument2(&second);
    EXPECT_EQ(job.Run(), 1 + 10 + 500 + 1000);
    auto run = script.Records("Progress").at(0);
    // Entry 1 is the second SetTextById: an unknown id clears the text instead of leaving the
    // earlier one.
    EXPECT_EQ(run.progress[1].text, "");
    EXPECT_EQ(run.progress.back().op, "Reset");
    EXPECT_EQ(run.progress.back().position, 0.0);
}

TEST(ProgressJob, WorkerExceptionReachesCaller) {
    ly::ScriptedInteractions script;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void. The exception is thrown on the worker's side but comes out of Run, and the job still
    // counts as done.
    CProgressJob job([](CProgressJob*, void*) -> int { throw std::runtime_error("bad"); }, nullptr);
    EXPECT_THROW(job.Run(), std::runtime_error);
    EXPECT_TRUE(job.IsDone());
}

// The worker asks the user-interface thread through a posted request and polls a done flag,
// while the host keeps the user-interface thread pumping.
class Frame : public ly::MessageTarget {
public:
    // Both are written on the user-interface thread and polled by the worker, hence atomic.
    std::atomic<bool> done{false};
    std::atomic<int> result{0};
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 0x804) {
            // The message carries two string pointers, text in wParam and caption in lParam. The
            // sender passes literals, which stay valid however late the message is handled. The
            // result is stored before done is set, so a worker that sees done also reads the right
            // answer.
            result = MessageBox(GetSafeHwnd(), reinterpret_cast<const char*>(wParam),
                                reinterpret_cast<const char*>(lParam), MB_OKCANCEL);
            done = true;
        }
        return 0;
    }
};

TEST(ProgressJob, WorkerRequestsReachUiThreadDuringRun) {
    ly::ScriptedInteractions script;
    // Answers are taken in the order queued: Cancel goes to the posted request, OK to the box
    // opened through CallOnUiThread.
    script.QueueMessageBox(IDCANCEL);
    script.QueueMessageBox(IDOK);
    Frame frame;
    CProgressJob job(
        [](CProgressJob*, void* arg) {
            auto* f = static_cast<Frame*>(arg);
            // The flag is cleared before the post. Clearing it afterwards could wipe out an answer
            // that had already come, and the loop below would never end.
            f->done = false;
            PostMessage(f->GetSafeHwnd(), 0x804, reinterpret_cast<WPARAM>("Continue?"),
                        reinterpret_cast<LPARAM>("Job"));
            while (!f->done) Sleep(5);
            int first = f->result;
            // The second way to ask: the call waits for the box and returns its answer directly,
            // so no flag is needed.
            int second = ly::CallOnUiThread([] { return AfxMessageBox("Again?", MB_OKCANCEL); });
            return first * 10 + second;
        },
        &frame);
    // IDCANCEL is 2 and IDOK is 1, so the worker's number is 21, which shows both the answers and
    // their order.
    EXPECT_EQ(job.Run(), IDCANCEL * 10 + IDOK);
    auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Continue?");
    EXPECT_EQ(boxes[0].caption, "Job");
}

TEST(ProgressJob, OnUiThreadWithoutRunStepsPumpMessages) {
    struct Counter : ly::MessageTarget {
        int n = 0;
        LRESULT WindowProc(UINT, WPARAM, LPARAM) override { return ++n; }
    } counter;
    // There is no worker and Run is never called: the job is driven directly from the test's own
    // thread, and Step itself has to let waiting messages through.
    CProgressJob job(nullptr, nullptr);
    job.PushStage(2);
    // Posted after PushStage, so only the Step below can deliver it. One step of two then gives
    // 0.5.
    PostMessage(counter.GetSafeHwnd(), WM_USER, 0, 0);
    job.Step(1);
    EXPECT_EQ(counter.n, 1);
    EXPECT_DOUBLE_EQ(job.GetFraction(), 0.5);
}

TEST(ProgressTimes, TickFormatsAndKeepsLastEstimate) {
    struct Case {
        DWORD elapsedMs;
        double fraction;
        const char *elapsed, *remaining, *total;
    } cases[] = {
        {0, 0.0, "00:00:00", "", ""},
        {10999, 0.3, "00:00:10", "00:00:23", "00:00:33"},
        {20000, 0.01, "00:00:20", "00:00:23", "00:00:33"},  // at 1 %: kept
        {3723000, 0.5, "01:02:03", "01:02:03", "02:04:06"},
        {4000000, 1.0, "01:06:40", "00:00:00", "01:06:40"},
    };
    ly::ProgressTimes times;
    for (const Case& c : cases) {
        times.Tick(c.elapsedMs, c.fraction);
        EXPECT_EQ(times.elapsed, c.elapsed) << c.elapsedMs;
        EXPECT_EQ(times.remaining, c.remaining) << c.elapsedMs;
        EXPECT_EQ(times.total, c.total) << c.elapsedMs;
    }
}

TEST(ProgressTimes, BarValueIsTruncatedPerMille) {
    // 0.2999 is 299.9 per mille and loses its fraction. Values outside 0 to 1 are held at the ends
    // of the range, and NaN, which has no integer value, gives 0.
    EXPECT_EQ(ly::ProgressBarValue(0.2999), 299);
    EXPECT_EQ(ly::ProgressBarValue(0.3), 300);
    EXPECT_EQ(ly::ProgressBarValue(1.0), 1000);
    EXPECT_EQ(ly::ProgressBarValue(1.7), 1000);
    EXPECT_EQ(ly::ProgressBarValue(-0.5), 0);
    EXPECT_EQ(ly::ProgressBarValue(std::nan("")), 0);
}

// Waits until the dialog H is on the screen.
bool WaitShown(HWND h) {
    // Pumps messages while waiting, since the tick that shows the dialog is handled on this same
    // thread. A plain sleep would hold it back.
    return ly::PumpUntil([h] { return ::IsWindowVisible(h) != 0; }, 3000);
}

// The dialog appears at its first tick; Cancel asks the worker to stop and the dialog stays,
// with the button disabled, until the worker has returned; Enter does nothing.
TEST(ProgressDialog, CancelDisablesTheButtonAndTheDialogStays) {
    ly::ScriptedInteractions script;
    // Keeps the worker running after the cancel, so that the state between the cancel and the
    // worker's return can be observed.
    std::atomic<bool> release{false};
    bool shown = false, disabled = false, openAfterCancel = false, openAfterEnter = false;
    script.QueueDialog(ly::DialogAnswer(ly::kProgressTemplate)
                           .Run([&](HWND h) { shown = WaitShown(h); })
                           .Press(IDCANCEL)
                           .Run([&](HWND h) {
                               disabled = !::IsWindowEnabled(::GetDlgItem(h, IDCANCEL));
                               openAfterCancel = !ly::DialogEnded(h);
                           })
                           .Key(VK_RETURN)
                           .Run([&](HWND h) {
                               openAfterEnter = !ly::DialogEnded(h);
                               // Set only in the last step: once the worker is released the dialog
                               // may end, and the checks before this would no longer mean
                               // anything.
                               release = true;
                           }));
    CProgressJob job(
        [&](CProgressJob* j, void*) {
            j->SetText("Working");
            while (!j->IsCancelled() || !release) Sleep(2);
            return 3;
        },
        nullptr);
    EXPECT_EQ(job.Run(), 3);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(openAfterCancel);
    EXPECT_TRUE(openAfterEnter);
    const ly::Interaction d = script.Records("Dialog").at(0);
    EXPECT_EQ(d.text, "309");
    EXPECT_EQ(d.caption, " Please Wait");
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.controls.at(2052), "Working");
}

// The dialog's side reads the text line while the worker keeps setting it.
TEST(ProgressJob, TextLineReadWhileTheWorkerWritesIt) {
    CProgressJob job(nullptr, nullptr);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // Each text repeats a single letter, for example 27 times 'b' for i = 27, so a text mixed
        // from two writes would show two different letters. Every fortieth text is empty, which
        // the reader has to allow for.
        for (int i = 0; !stop; ++i) job.SetText(std::string(static_cast<size_t>(i % 40), 'a' + i % 26));
    });
    for (int i = 0; i < 2000; ++i) {
        const std::string t = job.GetText();
        EXPECT_TRUE(t.empty() || t.find_first_not_of(t[0]) == std::string::npos) << t;
    }
    // Must come before the join, as the worker loops until it sees the flag.
    stop = true;
    worker.join();
}

// A job that ends before the first tick (500 ms) never shows its dialog.
TEST(ProgressDialog, ShortJobNeverShowsTheDialog) {
    ly::ScriptedInteractions script;
    bool seen = false, ended = false;
    script.QueueDialog(ly::DialogAnswer(ly::kProgressTemplate).Run([&](HWND h) {
        ended = ly::PumpUntil(
            [&] {
                // Remembers a showing in any pass, even if the window is hidden again by the time
                // the dialog ends. Checking ended as well makes sure the watch did not simply run
                // out of time.
                seen = seen || ::IsWindowVisible(h);
                return ly::DialogEnded(h);
            },
            3000);
    }));
    CProgressJob job(
        [](CProgressJob* j, void*) {
            j->SetText("Quick");
            Sleep(150);
            return 5;
        },
        nullptr);
    EXPECT_EQ(job.Run(), 5);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(seen);
}

// The worker's end gives the dialog its tick at once: the dialog ends well before its first
// timed tick, 500 ms after it was made.
TEST(ProgressDialog, DialogEndsAsSoonAsTheWorkerHasReturned) {
    for (bool multithread : {false, true}) {
        SCOPED_TRACE(multithread ? "25005" : "309");
        ly::ScriptedInteractions script;
        std::atomic<bool> release{false};
        std::atomic<DWORD> returnedAt{0};
        DWORD made = 0, endedAt = 0;
        const auto finish = [&](HWND h) {
            // The worker is released from inside the dialog's script, so it cannot return before
            // there is a dialog to end.
            release = true;
            ly::PumpUntil([h] { return ly::DialogEnded(h); }, 3000);
            endedAt = GetTickCount();
        };
        const auto work = [&] {
            while (!release) Sleep(1);
            returnedAt = GetTickCount();
            return 7;
        };
        int result = 0;
        // Taken before Run, so the measured time includes making the dialog and can only be longer
        // than the dialog's own life. A value under 500 ms therefore rules out the timed tick as
        // what ended it.
        made = GetTickCount();
        if (multithread) {
            script.QueueDialog(ly::DialogAnswer(ly::kMultithreadProgressTemplate).Run(finish));
            CMultithreadProgressJob job(
                1, 1, [&](CMultithreadProgressJob*, void*) { return work(); }, nullptr);
            result = job.Run();
        } else {
            script.QueueDialog(ly::DialogAnswer(ly::kProgressTemplate).Run(finish));
            CProgressJob job([&](CProgressJob*, void*) { return work(); }, nullptr);
            result = job.Run();
        }
        EXPECT_EQ(result, 7);
        // A slow machine would fail the limit below for no fault of the dialog, so a worker that
        // returned after more than 300 ms does not count. The skip leaves the whole test,
        // including a round still to come. The unsigned difference stays right when the tick count
        // wraps.
        if (returnedAt - made > 300) GTEST_SKIP() << "the machine stalled before the worker returned";
        EXPECT_LT(endedAt - made, 500u);
    }
}

// The worker changes its text line all the time while the dialog copies it on its ticks: each
// copy is one whole text the worker set.
TEST(ProgressDialog, TextLineIsHandedOverWhole) {
    ly::ScriptedInteractions script;
    std::vector<std::string> shown;
    script.QueueDialog(ly::DialogAnswer(ly::kProgressTemplate).Run([&](HWND h) {
        ly::PumpUntil(
            [&] {
                char buf[256] = {};
                ::GetDlgItemText(h, 2052, buf, sizeof buf);
                // Keeps only texts that begin with "Page ", so whatever the control holds before
                // the worker's first text is copied is passed over.
                if (std::string(buf).rfind("Page ", 0) == 0) shown.emplace_back(buf);
                return ly::DialogEnded(h);
            },
            5000);
    }));
    CProgressJob job(
        [](CProgressJob* j, void*) {
            const DWORD start = GetTickCount();
            // 1100 ms reaches well past the first tick at 500 ms, so the dialog has time to copy
            // the text.
            for (int i = 0; GetTickCount() - start < 1100; ++i) {
                // The number fixes the count of dots: 53 is followed by 3. A text put together
                // from two writes would break that rule.
                j->SetText("Page " + std::to_string(i) + std::string(static_cast<size_t>(i % 50), '.'));
                Sleep(1);
            }
            return 0;
        },
        nullptr);
    job.Run();
    // Without this, a run that caught no text would pass the loop below unchecked.
    ASSERT_FALSE(shown.empty());
    for (const std::string& t : shown) {
        // stoi starts behind "Page " and stops at the first dot, so the expected text can be
        // rebuilt from the number alone.
        const int n = std::stoi(t.substr(5));
        EXPECT_EQ(t, "Page " + std::to_string(n) + std::string(static_cast<size_t>(n % 50), '.'));
    }
}

// The dialogs as they appear (under Xvfb: scripts/screenshots.sh), saved for people to look
// at: test-output/progress_dialog.png and progress_dialog_lines.png, taken after a tick that
// shows the progress.
QImage ShootAfterTick(HWND h, std::atomic<bool>& shot) {
    // The 700 ms are counted from the moment the window is visible, to let a later tick draw the
    // progress. The flag is set only after the picture is taken, because the worker returns on it
    // and the dialog then ends.
    WaitShown(h);
    const DWORD seen = GetTickCount();
    ly::PumpUntil([seen] { return GetTickCount() - seen > 700; }, 2000);
    QImage image = lytest::Shot(h);
    shot = true;
    return image;
}

TEST(ProgressDialog, Screenshot) {
    ly::ScriptedInteractions script;
    std::atomic<bool> shot{false};
    QImage image;
    script.QueueDialog(
        ly::DialogAnswer(ly::kProgressTemplate).Run([&](HWND h) { image = ShootAfterTick(h, shot); }));
    CProgressJob job(
        [&](CProgressJob* j, void*) {
            j->SetText("Loading \"Etude.enf\"");
            j->PushStage(10);
            j->Step(4);
            while (!shot) Sleep(5);
            return 0;
        },
        nullptr);
    job.Run();
    lytest::SaveShot(image, "progress_dialog.png");
}

TEST(MultithreadProgressDialog, Screenshot) {
    ly::ScriptedInteractions script;
    std::atomic<bool> shot{false};
    QImage image;
    script.QueueDialog(ly::DialogAnswer(ly::kMultithreadProgressTemplate).Run([&](HWND h) {
        image = ShootAfterTick(h, shot);
    }));
    CMultithreadProgressJob job(
        4, 8,
        [&](CMultithreadProgressJob* j, void*) {
            for (int i = 0; i < 4; ++i) {
                j->GetLine(i)->SetText("Page " + std::to_string(i + 1));
                j->GetLine(i)->PushStage(4);
                // Line i makes i + 1 of its 4 steps, so the four bars stand at 25, 50, 75 and 100
                // % in the picture.
                j->GetLine(i)->Step(i + 1);
            }
            j->CountUnit();
            while (!shot) Sleep(5);
            return 0;
        },
        nullptr);
    job.Run();
    lytest::SaveShot(image, "progress_dialog_lines.png");
}

}  // namespace

namespace {

// Each line thread reports half of its line and counts one unit; the job's worker waits for
// all of them on a semaphore.
int RunLines(CMultithreadProgressJob* job, void*) {
    const int n = job->GetLineCount();
    // Starts at zero with room for one signal from each line, so the n Locks below return only
    // after every line has signalled.
    CSemaphore finished(0, n);
    struct Line : CThread {
        CMultithreadProgressJob* job;
        int index;
        CSemaphore* finished;
        void Run() override {
            CProgressJob* line = job->GetLine(index);
            line->SetText("page " + std::to_string(index + 1));
            line->PushStage(2);
            line->Step(1);
            job->CountUnit();
            finished->Unlock();
        }
    };
    std::vector<std::unique_ptr<Line>> lines;
    for (int i = 0; i < n; ++i) {
        auto t = std::make_unique<Line>();
        // The fields are filled before Start, because Run reads them as soon as the thread is
        // going.
        t->job = job;
        t->index = i;
        t->finished = &finished;
        if (!t->Start(false, 0)) return 0;
        lines.push_back(std::move(t));
    }
    for (int i = 0; i < n; ++i) finished.Lock();
    // A line signals from inside Run and may still be on its way out, so each thread is waited for
    // before its object and the semaphore go away.
    for (auto& t : lines) t->Wait();
    return 1;
}

TEST(MultithreadProgressJob, LinesReportAndUnitsCount) {
    ly::ScriptedInteractions script;
    CMultithreadProgressJob job(2, 4, RunLines, nullptr);
    EXPECT_EQ(job.Run(), 1);
    EXPECT_EQ(job.GetUnitsDone(), 2);
    EXPECT_EQ(job.GetLine(1)->GetText(), "page 2");
    EXPECT_EQ(job.GetLine(2), nullptr);
    // Two of four units are counted, and each line's half-finished stage adds half a unit: 0.5 +
    // 0.125 + 0.125 = 0.75.
    EXPECT_DOUBLE_EQ(job.GetOverall(), 2.0 / 4 + 0.5 / 4 + 0.5 / 4);
    auto runs = script.Records("MultithreadProgress");
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].result, 1);
    EXPECT_EQ(runs[0].reply, "2");
}

TEST(MultithreadProgressJob, CancelAllReachesEveryLine) {
    ly::ScriptedInteractions script;
    script.Queue("MultithreadProgress", IDCANCEL);
    CMultithreadProgressJob job(
        3, 0,
        [](CMultithreadProgressJob* j, void*) {
            int cancelled = 0;
            // Each cancelled line adds one, so the result 3 means that the single cancel reached
            // all three lines.
            for (int i = 0; i < j->GetLineCount(); ++i) cancelled += j->GetLine(i)->IsCancelled();
            return cancelled;
        },
        nullptr);
    EXPECT_EQ(job.Run(), 3);
    EXPECT_TRUE(job.IsCancelled());
    EXPECT_EQ(job.GetOverall(), 0.0);  // no total
}

// The multithread dialog is shown at once with one bar per line (ids from 2043) besides the
// overall bar; Cancel cancels every line.
TEST(MultithreadProgressDialog, ShowsLinesAndCancels) {
    ly::ScriptedInteractions script;
    bool visible = false;
    int bars = 0;
    script.QueueDialog(ly::DialogAnswer(ly::kMultithreadProgressTemplate)
                           .Run([&](HWND h) {
                               // Read without waiting, unlike in the single-line dialog's test,
                               // because this dialog must be visible from the start.
                               visible = ::IsWindowVisible(h) != 0;
                               // Four lines use 2043 to 2046, and the overall bar makes five. The
                               // range goes one id beyond them on both sides, so a surplus line
                               // bar would raise the count.
                               for (int id = 2042; id <= 2047; ++id) bars += ::GetDlgItem(h, id) != nullptr;
                           })
                           .Press(IDCANCEL));
    CMultithreadProgressJob job(
        4, 10,
        [](CMultithreadProgressJob* j, void*) {
            while (!j->GetLine(3)->IsCancelled()) Sleep(2);
            return 8;
        },
        nullptr);
    EXPECT_EQ(job.Run(), 8);
    EXPECT_TRUE(visible);
    EXPECT_EQ(bars, 5);
    EXPECT_TRUE(job.IsCancelled());
}

// Each line makes the dialog 50 pixels taller: four lines, 200.
TEST(MultithreadProgressDialog, FourLinesAre200PixelsTaller) {
    // Runs a whole job for each measurement, with its own script, and reads the window's size
    // while the dialog is open.
    auto height = [](int lines) {
        ly::ScriptedInteractions script;
        CRect r;
        script.QueueDialog(
            ly::DialogAnswer(ly::kMultithreadProgressTemplate).Run([&](HWND h) { ::GetWindowRect(h, &r); }));
        CMultithreadProgressJob job(
            lines, 1, [](CMultithreadProgressJob*, void*) { return 0; }, nullptr);
        job.Run();
        return r.Height();
    };
    const int none = height(0);
    // A height of zero would mean that no window was measured, and the difference below would say
    // nothing.
    EXPECT_GT(none, 0);
    EXPECT_EQ(height(4) - none, 200);
}

}  // namespace
