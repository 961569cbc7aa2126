/*
 * Checks how a MIDI track keeps notes, controllers, program changes and the end of track in step
 * with the measures that hold them. Fixture tests start from a part with two tracks and four
 * columns of 480 ticks and work mostly on track 1. Events enter a measure by their offset, and the
 * track is then asked for them by absolute tick, which is the column's start plus that offset.
 * Edits that go through the transaction stand between Begin and End, and one test plays them back
 * through the undo store. Later tests also follow instrument use counts, tie chains and
 * references.
 */
#include <gtest/gtest.h>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midinote.h"
#include "midi/model/notegroup.h"
#include "midi_fixture.h"

using miditest::Controller;
using miditest::Document;

namespace {

// A stand-in for the staff that a linked track mirrors.
struct Staff : CScoreObject {
    Staff() : CScoreObject(0, 1) {}
};

// A concrete note group whose Render adds nothing, so that a test alone decides which notes belong
// to it.
struct Group : CMidiNoteGroup {
    Group() : CMidiNoteGroup(0) {}
    void Render(CMidiMeasure&) override {}
};

// Columns start at 0, 480, 960 and 1440. Track 0 takes the conductor's part in the tests, and
// track 1 is the one under test. The fixture never deletes the two pointers itself.
struct Tracks : ::testing::Test {
    Document doc;
    CMidiPart* part = nullptr;
    CMidiTrack* track = nullptr;
    void SetUp() override {
        part = doc.MakePart(2, 4);
        track = part->GetTrack(1);
    }
    // Looks the measure up anew at each call. After a removal with shifting or a rescale the same
    // index can mean another measure, so tests that follow one measure keep its pointer first.
    CMidiMeasure* Measure(int i) { return track->GetMeasureByIndex(i); }
};

// A track outside any part has no number, and without notes no key range. Both read -1, which is
// no valid MIDI key.
TEST(MidiTrack, NewTrack) {
    CMidiTrack track(5, nullptr, false);
    EXPECT_EQ(track.GetTrackNumber(), -1);
    EXPECT_EQ(track.GetLowestKey(), -1);
    EXPECT_EQ(track.GetHighestKey(), -1);
    EXPECT_TRUE(track.IsEditable());
    EXPECT_EQ(track.GetEndOfTrack(), nullptr);
}

// With a single part the short form is enough. A second part makes the name carry the part number
// too, with both numbers padded to two places, unless the argument asks for the short form.
TEST_F(Tracks, DisplayNames) {
    CMidiTrack* flute =
        part->AppendTrack(new CMidiTrack(doc.midi.NextObjectId(), part, false)) ? part->GetTrack(2) : nullptr;
    flute->SetOwnName("Flute");
    EXPECT_EQ(flute->GetDisplayName(false), "2: Flute");
    doc.MakePart(1, 0);
    EXPECT_EQ(flute->GetDisplayName(false), "Part  1, Track  2: Flute");
    EXPECT_EQ(flute->GetDisplayName(true), "2: Flute");
    EXPECT_EQ(part->GetTrack(0)->GetDisplayName(false), "Part  1, Track  0");
}

// The note stands in measure 2, yet the program change made for its instrument goes to the very
// start of the track. It appears because a staff is linked to the track; the next test leaves the
// link out.
TEST_F(Tracks, AutomaticProgramChangeComesAndGoesWithTheInstrument) {
    Staff staff;
    staff.SetPeer(track);
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(4);
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 100, 50);
    Measure(2)->AddEvent(note);
    note->SetInstrument(instrument);
    auto* pc = dynamic_cast<CMidiProgramChange*>(track->FindNextOfKind(nullptr, kStatusProgramChange, 0));
    ASSERT_NE(pc, nullptr);
    EXPECT_EQ(pc->GetMeasure(), Measure(0));
    EXPECT_EQ(pc->GetOffset(), 0);
    EXPECT_TRUE(pc->HasInstrumentProgramFlag());
    EXPECT_EQ(pc->GetInstrument(), instrument);
    // The note and the automatic program change each count as a user, so the total is 2 while the
    // count of notes alone is 1.
    EXPECT_EQ(track->GetInstrumentUseCount(instrument), 2);
    EXPECT_EQ(track->GetNoteInstrumentUseCount(instrument), 1);
    EXPECT_EQ(instrument->GetUseCount(), 2u);
    // With its last note gone the instrument loses the program change as well, so the count falls
    // from 2 to 0 and not to 1.
    note->DetachFromMeasure(Measure(2), true);
    EXPECT_EQ(track->FindNextOfKind(nullptr, kStatusProgramChange, 0), nullptr);
    EXPECT_EQ(track->GetInstrumentUseCount(instrument), 0);
    EXPECT_EQ(instrument->GetUseCount(), 0u);
    // The staff is a local and goes before the fixture's document does, so the link is cut while
    // both ends still exist.
    staff.UnlinkMidiPeer();
}

TEST_F(Tracks, FreeTracksKeepNoAutomaticProgramChange) {
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 0, 50);
    Measure(0)->AddEvent(note);
    note->SetInstrument(instrument);
    EXPECT_EQ(track->FindNextOfKind(nullptr, kStatusProgramChange, 0), nullptr);
    EXPECT_EQ(track->GetInstrumentUseCount(instrument), 1);
}

// The controller sits at 480 + 20 = tick 500. The search backwards is strict and crosses measures,
// so 2000 still finds it; the other lookup wants the exact tick, so 501 finds nothing.
TEST_F(Tracks, EventBeforeExcludesTheTickControlAtIncludesIt) {
    Measure(1)->AddEvent(Controller(1, 7, 0, 20));
    EXPECT_EQ(track->FindEventBefore(500, kStatusController, 7), nullptr);
    EXPECT_EQ(track->FindEventBefore(501, kStatusController, 7)->GetObjectId(), 1);
    EXPECT_EQ(track->FindEventBefore(2000, kStatusController, 7)->GetObjectId(), 1);
    EXPECT_EQ(track->FindControlEventAt(500, kStatusController, 7)->GetObjectId(), 1);
    EXPECT_EQ(track->FindControlEventAt(501, kStatusController, 7), nullptr);
}

TEST_F(Tracks, LengtheningAcrossBarsMakesTiedContinuations) {
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 479, 1);
    Measure(0)->AddEvent(note);
    // The note starts one tick before the bar line, so 961 ticks split into 1 + 480 + 480 over
    // three measures.
    ASSERT_TRUE(track->SetNoteDuration(note, 1 + 960));
    EXPECT_EQ(note->GetDuration(), 1);
    CMidiNote* second = note->GetTiedNext();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetMeasure(), Measure(1));
    EXPECT_EQ(second->GetOffset(), 0);
    EXPECT_EQ(second->GetDuration(), 480);
    CMidiNote* third = second->GetTiedNext();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetMeasure(), Measure(2));
    EXPECT_EQ(third->GetDuration(), 480);
    EXPECT_EQ(third->GetTiedNext(), nullptr);
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 961);
    // Only the tail owns the note-off, at its end, in its own measure.
    EXPECT_EQ(note->GetEnd(), nullptr);
    EXPECT_EQ(second->GetEnd(), nullptr);
    ASSERT_NE(third->GetEnd(), nullptr);
    EXPECT_EQ(third->GetEnd()->GetMeasure(), Measure(2));
    // The end falls on a bar line. The note-off stays at offset 480 of the tail's measure and does
    // not go to offset 0 of the next one.
    EXPECT_EQ(third->GetEnd()->GetOffset(), 480);
    const std::int32_t offId = third->GetEnd()->GetObjectId();
    // Shortening again destroys the surplus continuations; the note-off moves with the end.
    ASSERT_TRUE(track->SetNoteDuration(note, 100));
    // Of the 100 ticks, 1 lies in the first measure and 99 in the second, so the third note has
    // nothing left to hold.
    EXPECT_EQ(note->GetTiedNext()->GetDuration(), 99);
    EXPECT_EQ(note->GetTiedNext()->GetTiedNext(), nullptr);
    EXPECT_EQ(Measure(2)->GetEventCount(), 0);
    ASSERT_NE(note->GetTiedNext()->GetEnd(), nullptr);
    // The same id shows that the note-off was moved to the new tail and not made afresh.
    EXPECT_EQ(note->GetTiedNext()->GetEnd()->GetObjectId(), offId);
    EXPECT_EQ(note->GetTiedNext()->GetEnd()->GetOffset(), 99);
    ASSERT_TRUE(track->SetNoteDuration(note, 1));
    EXPECT_EQ(note->GetTiedNext(), nullptr);
    EXPECT_EQ(Measure(1)->GetEventCount(), 0);
    ASSERT_NE(note->GetEnd(), nullptr);
    EXPECT_EQ(note->GetEnd()->GetOffset(), 480);
}

// From offset 360 only 120 ticks fit into the last column. The other 480 need a fifth column,
// which the track has the part append.
TEST_F(Tracks, LengtheningPastTheLastColumnAppendsColumns) {
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 360, 10);
    Measure(3)->AddEvent(note);
    ASSERT_TRUE(track->SetNoteDuration(note, 600));
    EXPECT_EQ(part->GetSystemCount(), 5);
    EXPECT_EQ(note->GetTieTail()->GetMeasure(), track->GetMeasureByIndex(4));
    EXPECT_EQ(note->GetTieTail()->GetDuration(), 480);
}

TEST_F(Tracks, RemoveMeasureShiftingLeft) {
    Measure(2)->AddEvent(Controller(1, 7, 0, 5));
    Measure(3)->AddEvent(Controller(2, 7, 0, 6));
    CMidiMeasure* third = Measure(2);
    CMidiMeasure* fourth = Measure(3);
    // The shift moves the later measures one column to the left as whole objects, so the pointers
    // taken above stay valid. The last column is left without a measure for this track.
    ASSERT_TRUE(track->RemoveMeasure(Measure(1), true, true));
    EXPECT_EQ(track->GetMeasureCount(), 3);
    EXPECT_EQ(part->GetSystemAt(1)->GetMeasureAtIndex(1), third);
    EXPECT_EQ(part->GetSystemAt(2)->GetMeasureAtIndex(1), fourth);
    EXPECT_EQ(part->GetSystemAt(3)->GetMeasureAtIndex(1), nullptr);
    // The moved measures sit in their new columns: their events sound one bar earlier.
    EXPECT_EQ(third->GetSystem(), part->GetSystemAt(1));
    // The fourth measure's controller stood at 1440 + 6 and now answers at 966, which shows that
    // ticks follow the column a measure sits in.
    EXPECT_EQ(track->FindEventBefore(10000, kStatusController, 7)->GetTick(), 960 + 6);
    // A measure of another track is refused.
    EXPECT_FALSE(track->RemoveMeasure(part->GetTrack(0)->GetFirstMeasure(), false, true));
}

// After the rescale column 1 starts at tick 960, where column 2 started before. The event
// therefore changes its measure, while its tick 1060 and offset 100 stay as they were.
TEST_F(Tracks, RescaleKeepsAbsoluteTicks) {
    CMidiControlEvent* e = Controller(1, 7, 0, 100);
    Measure(2)->AddEvent(e);
    EXPECT_EQ(e->GetTick(), 1060);
    doc.midi.RescaleTicksPerQuarter(240);
    EXPECT_EQ(e->GetTick(), 1060);
    EXPECT_EQ(e->GetMeasure(), track->GetMeasureByIndex(1));
    EXPECT_EQ(e->GetOffset(), 100);
}

TEST_F(Tracks, EndOfTrackMayStandAtAColumnEnd) {
    // Tick 960 is both the end of column 1 and the start of column 2. The end of track takes the
    // earlier place, at offset 480.
    track->PlaceEndOfTrack(960);
    CMidiMetaEOT* eot = track->GetEndOfTrack();
    ASSERT_NE(eot, nullptr);
    EXPECT_EQ(eot->GetMeasure(), Measure(1));
    EXPECT_EQ(eot->GetOffset(), 480);
    EXPECT_TRUE(track->MoveEventTo(eot, 1440, true));
    EXPECT_EQ(eot->GetMeasure(), Measure(2));
    EXPECT_EQ(eot->GetOffset(), 480);
}

TEST_F(Tracks, EndOfTrackFollowsTheLastEventBack) {
    CMidiControlEvent* late = Controller(1, 7, 0, 300);
    Measure(3)->AddEvent(late);
    doc.transaction.Begin(1);
    track->UpdateEndOfTrack(doc.transaction, false);
    doc.transaction.End();
    ASSERT_NE(track->GetEndOfTrack(), nullptr);
    // The last event stands at 1440 + 300 = 1740, and the end of track is put on the same tick.
    EXPECT_EQ(track->GetEndOfTrack()->GetTick(), 1740);
    doc.transaction.Begin(1);
    late->Delete(doc.transaction);
    // This must follow the deletion, or the controller would still hold the end at 1740. The end
    // of track does not count itself as an event to follow.
    track->UpdateEndOfTrack(doc.transaction, false);
    doc.transaction.End();
    // Without events the end of track returns to the start.
    EXPECT_EQ(track->GetEndOfTrack()->GetTick(), 0);
}

TEST_F(Tracks, MoveWithoutATargetMeasureLeavesTheEventInPlace) {
    CMidiTrack* sparse = new CMidiTrack(doc.midi.NextObjectId(), part, false);
    part->AppendTrack(sparse);
    // The part has four columns, but this track gets a measure in the first one only. Tick 1000
    // falls in column 2, where there is nothing to receive the event.
    sparse->AppendMeasure(new CMidiMeasure(doc.midi.NextObjectId()), part->GetFirstSystem());
    CMidiControlEvent* e = Controller(1, 7, 0, 10);
    sparse->GetFirstMeasure()->AddEvent(e);
    EXPECT_FALSE(sparse->MoveEventTo(e, 1000, false));
    EXPECT_EQ(e->GetMeasure(), sparse->GetFirstMeasure());
    EXPECT_EQ(e->GetTick(), 10);
    EXPECT_TRUE(sparse->MoveEventTo(e, 30, false));
    EXPECT_EQ(e->GetTick(), 30);
}

// Three cases in one pass: 125 + 5 stops at the top key 127, a note that belongs to a group keeps
// its key, and a tie chain moves as one.
TEST_F(Tracks, TransposeLeavesGeneratedAndContinuationNotesAlone) {
    Group group;
    auto* high = new CMidiNote(doc.midi.NextObjectId(), 125, 90, 0, 10);
    auto* made = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 20, 10);
    made->SetGroup(&group);
    auto* tied = new CMidiNote(doc.midi.NextObjectId(), 40, 90, 470, 10);
    Measure(0)->AddEvent(high);
    Measure(0)->AddEvent(made);
    Measure(0)->AddEvent(tied);
    // Offset 470 leaves room for 10 ticks, so a continuation of 90 appears in measure 1. Its key
    // must end at 45; moved once with its head and once by itself it would reach 50.
    track->SetNoteDuration(tied, 100);
    doc.transaction.Begin(1);
    track->Transpose(doc.transaction, 5, false);
    doc.transaction.End();
    EXPECT_EQ(high->GetKey(), 127);
    EXPECT_EQ(made->GetKey(), 60);
    EXPECT_EQ(tied->GetKey(), 45);
    EXPECT_EQ(tied->GetTiedNext()->GetKey(), 45);
    // The group is a local and goes at the end of this test, while the note lives on in the
    // document, so the note drops its link first.
    made->ForgetGroup();
}

TEST_F(Tracks, ConductorTrackTakesNoStyle) {
    auto* style = new Group;
    style->AddRef();
    part->GetTrack(0)->SetStyle(style);
    EXPECT_EQ(part->GetTrack(0)->GetStyle(), nullptr);
    track->SetStyle(style);
    EXPECT_EQ(track->GetStyle(), style);
    // One reference is the test's own and the other the track's. The conductor track, which
    // refused the style, holds none.
    EXPECT_EQ(style->GetReferenceCount(), 2);
    track->SetStyle(nullptr);
    style->Release();
}

// The lowest and the highest key come from different measures, so the update has to go through the
// whole track.
TEST_F(Tracks, KeyRange) {
    Measure(1)->AddEvent(new CMidiNote(1, 50, 90, 0, 10));
    Measure(1)->AddEvent(new CMidiNote(2, 70, 90, 20, 10));
    Measure(3)->AddEvent(new CMidiNote(3, 40, 90, 20, 10));
    track->UpdateKeyRange();
    EXPECT_EQ(track->GetLowestKey(), 40);
    EXPECT_EQ(track->GetHighestKey(), 70);
}

TEST_F(Tracks, UndoableTrackAndMeasures) {
    doc.transaction.Begin(1);
    CMidiTrack* added = AddMidiTrack(doc.transaction, part, 1, "Horn");
    doc.transaction.End();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetTrackNumber(), 1);
    EXPECT_EQ(added->GetOwnName(), "Horn");
    // The new track gets a measure in each of the part's four columns.
    EXPECT_EQ(added->GetMeasureCount(), 4);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(part->GetTrackCount(), 2);
    ASSERT_TRUE(doc.undo.Redo());
    ASSERT_EQ(part->GetTrackCount(), 3);
    // Looked up again by index, since the pointer from before the undo is not relied on after the
    // redo.
    CMidiTrack* again = part->GetTrack(1);
    EXPECT_EQ(again->GetOwnName(), "Horn");
    EXPECT_EQ(again->GetMeasureCount(), 4);
    doc.transaction.Begin(1);
    again->DeleteUndoable(doc.transaction);
    doc.transaction.End();
    EXPECT_EQ(part->GetTrackCount(), 2);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(part->GetTrackCount(), 3);
    EXPECT_EQ(part->GetTrack(1)->GetMeasureCount(), 4);
}

}  // namespace

// A track that goes takes every event with it at once: tie chains, note-offs and the end of
// track go without a trace (the sanitizers see no leak or stale use), and the instruments lose
// those users.
TEST_F(Tracks, ADestroyedTrackTakesItsEventsAndReleasesTheirInstruments) {
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(2);
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 400, 0);
    Measure(0)->AddEvent(note);
    note->SetInstrument(instrument);
    // From offset 400 the 960 ticks split into 80 + 480 + 400, which gives a chain of three notes.
    ASSERT_TRUE(track->SetNoteDuration(note, 2 * Measure(0)->GetLength()));
    ASSERT_NE(note->GetTiedNext(), nullptr);
    ASSERT_NE(note->GetTiedNext()->GetTiedNext(), nullptr);
    auto* control = Controller(doc.midi.NextObjectId(), 7, 100, 10);
    Measure(1)->AddEvent(control);
    control->SetInstrument(instrument);
    track->PlaceEndOfTrack(3 * Measure(0)->GetLength());
    ASSERT_NE(track->GetEndOfTrack(), nullptr);
    // Three tied notes and the controller make four users. No staff is linked here, so no
    // automatic program change adds a fifth.
    EXPECT_EQ(instrument->GetUseCount(), 4u);
    // The track pointer is dead after this call. The instrument belongs to the document, so its
    // count can still be read.
    part->RemoveTrack(track, true);
    EXPECT_EQ(part->GetTrackCount(), 1);
    EXPECT_EQ(instrument->GetUseCount(), 0u);
}
