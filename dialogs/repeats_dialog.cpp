/*
 * Shows the low eight bits of a mask as check boxes and gathers them back, so that bit value 4 is
 * the third box.
 */
#include "dialogs/repeats_dialog.h"

#include "platform/ddx.h"

CAltEndRepDlg::CAltEndRepDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CAltEndRepDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    for (int i = 0; i < kEndings; ++i) {
        const std::uint32_t bit = std::uint32_t(1) << i;
        int checked = (m_nMask & bit) ? 1 : 0;
        DDX_Check(dx, kFirstBox + i, checked);
        // Loading leaves the mask untouched.
        if (!dx->m_bSaveAndValidate) continue;
        if (checked == 1)
            m_nMask |= bit;
        else
            m_nMask &= ~bit;
    }
}
