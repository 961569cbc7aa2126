// Frame windows: the frame of views, the MDI frame and its child frames.
#include "platform/frame.h"

#include <algorithm>

#include "platform/controlbar.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/print.h"
#include "platform/stringtable.h"
#include "platform/window_private.h"

namespace {
constexpr UINT kIdsIdleMessage = 57345;  // "Ready"

// A window among HWND's descendants with control id ID (breadth first), or null.
HWND FindDescendant(HWND hwnd, UINT id) {
    // All direct children are tested before any subtree is entered. The subtrees are then searched
    // one after another, so a deep match under the first child wins over a shallower one under the
    // second.
    ly::WindowRecord* r = ly::Record(hwnd);
    if (!r) return nullptr;
    for (HWND c : r->children)
        if (static_cast<UINT>(::GetDlgCtrlID(c)) == id) return c;
    for (HWND c : r->children)
        if (HWND found = FindDescendant(c, id)) return found;
    return nullptr;
}

// Skips WM_SETTEXT when nothing changes. This matters for MDI children, whose WM_SETTEXT handler
// can make the MDI frame rebuild its own title.
void SetTextIfChanged(CWnd* wnd, const CString& text) {
    CString cur;
    wnd->GetWindowText(cur);
    if (cur != text) wnd->SetWindowText(text.c_str());
}
}  // namespace

// ---------------------------------------------------------------- CFrameWnd

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

// The two bar commands use the control id of the bar they toggle, so one handler pair serves both.
// For the lock keys, the low bit of GetKeyState is the toggle state, not whether the key is held
// down.
CFrameWnd::CFrameWnd() {
    MapCommandEx(ID_VIEW_STATUS_BAR, ID_VIEW_STATUS_BAR, [this](UINT id) { return OnBarCheck(id); });
    MapCommandEx(ID_VIEW_TOOLBAR, ID_VIEW_TOOLBAR, [this](UINT id) { return OnBarCheck(id); });
    MapUpdateUI(ID_VIEW_STATUS_BAR, [this](CCmdUI* ui) { OnUpdateControlBarMenu(ui); });
    MapUpdateUI(ID_VIEW_TOOLBAR, [this](CCmdUI* ui) { OnUpdateControlBarMenu(ui); });
    // The lock-key panes of the status bar show while their key is on.
    for (auto [id, vk] : {std::pair<UINT, int>{ID_INDICATOR_CAPS, VK_CAPITAL},
                          {ID_INDICATOR_NUM, VK_NUMLOCK},
                          {ID_INDICATOR_SCRL, VK_SCROLL}})
        MapUpdateUI(id, [vk = vk](CCmdUI* ui) { ui->Enable((::GetKeyState(vk) & 1) != 0); });
}

// Frees only what this frame loaded itself. The menu is tested first because destroying a window
// also destroys the menu attached to it. m_hAccelTable is not freed here, since it may belong to a
// document template.
CFrameWnd::~CFrameWnd() {
    if (m_hMenuOwned && ::IsMenu(m_hMenuOwned)) ::DestroyMenu(m_hMenuOwned);
    if (m_hAccelOwned) ::DestroyAcceleratorTable(m_hAccelOwned);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (!cs.lpszClass) cs.lpszClass = "LyFrameOrView";
    // A frame that shows its document in the title also gets the order "document - program"; see
    // UpdateFrameTitleForDocument.
    if (cs.style & FWS_ADDTOTITLE) cs.style |= FWS_PREFIXTITLE;
    return TRUE;
}

BOOL CFrameWnd::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CWnd* parent,
                       LPCTSTR menuName, DWORD exStyle, CCreateContext* context) {
    m_strTitle = title ? title : "";
    HMENU menu = nullptr;
    if (menuName) {
        menu = ::LoadMenu(ly::ProgramInstance(), menuName);
        // Kept so that the destructor can release the menu, also when creating the window fails.
        m_hMenuOwned = menu;
    }
    // Only the exact rectDefault value asks for default placement. The size must then be passed as
    // CW_USEDEFAULT too, because subtracting the edges would give no meaningful width. An ordinary
    // rectangle 10, 20, 110, 220 becomes position 10, 20 and size 100 by 200.
    const bool byDefault =
        rect.left == CW_USEDEFAULT && rect.top == CW_USEDEFAULT && rect.right == 0 && rect.bottom == 0;
    const int x = byDefault ? CW_USEDEFAULT : rect.left;
    const int y = byDefault ? CW_USEDEFAULT : rect.top;
    const int w = byDefault ? CW_USEDEFAULT : rect.right - rect.left;
    const int h = byDefault ? CW_USEDEFAULT : rect.bottom - rect.top;
    return CreateEx(exStyle, className, m_strTitle.c_str(), style, x, y, w, h,
                    parent ? parent->GetSafeHwnd() : nullptr, menu, context);
}

BOOL CFrameWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context) {
    m_nIDResource = idResource;
    CString text;
    AfxLoadString(idResource, text);
    // Only the part before the first line feed is the title; a string without one is used whole.
    CString title = text.substr(0, text.find('\n'));
    // Only a frame without a parent falls back to the program's name.
    if (title.IsEmpty() && !parent) title = AfxGetAppName();
    // Frames of the program's own: menu, accelerators and icon share the resource id.
    const bool hasMenu = ly::HasMenuResource(idResource);
    if (!Create(nullptr, title.c_str(), style, rectDefault, parent,
                hasMenu ? MAKEINTRESOURCE(idResource) : nullptr, 0, context))
        return FALSE;
    m_hAccelOwned = ::LoadAccelerators(ly::ProgramInstance(), MAKEINTRESOURCE(idResource));
    // m_hAccelTable is the table in use, while m_hAccelOwned records what the destructor must
    // free.
    m_hAccelTable = m_hAccelOwned;
    if (HICON icon = ::LoadIcon(ly::ProgramInstance(), MAKEINTRESOURCE(idResource))) {
        SetIcon(icon, TRUE);
        SetIcon(icon, FALSE);
    }
    // Remembered so that MDI children can put this menu back, and so that OnDestroy can reattach
    // it before the window goes.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    // With a creation context, the initial update is left to InitialUpdateFrame, which sends the
    // same message once the document is ready. Without one it is sent here.
    if (!context) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

// The client window must exist before RecalcLayout, which gives it its size. Returning -1 cancels
// the creation of the frame. The idle text is posted rather than sent, so it is shown once the
// message loop runs and bars created after this step can receive it.
int CFrameWnd::OnCreate(LPCREATESTRUCT cs) {
    if (CWnd::OnCreate(cs) == -1) return -1;
    auto* context = cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
    if (!OnCreateClient(cs, context)) return -1;
    RecalcLayout();
    PostMessage(WM_SETMESSAGESTRING, kIdsIdleMessage, 0);
    return 0;
}

// A frame without a view class is valid and simply gets no client window; only a failed view stops
// creation.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
    if (context && context->m_pNewViewClass) return CreateView(context, AFX_IDW_PANE_FIRST) ? TRUE : FALSE;
    return TRUE;
}

// Builds the view from its runtime class. An object that is not a window is deleted here, as
// nothing else owns it. The empty rectangle is enough because RecalcLayout sizes the pane.
CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id) {
    if (!context || !context->m_pNewViewClass) return nullptr;
    CObject* obj = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(obj);
    if (!view) {
        delete obj;
        return nullptr;
    }
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, id,
                      context))
        return nullptr;  // a view that fails deletes itself
    return view;
}

// The frame owns itself, so it must be allocated with new, and no member may be used once its
// window has been destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }

// While the old view is being notified, the frame has no active view, so commands routed from its
// handler do not reach a half-switched view. The new view's window is checked after that step, and
// a view without a window is stored as null. With notify FALSE the switch is silent.
void CFrameWnd::SetActiveView(CView* view, BOOL notify) {
    CView* old = m_pViewActive;
    if (view == old) return;
    m_pViewActive = nullptr;
    if (notify && old && ::IsWindow(old->m_hWnd)) old->OnActivateView(FALSE, view, old);
    if (view && !::IsWindow(view->m_hWnd)) view = nullptr;
    m_pViewActive = view;
    if (notify && view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument() { return m_pViewActive ? m_pViewActive->GetDocument() : nullptr; }
CFrameWnd* CFrameWnd::GetActiveFrame() { return this; }

// One rectangle is passed from bar to bar by WM_SIZEPARENT, each taking its share, and the rest
// goes to the pane. In a client of 800 by 600, a status bar of 20 and a top dock bar of 30 leave
// the pane 800 by 550.
void CFrameWnd::RecalcLayout(BOOL) {
    if (!m_hWnd) return;
    AFX_SIZEPARENTPARAMS layout;
    GetClientRect(&layout.rect);
    layout.bStretch = TRUE;
    ly::WindowRecord* r = ly::Record(m_hWnd);
    if (!r) return;
    // Works on a copy, since handling the sent messages may change the child list; each handle is
    // looked up again before use.
    std::vector<HWND> kids = r->children;
    auto send = [&](HWND k) {
        if (ly::Record(k)) ::SendMessage(k, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    };
    // The bars that sit directly in the frame (status bar ...) take the outside, then the dock
    // bars, then the pane takes what is left.
    std::vector<HWND> dockBars;
    HWND pane = nullptr;
    for (HWND k : kids) {
        UINT id = static_cast<UINT>(::GetDlgCtrlID(k));
        if (id == AFX_IDW_PANE_FIRST) {
            pane = k;
        } else if (id >= AFX_IDW_DOCKBAR_TOP && id <= AFX_IDW_DOCKBAR_BOTTOM) {
            dockBars.push_back(k);
        } else if (dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(k))) {
            send(k);
        }
    }
    // The order decides who gets the corners: top and bottom bars take the full width first, and
    // the left and right bars share the height that remains.
    for (UINT id : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT})
        for (HWND k : dockBars)
            if (static_cast<UINT>(::GetDlgCtrlID(k)) == id) send(k);
    if (pane) {
        const RECT& rc = layout.rect;
        ::MoveWindow(pane, rc.left, rc.top, std::max<LONG>(0, rc.right - rc.left),
                     std::max<LONG>(0, rc.bottom - rc.top), TRUE);
    }
}

// The value -1 means keep the present state: only a hidden or minimized frame is changed, so a
// maximized one stays maximized.
void CFrameWnd::ActivateFrame(int cmdShow) {
    if (cmdShow == -1) {
        if (!IsWindowVisible())
            cmdShow = SW_SHOWNORMAL;
        else if (IsIconic())
            cmdShow = SW_RESTORE;
    }
    if (cmdShow != -1) ShowWindow(cmdShow);
    BringWindowToTop();
}

// Picks the first view if none is active, lets the descendants do their initial update, and only
// then shows the frame, so the views are filled before they appear. The title comes last.
void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL visible) {
    CView* view = nullptr;
    if (!GetActiveView()) {
        HWND pane = FindDescendant(m_hWnd, AFX_IDW_PANE_FIRST);
        view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(pane));
        if (!view) {
            // A splitter holds its first pane under the same id.
            HWND inner = pane ? FindDescendant(pane, AFX_IDW_PANE_FIRST) : nullptr;
            view = dynamic_cast<CView*>(CWnd::FromHandlePermanent(inner));
        }
        // Set without notification here; the view hears of its activation further down, after its
        // initial update and once the frame is shown.
        if (view) SetActiveView(view, FALSE);
    } else {
        view = GetActiveView();
    }
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (view) view->OnActivateFrame(WA_INACTIVE, this);
    if (visible) {
        int cmdShow = -1;
        CWinApp* app = AfxGetApp();
        if (app && app->m_pMainWnd == this) {
            // The show state given at program start is used once. Setting it to -1 makes later
            // calls keep the window as it is.
            cmdShow = app->m_nCmdShow;
            app->m_nCmdShow = -1;
        }
        ActivateFrame(cmdShow);
        if (view && ::IsWindow(view->m_hWnd)) view->OnActivateView(TRUE, view, view);
    }
    if (doc) doc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    CDocument* doc = GetActiveDocument();
    if (addToTitle && doc)
        UpdateFrameTitleForDocument(doc->GetTitle().c_str());
    else
        UpdateFrameTitleForDocument(nullptr);
}

// For title "App", document "Score" and window number 2, the text is "Score:2 - App" with
// FWS_PREFIXTITLE and "App - Score:2" without it. A window number of 0 or less adds no suffix. An
// empty document name leaves the frame's own title.
void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR docName) {
    CString text;
    if (docName && *docName) {
        CString doc = docName;
        if (m_nWindow > 0) doc += ":" + std::to_string(m_nWindow);
        text = (GetStyle() & FWS_PREFIXTITLE) ? doc + " - " + m_strTitle : m_strTitle + " - " + doc;
        if (m_strTitle.IsEmpty()) text = doc;
    } else {
        text = m_strTitle;
    }
    SetTextIfChanged(this, text);
}

// Searches from the top-level frame, so an MDI child writes to the status bar of the frame around
// it.
CWnd* CFrameWnd::GetMessageBar() {
    CFrameWnd* top = GetTopLevelFrame();
    if (!top) top = this;
    return CWnd::FromHandle(FindDescendant(top->m_hWnd, AFX_IDW_STATUS_BAR));
}

void CFrameWnd::SetMessageText(LPCTSTR text) {
    if (CWnd* bar = GetMessageBar()) bar->SetWindowText(text ? text : "");
}

void CFrameWnd::SetMessageText(UINT id) {
    CString text;
    GetMessageString(id, text);
    SetMessageText(text.c_str());
}

// Takes only the text before the line feed; what follows is not for the status bar. A missing
// string gives an empty text, which clears the previous message.
void CFrameWnd::GetMessageString(UINT id, CString& text) const {
    CString s;
    text.Empty();
    if (AfxLoadString(id, s)) text = s.substr(0, s.find('\n'));
}

HACCEL CFrameWnd::GetDefaultAccelerator() { return m_hAccelTable; }

BOOL CFrameWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_SETMESSAGESTRING:
            // A nonzero wParam is a string id; otherwise lParam points to the text. Such a pointer
            // must still be valid when the message is handled, so a local buffer suits SendMessage
            // but not PostMessage.
            if (wParam)
                SetMessageText(static_cast<UINT>(wParam));
            else
                SetMessageText(reinterpret_cast<LPCTSTR>(lParam));
            if (result) *result = 0;
            return TRUE;
        case WM_IDLEUPDATECMDUI:
            OnIdleUpdateCmdUI();
            if (result) *result = 0;
            return TRUE;
        default:
            return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
}

void CFrameWnd::OnIdleUpdateCmdUI() {}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    if (CWnd::PreTranslateMessage(msg)) return TRUE;
    // Only a frame without a parent frame translates accelerators, so that a nested frame does not
    // claim the key for itself.
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && !GetParentFrame()) {
        HACCEL accel = GetDefaultAccelerator();
        return accel && ::TranslateAccelerator(m_hWnd, accel, msg);
    }
    return FALSE;
}

// A command goes to the active view first, then to the frame, then to the application, and stops
// at the first that handles it. Only the outermost frame asks the application, so nested frames do
// not ask it again.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (m_pViewActive && m_pViewActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    if (!GetParentFrame())
        if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return FALSE;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) { return CWnd::OnCommand(wParam, lParam); }

// The active document may refuse first. The main window then closes all documents before it goes;
// any other frame closes the document only if no other frame still shows it.
void CFrameWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this)) return;
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        // Without an active document here, as in an MDI frame, all modified documents are offered
        // for saving, and a refusal keeps the program open.
        if (!doc && !app->SaveAllModified()) return;
        app->HideApplication();
        app->CloseAllDocuments(FALSE);
        // Closing the documents may have taken the main window with it.
        if (!app->m_pMainWnd) {
            ::PostQuitMessage(0);
            // This object may already be deleted at this point, which is why the test above reads
            // the application's pointer and no member is touched before returning.
            return;
        }
        // Fetched again, since the document found at the start may have been closed just now.
        doc = GetActiveDocument();
    }
    if (doc && doc->m_bAutoDelete) {
        bool otherFrame = false;
        for (POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (doc->GetNextView(pos)->GetParentFrame() != this) otherFrame = true;
        if (!otherFrame) {
            // When no view sits in another frame, the document's own closing takes over and this
            // function does not destroy the window itself.
            doc->OnCloseDocument();
            return;
        }
        doc->PreCloseFrame(this);
    }
    DestroyWindow();
}

// Puts the frame's own menu back first, because destroying a window destroys its attached menu,
// and a menu shared by MDI children must survive. When the main window goes, the global references
// to it are cleared and the message loop is told to end.
void CFrameWnd::OnDestroy() {
    if (m_hMenuDefault && ::IsWindow(m_hWnd) && ::GetMenu(m_hWnd) != m_hMenuDefault &&
        ::IsMenu(m_hMenuDefault))
        ::SetMenu(m_hWnd, m_hMenuDefault);
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        if (ly::MainWindowHandle() == m_hWnd) ly::SetMainWindowHandle(nullptr);
        ::PostQuitMessage(0);
    }
    CWnd::OnDestroy();
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A minimized window has no useful client area; laying it out would shrink the pane to
    // nothing.
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd) {
    if (m_pViewActive && ::IsWindow(m_pViewActive->m_hWnd))
        m_pViewActive->SetFocus();
    else
        CWnd::OnSetFocus(oldWnd);
}

// Focus is handed down in steps: the MDI frame gives it to the active child, whose own handler
// passes it on to its view.
void CMDIFrameWnd::OnSetFocus(CWnd* oldWnd) {
    if (CMDIChildWnd* child = MDIGetActive(); child && ::IsWindow(child->m_hWnd))
        child->SetFocus();
    else
        CFrameWnd::OnSetFocus(oldWnd);
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* dc) {
    if (m_pViewActive) return TRUE;  // the view covers the client
    return CWnd::OnEraseBkgnd(dc);
}

// Before a popup opens, each of its items is offered to the command handlers, which enable, check
// or rename it through CCmdUI. The system menu is left alone.
void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT, BOOL sysMenu) {
    if (sysMenu || !popup) return;
    CCmdUI state;
    state.m_pMenu = popup;
    state.m_nIndexMax = popup->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0) continue;  // separator
        // GetMenuItemID returns this value for an item that opens a submenu, so there is no id of
        // its own to ask with.
        if (state.m_nID == 0xFFFFFFFF) {
            // A popup: asked through its first item, never disabled for lack of a handler.
            state.m_pSubMenu = popup->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu) continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == 0xFFFFFFFF) continue;
            state.DoUpdate(this, FALSE);
        } else {
            state.m_pSubMenu = nullptr;
            // Ids from 0xF000 up are system commands, which have no handler here and must not be
            // greyed for that reason.
            state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // Items an update handler added or removed.
        UINT count = popup->GetMenuItemCount();
        if (count < state.m_nIndexMax) {
            // Steps back by the number of items removed so that none is skipped. If a handler at
            // index 5 of 10 removes two, the index becomes 3; items still carrying the same id are
            // passed over and the loop continues after them.
            state.m_nIndex -= state.m_nIndexMax - count;
            while (state.m_nIndex < count &&
                   popup->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
}

void CFrameWnd::OnMenuSelect(UINT item, UINT flags, HMENU menu) {
    CFrameWnd* top = GetTopLevelFrame();
    if (!top) top = this;
    // This pair of values means the menu was closed, so the idle text returns. Separators and
    // submenus leave the current text standing.
    if (flags == 0xFFFF && !menu) {
        top->SetMessageText(kIdsIdleMessage);
    } else if (!(flags & (MF_POPUP | MF_SEPARATOR)) && item != 0) {
        top->SetMessageText(item);
    }
}

// The index 0xFFFFFFFF asks for the number of files. Each reported length excludes the closing
// zero, so the buffer is one larger and is trimmed afterwards. The drop handle is released after
// all paths are read.
void CFrameWnd::OnDropFiles(HDROP drop) {
    SetActiveWindow();
    CWinApp* app = AfxGetApp();
    const UINT n = ::DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < n; ++i) {
        UINT len = ::DragQueryFile(drop, i, nullptr, 0);
        std::string path(len + 1, '\0');
        ::DragQueryFile(drop, i, path.data(), len + 1);
        path.resize(len);
        if (app) app->OpenDocumentFile(path.c_str());
    }
    ::DragFinish(drop);
}

void CFrameWnd::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    CWnd::OnActivate(state, other, minimized);
    // In an MDI frame this is the active child, so its view also learns that the outer window was
    // activated or deactivated.
    CFrameWnd* frame = GetActiveFrame();
    if (frame && frame->GetActiveView()) frame->GetActiveView()->OnActivateFrame(state, frame);
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui) {
    CControlBar* bar = GetControlBar(ui->m_nID);
    if (bar) {
        ui->SetCheck((bar->GetStyle() & WS_VISIBLE) ? 1 : 0);
        return;
    }
    // Without such a bar, the item is left for another handler to decide.
    ui->ContinueRouting();
}

// Shows a hidden bar and hides a visible one. FALSE when the frame has no bar with this id, which
// leaves the command unhandled.
BOOL CFrameWnd::OnBarCheck(UINT id) {
    CControlBar* bar = GetControlBar(id);
    if (!bar) return FALSE;
    ShowControlBar(bar, (bar->GetStyle() & WS_VISIBLE) == 0, FALSE);
    return TRUE;
}

// Entering preview records each window's visibility in STATE before hiding it, and leaving replays
// that record. The same state object must therefore be passed both times; a bar that was hidden
// beforehand stays hidden.
void CFrameWnd::OnSetPreviewMode(BOOL preview, CPrintPreviewState* state) {
    if (!state) return;
    if (preview) {
        for (CControlBar* bar : m_listControlBars) {
            const BOOL visible = (bar->GetStyle() & WS_VISIBLE) != 0;
            state->hidden.emplace_back(bar->m_hWnd, visible);
            // A floating bar has its own small top-level window, which would remain as an empty
            // frame if only the bar were hidden.
            if (bar->IsFloating()) {
                HWND mini = ::GetAncestorTopLevel(bar->m_hWnd);
                state->hidden.emplace_back(mini, ::IsWindowVisible(mini));
                ::ShowWindow(mini, SW_HIDE);
            }
            bar->ShowWindow(SW_HIDE);
        }
        // The hidden pane is given another id, which frees AFX_IDW_PANE_FIRST and keeps
        // RecalcLayout from sizing the pane during preview.
        if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)) {
            state->hidden.emplace_back(pane, (::GetWindowLongPtr(pane, GWL_STYLE) & WS_VISIBLE) != 0);
            ::ShowWindow(pane, SW_HIDE);
            ::SetWindowLongPtr(pane, GWLP_ID, AFX_IDW_PANE_SAVE);
        }
        state->menu = ::GetMenu(m_hWnd);
        ::SetMenu(m_hWnd, nullptr);
    } else {
        // The old id must be back before RecalcLayout below, or the pane would not be found and
        // would keep its former size.
        if (HWND pane = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_SAVE))
            ::SetWindowLongPtr(pane, GWLP_ID, AFX_IDW_PANE_FIRST);
        for (auto& [h, visible] : state->hidden)
            if (::IsWindow(h) && visible) ::ShowWindow(h, SW_SHOWNA);
        state->hidden.clear();
        if (state->menu && ::IsMenu(state->menu)) ::SetMenu(m_hWnd, state->menu);
        RecalcLayout();
    }
}

// ---------------------------------------------------------------- CMDIFrameWnd

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)

CMDIFrameWnd::CMDIFrameWnd() {
    MapCommand(ID_WINDOW_TILE_HORZ, [this] { MDITile(MDITILE_HORIZONTAL); });
    MapCommand(ID_WINDOW_TILE_VERT, [this] { MDITile(MDITILE_VERTICAL); });
    MapCommand(ID_WINDOW_CASCADE, [this] { MDICascade(); });
    MapCommand(ID_WINDOW_ARRANGE, [] {});
    // Opens a second frame on the active child's document, using that document's template. Without
    // an active child, a document or a template nothing happens.
    MapCommand(ID_WINDOW_NEW, [this] {
        CMDIChildWnd* active = MDIGetActive();
        CDocument* doc = active ? active->GetActiveDocument() : nullptr;
        CDocTemplate* t = doc ? doc->GetDocTemplate() : nullptr;
        if (!t) return;
        if (CFrameWnd* frame = t->CreateNewFrame(doc, active)) t->InitialUpdateFrame(frame, doc);
    });
    MapUpdateUIRange(ID_WINDOW_NEW, ID_WINDOW_TILE_VERT,
                     [this](CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); });
    // The id's offset is an index into ShownChildren(), the same order in which OnInitMenuPopup
    // numbers the entries: the first id plus 2 activates the third window. An index beyond the
    // list is ignored.
    MapCommandRange(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + 0xFE, [this](UINT id) {
        const std::vector<HWND> kids = ShownChildren();
        std::size_t i = id - AFX_IDM_FIRST_MDICHILD;
        if (i < kids.size())
            ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(kids[i]), 0);
    });
}

BOOL CMDIFrameWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context) {
    if (!CFrameWnd::LoadFrame(idResource, style, parent, context)) return FALSE;
    m_hMenuDefault = ::GetMenu(m_hWnd);
    return TRUE;
}

// The creation context is ignored, since views live in the child frames. The frame's client area
// holds the MDI client instead.
BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*) {
    HMENU menu = ::GetMenu(m_hWnd);
    HMENU window = menu ? GetWindowMenuPopup(menu) : nullptr;
    return CreateClient(cs, CMenu::FromHandle(window));
}

// The MDI client gets the pane's id, so RecalcLayout sizes it as it would a view. It starts with
// no size for that reason.
BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* windowMenu) {
    m_hWindowMenu = windowMenu ? windowMenu->m_hMenu : nullptr;
    m_hWndMDIClient = ::CreateWindowEx(
        WS_EX_CLIENTEDGE, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
        0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(AFX_IDW_PANE_FIRST)),
        ly::ProgramInstance(), nullptr);
    return m_hWndMDIClient ? TRUE : FALSE;
}

// Before the MDI client exists, the result is null and *MAXIMIZED is FALSE. A child that is not a
// CMDIChildWnd object also gives null.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const {
    BOOL max = FALSE;
    HWND h = m_hWndMDIClient ? reinterpret_cast<HWND>(::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0,
                                                                    reinterpret_cast<LPARAM>(&max)))
                             : nullptr;
    if (maximized) *maximized = max;
    return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(h));
}

void CMDIFrameWnd::MDIActivate(CWnd* wnd) {
    if (wnd) ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(wnd->m_hWnd), 0);
}
void CMDIFrameWnd::MDIMaximize(CWnd* wnd) {
    if (wnd) ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(wnd->m_hWnd), 0);
}
void CMDIFrameWnd::MDIRestore(CWnd* wnd) {
    if (wnd) ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(wnd->m_hWnd), 0);
}
void CMDIFrameWnd::MDINext() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
// The nonzero lParam reverses the direction of WM_MDINEXT.
void CMDIFrameWnd::MDIPrev() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1); }
void CMDIFrameWnd::MDITile(int type) {
    ::SendMessage(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(type), 0);
}
void CMDIFrameWnd::MDICascade() { ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0); }

// Returns the menu that was attached before. Without a given window menu, the popup is looked up
// in the new frame menu, so that OnInitMenuPopup knows where to put the window list. A null frame
// menu leaves the current one attached.
CMenu* CMDIFrameWnd::MDISetMenu(CMenu* frameMenu, CMenu* windowMenu) {
    HMENU old = ::GetMenu(m_hWnd);
    if (frameMenu && frameMenu->m_hMenu != old) ::SetMenu(m_hWnd, frameMenu->m_hMenu);
    m_hWindowMenu =
        windowMenu ? windowMenu->m_hMenu : (frameMenu ? GetWindowMenuPopup(frameMenu->m_hMenu) : nullptr);
    return CMenu::FromHandle(old);
}

// Recognises the popup by the window commands it contains, not by its caption or position, so
// translated or rearranged menus work too. Only the first level of popups is searched; null when
// none has such a command.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU menu) {
    const int n = ::GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        HMENU sub = ::GetSubMenu(menu, i);
        if (!sub) continue;
        const int m = ::GetMenuItemCount(sub);
        for (int j = 0; j < m; ++j) {
            UINT id = ::GetMenuItemID(sub, j);
            if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_SPLIT) return sub;
        }
    }
    return nullptr;
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

// The child's table replaces the frame's rather than adding to it: keys found only in the frame's
// table do nothing while such a child is active.
HACCEL CMDIFrameWnd::GetDefaultAccelerator() {
    CMDIChildWnd* child = MDIGetActive();
    if (child && child->m_hAccelTable) return child->m_hAccelTable;
    return m_hAccelTable;
}

// The active child comes first, and through it its view, so the frame and application see only
// what those leave unhandled.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CMDIChildWnd* child = MDIGetActive();
    if (child && child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) { return CFrameWnd::OnCommand(wParam, lParam); }

// Calls the CWnd version, not that of CFrameWnd, so that the MDI keys are tested before any
// accelerator table can take them. Negative key states mean the key is down; with Alt held as
// well, the keys are not treated as MDI keys.
BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg) {
    if (CWnd::PreTranslateMessage(msg)) return TRUE;
    if (msg->message == WM_KEYDOWN && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
        // The MDI keys: Ctrl+F4 closes the active child, Ctrl+F6 goes to the next one.
        if (msg->wParam == VK_F4) {
            // Posted, so the child closes through its normal system command after this message is
            // finished, and can still ask about unsaved changes.
            if (CMDIChildWnd* child = MDIGetActive()) child->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
            return TRUE;
        }
        if (msg->wParam == VK_F6) {
            if (GetKeyState(VK_SHIFT) < 0)
                MDIPrev();
            else
                MDINext();
            return TRUE;
        }
    }
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        HACCEL accel = GetDefaultAccelerator();
        return accel && ::TranslateAccelerator(m_hWnd, accel, msg);
    }
    return FALSE;
}

// With a maximized child captioned "Score:2" and title "App", the text is "App - [Score:2]".
// Otherwise the document's title is combined as for an ordinary frame, and without a document only
// the frame's title remains.
void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    BOOL maximized = FALSE;
    CMDIChildWnd* child = MDIGetActive(&maximized);
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    if (addToTitle && child && doc) {
        if (maximized) {
            // The maximized child's caption joins the frame's.
            CString title;
            child->GetWindowText(title);
            SetTextIfChanged(this, m_strTitle + " - [" + title + "]");
        } else {
            UpdateFrameTitleForDocument(doc->GetTitle().c_str());
        }
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CMDIFrameWnd::RecalcLayout(BOOL notify) { CFrameWnd::RecalcLayout(notify); }

// Sorted by handle because the order of the children may change as windows are activated. The
// numbers in the menu and the commands they send must refer to the same windows.
std::vector<HWND> CMDIFrameWnd::ShownChildren() const {
    std::vector<HWND> kids;
    if (ly::WindowRecord* r = ly::Record(m_hWndMDIClient))
        for (HWND c : r->children)
            if (::IsWindowVisible(c)) kids.push_back(c);
    std::sort(kids.begin(), kids.end());
    return kids;
}

// The base class updates the ordinary items first. Then the old window list is removed and rebuilt
// each time the popup opens, so titles and the check mark are current.
void CMDIFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) {
    CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
    if (sysMenu || !popup || popup->m_hMenu != m_hWindowMenu) return;
    // The list of child windows at the end of the window menu.
    for (int i = static_cast<int>(popup->GetMenuItemCount()) - 1; i >= 0; --i) {
        UINT id = popup->GetMenuItemID(i);
        // Submenus report 0xFFFFFFFF, which also lies above the first child id, and must be kept.
        // Going backwards keeps the remaining positions valid while items are deleted.
        if (id >= AFX_IDM_FIRST_MDICHILD && id != 0xFFFFFFFF)
            popup->DeleteMenu(static_cast<UINT>(i), MF_BYPOSITION);
    }
    int last = static_cast<int>(popup->GetMenuItemCount()) - 1;
    // Removes the separator left by the previous list; otherwise one more would pile up at each
    // opening.
    if (last >= 0 && popup->GetMenuItemID(last) == 0)
        popup->DeleteMenu(static_cast<UINT>(last), MF_BYPOSITION);
    ly::WindowRecord* r = ly::Record(m_hWndMDIClient);
    const std::vector<HWND> kids = ShownChildren();
    if (!r || kids.empty()) return;
    popup->AppendMenu(MF_SEPARATOR);
    HWND active = r->mdiActive;
    // Stops at nine so that each entry has a single digit as its access key: the second window
    // "Score" becomes "&2 Score". Further windows are not listed.
    for (std::size_t i = 0; i < kids.size() && i < 9; ++i) {
        char title[260];
        ::GetWindowText(kids[i], title, sizeof title);
        CString text;
        text.Format("&%d %s", static_cast<int>(i + 1), title);
        popup->AppendMenu(MF_STRING | (kids[i] == active ? MF_CHECKED : 0), AFX_IDM_FIRST_MDICHILD + i,
                          text.c_str());
    }
}

void CMDIFrameWnd::OnDestroy() { CFrameWnd::OnDestroy(); }

void CMDIFrameWnd::OnSize(UINT type, int cx, int cy) { CFrameWnd::OnSize(type, cx, cy); }

// ---------------------------------------------------------------- CMDIChildWnd

IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

CMDIChildWnd::CMDIChildWnd() = default;

BOOL CMDIChildWnd::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect,
                          CMDIFrameWnd* parent, CCreateContext* context) {
    // Without a parent, the program's main window is tried, provided it is an MDI frame.
    if (!parent) parent = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!parent || !parent->m_hWndMDIClient) {
        // Deletes this object, as no window exists whose destruction would do so. The caller must
        // not use it after FALSE.
        PostNcDestroy();
        return FALSE;
    }
    // Gives the MDI client its current size first, since default placement of the child depends on
    // it.
    parent->RecalcLayout();
    m_strTitle = title ? title : "";
    const bool byDefault =
        rect.left == CW_USEDEFAULT && rect.top == CW_USEDEFAULT && rect.right == 0 && rect.bottom == 0;
    return CreateEx(WS_EX_MDICHILD, className, m_strTitle.c_str(), style | WS_CHILD,
                    byDefault ? CW_USEDEFAULT : rect.left, byDefault ? CW_USEDEFAULT : rect.top,
                    byDefault ? CW_USEDEFAULT : rect.right - rect.left,
                    byDefault ? CW_USEDEFAULT : rect.bottom - rect.top, parent->m_hWndMDIClient, nullptr,
                    context);
}

// The menu name and extended style are not used, as a child shows its menu in the MDI frame. A
// parent of another kind becomes null, and the main window is tried instead.
BOOL CMDIChildWnd::Create(LPCTSTR className, LPCTSTR title, DWORD style, const RECT& rect, CWnd* parent,
                          LPCTSTR, DWORD, CCreateContext* context) {
    return Create(className, title, style, rect, dynamic_cast<CMDIFrameWnd*>(parent), context);
}

BOOL CMDIChildWnd::LoadFrame(UINT idResource, DWORD style, CWnd* parent, CCreateContext* context) {
    m_nIDResource = idResource;
    CString text;
    AfxLoadString(idResource, text);
    CString title = text.substr(0, text.find('\n'));
    if (!Create(nullptr, title.c_str(), style, rectDefault, dynamic_cast<CMDIFrameWnd*>(parent), context))
        return FALSE;
    // Menu and accelerators come from the document template and are shared by its children, so
    // they are not stored as owned handles and the destructor leaves them alone.
    if (context && context->m_pNewDocTemplate)
        SetHandles(context->m_pNewDocTemplate->m_hMenuShared, context->m_pNewDocTemplate->m_hAccelTable);
    if (HICON icon = ::LoadIcon(ly::ProgramInstance(), MAKEINTRESOURCE(idResource))) SetIcon(icon, FALSE);
    return TRUE;
}

// The child's direct parent is the MDI client; the frame is one level further up.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    HWND client = ::GetParent(m_hWnd);
    return dynamic_cast<CMDIFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(client)));
}

// Goes through the MDI client so that it can update its own record of children and activate
// another. Without an MDI frame the window is destroyed directly.
void CMDIChildWnd::MDIDestroy() {
    if (CMDIFrameWnd* f = GetMDIFrame())
        ::SendMessage(f->m_hWndMDIClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
    else
        ::DestroyWindow(m_hWnd);
}

void CMDIChildWnd::MDIActivate() {
    if (CMDIFrameWnd* f = GetMDIFrame()) f->MDIActivate(this);
}
void CMDIChildWnd::MDIMaximize() {
    if (CMDIFrameWnd* f = GetMDIFrame()) f->MDIMaximize(this);
}
void CMDIChildWnd::MDIRestore() {
    if (CMDIFrameWnd* f = GetMDIFrame()) f->MDIRestore(this);
}

void CMDIChildWnd::SetHandles(HMENU menu, HACCEL accel) {
    m_hMenuShared = menu;
    m_hAccelTable = accel;
}

// The frame's pointer and handle are taken before MDIDestroy, because this object may be deleted
// by it; afterwards only these locals are used. Clearing FWS_ADDTOTITLE makes the title updates
// triggered on the way return at once, and the single call at the end sets the final text.
BOOL CMDIChildWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    CMDIFrameWnd* frame = GetMDIFrame();
    HWND hFrame = frame ? frame->m_hWnd : nullptr;
    // The frame's title does not change while the child goes.
    const LONG_PTR style = hFrame ? ::GetWindowLongPtr(hFrame, GWL_STYLE) : 0;
    if (hFrame) ::SetWindowLongPtr(hFrame, GWL_STYLE, style & ~static_cast<LONG_PTR>(FWS_ADDTOTITLE));
    MDIDestroy();
    if (hFrame && ::IsWindow(hFrame)) {
        ::SetWindowLongPtr(hFrame, GWL_STYLE, style);
        frame->OnUpdateFrameTitle(TRUE);
    }
    return TRUE;
}

void CMDIChildWnd::ActivateFrame(int cmdShow) {
    CMDIFrameWnd* frame = GetMDIFrame();
    if (cmdShow == -1) {
        BOOL maximized = FALSE;
        if (frame) frame->MDIGetActive(&maximized);
        DWORD style = GetStyle();
        // A new child takes over the maximized state of the currently active one, so opening a
        // window does not drop the others back to normal size.
        if (maximized || (style & WS_MAXIMIZE))
            cmdShow = SW_SHOWMAXIMIZED;
        else if (style & WS_MINIMIZE)
            cmdShow = SW_SHOWMINIMIZED;
        else if (!(style & WS_VISIBLE))
            cmdShow = SW_SHOW;
    }
    if (cmdShow != -1) ShowWindow(cmdShow);
    if (frame) frame->MDIActivate(this);
}

// The MDI frame is updated even when this child does not show its document. The child's own
// caption is the document title with ":2" added for window number 2, without the program's name;
// without a document it stays unchanged.
void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle) {
    if (CMDIFrameWnd* f = GetMDIFrame()) f->OnUpdateFrameTitle(addToTitle);
    if (!(GetStyle() & FWS_ADDTOTITLE)) return;
    CDocument* doc = GetActiveDocument();
    if (addToTitle && doc) {
        CString text = doc->GetTitle();
        if (m_nWindow > 0) text += ":" + std::to_string(m_nWindow);
        SetTextIfChanged(this, text);
    }
}

// Bypasses the accelerator step of CFrameWnd; the MDI frame translates keys, using this child's
// table through GetDefaultAccelerator.
BOOL CMDIChildWnd::PreTranslateMessage(MSG* msg) { return CWnd::PreTranslateMessage(msg); }

BOOL CMDIChildWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_MDIACTIVATE) {
        HWND deactivated = reinterpret_cast<HWND>(wParam);
        HWND activated = reinterpret_cast<HWND>(lParam);
        OnMDIActivate(activated == m_hWnd, CWnd::FromHandle(activated), CWnd::FromHandle(deactivated));
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_SETTEXT) {
        LRESULT r = 0;
        // The new text must be stored before the frame is updated, as the frame reads the child's
        // caption back to build its own.
        if (!CFrameWnd::OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
        if (result) *result = r;
        // The caption of the maximized active child shows in the MDI frame's.
        BOOL maximized = FALSE;
        CMDIFrameWnd* frame = GetMDIFrame();
        if (frame && frame->MDIGetActive(&maximized) == this && maximized) frame->OnUpdateFrameTitle(TRUE);
        return TRUE;
    }
    return CFrameWnd::OnWndMsg(message, wParam, lParam, result);
}

// Called for the child losing and for the child gaining activation. The losing one changes the
// menu only if no other child follows; otherwise the next child sets its own, and the menu bar
// does not switch twice.
void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activateWnd, CWnd*) {
    CMDIFrameWnd* frame = GetMDIFrame();
    CView* view = GetActiveView();
    if (!activate && view) view->OnActivateView(FALSE, view, view);
    if (frame) {
        if (activate) {
            // A child without a shared menu uses the frame's default one. The null window menu
            // below makes MDISetMenu search the popup itself.
            HMENU menu = m_hMenuShared ? m_hMenuShared : frame->m_hMenuDefault;
            frame->MDISetMenu(CMenu::FromHandle(menu), nullptr);
        } else if (!activateWnd) {
            frame->MDISetMenu(CMenu::FromHandle(frame->m_hMenuDefault), nullptr);
        }
    }
    if (activate && view && ::IsWindow(view->m_hWnd)) view->OnActivateView(TRUE, view, view);
    if (frame && ::IsWindow(frame->m_hWnd)) frame->OnUpdateFrameTitle(TRUE);
}

// A click inside an inactive child activates it, unless the base class answered that the click
// must not activate. The active child is skipped to avoid repeating its activation.
int CMDIChildWnd::OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message) {
    int result = CFrameWnd::OnMouseActivate(topParent, hitTest, message);
    if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame && frame->MDIGetActive() != this) MDIActivate();
    return result;
}

void CMDIChildWnd::OnSize(UINT type, int cx, int cy) {
    CFrameWnd::OnSize(type, cx, cy);
    // Maximizing and restoring arrive here as size changes, and the frame's title has a different
    // form for each.
    if (CMDIFrameWnd* f = GetMDIFrame()) f->OnUpdateFrameTitle(TRUE);
}
