#include "shell/status_bar.h"

IMPLEMENT_DYNAMIC(CLYStatusBar, CStatusBar)

namespace {
// The message pane, then the lock keys.
constexpr UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
}  // namespace

CLYStatusBar::CLYStatusBar() = default;
CLYStatusBar::~CLYStatusBar() = default;

BOOL CLYStatusBar::CreateInFrame(CFrameWnd* frame) {
    return Create(frame) && SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators)));
}
void CLYStatusBar::InitIconPanes() {}
void CLYStatusBar::SetIconPaneEnables(bool, bool, bool, bool, bool) {}
void CLYStatusBar::UpdateIcons() {}
BOOL CLYStatusBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CStatusBar::OnWndMsg(message, wParam, lParam, result);
}
void CLYStatusBar::OnLButtonDown(UINT flags, CPoint point) { CStatusBar::OnLButtonDown(flags, point); }
void CLYStatusBar::OnMouseMove(UINT flags, CPoint point) { CStatusBar::OnMouseMove(flags, point); }
BOOL CLYStatusBar::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    return CStatusBar::OnSetCursor(wnd, hitTest, message);
}
void CLYStatusBar::OpenZoomMenu(CPoint) {}
