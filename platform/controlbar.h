#pragma once
// Control bars: bars docked along the edges of a frame or floating in a small frame of their
// own, the dock state kept in the profile, and the status bar.
//
// A frame that allows docking (CFrameWnd::EnableDocking) has a dock bar along each allowed
// edge; each holds its bars in rows, left to right (top to bottom for the side bars), each
// bar at its wanted offset or right after its left neighbour. A bar's size comes from
// CalcFixedLayout / CalcDynamicLayout. The user moves a bar by dragging its gripper: dropped
// over a dock area of an allowed side it docks there, elsewhere it floats.
#include <memory>
#include <vector>

#include "platform/frame.h"
#include "platform/wnd.h"

// ---- bar styles
constexpr DWORD CBRS_FLOATING = 0x0001;
constexpr DWORD CBRS_SIZE_FIXED = 0x0002;
constexpr DWORD CBRS_SIZE_DYNAMIC = 0x0004;
constexpr DWORD CBRS_HIDE_INPLACE = 0x0008;
constexpr DWORD CBRS_TOOLTIPS = 0x0010;
constexpr DWORD CBRS_FLYBY = 0x0020;
constexpr DWORD CBRS_FLOAT_MULTI = 0x0040;
constexpr DWORD CBRS_BORDER_3D = 0x0080;
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
constexpr DWORD CBRS_GRIPPER = 0x00400000;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_ORIENT_ANY = CBRS_ORIENT_HORZ | CBRS_ORIENT_VERT;
constexpr DWORD CBRS_NOALIGN = 0x0000;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;
constexpr DWORD CBRS_ALL = 0x0040FFFF;

// ---- CalcDynamicLayout modes
constexpr DWORD LM_STRETCH = 0x01;
constexpr DWORD LM_HORZ = 0x02;
constexpr DWORD LM_MRUWIDTH = 0x04;
constexpr DWORD LM_HORZDOCK = 0x08;
constexpr DWORD LM_VERTDOCK = 0x10;
constexpr DWORD LM_LENGTHY = 0x20;
constexpr DWORD LM_COMMIT = 0x40;

class CDockBar;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    CControlBar();
    ~CControlBar() override;

    // The bar's size when docked: across the whole dock side with STRETCH.
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
    // The bar's size for LM_ MODE (the default asks CalcFixedLayout).
    virtual CSize CalcDynamicLayout(int length, DWORD mode);
    // Brings the states of the bar's items up to date through TARGET's command routing.
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);
    // Draws the bar's contents (the base draws the borders and the gripper).
    virtual void DoPaint(CDC* dc);
    virtual void DrawBorders(CDC* dc, CRect& rect);
    virtual void DrawGripper(CDC* dc, const CRect& rect);
    virtual BOOL IsDockBar() const { return FALSE; }

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style);
    // The sides the bar may dock on (CBRS_ALIGN_ bits; 0: float only).
    void EnableDocking(DWORD dockStyle);
    CFrameWnd* GetDockingFrame() const;
    BOOL IsFloating() const;
    BOOL IsVisible() const;
    void SetBorders(int left = 0, int top = 0, int right = 0, int bottom = 0);
    // The inside of the bar, without borders and gripper.
    void CalcInsideRect(CRect& rect, BOOL horz) const;

    DWORD m_dwStyle = 0;
    DWORD m_dwDockStyle = 0;
    CFrameWnd* m_pDockSite = nullptr;
    CDockBar* m_pDockBar = nullptr;
    BOOL m_bAutoDelete = FALSE;
    int m_cxLeftBorder = 6;
    int m_cxRightBorder = 0;
    int m_cyTopBorder = 1;
    int m_cyBottomBorder = 1;
    int m_nMRUWidth = 32767;
    CPoint m_ptFloat{CW_USEDEFAULT, CW_USEDEFAULT};  // where it floated last (screen)

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    void PostNcDestroy() override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    virtual LRESULT OnSizeParent(AFX_SIZEPARENTPARAMS* layout);
    // Whether a press at POINT (client) grabs the bar for moving it.
    virtual BOOL HitGripper(CPoint point) const;

    bool dragging_ = false;
    CPoint dragStart_;
    friend class CFrameWnd;
    friend class CDockBar;
};

// One edge of a frame (or the inside of a floating bar's frame) holding docked bars in rows.
class CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
public:
    explicit CDockBar(BOOL floating = FALSE);
    BOOL IsDockBar() const override { return TRUE; }
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    // Puts BAR in, in the row under RECT's top (left for side bars) at RECT's offset, or in a
    // new last row; null RECT: a new last row.
    void DockControlBar(CControlBar* bar, LPCRECT rect = nullptr);
    void RemoveControlBar(CControlBar* bar);
    int GetDockedCount() const;
    BOOL IsHorz() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0; }

    // Rows of bars; each bar keeps its wanted offset along the row.
    struct Slot {
        CControlBar* bar;
        int offset;
    };
    std::vector<std::vector<Slot>> m_rows;
    BOOL m_bFloating;

protected:
    LRESULT OnSizeParent(AFX_SIZEPARENTPARAMS* layout) override;
    void DoPaint(CDC* dc) override;
    BOOL HitGripper(CPoint) const override { return FALSE; }
    void LayoutRows(const CRect& area);
    friend class CFrameWnd;
};

// The saved placement of one bar.
struct CControlBarInfo {
    UINT m_nBarID = 0;
    BOOL m_bVisible = TRUE;
    BOOL m_bFloating = FALSE;
    BOOL m_bHorz = TRUE;
    BOOL m_bDockBar = FALSE;
    CPoint m_pointPos{-1, -1};  // floating: screen position; docked: offset in its row
    int m_nMRUWidth = 32767;
    UINT m_uDockBarID = 0;  // the dock bar holding it
    int m_nRow = 0;
    CControlBar* m_pBar = nullptr;
};

// The placement of every bar of a frame, saved in and loaded from the profile.
class CDockState : public CObject {
public:
    CDockState() = default;
    ~CDockState() override { Clear(); }
    CDockState(const CDockState&) = delete;
    CDockState& operator=(const CDockState&) = delete;

    std::vector<CControlBarInfo*> m_arrBarInfo;  // owned
    // Sections "<name>-Summary" (key "Bars") and "<name>-Bar<n>" with the fields of each bar.
    void SaveState(LPCTSTR profileName) const;
    BOOL LoadState(LPCTSTR profileName);
    void Clear();
    void CopyFrom(const CDockState& other);
};

// ---- status bar
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_OWNERDRAW = 0x1000;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;
constexpr DWORD SBARS_SIZEGRIP = 0x0100;
constexpr DWORD SBT_TOOLTIPS = 0x0800;
constexpr UINT SB_SETTEXT = WM_USER + 1;
constexpr UINT SB_GETTEXT = WM_USER + 2;
constexpr UINT SB_GETTEXTLENGTH = WM_USER + 3;
constexpr UINT SB_GETRECT = WM_USER + 10;
constexpr UINT SB_SETMINHEIGHT = WM_USER + 8;
constexpr UINT SB_SETICON = WM_USER + 15;
constexpr UINT SB_SETTIPTEXT = WM_USER + 17;
constexpr UINT SB_GETTIPTEXT = WM_USER + 18;
constexpr UINT SB_GETICON = WM_USER + 20;

// The status bar's own window as the common control: icons, tips and minimum height by pane.
class CStatusBarCtrl : public CWnd {
public:
    BOOL SetIcon(int pane, HICON icon);
    HICON GetIcon(int pane) const;
    void SetTipText(int pane, LPCTSTR text);
    CString GetTipText(int pane) const;
    void SetMinHeight(int height);
    BOOL GetRect(int pane, LPRECT rect) const;
    BOOL SetText(LPCTSTR text, int pane, int type);
    CString GetText(int pane) const;
};

class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
public:
    CStatusBar();
    ~CStatusBar() override;

    using CWnd::Create;
    using CWnd::CreateEx;
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT id = AFX_IDW_STATUS_BAR);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                  UINT id = AFX_IDW_STATUS_BAR);
    // One pane per id; each pane is as wide as its id's string (ID_SEPARATOR: the stretching
    // message pane). FALSE when a string is missing.
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(panes_.size()); }
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    void GetItemRect(int index, LPRECT rect) const;
    CString GetPaneText(int index) const;
    void GetPaneText(int index, CString& text) const { text = GetPaneText(index); }
    BOOL SetPaneText(int index, LPCTSTR text, BOOL update = TRUE);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, UINT style);
    CStatusBarCtrl& GetStatusBarCtrl() const;
    // Owner-drawn panes (SBPS_OWNERDRAW).
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    void DoPaint(CDC* dc) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    struct Pane {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        CString text;
        HICON icon = nullptr;
        CString tip;
    };
    std::vector<Pane> panes_;
    int minHeight_ = 0;
    CFont font_;
    mutable CStatusBarCtrl ctrl_;
    BOOL HitGripper(CPoint) const override { return FALSE; }
    void OnSize(UINT type, int cx, int cy) override;
    std::vector<CRect> PaneRects() const;
    int TextWidth(const CString& text) const;
};
