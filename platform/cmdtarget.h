#pragma once
// Command targets and command routing.
//
// A WM_COMMAND without a control (a menu item, an accelerator, a posted command id) is routed
// by OnCmdMsg through the objects that may handle it: the active view, its document, the
// document's template, the frame, the main frame, the application (see CFrameWnd::OnCmdMsg).
// The first object with a handler for the id takes it. Before a menu opens, and while the
// program is idle, the same routing asks for the state of each menu item, tool-bar button and
// status pane with a CCmdUI (code CN_UPDATE_COMMAND_UI): the object with an update handler sets
// Enable / SetCheck / SetRadio / SetText.
//
// Handlers are plain functions registered per object, usually in its constructor
// (MapCommand, MapUpdateUI ...); a handler registered later wins over an earlier one, so a
// derived class overrides its base. A class may also override OnCmdMsg itself.
#include <functional>
#include <vector>

#include "platform/object.h"
#include "platform/wintypes.h"

class CCmdUI;
class CCmdTarget;
class CMenu;
class CWnd;
struct tagNMHDR;
using NMHDR = tagNMHDR;

// Codes of OnCmdMsg.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;

// Filled by OnCmdMsg when asked only whether a handler exists.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget = nullptr;
};

// Extra data of a routed WM_NOTIFY (code MAKELONG(notification, WM_NOTIFY)).
struct AFX_NOTIFY {
    LRESULT* pResult = nullptr;
    NMHDR* pNMHDR = nullptr;
};

// ---- framework command and window ids
constexpr UINT ID_SEPARATOR = 0;
constexpr UINT ID_FILE_NEW = 0xE100;
constexpr UINT ID_FILE_OPEN = 0xE101;
constexpr UINT ID_FILE_CLOSE = 0xE102;
constexpr UINT ID_FILE_SAVE = 0xE103;
constexpr UINT ID_FILE_SAVE_AS = 0xE104;
constexpr UINT ID_FILE_PAGE_SETUP = 0xE105;
constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;
constexpr UINT ID_FILE_PRINT = 0xE107;
constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108;
constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE109;
constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
constexpr UINT ID_FILE_MRU_FILE16 = 0xE11F;
constexpr UINT ID_EDIT_CLEAR = 0xE120;
constexpr UINT ID_EDIT_CLEAR_ALL = 0xE121;
constexpr UINT ID_EDIT_COPY = 0xE122;
constexpr UINT ID_EDIT_CUT = 0xE123;
constexpr UINT ID_EDIT_FIND = 0xE124;
constexpr UINT ID_EDIT_PASTE = 0xE125;
constexpr UINT ID_EDIT_PASTE_LINK = 0xE126;
constexpr UINT ID_EDIT_PASTE_SPECIAL = 0xE127;
constexpr UINT ID_EDIT_REPEAT = 0xE128;
constexpr UINT ID_EDIT_REPLACE = 0xE129;
constexpr UINT ID_EDIT_SELECT_ALL = 0xE12A;
constexpr UINT ID_EDIT_UNDO = 0xE12B;
constexpr UINT ID_EDIT_REDO = 0xE12C;
constexpr UINT ID_WINDOW_NEW = 0xE130;
constexpr UINT ID_WINDOW_ARRANGE = 0xE131;
constexpr UINT ID_WINDOW_CASCADE = 0xE132;
constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;
constexpr UINT ID_WINDOW_TILE_VERT = 0xE134;
constexpr UINT ID_WINDOW_SPLIT = 0xE135;
constexpr UINT ID_APP_ABOUT = 0xE140;
constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_HELP_INDEX = 0xE142;
constexpr UINT ID_NEXT_PANE = 0xE150;
constexpr UINT ID_PREV_PANE = 0xE151;
constexpr UINT ID_INDICATOR_EXT = 0xE700;
constexpr UINT ID_INDICATOR_CAPS = 0xE701;
constexpr UINT ID_INDICATOR_NUM = 0xE702;
constexpr UINT ID_INDICATOR_SCRL = 0xE703;
constexpr UINT ID_INDICATOR_OVR = 0xE704;
constexpr UINT ID_INDICATOR_REC = 0xE705;
constexpr UINT ID_VIEW_TOOLBAR = 0xE800;
constexpr UINT ID_VIEW_STATUS_BAR = 0xE801;
// print preview commands
constexpr UINT AFX_ID_PREVIEW_CLOSE = 0xE300;
constexpr UINT AFX_ID_PREVIEW_NUMPAGE = 0xE301;
constexpr UINT AFX_ID_PREVIEW_NEXT = 0xE302;
constexpr UINT AFX_ID_PREVIEW_PREV = 0xE303;
constexpr UINT AFX_ID_PREVIEW_PRINT = 0xE304;
constexpr UINT AFX_ID_PREVIEW_ZOOMIN = 0xE305;
constexpr UINT AFX_ID_PREVIEW_ZOOMOUT = 0xE306;
// window ids
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_PREVIEW_BAR = 0xE802;
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
constexpr UINT AFX_IDW_HSCROLL_FIRST = 0xEA00;
constexpr UINT AFX_IDW_VSCROLL_FIRST = 0xEA10;
constexpr UINT AFX_IDW_SIZE_BOX = 0xEA20;
constexpr UINT AFX_IDW_PANE_SAVE = 0xEA21;
constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Offers command NID with NCODE (CN_COMMAND, CN_UPDATE_COMMAND_UI with the CCmdUI in
    // PEXTRA, a control notification code, or MAKELONG(code, WM_NOTIFY) with an AFX_NOTIFY) to
    // this object's handlers. With PHANDLERINFO only tells whether a handler exists (and which
    // object holds it) without running it. TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The wait cursor for a long action (counted; see CWinApp::DoWaitCursor).
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    void MapCommand(UINT id, std::function<void()> handler);
    void MapCommandRange(UINT first, UINT last, std::function<void(UINT id)> handler);
    // A handler that answers whether it took the command; FALSE lets the routing go on.
    void MapCommandEx(UINT first, UINT last, std::function<BOOL(UINT id)> handler);
    void MapUpdateUI(UINT id, std::function<void(CCmdUI*)> handler);
    void MapUpdateUIRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);
    // A control's notification CODE (BN_CLICKED ...) from control ID.
    void MapControl(UINT code, UINT id, std::function<void()> handler);
    // A WM_NOTIFY notification CODE from control ID.
    void MapNotify(UINT code, UINT id, std::function<void(NMHDR*, LRESULT*)> handler);

private:
    struct Entry {
        UINT first;
        UINT last;
        int code;
        // Runs the handler; FALSE when it let the routing go on.
        std::function<BOOL(UINT id, void* extra)> run;
    };
    std::vector<Entry> handlers_;
};

// The state of one command's user-interface item (menu item, tool-bar button, status pane) while
// it is being updated.
class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;        // the item's menu (menu items)
    CMenu* m_pSubMenu = nullptr;     // the popup the item opens, when it opens one
    CMenu* m_pParentMenu = nullptr;  // for a popup's first item updated on its parent menu
    CWnd* m_pOther = nullptr;        // the window of the item (bar, control)
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;

    virtual void Enable(BOOL on = TRUE);
    // 0 unchecked, 1 checked, 2 indeterminate.
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(BOOL on = TRUE);
    virtual void SetText(LPCTSTR text);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Asks TARGET (through its routing) for the item's state. With DISABLE_IF_NO_HANDLER an item
    // whose update handler did not enable it is enabled exactly when some object handles the
    // command. TRUE when an update handler ran.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
};
