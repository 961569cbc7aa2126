#include "shell/mini_console.h"

IMPLEMENT_DYNAMIC(CLYMiniConsole, CLYToolBox)

BOOL CLYMiniConsole::Create(CFrameWnd* frame, DWORD style, UINT id) {
    return CLYToolBox::Create(frame, style, id);
}
void CLYMiniConsole::EnableButtons(bool enable) { m_bEnabled = enable; }
void CLYMiniConsole::UpdateButtons(CLyrano4Doc*) {}
void CLYMiniConsole::OnDocumentNotify(CLyrano4Doc*, int) {}
void CLYMiniConsole::OnCommand(UINT) {}
void CLYMiniConsole::OnUpdateCommand(CCmdUI* ui) { ui->Enable(FALSE); }
CSize CLYMiniConsole::CalcFixedLayout(BOOL, BOOL) { return {124, 44}; }
CSize CLYMiniConsole::CalcDynamicLayout(int, DWORD) { return {124, 44}; }
void CLYMiniConsole::OnUpdateCmdUI(CFrameWnd*, BOOL) {}
BOOL CLYMiniConsole::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CLYToolBox::OnWndMsg(message, wParam, lParam, result);
}
CLyrano4Doc* CLYMiniConsole::ActiveDocument() const { return nullptr; }
