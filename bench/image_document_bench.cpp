// The image window on 300-dpi A4 pages of music (CCITT G4 TIFF files written once to the
// temporary folder): a page opened in its window (the view at its first zoom, 33 %), the same
// page shown and painted at 100 %, a turn by an angle (3 degrees, the page growing to hold it,
// the view rendered again), and the memory that 32 open pages take (resident set before and
// after opening a 32-page file).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/music_page.h"
#include "bench/process_memory.h"
#include "bench/window_app.h"
#include "images/image_files.h"
#include "platform/files.h"
#include "shell/image_doc.h"
#include "shell/image_view.h"

namespace {

constexpr UINT kZoom33 = 40277;
constexpr UINT kZoom100 = 40279;

// A G4 TIFF file of PAGES copies of the drawn page.
std::string PageFile(int pages) {
    const std::string path = ly::GetTempFolder() + "lyrano-bench-a4-" + std::to_string(pages) + ".tif";
    ly::RasterImage* page = benchmark_pages::MusicPage();
    std::vector<ly::RasterImage*> list(static_cast<std::size_t>(pages), page);
    ly::SaveImages(path, list.data(), pages, ly::kFormatTiffGroup4);
    ly::FreeImage(page);
    return path;
}

struct ImageApp : bench::WindowApp {
    ImageApp() : WindowApp(1280, 1024) {}
    CImageDoc* Open(const std::string& path) {
        auto* doc = dynamic_cast<CImageDoc*>(app.OpenDocumentFile(path.c_str()));
        ly::PumpMessages();
        return doc;
    }
    static CImageView* ViewOf(CImageDoc* doc) {
        POSITION pos = doc->GetFirstViewPosition();
        return pos ? dynamic_cast<CImageView*>(doc->GetNextView(pos)) : nullptr;
    }
    static void Paint(CImageView* view) {
        view->InvalidateRect(nullptr, FALSE);
        view->UpdateWindow();
    }
};

void BM_ImageOpenA4(benchmark::State& state) {
    ImageApp& app = bench::SharedWindowApp<ImageApp>();
    const std::string path = PageFile(1);
    for (auto _ : state) {
        CImageDoc* doc = app.Open(path);
        if (!doc) {
            state.SkipWithError("the page did not open");
            break;
        }
        ImageApp::Paint(ImageApp::ViewOf(doc));
        state.PauseTiming();
        doc->OnCloseDocument();
        ly::PumpMessages();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImageOpenA4)->Unit(benchmark::kMillisecond);

void BM_ImagePaintA4At100(benchmark::State& state) {
    ImageApp& app = bench::SharedWindowApp<ImageApp>();
    CImageDoc* doc = app.Open(PageFile(1));
    CImageView* view = doc ? ImageApp::ViewOf(doc) : nullptr;
    if (!view) {
        state.SkipWithError("the page did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        view->SendMessage(WM_COMMAND, kZoom33, 0);
        state.ResumeTiming();
        view->SendMessage(WM_COMMAND, kZoom100, 0);
        ImageApp::Paint(view);
    }
    doc->OnCloseDocument();
    ly::PumpMessages();
}
BENCHMARK(BM_ImagePaintA4At100)->Unit(benchmark::kMillisecond);

void BM_ImageRotateAnyA4(benchmark::State& state) {
    ImageApp& app = bench::SharedWindowApp<ImageApp>();
    CImageDoc* doc = app.Open(PageFile(1));
    if (!doc) {
        state.SkipWithError("the page did not open");
        return;
    }
    ly::RasterImage* original = ly::NewEmptyImage();
    ly::CopyImage(original, doc->GetCurrentPage());
    for (auto _ : state) {
        doc->RotatePage(3, true, true);
        ly::PumpMessages();
        state.PauseTiming();
        doc->ReplacePage(0, original);
        state.ResumeTiming();
    }
    ly::FreeImage(original);
    doc->OnCloseDocument();
    ly::PumpMessages();
}
BENCHMARK(BM_ImageRotateAnyA4)->Unit(benchmark::kMillisecond);

void BM_ImageMemory32A4(benchmark::State& state) {
    ImageApp& app = bench::SharedWindowApp<ImageApp>();
    const std::string path = PageFile(32);
    double megabytes = 0;
    for (auto _ : state) {
        const double before = bench::StatusKb("VmRSS");
        CImageDoc* doc = app.Open(path);
        const double after = bench::StatusKb("VmRSS");
        if (!doc || doc->GetPageCount() != 32) {
            state.SkipWithError("the pages did not open");
            break;
        }
        megabytes = (after - before) / 1024;
        doc->OnCloseDocument();
        ly::PumpMessages();
    }
    state.counters["MB"] = megabytes;
}
BENCHMARK(BM_ImageMemory32A4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
