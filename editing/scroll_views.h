#pragma once
// Views that scroll a drawing plane larger than the window, with two bands along the top and left
// edges that scroll in one direction only (rulers live there), and the zooming view built on it
// (zoom limits, View > Zoom, zoom to a point or a rectangle).
#include "platform/docview.h"

class CSelectionRect;
struct ScaledSize;

class CScrView : public CView {
    DECLARE_DYNAMIC(CScrView)
public:
    // A scroll range above this many pixels gets a scroll unit above 1.
    static constexpr int kMaxBarPosition = 32760;

    CScrView();

    // The plane is TOTAL pixels; a line scroll moves LINE pixels.
    void SetScrollSizes(int totalX, int totalY, int lineX, int lineY);
    // Scroll position in pixels (bar positions times the units).
    CPoint GetScrollPosition() const;
    // The same for one bar (SB_HORZ, SB_VERT).
    int GetScrollPos(int bar) const;
    // The largest scroll position of a bar, in pixels: the scroll range.
    int GetScrollLimit(int bar) const;
    void ScrollToPosition(int x, int y);
    void ScrollHorz(UINT code, int x);
    void ScrollVert(UINT code, int y);
    // CODE: horizontal code in the low byte, vertical in the high byte (SB_LINEUP ... SB_BOTTOM;
    // any other value leaves that direction); POS in bar units.
    virtual BOOL OnScroll(UINT code, UINT pos, BOOL doScroll = TRUE);
    virtual BOOL OnScrollBy(int dx, int dy, BOOL doScroll = TRUE);
    void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;

    virtual void ZoomIn() {}
    virtual void ZoomOut() {}
    // Keeps the last mouse position, then the default handling.
    virtual void OnMouseMoveHook(UINT flags, int x, int y);

    int GetTopBand() const { return m_nTopBand; }
    int GetLeftBand() const { return m_nLeftBand; }
    void SetBands(int top, int left) {
        m_nTopBand = top;
        m_nLeftBand = left;
    }
    CSize GetScrollRange() const { return CSize(m_rangeX, m_rangeY); }
    CSize GetTotalSize() const { return CSize(m_totalX, m_totalY); }
    CSize GetPageSize2() const { return CSize(m_pageX, m_pageY); }
    CSize GetLineSize() const { return CSize(m_lineX, m_lineY); }
    CSize GetBarMaximum() const { return CSize(m_barMaxX, m_barMaxY); }
    CSize GetScrollUnit() const { return CSize(m_unitX, m_unitY); }
    CPoint GetLastMouse() const { return CPoint(m_lastMouseX, m_lastMouseY); }

protected:
    void OnSize(UINT type, int cx, int cy) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override;
    BOOL OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

    // A mouse move at the last mouse position is posted, so that what follows the mouse is shown
    // again after a scroll, a zoom or a release.
    void RepostLastMouse(UINT flags) {
        PostMessage(WM_MOUSEMOVE, flags, MAKELPARAM(m_lastMouseX, m_lastMouseY));
    }
    // Whether BAR can move: the window's own bar, or an enabled scroll-bar control.
    bool CanScroll(int bar) const;
    // Shows and sets up one bar after the sizes changed.
    void UpdateBar(int bar, int total, int page, int unit, int barMax);

    int m_rangeX = 0, m_rangeY = 0;
    int m_totalX = 0, m_totalY = 0;
    int m_pageX = 0, m_pageY = 0;
    int m_lineX = 0, m_lineY = 0;
    int m_barMaxX = 0, m_barMaxY = 0;
    int m_lastMouseX = 0, m_lastMouseY = 0;
    int m_nTopBand = 0;
    int m_nLeftBand = 0;
    int m_unitX = 1, m_unitY = 1;

private:
    bool m_bSettingSizes = false;
};

class CScrollZoomView : public CScrView {
    DECLARE_DYNAMIC(CScrollZoomView)
public:
    static constexpr double kMinZoom = 0.2160763888888889;
    static constexpr double kMaxZoom = 14.11111111111111;
    // One zoom step: the fourth root of 2.
    static constexpr double kZoomStep = 1.189207115002721;
    static constexpr double kZoomStepBack = 0.8408964152537146;
    static constexpr UINT kFirstZoomCommand = 40270;
    static constexpr UINT kLastZoomCommand = 40286;

    CScrollZoomView();

    double GetZoom() const { return m_zoom; }
    double GetZoomPercent() const { return m_zoom * GetPercentFactor(); }
    // Percent per zoom unit: preference 49 x 20.952 for inches (preference 48 = 0), / 2.54 for
    // centimetres (1), 0 otherwise.
    static double GetPercentFactor();
    // The display unit of lengths: program preference 48 (0 inches, 1 centimetres, anything else
    // no unit); 0 without program settings.
    static int GetDisplayUnits();
    // The zoom percent as shown: rounded up, a rounding excess below 1e-9 dropped.
    static int RoundPercent(double percent);

    void ZoomIn() override;
    void ZoomOut() override;
    // The current page's size and origin (page units, or pixels at the zoom); none here.
    virtual CSize GetPageSize() const { return CSize(0, 0); }
    virtual CPoint GetPageOrigin(bool inPixels) const {
        (void)inPixels;
        return CPoint(0, 0);
    }
    // Stores ZOOM clamped to the limits.
    virtual void SetZoom(double zoom);
    // Zooms to ZOOM with the page-unit point (X, Y) in the middle of the window (MODE 1: Y at the
    // top of a page-high window).
    virtual void ZoomAt(double zoom, int x, int y, int mode, bool mirror);
    // Scrolls the pixel point (X, Y) to the middle of the window (MODE 2: to its top-left).
    virtual void ScrollCentredOn(int x, int y, int mode, bool mirror);
    virtual void ZoomToRect(const CSelectionRect& rect, int mode);
    // The rectangle from ANCHOR to CURRENT fills the window (a drag), or a click there zooms in
    // by the square root of 2.
    void ZoomToPoints(const ScaledSize& anchor, const ScaledSize& current, int mode);
    // Zooms by FACTOR keeping the page-unit point (X, Y) where it is in the window.
    virtual void ZoomAroundPoint(int x, int y, double factor);
    // The middle of the visible area in page units (the client size less the bands when
    // WITHOUTBANDS).
    CPoint GetVisibleCentre(bool withoutBands = false) const;

protected:
    void OnZoomCommand(UINT id);
    void OnUpdateZoomCommand(CCmdUI* ui);

    double m_zoom = 0.0;
};
