#pragma once
// One benchmark a real song of ../shared/data/lieder-dev, then one for the totals: the recognition
// benchmarks that measure every page of the 24 songs register themselves through this.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/real_songs.h"

namespace lybench {

// PREFIX/<the song's number> for every song, which renders the song (or finds it rendered) and
// calls RUN(state, song, source) once, then PREFIX/all, which calls ALL(state). Nothing, with a
// message, where the songs cannot be rendered. Answers whether the songs were registered.
template <class Run, class All>
bool RegisterSongBenchmarks(const std::string& prefix, Run run, All all) {
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) {
        std::fprintf(stderr, "real songs left out: %s\n", missing.c_str());
        return false;
    }
    for (const auto& source : lytest::RealSongs::Sources())
        benchmark::RegisterBenchmark((prefix + "/" + source.stem().string().substr(0, 2)).c_str(),
                                     [run, source](benchmark::State& state) {
                                         lytest::RealSongs::Song song;
                                         std::string error;
                                         if (!lytest::RealSongs::Render(source, &song, &error)) {
                                             state.SkipWithError(error.c_str());
                                             return;
                                         }
                                         run(state, song, source);
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((prefix + "/all").c_str(), [all](benchmark::State& state) {
        for (auto _ : state) {
        }
        all(state);
    })->Iterations(1);
    return true;
}

// RegisterSongBenchmarks for a measure that gives each song a TALLY (a type with Add):
// MEASURE(song, source) measures one song, REPORT(state, tally) sets the counters and
// PRINT(name, tally) prints a row; PREFIX/all shows the songs' total.
template <class Tally, class Measure, class Report, class Print>
bool RegisterSongTallies(const std::string& prefix, Measure measure, Report report, Print print) {
    static Tally total;
    return RegisterSongBenchmarks(
        prefix,
        [measure, report, print](benchmark::State& state, const lytest::RealSongs::Song& song,
                                 const std::filesystem::path& source) {
            Tally t;
            for (auto _ : state) t = measure(song, source);
            total.Add(t);
            report(state, t);
            print(source.stem().string(), t);
        },
        [report, print](benchmark::State& state) {
            report(state, total);
            print("all songs", total);
        });
}

}  // namespace lybench
