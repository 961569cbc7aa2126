// The timer library's scheduler, buffers, reports, input and thru, on the virtual clock with
// fake devices (device 0 plays ports 0 and 1, device 1 port 2, device 2 port 3).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

#include "platform/threads.h"
#include "tests/platform/ly5timer/fixture.h"

namespace lytest {
namespace {

// Given as the time of a message in place of a tick.
constexpr DWORD kAtOnce = 0xFFFFFFFF;

// (time in microseconds, message) of what a device was sent.
std::vector<std::pair<std::int64_t, DWORD>> Times(const std::vector<ly5SentMessage>& sent) {
    std::vector<std::pair<std::int64_t, DWORD>> out;
    for (const ly5SentMessage& m : sent) out.emplace_back(m.timeUs, m.message);
    return out;
}

// Only the note-ons, as (time, key).
std::vector<std::pair<std::int64_t, int>> NoteOns(const std::vector<ly5SentMessage>& sent) {
    // A note-on with velocity 0 means a note-off in MIDI, so it is left out. In 0x643C90 the
    // status is 0x90, the key 0x3C (60) and the velocity 0x64 (100).
    std::vector<std::pair<std::int64_t, int>> out;
    for (const ly5SentMessage& m : sent)
        if ((m.message & 0xF0) == 0x90 && ((m.message >> 16) & 0x7F) != 0)
            out.emplace_back(m.timeUs, static_cast<int>((m.message >> 8) & 0x7F));
    return out;
}

using P = std::pair<std::int64_t, DWORD>;
using K = std::pair<std::int64_t, int>;

TEST_F(TimerTest, BuffersKeepOrderAndRefuseBadHandles) {
    EXPECT_EQ(lib.AllocCircularBuffer(0), nullptr);
    LY5BUFFER b = lib.AllocCircularBuffer(3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(lib.IsBufEmpty(b), 1);
    EXPECT_EQ(lib.GetNextTime(b), 0xFFFFFFFFu);
    for (DWORD t : {10u, 20u, 30u}) {
        ly5TimerEvent e = Record(t, t + 1);
        EXPECT_EQ(lib.PutEvent(b, &e), 1);
    }
    // A buffer of three holds three records, with no slot kept back; the fourth put is refused and
    // leaves the last put time at 30.
    ly5TimerEvent extra = Record(40, 41);
    EXPECT_EQ(lib.PutEvent(b, &extra), 0);
    EXPECT_EQ(lib.IsBufFull(b), 1);
    EXPECT_EQ(lib.GetLastPutTime(b), 30u);
    EXPECT_EQ(lib.GetNextTime(b), 10u);
    ly5TimerEvent e{};
    EXPECT_EQ(lib.GetLastPutEvent(b, &e), 1);
    EXPECT_EQ(e.message, 31u);
    for (DWORD t : {10u, 20u, 30u}) {
        // Success is read from the low 16 bits of the result only.
        ASSERT_NE(lib.GetEvent(b, &e) & 0xFFFF, 0);
        EXPECT_EQ(e.time, t);
    }
    EXPECT_EQ(lib.GetEvent(b, &e) & 0xFFFF, 0);
    EXPECT_EQ(lib.CBufGetDir(b), 1);
    EXPECT_EQ(lib.CBufSetDir(b, -1), 1);
    EXPECT_EQ(lib.CBufGetDir(b), -1);
    EXPECT_EQ(lib.FreeCircularBuffer(b), 1);
    // A freed handle is no buffer any more.
    EXPECT_EQ(lib.PutEvent(b, &extra), 0);
    // A dead handle reports both full and empty, so a loop that fills until full and one that
    // drains until empty both end.
    EXPECT_EQ(lib.IsBufFull(b), 1);
    EXPECT_EQ(lib.IsBufEmpty(b), 1);
    EXPECT_EQ(lib.FreeCircularBuffer(b), 0);
    EXPECT_EQ(lib.SetPending_WM_PERIOD(b, 0), 0);
}

TEST_F(TimerTest, RecordsComeOutAtTheirTicksAndTheLastCookieIsReported) {
    DefaultTempo();
    // A tick lasts 500000 / 120 microseconds, so ticks 0, 120 and 240 fall at 0, 500,000 and
    // 1,000,000. The cookies are 11, 12 and 13.
    for (DWORD i = 0; i < 3; ++i) {
        ly5TimerEvent e = Record(120 * i, NoteOn(1, 0, 60 + static_cast<int>(i), 100), 0, 11 + i);
        ASSERT_EQ(lib.PutEvent(out, &e), 1);
    }
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 0x2), 1);
    lib.test->AdvanceClock(0);
    // The port number in the top byte picks the device and is gone from what the device gets:
    // 0x01643C90 arrives as 0x643C90.
    EXPECT_EQ(Times(Sent(0)), (std::vector<P>{{0, 0x643C90}}));
    // One microsecond short of tick 120, so nothing may go out yet.
    lib.test->AdvanceClock(499'999);
    EXPECT_TRUE(Sent(0).empty());
    lib.test->AdvanceClock(1);
    EXPECT_EQ(Times(Sent(0)), (std::vector<P>{{500'000, 0x643D90}}));
    lib.test->AdvanceClock(500'000);
    EXPECT_EQ(Times(Sent(0)), (std::vector<P>{{1'000'000, 0x643E90}}));

    // The first report went out at once; the later ones wait until the program re-arms.
    auto taken = window.Take(WM_TAKENEVENT);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].wParam, 0u);
    EXPECT_EQ(taken[0].lParam, 11);
    EXPECT_EQ(lib.IsPending_WM_TAKENEVENT(out), 1);
    EXPECT_EQ(lib.SetPending_WM_TAKENEVENT(out, 0), 1);
    lib.test->AdvanceClock(0);
    taken = window.Take(WM_TAKENEVENT);
    ASSERT_EQ(taken.size(), 1u);
    // The held report carries the newest record, tick 240 with cookie 13; cookie 12 gets no report
    // of its own.
    EXPECT_EQ(taken[0].wParam, 240u);
    EXPECT_EQ(taken[0].lParam, 13);
    EXPECT_EQ(lib.StopTimer(), 1);
    EXPECT_EQ(lib.StopTimer(), 0);
}

TEST_F(TimerTest, PeriodCarriesTheTickAndWaitsForTheProgram) {
    DefaultTempo();
    // Tick 100000 is almost seven minutes away, so no note falls due while the test runs.
    ly5TimerEvent far = Record(100000, NoteOn(1, 0, 60, 1));
    lib.PutEvent(out, &far);
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 0x2), 1);
    lib.test->AdvanceClock(0);
    auto period = window.Take(WM_PERIOD);
    ASSERT_EQ(period.size(), 1u);
    EXPECT_EQ(period[0].lParam, 0);
    lib.test->AdvanceClock(200'000);
    // The first report is still pending, so the time that passes posts nothing more.
    EXPECT_TRUE(window.Take(WM_PERIOD).empty());
    lib.SetPending_WM_PERIOD(out, 0);
    lib.test->AdvanceClock(0);
    period = window.Take(WM_PERIOD);
    ASSERT_EQ(period.size(), 1u);
    EXPECT_EQ(period[0].lParam, 48);  // 200 ms at 120 ticks per half second
    lib.test->AdvanceClock(100'000);
    // The second report set the pending state again, and nobody has cleared it.
    EXPECT_TRUE(window.Take(WM_PERIOD).empty());
}

TEST_F(TimerTest, TempoAppliesFromItsTick) {
    // The same change from tick 120 as a record in the buffer and as a word with its tick.
    for (bool inBuffer : {true, false}) {
        SCOPED_TRACE(inBuffer ? "record" : "message");
        lib.ClearCircularBuffer(out);
        // Both passes expect their first note at time 0, so the virtual clock has to begin again
        // after the 2 seconds of the first pass.
        ASSERT_EQ(lib.test->UseVirtualClock(1), 1);
        DefaultTempo();
        std::vector<ly5TimerEvent> records = {Record(0, NoteOn(1, 0, 60, 100)),
                                              Record(240, NoteOn(1, 0, 62, 100)),
                                              Record(360, NoteOn(1, 0, 64, 100))};
        // Inserted as the second record so that the ticks still ascend: 0, 120, 240, 360.
        if (inBuffer) records.insert(records.begin() + 1, Record(120, Command(LY5CMD_TEMPO, 250000)));
        for (const ly5TimerEvent& e : records) ASSERT_EQ(lib.PutEvent(out, &e), 1);
        ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 0x2), 1);
        // Sent before the clock moves, while tick 120 still lies ahead.
        if (!inBuffer) lib.MidiMessage(Command(LY5CMD_TEMPO, 250000), 120);
        lib.test->AdvanceClock(2'000'000);
        // Tick 120 falls at 500,000. From there 120 ticks take 250,000 microseconds, so tick 240
        // falls at 750,000 and tick 360 at 1,000,000.
        EXPECT_EQ(NoteOns(Sent(0)), (std::vector<K>{{0, 60}, {750'000, 62}, {1'000'000, 64}}));
        lib.StopTimer();
        // Drains what stopping sent, so that the next pass compares only its own notes.
        Sent(0);
    }
}

TEST_F(TimerTest, JumpRecordMovesTheClock) {
    DefaultTempo();
    for (const ly5TimerEvent& e : {Record(0, NoteOn(1, 0, 60, 100)), Record(120, Command(LY5CMD_JUMP, 960)),
                                   Record(960, NoteOn(1, 0, 62, 100)), Record(1080, NoteOn(1, 0, 64, 100))})
        ASSERT_EQ(lib.PutEvent(out, &e), 1);
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 0x2), 1);
    lib.test->AdvanceClock(1'000'000);
    // The jump at tick 120 lands on 960 at once, so key 62 sounds at 500,000 as well; tick 1080 is
    // 120 ticks later, at 1,000,000.
    EXPECT_EQ(NoteOns(Sent(0)), (std::vector<K>{{0, 60}, {500'000, 62}, {1'000'000, 64}}));
    // Discards the reports so far, so that the one after re-arming shows the present tick.
    window.Take(WM_PERIOD);
    lib.SetPending_WM_PERIOD(out, 0);
    lib.test->AdvanceClock(0);
    auto period = window.Take(WM_PERIOD);
    ASSERT_EQ(period.size(), 1u);
    EXPECT_EQ(period[0].lParam, 1080);
}

TEST_F(TimerTest, GoToTimeSendsBackwardMessagesGoingBack) {
    DefaultTempo();
    ASSERT_EQ(lib.SetTimerData(1, 2000, 500, -1, 480, window.hwnd(), out, 0, 0x2), 1);
    // Going backward, the records are put in falling order of time, 360 down to 120.
    EXPECT_EQ(lib.CBufSetDir(out, -1), 1);
    // The note-on is the backward message here, so a note-on at the device shows that the backward
    // one was chosen.
    for (const ly5TimerEvent& e : {Record(360, NoteOff(1, 0, 72), NoteOn(1, 0, 72, 90)),
                                   Record(240, NoteOff(1, 0, 71), NoteOn(1, 0, 71, 90)),
                                   Record(120, NoteOff(1, 0, 70), NoteOn(1, 0, 70, 90))})
        ASSERT_EQ(lib.PutEvent(out, &e), 1);
    // The clock stands still until told.
    lib.test->AdvanceClock(1'000'000);
    EXPECT_TRUE(Sent(0).empty());
    EXPECT_EQ(lib.GoToTime(300, window.hwnd(), out, 0), 1);
    lib.test->AdvanceClock(0);
    // Going from 480 to 300 passes only the record at 360. The time stays 1,000,000 because
    // GoToTime moves the position, not the virtual clock.
    EXPECT_EQ(NoteOns(Sent(0)), (std::vector<K>{{1'000'000, 72}}));
    EXPECT_EQ(lib.GoToTime(100, window.hwnd(), out, 0), 1);
    lib.test->AdvanceClock(0);
    // From 300 to 100 the records at 240 and 120 are passed, in that order.
    EXPECT_EQ(NoteOns(Sent(0)), (std::vector<K>{{1'000'000, 71}, {1'000'000, 70}}));
    auto period = window.Take(WM_PERIOD);
    ASSERT_FALSE(period.empty());
    // The first report comes from the first GoToTime and carries its target.
    EXPECT_EQ(period[0].lParam, 300);

    // Forward again: the forward message.
    EXPECT_EQ(lib.CBufSetDir(out, 1), -1);
    ly5TimerEvent e = Record(200, NoteOn(1, 0, 65, 80), NoteOff(1, 0, 65));
    lib.PutEvent(out, &e);
    lib.GoToTime(250, window.hwnd(), out, 0);
    lib.test->AdvanceClock(0);
    // From 100 to 250 the record at 200 is passed forward, so its ordinary message goes out.
    EXPECT_EQ(NoteOns(Sent(0)), (std::vector<K>{{1'000'000, 65}}));
}

TEST_F(TimerTest, InputBecomesARecordWithItsDeviceAndGoesThru) {
    DefaultTempo();
    LY5BUFFER in = lib.AllocCircularBuffer(4096);
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(lib.SetTimerData(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 0x6), 1);
    lib.MidiMessage(Command(LY5CMD_THRU_TARGET, 2 << 16 | 3 << 12), 0);       // port 2, channel 3
    ASSERT_EQ(lib.StartRecord(1, window.hwnd(), out, in, 0, -1, 0, 0x2), 1);  // input device 1
    lib.test->AdvanceClock(250'000);
    EXPECT_EQ(lib.test->InjectInput(1, 0x643C90), 1);
    EXPECT_EQ(lib.test->InjectInput(0, 0x643E90), 0);  // device 0 is not recorded: not open

    ly5TimerEvent r{};
    ASSERT_EQ(lib.GetEvent(in, &r) & 0xFFFF, 1);
    // 250 ms at 120 ticks per half second is tick 60.
    EXPECT_EQ(r.time, 60u);
    // The top byte of a recorded word is the number of the input device, here 1.
    EXPECT_EQ(r.message, 0x01643C90u);
    EXPECT_EQ(lib.test->InjectInput(1, 0xF8), 1);  // timing clock is not recorded
    EXPECT_EQ(lib.GetEvent(in, &r) & 0xFFFF, 0);
    EXPECT_EQ(window.Take(WM_INPUTEVENT).size(), 1u);
    // Thru puts the note on channel 3 (0x90 becomes 0x93), and port 2 plays on device 1.
    EXPECT_EQ(Times(Sent(1)), (std::vector<P>{{250'000, 0x643C93}}));

    // The next input waits for the program to re-arm.
    lib.test->InjectInput(1, 0x003C80);
    EXPECT_TRUE(window.Take(WM_INPUTEVENT).empty());
    lib.SetPending_WM_INPUTEVENT(in, 0);
    lib.test->AdvanceClock(0);
    EXPECT_EQ(window.Take(WM_INPUTEVENT).size(), 1u);

    // A word the program sends as input (its keyboard) is recorded too.
    lib.MidiMessage(Command(LY5CMD_INPUT, 0x502A99), 0);
    // The first read takes the note-off injected above, the second the word sent by the program.
    ASSERT_EQ(lib.GetEvent(in, &r) & 0xFFFF, 1);
    ASSERT_EQ(lib.GetEvent(in, &r) & 0xFFFF, 1);
    // A word sent by the program is recorded with 0 in the top byte, in place of the command.
    EXPECT_EQ(r.message, 0x00502A99u);
    // Thru replaces the channel of both words: 0x80 becomes 0x83 and 0x99 becomes 0x93.
    EXPECT_EQ(Times(Sent(1)), (std::vector<P>{{250'000, 0x003C83}, {250'000, 0x502A93}}));

    EXPECT_EQ(lib.StopRecord(), 1);
    // Once recording stops, the device no longer takes input.
    EXPECT_EQ(lib.test->InjectInput(1, 0x643C90), 0);
    lib.FreeCircularBuffer(in);
}

TEST_F(TimerTest, EchoForwardsInputUnchanged) {
    EXPECT_EQ(lib.StartEcho(0x1, 0x8), 1);  // input device 0 to port 3
    EXPECT_EQ(lib.test->InjectInput(0, 0x403090), 1);
    EXPECT_EQ(lib.test->InjectInput(0, 0xF8), 1);  // not a channel message: not echoed
    // Port 3 plays on device 2, and the word keeps its channel.
    EXPECT_EQ(Times(Sent(2)), (std::vector<P>{{0, 0x403090}}));
    EXPECT_EQ(lib.StopEcho(), 1);
    EXPECT_EQ(lib.StopEcho(), 0);
    EXPECT_EQ(lib.StartEcho(0x10, 0x8), 0);  // no such input device
}

TEST_F(TimerTest, SynchroStartWaitsForTheFirstInput) {
    DefaultTempo();
    LY5BUFFER in = lib.AllocCircularBuffer(64);
    ly5TimerEvent e = Record(120, NoteOn(1, 0, 60, 100));
    lib.PutEvent(out, &e);
    lib.SetTimerData(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 0x2);
    // The 1 before the device mask asks for the synchro start; the recording test above passes 0
    // there.
    ASSERT_EQ(lib.StartRecord(1, window.hwnd(), out, in, 0, -1, 1, 0x1), 1);
    lib.test->AdvanceClock(1'000'000);
    EXPECT_TRUE(Sent(0).empty());
    EXPECT_TRUE(window.Take(WM_PERIOD).empty());
    lib.test->InjectInput(0, 0x643090);
    ly5TimerEvent r{};
    ASSERT_EQ(lib.GetEvent(in, &r) & 0xFFFF, 1);
    // The first input sets tick 0, although the virtual clock already stands at 1,000,000.
    EXPECT_EQ(r.time, 0u);
    lib.test->AdvanceClock(500'000);
    // Tick 120 comes 500,000 microseconds after that input, hence 1,500,000.
    EXPECT_EQ(NoteOns(Sent(0)), (std::vector<K>{{1'500'000, 60}}));
    lib.FreeCircularBuffer(in);
}

TEST_F(TimerTest, RefillIsAskedEarlyAndOnceMoreAfterTheLastReport) {
    DefaultTempo();
    LY5BUFFER small = lib.AllocCircularBuffer(8);
    for (DWORD i = 0; i < 8; ++i) {
        ly5TimerEvent e = Record(24 * i, NoteOn(1, 0, 60, 100), 0, i + 1);  // every 100 ms
        ASSERT_EQ(lib.PutEvent(small, &e), 1);
    }
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), small, 0, 0x2), 1);
    // The records at 0 to 400 ms have gone out, so three are left and no refill is asked for yet.
    lib.test->AdvanceClock(499'999);
    EXPECT_TRUE(window.Take(WM_ENDOFDATA).empty());
    lib.test->AdvanceClock(1);  // two records left of eight
    EXPECT_EQ(window.Take(WM_ENDOFDATA).size(), 1u);
    // This reaches 800 ms; the last record was due at 700 ms.
    lib.test->AdvanceClock(300'000);  // all sent; the last cookie waits for the program
    EXPECT_TRUE(window.Take(WM_ENDOFDATA).empty());
    // Clears the earlier reports, so that the list taken below holds only what re-arming brings.
    window.Take();
    lib.SetPending_WM_TAKENEVENT(small, 0);
    lib.test->AdvanceClock(0);
    auto all = window.Take();
    // The report with the last cookie, 8, has to come before the new request for data.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].message, WM_TAKENEVENT);
    EXPECT_EQ(all[0].lParam, 8);
    EXPECT_EQ(all[1].message, WM_ENDOFDATA);
    lib.test->AdvanceClock(100'000);
    EXPECT_TRUE(window.Take(WM_ENDOFDATA).empty());
    lib.StopTimer();
    lib.FreeCircularBuffer(small);
}

TEST_F(TimerTest, ChannelStateShapesNotes) {
    auto send = [&](DWORD word) { lib.MidiMessage(word, 0); };
    // The payload holds the port from bit 16, the channel from bit 12 and the amount in the low 12
    // bits.
    send(Command(LY5CMD_TRANSPOSE, 1 << 16 | 0 << 12 | 2));                            // port 1 channel 0: +2
    // A negative amount is cut to 12 bits, so -12 becomes 0xFF4. Ones in both port and channel
    // stand for all of them.
    send(Command(LY5CMD_TRANSPOSE, 0xFFF << 12 | (static_cast<DWORD>(-12) & 0xFFF)));  // all: -12
    // Both transpositions add up: 60 + 2 - 12 = 50, which is 0x32.
    send(NoteOn(1, 0, 60, 100));
    send(Command(LY5CMD_TRANSPOSE, 1 << 16 | 0 << 12 | 0));
    // With the channel amount now 0, key 60 would give 48, but the note that sounds is 50, so the
    // note-off goes to 0x32.
    send(NoteOff(1, 0, 60));      // ends the note as it was sent
    send(NoteOn(1, 9, 36, 100));  // the drum channel keeps its keys
    send(Command(LY5CMD_CHANNEL_STATE, 1 << 16 | 0 << 12 | 0x80));
    send(NoteOn(1, 0, 64, 100));  // silenced
    // Clears the transposition too: key 64 on port 2 arrives as 0x40, not 12 lower.
    send(Command(LY5CMD_RESET, 0));
    send(NoteOn(2, 0, 64, 100));  // port 2 plays on device 1
    EXPECT_EQ(Times(Sent(0)), (std::vector<P>{{0, 0x643290}, {0, 0x003280}, {0, 0x642499}}));
    EXPECT_EQ(Times(Sent(1)), (std::vector<P>{{0, 0x644090}}));
}

TEST_F(TimerTest, StopEndsTheNotesThatSound) {
    DefaultTempo();
    ly5TimerEvent e = Record(0, NoteOn(1, 2, 60, 100));
    lib.PutEvent(out, &e);
    lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 0, 0x2);
    lib.test->AdvanceClock(10'000);
    EXPECT_EQ(Sent(0).size(), 1u);
    EXPECT_EQ(lib.StopTimer(), 1);
    const auto sent = Sent(0);
    ASSERT_FALSE(sent.empty());
    // The note-off for key 60 on channel 2 comes first, before anything else that stopping sends.
    EXPECT_EQ(sent[0].message, 0x003C82u);
    for (const ly5SentMessage& m : sent) EXPECT_NE(m.message & 0xF0, 0x90u);
}

TEST_F(TimerTest, MetronomeClicksOnBeatsAndFollowsTheTimeSignature) {
    DefaultTempo();
    // These four settings carry their value in the middle byte of the payload, hence the shift by
    // 8.
    lib.MidiMessage(Command(LY5CMD_METRONOME_PORT, 1 << 8), 0);
    lib.MidiMessage(Command(LY5CMD_METRONOME_CHANNEL, 9 << 8), 0);
    lib.MidiMessage(Command(LY5CMD_METRONOME_KEY_A, 76 << 8), 0);
    lib.MidiMessage(Command(LY5CMD_METRONOME_KEY_B, 77 << 8), 0);
    ly5TimerEvent threeFour = Record(480, Command(LY5CMD_TIME_SIGNATURE, (3 << 8 | 2) << 8));
    lib.PutEvent(out, &threeFour);
    // The buffer holds no notes, so each note-on below is a click.
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, 2 | 4, 0x2), 1);
    lib.test->AdvanceClock(3'500'000);
    // Key 76 marks the start of a bar and key 77 the other beats, one every 500,000 microseconds.
    // The first bar has four beats; from tick 480, at 2,000,000, a bar has three, so the next
    // starts at 3,500,000.
    EXPECT_EQ(NoteOns(Sent(0)), (std::vector<K>{{0, 76},
                                                {500'000, 77},
                                                {1'000'000, 77},
                                                {1'500'000, 77},
                                                {2'000'000, 76},
                                                {2'500'000, 77},
                                                {3'000'000, 77},
                                                {3'500'000, 76}}));
}

TEST_F(TimerTest, TimingClockInputDrivesAnExternalClock) {
    DefaultTempo();
    // An echo to no port sends nothing on, but keeps the device open for the timing clocks.
    ASSERT_EQ(lib.StartEcho(0x1, 0), 1);  // input device 0 open
    for (const ly5TimerEvent& e : {Record(0, NoteOn(1, 0, 60, 100)), Record(120, NoteOn(1, 0, 62, 100)),
                                   Record(240, NoteOn(1, 0, 64, 100))})
        ASSERT_EQ(lib.PutEvent(out, &e), 1);
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), out, LY5_OPTION_EXTERNAL_TIMER, 0x2), 1);
    lib.test->AdvanceClock(2'000'000);  // time alone does not move it
    EXPECT_EQ(NoteOns(Sent(0)), (std::vector<K>{{0, 60}}));
    // Each clock is worth 120 / 24 = 5 ticks, so 23 of them reach tick 115, short of the record at
    // 120.
    for (int i = 0; i < 23; ++i) lib.test->InjectInput(0, 0xF8);
    lib.test->AdvanceClock(0);
    EXPECT_TRUE(Sent(0).empty());
    lib.test->InjectInput(0, 0xF8);  // a quarter note: 24 clocks
    lib.test->AdvanceClock(0);
    // The time is still 2,000,000, since only clocks moved the position.
    EXPECT_EQ(NoteOns(Sent(0)), (std::vector<K>{{2'000'000, 62}}));
    // Start takes it back to where it started.
    lib.test->InjectInput(0, 0xFA);
    for (int i = 0; i < 12; ++i) lib.test->InjectInput(0, 0xF8);
    window.Take(WM_PERIOD);
    lib.SetPending_WM_PERIOD(out, 0);
    lib.test->AdvanceClock(0);
    auto period = window.Take(WM_PERIOD);
    ASSERT_EQ(period.size(), 1u);
    // 12 clocks of 5 ticks from tick 0 give 60; without the return to the start it would be 180.
    EXPECT_EQ(period[0].lParam, 60);
}

// The program's thread fills while the scheduler sends, on the real clock.
TEST_F(TimerTest, FillingWhileSendingKeepsEveryRecordInOrder) {
    // SetUp chose the virtual clock; this test needs the scheduler to run by itself.
    ASSERT_EQ(lib.test->UseVirtualClock(0), 1);
    lib.MidiMessage(Command(LY5CMD_TIME_BASE, 1000 << 10), 0);
    lib.MidiMessage(Command(LY5CMD_TEMPO, 100000), kAtOnce);  // a tick is 0.1 ms
    LY5BUFFER b = lib.AllocCircularBuffer(256);
    // Far more than the 256 the buffer holds, so it must be refilled many times while about 0.2
    // seconds of records play.
    constexpr DWORD kCount = 2000;
    DWORD next = 0;
    auto fill = [&] {
        while (next < kCount && !lib.IsBufFull(b)) {
            ly5TimerEvent e =
                Record(next, NoteOn(1, 0, static_cast<int>(next % 100), 1 + next / 100), 0, next + 1);
            ASSERT_EQ(lib.PutEvent(b, &e), 1);
            ++next;
        }
    };
    // Fills before the start, so that the records for the first ticks are ready when the clock
    // begins.
    fill();
    ASSERT_EQ(lib.StartTimer(1, 2000, 500, -1, 0, window.hwnd(), b, 0, 0x2), 1);
    DWORD lastCookie = 0;
    // Ends the loop if a report is lost, so that the test fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (lastCookie < kCount && std::chrono::steady_clock::now() < deadline) {
        for (const MessageLog::Message& m : window.Take()) {
            if (m.message == WM_ENDOFDATA) fill();
            if (m.message == WM_TAKENEVENT) {
                // Reports may skip cookies but must not go back.
                EXPECT_GE(static_cast<DWORD>(m.lParam), lastCookie);
                lastCookie = static_cast<DWORD>(m.lParam);
                // Without re-arming, no later cookie would be reported and the loop would run to
                // its deadline.
                lib.SetPending_WM_TAKENEVENT(b, 0);
            }
            if (m.message == WM_PERIOD) lib.SetPending_WM_PERIOD(b, 0);
        }
        Sleep(1);
    }
    EXPECT_EQ(lastCookie, kCount);
    lib.StopTimer();
    const auto sent = Sent(0);
    std::vector<DWORD> notes;
    // Leaves out the note-offs that stopping adds.
    for (const ly5SentMessage& m : sent)
        if ((m.message & 0xF0) == 0x90) notes.push_back(m.message);
    ASSERT_EQ(notes.size(), kCount);
    // Compares with port 0 because the port byte is gone from what a device gets. Equal count and
    // equal words at each place show that nothing was lost, doubled or swapped.
    for (DWORD i = 0; i < kCount; ++i)
        ASSERT_EQ(notes[i], (NoteOn(0, 0, static_cast<int>(i % 100), 1 + i / 100))) << i;
    lib.FreeCircularBuffer(b);
}

}  // namespace
}  // namespace lytest
