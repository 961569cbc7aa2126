/*
 * Shows, prints and hands on the current page of an image document. A zoom or document change
 * arrives at OnUpdate, which renders the page into the display bitmap, brings the floating
 * selection's bitmap in line with the document and refreshes the status panes; OnDraw then only
 * copies. The tracker works in zoomed view pixels, while the document's images use their own
 * pixels, so coordinates are converted between the two. Printing renders a separate bitmap for
 * each page and leaves the display bitmap alone.
 */
#include "shell/image_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "images/grey_levels.h"
#include "images/pdf_printer.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/print.h"
#include "shell/image_doc.h"
#include "shell/image_wait.h"
#include "shell/lyrano_app.h"
#include "shell/startup_hooks.h"

IMPLEMENT_DYNCREATE(CImageView, CScrollView)

namespace {

// One command for each entry of kZoomSteps; a change in the number of steps must change this range
// too.
constexpr UINT kLastZoomCommand = CImageView::kFirstZoomCommand + 11;
constexpr UINT kFirstUnusedZoom = 40282;
constexpr UINT kLastUnusedZoom = 40285;
constexpr UINT kFilePrint = 57607;
constexpr UINT kSaveAsPdf = 34106;
constexpr UINT kRecognize = 32863;
constexpr UINT kCancel = 2;
constexpr UINT kCrop = 32805;
constexpr UINT kCopy = 57634;
constexpr UINT kCut = 57635;
constexpr UINT kDelete = 57632;
constexpr UINT kPaste = 57637;
constexpr UINT kSelectAll = 57642;
constexpr UINT kLineWidthButton = 33194;
constexpr UINT kPageStatus = 24695;
constexpr UINT kPdfPrinterMissing = 61490;

}  // namespace

CImageView::CImageView() {
    // The offset from the first command is the zoom index: 40279 gives 9, which is 100 percent.
    MapCommandRange(kFirstZoomCommand, kLastZoomCommand,
                    [this](UINT id) { SetZoomIndex(static_cast<int>(id - kFirstZoomCommand)); });
    MapUpdateUIRange(kFirstZoomCommand, kLastZoomCommand, [this](CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetRadio(static_cast<int>(ui->m_nID - kFirstZoomCommand) == m_nZoom);
    });
    // These four identifiers follow directly on the zoom range and have no step, so their items
    // stay grey.
    MapUpdateUIRange(kFirstUnusedZoom, kLastUnusedZoom, [](CCmdUI* ui) { ui->Enable(FALSE); });
    MapCommand(kFilePrint, [this] { OnFilePrint(); });
    MapUpdateUI(kFilePrint,
                [this](CCmdUI* ui) { ui->Enable(GetDocument() && GetDocument()->GetPageCount() > 0); });
    MapCommand(kSaveAsPdf, [this] { SaveAsPdf(); });
    MapUpdateUI(kSaveAsPdf,
                [this](CCmdUI* ui) { ui->Enable(GetDocument() && GetDocument()->GetPageCount() > 0); });
    MapCommand(kRecognize, [this] { OnRecognize(); });
    MapCommand(kCancel, [this] { CancelSelection(); });
    UpdateCommands();
}

void CImageView::UpdateCommands() {
    MapCommand(kCrop, [this] { OnCrop(); });
    MapCommand(kCopy, [this] { OnCopy(); });
    MapCommand(kCut, [this] { OnCut(); });
    // Crop, Copy and Cut share this test. The rectangle is normalised first because IsRectEmpty
    // also calls a rectangle with crossed edges empty, as one dragged up or left is until the drag
    // ends.
    auto selection = [this](CCmdUI* ui) {
        const CImageDoc* doc = GetDocument();
        ui->Enable(doc && doc->GetTool() == CImageDoc::kSelection && !m_tracker.Normalised().IsRectEmpty());
    };
    for (const UINT id : {kCrop, kCopy, kCut}) MapUpdateUI(id, selection);
    MapCommand(kDelete, [this] { OnDelete(); });
    MapUpdateUI(kDelete, [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapCommand(kPaste, [this] { OnPaste(); });
    MapUpdateUI(kPaste, [](CCmdUI* ui) { ui->Enable(::IsClipboardFormatAvailable(CF_DIB)); });
    MapCommand(kSelectAll, [this] { OnSelectAll(); });
    MapUpdateUI(kSelectAll, [](CCmdUI* ui) { ui->Enable(TRUE); });
    MapCommand(kLineWidthButton, [this] { OnLineWidthMenu(); });
    MapUpdateUI(kLineWidthButton, [](CCmdUI* ui) { ui->Enable(TRUE); });
}

CImageView::~CImageView() {
    DropFloatingDisplay();
    m_brushPoints.clear();
    m_displayBitmap.DeleteObject();
}

// Null without a document or with one of another class, so callers test the result.
CImageDoc* CImageView::GetDocument() const { return dynamic_cast<CImageDoc*>(m_pDocument); }

void CImageView::SetZoomIndex(int index) {
    // GetZoomPercent indexes the table unchecked and relies on this clamp to 0 to 11.
    m_nZoom = std::clamp(index, 0, static_cast<int>(kZoomSteps.size()) - 1);
    // A null sender leaves no view out, so this view's own OnUpdate runs too and renders the new
    // size.
    if (CImageDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------- coordinates

CRect CImageView::ImageRect(const ly::RasterImage* image) const {
    return CRect(0, 0, ly::GetImageWidth(image), ly::GetImageHeight(image));
}

CRect CImageView::ImageViewRect(const ly::RasterImage* image) const {
    // Sizes are cut to whole pixels: 1275 at 33 percent is 420.75 and gives 420. A very small
    // image can come out with no width or height.
    const double z = GetZoomPercent() * 0.01;
    return CRect(0, 0, static_cast<int>(ly::GetImageWidth(image) * z),
                 static_cast<int>(ly::GetImageHeight(image) * z));
}

CPoint CImageView::ViewToImagePoint(CPoint point) const {
    // The result is truncated. At 25 percent view x 101 becomes 404; at 400 percent the view
    // pixels 4 to 7 all become image pixel 1.
    const double f = 1 / (GetZoomPercent() * 0.01);
    return CPoint(static_cast<int>(point.x * f), static_cast<int>(point.y * f));
}

CRect CImageView::ViewToImageRect(const CRect& rect) const {
    // The corners are converted one by one, so crossed edges stay crossed.
    const CPoint a = ViewToImagePoint(rect.TopLeft());
    const CPoint b = ViewToImagePoint(rect.BottomRight());
    return CRect(a.x, a.y, b.x, b.y);
}

// ---------------------------------------------------------------- bitmaps

BOOL CImageView::MakeDisplayBitmap(CBitmap& bitmap, const ly::RasterImage* image, const CRect& source,
                                   const CRect& destination, bool forScreen) {
    // The old bitmap goes first, so after a failure the caller holds none rather than an outdated
    // one.
    bitmap.DeleteObject();
    const BITMAPINFOHEADER* header = ly::GetImageHeader(image);
    if (!header) return FALSE;
    const bool bilevel = header->biBitCount == 1;
    BOOL made = FALSE;
    if (destination.Width() > 0 && destination.Height() > 0) {
        if (bilevel) {
            // A bilevel image gets a one-bit bitmap, which needs far less memory than one in
            // screen colours.
            made = bitmap.CreateBitmap(destination.Width(), destination.Height(), 1, 1, nullptr);
        } else {
            CClientDC screen(this);
            made = bitmap.CreateCompatibleBitmap(&screen, destination.Width(), destination.Height());
        }
    }
    if (!made) {
        // SetZoomIndex updates the views, which comes back here through OnUpdate with a smaller
        // size. The recursion ends when a bitmap can be made or at index 0. This outer call still
        // reports failure.
        if (forScreen && !bilevel && m_nZoom > 0) SetZoomIndex(m_nZoom - 1);
        return FALSE;
    }
    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    CBitmap* old = memory.SelectObject(&bitmap);
    // The source's vertical origin is counted from the bottom row, as in a bottom-up bitmap: for
    // rows 100 to 300 of an image 1000 high it is 700, and for the whole page 0.
    const int rc = ::StretchDIBits(memory.GetSafeHdc(), 0, 0, destination.Width(), destination.Height(),
                                   source.left, ly::GetImageHeight(image) - source.bottom, source.Width(),
                                   source.Height(), image->bits,
                                   reinterpret_cast<const BITMAPINFO*>(image->dib), DIB_RGB_COLORS, SRCCOPY);
    // A bitmap can be selected into only one device context at a time, so it is released here for
    // the caller's use.
    memory.SelectObject(old);
    return rc != static_cast<int>(GDI_ERROR);
}

BOOL CImageView::MakePageBitmap(CBitmap& bitmap, const ly::RasterImage* image) {
    bitmap.DeleteObject();
    const BITMAPINFOHEADER* header = ly::GetImageHeader(image);
    if (!header) return FALSE;
    const int width = header->biWidth;
    const int height = header->biHeight;
    BOOL made = FALSE;
    if (header->biBitCount == 1) {
        made = bitmap.CreateBitmap(width, height, 1, 1, nullptr);
    } else {
        CClientDC screen(this);
        made = bitmap.CreateCompatibleBitmap(&screen, width, height);
    }
    if (!made) return FALSE;
    CClientDC screen(this);
    // No scaling here, and success means that every row was copied; a partial copy returns FALSE.
    return ::SetDIBits(screen.GetSafeHdc(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0,
                       static_cast<UINT>(height), image->bits,
                       reinterpret_cast<const BITMAPINFO*>(image->dib), DIB_RGB_COLORS) == height;
}

// ---------------------------------------------------------------- updates and drawing

void CImageView::OnUpdate(CView*, LPARAM, CObject*) {
    CImageDoc* doc = GetDocument();
    const ly::RasterImage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (!page) return;
    // Only the selection tool keeps its rectangle over an update. Emptying it here also lets the
    // next step drop a floating selection when the tool has changed.
    if (doc->GetTool() != CImageDoc::kSelection) m_tracker.Empty();
    // Dropping a floating selection without its frame updates the views again, which does the rest.
    if (doc->GetFloatingImage() && m_tracker.IsEmpty() && doc->DropFloatingImage()) return;
    const CRect viewRect = ImageViewRect(page);
    // The scroll range must be set before the recentring at the end, which clamps against it.
    SetScrollSizes(MM_TEXT, viewRect.Size());
    MakeDisplayBitmap(m_displayBitmap, page, ImageRect(page), viewRect);

    const ly::RasterImage* floating = doc->GetFloatingImage();
    // The document owns the floating image and this view only a bitmap of it, which goes once the
    // image is gone.
    if (m_pFloatingBitmap && !floating) {
        DropFloatingDisplay();
    } else if (m_pFloatingBitmap && floating) {
        if (doc->IsCurrentPageBilevel() && ly::GetImageBitCount(floating) == 8) {
            // On a bilevel page a grey floating selection is shown in black and white. Only a
            // temporary copy is thresholded, so the document keeps the grey levels.
            ly::RasterImage* copy = ly::NewBilevelFromGrey(floating, ly::AutoThresholdLevel(floating));
            if (copy) BuildFloatingSelection(false, copy);
            ly::FreeImage(copy);
            m_bFloatingThresholded = true;
        } else if (!doc->IsCurrentPageBilevel() && m_bFloatingThresholded) {
            // The page is no longer bilevel, so the bitmap is built again from the document's own
            // image.
            BuildFloatingSelection(false, floating);
            m_bFloatingThresholded = false;
        }
    }
    ShowZoomStatus();
    ShowPageStatus();
    ShowSizeStatus(ly::GetImageWidth(page), ly::GetImageHeight(page), false);
    if (m_hWnd) InvalidateRect(nullptr, FALSE);
    // A one-time request, cleared after use so that later updates leave the scroll position alone.
    if (m_bRecentre) {
        CenterOnImagePoint(m_recentre.x, m_recentre.y);
        m_bRecentre = false;
    }
}

// Nothing is erased, because OnDraw paints both the page and the space around it; erasing first
// would flicker.
BOOL CImageView::OnEraseBkgnd(CDC*) { return FALSE; }

void CImageView::OnDraw(CDC* dc) {
    CImageDoc* doc = GetDocument();
    const ly::RasterImage* page = doc ? doc->GetCurrentPage() : nullptr;
    if (!page) return;
    const CRect viewRect = ImageViewRect(page);
    if (m_pFloatingBitmap) {
        // With a floating selection this call takes over from the plain copy below.
        DrawWithFloating(dc);
    } else if (m_displayBitmap.GetSafeHandle()) {
        CDC memory;
        memory.CreateCompatibleDC(dc);
        CBitmap* old = memory.SelectObject(&m_displayBitmap);
        // Copied pixel for pixel: the zoom was already applied when OnUpdate rendered the bitmap
        // at this same size.
        dc->BitBlt(0, 0, viewRect.Width(), viewRect.Height(), &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
    }
    // The work space around the page (the scroll sizes are the page's).
    CBrush space(::GetSysColor(COLOR_APPWORKSPACE));
    FillOutsideRect(dc, &space);
}

BOOL CImageView::OnScrollBy(CSize size, BOOL doScroll) {
    // Without doScroll the caller only asks whether scrolling is possible, so nothing may be moved
    // or invalidated.
    if (!doScroll) return TRUE;
    if (m_pFloatingBitmap && m_hWnd) {
        CRect r = m_tracker.rect;
        // From view to client pixels: a left edge of 300 with the view scrolled by 120 lies at
        // 180. This must precede the base call, which changes the scroll position.
        r.OffsetRect(-GetScrollPosition().x, -GetScrollPosition().y);
        InvalidateRect(&r, FALSE);
    }
    return CScrollView::OnScrollBy(size, doScroll);
}

void CImageView::CenterOnImagePoint(int x, int y) {
    CImageDoc* doc = GetDocument();
    if (!doc || !doc->GetCurrentPage() || !m_hWnd) return;
    CRect client;
    GetClientRect(&client);
    const double z = GetZoomPercent() * 0.01;
    // Example: image x 1000 at 50 percent is view x 500, and a client 600 wide asks for position
    // 200. If the page is 637 wide in the view, the clamp below allows only 37.
    const int h = static_cast<int>(x * z) - client.Width() / 2;
    const int v = static_cast<int>(y * z) - client.Height() / 2;
    // Kept inside the scroll range, as a thumb drag would be.
    const CSize total = GetTotalSize();
    // The inner maximum keeps the upper limit at 0 when the page is smaller than the window; clamp
    // requires a limit not below the lower one.
    ScrollToPosition(CPoint(std::clamp(h, 0, std::max(0, static_cast<int>(total.cx) - client.Width())),
                            std::clamp(v, 0, std::max(0, static_cast<int>(total.cy) - client.Height()))));
}

void CImageView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) {
    CImageDoc* doc = GetDocument();
    // The status panes belong to the main window and may still show another view's values, so the
    // activated view writes its own.
    if (activate && doc && doc->GetCurrentPage()) {
        ShowZoomStatus();
        ShowPageStatus();
        const ly::RasterImage* page = doc->GetCurrentPage();
        ShowSizeStatus(ly::GetImageWidth(page), ly::GetImageHeight(page), false);
        SetMainFrameViewKind(32);
    }
    CScrollView::OnActivateView(activate, activateView, deactiveView);
}

// ---------------------------------------------------------------- status

void CImageView::ShowZoomStatus() {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", GetZoomPercent());
    SetMainStatusPane(kZoomPane, text);
}

void CImageView::ShowPageStatus() {
    const CImageDoc* doc = GetDocument();
    if (!doc) return;
    CString format;
    format.LoadString(kPageStatus);
    CString text;
    // The page index counts from 0, the display from 1.
    text.Format(format.c_str(), doc->GetCurrentPageIndex() + 1, doc->GetPageCount());
    if (text.GetLength() > 31) text = text.Left(31);
    SetMainStatusPane(kPagePane, text.c_str());
}

void CImageView::ShowPositionStatus(CPoint imagePoint) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", imagePoint.x, imagePoint.y);
    SetMainStatusPane(kPositionPane, text);
}

void CImageView::ShowSizeStatus(int width, int height, bool absolute) {
    char text[32];
    // A rectangle dragged up or left has a negative width or height; with absolute set, -40 is
    // shown as 40.
    std::snprintf(text, sizeof text, "%dx%d", absolute ? std::abs(width) : width,
                  absolute ? std::abs(height) : height);
    SetMainStatusPane(kSizePane, text);
}

// ---------------------------------------------------------------- printing and recognition

BOOL CImageView::OnPreparePrinting(CPrintInfo* info) {
    const CImageDoc* doc = GetDocument();
    info->SetMinPage(1);
    info->SetMaxPage(doc ? static_cast<UINT>(doc->GetPageCount()) : 0);
    // The flag is set only while SaveAsPdf runs. If the PDF printer can't be chosen, returning
    // FALSE ends the job before any page is printed.
    if (m_bPrintingPdf && !UsePdfPrinter(info)) {
        CString text;
        text.LoadString(kPdfPrinterMissing);
        MessageBox(text.c_str(), nullptr, MB_OK);
        return FALSE;
    }
    return DoPreparePrinting(info);
}

void CImageView::OnPrint(CDC* dc, CPrintInfo* info) {
    CImageDoc* doc = GetDocument();
    // Printed pages count from 1, so page 0 would ask the document for index -1.
    if (!doc || !dc || !info || info->m_nCurPage == 0) return;
    const ly::RasterImage* page = doc->GetPage(static_cast<int>(info->m_nCurPage) - 1);
    if (!page) return;
    // An empty drawing rectangle means that no area was given, and the device's full printable
    // size is used.
    const CRect area = info->m_rectDraw.IsRectEmpty()
                           ? CRect(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES))
                           : CRect(info->m_rectDraw);
    const double w = ly::GetImageWidth(page);
    const double h = ly::GetImageHeight(page);
    // The smaller ratio keeps the whole page inside the area with its proportions. An image of
    // 1000 by 2000 on 3000 by 4000 gets scale 2, prints as 2000 by 4000 and starts 500 from the
    // left.
    const double scale = std::min(area.Width() / w, area.Height() / h);
    // At least one pixel, since MakeDisplayBitmap refuses an empty destination.
    const int width = std::max(1, static_cast<int>(w * scale));
    const int height = std::max(1, static_cast<int>(h * scale));
    CBitmap bitmap;
    if (!MakeDisplayBitmap(bitmap, page, ImageRect(page), CRect(0, 0, width, height), false)) return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&bitmap);
    dc->BitBlt(area.left + (area.Width() - width) / 2, area.top + (area.Height() - height) / 2, width, height,
               &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

void CImageView::SaveAsPdf() {
    // OnPreparePrinting reads this flag during OnFilePrint. It must be cleared afterwards, or the
    // next ordinary print would also go to the PDF printer.
    m_bPrintingPdf = true;
    OnFilePrint();
    m_bPrintingPdf = false;
}

void CImageView::OnRecognize() {
    CImageDoc* doc = GetDocument();
    if (!doc || !g_pApp) return;
    // Cancel stops the hand-over; a declined save hands over the file as it is on disk.
    if (!doc->SaveModified()) return;
    // The application's OnRecognize takes no argument, so the path travels in this member. It is
    // emptied afterwards so that it doesn't linger into a later recognition.
    g_pApp->m_strRecognizeImagePath = doc->GetPathName();
    g_pApp->OnRecognize();
    g_pApp->m_strRecognizeImagePath.Empty();
}

// ---------------------------------------------------------------- selection

void CImageView::ClearSelection() {
    // A running drag is ended first to release the mouse capture; the edges need no ordering
    // because the rectangle is emptied next.
    if (m_tracker.IsDragging()) m_tracker.EndTrack(false);
    m_tracker.Empty();
}

// The rectangle has to be empty before OnUpdate runs, because a floating image without a rectangle
// is what makes OnUpdate tell the document to drop it.
void CImageView::CancelSelection() {
    if (!m_tracker.IsEmpty()) {
        m_tracker.EndTrack(true);
        m_tracker.Empty();
    }
    m_brushPoints.clear();
    m_bFloatingThresholded = false;
    OnUpdate(nullptr, 0, nullptr);
}

void CImageView::DropFloatingDisplay() {
    // Frees only this view's bitmap; the document's floating image is not touched. Calling it with
    // no bitmap is harmless, as the destructor may do.
    if (m_pFloatingBitmap) m_pFloatingBitmap->DeleteObject();
    m_pFloatingBitmap.reset();
    m_bFloatingThresholded = false;
}
