// The note stage of one dense page: the beams collected from the stems' beam lines, the note
// heads of every stem, and the beams and stems emitted into the page score. The page is a
// synthetic A4 page at 300 dpi with twelve staves of four bars, 384 notes with stems both ways,
// beamed pairs and dots; the staves, barlines, stems and their beam lines are found before each
// measured round (not measured). Goal: under 50 ms a page in the release build.
//
//   lyrano_bench --benchmark_filter=NoteStage
#include <benchmark/benchmark.h>

#include <memory>

#include "operations/properties.h"
#include "platform/services.h"
#include "recognition/builder/score_builder.h"
#include "recognition/locate/loc_container.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "tests/recognition/stem_page.h"
#include "tests/recognition/synthetic_page.h"

namespace {

void NoteStage(benchmark::State& state) {
    lytest::SyntheticPage synthetic = lytest::SyntheticPage::MusicPage(2480, 3508, 12, 7);
    lytest::StemPage page(synthetic.image());
    CPageRecognizer& r = page.recognizer();
    const int staves = page.staff().count();
    for (int k = 0; k < staves; ++k) r.BarlinesOf(k)->BottomEnds() = 1;
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    settings.NewSettingSet();
    settings.AddIntItem(CScoreBuilder::kPartLinkingSetting, false, 0);
    ly::ScopedService<ly::ProgramSettingsService> scope{&settings};
    ly::CountingScoreDocument document;
    int heads = 0, chords = 0, beams = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto container = std::make_unique<CLocContainer>(&r.Rle(), &r);
        for (int s = 0; s < staves; ++s) {
            for (int a = 1; a < BarlineList::kRecords && r.PrepareBarSymbols(a, s); ++a)
                container->AnalyzeCandidate(s);
            const StaveRecord& record = page.staff().stave(s);
            const int d = record.columns[0].y[4] - record.columns[0].y[0];
            container->SetStaveParams(s, &record, ((d + 16) >> 5) + ((d + 2) >> 2),
                                      ((d + 8) >> 4) + ((d + 2) >> 2));
            container->SetStave(s, &record);
        }
        container->TraceStemEnds();
        auto score = std::make_unique<CScore>();
        score->SetDocument(&document);
        CScoreBuilder builder(std::move(score));
        builder.NewPart();
        builder.BeginPage("", 1, PageTemplate{}, 300);
        builder.SetSystemsFromStaves(*r.Staves());
        builder.NextSystem(0, 0);
        builder.NextMeasure(0, 0);
        state.ResumeTiming();

        container->Beams().CollectBeams();
        container->RecognizeNoteHeads();
        beams = container->Beams().GetBeamCount();
        container->EmitAll(builder, 0);

        state.PauseTiming();
        heads = chords = 0;
        for (int s = 0; s < staves; ++s)
            if (CLocStemTable* table = container->StemTableAt(s))
                for (int i = 0; i < table->Count(); ++i) {
                    heads += table->stems[i].noteCount;
                    chords += table->stems[i].emitted;
                }
        container.reset();
        state.ResumeTiming();
    }
    state.counters["staves"] = staves;
    state.counters["beams"] = beams;
    state.counters["heads"] = heads;
    state.counters["chords"] = chords;
}
BENCHMARK(NoteStage)->Unit(benchmark::kMillisecond);

}  // namespace
