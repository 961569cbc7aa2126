/*
 * Runs a modal dialog whose buttons mirror the PasteOptions object held by the clipboard. The
 * constructor maps the clicks, OnInitDialog sets the buttons from the options, and from then on
 * each handler writes its own flags back. No data exchange takes part, so AskPasteOptions returns
 * only whether OK closed the dialog.
 */
#include "dialogs/paste_dialog.h"

#include "operations/properties.h"
#include "platform/controls.h"
#include "score/score_clipboard.h"

CDialogPaste::CDialogPaste(CScoreClipboard& clipboard, CWnd* parent)
    : CDialog(kTemplate, parent), m_clipboard(clipboard) {
    for (int id : {kMergeBars, kInsertNewBars, kReplaceBars})
        MapCommand(UINT(id), [this, id] { OnBarChoice(id); });
    for (int id : {kBeforeBarline, kAfterBarline}) MapCommand(UINT(id), [this, id] { OnBarlineChoice(id); });
    MapCommand(kShowAgain, [this] { OnShowAgain(); });
}

BOOL CDialogPaste::OnInitDialog() {
    CDialog::OnInitDialog();
    const PasteOptions& options = m_clipboard.GetOptions();
    const bool insert = options.insertNewBars != 0;
    // Inserting wins if both flags are set; with neither set the paste merges.
    const int bars = insert ? kInsertNewBars : options.replaceBars != 0 ? kReplaceBars : kMergeBars;
    // The three ids are not consecutive (2044, 2045, 2099), so each button is set by itself;
    // CheckRadioButton works on an id range.
    for (int id : {kMergeBars, kInsertNewBars, kReplaceBars})
        CheckDlgButton(id, id == bars ? BST_CHECKED : BST_UNCHECKED);
    CheckRadioButton(kBeforeBarline, kAfterBarline,
                     options.beforeBarline == 1 ? kBeforeBarline : kAfterBarline);
    EnableBarlineChoice(insert);
    CheckDlgButton(kShowAgain, BST_CHECKED);
    // The focus on the chosen bar button, where Tab into the group puts it.
    if (CWnd* chosen = GetDlgItem(bars)) {
        GotoDlgCtrl(chosen);
        // FALSE keeps the focus set here; TRUE would let Windows put it on its default control.
        return FALSE;
    }
    return TRUE;
}

void CDialogPaste::EnableBarlineChoice(bool enable) {
    for (int id : {kBeforeBarline, kAfterBarline})
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enable ? TRUE : FALSE);
}

void CDialogPaste::OnBarChoice(int id) {
    PasteOptions& options = m_clipboard.GetOptions();
    // At most one of the two flags is 1 after a click; merging leaves both at 0.
    options.insertNewBars = id == kInsertNewBars ? 1 : 0;
    options.replaceBars = id == kReplaceBars ? 1 : 0;
    EnableBarlineChoice(id == kInsertNewBars);
}

void CDialogPaste::OnBarlineChoice(int id) {
    m_clipboard.GetOptions().beforeBarline = id == kBeforeBarline ? 1 : 0;
}

void CDialogPaste::OnShowAgain() {
    const bool show = IsDlgButtonChecked(kShowAgain) == BST_CHECKED;
    m_clipboard.SetPasteMode(show);
    // The choice lasts: every Paste command asks for the dialog again, the program preference
    // decides (and Program Preferences turns it back on).
    if (IPropertiesOwner* settings = ly::GetWritableProgramSettings())
        settings->SetPreferenceBool(CScoreClipboard::kShowDialogSetting, show);
}

bool AskPasteOptions(CScoreClipboard& clipboard, CWnd* parent) {
    CDialogPaste dialog(clipboard, parent);
    return dialog.DoModal() == IDOK;
}
