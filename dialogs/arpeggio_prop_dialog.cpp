/*
 * Maps style bytes to five slider positions and back, and exchanges the position and two check
 * boxes with the dialog's controls. The buttons change the position or the default at once, but
 * nothing is stored here.
 */
#include "dialogs/arpeggio_prop_dialog.h"

#include <algorithm>

#include "platform/ddx.h"

CArpeggioPropDlg::CArpeggioPropDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(BN_CLICKED, kBackToDefault, [this] {
        m_nType = m_nDefaultType;
        if (m_slider.m_hWnd) m_slider.SetPos(m_nType);
    });
    MapControl(BN_CLICKED, kResetDefaults, [this] {
        // The slider stays put: the default becomes 1 (style 32), and Back to Default then moves
        // the slider there.
        m_nDefaultType = SetTypeFromFlags(kFactoryStyle);
        m_bResetPressed = true;
    });
}

int CArpeggioPropDlg::SetTypeFromFlags(int style) {
    switch (style) {
        case 0:
            return 0;
        case 32:
            return 1;
        case 96:
            return 3;
        case 128:
            return 4;
        default:
            // 64 lands here together with unlisted bytes, so GetTypeFlags need not return the
            // original: 50 gives 2, then 64.
            return 2;
    }
}

int CArpeggioPropDlg::GetTypeFlags(int type) { return std::clamp(type, 0, 4) * 32; }

void CArpeggioPropDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kSlider, m_slider);
    // The range comes before DDX_Slider, which places the thumb within it.
    if (!dx->m_bSaveAndValidate && m_slider.m_hWnd) m_slider.SetRange(0, 4, TRUE);
    DDX_Slider(dx, kSlider, m_nType);
    DDX_Check(dx, kApplyToAll, m_bApplyToAll);
    DDX_Check(dx, kFutureFiles, m_bFutureFiles);
}

BOOL CArpeggioPropDlg::OnInitDialog() {
    m_nType = std::clamp(m_nType, 0, 4);
    return CDialog::OnInitDialog();
}
