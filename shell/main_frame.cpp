#include "shell/main_frame.h"

#include "shell/task_dlg.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

namespace {
// The message pane, then the lock keys.
constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
constexpr UINT kShowTaskWindow = 32899;
}  // namespace

CMainFrame::CMainFrame() {
    MapCommand(kShowTaskWindow, [this] { OnShowTaskWindow(); });
    MapUpdateUI(kShowTaskWindow, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

void CMainFrame::OnShowTaskWindow() {
    // At most one task window is open.
    if (GetOpenTaskWindow()) return;
    CTaskDlg dlg(this);
    dlg.DoModal();
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    if (!m_wndStatusBar.Create(this) ||
        !m_wndStatusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
        return -1;
    return 0;
}
