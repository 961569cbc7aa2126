/*
 * Measures and draws one entry of an owner-drawn control, a colour square followed by a text, with
 * a ColorItem pointer as the item data. The square's size follows the entry's height.
 */
#include "midi/views/color_item.h"

#include <cstdlib>

#include "platform/desktop.h"
#include "platform/gdi.h"

namespace {

int FontHeight(const CWnd& control) {
    LOGFONT lf{};
    if (CFont* font = control.GetFont()) font->GetLogFont(&lf);
    // Windows gives a character height as a negative number, hence the absolute value; zero means
    // no usable font height, and the default GUI font steps in.
    if (lf.lfHeight != 0) return std::abs(lf.lfHeight);
    CFont gui;
    if (gui.CreateStockObject(DEFAULT_GUI_FONT)) gui.GetLogFont(&lf);
    return std::abs(lf.lfHeight);
}

}  // namespace

void MeasureColorItem(CWnd& control, MEASUREITEMSTRUCT& mis) {
    const int height = FontHeight(control);
    // Set before the early return, so an entry without text still gets its height.
    mis.itemHeight = static_cast<UINT>(height);
    const auto* item = reinterpret_cast<const ColorItem*>(mis.itemData);
    if (!item || item->text.empty() || !control.m_hWnd) return;
    CClientDC dc(&control);
    CFont* oldFont = control.GetFont() ? dc.SelectObject(control.GetFont()) : nullptr;
    const CSize extent = dc.GetTextExtent(item->text);
    if (oldFont) dc.SelectObject(oldFont);
    // The height stands in for the square's width: a text 50 wide at height 12 asks for 65.
    mis.itemWidth = static_cast<UINT>(extent.cx + height + 3);
}

void DrawColorItem(const DRAWITEMSTRUCT& dis, bool highlighted, bool ownFont) {
    const auto* item = reinterpret_cast<const ColorItem*>(dis.itemData);
    // An item number of -1 means that there is no entry to draw.
    if (static_cast<int>(dis.itemID) < 0 || !item) return;
    CDC* dc = CDC::FromHandle(dis.hDC);
    if (!dc) return;
    const COLORREF background = ::GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF foreground = ::GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    CRect entry(dis.rcItem);
    dc->FillSolidRect(&entry, background);
    CRect swatch = entry;
    swatch.DeflateRect(2, 2);
    // An entry 16 high gives a square of 12, from 2 to 14, and the text starts at 15.
    swatch.right = swatch.left + swatch.Height();
    CBrush fill(item->color);
    CBrush* oldBrush = dc->SelectObject(&fill);
    dc->Rectangle(&swatch);
    // The brush must be out of the device context before it is destroyed at the end of the
    // function; the same goes for the font below.
    dc->SelectObject(oldBrush);
    CRect text(swatch.right + 1, entry.top, entry.right, entry.bottom);
    CFont arial;
    CFont* oldFont = nullptr;
    if (ownFont &&
        arial.CreateFont(text.Height(), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, "Arial"))
        oldFont = dc->SelectObject(&arial);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const COLORREF oldColour = dc->SetTextColor(foreground);
    dc->DrawText(item->text, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->SetTextColor(oldColour);
    dc->SetBkMode(oldMode);
    if (oldFont) dc->SelectObject(oldFont);
}
