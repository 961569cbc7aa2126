/*
 * Lets the user set a grey level on a slider. Preview closes the dialog with its own result after
 * storing level and position, so the same object can be shown again where it stood.
 */
#include "dialogs/threshold_dialog.h"

#include "platform/ddx.h"

namespace {
constexpr int kSlider = 1156;
constexpr int kText = 2033;
constexpr int kLightest = 0;
constexpr int kDarkest = 255;
}  // namespace

IMPLEMENT_DYNAMIC(CThresholdDlg, CDialog)

CThresholdDlg::CThresholdDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(BN_CLICKED, kPreview, [this] { OnPreview(); });
}

void CThresholdDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kSlider, m_slider);
    DDX_Slider(dx, kSlider, m_nLevel);
}

BOOL CThresholdDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Equal left and right edges mean that no Preview has stored a position yet.
    if (m_lastRect.right != m_lastRect.left) MoveWindow(&m_lastRect);
    if (!m_bShowText)
        if (CWnd* text = GetDlgItem(kText)) text->ShowWindow(SW_HIDE);
    m_slider.SetRange(kLightest, kDarkest, TRUE);
    // The level again, now that the range holds it.
    UpdateData(FALSE);
    return TRUE;
}

// Level and rectangle are read before EndDialog, while the window still exists.
void CThresholdDlg::OnPreview() {
    m_nLevel = m_slider.GetPos();
    GetWindowRect(&m_lastRect);
    EndDialog(kPreview);
}

// Preview also updates m_nLevel, but only OK lets it through.
int AskThresholdLevel(int proposed) {
    CThresholdDlg dialog;
    dialog.m_nLevel = proposed;
    return dialog.DoModal() == IDOK ? dialog.m_nLevel : proposed;
}
