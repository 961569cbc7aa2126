// Page images: loading and saving a 300-dpi A4 page as CCITT Group 4 TIFF, the coding library's
// own decoding of the same file, and turning the page by half a degree.
//
// The page is written once to <temporary folder>/lyrano-bench-a4-g4.tif and left there, so that
// other programs can be timed on the same file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/raster_image.h"
#include "images/rotation.h"
#include "platform/files.h"
#include "platform/tiff.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

void FillEllipse(ly::RasterImage* page, int cx, int cy, int rx, int ry) {
    for (int dy = -ry; dy <= ry; ++dy) {
        const int half = static_cast<int>(rx * std::sqrt(1.0 - double(dy) * dy / (double(ry) * ry)));
        ly::FillBilevelRect(page, cx - half, cy + dy, 2 * half + 1, 1, 1);
    }
}

// A page of printed music: twelve staves with notes, stems, beams, bar lines and a title.
ly::RasterImage* MusicPage() {
    ly::RasterImage* page = ly::NewBilevelImage(kHeight, kWidth);
    ly::SetImageXDpi(page, 300);
    ly::SetImageYDpi(page, 300);
    unsigned seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int t = 0; t < 40; ++t) ly::FillBilevelRect(page, 700 + 28 * t, 150 + next(8), 18, 60, 1);  // title
    const int left = 180, right = kWidth - 180, space = 25;
    for (int staff = 0; staff < 12; ++staff) {
        const int top = 380 + staff * 255;
        for (int line = 0; line < 5; ++line)
            ly::FillBilevelRect(page, left, top + line * space, right - left, 3, 1);
        for (int bar = 0; bar <= 4; ++bar)
            ly::FillBilevelRect(page, left + bar * (right - left) / 4 - (bar == 4 ? 4 : 0), top, 4,
                                4 * space + 3, 1);
        for (int note = 0; note < 28; ++note) {
            const int x = left + 90 + note * 74 + next(10);
            const int y = top - 2 * space + next(16) * space / 2;
            FillEllipse(page, x, y, 16, 12);
            const bool up = y > top + 2 * space;
            ly::FillBilevelRect(page, up ? x + 13 : x - 16, up ? y - 85 : y, 4, 85, 1);
            if (note % 2 == 0 && up)
                ly::FillBilevelRect(page, x + 13, y - 85, 78, 10, 1);  // beam to the next
        }
    }
    return page;
}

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
