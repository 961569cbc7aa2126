#include "cdwriter/lycd_main_dlg.h"

#include "platform/controls.h"
#include "platform/cursor.h"

CLYCDMainDlg::CLYCDMainDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CLYCDMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (HICON icon = ::LoadIcon(ly::ProgramInstance(), MAKEINTRESOURCE(kIcon))) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    // Until the list, the drives and the burning are there, only Close works.
    for (int id : {1004, 1005, 1018, 1015, 1016, 1014, 1017, 1024, 1023, 1026, 1042,
                   1032, 1034, 1035, 1040, 1030, 1022, 1056, 1021, 1031, 1050})
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(FALSE);
    SendDlgItemMessage(1051, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    return TRUE;
}
