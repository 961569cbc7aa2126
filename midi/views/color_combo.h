#pragma once
// A drop-down list whose entries are a colour swatch and a text (the voice and channel colours
// of tracks). It owns its entries.
#include <memory>
#include <vector>

#include "midi/views/color_item.h"
#include "platform/controls.h"

class CColorCombo : public CComboBox {
    DECLARE_DYNAMIC(CColorCombo)
public:
    CColorCombo();
    ~CColorCombo() override;

    // A new entry; its index.
    int AddItem(COLORREF color, const CString& text);
    // The combo's client height less the height of its selection field.
    int GetFieldExtra() const;
    // A drop-down list of fixed-height owner-drawn entries, whatever the style asked.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    // The highlight colours only for the selected or focused entry of the open list.
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    // The texts are drawn in "Arial" of each entry's height.
    bool m_bOwnFont = false;

private:
    std::vector<std::unique_ptr<ColorItem>> m_items;
};
