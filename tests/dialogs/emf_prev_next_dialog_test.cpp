// The staff-list dialogs opened without a score editor: every navigation button is disabled and
// the dialog closes without touching anything.
#include <gtest/gtest.h>

#include <functional>

#include "dialogs/relink_dialog.h"
#include "dialogs/spacing_dialog.h"
#include "dialogs/system_manager_dialog.h"
#include "tests/dialogs/staff_list_fixture.h"

namespace emf_prev_next_dialog_test {

// Opens a staff-list dialog modally with a queued answer that inspects it once and then cancels.
// The test runs it for three dialog classes and compares each result with IDCANCEL. The script has
// to exist and hold the answer before DoModal, which returns after the dialog has ended.
template <class Dialog>
int RunWithoutEditor(bool& allDisabled) {
    ly::ScriptedInteractions script;
    ly::DialogAnswer answer(Dialog::kTemplate);
    answer
        .Run([&allDisabled](HWND h) {
            allDisabled = true;
            // Relies on the navigation ids being consecutive from kPrevPart to kNextPart. A hidden
            // button fails the check just as an enabled one does.
            for (int id = CEMFPrevNextDialog::kPrevPart; id <= CEMFPrevNextDialog::kNextPart; ++id)
                allDisabled = allDisabled && dlgprobe::Shown(h, id) && !dlgprobe::Enabled(h, id);
        })
        .Press(IDCANCEL);
    script.QueueDialog(std::move(answer));
    Dialog dialog;
    const int result = static_cast<int>(dialog.DoModal());
    EXPECT_EQ(script.PendingDialogs(), 0);
    return result;
}

TEST(StaffListDialogs, WithoutAnEditorEveryNavigationButtonIsDisabled) {
    const struct {
        const char* name;
        std::function<int(bool&)> run;
    } dialogs[] = {{"System Manager", &RunWithoutEditor<CEMFSystemDlg>},
                   {"Spacing", &RunWithoutEditor<CENFSpacingDlg>},
                   {"Re-link parts", &RunWithoutEditor<CRelinkDlg>}};
    for (const auto& d : dialogs) {
        // Starts as false, so a dialog whose probe never runs fails below.
        bool allDisabled = false;
        EXPECT_EQ(d.run(allDisabled), IDCANCEL) << d.name;
        EXPECT_TRUE(allDisabled) << d.name;
    }
}

}  // namespace emf_prev_next_dialog_test
