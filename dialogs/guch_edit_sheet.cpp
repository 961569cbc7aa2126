#include "dialogs/guch_edit_sheet.h"

#include <algorithm>
#include <string>

#include "platform/cstring.h"
#include "platform/interaction.h"
#include "symbols/guitar_chord_library.h"

CGuchEditSheet::CGuchEditSheet(UINT captionId, CWnd* parent, UINT startPage, CGuchLibrary* library)
    : CPropertySheet(captionId, parent, startPage), library_(library) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    if (library_) AddPage(&labelPage_);
    AddPage(&fretsPage_);
}

INT_PTR CGuchEditSheet::DoModal() {
    labelPage_.settings = settings;
    guch::currentEditChord = &chord;
    const INT_PTR result = CPropertySheet::DoModal();
    guch::currentEditChord = nullptr;
    return result;
}

BOOL CGuchEditSheet::OnInitDialog() {
    guch::currentEditChord = &chord;
    CPropertySheet::OnInitDialog();
    if (IsAddMode()) {
        CString add, done;
        add.LoadString(kAddButton);
        done.LoadString(kDoneButton);
        SetDlgItemText(IDOK, add);
        SetDlgItemText(IDCANCEL, done);
        SendMessage(guch::kChordChanged, 0, 0);
    }
    return TRUE;
}

BOOL CGuchEditSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == guch::kChordChanged) {
        if (IsAddMode()) CheckAddButton();
        if (result) *result = 0;
        return TRUE;
    }
    return CPropertySheet::OnWndMsg(message, wParam, lParam, result);
}

BOOL CGuchEditSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (IsAddMode() && LOWORD(wParam) == IDOK) {
        AddToLibrary();
        return TRUE;
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

void CGuchEditSheet::CheckAddButton() {
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(library_->FindSimilarChord(&chord) < 0);
}

void CGuchEditSheet::AddToLibrary() {
    const std::string name = chord.GetChordName();
    if (name.empty()) return;
    if (library_->FindChord(&chord, 0) >= 0) {
        CString text;
        AfxFormatString1(text, kAlreadyThere, name.c_str());
        if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    library_->AddChord(chord.GetRecord());
    PostMessage(guch::kChordChanged, 0, 0);
    ShowReadyPopup(500, this);
}

BOOL CGuchPopupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!SetTimer(1, static_cast<UINT>(duration_))) EndDialog(IDCANCEL);
    return TRUE;
}

void CGuchPopupDlg::OnTimer(UINT_PTR id) {
    if (id != 1) return CDialog::OnTimer(id);
    KillTimer(1);
    EndDialog(IDOK);
}

INT_PTR ShowReadyPopup(int milliseconds, CWnd* parent) {
    CGuchPopupDlg popup(std::clamp(milliseconds, 100, 5000), parent);
    return popup.DoModal();
}
