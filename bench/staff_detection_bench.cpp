// Staff detection: its speed on a 300-dpi A4 page of twelve staves (goal: under 50 ms on one
// core), on a synthetic page and a real song's page, the run lists built anew each time or
// already built; and its result on every page
// of the 24 real songs of ../shared/data/lieder-dev (rendered by MuseScore 3 at 300 dpi), against
// the staves MuseScore drew there: straight, with 1 % speckle, and turned by +1 and -1 degree,
// the turned pages both as found and after the retry that straightens them by the skew measured.
//
// One benchmark a song (counters: engraved staves; found on the straight, speckled and turned
// pages; staves found that are none; the worst spacing and line errors in pixels), then the
// totals. A table is printed to standard error as well. The songs are left out, with a message,
// where MuseScore 3, Ghostscript or the songs are missing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/song_benchmarks.h"
#include "bench/twelve_stave_pages.h"
#include "images/image_files.h"
#include "images/raster_image.h"
#include "recognition/driver/page_recognizer.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/page_variants.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/stave_match.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/real_songs.h"

namespace {

using lybench::Copy;
using lybench::Image;

// A recognition page (ink clear) with its description.
struct RecognitionPage {
    explicit RecognitionPage(const ly::RasterImage* ink) : image(Copy(ink)) {
        ToRecognitionPage(image.get());
        DescribeRecognitionPage(image.get(), &desc);
    }
    Image image;
    PageImageDesc desc;
};

// RANGE(0): the synthetic (0) or the real page (1); RANGE(1): 1 for the whole stage, the run
// lists built each time, 0 for the staff lines and staves found on built run lists.
void StaffDetectionA4(benchmark::State& state) {
    const ly::RasterImage* ink = lybench::TwelveStavePage(static_cast<int>(state.range(0)));
    if (!ink) {
        state.SkipWithError("no page (the real song page cannot be rendered here)");
        return;
    }
    const bool wholeStage = state.range(1) != 0;
    RecognitionPage page(ink);
    CPageRecognizer recognizer;
    recognizer.SetResolution(300);
    recognizer.SetImageDescription(page.desc);
    recognizer.RecognizeStaves(ly::GetImageBits(page.image.get()));
    for (auto _ : state) {
        if (wholeStage)
            recognizer.RecognizeStaves(ly::GetImageBits(page.image.get()));
        else
            recognizer.FindStaffLines();
    }
    state.counters["staves"] = recognizer.Staves()->count;
}
BENCHMARK(StaffDetectionA4)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->ArgNames({"real", "run_lists"})
    ->Unit(benchmark::kMillisecond);

// ---- the real songs

struct Tally {
    int pages = 0;
    int engraved = 0;     // five-line staves MuseScore drew
    int ossias = 0;       // of them short staves (less than half the page's longest)
    int straight = 0;     // engraved staves found on the straight pages
    int speckled = 0;     // ... with 1 % speckle
    int turnedFound = 0;  // ... on the turned pages as found (twice the pages)
    int turnedRetry = 0;  // ... after the deskewed retry
    int extra = 0;        // staves found that are none, over all variants
    int skewMissed = 0;   // turned pages whose skew was not measured within 55 .. 66 with its sign
    double worstSpacing = 0;
    double worstLine = 0;  // straight pages only
    double seconds = 0;    // detection alone, all variants

    void Add(const Tally& t) {
        pages += t.pages;
        engraved += t.engraved;
        ossias += t.ossias;
        straight += t.straight;
        speckled += t.speckled;
        turnedFound += t.turnedFound;
        turnedRetry += t.turnedRetry;
        extra += t.extra;
        skewMissed += t.skewMissed;
        worstSpacing = std::max(worstSpacing, t.worstSpacing);
        worstLine = std::max(worstLine, t.worstLine);
        seconds += t.seconds;
    }
};

lytest::StaveMatch Detect(const ly::RasterImage* page, const std::vector<lytest::EngravedStave>& engraved,
                          int* skew, double* seconds) {
    const auto start = std::chrono::steady_clock::now();
    lytest::StaffPage found(page);
    *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    *skew = found.recognizer().Staves() ? found.recognizer().Staves()->skew : 0;
    return lytest::MatchStaves(&found.stave(0), found.count(), engraved);
}

Tally MeasureSong(const lytest::RealSongs::Song& song) {
    Tally t;
    int code = 0;
    ly::ImageShell* pages = ly::OpenImageFileBilevel(song.pages.string(), false, &code);
    for (int p = 0; pages && p < ly::GetImageCount(pages); ++p) {
        const ly::RasterImage* original = ly::GetImageAt(pages, p);
        const int width = ly::GetImageWidth(original), height = ly::GetImageHeight(original);
        const auto engraved = lytest::EngravedStaves(song.PageSvg(p));
        double longest = 0;
        for (const auto& e : engraved) longest = std::max(longest, e.right - e.left);
        ++t.pages;
        t.engraved += static_cast<int>(engraved.size());
        for (const auto& e : engraved) t.ossias += e.right - e.left < longest / 2;
        auto tally = [&](const lytest::StaveMatch& m, int* found) {
            *found += m.matched;
            t.extra += static_cast<int>(m.extra.size());
            t.worstSpacing = std::max(t.worstSpacing, m.worstSpacing);
        };
        int skew = 0;
        const lytest::StaveMatch straight = Detect(original, engraved, &skew, &t.seconds);
        tally(straight, &t.straight);
        t.worstLine = std::max(t.worstLine, straight.worstLine);
        Image speckled = Copy(original);
        lytest::SpecklePage(speckled.get(), 0.01, 11);
        tally(Detect(speckled.get(), engraved, &skew, &t.seconds), &t.speckled);
        for (const double degrees : {1.0, -1.0}) {
            Image turned(lytest::TurnPage(original, degrees));
            tally(Detect(turned.get(), lytest::Turned(engraved, degrees, width, height), &skew, &t.seconds),
                  &t.turnedFound);
            if (engraved.empty()) continue;
            if (std::abs(skew) < 55 || std::abs(skew) > 66 || (skew < 0) != (degrees > 0)) ++t.skewMissed;
            if (skew == 0) continue;
            const double back = std::atan(1.0 / skew) * 180 / M_PI;
            Image straightened(lytest::TurnPage(turned.get(), back));
            tally(Detect(straightened.get(), lytest::Turned(engraved, degrees + back, width, height), &skew,
                         &t.seconds),
                  &t.turnedRetry);
        }
    }
    ly::FreeImageList(pages);
    return t;
}

void Report(benchmark::State& state, const Tally& t) {
    state.counters["pages"] = t.pages;
    state.counters["engraved"] = t.engraved;
    state.counters["short"] = t.ossias;
    state.counters["straight"] = t.straight;
    state.counters["speckled"] = t.speckled;
    state.counters["turned_found"] = t.turnedFound / 2.0;
    state.counters["turned_retry"] = t.turnedRetry / 2.0;
    state.counters["extra"] = t.extra;
    state.counters["skew_missed"] = t.skewMissed;
    state.counters["worst_spacing_px"] = t.worstSpacing;
    state.counters["worst_line_px"] = t.worstLine;
    state.counters["ms_per_page"] = t.pages ? 1000 * t.seconds / (6.0 * t.pages) : 0;
}

void PrintRow(const std::string& name, const Tally& t) {
    std::fprintf(
        stderr,
        "%-40s pages %2d engraved %3d (short %d) straight %3d speckled %3d turned %5.1f / retry %5.1f "
        "extra %2d skew-missed %d spacing %.2f line %.1f\n",
        name.c_str(), t.pages, t.engraved, t.ossias, t.straight, t.speckled, t.turnedFound / 2.0,
        t.turnedRetry / 2.0, t.extra, t.skewMissed, t.worstSpacing, t.worstLine);
}

const bool registered = lybench::RegisterSongTallies<Tally>(
    "StaffDetectionSong",
    [](const lytest::RealSongs::Song& song, const std::filesystem::path&) { return MeasureSong(song); },
    Report, PrintRow);

}  // namespace
