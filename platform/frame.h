#pragma once
// Frame windows: the frame of a document's views (with its control bars, menu, accelerators
// and title) and the MDI frame with its child frames.
//
// Command routing: a frame offers a command to its active view (which offers it to its
// document and the document's template), then to itself; a top-level frame then to the
// application. An MDI frame offers it first to its active child frame. Before a popup of the
// menu opens, each item's state is asked the same way (CCmdUI); an item whose command nobody
// handles is disabled (m_bAutoMenuEnable).
#include <vector>

#include "platform/docview.h"
#include "platform/wnd.h"

class CControlBar;
class CDockBar;
class CDockState;
class CMDIChildWnd;
struct CPrintPreviewState;

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00004000;
constexpr DWORD FWS_SNAPTOBARS = 0x00002000;

// Docking sides (CControlBar styles).
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    static const CRect rectDefault;

    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the frame from resource IDRESOURCE: its title (first field of the string), menu,
    // accelerators and icon.
    virtual BOOL LoadFrame(UINT idResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* parent = nullptr, CCreateContext* context = nullptr);
    using CWnd::Create;
    virtual BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCTSTR menuName = nullptr,
                        DWORD exStyle = 0, CCreateContext* context = nullptr);

    CView* GetActiveView() const { return m_pViewActive; }
    // Makes VIEW the active view (telling the old and new view with NOTIFY).
    void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame();
    CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    // Lays out the control bars and the pane (the view, splitter or MDI client).
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual void ActivateFrame(int cmdShow = -1);
    void InitialUpdateFrame(CDocument* doc, BOOL visible);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    void UpdateFrameTitleForDocument(LPCTSTR docName);
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR title) { m_strTitle = title ? title : ""; }
    // Text in the first pane of the status bar (the message pane).
    void SetMessageText(LPCTSTR text);
    void SetMessageText(UINT id);
    // The prompt of command ID: its string up to the first line feed.
    virtual void GetMessageString(UINT id, CString& text) const;
    CWnd* GetMessageBar();
    // The accelerators that apply now (an MDI frame: those of its active child's template).
    virtual HACCEL GetDefaultAccelerator();

    // ---- control bars
    void EnableDocking(DWORD dockStyle);
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
    void DockControlBar(CControlBar* bar, CDockBar* dockBar, LPCRECT rect = nullptr);
    void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = CBRS_ALIGN_TOP);
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    CControlBar* GetControlBar(UINT id);
    void SaveBarState(LPCTSTR profileName) const;
    void LoadBarState(LPCTSTR profileName);
    void GetDockState(CDockState& state) const;
    void SetDockState(const CDockState& state);
    // Print preview: hides the bars and the pane (and shows them again after).
    virtual void OnSetPreviewMode(BOOL preview, CPrintPreviewState* state);

    BOOL m_bAutoMenuEnable = TRUE;
    int m_nWindow = -1;
    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    CString m_strTitle;
    UINT m_nIDResource = 0;
    std::vector<CControlBar*> m_listControlBars;

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    void PostNcDestroy() override;
    int OnCreate(LPCREATESTRUCT cs) override;
    void OnClose() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* oldWnd) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    void OnMenuSelect(UINT item, UINT flags, HMENU menu) override;
    void OnDropFiles(HDROP drop) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    // WM_IDLEUPDATECMDUI: the states of the bars' items.
    virtual void OnIdleUpdateCmdUI();
    void OnUpdateControlBarMenu(CCmdUI* ui);
    BOOL OnBarCheck(UINT id);

    CView* m_pViewActive = nullptr;
    HMENU m_hMenuOwned = nullptr;  // the menu loaded by LoadFrame
    HACCEL m_hAccelOwned = nullptr;
    UINT m_nIdleFlags = 0;
    CPrintPreviewState* m_pPreviewState = nullptr;
    friend class CView;
    friend class CControlBar;
    friend class CDockBar;
};

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    HWND m_hWndMDIClient = nullptr;

    BOOL LoadFrame(UINT idResource, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    virtual BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu);
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* wnd);
    void MDIMaximize(CWnd* wnd);
    void MDIRestore(CWnd* wnd);
    void MDINext();
    void MDIPrev();
    void MDITile(int type = MDITILE_HORIZONTAL);
    void MDICascade();
    // Shows FRAMEMENU as the menu bar (null keeps it) with WINDOWMENU as the window list's popup.
    CMenu* MDISetMenu(CMenu* frameMenu, CMenu* windowMenu);
    // The popup of MENU that lists the windows (the one holding the Window commands).
    virtual HMENU GetWindowMenuPopup(HMENU menu);
    CFrameWnd* GetActiveFrame() override;
    HACCEL GetDefaultAccelerator() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void RecalcLayout(BOOL notify = TRUE) override;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    // The keyboard goes on to the active child window (and so to its active view).
    void OnSetFocus(CWnd* oldWnd) override;
    HMENU m_hWindowMenu = nullptr;

private:
    // The shown child frames, in the order of the window menu's list.
    std::vector<HWND> ShownChildren() const;
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();

    virtual BOOL Create(LPCTSTR className, LPCTSTR title,
                        DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CMDIFrameWnd* parent = nullptr,
                        CCreateContext* context = nullptr);
    BOOL LoadFrame(UINT idResource,
                   DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIDestroy();
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();
    void SetHandles(HMENU menu, HACCEL accel);
    BOOL DestroyWindow() override;
    void ActivateFrame(int cmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    HMENU m_hMenuShared = nullptr;

protected:
    virtual void OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd* deactivateWnd);
    int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CWnd* parent,
                LPCTSTR menuName, DWORD exStyle, CCreateContext* context) override;
};
