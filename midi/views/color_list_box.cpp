/*
 * Keeps each entry as a heap ColorItem whose pointer is stored as the list's item data; drawing is
 * left to the shared colour item functions.
 */
#include "midi/views/color_list_box.h"

IMPLEMENT_DYNAMIC(CColorListBox, CListBox)

int CColorListBox::AddItem(COLORREF color, const CString& text) {
    auto* item = new ColorItem{color, text};
    const int index = AddString(reinterpret_cast<LPCTSTR>(item));
    // An entry the list refused owns nothing.
    if (index < 0) delete item;
    return index;
}

// Without LBS_HASSTRINGS the list stores the pointer given to AddString instead of copying
// characters.
BOOL CColorListBox::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style = (cs.style | LBS_OWNERDRAWFIXED) & ~(LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS);
    return CListBox::PreCreateWindow(cs);
}

void CColorListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) {
    if (mis) MeasureColorItem(*this, *mis);
}

void CColorListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
    if (!dis) return;
    DrawColorItem(*dis, (dis->itemState & (ODS_SELECTED | ODS_FOCUS)) != 0, m_bOwnFont);
}

void CColorListBox::OnDestroy() {
    // Freed before ResetContent, which drops the pointers.
    for (int i = 0; i < GetCount(); ++i) delete reinterpret_cast<ColorItem*>(GetItemData(i));
    ResetContent();
    CListBox::OnDestroy();
}
