/*
 * Asks for a style name and exchanges it with m_strName, leaving checks to the caller.
 */
#include "dialogs/text_styles_new_dialog.h"

#include "platform/ddx.h"

CTextStylesNewDlg::CTextStylesNewDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CTextStylesNewDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kNameEdit, m_strName);
}
