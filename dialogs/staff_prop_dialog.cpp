/*
 * Sets a staff's visibility, line spacing and measures per line, with a scope for the change.
 * UpdateControls derives the enabled state from the live controls after each click or scope
 * change, and the members receive the input only when OnOK calls UpdateData.
 */
#include "dialogs/staff_prop_dialog.h"

#include "dialogs/combo_rows.h"
#include "operations/properties.h"
#include "platform/checked_message_box.h"
#include "platform/ddx.h"

CStaffPropDlg::CStaffPropDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    for (int id : {kVisibility, kHide, kShow, kLineSpacing, kSetMeasures})
        MapControl(BN_CLICKED, id, [this] { UpdateControls(); });
    MapControl(CBN_SELCHANGE, kScope, [this] { OnScopeChange(); });
}

void CStaffPropDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kMeasuresSpin, m_spin);
    DDX_Check(dx, kVisibility, m_bVisibility);
    DDX_Radio(dx, kHide, m_nShow);
    DDX_Check(dx, kLineSpacing, m_bLineSpacing);
    DDX_Check(dx, kSetMeasures, m_bSetMeasures);
    DDX_Text(dx, kMeasures, m_nMeasures);
    // A number outside 1 to 20 makes UpdateData fail on OK, which keeps the dialog open.
    DDV_MinMaxInt(dx, m_nMeasures, 1, 20);
    DDX_CBIndex(dx, kScope, m_nScope);
}

BOOL CStaffPropDlg::OnInitDialog() {
    // The list needs its rows before the base class runs the data exchange, which selects row
    // m_nScope.
    ly::FillComboOnce(*this, kScope,
                      {"All parts in all systems", "Entire part", "System+", "Current staffline or system"});
    CDialog::OnInitDialog();
    SetDlgItemText(kName, m_strName.c_str());
    if (m_spin.m_hWnd) m_spin.SetRange(1, 20);
    UpdateControls();
    return TRUE;
}

void CStaffPropDlg::OnScopeChange() {
    auto* list = static_cast<CComboBox*>(GetDlgItem(kScope));
    // Row 0 covers all parts in all systems, where hiding is not offered, so the choice moves to
    // Show.
    if (list && list->GetCurSel() == 0 && IsDlgButtonChecked(kVisibility))
        CheckRadioButton(kHide, kShow, kShow);
    UpdateControls();
}

void CStaffPropDlg::UpdateControls() {
    const bool visibility = IsDlgButtonChecked(kVisibility) != 0;
    auto* list = static_cast<CComboBox*>(GetDlgItem(kScope));
    // The list is read directly because m_nScope still holds the value from the last exchange.
    const int scope = list ? list->GetCurSel() : m_nScope;
    // Every staff of every line cannot be hidden at once.
    if (visibility && scope == 0 && IsDlgButtonChecked(kHide)) CheckRadioButton(kHide, kShow, kShow);
    auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
    };
    enable(kLineSpacing, m_bLineStaff);
    enable(kHide, visibility && scope != 0);
    enable(kShow, visibility);
    const bool measures = IsDlgButtonChecked(kSetMeasures) != 0;
    for (int id : {kMeasures, kMeasuresSpin}) enable(id, measures);
}

void CStaffPropDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_bVisibility && m_nShow == 0 &&
        ly::PreferenceBoolOr(ly::GetProgramSettings(), kWarnHidingPreference, true)) {
        int check = 0;
        const int answer = ShowCheckedMessageBox(kApplicationTitle, kWarning, kDontShowAgain,
                                                 MB_YESNO | MB_ICONQUESTION, &check);
        // The check box is stored before the answer is looked at, so it counts even when the user
        // says No.
        if (check) ly::StoreProgramPreferenceBool(kWarnHidingPreference, false);
        if (answer != IDYES) return;
    }
    EndDialog(IDOK);
}
