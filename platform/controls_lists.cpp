// Combo boxes (simple, drop-down, drop-down list) and list boxes (single, multiple and extended
// selection, sorted, with item data, owner-drawn, tab stops, horizontal extent).
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstring>

#include "platform/control_private.h"
#include "platform/desktop.h"

namespace ly {
namespace {

// The application's own value for an entry sits under this role as a quintptr, beside the text in
// the display role. Combo boxes and list boxes share it, and paint hands it to the owner of an
// owner-drawn entry.
constexpr int kDataRole = Qt::UserRole + 1;

// Where a new entry goes in a sorted list: after the entries that compare lower or equal.
template <class Count, class TextAt>
int SortedPosition(const std::string& text, Count count, TextAt textAt) {
    // A linear scan that stops at the first entry greater than TEXT, so it relies on the entries
    // being in order already. Entries that compare equal keep their order of arrival: adding
    // "pear" to "apple", "Pear", "plum" gives 2, after "Pear".
    int i = 0;
    const int n = count();
    while (i < n && CompareNoCase(textAt(i), text) <= 0) ++i;
    return i;
}

// The first entry after START (wrapping) whose text begins with TEXT (EXACT: equals it),
// ignoring case; -1 when none.
template <class Count, class TextAt>
int FindEntry(int start, const std::string& text, bool exact, Count count, TextAt textAt) {
    const int n = count();
    if (n == 0) return -1;
    // An out-of-range START, such as -1, begins the search at entry 0. The last index gives n
    // here, which the modulo below turns back into 0.
    int from = (start < 0 || start >= n) ? 0 : start + 1;
    // The loop makes exactly n steps, so START itself is looked at last and can still match. With
    // n = 3 and START = 1 the order is 2, 0, 1.
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        const std::string t = textAt(i);
        // The prefix test compares the first text.size() bytes only. The size check comes first so
        // that a shorter entry cannot count as a match, and an empty TEXT matches the first entry
        // visited when EXACT is false.
        if (exact ? CompareNoCase(t, text) == 0
                  : (t.size() >= text.size() && CompareNoCase(t.substr(0, text.size()), text) == 0))
            return i;
    }
    return -1;
}

// Draws entries: plain text (with tab stops), or through the parent for owner-drawn lists.
class EntryDelegate : public QStyledItemDelegate {
public:
    // The QObject parent is the combo or list widget that uses the delegate, so the delegate is
    // deleted with it. The handle and control type are kept for the calls that ask the owner to
    // measure or draw.
    EntryDelegate(HWND hwnd, UINT ctlType, QObject* parent)
        : QStyledItemDelegate(parent), hwnd_(hwnd), type_(ctlType) {}
    // Height of an entry that has none of its own. WM_CREATE replaces this starting value with one
    // taken from the font or the owner, and it is also the proposal passed to OwnerMeasure.
    int itemHeight = 13;
    // Least width reported for an entry. LB_SETHORIZONTALEXTENT sets it, which makes room for
    // horizontal scrolling even where the text is narrow or empty.
    int extent = 0;
    // Measured from the entry's left edge. paint takes the first stop greater than the current
    // position, so the stops have to be in ascending order.
    std::vector<int> tabStops;  // pixels
    bool ownerDraw = false;
    // Set only together with ownerDraw, as the builders derive both from the style bits. While it
    // is false, heights stays empty and itemHeight applies to the whole list.
    bool variable = false;
    // Runs parallel to the rows of the model. An insertion must be followed by Inserted and a
    // removal by Removed, or the later rows take their neighbours' heights.
    std::vector<int> heights;  // per entry, for variable heights

    // Entry heights: each its own when variable, else one for all.
    int HeightOf(int row) const {
        // A row outside the vector, -1 included, falls back to the common height, so callers may
        // pass an unchecked index.
        return variable && row >= 0 && row < static_cast<int>(heights.size())
                   ? heights[static_cast<size_t>(row)]
                   : itemHeight;
    }
    // Changes one row only in a variable list and only when the row exists. Otherwise it changes
    // the common height, whatever row was named.
    void SetHeight(int row, int h) {
        if (variable && row >= 0 && row < static_cast<int>(heights.size()))
            heights[static_cast<size_t>(row)] = h;
        else
            itemHeight = h;
    }
    // A variable entry inserted at ROW is measured by the control's owner.
    void Inserted(int row, ULONG_PTR data) {
        if (!variable) return;
        // A negative row goes to the front and one past the end is appended, so the insertion
        // point stays within the vector.
        const auto at = std::min<size_t>(static_cast<size_t>(std::max(row, 0)), heights.size());
        heights.insert(heights.begin() + static_cast<std::ptrdiff_t>(at),
                       OwnerMeasure(hwnd_, type_, row, data, itemHeight));
    }
    void Removed(int row) {
        if (row >= 0 && row < static_cast<int>(heights.size())) heights.erase(heights.begin() + row);
    }

    // The width is the text's plus 4 pixels, raised to the extent if that is larger. An
    // owner-drawn entry without a string has empty text, so its width comes out as 4 or the
    // extent.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int h = HeightOf(index.row());
        int w = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 4;
        return QSize(std::max(w, extent), h);
    }

    // Takes one of three ways: the owner draws into an image, text without tabs goes to Qt's own
    // painting, and text with tabs is drawn here column by column.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        if (ownerDraw) {
            // The owner draws into an off-screen image the size of the entry, with its origin at
            // 0,0, and the result is copied to the entry's place in the view.
            QImage image(option.rect.size(), QImage::Format_RGB32);
            // A new QImage holds undefined pixels. The fill gives a defined colour to whatever the
            // owner leaves undrawn.
            image.fill(Qt::white);
            // Qt's state flags are translated to the ODS_ bits of a draw-item request. Disabled is
            // the odd one out: Qt flags the enabled state, so the test is negated.
            UINT state = 0;
            if (selected) state |= ODS_SELECTED;
            if (option.state & QStyle::State_HasFocus) state |= ODS_FOCUS;
            if (!(option.state & QStyle::State_Enabled)) state |= ODS_DISABLED;
            OwnerDraw(hwnd_, type_, index.row(), ODA_DRAWENTIRE, state,
                      static_cast<ULONG_PTR>(index.data(kDataRole).value<quintptr>()), image);
            p->drawImage(option.rect.topLeft(), image);
            return;
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.contains(QLatin1Char('\t'))) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        // The painter is shared by the entries of the view, so the pen and font set here must be
        // undone by the restore at the end.
        p->save();
        p->fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        p->setFont(option.font);
        // X runs along the entry as it is drawn. It starts 2 pixels in from the left and, after a
        // column, stands at the end of that column's text.
        int x = option.rect.left() + 2;
        const QStringList parts = text.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) {
                // The next tab stop after X.
                const int rel = x - option.rect.left();
                // With stops at 40 and 80, a first column 12 wide ends at 2 + 12 = 14 and the next
                // starts at 40. If it is 45 wide it ends at 47, and the next starts at 80.
                int stop = -1;
                for (int s : tabStops)
                    if (s > rel) {
                        stop = s;
                        break;
                    }
                // Past the last stop the columns continue at a regular step: the single stop's
                // distance if there is just one, else eight average characters.
                if (stop < 0) {
                    const int step =
                        tabStops.size() == 1 ? tabStops[0] : 8 * option.fontMetrics.averageCharWidth();
                    // Rounds up to the next multiple, strictly beyond the current position: with a
                    // step of 32, 50 gives 64 and 64 gives 96. A step of zero or less leaves the
                    // position where it is and avoids a division by zero.
                    stop = step > 0 ? (rel / step + 1) * step : rel;
                }
                x = option.rect.left() + stop;
            }
            p->drawText(QRect(x, option.rect.top(), option.rect.right() - x, option.rect.height()),
                        Qt::AlignVCenter | Qt::AlignLeft, parts[i]);
            // The next tab is measured from the end of this text, so a long column pushes the
            // following one to a later stop.
            x += option.fontMetrics.horizontalAdvance(parts[i]);
        }
        p->restore();
    }

private:
    HWND hwnd_;
    UINT type_;
};

// ---------------------------------------------------------------- combo boxes

struct ComboState {
    // The selection as the program last set it or was last told of it, -1 for none. ComboUserChose
    // compares against it to decide on CBN_SELCHANGE, and ComboInsert uses it to notice that Qt
    // has moved the selection.
    int lastIndex = -1;
    // The full height asked for, with the list included. A drop-down's window is cut down to its
    // field, and this value is then what CB_GETDROPPEDCONTROLRECT reports; a simple one really
    // takes this height.
    int dropHeight = 0;
    int setting = 0;
    int limit = 0;
    int fieldHeight = 0;  // the selection field's entry height when set (owner-drawn, CB_SETITEMHEIGHT)
};

// A QComboBox that announces the opening and closing of its list, lets the owner paint the
// selection field and, for the simple style, carries a permanent list below its edit. It keeps the
// window handle rather than the record, because a notification may destroy the window.
class ComboWidget : public QComboBox {
public:
    ComboWidget(HWND hwnd, QWidget* parent) : QComboBox(parent), hwnd_(hwnd) {}
    ComboState state;
    // Set by BuildCombo right after construction and owned by this widget as its QObject child.
    EntryDelegate* delegate = nullptr;
    QListView* simpleList = nullptr;  // CBS_SIMPLE: the list, always shown under the edit
    int simpleField = 0;              // and the edit's height

    // The edit is inset by 3 pixels on each side to leave room for the frame painted in
    // paintEvent. With a width of 120, a height of 100 and a field of 22, the edit is 114 by 16
    // and the list gets the lower 78 pixels. simpleField must be up to date, which WindowHeight
    // sees to.
    void LayOutSimple() {
        if (!simpleList) return;
        if (QLineEdit* e = lineEdit()) e->setGeometry(QRect(3, 3, width() - 6, simpleField - 6));
        simpleList->setGeometry(0, simpleField, width(), std::max(0, height() - simpleField));
    }

    // A simple combo box has nothing to open, so it returns without a notification. Otherwise
    // CBN_DROPDOWN goes out before the list opens, so that the program can still fill it in its
    // handler.
    void showPopup() override {
        if (simpleList) return;
        {
            WindowEventScope scope;
            NotifyCommand(hwnd_, CBN_DROPDOWN);
        }
        // The handler of CBN_DROPDOWN may have destroyed the window, in which case nothing is
        // opened.
        if (Record(hwnd_)) QComboBox::showPopup();
    }
    // The list is closed first and CBN_CLOSEUP sent afterwards, so a handler that asks for the
    // dropped state finds it closed.
    void hidePopup() override {
        QComboBox::hidePopup();
        WindowEventScope scope;
        if (Record(hwnd_)) NotifyCommand(hwnd_, CBN_CLOSEUP);
    }

protected:
    bool event(QEvent* e) override {
        // A deferred delete destroys the widget inside the base's handler: nothing may follow it.
        if (e->type() == QEvent::DeferredDelete) return QComboBox::event(e);
        // The base has to run first, since its handling of these events puts the edit back over
        // the full height. LayOutSimple then corrects that.
        const bool done = QComboBox::event(e);
        // The combo box places its edit across its whole height; a simple one's is at the top.
        if (simpleList &&
            (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest ||
             e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange))
            LayOutSimple();
        return done;
    }
    // An owner-drawn drop-down list has its selection field drawn by the owner.
    void paintEvent(QPaintEvent* e) override {
        // Only the sunken frame around the edit is painted here, over the top simpleField pixels.
        // The edit and the list are child widgets and paint themselves.
        if (simpleList) {
            QStylePainter p(this);
            QStyleOptionFrame frame;
            frame.initFrom(this);
            frame.rect = QRect(0, 0, width(), simpleField);
            frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
            frame.state |= QStyle::State_Sunken;
            p.drawPrimitive(QStyle::PE_PanelLineEdit, frame);
            return;
        }
        // An editable combo box shows its text in the line edit, so even an owner-drawn one takes
        // Qt's painting here. Its entries still go through the delegate.
        if (!delegate || !delegate->ownerDraw || isEditable()) {
            QComboBox::paintEvent(e);
            return;
        }
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // Text and icon are emptied so that the style draws the frame and the arrow, while the
        // content of the field is left to the owner.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        // A control too small to have a field yields an empty rectangle, and there is nothing for
        // the owner to draw into.
        if (field.isEmpty()) return;
        QImage image(field.size(), QImage::Format_RGB32);
        image.fill(palette().color(QPalette::Base));
        // This bit tells the owner that the selection field is being drawn and not an entry of the
        // list. With the focus, the field also counts as selected.
        UINT st = ODS_COMBOBOXEDIT;
        if (hasFocus()) st |= ODS_SELECTED | ODS_FOCUS;
        if (!isEnabled()) st |= ODS_DISABLED;
        // With no selection the owner is still called, with item -1 and data 0, so that it can
        // draw an empty field.
        const int i = currentIndex();
        const ULONG_PTR data = i >= 0 ? static_cast<ULONG_PTR>(itemData(i, kDataRole).value<quintptr>()) : 0;
        OwnerDraw(hwnd_, ODT_COMBOBOX, i, ODA_DRAWENTIRE, st, data, image);
        p.drawImage(field.topLeft(), image);
    }

private:
    HWND hwnd_;
};

// Gives null for a null record and for a window whose widget is of another kind. Code that has
// just sent a notification calls it again with a fresh record to learn whether the combo box still
// exists.
ComboWidget* ComboOf(WindowRecord* r) { return r ? dynamic_cast<ComboWidget*>(r->outer.data()) : nullptr; }

// False only for an owner-drawn control without the has-strings style. The lParam of the add and
// insert messages is then the entry's value itself and must not be read as a pointer to text.
bool HasStrings(const WindowRecord* r, DWORD ownerBits, DWORD hasStrings) {
    return !(r->style & ownerBits) || (r->style & hasStrings);
}

// The text comes out as UTF-8, so the lengths reported by the text messages count bytes and not
// characters.
std::string ComboText(ComboWidget* c, int i) { return c->itemText(i).toStdString(); }

// An index below 0 or above the count appends, which is how callers ask for the end of the list
// with -1. Returns the position actually used. The program's selection stays on the same entry,
// whatever Qt does during the insertion.
int ComboInsert(WindowRecord* r, int index, const std::string& text, ULONG_PTR data) {
    ComboWidget* c = ComboOf(r);
    const int n = c->count();
    if (index < 0 || index > n) index = n;
    c->state.setting++;
    c->insertItem(index, QString::fromStdString(text));
    c->setItemData(index, QVariant::fromValue(static_cast<quintptr>(data)), kDataRole);
    c->state.setting--;
    // Called once the entry is in the model, with the final index, so that the owner is asked
    // about a row that exists.
    c->delegate->Inserted(index, data);
    // Two cases lead here. In an empty list Qt has gone from -1 to 0, and -1 is restored. With
    // entry 2 selected and an insertion at 1, Qt has followed the entry to 3, so 3 is kept and
    // lastIndex moves from 2 to 3.
    if (c->currentIndex() != c->state.lastIndex) {
        // Qt selects the first entry added to an empty list; Windows does not.
        c->state.setting++;
        c->setCurrentIndex(c->state.lastIndex >= index ? c->state.lastIndex + 1 : c->state.lastIndex);
        c->state.setting--;
        if (c->state.lastIndex >= index) c->state.lastIndex++;
    } else if (c->state.lastIndex >= index && c->state.lastIndex >= 0) {
        c->state.lastIndex = c->currentIndex();
    }
    return index;
}

// Selection by the program. Qt's activated signal is not raised by setCurrentIndex, and lastIndex
// is brought up to date, so no CBN_SELCHANGE follows.
void ComboSelect(ComboWidget* c, int index) {
    c->state.setting++;
    c->setCurrentIndex(index);
    // Typed text can stand in the edit while no entry is selected, so it is emptied explicitly.
    if (index < 0 && c->isEditable()) c->setEditText(QString());
    c->state.setting--;
    // Read back from the widget instead of taken from INDEX, so that lastIndex holds what Qt
    // accepted.
    c->state.lastIndex = c->currentIndex();
}

// Reports a choice that the widget has already made. That is why INDEX is compared with lastIndex
// and not with the current index. Choosing entry 2 again when it was selected sends CBN_SELENDOK
// alone; going from 2 to 4 sends CBN_SELCHANGE as well.
void ComboUserChose(HWND hwnd, int index) {
    WindowRecord* r = Record(hwnd);
    ComboWidget* c = ComboOf(r);
    if (!c) return;
    WindowEventScope scope;
    NotifyCommand(hwnd, CBN_SELENDOK);
    // The handler of CBN_SELENDOK may have destroyed the control, so it is looked up again before
    // its state is touched.
    if (!(c = ComboOf(Record(hwnd)))) return;
    if (index != c->state.lastIndex) {
        // Stored before the notification, so that a handler which changes the selection itself is
        // not overwritten afterwards.
        c->state.lastIndex = index;
        NotifyCommand(hwnd, CBN_SELCHANGE);
    }
}

// Creates the widgets and connects their signals to notifications. Font, entry heights and the
// final geometry come later, in WM_CREATE.
void BuildCombo(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    const HWND h = rec.Handle();
    auto* c = new ComboWidget(h, parent ? parent->client.data() : nullptr);
    // The low two bits of the style hold the kind as a number, not as separate flags: simple is 1,
    // drop-down 2 and drop-down list 3. They have to be compared as a whole.
    const DWORD kind = static_cast<DWORD>(cs.style) & 3;
    c->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
    // Qt would otherwise add typed text to the list when Enter is pressed. Here only the program
    // adds entries.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setDuplicatesEnabled(true);
    c->delegate = new EntryDelegate(h, ODT_COMBOBOX, c);
    // Both owner-drawn styles switch on drawing by the owner; the variable one additionally gives
    // each row its own height.
    c->delegate->ownerDraw = (cs.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    c->delegate->variable = (cs.style & CBS_OWNERDRAWVARIABLE) != 0;
    c->setItemDelegate(c->delegate);
    c->state.dropHeight = cs.cy;
    if (kind == CBS_SIMPLE) {
        auto* list = new QListView(c);
        // The list shows the combo box's own model, so insertions and removals made through the
        // combo box appear in it without copying.
        list->setModel(c->model());
        // The same delegate serves the permanent list, which keeps heights and owner drawing in
        // one place.
        list->setItemDelegate(c->delegate);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setFocusPolicy(Qt::NoFocus);  // the edit keeps the focus
        list->setVerticalScrollBarPolicy((cs.style & WS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
        c->simpleList = list;
        // The list follows the selection; a click in it is the user's choice.
        QObject::connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), list, [c, list](int i) {
            // With no selection i is -1, which makes an invalid index and so clears the list's
            // current entry.
            list->setCurrentIndex(c->model()->index(i, 0));
            c->LayOutSimple();
        });
        // A click in this separate list does not raise the combo box's activated signal. The
        // handler therefore moves the combo box's index itself and then reports the choice through
        // ComboUserChose.
        QObject::connect(list, &QListView::clicked, c, [h, c](const QModelIndex& at) {
            if (!at.isValid()) return;
            const int row = at.row();
            c->state.setting++;
            c->setCurrentIndex(row);
            c->state.setting--;
            ComboUserChose(h, row);
        });
    }
    // The combo box is both the outer and the client widget of its window, unlike a list box,
    // whose client is the viewport.
    rec.outer = c;
    rec.client = c;
    rec.painted = false;
    InstallControlInput(h, c);
    // An editable combo box has a second widget that takes input, its line edit. It is hooked to
    // the same window handle.
    if (QLineEdit* e = c->lineEdit()) {
        InstallControlInput(h, e, true);
        // Leaving the edit keeps its text as typed: no entry that matches it but for case is
        // chosen in its place.
        QObject::disconnect(e, SIGNAL(editingFinished()), c, SLOT(_q_editingFinished()));
        // textEdited is raised by the user's editing but not when the program sets the text, so
        // WM_SETTEXT and CB_SETCURSEL cause no edit notifications. CBN_EDITCHANGE follows
        // CBN_EDITUPDATE only if the window has survived the first handler.
        QObject::connect(e, &QLineEdit::textEdited, e, [h] {
            WindowEventScope scope;
            NotifyCommand(h, CBN_EDITUPDATE);
            if (Record(h)) NotifyCommand(h, CBN_EDITCHANGE);
        });
    }
    // The user's choice by the mouse, the keyboard or the wheel.
    QObject::connect(c, QOverload<int>::of(&QComboBox::activated), c, [h](int i) { ComboUserChose(h, i); });
}

// The selection field's height: its entry and its frame.
int FieldHeight(WindowRecord* r) {
    ComboWidget* c = ComboOf(r);
    // A height set by the owner or by the program counts without its frame, so 6 pixels are added:
    // 20 gives a field of 26. CB_GETITEMHEIGHT takes the same 6 off again.
    if (c && c->state.fieldHeight > 0) return c->state.fieldHeight + 6;
    // Without such a height the field must hold both what Qt asks for and a line of the window's
    // font with 8 pixels to spare.
    return std::max(c ? c->sizeHint().height() : 0, FontLineHeight(r->font) + 8);
}

// The window's height: a simple combo box keeps the height it was given, its list always shown;
// the others are as high as their selection field.
int WindowHeight(WindowRecord* r) {
    ComboWidget* c = ComboOf(r);
    if (c && c->simpleList) {
        // Besides giving the result this stores the edit's height, which LayOutSimple and
        // paintEvent read. A change of font or field height must therefore call WindowHeight
        // before LayOutSimple.
        c->simpleField = FieldHeight(r);
        return std::max(c->state.dropHeight, c->simpleField);
    }
    return FieldHeight(r);
}

// Answers the combo box messages from the widget's state. Changes made here are the program's and
// go through ComboSelect or ComboInsert, which send no selection notifications.
LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    ComboWidget* c = ComboOf(r);
    // A record whose widget is gone or of another kind still gets the default handling; with no
    // record the answer is 0.
    if (!r || !c) return r ? ::DefWindowProc(hwnd, msg, wp, lp) : 0;
    // Decides how lParam is read below: as a pointer to text, or as the entry's value.
    const bool strings = HasStrings(r, CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE, CBS_HASSTRINGS);
    auto count = [c] { return c->count(); };
    auto textAt = [c](int i) { return ComboText(c, i); };
    switch (msg) {
        case WM_CREATE: {
            // The font comes first, because the heights computed next are derived from it.
            ApplyFont(r->outer, nullptr);
            c->delegate->itemHeight = FontLineHeight(r->font) + 2;
            // Owner-drawn: the selection field, then the entries, are measured once, here.
            if (c->delegate->ownerDraw) {
                // Item -1 stands for the selection field. The result is kept at 1 or more, since 0
                // would mean that no height has been set. Entries of variable height are not
                // measured here but one by one as they are inserted.
                c->state.fieldHeight =
                    std::max(1, OwnerMeasure(hwnd, ODT_COMBOBOX, -1, 0, c->delegate->itemHeight));
                if (!c->delegate->variable)
                    c->delegate->itemHeight =
                        std::max(1, OwnerMeasure(hwnd, ODT_COMBOBOX, 0, 0, c->delegate->itemHeight));
            }
            // The window is as high as the selection field; the rest of the height is the list's.
            QRect g = r->outer->geometry();
            // The height given at creation has to be saved before the window is shrunk, and before
            // WindowHeight, which reads it for a simple combo box. Created 120 high with a field
            // of 26, a drop-down keeps 120 for its list and becomes 26 high.
            c->state.dropHeight = g.height();
            r->outer->setGeometry(g.x(), g.y(), g.width(), WindowHeight(r));
            c->LayOutSimple();
            return 0;
        }
        case WM_SETFONT: {
            LRESULT res = ControlDefProc(hwnd, msg, wp, lp);
            // The default handling can run other code, so the record and the widget are looked up
            // again instead of reusing the earlier pointers.
            if ((r = Record(hwnd)) && (c = ComboOf(r))) {
                // Owner-drawn entries keep the heights their owner gave.
                if (!c->delegate->ownerDraw) {
                    c->delegate->itemHeight = FontLineHeight(r->font) + 2;
                    // Back to a field height derived from the font. A height set earlier with
                    // CB_SETITEMHEIGHT is dropped by this.
                    c->state.fieldHeight = 0;
                }
                QRect g = r->outer->geometry();
                r->outer->setGeometry(g.x(), g.y(), g.width(), WindowHeight(r));
                c->LayOutSimple();
            }
            return res;
        }
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
            if (pos && !(pos->flags & SWP_NOSIZE)) {
                // A new size is split as at creation: the requested height is remembered and the
                // window gets the one it may have. A drop-down with a field of 26 asked to be 150
                // high remembers 150 and is told 26. The order matters, as WindowHeight uses the
                // remembered value for a simple combo box.
                c->state.dropHeight = pos->cy;
                pos->cy = WindowHeight(r);
            }
            return 0;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTCHARS | DLGC_WANTARROWS | (c->isEditable() ? DLGC_HASSETSEL : 0);
        case WM_SETFOCUS:
            NotifyCommand(hwnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyCommand(hwnd, CBN_KILLFOCUS);
            return 0;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            // An editable combo box answers with the text in its edit, which need not match an
            // entry. A drop-down list answers with its selected entry, or with nothing.
            std::string t = c->isEditable() ? c->currentText().toStdString()
                                            : (c->currentIndex() >= 0 ? ComboText(c, c->currentIndex()) : "");
            return msg == WM_GETTEXT ? CopyText(t, wp, lp) : static_cast<LRESULT>(t.size());
        }
        case WM_SETTEXT: {
            // The text is copied before the default handling runs, and a null pointer counts as
            // empty text.
            const std::string t = lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            ::DefWindowProc(hwnd, msg, wp, lp);
            if (c->isEditable()) {
                c->state.setting++;
                c->setEditText(QString::fromStdString(t));
                c->state.setting--;
                return TRUE;
            }
            // A drop-down list has no text of its own, so setting it means selecting the entry
            // that equals it, ignoring case. Without such an entry the selection stays and CB_ERR
            // is returned.
            const int i = FindEntry(-1, t, true, count, textAt);
            if (i < 0) return CB_ERR;
            ComboSelect(c, i);
            return TRUE;
        }
        case CB_ADDSTRING: {
            // Without strings the entry gets empty text, and lParam is stored as its item data
            // instead.
            const std::string t = strings && lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            // Sorting needs text to compare, so entries without strings are appended even with
            // CBS_SORT.
            const int at = (r->style & CBS_SORT) && strings ? SortedPosition(t, count, textAt) : -1;
            return ComboInsert(r, at, t, strings ? 0 : static_cast<ULONG_PTR>(lp));
        }
        case CB_INSERTSTRING: {
            const std::string t = strings && lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            // An index of -1 passes this test and appends. The sort style plays no part: the
            // caller decides the position.
            if (static_cast<int>(wp) > c->count()) return CB_ERR;
            return ComboInsert(r, static_cast<int>(wp), t, strings ? 0 : static_cast<ULONG_PTR>(lp));
        }
        case CB_DELETESTRING: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= c->count()) return CB_ERR;
            c->state.setting++;
            // The selection is noted before the removal, because Qt picks a new current entry when
            // the selected one goes.
            const int sel = c->state.lastIndex;
            c->removeItem(i);
            c->delegate->Removed(i);
            // Deleting the selected entry leaves nothing selected, and deleting an earlier one
            // moves the index down. With 3 selected, deleting 3 gives -1, deleting 1 gives 2 and
            // deleting 5 leaves 3.
            c->setCurrentIndex(sel == i ? -1 : sel > i ? sel - 1 : sel);
            c->state.setting--;
            c->state.lastIndex = c->currentIndex();
            return c->count();
        }
        case CB_RESETCONTENT:
            c->state.setting++;
            c->clear();
            // Emptied together with the entries, since Removed is not called for the single rows.
            c->delegate->heights.clear();
            if (c->isEditable()) c->setEditText(QString());
            c->state.setting--;
            c->state.lastIndex = -1;
            return CB_OKAY;
        case CB_GETCOUNT:
            return c->count();
        case CB_GETCURSEL:
            return c->currentIndex();
        case CB_SETCURSEL: {
            const int i = static_cast<int>(wp);
            if (i < -1 || i >= c->count()) {
                ComboSelect(c, -1);
                return CB_ERR;
            }
            ComboSelect(c, i);
            // Asking for -1 is a valid way to clear the selection, yet it is answered with CB_ERR
            // like an invalid index.
            return i < 0 ? CB_ERR : i;
        }
        case CB_GETLBTEXT: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= c->count() || !lp) return CB_ERR;
            if (!strings) {
                *reinterpret_cast<ULONG_PTR*>(lp) = c->itemData(i, kDataRole).value<quintptr>();
                return sizeof(ULONG_PTR);
            }
            const std::string t = ComboText(c, i);
            // No buffer size comes with the message. The caller must provide the length from
            // CB_GETLBTEXTLEN plus one byte for the terminator.
            std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
            return static_cast<LRESULT>(t.size());
        }
        case CB_GETLBTEXTLEN: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= c->count()) return CB_ERR;
            return strings ? static_cast<LRESULT>(ComboText(c, i).size()) : sizeof(ULONG_PTR);
        }
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
        case CB_SELECTSTRING: {
            const std::string t = lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            // wParam is the entry to search after, -1 for a search from the top. CB_SELECTSTRING
            // matches by prefix like CB_FINDSTRING, and it leaves the selection alone when nothing
            // matches.
            const int i = FindEntry(static_cast<int>(wp), t, msg == CB_FINDSTRINGEXACT, count, textAt);
            if (msg == CB_SELECTSTRING && i >= 0) ComboSelect(c, i);
            return i < 0 ? CB_ERR : i;
        }
        case CB_GETITEMDATA: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= c->count()) return CB_ERR;
            return static_cast<LRESULT>(c->itemData(i, kDataRole).value<quintptr>());
        }
        case CB_SETITEMDATA: {
            const int i = static_cast<int>(wp);
            if (i < 0 || i >= c->count()) return CB_ERR;
            c->setItemData(i, QVariant::fromValue(static_cast<quintptr>(lp)), kDataRole);
            return TRUE;
        }
        case CB_SHOWDROPDOWN:
            // The calls reach the overrides of ComboWidget, so CBN_DROPDOWN and CBN_CLOSEUP are
            // sent here as for the user.
            if (wp)
                c->showPopup();
            else
                c->hidePopup();
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return c->view()->isVisible();
        case CB_LIMITTEXT:
            c->state.limit = static_cast<int>(wp);
            // A limit of zero means practically no limit, and the largest length used here is set
            // instead.
            if (QLineEdit* e = c->lineEdit()) e->setMaxLength(wp ? static_cast<int>(wp) : 0x7FFFFFFE);
            return TRUE;
        case CB_GETEDITSEL: {
            QLineEdit* e = c->lineEdit();
            int s = 0, en = 0;
            if (e) {
                s = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
                // The end is worked out in characters, so this has to happen before the start is
                // converted to a byte position. Without a selection both ends are the cursor.
                en = e->hasSelectedText() ? s + static_cast<int>(e->selectedText().size()) : s;
                s = CharToBytePos(e->text(), s);
                en = CharToBytePos(e->text(), en);
            }
            if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(s);
            if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(en);
            // The result has 16 bits for each end; the pointers, when given, receive the full
            // values.
            return MAKELRESULT(s, en);
        }
        case CB_SETEDITSEL: {
            QLineEdit* e = c->lineEdit();
            if (!e) return CB_ERR;
            // The halves are read as signed 16-bit numbers, so 0xFFFF becomes -1. A start of -1
            // removes the selection and an end of -1 reaches to the end of the text: 0 and -1
            // select everything.
            const int s = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lp)));
            const int en = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lp)));
            if (s < 0) {
                e->deselect();
            } else {
                const int a = ByteToCharPos(e->text(), s);
                const int b = en < 0 ? static_cast<int>(e->text().size()) : ByteToCharPos(e->text(), en);
                e->setSelection(a, b - a);
            }
            return TRUE;
        }
        case CB_GETITEMHEIGHT:
            return static_cast<int>(wp) == -1 ? FieldHeight(r) - 6
                                              : c->delegate->HeightOf(static_cast<int>(wp));
        case CB_SETITEMHEIGHT:
            if (static_cast<int>(wp) == -1) {
                // Kept at 1 or more because 0 stands for "not set" in FieldHeight. The window is
                // then fitted to the new field.
                c->state.fieldHeight = std::max(1, static_cast<int>(lp));
                QRect g = r->outer->geometry();
                r->outer->setGeometry(g.x(), g.y(), g.width(), WindowHeight(r));
                c->LayOutSimple();
            } else {
                c->delegate->SetHeight(static_cast<int>(wp), static_cast<int>(lp));
            }
            return 0;
        case CB_GETDROPPEDCONTROLRECT:
            if (lp) {
                RECT rc;
                ::GetWindowRect(hwnd, &rc);
                // The rectangle covers the field and the list as if it were open: a window 26 high
                // with a remembered height of 120 is reported as 120 high from its top.
                rc.bottom = rc.top + std::max(c->state.dropHeight, static_cast<int>(rc.bottom - rc.top));
                *reinterpret_cast<RECT*>(lp) = rc;
            }
            return TRUE;
        case CB_SETDROPPEDWIDTH:
            c->view()->setMinimumWidth(static_cast<int>(wp));
            return static_cast<LRESULT>(wp);
        case CB_GETDROPPEDWIDTH:
            // The list is never reported narrower than the control itself, whatever width was
            // asked for.
            return std::max(c->view()->minimumWidth(), r->outer->width());
        case CB_GETTOPINDEX:
            return 0;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

// ---------------------------------------------------------------- list boxes

struct ListState {
    // Kept for LB_SETANCHORINDEX and LB_GETANCHORINDEX and set by ListSelectAsUser. Qt's own
    // extended selection does not consult it.
    int anchor = -1;
    // Above zero while the program changes the list. The handlers for selection and scrolling then
    // return at once, so only the user's actions are reported. It is a counter so that such
    // changes may nest.
    int setting = 0;
    int extent = 0;
};

// A QListWidget that paints its background in the colour the parent chooses. The notifications
// come from the signal handlers connected in BuildList, not from overrides.
class ListWidget : public QListWidget {
public:
    ListWidget(HWND hwnd, QWidget* parent) : QListWidget(parent), hwnd_(hwnd) {}
    ListState state;
    EntryDelegate* delegate = nullptr;
    // Opens the protected viewportEvent to the input hook that BuildList installs on the viewport.
    void ViewportEvent(QEvent* e) { viewportEvent(e); }

protected:
    // The background below the entries in the parent's colour (WM_CTLCOLORLISTBOX).
    bool viewportEvent(QEvent* e) override {
        if (e->type() == QEvent::Paint && isEnabled()) {
            COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
            const QColor back = ParentBackground(hwnd_, WM_CTLCOLORLISTBOX, COLOR_WINDOW, text);
            if (back.isValid()) {
                // This painter lives in a block of its own and ends before the base class runs,
                // because only one painter may be active on the viewport at a time. The entries
                // are then painted over the background.
                QPainter p(viewport());
                p.fillRect(static_cast<QPaintEvent*>(e)->rect(), back);
            }
        }
        return QListWidget::viewportEvent(e);
    }

private:
    HWND hwnd_;
};

// Null for a null record or another kind of control, and used like ComboOf to find out whether the
// list box has survived a notification.
ListWidget* ListOf(WindowRecord* r) { return r ? dynamic_cast<ListWidget*>(r->outer.data()) : nullptr; }

// Separates the messages that make sense for one selected entry, such as LB_SETCURSEL, from those
// for several, such as LB_SETSEL.
bool IsMulti(const WindowRecord* r) { return (r->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// The view keeps the positions it has computed. Heights and extent change inside the delegate,
// where the view does not notice, so the layout has to be redone explicitly.
void Relayout(ListWidget* l) {
    l->doItemsLayout();
    l->viewport()->update();
}

// Follows the same index rule as ComboInsert: below 0 or above the count means append. The item
// belongs to the list widget once it is inserted.
int ListInsert(WindowRecord* r, int index, const std::string& text, ULONG_PTR data) {
    ListWidget* l = ListOf(r);
    const int n = l->count();
    if (index < 0 || index > n) index = n;
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    item->setData(kDataRole, QVariant::fromValue(static_cast<quintptr>(data)));
    // Held above zero so that a selection or scroll signal raised by the insertion is not reported
    // as the user's doing.
    l->state.setting++;
    l->insertItem(index, item);
    l->state.setting--;
    l->delegate->Inserted(index, data);
    return index;
}

void BuildList(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    const HWND h = rec.Handle();
    auto* l = new ListWidget(h, parent ? parent->client.data() : nullptr);
    const DWORD style = static_cast<DWORD>(cs.style);
    // The order settles combined styles: LBS_NOSEL wins over the others, and LBS_EXTENDEDSEL over
    // LBS_MULTIPLESEL.
    if (style & LBS_NOSEL)
        l->setSelectionMode(QAbstractItemView::NoSelection);
    else if (style & LBS_EXTENDEDSEL)
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    else if (style & LBS_MULTIPLESEL)
        l->setSelectionMode(QAbstractItemView::MultiSelection);
    else
        l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setVerticalScrollBarPolicy(
        (style & WS_VSCROLL) ? ((style & LBS_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded)
                             : Qt::ScrollBarAlwaysOff);
    l->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    l->setFrameShape((cs.dwExStyle & WS_EX_CLIENTEDGE) || (style & WS_BORDER) ? QFrame::StyledPanel
                                                                              : QFrame::NoFrame);
    // With uniform sizes the view may measure one entry and use the result for the rest. That
    // would give wrong positions where each row has a height of its own.
    l->setUniformItemSizes(!(style & LBS_OWNERDRAWVARIABLE));
    l->setSpacing(0);
    // Makes the vertical bar's value the index of the top entry. WM_VSCROLL, the scroll handler
    // below and ListScrollAsUser depend on it.
    l->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    l->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    l->delegate = new EntryDelegate(h, ODT_LISTBOX, l);
    l->delegate->ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    l->delegate->variable = (style & LBS_OWNERDRAWVARIABLE) != 0;
    l->setItemDelegate(l->delegate);
    rec.outer = l;
    // The client area is the viewport, so client coordinates leave out the frame and the scroll
    // bars.
    rec.client = l->viewport();
    l->viewport()->setFocusProxy(l);
    rec.painted = false;
    InstallControlInput(h, l, false);
    // The mouse and paint events of a scroll area arrive at its viewport, so this second widget is
    // hooked for the same window and its events are passed on through ViewportEvent.
    InstallControlInput(h, l->viewport(), true, [l](QEvent* e) { l->ViewportEvent(e); });
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [h, l] {
        // Changes by the program are dropped here. The user's are reported only if the list has
        // LBS_NOTIFY.
        if (l->state.setting) return;
        WindowRecord* r = Record(h);
        if (!r || !(r->style & LBS_NOTIFY)) return;
        WindowEventScope scope;
        NotifyCommand(h, LBN_SELCHANGE);
    });
    // The user's scrolling reaches the list's window as WM_VSCROLL (the new top entry), so that a
    // subclass sees it; the list's own scrolling by the program does not.
    QObject::connect(l->verticalScrollBar(), &QScrollBar::valueChanged, l, [h, l](int value) {
        // ListProc handles the message under its Guard, so the setValue there cannot come back
        // here and send another.
        if (l->state.setting || !Record(h)) return;
        WindowEventScope scope;
        ::SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(std::max(0, value))), 0);
    });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [h](QListWidgetItem*) {
        WindowRecord* r = Record(h);
        if (!r || !(r->style & LBS_NOTIFY)) return;
        WindowEventScope scope;
        NotifyCommand(h, LBN_DBLCLK);
    });
}

void SetRowSelected(ListWidget* l, int i, bool on) {
    // A row that does not exist gives a null item and is ignored, so callers may pass unchecked
    // rows.
    if (QListWidgetItem* it = l->item(i)) it->setSelected(on);
}

// Answers the list box messages. Those that change the selection or the scroll position hold a
// Guard, so the program's changes raise no LBN_SELCHANGE and no further WM_VSCROLL.
LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    ListWidget* l = ListOf(r);
    if (!r || !l) return r ? ::DefWindowProc(hwnd, msg, wp, lp) : 0;
    const bool strings = HasStrings(r, LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE, LBS_HASSTRINGS);
    auto count = [l] { return l->count(); };
    auto textAt = [l](int i) { return l->item(i)->text().toStdString(); };
    // The count on entry, which valid uses too. After entries have been removed it is out of date,
    // and l->count() has to be asked again.
    const int n = l->count();
    // wParam is the entry's index for most messages, but LB_GETSELITEMS passes the capacity of its
    // buffer here, and LB_SETSEL has its index in lParam.
    const int idx = static_cast<int>(wp);
    auto valid = [n](int i) { return i >= 0 && i < n; };
    // Raises the counter for the lifetime of a block, so an early return cannot leave
    // notifications switched off.
    struct Guard {
        ListState& s;
        explicit Guard(ListState& st) : s(st) { ++s.setting; }
        ~Guard() { --s.setting; }
    };
    switch (msg) {
        case WM_CREATE:
            ApplyFont(r->outer, nullptr);
            // For owner-drawn entries this is only the height proposed to the owner.
            l->delegate->itemHeight = FontLineHeight(r->font);
            // Entries of one owner-drawn height are measured once, here.
            if (l->delegate->ownerDraw && !l->delegate->variable)
                l->delegate->itemHeight =
                    std::max(1, OwnerMeasure(hwnd, ODT_LISTBOX, 0, 0, l->delegate->itemHeight));
            return 0;
        case WM_SETFONT: {
            LRESULT res = ControlDefProc(hwnd, msg, wp, lp);
            if ((r = Record(hwnd)) && (l = ListOf(r))) {
                // Owner-drawn entries keep the height their owner gave.
                if (!l->delegate->ownerDraw) l->delegate->itemHeight = FontLineHeight(r->font);
                Relayout(l);
            }
            return res;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            NotifyCommand(hwnd, LBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            NotifyCommand(hwnd, LBN_KILLFOCUS);
            return 0;
        case LB_ADDSTRING: {
            const std::string t = strings && lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            // As in a combo box, only entries with strings can be sorted in; -1 appends the rest.
            const int at = (r->style & LBS_SORT) && strings ? SortedPosition(t, count, textAt) : -1;
            return ListInsert(r, at, t, strings ? 0 : static_cast<ULONG_PTR>(lp));
        }
        case LB_INSERTSTRING: {
            const std::string t = strings && lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            if (idx > n) return LB_ERR;
            return ListInsert(r, idx, t, strings ? 0 : static_cast<ULONG_PTR>(lp));
        }
        case LB_DELETESTRING: {
            if (!valid(idx)) return LB_ERR;
            // Removing a selected entry changes the selection, which must not be reported as the
            // user's choice.
            Guard g(l->state);
            // takeItem hands the item's ownership to the caller, so it has to be deleted here.
            delete l->takeItem(idx);
            l->delegate->Removed(idx);
            return l->count();
        }
        case LB_RESETCONTENT: {
            Guard g(l->state);
            l->clear();
            l->delegate->heights.clear();
            l->state.anchor = -1;
            return 0;
        }
        case LB_GETCOUNT:
            return n;
        case LB_GETCURSEL:
            // With multiple selection the answer is the row with the caret, selected or not. The
            // single-selection scan below looks at the selected state instead, because
            // LB_SETCARETINDEX can move the current row without selecting it.
            if (IsMulti(r)) return l->currentRow();
            for (int i = 0; i < n; ++i)
                if (l->item(i)->isSelected()) return i;
            return LB_ERR;
        case LB_SETCURSEL: {
            if (IsMulti(r)) return LB_ERR;
            Guard g(l->state);
            // The old selection goes even if the new index is invalid, so -1 serves to clear the
            // list. That case too returns LB_ERR.
            l->clearSelection();
            if (!valid(idx)) {
                l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
                return idx == -1 ? LB_ERR : LB_ERR;
            }
            l->setCurrentRow(idx, QItemSelectionModel::ClearAndSelect);
            l->scrollToItem(l->item(idx));
            return idx;
        }
        case LB_GETSEL:
            if (!valid(idx)) return LB_ERR;
            return l->item(idx)->isSelected() ? 1 : 0;
        case LB_SETSEL: {
            if (!IsMulti(r)) return LB_ERR;
            // Here the index is in lParam and the state in wParam. Index -1 applies the state to
            // the whole list.
            const int i = static_cast<int>(lp);
            Guard g(l->state);
            if (i == -1) {
                for (int k = 0; k < n; ++k) SetRowSelected(l, k, wp != 0);
                return 0;
            }
            if (!valid(i)) return LB_ERR;
            SetRowSelected(l, i, wp != 0);
            return 0;
        }
        case LB_GETSELCOUNT: {
            if (!IsMulti(r)) return LB_ERR;
            int k = 0;
            for (int i = 0; i < n; ++i) k += l->item(i)->isSelected();
            return k;
        }
        case LB_GETSELITEMS: {
            if (!IsMulti(r)) return LB_ERR;
            auto* out = reinterpret_cast<LPINT>(lp);
            int k = 0;
            // wParam limits how many indices are written. With rows 1, 4 and 6 selected and room
            // for two, 1 and 4 are stored and 2 is returned.
            for (int i = 0; i < n && k < idx; ++i)
                if (l->item(i)->isSelected()) {
                    if (out) out[k] = i;
                    ++k;
                }
            return k;
        }
        case LB_SELITEMRANGE:
        case LB_SELITEMRANGEEX: {
            if (!IsMulti(r)) return LB_ERR;
            int first, last;
            bool on = true;
            // The two messages pack the range differently. The plain one has both ends in the
            // 16-bit halves of lParam and the state in wParam. The extended one has full-sized
            // ends in wParam and lParam, and reversed ends mean deselect: 5 and 2 deselect rows 2
            // to 5.
            if (msg == LB_SELITEMRANGE) {
                on = wp != 0;
                first = LOWORD(static_cast<DWORD>(lp));
                last = HIWORD(static_cast<DWORD>(lp));
            } else {
                first = static_cast<int>(wp);
                last = static_cast<int>(lp);
                if (first > last) {
                    std::swap(first, last);
                    on = false;
                }
            }
            Guard g(l->state);
            // The range is cut to the existing rows, so ends beyond the list do no harm.
            for (int i = std::max(0, first); i <= std::min(last, n - 1); ++i) SetRowSelected(l, i, on);
            return 0;
        }
        case LB_GETTEXT: {
            if (!valid(idx) || !lp) return LB_ERR;
            if (!strings) {
                *reinterpret_cast<ULONG_PTR*>(lp) = l->item(idx)->data(kDataRole).value<quintptr>();
                return sizeof(ULONG_PTR);
            }
            const std::string t = textAt(idx);
            // As with CB_GETLBTEXT, the caller's buffer must hold the reported length plus the
            // terminator.
            std::memcpy(reinterpret_cast<char*>(lp), t.c_str(), t.size() + 1);
            return static_cast<LRESULT>(t.size());
        }
        case LB_GETTEXTLEN:
            if (!valid(idx)) return LB_ERR;
            return strings ? static_cast<LRESULT>(textAt(idx).size()) : sizeof(ULONG_PTR);
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
            const std::string t = lp ? reinterpret_cast<LPCTSTR>(lp) : "";
            const int i = FindEntry(idx, t, msg == LB_FINDSTRINGEXACT, count, textAt);
            if (i < 0) return LB_ERR;
            // Selecting by text works for single selection only. It goes through LB_SETCURSEL,
            // which also scrolls the entry into view.
            if (msg == LB_SELECTSTRING) {
                if (IsMulti(r)) return LB_ERR;
                ::SendMessage(hwnd, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            }
            return i;
        }
        case LB_GETITEMDATA:
            if (!valid(idx)) return LB_ERR;
            return static_cast<LRESULT>(l->item(idx)->data(kDataRole).value<quintptr>());
        case LB_SETITEMDATA:
            if (!valid(idx)) return LB_ERR;
            l->item(idx)->setData(kDataRole, QVariant::fromValue(static_cast<quintptr>(lp)));
            return TRUE;
        case LB_GETTOPINDEX: {
            // The top entry is the one found just inside the viewport's corner. An empty list
            // answers 0.
            const QModelIndex top = l->indexAt(QPoint(1, 1));
            return top.isValid() ? top.row() : 0;
        }
        case LB_SETTOPINDEX: {
            if (!valid(idx)) return LB_ERR;
            Guard g(l->state);
            l->scrollToItem(l->item(idx), QAbstractItemView::PositionAtTop);
            return 0;
        }
        case WM_VSCROLL: {
            // Entries scroll one at a time: the scroll bar's value is the top entry.
            QScrollBar* bar = l->verticalScrollBar();
            const int top = bar->value();
            const int page = std::max(1, bar->pageStep());
            int target = top;
            // A false result means there is nothing to scroll to. Otherwise target holds the new
            // top entry, with a line being one entry and a page the bar's page step.
            if (!ly::ScrollCodeTarget(LOWORD(static_cast<DWORD>(wp)), HIWORD(static_cast<DWORD>(wp)), top,
                                      bar->minimum(), bar->maximum(), 1, page, &target))
                return 0;
            // Without this the bar's valueChanged handler would send WM_VSCROLL again for the same
            // movement.
            Guard g(l->state);
            bar->setValue(target);
            return 0;
        }
        case LB_GETCARETINDEX:
            return l->currentRow() < 0 ? 0 : l->currentRow();
        case LB_SETCARETINDEX: {
            if (!valid(idx)) return LB_ERR;
            Guard g(l->state);
            // NoUpdate moves the caret and leaves the selected entries as they are.
            l->setCurrentRow(idx, QItemSelectionModel::NoUpdate);
            return 0;
        }
        case LB_GETANCHORINDEX:
            return l->state.anchor;
        case LB_SETANCHORINDEX:
            if (!valid(idx)) return LB_ERR;
            l->state.anchor = idx;
            return 0;
        case LB_GETITEMRECT: {
            // An empty list accepts index 0 and answers with the rectangle a first entry would
            // take, at the common height.
            if (!lp || (!valid(idx) && !(idx == 0 && n == 0))) return LB_ERR;
            // The RECT below excludes its right and bottom edges, while QRect::right() is the last
            // pixel inside. Hence left plus width: 0 and 100 give 100, where right() would give
            // 99.
            QRect q = n ? l->visualItemRect(l->item(idx))
                        : QRect(0, 0, l->viewport()->width(), l->delegate->itemHeight);
            *reinterpret_cast<RECT*>(lp) =
                RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
            return 1;
        }
        case LB_ITEMFROMPOINT: {
            const QPoint p(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
            const QModelIndex at = l->indexAt(p);
            // The high word tells whether the point was off the entries: 0 on an entry, 1 for the
            // nearest one returned below.
            if (at.isValid()) return MAKELRESULT(at.row(), 0);
            // Outside every entry: the nearest one.
            const int top = static_cast<int>(::SendMessage(hwnd, LB_GETTOPINDEX, 0, 0));
            int row = p.y() < 0 ? top : n - 1;
            // The row is estimated from the common height. With top entry 5, a height of 16 and y
            // = 40 it is 5 + 2 = 7, limited to the last row. In an empty list the limit is -1,
            // which the result raises to 0.
            if (l->delegate->itemHeight > 0 && p.y() >= 0)
                row = std::min(n - 1, top + p.y() / l->delegate->itemHeight);
            return MAKELRESULT(std::max(0, row), 1);
        }
        case LB_GETITEMHEIGHT:
            return l->delegate->HeightOf(idx);
        case LB_SETITEMHEIGHT:
            l->delegate->SetHeight(idx, static_cast<int>(LOWORD(static_cast<DWORD>(lp))));
            Relayout(l);
            return 0;
        case LB_GETHORIZONTALEXTENT:
            return l->state.extent;
        case LB_SETHORIZONTALEXTENT:
            // The value is kept twice: in the state to be reported back, and in the delegate,
            // where sizeHint turns it into a width.
            l->state.extent = static_cast<int>(wp);
            l->delegate->extent = static_cast<int>(wp);
            Relayout(l);
            return 0;
        case LB_SETTABSTOPS: {
            // Stops in dialog units: a quarter of the dialog font's average character width.
            const int avg = QFontMetrics(l->font()).averageCharWidth();
            auto& stops = l->delegate->tabStops;
            stops.clear();
            const auto* in = reinterpret_cast<const int*>(lp);
            if (wp == 0) {
                // No stops given means one default stop of 32 units, which paint repeats as an
                // interval. With an average character width of 6 that is 32 * 6 / 4 = 48 pixels.
                stops.push_back(32 * avg / 4);
            } else {
                // Converted to pixels once, here: with the same width of 6, a stop of 20 units
                // lies at 30. A null array leaves the list empty, and paint then uses its step of
                // eight characters.
                for (WPARAM i = 0; i < wp && in; ++i) stops.push_back(in[i] * avg / 4);
            }
            l->viewport()->update();
            return TRUE;
        }
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

}  // namespace

// Acts as if the user had typed or chosen TEXT, so notifications are sent, unlike with WM_SETTEXT.
// Returns false if the control is no combo box or a drop-down list has no matching entry.
bool ComboSetTextAsUser(HWND control, const std::string& text) {
    WindowRecord* r = Record(control);
    ComboWidget* c = ComboOf(r);
    if (!c) return false;
    if (!c->isEditable()) {
        // A drop-down list takes the first entry that begins with TEXT, ignoring case.
        const int i = FindEntry(
            -1, text, false, [c] { return c->count(); }, [c](int k) { return ComboText(c, k); });
        if (i < 0) return false;
        // Brings the widget back to the selection the program knows. lastIndex must keep the old
        // value until ComboUserChose compares it, or a real change would go unreported.
        ComboSelect(c, c->state.lastIndex);
        c->state.setting++;
        c->setCurrentIndex(i);
        c->state.setting--;
        ComboUserChose(control, i);
        return true;
    }
    c->state.setting++;
    c->setEditText(QString::fromStdString(text));
    c->state.setting--;
    WindowEventScope scope;
    // setEditText does not raise textEdited, so the two notifications of typing are sent by hand,
    // in the same order and with the same check in between.
    NotifyCommand(control, CBN_EDITUPDATE);
    if (Record(control)) NotifyCommand(control, CBN_EDITCHANGE);
    return true;
}

// Plays the user's choice of one entry, in a combo box or a list box. The index is checked before
// the focus moves, so a refused call changes nothing.
bool ListSelectAsUser(HWND control, int index) {
    WindowRecord* r = Record(control);
    if (ComboWidget* c = ComboOf(r)) {
        if (index < 0 || index >= c->count()) return false;
        ::SetFocus(control);
        WindowEventScope scope;
        const bool drops = !c->simpleList;  // a simple one's list is always there
        // The list is not really opened; the program is only told so. For a drop-down it sees
        // CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDOK and, if the entry is a new one, CBN_SELCHANGE.
        if (drops) NotifyCommand(control, CBN_DROPDOWN);
        // The handlers of the focus change and of CBN_DROPDOWN may have destroyed the control. The
        // call still counts as carried out.
        if (!(c = ComboOf(Record(control)))) return true;
        c->state.setting++;
        c->setCurrentIndex(index);
        c->state.setting--;
        if (drops) NotifyCommand(control, CBN_CLOSEUP);
        ComboUserChose(control, index);
        return true;
    }
    if (ListWidget* l = ListOf(r)) {
        if (index < 0 || index >= l->count()) return false;
        ::SetFocus(control);
        if (!(l = ListOf(Record(control)))) return true;
        // The signal handler is silenced during these steps, so they lead to the one LBN_SELCHANGE
        // sent at the end.
        l->state.setting++;
        // In a multiple-selection list a click toggles the entry and leaves the others. Otherwise
        // the entry becomes the only one selected.
        if (r->style & LBS_MULTIPLESEL)
            SetRowSelected(l, index, !l->item(index)->isSelected());
        else
            l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        // Moves the caret as well, without touching the selection just made.
        l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
        l->state.setting--;
        l->state.anchor = index;
        if (r->style & LBS_NOTIFY) {
            WindowEventScope scope;
            NotifyCommand(control, LBN_SELCHANGE);
        }
        return true;
    }
    return false;
}

// No counter is raised here, unlike in the WM_VSCROLL handling: the bar's change has to reach the
// window as the user's scrolling. If TOP is already the top entry, nothing changes and no message
// is sent.
bool ListScrollAsUser(HWND control, int top) {
    WindowRecord* r = Record(control);
    ListWidget* l = ListOf(r);
    if (!l || !::IsWindowEnabled(control)) return false;
    QScrollBar* bar = l->verticalScrollBar();
    if (top < bar->minimum() || top > bar->maximum()) return false;
    bar->setValue(top);
    return true;
}

// Replaces the whole selection with ITEMS, for multiple and extended selection only. Rows that do
// not exist are skipped by SetRowSelected, and the caret goes to the last one listed.
bool ListSelectItemsAsUser(HWND control, const std::vector<int>& items) {
    WindowRecord* r = Record(control);
    ListWidget* l = ListOf(r);
    if (!l || !IsMulti(r)) return false;
    ::SetFocus(control);
    if (!(l = ListOf(Record(control)))) return true;
    l->state.setting++;
    l->clearSelection();
    for (int i : items) SetRowSelected(l, i, true);
    if (!items.empty()) l->setCurrentRow(items.back(), QItemSelectionModel::NoUpdate);
    l->state.setting--;
    // One notification covers the whole change, and it is sent even if the selection ends up as it
    // was.
    if (r->style & LBS_NOTIFY) {
        WindowEventScope scope;
        NotifyCommand(control, LBN_SELCHANGE);
    }
    return true;
}

// Ties each class name to its message procedure, its widget builder and a factory for the matching
// wrapper object. The Create methods below ask for the same two names.
void RegisterListClasses() {
    RegisterControlClass("COMBOBOX", ComboProc, BuildCombo, [] { return new CComboBox; });
    RegisterControlClass("LISTBOX", ListProc, BuildList, [] { return new CListBox; });
}

}  // namespace ly

// ---------------------------------------------------------------- CComboBox, CListBox

IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)

namespace {
// The template accepts a number or a pointer as lParam, and the C-style cast turns either into an
// LPARAM. The wrapper methods below hold no state of their own: they go through the window
// procedure, so a subclass sees their messages too.
template <class T>
LRESULT Send(const CWnd* w, UINT msg, WPARAM wp = 0, T lp = 0) {
    return ::SendMessage(w->m_hWnd, msg, wp, (LPARAM)(lp));
}

// An item's text through its length and text messages; empty when the index is out of range.
CString ItemText(const CWnd* w, UINT lengthMsg, UINT textMsg, int index) {
    const auto n = static_cast<int>(Send(w, lengthMsg, static_cast<WPARAM>(index), 0));
    if (n < 0) return CString();
    // One byte more than the length, because the text message also writes the terminator. For
    // entries without strings the length is the size of a pointer-sized value, and the result
    // holds that value's raw bytes.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    Send(w, textMsg, static_cast<WPARAM>(index), buf.data());
    buf.resize(static_cast<size_t>(n));
    return CString(buf);
}
}  // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("COMBOBOX", nullptr, style, rect, parent, id);
}
int CComboBox::GetCount() const { return static_cast<int>(Send(this, CB_GETCOUNT, 0, 0)); }
int CComboBox::GetCurSel() const { return static_cast<int>(Send(this, CB_GETCURSEL, 0, 0)); }
// An index of -1 clears the selection and returns CB_ERR, so that result need not mean a failure.
int CComboBox::SetCurSel(int index) {
    return static_cast<int>(Send(this, CB_SETCURSEL, static_cast<WPARAM>(index), 0));
}
// For an owner-drawn combo box without CBS_HASSTRINGS the argument is not text but the entry's
// value, passed in the pointer.
int CComboBox::AddString(LPCTSTR text) { return static_cast<int>(Send(this, CB_ADDSTRING, 0, text)); }
int CComboBox::InsertString(int index, LPCTSTR text) {
    return static_cast<int>(Send(this, CB_INSERTSTRING, static_cast<WPARAM>(index), text));
}
int CComboBox::DeleteString(UINT index) { return static_cast<int>(Send(this, CB_DELETESTRING, index, 0)); }
void CComboBox::ResetContent() { Send(this, CB_RESETCONTENT, 0, 0); }
// The buffer must hold GetLBTextLen plus one byte. The overload with a CString sizes its own
// buffer.
int CComboBox::GetLBText(int index, LPTSTR buffer) const {
    return static_cast<int>(Send(this, CB_GETLBTEXT, static_cast<WPARAM>(index), buffer));
}
void CComboBox::GetLBText(int index, CString& text) const {
    text = ItemText(this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}
int CComboBox::GetLBTextLen(int index) const {
    return static_cast<int>(Send(this, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0));
}
// The search begins after startAfter and wraps round; -1 starts at the first entry.
int CComboBox::FindString(int startAfter, LPCTSTR text) const {
    return static_cast<int>(Send(this, CB_FINDSTRING, static_cast<WPARAM>(startAfter), text));
}
int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
    return static_cast<int>(Send(this, CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), text));
}
int CComboBox::SelectString(int startAfter, LPCTSTR text) {
    return static_cast<int>(Send(this, CB_SELECTSTRING, static_cast<WPARAM>(startAfter), text));
}
// An invalid index gives CB_ERR, which in this unsigned type is a value with every bit set. A
// stored value of -1 looks the same.
DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(Send(this, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(Send(this, CB_SETITEMDATA, static_cast<WPARAM>(index), data));
}
void* CComboBox::GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
int CComboBox::SetItemDataPtr(int index, void* data) {
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}
int CComboBox::GetItemHeight(int index) const {
    return static_cast<int>(Send(this, CB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0));
}
// Index -1 sets the height of the selection field, others that of the entries. Unless the heights
// are variable, one index changes them all.
int CComboBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(Send(this, CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
}
void CComboBox::ShowDropDown(BOOL show) { Send(this, CB_SHOWDROPDOWN, show, 0); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(Send(this, CB_GETDROPPEDSTATE, 0, 0)); }
BOOL CComboBox::LimitText(int max) {
    return static_cast<BOOL>(Send(this, CB_LIMITTEXT, static_cast<WPARAM>(max), 0));
}
// The start is in the low word and the end in the high word, both as byte positions.
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(Send(this, CB_GETEDITSEL, 0, 0)); }
// Both ends are cut to 16 bits. -1 travels as 0xFFFF and is read back as -1, so 0 and -1 still
// select the whole text.
BOOL CComboBox::SetEditSel(int start, int end) {
    return static_cast<BOOL>(
        Send(this, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(end))));
}
// The base version only raises a flag saying that no derived class took the request. An override
// that calls it raises the flag too.
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) { ly::t_reflectUnhandled = true; }
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) { ly::t_reflectUnhandled = true; }
// Owner-draw requests that come back to the control are turned into calls of the virtual DrawItem
// and MeasureItem, where a derived class does its work. Other messages go on to CWnd.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_DRAWITEM)
        return ly::ReflectOwnerDraw([&] { DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); }, result);
    if (message == WM_MEASUREITEM)
        return ly::ReflectOwnerDraw([&] { MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); },
                                    result);
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("LISTBOX", nullptr, style, rect, parent, id);
}
int CListBox::GetCount() const { return static_cast<int>(Send(this, LB_GETCOUNT, 0, 0)); }
int CListBox::GetCurSel() const { return static_cast<int>(Send(this, LB_GETCURSEL, 0, 0)); }
int CListBox::SetCurSel(int index) {
    return static_cast<int>(Send(this, LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}
int CListBox::GetSel(int index) const {
    return static_cast<int>(Send(this, LB_GETSEL, static_cast<WPARAM>(index), 0));
}
// The message has the arguments the other way round: the state goes into wParam and the index into
// lParam. Index -1 means the whole list.
int CListBox::SetSel(int index, BOOL select) {
    return static_cast<int>(Send(this, LB_SETSEL, select, index));
}
int CListBox::GetSelCount() const { return static_cast<int>(Send(this, LB_GETSELCOUNT, 0, 0)); }
// Writes at most max indices, in ascending order, and returns how many were written.
int CListBox::GetSelItems(int max, LPINT items) const {
    return static_cast<int>(Send(this, LB_GETSELITEMS, static_cast<WPARAM>(max), items));
}
// Both ends travel in 16 bits, so rows above 65535 cannot be named this way.
int CListBox::SelItemRange(BOOL select, int first, int last) {
    return static_cast<int>(
        Send(this, LB_SELITEMRANGE, select, MAKELPARAM(static_cast<WORD>(first), static_cast<WORD>(last))));
}
int CListBox::GetTopIndex() const { return static_cast<int>(Send(this, LB_GETTOPINDEX, 0, 0)); }
int CListBox::SetTopIndex(int index) {
    return static_cast<int>(Send(this, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0));
}
int CListBox::GetCaretIndex() const { return static_cast<int>(Send(this, LB_GETCARETINDEX, 0, 0)); }
int CListBox::SetCaretIndex(int index, BOOL scroll) {
    return static_cast<int>(Send(this, LB_SETCARETINDEX, static_cast<WPARAM>(index), scroll ? 0 : 1));
}
int CListBox::GetAnchorIndex() const { return static_cast<int>(Send(this, LB_GETANCHORINDEX, 0, 0)); }
void CListBox::SetAnchorIndex(int index) { Send(this, LB_SETANCHORINDEX, static_cast<WPARAM>(index), 0); }
int CListBox::AddString(LPCTSTR text) { return static_cast<int>(Send(this, LB_ADDSTRING, 0, text)); }
int CListBox::InsertString(int index, LPCTSTR text) {
    return static_cast<int>(Send(this, LB_INSERTSTRING, static_cast<WPARAM>(index), text));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(Send(this, LB_DELETESTRING, index, 0)); }
void CListBox::ResetContent() { Send(this, LB_RESETCONTENT, 0, 0); }
// The buffer needs GetTextLen plus one byte, as no size is passed along.
int CListBox::GetText(int index, LPTSTR buffer) const {
    return static_cast<int>(Send(this, LB_GETTEXT, static_cast<WPARAM>(index), buffer));
}
void CListBox::GetText(int index, CString& text) const {
    text = ItemText(this, LB_GETTEXTLEN, LB_GETTEXT, index);
}
int CListBox::GetTextLen(int index) const {
    return static_cast<int>(Send(this, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
}
int CListBox::FindString(int startAfter, LPCTSTR text) const {
    return static_cast<int>(Send(this, LB_FINDSTRING, static_cast<WPARAM>(startAfter), text));
}
int CListBox::FindStringExact(int startAfter, LPCTSTR text) const {
    return static_cast<int>(Send(this, LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), text));
}
int CListBox::SelectString(int startAfter, LPCTSTR text) {
    return static_cast<int>(Send(this, LB_SELECTSTRING, static_cast<WPARAM>(startAfter), text));
}
DWORD_PTR CListBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(Send(this, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(Send(this, LB_SETITEMDATA, static_cast<WPARAM>(index), data));
}
void* CListBox::GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
int CListBox::SetItemDataPtr(int index, void* data) {
    return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
}
int CListBox::GetItemRect(int index, LPRECT rect) const {
    return static_cast<int>(Send(this, LB_GETITEMRECT, static_cast<WPARAM>(index), rect));
}
int CListBox::GetItemHeight(int index) const {
    return static_cast<int>(Send(this, LB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0));
}
// The height travels in the low word of lParam, which is the part the window procedure reads.
int CListBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(Send(this, LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)));
}
int CListBox::GetHorizontalExtent() const {
    return static_cast<int>(Send(this, LB_GETHORIZONTALEXTENT, 0, 0));
}
void CListBox::SetHorizontalExtent(int extent) {
    Send(this, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0);
}
// The stops are in dialog units and in ascending order. A count of 0 asks for the default spacing
// and the array is then not read.
BOOL CListBox::SetTabStops(int count, LPINT stops) {
    return static_cast<BOOL>(Send(this, LB_SETTABSTOPS, static_cast<WPARAM>(count), stops));
}
// The coordinates are packed into 16 bits and read back as signed, so points above or left of the
// client area survive. OUTSIDE becomes true when the point was on no entry and the nearest one is
// returned.
UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const {
    const DWORD r = static_cast<DWORD>(
        Send(this, LB_ITEMFROMPOINT, 0, MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y))));
    outside = HIWORD(r);
    return LOWORD(r);
}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) { ly::t_reflectUnhandled = true; }
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) { ly::t_reflectUnhandled = true; }
// Works like its combo box counterpart: the structure in lParam is passed to the virtual method,
// and ReflectOwnerDraw supplies the return value.
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_DRAWITEM)
        return ly::ReflectOwnerDraw([&] { DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); }, result);
    if (message == WM_MEASUREITEM)
        return ly::ReflectOwnerDraw([&] { MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); },
                                    result);
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}
