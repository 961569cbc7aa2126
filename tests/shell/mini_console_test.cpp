// The mini console: its transport buttons and tempo slider, their layout, and the enabled and
// checked states it takes from the active score document.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "layout/page_flow.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/model/score_link.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "score/part.h"
#include "score/score.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "shell/mini_console.h"
#include "symbols/register.h"
#include "tests/shell/score_app.h"
#include "tests/support/test_support.h"

namespace mini_console_test {

// A player that does nothing; the playback below says whether it plays.
class IdlePlayer : public ly::IMidiPlayer {
public:
    void CreateFeeder() override {}
    void CreateRecorder() override {}
    void SetShuttleMode(bool) override {}
    bool IsShuttleMode() const override { return false; }
    bool HasFinished() const override { return false; }
    void Reset() override {}
    void Close(CMidi*) override {}
    void OnEventChanged(CMidiTrackEvent*) override {}
    void OnTrackInserted(CMidiTrack*) override {}
    void OnTrackRemoved(CMidiTrack*) override {}
};

// One static instance serves whichever document asks, so nobody may delete it. It holds no state,
// and it outlives the fixtures that hand out its address.
IdlePlayer g_player;
ly::IMidiPlayer* MakePlayer(CMidi&) { return &g_player; }

// Stands in for the playback service. The flags answer the state queries whichever player is
// passed, even null; tests set them directly, and Play and Stop also change them, so a Play/Pause
// press can be followed by the opposite one.
class StatePlayback : public ly::IMidiPlayback {
public:
    bool playing = false;
    // Set by the tests alone, since Record() does nothing; Stop() clears it together with playing.
    bool recording = false;
    // The transport calls in order: "play", "stop".
    std::string calls;
    bool IsPlayingPlayer(const ly::IMidiPlayer*) const override { return playing; }
    bool IsRecordingPlayer(const ly::IMidiPlayer*) const override { return recording; }
    ly::IMidiPlayer* GetCurrentPlayer() const override { return &g_player; }
    void SetPlayer(ly::IMidiPlayer*) override {}
    void Play() override {
        // The trailing space separates entries, so one call gives "play " and an unwanted second
        // one gives "play play ", which fails an exact comparison.
        calls += "play ";
        playing = true;
    }
    void Record(int) override {}
    void Stop() override {
        calls += "stop ";
        playing = recording = false;
    }
    void SendEventNow(CMidiTrackEvent*, int, int, int) override {}
    void SendToSelectedPorts(std::uint32_t) override {}
};

using lytest::MadeDoc;

// Member order matters: the profile and the scripted interactions are constructed before the app
// and destroyed after it. The console here is the fixture's own, separate from the one the main
// frame holds.
struct MiniConsole : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    lytest::TempDir dir;
    CMainFrame* frame = nullptr;
    CLYMiniConsole console;

    // The app has to be prepared before its frame opens, and the frame must exist to be the
    // console's parent. A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(lytest::PrepareScoreApp(app));
        frame = lytest::OpenMainFrame(app);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(console.Create(frame, 0x2834, 501));
    }
    // Documents close first, while the windows still exist, then the console goes before the frame
    // that is its parent. The main window is tested for null because SetUp may have stopped before
    // making one. The final pump handles messages still queued by the closing.
    void TearDown() override {
        app.CloseAllDocuments(TRUE);
        console.DestroyWindow();
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        ly::PumpMessages();
    }
    // Writes a made score to the temporary directory and opens it through the app, as a user's
    // file would be. It returns a value, so it can use only EXPECT checks; a failed open comes
    // back as null and callers must assert on the result.
    CLyrano4Doc* OpenScore() {
        const std::string path = (dir / "console.enf").string();
        MadeDoc made;
        EXPECT_TRUE(made.Make("Console"));
        EXPECT_TRUE(made.WriteScoreFile(path));
        auto* doc = dynamic_cast<CLyrano4Doc*>(app.OpenDocumentFile(path.c_str()));
        ly::PumpMessages();
        return doc;
    }
    // Looks in the fixture's console. Because it returns a reference, a missing id is recorded as
    // a failure and the first control is returned instead, letting the test go on; this needs at
    // least one control to exist.
    CLYToolBoxCtrl& Control(int id) {
        CLYToolBoxCtrl* c = console.FindButton(id);
        EXPECT_NE(c, nullptr) << id;
        return c ? *c : *console.m_controls.front();
    }
    bool Enabled(int id) { return Control(id).IsWindowEnabled() != 0; }
};

// The same with a playback that only says whether it plays, and players that do nothing.
struct MiniConsoleWithPlayback : MiniConsole {
    // Declared before the services that take its address, so it outlives them. These members are
    // built before SetUp and destroyed after TearDown, so the services are in place while the
    // frame opens and the documents close.
    StatePlayback playback;
    ly::ScopedService<ly::MidiPlaybackService> usePlayback{&playback};
    ly::ScopedService<ly::MidiPlayerFactoryService> useFactory{&MakePlayer};
};

TEST_F(MiniConsole, FourButtonsSideBySideAndTheSliderUnderThem) {
    char name[32] = {};
    ::GetClassName(console.m_hWnd, name, sizeof name);
    EXPECT_STREQ(name, "Toolbar");
    EXPECT_EQ(console.GetDlgCtrlID(), 501);
    // The size follows from the rectangles below: widths 29 + 29 + 31 + 31 = 120 plus a margin of
    // 2 on both sides gives 124; heights 24 + 16 plus the same margins give 44.
    EXPECT_EQ(console.CalcFixedLayout(FALSE, TRUE), CSize(124, 44));
    EXPECT_EQ(console.CalcDynamicLayout(-1, 16), CSize(124, 44));
    const struct {
        int id;
        CRect rect;
    } placed[] = {
        {CLYMiniConsole::kPlayPause, {2, 2, 31, 26}},     {CLYMiniConsole::kStop, {31, 2, 60, 26}},
        {CLYMiniConsole::kRewind, {60, 2, 91, 26}},       {CLYMiniConsole::kRecord, {91, 2, 122, 26}},
        {CLYMiniConsole::kTempoSlider, {2, 26, 122, 42}},
    };
    // Must stop the test on a mismatch, because the loop indexes m_controls by table position. The
    // table therefore also fixes the order of the controls.
    ASSERT_EQ(console.m_controls.size(), std::size(placed));
    for (std::size_t i = 0; i < std::size(placed); ++i) {
        SCOPED_TRACE(placed[i].id);
        CLYToolBoxCtrl& c = *console.m_controls[i];
        EXPECT_EQ(c.GetId(), placed[i].id);
        CRect rc;
        c.GetWindowRect(&rc);
        // GetWindowRect gives screen coordinates, while the table is relative to the console's
        // client area.
        console.ScreenToClient(&rc);
        EXPECT_EQ(rc, placed[i].rect);
    }
    // Normal, hot, disabled, pressed.
    auto* play = dynamic_cast<CLYToolBoxBtn*>(&Control(CLYMiniConsole::kPlayPause));
    ASSERT_NE(play, nullptr);
    const UINT pictures[] = {653, 655, 654, 652};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(play->GetBitmapId(k), pictures[k]);
}

TEST_F(MiniConsole, ButtonsFollowTheEnabledFlagOnlyWithAScoreDocument) {
    const int buttons[] = {CLYMiniConsole::kRewind, CLYMiniConsole::kStop, CLYMiniConsole::kPlayPause,
                           CLYMiniConsole::kRecord};
    // Takes effect at once, even without a document; it is the following update that greys the
    // four buttons and leaves the slider enabled.
    console.EnableButtons(true);
    for (int id : buttons) EXPECT_TRUE(Enabled(id)) << id;
    console.OnUpdateCmdUI(frame, TRUE);
    for (int id : buttons) EXPECT_FALSE(Enabled(id)) << id;  // no document
    EXPECT_TRUE(Enabled(CLYMiniConsole::kTempoSlider));

    ASSERT_NE(OpenScore(), nullptr);
    console.OnUpdateCmdUI(frame, TRUE);
    EXPECT_TRUE(Enabled(CLYMiniConsole::kRewind));
    EXPECT_TRUE(Enabled(CLYMiniConsole::kStop));
    EXPECT_TRUE(Enabled(CLYMiniConsole::kPlayPause));
    EXPECT_FALSE(Enabled(CLYMiniConsole::kRecord));  // no MIDI port to record from

    // The document is still open here, so the cleared flag alone is enough to disable the buttons,
    // and this time the slider too.
    console.EnableButtons(false);
    console.OnUpdateCmdUI(frame, TRUE);
    for (int id : buttons) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(CLYMiniConsole::kTempoSlider));
}

TEST_F(MiniConsoleWithPlayback, PlayAndRecordShowTheDocumentsPlaybackState) {
    CLyrano4Doc* doc = OpenScore();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetMidi(), nullptr);
    ASSERT_NE(doc->GetMidi()->GetPlayer(false), nullptr);

    // The rows run in order on one console and the last depends on the one before: both flags are
    // false, yet code 12 leaves the two checks TRUE from the recording row. Moved after the paused
    // row, it would expect the wrong values.
    const struct {
        bool playing, recording;
        int code;
        BOOL play, record;
    } cases[] = {
        {true, false, 13, TRUE, FALSE},    // playing
        {false, false, 13, FALSE, FALSE},  // paused
        {true, true, 13, TRUE, TRUE},      // recording
        {false, false, 12, TRUE, TRUE},    // another notification changes nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playing << c.recording << c.code);
        playback.playing = c.playing;
        playback.recording = c.recording;
        console.OnDocumentNotify(doc, c.code);
        EXPECT_EQ(Control(CLYMiniConsole::kPlayPause).GetCheck(), c.play);
        EXPECT_EQ(Control(CLYMiniConsole::kRecord).GetCheck(), c.record);
    }
    doc->GetMidi()->DetachPlayer();
}

// The document's play-state notification reaches the main frame's own mini console.
TEST_F(MiniConsoleWithPlayback, TheDocumentsPlayStateReachesTheMainFramesConsole) {
    CLyrano4Doc* doc = OpenScore();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetMidi()->GetPlayer(false), nullptr);
    // The frame's console is looked up directly, since Control() would search the fixture's
    // console, which this test does not use.
    CLYToolBoxCtrl* play = frame->MiniConsole().FindButton(CLYMiniConsole::kPlayPause);
    ASSERT_NE(play, nullptr);
    playback.playing = true;
    doc->UpdateMidiViews(CLYMiniConsole::kPlayStateChanged, nullptr);
    EXPECT_EQ(play->GetCheck(), TRUE);
    playback.playing = false;
    // Playing is already false, but the button stays checked because code 12 does not make the
    // console read the state again; the next notification does.
    doc->UpdateMidiViews(12, nullptr);
    EXPECT_EQ(play->GetCheck(), TRUE);
    doc->UpdateMidiViews(CLYMiniConsole::kPlayStateChanged, nullptr);
    EXPECT_EQ(play->GetCheck(), FALSE);
    doc->GetMidi()->DetachPlayer();
}

// The transport buttons and the Playback menu act on the active document: Play plays and, while
// playing, pauses; Stop stops; Rewind stops and sends the play start back to the beginning.
TEST_F(MiniConsoleWithPlayback, TransportButtonsAndPlaybackCommandsDriveTheDocumentsPlayback) {
    CLyrano4Doc* doc = OpenScore();
    ASSERT_NE(doc, nullptr);
    CLYMiniConsole& buttons = frame->MiniConsole();
    // Each row starts from the state the previous one left: the first press plays, so the second
    // stops and the third plays again. The second Stop from the menu finds nothing playing and
    // makes no call. The last row leaves playback running so that Rewind below has something to
    // stop.
    const struct {
        bool menu;
        UINT id;
        const char* calls;
    } steps[] = {
        {false, CLYMiniConsole::kPlayPause, "play "},   {false, CLYMiniConsole::kPlayPause, "stop "},
        {false, CLYMiniConsole::kPlayPause, "play "},   {false, CLYMiniConsole::kStop, "stop "},
        {true, CLyrano4Doc::kPlaybackPlay, "play "},    {true, CLyrano4Doc::kPlaybackPlay, "stop "},
        {true, CLyrano4Doc::kPlaybackPlayKey, "play "}, {true, CLyrano4Doc::kPlaybackStop, "stop "},
        {true, CLyrano4Doc::kPlaybackStop, ""},         {true, CLyrano4Doc::kPlaybackPlay, "play "},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        // Cleared before each step so that the comparison covers that step's calls alone.
        playback.calls.clear();
        if (step.menu)
            frame->SendMessage(WM_COMMAND, step.id, 0);
        else
            buttons.OnCommand(step.id);
        EXPECT_EQ(playback.calls, step.calls);
    }
    // Moves the start away from the beginning first, so the -1 expected below can come only from
    // Rewind.
    doc->GetMidi()->SetPlayStartTick(480);
    playback.calls.clear();
    buttons.OnCommand(CLYMiniConsole::kRewind);
    EXPECT_EQ(playback.calls, "stop ");
    EXPECT_EQ(doc->GetMidi()->GetPlayStartTick(), -1);
    doc->GetMidi()->DetachPlayer();
}

}  // namespace mini_console_test
