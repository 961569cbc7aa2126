#include "dialogs/page_setup_dialog.h"

CDialogDocumentPageSetup::CDialogDocumentPageSetup(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CDialogDocumentPageSetup::OnInitDialog() { return CDialog::OnInitDialog(); }

void CDialogDocumentPageSetup::OnOK() { CDialog::OnOK(); }
