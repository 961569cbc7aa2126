/*
 * Puts laid-out pages onto a device context, either one page into a memory bitmap for PNG or all
 * of them through a printer device into a PDF. Both outputs end in the same helper, which
 * registers a single page and draws it with no editor. Text styles and scale are set on the
 * context before drawing begins, and the device is detached before the bitmap is saved or the
 * document closed.
 */
#include "layout/page_output.h"

#include "drawing/draw_context.h"
#include "drawing/score_page.h"
#include "layout/score_pages.h"
#include "platform/gdi.h"
#include "score/part.h"
#include "score/score.h"

namespace ly {

namespace {

// Layout units to millimetres.
double Millimetres(std::int32_t units) { return double(units) / kUnitsPerMillimetre; }

const CETextStyleMgr* StylesOf(const CPart& part) {
    return part.GetScore() ? &part.GetScore()->GetTextStyles() : nullptr;
}

// Registers only PAGE, at the origin, and draws it without an editor.
void DrawAlone(CScoreDrawContext& context, ScorePage& page) {
    // Mode 4 puts the page at the origin whatever its index, so page 5 lands on its sheet just as
    // page 1 does.
    context.Reset(4);
    page.UpdateGeometry(context);
    page.UpdateRowGeometry(context);
    page.Draw(context, nullptr, nullptr);
}

}  // namespace

void RegisterPages(CScoreDrawContext& context, CPart& part, std::int32_t layoutMode) {
    context.Reset(layoutMode);
    CollectPageRects(part, context);
}

bool DrawPrintedPage(CPart& part, int index, CDC& dc, double scale) {
    ScorePage* page = part.GetPage(index);
    if (!page) return false;
    CScoreDrawContext context(StylesOf(part));
    if (part.GetScore()) context.SetTextStyles(part.GetScore()->GetSettings());
    context.SetScale(scale);
    context.BeginDraw(&dc, true);
    DrawAlone(context, *page);
    context.DetachDC();
    return true;
}

bool WritePagePng(CPart& part, int index, int dpi, const std::string& path) {
    const ScorePage* page = part.GetPage(index);
    if (!page || dpi <= 0) return false;
    // Scale counts pixels per 100 units, hence the division by 100 below. Paper 8 inches wide at
    // 300 dpi comes to about 2400 pixels, and the added one covers the fraction the int cast cuts
    // off.
    const double scale = double(dpi) * 100.0 / kUnitsPerInch;
    const SIZE paper = page->GetPaperSize();
    CDC dc;
    if (!CreateMemoryDC(dc, int(paper.cx * scale / 100.0) + 1, int(paper.cy * scale / 100.0) + 1))
        return false;
    return DrawPrintedPage(part, index, dc, scale) && SaveDCAsPng(dc, path);
}

bool WritePartPdf(CPart& part, int dpi, const std::string& path) {
    const ScorePage* first = part.GetFirstPage();
    if (!first) return false;
    PrintTarget target;
    target.pdfPath = path;
    target.dpi = dpi;
    target.paperWidthMm = Millimetres(first->GetPaperSize().cx);
    target.paperHeightMm = Millimetres(first->GetPaperSize().cy);
    target.docName = part.GetScore() ? part.GetScore()->GetTitle() : std::string();
    CDC dc;
    if (!CreatePrinterDC(dc, target) || dc.StartDoc(target.docName.c_str()) <= 0) return false;
    CScoreDrawContext context(StylesOf(part));
    if (part.GetScore()) context.SetTextStyles(part.GetScore()->GetSettings());
    // The scale follows the resolution the created device reports, not the dpi argument, which
    // only goes into the print target.
    context.SetScale(
        CScoreDrawContext::PrinterScale(dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY)));
    context.BeginDraw(&dc, true);
    bool ok = true;
    for (int i = 0; i < part.GetPageCount() && ok; ++i) {
        // A failed StartPage skips both drawing and EndPage for that page and ends the loop.
        ok = dc.StartPage() > 0;
        if (ok) DrawAlone(context, *part.GetPage(i));
        ok = ok && dc.EndPage() > 0;
    }
    context.DetachDC();
    // EndDoc stands first so that it runs even after a failed page; the result is then still
    // false.
    return dc.EndDoc() > 0 && ok;
}

}  // namespace ly
