/*
 * Exchanges an angle and a page size mode with the controls; the mode is the radio button's index.
 */
#include "dialogs/rotate_dialog.h"

#include "platform/ddx.h"

namespace {
constexpr int kAngle = 1152;
constexpr int kClipRadio = 1056;
}  // namespace

CRotateDlg::CRotateDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

void CRotateDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kAngle, m_dAngle);
    DDX_Radio(dx, kClipRadio, m_nMode);
}
