// A score of 38,400 note heads (4 staves x 400 bars of eight three-note chords, with clefs, keys
// and time signatures): loaded from its ".enf" file and laid out into pages, laid out again, and
// every page drawn through the printer device into a PDF file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "layout/page_flow.h"
#include "layout/page_output.h"
#include "platform/app.h"
#include "platform/files.h"
#include "platform/interaction.h"
#include "records/recordstream.h"
#include "score/barline.h"
#include "score/measure.h"
#include "score/objectfactory.h"
#include "score/part.h"
#include "score/score.h"
#include "score/scoredocument.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "symbols/clef.h"
#include "symbols/note.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "symbols/slice.h"
#include "symbols/stem.h"

namespace {

constexpr int kStaves = 4;
constexpr int kBars = 400;

// A document of an id counter, without settings, undo history or views.
struct Document : ly::IScoreDocument {
    std::uint32_t counter = 0;
    ly::IPathObject* score = nullptr;
    std::uint32_t* GetIdCounter() override { return &counter; }
    ly::IPathObject* GetEditScore() override { return score; }
    ly::IPathObject* GetEditMidi() override { return nullptr; }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    CUndoList* GetUndoList() override { return nullptr; }
    CEditTransaction* GetEditTransaction() override { return nullptr; }
};

// A score of one part with a grid of STAVES x BARS.
struct Grid {
    Grid(int staves, int bars) {
        doc.score = &score;
        score.SetDocument(&doc);
        part = new CPart(++doc.counter);
        score.AddPart(part);
        part->InitEmpty(&score);
        for (int s = 0; s < staves; ++s) part->GetGrid()->AddStaff(0, CStaff::kNormal, s);
        for (int b = 0; b < bars; ++b)
            part->GetGrid()->InsertSystemAt(b, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
    }
    CSystem* Bar(int i) const { return part->GetGrid()->GetSystem(i); }
    CStaff* Staff(int i) const { return part->GetGrid()->GetStaff(i); }

    Document doc;
    CScore score;
    CPart* part = nullptr;
};

struct PagedScore {
    PagedScore() : creator(&ly::CreateSymbolObject), grid(kStaves, kBars) {
        // Fonts and the printer device need the windowing system (headless).
        static int argc = 1;
        static char name[] = "lyrano_bench";
        static char* argv[] = {name, nullptr};
        ly::InitTestApplication(argc, argv);
        ly::InstallPageLayout();
        std::uint32_t& id = grid.doc.counter;
        for (int staff = 0; staff < kStaves; ++staff) {
            CStaff* s = grid.Staff(staff);
            auto* clef = new CClefChunk(++id);
            clef->SetKind(staff < 2 ? CClefChunk::kTreble : CClefChunk::kBass);
            clef->AttachToMeasure(s->GetMeasureAt(0));
            for (int bar = 0; bar < kBars; bar += 100) {
                auto* key = new CKeySignatureChunk(++id);
                key->AddMeasure(s->GetMeasureAt(bar));
                key->Set((bar / 100) % 4,
                         bar % 200 ? CKeySignatureChunk::kFlats : CKeySignatureChunk::kSharps, false);
            }
            s->RelinkKeySignatures();
        }
        for (int bar = 0; bar < kBars; bar += 200) {
            auto* time = new CTimeSignatureChunk(++id);
            time->Set(bar ? 2 : 4, bar ? 2 : 4, true);
            for (int b = bar; b < bar + 200; ++b) time->AddMeasure(grid.Bar(b), true);
        }
        for (int bar = 0; bar < kBars; ++bar)
            for (int staff = 0; staff < kStaves; ++staff) {
                CMeasure* m = grid.Bar(bar)->GetMeasure(staff);
                for (int e = 0; e < 8; ++e) {
                    auto* slice = new CVerticalEventChunk(++id);
                    slice->SetPosition(0x200 + e * 0xF00);
                    slice->AttachToMeasure(m);
                    auto* chord = new CStemChunk(++id, 5, 0);
                    chord->AttachToSlice(slice);
                    const int low = 0x88000 + (bar + e) % 5;
                    for (int head = 0; head < 3; ++head) chord->CreateNote(++id, low + 2 * head);
                    if (e == 3) chord->GetNotes()[1]->SetParam(CNoteChunk::kParamAccidental, 128);
                }
            }
        grid.score.SetTitle("Benchmark");
        grid.part->SetParamValue(CPart::kParamTitleShown, 1);
        grid.score.Paginate(nullptr);
        path = ly::CreateTempFile("lyrano-bench", ".enf");
        RecordWriter writer(path);
        grid.score.Save(writer);
        writer.WriteFile();
        pdf = ly::CreateTempFile("lyrano-bench", ".pdf");
    }
    ~PagedScore() {
        std::remove(path.c_str());
        std::remove(pdf.c_str());
    }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator;
    Grid grid;
    std::string path;
    std::string pdf;
};

PagedScore& Score() {
    static PagedScore* score = new PagedScore();
    return *score;
}

// Loading includes the two paginations the load ends with.
void BM_LoadAndLayOut(benchmark::State& state) {
    ly::ScriptedInteractions quiet;
    PagedScore& s = Score();
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        auto loaded = std::make_unique<CScore>();
        doc->score = loaded.get();
        state.ResumeTiming();
        RecordReader reader(s.path, doc.get());
        if (!reader.LoadFile() || !loaded->Load(doc.get(), reader))
            state.SkipWithError("the file did not load");
        state.PauseTiming();
        pages = loaded->GetPart(0) ? loaded->GetPart(0)->GetPageCount() : 0;
        loaded.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_LoadAndLayOut)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_LayOut(benchmark::State& state) {
    PagedScore& s = Score();
    for (auto _ : state) ly::LayoutPages(*s.grid.part, false);
    state.counters["pages"] = s.grid.part->GetPageCount();
}
BENCHMARK(BM_LayOut)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_AllPagesToPdf(benchmark::State& state) {
    PagedScore& s = Score();
    for (auto _ : state)
        if (!ly::WritePartPdf(*s.grid.part, 600, s.pdf)) state.SkipWithError("the PDF was not written");
    state.counters["pages"] = s.grid.part->GetPageCount();
}
BENCHMARK(BM_AllPagesToPdf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
