// Control bars, dock bars, floating bars and the dock state.
#include "platform/controlbar.h"

#include <algorithm>

#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/profile.h"
#include "platform/window_private.h"

namespace {

constexpr int kCaption = 16;   // caption strip of a floating bar's frame
// A dock side with no visible bar has a thickness of 0, so DockTarget could not hit its window; it
// tests a strip this thick along the client edge instead.
constexpr int kDockZone = 20;  // thickness of an empty dock side that takes a dropped bar

// Docked sizes come from here in both CDockBar::CalcFixedLayout and LayoutRows, so the room
// reserved for a row and the places given in it agree. A bar with CBRS_SIZE_DYNAMIC is asked
// through CalcDynamicLayout, with -1 because no particular length is imposed; another bar gives
// its fixed, unstretched size.
CSize BarSize(CControlBar* bar, bool horz) {
    if (bar->m_dwStyle & CBRS_SIZE_DYNAMIC)
        return bar->CalcDynamicLayout(-1, horz ? (LM_HORZ | LM_HORZDOCK) : LM_VERTDOCK);
    return bar->CalcFixedLayout(FALSE, horz ? TRUE : FALSE);
}

// Tests the window's own WS_VISIBLE bit, not whether the user can see it: a bar inside a hidden
// parent still counts, so layout works before the frame is shown. Null and windowless objects give
// false.
bool Visible(const CWnd* w) { return w && w->m_hWnd && (w->GetStyle() & WS_VISIBLE); }

// The small frame of a floating bar: a caption strip to move it by (and a close box), then
// a dock bar holding the bar.
class MiniDockFrame : public CWnd {
public:
    // The dock bar is a member and dies with this object, so it must not be given m_bAutoDelete,
    // unlike the heap-allocated dock bars of CFrameWnd::EnableDocking. TRUE marks it as floating,
    // which MiniFrameOf and IsFloating rely on.
    MiniDockFrame(CFrameWnd* frame, CControlBar* bar) : frame_(frame), bar_(bar), dockBar_(TRUE) {}

    // The extra 2 is one border pixel on both sides. A bar wanting 100 x 26 gets a window of 102 x
    // 44 (26 + 16 + 2), with the dock bar at (0, 16) sized 100 x 26. The minimum of 40 leaves room
    // for the close box beside some title. The bar itself is not moved in here; FloatControlBar
    // does that next.
    BOOL Create(CPoint point) {
        CString title;
        bar_->GetWindowText(title);
        CSize inner = bar_->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
        const int w = std::max<LONG>(40, inner.cx) + 2;
        const int h = std::max<LONG>(4, inner.cy) + kCaption + 2;
        if (!CreateEx(WS_EX_TOOLWINDOW, "LyWnd", title.c_str(), WS_POPUP | WS_BORDER, point.x, point.y, w, h,
                      frame_->m_hWnd, nullptr))
            return FALSE;
        dockBar_.m_dwStyle = CBRS_ALIGN_TOP;
        // Set before the window exists: WM_CREATE in CControlBar::OnWndMsg registers a bar only
        // when it has no dock site yet. This keeps the inner dock bar out of the frame's list, so
        // GetControlBar does not find it.
        dockBar_.m_pDockSite = frame_;
        if (!dockBar_.CreateEx(0, "LyWnd", nullptr, WS_CHILD | WS_VISIBLE, 0, kCaption, w - 2,
                               h - kCaption - 2, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(AFX_IDW_DOCKBAR_FLOAT))))
            return FALSE;
        return TRUE;
    }
    CDockBar& DockBar() { return dockBar_; }

    // Sizes the frame, the dock bar and the bar again from what the bar wants now. This has to be
    // done here because CDockBar::OnSizeParent ignores floating dock bars, so no frame layout
    // reaches them. The bar must already have been moved into dockBar_, since it is placed at that
    // window's origin.
    void Fit() {
        CSize inner = bar_->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH);
        CRect border;
        GetWindowRect(&border);
        CRect client;
        GetClientRect(&client);
        // The border is measured as window size minus client size, so the result stays right
        // whatever border the window has.
        const int extraW = border.Width() - client.Width();
        const int extraH = border.Height() - client.Height();
        const int w = std::max<LONG>(40, inner.cx);
        const int h = std::max<LONG>(4, inner.cy);
        SetWindowPos(nullptr, 0, 0, w + extraW, h + kCaption + extraH,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        dockBar_.MoveWindow(0, kCaption, w, h);
        ::MoveWindow(bar_->m_hWnd, 0, 0, w, h, TRUE);
    }

protected:
    // The object is created with new in FloatControlBar and ends with its window. A pointer to it
    // is dangling once DestroyWindow returns.
    void PostNcDestroy() override { delete this; }
    void OnPaint() override {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        CRect cap(0, 0, rc.right, kCaption);
        dc.FillSolidRect(&cap, GetSysColor(COLOR_ACTIVECAPTION));
        CString title;
        GetWindowText(title);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(COLOR_CAPTIONTEXT));
        CFont font;
        font.CreatePointFont(75, "MS Shell Dlg");
        CFont* old = dc.SelectObject(&font);
        CRect text = cap;
        // Keeps the title clear of the close box: in a client area 100 wide the text runs from 3
        // to 82 and the box from 84 to 100.
        text.DeflateRect(3, 0, kCaption + 2, 0);
        dc.DrawText(title, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        CRect box = CloseBox();
        dc.DrawText("x", 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The local font is destroyed before the device context, so it must be deselected first.
        dc.SelectObject(old);
    }
    BOOL OnEraseBkgnd(CDC* dc) override {
        CRect rc;
        GetClientRect(&rc);
        dc->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
        return TRUE;
    }
    void OnLButtonDown(UINT, CPoint point) override {
        if (point.y >= kCaption) return;
        // Closing goes through the frame, which hides the bar together with this window and keeps
        // both for showing again.
        if (CloseBox().PtInRect(point)) {
            frame_->ShowControlBar(bar_, FALSE, FALSE);
            return;
        }
        SetCapture();
        dragging_ = true;
        // The drag is tracked in screen coordinates, because client coordinates shift along with
        // the window while it moves.
        ClientToScreen(&point);
        last_ = point;
    }
    void OnMouseMove(UINT, CPoint point) override {
        if (!dragging_) return;
        ClientToScreen(&point);
        CRect rc;
        GetWindowRect(&rc);
        // Moves by the distance since the last event: from (200, 100) to (207, 96) the window goes
        // 7 right and 4 up.
        SetWindowPos(nullptr, rc.left + point.x - last_.x, rc.top + point.y - last_.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        last_ = point;
    }
    void OnLButtonUp(UINT, CPoint point) override;
    // Hides instead of destroying: the bar's window is a descendant of this one and would be
    // destroyed with it.
    void OnClose() override { frame_->ShowControlBar(bar_, FALSE, FALSE); }

private:
    // Shared by painting and hit testing, so the visible "x" and the clickable square stay the
    // same area.
    CRect CloseBox() const {
        CRect rc;
        GetClientRect(&rc);
        return CRect(rc.right - kCaption, 0, rc.right, kCaption);
    }
    CFrameWnd* frame_;
    CControlBar* bar_;
    CDockBar dockBar_;
    bool dragging_ = false;
    CPoint last_;
};

// Finds the frame through the bar's current dock bar, so it gives null for a docked bar. Code that
// moves a bar elsewhere must call this before the move, because changing m_pDockBar loses the way
// to the old frame.
MiniDockFrame* MiniFrameOf(CControlBar* bar) {
    if (!bar->m_pDockBar || !bar->m_pDockBar->m_bFloating) return nullptr;
    return dynamic_cast<MiniDockFrame*>(CWnd::FromHandlePermanent(::GetParent(bar->m_pDockBar->m_hWnd)));
}

// The dock bar of FRAME that a bar dropped at the screen POINT would dock on, or null.
CDockBar* DockTarget(CFrameWnd* frame, CControlBar* bar, POINT point) {
    CRect client;
    frame->GetClientRect(&client);
    // POINT and the window rectangles below are in screen coordinates, so the client area has to
    // be as well.
    frame->ClientToScreen(&client);
    for (UINT id :
         {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT}) {
        auto* dock = dynamic_cast<CDockBar*>(frame->GetControlBar(id));
        // The side must be allowed by the bar's EnableDocking and be the one this dock bar stands
        // on; both are CBRS_ALIGN bits, so one AND tests it.
        if (!dock || !(bar->m_dwDockStyle & dock->m_dwStyle & CBRS_ALIGN_ANY)) continue;
        CRect zone;
        dock->GetWindowRect(&zone);
        // A side thinner than kDockZone is replaced by a strip of the client edge. The strips
        // overlap at the corners and the first match wins: with empty top and left sides, a drop 5
        // pixels right of and below the client corner docks at the top.
        if (id == AFX_IDW_DOCKBAR_TOP && zone.Height() < kDockZone)
            zone = CRect(client.left, client.top, client.right, client.top + kDockZone);
        if (id == AFX_IDW_DOCKBAR_BOTTOM && zone.Height() < kDockZone)
            zone = CRect(client.left, client.bottom - kDockZone, client.right, client.bottom);
        if (id == AFX_IDW_DOCKBAR_LEFT && zone.Width() < kDockZone)
            zone = CRect(client.left, client.top, client.left + kDockZone, client.bottom);
        if (id == AFX_IDW_DOCKBAR_RIGHT && zone.Width() < kDockZone)
            zone = CRect(client.right - kDockZone, client.top, client.right, client.bottom);
        if (zone.PtInRect(point)) return dock;
    }
    return nullptr;
}

void MiniDockFrame::OnLButtonUp(UINT, CPoint point) {
    if (!dragging_) return;
    dragging_ = false;
    ReleaseCapture();
    ClientToScreen(&point);
    if (CDockBar* dock = DockTarget(frame_, bar_, point)) {
        CRect rc;
        bar_->GetWindowRect(&rc);
        // Puts the rectangle's top left corner at the drop point; CDockBar::DockControlBar reads
        // just that corner.
        rc.OffsetRect(point.x - rc.left, point.y - rc.top);
        // Docking destroys this floating frame, and PostNcDestroy deletes the object, so no member
        // may be touched after this call.
        frame_->DockControlBar(bar_, dock, &rc);
    }
}

}  // namespace

// ---------------------------------------------------------------- CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

CControlBar::CControlBar() = default;

// Takes the bar out of the dock bar's rows and the frame's list, which hold plain pointers and
// would otherwise dangle. After a normal window destruction OnDestroy has already cleared both
// members and nothing is left to do.
CControlBar::~CControlBar() {
    if (m_pDockBar && m_pDockBar != this) m_pDockBar->RemoveControlBar(this);
    if (m_pDockSite) {
        auto& list = m_pDockSite->m_listControlBars;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

BOOL CControlBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_CREATE: {
            BOOL handled = CWnd::OnWndMsg(message, wParam, lParam, result);
            // A result of -1 refuses the creation, so the bar must not be entered in the frame's
            // list.
            if (result && *result == -1) return handled;
            // Registration happens once, at creation, with a parent that is a CFrameWnd. Later
            // moves between dock bars and floating frames change the parent window but leave the
            // dock site and the list entry alone.
            if (!m_pDockSite) {
                m_pDockSite = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
                if (m_pDockSite) m_pDockSite->m_listControlBars.push_back(this);
            }
            return handled;
        }
        case WM_SIZEPARENT:
            // LPARAM points to the layout's shared rectangle: a bar takes its strip from it and
            // leaves the rest to the bars asked after it.
            if (result) *result = OnSizeParent(reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam));
            return TRUE;
        case WM_IDLEUPDATECMDUI:
            if (Visible(this)) {
                // A floating bar still has its commands updated by the frame it belongs to, not by
                // the small frame around it.
                CFrameWnd* target = m_pDockSite ? m_pDockSite : GetParentFrame();
                if (target) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
            }
            if (result) *result = 0;
            return TRUE;
        default:
            return CWnd::OnWndMsg(message, wParam, lParam, result);
    }
}

void CControlBar::OnDestroy() {
    // Both links are cut while the window is being destroyed, so a layout or command update that
    // follows does not meet a dead window, and the destructor does not repeat the work.
    if (m_pDockBar && m_pDockBar != this) m_pDockBar->RemoveControlBar(this);
    m_pDockBar = nullptr;
    if (m_pDockSite) {
        auto& list = m_pDockSite->m_listControlBars;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        m_pDockSite = nullptr;
    }
    CWnd::OnDestroy();
}

void CControlBar::PostNcDestroy() {
    // With m_bAutoDelete set the object must have been created with new; nobody may use it once
    // its window is gone.
    if (m_bAutoDelete) delete this;
}

void CControlBar::OnPaint() {
    CPaintDC dc(this);
    DoPaint(&dc);
}

BOOL CControlBar::OnEraseBkgnd(CDC* dc) {
    CRect rc;
    GetClientRect(&rc);
    dc->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void CControlBar::DoPaint(CDC* dc) {
    CRect rc;
    GetClientRect(&rc);
    DrawBorders(dc, rc);
    DrawGripper(dc, rc);
}

// Shrinks RECT by what it draws, so DoPaint hands DrawGripper the area inside the borders. The
// widths (2 at the top, 1 on the other sides) must match CalcInsideRect, or contents would overlap
// the lines.
void CControlBar::DrawBorders(CDC* dc, CRect& rect) {
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    if (m_dwStyle & CBRS_BORDER_TOP) {
        dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, shadow);
        dc->FillSolidRect(rect.left, rect.top + 1, rect.Width(), 1, light);
        rect.top += 2;
    }
    if (m_dwStyle & CBRS_BORDER_BOTTOM) {
        dc->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, shadow);
        rect.bottom -= 1;
    }
    if (m_dwStyle & CBRS_BORDER_LEFT) {
        dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), light);
        rect.left += 1;
    }
    if (m_dwStyle & CBRS_BORDER_RIGHT) {
        dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), shadow);
        rect.right -= 1;
    }
}

void CControlBar::DrawGripper(CDC* dc, const CRect& rect) {
    // A floating bar is moved by its frame's caption and needs no gripper. HitGripper makes the
    // same test.
    if (!(m_dwStyle & CBRS_GRIPPER) || IsFloating()) return;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    if (m_dwStyle & CBRS_ORIENT_HORZ) {
        dc->FillSolidRect(rect.left + 2, rect.top + 2, 1, rect.Height() - 4, light);
        dc->FillSolidRect(rect.left + 3, rect.top + 2, 1, rect.Height() - 4, shadow);
    } else {
        dc->FillSolidRect(rect.left + 2, rect.top + 2, rect.Width() - 4, 1, light);
        dc->FillSolidRect(rect.left + 2, rect.top + 3, rect.Width() - 4, 1, shadow);
    }
}

// INSIDE starts empty, so moving its edges inwards makes its width and height negative, and
// subtracting them adds the borders. For a horizontal bar with CBRS_BORDER_TOP, a top border of 3
// and a bottom border of 1, top becomes 5 and bottom -1; the height is -6 and cy becomes 6. The
// base class counts no contents, and 32767 stands for "as long as there is room".
CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    CSize size((stretch && horz) ? 32767 : 0, (stretch && !horz) ? 32767 : 0);
    CRect inside;
    CalcInsideRect(inside, horz);
    size.cx -= inside.Width();
    size.cy -= inside.Height();
    return size;
}

// The base class ignores the requested length and maps the mode flags to a fixed layout; a bar
// that can wrap has to override this.
CSize CControlBar::CalcDynamicLayout(int, DWORD mode) {
    return CalcFixedLayout((mode & LM_STRETCH) ? TRUE : FALSE, (mode & LM_HORZ) ? TRUE : FALSE);
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// Only repaints. A style change that alters borders or alignment affects the layout at the frame's
// next RecalcLayout.
void CControlBar::SetBarStyle(DWORD style) {
    if (m_dwStyle == style) return;
    m_dwStyle = style;
    if (m_hWnd) Invalidate();
}

// Keeps just the side bits, which DockTarget and the automatic choice in CFrameWnd::DockControlBar
// compare with a dock bar's side. With 0 neither of them finds a side for the bar; docking by an
// explicit dock bar ID does not check it.
void CControlBar::EnableDocking(DWORD dockStyle) { m_dwDockStyle = dockStyle & CBRS_ALIGN_ANY; }

CFrameWnd* CControlBar::GetDockingFrame() const { return m_pDockSite; }

BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

BOOL CControlBar::IsVisible() const {
    if (!Visible(this)) return FALSE;
    // The small frame can be hidden while the bar keeps its own visible bit, so the top-level
    // window decides here.
    if (IsFloating()) return ::IsWindowVisible(::GetAncestorTopLevel(m_hWnd));
    return TRUE;
}

void CControlBar::SetBorders(int left, int top, int right, int bottom) {
    m_cxLeftBorder = left;
    m_cyTopBorder = top;
    m_cxRightBorder = right;
    m_cyBottomBorder = bottom;
}

// The drawn edge lines stay on their real sides, but the border members turn with the bar: the
// left border becomes the top one. With left 6 and top 2, a horizontal bar is inset 6 at the left
// and 2 at the top, a vertical one 2 at the left and 6 at the top. The space for the gripper thus
// stays at the leading end.
void CControlBar::CalcInsideRect(CRect& rect, BOOL horz) const {
    if (m_dwStyle & CBRS_BORDER_LEFT) rect.left += 1;
    if (m_dwStyle & CBRS_BORDER_TOP) rect.top += 2;
    if (m_dwStyle & CBRS_BORDER_RIGHT) rect.right -= 1;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) rect.bottom -= 1;
    if (horz) {
        rect.left += m_cxLeftBorder;
        rect.right -= m_cxRightBorder;
        rect.top += m_cyTopBorder;
        rect.bottom -= m_cyBottomBorder;
    } else {
        rect.left += m_cyTopBorder;
        rect.right -= m_cyBottomBorder;
        rect.top += m_cxLeftBorder;
        rect.bottom -= m_cxRightBorder;
    }
}

namespace {
// The place of a bar of SIZE aligned to ALIGN's side of the free rectangle R, taken from R.
CRect TakeBarPlace(RECT& r, DWORD align, CSize size) {
    // Only the thickness of SIZE matters; the place spans the whole free side. It is limited to
    // what is left, so R does not turn inside out. From (0, 0, 300, 200) a top bar 30 high gets
    // (0, 0, 300, 30) and R starts at 30; with just 20 left it would get 20.
    if (align & CBRS_ORIENT_HORZ) {
        const int h = std::min<LONG>(size.cy, r.bottom - r.top);
        if (align & CBRS_ALIGN_TOP) {
            r.top += h;
            return CRect(r.left, r.top - h, r.right, r.top);
        }
        r.bottom -= h;
        return CRect(r.left, r.bottom, r.right, r.bottom + h);
    }
    const int w = std::min<LONG>(size.cx, r.right - r.left);
    if (align & CBRS_ALIGN_LEFT) {
        r.left += w;
        return CRect(r.left - w, r.top, r.left, r.bottom);
    }
    r.right -= w;
    return CRect(r.right, r.top, r.right + w, r.bottom);
}
}  // namespace

LRESULT CControlBar::OnSizeParent(AFX_SIZEPARENTPARAMS* layout) {
    // A hidden bar takes no strip, so the space goes to the bars after it and to the view.
    if (!layout || !Visible(this)) return 0;
    const DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    if (!align) return 0;
    const bool horz = (align & CBRS_ORIENT_HORZ) != 0;
    CSize size = CalcFixedLayout(layout->bStretch, horz ? TRUE : FALSE);
    const CRect place = TakeBarPlace(layout->rect, align, size);
    MoveWindow(&place);
    return 0;
}

BOOL CControlBar::HitGripper(CPoint point) const {
    if (!(m_dwStyle & CBRS_GRIPPER) || !m_pDockBar || IsFloating()) return FALSE;
    // m_cxLeftBorder serves both directions because CalcInsideRect makes it the top border of a
    // vertical bar. With a border of 6 the first 8 pixels count as the gripper.
    return (m_dwStyle & CBRS_ORIENT_HORZ) ? point.x < m_cxLeftBorder + 2 : point.y < m_cxLeftBorder + 2;
}

void CControlBar::OnLButtonDown(UINT flags, CPoint point) {
    if (!HitGripper(point) || !m_pDockSite) {
        CWnd::OnLButtonDown(flags, point);
        return;
    }
    SetCapture();
    dragging_ = true;
    ClientToScreen(&point);
    dragStart_ = point;
}

void CControlBar::OnMouseMove(UINT flags, CPoint point) {
    // The bar stays put during a drag; where it goes is decided when the button is released.
    if (!dragging_) CWnd::OnMouseMove(flags, point);
}

void CControlBar::OnLButtonUp(UINT flags, CPoint point) {
    if (!dragging_) {
        CWnd::OnLButtonUp(flags, point);
        return;
    }
    dragging_ = false;
    ReleaseCapture();
    ClientToScreen(&point);
    // Less than 4 pixels in both directions is a click and leaves the bar alone: (3, 3) does
    // nothing, (4, 0) is a drag.
    if (std::abs(point.x - dragStart_.x) < 4 && std::abs(point.y - dragStart_.y) < 4) return;
    CFrameWnd* frame = m_pDockSite;
    if (CDockBar* dock = DockTarget(frame, this, point)) {
        CRect rc;
        GetWindowRect(&rc);
        rc.OffsetRect(point.x - rc.left, point.y - rc.top);
        frame->DockControlBar(this, dock, &rc);
    } else {
        // A drop outside the dock zones floats the bar, with its frame's top left corner at the
        // pointer.
        frame->FloatControlBar(this, point,
                               (m_dwStyle & CBRS_ORIENT_HORZ) ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
    }
}

// ---------------------------------------------------------------- CDockBar

IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

CDockBar::CDockBar(BOOL floating) : m_bFloating(floating) {
    // Rows begin right at the edge: neither CalcFixedLayout nor LayoutRows below adds borders.
    m_cxLeftBorder = m_cxRightBorder = m_cyTopBorder = m_cyBottomBorder = 0;
}

// Thickness is the sum of the rows' thickest bars and length that of the longest row; hidden bars
// count for nothing, so a side without visible bars shrinks to 0. For bars 100 wide at offset 0
// and 80 wide at offset 150, the row length is max(100, 150) + 80 = 230.
CSize CDockBar::CalcFixedLayout(BOOL stretch, BOOL horz) {
    int thickness = 0;
    int length = 0;
    for (const auto& row : m_rows) {
        int rowThickness = 0;
        int rowLength = 0;
        for (const Slot& s : row) {
            if (!Visible(s.bar)) continue;
            CSize sz = BarSize(s.bar, horz != FALSE);
            rowThickness = std::max<int>(rowThickness, horz ? sz.cy : sz.cx);
            rowLength = std::max(rowLength, s.offset) + (horz ? sz.cx : sz.cy);
        }
        thickness += rowThickness;
        length = std::max(length, rowLength);
    }
    if (stretch) length = 32767;
    return horz ? CSize(length, thickness) : CSize(thickness, length);
}

// Places the bars in the dock bar's client coordinates. The stored offsets are wishes and stay
// unchanged, so a bar pushed aside in a narrow frame returns to its place when the frame widens.
void CDockBar::LayoutRows(const CRect& area) {
    const bool horz = IsHorz() || m_bFloating;
    int across = 0;
    for (const auto& row : m_rows) {
        int rowThickness = 0;
        int along = 0;
        for (const Slot& s : row) {
            if (!Visible(s.bar)) continue;
            CSize sz = BarSize(s.bar, horz);
            const int len = horz ? sz.cx : sz.cy;
            const int room = horz ? area.Width() : area.Height();
            // A bar starts at its offset or right behind the one before it, and is pulled back
            // when it would pass the end. With room 300, length 80 and offset 250 it moves to 220;
            // if the previous bar ends at 260 it stays at 260 and runs over the edge rather than
            // overlap.
            int pos = std::max(along, s.offset);
            if (pos + len > room) pos = std::max(along, room - len);
            if (horz)
                ::MoveWindow(s.bar->m_hWnd, pos, across, sz.cx, sz.cy, TRUE);
            else
                ::MoveWindow(s.bar->m_hWnd, across, pos, sz.cx, sz.cy, TRUE);
            along = pos + len;
            rowThickness = std::max<int>(rowThickness, horz ? sz.cy : sz.cx);
        }
        across += rowThickness;
    }
}

LRESULT CDockBar::OnSizeParent(AFX_SIZEPARENTPARAMS* layout) {
    // A floating dock bar belongs to its small frame, where Fit sets the size, and must not take
    // room.
    if (!layout || m_bFloating) return 0;
    const bool horz = IsHorz();
    CSize size = CalcFixedLayout(TRUE, horz ? TRUE : FALSE);
    const CRect place = TakeBarPlace(layout->rect, m_dwStyle & CBRS_ALIGN_ANY, size);
    MoveWindow(&place);
    // Uses the size just granted, which may be smaller than the one asked for.
    LayoutRows(CRect(0, 0, place.Width(), place.Height()));
    return 0;
}

// The erased background is enough here; the docked bars draw their own borders and grippers.
void CDockBar::DoPaint(CDC*) {}

// Hidden bars are counted too, since they keep their slots.
int CDockBar::GetDockedCount() const {
    int n = 0;
    for (const auto& row : m_rows) n += static_cast<int>(row.size());
    return n;
}

// Gives BAR a slot, a parent window and an alignment but lays nothing out: the caller follows with
// RecalcLayout, or Fit for a floating bar. RECT is in screen coordinates; without it the bar gets
// a new last row at offset 0.
void CDockBar::DockControlBar(CControlBar* bar, LPCRECT rect) {
    if (!bar) return;
    // Comes before the search for a row, because it can drop an emptied row of this same dock bar
    // and shift the indexes behind it.
    if (bar->m_pDockBar) bar->m_pDockBar->RemoveControlBar(bar);
    const bool horz = IsHorz() || m_bFloating;
    int row = static_cast<int>(m_rows.size());
    int offset = 0;
    if (rect) {
        CPoint at(rect->left, rect->top);
        ScreenToClient(&at);
        offset = std::max<LONG>(0, horz ? at.x : at.y);
        const int key = horz ? at.y : at.x;
        // The row whose band holds KEY; before the first row when KEY lies above it.
        int band = 0;
        row = static_cast<int>(m_rows.size());
        // -1 asks for a new first row. With no rows yet it is not needed, as the new row is the
        // first one anyway.
        if (key < 0 && !m_rows.empty()) row = -1;
        for (int i = 0; i < static_cast<int>(m_rows.size()) && row != -1; ++i) {
            int thickness = 0;
            for (const Slot& s : m_rows[static_cast<size_t>(i)])
                if (Visible(s.bar)) {
                    CSize sz = BarSize(s.bar, horz);
                    thickness = std::max<int>(thickness, horz ? sz.cy : sz.cx);
                }
            // Rows 26 and 30 thick cover 0 to 25 and 26 to 55: a key of 10 joins row 0 and 40
            // joins row 1, while 60 matches none and leaves ROW at the count, which appends a row.
            // A row of hidden bars has no thickness and is treated as one pixel thick so it can
            // match.
            if (key >= band && key < band + std::max(thickness, 1)) {
                row = i;
                break;
            }
            band += thickness;
        }
    }
    if (row < 0) {
        m_rows.insert(m_rows.begin(), std::vector<Slot>());
        row = 0;
    }
    if (row >= static_cast<int>(m_rows.size())) m_rows.emplace_back();
    auto& rowSlots = m_rows[static_cast<size_t>(row)];
    // Keeps the row sorted by offset, as LayoutRows places bars in slot order; at an equal offset
    // the new bar goes behind the older one.
    auto it =
        std::find_if(rowSlots.begin(), rowSlots.end(), [&](const Slot& s) { return s.offset > offset; });
    rowSlots.insert(it, Slot{bar, offset});
    ::SetParent(bar->m_hWnd, m_hWnd);
    bar->m_pDockBar = this;
    DWORD align = m_bFloating ? CBRS_ALIGN_TOP : (m_dwStyle & CBRS_ALIGN_ANY);
    // The bar takes over the side of its dock bar, which decides the direction its borders,
    // gripper and size are worked out in. A floating one counts as aligned to the top.
    bar->m_dwStyle =
        (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | align | (m_bFloating ? CBRS_FLOATING : 0);
}

// Drops rows that become empty, so row indexes taken earlier may no longer hold. The bar's window
// keeps its parent and nothing is laid out; m_pDockBar is cleared only if it still points here.
void CDockBar::RemoveControlBar(CControlBar* bar) {
    for (auto& row : m_rows)
        row.erase(std::remove_if(row.begin(), row.end(), [&](const Slot& s) { return s.bar == bar; }),
                  row.end());
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [](const auto& row) { return row.empty(); }),
                 m_rows.end());
    if (bar && bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
}

// ---------------------------------------------------------------- docking in the frame

void CFrameWnd::EnableDocking(DWORD dockStyle) {
    struct Side {
        DWORD align;
        UINT id;
    };
    for (Side side :
         {Side{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP}, Side{CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
          Side{CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT}, Side{CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}}) {
        // Sides that already have a dock bar are skipped, so calling this again adds just the
        // missing ones.
        if (!(dockStyle & side.align) || GetControlBar(side.id)) continue;
        auto* dock = new CDockBar(FALSE);
        // No dock site is set, so WM_CREATE registers the dock bar with this frame and
        // GetControlBar can find it by ID. The object is then freed with its window.
        dock->m_bAutoDelete = TRUE;
        dock->m_dwStyle = side.align;
        if (!dock->CreateEx(0, "LyWnd", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0,
                            0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(side.id))))
            delete dock;
    }
}

// ID 0 takes the first existing side the bar allows, in the order top, bottom, left, right. When
// no dock bar is found the bar stays where it is.
void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT rect) {
    if (!bar) return;
    CDockBar* dock = nullptr;
    if (dockBarId) {
        dock = dynamic_cast<CDockBar*>(GetControlBar(dockBarId));
    } else {
        for (UINT id :
             {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT}) {
            auto* d = dynamic_cast<CDockBar*>(GetControlBar(id));
            if (d && (bar->m_dwDockStyle & d->m_dwStyle & CBRS_ALIGN_ANY)) {
                dock = d;
                break;
            }
        }
    }
    if (dock) DockControlBar(bar, dock, rect);
}

void CFrameWnd::DockControlBar(CControlBar* bar, CDockBar* dock, LPCRECT rect) {
    if (!bar || !dock) return;
    // Must be looked up before docking, which replaces the dock bar that leads to the floating
    // frame.
    MiniDockFrame* mini = MiniFrameOf(bar);
    bar->m_pDockSite = bar->m_pDockSite ? bar->m_pDockSite : this;
    dock->DockControlBar(bar, rect);
    // Only now may the old frame go: the bar's window has been moved to the dock bar, and while
    // still inside the frame it would be destroyed with it.
    if (mini) mini->DestroyWindow();
    if (bar->GetStyle() & WS_VISIBLE) ::ShowWindow(bar->m_hWnd, SW_SHOWNA);
    RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD style) {
    if (!bar) return;
    bar->m_ptFloat = point;
    MiniDockFrame* mini = MiniFrameOf(bar);
    if (mini) {
        // Moved, and fitted again: the bar may have grown or shrunk since it floated.
        mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        mini->Fit();
        return;
    }
    mini = new MiniDockFrame(this, bar);
    if (!mini->Create(point)) {
        delete mini;
        return;
    }
    // Also takes the bar out of the dock bar it was in. From here on the small frame belongs to
    // its own window and deletes itself.
    mini->DockBar().DockControlBar(bar, nullptr);
    // A floating bar lies horizontally even when STYLE names a left or right side.
    if (!(style & CBRS_ORIENT_HORZ)) bar->m_dwStyle = (bar->m_dwStyle & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_TOP;
    mini->Fit();
    // Shown after fitting, so it does not appear at a provisional size; a hidden bar gets a hidden
    // frame.
    if (bar->GetStyle() & WS_VISIBLE) mini->ShowWindow(SW_SHOWNA);
    // Closes the gap the bar left in its former dock side.
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay) {
    if (!bar || !bar->m_hWnd) return;
    MiniDockFrame* mini = MiniFrameOf(bar);
    // The style bits are compared, not what is on screen, so the check also holds while the main
    // frame is hidden.
    const bool shown = (bar->GetStyle() & WS_VISIBLE) != 0;
    const bool miniShown = mini && (mini->GetStyle() & WS_VISIBLE) != 0;
    // Nothing to lay out again when the bar already stands so.
    if (shown == (show != FALSE) && (!mini || miniShown == (show != FALSE))) return;
    // With DELAY set the caller has to call RecalcLayout itself, as SetDockState does once after
    // many bars.
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    if (mini) mini->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    // A floating bar takes no room from the frame.
    if (!delay && !mini) RecalcLayout();
}

// Dock bars are in the same list, so this finds both bars and dock sides. The first match wins,
// which means IDs have to be unique within a frame.
CControlBar* CFrameWnd::GetControlBar(UINT id) {
    for (CControlBar* bar : m_listControlBars)
        if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == id) return bar;
    return nullptr;
}

void CFrameWnd::GetDockState(CDockState& state) const {
    state.Clear();
    for (CControlBar* bar : m_listControlBars) {
        // Dock bars are the places that docked bars refer to by ID, not entries of their own.
        if (bar->IsDockBar() || !bar->m_hWnd) continue;
        auto* info = new CControlBarInfo;
        info->m_pBar = bar;
        info->m_nBarID = static_cast<UINT>(bar->GetDlgCtrlID());
        info->m_bVisible = bar->IsVisible();
        info->m_bFloating = bar->IsFloating();
        info->m_bHorz = (bar->m_dwStyle & CBRS_ORIENT_HORZ) ? TRUE : FALSE;
        info->m_nMRUWidth = bar->m_nMRUWidth;
        if (info->m_bFloating) {
            CRect rc;
            ::GetWindowRect(::GetAncestorTopLevel(bar->m_hWnd), &rc);
            info->m_pointPos = rc.TopLeft();
        } else if (bar->m_pDockBar) {
            CDockBar* dock = bar->m_pDockBar;
            info->m_uDockBarID = static_cast<UINT>(dock->GetDlgCtrlID());
            for (std::size_t r = 0; r < dock->m_rows.size(); ++r)
                for (const CDockBar::Slot& s : dock->m_rows[r])
                    if (s.bar == bar) {
                        info->m_nRow = static_cast<int>(r);
                        // The offset goes into the coordinate along the dock side and the other
                        // one is 0, so SetDockState can recover it as the larger of the two: 40 on
                        // a vertical side is saved as (0, 40).
                        info->m_pointPos = dock->IsHorz() ? CPoint(s.offset, 0) : CPoint(0, s.offset);
                    }
        }
        state.m_arrBarInfo.push_back(info);
    }
}

// Docked bars are put back into their rows first, then floating and visibility are applied to the
// bars, and one layout ends it. Bars the state does not mention are left alone, and entries whose
// bar no longer exists are skipped.
void CFrameWnd::SetDockState(const CDockState& state) {
    // Docked bars, by dock bar, row and offset.
    std::vector<CControlBarInfo*> docked;
    for (CControlBarInfo* info : state.m_arrBarInfo) {
        CControlBar* bar = GetControlBar(info->m_nBarID);
        if (!bar || bar->IsDockBar()) continue;
        info->m_pBar = bar;
        bar->m_nMRUWidth = info->m_nMRUWidth;
        if (!info->m_bFloating && info->m_uDockBarID) docked.push_back(info);
    }
    // Sorting by side, row and offset lets the bars enter their rows in order; the stable sort
    // keeps the saved order at equal offsets.
    std::stable_sort(docked.begin(), docked.end(), [](const CControlBarInfo* a, const CControlBarInfo* b) {
        if (a->m_uDockBarID != b->m_uDockBarID) return a->m_uDockBarID < b->m_uDockBarID;
        if (a->m_nRow != b->m_nRow) return a->m_nRow < b->m_nRow;
        return std::max(a->m_pointPos.x, a->m_pointPos.y) < std::max(b->m_pointPos.x, b->m_pointPos.y);
    });
    // The bars are taken out before the first is put back: RemoveControlBar drops empty rows,
    // which in the middle of the insertion would shift the saved row numbers.
    for (CControlBarInfo* info : docked)
        if (info->m_pBar->m_pDockBar) info->m_pBar->m_pDockBar->RemoveControlBar(info->m_pBar);
    for (CControlBarInfo* info : docked) {
        auto* dock = dynamic_cast<CDockBar*>(GetControlBar(info->m_uDockBarID));
        if (!dock) continue;
        CControlBar* bar = info->m_pBar;
        MiniDockFrame* mini = MiniFrameOf(bar);
        while (static_cast<int>(dock->m_rows.size()) <= info->m_nRow) dock->m_rows.emplace_back();
        // Rows that ended up empty are dropped once all bars are in.
        auto& rowSlots = dock->m_rows[static_cast<size_t>(info->m_nRow)];
        const int offset = std::max(info->m_pointPos.x, info->m_pointPos.y);
        auto it = std::find_if(rowSlots.begin(), rowSlots.end(),
                               [&](const CDockBar::Slot& s) { return s.offset > offset; });
        rowSlots.insert(it, CDockBar::Slot{bar, offset});
        ::SetParent(bar->m_hWnd, dock->m_hWnd);
        bar->m_pDockBar = dock;
        bar->m_dwStyle =
            (bar->m_dwStyle & ~(CBRS_ALIGN_ANY | CBRS_FLOATING)) | (dock->m_dwStyle & CBRS_ALIGN_ANY);
        if (mini) mini->DestroyWindow();
    }
    // Closes gaps in the saved numbering: with bars in rows 0 and 2 and none in 1, row 2 becomes
    // row 1.
    for (CControlBar* bar : m_listControlBars)
        if (auto* dock = dynamic_cast<CDockBar*>(bar))
            dock->m_rows.erase(std::remove_if(dock->m_rows.begin(), dock->m_rows.end(),
                                              [](const auto& r) { return r.empty(); }),
                               dock->m_rows.end());
    for (CControlBarInfo* info : state.m_arrBarInfo) {
        CControlBar* bar = info->m_pBar ? GetControlBar(info->m_nBarID) : nullptr;
        if (!bar || bar->IsDockBar()) continue;
        if (info->m_bFloating)
            FloatControlBar(bar, info->m_pointPos, info->m_bHorz ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT);
        // Delayed, so the frame is not laid out for a docked bar that changes; the RecalcLayout at
        // the end covers them together.
        ShowControlBar(bar, info->m_bVisible, TRUE);
    }
    RecalcLayout();
}

void CFrameWnd::SaveBarState(LPCTSTR profileName) const {
    CDockState state;
    GetDockState(state);
    state.SaveState(profileName);
}

void CFrameWnd::LoadBarState(LPCTSTR profileName) {
    CDockState state;
    // When nothing usable was stored, the present arrangement stays.
    if (state.LoadState(profileName)) SetDockState(state);
}

// ---------------------------------------------------------------- CDockState

void CDockState::Clear() {
    // The state owns its entries but not the bars they point to.
    for (CControlBarInfo* info : m_arrBarInfo) delete info;
    m_arrBarInfo.clear();
}

void CDockState::CopyFrom(const CDockState& other) {
    Clear();
    // Copies the entries themselves: with shared pointers both states would delete the same ones.
    for (const CControlBarInfo* info : other.m_arrBarInfo) m_arrBarInfo.push_back(new CControlBarInfo(*info));
}

// Writes the bar count to "<name>-Summary" and a section "<name>-Bar<i>" per bar, numbered from 0.
void CDockState::SaveState(LPCTSTR profileName) const {
    if (!profileName) return;
    const std::string base = profileName;
    ly::ProfileWriteBatch batch;
    // Read before the new count replaces it, to find sections left from a longer list: with 5
    // stored and 3 now, Bar3 and Bar4 are removed.
    const int old = static_cast<int>(::GetProfileInt((base + "-Summary").c_str(), "Bars", 0));
    for (int i = static_cast<int>(m_arrBarInfo.size()); i < old; ++i)
        ::WriteProfileString((base + "-Bar" + std::to_string(i)).c_str(), nullptr, nullptr);
    ::WriteProfileInt((base + "-Summary").c_str(), "Bars", static_cast<int>(m_arrBarInfo.size()));
    for (std::size_t i = 0; i < m_arrBarInfo.size(); ++i) {
        const CControlBarInfo& b = *m_arrBarInfo[i];
        const std::string section = base + "-Bar" + std::to_string(i);
        ::WriteProfileInt(section.c_str(), "BarID", static_cast<int>(b.m_nBarID));
        ::WriteProfileInt(section.c_str(), "Visible", b.m_bVisible ? 1 : 0);
        ::WriteProfileInt(section.c_str(), "Floating", b.m_bFloating ? 1 : 0);
        ::WriteProfileInt(section.c_str(), "Horz", b.m_bHorz ? 1 : 0);
        ::WriteProfileInt(section.c_str(), "XPos", b.m_pointPos.x);
        ::WriteProfileInt(section.c_str(), "YPos", b.m_pointPos.y);
        ::WriteProfileInt(section.c_str(), "MRUWidth", b.m_nMRUWidth);
        ::WriteProfileInt(section.c_str(), "DockBarID", static_cast<int>(b.m_uDockBarID));
        ::WriteProfileInt(section.c_str(), "Row", b.m_nRow);
    }
}

// FALSE leaves the state empty. Missing values fall back to a visible, horizontal bar that is not
// floating; with a DockBarID of 0 SetDockState leaves such a bar where it is and restores just its
// width and visibility.
BOOL CDockState::LoadState(LPCTSTR profileName) {
    Clear();
    if (!profileName) return FALSE;
    const std::string base = profileName;
    const int n = static_cast<int>(::GetProfileInt((base + "-Summary").c_str(), "Bars", 0));
    // Bounds the count read from the profile before entries are allocated for it.
    if (n <= 0 || n > 256) return FALSE;
    for (int i = 0; i < n; ++i) {
        const std::string section = base + "-Bar" + std::to_string(i);
        auto* b = new CControlBarInfo;
        b->m_nBarID = ::GetProfileInt(section.c_str(), "BarID", 0);
        b->m_bVisible = ::GetProfileInt(section.c_str(), "Visible", 1) ? TRUE : FALSE;
        b->m_bFloating = ::GetProfileInt(section.c_str(), "Floating", 0) ? TRUE : FALSE;
        b->m_bHorz = ::GetProfileInt(section.c_str(), "Horz", 1) ? TRUE : FALSE;
        // The cast brings back negative positions, such as a floating bar on a screen left of the
        // main one.
        b->m_pointPos.x = static_cast<int>(::GetProfileInt(section.c_str(), "XPos", -1));
        b->m_pointPos.y = static_cast<int>(::GetProfileInt(section.c_str(), "YPos", -1));
        b->m_nMRUWidth = static_cast<int>(::GetProfileInt(section.c_str(), "MRUWidth", 32767));
        b->m_uDockBarID = ::GetProfileInt(section.c_str(), "DockBarID", 0);
        // SetDockState appends rows until the index exists, so a huge number would create as many
        // rows and a negative one would index before the first. Clamped, 100000 becomes 255 and -3
        // becomes 0.
        b->m_nRow = std::clamp(static_cast<int>(::GetProfileInt(section.c_str(), "Row", 0)), 0, 255);
        m_arrBarInfo.push_back(b);
    }
    return TRUE;
}
