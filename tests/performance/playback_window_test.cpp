// The playback window: its transport on the timer library, the recording set-up, messages sent
// at once, the single-note preview and the library's reports reaching the current player.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "midi/model/channelevents.h"
#include "midi/model/midinote.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/playback.h"
#include "midi/performance/player.h"
#include "midi/performance/ports.h"
#include "midi/performance/score_renderer.h"
#include "operations/properties.h"
#include "platform/dynlib.h"
#include "platform/messages.h"
#include "platform/mididevices.h"
#include "platform/profile.h"
#include "tests/midi/midi_fixture.h"
#include "tests/performance/playback_rig.h"

namespace playback_window_test {

using miditest::Document;

// A stand-in timer library that records the calls the window makes and starts whatever it is
// asked to.
struct FakeLibrary {
    struct Call {
        std::string name;
        std::vector<long long> args;
        bool operator==(const Call&) const = default;
    };
    static inline std::vector<Call> calls;
    static void Add(const char* name, std::vector<long long> args) {
        calls.push_back({name, std::move(args)});
    }

    static int InitializeDll(HWND) { return 1; }
    static int MidiMessage(DWORD word, DWORD mask) { return Add("MidiMessage", {word, mask}), 1; }
    static int StartTimer(int mode, int, int, int, int start, HWND, LY5BUFFER, int options, DWORD ports) {
        return Add("StartTimer", {mode, start, options, ports}), 1;
    }
    static int SetTimerData(int mode, int, int, int, int start, HWND, LY5BUFFER, int options, DWORD ports) {
        return Add("SetTimerData", {mode, start, options, ports}), 1;
    }
    static int StartRecord(int mode, HWND, LY5BUFFER, LY5BUFFER, int start, int stop, int synchro,
                           DWORD inputs) {
        return Add("StartRecord", {mode, start, stop, synchro, inputs}), 1;
    }
    static int StopRecord() { return Add("StopRecord", {}), 1; }
    static int StopTimer() { return Add("StopTimer", {}), 1; }
    static int DisableSound() { return Add("DisableSound", {}), 1; }

    FakeLibrary() {
        calls.clear();
        ly::RegisterInProcessLibrary("PlaybackWindowTimer",
                                     {{"InitializeDll", reinterpret_cast<void*>(&InitializeDll)},
                                      {"MidiMessage", reinterpret_cast<void*>(&MidiMessage)},
                                      {"StartTimer", reinterpret_cast<void*>(&StartTimer)},
                                      {"SetTimerData", reinterpret_cast<void*>(&SetTimerData)},
                                      {"StartRecord", reinterpret_cast<void*>(&StartRecord)},
                                      {"StopRecord", reinterpret_cast<void*>(&StopRecord)},
                                      {"StopTimer", reinterpret_cast<void*>(&StopTimer)},
                                      {"DisableSound", reinterpret_cast<void*>(&DisableSound)}});
    }
    ~FakeLibrary() {
        FreeMidiLibrary();
        ly::UnregisterInProcessLibrary("PlaybackWindowTimer");
    }
    static std::vector<Call> Named(const std::string& name) {
        std::vector<Call> found;
        for (const Call& c : calls)
            if (c.name == name) found.push_back(c);
        return found;
    }
};

// A port manager whose input selection a test sets.
struct Manager : CMidiPortManager {
    using CMidiPortManager::m_dwInputMask;
};

// Fixed devices (one output, two inputs), an empty profile, the window on the stand-in library.
struct OnFakeLibrary {
    ly::ScopedMemoryProfile profile;
    ly::ScopedService<ly::MidiDeviceSourceService> devices{
        std::make_shared<ly::FixedMidiDevices>(std::vector<ly::MidiDeviceInfo>{Info("Synth")},
                                               std::vector<ly::MidiDeviceInfo>{Info("Keys"), Info("Pads")})};
    FakeLibrary library;
    CMidiPlayback window;
    Manager ports;

    static ly::MidiDeviceInfo Info(const char* name) {
        ly::MidiDeviceInfo info;
        info.name = name;
        return info;
    }
    OnFakeLibrary() { EXPECT_TRUE(window.LoadMidiLibrary("PlaybackWindowTimer")); }
};

// The short messages fake output DEVICE was sent, without the instruments' set-up.
std::vector<DWORD> Notes(playtest::PlaybackRig& rig, int device = 0) {
    std::vector<DWORD> notes;
    for (const ly5SentMessage& m : rig.Sent(device))
        if ((m.message & 0xE0) == 0x80) notes.push_back(m.message);
    return notes;
}

std::vector<DWORD> Messages(playtest::PlaybackRig& rig, int device = 0) {
    std::vector<DWORD> all;
    for (const ly5SentMessage& m : rig.Sent(device)) all.push_back(m.message);
    return all;
}

TEST(PlaybackWindow, PlayWithoutPlayerOrFeederDoesNothing) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load()) << rig.error;
    rig.window->Play();
    EXPECT_FALSE(rig.window->IsPlaying());
    // A player that never made its feeder.
    Document doc;
    doc.MakePart(2, 1);
    {
        CMidiPlayer player(&doc.midi);
        rig.window->SetPlayer(&player);
        EXPECT_EQ(rig.window->GetCurrentPlayer(), &player);
        rig.window->Play();
        EXPECT_FALSE(rig.window->IsPlaying());
        EXPECT_FALSE(rig.window->IsPlayingPlayer(&player));
        rig.window->SetPlayer(nullptr);
    }
    rig.Run(50);
    EXPECT_TRUE(Notes(rig).empty());
}

// Types 0 (real time) and 2 (step time) need an input device (a bit above bit 0); the drum kit
// (type 1) plays from the computer keyboard and passes no inputs.
TEST(PlaybackWindow, RecordingNeedsAnInputDeviceExceptForTheDrumKit) {
    OnFakeLibrary rig;
    struct Row {
        int type;
        DWORD mask;
        bool started;
        long long mode, inputs;
    };
    const Row rows[] = {
        {0, 0x0, false, 0, 0}, {0, 0x1, false, 0, 0}, {2, 0x0, false, 0, 0}, {2, 0x1, false, 0, 0},
        {1, 0x0, true, 1, 0},  {1, 0x1, true, 1, 0},  {0, 0x2, true, 1, 1},  {2, 0x6, true, 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " mask " << row.mask);
        rig.ports.m_dwInputMask = row.mask;
        FakeLibrary::calls.clear();
        EXPECT_EQ(rig.window.StartRecording(5, 960, true, row.type), row.started);
        EXPECT_EQ(rig.window.IsRecording(), row.started);
        EXPECT_EQ(rig.window.IsPlaying(), row.started);
        const auto records = FakeLibrary::Named("StartRecord");
        if (row.started) {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].args, (std::vector<long long>{row.mode, 5, 960, 1, row.inputs}));
        } else {
            EXPECT_TRUE(records.empty());
        }
        rig.window.Stop();
        EXPECT_FALSE(rig.window.IsPlaying());
    }
}

// Recording options (selector 6), then port, channel, primary key and volume, secondary key and
// volume and the lead-in, each in bits 8-23 of its command word.
TEST(PlaybackWindow, RecordSettingsGoOutInOrderWithTheLeadInOfTheRecordingType) {
    OnFakeLibrary rig;
    IPropertiesOwner settings;
    settings.NewSettingSet();
    settings.AddBoolItem(1429, false, false);
    settings.AddBoolItem(1430, false, true);   // external timer: option 1
    settings.AddBoolItem(1431, false, true);   // metronome while recording
    settings.AddBoolItem(1432, false, true);   // primary click: option 2
    settings.AddBoolItem(1433, false, false);  // no secondary click
    settings.AddIntItem(1434, false, 37);
    settings.AddIntItem(1435, false, 76);
    settings.AddIntItem(1436, false, 110);
    settings.AddIntItem(1437, false, 64);
    settings.AddIntItem(1438, false, 2);
    settings.AddIntItem(1439, false, 9);
    settings.AddBoolItem(1440, false, false);
    settings.AddIntItem(1441, false, 3);
    ly::ScopedService<ly::ProgramSettingsService> use(&settings);

    const std::pair<int, DWORD> leadIns[] = {{0, 0x90000300}, {1, 0x90000300}, {2, 0x90000000}};
    for (const auto& [type, leadIn] : leadIns) {
        SCOPED_TRACE(type);
        FakeLibrary::calls.clear();
        rig.window.SendRecordSettings(type);
        std::vector<DWORD> words;
        for (const auto& call : FakeLibrary::Named("MidiMessage")) {
            EXPECT_EQ(call.args[1], 0);
            words.push_back(static_cast<DWORD>(call.args[0]));
        }
        EXPECT_EQ(words, (std::vector<DWORD>{0x91000600, 0x92000300, 0x8A000200, 0x8B000900, 0x8E002500,
                                             0x8C006E00, 0x8F004C00, 0x8D004000, leadIn}));
    }
}

// Record: the recording settings, then the options for selector 1 and the thru target (none
// outside the drum kit), then the library records from the position (step time: mode 0).
TEST(PlaybackWindow, RecordSendsItsSettingsThenStartsTheLibrarysRecording) {
    OnFakeLibrary rig;
    rig.ports.m_dwInputMask = 0x2;
    Document doc;
    doc.MakePart(2, 2);
    auto* player = dynamic_cast<CMidiPlayer*>(doc.midi.GetPlayer(true));
    ASSERT_NE(player, nullptr);
    rig.window.SetPlayer(player);
    FakeLibrary::calls.clear();
    rig.window.Record(2);
    EXPECT_TRUE(rig.window.IsRecordingPlayer(player));
    std::vector<DWORD> words;
    for (const auto& call : FakeLibrary::Named("MidiMessage"))
        words.push_back(static_cast<DWORD>(call.args[0]));
    const auto first = std::find(words.begin(), words.end(), 0x91000600u);
    ASSERT_GE(words.end() - first, 12);
    EXPECT_EQ(std::vector<DWORD>(first, first + 12),
              (std::vector<DWORD>{0x91000600, 0x92000000, 0x8A000000, 0x8B000000, 0x8E000000, 0x8C000000,
                                  0x8F000000, 0x8D000000, 0x90000000, 0x91000100, 0x92000000, 0x977FF000}));
    const auto records = FakeLibrary::Named("StartRecord");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].args, (std::vector<long long>{0, 0, -1, 0, 1}));
    rig.window.Stop();
    rig.window.SetPlayer(nullptr);
}

// Without a player the library's end of data stops its record, timer and sound; 0x50A reaches
// the window procedure and is ignored there.
TEST(PlaybackWindow, EndOfDataWithoutPlayerStopsTheLibrary) {
    OnFakeLibrary rig;
    ASSERT_TRUE(rig.window.StartPlay(0));
    EXPECT_TRUE(rig.window.IsPlaying());
    FakeLibrary::calls.clear();
    EXPECT_EQ(rig.window.SendMessage(0x50A, 0, 0), 0);
    EXPECT_TRUE(FakeLibrary::calls.empty());
    MSG end{rig.window.GetSafeHwnd(), WM_ENDOFDATA, 0, 0, 0};
    EXPECT_TRUE(rig.window.PreTranslateMessage(&end));
    EXPECT_FALSE(rig.window.IsPlaying());
    EXPECT_EQ(FakeLibrary::calls,
              (std::vector<FakeLibrary::Call>{{"StopRecord", {}}, {"StopTimer", {}}, {"DisableSound", {}}}));
}

// Messages FIRST, FIRST + STEP, ...: LAST <= 0 is the message count, FIRST 0 is STEP, and
// LAST - |FIRST| + 1 of them go out.
TEST(PlaybackWindow, SendEventNowSendsTheMessagesAsked) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load()) << rig.error;
    CMidiNote note(1, 60, 100, 0, 10);
    // Controller 7 with the 14-bit value 100 * 128 + 5: two messages.
    std::unique_ptr<CMidiControlEvent> volume(miditest::Controller(2, 7, 100 * 128 + 5, 0));
    struct Row {
        CMidiTrackEvent* event;
        int step, first, last;
        std::vector<DWORD> sent;
    };
    const Row rows[] = {
        {&note, 1, 0, -1, {0x643C90}},
        {&note, -1, 0, -1, {0x643C80}},
        {volume.get(), 1, 0, 0, {0x6407B0, 0x0527B0}},
        {volume.get(), 1, 2, -1, {0x0527B0}},
        {volume.get(), 1, 3, 2, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.step << " " << row.first << " " << row.last);
        rig.window->SendEventNow(row.event, row.step, row.first, row.last);
        EXPECT_EQ(Messages(rig), row.sent);
    }
}

// Note-ons at velocity 85 on channel 0; a second preview first ends the one sounding.
TEST(PlaybackWindow, ASecondPreviewEndsTheFirstNoteBeforeItStarts) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load()) << rig.error;
    rig.window->PreviewNote(60, 120, nullptr, false);
    rig.window->PreviewNote(64, 120, nullptr, false);
    EXPECT_EQ(Notes(rig), (std::vector<DWORD>{0x553C90, 0x553C80, 0x554090}));
    rig.window->StopPreviewNote();
    EXPECT_EQ(Notes(rig), (std::vector<DWORD>{0x554080}));
    EXPECT_EQ(rig.window->GetPreviewedNote(), nullptr);
}

TEST(PlaybackWindow, APreviewWithSustainSoundsUntilStopped) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load()) << rig.error;
    const HWND window = rig.window->GetSafeHwnd();
    // No length and no sustain: nothing sounds.
    rig.window->PreviewNote(62, 0, nullptr, false);
    EXPECT_EQ(rig.window->GetPreviewedNote(), nullptr);
    rig.window->PreviewNote(62, 0, nullptr, true);
    EXPECT_NE(rig.window->GetPreviewedNote(), nullptr);
    EXPECT_EQ(ly::TimerPeriod(window, CMidiPlayback::kPreviewTimer), 0u);
    rig.Run(2000, 50);
    EXPECT_EQ(Notes(rig), (std::vector<DWORD>{0x553E90}));
    rig.window->StopPreviewNote();
    EXPECT_EQ(Notes(rig), (std::vector<DWORD>{0x553E80}));
}

// Without a player: 120 ticks per quarter at 500000 microseconds, so 240 ticks last 1000 ms.
// The platform timer runs on the real clock: its message is sent by hand.
TEST(PlaybackWindow, ATimedPreviewEndsWithItsTimer) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load()) << rig.error;
    const HWND window = rig.window->GetSafeHwnd();
    rig.window->PreviewNote(67, 240, nullptr, false);
    EXPECT_EQ(ly::TimerPeriod(window, CMidiPlayback::kPreviewTimer), 1000u);
    EXPECT_EQ(Notes(rig), (std::vector<DWORD>{0x554390}));
    rig.window->SendMessage(WM_TIMER, 2, 0);
    EXPECT_NE(rig.window->GetPreviewedNote(), nullptr);
    rig.window->SendMessage(WM_TIMER, CMidiPlayback::kPreviewTimer, 0);
    EXPECT_EQ(Notes(rig), (std::vector<DWORD>{0x554380}));
    EXPECT_EQ(rig.window->GetPreviewedNote(), nullptr);
    EXPECT_EQ(ly::TimerPeriod(window, CMidiPlayback::kPreviewTimer), 0u);
}

// The score's previews come in score units (43008 a quarter): without a player a quarter is
// 120 ticks, 500 ms.
TEST(PlaybackWindow, TheScoresPreviewTakesScoreUnits) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load()) << rig.error;
    ly::GetScoreMidiRenderer().PreviewNote(60, 43008, 0);
    EXPECT_EQ(ly::TimerPeriod(rig.window->GetSafeHwnd(), CMidiPlayback::kPreviewTimer), 500u);
    EXPECT_EQ(Notes(rig), (std::vector<DWORD>{0x553C90}));
    rig.window->StopPreviewNote();
}

// A document's instrument plays the preview on its channel; the document's instruments are
// registered with the port manager for as long as it sounds, and a document going away ends it.
TEST(PlaybackWindow, APreviewThroughADocumentsInstrumentRegistersItUntilItEnds) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load()) << rig.error;
    Document doc;
    Document other;
    CMidiInstrument* instrument = doc.instruments.CreateInstrument();
    // Locked: the port manager keeps it on port 0, channel 3.
    instrument->SetLocked(true);
    instrument->SetPort(0);
    instrument->SetChannel(3);
    rig.window->PreviewNote(60, 0, instrument, true);
    EXPECT_EQ(rig.ports->GetRegisterCount(instrument), 1);
    EXPECT_EQ(Notes(rig), (std::vector<DWORD>{0x553C93}));
    rig.window->StopPreviewOfMidi(&other.midi);
    EXPECT_NE(rig.window->GetPreviewedNote(), nullptr);
    rig.window->StopPreviewOfMidi(&doc.midi);
    EXPECT_EQ(rig.window->GetPreviewedNote(), nullptr);
    EXPECT_EQ(Notes(rig), (std::vector<DWORD>{0x553C83}));
    EXPECT_EQ(rig.ports->GetRegisterCount(instrument), 0);
    EXPECT_EQ(instrument->GetUseCount(), 0u);

    // Registered already (as by its document playing): the preview leaves it registered.
    rig.ports->Register(instrument);
    rig.window->PreviewNote(62, 0, instrument, true);
    rig.window->StopPreviewNote();
    EXPECT_EQ(rig.ports->GetRegisterCount(instrument), 1);
    rig.ports->Unregister(instrument);
}

// The library's reports reach the current player through PreTranslateMessage (the
// application's route) and through the window procedure alike.
TEST(PlaybackWindow, TheLibrarysReportsReachTheCurrentPlayerByBothRoutes) {
    playtest::PlaybackRig rig;
    ASSERT_TRUE(rig.Load()) << rig.error;
    Document doc;
    CMidiPart* part = doc.MakePart(2, 2);
    auto* note = new CMidiNote(doc.midi.NextObjectId(), 60, 90, 0, 240);
    part->GetSystemAt(0)->GetMeasureAtIndex(1)->AddEvent(note);
    note->SetInstrument(doc.midi.CreateInstrumentForChannel(0));
    auto* player = dynamic_cast<CMidiPlayer*>(doc.midi.GetPlayer(false));
    ASSERT_NE(player, nullptr);
    rig.window->SetPlayer(player);
    rig.window->Play();
    ASSERT_TRUE(rig.window->IsPlayingPlayer(player));

    MSG period{rig.window->GetSafeHwnd(), WM_PERIOD, 0, 240, 0};
    EXPECT_TRUE(rig.window->PreTranslateMessage(&period));
    EXPECT_EQ(player->GetPerformedPosition(), 240);
    rig.window->SendMessage(WM_PERIOD, 0, 360);
    EXPECT_EQ(player->GetPerformedPosition(), 360);

    rig.window->Stop();
    EXPECT_FALSE(rig.window->IsPlaying());
    rig.window->SetPlayer(nullptr);
}

}  // namespace playback_window_test
