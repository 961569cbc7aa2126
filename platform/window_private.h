#pragma once
// Inside of the window layer: the record behind each HWND and the Qt widgets that show it.
// Only for platform/*.cpp and tests/platform (it includes Qt headers).
//
// Every window has a record (a MessageTarget, so its handle works with the message queue and
// timers) with up to three widgets: OUTER, whose geometry is the window rectangle (a container,
// or the MDI sub-window of an MDI child); NC, the container that holds the menu bar, the
// window's own scroll bars and the client; CLIENT, the widget of the client area. A painted
// window (the default) keeps its pixels in SURFACE: WM_PAINT and GetDC draw there, the client
// widget shows it. Classes with a builder (the MDI client, controls) make their own widgets.
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "platform/wnd.h"

class QMenuBar;
class QScrollBar;
class QMdiArea;
class QMdiSubWindow;

namespace ly {

class WindowRecord;

struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool system = false;  // provided by the platform, not registered by the program
    // Makes the temporary object that FromHandle gives for a window of this class (a CWnd
    // when empty).
    std::function<CWnd*()> makeTemporary;
    // Makes the widgets of a new window of this class; empty: a painted window.
    std::function<void(WindowRecord&, const CREATESTRUCT&)> build;
};

// The registered class NAME (ignoring case), or null.
const WindowClass* FindWindowClass(std::string_view name);
// Registers a class of the platform (dialogs, controls): its builder makes the widgets.
void RegisterSystemClass(WindowClass cls);
void EnsureSystemClasses();
// Classes the program registers (RegisterClass); unregistering fails while windows use one.
void RegisterProgramClass(WindowClass cls);
bool UnregisterProgramClass(std::string_view name);

// One of a window's own scroll bars, or the bar of a scroll-bar control.
struct ScrollState {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    bool tracking = false;
    bool visible = false;
    bool enabled = true;
    bool ownBar = false;  // the window's own (non-client) bar, else a control
    int which = SB_HORZ;  // SB_HORZ or SB_VERT
    QScrollBar* bar = nullptr;
    // The largest position: max - (page - 1) when there is a page.
    int MaxPos() const;
};

class WindowRecord : public MessageTarget {
public:
    WindowRecord();
    ~WindowRecord() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void* NativeWidget() const override;
    HWND Handle() const { return GetSafeHwnd(); }

    // The procedure messages go to when no object is attached (the class's or a replacement).
    WNDPROC proc = nullptr;
    CWnd* permanent = nullptr;
    // Messages go to the permanent object, when there is one: the window was made by an object
    // or subclassed (it stays so across Detach and Attach).
    bool routed = false;
    std::unique_ptr<CWnd> temporary;
    const WindowClass* cls = nullptr;
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    HWND parent = nullptr;       // child windows
    HWND owner = nullptr;        // top-level windows
    std::vector<HWND> children;  // in Z order, topmost first
    std::string text;
    HFONT font = nullptr;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    LONG_PTR userData = 0;
    HMENU menu = nullptr;        // a top-level window's menu bar
    HMENU systemMenu = nullptr;  // made on first request
    HINSTANCE instance = nullptr;
    bool destroying = false;
    bool created = false;  // WM_CREATE done
    bool trackLeave = false;
    bool redraw = true;  // WM_SETREDRAW
    bool acceptFiles = false;
    bool mdiChild = false;
    HWND mdiActive = nullptr;  // the MDI client: its active child
    bool maximized = false;
    bool minimized = false;

    QPointer<QWidget> outer;
    QPointer<QWidget> nc;
    QPointer<QWidget> client;
    QPointer<QMenuBar> menuBar;
    QPointer<QMdiSubWindow> subWindow;  // MDI children
    QPointer<QMdiArea> mdiArea;         // the MDI client

    // Painted windows.
    bool painted = false;
    QImage surface;
    // After a resize the surface takes the new size only when it is next drawn on or shown
    // (Surface()), keeping this much of its pixels (the smallest size since); invalid: none due.
    QSize surfaceKeep{-1, -1};
    QImage& Surface();
    QRegion invalid;  // client coordinates, waiting for WM_PAINT
    bool eraseNeeded = false;
    bool inPaint = false;

    ScrollState hscroll;
    ScrollState vscroll;
    // Text of a tool tip at a client point (empty: none).
    std::function<std::string(POINT)> tooltip;

    // A top-level window's border and caption around its widgets (dialogs): its window
    // rectangle is the widgets' rectangle grown by these.
    QMargins frame;

    QSize lastSize{-1, -1};
    QPoint lastPos{INT_MIN, INT_MIN};

    // The client area in the record's own terms.
    QSize ClientSize() const;
    // Lays out the menu bar, scroll bars and client inside NC.
    void LayoutNonClient();
    // Sends WM_MOVE / WM_SIZE when the client moved or changed size since the last report.
    void NotifyGeometry();
    // Paints what is invalid (WM_PAINT) and shows the surface.
    void PaintPending();
    void Invalidate(const QRegion& region, bool erase);
};

// Access to CWnd's replaced window procedure.
struct WindowAccess {
    static void SetSuper(CWnd& wnd, WNDPROC proc) { wnd.m_pfnSuper = proc; }
};

// The live record of HWND, or null.
WindowRecord* Record(HWND hwnd);
WindowRecord* RecordOfWidget(const QWidget* widget);
// The window whose client (or non-client part) WIDGET is, or whose descendant it is.
HWND WindowOfWidget(const QWidget* widget);
// Records in creation order (top-level and child).
std::vector<HWND> AllWindows();
// Attaches the CWnd that CreateWindowEx on this thread makes the window for.
void SetCreatingWindow(CWnd* wnd);
// Top-level windows of this process by class and title.
HWND FindLocalWindow(LPCTSTR className, LPCTSTR windowName);
// Draws through DC on the surface of HWND, clipped to CLIP (client coordinates).
bool AttachSurfaceDC(CDC& dc, HWND hwnd, const QRegion& clip);
// Device contexts of the caller's that draw on a surface (CClientDC).
void RegisterSurfaceDC(HWND hwnd, CDC* dc);
void UnregisterSurfaceDC(CDC* dc);
// BeginPaint drawing through TARGET (a CPaintDC), or through a device context of its own.
HDC BeginPaintWith(CDC* target, HWND hwnd, LPPAINTSTRUCT ps);
// Ends the painters of the device contexts drawing on the surface (before it is shown).
void FlushSurface(HWND hwnd);
// The main window of another running instance of the program with CLASSNAME (a proxy
// handle), or null (platform/desktop.cpp).
HWND FindOtherInstanceWindow(LPCTSTR className);
void PublishInstanceWindow(HWND hwnd, const std::string& className);
void WithdrawInstanceWindow(HWND hwnd);
// ShowWindow / SetForegroundWindow of a window of another instance; false for other handles.
bool ShowRemoteWindow(HWND hwnd, int cmdShow);
// The desktop and the shell's desktop windows ("Progman", its view and the view's list): handles
// that answer their rectangles (the screen; the work area) and their first child.
HWND ShellDesktopWindow(const std::string& className);
bool ShellWindowRect(HWND hwnd, RECT* rect, bool client);
HWND ShellWindowChild(HWND hwnd);
// The icon of a top-level widget.
void ApplyWindowIcon(QWidget* widget, HICON icon);
// Before an MDI child is destroyed: the next child becomes the active one.
void NoteMdiChildGoing(HWND child);
// The last input message and its cursor position.
const MSG& LastInputMessage();
QPoint LastInputPoint();

// Runs MSG through the pre-translation chain and, unless it was consumed there, dispatches
// it; a WM_KEYDOWN / WM_SYSKEYDOWN also yields its WM_CHAR messages for TEXT (Unicode code
// points). Used for input from the window system and by the message loop.
void DeliverInput(MSG msg, const std::u32string& text = {});
// Whether the window system is inside one of our event handlers (destruction then waits).
bool InWindowEvent();
struct WindowEventScope {
    WindowEventScope();
    ~WindowEventScope();
};
// Makes the scroll-bar widget for STATE inside PARENT and ties its actions to the messages.
QScrollBar* MakeScrollBar(HWND owner, ScrollState& state, QWidget* parent, Qt::Orientation o);
void ApplyScrollState(ScrollState& state);
// Pre-translation used when no application object exists.
BOOL DefaultPreTranslate(MSG* msg);

// Keyboard state kept from the input seen (GetKeyState).
void SetKeyDown(int vk, bool down);
// Modifier state from the window system's modifier flags.
void SyncModifiers(Qt::KeyboardModifiers modifiers);
// Virtual-key code of a key event (0 when none), and whether it is an extended key.
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeVirtualKey, bool* extended);
int ScanCodeOf(int vk);

// The widget a cursor set by SetCursor applies to, while WM_SETCURSOR is handled.
void SetCursorTarget(QWidget* widget);
void ApplyCursor(QWidget* widget, HCURSOR cursor);

// Menu-bar plumbing (platform/menu.cpp).
void RebuildMenuBar(WindowRecord& rec);
// Builds the popup of HMENU into a QMenu owned by OWNER's commands (WM_COMMAND to OWNER).
class QMenu* BuildQMenu(HMENU menu, HWND owner, QWidget* parent);

}  // namespace ly
