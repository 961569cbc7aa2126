#pragma once
// A long job on a worker thread behind the modal "Please Wait" progress dialog.
//
// The worker reports through nested stages (PushStage/Step/PopStage) and a text line and
// polls IsCancelled; the dialog (layout 309) copies the progress to its controls every 500 ms
// and ends at the first tick after the worker has returned, which the worker's end posts at
// once; it is first shown at its first timed tick, so a job shorter than 500 ms shows nothing. Cancel disables the button and leaves the dialog up
// until the worker returns; Enter does nothing. Under a ly::ScriptedInteractions script (and in
// test applications) the job runs headless: the worker runs on its own thread while the calling
// thread keeps pumping messages, and every report is recorded (kind "Progress"). A queued
// "Progress" answer of IDCANCEL cancels the job before it starts. A script that holds an answer
// for dialog 309 gets the dialog instead, and its steps run in it.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/interaction.h"
#include "platform/wintypes.h"

namespace ly {

// Layouts of the progress dialogs.
constexpr UINT kProgressTemplate = 309;
constexpr UINT kMultithreadProgressTemplate = 25005;

}  // namespace ly

class CProgressJob {
public:
    // Runs on the worker thread with the job and the argument; its result is Run's.
    using Worker = std::function<int(CProgressJob* job, void* argument)>;

    CProgressJob(Worker worker, void* argument);
    virtual ~CProgressJob();
    CProgressJob(const CProgressJob&) = delete;
    CProgressJob& operator=(const CProgressJob&) = delete;

    // Starts the worker thread, runs the dialog modally and returns the worker's result.
    // An exception escaping the worker is rethrown here.
    int Run();

    // --- worker side
    void Step(int n = 1);
    void PushStage(int n);
    void PopStage();
    void SetText(LPCTSTR text);
    void SetText(const std::string& text);
    void SetTextById(UINT id);
    bool IsCancelled() const { return cancelled_.load(); }
    void Reset();
    // Stores the position; on the user-interface thread also pumps waiting messages.
    void Update();

    // --- user-interface side
    void Cancel() { cancelled_.store(true); }
    double GetFraction() const { return fraction_.load(); }
    double GetPosition() const { return position_.load(); }
    std::string GetText() const;
    bool IsDone() const { return done_.load(std::memory_order_acquire); }
    int GetResult() const { return result_; }
    // Tick count when the job was made.
    DWORD GetStartTick() const { return start_; }

    void* GetArgument() const { return argument_; }
    // A second value the caller stores before Run for the worker to read.
    void SetArgument2(void* value) { argument2_ = value; }
    void* GetArgument2() const { return argument2_; }

    // Runs the worker on the calling thread and sets the done flag (the thread body).
    void RunWorker();

private:
    struct Stage {
        double position, stepSize, base;
        int steps, done;
    };
    void Report(const char* op, int n);

    Worker worker_;
    void* argument_;
    void* argument2_ = nullptr;

    // Written by the worker only (the position is also read by the dialog of a line).
    std::atomic<double> position_{0.0};
    double stepSize_ = 1.0;
    double base_ = 0.0;
    int stageSteps_ = 1;
    int stepsDone_ = 0;
    std::vector<Stage> stack_;
    int result_ = 0;
    std::exception_ptr error_;

    std::atomic<double> fraction_{0.0};
    std::atomic<bool> done_{false};
    std::atomic<bool> cancelled_{false};
    DWORD start_;

    mutable std::mutex textMutex_;
    std::string text_;

    std::mutex logMutex_;
    std::vector<ly::ProgressEvent>* log_ = nullptr;  // set while a headless run records
};

// A job whose worker runs further threads, each reporting through its own line (a
// CProgressJob without worker); finished units are counted into the job. The dialog shows
// one bar and text per line and the overall fraction (units done plus the lines' positions,
// over the total); it is shown at once (layout 25005, 50 pixels taller per line). Headless runs
// record kind "MultithreadProgress" (reply: the units done); a queued IDCANCEL answer cancels
// every line before the start; a script's answer for dialog 25005 runs in the dialog.
class CMultithreadProgressJob {
public:
    using Worker = std::function<int(CMultithreadProgressJob* job, void* argument)>;

    CMultithreadProgressJob(int lineCount, int total, Worker worker, void* argument);
    virtual ~CMultithreadProgressJob();
    CMultithreadProgressJob(const CMultithreadProgressJob&) = delete;
    CMultithreadProgressJob& operator=(const CMultithreadProgressJob&) = delete;

    int Run();
    // Sets the cancelled flag of every line, then its own.
    void CancelAll();
    bool IsCancelled() const { return cancelled_.load(); }

    int GetLineCount() const { return static_cast<int>(lines_.size()); }
    // Line I (0-based), or nullptr.
    CProgressJob* GetLine(int i) const;
    int GetTotal() const { return total_; }
    void CountUnit() { ++unitsDone_; }
    int GetUnitsDone() const { return unitsDone_.load(); }
    // Units done / total plus each line's position / total (0 without a total).
    double GetOverall() const;
    bool IsDone() const { return done_.load(std::memory_order_acquire); }
    int GetResult() const { return result_; }
    DWORD GetStartTick() const { return start_; }
    void* GetArgument() const { return argument_; }

private:
    Worker worker_;
    void* argument_;
    int total_;
    std::vector<std::unique_ptr<CProgressJob>> lines_;
    std::atomic<int> unitsDone_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> done_{false};
    int result_ = 0;
    std::exception_ptr error_;
    DWORD start_;
};

namespace ly {

// The times a progress dialog shows: "%02i:%02i:%02i" strings, updated on each tick.
struct ProgressTimes {
    std::string elapsed;
    std::string remaining;  // "" until more than 1 % is done
    std::string total;

    // One timer tick ELAPSED_MS after the start with FRACTION done.
    void Tick(DWORD elapsedMs, double fraction);
};

// Seconds as "%02i:%02i:%02i" (hours, minutes, seconds).
std::string FormatHms(std::int64_t seconds);
// The bar position (range 0..1000) of FRACTION, truncated.
int ProgressBarValue(double fraction);

}  // namespace ly
