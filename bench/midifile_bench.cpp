#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/large_midi.h"
#include "midi/model/midi.h"
#include "midi/model/midifilereader.h"
#include "midi/model/midifilewriter.h"

namespace {

using largemidi::Chunk;
using largemidi::LargeFile;
using largemidi::VarLen;

// Reads the large file into MIDI; the benchmark fails when it does not read.
void ReadLargeFile(benchmark::State& state, CMidi& midi) {
    const std::vector<std::uint8_t>& file = LargeFile();
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    if (!reader.Read(&midi)) state.SkipWithError("the file does not read");
}

// Builds the file image of MIDI in memory; the benchmark fails when it does not write.
void WriteInMemory(benchmark::State& state, CMidi& midi) {
    CMidiFileWriter writer(&midi);
    if (!writer.Build(false)) state.SkipWithError("the model does not write");
    benchmark::DoNotOptimize(writer.GetLength());
}

void BM_MidiFileRead(benchmark::State& state) {
    for (auto _ : state) {
        auto midi = std::make_unique<CMidi>();
        ReadLargeFile(state, *midi);
        benchmark::DoNotOptimize(midi->GetPartCount());
        // Reading only: the model goes outside the measured time (see the next benchmark).
        state.PauseTiming();
        midi.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(LargeFile().size()));
}
BENCHMARK(BM_MidiFileRead)->Unit(benchmark::kMillisecond);

// Reading and letting the model go again.
void BM_MidiFileReadAndRelease(benchmark::State& state) {
    for (auto _ : state) {
        CMidi midi;
        ReadLargeFile(state, midi);
        benchmark::DoNotOptimize(midi.GetPartCount());
    }
}
BENCHMARK(BM_MidiFileReadAndRelease)->Unit(benchmark::kMillisecond);

void BM_MidiFileWrite(benchmark::State& state) {
    CMidi midi;
    ReadLargeFile(state, midi);
    for (auto _ : state) WriteInMemory(state, midi);
}
BENCHMARK(BM_MidiFileWrite)->Unit(benchmark::kMillisecond);

// The whole round: the file read into a new model and written back (in memory); the model is
// let go outside the measured time.
void BM_MidiFileReadAndWrite(benchmark::State& state) {
    for (auto _ : state) {
        auto midi = std::make_unique<CMidi>();
        ReadLargeFile(state, *midi);
        WriteInMemory(state, *midi);
        state.PauseTiming();
        midi.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(LargeFile().size()));
}
BENCHMARK(BM_MidiFileReadAndWrite)->Unit(benchmark::kMillisecond);

// A format-1 file of 4095 track chunks that hold only their end of track.
const std::vector<std::uint8_t>& ManyTracksFile() {
    static const std::vector<std::uint8_t> file = [] {
        constexpr int kTracks = 4095;
        std::vector<std::uint8_t> f{
            'M',  'T', 'h', 'd', 0, 0, 0, 6, 0, 1, std::uint8_t(kTracks >> 8), std::uint8_t(kTracks & 0xFF),
            0x01, 0xE0};
        for (int t = 0; t < kTracks; ++t) Chunk(f, {0x00, 0xFF, 0x2F, 0x00});
        return f;
    }();
    return file;
}

// Writing those tracks merged into one chunk (format 0).
void BM_MidiFileWriteManyTracksFormat0(benchmark::State& state) {
    CMidi midi;
    const std::vector<std::uint8_t>& file = ManyTracksFile();
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    if (!reader.Read(&midi)) state.SkipWithError("the file does not read");
    midi.SetFileFormat(0);
    for (auto _ : state) WriteInMemory(state, midi);
}
BENCHMARK(BM_MidiFileWriteManyTracksFormat0)->Unit(benchmark::kMillisecond);

}  // namespace
