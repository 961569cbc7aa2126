// The score of 38,400 note heads exported as a MusicXML file: the time of the whole export (the
// document built in memory and written) and the process's memory afterwards.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/big_score.h"
#include "bench/process_memory.h"
#include "interchange/musicxml/musicxml_exporter.h"
#include "platform/files.h"

namespace {

void BM_ExportMusicXml(benchmark::State& state) {
    static bigscore::Grid* grid = [] {
        auto* g = new bigscore::Grid();
        bigscore::AddNotes(*g);
        g->score.Paginate(nullptr);
        return g;
    }();
    const std::string path = ly::CreateTempFile("lyrano-bench", ".xml");
    for (auto _ : state) {
        CMusicXmlExporter exporter(&grid->score, path);
        if (!exporter.ExportPart(nullptr, 0)) state.SkipWithError("the file was not written");
    }
    std::ifstream written(path, std::ios::binary | std::ios::ate);
    state.counters["file_mb"] = double(written.tellg()) / (1024 * 1024);
    state.counters["rss_mb"] = bench::StatusKb("VmRSS") / 1024;
    state.counters["peak_mb"] = bench::StatusKb("VmHWM") / 1024;
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportMusicXml)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
