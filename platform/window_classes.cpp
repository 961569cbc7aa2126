// Window procedures: the record's dispatch, the default procedure, window classes, the classes
// the system provides (MDI client, scroll bar) and the scroll-bar functions.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/controls.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/window_widgets.h"

namespace ly {

// Emulates Win32 window procedures, window classes and scroll bars on top of Qt widgets. A message
// enters through WindowRecord::WindowProc, which passes it to a bound window object or to the
// record's procedure; DefWindowProc supplies the default answers and hands some messages up the
// parent chain. State lives in the WindowRecord found through a handle, and a handler may destroy
// that record, so several paths look it up again after sending. System classes are registered
// lazily by EnsureSystemClasses. The scroll functions reach a scroll-bar control by message and a
// window's own bar through OwnScrollState, and both kinds keep their values in a ScrollState.
LRESULT CallObjectProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // wnd.cpp
bool RoutesToObject(const WindowRecord& rec);                                              // wnd.cpp

// Prefers the attached window object when RoutesToObject agrees; otherwise it calls the record's
// own procedure, or the default one when none is set. The handle is copied first, so the catch
// block need not touch the record, which the procedure may have destroyed.
LRESULT WindowRecord::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND h = Handle();
    if (permanent && RoutesToObject(*this)) return CallObjectProc(permanent, h, message, wParam, lParam);
    WNDPROC p = proc ? proc : ::DefWindowProc;
    try {
        return p(h, message, wParam, lParam);
    } catch (...) {
        // An exception from the procedure is reported together with the message that caused it and
        // turned into result 0, so it does not travel on into whoever dispatched the message.
        MSG m{h, message, wParam, lParam, GetTickCount()};
        ReportWindowProcException(std::current_exception(), &m);
        return 0;
    }
}

namespace {

// A class background may be a system colour index plus one in place of a real handle. Values 1 to
// 64 are read that way, so COLOR_WINDOW + 1, which is 6, gives the brush for index 5. The plus one
// keeps colour 0 distinct from null, which comes back unchanged, as do real handles.
HBRUSH ResolveBrush(HBRUSH brush) {
    auto v = reinterpret_cast<std::uintptr_t>(brush);
    if (v > 0 && v <= 64) return GetSysColorBrush(static_cast<int>(v) - 1);
    return brush;
}

// ---------------------------------------------------------------- MDI client

bool g_mdiSync = false;

// Null both for a handle without a record and for a window that has no MDI subwindow, so callers
// can test the result alone.
QMdiSubWindow* SubOf(HWND child) {
    WindowRecord* r = Record(child);
    return r ? r->subWindow.data() : nullptr;
}

// Makes child the active one, tells the old and the new child, then brings Qt into line. A null
// child means that none is active. Activating the child that is already active does nothing, which
// also ends any echo between this function and the Qt signal.
void MdiActivate(HWND client, HWND child) {
    WindowRecord* cr = Record(client);
    if (!cr) return;
    // Only a live, direct child of this client may become active; otherwise mdiActive and the
    // child order would refer to a foreign window.
    if (child && (!Record(child) || Record(child)->parent != client)) return;
    HWND old = cr->mdiActive;
    // The remembered child may have lost its record since; it then counts as no active child and
    // gets no deactivation message.
    if (old && !Record(old)) old = nullptr;
    if (old == child) return;
    // Stored before the messages go out, so a handler that asks for the active child with
    // WM_MDIGETACTIVE already gets the new one.
    cr->mdiActive = child;
    if (child) {
        // The list is kept in activation order, front first: with A, B, C, activating C gives C,
        // A, B. Tiling, cascading and the choice of a successor in NoteMdiChildGoing rely on this
        // order.
        auto& c = cr->children;
        c.erase(std::remove(c.begin(), c.end(), child), c.end());
        c.insert(c.begin(), child);
    }
    // Both children get the same pair: wParam is the one losing activation, lParam the one gaining
    // it. A child tells its role by comparing these with its own handle. The old one hears first.
    if (old)
        ::SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    // The handler of the old child may have destroyed the new one, so its record is checked again
    // before the second message.
    if (child && Record(child))
        ::SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    // Either handler may also have destroyed the client, hence the fresh lookup; the old cr
    // pointer must not be used past the sends.
    if ((cr = Record(client)) && cr->mdiArea && child && SubOf(child)) {
        g_mdiSync = true;
        cr->mdiArea->setActiveSubWindow(SubOf(child));
        g_mdiSync = false;
    }
}

// Picks the children that take part in an arrangement: visible, not minimized and, on request, not
// disabled. They are gathered from the back and then reversed, so the result has the order of
// children, most recently activated first.
std::vector<HWND> TileCandidates(WindowRecord& cr, bool skipDisabled) {
    std::vector<HWND> out;
    for (auto it = cr.children.rbegin(); it != cr.children.rend(); ++it) {
        WindowRecord* r = Record(*it);
        if (!r || !(r->style & WS_VISIBLE) || r->minimized) continue;
        if (skipDisabled && (r->style & WS_DISABLED)) continue;
        out.push_back(*it);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Splits the client area into about sqrt(n) bands and shares the windows out among them. Five
// windows make 2 bands, the first with 2 windows and the second with 3.
void MdiTile(HWND client, UINT how) {
    WindowRecord* cr = Record(client);
    if (!cr) return;
    std::vector<HWND> wins = TileCandidates(*cr, how & MDITILE_SKIPDISABLED);
    const int n = static_cast<int>(wins.size());
    if (n == 0) return;
    // Maximized windows are restored first, so that the rectangles computed below are applied to
    // normal windows.
    for (HWND w : wins)
        if (::IsZoomed(w)) ::ShowWindow(w, SW_RESTORE);
    // Measured after the restores, so the tiles are cut from the client size as it is then.
    RECT rc;
    ::GetClientRect(client, &rc);
    const bool horizontal = how & MDITILE_HORIZONTAL;
    // Bands across the tiling direction, each holding about the same number of windows.
    const int bands = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
    const int W = rc.right - rc.left;
    const int H = rc.bottom - rc.top;
    // Runs on across the bands, while i starts again in each; the band sizes add up to n, so k
    // stays a valid index into wins.
    int k = 0;
    for (int b = 0; b < bands; ++b) {
        // The remainder goes to the last bands, one extra window apiece. For n = 5 and 2 bands the
        // base is 2 and the remainder 1, so the test b >= 1 gives band 1 the third window.
        const int inBand = n / bands + (b >= bands - n % bands ? 1 : 0);
        for (int i = 0; i < inBand; ++i, ++k) {
            int x, y, w, h;
            if (horizontal) {  // bands are columns, windows stacked in each
                x = W * b / bands;
                // Width is the next edge minus this one, not W / bands, so rounding leaves no gap
                // or overlap. With W = 100 and 3 bands the edges are 0, 33, 66 and 100, and the
                // widths 33, 33 and 34. The other three divisions work the same way.
                w = W * (b + 1) / bands - x;
                y = H * i / inBand;
                h = H * (i + 1) / inBand - y;
            } else {  // bands are rows, windows side by side
                y = H * b / bands;
                h = H * (b + 1) / bands - y;
                x = W * i / inBand;
                w = W * (i + 1) / inBand - x;
            }
            ::MoveWindow(wins[static_cast<size_t>(k)], x, y, w, h, TRUE);
        }
    }
}

// Gives the windows a common size of three quarters of the client area and shifts each by one step
// further right and down. Disabled windows take part too, unlike in tiling with
// MDITILE_SKIPDISABLED.
void MdiCascade(HWND client) {
    WindowRecord* cr = Record(client);
    if (!cr) return;
    std::vector<HWND> wins = TileCandidates(*cr, false);
    std::reverse(wins.begin(), wins.end());  // the active one ends on top
    RECT rc;
    ::GetClientRect(client, &rc);
    // One step is a caption plus a sizing frame, so the title bar of the window beneath stays in
    // view. With a step of 27, three windows start at 0, 27 and 54 on both axes.
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    const int w = (rc.right - rc.left) * 3 / 4;
    const int h = (rc.bottom - rc.top) * 3 / 4;
    int i = 0;
    for (HWND win : wins) {
        if (::IsZoomed(win)) ::ShowWindow(win, SW_RESTORE);
        ::MoveWindow(win, step * i, step * i, w, h, TRUE);
        ++i;
    }
}

// Procedure of the MDICLIENT class. Requests that concern activation go through MdiActivate, so
// that the child order, the two notifications and Qt's active subwindow change together.
LRESULT MdiClientProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    switch (msg) {
        case WM_MDIACTIVATE:
            MdiActivate(hwnd, reinterpret_cast<HWND>(wp));
            return 0;
        case WM_MDIGETACTIVE: {
            // mdiActive can outlive its window, so a handle without a record is reported as no
            // active child.
            HWND a = r->mdiActive && Record(r->mdiActive) ? r->mdiActive : nullptr;
            // lParam is an optional pointer to a BOOL that receives the maximized state; it
            // becomes FALSE when there is no active child.
            if (lp) *reinterpret_cast<BOOL*>(lp) = a && ::IsZoomed(a);
            return reinterpret_cast<LRESULT>(a);
        }
        case WM_MDIDESTROY:
            ::DestroyWindow(reinterpret_cast<HWND>(wp));
            return 0;
        case WM_MDIMAXIMIZE:
            ::ShowWindow(reinterpret_cast<HWND>(wp), SW_SHOWMAXIMIZED);
            return 0;
        case WM_MDIRESTORE:
            ::ShowWindow(reinterpret_cast<HWND>(wp), SW_RESTORE);
            return 0;
        case WM_MDITILE:
            MdiTile(hwnd, static_cast<UINT>(wp));
            return TRUE;
        case WM_MDICASCADE:
            MdiCascade(hwnd);
            return TRUE;
        // wParam names the child to start from, or 0 for the active one; a nonzero lParam steps
        // backwards. With fewer than two children there is nowhere to go.
        case WM_MDINEXT: {
            if (r->children.size() < 2) return 0;
            HWND cur = wp ? reinterpret_cast<HWND>(wp) : r->mdiActive;
            auto& c = r->children;
            auto it = std::find(c.begin(), c.end(), cur);
            // Backwards takes the neighbour in front and wraps from the first to the last;
            // forwards takes the one behind and wraps to the first. A start window that is not in
            // the list gives the last or the first child respectively.
            HWND next = lp ? (it == c.begin() || it == c.end() ? c.back() : *(it - 1))
                           : (it == c.end() || it + 1 == c.end() ? c.front() : *(it + 1));
            if (!lp && it != c.end()) {
                // Move the current one to the bottom so that repeated calls go round.
                c.erase(it);
                // With A, B, C and A active, the list becomes B, C, A and B is activated; the next
                // call gives C, A, B and activates C. Without this step MdiActivate would put B in
                // front of A, and the next call would return to A.
                c.push_back(cur);
                next = c.front();
            }
            MdiActivate(hwnd, next);
            return 0;
        }
        // Sets the menu on the top-level frame, not on the client, and returns the frame's
        // previous menu. A zero wParam changes nothing and just reports the current one.
        case WM_MDISETMENU: {
            HWND frame = r->parent ? ::GetAncestorTopLevel(hwnd) : nullptr;
            HMENU old = frame ? ::GetMenu(frame) : nullptr;
            if (frame && wp) ::SetMenu(frame, reinterpret_cast<HMENU>(wp));
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_MDIREFRESHMENU: {
            HWND frame = ::GetAncestorTopLevel(hwnd);
            if (frame) ::DrawMenuBar(frame);
            return reinterpret_cast<LRESULT>(frame ? ::GetMenu(frame) : nullptr);
        }
        case WM_MDICREATE: {
            auto* mcs = reinterpret_cast<MDICREATESTRUCT*>(lp);
            if (!mcs) return 0;
            // The caller's style is widened so that the window is a child with a caption, system
            // menu and sizing frame, whatever was asked for.
            DWORD style = mcs->style | WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
            HWND child =
                ::CreateWindowEx(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, mcs->x, mcs->y, mcs->cx,
                                 mcs->cy, hwnd, nullptr, mcs->hOwner, reinterpret_cast<LPVOID>(mcs->lParam));
            if (child) {
                ::ShowWindow(child, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
                // Activation follows showing; a failed creation skips both and returns null.
                // MdiActivate checks the handle again, in case the child was destroyed while being
                // shown.
                MdiActivate(hwnd, child);
            }
            return reinterpret_cast<LRESULT>(child);
        }
        default:
            return ::DefWindowProc(hwnd, msg, wp, lp);
    }
}

// Creates the QMdiArea behind an MDICLIENT window. The area is the outer widget and its viewport
// the client, because a scroll area shows its content in the viewport.
void BuildMdiClient(WindowRecord& rec, const CREATESTRUCT&) {
    WindowRecord* parent = Record(rec.parent);
    auto* area = new QMdiArea(parent ? parent->client.data() : nullptr);
    area->setBackground(QColor::fromRgb(GetRValue(GetSysColor(COLOR_APPWORKSPACE)),
                                        GetGValue(GetSysColor(COLOR_APPWORKSPACE)),
                                        GetBValue(GetSysColor(COLOR_APPWORKSPACE))));
    rec.outer = area;
    rec.client = area->viewport();
    rec.mdiArea = area;
    rec.painted = false;
    HWND hwnd = rec.Handle();
    // Carries activations made in Qt, such as a click on a subwindow, into MdiActivate. The lambda
    // captures the handle and not rec, so it looks the record up at the time of the signal. With
    // area as context object, the connection ends when the area is destroyed.
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [hwnd](QMdiSubWindow* sub) {
        if (g_mdiSync || !sub) return;
        // The signal arrives from Qt and not through a window message, so the handler opens its
        // own event scope before it sends any.
        WindowEventScope scope;
        HWND child = WindowOfWidget(sub);
        if (child && Record(child) && Record(child)->parent == hwnd) MdiActivate(hwnd, child);
    });
}

// ---------------------------------------------------------------- scroll-bar control

ScrollState& ControlState(WindowRecord& r) { return (r.style & SBS_VERT) ? r.vscroll : r.hscroll; }

// Procedure of the SCROLLBAR class. The SBS_VERT style bit decides which of the record's two
// states holds the values, and BuildScrollBar picks by the same bit, so both work on the same one.
// Changes are made in the state first and then pushed to the widget by ApplyScrollState.
LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    ScrollState& st = ControlState(*r);
    switch (msg) {
        case SBM_SETPOS: {
            int old = st.pos;
            // A position outside the range is moved to the nearest end instead of being refused;
            // the reply is the position from before the change.
            st.pos = std::clamp(static_cast<int>(wp), st.min, st.MaxPos());
            ApplyScrollState(st);
            return old;
        }
        case SBM_GETPOS:
            return st.pos;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW:
            st.min = static_cast<int>(wp);
            st.max = static_cast<int>(lp);
            // The old position may lie outside the new range, so it is clamped again before the
            // widget sees it.
            st.pos = std::clamp(st.pos, st.min, st.MaxPos());
            ApplyScrollState(st);
            return st.pos;
        case SBM_GETRANGE:
            if (wp) *reinterpret_cast<LPINT>(wp) = st.min;
            if (lp) *reinterpret_cast<LPINT>(lp) = st.max;
            return 0;
        case SBM_SETSCROLLINFO: {
            auto* si = reinterpret_cast<LPCSCROLLINFO>(lp);
            if (!si) return st.pos;
            // Range comes first, then page, then position, since each limit depends on the values
            // before it. Fields not named in fMask keep their values.
            if (si->fMask & SIF_RANGE) {
                st.min = si->nMin;
                st.max = si->nMax;
            }
            // A page cannot be larger than the range: 0 to 99 allows at most 100. The inner max
            // keeps a reversed range from turning into a huge unsigned limit.
            if (si->fMask & SIF_PAGE)
                st.page = std::min<UINT>(si->nPage, static_cast<UINT>(std::max(0, st.max - st.min + 1)));
            if (si->fMask & SIF_POS) st.pos = si->nPos;
            st.pos = std::clamp(st.pos, st.min, st.MaxPos());
            ApplyScrollState(st);
            return st.pos;
        }
        case SBM_GETSCROLLINFO: {
            auto* si = reinterpret_cast<LPSCROLLINFO>(lp);
            if (!si) return FALSE;
            if (si->fMask & SIF_RANGE) {
                si->nMin = st.min;
                si->nMax = st.max;
            }
            if (si->fMask & SIF_PAGE) si->nPage = st.page;
            if (si->fMask & SIF_POS) si->nPos = st.pos;
            // While the thumb is not being dragged there is no separate track position, so the
            // current position is reported.
            if (si->fMask & SIF_TRACKPOS) si->nTrackPos = st.tracking ? st.trackPos : st.pos;
            return TRUE;
        }
        case SBM_ENABLE_ARROWS:
            // There is one enabled flag for the whole bar, so disabling a single arrow leaves the
            // bar enabled.
            st.enabled = wp != ESB_DISABLE_BOTH;
            ApplyScrollState(st);
            return TRUE;
        case WM_ENABLE:
            st.enabled = wp != 0;
            ApplyScrollState(st);
            return 0;
        default:
            return ::DefWindowProc(hwnd, msg, wp, lp);
    }
}

// Builds the widget for a scroll-bar control. The state is filled in before MakeScrollBar receives
// it; ownBar false marks the bar as a window in its own right, not part of another window's
// border.
void BuildScrollBar(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    ScrollState& st = (cs.style & SBS_VERT) ? rec.vscroll : rec.hscroll;
    st.which = (cs.style & SBS_VERT) ? SB_VERT : SB_HORZ;
    st.ownBar = false;
    st.visible = true;
    QScrollBar* bar = MakeScrollBar(rec.Handle(), st, parent ? parent->client.data() : nullptr,
                                    (cs.style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal);
    // The bar has no separate border, so one widget serves as both outer and client.
    rec.outer = bar;
    rec.client = bar;
    rec.painted = false;
}

bool g_systemClasses = false;

}  // namespace

// Registers the built-in classes on the first call; later calls return at once. The flag is set
// before the work, so a nested call made during registration returns instead of registering twice.
void EnsureSystemClasses() {
    if (g_systemClasses) return;
    g_systemClasses = true;
    WindowClass mdi;
    mdi.name = "MDICLIENT";
    mdi.proc = MdiClientProc;
    mdi.build = BuildMdiClient;
    RegisterSystemClass(mdi);
    WindowClass sb;
    sb.name = "SCROLLBAR";
    sb.proc = ScrollBarProc;
    sb.build = BuildScrollBar;
    RegisterSystemClass(sb);
    WindowClass plain;
    plain.name = "LyWnd";
    plain.style = CS_DBLCLKS;
    plain.proc = ::DefWindowProc;
    plain.cursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterSystemClass(plain);
    WindowClass view;
    view.name = "LyFrameOrView";
    view.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    view.proc = ::DefWindowProc;
    view.cursor = LoadCursor(nullptr, IDC_ARROW);
    // The colour index is stored plus one in place of a handle; ResolveBrush turns it back when
    // the background is erased.
    view.background = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    RegisterSystemClass(view);
    EnsureControlClasses();
}

// Before an MDI child goes: the next child becomes active (the child learns that it is
// deactivated while it still has its window).
void NoteMdiChildGoing(HWND child) {
    WindowRecord* r = Record(child);
    if (!r || !r->mdiChild) return;
    WindowRecord* cr = Record(r->parent);
    if (!cr || cr->mdiActive != child) return;
    HWND next = nullptr;
    // The list runs from the most recently activated child, so the first visible one that is not
    // itself being destroyed is the natural successor. If there is none, next stays null and the
    // client has no active child.
    for (HWND c : cr->children)
        if (c != child && Record(c) && (Record(c)->style & WS_VISIBLE) && !Record(c)->destroying) {
            next = c;
            break;
        }
    // Copied before the messages, because a handler may invalidate r; the client is looked up by
    // this handle afterwards.
    HWND client = r->parent;
    cr->mdiActive = next;
    ::SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), reinterpret_cast<LPARAM>(next));
    if (next && Record(next)) {
        ::SendMessage(next, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), reinterpret_cast<LPARAM>(next));
        if ((cr = Record(client)) && cr->mdiArea && SubOf(next)) {
            g_mdiSync = true;
            cr->mdiArea->setActiveSubWindow(SubOf(next));
            g_mdiSync = false;
        }
    }
}

// A window's own bar, made on first use when the window was created without its style.
ScrollState* OwnScrollState(HWND hwnd, int bar, bool make) {
    WindowRecord* r = Record(hwnd);
    if (!r || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
    ScrollState& st = bar == SB_VERT ? r->vscroll : r->hscroll;
    // A bar needs a non-client widget to sit on, separate from the client. Windows without that
    // split get null even with make set.
    if (!st.bar && make && r->nc && r->client != r->nc) {
        st.ownBar = true;
        st.which = bar;
        // A new bar starts hidden, so the layout does not change until SetBarVisible turns it on.
        // The style bit is set already at creation.
        st.visible = false;
        MakeScrollBar(hwnd, st, r->nc, bar == SB_VERT ? Qt::Vertical : Qt::Horizontal);
        r->style |= bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    }
    return st.bar ? &st : nullptr;
}

// Showing or hiding a bar changes the space left for the client, so the layout is redone first and
// the geometry change is announced after it. The early return avoids both when nothing changes.
void SetBarVisible(HWND hwnd, ScrollState& st, bool visible) {
    if (st.visible == visible) return;
    st.visible = visible;
    if (WindowRecord* r = Record(hwnd)) {
        r->LayoutNonClient();
        r->NotifyGeometry();
    }
}

}  // namespace ly

using ly::Record;
using ly::WindowRecord;

// ---------------------------------------------------------------- default procedure

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    switch (msg) {
        case WM_NCCREATE:
            return TRUE;
        case WM_SETTEXT: {
            // A null pointer clears the text. The title goes to the MDI subwindow if there is one,
            // otherwise to a top-level widget; for other windows just the stored text changes.
            r->text = lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            QString t = QString::fromStdString(r->text);
            if (r->subWindow)
                r->subWindow->setWindowTitle(t);
            else if (r->outer && r->outer->isWindow())
                r->outer->setWindowTitle(t);
            return TRUE;
        }
        case WM_GETTEXT: {
            if (wp == 0 || !lp) return 0;
            // wParam counts the terminator. For "Hello" and a buffer of 5, four characters and the
            // zero are written and 4 is returned; a size of 0 is refused above, as the subtraction
            // would wrap.
            std::size_t n = std::min<std::size_t>(r->text.size(), static_cast<std::size_t>(wp) - 1);
            std::memcpy(reinterpret_cast<char*>(lp), r->text.data(), n);
            reinterpret_cast<char*>(lp)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(r->text.size());
        case WM_CLOSE:
            // An MDI child is closed through its client, which destroys it on WM_MDIDESTROY, so a
            // client procedure can step in. Other windows are destroyed directly.
            if (r->mdiChild)
                ::SendMessage(r->parent, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
            else
                ::DestroyWindow(hwnd);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system, so they are
            // masked off before comparing: 0xF063 still counts as SC_CLOSE, 0xF060.
            switch (wp & 0xFFF0) {
                case SC_CLOSE:
                    if (!(r->cls && (r->cls->style & CS_NOCLOSE))) ::SendMessage(hwnd, WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE:
                    ::ShowWindow(hwnd, SW_MINIMIZE);
                    return 0;
                case SC_MAXIMIZE:
                    ::ShowWindow(hwnd, SW_SHOWMAXIMIZED);
                    return 0;
                case SC_RESTORE:
                    ::ShowWindow(hwnd, SW_RESTORE);
                    return 0;
                case SC_KEYMENU: {
                    HMENU sys = ::GetSystemMenu(hwnd, FALSE);
                    RECT rc;
                    ::GetWindowRect(hwnd, &rc);
                    // TPM_RETURNCMD makes the menu return the choice rather than send it; 0 means
                    // that nothing was chosen. The choice is posted, so it runs after this handler
                    // has returned.
                    UINT cmd = ::TrackPopupMenu(sys, TPM_RETURNCMD | TPM_LEFTBUTTON, rc.left, rc.top, 0, hwnd,
                                                nullptr);
                    if (cmd) ::PostMessage(hwnd, WM_SYSCOMMAND, cmd, 0);
                    return 0;
                }
                default:
                    return 0;
            }
        case WM_ERASEBKGND: {
            // Without a class or a background brush the answer is 0, meaning that the background
            // was not erased.
            HBRUSH brush = r->cls ? ly::ResolveBrush(r->cls->background) : nullptr;
            CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wp));
            CGdiObject* obj = brush ? CGdiObject::FromHandle(brush) : nullptr;
            if (!dc || !obj) return 0;
            RECT rc;
            ::GetClientRect(hwnd, &rc);
            dc->FillRect(&rc, static_cast<CBrush*>(obj));
            return 1;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            ::BeginPaint(hwnd, &ps);
            ::EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETCURSOR: {
            // The parent is asked first, and a nonzero answer means that it has set the cursor.
            // With default procedures all the way up, the request climbs to the top before the
            // child's class cursor is used.
            if (r->parent && LOWORD(lp) == HTCLIENT) {
                if (::SendMessage(r->parent, WM_SETCURSOR, wp, lp)) return TRUE;
                // The parent's handler may have destroyed this window; the request then counts as
                // handled, since there is no record left to read.
                if (!(r = Record(hwnd))) return TRUE;
            }
            // A parent asked about its child's area leaves the cursor to the child.
            if (reinterpret_cast<HWND>(wp) != hwnd) return FALSE;
            if (LOWORD(lp) == HTCLIENT && r->cls && r->cls->cursor) {
                ::SetCursor(r->cls->cursor);
                return TRUE;
            }
            return FALSE;
        }
        // An unhandled wheel message climbs from parent to parent until one handles it; a
        // top-level window ends the climb with 0.
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            return r->parent ? ::SendMessage(r->parent, msg, wp, lp) : 0;
        case WM_MOUSEACTIVATE:
            // A nonzero answer from the parent wins, so an ancestor can prevent activation by a
            // click on a child.
            if (r->parent) {
                LRESULT res = ::SendMessage(r->parent, msg, wp, lp);
                if (res) return res;
            }
            return MA_ACTIVATE;
        // The default turns a right-button release into WM_CONTEXTMENU, converting client to
        // screen coordinates. The casts to WORD keep the low 16 bits, so -8 on a monitor to the
        // left travels as 0xFFF8 and reads back as -8 when taken as a signed value.
        case WM_RBUTTONUP: {
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ::ClientToScreen(hwnd, &p);
            ::SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                          MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
            return 0;
        }
        // Goes up the parent chain until a window handles it, so a frame can offer a menu for its
        // children.
        case WM_CONTEXTMENU:
            return r->parent ? ::SendMessage(r->parent, msg, wp, lp) : 0;
        case WM_SETREDRAW:
            r->redraw = wp != 0;
            if (r->client) r->client->setUpdatesEnabled(r->redraw);
            return 0;
        case WM_SETFONT:
            r->font = reinterpret_cast<HFONT>(wp);
            if (LOWORD(lp)) ::InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(r->font);
        case WM_SETICON: {
            // A nonzero wParam selects the big icon, zero the small one; the reply is the icon
            // that was replaced.
            HICON old = wp ? r->iconBig : r->iconSmall;
            (wp ? r->iconBig : r->iconSmall) = reinterpret_cast<HICON>(lp);
            // A top-level window shows its big icon; an MDI child's caption its small one, or
            // the big one while it has no small one.
            if (r->outer && r->outer->isWindow() && wp)
                ly::ApplyWindowIcon(r->outer, reinterpret_cast<HICON>(lp));
            else if (r->outer && r->subWindow && (!wp || !r->iconSmall))
                ly::ApplyWindowIcon(r->outer, reinterpret_cast<HICON>(lp));
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETICON:
            return reinterpret_cast<LRESULT>(wp ? r->iconBig : r->iconSmall);
        case WM_WINDOWPOSCHANGED:
            r->NotifyGeometry();
            return 0;
        case WM_ACTIVATE:
            // The high word of wParam is nonzero for a minimized window, which should not take the
            // focus even when it is activated.
            if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) ::SetFocus(hwnd);
            return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 of lParam says that Alt was held. Alt+F4 in a child closes its top-level
            // window; the command is posted, so key handling finishes before the window goes.
            if (wp == VK_F4 && (lp & (1 << 29))) {
                HWND top = ::GetAncestorTopLevel(hwnd);
                if (top) ::PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCHAR:
            // Alt+Space opens the system menu of the top-level window, by way of the SC_KEYMENU
            // case above.
            if (wp == ' ' && (lp & (1 << 29))) {
                HWND top = ::GetAncestorTopLevel(hwnd);
                if (top) ::SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            }
            return 0;
        // Edit fields and lists get the window colour, the remaining control kinds the button-face
        // colour, unless a parent answers differently.
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORMSGBOX:
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        default:
            return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return proc ? proc(hwnd, msg, wp, lp) : 0;
}

// ---------------------------------------------------------------- classes

ATOM RegisterClass(const WNDCLASS* wc) {
    // A class needs a non-empty name that is still free. The system classes are registered before
    // the search, so their names count as taken; failures return 0.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) return 0;
    ly::EnsureSystemClasses();
    const ly::WindowClass* existing = ly::FindWindowClass(wc->lpszClassName);
    if (existing) return 0;  // already registered
    ly::WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc ? wc->lpfnWndProc : ::DefWindowProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    ly::RegisterProgramClass(std::move(c));
    // Successful registrations are numbered upward from 0xC000, so the first gets 0xC000 and the
    // second 0xC001. A refused registration uses up no number.
    static ATOM next = 0xC000;
    return next++;
}

BOOL UnregisterClass(LPCTSTR className, HINSTANCE) {
    if (!className) return FALSE;
    return ly::UnregisterProgramClass(className) ? TRUE : FALSE;
}

// Finds system classes as well as the program's own, hence the registration call up front. The
// returned name points into the stored class and must not be used after that class is gone; the
// menu name is reported as null.
BOOL GetClassInfo(HINSTANCE, LPCTSTR className, WNDCLASS* wc) {
    ly::EnsureSystemClasses();
    const ly::WindowClass* c = className ? ly::FindWindowClass(className) : nullptr;
    if (!c || !wc) return FALSE;
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = nullptr;
    wc->lpszClassName = c->name.c_str();
    return TRUE;
}

int GetClassName(HWND hwnd, LPTSTR buffer, int size) {
    WindowRecord* r = Record(hwnd);
    if (!r || !buffer || size <= 0) return 0;
    // Size includes the terminator, so at most size - 1 characters are copied. A longer name is
    // cut, and the returned length is that of the cut text.
    std::size_t n = std::min<std::size_t>(r->className.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, r->className.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// Builds the class name from the arguments themselves, so equal arguments share one class and
// different ones get different names. The static map owns the strings, which keeps the returned
// pointer valid after the call.
LPCTSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::map<std::string, std::string> names;
    char key[128];
    std::snprintf(key, sizeof key, "Ly:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    auto it = names.find(key);
    // A remembered name is not enough: the class may have been unregistered since, and then it is
    // registered again below.
    if (it != names.end() && ly::FindWindowClass(it->second)) return it->second.c_str();
    WNDCLASS wc;
    wc.style = classStyle;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = cursor;
    wc.hbrBackground = background;
    wc.hIcon = icon;
    std::string name = key;
    wc.lpszClassName = name.c_str();
    if (!ly::FindWindowClass(name)) ::RegisterClass(&wc);
    names[key] = name;
    return names[key].c_str();
}

// Searches this program's windows first, then the shell desktop, then other instances. The last
// two are tried only for a class name without a title.
HWND FindWindow(LPCTSTR className, LPCTSTR windowName) {
    if (HWND h = ly::FindLocalWindow(className, windowName)) return h;
    if (className && !windowName)
        if (HWND shell = ly::ShellDesktopWindow(className)) return shell;
    if (className && !windowName) return ly::FindOtherInstanceWindow(className);
    return nullptr;
}

// ---------------------------------------------------------------- scroll bars

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw) {
    if (bar == SB_CTL)
        return static_cast<int>(::SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(si)));
    ly::ScrollState* st = ly::OwnScrollState(hwnd, bar, true);
    if (!st || !si) return 0;
    if (si->fMask & SIF_RANGE) {
        st->min = si->nMin;
        st->max = si->nMax;
    }
    if (si->fMask & SIF_PAGE)
        st->page = std::min<UINT>(si->nPage, static_cast<UINT>(std::max(0, st->max - st->min + 1)));
    if (si->fMask & SIF_POS) st->pos = si->nPos;
    st->pos = std::clamp(st->pos, st->min, st->MaxPos());
    // There is something to scroll only if the highest position lies above the lowest.
    const bool scrolls = st->MaxPos() > st->min;
    // A change of position alone leaves visibility and the enabled flag as they are. When range or
    // page changes and nothing can scroll, the bar is hidden, or, with SIF_DISABLENOSCROLL, kept
    // in view but disabled.
    if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
        if (si->fMask & SIF_DISABLENOSCROLL) {
            st->enabled = scrolls;
            ly::SetBarVisible(hwnd, *st, true);
        } else {
            st->enabled = true;
            ly::SetBarVisible(hwnd, *st, scrolls);
        }
    }
    // SetBarVisible redoes the layout and announces the new geometry, after which the old pointer
    // may be stale. The state is fetched again, without creating a bar, and 0 is returned if it is
    // gone.
    if ((st = ly::OwnScrollState(hwnd, bar, false))) ly::ApplyScrollState(*st);
    return st ? st->pos : 0;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si) {
    if (bar == SB_CTL)
        return static_cast<BOOL>(::SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)));
    ly::ScrollState* st = ly::OwnScrollState(hwnd, bar, false);
    // A window without this bar gets FALSE, and the caller's structure stays untouched.
    if (!st || !si) return FALSE;
    if (si->fMask & SIF_RANGE) {
        si->nMin = st->min;
        si->nMax = st->max;
    }
    if (si->fMask & SIF_PAGE) si->nPage = st->page;
    if (si->fMask & SIF_POS) si->nPos = st->pos;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = st->tracking ? st->trackPos : st->pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
    if (bar == SB_CTL)
        return static_cast<int>(::SendMessage(hwnd, SBM_SETPOS, static_cast<WPARAM>(pos), redraw));
    ly::ScrollState* st = ly::OwnScrollState(hwnd, bar, true);
    if (!st) return 0;
    int old = st->pos;
    // The position is clamped to the range, and the reply is the previous one. Unlike
    // SetScrollInfo with a new range, this does not show or hide the bar.
    st->pos = std::clamp(pos, st->min, st->MaxPos());
    ly::ApplyScrollState(*st);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    if (bar == SB_CTL) return static_cast<int>(::SendMessage(hwnd, SBM_GETPOS, 0, 0));
    ly::ScrollState* st = ly::OwnScrollState(hwnd, bar, false);
    // The 0 for a missing bar looks the same as a real position 0; GetScrollInfo tells the two
    // apart.
    return st ? st->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = minPos;
    si.nMax = maxPos;
    if (bar == SB_CTL) {
        ::SendMessage(hwnd, SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos);
        return TRUE;
    }
    // Checked here because SetScrollInfo returns 0 both for a missing bar and for position 0,
    // which would not show whether the call worked. Going through it also applies its rules for
    // showing and hiding.
    if (!ly::OwnScrollState(hwnd, bar, true)) return FALSE;
    ::SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    if (bar == SB_CTL) {
        ::SendMessage(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
        return TRUE;
    }
    ly::ScrollState* st = ly::OwnScrollState(hwnd, bar, false);
    // Both outputs are optional and become 0 when there is no bar, so the caller does not read
    // leftover values even if it ignores FALSE.
    if (minPos) *minPos = st ? st->min : 0;
    if (maxPos) *maxPos = st ? st->max : 0;
    return st ? TRUE : FALSE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    if (bar == SB_CTL) return ::ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != SB_BOTH && bar != b) continue;
        // Creates a missing bar only when showing; hiding a bar that does not exist does nothing.
        // SB_BOTH lets both turns of the loop through.
        ly::ScrollState* st = ly::OwnScrollState(hwnd, b, show != FALSE);
        if (st) ly::SetBarVisible(hwnd, *st, show != FALSE);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
    if (bar == SB_CTL) return static_cast<BOOL>(::SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
    for (int b : {SB_HORZ, SB_VERT}) {
        if (bar != SB_BOTH && static_cast<int>(bar) != b) continue;
        // Bars that do not exist are skipped, and the call still returns TRUE. As with
        // SBM_ENABLE_ARROWS, only ESB_DISABLE_BOTH disables the bar.
        if (ly::ScrollState* st = ly::OwnScrollState(hwnd, b, false)) {
            st->enabled = arrows != ESB_DISABLE_BOTH;
            ly::ApplyScrollState(*st);
        }
    }
    return TRUE;
}
