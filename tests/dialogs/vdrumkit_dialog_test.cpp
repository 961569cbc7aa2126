// The virtual drum kit definition dialog: its rows, the key and instrument changes, the refusals
// of OK, what OK and Cancel leave in the map and its settings, and a picture of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/vdrumkit_dialog.h"
#include "midi/performance/keyboard_map.h"
#include "midi/performance/midi_library.h"
#include "midi/performance/ports.h"
#include "operations/properties.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/dynlib.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/mididevices.h"
#include "platform/profile.h"
#include "platform/wnd.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace vdrumkit_dialog_test {

using D = CMidiVDrumKitDialog;

// The rows' texts, top down.
std::vector<std::string> Rows(HWND dialog) { return dlgprobe::ListTexts(dialog, D::kRows); }
int Selected(HWND dialog) { return dlgprobe::ListSelected(dialog, D::kRows); }
// EndDialog only marks a modal dialog as finished, and its window lives until the modal loop
// returns. IsWindow alone would therefore still call a dialog open after OK had ended it.
bool Open(HWND dialog) { return ::IsWindow(dialog) && !ly::DialogEnded(dialog); }

// Program settings holding a map of three drums, and the program's map read from them.
struct VDrumKitDialog : ::testing::Test {
    ly::ScriptedInteractions script;
    ly::ScopedMemoryProfile profile;
    // Declared before guard, which holds a pointer to it. Members are destroyed in reverse order,
    // so the service is withdrawn while the settings still exist.
    IPropertiesOwner settings;
    std::unique_ptr<ly::ScopedService<ly::ProgramSettingsService>> guard;
    // Owned by the fixture and deleted in TearDown, before the members above are destroyed. Tests
    // use it to watch what the dialog does to the map while it is open.
    CMidiKeyboardMap* map = nullptr;

    void SetUp() override {
        settings.NewSettingSet();
        // One setting per MIDI note: note n has id 1301 + n, so the ids run from 1301 to 1428. A
        // value of 0 means that no key plays the note, and Stored() relies on this.
        for (int n = 0; n < 128; ++n) settings.AddDwordItem(1301 + n, true, 0);
        // Notes 35, 38 and 42 appear in the rows as Acou Bass Drum, Acou Snare and Closed Hi Hat.
        // The gaps between them leave room for tests to move a row to 40 or 50 without a clash.
        settings.SetSettingDword(1301 + 35, 'Z');
        settings.SetSettingDword(1301 + 38, 'C');
        settings.SetSettingDword(1301 + 42, 'N');
        // Installed once the keys are in place and before the map is fetched, because the map
        // takes its contents from the program settings.
        guard = std::make_unique<ly::ScopedService<ly::ProgramSettingsService>>(&settings);
        map = GetKeyboardNoteMap();
        ASSERT_NE(map, nullptr);
    }
    void TearDown() override {
        // The key state is shared by the tests in this process. Releasing both modifiers here
        // keeps a test that stopped halfway from leaving them held for the next one.
        ly::SetKeyStateForTest(VK_SHIFT, false);
        ly::SetKeyStateForTest(VK_CONTROL, false);
        // Every scripted step was one the user could take.
        for (const ly::Interaction& record : script.Records("Dialog"))
            EXPECT_EQ(record.error, "") << record.text;
        delete map;
    }
    // Reads the settings, not the map, so it shows what OK saved and not what the dialog has
    // merely changed in memory. Pairs come out by ascending note, the reverse of the order of the
    // rows.
    std::vector<std::pair<int, std::uint32_t>> Stored() const {
        std::vector<std::pair<int, std::uint32_t>> stored;
        for (int n = 0; n < 128; ++n)
            if (const std::uint32_t key = settings.GetSettingDword(1301 + n)) stored.emplace_back(n, key);
        return stored;
    }
};

TEST_F(VDrumKitDialog, OpensWithTheMapsRowsByDescendingNoteAndTheModeControlsHidden) {
    std::vector<std::string> rows;
    std::string caption;
    // Each flag starts at the opposite of the value expected below, so a Run step that never
    // executes makes the test fail.
    bool promptShown = true, comboShown = true, changeKey = true, add = false, okEnabled = false;
    int drums = 0;
    D dialog;
    script.QueueDialog(ly::DialogAnswer(D::kTemplate)
                           .Run([&](HWND h) {
                               // The controls exist only while the modal loop runs. Their state is
                               // copied into locals here and compared after DoModal has returned.
                               char text[64] = {};
                               GetWindowText(h, text, sizeof text);
                               caption = text;
                               rows = Rows(h);
                               promptShown = IsWindowVisible(GetDlgItem(h, D::kPrompt)) != FALSE;
                               comboShown = IsWindowVisible(GetDlgItem(h, D::kInstrumentCombo)) != FALSE;
                               changeKey = IsWindowEnabled(GetDlgItem(h, D::kChangeKey)) != FALSE;
                               add = IsWindowEnabled(GetDlgItem(h, D::kAdd)) != FALSE;
                               okEnabled = IsWindowEnabled(GetDlgItem(h, IDOK)) != FALSE;
                               drums = static_cast<int>(
                                   SendDlgItemMessage(h, D::kInstrumentCombo, CB_GETCOUNT, 0, 0));
                           })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(caption, "Virtual Drum Kit Definition");
    EXPECT_EQ(rows, (std::vector<std::string>{"Closed Hi Hat\tN", "Acou Snare\tC", "Acou Bass Drum\tZ"}));
    EXPECT_FALSE(promptShown);
    EXPECT_FALSE(comboShown);
    EXPECT_FALSE(changeKey) << "no row is selected";
    EXPECT_TRUE(add && okEnabled);
    // One entry per note from 0 to 127. The other tests use the entry's index as the note number,
    // for example 40 for Electric Snare.
    EXPECT_EQ(drums, 128);
}

// Add passes through two modes, first waiting for a key and then choosing an instrument. Each Esc
// leaves the current mode with its default, so the new row ends up with key A and note 0. Note 0
// is shown as " - 1 - " and sorts last, because rows run by descending note.
TEST_F(VDrumKitDialog, AddThenEscTwiceKeepsKeyAAndNoteZero) {
    bool waiting = false, choosing = false, promptShown = false, comboShown = false, open = false;
    std::vector<std::string> rows;
    D dialog;
    script.QueueDialog(ly::DialogAnswer(D::kTemplate)
                           .Press(D::kAdd)
                           .Run([&](HWND h) {
                               waiting = dialog.IsWaitingForKey();
                               promptShown = IsWindowVisible(GetDlgItem(h, D::kPrompt)) != FALSE;
                           })
                           .Key(VK_ESCAPE)
                           .Run([&](HWND h) {
                               choosing = dialog.IsChoosingInstrument();
                               comboShown = IsWindowVisible(GetDlgItem(h, D::kInstrumentCombo)) != FALSE;
                           })
                           .Key(VK_ESCAPE)
                           .Run([&](HWND h) {
                               open = Open(h);
                               rows = Rows(h);
                           })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(waiting && promptShown) << "Add asks for the key first";
    EXPECT_TRUE(choosing && comboShown) << "then for the instrument";
    EXPECT_TRUE(open) << "Esc only ended the two choices";
    EXPECT_EQ(rows, (std::vector<std::string>{"Closed Hi Hat\tN", "Acou Snare\tC", "Acou Bass Drum\tZ",
                                              " - 1 - \tA"}));
    // The mode flags belong to the dialog object, not its window, so they can still be asked after
    // DoModal has returned.
    EXPECT_FALSE(dialog.IsAdding() || dialog.IsWaitingForKey() || dialog.IsChoosingInstrument());
}

// Row 1 is the snare, note 38. Only its key changes, so the order by note is untouched and both
// the row and the selection stay at index 1.
TEST_F(VDrumKitDialog, ShiftCtrlKIsNamedWithBothModifiersAndTheRowKeepsItsPlace) {
    std::vector<std::string> rows;
    int selected = -1;
    D dialog;
    script.QueueDialog(ly::DialogAnswer(D::kTemplate)
                           .Select(D::kRows, 1)
                           .Press(D::kChangeKey)
                           // A modifier alone and the space bar do not end the change.
                           .Key(VK_SHIFT)
                           .Key(VK_SPACE)
                           .Run([](HWND) {
                               // Sets the modifiers as held down, so that they are in force when K
                               // arrives in the next step. A Key step for Shift would be a
                               // keystroke of its own, which the dialog ignores here.
                               ly::SetKeyStateForTest(VK_SHIFT, true);
                               ly::SetKeyStateForTest(VK_CONTROL, true);
                           })
                           .Key('K')
                           .Run([&](HWND h) {
                               // Released before OK is pressed, so that the modifiers affect
                               // nothing but the K keystroke.
                               ly::SetKeyStateForTest(VK_SHIFT, false);
                               ly::SetKeyStateForTest(VK_CONTROL, false);
                               rows = Rows(h);
                               selected = Selected(h);
                           })
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(rows, (std::vector<std::string>{"Closed Hi Hat\tN", "Acou Snare\tK + Shift + Ctrl",
                                              "Acou Bass Drum\tZ"}));
    EXPECT_EQ(selected, 1);
    // The modifiers are stored in the high bits beside the key code: 'K' is 0x4B, and Shift with
    // Ctrl together add 0xC000, which gives 0xC04B.
    EXPECT_EQ(Stored(), (std::vector<std::pair<int, std::uint32_t>>{{35, 'Z'}, {38, 0xC04B}, {42, 'N'}}));
}

// Row 2 is the bass drum, note 35 on Z. Note 40 lies between 42 and 38, so the row moves from
// index 2 to index 1 and the snare drops below it. The selection must move with the row.
TEST_F(VDrumKitDialog, AnInstrumentChangedToAHigherNoteMovesItsRowUp) {
    std::vector<std::string> rows;
    int selected = -1, mapped = -1;
    D dialog;
    script.QueueDialog(ly::DialogAnswer(D::kTemplate)
                           .Select(D::kRows, 2)
                           .Press(D::kChangeInstrument)
                           .Select(D::kInstrumentCombo, 40)
                           .Run([&](HWND h) {
                               rows = Rows(h);
                               selected = Selected(h);
                               // Read before OK is pressed, so the result shows that the map is
                               // updated on the edit itself and not when the dialog closes.
                               mapped = map->NoteOf('Z');
                           })
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(rows, (std::vector<std::string>{"Closed Hi Hat\tN", "Electric Snare\tZ", "Acou Snare\tC"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(mapped, 40) << "the map follows the rows";
    // The key has left note 35 as well as arrived at note 40. If the old setting were not cleared,
    // Z would be listed twice.
    EXPECT_EQ(Stored(), (std::vector<std::pair<int, std::uint32_t>>{{38, 'C'}, {40, 'Z'}, {42, 'N'}}));
}

TEST_F(VDrumKitDialog, OkRefusesDuplicateKeysAndThenDuplicateDrums) {
    // The edit function appends its steps to a script, which the loop then finishes with the same
    // OK, check and Cancel for each case.
    struct Case {
        const char* name;
        std::function<void(ly::DialogAnswer&)> edit;
        std::string message;
    };
    const Case cases[] = {
        {"two rows on Q",
         [](ly::DialogAnswer& a) {
             a.Select(D::kRows, 0).Press(D::kChangeKey).Key('Q');
             a.Select(D::kRows, 2).Press(D::kChangeKey).Key('Q');
         },
         "These keys are duplicated\n   Q\nPlease change keys for some instruments or remove them."},
        {"two rows on one drum",
         [](ly::DialogAnswer& a) {
             // Row 0 is the hi-hat, note 42. Moving it to 35 puts both N and Z on the bass drum,
             // while the keys themselves stay distinct, so only the second check can object.
             a.Select(D::kRows, 0).Press(D::kChangeInstrument).Select(D::kInstrumentCombo, 35);
         },
         "These instruments have more than one key assigned\n   Acou Bass Drum\nPlease remove some "
         "assignements - "
         "there can be only one assignment for each instrument."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script for each case, so that the count of message boxes covers this case alone.
        // TearDown looks only at the fixture's script, which is why step errors are checked again
        // at the end of the loop.
        ly::ScriptedInteractions local;
        bool open = false;
        D dialog;
        ly::DialogAnswer answer(D::kTemplate);
        c.edit(answer);
        // The refused OK leaves the modal loop running, so Cancel is needed to end it. Cancel also
        // puts the map back, and the next case depends on that because it selects rows by index.
        answer.Press(IDOK).Run([&](HWND h) { open = Open(h); }).Press(IDCANCEL);
        local.QueueDialog(answer);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(open) << "the dialog stays open";
        const auto boxes = local.Records("MessageBox");
        // Must stop the test when it fails, since boxes[0] is read next.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.message);
        // The type also carries button flags, so only the icon bits are compared.
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
        for (const ly::Interaction& record : local.Records("Dialog"))
            EXPECT_EQ(record.error, "") << record.text;
    }
    EXPECT_EQ(Stored(), (std::vector<std::pair<int, std::uint32_t>>{{35, 'Z'}, {38, 'C'}, {42, 'N'}}));
}

// The edits give Q to note 50, which sorts above 42, 38 and 35. The bass drum is then at index 3
// and is the row deleted. Both passes start from the same three rows, so the second also relies on
// the first having restored the map.
TEST_F(VDrumKitDialog, EscWithoutAModeClosesLikeCancelAndCancelPutsBackTheSavedMap) {
    const auto before = map->Rows();
    for (bool byEsc : {true, false}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Cancel");
        // NoteOf gives -1 for a key without a note, so added starts there and deleted starts at
        // another value. Neither check can pass unless the Run step was reached.
        int added = -1, deleted = 0;
        D dialog;
        ly::DialogAnswer answer(D::kTemplate);
        answer.Press(D::kAdd)
            .Key('Q')
            .Select(D::kInstrumentCombo, 50)
            .Select(D::kRows, 3)
            .Press(D::kDelete)
            .Run([&](HWND) {
                added = map->NoteOf('Q');
                deleted = map->NoteOf('Z');
            });
        // Choosing the instrument has already ended the Add, so no mode is left for Esc to cancel
        // and it reaches the dialog itself.
        if (byEsc)
            answer.Key(VK_ESCAPE);
        else
            answer.Press(IDCANCEL);
        script.QueueDialog(answer);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(added, 50) << "the map followed the rows while the dialog was open";
        EXPECT_EQ(deleted, -1);
        EXPECT_EQ(map->Rows(), before);
        EXPECT_FALSE(map->IsEnabled()) << "note input ends with the dialog";
    }
    EXPECT_EQ(Stored(), (std::vector<std::pair<int, std::uint32_t>>{{35, 'Z'}, {38, 'C'}, {42, 'N'}}));
}

// A stand-in timer library that keeps what it is sent.
struct Library {
    // Static because the library's entry points are plain functions without an object. The list
    // outlives a test, so a test has to clear it before counting.
    static inline std::vector<std::pair<DWORD, DWORD>> messages;
    static int InitializeDll(HWND) { return 1; }
    static int MidiMessage(DWORD word, DWORD mask) { return messages.emplace_back(word, mask), 1; }
};

TEST_F(VDrumKitDialog, AMappedKeySoundsItsDrumWhileTheDialogIsOpen) {
    // No output device: the mapper (port 0) plays, drums on its channel 10.
    ly::ScopedService<ly::MidiDeviceSourceService> devices(std::make_shared<ly::FixedMidiDevices>(
        std::vector<ly::MidiDeviceInfo>{}, std::vector<ly::MidiDeviceInfo>{}));
    // Built while the empty device lists are in place and, being declared later, destroyed before
    // they are withdrawn.
    CMidiPortManager ports;
    ly::MessageTarget window;
    ly::RegisterInProcessLibrary("DrumKitTimer",
                                 {{"InitializeDll", reinterpret_cast<void*>(&Library::InitializeDll)},
                                  {"MidiMessage", reinterpret_cast<void*>(&Library::MidiMessage)}});
    ASSERT_TRUE(LoadMidiLibrary(window.GetSafeHwnd(), "DrumKitTimer"));
    // Cleared after loading, so that only messages sent while the dialog is open are compared.
    Library::messages.clear();
    D dialog;
    script.QueueDialog(ly::DialogAnswer(D::kTemplate).Key('C').Key('Q').Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Note 38 at velocity 85 going down and up; Q is not mapped.
    const std::vector<std::pair<DWORD, DWORD>> expected = {{0x00552699, 0x1}, {0x00552689, 0x1}};
    EXPECT_EQ(Library::messages, expected);
    // The library is freed before its registration is removed, the reverse of the order in which
    // they were set up.
    FreeMidiLibrary();
    ly::UnregisterInProcessLibrary("DrumKitTimer");
}

TEST_F(VDrumKitDialog, APictureOfTheOpenDialogIsWritten) {
    const std::filesystem::path picture = lytest::OutputDir() / "vdrumkit_dialog.png";
    const std::filesystem::path prompt = lytest::OutputDir() / "vdrumkit_dialog_key.png";
    const std::filesystem::path drums = lytest::OutputDir() / "vdrumkit_dialog_drum.png";
    // Removes the picture of an earlier run, which would otherwise satisfy the checks at the end.
    std::filesystem::remove(picture);
    D dialog;
    // The fixture's map has rows 0 to 2 only, so selecting row 3 depends on the Default button
    // having filled in more. A step that could not be taken is reported in TearDown.
    script.QueueDialog(ly::DialogAnswer(D::kTemplate)
                           .Press(D::kDefault)
                           .Select(D::kRows, 3)
                           .Run([&](HWND h) { EXPECT_TRUE(ly::SaveWindowPicture(h, picture.string())); })
                           .Press(D::kChangeKey)
                           .Run([&](HWND h) { EXPECT_TRUE(ly::SaveWindowPicture(h, prompt.string())); })
                           .Key(VK_ESCAPE)
                           .Press(D::kChangeInstrument)
                           .Run([&](HWND h) { EXPECT_TRUE(ly::SaveWindowPicture(h, drums.string())); })
                           .Key(VK_ESCAPE)
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_TRUE(std::filesystem::exists(picture));
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

}  // namespace vdrumkit_dialog_test
