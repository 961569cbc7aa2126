// The score of 38,400 note heads laid out into pages and exported as a NIFF file ("6b") and as
// an FFIN file: the time of the whole export (the form built in memory and written) and the
// process's memory afterwards; and the NIFF file imported into a new score: the time of the whole
// import (the file read, the part built and laid out).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench/big_score.h"
#include "bench/process_memory.h"
#include "drawing/barline_drawing.h"
#include "interchange/niff/emf_fin.h"
#include "interchange/niff/niff_import.h"
#include "layout/page_flow.h"
#include "operations/edit_transaction.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "score/objectfactory.h"
#include "score/voicetable.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

// Member order matters here. The painter comes before the service that holds its address, and the
// services come before the grid, so all of them exist when the constructor body adds the notes and
// paginates.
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

// Built on the first call and never deleted, so the services stay alive for the rest of the
// process. The benchmarks call this ahead of their timed loops, which keeps the building and
// layout out of the measurements.
LaidOutScore& Score() {
    static LaidOutScore* score = new LaidOutScore();
    return *score;
}

void ExportAs(benchmark::State& state, int type, const char* extension) {
    LaidOutScore& s = Score();
    const std::string path = ly::CreateTempFile("lyrano-bench", extension);
    // Each iteration uses a new exporter and writes to the same path, so one file remains to be
    // measured and removed.
    for (auto _ : state) {
        CEMF_FIN exporter;
        if (exporter.Export(&s.grid.score, path, type) != CEMF_FIN::kWritten)
            state.SkipWithError("the file was not written");
    }
    // Opening at the end makes tellg() give the file size.
    std::ifstream written(path, std::ios::binary | std::ios::ate);
    state.counters["file_mb"] = double(written.tellg()) / (1024 * 1024);
    state.counters["pages"] = s.grid.score.GetPages().size();
    state.counters["rss_mb"] = bench::StatusKb("VmRSS") / 1024;
    // VmHWM is the peak of the whole process so far, so it also covers building the score and any
    // benchmark run earlier.
    state.counters["peak_mb"] = bench::StatusKb("VmHWM") / 1024;
    std::remove(path.c_str());
}

void BM_ExportNiff(benchmark::State& state) { ExportAs(state, CEMF_FIN::kNiff6b, ".nif"); }
BENCHMARK(BM_ExportNiff)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ExportFfin(benchmark::State& state) { ExportAs(state, CEMF_FIN::kFfin, ".fin"); }
BENCHMARK(BM_ExportFfin)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The imported score's note heads.
int CountHeads(CScore& score) {
    // Counts notes, not chords: a chord of three adds 3. A voice slot that is empty or holds
    // something other than a chord fails the cast and adds nothing.
    int heads = 0;
    for (int p = 0; p < score.GetPartCount(); ++p)
        for (CSystem* bar : score.GetPart(p)->GetGrid()->GetSystems())
            for (CMeasure* m : bar->GetMeasures())
                for (CMeasureChunk* chunk : m->GetChunks())
                    if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                        for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
                            if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(v)))
                                heads += int(chord->GetNotes().size());
    return heads;
}

void BM_ImportNiff(benchmark::State& state) {
    LaidOutScore& s = Score();
    // A NIFF file describes at least one part: the score gets an instrument when it has none.
    VoiceTable& voices = s.grid.score.GetVoiceTable();
    if (voices.count == 0) {
        // A negative index means no entry was added, so it must not be used as a subscript. The
        // score is shared, so a new entry stays for whatever runs next.
        const int entry = voices.AddNew();
        if (entry >= 0) voices.entries[entry].SetName("Piano");
    }
    const std::string path = ly::CreateTempFile("lyrano-bench", ".nif");
    // The input file is written once, before the timed loop, so only the import is measured.
    if (CEMF_FIN().Export(&s.grid.score, path, CEMF_FIN::kNiff6b) != CEMF_FIN::kWritten) {
        state.SkipWithError("the file was not written");
        return;
    }
    int heads = 0;
    for (auto _ : state) {
        auto doc = std::make_unique<bigscore::Document>();
        auto score = std::make_unique<CScore>();
        // Document and score point at each other through raw pointers, and the transaction needs
        // both, so this linking comes before the import.
        doc->score = score.get();
        score->SetDocument(doc.get());
        CEditTransaction transaction(doc.get(), nullptr, &doc->counter);
        transaction.SetTargetScore(score.get());
        // A new recorder for each iteration, so the boxes checked below belong to this import
        // alone.
        ly::ScriptedInteractions boxes;
        int imported = 0;
        {
            // The inner scope destroys the importer while the clock still runs and before the
            // score is released.
            CNiffImport import(score.get());
            imported = import.Import(transaction, path);
        }
        // Success takes both a result of 1 and no message box. Otherwise the first box's text
        // becomes the benchmark's error, with a fixed text when there was no box.
        if (imported != 1 || !boxes.Records("MessageBox").empty()) {
            const auto records = boxes.Records("MessageBox");
            state.SkipWithError(records.empty() ? "the file was not imported" : records[0].text.c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
        // Counting the heads and freeing the model are kept out of the measured time.
        state.PauseTiming();
        heads = CountHeads(*score);
        score.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["heads"] = heads;
    // The imported scores are already released here, but the shared source score is still loaded
    // and counts towards this figure.
    state.counters["rss_mb"] = bench::StatusKb("VmRSS") / 1024;
    std::remove(path.c_str());
}
BENCHMARK(BM_ImportNiff)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
