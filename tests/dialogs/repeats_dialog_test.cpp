// The Repeats dialog: the ending numbers of an alternate ending as eight check boxes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dialogs/repeats_dialog.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/support/test_support.h"

namespace repeats_dialog_test {

// Runs the dialog modally against a scripted user: bits 0 to 7 of m_nMask stand for the boxes 1040
// to 1047, OK writes them back, and Cancel leaves the mask alone. A script is queued before
// DoModal, and its Run callbacks look at the boxes while the window exists, so results are
// compared after the call returns.
TEST(RepeatsDialog, TheMaskChecksItsEndingsAndOKKeepsTheBitsAboveTheEighth) {
    const struct {
        std::uint32_t mask;
        unsigned shown;  // bit i: box "i + 1" checked
        int click;       // a box clicked to change its state, or 0
        std::uint32_t result;
    } table[] = {
        {0x5u, 0x05u, 0, 0x5u},
        {0x5u, 0x05u, 1041, 0x7u},
        {0xFFFF0105u, 0x05u, 1040, 0xFFFF0104u},
        {0x80000080u, 0x80u, 1047, 0x80000000u},
        {0u, 0u, 1047, 0x80u},
    };
    for (const auto& row : table) {
        ly::ScriptedInteractions script;
        CAltEndRepDlg dialog;
        dialog.m_nMask = row.mask;
        unsigned shown = 0;
        ly::DialogAnswer answer(CAltEndRepDlg::kTemplate);
        answer.Run([&](HWND h) {
            for (int i = 0; i < 8; ++i)
                if (IsDlgButtonChecked(h, 1040 + i) == BST_CHECKED) shown |= 1u << i;
        });
        // The wanted state is the opposite of the box's bit in the mask. For 0x80000080 and box
        // 1047 the shift by 7 gives 1, so the box is cleared and bit 31 alone remains; for 0 it
        // gives 0, so the box is checked and 0x80 comes back.
        if (row.click) answer.Check(row.click, (row.mask >> (row.click - 1040)) & 1 ? 0 : 1);
        script.QueueDialog(answer.Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << std::hex << row.mask;
        EXPECT_EQ(shown, row.shown) << std::hex << row.mask;
        EXPECT_EQ(dialog.m_nMask, row.result) << std::hex << row.mask << " " << std::dec << row.click;
    }
}

TEST(RepeatsDialog, TheBoxesAreCaptionedOneToEightScreenshot) {
    ly::ScriptedInteractions script;
    CAltEndRepDlg dialog;
    std::string captions;
    script.QueueDialog(
        ly::DialogAnswer(CAltEndRepDlg::kTemplate)
            .Run([&](HWND h) {
                char text[8] = {};
                for (int i = 0; i < 8; ++i) {
                    GetDlgItemText(h, 1040 + i, text, sizeof text);
                    captions += text;
                }
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "repeats_dialog.png").string()));
            })
            .Check(1042)
            .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(captions, "12345678");
    // Box 1042 was checked before Cancel; OK would have returned 0x4.
    EXPECT_EQ(dialog.m_nMask, 0u);
}

}  // namespace repeats_dialog_test
