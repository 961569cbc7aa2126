// The page view's printing, Save as PDF and the full-page view.
#include "drawing/draw_context.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "images/pdf_printer.h"
#include "layout/score_pages.h"
#include "platform/interaction.h"
#include "platform/print.h"
#include "platform/splitter.h"
#include "score/score.h"
#include "shell/emf_frame.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "shell/main_frame.h"
#include "shell/zoom_wnd.h"

namespace {
// Prints the score page by page, sends the same print run to a PDF printer, and switches between
// the split view and a single maximized page. Printing runs from OnPreparePrinting through
// OnBeginPrinting and one OnPrint for each page to OnEndPrinting, which share m_pPrintContext;
// m_bPdfMode affects the first step alone. OnFullPageView stores the view's state in m_pFullPage,
// and OnMainView puts it back and frees it. Both do their work in the lower pane, because the
// upper one is deleted on the way into the full page.
constexpr UINT kPdfPrinterMissing = 61490;
constexpr UINT kZoom50 = 40278;
constexpr int kRehearsalLettersPreference = 8224;
}  // namespace

BOOL CLyrano4View::OnPreparePrinting(CPrintInfo* info) {
    CScore* score = GetScore();
    info->SetMinPage(1);
    info->SetMaxPage(score ? static_cast<UINT>(score->GetPages().size()) : 0);
    if (!m_bPdfMode) return DoPreparePrinting(info);
    // The PDF printer has to be chosen before DoPreparePrinting sets up the job. Returning FALSE
    // here makes the framework give up the print, so OnBeginPrinting is not reached.
    if (!UsePdfPrinter(info)) {
        AfxMessageBox(kPdfPrinterMissing, MB_OK);
        return FALSE;
    }
    return DoPreparePrinting(info);
}

void CLyrano4View::OnBeginPrinting(CDC* dc, CPrintInfo*) {
    CScore* score = GetScore();
    if (!score || !dc) return;
    m_pPrintContext = std::make_unique<CScoreDrawContext>(&score->GetTextStyles());
    // The scale is set before Reset and CollectPageRects, and OnPrint repeats the same three steps
    // when the scale changes, since the collected rectangles go with one scale.
    m_pPrintContext->SetScale(
        CScoreDrawContext::PrinterScale(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY)));
    m_pPrintContext->Reset(4);
    ly::CollectPageRects(*score, *m_pPrintContext);
}

void CLyrano4View::OnPrint(CDC* dc, CPrintInfo* info) {
    CScore* score = GetScore();
    if (!score || !dc || !info || !m_pPrintContext) return;
    const auto& pages = score->GetPages();
    // Page numbers start at 1: page 3 is index 2, and with three pages, page 4 gives index 3 and
    // is skipped. Page 0 would wrap round to the largest UINT, so it is refused by name below.
    const UINT index = info->m_nCurPage - 1;
    if (info->m_nCurPage == 0 || index >= pages.size() || !pages[index]) return;
    // Print preview draws each page on a sheet of its own, at a lower resolution than the printer.
    const double scale =
        CScoreDrawContext::PrinterScale(dc->GetDeviceCaps(LOGPIXELSX), dc->GetDeviceCaps(LOGPIXELSY));
    // Both sides come from PrinterScale, so an exact comparison works: pages on the same device
    // skip the new collection, and a preview at another resolution triggers it.
    if (scale != m_pPrintContext->GetScale()) {
        m_pPrintContext->SetScale(scale);
        m_pPrintContext->Reset(4);
        ly::CollectPageRects(*score, *m_pPrintContext);
    }
    CLyrano4Doc* doc = GetDocument();
    m_pPrintContext->SetTextStyles(doc);
    m_pPrintContext->BeginDraw(dc, true);
    m_pPrintContext->SetRehearsalLetters(doc && doc->GetPreferenceInt(kRehearsalLettersPreference) == 1);
    pages[index]->Draw(*m_pPrintContext, nullptr, nullptr);
    // The context lives on until OnEndPrinting, but the DC belongs to the caller, so it is let go
    // after each page.
    m_pPrintContext->DetachDC();
}

void CLyrano4View::OnEndPrinting(CDC* dc, CPrintInfo* info) {
    m_pPrintContext.reset();
    CScrollZoomView::OnEndPrinting(dc, info);
}

void CLyrano4View::SaveAsPdf() {
    m_bPdfMode = 1;
    // OnFilePrint returns when the print run is over, so the flag covers the whole run and the
    // next ordinary print finds it cleared.
    OnFilePrint();
    m_bPdfMode = 0;
}

// Call this before a command that may change the layout, and ShowScanWindowAfterLayout after it.
// The second acts just when the flag was set before the command and is clear afterwards.
void CLyrano4View::SaveLayoutFlag() {
    CScore* score = GetScore();
    m_bSavedLayoutFlag = score && score->GetParamFlag(0) ? 1 : 0;
}

void CLyrano4View::ShowScanWindowAfterLayout() {
    CScore* score = GetScore();
    if (!m_bSavedLayoutFlag || !score || score->GetParamFlag(0)) return;
    // In the full-page view the scan window is not opened at once; the wish is noted for
    // OnMainView to carry out.
    if (m_pFullPage) {
        m_pFullPage->upperPaneHeight = 0;
        m_pFullPage->showScanWindow = 1;
    } else if (!IsScanWindowVisible()) {
        OnShowHideScanWindow();
    }
}

void CLyrano4View::OnFullPageView() {
    if (CLyrano4View* lower = GetLowerPane(); lower != this) {
        if (lower) lower->OnFullPageView();
        // The lower pane's call deletes this upper pane's row, so nothing of this view may be
        // touched after it.
        return;
    }
    if (!m_pFullPage) m_pFullPage = std::make_unique<FullPageViewState>();
    // Where the pane stands is taken before the upper row goes: the pane's new size moves it.
    const CPoint scroll = GetScrollPosition();
    m_pFullPage->scrollX = scroll.x;
    m_pFullPage->scrollY = scroll.y;
    if (IsSplitPane())
        if (CSplitterWnd* splitter = GetParentSplitter(this, FALSE)) {
            int height = 0;
            int minimum = 0;
            splitter->GetRowInfo(0, height, minimum);
            m_pFullPage->upperPaneHeight = height;
            splitter->DeleteRow(0);
        }
    CScore* score = GetScore();
    // Zoom, layout mode and edit mode are read here because the calls below overwrite them.
    m_pFullPage->zoom = GetZoom();
    m_pFullPage->layoutMode = score ? score->GetLayoutMode() : 0;
    m_pFullPage->editMode = g_paletteSet.GetModeFlags();
    m_pFullPage->tool = g_paletteSet.GetCurrentTool();
    m_pFullPage->showScanWindow = 0;

    if (CMainFrame* frame = GetMainFrame()) frame->SetLayout(CMainFrame::kLayoutPreview, false);
    if (auto* child = dynamic_cast<CMDIChildWnd*>(GetParentFrame())) child->MDIMaximize();
    OnZoomCommand(kZoom50);
    if (score) score->SetLayoutMode(0);
    g_paletteSet.SetModeFlags(0xFFFFFFFF, MODE_HAND);
    g_paletteSet.RefreshToolCursor();
    UpdateAllViews(kHintAll);
    OnActivateView(TRUE, this, nullptr);
}

void CLyrano4View::OnMainView() {
    if (CLyrano4View* lower = GetLowerPane(); lower != this) {
        if (lower) lower->OnMainView();
        return;
    }
    if (CMainFrame* frame = GetMainFrame()) frame->SetLayout(CMainFrame::kLayoutScore, true);
    if (m_pFullPage) {
        // This is posted before kScrollBackMessage. Messages posted to one thread arrive in order,
        // so the split is made first and the scrolling follows.
        if (CSplitterWnd* splitter = GetParentSplitter(this, FALSE))
            splitter->PostMessage(WM_SPLIT_AT, static_cast<WPARAM>(m_pFullPage->upperPaneHeight));
        if (CScore* score = GetScore()) score->SetLayoutMode(m_pFullPage->layoutMode);
        SetZoom(m_pFullPage->zoom);
        UpdateAllViews(kHintAll);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, m_pFullPage->editMode);
        g_paletteSet.RefreshToolCursor();
        ScrollToPosition(m_pFullPage->scrollX, m_pFullPage->scrollY);
        // The split comes later (posted): the pane is scrolled there again once it is made.
        PostMessage(kScrollBackMessage, static_cast<WPARAM>(m_pFullPage->scrollX),
                    static_cast<LPARAM>(m_pFullPage->scrollY));
        // OnShowHideScanWindow is a toggle, so calling it with the window already visible would
        // hide it.
        if (m_pFullPage->showScanWindow && !IsScanWindowVisible()) OnShowHideScanWindow();
    }
    // The state is freed last, since the steps above read it; the posted messages carry copies of
    // its numbers.
    m_pFullPage.reset();
    OnActivateView(TRUE, this, nullptr);
}

BOOL CLyrano4View::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == CZoomWnd::kEraseMessage || message == CZoomWnd::kPaintMessage) {
        auto* dc = reinterpret_cast<CDC*>(wParam);
        const LRESULT answer = message == CZoomWnd::kEraseMessage
                                   ? OnScanWindowErase(dc)
                                   : OnScanWindowPaint(dc, static_cast<int>(lParam));
        // The scan window's erase and paint requests are answered here, ahead of the normal
        // message handling, with a CDC pointer in wParam.
        if (result) *result = answer;
        return TRUE;
    }
    if (message != kScrollBackMessage) return CScrollZoomView::OnWndMsg(message, wParam, lParam, result);
    ScrollToPosition(static_cast<int>(wParam), static_cast<int>(lParam));
    if (result) *result = 0;
    return TRUE;
}
