// The player's positions and range: where playback starts and ends, the period reports that
// move the parts, moving by bars through a repeat, the reports of records no longer queued,
// and a seek while recording.
#include <gtest/gtest.h>

#include "midi/performance/feeder.h"
#include "midi/performance/keyboard_map.h"
#include "midi/performance/recorder.h"
#include "tests/midi/midi_fixture.h"
#include "tests/performance/player_fixture.h"

namespace player_test {

using namespace playertest;

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        if (!rig.loaded) GTEST_SKIP() << "no timer library";
    }
    Rig rig;
    // |: A :| B with a whole note in each bar.
    static bool RepeatedBar(Score& s) {
        s.RepeatBackAfter(0);
        if (!s.Note(0, 0, 0, kWhole, kC5) || !s.Note(0, 1, 0, kWhole, kD5)) return false;
        s.Finish();
        return true;
    }
};

// Bars A B C, notes only in B: playback from the range start A starts at B (480).
TEST_F(Player, RangeStartBeforeTheFirstNotesStartsAtTheirBar) {
    Score s(1, 3);
    ASSERT_NE(s.Note(0, 1, 0, kWhole, kD5), nullptr);
    s.Finish();
    s.midi.SetPlayAll(false);
    s.midi.SetPlayRange(0, 2);
    CMidiPlayer* player = rig.PlayerOf(s.midi);
    player->Reset();
    EXPECT_EQ(player->GetRangeStart(), 480);
    EXPECT_EQ(player->GetPosition(), 480);
    EXPECT_EQ(player->GetPerformedPosition(), 480);

    rig.transport.Play();
    const auto records = Drain(player->GetFeeder()->GetBuffer());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().time, 480u);  // the start record
    EXPECT_EQ(records.front().message, 0u);
    EXPECT_EQ(records.front().cookie, 0u);
}

// |: A :| B (A A B, 1440 ticks performed): the range end as written and as performed, and
// without the range-end switch playback runs to the end of the order.
TEST_F(Player, RangeEndFollowsThePlayOrder) {
    Score s(1, 2);
    ASSERT_TRUE(RepeatedBar(s));
    CMidiPlayer* player = rig.PlayerOf(s.midi);
    struct Case {
        bool all;
        int firstBar, lastBar;
        std::int32_t end, performedEnd;
    };
    const Case cases[] = {
        {true, 0, 0, -1, -1},
        {false, 0, 0, 480, 960},  // B's first play follows both plays of A
        {false, 0, 1, 960, 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        s.midi.SetPlayAll(c.all);
        s.midi.SetPlayRange(c.firstBar, c.lastBar);
        player->Reset();
        EXPECT_EQ(player->GetRangeEnd(), c.end);
        EXPECT_EQ(player->GetPerformedRangeEnd(), c.performedEnd);
        EXPECT_EQ(player->GetPartEndMark(0), 1441);
    }

    s.midi.SetPlayAll(true);
    player->Reset();
    rig.transport.Play();
    const auto records = Playing(Drain(player->GetFeeder()->GetBuffer()));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().time, 1440u);
    EXPECT_EQ(StatusOf(records.back().message), 0x80u);
    EXPECT_EQ(KeyOf(records.back().message), 74u);
    EXPECT_TRUE(rig.transport.playing);
}

class PlayerMidi : public Player {
protected:
    void TearDown() override { rig.transport.SetPlayer(nullptr); }
    // A part with a free track and COLUMNS 4/4 columns.
    CMidiPart* MakePart(int columns) { return doc.MakePart(2, columns); }
    void AddController(CMidiPart* part, int column, int offset) {
        if (!instrument) instrument = doc.midi.CreateInstrumentForChannel(0);
        auto* event = miditest::Controller(doc.midi.NextObjectId(), 91, 1, offset);
        part->GetSystemAt(column)->GetMeasureAtIndex(1)->AddEvent(event);
        event->SetInstrument(instrument);
    }

    miditest::Document doc;
    CMidiInstrument* instrument = nullptr;
};

// Part 0 has two bars, part 1 one (ends at 480, end mark 481): the periods move both until
// part 1's end has passed, then part 1 stays ended. A player that does not play ignores them.
TEST_F(PlayerMidi, PeriodsMovePartsAndEndTheShortOne) {
    CMidiPart* first = MakePart(2);
    CMidiPart* second = MakePart(1);
    AddController(first, 1, 400);  // keeps playback going
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    rig.transport.Play();
    ASSERT_TRUE(rig.transport.playing);
    ASSERT_EQ(player->GetPartEndMark(1), 481);

    struct Step {
        std::int32_t tick, part0, part1;
    };
    const Step steps[] = {{400, 400, 400}, {500, 500, kPartEnded}, {600, 600, kPartEnded}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tick);
        player->OnPeriod(step.tick);
        EXPECT_EQ(player->GetPerformedPosition(), step.tick);
        EXPECT_EQ(player->GetPosition(), step.part0);
        EXPECT_EQ(player->GetPartPosition(0), step.part0);
        EXPECT_EQ(player->GetPartPosition(1), step.part1);
    }
    EXPECT_EQ(player->GetCurrentColumn(), first->GetSystemAt(1));
    EXPECT_NE(player->GetCurrentColumn(), second->GetSystemAt(0));

    rig.transport.playing = false;
    player->OnPeriod(700);
    EXPECT_EQ(player->GetPerformedPosition(), 600);
    EXPECT_EQ(player->GetPartPosition(0), 600);
}

// |: A :| B: one bar on from the start is A's second play (performed 480, written 0); one
// back from the start, or on past the last entry, does nothing.
TEST_F(Player, MovesByEntriesOfThePlayOrder) {
    Score s(1, 2);
    ASSERT_TRUE(RepeatedBar(s));
    CMidiPlayer* player = rig.PlayerOf(s.midi);
    player->Reset();
    const int stops = rig.transport.stops;
    struct Move {
        int n;
        std::int32_t performed, written;
    };
    const Move moves[] = {{-1, 0, 0}, {1, 480, 0}, {1, 960, 480}, {5, 960, 480}, {-2, 0, 0}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.n);
        player->MoveByMeasures(m.n);
        EXPECT_EQ(player->GetPerformedPosition(), m.performed);
        EXPECT_EQ(player->GetPosition(), m.written);
    }
    EXPECT_EQ(rig.transport.stops, stops);
    EXPECT_EQ(rig.transport.plays, 0);
}

// A report whose cookie was released already, or never handed out, moves nothing and lights
// nothing, yet the library may report again.
TEST_F(PlayerMidi, ReportOfAReleasedOrUnknownCookieChangesNothing) {
    CMidiPart* part = MakePart(1);
    instrument = doc.midi.CreateInstrumentForChannel(0);
    for (int offset : {0, 240}) {
        auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, offset, 100);
        part->GetSystemAt(0)->GetMeasureAtIndex(1)->AddEvent(note);
        note->SetInstrument(instrument);
    }
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    rig.transport.Play();
    CMidiFeeder* feeder = player->GetFeeder();
    const auto records = Playing(Drain(feeder->GetBuffer()));
    ASSERT_EQ(records.size(), 4u);
    auto pending =
        reinterpret_cast<PFN_IsPending>(GetProcAddress(GetMidiLibraryModule(), "IsPending_WM_TAKENEVENT"));
    ASSERT_NE(pending, nullptr);

    timerlib::SetPending_WM_TAKENEVENT(feeder->GetBuffer(), 1);
    player->OnTakenEvent(0, records[0].cookie);
    EXPECT_EQ(pending(feeder->GetBuffer()), 0);
    EXPECT_EQ(feeder->GetHighlightCount(), 1u);
    const std::size_t queued = feeder->GetQueueSize();

    for (DWORD cookie : {records[0].cookie, DWORD(0x7FFFFFFF)}) {
        SCOPED_TRACE(cookie);
        timerlib::SetPending_WM_TAKENEVENT(feeder->GetBuffer(), 1);
        player->OnTakenEvent(240, cookie);
        EXPECT_EQ(pending(feeder->GetBuffer()), 0);
        EXPECT_EQ(feeder->GetQueueSize(), queued);
        EXPECT_EQ(feeder->GetHighlightCount(), 1u);
        EXPECT_EQ(player->GetPerformedPosition(), 0);
    }
}

// A seek while recording stops and records again with the same type; stopping lets go of
// every instrument the player registered.
TEST_F(PlayerMidi, SeekWhileRecordingRecordsAgain) {
    CMidiPart* part = MakePart(2);
    AddController(part, 1, 0);
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    rig.transport.Record(kRecordRealTime);
    ASSERT_TRUE(player->IsRecordingFlag());
    EXPECT_GT(rig.rig.ports->GetRegisterCount(instrument), 0);

    const int stops = rig.transport.stops;
    player->Seek(480);
    EXPECT_EQ(rig.transport.stops, stops + 1);
    EXPECT_EQ(rig.transport.records, (std::vector<int>{kRecordRealTime, kRecordRealTime}));
    EXPECT_EQ(rig.transport.plays, 0);
    EXPECT_TRUE(rig.transport.recording);

    rig.transport.Stop();
    EXPECT_EQ(rig.rig.ports->GetRegisterCount(instrument), 0);
}

// While recording, the input is taken to the last record, and a MIDI Stop (0xFC) among it
// stops playback. Thru goes to the drum channel of the first selected port only for the drum
// kit.
TEST_F(PlayerMidi, RecorderTakesTheInputAndStopsAtMidiStop) {
    CMidiPart* part = MakePart(2);
    AddController(part, 1, 0);
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    rig.transport.Record(kRecordRealTime);
    CMidiRecorder* recorder = player->GetRecorder();
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->ThruPort(), CMidiRecorder::kNoThru);
    EXPECT_EQ(recorder->ThruChannel(), CMidiRecorder::kNoThru);

    for (DWORD message : {0x00403C90u, 0x000000FCu, 0x00003C80u}) {
        const ly5TimerEvent input{10, message, 0, 0, 0};
        ASSERT_TRUE(timerlib::PutEvent(recorder->GetBuffer(), &input));
    }
    player->OnInputEvent();
    EXPECT_TRUE(Drain(recorder->GetBuffer()).empty());
    EXPECT_FALSE(rig.transport.playing);
    EXPECT_FALSE(player->IsRecordingFlag());

    recorder->Begin(kRecordDrumKit);
    EXPECT_EQ(recorder->ThruPort(), 0);  // the mapper, chosen with an empty profile
    EXPECT_EQ(recorder->ThruChannel(), 9);
    recorder->End();
    // The drum kit made the keyboard map; the program deletes it at exit.
    delete CMidiKeyboardMap::Instance();
}

// The console's "Default": the setup goes out again in full, each instrument's program with it
// (through the playback window to the mapper's device).
TEST(PlayerDefaultSetup, SendsEveryInstrumentsProgramAgain) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load()) << rig.error;
    Score s(1, 1);
    ASSERT_NE(s.Note(0, 0, 0, kWhole, kC5), nullptr);
    s.Finish();
    CMidiInstrument* instrument = s.grid.Staff(0)->GetVoiceInstrument(0);
    ASSERT_NE(instrument, nullptr);
    instrument->SetProgramOverride(40);
    auto* player = dynamic_cast<CMidiPlayer*>(s.midi.GetPlayer(false));
    ASSERT_NE(player, nullptr);
    rig.Sent(0);
    player->SendDefaultSetup();
    const DWORD programChange = 0xC0u | static_cast<DWORD>(instrument->GetChannel()) | 40u << 8;
    bool sent = false;
    for (const ly5SentMessage& m : rig.Sent(0)) sent = sent || (m.message & 0xFFFF) == programChange;
    EXPECT_TRUE(sent);
    s.midi.DetachPlayer();
}

}  // namespace player_test
