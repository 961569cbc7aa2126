/*
 * Fills the name edit from m_strName and reads it back on OK, refusing more than kMaxChars
 * characters.
 */
#include "dialogs/part_name_dialog.h"

#include "platform/ddx.h"

namespace {
constexpr int kNameEdit = 1152;
}

CPartNameDlg::CPartNameDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CPartNameDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kNameEdit, m_strName);
    DDV_MaxChars(dx, m_strName, kMaxChars);
}
