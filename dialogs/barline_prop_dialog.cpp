/*
 * Fills the three combo boxes, exchanges their rows and the check boxes with the members, and
 * grays what the caller's enable flags rule out. The caller sets values and flags before the
 * dialog opens, since they are applied in OnInitDialog.
 */
#include "dialogs/barline_prop_dialog.h"

#include "dialogs/combo_rows.h"
#include "platform/controls.h"
#include "platform/ddx.h"

CBarlinePropertiesDlg::CBarlinePropertiesDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CBarlinePropertiesDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, kPlayback, m_nPlayback);
    DDX_CBIndex(dx, kLayout, m_nLayout);
    DDX_Check(dx, kInvisible, m_bInvisible);
    // A stored count without an entry stays unless the user picks one.
    auto* repeat = static_cast<CComboBox*>(GetDlgItem(kRepeat));
    if (!dx->m_bSaveAndValidate) {
        // An index of 9 selects -1, an empty box; on saving, GetCurSel still gives -1 and 9 is
        // kept.
        if (repeat) repeat->SetCurSel(m_nRepeatIndex >= 0 && m_nRepeatIndex <= 6 ? m_nRepeatIndex : -1);
    } else if (repeat && repeat->GetCurSel() >= 0) {
        m_nRepeatIndex = repeat->GetCurSel();
    }
    DDX_Check(dx, kSplit, m_bSplit);
}

BOOL CBarlinePropertiesDlg::OnInitDialog() {
    // The rows must exist before the base call, whose data exchange selects them by index.
    ly::FillComboOnce(*this, kPlayback, {"Current Time Signature", "As written"});
    ly::FillComboOnce(*this, kLayout,
                      {"Default", "Break page at this barline", "Never break system at this barline"});
    ly::FillComboOnce(*this, kRepeat, {"2 (Default)", "3", "4", "5", "6", "7", "8"});
    CDialog::OnInitDialog();
    auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) control->EnableWindow(on ? TRUE : FALSE);
    };
    enable(kSplit, m_bSplitEnabled);
    // Each label is grayed together with its combo box.
    for (int id : {kRepeat, kRepeatLabel}) enable(id, m_bRepeatEnabled);
    for (int id : {kPlayback, kPlaybackLabel}) enable(id, m_bPlaybackEnabled);
    return TRUE;
}
