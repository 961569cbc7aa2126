// The playback console on a document read from a MIDI file: it opens with the file and closes
// with the console command, its transport follows the document, the general volume per port
// (all devices, a stereo port's sides), the notifications it ignores, and the position thumb.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "midi/console/console_view_proxy.h"
#include "midi/console/midi_console.h"
#include "midi/model/midi.h"
#include "midi/model/midi_services.h"
#include "midi/performance/player.h"
#include "midi/performance/ports.h"
#include "operations/properties.h"
#include "platform/controls.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/mididevices.h"
#include "score/midi_instrument.h"
#include "shell/lyrano_doc.h"
#include "shell/startup_hooks.h"
#include "tests/shell/score_app.h"
#include "tests/support/test_support.h"
#include "tests/views/views_fixture.h"

namespace midi_console_test {

constexpr UINT kMidiToEnfDialog = 178;
constexpr UINT kConsoleCommand = 32872;

// A playback that only says whether it plays.
class StatePlayback : public ly::IMidiPlayback {
public:
    bool playing = false;
    ly::IMidiPlayer* current = nullptr;
    bool IsPlayingPlayer(const ly::IMidiPlayer*) const override { return playing; }
    bool IsRecordingPlayer(const ly::IMidiPlayer*) const override { return false; }
    ly::IMidiPlayer* GetCurrentPlayer() const override { return current; }
    // A player closed while current goes with it (as the playback window does).
    void SetPlayer(ly::IMidiPlayer* player) override {
        if (!player) delete dynamic_cast<CMidiPlayer*>(current);
        current = player;
    }
    // Starting and stopping prepare and stop the current player as the playback window does.
    void Play() override {
        playing = true;
        if (auto* player = dynamic_cast<CMidiPlayer*>(current)) player->Prepare();
    }
    void Record(int) override {}
    void Stop() override {
        playing = false;
        if (auto* player = dynamic_cast<CMidiPlayer*>(current)) player->Stop();
    }
    void SendEventNow(CMidiTrackEvent*, int, int, int) override {}
    void SendToSelectedPorts(std::uint32_t) override {}
};

// A port manager over the fixed devices with ports 1 and 2 chosen.
class TwoPorts : public CMidiPortManager {
public:
    TwoPorts() { m_dwOutputMask = 0x6; }
};

ly::MidiDeviceInfo Device(const char* name, WORD technology, DWORD support) {
    ly::MidiDeviceInfo d;
    d.name = name;
    d.technology = technology;
    d.support = support;
    return d;
}

struct Console : lytest::FramedApp {
    ly::ScopedService<ly::MidiDeviceSourceService> devices{std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{Device("Synth", MOD_SYNTH, MIDICAPS_VOLUME | MIDICAPS_LRVOLUME),
                                        Device("Cable", MOD_MIDIPORT, 0)},
        std::vector<ly::MidiDeviceInfo>{})};
    std::unique_ptr<TwoPorts> ports;
    StatePlayback playback;
    std::optional<ly::ScopedService<ly::MidiPlaybackService>> usePlayback;
    std::optional<ly::ScopedService<ly::MidiPlayerFactoryService>> usePlayers;
    CLyrano4Doc* doc = nullptr;
    CMidiConsole* console = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        // after the program's own
        usePlayback.emplace(&playback);
        usePlayers.emplace(&CMidiPlayer::Create);
        ports = std::make_unique<TwoPorts>();
        app.InstallPlaybackConsole();
    }
    void TearDown() override {
        if (CMidiConsole* open = CMidiConsole::Get()) open->Destroy();
        ly::PumpMessages();
        lytest::FramedApp::TearDown();
        ly::SetService<ly::PlaybackConsoleService>(nullptr);
        usePlayers.reset();
        usePlayback.reset();
        ports.reset();
    }
    void Open(int bars = 8) {
        doc = OpenMidiBytes(viewstest::Song({{{0, 240, 60}}, {{0, 240, 64}}}, bars));
        ASSERT_NE(doc, nullptr);
        console = CMidiConsole::Get();
        ASSERT_NE(console, nullptr);
    }
    void Click(UINT id, WORD code = BN_CLICKED) { console->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
    void Scroll(CWnd& bar, UINT code, int pos) {
        console->SendMessage(WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(bar.GetSafeHwnd()));
    }
    bool Checked(UINT id) { return console->IsDlgButtonChecked(id) != 0; }
    bool Enabled(UINT id) { return console->GetDlgItem(id)->IsWindowEnabled() != 0; }
    CString Text(UINT id) {
        CString text;
        console->GetDlgItemText(id, text);
        return text;
    }
    void ChoosePort(int item) {
        console->GetPortCombo().SetCurSel(item);
        Click(CMidiConsole::kPortCombo, CBN_SELCHANGE);
    }
};

TEST_F(Console, OpensWithTheFileAndTheCommandClosesItOfferingTheConversion) {
    Open();
    EXPECT_EQ(console->GetMidi(), doc->GetMidi());
    ASSERT_NE(console->GetPanel(), nullptr);
    EXPECT_EQ(console->GetPanel()->GetRowCount(), 2);
    EXPECT_EQ(console->GetProxy()->GetDocument(), doc);
    // a MIDI file has no tempo text button: the tempo bar shows
    EXPECT_FALSE(console->GetDlgItem(CMidiConsole::kDefaultTempo)->IsWindowVisible());
    EXPECT_TRUE(console->GetTempoBar().IsWindowVisible());
    EXPECT_EQ(console->GetTempo(), 120.0);
    EXPECT_EQ(Text(CMidiConsole::kTempoText), CString("120"));
    EXPECT_EQ(Text(CMidiConsole::kPositionText), CString("1:1"));
    EXPECT_TRUE(lytest::CommandMarked(*doc, kConsoleCommand));
    script.QueueDialog(ly::DialogAnswer(kMidiToEnfDialog).Press(IDCANCEL));
    doc->OnCmdMsg(kConsoleCommand, CN_COMMAND, nullptr, nullptr);
    ly::PumpMessages();
    EXPECT_EQ(CMidiConsole::Get(), nullptr);
    EXPECT_FALSE(script.HasDialog(std::to_string(kMidiToEnfDialog)));  // it was asked
    EXPECT_FALSE(lytest::CommandMarked(*doc, kConsoleCommand));
}

TEST_F(Console, PlayPlaysAndPressedWhilePlayingPauses) {
    Open();
    EXPECT_EQ(console->GetTransport(CMidiConsole::kPlay).GetImage(), 0);
    Click(CMidiConsole::kPlay);
    EXPECT_TRUE(doc->GetMidi()->IsPlaying());
    EXPECT_EQ(console->GetTransport(CMidiConsole::kPlay).GetImage(), 2);
    EXPECT_EQ(console->GetTransport(CMidiConsole::kStop).GetImage(), 1);
    Click(CMidiConsole::kPlay);
    EXPECT_FALSE(doc->GetMidi()->IsPlaying());
    EXPECT_TRUE(doc->GetMidi()->IsPaused());
    EXPECT_EQ(console->GetTransport(CMidiConsole::kPlay).GetImage(), 1);
    EXPECT_EQ(console->GetTransport(CMidiConsole::kStop).GetImage(), 1);
}

// "All devices" (item 0 with two ports): both boxes checked and disabled; the bar sets both
// levels of every port, no single port's command.
TEST_F(Console, AllDevicesSetsBothLevelsOfEveryPort) {
    Open();
    CMCComboBox& combo = console->GetPortCombo();
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(static_cast<int>(static_cast<std::intptr_t>(combo.GetItemData(0))), -1);
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_TRUE(Checked(CMidiConsole::kLeft) && Checked(CMidiConsole::kRight));
    EXPECT_FALSE(Enabled(CMidiConsole::kLeft) || Enabled(CMidiConsole::kRight));
    Scroll(console->GetVolumeBar(), SB_THUMBPOSITION, 50);
    CMidi* midi = doc->GetMidi();
    for (int port : {1, 2}) {
        EXPECT_EQ(midi->GetPortVolume(port), 32767u) << port;  // 50 * 65535 / 100
        EXPECT_EQ(midi->GetPortVolume2(port), 32767u) << port;
        EXPECT_EQ(ports->FindOutputPort(port)->m_wLevelA, 32767) << port;
    }
    EXPECT_EQ(Text(CMidiConsole::kVolumeText), CString("50%"));
}

// Port 1 is a stereo synth: with only R checked the bar shows and sets the second level; R
// clicked off leaves neither, so L comes on.
TEST_F(Console, AStereoPortWithOnlyRCheckedSetsTheSecondLevel) {
    Open();
    CMidi* midi = doc->GetMidi();
    midi->SetPortVolume(65535, 1);
    midi->SetPortVolume2(13107, 1);  // 20 %
    ChoosePort(1);
    EXPECT_EQ(static_cast<int>(console->GetPortCombo().GetItemData(1)), 1);
    EXPECT_TRUE(Enabled(CMidiConsole::kLeft) && Enabled(CMidiConsole::kRight));
    EXPECT_EQ(console->GetVolumePercent(), 100.0);
    console->CheckDlgButton(CMidiConsole::kLeft, BST_UNCHECKED);
    Click(CMidiConsole::kLeft);
    EXPECT_EQ(console->GetVolumePercent(), 20.0);
    Scroll(console->GetVolumeBar(), SB_THUMBPOSITION, 40);
    EXPECT_EQ(midi->GetPortVolume2(1), 26214u);
    EXPECT_EQ(midi->GetPortVolume(1), 65535u);
    console->CheckDlgButton(CMidiConsole::kRight, BST_UNCHECKED);  // the box toggles itself
    Click(CMidiConsole::kRight);
    EXPECT_TRUE(Checked(CMidiConsole::kLeft));
    EXPECT_FALSE(Checked(CMidiConsole::kRight));
    // a plain MIDI port: both boxes checked and disabled
    ChoosePort(2);
    EXPECT_TRUE(Checked(CMidiConsole::kLeft) && Checked(CMidiConsole::kRight));
    EXPECT_FALSE(Enabled(CMidiConsole::kLeft) || Enabled(CMidiConsole::kRight));
}

TEST_F(Console, KindsItDoesNotHandleChangeNothing) {
    Open();
    CConsoleTrackRow* row = console->GetPanel()->GetRow(0);
    row->GetInstrument()->SetVolume(33);  // changed behind the console's back
    for (int kind : {1, 2, 3, 4, 7, 10, 11, 12, 20, 99}) {
        EXPECT_EQ(NotifyMidiConsole(doc->GetMidi(), kind, nullptr), 1);
        CString text;
        row->m_volumeText.GetWindowText(text);
        EXPECT_NE(text, CString("33")) << kind;
    }
    NotifyMidiConsole(doc->GetMidi(), 15, nullptr);
    CString text;
    row->m_volumeText.GetWindowText(text);
    EXPECT_EQ(text, CString("33"));
}

// 150 bars of 4/4 at 120 ticks per quarter: more ticks than a notification's 16 bits carry.
TEST_F(Console, DraggingThePositionChangesTheTextUntilReleaseAndTheNextTwoRefreshesAreIgnored) {
    Open(150);
    CMidi* midi = doc->GetMidi();
    auto* player = dynamic_cast<CMidiPlayer*>(midi->GetPlayer(false));
    ASSERT_NE(player, nullptr);
    CLScroll& bar = console->GetPositionBar();
    int low = 0, high = 0;
    bar.GetScrollRange(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_GE(high, 70000);
    const std::int32_t before = player->GetPosition();
    bar.SetScrollPos(70080);  // bar 147, beat 1 at 480 ticks a bar
    Scroll(bar, SB_THUMBTRACK, 0);
    EXPECT_EQ(player->GetPosition(), before);
    Scroll(bar, SB_THUMBPOSITION, 70080 & 0xFFFF);
    EXPECT_EQ(player->GetPosition(), 70080);
    EXPECT_EQ(Text(CMidiConsole::kPositionText), CString("147:1"));
    // tracking, then two refreshes from playback pass unseen
    Scroll(bar, SB_THUMBTRACK, 0);
    console->RefreshPosition();
    Scroll(bar, SB_THUMBPOSITION, 0);
    player->SetPosition(480);
    RefreshConsolePosition(midi);
    RefreshConsolePosition(midi);
    EXPECT_EQ(bar.GetScrollPos(), 70080);
    RefreshConsolePosition(midi);
    EXPECT_EQ(bar.GetScrollPos(), 480);
    EXPECT_EQ(Text(CMidiConsole::kPositionText), CString("2:1"));
}

// Dragged by its background, the console keeps its new place in settings 1280 and 1281.
TEST_F(Console, DraggedByItsBackgroundItRemembersWhereItIs) {
    Open();
    CRect before;
    console->GetWindowRect(&before);
    console->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    console->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(32, 22));
    // the pointer has not moved since: over the moved window it is back at (2, 2)
    console->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    CRect after;
    console->GetWindowRect(&after);
    EXPECT_EQ(after.TopLeft(), before.TopLeft() + CPoint(30, 20));
    EXPECT_EQ(after.Size(), before.Size());
    EXPECT_EQ(ly::ProgramSettingIntOr(1280, -1), after.left);
    EXPECT_EQ(ly::ProgramSettingIntOr(1281, -1), after.top);
}

// Escape in the panel closes the console once the key's handling has returned, so nothing runs
// on in a panel that is gone.
// The file's window closed while the console shows it: the document closes and takes the
// console with it (the address checker watches).
TEST_F(Console, TheFileClosedBeforeTheConsoleTakesTheConsoleWithIt) {
    Open();
    CFrameWnd* frame = nullptr;
    for (POSITION pos = doc->GetFirstViewPosition(); pos && !frame;)
        if (CView* view = doc->GetNextView(pos); view != console->GetProxy()) frame = view->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    script.QueueDialog(ly::DialogAnswer(kMidiToEnfDialog).Press(IDCANCEL));
    frame->SendMessage(WM_CLOSE);
    ly::PumpMessages();
    EXPECT_EQ(app.GetOpenDocumentCount(), 0);
    EXPECT_EQ(CMidiConsole::Get(), nullptr);
}

TEST_F(Console, EscapeInThePanelClosesTheConsoleAfterTheKey) {
    Open();
    CTrPlDlg* panel = console->GetPanel();
    MSG msg{};
    msg.hwnd = panel->GetRow(0)->m_name.GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    EXPECT_TRUE(panel->PreTranslateMessage(&msg));
    EXPECT_EQ(CMidiConsole::Get(), console);
    script.QueueDialog(ly::DialogAnswer(kMidiToEnfDialog).Press(IDCANCEL));
    ly::PumpMessages();
    EXPECT_EQ(CMidiConsole::Get(), nullptr);
    EXPECT_FALSE(script.HasDialog(std::to_string(kMidiToEnfDialog)));
}

// A score of its own: "Default Tempo" instead of the tempo bar, the tempo text where the button
// began and the button ending where the text ended; closing asks nothing.
TEST_F(Console, AScoreDocumentShowsDefaultTempoInsteadOfTheTempoBar) {
    CLyrano4Doc* score = OpenMadeScore("etude.enf", 1);
    ASSERT_NE(score, nullptr);
    ASSERT_EQ(CMidiConsole::Get(), nullptr);
    score->OnCmdMsg(kConsoleCommand, CN_COMMAND, nullptr, nullptr);
    console = CMidiConsole::Get();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->GetMidi(), score->GetMidi());
    EXPECT_TRUE(console->GetDlgItem(CMidiConsole::kDefaultTempo)->IsWindowVisible());
    EXPECT_FALSE(console->GetTempoBar().IsWindowVisible());
    // the template has the button (56 units) left of the text (18 units): they change sides
    CRect text, button;
    console->GetDlgItem(CMidiConsole::kTempoText)->GetWindowRect(&text);
    console->GetDlgItem(CMidiConsole::kDefaultTempo)->GetWindowRect(&button);
    EXPECT_LE(text.right, button.left);
    EXPECT_GT(button.Width(), text.Width());
    score->OnCmdMsg(kConsoleCommand, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(CMidiConsole::Get(), nullptr);
    EXPECT_TRUE(script.Records("Dialog").empty());
}

TEST_F(Console, PictureForPeople) {
    Open();
    console->ShowWindow(SW_SHOW);
    console->Invalidate();
    console->UpdateWindow();
    EXPECT_TRUE(
        ly::SaveWindowPicture(console->m_hWnd, (lytest::OutputDir() / "playback-console.png").string()));
}

}  // namespace midi_console_test
