/*
 * Times one ly::FindResource call per iteration, always with the same path.
 */
#include <benchmark/benchmark.h>

#include "platform/resources.h"

static void BM_FindResource(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ly::FindResource("strings/none.tsv"));
}
BENCHMARK(BM_FindResource);
