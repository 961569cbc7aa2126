// Options > MIDI Devices: the devices dialog of the running program; what the user chooses is
// the port manager's from then on and is found again by name at the next start. Options > MIDI >
// Instrument Settings.
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/instrument_settings_dialog.h"
#include "dialogs/midi_devices_dialog.h"
#include "midi/performance/ports.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/mididevices.h"
#include "platform/profile.h"
#include "tests/shell/score_app.h"

namespace midi_devices_command_test {

constexpr UINT kMidiDevices = 22433;
constexpr UINT kInstrumentSettings = 22468;

struct EnabledUI : CCmdUI {
    BOOL enabled = -1;
    void Enable(BOOL on) override { enabled = on; }
};

struct MidiDevicesCommand : lytest::StartedApp {
    ly::ScopedService<ly::MidiDeviceSourceService> devices{std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{{"Synth"}, {"A"}, {"B"}}, std::vector<ly::MidiDeviceInfo>{{"Keys"}})};

    CMainFrame* Start() {
        // No timer library: its failure is reported and start-up goes on.
        app.m_environment.midiLibrary = "no-such-timer-library";
        EXPECT_TRUE(app.InitInstance());
        return app.MainFrame();
    }
};

TEST_F(MidiDevicesCommand, TheChoiceIsThePortManagersAndComesBackAtTheNextStart) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    CMidiPortManager* ports = CMidiPortManager::Instance();
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->GetOutputMask(), 0x1u);  // nothing chosen before: the mapper
    EXPECT_EQ(ports->GetInputMask(), 0x2u);   // and the first input

    // Outputs A and B (items 2 and 3, devices 1 and 2), no input.
    script.QueueDialog(ly::DialogAnswer(CMidiDeviceDialog::kTemplate)
                           .SelectItems(CMidiDeviceDialog::kOutputList, {2, 3})
                           .SelectItems(CMidiDeviceDialog::kInputList, {})
                           .Press(IDOK));
    EXPECT_TRUE(frame->OnCmdMsg(kMidiDevices, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(script.PendingDialogs(), 0);
    EXPECT_EQ(ports->GetOutputMask(), 0xCu);
    EXPECT_EQ(ports->GetInputMask(), 0x0u);
    EXPECT_EQ(GetProfileString("Midi Devs", "OutDevNames"), "A\nB\n");

    // The next start: the devices are found by name though B moved to the front.
    ly::ScopedService<ly::MidiDeviceSourceService> moved{std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{{"B"}, {"Synth"}, {"A"}}, std::vector<ly::MidiDeviceInfo>{{"Keys"}})};
    EXPECT_EQ(LoadOutputDeviceNames(), 0x2u | 0x8u);
    EXPECT_EQ(LoadInputDeviceNames(), 0x0u);  // no input chosen stays so
}

// Options > MIDI > Instrument Settings opens its dialog on the ports; OK gives the ports the
// lists chosen.
TEST_F(MidiDevicesCommand, InstrumentSettingsOpensItsDialog) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    EnabledUI ui;
    ui.m_nID = kInstrumentSettings;
    frame->OnCmdMsg(kInstrumentSettings, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    EXPECT_EQ(ui.enabled, TRUE);
    EnabledUI devices;
    devices.m_nID = kMidiDevices;
    frame->OnCmdMsg(kMidiDevices, CN_UPDATE_COMMAND_UI, &devices, nullptr);
    EXPECT_EQ(devices.enabled, TRUE);
    script.QueueDialog(ly::DialogAnswer(CInstrumentSettingsDialog::kTemplate)
                           .Select(CInstrumentSettingsDialog::kInstrumentList, 1)
                           .Press(IDOK));
    EXPECT_TRUE(frame->OnCmdMsg(kInstrumentSettings, CN_COMMAND, nullptr, nullptr));
    EXPECT_EQ(script.PendingDialogs(), 0);
    const CMidiPortManager* ports = CMidiPortManager::Instance();
    ASSERT_NE(ports, nullptr);
    ASSERT_FALSE(ports->GetOutputPorts().empty());
    const CMidiOutPort& mapper = ports->GetOutputPorts()[0];
    ASSERT_EQ(mapper.m_groups.size(), 1u);
    EXPECT_EQ(mapper.m_groups[0].value1, 1u);
}

}  // namespace midi_devices_command_test
