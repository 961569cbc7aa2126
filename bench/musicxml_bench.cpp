// The score of 38,400 note heads exported as a MusicXML file: the time of the whole export (the
// document built in memory and written) and the process's memory afterwards.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench/big_score.h"
#include "interchange/musicxml/musicxml_exporter.h"
#include "platform/files.h"

namespace {

// Kilobytes of a "/proc/self/status" line (VmRSS, VmHWM).
double StatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1));
    return 0;
}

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
    state.counters["rss_mb"] = StatusKb("VmRSS") / 1024;
    state.counters["peak_mb"] = StatusKb("VmHWM") / 1024;
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportMusicXml)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
