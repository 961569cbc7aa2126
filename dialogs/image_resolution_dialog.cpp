/*
 * Exchanges a page's file name, number and two resolutions with the dialog's fields, and copies
 * the horizontal resolution into the vertical field while it is typed.
 */
#include "dialogs/image_resolution_dialog.h"

#include "platform/controls.h"
#include "platform/ddx.h"

namespace {
constexpr int kFile = 1088;
constexpr int kPage = 1089;
constexpr int kHorizontal = 1152;
constexpr int kVertical = 1153;
}  // namespace

CDlgImgRes::CDlgImgRes(CWnd* parent) : CDialog(kTemplate, parent) {
    MapControl(EN_CHANGE, kHorizontal, [this] { OnHorizontalChange(); });
}

void CDlgImgRes::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kFile, m_strFile);
    DDX_Text(dx, kPage, m_nPage);
    // Filling the horizontal field can raise EN_CHANGE, which overwrites the vertical field. The
    // vertical value is therefore written second, so that a different one survives.
    DDX_Text(dx, kHorizontal, m_nXResolution);
    DDX_Text(dx, kVertical, m_nYResolution);
}

void CDlgImgRes::OnHorizontalChange() {
    BOOL read = FALSE;
    const int value = static_cast<int>(GetDlgItemInt(kHorizontal, &read, TRUE));
    // Text that is no number is read as 0, so emptying the horizontal field puts 0 here.
    SetDlgItemInt(kVertical, static_cast<UINT>(value), TRUE);
}
