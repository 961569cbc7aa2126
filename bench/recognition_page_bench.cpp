// The page model of recognition on a 300-dpi A4 page: building the row and column run lists
// with the whole page's row and column profiles, labelling the page's connected components, and
// the memory the run lists take against the packed page ("memory_ratio", goal under 4).
//
// Two pages: a synthetic page of twelve staves of notes, and the first page of a real song
// rendered by MuseScore 3 (left out, with a message, where the songs cannot be rendered).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/twelve_stave_pages.h"
#include "images/image_files.h"
#include "images/raster_image.h"
#include "recognition/driver/connected_components.h"
#include "recognition/driver/image.h"
#include "recognition/driver/rle_image.h"
#include "tests/recognition/synthetic_page.h"
#include "tests/support/real_songs.h"

namespace {

using PagePtr = lybench::Image;

PagePtr RealSongPage() {
    if (const std::string missing = lytest::RealSongs::Missing(); !missing.empty()) {
        std::fprintf(stderr, "real song page left out: %s\n", missing.c_str());
        return nullptr;
    }
    const auto sources = lytest::RealSongs::Sources();
    lytest::RealSongs::Song song;
    std::string error;
    if (sources.empty() || !lytest::RealSongs::Render(sources[0], &song, &error)) {
        std::fprintf(stderr, "real song page left out: %s\n", error.c_str());
        return nullptr;
    }
    int code = 0;
    ly::ImageShell* pages = ly::OpenImageFileBilevel(song.pages.string(), false, &code);
    PagePtr page;
    if (pages && ly::GetImageCount(pages) > 0) {
        page.reset(ly::NewEmptyImage());
        ly::CopyImage(page.get(), ly::GetImageAt(pages, 0));
    }
    ly::FreeImageList(pages);
    return page;
}

const ly::RasterImage* Page(int which) {
    static PagePtr synthetic = lybench::SyntheticA4();
    static PagePtr real = RealSongPage();
    return which == 0 ? synthetic.get() : real.get();
}

void RunListsAndProfiles(benchmark::State& state) {
    const ly::RasterImage* ink = Page(static_cast<int>(state.range(0)));
    if (!ink) {
        state.SkipWithError("no page");
        return;
    }
    PagePtr page(ly::NewEmptyImage());
    ly::CopyImage(page.get(), ink);
    ToRecognitionPage(page.get());
    PageImageDesc desc;
    DescribeRecognitionPage(page.get(), &desc);
    const std::int16_t sixth = 50, unit = 4;
    std::vector<std::int16_t> profile(4000);
    const Rect16 whole{0, 0, desc.width, desc.height};
    double bytes = 0;
    for (auto _ : state) {
        CRleImage rle(&desc, &sixth, &unit);
        if (!BuildRunImages(&rle, desc, ly::GetImageBits(page.get()))) state.SkipWithError("not built");
        int lo, hi, mean;
        benchmark::DoNotOptimize(rle.RowRunProfile(whole, &lo, &hi, &mean, profile.data()));
        benchmark::DoNotOptimize(rle.ColumnRunProfile(whole, &lo, &hi, &mean, profile.data()));
        bytes = static_cast<double>(rle.rows.size + rle.columns.size);
    }
    state.counters["memory_ratio"] = bytes / desc.bytes;
    state.counters["run_list_kb"] = bytes / 1024;
}
BENCHMARK(RunListsAndProfiles)->Arg(0)->Arg(1)->ArgName("real")->Unit(benchmark::kMillisecond);

void Labelling(benchmark::State& state) {
    const ly::RasterImage* ink = Page(static_cast<int>(state.range(0)));
    if (!ink) {
        state.SkipWithError("no page");
        return;
    }
    std::size_t components = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CImage image(ink);
        state.ResumeTiming();
        components = LabelConnectedComponents(image).size();
    }
    state.counters["components"] = static_cast<double>(components);
}
BENCHMARK(Labelling)->Arg(0)->Arg(1)->ArgName("real")->Unit(benchmark::kMillisecond);

}  // namespace
