// The Custom Instrument Names dialog answered by scripts: rows, take-from, in-place editing with
// the arrow keys, Cancel and OK.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/custom_names_dialog.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "score/instrument_names.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace custom_names_dialog_test {

using Dialog = CInstrumentSettingsDialogCustom;
using dlgprobe::Enabled;
using dlgprobe::ListTexts;

// Every test queues its whole script first and then calls DoModal, which plays the steps. The
// lambdas run inside that call, so the locals they capture by reference are filled by the time
// DoModal returns.
struct CustomNames : ::testing::Test {
    // The names that OK stores outlive the dialog, so they are reset before and after each test.
    // Otherwise a name stored by one test would turn up in the rows of the next.
    CustomNames() { ResetCustomNames(); }
    ~CustomNames() override { ResetCustomNames(); }
    ly::ScriptedInteractions script;
};

TEST_F(CustomNames, RowsAndTakingNamesFromTheDrumLists) {
    Dialog dialog;
    std::vector<std::string> instrumentRows, noDrums, gmDrums, customAgain;
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Run([&](HWND h) {
                               instrumentRows = ListTexts(h, Dialog::kList);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "custom_names_dialog.png").string()));
                           })
                           .Select(Dialog::kTabs, 1)
                           .Select(Dialog::kSource, 0)  // "No Drums"
                           .Press(Dialog::kTakeFrom)
                           .Run([&](HWND h) { noDrums = ListTexts(h, Dialog::kList); })
                           .Select(Dialog::kSource, 1)  // "General Midi Drums"
                           .Press(Dialog::kTakeFrom)
                           .Run([&](HWND h) { gmDrums = ListTexts(h, Dialog::kList); })
                           .Select(Dialog::kSource, 0)
                           .Press(Dialog::kTakeFrom)
                           .Select(Dialog::kSource, 5)  // "Custom": the program's list again
                           .Press(Dialog::kTakeFrom)
                           .Run([&](HWND h) { customAgain = ListTexts(h, Dialog::kList); })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // ASSERT rather than EXPECT, because the lines below index the vector and must not run on a
    // short one.
    ASSERT_EQ(instrumentRows.size(), 128u);
    EXPECT_EQ(instrumentRows[0], "1\tGrand Piano");
    EXPECT_EQ(instrumentRows[127], "128\tGun Shot");
    ASSERT_EQ(noDrums.size(), 128u);
    // A row is its number counted from one, a tab and the name. A number without a name shows
    // itself between dashes, so row 0 reads " - 1 - ".
    EXPECT_EQ(noDrums[0], "1\t - 1 - ");
    EXPECT_EQ(noDrums[127], "128\t - 128 - ");
    // The General Midi drum names begin at row 35, shown as 36. Row 34 still has the placeholder.
    EXPECT_EQ(gmDrums[34], "35\t - 35 - ");
    EXPECT_EQ(gmDrums[35], "36\tAcou Bass Drum");
    EXPECT_EQ(gmDrums[81], "82\tOpen Triangle");
    // "No Drums" was taken just before, so this name can only come from the "Custom" source and is
    // not left over from the General Midi step.
    EXPECT_EQ(customAgain[35], "36\tAcou Bass Drum");
    EXPECT_EQ(customAgain[10], "11\t - 11 - ");
}

TEST_F(CustomNames, EditingWithTheArrowKeysThenCancelOrOk) {
    // Cancel goes first. It stores nothing, so the OK pass starts from the same names.
    for (const int close : {IDCANCEL, IDOK}) {
        Dialog dialog;
        std::vector<std::string> rows;
        // Both start as true, so the EXPECT_FALSE checks also fail if the lambda never runs.
        bool editAfterBegin = true, clearAllWhileEditing = true;
        script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                               .Select(Dialog::kList, 0)
                               .Press(Dialog::kEdit)
                               .Run([&](HWND h) {
                                   editAfterBegin = Enabled(h, Dialog::kEdit);
                                   clearAllWhileEditing = Enabled(h, Dialog::kClearAll);
                               })
                               .SetText(Dialog::kEditor, "Flügel")
                               .Key(VK_DOWN)
                               .SetText(Dialog::kEditor, "Bright")
                               .Key(VK_DOWN)
                               .SetText(Dialog::kEditor, "Stage")
                               .Press(IDOK)  // commits, stays
                               .Select(Dialog::kList, 127)
                               .Press(Dialog::kEdit)
                               .Key(VK_DOWN)  // the last row stays the one edited
                               .SetText(Dialog::kEditor, "Shot")
                               .Press(IDCANCEL)  // ends the edit without storing
                               .Run([&](HWND h) { rows = ListTexts(h, Dialog::kList); })
                               .Press(close));
        // The earlier IDOK and IDCANCEL came while a name was being edited and ended only the
        // edit. The dialog returns the button pressed last.
        EXPECT_EQ(dialog.DoModal(), close);
        EXPECT_FALSE(editAfterBegin);
        EXPECT_FALSE(clearAllWhileEditing);
        ASSERT_EQ(rows.size(), 128u);
        EXPECT_EQ(rows[0], "1\tFlügel");
        EXPECT_EQ(rows[1], "2\tBright");
        EXPECT_EQ(rows[2], "3\tStage");
        // The down key had no further row to go to, and Cancel then dropped "Shot", so the name is
        // unchanged.
        EXPECT_EQ(rows[127], "128\tGun Shot");
        // Cancel leaves the program's lists as they were; OK stores them.
        EXPECT_EQ(FormatInstrumentName(0, 5), close == IDOK ? "Flügel" : "Grand Piano");
        EXPECT_EQ(FormatInstrumentName(2, 5), close == IDOK ? "Stage" : "El. Grand Piano");
        // The arrow keys led the edit over rows 0, 1 and 2 only, so this name is the same after
        // either button.
        EXPECT_EQ(FormatInstrumentName(3, 5), "Honky-tonk");
    }
}

// Clear empties the one selected name, Clear All the whole list of the tab on show.
TEST_F(CustomNames, ClearAndClearAll) {
    Dialog dialog;
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Select(Dialog::kList, 4)
                           .Press(Dialog::kClear)
                           .Select(Dialog::kTabs, 1)
                           .Press(Dialog::kClearAll)
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(FormatInstrumentName(4, 5), "");
    // Clear All was pressed on the second tab, so the neighbour of the cleared name on the first
    // tab must survive.
    EXPECT_EQ(FormatInstrumentName(5, 5), "Chorused E. Piano");
    EXPECT_EQ(GetInstrumentListName(36, 11), "");
}

}  // namespace custom_names_dialog_test
