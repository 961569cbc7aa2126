// The Instrument Templates dialog on a voice table, answered by scripts: cells edited in place by
// clicks, choosing mode, the colour strip, Default and Reset Default.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dialogs/instrument_templates_dialog.h"
#include "platform/app_utils.h"
#include "platform/datafiles.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace instrument_templates_dialog_test {

using Dialog = CInstrumentTemplatesDialog;
using dlgprobe::Shown;

constexpr int kRow = 16;  // pixels of a row

// Opened as binary so that line ends are kept, since the result is compared with another file byte
// for byte. A file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A click on row ROW in column COLUMN of the dialog's list.
void ClickCell(HWND h, int row, int column) {
    HWND list = ::GetDlgItem(h, Dialog::kList);
    // The column edges are in dialog units and MapDialogRect turns them into pixels in place; of
    // the rectangle only the right side is used. Column 0 is clicked 10 units in, the others 4
    // units past the edge before them. The height is in pixels already and hits the middle of the
    // row: row 1 is 16 + 8 = 24.
    CRect edge(0, 0, column == 0 ? 10 : Dialog::kColumnEdges[column - 1] + 4, 0);
    ::MapDialogRect(h, &edge);
    ::SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(edge.right, row * kRow + kRow / 2));
    ::SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(edge.right, row * kRow + kRow / 2));
}

struct Templates : ::testing::Test {
    Templates() {
        // Removed before each test so that Default cannot read templates left by an earlier one.
        std::filesystem::remove(ly::UserDataFilePath(VoiceTable::kUserFileName));
        table.AddNew();
        table.entries[0].SetName("Violin");
        table.entries[0].SetAbbreviation("Vl.");
        table.entries[0].program = 40;
        table.entries[0].colour = RGB(200, 0, 0);
        // Row 1 is a drum row with no transposition or colour set here, to contrast with the
        // violin in row 0.
        table.AddNew();
        table.entries[1].SetName("Drums");
        table.entries[1].SetAbbreviation("Dr.");
        table.entries[1].program = 38;
        table.entries[1].isDrum = 1;
    }
    // Starts without rows, so the two added in the constructor are rows 0 and 1.
    VoiceTable table{VoiceTable::Empty{}};
    ly::ScriptedInteractions script;
};

TEST_F(Templates, ChoosingModeAddsAPianoAndReportsIt) {
    Dialog dialog;
    dialog.table = table;
    // The dialog posts the Add to itself, so the new row does not exist yet when the script
    // begins; the first step pumps messages to let it happen.
    dialog.addOnOpen = true;
    bool editing = false, nameEditor = false;
    std::string typed;
    // OK is pressed twice: while a cell is being edited the first press only ends the edit, and
    // the second closes the dialog.
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Run([](HWND) { ly::PumpMessages(); })  // the Add posted at the start
                           .Run([&](HWND h) {
                               editing = dialog.IsEditing();
                               nameEditor = Shown(h, Dialog::kTextEditor);
                               typed = dlgprobe::Text(h, Dialog::kTextEditor);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "instrument_templates_choosing.png").string()));
                           })
                           .Press(IDOK)  // commits the name
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(editing);
    EXPECT_TRUE(nameEditor);
    // The new row opens with its name already filled in, ready to be typed over.
    EXPECT_EQ(typed, "Piano");
    std::string chosen;
    EXPECT_TRUE(dialog.GetChosenName(chosen));
    EXPECT_EQ(chosen, "Piano");
    // The two rows of the fixture and the one added.
    ASSERT_EQ(dialog.table.count, 3);
    // The new row's abbreviation is the first three letters of its name, not the "Pno." of the
    // shipped templates.
    EXPECT_EQ(dialog.table.GetAbbreviation(2), "Pia");
}

TEST_F(Templates, CellsEditedByClicksTranspositionItem27IsMinusThree) {
    Dialog dialog;
    dialog.table = table;
    // Set against the expected results, so they fail if the last script step never runs.
    bool drumTransposeOpens = true, drumNamesShown = false, stillOpenAfterCancel = false;
    // Each cell is opened by a click, changed, and closed by OK or Cancel, which leaves the dialog
    // itself open. The last Cancel ends the edit of the drum cell, and the OK after it closes the
    // dialog.
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Run([](HWND h) { ClickCell(h, 0, 3); })
                           .Select(Dialog::kTransposeEditor, 27)
                           .Press(IDOK)
                           .Run([](HWND h) { ClickCell(h, 0, 1); })
                           .SetText(Dialog::kTextEditor, "Vln.")
                           .Press(IDOK)
                           .Run([](HWND h) { ClickCell(h, 0, 0); })
                           .SetText(Dialog::kTextEditor, "Fiddle")
                           .Press(IDCANCEL)  // ends the edit only
                           .Run([&](HWND h) {
                               // Both halves matter: Cancel has to end the edit and leave the
                               // window standing.
                               stillOpenAfterCancel = ::IsWindow(h) && !dialog.IsEditing();
                               // The transposition cell of a drum row does not open for editing.
                               ClickCell(h, 1, 3);
                               drumTransposeOpens = dialog.IsEditing();
                               // The same column offers drum names instead of programs when the
                               // row is a drum row.
                               ClickCell(h, 1, 2);
                               drumNamesShown =
                                   Shown(h, Dialog::kDrumEditor) && !Shown(h, Dialog::kProgramEditor);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "instrument_templates_drum_cell.png").string()));
                           })
                           .Press(IDCANCEL)
                           .Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.table.entries[0].transpose, -3);
    EXPECT_EQ(dialog.table.GetAbbreviation(0), "Vln.");
    // "Fiddle" was typed but cancelled, so the old name stays.
    EXPECT_EQ(dialog.table.GetName(0), "Violin");
    EXPECT_TRUE(stillOpenAfterCancel);
    EXPECT_FALSE(drumTransposeOpens);
    EXPECT_TRUE(drumNamesShown);
    EXPECT_EQ(dialog.table.entries[1].transpose, 0);
    // Editing other cells of the row leaves its colour alone.
    EXPECT_EQ(dialog.table.entries[0].colour, RGB(200, 0, 0));
}

TEST_F(Templates, AColourChosenOnTheStripSurvivesAnotherNameList) {
    Dialog dialog;
    dialog.table = table;
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate)
                           .Run([](HWND h) {
                               // The strip is a window of its own beside the list with rows of the
                               // same height, so y = 16 + 4 = 20 falls in row 1.
                               HWND strip = ::GetDlgItem(h, Dialog::kStrip);
                               ::SendMessage(strip, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, kRow + 4));
                           })
                           .Select(Dialog::kInstrumentLists, 1)
                           .Run([](HWND h) {
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "instrument_templates_dialog.png").string()));
                           })
                           .Press(IDOK));
    // The double click opens the colour dialog from within the first one, so its answer must be
    // waiting before DoModal. The three fields are red, green and blue.
    script.QueueDialog(
        ly::DialogAnswer("Color").SetText(706, "0").SetText(707, "0").SetText(708, "255").Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The other name list was selected after the colour was chosen; the colour must outlast that
    // change.
    EXPECT_EQ(dialog.table.entries[1].colour, RGB(0, 0, 255));
    EXPECT_EQ(dialog.table.instrumentList, 1);
    std::string chosen;
    EXPECT_TRUE(dialog.GetChosenName(chosen));
    // The name reported belongs to row 1, the row that was double-clicked on the strip.
    EXPECT_EQ(chosen, "Drums");
}

TEST_F(Templates, ResetDefaultWritesTheFactoryTemplatesAsTheUsersFile) {
    Dialog dialog;
    dialog.table = table;
    // Reset Default takes effect at once: Cancel afterwards undoes neither the file written nor
    // the table loaded.
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate).Press(Dialog::kResetDefault).Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const std::string user = ly::UserDataFilePath(VoiceTable::kUserFileName);
    const std::string written = FileText(user);
    // The shipped templates, written in the template text form.
    EXPECT_EQ(written.substr(0, written.find('\n') + 1), "38, 0, 7,\n");
    // Fixes the layout of a template line: texts end in a written-out \0 and are filled with dots
    // to a fixed width, and numbers are padded with spaces.
    EXPECT_NE(
        written.find("          0, \"Piano\\0....................\", \"Pno.\\0.......\",   0,   0, 0,   0, "
                     "\"\\000\", \"\\000\", 0,\n"),
        std::string::npos);
    // Beyond the two samples above, the whole file must match the shipped one byte for byte.
    EXPECT_EQ(written, FileText(ly::FindDataFile(VoiceTable::kFactoryFileName)));
    // The old drum row is read over as a template without the drum flag.
    EXPECT_EQ(dialog.table.count, 38);
    EXPECT_EQ(dialog.table.entries[1].isDrum, 0);
    EXPECT_EQ(dialog.table.GetName(0), "Piano");
    // The file lies in the user's data folder and would be read as the default by whatever opens
    // the dialog next.
    std::filesystem::remove(user);
}

TEST_F(Templates, DefaultReadsTheUsersFileAndOkCanSaveIt) {
    {
        Dialog dialog;
        dialog.table = table;
        // With the box checked, OK also writes the table as the user's file, which the second
        // dialog then reads.
        script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate).Check(Dialog::kSaveAsDefault).Press(IDOK));
        EXPECT_EQ(dialog.DoModal(), IDOK);
    }
    Dialog dialog;
    dialog.table = VoiceTable(VoiceTable::Empty{});
    // One blank row, to tell replacing from appending: Default must leave the 2 saved rows, not 3.
    dialog.table.AddNew();
    script.QueueDialog(ly::DialogAnswer(Dialog::kTemplate).Press(Dialog::kDefault).Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // An ASSERT because the lines after it read rows 0 and 1.
    ASSERT_EQ(dialog.table.count, 2);
    EXPECT_EQ(dialog.table.GetName(0), "Violin");
    EXPECT_EQ(dialog.table.GetName(1), "Drums");
    // Row 1 was saved with its drum flag at 1 and comes back with 0: the flag does not survive the
    // trip through the user's file, while the names do.
    EXPECT_EQ(dialog.table.entries[1].isDrum, 0);
    std::filesystem::remove(ly::UserDataFilePath(VoiceTable::kUserFileName));
}

}  // namespace instrument_templates_dialog_test
