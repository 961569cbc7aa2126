/*
 * Turns typed or chosen text into a time signature and back. Parse and Format share one
 * convention: denominator 0 marks the symbols C and C|, told apart by numerators 4 and 2. OnOK
 * stores a signature only after Parse accepts the text.
 */
#include "dialogs/time_signature_prop_dialog.h"

#include <cstdlib>

#include "dialogs/combo_rows.h"
#include "platform/controls.h"
#include "platform/ddx.h"
#include "platform/interaction.h"

namespace {
constexpr int kMaxNumerator = 255;
}

CTimeSignaturePropertiesDlg::CTimeSignaturePropertiesDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

bool CTimeSignaturePropertiesDlg::Parse(const std::string& typed, int& numerator, int& denominator) {
    const std::string text = CString(typed.c_str()).Trim();
    if (text == "c" || text == "C") {
        numerator = 4;
        denominator = 0;
        return true;
    }
    if (text == "c|" || text == "C|") {
        numerator = 2;
        denominator = 0;
        return true;
    }
    const auto slash = text.find('/');
    // An empty numerator is refused here. Without a slash both numbers are read from the same
    // text, so "4" becomes 4/4 while "3" fails as a denominator.
    if (slash == 0) return false;
    // The sign of the numerator is dropped, so "-3/4" reads as 3/4.
    const long n = std::labs(std::strtol(text.c_str(), nullptr, 10));
    const long d =
        std::strtol(slash == std::string::npos ? text.c_str() : text.c_str() + slash + 1, nullptr, 10);
    // A power of two has a single bit set: 8 & 7 is 0 and passes, 6 & 5 is 4 and fails. The test d
    // >= 1 keeps out 0, which "3/" yields.
    const bool powerOfTwo = d >= 1 && d <= 128 && (d & (d - 1)) == 0;
    if (n < 1 || n > kMaxNumerator || !powerOfTwo) return false;
    numerator = static_cast<int>(n);
    denominator = static_cast<int>(d);
    return true;
}

std::string CTimeSignaturePropertiesDlg::Format(int numerator, int denominator) {
    if (denominator != 0) return std::to_string(numerator) + "/" + std::to_string(denominator);
    return numerator == 2 ? "C|" : "C";
}

void CTimeSignaturePropertiesDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    CString text(m_strText.c_str());
    DDX_CBString(dx, kSignature, text);
    m_strText = text;
    DDX_Check(dx, kHideCourtesy, m_bHideCourtesy);
}

// The rows and the text must be ready before the base call, whose data exchange puts m_strText
// into the combo box.
BOOL CTimeSignaturePropertiesDlg::OnInitDialog() {
    ly::FillComboOnce(
        *this, kSignature,
        {"C", "C|", "2/2", "4/4", "8/8", "2/4", "4/8", "6/4", "3/4", "12/8", "9/8", "6/8", "3/8"});
    m_strText = Format(m_nNumerator, m_nDenominator);
    return CDialog::OnInitDialog();
}

void CTimeSignaturePropertiesDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // Parsed into locals, so the members keep the old signature when the text is refused.
    int numerator = 0, denominator = 0;
    if (!Parse(m_strText, numerator, denominator)) {
        AfxMessageBox(kInvalidText, MB_OK | MB_ICONEXCLAMATION);
        if (CWnd* list = GetDlgItem(kSignature)) list->SetFocus();
        return;
    }
    m_nNumerator = numerator;
    m_nDenominator = denominator;
    EndDialog(IDOK);
}
