#pragma once
// An entry of the owner-drawn colour lists (CColorCombo, CColorListBox): a colour swatch followed
// by a text, and how such an entry is measured and drawn.
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "platform/wnd.h"

struct ColorItem {
    COLORREF color = 0;
    CString text;
};

// The entry's height is the height of CONTROL's font; an entry with a text asks for its text's
// width in that font plus the height plus 3.
void MeasureColorItem(CWnd& control, MEASUREITEMSTRUCT& mis);
// Draws the entry in the highlight colours when HIGHLIGHTED, else in the window colours: the
// swatch in a square 2 pixels inside the entry, the text from 1 pixel right of it (in "Arial" of
// the text's height with OWNFONT).
void DrawColorItem(const DRAWITEMSTRUCT& dis, bool highlighted, bool ownFont);
