/*
 * Runs a modal start window whose picture buttons draw themselves and report to it by posted
 * messages. Moving onto or off a button posts a notice that changes the description text;
 * releasing the mouse on one posts its id as a command, which the dialog looks up in a table,
 * posts on to the main window and then closes. A single file-wide pointer names the open window:
 * it is set when the dialog initialises and cleared as it closes, so other code can find the
 * window or close it.
 */
#include "shell/task_dlg.h"

#include "operations/properties.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/winapp.h"

namespace {

constexpr COLORREF kTransparent = RGB(255, 0, 255);
constexpr int kTitleStatic = 2118;
constexpr int kFirstLabel = 2110;
constexpr int kDescriptionStatic = 1191;
constexpr int kRecentScoreSetting = 265;
// A button's top lies this far above its label's top.
constexpr int kButtonAboveLabel = 65;

struct Task {
    // A row's position ties it to its button: row 0 belongs to id 100 and label 2110, row 7 to id
    // 107 and label 2117. Moving a row changes what a button does.
    UINT normal, pressed, hot;  // bitmaps
    UINT command;               // posted to the main window
    UINT description;           // string
};

// By button id 100 to 107; each button sits above label 2110 + (id - 100).
constexpr Task kTasks[CTaskDlg::kButtons] = {
    {41712, 41713, 41714, 63529, 63534},  // recent score
    {41697, 41698, 41699, 32914, 63535},  // browse for files
    {41721, 41722, 41723, 32867, 63531},  // scan
    {41718, 41719, 41720, 32863, 63532},  // recognise
    {41709, 41710, 41711, 57600, 63536},  // new score
    {41706, 41707, 41708, 63530, 63537},  // MIDI to score
    {41703, 41704, 41705, 32913, 63538},  // MIDI record
    {41700, 41701, 41702, 63528, 63533},  // image editor
};

// Guards the ids used as table indexes: 100 to 107 pass, 99 and 108 do not.
bool IsTaskId(UINT id) {
    return id >= CTaskDlg::kFirstButton && id < CTaskDlg::kFirstButton + CTaskDlg::kButtons;
}

std::string RecentScore() {
    const IPropertiesOwner* settings = ly::GetProgramSettings();
    return settings ? settings->GetSettingString(kRecentScoreSetting) : std::string();
}

CTaskDlg* g_openTaskWindow = nullptr;

}  // namespace

// ---------------------------------------------------------------- CTaskButton

BOOL CTaskButton::Create(CWnd* parent, UINT id, int x, int y, UINT normal, UINT pressed, UINT hot) {
    if (!parent || m_hWnd) return FALSE;
    const UINT ids[3] = {normal, pressed, hot};
    for (int i = 0; i < 3; ++i) {
        // An earlier call may have failed after loading some of the bitmaps, so each slot is
        // emptied before it is loaded again.
        m_bitmaps[i].DeleteObject();
        if (!m_bitmaps[i].LoadBitmap(ids[i])) return FALSE;
    }
    m_nCommandId = id;
    m_nState = kNormal;
    LPCTSTR cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    return CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, kSize, kSize, parent->GetSafeHwnd(),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

// The state doubles as the index into m_bitmaps, so the order normal, pressed, hot in Create has
// to match the enum.
void CTaskButton::SetState(int state) {
    if (state == m_nState) return;
    m_nState = state;
    if (m_hWnd) Invalidate(TRUE);
}

void CTaskButton::Notify(WPARAM notice) {
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_TASKBUTTON_NOTICE, notice, m_nCommandId);
}

// Claims the background is erased; OnPaint covers the whole button, so a separate erase would only
// add flicker.
BOOL CTaskButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CTaskButton::OnPaint() {
    CPaintDC dc(this);
    CDC mem;
    CBitmap canvas;
    if (!mem.CreateCompatibleDC(&dc) || !canvas.CreateCompatibleBitmap(&dc, kSize, kSize)) return;
    CBitmap* oldBitmap = mem.SelectObject(&canvas);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    CPen pen(PS_SOLID, 1, face);
    CBrush brush(face);
    CPen* oldPen = mem.SelectObject(&pen);
    CBrush* oldBrush = mem.SelectObject(&brush);
    mem.Rectangle(0, 0, kSize, kSize);
    // The pen, brush and canvas are destroyed before the memory DC, so they must be selected out
    // of it first.
    mem.SelectObject(oldBrush);
    mem.SelectObject(oldPen);
    ly::DrawTransparentBitmap(&mem, &m_bitmaps[m_nState], 0, 0, kSize, kSize, kTransparent, 0, 0);
    dc.BitBlt(0, 0, kSize, kSize, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(oldBitmap);
}

void CTaskButton::OnLButtonDown(UINT, CPoint) { SetState(kPressed); }

void CTaskButton::OnLButtonUp(UINT, CPoint point) {
    // The release can reach the button after the mouse went off it with the button held;
    // that is no click.
    if (!CRect(0, 0, kSize, kSize).PtInRect(point)) {
        SetState(kNormal);
        return;
    }
    SetState(kHot);
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, m_nCommandId, 0);
}

void CTaskButton::OnMouseMove(UINT flags, CPoint point) {
    // Moves off the button while the mouse button is held still arrive here: the mouse has left.
    if (!CRect(0, 0, kSize, kSize).PtInRect(point)) {
        OnMouseLeave();
        return;
    }
    // Tested before SetState changes the state, so one entry gives one notice and further moves
    // inside give none.
    if (m_nState == kNormal) Notify(0);
    SetState((flags & MK_LBUTTON) ? kPressed : kHot);
}

void CTaskButton::OnMouseLeave() {
    if (m_nState == kHot) Notify(1);
    SetState(kNormal);
}

BOOL CTaskButton::OnSetCursor(CWnd*, UINT, UINT) {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&track);
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

// ---------------------------------------------------------------- CTaskDlg

CTaskDlg::CTaskDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapCommandRange(kFirstButton, kFirstButton + kButtons - 1, [this](UINT id) { OnTask(id); });
}

CTaskDlg::~CTaskDlg() {
    if (g_openTaskWindow == this) g_openTaskWindow = nullptr;
}

CTaskButton* CTaskDlg::Button(UINT id) { return IsTaskId(id) ? &m_buttons[id - kFirstButton] : nullptr; }

BOOL CTaskDlg::OnInitDialog() {
    g_openTaskWindow = this;
    CDialog::OnInitDialog();
    if (m_titleFont.CreateFont(20, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial")) {
        if (CWnd* title = GetDlgItem(kTitleStatic)) title->SetFont(&m_titleFont);
    }
    for (int i = 0; i < kButtons; ++i) {
        CWnd* label = GetDlgItem(kFirstLabel + i);
        if (!label) continue;
        CRect r;
        label->GetWindowRect(&r);
        ScreenToClient(&r);
        const Task& t = kTasks[i];
        // The button is centred over its label: a label at left 100, top 200 and 90 wide puts it
        // at x 115, y 135, so it ends 5 above the label.
        m_buttons[i].Create(this, kFirstButton + i, r.left + (r.Width() - CTaskButton::kSize) / 2,
                            r.top - kButtonAboveLabel, t.normal, t.pressed, t.hot);
    }
    if (RecentScore().empty()) {
        if (m_buttons[0].m_hWnd) m_buttons[0].ShowWindow(SW_HIDE);
        if (CWnd* label = GetDlgItem(kFirstLabel)) label->ShowWindow(SW_HIDE);
    }
    // The focus goes to the first button shown.
    for (CTaskButton& b : m_buttons) {
        if (b.m_hWnd && b.IsWindowVisible()) {
            b.SetFocus();
            // FALSE tells the dialog manager that the focus has been set already.
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CTaskDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The notice shares its number with DM_SETDEFID; only a button's id in lParam makes it ours.
    if (message == WM_TASKBUTTON_NOTICE && IsTaskId(static_cast<UINT>(lParam)) && wParam <= 1) {
        OnButtonNotice(wParam, static_cast<UINT>(lParam));
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

// A left notice counts only for the button now shown. If 102 is entered while 101 is shown, 102
// takes over, and a later left notice from 101 is ignored, so it cannot clear the new description.
void CTaskDlg::OnButtonNotice(WPARAM notice, UINT id) {
    if (notice == 0 && id != m_nShownId) {
        m_nShownId = id;
        m_strDescription.LoadString(kTasks[id - kFirstButton].description);
        if (id == kFirstButton) m_strDescription += "\n" + RecentScore();
    } else if (notice == 1 && id == m_nShownId) {
        m_nShownId = 0;
        m_strDescription.clear();
    } else {
        return;
    }
    SetDlgItemText(kDescriptionStatic, m_strDescription.c_str());
}

void CTaskDlg::OnTask(UINT id) {
    if (!IsTaskId(id)) return;
    // Posted rather than sent, so this handler reaches EndDialog before the main window handles
    // the command.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kTasks[id - kFirstButton].command, 0);
    Forget();
    EndDialog(0);
}

// Clears the pointer only when it names this window, so one window cannot wipe out another's
// entry.
void CTaskDlg::Forget() {
    if (g_openTaskWindow == this) g_openTaskWindow = nullptr;
}

void CTaskDlg::OnOK() {
    Forget();
    CDialog::OnOK();
}

void CTaskDlg::OnCancel() {
    Forget();
    CDialog::OnCancel();
}

CTaskDlg* GetOpenTaskWindow() { return g_openTaskWindow; }

// Sends IDOK, so the window closes through OnOK and the pointer is already null when this returns.
void CloseTaskWindow() {
    if (g_openTaskWindow && g_openTaskWindow->m_hWnd) g_openTaskWindow->SendMessage(WM_COMMAND, IDOK, 0);
}
