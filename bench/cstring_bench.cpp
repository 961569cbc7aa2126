/*
 * Times CString formatting with integer, string and floating-point arguments, and converting 4,096
 * ASCII letters from UTF-8 to code page 1252; DoNotOptimize keeps the results alive.
 */
#include <benchmark/benchmark.h>

#include "platform/cstring.h"
#include "platform/encoding.h"

static void BM_CStringFormat(benchmark::State& state) {
    const CString name("Violin I");
    CString s;
    for (auto _ : state) {
        s.Format("Part %2u, Track %2u: %s at %.2lf", 3u, 12u, name, 1.25);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_CStringFormat);

static void BM_Utf8ToCp1252(benchmark::State& state) {
    const std::string text(4096, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(ly::Utf8ToCp1252(text));
}
BENCHMARK(BM_Utf8ToCp1252);
