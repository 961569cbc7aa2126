// What the feeder puts into the timer library's output buffer: notes held across a repeat,
// the loop record at the range end, a two-message controller split by a full buffer, events
// at one time in track order, and the records of a removed track.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "midi/model/midinote.h"
#include "midi/performance/feeder.h"
#include "tests/midi/midi_fixture.h"
#include "tests/performance/player_fixture.h"

namespace feeder_test {

using namespace playertest;

class Feeder : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rig.loaded) GTEST_SKIP() << "no timer library";
    }
    // A note (with its note-off) in MEASURE at OFFSET on INSTRUMENT.
    static CMidiNote* AddNote(miditest::Document& doc, CMidiMeasure* measure, int key, int offset,
                              CMidiInstrument* instrument, int duration = 100) {
        auto* note = new CMidiNote(doc.midi.NextObjectId(), key, 90, offset, duration);
        measure->AddEvent(note);
        note->SetInstrument(instrument);
        return note;
    }
    Rig rig;
};

// |: A :| B with a half note (C5) at the end of A tied into B: at the jump back the note's note-off
// goes out with the marker's time before the marker, carrying its cookie twice; the second pass
// sounds the note again and B's tied continuation stays silent until the note-off at 960 + 240.
TEST_F(Feeder, NoteHeldAcrossARepeatEndsAtTheMarker) {
    Score s(1, 2);
    s.RepeatBackAfter(0);
    ASSERT_NE(s.Note(0, 0, 0, kHalf, kD5), nullptr);
    CStemChunk* head = s.Note(0, 0, kHalfBar, kHalf, kC5);
    ASSERT_NE(s.Note(0, 1, 0, kHalf, kC5), nullptr);
    s.Transaction().Begin(0);
    ASSERT_NE(head->GetNotes().front()->CreateTieToNext(s.Transaction(), false), nullptr);
    s.Transaction().End();
    s.Finish();
    CMidiPlayer* player = rig.PlayerOf(s.midi);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetPlayOrder(0), nullptr);
    ASSERT_EQ(player->GetPlayOrder(0)->GetCount(), 3);

    rig.transport.Play();
    std::vector<ly5TimerEvent> records;
    for (const ly5TimerEvent& r : Playing(Drain(player->GetFeeder()->GetBuffer())))
        if (r.message == 0 || KeyOf(r.message) == 72) records.push_back(r);
    ASSERT_EQ(records.size(), 5u);
    struct Expected {
        DWORD time, status, backStatus;
        bool cookieTwice;
    };
    // status 0: the marker (message 0)
    const Expected expected[] = {
        {240, 0x90, 0, false}, {480, 0x80, 0x90, true}, {480, 0, 0, false},
        {720, 0x90, 0, false}, {1200, 0x80, 0, false},
    };
    std::set<DWORD> cookies;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const ly5TimerEvent& r = records[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.time, expected[i].time);
        EXPECT_EQ(StatusOf(r.message), expected[i].status);
        EXPECT_EQ(KeyOf(r.message), expected[i].status ? 72u : 0u);
        EXPECT_EQ(StatusOf(r.backMessage), expected[i].backStatus);
        EXPECT_NE(r.cookie, 0u);
        EXPECT_EQ(r.cookie2, expected[i].cookieTwice ? r.cookie : 0u);
        cookies.insert(r.cookie);
    }
    EXPECT_EQ(cookies.size(), records.size());
}

// Bars A B C with a whole note each, range B, loop on: after B's note-off at 960 the loop
// record jumps back to B's start (480); C's note-on at the range end is not put.
TEST_F(Feeder, LoopRecordFollowsTheLastEventOfTheRange) {
    Score s(1, 3);
    ASSERT_NE(s.Note(0, 0, 0, kWhole, kC5), nullptr);
    ASSERT_NE(s.Note(0, 1, 0, kWhole, kD5), nullptr);
    ASSERT_NE(s.Note(0, 2, 0, kWhole, kE5), nullptr);
    s.Finish();
    s.midi.SetPlayAll(false);
    s.midi.SetPlayRange(1, 1);
    s.midi.SetLoop(true);
    CMidiPlayer* player = rig.PlayerOf(s.midi);
    player->Reset();
    rig.transport.Play();

    const auto records = Playing(Drain(player->GetFeeder()->GetBuffer()));
    const auto loop = std::find_if(records.begin(), records.end(),
                                   [](const ly5TimerEvent& r) { return Command(r) == LY5CMD_JUMP; });
    ASSERT_NE(loop, records.end());
    EXPECT_EQ(loop->time, 960u);
    EXPECT_EQ(loop->message, 0x960001E0u);
    EXPECT_EQ(loop->backMessage, 0x960001E0u);
    EXPECT_EQ(loop->cookie, 0u);
    EXPECT_EQ(loop->cookie2, 0u);
    ASSERT_NE(loop, records.begin());
    const ly5TimerEvent& before = *(loop - 1);
    EXPECT_EQ(before.time, 960u);
    EXPECT_EQ(StatusOf(before.message), 0x80u);
    EXPECT_EQ(KeyOf(before.message), 74u);
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const ly5TimerEvent& r) {
        return IsShort(r) && StatusOf(r.message) == 0x90 && KeyOf(r.message) == 76;
    }));
}

class FeederMidi : public Feeder {
protected:
    void SetUp() override {
        Feeder::SetUp();
        part = doc.midi.CreatePart(0);
        for (int t = 1; t < 3; ++t) part->AppendTrack(new CMidiTrack(doc.midi.NextObjectId(), part, false));
        part->AppendSystem(true);
        instrument = doc.midi.CreateInstrumentForChannel(0);
        ASSERT_NE(instrument, nullptr);
    }
    void TearDown() override { rig.transport.SetPlayer(nullptr); }
    CMidiMeasure* MeasureOf(int track) { return part->GetSystemAt(0)->GetMeasureAtIndex(track); }
    CMidiControlEvent* AddController(int track, int number, int value) {
        auto* event = miditest::Controller(doc.midi.NextObjectId(), number, value, 0);
        MeasureOf(track)->AddEvent(event);
        event->SetInstrument(instrument);
        return event;
    }

    miditest::Document doc;
    CMidiPart* part = nullptr;
    CMidiInstrument* instrument = nullptr;
};

// Controller 7 with value 1 << 7 | 5 goes out as two messages: 7 = 1, then 39 = 5. With room
// for one record only the first is put; the next fill starts with the second.
TEST_F(FeederMidi, TwoMessageEventSplitByAFullBufferResumesAtItsSecondMessage) {
    AddController(1, 7, 1 << 7 | 5);
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    CMidiFeeder* feeder = player->GetFeeder();
    feeder->PrepareIterator(false, 0);
    const ly5TimerEvent filler{};
    for (int i = 0; i < CMidiFeeder::kBufferSize - 1; ++i)
        ASSERT_TRUE(timerlib::PutEvent(feeder->GetBuffer(), &filler));

    EXPECT_TRUE(feeder->FillBuffer());
    auto records = Drain(feeder->GetBuffer());
    ASSERT_EQ(records.size(), std::size_t(CMidiFeeder::kBufferSize));
    EXPECT_EQ(records.back().message, 0x000107B0u);
    const DWORD first = records.back().cookie;

    EXPECT_FALSE(feeder->FillBuffer());  // the end, no loop
    records = Drain(feeder->GetBuffer());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].time, 0u);
    EXPECT_EQ(records[0].message, 0x000527B0u);
    EXPECT_NE(records[0].cookie, 0u);
    EXPECT_NE(records[0].cookie, first);
}

// Events at one time in one part come out by track: track 1 before track 2, whatever order
// they were added in.
TEST_F(FeederMidi, EventsAtOneTimeGoOutInTrackOrder) {
    AddController(2, 91, 20);
    AddController(1, 64, 30);
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    rig.transport.Play();
    const auto records = Playing(Drain(player->GetFeeder()->GetBuffer()));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, 0x001E40B0u);  // track 1: 64 = 30
    EXPECT_EQ(records[1].message, 0x00145BB0u);  // track 2: 91 = 20
}

// A note from 400 to 600 and a loop over the first bar (0-480): the note still sounding at the
// range end gets its note-off there (its cookie twice), before the loop record back to 0.
TEST_F(FeederMidi, NoteSoundingAtTheLoopEndsBeforeTheLoopRecord) {
    part->AppendSystem(true);
    AddNote(doc, MeasureOf(1), 60, 400, instrument, 200);
    doc.midi.SetPlayAll(false);
    doc.midi.SetPlayRange(0, 0);
    doc.midi.SetLoop(true);
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    player->Reset();
    ASSERT_EQ(player->GetPerformedRangeEnd(), 480);
    rig.transport.Play();
    const auto records = Playing(Drain(player->GetFeeder()->GetBuffer()));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].time, 400u);
    EXPECT_EQ(records[0].message & 0xFFFF, 0x3C90u);
    EXPECT_EQ(records[1].time, 480u);
    EXPECT_EQ(records[1].message & 0xFFFF, 0x3C80u);
    EXPECT_EQ(records[1].backMessage & 0xFFFF, 0x3C90u);
    EXPECT_NE(records[1].cookie, 0u);
    EXPECT_EQ(records[1].cookie2, records[1].cookie);
    EXPECT_EQ(records[2].time, 480u);
    EXPECT_EQ(records[2].message, 0x96000000u);
    EXPECT_EQ(records[2].backMessage, 0x96000000u);
}

// Shuttle from 0 to 200 puts the four messages of notes 0-50 and 100-150 once each, with
// their backward counterparts; turning back to 120 starts again from the note-off at 150
// (note-off forward, note-on backward) and stops at the note-on at 100, below the new bound.
TEST_F(FeederMidi, ShuttlePutsWhatThePointerPassesInItsDirection) {
    AddNote(doc, MeasureOf(1), 60, 0, instrument, 50);
    AddNote(doc, MeasureOf(1), 62, 100, instrument, 50);
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    player->SetShuttleMode(true);
    rig.transport.Play();
    CMidiFeeder* feeder = player->GetFeeder();
    EXPECT_TRUE(Drain(feeder->GetBuffer()).empty());

    player->ShuttleTo(200);
    auto records = Drain(feeder->GetBuffer());
    const DWORD forward[][3] = {
        {0, 0x3C90, 0x3C80}, {50, 0x3C80, 0x3C90}, {100, 0x3E90, 0x3E80}, {150, 0x3E80, 0x3E90}};
    ASSERT_EQ(records.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].time, forward[i][0]);
        EXPECT_EQ(records[i].message & 0xFFFF, forward[i][1]);
        EXPECT_EQ(records[i].backMessage & 0xFFFF, forward[i][2]);
        EXPECT_EQ(records[i].cookie, 0u);
    }

    player->ShuttleTo(120);
    records = Drain(feeder->GetBuffer());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].time, 150u);
    EXPECT_EQ(records[0].message & 0xFFFF, 0x3E80u);
    EXPECT_EQ(records[0].backMessage & 0xFFFF, 0x3E90u);
    EXPECT_EQ(feeder->GetShuttlePosition(), 120);
}

// A track removed while recording takes its queued records along: the report of a later record
// lights only the other track's note, and its own cookie is no longer known.
TEST_F(FeederMidi, RemovedTrackNoLongerLights) {
    AddNote(doc, MeasureOf(1), 60, 0, instrument);
    AddNote(doc, MeasureOf(2), 62, 0, instrument);
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    rig.transport.Play();
    rig.transport.recording = true;  // edits do not stop a recording
    const auto records = Playing(Drain(player->GetFeeder()->GetBuffer()));
    ASSERT_EQ(records.size(), 4u);
    ASSERT_EQ(KeyOf(records[0].message), 60u);
    ASSERT_EQ(KeyOf(records[1].message), 62u);
    const DWORD removedOn = records[0].cookie, keptOn = records[1].cookie;

    part->RemoveTrack(part->GetTrack(1), true);
    EXPECT_FALSE(player->GetFeeder()->IsQueued(removedOn));
    doc.hints.clear();
    player->OnTakenEvent(0, keptOn);
    player->OnTakenEvent(0, removedOn);
    EXPECT_EQ(player->GetFeeder()->GetHighlightCount(), 1u);
    EXPECT_EQ(std::count_if(doc.hints.begin(), doc.hints.end(),
                            [](const auto& h) { return h.first == kHintPlayHighlight; }),
              1);
}

}  // namespace feeder_test
