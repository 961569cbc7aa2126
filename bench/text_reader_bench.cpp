// The text reader: a line of 42 characters of the committed sample (tests/recognition/data/text,
// drawn at 14 point, 300 dpi, in a font the tables were not trained on) read from its components
// into characters, lines and words, and the same from the line's picture (components labelled
// and their fragments merged first).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "recognition/driver/component_list.h"
#include "tests/recognition/text_sample.h"

namespace {

struct Line {
    std::unique_ptr<CImage> page;
    std::vector<CComponentRecord> components;
    std::vector<std::unique_ptr<CImage>> inks;
};

const Line& SampleLine() {
    static const Line line = [] {
        Line l;
        l.page = lytest::ReadPbm(lytest::TextSampleFolder() + "line02.pbm");
        if (!l.page) return l;
        auto copy = new CImage(l.page->GetWidth(), l.page->GetHeight());
        copy->Paste(0, 0, *l.page);
        CComponentList list;
        list.SetImage(copy);
        list.GetFirst();
        for (const CComponentLine& cl : list.Lines())
            for (const CComponentRecord& c : cl.components) {
                auto ink = std::make_unique<CImage>(c.width, c.height);
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) ink->SetPixel(x, y, !c.image->GetPixel(x, y));
                l.components.push_back(c);
                l.inks.push_back(std::move(ink));
            }
        return l;
    }();
    return line;
}

void BM_TextLineFromComponents(benchmark::State& state) {
    const Line& line = SampleLine();
    if (!line.page) {
        state.SkipWithError("the sample line is missing");
        return;
    }
    for (auto _ : state) {
        CTextReader reader;
        CTextChar scratch;
        for (size_t i = 0; i < line.components.size(); ++i) {
            const CComponentRecord& c = line.components[i];
            reader.ReadComponent(line.inks[i].get(), c.left, c.top, c.Right() - 1, c.Bottom() - 1, &scratch);
        }
        reader.BuildLinesAndWords();
        benchmark::DoNotOptimize(reader.WordLines().size());
    }
    state.counters["characters"] = 42;
}
BENCHMARK(BM_TextLineFromComponents)->Unit(benchmark::kMillisecond);

void BM_TextLineFromPicture(benchmark::State& state) {
    const Line& line = SampleLine();
    if (!line.page) {
        state.SkipWithError("the sample line is missing");
        return;
    }
    for (auto _ : state) {
        CTextReader reader;
        lytest::ReadTextPicture(*line.page, &reader);
        benchmark::DoNotOptimize(reader.WordLines().size());
    }
}
BENCHMARK(BM_TextLineFromPicture)->Unit(benchmark::kMillisecond);

}  // namespace
