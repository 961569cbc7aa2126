/*
 * Checks that the undoable MIDI edits change what they should and that undo and redo restore it
 * exactly. Most tests build a small part in a new Document, insert events within one transaction
 * and then make the edit as a step of its own, so that a single Undo takes back the edit and
 * leaves the inserted events. Objects that an edit deletes are looked up again by id after undo,
 * while those that are only changed are followed by pointer. The last test runs operations
 * directly, outside any transaction, on a track that has been removed in the meantime.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midi_ops.h"
#include "midi/model/midinote.h"
#include "midi/model/sysexevents.h"
#include "midi_fixture.h"
#include "score/scoreobject.h"

using miditest::Document;

namespace {

// Stands for the score note head a linked note mirrors.
struct ScoreHead : CScoreObject {
    ScoreHead() : CScoreObject(0, 1) {}
};

// Runs one operation as an undoable step of its own.
void Apply(Document& doc, std::unique_ptr<COperation> op) {
    // Insertions made before are in an earlier undo group, so the next Undo reverts this operation
    // alone.
    doc.transaction.Begin(1);
    // The transaction takes over the operation, so the caller must not use it afterwards.
    doc.transaction.Add(std::move(op));
    doc.transaction.End();
}

TEST(MidiOps, EventsAreCreatedByStatusAndKind) {
    struct Case {
        std::int32_t status, kind;
        const std::type_info* type;  // null: nothing is created
    };
    // A channel event is made only from a status with channel 0: 0x90 gives a note, 0x93 gives
    // nothing. A note-off (0x80) has no event class either. For 0xFF the kind picks the class, and
    // a kind without one of its own, such as 10, becomes general meta data.
    const Case cases[] = {
        {0x90, 0, &typeid(CMidiNote)},
        {0xA0, 0, &typeid(CMidiKeyPressure)},
        {0xB0, 0, &typeid(CMidiControlEvent)},
        {0xC0, 0, &typeid(CMidiProgramChange)},
        {0xD0, 0, &typeid(CMidiChannelPressure)},
        {0xE0, 0, &typeid(CMidiPitchBend)},
        {0xF0, 0, &typeid(CMidiSysExEvent)},
        {0xF7, 2, &typeid(CMidiSysCommon)},
        {0xF7, 6, &typeid(CMidiSysCommon)},
        {0xFF, 0, &typeid(CMidiMetaNumber)},
        {0xFF, 32, &typeid(CMidiMetaNumber)},
        {0xFF, 33, &typeid(CMidiMetaNumber)},
        {0xFF, 1, &typeid(CMidiMetaText)},
        {0xFF, 6, &typeid(CMidiMetaText)},
        {0xFF, 7, &typeid(CMidiMetaText)},
        {0xFF, 8, &typeid(CMidiMetaText)},
        {0xFF, 9, &typeid(CMidiMetaText)},
        {0xFF, 2, &typeid(CMidiCopyrightText)},
        {0xFF, 3, &typeid(CMidiTrackNameText)},
        {0xFF, 4, &typeid(CMidiInstrumentNameText)},
        {0xFF, 5, &typeid(CMidiLyricText)},
        {0xFF, 47, &typeid(CMidiMetaEOT)},
        {0xFF, 81, &typeid(CMidiTempo)},
        {0xFF, 84, &typeid(CMidiMetaSMPTE)},
        {0xFF, 88, &typeid(CMidiTimeSignature)},
        {0xFF, 89, &typeid(CMidiMetaKeySignature)},
        {0xFF, 127, &typeid(CMidiMetaData)},
        {0xFF, 10, &typeid(CMidiMetaData)},
        {0x80, 0, nullptr},
        {0x93, 0, nullptr},
        {0xB5, 0, nullptr},
        {0xF8, 0, nullptr},
        {0x00, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status << " kind " << std::dec << c.kind);
        // The event is never put into a measure, so the test owns it and has to free it.
        std::unique_ptr<CMidiTrackEvent> e(CreateMidiEventByType(77, c.status, c.kind));
        if (!c.type) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(typeid(*e), *c.type);
        EXPECT_EQ(e->GetObjectId(), 77u);
        EXPECT_EQ(e->GetStatusField(), c.status);
        // Only meta and system common events keep the kind; for the others it plays no part in the
        // choice.
        if (c.status == 0xFF || c.status == 0xF7) {
            EXPECT_EQ(e->GetSubType(), c.kind);
        }
    }
}

// The key of a free note goes over its whole tie chain; a note with a score note head changes
// alone.
TEST(MidiOps, NoteKeyFollowsTheTiesOfAFreeNoteOnly) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "free");
        Document doc;
        // Declared after the document, so it is destroyed before it. The link to it must therefore
        // be taken back before the end of the pass.
        ScoreHead head;
        CMidiTrack* track = doc.MakePart(2, 3)->GetTrack(1);
        doc.transaction.Begin(1);
        // 400..1000 over bars of 480 ticks: three tied notes.
        CMidiNote* note =
            InsertNoteEvent(doc.transaction, track->GetFirstMeasure(), nullptr, 400, 600, 60, 90);
        doc.transaction.End();
        ASSERT_NE(note, nullptr);
        // The note is split at the bar lines into 400 to 480, 480 to 960 and 960 to 1000, so two
        // ties have to be there.
        ASSERT_NE(note->GetTiedNext(), nullptr);
        CMidiNote* third = note->GetTiedNext()->GetTiedNext();
        ASSERT_NE(third, nullptr);
        // Linked only after the insertion, so both passes start from the same tie chain.
        if (linked) note->SetPeer(&head);
        Apply(doc, std::make_unique<COpMidiNoteChg>(note, 64, 70));
        EXPECT_EQ(note->GetKey(), 64);
        EXPECT_EQ(note->GetOnVelocity(), 70);
        // With a score head the tied notes keep the old key 60; without one they follow to 64.
        EXPECT_EQ(note->GetTiedNext()->GetKey(), linked ? 60 : 64);
        EXPECT_EQ(third->GetKey(), linked ? 60 : 64);
        // Reverts the key change only; the three notes stay and can be read below.
        ASSERT_TRUE(doc.undo.Undo());
        EXPECT_EQ(note->GetKey(), 60);
        EXPECT_EQ(note->GetOnVelocity(), 90);
        EXPECT_EQ(third->GetKey(), 60);
        // Breaks the link while the head still exists.
        if (linked) note->UnlinkScorePeer();
    }
}

// A channel that no instrument has gets one; undo gives the event back exactly the instrument
// it had, also when another instrument comes first on that channel.
TEST(MidiOps, ChannelChangeAndUndoKeepTheFormerInstrument) {
    Document doc;
    auto* first = new CMidiInstrument(doc.midi.NextObjectId(), &doc.instruments);
    first->SetChannel(4);
    doc.instruments.Add(first);
    auto* second = new CMidiInstrument(doc.midi.NextObjectId(), &doc.instruments);
    second->SetChannel(4);
    doc.instruments.Add(second);
    // Makes sure that a lookup by channel finds the first instrument, not the one the event is
    // going to use.
    ASSERT_EQ(doc.instruments.FindByChannel(4), first);
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    doc.transaction.Begin(1);
    // The second instrument is given outright. If undo searched by channel instead of remembering
    // the instrument, it would come back with the first one.
    CMidiControlEvent* e = InsertControlEvent(doc.transaction, m, second, 30, 10, 64);
    doc.transaction.End();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->GetInstrument(), second);
    const int count = doc.instruments.GetCount();
    // Channel 11 must be free, or the operation would have no reason to make an instrument.
    EXPECT_EQ(doc.instruments.FindByChannel(11), nullptr);
    Apply(doc, std::make_unique<COpMidiEventChanChg>(e, 11));
    CMidiInstrument* made = e->GetInstrument();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetChannel(), 11);
    EXPECT_EQ(doc.instruments.GetCount(), count + 1);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(e->GetInstrument(), second);
    // Undo gives the event its former instrument but leaves the new one in the list, so the count
    // does not go back.
    EXPECT_EQ(doc.instruments.GetCount(), count + 1);
    ASSERT_TRUE(doc.undo.Redo());
    // Redo comes back to the very instrument made the first time.
    EXPECT_EQ(e->GetInstrument(), made);
}

// The value of controllers 0 to 31 keeps 14 bits, of the others 7; the number is set first, so
// the width follows the new controller.
TEST(MidiOps, ControllerValueWidthFollowsTheNewController) {
    struct Case {
        int fromController, toController;
        std::int32_t value, stored;
    };
    // 0x1FFF needs 13 bits: controller 1 keeps it whole, while 64 and 91 store 127. In the case
    // from 64 to 1, setting the value before the number would cut it to 7 bits.
    const Case cases[] = {
        {1, 64, 0x1FFF, 127},     {64, 1, 0x1FFF, 0x1FFF}, {1, 1, 0x1FFF, 0x1FFF},
        {10, 10, 0x1FFF, 0x1FFF}, {64, 91, 0x1FFF, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fromController << " -> " << c.toController);
        Document doc;
        CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
        doc.transaction.Begin(1);
        CMidiControlEvent* e = InsertControlEvent(doc.transaction, m, nullptr, 0, c.fromController, 100);
        doc.transaction.End();
        ASSERT_NE(e, nullptr);
        Apply(doc, std::make_unique<COpMidiControlChg>(e, c.toController, c.value));
        EXPECT_EQ(e->GetController(), c.toController);
        EXPECT_EQ(e->GetValue(), c.stored);
        ASSERT_TRUE(doc.undo.Undo());
        EXPECT_EQ(e->GetController(), c.fromController);
        // 100 fits in both widths, so it must come back unchanged whichever controller the event
        // had.
        EXPECT_EQ(e->GetValue(), 100);
    }
}

TEST(MidiOps, KeySignatureModeChangeAndUndo) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    doc.transaction.Begin(1);
    CMidiMetaKeySignature* key = InsertKeySignatureEvent(doc.transaction, m, 0, 2, 0);
    doc.transaction.End();
    ASSERT_NE(key, nullptr);
    // A key of -9 is out of range and is stored as -7, the seven flats that are the lowest a MIDI
    // key signature has. The mode changes in the same step.
    Apply(doc, std::make_unique<COpMidiKeySignatureChg>(key, MidiKeyValue{-9, 1}));
    EXPECT_EQ(key->GetMode(), 1);
    EXPECT_EQ(key->GetKey(), -7);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(key->GetMode(), 0);
    EXPECT_EQ(key->GetKey(), 2);
}

// Each event's place: its tick, its measure and its offset there.
struct Place {
    // The same pointer is read again after the change and after undo, so events have to be moved,
    // not made anew.
    CMidiTrackEvent* event;
    std::int32_t tick;
    CMidiMeasure* measure;
    std::int32_t offset;
};

// Takes a copy of the times and measures, as the events themselves are about to move.
std::vector<Place> Places(const std::vector<CMidiTrackEvent*>& events) {
    std::vector<Place> places;
    for (CMidiTrackEvent* e : events) places.push_back({e, e->GetTick(), e->GetMeasure(), e->GetOffset()});
    return places;
}

// The measure is compared too: a right tick in the wrong measure would be an error.
void ExpectPlaces(const std::vector<Place>& places) {
    for (const Place& p : places) {
        SCOPED_TRACE(testing::Message() << "event " << p.event->GetObjectId());
        EXPECT_EQ(p.event->GetTick(), p.tick);
        EXPECT_EQ(p.event->GetMeasure(), p.measure);
        EXPECT_EQ(p.event->GetOffset(), p.offset);
    }
}

// Undo of a change of the ticks per quarter brings back the value and every event's time, in
// both directions; redo makes the change again.
TEST(MidiOps, TicksPerQuarterChangeUndoesEveryTime) {
    struct Case {
        std::int32_t from, to;
    };
    // Going from 480 to 120 loses precision: an event at tick 7 would fall on 1.75. Scaling back
    // from a whole tick could only give a multiple of 4, so undo has to restore recorded times.
    for (const Case& c : {Case{120, 480}, Case{480, 120}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Document doc;
        // Set before the part is made, so that its bars already have the length that belongs to
        // this resolution.
        doc.midi.SetTicksPerQuarter(c.from);
        CMidiPart* part = doc.MakePart(2, 2);
        CMidiTrack* track = part->GetTrack(1);
        // A 4/4 bar, so 480 or 1920 ticks.
        const std::int32_t bar = 4 * c.from;
        doc.transaction.Begin(1);
        // The events sit near the bar lines, where rounding could push them into another measure.
        // The first note starts 3 ticks before the line and lasts 5, so it crosses into the next
        // bar as a tied note; the pitch bend is on the last tick.
        std::vector<CMidiTrackEvent*> events = {
            InsertControlEvent(doc.transaction, track->GetMeasureByIndex(0), nullptr, 7, 7, 100),
            InsertNoteEvent(doc.transaction, track->GetMeasureByIndex(0), nullptr, bar - 3, 5, 60, 90),
            InsertNoteEvent(doc.transaction, track->GetMeasureByIndex(1), nullptr, 1, 50, 62, 80),
            InsertPitchBendEvent(doc.transaction, track->GetMeasureByIndex(1), nullptr, bar - 1, 300),
            InsertTempoEvent(doc.transaction, track->GetMeasureByIndex(1), 5, 400000),
        };
        doc.transaction.End();
        for (CMidiTrackEvent* e : events) ASSERT_NE(e, nullptr);
        const std::vector<Place> before = Places(events);
        // Undo must not leave columns that the change added, nor lose any.
        const int columns = part->GetSystemCount();
        doc.midi.SetTicksPerQuarterUndoable(doc.transaction, c.to);
        EXPECT_EQ(doc.midi.GetTicksPerQuarter(), c.to);
        // The call opens and names its own undo group, which is why no Begin and End stand around
        // it.
        EXPECT_EQ(doc.undo.GetGroup(doc.undo.GetGroupCount() - 1)->GetNameId(), 44201);
        const std::vector<Place> after = Places(events);
        ASSERT_TRUE(doc.undo.Undo());
        EXPECT_EQ(doc.midi.GetTicksPerQuarter(), c.from);
        EXPECT_EQ(part->GetSystemCount(), columns);
        ExpectPlaces(before);
        // The places say nothing about lengths, so these are checked apart. For the note across
        // the bar line the parts on both sides, 3 and 2 ticks, add up to 5.
        EXPECT_EQ(dynamic_cast<CMidiNote*>(events[1])->GetTiedDuration(kModePerformed), 5);
        EXPECT_EQ(dynamic_cast<CMidiNote*>(events[2])->GetTiedDuration(kModePerformed), 50);
        ASSERT_TRUE(doc.undo.Redo());
        EXPECT_EQ(doc.midi.GetTicksPerQuarter(), c.to);
        // Redo must land on the same ticks as the first change.
        for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i]->GetTick(), after[i].tick);
    }
}

// Removing a free track records the deletion of its contents before the track itself; undo puts
// the named track back at its place first, then its measures and events with their values.
TEST(MidiOps, RemovedFreeTrackComesBackWithNameMeasuresAndEvents) {
    Document doc;
    CMidiPart* part = doc.MakePart(4, 2);
    // One of the middle tracks, so that a track put back at the end would be noticed.
    CMidiTrack* track = part->GetTrack(2);
    track->SetOwnName("Viola");
    const auto trackId = track->GetObjectId();
    doc.transaction.Begin(1);
    CMidiControlEvent* control =
        InsertControlEvent(doc.transaction, track->GetMeasureByIndex(1), nullptr, 33, 7, 100);
    CMidiNote* note = InsertNoteEvent(doc.transaction, track->GetMeasureByIndex(0), nullptr, 10, 40, 55, 66);
    doc.transaction.End();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(note, nullptr);
    // The deletion takes these objects away, so only their ids are kept for finding them after
    // undo.
    const std::int32_t controlId = control->GetObjectId(), noteId = note->GetObjectId();
    doc.transaction.Begin(44171);
    track->DeleteUndoable(doc.transaction);
    doc.transaction.End();
    ASSERT_EQ(part->GetTrackCount(), 3);
    const CMultiOperation* group = doc.undo.GetGroup(doc.undo.GetGroupCount() - 1);
    ASSERT_NE(group, nullptr);
    // The track deletion has to be the last member of the group. Undo goes backwards, so the track
    // is there again before its measures and events need it.
    EXPECT_NE(dynamic_cast<const COpMidiTrackDel*>(group->GetMembers().back().get()), nullptr);
    ASSERT_TRUE(doc.undo.Undo());
    ASSERT_EQ(part->GetTrackCount(), 4);
    // Asked for by index, which checks that the track is back at its old place; the id then shows
    // that it is the same one.
    CMidiTrack* back = part->GetTrack(2);
    EXPECT_EQ(back->GetObjectId(), trackId);
    EXPECT_EQ(back->GetOwnName(), "Viola");
    ASSERT_EQ(back->GetMeasureCount(), 2);
    auto* c = dynamic_cast<CMidiControlEvent*>(back->GetMeasureByIndex(1)->FindEventById(controlId));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetController(), 7);
    EXPECT_EQ(c->GetValue(), 100);
    EXPECT_EQ(c->GetOffset(), 33);
    auto* n = dynamic_cast<CMidiNote*>(back->GetMeasureByIndex(0)->FindEventById(noteId));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetKey(), 55);
    EXPECT_EQ(n->GetOnVelocity(), 66);
    // The note runs from 10 to 50 within one bar, so it has no ties and its length is just its
    // own.
    EXPECT_EQ(n->GetTiedDuration(kModePerformed), 40);
    ASSERT_TRUE(doc.undo.Redo());
    EXPECT_EQ(part->GetTrackCount(), 3);
}

TEST(MidiOps, DeletedInstrumentComesBackWithItsSettings) {
    Document doc;
    // The arguments are program 33, port 1, channel 6, no percussion and locked, as the checks
    // after undo show.
    CMidiInstrument* instrument = InsertInstrument(doc.transaction, &doc.midi, 33, 1, 6, false, true);
    ASSERT_NE(instrument, nullptr);
    // Transposition and name are set directly, without an undo record. They can only come back if
    // the deletion itself records them.
    instrument->SetTransposition(-12);
    instrument->SetName("Bass");
    const auto id = instrument->GetObjectId();
    DeleteInstrumentUndoable(doc.transaction, *instrument);
    ASSERT_EQ(doc.instruments.FindById(id), nullptr);
    // A single Undo is enough, as the deletion forms a step of its own without Begin and End here.
    ASSERT_TRUE(doc.undo.Undo());
    CMidiInstrument* back = doc.instruments.FindById(id);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetAssignedProgram(), 33);
    EXPECT_EQ(back->GetPort(), 1);
    EXPECT_EQ(back->GetChannel(), 6);
    EXPECT_TRUE(back->IsLocked());
    EXPECT_FALSE(back->GetPercussionFlag());
    EXPECT_EQ(back->GetTransposition(), -12);
    EXPECT_EQ(back->GetOwnName(), "Bass");
}

// An operation whose path no longer resolves reports failure and leaves the document as it is.
TEST(MidiOps, MissingPathLevelFailsAndChangesNothing) {
    using Make = std::function<std::unique_ptr<CMidiAtomOperation>(CMidiTrack*, CMidiControlEvent*)>;
    // Each case builds its operation while the track and the event still exist; it is run only
    // after the track is gone.
    struct Case {
        const char* name;
        Make make;
    };
    const Case cases[] = {
        {"controller",
         [](CMidiTrack*, CMidiControlEvent* e) { return std::make_unique<COpMidiControlChg>(e, 1, 5); }},
        {"channel",
         [](CMidiTrack*, CMidiControlEvent* e) { return std::make_unique<COpMidiEventChanChg>(e, 12); }},
        {"instrument",
         [](CMidiTrack*, CMidiControlEvent* e) {
             return std::make_unique<COpMidiEventInstrChg>(e, nullptr);
         }},
        {"event delete",
         [](CMidiTrack*, CMidiControlEvent* e) { return std::make_unique<COpMidiEventDel>(e); }},
        {"event insert",
         [](CMidiTrack* t, CMidiControlEvent*) {
             // 999 is the id for the event to be made. It would be a control event, as the status
             // is 0xB0.
             return std::make_unique<COpMidiEventIns>(t->GetFirstMeasure(), 999, 0, 0xB0, 0);
         }},
        {"measure insert",
         [](CMidiTrack* t, CMidiControlEvent*) {
             return std::make_unique<COpMidiMeasureIns>(t, t->GetFirstMeasure()->GetSystem(), 998);
         }},
        {"measure delete",
         [](CMidiTrack* t, CMidiControlEvent*) {
             return std::make_unique<COpMidiMeasureDel>(t->GetFirstMeasure());
         }},
        {"track delete",
         [](CMidiTrack* t, CMidiControlEvent*) { return std::make_unique<COpMidiTrackDel>(t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        CMidiPart* part = doc.MakePart(3, 2);
        CMidiTrack* gone = part->GetTrack(1);
        CMidiTrack* other = part->GetTrack(2);
        doc.transaction.Begin(1);
        CMidiControlEvent* e =
            InsertControlEvent(doc.transaction, gone->GetFirstMeasure(), nullptr, 0, 7, 100);
        doc.transaction.End();
        ASSERT_NE(e, nullptr);
        // Must come before the removal: the operation takes its path from the live objects and has
        // to find them again later on its own.
        std::unique_ptr<CMidiAtomOperation> op = c.make(gone, e);
        // Outside a transaction nothing else gives the operation its document, so it is set by
        // hand.
        op->SetMidi(&doc.midi);
        // From here on neither the track nor the event may be used; the former track 2 now has
        // index 1.
        part->RemoveTrack(gone, true);
        const int tracks = part->GetTrackCount(), columns = part->GetSystemCount();
        const int instruments = doc.instruments.GetCount();
        // Run directly, to see the return value.
        EXPECT_FALSE(op->Execute());
        EXPECT_EQ(part->GetTrackCount(), tracks);
        EXPECT_EQ(part->GetSystemCount(), columns);
        // Guards above all the channel case: that operation makes an instrument for a channel
        // without one, and must not do so when its event cannot be found.
        EXPECT_EQ(doc.instruments.GetCount(), instruments);
        // An operation that went by position would hit this track, which has moved into the place
        // of the removed one. It must keep both measures and get no event.
        EXPECT_EQ(other->GetMeasureCount(), 2);
        EXPECT_EQ(other->GetFirstMeasure()->GetEventCount(), 0);
    }
    // Without any document there is nothing to change, so this has to fail too instead of using
    // the null pointer.
    COpMidiDivisionChg division(nullptr, 240);
    EXPECT_FALSE(division.Execute());
}

}  // namespace
