/*
 * Times quantising a large in-memory MIDI file and converting it into a score. Each pass reads the
 * shared bytes into a fresh MIDI document and builds an empty score linked to its own document,
 * with the clock paused. Preparation and conversion then run on the clock, and teardown is paused
 * again.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/large_midi.h"
#include "drawing/score_pools.h"
#include "midi/conversion/midi_conversion.h"
#include "midi/model/midi.h"
#include "midi/model/midifilereader.h"
#include "platform/services.h"
#include "score/score.h"
#include "symbols/register.h"
#include "tests/midi/midi_fixture.h"
#include "tests/performance/linked_score.h"

namespace {

// The large file, quantised with the options dialog's defaults (starts and ends on sixteenths,
// one voice), converted into a new score. Reading the file is outside the measured time.
void BM_MidiConvertLargeFile(benchmark::State& state) {
    // Symbol classes and both factory services are set up before any pass; the scoped services
    // stay installed until the function returns.
    ly::RegisterSymbolClasses();
    ly::ScopedService<ly::ScoreObjectCreatorService> creator{&ly::CreateSymbolObject};
    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    const std::vector<std::uint8_t>& file = largemidi::LargeFile();
    std::int64_t notes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto source = std::make_unique<miditest::Document>();
        CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
        if (!reader.Read(&source->midi)) state.SkipWithError("the file does not read");
        auto doc = std::make_unique<perftest::Document>();
        auto pools = std::make_unique<ScorePools>();
        auto score = std::make_unique<CScore>();
        doc->score = score.get();
        score->SetDocument(doc.get());
        state.ResumeTiming();

        MidiQuantizeOptions options;
        options.noteOnGrid = options.durationGrid = source->midi.NoteValueTicks(6);
        PrepareMidiForConversion(source->midi, options);
        CMidiConversion context(&source->midi);
        context.SetMeasuresPerLine(4);
        if (!context.ConvertToScore(*score)) state.SkipWithError("the conversion failed");

        state.PauseTiming();
        // Worked out from how the file is made, 16 tracks of 2,200 notes or 35,200, and not
        // counted in the score.
        notes = 16 * 2200;
        // The score goes first, while the pools and the document it was given still exist.
        score.reset();
        pools.reset();
        doc.reset();
        source.reset();
        state.ResumeTiming();
    }
    state.counters["notes"] = double(notes);
}
BENCHMARK(BM_MidiConvertLargeFile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
