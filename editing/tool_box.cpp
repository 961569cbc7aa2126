#include "editing/tool_box.h"

IMPLEMENT_DYNAMIC(CLYToolBox, CControlBar)

void CLYToolBoxCtrl::OnPaint() { CWnd::OnPaint(); }
void CLYToolBoxCtrl::OnRButtonDown(UINT flags, CPoint point) { CWnd::OnRButtonDown(flags, point); }
void CLYToolBoxCtrl::OnRButtonUp(UINT flags, CPoint point) { CWnd::OnRButtonUp(flags, point); }

CLYToolBoxBtn::CLYToolBoxBtn(CLYToolBox* box, int id, int width, int height, UINT normal, UINT hot,
                             UINT disabled, UINT pressed)
    : CLYToolBoxCtrl(width, height), m_nId(id), m_pBox(box) {
    m_bitmapIds[0] = normal;
    m_bitmapIds[1] = hot;
    m_bitmapIds[2] = disabled;
    m_bitmapIds[3] = pressed;
}
CLYToolBoxBtn::~CLYToolBoxBtn() = default;
void CLYToolBoxBtn::SetCheck(BOOL check) { m_bChecked = check; }
void CLYToolBoxBtn::PressTool(int) {}
void CLYToolBoxBtn::CloseFlyOuts() {}
CLYToolBox* CLYToolBoxBtn::CreateFlyOut(CFrameWnd*, UINT) { return nullptr; }
void CLYToolBoxBtn::Adopt(const CLYToolBoxBtn&) {}
void CLYToolBoxBtn::SetBitmaps(UINT normal, UINT hot, UINT disabled, UINT pressed) {
    m_bitmapIds[0] = normal;
    m_bitmapIds[1] = hot;
    m_bitmapIds[2] = disabled;
    m_bitmapIds[3] = pressed;
}
BOOL CLYToolBoxBtn::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CLYToolBoxCtrl::OnWndMsg(message, wParam, lParam, result);
}
void CLYToolBoxBtn::OnPaint() { CLYToolBoxCtrl::OnPaint(); }
void CLYToolBoxBtn::OnLButtonDown(UINT flags, CPoint point) { CWnd::OnLButtonDown(flags, point); }
void CLYToolBoxBtn::OnLButtonUp(UINT flags, CPoint point) { CWnd::OnLButtonUp(flags, point); }
void CLYToolBoxBtn::OnMouseMove(UINT flags, CPoint point) { CWnd::OnMouseMove(flags, point); }
void CLYToolBoxBtn::OnTimer(UINT_PTR id) { CWnd::OnTimer(id); }
BOOL CLYToolBoxBtn::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    return CWnd::OnSetCursor(wnd, hitTest, message);
}
void CLYToolBoxBtn::OpenFlyOut() {}

void CLYToolBoxSeparator::OrientForColumns() {}
void CLYToolBoxSeparator::OrientForWidth() {}
BOOL CLYToolBoxSeparator::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CLYToolBoxCtrl::OnWndMsg(message, wParam, lParam, result);
}

CLYToolBoxSlider::CLYToolBoxSlider(int id) : CLYToolBoxCtrl(120, 16), m_nId(id) {}
void CLYToolBoxSlider::SetValue(int value) { m_nValue = value; }
std::pair<int, int> CLYToolBoxSlider::Levels(int, int, int) { return {100, 100}; }
void CLYToolBoxSlider::OnPaint() { CLYToolBoxCtrl::OnPaint(); }
void CLYToolBoxSlider::OnLButtonDown(UINT flags, CPoint point) { CWnd::OnLButtonDown(flags, point); }
void CLYToolBoxSlider::OnLButtonUp(UINT flags, CPoint point) { CWnd::OnLButtonUp(flags, point); }
void CLYToolBoxSlider::OnMouseMove(UINT flags, CPoint point) { CWnd::OnMouseMove(flags, point); }
BOOL CLYToolBoxSlider::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    return CWnd::OnSetCursor(wnd, hitTest, message);
}
BOOL CLYToolBoxSlider::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CLYToolBoxCtrl::OnWndMsg(message, wParam, lParam, result);
}
void CLYToolBoxSlider::SendLevels() {}

void CLYToolCmdUI::Enable(BOOL on) { m_bEnableChanged = TRUE, (void)on; }
void CLYToolCmdUI::SetCheck(int check) { (void)check; }

CLYToolBox::CLYToolBox() = default;
CLYToolBox::~CLYToolBox() = default;
BOOL CLYToolBox::Create(CFrameWnd*, DWORD, UINT) { return FALSE; }
CLYToolBoxBtn* CLYToolBox::AddButton(int, UINT, UINT, UINT, UINT) { return nullptr; }
CLYToolBoxCtrl* CLYToolBox::AddSeparator() { return nullptr; }
CLYToolBoxSlider* CLYToolBox::AddSlider(int) { return nullptr; }
CLYToolBoxCtrl* CLYToolBox::FindButton(int) const { return nullptr; }
void CLYToolBox::PressTool(int) {}
void CLYToolBox::CloseFlyOuts() {}
CSize CLYToolBox::LayoutByColumns() { return m_size; }
CSize CLYToolBox::LayoutByWidth() { return m_size; }
CSize CLYToolBox::CalcFixedLayout(BOOL, BOOL) { return m_size; }
CSize CLYToolBox::CalcDynamicLayout(int, DWORD) { return m_size; }
void CLYToolBox::OnUpdateCmdUI(CFrameWnd*, BOOL) {}
BOOL CLYToolBox::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    return CControlBar::OnSetCursor(wnd, hitTest, message);
}
