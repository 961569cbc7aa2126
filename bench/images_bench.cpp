// Page images: loading and saving a 300-dpi A4 page as CCITT Group 4 TIFF, the coding library's
// own decoding of the same file, and turning the page by half a degree.
//
// The page is written once to <temporary folder>/lyrano-bench-a4-g4.tif and left there, so that
// other programs can be timed on the same file.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/music_page.h"
#include "images/image_files.h"
#include "images/raster_image.h"
#include "images/rotation.h"
#include "platform/files.h"
#include "platform/tiff.h"

namespace {

using benchmark_pages::kHeight;
using benchmark_pages::kWidth;
using benchmark_pages::MusicPage;

std::string PagePath() { return ly::GetTempFolder() + "lyrano-bench-a4-g4.tif"; }

const std::string& PageFile() {
    static const std::string path = [] {
        ly::RasterImage* page = MusicPage();
        const ly::RasterImage* pages[] = {page};
        ly::SaveImages(PagePath(), pages, 1, ly::kFormatTiffGroup4);
        ly::FreeImage(page);
        return PagePath();
    }();
    return path;
}

void BM_LoadG4Page(benchmark::State& state) {
    const std::string& path = PageFile();
    for (auto _ : state) {
        int code = 0;
        ly::ImageShell* list = ly::OpenImageFile(path, &code);
        if (!list) state.SkipWithError("the page did not load");
        benchmark::DoNotOptimize(list);
        ly::FreeImageList(list);
    }
}
BENCHMARK(BM_LoadG4Page)->Unit(benchmark::kMillisecond);

// The coding library alone: every row decoded into one buffer.
void BM_DecodeG4PageOnly(benchmark::State& state) {
    const std::string& path = PageFile();
    std::vector<std::uint8_t> row(kWidth / 8 + 8);
    for (auto _ : state) {
        auto file = ly::TiffStream::OpenRead(path);
        for (std::uint32_t r = 0; r < kHeight; ++r) file->ReadScanline(row.data(), r);
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_DecodeG4PageOnly)->Unit(benchmark::kMillisecond);

void BM_SaveG4Page(benchmark::State& state) {
    int code = 0;
    ly::ImageShell* list = ly::OpenImageFile(PageFile(), &code);
    const std::string out = ly::GetTempFolder() + "lyrano-bench-save.tif";
    for (auto _ : state) {
        if (ly::SaveImageList(out, list, ly::kFormatTiffGroup4Alt) != 0) state.SkipWithError("not saved");
    }
    ly::FreeImageList(list);
    ly::DeleteFile(out);
}
BENCHMARK(BM_SaveG4Page)->Unit(benchmark::kMillisecond);

void BM_RotatePageHalfDegree(benchmark::State& state) {
    ly::RasterImage* page = MusicPage();
    for (auto _ : state) {
        ly::RasterImage turned;
        if (ly::Rotate(&turned, page, 0.5, true) != 0) state.SkipWithError("not turned");
        benchmark::DoNotOptimize(turned.bits);
        ly::ReleaseImageData(&turned);
    }
    ly::FreeImage(page);
}
BENCHMARK(BM_RotatePageHalfDegree)->Unit(benchmark::kMillisecond);

void BM_ShearPageHalfDegree(benchmark::State& state) {
    ly::RasterImage* page = MusicPage();
    for (auto _ : state) ly::ShearRotateInPlace(page, 0.5, 1);
    ly::FreeImage(page);
}
BENCHMARK(BM_ShearPageHalfDegree)->Unit(benchmark::kMillisecond);

}  // namespace
