// The desktop: system colours and metrics, work area, opening files, atoms, dropped files and
// the single running instance.
#include "platform/desktop.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/window_private.h"

namespace ly {
namespace {

struct ColourEntry {
    int index;
    COLORREF colour;
};
// The index is stored in each row because the numbers have gaps (24 is followed by 26, then 29),
// so a colour is found by searching and not by position. Aliases such as COLOR_3DFACE share a
// number with a listed entry and need no row of their own.
constexpr ColourEntry kColours[] = {
    {COLOR_SCROLLBAR, RGB(200, 200, 200)},
    {COLOR_BACKGROUND, RGB(0, 0, 0)},
    {COLOR_ACTIVECAPTION, RGB(153, 180, 209)},
    {COLOR_INACTIVECAPTION, RGB(191, 205, 219)},
    {COLOR_MENU, RGB(240, 240, 240)},
    {COLOR_WINDOW, RGB(255, 255, 255)},
    {COLOR_WINDOWFRAME, RGB(100, 100, 100)},
    {COLOR_MENUTEXT, RGB(0, 0, 0)},
    {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
    {COLOR_CAPTIONTEXT, RGB(0, 0, 0)},
    {COLOR_ACTIVEBORDER, RGB(180, 180, 180)},
    {COLOR_INACTIVEBORDER, RGB(244, 247, 252)},
    {COLOR_APPWORKSPACE, RGB(171, 171, 171)},
    {COLOR_HIGHLIGHT, RGB(0, 120, 215)},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
    {COLOR_BTNFACE, RGB(240, 240, 240)},
    {COLOR_BTNSHADOW, RGB(160, 160, 160)},
    {COLOR_GRAYTEXT, RGB(109, 109, 109)},
    {COLOR_BTNTEXT, RGB(0, 0, 0)},
    {COLOR_INACTIVECAPTIONTEXT, RGB(0, 0, 0)},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
    {COLOR_3DDKSHADOW, RGB(105, 105, 105)},
    {COLOR_3DLIGHT, RGB(227, 227, 227)},
    {COLOR_INFOTEXT, RGB(0, 0, 0)},
    {COLOR_INFOBK, RGB(255, 255, 225)},
    {COLOR_HOTLIGHT, RGB(0, 102, 204)},
    {COLOR_MENUHILIGHT, RGB(0, 120, 215)},
    {COLOR_MENUBAR, RGB(240, 240, 240)},
};

// With AVAILABLE the area covered by panels is left out. Without a Qt application or a screen a
// fixed 1024 x 768 stands in, so the metrics and rectangles built on this still have usable sizes.
QRect PrimaryScreen(bool available) {
    if (QGuiApplication::instance())
        if (QScreen* s = QGuiApplication::primaryScreen())
            return available ? s->availableGeometry() : s->geometry();
    return QRect(0, 0, 1024, 768);
}

// ---------------------------------------------------------------- atoms

struct AtomEntry {
    std::string text;
    // GlobalAddAtom calls not yet matched by GlobalDeleteAtom; the entry goes when this reaches 0.
    int refs = 0;
};
std::map<ATOM, AtomEntry>& Atoms() {
    static std::map<ATOM, AtomEntry> m;
    return m;
}

// Searches all entries, ignoring case. 0 can mean "not found" because atoms are handed out from
// 0xC000 up.
ATOM FindAtomLocked(const std::string& text) {
    for (auto& [atom, e] : Atoms())
        if (EqualsNoCase(e.text, text)) return atom;
    return 0;
}

// ---------------------------------------------------------------- drops

struct DropData {
    std::vector<std::string> paths;
    POINT point{};
    bool inClient = true;
};
// Owns the data of each open drop. An HDROP is only a key into this map, not a pointer, so a
// finished or unknown handle is looked up and not found instead of being followed.
std::map<std::uintptr_t, std::unique_ptr<DropData>>& Drops() {
    static std::map<std::uintptr_t, std::unique_ptr<DropData>> m;
    return m;
}

DropData* DropOf(HDROP h) {
    auto it = Drops().find(reinterpret_cast<std::uintptr_t>(h));
    return it == Drops().end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------- single instance

std::string SafeName(const std::string& className) {
    // Every character other than an ASCII letter, digit, '_' or '-' becomes '_', so the name
    // cannot hold a '/' that would lead out of the socket folder: "My App/1" gives "My_App_1".
    std::string out;
    for (char c : className) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
            c == '-')
            out.push_back(c);
        else
            out.push_back('_');
        // Limits the file name, as the whole path has to fit into sun_path.
        if (out.size() >= 64) break;
    }
    return out;
}

// The socket folder, made when missing; empty when it is not the user's own.
std::string UsableFolder() {
    std::string folder = InstanceSocketFolder();
    if (folder.empty()) return {};
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    // The result of mkdir is not looked at, since the folder usually exists already; this check
    // decides. lstat does not follow a symbolic link, so a link in the folder's place is refused.
    // Any permission for group or others fails too: 0755 & 077 is 055, while 0700 & 077 is 0.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077))
        return {};
    return folder;
}

std::string SocketPath(const std::string& className) {
    std::string folder = UsableFolder();
    if (folder.empty()) return {};
    std::string path = folder + "/" + SafeName(className) + ".sock";
    // Equal length is refused as well, because the terminating zero needs a byte. A longer path
    // would be cut by the strncpy calls and name a different socket.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return {};
    return path;
}

// Gives a connected descriptor that the caller must close, or -1. It also serves as a test of
// whether anyone listens at PATH, since a socket file left without a listener refuses the
// connection.
int ConnectTo(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated.
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Opens a connection for this one line and closes it again; the close tells the receiver that the
// request is complete. True means that the socket took all bytes, not that the other side has
// acted on them.
bool SendLine(const std::string& path, const std::string& line) {
    int fd = ConnectTo(path);
    if (fd < 0) return false;
    size_t sent = 0;
    while (sent < line.size()) {
        // send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a peer that has
        // gone away into an error return; otherwise SIGPIPE would end the process by default.
        ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
    ::close(fd);
    return sent == line.size();
}

// The window of this instance published under a class name.
struct Published {
    HWND hwnd = nullptr;
    // Kept for removing the socket file later and for recognising this instance's own socket in
    // FindOtherInstanceWindow.
    std::string path;
    int fd = -1;
    // Watches fd and is deleted by WithdrawInstanceWindow before fd is closed.
    QSocketNotifier* notifier = nullptr;
};
std::map<HWND, Published>& PublishedWindows() {
    static std::map<HWND, Published> m;
    return m;
}

// Carries out the parsed requests in their order. The text becomes an atom of this process, as the
// sender's atom number means nothing here; the reference taken for it is not released in this
// function.
void HandleRequest(HWND hwnd, const std::string& request) {
    for (const InstanceRequest& r : ParseInstanceRequests(request)) {
        // Looked up again for each request, because acting on an earlier one may have ended the
        // window.
        if (!Record(hwnd)) return;
        if (r.show) {
            if (::IsIconic(hwnd)) ::ShowWindow(hwnd, SW_RESTORE);
            ::SetForegroundWindow(hwnd);
        } else if (ATOM atom = ::GlobalAddAtom(r.text.c_str())) {
            ::PostMessage(hwnd, r.message, atom, 0);
        }
    }
}

// Takes one waiting connection, reads it to its end and closes it before acting on the request. It
// runs from the notifier on the event loop, so its reading time is bounded.
void AcceptOne(HWND hwnd, int listenFd) {
    int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Only the user's own processes can reach the folder; a peer of another user is not heard.
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel supplies these credentials, so the peer cannot choose them. A failed query counts
    // as a stranger.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return;
    }
    // Read what it sends, briefly.
    std::string request;
    char buf[4096];
    // At most 20 waits of 100 ms, so a slow sender holds up the event loop for about 2 seconds.
    // The size is tested before each read and may be passed by one buffer: 8191 bytes plus 4096
    // gives 12287. ParseInstanceRequests cuts the excess.
    for (int rounds = 0; rounds < 20 && request.size() < kMaxInstanceRequest; ++rounds) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // 0 is the normal end, when the sender has closed its side. What came before an error or a
        // timeout is still parsed.
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    HandleRequest(hwnd, request);
}

// A window of another instance: posts go over the socket at once.
class RemoteWindow : public MessageTarget {
public:
    explicit RemoteWindow(std::string path) : path_(std::move(path)) {}
    bool TakesPostsAtOnce() const override { return true; }
    // False only when a hand-over could not be sent; other messages do not cross.
    bool DeliverPost(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Anything but a hand-over is dropped and reported as delivered. An atom has 16 bits, so a
        // larger wParam cannot be one.
        if (lParam != 0 || message != kInstanceOpenMessage || wParam > 0xFFFF) return true;
        std::vector<char> name(kMaxAtomText + 1);
        if (::GlobalGetAtomName(static_cast<ATOM>(wParam), name.data(), static_cast<int>(name.size())) == 0)
            return true;
        // A newline ends a request on the socket, so a text containing one would arrive cut short
        // with the rest read as another line.
        if (std::strchr(name.data(), '\n')) return false;
        char head[32];
        // For kInstanceOpenMessage this gives "post 801" and a tab, the form ParseInstanceRequests
        // reads. Even 8 hex digits need only 15 bytes with the terminating zero.
        std::snprintf(head, sizeof head, "post %x\t", message);
        return SendLine(path_, std::string(head) + name.data() + "\n");
    }
    void Show() { SendLine(path_, "show\n"); }

private:
    std::string path_;
};

// One object per socket path. Entries are never removed, so asking again for the same path yields
// the same object and handle.
std::map<std::string, RemoteWindow*>& Remotes() {
    static auto* m = new std::map<std::string, RemoteWindow*>();  // kept for the process
    return *m;
}

}  // namespace

namespace {

// The desktop (level 0) and the shell's desktop windows: "Progman" (1), its view (2) and the
// view's list (3), the last two covering the work area.
class ShellWindow : public MessageTarget {
public:
    explicit ShellWindow(int level) : level_(level) {}
    int Level() const { return level_; }

private:
    int level_;
};

// The first call makes all four windows together. LEVEL indexes the vector unchecked and must be 0
// to 3.
ShellWindow* Shell(int level) {
    static auto* windows = new std::vector<std::unique_ptr<ShellWindow>>();  // kept for the process
    if (windows->empty())
        for (int i = 0; i < 4; ++i) windows->push_back(std::make_unique<ShellWindow>(i));
    return (*windows)[static_cast<size_t>(level)].get();
}

// Null for an ordinary window, which lets the functions below tell their callers that the handle
// is not theirs.
ShellWindow* ShellOf(HWND hwnd) {
    if (!hwnd) return nullptr;
    for (int i = 0; i < 4; ++i)
        if (Shell(i)->GetSafeHwnd() == hwnd) return Shell(i);
    return nullptr;
}

}  // namespace

HWND ShellDesktopWindow(const std::string& className) {
    return EqualsNoCase(className, "Progman") ? Shell(1)->GetSafeHwnd() : nullptr;
}

bool ShellWindowRect(HWND hwnd, RECT* rect, bool client) {
    ShellWindow* w = ShellOf(hwnd);
    if (!w || !rect) return false;
    // Levels 0 and 1 cover the whole screen, 2 and 3 only the work area.
    QRect g = PrimaryScreen(w->Level() >= 2);
    // Client coordinates start at 0,0 with the size unchanged. The edges below are computed from
    // width and height because a RECT's right and bottom lie one past the last pixel, while
    // QRect::right() is the last pixel itself: 1024 wide from 0 gives 1024, not 1023.
    if (client) g.moveTopLeft(QPoint(0, 0));
    *rect = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return true;
}

// Follows the chain 1 to 2 to 3. The desktop (0) and the last list (3) have no child here.
HWND ShellWindowChild(HWND hwnd) {
    ShellWindow* w = ShellOf(hwnd);
    return w && w->Level() >= 1 && w->Level() < 3 ? Shell(w->Level() + 1)->GetSafeHwnd() : nullptr;
}

std::vector<InstanceRequest> ParseInstanceRequests(std::string_view bytes) {
    std::vector<InstanceRequest> out;
    bytes = bytes.substr(0, kMaxInstanceRequest);
    std::size_t b = 0;
    // Only text up to a newline counts as a line, so a last line cut off by the size limit or a
    // broken connection is never acted on.
    for (std::size_t e; (e = bytes.find('\n', b)) != std::string_view::npos; b = e + 1) {
        const std::string_view line = bytes.substr(b, e - b);
        if (line == "show") {
            out.push_back(InstanceRequest{true, 0, {}});
            continue;
        }
        if (line.substr(0, 5) != "post ") continue;
        const std::size_t tab = line.find('\t');
        // The number starts at position 5, so a tab at 6 to 9 leaves 1 to 4 hex digits. The value
        // therefore stays within 0xFFFF and cannot overflow.
        if (tab == std::string_view::npos || tab == 5 || tab > 9) continue;
        UINT message = 0;
        bool hex = true;
        for (char c : line.substr(5, tab - 5)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) hex = false;
            // "801" goes 8, then 8 * 16 + 0 = 128, then 128 * 16 + 1 = 2049, which is 0x801. A bad
            // digit counts as 0 here, but the cleared flag rejects the line afterwards.
            message = message * 16 + static_cast<UINT>(digit < 0 ? 0 : digit);
        }
        // Only the first tab separates, so the text may contain further tabs.
        const std::string_view text = line.substr(tab + 1);
        // The text is later passed on as a zero-terminated string, so a zero byte inside would
        // silently shorten it. The length limit is that of GlobalAddAtom, which would refuse a
        // longer text.
        if (!hex || message != kInstanceOpenMessage || text.empty() || text.size() > kMaxAtomText ||
            text.find('\0') != std::string_view::npos)
            continue;
        out.push_back(InstanceRequest{false, message, std::string(text)});
    }
    return out;
}

HDROP CreateDropHandle(const std::vector<std::string>& paths, POINT point, bool inClient) {
    static std::uintptr_t next = 0x50000;
    auto d = std::make_unique<DropData>();
    d->paths = paths;
    d->point = point;
    d->inClient = inClient;
    // Tokens run 0x50008, 0x50010 and so on and are not handed out again after DragFinish, so an
    // old handle does not reach a newer drop.
    std::uintptr_t token = (next += 8);
    Drops()[token] = std::move(d);
    return reinterpret_cast<HDROP>(token);
}

bool SaveWindowPicture(HWND hwnd, const std::string& path) {
    WindowRecord* r = Record(hwnd);
    QWidget* w = r ? r->outer.data() : nullptr;
    if (!w) return false;
    // Delivers waiting events first, so that pending layout changes are in the picture.
    QCoreApplication::sendPostedEvents();
    return w->grab().toImage().save(QString::fromStdString(path), "PNG");
}

bool SaveScreenPicture(const std::string& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    // A window system of its own (X) shows windows a moment after they are made.
    QElapsedTimer settle;
    settle.start();
    // Events are handled during the wait; merely sleeping would keep the windows from painting
    // themselves.
    while (settle.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    // Window 0 stands for the whole screen.
    return screen->grabWindow(0).toImage().save(QString::fromStdString(path), "PNG");
}

std::string InstanceSocketFolder() {
    // The service comes first, so a test can choose a folder even when the program is not
    // interactive.
    if (std::string folder = GetService<InstanceSocketFolderService>(); !folder.empty()) return folder;
    if (!IsInteractiveUi()) return {};  // headless tests publish only where they say
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative value is passed over, as the folder would then depend on the current directory
    // and two starts could miss each other.
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/lyrano";
    return "/tmp/lyrano-" + std::to_string(::getuid());
}

void PublishInstanceWindow(HWND hwnd, const std::string& className) {
    // The notifier needs the Qt application, and a window already published keeps its socket.
    if (!QCoreApplication::instance() || PublishedWindows().count(hwnd)) return;
    // One window per class name: the first one published stays the target of later starts.
    for (auto& [h, p] : PublishedWindows())
        if (EqualsNoCase(Record(h) ? Record(h)->className : std::string(), className)) return;
    std::string path = SocketPath(className);
    if (path.empty()) return;
    // Non-blocking, so that accept4 returns at once if the waiting client has gone before it is
    // taken.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        // bind creates the socket file and fails with EADDRINUSE when the file is already there.
        // That alone does not show whether an instance is running, so a connection is tried: an
        // answer leaves the other instance in place, a failure lets the file be replaced.
        if (errno != EADDRINUSE) {
            ::close(fd);
            return;
        }
        int probe = ConnectTo(path);
        if (probe >= 0) {  // another instance answers there
            ::close(probe);
            ::close(fd);
            return;
        }
        ::unlink(path.c_str());  // left over from an instance that ended
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
            ::close(fd);
            return;
        }
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(fd, 4) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return;
    }
    Published p;
    p.hwnd = hwnd;
    p.path = path;
    p.fd = fd;
    p.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    // The notifier is also the context object of the connection, so deleting it ends the calls and
    // the captured handle and descriptor are not used afterwards.
    QObject::connect(p.notifier, &QSocketNotifier::activated, p.notifier, [hwnd, fd] {
        WindowEventScope scope;
        AcceptOne(hwnd, fd);
    });
    PublishedWindows()[hwnd] = p;
}

// Undoes PublishInstanceWindow; a window that was not published is ignored. The notifier goes
// before the descriptor is closed, as it must not watch a closed number that the system may give
// to another file. Removing the socket file lets the next start bind without a probe.
void WithdrawInstanceWindow(HWND hwnd) {
    auto it = PublishedWindows().find(hwnd);
    if (it == PublishedWindows().end()) return;
    delete it->second.notifier;
    ::close(it->second.fd);
    ::unlink(it->second.path.c_str());
    PublishedWindows().erase(it);
}

HWND FindOtherInstanceWindow(LPCTSTR className) {
    if (!className) return nullptr;
    std::string path = SocketPath(className);
    if (path.empty()) return nullptr;
    // Without this the probe would connect to the program's own listening socket and report itself
    // as another instance.
    for (auto& [h, p] : PublishedWindows())
        if (p.path == path) return nullptr;  // that is this instance's own window
    // Tried on every call, so a remembered handle is not returned once the other instance has
    // ended. The other side sees a connection that sends nothing, which yields no requests.
    int probe = ConnectTo(path);
    if (probe < 0) return nullptr;
    ::close(probe);
    // A reference to the map's slot, so the new object is stored by the assignment below.
    RemoteWindow*& r = Remotes()[path];
    if (!r) r = new RemoteWindow(path);
    return r->GetSafeHwnd();
}

// The show command is ignored: whatever it is, the other instance is asked to come to the front.
// False means that HWND is no remote window.
bool ShowRemoteWindow(HWND hwnd, int) {
    for (auto& [path, r] : Remotes())
        if (r->GetSafeHwnd() == hwnd) {
            r->Show();
            return true;
        }
    return false;
}

}  // namespace ly

// ---------------------------------------------------------------- colours and metrics

DWORD GetSysColor(int index) {
    for (const auto& c : ly::kColours)
        if (c.index == index) return c.colour;
    // An unknown index gives the same value as black.
    return 0;
}

// Each index gets its brush on first use. The map keeps owning it, so repeated calls return the
// same handle and a caller must not delete it.
HBRUSH GetSysColorBrush(int index) {
    static std::map<int, std::unique_ptr<CBrush>> brushes;
    auto& b = brushes[index];
    if (!b) b = std::make_unique<CBrush>(GetSysColor(index));
    return static_cast<HBRUSH>(b->GetSafeHandle());
}

int GetSystemMetrics(int index) {
    // The scroll bar width comes from the current Qt style, which needs a QApplication; 17 is used
    // without one.
    const int scroll =
        QApplication::instance() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 17;
    switch (index) {
        case SM_CXSCREEN:
            return ly::PrimaryScreen(false).width();
        case SM_CYSCREEN:
            return ly::PrimaryScreen(false).height();
        case SM_CXFULLSCREEN:
            return ly::PrimaryScreen(true).width();
        case SM_CYFULLSCREEN:
            // The height left below a caption of 23, the SM_CYCAPTION value: a work area of 768
            // gives 745.
            return ly::PrimaryScreen(true).height() - 23;
        case SM_CXMAXIMIZED:
            // Larger than the work area by 8, twice the SM_CXFRAME value of 4: 1024 gives 1032.
            return ly::PrimaryScreen(true).width() + 8;
        case SM_CYMAXIMIZED:
            return ly::PrimaryScreen(true).height() + 8;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB:
            return scroll;
        case SM_CYCAPTION:
            return 23;
        case SM_CYSMCAPTION:
            return 19;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME:
            return 3;
        case SM_CXFRAME:
        case SM_CYFRAME:
            return 4;
        case SM_CXEDGE:
        case SM_CYEDGE:
            return 2;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CYMENU:
            return 20;
        case SM_CXMENUCHECK:
        case SM_CYMENUCHECK:
            return 15;
        case SM_CXMIN:
            return 136;
        case SM_CYMIN:
            return 39;
        case SM_CXSIZE:
        case SM_CYSIZE:
            return 22;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
        case SM_CXDRAG:
        case SM_CYDRAG:
            return 4;
        case SM_CMOUSEBUTTONS:
            return 3;
        case SM_SWAPBUTTON:
            return 0;
        default:
            return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, PVOID pv, UINT) {
    // PV must point to a RECT. Every other action fails and leaves it untouched.
    if (action != SPI_GETWORKAREA || !pv) return FALSE;
    QRect a = ly::PrimaryScreen(true);
    *static_cast<RECT*>(pv) = RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()};
    return TRUE;
}

// ---------------------------------------------------------------- opening files

HINSTANCE ShellExecute(HWND, LPCTSTR verb, LPCTSTR file, LPCTSTR, LPCTSTR, int) {
    // The result is a plain number dressed as a handle. Callers compare it with 32: 42 stands for
    // success, the SE_ERR_ values lie below.
    auto result = [](int v) { return reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(v)); };
    if (!file || !*file) return result(SE_ERR_FNF);
    if (verb && !ly::EqualsNoCase(verb, "open")) return result(SE_ERR_NOASSOC);
    // Asked before anything is opened, so a scripted run never starts a program or checks the
    // file.
    if (ly::ScriptedInteractions* script = ly::ScriptedInteractions::Current()) {
        auto answer = script->Take("ShellOpen");
        // Without a queued answer the request counts as successful.
        int r = answer ? answer->result : 1;
        ly::Interaction rec;
        rec.kind = "ShellOpen";
        rec.text = file;
        rec.caption = verb ? verb : "open";
        rec.result = r;
        script->Record(std::move(rec));
        return result(r ? 42 : SE_ERR_NOASSOC);
    }
    if (!ly::IsInteractiveUi() || !QGuiApplication::instance()) return result(SE_ERR_NOASSOC);
    QString f = QString::fromUtf8(file);
    QUrl url;
    // Text with "://" or a leading "mailto:" is taken as an address and skips the file check;
    // everything else is a path.
    if (f.contains(QStringLiteral("://")) || f.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive)) {
        url = QUrl(f, QUrl::StrictMode);
    } else {
        std::string usable = ly::ToUsablePath(file);
        // Checked here so that a missing file is reported as SE_ERR_FNF, apart from a failure to
        // open it.
        if (!QFileInfo::exists(QString::fromStdString(usable))) return result(SE_ERR_FNF);
        url = QUrl::fromLocalFile(QString::fromStdString(usable));
    }
    if (!url.isValid()) return result(SE_ERR_FNF);
    return result(QDesktopServices::openUrl(url) ? 42 : SE_ERR_NOASSOC);
}

HWND GetDesktopWindow() { return ly::Shell(0)->GetSafeHwnd(); }

// ---------------------------------------------------------------- special folders and sound

BOOL SHGetSpecialFolderPath(HWND, LPTSTR path, int folder, BOOL create) {
    if (!path || folder != CSIDL_FONTS) return FALSE;
    const std::string fonts = ly::GetProgramFolder() + "/fonts";
    if (create) ::mkdir(fonts.c_str(), 0755);
    struct stat st {};
    // The state of the folder decides, not the result of mkdir, which also fails when the folder
    // exists. A length equal to MAX_PATH is refused because the copy below includes the
    // terminating zero.
    if (::stat(fonts.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || fonts.size() >= MAX_PATH) return FALSE;
    std::memcpy(path, fonts.c_str(), fonts.size() + 1);
    return TRUE;
}

BOOL PlaySound(LPCTSTR sound, HMODULE, DWORD flags) {
    std::string name;
    // Must come before SOUND is read as text: a resource id is a small number in a pointer's place
    // and cannot be followed. Id 130 becomes "resource:130". A null SOUND leaves the name empty.
    if (sound && IS_INTRESOURCE(sound))
        name = "resource:" + std::to_string(reinterpret_cast<std::uintptr_t>(sound));
    else if (sound)
        name = sound;
    auto sink = ly::GetService<ly::SoundService>();
    return sink ? sink(name, flags) : TRUE;
}

BOOL InitCommonControls() { return TRUE; }
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) { return init ? TRUE : FALSE; }

// ---------------------------------------------------------------- atoms

ATOM GlobalAddAtom(LPCTSTR text) {
    if (!text || !*text) return 0;
    std::string t(text);
    if (t.size() > ly::kMaxAtomText) return 0;
    // Adding a known text only counts another reference, and the first spelling stays: "File" and
    // then "FILE" give one atom with 2 references, whose name reads "File".
    if (ATOM a = ly::FindAtomLocked(t)) {
        ++ly::Atoms()[a].refs;
        return a;
    }
    // Takes the lowest free number from 0xC000 to 0xFFFF. ATOM has 16 bits, so the step after
    // 0xFFFF wraps to 0 and ends the loop; with all 16384 numbers in use the call returns 0.
    for (ATOM a = 0xC000; a != 0; ++a) {
        if (ly::Atoms().count(a)) continue;
        ly::Atoms()[a] = ly::AtomEntry{t, 1};
        return a;
    }
    return 0;
}

// Releases one reference; other holders keep the atom. An unknown atom is returned unchanged to
// signal failure, while 0 means success.
ATOM GlobalDeleteAtom(ATOM atom) {
    auto it = ly::Atoms().find(atom);
    if (it == ly::Atoms().end()) return atom;
    if (--it->second.refs <= 0) ly::Atoms().erase(it);
    return 0;
}

ATOM GlobalFindAtom(LPCTSTR text) { return text ? ly::FindAtomLocked(text) : 0; }

UINT GlobalGetAtomName(ATOM atom, LPTSTR buffer, int size) {
    auto it = ly::Atoms().find(atom);
    if (it == ly::Atoms().end() || !buffer || size <= 0) return 0;
    // One byte is kept for the terminating zero, so a longer text is cut. The returned length
    // counts the copied bytes without that zero.
    size_t n = std::min<size_t>(it->second.text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, it->second.text.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// ---------------------------------------------------------------- dropped files

UINT DragQueryFile(HDROP drop, UINT index, LPTSTR buffer, UINT size) {
    ly::DropData* d = ly::DropOf(drop);
    if (!d) return 0;
    // This index asks for the count, so it has to be handled before the range check, which would
    // reject it.
    if (index == 0xFFFFFFFF) return static_cast<UINT>(d->paths.size());
    if (index >= d->paths.size()) return 0;
    const std::string& p = d->paths[index];
    // The length leaves out the terminating zero: for "/a/b.txt" it is 8, and the buffer for the
    // whole path needs 9 bytes. A smaller one gets a cut path.
    if (!buffer || size == 0) return static_cast<UINT>(p.size());
    size_t n = std::min<size_t>(p.size(), size - 1);
    std::memcpy(buffer, p.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// The point is filled in even when the drop lies outside the client area; FALSE then tells only
// where it fell. With an unknown handle the point stays untouched.
BOOL DragQueryPoint(HDROP drop, LPPOINT point) {
    ly::DropData* d = ly::DropOf(drop);
    if (!d || !point) return FALSE;
    *point = d->point;
    return d->inClient ? TRUE : FALSE;
}

// Frees the paths, after which queries with this handle give 0 or FALSE. An unknown handle does
// nothing.
void DragFinish(HDROP drop) { ly::Drops().erase(reinterpret_cast<std::uintptr_t>(drop)); }

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    ly::WindowRecord* r = ly::Record(hwnd);
    if (!r) return;
    // The flag and the WS_EX_ACCEPTFILES style bit are changed together so that they agree.
    r->acceptFiles = accept != FALSE;
    if (accept)
        r->exStyle |= WS_EX_ACCEPTFILES;
    else
        r->exStyle &= ~WS_EX_ACCEPTFILES;
    // Both the frame and the client widget are switched, since a drop may land on either; one that
    // does not exist is skipped.
    for (QWidget* w : {r->nc.data(), r->client.data()})
        if (w) w->setAcceptDrops(r->acceptFiles);
}
