/*
 * Passes the tuplet's two numbers, two check boxes and two scope choices between the controls and
 * the public members.
 */
#include "dialogs/tuplet_prop_dialog.h"

#include "dialogs/combo_rows.h"
#include "platform/ddx.h"

CTupletPropertiesDlg::CTupletPropertiesDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CTupletPropertiesDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kNumberSpin, m_numberSpin);
    DDX_Control(dx, kRatioSpin, m_ratioSpin);
    DDX_Text(dx, kNumber, m_nNumber);
    DDX_Text(dx, kRatio, m_nRatio);
    DDX_Check(dx, kHideRatio, m_bHideRatio);
    DDX_Check(dx, kHideSymbol, m_bHideSymbol);
    DDX_CBIndex(dx, kTextScope, m_nTextScope);
    DDX_CBIndex(dx, kHideScope, m_nHideScope);
}

BOOL CTupletPropertiesDlg::OnInitDialog() {
    // The lists are filled before the base call because its data exchange selects rows by index,
    // and a row must exist to be selected.
    ly::FillComboOnce(*this, kTextScope, {"Only this symbol", "All symbols"});
    ly::FillComboOnce(*this, kHideScope, {"Only this symbol", "All subsequent symbols"});
    CDialog::OnInitDialog();
    // The spin controls are attached during that exchange, so their ranges can only be set after
    // it.
    if (m_numberSpin.m_hWnd) m_numberSpin.SetRange(1, 100);
    if (m_ratioSpin.m_hWnd) m_ratioSpin.SetRange(1, 100);
    return TRUE;
}
