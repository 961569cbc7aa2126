#pragma once
// The playback console's scroll bar, drawn from bitmaps: a window of the class "MCScrollBar"
// that keeps its range and position in a hidden standard scroll bar and tells its parent
// WM_HSCROLL or WM_VSCROLL like a standard one (line steps, thumb tracking and thumb
// position only). Holding the button beside the thumb walks the thumb up to the pointer.
#include <memory>

#include "midi/console/mc_repetition.h"
#include "platform/gdi.h"
#include "platform/wnd.h"

inline constexpr char kMCScrollBarClass[] = "MCScrollBar";

// Registers the window class "MCScrollBar" (once; true when it is there).
bool RegisterMCScrollBarClass();

class CMCScrollBar : public CWnd, public CMCRepetition {
    DECLARE_DYNCREATE(CMCScrollBar)
public:
    CMCScrollBar() = default;
    ~CMCScrollBar() override;

    // A bar of its own with a hidden standard bar (id ID x 2) holding range and position.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Takes the place of a dialog's scroll bar, which keeps range and position, hidden, with
    // its id doubled.
    BOOL SubclassScrollBar(CScrollBar* bar);
    // The pictures (zero: none for the last four) and the travel of the thumb in client
    // coordinates.
    BOOL SetBitmaps(UINT background, UINT thumb, int minX, int minY, int maxX, int maxY,
                    UINT backgroundMask = 0, UINT thumbMask = 0, UINT disabledBackground = 0,
                    UINT disabledThumb = 0);
    void SetFillBrush(CBrush* brush) { m_pFillBrush = brush; }
    void SetFillColor(COLORREF colour) { m_crFill = colour; }

    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(LPINT minPos, LPINT maxPos) const;
    int GetScrollPos() const;
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    // The position last sent while dragging.
    int GetTrackPos() const { return m_nLastSent; }

    CScrollBar* GetRangeHolder() const { return m_pHolder; }
    bool IsHorizontal() const { return m_bHorizontal; }
    const CRect& GetThumbRect() const { return m_rcThumb; }
    bool IsDragging() const { return m_bDragging; }
    // The thumb's leading edge for a position, and the position for a leading edge.
    int PosToPixel(int pos) const;
    int PixelToPos(int edge) const;

    void Repeat() override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override { return TRUE; }
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnEnable(BOOL enable) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnDestroy() override;

private:
    void Take(CScrollBar* holder, bool owned);
    // Along the bar: the travel's ends and the thumb's length.
    int TravelLow() const { return m_bHorizontal ? m_nMinX : m_nMinY; }
    int TravelHigh() const { return m_bHorizontal ? m_nMaxX : m_nMaxY; }
    int ThumbLength() const { return m_bHorizontal ? m_rcThumbRest.Width() : m_rcThumbRest.Height(); }
    int Along(CPoint p) const { return m_bHorizontal ? p.x : p.y; }
    // The thumb with its leading edge at EDGE, across the whole bar.
    void PlaceThumb(int edge);
    void Notify(UINT code, int pos);

    CScrollBar* m_pHolder = nullptr;
    bool m_bOwnsHolder = false;
    bool m_bTowardEnd = false;
    bool m_bHorizontal = true;
    CRect m_rcClient;
    int m_nMinX = 0, m_nMinY = 0, m_nMaxX = 0, m_nMaxY = 0;
    CRect m_rcThumbRest;
    CRect m_rcThumb;
    int m_nDragOffset = 0;
    int m_nLastSent = 0;
    bool m_bDragging = false;
    CPoint m_ptPointer;
    CBrush* m_pFillBrush = nullptr;
    COLORREF m_crFill = RGB(240, 240, 240);
    CSize m_szBackground;
    CSize m_szThumb;
    CBitmap* m_pBackground = nullptr;
    CBitmap* m_pThumb = nullptr;
    CBitmap* m_pBackgroundMask = nullptr;
    CBitmap* m_pThumbMask = nullptr;
    CBitmap* m_pDisabledBackground = nullptr;
    CBitmap* m_pDisabledThumb = nullptr;
};

// The console's position bar.
class CLScroll : public CMCScrollBar {};
