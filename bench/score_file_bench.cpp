// A score of 38,400 note heads (4 staves x 400 bars of eight three-note chords, with clefs, keys
// and time signatures) saved to an ".enf" file and loaded back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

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

// A score document with nothing but its object-id counter.
struct Document : ly::IScoreDocument {
    std::uint32_t counter = 0;
    CScore* score = nullptr;
    std::uint32_t* GetIdCounter() override { return &counter; }
    ly::IPathObject* GetEditScore() override { return score; }
    ly::IPathObject* GetEditMidi() override { return nullptr; }
    void MarkModified() override {}
    void OnUndoableAction() override {}
    CUndoList* GetUndoList() override { return nullptr; }
    CEditTransaction* GetEditTransaction() override { return nullptr; }
};

// A score of one part with a grid of kStaves x kBars.
struct Grid {
    Grid() {
        doc.score = &score;
        score.SetDocument(&doc);
        part = new CPart(++doc.counter);
        score.AddPart(part);
        part->InitEmpty(&score);
        grid = part->GetGrid();
        for (int s = 0; s < kStaves; ++s) grid->AddStaff(0, CStaff::kNormal, s);
        for (int b = 0; b < kBars; ++b)
            grid->InsertSystemAt(b, CSystem::kDefaultWidth, CBarlineChunk::kSingle);
    }
    CSystem* Bar(int i) const { return grid->GetSystem(i); }
    CStaff* Staff(int i) const { return grid->GetStaff(i); }

    Document doc;
    CScore score;
    CPart* part = nullptr;
    CSystemManager* grid = nullptr;
};

struct BigScore {
    BigScore() : creator(&ly::CreateSymbolObject) {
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
        path = ly::CreateTempFile("lyrano-bench", ".enf");
    }
    ~BigScore() { std::remove(path.c_str()); }

    ly::ScopedService<ly::ScoreObjectCreatorService> creator;
    Grid grid;
    std::string path;
};

BigScore& Score() {
    static BigScore* score = new BigScore();
    return *score;
}

void BM_SaveScoreFile(benchmark::State& state) {
    BigScore& s = Score();
    for (auto _ : state) {
        RecordWriter writer(s.path);
        s.grid.score.Save(writer);
        if (!writer.WriteFile()) state.SkipWithError("the file was not written");
    }
}
BENCHMARK(BM_SaveScoreFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_LoadScoreFile(benchmark::State& state) {
    ly::ScriptedInteractions quiet;
    BigScore& s = Score();
    {
        RecordWriter writer(s.path);
        s.grid.score.Save(writer);
        writer.WriteFile();
    }
    int notes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Document>();
        auto loaded = std::make_unique<CScore>();
        doc->score = loaded.get();
        state.ResumeTiming();
        RecordReader reader(s.path, doc.get());
        if (!reader.LoadFile() || !loaded->Load(doc.get(), reader))
            state.SkipWithError("the file did not load");
        // Taking the score apart is not part of loading it.
        state.PauseTiming();
        notes = 0;
        CSystemManager* grid = loaded->GetPart(0)->GetGrid();
        for (CMeasureChunk* chunk : grid->GetSystem(kBars - 1)->GetMeasure(kStaves - 1)->GetChunks())
            if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk)) notes += slice->CountNoteHeads();
        loaded.reset();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["last_measure_heads"] = notes;
}
BENCHMARK(BM_LoadScoreFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
