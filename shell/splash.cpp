/*
 * Shows a parentless splash window that ends by timer, by OK or Cancel, or by a call to Close. All
 * these ways meet in Close, which ignores a window already gone.
 */
#include "shell/splash.h"

#include "platform/controls.h"

BOOL CSplash::Show() {
    if (IsShown()) return TRUE;
    if (!Create(kTemplate, nullptr)) return FALSE;
    ShowWindow(SW_SHOW);
    UpdateWindow();
    return TRUE;
}

bool CSplash::IsShown() const { return m_hWnd && ::IsWindow(m_hWnd); }

BOOL CSplash::OnInitDialog() {
    CDialog::OnInitDialog();
    // The control does not take over the bitmap, so m_bitmap keeps it while the window lives and a
    // second Show uses it again.
    if (m_bitmap.GetSafeHandle() || m_bitmap.LoadBitmap(kBitmap))
        SendDlgItemMessage(kPicture, STM_SETIMAGE, IMAGE_BITMAP,
                           reinterpret_cast<LPARAM>(m_bitmap.GetSafeHandle()));
    SetWindowPos(nullptr, 0, 0, 436, 436, SWP_NOZORDER | SWP_NOACTIVATE);
    SetTimer(kTimer, kTimerMs, nullptr);
    return TRUE;
}

void CSplash::OnTimer(UINT_PTR id) {
    if (id == kTimer)
        Close();
    else
        CDialog::OnTimer(id);
}

void CSplash::Close() {
    if (!IsShown()) return;
    KillTimer(kTimer);
    // A modeless window goes as a whole: its window and its handle.
    DestroyWindow();
}

void CSplash::OnOK() { Close(); }
void CSplash::OnCancel() { Close(); }
