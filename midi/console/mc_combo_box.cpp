/*
 * Builds a drop-down from a static text and a separate pop-up window that holds the list. The box
 * keeps no entries of its own: its list calls go to the pop-up's list, and the text shows a copy
 * of the chosen entry. A click on the text arrives as a command and opens the pop-up; the pop-up
 * answers a choice by calling SelectFromList, which updates the text and notifies the parent.
 * Create has to succeed before entries are added, because the list exists only from then on.
 */
#include "midi/console/mc_combo_box.h"

#include "midi/console/mc_bitmap_cache.h"
#include "midi/console/mc_button.h"
#include "platform/gdi.h"
#include "platform/messages.h"

IMPLEMENT_DYNCREATE(CMCComboBox, CWnd)

namespace {
constexpr UINT kHandCursor = 219;
}

CMCComboBox::CMCComboBox()
    : m_pStatic(std::make_unique<CMCStatic>()), m_pPopup(std::make_unique<CMCPopUnrollWnd>()) {}

CMCComboBox::~CMCComboBox() {
    // Destroyed here and not left to the base class, so that OnDestroy of this class still runs
    // while its members exist.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CMCComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    if (!m_pStatic || !m_pPopup || (m_bHasUnroll && !m_pUnroll) || !parent) return FALSE;
    m_nId = id;
    m_dwStyle = style;
    // Created without WS_VISIBLE and shown only at the end, when all parts are in place. The
    // caller's style is not applied to the window; only its CBS_SORT bit is used, for the list.
    if (!CWnd::Create(AfxRegisterWndClass(0), "MCComboBox", WS_CHILD, rect, parent, id)) return FALSE;
    const CRect inside(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    // SS_NOTIFY makes the text report clicks to OnCommand; without it a static control stays
    // silent.
    bool ok = m_pStatic->Create("", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY, inside,
                                this, 2 * id + 1) != FALSE;
    m_hHand = GetMCBitmapCache().GetCursor(kHandCursor);
    if (ok && m_bHasUnroll) {
        ok = m_pUnroll->Create("MCComboBox-BtnUnroll", WS_CHILD | WS_VISIBLE, inside, this, 2 * id + 2) &&
             m_pUnroll->SetBitmaps(148, 150) && m_pUnroll->SetMaskBitmap(149);
    }
    if (ok) {
        // Has to come before CreatePopup, whose OnCreate fails without an owning combo and gives
        // these ids to its controls.
        m_pPopup->SetOwnerCombo(this, 2 * id + 3, 2 * id + 4, 2 * id + 5, 2 * id + 6);
        ok = m_pPopup->CreatePopup(AfxRegisterWndClass(CS_OWNDC | CS_HREDRAW | CS_VREDRAW), this,
                                   (style & CBS_SORT) != 0) != FALSE;
    }
    if (!ok) {
        // Also takes down whatever parts were already made, through OnDestroy.
        DestroyWindow();
        return FALSE;
    }
    // The rectangle came in the parent's coordinates, but PlaceAt wants the screen's, which the
    // pop-up needs too.
    CRect screen(rect);
    parent->ClientToScreen(&screen);
    PlaceAt(screen);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CMCComboBox::PlaceAt(const CRect& screen) {
    m_nClosedHeight = m_nClosedHeight2 = screen.Height();
    CRect place(screen);
    // A child window is moved in its parent's client coordinates; the pop-up below still gets the
    // screen rectangle.
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&place);
    MoveWindow(&place, FALSE);
    const int width = place.Width(), height = place.Height();
    if (m_bHasUnroll && m_pUnroll && m_pUnroll->GetSafeHwnd()) {
        m_pStatic->MoveWindow(0, 0, width - 1 - height, height, FALSE);
        m_pUnroll->MoveWindow(width - height, 0, height, height, FALSE);
    } else {
        m_pStatic->MoveWindow(0, 0, width, height, FALSE);
    }
    m_pPopup->Place(screen);
    Invalidate();
}

void CMCComboBox::OnDestroy() {
    if (m_pStatic && m_pStatic->GetSafeHwnd()) m_pStatic->DestroyWindow();
    if (m_pUnroll && m_pUnroll->GetSafeHwnd()) m_pUnroll->DestroyWindow();
    if (m_pPopup && m_pPopup->GetSafeHwnd()) m_pPopup->DestroyWindow();
    CWnd::OnDestroy();
}

// ---------------------------------------------------------------- the list

int CMCComboBox::GetCount() const {
    // Until the pop-up's list has a window the box counts as empty.
    CMCListBox* list = m_pPopup->GetList();
    return list->GetSafeHwnd() ? list->GetCount() : 0;
}

int CMCComboBox::GetCurSel() const {
    CMCListBox* list = m_pPopup->GetList();
    return list->GetSafeHwnd() ? list->GetCurSel() : 0;
}

DWORD_PTR CMCComboBox::GetItemData(int index) const {
    CMCListBox* list = m_pPopup->GetList();
    return list->GetSafeHwnd() ? list->GetItemData(index) : 0;
}

int CMCComboBox::SetItemData(int index, DWORD_PTR data) {
    CMCListBox* list = m_pPopup->GetList();
    return list->GetSafeHwnd() ? list->SetItemData(index, data) : 0;
}

int CMCComboBox::AddString(LPCTSTR text) {
    CMCListBox* list = m_pPopup->GetList();
    return list->GetSafeHwnd() ? list->AddString(text) : 0;
}

void CMCComboBox::ResetContent() {
    CMCListBox* list = m_pPopup->GetList();
    if (list->GetSafeHwnd()) list->ResetContent();
    if (m_pStatic->GetSafeHwnd()) m_pStatic->SetWindowText("");
}

int CMCComboBox::SetCurSel(int index) {
    CMCListBox* list = m_pPopup->GetList();
    if (!list->GetSafeHwnd()) return LB_ERR;
    const int result = list->SetCurSel(index);
    // The text follows only when the list accepts the index. For -1 the list drops its selection
    // but answers LB_ERR, so the text stays as it was. The parent is not told from here;
    // SelectFromList does that.
    if (result != LB_ERR) {
        CString text;
        list->GetText(index, text);
        m_pStatic->SetWindowText(text);
    }
    return result;
}

int CMCComboBox::SetItemHeight(int index, UINT height) {
    if (index != -1) {
        CMCListBox* list = m_pPopup->GetList();
        return list->GetSafeHwnd() ? list->SetItemHeight(index, height) : LB_ERR;
    }
    CRect place;
    // The window rectangle is already in screen coordinates: a top of 100 and a height of 20 put
    // the bottom at 120, and PlaceAt moves the pop-up along with the box.
    GetWindowRect(&place);
    place.bottom = place.top + static_cast<int>(height);
    PlaceAt(place);
    return 0;
}

void CMCComboBox::SetTextAlign(int mode) {
    const DWORD align = mode == 2 ? SS_RIGHT : mode == 6 ? SS_CENTER : SS_LEFT;
    // Both alignment bits are removed before one is set; SS_LEFT is zero and therefore needs them
    // cleared.
    m_pStatic->ModifyStyle(SS_CENTER | SS_RIGHT, align);
    m_pStatic->Invalidate();
}

void CMCComboBox::CopyItemsFrom(CComboBox* combo) {
    ResetContent();
    if (!combo) return;
    for (int i = 0, n = combo->GetCount(); i < n; ++i) {
        CString text;
        combo->GetLBText(i, text);
        // A sorting list may put the text elsewhere than at i, so the data goes to the index it
        // returns.
        const int at = AddString(text);
        if (at < 0) continue;
        SetItemData(at, combo->GetItemData(i));
    }
    // If the source has no selection, the text stays empty from ResetContent.
    SetCurSel(combo->GetCurSel());
}

BOOL CMCComboBox::ReplaceDialogCombo(UINT id, CWnd* dialog) {
    auto* combo = dialog ? dynamic_cast<CComboBox*>(dialog->GetDlgItem(static_cast<int>(id))) : nullptr;
    if (!combo) return FALSE;
    // Frees the id for the new box, so that a lookup of it in the dialog finds this window; 1200
    // moves the old combo to 600.
    combo->SetDlgCtrlID(static_cast<int>(id / 2));
    CRect place;
    combo->GetWindowRect(&place);
    dialog->ScreenToClient(&place);
    if (!Create(combo->GetStyle(), place, dialog, id)) return FALSE;
    // Only after Create, because OnWndMsg hands the font to the text and the list, which must
    // exist by then.
    if (CFont* font = combo->GetFont()) SetFont(font);
    CopyItemsFrom(combo);
    combo->ShowWindow(SW_HIDE);
    return TRUE;
}

void CMCComboBox::ShowPopup() {
    if (m_pPopup->GetSafeHwnd()) m_pPopup->Show();
}

void CMCComboBox::SelectFromList() {
    // The selection and the text are updated before the message goes out, so the parent's handler
    // reads the new entry. SendMessage returns only when that handler is done.
    SetCurSel(m_pPopup->GetList()->GetCurSel());
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(m_nId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

CString CMCComboBox::GetDisplayText() const {
    CString text;
    if (m_pStatic->GetSafeHwnd()) m_pStatic->GetWindowText(text);
    return text;
}

// ---------------------------------------------------------------- messages

BOOL CMCComboBox::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The command word has 16 bits, so ids up to 32766 keep both sums within it (2 * 32766 + 2 =
    // 65534).
    const UINT id = LOWORD(wParam);
    if (id == 2 * m_nId + 1 || id == 2 * m_nId + 2) {
        ShowPopup();
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CMCComboBox::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
    if (wnd && wnd->GetSafeHwnd() == m_pStatic->GetSafeHwnd() && m_hHand) {
        ::SetCursor(m_hHand);
        return TRUE;
    }
    return CWnd::OnSetCursor(wnd, hitTest, message);
}

BOOL CMCComboBox::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // For this message wParam is the device context and lParam the control. The transparent mode
    // lets the brush show behind the letters. The brush is borrowed and must outlive its use here.
    if (message == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lParam) == m_pStatic->GetSafeHwnd() &&
        m_pBrush) {
        if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) dc->SetBkMode(TRANSPARENT);
        if (result) *result = reinterpret_cast<LRESULT>(m_pBrush->GetSafeHandle());
        return TRUE;
    }
    // The window's font does not pass to its children by itself, so it is sent on to both; the
    // base class then handles the message as well.
    if (message == WM_SETFONT) {
        if (m_pStatic->GetSafeHwnd()) m_pStatic->SendMessage(WM_SETFONT, wParam, lParam);
        if (m_pPopup->GetList()->GetSafeHwnd()) m_pPopup->GetList()->SendMessage(WM_SETFONT, wParam, lParam);
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
