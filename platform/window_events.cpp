// From the window system's events to window messages: painting, mouse, keys, focus,
// activation, closing and dropped files.
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/window_widgets.h"

namespace ly {
namespace {

// The window that holds the keyboard focus as the program sees it, kept apart from Qt's focus
// widget. It is changed before WM_KILLFOCUS or WM_SETFOCUS goes out, so a handler that calls
// GetFocus gets the new answer. It can name a destroyed window until GetFocus or SetFocus next
// checks it.
HWND g_focus = nullptr;
// True while SetFocus moves Qt's own focus. FocusArrived and FocusLeft then do nothing, because
// SetFocus has already sent the messages.
bool g_settingFocus = false;
// The key press being delivered on this thread, or null during other messages. It points at
// DeliverInput's own parameter, so it must be put back before that call returns.
thread_local const MSG* t_keyMsg = nullptr;
// Tells DeliverInput whether the current key press may type its characters. Either TranslateHook
// or a completed dispatch sets it.
thread_local bool t_translate = false;
MSG g_lastMsg{};
// Screen position of the last mouse or wheel event. Keys leave it alone, so GetMessagePos during a
// key message still gives the last mouse point.
QPoint g_lastPt;

UINT MouseFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
    UINT f = 0;
    if (b & Qt::LeftButton) f |= MK_LBUTTON;
    if (b & Qt::RightButton) f |= MK_RBUTTON;
    if (b & Qt::MiddleButton) f |= MK_MBUTTON;
    if (m & Qt::ShiftModifier) f |= MK_SHIFT;
    if (m & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// Each coordinate is cut to 16 bits. A negative one, as when a captured mouse is left of the
// window, survives as two's complement: -5 becomes 0xFFFB, and the reader must sign-extend it.
LPARAM PackPoint(QPoint p) { return MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())); }

// Turns one Qt mouse event into at most one mouse message, sent to the capture window if there is
// one and otherwise to the window under the event. Without a capture, WM_MOUSEACTIVATE and
// WM_SETCURSOR go out first and may end the handling.
void HandleMouse(HWND hwnd, QWidget* widget, QMouseEvent* e) {
    SyncModifiers(e->modifiers());
    const QPoint global = e->globalPosition().toPoint();
    HWND target = hwnd;
    QPoint local = e->position().toPoint();
    HWND cap = ::GetCapture();
    if (cap && cap != hwnd) {
        WindowRecord* cr = Record(cap);
        if (cr && cr->client) {
            target = cap;
            // The event's own position belongs to another widget, so the point is mapped again
            // from the screen into the capturing client.
            local = cr->client->mapFromGlobal(global);
        }
    }
    WindowRecord* tr = Record(target);
    if (!tr) return;
    const Qt::MouseButton button = e->button();
    UINT msg = 0;
    switch (e->type()) {
        case QEvent::MouseMove:
            msg = WM_MOUSEMOVE;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // Only window classes with CS_DBLCLKS get double-click messages. For the others the
            // second press is an ordinary button-down, so no click is lost.
            const bool dbl =
                e->type() == QEvent::MouseButtonDblClick && tr->cls && (tr->cls->style & CS_DBLCLKS);
            if (button == Qt::LeftButton) msg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
            if (button == Qt::RightButton) msg = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
            if (button == Qt::MiddleButton) msg = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
            break;
        }
        case QEvent::MouseButtonRelease:
            if (button == Qt::LeftButton) msg = WM_LBUTTONUP;
            if (button == Qt::RightButton) msg = WM_RBUTTONUP;
            if (button == Qt::MiddleButton) msg = WM_MBUTTONUP;
            break;
        default:
            break;
    }
    if (!msg) return;
    // The button state is recorded before any message goes out, so a handler that asks for the key
    // state already sees this press or release. A move has no button of its own and changes
    // nothing here.
    if (button == Qt::LeftButton) SetKeyDown(VK_LBUTTON, e->type() != QEvent::MouseButtonRelease);
    if (button == Qt::RightButton) SetKeyDown(VK_RBUTTON, e->type() != QEvent::MouseButtonRelease);
    if (button == Qt::MiddleButton) SetKeyDown(VK_MBUTTON, e->type() != QEvent::MouseButtonRelease);
    const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
                      msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
    // WM_SETCURSOR already finds the new point through GetMessagePos.
    g_lastPt = global;
    if (!cap) {
        if (down) {
            HWND top = ::GetAncestorTopLevel(target);
            LRESULT ma = ::SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                                       MAKELPARAM(HTCLIENT, msg));
            // The window may swallow the click that activates it. The button-down message is then
            // dropped, though the button state above stays recorded.
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
            // The handler just called may have destroyed the target, so its record is looked up
            // again after each send and never kept across one.
            if (!Record(target)) return;
        }
        if (down || msg == WM_MOUSEMOVE) {
            SetCursorTarget(Record(target)->client);
            ::SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, msg));
            SetCursorTarget(nullptr);
            if (!Record(target)) return;
        }
    }
    MSG m{target, msg, MouseFlags(e->buttons(), e->modifiers()), PackPoint(local), GetTickCount()};
    // Set a second time because the handlers above may have run other input, which would have left
    // its own point here.
    g_lastPt = global;
    DeliverInput(m);
    (void)widget;
}

// The wheel goes to the window the event arrived at, whatever the focus or capture, and its point
// stays in screen coordinates, unlike that of the other mouse messages.
void HandleWheel(HWND hwnd, QWheelEvent* e) {
    SyncModifiers(e->modifiers());
    int delta = e->angleDelta().y();
    UINT msg = WM_MOUSEWHEEL;
    // Horizontal movement counts only when there is no vertical movement, so a diagonal scroll is
    // sent as vertical.
    if (delta == 0) {
        delta = e->angleDelta().x();
        msg = WM_MOUSEHWHEEL;
    }
    if (delta == 0) return;
    const QPoint global = e->globalPosition().toPoint();
    UINT flags = MouseFlags(e->buttons(), e->modifiers());
    // The signed delta sits in the high word: -120 is stored as 0xFF88, and reading that word as a
    // SHORT gives -120 back.
    MSG m{hwnd, msg, MAKEWPARAM(flags, static_cast<WORD>(static_cast<SHORT>(delta))), PackPoint(global),
          GetTickCount()};
    g_lastPt = global;
    DeliverInput(m);
}

// Works out the characters a key press types, to be sent as character messages after the key
// itself. An empty result means the key types nothing.
std::u32string KeyText(QKeyEvent* e, int vk) {
    std::u32string out;
    const Qt::KeyboardModifiers m = e->modifiers();
    // Ctrl alone makes control codes. Ctrl with Alt is left to Qt's text, since AltGr is often
    // reported that way and types real characters.
    if ((m & Qt::ControlModifier) && !(m & Qt::AltModifier)) {
        // Ctrl+A gives 1 and Ctrl+C gives 'C' - 'A' + 1 = 3.
        if (vk >= 'A' && vk <= 'Z') return std::u32string(1, static_cast<char32_t>(vk - 'A' + 1));
        if (vk == VK_OEM_4) return std::u32string(1, U'\x1b');
        if (vk == VK_OEM_5) return std::u32string(1, U'\x1c');
        if (vk == VK_OEM_6) return std::u32string(1, U'\x1d');
        if (vk == VK_BACK) return std::u32string(1, U'\x7f');
        if (vk == VK_RETURN) return std::u32string(1, U'\n');
    }
    // Going through UCS-4 keeps a character outside the basic plane whole, so it is later sent as
    // one message and not as two surrogates.
    for (char32_t c : e->text().toUcs4()) out.push_back(c);
    if (out.empty()) {
        switch (vk) {
            case VK_BACK:
                out = U"\b";
                break;
            case VK_TAB:
                out = U"\t";
                break;
            case VK_RETURN:
                out = U"\r";
                break;
            case VK_ESCAPE:
                out = U"\x1b";
                break;
            default:
                break;
        }
    }
    // Keys that type nothing on Windows.
    if (vk == VK_DELETE || (vk >= VK_PRIOR && vk <= VK_HELP) || (vk >= VK_F1 && vk <= VK_F24)) out.clear();
    return out;
}

// Builds the key message with the lParam bits Windows programs read, then hands it to DeliverInput
// together with the text it may type.
void HandleKey(HWND hwnd, QKeyEvent* e) {
    SyncModifiers(e->modifiers());
    bool ext = false;
    const int vk = VirtualKeyOf(e->key(), e->modifiers(), e->nativeVirtualKey(), &ext);
    const bool down = e->type() == QEvent::KeyPress;
    // The program's focus window decides who gets the key. The window that received the Qt event
    // is only the fallback when no live window has the focus.
    HWND target = ::GetFocus();
    if (!target || !Record(target)) target = hwnd;
    // A key without a virtual-key code can still carry text. That text goes out as WM_CHAR alone,
    // with no key-down or key-up around it.
    if (!vk) {
        if (down && !e->text().isEmpty()) {
            for (char32_t c : e->text().toUcs4()) {
                MSG m{target, WM_CHAR, static_cast<WPARAM>(c), 1, GetTickCount()};
                DeliverInput(m);
            }
        }
        return;
    }
    // Must be read before SetKeyDown, which would otherwise make every press look like a repeat.
    const bool prev = (GetKeyState(vk) & 0x8000) != 0 || e->isAutoRepeat();
    SetKeyDown(vk, down);
    // The test for VK_MENU covers the Alt key itself, whose own event may come without the Alt
    // modifier.
    const bool alt = (e->modifiers() & Qt::AltModifier) || vk == VK_MENU;
    UINT msg = down ? WM_KEYDOWN : WM_KEYUP;
    if (alt || vk == VK_F10) msg = down ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    // Repeat count 1 in the low word, scan code from bit 16, extended key in bit 24 and Alt in bit
    // 29. With scan code 0x1E a first press gives 0x001E0001, a repeat sets bit 30 for 0x401E0001,
    // and a release sets bits 30 and 31 for 0xC01E0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(ScanCodeOf(vk)) << 16) | (ext ? (1 << 24) : 0) |
                ((e->modifiers() & Qt::AltModifier) ? (1 << 29) : 0);
    if (down && prev) lp |= (1 << 30);
    if (!down) lp |= static_cast<LPARAM>(0xC0000000u);
    // The pass through LONG sign-extends bit 31, so a release has the same negative lParam where
    // LPARAM is wider than 32 bits.
    lp = static_cast<LPARAM>(static_cast<LONG>(lp));
    MSG m{target, msg, static_cast<WPARAM>(vk), lp, GetTickCount()};
    DeliverInput(m, down ? KeyText(e, vk) : std::u32string());
}

// Follows a focus change that Qt made by itself, such as a click. The old window hears first.
void FocusArrived(HWND hwnd) {
    if (g_settingFocus || g_focus == hwnd) return;
    HWND old = g_focus;
    g_focus = hwnd;
    if (old && Record(old)) ::SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus on or destroyed the new window, so
    // WM_SETFOCUS is sent only if the focus is still here.
    if (g_focus == hwnd && Record(hwnd)) ::SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

// Sends WM_KILLFOCUS only when the focus goes to no window of ours. Otherwise FocusArrived for the
// new window sends it, and sending it here too would double it.
void FocusLeft(HWND hwnd) {
    if (g_settingFocus || g_focus != hwnd) return;
    QWidget* now = QApplication::focusWidget();
    if (now && WindowOfWidget(now)) return;  // the new window takes it over
    g_focus = nullptr;
    if (Record(hwnd)) ::SendMessage(hwnd, WM_KILLFOCUS, 0, 0);
}

// A drop of files on WIDGET (the window's client or frame widget).
bool HandleDrop(HWND hwnd, QWidget* widget, QEvent* e) {
    WindowRecord* r = Record(hwnd);
    // False leaves the event to Qt's normal handling, so a window that has not asked for files
    // refuses the drag.
    if (!r || !r->acceptFiles) return false;
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
        auto* d = static_cast<QDropEvent*>(e);
        if (d->mimeData()->hasUrls()) {
            d->acceptProposedAction();
            return true;
        }
        return false;
    }
    if (e->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(e);
        std::vector<std::string> paths;
        // Links that are not local files are skipped. A drop with nothing else is not taken.
        for (const QUrl& u : d->mimeData()->urls())
            if (u.isLocalFile()) paths.push_back(u.toLocalFile().toStdString());
        if (paths.empty()) return false;
        QPoint at = d->position().toPoint();
        // The drop may land on the frame widget, but the program expects client coordinates.
        if (r->client && widget != r->client) at = r->client->mapFrom(widget, at);
        POINT pt{at.x(), at.y()};
        // The last argument says whether the point lies inside the client area. A window without a
        // client widget counts as all client.
        HDROP drop = CreateDropHandle(paths, pt, !r->client || r->client->rect().contains(at));
        d->acceptProposedAction();
        ::PostMessage(hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        return true;
    }
    return false;
}

// Returns true even for an empty text: the tip is then hidden, and Qt must not go on to show one
// of its own.
bool HandleToolTip(HWND hwnd, QWidget* widget, QHelpEvent* e) {
    WindowRecord* r = Record(hwnd);
    if (!r || !r->tooltip) return false;
    std::string text = r->tooltip(POINT{e->pos().x(), e->pos().y()});
    if (text.empty()) {
        QToolTip::hideText();
        e->ignore();
    } else {
        QToolTip::showText(e->globalPos(), QString::fromStdString(text), widget);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- pipeline

BOOL DefaultPreTranslate(MSG* msg) { return CWnd::WalkPreTranslateTree(nullptr, msg); }

namespace {
// Answers whether a message is the key press now being delivered. It compares window, message and
// key, not the address, so a copy made by the program's loop still matches.
BOOL TranslateHook(const MSG* msg) {
    if (!msg || !t_keyMsg) return FALSE;
    if (msg->hwnd == t_keyMsg->hwnd && msg->message == t_keyMsg->message && msg->wParam == t_keyMsg->wParam) {
        t_translate = true;
        return TRUE;
    }
    return FALSE;
}

void DeliverOne(MSG& m) {
    // Recorded before any handler runs, so GetMessageTime is right inside the handler. Character
    // messages are recorded here too.
    g_lastMsg = m;
    BOOL consumed = FALSE;
    // Held by value, so hooks replaced while the message is handled take effect from the next
    // message on.
    const MessageLoopHooks hooks = GetService<MessageLoopService>();
    // One catch-all over the whole handling of the message: pre-translation and dispatch (a
    // target that is not a window has no catch of its own).
    try {
        consumed = hooks.preTranslate ? hooks.preTranslate(&m) : DefaultPreTranslate(&m);
        if (!consumed) {
            ::DispatchMessage(&m);
            // A key that pre-translation let through types its characters. If pre-translation
            // consumed it, only a matching call to TranslateHook can still allow them.
            t_translate = true;
        }
    } catch (...) {
        ReportWindowProcException(std::current_exception(), &m);
    }
    // Runs for consumed messages and after a reported exception as well.
    if (hooks.afterMessage) hooks.afterMessage(&m);
}
}  // namespace

// Runs a message through pre-translation and dispatch, then sends the text of a key press one
// character at a time. The message is taken by value because t_keyMsg points at it and handlers
// may change it.
void DeliverInput(MSG msg, const std::u32string& text) {
    detail::SetTranslateHook(&TranslateHook);
    const bool key = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    // A handler may run a nested loop that delivers more input, so the outer key's state is saved
    // here and restored afterwards.
    const MSG* savedMsg = t_keyMsg;
    const bool savedTranslate = t_translate;
    t_keyMsg = key ? &msg : nullptr;
    t_translate = false;
    DeliverOne(msg);
    // Read before the restore below, which overwrites it with the outer call's value.
    const bool translate = t_translate;
    t_keyMsg = savedMsg;
    t_translate = savedTranslate;
    if (!key || !translate || text.empty()) return;
    for (char32_t c : text) {
        // Asked again for each character, because the key press or an earlier character may have
        // moved the focus, for example by opening a dialog. The characters then go to the new
        // window.
        HWND target = ::GetFocus();
        if (!target || !Record(target)) target = msg.hwnd;
        if (!Record(target)) return;
        MSG ch{target,
               msg.message == WM_SYSKEYDOWN ? static_cast<UINT>(WM_SYSCHAR) : static_cast<UINT>(WM_CHAR),
               static_cast<WPARAM>(c), msg.lParam, msg.time};
        DeliverOne(ch);
    }
}

const MSG& LastInputMessage() { return g_lastMsg; }
QPoint LastInputPoint() { return g_lastPt; }

// True means the event is finished, and the caller must not pass it to QWidget::event. Focus and
// leave events return false so that Qt still does its own part.
bool HandleInputEvent(HWND hwnd, QWidget* widget, QEvent* e) {
    if (!Record(hwnd)) return false;
    WindowEventScope scope;
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            HandleMouse(hwnd, widget, static_cast<QMouseEvent*>(e));
            return true;
        case QEvent::Wheel:
            HandleWheel(hwnd, static_cast<QWheelEvent*>(e));
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            HandleKey(hwnd, static_cast<QKeyEvent*>(e));
            return true;
        case QEvent::ShortcutOverride:
            e->accept();  // keys reach the window (accelerators are ours)
            return true;
        case QEvent::FocusIn:
            FocusArrived(hwnd);
            return false;
        case QEvent::FocusOut:
            FocusLeft(hwnd);
            return false;
        case QEvent::Leave:
            if (WindowRecord* r = Record(hwnd); r && r->trackLeave) {
                // The request is good for one message. Clearing it before the send lets the
                // handler ask for the next one.
                r->trackLeave = false;
                ::SendMessage(hwnd, WM_MOUSELEAVE, 0, 0);
            }
            return false;
        case QEvent::ToolTip:
            return HandleToolTip(hwnd, widget, static_cast<QHelpEvent*>(e));
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return HandleDrop(hwnd, widget, e);
        case QEvent::ContextMenu:
            return true;  // WM_CONTEXTMENU comes from the right button's release
        default:
            return false;
    }
}

// ---------------------------------------------------------------- client widget

ClientWidget::ClientWidget(WindowRecord* rec, QWidget* parent) : WindowWidget(rec, parent) {
    // paintEvent covers the whole exposed region itself, so Qt need not erase the background
    // first, which could flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool ClientWidget::event(QEvent* e) {
    WindowRecord* r = Record(hwnd_);
    if (!r) return QWidget::event(e);
    WindowEventScope scope;
    switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Move:
            r->NotifyGeometry();
            return QWidget::event(e);
        case QEvent::Paint:
            return QWidget::event(e);
        default:
            break;
    }
    if (HandleInputEvent(hwnd_, this, e)) return true;
    return QWidget::event(e);
}

void ClientWidget::paintEvent(QPaintEvent* e) {
    WindowRecord* r = Record(hwnd_);
    QPainter p(this);
    if (!r) {
        p.fillRect(e->rect(), palette().window());
        return;
    }
    WindowEventScope scope;
    r->PaintPending();
    // Painting may have destroyed the window, so the record is fetched again before its surface is
    // used.
    r = Record(hwnd_);
    if (!r || r->Surface().isNull()) {
        p.fillRect(e->rect(), Qt::white);
        return;
    }
    FlushSurface(hwnd_);
    // The surface has the same origin as the widget, so each exposed rectangle is copied from and
    // to the same place.
    for (const QRect& rect : e->region()) p.drawImage(rect.topLeft(), r->surface, rect);
}

// ---------------------------------------------------------------- non-client widget

bool NcWidget::event(QEvent* e) {
    WindowRecord* r = Record(hwnd_);
    if (!r) return QWidget::event(e);
    WindowEventScope scope;
    switch (e->type()) {
        case QEvent::Resize:
            // The parts are laid out first, so that the geometry reported next matches the new
            // layout.
            r->LayoutNonClient();
            r->NotifyGeometry();
            break;
        case QEvent::Move:
            r->NotifyGeometry();
            break;
        case QEvent::Close:
            if (isWindow()) {
                // Qt must not close the widget by itself. The request becomes SC_CLOSE, and the
                // window's own handling decides whether it closes. An embedded frame skips this,
                // as it is no top-level window.
                e->ignore();
                ::SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
                return true;
            }
            break;
        case QEvent::WindowStateChange:
            if (isWindow()) {
                r->maximized = windowState() & Qt::WindowMaximized;
                r->minimized = windowState() & Qt::WindowMinimized;
                r->NotifyGeometry();
            }
            break;
        case QEvent::WindowActivate:
            if (isWindow()) NoteActivated(hwnd_, true);
            break;
        case QEvent::WindowDeactivate:
            if (isWindow()) NoteActivated(hwnd_, false);
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (HandleDrop(hwnd_, this, e)) return true;
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            if (HandleInputEvent(hwnd_, this, e)) return true;
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

void NcWidget::paintEvent(QPaintEvent*) {
    WindowRecord* r = Record(hwnd_);
    if (!r) return;
    QPainter p(this);
    QRect rc = rect().adjusted(0, 0, -1, -1);
    if (r->exStyle & WS_EX_CLIENTEDGE) {
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(rc.topLeft(), rc.topRight());
        p.drawLine(rc.topLeft(), rc.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(rc.bottomLeft(), rc.bottomRight());
        p.drawLine(rc.topRight(), rc.bottomRight());
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(rc.topLeft() + QPoint(1, 1), rc.topRight() + QPoint(-1, 1));
        p.drawLine(rc.topLeft() + QPoint(1, 1), rc.bottomLeft() + QPoint(1, -1));
    } else if (r->style & WS_BORDER || r->exStyle & WS_EX_STATICEDGE) {
        p.setPen(palette().color(QPalette::Dark));
        // drawRect with a thin pen reaches one pixel past the rectangle's size. With rc shrunk by
        // one, a frame 100 pixels wide is outlined on columns 0 to 99.
        p.drawRect(rc);
    }
    // The corner between two scroll bars.
    if (r->hscroll.bar && r->vscroll.bar && r->hscroll.visible && r->vscroll.visible) {
        QRect h = r->hscroll.bar->geometry();
        QRect v = r->vscroll.bar->geometry();
        // The corner takes its column from the vertical bar and its row from the horizontal one.
        p.fillRect(QRect(v.left(), h.top(), v.width(), h.height()), palette().window());
    }
}

// ---------------------------------------------------------------- outer filter (MDI sub-windows)

namespace {
// Watches the widget around a window's frame, and turns its close, state and geometry changes into
// the window's own. It keeps the handle and not the record, so it falls silent once the window is
// gone.
class OuterFilter : public QObject {
public:
    OuterFilter(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        WindowRecord* r = Record(hwnd_);
        if (!r || o != r->outer.data()) return false;
        WindowEventScope scope;
        auto* w = static_cast<QWidget*>(o);
        switch (e->type()) {
            case QEvent::Close:
                e->ignore();
                ::SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
                return true;
            case QEvent::WindowStateChange:
                r->maximized = w->windowState() & Qt::WindowMaximized;
                r->minimized = w->windowState() & Qt::WindowMinimized;
                // The style bit is kept in step with the flag, so code that reads the style sees
                // the same state.
                if (r->maximized)
                    r->style |= WS_MAXIMIZE;
                else
                    r->style &= ~WS_MAXIMIZE;
                r->NotifyGeometry();
                return false;
            case QEvent::Resize:
            case QEvent::Move:
                r->NotifyGeometry();
                return false;
            default:
                return false;
        }
    }

private:
    HWND hwnd_;
};
}  // namespace

void InstallOuterFilter(QWidget* outer, WindowRecord* rec) {
    // The filter is a child of the widget it watches and is deleted with it.
    outer->installEventFilter(new OuterFilter(rec->Handle(), outer));
}

// ---------------------------------------------------------------- scroll-bar widgets

namespace {
ScrollState* StateOf(HWND hwnd, int which) {
    WindowRecord* r = Record(hwnd);
    if (!r) return nullptr;
    return which == SB_VERT ? &r->vscroll : &r->hscroll;
}

// A window's own bar reports to that window with lParam 0. A scroll bar that is a window itself
// reports to its parent and passes its handle. Callers pass a copy of the state, as the handler
// may destroy the original.
void NotifyScroll(HWND hwnd, const ScrollState& st, UINT code, int pos) {
    WindowRecord* r = Record(hwnd);
    if (!r) return;
    const UINT msg = st.which == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
    // Only 16 bits of the position fit: 70000 arrives as 4464. The full value of a drag stays in
    // trackPos.
    const WPARAM wp = MAKEWPARAM(code, static_cast<WORD>(pos));
    if (st.ownBar)
        ::SendMessage(hwnd, msg, wp, 0);
    else if (r->parent)
        ::SendMessage(r->parent, msg, wp, reinterpret_cast<LPARAM>(hwnd));
}
}  // namespace

// Creates the Qt bar for a scroll state and turns user actions into scroll messages. The lambdas
// hold the handle and look the state up each time, so they never use a destroyed window or a bar
// that has been replaced.
QScrollBar* MakeScrollBar(HWND hwnd, ScrollState& state, QWidget* parent, Qt::Orientation o) {
    auto* bar = new QScrollBar(o, parent);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setProperty("lyHwnd", QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
    state.bar = bar;
    const int which = state.which;
    QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [hwnd, which, bar](int action) {
        ScrollState* st = StateOf(hwnd, which);
        if (!st || st->bar != bar) return;
        WindowEventScope scope;
        UINT code = SB_ENDSCROLL;
        int pos = st->pos;
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
                code = SB_LINEDOWN;
                break;
            case QAbstractSlider::SliderSingleStepSub:
                code = SB_LINEUP;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                code = SB_PAGEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = SB_PAGEUP;
                break;
            case QAbstractSlider::SliderToMinimum:
                code = SB_TOP;
                break;
            case QAbstractSlider::SliderToMaximum:
                code = SB_BOTTOM;
                break;
            case QAbstractSlider::SliderMove:
                code = SB_THUMBTRACK;
                pos = bar->sliderPosition();
                st->tracking = true;
                st->trackPos = pos;
                break;
            default:
                return;
        }
        const ScrollState copy = *st;
        NotifyScroll(hwnd, copy, code, pos);
        // A drag sends no SB_ENDSCROLL per step. The release handler below sends it once at the
        // end.
        if (code == SB_THUMBTRACK) return;
        // Qt has already moved the slider but not yet its value, so the program's position wins
        // here. At position 40 with a page of 10, Qt proposes 50; if the program ignores the
        // message, the slider goes back to 40.
        if ((st = StateOf(hwnd, which)) && st->bar == bar) bar->setSliderPosition(st->pos);
        NotifyScroll(hwnd, copy, SB_ENDSCROLL, 0);
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [hwnd, which, bar] {
        ScrollState* st = StateOf(hwnd, which);
        // A release without a preceding drag sends nothing, since the action handler has already
        // reported the step.
        if (!st || st->bar != bar || !st->tracking) return;
        WindowEventScope scope;
        // Cleared first, because ApplyScrollState leaves the bar's value alone while tracking is
        // set.
        st->tracking = false;
        const ScrollState copy = *st;
        NotifyScroll(hwnd, copy, SB_THUMBPOSITION, copy.trackPos);
        NotifyScroll(hwnd, copy, SB_ENDSCROLL, 0);
        // The thumb settles at the position the program stored. If it stored none, the thumb
        // springs back to where the drag began.
        if ((st = StateOf(hwnd, which)) && st->bar == bar) ApplyScrollState(*st);
    });
    ApplyScrollState(state);
    return bar;
}

// Copies the state to the bar. It does nothing while no bar exists, so it may be called at any
// time.
void ApplyScrollState(ScrollState& st) {
    if (!st.bar) return;
    QScrollBar* bar = st.bar;
    // The bar emits no signals while its range and value are written, so an update by the program
    // is not announced as a change.
    const QSignalBlocker block(bar);
    bar->setRange(st.min, st.MaxPos());
    bar->setPageStep(std::max(1, static_cast<int>(st.page)));
    bar->setSingleStep(1);
    // During a drag the thumb belongs to the user, and setting the value would pull it away from
    // the mouse. std::clamp needs MaxPos to be no lower than min.
    if (!st.tracking) bar->setValue(std::clamp(st.pos, st.min, st.MaxPos()));
    bar->setEnabled(st.enabled && st.MaxPos() > st.min);
}

}  // namespace ly

// ---------------------------------------------------------------- focus

HWND SetFocus(HWND hwnd) {
    using namespace ly;
    HWND old = g_focus;
    // A destroyed window gets no WM_KILLFOCUS and is not returned as the previous focus.
    if (old && !Record(old)) old = g_focus = nullptr;
    WindowRecord* r = hwnd ? Record(hwnd) : nullptr;
    // An unknown handle changes nothing and returns null.
    if (hwnd && !r) return nullptr;
    if (hwnd == old) return old;
    g_focus = hwnd;
    if (old && Record(old)) ::SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && g_focus == hwnd && Record(hwnd))
        ::SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    // Qt's focus follows only after the messages. The flag keeps the FocusIn and FocusOut events
    // this causes from sending them again.
    g_settingFocus = true;
    if (hwnd && (r = Record(hwnd)) && r->client) {
        r->client->setFocus(Qt::OtherFocusReason);
    } else if (!hwnd) {
        // With a null handle Qt's focus is cleared only if one of our windows has it, so a plain
        // Qt widget keeps its focus.
        if (QWidget* f = QApplication::focusWidget(); f && WindowOfWidget(f)) f->clearFocus();
    }
    g_settingFocus = false;
    return old;
}

HWND GetFocus() {
    // Destroyed windows are dropped here on demand, so callers get null or a window that still has
    // a record.
    if (ly::g_focus && !ly::Record(ly::g_focus)) ly::g_focus = nullptr;
    return ly::g_focus;
}

DWORD GetMessagePos() {
    QPoint p = ly::g_lastPt;
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())));
}

LONG GetMessageTime() { return static_cast<LONG>(ly::g_lastMsg.time); }
