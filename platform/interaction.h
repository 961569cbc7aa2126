#pragma once
// Blocking interactions with the user (message boxes, dialogs, file, folder, colour and font
// dialogs, progress jobs, popup menus) and the script that answers them in tests.
//
// Every blocking interaction asks ly::ScriptedInteractions::Current() first: when a script is
// installed it takes the next answer queued for its kind (or its default answer), records
// what was asked and returns without showing anything. Without a script a real window is
// shown, unless the application runs headless for tests (ly::SetInteractiveUi(false)), where
// the default answer is taken.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/messages.h"
#include "platform/wintypes.h"

// Button sets.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
// Modality and placement (accepted, no effect).
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;

// Results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// A message box owned by the main window with the application title as caption.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(const std::string& text, UINT type = MB_OK, UINT helpId = 0);
// The same with the text of string ID_PROMPT (empty when the id does not exist).
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));
// A message box owned by OWNER (or none); a null caption shows "Error". Any thread: the box
// itself always runs on the user-interface thread.
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
// Sounds the system beep (nothing in tests).
BOOL MessageBeep(UINT type);

namespace ly {
// The standard report of a file that could not be written: string 61745 with PATH, then REASON
// on a line of its own when there is one (error icon).
void ReportFileWriteError(std::string_view path, std::string_view reason);
}  // namespace ly

namespace ly {

// One report of a progress job, as the headless host saw it.
struct ProgressEvent {
    std::string op;         // "PushStage", "Step", "PopStage", "SetText", "Reset"
    int n = 0;              // steps of PushStage and Step
    double position = 0.0;  // the job's position after the report
    std::string text;       // the text line after the report
};

// One interaction as it was asked and answered.
struct Interaction {
    std::string kind;  // "MessageBox", "Progress", ...
    std::string text;  // message text; the progress job's last text line
    std::string caption;
    UINT type = 0;                        // message-box style bits
    int result = 0;                       // the answer (button id, dialog result, job result)
    std::string reply;                    // the answer's text, for kinds that return one
    std::vector<ProgressEvent> progress;  // the reports of a progress job
    std::map<int, std::string> controls;  // a dialog's controls' texts when it ended, by id
    std::string error;                    // a step of the script that could not be done
};

// One thing a test script does in a dialog, the way the user does it (with the focus changes
// and notifications the user's input brings).
struct DialogStep {
    enum class Kind { SetText, Check, Select, SelectItems, SetPos, Spin, Press, ClickAt, Key, Run };
    Kind kind = Kind::Press;
    int control = 0;
    std::string text;
    int value = 0;
    std::vector<int> items;
    std::function<void(HWND dialog)> run;
    // Where ClickAt clicks, found when the step runs (in the control's client area).
    std::function<POINT(HWND control)> at;
};

// The answer to one dialog: the dialog's name and the steps taken in it. A dialog made from a
// layout is named by its id ("305"); the common dialogs by "FileOpen", "FileSave",
// "BrowseForFolder", "Color" and "Font" (their controls by the Windows ids: file name 1152,
// filter list 1136, folder 1137, read-only box 1040; colour red 706, green 707, blue 708; font
// face 1136, style 1137, size 1138, colour 1139, strike-out 1040, underline 1041). An empty name
// answers whatever dialog comes next.
struct DialogAnswer {
    std::string dialog;
    std::vector<DialogStep> steps;

    DialogAnswer() = default;
    explicit DialogAnswer(UINT templateId) : dialog(std::to_string(templateId)) {}
    explicit DialogAnswer(std::string name) : dialog(std::move(name)) {}

    // Types TEXT into an edit (or a combo box's edit; a drop-down list selects the entry that
    // starts with it), replacing what it holds.
    DialogAnswer& SetText(int control, std::string text);
    // Clicks a check box until it shows STATE (0, 1, 2), or clicks a radio button.
    DialogAnswer& Check(int control, int state = 1);
    // Chooses entry INDEX of a combo box, list box, list view or tab control (the position of a
    // trackbar or scroll bar).
    DialogAnswer& Select(int control, int index);
    // Selects exactly these entries of a multiple-selection list box or list view.
    DialogAnswer& SelectItems(int control, std::vector<int> items);
    // Drags a trackbar or scroll bar to POS; an up-down control is clicked until it shows POS; a
    // list box's scroll bar is dragged until entry POS is its top entry.
    DialogAnswer& SetPos(int control, int pos);
    // Clicks an up-down control's up arrow CLICKS times (its down arrow when negative).
    DialogAnswer& Spin(int control, int clicks);
    // Clicks a button (IDOK and IDCANCEL work also without a button: Enter and Esc).
    DialogAnswer& Press(int control);
    // Clicks the left button at (X, Y) of the control's client area (a list box: of its entries),
    // or at the point AT finds in the control when the step runs.
    DialogAnswer& ClickAt(int control, int x, int y);
    DialogAnswer& ClickAt(int control, std::function<POINT(HWND control)> at);
    // Presses and releases a key (VK_RETURN, VK_ESCAPE, VK_TAB ...) in the focused control.
    DialogAnswer& Key(UINT virtualKey);
    // Anything else, with the dialog's window.
    DialogAnswer& Run(std::function<void(HWND dialog)> fn);
};

struct ScriptedAnswer {
    int result = 0;
    std::string reply;
};

// Answers blocking interactions for tests and records them. Creating one installs it as
// the current script (the previous one comes back when it goes away). Answers are queued
// per kind and taken in order; a kind without a queued answer takes its default (the
// default button of a message box). Thread-safe.
class ScriptedInteractions {
public:
    ScriptedInteractions();
    ~ScriptedInteractions();
    ScriptedInteractions(const ScriptedInteractions&) = delete;
    ScriptedInteractions& operator=(const ScriptedInteractions&) = delete;

    void Queue(const std::string& kind, int result, std::string reply = {});
    // Shorthand for Queue("MessageBox", answer).
    void QueueMessageBox(int answer) { Queue("MessageBox", answer); }
    // The answer to a dialog; dialogs take the first queued answer with their name (or none).
    void QueueDialog(DialogAnswer answer);
    std::optional<DialogAnswer> TakeDialog(const std::string& name);
    // Whether an answer for the dialog NAME is queued (one for any dialog does not count).
    bool HasDialog(const std::string& name) const;
    int PendingDialogs() const;

    // The next answer queued for KIND, removed from the queue.
    std::optional<ScriptedAnswer> Take(const std::string& kind);
    int Pending(const std::string& kind) const;

    void Record(Interaction interaction);
    std::vector<Interaction> Records() const;
    std::vector<Interaction> Records(const std::string& kind) const;

    // The installed script, or nullptr.
    static ScriptedInteractions* Current();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::deque<ScriptedAnswer>> answers_;
    std::deque<DialogAnswer> dialogs_;
    std::vector<Interaction> records_;
    ScriptedInteractions* previous_;
};

// Whether unscripted interactions may show real windows (false for test applications).
void SetInteractiveUi(bool interactive);
bool IsInteractiveUi();

// The answer of a message box of style TYPE when the user just presses Enter: its default
// button (the first button when the default names a button the set lacks).
int MessageBoxDefaultAnswer(UINT type);

// The application title: string 57344, "Lyrano" until the string table holds it.
std::string ApplicationTitle();

// The window that owns boxes asked without an owner (the main window), or null.
void SetMainWindowHandle(HWND hwnd);
HWND MainWindowHandle();

}  // namespace ly
