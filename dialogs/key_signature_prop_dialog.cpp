#include "dialogs/key_signature_prop_dialog.h"

#include <algorithm>

#include "platform/controls.h"
#include "platform/ddx.h"

CKeySignaturePropertiesDlg::CKeySignaturePropertiesDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CKeySignaturePropertiesDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kSignature, m_nIndex);
    DDX_Check(dx, kHideCourtesy, m_bHideCourtesy);
}

BOOL CKeySignaturePropertiesDlg::OnInitDialog() {
    if (auto* list = static_cast<CComboBox*>(GetDlgItem(kSignature)); list && list->GetCount() == 0)
        for (const char* row :
             {"7b", "6b", "5b", "4b", "3b", "2b", "1b", "-", "1#", "2#", "3#", "4#", "5#", "6#", "7#"})
            list->AddString(row);
    m_nIndex = std::clamp(m_nIndex, 0, 14);
    return CDialog::OnInitDialog();
}
