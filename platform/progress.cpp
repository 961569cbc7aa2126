#include "platform/progress.h"

#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/messages.h"
#include "platform/stringtable.h"
#include "platform/threads.h"

// --- CProgressJob

CProgressJob::CProgressJob(Worker worker, void* argument)
    : worker_(std::move(worker)), argument_(argument), start_(GetTickCount()) {
    Reset();
}

CProgressJob::~CProgressJob() = default;

void CProgressJob::Report(const char* op, int n) {
    std::lock_guard lock(logMutex_);
    if (!log_) return;
    log_->push_back({op, n, position_.load(), GetText()});
}

void CProgressJob::Update() {
    const double position = stepsDone_ * stepSize_ + base_;
    position_.store(position);
    fraction_.store(position);
    if (ly::IsUiThread()) ly::PumpMessages();
}

void CProgressJob::Step(int n) {
    stepsDone_ += n;
    Update();
    Report("Step", n);
}

void CProgressJob::PushStage(int n) {
    stack_.push_back({position_.load(), stepSize_, base_, stageSteps_, stepsDone_});
    stageSteps_ = n;
    stepsDone_ = 0;
    // A stage without steps keeps the step size, so the position stays finite.
    if (n > 0) stepSize_ = stepSize_ / n;
    base_ = position_.load();
    Update();
    Report("PushStage", n);
}

void CProgressJob::PopStage() {
    if (stack_.empty()) return;
    const Stage& s = stack_.back();
    position_ = s.position;
    stepSize_ = s.stepSize;
    base_ = s.base;
    stageSteps_ = s.steps;
    stepsDone_ = s.done;
    stack_.pop_back();
    Report("PopStage", 0);
}

void CProgressJob::SetText(LPCTSTR text) { SetText(std::string(text ? text : "")); }

void CProgressJob::SetText(const std::string& text) {
    {
        std::lock_guard lock(textMutex_);
        text_ = text;
    }
    Update();
    Report("SetText", 0);
}

void CProgressJob::SetTextById(UINT id) { SetText(ly::LoadStringById(id).value_or(std::string())); }

void CProgressJob::Reset() {
    stageSteps_ = 1;
    stepsDone_ = 0;
    position_ = 0.0;
    stepSize_ = 1.0;
    base_ = 0.0;
    stack_.clear();
    {
        std::lock_guard lock(textMutex_);
        text_.clear();
    }
    Update();
    Report("Reset", 0);
}

std::string CProgressJob::GetText() const {
    std::lock_guard lock(textMutex_);
    return text_;
}

namespace {

// The body of a job's worker thread: keeps what the worker returns (or the exception it throws,
// which Run rethrows), then sets the done flag, last, so that a finished job has its result.
template <class Job>
void RunJobWorker(Job* job, const typename Job::Worker& worker, void* argument, int& result,
                  std::exception_ptr& error, std::atomic<bool>& done) {
    int r = 0;
    try {
        r = worker ? worker(job, argument) : 0;
    } catch (...) {
        error = std::current_exception();
    }
    result = r;
    done.store(true, std::memory_order_release);
}

}  // namespace

void CProgressJob::RunWorker() { RunJobWorker(this, worker_, argument_, result_, error_, done_); }

namespace {

// What a progress dialog shows and whom it tells about Cancel.
class DialogSource {
public:
    virtual ~DialogSource() = default;
    virtual double Fraction() const = 0;
    virtual std::string Text() const = 0;
    virtual bool Done() const = 0;
    virtual void Cancel() = 0;
    virtual DWORD StartTick() const = 0;
    virtual int Lines() const { return 0; }
    virtual double LineFraction(int) const { return 0.0; }
    virtual std::string LineText(int) const { return {}; }
};

// The tick a worker posts to its dialog when it has finished, so that the dialog ends then and
// not at its next 500 ms tick. The dialog is attached while it runs and detached before it
// ends, so the worker never posts to a dialog on its way out.
class DoneTick {
public:
    void Attach(HWND dialog) {
        std::lock_guard lock(mutex_);
        dialog_ = dialog;
    }
    void Detach() { Attach(nullptr); }
    void Post() {
        std::lock_guard lock(mutex_);
        if (dialog_) ::PostMessage(dialog_, WM_TIMER, 1, 0);
    }

private:
    std::mutex mutex_;
    HWND dialog_ = nullptr;
};

// The "Please Wait" dialog (layout 309): text line, bar, times and Cancel; or, for a job with
// several workers (layout 25005), also one text and bar per line in the group box.
class ProgressWindow : public CDialog {
public:
    ProgressWindow(DialogSource& source, DoneTick& doneTick, UINT layout, bool hiddenStart)
        : CDialog(layout), source_(source), doneTick_(doneTick), hidden_(hiddenStart) {}

protected:
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetTimer(1, 500);
        SendDlgItemMessage(2042, PBM_SETRANGE32, 0, 1000);
        if (m_nIDTemplate == ly::kMultithreadProgressTemplate) AddLines();
        if (!hidden_) ShowWindow(SW_SHOW);
        doneTick_.Attach(m_hWnd);
        // A worker that finished before the dialog was there has posted nothing.
        if (source_.Done()) doneTick_.Post();
        return TRUE;
    }

    void OnDestroy() override {
        doneTick_.Detach();
        CDialog::OnDestroy();
    }

    // The first showing of a dialog with a hidden start is dropped: it is shown at its first tick.
    void OnWindowPosChanging(WINDOWPOS* pos) override {
        if (hidden_ && (pos->flags & SWP_SHOWWINDOW)) {
            pos->flags &= ~SWP_SHOWWINDOW;
            hidden_ = false;
        }
        CDialog::OnWindowPosChanging(pos);
    }

    void OnTimer(UINT_PTR id) override {
        if (id == 1) Tick();
        CDialog::OnTimer(id);
    }

    // Enter does nothing.
    void OnOK() override {}
    // The worker is asked to stop; the dialog stays until it has.
    void OnCancel() override {
        source_.Cancel();
        if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
    }

private:
    void AddLines() {
        CRect box;
        CWnd* group = GetDlgItem(2100);
        if (!group) return;
        group->GetWindowRect(&box);
        ScreenToClient(&box);
        CWnd* labelFont = GetDlgItem(2091);
        const int n = source_.Lines();
        for (int i = 0; i < n; ++i) {
            const int top = box.top + 40 + 50 * i;
            auto bar = std::make_unique<CProgressCtrl>();
            bar->Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH,
                        CRect(box.left + 10, top, box.right - 10, top + 20), this,
                        static_cast<UINT>(2043 + i));
            bar->SetRange32(0, 1000);
            auto label = std::make_unique<CStatic>();
            label->Create("", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                          CRect(box.left + 10, top - 20, box.right - 10, top), this, 0xFFFF);
            if (labelFont) label->SetFont(labelFont->GetFont(), FALSE);
            bars_.push_back(std::move(bar));
            labels_.push_back(std::move(label));
        }
        const int dy = 50 * n;
        if (dy == 0) return;
        CRect window;
        GetWindowRect(&window);
        MoveWindow(window.left, window.top - dy / 2, window.Width(), window.Height() + dy, FALSE);
        group->MoveWindow(box.left, box.top, box.Width(), box.Height() + dy, FALSE);
        for (int id : {IDCANCEL, 2091, 2092, 2093, 2049, 2050, 2051}) {
            CWnd* c = GetDlgItem(id);
            if (!c) continue;
            CRect r;
            c->GetWindowRect(&r);
            ScreenToClient(&r);
            c->MoveWindow(r.left, r.top + dy, r.Width(), r.Height(), FALSE);
        }
    }

    void Tick() {
        for (size_t i = 0; i < bars_.size(); ++i) {
            bars_[i]->SetPos(ly::ProgressBarValue(source_.LineFraction(static_cast<int>(i))));
            labels_[i]->SetWindowText(source_.LineText(static_cast<int>(i)).c_str());
        }
        const double fraction = source_.Fraction();
        SendDlgItemMessage(2042, PBM_SETPOS, static_cast<WPARAM>(ly::ProgressBarValue(fraction)), 0);
        times_.Tick(GetTickCount() - source_.StartTick(), fraction);
        SetDlgItemText(2049, times_.elapsed.c_str());
        SetDlgItemText(2050, times_.remaining.c_str());
        SetDlgItemText(2051, times_.total.c_str());
        SetDlgItemText(2052, source_.Text().c_str());
        if (source_.Done()) {
            doneTick_.Detach();
            EndDialog(0);
            return;
        }
        ShowWindow(SW_SHOW);
    }

    DialogSource& source_;
    DoneTick& doneTick_;
    bool hidden_;
    std::vector<std::unique_ptr<CProgressCtrl>> bars_;
    std::vector<std::unique_ptr<CStatic>> labels_;
    ly::ProgressTimes times_;
};

class JobSource : public DialogSource {
public:
    explicit JobSource(CProgressJob& job) : job_(job) {}
    double Fraction() const override { return job_.GetFraction(); }
    std::string Text() const override { return job_.GetText(); }
    bool Done() const override { return job_.IsDone(); }
    void Cancel() override { job_.Cancel(); }
    DWORD StartTick() const override { return job_.GetStartTick(); }

private:
    CProgressJob& job_;
};

class MultiSource : public DialogSource {
public:
    explicit MultiSource(CMultithreadProgressJob& job) : job_(job) {}
    double Fraction() const override { return job_.GetOverall(); }
    std::string Text() const override { return {}; }
    bool Done() const override { return job_.IsDone(); }
    void Cancel() override { job_.CancelAll(); }
    DWORD StartTick() const override { return job_.GetStartTick(); }
    int Lines() const override { return job_.GetLineCount(); }
    double LineFraction(int i) const override { return job_.GetLine(i)->GetPosition(); }
    std::string LineText(int i) const override { return job_.GetLine(i)->GetText(); }

private:
    CMultithreadProgressJob& job_;
};

// Whether a job run now goes without windows: in test applications, off the user-interface
// thread and under a script that holds no answer for the dialog LAYOUT.
bool Headless(ly::ScriptedInteractions* script, UINT layout) {
    if (!QApplication::instance() || !ly::IsUiThread()) return true;
    if (script) return !script->HasDialog(std::to_string(layout));
    return !ly::IsInteractiveUi();
}

// Runs WORKER on its own thread; meanwhile either the dialog of SOURCE runs modally or
// (headless) the calling thread keeps pumping messages until DONE. A worker that has finished
// gives the dialog its tick at once.
void RunBehindDialog(const std::function<void()>& worker, const std::function<bool()>& done, bool headless,
                     DialogSource& source, UINT layout, bool hiddenStart) {
    DoneTick doneTick;
    std::thread thread([&] {
        worker();
        doneTick.Post();
    });
    if (headless) {
        if (ly::IsUiThread()) ly::PumpUntil(done, INFINITE);
    } else {
        ProgressWindow dialog(source, doneTick, layout, hiddenStart);
        dialog.DoModal();
    }
    thread.join();  // the worker has set its done flag: it ends at once
}

}  // namespace

int CProgressJob::Run() {
    done_.store(false);
    error_ = nullptr;
    ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current();
    std::vector<ly::ProgressEvent> events;
    if (script) {
        if (auto answer = script->Take("Progress"); answer && answer->result == IDCANCEL) Cancel();
        std::lock_guard lock(logMutex_);
        log_ = &events;
    }
    JobSource source(*this);
    RunBehindDialog([this] { RunWorker(); }, [this] { return IsDone(); },
                    Headless(script, ly::kProgressTemplate), source, ly::kProgressTemplate, true);
    if (script) {
        {
            std::lock_guard lock(logMutex_);
            log_ = nullptr;
        }
        ly::Interaction rec;
        rec.kind = "Progress";
        rec.text = GetText();
        rec.result = result_;
        rec.progress = std::move(events);
        script->Record(std::move(rec));
    }
    if (error_) std::rethrow_exception(error_);
    return result_;
}

// --- CMultithreadProgressJob

CMultithreadProgressJob::CMultithreadProgressJob(int lineCount, int total, Worker worker, void* argument)
    : worker_(std::move(worker)), argument_(argument), total_(total), start_(GetTickCount()) {
    for (int i = 0; i < std::max(0, lineCount); ++i)
        lines_.push_back(std::make_unique<CProgressJob>(nullptr, nullptr));
}

CMultithreadProgressJob::~CMultithreadProgressJob() = default;

CProgressJob* CMultithreadProgressJob::GetLine(int i) const {
    return i >= 0 && i < GetLineCount() ? lines_[static_cast<size_t>(i)].get() : nullptr;
}

void CMultithreadProgressJob::CancelAll() {
    for (auto& line : lines_) line->Cancel();
    cancelled_.store(true);
}

double CMultithreadProgressJob::GetOverall() const {
    if (total_ <= 0) return 0.0;
    double overall = static_cast<double>(unitsDone_.load()) / total_;
    for (const auto& line : lines_) overall += line->GetPosition() / total_;
    return overall;
}

int CMultithreadProgressJob::Run() {
    done_.store(false);
    error_ = nullptr;
    ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current();
    if (script) {
        if (auto answer = script->Take("MultithreadProgress"); answer && answer->result == IDCANCEL)
            CancelAll();
    }
    auto body = [this] { RunJobWorker(this, worker_, argument_, result_, error_, done_); };
    MultiSource source(*this);
    RunBehindDialog(
        body, [this] { return IsDone(); }, Headless(script, ly::kMultithreadProgressTemplate), source,
        ly::kMultithreadProgressTemplate, false);
    if (script) {
        ly::Interaction rec;
        rec.kind = "MultithreadProgress";
        rec.result = result_;
        rec.reply = std::to_string(unitsDone_.load());
        script->Record(std::move(rec));
    }
    if (error_) std::rethrow_exception(error_);
    return result_;
}

// --- times

namespace ly {

std::string FormatHms(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02i:%02i:%02i", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buf;
}

int ProgressBarValue(double fraction) {
    if (!(fraction > 0.0)) return 0;
    if (fraction >= 1.0) return 1000;
    return static_cast<int>(fraction * 1000.0);
}

void ProgressTimes::Tick(DWORD elapsedMs, double fraction) {
    const std::int64_t seconds = elapsedMs / 1000;
    elapsed = FormatHms(seconds);
    if (fraction > 0.01) {
        const double t = std::trunc(static_cast<double>(seconds) / fraction);
        const std::int64_t totalSeconds = t > 0 && t < 1e12 ? static_cast<std::int64_t>(t) : 0;
        total = FormatHms(totalSeconds);
        remaining = FormatHms(totalSeconds - seconds);
    }
}

}  // namespace ly
