/*
 * Paints the track list's rows itself. OnChildNotify takes the draw request that comes back to the
 * list, and DrawItem fills the row, writes its cells and frames the focused row. The cell texts
 * come from the list's items, the alignments from formats_. The size of formats_ also sets how
 * many columns are painted, so columns have to be added through AddColumn.
 */
#include "cdwriter/lycd_track_list.h"

#include "platform/desktop.h"
#include "platform/gdi.h"

// The present style bits are read and kept, as the call replaces the whole set.
void CLYCDTrackList::Setup() { SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT); }

void CLYCDTrackList::AddColumn(int index, const CString& title, int format, int width) {
    InsertColumn(index, title.c_str(), format, width);
    // Grows the table up to this index, with left alignment for gaps: column 3 added to an empty
    // table makes four entries. An entry already there is overwritten, not moved along.
    if (static_cast<int>(formats_.size()) <= index)
        formats_.resize(static_cast<std::size_t>(index) + 1, LVCFMT_LEFT);
    formats_[static_cast<std::size_t>(index)] = format;
}

CString CLYCDTrackList::FitText(CDC& dc, const CString& text, int width) {
    if (dc.GetTextExtent(text).cx <= width) return text;
    std::string s = text.str();
    // The dots are counted on top of each trial text, so the shortened result fits as a whole.
    // When the dots alone are too wide, the text runs empty and "..." is returned all the same.
    const int dots = dc.GetTextExtent("...", 3).cx;
    // whole characters come off the end: a UTF-8 lead byte goes with its continuation bytes
    while (!s.empty() && dc.GetTextExtent(s.c_str(), static_cast<int>(s.size())).cx + dots > width) {
        unsigned char last = 0;
        // For "aé" (61 C3 A9) the first pass drops A9, whose top bits 10 mark a continuation byte,
        // so the loop goes on; it drops C3, a lead byte, and stops with "a" left.
        do {
            last = static_cast<unsigned char>(s.back());
            s.pop_back();
        } while (!s.empty() && (last & 0xC0) == 0x80);
    }
    return CString((s + "...").c_str());
}

BOOL CLYCDTrackList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (result) *result = TRUE;
        return TRUE;
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CLYCDTrackList::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (!dc) return;
    const int row = static_cast<int>(dis->itemID);
    const bool selected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    const bool focus = ::GetFocus() == GetSafeHwnd();
    // Without the focus the selection shows only if the list has the style for it.
    const bool showSelection = selected && (focus || (GetStyle() & LVS_SHOWSELALWAYS));
    CRect r(dis->rcItem);
    dc->FillSolidRect(&r, ::GetSysColor(showSelection ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    dc->SetTextColor(::GetSysColor(showSelection ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc->SetBkMode(TRANSPARENT);
    // The list's own font, as the header shows it.
    CFont* oldFont = GetFont() ? dc->SelectObject(GetFont()) : nullptr;
    int left = r.left;
    for (int column = 0; column < static_cast<int>(formats_.size()); ++column) {
        const int width = GetColumnWidth(column);
        // The number column keeps 2 pixels on either side, the others 6.
        const int margin = column == 0 ? 2 : 6;
        CRect cell(left + margin, r.top, left + width - margin, r.bottom);
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        const int align = formats_[static_cast<std::size_t>(column)];
        // Column 0 stays left-aligned whatever its format, as in the standard list control.
        if (column > 0 && align == LVCFMT_RIGHT) format |= DT_RIGHT;
        if (column > 0 && align == LVCFMT_CENTER) format |= DT_CENTER;
        // The width passed is the column less both margins, so it has to change along with margin:
        // 100 pixels leave 96 in column 0 and 88 in the others.
        const CString text = FitText(*dc, GetItemText(row, column), width - (column == 0 ? 4 : 12));
        dc->DrawText(text, &cell, format);
        left += width;
    }
    // The focused row's frame (a plain one: the drawing layer has no dotted focus frame).
    if (focus && (GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED)) {
        CBrush frame(::GetSysColor(showSelection ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        dc->FrameRect(&r, &frame);
    }
    // The device context belongs to the sender of the draw request, so its own font goes back in.
    if (oldFont) dc->SelectObject(oldFont);
}
