/*
 * Measures how many records a second the writer produces and the reader walks, at 1000 and 100000
 * records. Both benchmarks share WriteRecords; the walk fills its writer once, before the timed
 * loop, so only reading is timed. The reads must follow the order and widths of the writes.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "records/recordstream.h"

// Writes N records shaped like measures (ids, a text, an id list) into a memory writer.
static void WriteRecords(RecordWriter& w, int n) {
    const std::vector<std::uint32_t> chunks = {11, 12, 13, 14, 15, 16};
    w.WriteFileHeader();
    for (int i = 0; i < n; ++i) {
        w.BeginRecord(tags::kMeasure, std::uint32_t(i + 1));
        w.WriteBE(7, 4);
        w.WriteBE(9, 4);
        w.WriteBE(2286, 4);
        w.WriteStdString("Allegro");
        w.WriteIdList(chunks);
        w.EndRecord();
    }
}

static void BM_RecordWriter(benchmark::State& state) {
    for (auto _ : state) {
        RecordWriter w;
        WriteRecords(w, int(state.range(0)));
        benchmark::DoNotOptimize(w.GetBuffer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordWriter)->Arg(1000)->Arg(100000);

static void BM_RecordReaderWalk(benchmark::State& state) {
    RecordWriter w;
    WriteRecords(w, int(state.range(0)));
    for (auto _ : state) {
        RecordReader r(w, nullptr);
        // Skips the file header: the first record starts at byte 6.
        r.SetPosition(6);
        std::vector<std::uint32_t> ids;
        std::string text;
        while (r.GetPosition() < r.GetSize()) {
            const std::int32_t start = r.GetPosition();
            r.ReadU32();
            const std::int32_t length = r.ReadU16();
            r.ReadU32();
            // The length counts from the record's first byte, including the 10 bytes (4 + 2 + 4)
            // just read, so start + length is both this record's limit and the next one's start.
            r.SetLimit(start + length);
            r.ReadU32();
            r.ReadU32();
            r.ReadU32();
            r.ReadStdString(text);
            r.ReadIdList(ids);
            r.ClearLimit();
            r.SetPosition(start + length);
        }
        benchmark::DoNotOptimize(ids.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RecordReaderWalk)->Arg(1000)->Arg(100000);
