/*
 * Checks how meta and system events turn into file bytes and back, and how they act on the
 * document around them. Written and Read carry events through a file buffer without a track, so
 * the byte tests need no document. The other tests build one, because time signatures, tempos and
 * names reach into columns, the conductor track, instruments or track names. Edits that must be
 * undone run between Begin and End of a transaction, and each such group is one undo step.
 */
#include <gtest/gtest.h>

#include "midi/model/instruments.h"
#include "midi/model/metaevents.h"
#include "midi/model/midifilebuffer.h"
#include "midi/model/params.h"
#include "midi/model/sysexevents.h"
#include "midi_fixture.h"

using miditest::Document;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes start at the status byte, with no delta time in front. A failed write is reported
// without stopping the test, so the comparison in the caller still runs.
Bytes Written(const CMidiTrackEvent& e) {
    CMidiFileBuffer buffer;
    EXPECT_TRUE(e.WriteToBuffer(buffer, kModePerformed));
    return buffer.GetBytes();
}

// Reads a meta or system event's data from BYTES with the declared length.
template <class Event>
bool Read(Event& e, Bytes bytes, std::int32_t length) {
    // The buffer's size comes from the bytes and the declared length is passed separately, so a
    // test can declare more data than there is.
    CMidiFileBuffer buffer(static_cast<std::int32_t>(bytes.size()), bytes.data());
    return e.ReadData(length, buffer);
}

TEST(MetaEvents, KeySignatureBytes) {
    CMidiMetaKeySignature key(1);
    // The key byte is signed: 0xF9 is -7, seven flats. The 0x0A below is 10 and is limited to 7. A
    // single byte is too short and is refused.
    ASSERT_TRUE(Read(key, {0xF9, 0x01}, 2));
    EXPECT_EQ(key.GetKey(), -7);
    EXPECT_EQ(key.GetMode(), 1);
    ASSERT_TRUE(Read(key, {0x0A, 0x00}, 2));
    EXPECT_EQ(key.GetKey(), 7);
    EXPECT_FALSE(Read(key, {0x01}, 1));
    key.SetKey(-2);
    key.SetMode(1);
    EXPECT_EQ(Written(key), (Bytes{0xFF, 0x59, 0x02, 0xFE, 0x01}));
}

TEST(MetaEvents, TempoBytesAndBeats) {
    CMidiTempo tempo(1);
    // The default is 0x07A120 = 500000 microseconds per quarter, and 60000000 / 500000 gives the
    // 120 beats shown in the column.
    EXPECT_EQ(Written(tempo), (Bytes{0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}));
    EXPECT_EQ(tempo.GetColumnText(5, 0), "120");
    ASSERT_TRUE(Read(tempo, {0x07, 0xA1, 0x20}, 3));
    EXPECT_EQ(tempo.GetBpm(), 120);
    // The packed message holds 137 in its top byte and the microseconds in the lower 24 bits.
    EXPECT_EQ(tempo.GetMessage(1), 137u << 24 | 500000u);
    // Zero microseconds would mean dividing by zero, so the beats show as 0.
    tempo.SetMicroseconds(0);
    EXPECT_EQ(tempo.GetColumnText(5, 0), "0");
    EXPECT_FALSE(Read(tempo, {0x07, 0xA1}, 2));
}

TEST(MetaEvents, TimeSignatureTakesItsColumnsValues) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiSystem* column = part->GetFirstSystem();
    column->SetTimeSignature({6, 8, 24, 8});
    CMidiTimeSignature* ts = column->FindTimeSignatureEvent();
    ASSERT_NE(ts, nullptr);
    // The file stores the denominator as a power of two: 8 is 2^3, so the byte is 3. The packed
    // message below uses the same power.
    EXPECT_EQ(Written(*ts), (Bytes{0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08}));
    EXPECT_EQ(ts->GetMessage(1), 147u << 24 | 6u << 16 | 3u << 8);
    column->SetTimeSignature({3, 6, 24, 8});
    // Byte 4 is the denominator's power. 6 is no power of two and is rounded down to 4, which is
    // 2^2.
    EXPECT_EQ(Written(*ts)[4], 2);
    // It stays at the start of its column.
    ts->SetTimes(100, 100);
    EXPECT_EQ(ts->GetOffset(), 0);
    EXPECT_EQ(ts->GetWrittenOffset(), 0);
    // A time signature added to another track's measure lives in the conductor track.
    auto* other = new CMidiTimeSignature(doc.midi.NextObjectId());
    part->GetTrack(1)->GetMeasureByIndex(1)->AddEvent(other);
    EXPECT_EQ(other->GetMeasure(), part->GetSystemAt(1)->GetFirstMeasure());
}

TEST(MetaEvents, TimeSignatureReadSetsItsColumn) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 3);
    auto* ts = new CMidiTimeSignature(doc.midi.NextObjectId());
    // The event must be in a measure before it is read, because reading passes the signature on to
    // the measure's column.
    part->GetSystemAt(1)->GetFirstMeasure()->AddEvent(ts);
    ASSERT_TRUE(Read(*ts, {0x03, 0x02, 0x18, 0x08}, 4));
    // 3/4 at 120 ticks per quarter is 3 * 120 = 360. The new length runs on into the following
    // column, while the one before keeps 4 * 120 = 480.
    EXPECT_EQ(part->GetSystemAt(1)->GetLength(), 360);
    EXPECT_EQ(part->GetSystemAt(2)->GetLength(), 360);
    EXPECT_EQ(part->GetSystemAt(0)->GetLength(), 480);
    // A denominator no byte holds, or a numerator of 0, leaves the column as it is.
    ASSERT_TRUE(Read(*ts, {0x03, 0x08, 0x18, 0x08}, 4));
    ASSERT_TRUE(Read(*ts, {0x00, 0x02, 0x18, 0x08}, 4));
    EXPECT_EQ(part->GetSystemAt(1)->GetLength(), 360);
}

TEST(MetaEvents, NumbersTextsAndData) {
    // The number of value bytes depends on the meta type: one for 0x21, four for 0x05, and two for
    // the sequence number 0x00, high byte first.
    CMidiMetaNumber port(1, 0, 0x21);
    EXPECT_EQ(port.GetWidth(), 1);
    CMidiMetaNumber other(2, 0, 0x05);
    EXPECT_EQ(other.GetWidth(), 4);
    CMidiMetaNumber sequence(3, 0, 0x00);
    ASSERT_TRUE(Read(sequence, {0x01, 0x02}, 2));
    EXPECT_EQ(sequence.GetValue(), 0x102u);
    EXPECT_EQ(Written(sequence), (Bytes{0xFF, 0x00, 0x02, 0x01, 0x02}));
    CMidiMetaText marker(4, 6);
    ASSERT_TRUE(Read(marker, {'A', 'b'}, 2));
    EXPECT_EQ(marker.GetText(), "Ab");
    EXPECT_EQ(Written(marker), (Bytes{0xFF, 0x06, 0x02, 'A', 'b'}));
    // Five bytes are declared and one is present. The read succeeds but leaves the text empty, so
    // neither the partial text nor the earlier "Ab" survives.
    ASSERT_TRUE(Read(marker, {'A'}, 5));
    EXPECT_EQ(marker.GetText(), "");
    CMidiMetaData data(5, 0x7F);
    ASSERT_TRUE(Read(data, {}, 0));
    EXPECT_TRUE(data.GetData().empty());
    EXPECT_EQ(Written(data), (Bytes{0xFF, 0x7F, 0x00}));
    // The end of track has no body to save, yet its written form still needs the status, the type
    // and a zero length.
    EXPECT_EQ(CMidiMetaEOT(6).SaveToBytes(), Bytes{});
    EXPECT_EQ(Written(CMidiMetaEOT(7)), (Bytes{0xFF, 0x2F, 0x00}));
}

TEST(MetaEvents, TypeNames) {
    EXPECT_EQ(FormatMetaTypeName(0x7F), "# Sequencer Specyfic");
    EXPECT_EQ(FormatMetaTypeName(0x0A), "# Undefined");
    EXPECT_EQ(FormatMetaTypeName(0x51), "# Tempo");
    CMidiMetaText marker(1, 6);
    EXPECT_EQ(marker.GetColumnText(0, 0), "# Marker");
}

TEST(MetaEvents, InstrumentNameCarriesTheChannelPrefix) {
    Document doc;
    CMidiInstrument* drums = doc.midi.CreateInstrumentForChannel(9);
    drums->SetName("Kit");
    CMidiInstrumentNameText name(1);
    name.SetInstrument(drums);
    // Two events come out of one: the channel prefix FF 20 01 09, then a delta time of 0, then the
    // name itself. SaveToBytes below gives the name alone.
    EXPECT_EQ(Written(name), (Bytes{0xFF, 0x20, 0x01, 0x09, 0x00, 0xFF, 0x04, 0x03, 'K', 'i', 't'}));
    EXPECT_EQ(name.SaveToBytes(), (Bytes{'K', 'i', 't'}));
    // While an instrument is set, the text is the instrument's name, so setting one changes the
    // other.
    name.SetText("Drums");
    EXPECT_EQ(drums->GetName(), "Drums");
    // Without an instrument there is no channel to announce, so the prefix goes. The event keeps
    // the last name as its own text.
    name.SetInstrument(nullptr);
    EXPECT_EQ(Written(name), (Bytes{0xFF, 0x04, 0x05, 'D', 'r', 'u', 'm', 's'}));
}

TEST(MetaEvents, DeletingAndUndoingBringsValuesBack) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    doc.transaction.Begin(1);
    CMidiMetaText* marker = InsertMetaTextEvent(doc.transaction, m, 10, 6, "Verse");
    CMidiTempo* tempo = InsertTempoEvent(doc.transaction, m, 20, 400000);
    CMidiMetaKeySignature* key = InsertKeySignatureEvent(doc.transaction, m, 0, -3, 1);
    doc.transaction.End();
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(tempo, nullptr);
    ASSERT_NE(key, nullptr);
    // Ids are taken before the deletion, because the old pointers must not be used after it. Undo
    // is then checked by looking the events up again.
    const std::int32_t markerId = marker->GetObjectId(), tempoId = tempo->GetObjectId(),
                       keyId = key->GetObjectId();
    // The tempo went to the conductor track.
    CMidiMeasure* conductor = m->GetSystem()->GetFirstMeasure();
    EXPECT_EQ(tempo->GetMeasure(), conductor);
    doc.transaction.Begin(1);
    marker->Delete(doc.transaction);
    tempo->Delete(doc.transaction);
    key->Delete(doc.transaction);
    doc.transaction.End();
    EXPECT_EQ(m->FindEventById(markerId), nullptr);
    // All three deletions share one group, so a single undo brings them all back.
    ASSERT_TRUE(doc.undo.Undo());
    auto* backMarker = dynamic_cast<CMidiMetaText*>(m->FindEventById(markerId));
    ASSERT_NE(backMarker, nullptr);
    EXPECT_EQ(backMarker->GetText(), "Verse");
    auto* backTempo = dynamic_cast<CMidiTempo*>(conductor->FindEventById(tempoId));
    ASSERT_NE(backTempo, nullptr);
    EXPECT_EQ(backTempo->GetMicroseconds(), 400000);
    auto* backKey = dynamic_cast<CMidiMetaKeySignature*>(m->FindEventById(keyId));
    ASSERT_NE(backKey, nullptr);
    EXPECT_EQ(backKey->GetKey(), -3);
    EXPECT_EQ(backKey->GetMode(), 1);
}

TEST(MetaEvents, UnchangedTextAppliesNothing) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    auto* text = new CMidiMetaText(doc.midi.NextObjectId(), 1);
    text->SetText("same");
    m->AddEvent(text);
    std::unique_ptr<CMidiParam> param(text->MakeParam(5));
    ASSERT_TRUE(param->ReadFromEdit("same"));
    // Reading the edit field succeeds even for the same text. It is the apply step that finds no
    // difference and returns false, which keeps an empty step off the undo list.
    EXPECT_FALSE(text->ApplyParam(doc.transaction, param.get()));
    EXPECT_FALSE(doc.undo.CanUndo());
}

TEST(MetaEvents, TrackNameNamesTheTrack) {
    Document doc;
    CMidiTrack* track = doc.MakePart(2, 2)->GetTrack(1);
    doc.transaction.Begin(1);
    track->SetName(doc.transaction, "Bass");
    doc.transaction.End();
    EXPECT_EQ(track->GetOwnName(), "Bass");
    // The second name gets its own group, so the undos step back from Cello to Bass and then to no
    // name.
    doc.transaction.Begin(1);
    track->SetName(doc.transaction, "Cello");
    doc.transaction.End();
    EXPECT_EQ(track->GetOwnName(), "Cello");
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(track->GetOwnName(), "Bass");
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_EQ(track->GetOwnName(), "");
}

TEST(MetaEvents, KaraokeSyllables) {
    char separator = 0;
    // The closing space or hyphen is cut off and handed back through the second argument.
    EXPECT_EQ(KaraokeSyllable("la ", separator), "la");
    EXPECT_EQ(separator, ' ');
    EXPECT_EQ(KaraokeSyllable("lu-", separator), "lu");
    EXPECT_EQ(separator, '-');
    // A closing letter stays.
    EXPECT_EQ(KaraokeSyllable("lo", separator), "lo");
    EXPECT_EQ(separator, '-');
    // An empty syllable becomes an underscore, so there is still something to show.
    EXPECT_EQ(KaraokeSyllable("", separator), "_");
}

// ------------------------------------------------------------------------------ system events

TEST(SystemEvents, ExclusiveBytesRoundTrip) {
    CMidiSysExEvent sysex(1);
    ASSERT_TRUE(Read(sysex, {0x43, 0x10, 0xF7}, 3));
    EXPECT_EQ(sysex.GetData(), (Bytes{0x43, 0x10, 0xF7}));
    // The closing F7 belongs to the data and is counted in the length: 43 10 F7 makes 3.
    EXPECT_EQ(Written(sysex), (Bytes{0xF0, 0x03, 0x43, 0x10, 0xF7}));
    EXPECT_EQ(sysex.GetColumnText(0, 0), "System Exclusive");
    // A length beyond the bytes present, or a negative one, fails the read.
    EXPECT_FALSE(Read(sysex, {0x43}, 3));
    EXPECT_FALSE(Read(sysex, {}, -1));
    CMidiSysExEvent empty(2);
    EXPECT_EQ(Written(empty), (Bytes{0xF0, 0x00}));
}

TEST(SystemEvents, CommonMessages) {
    CMidiSysCommon tune(1, 0);
    // The first byte becomes the message type and the rest the data. Writing puts the type back,
    // so the length is 1 for F6 alone although the data is empty.
    ASSERT_TRUE(Read(tune, {0xF6}, 1));
    EXPECT_EQ(tune.GetMessageType(), 0xF6);
    EXPECT_TRUE(tune.GetData().empty());
    EXPECT_EQ(tune.GetColumnText(0, 0), "Tune Request");
    EXPECT_EQ(Written(tune), (Bytes{0xF7, 0x01, 0xF6}));
    CMidiSysCommon song(2, 0);
    ASSERT_TRUE(Read(song, {0xF2, 0x10, 0x20}, 3));
    EXPECT_EQ(song.GetColumnText(0, 0), "Song Position");
    EXPECT_EQ(song.GetData(), (Bytes{0x10, 0x20}));
    // The saved form includes the type byte too, unlike GetData.
    EXPECT_EQ(song.SaveToBytes(), (Bytes{0xF2, 0x10, 0x20}));
    // F7 00 reads as type 0 without data and writes back the same way.
    CMidiSysCommon simple(3, 0);
    ASSERT_TRUE(Read(simple, {}, 0));
    EXPECT_EQ(simple.GetColumnText(0, 0), "Simple");
    EXPECT_EQ(Written(simple), (Bytes{0xF7, 0x00}));
}

TEST(SystemEvents, UnchangedBytesRecordNothingAndDeletionUndoesWithItsData) {
    Document doc;
    CMidiMeasure* m = doc.MakePart(2, 1)->GetTrack(1)->GetFirstMeasure();
    doc.transaction.Begin(1);
    CMidiSysExEvent* e = InsertSysExEvent(doc.transaction, m, 5, {0x41, 0x42, 0xF7});
    doc.transaction.End();
    ASSERT_NE(e, nullptr);
    // The insertion is already on the undo list, so the check compares the count before and after
    // instead of expecting an empty list.
    const std::size_t steps = doc.undo.UndoCount();
    std::unique_ptr<CMidiParam> param(e->MakeParam(5));
    // The edit field takes the data as hex bytes separated by spaces.
    ASSERT_TRUE(param->ReadFromEdit("41 42 F7"));
    EXPECT_FALSE(param->Apply(doc.transaction));
    EXPECT_EQ(doc.undo.UndoCount(), steps);
    const std::int32_t id = e->GetObjectId();
    doc.transaction.Begin(1);
    e->Delete(doc.transaction);
    doc.transaction.End();
    ASSERT_TRUE(doc.undo.Undo());
    auto* back = dynamic_cast<CMidiSysExEvent*>(m->FindEventById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetData(), (Bytes{0x41, 0x42, 0xF7}));
}

}  // namespace
