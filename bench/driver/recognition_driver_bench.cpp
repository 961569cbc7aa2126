// The whole recognition of real 300-dpi pages as the program runs it (the driver, its workers, the
// page stages as far as they go, the merge into one score): one page on one worker (goal: under
// 0.2 s), and eight pages on one and on eight workers (goal: at least 5 times faster on eight).
// The pages are the first eight of the 24 songs of ../shared/data/lieder-dev, rendered by
// MuseScore 3; left out, with a message, where they cannot be rendered. A program of its own, so
// that it runs with the program's heap settings.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/raster_image.h"
#include "layout/page_flow.h"
#include "platform/heap_settings.h"
#include "platform/progress.h"
#include "recognition/recog_jobs.h"
#include "recognition/run/recog_driver.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/system_manager.h"
#include "symbols/register.h"
#include "tests/support/private_folders.h"
#include "tests/support/real_songs.h"

namespace {

// Started again with the heap settings before the private folders are made.
__attribute__((constructor(101))) void HeapSettings() { ly::RunWithHeapSettings(); }
__attribute__((init_priority(102))) lytest::PrivateFolders g_folders;

using ImageDeleter = ly::ImageDeleter;
using Image = std::unique_ptr<ly::RasterImage, ImageDeleter>;

// The first eight song pages (bilevel, as recognition loads them), read once.
const std::vector<Image>& SongPages() {
    static std::vector<Image> pages = [] {
        std::vector<Image> out;
        if (!lytest::RealSongs::Missing().empty()) return out;
        for (const auto& source : lytest::RealSongs::Sources()) {
            lytest::RealSongs::Song song;
            std::string error;
            if (!lytest::RealSongs::Render(source, &song, &error)) continue;
            int code = 0;
            ly::ImageShell* list = ly::OpenImageFileBilevel(song.pages.string(), false, &code);
            for (int p = 0; list && p < ly::GetImageCount(list) && out.size() < 8; ++p) {
                out.emplace_back(list->images[p]);
                list->images[p] = nullptr;
            }
            ly::FreeImageList(list);
            if (out.size() >= 8) break;
        }
        return out;
    }();
    return pages;
}

// PAGES song pages from FIRST on recognised into one score on WORKERS workers.
void RecognizePages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0)), workers = static_cast<int>(state.range(1));
    const int first = static_cast<int>(state.range(2));
    const std::vector<Image>& songs = SongPages();
    if (static_cast<int>(songs.size()) < first + pages) {
        state.SkipWithError("the song pages cannot be rendered here");
        return;
    }
    ly::RegisterSymbolClasses();
    ly::InstallPageLayout();
    int bars = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<ly::CountingScoreDocument>();
        auto score = std::make_unique<CScore>();
        score->SetDocument(document.get());
        auto jobs = std::make_unique<CRecogList>();
        new CRecogItem("songs", 0, jobs.get());
        for (int p = 0; p < pages; ++p) {
            auto* item = new CRecogItem("song.tif", p + 1, jobs.get());
            ly::RasterImage* copy = ly::NewEmptyImage();
            ly::CopyImage(copy, songs[std::size_t(first + p)].get());
            ly::SetImageXPelsPerMeter(copy, 11811);
            ly::SetImageYPelsPerMeter(copy, 11811);
            item->SetImage(copy);
        }
        auto progress = std::make_unique<CMultithreadProgressJob>(workers, pages, nullptr, nullptr);
        auto driver = std::make_unique<CRecogDriver>(score.get(), jobs.get());
        state.ResumeTiming();
        const bool recognized = driver->Run(progress.get());
        // What the run leaves behind is freed outside the measure.
        state.PauseTiming();
        if (!recognized) {
            state.SkipWithError("the pages were not recognised");
            return;
        }
        bars = score->GetPartCount() > 0 ? score->GetPart(0)->GetGrid()->GetSystemCount() : 0;
        driver.reset();
        progress.reset();
        jobs.reset();
        score.reset();
        document.reset();
        state.ResumeTiming();
    }
    state.counters["bars"] = bars;
    state.counters["s_per_page"] = benchmark::Counter(
        double(pages), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(RecognizePages)
    ->Args({1, 1, 0})
    ->Args({8, 1, 0})
    ->Args({8, 2, 0})
    ->Args({8, 4, 0})
    ->Args({8, 8, 0})
    ->ArgNames({"pages", "workers", "first"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Each of the eight pages alone: the slowest sets the floor of eight pages on eight workers.
BENCHMARK(RecognizePages)
    ->Name("RecognizeEachPage")
    ->ArgsProduct({{1}, {1}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->ArgNames({"pages", "workers", "first"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
