// What every control shares: input handed back to its widget, notifications, fonts, pictures,
// owner drawing and painting through the window.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/control_private.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/gdi_private.h"
#include "platform/window_widgets.h"

namespace ly {

thread_local bool t_reflectUnhandled = false;

namespace {

// The window-system event behind the input message now being handled.
struct NativeInput {
    // One entry per event being handled. It lives on the stack of InputFilter::eventFilter, so
    // pointers to it are valid only while that call runs.
    HWND hwnd;
    // Becomes null if a handler destroys the widget. Deliver tests it first, which also covers
    // `deliver`, because the function pointed to belongs to a filter that is a child of the
    // widget.
    QPointer<QWidget> widget;
    QEvent* event;
    const std::function<void(QEvent*)>* deliver;
    // Set by the first delivery, so one event reaches the widget at most once even when several
    // messages ask for it.
    bool forwarded = false;
};
// Works as a stack because handling one event can raise another. The innermost event is at the
// back.
thread_local std::vector<NativeInput*> t_native;

bool IsMouse(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
           t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove;
}

// Tells whether a message can stem from this event. The button is not compared, and a key press
// matches both the key-down and the character messages, which is what lets ForwardInput delay
// delivery until WM_CHAR.
bool Matches(const QEvent* e, UINT message) {
    switch (message) {
        case WM_MOUSEMOVE:
            return e->type() == QEvent::MouseMove;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            return e->type() == QEvent::MouseButtonRelease;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            return e->type() == QEvent::Wheel;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_CHAR:
        case WM_SYSCHAR:
            return e->type() == QEvent::KeyPress;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return e->type() == QEvent::KeyRelease;
        default:
            return false;
    }
}

NativeInput* Current(HWND hwnd) {
    // Searches from the back so that a nested event for the same window wins over the outer one.
    for (auto it = t_native.rbegin(); it != t_native.rend(); ++it)
        if ((*it)->hwnd == hwnd) return *it;
    return nullptr;
}

void Deliver(NativeInput& ni) {
    if (ni.forwarded || !ni.widget) return;
    ni.forwarded = true;
    if (ni.deliver && *ni.deliver)
        (*ni.deliver)(ni.event);
    else
        static_cast<QObject*>(ni.widget.data())->event(ni.event);
}

// A key event that types text (a printable character without Ctrl).
bool TypesText(const QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<const QKeyEvent*>(e);
    const QString t = k->text();
    if (t.isEmpty()) return false;
    // Ctrl together with Alt is let through because AltGr is reported that way on some keyboards,
    // and it does type characters.
    if ((k->modifiers() & Qt::ControlModifier) && !(k->modifiers() & Qt::AltModifier)) return false;
    const char32_t c = t.toUcs4().value(0);
    // Leaves out control codes such as Enter (0x0D), Backspace (0x08) and Delete (0x7F), so those
    // keys are delivered at WM_KEYDOWN already.
    return c >= 0x20 && c != 0x7F;
}

// Catches a widget's events before the widget sees them and hands them to the window's message
// handling. The widget then gets a key, mouse or wheel event only if a window procedure asks for
// it through ForwardInput.
class InputFilter : public QObject {
public:
    InputFilter(HWND hwnd, bool mouse, std::function<void(QEvent*)> deliver, QObject* parent)
        : QObject(parent), hwnd_(hwnd), mouse_(mouse), deliver_(std::move(deliver)) {}

    bool eventFilter(QObject* o, QEvent* e) override {
        // Once the window record is gone, events flow to the widget as in plain Qt.
        if (!Record(hwnd_) || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        const QEvent::Type t = e->type();
        if (IsMouse(t) || t == QEvent::Wheel) {
            // Without the mouse flag, mouse and wheel events stay with Qt and raise no messages
            // from here.
            if (!mouse_) return false;
        } else if (t != QEvent::KeyPress && t != QEvent::KeyRelease) {
            switch (t) {
                case QEvent::ShortcutOverride:
                case QEvent::FocusIn:
                case QEvent::FocusOut:
                case QEvent::Leave:
                case QEvent::ToolTip:
                    // These events get no NativeInput entry of their own, and the result of
                    // HandleInputEvent decides whether the widget still receives them.
                    return HandleInputEvent(hwnd_, w, e);
                default:
                    return false;
            }
        }
        NativeInput ni{hwnd_, w, e, &deliver_};
        t_native.push_back(&ni);
        // If a handler destroys the widget, this filter is deleted with it, so the code after this
        // call may use only locals and the thread's stack, not members.
        HandleInputEvent(hwnd_, w, e);
        t_native.pop_back();
        e->accept();  // handled here: not passed on to the parent widgets
        return true;
    }

private:
    HWND hwnd_;
    bool mouse_;
    std::function<void(QEvent*)> deliver_;
};

// Maps a font file's path to the family name Qt gave it. An empty name records that Qt could not
// load the file.
std::map<std::string, QString>& QtFamilies() {
    static std::map<std::string, QString> m;
    return m;
}

// Painting through the window: set while a control's widget asks its window to paint.
struct PaintRequest {
    HWND hwnd;
    // Set by ControlPaintNative when the window procedure leaves the drawing to the widget.
    bool native = false;
};
thread_local PaintRequest* t_paint = nullptr;

}  // namespace

void InstallControlInput(HWND hwnd, QWidget* widget, bool mouse, std::function<void(QEvent*)> deliver) {
    if (!widget) return;
    // Keeps an ignored mouse event from travelling on to the parent widget, where it could be
    // handled a second time as the parent's input.
    widget->setAttribute(Qt::WA_NoMousePropagation);
    // The widget is the filter's parent and so owns it. An empty `deliver` makes Deliver fall back
    // to the widget's own event().
    widget->installEventFilter(new InputFilter(hwnd, mouse, std::move(deliver), widget));
    widget->setProperty("lyHwnd", QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
}

bool ForwardInput(HWND hwnd, UINT message) {
    // Returns true when the message belongs to the current event, even if that event was delivered
    // earlier. Typing "a" returns true at WM_KEYDOWN without delivering and delivers at WM_CHAR,
    // while Enter is delivered at WM_KEYDOWN and its WM_CHAR then does nothing more.
    NativeInput* ni = Current(hwnd);
    if (!ni || !Matches(ni->event, message)) return false;
    // A key that types waits for its character (a subclass may swallow that).
    if (message == WM_KEYDOWN && TypesText(ni->event)) return true;
    Deliver(*ni);
    return true;
}

bool HasNativeInput(HWND hwnd) { return Current(hwnd) != nullptr; }

// Simulates a left click at a point in the widget's own coordinates. It refuses disabled or hidden
// controls, and true means that the click was sent, not that the control still exists.
bool UserClickAt(HWND control, POINT point) {
    WindowRecord* r = Record(control);
    if (!r || !::IsWindowEnabled(control) || !::IsWindowVisible(control)) return false;
    QPointer<QWidget> w = r->client ? r->client.data() : r->outer.data();
    if (!w) return false;
    const QPointF local(point.x, point.y);
    const QPointF global = w->mapToGlobal(local);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press may destroy the control, so both the widget and the record are checked again
        // before the release.
        if (!w || !Record(control)) break;
        QMouseEvent e(type, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        // sendEvent() runs the event filters, so a control with InstallControlInput sees this
        // click the way it sees one from the user.
        QCoreApplication::sendEvent(w, &e);
    }
    return true;
}

namespace {

// A character sent without a key (by the program): typed into the widget.
void TypeCharacter(HWND hwnd, UINT ch) {
    WindowRecord* r = Record(hwnd);
    QWidget* w = r ? (r->outer ? r->outer.data() : r->client.data()) : nullptr;
    if (!w) return;
    int key = 0;
    QString text;
    switch (ch) {
        case '\b':
            key = Qt::Key_Backspace;
            break;
        case '\r':
        case '\n':
            // Both carriage return and line feed count as the Return key.
            key = Qt::Key_Return;
            text = QStringLiteral("\r");
            break;
        case '\t':
            key = Qt::Key_Tab;
            text = QStringLiteral("\t");
            break;
        case 0x1B:
            key = Qt::Key_Escape;
            break;
        default:
            // The key code stays 0 here, so the widget must go by the text alone.
            text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&ch), 1);
            break;
    }
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    // A composite widget names the inner widget that takes its keyboard input, and the character
    // has to go there.
    if (QWidget* f = w->focusProxy()) w = f;
    // Bypasses the event filters, so the character is not turned into window messages again.
    static_cast<QObject*>(w)->event(&e);
}

}  // namespace

// Fallback procedure for controls. A message backed by a real event passes that event to the
// widget, while one sent by the program without an event mostly goes on to DefWindowProc.
LRESULT ControlDefProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    switch (msg) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (ForwardInput(hwnd, msg)) return 0;
            return ::DefWindowProc(hwnd, msg, wp, lp);
        case WM_RBUTTONUP:
            // Goes on to DefWindowProc even after delivery, since in Win32 that is where a
            // right-button release becomes WM_CONTEXTMENU.
            ForwardInput(hwnd, msg);
            return ::DefWindowProc(hwnd, msg, wp, lp);
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            if (ForwardInput(hwnd, msg)) return 0;
            return ::DefWindowProc(hwnd, msg, wp, lp);
        case WM_KEYDOWN:
            // Ends here with or without a matching event, so a WM_KEYDOWN sent by the program
            // alone has no effect on the widget.
            ForwardInput(hwnd, msg);
            return 0;
        case WM_SYSKEYDOWN:
            // System keys also need DefWindowProc, which handles Alt combinations in Win32.
            ForwardInput(hwnd, msg);
            return ::DefWindowProc(hwnd, msg, wp, lp);
        case WM_CHAR:
            // With no key event behind it, the character came from the program and is typed into
            // the widget by a made-up key press.
            if (!ForwardInput(hwnd, msg)) TypeCharacter(hwnd, static_cast<UINT>(wp));
            return 0;
        case WM_SETFONT: {
            // Only the handle is kept. A null handle is stored as it is, and ApplyFont then uses
            // the default control font.
            r->font = reinterpret_cast<HFONT>(wp);
            QWidget* w = r->outer ? r->outer.data() : r->client.data();
            if (w) ApplyFont(w, r->font);
            return 0;
        }
        case WM_GETDLGCODE:
            // Claims no keys, so a control that wants arrows, Tab or Enter inside a dialog must
            // answer this message itself.
            return 0;
        default:
            return ::DefWindowProc(hwnd, msg, wp, lp);
    }
}

// ---------------------------------------------------------------- notifications

HWND NotifyTarget(HWND control) {
    WindowRecord* r = Record(control);
    return r ? r->parent : nullptr;
}

// Packs the control's id into the low word and the code into the high word: id 5 with code 2 gives
// 0x00020005. Nothing is sent without a parent.
void NotifyCommand(HWND control, WORD code) {
    HWND parent = NotifyTarget(control);
    WindowRecord* r = Record(control);
    if (!parent || !r) return;
    ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(r->id, code), reinterpret_cast<LPARAM>(control));
}

// Fills in the common header, so callers set only the fields that follow it in their larger
// structure. The parent's answer is returned, or 0 when there is nobody to ask.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr) {
    HWND parent = NotifyTarget(control);
    WindowRecord* r = Record(control);
    if (!parent || !r || !hdr) return 0;
    hdr->hwndFrom = control;
    hdr->idFrom = r->id;
    hdr->code = code;
    return ::SendMessage(parent, WM_NOTIFY, r->id, reinterpret_cast<LPARAM>(hdr));
}

// ---------------------------------------------------------------- fonts and pictures

QFont QFontOf(HFONT font) {
    CGdiObject* obj = font ? CGdiObject::FromHandle(font) : nullptr;
    auto data = obj ? std::dynamic_pointer_cast<FontData>(obj->Data()) : nullptr;
    // A missing handle, a handle that is not a font, or a font without a file all end up as the
    // application's font.
    if (!data || !data->font || !data->font->file) return QApplication::font();
    const FontInstance& fi = *data->font;
    QString family;
    // Registering the same file again would add another copy to Qt's font database, hence the
    // lookup by path.
    auto it = QtFamilies().find(fi.file->path);
    if (it != QtFamilies().end()) {
        family = it->second;
    } else {
        const int id = QFontDatabase::addApplicationFontFromData(fi.file->data);
        if (id >= 0) family = QFontDatabase::applicationFontFamilies(id).value(0);
        // A failed load is stored as well, as an empty name, so it is not tried again for each
        // font request.
        QtFamilies()[fi.file->path] = family;
    }
    QFont q = family.isEmpty() ? QApplication::font() : QFont(family);
    // Rounds to the nearest whole pixel, so 12.5 becomes 13 and 12.4 becomes 12. Qt rejects sizes
    // of zero or less, hence the lower limit of 1.
    q.setPixelSize(std::max(1, static_cast<int>(fi.em + 0.5)));
    // Only two weights are passed on: 600 and above is bold, and anything lighter, such as 500, is
    // normal.
    q.setWeight(fi.lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    q.setItalic(fi.lf.lfItalic != 0);
    q.setUnderline(fi.lf.lfUnderline != 0);
    q.setStrikeOut(fi.lf.lfStrikeOut != 0);
    return q;
}

namespace {

QWidget* ControlWidget(HWND control) {
    WindowRecord* r = Record(control);
    if (!r) return nullptr;
    return r->outer ? r->outer.data() : r->client.data();
}

}  // namespace

int ControlTextWidth(HWND control, std::string_view text) {
    QWidget* w = ControlWidget(control);
    if (!w) return 0;
    // Measures with the widget's current font, so the result changes after WM_SETFONT. The text is
    // read as UTF-8.
    return QFontMetrics(w->font()).horizontalAdvance(
        QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

int ControlLineHeight(HWND control) {
    QWidget* w = ControlWidget(control);
    if (!w) return 0;
    const QFontMetricsF m(w->font());
    // A font with negative leading has a line spacing below its height, so the larger one is used,
    // rounded up: 15.2 gives 16.
    return static_cast<int>(std::ceil(std::max(m.height(), m.lineSpacing())));
}

HFONT DefaultControlFont() {
    // Created on first use and not deleted, so the handle can be given out without passing
    // ownership. The negative height asks for a character height of 11 rather than a cell height.
    static CFont* font = [] {
        auto* f = new CFont;
        f->CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "MS Shell Dlg");
        return f;
    }();
    return static_cast<HFONT>(font->GetSafeHandle());
}

void ApplyFont(QWidget* widget, HFONT font) {
    if (widget) widget->setFont(QFontOf(font ? font : DefaultControlFont()));
}

int FontLineHeight(HFONT font) {
    CGdiObject* obj = CGdiObject::FromHandle(font ? font : DefaultControlFont());
    auto data = obj ? std::dynamic_pointer_cast<FontData>(obj->Data()) : nullptr;
    return data && data->font ? static_cast<int>(data->font->tm.tmHeight) : 13;
}

QImage BitmapImage(HBITMAP bitmap) {
    CGdiObject* obj = bitmap ? CGdiObject::FromHandle(bitmap) : nullptr;
    auto data = obj ? std::dynamic_pointer_cast<BitmapData>(obj->Data()) : nullptr;
    if (!data) return QImage();
    data->Flush();
    // The deep copy keeps the result independent of later drawing into the bitmap.
    return data->Image().copy();
}

QImage IconImage(HICON icon) {
    if (!icon) return QImage();
    const SIZE s = IconSize(icon);
    if (s.cx <= 0 || s.cy <= 0) return QImage();
    QImage image(s.cx, s.cy, QImage::Format_RGB32);
    // RGB32 has no transparency, so the see-through parts of the icon show the button face colour
    // instead.
    image.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
    CDC dc;
    AttachImageDC(dc, &image);
    DrawIconEx(dc.m_hDC, 0, 0, icon, s.cx, s.cy, 0, nullptr, DI_NORMAL);
    // The device context must let go of the local image before that image is returned.
    DetachDC(dc);
    return image;
}

// Turns CR LF and a lone CR into a line feed. With `prefix`, "&File" becomes "File" and "A && B"
// becomes "A & B", while a single "&" at the end is dropped. Going byte by byte does not split
// UTF-8, since the characters looked for are ASCII.
QString DisplayText(const std::string& text, bool prefix) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            continue;
        }
        if (prefix && c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out.push_back('&');
                ++i;
            }
            continue;
        }
        out.push_back(c);
    }
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

// Converts a UTF-8 byte offset to a QString index. In "aéb", byte 3 gives index 2, because "a"
// takes one byte and "é" two. An offset inside a character moves to the next one, and a negative
// or too large offset gives the end.
int ByteToCharPos(const QString& text, int bytes) {
    if (bytes < 0) return static_cast<int>(text.size());
    int b = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (b >= bytes) return static_cast<int>(i);
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            // A surrogate pair is two QString units but four UTF-8 bytes, so both units are
            // stepped over together.
            b += 4;
            ++i;
            continue;
        }
        b += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    }
    return static_cast<int>(text.size());
}

// Goes the other way: index 2 in "aéb" gives byte 3. Indexes outside the text are clamped to its
// ends.
int CharToBytePos(const QString& text, int chars) {
    chars = std::clamp(chars, 0, static_cast<int>(text.size()));
    return static_cast<int>(text.left(chars).toUtf8().size());
}

LRESULT CopyText(const std::string& text, WPARAM size, LPARAM buffer) {
    if (size == 0 || !buffer) return 0;
    // `size` counts the terminator, so "hello" with size 4 is copied as "hel" and 3 is returned.
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(reinterpret_cast<char*>(buffer), text.data(), n);
    reinterpret_cast<char*>(buffer)[n] = '\0';
    return static_cast<LRESULT>(n);
}

// Compares byte by byte, and when one text begins the other, the shorter comes first: "Ab" sorts
// before "abc". The casts matter because std::tolower is undefined for negative char values.
int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// ---------------------------------------------------------------- owner drawing

void OwnerDraw(HWND control, UINT ctlType, int item, UINT action, UINT state, ULONG_PTR data, QImage& image) {
    HWND parent = NotifyTarget(control);
    WindowRecord* r = Record(control);
    if (!parent || !r) return;
    CDC dc;
    // The parent draws straight into the caller's image, which holds just this item. That is why
    // the item rectangle starts at 0,0 instead of at the item's place in the control.
    AttachImageDC(dc, &image);
    DRAWITEMSTRUCT dis;
    dis.CtlType = ctlType;
    dis.CtlID = r->id;
    // An item of -1, meaning none, arrives as 0xFFFFFFFF.
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = action;
    dis.itemState = state;
    dis.hwndItem = control;
    dis.hDC = dc.m_hDC;
    dis.rcItem = RECT{0, 0, image.width(), image.height()};
    dis.itemData = data;
    ::SendMessage(parent, WM_DRAWITEM, r->id, reinterpret_cast<LPARAM>(&dis));
    DetachDC(dc);
}

int OwnerMeasure(HWND control, UINT ctlType, int item, ULONG_PTR data, int defaultHeight) {
    HWND parent = NotifyTarget(control);
    WindowRecord* r = Record(control);
    if (!parent || !r) return defaultHeight;
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ctlType;
    mis.CtlID = r->id;
    mis.itemID = static_cast<UINT>(item);
    mis.itemWidth = 0;
    // Preset so that a parent which does not answer WM_MEASUREITEM leaves the default height in
    // place.
    mis.itemHeight = static_cast<UINT>(defaultHeight);
    mis.itemData = data;
    ::SendMessage(parent, WM_MEASUREITEM, r->id, reinterpret_cast<LPARAM>(&mis));
    return static_cast<int>(mis.itemHeight);
}

// Asks the parent for the control's colours. An invalid QColor means that no special background
// applies, and `text` goes in as the default and comes out as whatever the parent set.
QColor ParentBackground(HWND control, UINT message, int defaultBackground, COLORREF& text) {
    WindowRecord* r = Record(control);
    HWND parent = r ? r->parent : nullptr;
    if (!parent) return QColor();
    CDC dc;
    // Nothing is drawn here. The tiny context exists only so that the parent can set a text colour
    // on it.
    CreateMemoryDC(dc, 1, 1);
    dc.SetTextColor(text);
    auto brush = reinterpret_cast<HBRUSH>(::SendMessage(parent, message, reinterpret_cast<WPARAM>(dc.m_hDC),
                                                        reinterpret_cast<LPARAM>(control)));
    text = dc.GetTextColor();
    CGdiObject* obj = brush ? CGdiObject::FromHandle(brush) : nullptr;
    auto data = obj ? std::dynamic_pointer_cast<BrushData>(obj->Data()) : nullptr;
    // A solid brush in the default system colour counts as no special background, so the widget
    // keeps its usual look.
    if (data && data->style == BS_SOLID && data->colour != GetSysColor(defaultBackground))
        return ToQColor(data->colour);
    return QColor();
}

// ---------------------------------------------------------------- painting through the window

bool PaintThroughWindow(HWND hwnd, QWidget* widget, QPaintEvent* e) {
    WindowRecord* r = Record(hwnd);
    // False tells the caller that the window supplied no picture, so the widget has to paint
    // itself. The inPaint test also stops a paint from starting inside another.
    if (!r || !r->painted || r->inPaint) return false;
    PaintRequest request{hwnd};
    // Restored after the message, so a paint nested in another one does not lose the outer
    // request.
    PaintRequest* saved = t_paint;
    t_paint = &request;
    r->invalid += e->region();
    {
        WindowEventScope scope;
        ::SendMessage(hwnd, WM_PAINT, 0, 0);
    }
    t_paint = saved;
    // The WM_PAINT handler may have destroyed the window, so the earlier record pointer must not
    // be used again.
    r = Record(hwnd);
    if (!r) return true;
    // Whatever the handler left invalid is dropped, since this paint event covers it.
    r->invalid = QRegion();
    r->eraseNeeded = false;
    if (request.native) return false;
    FlushSurface(hwnd);
    if (r->Surface().isNull()) return false;
    QPainter p(widget);
    // Copies only the exposed rectangles. Surface and widget share the same coordinates, so source
    // and target positions are equal.
    for (const QRect& rect : e->region()) p.drawImage(rect.topLeft(), r->surface, rect);
    return true;
}

void ControlPaintNative(HWND hwnd) {
    // The handle is compared because a handler may make another window paint meanwhile, and that
    // one must not mark this request as native.
    if (t_paint && t_paint->hwnd == hwnd) {
        t_paint->native = true;
        return;
    }
    // Asked outside a paint of the widget (UpdateWindow): the widget repaints itself.
    WindowRecord* r = Record(hwnd);
    if (!r) return;
    r->invalid = QRegion();
    if (r->client) r->client->update();
}

// ---------------------------------------------------------------- classes

void RegisterControlClass(const char* name, WNDPROC proc,
                          std::function<void(WindowRecord&, const CREATESTRUCT&)> build,
                          std::function<CWnd*()> makeTemporary, HCURSOR cursor) {
    WindowClass cls;
    cls.name = name;
    // CS_DBLCLKS is what makes a window receive double-click messages in place of a second
    // button-down.
    cls.style = CS_DBLCLKS | CS_PARENTDC;
    cls.proc = proc;
    cls.cursor = cursor ? cursor : LoadCursor(nullptr, IDC_ARROW);
    cls.build = std::move(build);
    cls.makeTemporary = std::move(makeTemporary);
    RegisterSystemClass(std::move(cls));
}

void EnsureControlClasses() {
    static bool done = false;
    if (done) return;
    // Set before the registrations, so a call made from within one of them returns at once instead
    // of starting over.
    done = true;
    RegisterButtonClasses();
    RegisterEditClass();
    RegisterListClasses();
    RegisterCommonControlClasses();
    RegisterDialogClass();
}

}  // namespace ly
