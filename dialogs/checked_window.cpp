/*
 * Shows a picture in a modeless dialog whose controls are laid out afresh to fit it.
 * CreateWithBitmap loads the resources first, then makes the window and has SizeToPicture fit it
 * before it is shown. Closing only hides the window, which lives on until the destructor ends it.
 */
#include "dialogs/checked_window.h"

#include "platform/cstring.h"
#include "platform/ddx.h"
#include "platform/winapp.h"

CCheckedWindow::CCheckedWindow() = default;

CCheckedWindow::~CCheckedWindow() {
    // The picture control's object goes before the base's destructor would end the window.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CCheckedWindow::CreateWithBitmap(UINT titleId, UINT checkTextId, UINT bitmapId, BOOL show) {
    // One window per object: a second call fails while the first window exists, hidden or not.
    if (m_hWnd) return FALSE;
    CString title, checkText;
    if (!title.LoadString(titleId) || !checkText.LoadString(checkTextId)) return FALSE;
    if (!m_picture.LoadPicture(bitmapId)) return FALSE;
    if (!Create(kTemplate, AfxGetMainWnd())) return FALSE;
    SetWindowText(title.c_str());
    SetDlgItemText(kCheck, checkText.c_str());
    SizeToPicture();
    if (show) ShowWindow(SW_SHOW);
    return TRUE;
}

void CCheckedWindow::SizeToPicture() {
    CWnd* picture = GetDlgItem(kPicture);
    if (!picture) return;
    CRect old;
    picture->GetWindowRect(&old);
    ScreenToClient(&old);
    // How much the picture control grows: a control 100 wide with a 160-wide picture gives dx =
    // 60. A smaller picture gives a negative value and the window shrinks.
    const int dx = old.left + m_picture.GetPictureWidth() - old.right;
    const int dy = old.top + m_picture.GetPictureHeight() - old.bottom;
    picture->MoveWindow(old.left, old.top, m_picture.GetPictureWidth(), m_picture.GetPictureHeight(), TRUE);
    if (CWnd* close = GetDlgItem(IDCANCEL)) {
        CRect r;
        close->GetWindowRect(&r);
        ScreenToClient(&r);
        close->MoveWindow(r.left + dx, r.top + dy, r.Width(), r.Height(), TRUE);
    }
    if (CWnd* check = GetDlgItem(kCheck)) {
        CRect r;
        check->GetWindowRect(&r);
        ScreenToClient(&r);
        check->MoveWindow(r.left, r.top + dy, r.Width() + dx, r.Height(), TRUE);
    }
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width() + dx, window.Height() + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCheckedWindow::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kPicture, m_picture);
    DDX_Check(dx, kCheck, m_nCheck);
}

void CCheckedWindow::OnCancel() { KeepCheckAndHide(); }

void CCheckedWindow::KeepCheckAndHide() {
    if (!m_hWnd) return;
    // Runs DoDataExchange, which copies the box's state into m_nCheck for GetCheck.
    UpdateData(TRUE);
    ShowWindow(SW_HIDE);
}
