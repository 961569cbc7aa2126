/*
 * Runs one message template either as a plain hint or as a question with two answers, as
 * questionMode says. OnInitDialog reads questionMode, showCheckBox, caption and icon once, so they
 * have to be set before the dialog starts. The text and the tick travel through DoDataExchange,
 * and the button handlers fetch the tick before they end the dialog, so the caller can read it
 * afterwards.
 */
#include "cdwriter/lycd_msg_dlg.h"

#include "cdwriter/lycd_resources.h"
#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/ddx.h"

CLYCDMsgDlg::CLYCDMsgDlg(CWnd* parent, UINT captionId, const CString& message, LPCTSTR iconId, BOOL checkBox)
    : CDialog(kTemplate, parent),
      text(message),
      caption(LycdString(captionId)),
      icon(iconId),
      showCheckBox(checkBox) {}

CLYCDMsgDlg::CLYCDMsgDlg(CWnd* parent, UINT captionId, UINT textId, LPCTSTR iconId, BOOL checkBox)
    : CLYCDMsgDlg(parent, captionId, LycdString(textId), iconId, checkBox) {}

BOOL CLYCDMsgDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(kIcon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIcon(nullptr, icon)), 0);
    SetWindowText(caption.c_str());
    if (!showCheckBox) GetDlgItem(kCheck)->ShowWindow(SW_HIDE);
    // A question hides OK and lets Enter press Continue. FALSE tells the dialog manager to leave
    // the focus where it was just put; TRUE would move it to the first control.
    if (questionMode) {
        GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
        SetDefID(kContinue);
        GetDlgItem(kContinue)->SetFocus();
        return FALSE;
    }
    GetDlgItem(kContinue)->ShowWindow(SW_HIDE);
    GetDlgItem(kCancel)->ShowWindow(SW_HIDE);
    return TRUE;
}

void CLYCDMsgDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Text(dx, kText, text);
    DDX_Check(dx, kCheck, ticked);
}

// OK and Continue keep the box's state and end with OK.
void CLYCDMsgDlg::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

BOOL CLYCDMsgDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (id == kContinue) {
        OnOK();
        return TRUE;
    }
    // Cancel keeps the box's state too; Escape and the close box (IDCANCEL) do not.
    if (id == kCancel) {
        UpdateData(TRUE);
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
