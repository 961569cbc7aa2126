/*
 * Creates the window, moves it into place and then shows it; when creation fails nothing more is
 * done.
 */
#include "cdwriter/lycd_initializing_dlg.h"

#include "platform/desktop.h"

void CLYCDInitializingDlg::Open() {
    if (!Create(kTemplate, nullptr)) return;
    RECT work{};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    CRect r;
    GetWindowRect(&r);
    const int left = (work.right - work.left - r.Width()) / 2;
    const int top = (work.bottom - work.top - r.Height()) / 2;
    SetWindowPos(nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(SW_SHOW);
    // Paints now, since the caller's work holds up the message loop.
    UpdateWindow();
}
