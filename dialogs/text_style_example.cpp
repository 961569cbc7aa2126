/*
 * Draws a sample text in a given style through a buffered paint; Show stores copies of style and
 * sample and asks for the repaint that uses them.
 */
#include "dialogs/text_style_example.h"

#include "platform/gdi.h"

void CTextStyleExample::Show(const tagETextStyle* style, const std::string& sample) {
    m_bShown = style != nullptr;
    if (style) m_style = *style;
    m_sample = sample;
    if (m_hWnd) Invalidate(TRUE);
}

BOOL CTextStyleExample::OnEraseBkgnd(CDC*) { return FALSE; }

void CTextStyleExample::OnPaint() {
    PaintBuffered(this, [this](CDC& mem, const CRect& r) {
        mem.FillSolidRect(&r, RGB(255, 255, 255));
        // Comes after the fill, so a null style leaves a plain white area.
        if (!m_bShown) return;
        CFont font;
        font.CreateFontIndirect(&m_style.font);
        CFont* oldFont = mem.SelectObject(&font);
        mem.SetBkMode(TRANSPARENT);
        mem.SetTextColor(m_style.color);
        const CString text =
            m_sample.empty() ? CString(std::string(m_style.GetName()).c_str()) : CString(m_sample.c_str());
        mem.TextOut(0, 0, text);
        // The font is local and must be out of the device context before it is destroyed.
        mem.SelectObject(oldFont);
    });
}
