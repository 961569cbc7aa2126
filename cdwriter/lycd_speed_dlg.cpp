/*
 * Offers write speeds in a combo box, either the whole range or those that a probe of the burner
 * confirms. Each entry carries its speed as item data, because after a probe the index says
 * nothing about the speed. Code that refills the list sets speedIndex first and then calls
 * UpdateData(FALSE), which selects that entry.
 */
#include "cdwriter/lycd_speed_dlg.h"

#include "cdwriter/lycd_hints.h"
#include "platform/controls.h"
#include "platform/ddx.h"

namespace {
constexpr short kFastest = 50;
constexpr UINT IDS_NO_OPTIMAL_SPEED = 168;
}  // namespace

CLYCDSpeedDlg::CLYCDSpeedDlg(CWnd* parent, CNCTAudioBurner& b, short s)
    : CDialog(kTemplate, parent), burner(b), speed(s) {}

void CLYCDSpeedDlg::DoDataExchange(CDataExchange* dx) { DDX_CBIndex(dx, kList, speedIndex); }

BOOL CLYCDSpeedDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(kProgress, PBM_SETRANGE, 0, MAKELPARAM(1, kFastest));
    GetDlgItem(kProgress)->ShowWindow(SW_HIDE);
    FillAllSpeeds();
    return TRUE;
}

int CLYCDSpeedDlg::AddSpeed(short s) {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kList));
    CString text;
    text.Format("%dx", s);
    const int index = list->AddString(text.c_str());
    if (index < 0) return -1;
    list->SetItemData(index, static_cast<DWORD_PTR>(s));
    return index;
}

void CLYCDSpeedDlg::FillAllSpeeds() {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kList));
    list->ResetContent();
    speedIndex = 0;
    // The index kept is the one AddSpeed returned for the matching speed. A speed outside 1 to
    // kFastest matches nothing and leaves index 0 selected.
    for (short s = 1; s <= kFastest; ++s) {
        const int index = AddSpeed(s);
        if (s == speed && index >= 0) speedIndex = index;
    }
    UpdateData(FALSE);
}

void CLYCDSpeedDlg::OnOptimals() {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kList));
    const int controls[] = {kList, kAll, kOptimals, IDOK, IDCANCEL};
    // No choice, second probe or closing button is open to the user until the probe has ended.
    for (int id : controls) GetDlgItem(id)->EnableWindow(FALSE);
    GetDlgItem(kProgress)->ShowWindow(SW_SHOW);
    list->ResetContent();
    for (short s = 1; s <= kFastest; ++s) {
        burner.SetWriteSpeed(s);
        // A speed counts when it reads back unchanged; if 5 reads back as 4, it is left out. Each
        // hit overwrites the last, so with 4, 8 and 16 taken the list has three entries and 16 is
        // the choice.
        if (burner.GetWriteSpeed() == s) {
            speedIndex = AddSpeed(s);
            speed = s;
        }
        SendDlgItemMessage(kProgress, PBM_SETPOS, s, 0);
    }
    // Without a hit speed was never overwritten, so the full list comes back with the earlier
    // choice selected.
    if (list->GetCount() == 0) {
        ShowHintBox(this, IDS_NO_OPTIMAL_SPEED, nullptr);
        FillAllSpeeds();
    }
    GetDlgItem(kProgress)->ShowWindow(SW_HIDE);
    for (int id : controls) GetDlgItem(id)->EnableWindow(TRUE);
    UpdateData(FALSE);
}

BOOL CLYCDSpeedDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == kList && code == CBN_SELCHANGE) {
        UpdateData(TRUE);
        // The index is negative when nothing is selected, and speed then keeps its value.
        if (speedIndex >= 0)
            speed = static_cast<short>(static_cast<CComboBox*>(GetDlgItem(kList))->GetItemData(speedIndex));
        return TRUE;
    }
    if (code == BN_CLICKED && id == kAll) {
        FillAllSpeeds();
        return TRUE;
    }
    if (code == BN_CLICKED && id == kOptimals) {
        OnOptimals();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
