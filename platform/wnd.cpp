// CWnd: the object side of a window and its message dispatch.
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/gdi_private.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/window_private.h"

namespace ly {
namespace {

// Messages that objects on this thread are handling, innermost last. CallObjectProc pushes and
// pops, and nested sends make it a stack. A pointer to the top is good only until the next push or
// pop.
thread_local std::vector<MSG> t_current;

// On a thread other than the user-interface thread, objects stand for windows on that thread
// alone (Attach, FromHandle there): the window's record, which the user-interface thread owns,
// is never touched.
struct ThreadHandles {
    // Objects put here by Attach and taken out by Detach. The map does not own them.
    std::map<HWND, CWnd*> permanent;
    // Wrappers that FromHandle makes on this thread, owned by the map and freed by ClearTemporary.
    std::map<HWND, std::unique_ptr<CWnd>> temporary;
    void ClearTemporary() {
        // With the handle emptied, the CWnd destructor has nothing to detach. Otherwise it would
        // call Detach, which reaches back into these maps while they are being cleared.
        for (auto& [h, w] : temporary) w->m_hWnd = nullptr;
        temporary.clear();
    }
    // Runs at thread exit, so the wrappers lose their handles before the maps themselves are
    // destroyed.
    ~ThreadHandles() { ClearTemporary(); }
};
ThreadHandles& WorkerHandles() {
    thread_local ThreadHandles handles;
    return handles;
}

// Gives the scroll-bar object for the handle in a scroll message. A null handle, which stands for
// the window's own bar, gives null, and so does a window whose object is not a CScrollBar.
CScrollBar* ScrollBarOf(HWND hwnd) {
    CWnd* w = hwnd ? CWnd::FromHandle(hwnd) : nullptr;
    return dynamic_cast<CScrollBar*>(w);
}

}  // namespace

// Both conditions are needed. After a plain Attach there is an object but messages stay with the
// window's procedure, and after Detach the routed flag can remain set with no object to receive
// them.
bool RoutesToObject(const WindowRecord& rec) { return rec.permanent && rec.routed; }

// Runs a message through the object with the message on t_current, so that Default and
// GetCurrentMessage can find it. An exception from the handler is reported and turned into a
// result here, and the pop below runs on that path too.
LRESULT CallObjectProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m{hwnd, message, wParam, lParam, GetTickCount()};
    t_current.push_back(m);
    LRESULT result = 0;
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        ReportWindowProcException(std::current_exception(), &m);
        // -1 from WM_CREATE is the Windows answer for refusing creation, so a window whose
        // OnCreate threw is not kept as if it had succeeded. Other messages answer 0.
        result = message == WM_CREATE ? -1 : 0;
    }
    t_current.pop_back();
    return result;
}

// Hands the exception to the handler installed in MessageLoopService, or prints it to stderr when
// there is none. A null msg prints as message 0x0.
void ReportWindowProcException(std::exception_ptr error, const MSG* msg) {
    if (auto handler = GetService<MessageLoopService>().onException) {
        handler(error, msg);
        return;
    }
    try {
        // An exception_ptr cannot be inspected directly; throwing it again lets the catch clauses
        // sort it by type and reach what().
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lyrano: message 0x%x: %s\n", msg ? msg->message : 0u, e.what());
    } catch (...) {
        std::fprintf(stderr, "lyrano: message 0x%x: unknown exception\n", msg ? msg->message : 0u);
    }
}

}  // namespace ly

using ly::Record;
using ly::WindowRecord;

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

CWnd::CWnd() = default;

// On the user-interface thread, destroying the permanent object of a window destroys the window
// too. A temporary object is not the record's permanent one, so its end leaves the window alone.
// On another thread the object just lets go of the handle, because the window belongs to the
// user-interface thread.
CWnd::~CWnd() {
    if (m_hWnd && !ly::IsUiThread()) {
        Detach();
        return;
    }
    if (m_hWnd && Record(m_hWnd) && Record(m_hWnd)->permanent == this) {
        HWND h = m_hWnd;
        WindowRecord* r = Record(h);
        // The links are cut before DestroyWindow so that the messages sent during destruction go
        // to the window's procedure and not to an object whose derived parts are already gone. A
        // derived class that needs its OnDestroy to run must therefore destroy the window before
        // this destructor is reached.
        r->permanent = nullptr;
        r->routed = false;
        m_hWnd = nullptr;
        ::DestroyWindow(h);
    }
}

// Looks up without creating anything: null means that no object is attached, even when the window
// exists. Code that must reach the program's own object uses this and not FromHandle.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (!ly::IsUiThread()) {
        auto& map = ly::WorkerHandles().permanent;
        auto it = map.find(hwnd);
        return it == map.end() ? nullptr : it->second;
    }
    WindowRecord* r = Record(hwnd);
    return r ? r->permanent : nullptr;
}

// Returns the attached object, else a cached temporary one, else a new temporary one; null for a
// handle with no window. A temporary lives until DeleteTempMap or the end of its record or thread,
// so callers should keep the HWND and not the pointer.
CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!ly::IsUiThread()) {
        if (CWnd* w = FromHandlePermanent(hwnd)) return w;
        if (!::IsWindow(hwnd)) return nullptr;
        // operator[] adds an empty slot for a new handle, which is filled at once. The slot keeps
        // the wrapper, so repeated calls on this thread give the same pointer.
        auto& t = ly::WorkerHandles().temporary[hwnd];
        if (!t) {
            t = std::make_unique<CWnd>();
            t->m_hWnd = hwnd;
        }
        return t.get();
    }
    WindowRecord* r = Record(hwnd);
    if (!r) return nullptr;
    if (r->permanent) return r->permanent;
    if (!r->temporary) {
        // The window class chooses the type of the wrapper. If it gives none, a "SCROLLBAR" window
        // still gets a CScrollBar, which the cast in ScrollBarOf depends on, and other windows get
        // a plain CWnd.
        CWnd* t = (r->cls && r->cls->makeTemporary) ? r->cls->makeTemporary() : nullptr;
        if (!t && r->className == "SCROLLBAR") t = new CScrollBar;
        if (!t) t = new CWnd;
        t->m_hWnd = hwnd;
        // The record owns the wrapper from here on.
        r->temporary.reset(t);
    }
    return r->temporary.get();
}

// Frees the temporary objects: those of the calling thread on a worker, those of the window
// records on the user-interface thread. Pointers that FromHandle gave for windows without a
// permanent object dangle afterwards, so no caller further up the stack may still be using one.
void CWnd::DeleteTempMap() {
    if (!ly::IsUiThread()) {
        ly::WorkerHandles().ClearTemporary();
        return;
    }
    for (HWND h : ly::AllWindows()) {
        WindowRecord* r = Record(h);
        if (r && r->temporary) {
            // Emptied first so that the wrapper's destructors find no window to act on.
            r->temporary->m_hWnd = nullptr;
            r->temporary.reset();
        }
    }
}

// Ties this object to an existing window. It fails when the object already has a window, when the
// handle is not live, or when another object is attached. It does not set the routed flag, so on a
// window that was not routed before, messages keep going to its procedure; SubclassWindow is the
// call that redirects them. A temporary made earlier stays in the record, but FromHandle now
// prefers this object.
BOOL CWnd::Attach(HWND hwnd) {
    if (!ly::IsUiThread()) {
        auto& map = ly::WorkerHandles().permanent;
        if (m_hWnd || !::IsWindow(hwnd) || map.count(hwnd)) return FALSE;
        map[hwnd] = this;
        m_hWnd = hwnd;
        return TRUE;
    }
    WindowRecord* r = Record(hwnd);
    if (!r || r->permanent || m_hWnd) return FALSE;
    r->permanent = this;
    // A window whose messages went to an object (made by one, or subclassed) sends them to
    // this one now.
    if (r->routed && !m_pfnSuper) m_pfnSuper = r->proc == ::DefWindowProc ? nullptr : r->proc;
    m_hWnd = hwnd;
    return TRUE;
}

// Lets go of the window without destroying it and returns the old handle. The record's routed flag
// is left as it was, so that an object attached later receives the messages; UnsubclassWindow is
// the variant that clears it.
HWND CWnd::Detach() {
    HWND h = m_hWnd;
    if (!ly::IsUiThread()) {
        auto& map = ly::WorkerHandles().permanent;
        if (auto it = map.find(h); it != map.end() && it->second == this) map.erase(it);
        m_hWnd = nullptr;
        return h;
    }
    // Comparing with this matters: a temporary object that detaches must not cut off the permanent
    // one of the same window.
    if (WindowRecord* r = Record(h); r && r->permanent == this) r->permanent = nullptr;
    m_hWnd = nullptr;
    return h;
}

// Attaches to an existing window and then redirects its messages to this object, keeping the
// former procedure in m_pfnSuper so that DefWindowProc can pass on what the object does not
// handle. It works on the user-interface thread alone, since it changes the record.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!ly::IsUiThread()) return FALSE;
    WindowRecord* r = Record(hwnd);
    if (!r || !Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    // PreSubclassWindow is an overridable hook and may destroy the window, so the earlier record
    // pointer cannot be used after it.
    r = Record(hwnd);
    if (!r) return FALSE;
    // Null stands for the default procedure: CWnd::DefWindowProc then calls ::DefWindowProc
    // directly.
    m_pfnSuper = (r->proc == ::DefWindowProc) ? nullptr : r->proc;
    // Set last, so on a window not routed before, messages sent during PreSubclassWindow still
    // reach the old procedure.
    r->routed = true;
    return TRUE;
}

// A null parent, or an id that the parent does not have, gives FALSE and leaves this object
// unattached.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    HWND h = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
    return h ? SubclassWindow(h) : FALSE;
}

// Undoes SubclassWindow. The flag is cleared before Detach because Detach empties m_hWnd, which
// the record lookup needs. Clearing m_pfnSuper lets a later Attach or SubclassWindow take up the
// procedure of the next window.
HWND CWnd::UnsubclassWindow() {
    m_pfnSuper = nullptr;
    if (WindowRecord* r = Record(m_hWnd); r && r->permanent == this && ly::IsUiThread()) r->routed = false;
    return Detach();
}

void CWnd::PreSubclassWindow() {}

// ---------------------------------------------------------------- creation

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // Overrides may change the fields of cs, and CreateEx creates the window from cs and not from
    // its own arguments. Returning FALSE cancels the creation.
    if (!cs.lpszClass) cs.lpszClass = "LyWnd";
    return TRUE;
}

// Creates a window for this object. The arguments go through PreCreateWindow, which may change or
// refuse them, and then to CreateWindowEx with this object announced as the one being created for.
BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    // Refused without calling PostNcDestroy, since the object is still in use by its present
    // window.
    if (m_hWnd) return FALSE;
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs)) {
        // No window exists that could send WM_NCDESTROY, so the final hook is called by hand. An
        // override may delete the object there, which is why no member is touched after it.
        PostNcDestroy();
        return FALSE;
    }
    // Copies of both strings last through the creation, whatever the handlers that run during it
    // do with the originals. A null title is still passed on as null, not as an empty string.
    std::string cls = cs.lpszClass ? cs.lpszClass : "LyWnd";
    std::string name = cs.lpszName ? cs.lpszName : "";
    // Announced before the call so that the window can be tied to this object while it is being
    // created and OnCreate can already use m_hWnd. Nothing below stores the returned handle in the
    // object.
    ly::SetCreatingWindow(this);
    HWND h = ::CreateWindowEx(cs.dwExStyle, cls.c_str(), cs.lpszName ? name.c_str() : nullptr,
                              static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu,
                              cs.hInstance, cs.lpCreateParams);
    // Cleared on success and failure alike, or the next window created on this thread could be
    // tied to this object.
    ly::SetCreatingWindow(nullptr);
    return h ? TRUE : FALSE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    // The rectangle becomes position and size: left 10 and right 110 give x 10 and width 100. For
    // a child window the menu argument carries the control id, hence the cast.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), param);
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
    // WS_CHILD is added whatever the caller passes. The context travels as the creation parameter,
    // where OnCreate finds it in lpCreateParams.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

// Handlers run inside the call, and a PostNcDestroy override may delete this object, so no member
// may be read after it.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// Last call on the object after its window is gone; m_hWnd is already null. An object made with
// new can delete itself in an override.
void CWnd::PostNcDestroy() {}

// ---------------------------------------------------------------- messages

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // FALSE from OnWndMsg means not handled; whatever it left in result is then replaced by the
    // answer of the default procedure.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// A subclassed window falls back to the procedure it had before, so a control keeps its own
// behaviour for messages the object leaves alone.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Lets a handler ask for the default treatment of its message. The parameters are those the
// message arrived with, so changes a handler made to its decoded arguments have no effect here.
// Messages sent meanwhile have been popped again, so a handler still finds its own on top.
LRESULT CWnd::Default() {
    const MSG* m = GetCurrentMessage();
    if (!m) return 0;
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

// Outside of an object's dispatch the last input message stands in. The pointer leads into
// t_current, so copy the MSG before sending further messages if it is needed afterwards.
const MSG* CWnd::GetCurrentMessage() {
    if (!ly::t_current.empty()) return &ly::t_current.back();
    return &ly::LastInputMessage();
}

// Decodes a message and calls its virtual handler. TRUE means handled, even when the handler did
// no more than call Default. Handlers without a return value leave *res at 0 unless their case
// sets it, so the value that Default gave inside them is dropped.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wp, LPARAM lp, LRESULT* res) {
    LRESULT dummy = 0;
    if (!res) res = &dummy;
    *res = 0;
    // Decoded up front for the mouse cases and meaningless for many others. The coordinates are
    // signed, because a captured mouse can be left of or above the client area. By Windows
    // convention the wheel and context-menu messages carry screen coordinates.
    const CPoint pt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    // For key messages the low word is the repeat count and the high word holds the scan code and
    // key flags.
    const UINT rep = LOWORD(lp);
    const UINT flg = HIWORD(lp);
    // Offers a notification to the control that sent it before this window handles it. A control
    // without a permanent object cannot answer, and the test against this stops a window from
    // being asked about its own message here.
    auto child = [&](HWND h) -> BOOL {
        CWnd* c = h ? FromHandlePermanent(h) : nullptr;
        return c && c != this && c->OnChildNotify(message, wp, lp, res);
    };
    switch (message) {
        case WM_CREATE:
            *res = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp));
            return TRUE;
        case WM_DESTROY:
            OnDestroy();
            return TRUE;
        case WM_NCDESTROY:
            OnNcDestroy();
            return TRUE;
        case WM_CLOSE:
            OnClose();
            return TRUE;
        // Width and height are taken as unsigned words, unlike the position in WM_MOVE.
        case WM_SIZE:
            OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp));
            return TRUE;
        // Positions can be negative: x = -5 arrives as 0xFFFB, and the cast to SHORT turns it
        // back.
        case WM_MOVE:
            OnMove(static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp)));
            return TRUE;
        case WM_PAINT:
            OnPaint();
            return TRUE;
        case WM_ERASEBKGND:
            *res = OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wp)));
            return TRUE;
        case WM_TIMER:
            OnTimer(static_cast<UINT_PTR>(wp));
            return TRUE;
        case WM_SHOWWINDOW:
            OnShowWindow(static_cast<BOOL>(wp), static_cast<UINT>(lp));
            return TRUE;
        case WM_ACTIVATE:
            OnActivate(LOWORD(wp), FromHandle(reinterpret_cast<HWND>(lp)), HIWORD(wp));
            return TRUE;
        case WM_MOUSEACTIVATE:
            *res = OnMouseActivate(FromHandle(reinterpret_cast<HWND>(wp)), LOWORD(lp), HIWORD(lp));
            return TRUE;
        case WM_SETFOCUS:
            OnSetFocus(FromHandle(reinterpret_cast<HWND>(wp)));
            return TRUE;
        case WM_KILLFOCUS:
            OnKillFocus(FromHandle(reinterpret_cast<HWND>(wp)));
            return TRUE;
        case WM_ENABLE:
            OnEnable(static_cast<BOOL>(wp));
            return TRUE;
        case WM_SETCURSOR:
            *res = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wp)), LOWORD(lp), HIWORD(lp));
            return TRUE;
        case WM_MOUSEMOVE:
            OnMouseMove(static_cast<UINT>(wp), pt);
            return TRUE;
        case WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<UINT>(wp), pt);
            return TRUE;
        case WM_LBUTTONUP:
            OnLButtonUp(static_cast<UINT>(wp), pt);
            return TRUE;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(static_cast<UINT>(wp), pt);
            return TRUE;
        case WM_RBUTTONDOWN:
            OnRButtonDown(static_cast<UINT>(wp), pt);
            return TRUE;
        case WM_RBUTTONUP:
            OnRButtonUp(static_cast<UINT>(wp), pt);
            return TRUE;
        case WM_RBUTTONDBLCLK:
            OnRButtonDblClk(static_cast<UINT>(wp), pt);
            return TRUE;
        case WM_MBUTTONDOWN:
            OnMButtonDown(static_cast<UINT>(wp), pt);
            return TRUE;
        case WM_MBUTTONUP:
            OnMButtonUp(static_cast<UINT>(wp), pt);
            return TRUE;
        // The high word is a signed distance: 0xFF88 means -120, one notch towards the user.
        case WM_MOUSEWHEEL:
            *res = OnMouseWheel(LOWORD(wp), static_cast<short>(HIWORD(wp)), pt);
            return TRUE;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return TRUE;
        case WM_CAPTURECHANGED:
            OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lp)));
            return TRUE;
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wp), rep, flg);
            return TRUE;
        case WM_KEYUP:
            OnKeyUp(static_cast<UINT>(wp), rep, flg);
            return TRUE;
        case WM_CHAR:
            OnChar(static_cast<UINT>(wp), rep, flg);
            return TRUE;
        case WM_SYSKEYDOWN:
            OnSysKeyDown(static_cast<UINT>(wp), rep, flg);
            return TRUE;
        case WM_SYSKEYUP:
            OnSysKeyUp(static_cast<UINT>(wp), rep, flg);
            return TRUE;
        case WM_SYSCHAR:
            OnSysChar(static_cast<UINT>(wp), rep, flg);
            return TRUE;
        // A scroll-bar control comes with its handle in lp and may handle the message itself. For
        // the window's own bar lp is 0 and the handler gets a null CScrollBar. The position has 16
        // bits here, so 70000 arrives as 4464; GetScrollInfo gives the full value.
        case WM_HSCROLL:
            if (child(reinterpret_cast<HWND>(lp))) return TRUE;
            OnHScroll(LOWORD(wp), HIWORD(wp), ly::ScrollBarOf(reinterpret_cast<HWND>(lp)));
            return TRUE;
        case WM_VSCROLL:
            if (child(reinterpret_cast<HWND>(lp))) return TRUE;
            OnVScroll(LOWORD(wp), HIWORD(wp), ly::ScrollBarOf(reinterpret_cast<HWND>(lp)));
            return TRUE;
        case WM_INITMENU:
            OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(wp)));
            return TRUE;
        case WM_INITMENUPOPUP:
            OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wp)), LOWORD(lp), HIWORD(lp));
            return TRUE;
        case WM_MENUSELECT:
            OnMenuSelect(LOWORD(wp), HIWORD(wp), reinterpret_cast<HMENU>(lp));
            return TRUE;
        case WM_SYSCOMMAND:
            OnSysCommand(static_cast<UINT>(wp), lp);
            return TRUE;
        // The structure names the control by id and not by handle, so the window is looked up
        // first. Menu items have no control to ask and go straight to OnMeasureItem.
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lp);
            if (mis && mis->CtlType != ODT_MENU && child(::GetDlgItem(m_hWnd, static_cast<int>(mis->CtlID))))
                return TRUE;
            OnMeasureItem(static_cast<int>(wp), mis);
            *res = TRUE;
            return TRUE;
        }
        // Unlike WM_MEASUREITEM, this structure carries the control's handle. For a menu item that
        // field holds the menu, so the type must be tested before it is used as a window.
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lp);
            if (dis && dis->CtlType != ODT_MENU && child(dis->hwndItem)) return TRUE;
            OnDrawItem(static_cast<int>(wp), dis);
            *res = TRUE;
            return TRUE;
        }
        // These have no handler of their own: the control may answer through OnChildNotify, with
        // its brush in *res. Otherwise FALSE sends the message to the default procedure, which
        // picks the colours.
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORSCROLLBAR:
            return child(reinterpret_cast<HWND>(lp));
        case WM_CONTEXTMENU:
            OnContextMenu(FromHandle(reinterpret_cast<HWND>(wp)), pt);
            return TRUE;
        case WM_DROPFILES:
            OnDropFiles(reinterpret_cast<HDROP>(wp));
            return TRUE;
        case WM_GETMINMAXINFO:
            OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp));
            return TRUE;
        case WM_WINDOWPOSCHANGING:
            OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lp));
            return TRUE;
        case WM_WINDOWPOSCHANGED:
            OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lp));
            return TRUE;
        case WM_PARENTNOTIFY:
            OnParentNotify(LOWORD(wp), lp);
            return TRUE;
        // An unhandled command returns FALSE so that a subclassed procedure or the default one
        // still sees it.
        case WM_COMMAND:
            if (OnCommand(wp, lp)) {
                *res = 0;
                return TRUE;
            }
            return FALSE;
        case WM_NOTIFY:
            return OnNotify(wp, lp, res);
        // Messages not listed go to DefWindowProc by way of WindowProc. A derived class handles
        // further ones by overriding OnWndMsg or WindowProc and calling this one for the rest.
        default:
            return FALSE;
    }
}

namespace {
// Collects whether an update handler enabled or disabled a command.
class EnabledTest : public CCmdUI {
public:
    // Starts as TRUE, so a command whose update handler does not touch it, or that has no update
    // handler, counts as enabled.
    BOOL enabled = TRUE;
    void Enable(BOOL on) override {
        enabled = on;
        // Marks the state as decided by a handler, as other CCmdUI kinds do for their callers.
        m_bEnableChanged = TRUE;
    }
    // Check marks and text do not matter for the question asked here, and there is no menu item or
    // button to change.
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
};
}  // namespace

// Routes a command. With a control handle in lParam it is a notification: the control is asked
// first, then the command targets get its id and code. Without one it comes from a menu or an
// accelerator and is tested for being enabled before it runs. An id of 0 is left unhandled.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const HWND ctl = reinterpret_cast<HWND>(lParam);
    int code = HIWORD(wParam);
    if (ctl) {
        CWnd* c = FromHandlePermanent(ctl);
        LRESULT r = 0;
        // The child's result stays in r and is dropped; the sender of a handled WM_COMMAND gets 0.
        if (c && c != this && c->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
        if (id == 0) return FALSE;
    } else {
        if (id == 0) return FALSE;
        // A command that has become disabled is not carried out.
        EnabledTest state;
        state.m_nID = id;
        OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state, nullptr);
        // TRUE reports the disabled command as dealt with, which keeps it from going on to the
        // default procedure.
        if (!state.enabled) return TRUE;
        // By Windows convention the high word is 0 for a menu and 1 for an accelerator. Both
        // become CN_COMMAND so that one handler serves them.
        code = CN_COMMAND;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

// Offers the notification to the sending control first and then to the command targets. Either can
// set *result, which becomes the answer to WM_NOTIFY.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr) return FALSE;
    CWnd* c = FromHandlePermanent(hdr->hwndFrom);
    if (c && c != this && c->OnChildNotify(WM_NOTIFY, static_cast<WPARAM>(hdr->idFrom), lParam, result))
        return TRUE;
    AFX_NOTIFY n{result, hdr};
    // The high word marks the code as coming from WM_NOTIFY, so it cannot be taken for a
    // WM_COMMAND code of the same number. Code -2 with WM_NOTIFY as 0x4E becomes 0x004EFFFE.
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), static_cast<int>(MAKELONG(hdr->code, WM_NOTIFY)), &n,
                    nullptr);
}

// Called on a control's object with a message that went to its parent. TRUE stops the parent's own
// handling; an override stores the answer through the last argument.
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

// FALSE lets the message go on to the next window of the walk and then to normal dispatch.
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Offers a message to the window it is meant for and then to its parents, up to and including
// stop, until one consumes it. Windows without a permanent object are passed over. The walk
// follows parents and not owners, so it ends at a top-level window even if stop was not met.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
    for (HWND h = msg ? msg->hwnd : nullptr; h;) {
        CWnd* w = FromHandlePermanent(h);
        if (w && w->PreTranslateMessage(msg)) return TRUE;
        if (h == stop) break;
        // Looked up after the hook ran, since the hook may have destroyed the window; the walk
        // then ends.
        WindowRecord* r = Record(h);
        h = r ? r->parent : nullptr;
    }
    return FALSE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep,
                                    BOOL onlyPermanent) {
    WindowRecord* r = Record(m_hWnd);
    if (!r) return;
    // A copy, because handlers may create, destroy or reorder children while the loop runs. For
    // the same reason the handles are checked again before use.
    std::vector<HWND> kids = r->children;
    for (HWND k : kids) {
        if (!Record(k)) continue;
        // onlyPermanent holds back the message but not the descent: children of a window without
        // an object are still visited below.
        if (!onlyPermanent || FromHandlePermanent(k)) ::SendMessage(k, message, wParam, lParam);
        if (deep && Record(k))
            FromHandle(k)->SendMessageToDescendants(message, wParam, lParam, deep, onlyPermanent);
    }
}

// ---------------------------------------------------------------- attributes

DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }

// Bits are removed before others are added, so a bit in both masks ends up set: style 5 with
// remove 1 and add 2 becomes 6. FALSE means that nothing changed, and no layout or repositioning
// is done then.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
    DWORD s = GetStyle();
    DWORD n = (s & ~remove) | add;
    if (s == n) return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(static_cast<LONG>(n)));
    // s ^ n holds the bits that differ. A border or caption changes the room left for the client,
    // so the non-client parts are laid out again.
    if (WindowRecord* r = Record(m_hWnd); r && ((s ^ n) & (WS_BORDER | WS_CAPTION))) r->LayoutNonClient();
    // With 0 no SetWindowPos is made. The flags added below keep size, position, order and
    // activation, so the caller's flags, such as SWP_FRAMECHANGED, are what takes effect.
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

// Works like ModifyStyle, except that a change of whichever bits leads to a new layout.
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags) {
    DWORD s = GetExStyle();
    DWORD n = (s & ~remove) | add;
    if (s == n) return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(static_cast<LONG>(n)));
    if (WindowRecord* r = Record(m_hWnd)) r->LayoutNonClient();
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

int CWnd::SetDlgCtrlID(int id) {
    // Returns the previous id, as SetWindowLongPtr does.
    return static_cast<int>(::SetWindowLongPtr(m_hWnd, GWLP_ID, static_cast<LONG_PTR>(id)));
}

// May give a temporary object, so a cast to a control class can fail unless the control was
// subclassed or created by an object.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::SetParent(CWnd* newParent) {
    return FromHandle(::SetParent(m_hWnd, newParent ? newParent->m_hWnd : nullptr));
}

// An owner set by SetOwner takes precedence over the parent. It is kept as a handle, so once that
// window is gone FromHandle gives null and not a stale pointer.
CWnd* CWnd::GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }

void CWnd::SetOwner(CWnd* owner) { m_hWndOwner = owner ? owner->m_hWnd : nullptr; }

CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestorTopLevel(m_hWnd)); }

// Searches upwards from the parent, so a frame does not find itself. Windows without a permanent
// frame object are stepped over.
CFrameWnd* CWnd::GetParentFrame() const {
    WindowRecord* r = Record(m_hWnd);
    for (HWND h = r ? r->parent : nullptr; h;) {
        if (auto* f = dynamic_cast<CFrameWnd*>(FromHandlePermanent(h))) return f;
        WindowRecord* pr = Record(h);
        h = pr ? pr->parent : nullptr;
    }
    return nullptr;
}

// Starts with this window if it is a frame itself, then climbs while there is a frame further up.
// From a view in an MDI child the way leads over the child frame to the main frame.
CFrameWnd* CWnd::GetTopLevelFrame() const {
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(FromHandlePermanent(m_hWnd));
    if (!frame) frame = GetParentFrame();
    while (frame) {
        CFrameWnd* up = frame->GetParentFrame();
        if (!up) break;
        frame = up;
    }
    return frame;
}

CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }

BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }

void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }

int CWnd::GetWindowText(LPTSTR buffer, int size) const { return ::GetWindowText(m_hWnd, buffer, size); }

void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLength(m_hWnd);
    // One more byte than the text for the terminator: a length of 5 needs 6. The resize below cuts
    // the string to what was really copied, without the terminator.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    int got = ::GetWindowText(m_hWnd, buf.data(), n + 1);
    buf.resize(static_cast<size_t>(got));
    text = buf;
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

// A null font sends a null handle, which by Windows convention selects the system font. The redraw
// flag travels in lParam.
void CWnd::SetFont(CFont* font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->GetSafeHandle() : nullptr), redraw);
}

// Asks the window itself, so a control can answer with a font it keeps on its own. Null means that
// none was set.
CFont* CWnd::GetFont() const {
    auto h = reinterpret_cast<HGDIOBJ>(const_cast<CWnd*>(this)->SendMessage(WM_GETFONT));
    return h ? dynamic_cast<CFont*>(CGdiObject::FromHandle(h)) : nullptr;
}

void CWnd::SetIcon(HICON icon, BOOL big) {
    SendMessage(WM_SETICON, big ? 1 : 0, reinterpret_cast<LPARAM>(icon));
}

HICON CWnd::GetIcon(BOOL big) const {
    return reinterpret_cast<HICON>(const_cast<CWnd*>(this)->SendMessage(WM_GETICON, big ? 1 : 0));
}

// ---------------------------------------------------------------- geometry

void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }

// Treats the rectangle as two points, which relies on left/top and right/bottom lying next to each
// other as the members of a POINT do.
void CWnd::ClientToScreen(LPRECT r) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}

void CWnd::ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }

// Converts the two corners separately, with the same reliance on the layout of RECT.
void CWnd::ScreenToClient(LPRECT r) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&r->right));
}

void CWnd::MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
}

// The rectangle is passed as an array of two points, hence the count of 2. A null target maps to
// screen coordinates.
void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

void CWnd::MoveWindow(LPCRECT r, BOOL repaint) {
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    // The value 1 is a marker (HWND_BOTTOM) and not the address of an object, so it must be tested
    // before m_hWnd is read. Null places the window at the top.
    HWND after = insertAfter == reinterpret_cast<const CWnd*>(1) ? HWND_BOTTOM
                 : insertAfter                                   ? insertAfter->m_hWnd
                                                                 : nullptr;
    return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* p) const { return ::GetWindowPlacement(m_hWnd, p); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* p) { return ::SetWindowPlacement(m_hWnd, p); }

// A child window is centred in client coordinates, a top-level one in screen coordinates over the
// alternate window or its parent, or in the work area when it has neither. Only the position
// changes.
void CWnd::CenterWindow(CWnd* alternate) {
    RECT me;
    GetWindowRect(&me);
    RECT area;
    CWnd* around = alternate ? alternate : GetParent();
    if (GetStyle() & WS_CHILD) {
        if (!around) return;
        around->GetClientRect(&area);
    } else if (around) {
        around->GetWindowRect(&area);
    } else {
        SystemParametersInfo(SPI_GETWORKAREA, 0, &area, 0);
    }
    const int w = me.right - me.left;
    const int h = me.bottom - me.top;
    // In an area from 0 to 1000 a window 400 wide goes to 300. One that is 1200 wide goes to -100
    // and sticks out equally on both sides.
    const int x = area.left + (area.right - area.left - w) / 2;
    const int y = area.top + (area.bottom - area.top - h) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::ChildWindowFromPoint(POINT p) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, p)); }
CWnd* CWnd::WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
CWnd* CWnd::FindWindow(LPCTSTR className, LPCTSTR windowName) {
    return FromHandle(::FindWindow(className, windowName));
}

// ---------------------------------------------------------------- showing

BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }

// ---------------------------------------------------------------- painting

void CWnd::Invalidate(BOOL erase) { ::InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
// A null region stands for the whole client area.
void CWnd::InvalidateRgn(CRgn* rgn, BOOL erase) {
    ::InvalidateRgn(m_hWnd, rgn ? rgn->GetSafeHandle() : nullptr, erase);
}
void CWnd::ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::RedrawWindow(LPCRECT rect, CRgn* rgn, UINT flags) {
    return ::RedrawWindow(m_hWnd, rect, rgn ? rgn->GetSafeHandle() : nullptr, flags);
}

void CWnd::SetRedraw(BOOL redraw) { SendMessage(WM_SETREDRAW, redraw, 0); }
BOOL CWnd::GetUpdateRect(LPRECT rect, BOOL erase) { return ::GetUpdateRect(m_hWnd, rect, erase); }
// The device context belongs to the window layer and must be given back through ReleaseDC.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT ps) { return CDC::FromHandle(::BeginPaint(m_hWnd, ps)); }
void CWnd::EndPaint(LPPAINTSTRUCT ps) { ::EndPaint(m_hWnd, ps); }
void CWnd::ScrollWindow(int dx, int dy, LPCRECT scroll, LPCRECT clip) {
    ::ScrollWindow(m_hWnd, dx, dy, scroll, clip);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    m_ps = PAINTSTRUCT{};
    // Lets this object itself be the device context of the paint cycle. Without a window m_ps.hdc
    // stays null, which tells the destructor that there is no painting to end.
    if (Record(m_hWnd)) ly::BeginPaintWith(this, m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
    // The painting is ended while this object still has its device context; detaching comes after.
    if (m_ps.hdc) ::EndPaint(m_hWnd, &m_ps);
    ly::DetachDC(*this);
}

// Draws the whole client area into a bitmap in memory and copies it over in one step, so the
// half-drawn state does not show. The CPaintDC comes first and is made even when nothing is drawn,
// because the BeginPaint cycle is what settles the pending WM_PAINT.
void PaintBuffered(CWnd* wnd, const std::function<void(CDC& dc, const CRect& client)>& draw) {
    CPaintDC dc(wnd);
    CRect client;
    if (wnd) wnd->GetClientRect(&client);
    if (client.Width() <= 0 || client.Height() <= 0) return;
    CDC mem;
    CBitmap canvas;
    if (!mem.CreateCompatibleDC(&dc) || !canvas.CreateCompatibleBitmap(&dc, client.Width(), client.Height()))
        return;
    CBitmap* oldBitmap = mem.SelectObject(&canvas);
    draw(mem, client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, SRCCOPY);
    // The bitmap must be out of the device context before it is destroyed, and canvas, declared
    // last, goes before mem.
    mem.SelectObject(oldBitmap);
}

// Draws on the window's surface outside of WM_PAINT, clipped to the client area. The registration
// lets FlushSurface end the painter of this device context before the surface is shown.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) {
    WindowRecord* r = Record(m_hWnd);
    if (!r) return;
    ly::AttachSurfaceDC(*this, m_hWnd, QRegion(QRect(QPoint(0, 0), r->ClientSize())));
    ly::RegisterSurfaceDC(m_hWnd, this);
    // update() only schedules a repaint for the event loop, so asking now still shows what is
    // drawn before control returns there.
    if (r->client) r->client->update();
}

// Unregistered before detaching, so that FlushSurface does not find a device context that has
// already lost its surface.
CClientDC::~CClientDC() {
    ly::UnregisterSurfaceDC(this);
    ly::DetachDC(*this);
    // The window may have been destroyed while the device context lived, so the record is looked
    // up anew. This second request covers drawing done after an earlier repaint.
    if (WindowRecord* r = Record(m_hWnd); r && r->client) r->client->update();
}

// ---------------------------------------------------------------- focus, capture, timers

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
// Without a proc the ticks arrive as WM_TIMER and reach OnTimer with this id.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

// ---------------------------------------------------------------- scroll bars

CScrollBar* CWnd::GetScrollBarCtrl(int) const { return nullptr; }

// Like the other scroll methods here, it first asks GetScrollBarCtrl for a control that stands in
// for this bar. The base class answers null, which leads to the window's own bar; a derived class
// that returns a control redirects the whole group.
int CWnd::SetScrollPos(int bar, int pos, BOOL redraw) {
    if (CScrollBar* sb = GetScrollBarCtrl(bar)) return sb->SetScrollPos(pos, redraw);
    return ::SetScrollPos(m_hWnd, bar, pos, redraw);
}

int CWnd::GetScrollPos(int bar) const {
    if (CScrollBar* sb = GetScrollBarCtrl(bar)) return sb->GetScrollPos();
    return ::GetScrollPos(m_hWnd, bar);
}

void CWnd::SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw) {
    if (CScrollBar* sb = GetScrollBarCtrl(bar)) {
        sb->SetScrollRange(minPos, maxPos, redraw);
        return;
    }
    ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
}

void CWnd::GetScrollRange(int bar, LPINT minPos, LPINT maxPos) const {
    if (CScrollBar* sb = GetScrollBarCtrl(bar)) {
        sb->GetScrollRange(minPos, maxPos);
        return;
    }
    ::GetScrollRange(m_hWnd, bar, minPos, maxPos);
}

BOOL CWnd::SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw) {
    if (CScrollBar* sb = GetScrollBarCtrl(bar)) return sb->SetScrollInfo(info, redraw);
    ::SetScrollInfo(m_hWnd, bar, info, redraw);
    // The position that the global function returns is dropped; the answer is TRUE whatever it
    // was.
    return TRUE;
}

// The mask replaces what the caller had in fMask and decides which fields are filled in.
BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const {
    if (!info) return FALSE;
    info->fMask = mask;
    if (CScrollBar* sb = GetScrollBarCtrl(bar)) return sb->GetScrollInfo(info, mask);
    return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::GetScrollLimit(int bar) const {
    int minPos = 0;
    int maxPos = 0;
    GetScrollRange(bar, &minPos, &maxPos);
    SCROLLINFO info;
    // The last position that shows a full page: a maximum of 99 with a page of 10 gives 90.
    // Without a page the term would be -1, and max turns it into 0.
    if (GetScrollInfo(bar, &info, SIF_PAGE)) maxPos -= std::max(static_cast<int>(info.nPage) - 1, 0);
    return maxPos;
}

void CWnd::ShowScrollBar(UINT bar, BOOL show) {
    if (CScrollBar* sb = GetScrollBarCtrl(static_cast<int>(bar))) {
        sb->ShowScrollBar(show);
        return;
    }
    ::ShowScrollBar(m_hWnd, static_cast<int>(bar), show);
}

BOOL CWnd::EnableScrollBar(int bar, UINT arrows) {
    if (CScrollBar* sb = GetScrollBarCtrl(bar)) return sb->EnableScrollBar(arrows);
    return ::EnableScrollBar(m_hWnd, static_cast<UINT>(bar), arrows);
}

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // CWnd::Create adds WS_CHILD to the style. The class name is the one FromHandle also checks
    // when it picks a wrapper type.
    return CWnd::Create("SCROLLBAR", nullptr, style, rect, parent, id);
}
// SB_CTL says that m_hWnd is itself the bar, not a window that has one. The other methods of this
// class pass it for the same reason.
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
int CScrollBar::SetScrollPos(int pos, BOOL redraw) { return ::SetScrollPos(m_hWnd, SB_CTL, pos, redraw); }
void CScrollBar::GetScrollRange(LPINT minPos, LPINT maxPos) const {
    ::GetScrollRange(m_hWnd, SB_CTL, minPos, maxPos);
}
void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw) {
    ::SetScrollRange(m_hWnd, SB_CTL, minPos, maxPos, redraw);
}
// Works out where a scroll code would lead, from the bar's present position and range. It does not
// move the bar; the caller does that with SetScrollPos. The upper bound is the end of the range,
// without the page being taken off as GetScrollLimit does.
bool CScrollBar::TargetOf(UINT code, UINT pos, int line, int page, int* target) const {
    int low = 0, high = 0;
    GetScrollRange(&low, &high);
    return ly::ScrollCodeTarget(code, pos, GetScrollPos(), low, high, line, page, target);
}
// The control is a window of its own, so it is shown and hidden like one.
void CScrollBar::ShowScrollBar(BOOL show) { ::ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE); }
BOOL CScrollBar::EnableScrollBar(UINT arrows) { return ::EnableScrollBar(m_hWnd, SB_CTL, arrows); }
BOOL CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
    ::SetScrollInfo(m_hWnd, SB_CTL, info, redraw);
    return TRUE;
}
BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const {
    if (!info) return FALSE;
    info->fMask = mask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, info);
}
int CScrollBar::GetScrollLimit() const {
    SCROLLINFO info;
    GetScrollInfo(&info, SIF_RANGE | SIF_PAGE);
    // Same rule as CWnd::GetScrollLimit: range 0 to 99 with page 10 ends at 90, and page 0 takes
    // nothing off.
    return info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0);
}

// ---------------------------------------------------------------- menus, files, boxes

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
BOOL CWnd::SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
CMenu* CWnd::GetSystemMenu(BOOL revert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert)); }
void CWnd::DragAcceptFiles(BOOL accept) { ::DragAcceptFiles(m_hWnd, accept); }

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
    // A null caption becomes the application's title. The copy keeps the text alive while the box
    // is open.
    std::string title = caption ? caption : ly::ApplicationTitle();
    return ::MessageBox(m_hWnd, text, title.c_str(), type);
}

// ---------------------------------------------------------------- control-bar layout

void CWnd::RepositionBars(UINT first, UINT last, UINT leftOver, UINT flag, LPRECT param, LPCRECT clientRect,
                          BOOL stretch) {
    // Travels to the bars in WM_SIZEPARENT. A bar takes its strip off rect, so the next one sees
    // what remains, and the order of the children decides who gets the outer edge.
    AFX_SIZEPARENTPARAMS layout;
    layout.bStretch = stretch;
    if (clientRect)
        layout.rect = *clientRect;
    else
        GetClientRect(&layout.rect);
    layout.sizeTotal = SIZE{0, 0};
    WindowRecord* r = Record(m_hWnd);
    if (!r) return;
    HWND leftOverWnd = nullptr;
    // A copy, since the handlers of the bars may change the list of children.
    std::vector<HWND> kids = r->children;
    for (HWND k : kids) {
        int id = ::GetDlgCtrlID(k);
        // The pane that takes the remaining room is noted and not sent the message, even if its id
        // lies between first and last. Its size is known only after the bars have taken theirs.
        if (id == static_cast<int>(leftOver)) {
            leftOverWnd = k;
        } else if (id >= static_cast<int>(first) && id <= static_cast<int>(last) && Record(k)) {
            ::SendMessage(k, WM_SIZEPARENT, (flag & reposQuery) ? 1 : 0, reinterpret_cast<LPARAM>(&layout));
        }
    }
    // A query reports through param and returns before the remaining pane is moved. The bars were
    // told so by a wParam of 1.
    if (flag & reposQuery) {
        if (param) {
            // Here param comes in as margins and goes out as a rectangle. With layout.rect from 0
            // to 100, a left margin of 2 and a right margin of 3 become 2 and 97.
            if (flag & reposExtra) {
                param->left = layout.rect.left + param->left;
                param->top = layout.rect.top + param->top;
                param->right = layout.rect.right - param->right;
                param->bottom = layout.rect.bottom - param->bottom;
            } else if (stretch) {
                *param = layout.rect;
            } else {
                *param = RECT{0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy};
            }
        }
        return;
    }
    if (leftOverWnd && !(flag & reposNoPosLeftOver)) {
        // In a client area of 800 by 600, a 30-high bar at the top and a 20-high one at the bottom
        // leave top 30 and bottom 580, a pane 550 high.
        RECT rc = layout.rect;
        // Outside of a query the margins shrink the local copy and param keeps its values.
        if ((flag & reposExtra) && param) {
            rc.left += param->left;
            rc.top += param->top;
            rc.right -= param->right;
            rc.bottom -= param->bottom;
        }
        ::MoveWindow(leftOverWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
    }
}

// Runs the update handlers for the direct children. A fresh CCmdUI per control keeps the state of
// one from leaking into the next. With disableIfNoHandler, DoUpdate is told to disable controls
// whose command nobody handles.
void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler) {
    WindowRecord* r = Record(m_hWnd);
    if (!r) return;
    std::vector<HWND> kids = r->children;
    for (HWND k : kids) {
        // FromHandle covers controls without an object of their own as well. It gives null for a
        // child that an earlier handler destroyed.
        CWnd* c = FromHandle(k);
        if (!c) continue;
        CCmdUI ui;
        ui.m_nID = static_cast<UINT>(c->GetDlgCtrlID());
        ui.m_pOther = c;
        ui.DoUpdate(target, disableIfNoHandler);
    }
}

// ---------------------------------------------------------------- default handlers

int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
// Like the other default handlers, it passes the original message on through Default, which reads
// it from t_current and not from the arguments. Changing an argument before calling the base
// handler therefore has no effect, and calling a handler directly, outside of its message, would
// replay another message.
void CWnd::OnDestroy() { Default(); }

// End of the link between object and window. The default procedure runs first, while the handle is
// still valid; then both sides forget each other.
void CWnd::OnNcDestroy() {
    Default();
    WindowRecord* r = Record(m_hWnd);
    // Only the record's own object may clear the link; the record itself may be gone after
    // Default.
    if (r && r->permanent == this) {
        r->permanent = nullptr;
        r->routed = false;
    }
    m_hWnd = nullptr;
    // Must stay the last statement, since an override may delete this object.
    PostNcDestroy();
}

void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
// The result tells the sender whether the background was erased, so it is passed back.
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
// Passes on the default procedure's answer, which OnWndMsg returns as the message's result.
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnInitMenu(CMenu*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnParentNotify(UINT, LPARAM) { Default(); }

namespace ly {

// Turns a scroll code into a new position within low and high, and returns false for codes that do
// not move. Vertical bars work too, because SB_LINEUP and its like share their values with the
// horizontal names. low must not exceed high, as std::clamp requires.
bool ScrollCodeTarget(UINT code, UINT pos, int current, int low, int high, int line, int page, int* target) {
    // Wider than int, so adding a page near the int limits cannot overflow before the clamp.
    long long value = current;
    switch (code) {
        case SB_LINELEFT:
            value -= line;
            break;
        case SB_LINERIGHT:
            value += line;
            break;
        case SB_PAGELEFT:
            value -= page;
            break;
        case SB_PAGERIGHT:
            value += page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The cast brings back a negative position that was carried as unsigned: 0xFFFFFFFB
            // becomes -5.
            value = static_cast<int>(pos);
            break;
        case SB_LEFT:
            value = low;
            break;
        case SB_RIGHT:
            value = high;
            break;
        default:
            // Reached for codes such as SB_ENDSCROLL; *target keeps its old value.
            return false;
    }
    // From 95 with a page of 10 in a range of 0 to 100, the sum 105 becomes 100. A null target is
    // allowed for callers that just ask whether the code moves.
    if (target) *target = static_cast<int>(std::clamp<long long>(value, low, high));
    return true;
}

}  // namespace ly
