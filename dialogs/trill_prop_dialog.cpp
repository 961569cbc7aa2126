/*
 * Keeps a level from 1 to 32 and shows it as a slider position, a number and five example note
 * counts. The slider and the back-to-default button both set m_nLevel and then call ShowLevel,
 * which refreshes the three displays together.
 */
#include "dialogs/trill_prop_dialog.h"

#include <algorithm>

#include "platform/ddx.h"

CTrillPropDlg::CTrillPropDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(BN_CLICKED, kBackToDefault, [this] {
        m_nLevel = std::clamp(m_nDefaultLevel, kMinLevel, kMaxLevel);
        ShowLevel();
    });
    // Changes the stored default and sets the flag, while the level on show stays until the other
    // button copies the default into it.
    MapControl(BN_CLICKED, kResetDefaults, [this] {
        m_nDefaultLevel = kFactoryLevel;
        m_bResetPressed = true;
    });
}

int CTrillPropDlg::ExampleNotes(int level, int index) {
    switch (index) {
        case 0:
            return 4 * level;
        case 1:
            return 2 * level;
        default: {
            // Rounds up, so a short note still gets at least two notes: level 5 gives 20, 10, 6, 4
            // and 2 for indexes 0 to 4.
            const int divisor = 1 << (index - 1);
            return 2 * ((level + divisor - 1) / divisor);
        }
    }
}

void CTrillPropDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kSlider, m_slider);
    DDX_Check(dx, kApplyToAll, m_bApplyToAll);
    DDX_Check(dx, kFutureFiles, m_bFutureFiles);
    if (dx->m_bSaveAndValidate && m_slider.m_hWnd) m_nLevel = m_slider.GetPos();
}

BOOL CTrillPropDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_slider.m_hWnd) m_slider.SetRange(kMinLevel, kMaxLevel, TRUE);
    m_nLevel = std::clamp(m_nLevel, kMinLevel, kMaxLevel);
    ShowLevel();
    return TRUE;
}

BOOL CTrillPropDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_HSCROLL && m_slider.m_hWnd && reinterpret_cast<HWND>(lParam) == m_slider.m_hWnd) {
        m_nLevel = m_slider.GetPos();
        ShowLevel();
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CTrillPropDlg::ShowLevel() {
    if (m_slider.m_hWnd && m_slider.GetPos() != m_nLevel) m_slider.SetPos(m_nLevel);
    SetDlgItemInt(kLevelEdit, static_cast<UINT>(m_nLevel), FALSE);
    for (int i = 0; i < 5; ++i)
        SetDlgItemInt(kFirstExample + i, static_cast<UINT>(ExampleNotes(m_nLevel, i)), FALSE);
}
