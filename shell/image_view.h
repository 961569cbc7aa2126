#pragma once
// The view of a page-image document: the current page at one of twelve zoom steps, rendered once
// per update into a display bitmap (monochrome for a bilevel page) that painting copies; the
// status panes, printing and Save as PDF, the hand-over to recognition, and the image tools
// (selection with a floating selection, line, brush, deskew line, zoom clicks), whose mouse
// handling is in image_view_tools.cpp.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "images/raster_image.h"
#include "platform/docview.h"
#include "shell/image_tracker.h"

class CImageDoc;

class CImageView : public CScrollView {
    DECLARE_DYNCREATE(CImageView)
public:
    static constexpr std::array<int, 12> kZoomSteps{8, 10, 12, 14, 16, 20, 25, 33, 50, 100, 200, 400};
    static constexpr int kDefaultZoomIndex = 7;
    static constexpr UINT kFirstZoomCommand = 40270;
    // Status panes.
    enum { kMessagePane = 0, kPagePane = 2, kPositionPane = 3, kSizePane = 4, kZoomPane = 10 };

    CImageView();
    ~CImageView() override;

    CImageDoc* GetDocument() const;
    int GetZoomIndex() const { return m_nZoom; }
    int GetZoomPercent() const { return kZoomSteps[static_cast<std::size_t>(m_nZoom)]; }
    void SetZoomIndex(int index);

    void OnDraw(CDC* dc) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    BOOL OnScrollBy(CSize size, BOOL doScroll = TRUE) override;
    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;

    // The bitmap of IMAGE at full size; MakeDisplayBitmap renders SOURCE (image pixels) of it
    // onto DESTINATION's size (a grey bitmap too large for the screen steps the zoom down, unless
    // FOR_SCREEN is false: printing leaves the view's zoom alone).
    BOOL MakePageBitmap(CBitmap& bitmap, const ly::RasterImage* image);
    BOOL MakeDisplayBitmap(CBitmap& bitmap, const ly::RasterImage* image, const CRect& source,
                           const CRect& destination, bool forScreen = true);
    void CenterOnImagePoint(int x, int y);

    // Coordinates: view pixels are the zoomed page's, image pixels the page's own.
    CRect ImageRect(const ly::RasterImage* image) const;
    CRect ImageViewRect(const ly::RasterImage* image) const;
    CPoint ViewToImagePoint(CPoint point) const;
    CRect ViewToImageRect(const CRect& rect) const;

    void ShowZoomStatus();
    void ShowPageStatus();
    void ShowPositionStatus(CPoint imagePoint);
    void ShowSizeStatus(int width, int height, bool absolute);

    // Esc: the selection and the brush stroke are dropped (a floating selection too).
    void CancelSelection();
    // The selection rectangle emptied (a change of page).
    void ClearSelection();
    void SaveAsPdf();
    void OnRecognize();

    const CImageTracker& GetTracker() const { return m_tracker; }
    CBitmap& GetDisplayBitmap() { return m_displayBitmap; }
    bool HasFloatingDisplay() const { return m_pFloatingBitmap != nullptr; }

    // ---- tools (image_view_tools.cpp)
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnMeasureItem(int ctlId, LPMEASUREITEMSTRUCT mis) override;
    void OnDrawItem(int ctlId, LPDRAWITEMSTRUCT dis) override;

    void OnCrop();
    void OnCopy();
    void OnCut();
    void OnDelete();
    void OnPaste();
    // Cut (with TOCLIPBOARD) and Delete: the selection's content goes, white stays.
    void RemoveSelection(bool toClipboard);
    void OnSelectAll();
    void OnLineWidthMenu();

    BOOL BuildFloatingSelection(bool erase, const ly::RasterImage* image);
    void EraseRect(const CRect& imageRect);
    // Draws the tool's work into the page; UPDATE: the views are updated too.
    void CommitEdit(bool update = true);

protected:
    BOOL OnEraseBkgnd(CDC* dc) override;
    void DrawWithFloating(CDC* dc);
    void DrawToolFeedback();
    // DRAW on a full-size bitmap of the current page (in the display bitmap), which then becomes
    // the page with the page's resolutions; false without a page or a bitmap.
    bool DrawIntoPage(const std::function<void(CDC*)>& draw);
    void DrawToolIntoBitmap(CDC* dc, CBitmap& page);
    void DrawBrushStroke(CDC* dc);
    void BlitOpaque(CDC* dc, CBitmap& floating, CPoint at);
    void BlitTransparent(CDC* dc, CBitmap& page, CBitmap& floating, CPoint at);
    void AutoScroll(CPoint client);
    // The normalised tracker rectangle as client pixels, grown for the tool's feedback.
    CRect FeedbackClientRect() const;
    void DropFloatingDisplay();
    // The inner rectangle of the tracker (less the frame) in image pixels.
    CRect InnerImageRect() const;
    void ZoomClick(CPoint viewPoint, int step);
    // A drag started with the tool's own rules at the view point.
    void StartToolDrag(CPoint viewPoint);
    void UpdateCommands();

    bool m_bRecentre = false;
    CPoint m_recentre;
    int m_nZoom = kDefaultZoomIndex;
    CBitmap m_displayBitmap;
    std::unique_ptr<CBitmap> m_pFloatingBitmap;
    CImageTracker m_tracker;
    std::vector<CPoint> m_brushPoints;
    CPoint m_dragOrigin;
    bool m_bPrintingPdf = false;
    bool m_bFloatingThresholded = false;
};
