// How a chord's marks play: accents, staccato and tenuto, mordents, the one-note tremolo and the
// turn. Quarter notes last 120 ticks; on the treble staff position 0 is E4 (key 64), 1 F4 (65).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "midi/performance/articulation_groups.h"
#include "symbols/note.h"
#include "tests/performance/linked_score.h"

namespace articulation_groups_test {

using perftest::LinkedScore;

constexpr int kHalf = 3;
constexpr int kQuarter = 4;
constexpr int k64th = 8;
constexpr int k128th = 9;
constexpr std::int32_t Own(std::int32_t position) { return 0x88000 + position; }

using A = StemArticulations;

using perftest::Played;

CMidiMeasure* MidiMeasure(LinkedScore& s, int bar) {
    return s.midi.GetPart(0)->GetTrack(1)->GetMeasureByIndex(bar);
}

std::vector<CMidiNote*> NotesOf(const CMidiMeasure& m) {
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* e : m.GetEvents())
        if (auto* n = dynamic_cast<CMidiNote*>(e)) notes.push_back(n);
    std::stable_sort(notes.begin(), notes.end(), [](const CMidiNote* a, const CMidiNote* b) {
        return std::make_pair(a->GetOffset(), a->GetKey()) < std::make_pair(b->GetOffset(), b->GetKey());
    });
    return notes;
}

std::vector<Played> Play(const CMidiMeasure& m) {
    std::vector<Played> out;
    for (const CMidiNote* n : NotesOf(m)) out.push_back({n->GetKey(), n->GetOffset(), n->GetDuration()});
    return out;
}

// Everything a note plays, velocities included.
std::vector<std::tuple<int, int, int, int>> Full(const CMidiMeasure& m) {
    std::vector<std::tuple<int, int, int, int>> out;
    for (const CMidiNote* n : NotesOf(m))
        out.emplace_back(n->GetKey(), n->GetOffset(), n->GetDuration(), n->GetOnVelocity());
    return out;
}

void Rerender(LinkedScore& s, CMidiMeasure& m) {
    m.MarkChanged(true);
    s.midi.FlushAllUpdates(true);
}

StemArticulations Marks(std::initializer_list<std::pair<int, int>> bytes) {
    StemArticulations a;
    for (auto [index, value] : bytes) a.bytes[std::size_t(index)] = std::uint8_t(value);
    return a;
}

// A 4/4 score of BARS bars, each with four quarter chords E4 F4 G4 A4.
struct Quarters : LinkedScore {
    explicit Quarters(int bars = 2) : LinkedScore(1, bars) {
        AddTime(0, 4, 4);
        for (int bar = 0; bar < bars; ++bar)
            for (int beat = 0; beat < 4; ++beat)
                chords.push_back(AddChord(0, bar, 0x100 * (beat + 1), kQuarter, {Own(beat)}));
    }
    CStemChunk* At(int bar, int beat) const { return chords[std::size_t(bar * 4 + beat)]; }
    std::vector<CStemChunk*> chords;
};

TEST(StaccatoTenuto, PercentagesShortenOrLengthenThePerformedNoteOnly) {
    struct Row {
        int mark, percentByte, bar, beat;
        int duration;  // performed; the written duration stays 120
    };
    const Row rows[] = {
        {A::kStaccato, 50, 0, 0, 60},          // half a quarter
        {A::kStaccato, 0, 0, 0, 1},            // at least one tick
        {A::kStaccato, 0x80 | 50, 0, 0, 120},  // switched off for playback
        {A::kTenuto, 50, 0, 0, 180},           // into the next beat
        {A::kTenuto, 50, 1, 0, 180},           // the last bar, room enough
        {A::kTenuto, 50, 1, 3, 120},           // the last bar's last beat: never past its end
        {A::kTenuto, 0x80 | 50, 0, 2, 120},
    };
    for (const Row& row : rows) {
        Quarters s;
        const int percent = row.mark == A::kStaccato ? A::kStaccatoPercent : A::kTenutoPercent;
        s.At(row.bar, row.beat)->SetArticulations(Marks({{row.mark, 1}, {percent, row.percentByte}}));
        s.Link();
        const CMidiNote* note = NotesOf(*MidiMeasure(s, row.bar))[std::size_t(row.beat)];
        EXPECT_EQ(note->GetOffset(), 120 * row.beat) << row.mark << " " << row.percentByte;
        EXPECT_EQ(note->GetDuration(), row.duration) << row.mark << " " << row.percentByte;
        EXPECT_EQ(note->GetWrittenDuration(), 120) << row.mark << " " << row.percentByte;
    }
}

TEST(StaccatoTenuto, ATenutoOverTheBarLineGoesOnInTheNextBarTheSameEachRender) {
    Quarters s;
    s.At(0, 3)->SetArticulations(Marks({{A::kTenuto, 1}, {A::kTenutoPercent, 50}}));
    s.Link();
    for (int render = 0; render < 3; ++render) {
        const CMidiNote* note = NotesOf(*MidiMeasure(s, 0))[3];
        EXPECT_EQ(note->GetTiedDuration(kModePerformed), 180) << render;
        EXPECT_EQ(note->GetWrittenDuration(), 120) << render;
        // The next bar: its own four quarters and the 60 ticks the tenuto carries over.
        EXPECT_EQ(NotesOf(*MidiMeasure(s, 1)).size(), 5u) << render;
        MidiMeasure(s, 0)->MarkChanged(true);
        MidiMeasure(s, 1)->MarkChanged(true);
        s.midi.FlushAllUpdates(true);
    }
}

TEST(Accent, RaisesTheNoteOnVelocityOfEveryHead) {
    struct Row {
        std::vector<std::pair<int, int>> marks;
        int velocity, played;
    };
    const Row rows[] = {
        {{{A::kAccent, 1}, {A::kAccentPercent, 20}}, 85, 102},           // 85 + 17
        {{{A::kSoftAccent, 1}, {A::kAccentPercent, 10}}, 85, 93},        // 85 + 8
        {{{A::kAccent, 1}, {A::kAccentPercent, 0x80 | 20}}, 85, 85},     // switched off
        {{{A::kSforzato, 1}, {A::kAccentPercent, 0x80 | 20}}, 85, 110},  // sforzato: 30 %
        {{{A::kSforzato, 64}, {A::kAccentPercent, 5}}, 85, 110},         // sforzando: 30 %
        {{{A::kAccent, 1}, {A::kAccentPercent, 50}}, 100, 127},          // 150, clamped
    };
    for (const Row& row : rows) {
        LinkedScore s(1, 1);
        s.AddTime(0, 4, 4);
        CStemChunk* chord = s.AddChord(0, 0, 0x100, kQuarter, {Own(0), Own(2)});
        for (CNoteChunk* head : chord->GetNotes()) head->SetParam(CNoteChunk::kParamVelocity, row.velocity);
        StemArticulations marks;
        for (auto [index, value] : row.marks) marks.bytes[std::size_t(index)] = std::uint8_t(value);
        chord->SetArticulations(marks);
        s.Link();
        const std::vector<CMidiNote*> notes = NotesOf(*MidiMeasure(s, 0));
        ASSERT_EQ(notes.size(), 2u);
        for (const CMidiNote* n : notes) {
            EXPECT_EQ(n->GetOnVelocity(), row.played) << row.marks.front().first;
            EXPECT_EQ(n->GetWrittenOnVelocity(), row.velocity) << row.marks.front().first;
        }
    }
}

// A single F4 of TYPE with MARKS, linked: what the measure plays.
std::vector<Played> PlayOrnament(int type, const StemArticulations& marks) {
    LinkedScore s(1, 1);
    s.AddTime(0, 4, 4);
    s.AddChord(0, 0, 0x100, type, {Own(1)})->SetArticulations(marks);
    s.Link();
    return Play(*MidiMeasure(s, 0));
}

TEST(Ornaments, MordentsAndTurnsPlayTheirNotes) {
    struct Row {
        const char* name;
        int type;
        StemArticulations marks;
        std::vector<Played> played;
    };
    const Row rows[] = {
        // c = 120 / 8 = 15: main, upper G4, main for the rest.
        {"mordent", kQuarter, Marks({{A::kMordent, 1}}), {{65, 0, 15}, {67, 15, 15}, {65, 30, 90}}},
        {"mordent G#",
         kQuarter,
         Marks({{A::kMordent, 1}, {A::kOrnamentAccidental1, 0x80}}),
         {{65, 0, 15}, {68, 15, 15}, {65, 30, 90}}},
        {"inverted", kQuarter, Marks({{A::kInvertedMordent, 1}}), {{65, 0, 15}, {64, 15, 15}, {65, 30, 90}}},
        {"inverted Eb",
         kQuarter,
         Marks({{A::kInvertedMordent, 1}, {A::kOrnamentAccidental2, 0x20}}),
         {{65, 0, 15}, {63, 15, 15}, {65, 30, 90}}},
        // a = 120 / 5 = 24: main, lower E4, main, upper G4, main.
        {"turn",
         kQuarter,
         Marks({{A::kTurn, 1}}),
         {{65, 0, 24}, {64, 24, 24}, {65, 48, 24}, {67, 72, 24}, {65, 96, 24}}},
        {"turn Ebb G##",
         kQuarter,
         Marks({{A::kTurn, 1}, {A::kOrnamentAccidental1, 0xC0}, {A::kOrnamentAccidental2, 0x30}}),
         {{65, 0, 24}, {62, 24, 24}, {65, 48, 24}, {69, 72, 24}, {65, 96, 24}}},
        // One note plays one of these ornaments: the mordent joined before the turn.
        {"mordent and turn",
         kQuarter,
         Marks({{A::kMordent, 1}, {A::kTurn, 1}}),
         {{65, 0, 15}, {67, 15, 15}, {65, 30, 90}}},
        // A 64th lasts 7 ticks: a = 1, and the last main note runs to the old end.
        {"turn 64th",
         k64th,
         Marks({{A::kTurn, 1}}),
         {{65, 0, 1}, {64, 1, 1}, {65, 2, 1}, {67, 3, 1}, {65, 4, 3}}},
        // A 128th lasts 3 ticks: too short for either.
        {"turn 128th", k128th, Marks({{A::kTurn, 1}}), {{65, 0, 3}}},
        {"mordent 128th", k128th, Marks({{A::kMordent, 1}}), {{65, 0, 3}}},
    };
    for (const Row& row : rows) EXPECT_EQ(PlayOrnament(row.type, row.marks), row.played) << row.name;
}

TEST(Ornaments, TheTremoloRepeatsTheNoteInStrokes) {
    // Step s = 120 / 2^strokes, gate near(2s/3); copies at near(k s) while k s <= 120 - s.
    struct Row {
        int strokes, gate;
        std::vector<int> ticks;
    };
    const Row rows[] = {
        {1, 40, {0, 60}},
        {2, 20, {0, 30, 60, 90}},
        {4, 5, {0, 8, 15, 23, 30, 38, 45, 53, 60, 68, 75, 83, 90, 98, 105, 113}},
        {8, 120, {0}},  // s = 0.47: a gate of near(0.31) = 0 ticks plays no tremolo
    };
    for (const Row& row : rows) {
        std::vector<Played> expected;
        for (int tick : row.ticks) expected.push_back({65, tick, row.gate});
        EXPECT_EQ(PlayOrnament(kQuarter, Marks({{A::kTremolo, row.strokes}})), expected) << row.strokes;
    }
}

// F4 tied to F4 on the next beat, the first with MARKS: the notes of the bar.
std::vector<CMidiNote*> TiedPair(LinkedScore& s, const StemArticulations& marks) {
    s.AddTime(0, 4, 4);
    CStemChunk* first = s.AddChord(0, 0, 0x100, kQuarter, {Own(1)});
    s.AddChord(0, 0, 0x200, kQuarter, {Own(1)});
    CEditTransaction direct{&s.grid.doc, nullptr, &s.grid.doc.counter};
    direct.Begin(0);
    EXPECT_NE(first->GetNotes().front()->CreateTieToNext(direct, false), nullptr);
    direct.End();
    first->SetArticulations(marks);
    s.Link();
    return NotesOf(*MidiMeasure(s, 0));
}

TEST(Ornaments, TheLastNoteTakesOverTheTieAndATiedNoteKeepsItsLength) {
    {
        // The mordent's last note ends where the partner starts: tied.
        LinkedScore s(1, 1);
        const std::vector<CMidiNote*> notes = TiedPair(s, Marks({{A::kMordent, 1}}));
        ASSERT_EQ(notes.size(), 4u);
        EXPECT_EQ(Play(*MidiMeasure(s, 0)),
                  (std::vector<Played>{{65, 0, 15}, {67, 15, 15}, {65, 30, 90}, {65, 120, 120}}));
        EXPECT_EQ(notes[0]->GetTiedNext(), nullptr);
        EXPECT_EQ(notes[2]->GetTiedNext(), notes[3]);
    }
    {
        // The tremolo's last copy ends at 100, before the partner: a chain link.
        LinkedScore s(1, 1);
        const std::vector<CMidiNote*> notes = TiedPair(s, Marks({{A::kTremolo, 1}}));
        ASSERT_EQ(notes.size(), 3u);
        EXPECT_EQ(Play(*MidiMeasure(s, 0)), (std::vector<Played>{{65, 0, 40}, {65, 60, 40}, {65, 120, 120}}));
        EXPECT_EQ(notes[1]->GetTiedNext(), nullptr);
        EXPECT_EQ(notes[1]->GetChainNext(), notes[2]);
    }
    {
        // Over the bar line: the mordent's last note ends at the bar's end, tied to the next bar.
        LinkedScore s(1, 2);
        s.AddTime(0, 4, 4);
        s.AddChord(0, 0, 0x100, kHalf, {Own(0)});
        s.AddChord(0, 0, 0x200, kQuarter, {Own(0)});
        CStemChunk* last = s.AddChord(0, 0, 0x300, kQuarter, {Own(1)});
        s.AddChord(0, 1, 0x100, kQuarter, {Own(1)});
        CEditTransaction direct{&s.grid.doc, nullptr, &s.grid.doc.counter};
        direct.Begin(0);
        ASSERT_NE(last->GetNotes().front()->CreateTieToNext(direct, false), nullptr);
        direct.End();
        last->SetArticulations(Marks({{A::kMordent, 1}}));
        s.Link();
        const std::vector<CMidiNote*> before = NotesOf(*MidiMeasure(s, 0));
        const std::vector<CMidiNote*> after = NotesOf(*MidiMeasure(s, 1));
        ASSERT_EQ(before.size(), 5u);
        EXPECT_EQ(
            Play(*MidiMeasure(s, 0)),
            (std::vector<Played>{{64, 0, 240}, {64, 240, 120}, {65, 360, 15}, {67, 375, 15}, {65, 390, 90}}));
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(before[4]->GetTiedNext(), after[0]);
    }
    {
        // Staccato leaves a note tied forward alone.
        LinkedScore s(1, 1);
        TiedPair(s, Marks({{A::kStaccato, 1}, {A::kStaccatoPercent, 50}}));
        EXPECT_EQ(Play(*MidiMeasure(s, 0)), (std::vector<Played>{{65, 0, 120}, {65, 120, 120}}));
    }
}

TEST(Ornaments, RenderingAgainGivesTheSameNotesAndMakesADeletedOneAgain) {
    Quarters s(1);
    s.At(0, 0)->SetArticulations(Marks({{A::kTurn, 1}, {A::kAccent, 1}, {A::kAccentPercent, 20}}));
    s.At(0, 1)->SetArticulations(Marks({{A::kTremolo, 2}, {A::kStaccato, 1}, {A::kStaccatoPercent, 50}}));
    s.At(0, 2)->SetArticulations(Marks({{A::kMordent, 1}, {A::kTenuto, 1}, {A::kTenutoPercent, 10}}));
    s.Link();
    CMidiMeasure& m = *MidiMeasure(s, 0);
    const auto first = Full(m);
    // turn 5; staccato leaves the tremolo 60 ticks: 2; mordent 3; the last quarter
    ASSERT_EQ(first.size(), 11u);
    Rerender(s, m);
    Rerender(s, m);
    EXPECT_EQ(Full(m), first);
    // A note the tremolo added is deleted from outside; the next render makes it again.
    CMidiNote* added = nullptr;
    for (CMidiNote* n : NotesOf(m))
        if (n->GetGroup() && n->GetOffset() == 150) added = n;
    ASSERT_NE(added, nullptr);
    added->DetachFromMeasure(&m, true);
    EXPECT_EQ(Full(m).size(), 10u);
    Rerender(s, m);
    EXPECT_EQ(Full(m), first);
}

TEST(Ornaments, AMordentMovedToAnotherChordLeavesTheFirstAsWritten) {
    Quarters s(1);
    s.Link();
    CMidiMeasure& m = *MidiMeasure(s, 0);
    CMidiMordent mordent(kGroupMordent, s.At(0, 0));
    mordent.CollectNotes(*s.At(0, 0));
    EXPECT_EQ(mordent.GetMeasures(), std::vector<CMidiMeasure*>{&m});
    Rerender(s, m);
    ASSERT_EQ(mordent.Added().Get().size(), 2u);
    // E4 on the first beat: F4 above it.
    EXPECT_EQ(Play(m),
              (std::vector<Played>{
                  {64, 0, 15}, {65, 15, 15}, {64, 30, 90}, {65, 120, 120}, {67, 240, 120}, {69, 360, 120}}));
    mordent.CollectNotes(*s.At(0, 2));
    EXPECT_TRUE(mordent.Added().Get().empty());
    Rerender(s, m);
    // G4 on the third beat: A4 above it.
    EXPECT_EQ(
        Play(m),
        (std::vector<Played>{
            {64, 0, 120}, {65, 120, 120}, {67, 240, 15}, {69, 255, 15}, {67, 270, 90}, {69, 360, 120}}));
}

TEST(Ornaments, TakingTheMarkAwayTakesTheAddedNotesAway) {
    Quarters s(1);
    s.At(0, 0)->SetArticulations(Marks({{A::kTurn, 1}}));
    s.Link();
    CMidiMeasure& m = *MidiMeasure(s, 0);
    ASSERT_EQ(Play(m).size(), 8u);
    s.At(0, 0)->SetArticulations(StemArticulations{});
    EXPECT_EQ(Play(m), (std::vector<Played>{{64, 0, 120}, {65, 120, 120}, {67, 240, 120}, {69, 360, 120}}));
}

}  // namespace articulation_groups_test
