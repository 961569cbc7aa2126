// The status bar.
#include <algorithm>
#include <cstring>

#include "platform/controlbar.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/stringtable.h"
#include "platform/window_private.h"

namespace {

// The same gap also stands before the first pane and after the last, so n panes take n + 1 gaps.
constexpr int kGap = 2;         // between panes
// Pane widths hold the text alone; the layout code adds this twice, so a pane of width 40 takes 46
// pixels.
constexpr int kPaneBorder = 3;  // inside a pane, each side of the text

// The state of a status pane as its command's update handler sets it.
class StatusCmdUI : public CCmdUI {
public:
    // The casts here rely on OnUpdateCmdUI having put the bar in m_pOther and the pane's index in
    // m_nIndex. The flag is set even when the style already matches; the bar is only touched on a
    // real change, so repeated updates cause no repainting.
    void Enable(BOOL on) override {
        m_bEnableChanged = TRUE;
        auto* bar = static_cast<CStatusBar*>(m_pOther);
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex));
        UINT next = on ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
        if (next != style) bar->SetPaneStyle(static_cast<int>(m_nIndex), next);
    }
    // Any nonzero check state, the indeterminate one included, gives the raised look.
    void SetCheck(int check) override {
        auto* bar = static_cast<CStatusBar*>(m_pOther);
        UINT style = bar->GetPaneStyle(static_cast<int>(m_nIndex));
        UINT next = check ? (style | SBPS_POPOUT) : (style & ~SBPS_POPOUT);
        if (next != style) bar->SetPaneStyle(static_cast<int>(m_nIndex), next);
    }
    void SetRadio(BOOL on) override { SetCheck(on ? 1 : 0); }
    void SetText(LPCTSTR text) override {
        static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), text);
    }
};

}  // namespace

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

CStatusBar::CStatusBar() {
    m_cxLeftBorder = 0;
    m_cyTopBorder = 2;
    m_cxRightBorder = 0;
    m_cyBottomBorder = 0;
}

// ctrl_ only borrows this bar's window handle, so it is cleared before the member's own destructor
// runs.
CStatusBar::~CStatusBar() { ctrl_.m_hWnd = nullptr; }

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) { return CreateEx(parent, 0, style, id); }

BOOL CStatusBar::CreateEx(CWnd* parent, DWORD ctrlStyle, DWORD style, UINT id) {
    // The CBRS_ bits describe the bar and stay in m_dwStyle; only the remaining bits go to the
    // window.
    m_dwStyle = style & CBRS_ALL;
    const DWORD wndStyle = (style & ~CBRS_ALL) | WS_CHILD;
    // The size is in tenths of a point, so 80 is 8 points. SetIndicators measures its strings with
    // this font, so the bar must be created before the panes are set.
    font_.CreatePointFont(80, "MS Shell Dlg");
    if (!CWnd::CreateEx(0, "LyWnd", nullptr, wndStyle, 0, 0, 0, 0, parent ? parent->m_hWnd : nullptr,
                        reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id))))
        return FALSE;
    if ((ctrlStyle & SBT_TOOLTIPS) || (m_dwStyle & CBRS_TOOLTIPS)) {
        if (ly::WindowRecord* r = ly::Record(m_hWnd)) {
            // The rectangles are worked out at each query, so tips follow resizing and pane
            // changes. The point must be in client coordinates, and one in a gap gives an empty
            // tip. The lambda holds a bare this, so it must not be called once the bar is gone.
            r->tooltip = [this](POINT p) -> std::string {
                std::vector<CRect> rects = PaneRects();
                for (std::size_t i = 0; i < rects.size() && i < panes_.size(); ++i)
                    if (rects[i].PtInRect(p)) return panes_[i].tip;
                return {};
            };
        }
    }
    return TRUE;
}

// Measures on a memory DC of its own, so it needs no window. The old font goes back before the DC
// is destroyed, because font_ must not stay selected in it.
int CStatusBar::TextWidth(const CString& text) const {
    CDC dc;
    ly::CreateMemoryDC(dc, 1, 1);
    CFont* old = dc.SelectObject(const_cast<CFont*>(&font_));
    CSize size = dc.GetTextExtent(text);
    dc.SelectObject(old);
    return size.cx;
}

// Replaces all panes, so texts, tips and icons set earlier are lost. A null array leaves the bar
// without panes and still returns TRUE.
BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
    panes_.clear();
    BOOL ok = TRUE;
    for (int i = 0; i < count && ids; ++i) {
        Pane p;
        p.id = ids[i];
        if (p.id == ID_SEPARATOR) {
            p.style = SBPS_STRETCH | SBPS_NOBORDERS;
            p.width = 0;
        } else {
            CString text;
            // A missing string makes the result FALSE, but the pane is added all the same, so pane
            // indexes keep matching the positions in the id array.
            if (!AfxLoadString(p.id, text)) ok = FALSE;
            p.text = text;
            // The width is fixed here from the indicator string; SetPaneText does not change it,
            // so that string should be as wide as the longest text the pane will show.
            p.width = TextWidth(text);
        }
        panes_.push_back(p);
    }
    if (m_hWnd) {
        Invalidate();
        if (m_pDockSite) m_pDockSite->RecalcLayout();
    }
    return ok;
}

// The first match wins: with several separators, ID_SEPARATOR finds only the leftmost. An unknown
// id gives -1.
int CStatusBar::CommandToIndex(UINT id) const {
    for (std::size_t i = 0; i < panes_.size(); ++i)
        if (panes_[i].id == id) return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int index) const {
    return index >= 0 && index < GetCount() ? panes_[static_cast<size_t>(index)].id : 0;
}

// Lays the panes out from left to right in client coordinates, one rectangle per pane in the order
// of panes_. Painting, tips and partial repaints all use it, so they agree on where a pane is.
std::vector<CRect> CStatusBar::PaneRects() const {
    std::vector<CRect> out(panes_.size());
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    client.top += m_cyTopBorder;
    int fixed = 0;
    int stretch = 0;
    for (const Pane& p : panes_) {
        if (p.style & SBPS_STRETCH)
            ++stretch;
        else
            fixed += p.width + 2 * kPaneBorder;
    }
    fixed += kGap * static_cast<int>(panes_.size() + 1);
    // Never negative: when the bar is too narrow, stretching panes get no extra and the panes at
    // the right run past the client area.
    const int extra = std::max(0, static_cast<int>(client.Width()) - fixed);
    int x = client.left + kGap;
    int stretchLeft = stretch;
    int extraLeft = extra;
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        const Pane& p = panes_[i];
        int w = p.width + 2 * kPaneBorder;
        if (p.style & SBPS_STRETCH) {
            // Dividing what is left by the stretching panes still to come loses no pixel to
            // rounding: 101 extra pixels over two panes give 50, then 51.
            int share = stretchLeft ? extraLeft / stretchLeft : 0;
            w += share;
            extraLeft -= share;
            --stretchLeft;
        }
        out[i] = CRect(x, client.top, x + w, client.bottom);
        x += w + kGap;
    }
    return out;
}

// An index out of range gives an empty rectangle.
void CStatusBar::GetItemRect(int index, LPRECT rect) const {
    if (!rect) return;
    std::vector<CRect> rects = PaneRects();
    *rect =
        index >= 0 && index < static_cast<int>(rects.size()) ? rects[static_cast<size_t>(index)] : CRect();
}

CString CStatusBar::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? panes_[static_cast<size_t>(index)].text : CString();
}

// Returns FALSE only for a bad index. Null text counts as empty, and text equal to the present one
// returns TRUE without repainting. With UPDATE off the text is stored but shows only at the next
// paint.
BOOL CStatusBar::SetPaneText(int index, LPCTSTR text, BOOL update) {
    if (index < 0 || index >= GetCount()) return FALSE;
    Pane& p = panes_[static_cast<size_t>(index)];
    CString t = text ? text : "";
    if (p.text == t) return TRUE;
    p.text = t;
    if (update && m_hWnd) {
        CRect rc;
        GetItemRect(index, &rc);
        InvalidateRect(&rc, TRUE);
    }
    return TRUE;
}

// A bad index leaves the three outputs untouched, so callers should initialise them.
void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
    if (index < 0 || index >= GetCount()) return;
    const Pane& p = panes_[static_cast<size_t>(index)];
    id = p.id;
    style = p.style;
    width = p.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
    if (index < 0 || index >= GetCount()) return;
    Pane& p = panes_[static_cast<size_t>(index)];
    p.id = id;
    p.style = style;
    p.width = std::max(0, width);
    // A new width moves the panes after this one and changes the stretching shares, so the whole
    // bar is repainted and not just one pane.
    if (m_hWnd) Invalidate();
}

UINT CStatusBar::GetPaneStyle(int index) const {
    return index >= 0 && index < GetCount() ? panes_[static_cast<size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, UINT style) {
    if (index < 0 || index >= GetCount()) return;
    Pane& p = panes_[static_cast<size_t>(index)];
    if (p.style == style) return;
    p.style = style;
    if (m_hWnd) {
        CRect rc;
        GetItemRect(index, &rc);
        InvalidateRect(&rc, TRUE);
    }
}

// The handle is copied anew at each call, so ask again after the window has been created or
// destroyed.
CStatusBarCtrl& CStatusBar::GetStatusBarCtrl() const {
    // The control wraps this bar's own window: it only sends it messages.
    ctrl_.m_hWnd = m_hWnd;
    return ctrl_;
}

// DoPaint calls this for SBPS_OWNERDRAW panes; here it leaves them with just their background and
// border.
void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

CSize CStatusBar::CalcFixedLayout(BOOL stretch, BOOL) {
    TEXTMETRIC tm{};
    CDC dc;
    ly::CreateMemoryDC(dc, 1, 1);
    CFont* old = dc.SelectObject(&font_);
    dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    // minHeight_ is only a lower limit: a font 13 pixels high with a top border of 2 needs 13 + 2
    // + 6 = 21, and a larger minimum replaces that.
    const int height = std::max(minHeight_, static_cast<int>(tm.tmHeight) + m_cyTopBorder + 2 * kPaneBorder);
    int width = 0;
    // Panes of width 40 and 30 add 48 and 38; with the closing gap the bar is 88 wide.
    for (const Pane& p : panes_) width += p.width + 2 * kPaneBorder + kGap;
    return CSize(stretch ? 32767 : width + kGap, height);
}

// One StatusCmdUI serves all panes, its m_nIndex being the loop counter that tells the setters
// which pane to change. The limit is taken before the loop, so update handlers must not remove
// panes.
void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
    StatusCmdUI ui;
    ui.m_pOther = this;
    ui.m_nIndexMax = static_cast<UINT>(panes_.size());
    for (ui.m_nIndex = 0; ui.m_nIndex < ui.m_nIndexMax; ++ui.m_nIndex) {
        ui.m_nID = panes_[ui.m_nIndex].id;
        // Separators have no command to ask, so text put in them by other means stays.
        if (ui.m_nID == ID_SEPARATOR) continue;
        ui.DoUpdate(target, FALSE);
    }
}

void CStatusBar::DoPaint(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    // The background goes first, since it would otherwise cover what the base class draws.
    dc->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    CControlBar::DoPaint(dc);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    CFont* old = dc->SelectObject(&font_);
    dc->SetBkMode(TRANSPARENT);
    std::vector<CRect> rects = PaneRects();
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        const Pane& p = panes_[i];
        CRect rc = rects[i];
        if (!(p.style & SBPS_NOBORDERS)) {
            // Light comes from the upper left: a normal pane looks sunken, with its dark edges at
            // the top and left, and SBPS_POPOUT swaps the colours to raise it.
            const COLORREF topLeft = (p.style & SBPS_POPOUT) ? light : shadow;
            const COLORREF bottomRight = (p.style & SBPS_POPOUT) ? shadow : light;
            dc->FillSolidRect(rc.left, rc.top, rc.Width(), 1, topLeft);
            dc->FillSolidRect(rc.left, rc.top, 1, rc.Height(), topLeft);
            dc->FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, bottomRight);
            dc->FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), bottomRight);
        }
        CRect inside = rc;
        inside.DeflateRect(kPaneBorder, 1);
        if (p.style & SBPS_OWNERDRAW) {
            DRAWITEMSTRUCT dis;
            dis.CtlType = 0;
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.hwndItem = m_hWnd;
            dis.hDC = dc->m_hDC;
            dis.rcItem = inside;
            DrawItem(&dis);
            // An owner-drawn pane gets neither its icon nor its text from the code below.
            continue;
        }
        if (p.icon) {
            SIZE is = ly::IconSize(p.icon);
            // Centres the icon vertically: 16 pixels in a height of 20 start 2 below the top. The
            // text then begins 2 pixels after the icon.
            const int y = inside.top + (inside.Height() - is.cy) / 2;
            ::DrawIconEx(dc->m_hDC, inside.left, y, p.icon, is.cx, is.cy, 0, nullptr, DI_NORMAL);
            inside.left += is.cx + 2;
        }
        // A disabled pane keeps its text but does not show it; the border and icon remain. That is
        // how an indicator goes blank when its handler disables it.
        if ((p.style & SBPS_DISABLED) || p.text.IsEmpty()) continue;
        dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
        dc->DrawText(p.text, &inside, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    dc->SelectObject(old);
}

void CStatusBar::OnSize(UINT type, int cx, int cy) {
    CControlBar::OnSize(type, cx, cy);
    // The stretching panes change with the client width and shift those after them, so old
    // contents cannot be kept.
    Invalidate();
}

BOOL CStatusBar::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT dummy = 0;
    if (!result) result = &dummy;
    // Taken from an unsigned word, so it is never negative and the cases below need only check the
    // upper limit.
    const int pane = static_cast<int>(LOWORD(wParam));
    switch (message) {
        case WM_SETTEXT:
            // The default handling comes first; the same text then also shows in pane 0.
            Default();
            if (!panes_.empty()) SetPaneText(0, reinterpret_cast<LPCTSTR>(lParam));
            *result = TRUE;
            return TRUE;
        // Only the low byte is the pane, as the bits above it carry the drawing type, which is
        // ignored here: 0x0102 means pane 2.
        case SB_SETTEXT:
            *result = SetPaneText(static_cast<int>(wParam & 0xFF), reinterpret_cast<LPCTSTR>(lParam));
            return TRUE;
        case SB_GETTEXT:
        case SB_GETTEXTLENGTH: {
            CString t = GetPaneText(static_cast<int>(wParam & 0xFF));
            // The message carries no buffer size, so the caller must supply the length plus one
            // byte for the closing null, as CStatusBarCtrl::GetText does.
            if (message == SB_GETTEXT && lParam)
                std::memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
            *result = static_cast<LRESULT>(t.size());
            return TRUE;
        }
        case SB_SETICON:
            if (pane < GetCount()) {
                // Only the handle is stored and the previous one is not destroyed, so the caller
                // keeps ownership and the icon must live as long as the pane shows it.
                panes_[static_cast<size_t>(pane)].icon = reinterpret_cast<HICON>(lParam);
                CRect rc;
                GetItemRect(pane, &rc);
                InvalidateRect(&rc, TRUE);
                *result = TRUE;
            } else {
                *result = FALSE;
            }
            return TRUE;
        case SB_GETICON:
            *result =
                pane < GetCount() ? reinterpret_cast<LRESULT>(panes_[static_cast<size_t>(pane)].icon) : 0;
            return TRUE;
        case SB_SETTIPTEXT:
            if (pane < GetCount())
                panes_[static_cast<size_t>(pane)].tip = lParam ? reinterpret_cast<LPCTSTR>(lParam) : "";
            *result = 0;
            return TRUE;
        case SB_GETTIPTEXT: {
            const int size = static_cast<int>(HIWORD(wParam));
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (buffer && size > 0 && pane < GetCount()) {
                const CString& tip = panes_[static_cast<size_t>(pane)].tip;
                // The high word of wParam is the buffer size with the closing null: size 4 turns
                // "Ready" into "Rea".
                std::size_t n = std::min<std::size_t>(tip.size(), static_cast<std::size_t>(size - 1));
                std::memcpy(buffer, tip.data(), n);
                buffer[n] = '\0';
            }
            *result = 0;
            return TRUE;
        }
        case SB_SETMINHEIGHT:
            minHeight_ = static_cast<int>(wParam);
            // CalcFixedLayout reads the minimum, so the frame has to lay its bars out again before
            // the new height shows.
            if (m_pDockSite) m_pDockSite->RecalcLayout();
            *result = 0;
            return TRUE;
        case SB_GETRECT:
            if (pane < GetCount() && lParam) {
                GetItemRect(pane, reinterpret_cast<LPRECT>(lParam));
                *result = TRUE;
            } else {
                *result = FALSE;
            }
            return TRUE;
        default:
            return CControlBar::OnWndMsg(message, wParam, lParam, result);
    }
}

// ---------------------------------------------------------------- CStatusBarCtrl

BOOL CStatusBarCtrl::SetIcon(int pane, HICON icon) {
    // This and the wrappers below work by sending messages, which CStatusBar::OnWndMsg answers
    // when the handle is that of such a bar.
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, SB_SETICON, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(icon)));
}

HICON CStatusBarCtrl::GetIcon(int pane) const {
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, SB_GETICON, static_cast<WPARAM>(pane), 0));
}

void CStatusBarCtrl::SetTipText(int pane, LPCTSTR text) {
    ::SendMessage(m_hWnd, SB_SETTIPTEXT, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text));
}

CString CStatusBarCtrl::GetTipText(int pane) const {
    // Tips longer than 511 characters are cut. The zeroed buffer gives an empty string for a pane
    // that does not exist.
    char buffer[512] = {};
    ::SendMessage(m_hWnd, SB_GETTIPTEXT, MAKEWPARAM(pane, sizeof buffer), reinterpret_cast<LPARAM>(buffer));
    return CString(buffer);
}

void CStatusBarCtrl::SetMinHeight(int height) {
    ::SendMessage(m_hWnd, SB_SETMINHEIGHT, static_cast<WPARAM>(height), 0);
}

BOOL CStatusBarCtrl::GetRect(int pane, LPRECT rect) const {
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, SB_GETRECT, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(rect)));
}

// The type shares wParam with the pane number, so it must leave the low byte clear.
BOOL CStatusBarCtrl::SetText(LPCTSTR text, int pane, int type) {
    return static_cast<BOOL>(
        ::SendMessage(m_hWnd, SB_SETTEXT, static_cast<WPARAM>(pane | type), reinterpret_cast<LPARAM>(text)));
}

CString CStatusBarCtrl::GetText(int pane) const {
    int n = static_cast<int>(::SendMessage(m_hWnd, SB_GETTEXTLENGTH, static_cast<WPARAM>(pane), 0));
    // One byte more than the length, because the handler also writes the closing null; the resize
    // afterwards drops it again. A bad pane has length 0 and gives an empty string.
    std::string buffer(static_cast<size_t>(n) + 1, '\0');
    ::SendMessage(m_hWnd, SB_GETTEXT, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(buffer.data()));
    buffer.resize(static_cast<size_t>(n));
    return CString(buffer);
}
