/*
 * Offers fifteen key signatures and a courtesy flag, and moves both between the members and the
 * controls through the dialog's data exchange.
 */
#include "dialogs/key_signature_prop_dialog.h"

#include <algorithm>

#include "dialogs/combo_rows.h"
#include "platform/controls.h"
#include "platform/ddx.h"

CKeySignaturePropertiesDlg::CKeySignaturePropertiesDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CKeySignaturePropertiesDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kSignature, m_nIndex);
    DDX_Check(dx, kHideCourtesy, m_bHideCourtesy);
}

BOOL CKeySignaturePropertiesDlg::OnInitDialog() {
    ly::FillComboOnce(
        *this, kSignature,
        {"7b", "6b", "5b", "4b", "3b", "2b", "1b", "-", "1#", "2#", "3#", "4#", "5#", "6#", "7#"});
    // Clamped before the base class runs the exchange that selects this row: a stored 20 becomes
    // 14, "7#".
    m_nIndex = std::clamp(m_nIndex, 0, 14);
    return CDialog::OnInitDialog();
}
