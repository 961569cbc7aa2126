// The Midi devices dialog: the chosen inputs and outputs as port masks and as names in the
// profile; the mapper is used alone or not at all.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/midi_devices_dialog.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/mididevices.h"
#include "platform/profile.h"
#include "platform/wnd.h"
#include "tests/support/test_support.h"

namespace midi_devices_dialog_test {

// Builds a device list in the order of the names. A device's place in the list is its number, and
// with it the bit it gets in a port mask, so the order matters to the tests.
std::vector<ly::MidiDeviceInfo> Named(const std::vector<std::string>& names) {
    std::vector<ly::MidiDeviceInfo> out;
    for (const std::string& name : names) out.push_back({name});
    return out;
}

// The numbers start at 0, so the name tells the device's place: "Out 30" is device 30.
std::vector<ly::MidiDeviceInfo> Numbered(const char* prefix, int count) {
    std::vector<ly::MidiDeviceInfo> out;
    for (int i = 0; i < count; ++i) out.push_back({prefix + std::to_string(i)});
    return out;
}

class MidiDevicesDialog : public ::testing::Test {
protected:
    // Has to be called before the devices are enumerated. On a second call emplace ends the old
    // service before it starts the new one, so the two never overlap.
    void UseDevices(std::vector<ly::MidiDeviceInfo> outputs, std::vector<ly::MidiDeviceInfo> inputs) {
        devices_.emplace(std::make_shared<ly::FixedMidiDevices>(std::move(outputs), std::move(inputs)));
    }

    ly::ScopedMemoryProfile profile_;
    // Empty until a test chooses its devices, because each test needs a different list.
    std::optional<ly::ScopedService<ly::MidiDeviceSourceService>> devices_;
};

std::vector<std::string> Texts(HWND dialog, int list) {
    std::vector<std::string> out;
    HWND h = GetDlgItem(dialog, list);
    const int n = static_cast<int>(SendMessage(h, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[64] = {};
        SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

// Returns the entries in list order, whatever order they were chosen in, so the results compare
// directly with the table.
std::vector<int> Selected(HWND dialog, int list) {
    std::vector<int> out;
    HWND h = GetDlgItem(dialog, list);
    const int n = static_cast<int>(SendMessage(h, LB_GETCOUNT, 0, 0));
    // LB_GETSEL gives a value above 0 for a selected entry, 0 for one that is not and LB_ERR,
    // which is negative, on failure; testing for more than 0 leaves out both.
    for (int i = 0; i < n; ++i)
        if (SendMessage(h, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) out.push_back(i);
    return out;
}

TEST_F(MidiDevicesDialog, TheChoiceBecomesMasksAndNamesAndTheMapperStaysAlone) {
    UseDevices(Named({"Synth", "A", "B"}), Named({"Keys", "Pads"}));
    // Output items: 0 the mapper (bit 0), 1 Synth (device 0, bit 1), 2 A (bit 2), 3 B (bit 3).
    // Input items: 0 Keys (device 0, bit 1), 1 Pads (bit 2).
    const struct {
        std::vector<int> outputs;  // the output items the user selects (none: leaves them)
        std::vector<int> inputs;
        // These tell an empty selection from a list left alone, which an empty vector cannot do.
        // Clearing the inputs gives mask 0 and no names, while clearing the outputs brings the
        // mapper back.
        bool touchOutputs, touchInputs;
        std::vector<int> shownOutputs;  // selected after the user's choice
        DWORD outputMask, inputMask;
        const char* outputNames;
        const char* inputNames;
    } table[] = {
        {{}, {}, false, false, {0}, 0x1, 0x4, "MIDI Mapper\n", "Pads\n"},
        {{2, 3}, {0, 1}, true, true, {2, 3}, 0xC, 0x6, "A\nB\n", "Keys\nPads\n"},
        {{0, 1}, {}, true, true, {0}, 0x1, 0x0, "MIDI Mapper\n", ""},
        {{1, 0}, {}, true, false, {0}, 0x1, 0x4, "MIDI Mapper\n", "Pads\n"},
        {{}, {}, true, false, {0}, 0x1, 0x4, "MIDI Mapper\n", "Pads\n"},
    };
    for (const auto& row : table) {
        ly::ScriptedInteractions script;
        // Run both reads and writes the masks, so each row starts with fresh ones. Output 0x1
        // opens on the mapper, and input 0x4 on entry 1, "Pads".
        DWORD outputMask = 0x1, inputMask = 0x4;
        std::vector<std::string> outputTexts, inputTexts;
        std::vector<int> shownOutputs, shownInputs, opened;
        ly::DialogAnswer answer(CMidiDeviceDialog::kTemplate);
        // This runs before any choice and so records how the lists open; the second Run below
        // reads the outputs after the dialog has settled the mapper against the others.
        answer.Run([&](HWND h) {
            outputTexts = Texts(h, CMidiDeviceDialog::kOutputList);
            inputTexts = Texts(h, CMidiDeviceDialog::kInputList);
            opened = Selected(h, CMidiDeviceDialog::kOutputList);
            shownInputs = Selected(h, CMidiDeviceDialog::kInputList);
        });
        if (row.touchOutputs) answer.SelectItems(CMidiDeviceDialog::kOutputList, row.outputs);
        if (row.touchInputs) answer.SelectItems(CMidiDeviceDialog::kInputList, row.inputs);
        answer.Run([&](HWND h) { shownOutputs = Selected(h, CMidiDeviceDialog::kOutputList); });
        script.QueueDialog(answer.Press(IDOK));
        const MidiOutPortList outputs = EnumerateMidiOutDevices();
        const MidiInDeviceList inputs = EnumerateMidiInDevices();
        ASSERT_TRUE(CMidiDeviceDialog::Run(nullptr, outputs, inputs, outputMask, inputMask));
        EXPECT_EQ(outputTexts, (std::vector<std::string>{"MIDI Mapper", "Synth", "A", "B"}));
        EXPECT_EQ(inputTexts, (std::vector<std::string>{"Keys", "Pads"}));
        EXPECT_EQ(opened, std::vector<int>{0});
        EXPECT_EQ(shownInputs, std::vector<int>{1});
        EXPECT_EQ(shownOutputs, row.shownOutputs) << row.outputNames;
        EXPECT_EQ(outputMask, row.outputMask) << row.outputNames;
        EXPECT_EQ(inputMask, row.inputMask) << row.inputNames;
        // Every name is followed by a line feed, and no choice at all is stored as an empty text.
        // The rows share one profile, so each OK must replace the names of the row before: the
        // empty inputs of the third row overwrite "Keys" and "Pads".
        EXPECT_EQ(GetProfileString("Midi Devs", "OutDevNames"), row.outputNames);
        EXPECT_EQ(GetProfileString("Midi Devs", "InpDevNames"), row.inputNames);
    }
}

TEST_F(MidiDevicesDialog, CancelKeepsMasksAndProfile) {
    UseDevices(Named({"Synth", "A"}), Named({"Keys"}));
    // The profile holds the device that mask 0x4 stands for. Had the choice of entry 1 been kept,
    // it would have left 0x2 and "Synth".
    WriteProfileString("Midi Devs", "OutDevNames", "A\n");
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(CMidiDeviceDialog::kTemplate)
                           .SelectItems(CMidiDeviceDialog::kOutputList, {1})
                           .Press(IDCANCEL));
    DWORD outputMask = 0x4, inputMask = 0;
    EXPECT_FALSE(CMidiDeviceDialog::Run(nullptr, EnumerateMidiOutDevices(), EnumerateMidiInDevices(),
                                        outputMask, inputMask));
    EXPECT_EQ(outputMask, 0x4u);
    EXPECT_EQ(GetProfileString("Midi Devs", "OutDevNames"), "A\n");
}

// A 32-bit mask names the mapper and devices 0 to 30: no more are listed.
TEST_F(MidiDevicesDialog, OnlyTheDevicesAMaskCanNameAreListed) {
    // Forty devices are more than the 32 bits of a mask can hold, so both lists must be cut.
    UseDevices(Numbered("Out ", 40), Numbered("In ", 40));
    ly::ScriptedInteractions script;
    std::vector<std::string> outputs, inputs;
    script.QueueDialog(ly::DialogAnswer(CMidiDeviceDialog::kTemplate)
                           .Run([&](HWND h) {
                               outputs = Texts(h, CMidiDeviceDialog::kOutputList);
                               inputs = Texts(h, CMidiDeviceDialog::kInputList);
                           })
                           .SelectItems(CMidiDeviceDialog::kInputList, {30})
                           .Press(IDOK));
    DWORD outputMask = 1, inputMask = 0;
    ASSERT_TRUE(CMidiDeviceDialog::Run(nullptr, EnumerateMidiOutDevices(), EnumerateMidiInDevices(),
                                       outputMask, inputMask));
    // The mapper and 31 devices fill the 32 entries. The input list has no mapper, so it ends at
    // 31 entries although its last device is also number 30.
    ASSERT_EQ(outputs.size(), 32u);
    EXPECT_EQ(outputs.back(), "Out 30");
    ASSERT_EQ(inputs.size(), 31u);
    EXPECT_EQ(inputs.back(), "In 30");
    // Device 30 is bit 31, the highest of the mask, which would be lost if the mask were built too
    // narrow.
    EXPECT_EQ(inputMask, 0x80000000u);
}

TEST_F(MidiDevicesDialog, ShowsBothListsScreenshot) {
    std::vector<ly::MidiDeviceInfo> outputs = Named({"Lyrano Software Synth", "Midi Through Port-0",
                                                     "USB MIDI Interface MIDI 1", "Digital Piano MIDI 1"});
    // The other devices keep the default technology; only the first is marked as a software
    // synthesizer.
    outputs[0].technology = MOD_SWSYNTH;
    UseDevices(outputs, Named({"Midi Through Port-0", "USB MIDI Interface MIDI 1", "Digital Piano MIDI 1"}));
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(CMidiDeviceDialog::kTemplate)
                           .SelectItems(CMidiDeviceDialog::kOutputList, {1, 3})
                           .Run([&](HWND h) {
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "midi_devices_dialog.png").string()));
                           })
                           .Press(IDCANCEL));
    DWORD outputMask = 1, inputMask = 0x8;
    // Pressing Cancel makes Run return false. The picture has been written by then, since the
    // script does that while the dialog is open.
    EXPECT_FALSE(CMidiDeviceDialog::Run(nullptr, EnumerateMidiOutDevices(), EnumerateMidiInDevices(),
                                        outputMask, inputMask));
}

}  // namespace midi_devices_dialog_test
