// A score of 38,400 note heads (4 staves x 400 bars of eight three-note chords, with clefs, keys
// and time signatures) saved to an ".enf" file and loaded back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/big_score.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "records/recordstream.h"
#include "score/objectfactory.h"
#include "symbols/register.h"

namespace {

using bigscore::Document;
using bigscore::Grid;
using bigscore::kBars;
using bigscore::kStaves;

// The creator member is declared before the grid, so the service is in place before the grid is
// built and stays until the grid is gone.
struct BigScore {
    BigScore() : creator(&ly::CreateSymbolObject) {
        bigscore::AddNotes(grid);
        path = ly::CreateTempFile("lyrano-bench", ".enf");
    }
    ~BigScore() { std::remove(path.c_str()); }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator;
    Grid grid;
    std::string path;
};

BigScore& Score() {
    // Built on the first call and then shared, so both benchmarks work on the same score and path;
    // they call this ahead of their loops, which keeps the building out of the timings.
    static BigScore* score = new BigScore();
    return *score;
}

void BM_SaveScoreFile(benchmark::State& state) {
    BigScore& s = Score();
    for (auto _ : state) {
        RecordWriter writer(s.path);
        s.grid.score.Save(writer);
        if (!writer.WriteFile()) state.SkipWithError("the file was not written");
    }
}
// Processor time is counted over all threads of the process, while wall-clock time decides how
// many iterations run.
BENCHMARK(BM_SaveScoreFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_LoadScoreFile(benchmark::State& state) {
    ly::ScriptedInteractions quiet;
    BigScore& s = Score();
    {
        // Written here as well, so that loading does not depend on the save benchmark having run
        // first.
        RecordWriter writer(s.path);
        s.grid.score.Save(writer);
        writer.WriteFile();
    }
    int notes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        auto loaded = std::make_unique<CScore>();
        // The document gets a plain pointer; the score stays owned by `loaded`.
        doc->score = loaded.get();
        state.ResumeTiming();
        RecordReader reader(s.path, doc.get());
        if (!reader.LoadFile() || !loaded->Load(doc.get(), reader))
            state.SkipWithError("the file did not load");
        // Taking the score apart is not part of loading it.
        state.PauseTiming();
        notes = 0;
        CSystemManager* grid = loaded->GetPart(0)->GetGrid();
        // Indices count from 0, so this is bar 399 on staff 3, the last measure: eight chords of
        // three notes should give 24 heads, and a lower counter shows an incomplete load.
        for (CMeasureChunk* chunk : grid->GetSystem(kBars - 1)->GetMeasure(kStaves - 1)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) notes += slice->CountNoteHeads();
        loaded.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["last_measure_heads"] = notes;
}
BENCHMARK(BM_LoadScoreFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
