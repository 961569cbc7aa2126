#include "dialogs/goto_dialog.h"

#include <algorithm>

#include "platform/cstring.h"
#include "platform/gdi.h"

namespace {
constexpr int kFirstRadio = 1056;
constexpr int kLastRadio = 1058;
constexpr int kNumberLabel = 1088;
constexpr int kRangeLabel = 1089;
constexpr int kEdit = 1152;
constexpr int kSpin = 1168;
constexpr int kNewViewBox = 1040;

int ClampKind(int kind) { return std::clamp(kind, CGotoDlg::kPart, CGotoDlg::kMeasure); }
short Short(int value) { return static_cast<short>(std::clamp(value, -32768, 32767)); }
}  // namespace

int CGotoDlg::s_nCurrentKind = CGotoDlg::kPage;

CGotoDlg::CGotoDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapCommandRange(kFirstRadio, kLastRadio, [this](UINT) { OnKindChange(); });
}

void CGotoDlg::SetCurrentKind(int kind) { s_nCurrentKind = ClampKind(kind); }

BOOL CGotoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_nNewView == 0)
        if (CWnd* box = GetDlgItem(kNewViewBox)) box->EnableWindow(FALSE);
    CheckRadioButton(kFirstRadio, kLastRadio, kFirstRadio + s_nCurrentKind);
    RefreshRange();
    RefreshValue();
    return TRUE;
}

void CGotoDlg::RefreshRange() {
    const int kind = s_nCurrentKind;
    CString range;
    range.Format("%d ... %d", m_minimum[kind], m_maximum[kind]);
    SetDlgItemText(kRangeLabel, range.c_str());
    SendDlgItemMessage(
        kSpin, UDM_SETRANGE, 0,
        MAKELPARAM(static_cast<WORD>(Short(m_maximum[kind])), static_cast<WORD>(Short(m_minimum[kind]))));
}

void CGotoDlg::RefreshValue() {
    const int value = m_value[s_nCurrentKind];
    SetDlgItemInt(kEdit, static_cast<UINT>(value), TRUE);
    SendDlgItemMessage(kSpin, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(Short(value)), 0));
}

void CGotoDlg::SaveValue() {
    const int kind = s_nCurrentKind;
    const int typed = static_cast<int>(GetDlgItemInt(kEdit, nullptr, TRUE));
    // The maximum wins when it lies below the minimum.
    m_value[kind] = std::min(std::max(typed, m_minimum[kind]), m_maximum[kind]);
    m_nNewView = IsDlgButtonChecked(kNewViewBox) == BST_CHECKED ? 1 : 0;
}

CRect CGotoDlg::ControlRect(int id) const {
    CRect rect;
    if (CWnd* control = GetDlgItem(id)) {
        control->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

void CGotoDlg::OnKindChange() {
    // The band of the line that ties the chosen kind to the number.
    const CRect narrowest = ControlRect(kFirstRadio + kPage);
    const CRect band(narrowest.right, ControlRect(kFirstRadio).top, ControlRect(kNumberLabel).left,
                     ControlRect(kLastRadio).bottom);
    InvalidateRect(&band, TRUE);
    SaveValue();
    const int checked = GetCheckedRadioButton(kFirstRadio, kLastRadio);
    if (checked >= kFirstRadio) s_nCurrentKind = checked - kFirstRadio;
    RefreshRange();
    RefreshValue();
    if (CWnd* spin = GetDlgItem(kSpin)) spin->Invalidate(FALSE);
}

void CGotoDlg::OnPaint() {
    CPaintDC dc(this);
    const CRect from = ControlRect(kFirstRadio + s_nCurrentKind);
    const CRect to = ControlRect(kNumberLabel);
    dc.MoveTo(from.right, (from.top + from.bottom) / 2);
    dc.LineTo(to.left, (to.top + to.bottom) / 2);
}

void CGotoDlg::OnOK() {
    const int checked = GetCheckedRadioButton(kFirstRadio, kLastRadio);
    if (checked >= kFirstRadio) s_nCurrentKind = checked - kFirstRadio;
    SaveValue();
    CDialog::OnOK();
}
