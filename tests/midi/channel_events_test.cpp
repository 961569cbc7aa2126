#include <gtest/gtest.h>

#include "midi/model/channelevents.h"
#include "midi/model/instruments.h"
#include "midi/model/midifilebuffer.h"
#include "midi/model/midinote.h"
#include "midi/model/notegroup.h"
#include "midi_fixture.h"

using miditest::Document;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Written(const CMidiTrackEvent& e, int mode = kModePerformed) {
    CMidiFileBuffer buffer;
    EXPECT_TRUE(e.WriteToBuffer(buffer, mode));
    return buffer.GetBytes();
}

// Reads an event's data bytes after its status byte.
template <class Event>
bool Read(Event& e, Bytes bytes) {
    CMidiFileBuffer buffer(static_cast<std::int32_t>(bytes.size()), bytes.data());
    return e.ReadData(buffer);
}

struct Group : CMidiNoteGroup {
    std::int32_t GetRank() const override { return 0; }
    std::int32_t GetStartTick() const override { return 0; }
    void Render(CMidiMeasure&) override {}
};

TEST(ChannelEvents, FourteenBitVolume) {
    Document doc;
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(3);
    CMidiControlEvent e(1);
    e.SetData1(7);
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
    e.SetValue(0x1F80);
    EXPECT_EQ(Written(e), (Bytes{0xB3, 0x07, 0x3F}));
    EXPECT_EQ(e.GetMessage(-1), 0u);
    e.SetInstrument(nullptr);
}

TEST(ChannelEvents, SevenBitControllers) {
    CMidiControlEvent e(1);
    ASSERT_TRUE(Read(e, {64, 0x7F}));
    EXPECT_EQ(e.GetController(), 64);
    EXPECT_EQ(e.GetValue(), 127);
    EXPECT_EQ(e.GetColumnCount(), 6);
    e.SetValue(0x1FFF);
    EXPECT_EQ(e.GetValue(), 0x7F);
    CMidiControlEvent volume(2);
    ASSERT_TRUE(Read(volume, {7, 100}));
    EXPECT_EQ(volume.GetValue(), 100 << 7);
    volume.SetLsb(0x85);
    EXPECT_EQ(volume.GetValue(), (100 << 7) | 5);
    volume.SetMsb(64);
    EXPECT_EQ(volume.GetValue(), 8192);
    EXPECT_FALSE(Read(volume, {7}));
}

TEST(ChannelEvents, PitchBendAtTheExtremes) {
    CMidiPitchBend e(1);
    ASSERT_TRUE(Read(e, {0x00, 0x40}));
    EXPECT_EQ(e.GetBend(), 0);
    e.SetData1(-8192);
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
    e.SetData2(127);
    e.SetData1(40);
    e.SetInstrument(instrument);
    EXPECT_EQ(Written(e), (Bytes{0xA1, 127, 40}));
    e.SetData2(300);
    EXPECT_EQ(e.GetKey(), 127);
    e.SetInstrument(nullptr);
}

TEST(ChannelEvents, ChannelPressureAndProgramChangeBytes) {
    CMidiChannelPressure pressure(1);
    ASSERT_TRUE(Read(pressure, {0x55}));
    EXPECT_EQ(Written(pressure), (Bytes{0xD0, 0x55}));
    CMidiProgramChange program(2);
    EXPECT_FALSE(Read(program, {}));
    ASSERT_TRUE(Read(program, {41}));
    EXPECT_EQ(program.GetValue(), 41);
    EXPECT_EQ(Written(program), (Bytes{0xC0, 41}));
}

TEST(ChannelEvents, ControllerNamesAreClamped) {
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
    pc->SetData1(5);
    EXPECT_EQ(pc->GetValue(), 5);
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

TEST(ChannelEvents, InstrumentProgramChangeOfALinkedTrackIsNotDeleted) {
    Document doc;
    CMidiTrack* track = doc.MakePart(2, 1)->GetTrack(1);
    CScoreObject staff(0, 1);
    staff.SetPeer(track);
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 0, 10);
    track->GetFirstMeasure()->AddEvent(note);
    note->SetInstrument(instrument);
    auto* pc = dynamic_cast<CMidiProgramChange*>(track->FindNextOfKind(nullptr, kStatusProgramChange, 0));
    ASSERT_NE(pc, nullptr);
    doc.transaction.Begin(1);
    pc->Delete(doc.transaction);
    doc.transaction.End();
    EXPECT_EQ(track->FindNextOfKind(nullptr, kStatusProgramChange, 0), pc);
    staff.UnlinkMidiPeer();
}

TEST(ChannelEvents, ChangeChannelMakesOrFindsTheChannelsInstrument) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    doc.transaction.Begin(1);
    CMidiControlEvent* e = InsertControlEvent(doc.transaction, m, nullptr, 0, 10, 64 << 7);
    doc.transaction.End();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetVoiceOrChannel(), -1);
    doc.transaction.Begin(1);
    e->ChangeChannel(doc.transaction, 9);
    doc.transaction.End();
    ASSERT_NE(e->GetInstrument(), nullptr);
    EXPECT_EQ(e->GetInstrument()->GetChannel(), 9);
    EXPECT_EQ(e->GetVoiceOrChannel(), 9);
    EXPECT_EQ(e->GetColumnText(1, 0), "10");
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(e->GetInstrument(), nullptr);
}

// ------------------------------------------------------------------------------------ notes

TEST(Notes, Names) {
    const std::pair<int, const char*> cases[] = {{64, "E-5"}, {65, "F-5"}, {70, "A#-5"}, {11, "B-0"},
                                                 {60, "C-5"}, {0, "C-0"},  {127, "G-10"}};
    for (auto [key, name] : cases) EXPECT_EQ(FormatNoteName(key), name) << key;
    int octave = 0, step = 0;
    bool sharp = false;
    KeyToStepAndSharp(66, octave, step, sharp);
    EXPECT_EQ(octave, 5);
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(sharp);
}

TEST(Notes, VelocityZeroIsANoteOff) {
    CMidiNote note(1, kStatusNoteOn);
    ASSERT_TRUE(Read(note, {60, 0}));
    EXPECT_EQ(note.GetStatusField(), kStatusNoteOff);
    EXPECT_EQ(note.GetOnVelocity(), 64);
    EXPECT_EQ(note.GetWrittenOnVelocity(), 64);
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
    ASSERT_NE(first->GetEnd(), nullptr);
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
    note->SetPeer(&scoreNote);
    m->AddEvent(note);
    EXPECT_EQ(note->GetEnd(), nullptr);
    note->SetDuration(20);
    EXPECT_NE(note->GetEnd(), nullptr);
    note->SetDuration(0);
    EXPECT_EQ(note->GetEnd(), nullptr);
    note->UnlinkScorePeer();
}

TEST(Notes, OutputInclusion) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    Group group;
    auto* ornament = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 10, 10);
    ornament->SetGroup(&group);
    auto* edge = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 480, 0);
    m->AddEvent(ornament);
    m->AddEvent(edge);
    EXPECT_TRUE(ornament->IsIncluded(false));
    EXPECT_FALSE(ornament->IsIncluded(true));
    EXPECT_FALSE(edge->IsIncluded(false));
    EXPECT_FALSE(edge->IsIncluded(true));
    ornament->ForgetGroup();
}

TEST(Notes, SelfOfAGeneratedNoteIsItsPrincipal) {
    Group group;
    CMidiNote principal(1, 60, 90, 0, 10);
    CMidiNote ornament(2, 62, 90, 0, 5);
    ornament.SetGroup(&group);
    principal.SetChainNext(&ornament);
    EXPECT_EQ(ornament.Self(), &principal);
    EXPECT_EQ(principal.Self(), &principal);
    // A note answers for its whole chain.
    principal.Select();
    EXPECT_TRUE(ornament.IsSelected());
    ornament.ForgetGroup();
    principal.SetChainNext(nullptr);
}

TEST(Notes, BytesAndMessages) {
    Document doc;
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(2);
    instrument->SetTransposition(-3);
    CMidiNote note(1, 60, 100, 0, 10);
    note.SetOnVelocities(100, 80, false);
    note.SetOffVelocities(30, 20, false);
    note.SetInstrument(instrument);
    EXPECT_EQ(note.GetMessage(1), 0x92u | 60u << 8 | 100u << 16);
    EXPECT_EQ(note.GetMessage(-1), 0x82u | 60u << 8 | 30u << 16);
    EXPECT_EQ(Written(note), (Bytes{0x92, 57, 100}));
    EXPECT_EQ(Written(note, kModeWritten), (Bytes{0x92, 57, 80}));
    CMidiFileBuffer buffer;
    // The note-off carries the release velocity, not the note-on's.
    ASSERT_TRUE(note.WriteEndToBuffer(buffer, kModePerformed));
    EXPECT_EQ(buffer.GetBytes(), (Bytes{0x82, 57, 30}));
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
    CMidiNote* note = InsertNoteEvent(doc.transaction, m, instrument, 400, 200, 67, 88);
    doc.transaction.End();
    ASSERT_NE(note, nullptr);
    const std::int32_t id = note->GetObjectId();
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 200);
    ASSERT_NE(note->GetTiedNext(), nullptr);
    doc.transaction.Begin(1);
    note->Delete(doc.transaction);
    doc.transaction.End();
    EXPECT_EQ(m->FindEventById(id), nullptr);
    EXPECT_EQ(track->GetMeasureByIndex(1)->GetEventCount(), 0);
    EXPECT_EQ(instrument->GetUseCount(), 0u);
    ASSERT_TRUE(doc.undo.Undo());
    auto* back = dynamic_cast<CMidiNote*>(m->FindEventById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKey(), 67);
    EXPECT_EQ(back->GetOnVelocity(), 88);
    EXPECT_EQ(back->GetTiedDuration(kModePerformed), 200);
    EXPECT_EQ(back->GetInstrument(), instrument);
    EXPECT_EQ(back->GetTiedNext()->GetInstrument(), instrument);
    EXPECT_EQ(instrument->GetNoteCount(), 2u);
}

TEST(Notes, TiedTimeChangeMovesTheChain) {
    Document doc;
    CMidiTrack* track = doc.MakePart(2, 3)->GetTrack(1);
    doc.transaction.Begin(1);
    CMidiNote* note = InsertNoteEvent(doc.transaction, track->GetFirstMeasure(), nullptr, 0, 100, 60, 90);
    doc.transaction.End();
    doc.transaction.Begin(1);
    note->ChangeTiedTime(doc.transaction, 900, 120);
    doc.transaction.End();
    EXPECT_EQ(note->GetTick(), 900);
    EXPECT_EQ(note->GetMeasure(), track->GetMeasureByIndex(1));
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 120);
    EXPECT_EQ(note->GetDuration(), 60);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(note->GetTick(), 0);
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 100);
    EXPECT_EQ(note->GetTiedNext(), nullptr);
}

}  // namespace
