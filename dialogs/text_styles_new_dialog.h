#pragma once
// "Style name": the name of a new text style, typed by the user.
#include "platform/cstring.h"
#include "platform/dialog.h"

class CTextStylesNewDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 209;
    static constexpr int kNameEdit = 1152;

    explicit CTextStylesNewDlg(CWnd* parent = nullptr);

    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
