// Buttons (push, default, check, three-state, radio, group box, owner-drawn, bitmap and icon)
// and statics (text, icon, bitmap, frames and rectangles, owner-drawn).
#include <QCheckBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

#include "platform/control_private.h"
#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/gdi_private.h"

namespace ly {
namespace {

// ---------------------------------------------------------------- buttons

struct ButtonState {
    // Holds one of the three BST_ values 0, 1 or 2. NextState does arithmetic on it, so
    // BM_SETCHECK clamps what it stores to that range.
    int check = BST_UNCHECKED;
    // The handles are kept as given: BM_SETIMAGE swaps them and returns the old one, and nothing
    // here deletes either. If both are set, the bitmap is the one shown.
    HBITMAP bitmap = nullptr;
    HICON icon = nullptr;
};

// A missing record reads as type 0, which is BS_PUSHBUTTON, so callers that must tell a dead
// window from a push button check the record themselves.
DWORD TypeOf(const WindowRecord* r) { return r ? (r->style & BS_TYPEMASK) : 0; }

bool IsCheckType(DWORD t) {
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool IsRadioType(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
// BS_DEFPUSHBUTTON counts as a push type too, so code that treats the default button differently
// has to test for it before calling this.
bool IsPushType(DWORD t) {
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON || t == BS_PUSHBOX ||
           t == BS_OWNERDRAW;
}

// Declared early because the definition casts to each widget class and so has to follow them,
// while the widgets' own click handling leads back here through NextState.
ButtonState* StateOf(HWND hwnd);

void ShowState(HWND hwnd);

// The user's click changes the state as the button's type says, then BN_CLICKED goes out.
void NextState(HWND hwnd);

// Puts the same window handle, state and painting on top of whichever Qt button class suits the
// type. Base is a template parameter, so inherited members need this-> to be found. The state
// lives inside the widget and dies with it.
template <class Base>
class ButtonWidget : public Base {
public:
    ButtonWidget(HWND hwnd, QWidget* parent) : Base(parent), hwnd_(hwnd) {}
    ButtonState state;

protected:
    // The type is read from the record at each paint, not remembered from creation, so a
    // BM_SETSTYLE that switches to or from BS_OWNERDRAW takes effect at the next repaint.
    void paintEvent(QPaintEvent* e) override {
        if (PaintThroughWindow(hwnd_, this, e)) return;
        if (TypeOf(Record(hwnd_)) == BS_OWNERDRAW) {
            PaintOwnerDrawn(e);
            return;
        }
        Base::paintEvent(e);
    }
    // Qt calls this during a click before it emits clicked, so the check state is already new when
    // BN_CLICKED reaches the program. The base version is not called, which leaves ButtonState as
    // the one source of the state.
    void nextCheckState() override { NextState(hwnd_); }

private:
    void PaintOwnerDrawn(QPaintEvent*) {
        QImage image(this->size(), QImage::Format_RGB32);
        // The image is opaque and starts out in the button colour, so whatever the owner leaves
        // undrawn shows that colour and not uninitialised pixels.
        image.fill(this->palette().color(QPalette::Button));
        UINT st = 0;
        if (this->isDown()) st |= ODS_SELECTED;
        if (::GetFocus() == hwnd_) st |= ODS_FOCUS;
        if (!this->isEnabled()) st |= ODS_DISABLED;
        OwnerDraw(hwnd_, ODT_BUTTON, 0, ODA_DRAWENTIRE, st, 0, image);
        QPainter p(this);
        p.drawImage(0, 0, image);
    }
    HWND hwnd_;
};

class GroupWidget : public QGroupBox {
public:
    GroupWidget(HWND hwnd, QWidget* parent) : QGroupBox(parent), hwnd_(hwnd) {}
    ButtonState state;

protected:
    // As the window system draws it: an etched frame from half the text's height down, the title
    // over the frame's top line near its left end.
    void paintEvent(QPaintEvent* e) override {
        if (PaintThroughWindow(hwnd_, this, e)) return;
        QPainter p(this);
        const QFontMetrics fm(font());
        // With a font 16 pixels high the frame starts at 16 / 2 - 1 = 7, level with the middle of
        // the title. The max keeps a tiny font from pushing it above the widget.
        const QRect frame = rect().adjusted(0, std::max(0, fm.height() / 2 - 1), 0, 0);
        p.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
        // drawRect with a one-pixel pen covers one pixel more than the rectangle's width and
        // height. In a widget 100 wide, this dark frame covers columns 0 to 98 and the light one
        // below covers 1 to 99, which gives the etched look without being clipped.
        p.drawRect(frame.adjusted(0, 0, -2, -2));
        p.setPen(ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
        p.drawRect(frame.adjusted(1, 1, -1, -1));
        const QString text = title();
        if (text.isEmpty()) return;
        const int flags = Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop;
        // Measured with the same flags as the drawing, so a mnemonic's ampersand adds no width.
        // The two extra pixels leave one on each side of the text.
        const QRect box(7, 0, fm.boundingRect(QRect(), flags, text).width() + 2, fm.height());
        // Must come after the frame and before the text: it wipes out the piece of the top line
        // that would otherwise run through the title.
        p.fillRect(box, palette().color(QPalette::Window));
        p.setPen(ToQColor(GetSysColor(isEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)));
        p.drawText(box.adjusted(1, 0, 0, 0), flags, text);
    }

private:
    HWND hwnd_;
};

// The ButtonWidget instantiations share no base of their own that holds the state, hence one cast
// per class; a new widget class needs a line here. Returns null for a window without a widget or
// with some other widget. The pointer is good only as long as the widget lives.
ButtonState* StateOf(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    if (!r || !r->outer) return nullptr;
    QWidget* w = r->outer;
    if (auto* b = dynamic_cast<ButtonWidget<QPushButton>*>(w)) return &b->state;
    if (auto* b = dynamic_cast<ButtonWidget<QCheckBox>*>(w)) return &b->state;
    if (auto* b = dynamic_cast<ButtonWidget<QRadioButton>*>(w)) return &b->state;
    if (auto* b = dynamic_cast<GroupWidget*>(w)) return &b->state;
    return nullptr;
}

// Copies the stored check state to the Qt widget, never the other way. Anything that changes
// ButtonState::check has to call this afterwards or the screen keeps the old mark.
void ShowState(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    ButtonState* st = StateOf(hwnd);
    if (!r || !st) return;
    QWidget* w = r->outer;
    // QCheckBox goes first because it can show the third state. Other checkable buttons know only
    // on and off, so a push-like three-state button shows BST_INDETERMINATE as not pressed in.
    if (auto* c = dynamic_cast<QCheckBox*>(w)) {
        // Setting the mark from code would make Qt emit its toggle signals; blocking them keeps
        // this a change of looks alone.
        const QSignalBlocker block(c);
        c->setCheckState(st->check == BST_CHECKED         ? Qt::Checked
                         : st->check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                          : Qt::Unchecked);
    } else if (auto* b = dynamic_cast<QAbstractButton*>(w); b && b->isCheckable()) {
        const QSignalBlocker block(b);
        b->setChecked(st->check == BST_CHECKED);
    }
}

// Siblings of a radio button in its group: from the last sibling at or before it with WS_GROUP
// to the next one with WS_GROUP.
std::vector<HWND> GroupOf(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    WindowRecord* p = r ? Record(r->parent) : nullptr;
    if (!p) return {hwnd};
    const std::vector<HWND>& kids = p->children;
    auto it = std::find(kids.begin(), kids.end(), hwnd);
    if (it == kids.end()) return {hwnd};
    auto first = it;
    while (first != kids.begin()) {
        WindowRecord* k = Record(*first);
        if (k && (k->style & WS_GROUP)) break;
        --first;
    }
    std::vector<HWND> out;
    for (auto k = first; k != kids.end(); ++k) {
        WindowRecord* kr = Record(*k);
        if (k != first && kr && (kr->style & WS_GROUP)) break;
        out.push_back(*k);
    }
    return out;
}

// Does the automatic part of a click, for Qt clicks and BM_CLICK alike. Types without AUTO fall to
// the default case and keep their state: the program is expected to set it with BM_SETCHECK when
// BN_CLICKED arrives.
void NextState(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    ButtonState* st = StateOf(hwnd);
    if (!r || !st) return;
    switch (TypeOf(r)) {
        case BS_AUTOCHECKBOX:
            // Anything other than unchecked goes back to unchecked.
            st->check = st->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED;
            break;
        case BS_AUTO3STATE:
            // Cycles 0, 1, 2, 0: unchecked, checked, indeterminate, and unchecked again.
            st->check = (st->check + 1) % 3;
            break;
        case BS_AUTORADIOBUTTON:
            for (HWND h : GroupOf(hwnd)) {
                WindowRecord* o = Record(h);
                // The others are cleared by message, so each one's own window procedure sees the
                // change. Plain BS_RADIOBUTTON siblings are left for the program to clear.
                if (h != hwnd && o && o->className == "BUTTON" && TypeOf(o) == BS_AUTORADIOBUTTON)
                    ::SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
            }
            st->check = BST_CHECKED;
            break;
        default:
            break;
    }
    ShowState(hwnd);
}

QIcon PictureIcon(const ButtonState& st) {
    if (st.bitmap) return QIcon(QPixmap::fromImage(BitmapImage(st.bitmap)));
    if (st.icon) return QIcon(QPixmap::fromImage(IconImage(st.icon)));
    return QIcon();
}

// Run this again after a change of text or picture, since the Qt widget holds its own copy of
// both. The group box is handled first because it is not a QAbstractButton and b is null for it.
void ShowText(WindowRecord& r) {
    auto* b = dynamic_cast<QAbstractButton*>(r.outer.data());
    ButtonState* st = StateOf(r.Handle());
    if (auto* g = dynamic_cast<QGroupBox*>(r.outer.data())) {
        g->setTitle(DisplayText(r.text, false));
        return;
    }
    if (!b || !st) return;
    // Needs both the style bit and a handle. A BS_ICON button with no image yet shows its text,
    // and goes back to it when BM_SETIMAGE passes null.
    const bool picture = (r.style & (BS_BITMAP | BS_ICON)) != 0 && (st->bitmap || st->icon);
    if (picture) {
        QIcon icon = PictureIcon(*st);
        b->setText(QString());
        b->setIcon(icon);
        const QImage img = st->bitmap ? BitmapImage(st->bitmap) : IconImage(st->icon);
        // Without this Qt would fit the picture into the style's default icon size.
        b->setIconSize(img.size());
    } else {
        b->setIcon(QIcon());
        b->setText(DisplayText(r.text, false));
    }
}

// Chooses the Qt class once, from the creation style. A later BM_SETSTYLE alters the style bits
// but not the widget's class. A check or radio type with BS_PUSHLIKE skips its own branch and ends
// up as a checkable push button.
void BuildButton(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    QWidget* pw = parent ? parent->client.data() : nullptr;
    const HWND h = rec.Handle();
    const DWORD type = static_cast<DWORD>(cs.style) & BS_TYPEMASK;
    QWidget* w = nullptr;
    const bool pushLike = (cs.style & BS_PUSHLIKE) != 0;
    if (type == BS_GROUPBOX) {
        auto* g = new GroupWidget(h, pw);
        g->setFocusPolicy(Qt::NoFocus);
        // Mouse events pass through the frame, so controls placed inside it can be reached even
        // where the group box lies above them.
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        w = g;
    } else if (IsCheckType(type) && !pushLike) {
        auto* c = new ButtonWidget<QCheckBox>(h, pw);
        c->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        // Right-to-left layout puts the check mark to the right of its label, which is what
        // BS_LEFTTEXT asks for.
        if (cs.style & BS_LEFTTEXT) c->setLayoutDirection(Qt::RightToLeft);
        w = c;
    } else if (IsRadioType(type) && !pushLike) {
        auto* c = new ButtonWidget<QRadioButton>(h, pw);
        // Qt would otherwise make all radio buttons with the same parent exclusive, ignoring
        // WS_GROUP, and would refuse to uncheck the checked one. NextState does the grouping
        // through GroupOf instead.
        c->setAutoExclusive(false);
        if (cs.style & BS_LEFTTEXT) c->setLayoutDirection(Qt::RightToLeft);
        w = c;
    } else {
        auto* b = new ButtonWidget<QPushButton>(h, pw);
        // An auto-default button in a Qt dialog becomes the default when it gets the focus; here
        // only BS_DEFPUSHBUTTON decides that.
        b->setAutoDefault(false);
        b->setCheckable(pushLike);
        b->setDefault(type == BS_DEFPUSHBUTTON);
        w = b;
    }
    rec.outer = w;
    rec.client = w;
    rec.painted = true;
    InstallControlInput(h, w);
    if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
        // The button is also the connection's context, so the connection ends with it. The handle
        // is captured by value because the record passed in may not outlive this call. A group box
        // has no clicked signal to connect.
        QObject::connect(b, &QAbstractButton::clicked, b, [h] {
            WindowEventScope scope;
            NotifyCommand(h, BN_CLICKED);
        });
    }
}

// Every case starts from a record looked up here, but calls that run program code can destroy the
// window. After those, the cases look the record up again before they go on.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    ButtonState* st = StateOf(hwnd);
    const DWORD type = TypeOf(r);
    switch (msg) {
        case WM_CREATE:
            // The widget is used without a null check, so BuildButton has to have filled in the
            // record before WM_CREATE arrives.
            ApplyFont(r->outer, nullptr);
            ShowText(*r);
            if (type == BS_GROUPBOX) r->outer->setFocusPolicy(Qt::NoFocus);
            return 0;
        case WM_SETTEXT: {
            LRESULT res = ::DefWindowProc(hwnd, msg, wp, lp);
            // The default procedure goes first, because ShowText reads the text from the record.
            if ((r = Record(hwnd))) ShowText(*r);
            return res;
        }
        case WM_PAINT:
            ControlPaintNative(hwnd);
            return 0;
        case WM_GETDLGCODE:
            if (type == BS_GROUPBOX) return DLGC_STATIC;
            if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
            // Has to precede the IsPushType test, which is true for the default button as well and
            // would report it as not default.
            if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            if (IsPushType(type)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            return DLGC_BUTTON;
        case BM_GETCHECK:
            return st ? st->check : 0;
        case BM_SETCHECK:
            if (st && (IsCheckType(type) || IsRadioType(type) || (r->style & BS_PUSHLIKE))) {
                int v = static_cast<int>(wp);
                // Two-state types cannot show the third state, so a request for 2 on a
                // BS_AUTOCHECKBOX is stored as 1.
                if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
                st->check = std::clamp(v, 0, 2);
                ShowState(hwnd);
            }
            return 0;
        case BM_GETSTATE: {
            // The check value takes the low two bits and the flags are added above it: a checked
            // button with the focus gives 1 | 8 = 9.
            int s = st ? st->check : 0;
            if (auto* b = dynamic_cast<QAbstractButton*>(r->outer.data()); b && b->isDown()) s |= BST_PUSHED;
            if (::GetFocus() == hwnd) s |= BST_FOCUS;
            return s;
        }
        case BM_SETSTATE:
            // Changes just the pressed look; the check state stays as it is and no BN_CLICKED is
            // sent.
            if (auto* b = dynamic_cast<QAbstractButton*>(r->outer.data())) b->setDown(wp != 0);
            return 0;
        case BM_SETSTYLE: {
            const DWORD newType = static_cast<DWORD>(wp) & BS_TYPEMASK;
            // Replaces the low word and keeps the window styles in the high word: 0x50010000 with
            // wp = 1 becomes 0x50010001.
            r->style = (r->style & 0xFFFF0000u) | (static_cast<DWORD>(wp) & 0xFFFFu);
            if (auto* b = dynamic_cast<QPushButton*>(r->outer.data()))
                b->setDefault(newType == BS_DEFPUSHBUTTON);
            if (LOWORD(lp) && r->outer) r->outer->update();
            return 0;
        }
        // Repeats a user's click without going through Qt's own click, so the clicked signal does
        // not fire and BN_CLICKED goes out once. The order is focus, state, notification. A group
        // box has no QAbstractButton and drops out at the first test.
        case BM_CLICK: {
            auto* b = dynamic_cast<QAbstractButton*>(r->outer.data());
            if (!b || !::IsWindowEnabled(hwnd)) return 0;
            if (type != BS_GROUPBOX) ::SetFocus(hwnd);
            // Moving the focus sends messages to the program, whose handlers may have destroyed
            // this button.
            if (!Record(hwnd)) return 0;
            WindowEventScope scope;
            if (b->isCheckable() || IsCheckType(type) || IsRadioType(type)) NextState(hwnd);
            if (Record(hwnd)) NotifyCommand(hwnd, BN_CLICKED);
            return 0;
        }
        case BM_SETIMAGE: {
            if (!st) return 0;
            // Stays null for an image type other than bitmap or icon, in which case nothing is
            // stored.
            void* old = nullptr;
            if (wp == IMAGE_BITMAP) {
                old = st->bitmap;
                st->bitmap = reinterpret_cast<HBITMAP>(lp);
            } else if (wp == IMAGE_ICON) {
                old = st->icon;
                st->icon = reinterpret_cast<HICON>(lp);
            }
            ShowText(*r);
            return reinterpret_cast<LRESULT>(old);
        }
        case BM_GETIMAGE:
            if (!st) return 0;
            return wp == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(st->bitmap)
                                      : reinterpret_cast<LRESULT>(st->icon);
        case WM_LBUTTONDBLCLK:
            // Radio and owner-drawn buttons (and those that ask) report double clicks.
            if (IsRadioType(type) || type == BS_OWNERDRAW || (r->style & BS_NOTIFY)) {
                ForwardInput(hwnd, msg);
                if (Record(hwnd)) NotifyCommand(hwnd, BN_DOUBLECLICKED);
                return 0;
            }
            return ControlDefProc(hwnd, msg, wp, lp);
        case WM_SETFOCUS:
            if (r->style & BS_NOTIFY) NotifyCommand(hwnd, BN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            if (r->style & BS_NOTIFY) NotifyCommand(hwnd, BN_KILLFOCUS);
            return 0;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

// ---------------------------------------------------------------- statics

struct StaticState {
    // Which of the two is drawn depends on the control's SS_ICON or SS_BITMAP type, not on which
    // was set last.
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
};

class StaticWidget : public QWidget {
public:
    StaticWidget(HWND hwnd, QWidget* parent) : QWidget(parent), hwnd_(hwnd) {}
    StaticState state;

protected:
    // Draws in layers: background, sunken edge, then the content for the type. The edge shrinks
    // rc, so what follows stays inside it.
    void paintEvent(QPaintEvent* e) override {
        if (PaintThroughWindow(hwnd_, this, e)) {
            // The sunken edge stands outside what the control paints itself.
            if (WindowRecord* r = Record(hwnd_); r && (r->style & SS_SUNKEN)) {
                QPainter p(this);
                QRect rc = rect();
                DrawSunkenEdge(p, rc);
            }
            return;
        }
        WindowRecord* r = Record(hwnd_);
        if (!r) return;
        const DWORD type = r->style & SS_TYPEMASK;
        QPainter p(this);
        QRect rc = rect();
        if (type == SS_OWNERDRAW) {
            QImage image(size(), QImage::Format_RGB32);
            image.fill(palette().color(QPalette::Window));
            OwnerDraw(hwnd_, ODT_STATIC, 0, ODA_DRAWENTIRE, isEnabled() ? 0 : ODS_DISABLED, 0, image);
            p.drawImage(0, 0, image);
            return;
        }
        // The parent may choose the colours (WM_CTLCOLORSTATIC).
        COLORREF textColour = GetSysColor(isEnabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        // Asks the parent before anything is drawn, since the answer settles the background and
        // the text colour used at the end. An invalid colour means no fill.
        const QColor back = ParentBackground(hwnd_, WM_CTLCOLORSTATIC, COLOR_BTNFACE, textColour);
        // The parent's handler may have destroyed this control while it was being asked.
        if (!Record(hwnd_)) return;
        if (back.isValid()) p.fillRect(rc, back);
        if (r->style & SS_SUNKEN) DrawSunkenEdge(p, rc);
        const QColor dark = ToQColor(GetSysColor(COLOR_BTNSHADOW));
        const QColor light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        switch (type) {
            case SS_BLACKRECT:
                p.fillRect(rc, ToQColor(GetSysColor(COLOR_WINDOWFRAME)));
                return;
            case SS_GRAYRECT:
                p.fillRect(rc, dark);
                return;
            case SS_WHITERECT:
                p.fillRect(rc, light);
                return;
            case SS_BLACKFRAME:
            case SS_GRAYFRAME:
            case SS_WHITEFRAME:
                p.setPen(type == SS_BLACKFRAME  ? ToQColor(GetSysColor(COLOR_WINDOWFRAME))
                         : type == SS_GRAYFRAME ? dark
                                                : light);
                // One less in width and height, because the pen adds a pixel at the right and
                // bottom that would fall outside.
                p.drawRect(rc.adjusted(0, 0, -1, -1));
                return;
            case SS_ETCHEDHORZ:
                p.setPen(dark);
                p.drawLine(rc.left(), rc.top(), rc.right(), rc.top());
                p.setPen(light);
                p.drawLine(rc.left(), rc.top() + 1, rc.right(), rc.top() + 1);
                return;
            case SS_ETCHEDVERT:
                p.setPen(dark);
                p.drawLine(rc.left(), rc.top(), rc.left(), rc.bottom());
                p.setPen(light);
                p.drawLine(rc.left() + 1, rc.top(), rc.left() + 1, rc.bottom());
                return;
            case SS_ETCHEDFRAME:
                p.setPen(dark);
                p.drawRect(rc.adjusted(0, 0, -2, -2));
                p.setPen(light);
                p.drawRect(rc.adjusted(1, 1, -1, -1));
                return;
            case SS_ICON:
            case SS_BITMAP: {
                const QImage img = type == SS_ICON ? IconImage(state.icon) : BitmapImage(state.bitmap);
                if (img.isNull()) return;
                QPoint at = rc.topLeft();
                if (r->style & SS_CENTERIMAGE)
                    at = rc.center() - QPoint(img.width() / 2, img.height() / 2) + QPoint(1, 1);
                p.drawImage(at, img);
                return;
            }
            default:
                break;
        }
        // Only SS_LEFT, SS_CENTER and SS_RIGHT wrap. The remaining types that reach this point are
        // drawn left-aligned without word wrap.
        int flags = Qt::AlignTop;
        if (type == SS_CENTER)
            flags |= Qt::AlignHCenter | Qt::TextWordWrap;
        else if (type == SS_RIGHT)
            flags |= Qt::AlignRight | Qt::TextWordWrap;
        else if (type == SS_LEFT)
            flags |= Qt::AlignLeft | Qt::TextWordWrap;
        else
            flags |= Qt::AlignLeft;
        // The top flag has to be removed, not just joined by the centre flag, as the two vertical
        // alignments exclude each other.
        if (r->style & SS_CENTERIMAGE) flags = (flags & ~Qt::AlignTop) | Qt::AlignVCenter;
        p.setFont(font());
        p.setPen(ToQColor(textColour));
        QString text = DisplayText(r->text, !(r->style & SS_NOPREFIX));
        // Cut to the width of rc, which is already two pixels narrower if there is a sunken edge.
        if (r->style & SS_ENDELLIPSIS) text = p.fontMetrics().elidedText(text, Qt::ElideRight, rc.width());
        p.drawText(rc, flags, text);
    }

    // A one-pixel sunken frame around RC, which is then the area inside it.
    void DrawSunkenEdge(QPainter& p, QRect& rc) {
        QStyleOptionFrame opt;
        opt.initFrom(this);
        opt.rect = rc;
        opt.lineWidth = 1;
        opt.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &opt, &p, this);
        rc.adjust(1, 1, -1, -1);
    }

private:
    HWND hwnd_;
};

StaticState* StaticStateOf(HWND hwnd) {
    WindowRecord* r = Record(hwnd);
    auto* w = r ? dynamic_cast<StaticWidget*>(r->outer.data()) : nullptr;
    return w ? &w->state : nullptr;
}

void BuildStatic(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    auto* w = new StaticWidget(rec.Handle(), parent ? parent->client.data() : nullptr);
    rec.outer = w;
    rec.client = w;
    rec.painted = true;
    // Without SS_NOTIFY the static lets the mouse through to whatever lies beneath it, so its
    // click cases in StaticProc serve the notifying ones.
    if (!(cs.style & SS_NOTIFY)) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    InstallControlInput(rec.Handle(), w);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    if (!r) return 0;
    StaticState* st = StaticStateOf(hwnd);
    switch (msg) {
        case WM_CREATE:
            ApplyFont(r->outer, nullptr);
            r->outer->setFocusPolicy(Qt::NoFocus);
            // An icon or bitmap static names its picture in its text (a resource id).
            if (st && (r->style & SS_TYPEMASK) == SS_ICON && !r->text.empty()) {
                // Both "#101" and "101" give 101. A text that is not a number gives 0, and the
                // icon then stays null until STM_SETICON or STM_SETIMAGE sets one.
                const int id = std::atoi(r->text.c_str() + (r->text[0] == '#' ? 1 : 0));
                if (id > 0) st->icon = LoadIcon(ProgramInstance(), MAKEINTRESOURCE(id));
            }
            return 0;
        case WM_SETTEXT: {
            LRESULT res = ::DefWindowProc(hwnd, msg, wp, lp);
            if ((r = Record(hwnd)) && r->outer) r->outer->update();
            return res;
        }
        case WM_PAINT:
            ControlPaintNative(hwnd);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_STATIC;
        case STM_SETICON:
        case STM_SETIMAGE: {
            if (!st) return 0;
            void* old = nullptr;
            // The two messages carry the handle differently: STM_SETICON has it in wParam, while
            // STM_SETIMAGE has the image type there and the handle in lParam. Any type other than
            // IMAGE_ICON is stored as a bitmap.
            const bool icon = msg == STM_SETICON || wp == IMAGE_ICON;
            if (icon) {
                old = st->icon;
                st->icon = reinterpret_cast<HICON>(msg == STM_SETICON ? wp : static_cast<WPARAM>(lp));
            } else {
                old = st->bitmap;
                st->bitmap = reinterpret_cast<HBITMAP>(lp);
            }
            // The paint code reads the state directly, so a repaint is all it takes to show the
            // new picture.
            r->outer->update();
            return reinterpret_cast<LRESULT>(old);
        }
        case STM_GETICON:
            return st ? reinterpret_cast<LRESULT>(st->icon) : 0;
        case STM_GETIMAGE:
            if (!st) return 0;
            return wp == IMAGE_BITMAP ? reinterpret_cast<LRESULT>(st->bitmap)
                                      : reinterpret_cast<LRESULT>(st->icon);
        case WM_LBUTTONDOWN:
            ForwardInput(hwnd, msg);
            // The input is passed on first and may end the window, so the handle is checked again
            // before the parent is told.
            if (Record(hwnd) && (r->style & SS_NOTIFY)) NotifyCommand(hwnd, STN_CLICKED);
            return 0;
        case WM_LBUTTONDBLCLK:
            ForwardInput(hwnd, msg);
            if (Record(hwnd) && (r->style & SS_NOTIFY)) NotifyCommand(hwnd, STN_DBLCLK);
            return 0;
        case WM_ENABLE:
            if (r->style & SS_NOTIFY) NotifyCommand(hwnd, wp ? STN_ENABLE : STN_DISABLE);
            if (r->outer) r->outer->update();
            return 0;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

}  // namespace

// Clicks a control as a user would, and returns false where a user could not: disabled, hidden, a
// group box, a static without SS_NOTIFY, or another class. True means the click was delivered, not
// that the program acted on it. A button takes the whole BM_CLICK path with focus and state; a
// static just sends its notification.
bool UserClick(HWND control) {
    WindowRecord* r = Record(control);
    if (!r || !::IsWindowEnabled(control) || !::IsWindowVisible(control)) return false;
    if (r->className == "BUTTON") {
        if (TypeOf(r) == BS_GROUPBOX) return false;
        ::SendMessage(control, BM_CLICK, 0, 0);
        return true;
    }
    if (r->className == "STATIC" && (r->style & SS_NOTIFY)) {
        NotifyCommand(control, STN_CLICKED);
        return true;
    }
    return false;
}

// Has to run before the first button or static is created. The names must match those passed by
// the Create methods below and compared in NextState and UserClick.
void RegisterButtonClasses() {
    RegisterControlClass("BUTTON", ButtonProc, BuildButton, [] { return new CButton; });
    RegisterControlClass("STATIC", StaticProc, BuildStatic, [] { return new CStatic; });
}

}  // namespace ly

// ---------------------------------------------------------------- CButton, CStatic

IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("BUTTON", caption, style, rect, parent, id);
}
// This and the other state accessors go through messages, so the wrapper keeps no copy of the
// state and a replaced window procedure still sees each request.
int CButton::GetCheck() const { return static_cast<int>(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int check) { ::SendMessage(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check), 0); }
UINT CButton::GetState() const { return static_cast<UINT>(::SendMessage(m_hWnd, BM_GETSTATE, 0, 0)); }
void CButton::SetState(BOOL highlight) { ::SendMessage(m_hWnd, BM_SETSTATE, highlight, 0); }
// The low word holds flags such as BS_NOTIFY beside the type, so mask with BS_TYPEMASK before
// comparing with a single BS_ type. It is the same half that SetButtonStyle replaces.
UINT CButton::GetButtonStyle() const { return static_cast<UINT>(GetStyle() & 0xFFFF); }
void CButton::SetButtonStyle(UINT style, BOOL redraw) { ::SendMessage(m_hWnd, BM_SETSTYLE, style, redraw); }
// Returns the previous handle, which is the caller's to deal with. The picture appears only if the
// button has the BS_BITMAP or BS_ICON style.
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(
        ::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CButton::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_BITMAP, 0));
}
HICON CButton::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(
        ::SendMessage(m_hWnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}
HICON CButton::GetIcon() const {
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, BM_GETIMAGE, IMAGE_ICON, 0));
}
// The default just raises the flag that says nobody drew the item. An override that does the
// drawing should not call it.
void CButton::DrawItem(LPDRAWITEMSTRUCT) { ly::t_reflectUnhandled = true; }
// WM_DRAWITEM comes back here from the parent, so a derived class can draw itself by overriding
// DrawItem. Other messages take the CWnd route.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_DRAWITEM)
        return ly::ReflectOwnerDraw([&] { DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); }, result);
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("STATIC", text, style, rect, parent, id);
}
// Stores the icon whatever the static's type, but it is drawn only for SS_ICON; SetBitmap likewise
// needs SS_BITMAP. Both return the handle they replace.
HICON CStatic::SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_GETICON, 0, 0)); }
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(
        ::SendMessage(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CStatic::GetBitmap() const {
    return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0));
}
