// What the spanning marks play: a slur lengthens the notes under it, an arpeggio staggers the
// starts of a chord, a glissando fills the interval with chromatic notes, a trill alternates the
// note with the one above, and a two-note tremolo alternates two notes. Ticks at 120 a quarter in
// 4/4; a staff without a clef sounds E4 (64) on its bottom line, each step a white key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/performance/groups.h"
#include "score/measure.h"
#include "score/staff.h"
#include "symbols/arcs.h"
#include "symbols/arpeggio.h"
#include "symbols/duration.h"
#include "symbols/glissando.h"
#include "symbols/note.h"
#include "symbols/tremolo.h"
#include "symbols/trill.h"
#include "tests/performance/linked_score.h"

namespace line_groups_test {

constexpr int kHalf = CDurationChunk::kHalf;
constexpr int kQuarter = CDurationChunk::kQuarter;
constexpr int kEighth = CDurationChunk::kEighth;

constexpr std::int32_t Step(std::int32_t position) { return 0x88000 + position; }
// Keys: B4 71, C5 72, D5 74, E5 76, G5 79, C4 60.
constexpr std::int32_t kC4 = Step(-2), kB4 = Step(4), kC5 = Step(5), kD5 = Step(6), kE5 = Step(7),
                       kG5 = Step(9);

// A played note: absolute tick, length and key.
struct Played {
    std::int32_t tick, length, key;
    bool operator==(const Played&) const = default;
};

void PrintTo(const Played& p, std::ostream* os) { *os << p.key << "@" << p.tick << "+" << p.length; }

// A linked score in 4/4 with a transaction that records nothing.
struct Lines : perftest::LinkedScore {
    explicit Lines(int staves = 1, int bars = 2) : perftest::LinkedScore(staves, bars) { AddTime(0, 4, 4); }

    // Beats of 0x2000 from the start of the bar.
    CStemChunk* Chord(int staff, int bar, int beat, int type, std::initializer_list<std::int32_t> steps) {
        return AddChord(staff, bar, 0x0400 + beat * 0x2000, type, steps);
    }
    // The score's times, then the link to MIDI.
    void Play() {
        for (int staff = 0; staff < grid.grid->GetStaffCount(); ++staff)
            for (int bar = 0; bar < grid.grid->GetSystemCount(); ++bar) Measure(staff, bar)->RecomputeTimes();
        for (int staff = 0; staff < grid.grid->GetStaffCount(); ++staff)
            grid.Staff(staff)->RefreshLongChunks();
        Link();
    }
    CMidiMeasure* Midi(int staff, int bar) {
        return dynamic_cast<CMidiMeasure*>(Measure(staff, bar)->GetMidiMeasure());
    }
    static CMidiNote* NoteOf(CStemChunk* chord, std::size_t head = 0) {
        return ly::MidiNoteOf(*chord->GetNotes()[head]);
    }
    // Every note the staff plays, in order.
    std::vector<Played> Notes(int staff = 0) {
        std::vector<Played> out;
        for (int bar = 0; bar < grid.grid->GetSystemCount(); ++bar)
            for (CMidiTrackEvent* e : Midi(staff, bar)->GetEvents())
                if (auto* n = dynamic_cast<CMidiNote*>(e); n && n->GetStatusField() == kStatusNoteOn)
                    out.push_back({n->GetTick(), n->GetDuration(), n->GetKey()});
        return out;
    }
    // The measure and the measures of its groups are rendered again.
    void Rerender(int staff, int bar) {
        Midi(staff, bar)->MarkChanged(true);
        Midi(staff, bar)->GetPart()->FlushUpdates(true);
    }
    template <class Edit>
    void Direct(Edit edit) {
        direct.Begin(0);
        edit(direct);
        direct.End();
    }

    CEditTransaction direct{&grid.doc, nullptr, &grid.doc.counter};
};

// ---------------------------------------------------------------- slur

// Three quarters under a slur, a fourth after it: each note under the slur is lengthened by the
// percentage, never past the end of the slur's last note (360).
TEST(Slur, LengthensItsNotesUpToTheEndOfTheLastOne) {
    struct Row {
        int percent;
        bool on;
        std::int32_t first, second, third;
    };
    const Row rows[] = {
        {25, true, 150, 150, 120},   // 120 + 30; the third would end at 390
        {100, true, 240, 240, 120},  // the second ends exactly at 360
        {60, false, 120, 120, 120},  // the switch keeps the written lengths
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.percent);
        Lines s;
        std::vector<CStemChunk*> chords;
        for (int beat = 0; beat < 4; ++beat)
            chords.push_back(s.Chord(0, 0, beat, kQuarter, {std::int32_t(kC5 + beat)}));
        CSlurChunkData* slur = nullptr;
        s.Direct([&](CEditTransaction& t) {
            slur = CreateSlur(t, s.Measure(0, 0), 0x0300, s.Measure(0, 0), 0x4500);
        });
        ASSERT_NE(slur, nullptr);
        slur->SetExtend(std::uint8_t(row.percent), row.on);
        s.Play();
        ASSERT_EQ(slur->GetMembers().size(), 3u);
        const std::vector<Played> expected = {
            {0, row.first, 72}, {120, row.second, 74}, {240, row.third, 76}, {360, 120, 77}};
        EXPECT_EQ(s.Notes(), expected);
        EXPECT_EQ(Lines::NoteOf(chords[0])->GetWrittenDuration(), 120);
    }
}

// A slur over both bars; when its chords of bar 1 leave it, the group leaves that measure and
// both bars play as written again (the last note of bar 0 is then the slur's end).
TEST(Slur, AGroupLeavesAMeasureWhenItsMembersThereLeave) {
    Lines s;
    for (int beat = 0; beat < 3; ++beat) s.Chord(0, 0, beat, kQuarter, {kC4});
    CStemChunk* last = s.Chord(0, 0, 3, kQuarter, {kC5});
    CStemChunk* next = s.Chord(0, 1, 0, kQuarter, {kD5});
    CStemChunk* after = s.Chord(0, 1, 1, kQuarter, {kE5});
    CSlurChunkData* slur = nullptr;
    s.Direct(
        [&](CEditTransaction& t) { slur = CreateSlur(t, s.Measure(0, 0), 0x6300, s.Measure(0, 1), 0x2500); });
    ASSERT_NE(slur, nullptr);
    slur->SetExtend(50, true);
    s.Play();
    auto* group = dynamic_cast<CMidiNoteGroup*>(slur->GetMidiSlur());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetMembers().size(), 3u);
    EXPECT_EQ(group->GetMeasures(), (std::vector<CMidiMeasure*>{s.Midi(0, 0), s.Midi(0, 1)}));
    // 120 + 60, the end of the slur at 600 is not reached.
    EXPECT_EQ(Lines::NoteOf(next)->GetDuration(), 180);
    const auto leave = [&](CStemChunk* chord) {
        chord->RemoveSlur(slur);
        slur->RemoveChord(chord);
    };
    leave(next);
    EXPECT_EQ(group->GetMeasures(), (std::vector<CMidiMeasure*>{s.Midi(0, 0), s.Midi(0, 1)}));
    leave(after);
    EXPECT_EQ(group->GetMeasures(), (std::vector<CMidiMeasure*>{s.Midi(0, 0)}));
    const auto& groups = s.Midi(0, 1)->GetGroups();
    EXPECT_EQ(std::find(groups.begin(), groups.end(), group), groups.end());
    s.Rerender(0, 0);
    s.Rerender(0, 1);
    EXPECT_EQ(Lines::NoteOf(last)->GetTiedNext(), nullptr);
    EXPECT_EQ(
        s.Notes(),
        (std::vector<Played>{
            {0, 120, 60}, {120, 120, 60}, {240, 120, 60}, {360, 120, 72}, {480, 120, 74}, {600, 120, 76}}));
}

// ---------------------------------------------------------------- arpeggio

// A chord C5 E5 G5 (72 76 79) of a quarter: spread = 120 x style / 128 in three steps.
TEST(Arpeggio, SpreadsAChordUpOrDown) {
    struct Row {
        int style, kind;
        std::vector<Played> expected;
    };
    const Row rows[] = {
        {64, 0, {{0, 120, 72}, {20, 100, 76}, {40, 80, 79}}},  // 60 in steps of 20
        {128, 0, {{0, 120, 72}, {40, 80, 76}, {80, 40, 79}}},  // 120 in steps of 40
        {64, 1, {{0, 120, 79}, {20, 100, 76}, {40, 80, 72}}},  // from the top down
        {0, 0, {{0, 120, 72}, {0, 120, 76}, {0, 120, 79}}},    // not played as an arpeggio
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.style << "/" << row.kind);
        Lines s;
        CStemChunk* chord = s.Chord(0, 0, 0, kQuarter, {kC5, kE5, kG5});
        CArpeggioChunk* arpeggio = nullptr;
        s.Direct(
            [&](CEditTransaction& t) { arpeggio = CArpeggioChunk::Insert(t, chord->GetSlice(), row.kind); });
        ASSERT_NE(arpeggio, nullptr);
        arpeggio->SetStyle(row.style);
        s.Play();
        std::vector<Played> notes = s.Notes();
        std::sort(notes.begin(), notes.end(), [](const Played& a, const Played& b) {
            return std::pair(a.tick, a.key) < std::pair(b.tick, b.key);
        });
        EXPECT_EQ(notes, row.expected);
        // The written times stay.
        for (std::size_t head = 0; head < 3; ++head) {
            EXPECT_EQ(Lines::NoteOf(chord, head)->GetWrittenOffset(), 0);
            EXPECT_EQ(Lines::NoteOf(chord, head)->GetWrittenDuration(), 120);
        }
    }
}

// Marks linked across two staves spread the notes of both staves as one chord; equal keys start
// together and count once; a chord of equal keys only is not spread.
TEST(Arpeggio, ALinkedChainSpreadsTheNotesOfEveryStaff) {
    struct Row {
        std::vector<std::int32_t> upper, lower;
        std::vector<Played> upperPlayed, lowerPlayed;
    };
    const Row rows[] = {
        // 60 76 79 in steps of 20
        {{kE5, kG5}, {kC4}, {{20, 100, 76}, {40, 80, 79}}, {{0, 120, 60}}},
        // 60 76 79 with the middle key on the other staff
        {{kE5}, {kC4, kG5}, {{20, 100, 76}}, {{0, 120, 60}, {40, 80, 79}}},
        // 72 72 76: two keys, steps of 30
        {{kC5, kE5}, {kC5}, {{0, 120, 72}, {30, 90, 76}}, {{0, 120, 72}}},
        // 72 72: all keys equal
        {{kC5}, {kC5}, {{0, 120, 72}}, {{0, 120, 72}}},
    };
    for (const Row& row : rows) {
        Lines s(2, 1);
        CStemChunk* upper = s.AddChord(0, 0, 0x0400, kQuarter, {});
        for (std::int32_t step : row.upper) upper->CreateNote(++s.grid.doc.counter, step);
        CStemChunk* lower = s.AddChord(1, 0, 0x0400, kQuarter, {});
        for (std::int32_t step : row.lower) lower->CreateNote(++s.grid.doc.counter, step);
        CArpeggioChunk *top = nullptr, *bottom = nullptr;
        s.Direct([&](CEditTransaction& t) {
            top = CArpeggioChunk::Insert(t, upper->GetSlice(), 0);
            bottom = CArpeggioChunk::Insert(t, lower->GetSlice(), 0);
        });
        ASSERT_TRUE(top && bottom);
        top->LinkNext(bottom, true);
        top->SetStyle(64);
        s.Play();
        EXPECT_EQ(s.Notes(0), row.upperPlayed);
        EXPECT_EQ(s.Notes(1), row.lowerPlayed);
        // Rendered again from either staff, or one staff's measure alone, the chord plays the same.
        for (int staff : {1, 0}) {
            s.Rerender(staff, 0);
            EXPECT_EQ(s.Notes(0), row.upperPlayed);
            EXPECT_EQ(s.Notes(1), row.lowerPlayed);
            s.Midi(staff, 0)->RebuildScoreChunks(true);
            EXPECT_EQ(s.Notes(0), row.upperPlayed);
            EXPECT_EQ(s.Notes(1), row.lowerPlayed);
        }
    }
}

// ---------------------------------------------------------------- glissando

CGlissChunkData* Glide(Lines& s, CStemChunk* from) {
    CGlissChunkData* glissando = nullptr;
    s.Direct([&](CEditTransaction& t) { glissando = from->GetNotes().front()->CreateGlissando(t); });
    return glissando;
}

void SetVelocity(Lines& s, CStemChunk* chord, int velocity) {
    s.Direct([&](CEditTransaction& t) { chord->GetNotes().front()->ChangeVelocity(t, velocity); });
}

// A quarter C5 gliding to B: the span from A's start to B's end in |difference| + 1 equal steps,
// A's length rounded up, the boundaries after it rounded to the nearest tick, B moved to the last.
TEST(Glissando, FillsTheIntervalWithChromaticNotes) {
    struct Row {
        const char* name;
        std::int32_t from, to;
        int toType;
        std::vector<Played> expected;
    };
    const Row rows[] = {
        {"a semitone adds nothing", kC5, kB4, kQuarter, {{0, 120, 72}, {120, 120, 71}}},
        {"up a fifth over two quarters: steps of 30",
         kC5,
         kG5,
         kQuarter,
         {{0, 30, 72},
          {30, 30, 73},
          {60, 30, 74},
          {90, 30, 75},
          {120, 30, 76},
          {150, 30, 77},
          {180, 30, 78},
          {210, 30, 79}}},
        {"down a fifth",
         kG5,
         kC5,
         kQuarter,
         {{0, 30, 79},
          {30, 30, 78},
          {60, 30, 77},
          {90, 30, 76},
          {120, 30, 75},
          {150, 30, 74},
          {180, 30, 73},
          {210, 30, 72}}},
        {"up a fifth over a quarter and an eighth: steps of 22.5",
         kC5,
         kG5,
         kEighth,
         {{0, 23, 72},
          {23, 23, 73},
          {46, 22, 74},
          {68, 23, 75},
          {91, 22, 76},
          {113, 23, 77},
          {136, 22, 78},
          {158, 22, 79}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Lines s;
        CStemChunk* a = s.Chord(0, 0, 0, kQuarter, {row.from});
        CStemChunk* b = s.Chord(0, 0, 1, row.toType, {row.to});
        ASSERT_NE(Glide(s, a), nullptr);
        s.Play();
        EXPECT_EQ(s.Notes(), row.expected);
        // B keeps its written place.
        EXPECT_EQ(Lines::NoteOf(b)->GetWrittenOffset(), 120);
    }
}

// Velocities 100 to 30 over 8 steps of -8.75: the k-th added note plays near(100 + (k - 1) x step);
// the notes form one chain from A to B.
TEST(Glissando, StepsTheVelocityAndChainsItsNotes) {
    Lines s;
    CStemChunk* a = s.Chord(0, 0, 0, kQuarter, {kC5});
    CStemChunk* b = s.Chord(0, 0, 1, kQuarter, {kG5});
    SetVelocity(s, a, 100);
    SetVelocity(s, b, 30);
    ASSERT_NE(Glide(s, a), nullptr);
    s.Play();
    std::vector<int> velocities;
    CMidiNote* n = Lines::NoteOf(a);
    for (int guard = 0; n && guard < 16; ++guard, n = n->GetChainNext())
        velocities.push_back(n->GetOnVelocity());
    EXPECT_EQ(velocities, (std::vector<int>{100, 100, 91, 83, 74, 65, 56, 30}));
}

// C5 - E5 - C5 with a glissando from each to the next: the first ends in the middle of E5 (span
// 180, steps of 36); the second starts where E5 now starts (144) and runs to 360 (steps of 43.2).
TEST(Glissando, AFurtherGlissandoFromTheEndNoteTakesItsSecondHalf) {
    Lines s;
    CStemChunk* a = s.Chord(0, 0, 0, kQuarter, {kC5});
    CStemChunk* b = s.Chord(0, 0, 1, kQuarter, {kE5});
    s.Chord(0, 0, 2, kQuarter, {kC5});
    ASSERT_NE(Glide(s, a), nullptr);
    ASSERT_NE(Glide(s, b), nullptr);
    s.Play();
    const std::vector<Played> expected = {{0, 36, 72},   {36, 36, 73},  {72, 36, 74},
                                          {108, 36, 75}, {144, 44, 76}, {188, 43, 75},
                                          {231, 43, 74}, {274, 44, 73}, {318, 42, 72}};
    EXPECT_EQ(s.Notes(), expected);
}

// From the last quarter of bar 0 to an eighth in bar 1 (span 180, steps of 22.5): the note from
// 473 to 496 runs over the bar line and goes on in bar 1; rendered again from either bar, the
// notes are the same.
TEST(Glissando, RunsOverTheBarLineAndRendersTheSameAgain) {
    Lines s;
    s.Chord(0, 0, 0, kHalf, {kC4});
    s.Chord(0, 0, 2, kQuarter, {kC4});
    CStemChunk* a = s.Chord(0, 0, 3, kQuarter, {kC5});
    s.Chord(0, 1, 0, kEighth, {kG5});
    ASSERT_NE(Glide(s, a), nullptr);
    s.Play();
    const std::vector<Played> expected = {{0, 240, 60},  {240, 120, 60}, {360, 23, 72}, {383, 23, 73},
                                          {406, 22, 74}, {428, 23, 75},  {451, 22, 76}, {473, 7, 77},
                                          {480, 16, 77}, {496, 22, 78},  {518, 22, 79}};
    EXPECT_EQ(s.Notes(), expected);
    s.Rerender(0, 0);
    EXPECT_EQ(s.Notes(), expected);
    s.Rerender(0, 1);
    EXPECT_EQ(s.Notes(), expected);
}

// When the end note leaves the glissando its added notes leave the measure; the next rendering
// plays both notes as written and drops them.
TEST(Glissando, AnEndNoteThatLeavesTakesTheAddedNotesAlong) {
    Lines s;
    CStemChunk* a = s.Chord(0, 0, 0, kQuarter, {kC5});
    CStemChunk* b = s.Chord(0, 0, 1, kQuarter, {kG5});
    CGlissChunkData* glissando = Glide(s, a);
    ASSERT_NE(glissando, nullptr);
    s.Play();
    auto* group = dynamic_cast<CMidiNormalNoteAddingGroup*>(glissando->GetMidiGlissando());
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Added().Get().size(), 6u);
    glissando->RemoveNote(b->GetNotes().front());
    for (CMidiTrackEvent* e : group->Added().Get()) EXPECT_EQ(e->GetMeasure(), nullptr);
    s.Rerender(0, 0);
    EXPECT_EQ(s.Notes(), (std::vector<Played>{{0, 120, 72}, {120, 120, 79}}));
    EXPECT_TRUE(group->Added().Get().empty());
}

// ---------------------------------------------------------------- trill

CTrillChunkData* TrillOver(Lines& s, int beatFrom, int beatTo) {
    CTrillChunkData* trill = nullptr;
    s.Direct([&](CEditTransaction& t) {
        trill = CreateTrill(t, s.Measure(0, 0), 0x0300 + beatFrom * 0x2000, s.Measure(0, 0),
                            0x0500 + beatTo * 0x2000);
    });
    return trill;
}

// A C5 trilled at SPEED notes a quarter: x = ceil(d / 120 x speed / 2) pairs of h = d / 2x; the
// upper note is D5 (74), or D#5 (75) with a sharp.
TEST(Trill, AlternatesTheNoteWithTheOneAbove) {
    struct Row {
        int speed, accidental, type;  // type: 240, 120 or 60 ticks
        std::vector<Played> expected;
    };
    const Row rows[] = {
        {8,
         0,
         kQuarter,  // x 4, h 15
         {{0, 15, 72},
          {15, 15, 74},
          {30, 15, 72},
          {45, 15, 74},
          {60, 15, 72},
          {75, 15, 74},
          {90, 15, 72},
          {105, 15, 74}}},
        {4, 128, kQuarter, {{0, 30, 72}, {30, 30, 75}, {60, 30, 72}, {90, 30, 75}}},  // x 2, h 30
        {3,
         0,
         kHalf,  // x 3, h 40
         {{0, 40, 72}, {40, 40, 74}, {80, 40, 72}, {120, 40, 74}, {160, 40, 72}, {200, 40, 74}}},
        {1, 0, kEighth, {{0, 30, 72}, {30, 30, 74}}},  // x = ceil(0.25) = 1, h 30
        {0, 0, kQuarter, {{0, 120, 72}}},              // no speed, no trill
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.speed);
        Lines s;
        CStemChunk* chord = s.Chord(0, 0, 0, row.type, {kC5});
        CTrillChunkData* trill = TrillOver(s, 0, 0);
        ASSERT_NE(trill, nullptr);
        trill->SetTrillValue(row.speed);
        trill->SetAccidental(row.accidental);
        s.Play();
        ASSERT_EQ(trill->GetChords(), (std::vector<CStemChunk*>{chord}));
        EXPECT_EQ(s.Notes(), row.expected);
        EXPECT_EQ(Lines::NoteOf(chord)->GetWrittenDuration(),
                  row.expected.back().tick + row.expected.back().length);
    }
}

// Speed 16 on a quarter: x 8, h = 120 / 16 = 7; 16 added notes fit (the last starts at 112) and
// the last is stretched to end at 120.
TEST(Trill, TheLastNoteEndsAtTheEndOfTheNote) {
    Lines s;
    s.Chord(0, 0, 0, kQuarter, {kC5});
    CTrillChunkData* trill = TrillOver(s, 0, 0);
    ASSERT_NE(trill, nullptr);
    trill->SetTrillValue(16);
    s.Play();
    const std::vector<Played> notes = s.Notes();
    ASSERT_EQ(notes.size(), 17u);
    EXPECT_EQ(notes[0], (Played{0, 7, 72}));
    EXPECT_EQ(notes[1], (Played{7, 7, 74}));
    EXPECT_EQ(notes[15], (Played{105, 7, 74}));
    EXPECT_EQ(notes[16], (Played{112, 8, 72}));
}

// Rendering the measure again reuses the added notes; an added note deleted from outside is made
// again by the next rendering.
TEST(Trill, RendersTheSameAgainAndRemakesADeletedNote) {
    Lines s;
    CStemChunk* chord = s.Chord(0, 0, 0, kQuarter, {kC5});
    s.Chord(0, 0, 1, kQuarter, {kD5});
    CTrillChunkData* trill = TrillOver(s, 0, 0);
    ASSERT_NE(trill, nullptr);
    trill->SetTrillValue(4);
    s.Play();
    const std::vector<Played> first = s.Notes();
    ASSERT_EQ(first.size(), 5u);
    auto* group = dynamic_cast<CMidiNormalNoteAddingGroup*>(trill->GetMidiTrill());
    ASSERT_NE(group, nullptr);
    const std::vector<CMidiTrackEvent*> added = group->Added().Get();
    ASSERT_EQ(added.size(), 3u);
    s.Rerender(0, 0);
    EXPECT_EQ(s.Notes(), first);
    EXPECT_EQ(group->Added().Get(), added);
    CMidiNote* second = Lines::NoteOf(chord)->GetChainNext();
    ASSERT_NE(second, nullptr);
    second->DetachFromMeasure(second->GetMeasure(), true);
    EXPECT_EQ(group->Added().Get().size(), 2u);
    s.Rerender(0, 0);
    EXPECT_EQ(s.Notes(), first);
    EXPECT_EQ(group->Added().Get().size(), 3u);
}

// The last quarter of bar 0 trilled and tied to a C5 in bar 1: the trill's last note takes the
// tie when it sounds C5 and ends at the bar line (speed 16: 16 added notes, the last a C5 to 480);
// at speed 4 the last is D5 (74), and the tied note follows it as a link of the chain.
TEST(Trill, TheLastNoteTakesOverTheTie) {
    for (int speed : {16, 4}) {
        SCOPED_TRACE(speed);
        Lines s;
        s.Chord(0, 0, 0, kHalf, {kC4});
        s.Chord(0, 0, 2, kQuarter, {kC4});
        CStemChunk* trilled = s.Chord(0, 0, 3, kQuarter, {kC5});
        CStemChunk* tied = s.Chord(0, 1, 0, kQuarter, {kC5});
        s.Direct([&](CEditTransaction& t) { trilled->GetNotes().front()->CreateTieToNext(t, false); });
        CTrillChunkData* trill = TrillOver(s, 3, 3);
        ASSERT_NE(trill, nullptr);
        trill->SetTrillValue(speed);
        s.Play();
        CMidiNote* last = Lines::NoteOf(trilled);
        for (int guard = 0; last->GetChainNext() && last->GetChainNext()->GetGroup() && guard < 32; ++guard)
            last = last->GetChainNext();
        CMidiNote* partner = Lines::NoteOf(tied);
        ASSERT_NE(last, Lines::NoteOf(trilled));
        EXPECT_EQ(last->GetTick() + last->GetDuration(), 480);
        if (speed == 16) {
            EXPECT_EQ(last->GetKey(), 72);
            EXPECT_EQ(last->GetTiedNext(), partner);
        } else {
            EXPECT_EQ(last->GetKey(), 74);
            EXPECT_EQ(last->GetTiedNext(), nullptr);
            EXPECT_EQ(last->GetChainNext(), partner);
        }
        EXPECT_EQ(Lines::NoteOf(trilled)->GetTiedNext(), nullptr);
    }
}

// ---------------------------------------------------------------- two-note tremolo

// C5 and E5, written as halves that share one half, so each sounds a quarter: steps s = 120 / 2^strokes, gates near(2s / 3), copies B A B ... while
// k x s < 240 - s, then B at the next step.
TEST(AltTremolo, AlternatesTheTwoNotes) {
    struct Row {
        int strokes;
        std::vector<Played> expected;
    };
    const Row rows[] = {
        {1, {{0, 40, 72}, {60, 40, 76}, {120, 40, 72}, {180, 40, 76}}},  // s 60, g 40
        {2,                                                              // s 30, g 20
         {{0, 20, 72},
          {30, 20, 76},
          {60, 20, 72},
          {90, 20, 76},
          {120, 20, 72},
          {150, 20, 76},
          {180, 20, 72},
          {210, 20, 76}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.strokes);
        Lines s;
        CStemChunk* a = s.Chord(0, 0, 0, kHalf, {kC5});
        CStemChunk* b = s.Chord(0, 0, 1, kHalf, {kE5});
        CLongTremoloChunkData* tremolo = nullptr;
        s.Direct([&](CEditTransaction& t) {
            tremolo = CreateTremolo(t, a, b);
            if (tremolo) tremolo->ChangeProperty(t, CLongTremoloChunkData::kStrokesProperty, row.strokes);
        });
        ASSERT_NE(tremolo, nullptr);
        s.Play();
        EXPECT_EQ(s.Notes(), row.expected);
        EXPECT_EQ(Lines::NoteOf(b)->GetWrittenOffset(), 120);
        EXPECT_EQ(Lines::NoteOf(b)->GetWrittenDuration(), 120);
        s.Rerender(0, 0);
        EXPECT_EQ(s.Notes(), row.expected);
    }
}

// Four strokes: s = 7.5, g 5; copies k = 1 ... 30 at near(7.5k) (k 1 at 8), B at near(232.5) = 233.
// Across a bar line (A the last quarter of bar 0) the copies after 480 lie in bar 1.
TEST(AltTremolo, RoundsItsStartsAndCrossesTheBarLine) {
    Lines s;
    s.Chord(0, 0, 0, kHalf, {kC4});
    s.Chord(0, 0, 2, kQuarter, {kC4});
    CStemChunk* a = s.Chord(0, 0, 3, kHalf, {kC5});
    CStemChunk* b = s.Chord(0, 1, 0, kHalf, {kE5});
    CLongTremoloChunkData* tremolo = nullptr;
    s.Direct([&](CEditTransaction& t) {
        tremolo = CreateTremolo(t, a, b);
        if (tremolo) tremolo->ChangeProperty(t, CLongTremoloChunkData::kStrokesProperty, 4);
    });
    ASSERT_NE(tremolo, nullptr);
    s.Play();
    const std::vector<Played> notes = s.Notes();
    ASSERT_EQ(notes.size(), 34u);  // with the half and the quarter before A
    EXPECT_EQ(notes[2], (Played{360, 5, 72}));
    EXPECT_EQ(notes[3], (Played{368, 5, 76}));
    EXPECT_EQ(notes[18], (Played{480, 5, 72}));  // k 16 at 360 + 120
    EXPECT_EQ(notes[33], (Played{593, 5, 76}));
    EXPECT_EQ(Lines::NoteOf(b)->GetMeasure(), s.Midi(0, 1));
    // Again from bar 1: the same notes, no copy left behind.
    s.Rerender(0, 1);
    EXPECT_EQ(s.Notes(), notes);
}

}  // namespace line_groups_test
