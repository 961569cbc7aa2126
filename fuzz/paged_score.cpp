// A native score file laid out into pages and drawn: the bars, widths, indents, gaps, break marks
// and page templates of a loaded score flow into lines and pages, in the normal and the long
// view, and the first pages of every part draw themselves as they print.
#include <cstdlib>
#include <vector>

#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/score_setup.h"
#include "fuzz/window_system.h"
#include "layout/page_flow.h"
#include "layout/page_output.h"
#include "platform/app.h"
#include "platform/gdi.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "records/recordstream.h"
#include "score/part.h"
#include "score/score.h"
#include "symbols/register.h"
#include "tests/support/score_document.h"

namespace {

// Pages drawn per part and layout, so that a long score stays quick.
constexpr int kPagesDrawn = 2;

// Every bar of PART stands on exactly one line, in bar order, and every line holds a bar.
void CheckBarsPlaced(const CPart& part) {
    lyfuzz::Check(part.GetPageCount() >= 1, "a part has no page");
    int next = 0;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        const ScorePage* page = part.GetPage(p);
        lyfuzz::Check(page != nullptr, "a listed page is missing");
        for (const auto& line : page->GetLines()) {
            lyfuzz::Check(line->GetBarCount() > 0, "a line holds no bar");
            for (const LineBarEntry& entry : line->GetBarEntries())
                lyfuzz::Check(entry.bar && entry.bar->GetBarIndex() == next++, "a bar is out of its order");
        }
    }
    lyfuzz::Check(next == part.GetSystemCount(), "a bar is left off the pages");
}

void DrawFirstPages(CPart& part, CDC& dc) {
    for (int p = 0; p < part.GetPageCount() && p < kPagesDrawn; ++p)
        lyfuzz::Check(ly::DrawPrintedPage(part, p, dc, 0.25), "a listed page does not draw");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    ly::SetInteractiveUi(false);
    ly::SetProfileStore(std::make_shared<ly::MemoryProfileStore>());
    lyfuzz::StartWindowSystem(*argc, *argv);
    ly::RegisterSymbolClasses();
    ly::InstallPageLayout();
    // Loads run here as on the loading thread of a document.
    lyfuzz::LeaveUiThread();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lytest::ScoreDocument doc;
    RecordReader reader(std::vector<std::uint8_t>(data, data + size), &doc);
    CScore score;
    if (!score.Load(&doc, reader)) return 0;
    // A page of letter paper at a quarter pixel per 100 units; what lies beyond is clipped.
    CDC dc;
    lyfuzz::Check(ly::CreateMemoryDC(dc, 200, 260), "no drawing surface");
    for (int i = 0; i < score.GetPartCount(); ++i) {
        CPart& part = *score.GetPart(i);
        CheckBarsPlaced(part);  // the load ends by laying every part out
        DrawFirstPages(part, dc);
        ly::LayoutPages(part, true);
        CheckBarsPlaced(part);
        DrawFirstPages(part, dc);
    }
    return 0;
}
