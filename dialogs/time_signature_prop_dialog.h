#pragma once
// "Time Signature properties": the signature typed or chosen ("C" common time, "C|" cut time,
// n/d), and whether the change is announced at the end of the system before it.
#include <string>

#include "platform/dialog.h"

class CTimeSignaturePropertiesDlg : public CDialog {
public:
    static constexpr UINT kTemplate = 339;
    static constexpr int kSignature = 2036;
    static constexpr int kHideCourtesy = 1158;
    // The message for a text that is no time signature.
    static constexpr UINT kInvalidText = 63026;

    explicit CTimeSignaturePropertiesDlg(CWnd* parent = nullptr);

    // TEXT as a signature: "C" 4 over 0, "C|" 2 over 0, n/d with n 1..255 and d a power of two
    // up to 128 (a lone number n is n/n); false for anything else.
    static bool Parse(const std::string& text, int& numerator, int& denominator);
    // The text the dialog shows for a signature.
    static std::string Format(int numerator, int denominator);

    int m_nNumerator = 4;
    int m_nDenominator = 4;
    std::string m_strText;
    int m_bHideCourtesy = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // An invalid text keeps the dialog open with a message.
    void OnOK() override;
};
