// The metronome settings dialog: what it opens with from the program settings, the coupling of
// its boxes, numbers and lists, and what OK writes back; with settings and ports of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/metronome_dialog.h"
#include "midi/model/midinote.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/ports.h"
#include "operations/properties.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/mididevices.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "platform/wnd.h"
#include "score/instrument_names.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace metronome_dialog_test {

using namespace dlgprobe;

// These are the control ids of the dialog's template. The script steps and the probes reach a
// control by its id alone, so renumbering one in the template means changing it here too.
constexpr int kMetronomeBox = 21032;
constexpr int kStepBox = 21033;
constexpr int kPortList = 21034;
constexpr int kSynchroBox = 21035;
constexpr int kLeadIn = 21036;
constexpr int kLeadInScroll = 21037;
constexpr int kPrimaryBox = 21038;
constexpr int kPrimaryPitch = 21039;
constexpr int kPrimaryVolume = 21040;
constexpr int kPrimaryScroll = 21041;
constexpr int kSecondaryBox = 21042;
constexpr int kSecondaryPitch = 21043;
constexpr int kSecondaryVolume = 21044;
constexpr int kSecondaryScroll = 21045;
constexpr int kChannelList = 20905;

// Sends the message a click on a scroll bar's arrow would cause: the code goes in the low word of
// wParam and the bar's window in lParam, which is how the dialog can tell its three bars apart.
// SendMessage returns only after the dialog has handled it, so the edit's text can be read
// straight afterwards.
void Scroll(HWND dialog, int bar, int code) {
    SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, bar)));
}

// The ports of a test: the mapper (port 0), "Synth" (1) and "Drums" (2), all chosen; the drum
// channels of a port can be changed.
struct TestPorts : CMidiPortManager {
    // Bit n stands for port n and the mask replaces the whole choice: 0x7 chooses ports 0 to 2,
    // 0x6 leaves out the mapper, and 0 leaves no port at all.
    void Choose(DWORD mask) { m_dwOutputMask = mask; }
    // Bit n marks channel n counted from 0, so 0x0201 marks the channels shown as 1 and 10. Only
    // the port's first group is changed, and the port must already exist because the index goes
    // straight into the list.
    void SetDrumChannels(int port, DWORD mask) { m_ports[static_cast<size_t>(port)].m_groups[0].mask = mask; }
};

// Each test gets its own profile, devices, settings and ports, so nothing carries over from one
// test to the next. The order of the members matters: they are destroyed from the last to the
// first, so the settings service is released before the settings it points to.
struct MetronomeDialog : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    // Two outputs and no inputs. The mapper is not named here because it is added in front as port
    // 0, which makes device 0 port 1.
    ly::ScopedService<ly::MidiDeviceSourceService> devices{std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{{"Synth"}, {"Drums"}}, std::vector<ly::MidiDeviceInfo>{})};
    IPropertiesOwner settings;
    // A pointer, because the service is put in place only once SetUp has filled the settings.
    std::unique_ptr<ly::ScopedService<ly::ProgramSettingsService>> useSettings;
    std::unique_ptr<TestPorts> ports;
    ly::ScriptedInteractions script;

    // The settings with the program's defaults, kept in memory only.
    void SetUp() override {
        settings.NewSettingSet();
        const bool bools[] = {true, false, true, true, true};
        // The ids run on without a gap: the five switches take 1429 to 1433 and the six numbers
        // below 1434 to 1439. The position in each array therefore decides which setting gets the
        // value, and inserting an entry would shift those after it.
        for (int i = 0; i < 5; ++i) settings.AddBoolItem(1429 + i, false, bools[i]);
        const int ints[] = {42, 42, 120, 90, 0, 9};
        for (int i = 0; i < 6; ++i) settings.AddIntItem(1434 + i, false, ints[i]);
        settings.AddBoolItem(1440, false, false);
        // This 2 is the lead-in the dialog shows when a test sets none; the tests of synchro start
        // and of refused input count on it.
        settings.AddIntItem(1441, false, 2);
        // The Get and Set functions the tests call take no settings object, so they reach these
        // settings through the service. From here on what a test sets and what the dialog writes
        // meet in the same place.
        useSettings = std::make_unique<ly::ScopedService<ly::ProgramSettingsService>>(&settings);
        ports = std::make_unique<TestPorts>();
        ports->Choose(0x7);
    }
    // A step the script could not carry out leaves its reason in the record and does not stop the
    // test. Checking the records here makes such a step fail any test of the fixture, even if its
    // own expectations happened to hold.
    void TearDown() override {
        for (const ly::Interaction& record : script.Records("Dialog"))
            EXPECT_EQ(record.error, "") << record.text;
    }
};

TEST_F(MetronomeDialog, OpensWithTheSettingsAndOkWritesTheChangedOnes) {
    // Each number set here differs from the fixture's default for that setting, and the two
    // pitches and two volumes differ from each other. A box that showed a default or its
    // neighbour's value would be noticed.
    SetRecordMetronome(true);
    SetMetronomePrimaryOn(true);
    SetMetronomeSecondaryOn(false);
    SetMetronomePort(2);
    SetMetronomeChannel(4);
    SetMetronomePrimaryPitch(60);
    SetMetronomeSecondaryPitch(62);
    SetMetronomeVolumeA(100);
    SetMetronomeVolumeB(80);
    SetLeadInMeasures(3);

    CMidiMetronomeDialog dialog;
    std::string caption, port, channel, primary, secondary, leadIn, volumeA, volumeB;
    std::vector<std::string> portItems, channelItems;
    // The variables start with values the checks below reject, such as a shown step box and a
    // first pitch of -1, so the test fails if the script never runs.
    bool boxes[5] = {}, stepShown = true;
    int pitchCount = 0, firstPitch = -1;
    // The answer has to be queued before DoModal, which returns only when the dialog closes. The
    // function given to Run is called while the dialog is open and fills the local variables by
    // reference; the steps after it then play the user's changes.
    script.QueueDialog(
        ly::DialogAnswer(CMidiMetronomeDialog::kTemplate)
            .Run([&](HWND h) {
                char text[64] = {};
                GetWindowText(h, text, sizeof text);
                caption = text;
                portItems = Items(h, kPortList);
                port = Chosen(h, kPortList);
                channelItems = Items(h, kChannelList);
                channel = Chosen(h, kChannelList);
                primary = Chosen(h, kPrimaryPitch);
                secondary = Chosen(h, kSecondaryPitch);
                pitchCount = static_cast<int>(Items(h, kPrimaryPitch).size());
                // ChosenData reads the chosen entry only, so the first entry is chosen for a
                // moment to learn its key.
                SendDlgItemMessage(h, kPrimaryPitch, CB_SETCURSEL, 0, 0);
                firstPitch = ChosenData(h, kPrimaryPitch);
                // Puts key 60 back. The list runs down from 127 at entry 0, so a key stands at
                // entry 127 - key, here 67; the choices of 64 and 36 below use the same sum and
                // land on entries 63 and 91.
                SendDlgItemMessage(h, kPrimaryPitch, CB_SETCURSEL, 127 - 60, 0);
                leadIn = Text(h, kLeadIn);
                volumeA = Text(h, kPrimaryVolume);
                volumeB = Text(h, kSecondaryVolume);
                // This order gives the indexes checked below: 0 metronome, 1 primary, 2 secondary,
                // 3 synchro, 4 step.
                const int ids[5] = {kMetronomeBox, kPrimaryBox, kSecondaryBox, kSynchroBox, kStepBox};
                for (int i = 0; i < 5; ++i) boxes[i] = Checked(h, ids[i]);
                stepShown = IsWindowVisible(GetDlgItem(h, kStepBox)) != FALSE;
            })
            .Check(kMetronomeBox, 0)
            .Check(kSecondaryBox, 1)
            .Select(kPortList, 1)
            .Select(kChannelList, 0)
            .Select(kPrimaryPitch, 127 - 64)
            .Select(kSecondaryPitch, 127 - 36)
            .SetText(kLeadIn, "4")
            .SetText(kPrimaryVolume, "110")
            .SetText(kSecondaryVolume, "70")
            .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(caption, "METRONOME SETTINGS");
    // Ports are listed by letter with port 0 as "A", so the stored port 2 opens as "C".
    EXPECT_EQ(portItems, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(port, "C");
    ASSERT_EQ(channelItems.size(), 16u);
    EXPECT_EQ(channelItems.front(), "1");
    EXPECT_EQ(channelItems.back(), "16");
    // Channels are stored from 0 but listed from 1: the stored 4 shows as "5", and choosing entry
    // 0 stores 0.
    EXPECT_EQ(channel, "5");
    EXPECT_EQ(pitchCount, 128);
    EXPECT_EQ(firstPitch, 127);
    EXPECT_EQ(primary, "C-5");
    EXPECT_EQ(secondary, "D-5");
    EXPECT_EQ(leadIn, "3");
    EXPECT_EQ(volumeA, "100");
    EXPECT_EQ(volumeB, "80");
    EXPECT_TRUE(boxes[0] && boxes[1]);
    EXPECT_FALSE(boxes[2] || boxes[3] || boxes[4]);
    EXPECT_FALSE(stepShown);

    // The script cleared the metronome box and ticked the secondary one. It left the primary and
    // synchro boxes alone, so the checks on those two show that OK keeps what was not touched.
    EXPECT_FALSE(GetRecordMetronome());
    EXPECT_TRUE(GetMetronomePrimaryOn());
    EXPECT_TRUE(GetMetronomeSecondaryOn());
    EXPECT_FALSE(GetSynchroStart());
    // The stored count is read here, not the one in force, which would be 0 if synchro start were
    // on.
    EXPECT_EQ(GetStoredLeadInMeasures(), 4);
    EXPECT_EQ(GetMetronomeVolumeA(), 110);
    EXPECT_EQ(GetMetronomeVolumeB(), 70);
    EXPECT_EQ(GetMetronomePrimaryPitch(), 64);
    EXPECT_EQ(GetMetronomeSecondaryPitch(), 36);
    EXPECT_EQ(GetMetronomeChannel(), 0);
    // Entry 1 is also port 1 here because all three ports are listed; with the mapper left out the
    // two numbers part.
    EXPECT_EQ(GetMetronomePort(), 1);
}

TEST_F(MetronomeDialog, SynchroStartZeroesTheLeadInAndScrollingItUpTurnsSynchroOff) {
    CMidiMetronomeDialog dialog;
    std::string afterSynchro, afterScroll;
    // Both start as the opposite of what is expected, so they pass only if the dialog was really
    // read.
    bool synchroAfterClick = false, synchroAfterScroll = true;
    script.QueueDialog(ly::DialogAnswer(CMidiMetronomeDialog::kTemplate)
                           .Check(kSynchroBox, 1)
                           .Run([&](HWND h) {
                               afterSynchro = Text(h, kLeadIn);
                               synchroAfterClick = Checked(h, kSynchroBox);
                               // Line up adds one. From the 0 that synchro start forced it gives
                               // 1, and a lead-in above 0 cannot stand beside synchro start, so
                               // the box is cleared.
                               Scroll(h, kLeadInScroll, SB_LINEUP);
                               afterScroll = Text(h, kLeadIn);
                               synchroAfterScroll = Checked(h, kSynchroBox);
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(afterSynchro, "0");
    EXPECT_TRUE(synchroAfterClick);
    EXPECT_EQ(afterScroll, "1");
    EXPECT_FALSE(synchroAfterScroll);
    EXPECT_FALSE(GetSynchroStart());
    // Synchro start is off again at OK, so the 1 in the edit counts as a new lead-in and replaces
    // the stored 2.
    EXPECT_EQ(GetStoredLeadInMeasures(), 1);
}

// The stored count survives OK while synchro start is on: the lead-in of 0 then in force is no
// new count.
TEST_F(MetronomeDialog, TheStoredLeadInIsKeptWhileSynchroStartIsOn) {
    // In the first and third rows synchro start is already stored as on, yet the dialog opens
    // showing the stored 3; only the click that turns it on, in the second row, puts 0 in the
    // edit. All three rows must leave 3 stored.
    const struct {
        bool storedSynchro;
        bool clickSynchro;
        const char* shown;  // the lead-in at OK
        int storedAfter;
    } table[] = {{true, false, "3", 3}, {false, true, "0", 3}, {true, true, "3", 3}};
    for (const auto& row : table) {
        // Both settings are set again for each row because the OK of the row before has written
        // them.
        SetSynchroStart(row.storedSynchro);
        SetLeadInMeasures(3);
        CMidiMetronomeDialog dialog;
        std::string shown;
        auto answer = ly::DialogAnswer(CMidiMetronomeDialog::kTemplate);
        // Check takes the wanted state, so the opposite of the stored one is asked for to make the
        // click a real change.
        if (row.clickSynchro) answer.Check(kSynchroBox, row.storedSynchro ? 0 : 1);
        answer.Run([&](HWND h) { shown = Text(h, kLeadIn); }).Press(IDOK);
        script.QueueDialog(answer);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown, row.shown) << row.storedSynchro << row.clickSynchro;
        EXPECT_EQ(GetStoredLeadInMeasures(), row.storedAfter) << row.storedSynchro << row.clickSynchro;
        // On two bools != is an exclusive or: synchro start ends on if it was either stored on or
        // clicked, but not both.
        EXPECT_EQ(GetSynchroStart(), row.storedSynchro != row.clickSynchro);
        // This is the count in force for recording: 0 while synchro start is on, else the stored
        // 3. It shows that keeping the stored count does not bring back a lead-in that synchro
        // start rules out.
        EXPECT_EQ(GetLeadInMeasures(kRecordRealTime), GetSynchroStart() ? 0 : 3);
    }
}

TEST_F(MetronomeDialog, ScrollArrowsStepByOneWithinZeroTo127) {
    // The first four rows work at the limits: 126 goes up to 127 and 127 stays, 1 goes down to 0
    // and 0 stays. The last two send codes other than the arrows', which must leave 50 alone.
    const struct {
        int volume;
        int bar, edit, code;
        const char* shown;
    } table[] = {
        {127, kPrimaryScroll, kPrimaryVolume, SB_LINEUP, "127"},
        {126, kPrimaryScroll, kPrimaryVolume, SB_LINEUP, "127"},
        {0, kSecondaryScroll, kSecondaryVolume, SB_LINEDOWN, "0"},
        {1, kSecondaryScroll, kSecondaryVolume, SB_LINEDOWN, "0"},
        {50, kPrimaryScroll, kPrimaryVolume, SB_PAGEUP, "50"},
        {50, kSecondaryScroll, kSecondaryVolume, SB_THUMBTRACK, "50"},
    };
    for (const auto& row : table) {
        // Both volumes get the row's value, so a row works for whichever bar it names.
        SetMetronomeVolumeA(row.volume);
        SetMetronomeVolumeB(row.volume);
        CMidiMetronomeDialog dialog;
        std::string shown;
        script.QueueDialog(ly::DialogAnswer(CMidiMetronomeDialog::kTemplate)
                               .Run([&](HWND h) {
                                   Scroll(h, row.bar, row.code);
                                   shown = Text(h, row.edit);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown, row.shown) << row.volume << " " << row.code;
        // OK must store the number shown, and the bar of the row tells which of the two volumes to
        // read back.
        EXPECT_EQ(row.bar == kPrimaryScroll ? GetMetronomeVolumeA() : GetMetronomeVolumeB(),
                  std::stoi(row.shown));
    }
}

// Not a number of 0..127: the text before comes back, wholly selected.
TEST_F(MetronomeDialog, ANumberEditRefusesLettersEmptinessAndValuesAbove127) {
    // 120, 90 and 2 are the fixture's defaults, to which a refused entry falls back. The rows
    // typing "127" and "0" are accepted, which shows that the limits themselves belong to the
    // range.
    const struct {
        int edit;
        const char* typed;
        const char* shown;
    } table[] = {
        {kPrimaryVolume, "1a", "120"}, {kPrimaryVolume, "", "120"},
        {kSecondaryVolume, "x", "90"}, {kSecondaryVolume, "128", "90"},
        {kPrimaryVolume, "-5", "120"}, {kPrimaryVolume, "127", "127"},
        {kLeadIn, "b", "2"},           {kLeadIn, "0", "0"},
    };
    for (const auto& row : table) {
        CMidiMetronomeDialog dialog;
        std::string shown;
        DWORD selection = 0;
        script.QueueDialog(ly::DialogAnswer(CMidiMetronomeDialog::kTemplate)
                               .SetText(row.edit, row.typed)
                               .Run([&](HWND h) {
                                   shown = Text(h, row.edit);
                                   // EM_GETSEL returns the start of the selection in the low word
                                   // and its end in the high word.
                                   selection =
                                       static_cast<DWORD>(SendDlgItemMessage(h, row.edit, EM_GETSEL, 0, 0));
                               })
                               .Press(IDCANCEL));
        // Leaving by Cancel keeps the settings as they were, so every row opens on the same
        // defaults.
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(shown, row.shown) << row.typed;
        // Only a refused entry differs from what was typed. For one of those the selection must
        // span the whole text, 0 to 3 for "120", so that the next key typed replaces it.
        if (shown != row.typed) {
            EXPECT_EQ(LOWORD(selection), 0) << row.typed;
            EXPECT_EQ(HIWORD(selection), std::string(row.shown).size()) << row.typed;
        }
    }
}

// A port whose channel sounds drums lists drum sounds in both pitch lists; the chosen keys stay.
TEST_F(MetronomeDialog, ADrumChannelListsDrumSoundsKeepingTheKeys) {
    ports->SetDrumChannels(1, 0x0201);  // "B": channels 1 and 10
    SetMetronomePort(0);
    SetMetronomeChannel(0);
    SetMetronomePrimaryPitch(42);
    SetMetronomeSecondaryPitch(38);
    // All rows open on port 0 and channel 0, where notes have plain names. Port 1 sounds drums on
    // channel 0 through the mask set above, while port 2 does not; channel 9 sounds drums on each
    // port tried. Some rows change only the port and others only the channel, so either choice
    // alone must refill the pitch lists.
    const struct {
        int port, channel;  // entries chosen; -1 leaves it
        bool drums;
    } table[] = {{-1, -1, false}, {1, -1, true}, {-1, 9, true}, {0, 9, true}, {2, 0, false}, {2, 9, true}};
    for (const auto& row : table) {
        CMidiMetronomeDialog dialog;
        std::string primary, secondary;
        int primaryKey = -1, secondaryKey = -1;
        auto answer = ly::DialogAnswer(CMidiMetronomeDialog::kTemplate);
        if (row.port >= 0) answer.Select(kPortList, row.port);
        if (row.channel >= 0) answer.Select(kChannelList, row.channel);
        answer
            .Run([&](HWND h) {
                primary = Chosen(h, kPrimaryPitch);
                secondary = Chosen(h, kSecondaryPitch);
                primaryKey = ChosenData(h, kPrimaryPitch);
                secondaryKey = ChosenData(h, kSecondaryPitch);
            })
            .Press(IDCANCEL);
        script.QueueDialog(answer);
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        const std::string where = std::to_string(row.port) + "/" + std::to_string(row.channel);
        // The key is kept as the entry's data, so it can be compared while the entry's text
        // changes from a note name to a drum sound.
        EXPECT_EQ(primaryKey, 42) << where;
        EXPECT_EQ(secondaryKey, 38) << where;
        EXPECT_EQ(primary, row.drums ? GetInstrumentListName(42, 7) : FormatNoteName(42)) << where;
        EXPECT_EQ(secondary, row.drums ? GetInstrumentListName(38, 7) : FormatNoteName(38)) << where;
        // If the two names were equal, the checks above could not tell one list from the other.
        EXPECT_NE(GetInstrumentListName(42, 7), FormatNoteName(42));
    }
}

TEST_F(MetronomeDialog, AStoredPortNoLongerListedOpensOnTheFirstPortWhichOkStores) {
    ports->Choose(0x6);  // "B" and "C"
    // Port 5 is not among the ports, so there is no entry that could be chosen for it.
    SetMetronomePort(5);
    CMidiMetronomeDialog dialog;
    std::string port;
    std::vector<std::string> items;
    script.QueueDialog(ly::DialogAnswer(CMidiMetronomeDialog::kTemplate)
                           .Run([&](HWND h) {
                               items = Items(h, kPortList);
                               port = Chosen(h, kPortList);
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(items, (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(port, "B");
    // The first entry is entry 0 but port 1, since the mapper is left out. Storing 1 shows that OK
    // takes the port behind the entry and not the entry's position.
    EXPECT_EQ(GetMetronomePort(), 1);
}

// Without any port the list is empty and disabled, the stored port stays and channel 10 is the
// drum channel.
TEST_F(MetronomeDialog, WithoutAnyPortTheStoredPortStays) {
    ports->Choose(0);
    SetMetronomePort(3);
    SetMetronomePrimaryPitch(42);
    // Channels count from 0, so 9 is the channel shown as 10; 0 is the counterpart that must keep
    // plain note names.
    for (int channel : {0, 9}) {
        SetMetronomeChannel(channel);
        CMidiMetronomeDialog dialog;
        size_t count = 1;
        bool enabled = true;
        std::string primary;
        script.QueueDialog(ly::DialogAnswer(CMidiMetronomeDialog::kTemplate)
                               .Run([&](HWND h) {
                                   count = Items(h, kPortList).size();
                                   enabled = IsWindowEnabled(GetDlgItem(h, kPortList)) != FALSE;
                                   primary = Chosen(h, kPrimaryPitch);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(count, 0u);
        EXPECT_FALSE(enabled);
        EXPECT_EQ(primary, channel == 9 ? GetInstrumentListName(42, 7) : FormatNoteName(42));
        // With an empty list there is no choice to store, so OK must leave the 3 alone while the
        // channel is still written.
        EXPECT_EQ(GetMetronomePort(), 3);
        EXPECT_EQ(GetMetronomeChannel(), channel);
    }
}

TEST_F(MetronomeDialog, MetronomeOnAndStepOnExcludeEachOther) {
    CMidiMetronomeDialog dialog;
    bool metronome = true, step = false, metronomeAgain = false, stepAgain = true;
    script.QueueDialog(ly::DialogAnswer(CMidiMetronomeDialog::kTemplate)
                           .Run([&](HWND h) {
                               // The step box is hidden, so its click is sent as the command a
                               // button sends its parent. The message does not touch the box
                               // itself, so the tick read below was set by the dialog, which also
                               // cleared the metronome box.
                               SendMessage(h, WM_COMMAND, MAKEWPARAM(kStepBox, BN_CLICKED),
                                           reinterpret_cast<LPARAM>(GetDlgItem(h, kStepBox)));
                               metronome = Checked(h, kMetronomeBox);
                               step = Checked(h, kStepBox);
                           })
                           .Check(kMetronomeBox, 1)
                           .Run([&](HWND h) {
                               metronomeAgain = Checked(h, kMetronomeBox);
                               stepAgain = Checked(h, kStepBox);
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(metronome);
    EXPECT_TRUE(step);
    EXPECT_TRUE(metronomeAgain);
    EXPECT_FALSE(stepAgain);
    // The second click was the one on the metronome box, and OK stores that last state.
    EXPECT_TRUE(GetRecordMetronome());
}

TEST_F(MetronomeDialog, APictureOfTheOpenDialogIsWritten) {
    CMidiMetronomeDialog dialog;
    const std::filesystem::path picture = lytest::OutputDir() / "metronome_dialog.png";
    // A picture left by an earlier run would satisfy the checks below even if none were written
    // now.
    std::filesystem::remove(picture);
    script.QueueDialog(ly::DialogAnswer(CMidiMetronomeDialog::kTemplate)
                           .Select(kChannelList, 9)
                           .Run([&](HWND h) { EXPECT_TRUE(ly::SaveWindowPicture(h, picture.string())); })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // This has to stop the test if the file is missing, since file_size throws for a path that
    // does not exist.
    ASSERT_TRUE(std::filesystem::exists(picture));
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

}  // namespace metronome_dialog_test
