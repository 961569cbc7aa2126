/*
 * Keeps its entries as ColorItem objects in m_items and gives the list box their addresses as item
 * data; measuring and drawing read them back through the shared color item functions. This works
 * only without CBS_HASSTRINGS, which PreCreateWindow clears, since AddString would otherwise take
 * the pointer for text.
 */
#include "midi/views/color_combo.h"

IMPLEMENT_DYNAMIC(CColorCombo, CComboBox)

CColorCombo::CColorCombo() = default;

CColorCombo::~CColorCombo() {
    // The entries go before the window that points at them.
    if (m_hWnd) ResetContent();
    m_items.clear();
    DestroyWindow();
}

int CColorCombo::AddItem(COLORREF color, const CString& text) {
    auto item = std::make_unique<ColorItem>(ColorItem{color, text});
    // The object is allocated on its own, so this address stays valid when m_items grows.
    ColorItem* data = item.get();
    m_items.push_back(std::move(item));
    return AddString(reinterpret_cast<LPCTSTR>(data));
}

int CColorCombo::GetFieldExtra() const {
    CRect client(0, 0, 0, 0);
    if (m_hWnd) GetClientRect(&client);
    return client.Height() - GetItemHeight(-1);
}

BOOL CColorCombo::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style = (cs.style | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED) & ~(CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS);
    return CComboBox::PreCreateWindow(cs);
}

void CColorCombo::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (mis) MeasureColorItem(*this, *mis);
}

void CColorCombo::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis) return;
    const bool marked = (dis->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
    DrawColorItem(*dis, marked && GetDroppedState(), m_bOwnFont);
}
