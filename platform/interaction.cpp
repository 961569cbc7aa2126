/*
 * Shows message boxes and holds the test script that can answer them. The AfxMessageBox overloads
 * and ReportFileWriteError end in MessageBox, which asks an installed script first, takes the
 * default button when no window may be shown, and otherwise runs a Qt box on the user-interface
 * thread. Scripts form a stack through g_script; g_scriptMutex guards that pointer, while each
 * script's own mutex guards its queues and records. DialogAnswer's methods build a list of steps
 * that is queued whole and taken once by dialog name.
 */
#include "platform/interaction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <atomic>

#include "platform/stringtable.h"

namespace ly {
namespace {

// Guards g_script alone, not the script it points to; a script's contents have their own mutex_.
std::mutex g_scriptMutex;
ScriptedInteractions* g_script = nullptr;
std::atomic<bool> g_interactive{true};
std::atomic<HWND> g_mainWindow{nullptr};

// The buttons of a message box in order, by button set.
std::vector<int> Buttons(UINT type) {
    // An unlisted set such as 0x6 falls to a lone OK, so the list is never empty;
    // MessageBoxDefaultAnswer relies on that when it takes ids[0].
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        default:
            return {IDOK};
    }
}

QMessageBox::StandardButton QtButton(int id) {
    switch (id) {
        case IDOK:
            return QMessageBox::Ok;
        case IDCANCEL:
            return QMessageBox::Cancel;
        case IDABORT:
            return QMessageBox::Abort;
        case IDRETRY:
            return QMessageBox::Retry;
        case IDIGNORE:
            return QMessageBox::Ignore;
        case IDYES:
            return QMessageBox::Yes;
        case IDNO:
            return QMessageBox::No;
        default:
            return QMessageBox::NoButton;
    }
}

// Builds and runs the box, then maps the clicked button back to its Windows id by position in two
// parallel lists. MessageBox calls it through CallOnUiThread, since Qt widgets may be used only on
// that thread.
int ShowQtMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
    QWidget* parent = nullptr;
    if (MessageTarget* t = MessageTarget::FromHandle(owner))
        parent = static_cast<QWidget*>(t->NativeWidget());
    // An owner that resolves to no widget falls back to the active window, so the box still has a
    // parent to stay above when there is one.
    if (!parent) parent = QApplication::activeWindow();
    // The owner may go while the box is up (a splash closing on its timer): it then takes the
    // box with it, so the box lives on the heap and is watched.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(QString::fromStdString(caption));
    // Message text can hold angle brackets; Qt's default format would guess at rich text and could
    // swallow them.
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(text));
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND:
            box->setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box->setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box->setIcon(QMessageBox::Warning);
            break;
        case MB_ICONASTERISK:
            box->setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    std::vector<int> ids = Buttons(type);
    std::vector<QPushButton*> buttons;
    // buttons[i] belongs to ids[i]; the loops below depend on the two lists staying in step.
    for (int id : ids) buttons.push_back(box->addButton(QtButton(id)));
    int def = MessageBoxDefaultAnswer(type);
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == def) box->setDefaultButton(buttons[i]);
        // Esc and the close button answer Cancel where the set has one, or the sole button of an
        // OK box.
        if (ids[i] == IDCANCEL || ids.size() == 1) box->setEscapeButton(buttons[i]);
    }
    box->exec();
    // Closed with its owner: the box was not answered, as with Esc.
    const QAbstractButton* clicked = box ? box->clickedButton() : nullptr;
    delete box.data();
    for (size_t i = 0; i < ids.size(); ++i)
        if (buttons[i] == clicked) return ids[i];
    // With nothing clicked, clicked is null and matches no button: the answer is Cancel if the set
    // has it, else the default, so a Yes/No box with MB_DEFBUTTON2 that went with its owner gives
    // IDNO.
    for (int id : ids)
        if (id == IDCANCEL) return IDCANCEL;
    return def;
}

}  // namespace

ScriptedInteractions::ScriptedInteractions() {
    std::lock_guard lock(g_scriptMutex);
    previous_ = g_script;
    g_script = this;
}

ScriptedInteractions::~ScriptedInteractions() {
    std::lock_guard lock(g_scriptMutex);
    // Only the current script steps down, so nested scripts have to end in reverse order of
    // creation for each previous_ to stay valid.
    if (g_script == this) g_script = previous_;
}

void ScriptedInteractions::Queue(const std::string& kind, int result, std::string reply) {
    std::lock_guard lock(mutex_);
    answers_[kind].push_back({result, std::move(reply)});
}

std::optional<ScriptedAnswer> ScriptedInteractions::Take(const std::string& kind) {
    std::lock_guard lock(mutex_);
    auto it = answers_.find(kind);
    // Taking the last answer leaves an empty queue in the map, so a found kind can still have
    // nothing to give.
    if (it == answers_.end() || it->second.empty()) return std::nullopt;
    ScriptedAnswer a = std::move(it->second.front());
    it->second.pop_front();
    return a;
}

int ScriptedInteractions::Pending(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    auto it = answers_.find(kind);
    return it == answers_.end() ? 0 : static_cast<int>(it->second.size());
}

void ScriptedInteractions::Record(Interaction interaction) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(interaction));
}

void ScriptedInteractions::QueueDialog(DialogAnswer answer) {
    std::lock_guard lock(mutex_);
    dialogs_.push_back(std::move(answer));
}

std::optional<DialogAnswer> ScriptedInteractions::TakeDialog(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
        // Queue order decides, not the better match: with an unnamed answer ahead of one for
        // "305", a request for "305" takes the unnamed one.
        if (!it->dialog.empty() && it->dialog != name) continue;
        DialogAnswer a = std::move(*it);
        dialogs_.erase(it);
        return a;
    }
    return std::nullopt;
}

bool ScriptedInteractions::HasDialog(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (const DialogAnswer& a : dialogs_)
        if (a.dialog == name) return true;
    return false;
}

int ScriptedInteractions::PendingDialogs() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(dialogs_.size());
}

// Like the other builder methods, appends one step and returns the answer itself, so calls chain
// and the steps keep call order: SetText(1152, "a").Press(IDOK) adds two steps.
DialogAnswer& DialogAnswer::SetText(int control, std::string text) {
    DialogStep s;
    s.kind = DialogStep::Kind::SetText;
    s.control = control;
    s.text = std::move(text);
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::Check(int control, int state) {
    DialogStep s;
    s.kind = DialogStep::Kind::Check;
    s.control = control;
    s.value = state;
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::Select(int control, int index) {
    DialogStep s;
    s.kind = DialogStep::Kind::Select;
    s.control = control;
    s.value = index;
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::SelectItems(int control, std::vector<int> items) {
    DialogStep s;
    s.kind = DialogStep::Kind::SelectItems;
    s.control = control;
    s.items = std::move(items);
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::SetPos(int control, int pos) {
    DialogStep s;
    s.kind = DialogStep::Kind::SetPos;
    s.control = control;
    s.value = pos;
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::Spin(int control, int clicks) {
    DialogStep s;
    s.kind = DialogStep::Kind::Spin;
    s.control = control;
    s.value = clicks;
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::Press(int control) {
    DialogStep s;
    s.kind = DialogStep::Kind::Press;
    s.control = control;
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::ClickAt(int control, int x, int y) {
    DialogStep s;
    s.kind = DialogStep::Kind::ClickAt;
    s.control = control;
    s.items = {x, y};
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::ClickAt(int control, std::function<POINT(HWND)> at) {
    DialogStep s;
    s.kind = DialogStep::Kind::ClickAt;
    s.control = control;
    s.at = std::move(at);
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::Key(UINT virtualKey) {
    DialogStep s;
    s.kind = DialogStep::Kind::Key;
    s.value = static_cast<int>(virtualKey);
    steps.push_back(std::move(s));
    return *this;
}

DialogAnswer& DialogAnswer::Run(std::function<void(HWND)> fn) {
    DialogStep s;
    s.kind = DialogStep::Kind::Run;
    s.run = std::move(fn);
    steps.push_back(std::move(s));
    return *this;
}

std::vector<Interaction> ScriptedInteractions::Records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<Interaction> ScriptedInteractions::Records(const std::string& kind) const {
    std::lock_guard lock(mutex_);
    std::vector<Interaction> out;
    for (const Interaction& r : records_)
        if (r.kind == kind) out.push_back(r);
    return out;
}

// The lock ends with the return, so the caller must make sure the script outlives its use of the
// pointer.
ScriptedInteractions* ScriptedInteractions::Current() {
    std::lock_guard lock(g_scriptMutex);
    return g_script;
}

void SetInteractiveUi(bool interactive) { g_interactive = interactive; }
bool IsInteractiveUi() { return g_interactive; }

int MessageBoxDefaultAnswer(UINT type) {
    std::vector<int> ids = Buttons(type);
    // MB_YESNO | MB_DEFBUTTON2 is 0x104, giving index 1 and IDNO; with MB_DEFBUTTON3 index 2 lies
    // past the two buttons and the answer is IDYES.
    size_t index = (type & MB_DEFMASK) >> 8;
    return index < ids.size() ? ids[index] : ids[0];
}

std::string ApplicationTitle() {
    if (auto s = LoadStringById(57344)) return *s;
    return "Lyrano";
}

void SetMainWindowHandle(HWND hwnd) { g_mainWindow = hwnd; }
HWND MainWindowHandle() { return g_mainWindow; }

}  // namespace ly

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    std::string t = text ? text : "";
    std::string c = caption ? caption : "Error";
    // Checked before the interactive flag and QApplication, so scripted answers work without a Qt
    // application.
    if (ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current()) {
        auto answer = script->Take("MessageBox");
        int result = answer ? answer->result : ly::MessageBoxDefaultAnswer(type);
        ly::Interaction rec;
        rec.kind = "MessageBox";
        rec.text = t;
        rec.caption = c;
        rec.type = type;
        rec.result = result;
        script->Record(std::move(rec));
        return result;
    }
    if (!ly::IsInteractiveUi() || !QApplication::instance()) return ly::MessageBoxDefaultAnswer(type);
    // The call hands back the box's result, so t and c outlive the lambda that refers to them.
    return ly::CallOnUiThread([&] { return ly::ShowQtMessageBox(owner, t, c, type); });
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    std::string caption = ly::ApplicationTitle();
    return MessageBox(ly::MainWindowHandle(), text, caption.c_str(), type);
}

int AfxMessageBox(const std::string& text, UINT type, UINT helpId) {
    return AfxMessageBox(text.c_str(), type, helpId);
}

int AfxMessageBox(UINT idPrompt, UINT type, UINT helpId) {
    std::string text = ly::LoadStringById(idPrompt).value_or(std::string());
    return AfxMessageBox(text.c_str(), type, helpId);
}

void ly::ReportFileWriteError(std::string_view path, std::string_view reason) {
    constexpr UINT kCannotWrite = 61745;
    // Without the table string the message is the bare path. Otherwise the first %1 is replaced: a
    // text "Cannot write %1" with a.txt and reason "Disk full" gives "Cannot write a.txt" and a
    // second line.
    std::string text = ly::LoadStringById(kCannotWrite).value_or("%1");
    if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, path);
    if (!reason.empty()) text.append("\n").append(reason);
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

BOOL MessageBeep(UINT) {
    // Posted rather than waited for, so a worker thread is not held up by the beep.
    if (ly::IsInteractiveUi() && !ly::ScriptedInteractions::Current() && QApplication::instance())
        ly::PostToUiThread([] { QApplication::beep(); });
    return TRUE;
}
