/*
 * Runs a dialog of one or two sliders whose numbers are mirrored in edit fields, with an optional
 * "None" box and name. The caller fills the public members first, since OnInitDialog takes the
 * texts, range and visible rows from them. A slider's move goes through OnWndMsg to OnSliderMoved,
 * which applies the ordering rule between the two values and lets ShowValues write both back. The
 * results stay in the same members for the caller to read.
 */
#include "dialogs/dyna_prop_dialog.h"

#include <algorithm>

#include "platform/ddx.h"
#include "platform/stringtable.h"

namespace {
constexpr UINT kNoneString = 63507;  // "None"
}  // namespace

CDynaChunkPropDlg::CDynaChunkPropDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    // Loaded here and not in OnInitDialog, so a caller can still replace the text before the
    // dialog runs.
    m_strNoneText = ly::LoadStringById(kNoneString).value_or("None");
    MapControl(BN_CLICKED, kNone, [this] { OnNoneToggled(); });
    MapControl(BN_CLICKED, kBackToDefault, [this] { OnBackToDefault(); });
    MapControl(BN_CLICKED, kResetDefaults, [this] { OnResetDefaults(); });
}

void CDynaChunkPropDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kSlider1, m_slider1);
    DDX_Control(dx, kSlider2, m_slider2);
    DDX_Check(dx, kApplyToAll, m_bApplyToAll);
    DDX_Check(dx, kFutureFiles, m_bFutureFiles);
    DDX_Check(dx, kNone, m_bNone);
    // DDX_Text works on a CString while the member is a std::string, so the name passes through a
    // local in both directions.
    CString name(m_strName.c_str());
    DDX_Text(dx, kName, name);
    m_strName = name;
}

BOOL CDynaChunkPropDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_strTitle.empty()) SetWindowText(m_strTitle.c_str());
    if (!m_strApplyToAllText.empty()) SetDlgItemText(kApplyToAll, m_strApplyToAllText.c_str());
    SetDlgItemText(kRow1Label, m_strRow1.c_str());
    SetDlgItemText(kRow2Label, m_strRow2.c_str());
    // The range comes before the positions that ShowValues sets, because a trackbar holds its
    // position within its range.
    for (CSliderCtrl* slider : {&m_slider1, &m_slider2})
        if (slider->m_hWnd) slider->SetRange(m_nMinimum, m_nMaximum, TRUE);
    // The max keeps the bounds in order for std::clamp: a minimum of 10 with a maximum of 0 gives
    // 10.
    m_nValue1 = std::clamp(m_nValue1, m_nMinimum, std::max(m_nMinimum, m_nMaximum));
    m_nValue2 = std::clamp(m_nValue2, m_nMinimum, std::max(m_nMinimum, m_nMaximum));
    ShowValues();
    auto show = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(on ? SW_SHOW : SW_HIDE);
    };
    if (m_bNoNoneBox) {
        show(kNone, false);
    } else {
        SetDlgItemText(kNone, m_strNoneText.c_str());
        if (m_slider2.m_hWnd) m_slider2.EnableWindow(m_bNone ? FALSE : TRUE);
    }
    // Hiding a row does not take its slider out of use: its value is still read by OnSliderMoved
    // and OnOK.
    for (int id : {kRow1Label, kSlider1, kEdit1}) show(id, !m_bHideRow1);
    for (int id : {kRow2Label, kSlider2, kEdit2}) show(id, !m_bHideRow2);
    for (int id : {kName, kNameLabel}) show(id, m_bShowName);
    show(kApplyToAll, m_bShowApplyToAll);
    show(kFutureFiles, m_bShowFutureFiles);
    show(kResetDefaults, m_bShowReset);
    return TRUE;
}

void CDynaChunkPropDlg::ShowValues() {
    if (m_slider1.m_hWnd && m_slider1.GetPos() != m_nValue1) m_slider1.SetPos(m_nValue1);
    if (m_slider2.m_hWnd && m_slider2.GetPos() != m_nValue2) m_slider2.SetPos(m_nValue2);
    // The cast to UINT loses nothing, as the last argument has the number shown as signed: -5
    // appears as -5.
    SetDlgItemInt(kEdit1, static_cast<UINT>(m_nValue1), TRUE);
    SetDlgItemInt(kEdit2, static_cast<UINT>(m_nValue2), TRUE);
}

BOOL CDynaChunkPropDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // For a control's message lParam is its window handle; it is zero when the window's own scroll
    // bar sends it.
    if (message == WM_HSCROLL && lParam != 0) {
        const auto from = reinterpret_cast<HWND>(lParam);
        if (m_slider1.m_hWnd && from == m_slider1.m_hWnd) OnSliderMoved(kSlider1);
        if (m_slider2.m_hWnd && from == m_slider2.m_hWnd) OnSliderMoved(kSlider2);
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CDynaChunkPropDlg::OnSliderMoved(int moved) {
    if (m_slider1.m_hWnd) m_nValue1 = m_slider1.GetPos();
    if (m_slider2.m_hWnd) m_nValue2 = m_slider2.GetPos();
    // The slider moved keeps its value; the other follows.
    if (m_bKeepIncreasing && m_nValue2 < m_nValue1) {
        // With values 40 and 60, moving the first slider to 75 takes the second to 75, while
        // moving the second to 30 takes the first to 30.
        if (moved == kSlider1)
            m_nValue2 = m_nValue1;
        else
            m_nValue1 = m_nValue2;
    }
    // The mirrored rule: with 80 and 50, moving the second slider to 90 raises the first to 90. If
    // both flags are set, the two values stay equal.
    if (m_bKeepDecreasing && m_nValue2 > m_nValue1) {
        if (moved == kSlider1)
            m_nValue2 = m_nValue1;
        else
            m_nValue1 = m_nValue2;
    }
    ShowValues();
}

void CDynaChunkPropDlg::OnNoneToggled() {
    m_bNone = IsDlgButtonChecked(kNone) ? 1 : 0;
    if (m_slider2.m_hWnd) m_slider2.EnableWindow(m_bNone ? FALSE : TRUE);
}

void CDynaChunkPropDlg::OnBackToDefault() {
    m_nValue1 = std::clamp(m_nDefault1, m_nMinimum, std::max(m_nMinimum, m_nMaximum));
    m_nValue2 = std::clamp(m_nDefault2, m_nMinimum, std::max(m_nMinimum, m_nMaximum));
    ShowValues();
    if (!m_bNoNoneBox) {
        m_bNone = m_bNoneDefault;
        CheckDlgButton(kNone, m_bNone ? BST_CHECKED : BST_UNCHECKED);
        if (m_slider2.m_hWnd) m_slider2.EnableWindow(m_bNone ? FALSE : TRUE);
    }
}

// Replaces the stored defaults and leaves the sliders alone; the new defaults show once
// OnBackToDefault runs. m_bResetPressed tells the caller that this happened.
void CDynaChunkPropDlg::OnResetDefaults() {
    m_nDefault1 = m_nReset1;
    m_nDefault2 = m_nReset2;
    m_bResetPressed = true;
    if (!m_bNoNoneBox) m_bNoneDefault = m_bNoneReset;
}

void CDynaChunkPropDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (m_slider1.m_hWnd) m_nValue1 = m_slider1.GetPos();
    if (m_slider2.m_hWnd) m_nValue2 = m_slider2.GetPos();
    // A name made of blanks comes back empty.
    m_strName = CString(m_strName.c_str()).Trim();
    EndDialog(IDOK);
}
