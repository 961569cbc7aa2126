#include "dialogs/paste_dialog.h"

#include "score/score_clipboard.h"

CDialogPaste::CDialogPaste(CScoreClipboard& clipboard, CWnd* parent)
    : CDialog(kTemplate, parent), m_clipboard(clipboard) {}

BOOL CDialogPaste::OnInitDialog() { return CDialog::OnInitDialog(); }

bool AskPasteOptions(CScoreClipboard& clipboard, CWnd* parent) {
    CDialogPaste dialog(clipboard, parent);
    return dialog.DoModal() == IDOK;
}
