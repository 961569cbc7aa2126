#pragma once
// "Part Name": the name of a score part. The caller sets the name, runs the dialog and after OK
// reads it back (at most 64 characters).
#include "platform/cstring.h"
#include "platform/dialog.h"

class CPartNameDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 160;
    static constexpr int kMaxChars = 64;

    explicit CPartNameDlg(CWnd* parent = nullptr);

    CString m_strName;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
