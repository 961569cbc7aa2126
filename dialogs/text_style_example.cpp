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
    CPaintDC dc(this);
    CRect r;
    GetClientRect(&r);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    CDC mem;
    CBitmap canvas;
    if (!mem.CreateCompatibleDC(&dc) || !canvas.CreateCompatibleBitmap(&dc, r.Width(), r.Height())) return;
    CBitmap* oldBitmap = mem.SelectObject(&canvas);
    mem.FillSolidRect(&r, RGB(255, 255, 255));
    if (m_bShown) {
        CFont font;
        font.CreateFontIndirect(&m_style.font);
        CFont* oldFont = mem.SelectObject(&font);
        mem.SetBkMode(TRANSPARENT);
        mem.SetTextColor(m_style.color);
        const CString text =
            m_sample.empty() ? CString(std::string(m_style.GetName()).c_str()) : CString(m_sample.c_str());
        mem.TextOut(0, 0, text);
        mem.SelectObject(oldFont);
    }
    dc.BitBlt(0, 0, r.Width(), r.Height(), &mem, 0, 0, SRCCOPY);
    mem.SelectObject(oldBitmap);
}
