// A score of 38,400 note heads (4 staves x 400 bars of eight three-note chords, with clefs, keys
// and time signatures): loaded from its ".enf" file and laid out into pages, laid out again, and
// every page drawn through the printer device into a PDF file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/big_score.h"
#include "drawing/barline_drawing.h"
#include "layout/page_flow.h"
#include "layout/page_output.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "records/recordstream.h"
#include "score/objectfactory.h"
#include "symbols/register.h"

namespace {

// The page layout for the scope of a benchmark (other benchmarks load without it).
struct PageLayout {
    ly::BarlinePainter painter;
    ly::ScopedService<ly::PartLayoutService> flow{&ly::LayoutPages};
    ly::ScopedService<ly::ChunkPainterService> chunks{&painter};
};

struct PagedScore {
    PagedScore() : creator(&ly::CreateSymbolObject) {
        // Fonts and the printer device need the windowing system (headless).
        static int argc = 1;
        static char name[] = "lyrano_bench";
        static char* argv[] = {name, nullptr};
        ly::InitTestApplication(argc, argv);
        PageLayout layout;
        path = ly::CreateTempFile("lyrano-bench", ".enf");
        bigscore::WriteScoreFile(grid, path);
        pdf = ly::CreateTempFile("lyrano-bench", ".pdf");
    }
    ~PagedScore() {
        std::remove(path.c_str());
        std::remove(pdf.c_str());
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator;
    bigscore::Grid grid;
    std::string path;
    std::string pdf;
};

PagedScore& Score() {
    static PagedScore* score = new PagedScore();
    return *score;
}

// Loading includes the two paginations the load ends with.
void BM_LoadAndLayOut(benchmark::State& state) {
    ly::ScriptedInteractions quiet;
    PagedScore& s = Score();
    PageLayout layout;
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<bigscore::Document>();
        auto loaded = std::make_unique<CScore>();
        doc->score = loaded.get();
        state.ResumeTiming();
        RecordReader reader(s.path, doc.get());
        if (!reader.LoadFile() || !loaded->Load(doc.get(), reader))
            state.SkipWithError("the file did not load");
        state.PauseTiming();
        pages = loaded->GetPart(0) ? loaded->GetPart(0)->GetPageCount() : 0;
        loaded.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_LoadAndLayOut)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_LayOut(benchmark::State& state) {
    PagedScore& s = Score();
    PageLayout layout;
    for (auto _ : state) ly::LayoutPages(*s.grid.part, false);
    state.counters["pages"] = s.grid.part->GetPageCount();
}
BENCHMARK(BM_LayOut)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_AllPagesToPdf(benchmark::State& state) {
    PagedScore& s = Score();
    PageLayout layout;
    for (auto _ : state)
        if (!ly::WritePartPdf(*s.grid.part, 600, s.pdf)) state.SkipWithError("the PDF was not written");
    state.counters["pages"] = s.grid.part->GetPageCount();
}
BENCHMARK(BM_AllPagesToPdf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
