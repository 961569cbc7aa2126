#pragma once
// "Key Signature properties": the signature from seven flats to seven sharps and whether the
// change is announced at the end of the staff before it.
#include "platform/dialog.h"

class CKeySignaturePropertiesDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 337;
    static constexpr int kSignature = 2036;
    static constexpr int kHideCourtesy = 1158;

    explicit CKeySignaturePropertiesDlg(CWnd* parent = nullptr);

    // 0 "7b" .. 7 "-" .. 14 "7#": fifths + 7.
    int m_nIndex = 7;
    int m_bHideCourtesy = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};
