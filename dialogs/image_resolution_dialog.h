#pragma once
// "Image Resolution Correction": the resolution of a page to recognise, offered for correction
// when it looks wrong. The caller fills the file name, page and resolutions (dots per inch), runs
// the dialog and reads the resolutions after OK; the acceptable range is the caller's to check.
#include "platform/cstring.h"
#include "platform/dialog.h"

class CDlgImgRes : public CDialog {
public:
    static constexpr UINT kTemplate = 252;
    explicit CDlgImgRes(CWnd* parent = nullptr);

    CString m_strFile;
    int m_nPage = 0;
    int m_nXResolution = 0;
    int m_nYResolution = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // The vertical resolution follows the horizontal one as it is typed.
    void OnHorizontalChange();
};
