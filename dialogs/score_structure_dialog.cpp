/*
 * Draws a score structure as columns of boxes joined by lines and runs the dialog that edits it.
 * The dialog works on edited_, filled from reference_ when it opens, and the picture only reads
 * that grid through a pointer. Button and menu commands change edited_ and then bring rows, scroll
 * bar, picture and button states up to date. A mouse press on a box starts a drag that moves the
 * selected boxes within their column or hands them to a new parent, and the release settles the
 * selection. Only a successful OK writes the result back to reference_.
 */
#include "dialogs/score_structure_dialog.h"

#include <algorithm>

#include "operations/properties.h"
#include "platform/checked_message_box.h"
#include "platform/cursor.h"
#include "platform/ddx.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/stringtable.h"

namespace {

constexpr int kAddButton = 1024;
constexpr int kRemoveButton = 1025;
constexpr int kDuplicateButton = 1026;
constexpr int kResetButton = 1027;
constexpr int kArrangeButton = 1028;
constexpr int kMergeButton = 1029;
constexpr int kJoinButton = 1030;
constexpr int kShowVoicesBox = 1040;
// The caption of column c has the id kFirstCaption + c.
constexpr int kFirstCaption = 1088;
constexpr int kStructureControl = 1119;
constexpr int kScrollBar = 1168;
// The insert commands must keep consecutive ids in column order: OnInsert subtracts
// kInsertDocument, so 258 stands for column 2.
constexpr UINT kInsertDocument = 256;
constexpr UINT kInsertPart = 258;
constexpr UINT kPropertiesCommand = 260;

constexpr UINT kMenu = 132;
// Positions of the two popups inside the menu, not command ids.
constexpr int kItemPopup = 0;
constexpr int kInsertPopup = 1;

constexpr int kNameEdit = 1152;
constexpr int kInformationEdit = 1153;

constexpr UINT kFirstErrorString = 1151;  // error n shows string 1151 + n
constexpr UINT kDerivedString = 1158;
constexpr UINT kDerivedFromRemovedString = 1159;
constexpr UINT kNewString = 1160;
constexpr UINT kChildOfString = 1161;
constexpr UINT kNoParentString = 1162;
constexpr UINT kOriginalString = 1163;
constexpr UINT kMixingString = 1164;
constexpr UINT kDoNotShowAgainString = 124;
constexpr UINT kAppTitleString = 57344;
constexpr std::int32_t kShowMixingMessagePref = 81;

// Bits of dragFlags_. The first is set by the press, the second once a drag has altered the grid,
// which stops the release from being treated as a click.
constexpr int kPressedWasSelected = 1;
constexpr int kDragChanged = 2;

constexpr COLORREF kBoxFill = RGB(240, 255, 240);
constexpr COLORREF kSelectedFill = RGB(240, 240, 255);
constexpr COLORREF kSelectedBorder = RGB(0, 0, 255);

std::string String(UINT id) { return ly::LoadStringById(id).value_or(""); }

// TEXT with its first %s or %d replaced by ARG.
std::string WithArgument(std::string text, const std::string& arg) {
    // "%s" is looked for in the whole text before "%d", and only one mark is replaced: "at most
    // %d" with "50" gives "at most 50". Text without a mark comes back unchanged.
    for (const char* mark : {"%s", "%d"}) {
        const auto at = text.find(mark);
        if (at != std::string::npos) return text.replace(at, 2, arg);
    }
    return text;
}

// Rounds down where plain division rounds towards zero. With b = 19, a = -1 gives -((1 + 18) / 19)
// = -1, while -1 / 19 would be 0 and put a point above the first row into row 0. b must be
// positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// ---------------------------------------------------------------- CScrStrucCtrl

CRect CScrStrucCtrl::ItemRect(int column, const CScrStrucItem& item) const {
    // With a column width of 160, column 1 and row 2 unscrolled give left 161, right 279, top 39
    // and, for one row, bottom 56. The column width includes the gap to the next column, which is
    // where the lines run. An item without rows still gets a box one row high.
    const int left = column * columnWidth_;
    const int top = item.row * kRowHeight - scrollOffset_;
    const int rows = std::max(1, item.RowSpan());
    return CRect(left + 1, top + 1, left + columnWidth_ - kColumnGap - 1, top + rows * kRowHeight - 1);
}

// Reports the background as erased. Draw fills the whole client area itself, so erasing first
// would only add flicker.
BOOL CScrStrucCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CScrStrucCtrl::OnPaint() {
    PaintBuffered(this, [this](CDC& mem, const CRect& client) { Draw(mem, client); });
}

void CScrStrucCtrl::Draw(CDC& dc, const CRect& client) const {
    dc.FillSolidRect(&client, GetSysColor(COLOR_WINDOW));
    if (!grid_) return;
    // The control's own font is preferred, then the dialog's; with neither, the device context
    // keeps the font it has.
    CFont* font = GetFont();
    if (!font && GetParent()) font = GetParent()->GetFont();
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    CPen framePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT));
    CPen selectedLine(PS_SOLID, 2, kSelectedBorder);
    CPen* oldPen = dc.SelectObject(&framePen);
    const int columns = grid_->GetVisibleColumns();

    // The lines first, so that the boxes stay clean over their ends.
    for (int c = 1; c < columns; ++c) {
        // Starts at column 1 because parents lie to the left and the first column has none. An
        // item whose parent is not found gets no line.
        const auto& items = grid_->Items(c);
        for (int i = 0; i < int(items.size()); ++i) {
            const ScrStrucPos parent = grid_->FindParent(c, i);
            const CScrStrucItem* owner = grid_->Item(parent);
            if (!owner) continue;
            const CRect box = ItemRect(c, items[std::size_t(i)]);
            const CRect to = ItemRect(parent.column, *owner);
            // The line runs from the middle of the child's left edge to the middle of the parent's
            // right edge.
            const CPoint from(box.left, (box.top + box.bottom) / 2);
            const CPoint end(to.right, (to.top + to.bottom) / 2);
            // For a selected item the wide blue line goes down first and the thin one is drawn
            // over it, so the blue shows as a border. The other order would hide the thin line.
            if (items[std::size_t(i)].IsSelected()) {
                dc.SelectObject(&selectedLine);
                dc.MoveTo(from);
                dc.LineTo(end);
            }
            dc.SelectObject(&framePen);
            dc.MoveTo(from);
            dc.LineTo(end);
        }
    }

    dc.SetBkMode(TRANSPARENT);
    CBrush frameBrush(GetSysColor(COLOR_WINDOWTEXT));
    CBrush selectedBrush(kSelectedBorder);
    for (int c = 0; c < columns; ++c) {
        for (const CScrStrucItem& item : grid_->Items(c)) {
            const CRect box = ItemRect(c, item);
            // Skips boxes scrolled out of view. The margin of two pixels leaves room for the
            // selection frame, which is drawn one pixel outside the box.
            if (box.bottom < client.top - 2 || box.top > client.bottom + 2) continue;
            const bool selected = item.IsSelected();
            dc.FillSolidRect(&box, selected ? kSelectedFill : kBoxFill);
            dc.FrameRect(&box, &frameBrush);
            if (selected) {
                CRect outer = box;
                outer.InflateRect(1, 1);
                dc.FrameRect(&outer, &selectedBrush);
            }
            dc.SetTextColor(item.colour);
            // Each row of the box shows its own name, clipped to that row and to the box. The
            // index is not checked, so names needs an entry for each row that RowSpan reports.
            for (int k = 0; k < item.RowSpan(); ++k) {
                const int top = (item.row + k) * kRowHeight - scrollOffset_;
                const CRect clip(box.left + 2, std::max(box.top, top), box.right - 2,
                                 std::min(box.bottom, top + kRowHeight));
                const std::string& name = item.names[std::size_t(k)];
                dc.ExtTextOut(box.left + 2, top + 1, ETO_CLIPPED, &clip, name.c_str(), UINT(name.size()),
                              nullptr);
            }
        }
    }
    // The old pen and font go back before the function returns, because the pens made here are
    // destroyed then and must not still be selected into the device context.
    dc.SelectObject(oldPen);
    if (oldFont) dc.SelectObject(oldFont);
}

// ---------------------------------------------------------------- CScrStrucInfoDlg

CScrStrucInfoDlg::CScrStrucInfoDlg(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CScrStrucInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(kNameEdit, name.c_str());
    SetDlgItemText(kInformationEdit, information.c_str());
    if (CWnd* edit = GetDlgItem(kNameEdit)) edit->EnableWindow(nameEditable);
    return TRUE;
}

// The name is read while the edit control still exists, since the caller sees only the member
// after DoModal. The buffer limits it to 1023 characters. Cancel does not come through here and
// leaves name as it was.
void CScrStrucInfoDlg::OnOK() {
    char text[1024] = {};
    GetDlgItemText(kNameEdit, text, sizeof text);
    name = text;
    CDialog::OnOK();
}

// ---------------------------------------------------------------- CScrStrucDlg

CScrStrucDlg::CScrStrucDlg(CWnd* parent) : CDialog(kTemplate, parent) {
    // Buttons and menu items both arrive as WM_COMMAND, so commands sent by RunPopup and
    // OnInitDialog reach these same handlers.
    MapCommand(kAddButton, [this] { OnAdd(); });
    MapCommand(kRemoveButton, [this] { OnRemove(); });
    MapCommand(kDuplicateButton, [this] { OnDuplicate(); });
    MapCommand(kResetButton, [this] { OnReset(); });
    MapCommand(kArrangeButton, [this] { OnArrange(); });
    MapCommand(kMergeButton, [this] { OnMerge(); });
    MapCommand(kJoinButton, [this] { OnJoin(); });
    MapCommand(kShowVoicesBox, [this] { OnShowVoices(); });
    MapCommandRange(kInsertDocument, kInsertPart, [this](UINT id) { OnInsert(id); });
    MapCommand(kPropertiesCommand, [this] { OnProperties(); });
}

void CScrStrucDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kStructureControl, control_);
}

BOOL CScrStrucDlg::OnInitDialog() {
    // The base call comes first: its data exchange ties control_ to its window, and the code below
    // measures that window.
    CDialog::OnInitDialog();
    edited_.TakeColumns(reference_);
    edited_.UpdateRowCount();
    control_.SetGrid(&edited_);
    CRect client;
    control_.GetClientRect(&client);
    // Adding one gap before dividing lets four boxes and three gaps fill the client area. At 600
    // pixels the width is (600 + 40) / 4 = 160, each box takes 120, and the last ends at 3 * 160 +
    // 120 = 600. The division stays by four even while the voices are hidden.
    const int width = std::max(1, (client.Width() + CScrStrucCtrl::kColumnGap) / 4);
    control_.SetColumnWidth(width);
    CRect frame;
    control_.GetWindowRect(&frame);
    ScreenToClient(&frame);
    // Lines each caption up with its column. Only the horizontal position and width change.
    for (int c = 0; c < CScrStrucGrid::kColumns; ++c) {
        CWnd* caption = GetDlgItem(kFirstCaption + c);
        if (!caption) continue;
        CRect at;
        caption->GetWindowRect(&at);
        ScreenToClient(&at);
        caption->MoveWindow(frame.left + c * width, at.top, width - CScrStrucCtrl::kColumnGap, at.Height());
    }
    UpdateScrollBar();
    CheckDlgButton(kShowVoicesBox, edited_.GetVisibleColumns() == 4 ? BST_CHECKED : BST_UNCHECKED);
    UpdateButtons();
    // Opens the dialog already arranged. SendMessage runs OnArrange before this function returns.
    SendMessage(WM_COMMAND, MAKEWPARAM(kArrangeButton, 0), 0);
    return TRUE;
}

// ---- geometry

CScrStrucDlg::Cell CScrStrucDlg::HitCell(CPoint point) const {
    Cell cell;
    if (!control_.m_hWnd) return cell;
    CRect frame;
    control_.GetWindowRect(&frame);
    ScreenToClient(&frame);
    // Only the horizontal position is tested against the control. Points above or below it still
    // get a row, so a drag can go past the visible rows and scroll the view.
    if (point.x < frame.left || point.x >= frame.right) return cell;
    CPoint at = point;
    ::MapWindowPoints(m_hWnd, control_.m_hWnd, &at, 1);
    const int width = control_.GetColumnWidth();
    if (at.x <= 0 || width <= 0) return cell;
    const int column = at.x / width;
    // The gap to the right of a box belongs to no cell. With width 160, x = 290 is 130 pixels into
    // column 1, beyond the 120 of the box, so no cell is returned.
    if (at.x - column * width >= width - CScrStrucCtrl::kColumnGap || !edited_.IsVisible(column)) return cell;
    cell.column = column;
    // The scroll offset turns the view position into a grid row: y = 10 at offset 38 gives 48 / 19
    // = row 2. Above the first row the result is negative, which ItemAt turns into an invalid
    // position.
    cell.row = FloorDiv(at.y + control_.GetScrollOffset(), CScrStrucCtrl::kRowHeight);
    return cell;
}

ScrStrucPos CScrStrucDlg::ItemAt(Cell cell) const {
    if (cell.column < 0 || cell.row < 0) return {};
    return edited_.ItemAtRow(cell.column, cell.row, true);
}

// ---- updating

void CScrStrucDlg::UpdateButtons() {
    const int selected = edited_.CountSelected();
    const ScrStrucPos first = edited_.FirstSelected();
    bool voice = false;
    // A selected voice counts only while its column is visible; it then blocks adding,
    // duplicating, merging and joining, but not removing.
    for (const CScrStrucItem& item : edited_.Items(CScrStrucGrid::kVoices))
        if (item.IsSelected() && edited_.IsVisible(CScrStrucGrid::kVoices)) voice = true;
    auto enable = [this](int id, bool on) {
        if (CWnd* button = GetDlgItem(id)) button->EnableWindow(on);
    };
    // Add stays enabled with nothing selected because OnAdd then offers a menu of what to insert.
    enable(kAddButton, selected <= 1 && !voice);
    enable(kRemoveButton, selected > 0);
    enable(kDuplicateButton, selected == 1 && !voice);
    enable(kMergeButton,
           selected >= 2 && !voice && first.column >= 0 && first.column <= CScrStrucGrid::kScoreParts);
    enable(kJoinButton, selected >= 2 && !voice && first.column == CScrStrucGrid::kScoreParts);
}

int CScrStrucDlg::ScrollRange() const {
    const auto& voices = edited_.Items(CScrStrucGrid::kVoices);
    const int rows = edited_.GetRowCount();
    if (voices.empty()) return rows * CScrStrucCtrl::kRowHeight;
    // The last voice adds its rows beyond the first: 10 rows and a last voice of 3 rows give 12 *
    // 19 = 228 pixels.
    return (rows + voices.back().RowSpan() - 1) * CScrStrucCtrl::kRowHeight;
}

int CScrStrucDlg::PageHeight() const {
    CRect client;
    if (control_.m_hWnd) control_.GetClientRect(&client);
    return client.Height();
}

void CScrStrucDlg::SetScroll(int position) {
    const int range = ScrollRange(), page = PageHeight();
    // The same limit a Windows scroll bar puts on its thumb: a range of 228 and a page of 200
    // allow positions 0 to 29. The offset of the picture and the thumb therefore agree.
    const int last = std::max(0, range - page + 1);
    position = std::clamp(position, 0, last);
    control_.SetScrollOffset(position);
    if (auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar))) bar->SetScrollPos(position);
}

void CScrStrucDlg::UpdateScrollBar() {
    const int range = ScrollRange(), page = PageHeight();
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(kScrollBar));
    // Everything fits, so the view returns to the top and the bar is disabled. SIF_ALL with the
    // zeroed structure also puts the thumb at 0.
    if (page >= range) {
        control_.SetScrollOffset(0);
        if (bar) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_ALL;
            info.nMax = std::max(0, range);
            info.nPage = UINT(std::max(0, page));
            bar->SetScrollInfo(&info);
            bar->EnableWindow(FALSE);
        }
        return;
    }
    if (bar) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMax = range;
        info.nPage = UINT(std::max(0, page));
        bar->SetScrollInfo(&info);
        bar->EnableWindow(TRUE);
    }
    // Applies the current offset again, since a shrunken range may have left it beyond the new
    // end. This also sets the thumb.
    SetScroll(control_.GetScrollOffset());
}

bool CScrStrucDlg::ScrollRowIntoView(int row) {
    const int before = control_.GetScrollOffset();
    const int top = row * CScrStrucCtrl::kRowHeight, bottom = top + CScrStrucCtrl::kRowHeight;
    const int page = PageHeight();
    int offset = before;
    // A row above the view is brought to its top edge, one below to its bottom edge. With a page
    // of 190 and offset 0, row 12 ends at 13 * 19 = 247, so the offset becomes 57.
    if (top < offset)
        offset = top;
    else if (bottom > offset + page)
        offset = bottom - page;
    if (offset == before) return false;
    SetScroll(offset);
    // Compares the offset actually set, because SetScroll may have clamped the wanted one back to
    // where it was.
    return control_.GetScrollOffset() != before;
}

void CScrStrucDlg::Redraw() {
    if (control_.m_hWnd) control_.Invalidate(FALSE);
}

void CScrStrucDlg::Refresh() {
    // The row count must be current before the scroll bar is set, as the scroll range is computed
    // from it.
    edited_.UpdateRowCount();
    UpdateScrollBar();
    Redraw();
}

void CScrStrucDlg::SelectOnly(ScrStrucPos pos) {
    // Column -1 matches no column, so nothing is spared and the whole selection is cleared. An
    // invalid position then leaves nothing selected.
    edited_.DeselectOtherColumns(-1);
    if (CScrStrucItem* item = edited_.Item(pos)) item->SetSelected(true);
}

void CScrStrucDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    const int range = ScrollRange(), page = PageHeight();
    const int offset = control_.GetScrollOffset();
    switch (code) {
        case SB_LINEUP:
            SetScroll(offset - CScrStrucCtrl::kRowHeight);
            break;
        case SB_LINEDOWN:
            SetScroll(offset + CScrStrucCtrl::kRowHeight);
            break;
        // Paging does not move by one page: it goes straight to the top or the end, as SB_TOP and
        // SB_BOTTOM do.
        case SB_PAGEUP:
        case SB_TOP:
            SetScroll(0);
            break;
        case SB_PAGEDOWN:
        case SB_BOTTOM:
            SetScroll(range - page + 1);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            SetScroll(int(pos));
            break;
        default:
            CDialog::OnVScroll(code, pos, bar);
            return;
    }
    Redraw();
}

// ---- commands

void CScrStrucDlg::RunPopup(int index, CPoint screen) {
    CMenu menu;
    if (!menu.LoadMenu(kMenu)) return;
    CMenu* popup = menu.GetSubMenu(index);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending it, and 0 when the menu
    // is dismissed. The command is sent only after the menu has been destroyed.
    const UINT chosen = popup ? UINT(popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                                           screen.x, screen.y, this))
                              : 0;
    menu.DestroyMenu();
    if (chosen) SendMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

void CScrStrucDlg::OnAdd() {
    const ScrStrucPos first = edited_.FirstSelected();
    // With a selection, the new item goes into the column and at the row of the first selected
    // one. Without one, a popup below the button asks for the column and OnInsert does the work.
    if (const CScrStrucItem* item = edited_.Item(first)) {
        edited_.InsertAtUserRow(first.column, item->row);
        if (first.column == CScrStrucGrid::kDocuments) edited_.Arrange();
        Refresh();
        UpdateButtons();
        return;
    }
    CRect button;
    if (CWnd* add = GetDlgItem(kAddButton)) add->GetWindowRect(&button);
    RunPopup(kInsertPopup, CPoint(button.left, button.bottom));
}

void CScrStrucDlg::OnInsert(UINT id) {
    const int column = int(id - kInsertDocument);
    edited_.InsertAtUserRow(column, 0);
    if (column == CScrStrucGrid::kDocuments) edited_.Arrange();
    Refresh();
    UpdateButtons();
}

void CScrStrucDlg::OnRemove() {
    int removed = 0;
    // Removal stays within the column of the first selected item. A count of zero or less from
    // RemoveItem ends the loop, so an item that cannot be removed does not keep it running.
    for (ScrStrucPos pos = edited_.FirstSelected(); pos.IsValid(); pos = edited_.NextSelectedInColumn(pos)) {
        const int n = edited_.RemoveItem(pos);
        if (n <= 0) break;
        removed += n;
    }
    if (removed == 0) return;
    Refresh();
    UpdateButtons();
}

void CScrStrucDlg::OnDuplicate() {
    const ScrStrucPos first = edited_.FirstSelected();
    const CScrStrucItem* item = edited_.Item(first);
    if (!item) return;
    // The row is copied before the insertion, which may move the items and leave the pointer
    // dangling. The copy is then looked up by its returned index and becomes the only selection.
    const int row = item->row;
    edited_.DeselectOtherColumns(-1);
    const int copy = edited_.DuplicateItem(first, row + 1);
    if (CScrStrucItem* added = edited_.Item({first.column, copy})) added->SetSelected(true);
    Refresh();
    UpdateButtons();
}

void CScrStrucDlg::OnReset() {
    // The dialog itself writes reference_ only on a successful OK, so this drops the edits made
    // since it opened.
    edited_.TakeColumns(reference_);
    OnArrange();
}

void CScrStrucDlg::OnArrange() {
    edited_.Arrange();
    Refresh();
    UpdateButtons();
}

void CScrStrucDlg::OnMerge() {
    // Nothing is checked here; UpdateButtons keeps the button disabled unless at least two items
    // are selected, no visible voice among them.
    edited_.MergeSelected();
    Refresh();
    UpdateButtons();
}

void CScrStrucDlg::OnJoin() {
    edited_.JoinSelected();
    Refresh();
    UpdateButtons();
}

void CScrStrucDlg::OnShowVoices() {
    edited_.SetVisibleColumns(IsDlgButtonChecked(kShowVoicesBox) == BST_CHECKED ? 4 : 3);
    Refresh();
    UpdateButtons();
}

std::string CScrStrucDlg::ItemInformation(ScrStrucPos pos) const {
    const CScrStrucItem* item = edited_.Item(pos);
    if (!item) return {};
    // An item without sources is described as new, with no sentence about its parent.
    if (item->sources.empty()) return String(kNewString);
    std::string text;
    // Only the first source decides the wording. For an item with id 7, source 7 means original;
    // source 3 means derived, naming item 3 if it is still in the same column of the edited grid
    // and otherwise saying that it was removed.
    const int source = item->sources.front();
    if (source == item->id) {
        text = String(kOriginalString);
    } else if (source == CScrStrucItem::kNoSource) {
        text = String(kNewString);
    } else if (const CScrStrucItem* from =
                   edited_.Item({pos.column, edited_.IndexOfId(pos.column, source)})) {
        text = WithArgument(String(kDerivedString), from->DisplayName());
    } else {
        text = String(kDerivedFromRemovedString);
    }
    const CScrStrucItem* parent =
        pos.column > 0 ? edited_.Item(edited_.FindParent(pos.column, pos.index)) : nullptr;
    text += parent ? WithArgument(String(kChildOfString), parent->DisplayName()) : String(kNoParentString);
    return text;
}

void CScrStrucDlg::OnProperties() {
    const ScrStrucPos first = edited_.FirstSelected();
    CScrStrucItem* item = edited_.Item(first);
    if (!item) return;
    CScrStrucInfoDlg info(this);
    info.name = item->DisplayName();
    info.information = ItemInformation(first);
    info.nameEditable = first.column != CScrStrucGrid::kVoices;
    if (info.DoModal() != IDOK) return;
    // A voice's names are not edited: its rows stay as they are.
    if (info.nameEditable) item->names = {info.name};
    Refresh();
}

void CScrStrucDlg::OnOK() {
    // Sorting comes before the checks, and the voice sources are compared with the reference grid
    // only when the structure itself is valid.
    edited_.SortAll();
    int error = edited_.Validate();
    if (error == CScrStrucGrid::kOk) error = edited_.CheckVoiceSources(reference_);
    // Needed on both paths: success copies the row count to reference_, and failure scrolls within
    // the range computed from it.
    edited_.UpdateRowCount();
    if (error == CScrStrucGrid::kOk) {
        reference_.TakeColumns(edited_);
        reference_.SetVisibleColumns(edited_.GetVisibleColumns());
        reference_.SetRowCount(edited_.GetRowCount());
        CDialog::OnOK();
        return;
    }
    // The first selected item is taken as the one at fault and scrolled into view before the
    // message appears. The dialog stays open and reference_ is untouched.
    if (const CScrStrucItem* offending = edited_.Item(edited_.FirstSelected()))
        ScrollRowIntoView(offending->row);
    UpdateScrollBar();
    Redraw();
    UpdateButtons();
    std::string text = String(kFirstErrorString + UINT(error));
    // Only these two messages receive a number, the limit that was exceeded.
    if (error == CScrStrucGrid::kTooManyScoreParts)
        text = WithArgument(text, std::to_string(CScrStrucGrid::kMaxScoreParts));
    else if (error == CScrStrucGrid::kTooManyVoices)
        text = WithArgument(text, std::to_string(CScrStrucGrid::kMaxVoices));
    AfxMessageBox(text, MB_ICONWARNING);
}

// ---- mouse

void CScrStrucDlg::OnLButtonDown(UINT flags, CPoint point) {
    mixingRefused_ = false;
    const Cell cell = HitCell(point);
    const ScrStrucPos pos = ItemAt(cell);
    CScrStrucItem* item = edited_.Item(pos);
    const bool shift = (flags & MK_SHIFT) != 0, ctrl = (flags & MK_CONTROL) != 0;
    if (item) {
        pressed_ = pos;
        hovered_ = cell;
        // Counted before the press changes the selection, because OnLButtonUp needs the number as
        // it was.
        selectedAtPress_ = edited_.CountSelected();
        dragFlags_ = item->IsSelected() ? kPressedWasSelected : 0;
        // A press on an already selected item leaves the selection alone, so that several items
        // can be dragged together. If no drag follows, OnLButtonUp settles it.
        if (!item->IsSelected()) {
            // True when neither key or both keys are held; both cases select just this item.
            if (shift == ctrl) {
                SelectOnly(pos);
            } else if (shift) {
                // Shift extends from the first selected item when that lies in the same column;
                // otherwise the pressed item is selected alone.
                const ScrStrucPos first = edited_.FirstSelected();
                if (first.IsValid() && first.column == pos.column) {
                    edited_.DeselectOtherColumns(-1);
                    edited_.SelectRange(first, pos);
                } else {
                    SelectOnly(pos);
                }
            } else {
                // Ctrl adds to the selection but clears the other columns, so the selected items
                // share one column.
                edited_.DeselectOtherColumns(pos.column);
                item->SetSelected(true);
            }
        }
        // With the capture set, moves and the release arrive even when the mouse leaves the
        // dialog.
        SetCapture();
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
    } else if (!ctrl) {
        // A press on empty space clears the selection unless Ctrl is held.
        edited_.DeselectOtherColumns(-1);
    }
    Redraw();
    UpdateButtons();
}

// Windows reports the second press of a quick pair as a double click; handling it as a press lets
// it select and start a drag too.
void CScrStrucDlg::OnLButtonDblClk(UINT flags, CPoint point) { OnLButtonDown(flags, point); }

void CScrStrucDlg::OnMouseMove(UINT flags, CPoint point) {
    CDialog::OnMouseMove(flags, point);
    if (!pressed_.IsValid()) return;
    const Cell cell = HitCell(point);
    // Acts only when the mouse enters another cell, so small moves within one cell do not repeat
    // the work.
    if (cell.column < 0 || cell == hovered_) return;
    hovered_ = cell;
    const CScrStrucItem* pressed = edited_.Item(pressed_);
    if (!pressed) return;
    bool changed = false, scrolled = false;
    if (cell.column == pressed_.column) {
        // The distance is taken from the pressed item's present row, which changes as it is
        // dragged. From row 4 to a mouse at row 6 the selection moves by 2, and the next move
        // starts from the new row.
        const int by = cell.row - pressed->row;
        if (by != 0 && edited_.MoveSelectedRows(pressed_.column, by)) {
            changed = true;
            dragFlags_ |= kDragChanged;
            scrolled = ScrollRowIntoView(edited_.Item(pressed_)->row);
        }
    } else if (cell.column == pressed_.column - 1) {
        // Dragging onto a box one column to the left makes that box the parent of all selected
        // items in the pressed column. Other columns and empty cells do nothing.
        const CScrStrucItem* target = edited_.Item(ItemAt(cell));
        if (target) {
            const std::int16_t parent = target->id;
            // The voice check needs the new parents in place, so the whole grid is copied first
            // and put back if voices would be mixed. The picture's pointer stays good, as edited_
            // is assigned and not replaced.
            const CScrStrucGrid kept = edited_;
            for (CScrStrucItem& item : edited_.Items(pressed_.column))
                if (item.IsSelected()) item.parent = parent;
            if (edited_.CheckVoiceSources(reference_) == CScrStrucGrid::kMixedVoices) {
                MessageBeep(MB_ICONINFORMATION);
                edited_ = kept;
                // Ends the drag, so further moves do not beep again. The explanation waits for the
                // button to be released.
                pressed_ = {};
                mixingRefused_ = true;
            } else {
                changed = true;
                dragFlags_ |= kDragChanged;
            }
        }
    }
    if (changed || scrolled) Refresh();
}

void CScrStrucDlg::OnLButtonUp(UINT flags, CPoint point) {
    CDialog::OnLButtonUp(flags, point);
    // A release over an item after a drag that changed nothing counts as a click, and the
    // selection is settled here.
    if (pressed_.IsValid() && !(dragFlags_ & kDragChanged) && ItemAt(HitCell(point)).IsValid()) {
        CScrStrucItem* item = edited_.Item(pressed_);
        const bool wasSelected = (dragFlags_ & kPressedWasSelected) != 0;
        if (item && (flags & MK_SHIFT)) {
            // the range stays as the press made it
        } else if (item && (flags & MK_CONTROL)) {
            // Ctrl toggles: an item selected before the press is now deselected, and one that the
            // press selected stays selected.
            item->SetSelected(!wasSelected);
        } else if (item) {
            edited_.DeselectOtherColumns(-1);
            // With three items selected, a plain click on one leaves only that one. A click on the
            // sole selected item deselects it, and a click on an unselected item leaves it
            // selected.
            item->SetSelected(selectedAtPress_ >= 2 || !wasSelected);
        }
    }
    // The capture goes before the message box below, which needs the mouse for itself.
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (mixingRefused_) {
        const IPropertiesOwner* settings = ly::GetProgramSettings();
        if (settings && settings->GetPreferenceBool(kShowMixingMessagePref)) {
            int check = 0;
            ShowCheckedMessageBox(kAppTitleString, kMixingString, kDoNotShowAgainString, MB_ICONINFORMATION,
                                  &check);
            IPropertiesOwner* writable = ly::GetWritableProgramSettings();
            // Ticking the box turns the preference off, so later refusals only beep.
            if (check && writable) writable->SetPreferenceBool(kShowMixingMessagePref, false);
        }
    }
    mixingRefused_ = false;
    pressed_ = {};
    hovered_ = {};
    dragFlags_ = 0;
    Redraw();
    UpdateButtons();
}

void CScrStrucDlg::OnRButtonDown(UINT flags, CPoint point) {
    CDialog::OnRButtonDown(flags, point);
    const ScrStrucPos pos = ItemAt(HitCell(point));
    if (CScrStrucItem* item = edited_.Item(pos)) {
        // Selected items of the same column remain selected together with the clicked one.
        edited_.DeselectOtherColumns(pos.column);
        item->SetSelected(true);
        Redraw();
        // The buttons are updated before the popup because RunPopup returns only after the menu
        // has closed and the chosen command has run. The update at the end covers what that
        // command changed.
        UpdateButtons();
        CPoint screen = point;
        ClientToScreen(&screen);
        RunPopup(kItemPopup, screen);
    } else {
        Redraw();
    }
    UpdateButtons();
}
