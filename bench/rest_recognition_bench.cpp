// Rest recognition: the speed of classifying every candidate of a real song's page (the second
// page of 05-Wolf, 83 rests among about 750 candidates) and of the recognised-symbol mask erasing
// every candidate of that page and rebuilding its run lists; and the rests found on every page of
// the 24 real songs of ../shared/data/lieder-dev (rendered by MuseScore 3 at 300 dpi), judged rest
// by rest against the rests MuseScore drew (found with their value, with another, missed, and
// found where none was drawn).
//
// One benchmark a song, then the totals; a table is printed to standard error as well. The songs
// are left out, with a message, where MuseScore 3, Ghostscript or the songs are missing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/song_benchmarks.h"
#include "images/image_files.h"
#include "recognition/driver/stave_column_threshold.h"
#include "recognition/symbols/recognized_mask.h"
#include "recognition/symbols/rest_recognizer.h"
#include "tests/recognition/engraved_rests.h"
#include "tests/recognition/engraved_staves.h"
#include "tests/recognition/rest_candidates.h"
#include "tests/recognition/rest_score.h"
#include "tests/recognition/staff_page.h"
#include "tests/support/real_songs.h"

namespace {

struct ListDeleter {
    void operator()(ly::ImageShell* list) const { ly::FreeImageList(list); }
};
using Pages = std::unique_ptr<ly::ImageShell, ListDeleter>;

// The second page of 05-Wolf, rendered into the build; none where it cannot be rendered.
struct WolfPage {
    WolfPage() {
        lytest::RealSongs::Page rendered;
        std::string error;
        const auto source = lytest::RealSongs::Find("05-Wolf");
        if (!lytest::RealSongs::Missing().empty() || source.empty() ||
            !lytest::RealSongs::RenderPage(source, 1, &rendered, &error))
            return;
        int code = 0;
        pages.reset(ly::OpenImageFileBilevel(rendered.image.string(), false, &code));
        if (!pages || ly::GetImageCount(pages.get()) == 0) return;
        page = std::make_unique<lytest::StaffPage>(ly::GetImageAt(pages.get(), 0));
        FillStaveColumnThresholds(page->recognizer().Rle(), page->recognizer().Staves());
        candidates = lytest::RestCandidates(*page);
    }
    Pages pages;
    std::unique_ptr<lytest::StaffPage> page;
    std::vector<lytest::Candidate> candidates;
};

WolfPage& Wolf() {
    static WolfPage wolf;
    return wolf;
}

void RestClassifyPage(benchmark::State& state) {
    WolfPage& wolf = Wolf();
    if (!wolf.page) {
        state.SkipWithError("no page (the real song page cannot be rendered here)");
        return;
    }
    CPageRecognizer& recognizer = wolf.page->recognizer();
    std::vector<std::int16_t> buffer(std::max(recognizer.Width(), recognizer.Height()));
    CRestRecognizer rests;
    rests.Bind(&recognizer.Rle(), &recognizer, buffer.data(), static_cast<int>(buffer.size()));
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const auto& c : wolf.candidates) {
            Rect16 box = c.box;
            int code = 0, value = 0;
            found += rests.Classify(&box, c.stave, &code, &value);
        }
    }
    state.counters["candidates"] = static_cast<double>(wolf.candidates.size());
    state.counters["rests"] = found;
    state.counters["us_per_candidate"] =
        benchmark::Counter(static_cast<double>(wolf.candidates.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RestClassifyPage)->Unit(benchmark::kMillisecond);

void RecognizedMaskPage(benchmark::State& state) {
    WolfPage& wolf = Wolf();
    if (!wolf.page) {
        state.SkipWithError("no page (the real song page cannot be rendered here)");
        return;
    }
    CPageRecognizer& recognizer = wolf.page->recognizer();
    std::uint8_t* bits = ly::GetImageBits(wolf.page->page());
    CRecognizedMask mask;
    mask.BindRunImage(&recognizer.Rle());
    mask.Build(recognizer.Page(), bits, *recognizer.Staves(), 3);
    const std::vector<std::uint8_t> untouched = mask.CopyPageImage();
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(untouched.begin(), untouched.end(), bits);
        state.ResumeTiming();
        mask.Build(recognizer.Page(), bits, *recognizer.Staves(), 3);
        for (const auto& c : wolf.candidates) mask.MarkRect(c.box.left, c.box.top, c.box.right, c.box.bottom);
        mask.RestoreStrips();
        mask.BuildLocalRunImages();
    }
    std::copy(untouched.begin(), untouched.end(), bits);
    mask.BuildLocalRunImages();
    state.counters["strips"] = static_cast<double>(mask.Strips().size());
    state.counters["rectangles"] = static_cast<double>(wolf.candidates.size());
}
BENCHMARK(RecognizedMaskPage)->Unit(benchmark::kMillisecond);

// ---- the real songs

struct Tally {
    int pages = 0;
    int engraved = 0;  // rests of a known value MuseScore drew
    lytest::RestScore score;
    double seconds = 0;  // candidates and classification

    void Add(const Tally& t) {
        pages += t.pages;
        engraved += t.engraved;
        score.Add(t.score);
        seconds += t.seconds;
    }
};

Tally MeasureSong(const lytest::RealSongs::Song& song) {
    Tally t;
    int code = 0;
    Pages pages(ly::OpenImageFileBilevel(song.pages.string(), false, &code));
    for (int p = 0; pages && p < ly::GetImageCount(pages.get()); ++p) {
        lytest::StaffPage page(ly::GetImageAt(pages.get(), p));
        const auto engraved = lytest::EngravedRests(song.PageSvg(p), lytest::EngravedStaves(song.PageSvg(p)));
        const auto start = std::chrono::steady_clock::now();
        const auto found = lytest::FindRests(page);
        t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const lytest::RestScore s = lytest::ScoreRests(found, engraved);
        ++t.pages;
        for (const auto& r : engraved) t.engraved += r.code != 0;
        t.score.Add(s);
    }
    return t;
}

void Report(benchmark::State& state, const Tally& t) {
    state.counters["pages"] = t.pages;
    state.counters["engraved"] = t.engraved;
    state.counters["right"] = t.score.right;
    state.counters["wrong"] = t.score.wrong;
    state.counters["missed"] = t.score.missed;
    state.counters["extra"] = t.score.extra;
    state.counters["ms_per_page"] = t.pages ? 1000 * t.seconds / t.pages : 0;
}

void PrintRow(const std::string& name, const Tally& t) {
    std::fprintf(stderr,
                 "%-40s pages %2d engraved %4d right %4d wrong %3d missed %3d extra %3d  %.0f ms/page\n",
                 name.c_str(), t.pages, t.engraved, t.score.right, t.score.wrong, t.score.missed,
                 t.score.extra, t.pages ? 1000 * t.seconds / t.pages : 0.0);
}

const bool registered = lybench::RegisterSongTallies<Tally>(
    "RestRecognitionSong",
    [](const lytest::RealSongs::Song& song, const std::filesystem::path&) { return MeasureSong(song); },
    Report, PrintRow);

}  // namespace
