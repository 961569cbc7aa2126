// The Part Name dialog: the name given is shown, the typed one returned, at most 64 characters.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/part_name_dialog.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/support/test_support.h"

namespace part_name_dialog_test {

// Drives the Part Name dialog through scripted answers and checks how m_strName travels: from the
// member to the edit box on opening, and back to the member on OK. The length limit is tested from
// two sides, by typing and by setting the control's text from code.
constexpr int kNameEdit = 1152;

TEST(PartNameDialog, ShowsTheNameGivenAndReturnsTheTypedOneScreenshot) {
    ly::ScriptedInteractions script;
    CPartNameDlg dialog;
    dialog.m_strName = "Etude";
    std::string shown, caption;
    script.QueueDialog(ly::DialogAnswer(CPartNameDlg::kTemplate)
                           .Run([&](HWND h) {
                               // Holds 64 characters and the terminator with room to spare, so the
                               // name is not cut here.
                               char text[80] = {};
                               GetDlgItemText(h, kNameEdit, text, sizeof text);
                               shown = text;
                               GetWindowText(h, text, sizeof text);
                               caption = text;
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "part_name_dialog.png").string()));
                           })
                           .SetText(kNameEdit, "Violin I")
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, "Etude");
    EXPECT_EQ(caption, "Part Name");
    EXPECT_EQ(dialog.m_strName.str(), "Violin I");
}

// Typing stops at the limit: 64 characters pass whole, while 65 and 80 both keep 64 and OK still
// succeeds.
TEST(PartNameDialog, TheNameHoldsAtMostSixtyFourCharacters) {
    const struct {
        int given;
        size_t kept;
    } table[] = {{64, 64}, {65, 64}, {80, 64}};
    for (const auto& row : table) {
        ly::ScriptedInteractions script;
        CPartNameDlg dialog;
        script.QueueDialog(ly::DialogAnswer(CPartNameDlg::kTemplate)
                               .SetText(kNameEdit, std::string(row.given, 'x'))
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.given;
        EXPECT_EQ(dialog.m_strName.size(), row.kept) << row.given;
    }
    // A longer name set by the caller is refused on OK with the framework's message.
    ly::ScriptedInteractions script;
    CPartNameDlg dialog;
    dialog.m_strName = std::string(70, 'y');
    // SetDlgItemText is not bound by the edit box's typing limit, so all 70 characters get in. The
    // refused OK leaves the dialog open, which is why a Cancel has to follow to end it.
    script.QueueDialog(ly::DialogAnswer(CPartNameDlg::kTemplate)
                           .Run([](HWND h) { SetDlgItemText(h, kNameEdit, std::string(70, 'y').c_str()); })
                           .Press(IDOK)
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const auto boxes = script.Records("MessageBox");
    // Has to stop the test on failure, since the next line indexes the first record.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Please enter no more than 64 characters.");
}

}  // namespace part_name_dialog_test
