// The page view's printing, Save as PDF and the full-page view.
#include "platform/print.h"
#include "shell/lyrano_view.h"

BOOL CLyrano4View::OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
void CLyrano4View::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CLyrano4View::OnPrint(CDC*, CPrintInfo*) {}
void CLyrano4View::OnEndPrinting(CDC* dc, CPrintInfo* info) { CScrollZoomView::OnEndPrinting(dc, info); }
void CLyrano4View::SaveAsPdf() {}
void CLyrano4View::ShowScanWindowAfterLayout() {}
void CLyrano4View::SaveLayoutFlag() {}
void CLyrano4View::OnFullPageView() {}
void CLyrano4View::OnMainView() {}
