#pragma once
// The child frame of the score page view and its splitter: at most two panes of the view, one
// above the other (the scanned pages above the score). Each view learns its row and the number
// of rows.
#include "editing/child_frame.h"
#include "platform/splitter.h"

// Private message: split at the height in wParam when not split yet.
constexpr UINT WM_SPLIT_AT = 0x800;

class CEMFSplitter : public CSplitterWnd {
    DECLARE_DYNCREATE(CEMFSplitter)
public:
    CEMFSplitter() = default;
    BOOL CreateView(int row, int col, const CRuntimeClass* viewClass, SIZE sizeInit,
                    CCreateContext* context) override;
    void OnDrawSplitter(CDC* dc, ESplitType type, const CRect& rect) override;
    void DeleteView(int row, int col) override;
    BOOL SplitRow(int cyBefore) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    // The two panes trade windows; the pane that did not hold the active window becomes active.
    void SwapPanes();
};

class CEMFFrame : public CChildFrame {
    DECLARE_DYNCREATE(CEMFFrame)
public:
    // The upper pane is never made lower than this on a resize.
    static constexpr int kMinTopPane = 20;

    CEMFFrame() = default;
    BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                const RECT& rect = rectDefault, CMDIFrameWnd* parent = nullptr,
                CCreateContext* context = nullptr) override;
    CEMFSplitter& GetSplitter() { return m_wndSplitter; }
    void ActivateFrame(int cmdShow = -1) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnSize(UINT type, int cx, int cy) override;

    CEMFSplitter m_wndSplitter;
    // Made while no other child was active: shown maximised the first time.
    bool m_bOpenMaximised = false;
};
