// The MIDI peer of the 38,400-note score: built whole when the score is linked to its MIDI
// document, and brought up to date after a one-note edit.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/linked_big_score.h"
#include "midi/model/midi.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/swing.h"
#include "score/performance_seams.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/beam.h"
#include "symbols/dynamics_lines.h"
#include "tests/performance/linked_score.h"

namespace {

using Grid = bigscore::LinkedGrid;
using BigScore = bigscore::LinkedBigScore;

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

// Builds GRID's MIDI peer in a new MIDI document, then does FINISH to it; only the building and
// FINISH are timed. Answers the notes built.
template <class Finish>
int BuildPeer(benchmark::State& state, Grid& grid, Finish finish) {
    state.PauseTiming();
    auto midi = std::make_unique<CMidi>();
    grid.doc.midi = midi.get();
    state.ResumeTiming();
    midi->SetScore(&grid.score);
    finish(*midi);
    // Taking the MIDI document apart is not part of building it.
    state.PauseTiming();
    const int notes = CountNotes(*midi);
    midi->RemoveAllParts();
    midi->SetScore(nullptr);
    grid.doc.midi = nullptr;
    midi.reset();
    state.ResumeTiming();
    return notes;
}

void BM_BuildMidiPeer(benchmark::State& state) {
    BigScore& s = Score();
    int notes = 0;
    for (auto _ : state) notes = BuildPeer(state, *s.grid, [](CMidi&) {});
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

// The same score full of marks: every chord has an articulation or an ornament, the chords go in
// beamed pairs, the first chord of every upper-staff bar holds a fermata, the second staff slurs
// each bar's first half, the third plays each bar under a hairpin, the lowest spreads its first
// chord and glides from its seventh. The MIDI document swings.
struct MarkedScore : perftest::RendererScope {
    MarkedScore() {
        grid = std::make_unique<Grid>();
        CEditTransaction direct{&grid->doc, nullptr, &grid->doc.counter};
        using A = StemArticulations;
        struct Mark {
            int mark, value, percentIndex, percent;  // percentIndex -1: none
        };
        const Mark marks[8] = {{A::kStaccato, 1, A::kStaccatoPercent, 50},
                               {A::kTenuto, 1, A::kTenutoPercent, 20},
                               {A::kAccent, 1, A::kAccentPercent, 20},
                               {A::kMordent, 1, -1, 0},
                               {A::kTurn, 1, -1, 0},
                               {A::kTremolo, 1, -1, 0},
                               {A::kInvertedMordent, 1, -1, 0},
                               {A::kSforzato, 1, A::kAccentPercent, 20}};
        direct.Begin(0);
        for (int bar = 0; bar < bigscore::kBars; ++bar)
            for (int staff = 0; staff < bigscore::kStaves; ++staff) {
                CMeasure* m = grid->Bar(bar)->GetMeasure(staff);
                m->RecomputeTimes();
                std::vector<CStemChunk*> chords;
                for (CMeasureChunk* chunk : m->GetChunks())
                    if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
                        if (auto* chord = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(0)))
                            chords.push_back(chord);
                if (chords.size() != 8) continue;
                for (std::size_t e = 0; e < 8; ++e) {
                    StemArticulations block;
                    block.bytes[std::size_t(marks[e].mark)] = std::uint8_t(marks[e].value);
                    if (marks[e].percentIndex >= 0)
                        block.bytes[std::size_t(marks[e].percentIndex)] = std::uint8_t(marks[e].percent);
                    chords[e]->SetArticulations(block);
                    if (e % 2) {
                        CBeamChunkData* beam = CreateBeamData(direct, grid->Staff(staff));
                        AssociateWithLongChunk(direct, beam, chords[e - 1]);
                        AssociateWithLongChunk(direct, beam, chords[e]);
                    }
                }
                const std::int32_t first = chords[0]->GetSlice()->GetPosition();
                const std::int32_t fourth = chords[3]->GetSlice()->GetPosition();
                const std::int32_t last = chords[7]->GetSlice()->GetPosition();
                if (staff == 0) {
                    chords[0]->SetParam(CDurationChunk::kParamFermataTempo, 80);
                    chords[0]->SetParam(CDurationChunk::kParamFermata, 1);
                } else if (staff == 1) {
                    if (CSlurChunkData* slur = CreateSlur(direct, m, first - 0x40, m, fourth + 0x40))
                        slur->SetExtend(25, true);
                } else if (staff == 2) {
                    if (CHairpinChunkData* hairpin =
                            CreateHairpin(direct, m, first - 0x40, m, last + 0x40, 1)) {
                        hairpin->SetBeginVelocity(40);
                        hairpin->SetEndVelocity(100);
                    }
                } else {
                    if (CArpeggioChunk* arpeggio = CArpeggioChunk::Insert(direct, chords[0]->GetSlice(), 0))
                        arpeggio->SetStyle(64);
                    chords[6]->GetNotes().front()->CreateGlissando(direct);
                }
            }
        direct.End();
        for (int staff = 0; staff < bigscore::kStaves; ++staff) grid->Staff(staff)->RefreshLongChunks();
    }
    ScorePools pools;
    std::unique_ptr<Grid> grid;
};

MarkedScore& Marked() {
    static MarkedScore* score = new MarkedScore();
    return *score;
}

void BM_BuildMarkedMidiPeer(benchmark::State& state) {
    MarkedScore& s = Marked();
    int notes = 0;
    for (auto _ : state) {
        notes = BuildPeer(state, *s.grid, [](CMidi& midi) {
            midi.SetStyle(new CStyleSwing);
            midi.FlushAllUpdates(true);
        });
    }
    state.counters["midi_notes"] = notes;
    // The ornaments add notes to the 38,400 of the heads.
    if (notes <= bigscore::kStaves * bigscore::kBars * 8 * 3) state.SkipWithError("the marks added no notes");
}
BENCHMARK(BM_BuildMarkedMidiPeer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Every measure of the marked score is rendered again with its groups and the swing style.
void BM_RerenderMarkedScore(benchmark::State& state) {
    MarkedScore& s = Marked();
    CMidi midi;
    s.grid->doc.midi = &midi;
    midi.SetScore(&s.grid->score);
    midi.SetStyle(new CStyleSwing);
    midi.FlushAllUpdates(true);
    const int before = CountNotes(midi);
    for (auto _ : state) {
        for (int p = 0; p < midi.GetPartCount(); ++p)
            for (int t = 0; t < midi.GetPart(p)->GetTrackCount(); ++t)
                for (CMidiMeasure* m = midi.GetPart(p)->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
                    m->MarkChanged(true);
        midi.FlushAllUpdates(true);
    }
    state.counters["midi_notes"] = before;
    if (CountNotes(midi) != before) state.SkipWithError("rendering again changed the number of notes");
    midi.RemoveAllParts();
    midi.SetScore(nullptr);
    s.grid->doc.midi = nullptr;
}
BENCHMARK(BM_RerenderMarkedScore)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
