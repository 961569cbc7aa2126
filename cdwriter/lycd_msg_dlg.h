#pragma once
// The CD writer's message: a hint with OK, or a question with Continue and Cancel, each with the
// "Don't show this message next time" box when a setting is tied to it (lycd_hints.h puts it on
// the screen).
#include "platform/dialog.h"

class CLYCDMsgDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 136;
    static constexpr int kIcon = 1045, kText = 1046, kCheck = 1047, kContinue = 1048, kCancel = 1058;

    // TEXT is ready text; the caption is string CAPTIONID; ICON a system icon (IDI_...).
    CLYCDMsgDlg(CWnd* parent, UINT captionId, const CString& text, LPCTSTR icon, BOOL showCheckBox);
    CLYCDMsgDlg(CWnd* parent, UINT captionId, UINT textId, LPCTSTR icon, BOOL showCheckBox);

    CString text;
    CString caption;
    LPCTSTR icon = nullptr;
    BOOL showCheckBox = FALSE;
    BOOL ticked = FALSE;
    BOOL questionMode = FALSE;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
