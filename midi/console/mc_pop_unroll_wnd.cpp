/*
 * Shows the list of a drop-down in a pop-up window laid over its combo box, with the selected
 * entry level with the closed text. Show places the window, remembers the selection and sets up
 * the scroll bar. While it is open the pointer moves the list's selection, so Hide puts the
 * remembered one back; a press on an entry first makes the new selection the remembered one and
 * passes it to the combo. SetOwnerCombo must be called before CreatePopup.
 */
#include "midi/console/mc_pop_unroll_wnd.h"

#include <algorithm>

#include "midi/console/mc_combo_box.h"
#include "platform/app_utils.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/messages.h"

IMPLEMENT_DYNAMIC(CMCPopUnrollWnd, CWnd)

namespace {
constexpr UINT kListBackground = 20817;
constexpr UINT kListThumb = 20819;

}  // namespace

CMCPopUnrollWnd::CMCPopUnrollWnd()
    : m_pList(std::make_unique<CMCListBox>()), m_pScrollBar(std::make_unique<CMCScrollBar>()) {}

CMCPopUnrollWnd::~CMCPopUnrollWnd() {
    if (GetSafeHwnd()) DestroyWindow();
}

void CMCPopUnrollWnd::SetOwnerCombo(CMCComboBox* combo, int listId, int scrollId, int upId, int downId) {
    m_pCombo = combo;
    m_nListId = listId;
    m_nScrollId = scrollId;
    m_nUpId = upId;
    m_nDownId = downId;
}

BOOL CMCPopUnrollWnd::CreatePopup(LPCTSTR className, CWnd* owner, bool sorted) {
    // Stored before CreateEx, because OnCreate runs inside that call and reads it for the list's
    // style.
    m_bSorted = sorted;
    return CreateEx(0, className, "MCComboBox-PopUnroll", WS_POPUP | WS_BORDER, 0, 0, 100, 100,
                    owner ? owner->GetSafeHwnd() : nullptr, nullptr);
}

int CMCPopUnrollWnd::OnCreate(LPCREATESTRUCT cs) {
    // Returning -1 makes the creation fail, so CreatePopup reports FALSE to the combo.
    if (CWnd::OnCreate(cs) == -1 || !m_pCombo || !m_pList) return -1;
    if (m_bUseScrollBar && !m_pScrollBar) return -1;
    const DWORD listStyle = WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_HASSTRINGS | (m_bSorted ? LBS_SORT : 0);
    if (!m_pList->Create(listStyle, CRect(0, 0, 100, 100), this, m_nListId)) return -1;
    m_pList->SetNotifyId(m_nListId);
    if (m_bUseScrollBar) {
        if (!m_pScrollBar->Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, m_nScrollWidth, 100), this,
                                  m_nScrollId))
            return -1;
        m_pScrollBar->SetBitmaps(kListBackground, kListThumb, 0, 0, m_nScrollWidth, 100);
    }
    return 0;
}

void CMCPopUnrollWnd::OnDestroy() {
    if (m_pList && m_pList->GetSafeHwnd()) m_pList->DestroyWindow();
    if (m_pScrollBar && m_pScrollBar->GetSafeHwnd()) m_pScrollBar->DestroyWindow();
    CWnd::OnDestroy();
}

bool CMCPopUnrollWnd::NeedsScrollBar() const {
    return m_pList->GetSafeHwnd() && m_pList->GetCount() > m_nVisible;
}

bool CMCPopUnrollWnd::IsShown() const { return GetSafeHwnd() && IsWindowVisible(); }

void CMCPopUnrollWnd::Place(const CRect& combo) {
    if (!GetSafeHwnd() || !m_pList->GetSafeHwnd()) return;
    const int count = m_pList->GetCount();
    // An empty list has no entry to measure, so the last height is kept; at least 1 is used.
    if (count > 0) m_nItemHeight = std::max(1, m_pList->GetItemHeight(0));
    const int selected = m_pList->GetCurSel();
    const int rows = std::min(m_nVisible, count);
    const bool scroll = m_bUseScrollBar && count > m_nVisible;
    // The room for the buttons is split in half, above and below the list.
    const int buttons = m_bUseButtons && count > m_nVisible ? 2 * m_nButtonHeight : 0;
    int width = m_pCombo && m_pCombo->GetSafeHwnd() ? combo.Width() : 100;
    // The 2 is the one pixel border at top and bottom.
    const int height = rows * m_nItemHeight + buttons + 2;
    const int middle = combo.top + combo.Height() / 2;
    int top = middle - height / 2;
    // The list cannot scroll past its last page: the top entry stops there.
    const int topIndex = std::clamp(selected - m_nVisible / 2, 0, std::max(0, count - m_nVisible));
    if (selected >= 0) {
        // Finds where the selected row would lie and shifts the window so that its centre meets
        // the combo's. With a combo from 100 to 120, 10 entries of 16 pixels, 5 visible, no
        // buttons and entry 9 selected: middle is 110, height 82, top 69 and topIndex 5. The row's
        // centre is 69 + 1 + 4 * 16 + 8 = 142, so top moves by -32 to 37.
        const int centre = top + 1 + buttons / 2 + (selected - topIndex) * m_nItemHeight + m_nItemHeight / 2;
        top += middle - centre;
    }
    CRect area;
    GetDesktopWorkArea(&area);
    // Staying within the work area matters more than the alignment, so near a screen edge the
    // selected row may not meet the text.
    if (top < area.top)
        top = area.top;
    else if (top + height > area.bottom)
        top = area.bottom - height;
    if (scroll) width += m_nScrollWidth;
    MoveWindow(combo.left, top, width, height, FALSE);
    CRect client;
    GetClientRect(&client);
    const int listWidth = client.Width() - (scroll ? m_nScrollWidth : 0);
    m_pList->MoveWindow(0, buttons / 2, listWidth, rows * m_nItemHeight, FALSE);
    CRect list;
    m_pList->GetWindowRect(&list);
    // A list box may round its height to whole entries, so the window takes up the difference: if
    // 80 was asked for and 75 came out, the height goes from 82 to 77.
    if (list.Height() != rows * m_nItemHeight)
        MoveWindow(combo.left, top, width, height + list.Height() - rows * m_nItemHeight, FALSE);
    m_pList->SetTopIndex(topIndex);
    if (count > 0) m_nItemHeight = std::max(1, m_pList->GetItemHeight(0));
    if (m_bUseScrollBar) {
        GetClientRect(&client);
        m_pScrollBar->MoveWindow(client.right - m_nScrollWidth, 0, m_nScrollWidth, client.Height(), FALSE);
        m_pScrollBar->ShowWindow(scroll ? SW_SHOW : SW_HIDE);
    }
}

void CMCPopUnrollWnd::Show() {
    if (!GetSafeHwnd() || !m_pCombo) return;
    CRect combo;
    m_pCombo->GetWindowRect(&combo);
    Place(combo);
    // Taken before the pointer can change the selection, as this is what Hide restores.
    m_nRemembered = m_pList->GetCurSel();
    ShowWindow(SW_SHOW);
    // The list scrolls only once it is laid out on the screen.
    Place(combo);
    const int count = m_pList->GetCount();
    if (m_bUseScrollBar && count > m_nVisible) {
        // The position is the index of the top entry, so 12 entries with 5 visible give a range of
        // 0 to 7.
        m_pScrollBar->SetScrollRange(0, count - m_nVisible, FALSE);
        m_pScrollBar->SetScrollPos(m_pList->GetTopIndex());
    }
}

void CMCPopUnrollWnd::Hide() {
    if (!GetSafeHwnd()) return;
    // Undoes what hovering selected. After a choice it changes nothing, since OnNotify has already
    // remembered the new entry.
    if (m_pList->GetSafeHwnd()) m_pList->SetCurSel(m_nRemembered);
    ShowWindow(SW_HIDE);
}

BOOL CMCPopUnrollWnd::PreTranslateMessage(MSG* msg) {
    // Caught before dispatch, so Escape also closes the window when the list has the focus and
    // OnKeyDown here would not be called.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && IsShown()) {
        Hide();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CMCPopUnrollWnd::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    if (ch == VK_ESCAPE)
        Hide();
    else
        CWnd::OnKeyDown(ch, repeat, flags);
}

void CMCPopUnrollWnd::OnRButtonDown(UINT flags, CPoint point) { Hide(); }

void CMCPopUnrollWnd::OnActivate(UINT state, CWnd* other, BOOL minimized) {
    // Activating another window counts as cancelling.
    if (state == WA_INACTIVE) Hide();
    CWnd::OnActivate(state, other, minimized);
}

void CMCPopUnrollWnd::OnVScroll(UINT code, UINT pos, CScrollBar* bar) { CWnd::OnVScroll(code, pos, bar); }

BOOL CMCPopUnrollWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The scroll bar does not move the list itself; the new top entry is worked out here, within
    // the same range that Show sets, and given to both.
    if (message == WM_VSCROLL && m_pScrollBar &&
        reinterpret_cast<HWND>(lParam) == m_pScrollBar->GetSafeHwnd()) {
        const int last = std::max(0, m_pList->GetCount() - m_nVisible);
        int top = m_pList->GetTopIndex();
        if (!ly::ScrollCodeTarget(LOWORD(wParam), HIWORD(wParam), top, 0, last, 1, m_nVisible - 1, &top))
            return TRUE;
        m_pScrollBar->SetScrollPos(top);
        m_pList->SetTopIndex(top);
        if (result) *result = 0;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CMCPopUnrollWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == CMCListBox::kClicked && static_cast<int>(header->idFrom) == m_nListId) {
        // Remembered before the combo is told: the parent's handler may open another window, which
        // deactivates this one and runs Hide early, and the choice must survive that.
        m_nRemembered = m_pList->GetCurSel();
        if (m_pCombo) m_pCombo->SelectFromList();
        Hide();
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, result);
}
