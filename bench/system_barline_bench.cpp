// Systems and barlines: their speed on a 300-dpi A4 page of twelve staves (goal: under 30 ms on
// one core), on a synthetic page and a real song's page, the staves already found; and their
// result on every page of the 24 real songs of ../shared/data/lieder-dev (rendered by MuseScore 3
// at 300 dpi), straight and with 1 % speckle, against the engraved systems: the truth MusicXML's
// print breaks and measures, the staves MuseScore drew.
//
// One benchmark a song (counters: engraved systems, systems found with exactly their staves, of
// them with exactly the engraved bars), then the totals; each miss is printed with its page and
// cause. The songs are left out, with a message, where MuseScore 3, Ghostscript or the songs are
// missing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/song_benchmarks.h"
#include "bench/twelve_stave_pages.h"
#include "images/image_files.h"
#include "images/raster_image.h"
#include "recognition/driver/page_recognizer.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/engraved_systems.h"
#include "tests/recognition/page_variants.h"
#include "tests/recognition/staff_page.h"
#include "tests/support/real_songs.h"

namespace {

// The system pass and the barline stage of a page whose staves are found (the stave records
// restored before each run).
void SystemsAndBarlinesA4(benchmark::State& state) {
    const ly::RasterImage* ink = lybench::TwelveStavePage(static_cast<int>(state.range(0)));
    if (!ink) {
        state.SkipWithError("no page (the real song page cannot be rendered here)");
        return;
    }
    lytest::StaffPage page(ink);
    CPageRecognizer& recognizer = page.recognizer();
    auto saved = std::make_unique<StaveList>(*recognizer.Staves());
    int bars = 0;
    for (auto _ : state) {
        std::memcpy(recognizer.Staves(), saved.get(), sizeof(StaveList));
        recognizer.GetSystems();
        recognizer.GetBarlines();
    }
    for (int s = 0; s < page.count(); ++s) bars += recognizer.BarlinesOf(s)->Count() - 1;
    state.counters["staves"] = page.count();
    state.counters["barlines"] = bars;
}
BENCHMARK(SystemsAndBarlinesA4)->Arg(0)->Arg(1)->ArgNames({"real"})->Unit(benchmark::kMillisecond);

// ---- the real songs

struct Tally {
    int pages = 0;
    int systems = 0;
    int found = 0;
    int barsExact = 0;
    int speckledFound = 0;  // the same on the pages with 1 % speckle
    int speckledExact = 0;
    void Add(const Tally& t) {
        pages += t.pages;
        systems += t.systems;
        found += t.found;
        barsExact += t.barsExact;
        speckledFound += t.speckledFound;
        speckledExact += t.speckledExact;
    }
};

Tally MeasureSong(const lytest::RealSongs::Song& song, const std::string& name) {
    Tally t;
    const auto bars = lytest::EngravedBars(song.xml);
    int code = 0;
    ly::ImageShell* pages = ly::OpenImageFileBilevel(song.pages.string(), false, &code);
    for (int p = 0; pages && p < ly::GetImageCount(pages); ++p) {
        ++t.pages;
        const std::vector<int> pageBars = p < static_cast<int>(bars.size()) ? bars[p] : std::vector<int>{};
        const auto engraved = lytest::EngravedStaves(song.PageSvg(p));
        const lytest::EngravedDrawing drawing = lytest::ReadEngravedDrawing(song.PageSvg(p));
        lytest::StaffPage page(ly::GetImageAt(pages, p));
        page.recognizer().GetBarlines();
        const lytest::SystemTally s = lytest::MatchSystems(page.recognizer(), engraved, pageBars, &drawing);
        t.systems += s.engraved;
        t.found += s.found;
        t.barsExact += s.barsExact;
        for (const std::string& miss : s.misses)
            std::fprintf(stderr, "  %s p%d %s\n", name.c_str(), p + 1, miss.c_str());
        lybench::Image speckled = lybench::Copy(ly::GetImageAt(pages, p));
        lytest::SpecklePage(speckled.get(), 0.01, 11);
        lytest::StaffPage noisy(speckled.get());
        noisy.recognizer().GetBarlines();
        const lytest::SystemTally n = lytest::MatchSystems(noisy.recognizer(), engraved, pageBars, &drawing);
        t.speckledFound += n.found;
        t.speckledExact += n.barsExact;
        for (const std::string& miss : n.misses)
            std::fprintf(stderr, "  %s p%d speckled %s\n", name.c_str(), p + 1, miss.c_str());
    }
    ly::FreeImageList(pages);
    return t;
}

void Report(benchmark::State& state, const Tally& t) {
    state.counters["pages"] = t.pages;
    state.counters["systems"] = t.systems;
    state.counters["found"] = t.found;
    state.counters["bars_exact"] = t.barsExact;
    state.counters["speckled_found"] = t.speckledFound;
    state.counters["speckled_bars_exact"] = t.speckledExact;
}

void PrintRow(const std::string& name, const Tally& t) {
    std::fprintf(
        stderr,
        "%-40s pages %2d systems %3d found %3d bars exact %3d (%.1f %% of found); speckled: found %3d "
        "bars exact %3d\n",
        name.c_str(), t.pages, t.systems, t.found, t.barsExact, t.found ? 100.0 * t.barsExact / t.found : 0.0,
        t.speckledFound, t.speckledExact);
}

const bool registered = lybench::RegisterSongTallies<Tally>(
    "SystemsSong",
    [](const lytest::RealSongs::Song& song, const std::filesystem::path& source) {
        return MeasureSong(song, source.stem().string().substr(0, 12));
    },
    Report, PrintRow);

}  // namespace
