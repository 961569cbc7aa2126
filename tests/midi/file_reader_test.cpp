#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/metaevents.h"
#include "midi/model/midifilereader.h"
#include "midi/model/midinote.h"
#include "midi/model/sysexevents.h"
#include "midi_fixture.h"
#include "smf_bytes.h"

using miditest::Document;

namespace {

using miditest::Bytes;
using miditest::Cat;
using miditest::Header;
using miditest::Track;

const Bytes kEnd{0x00, 0xFF, 0x2F, 0x00};

struct Reader {
    Document doc;
    std::string error;
    std::int32_t position = 0;
    bool Read(const Bytes& file) {
        CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
        const bool ok = reader.Read(&doc.midi);
        error = reader.GetErrorText();
        position = reader.GetPosition();
        message = reader.FormatErrorMessage();
        return ok;
    }
    std::string message;
    CMidiTrack* Track(int part, int track) { return doc.midi.GetPart(part)->GetTrack(track); }
    // Every event of a track in order, as "status:tick" words.
    std::vector<CMidiTrackEvent*> Events(CMidiTrack* track) {
        std::vector<CMidiTrackEvent*> out;
        for (CMidiTrackEvent* e = track->NextEvent(nullptr); e; e = track->NextEvent(e)) out.push_back(e);
        return out;
    }
    template <class T>
    std::vector<T*> All(CMidiTrack* track) {
        std::vector<T*> out;
        for (CMidiTrackEvent* e : Events(track))
            if (auto* t = dynamic_cast<T*>(e)) out.push_back(t);
        return out;
    }
};

TEST(MidiFileReader, ErrorsOfTheFileAndItsHeader) {
    Reader r;
    EXPECT_FALSE(r.Read({'M', 'T', 'h', 'd', 0, 0, 0}));
    EXPECT_EQ(r.error, "MIDI File does not exist.");
    EXPECT_FALSE(r.Read({'M', 'T', 'r', 'k', 0, 0, 0, 6}));
    EXPECT_EQ(r.error, "This is not MIDI file");
    // A header length below 6.
    EXPECT_FALSE(r.Read({'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 0, 0, 1, 0, 96}));
    EXPECT_EQ(r.error, "This is not MIDI file");
    // Ticks per quarter of 0 is refused as an unreadable header.
    EXPECT_FALSE(r.Read(Cat({Header(1, 1, 0), Track(kEnd)})));
    EXPECT_EQ(r.error, "This is not MIDI file");
    EXPECT_EQ(r.doc.midi.GetPartCount(), 0);
}

TEST(MidiFileReader, RiffFormsAndTheirFailures) {
    Reader r;
    // RMID without a "data" sub-chunk: no text of its own, the caller shows the fallback.
    const Bytes noData{'R', 'I', 'F', 'F', 12, 0, 0, 0, 'R', 'M', 'I', 'D', 'L', 'I', 'S', 'T', 0, 0, 0, 0};
    EXPECT_FALSE(r.Read(noData));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.message.rfind("Error while opening MIDI file at position ", 0), 0u);
    // An odd-sized sub-chunk before "data", with its pad byte.
    const Bytes smf =
        Cat({Header(0, 1, 96),
             Track(Bytes{0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})});
    const auto n = static_cast<std::uint8_t>(smf.size());
    Bytes riff{'R', 'I', 'F', 'F', 0,   0,   0,   0, 'R', 'M', 'I', 'D', 'I', 'N', 'F', 'O',
               3,   0,   0,   0,   'a', 'b', 'c', 0, 'd', 'a', 't', 'a', n,   0,   0,   0};
    riff.insert(riff.end(), smf.begin(), smf.end());
    ASSERT_TRUE(r.Read(riff));
    EXPECT_EQ(r.doc.midi.GetFileFormat(), 0);
    EXPECT_EQ(r.All<CMidiNote>(r.Track(0, 0)).size(), 1u);
    // The same without the pad byte is taken too.
    riff.erase(riff.begin() + 23);
    ASSERT_TRUE(r.Read(riff));
    EXPECT_EQ(r.All<CMidiNote>(r.Track(0, 0)).size(), 1u);
}

TEST(MidiFileReader, ErrorsInTheChunksLeaveNoPart) {
    Reader r;
    EXPECT_FALSE(r.Read(
        Cat({Header(1, 2, 96), Track(kEnd), Bytes{'M', 'T', 'x', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0}})));
    EXPECT_EQ(r.error, "Wrong MIDI track header");
    EXPECT_EQ(r.doc.midi.GetPartCount(), 0);
    // A data byte without a running status, and a status the file form does not allow.
    EXPECT_FALSE(r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, 0x3C, 0x40})})));
    EXPECT_EQ(r.error, "Wrong MIDI status byte");
    EXPECT_EQ(r.position, 22 + 1);
    EXPECT_FALSE(r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, 0xF4, 0x00, 0xFF, 0x2F, 0x00})})));
    EXPECT_EQ(r.error, "Wrong MIDI status byte");
    EXPECT_EQ(r.doc.midi.GetPartCount(), 0);
    // A meta event that declares more than the file holds; one shorter than its type needs fails
    // without a text of its own.
    EXPECT_FALSE(r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, 0xFF, 0x01, 0x10, 'a', 'b'})})));
    EXPECT_EQ(r.error, "Unexpected end of MIDI file");
    EXPECT_FALSE(r.Read(
        Cat({Header(0, 1, 96), Track(Bytes{0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1, 0x00, 0xFF, 0x2F, 0x00})})));
    EXPECT_EQ(r.error, "");
    // A system-exclusive message past the end.
    EXPECT_FALSE(r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, 0xF0, 0x05, 0x43, 0x10})})));
    EXPECT_EQ(r.error, "Unexpected end of MIDI file");
    // A channel message cut off by the end of the file.
    EXPECT_FALSE(r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, 0x90, 0x3C})})));
    EXPECT_EQ(r.error, "Unexpected end of MIDI file");
    EXPECT_EQ(r.doc.midi.GetPartCount(), 0);
    EXPECT_EQ(r.doc.instruments.GetCount(), 0);
    // More chunks than the file can hold are refused before anything is made.
    EXPECT_FALSE(r.Read(Cat({Header(1, 100, 96), Track(kEnd)})));
    EXPECT_EQ(r.error, "Wrong MIDI track header");
    EXPECT_EQ(r.doc.midi.GetPartCount(), 0);
}

TEST(MidiFileReader, MoreThan4096TrackChunksAreRefusedWithTheLimit) {
    Reader r;
    const std::string limit = "This MIDI file has more than 4096 tracks, which is the most lyrano reads.";
    // A header and COUNT chunks that hold only their end of track.
    auto chunks = [](int declared, int count) {
        Bytes file = Header(1, declared, 96);
        for (int k = 0; k < count; ++k)
            file.insert(file.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x00, 0xFF, 0x2F, 0x00});
        return file;
    };
    for (int count : {4097, 60000}) {
        EXPECT_FALSE(r.Read(chunks(count, count)));
        EXPECT_EQ(r.error, limit);
        EXPECT_EQ(r.doc.midi.GetPartCount(), 0);
    }
    // Even when the file holds fewer chunks than its header declares.
    EXPECT_FALSE(r.Read(chunks(4097, 1)));
    EXPECT_EQ(r.error, limit);
    // 4096 chunks are read.
    ASSERT_TRUE(r.Read(chunks(4096, 4096))) << r.error;
    EXPECT_EQ(r.doc.midi.GetPart(0)->GetTrackCount(), 4096);
}

TEST(MidiFileReader, AnOverflowingDeltaDropsItsChunkOnly) {
    Reader r;
    // Chunk 1 adds 0x0FFFFFFF nine times: past the 32-bit range.
    Bytes far;
    for (int i = 0; i < 9; ++i) far.insert(far.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
    const Bytes near{0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(1, 2, 96), Track(near), Track(far)})));
    EXPECT_EQ(r.error, "Event delta-time too big, track droped");
    EXPECT_EQ(r.All<CMidiNote>(r.Track(0, 0)).size(), 1u);
    // One huge delta that would need more columns than a part may have is dropped the same way,
    // in bounded time and memory.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        r.Read(Cat({Header(1, 2, 1), Track(near), Track(Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00})})));
    EXPECT_EQ(r.error, "Event delta-time too big, track droped");
    EXPECT_LT(r.doc.midi.GetPart(0)->GetSystemCount(), 1 << 17);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(MidiFileReader, ALimitOfEventsKeepsLongNotesInTheirColumnAndDropsTheRest) {
    Document doc;
    // 96 per quarter: bars of 384. A note over three bars, then ten short notes.
    Bytes body{0x00, 0x90, 0x30, 0x40, 0x89, 0x00, 0x80, 0x30, 0x40};  // 0x89 0x00 = 1152
    for (int i = 0; i < 10; ++i) body.insert(body.end(), {0x00, 0x90, 0x3C, 0x40, 0x10, 0x80, 0x3C, 0x40});
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    const Bytes file = Cat({Header(0, 1, 96), Track(body)});
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    reader.SetLimits(2, CMidiFileReader::kMaxMeasuresPerPart);
    ASSERT_TRUE(reader.Read(&doc.midi));
    EXPECT_TRUE(reader.HasDroppedChunk());
    EXPECT_EQ(reader.GetErrorText(), "Event delta-time too big, track droped");
    CMidiTrack* track = doc.midi.GetPart(0)->GetTrack(0);
    auto* note = dynamic_cast<CMidiNote*>(track->NextEvent(nullptr));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetTiedDuration(kModePerformed), 384);
    EXPECT_EQ(note->GetTiedNext(), nullptr);
}

TEST(MidiFileReader, HeaderDetails) {
    Reader r;
    // No track chunk: an empty document.
    ASSERT_TRUE(r.Read(Header(1, 0, 96)));
    EXPECT_EQ(r.doc.midi.GetPartCount(), 0);
    EXPECT_EQ(r.doc.midi.GetTicksPerQuarter(), 96);
    // Two extra header bytes are skipped.
    Bytes header = Header(1, 1, 480);
    header[7] = 8;
    header.insert(header.end(), {0xAA, 0xBB});
    ASSERT_TRUE(r.Read(Cat({header, Track(kEnd)})));
    EXPECT_EQ(r.doc.midi.GetPartCount(), 1);
    EXPECT_EQ(r.doc.midi.GetTicksPerQuarter(), 480);
    // A division with bit 15 set is taken as it stands.
    ASSERT_TRUE(r.Read(Cat({Header(1, 1, 0xE728), Track(kEnd)})));
    EXPECT_EQ(r.doc.midi.GetTicksPerQuarter(), 0xE728);
}

TEST(MidiFileReader, FormatsMapChunksToPartsAndTracks) {
    Reader r;
    const Bytes body{0x00, 0xFF, 0x03, 0x01, 'x', 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(1, 3, 96), Track(kEnd), Track(body), Track(body)})));
    ASSERT_EQ(r.doc.midi.GetPartCount(), 1);
    EXPECT_EQ(r.doc.midi.GetPart(0)->GetTrackCount(), 3);
    EXPECT_TRUE(r.Track(0, 0)->IsConductor());
    EXPECT_FALSE(r.Track(0, 2)->IsConductor());
    EXPECT_EQ(r.doc.midi.GetFileFormat(), 1);
    ASSERT_TRUE(r.Read(Cat({Header(2, 3, 96), Track(kEnd), Track(body), Track(body)})));
    ASSERT_EQ(r.doc.midi.GetPartCount(), 3);
    for (int p = 0; p < 3; ++p) EXPECT_EQ(r.doc.midi.GetPart(p)->GetTrackCount(), 1);
    EXPECT_EQ(r.Track(2, 0)->GetName(), "x");
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
    EXPECT_EQ(r.doc.midi.GetFileFormat(), 0);
}

TEST(MidiFileReader, RunningStatusCarriesAcrossMetaAndSystemEvents) {
    Reader r;
    const Bytes body{0x00, 0x90, 0x3C, 0x40, 0x00, 0xFF, 0x01, 0x00, 0x00, 0xF0,
                     0x01, 0xF7, 0x10, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
    auto notes = r.All<CMidiNote>(r.Track(0, 0));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetKey(), 0x3C);
    EXPECT_EQ(notes[0]->GetDuration(), 0x10);
    // A note-on of velocity 0 closes it with the off velocity 64.
    EXPECT_EQ(notes[0]->GetOffVelocity(), 64);
}

TEST(MidiFileReader, NotesPairLastInFirstOutAcrossChunks) {
    Reader r;
    // Chunk 0: two note-ons of one key at 0 and 10; chunk 1: note-offs at 20 and 50.
    const Bytes first{0x00, 0x90, 0x3C, 0x40, 0x0A, 0x90, 0x3C, 0x50, 0x00, 0xFF, 0x2F, 0x00};
    const Bytes second{0x14, 0x80, 0x3C, 0x11, 0x1E, 0x80, 0x3C, 0x22, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(1, 2, 96), Track(first), Track(second)})));
    auto notes = r.All<CMidiNote>(r.Track(0, 0));
    ASSERT_EQ(notes.size(), 2u);
    // The end of chunk 0 at tick 10 closes what is open then: both notes, with their velocities.
    EXPECT_EQ(notes[0]->GetDuration(), 10);
    EXPECT_EQ(notes[0]->GetOffVelocity(), 0x40);
    EXPECT_EQ(notes[1]->GetDuration(), 0);
    EXPECT_EQ(notes[1]->GetOffVelocity(), 0x50);
    EXPECT_TRUE(r.All<CMidiNote>(r.Track(0, 1)).empty());

    // Without the early end: the first note-off closes the later note-on.
    const Bytes open{0x00, 0x90, 0x3C, 0x40, 0x0A, 0x90, 0x3C, 0x50, 0x60, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(1, 2, 96), Track(open), Track(second)})));
    notes = r.All<CMidiNote>(r.Track(0, 0));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->GetDuration(), 50);
    EXPECT_EQ(notes[0]->GetOffVelocity(), 0x22);
    EXPECT_EQ(notes[1]->GetDuration(), 10);
    EXPECT_EQ(notes[1]->GetOffVelocity(), 0x11);
}

TEST(MidiFileReader, NotesAcrossColumnsBecomeTieChains) {
    Reader r;
    // 96 ticks per quarter: a 4/4 bar is 384 ticks; a note of 500 ticks from 300.
    const Bytes body{0x82, 0x2C, 0x90, 0x40, 0x40, 0x83, 0x74, 0x80, 0x40, 0x40, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
    auto notes = r.All<CMidiNote>(r.Track(0, 0));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->GetTick(), 300);
    EXPECT_EQ(notes[0]->GetTiedDuration(kModePerformed), 500);
    EXPECT_EQ(notes[0]->GetTiedNext(), notes[1]);
    EXPECT_EQ(r.doc.midi.GetPart(0)->GetSystemCount(), 3);
}

TEST(MidiFileReader, LeastSignificantControllersFoldIntoTheirPartner) {
    Reader r;
    const Bytes body{0x00, 0xB0, 0x07, 0x64, 0x00, 0xB0, 0x27, 0x05,
                     0x10, 0xB0, 0x27, 0x06, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
    auto controls = r.All<CMidiControlEvent>(r.Track(0, 0));
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0]->GetController(), 7);
    EXPECT_EQ(controls[0]->GetValue(), (0x64 << 7) | 5);
    EXPECT_EQ(controls[1]->GetController(), 39);
    EXPECT_EQ(controls[1]->GetTick(), 0x10);
}

// Every pair folds, the lowest (0 and 32) and the highest (31 and 63) too; controller 64 is no
// one's partner.
TEST(MidiFileReader, TheLowestAndHighestControllerPairsFold) {
    struct Case {
        std::uint8_t msb, lsb;
        std::size_t events;
        int value;
    };
    for (const Case& c : {Case{0, 32, 1, (0x11 << 7) | 0x22}, Case{31, 63, 1, (0x11 << 7) | 0x22},
                          Case{31, 64, 2, 0x11 << 7}, Case{32, 64, 2, 0x11}}) {
        SCOPED_TRACE(testing::Message() << int(c.msb) << "+" << int(c.lsb));
        Reader r;
        const Bytes body{0x00, 0xB2, c.msb, 0x11, 0x00, 0xB2, c.lsb, 0x22, 0x00, 0xFF, 0x2F, 0x00};
        ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
        auto controls = r.All<CMidiControlEvent>(r.Track(0, 0));
        ASSERT_EQ(controls.size(), c.events);
        auto first = std::find_if(controls.begin(), controls.end(),
                                  [&](CMidiControlEvent* e) { return e->GetController() == c.msb; });
        ASSERT_NE(first, controls.end());
        EXPECT_EQ((*first)->GetValue(), c.value);
    }
}

TEST(MidiFileReader, ProgramChangesSplitInstruments) {
    Reader r;
    const Bytes body{0x00, 0xC3, 40, 0x00, 0x93, 0x3C, 0x40, 0x10, 0xC3, 40,
                     0x10, 0xC3, 41, 0x00, 0xC4, 0,    0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
    // Channel 3: program 0, then 40 (the repeated 40 makes none), then 41; channel 4: program 0.
    ASSERT_EQ(r.doc.instruments.GetCount(), 4);
    EXPECT_EQ(r.doc.instruments.GetAt(0)->GetProgramOverride(), 0);
    EXPECT_EQ(r.doc.instruments.GetAt(0)->GetUseCount(), 0u);
    EXPECT_EQ(r.doc.instruments.GetAt(1)->GetProgramOverride(), 40);
    EXPECT_EQ(r.doc.instruments.GetAt(2)->GetProgramOverride(), 41);
    EXPECT_EQ(r.doc.instruments.GetAt(3)->GetProgramOverride(), 0);
    EXPECT_EQ(r.doc.instruments.GetAt(3)->GetChannel(), 4);
    auto notes = r.All<CMidiNote>(r.Track(0, 0));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetInstrument(), r.doc.instruments.GetAt(1));
    auto programs = r.All<CMidiProgramChange>(r.Track(0, 0));
    ASSERT_EQ(programs.size(), 4u);
    EXPECT_TRUE(programs[0]->HasInstrumentProgramFlag());
    EXPECT_EQ(programs[2]->GetValue(), 41);
    // Percussion on channel 10.
    ASSERT_TRUE(
        r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, 0x99, 0x24, 0x40, 0x00, 0xFF, 0x2F, 0x00})})));
    CMidiInstrument* drums = r.All<CMidiNote>(r.Track(0, 0))[0]->GetInstrument();
    EXPECT_TRUE(drums->GetPercussionFlag());
    EXPECT_TRUE(drums->IsLocked());
    EXPECT_EQ(drums->GetChannel(), 9);
}

TEST(MidiFileReader, TimeSignaturesGoToTheNearestColumnStart) {
    Reader r;
    // 96 per quarter, 4/4 bars of 384: a 3/4 at 10 goes back to 0, a 2/4 at 288 + 280 = 568
    // (bar 2 starts at 288 after the 3/4) goes on to 576.
    const Bytes body{0x0A, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x84, 0x2E, 0xFF,
                     0x58, 0x04, 0x02, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
    CMidiPart* part = r.doc.midi.GetPart(0);
    auto signatures = r.All<CMidiTimeSignature>(r.Track(0, 0));
    ASSERT_EQ(signatures.size(), 2u);
    EXPECT_EQ(signatures[0]->GetTick(), 0);
    EXPECT_EQ(part->GetSystemAt(0)->GetNumerator(), 3);
    EXPECT_EQ(signatures[1]->GetTick(), 576);
    EXPECT_EQ(signatures[1]->GetOffset(), 0);
    EXPECT_EQ(part->GetSystemAt(2)->GetNumerator(), 2);
    EXPECT_EQ(part->GetSystemAt(1)->GetNumerator(), 3);
}

// Exactly half-way through its column a time signature stays at that column's start; past the
// integer half (rounded toward zero) it goes to the next one.
TEST(MidiFileReader, ATimeSignatureHalfWayStaysInItsColumn) {
    Reader r;
    // 96 per quarter, a 4/4 bar of 384: a 2/4 at 192 goes back to 0.
    const Bytes half{0x81, 0x40, 0xFF, 0x58, 0x04, 0x02, 0x01, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(half)})));
    auto signatures = r.All<CMidiTimeSignature>(r.Track(0, 0));
    ASSERT_EQ(signatures.size(), 1u);
    EXPECT_EQ(signatures[0]->GetTick(), 0);
    EXPECT_EQ(r.doc.midi.GetPart(0)->GetSystemAt(0)->GetNumerator(), 2);
    // 3 per quarter, 3/4 bars of 9 ticks (half 4): a 3/4 at 0, then one at 9 + 4 stays at 9
    // and one at 18 + 5 goes on to 27.
    const Bytes odd{0x00, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x0D, 0xFF, 0x58, 0x04, 0x03, 0x02,
                    0x18, 0x08, 0x0A, 0xFF, 0x58, 0x04, 0x03, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 3), Track(odd)})));
    signatures = r.All<CMidiTimeSignature>(r.Track(0, 0));
    ASSERT_EQ(signatures.size(), 3u);
    EXPECT_EQ(signatures[0]->GetTick(), 0);
    EXPECT_EQ(signatures[1]->GetTick(), 9);
    EXPECT_EQ(signatures[2]->GetTick(), 27);
}

TEST(MidiFileReader, MetaEventsAndTheEndOfTrack) {
    Reader r;
    const Bytes body{0x00, 0xFF, 0x00, 0x00,  // sequence number without a value
                     0x00, 0xFF, 0x7F, 0x00,  // data of no bytes
                     0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00,
                     0x90, 0x3C, 0x50,                                 // open until the end of track
                     0x20, 0xFF, 0x2F, 0x00, 0x00, 0x90, 0x40, 0x40};  // after the end: not read
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
    auto numbers = r.All<CMidiMetaNumber>(r.Track(0, 0));
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_FALSE(numbers[0]->HasValue());
    auto data = r.All<CMidiMetaData>(r.Track(0, 0));
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]->GetMetaType(), 0x7F);
    EXPECT_TRUE(data[0]->GetData().empty());
    auto tempo = r.All<CMidiTempo>(r.Track(0, 0));
    ASSERT_EQ(tempo.size(), 1u);
    EXPECT_EQ(tempo[0]->GetMicroseconds(), 500000);
    auto notes = r.All<CMidiNote>(r.Track(0, 0));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetDuration(), 0x20);
    EXPECT_EQ(notes[0]->GetOffVelocity(), 0x50);
    ASSERT_NE(r.Track(0, 0)->GetEndOfTrack(), nullptr);
    EXPECT_EQ(r.Track(0, 0)->GetEndOfTrack()->GetTick(), 0x20);
    // A note never closed keeps duration 0.
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, 0x90, 0x3C, 0x50})})));
    EXPECT_EQ(r.All<CMidiNote>(r.Track(0, 0))[0]->GetDuration(), 0);
    EXPECT_EQ(r.Track(0, 0)->GetEndOfTrack(), nullptr);
}

TEST(MidiFileReader, SystemMessages) {
    Reader r;
    const Bytes body{0x00, 0xF0, 0x04, 0x43, 0x10, 0x4C, 0xF7, 0x00, 0xF7,
                     0x01, 0xF6, 0x00, 0xF7, 0x00, 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
    auto events = r.All<CMidiSysExEvent>(r.Track(0, 0));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]->GetData(), (Bytes{0x43, 0x10, 0x4C, 0xF7}));
    auto* tune = dynamic_cast<CMidiSysCommon*>(events[1]);
    ASSERT_NE(tune, nullptr);
    EXPECT_EQ(tune->GetMessageType(), 0xF6);
    EXPECT_EQ(dynamic_cast<CMidiSysCommon*>(events[2])->GetMessageType(), 0);
}

// System common and real-time messages inside a track are skipped with their data bytes; a
// system common message ends the running status, a real-time one does not.
TEST(MidiFileReader, SystemCommonAndRealTimeMessagesAreSkipped) {
    struct Case {
        Bytes message;
        bool common;
    };
    const Case cases[] = {
        {{0xF1, 0x7F}, true}, {{0xF2, 0x01, 0x02}, true},
        {{0xF3, 0x05}, true}, {{0xF6}, true},
        {{0xF8}, false},      {{0xF9}, false},
        {{0xFA}, false},      {{0xFB}, false},
        {{0xFC}, false},      {{0xFD}, false},
        {{0xFE}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message[0]);
        Reader r;
        // A note from 0, the message at 5, a note-off 0x10 later: the note lasts 0x15.
        Bytes body{0x00, 0x90, 0x3C, 0x40, 0x05};
        body.insert(body.end(), c.message.begin(), c.message.end());
        body.insert(body.end(), {0x10, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00});
        ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)}))) << r.error;
        auto notes = r.All<CMidiNote>(r.Track(0, 0));
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0]->GetDuration(), 0x15);
        // Nothing is kept of the message: the note, its note-off and the end of track.
        EXPECT_EQ(r.Events(r.Track(0, 0)).size(), 3u);
        // The note-off by running status after the message.
        Bytes running{0x00, 0x90, 0x3C, 0x40, 0x05};
        running.insert(running.end(), c.message.begin(), c.message.end());
        running.insert(running.end(), {0x10, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00});
        const std::int32_t at = 22 + 5 + static_cast<std::int32_t>(c.message.size()) + 1;
        if (c.common) {
            EXPECT_FALSE(r.Read(Cat({Header(0, 1, 96), Track(running)})));
            EXPECT_EQ(r.error, "Wrong MIDI status byte");
            EXPECT_EQ(r.position, at);
        } else {
            ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(running)}))) << r.error;
            ASSERT_EQ(r.All<CMidiNote>(r.Track(0, 0)).size(), 1u);
            EXPECT_EQ(r.All<CMidiNote>(r.Track(0, 0))[0]->GetDuration(), 0x15);
        }
    }
    Reader r;
    // The undefined system common bytes have no known length: refused at the byte.
    for (std::uint8_t status : {0xF4, 0xF5}) {
        EXPECT_FALSE(r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, status, 0x00, 0xFF, 0x2F, 0x00})})));
        EXPECT_EQ(r.error, "Wrong MIDI status byte");
        EXPECT_EQ(r.position, 22 + 1);
    }
    // Data bytes cut off by the end of the file, and a status byte where a data byte belongs.
    EXPECT_FALSE(r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, 0xF2, 0x01})})));
    EXPECT_EQ(r.error, "Unexpected end of MIDI file");
    EXPECT_FALSE(r.Read(Cat({Header(0, 1, 96), Track(Bytes{0x00, 0xF3, 0x90, 0x3C, 0x40})})));
    EXPECT_EQ(r.error, "Wrong MIDI status byte");
    EXPECT_EQ(r.position, 22 + 2);
}

// The collection's files with one such message in a C major scale read with all eight notes;
// those with an undefined system common byte are refused.
TEST(MidiFileReader, TheCollectionsFilesWithSystemMessagesInATrack) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(LYRANO_SOURCE_DIR) / "tests" / "midi" / "data" / "edge-cases";
    for (const char* name : {"f1-xx", "f2-xx-xx", "f3-xx", "f6", "f8", "f9", "fa", "fb", "fc", "fd", "fe"}) {
        SCOPED_TRACE(name);
        Document doc;
        CMidiFileReader reader((folder / (std::string("test-illegal-message-") + name + ".mid")).string());
        ASSERT_TRUE(reader.Read(&doc.midi)) << reader.FormatErrorMessage();
        int notes = 0;
        CMidiTrack* track = doc.midi.GetPart(0)->GetTrack(0);
        for (CMidiTrackEvent* e = track->NextEvent(nullptr); e; e = track->NextEvent(e))
            notes += dynamic_cast<CMidiNote*>(e) ? 1 : 0;
        EXPECT_EQ(notes, 8);
    }
    for (const char* name : {"f4", "f5", "all"}) {
        SCOPED_TRACE(name);
        Document doc;
        CMidiFileReader reader((folder / (std::string("test-illegal-message-") + name + ".mid")).string());
        EXPECT_FALSE(reader.Read(&doc.midi));
        EXPECT_EQ(reader.GetErrorText(), "Wrong MIDI status byte");
    }
}

TEST(MidiFileReader, InstrumentNamesBindToTheirChannelsPrefix) {
    Reader r;
    const Bytes body{0x00, 0xFF, 0x20, 0x01, 0x09, 0x00, 0xFF, 0x04, 0x05, 'D', 'r',  'u',  'm',  's',
                     0x00, 0xFF, 0x20, 0x01, 0x02, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0xFF, 0x2F, 0x00};
    ASSERT_TRUE(r.Read(Cat({Header(0, 1, 96), Track(body)})));
    auto names = r.All<CMidiInstrumentNameText>(r.Track(0, 0));
    ASSERT_EQ(names.size(), 1u);
    ASSERT_NE(names[0]->GetBoundInstrument(), nullptr);
    EXPECT_EQ(names[0]->GetBoundInstrument()->GetChannel(), 9);
    EXPECT_EQ(names[0]->GetText(), "Drums");
    // The prefix that served the name is not kept (the name writes its own); the other stays.
    auto prefixes = r.All<CMidiMetaNumber>(r.Track(0, 0));
    ASSERT_EQ(prefixes.size(), 1u);
    EXPECT_EQ(prefixes[0]->GetValue(), 2u);
}

TEST(MidiFileReader, WithoutADocumentTheInstrumentsAreTheDocumentsOwn) {
    CMidi midi;
    const Bytes file =
        Cat({Header(0, 1, 96),
             Track(Bytes{0x00, 0x92, 0x3C, 0x40, 0x10, 0x82, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00})});
    CMidiFileReader reader(static_cast<std::int32_t>(file.size()), file.data());
    ASSERT_TRUE(reader.Read(&midi));
    CMidiInstrumentList* list = midi.GetInstrumentList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetAt(0)->GetObjectId(), 0);
    EXPECT_EQ(list->GetAt(0)->GetChannel(), 2);
    midi.RemoveAllParts();
}

TEST(MidiFileReader, ReadsNamedFiles) {
    Reader r;
    const std::string path = ::testing::TempDir() + "reader_test.mid";
    const Bytes file = Cat({Header(0, 1, 96), Track(kEnd)});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    CMidiFileReader reader(path);
    EXPECT_TRUE(reader.Read(&r.doc.midi));
    EXPECT_EQ(r.doc.midi.GetPartCount(), 1);
    std::remove(path.c_str());
    CMidiFileReader missing(path);
    EXPECT_FALSE(missing.Read(&r.doc.midi));
    EXPECT_EQ(missing.GetErrorText(), "MIDI File does not exist.");
}

}  // namespace

namespace {

// Every file of a collection of unusual MIDI files (tests/midi/data/edge-cases, MIT licensed)
// reads, or fails with one of the reader's own texts; none crashes, hangs or leaks.
TEST(MidiFileReader, TheCollectionOfEdgeCaseFiles) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(LYRANO_SOURCE_DIR) / "tests" / "midi" / "data" / "edge-cases";
    const std::set<std::string> texts{"",
                                      "MIDI File does not exist.",
                                      "This is not MIDI file",
                                      "Wrong MIDI track header",
                                      "Wrong MIDI status byte",
                                      "Unexpected end of MIDI file",
                                      "Event delta-time too big, track droped"};
    int read = 0, refused = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Every file but the licence text, the raw system-exclusive dump among them.
        if (entry.path().extension() == ".md") continue;
        Document doc;
        CMidiFileReader reader(entry.path().string());
        if (reader.Read(&doc.midi)) {
            EXPECT_EQ(entry.path().extension(), ".mid") << entry.path();
            ++read;
            EXPECT_GE(doc.midi.GetPartCount(), 0) << entry.path();
        } else {
            ++refused;
            EXPECT_EQ(doc.midi.GetPartCount(), 0) << entry.path();
            std::printf("refused %s: %s\n", entry.path().filename().c_str(),
                        reader.FormatErrorMessage().c_str());
        }
        EXPECT_TRUE(texts.count(reader.GetErrorText())) << entry.path() << ": " << reader.GetErrorText();
    }
    EXPECT_GT(read, 0);
    std::printf("%d read, %d refused\n", read, refused);
}

}  // namespace
