/*
 * Builds the sheet for one track on the stack and runs it until it is closed. Each page goes in
 * only when the track's flag for that part is 1, so no page comes up blank for want of data.
 */
#include "cdwriter/lycd_properties_dlg.h"

#include "cdwriter/lycd_prop_adv_wav.h"
#include "cdwriter/lycd_prop_basic_wav.h"
#include "cdwriter/lycd_prop_file.h"
#include "cdwriter/lycd_resources.h"

namespace {
constexpr UINT IDS_PROPERTIES = 141;
}  // namespace

CLYCDPropertiesDlg::CLYCDPropertiesDlg(CWnd* parent) : CPropertySheet(IDS_PROPERTIES, parent) {
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_psh.dwFlags &= ~PSH_HASHELP;
}

BOOL CLYCDPropertiesDlg::OnInitDialog() {
    const BOOL result = CPropertySheet::OnInitDialog();
    if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
    return result;
}

void RunPropertiesSheet(CWnd* parent, const CLYCDTrack& track) {
    // Declared first so that it outlives the pages and the sheet, which need the CD writer's
    // resources until DoModal returns.
    CLYCDResourceScope scope;
    CLYCDPropFile file(track);
    CLYCDPropBasicWav wave(track);
    CLYCDPropAdvWav info(track);
    CLYCDPropertiesDlg sheet(parent);
    if (track.exists == 1) sheet.AddPage(&file);
    if (track.audioValid == 1) sheet.AddPage(&wave);
    if (track.tagsValid == 1) sheet.AddPage(&info);
    sheet.DoModal();
}
