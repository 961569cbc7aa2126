// Notation made again from edited MIDI measures of a linked score. Quarter notes last 120 ticks;
// on the treble staff position 0 is E4 (key 64), 1 F4 (65), 2 G4 (67), 3 A4 (69), 4 B4 (71).
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <ostream>
#include <tuple>
#include <vector>

#include "midi/conversion/notation_from_midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/midimeasure.h"
#include "midi/model/midinote.h"
#include "midi/model/midipart.h"
#include "midi/model/miditrack.h"
#include "score/measure.h"
#include "symbols/note.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/performance/linked_score.h"

namespace notation_from_midi_test {

using perftest::LinkedScore;

constexpr int kQuarter = 4;
constexpr std::int32_t Own(std::int32_t position) { return 0x88000 + position; }

using perftest::Played;

std::vector<CMidiNote*> NotesOf(const CMidiMeasure& m) {
    std::vector<CMidiNote*> notes;
    for (CMidiTrackEvent* e : m.GetEvents())
        if (CMidiNote* n = NoteCast(e); n && !n->GetGroup()) notes.push_back(n);
    std::stable_sort(notes.begin(), notes.end(), [](const CMidiNote* a, const CMidiNote* b) {
        return std::make_pair(a->GetWrittenOffset(), a->GetKey()) <
               std::make_pair(b->GetWrittenOffset(), b->GetKey());
    });
    return notes;
}

std::vector<Played> Play(const CMidiMeasure& m) {
    std::vector<Played> out;
    for (const CMidiNote* n : NotesOf(m))
        out.push_back({n->GetKey(), n->GetWrittenOffset(), n->GetWrittenDuration()});
    return out;
}

// The chords of a measure in slice order (rests left out).
std::vector<CStemChunk*> Chords(const CMeasure& m) {
    std::vector<CStemChunk*> out;
    for (CMeasureChunk* chunk : m.GetChunks())
        if (auto* slice = dynamic_cast<CVerticalEventChunk*>(chunk))
            for (int v = 0; v < CVerticalEventChunk::kSlots; ++v)
                if (auto* stem = dynamic_cast<CStemChunk*>(slice->GetVoiceChunk(v))) out.push_back(stem);
    return out;
}

// The positions of the slices of a measure.
std::vector<std::int32_t> Positions(const CMeasure& m) {
    std::vector<std::int32_t> out;
    for (CMeasureChunk* chunk : m.GetChunks())
        if (dynamic_cast<CVerticalEventChunk*>(chunk)) out.push_back(chunk->GetPosition());
    return out;
}

// The sounding key of the first head of each chord.
std::vector<int> Keys(const CMeasure& m) {
    std::vector<int> out;
    for (CStemChunk* stem : Chords(m)) out.push_back(stem->GetNotes().front()->GetPitch(true));
    return out;
}

// Three 4/4 bars of quarters on positions STEPS (four per bar); with TIED, the last note of bar 0
// is tied to the first of bar 1.
struct Bars : LinkedScore {
    Bars(std::initializer_list<int> steps, bool tied) : LinkedScore(1, 3) {
        AddTime(0, 4, 4);
        int i = 0;
        for (int step : steps) {
            chords.push_back(AddChord(0, i / 4, 0x100 * (i % 4 + 1), kQuarter, {Own(step)}));
            ++i;
        }
        if (tied) {
            CEditTransaction direct{&grid.doc, nullptr, &grid.doc.counter};
            direct.Begin(0);
            EXPECT_NE(chords[3]->GetNotes().front()->CreateTieToNext(direct, false), nullptr);
            direct.End();
        }
        Link();
    }
    CMidiTrack* Track() { return midi.GetPart(0)->GetTrack(1); }
    CMidiMeasure* MidiMeasure(int bar) { return Track()->GetMeasureByIndex(bar); }
    // A MIDI edit as a score document makes it: applied, not recorded.
    template <class Edit>
    void EditMidi(Edit edit) {
        CEditTransaction direct{&grid.doc, nullptr, &grid.doc.counter};
        direct.Begin(0);
        edit(direct);
        direct.End();
    }
    // The re-derivation as one recorded step of the document's transaction.
    void Update(const std::vector<CMidiMeasure*>& measures) {
        Transaction().Begin(0);
        UpdateScoreFromMidiMeasures(measures, Transaction());
        Transaction().End();
    }

    ly::ScopedService<ly::NewSymbolFactoryService> factory{ly::GetNewSymbolFactory()};
    std::vector<CStemChunk*> chords;
};

// Bar 0: E4 F4 G4 A4, the A4 tied to bar 1: A4 F4 G4 A4; bar 2: E4 F4 G4 A4.
Bars TiedBars() { return Bars({0, 1, 2, 3, 3, 1, 2, 3, 0, 1, 2, 3}, true); }

TEST(NotationFromMidi, TheMeasuresOfATieChainAreCollectedInPlayingOrder) {
    Bars s = TiedBars();
    CMidiNote* tail = NotesOf(*s.MidiMeasure(1))[0];
    ASSERT_EQ(tail->GetTiedPrev(), NotesOf(*s.MidiMeasure(0))[3]);
    std::vector<CMidiMeasure*> measures{s.MidiMeasure(2), s.MidiMeasure(1)};
    CollectTiedMeasures(tail, measures);
    EXPECT_EQ(measures, (std::vector<CMidiMeasure*>{s.MidiMeasure(0), s.MidiMeasure(1), s.MidiMeasure(2)}));
    std::vector<CMidiMeasure*> alone;
    CollectTiedMeasures(NotesOf(*s.MidiMeasure(2))[1], alone);
    EXPECT_EQ(alone, (std::vector<CMidiMeasure*>{s.MidiMeasure(2)}));
}

// The object ids of the chunks of MEASURE, in order.
std::vector<std::uint32_t> Ids(const CMeasure& measure) {
    std::vector<std::uint32_t> ids;
    for (const CMeasureChunk* chunk : measure.GetChunks()) ids.push_back(chunk->GetObjectId());
    return ids;
}

// The tied A4 dragged to B4 on the MIDI side: the two bars of its chain are written again, the
// third keeps its very chunks; one undo gives back the notation and the MIDI notes.
TEST(NotationFromMidi, AMovedTiedNoteRewritesOnlyItsChainAndOneUndoGivesAllBack) {
    Bars s = TiedBars();
    // By object id: a new chunk may take the memory of one that went.
    const std::vector<std::uint32_t> untouched = Ids(*s.Measure(0, 2));
    const std::vector<std::uint32_t> rewritten = Ids(*s.Measure(0, 0));
    const std::vector<Played> before0 = Play(*s.MidiMeasure(0)), before1 = Play(*s.MidiMeasure(1));
    CMidiNote* head = NotesOf(*s.MidiMeasure(0))[3];
    std::vector<CMidiMeasure*> measures;
    CollectTiedMeasures(head, measures);
    ASSERT_EQ(measures, (std::vector<CMidiMeasure*>{s.MidiMeasure(0), s.MidiMeasure(1)}));
    s.EditMidi([&](CEditTransaction& t) {
        for (CMidiNote* n = head; n; n = n->GetTiedNext()) n->ChangeKey(t, 71);
    });
    const std::size_t steps = s.grid.doc.undo.UndoCount();
    s.Update(measures);

    EXPECT_EQ(s.grid.doc.undo.UndoCount(), steps + 1);
    EXPECT_EQ(Keys(*s.Measure(0, 0)), (std::vector<int>{64, 65, 67, 71}));
    EXPECT_EQ(Keys(*s.Measure(0, 1)), (std::vector<int>{71, 65, 67, 69}));
    EXPECT_EQ(Chords(*s.Measure(0, 0))[3]->GetNotes().front()->GetTiedToNote(),
              Chords(*s.Measure(0, 1))[0]->GetNotes().front());
    EXPECT_EQ(Ids(*s.Measure(0, 2)), untouched);
    for (std::uint32_t id : Ids(*s.Measure(0, 0)))
        EXPECT_EQ(std::count(rewritten.begin(), rewritten.end(), id), 0);
    // The new slices stand where the old ones stood.
    for (int bar : {0, 1})
        EXPECT_EQ(Positions(*s.Measure(0, bar)), (std::vector<std::int32_t>{0x100, 0x200, 0x300, 0x400}));
    EXPECT_EQ(Play(*s.MidiMeasure(0)),
              (std::vector<Played>{{64, 0, 120}, {65, 120, 120}, {67, 240, 120}, {71, 360, 120}}));
    EXPECT_EQ(Play(*s.MidiMeasure(1)),
              (std::vector<Played>{{71, 0, 120}, {65, 120, 120}, {67, 240, 120}, {69, 360, 120}}));
    EXPECT_EQ(NotesOf(*s.MidiMeasure(0))[3]->GetTiedNext(), NotesOf(*s.MidiMeasure(1))[0]);

    ASSERT_TRUE(s.grid.doc.undo.Undo());
    EXPECT_EQ(Keys(*s.Measure(0, 0)), (std::vector<int>{64, 65, 67, 69}));
    EXPECT_EQ(Keys(*s.Measure(0, 1)), (std::vector<int>{69, 65, 67, 69}));
    EXPECT_EQ(Play(*s.MidiMeasure(0)), before0);
    EXPECT_EQ(Play(*s.MidiMeasure(1)), before1);
    EXPECT_EQ(NotesOf(*s.MidiMeasure(0))[3]->GetTiedNext(), NotesOf(*s.MidiMeasure(1))[0]);
    EXPECT_TRUE(ly::IsMidiSyncEnabled());

    ASSERT_TRUE(s.grid.doc.undo.Redo());
    EXPECT_EQ(Keys(*s.Measure(0, 1)), (std::vector<int>{71, 65, 67, 69}));
    EXPECT_EQ(Play(*s.MidiMeasure(1)),
              (std::vector<Played>{{71, 0, 120}, {65, 120, 120}, {67, 240, 120}, {69, 360, 120}}));
}

// Every event of a track, as status, written tick and first data byte.
std::vector<std::tuple<int, int, int>> Events(CMidiTrack& track) {
    std::vector<std::tuple<int, int, int>> out;
    for (CMidiMeasure* m = track.GetFirstMeasure(); m; m = m->GetNext())
        for (CMidiTrackEvent* e : m->GetEvents())
            out.emplace_back(e->GetStatusField(), e->GetWrittenTick(), e->GetMessage(1) >> 8 & 0x7F);
    return out;
}

// Written again without an edit, a track plays as before: the events that no chunk makes (the
// end of the track among them) stay.
TEST(NotationFromMidi, AnUneditedTrackKeepsItsEvents) {
    Bars s = TiedBars();
    const auto before = Events(*s.Track());
    ASSERT_FALSE(before.empty());
    UpdateScoreFromMidiPart(*s.midi.GetPart(0), s.Transaction());
    EXPECT_EQ(Events(*s.Track()), before);
    EXPECT_EQ(Keys(*s.Measure(0, 1)), (std::vector<int>{69, 65, 67, 69}));
}

// What the old note had stays with the new one: the staccato after a pitch change, and a
// velocity scaled on the MIDI side replaces the old head's.
TEST(NotationFromMidi, NewNotesKeepTheMarksAndTakeTheVelocityOfTheMidiNote) {
    Bars s({0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}, false);
    StemArticulations staccato;
    staccato.bytes[StemArticulations::kStaccato] = 1;
    staccato.bytes[StemArticulations::kStaccatoPercent] = 50;
    s.chords[1]->SetArticulations(staccato);
    s.MidiMeasure(0)->MarkChanged(true);
    s.midi.FlushAllUpdates(true);
    ASSERT_EQ(NotesOf(*s.MidiMeasure(0))[1]->GetDuration(), 60);

    s.EditMidi([&](CEditTransaction& t) {
        const std::vector<CMidiNote*> notes = NotesOf(*s.MidiMeasure(0));
        notes[1]->ChangeKey(t, 72);
        notes[2]->ChangeVelocity(t, 42);
    });
    // A note without a voice (as pasted on the MIDI side) is written in voice 0.
    CMidiNote* voiceless = NotesOf(*s.MidiMeasure(0))[3];
    s.chords[3]->GetNotes().front()->UnlinkMidiPeer();
    voiceless->SetVoice(-1);
    UpdateScoreFromMidiTrack(*s.Track(), s.Transaction());

    const std::vector<CStemChunk*> chords = Chords(*s.Measure(0, 0));
    ASSERT_EQ(chords.size(), 4u);
    EXPECT_EQ(chords[1]->GetNotes().front()->GetPitch(true), 72);
    EXPECT_EQ(chords[1]->GetArticulations(), staccato);
    EXPECT_EQ(chords[2]->GetNotes().front()->GetVelocity(), 42);
    EXPECT_EQ(chords[3]->GetNotes().front()->GetVelocity(), CNoteChunk::kDefaultVelocity);
    EXPECT_EQ(chords[3]->GetNotes().front()->GetPitch(true), 69);
    const std::vector<CMidiNote*> notes = NotesOf(*s.MidiMeasure(0));
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[1]->GetKey(), 72);
    EXPECT_EQ(notes[1]->GetDuration(), 60);  // the staccato still plays
    EXPECT_EQ(notes[2]->GetWrittenOnVelocity(), 42);
}

// The tied A4 shortened to one quarter: the tie and the A4 at the start of bar 1 are gone.
TEST(NotationFromMidi, ShorteningATiedNoteIntoItsFirstBarRemovesTheTieAndTheSecondNote) {
    Bars s = TiedBars();
    CMidiNote* head = NotesOf(*s.MidiMeasure(0))[3];
    std::vector<CMidiMeasure*> measures;
    CollectTiedMeasures(head, measures);
    s.EditMidi([&](CEditTransaction& t) { head->ChangeTiedDuration(t, 120); });
    s.Update(measures);

    const std::vector<CStemChunk*> first = Chords(*s.Measure(0, 0));
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[3]->GetNotes().front()->GetTiedToNote(), nullptr);
    EXPECT_EQ(Keys(*s.Measure(0, 1)), (std::vector<int>{65, 67, 69}));
    EXPECT_EQ(Play(*s.MidiMeasure(1)), (std::vector<Played>{{65, 120, 120}, {67, 240, 120}, {69, 360, 120}}));
    EXPECT_EQ(NotesOf(*s.MidiMeasure(0))[3]->GetTiedNext(), nullptr);
}

// Nothing to pair: a MIDI measure without its score measure, a track without a staff. Nothing
// changes, nothing is recorded, and the sync switch is on afterwards.
TEST(NotationFromMidi, MeasuresAndTracksWithoutNotationAreLeftAlone) {
    Bars s = TiedBars();
    const std::vector<CMeasureChunk*> chunks = s.Measure(0, 1)->GetChunks();
    const std::vector<Played> played = Play(*s.MidiMeasure(1));
    CMeasure* measure = s.Measure(0, 1);
    s.MidiMeasure(1)->UnlinkScorePeer();
    UpdateScoreFromMidiMeasures({s.MidiMeasure(1)}, s.Transaction());
    EXPECT_TRUE(ly::IsMidiSyncEnabled());
    EXPECT_EQ(s.Transaction().GetNesting(), 0);
    s.MidiMeasure(1)->SetPeer(measure);

    UpdateScoreFromMidiTrack(*s.midi.GetPart(0)->GetTrack(0), s.Transaction());
    UpdateScoreFromMidiMeasures({}, s.Transaction());
    EXPECT_FALSE(s.grid.doc.undo.CanUndo());
    EXPECT_EQ(s.Measure(0, 1)->GetChunks(), chunks);
    EXPECT_EQ(Play(*s.MidiMeasure(1)), played);
    EXPECT_TRUE(ly::IsMidiSyncEnabled());
}

}  // namespace notation_from_midi_test
