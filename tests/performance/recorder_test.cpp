// The recorder: input messages become events of the target tracks (split by key, note-ons
// paired with note-offs, controller halves paired), a take is one undo step, and step time
// enters chords one step at a time and moves by beats and bars. Input reaches the recorder
// directly, or through the timer library's input on its virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/midinote.h"
#include "midi/performance/player.h"
#include "midi/performance/recorder.h"
#include "operations/properties.h"
#include "score/midi_instrument.h"
#include "tests/midi/midi_fixture.h"
#include "tests/performance/player_fixture.h"
#include "tests/platform/ly5timer/midi_system.h"

namespace recorder_test {

constexpr std::int32_t kTicksPerQuarter = 480;

DWORD Message(int status, int data1, int data2) {
    return static_cast<DWORD>(status) | static_cast<DWORD>(data1) << 8 | static_cast<DWORD>(data2) << 16;
}

// A MIDI document without score at 480 ticks a quarter: one part of a conductor and two tracks
// and COLUMNS columns of NUMERATOR/4.
struct MidiDocument : miditest::Document {
    explicit MidiDocument(int columns = 4, int numerator = 4) {
        midi.SetTicksPerQuarter(kTicksPerQuarter);
        part = MakePart(3, columns);
        if (numerator != 4) part->GetFirstSystem()->SetTimeSignatureFromHere({numerator, 4, 24, 8});
    }
    CMidiTrack* Track(int i) const { return part->GetTrack(i); }
    CMidiPart* part = nullptr;
};

// The channel events of tracks 1 and 2, in order, as text: "1 note 60 @0 /240 v100",
// "1 ctl 7=8197", "2 pc 33", "1 bend 10256", "1 poly 60=20", "1 press 30".
std::vector<std::string> Events(const MidiDocument& doc) {
    std::vector<std::string> out;
    for (int t = 1; t <= 2; ++t)
        for (CMidiMeasure* m = doc.Track(t)->GetFirstMeasure(); m; m = doc.Track(t)->NextMeasure(m))
            for (CMidiTrackEvent* e : m->GetEvents()) {
                const std::string prefix = std::to_string(t) + " ";
                if (const CMidiNote* n = NoteCast(e)) {
                    if (n->GetTiedPrev()) continue;
                    out.push_back(prefix + "note " + std::to_string(n->GetKey()) + " @" +
                                  std::to_string(n->GetTick()) + " /" +
                                  std::to_string(n->GetTiedDuration(0)) + " v" +
                                  std::to_string(n->GetOnVelocity()));
                } else if (auto* c = dynamic_cast<const CMidiControlEvent*>(e)) {
                    out.push_back(prefix + "ctl " + std::to_string(c->GetController()) + "=" +
                                  std::to_string(c->GetValue()));
                } else if (auto* p = dynamic_cast<const CMidiProgramChange*>(e)) {
                    out.push_back(prefix + "pc " + std::to_string(p->GetValue()));
                } else if (auto* b = dynamic_cast<const CMidiPitchBend*>(e)) {
                    out.push_back(prefix + "bend " + std::to_string(b->GetBend()));
                }
            }
    return out;
}

// The player of DOC, current in the rig's transport, with the recorder's targets: tracks 1 and
// 2 split at 60.
CMidiPlayer* SplitPlayer(playertest::Rig& rig, MidiDocument& doc) {
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    player->GetRecorder()->SetTargets({doc.Track(1), doc.Track(2)}, {60, CMidiRecorder::kNoSplit});
    return player;
}

struct Sent {
    std::int32_t tick;
    DWORD message;
};

TEST(Recorder, MessagesBecomeEventsOfTheirTargets) {
    struct Row {
        const char* what;
        std::vector<Sent> input;
        std::vector<std::string> expected;
    };
    const Row rows[] = {
        {"key 60 goes to the first target, 61 to the second",
         {{0, Message(0x90, 60, 100)},
          {0, Message(0x91, 61, 90)},
          {240, Message(0x80, 60, 0)},
          {480, Message(0x91, 61, 0)}},
         {"1 note 60 @0 /240 v100", "2 note 61 @0 /480 v90"}},
        {"a note-off without its note-on records nothing", {{100, Message(0x80, 62, 64)}}, {}},
        {"controller 7, then 39 at the same tick, makes one 14-bit event",
         {{100, Message(0xB0, 7, 64)}, {100, Message(0xB0, 39, 5)}},
         {"1 ctl 7=8197"}},
        {"controller 39 at another tick is an event of its own",
         {{100, Message(0xB0, 7, 64)}, {200, Message(0xB0, 39, 5)}},
         {"1 ctl 7=8192", "1 ctl 39=5"}},
        {"a switch controller keeps its 7-bit value", {{100, Message(0xB0, 64, 127)}}, {"2 ctl 64=127"}},
        {"program change", {{0, Message(0xC0, 33, 0)}}, {"1 pc 33"}},
        {"pitch bend: data1 + data2 x 128", {{50, Message(0xE0, 0x10, 0x50)}}, {"1 bend 10256"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        playertest::Rig rig;
        ASSERT_TRUE(rig.loaded);
        MidiDocument doc;
        CMidiPlayer* player = SplitPlayer(rig, doc);
        rig.transport.Record(kRecordRealTime);
        for (const Sent& s : row.input) player->GetRecorder()->InsertRecordedMessage(s.tick, s.message);
        rig.transport.Stop();
        EXPECT_EQ(Events(doc), row.expected);
    }
}

// A track without staff records on the first channel no instrument uses (9 is the drums'): the
// first take inserts an instrument there, without transposition; the next take plays it again.
TEST(Recorder, ATrackWithoutStaffGetsAnInstrumentOnAFreeChannelOnce) {
    playertest::Rig rig;
    ASSERT_TRUE(rig.loaded);
    MidiDocument doc;
    for (int channel : {0, 1}) {
        CMidiInstrument* used = doc.instruments.CreateInstrument();
        used->SetChannel(channel);
    }
    CMidiPlayer* player = rig.PlayerOf(doc.midi);
    player->GetRecorder()->SetSingleTarget(doc.Track(1));
    EXPECT_EQ(player->GetRecorder()->GetVoices(), std::vector<int>{2});
    for (int take = 0; take < 2; ++take) {
        rig.transport.Record(kRecordRealTime);
        // Two input devices on channel 0.
        player->GetRecorder()->InsertRecordedMessage(0, Message(0x90, 60, 100));
        player->GetRecorder()->InsertRecordedMessage(10, Message(0x90, 62, 100) | 1u << 24);
        player->GetRecorder()->InsertRecordedMessage(100, Message(0x80, 60, 0));
        player->GetRecorder()->InsertRecordedMessage(100, Message(0x80, 62, 0) | 1u << 24);
        rig.transport.Stop();
    }
    std::vector<CMidiInstrument*> onChannel2;
    for (CMidiInstrument* instrument : doc.instruments.GetInstruments())
        if (instrument->GetChannel() == 2) onChannel2.push_back(instrument);
    ASSERT_EQ(onChannel2.size(), 1u);
    EXPECT_EQ(onChannel2[0]->GetTransposition(), 0);
    EXPECT_EQ(Events(doc).size(), 4u);
    for (CMidiMeasure* m = doc.Track(1)->GetFirstMeasure(); m; m = doc.Track(1)->NextMeasure(m))
        for (CMidiTrackEvent* e : m->GetEvents())
            if (NoteCast(e)) EXPECT_EQ(e->GetInstrument(), onChannel2[0]);
}

// Step time: a chord held and released is one step of three notes; the position moves once, by
// the step value (a quarter at the start, 480 ticks); 323 takes the step back.
TEST(Recorder, StepTimeEntersAChordAsOneStepThatUndoTakesBack) {
    playertest::Rig rig;
    ASSERT_TRUE(rig.loaded);
    MidiDocument doc;
    CMidiPlayer* player = SplitPlayer(rig, doc);
    player->GetRecorder()->SetSingleTarget(doc.Track(1));
    rig.transport.Record(kRecordStepTime);
    CMidiRecorder* recorder = player->GetRecorder();
    ASSERT_EQ(player->GetPosition(), 0);

    // 318: a quarter.
    recorder->StepAdvance(318);
    for (int key : {60, 64, 67}) recorder->InsertRecordedMessage(9999, Message(0x90, key, 80));
    recorder->InsertRecordedMessage(9999, Message(0x80, 64, 0));
    EXPECT_EQ(player->GetPosition(), 0) << "keys are still held";
    recorder->InsertRecordedMessage(9999, Message(0x80, 60, 0));
    recorder->InsertRecordedMessage(9999, Message(0x80, 67, 0));
    std::vector<std::string> chord = Events(doc);
    std::sort(chord.begin(), chord.end());
    EXPECT_EQ(chord, (std::vector<std::string>{"1 note 60 @0 /480 v80", "1 note 64 @0 /480 v80",
                                               "1 note 67 @0 /480 v80"}));
    EXPECT_EQ(player->GetPosition(), 480);
    EXPECT_EQ(recorder->GetStepCount(), 1);
    ASSERT_EQ(doc.undo.UndoCount(), 1u);
    EXPECT_EQ(doc.undo.GetGroup(0)->GetNameId(), 44169);

    // An eighth (319: half a quarter) after it.
    recorder->StepAdvance(319);
    recorder->InsertRecordedMessage(0, Message(0x90, 62, 70));
    recorder->InsertRecordedMessage(0, Message(0x90, 62, 0));
    EXPECT_EQ(player->GetPosition(), 720);
    EXPECT_EQ(doc.undo.UndoCount(), 2u);

    recorder->StepAdvance(CMidiRecorder::kStepUndo);
    EXPECT_EQ(player->GetPosition(), 480);
    EXPECT_EQ(recorder->GetStepCount(), 1);
    EXPECT_EQ(Events(doc).size(), 3u);
    recorder->StepAdvance(318);
    recorder->StepAdvance(CMidiRecorder::kStepUndo);
    EXPECT_EQ(player->GetPosition(), 0);
    EXPECT_TRUE(Events(doc).empty());
    rig.transport.Stop();
}

// The keypad's moves by beat (324, 325) and bar (326, 327) on columns of 4/4 (1920 ticks, beats
// of 480) and of 3/4 (1440 ticks), four columns; beyond the last column the bars go on.
TEST(Recorder, StepTimeMovesByBeatsAndBars) {
    struct Row {
        int numerator;
        std::int32_t from;
        int code;
        std::int32_t to;
    };
    const Row rows[] = {
        {4, 2400, 324, 1920},                        // beat 1 of bar 1 back to beat 0
        {4, 1920, 324, 1440},                        // beat 0 back to the last beat of bar 0
        {4, 0, 324, 0},                              // nothing before the start
        {4, 2400, 325, 2880},                        // beat 1 to beat 2
        {4, 3360, 325, 3840},                        // the last beat to the next bar
        {4, 2400, 326, 0},                           // to the start of the previous bar
        {4, 0, 326, 0},       {4, 2400, 327, 3840},  // to the start of the next bar
        {4, 6240, 327, 7680},                        // from the last column to the first bar beyond it
        {4, 7680, 327, 9600},                        // and on to the next bar beyond
        {4, 9600, 326, 7680},                        // back one bar beyond the end
        {4, 7680, 324, 7200},                        // the last beat of the last column
        {3, 1440, 324, 960},                         // 3/4: the last beat of bar 0
        {3, 2400, 325, 2880},                        // beat 2 of bar 1 to bar 2
        {3, 2880, 326, 1440}, {3, 1000, 327, 1440},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.numerator) + "/4 from " + std::to_string(row.from) + " code " +
                     std::to_string(row.code));
        playertest::Rig rig;
        ASSERT_TRUE(rig.loaded);
        MidiDocument doc(4, row.numerator);
        CMidiPlayer* player = SplitPlayer(rig, doc);
        rig.transport.Record(kRecordStepTime);
        player->SetPosition(row.from);
        ASSERT_EQ(player->GetPosition(), row.from);
        player->GetRecorder()->StepAdvance(row.code);
        EXPECT_EQ(player->GetPosition(), row.to);
        rig.transport.Stop();
    }
}

// Input DEVICE alone chosen in the devices dialog, and DOC recording in real time into its
// second track; false when the recording did not start.
bool RecordFromInput(playtest::PlaybackRig& rig, int device, MidiDocument& doc) {
    static int chosen = -1;
    chosen = device;
    ly::ScopedService<MidiDevicesDialogService> dialog(
        [](CWnd*, const MidiOutPortList&, const MidiInDeviceList&, DWORD&, DWORD& inputMask) {
            inputMask = 1u << (chosen + 1);  // input device 0 is bit 1
            return true;
        });
    if (!rig.ports->ShowDevicesDialog(nullptr)) return false;
    auto* player = dynamic_cast<CMidiPlayer*>(doc.midi.GetPlayer(true));
    if (!player) return false;
    player->GetRecorder()->SetSingleTarget(doc.Track(1));
    doc.midi.Record(kRecordRealTime);
    return doc.midi.IsRecording();
}

// A melody played into the timer library's input on its virtual clock while the document
// records (120 quarters a minute, so 480 ticks are 500 ms): the track holds the same keys,
// velocities and times, and one undo takes the take away.
TEST(Recorder, AMelodyPlayedIntoTheLibraryIsRecordedExactlyAndUndoneInOneStep) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load(1, 1)) << rig.error;
    MidiDocument doc(2);
    ASSERT_TRUE(RecordFromInput(rig, 0, doc));

    struct Played {
        int key, velocity;
        std::int32_t on, off;  // ticks
    };
    // C D E in quarters, then a G over the bar line, and a chord of two.
    const Played melody[] = {{60, 100, 0, 480},    {62, 90, 480, 960},    {64, 80, 960, 1440},
                             {67, 70, 1440, 2400}, {72, 110, 2400, 2880}, {76, 60, 2400, 3360}};
    struct Input {
        std::int32_t tick;
        DWORD message;
    };
    std::vector<Input> inputs;
    for (const Played& p : melody) {
        inputs.push_back({p.on, Message(0x90, p.key, p.velocity)});
        inputs.push_back({p.off, Message(0x80, p.key, 0)});
    }
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const Input& a, const Input& b) { return a.tick < b.tick; });
    std::int64_t now = 0;  // microseconds
    for (const Input& in : inputs) {
        const std::int64_t due = std::int64_t(in.tick) * 500000 / kTicksPerQuarter;
        if (due > now) {
            rig.test->AdvanceClock(due - now);
            ly::PumpMessages();
            now = due;
        }
        ASSERT_EQ(rig.test->InjectInput(0, in.message), 1);
    }
    rig.Run(100);
    doc.midi.Stop();
    EXPECT_FALSE(doc.midi.IsRecording());

    std::vector<std::string> expected;
    for (const Played& p : melody)
        expected.push_back("1 note " + std::to_string(p.key) + " @" + std::to_string(p.on) + " /" +
                           std::to_string(p.off - p.on) + " v" + std::to_string(p.velocity));
    std::vector<std::string> recorded = Events(doc);
    std::sort(recorded.begin(), recorded.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(recorded, expected);

    ASSERT_EQ(doc.undo.UndoCount(), 1u);
    EXPECT_EQ(doc.undo.GetGroup(0)->GetNameId(), 44167);
    ASSERT_TRUE(doc.undo.Undo());
    EXPECT_TRUE(Events(doc).empty());
}

// With a lead-in of one bar (4/4, 1920 ticks) the library's time 0 stands for tick -1920: what
// is played during the lead-in is not recorded, and a note played half a bar after it lands
// half a bar into the first bar.
TEST(Recorder, ALeadInBarIsNotRecordedAndTheTakeStartsAfterIt) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load(1, 1)) << rig.error;
    ly::ScopedService<MidiDevicesDialogService> dialog(
        [](CWnd*, const MidiOutPortList&, const MidiInDeviceList&, DWORD&, DWORD& inputMask) {
            inputMask = 0x2;
            return true;
        });
    ASSERT_TRUE(rig.ports->ShowDevicesDialog(nullptr));
    IPropertiesOwner settings;
    settings.NewSettingSet();
    settings.AddIntItem(1440, false, 0);  // synchro start off
    settings.AddIntItem(1441, false, 1);  // one bar of lead-in
    ly::ScopedService<ly::ProgramSettingsService> program(&settings);
    MidiDocument doc(2);
    auto* player = dynamic_cast<CMidiPlayer*>(doc.midi.GetPlayer(true));
    ASSERT_NE(player, nullptr);
    player->GetRecorder()->SetSingleTarget(doc.Track(1));
    EXPECT_EQ(player->GetRecorder()->LeadInOffset(kRecordRealTime), -1920);
    EXPECT_EQ(player->GetRecorder()->LeadInOffset(kRecordStepTime), 0);
    doc.midi.Record(kRecordRealTime);
    ASSERT_TRUE(doc.midi.IsRecording());
    EXPECT_EQ(player->GetOffset(), -1920);

    // 480 ticks are 500 ms: key 50 during the lead-in, key 60 from 2400 to 2880.
    rig.Run(500);
    ASSERT_EQ(rig.test->InjectInput(0, Message(0x90, 50, 100)), 1);
    rig.Run(500);
    ASSERT_EQ(rig.test->InjectInput(0, Message(0x80, 50, 0)), 1);
    rig.Run(1500);
    ASSERT_EQ(rig.test->InjectInput(0, Message(0x90, 60, 100)), 1);
    rig.Run(500);
    ASSERT_EQ(rig.test->InjectInput(0, Message(0x80, 60, 0)), 1);
    rig.Run(100);
    doc.midi.Stop();
    EXPECT_EQ(Events(doc), std::vector<std::string>{"1 note 60 @480 /480 v100"});
}

// Where a MIDI system runs: a melody sent from a port of that system into the library's real
// input devices on the real clock is recorded with its keys in the order they were played. A
// JACK server without real-time scheduling may drop events on a busy machine: what arrives
// must still come in order, and most of it must arrive.
TEST(Recorder, AMelodyFromAMidiPortIsRecordedInOrder) {
    lytest::MidiSystem system;
    const std::string why = system.Start();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(system.OpenSource("lyrano-record-keys"), "");
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load(0, 0, false)) << rig.error;
    int device = -1;
    for (std::size_t i = 0; i < rig.ports->GetInputDevices().size(); ++i)
        if (rig.ports->GetInputDevices()[i].GetName().find("lyrano-record-keys") != std::string::npos)
            device = static_cast<int>(i);
    ASSERT_GE(device, 0) << "the sending port is not among the input devices";
    MidiDocument doc(2);
    ASSERT_TRUE(RecordFromInput(rig, device, doc));

    auto wait = [](int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            ly::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    const std::vector<int> melody = {60, 62, 64, 65, 67, 69, 71, 72};
    wait(100);
    for (int key : melody) {
        const auto k = static_cast<unsigned char>(key);
        ASSERT_TRUE(system.Send("lyrano-record-keys", {0x90, k, 100}));
        wait(60);
        ASSERT_TRUE(system.Send("lyrano-record-keys", {0x80, k, 0}));
        wait(40);
    }
    wait(300);
    doc.midi.Stop();

    std::vector<std::pair<std::int32_t, int>> recorded;  // (tick, key)
    for (CMidiMeasure* m = doc.Track(1)->GetFirstMeasure(); m; m = doc.Track(1)->NextMeasure(m))
        for (CMidiTrackEvent* e : m->GetEvents())
            if (const CMidiNote* n = NoteCast(e); n && !n->GetTiedPrev())
                recorded.emplace_back(n->GetTick(), n->GetKey());
    std::stable_sort(recorded.begin(), recorded.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t next = 0;
    for (const auto& [tick, key] : recorded) {
        while (next < melody.size() && melody[next] != key) ++next;
        ASSERT_LT(next, melody.size()) << "key " << key << " came out of order or was never played";
        ++next;
    }
    EXPECT_GE(recorded.size(), melody.size() / 2) << "most of the melody was lost";
}

// Removing the last target while recording stops the recording.
TEST(Recorder, RemovingTheLastTargetStopsRecording) {
    playertest::Rig rig;
    ASSERT_TRUE(rig.loaded);
    MidiDocument doc;
    CMidiPlayer* player = SplitPlayer(rig, doc);
    rig.transport.Record(kRecordRealTime);
    player->GetRecorder()->OnTrackRemoved(doc.Track(1));
    EXPECT_TRUE(rig.transport.recording);
    player->GetRecorder()->OnTrackRemoved(doc.Track(2));
    EXPECT_FALSE(rig.transport.recording);
}

// Playing on past the last bar of a score records into new bars of the score: the notes stay
// where they were played, and one undo takes the take and its bars away.
TEST(Recorder, ATakePastTheLastBarOfAScoreAddsBarsAndKeepsItsNotes) {
    playertest::Rig rig;
    ASSERT_TRUE(rig.loaded);
    playertest::Score score(1, 1);
    score.Finish();
    CMidiTrack* track = score.midi.GetPart(0)->GetTrack(1);
    CMidiPlayer* player = rig.PlayerOf(score.midi);
    player->GetRecorder()->SetSingleTarget(track);
    const std::size_t undoBefore = score.grid.doc.undo.UndoCount();
    rig.transport.Record(kRecordRealTime);
    // A bar of 4/4 is 480 ticks: the note starts in the fourth bar and ends in the fifth.
    player->GetRecorder()->InsertRecordedMessage(1500, Message(0x90, 64, 90));
    player->GetRecorder()->InsertRecordedMessage(2000, Message(0x80, 64, 0));
    rig.transport.Stop();

    EXPECT_EQ(score.grid.grid->GetSystemCount(), 5);
    std::vector<const CMidiNote*> notes;
    for (CMidiMeasure* m = track->GetFirstMeasure(); m; m = track->NextMeasure(m))
        for (CMidiTrackEvent* e : m->GetEvents())
            if (const CMidiNote* n = NoteCast(e); n && !n->GetTiedPrev()) notes.push_back(n);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]->GetKey(), 64);
    EXPECT_EQ(notes[0]->GetTick(), 1500);
    EXPECT_EQ(notes[0]->GetTiedDuration(0), 500);
    EXPECT_NE(notes[0]->GetMeasure()->GetMeasure(), nullptr) << "a measure of the score";

    ASSERT_EQ(score.grid.doc.undo.UndoCount(), undoBefore + 1);
    ASSERT_TRUE(score.grid.doc.undo.Undo());
    EXPECT_EQ(score.grid.grid->GetSystemCount(), 1);
}

}  // namespace recorder_test
