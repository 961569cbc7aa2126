#pragma once
// The main window's status bar: the message pane, the part, page, mouse position, recognised
// page size and zoom panes, and five icon panes that act as buttons for Add New Page and the
// four page-view modes.
#include <array>

#include "platform/controlbar.h"

class CLYStatusBar : public CStatusBar {
    DECLARE_DYNAMIC(CLYStatusBar)
public:
    // Icon states.
    enum { kNormal = 0, kHot = 1, kCurrent = 2, kDisabled = 3 };
    // View modes.
    enum { kHorizontal = 0, kVertical = 1, kFacing = 2, kLongView = 3, kNoMode = 5 };
    static constexpr int kFirstIconPane = 5;
    static constexpr int kIconPanes = 5;
    static constexpr int kZoomPane = 10;
    static constexpr UINT kStatusBarId = 59393;
    static constexpr UINT kZoomMenu = 130;
    static constexpr UINT kFirstZoomCommand = 40270;

    CLYStatusBar();
    ~CLYStatusBar() override;

    // Creates the bar with the eleven panes in FRAME and sets its icon panes up.
    BOOL CreateInFrame(CFrameWnd* frame);
    void InitIconPanes();
    void SetIconPaneEnables(bool addPage, bool horizontal, bool vertical, bool facing, bool longView);
    void UpdateIcons();
    void SetViewMode(int mode) { m_nViewMode = mode; }
    int GetViewMode() const { return m_nViewMode; }
    int GetIconState(int iconPane) const { return m_iconState[iconPane]; }
    bool IsIconPaneDisabled(int iconPane) const { return m_iconDisabled[iconPane] != 0; }
    // The menu resource whose submenu holding the first zoom command the zoom pane opens.
    void SetZoomMenuResource(UINT id) { m_nZoomMenu = id; }

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    // The zoom pane's menu at POINT (client).
    void OpenZoomMenu(CPoint point);
    // The action of pane INDEX (a click on it).
    void ClickPane(int index, CPoint point);
    // Sends or posts command ID through the bar to its frame.
    BOOL SendCommand(UINT id);
    void PostCommand(UINT id);

    std::array<std::array<HICON, 4>, kIconPanes> m_icons{};
    std::array<int, kIconPanes> m_iconState{3, 3, 3, 3, 3};
    std::array<BYTE, kIconPanes> m_iconDisabled{1, 1, 1, 1, 1};
    int m_nViewMode = kNoMode;
    UINT m_nZoomMenu = kZoomMenu;
};
