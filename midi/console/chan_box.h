#pragma once
// A box of one solid colour with a centred number (a voice or channel, shown from 1), in black or
// white, whichever reads better on the colour. Its owner paints it with its colours.
#include "platform/controls.h"
#include "platform/gdi.h"

class CChanBox : public CStatic {
    DECLARE_DYNAMIC(CChanBox)
public:
    BOOL Create(int number, COLORREF colour, const RECT& rect, CWnd* parent, UINT id);
    void SetColor(COLORREF colour);
    // Shows N + 1 ("%2d"), nothing for N < 0.
    void SetNumber(int n);
    int GetNumber() const { return m_nNumber; }
    COLORREF GetColor() const { return m_crColor; }
    COLORREF GetTextColor() const { return m_crText; }
    CBrush* GetBrush() { return &m_brush; }

protected:
    void OnDestroy() override;

    CBrush m_brush;
    COLORREF m_crColor = RGB(0, 0, 0);
    int m_nNumber = -1;
    CFont m_font;
    COLORREF m_crText = RGB(255, 255, 255);
};
