// List views (report mode), tab controls, progress bars, trackbars and up-down controls; the
// users' actions of test scripts on every kind of control.
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QStyleOptionTabWidgetFrame>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/control_private.h"
#include "platform/input.h"

namespace ly {
namespace {

// Emulates Windows common controls on top of Qt widgets. A Build function creates the widget for a
// window record and connects its signals, and the matching Proc answers the control's messages by
// reading or changing that widget. User actions travel the other way, from Qt signals or the User
// functions at the end, as notifications to the parent window. A parent's handler may destroy the
// control, so windows are looked up again by handle after many of these calls. Counters called
// setting keep changes made by a message from being reported as the user's. This role keeps a
// row's lParam, in column 0.
constexpr int kDataRole = Qt::UserRole + 1;

// ---------------------------------------------------------------- list view

class ListViewDelegate : public QStyledItemDelegate {
public:
    ListViewDelegate(HWND hwnd, QTreeWidget* view) : QStyledItemDelegate(view), hwnd_(hwnd), view_(view) {}
    // Each row gets this height, whatever its cells would ask for. The 16 holds until WM_CREATE
    // replaces it with the font's line height plus 3, so a font with 15 pixel lines gives rows of
    // 18.
    int rowHeight = 16;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        return QSize(s.width(), rowHeight);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The record is looked up at each paint, so a changed style takes effect with the next
        // one. Without a record, or without LVS_OWNERDRAWFIXED, Qt paints the cell in the ordinary
        // way.
        WindowRecord* r = Record(hwnd_);
        if (!r || !(r->style & LVS_OWNERDRAWFIXED)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        if (index.column() != 0) return;  // the whole row is drawn with the first column
        QRect row = option.rect;
        // The first cell's rectangle is widened to the right edge of the viewport. QRect's right
        // edge is inclusive, hence the -1: in a viewport 300 pixels wide the row ends at pixel
        // 299.
        row.setRight(view_->viewport()->width() - 1);
        // The owner's drawing goes into an image of the row's size, which is then copied to the
        // row's place. White remains wherever the owner draws nothing.
        QImage image(row.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        UINT state = 0;
        if (option.state & QStyle::State_Selected) state |= ODS_SELECTED;
        if (option.state & QStyle::State_HasFocus) state |= ODS_FOCUS;
        OwnerDraw(hwnd_, 102 /* ODT_LISTVIEW */, index.row(), ODA_DRAWENTIRE, state,
                  static_cast<ULONG_PTR>(index.data(kDataRole).value<quintptr>()), image);
        p->drawImage(row.topLeft(), image);
    }

private:
    HWND hwnd_;
    QTreeWidget* view_;
};

struct ListViewState {
    // Keyed by the address of the row, so an entry has to go when its row is deleted; otherwise a
    // later row at the same address would inherit the old state. A row without an entry counts as
    // neither selected nor focused.
    std::map<QTreeWidgetItem*, UINT> states;  // last reported LVIS_ state
    DWORD exStyle = 0;
    // Above zero while a message handler changes rows itself; ReportStates then does nothing. It
    // is a counter and not a flag, so nested changes can't switch the reports back on too early.
    int setting = 0;
};

class ListViewWidget : public QTreeWidget {
public:
    ListViewWidget(HWND hwnd, QWidget* parent) : QTreeWidget(parent), hwnd_(hwnd) {}
    ListViewState state;
    ListViewDelegate* delegate = nullptr;
    // viewportEvent is protected in Qt. This opens it to the callback that BuildListView hands to
    // InstallControlInput for the viewport.
    void ViewportEvent(QEvent* e) { viewportEvent(e); }

private:
    HWND hwnd_;
};

// Gives null for a missing record, for a widget that is gone and for any other kind of control.
// Callers therefore use it both to test the kind of a window and to see whether the list view
// still exists.
ListViewWidget* ListViewOf(WindowRecord* r) {
    return r ? dynamic_cast<ListViewWidget*>(r->outer.data()) : nullptr;
}

// Builds the state from Qt's selection and current item, so there is no second copy that could
// disagree. Only the selected and focused bits are ever set here.
UINT StateNow(ListViewWidget* v, QTreeWidgetItem* it) {
    UINT s = 0;
    if (it->isSelected()) s |= LVIS_SELECTED;
    if (v->currentItem() == it) s |= LVIS_FOCUSED;
    return s;
}

// Reports each row whose selected or focused state changed (LVN_ITEMCHANGED).
void ReportStates(HWND hwnd) {
    ListViewWidget* v = ListViewOf(Record(hwnd));
    // During a silent change nothing is compared or recorded. The handler that raised the counter
    // has to bring the recorded states up to date itself if the change should stay unreported.
    if (!v || v->state.setting) return;
    WindowEventScope scope;
    // The count is read again in each round, because a parent's handler may add or delete rows
    // while the loop runs.
    for (int i = 0; i < v->topLevelItemCount(); ++i) {
        QTreeWidgetItem* it = v->topLevelItem(i);
        const UINT now = StateNow(v, it);
        // A row seen for the first time gets the entry 0. If it is selected by then, it is
        // reported as a change from 0 to LVIS_SELECTED.
        UINT& was = v->state.states[it];
        if (now == was) continue;
        NMLISTVIEW nm;
        nm.iItem = i;
        nm.uNewState = now;
        nm.uOldState = was;
        nm.uChanged = LVIF_STATE;
        nm.lParam = static_cast<LPARAM>(it->data(0, kDataRole).value<quintptr>());
        // The new state is recorded before the parent is told. Its handler may change the
        // selection and so enter this function again; with the old value still in place the same
        // change would be reported twice.
        was = now;
        NotifyParent(hwnd, LVN_ITEMCHANGED, &nm.hdr);
        if (!(v = ListViewOf(Record(hwnd)))) return;
    }
}

// The row and column are found from a point in viewport coordinates. A point below the last row
// gives item -1 with column 0 and no row data, so the parent still hears of a click on empty
// space.
void ItemNotify(HWND hwnd, UINT code, QPoint at) {
    ListViewWidget* v = ListViewOf(Record(hwnd));
    if (!v) return;
    NMITEMACTIVATE nm;
    QTreeWidgetItem* it = v->itemAt(at);
    nm.iItem = it ? v->indexOfTopLevelItem(it) : -1;
    nm.iSubItem = it ? v->columnAt(at.x()) : 0;
    nm.ptAction = POINT{at.x(), at.y()};
    if (it) nm.lParam = static_cast<LPARAM>(it->data(0, kDataRole).value<quintptr>());
    NotifyParent(hwnd, code, &nm.hdr);
}

void BuildListView(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    const HWND h = rec.Handle();
    auto* v = new ListViewWidget(h, parent ? parent->client.data() : nullptr);
    const DWORD style = static_cast<DWORD>(cs.style);
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    v->setUniformRowHeights(true);
    v->setAllColumnsShowFocus(true);
    v->setColumnCount(0);
    v->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
    // The header emits sectionClicked only while its sections are clickable, so LVS_NOSORTHEADER
    // also means that LVN_COLUMNCLICK is not sent for mouse clicks.
    v->header()->setSectionsClickable(!(style & LVS_NOSORTHEADER));
    // Qt would otherwise widen the last column to fill the view, and the widths set by messages
    // would not hold for it.
    v->header()->setStretchLastSection(false);
    v->setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                : QAbstractItemView::ExtendedSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setFrameShape((cs.dwExStyle & WS_EX_CLIENTEDGE) || (style & WS_BORDER) ? QFrame::StyledPanel
                                                                              : QFrame::NoFrame);
    v->delegate = new ListViewDelegate(h, v);
    v->setItemDelegate(v->delegate);
    rec.outer = v;
    // The client area is the viewport and not the whole widget, since header and frame lie outside
    // it. Mouse positions in messages therefore fit itemAt, columnAt and visualItemRect directly.
    rec.client = v->viewport();
    v->viewport()->setFocusProxy(v);
    rec.painted = false;
    InstallControlInput(h, v, false);
    InstallControlInput(h, v->viewport(), true, [v](QEvent* e) { v->ViewportEvent(e); });
    // Both signals lead to the same comparison of states, so it doesn't matter which comes first
    // or whether both come for one click: the second finds nothing new. The lambdas hold the
    // handle rather than the record and look the record up when they run.
    QObject::connect(v, &QTreeWidget::itemSelectionChanged, v, [h] { ReportStates(h); });
    QObject::connect(v, &QTreeWidget::currentItemChanged, v, [h] { ReportStates(h); });
    QObject::connect(v->header(), &QHeaderView::sectionClicked, v, [h](int column) {
        WindowEventScope scope;
        NMLISTVIEW nm;
        // A click on a header belongs to no row, hence -1; the column travels in iSubItem.
        nm.iItem = -1;
        nm.iSubItem = column;
        NotifyParent(h, LVN_COLUMNCLICK, &nm.hdr);
    });
}

// The range check for row numbers that come from messages or scripts. Anything outside 0 to count
// - 1, including -1, gives null.
QTreeWidgetItem* RowOf(ListViewWidget* v, int i) {
    return (i >= 0 && i < v->topLevelItemCount()) ? v->topLevelItem(i) : nullptr;
}

void SetRowText(QTreeWidgetItem* it, int column, const char* text) {
    it->setText(column, QString::fromUtf8(text ? text : ""));
}

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    ListViewWidget* v = ListViewOf(r);
    if (!r || !v) return r ? ::DefWindowProc(hwnd, msg, wp, lp) : 0;
    // The row count on entry. It is not refreshed when a case adds or removes rows or when a
    // handler of the parent does so.
    const int n = v->topLevelItemCount();
    switch (msg) {
        case WM_CREATE:
            ApplyFont(r->outer, nullptr);
            v->delegate->rowHeight = FontLineHeight(r->font) + 3;
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS: {
            NMHDR hdr;
            NotifyParent(hwnd, NM_SETFOCUS, &hdr);
            return 0;
        }
        case WM_KILLFOCUS: {
            NMHDR hdr;
            NotifyParent(hwnd, NM_KILLFOCUS, &hdr);
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            // The input is forwarded first and the click notification follows. The window is
            // looked up again in between, because handling the input can already have destroyed
            // it.
            ForwardInput(hwnd, msg);
            if (Record(hwnd))
                ItemNotify(hwnd, msg == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK,
                           QPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
            return 0;
        }
        case WM_LBUTTONDBLCLK:
            ForwardInput(hwnd, msg);
            if (Record(hwnd)) ItemNotify(hwnd, NM_DBLCLK, QPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
            return 0;
        case WM_KEYDOWN: {
            // The header has to be the first member: the parent receives a pointer to it and casts
            // that back to the whole structure to read the key.
            struct {
                NMHDR hdr;
                WORD wVKey;
                UINT flags;
            } key{};
            key.wVKey = static_cast<WORD>(wp);
            NotifyParent(hwnd, LVN_KEYDOWN, &key.hdr);
            // The handler of LVN_KEYDOWN may close the window, for instance on Escape. Nothing
            // more is sent for the key in that case.
            if (!Record(hwnd)) return 0;
            if (wp == VK_RETURN) {
                NMHDR hdr;
                NotifyParent(hwnd, NM_RETURN, &hdr);
            }
            return ControlDefProc(hwnd, msg, wp, lp);
        }
        case LVM_INSERTCOLUMN: {
            auto* col = reinterpret_cast<const LVCOLUMN*>(lp);
            if (!col) return -1;
            // A position past the end appends: with 2 columns, 9 becomes 2. The position really
            // used is returned.
            int at = std::clamp(static_cast<int>(wp), 0, v->columnCount());
            // The header texts are collected and set anew as a whole, since the tree widget has no
            // call to insert a column in the middle.
            QStringList labels;
            for (int i = 0; i < v->columnCount(); ++i) labels << v->headerItem()->text(i);
            labels.insert(
                at, (col->mask & LVCF_TEXT) && col->pszText ? QString::fromUtf8(col->pszText) : QString());
            v->setColumnCount(static_cast<int>(labels.size()));
            v->setHeaderLabels(labels);
            for (int i = 0; i < n; ++i) {
                QTreeWidgetItem* it = v->topLevelItem(i);
                // The texts move one column to the right, starting at the last column so that none
                // is overwritten before it is copied. Inserting at 1 into a row "a", "b" copies
                // "b" to column 2 and then empties column 1. The row data in column 0 is stored
                // under its own role and stays where it is.
                for (int c = v->columnCount() - 1; c > at; --c) it->setText(c, it->text(c - 1));
                it->setText(at, QString());
            }
            if (col->mask & LVCF_WIDTH) v->setColumnWidth(at, col->cx);
            if (col->mask & LVCF_FMT) {
                // The alignment is a value in the two lowest bits and not a set of flags, so fmt
                // is masked with 3 before it is compared; other format bits don't disturb it.
                const Qt::Alignment a = (col->fmt & 3) == LVCFMT_RIGHT    ? Qt::AlignRight
                                        : (col->fmt & 3) == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                          : Qt::AlignLeft;
                v->headerItem()->setTextAlignment(at, a | Qt::AlignVCenter);
            }
            return at;
        }
        case LVM_DELETECOLUMN: {
            const int c = static_cast<int>(wp);
            if (c < 0 || c >= v->columnCount()) return FALSE;
            QStringList labels;
            for (int i = 0; i < v->columnCount(); ++i)
                if (i != c) labels << v->headerItem()->text(i);
            for (int i = 0; i < n; ++i) {
                QTreeWidgetItem* it = v->topLevelItem(i);
                // The texts right of the deleted column move left before the column count shrinks,
                // because the last text has to be read while its column still exists. Deleting
                // column 1 of "a", "b", "c" leaves "a", "c".
                for (int k = c; k + 1 < v->columnCount(); ++k) it->setText(k, it->text(k + 1));
            }
            v->setColumnCount(static_cast<int>(labels.size()));
            v->setHeaderLabels(labels);
            return TRUE;
        }
        case LVM_GETCOLUMNWIDTH:
            return static_cast<int>(wp) < v->columnCount() ? v->columnWidth(static_cast<int>(wp)) : 0;
        case LVM_SETCOLUMNWIDTH: {
            const int c = static_cast<int>(wp);
            if (c < 0 || c >= v->columnCount()) return FALSE;
            // Only the low word counts, and it is read as signed: the two LVSCW_ values are
            // negative and would look like huge widths otherwise. Both are handled alike, by
            // fitting the column to its contents.
            const int w = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lp)));
            if (w == LVSCW_AUTOSIZE || w == LVSCW_AUTOSIZE_USEHEADER)
                v->resizeColumnToContents(c);
            else
                v->setColumnWidth(c, w);
            return TRUE;
        }
        case LVM_INSERTITEM: {
            auto* item = reinterpret_cast<const LVITEM*>(lp);
            if (!item) return -1;
            // A row number beyond the end appends, and a negative one inserts at the top. With 3
            // rows, 1000 becomes 3, which is also the result returned.
            const int at = std::clamp(item->iItem, 0, n);
            auto* it = new QTreeWidgetItem();
            if (item->mask & LVIF_TEXT) SetRowText(it, 0, item->pszText);
            it->setData(
                0, kDataRole,
                QVariant::fromValue(static_cast<quintptr>(item->mask & LVIF_PARAM ? item->lParam : 0)));
            // Inserting and selecting can make Qt emit its selection signals. They are silenced
            // here, because the parent is told of a new row by LVN_INSERTITEM alone.
            v->state.setting++;
            v->insertTopLevelItem(at, it);
            if ((item->mask & LVIF_STATE) && (item->stateMask & item->state & LVIS_SELECTED))
                it->setSelected(true);
            v->state.setting--;
            // The starting state is recorded by hand, since ReportStates was silent. Without this,
            // a row inserted as selected would be reported as changed at the next comparison.
            v->state.states[it] = StateNow(v, it);
            NMLISTVIEW nm;
            nm.iItem = at;
            NotifyParent(hwnd, LVN_INSERTITEM, &nm.hdr);
            return at;
        }
        case LVM_SETITEM:
        case LVM_GETITEM: {
            auto* item = reinterpret_cast<LVITEM*>(lp);
            QTreeWidgetItem* it = item ? RowOf(v, item->iItem) : nullptr;
            if (!it) return FALSE;
            if (msg == LVM_SETITEM) {
                if (item->mask & LVIF_TEXT) SetRowText(it, item->iSubItem, item->pszText);
                if (item->mask & LVIF_PARAM)
                    it->setData(0, kDataRole, QVariant::fromValue(static_cast<quintptr>(item->lParam)));
                // The same structure is passed on to LVM_SETITEMSTATE, which reads its state and
                // stateMask. The change is thereby reported to the parent just as if that message
                // had been sent directly.
                if (item->mask & LVIF_STATE)
                    ::SendMessage(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(item->iItem), lp);
                return TRUE;
            }
            if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0)
                CopyText(it->text(item->iSubItem).toStdString(), static_cast<WPARAM>(item->cchTextMax),
                         reinterpret_cast<LPARAM>(item->pszText));
            if (item->mask & LVIF_PARAM)
                item->lParam = static_cast<LPARAM>(it->data(0, kDataRole).value<quintptr>());
            // The caller receives only the bits it asked for. With a stateMask of LVIS_FOCUSED, a
            // row that is selected but not focused gives 0.
            if (item->mask & LVIF_STATE) item->state = StateNow(v, it) & item->stateMask;
            return TRUE;
        }
        case LVM_SETITEMTEXT:
        case LVM_GETITEMTEXT: {
            auto* item = reinterpret_cast<LVITEM*>(lp);
            QTreeWidgetItem* it = RowOf(v, static_cast<int>(wp));
            if (!it || !item) return msg == LVM_SETITEMTEXT ? FALSE : 0;
            if (msg == LVM_SETITEMTEXT) {
                SetRowText(it, item->iSubItem, item->pszText);
                return TRUE;
            }
            if (!item->pszText || item->cchTextMax <= 0) return 0;
            return CopyText(it->text(item->iSubItem).toStdString(), static_cast<WPARAM>(item->cchTextMax),
                            reinterpret_cast<LPARAM>(item->pszText));
        }
        case LVM_DELETEITEM: {
            QTreeWidgetItem* it = RowOf(v, static_cast<int>(wp));
            if (!it) return FALSE;
            NMLISTVIEW nm;
            nm.iItem = static_cast<int>(wp);
            nm.lParam = static_cast<LPARAM>(it->data(0, kDataRole).value<quintptr>());
            // The parent is told while the row still exists, so its handler can read the row and
            // free what lParam points to. After that the view must be looked up again.
            NotifyParent(hwnd, LVN_DELETEITEM, &nm.hdr);
            if (!(v = ListViewOf(Record(hwnd)))) return TRUE;
            v->state.states.erase(it);
            delete v->takeTopLevelItem(static_cast<int>(wp));
            return TRUE;
        }
        case LVM_DELETEALLITEMS: {
            NMLISTVIEW nm;
            nm.iItem = -1;
            NotifyParent(hwnd, LVN_DELETEALLITEMS, &nm.hdr);
            if (!(v = ListViewOf(Record(hwnd)))) return TRUE;
            // Clearing the list drops the selection and the current item. The counter keeps
            // ReportStates from running over rows that are being removed, and the recorded states
            // are dropped as a whole afterwards.
            v->state.setting++;
            v->clear();
            v->state.setting--;
            v->state.states.clear();
            return TRUE;
        }
        case LVM_GETITEMCOUNT:
            return n;
        case LVM_GETNEXTITEM: {
            const UINT flags = LOWORD(static_cast<DWORD>(lp));
            // The search starts after the given row, so -1 searches from the top. Passing each
            // result back in walks through all the matches: with rows 1 and 4 selected, -1 gives
            // 1, 1 gives 4 and 4 gives -1.
            for (int i = static_cast<int>(wp) + 1; i < n; ++i) {
                QTreeWidgetItem* it = v->topLevelItem(i);
                const UINT s = StateNow(v, it);
                if ((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) continue;
                if ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) continue;
                return i;
            }
            return -1;
        }
        case LVM_GETSELECTEDCOUNT: {
            int k = 0;
            for (int i = 0; i < n; ++i) k += v->topLevelItem(i)->isSelected();
            return k;
        }
        case LVM_SETITEMSTATE: {
            auto* item = reinterpret_cast<const LVITEM*>(lp);
            if (!item) return FALSE;
            const int i = static_cast<int>(wp);
            auto apply = [&](QTreeWidgetItem* it) {
                if (item->stateMask & LVIS_SELECTED) it->setSelected((item->state & LVIS_SELECTED) != 0);
                // NoUpdate moves the focus without touching the selection. By default
                // setCurrentItem would select the row as well, even if the caller asked for the
                // focus only.
                if ((item->stateMask & LVIS_FOCUSED) && (item->state & LVIS_FOCUSED))
                    v->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
            };
            // Index -1 means every row, as when a program selects or deselects the whole list. Any
            // other number without a row fails.
            if (i == -1) {
                for (int k = 0; k < n; ++k) apply(v->topLevelItem(k));
            } else if (QTreeWidgetItem* it = RowOf(v, i)) {
                apply(it);
            } else {
                return FALSE;
            }
            // The signals have usually reported the changes by now, and then this call finds no
            // difference. It also covers a change for which no signal came.
            ReportStates(hwnd);
            return TRUE;
        }
        case LVM_GETITEMSTATE: {
            QTreeWidgetItem* it = RowOf(v, static_cast<int>(wp));
            return it ? (StateNow(v, it) & static_cast<UINT>(lp)) : 0;
        }
        case LVM_ENSUREVISIBLE:
            if (QTreeWidgetItem* it = RowOf(v, static_cast<int>(wp))) {
                v->scrollToItem(it);
                return TRUE;
            }
            return FALSE;
        case LVM_GETTOPINDEX: {
            // The point lies just inside the top left corner of the viewport. In an empty list
            // there is no row under it and the answer is 0.
            QTreeWidgetItem* it = v->itemAt(QPoint(1, 1));
            return it ? v->indexOfTopLevelItem(it) : 0;
        }
        case LVM_GETITEMRECT: {
            QTreeWidgetItem* it = RowOf(v, static_cast<int>(wp));
            auto* rc = reinterpret_cast<RECT*>(lp);
            if (!it || !rc) return FALSE;
            QRect q = v->visualItemRect(it);
            // A row reaches at least to the end of the last column. RECT's right and bottom lie
            // one past the last pixel while QRect's are inclusive, so the edges below are computed
            // from width and height.
            q.setRight(std::max(q.right(), v->header()->length() - 1));
            *rc = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
            return TRUE;
        }
        case LVM_FINDITEM: {
            auto* info = reinterpret_cast<const LVFINDINFO*>(lp);
            if (!info) return -1;
            // The row in wp itself is left out, so -1 searches the whole list and the last match
            // continues a search.
            for (int i = static_cast<int>(wp) + 1; i < n; ++i) {
                QTreeWidgetItem* it = v->topLevelItem(i);
                // With both flags set, either match is enough. Text is compared with the first
                // column, as a whole and without regard to case.
                if ((info->flags & LVFI_PARAM) &&
                    static_cast<LPARAM>(it->data(0, kDataRole).value<quintptr>()) == info->lParam)
                    return i;
                if ((info->flags & LVFI_STRING) && info->psz &&
                    CompareNoCase(it->text(0).toStdString(), info->psz) == 0)
                    return i;
            }
            return -1;
        }
        case LVM_SORTITEMS: {
            // Insertion sort on the rows' data: stable, and safe with any comparison. The rows
            // stay in the list while they are compared, so the comparison may look them up.
            auto compare = reinterpret_cast<PFNLVCOMPARE>(lp);
            if (!compare) return FALSE;
            std::vector<QTreeWidgetItem*> rows;
            // Taking rows out and putting them back changes the selection and the current item for
            // a moment. The counter hides this, and because both are restored below, the parent
            // sees no state changes from a sort.
            v->state.setting++;
            QTreeWidgetItem* current = v->currentItem();
            std::vector<QTreeWidgetItem*> selected;
            for (int i = 0; i < n; ++i) {
                rows.push_back(v->topLevelItem(i));
                if (rows.back()->isSelected()) selected.push_back(rows.back());
            }
            for (size_t i = 1; i < rows.size(); ++i) {
                // The row is lifted out and larger ones before it move one place to the right. The
                // keys 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. Only a result above 0 moves a row,
                // so equal rows keep their order.
                QTreeWidgetItem* x = rows[i];
                const auto xd = static_cast<LPARAM>(x->data(0, kDataRole).value<quintptr>());
                size_t j = i;
                while (j > 0 &&
                       compare(static_cast<LPARAM>(rows[j - 1]->data(0, kDataRole).value<quintptr>()), xd,
                               static_cast<LPARAM>(wp)) > 0) {
                    rows[j] = rows[j - 1];
                    --j;
                }
                rows[j] = x;
            }
            while (v->topLevelItemCount()) v->takeTopLevelItem(0);
            for (QTreeWidgetItem* it : rows) v->addTopLevelItem(it);
            // Rows lose their selection when they leave the widget, so it is set again from the
            // list made before. The focus follows with NoUpdate, which leaves this restored
            // selection alone.
            for (QTreeWidgetItem* it : selected) it->setSelected(true);
            if (current) v->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
            v->state.setting--;
            return TRUE;
        }
        case LVM_SETEXTENDEDLISTVIEWSTYLE: {
            const DWORD old = v->state.exStyle;
            // The mask says which bits may change, and 0 stands for all of them. With an old style
            // of 0x21, a mask of 0x20 and a new value of 0, the result is 0x01.
            const DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
            v->state.exStyle = (old & ~mask) | (static_cast<DWORD>(lp) & mask);
            return old;
        }
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return v->state.exStyle;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

// ---------------------------------------------------------------- tab control

class TabWidget : public QWidget {
public:
    TabWidget(HWND hwnd, QWidget* parent) : QWidget(parent), bar(new QTabBar(this)), hwnd_(hwnd) {
        bar->setDrawBase(false);
        bar->setExpanding(false);
        bar->move(0, 0);
    }
    QTabBar* bar;
    // Above zero while a message changes the tabs. The currentChanged handler then only repaints
    // and sends no TCN_SELCHANGE.
    int setting = 0;

protected:
    // The bar takes the full width and its own preferred height. The rest of the widget is the
    // frame drawn by paintEvent.
    void resizeEvent(QResizeEvent*) override { bar->resize(width(), bar->sizeHint().height()); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOptionTabWidgetFrame opt;
        opt.initFrom(this);
        // The frame starts on the bar's last pixel line, so the selected tab joins it without a
        // gap. With a widget 200 high and a bar of 24, it starts at 23 and is 177 high, which ends
        // exactly at the lower edge.
        opt.rect = QRect(0, bar->height() - 1, width(), height() - bar->height() + 1);
        opt.shape = QTabBar::RoundedNorth;
        opt.tabBarSize = bar->size();
        opt.tabBarRect = QRect(QPoint(0, 0), bar->size());
        opt.selectedTabRect = bar->tabRect(bar->currentIndex());
        style()->drawPrimitive(QStyle::PE_FrameTabWidget, &opt, &p, this);
    }

private:
    HWND hwnd_;
};

TabWidget* TabOf(WindowRecord* r) { return r ? dynamic_cast<TabWidget*>(r->outer.data()) : nullptr; }

// A change of the selected tab that the user asks for: the parent may refuse it.
bool UserChangesTab(HWND hwnd, int to) {
    // This only asks and changes nothing; the caller switches the tab after a true result.
    // Choosing the tab that is already current counts as no change, so the parent is not asked.
    TabWidget* t = TabOf(Record(hwnd));
    if (!t || to < 0 || to >= t->bar->count() || to == t->bar->currentIndex()) return false;
    WindowEventScope scope;
    NMHDR hdr;
    // A nonzero answer to TCN_SELCHANGING refuses the change. If the handler destroyed the
    // control, the last line gives false too, so after true the control still exists.
    if (NotifyParent(hwnd, TCN_SELCHANGING, &hdr)) return false;
    return TabOf(Record(hwnd)) != nullptr;
}

void BuildTab(WindowRecord& rec, const CREATESTRUCT&) {
    WindowRecord* parent = Record(rec.parent);
    const HWND h = rec.Handle();
    auto* t = new TabWidget(h, parent ? parent->client.data() : nullptr);
    rec.outer = t;
    rec.client = t;
    rec.painted = false;
    InstallControlInput(h, t, false);
    InstallControlInput(h, t->bar, true);
    // The bar itself never takes the focus. It goes to the surrounding widget, which is the one
    // the window record knows, so arrow keys arrive in TabProc.
    t->bar->setFocusPolicy(Qt::NoFocus);
    t->setFocusPolicy(Qt::ClickFocus);
    QObject::connect(t->bar, &QTabBar::currentChanged, t, [h, t](int) {
        t->update();
        // The signal comes for changes by message as well as by the user. Only the latter, with
        // the counter at zero, are passed on as TCN_SELCHANGE.
        if (t->setting) return;
        WindowEventScope scope;
        NMHDR hdr;
        NotifyParent(h, TCN_SELCHANGE, &hdr);
    });
}

LRESULT TabProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    TabWidget* t = TabOf(r);
    if (!r || !t) return r ? ::DefWindowProc(hwnd, msg, wp, lp) : 0;
    QTabBar* bar = t->bar;
    const int i = static_cast<int>(wp);
    switch (msg) {
        case WM_CREATE:
            ApplyFont(r->outer, nullptr);
            bar->setFont(r->outer->font());
            bar->resize(r->outer->width(), bar->sizeHint().height());
            return 0;
        case WM_SETFONT: {
            LRESULT res = ControlDefProc(hwnd, msg, wp, lp);
            // The bar is a widget of its own and gets the new font from the outer one, which has
            // to be set first. The control is looked up again after the default handling.
            if ((t = TabOf(Record(hwnd)))) t->bar->setFont(t->font());
            return res;
        }
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_LBUTTONDOWN: {
            const int to = bar->tabAt(QPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
            // The parent is asked before the click goes on to the bar, since Qt would switch the
            // tab at once. After a refusal the click is dropped here. A click on the current tab
            // or beside the tabs goes on without a question.
            if (to >= 0 && to != bar->currentIndex() && !UserChangesTab(hwnd, to)) return 0;
            if (Record(hwnd) && (r->style & TCS_FOCUSNEVER) == 0) ::SetFocus(hwnd);
            return ControlDefProc(hwnd, msg, wp, lp);
        }
        case WM_KEYDOWN: {
            int to = -1;
            if (wp == VK_LEFT) to = bar->currentIndex() - 1;
            if (wp == VK_RIGHT) to = bar->currentIndex() + 1;
            // At either end the arrow key leads outside the range and nothing happens; there is no
            // wrap from the last tab to the first. Setting the index with the counter at zero
            // makes the signal send TCN_SELCHANGE.
            if (to >= 0 && to < bar->count() && UserChangesTab(hwnd, to) && (t = TabOf(Record(hwnd))))
                t->bar->setCurrentIndex(to);
            return 0;
        }
        case TCM_INSERTITEM: {
            auto* item = reinterpret_cast<const TCITEM*>(lp);
            const int at = std::clamp(i, 0, bar->count());
            // Qt makes the first tab of an empty bar current by itself and emits currentChanged.
            // The counter keeps a program that fills its control from getting a TCN_SELCHANGE for
            // that.
            t->setting++;
            const int got = bar->insertTab(at, item && (item->mask & TCIF_TEXT) && item->pszText
                                                   ? DisplayText(item->pszText, true)
                                                   : QString());
            bar->setTabData(got, QVariant::fromValue(static_cast<quintptr>(
                                     item && (item->mask & TCIF_PARAM) ? item->lParam : 0)));
            t->setting--;
            // The preferred height depends on the tabs, so the bar is measured again once there is
            // a new one.
            bar->resize(r->outer->width(), bar->sizeHint().height());
            return got;
        }
        case TCM_DELETEITEM:
            if (i < 0 || i >= bar->count()) return FALSE;
            // Removing the current tab makes Qt select a neighbour. That is not the user's choice,
            // so it is not reported.
            t->setting++;
            bar->removeTab(i);
            t->setting--;
            return TRUE;
        case TCM_DELETEALLITEMS:
            t->setting++;
            while (bar->count()) bar->removeTab(0);
            t->setting--;
            return TRUE;
        case TCM_GETITEMCOUNT:
            return bar->count();
        case TCM_GETITEM:
        case TCM_SETITEM: {
            auto* item = reinterpret_cast<TCITEM*>(lp);
            if (!item || i < 0 || i >= bar->count()) return FALSE;
            if (msg == TCM_SETITEM) {
                if ((item->mask & TCIF_TEXT) && item->pszText)
                    bar->setTabText(i, DisplayText(item->pszText, true));
                if (item->mask & TCIF_PARAM)
                    bar->setTabData(i, QVariant::fromValue(static_cast<quintptr>(item->lParam)));
                return TRUE;
            }
            if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
                CopyText(bar->tabText(i).toStdString(), static_cast<WPARAM>(item->cchTextMax),
                         reinterpret_cast<LPARAM>(item->pszText));
            if (item->mask & TCIF_PARAM)
                item->lParam = static_cast<LPARAM>(bar->tabData(i).value<quintptr>());
            return TRUE;
        }
        case TCM_GETCURSEL:
        case TCM_GETCURFOCUS:
            return bar->currentIndex();
        case TCM_SETCURSEL:
        case TCM_SETCURFOCUS: {
            if (i < 0 || i >= bar->count()) return -1;
            const int old = bar->currentIndex();
            // A change by message is made without asking or telling the parent. This differs from
            // UserSelect and the arrow keys, which send both notifications.
            t->setting++;
            bar->setCurrentIndex(i);
            t->setting--;
            return old;
        }
        case TCM_GETITEMRECT: {
            auto* rc = reinterpret_cast<RECT*>(lp);
            if (!rc || i < 0 || i >= bar->count()) return FALSE;
            const QRect q = bar->tabRect(i);
            *rc = RECT{q.left(), q.top(), q.left() + q.width(), q.top() + q.height()};
            return TRUE;
        }
        case TCM_ADJUSTRECT: {
            auto* rc = reinterpret_cast<RECT*>(lp);
            if (!rc) return 0;
            // The borders are 4 pixels at the left, right and bottom, and the bar plus 3 at the
            // top. With a bar 22 high, the window rectangle 0, 0, 200, 150 gives the display area
            // 4, 25, 196, 146; the other direction reverses exactly that.
            const int top = bar->sizeHint().height();
            if (wp) {  // display area to window rectangle
                rc->left -= 4;
                rc->right += 4;
                rc->top -= top + 3;
                rc->bottom += 4;
            } else {
                rc->left += 4;
                rc->right -= 4;
                rc->top += top + 3;
                rc->bottom -= 4;
            }
            return 0;
        }
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

// ---------------------------------------------------------------- progress bar

struct ProgressState {
    int low = 0;
    int high = 100;
    // The position is kept here and not read back from the widget. All changes go to the state
    // first and reach the bar through ShowProgress.
    int pos = 0;
    int step = 10;
};

class ProgressWidget : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    ProgressState state;
};

// A range may be given with its ends swapped. They are put in order here because both setRange and
// std::clamp need the smaller value first.
void ShowProgress(ProgressWidget* w) {
    const ProgressState& s = w->state;
    w->setRange(std::min(s.low, s.high), std::max(s.low, s.high));
    w->setValue(std::clamp(s.pos, std::min(s.low, s.high), std::max(s.low, s.high)));
}

void BuildProgress(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    auto* w = new ProgressWidget(parent ? parent->client.data() : nullptr);
    w->setTextVisible(false);
    w->setOrientation((cs.style & PBS_VERTICAL) ? Qt::Vertical : Qt::Horizontal);
    ShowProgress(w);
    rec.outer = w;
    rec.client = w;
    rec.painted = false;
    // Mouse events pass through to the widget below, so the bar doesn't take clicks away from its
    // parent.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    auto* w = r ? dynamic_cast<ProgressWidget*>(r->outer.data()) : nullptr;
    if (!w) return r ? ::DefWindowProc(hwnd, msg, wp, lp) : 0;
    ProgressState& s = w->state;
    auto clampPos = [&s](int p) { return std::clamp(p, std::min(s.low, s.high), std::max(s.low, s.high)); };
    switch (msg) {
        case WM_CREATE:
            w->setFocusPolicy(Qt::NoFocus);
            return 0;
        case PBM_SETRANGE: {
            const LRESULT old = MAKELRESULT(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
            // Both ends are unsigned 16 bit values in one parameter: 0x00C8000A means 10 to 200. A
            // position of 5 is then moved up to 10. Negative or larger ends need PBM_SETRANGE32.
            s.low = LOWORD(static_cast<DWORD>(lp));
            s.high = HIWORD(static_cast<DWORD>(lp));
            s.pos = clampPos(s.pos);
            ShowProgress(w);
            return old;
        }
        case PBM_SETRANGE32: {
            const LRESULT old = MAKELRESULT(static_cast<WORD>(s.low), static_cast<WORD>(s.high));
            s.low = static_cast<int>(wp);
            s.high = static_cast<int>(lp);
            s.pos = clampPos(s.pos);
            ShowProgress(w);
            return old;
        }
        case PBM_GETRANGE: {
            if (lp) *reinterpret_cast<PBRANGE*>(lp) = PBRANGE{s.low, s.high};
            return wp ? s.low : s.high;
        }
        case PBM_SETPOS: {
            const int old = s.pos;
            s.pos = clampPos(static_cast<int>(wp));
            ShowProgress(w);
            return old;
        }
        case PBM_DELTAPOS: {
            const int old = s.pos;
            // wp holds a signed distance, so the cast lets a program move the bar backwards. The
            // result stops at the ends, unlike that of PBM_STEPIT.
            s.pos = clampPos(s.pos + static_cast<int>(wp));
            ShowProgress(w);
            return old;
        }
        case PBM_SETSTEP: {
            const int old = s.step;
            s.step = static_cast<int>(wp);
            return old;
        }
        case PBM_STEPIT: {
            const int old = s.pos;
            s.pos += s.step;
            // A step past the end starts again at the low end with what was left over. In the
            // range 0 to 100, a step of 10 from 95 gives 105 and so 5. Reaching 100 exactly stays
            // there, and the next step gives 10.
            if (s.pos > std::max(s.low, s.high))
                s.pos = std::min(s.low, s.high) + (s.pos - std::max(s.low, s.high));
            s.pos = clampPos(s.pos);
            ShowProgress(w);
            return old;
        }
        case PBM_GETPOS:
            return s.pos;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

// ---------------------------------------------------------------- trackbar

struct TrackState {
    int min = 0;
    int max = 100;
    int pos = 0;
    int line = 1;
    int page = 20;
    // Above zero while ShowTrack copies this state into the slider, so that the handler of
    // actionTriggered ignores anything the copying sets off.
    int setting = 0;
};

class TrackWidget : public QSlider {
public:
    TrackWidget(Qt::Orientation o, QWidget* parent) : QSlider(o, parent) {}
    TrackState state;
};

TrackWidget* TrackOf(WindowRecord* r) { return r ? dynamic_cast<TrackWidget*>(r->outer.data()) : nullptr; }

// The one place where the state reaches the slider. The range is set before the value, since
// QSlider fits a value into the range it has at that moment.
void ShowTrack(TrackWidget* w) {
    w->state.setting++;
    w->setRange(w->state.min, w->state.max);
    w->setSingleStep(w->state.line);
    w->setPageStep(w->state.page);
    w->setValue(w->state.pos);
    w->state.setting--;
}

void TrackNotify(HWND hwnd, UINT code, int pos) {
    WindowRecord* r = Record(hwnd);
    HWND parent = NotifyTarget(hwnd);
    if (!r || !parent) return;
    const UINT msg = (r->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    // Only the two thumb codes carry the position, cut to 16 bits. For the other codes the high
    // word is 0, and the parent has to ask with TBM_GETPOS.
    const WORD hi = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
    ::SendMessage(parent, msg, MAKEWPARAM(code, hi), reinterpret_cast<LPARAM>(hwnd));
}

// The position is limited first, so callers may pass values beyond the ends, such as 95 plus a
// page of 20. The parent is told after the slider has moved and finds the new value if it asks.
void TrackMoveTo(HWND hwnd, int pos, UINT code) {
    TrackWidget* w = TrackOf(Record(hwnd));
    if (!w) return;
    w->state.pos = std::clamp(pos, w->state.min, w->state.max);
    ShowTrack(w);
    WindowEventScope scope;
    TrackNotify(hwnd, code, w->state.pos);
}

void BuildTrack(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    const HWND h = rec.Handle();
    const bool vert = (cs.style & TBS_VERT) != 0;
    auto* w = new TrackWidget(vert ? Qt::Vertical : Qt::Horizontal, parent ? parent->client.data() : nullptr);
    w->setInvertedAppearance(vert);  // the smallest value at the top, as on Windows
    w->setTickPosition((cs.style & TBS_NOTICKS) ? QSlider::NoTicks
                       : (cs.style & TBS_BOTH)  ? QSlider::TicksBothSides
                       : (cs.style & TBS_TOP)   ? QSlider::TicksAbove
                                                : QSlider::TicksBelow);
    ShowTrack(w);
    rec.outer = w;
    rec.client = w;
    rec.painted = false;
    InstallControlInput(h, w);
    QObject::connect(w, &QAbstractSlider::actionTriggered, w, [h, w](int action) {
        // Each user action of the slider is translated into a scroll code. Actions without a
        // counterpart in the switch end there, with neither state nor parent touched.
        if (w->state.setting) return;
        UINT code = TB_ENDTRACK;
        switch (action) {
            case QAbstractSlider::SliderPageStepAdd:
                code = TB_PAGEDOWN;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = TB_PAGEUP;
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                code = TB_LINEDOWN;
                break;
            case QAbstractSlider::SliderSingleStepSub:
                code = TB_LINEUP;
                break;
            case QAbstractSlider::SliderMove:
                code = TB_THUMBTRACK;
                break;
            default:
                return;
        }
        // While this signal is sent, Qt has updated sliderPosition but not yet value, so value
        // would still give the old position.
        w->state.pos = w->sliderPosition();
        WindowEventScope scope;
        TrackNotify(h, code, w->state.pos);
        // A page or line step is complete at once and ends with TB_ENDTRACK. Dragging sends
        // TB_THUMBTRACK repeatedly, and its end is reported when the slider is released.
        if (code != TB_THUMBTRACK && Record(h)) TrackNotify(h, TB_ENDTRACK, 0);
    });
    QObject::connect(w, &QAbstractSlider::sliderReleased, w, [h, w] {
        // Letting go of the thumb sends the final position and then TB_ENDTRACK. In between only
        // the handle is used to check the window, because the first message may have destroyed it.
        w->state.pos = w->sliderPosition();
        WindowEventScope scope;
        TrackNotify(h, TB_THUMBPOSITION, w->state.pos);
        if (Record(h)) TrackNotify(h, TB_ENDTRACK, 0);
    });
}

LRESULT TrackProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    TrackWidget* w = TrackOf(r);
    if (!w) return r ? ::DefWindowProc(hwnd, msg, wp, lp) : 0;
    TrackState& s = w->state;
    auto redraw = [&] { ShowTrack(w); };
    switch (msg) {
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS;
        case WM_KEYDOWN: {
            // Left and up lead to smaller values, right and down to larger ones, which fits a
            // vertical bar with its smallest value at the top. The sum may leave the range;
            // TrackMoveTo limits it.
            int to = s.pos;
            UINT code = 0;
            switch (wp) {
                case VK_LEFT:
                case VK_UP:
                    to -= s.line, code = TB_LINEUP;
                    break;
                case VK_RIGHT:
                case VK_DOWN:
                    to += s.line, code = TB_LINEDOWN;
                    break;
                case VK_PRIOR:
                    to -= s.page, code = TB_PAGEUP;
                    break;
                case VK_NEXT:
                    to += s.page, code = TB_PAGEDOWN;
                    break;
                case VK_HOME:
                    to = s.min, code = TB_TOP;
                    break;
                case VK_END:
                    to = s.max, code = TB_BOTTOM;
                    break;
                default:
                    return ControlDefProc(hwnd, msg, wp, lp);
            }
            TrackMoveTo(hwnd, to, code);
            // Each key press is a finished movement, so TB_ENDTRACK follows at once if the window
            // still exists.
            if (Record(hwnd)) TrackNotify(hwnd, TB_ENDTRACK, 0);
            return 0;
        }
        case TBM_GETPOS:
            return s.pos;
        case TBM_SETPOS:
            s.pos = std::clamp(static_cast<int>(lp), s.min, s.max);
            redraw();
            return 0;
        case TBM_GETRANGEMIN:
            return s.min;
        case TBM_GETRANGEMAX:
            return s.max;
        case TBM_SETRANGE:
            // The ends are signed words here, so ranges such as -10 to 10 work.
            s.min = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lp)));
            s.max = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lp)));
            // If the maximum lies below the minimum, both limits become the minimum and the
            // position with them. Without std::max the limits would be in the wrong order, which
            // std::clamp doesn't allow.
            s.pos = std::clamp(s.pos, s.min, std::max(s.min, s.max));
            redraw();
            return 0;
        case TBM_SETRANGEMIN:
            s.min = static_cast<int>(lp);
            s.pos = std::max(s.pos, s.min);
            redraw();
            return 0;
        case TBM_SETRANGEMAX:
            s.max = static_cast<int>(lp);
            s.pos = std::min(s.pos, s.max);
            redraw();
            return 0;
        case TBM_SETPAGESIZE: {
            const int old = s.page;
            s.page = static_cast<int>(lp);
            redraw();
            return old;
        }
        case TBM_GETPAGESIZE:
            return s.page;
        case TBM_SETLINESIZE: {
            const int old = s.line;
            s.line = static_cast<int>(lp);
            redraw();
            return old;
        }
        case TBM_GETLINESIZE:
            return s.line;
        case TBM_SETTICFREQ:
            w->setTickInterval(static_cast<int>(wp));
            return 0;
        case TBM_SETTIC:
        case TBM_CLEARTICS:
            return TRUE;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

// ---------------------------------------------------------------- up-down control

struct UpDownState {
    int min = 100;  // Windows' default range runs from 100 down to 0
    int max = 0;
    int pos = 0;
    int base = 10;
    // Set by SetBuddy. The reverse direction, from buddy to up-down control, is kept in Buddies(),
    // and the two have to change together.
    HWND buddy = nullptr;
};

std::map<HWND, HWND>& Buddies() {  // buddy -> up-down
    static std::map<HWND, HWND> m;
    return m;
}

class UpDownWidget : public QWidget {
public:
    UpDownWidget(HWND hwnd, bool horizontal, QWidget* parent)
        : QWidget(parent), hwnd_(hwnd), horizontal_(horizontal) {
        up = new QToolButton(this);
        down = new QToolButton(this);
        up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
        down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
        for (QToolButton* b : {up, down}) {
            // While an arrow is held down, the button emits clicked again and again, and each of
            // these runs one Step.
            b->setAutoRepeat(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setIconSize(QSize(7, 7));
        }
    }
    QToolButton* up;
    QToolButton* down;
    UpDownState state;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (horizontal_) {
            const int half = width() / 2;
            down->setGeometry(0, 0, half, height());
            // The second button takes what is left and not another half, so an odd size leaves no
            // gap: a width of 17 is split into 8 and 9.
            up->setGeometry(half, 0, width() - half, height());
        } else {
            const int half = height() / 2;
            up->setGeometry(0, 0, width(), half);
            down->setGeometry(0, half, width(), height() - half);
        }
    }

private:
    HWND hwnd_;
    bool horizontal_;
};

UpDownWidget* UpDownOf(WindowRecord* r) { return r ? dynamic_cast<UpDownWidget*>(r->outer.data()) : nullptr; }

std::string FormatBuddyInt(int v, int base, bool thousands) {
    if (base == 16) {
        char buf[16];
        // Hexadecimal numbers have at least four digits, so 255 gives 0x00FF. Negative values show
        // their unsigned bit pattern: -1 gives 0xFFFFFFFF.
        std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(v));
        return buf;
    }
    // The sign is taken off before grouping and added again at the end. The value is widened
    // before it is negated, because the smallest int has no positive counterpart of its own type.
    std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : v);
    if (thousands)
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
            digits.insert(static_cast<size_t>(i), ",");
    return (v < 0 ? "-" : "") + digits;
}

// The position: the buddy's number when it shows one (UDS_SETBUDDYINT), else the stored one.
int CurrentPos(WindowRecord* r, bool* error = nullptr) {
    UpDownWidget* w = UpDownOf(r);
    if (error) *error = false;
    if (!w) return 0;
    UpDownState& s = w->state;
    // The text is parsed anew at each call, so a number the user has typed counts without any
    // message from the buddy.
    if ((r->style & UDS_SETBUDDYINT) && s.buddy && ::IsWindow(s.buddy)) {
        char buf[64] = {};
        ::GetWindowText(s.buddy, buf, sizeof buf);
        // Thousands separators and spaces are dropped before parsing, so that text written by
        // FormatBuddyInt can be read back: "1,234" becomes 1234.
        std::string t;
        for (char* c = buf; *c; ++c)
            if (*c != ',' && *c != ' ') t.push_back(*c);
        char* end = nullptr;
        const long v = std::strtol(t.c_str(), &end, s.base == 16 ? 16 : 10);
        const int lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
        // The text counts only if all of it is a number within the range. Otherwise the stored
        // position stays and is returned, and error is set for callers that pass it: with 0 to
        // 100, both "12x" and "150" leave the old value.
        if (!t.empty() && end && *end == '\0' && v >= lo && v <= hi) {
            s.pos = static_cast<int>(v);
        } else if (error) {
            *error = true;
        }
    }
    return s.pos;
}

void ShowBuddy(WindowRecord* r) {
    UpDownWidget* w = UpDownOf(r);
    if (!w || !(r->style & UDS_SETBUDDYINT) || !w->state.buddy) return;
    ::SetWindowText(w->state.buddy,
                    FormatBuddyInt(w->state.pos, w->state.base, !(r->style & UDS_NOTHOUSANDS)).c_str());
}

void SetBuddy(HWND hwnd, HWND buddy) {
    WindowRecord* r = Record(hwnd);
    UpDownWidget* w = UpDownOf(r);
    if (!w) return;
    // The old buddy's entry goes first, so that UpDownOfBuddy no longer finds this control through
    // a window it has left.
    if (w->state.buddy) Buddies().erase(w->state.buddy);
    w->state.buddy = buddy;
    // A null buddy just ends the pairing. A handle without a record is remembered but gets neither
    // an entry in the map nor a new place.
    if (!buddy || !Record(buddy)) return;
    Buddies()[buddy] = hwnd;
    if (r->style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        RECT b;
        ::GetWindowRect(buddy, &b);
        // MoveWindow takes coordinates relative to the parent, while GetWindowRect gives screen
        // coordinates, so both corners are converted first.
        POINT tl{b.left, b.top};
        POINT br{b.right, b.bottom};
        ::ScreenToClient(r->parent, &tl);
        ::ScreenToClient(r->parent, &br);
        // The two windows share the buddy's old area. With a buddy from 10 to 110 and a width of
        // 16 here, right alignment leaves the buddy 10 to 94 and puts the arrows at 94 to 110. The
        // width can't fall below 0 in a narrow buddy.
        const int udw = r->outer->width();
        const int h = br.y - tl.y;
        if (r->style & UDS_ALIGNRIGHT) {
            ::MoveWindow(buddy, tl.x, tl.y, std::max(0, br.x - tl.x - udw), h, TRUE);
            ::MoveWindow(hwnd, br.x - udw, tl.y, udw, h, TRUE);
        } else {
            ::MoveWindow(buddy, tl.x + udw, tl.y, std::max(0, br.x - tl.x - udw), h, TRUE);
            ::MoveWindow(hwnd, tl.x, tl.y, udw, h, TRUE);
        }
    }
}

// One press of an arrow: UDN_DELTAPOS (the parent may refuse it), the new position, the
// buddy's text and WM_VSCROLL / WM_HSCROLL.
void Step(HWND hwnd, bool upArrow) {
    WindowRecord* r = Record(hwnd);
    UpDownWidget* w = UpDownOf(r);
    if (!w || !::IsWindowEnabled(hwnd)) return;
    WindowEventScope scope;
    const int pos = CurrentPos(r);
    // The up arrow always leads towards max, even if max is the smaller number. With the default
    // range from 100 to 0 it therefore counts down.
    const int dir = w->state.max >= w->state.min ? 1 : -1;
    NMUPDOWN nm;
    nm.iPos = pos;
    nm.iDelta = upArrow ? dir : -dir;
    // The parent sees the position before the step. It may refuse the step with a nonzero answer
    // or change iDelta, for example to 5 for larger steps; the value is read back below.
    if (NotifyParent(hwnd, UDN_DELTAPOS, &nm.hdr)) return;
    if (!(r = Record(hwnd)) || !(w = UpDownOf(r))) return;
    UpDownState& s = w->state;
    const int lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
    int next = pos + nm.iDelta;
    // With UDS_WRAP, passing one end leads to the other, without it the position stops. In the
    // range 0 to 10, a step from 10 to 11 gives 0 or 10. The remainder is not carried over: a
    // delta of 5 from 10 also wraps to 0.
    if (next < lo) next = (r->style & UDS_WRAP) ? hi : lo;
    if (next > hi) next = (r->style & UDS_WRAP) ? lo : hi;
    s.pos = next;
    ShowBuddy(r);
    HWND parent = NotifyTarget(hwnd);
    if (!parent) return;
    const UINT msg = (r->style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
    ::SendMessage(parent, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(next)),
                  reinterpret_cast<LPARAM>(hwnd));
    // The position message may have destroyed the control. SB_ENDSCROLL then stays away, as it
    // would carry a dead handle.
    if (Record(hwnd))
        ::SendMessage(parent, msg, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(next)),
                      reinterpret_cast<LPARAM>(hwnd));
}

void BuildUpDown(WindowRecord& rec, const CREATESTRUCT& cs) {
    WindowRecord* parent = Record(rec.parent);
    const HWND h = rec.Handle();
    auto* w = new UpDownWidget(h, (cs.style & UDS_HORZ) != 0, parent ? parent->client.data() : nullptr);
    rec.outer = w;
    rec.client = w;
    rec.painted = false;
    InstallControlInput(h, w, false);
    QObject::connect(w->up, &QToolButton::clicked, w, [h] { Step(h, true); });
    QObject::connect(w->down, &QToolButton::clicked, w, [h] { Step(h, false); });
}

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    WindowRecord* r = Record(hwnd);
    UpDownWidget* w = UpDownOf(r);
    if (!w) return r ? ::DefWindowProc(hwnd, msg, wp, lp) : 0;
    UpDownState& s = w->state;
    switch (msg) {
        case WM_CREATE:
            w->setFocusPolicy(Qt::NoFocus);
            if (r->style & UDS_AUTOBUDDY) {
                // The window made just before it among its siblings.
                if (WindowRecord* p = Record(r->parent)) {
                    // During creation this window is already among its parent's children, and the
                    // one before it becomes the buddy. A first child has none before it, so it
                    // stays without a buddy.
                    auto it = std::find(p->children.begin(), p->children.end(), hwnd);
                    if (it != p->children.begin() && it != p->children.end()) SetBuddy(hwnd, *(it - 1));
                }
            }
            return 0;
        case WM_DESTROY:
            // Removes the pairing so that UpDownOfBuddy doesn't lead from the buddy to a destroyed
            // control.
            if (s.buddy) Buddies().erase(s.buddy);
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_UP || wp == VK_DOWN) {
                Step(hwnd, wp == VK_UP);
                return 0;
            }
            return ControlDefProc(hwnd, msg, wp, lp);
        case UDM_SETRANGE:
            // The maximum is in the low word and the minimum in the high word, the reverse of the
            // trackbar's message. Both are signed.
            s.max = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lp)));
            s.min = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lp)));
            return 0;
        case UDM_GETRANGE:
            return MAKELRESULT(static_cast<WORD>(s.max), static_cast<WORD>(s.min));
        case UDM_SETRANGE32:
            s.min = static_cast<int>(wp);
            s.max = static_cast<int>(lp);
            return 0;
        case UDM_GETRANGE32:
            if (wp) *reinterpret_cast<int*>(wp) = s.min;
            if (lp) *reinterpret_cast<int*>(lp) = s.max;
            return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
            // Read before anything is stored: the answer is the previous position, including a
            // number the user typed into the buddy since the last message.
            const int old = CurrentPos(r);
            const int v =
                msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(static_cast<DWORD>(lp))) : static_cast<int>(lp);
            s.pos = std::clamp(v, std::min(s.min, s.max), std::max(s.min, s.max));
            ShowBuddy(r);
            return old;
        }
        case UDM_GETPOS: {
            bool error = false;
            const int v = CurrentPos(r, &error);
            // The low word is the position and the high word is 1 if the buddy's text was no valid
            // number in the range. In that case the position is the last stored one.
            return MAKELRESULT(static_cast<WORD>(v), error ? 1 : 0);
        }
        case UDM_GETPOS32: {
            bool error = false;
            const int v = CurrentPos(r, &error);
            if (lp) *reinterpret_cast<BOOL*>(lp) = error;
            return v;
        }
        case UDM_SETBUDDY: {
            const HWND old = s.buddy;
            SetBuddy(hwnd, reinterpret_cast<HWND>(wp));
            return reinterpret_cast<LRESULT>(old);
        }
        case UDM_GETBUDDY:
            return reinterpret_cast<LRESULT>(s.buddy);
        case UDM_SETBASE: {
            // Any other base is rejected with 0 and the old one stays. The buddy's text is not
            // rewritten here; the new base shows when the position is next written.
            if (wp != 10 && wp != 16) return 0;
            const int old = s.base;
            s.base = static_cast<int>(wp);
            return old;
        }
        case UDM_GETBASE:
            return s.base;
        case UDM_SETACCEL:
        case UDM_GETACCEL:
            return 0;
        default:
            return ControlDefProc(hwnd, msg, wp, lp);
    }
}

}  // namespace

// Besides a missing entry, an entry whose up-down window no longer exists gives null as well.
HWND UpDownOfBuddy(HWND buddy) {
    auto it = Buddies().find(buddy);
    return it == Buddies().end() || !::IsWindow(it->second) ? nullptr : it->second;
}

// Presses the up arrow for a positive count and the down arrow for a negative one, so -3 means
// three times down. True says that the control could be used, not that the position changed; the
// parent may have refused each step.
bool UserSpin(HWND control, int clicks) {
    WindowRecord* r = Record(control);
    if (!UpDownOf(r) || !::IsWindowEnabled(control)) return false;
    for (int i = 0; i < std::abs(clicks) && Record(control); ++i) Step(control, clicks > 0);
    return true;
}

bool UserSetPos(HWND control, int pos) {
    WindowRecord* r = Record(control);
    if (!r || !::IsWindowEnabled(control)) return false;
    if (TrackOf(r)) {
        ::SetFocus(control);
        // Sends the messages of a drag with the mouse in their order: tracking, final position,
        // end. The final position is read from the control again, because it was limited to the
        // range and the parent may have changed it in its handler.
        TrackMoveTo(control, pos, TB_THUMBTRACK);
        if (TrackWidget* w = TrackOf(Record(control))) TrackNotify(control, TB_THUMBPOSITION, w->state.pos);
        if (Record(control)) TrackNotify(control, TB_ENDTRACK, 0);
        return true;
    }
    if (r->className == "SCROLLBAR") {
        HWND parent = r->parent;
        if (!parent) return false;
        const UINT msg = (r->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        const auto lpc = reinterpret_cast<LPARAM>(control);
        // A scroll bar only tells its parent where the thumb was dragged; the position is not
        // stored here. Moving the bar is left to the parent, as usual for scroll bar messages, and
        // later messages are sent only while the control exists.
        WindowEventScope scope;
        ::SendMessage(parent, msg, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)), lpc);
        if (Record(control))
            ::SendMessage(parent, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), lpc);
        if (Record(control)) ::SendMessage(parent, msg, MAKEWPARAM(SB_ENDSCROLL, 0), lpc);
        return true;
    }
    if (UpDownOf(r)) {
        const int now = CurrentPos(r);
        return UserSpin(control, pos - now);
    }
    if (r->className == "LISTBOX") return ListScrollAsUser(control, pos);
    return false;
}

// Tries the kinds of control one after another and uses index as a tab, a row or a position
// accordingly. What is none of these goes to ListSelectAsUser.
bool UserSelect(HWND control, int index) {
    WindowRecord* r = Record(control);
    if (!r || !::IsWindowEnabled(control)) return false;
    if (TabWidget* t = TabOf(r)) {
        // The click happens; the parent may refuse the change.
        if (index < 0 || index >= t->bar->count()) return false;
        if (UserChangesTab(control, index) && (t = TabOf(Record(control)))) t->bar->setCurrentIndex(index);
        return true;
    }
    if (ListViewWidget* v = ListViewOf(r)) {
        QTreeWidgetItem* it = RowOf(v, index);
        if (!it) return false;
        ::SetFocus(control);
        // Taking the focus runs handlers of the program. If they destroyed the control, the user's
        // action still took place, hence true.
        if (!(v = ListViewOf(Record(control)))) return true;
        // Selects this row alone and gives it the focus, as a plain click does. The state changes
        // reach the parent before NM_CLICK, so a click handler finds the new selection.
        v->setCurrentItem(it, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ReportStates(control);
        if (!(v = ListViewOf(Record(control)))) return true;
        const QRect rc = v->visualItemRect(it);
        // ItemNotify finds the row from a point, so the middle of the row stands in for the mouse
        // position.
        ItemNotify(control, NM_CLICK, rc.center());
        return true;
    }
    if (TrackOf(r) || r->className == "SCROLLBAR") return UserSetPos(control, index);
    return ListSelectAsUser(control, index);
}

bool UserSelectItems(HWND control, const std::vector<int>& items) {
    WindowRecord* r = Record(control);
    if (ListViewWidget* v = ListViewOf(r)) {
        ::SetFocus(control);
        if (!(v = ListViewOf(Record(control)))) return true;
        // The new selection replaces the old one. Numbers without a row are skipped, and an empty
        // list of items just clears the selection.
        v->clearSelection();
        for (int i : items)
            if (QTreeWidgetItem* it = RowOf(v, i)) it->setSelected(true);
        // The last item gets the focus, as after a series of clicks with Ctrl held. NoUpdate keeps
        // the other rows selected.
        if (!items.empty())
            if (QTreeWidgetItem* it = RowOf(v, items.back()))
                v->setCurrentItem(it, 0, QItemSelectionModel::NoUpdate);
        ReportStates(control);
        return true;
    }
    return ListSelectItemsAsUser(control, items);
}

// Ties each window class name to its message procedure, the function that builds its widget and a
// factory for the matching wrapper object. A window of one of these classes needs both functions:
// its procedure finds no widget to work on unless the Build function has set one.
void RegisterCommonControlClasses() {
    RegisterControlClass("SysListView32", ListViewProc, BuildListView, [] { return new CListCtrl; });
    RegisterControlClass("SysTabControl32", TabProc, BuildTab, [] { return new CTabCtrl; });
    RegisterControlClass("msctls_progress32", ProgressProc, BuildProgress, [] { return new CProgressCtrl; });
    RegisterControlClass("msctls_trackbar32", TrackProc, BuildTrack, [] { return new CSliderCtrl; });
    RegisterControlClass("msctls_updown32", UpDownProc, BuildUpDown, [] { return new CSpinButtonCtrl; });
}

}  // namespace ly
