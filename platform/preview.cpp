// Print preview.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <map>

#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/gdi_private.h"
#include "platform/input.h"
#include "platform/print.h"
#include "platform/window_private.h"

namespace {
constexpr int kBar = 28;     // the button bar
constexpr int kMargin = 12;  // around the pages
constexpr UINT kIdsIdleMessage = 57345;

// Sheet size, printable size and offset of the printable part, in printer pixels. The defaults
// apply when there is no printer context and describe a sheet that is printable to its edges.
struct PrinterMetrics {
    int dpi = 600;
    int paperW = 4961;
    int paperH = 7016;
    int printW = 4961;
    int printH = 7016;
    int offX = 0;
    int offY = 0;
};

PrinterMetrics MetricsOf(CDC* dc) {
    PrinterMetrics m;
    if (!dc) return m;
    m.dpi = std::max(1, dc->GetDeviceCaps(LOGPIXELSX));
    m.printW = std::max(1, dc->GetDeviceCaps(HORZRES));
    m.printH = std::max(1, dc->GetDeviceCaps(VERTRES));
    // The paper is at least as large as its printable part, and at least 1, because RenderPage and
    // OnDraw divide by it.
    m.paperW = std::max(m.printW, dc->GetDeviceCaps(PHYSICALWIDTH));
    m.paperH = std::max(m.printH, dc->GetDeviceCaps(PHYSICALHEIGHT));
    m.offX = std::max(0, dc->GetDeviceCaps(PHYSICALOFFSETX));
    m.offY = std::max(0, dc->GetDeviceCaps(PHYSICALOFFSETY));
    return m;
}
}  // namespace

// Finished page images, keyed by page number and pixel width, so a new zoom or window size renders
// again while a size used before is found at once. The second map remembers which page numbers
// turned out to exist.
struct CPreviewView::Cache {
    std::map<std::pair<UINT, int>, QImage> pages;
    std::map<UINT, bool> exists;
};

IMPLEMENT_DYNAMIC(CPreviewView, CView)

CPreviewView::CPreviewView(CView* source, CPrintInfo* info, CPrintPreviewState* state, CFrameWnd* frame)
    : source_(source), info_(info), state_(state), frame_(frame), cache_(std::make_unique<Cache>()) {
    page_ = std::max(1u, info->GetFromPage());
    // One or two pages side by side: 0 becomes 1, and 5 becomes 2.
    pages_ = static_cast<int>(std::clamp(info->m_nNumPreviewPages, 1u, 2u));
    MapCommand(AFX_ID_PREVIEW_CLOSE, [this] { Close(); });
    MapCommand(AFX_ID_PREVIEW_PRINT, [this] {
        // Close destroys the window and with it this object, so the handle is read first. The
        // print command is posted and therefore handled after the preview has gone.
        HWND source = source_->m_hWnd;
        Close();
        ::PostMessage(source, WM_COMMAND, ID_FILE_PRINT, 0);
    });
    MapCommand(AFX_ID_PREVIEW_NEXT, [this] {
        // Tested again here because the keyboard posts this command without asking Enabled.
        if (Enabled(AFX_ID_PREVIEW_NEXT)) {
            ++page_;
            Invalidate();
        }
    });
    MapCommand(AFX_ID_PREVIEW_PREV, [this] {
        if (Enabled(AFX_ID_PREVIEW_PREV)) {
            --page_;
            Invalidate();
        }
    });
    MapCommand(AFX_ID_PREVIEW_NUMPAGE, [this] {
        pages_ = pages_ == 1 ? 2 : 1;
        // A zoomed view shows a single page, so a change of the page count goes back to the size
        // where all pages fit.
        zoom_ = 1;
        Invalidate();
    });
    MapCommand(AFX_ID_PREVIEW_ZOOMIN, [this] {
        // The zoom steps through 1, 2 and 4.
        if (zoom_ < 4) zoom_ *= 2;
        Invalidate();
    });
    MapCommand(AFX_ID_PREVIEW_ZOOMOUT, [this] {
        if (zoom_ > 1) zoom_ /= 2;
        Invalidate();
    });
}

// The view owns both objects from its construction on. Deleting info_ also releases the printer
// context, through ~CPrintInfo.
CPreviewView::~CPreviewView() {
    delete info_;
    delete state_;
}

// The object was made with new and ends with its window, so no member may be used after
// DestroyWindow.
void CPreviewView::PostNcDestroy() { delete this; }

bool CPreviewView::PageExists(UINT page) {
    if (page < info_->GetMinPage()) return false;
    // 0xFFFF stands for an unknown page count. Any lower maximum answers the question without
    // rendering.
    if (info_->GetMaxPage() != 0xFFFF) return page <= info_->GetMaxPage();
    auto it = cache_->exists.find(page);
    if (it != cache_->exists.end()) return it->second;
    CDC dc;
    // The view itself must tell, so the page is rendered 8 pixels wide and the picture thrown
    // away. RenderPage stores the answer in the cache, which keeps later questions cheap.
    return RenderPage(page, 8, dc);
}

bool CPreviewView::Enabled(UINT id) const {
    // The question is const for callers, but PageExists may render a page and fill the cache.
    auto* self = const_cast<CPreviewView*>(this);
    switch (id) {
        case AFX_ID_PREVIEW_NEXT:
            // Asks for the page after those shown: with pages 3 and 4 side by side, page 5 must
            // exist.
            return self->PageExists(page_ + static_cast<UINT>(pages_));
        case AFX_ID_PREVIEW_PREV:
            return page_ > std::max(1u, info_->GetMinPage());
        case AFX_ID_PREVIEW_ZOOMIN:
            return zoom_ < 4;
        case AFX_ID_PREVIEW_ZOOMOUT:
            return zoom_ > 1;
        default:
            return true;
    }
}

// Draws a page through the view's own OnPrepareDC and OnPrint, on a memory context that poses as a
// printer of lower resolution. WIDTH is the width of the whole sheet in pixels. Returns false when
// the page does not exist or no bitmap could be made.
bool CPreviewView::RenderPage(UINT page, int width, CDC& out) {
    CDC* printer = CDC::FromHandle(info_->m_pPD->m_pd.hDC);
    PrinterMetrics m = MetricsOf(printer);
    // For paper of 4961 x 7016 at 600 dpi and a width of 496 the scale is about 0.1, which gives a
    // height of 701 and 60 dpi.
    const double scale = static_cast<double>(std::max(1, width)) / m.paperW;
    const int paperW = std::max(1, width);
    const int paperH = std::max(1, static_cast<int>(m.paperH * scale + 0.5));
    if (!ly::CreateMemoryDC(out, paperW, paperH, RGB(255, 255, 255))) return false;
    // The printable part as a printer page at a lower resolution.
    CDC sheet;
    const int w = std::max(1, static_cast<int>(m.printW * scale + 0.5));
    const int h = std::max(1, static_cast<int>(m.printH * scale + 0.5));
    ly::CreateMemoryDC(sheet, w, h, RGB(255, 255, 255));
    ly::DCImpl& d = sheet.Impl();
    d.printing = true;
    // The resolution shrinks with the page, so a length in inches covers the same share of the
    // sheet as on paper.
    d.dpiX = d.dpiY = std::max(1, static_cast<int>(m.dpi * scale + 0.5));
    // Drawing starts at the corner of the printable part, so the paper's own corner lies at
    // negative coordinates: an offset of 100 at scale 0.1 gives -10.
    d.paperRect = QRect(-static_cast<int>(m.offX * scale), -static_cast<int>(m.offY * scale), paperW, paperH);
    const UINT saved = info_->m_nCurPage;
    const BOOL continuing = info_->m_bContinuePrinting;
    info_->m_nCurPage = page;
    info_->m_bPreview = TRUE;
    // Set before the call so that a FALSE afterwards can only come from OnPrepareDC, which is how
    // the view says that this page is past the end.
    info_->m_bContinuePrinting = TRUE;
    source_->OnPrepareDC(&sheet, info_);
    // The page limits are read after OnPrepareDC, so a maximum the view sets there already counts.
    const bool exists = info_->m_bContinuePrinting != FALSE && page >= info_->GetMinPage() &&
                        (info_->GetMaxPage() == 0xFFFF || page <= info_->GetMaxPage());
    if (exists) {
        info_->m_rectDraw.SetRect(0, 0, w, h);
        source_->OnPrint(&sheet, info_);
    }
    // info_ is shared by all renderings and the later OnEndPrinting, so the page number and the
    // continue flag are put back.
    info_->m_nCurPage = saved;
    info_->m_bContinuePrinting = continuing;
    cache_->exists[page] = exists;
    if (!exists) return false;
    QImage* src = sheet.Impl().Pixels();
    QImage* dst = out.Impl().Pixels();
    if (src && dst) {
        QPainter p(dst);
        // Placed at the printer's offset, so the unprintable border shows as white paper.
        p.drawImage(static_cast<int>(m.offX * scale), static_cast<int>(m.offY * scale), *src);
    }
    return true;
}

// Built anew on each call. OnDraw and OnLButtonDown both use it, so the painted buttons and the
// clickable areas agree, and the page-count label follows pages_.
std::vector<CPreviewView::Button> CPreviewView::Buttons() const {
    static const std::pair<UINT, const char*> kButtons[] = {
        {AFX_ID_PREVIEW_PRINT, "Print..."}, {AFX_ID_PREVIEW_NEXT, "Next Page"},
        {AFX_ID_PREVIEW_PREV, "Prev Page"}, {AFX_ID_PREVIEW_NUMPAGE, nullptr},
        {AFX_ID_PREVIEW_ZOOMIN, "Zoom In"}, {AFX_ID_PREVIEW_ZOOMOUT, "Zoom Out"},
        {AFX_ID_PREVIEW_CLOSE, "Close"},
    };
    std::vector<Button> out;
    int x = 4;
    for (auto [id, text] : kButtons) {
        const char* t = text ? text : (pages_ == 1 ? "Two Page" : "One Page");
        // The width is estimated from the character count: "Print..." has 8, so it is 70 wide and
        // runs from 4 to 74; the next button starts at 78.
        const int w = 14 + 7 * static_cast<int>(std::strlen(t));
        out.push_back(Button{id, t, CRect(x, 3, x + w, kBar - 3)});
        x += w + 4;
    }
    return out;
}

// OnDraw fills the whole client area itself; erasing first would only cause flicker.
BOOL CPreviewView::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewView::OnDraw(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, GetSysColor(COLOR_APPWORKSPACE));
    // Buttons.
    CRect bar(0, 0, client.right, kBar);
    dc->FillSolidRect(&bar, GetSysColor(COLOR_BTNFACE));
    CFont font;
    font.CreatePointFont(80, "MS Shell Dlg");
    CFont* old = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    for (const Button& b : Buttons()) {
        CRect r = b.rect;
        dc->FillSolidRect(r.left, r.top, r.Width(), 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->FillSolidRect(r.left, r.top, 1, r.Height(), GetSysColor(COLOR_BTNHIGHLIGHT));
        dc->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
        dc->FillSolidRect(r.right - 1, r.top, 1, r.Height(), GetSysColor(COLOR_BTNSHADOW));
        dc->SetTextColor(GetSysColor(Enabled(b.id) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        dc->DrawText(b.text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The local font must not be selected any more when it is destroyed at the end of this method.
    dc->SelectObject(old);
    // Pages.
    CDC* printer = CDC::FromHandle(info_->m_pPD->m_pd.hDC);
    PrinterMetrics m = MetricsOf(printer);
    const int shown = zoom_ > 1 ? 1 : pages_;
    // Leaves a margin at both sides and one between the pages: a client width of 1000 with two
    // pages leaves 964, or 482 for each.
    const int areaW = std::max(1, static_cast<int>(client.Width()) - 2 * kMargin - (shown - 1) * kMargin);
    const int areaH = std::max(1, static_cast<int>(client.Height()) - kBar - 2 * kMargin);
    // The smaller of the two scales, so that at zoom 1 the whole sheet fits in both directions.
    const double fit =
        std::min(static_cast<double>(areaW) / shown / m.paperW, static_cast<double>(areaH) / m.paperH);
    const int pageW = std::max(8, static_cast<int>(m.paperW * fit * zoom_));
    const int pageH = std::max(8, static_cast<int>(m.paperH * fit * zoom_));
    const int totalW = shown * pageW + (shown - 1) * kMargin;
    // Centred, but a page wider than the window starts at the margin so that its left edge stays
    // visible.
    int x = std::max(kMargin, (static_cast<int>(client.Width()) - totalW) / 2);
    const int y = kBar + std::max(kMargin, (static_cast<int>(client.Height()) - kBar - pageH) / 2);
    QPainter* p = dc->Impl().Begin(false);
    for (int i = 0; i < shown; ++i, x += pageW + kMargin) {
        const UINT page = page_ + static_cast<UINT>(i);
        auto key = std::make_pair(page, pageW);
        auto it = cache_->pages.find(key);
        // A page that could not be rendered is stored as a null image, so it is not tried again at
        // each repaint. A rendered one is copied because its pixels belong to the local context.
        if (it == cache_->pages.end()) {
            CDC out;
            QImage img;
            if (RenderPage(page, pageW, out))
                if (QImage* px = out.Impl().Pixels()) img = px->copy();
            it = cache_->pages.emplace(key, img).first;
        }
        if (it->second.isNull()) continue;
        // The shadow is drawn first; the page then covers all but a strip of 3 pixels at the right
        // and bottom.
        dc->FillSolidRect(x + 3, y + 3, pageW, pageH, RGB(64, 64, 64));
        if (p) p->drawImage(x, y, it->second);
        dc->FillSolidRect(x - 1, y - 1, pageW + 2, 1, RGB(0, 0, 0));
        dc->FillSolidRect(x - 1, y + pageH, pageW + 2, 1, RGB(0, 0, 0));
        dc->FillSolidRect(x - 1, y - 1, 1, pageH + 2, RGB(0, 0, 0));
        dc->FillSolidRect(x + pageW, y - 1, 1, pageH + 2, RGB(0, 0, 0));
    }
}

void CPreviewView::OnLButtonDown(UINT flags, CPoint point) {
    for (const Button& b : Buttons())
        if (b.rect.PtInRect(point)) {
            // Posted, not called: the close command deletes this view, which must not happen while
            // its own mouse handler is running. A click on a disabled button is swallowed.
            if (Enabled(b.id)) PostMessage(WM_COMMAND, b.id, 0);
            return;
        }
    CView::OnLButtonDown(flags, point);
}

void CPreviewView::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    switch (ch) {
        case VK_ESCAPE:
            PostMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE, 0);
            return;
        case VK_NEXT:
            PostMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);
            return;
        case VK_PRIOR:
            PostMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV, 0);
            return;
        default:
            CView::OnKeyDown(ch, repeat, flags);
    }
}

void CPreviewView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // The page size and position depend on the client size, so everything must be painted again.
    Invalidate();
}

void CPreviewView::Close() {
    if (closing_) return;
    // Set before the call so that a second close command cannot end the print job twice.
    closing_ = true;
    CDC* printer = CDC::FromHandle(info_->m_pPD->m_pd.hDC);
    // The default handler deletes this view, so nothing may follow this call.
    source_->OnEndPrintPreview(printer, info_, CPoint(0, 0), this);
}

void CView::OnEndPrintPreview(CDC* dc, CPrintInfo* info, POINT, CPreviewView* preview) {
    // Comes first, while the printer context and INFO still exist; both go away with the preview
    // below.
    OnEndPrinting(dc, info);
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(preview->m_hWnd)));
    // Gives up the pane id taken in OnFilePrintPreview before the frame brings its normal panes
    // back.
    preview->SetDlgCtrlID(AFX_IDW_PANE_SAVE + 1);
    if (frame) {
        frame->OnSetPreviewMode(FALSE, preview->State());
        frame->SetActiveView(preview->State()->viewActiveOld);
        // The view lives in a child frame of the main one: it becomes active there again.
        if (frame != GetParentFrame()) OnActivateView(TRUE, this, this);
    }
    // Deletes the preview together with its state and INFO, so the state is read above this line.
    // Only the frame is used afterwards.
    preview->DestroyWindow();
    if (frame) {
        frame->RecalcLayout();
        frame->SendMessage(WM_SETMESSAGESTRING, kIdsIdleMessage, 0);
    }
}

void CView::OnFilePrintPreview() {
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!frame) frame = GetParentFrame();
    if (!frame) return;
    auto info = std::make_unique<CPrintInfo>();
    info->m_bPreview = TRUE;
    // Until it is handed to the preview, the unique_ptr frees the info, and with it the printer
    // context, on each early return.
    if (!OnPreparePrinting(info.get())) return;
    CDC* printer = CDC::FromHandle(info->m_pPD->m_pd.hDC);
    if (!printer) return;
    OnBeginPrinting(printer, info.get());
    auto* state = new CPrintPreviewState;
    auto* preview = new CPreviewView(this, info.release(), state, frame);
    CRect rc;
    frame->GetClientRect(&rc);
    CCreateContext context;
    context.m_pCurrentFrame = frame;
    if (!preview->Create(nullptr, nullptr, WS_CHILD, rc, frame, AFX_IDW_PANE_SAVE + 1, &context)) return;
    state->preview = preview->m_hWnd;
    // Must be read before SetActiveView(preview) below; closing the preview makes this view active
    // again.
    state->viewActiveOld = frame->GetActiveView();
    frame->OnSetPreviewMode(TRUE, state);
    preview->SetDlgCtrlID(AFX_IDW_PANE_FIRST);
    preview->ShowWindow(SW_SHOW);
    frame->RecalcLayout();
    frame->SetActiveView(preview);
}
