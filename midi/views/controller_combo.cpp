/*
 * Fills a drop-down list with the velocity lane, the tempo lane and controllers 1 to 127, and
 * paints the entries itself. Create stores the owner before the window exists, since measuring
 * asks the owner for its bands. An entry holds just a number as its item data; DrawItem turns it
 * into a name through EntryText when painting.
 */
#include "midi/views/controller_combo.h"

#include <algorithm>

#include "midi/views/controllers_view.h"
#include "platform/cursor.h"
#include "platform/gdi.h"
#include "platform/stringtable.h"

IMPLEMENT_DYNAMIC(CGrCtControllerCmb, CComboBox)

namespace {
// Controller n has its name at 33000 + n, so controller 7 is 33007 and 127 is 33127, just below
// the two lane names.
constexpr UINT kFirstControllerName = 33000;
constexpr UINT kVelocityName = 33128;
constexpr UINT kTempoName = 33129;
}  // namespace

BOOL CGrCtControllerCmb::Create(CMidiControllersView* owner, int width, int height) {
    m_pOwner = owner;
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED;
    // The height given here includes the dropped list; the field's own height is set through item
    // -1 below.
    if (!CComboBox::Create(style, CRect(0, 0, width, 18 * height), owner, kId)) return FALSE;
    SetItemHeight(-1, static_cast<UINT>(std::max(1, height - 5)));
    // Without a sort style the entries keep this order: velocity at index 0, tempo at 1,
    // controller n at n + 1. The controllers view uses the index as its lane kind.
    AddString(reinterpret_cast<LPCTSTR>(static_cast<DWORD_PTR>(kVelocity)));
    SetItemData(0, kVelocity);
    AddString(reinterpret_cast<LPCTSTR>(static_cast<DWORD_PTR>(kTempo)));
    SetItemData(1, kTempo);
    // Controller 0 is not offered.
    for (int n = 1; n <= 127; ++n) {
        const int index = AddString(reinterpret_cast<LPCTSTR>(static_cast<DWORD_PTR>(n)));
        SetItemData(index, static_cast<DWORD_PTR>(n));
    }
    return TRUE;
}

void CGrCtControllerCmb::Resize(int width, int height) {
    if (!m_hWnd) return;
    SetItemHeight(-1, static_cast<UINT>(std::max(1, height - 3)));
    CRect rect;
    GetWindowRect(&rect);
    // MoveWindow wants a child's position in its parent's coordinates, while GetWindowRect gives
    // screen ones.
    if (CWnd* parent = GetParent()) parent->ScreenToClient(&rect);
    MoveWindow(rect.left, rect.top, width, rect.Height());
}

CString CGrCtControllerCmb::EntryText(int number) {
    if (number == kVelocity) return CString(ly::LoadStringById(kVelocityName).value_or("VELOCITY"));
    if (number == kTempo) return CString(ly::LoadStringById(kTempoName).value_or("TEMPO"));
    return CString(ly::LoadStringById(kFirstControllerName + static_cast<UINT>(number)).value_or(""));
}

void CGrCtControllerCmb::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (!mis) return;
    if (m_pOwner) {
        mis->itemWidth = static_cast<UINT>(m_pOwner->GetLeftBand());
        mis->itemHeight = static_cast<UINT>(std::max(1, m_pOwner->GetTopBand() * 3 / 4));
    } else {
        mis->itemWidth = 64;
        mis->itemHeight = 12;
    }
}

void CGrCtControllerCmb::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    if (!dc) return;
    CRect item(dis->rcItem);
    const bool inverted = (dis->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0 && GetDroppedState();
    CPen white(PS_SOLID, 0, RGB(255, 255, 255));
    CBrush fill(RGB(255, 255, 255));
    CPen* oldPen = dc->SelectObject(&white);
    CBrush* oldBrush = dc->SelectObject(&fill);
    // R2_NOTCOPYPEN writes the inverse of the white pen and brush, so the highlighted entry gets a
    // black ground.
    const int rop = dc->SetROP2(inverted ? R2_NOTCOPYPEN : R2_COPYPEN);
    dc->Rectangle(&item);
    dc->SetROP2(rop);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    // An itemID of -1 means no entry; number 0 then leaves a blank field.
    const int number = static_cast<int>(static_cast<int>(dis->itemID) >= 0 ? dis->itemData : 0);
    if (number < 1) return;
    CFont font;
    const int height = std::min(item.Height(), item.Width());
    font.CreateFont(height, 0, 0, 0, FW_LIGHT, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    CFont* oldFont = dc->SelectObject(&font);
    const int mode = dc->SetBkMode(TRANSPARENT);
    const COLORREF colour = dc->SetTextColor(inverted ? RGB(255, 255, 255) : RGB(0, 0, 0));
    CRect text = item;
    text.left += 5;
    // Centred vertically in name only: without the single-line flag the text stays at the top.
    dc->DrawText(EntryText(number), &text, DT_LEFT | DT_VCENTER);
    dc->SetTextColor(colour);
    dc->SetBkMode(mode);
    dc->SelectObject(oldFont);
}

BOOL CGrCtControllerCmb::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}
