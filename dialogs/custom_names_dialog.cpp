/*
 * Edits working copies of two name lists: OnInitDialog fills them from the program's lists and
 * OnOK writes both back, so Cancel has nothing to undo. Names() picks the copy of the current tab,
 * and row edits, clearing and bulk filling all go through it. An edit runs from BeginEdit, which
 * lays the single edit box over the selected row, to EndEdit, which stores or drops the text. In
 * between, editing_ is set, which disables the other buttons and the tabs and makes OK and Cancel
 * end the edit instead of the dialog.
 */
#include "dialogs/custom_names_dialog.h"

#include <cstdio>

#include "platform/controls.h"
#include "platform/cstring.h"
#include "platform/input.h"
#include "score/instrument_names.h"

CInstrumentSettingsDialogCustom::CInstrumentSettingsDialogCustom(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(BN_CLICKED, kEdit, [this] { BeginEdit(); });
    MapControl(LBN_DBLCLK, kList, [this] { BeginEdit(); });
    MapControl(LBN_SELCHANGE, kList, [this] { EnableControls(); });
    MapControl(BN_CLICKED, kClear, [this] { OnClearRow(); });
    MapControl(BN_CLICKED, kClearAll, [this] { OnClearAll(); });
    MapControl(BN_CLICKED, kTakeFrom, [this] { OnTakeFrom(); });
    MapNotify(TCN_SELCHANGE, kTabs, [this](NMHDR*, LRESULT*) { OnTabChanged(); });
}

BOOL CInstrumentSettingsDialogCustom::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int n = 0; n < kNames; ++n) {
        // Lists 5 and 11 are the last of the six lists per kind that Fill offers as sources.
        instruments_[n] = FormatInstrumentName(static_cast<unsigned>(n), 5);
        drums_[n] = GetInstrumentListName(static_cast<unsigned>(n), 11);
    }
    int stops[] = {19, 200};
    SendDlgItemMessage(kList, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    tab_ = 0;
    editing_ = false;
    Fill();
    if (auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(kTabs))) {
        CString text;
        text.LoadString(kInstrumentsTab);
        tabs->InsertItem(0, text.c_str());
        text.LoadString(kDrumsTab);
        tabs->InsertItem(1, text.c_str());
        tabs->SetCurSel(0);
    }
    EnableControls();
    return TRUE;
}

std::string CInstrumentSettingsDialogCustom::Row(int n) { return std::to_string(n + 1) + "\t" + Names()[n]; }

// Gives -1 (LB_ERR) when no row is selected, so callers test for a negative value.
int CInstrumentSettingsDialogCustom::Selected() const {
    return static_cast<int>(
        const_cast<CInstrumentSettingsDialogCustom*>(this)->SendDlgItemMessage(kList, LB_GETCURSEL));
}

void CInstrumentSettingsDialogCustom::Fill() {
    const int selected = Selected();
    // Resetting the list loses its selection and scroll position, so both are read first. The top
    // row is put back last because selecting a row can scroll the list.
    const auto top = SendDlgItemMessage(kList, LB_GETTOPINDEX);
    SendDlgItemMessage(kList, LB_RESETCONTENT);
    for (int n = 0; n < kNames; ++n) {
        const std::string row = Row(n);
        SendDlgItemMessage(kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    }
    if (selected >= 0) SendDlgItemMessage(kList, LB_SETCURSEL, static_cast<WPARAM>(selected));
    SendDlgItemMessage(kList, LB_SETTOPINDEX, static_cast<WPARAM>(top));
    // The source choice is kept by its place, not by its list: choice 2 means list 2 on the first
    // tab and list 8 on the second. With nothing chosen yet, the first entry is taken.
    auto source = static_cast<int>(SendDlgItemMessage(kSource, CB_GETCURSEL));
    SendDlgItemMessage(kSource, CB_RESETCONTENT);
    for (int list = tab_ == 0 ? 0 : 6, last = list + 6; list < last; ++list) {
        const std::string title = GetInstrumentListTitle(list);
        SendDlgItemMessage(kSource, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(title.c_str()));
    }
    SendDlgItemMessage(kSource, CB_SETCURSEL, static_cast<WPARAM>(source < 0 ? 0 : source));
}

void CInstrumentSettingsDialogCustom::EnableControls() {
    const bool row = Selected() >= 0;
    for (int id : {kEdit, kClear})
        if (CWnd* c = GetDlgItem(id)) c->EnableWindow(row && !editing_);
    for (int id : {kClearAll, kTabs, kTakeFrom, kSource})
        if (CWnd* c = GetDlgItem(id)) c->EnableWindow(!editing_);
}

void CInstrumentSettingsDialogCustom::BeginEdit() {
    const int row = Selected();
    CWnd* list = GetDlgItem(kList);
    CWnd* editor = GetDlgItem(kEditor);
    if (row < 0 || !list || !editor) return;
    CRect item, box, listBox;
    SendDlgItemMessage(kList, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    list->GetWindowRect(&listBox);
    ScreenToClient(&listBox);
    editor->GetWindowRect(&box);
    ScreenToClient(&box);
    // Centred on the row; left edge and size kept.
    const int middle = listBox.top + item.top + item.Height() / 2;
    // The row's rectangle is relative to the list, so the list's top is added. A list at 40 with a
    // row from 26 to 39 has its middle at 40 + 26 + 6 = 72, and a box 20 high goes to 62.
    editor->MoveWindow(box.left, middle - box.Height() / 2, box.Width(), box.Height());
    // Mouse clicks on a disabled child go to its parent, which is how OnLButtonDown gets to see
    // clicks on the list during an edit.
    list->EnableWindow(FALSE);
    editor->SetWindowText(Names()[row].c_str());
    editor->ShowWindow(SW_SHOW);
    editor->SendMessage(EM_SETSEL, 0, -1);
    editor->SetFocus();
    editing_ = true;
    EnableControls();
}

void CInstrumentSettingsDialogCustom::EndEdit(bool commit) {
    // Cleared first, since EnableControls at the end reads it to decide what to enable.
    editing_ = false;
    const int row = Selected();
    CWnd* editor = GetDlgItem(kEditor);
    if (row >= 0 && commit && editor) {
        CString text;
        editor->GetWindowText(text);
        Names()[row] = std::string(text);
        const auto top = SendDlgItemMessage(kList, LB_GETTOPINDEX);
        const std::string line = Row(row);
        // A list box cannot change a row's text in place, so the row is deleted and inserted again
        // at the same index; its selection and the scroll position then have to be restored.
        SendDlgItemMessage(kList, LB_DELETESTRING, static_cast<WPARAM>(row));
        SendDlgItemMessage(kList, LB_INSERTSTRING, static_cast<WPARAM>(row),
                           reinterpret_cast<LPARAM>(line.c_str()));
        SendDlgItemMessage(kList, LB_SETCURSEL, static_cast<WPARAM>(row));
        SendDlgItemMessage(kList, LB_SETTOPINDEX, static_cast<WPARAM>(top));
    }
    if (editor) editor->ShowWindow(SW_HIDE);
    if (CWnd* list = GetDlgItem(kList)) {
        // Enabled before SetFocus, because a disabled window cannot take the focus.
        list->EnableWindow(TRUE);
        list->SetFocus();
    }
    EnableControls();
}

BOOL CInstrumentSettingsDialogCustom::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) {
        CWnd* editor = GetDlgItem(kEditor);
        CWnd* list = GetDlgItem(kList);
        const bool inEditor = editor && msg->hwnd == editor->m_hWnd;
        const bool inList = list && msg->hwnd == list->m_hWnd;
        const int row = Selected();
        // Up and Down keep the text and move the edit to the neighbouring row: Down in row 5
        // stores it and opens row 6. At either end of the list the key is swallowed and the edit
        // stays open.
        if (inEditor && editing_ && (msg->wParam == VK_UP || msg->wParam == VK_DOWN)) {
            const int next = msg->wParam == VK_UP ? row - 1 : row + 1;
            if (next >= 0 && next < kNames) {
                EndEdit(true);
                SendDlgItemMessage(kList, LB_SETCURSEL, static_cast<WPARAM>(next));
                BeginEdit();
            }
            return TRUE;
        }
        // Caught before the base class sees it, which would treat Enter as the default button.
        if (inList && msg->wParam == VK_RETURN) {
            BeginEdit();
            return TRUE;
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

void CInstrumentSettingsDialogCustom::OnLButtonDown(UINT flags, CPoint point) {
    // A click beside the list keeps what was typed; one on the disabled list edits its row.
    if (editing_) {
        CWnd* list = GetDlgItem(kList);
        CRect box;
        if (list) {
            list->GetWindowRect(&box);
            ScreenToClient(&box);
        }
        EndEdit(true);
        if (list && box.PtInRect(point)) {
            CRect item;
            SendDlgItemMessage(kList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
            // Guards the division below. With row 10 at the top, the list at 40, rows 13 high and
            // a click at y = 72, the row is 10 + 32 / 13 = 12.
            const int height = item.Height() > 0 ? item.Height() : 1;
            const int row =
                static_cast<int>(SendDlgItemMessage(kList, LB_GETTOPINDEX)) + (point.y - box.top) / height;
            if (row >= 0 && row < kNames) {
                SendDlgItemMessage(kList, LB_SETCURSEL, static_cast<WPARAM>(row));
                BeginEdit();
            }
        }
    }
    CDialog::OnLButtonDown(flags, point);
}

void CInstrumentSettingsDialogCustom::OnTabChanged() {
    // Set before Fill, which reads tab_ for both the names and the source lists.
    if (auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(kTabs))) tab_ = tabs->GetCurSel() == 1 ? 1 : 0;
    Fill();
    EnableControls();
}

void CInstrumentSettingsDialogCustom::OnClearRow() {
    const int row = Selected();
    if (row < 0) return;
    Names()[row].clear();
    Fill();
}

void CInstrumentSettingsDialogCustom::OnClearAll() {
    for (std::string& name : Names()) name.clear();
    Fill();
}

void CInstrumentSettingsDialogCustom::OnTakeFrom() {
    const auto c = static_cast<int>(SendDlgItemMessage(kSource, CB_GETCURSEL));
    if (c < 0) return;
    // Overwrites the whole working list of this tab. On the second tab choice 3 is list 3 + 6 = 9,
    // matching the order in which Fill added the titles.
    for (int n = 0; n < kNames; ++n)
        Names()[n] = tab_ == 0 ? FormatInstrumentName(static_cast<unsigned>(n), c)
                               : GetInstrumentListName(static_cast<unsigned>(n), c + 6);
    Fill();
}

void CInstrumentSettingsDialogCustom::OnOK() {
    // During an edit, OK or Enter only stores the row; a second one closes the dialog.
    if (editing_) {
        EndEdit(true);
        return;
    }
    for (int n = 0; n < kNames; ++n) {
        SetCustomInstrumentName(static_cast<unsigned>(n), instruments_[n]);
        SetCustomDrumName(static_cast<unsigned>(n), drums_[n]);
    }
    CDialog::OnOK();
}

void CInstrumentSettingsDialogCustom::OnCancel() {
    // During an edit, Escape or Cancel drops the typed text and leaves the dialog open.
    if (editing_ && Selected() >= 0) {
        EndEdit(false);
        return;
    }
    CDialog::OnCancel();
}
