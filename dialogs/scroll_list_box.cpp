/*
 * Hooks the list's own messages in WindowProc, so a row added, deleted or cleared by message or by
 * member call gets or loses its heap record there. Drawing starts in DrawItem, which splits the
 * row's string at tabs, lays the pieces between the pixel edges in m_tabStops and asks CellColour
 * for the text colour, which in turn asks CellEnabled. The setters change a record, a column or a
 * flag and then invalidate what shows it. Input handlers let the base class act first and then
 * message the parent, so the parent finds the list already moved.
 */
#include "dialogs/scroll_list_box.h"

#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/input.h"

IMPLEMENT_DYNAMIC(CScrollListBox, CListBox)

namespace {

// The end of the UTF-8 character that starts at byte I.
std::size_t NextCharacter(const std::string& text, std::size_t i) {
    // The first byte is skipped unconditionally, so a caller's loop advances even on malformed
    // text. After it, bytes of the form 10xxxxxx belong to the same character: for the bytes C3 A9
    // 41 and i = 0 the result is 2.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    return i;
}

// The pieces of TEXT between tab characters.
std::vector<std::string> Columns(const std::string& text) {
    // Starting with one empty piece makes n tabs give n + 1 pieces: "a\t\tb" becomes "a", "", "b",
    // and an empty string gives one empty piece. Empty pieces must stay, because a piece's
    // position is its column number.
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == '\t')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

}  // namespace

CScrollListBox::CScrollListBox() = default;

// A list whose window outlives it (a dialog destroyed after its members) frees its rows' records
// here.
CScrollListBox::~CScrollListBox() { FreeRecords(); }

BOOL CScrollListBox::SetTabStops(int count, LPINT stops) {
    return static_cast<BOOL>(
        SendMessage(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops)));
}

// Null stands for no record: no window, a row out of range, failed item data or a record already
// freed. GetCount's own error value is negative, so it fails the range test as well.
CScrollListBox::ItemRecord* CScrollListBox::RecordOf(int row) const {
    if (row < 0 || !m_hWnd || row >= GetCount()) return nullptr;
    void* data = GetItemDataPtr(row);
    return data == reinterpret_cast<void*>(LB_ERR) ? nullptr : static_cast<ItemRecord*>(data);
}

// Each pointer is cleared after its delete, so a second pass, such as the destructor's after
// OnDestroy, finds nulls and frees nothing twice. Without a window the item data cannot be
// reached, so this has to run while the window exists.
void CScrollListBox::FreeRecords() {
    if (!m_hWnd) return;
    for (int i = 0; i < GetCount(); ++i) {
        delete RecordOf(i);
        SetItemDataPtr(i, nullptr);
    }
}

LRESULT CScrollListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case LB_SETTABSTOPS: {
            // The base class takes the stops first; if it refuses them, the old pixel edges and
            // column states stay as they were.
            if (!CListBox::WindowProc(message, wParam, lParam)) return 0;
            const int count = static_cast<int>(wParam);
            const auto* stops = reinterpret_cast<const int*>(lParam);
            m_tabStops.clear();
            HWND parent = ::GetParent(m_hWnd);
            for (int i = 0; i < count && stops; ++i) {
                // MapDialogRect scales by the parent dialog's font: with a horizontal base unit of
                // 8 pixels, a stop of 40 becomes 40 * 8 / 4 = 80. Without a parent the value is
                // kept unscaled.
                CRect r(0, 0, stops[i], 0);
                if (parent) ::MapDialogRect(parent, &r);
                m_tabStops.push_back(r.right);
            }
            // One column more than there are stops, as the last one runs to the row's right edge.
            // New stops discard earlier SetColumnEnabled calls: every column starts enabled again.
            m_columns.assign(m_tabStops.size() + 1, ItemRecord{::GetSysColor(COLOR_WINDOWTEXT), 1});
            Invalidate();
            return 1;
        }
        case LB_ADDSTRING:
        case LB_INSERTSTRING: {
            // The row is added before its record is made, since only the list knows the final
            // index, for example when it sorts. A negative result means no row was added and no
            // record is needed.
            const LRESULT index = CListBox::WindowProc(message, wParam, lParam);
            if (index < 0) return index;
            auto* record = new ItemRecord{::GetSysColor(COLOR_WINDOWTEXT), 1};
            // The row owns the record only once the pointer is stored; if storing fails, it is
            // still ours to delete.
            if (SetItemDataPtr(static_cast<int>(index), record) == LB_ERR) {
                delete record;
                return LB_ERR;
            }
            return index;
        }
        case LB_DELETESTRING:
            // The record goes before the row does: after the deletion the same index would name
            // the following row. Clearing the pointer keeps a failed deletion from leaving a row
            // with a freed record.
            if (ItemRecord* record = RecordOf(static_cast<int>(wParam))) {
                delete record;
                SetItemDataPtr(static_cast<int>(wParam), nullptr);
            }
            return CListBox::WindowProc(message, wParam, lParam);
        case LB_RESETCONTENT:
            FreeRecords();
            CListBox::WindowProc(message, wParam, lParam);
            return 0;
        default:
            return CListBox::WindowProc(message, wParam, lParam);
    }
}

void CScrollListBox::OnDestroy() {
    // Must come before the base class's handling, while the rows and their item data can still be
    // read.
    FreeRecords();
    CListBox::OnDestroy();
}

int CScrollListBox::SetRowEnabled(int row, int value) {
    ItemRecord* record = RecordOf(row);
    if (!record) return -1;
    record->enabled = value;
    RepaintRow(row);
    return row;
}

int CScrollListBox::SetRowColour(int row, COLORREF colour) {
    ItemRecord* record = RecordOf(row);
    if (!record) return -1;
    record->colour = colour;
    RepaintRow(row);
    return row;
}

int CScrollListBox::IsRowEnabled(int row) const {
    const ItemRecord* record = RecordOf(row);
    return record ? record->enabled : -1;
}

int CScrollListBox::SetColumnEnabled(int column, int value) {
    // Column 0 exists even before tab stops are set, because m_columns starts with one entry.
    if (column < 0 || column >= static_cast<int>(m_columns.size())) return -1;
    m_columns[static_cast<std::size_t>(column)].enabled = value;
    if (m_hWnd) Invalidate();
    return column;
}

void CScrollListBox::SetBackgroundColourIndex(int index) {
    m_backgroundColourIndex = index;
    if (m_hWnd) Invalidate(TRUE);
}

// The margin narrows the width given to ShortenText and has no effect without kShortenText; the
// text's left edge does not move.
int CScrollListBox::SetCellMargin(int pixels) {
    if (pixels < 0) return -1;
    const int previous = m_cellMargin;
    m_cellMargin = pixels;
    if (m_hWnd) Invalidate();
    return previous;
}

void CScrollListBox::SetStyleFlags(DWORD flags) {
    // Only the low 16 bits are kept, so kNoRepaint steers this one call and never shows up in
    // GetStyleFlags: 0x10011 is stored as 0x11.
    m_styleFlags = flags & 0xFFFF;
    if ((flags & kNoRepaint) || !m_hWnd) return;
    if (flags & (kRowColours | kRowOrColumn | kShortenText))
        Invalidate();
    else
        RepaintRow(GetCurSel());
}

void CScrollListBox::RepaintRow(int row) {
    // Callers may pass GetCurSel's result directly; its negative "no selection" ends here.
    if (!m_hWnd || row < 0) return;
    CRect r;
    if (GetItemRect(row, &r) != LB_ERR) InvalidateRect(&r);
}

int CScrollListBox::ReplaceRowText(int row, const std::string& text) {
    // A negative row would reach the list as "at the end".
    if (row < 0 || !m_hWnd || row >= GetCount()) return -1;
    const int selected = GetCurSel();
    const ItemRecord* old = RecordOf(row);
    // The colour is copied now because deleting the row frees the record that old points to. The
    // enabled value is not carried over: the new row's record starts at 1.
    const COLORREF colour = old ? old->colour : ::GetSysColor(COLOR_WINDOWTEXT);
    const int top = GetTopIndex();
    SetRedraw(FALSE);
    int minimum = 0, maximum = 0;
    ::GetScrollRange(m_hWnd, SB_VERT, &minimum, &maximum);
    // With a scroll range the new row goes in first, so the list never becomes shorter than it
    // was. For row 3 the new text lands at 3, the old row moves to 4 and is deleted there.
    // Otherwise the old row is deleted first and the new one takes its index. Either way the other
    // rows end at their former indices.
    if (maximum > minimum) {
        InsertString(row, text.c_str());
        DeleteString(UINT(row + 1));
    } else {
        DeleteString(UINT(row));
        InsertString(row, text.c_str());
    }
    SetRowColour(row, colour);
    // The row count is unchanged, so the saved indices still fit. SetCurSel can scroll the
    // selection into view, so the top row is restored after it.
    if (selected >= 0) SetCurSel(selected);
    if (top >= 0 && top < GetCount()) SetTopIndex(top);
    SetRedraw(TRUE);
    Invalidate();
    return row;
}

std::string CScrollListBox::ShortenText(CDC& dc, const std::string& text, int width) {
    if (width <= 0) return {};
    if (dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx <= width) return text;
    const std::string dots = "...";
    std::size_t end = 0;  // the prefix text[0, end)
    std::size_t previous = 0;
    // Grows the prefix one whole character at a time, so a UTF-8 sequence is never cut. With
    // 10-pixel letters, 5-pixel dots and width 35, "abcd" (40) is too wide, "a..." (25) and
    // "ab..." (35) fit, "abc..." (45) does not, and "ab..." is returned. If not even one character
    // fits, the result is the dots alone, which may exceed the width.
    while (end < text.size()) {
        previous = end;
        end = NextCharacter(text, end);
        const std::string candidate = text.substr(0, end) + dots;
        if (dc.GetTextExtent(candidate.c_str(), static_cast<int>(candidate.size())).cx > width) break;
        previous = end;
    }
    return text.substr(0, previous) + dots;
}

void CScrollListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (!mis || !m_hWnd) return;
    CClientDC dc(this);
    // The height must be measured with the list's own font, as a fresh DC has the system font
    // selected. If no height is obtained, itemHeight keeps the value it came with.
    CFont* old = GetFont() ? dc.SelectObject(GetFont()) : nullptr;
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    if (old) dc.SelectObject(old);
    if (metrics.tmHeight > 0) mis->itemHeight = static_cast<UINT>(metrics.tmHeight);
}

bool CScrollListBox::CellEnabled(const ItemRecord& row, int column) const {
    const bool columnOn = column >= 0 && column < static_cast<int>(m_columns.size()) &&
                          m_columns[static_cast<std::size_t>(column)].enabled != 0;
    // A column out of range counts as disabled. An enabled row in a disabled column is therefore
    // normal with kRowOrColumn and grey without it.
    if (m_styleFlags & kRowOrColumn) return row.enabled != 0 || columnOn;
    return row.enabled != 0 && columnOn;
}

COLORREF CScrollListBox::CellColour(const ItemRecord& row, int column, bool selected) const {
    if (!IsWindowEnabled()) return ::GetSysColor(COLOR_GRAYTEXT);
    const COLORREF columnColour = column >= 0 && column < static_cast<int>(m_columns.size())
                                      ? m_columns[static_cast<std::size_t>(column)].colour
                                      : ::GetSysColor(COLOR_WINDOWTEXT);
    // Later steps override earlier ones. With kRowColours, a selected red row stays red, while a
    // row whose colour equals its column's takes the highlight text colour. Grey for a disabled
    // cell comes last and beats them all.
    COLORREF colour = (m_styleFlags & kRowColours) ? row.colour : columnColour;
    if (selected && !(m_styleFlags & kKeepTextColour)) colour = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    if ((m_styleFlags & kRowColours) && row.colour != columnColour) colour = row.colour;
    if (!CellEnabled(row, column)) colour = ::GetSysColor(COLOR_GRAYTEXT);
    return colour;
}

void CScrollListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    // The item number is -1 when an empty list is asked to draw its focus.
    if (!dis || static_cast<int>(dis->itemID) < 0) return;
    const int row = static_cast<int>(dis->itemID);
    const ItemRecord* record = RecordOf(row);
    CDC* dc = CDC::FromHandle(dis->hDC);
    // A row can be asked to draw before LB_ADDSTRING has attached its record; it is then left
    // undrawn.
    if (!record || !dc) return;
    const bool selected = IsWindowEnabled() && (dis->itemState & ODS_SELECTED) &&
                          !(record->enabled == 0 && (m_styleFlags & kNoDisabledHighlight));
    CString text;
    GetText(row, text);
    const std::vector<std::string> pieces = Columns(text);

    CFont* oldFont = GetFont() ? dc->SelectObject(GetFont()) : nullptr;
    const COLORREF oldText = dc->GetTextColor();
    const COLORREF oldBack = dc->GetBkColor();
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const CRect item(dis->rcItem);
    const int columns = static_cast<int>(m_tabStops.size()) + 1;
    for (int c = 0; c < columns; ++c) {
        CRect cell = item;
        // Stops at 80 and 150 in a row 200 wide give the cells 0-80, 80-150 and 150-200.
        if (c > 0) cell.left = item.left + m_tabStops[static_cast<std::size_t>(c - 1)];
        if (c + 1 < columns) cell.right = item.left + m_tabStops[static_cast<std::size_t>(c)];
        if (cell.right <= cell.left) continue;
        dc->FillSolidRect(&cell, ::GetSysColor(selected ? COLOR_HIGHLIGHT : m_backgroundColourIndex));
        // The background is filled before this test, so columns without a piece still get the
        // row's colour. Pieces beyond the last column are not drawn.
        if (c >= static_cast<int>(pieces.size())) continue;
        std::string shown = pieces[static_cast<std::size_t>(c)];
        if (m_styleFlags & kShortenText) shown = ShortenText(*dc, shown, cell.Width() - m_cellMargin);
        if (shown.empty()) continue;
        dc->SetTextColor(CellColour(*record, c, selected));
        dc->DrawText(shown.c_str(), static_cast<int>(shown.size()), &cell,
                     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The DC belongs to the caller, so its mode, colours and font are put back; FillSolidRect
    // changes the background colour as a side effect.
    dc->SetBkMode(oldMode);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
    if (oldFont) dc->SelectObject(oldFont);
}

BOOL CScrollListBox::OnEraseBkgnd(CDC* dc) {
    if (!dc) return FALSE;
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, ::GetSysColor(m_backgroundColourIndex));
    return TRUE;
}

BOOL CScrollListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_CTLCOLORLISTBOX) {
        // The area below the rows in the background colour.
        if (result) *result = reinterpret_cast<LRESULT>(::GetSysColorBrush(m_backgroundColourIndex));
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(static_cast<DWORD>(wParam)) == LBN_SELCHANGE) {
        // Selecting a row can scroll the list without a WM_VSCROLL, so the parent is sent one
        // here. The code is a fixed SB_LINEUP and does not tell the direction.
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(m_hWnd));
        return FALSE;  // the parent hears of it too
    }
    return CListBox::OnChildNotify(message, wParam, lParam, result);
}

void CScrollListBox::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
    CListBox::OnVScroll(code, pos, bar);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void CScrollListBox::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    CListBox::OnKeyDown(ch, repeat, flags);
    // Up and any key without a case below are reported as SB_LINEUP.
    UINT code = SB_LINEUP;
    switch (ch) {
        case VK_PRIOR:
            code = SB_PAGEUP;
            break;
        case VK_NEXT:
            code = SB_PAGEDOWN;
            break;
        case VK_END:
            code = SB_BOTTOM;
            break;
        case VK_HOME:
            code = SB_TOP;
            break;
        case VK_DOWN:
            code = SB_LINEDOWN;
            break;
        default:
            break;
    }
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(m_hWnd));
}

void CScrollListBox::OnLButtonDown(UINT flags, CPoint point) {
    CListBox::OnLButtonDown(flags, point);
    CWnd* parent = GetParent();
    // The window is tested after the base class's handling, since that can run the parent's own
    // handlers.
    if (!parent || !m_hWnd) return;
    CPoint at = point;
    MapWindowPoints(parent, &at, 1);
    parent->SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(at.x, at.y));
}
