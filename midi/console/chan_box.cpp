/*
 * Keeps the colour, brush, text colour and number of a small static control together, so that
 * whoever paints it can fetch a matching set. Colour and number may be set before the window
 * exists.
 */
#include "midi/console/chan_box.h"

#include "platform/cstring.h"

IMPLEMENT_DYNAMIC(CChanBox, CStatic)

void CChanBox::SetColor(COLORREF colour) {
    // Every colour shows as it is on the screens the program draws on.
    m_crColor = colour;
    // Green counts twice, so the sum runs from 0 to 1020. Pure red gives 255 and white text, pure
    // green 510 and black text.
    const int weight = GetRValue(colour) + 2 * GetGValue(colour) + GetBValue(colour);
    m_crText = weight <= 384 ? RGB(255, 255, 255) : RGB(0, 0, 0);
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(colour);
    if (GetSafeHwnd()) Invalidate();
}

void CChanBox::SetNumber(int n) {
    m_nNumber = n;
    CString text;
    if (n >= 0) text.Format("%2d", n + 1);
    if (GetSafeHwnd()) {
        SetWindowText(text);
        Invalidate();
    }
}

BOOL CChanBox::Create(int number, COLORREF colour, const RECT& rect, CWnd* parent, UINT id) {
    SetColor(colour);
    // The font is made once, at two thirds of the box height: 18 pixels give 12.
    if (!m_font.GetSafeHandle()) {
        const int height = 2 * (rect.bottom - rect.top) / 3;
        m_font.CreateFont(height, 0, 0, 0, FW_LIGHT, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_CHARACTER_PRECIS,
                          CLIP_CHARACTER_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    }
    if (!CStatic::Create("", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY, rect, parent,
                         id))
        return FALSE;
    SetFont(&m_font);
    SetNumber(number);
    return TRUE;
}

void CChanBox::OnDestroy() {
    m_brush.DeleteObject();
    CStatic::OnDestroy();
}
