/*
 * Draws each staff row of the bracket list from its entry in the shared groups: background, then
 * the brace, grand-staff and barline marks, then number and name. Each row paints just its own
 * slice of a group, and the slices meet at the row borders to look like one bracket. Nothing is
 * drawn until the groups have been set.
 */
#include "dialogs/bracket_list_box.h"

#include <string>

#include "platform/desktop.h"
#include "score/layout_seams.h"
#include "score/staff_groups.h"

IMPLEMENT_DYNAMIC(CBracketListBox, CListBox)

void CBracketListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (!mis) return;
    mis->itemHeight = kRowHeight;
    CRect client;
    GetClientRect(&client);
    mis->itemWidth = static_cast<UINT>(client.Width());
}

// Paints one row's slice of a group. A side that neither opens nor closes reaches the row border,
// so neighbouring slices join. With a row from 40 to 70 and a mark from 42 to 68, the opening row
// fills 42 to 70, a middle row 40 to 70 and the closing row 40 to 68.
void CBracketListBox::DrawMark(CDC& dc, const CRect& row, const CRect& mark, std::uint32_t flags,
                               std::uint32_t member, std::uint32_t start, std::uint32_t end, COLORREF fill,
                               COLORREF edge) {
    // Start and end bits count for nothing without the member bit; a list too narrow for the mark
    // gives an empty rectangle.
    if (!(flags & member) || mark.right <= mark.left) return;
    const bool opens = (flags & start) != 0;
    const bool closes = (flags & end) != 0;
    const int top = opens ? mark.top : row.top;
    const int bottom = closes ? mark.bottom : row.bottom;
    dc.FillSolidRect(CRect(mark.left, top, mark.right, bottom), fill);
    CPen pen(PS_SOLID, 1, edge);
    CPen* oldPen = dc.SelectObject(&pen);
    // A rectangle's right side lies outside it, so the last pixel column is one less. LineTo also
    // omits its end point, hence right + 1 below.
    const int right = mark.right - 1;
    // The left and right edges run the whole height; a group opening here has a top edge, one
    // closing here a bottom edge.
    dc.MoveTo(mark.left, top);
    dc.LineTo(mark.left, bottom);
    dc.MoveTo(right, top);
    dc.LineTo(right, bottom);
    if (opens) {
        dc.MoveTo(mark.left, top);
        dc.LineTo(right + 1, top);
    }
    if (closes) {
        dc.MoveTo(mark.left, bottom - 1);
        dc.LineTo(right + 1, bottom - 1);
    }
    dc.SelectObject(oldPen);
}

void CBracketListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    // Windows sends item -1 when an empty list box gets the focus.
    if (!dis || static_cast<int>(dis->itemID) < 0 || !m_pGroups) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    const int index = static_cast<int>(dis->itemID);
    const auto& entries = m_pGroups->GetEntries();
    if (!dc || index < 0 || index >= static_cast<int>(entries.size())) return;
    const std::uint32_t flags = entries[static_cast<std::size_t>(index)].flags;
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    const COLORREF selection = ::GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF text = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const CRect row(dis->rcItem);
    dc->FillSolidRect(&row, selected ? selection : ::GetSysColor(COLOR_WINDOW));

    // The marks nest: in a row 200 pixels wide the brace spans 8 to 186, the grand staff 12 to 182
    // and the barline 191 to 194. The grand staff is painted after the brace, which would
    // otherwise cover it.
    const CRect brace(row.left + 8, row.top + 2, row.right - 8 - 6, row.bottom - 2);
    const CRect grand(row.left + 12, row.top + 5, row.right - 12 - 6, row.bottom - 5);
    const CRect barline(row.right - 6 - 3, row.top + 2, row.right - 6, row.bottom - 2);
    DrawMark(*dc, row, brace, flags, ly::kGroupBraceMember, ly::kGroupBraceStart, ly::kGroupBraceEnd,
             selected ? selection : RGB(255, 255, 0), text);
    DrawMark(*dc, row, grand, flags, ly::kGroupGrandMember, ly::kGroupGrandStart, ly::kGroupGrandEnd,
             selected ? selection : RGB(0, 255, 0), text);
    DrawMark(*dc, row, barline, flags, ly::kGroupBarlineMember, ly::kGroupBarlineStart, ly::kGroupBarlineEnd,
             selected ? selection : RGB(255, 255, 255), text);

    CFont* oldFont = GetFont() ? dc->SelectObject(GetFont()) : nullptr;
    // Number and name lie over the marks, and an opaque text background would blot out their fill.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc->SetTextColor(text);
    const CString number = std::to_string(index + 1).c_str();
    // Numbers end at 32 and names start at 40, so the names line up however many digits a number
    // has.
    const UINT oldAlign = dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut(row.left + 32, row.top + 6, number);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(row.left + 40, row.top + 6, CString(m_pGroups->GetName(index).c_str()));
    // The DC belongs to the list box and must go back with its earlier settings and font.
    dc->SetTextAlign(oldAlign);
    dc->SetTextColor(oldText);
    dc->SetBkMode(oldMode);
    if (oldFont) dc->SelectObject(oldFont);
}
