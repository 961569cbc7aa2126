/*
 * Checks CMidiFileWriter byte for byte: a test fills a Document's CMidi model, builds the file in
 * memory and compares it with MIDI file bytes worked out by hand. Other tests start from bytes,
 * load them with CMidiFileReader, write them again and compare bytes or event lists. The expected
 * slices rest on fixed sizes: the file header takes 14 bytes and a chunk header 8, so with an
 * empty conductor track the first musical chunk starts at byte 22. Times in the comparisons are
 * deltas in variable-length form, seven bits to a byte, and the fixture's measures are 480 ticks
 * long. Repeated adds a linked score with a repeat, so that the writer's playing order differs
 * from the order of the columns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../score/grid_fixture.h"
#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midifilereader.h"
#include "midi/model/midifilewriter.h"
#include "midi/model/midinote.h"
#include "midi_fixture.h"
#include "smf_bytes.h"

using miditest::Document;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the file image for one model. EXPECT_TRUE is used because an ASSERT cannot stand in a
// function that returns a value; after a failed build the test still goes on with whatever bytes
// there are. The result is returned by value, so it outlives the local writer. With written set,
// the written times and velocities are used in place of the performed ones.
Bytes Built(CMidi& midi, bool written = false) {
    CMidiFileWriter writer(&midi);
    EXPECT_TRUE(writer.Build(written));
    return writer.GetBytes();
}

// Puts controller 64 (0x40 in the expected bytes) into a measure. The offset counts from the start
// of the measure and may be negative or lie past its end. The instrument supplies the channel: one
// made for channel 1 gives status 0xB1.
CMidiControlEvent* Sustain(Document& doc, CMidiMeasure* measure, int offset, int value,
                           CMidiInstrument* instrument) {
    auto* e = miditest::Controller(doc.midi.NextObjectId(), 64, value, offset);
    measure->AddEvent(e);
    e->SetInstrument(instrument);
    return e;
}

// Adds a note of pitch 60 and velocity 100, which appear as 0x3C and 0x64. The note-off is
// expected at offset plus duration and repeats the velocity 0x64 unless a test sets another.
CMidiNote* Note(Document& doc, CMidiMeasure* measure, int offset, int duration, CMidiInstrument* instrument) {
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 100, offset, duration);
    measure->AddEvent(note);
    note->SetInstrument(instrument);
    return note;
}

TEST(MidiFileWriter, AnEmptyModel) {
    Document doc;
    // In format 1 a model without parts gives the bare header: length 6, format 1, no chunks, and
    // 0x78 = 120 ticks per quarter note.
    EXPECT_EQ(Built(doc.midi), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 0x78}));
    // In format 0 one chunk, which ends with an end of track as every chunk must.
    doc.midi.SetFileFormat(0);
    // The chunk length 4 counts the zero delta and the three bytes FF 2F 00, not the chunk's own
    // 8-byte header.
    EXPECT_EQ(Built(doc.midi), (Bytes{'M',  'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0,
                                      0x78, 'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00}));
}

// The conductor track of the first part gets a chunk even when it is empty, so that chunk has
// length 0 but still counts in the header's 3.
TEST(MidiFileWriter, FormatOneWritesAChunkPerTrack) {
    Document doc;
    CMidiPart* part = doc.MakePart(3, 2);
    Note(doc, part->GetTrack(1)->GetMeasureByIndex(0), 0, 120, doc.midi.CreateInstrumentForChannel(0));
    Sustain(doc, part->GetTrack(2)->GetMeasureByIndex(1), 0, 127, doc.midi.CreateInstrumentForChannel(1));
    // The note lasts 120 ticks, hence delta 0x78 before the note-off. The controller stands at the
    // start of the second measure, tick 480 = 3 * 128 + 96, which is written 83 60.
    const Bytes expected{'M',  'T', 'h', 'd', 0,   0, 0, 6, 0,    1,    0,    3,    0,    0x78,  // header
                         'M',  'T', 'r', 'k', 0,   0, 0, 0,                                      // conductor
                         'M',  'T', 'r', 'k', 0,   0, 0, 8, 0x00, 0x90, 0x3C, 0x64, 0x78, 0x80, 0x3C,
                         0x64, 'M', 'T', 'r', 'k', 0, 0, 0, 5,    0x83, 0x60, 0xB1, 0x40, 0x7F};
    EXPECT_EQ(Built(doc.midi), expected);
}

TEST(MidiFileWriter, TwoFreePartsInFormatOne) {
    Document doc;
    CMidiPart* first = doc.MakePart(2, 1);
    CMidiPart* second = doc.MakePart(2, 1);
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    // Offset and value are the same number in each of the four events, 1 to 4, so the expected
    // bytes show which track a chunk came from and in what order the parts were written.
    Sustain(doc, first->GetTrack(0)->GetMeasureByIndex(0), 1, 1, instrument);
    Sustain(doc, first->GetTrack(1)->GetMeasureByIndex(0), 2, 2, instrument);
    // The second part is free (no score part): its conductor track holds an event and is written.
    Sustain(doc, second->GetTrack(0)->GetMeasureByIndex(0), 3, 3, instrument);
    Sustain(doc, second->GetTrack(1)->GetMeasureByIndex(0), 4, 4, instrument);
    const Bytes file = Built(doc.midi);
    // Both parts go into one row of four chunks, part by part and track by track. The format has
    // no mark for where a part ends, which is why reading back gives a single part.
    const Bytes expected{'M',  'T', 'h', 'd', 0,   0, 0,    6,    0,    1,    0,    4,    0,
                         0x78, 'M', 'T', 'r', 'k', 0, 0,    0,    4,    0x01, 0xB0, 0x40, 0x01,
                         'M',  'T', 'r', 'k', 0,   0, 0,    4,    0x02, 0xB0, 0x40, 0x02, 'M',
                         'T',  'r', 'k', 0,   0,   0, 4,    0x03, 0xB0, 0x40, 0x03, 'M',  'T',
                         'r',  'k', 0,   0,   0,   4, 0x04, 0xB0, 0x40, 0x04};
    EXPECT_EQ(file, expected);
    // Read back: one part with the four tracks.
    Document back;
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    ASSERT_TRUE(reader.Read(&back.midi));
    ASSERT_EQ(back.midi.GetPartCount(), 1);
    EXPECT_EQ(back.midi.GetPart(0)->GetTrackCount(), 4);
    // An empty conductor track of a further part is not written.
    second->GetTrack(0)->GetFirstMeasure()->DetachAllEvents(true);
    const Bytes fewer = Built(doc.midi);
    // Bytes 10 and 11 of the header hold the chunk count, high byte first, so index 11 is its low
    // byte. It has to drop from 4 to 3 along with the chunk left out.
    EXPECT_EQ(fewer[11], 3);
}

// Merging tracks must not copy each track's end of track: a reader stops at the first one, here at
// 960, and would lose what follows.
TEST(MidiFileWriter, FormatZeroHasOneEndOfTrackAtTheLatest) {
    Document doc;
    CMidiPart* part = doc.MakePart(3, 4);
    part->GetTrack(1)->PlaceEndOfTrack(960);
    part->GetTrack(2)->PlaceEndOfTrack(1920);
    doc.midi.SetFileFormat(0);
    // The remaining end of track stands at 1920 = 15 * 128, written 8F 00. That gives a chunk
    // length of 5.
    EXPECT_EQ(Built(doc.midi), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0,    0,    0,    1,    0,   0x78,
                                      'M', 'T', 'r', 'k', 0, 0, 0, 5, 0x8F, 0x00, 0xFF, 0x2F, 0x00}));
}

// Deltas cannot be negative, so an event that lies before the one already written gets delta 0.
// The next delta must still be counted from the later time, or the rest of the track would shift.
TEST(MidiFileWriter, AnEarlierTimeGetsDeltaZeroAndDoesNotMoveTheBase) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    CMidiTrack* track = part->GetTrack(1);
    Sustain(doc, track->GetMeasureByIndex(0), 400, 127, instrument);  // tick 400
    Sustain(doc, track->GetMeasureByIndex(1), -100, 0, instrument);   // before its column's start: 380
    Sustain(doc, track->GetMeasureByIndex(1), 200, 127, instrument);  // tick 680
    const Bytes file = Built(doc.midi);
    // Tick 400 is 83 10. The event at 380 follows with delta 0, and the one at 680 with 680 - 400
    // = 280, or 82 18. Had the base moved back to 380, the last delta would be 300 and the event
    // would sound 20 ticks late.
    EXPECT_EQ(Bytes(file.end() - 22, file.end()),
              (Bytes{'M',  'T',  'r',  'k',  0,    0,    0,    14,   0x83, 0x10, 0xB0,
                     0x40, 0x7F, 0x00, 0xB0, 0x40, 0x00, 0x82, 0x18, 0xB0, 0x40, 0x7F}));
}

// A delta has at most four bytes of seven bits, so a longer gap needs a harmless event in between
// to carry part of the time.
TEST(MidiFileWriter, AGapLongerThanADeltaIsBridgedBySpacers) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 1);
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    CMidiMeasure* measure = part->GetTrack(1)->GetMeasureByIndex(0);
    Sustain(doc, measure, 0, 127, instrument);
    // 0x0FFFFFFF is the longest delta: the next event comes 0x10000004 ticks after the first.
    Sustain(doc, measure, 0x10000004, 0, instrument);
    const Bytes file = Built(doc.midi);
    // The spacer is an empty sequencer-specific meta event, FF 7F 00, after the longest delta FF
    // FF FF 7F. The rest is 0x10000004 - 0x0FFFFFFF = 5. The length is 4 + 4 + 3 + 4 = 15.
    EXPECT_EQ(Bytes(file.end() - 23, file.end()),
              (Bytes{'M',  'T',  'r',  'k',  0,    0,    0,    15,   0x00, 0xB0, 0x40, 0x7F,
                     0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x05, 0xB0, 0x40, 0x00}));
}

TEST(MidiFileWriter, ANoteOffPastItsColumnComesInTimeOrder) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    CMidiTrack* track = part->GetTrack(1);
    // A note from 400 to 530 whose note-off stays in the first measure (480 ticks long), and a
    // controller at 500 in the second.
    CMidiNote* note = Note(doc, track->GetMeasureByIndex(0), 400, 130, instrument);
    // This is what makes the case hard: the note-off at 530 belongs to the first measure although
    // it falls in the second. Writing measure by measure would put it ahead of the controller at
    // 500.
    ASSERT_EQ(note->GetEnd()->GetMeasure(), track->GetMeasureByIndex(0));
    Sustain(doc, track->GetMeasureByIndex(1), 20, 127, instrument);
    // The deltas are 400 (83 10), 100 (64) to the controller at 500, and 30 (1E) to the note-off
    // at 530.
    const Bytes chunk{'M',  'T',  'r',  'k',  0,    0,    0,    13,   0x83, 0x10, 0x90,
                      0x3C, 0x64, 0x64, 0xB0, 0x40, 0x7F, 0x1E, 0x80, 0x3C, 0x64};
    const Bytes file = Built(doc.midi);
    EXPECT_EQ(Bytes(file.end() - 21, file.end()), chunk);
    // In format 0 too.
    doc.midi.SetFileFormat(0);
    const Bytes zero = Built(doc.midi);
    // The slice starts at 14 here because format 0 has no separate conductor chunk; the empty
    // conductor adds nothing to the merged one.
    EXPECT_EQ(Bytes(zero.begin() + 14, zero.end()), chunk);
}

TEST(MidiFileWriter, ATiedNoteIsOneNoteOnAndOneNoteOff) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 3);
    CMidiTrack* track = part->GetTrack(1);
    CMidiNote* note = Note(doc, track->GetMeasureByIndex(0), 400, 80, doc.midi.CreateInstrumentForChannel(0));
    // Lengthening the note from 80 to 200 takes it from 400 to 600, over the measure's end at 480,
    // so the track splits it into two tied notes. The assertion below makes sure that the tie
    // exists.
    ASSERT_TRUE(track->SetNoteDuration(note, 200));
    ASSERT_NE(note->GetTiedNext(), nullptr);
    const Bytes file = Built(doc.midi);
    const Bytes chunk(file.begin() + 22, file.end());
    // The inner ends of the tie leave no bytes: after the note-on comes one note-off, 200 ticks
    // later (81 48 = 128 + 72).
    EXPECT_EQ(chunk, (Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 10, 0x83, 0x10, 0x90, 0x3C, 0x64, 0x81, 0x48, 0x80,
                            0x3C, 0x64}));
}

TEST(MidiFileWriter, WrittenTimes) {
    Document doc;
    CMidiPart* part = doc.MakePart(2, 1);
    CMidiTrack* track = part->GetTrack(1);
    CMidiNote* note = Note(doc, track->GetMeasureByIndex(0), 0, 120, doc.midi.CreateInstrumentForChannel(0));
    // In these setters the first number is the performed value and the second the written one. The
    // note is performed from 10 to 120 but written from 0 to 120, with velocity 100 performed and
    // 80 written.
    note->SetTimes(10, 0);
    note->SetDurations(110, 120);
    note->SetOnVelocities(100, 80, false);
    note->SetOffVelocities(100, 80, false);
    CMidiControlEvent* late = Sustain(doc, track->GetMeasureByIndex(0), 5, 127, note->GetInstrument());
    // Performed at 5 but written at 20, so the controller comes before the note-on in one build
    // and after it in the other. The two builds therefore differ in event order as well as in
    // deltas.
    late->SetTimes(5, 20);
    Bytes file = Built(doc.midi, false);
    // Performed: controller at 5, note-on at 10, note-off at 120, giving deltas 5, 5 and 110 (6E).
    EXPECT_EQ(Bytes(file.begin() + 22, file.end()),
              (Bytes{'M',  'T',  'r',  'k',  0,    0,    0,    12,   0x05, 0xB0,
                     0x40, 0x7F, 0x05, 0x90, 0x3C, 0x64, 0x6E, 0x80, 0x3C, 0x64}));
    file = Built(doc.midi, true);
    // Written: note-on at 0 with velocity 80 (50), controller at 20 (14), note-off at 120, which
    // is 100 (64) after the controller.
    EXPECT_EQ(Bytes(file.begin() + 22, file.end()),
              (Bytes{'M',  'T',  'r',  'k',  0,    0,    0,    12,   0x00, 0x90,
                     0x3C, 0x50, 0x14, 0xB0, 0x40, 0x7F, 0x64, 0x80, 0x3C, 0x50}));
    // The measures are in performed order again.
    EXPECT_EQ(track->GetMeasureByIndex(0)->GetEvents().front(), late);
}

TEST(MidiFileWriter, WritesNamedFiles) {
    Document doc;
    const std::string path = ::testing::TempDir() + "writer_test.mid";
    CMidiFileWriter writer(&doc.midi);
    ASSERT_TRUE(writer.Write(false, path));
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    // The model is empty and in format 1, so the file on disk holds the 14 header bytes alone.
    EXPECT_EQ(bytes.size(), 14u);
    std::remove(path.c_str());
    // A file that cannot be opened, here because its folder does not exist, must be reported
    // through the return value.
    EXPECT_FALSE(writer.Write(false, ::testing::TempDir() + "no-such-folder/x.mid"));
}

// Events of a track as (tick, message words) for comparing documents.
std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> Summary(CMidiTrack* track) {
    std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> out;
    // NextEvent with a null pointer gives the first event and with the last one gives null, so the
    // walk crosses measure borders by itself.
    for (CMidiTrackEvent* e = track->NextEvent(nullptr); e; e = track->NextEvent(e)) {
        std::vector<std::uint32_t> words;
        for (int i = 0; i < e->GetMessageCount(); ++i) words.push_back(e->GetMessage(i));
        // Meta events also contribute their data bytes and type, so that two texts or tempos that
        // differ in content do not compare equal.
        if (auto* meta = dynamic_cast<CMidiMetaEvent*>(e)) {
            for (std::uint8_t b : meta->SaveToBytes()) words.push_back(b);
            words.push_back(static_cast<std::uint32_t>(meta->GetMetaType()));
        }
        out.emplace_back(e->GetTick(), words);
    }
    return out;
}

TEST(MidiFileWriter, WhatIsWrittenReadsBackTheSame) {
    // The conductor chunk: tempo 500000, time signature 3/4, a key of two flats and the name
    // "Song". Its end of track comes 384 ticks (83 00) later, well after the last event.
    const Bytes body1{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x03,
                      0x02, 0x18, 0x08, 0x00, 0xFF, 0x59, 0x02, 0xFE, 0x00, 0x00, 0xFF, 0x03,
                      0x04, 'S',  'o',  'n',  'g',  0x83, 0x00, 0xFF, 0x2F, 0x00};
    // A mix of kinds that are easy to lose: channel prefix, instrument name, program change,
    // volume with its low byte, a note, pitch bend, a system exclusive message, an F7 escape and a
    // sequence number without data. The end of track is at 16 + 256 + 16 = 288, earlier than the
    // first chunk's.
    const Bytes body2{0x00, 0xFF, 0x20, 0x01, 0x01, 0x00, 0xFF, 0x04, 0x04, 'L',  'e',  'a',  'd',  0x00,
                      0xC1, 0x30, 0x00, 0xB1, 0x07, 0x64, 0x00, 0xB1, 0x27, 0x05, 0x10, 0x91, 0x3C, 0x40,
                      0x82, 0x00, 0x81, 0x3C, 0x40, 0x00, 0xE1, 0x00, 0x50, 0x00, 0xF0, 0x03, 0x43, 0x10,
                      0xF7, 0x00, 0xF7, 0x01, 0xF6, 0x00, 0xFF, 0x00, 0x00, 0x10, 0xFF, 0x2F, 0x00};
    const Bytes file =
        miditest::Cat({miditest::Header(1, 2, 0x60), miditest::Track(body1), miditest::Track(body2)});
    Document first;
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    ASSERT_TRUE(reader.Read(&first.midi));
    // The first output is not compared with the source bytes, since the writer may encode the same
    // events differently. What counts is that the events agree and that a second pass changes
    // nothing.
    const Bytes written = Built(first.midi);
    Document second;
    CMidiFileReader again(static_cast<std::int32_t>(written.size()), written.data());
    ASSERT_TRUE(again.Read(&second.midi));
    ASSERT_EQ(second.midi.GetPartCount(), 1);
    ASSERT_EQ(second.midi.GetPart(0)->GetTrackCount(), 2);
    for (int t = 0; t < 2; ++t)
        EXPECT_EQ(Summary(first.midi.GetPart(0)->GetTrack(t)), Summary(second.midi.GetPart(0)->GetTrack(t)))
            << "track " << t;
    // Writing what was just read must give identical bytes, so repeated loading and saving does
    // not make a file drift.
    EXPECT_EQ(Built(second.midi), written);
    // Format 0 keeps them too, in one track.
    first.midi.SetFileFormat(0);
    const Bytes zero = Built(first.midi);
    Document third;
    CMidiFileReader once(static_cast<std::int32_t>(zero.size()), zero.data());
    ASSERT_TRUE(once.Read(&third.midi));
    // One event fewer than both tracks together: their two end-of-track events become one.
    EXPECT_EQ(Summary(third.midi.GetPart(0)->GetTrack(0)).size(),
              Summary(first.midi.GetPart(0)->GetTrack(0)).size() +
                  Summary(first.midi.GetPart(0)->GetTrack(1)).size() - 1);
}

}  // namespace

namespace {

TEST(MidiFileWriter, NothingOfAFormatTwoFileIsLost) {
    const Bytes body{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 0x3C,
                     0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes file =
        miditest::Cat({miditest::Header(2, 2, 0x60), miditest::Track(body), miditest::Track(body)});
    Document first;
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    ASSERT_TRUE(reader.Read(&first.midi));
    // Each chunk of a format 2 file is a sequence of its own and is read as a separate part.
    // Writing then has to bring both parts into one file.
    ASSERT_EQ(first.midi.GetPartCount(), 2);
    const Bytes written = Built(first.midi);
    Document second;
    CMidiFileReader again(static_cast<std::int32_t>(written.size()), written.data());
    ASSERT_TRUE(again.Read(&second.midi));
    ASSERT_EQ(second.midi.GetPart(0)->GetTrackCount(), 2);
    // Every event comes back (the tempo of the second chunk now with the first part's).
    auto all = [](CMidi& midi) {
        // Gathers the events of the whole model and sorts them. An event may come back in another
        // track, so the order of the walk differs between the two models, and only the sorted
        // lists can be compared.
        std::vector<std::pair<std::int32_t, std::vector<std::uint32_t>>> events;
        for (CMidiTrack* t = midi.GetFirstTrack(); t; t = midi.GetNextTrack(t))
            for (auto& e : Summary(t)) events.push_back(e);
        std::sort(events.begin(), events.end());
        return events;
    };
    EXPECT_EQ(all(second.midi), all(first.midi));
}

}  // namespace

namespace {

// A reader ends the chunk at FF 2F 00, so an event added after the placed end would be lost if the
// end of track kept its place.
TEST(MidiFileWriter, TheEndOfTrackComesLast) {
    Document doc;
    CMidiPart* part = doc.MakePart(1, 2);
    CMidiTrack* conductor = part->GetTrack(0);
    conductor->PlaceEndOfTrack(0);
    auto* tempo = new CMidiTempo(doc.midi.NextObjectId());
    tempo->SetMicroseconds(500000);
    tempo->SetTimes(0, 0);
    // The tempo's offset is 0 in the second measure, so it stands at tick 480 while the end of
    // track was placed at 0.
    conductor->GetMeasureByIndex(1)->AddEvent(tempo);
    const Bytes file = Built(doc.midi);
    // The tempo comes first with delta 480 (83 60), and the end of track follows it with delta 0
    // rather than going out at tick 0.
    EXPECT_EQ(Bytes(file.begin() + 14, file.end()),
              (Bytes{'M',  'T',  'r',  'k',  0,    0,    0,    12,   0x83, 0x60,
                     0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00}));
}

}  // namespace

namespace {

// Reads a format-1 file of one chunk with BODY and writes it back; the chunk written.
Bytes RoundTrip(const Bytes& body, bool written = false) {
    const Bytes file = miditest::Cat({miditest::Header(1, 1, 0x60), miditest::Track(body)});
    Document doc;
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    EXPECT_TRUE(reader.Read(&doc.midi));
    const Bytes out = Built(doc.midi, written);
    // Leaves off the file header. An output shorter than that gives an empty result, so a failed
    // build shows up as a mismatch and not as an invalid iterator range.
    return out.size() < 14 ? Bytes{} : Bytes(out.begin() + 14, out.end());
}

// A bank select takes effect with the next program change, so at equal times the order of the
// bytes matters: controller 0, controller 32 (0x20), then the program change.
TEST(MidiFileWriter, BankSelectsGoBeforeTheirProgramChangeWithTheirLowByte) {
    struct Case {
        const char* what;
        Bytes body;
        Bytes expected;
    };
    const Bytes note{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x64, 0x00, 0xFF, 0x2F, 0x00};
    // The bank's high byte is 1 and its low byte an explicit 0. That 0 must be written too, as
    // leaving it out would let an earlier low byte stay in force on the receiving device.
    const Bytes bank{0x00, 0xB0, 0x00, 0x01, 0x00, 0xB0, 0x20, 0x00};
    const Bytes program{0x00, 0xC0, 0x05};
    const Case cases[] = {
        {"bank select, low byte 0, program", miditest::Cat({bank, program, note}),
         miditest::Cat({bank, program, note})},
        {"program before the bank select in the file", miditest::Cat({program, bank, note}),
         miditest::Cat({bank, program, note})},
        {"a low byte of 3", miditest::Cat({{0x00, 0xB0, 0x00, 0x01, 0x00, 0xB0, 0x20, 0x03}, program, note}),
         miditest::Cat({{0x00, 0xB0, 0x00, 0x01, 0x00, 0xB0, 0x20, 0x03}, program, note})},
        {"volume with a low byte of 0",
         miditest::Cat({{0x00, 0xB0, 0x07, 0x64, 0x00, 0xB0, 0x27, 0x00}, note}),
         miditest::Cat({{0x00, 0xB0, 0x07, 0x64, 0x00, 0xB0, 0x27, 0x00}, note})},
    };
    // The description is printed with a failure, since the cases share this one line.
    for (const Case& c : cases) EXPECT_EQ(RoundTrip(c.body), Bytes(miditest::Track(c.expected))) << c.what;
}

TEST(MidiFileWriter, TheNoteOffKeepsItsOwnVelocity) {
    // Note-on velocity 0x64, note-off velocity 0x20; and a note ended by a note-on of velocity 0
    // (velocity 64 by the rules).
    const Bytes body{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x20, 0x00, 0x90,
                     0x3E, 0x50, 0x10, 0x90, 0x3E, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    // Differs from the body in one message: the closing 90 3E 00 becomes a true note-off, 80 3E
    // 40. The first note's off velocity 0x20 stays apart from its on velocity 0x64.
    const Bytes expected{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x20, 0x00, 0x90,
                         0x3E, 0x50, 0x10, 0x80, 0x3E, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(RoundTrip(body), miditest::Track(expected));
    // The velocities read from a file must serve for the written values too, so both modes give
    // the same bytes.
    EXPECT_EQ(RoundTrip(body, true), miditest::Track(expected));
}

}  // namespace

namespace {

// A free MIDI part of BARS columns linked to a score part whose bars are played A B A B ...
// (a repeat at the end of the second bar).
struct Repeated {
    gridtest::Grid g;
    Document doc;
    CMidiPart* part;
    // Needs at least two bars, because the repeat sign goes on Bar(1), the second one counted from
    // 0. The part is made from doc, which must therefore be declared before it. Linking column i
    // with bar i lets the playing order of the score apply to the MIDI columns.
    explicit Repeated(int bars) : g(1, bars), part(doc.MakePart(2, bars)) {
        g.Bar(1)->GetEndBarline()->SetKind(CBarlineChunk::kRepeatEnd);
        part->SetPeer(g.part);
        for (int i = 0; i < bars; ++i) g.Bar(i)->SetPeer(part->GetSystemAt(i));
    }
    // Undoes the links while both sides still exist: the body runs before the members are
    // destroyed, doc first and then the grid.
    ~Repeated() {
        for (int i = 0; i < part->GetSystemCount(); ++i) g.Bar(i)->UnlinkMidiPeer();
        part->UnlinkScorePeer();
    }
    // The chunk of track 1 in format 1, and the one chunk of format 0.
    std::pair<Bytes, Bytes> Chunks() {
        // Sets the format before each build and leaves the document in format 0. As the conductor
        // track is empty, both formats should give the same chunk, which lets a test check them in
        // one comparison.
        doc.midi.SetFileFormat(1);
        const Bytes one = Built(doc.midi);
        const std::size_t conductor = 14 + 8;
        doc.midi.SetFileFormat(0);
        const Bytes zero = Built(doc.midi);
        return {Bytes(one.begin() + conductor, one.end()), Bytes(zero.begin() + 14, zero.end())};
    }
};

TEST(MidiFileWriter, ANoteSoundingAtAJumpEndsThereOnce) {
    // A note of the second bar from 400 to 530 outlasts its bar (480 ticks): its note-off stays
    // in its measure, and comes after the jump.
    Repeated r(2);
    // The bars are played at 0, 480, 960 and 1440. Without the cut at the jump, the first pass
    // would end this note at 480 + 530 = 1010, inside the repeated first bar.
    Note(r.doc, r.part->GetTrack(1)->GetMeasureByIndex(1), 400, 130,
         r.doc.midi.CreateInstrumentForChannel(0));
    // On at 880, off at the jump (960); on again at 1840, off at 1970 after the last bar.
    const Bytes chunk{'M',  'T',  'r',  'k',  0,    0,    0,    19,   0x86, 0x70, 0x90, 0x3C, 0x64, 0x50,
                      0x80, 0x3C, 0x64, 0x86, 0x70, 0x90, 0x3C, 0x64, 0x81, 0x02, 0x80, 0x3C, 0x64};
    EXPECT_EQ(r.Chunks(), std::make_pair(chunk, chunk));
}

TEST(MidiFileWriter, ATieEndedAtAJumpEndsAgainWhenPlayedAgain) {
    // Bars A B A B C; a note of B from 400 tied over into C until 120.
    Repeated r(3);
    // On the first pass the bar after B is A, so the tied continuation in C is not reached and the
    // note must be closed at the jump. On the second pass C does follow, and the tie runs its full
    // 200 ticks (81 48).
    CMidiTrack* track = r.part->GetTrack(1);
    CMidiNote* note =
        Note(r.doc, track->GetMeasureByIndex(1), 400, 80, r.doc.midi.CreateInstrumentForChannel(0));
    ASSERT_TRUE(track->SetNoteDuration(note, 200));
    ASSERT_NE(note->GetTiedNext(), nullptr);
    // On at 880, off at the jump (960); on again at 1840, off in C at 2040.
    const Bytes chunk{'M',  'T',  'r',  'k',  0,    0,    0,    19,   0x86, 0x70, 0x90, 0x3C, 0x64, 0x50,
                      0x80, 0x3C, 0x64, 0x86, 0x70, 0x90, 0x3C, 0x64, 0x81, 0x48, 0x80, 0x3C, 0x64};
    EXPECT_EQ(r.Chunks(), std::make_pair(chunk, chunk));
}

TEST(MidiFileWriter, FormatZeroMergesManyTracksByTimeThenTrack) {
    // 40 tracks: track t holds a controller of value t at tick 10 and, for odd t, one at 5.
    Document doc;
    // One more track than the loop fills, because track 0 is the conductor. The controller at 10
    // is added before the one at 5, so the order of adding does not help the merge.
    CMidiPart* part = doc.MakePart(41, 1);
    CMidiInstrument* instrument = doc.midi.CreateInstrumentForChannel(0);
    for (int t = 1; t <= 40; ++t) {
        Sustain(doc, part->GetTrack(t)->GetFirstMeasure(), 10, t, instrument);
        if (t % 2) Sustain(doc, part->GetTrack(t)->GetFirstMeasure(), 5, t, instrument);
    }
    doc.midi.SetFileFormat(0);
    const Bytes file = Built(doc.midi);
    // 20 controllers at tick 5 and 40 at tick 10, four bytes each, make 240.
    Bytes expected{'M', 'T', 'r', 'k', 0, 0, 0, 240};
    for (int t = 1; t <= 40; t += 2)
        expected.insert(expected.end(), {std::uint8_t(t == 1 ? 5 : 0), 0xB0, 0x40, std::uint8_t(t)});
    // Only the first event at a new time has a delta of 5; those at the same tick follow with 0 in
    // rising track order.
    for (int t = 1; t <= 40; ++t)
        expected.insert(expected.end(), {std::uint8_t(t == 1 ? 5 : 0), 0xB0, 0x40, std::uint8_t(t)});
    EXPECT_EQ(Bytes(file.begin() + 14, file.end()), expected);
}

}  // namespace
