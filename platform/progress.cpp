#include "platform/progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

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

// Swallows user input meant for other windows while the progress dialog is (still hidden
// or) up, as a modal dialog does.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(QWidget* dialog) : dialog_(dialog) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::Wheel:
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride: {
                auto* w = qobject_cast<QWidget*>(watched);
                if (w && (w == dialog_ || dialog_->isAncestorOf(w))) return false;
                return true;
            }
            default:
                return false;
        }
    }

private:
    QWidget* dialog_;
};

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

// The "Please Wait" dialog: text line, bar, times and Cancel; with lines (one bar and label
// each, in a group box) for a multithread job.
class ProgressDialog : public QDialog {
public:
    ProgressDialog(DialogSource& source, bool hiddenStart) : source_(source), hidden_(hiddenStart) {
        setWindowTitle(QStringLiteral(" Please Wait"));
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        text_ = new QLabel(QStringLiteral("Please Wait..."));
        text_->setAlignment(Qt::AlignCenter);
        text_->setWordWrap(true);
        text_->setTextFormat(Qt::PlainText);
        text_->setMinimumHeight(2 * text_->fontMetrics().height());
        layout->addWidget(text_);
        bar_ = MakeBar();
        layout->addWidget(bar_);
        if (source.Lines() > 0) {
            auto* box = new QGroupBox;
            auto* lines = new QVBoxLayout(box);
            for (int i = 0; i < source.Lines(); ++i) {
                auto* label = new QLabel;
                label->setTextFormat(Qt::PlainText);
                label->setFixedHeight(20);
                auto* bar = MakeBar();
                bar->setFixedHeight(20);
                lines->addWidget(label);
                lines->addWidget(bar);
                lineLabels_.push_back(label);
                lineBars_.push_back(bar);
            }
            layout->addWidget(box);
        }
        auto* grid = new QGridLayout;
        const char* labels[] = {"Current Time:", "Remaining time:", "Total time:"};
        for (int i = 0; i < 3; ++i) {
            grid->addWidget(new QLabel(QString::fromLatin1(labels[i])), i, 0);
            values_[i] = new QLabel(QStringLiteral("00:00:00"));
            grid->addWidget(values_[i], i, 1);
        }
        auto* row = new QHBoxLayout;
        row->addLayout(grid);
        row->addStretch();
        cancel_ = new QPushButton(QStringLiteral("Cancel"));
        cancel_->setAutoDefault(false);
        cancel_->setDefault(false);
        QObject::connect(cancel_, &QPushButton::clicked, [this] { reject(); });
        row->addWidget(cancel_, 0, Qt::AlignBottom);
        layout->addLayout(row);
    }

    // Runs until the job is done, refreshing every 500 ms; with a hidden start the dialog
    // is first shown at the first tick.
    void RunModal() {
        InputBlocker blocker(this);
        qApp->installEventFilter(&blocker);
        QTimer timer;
        timer.setInterval(500);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start();
        if (!hidden_) show();
        loop_.exec();
        timer.stop();
        qApp->removeEventFilter(&blocker);
        hide();
    }

    // Enter does nothing.
    void accept() override {}
    // Cancel (button, Esc, closing) asks the worker to stop; the dialog stays until it has.
    void reject() override {
        source_.Cancel();
        cancel_->setEnabled(false);
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        reject();
    }

private:
    static QProgressBar* MakeBar() {
        auto* bar = new QProgressBar;
        bar->setRange(0, 1000);
        bar->setTextVisible(false);
        return bar;
    }

    void Tick() {
        for (size_t i = 0; i < lineBars_.size(); ++i) {
            lineBars_[i]->setValue(ly::ProgressBarValue(source_.LineFraction(static_cast<int>(i))));
            lineLabels_[i]->setText(QString::fromStdString(source_.LineText(static_cast<int>(i))));
        }
        double fraction = source_.Fraction();
        bar_->setValue(ly::ProgressBarValue(fraction));
        times_.Tick(GetTickCount() - source_.StartTick(), fraction);
        values_[0]->setText(QString::fromStdString(times_.elapsed));
        values_[1]->setText(QString::fromStdString(times_.remaining));
        values_[2]->setText(QString::fromStdString(times_.total));
        text_->setText(QString::fromStdString(source_.Text()));
        if (source_.Done()) {
            loop_.quit();
            return;
        }
        if (!isVisible()) show();
    }

    DialogSource& source_;
    bool hidden_;
    QLabel* text_;
    QProgressBar* bar_;
    std::vector<QLabel*> lineLabels_;
    std::vector<QProgressBar*> lineBars_;
    QLabel* values_[3];
    QPushButton* cancel_;
    ly::ProgressTimes times_;
    QEventLoop loop_;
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

// Whether a job run now goes without windows.
bool Headless(ly::ScriptedInteractions* script) {
    return script || !ly::IsInteractiveUi() || !QApplication::instance() || !ly::IsUiThread();
}

// Runs WORKER on its own thread; meanwhile either the dialog of SOURCE runs modally or
// (headless) the calling thread keeps pumping messages until DONE.
void RunBehindDialog(const std::function<void()>& worker, const std::function<bool()>& done, bool headless,
                     DialogSource& source, bool hiddenStart) {
    std::thread thread(worker);
    if (headless) {
        if (ly::IsUiThread()) ly::PumpUntil(done, INFINITE);
    } else {
        ProgressDialog dialog(source, hiddenStart);
        dialog.RunModal();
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
    RunBehindDialog([this] { RunWorker(); }, [this] { return IsDone(); }, Headless(script), source, true);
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
        body, [this] { return IsDone(); }, Headless(script), source, false);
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
