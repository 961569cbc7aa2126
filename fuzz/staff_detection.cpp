// Staff detection, systems and barlines on any page: the input draws staves (some cut, slanted or
// thick), blocks, strokes and tall thin strokes across staves on a page of its own size and
// resolution and flips pixels; the staff and barline stages must end without a fault or a hang
// with a stave list and barline lists that keep their shape, and the systems then become bars.
#include <memory>

#include "fuzz/drawn_page.h"
#include "fuzz/fuzz_target.h"
#include "recognition/builder/score_builder.h"
#include "recognition/driver/page_recognizer.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/system_manager.h"
#include "tests/recognition/staff_page.h"

namespace {

using lyfuzz::Bytes;
using lyfuzz::PageDeleter;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    Bytes in(data, size);
    std::unique_ptr<ly::RasterImage, PageDeleter> ink(lyfuzz::DrawPage(in));
    if (!ink) return 0;
    const int width = ly::GetImageWidth(ink.get()), height = ly::GetImageHeight(ink.get());
    lytest::StaffPage page(ink.get());
    const StaveList* list = page.recognizer().Staves();
    if (!list) return 0;
    lyfuzz::Check(list->count >= 0 && list->count <= kMaxStaves, "at most 36 staves");
    for (int s = 0; s < list->count; ++s) {
        const StaveRecord& r = list->staves[s];
        lyfuzz::Check(r.columnCount >= 1 && r.columnCount <= StaveRecord::kColumns,
                      "a stave has its columns");
        for (int c = 1; c < r.columnCount; ++c)
            lyfuzz::Check(r.columns[c].x > r.columns[c - 1].x, "columns go right");
        for (int c = r.columnCount; c < StaveRecord::kColumns; ++c)
            lyfuzz::Check(r.columns[c].x == 0 && r.columns[c].y[0] == 0, "columns beyond the count are zero");
        lyfuzz::Check(r.startX == r.columns[0].x && r.endX == r.Last().x, "the ends are the outer columns");
    }
    if (!page.result()) return 0;
    lyfuzz::Check(page.recognizer().GetBarlines() == 1, "the barline stage ends");
    for (int s = 0; s < list->count; ++s) {
        const BarlineList& bars = *page.recognizer().BarlinesOf(s);
        lyfuzz::Check(bars.Count() >= 1 && bars.Count() <= BarlineList::kRecords,
                      "a barline list keeps its size");
        for (int i = 1; i < bars.Count(); ++i) {
            const BarlineRecord& b = bars[i];
            lyfuzz::Check(b.kind != 0, "no empty record is left");
            lyfuzz::Check(b.left >= 0 && b.left <= b.right && b.right <= width,
                          "a barline lies across the page");
            lyfuzz::Check(b.top >= 0 && b.top <= b.bottom && b.bottom <= height,
                          "a barline lies down the page");
        }
    }
    // The systems become bars of a part, split at their barlines.
    ly::CountingScoreDocument document;
    auto score = std::make_unique<CScore>();
    score->SetDocument(&document);
    CScoreBuilder builder(std::move(score));
    CPart* part = builder.NewPart();
    builder.BeginPage("", 1, PageTemplate{}, page.recognizer().Resolution());
    builder.SetSystemsFromStaves(*list);
    lyfuzz::Check(page.recognizer().LayoutSystems(builder) == 1, "the layout ends");
    for (int s = 0; s < list->count; ++s) {
        const int count = page.recognizer().BarlinesOf(s)->Count();
        lyfuzz::Check(count >= 1 && count <= BarlineList::kRecords, "a laid-out list keeps its size");
    }
    lyfuzz::Check(part->GetGrid()->GetSystemCount() >= builder.GetSystemCount(), "a bar for every system");
    builder.EndPage();
    return 0;
}
