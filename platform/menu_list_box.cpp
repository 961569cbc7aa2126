/*
 * Selects items from the first down to the one under the mouse and reports to the owner by
 * synchronous messages; the release runs Track too, so the selection is current before the choice
 * is announced.
 */
#include "platform/menu_list_box.h"

#include <algorithm>

CWnd* CMenuListBox::Owner() const { return owner_ ? owner_ : GetParent(); }

void CMenuListBox::Track(UINT flags, CPoint point) {
    CWnd* owner = Owner();
    const int count = GetCount();
    if (point.y < 0) {
        if (count > 0) SelItemRange(FALSE, 0, count - 1);
        if (owner) owner->SendMessage(WM_MOUSEMOVE, 0, 0);
        return;
    }
    const int height = GetItemHeight(0);
    // With rows 16 high, top index 3 and y = 40, this gives 3 + 2 = 5.
    hot_ = GetTopIndex() + (height > 0 ? point.y / height : 0);
    if (count > 0) {
        const int last = std::min(hot_, count - 1);
        SelItemRange(TRUE, 0, last);
        if (last + 1 < count) SelItemRange(FALSE, last + 1, count - 1);
    }
    if (owner) owner->SendMessage(WM_MOUSEMOVE, flags, MAKELPARAM(65535, hot_));
}

void CMenuListBox::OnMouseMove(UINT flags, CPoint point) { Track(flags, point); }

void CMenuListBox::OnLButtonUp(UINT flags, CPoint point) {
    Track(flags, point);
    if (CWnd* owner = Owner())
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MENULISTBOX_CHOSEN, 1),
                           reinterpret_cast<LPARAM>(m_hWnd));
}

void CMenuListBox::OnLButtonDown(UINT, CPoint) {}
