#include "dialogs/score_structure_dialog.h"

CScrStrucDlg::CScrStrucDlg(CWnd* parent) : CDialog(kTemplate, parent) {}
