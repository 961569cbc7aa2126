// Options > Metronome Settings and Playback > Set Play Range on a score document: the range the
// dialog shows and what the document keeps after OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "midi/model/midi.h"
#include "midi/performance/playback_settings.h"
#include "midi/performance/ports.h"
#include "midi/performance/score_renderer.h"
#include "platform/interaction.h"
#include "platform/mididevices.h"
#include "tests/shell/score_app.h"
#include "tests/support/dialog_probe.h"

namespace playback_dialog_commands_test {

using namespace dlgprobe;

// Runs two playback dialogs through the document's command routing and compares what they show
// with what is kept after OK or Cancel. Each scripted answer carries out its steps in order: a
// callback first reads the controls as the dialog opened, then the new values go in and a button
// is pressed. The play range is kept in the document's MIDI object, counted from 0 although the
// dialog counts from 1, while the lead-in is read back from a setting that belongs to no document.
constexpr UINT kMetronomeSettings = 22474;
constexpr UINT kPlayRange = 32881;
constexpr UINT kPlayRangeDialog = 168;
constexpr UINT kMetronomeDialog = 20618;
constexpr int kLoopBox = 1040;
constexpr int kRangeRadio = 1056;
constexpr int kAllRadio = 1057;
constexpr int kFromEdit = 1152;
constexpr int kToEdit = 1153;
constexpr int kLeadInEdit = 21036;

struct PlaybackDialogCommands : lytest::FramedApp {};

TEST_F(PlaybackDialogCommands, SetPlayRangeStoresTheMeasuresFromZeroAndRewinds) {
    // The opened score builds its MIDI side: a column per bar.
    ly::InstallScoreMidiRenderer();
    CLyrano4Doc* doc = OpenMadeScore("etude.enf", 3);
    ASSERT_NE(doc, nullptr);
    CMidi* midi = doc->GetMidi();
    ASSERT_NE(midi, nullptr);
    const int measures = midi->GetMeasureCount();
    // The range typed below ends at measure 5, and OK checks the numbers against the measures.
    ASSERT_GE(measures, 5);
    EXPECT_EQ(lytest::CommandEnabled(*doc, kPlayRange), TRUE);
    // These three values are the opposite of what OK should leave, or at least different from it,
    // so each check after the dialog proves a change.
    midi->SetPlayAll(true);
    midi->SetLoop(false);
    midi->SetPlayStartTick(480);

    // Playing everything: "Play All" with 1 and the last measure; 3 to 5 and Loop chosen.
    bool all = false, loop = true;
    std::string from, to;
    script.QueueDialog(ly::DialogAnswer(kPlayRangeDialog)
                           .Run([&](HWND h) {
                               // The variables start with the opposite of the expected values, all
                               // as false and loop as true, so a callback that never runs fails
                               // the checks.
                               all = Checked(h, kAllRadio);
                               loop = Checked(h, kLoopBox);
                               from = Text(h, kFromEdit);
                               to = Text(h, kToEdit);
                           })
                           .Check(kRangeRadio)
                           .SetText(kFromEdit, "3")
                           .SetText(kToEdit, "5")
                           .Check(kLoopBox, 1)
                           .Press(IDOK));
    // The handler runs the dialog before it returns, so the results can be checked at once; TRUE
    // means that a handler took the command.
    EXPECT_TRUE(doc->OnCmdMsg(kPlayRange, CN_COMMAND, nullptr, nullptr));
    EXPECT_TRUE(all);
    EXPECT_FALSE(loop);
    EXPECT_EQ(from, "1");
    EXPECT_EQ(to, std::to_string(measures));
    // Typed measures lose one on the way in: 3 is stored as 2 and 5 as 4.
    EXPECT_EQ(midi->GetPlayRangeFirstBar(), 2);
    EXPECT_EQ(midi->GetPlayRangeLastBar(), 4);
    EXPECT_FALSE(midi->GetPlayAll());
    EXPECT_TRUE(midi->GetLoop());
    EXPECT_EQ(midi->GetPlayStartTick(), -1);

    // The range comes back counted from 1; Cancel keeps it, "Play All" gives it up.
    bool range = false;
    script.QueueDialog(ly::DialogAnswer(kPlayRangeDialog)
                           .Run([&](HWND h) {
                               range = Checked(h, kRangeRadio);
                               loop = Checked(h, kLoopBox);
                               from = Text(h, kFromEdit);
                               to = Text(h, kToEdit);
                           })
                           .Check(kAllRadio)
                           .Press(IDCANCEL));
    doc->OnCmdMsg(kPlayRange, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(range);
    EXPECT_TRUE(loop);
    EXPECT_EQ(from, "3");
    EXPECT_EQ(to, "5");
    EXPECT_FALSE(midi->GetPlayAll());
    EXPECT_EQ(midi->GetPlayRangeFirstBar(), 2);

    // The same choice as in the cancelled dialog, now confirmed. Loop is still on from the first
    // OK and has to be unchecked explicitly.
    script.QueueDialog(ly::DialogAnswer(kPlayRangeDialog).Check(kAllRadio).Check(kLoopBox, 0).Press(IDOK));
    doc->OnCmdMsg(kPlayRange, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(midi->GetPlayAll());
    EXPECT_FALSE(midi->GetLoop());
}

// A MIDI file without tracks has no measures: the dialog still offers measure 1, so that OK
// (which checks the numbers against the measures) can be given.
TEST_F(PlaybackDialogCommands, ADocumentWithoutMeasuresStillOffersMeasureOne) {
    const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0, 120};
    const std::filesystem::path path = dir / "empty.mid";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before OpenScore reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    CLyrano4Doc* doc = OpenScore(path.string());
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetMidi(), nullptr);
    ASSERT_EQ(doc->GetMidi()->GetMeasureCount(), 0);
    std::string to;
    script.QueueDialog(
        ly::DialogAnswer(kPlayRangeDialog).Run([&](HWND h) { to = Text(h, kToEdit); }).Press(IDOK));
    doc->OnCmdMsg(kPlayRange, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(to, "1");
    // A message box here would mean that OK had refused the numbers the dialog itself filled in.
    EXPECT_TRUE(script.Records("MessageBox").empty());
    EXPECT_TRUE(doc->GetMidi()->GetPlayAll());
}

TEST_F(PlaybackDialogCommands, MetronomeSettingsRunsItsDialogOnTheProgramSettings) {
    // Declared before the port manager, so the fixed device list is in place when the manager is
    // constructed and outlives it, since locals are destroyed in reverse order.
    ly::ScopedService<ly::MidiDeviceSourceService> devices{std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{{"Synth"}}, std::vector<ly::MidiDeviceInfo>{})};
    CMidiPortManager ports;
    CLyrano4Doc* doc = OpenMadeScore("etude.enf", 1);
    ASSERT_NE(doc, nullptr);
    // Pins the starting value, so that the 5 read at the end can only come from the dialog.
    EXPECT_EQ(GetStoredLeadInMeasures(), 2);
    std::string shown;
    script.QueueDialog(ly::DialogAnswer(kMetronomeDialog)
                           .Run([&](HWND h) { shown = Text(h, kLeadInEdit); })
                           .SetText(kLeadInEdit, "5")
                           .Press(IDOK));
    EXPECT_TRUE(doc->OnCmdMsg(kMetronomeSettings, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(shown, "2");
    EXPECT_EQ(GetStoredLeadInMeasures(), 5);
}

// A bare document without the application fixture has no MIDI object. The suite needs a name of
// its own because googletest does not allow TEST and TEST_F to share one.
TEST(PlaybackDialogCommandsAlone, SetPlayRangeWaitsForAMidiDocument) {
    CLyrano4Doc doc;
    EXPECT_EQ(lytest::CommandEnabled(doc, kPlayRange), FALSE);
    ly::ScriptedInteractions script;
    doc.OnCmdMsg(kPlayRange, CN_COMMAND, nullptr, nullptr);
    // The command is sent although it is disabled, and the empty record shows that the dialog was
    // not even tried.
    EXPECT_TRUE(script.Records("Dialog").empty());
}

}  // namespace playback_dialog_commands_test
