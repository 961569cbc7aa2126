// The score of 38,400 note heads laid out into pages and exported as a NIFF file ("6b") and as
// an FFIN file: the time of the whole export (the form built in memory and written) and the
// process's memory afterwards.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/big_score.h"
#include "bench/process_memory.h"
#include "drawing/barline_drawing.h"
#include "interchange/niff/emf_fin.h"
#include "layout/page_flow.h"
#include "platform/files.h"
#include "score/objectfactory.h"
#include "symbols/register.h"

namespace {

struct LaidOutScore {
    LaidOutScore() {
        ly::RegisterSymbolClasses();
        bigscore::AddNotes(grid);
        grid.score.Paginate(nullptr);
    }
    ly::BarlinePainter painter;
    ly::ScopedService<ly::PartLayoutService> flow{&ly::LayoutPages};
    ly::ScopedService<ly::ChunkPainterService> chunks{&painter};
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    bigscore::Grid grid;
};

LaidOutScore& Score() {
    static LaidOutScore* score = new LaidOutScore();
    return *score;
}

void ExportAs(benchmark::State& state, int type, const char* extension) {
    LaidOutScore& s = Score();
    const std::string path = ly::CreateTempFile("lyrano-bench", extension);
    for (auto _ : state) {
        CEMF_FIN exporter;
        if (exporter.Export(&s.grid.score, path, type) != CEMF_FIN::kWritten)
            state.SkipWithError("the file was not written");
    }
    std::ifstream written(path, std::ios::binary | std::ios::ate);
    state.counters["file_mb"] = double(written.tellg()) / (1024 * 1024);
    state.counters["pages"] = s.grid.score.GetPages().size();
    state.counters["rss_mb"] = bench::StatusKb("VmRSS") / 1024;
    state.counters["peak_mb"] = bench::StatusKb("VmHWM") / 1024;
    std::remove(path.c_str());
}

void BM_ExportNiff(benchmark::State& state) { ExportAs(state, CEMF_FIN::kNiff6b, ".nif"); }
BENCHMARK(BM_ExportNiff)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ExportFfin(benchmark::State& state) { ExportAs(state, CEMF_FIN::kFfin, ".fin"); }
BENCHMARK(BM_ExportFfin)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
