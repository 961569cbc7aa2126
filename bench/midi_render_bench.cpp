// The MIDI peer of the 38,400-note score: built whole when the score is linked to its MIDI
// document, and brought up to date after a one-note edit.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/big_score.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "score/performance_seams.h"
#include "tests/performance/linked_score.h"

namespace {

struct Grid : lytest::ScoreGrid<perftest::Document> {
    Grid() : ScoreGrid(bigscore::kStaves, bigscore::kBars) { bigscore::AddNotes(*this); }
};

struct BigScore : perftest::RendererScope {
    BigScore() {
        grid = std::make_unique<Grid>();
        for (int bar = 0; bar < bigscore::kBars; ++bar)
            for (int staff = 0; staff < bigscore::kStaves; ++staff)
                grid->Bar(bar)->GetMeasure(staff)->RecomputeTimes();
    }
    ScorePools pools;
    std::unique_ptr<Grid> grid;
};

BigScore& Score() {
    static BigScore* score = new BigScore();
    return *score;
}

int CountNotes(const CMidi& midi) {
    int notes = 0;
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart* part = midi.GetPart(p);
        for (int t = 0; t < part->GetTrackCount(); ++t)
            for (CMidiMeasure* m = part->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
                for (CMidiTrackEvent* e : m->GetEvents())
                    if (NoteCast(e)) ++notes;
    }
    return notes;
}

void BM_BuildMidiPeer(benchmark::State& state) {
    BigScore& s = Score();
    int notes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto midi = std::make_unique<CMidi>();
        s.grid->doc.midi = midi.get();
        state.ResumeTiming();
        midi->SetScore(&s.grid->score);
        // Taking the MIDI document apart is not part of building it.
        state.PauseTiming();
        notes = CountNotes(*midi);
        midi->RemoveAllParts();
        midi->SetScore(nullptr);
        s.grid->doc.midi = nullptr;
        midi.reset();
        state.ResumeTiming();
    }
    state.counters["midi_notes"] = notes;
    if (notes != bigscore::kStaves * bigscore::kBars * 8 * 3)
        state.SkipWithError("not every note head has a note");
}
BENCHMARK(BM_BuildMidiPeer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A note head of bar 200 moves a step up and back, each move its own undo step; the MIDI note
// follows.
void BM_OneNoteEdit(benchmark::State& state) {
    BigScore& s = Score();
    CMidi midi;
    s.grid->doc.midi = &midi;
    midi.SetScore(&s.grid->score);
    CMeasure* measure = s.grid->Bar(200)->GetMeasure(1);
    CNoteChunk* head = nullptr;
    for (CMeasureChunk* chunk : measure->GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk); slice && !head)
            if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0))) head = chord->GetNotes()[1];
    CEditTransaction& transaction = s.grid->doc.transaction;
    ly::IScoreMidiPerformance* performance = ly::GetScoreMidiPerformance();
    const std::int32_t step = head ? head->GetStep() : 0;
    bool up = true;
    for (auto _ : state) {
        if (!head) break;
        transaction.Begin(0);
        head->ChangeStep(transaction, up ? step + 1 : step);
        transaction.End();
        performance->FlushUpdates(measure->GetMidiMeasure());
        up = !up;
    }
    auto* note = head ? dynamic_cast<CMidiNote*>(head->GetPeer()) : nullptr;
    if (!note || note->GetKey() != head->GetPitch())
        state.SkipWithError("the MIDI note did not follow the head");
    midi.RemoveAllParts();
    midi.SetScore(nullptr);
    s.grid->doc.midi = nullptr;
}
BENCHMARK(BM_OneNoteEdit)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
