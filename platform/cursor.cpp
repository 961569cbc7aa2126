// Cursors and icons.
#include "platform/cursor.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <map>
#include <memory>
#include <sstream>

#include "platform/gdi_private.h"
#include "platform/resources.h"
#include "platform/window_private.h"

namespace ly {
namespace {

// One record serves cursors and icons. It holds either a Qt cursor shape (shape >= 0, image empty)
// or pixels in image with shape at -1.
struct IconData {
    QImage image;
    // Hot spot in pixels of image; it has to be scaled whenever the image is.
    QPoint hot;
    int shape = -1;  // a system cursor's shape
    // Resource path, system name or file name. GetIconInfo tells cursors from icons by its
    // "cursors/" prefix.
    std::string name;
    // Set for records handed out by Shared; DestroyIcon leaves those in place.
    bool shared = false;
};

// Owns the records. A handle is a key of this map and not an address, so a stale or foreign handle
// is simply not found.
std::map<std::uintptr_t, std::unique_ptr<IconData>>& Icons() {
    static std::map<std::uintptr_t, std::unique_ptr<IconData>> m;
    return m;
}
// Maps a load key to its handle, so loading the same resource twice returns the same handle.
std::map<std::string, HICON>& SharedIcons() {
    static std::map<std::string, HICON> m;
    return m;
}
// Raised by 8 before use, so the first handle is 0x40008. Values are not reused, and a destroyed
// handle cannot come to mean a newer icon.
std::uintptr_t g_nextIcon = 0x40000;
HCURSOR g_current = nullptr;
// Not owned; it must be reset through SetCursorTarget before the widget is deleted.
QWidget* g_cursorTarget = nullptr;
// Number of override cursors pushed by DoWaitCursor and not yet taken back.
int g_waitCount = 0;

IconData* IconOf(HICON h) {
    auto it = Icons().find(reinterpret_cast<std::uintptr_t>(h));
    return it == Icons().end() ? nullptr : it->second.get();
}

HICON Add(std::unique_ptr<IconData> d) {
    std::uintptr_t token = (g_nextIcon += 8);
    Icons()[token] = std::move(d);
    return reinterpret_cast<HICON>(token);
}

// Calls make only if key has no live record. A failure is not remembered, so a later call tries
// again.
HICON Shared(const std::string& key, const std::function<std::unique_ptr<IconData>()>& make) {
    auto it = SharedIcons().find(key);
    if (it != SharedIcons().end() && IconOf(it->second)) return it->second;
    std::unique_ptr<IconData> d = make();
    if (!d) return nullptr;
    d->shared = true;
    HICON h = Add(std::move(d));
    SharedIcons()[key] = h;
    return h;
}

// Returns -1 for an id without a Qt shape, since 0 is already Qt::ArrowCursor. LoadCursor then
// looks for a resource with that number.
int SystemShape(UINT id) {
    switch (id) {
        case 32512:
            return Qt::ArrowCursor;
        case 32513:
            return Qt::IBeamCursor;
        case 32514:
            return Qt::WaitCursor;
        case 32515:
            return Qt::CrossCursor;
        case 32516:
            return Qt::UpArrowCursor;
        case 32642:
            return Qt::SizeFDiagCursor;
        case 32643:
            return Qt::SizeBDiagCursor;
        case 32644:
            return Qt::SizeHorCursor;
        case 32645:
            return Qt::SizeVerCursor;
        case 32646:
            return Qt::SizeAllCursor;
        case 32648:
            return Qt::ForbiddenCursor;
        case 32649:
            return Qt::PointingHandCursor;
        case 32650:
            return Qt::BusyCursor;
        case 32651:
            return Qt::WhatsThisCursor;
        default:
            return -1;
    }
}

// An integer resource name is a small number stored in the pointer and must not be read as text:
// MAKEINTRESOURCE(105) gives "105".
std::string NameOf(LPCTSTR name) {
    if (!name) return {};
    return IS_INTRESOURCE(name) ? std::to_string(reinterpret_cast<std::uintptr_t>(name)) : std::string(name);
}

// The resource folder of INSTANCE for KIND ("cursors" / "icons"), or "" when it has none.
std::string FolderOf(HINSTANCE instance, const char* kind) {
    // A null instance and the program's own both use the folder named after kind. A module's
    // folder is used as registered, without kind.
    if (!instance || instance == ProgramInstance()) return std::string(kind) + "/";
    std::string f = ModuleResourceFolder(instance);
    return f.empty() ? std::string() : f + "/";
}

// Loads path.png and, for cursors, the optional text "x y" from path.hotspot. Without a readable
// hot spot file a cursor points with its top left pixel; an icon gets its centre.
std::unique_ptr<IconData> FromResource(const std::string& path, bool cursor) {
    auto bytes = FindResource(path + ".png");
    if (!bytes) return nullptr;
    auto d = std::make_unique<IconData>();
    d->image = QImage::fromData(bytes->data(), static_cast<int>(bytes->size()), "PNG")
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Must precede the clamping below, which needs a width and height of at least 1.
    if (d->image.isNull()) return nullptr;
    d->name = path;
    if (cursor) {
        if (auto hot = FindResource(path + ".hotspot")) {
            std::istringstream in(std::string(reinterpret_cast<const char*>(hot->data()), hot->size()));
            int x = 0;
            int y = 0;
            if (in >> x >> y)
                d->hot =
                    QPoint(std::clamp(x, 0, d->image.width() - 1), std::clamp(y, 0, d->image.height() - 1));
        }
    } else {
        d->hot = QPoint(d->image.width() / 2, d->image.height() / 2);
    }
    return d;
}

// Icon ids overlap cursor ids with other meanings, hence the separate table: 32513 is a text
// cursor there and the critical sign here.
QStyle::StandardPixmap SystemIcon(UINT id) {
    switch (id) {
        case 32513:
            return QStyle::SP_MessageBoxCritical;
        case 32514:
            return QStyle::SP_MessageBoxQuestion;
        case 32515:
            return QStyle::SP_MessageBoxWarning;
        case 32516:
            return QStyle::SP_MessageBoxInformation;
        default:
            return QStyle::SP_DesktopIcon;
    }
}

QCursor MakeQCursor(IconData* d) {
    // An unknown or null handle gives a blank cursor, which is how SetCursor(nullptr) hides the
    // pointer.
    if (!d) return QCursor(Qt::BlankCursor);
    if (d->shape >= 0) return QCursor(static_cast<Qt::CursorShape>(d->shape));
    return QCursor(QPixmap::fromImage(d->image), d->hot.x(), d->hot.y());
}

}  // namespace

// A fixed mark for the program itself; FolderOf only compares it.
HINSTANCE ProgramInstance() { return reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000)); }

void SetCursorTarget(QWidget* widget) { g_cursorTarget = widget; }

void ApplyCursor(QWidget* widget, HCURSOR cursor) {
    if (!widget) return;
    widget->setCursor(MakeQCursor(IconOf(cursor)));
}

void ApplyWindowIcon(QWidget* widget, HICON icon) {
    IconData* d = IconOf(icon);
    // An unknown handle or one without pixels leaves the window's present icon in place.
    if (widget && d && !d->image.isNull()) widget->setWindowIcon(QIcon(QPixmap::fromImage(d->image)));
}

SIZE IconSize(HICON icon) {
    IconData* d = IconOf(icon);
    if (!d) return SIZE{0, 0};
    // A system cursor has no image to measure, so a fixed size is reported.
    if (d->shape >= 0) return SIZE{32, 32};
    return SIZE{d->image.width(), d->image.height()};
}

// A positive code pushes a wait cursor, a negative one pops it, and 0 shows it again if one is
// active. Pushes and pops must balance: after two calls with 1, one call with -1 still leaves the
// wait cursor up.
void DoWaitCursor(int code) {
    if (!QApplication::instance()) return;
    if (code > 0) {
        ++g_waitCount;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (code < 0) {
        // Stops surplus negative calls from popping an override cursor that other code has set in
        // Qt.
        if (g_waitCount == 0) return;
        --g_waitCount;
        QApplication::restoreOverrideCursor();
    } else if (g_waitCount > 0) {
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    }
}

int WaitCursorCount() { return g_waitCount; }

std::string CurrentCursorName() {
    IconData* d = IconOf(g_current);
    if (!d) return "none";
    return d->name;
}

// Makes a resource folder loadable as a module: "cursors/" plus folder is registered under name,
// and only then does LoadLibrary ask for that name. An empty or unknown folder returns null.
HMODULE LoadCursorSet(std::string_view name, std::string_view folder) {
    const std::string prefix = "cursors/" + std::string(folder);
    if (folder.empty() || ListResources(prefix + "/").empty()) return nullptr;
    RegisterResourceLibrary(name, prefix);
    return ::LoadLibrary(std::string(name).c_str());
}

// Falls back to the arrow when the set is null or lacks the id.
HCURSOR LoadCursorFromSet(HMODULE set, UINT id) {
    HCURSOR cursor = set ? ::LoadCursor(set, MAKEINTRESOURCE(id)) : nullptr;
    return cursor ? cursor : ::LoadCursor(nullptr, IDC_ARROW);
}

}  // namespace ly

HCURSOR LoadCursor(HINSTANCE instance, LPCTSTR name) {
    if (!name) return nullptr;
    // Ids with a Qt shape need no resource. Others fall through to the program's "cursors/"
    // folder.
    if (!instance && IS_INTRESOURCE(name)) {
        UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
        int shape = ly::SystemShape(id);
        if (shape >= 0) {
            return ly::Shared("system-cursor:" + std::to_string(id), [&] {
                auto d = std::make_unique<ly::IconData>();
                d->shape = shape;
                d->name = "system:" + std::to_string(id);
                return d;
            });
        }
    }
    std::string folder = ly::FolderOf(instance, "cursors");
    if (folder.empty()) return nullptr;
    std::string path = folder + ly::NameOf(name);
    return ly::Shared(path, [&] { return ly::FromResource(path, true); });
}

HICON LoadIcon(HINSTANCE instance, LPCTSTR name) {
    if (!name) return nullptr;
    if (!instance && IS_INTRESOURCE(name)) {
        UINT id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
        if (id >= 32512 && id <= 32517) {
            return ly::Shared("system-icon:" + std::to_string(id), [&]() -> std::unique_ptr<ly::IconData> {
                // The style exists only with an application. Returning null leaves the key unused,
                // so a call made after startup still succeeds.
                if (!QApplication::instance()) return nullptr;
                auto d = std::make_unique<ly::IconData>();
                d->image = QApplication::style()->standardIcon(ly::SystemIcon(id)).pixmap(32, 32).toImage();
                // A style without this picture gives a transparent 32 by 32 icon, so callers still
                // get a valid handle.
                if (d->image.isNull()) {
                    d->image = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
                    d->image.fill(Qt::transparent);
                }
                d->name = "system-icon:" + std::to_string(id);
                return d;
            });
        }
    }
    std::string folder = ly::FolderOf(instance, "icons");
    if (folder.empty()) return nullptr;
    std::string path = folder + ly::NameOf(name);
    return ly::Shared(path, [&] { return ly::FromResource(path, false); });
}

// Loads from a file or through LoadCursor and LoadIcon. Except for an LR_SHARED request without a
// size, the result is a private record that the caller frees with DestroyIcon.
HANDLE LoadImage(HINSTANCE instance, LPCTSTR name, UINT type, int cx, int cy, UINT flags) {
    if (type != IMAGE_ICON && type != IMAGE_CURSOR) return nullptr;
    std::unique_ptr<ly::IconData> d;
    if (flags & LR_LOADFROMFILE) {
        if (!name || IS_INTRESOURCE(name)) return nullptr;
        d = std::make_unique<ly::IconData>();
        d->image = QImage(QString::fromUtf8(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (d->image.isNull()) return nullptr;
        d->name = name;
    } else {
        HICON base = type == IMAGE_CURSOR ? ::LoadCursor(instance, name) : ::LoadIcon(instance, name);
        ly::IconData* b = ly::IconOf(base);
        if (!b) return nullptr;
        if ((flags & LR_SHARED) && cx == 0 && cy == 0) return base;
        d = std::make_unique<ly::IconData>(*b);
        // The copied flag would otherwise make DestroyIcon keep this private record.
        d->shared = false;
    }
    // A size of 0 keeps that side. For 32 by 32 with hot spot (8, 8), cx 48 and cy 0 give 48 by 32
    // and hot spot (12, 8). The hot spot is computed first, while image still has its old size.
    if (d->shape < 0 && (cx > 0 || cy > 0) && !d->image.isNull()) {
        const int w = cx > 0 ? cx : d->image.width();
        const int h = cy > 0 ? cy : d->image.height();
        d->hot = QPoint(d->hot.x() * w / std::max(1, d->image.width()),
                        d->hot.y() * h / std::max(1, d->image.height()));
        d->image = d->image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return ly::Add(std::move(d));
}

// Chooses the widget in this order: the set target, the client of the window holding the capture,
// then the widget under the pointer. Without one the cursor is only remembered for GetCursor.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = ly::g_current;
    ly::g_current = cursor;
    QWidget* target = ly::g_cursorTarget;
    if (!target) {
        if (ly::WindowRecord* r = ly::Record(::GetCapture())) target = r->client;
    }
    if (!target && QApplication::instance()) {
        QWidget* w = QApplication::widgetAt(QCursor::pos());
        // Widgets that belong to none of the program's window records keep their own cursor.
        if (w && ly::WindowOfWidget(w)) target = w;
    }
    ly::ApplyCursor(target, cursor);
    return old;
}

HCURSOR GetCursor() { return ly::g_current; }

BOOL DestroyIcon(HICON icon) {
    ly::IconData* d = ly::IconOf(icon);
    if (!d) return FALSE;
    // Reports success but keeps the record, because SharedIcons and other callers still hold the
    // same handle.
    if (d->shared) return TRUE;
    ly::Icons().erase(reinterpret_cast<std::uintptr_t>(icon));
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
    ly::IconData* d = ly::IconOf(icon);
    if (!d || !info) return FALSE;
    *info = ICONINFO{};
    // System shapes and names under "cursors/" count as cursors, the rest as icons.
    info->fIcon = d->name.rfind("cursors/", 0) == 0 || d->shape >= 0 ? FALSE : TRUE;
    info->xHotspot = static_cast<DWORD>(d->hot.x());
    info->yHotspot = static_cast<DWORD>(d->hot.y());
    return TRUE;
}

// Draws the image scaled to cx by cy; a value of 0 or less takes the image's own size. The unnamed
// parameters have no effect.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
    ly::IconData* d = ly::IconOf(icon);
    CDC* dc = CDC::FromHandle(hdc);
    if (!d || !dc) return FALSE;
    // System cursors have no pixels, so nothing is drawn and the call still succeeds.
    if (d->image.isNull()) return TRUE;
    QPainter* p = dc->Impl().Begin(false);
    // Having no painter is acceptable only for a recording device; for other kinds it is a
    // failure.
    if (!p) return dc->Impl().kind == ly::DeviceKind::Recording;
    const int w = cx > 0 ? cx : d->image.width();
    const int h = cy > 0 ? cy : d->image.height();
    p->setRenderHint(QPainter::SmoothPixmapTransform, true);
    p->drawImage(QRect(x, y, w, h), d->image);
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
}
