// The INSTRUMENT SETTINGS dialog on a copy of the output ports, answered by scripts: ports, banks,
// the "All" choices, the drum channels and the custom names files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "dialogs/custom_names_dialog.h"
#include "dialogs/instrument_settings_dialog.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "score/instrument_names.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace instrument_settings_dialog_test {

using Dialog = CInstrumentSettingsDialog;
using Group = CMidiOutPort::ChannelGroup;
using dlgprobe::Checked;
using dlgprobe::Chosen;
using dlgprobe::Enabled;
using dlgprobe::Items;
using dlgprobe::Text;

using Triple = std::tuple<DWORD, DWORD, DWORD>;
using Triples = std::vector<Triple>;
// Tuples compare as a whole and are printed by the test library when they differ. The order is
// instrument list, drum list, drum channel mask, one group for each bank.
Triples Of(const std::vector<Group>& groups) {
    Triples out;
    for (const Group& g : groups) out.emplace_back(g.value1, g.value2, g.mask);
    return out;
}

// Sends what a click on the bank arrows would send. The control handle goes in the last parameter,
// as Windows does for a scroll control rather than a window's own scroll bar.
void Scroll(HWND h, UINT code) {
    ::SendMessage(h, WM_VSCROLL, MAKEWPARAM(code, 0),
                  reinterpret_cast<LPARAM>(::GetDlgItem(h, Dialog::kBankArrows)));
}

// The test library builds this anew for each test, so changes to the ports do not carry over.
struct InstrumentSettings : ::testing::Test {
    InstrumentSettings() {
        ports.emplace_back(-1);  // port 0, the mapper
        ports.emplace_back(0);   // port 1
        // In the mask, bit 0 is channel 1, so 0x0200 marks channel 10 as drums and 0x0001 channel
        // 1. Port 0 has two banks that differ in all three values, which shows whether a change
        // reached one bank or both.
        ports[0].m_groups = {Group{1, 7, 0x0200}, Group{2, 8, 0x0001}};
        ports[1].m_groups = {Group{3, 9, 0x8000}};
    }
    MidiOutPortList ports;
    ly::ScriptedInteractions script;
};

TEST_F(InstrumentSettings, OnePortAndABankBeyondItsSettings) {
    // The second argument picks ports by bit: 0x1 is port 0 alone, shown as "A".
    Dialog dialog(ports, 0x1);
    std::vector<std::string> portItems;
    // Each flag starts at the opposite of what is expected, so a step that never ran would be
    // noticed.
    bool allChecked = false, bankEnabled = true;
    std::string shownList;
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Run([&](HWND h) {
                               portItems = Items(h, Dialog::kPort);
                               allChecked = Checked(h, Dialog::kAllBanks);
                               bankEnabled = Enabled(h, Dialog::kBank);
                               // Bank 0 of the port has instrument list 1, which is MT32.
                               shownList = Chosen(h, Dialog::kInstrumentList);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "instrument_settings_dialog.png").string()));
                           })
                           .Check(Dialog::kAllBanks, 0)
                           .SetText(Dialog::kBank, "5")
                           .Select(Dialog::kInstrumentList, 3)
                           .Select(Dialog::kDrumList, 2)
                           .Check(Dialog::kFirstChannel + 2 * 9 + 0)  // channel 10: instruments
                           .Check(Dialog::kFirstChannel + 2 * 0 + 1)  // channel 1: drums
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(portItems, (std::vector<std::string>{"A"}));
    EXPECT_TRUE(allChecked);
    EXPECT_FALSE(bankEnabled);
    EXPECT_EQ(shownList, "MT32");
    // Bank 5 was typed while the port had banks 0 and 1, so banks 2 to 4 are filled with the
    // default {0, 6, 0x0200}. Bank 5 starts from the same default: instrument item 3 gives 3, drum
    // item 2 gives 8 because the drum lists begin at 6, and the mask loses channel 10 and gains
    // channel 1, so 0x0200 becomes 0x0001.
    const Triples expected = {{1, 7, 0x0200}, {2, 8, 0x0001}, {0, 6, 0x0200},
                              {0, 6, 0x0200}, {0, 6, 0x0200}, {3, 8, 0x0001}};
    EXPECT_EQ(Of(ports[0].m_groups), expected);
    // The other port was not picked and gains no banks.
    EXPECT_EQ(ports[1].m_groups.size(), 1u);
}

TEST_F(InstrumentSettings, AllDevicesAndAllBanksChangeEveryExistingSetting) {
    // Bits 0 and 1 pick both ports, which puts "All devices" in front of them in the list.
    Dialog dialog(ports, 0x3);
    std::vector<std::string> portItems;
    bool allEnabled = true, bankEnabled = true;
    std::string shownList;
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Run([&](HWND h) {
                               portItems = Items(h, Dialog::kPort);
                               // With all devices chosen, the banks cannot be picked one by one:
                               // both the "All" box and the bank field are disabled.
                               allEnabled = Enabled(h, Dialog::kAllBanks);
                               bankEnabled = Enabled(h, Dialog::kBank);
                               shownList = Chosen(h, Dialog::kDrumList);
                           })
                           .Select(Dialog::kInstrumentList, 4)
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(portItems, (std::vector<std::string>{"All devices", "A", "B"}));
    EXPECT_FALSE(allEnabled);
    EXPECT_FALSE(bankEnabled);
    EXPECT_EQ(shownList, "General Midi Drums");  // the first port's first bank
    // Whole groups are written, not just the value that changed. The dialog shows {1, 7, 0x0200},
    // the instrument list becomes 4, and that triple replaces even {2, 8, 0x0001}. The number of
    // banks stays at two and one.
    EXPECT_EQ(Of(ports[0].m_groups), (Triples{{4, 7, 0x0200}, {4, 7, 0x0200}}));
    EXPECT_EQ(Of(ports[1].m_groups), (Triples{{4, 7, 0x0200}}));

    // One port with "All": every bank it has, none added; Cancel changes nothing.
    for (const int close : {IDOK, IDCANCEL}) {
        // Each pass works on its own copy, so OK in the first pass cannot affect what Cancel is
        // compared with in the second.
        MidiOutPortList copy = ports;
        Dialog one(copy, 0x3);
        // Item 0 is "All devices", so item 2 is the second port, "B".
        script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                               .Select(Dialog::kPort, 2)
                               .Select(Dialog::kInstrumentList, 1)
                               .Press(close));
        EXPECT_EQ(one.DoModal(), close);
        EXPECT_EQ(Of(copy[1].m_groups),
                  (Triples{close == IDOK ? Triple{1, 7, 0x0200} : Triple{4, 7, 0x0200}}));
        // Port A must stay the same after OK as well, now that a single port is chosen.
        EXPECT_EQ(Of(copy[0].m_groups), Of(ports[0].m_groups));
    }
}

TEST_F(InstrumentSettings, BankArrowsAndTypedBanksStayInRange) {
    Dialog dialog(ports, 0x1);
    std::vector<std::string> banks;
    // Records the bank field as the user would see it after the step before.
    const auto look = [&](HWND h) { banks.push_back(Text(h, Dialog::kBank)); };
    // The "All" box is unchecked first because it disables the bank field. The arrows then try to
    // go below 0, go up to 1, and try to pass the top after the field has been told that it lost
    // the focus.
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Check(Dialog::kAllBanks, 0)
                           .Run([](HWND h) { Scroll(h, SB_LINEDOWN); })
                           .Run(look)
                           .Run([](HWND h) { Scroll(h, SB_LINEUP); })
                           .Run(look)
                           .SetText(Dialog::kBank, "1x")
                           .Run(look)
                           .SetText(Dialog::kBank, "99999")
                           .Run(look)
                           .Run([](HWND h) {
                               ::SendMessage(h, WM_COMMAND, MAKEWPARAM(Dialog::kBank, EN_KILLFOCUS),
                                             reinterpret_cast<LPARAM>(::GetDlgItem(h, Dialog::kBank)));
                           })
                           .Run([](HWND h) { Scroll(h, SB_LINEUP); })
                           .Run(look)
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // One entry for each look: down from 0 stays 0, up gives 1, "1x" leaves 1, 99999 is cut to
    // 16383, and up from there stays at 16383.
    EXPECT_EQ(banks, (std::vector<std::string>{"0", "1", "1", "16383", "16383"}));
    EXPECT_EQ(dialog.GetBank(), 16383);
    // Banks are not created while typing. After Cancel the port still has its two, although bank
    // 16383 had been reached.
    EXPECT_EQ(ports[0].m_groups.size(), 2u);
}

TEST_F(InstrumentSettings, CustomNamesFilesAndTheEditor) {
    // The custom names are shared by the whole program, not held by the dialog, so they are
    // cleared here and again at the end to keep this test apart from others.
    ResetCustomNames();
    const std::string file = (lytest::OutputDir() / "custom_names.CIF").string();
    // A file left by an earlier run could hide a save that wrote nothing.
    std::filesystem::remove(file);
    // The name has a letter outside ASCII, so the round trip through the file also tests its
    // encoding.
    SetCustomInstrumentName(0, "Flügel");
    Dialog dialog(ports, 0x1);
    std::string instrumentsAfterLoad, drumsAfterLoad;
    // Between Save and the first Load the name in memory is changed to "Piano", so "Flügel" can
    // come back only from the file. The second Load is given a file that does not exist, and then
    // the editor is opened.
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Press(Dialog::kSave)
                           .Run([](HWND) { SetCustomInstrumentName(0, "Piano"); })
                           .Press(Dialog::kLoad)
                           .Run([&](HWND h) {
                               instrumentsAfterLoad = Chosen(h, Dialog::kInstrumentList);
                               drumsAfterLoad = Chosen(h, Dialog::kDrumList);
                           })
                           .Press(Dialog::kLoad)
                           .Press(Dialog::kEdit)
                           .Press(IDCANCEL));
    // The inner dialogs are queued in the order in which the buttons above open them: one save,
    // two loads, then the editor.
    script.QueueDialog(ly::DialogAnswer("FileSave").SetText(1152, file).Press(IDOK));
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, file).Press(IDOK));
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, file + ".gone").Press(IDOK));
    // The editor is closed with OK, unlike the dialog around it, so its cleared entry is kept.
    script.QueueDialog(ly::DialogAnswer(CInstrumentSettingsDialogCustom::kTemplate)
                           .Select(CInstrumentSettingsDialogCustom::kList, 1)
                           .Press(CInstrumentSettingsDialogCustom::kClear)
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // A successful load also switches both lists to "Custom".
    EXPECT_EQ(instrumentsAfterLoad, "Custom");
    EXPECT_EQ(drumsAfterLoad, "Custom");
    // Loaded back, then the editor's change: both stay after Cancel.
    EXPECT_EQ(FormatInstrumentName(0, 5), "Flügel");
    // Entry 1 is the one selected and cleared in the editor.
    EXPECT_EQ(FormatInstrumentName(1, 5), "");
    const auto boxes = script.Records("MessageBox");
    // Just one message: the first load raised none, and the failed one left the names already
    // loaded in place.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot load instrument names from file:\n" + file + ".gone");
    ResetCustomNames();
}

}  // namespace instrument_settings_dialog_test
