#include "shell/main_frame.h"

#include "shell/task_dlg.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

namespace {
constexpr UINT kShowTaskWindow = 32899;
}  // namespace

BOOL CMDIClientWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

CMainFrame::CMainFrame() {
    MapCommand(kShowTaskWindow, [this] { OnShowTaskWindow(); });
    MapUpdateUI(kShowTaskWindow, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::OnShowTaskWindow() {
    // At most one task window is open.
    if (GetOpenTaskWindow()) return;
    CTaskDlg dlg(this);
    dlg.DoModal();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) { return CMDIFrameWnd::PreCreateWindow(cs); }

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
    if (CMDIFrameWnd::OnCreate(cs) == -1) return -1;
    if (!m_wndStatusBar.CreateInFrame(this)) return -1;
    return 0;
}

void CMainFrame::OnClose() { CMDIFrameWnd::OnClose(); }
void CMainFrame::SetActiveViewKind(int) {}
void CMainFrame::SetLayout(int, bool) {}
void CMainFrame::SaveLayout() {}
void CMainFrame::ApplyDefaultLayout(int) {}
void CMainFrame::ShowUndoRedoList(int, CView*) {}
void CMainFrame::SetVoiceButtons(int, int) {}
CRect CMainFrame::GetVoiceColorButtonRect() const { return {}; }
void CMainFrame::OnLastChildClosed() {}
void CMainFrame::OnResetPalettes() {}
void CMainFrame::OnResetToolsAndPalettes() {}
CLYToolBox* CMainFrame::GetBar(UINT) { return nullptr; }
BOOL CMainFrame::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CMDIFrameWnd::OnWndMsg(message, wParam, lParam, result);
}
