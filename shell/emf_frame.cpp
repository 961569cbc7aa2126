#include "shell/emf_frame.h"

IMPLEMENT_DYNCREATE(CEMFSplitter, CSplitterWnd)
IMPLEMENT_DYNCREATE(CEMFFrame, CChildFrame)

BOOL CEMFSplitter::CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE sizeInit,
                              CCreateContext* context) {
    return CSplitterWnd::CreateView(row, col, viewClass, sizeInit, context);
}
void CEMFSplitter::OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) {
    CSplitterWnd::OnDrawSplitter(dc, type, rect);
}
void CEMFSplitter::DeleteView(int row, int col) { CSplitterWnd::DeleteView(row, col); }
BOOL CEMFSplitter::SplitRow(int cyBefore) { return CSplitterWnd::SplitRow(cyBefore); }
BOOL CEMFSplitter::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return CSplitterWnd::OnWndMsg(message, wParam, lParam, result);
}
void CEMFSplitter::SwapPanes() {}

BOOL CEMFFrame::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                       CCreateContext* context) {
    return CChildFrame::Create(className, title, style, rect, parent, context);
}
BOOL CEMFFrame::OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) {
    return CChildFrame::OnCreateClient(cs, context);
}
void CEMFFrame::OnSize(UINT type, int cx, int cy) { CChildFrame::OnSize(type, cx, cy); }
