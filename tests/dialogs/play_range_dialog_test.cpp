// The play range dialog: all measures or a range, the bounds its numbers must keep, the jump
// buttons and which controls the mode enables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dialogs/play_range_dialog.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace play_range_dialog_test {

using namespace dlgprobe;

// Drives CMidiPlayRangeDialog with scripted answers and checks what its controls show and what its
// members hold once it has closed. Each test queues a ly::DialogAnswer before DoModal, which then
// plays the steps against the open window. Where a control's state is checked, a Run step copies
// it into a local, because the window is gone when the expectations compare it. The IDs address
// the controls by number, so they have to match the dialog's template.
constexpr int kFirstButton = 1024;
constexpr int kLastButton = 1025;
constexpr int kLoopBox = 1040;
constexpr int kRangeRadio = 1056;
constexpr int kAllRadio = 1057;
constexpr int kFromEdit = 1152;
constexpr int kToEdit = 1153;
constexpr int kFromSpin = 1168;
constexpr int kToSpin = 1169;
constexpr int kRangeControls[] = {kFromEdit, kToEdit, kFromSpin, kToSpin, kFirstButton, kLastButton};

// 1: every range control enabled, 0: none, -1: some.
int RangeEnabled(HWND dialog) {
    int enabled = 0;
    for (int id : kRangeControls) enabled += IsWindowEnabled(GetDlgItem(dialog, id)) ? 1 : 0;
    // Six of six gives 1, none gives 0 and, say, four of six gives -1, so a control that the mode
    // switch misses fails an expected 0 as well as an expected 1.
    return enabled == 0 ? 0 : enabled == static_cast<int>(std::size(kRangeControls)) ? 1 : -1;
}

struct PlayRangeDialog : ::testing::Test {
    ly::ScriptedInteractions script;
    // Runs after the body even when an ASSERT ended it early, so a scripted step that failed is
    // still reported, with the text of its record.
    void TearDown() override {
        for (const ly::Interaction& record : script.Records("Dialog"))
            EXPECT_EQ(record.error, "") << record.text;
    }
};

TEST_F(PlayRangeDialog, OpensOnAllMeasuresOrOnTheRange) {
    // A start of 0 or -1 opens on all measures and the given end is ignored: {0, 4} shows 1 and
    // 12. The start 1 already means a range, even though {1, 12} covers every measure.
    const struct {
        int rangeStart, rangeEnd;
        bool all;
        const char *from, *to;
        int enabled;
    } table[] = {
        {-1, 0, true, "1", "12", 0},
        {0, 4, true, "1", "12", 0},
        {3, 5, false, "3", "5", 1},
        {1, 12, false, "1", "12", 1},
    };
    for (const auto& row : table) {
        CMidiPlayRangeDialog dialog(1, 12, row.rangeStart, row.rangeEnd);
        std::string caption, from, to;
        // loop starts as true and enabled as -2, which RangeEnabled cannot return, so the
        // expectations fail if the Run step did not run.
        bool range = false, all = false, loop = true;
        int enabled = -2;
        script.QueueDialog(ly::DialogAnswer(CMidiPlayRangeDialog::kTemplate)
                               .Run([&](HWND h) {
                                   char text[64] = {};
                                   GetWindowText(h, text, sizeof text);
                                   caption = text;
                                   from = Text(h, kFromEdit);
                                   to = Text(h, kToEdit);
                                   range = Checked(h, kRangeRadio);
                                   all = Checked(h, kAllRadio);
                                   loop = Checked(h, kLoopBox);
                                   enabled = RangeEnabled(h);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.rangeStart;
        EXPECT_EQ(caption, "Set MIDI Play Range");
        EXPECT_EQ(from, row.from) << row.rangeStart;
        EXPECT_EQ(to, row.to) << row.rangeStart;
        EXPECT_EQ(all, row.all) << row.rangeStart;
        EXPECT_EQ(range, !row.all) << row.rangeStart;
        EXPECT_FALSE(loop);
        EXPECT_EQ(enabled, row.enabled) << row.rangeStart;
        // Mode 1 stands for all measures, 0 for the range. The numbers are handed back in both
        // modes, as 1 and 12 when all is chosen.
        EXPECT_EQ(dialog.m_nMode, row.all ? 1 : 0);
        EXPECT_EQ(dialog.m_nFrom, std::stoi(row.from));
        EXPECT_EQ(dialog.m_nTo, std::stoi(row.to));
    }
}

// A number outside its bounds is refused on OK with the framework's message: "from" within
// the measures, "to" from "from" to the last measure.
TEST_F(PlayRangeDialog, NumbersOutsideTheirBoundsAreRefused) {
    // In the last row 5 also lies below 11, yet only the bounds of "from" are reported: it is
    // checked first, and the first refusal ends the check.
    const struct {
        const char *from, *to;
        const char* message;
    } table[] = {
        {"4", "2", "Please enter an integer between 4 and 10."},
        {"4", "11", "Please enter an integer between 4 and 10."},
        {"0", "5", "Please enter an integer between 1 and 10."},
        {"11", "5", "Please enter an integer between 1 and 10."},
    };
    for (const auto& row : table) {
        // Each row has its own script, so that the count of message boxes below covers this row
        // alone.
        ly::ScriptedInteractions rowScript;
        CMidiPlayRangeDialog dialog(1, 10, 4, 6);
        // The refused OK leaves the dialog open, so Cancel has to follow to end DoModal. Had OK
        // been accepted, the result would be IDOK.
        rowScript.QueueDialog(ly::DialogAnswer(CMidiPlayRangeDialog::kTemplate)
                                  .SetText(kFromEdit, row.from)
                                  .SetText(kToEdit, row.to)
                                  .Press(IDOK)
                                  .Press(IDCANCEL));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << row.from << ".." << row.to;
        const auto boxes = rowScript.Records("MessageBox");
        ASSERT_EQ(boxes.size(), 1u) << row.from << ".." << row.to;
        EXPECT_EQ(boxes[0].text, row.message);
    }
}

TEST_F(PlayRangeDialog, TheJumpButtonsAndTheModeButtons) {
    // Opens on 4 to 6, so the jumps to 1 and 10 are visible changes. The mode is switched to all,
    // to the range and to all again; the last choice is the one OK stores.
    CMidiPlayRangeDialog dialog(1, 10, 4, 6);
    dialog.m_bLoop = 1;
    std::string from, to;
    int enabledAll = -2, enabledRange = -2;
    bool loop = false;
    script.QueueDialog(ly::DialogAnswer(CMidiPlayRangeDialog::kTemplate)
                           .Run([&](HWND h) { loop = Checked(h, kLoopBox); })
                           .Press(kFirstButton)
                           .Press(kLastButton)
                           .Run([&](HWND h) {
                               from = Text(h, kFromEdit);
                               to = Text(h, kToEdit);
                           })
                           .Check(kAllRadio)
                           .Run([&](HWND h) { enabledAll = RangeEnabled(h); })
                           .Check(kRangeRadio)
                           .Run([&](HWND h) { enabledRange = RangeEnabled(h); })
                           .Check(kAllRadio)
                           .Check(kLoopBox, 0)
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(loop);
    EXPECT_EQ(from, "1");
    EXPECT_EQ(to, "10");
    EXPECT_EQ(enabledAll, 0);
    EXPECT_EQ(enabledRange, 1);
    EXPECT_EQ(dialog.m_nMode, 1);
    EXPECT_EQ(dialog.m_bLoop, 0);
    EXPECT_EQ(dialog.m_nFrom, 1);
    EXPECT_EQ(dialog.m_nTo, 10);
}

TEST_F(PlayRangeDialog, APictureOfTheOpenDialogIsWritten) {
    CMidiPlayRangeDialog dialog(1, 24, 3, 5);
    const std::filesystem::path picture = lytest::OutputDir() / "play_range_dialog.png";
    // Removes the picture of an earlier run, so that finding the file afterwards proves that this
    // run wrote it.
    std::filesystem::remove(picture);
    script.QueueDialog(ly::DialogAnswer(CMidiPlayRangeDialog::kTemplate)
                           .Run([&](HWND h) { EXPECT_TRUE(ly::SaveWindowPicture(h, picture.string())); })
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_TRUE(std::filesystem::exists(picture));
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

}  // namespace play_range_dialog_test
