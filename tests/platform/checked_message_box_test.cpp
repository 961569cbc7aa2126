#include "platform/checked_message_box.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "tests/platform/dialog_shot.h"

namespace {

// Metrics worked through by hand below: font height 13, check mark 13 + edge 2, icon 32,
// dialog frame 3, caption 18, the template's third button 78 × 23, a 1024 × 768 desktop,
// every character 6 pixels wide.
ly::CheckedBoxMetrics Metrics() {
    ly::CheckedBoxMetrics m;
    m.fontHeight = 13;
    m.cxMenuCheck = m.cyMenuCheck = 13;
    m.cxEdge = m.cyEdge = 2;
    m.cxIcon = m.cyIcon = 32;
    m.cxDlgFrame = m.cyDlgFrame = 3;
    m.cyCaption = 18;
    m.templateButtons = {CRect(10, 100, 92, 123), CRect(100, 100, 182, 123), CRect(190, 100, 268, 123)};
    m.desktop = CRect(0, 0, 1024, 768);
    m.textWidth = [](std::string_view s) { return static_cast<int>(s.size()) * 6; };
    return m;
}

const char kCheck[] = "Do not display this dialog box in the future";    // 44 characters: 264 px
const char kRemove[] = "Remove Articulations\n(For notation programs)";  // 44: 264 px
const char kLeave[] = "Leave Articulations\n(For playback)";             // 34: 204 px

ly::CheckedBoxContent Content(UINT style, const std::string& text) {
    ly::CheckedBoxContent c;
    c.style = style;
    c.text = text;
    c.checkText = kCheck;
    return c;
}

TEST(CheckedBoxLayout, OkBoxWorkedThrough) {
    ly::CheckedBoxContent c = Content(MB_OK, "Hello");
    c.tableCaption = {"OK", "", ""};
    const ly::CheckedBoxLayout l = ly::LayoutCheckedMessageBox(c, Metrics());
    // checkW = 264 + 2 × (13 + 2) + 2 = 296 = content width; W = 296 + 26 + 6 = 328.
    // checkH = 2 × (13 + 2) + 2 = 32 (T is smaller); H = 18 + 32 + 2 × (3 + 26) + 23 + 32 = 163.
    EXPECT_EQ(l.window, CRect(348, 302, 676, 465));
    EXPECT_EQ(l.icon, CRect(120, 13, 152, 45));  // x = (328 - 26 - 32 - 30) / 2
    EXPECT_EQ(l.text, CRect(165, 22, 195, 35));  // y = 13 + (32 - 13) / 2
    EXPECT_EQ(l.check, CRect(14, 58, 314, 90));  // x = (328 - 296) / 2 - 2, y = 32 + 26
    // Client height 163 - 18 - 6 = 139: top = 139 - 23 - 13 = 103; x0 = (328 - 78) / 2.
    EXPECT_EQ(l.buttons[0], CRect(125, 103, 203, 126));
    EXPECT_EQ(l.buttons[1], CRect(100, 100, 182, 123));  // hidden, left where it was
    EXPECT_EQ(l.buttonVisible, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(l.captions[0], "OK");
    EXPECT_TRUE(l.checkVisible);
}

TEST(CheckedBoxLayout, CarriageReturnAndLineFeedCountTwice) {
    const ly::CheckedBoxLayout crlf = ly::LayoutCheckedMessageBox(Content(MB_OK, "a\r\nb\r\nc"), Metrics());
    const ly::CheckedBoxLayout lf = ly::LayoutCheckedMessageBox(Content(MB_OK, "a\nb\nc"), Metrics());
    EXPECT_EQ(crlf.lineCount, 5);
    EXPECT_EQ(lf.lineCount, 3);
    EXPECT_EQ(crlf.text.Height(), 65);
    EXPECT_EQ(crlf.window.Height(), 18 + 65 + 58 + 23 + 32);
    EXPECT_EQ(crlf.window.Height() - lf.window.Height(), 26);
}

TEST(CheckedBoxLayout, WithoutCheckBoxNoHeight) {
    ly::CheckedBoxContent c = Content(MB_YESNO, "Hello");
    c.showCheck = false;
    const ly::CheckedBoxLayout l = ly::LayoutCheckedMessageBox(c, Metrics());
    EXPECT_FALSE(l.checkVisible);
    EXPECT_EQ(l.window.Height(), 18 + 32 + 58 + 23);
    EXPECT_EQ(l.check.Height(), 0);
}

// One line feed in a custom caption: every button (bh × 3 + 2) / 4 = 17 taller, and the box too.
TEST(CheckedBoxLayout, LineFeedInCaptionMakesButtonsTaller) {
    const std::string text(80, 'x');  // wide enough for the widened buttons
    ly::CheckedBoxContent plain = Content(MB_YESNO, text);
    plain.customCaptions = true;
    plain.customCaption = {"Remove", "Leave", ""};
    ly::CheckedBoxContent twoLines = plain;
    twoLines.customCaption = {kRemove, kLeave, ""};
    const ly::CheckedBoxLayout a = ly::LayoutCheckedMessageBox(plain, Metrics());
    const ly::CheckedBoxLayout b = ly::LayoutCheckedMessageBox(twoLines, Metrics());
    EXPECT_EQ(a.buttons[0].Height(), 23);
    EXPECT_EQ(b.buttons[0].Height(), 40);
    EXPECT_EQ(b.buttons[1].Height(), 40);
    EXPECT_EQ(b.window.Height() - a.window.Height(), 17);
    EXPECT_EQ(b.buttonVisible, (std::array<bool, 3>{true, true, false}));
}

// Captions wider than the buttons widen them and the row is spaced in sixths: W = 80 × 6 + 32 +
// 26 + 26 + 6 = 570; widths 264 + 40 and 204 + 40; s = (570 - 304 - 244) / 6 = 3.
TEST(CheckedBoxLayout, WideCaptionRespacesBySixShares) {
    ly::CheckedBoxContent c = Content(MB_YESNO | MB_ICONQUESTION, std::string(80, 'x'));
    c.customCaptions = true;
    c.customCaption = {kRemove, kLeave, ""};
    const ly::CheckedBoxLayout l = ly::LayoutCheckedMessageBox(c, Metrics());
    ASSERT_EQ(l.window.Width(), 570);
    const int top = l.buttons[0].top;
    EXPECT_EQ(l.buttons[0], CRect(6, top, 310, top + 40));
    EXPECT_EQ(l.buttons[1], CRect(313, top, 557, top + 40));
    EXPECT_EQ(l.captions[0], kRemove);
    EXPECT_EQ(l.captions[1], kLeave);
}

// Yes/No/Cancel with the third caption widened: three buttons take part.
TEST(CheckedBoxLayout, ThirdButtonTakesPartInYesNoCancel) {
    ly::CheckedBoxContent c = Content(MB_YESNOCANCEL, std::string(100, 'x'));
    c.customCaptions = true;
    c.customCaption = {"Apply", "Discard", "Cancel this change"};  // 18 × 6 = 108 ≥ 78 - 23
    const ly::CheckedBoxLayout l = ly::LayoutCheckedMessageBox(c, Metrics());
    // W = 600 + 32 + 26 + 26 + 6 = 690; widths 78, 78, 131; s = (690 - 287) / 6 = 67.
    ASSERT_EQ(l.window.Width(), 690);
    EXPECT_EQ(l.buttons[0].left, 134);
    EXPECT_EQ(l.buttons[1].left, 134 + 78 + 67);
    EXPECT_EQ(l.buttons[2].left, 279 + 78 + 67);
    EXPECT_EQ(l.buttons[2].Width(), 131);
}

// A row that would not fit the window after widening makes the box wider instead (share T).
TEST(CheckedBoxLayout, WidenedRowNeverLeavesTheWindow) {
    ly::CheckedBoxContent c = Content(MB_YESNO, "Export?");
    c.customCaptions = true;
    c.customCaption = {kRemove, kLeave, ""};
    const ly::CheckedBoxLayout l = ly::LayoutCheckedMessageBox(c, Metrics());
    EXPECT_EQ(l.window.Width(), 304 + 244 + 6 * 13);
    EXPECT_EQ(l.buttons[0].left, 26);
    EXPECT_EQ(l.buttons[1].left, 26 + 304 + 13);
    EXPECT_LE(l.buttons[1].right, l.window.Width() - 2 * 3);
    EXPECT_EQ(l.check.left, (l.window.Width() - 296) / 2 - 2);  // the rest follows the new width
}

TEST(CheckedBoxLayout, ButtonSetsAndIcons) {
    const ly::CheckedBoxButtonSet yesNoCancel = ly::CheckedBoxButtons(MB_YESNOCANCEL | MB_ICONHAND);
    EXPECT_EQ(yesNoCancel.shown, 3);
    EXPECT_EQ(yesNoCancel.results[2], IDCANCEL);
    EXPECT_EQ(ly::CheckedBoxButtons(9).shown, 1);
    EXPECT_EQ(ly::CheckedBoxButtons(9).results[0], IDOK);
    EXPECT_EQ(ly::CheckedBoxButtons(MB_RETRYCANCEL).results[0], IDRETRY);
    EXPECT_EQ(ly::CheckedBoxIcon(0), MB_ICONEXCLAMATION);
    EXPECT_EQ(ly::CheckedBoxIcon(0x24), MB_ICONQUESTION);
    EXPECT_EQ(ly::CheckedBoxIcon(0x50), MB_ICONEXCLAMATION);
}

TEST(CheckedMessageBox, UnpreparedBoxReturnsMinusOne) {
    ly::ScriptedInteractions script;
    CCheckedMessageBox box;
    EXPECT_EQ(box.DoModal(), -1);
    EXPECT_TRUE(script.Records().empty());
    // After a run the box is unprepared again.
    EXPECT_EQ(box.Show("c", "t", "k", MB_OK, 0), IDOK);
    EXPECT_EQ(box.DoModal(), -1);
}

// Escape and the close box do nothing in a one-button box: it is still open for the press of
// its button, which ends it with the check box as the user left it.
TEST(CheckedMessageBox, OneButtonBoxIgnoresEscape) {
    ly::ScriptedInteractions script;
    bool openAfterEscape = false;
    script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate)
                           .Key(VK_ESCAPE)
                           .Run([](HWND h) { ::SendMessage(h, WM_CLOSE, 0, 0); })
                           .Run([&](HWND h) { openAfterEscape = ::IsWindow(h) && !ly::DialogEnded(h); })
                           .Check(ly::kCheckedBoxCheck, 1)
                           .Press(IDOK));
    CCheckedMessageBox box;
    EXPECT_EQ(box.Show("Lyrano", "Hint", kCheck, MB_OK | MB_ICONINFORMATION, 0), IDOK);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(box.GetCheckState(), 1);
    auto rec = script.Records("CheckedMessageBox");
    ASSERT_EQ(rec.size(), 1u);
    EXPECT_EQ(rec[0].reply, "1");
    EXPECT_EQ(rec[0].type, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(script.Records("Dialog").at(0).error, "");
}

TEST(CheckedMessageBox, ButtonsGiveTheirSetsResults) {
    struct Case {
        UINT style;
        int control;
        int result;
    };
    const Case cases[] = {
        {MB_OKCANCEL, IDCANCEL, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDOK, IDABORT},
        {MB_ABORTRETRYIGNORE, IDCANCEL, IDRETRY},
        {MB_ABORTRETRYIGNORE, ly::kCheckedBoxThirdButton, IDIGNORE},
        {MB_YESNOCANCEL, ly::kCheckedBoxThirdButton, IDCANCEL},
        {MB_YESNO, IDCANCEL, IDNO},
        {MB_RETRYCANCEL, IDOK, IDRETRY},
    };
    for (const Case& c : cases) {
        ly::ScriptedInteractions script;
        script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate).Press(c.control));
        CCheckedMessageBox box;
        EXPECT_EQ(box.Show("c", "t", "k", c.style, 0), c.result) << c.style << " " << c.control;
    }
}

// The window's controls as the user sees them: the captions of the button set, hidden buttons,
// the check box's text and state, the title.
TEST(CheckedMessageBox, WindowShowsTheButtonSet) {
    ly::ScriptedInteractions script;
    std::map<int, bool> visible;
    int checked = -1;
    script.QueueDialog(
        ly::DialogAnswer(ly::kCheckedBoxTemplate)
            .Run([&](HWND h) {
                for (int id : {IDOK, IDCANCEL, ly::kCheckedBoxThirdButton, ly::kCheckedBoxCheck})
                    visible[id] = ::IsWindowVisible(::GetDlgItem(h, id)) != 0;
                checked = static_cast<int>(::IsDlgButtonChecked(h, ly::kCheckedBoxCheck));
            })
            .Press(IDCANCEL));
    CCheckedMessageBox box;
    EXPECT_EQ(box.Show("Lyrano", "Remove it?", kCheck, MB_YESNO | MB_ICONQUESTION, 1), IDNO);
    const ly::Interaction d = script.Records("Dialog").at(0);
    EXPECT_EQ(d.caption, "Lyrano");
    EXPECT_EQ(d.controls.at(IDOK), "Yes");
    EXPECT_EQ(d.controls.at(IDCANCEL), "No");
    EXPECT_EQ(d.controls.at(ly::kCheckedBoxText), "Remove it?");
    EXPECT_EQ(d.controls.at(ly::kCheckedBoxCheck), kCheck);
    EXPECT_TRUE(visible[IDOK]);
    EXPECT_TRUE(visible[IDCANCEL]);
    EXPECT_FALSE(visible[ly::kCheckedBoxThirdButton]);
    EXPECT_TRUE(visible[ly::kCheckedBoxCheck]);
    EXPECT_EQ(checked, BST_CHECKED);
    EXPECT_EQ(box.GetCheckState(), 1);
}

TEST(CheckedMessageBox, FreeFunctionsChooseTheButtonSet) {
    ly::ScriptedInteractions script;
    // A null second caption: one OK button whatever the third; Escape does nothing, Enter
    // presses it.
    script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate).Key(VK_ESCAPE));
    int check = 0;
    EXPECT_EQ(ShowCheckedMessageBoxText(57344, 30, 30, "OK-New", nullptr, "Cancel", &check), IDOK);
    EXPECT_EQ(script.Records("CheckedMessageBox").back().type, 0u);
    // Three captions: Yes/No/Cancel; the third button cancels.
    script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate)
                           .Check(ly::kCheckedBoxCheck, 1)
                           .Press(ly::kCheckedBoxThirdButton));
    EXPECT_EQ(ShowCheckedMessageBoxText(57344, 30, 30, "Apply", "Discard", "Cancel", &check), IDCANCEL);
    EXPECT_EQ(check, 1);
    EXPECT_EQ(script.Records("Dialog").back().controls.at(ly::kCheckedBoxThirdButton), "Cancel");
    // Captions by id with the icon or-ed on; the second button is the default (Enter).
    EXPECT_EQ(ShowCheckedMessageBoxButtons(57344, 30, 30, 24601, 24602, 0, 0x24, &check, 2), IDNO);
    EXPECT_EQ(script.Records("CheckedMessageBox").back().type, 0x24u);
    // A null check-state pointer starts the box ticked.
    EXPECT_EQ(ShowCheckedMessageBox(57344, 30, 124, MB_OK, nullptr), IDOK);
    EXPECT_EQ(script.Records("CheckedMessageBox").back().reply, "1");
    EXPECT_EQ(script.Records("CheckedMessageBox").back().text,
              "Do not display this dialog box in the future");
}

// A disabled default button leaves the first button default.
TEST(CheckedMessageBox, DisabledButtonsStayDisabled) {
    ly::ScriptedInteractions script;
    bool thirdEnabled = true;
    script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate).Run([&](HWND h) {
        thirdEnabled = ::IsWindowEnabled(::GetDlgItem(h, ly::kCheckedBoxThirdButton)) != 0;
    }));
    CCheckedMessageBox box;
    box.SetEnabledButtons(6);
    box.SetDefaultButton(3);
    EXPECT_EQ(box.Show("c", "t", "k", MB_YESNOCANCEL, 0), IDYES);
    EXPECT_FALSE(thirdEnabled);
}

TEST(CheckedMessageBox, DefaultButtonOnlyWhenEnabled) {
    CCheckedMessageBox box;
    box.SetDefaultButton(3);
    EXPECT_EQ(box.EffectiveDefaultButton(), 3);
    box.SetEnabledButtons(6);  // third disabled
    EXPECT_EQ(box.EffectiveDefaultButton(), 1);
    box.SetDefaultButton(-1);
    EXPECT_EQ(box.EffectiveDefaultButton(), 1);
}

TEST(CheckedMessageBox, AskTwoButtonsHasNoCheckBox) {
    ly::ScriptedInteractions script;
    bool checkVisible = true;
    script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate)
                           .Run([&](HWND h) {
                               checkVisible = ::IsWindowVisible(::GetDlgItem(h, ly::kCheckedBoxCheck)) != 0;
                           })
                           .Press(IDCANCEL));
    CCheckedMessageBox box;
    EXPECT_EQ(box.AskTwoButtons(57344, "Resolution 75 dpi?", 24601, 24602), IDNO);
    EXPECT_FALSE(checkVisible);
    EXPECT_FALSE(box.GetContent().showCheck);
}

// Pictures: test-output/checked_box_hint.png (an information hint with its check box) and
// test-output/checked_box_captions.png (the articulation question, two-line captions). On the
// screen each button lies inside the window, captions of two lines make taller buttons.
TEST(CheckedMessageBox, Screenshot) {
    ly::ScriptedInteractions script;
    QImage hint, captions;
    CRect oneLine, twoLines, client;
    script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate)
                           .Run([&](HWND h) {
                               hint = lytest::Shot(h);
                               ::GetWindowRect(::GetDlgItem(h, IDOK), &oneLine);
                           })
                           .Press(IDOK));
    CCheckedMessageBox a;
    a.Show("Lyrano", "Some symbols are hidden.\nUse View > Hidden Symbols to see them\nand to change them.",
           kCheck, MB_OK | MB_ICONINFORMATION, 0);
    script.QueueDialog(ly::DialogAnswer(ly::kCheckedBoxTemplate)
                           .Run([&](HWND h) {
                               captions = lytest::Shot(h);
                               ::GetWindowRect(::GetDlgItem(h, IDCANCEL), &twoLines);
                               ::GetClientRect(h, &client);
                               ::MapWindowPoints(h, nullptr, reinterpret_cast<POINT*>(&client), 2);
                           })
                           .Press(IDCANCEL));
    int check = 0;
    EXPECT_EQ(ShowCheckedMessageBoxButtons(57344, 303, 30, 304, 305, 0, MB_ICONQUESTION, &check, 1), IDNO);
    lytest::SaveShot(hint, "checked_box_hint.png");
    lytest::SaveShot(captions, "checked_box_captions.png");
    const int bh = oneLine.Height();
    EXPECT_EQ(twoLines.Height(), bh + (bh * 3 + 2) / 4);
    EXPECT_GE(twoLines.left, client.left);
    EXPECT_LE(twoLines.right, client.right);
    EXPECT_LE(twoLines.bottom, client.bottom);
}

}  // namespace
