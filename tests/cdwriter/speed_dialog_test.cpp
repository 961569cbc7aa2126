// Burning Speed over a fake burner: the full list with the current speed, and "Optimals" with
// the speeds the drive keeps.
#include <gtest/gtest.h>

#include "cdwriter/lycd_resources.h"
#include "cdwriter/lycd_speed_dlg.h"
#include "platform/cdkit/fake_burner.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "tests/support/test_support.h"

namespace speed_dialog_test {

// Opens the speed dialog over a fake burner and compares its list, its selection and the speed it
// returns. Each row gives the drive its kept speeds, queues an answer that may press Optimals,
// copies the list into a Seen and presses OK, and then runs the dialog. The copy is needed because
// the list is gone once DoModal returns.
struct Seen {
    std::vector<std::string> entries;
    std::string selected;
};

Seen Look(HWND h) {
    Seen s;
    auto* list = static_cast<CComboBox*>(CWnd::FromHandle(GetDlgItem(h, CLYCDSpeedDlg::kList)));
    for (int i = 0; i < list->GetCount(); ++i) {
        CString text;
        list->GetLBText(i, text);
        s.entries.push_back(text.str());
    }
    CString text;
    // With nothing selected the index is negative; the text is then not fetched and the selection
    // stays empty.
    if (list->GetCurSel() >= 0) list->GetLBText(list->GetCurSel(), text);
    s.selected = text.str();
    return s;
}

// Start speed 0 is shown as "1x" but comes back as 0 when OK is pressed. Optimals with {4, 8, 16,
// 24} cuts the list to four and moves 12 to 24; with no kept speeds the 50 entries and 12x stay,
// and one message box says so.
TEST(CdSpeedDialog, ListsAllSpeedsOrWhatTheDriveKeeps) {
    const struct {
        std::vector<short> kept;
        short start;
        bool optimals;
        std::size_t entries;
        const char* selected;
        short result;
        std::size_t hints;
    } table[] = {
        {{4, 8, 16, 24}, 12, false, 50, "12x", 12, 0},
        {{4, 8, 16, 24}, 0, false, 50, "1x", 0, 0},
        {{4, 8, 16, 24}, 12, true, 4, "24x", 24, 0},
        {{}, 12, true, 50, "12x", 12, 1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.entries);
        CLYCDResourceScope resources;
        ly::ScriptedInteractions script;
        CFakeBurner burner;
        burner.drives.emplace_back();
        burner.drives.back().writeSpeeds = row.kept;
        // The drive must have been added before it is chosen; the only one is number 1.
        burner.SetCurrentDrive(1);
        Seen seen;
        ly::DialogAnswer answer(CLYCDSpeedDlg::kTemplate);
        // Added before the look, so that the copied list is the one Optimals leaves behind.
        if (row.optimals) answer.Press(CLYCDSpeedDlg::kOptimals);
        answer
            .Run([&](HWND h) {
                seen = Look(h);
                ly::SaveWindowPicture(h, (lytest::OutputDir() / "cd_writer_speed.png").string());
            })
            .Press(IDOK);
        script.QueueDialog(answer);
        CLYCDSpeedDlg dialog(nullptr, burner, row.start);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(seen.entries.size(), row.entries);
        EXPECT_EQ(seen.selected, row.selected);
        EXPECT_EQ(dialog.speed, row.result);
        if (row.optimals && row.entries == 4)
            EXPECT_EQ(seen.entries, (std::vector<std::string>{"4x", "8x", "16x", "24x"}));
        EXPECT_EQ(script.Records("MessageBox").size(), row.hints);
    }
}

}  // namespace speed_dialog_test
