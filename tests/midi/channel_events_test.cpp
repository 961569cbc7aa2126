/*
 * Checks how MIDI channel events and notes turn into bytes and back, how out-of-range values are
 * limited, and how edits behave under undo and redo. The byte checks go through two helpers, Read
 * and Written, which pass an event's data through a file buffer. The editing checks build a
 * Document, make each change between Begin and End of its transaction, and then step through its
 * undo list, looking events up again by id where they were deleted. Events, groups and score
 * objects that live on the stack are unlinked from whatever they were attached to before they go
 * out of scope.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/midifilebuffer.h"
#include "midi/model/midinote.h"
#include "midi/model/notegroup.h"
#include "midi_fixture.h"

using miditest::Document;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each call starts with an empty buffer, so the result holds the bytes of this event alone. A
// failed write is reported but does not stop the test; the caller then compares whatever was
// written.
Bytes Written(const CMidiTrackEvent& e, int mode = kModePerformed) {
    CMidiFileBuffer buffer;
    EXPECT_TRUE(e.WriteToBuffer(buffer, mode));
    return buffer.GetBytes();
}

// Reads an event's data bytes after its status byte.
template <class Event>
bool Read(Event& e, Bytes bytes) {
    // BYTES is taken by value, so its storage outlives the read. An empty list gives a buffer of
    // size 0, which is how a truncated event is simulated.
    CMidiFileBuffer buffer(static_cast<std::int32_t>(bytes.size()), bytes.data());
    return e.ReadData(buffer);
}

// A group whose Render does nothing, so a test can mark a note as belonging to a group without any
// notes being generated.
struct Group : CMidiNoteGroup {
    Group() : CMidiNoteGroup(0) {}
    void Render(CMidiMeasure&) override {}
};

TEST(ChannelEvents, FourteenBitVolume) {
    Document doc;
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(3);
    CMidiControlEvent e(1);
    e.SetData1(7);
    // 0x1FFF is 8191, which splits into 63 in the upper 7 bits and 127 in the lower 7. The message
    // carries the upper half in bits 16 to 22, and columns 5 and 6 show the two halves separately.
    e.SetValue(0x1FFF);
    e.SetInstrument(instrument);
    EXPECT_EQ((e.GetMessage(1) >> 16) & 0x7F, 0x3Fu);
    EXPECT_EQ(e.GetValue7(), 63);
    EXPECT_EQ(e.GetValue() & 0x7F, 127);
    EXPECT_EQ(e.GetColumnCount(), 7);
    EXPECT_EQ(e.GetColumnText(5, 0), "63");
    EXPECT_EQ(e.GetColumnText(6, 0), "127");
    // The low 7 bits go out as controller 39 right after controller 7.
    EXPECT_EQ(Written(e), (Bytes{0xB3, 0x07, 0x3F, 0x00, 0xB3, 0x27, 0x7F}));
    // 0x1F80 is 63 << 7 with an empty lower half, so the second message is left out.
    e.SetValue(0x1F80);
    EXPECT_EQ(Written(e), (Bytes{0xB3, 0x07, 0x3F}));
    // An argument of -1 asks for the closing message, which a note answers with its note-off. A
    // controller has none and returns 0.
    EXPECT_EQ(e.GetMessage(-1), 0u);
    // The event is a local and the instrument belongs to the document, so the link is cut while
    // both still exist.
    e.SetInstrument(nullptr);
}

TEST(ChannelEvents, SevenBitControllers) {
    CMidiControlEvent e(1);
    ASSERT_TRUE(Read(e, {64, 0x7F}));
    EXPECT_EQ(e.GetController(), 64);
    EXPECT_EQ(e.GetValue(), 127);
    // Six columns and not seven: a controller without a fine half has no column for it.
    EXPECT_EQ(e.GetColumnCount(), 6);
    // Values out of range are limited, never wrapped: 200 is not 72.
    for (const auto& [value, kept] : {std::pair{0x1FFF, 0x7F}, {200, 127}, {128, 127}, {-5, 0}, {64, 64}}) {
        e.SetValue(value);
        EXPECT_EQ(e.GetValue(), kept) << value;
    }
    CMidiControlEvent volume(2);
    ASSERT_TRUE(Read(volume, {7, 100}));
    // A byte read for controller 7 becomes the upper half of a 14-bit value, so 100 turns into
    // 12800.
    EXPECT_EQ(volume.GetValue(), 100 << 7);
    // Unlike SetValue, SetLsb masks: 0x85 keeps its low 7 bits, which is 5, and the upper half
    // stays 100.
    volume.SetLsb(0x85);
    EXPECT_EQ(volume.GetValue(), (100 << 7) | 5);
    // Setting the upper half clears the lower one: the result is 64 << 7, or 8192, without the 5
    // from before.
    volume.SetMsb(64);
    EXPECT_EQ(volume.GetValue(), 8192);
    // 0x5000 is 20480, above the 14-bit maximum, so it is limited to 0x3FFF.
    volume.SetValue(0x5000);
    EXPECT_EQ(volume.GetValue(), 0x3FFF);
    // A controller needs two data bytes, so the read fails when the buffer ends after the first.
    EXPECT_FALSE(Read(volume, {7}));
}

TEST(ChannelEvents, PitchBendAtTheExtremes) {
    CMidiPitchBend e(1);
    // The low 7 bits come first in the file and the centre is 8192. The bytes 0x00, 0x40 make 0x40
    // << 7 = 8192, which is a bend of 0.
    ASSERT_TRUE(Read(e, {0x00, 0x40}));
    EXPECT_EQ(e.GetBend(), 0);
    e.SetData1(-8192);
    // -8192 is sent as 0, so both data bytes are empty and the status remains alone. At the other
    // end 8191 + 8192 is 16383, which fills both bytes with 0x7F.
    EXPECT_EQ(e.GetMessage(1), 0xE0u);
    e.SetData1(8191);
    EXPECT_EQ(e.GetMessage(1), 0xE0u | 0x7Fu << 8 | 0x7Fu << 16);
    EXPECT_EQ(Written(e), (Bytes{0xE0, 0x7F, 0x7F}));
    ASSERT_TRUE(Read(e, {0x7F, 0x7F}));
    EXPECT_EQ(e.GetBend(), 8191);
    ASSERT_TRUE(Read(e, {0x00, 0x00}));
    EXPECT_EQ(e.GetBend(), -8192);
}

TEST(ChannelEvents, KeyPressureWithTranspositionIsClamped) {
    Document doc;
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(1);
    instrument->SetTransposition(2);
    CMidiKeyPressure e(1);
    // For key pressure, data 2 is the key and data 1 the pressure, the reverse of their order in
    // the file.
    e.SetData2(127);
    e.SetData1(40);
    e.SetInstrument(instrument);
    // The transposition is added while writing: 127 + 2 would be 129, which is no valid data byte,
    // so the key stays at 127.
    EXPECT_EQ(Written(e), (Bytes{0xA1, 127, 40}));
    e.SetData2(300);
    EXPECT_EQ(e.GetKey(), 127);
    e.SetInstrument(nullptr);
}

TEST(ChannelEvents, ChannelPressureAndProgramChangeBytes) {
    CMidiChannelPressure pressure(1);
    // Channel pressure and program change carry a single data byte, so two bytes make the whole
    // message.
    ASSERT_TRUE(Read(pressure, {0x55}));
    EXPECT_EQ(Written(pressure), (Bytes{0xD0, 0x55}));
    CMidiProgramChange program(2);
    EXPECT_FALSE(Read(program, {}));
    ASSERT_TRUE(Read(program, {41}));
    EXPECT_EQ(program.GetValue(), 41);
    EXPECT_EQ(Written(program), (Bytes{0xC0, 41}));
}

TEST(ChannelEvents, ControllerNamesAreClamped) {
    // A number outside the controller range takes the name at the nearer end: -5 reads as 0, and
    // 300 reads as the last controller.
    EXPECT_EQ(FormatControllerName(-5), FormatControllerName(0));
    EXPECT_EQ(FormatControllerName(0), "@ Bank");
    EXPECT_EQ(FormatControllerName(300), "~ Poly Mode On");
    EXPECT_EQ(FormatControllerName(101), "@ Pegistered MSB");
}

TEST(ChannelEvents, InstrumentProgramFlag) {
    Document doc;
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    instrument->SetProgramOverride(12);
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    auto* pc = new CMidiProgramChange(doc.midi.NextObjectId());
    m->AddEvent(pc);
    pc->SetInstrument(instrument);
    // The event gets a program that differs from the instrument's 12, so the checks below can tell
    // which of the two GetValue returns.
    pc->SetData1(5);
    EXPECT_EQ(pc->GetValue(), 5);
    // With the flag set, GetValue answers from the instrument and the event's own 5 is passed
    // over.
    pc->SetInstrumentProgramFlag(true);
    EXPECT_EQ(pc->GetValue(), 12);
    // The change goes to the instrument, not to the event.
    doc.transaction.Begin(1);
    pc->ChangeProgram(doc.transaction, 30);
    doc.transaction.End();
    EXPECT_EQ(instrument->GetProgramOverride(), 30);
    EXPECT_EQ(pc->GetValue(), 30);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(instrument->GetProgramOverride(), 12);
}

// An instrument whose program follows its staff or template (override 255) keeps following it
// through a flagged program change's insertion, change, deletion and their undos.
TEST(ChannelEvents, AnInstrumentFollowingItsStaffKeepsFollowingIt) {
    Document doc;
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    instrument->SetProgramOverride(CMidiInstrument::kNoProgram);
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    doc.transaction.Begin(1);
    CMidiProgramChange* pc = InsertProgramChangeEvent(doc.transaction, m, instrument, 0, true);
    doc.transaction.End();
    ASSERT_NE(pc, nullptr);
    // Inserting a flagged change must not write a concrete program into the instrument, because
    // that would stop it from following its staff.
    EXPECT_EQ(instrument->GetProgramOverride(), CMidiInstrument::kNoProgram) << "inserted";
    doc.transaction.Begin(1);
    pc->ChangeProgram(doc.transaction, 30);
    doc.transaction.End();
    EXPECT_EQ(instrument->GetProgramOverride(), 30);
    ASSERT_TRUE(doc.undo.Undo());
    // Undo has to bring back the "no program" marker itself and not the number it stood for at the
    // time.
    EXPECT_EQ(instrument->GetProgramOverride(), CMidiInstrument::kNoProgram) << "change undone";
    doc.transaction.Begin(1);
    pc->Delete(doc.transaction);
    doc.transaction.End();
    EXPECT_EQ(instrument->GetProgramOverride(), CMidiInstrument::kNoProgram) << "deleted";
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(instrument->GetProgramOverride(), CMidiInstrument::kNoProgram) << "deletion undone";
    // Undoing the deletion also returns the event to the measure, not just the instrument's
    // setting.
    ASSERT_NE(m->FindNextOfKind(nullptr, kStatusProgramChange, 0), nullptr);
}

TEST(ChannelEvents, InstrumentProgramChangeOfALinkedTrackIsNotDeleted) {
    Document doc;
    CMidiTrack* track = doc.MakePart(2, 1)->GetTrack(1);
    CScoreObject staff(0, 1);
    // A track counts as linked once it has a score object as its peer. The link has to exist
    // before the note is added.
    staff.SetPeer(track);
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 0, 10);
    track->GetFirstMeasure()->AddEvent(note);
    note->SetInstrument(instrument);
    // The test adds nothing but a note, yet the linked track now holds a program change for the
    // note's instrument.
    auto* pc = dynamic_cast<CMidiProgramChange*>(track->FindNextOfKind(nullptr, kStatusProgramChange, 0));
    ASSERT_NE(pc, nullptr);
    doc.transaction.Begin(1);
    pc->Delete(doc.transaction);
    doc.transaction.End();
    // Delete leaves the very same event in place, so the linked track does not lose its program.
    EXPECT_EQ(track->FindNextOfKind(nullptr, kStatusProgramChange, 0), pc);
    // The staff is declared after the document and so is destroyed first. Cutting the link
    // beforehand keeps the track from pointing at a dead object.
    staff.UnlinkMidiPeer();
}

TEST(ChannelEvents, ChangeChannelMakesOrFindsTheChannelsInstrument) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    doc.transaction.Begin(1);
    CMidiControlEvent* e = InsertControlEvent(doc.transaction, m, nullptr, 0, 10, 64 << 7);
    doc.transaction.End();
    ASSERT_NE(e, nullptr);
    // Without an instrument an event has no channel, and this reads as -1.
    EXPECT_EQ(e->GetVoiceOrChannel(), -1);
    doc.transaction.Begin(1);
    // An event takes its channel from its instrument, so changing the channel means giving it an
    // instrument on channel 9. Undo takes that instrument away again.
    e->ChangeChannel(doc.transaction, 9);
    doc.transaction.End();
    ASSERT_NE(e->GetInstrument(), nullptr);
    EXPECT_EQ(e->GetInstrument()->GetChannel(), 9);
    EXPECT_EQ(e->GetVoiceOrChannel(), 9);
    // The column counts channels from 1, so channel 9 is shown as 10.
    EXPECT_EQ(e->GetColumnText(1, 0), "10");
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(e->GetInstrument(), nullptr);
}

// Deleting a channel event without a chunk and undoing it brings back its values, not zeros.
TEST(ChannelEvents, UndoingADeletionRestoresTheValues) {
    // One round of insert, delete, undo and redo for one kind of event. Every insert places its
    // event at offset 120, which is why writtenOffset defaults to 120. The check returns nothing,
    // as the ASSERT macros inside it require.
    struct Case {
        const char* name;
        std::function<CMidiEvent*(CEditTransaction&, CMidiMeasure*, CMidiInstrument*)> insert;
        std::function<void(CMidiEvent*)> check;
        std::int32_t writtenOffset = 120;
    };
    const Case cases[] = {
        {"controller",
         [](CEditTransaction& t, CMidiMeasure* m, CMidiInstrument* i) {
             // Both halves of the value are non-zero, so a restore that keeps just one of them is
             // noticed.
             return InsertControlEvent(t, m, i, 120, 11, (90 << 7) | 33);
         },
         [](CMidiEvent* e) {
             auto* c = dynamic_cast<CMidiControlEvent*>(e);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->GetController(), 11);
             EXPECT_EQ(c->GetValue(), (90 << 7) | 33);
         }},
        {"volume",
         [](CEditTransaction& t, CMidiMeasure* m, CMidiInstrument* i) {
             // Here 100 is already the full 14-bit value and sits wholly in the lower half. A 100
             // read from a file would become 100 << 7.
             return InsertControlEvent(t, m, i, 120, 7, 100);
         },
         [](CMidiEvent* e) {
             auto* c = dynamic_cast<CMidiControlEvent*>(e);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->GetController(), 7);
             EXPECT_EQ(c->GetValue(), 100);
         }},
        {"seven-bit controller",
         [](CEditTransaction& t, CMidiMeasure* m, CMidiInstrument* i) {
             return InsertControlEvent(t, m, i, 120, 64, 127);
         },
         [](CMidiEvent* e) {
             auto* c = dynamic_cast<CMidiControlEvent*>(e);
             ASSERT_NE(c, nullptr);
             EXPECT_EQ(c->GetController(), 64);
             EXPECT_EQ(c->GetValue(), 127);
         }},
        {"pitch bend",
         [](CEditTransaction& t, CMidiMeasure* m, CMidiInstrument* i) {
             // A negative bend shows that the offset of 8192 is applied the same way when the
             // value is saved and when it is restored.
             return InsertPitchBendEvent(t, m, i, 120, -4000);
         },
         [](CMidiEvent* e) {
             auto* b = dynamic_cast<CMidiPitchBend*>(e);
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->GetBend(), -4000);
         }},
        {"key pressure",
         [](CEditTransaction& t, CMidiMeasure* m, CMidiInstrument* i) {
             // The pressure comes first and the key second, so 77 and 62 must come back in the
             // right roles.
             return InsertKeyPressureEvent(t, m, i, 120, 77, 62);
         },
         [](CMidiEvent* e) {
             auto* k = dynamic_cast<CMidiKeyPressure*>(e);
             ASSERT_NE(k, nullptr);
             EXPECT_EQ(k->GetPressure(), 77);
             EXPECT_EQ(k->GetKey(), 62);
         }},
        {"channel pressure",
         [](CEditTransaction& t, CMidiMeasure* m, CMidiInstrument* i) {
             return InsertChannelPressureEvent(t, m, i, 120, 45);
         },
         [](CMidiEvent* e) {
             ASSERT_NE(dynamic_cast<CMidiChannelPressure*>(e), nullptr);
             EXPECT_EQ(dynamic_cast<CMidiChannelPressure*>(e)->GetPressure(), 45);
         }},
        {"an event written earlier than it is played",
         [](CEditTransaction& t, CMidiMeasure* m, CMidiInstrument* i) {
             CMidiChannelPressure* e = InsertChannelPressureEvent(t, m, i, 120, 45);
             // The event sounds at 120 but is written at 112. Both offsets have to survive, so
             // this case overrides the default writtenOffset. A failed insertion passes through as
             // null and is caught by the caller's assertion.
             if (e) e->SetWrittenOffset(112);
             return e;
         },
         [](CMidiEvent* e) { ASSERT_NE(dynamic_cast<CMidiChannelPressure*>(e), nullptr); }, 112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh document, so its undo list holds the steps of this case and no
        // others.
        Document doc;
        CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(4);
        CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
        doc.transaction.Begin(1);
        CMidiEvent* e = c.insert(doc.transaction, m, instrument);
        doc.transaction.End();
        ASSERT_NE(e, nullptr);
        // The id is kept because the pointer must not be used once the event is deleted; the
        // restored event is found by id.
        const std::int32_t id = e->GetObjectId();
        doc.transaction.Begin(1);
        e->Delete(doc.transaction);
        doc.transaction.End();
        ASSERT_EQ(m->FindEventById(id), nullptr);
        // Insertion and deletion are separate transactions, so one undo takes back the deletion
        // and leaves the insertion standing.
        ASSERT_TRUE(doc.undo.Undo());
        auto* back = dynamic_cast<CMidiEvent*>(m->FindEventById(id));
        ASSERT_NE(back, nullptr);
        c.check(back);
        EXPECT_EQ(back->GetOffset(), 120);
        EXPECT_EQ(back->GetWrittenOffset(), c.writtenOffset);
        EXPECT_EQ(back->GetInstrument(), instrument);
        // Redo deletes it again, and a second undo brings the same values back.
        ASSERT_TRUE(doc.undo.Redo());
        EXPECT_EQ(m->FindEventById(id), nullptr);
        ASSERT_TRUE(doc.undo.Undo());
        // The redo removed the event, so the pointer from the first undo is looked up anew.
        back = dynamic_cast<CMidiEvent*>(m->FindEventById(id));
        ASSERT_NE(back, nullptr);
        c.check(back);
    }
}

// ------------------------------------------------------------------------------------ notes

TEST(Notes, Names) {
    // The octave is the key divided by 12, with no offset: 64 = 5 * 12 + 4 gives E-5 and 127 = 10
    // * 12 + 7 gives G-10. The hyphen is a separator and not a minus sign.
    const std::pair<int, const char*> cases[] = {{64, "E-5"}, {65, "F-5"}, {70, "A#-5"}, {11, "B-0"},
                                                 {60, "C-5"}, {0, "C-0"},  {127, "G-10"}};
    for (auto [key, name] : cases) EXPECT_EQ(FormatNoteName(key), name) << key;
    int octave = 0, step = 0;
    bool sharp = false;
    // 66 = 5 * 12 + 6 is F sharp. Steps count letters from C = 0, so F is 3 and the black key
    // shows in the flag alone.
    KeyToStepAndSharp(66, octave, step, sharp);
    EXPECT_EQ(octave, 5);
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(sharp);
}

// A piano roll's key rows: the letter and black-key flag of every key of an octave, with the
// step past E (no black key between E and F) and the octaves at both ends of the range.
TEST(Notes, KeyRowsOfAnOctave) {
    struct Case {
        int key, octave, step;
        bool sharp;
    };
    const Case cases[] = {
        {60, 5, 0, false}, {61, 5, 0, true},    {62, 5, 1, false}, {63, 5, 1, true},
        {64, 5, 2, false}, {65, 5, 3, false},   {66, 5, 3, true},  {67, 5, 4, false},
        {68, 5, 4, true},  {69, 5, 5, false},   {70, 5, 5, true},  {71, 5, 6, false},
        {0, 0, 0, false},  {127, 10, 4, false}, {76, 6, 2, false}, {77, 6, 3, false},
    };
    for (const Case& c : cases) {
        int octave = -1, step = -1;
        // The outputs start with wrong values, the flag inverted and the numbers at -1, so an
        // output that is never written fails the check.
        bool sharp = !c.sharp;
        KeyToStepAndSharp(c.key, octave, step, sharp);
        EXPECT_EQ(octave, c.octave) << c.key;
        EXPECT_EQ(step, c.step) << c.key;
        EXPECT_EQ(sharp, c.sharp) << c.key;
    }
}

TEST(Notes, VelocityZeroIsANoteOff) {
    CMidiNote note(1, kStatusNoteOn);
    // A note-on with velocity 0 means note-off in MIDI. The status is changed and the velocity
    // becomes 64 instead of 0, for both the performed and the written value.
    ASSERT_TRUE(Read(note, {60, 0}));
    EXPECT_EQ(note.GetStatusField(), kStatusNoteOff);
    EXPECT_EQ(note.GetOnVelocity(), 64);
    EXPECT_EQ(note.GetWrittenOnVelocity(), 64);
    // Data above 127 is limited while reading, for the key and the velocity alike.
    ASSERT_TRUE(Read(note, {200, 200}));
    EXPECT_EQ(note.GetKey(), 127);
    EXPECT_EQ(note.GetOnVelocity(), 127);
}

TEST(Notes, TieChainOwnsOneNoteOff) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 2)->GetTrack(1)->GetFirstMeasure();
    auto* first = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 0, 100);
    auto* second = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 100, 50);
    m->AddEvent(first);
    m->AddEvent(second);
    // A note with a length gets its note-off when it joins the measure, so there are four events
    // here before the tie.
    ASSERT_NE(first->GetEnd(), nullptr);
    // Tying removes the first note's note-off, because the chain ends with its last note: 100 + 50
    // = 150. Two notes and one note-off leave three events.
    first->SetTiedNext(second);
    EXPECT_EQ(first->GetEnd(), nullptr);
    ASSERT_NE(second->GetEnd(), nullptr);
    EXPECT_EQ(second->GetEnd()->GetOffset(), 150);
    EXPECT_EQ(first->GetChainEndEvent(), second->GetEnd());
    EXPECT_EQ(m->GetEventCount(), 3);
    // Cutting the tie gives the first note a note-off of its own.
    first->SetTiedNext(nullptr);
    ASSERT_NE(first->GetEnd(), nullptr);
    EXPECT_EQ(first->GetEnd()->GetOffset(), 100);
    EXPECT_EQ(m->GetEventCount(), 4);
}

TEST(Notes, ScoreNoteWithoutLengthHasNoNoteOff) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    CScoreObject scoreNote(0, 1);
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 0, 0);
    // The peer is set before the note joins the measure, since that is when a note-off would be
    // made.
    note->SetPeer(&scoreNote);
    m->AddEvent(note);
    EXPECT_EQ(note->GetEnd(), nullptr);
    // The note-off follows the length in both directions: 20 creates it and 0 removes it again.
    note->SetDuration(20);
    EXPECT_NE(note->GetEnd(), nullptr);
    note->SetDuration(0);
    EXPECT_EQ(note->GetEnd(), nullptr);
    // scoreNote is a local that dies before the document, while the note stays in the measure, so
    // the link is cut first.
    note->UnlinkScorePeer();
}

TEST(Notes, OutputInclusion) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    Group group;
    auto* ornament = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 10, 10);
    // Membership in a group decides the two answers below: the ornament is included with false and
    // left out with true.
    ornament->SetGroup(&group);
    // This note has no length and sits at 480, where the measure ends, so it is left out with
    // either argument.
    auto* edge = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 480, 0);
    m->AddEvent(ornament);
    m->AddEvent(edge);
    EXPECT_TRUE(ornament->IsIncluded(false));
    EXPECT_FALSE(ornament->IsIncluded(true));
    EXPECT_FALSE(edge->IsIncluded(false));
    EXPECT_FALSE(edge->IsIncluded(true));
    // The group is destroyed before the document that still holds the ornament, so the note has to
    // let go of it first.
    ornament->ForgetGroup();
}

TEST(Notes, SelfOfAGeneratedNoteIsItsPrincipal) {
    Group group;
    CMidiNote principal(1, 60, 90, 0, 10);
    CMidiNote ornament(2, 62, 90, 0, 5);
    ornament.SetGroup(&group);
    // The chain runs from the principal to the ornament, and Self goes the other way, from a
    // grouped note back to the head of the chain.
    principal.SetChainNext(&ornament);
    EXPECT_EQ(ornament.Self(), &principal);
    EXPECT_EQ(principal.Self(), &principal);
    // A note answers for its whole chain.
    principal.Select();
    EXPECT_TRUE(ornament.IsSelected());
    // Both links are cut while all three locals still exist, so no destructor meets a pointer to
    // something already gone.
    ornament.ForgetGroup();
    principal.SetChainNext(nullptr);
}

TEST(Notes, BytesAndMessages) {
    Document doc;
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(2);
    instrument->SetTransposition(-3);
    CMidiNote note(1, 60, 100, 0, 10);
    // The first value is the performed velocity and the second the written one. They differ so
    // that the two write modes can be told apart.
    note.SetOnVelocities(100, 80, false);
    note.SetOffVelocities(30, 20, false);
    note.SetInstrument(instrument);
    // The message keeps key 60, while the bytes below carry 57: the transposition of -3 is applied
    // when writing to a buffer and not when making a message.
    EXPECT_EQ(note.GetMessage(1), 0x92u | 60u << 8 | 100u << 16);
    EXPECT_EQ(note.GetMessage(-1), 0x82u | 60u << 8 | 30u << 16);
    EXPECT_EQ(Written(note), (Bytes{0x92, 57, 100}));
    EXPECT_EQ(Written(note, kModeWritten), (Bytes{0x92, 57, 80}));
    CMidiFileBuffer buffer;
    // The note-off carries the release velocity, not the note-on's.
    ASSERT_TRUE(note.WriteEndToBuffer(buffer, kModePerformed));
    EXPECT_EQ(buffer.GetBytes(), (Bytes{0x82, 57, 30}));
    // The second write appends to the same buffer, so the expected bytes repeat the performed
    // note-off before the written one.
    ASSERT_TRUE(note.WriteEndToBuffer(buffer, kModeWritten));
    EXPECT_EQ(buffer.GetBytes(), (Bytes{0x82, 57, 30, 0x82, 57, 20}));
    note.SetInstrument(nullptr);
}

TEST(Notes, DeleteAndUndoRestoresTheNote) {
    Document doc;
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(5);
    CMidiTrack* track = doc.MakePart(2, 3)->GetTrack(1);
    CMidiMeasure* m = track->GetFirstMeasure();
    doc.transaction.Begin(1);
    // The note runs from 400 to 600 and crosses the column boundary at 480, so it becomes two tied
    // notes of 80 and 120 ticks.
    CMidiNote* note = InsertNoteEvent(doc.transaction, m, instrument, 400, 200, 67, 88);
    doc.transaction.End();
    ASSERT_NE(note, nullptr);
    const std::int32_t id = note->GetObjectId();
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 200);
    ASSERT_NE(note->GetTiedNext(), nullptr);
    // A release velocity, a written time of its own, and a softer tied continuation.
    note->SetOffVelocities(64, 60, true);
    note->SetWrittenOffset(392);
    note->GetTiedNext()->SetOnVelocities(50, 52, false);
    doc.transaction.Begin(1);
    note->Delete(doc.transaction);
    doc.transaction.End();
    EXPECT_EQ(m->FindEventById(id), nullptr);
    // The continuation and its note-off were in the second measure, so deleting the head has to
    // clear them too.
    EXPECT_EQ(track->GetMeasureByIndex(1)->GetEventCount(), 0);
    // The deleted notes must also let go of the instrument. After the undo its note count is 2,
    // one for each note of the chain.
    EXPECT_EQ(instrument->GetUseCount(), 0u);
    ASSERT_TRUE(doc.undo.Undo());
    auto* back = dynamic_cast<CMidiNote*>(m->FindEventById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKey(), 67);
    EXPECT_EQ(back->GetOnVelocity(), 88);
    EXPECT_EQ(back->GetOffVelocity(), 64);
    EXPECT_EQ(back->GetWrittenOffVelocity(), 60);
    EXPECT_EQ(back->GetWrittenOffset(), 392);
    ASSERT_NE(back->GetTiedNext(), nullptr);
    EXPECT_EQ(back->GetTiedNext()->GetOnVelocity(), 50);
    EXPECT_EQ(back->GetTiedNext()->GetWrittenOnVelocity(), 52);
    EXPECT_EQ(back->GetTiedNext()->GetOffVelocity(), 64);
    EXPECT_EQ(back->GetTiedDuration(kModePerformed), 200);
    EXPECT_EQ(back->GetInstrument(), instrument);
    EXPECT_EQ(back->GetTiedNext()->GetInstrument(), instrument);
    EXPECT_EQ(instrument->GetNoteCount(), 2u);
}

// A change of key and velocity over a tie chain, undone: every note gets its own velocities back.
TEST(Notes, UndoingAChangeOverATieChainGivesEachNoteItsVelocities) {
    Document doc;
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(5);
    CMidiTrack* track = doc.MakePart(2, 3)->GetTrack(1);
    doc.transaction.Begin(1);
    CMidiNote* note =
        InsertNoteEvent(doc.transaction, track->GetFirstMeasure(), instrument, 400, 200, 67, 88);
    doc.transaction.End();
    ASSERT_NE(note, nullptr);
    ASSERT_NE(note->GetTiedNext(), nullptr);
    // All four velocities are made different, 50 and 52 here, 88 and 80 on the head, so an undo
    // that saves one pair for the whole chain is noticed.
    note->GetTiedNext()->SetOnVelocities(50, 52, false);
    note->SetOnVelocities(88, 80, false);
    doc.transaction.Begin(1);
    note->ChangeKeyAndVelocity(doc.transaction, 69, 100);
    doc.transaction.End();
    // The change reaches the tied note as well, and sets its written velocity along with the
    // performed one, as the redo below shows.
    EXPECT_EQ(note->GetTiedNext()->GetOnVelocity(), 100);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(note->GetKey(), 67);
    EXPECT_EQ(note->GetOnVelocity(), 88);
    EXPECT_EQ(note->GetWrittenOnVelocity(), 80);
    EXPECT_EQ(note->GetTiedNext()->GetOnVelocity(), 50);
    EXPECT_EQ(note->GetTiedNext()->GetWrittenOnVelocity(), 52);
    ASSERT_TRUE(doc.undo.Redo());
    EXPECT_EQ(note->GetTiedNext()->GetWrittenOnVelocity(), 100);
}

TEST(Notes, TiedTimeChangeMovesTheChain) {
    Document doc;
    CMidiTrack* track = doc.MakePart(2, 3)->GetTrack(1);
    doc.transaction.Begin(1);
    CMidiNote* note = InsertNoteEvent(doc.transaction, track->GetFirstMeasure(), nullptr, 0, 100, 60, 90);
    doc.transaction.End();
    doc.transaction.Begin(1);
    // Tick 900 lies in the second column, 60 ticks before its end at 960. The 120 ticks are
    // therefore split into a head of 60 and a tied note of 60.
    note->ChangeTiedTime(doc.transaction, 900, 120);
    doc.transaction.End();
    EXPECT_EQ(note->GetTick(), 900);
    EXPECT_EQ(note->GetMeasure(), track->GetMeasureByIndex(1));
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 120);
    EXPECT_EQ(note->GetDuration(), 60);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(note->GetTick(), 0);
    EXPECT_EQ(note->GetMeasure(), track->GetFirstMeasure());
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 100);
    // The old time fitted into one column, so undo must also remove the continuation that the move
    // created.
    EXPECT_EQ(note->GetTiedNext(), nullptr);
    ASSERT_TRUE(doc.undo.Redo());
    EXPECT_EQ(note->GetTick(), 900);
    EXPECT_EQ(note->GetMeasure(), track->GetMeasureByIndex(1));
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 120);
}

}  // namespace
