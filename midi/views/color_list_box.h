#pragma once
// A list box whose entries are a colour swatch and a text (the tracks of the MIDI selection
// dialog). Each entry owns its colour and text through its item data until the window goes.
#include "midi/views/color_item.h"
#include "platform/controls.h"

class CColorListBox : public CListBox {
    DECLARE_DYNAMIC(CColorListBox)
public:
    // A new entry; its index.
    int AddItem(COLORREF color, const CString& text);
    // Fixed-height owner-drawn entries, whatever the style asked.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

    bool m_bOwnFont = false;

protected:
    // Every entry's colour and text are freed, then the list is emptied.
    void OnDestroy() override;
};
