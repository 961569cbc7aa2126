#pragma once
// The main window: an MDI frame with the main menu and accelerators (resource 128) and the
// status bar. Its bars, layouts and frame commands come with the main frame's own part; this is
// its first form.
#include "platform/controlbar.h"
#include "platform/frame.h"

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    CStatusBar& StatusBar() { return m_wndStatusBar; }

protected:
    int OnCreate(LPCREATESTRUCT cs) override;
    // Show Task Window: the task window, modal.
    void OnShowTaskWindow();

    CStatusBar m_wndStatusBar;
};
