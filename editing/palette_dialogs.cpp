#include "editing/palette_dialogs.h"

#include "platform/ddx.h"

namespace {
constexpr UINT kRestTemplate = 146;
constexpr UINT kTimeTemplate = 147;
constexpr UINT kGroupTemplate = 148;
constexpr int kFirstEdit = 1152;
constexpr int kSecondEdit = 1153;
constexpr int kFirstSpin = 1168;
constexpr int kSecondSpin = 1169;
}  // namespace

CPalCustomRestDlg::CPalCustomRestDlg(CWnd* parent) : CDialog(kRestTemplate, parent) {}

BOOL CPalCustomRestDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_spin.SetRange32(1, 127);
    m_spin.SetPos32(m_nCount);
    return TRUE;
}

void CPalCustomRestDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kFirstSpin, m_spin);
    DDX_Text(dx, kFirstEdit, m_nCount);
    DDV_MinMaxInt(dx, m_nCount, 1, 127);
}

CPalCustomTimeSignatureDlg::CPalCustomTimeSignatureDlg(CWnd* parent) : CDialog(kTimeTemplate, parent) {}

BOOL CPalCustomTimeSignatureDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_spinNumerator.SetRange32(1, 64);
    m_spinNumerator.SetPos32(m_nNumerator);
    m_spinDenominator.SetRange32(1, 64);
    m_spinDenominator.SetPos32(m_nDenominator);
    return TRUE;
}

void CPalCustomTimeSignatureDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kFirstSpin, m_spinNumerator);
    DDX_Control(dx, kSecondSpin, m_spinDenominator);
    DDX_Text(dx, kFirstEdit, m_nNumerator);
    DDV_MinMaxInt(dx, m_nNumerator, 1, 64);
    DDX_Text(dx, kSecondEdit, m_nDenominator);
    DDV_MinMaxInt(dx, m_nDenominator, 1, 64);
}

CPalCustomRhytmicGroupDlg::CPalCustomRhytmicGroupDlg(CWnd* parent) : CDialog(kGroupTemplate, parent) {}

BOOL CPalCustomRhytmicGroupDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_spinDivisions.SetRange32(1, 64);
    m_spinDivisions.SetPos32(m_nDivisions);
    m_spinValue.SetRange32(1, 64);
    m_spinValue.SetPos32(m_nValue);
    return TRUE;
}

void CPalCustomRhytmicGroupDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kFirstSpin, m_spinDivisions);
    DDX_Control(dx, kSecondSpin, m_spinValue);
    DDX_Text(dx, kFirstEdit, m_nDivisions);
    DDV_MinMaxInt(dx, m_nDivisions, 1, 64);
    DDX_Text(dx, kSecondEdit, m_nValue);
    DDV_MinMaxInt(dx, m_nValue, 1, 64);
}
