// Page images as pages of music: the skew and staff-space estimate of a 300-dpi A4 page (the
// drawn page of music, turned by half a degree), and PDF pages turned into a CCITT Group 4 TIFF
// file through the Ghostscript interpreter (a four-page vector PDF of music, written once to
// <temporary folder>/lyrano-bench-music.pdf).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/music_page.h"
#include "images/image_handles.h"
#include "images/pdf_to_tiff.h"
#include "images/rotation.h"
#include "images/skew_estimate.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/ghostscript.h"
#include "platform/interaction.h"
#include "tests/support/pdf_text.h"

namespace {

// Sets both how many pages the PDF gets and what the page counters divide by, so the two stay in
// step.
constexpr int kPdfPages = 4;

// Normalising and turning the page happen once, before the loop, so only the estimate is timed, on
// the same image each round.
void BM_SkewAndStaffSpaceA4(benchmark::State& state) {
    ly::RasterImage* page = benchmark_pages::MusicPage();
    // The handle points at the local variable page, so if a call puts another image in the handle,
    // page names that one and FreeImage at the end gets the current image.
    ly::RasterImage** handle = &page;
    ly::NormalizeBilevelHandle(handle, nullptr);
    ly::RotateImageHandle(handle, 0.5, 0);
    int spacing = 0;
    double angle = 0;
    for (auto _ : state) {
        angle = ly::EstimateSkewAndStaffSpace(handle, true, &spacing, 300);
        benchmark::DoNotOptimize(angle);
    }
    state.counters["angle"] = angle;
    state.counters["spacing"] = spacing;
    ly::FreeImage(page);
}
BENCHMARK(BM_SkewAndStaffSpaceA4)->Unit(benchmark::kMillisecond);

// PAGES Letter pages of engraved-looking music: twelve staves of notes with stems and beams, and
// a title in Helvetica.
std::string MusicPdf(int pages) {
    // An object's number is its place in this list plus one. The second entry, the page tree,
    // stays blank until the page numbers are known.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    // The fixed seed makes the same file on every run, and the sequence runs on across pages, so
    // they differ from one another. Unsigned arithmetic lets the product wrap without undefined
    // behaviour.
    unsigned seed = 4321;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    const int font = 3;
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int p = 0; p < pages; ++p) {
        std::string content = "BT /F1 20 Tf 200 750 Td (Sonatina) Tj ET\n0.5 w\n";
        char line[160];
        for (int staff = 0; staff < 12; ++staff) {
            // PDF heights grow upwards: the top lines run from 700 down to 700 - 11 * 56 = 84,
            // which leaves the lowest staff's bottom line at 60.
            const double top = 700 - staff * 56;
            for (int l = 0; l < 5; ++l) {
                std::snprintf(line, sizeof line, "40 %.1f m 572 %.1f l S\n", top - 6 * l, top - 6 * l);
                content += line;
            }
            for (int note = 0; note < 24; ++note) {
                // Pitches move in steps of 3, half the distance of 6 between lines, from the
                // bottom line (top - 24) up to top + 15. Two declarators are initialised in order,
                // so x always takes its random number before y.
                const double x = 60 + note * 21 + next(4), y = top - 24 + next(14) * 3;
                // A filled note head of four Bezier curves, and its stem.
                std::snprintf(line, sizeof line,
                              "%.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c %.1f %.1f %.1f %.1f %.1f %.1f c "
                              "%.1f %.1f %.1f %.1f %.1f %.1f c %.1f %.1f %.1f %.1f %.1f %.1f c f\n",
                              x + 4, y, x + 4, y + 2.2, x + 2.2, y + 3, x, y + 3, x - 2.2, y + 3, x - 4,
                              y + 2.2, x - 4, y, x - 4, y - 2.2, x - 2.2, y - 3, x, y - 3, x + 2.2, y - 3,
                              x + 4, y - 2.2, x + 4, y);
                content += line;
                std::snprintf(line, sizeof line, "0.8 w %.1f %.1f m %.1f %.1f l S 0.5 w\n", x + 3.6, y,
                              x + 3.6, y + 20);
                content += line;
                // Even notes start a beam 21 wide, the step between notes, with its upper edge at
                // y + 20, level with the stem's tip.
                if (note % 2 == 0) {
                    std::snprintf(line, sizeof line, "%.1f %.1f 21 3 re f\n", x + 3.6, y + 17);
                    content += line;
                }
            }
        }
        // The page is pushed next and its content after it, hence plus 2: with three objects in
        // the list, the first page is object 4 and its content 5.
        const int contentObject = static_cast<int>(objects.size()) + 2;
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                          std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(contentObject) +
                          " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
        // Length counts the content's bytes with its last newline, so endstream starts on a line
        // of its own.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "endstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return lytest::PdfFile(objects);
}

void BM_PdfPagesToG4Tiff(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "lyrano_bench";
    static char* argv[] = {name, nullptr};
    ly::InitTestApplication(argc, argv);
    if (!ly::LoadGhostscript()) {
        state.SkipWithError("libgs is not installed");
        return;
    }
    const std::string pdf = ly::GetTempFolder() + "lyrano-bench-music.pdf";
    const std::string tiff = ly::GetTempFolder() + "lyrano-bench-music.tif";
    if (!ly::AtomicWriteFile(pdf, MusicPdf(kPdfPages))) {
        state.SkipWithError("the PDF file could not be written");
        return;
    }
    ly::ScriptedInteractions script;
    for (auto _ : state) {
        // Removes the previous round's result, so that each conversion starts without an output
        // file.
        ly::DeleteFile(tiff);
        if (!ConvertPdfToTiff(pdf, tiff)) state.SkipWithError("not converted");
    }
    state.counters["pages"] = kPdfPages;
    // The rate is pages times rounds over time, and the inversion makes it seconds a page: 10
    // rounds in 8 s give 40 / 8 = 5 pages a second, shown as 0.2.
    state.counters["s_per_page"] = benchmark::Counter(
        kPdfPages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ly::DeleteFile(tiff);
}
BENCHMARK(BM_PdfPagesToG4Tiff)->Unit(benchmark::kMillisecond);

}  // namespace
