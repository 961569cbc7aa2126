#include "shell/emf_frame.h"

#include <algorithm>

#include "platform/desktop.h"
#include "shell/lyrano_view.h"

IMPLEMENT_DYNCREATE(CEMFSplitter, CSplitterWnd)
IMPLEMENT_DYNCREATE(CEMFFrame, CChildFrame)

namespace {
CLyrano4View* ScoreViewOf(CWnd* pane) { return dynamic_cast<CLyrano4View*>(pane); }
}  // namespace

BOOL CEMFSplitter::CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE sizeInit,
                              CCreateContext* context) {
    bool sendInitialUpdate = false;
    CWnd* wnd = CreatePaneView(row, col, viewClass, sizeInit, context, &sendInitialUpdate);
    if (!wnd) return FALSE;
    if (m_nRows == 2) SwapPanes();
    for (int i = 0; i < m_nRows; ++i) {
        CWnd* pane = GetPane(i, 0);
        if (!pane) continue;
        if (CLyrano4View* view = ScoreViewOf(pane)) {
            view->m_nPaneIndex = i;
            view->m_nPaneCount = m_nRows;
        }
        if (sendInitialUpdate) pane->SendMessage(WM_INITIALUPDATE);
    }
    ActivateFirstView(wnd);
    return TRUE;
}

void CEMFSplitter::SwapPanes() {
    CWnd* upper = GetPane(0, 0);
    CWnd* lower = GetPane(1, 0);
    if (!upper || !lower) return;
    // The windows trade places: the new pane goes on top and the view that was there moves
    // down with its state, staying the active one.
    CFrameWnd* frame = GetParentFrame();
    CView* active = frame ? frame->GetActiveView() : nullptr;
    upper->SetDlgCtrlID(IdFromRowCol(1, 0));
    lower->SetDlgCtrlID(IdFromRowCol(0, 0));
    if (frame && active && (active == upper || active == lower)) frame->SetActiveView(active, FALSE);
}

void CEMFSplitter::OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) {
    CSplitterWnd::OnDrawSplitter(dc, type, rect);
    if (!dc) return;
    CWnd* active = GetActivePane();
    if (!active) return;
    active->PostMessage(WM_SIZE, SIZE_RESTORED, 0);
    if (CLyrano4View* view = ScoreViewOf(active); view && view->IsSplitPane())
        if (CLyrano4View* partner = view->GetOtherPane(); partner && partner != view)
            partner->PostMessage(WM_SIZE, SIZE_RESTORED, 0);
}

void CEMFSplitter::DeleteView(int row, int col) {
    if (m_nRows == 2) {
        CLyrano4View* deleted = ScoreViewOf(GetPane(row, col));
        const bool upperOfPair = deleted && deleted->m_nPaneCount == 2 && deleted->m_nPaneIndex == 0;
        if (!upperOfPair) SwapPanes();
        if (CLyrano4View* remaining = ScoreViewOf(GetPane(row == 0 ? 1 : 0, col))) {
            remaining->m_nPaneIndex = 0;
            remaining->m_nPaneCount = 1;
        }
    }
    CSplitterWnd::DeleteView(row, col);
}

BOOL CEMFSplitter::SplitRow(int cyBefore) { return CSplitterWnd::SplitRow(cyBefore); }

BOOL CEMFSplitter::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_SPLIT_AT) {
        if (GetRowCount() < 2) SplitRow(static_cast<int>(wParam));
        if (result) *result = 0;
        return TRUE;
    }
    return CSplitterWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CEMFFrame::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                       CCreateContext* context) {
    CMDIFrameWnd* frame = parent ? parent : dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    m_bOpenMaximised = frame && !frame->MDIGetActive();
    if (m_bOpenMaximised) style |= WS_MAXIMIZE;
    return CChildFrame::Create(className, title, style, rect, frame, context);
}

void CEMFFrame::ActivateFrame(int cmdShow) {
    if (m_bOpenMaximised && cmdShow == -1) cmdShow = SW_SHOWMAXIMIZED;
    m_bOpenMaximised = false;
    CChildFrame::ActivateFrame(cmdShow);
}

BOOL CEMFFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    return m_wndSplitter.Create(this, 2, 1, CSize(10, 10), context,
                                WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | SPLS_DYNAMIC_SPLIT,
                                AFX_IDW_PANE_FIRST);
}

void CEMFFrame::OnSize(UINT type, int cx, int cy) {
    if (m_wndSplitter.m_hWnd && m_wndSplitter.GetRowCount() == 2 && type != SIZE_MINIMIZED) {
        const int top = std::max(kMinTopPane, (cy - GetSystemMetrics(SM_CYHSCROLL) - 10) / 2);
        int current = 0;
        int minimum = 0;
        m_wndSplitter.GetRowInfo(0, current, minimum);
        m_wndSplitter.SetRowInfo(0, top, minimum);
        m_wndSplitter.RecalcLayout();
    }
    CChildFrame::OnSize(type, cx, cy);
}
