// Window records: classes, creation and destruction, relations, geometry, showing and painting.
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>

#include "platform/gdi_private.h"
#include "platform/paths.h"
#include "platform/window_private.h"
#include "platform/window_widgets.h"

namespace ly {
namespace {

// Case folding works byte by byte. The cast to unsigned char is needed because std::tolower is
// undefined for the negative values a plain char can hold.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Window records keep raw WindowClass pointers in cls. RegisterSystemClass and
// UnregisterProgramClass therefore move the old entry into retired instead of freeing it, and
// nothing is taken out of retired afterwards.
struct ClassTable {
    std::map<std::string, std::unique_ptr<WindowClass>> byName;  // lower-case name
    std::vector<std::unique_ptr<WindowClass>> retired;           // unregistered, still referenced
    ATOM nextAtom = 0xC000;
};
ClassTable& Classes() {
    static ClassTable t;
    return t;
}

// Handles of the existing windows in creation order: CreateWindowEx appends and DestroyRecord
// erases. Walks over top-level windows (EnumWindows, FindLocalWindow, the sibling steps of
// GetWindow) therefore follow creation order, not the stacking on the screen.
std::vector<HWND>& Order() {
    static std::vector<HWND> order;
    return order;
}

// The CWnd that the next CreateWindowEx binds to its new handle. SetCreatingWindow sets it and
// CreateWindowEx takes and clears it at once, so a window created from inside a WM_CREATE handler
// is not bound to the same object.
thread_local CWnd* t_creating = nullptr;
// A count and not a flag, because window events nest: a handler can set off another event before
// the first has returned.
int g_eventDepth = 0;
HWND g_capture = nullptr;
HWND g_active = nullptr;
// Number of top-level windows placed by default so far; it picks the cascade step in
// DefaultTopLevelRect.
int g_cascade = 0;

// The device contexts drawing on a surface, so that their painters end before it is shown.
struct SurfaceDC {
    HWND hwnd;
    // When owned is set, it holds this same object, so erasing the entry also destroys the device
    // context. Otherwise the caller must keep the object alive until the entry is gone, since
    // flushing goes through this pointer.
    CDC* dc;
    std::unique_ptr<CDC> owned;  // made here (BeginPaint, GetDC), else the caller's
};
std::vector<SurfaceDC>& SurfaceDCs() {
    static std::vector<SurfaceDC> v;
    return v;
}

// Needed before the surface image is copied, replaced or shown, so that drawing still held by a
// painter is in it. Contexts without a bitmap have nothing to flush.
void FlushSurfaceDCs(HWND hwnd) {
    for (auto& s : SurfaceDCs())
        if (s.hwnd == hwnd && s.dc->Impl().st.bitmap) s.dc->Impl().st.bitmap->Flush();
}

QRect ClientQRect(const WindowRecord& r) { return QRect(QPoint(0, 0), r.ClientSize()); }

}  // namespace

// ---------------------------------------------------------------- classes

const WindowClass* FindWindowClass(std::string_view name) {
    auto& t = Classes();
    auto it = t.byName.find(Lower(name));
    return it == t.byName.end() ? nullptr : it->second.get();
}

void RegisterSystemClass(WindowClass cls) {
    cls.system = true;
    // The key is taken before cls is moved into the table below. A class already registered under
    // that name is retired first, because windows made from it still point to it.
    std::string key = Lower(cls.name);
    auto& t = Classes();
    auto it = t.byName.find(key);
    if (it != t.byName.end()) t.retired.push_back(std::move(it->second));
    t.byName[key] = std::make_unique<WindowClass>(std::move(cls));
}

void RegisterProgramClass(WindowClass cls) {
    cls.system = false;
    const std::string key = Lower(cls.name);
    Classes().byName[key] = std::make_unique<WindowClass>(std::move(cls));
}

// Fails for an unknown name, for a system class, and while a window still uses the class. The
// class itself is retired, not freed.
bool UnregisterProgramClass(std::string_view name) {
    auto& t = Classes();
    auto it = t.byName.find(Lower(name));
    if (it == t.byName.end() || it->second->system) return false;
    for (HWND h : Order())
        if (WindowRecord* r = Record(h); r && r->cls == it->second.get()) return false;
    t.retired.push_back(std::move(it->second));
    t.byName.erase(it);
    return true;
}

// The highest position the thumb can reach, with the last page just filling the end of the range.
// With min 0, max 100 and page 10 it is 100 - 9 = 91; with page 0 it is 100; with page 200 the sum
// gives -99 and the result is held at min, 0.
int ScrollState::MaxPos() const {
    int m = max - (page > 0 ? static_cast<int>(page) - 1 : 0);
    return std::max(min, m);
}

// ---------------------------------------------------------------- records

WindowRecord::WindowRecord() = default;

WindowRecord::~WindowRecord() {
    // Only the temporary wrapper is cut loose here; DestroyRecord clears the handle of a permanent
    // CWnd itself.
    if (temporary) temporary->m_hWnd = nullptr;
}

// Returns the top-level QWidget that contains this window, which for a child window is not its own
// widget. The pointer was a QWidget* when it became void*, so it must be cast back to exactly that
// type.
void* WindowRecord::NativeWidget() const {
    QWidget* w = outer ? outer.data() : client.data();
    return w ? w->window() : nullptr;
}

QSize WindowRecord::ClientSize() const { return client ? client->size() : QSize(0, 0); }

// Null when the handle belongs to another kind of message target. A record is freed by
// DestroyRecord, and a message handler can cause that, so code that sends a message must look the
// record up again before it touches it.
WindowRecord* Record(HWND hwnd) { return dynamic_cast<WindowRecord*>(MessageTarget::FromHandle(hwnd)); }

// Walks up from the widget to the nearest one carrying the lyHwnd property, so a helper widget
// inside a control resolves to the control's window. ReleaseWidgets removes the property, after
// which the walk goes on to the parent.
WindowRecord* RecordOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property("lyHwnd");
        if (v.isValid()) return Record(reinterpret_cast<HWND>(v.value<quintptr>()));
    }
    return nullptr;
}

HWND WindowOfWidget(const QWidget* widget) {
    WindowRecord* r = RecordOfWidget(widget);
    return r ? r->Handle() : nullptr;
}

// Returns a copy, so callers may create or destroy windows while looping over it. They must check
// each handle with Record, since it may have gone in the meantime.
std::vector<HWND> AllWindows() { return Order(); }

// ReleaseWidgets asks this to decide whether a widget can be deleted at once or must wait until
// the event has returned.
bool InWindowEvent() { return g_eventDepth > 0; }
WindowEventScope::WindowEventScope() { ++g_eventDepth; }
WindowEventScope::~WindowEventScope() { --g_eventDepth; }

// Takes border, menu bar, vertical and horizontal scroll bar off the frame widget's area in that
// order and gives the client the rest. For a 200x100 widget with WS_EX_CLIENTEDGE, both bars and
// an extent of 16: the border leaves 196x96, the bars take 16 each way, and the client gets 180x80
// at (2,2). Does nothing when one widget serves as both frame and client.
void WindowRecord::LayoutNonClient() {
    if (!nc || !client || client.data() == nc.data()) return;
    QRect r(QPoint(0, 0), nc->size());
    int border = 0;
    if (exStyle & WS_EX_CLIENTEDGE)
        border = 2;
    else if ((style & WS_BORDER || exStyle & WS_EX_STATICEDGE) && frame.isNull())
        border = 1;  // a window with a frame outside its widgets has its border there
    r.adjust(border, border, -border, -border);
    // isVisibleTo answers for the case that nc is shown, so the menu bar gets its room even while
    // the window is still hidden. isVisible would be false during creation.
    if (menuBar && menuBar->isVisibleTo(nc)) {
        int h = menuBar->sizeHint().height();
        menuBar->setGeometry(r.left(), r.top(), r.width(), h);
        r.setTop(r.top() + h);
    }
    const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bool hv = hscroll.bar && hscroll.visible;
    bool vv = vscroll.bar && vscroll.visible;
    if (vv) {
        // QRect::right() is left + width - 1, hence the + 1 to reach the outer edge. The vertical
        // bar stops short by one extent when there is a horizontal one, which leaves the corner
        // between them free.
        vscroll.bar->setGeometry(r.right() + 1 - extent, r.top(), extent, r.height() - (hv ? extent : 0));
        r.setRight(r.right() - extent);
    }
    if (hv) {
        hscroll.bar->setGeometry(r.left(), r.bottom() + 1 - extent, r.width(), extent);
        r.setBottom(r.bottom() - extent);
    }
    if (hscroll.bar) hscroll.bar->setVisible(hv);
    if (vscroll.bar) vscroll.bar->setVisible(vv);
    // Border and bars together can be larger than a very small window, so the sizes are kept from
    // going negative.
    client->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
}

// Compares the client's position and size with the values last reported and sends WM_MOVE and
// WM_SIZE only for what changed. The new value is stored before the message goes out, so a handler
// that gets back here with the same geometry does not set off the message again.
void WindowRecord::NotifyGeometry() {
    if (!client || destroying) return;
    HWND h = Handle();
    // Screen coordinates for a top-level window; for a window inside its parent's client widget
    // the next lines replace them with coordinates relative to that client.
    QPoint p = client->mapToGlobal(QPoint(0, 0));
    if (WindowRecord* pr = Record(parent); pr && pr->client && pr->client->isAncestorOf(client))
        p = client->mapTo(pr->client, QPoint(0, 0));
    QSize s = client->size();
    if (p != lastPos) {
        lastPos = p;
        ::SendMessage(h, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(p.x()), static_cast<WORD>(p.y())));
    }
    // The WM_MOVE handler may have destroyed the window, in which case this object is gone and its
    // members must not be read.
    if (!Record(h)) return;
    if (s != lastSize) {
        QSize old = lastSize.isValid() ? lastSize : QSize(0, 0);
        lastSize = s;
        if (painted) {
            // Pending drawing must reach the old image before sizes change. surfaceKeep then
            // collects the smallest size passed through: going from 300x200 to 100x100 and back to
            // 300x200 keeps 100x100 pixels, since the rest was cut off on the way.
            FlushSurfaceDCs(h);
            // Sizes passed through before anything draws (a window being laid out) make no pixels.
            surfaceKeep = (surfaceKeep.isValid() ? surfaceKeep : surface.size()).boundedTo(s);
            // An open device context draws straight on the surface, so the image is brought to the
            // new size now. With none open, Surface() does it when the pixels are next wanted.
            const auto& dcs = SurfaceDCs();
            if (std::any_of(dcs.begin(), dcs.end(), [h](const SurfaceDC& d) { return d.hwnd == h; }))
                Surface();
            const UINT cs = cls ? cls->style : 0;
            // Growing exposes just the new strips: from 100x50 to 120x50 it is the 20 pixel column
            // at the right. The whole client is repainted when it was empty before, or when the
            // class asks for it with CS_HREDRAW or CS_VREDRAW and that dimension changed.
            bool whole = old.isEmpty() || ((cs & CS_HREDRAW) && old.width() != s.width()) ||
                         ((cs & CS_VREDRAW) && old.height() != s.height());
            QRegion exposed =
                whole ? QRegion(ClientQRect(*this)) : QRegion(ClientQRect(*this)) - QRect(QPoint(), old);
            Invalidate(exposed, true);
        }
        UINT type = maximized ? SIZE_MAXIMIZED : minimized ? SIZE_MINIMIZED : SIZE_RESTORED;
        ::SendMessage(h, WM_SIZE, type,
                      MAKELPARAM(static_cast<WORD>(s.width()), static_cast<WORD>(s.height())));
    }
}

// Returns the window's image after carrying out any resize that NotifyGeometry put off. A valid
// surfaceKeep marks such a resize and tells how much of the old picture survives; QSize(-1, -1)
// means the image is in step. The kept part stays at the top left and the rest starts white.
QImage& WindowRecord::Surface() {
    if (!surfaceKeep.isValid()) return surface;
    // A QImage with a zero side is a null image that cannot be painted on, so an empty client
    // still gets one pixel.
    const QSize s = lastSize.expandedTo(QSize(1, 1));
    QImage fresh(s, QImage::Format_RGB32);
    fresh.fill(Qt::white);
    if (!surface.isNull() && !surfaceKeep.isEmpty()) {
        QPainter pt(&fresh);
        pt.drawImage(QPoint(0, 0), surface, QRect(QPoint(0, 0), surfaceKeep));
    }
    surface = fresh;
    surfaceKeep = QSize(-1, -1);
    return surface;
}

void WindowRecord::Invalidate(const QRegion& region, bool erase) {
    if (!client) return;
    QRegion r = region & ClientQRect(*this);
    if (r.isEmpty()) return;
    // A window that does not paint through WM_PAINT has its widget draw itself, so Qt's own update
    // is enough and no region is kept.
    if (!painted) {
        client->update(r);
        return;
    }
    // With redraw switched off the region still grows but Qt is not asked to update, so nothing is
    // lost for the time when redraw is on again. eraseNeeded stays set until a paint or a full
    // validation clears it, even if later calls do not ask for erasing.
    invalid += r;
    if (erase) eraseNeeded = true;
    if (redraw) client->update(r);
}

// Sends WM_PAINT directly when something is waiting. inPaint keeps an UpdateWindow call inside a
// paint handler from starting a second, nested paint.
void WindowRecord::PaintPending() {
    if (!painted || !redraw || invalid.isEmpty() || inPaint || destroying) return;
    HWND h = Handle();
    ::SendMessage(h, WM_PAINT, 0, 0);
    if (WindowRecord* r = Record(h)) {
        // A handler that returned without calling BeginPaint has validated nothing. The region is
        // dropped here, so that the same area does not bring WM_PAINT again on every call.
        if (!r->inPaint) {
            r->invalid = QRegion();
            r->eraseNeeded = false;
        }
        FlushSurfaceDCs(h);
    }
}

// ---------------------------------------------------------------- creation

void SetCreatingWindow(CWnd* wnd) { t_creating = wnd; }

namespace {

// The standard window: an outer frame widget with the client widget inside it. painted marks that
// its picture is kept in the surface image and drawn by WM_PAINT handlers.
void DefaultBuild(WindowRecord& rec, const CREATESTRUCT& cs, QWidget* parentWidget) {
    auto* nc = new NcWidget(&rec, parentWidget);
    rec.nc = nc;
    rec.outer = nc;
    auto* client = new ClientWidget(&rec, nc);
    rec.client = client;
    rec.painted = true;
}

// The window types replace one another, so WS_EX_DLGMODALFRAME wins over WS_EX_TOOLWINDOW, while
// the hints are added on top.
Qt::WindowFlags TopLevelFlags(DWORD style, DWORD exStyle) {
    Qt::WindowFlags f = Qt::Window;
    if (exStyle & WS_EX_TOOLWINDOW) f = Qt::Tool;
    if (exStyle & WS_EX_DLGMODALFRAME) f = Qt::Dialog;
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so the mask has to be compared with
    // the whole value. A popup with only WS_BORDER counts as having no caption and becomes
    // frameless.
    if ((style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION) f |= Qt::FramelessWindowHint;
    if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
    return f;
}

void AddChild(HWND parent, HWND child) {
    if (WindowRecord* p = Record(parent)) p->children.push_back(child);
}

void RemoveChild(HWND parent, HWND child) {
    if (WindowRecord* p = Record(parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), child), c.end());
    }
}

// CW_USEDEFAULT in w replaces both width and height with three quarters of the work area, and in x
// it replaces both coordinates; h and y are then ignored. The cascade moves 26 pixels each time
// and wraps after eight windows: offsets 0, 26 ... 182, then 0 again.
QRect DefaultTopLevelRect(int x, int y, int w, int h) {
    QRect avail(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen()) avail = s->availableGeometry();
    if (w == CW_USEDEFAULT) {
        w = avail.width() * 3 / 4;
        h = avail.height() * 3 / 4;
    }
    if (x == CW_USEDEFAULT) {
        int step = 26 * (g_cascade++ % 8);
        x = avail.left() + step;
        y = avail.top() + step;
    }
    return QRect(x, y, std::max(0, w), std::max(0, h));
}

}  // namespace

}  // namespace ly

using ly::Record;
using ly::WindowRecord;

HWND CreateWindowEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // Taken before the first check that can fail, so an unsuccessful call does not leave the
    // object waiting to be bound to some later window.
    CWnd* creating = ly::t_creating;
    ly::t_creating = nullptr;
    if (!ly::IsUiThread() || !QApplication::instance() || !className) return nullptr;
    ly::EnsureSystemClasses();
    const ly::WindowClass* cls = ly::FindWindowClass(className);
    if (!cls) return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    WindowRecord* parentRec = parent ? Record(parent) : nullptr;
    // A parent that is given must exist, whatever the style; a WS_CHILD window cannot do without
    // one.
    if (parent && !parentRec) return nullptr;
    if (child && !parentRec) return nullptr;

    auto* rec = new WindowRecord();
    HWND hwnd = rec->Handle();
    rec->cls = cls;
    rec->className = cls->name;
    rec->proc = cls->proc;
    rec->style = style;
    rec->exStyle = exStyle;
    rec->instance = instance;
    rec->text = windowName ? windowName : "";
    if (child) {
        rec->parent = parent;
        // For a child window the menu argument carries the control id, as in Win32. A top-level
        // window takes it as a real menu.
        rec->id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(menu));
    } else {
        // The owner is the top-level window above the given parent, so naming a control as the
        // parent makes its frame the owner.
        rec->owner = parent ? ::GetAncestorTopLevel(parent) : nullptr;
        rec->menu = menu;
    }
    // A window made under a parent with an MDI area becomes an MDI child even if the caller did
    // not pass WS_CHILD. The local child still reflects the caller's style, which is why mdiChild
    // is tested separately further down.
    rec->mdiChild = parentRec && parentRec->mdiArea;
    if (rec->mdiChild) {
        rec->parent = parent;
        rec->style |= WS_CHILD;
        rec->exStyle |= WS_EX_MDICHILD;
    }
    ly::Order().push_back(hwnd);
    // Binding comes before WM_NCCREATE and WM_CREATE are sent, so the CWnd already has its handle
    // when they arrive.
    if (creating) {
        rec->permanent = creating;
        rec->routed = true;
        creating->m_hWnd = hwnd;
        ly::WindowAccess::SetSuper(*creating, cls->proc == ::DefWindowProc ? nullptr : cls->proc);
    }

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    // Taken from the record, so an MDI child sees the WS_CHILD bit added above. The name and class
    // pointers are the caller's own and are good only during the creation messages.
    cs.style = static_cast<LONG>(rec->style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = rec->exStyle;

    // Widgets.
    QWidget* parentWidget = nullptr;
    if (rec->parent && parentRec) parentWidget = parentRec->client;
    if (rec->mdiChild) {
        auto* nc = new ly::NcWidget(rec, nullptr);
        rec->nc = nc;
        rec->client = new ly::ClientWidget(rec, nc);
        rec->painted = true;
        if (cls->build) cls->build(*rec, cs);
        auto* sub = new QMdiSubWindow();
        // ReleaseWidgets ends the life of the sub-window; Qt must not delete it by itself when it
        // is closed.
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        sub->setWidget(nc);
        sub->setWindowTitle(QString::fromStdString(rec->text));
        sub->setProperty("lyHwnd", QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
        ly::InstallOuterFilter(sub, rec);
        parentRec->mdiArea->addSubWindow(sub);
        sub->hide();
        rec->subWindow = sub;
        rec->outer = sub;
    } else if (cls->build) {
        if (!child && rec->owner) {
            if (WindowRecord* o = Record(rec->owner)) parentWidget = o->outer;
        }
        cls->build(*rec, cs);
        // A class's build function may set only nc or only client. The outermost one it made then
        // serves as outer, which the code below moves, shows and deletes.
        if (!rec->outer && rec->nc) rec->outer = rec->nc;
        if (!rec->outer && rec->client) rec->outer = rec->client;
        if (rec->outer && parentWidget && rec->outer->parentWidget() != parentWidget) {
            // The flags are passed along because setParent without them would turn an owned
            // top-level window into a plain child embedded in its owner.
            Qt::WindowFlags f = child ? Qt::Widget : ly::TopLevelFlags(style, exStyle);
            rec->outer->setParent(parentWidget, f);
        } else if (rec->outer && !child) {
            rec->outer->setWindowFlags(ly::TopLevelFlags(style, exStyle));
        }
    } else {
        if (!child && rec->owner) {
            if (WindowRecord* o = Record(rec->owner)) parentWidget = o->outer ? o->outer->window() : nullptr;
        }
        ly::DefaultBuild(*rec, cs, parentWidget);
        if (!child) rec->outer->setWindowFlags(ly::TopLevelFlags(style, exStyle));
    }
    // This property is how RecordOfWidget gets from a Qt widget back to the window. Two or all
    // three of the pointers may name the same widget, which does no harm.
    for (QWidget* w : {rec->outer.data(), rec->nc.data(), rec->client.data()})
        if (w) w->setProperty("lyHwnd", QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
    // An owned window made while its owner is disabled (a dialog over a modal one) is enabled
    // unless its own style says otherwise.
    if (!child && rec->outer && !rec->subWindow && !(style & WS_DISABLED)) rec->outer->setEnabled(true);
    if (rec->outer && !rec->subWindow) rec->outer->hide();
    // Standard scroll bars start with the Win32 default maximum of 100. LayoutNonClient places
    // them, because they live in nc beside the client and not inside it.
    if (rec->nc && (style & (WS_HSCROLL | WS_VSCROLL))) {
        if (style & WS_HSCROLL) {
            rec->hscroll.ownBar = true;
            rec->hscroll.which = SB_HORZ;
            rec->hscroll.max = 100;
            rec->hscroll.visible = true;
            ly::MakeScrollBar(hwnd, rec->hscroll, rec->nc, Qt::Horizontal);
        }
        if (style & WS_VSCROLL) {
            rec->vscroll.ownBar = true;
            rec->vscroll.which = SB_VERT;
            rec->vscroll.max = 100;
            rec->vscroll.visible = true;
            ly::MakeScrollBar(hwnd, rec->vscroll, rec->nc, Qt::Vertical);
        }
    }
    if (!child && rec->menu && rec->nc) {
        rec->menuBar = new QMenuBar(rec->nc);
        // The bar must stay a widget inside nc, since LayoutNonClient measures and places it. On
        // platforms with a global menu Qt would otherwise move it out of the window.
        rec->menuBar->setNativeMenuBar(false);
        ly::RebuildMenuBar(*rec);
    }
    // The class built no widget. No creation message has been sent and the parent does not list
    // the window yet, so it is enough to take back the order entry, the CWnd's handle and the
    // record.
    if (!rec->outer) {
        ly::Order().erase(std::remove(ly::Order().begin(), ly::Order().end(), hwnd), ly::Order().end());
        if (creating) creating->m_hWnd = nullptr;
        delete rec;
        return nullptr;
    }
    if (rec->outer->isWindow()) rec->outer->setWindowTitle(QString::fromStdString(rec->text));
    if (rec->client) {
        rec->client->setFocusPolicy(Qt::ClickFocus);
        rec->client->setMouseTracking(true);
    }
    if (rec->parent) ly::AddChild(rec->parent, hwnd);
    if (!child && !rec->mdiChild && !cls->system) ly::PublishInstanceWindow(hwnd, cls->name);

    // Position.
    QRect r = child || rec->mdiChild
                  ? QRect(x == CW_USEDEFAULT ? 0 : x, y == CW_USEDEFAULT ? 0 : y,
                          width == CW_USEDEFAULT ? 0 : std::max(0, width),
                          height == CW_USEDEFAULT ? 0 : std::max(0, height))
                  : ly::DefaultTopLevelRect(x, y, width, height).marginsRemoved(rec->frame);
    // Default place for an MDI child: two thirds of the area, shifted by 24 pixels times the child
    // count modulo 6. The new window is already in the list, so in a 900x600 area the first child
    // lands at (24,24) with size 600x400.
    if (rec->mdiChild && (x == CW_USEDEFAULT || width == CW_USEDEFAULT) && parentRec->client) {
        QSize area = parentRec->client->size();
        int step = 24 * static_cast<int>(parentRec->children.size() % 6);
        r = QRect(step, step, std::max(100, area.width() * 2 / 3), std::max(80, area.height() * 2 / 3));
    }
    // Win32 sizes include the window frame while Qt's geometry leaves it out, which is why the
    // frame margins were taken off a top-level rectangle above.
    rec->outer->setGeometry(r);
    rec->LayoutNonClient();

    // A result of 0 here, or of -1 from WM_CREATE, refuses the window. DestroyWindow then runs the
    // normal teardown, which also clears the CWnd's handle.
    if (!::SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        ::DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Record(hwnd)) return nullptr;
    if (::SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        ::DestroyWindow(hwnd);
        return nullptr;
    }
    // Looked up again, since the WM_CREATE handler may have destroyed the window and still
    // returned success.
    rec = Record(hwnd);
    if (!rec) return nullptr;
    rec->created = true;
    rec->Invalidate(QRegion(QRect(QPoint(0, 0), rec->ClientSize())), true);
    rec->NotifyGeometry();
    if (!Record(hwnd)) return nullptr;
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY) && !rec->mdiChild)
        ::SendMessage(rec->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, rec->id),
                      reinterpret_cast<LPARAM>(hwnd));
    if (!Record(hwnd)) return nullptr;
    if (style & WS_VISIBLE) {
        // The bit is cleared first so that ShowWindow sees a hidden window and goes through the
        // full showing sequence with its messages. If both WS_MAXIMIZE and WS_MINIMIZE are set,
        // maximizing wins.
        Record(hwnd)->style &= ~WS_VISIBLE;
        ::ShowWindow(hwnd, (style & WS_MAXIMIZE)   ? SW_SHOWMAXIMIZED
                           : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                                                   : SW_SHOW);
    }
    return Record(hwnd) ? hwnd : nullptr;
}

namespace ly {
namespace {

void DestroyRecord(HWND hwnd);

// Cuts the tie between widgets and record before the record is freed: the properties go first,
// then the frame and client widgets are detached, so Qt events that arrive late do not lead back
// to it.
void ReleaseWidgets(WindowRecord& rec) {
    QPointer<QWidget> outer = rec.outer;
    for (QWidget* w : {rec.outer.data(), rec.nc.data(), rec.client.data()})
        if (w) w->setProperty("lyHwnd", QVariant());
    if (rec.nc) static_cast<NcWidget*>(rec.nc.data())->Detach();
    if (auto* c = qobject_cast<QWidget*>(rec.client.data())) {
        if (auto* cw = dynamic_cast<ClientWidget*>(c)) cw->Detach();
    }
    if (rec.subWindow) {
        QMdiSubWindow* sub = rec.subWindow;
        // The sub-window is taken out of the MDI area and becomes the widget to delete; the frame
        // and client inside it go with it.
        if (QMdiArea* area = sub->mdiArea()) area->removeSubWindow(sub);
        outer = sub;
    }
    if (!outer) return;
    outer->hide();
    // Inside a window event the widget may still be on the call stack, so deleting it now would
    // pull it away under its own handler. It is unhooked from its parent at once and deleted when
    // control is back in the event loop.
    if (InWindowEvent()) {
        outer->setParent(nullptr);
        outer->deleteLater();
    } else {
        delete outer.data();
    }
}

// Order of the teardown: owned windows, then WM_DESTROY for this window, then its children, then
// WM_NCDESTROY, and at last the widgets and the record. A WM_DESTROY handler can therefore still
// use the child windows. The destroying flag stops a second run started from a handler, and the
// record is looked up again after each step that can run program code.
void DestroyRecord(HWND hwnd) {
    WindowRecord* rec = Record(hwnd);
    if (!rec || rec->destroying) return;
    if (rec->mdiChild) NoteMdiChildGoing(hwnd);
    rec = Record(hwnd);
    if (!rec) return;
    rec->destroying = true;
    // Owned windows go first.
    for (HWND h : AllWindows()) {
        WindowRecord* o = Record(h);
        if (o && o->owner == hwnd && !o->destroying) DestroyRecord(h);
    }
    rec = Record(hwnd);
    if (!rec) return;
    if (rec->outer) rec->outer->hide();
    if (g_capture == hwnd) ::ReleaseCapture();
    ::SendMessage(hwnd, WM_DESTROY, 0, 0);
    rec = Record(hwnd);
    if (!rec) return;
    // A copy, because each child removes itself from rec->children while it is destroyed.
    std::vector<HWND> kids = rec->children;
    for (HWND k : kids) DestroyRecord(k);
    rec = Record(hwnd);
    if (!rec) return;
    if (rec->parent) RemoveChild(rec->parent, hwnd);
    if (::GetFocus() == hwnd) ::SetFocus(nullptr);
    if (g_active == hwnd) g_active = nullptr;
    ::SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    rec = Record(hwnd);
    if (!rec) return;
    // Device contexts of the surface.
    auto& dcs = SurfaceDCs();
    // The surface goes away with the record, so every context still open on it is detached first.
    // Erasing an entry also frees the context if the entry owns it.
    for (auto it = dcs.begin(); it != dcs.end();) {
        if (it->hwnd == hwnd) {
            DetachDC(*it->dc);  // a caller's device context stays, drawing nothing
            it = dcs.erase(it);
        } else {
            ++it;
        }
    }
    // Done after WM_NCDESTROY, so the object still has its handle while it handles that last
    // message.
    if (rec->permanent) {
        rec->permanent->m_hWnd = nullptr;
        rec->permanent = nullptr;
    }
    WithdrawInstanceWindow(hwnd);
    ReleaseWidgets(*rec);
    auto& order = Order();
    order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
    delete rec;
}

}  // namespace
}  // namespace ly

BOOL DestroyWindow(HWND hwnd) {
    WindowRecord* rec = Record(hwnd);
    if (!rec || !ly::IsUiThread()) return FALSE;
    // A call from within the window's own teardown, such as from its WM_DESTROY handler, reports
    // success and leaves the work to the run in progress.
    if (rec->destroying) return TRUE;
    if (rec->parent && !(rec->exStyle & WS_EX_NOPARENTNOTIFY) && !rec->mdiChild)
        ::SendMessage(rec->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, rec->id),
                      reinterpret_cast<LPARAM>(hwnd));
    ly::DestroyRecord(hwnd);
    return TRUE;
}

// ---------------------------------------------------------------- relations

HWND GetParent(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    if (!r) return nullptr;
    // As in Win32, a top-level window reports its owner here. Use GetAncestor-style climbing
    // through parent alone when owners must not count.
    return r->parent ? r->parent : r->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    WindowRecord* r = Record(child);
    WindowRecord* p = newParent ? Record(newParent) : nullptr;
    // MDI children are refused, because their outer widget belongs to the MDI area. Null is also
    // the result for a window that had no parent, so it does not by itself mean failure.
    if (!r || (newParent && !p) || r->mdiChild) return nullptr;
    HWND old = r->parent;
    if (old) ly::RemoveChild(old, child);
    if (p) {
        r->parent = newParent;
        r->style |= WS_CHILD;
        p->children.push_back(child);
        QRect g = r->outer->geometry();
        r->outer->setParent(p->client, Qt::Widget);
        // Changing the parent in Qt resets the position and hides the widget, so the geometry is
        // put back and a window marked visible is shown again. The same holds for the branch that
        // makes it top-level.
        r->outer->setGeometry(g);
        if (r->style & WS_VISIBLE) r->outer->show();
    } else {
        r->parent = nullptr;
        r->style &= ~WS_CHILD;
        QRect g = r->outer->geometry();
        r->outer->setParent(nullptr, ly::TopLevelFlags(r->style, r->exStyle));
        r->outer->setGeometry(g);
        if (r->style & WS_VISIBLE) r->outer->show();
    }
    return old;
}

// Climbs through parents and not owners, so for a control in an owned dialog it returns the
// dialog. Null for an unknown handle.
HWND GetAncestorTopLevel(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    while (r && r->parent) {
        hwnd = r->parent;
        r = Record(hwnd);
    }
    return r ? hwnd : nullptr;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    WindowRecord* r = Record(hwnd);
    if (!r) return cmd == GW_CHILD ? ly::ShellWindowChild(hwnd) : nullptr;
    if (cmd == GW_CHILD) return r->children.empty() ? nullptr : r->children.front();
    if (cmd == GW_OWNER) return r->owner;
    std::vector<HWND> siblings;
    // Child windows use the parent's list, which SetWindowPos reorders. Top-level windows have no
    // such list, so their siblings are the parentless windows in creation order.
    if (r->parent) {
        siblings = Record(r->parent)->children;
    } else {
        for (HWND h : ly::AllWindows())
            if (WindowRecord* o = Record(h); o && !o->parent) siblings.push_back(h);
    }
    auto it = std::find(siblings.begin(), siblings.end(), hwnd);
    switch (cmd) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : *(it + 1);
        case GW_HWNDPREV:
            return (it == siblings.begin() || it == siblings.end()) ? nullptr : *(it - 1);
        default:
            return nullptr;
    }
}

HWND GetDlgItem(HWND dialog, int id) {
    WindowRecord* r = Record(dialog);
    if (!r) return nullptr;
    // Looks at direct children only; if several share the id, the first in the list wins.
    for (HWND c : r->children)
        if (WindowRecord* cr = Record(c); cr && static_cast<int>(cr->id) == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    return r && r->parent ? static_cast<int>(r->id) : 0;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    while (r && r->parent) {
        if (r->parent == parent) return TRUE;
        r = Record(r->parent);
    }
    return FALSE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    WindowRecord* r = Record(parent);
    if (!r || !proc) return FALSE;
    // PROC may create or destroy windows, so the loop runs over a copy and skips handles that have
    // gone.
    std::vector<HWND> kids = r->children;
    for (HWND k : kids) {
        if (!Record(k)) continue;
        if (!proc(k, lParam)) return FALSE;
        // FALSE from the nested call can also mean that PROC destroyed this child. It is passed on
        // as a request to stop only if the child still exists and has children.
        if (!EnumChildWindows(k, proc, lParam) && Record(k) && !Record(k)->children.empty()) return FALSE;
    }
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    for (HWND h : ly::AllWindows()) {
        WindowRecord* r = Record(h);
        if (r && !r->parent && !proc(h, lParam)) return FALSE;
    }
    return TRUE;
}

// Returns the oldest matching top-level window that is not being destroyed. The class name is
// compared ignoring case, the title exactly, and null for either matches anything.
HWND ly::FindLocalWindow(LPCTSTR className, LPCTSTR windowName) {
    for (HWND h : ly::AllWindows()) {
        WindowRecord* r = Record(h);
        if (!r || r->parent || r->destroying) continue;
        if (className && !ly::EqualsNoCase(r->className, className)) continue;
        if (windowName && r->text != windowName) continue;
        return h;
    }
    return nullptr;
}

// ---------------------------------------------------------------- text

BOOL SetWindowText(HWND hwnd, LPCTSTR text) {
    if (!Record(hwnd)) return FALSE;
    // Goes through the window procedure, so a control or subclass can handle its own text. A null
    // text is sent as an empty string.
    return ::SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPTSTR buffer, int size) {
    if (!Record(hwnd) || !buffer || size <= 0) return 0;
    return static_cast<int>(
        ::SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
    if (!Record(hwnd)) return 0;
    return static_cast<int>(::SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---------------------------------------------------------------- showing

namespace ly {
namespace {

bool VisibleFlag(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    return r && (r->style & WS_VISIBLE);
}

QRect WorkArea() {
    if (QScreen* s = QGuiApplication::primaryScreen()) return s->availableGeometry();
    return QRect(0, 0, 1024, 768);
}

// Makes HWND the active top-level window. FROMSYSTEM: the window system has activated it
// already, so it is not asked again (two windows whose activations are both still on their way
// would otherwise take it from each other for ever).
void ActivateTopLevel(HWND hwnd, bool fromSystem = false) {
    WindowRecord* r = Record(hwnd);
    if (!r || r->parent) return;
    HWND old = g_active;
    if (old == hwnd) return;
    // Set before the messages go out, so a handler that activates the same window again returns at
    // once and does not recurse.
    g_active = hwnd;
    if (old && Record(old)) ::SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    if (Record(hwnd)) ::SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    if (!fromSystem && Record(hwnd) && Record(hwnd)->outer) {
        Record(hwnd)->outer->raise();
        Record(hwnd)->outer->activateWindow();
    }
}

}  // namespace

void NoteActivated(HWND hwnd, bool active) {
    if (active) {
        ActivateTopLevel(hwnd, true);
    } else if (g_active == hwnd) {
        // Qt reports the loss of activation. If another of the program's windows has it now, that
        // window's own report sends both messages; otherwise the whole program has lost activation
        // and WM_ACTIVATE names no other window.
        QWidget* now = QApplication::activeWindow();
        HWND other = now ? WindowOfWidget(now) : nullptr;
        if (other) return;  // the newly active window reports itself
        g_active = nullptr;
        if (Record(hwnd)) ::SendMessage(hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    }
}

}  // namespace ly

// Hiding and first showing both run in the same order: WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, the
// change of style and widget, then WM_WINDOWPOSCHANGED. A handle without a local record is first
// tried as a window elsewhere through ShowRemoteWindow.
BOOL ShowWindow(HWND hwnd, int cmd) {
    WindowRecord* r = Record(hwnd);
    if (!r && ly::ShowRemoteWindow(hwnd, cmd)) return TRUE;
    if (!r || !r->outer) return FALSE;
    const bool was = (r->style & WS_VISIBLE) != 0;
    if (cmd == SW_HIDE) {
        if (!was) return FALSE;
        ::SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
        if (!(r = Record(hwnd))) return TRUE;
        WINDOWPOS wp{hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER};
        ::SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!(r = Record(hwnd))) return TRUE;
        r->style &= ~WS_VISIBLE;
        r->outer->hide();
        // A hidden window must not keep the keyboard, so focus in it or in one of its descendants
        // passes to the parent, or to nothing for a top-level window.
        HWND focus = ::GetFocus();
        if (focus && (focus == hwnd || ::IsChild(hwnd, focus))) ::SetFocus(r->parent ? r->parent : nullptr);
        ::SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
        return TRUE;
    }
    if (!was) {
        ::SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!(r = Record(hwnd))) return FALSE;
        WINDOWPOS wp{hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER};
        ::SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!(r = Record(hwnd))) return FALSE;
        if (!(wp.flags & SWP_SHOWWINDOW)) return FALSE;  // the window chose to stay hidden
        r->style |= WS_VISIBLE;
    }
    QWidget* o = r->outer;
    const bool top = !r->parent;
    switch (cmd) {
        case SW_SHOWMAXIMIZED:
            if (r->subWindow) {
                r->subWindow->showMaximized();
            } else if (top) {
                // The rectangle to restore is saved only when coming from the unmaximized state. A
                // second maximize would otherwise overwrite it with the work area. SW_RESTORE and
                // GetWindowPlacement read it back.
                if (!r->maximized) r->outer->setProperty("lyNormalRect", o->geometry());
                o->show();
                o->setGeometry(ly::WorkArea());
            } else {
                o->show();
            }
            r->maximized = true;
            r->minimized = false;
            r->style |= WS_MAXIMIZE;
            r->style &= ~WS_MINIMIZE;
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            if (r->subWindow)
                r->subWindow->showMinimized();
            else if (top)
                o->showMinimized();
            else
                o->show();
            r->minimized = true;
            r->style |= WS_MINIMIZE;
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (r->subWindow) {
                if (r->maximized || r->minimized) r->subWindow->showNormal();
                r->subWindow->show();
            } else if (top) {
                QVariant normal = o->property("lyNormalRect");
                if (r->minimized) o->showNormal();
                if (r->maximized && normal.isValid()) o->setGeometry(normal.toRect());
                o->show();
            } else {
                o->show();
            }
            r->maximized = r->minimized = false;
            r->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            break;
        // SW_SHOW, SW_SHOWNA and the like leave the maximized and minimized state as it is.
        default:
            o->show();
            break;
    }
    r->LayoutNonClient();
    if (r->nc && r->nc != r->outer) r->nc->show();
    if (top && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE)
        ly::ActivateTopLevel(hwnd);
    if (!(r = Record(hwnd))) return was;
    // A window that has just appeared gets the closing WM_WINDOWPOSCHANGED; for one that was
    // visible already, only a changed position or size is reported.
    if (!was) {
        WINDOWPOS wp{hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER};
        ::SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    } else if (Record(hwnd)) {
        Record(hwnd)->NotifyGeometry();
    }
    return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    // Visible means the window and all its ancestors carry WS_VISIBLE. VisibleFlag is false for a
    // missing record, so the loop leaves before the step expression could use a null one.
    for (HWND h = hwnd; h; h = Record(h)->parent)
        if (!ly::VisibleFlag(h)) return FALSE;
    return TRUE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    return r && !(r->style & WS_DISABLED);
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    const bool wasDisabled = (r->style & WS_DISABLED) != 0;
    // Nothing changes, so no WM_ENABLE is sent: for example a disabled window with ENABLE false
    // gives true == true. The result is the earlier disabled state, not success.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
        r->style &= ~WS_DISABLED;
    else
        r->style |= WS_DISABLED;
    if (r->outer) {
        r->outer->setEnabled(enable != FALSE);
        // Windows it owns are Qt children of its widget, but a window's own state is its own.
        if (!enable)
            for (QWidget* w : r->outer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isWindow()) {
                    HWND owned = ly::WindowOfWidget(w);
                    // Disabling a widget in Qt spreads to its children, including owned windows.
                    // Each of those is switched on again unless its own style says it is disabled;
                    // a window widget without a record is switched on too.
                    if (!owned || ::IsWindowEnabled(owned)) w->setEnabled(true);
                }
    }
    if (!enable && ::GetFocus() && (::GetFocus() == hwnd || ::IsChild(hwnd, ::GetFocus())))
        ::SetFocus(nullptr);
    // A disabled window gives up the mouse capture, after a cancel-mode message.
    if (HWND capture = ::GetCapture(); !enable && capture && (capture == hwnd || ::IsChild(hwnd, capture))) {
        ::SendMessage(capture, WM_CANCELMODE, 0, 0);
        if (::GetCapture() == capture) ::ReleaseCapture();
    }
    ::SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsIconic(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    return r && r->minimized;
}

BOOL IsZoomed(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    return r && r->maximized;
}

// ---------------------------------------------------------------- geometry

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WindowRecord* r = Record(hwnd);
    if (!r || !r->outer) return FALSE;
    // The WM_WINDOWPOSCHANGING handler may edit this structure, so everything below reads wp and
    // not the arguments.
    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    if (!(flags & SWP_NOSENDCHANGING)) {
        ::SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!(r = Record(hwnd))) return FALSE;
    }
    QRect g = r->outer->geometry();
    RECT cur;
    ::GetWindowRect(hwnd, &cur);
    QPoint pos = g.topLeft();
    if (r->parent && !r->subWindow) {
        // Child windows: parent client coordinates.
        pos = g.topLeft();
    }
    const QMargins& m = r->frame;
    // The caller's rectangle includes the frame and Qt's does not. With margins of 8 left, right
    // and bottom and 30 at the top, a request for (10,10) and 400x300 sets the geometry to (18,40)
    // and 384x262.
    if (!(wp.flags & SWP_NOMOVE)) pos = QPoint(wp.x + m.left(), wp.y + m.top());
    QSize size = g.size();
    if (!(wp.flags & SWP_NOSIZE))
        size = QSize(std::max(0, wp.cx - m.left() - m.right()), std::max(0, wp.cy - m.top() - m.bottom()));
    if (!(wp.flags & SWP_NOMOVE) || !(wp.flags & SWP_NOSIZE)) {
        if (r->maximized && r->subWindow) r->subWindow->showNormal();
        r->outer->setGeometry(QRect(pos, size));
        r->LayoutNonClient();
    }
    if (!(wp.flags & SWP_NOZORDER)) {
        if (wp.hwndInsertAfter == HWND_BOTTOM) {
            r->outer->lower();
            if (r->parent) {
                ly::RemoveChild(r->parent, hwnd);
                Record(r->parent)->children.push_back(hwnd);
            }
        } else if (wp.hwndInsertAfter == HWND_TOP || wp.hwndInsertAfter == HWND_TOPMOST) {
            r->outer->raise();
            if (r->parent) {
                auto& c = Record(r->parent)->children;
                ly::RemoveChild(r->parent, hwnd);
                c.insert(c.begin(), hwnd);
            }
        } else if (WindowRecord* after = Record(wp.hwndInsertAfter);
                   after && r->parent && after->parent == r->parent) {
            r->outer->stackUnder(after->outer);
            auto& c = Record(r->parent)->children;
            ly::RemoveChild(r->parent, hwnd);
            // Searched after RemoveChild, since erasing the window shifts the entries behind it
            // and would spoil an earlier iterator.
            auto it = std::find(c.begin(), c.end(), wp.hwndInsertAfter);
            c.insert(it == c.end() ? c.end() : it + 1, hwnd);
        }
    }
    if (wp.flags & SWP_SHOWWINDOW) ::ShowWindow(hwnd, (wp.flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (wp.flags & SWP_HIDEWINDOW) ::ShowWindow(hwnd, SW_HIDE);
    if (!(r = Record(hwnd))) return TRUE;
    if (wp.flags & SWP_FRAMECHANGED) r->LayoutNonClient();
    ::SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    WindowRecord* r = Record(hwnd);
    if (!r) return ly::ShellWindowRect(hwnd, rect, false) ? TRUE : FALSE;
    if (!r->outer || !rect) return FALSE;
    QRect g = r->outer->geometry();
    if (!r->outer->isWindow() && r->outer->parentWidget())
        g.moveTopLeft(r->outer->parentWidget()->mapToGlobal(g.topLeft()));
    // The frame is added back, so the result is the same kind of rectangle SetWindowPos takes.
    // Right and bottom are one past the last pixel, hence left + width and not QRect::right().
    g = g.marginsAdded(r->frame);
    *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    WindowRecord* r = Record(hwnd);
    if (!r) return ly::ShellWindowRect(hwnd, rect, true) ? TRUE : FALSE;
    if (!rect) return FALSE;
    QSize s = r->ClientSize();
    *rect = RECT{0, 0, s.width(), s.height()};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    WindowRecord* r = Record(hwnd);
    if (!r || !r->client || !point) return FALSE;
    QPoint p = r->client->mapToGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    WindowRecord* r = Record(hwnd);
    if (!r || !r->client || !point) return FALSE;
    QPoint p = r->client->mapFromGlobal(QPoint(point->x, point->y));
    point->x = p.x();
    point->y = p.y();
    return TRUE;
}

// Shifts the points by the distance between the two client origins; a null window stands for the
// screen. With FROM at (100,50) and TO at (30,20) on the screen, each point moves by (70,30). A
// handle that cannot be converted leaves its origin at (0,0) and so counts as the screen.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT o{0, 0};
    if (from) ::ClientToScreen(from, &o);
    POINT t{0, 0};
    if (to) ::ClientToScreen(to, &t);
    const int dx = o.x - t.x;
    const int dy = o.y - t.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
    WindowRecord* r = Record(hwnd);
    if (!r || !wp) return FALSE;
    wp->flags = 0;
    wp->showCmd = r->maximized ? SW_SHOWMAXIMIZED : r->minimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    RECT rc;
    ::GetWindowRect(hwnd, &rc);
    QVariant normal = r->outer ? r->outer->property("lyNormalRect") : QVariant();
    // While maximized, the current rectangle is the work area, so the one saved by ShowWindow is
    // reported instead.
    if (r->maximized && normal.isValid()) {
        QRect n = normal.toRect();
        rc = RECT{n.left(), n.top(), n.left() + n.width(), n.top() + n.height()};
    }
    wp->rcNormalPosition = rc;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
    if (!Record(hwnd) || !wp) return FALSE;
    // The move comes before ShowWindow, so that maximizing a window in its normal state remembers
    // this rectangle as the one to restore.
    const RECT& n = wp->rcNormalPosition;
    ::MoveWindow(hwnd, n.left, n.top, n.right - n.left, n.bottom - n.top, TRUE);
    ::ShowWindow(hwnd, static_cast<int>(wp->showCmd));
    return TRUE;
}

HWND ChildWindowFromPoint(HWND parent, POINT p) {
    WindowRecord* r = Record(parent);
    if (!r) return nullptr;
    // Tests direct children in list order and skips hidden ones; P is in the parent's client
    // coordinates. A point on no child gives the parent itself, and one outside the client area
    // gives null.
    for (HWND c : r->children) {
        WindowRecord* cr = Record(c);
        if (!cr || !cr->outer || !(cr->style & WS_VISIBLE)) continue;
        if (cr->outer->geometry().contains(QPoint(p.x, p.y))) return c;
    }
    QSize s = r->ClientSize();
    return (p.x >= 0 && p.y >= 0 && p.x < s.width() && p.y < s.height()) ? parent : nullptr;
}

HWND WindowFromPoint(POINT p) {
    QWidget* w = QApplication::widgetAt(QPoint(p.x, p.y));
    return w ? ly::WindowOfWidget(w) : nullptr;
}

BOOL BringWindowToTop(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!Record(hwnd) && ly::ShowRemoteWindow(hwnd, SW_SHOW)) return TRUE;
    HWND top = GetAncestorTopLevel(hwnd);
    if (!top) return FALSE;
    ly::ActivateTopLevel(top);
    return TRUE;
}

HWND GetForegroundWindow() { return ly::g_active; }

HWND SetActiveWindow(HWND hwnd) {
    HWND old = ly::g_active;
    HWND top = GetAncestorTopLevel(hwnd);
    if (top) ly::ActivateTopLevel(top);
    return old;
}

HWND GetActiveWindow() { return ly::g_active; }

// ---------------------------------------------------------------- capture

HWND SetCapture(HWND hwnd) {
    HWND old = ly::g_capture;
    WindowRecord* r = Record(hwnd);
    if (!r) return old;
    if (old == hwnd) return old;
    if (old && Record(old)) {
        if (Record(old)->client) Record(old)->client->releaseMouse();
        // Set before WM_CAPTURECHANGED is sent, so the window losing the capture already sees the
        // new holder if it asks GetCapture.
        ly::g_capture = hwnd;
        ::SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    ly::g_capture = hwnd;
    if ((r = Record(hwnd)) && r->client && r->client->isVisible()) r->client->grabMouse();
    return old;
}

HWND GetCapture() {
    // Drops a handle whose window no longer exists, so callers do not get a dead one.
    if (ly::g_capture && !Record(ly::g_capture)) ly::g_capture = nullptr;
    return ly::g_capture;
}

BOOL ReleaseCapture() {
    HWND old = ly::g_capture;
    // Cleared before the message goes out; a handler that calls ReleaseCapture in turn finds
    // nothing to release and sends no second message.
    ly::g_capture = nullptr;
    if (old && Record(old)) {
        if (Record(old)->client) Record(old)->client->releaseMouse();
        ::SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* t) {
    if (!t) return FALSE;
    WindowRecord* r = Record(t->hwndTrack);
    if (!r) return FALSE;
    if (t->dwFlags & TME_CANCEL) {
        if (t->dwFlags & TME_LEAVE) r->trackLeave = false;
        return TRUE;
    }
    if (t->dwFlags & TME_LEAVE) {
        r->trackLeave = true;
        // Not over the window now: the notice comes at once.
        if (r->client && !r->client->underMouse() &&
            !(r->client->isVisible() &&
              r->client->rect().contains(r->client->mapFromGlobal(QCursor::pos())))) {
            // The request is used up by one notice. It is posted, so it arrives after the caller
            // has finished its current work.
            r->trackLeave = false;
            ::PostMessage(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
        }
    }
    return TRUE;
}

BOOL SetWindowToolTip(HWND hwnd, LPCTSTR text) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    std::string tip = text ? text : "";
    if (tip.empty())
        r->tooltip = nullptr;
    else
        r->tooltip = [tip](POINT) { return tip; };
    return TRUE;
}

CString GetWindowToolTip(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    if (!r || !r->tooltip) return {};
    return CString(r->tooltip(POINT{0, 0}).c_str());
}

// ---------------------------------------------------------------- painting

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    // RECT excludes its right and bottom edges while this QRect constructor includes its second
    // corner, hence the - 1: {0,0,10,10} becomes 10 by 10 pixels. The same conversion recurs in
    // the functions below.
    QRect q = rect ? QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1))
                   : QRect(QPoint(0, 0), r->ClientSize());
    r->Invalidate(QRegion(q.normalized()), erase != FALSE);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    // No region, or a handle without an object, means the whole client area. An object that is not
    // a region makes the call fail.
    CGdiObject* obj = rgn ? CGdiObject::FromHandle(rgn) : nullptr;
    if (!obj) return ::InvalidateRect(hwnd, nullptr, erase);
    auto data = std::dynamic_pointer_cast<ly::RgnData>(obj->Data());
    if (!data) return FALSE;
    r->Invalidate(data->region, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    // Validating everything also cancels a pending background erase; validating a part leaves it
    // pending for what remains.
    if (!rect) {
        r->invalid = QRegion();
        r->eraseNeeded = false;
    } else {
        r->invalid -= QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    r->PaintPending();
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN rgn, UINT flags) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    if (flags & RDW_INVALIDATE) {
        // A region takes precedence over RECT. Children are invalidated whole, whatever part of
        // this window was asked for.
        if (rgn)
            ::InvalidateRgn(hwnd, rgn, (flags & RDW_ERASE) != 0);
        else
            ::InvalidateRect(hwnd, rect, (flags & RDW_ERASE) != 0);
        if (flags & RDW_ALLCHILDREN)
            for (HWND c : std::vector<HWND>(r->children))
                ::RedrawWindow(c, nullptr, nullptr, flags & ~RDW_UPDATENOW);
    }
    if (flags & RDW_VALIDATE) ::ValidateRect(hwnd, rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        ::UpdateWindow(hwnd);
        if ((r = Record(hwnd)) && (flags & RDW_ALLCHILDREN))
            for (HWND c : std::vector<HWND>(r->children)) ::UpdateWindow(c);
    }
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    QRect b = r->invalid.boundingRect();
    if (rect) *rect = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    return b.isEmpty() ? FALSE : TRUE;
}

namespace ly {

// Attaches DC to the surface of HWND, clipped to CLIP (client coordinates).
bool AttachSurfaceDC(CDC& dc, HWND hwnd, const QRegion& clip) {
    WindowRecord* r = Record(hwnd);
    if (!r) return false;
    // Calling Surface() here also carries out a resize that was put off, so the context gets an
    // image of the current size. A window that does not paint through WM_PAINT gets a separate
    // memory image, at least 1x1.
    if (!r->painted || r->Surface().isNull()) {
        QSize s = r->ClientSize();
        if (!r->painted) return CreateMemoryDC(dc, std::max(1, s.width()), std::max(1, s.height()));
        r->surface = QImage(std::max(1, s.width()), std::max(1, s.height()), QImage::Format_RGB32);
        r->surface.fill(Qt::white);
    }
    // The context points at the record's own image. That is why an open context forces the resize
    // in NotifyGeometry and is detached in DestroyRecord.
    AttachImageDC(dc, &r->surface);
    dc.Impl().st.clip = clip & QRect(QPoint(0, 0), r->ClientSize());
    return true;
}

}  // namespace ly

namespace ly {

// For a context the caller owns. It must be taken out with UnregisterSurfaceDC before it is
// destroyed, because the list is walked through raw pointers.
void RegisterSurfaceDC(HWND hwnd, CDC* dc) { SurfaceDCs().push_back({hwnd, dc, nullptr}); }

void UnregisterSurfaceDC(CDC* dc) {
    auto& dcs = SurfaceDCs();
    for (auto it = dcs.begin(); it != dcs.end(); ++it)
        if (it->dc == dc) {
            dcs.erase(it);
            return;
        }
}

HDC BeginPaintWith(CDC* target, HWND hwnd, LPPAINTSTRUCT ps) {
    WindowRecord* r = Record(hwnd);
    if (!r || !ps) return nullptr;
    *ps = PAINTSTRUCT{};
    std::unique_ptr<CDC> owned;
    CDC* dc = target;
    if (!dc) {
        owned = std::make_unique<CDC>();
        dc = owned.get();
    }
    // The waiting region becomes the clip of the context and is taken off the record, so the area
    // counts as validated from here on. inPaint stays set until EndPaint.
    QRegion region = r->invalid;
    r->invalid = QRegion();
    r->inPaint = true;
    AttachSurfaceDC(*dc, hwnd, region);
    QRect b = region.boundingRect();
    ps->rcPaint = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    ps->hdc = dc->m_hDC;
    // Entered in the list before WM_ERASEBKGND is sent, so a handler can already find the window
    // with WindowFromDC. Moving owned does not disturb dc, which still points to the object.
    SurfaceDCs().push_back({hwnd, dc, std::move(owned)});
    if (r->eraseNeeded) {
        // Cleared first, so the erase is asked for once. fErase ends up TRUE only if the handler
        // returned 0, meaning the painter has to fill the background itself.
        r->eraseNeeded = false;
        ps->fErase =
            ::SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc->m_hDC), 0) ? FALSE : TRUE;
    }
    return ps->hdc;
}

}  // namespace ly

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) { return ly::BeginPaintWith(nullptr, hwnd, ps); }

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    auto& dcs = ly::SurfaceDCs();
    for (auto it = dcs.begin(); it != dcs.end(); ++it) {
        // Both the handle and the window must match. The drawing is flushed before the entry goes,
        // and a context made by BeginPaint is detached and freed with it.
        if (ps && it->dc->m_hDC == ps->hdc && it->hwnd == hwnd) {
            if (it->dc->Impl().st.bitmap) it->dc->Impl().st.bitmap->Flush();
            if (it->owned) ly::DetachDC(*it->dc);
            dcs.erase(it);
            break;
        }
    }
    WindowRecord* r = Record(hwnd);
    if (!r) return FALSE;
    r->inPaint = false;
    if (r->client) {
        // The surface now holds the new picture; this asks Qt to copy the painted part to the
        // screen. Without a usable rectangle the whole client is copied.
        if (ps && !IsRectEmpty(&ps->rcPaint))
            r->client->update(QRect(QPoint(ps->rcPaint.left, ps->rcPaint.top),
                                    QPoint(ps->rcPaint.right - 1, ps->rcPaint.bottom - 1)));
        else
            r->client->update();
    }
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    if (!r) return nullptr;
    auto dc = std::make_unique<CDC>();
    ly::AttachSurfaceDC(*dc, hwnd, QRegion(QRect(QPoint(0, 0), r->ClientSize())));
    HDC h = dc->m_hDC;
    // Taken before dc is moved into the list, after which dc itself is empty. The list then owns
    // the context until ReleaseDC or the end of the window.
    CDC* raw = dc.get();
    ly::SurfaceDCs().push_back({hwnd, raw, std::move(dc)});
    if (r->client) r->client->update();
    return h;
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    auto& dcs = ly::SurfaceDCs();
    for (auto it = dcs.begin(); it != dcs.end(); ++it) {
        // Matches only contexts the list owns. One entered with RegisterSurfaceDC belongs to its
        // caller and gives 0.
        if (it->dc->m_hDC == hdc && it->owned) {
            ly::DetachDC(*it->dc);
            dcs.erase(it);
            if (WindowRecord* r = Record(hwnd); r && r->client) r->client->update();
            return 1;
        }
    }
    return 0;
}

HWND WindowFromDC(HDC hdc) {
    if (!hdc) return nullptr;
    for (const auto& s : ly::SurfaceDCs())
        if (s.dc->m_hDC == hdc) return s.hwnd;
    return nullptr;
}

namespace ly {
void FlushSurface(HWND hwnd) { FlushSurfaceDCs(hwnd); }
}  // namespace ly

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN, LPRECT updateRect,
                   UINT flags) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    QRect area = scroll
                     ? QRect(QPoint(scroll->left, scroll->top), QPoint(scroll->right - 1, scroll->bottom - 1))
                     : QRect(QPoint(0, 0), r->ClientSize());
    if (clip) area &= QRect(QPoint(clip->left, clip->top), QPoint(clip->right - 1, clip->bottom - 1));
    QRegion exposed(area);
    if (r->painted && !r->Surface().isNull() && !area.isEmpty()) {
        ly::FlushSurfaceDCs(hwnd);
        // Source and target overlap in the same image, so the pixels are copied out before they
        // are drawn at the shifted place.
        QImage copy = r->surface.copy(area);
        QPainter p(&r->surface);
        p.setClipRect(area);
        p.drawImage(area.topLeft() + QPoint(dx, dy), copy);
        p.end();
        // What the moved pixels do not cover has to be painted anew. Scrolling a 100x100 area by
        // dy = -10 leaves the strip from y = 90 to 99.
        exposed -= area.translated(dx, dy) & area;
        // What was waiting for paint moves with the pixels.
        QRegion moved = (r->invalid & area).translated(dx, dy) & area;
        r->invalid = (r->invalid - area) + moved;
    }
    // Scrolling the whole client takes the children along even without SW_SCROLLCHILDREN. With a
    // scroll rectangle, the flag is needed and only children touching that rectangle move.
    if ((flags & SW_SCROLLCHILDREN) || !scroll) {
        for (HWND c : std::vector<HWND>(r->children)) {
            WindowRecord* cr = Record(c);
            if (!cr || !cr->outer) continue;
            QRect g = cr->outer->geometry();
            if (scroll && !area.intersects(g)) continue;
            ::SetWindowPos(c, nullptr, g.x() + dx, g.y() + dy, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (flags & SW_INVALIDATE) r->Invalidate(exposed, (flags & SW_ERASE) != 0);
    if (r->client) r->client->update(area);
    if (updateRect) {
        QRect b = exposed.boundingRect();
        *updateRect = b.isEmpty() ? RECT{0, 0, 0, 0} : RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
    }
    return exposed.isEmpty() ? NULLREGION : SIMPLEREGION;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip) {
    if (!Record(hwnd)) return FALSE;
    ScrollWindowEx(hwnd, dx, dy, scroll, clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
    return TRUE;
}

// ---------------------------------------------------------------- window longs

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    switch (index) {
        case GWL_STYLE:
            // Going through LONG extends the sign, so a style with the top bit set, such as
            // WS_POPUP, comes back negative on 64 bits as in Win32.
            return static_cast<LONG_PTR>(static_cast<LONG>(r->style));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(static_cast<LONG>(r->exStyle));
        case GWLP_ID:
            return r->id;
        case GWLP_USERDATA:
            return r->userData;
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(r->proc);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>(r->parent ? r->parent : r->owner);
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(r->instance);
        default:
            return 0;
    }
}

// Returns the value from before the change, which lets code that replaces the window procedure
// call the earlier one. 0 can mean an unknown window or index, or simply that the old value was 0.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
        case GWL_STYLE: {
            DWORD s = static_cast<DWORD>(value);
            bool show = (s & WS_VISIBLE) && !(r->style & WS_VISIBLE);
            bool hide = !(s & WS_VISIBLE) && (r->style & WS_VISIBLE);
            // The visible bit keeps its present value here and is changed by ShowWindow, so that
            // widget and messages follow. Other bits are just stored; a new border shows at the
            // next LayoutNonClient, for instance through SetWindowPos with SWP_FRAMECHANGED.
            r->style = (s & ~WS_VISIBLE) | (r->style & WS_VISIBLE);
            if (show) ::ShowWindow(hwnd, SW_SHOWNA);
            if (hide) ::ShowWindow(hwnd, SW_HIDE);
            break;
        }
        case GWL_EXSTYLE:
            r->exStyle = static_cast<DWORD>(value);
            break;
        case GWLP_ID:
            r->id = static_cast<UINT>(value);
            break;
        case GWLP_USERDATA:
            r->userData = value;
            break;
        case GWLP_WNDPROC:
            r->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_HWNDPARENT:
            // Changes the owner of a top-level window. For a window with a parent it does nothing;
            // SetParent moves those.
            if (!r->parent) r->owner = reinterpret_cast<HWND>(value);
            break;
        default:
            return 0;
    }
    return old;
}
