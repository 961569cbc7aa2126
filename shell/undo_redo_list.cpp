#include "shell/undo_redo_list.h"

CDialogUndoRedo::CDialogUndoRedo(CWnd* parent) : CDialog(kTemplate, parent) {}
void CDialogUndoRedo::PlaceList(const CRect&, int) {}
CString CDialogUndoRedo::TextForItem(int) const { return {}; }
void CDialogUndoRedo::PerformSteps(CLyrano4Doc*, int, int) {}
BOOL CDialogUndoRedo::OnInitDialog() { return CDialog::OnInitDialog(); }
BOOL CDialogUndoRedo::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}
void CDialogUndoRedo::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
