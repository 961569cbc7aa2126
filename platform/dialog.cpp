// Dialog windows: creation from layouts, dialog units, the dialog manager's keyboard handling,
// the dialog procedure, modal loops (with the test script's answers) and CDialog.
#include <QApplication>
#include <QScreen>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <map>

#include "platform/control_private.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/window_widgets.h"

namespace ly {
namespace {

// What the dialog manager remembers about one dialog window beyond its WindowRecord.
// CreateDialogFromTemplate adds it once the window exists, and DefDlgProc drops it at
// WM_NCDESTROY.
struct DialogState {
    UINT templateId = 0;
    // The id Enter falls back to. It stays IDOK unless the layout has a default push button or
    // DM_SETDEFID changes it.
    int defId = IDOK;
    // Pixel size that stands for 4 horizontal and 8 vertical dialog units. The value here holds
    // until creation stores the measured font size.
    CSize units{6, 13};
    // Set by EndDialog, which only hides the window. The modal loop polls this flag and destroys
    // the window afterwards.
    bool ended = false;
    INT_PTR result = 0;
    // The control that had the focus when the dialog was deactivated. It may have been destroyed,
    // hidden or disabled since, so it is tested again before use.
    HWND lastFocus = nullptr;
};

// The table is a function-local static, so it is built on first use whatever the order of static
// initialization.
std::map<HWND, DialogState>& States() {
    static std::map<HWND, DialogState> m;
    return m;
}

// Map nodes do not move, so the pointer survives the creation of other dialogs, but it dangles
// once the entry is erased. Code that sends messages in between has to look the state up again.
DialogState* StateOf(HWND hwnd) {
    auto it = States().find(hwnd);
    return it == States().end() ? nullptr : &it->second;
}

// Whether H is shown inside its top-level window (itself and the child windows holding it have
// WS_VISIBLE), so that the dialog manager can find it before the dialog itself is shown.
bool ShownInTopLevel(HWND h) {
    if (!h || !Record(h)) return false;
    // The walk stops at the first window without WS_CHILD and does not test that one's WS_VISIBLE,
    // so a dialog still hidden during creation does not make its controls count as hidden.
    for (WindowRecord* r = Record(h); r && (r->style & WS_CHILD); r = Record(r->parent))
        if (!(r->style & WS_VISIBLE)) return false;
    return true;
}

// The state entry tells dialogs from other windows, and the IsWindow test rejects an entry whose
// window is already gone.
bool IsDialogWindow(HWND hwnd) { return StateOf(hwnd) != nullptr && ::IsWindow(hwnd); }

// A layout's child dialog (a property page) whose controls take part in its parent's keyboard
// handling.
bool IsControlParent(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    return r && IsDialogWindow(hwnd) && (r->style & WS_CHILD);
}

// The controls of DIALOG in order, those of child dialogs in their place.
void CollectControls(HWND parent, std::vector<HWND>& out) {
    WindowRecord* r = Record(parent);
    if (!r) return;
    for (HWND c : r->children) {
        // A child dialog is replaced by its own controls and is not listed itself. When it is
        // hidden or disabled its whole subtree is left out, so Tab cannot land on a page that is
        // not showing.
        if (IsControlParent(c)) {
            if (ShownInTopLevel(c) && ::IsWindowEnabled(c)) CollectControls(c, out);
            continue;
        }
        out.push_back(c);
    }
}

// The list is built anew on each call, so it follows changes in children, visibility and enabling.
// Its order is the order of Tab, of groups and of the mnemonic search.
std::vector<HWND> Controls(HWND dialog) {
    std::vector<HWND> out;
    CollectControls(dialog, out);
    return out;
}

bool Usable(HWND h) { return ShownInTopLevel(h) && ::IsWindowEnabled(h); }

DWORD StyleOf(HWND h) {
    WindowRecord* r = Record(h);
    return r ? r->style : 0;
}

// Asks the control which keys it wants. With MSG given, the control sees the key and the whole
// message and can answer for that key alone; without it, the answer is its general one.
UINT DlgCode(HWND h, const MSG* msg = nullptr) {
    return static_cast<UINT>(
        ::SendMessage(h, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

void FocusControl(HWND h) {
    if (!h) return;
    ::SetFocus(h);
    // Selects the whole text of controls that support it, so typing replaces the old entry. Record
    // is asked again because focus handlers run inside SetFocus and may have destroyed the
    // control.
    if (Record(h) && (DlgCode(h) & DLGC_HASSETSEL)) ::SendMessage(h, EM_SETSEL, 0, -1);
}

// Gives null when no control qualifies, for example when all are disabled.
HWND FirstTabStop(HWND dialog) {
    for (HWND h : Controls(dialog))
        if (Usable(h) && (StyleOf(h) & WS_TABSTOP)) return h;
    return nullptr;
}

// The button the dialog presses for Enter: the focused push button, else the default one.
void PressEnter(HWND dialog, HWND focus) {
    int id = IDOK;
    // A focus of null or the dialog itself has no button code, so the default id is used.
    // RunDialogSteps relies on this by passing null.
    const UINT code = focus && focus != dialog ? DlgCode(focus) : 0;
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        id = ::GetDlgCtrlID(focus);
    } else {
        const LRESULT def = ::SendMessage(dialog, DM_GETDEFID, 0, 0);
        // The high word tells a real answer from a plain 0. Without DC_HASDEFID the id stays IDOK.
        if (HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID) id = LOWORD(static_cast<DWORD>(def));
    }
    HWND button = ::GetDlgItem(dialog, id);
    // A disabled or hidden button blocks Enter with a beep. A missing button does not: the command
    // is still sent, with a null control handle, so a dialog without an OK button can handle IDOK.
    if (button && !Usable(button)) {
        ::MessageBeep(0);
        return;
    }
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// Sends IDCANCEL whether or not such a button exists; the control handle is then null.
void PressEscape(HWND dialog) {
    HWND button = ::GetDlgItem(dialog, IDCANCEL);
    ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The control whose text has CH after '&' (case ignored); a static or group box gives the
// next control that takes the focus.
HWND FindMnemonic(HWND dialog, char32_t ch) {
    // Only ASCII letters and signs can match, because the text is compared byte by byte.
    if (ch == 0 || ch > 0x7F) return nullptr;
    const int want = std::tolower(static_cast<int>(ch));
    const std::vector<HWND> all = Controls(dialog);
    for (size_t i = 0; i < all.size(); ++i) {
        WindowRecord* r = Record(all[i]);
        if (!r || !Usable(all[i])) continue;
        const std::string& t = r->text;
        bool hit = false;
        for (size_t k = 0; k + 1 < t.size(); ++k) {
            if (t[k] != '&') continue;
            // A doubled "&&" is a literal ampersand, so both are skipped. In "Save && &Exit" the
            // search passes the pair and takes 'E' as the mnemonic. Only the first real mnemonic
            // of a text counts, hence the break below.
            if (t[k + 1] == '&') {
                ++k;
                continue;
            }
            hit = std::tolower(static_cast<unsigned char>(t[k + 1])) == want;
            break;
        }
        if (!hit) continue;
        const UINT code = DlgCode(all[i]);
        // Labels and group boxes cannot take the focus themselves. The class is checked along with
        // the style because the low style bits mean something else in other window classes.
        if ((code & DLGC_STATIC) ||
            ((StyleOf(all[i]) & BS_TYPEMASK) == BS_GROUPBOX && r->className == "BUTTON")) {
            // Looks only after the label and does not wrap round, so a label with no usable tab
            // stop behind it yields null, not an unrelated control at the top.
            for (size_t k = i + 1; k < all.size(); ++k)
                if (Usable(all[k]) && (StyleOf(all[k]) & WS_TABSTOP)) return all[k];
            return nullptr;
        }
        return all[i];
    }
    return nullptr;
}

// Tabbing into a group of radio buttons lands on its checked button.
HWND CheckedRadioOf(HWND dialog, HWND target) {
    if (!(DlgCode(target) & DLGC_RADIOBUTTON)) return target;
    // Goes round the group from TARGET until a checked, usable radio button turns up. Coming back
    // to TARGET means none is checked, and TARGET itself is used.
    for (HWND h = target;;) {
        if ((DlgCode(h) & DLGC_RADIOBUTTON) && ::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED &&
            Usable(h))
            return h;
        h = ::GetNextDlgGroupItem(dialog, h, FALSE);
        if (!h || h == target) return target;
    }
}

// Buttons are clicked, which also toggles check boxes and picks radio buttons; other controls just
// get the focus.
void ActivateMnemonic(HWND target) {
    WindowRecord* r = Record(target);
    if (!r) return;
    if (r->className == "BUTTON") {
        ::SendMessage(target, BM_CLICK, 0, 0);
        return;
    }
    FocusControl(target);
}

// Border and caption of a top-level dialog's window rectangle.
QMargins FrameOf(DWORD style, DWORD exStyle) {
    // Child dialogs get no frame, so their layout size is used as the window size unchanged.
    if (style & WS_CHILD) return {};
    int side = 0;
    // The first matching style decides, from the thickest border to the thinnest. WS_CAPTION
    // contains the WS_DLGFRAME bit, so a captioned window without WS_THICKFRAME gets the dialog
    // frame.
    if (style & WS_THICKFRAME)
        side = GetSystemMetrics(SM_CXFRAME);
    else if ((style & (WS_DLGFRAME | DS_MODALFRAME)) || (exStyle & WS_EX_DLGMODALFRAME))
        side = GetSystemMetrics(SM_CXDLGFRAME);
    else if (style & WS_BORDER)
        side = GetSystemMetrics(SM_CXBORDER);
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a plain "&" test
    // would give a caption to a window that has only a border.
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
    return QMargins(side, side + caption, side, side);
}

// Makes the two widgets of a dialog: the outer one for frame and caption, and inside it the client
// widget that holds the controls. The outer widget of a child dialog is placed in its parent's
// client widget, that of a top-level one has no Qt parent.
void BuildDialog(WindowRecord& rec, const CREATESTRUCT& cs) {
    const bool child = (cs.style & WS_CHILD) != 0;
    WindowRecord* parent = child ? Record(rec.parent) : nullptr;
    auto* nc = new NcWidget(&rec, parent ? parent->client.data() : nullptr);
    rec.nc = nc;
    rec.outer = nc;
    rec.client = new ClientWidget(&rec, nc);
    rec.painted = true;
    rec.frame = FrameOf(static_cast<DWORD>(cs.style), cs.dwExStyle);
}

}  // namespace

// Has to run before the first CreateDialogFromTemplate, which creates its window by the class name
// WC_DIALOG.
void RegisterDialogClass() {
    WindowClass cls;
    cls.name = WC_DIALOG;
    cls.style = CS_DBLCLKS | CS_SAVEBITS;
    cls.proc = ::DefDlgProc;
    cls.cursor = LoadCursor(nullptr, IDC_ARROW);
    // A class background may be a system colour index plus one cast to a brush handle; the plus
    // one keeps colour 0 apart from a null brush.
    cls.background = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    cls.build = BuildDialog;
    RegisterSystemClass(std::move(cls));
}

// ---------------------------------------------------------------- units and fonts

CSize DialogBaseUnits(HFONT font) {
    CDC dc;
    CreateMemoryDC(dc, 1, 1);
    CGdiObject* obj = font ? CGdiObject::FromHandle(font) : nullptr;
    CGdiObject* old = obj ? dc.SelectObject(obj) : nullptr;
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    const CSize ext = dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52);
    if (old) dc.SelectObject(old);
    // Averages over 52 letters with rounding in integer arithmetic. A width of 312 gives 312 / 26
    // = 12 and (12 + 1) / 2 = 6; a width of 338 gives 13 and then 7, rounding 6.5 up.
    return CSize((ext.cx / 26 + 1) / 2, tm.tmHeight);
}

HFONT DialogFont(const std::string& face, int points) {
    // Fonts are shared by face and size and kept until the program ends. The dialogs and controls
    // that get the handle through WM_SETFONT therefore need not own it.
    static std::map<std::pair<std::string, int>, std::unique_ptr<CFont>> fonts;
    auto& f = fonts[{face, points}];
    if (!f) {
        f = std::make_unique<CFont>();
        // A negative height asks for the character height without internal leading. At 96 dots per
        // inch, 8 points become MulDiv(8, 96, 72) = 11, passed as -11.
        f->CreateFont(-MulDiv(points, 96, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                      face.c_str());
    }
    return static_cast<HFONT>(f->GetSafeHandle());
}

bool DialogEnded(HWND dialog, INT_PTR* result) {
    DialogState* st = StateOf(dialog);
    // A window without state counts as ended, so a loop waiting on a destroyed dialog stops.
    // RESULT is left untouched then, and the caller's initial value stands.
    if (!st) return true;
    if (result) *result = st->result;
    return st->ended;
}

UINT DialogTemplateId(HWND dialog) {
    DialogState* st = StateOf(dialog);
    return st ? st->templateId : 0;
}

// ---------------------------------------------------------------- creation

HWND CreateDialogFromTemplate(const DialogTemplate& t, HWND owner, CWnd* wnd, LPARAM initParam) {
    if (!QApplication::instance()) return nullptr;
    // Forget dialogs that are gone.
    for (auto it = States().begin(); it != States().end();)
        it = ::IsWindow(it->first) ? std::next(it) : States().erase(it);

    const HFONT font = DialogFont(t.face, t.pointSize);
    const CSize units = DialogBaseUnits(font);
    auto px = [&](int v, bool horizontal) {
        // Four horizontal units make one base width and eight vertical units one base height. With
        // units of 6 by 13, 50 across is 75 pixels and 14 down is 22.75, rounded to 23.
        return MulDiv(v, horizontal ? units.cx : units.cy, horizontal ? 4 : 8);
    };
    // DS_CONTROL marks a layout meant to sit inside another dialog, so it is made a child even if
    // WS_CHILD is not set.
    const bool child = (t.style & (WS_CHILD | DS_CONTROL)) != 0;
    // WS_VISIBLE is held back until the controls exist and WM_INITDIALOG has run, so the user does
    // not see a half-built dialog.
    DWORD style = t.style & ~WS_VISIBLE;
    DWORD exStyle = t.exStyle;
    if (child) {
        style = (style | WS_CHILD) & ~WS_POPUP;
    } else if (t.style & DS_MODALFRAME) {
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    const QMargins frame = FrameOf(style, exStyle);
    // The layout gives the size of the client area, so frame and caption are added to get the
    // window size.
    const int w = px(t.cx, true) + frame.left() + frame.right();
    const int h = px(t.cy, false) + frame.top() + frame.bottom();
    int x = px(t.x, true), y = px(t.y, false);
    if (!child) {
        RECT area{0, 0, 1024, 768};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
        // A visible owner replaces the work area as the rectangle to centre in. An owner spanning
        // 100 to 900 and a dialog 300 wide give x = 100 + (800 - 300) / 2 = 350.
        if (owner && ::IsWindowVisible(owner)) ::GetWindowRect(owner, &area);
        if (t.positioned && !(t.style & DS_CENTER)) {
            POINT o{0, 0};
            // Layout positions count from the owner's client area unless DS_ABSALIGN makes them
            // screen positions; the offset then stays 0.
            if (owner && !(t.style & DS_ABSALIGN)) ::ClientToScreen(owner, &o);
            x += o.x;
            y += o.y;
        } else {
            x = area.left + (area.right - area.left - w) / 2;
            y = area.top + (area.bottom - area.top - h) / 2;
        }
    }
    if (wnd) SetCreatingWindow(wnd);
    HWND dlg = ::CreateWindowEx(exStyle, WC_DIALOG, t.caption.c_str(), style, x, y, w, h, owner, nullptr,
                                ProgramInstance(), nullptr);
    // Cleared before the controls below are created, so that WND is not still set when their
    // windows are made.
    SetCreatingWindow(nullptr);
    if (!dlg) return nullptr;
    // The state exists only from here on. Messages sent while CreateWindowEx was running find
    // none, so DefDlgProc has to cope with a null state.
    DialogState& st = States()[dlg];
    st.templateId = t.id;
    st.units = units;
    ::SendMessage(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    int firstDefault = 0;
    for (const DialogItemTemplate& item : t.items) {
        // Ids are kept to 16 bits, as WM_COMMAND carries them in a low word. An id of -1 becomes
        // 0xFFFF, which RunModalDialog leaves out of its record.
        const int id = item.id & 0xFFFF;
        HWND c = ::CreateWindowEx(
            item.exStyle | WS_EX_NOPARENTNOTIFY, item.className.c_str(), item.text.c_str(),
            item.style | WS_CHILD, px(item.x, true), px(item.y, false), px(item.cx, true), px(item.cy, false),
            dlg, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), ProgramInstance(), nullptr);
        if (!c) {
            std::fprintf(stderr, "lyrano: dialog %u: cannot make control %d of class \"%s\"\n", t.id, item.id,
                         item.className.c_str());
            // One failed control normally fails the whole dialog. DS_NOFAILCREATE keeps the dialog
            // and only drops that control.
            if (!(t.style & DS_NOFAILCREATE)) {
                ::DestroyWindow(dlg);
                return nullptr;
            }
            continue;
        }
        ::SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (!firstDefault && item.className == "BUTTON" && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            firstDefault = id;
    }
    if (!::IsWindow(dlg)) return nullptr;
    // The state is looked up afresh after the window test, because control creation ran handlers
    // in between.
    if (firstDefault) StateOf(dlg)->defId = firstDefault;
    HWND first = FirstTabStop(dlg);
    // A nonzero answer asks for the focus to be set here; zero means the handler has placed it
    // itself.
    if (::SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && ::IsWindow(dlg)) {
        DialogState* s = StateOf(dlg);
        if (s && !s->ended) {
            // Searched again because the handler may have hidden, disabled or added controls since
            // FIRST was found.
            first = FirstTabStop(dlg);
            if (first) FocusControl(first);
        }
    }
    if (!::IsWindow(dlg)) return nullptr;
    // A dialog that was ended during WM_INITDIALOG is not shown, but its handle is still returned.
    if ((t.style & WS_VISIBLE) && !DialogEnded(dlg)) ::ShowWindow(dlg, SW_SHOWNORMAL);
    return ::IsWindow(dlg) ? dlg : nullptr;
}

// ---------------------------------------------------------------- modal loop and script

namespace {

// Looks for timers in the window and all its descendants. RunModalDialog uses it to tell whether
// an unattended dialog may still end by itself.
bool HasTimers(HWND hwnd) {
    if (HasTimer(hwnd)) return true;
    WindowRecord* r = Record(hwnd);
    if (!r) return false;
    for (HWND c : r->children)
        if (HasTimers(c)) return true;
    return false;
}

// A key pressed and released in the focused control (or DIALOG), as the window system gives it.
void PressKey(HWND dialog, UINT vk) {
    HWND target = ::GetFocus();
    // A focus outside the dialog is ignored, so that a scripted key cannot reach another window.
    if (!target || (target != dialog && !::IsChild(dialog, target))) target = dialog;
    std::u32string text;
    if (vk == VK_RETURN) text = U"\r";
    if (vk == VK_ESCAPE) text = U"\x1b";
    if (vk == VK_TAB) text = U"\t";
    if (vk == VK_BACK) text = U"\b";
    if (vk == VK_SPACE) text = U" ";
    // The key data of a first press: repeat count 1 in the low word and the scan code from bit 16
    // up.
    const LPARAM down = 1 | (static_cast<LPARAM>(ScanCodeOf(static_cast<int>(vk))) << 16);
    SetKeyDown(static_cast<int>(vk), true);
    DeliverInput(MSG{target, WM_KEYDOWN, vk, down, GetTickCount()}, text);
    SetKeyDown(static_cast<int>(vk), false);
    // The key press may have moved the focus or destroyed the target, so the release goes to
    // whatever has the focus now. Its data adds bits 30 and 31, for "was down" and "being
    // released".
    HWND now = ::GetFocus();
    if (now && Record(now))
        DeliverInput(MSG{now, WM_KEYUP, vk, static_cast<LPARAM>(static_cast<LONG>(down | 0xC0000000u)),
                         GetTickCount()});
}

// Reaches a check state by clicks, as a user would, and returns an empty string on success or the
// reason for failure.
std::string ClickToState(HWND c, int state) {
    WindowRecord* r = Record(c);
    const DWORD type = r->style & BS_TYPEMASK;
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        if (state == 0) return "a radio button cannot be cleared by a click";
        if (::SendMessage(c, BM_GETCHECK, 0, 0) != BST_CHECKED && !UserClick(c)) return "cannot click";
        return {};
    }
    // A click steps to the next state, and a three-state box has three, so three clicks are enough
    // to pass them all. Record is tested each time because a click handler may destroy the
    // control.
    for (int i = 0; i < 3 && Record(c) && ::SendMessage(c, BM_GETCHECK, 0, 0) != state; ++i)
        if (!UserClick(c)) return "cannot click";
    if (Record(c) && ::SendMessage(c, BM_GETCHECK, 0, 0) != state) return "does not take that state";
    return {};
}

}  // namespace

// Plays the script's steps on the dialog. A step that fails is noted and the next one still runs;
// the notes come back joined, such as "control 5: no such control; control 7: cannot click".
std::string RunDialogSteps(HWND dialog, const DialogAnswer& answer, const std::function<bool()>& done) {
    std::string errors;
    auto note = [&](const DialogStep& s, const std::string& what) {
        if (!errors.empty()) errors += "; ";
        errors += "control " + std::to_string(s.control) + ": " + what;
    };
    for (const DialogStep& s : answer.steps) {
        // Any step may end or destroy the dialog, and the remaining steps are then dropped without
        // an error.
        if (done() || !::IsWindow(dialog)) break;
        HWND c = s.control ? ::GetDlgItem(dialog, s.control) : nullptr;
        // Controls of a child dialog (a property page) are found too.
        if (s.control && !c)
            for (HWND h : Controls(dialog))
                if (::GetDlgCtrlID(h) == s.control && ::IsWindowVisible(h)) c = h;
        using K = DialogStep::Kind;
        // Key and Run act on the dialog itself. Press is excluded too, because IDOK and IDCANCEL
        // work even when the dialog has no such button.
        const bool needsControl = s.kind != K::Key && s.kind != K::Run && s.kind != K::Press;
        if (needsControl && !c) {
            note(s, "no such control");
            continue;
        }
        switch (s.kind) {
            case K::SetText:
                if (!UserSetText(c, s.text)) note(s, "cannot type into it");
                break;
            case K::Check: {
                std::string e = ClickToState(c, s.value);
                if (!e.empty()) note(s, e);
                break;
            }
            case K::Select:
                if (!UserSelect(c, s.value)) note(s, "cannot select entry " + std::to_string(s.value));
                break;
            case K::SelectItems:
                if (!UserSelectItems(c, s.items)) note(s, "cannot select those entries");
                break;
            case K::SetPos:
                if (!UserSetPos(c, s.value)) note(s, "cannot move it to " + std::to_string(s.value));
                break;
            case K::Spin:
                if (!UserSpin(c, s.value)) note(s, "cannot spin it");
                break;
            case K::Press:
                if (c) {
                    if (!UserClick(c)) note(s, "cannot press it");
                } else if (s.control == IDOK) {
                    PressEnter(dialog, nullptr);
                } else if (s.control == IDCANCEL) {
                    PressEscape(dialog);
                } else {
                    note(s, "no such control");
                }
                break;
            case K::ClickAt: {
                // The point comes from the step's function if there is one, else from exactly two
                // stored numbers, else it is (-1, -1).
                const POINT at = s.at                  ? s.at(c)
                                 : s.items.size() == 2 ? POINT{s.items[0], s.items[1]}
                                                       : POINT{-1, -1};
                if (!UserClickAt(c, at)) note(s, "cannot click it there");
                break;
            }
            case K::Key:
                PressKey(dialog, static_cast<UINT>(s.value));
                break;
            case K::Run:
                if (s.run) s.run(dialog);
                break;
        }
        // Handles what the step has posted before the next step starts, so each step sees the
        // finished effect of the one before.
        PumpMessages();
    }
    return errors;
}

// Runs the dialog until EndDialog or its destruction and then destroys the window, so the handle
// must not be used afterwards. The result is -1 if the window is missing, is destroyed without
// EndDialog, or the program quits.
INT_PTR RunModalDialog(HWND dialog, HWND owner, const std::string& name) {
    if (!::IsWindow(dialog)) return -1;
    // Remembered so that only a call that disabled the owner enables it again. With nested dialogs
    // on the same owner, the inner one finds it already disabled and leaves it so.
    const bool ownerEnabled = owner && ::IsWindowEnabled(owner);
    if (ownerEnabled) ::EnableWindow(owner, FALSE);
    ScriptedInteractions* script = ScriptedInteractions::Current();
    const bool headless = script || !IsInteractiveUi();
    auto ended = [dialog] { return !::IsWindow(dialog) || DialogEnded(dialog); };
    std::string error;
    // The dialog may already have been ended in WM_INITDIALOG; it is then not shown and only its
    // result is collected.
    if (!ended()) {
        if (!headless)
            if (WindowRecord* r = Record(dialog); r && r->outer)
                r->outer->setWindowModality(Qt::ApplicationModal);
        ::ShowWindow(dialog, SW_SHOWNORMAL);
    }
    if (headless) {
        std::optional<DialogAnswer> answer = script ? script->TakeDialog(name) : std::nullopt;
        if (answer) error = RunDialogSteps(dialog, *answer, ended);
        // Without a user the dialog is brought to an end in stages: the script's steps, then
        // Enter, then waiting while it still has timers, then Escape, and last a forced IDCANCEL
        // that is reported as an error.
        if (!ended()) PressKey(dialog, VK_RETURN);
        PumpUntil([&] { return ended() || !HasTimers(dialog); }, INFINITE);
        if (!ended()) PressKey(dialog, VK_ESCAPE);
        if (!ended()) {
            if (!error.empty()) error += "; ";
            error += "the dialog did not end; ended with IDCANCEL";
            ::EndDialog(dialog, IDCANCEL);
        }
    } else {
        while (!ended()) {
            MSG m;
            if (!::GetMessage(&m, nullptr, 0, 0)) {
                ::PostQuitMessage(static_cast<int>(m.wParam));
                if (::IsWindow(dialog)) ::EndDialog(dialog, -1);
                break;
            }
            DeliverInput(m);
        }
    }
    // Stays -1 when the window and its state are gone, since DialogEnded then writes nothing.
    INT_PTR result = -1;
    DialogEnded(dialog, &result);
    // The record is taken while the hidden window still exists, because caption and control texts
    // are read from it.
    if (script && ::IsWindow(dialog)) {
        Interaction rec;
        rec.kind = "Dialog";
        rec.text = name;
        CString caption;
        CWnd::FromHandle(dialog)->GetWindowText(caption);
        rec.caption = caption;
        rec.result = static_cast<int>(result);
        rec.error = error;
        for (HWND c : Controls(dialog)) {
            const int id = ::GetDlgCtrlID(c);
            // These ids are shared by labels and the like and cannot serve as keys of the record.
            if (id == 0 || id == 0xFFFF) continue;
            CString t;
            CWnd::FromHandle(c)->GetWindowText(t);
            rec.controls[id] = t;
        }
        script->Record(std::move(rec));
    } else if (!error.empty()) {
        std::fprintf(stderr, "lyrano: dialog %s: %s\n", name.c_str(), error.c_str());
    }
    // The owner is enabled before the dialog is destroyed. A disabled owner could not take the
    // activation, which would then pass to some other window.
    if (ownerEnabled && ::IsWindow(owner)) ::EnableWindow(owner, TRUE);
    if (::IsWindow(dialog)) ::DestroyWindow(dialog);
    if (owner && ::IsWindow(owner) && ::IsWindowVisible(owner)) ::SetActiveWindow(owner);
    return result;
}

}  // namespace ly

using ly::Record;
using ly::WindowRecord;

// ---------------------------------------------------------------- dialog functions

LONG GetDialogBaseUnits() {
    // These are the units of one fixed font; a dialog with another font has its own, which
    // MapDialogRect uses.
    const CSize u = ly::DialogBaseUnits(ly::DialogFont("MS Shell Dlg", 8));
    return MAKELONG(u.cx, u.cy);
}

// Converts in place from dialog units to pixels with the font units stored at creation. With 6 by
// 13, the rectangle (0, 0, 50, 14) becomes (0, 0, 75, 23).
BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    ly::DialogState* st = ly::StateOf(dialog);
    if (!st || !rect) return FALSE;
    rect->left = MulDiv(rect->left, st->units.cx, 4);
    rect->right = MulDiv(rect->right, st->units.cx, 4);
    rect->top = MulDiv(rect->top, st->units.cy, 8);
    rect->bottom = MulDiv(rect->bottom, st->units.cy, 8);
    return TRUE;
}

// Only marks the dialog as ended and hides it, so handlers still running can go on using the
// window. A modal dialog is destroyed by RunModalDialog; a modeless one remains until its owner
// destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    ly::DialogState* st = ly::StateOf(dialog);
    if (!st) return FALSE;
    st->ended = true;
    st->result = result;
    // Copies the result into the CDialog object too, for callers that end the dialog through this
    // function and not the member.
    if (CDialog* d = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog)))
        d->m_nModalResult = static_cast<int>(result);
    ::ShowWindow(dialog, SW_HIDE);
    ::PostMessage(dialog, WM_NULL, 0, 0);  // wakes the modal loop
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    const std::vector<HWND> all = ly::Controls(dialog);
    if (all.empty()) return nullptr;
    const int n = static_cast<int>(all.size());
    int at = static_cast<int>(std::find(all.begin(), all.end(), control) - all.begin());
    // An unknown or null CONTROL starts just outside the list: the first step forward lands on 0,
    // the first step back on n - 1.
    if (at >= n) at = previous ? 0 : n - 1;
    // Runs up to k = n so that every control, CONTROL last, is tried once. If no tab stop is
    // usable, CONTROL is returned as it came in, which may be null.
    for (int k = 1; k <= n; ++k) {
        const int i = ((previous ? at - k : at + k) % n + n) % n;
        if (ly::Usable(all[static_cast<size_t>(i)]) &&
            (ly::StyleOf(all[static_cast<size_t>(i)]) & WS_TABSTOP))
            return all[static_cast<size_t>(i)];
    }
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    const std::vector<HWND> all = ly::Controls(dialog);
    auto pos = std::find(all.begin(), all.end(), control);
    if (pos == all.end()) return nullptr;
    // A group starts at a control with WS_GROUP and reaches to just before the next one. With A
    // and D carrying the style in A B C D, the group of C is A B C, and the step forward from C
    // wraps to A.
    auto first = pos;
    while (first != all.begin() && !(ly::StyleOf(*first) & WS_GROUP)) --first;
    auto last = pos + 1;
    while (last != all.end() && !(ly::StyleOf(*last) & WS_GROUP)) ++last;
    const int n = static_cast<int>(last - first);
    const int at = static_cast<int>(pos - first);
    for (int k = 1; k < n; ++k) {
        const int i = ((previous ? at - k : at + k) % n + n) % n;
        HWND h = *(first + i);
        if (ly::Usable(h)) return h;
    }
    return control;
}

UINT GetDlgItemText(HWND dialog, int id, LPTSTR buffer, int size) {
    HWND c = ::GetDlgItem(dialog, id);
    if (!c) {
        // The buffer becomes an empty string when the control is missing, so callers need not test
        // the return value before reading it.
        if (buffer && size > 0) buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(::GetWindowText(c, buffer, size));
}

BOOL SetDlgItemText(HWND dialog, int id, LPCTSTR text) {
    HWND c = ::GetDlgItem(dialog, id);
    return c ? ::SetWindowText(c, text) : FALSE;
}

// Accepts the text only if all of it is a number, with spaces allowed around it. " -12 " gives -12
// when signed, while "12a", "" and "-" give 0. As 0 is also a valid number, only TRANSLATED tells
// failure from a real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    if (translated) *translated = FALSE;
    HWND c = ::GetDlgItem(dialog, id);
    if (!c) return 0;
    CString t;
    CWnd::FromHandle(c)->GetWindowText(t);
    size_t i = 0;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    bool neg = false;
    if (isSigned && i < t.size() && (t[i] == '-' || t[i] == '+')) neg = t[i++] == '-';
    const size_t digits = i;
    unsigned long long v = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
        v = v * 10 + static_cast<unsigned>(t[i] - '0');
        // Testing after each digit keeps V within 32 bits before the next multiplication, so the
        // 64-bit value cannot overflow however long the text is.
        if (v > 0xFFFFFFFFull) return 0;
        ++i;
    }
    if (i == digits) return 0;
    while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i]))) ++i;
    if (i != t.size()) return 0;
    // The negative range reaches one further than the positive one: "-2147483648" is accepted,
    // "2147483648" is not.
    if (isSigned && v > (neg ? 0x80000000ull : 0x7FFFFFFFull)) return 0;
    if (translated) *translated = TRUE;
    return neg ? static_cast<UINT>(-static_cast<long long>(v)) : static_cast<UINT>(v);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The same bits print differently: 0xFFFFFFFF becomes "-1" when signed and "4294967295"
    // otherwise.
    const std::string t = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, t.c_str());
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = ::GetDlgItem(dialog, id);
    if (!c) return FALSE;
    ::SendMessage(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    HWND c = ::GetDlgItem(dialog, id);
    return c ? static_cast<UINT>(::SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

// Sets the whole id range in one pass, skipping ids without a control. A CHECK outside the range
// clears every button in it.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        if (HWND c = ::GetDlgItem(dialog, id))
            ::SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND c = ::GetDlgItem(dialog, id);
    return c ? ::SendMessage(c, message, wParam, lParam) : 0;
}

// Takes keyboard messages for the dialog or its descendants and returns TRUE once they are dealt
// with, including when they were merely dispatched here. The caller must not dispatch a message
// again after TRUE; on FALSE it is still the caller's to handle.
BOOL IsDialogMessage(HWND dialog, LPMSG msg) {
    if (!msg || !Record(dialog)) return FALSE;
    if (msg->hwnd != dialog && !::IsChild(dialog, msg->hwnd)) return FALSE;
    const UINT m = msg->message;
    if (m < WM_KEYFIRST || m > WM_KEYLAST) return FALSE;
    HWND focus = msg->hwnd;
    const UINT code = ly::DlgCode(focus, msg);
    if (m == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
        switch (msg->wParam) {
            case VK_TAB:
                // Leaving the switch here passes the key on to the dispatch at the end, so a
                // control that wants Tab receives it as ordinary input.
                if (code & DLGC_WANTTAB) break;
                // With the focus on the dialog itself, null makes the search begin at the first
                // control, or at the last with Shift.
                if (HWND next = GetNextDlgTabItem(dialog, focus == dialog ? nullptr : focus,
                                                  GetKeyState(VK_SHIFT) < 0))
                    ly::FocusControl(ly::CheckedRadioOf(dialog, next));
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: {
                if (code & DLGC_WANTARROWS) break;
                HWND next =
                    GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                if (next && next != focus) {
                    ly::FocusControl(next);
                    WindowRecord* r = Record(next);
                    // Arrow keys both move to and choose an automatic radio button; other controls
                    // in the group only get the focus.
                    if (r && r->className == "BUTTON" && (r->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                        ::SendMessage(next, BM_CLICK, 0, 0);
                }
                return TRUE;
            }
            case VK_ESCAPE:
            case VK_CANCEL:
                ly::PressEscape(dialog);
                return TRUE;
            case VK_RETURN:
                ly::PressEnter(dialog, focus);
                return TRUE;
            default:
                break;
        }
    }
    // A plain letter acts as a mnemonic only when the focused control takes no characters, as on a
    // button. In a text field it must reach the field.
    if (m == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) {
        if (HWND t = ly::FindMnemonic(dialog, static_cast<char32_t>(msg->wParam))) {
            ly::ActivateMnemonic(t);
            return TRUE;
        }
    }
    // With Alt held the letter is a mnemonic whatever the focused control wants.
    if (m == WM_SYSCHAR) {
        if (HWND t = ly::FindMnemonic(dialog, static_cast<char32_t>(msg->wParam))) {
            ly::ActivateMnemonic(t);
            return TRUE;
        }
    }
    ::TranslateMessage(msg);
    ::DispatchMessage(msg);
    return TRUE;
}

// Default handling for dialog windows. ST may be null, both during creation and for a window of
// this class not made from a layout.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
    ly::DialogState* st = ly::StateOf(dialog);
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case DM_GETDEFID:
            if (!st) return 0;
            return MAKELRESULT(st->defId, DC_HASDEFID);
        case DM_SETDEFID: {
            if (!st) return FALSE;
            // The old default button looks like a plain one again, the new one like the default.
            HWND old = ::GetDlgItem(dialog, st->defId);
            // The button codes limit the restyling to push buttons, so a check box or other
            // control with that id keeps its type. BM_SETSTYLE gets only the low word, where the
            // button styles are.
            if (old && (ly::DlgCode(old) & DLGC_DEFPUSHBUTTON))
                ::SendMessage(old, BM_SETSTYLE, (ly::StyleOf(old) & ~BS_TYPEMASK & 0xFFFF) | BS_PUSHBUTTON,
                              TRUE);
            st->defId = static_cast<int>(wp);
            HWND now = ::GetDlgItem(dialog, st->defId);
            if (now && (ly::DlgCode(now) & DLGC_UNDEFPUSHBUTTON))
                ::SendMessage(now, BM_SETSTYLE, (ly::StyleOf(now) & ~BS_TYPEMASK & 0xFFFF) | BS_DEFPUSHBUTTON,
                              TRUE);
            return TRUE;
        }
        case WM_NEXTDLGCTL: {
            HWND target = nullptr;
            // LOWORD(lp) chooses the meaning of wp: nonzero makes it the handle to focus, zero
            // makes it the direction, with nonzero for backwards.
            if (LOWORD(lp))
                target = reinterpret_cast<HWND>(wp);
            else
                target = GetNextDlgTabItem(dialog, ::GetFocus(), wp != 0);
            ly::FocusControl(target);
            return 0;
        }
        case WM_CLOSE: {
            HWND cancel = ::GetDlgItem(dialog, IDCANCEL);
            // A disabled Cancel button also blocks closing by the window's close command.
            if (cancel && !::IsWindowEnabled(cancel)) {
                ::MessageBeep(0);
                return 0;
            }
            ::PostMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                          reinterpret_cast<LPARAM>(cancel));
            return 0;
        }
        case WM_ACTIVATE:
            if (!st) return 0;
            // On losing activation the focused control is stored; on gaining it the focus goes
            // back there, or to the first tab stop if that control is no longer usable.
            if (LOWORD(wp) == WA_INACTIVE) {
                HWND f = ::GetFocus();
                if (f && ::IsChild(dialog, f)) st->lastFocus = f;
            } else {
                HWND f = st->lastFocus;
                if (!f || !::IsChild(dialog, f) || !ly::Usable(f)) f = ly::FirstTabStop(dialog);
                HWND now = ::GetFocus();
                // A focus already inside the dialog is kept, so that activation does not undo a
                // choice made by a handler.
                if (f && !(now && ::IsChild(dialog, now))) ::SetFocus(f);
            }
            return 0;
        // The dialog window does not keep the focus itself but hands it to a control, if there is
        // a usable one.
        case WM_SETFOCUS: {
            HWND f = st ? st->lastFocus : nullptr;
            if (!f || !::IsChild(dialog, f) || !ly::Usable(f)) f = ly::FirstTabStop(dialog);
            if (f) ::SetFocus(f);
            return 0;
        }
        case WM_GETDLGCODE:
            return 0;
        case WM_NCDESTROY:
            // From here on StateOf gives null and DialogEnded reports true, which lets a waiting
            // modal loop finish.
            ly::States().erase(dialog);
            return ::DefWindowProc(dialog, message, wp, lp);
        default:
            return ::DefWindowProc(dialog, message, wp, lp);
    }
}

// ---------------------------------------------------------------- CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog() {
    // Enter, Escape and closing all arrive as WM_COMMAND with one of these two ids, so they end in
    // the same handlers as clicks on the buttons.
    MapCommand(IDOK, [this] { OnOK(); });
    MapCommand(IDCANCEL, [this] { OnCancel(); });
}

// Delegates to the default constructor so that the IDOK and IDCANCEL handlers are mapped here as
// well.
CDialog::CDialog(UINT templateId, CWnd* parent) : CDialog() {
    m_nIDTemplate = templateId;
    m_nIDHelp = templateId;
    m_pParentWnd = parent;
}

CDialog::~CDialog() {
    // The window must go before the object does, since its messages are handled by this object.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

bool CDialog::LoadTemplate() {
    // A layout already stored, by an earlier load, CreateIndirect or InitModalIndirect, is used as
    // it is and the id is not looked up.
    if (m_template) return true;
    std::string error;
    m_template = ly::LoadDialogTemplate(m_nIDTemplate, &error);
    if (!m_template) std::fprintf(stderr, "lyrano: %s\n", error.c_str());
    return m_template.has_value();
}

// The owner of a modal dialog is raised to its top-level window, because that is the window to
// disable while the dialog runs. Without a usable parent or main window it is null.
HWND CDialog::OwnerWindow() const {
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : ly::MainWindowHandle();
    if (owner && !::IsWindow(owner)) owner = nullptr;
    return owner ? ::GetAncestorTopLevel(owner) : nullptr;
}

// Returns -1 if the object already has a window or the layout cannot be loaded or created. The
// window is gone on return, so values must be taken from members, not controls.
INT_PTR CDialog::DoModal() {
    if (m_hWnd || !LoadTemplate()) return -1;
    m_nModalResult = -1;
    HWND owner = OwnerWindow();
    // Changes are made to a copy, so the stored layout keeps its own styles for a later creation.
    ly::DialogTemplate t = *m_template;
    t.style &= ~(WS_CHILD | DS_CONTROL);
    t.style |= WS_POPUP;
    t.style &= ~WS_VISIBLE;
    HWND dlg = ly::CreateDialogFromTemplate(t, owner, this);
    if (!dlg) return -1;
    const INT_PTR result = ly::RunModalDialog(dlg, owner, std::to_string(t.id));
    m_nModalResult = static_cast<int>(result);
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    // Drops the stored layout, as LoadTemplate would otherwise reuse it and ignore the new id.
    m_template.reset();
    if (parent) m_pParentWnd = parent;
    if (!LoadTemplate()) return FALSE;
    return CreateIndirect(*m_template, parent);
}

BOOL CDialog::CreateIndirect(const ly::DialogTemplate& layout, CWnd* parent) {
    if (m_hWnd) return FALSE;
    if (parent) m_pParentWnd = parent;
    m_template = layout;
    // Unlike OwnerWindow, this keeps the direct parent, because a child layout has to be created
    // inside exactly that window.
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : ly::MainWindowHandle();
    if (owner && !::IsWindow(owner)) owner = nullptr;
    return ly::CreateDialogFromTemplate(layout, owner, this) ? TRUE : FALSE;
}

// Only stores the layout and parent; the window is made by a later DoModal, which then needs no
// template id.
BOOL CDialog::InitModalIndirect(const ly::DialogTemplate& layout, CWnd* parent) {
    m_template = layout;
    if (parent) m_pParentWnd = parent;
    return TRUE;
}

void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    if (m_hWnd) ::EndDialog(m_hWnd, result);
}

BOOL CDialog::OnInitDialog() {
    // Copies from the object to the controls; OnOK calls with TRUE for the way back.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed transfer or validation leaves the dialog open for the user to correct the entry.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* control) {
    // The final 1 marks the first parameter as a window handle, not a direction.
    if (control) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}
void CDialog::SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }
// The id is in the low word only; the high word holds DC_HASDEFID, so the whole value does not
// compare equal to an id.
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (!msg || !m_hWnd) return FALSE;
    // Only keyboard messages go through the dialog manager; for the rest FALSE leaves dispatching
    // to the caller.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) return ::IsDialogMessage(m_hWnd, msg);
    return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The value of OnInitDialog becomes the answer CreateDialogFromTemplate gets: TRUE lets it
    // focus the first tab stop, FALSE leaves the focus as the override set it.
    if (message == WM_INITDIALOG) {
        const BOOL r = OnInitDialog();
        if (result) *result = r;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

// ---------------------------------------------------------------- CWnd's dialog items

void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemText(m_hWnd, id, text); }
int CWnd::GetDlgItemText(int id, LPTSTR buffer, int size) const {
    return static_cast<int>(::GetDlgItemText(m_hWnd, id, buffer, size));
}
int CWnd::GetDlgItemText(int id, CString& text) const {
    // Cleared first, so a missing control gives an empty text and not the caller's old one.
    text.clear();
    HWND c = ::GetDlgItem(m_hWnd, id);
    if (!c) return 0;
    CWnd::FromHandle(c)->GetWindowText(text);
    return static_cast<int>(text.size());
}
void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
void CWnd::CheckRadioButton(int first, int last, int check) {
    ::CheckRadioButton(m_hWnd, first, last, check);
}
// Gives the first checked id in the range, or 0 if none is checked.
int CWnd::GetCheckedRadioButton(int first, int last) {
    for (int id = first; id <= last; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
    return 0;
}
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendDlgItemMessage(m_hWnd, id, message, wParam, lParam);
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
    // A null CONTROL starts at the first tab stop, or at the last one going backwards.
    HWND h = ::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous);
    return h ? CWnd::FromHandle(h) : nullptr;
}
CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const {
    // A null CONTROL belongs to no group, so the result is null, unlike the tab search above.
    HWND h = ::GetNextDlgGroupItem(m_hWnd, control ? control->m_hWnd : nullptr, previous);
    return h ? CWnd::FromHandle(h) : nullptr;
}
