// How fermatas, tempo lines and dynamics lines play: slower tempo events over a held chord,
// stepwise tempo events over a line, note-on velocities over a crescendo. 4/4 with 120 ticks a
// quarter; the document's tempo is a quarter at 120 (500000 microseconds).
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "midi/model/metaevents.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/groups.h"
#include "symbols/dynamics_lines.h"
#include "symbols/note.h"
#include "symbols/tempo_lines.h"
#include "tests/performance/linked_score.h"

namespace tempo_groups_test {

using perftest::LinkedScore;
using Tempi = std::vector<std::pair<int, int>>;  // absolute tick, microseconds a quarter

constexpr int kHalf = 3;
constexpr int kQuarter = 4;
constexpr int kEighth = 5;
constexpr std::int32_t Own(std::int32_t position) { return 0x88000 + position; }
constexpr int Us(int bpm) { return 60000000 / bpm; }

Tempi TempoEvents(const CMidi& midi) {
    Tempi out;
    CMidiTrack* conductor = midi.GetPart(0)->GetTrack(0);
    for (CMidiMeasure* m = conductor->GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents())
            if (auto* tempo = dynamic_cast<CMidiTempo*>(e))
                out.emplace_back(tempo->GetTick(), tempo->GetMicroseconds());
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return out;
}

void RerenderAll(LinkedScore& s) {
    CMidiPart* part = s.midi.GetPart(0);
    for (int t = 0; t < part->GetTrackCount(); ++t)
        for (CMidiMeasure* m = part->GetTrack(t)->GetFirstMeasure(); m; m = m->GetNext())
            m->MarkChanged(true);
    s.midi.FlushAllUpdates(true);
}

void SetFermata(CDurationChunk* chunk, int percent) {
    chunk->SetParam(CDurationChunk::kParamFermataTempo, percent);
    chunk->SetParam(CDurationChunk::kParamFermata, 1);
}

TEST(Fermata, PlaysItsChordSlowerAndRestoresTheTempoAfterIt) {
    LinkedScore s(1, 2);
    s.AddTime(0, 4, 4);
    std::vector<CStemChunk*> chords;
    for (int beat = 0; beat < 4; ++beat)
        chords.push_back(s.AddChord(0, 0, 0x100 * (beat + 1), kQuarter, {Own(beat)}));
    SetFermata(chords[1], 50);
    s.Link();
    // 50 % of 120 is 60 for the second beat; 120 again from the third.
    const Tempi held{{0, Us(120)}, {120, Us(60)}, {240, Us(120)}};
    EXPECT_EQ(TempoEvents(s.midi), held);
    RerenderAll(s);
    RerenderAll(s);
    EXPECT_EQ(TempoEvents(s.midi), held);
    // A later change of tempo leaves the fermata as it is.
    CMidiMeasure* bar1 = s.midi.GetPart(0)->GetTrack(0)->GetMeasureByIndex(1);
    auto* later = new CMidiTempo(s.midi.NextObjectId());
    later->SetBpm(80);
    bar1->AddEvent(later);
    RerenderAll(s);
    RerenderAll(s);
    EXPECT_EQ(TempoEvents(s.midi), (Tempi{{0, Us(120)}, {120, Us(60)}, {240, Us(120)}, {480, Us(80)}}));
    // Without the mark the tempo events go.
    chords[1]->SetParam(CDurationChunk::kParamFermata, 0);
    s.midi.FlushAllUpdates(true);
    EXPECT_EQ(TempoEvents(s.midi), (Tempi{{0, Us(120)}, {480, Us(80)}}));
}

TEST(Fermata, ATreeBuiltAgainPlaysTheFermataAgain) {
    LinkedScore s(1, 1);
    s.AddTime(0, 4, 4);
    s.AddChord(0, 0, 0x100, kQuarter, {Own(0)});
    SetFermata(s.AddChord(0, 0, 0x200, kHalf, {Own(1)}), 50);
    s.AddChord(0, 0, 0x300, kQuarter, {Own(2)});
    s.Link();
    const Tempi held{{0, Us(120)}, {120, Us(60)}, {360, Us(120)}};
    EXPECT_EQ(TempoEvents(s.midi), held);
    ASSERT_TRUE(ly::GetScoreMidiRenderer().BuildMidiTree(s.Score(), s.midi));
    EXPECT_EQ(TempoEvents(s.midi), held);
}

// At one tick the last tempo event holds: the fermata's comes after the document's.
TEST(Fermata, OnTheFirstBeatItHoldsAgainstTheTempoOfTheSameTick) {
    LinkedScore s(1, 1);
    s.AddTime(0, 4, 4);
    CStemChunk* first = s.AddChord(0, 0, 0x100, kQuarter, {Own(0)});
    s.AddChord(0, 0, 0x200, kHalf, {Own(1)});
    s.AddChord(0, 0, 0x300, kQuarter, {Own(2)});
    SetFermata(first, 50);
    s.Link();
    const Tempi expected{{0, Us(120)}, {0, Us(60)}, {120, Us(120)}};
    EXPECT_EQ(TempoEvents(s.midi), expected);
    RerenderAll(s);
    RerenderAll(s);
    EXPECT_EQ(TempoEvents(s.midi), expected);
}

TEST(Fermata, AFermataHeldOverTheEndOfAnotherKeepsItsSlowerTempo) {
    LinkedScore s(2, 1);
    s.AddTime(0, 4, 4);
    // Staff 0: the second beat held at 50 % (120 to 240).
    s.AddChord(0, 0, 0x100, kQuarter, {Own(0)});
    CStemChunk* first = s.AddChord(0, 0, 0x200, kQuarter, {Own(1)});
    s.AddChord(0, 0, 0x300, kHalf, {Own(2)});
    // Staff 1: a quarter held at 25 % from 180 to 300, over the first one's end.
    s.AddChord(1, 0, 0x100, kQuarter, {Own(0)});
    s.AddChord(1, 0, 0x200, kEighth, {Own(1)});
    CStemChunk* second = s.AddChord(1, 0, 0x280, kQuarter, {Own(2)});
    s.AddChord(1, 0, 0x300, kEighth, {Own(3)});
    s.AddChord(1, 0, 0x400, kQuarter, {Own(4)});
    SetFermata(first, 50);
    SetFermata(second, 25);
    s.Link();
    RerenderAll(s);
    // 60 from 120; 30 (25 % of 120) from 180; at 240 the first ends into the second's 30; 120
    // from 300.
    const Tempi expected{{0, Us(120)}, {120, Us(60)}, {180, Us(30)}, {240, Us(30)}, {300, Us(120)}};
    EXPECT_EQ(TempoEvents(s.midi), expected);
    RerenderAll(s);
    EXPECT_EQ(TempoEvents(s.midi), expected);
}

// Two bars of quarter chords under a tempo line from the first beat to the end of the second
// bar: b = 0, c = 960, h = 96, q = 864.
struct TempoLine : LinkedScore {
    TempoLine(int begin, int end) : LinkedScore(1, 2) {
        AddTime(0, 4, 4);
        for (int bar = 0; bar < 2; ++bar)
            for (int beat = 0; beat < 4; ++beat)
                chords.push_back(AddChord(0, bar, 0x100 * (beat + 1), kQuarter, {Own(beat)}));
        Link();
        line.SetBeginValue(begin);
        line.SetEndValue(end);
        for (CStemChunk* chord : chords) chord->GetSlice()->AddTempoLine(&line);
        midi.FlushAllUpdates(true);
    }
    std::vector<CStemChunk*> chords;
    CAccelerandoChunkData line{1000, CAccelerandoChunkData::kDecelerando};
};

TEST(Accelerando, StepsToTheEndPercentageAndRestoresTheTempoAtTheEnd) {
    struct Row {
        int begin, end;
        std::vector<int> bpm;  // at 96, 192, ... 864
    };
    // 120 × begin% + t × Δ / 864, truncated; at least 1.
    const Row rows[] = {
        {100, 50, {114, 107, 100, 94, 87, 80, 74, 67, 60}},
        {100, 0, {107, 94, 80, 67, 54, 40, 27, 14, 1}},
    };
    for (const Row& row : rows) {
        TempoLine s(row.begin, row.end);
        Tempi expected{{0, Us(120)}};
        for (std::size_t i = 0; i < row.bpm.size(); ++i)
            expected.emplace_back(96 * int(i + 1), Us(row.bpm[i]));
        expected.emplace_back(960, Us(120));
        EXPECT_EQ(TempoEvents(s.midi), expected) << row.end;
        RerenderAll(s);
        EXPECT_EQ(TempoEvents(s.midi), expected) << row.end;
    }
}

TEST(Crescendo, InterpolatesVelocitiesAndAnAccentRaisesTheValueItLeft) {
    LinkedScore s(1, 2);
    s.AddTime(0, 4, 4);
    // Thirteen eighths from 0 to 720.
    std::vector<CStemChunk*> chords;
    for (int k = 0; k < 13; ++k)
        chords.push_back(s.AddChord(0, k / 8, 0x100 * (k % 8 + 1), kEighth, {Own(k % 5)}));
    StemArticulations accent;
    accent.bytes[StemArticulations::kAccent] = 1;
    accent.bytes[StemArticulations::kAccentPercent] = 20;
    chords[11]->SetArticulations(accent);
    s.Link();
    CCrescendoChunkData line(1000, CDynamicsChunkData::kCrescendo);
    line.SetBeginVelocity(40);
    line.SetEndVelocity(100);
    for (CStemChunk* chord : chords) chord->AddDynamicsLine(&line);
    s.midi.FlushAllUpdates(true);
    // 40 + 60 k × 60 / 720 = 40 + 5 k; the accented eleventh: 95 + 19.
    std::vector<int> expected;
    for (int k = 0; k < 13; ++k) expected.push_back(k == 11 ? 114 : 40 + 5 * k);
    auto velocities = [&] {
        std::vector<int> out;
        for (CStemChunk* chord : chords)
            out.push_back(ly::MidiNoteOf(*chord->GetNotes().front())->GetOnVelocity());
        return out;
    };
    EXPECT_EQ(velocities(), expected);
    RerenderAll(s);
    EXPECT_EQ(velocities(), expected);
    for (CStemChunk* chord : chords) chord->RemoveDynamicsLine(&line);
}

}  // namespace tempo_groups_test
