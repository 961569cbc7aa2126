/*
 * Makes the selection follow the pointer and reports a press to the parent, which thus finds the
 * pressed entry already selected.
 */
#include "midi/console/mc_list_box.h"

#include "platform/messages.h"

IMPLEMENT_DYNAMIC(CMCListBox, CListBox)
IMPLEMENT_DYNAMIC(CMCStatic, CStatic)

void CMCListBox::SetNotifyId(int id) {
    m_nNotifyId = id;
    if (GetSafeHwnd() && GetDlgCtrlID() != id) SetDlgCtrlID(id);
}

void CMCListBox::OnMouseMove(UINT flags, CPoint point) {
    BOOL outside = TRUE;
    const UINT item = ItemFromPoint(point, outside);
    // Setting the same entry again on each small move would repaint it for nothing.
    if (!outside && static_cast<int>(item) != GetCurSel()) SetCurSel(static_cast<int>(item));
    CListBox::OnMouseMove(flags, point);
}

void CMCListBox::OnLButtonDown(UINT flags, CPoint point) {
    BOOL outside = TRUE;
    ItemFromPoint(point, outside);
    if (!outside)
        if (CWnd* parent = GetParent()) {
            NMHDR header;
            header.hwndFrom = m_hWnd;
            header.idFrom = static_cast<UINT_PTR>(m_nNotifyId);
            header.code = kClicked;
            // Sent synchronously, so the parent acts on the choice before the list sees the press.
            parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(m_nNotifyId),
                                reinterpret_cast<LPARAM>(&header));
        }
    // The parent's handler may have destroyed this window.
    if (GetSafeHwnd()) CListBox::OnLButtonDown(flags, point);
}
