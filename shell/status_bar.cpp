/*
 * Builds the status bar with its text panes and a run of icon panes, and turns clicks on them into
 * commands. Pane enables, the view mode and the mouse position meet in m_iconState, which
 * UpdateIcons settles before handing the icons to the control. Clicks go from OnLButtonDown to
 * ClickPane, which sends or posts WM_COMMAND to the bar itself; OnWndMsg passes it on to the
 * frame. CreateInFrame must run before any icon can show, as it loads them.
 */
#include "shell/status_bar.h"

#include "platform/cursor.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/stringtable.h"
#include "platform/winapp.h"
#include "shell/lyrano_app.h"

IMPLEMENT_DYNAMIC(CLYStatusBar, CStatusBar)

namespace {

// The position in this array is the pane index that kClickOrder and ClickPane use, so the order
// must not change alone.
constexpr UINT kIndicators[] = {ID_SEPARATOR, 21, 22, 40000, 18, 360, 361, 362, 363, 364, 16};
constexpr DWORD kCtrlStyle = 0x800;         // tool tips
constexpr DWORD kWindowStyle = 0x50008200;  // child, visible, at the bottom
constexpr int kMinHeight = 22;
constexpr int kIconWidth = 30;
constexpr int kIconHeight = 20;
constexpr UINT kFirstIcon = 40900;
// Tips of the icon panes.
constexpr UINT kIconTips[CLYStatusBar::kIconPanes] = {63519, 63521, 63522, 63520, 63523};
// Commands the icon panes post.
constexpr UINT kIconCommands[CLYStatusBar::kIconPanes] = {906, 904, 905, 903, 902};
// Panes in the order a click tests them.
constexpr int kClickOrder[] = {1, 2, 3, 4, 5, 9, 7, 6, 8, 10};

constexpr UINT kGoTo = 32876;
constexpr UINT kPageSetup = 32818;
constexpr UINT kImageInformation = 32815;
constexpr UINT kCantFindMenu = 114;

}  // namespace

CLYStatusBar::CLYStatusBar() = default;

CLYStatusBar::~CLYStatusBar() {
    // LoadImage was called without LR_SHARED, so the bar owns these icons; a null entry is one
    // never loaded.
    for (auto& pane : m_icons)
        for (HICON& icon : pane)
            if (icon) {
                ::DestroyIcon(icon);
                icon = nullptr;
            }
}

BOOL CLYStatusBar::CreateInFrame(CFrameWnd* frame) {
    if (!CreateEx(frame, kCtrlStyle, kWindowStyle, kStatusBarId)) return FALSE;
    // The icon panes have no strings: their width comes from the icons.
    SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)));
    // Four pictures per pane, with the icon state as the second index: pane 2 in state 3 is
    // resource 40900 + 8 + 3 = 40911.
    for (int p = 0; p < kIconPanes; ++p)
        for (int s = 0; s < 4; ++s)
            m_icons[p][s] = static_cast<HICON>(::LoadImage(AfxGetResourceHandle(),
                                                           MAKEINTRESOURCE(kFirstIcon + 4 * p + s),
                                                           IMAGE_ICON, kIconWidth, kIconHeight, 0));
    InitIconPanes();
    return TRUE;
}

void CLYStatusBar::InitIconPanes() {
    UpdateIcons();
    CStatusBarCtrl& ctrl = GetStatusBarCtrl();
    for (int p = 0; p < kIconPanes; ++p) {
        const int pane = kFirstIconPane + p;
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        // Reads the present values first, as SetPaneInfo replaces them together: the style gains a
        // bit and the width can only grow.
        GetPaneInfo(pane, id, style, width);
        SetPaneInfo(pane, id, style | SBPS_NOBORDERS, std::max(width, kIconWidth));
        CString tip;
        AfxLoadString(kIconTips[p], tip);
        ctrl.SetTipText(pane, tip);
    }
    ctrl.SetMinHeight(kMinHeight);
}

void CLYStatusBar::SetIconPaneEnables(bool addPage, bool horizontal, bool vertical, bool facing,
                                      bool longView) {
    const bool enables[kIconPanes] = {addPage, horizontal, vertical, facing, longView};
    for (int p = 0; p < kIconPanes; ++p) m_iconDisabled[p] = enables[p] ? 0 : 1;
    UpdateIcons();
}

void CLYStatusBar::UpdateIcons() {
    // The icon pane of each view mode (0 horizontal ... 3 long view); Add New Page is never current.
    int current = -1;
    // Another mode leaves current at -1, so no pane is marked.
    if (m_nViewMode >= kHorizontal && m_nViewMode <= kLongView) current = m_nViewMode + 1;
    for (int p = 0; p < kIconPanes; ++p) {
        // Order matters: a pane enabled again first returns to normal, then the current view
        // claims its pane, and disabling overrides both. Hot survives only on an enabled pane that
        // is not current.
        int& state = m_iconState[p];
        if (state == kDisabled && !m_iconDisabled[p]) state = kNormal;
        if (p == current)
            state = kCurrent;
        else if (state == kCurrent)
            state = kNormal;
        if (m_iconDisabled[p]) state = kDisabled;
    }
    // States can be set before the window exists; only the control needs it.
    if (!m_hWnd) return;
    CStatusBarCtrl& ctrl = GetStatusBarCtrl();
    for (int p = 0; p < kIconPanes; ++p) ctrl.SetIcon(kFirstIconPane + p, m_icons[p][m_iconState[p]]);
}

void CLYStatusBar::OnMouseMove(UINT flags, CPoint point) {
    for (int p = 0; p < kIconPanes; ++p) {
        const int pane = kFirstIconPane + p;
        if (GetPaneStyle(pane) & SBPS_DISABLED) continue;
        CRect rc;
        GetItemRect(pane, &rc);
        // May overwrite the current or disabled state for a moment; UpdateIcons below restores it.
        m_iconState[p] = rc.PtInRect(point) ? kHot : kNormal;
    }
    UpdateIcons();
    CStatusBar::OnMouseMove(flags, point);
}

BOOL CLYStatusBar::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&track);
    return CStatusBar::OnSetCursor(wnd, hitTest, message);
}

void CLYStatusBar::OnLButtonDown(UINT flags, CPoint point) {
    for (int pane : kClickOrder) {
        if (GetPaneStyle(pane) & SBPS_DISABLED) continue;
        // Text panes give an index outside the range, so the bounds test must come before
        // m_iconDisabled is read.
        const int iconPane = pane - kFirstIconPane;
        if (iconPane >= 0 && iconPane < kIconPanes && m_iconDisabled[iconPane]) continue;
        CRect rc;
        GetItemRect(pane, &rc);
        if (!rc.PtInRect(point)) continue;
        ClickPane(pane, point);
        return;
    }
    CStatusBar::OnLButtonDown(flags, point);
}

void CLYStatusBar::ClickPane(int index, CPoint point) {
    switch (index) {
        case 1:
        case 2:
        case 3:
            // The Go To dialog opens on the part (1), the page (2) or the position (3).
            if (g_pApp)
                g_pApp->m_dwAppFlags = (g_pApp->m_dwAppFlags & ~static_cast<std::uint32_t>(APPF_GOTO_MODE)) |
                                       (static_cast<std::uint32_t>(index) << 8);
            // The mode bits are set before posting, since the command is handled later: the page
            // pane stores 2 << 8 = 0x200.
            PostCommand(kGoTo);
            break;
        case 4:
            // An image window has no Page Setup: it shows the image's information instead.
            if (!SendCommand(kPageSetup)) PostCommand(kImageInformation);
            break;
        case kZoomPane:
            OpenZoomMenu(point);
            break;
        default:
            if (index >= kFirstIconPane && index < kFirstIconPane + kIconPanes)
                PostCommand(kIconCommands[index - kFirstIconPane]);
            break;
    }
}

void CLYStatusBar::OpenZoomMenu(CPoint point) {
    CWnd* main = AfxGetMainWnd();
    HMENU menu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(m_nZoomMenu));
    HMENU zoom = menu ? ly::FindMenuWithCommand(menu, kFirstZoomCommand) : nullptr;
    BOOL tracked = FALSE;
    if (zoom && main && main->m_hWnd) {
        main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(zoom), 0);
        CPoint screen = point;
        ClientToScreen(&screen);
        // Without TPM_RETURNCMD the result says whether the menu could be shown; the chosen
        // command goes to the main window as a message.
        tracked = ::TrackPopupMenu(zoom, TPM_LEFTBUTTON, screen.x, screen.y, 0, main->m_hWnd, nullptr) != 0;
    }
    // Takes its submenus along, so it must wait until tracking has ended.
    if (menu) ::DestroyMenu(menu);
    if (!tracked) AfxMessageBox(kCantFindMenu, MB_ICONWARNING);
}

// Sent, not posted, because the caller needs the answer that OnWndMsg brings back from the frame.
BOOL CLYStatusBar::SendCommand(UINT id) {
    return static_cast<BOOL>(SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0));
}

void CLYStatusBar::PostCommand(UINT id) { PostMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

BOOL CLYStatusBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT dummy = 0;
    if (!result) result = &dummy;
    switch (message) {
        case WM_MOUSELEAVE:
            // A point outside the panes turns the hot icons back to normal.
            OnMouseMove(0, CPoint(-1, -1));
            *result = 0;
            return TRUE;
        case WM_COMMAND:
            // Commands go on to the frame; the answer is whether anything handled them.
            if (lParam == 0) {
                CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame();
                *result = frame ? frame->OnCommand(wParam, 0) : FALSE;
                return TRUE;
            }
            break;
        default:
            break;
    }
    return CStatusBar::OnWndMsg(message, wParam, lParam, result);
}
