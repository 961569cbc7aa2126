// The CD writer's hints and question: which buttons and box they show, and how the "don't show"
// box sets the setting tied to it (OK, Escape, Continue, Cancel).
#include <gtest/gtest.h>

#include <functional>

#include "cdwriter/lycd_hints.h"
#include "cdwriter/lycd_msg_dlg.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "tests/support/test_support.h"

namespace msg_dialog_test {

// Drives the CD writer's hint and question dialogs with no user present. A test queues a
// DialogAnswer in a ScriptedInteractions, then calls ShowHintBox or AskContinue; the answer's
// callback copies the open window into a Look, a scripted button or key closes it, and the
// expectations run on the copy after the call has returned. The answer must therefore be queued
// before the call. The caller's flag is the state under test: its address decides whether the
// check box appears, and its value afterwards shows whether the box was taken over.
struct Look {
    std::string caption, text;
    bool ok = false, cont = false, cancel = false, check = false;
};

// Call it from a Run callback, while the dialog still exists. The strings are copied, so the
// result stays good after the window is gone.
Look LookAt(HWND h) {
    Look l;
    // One buffer serves both texts in turn, so each has to be copied out before the next read; a
    // text over 1023 characters would be cut.
    char buffer[1024];
    GetWindowText(h, buffer, sizeof buffer);
    l.caption = buffer;
    GetWindowText(GetDlgItem(h, CLYCDMsgDlg::kText), buffer, sizeof buffer);
    l.text = buffer;
    l.ok = IsWindowVisible(GetDlgItem(h, IDOK));
    l.cont = IsWindowVisible(GetDlgItem(h, CLYCDMsgDlg::kContinue));
    l.cancel = IsWindowVisible(GetDlgItem(h, CLYCDMsgDlg::kCancel));
    l.check = IsWindowVisible(GetDlgItem(h, CLYCDMsgDlg::kCheck));
    return l;
}

// A hint with a flag: the box's state after OK is the setting; Escape leaves it on.
TEST(CdHints, TheBoxSwitchesAHintOffOnlyWithOk) {
    const struct {
        bool tick;
        int key;  // 0: press OK
        int flagAfter;
    } table[] = {{true, 0, 0}, {false, 0, 1}, {true, VK_ESCAPE, 1}};
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.tick << " " << row.key);
        ly::ScriptedInteractions script;
        Look look;
        ly::DialogAnswer answer(CLYCDMsgDlg::kTemplate);
        // The answer's steps run in the order they are added, so the look is taken before the tick
        // and before the key or button that closes the dialog.
        answer.Run([&](HWND h) { look = LookAt(h); });
        if (row.tick) answer.Check(CLYCDMsgDlg::kCheck);
        if (row.key)
            answer.Key(row.key);
        else
            answer.Press(IDOK);
        script.QueueDialog(answer);
        // Starting at 1 makes the first row prove a write (1 to 0), while the third row, ticked
        // but closed with Escape, must still find 1.
        int flag = 1;
        ShowHintBox(nullptr, 148, &flag);
        EXPECT_EQ(flag, row.flagAfter);
        EXPECT_EQ(look.caption, "Exclamation");
        EXPECT_EQ(look.text,
                  "Your CD-R driver was not tested by Halvorn.\nAll burn settings will be set to Auto.\nThis "
                  "should "
                  "allow you to burn CDs with no problems.");
        EXPECT_TRUE(look.ok && look.check);
        EXPECT_FALSE(look.cont || look.cancel);
        // With a flag the hint is told by the dialog alone, not by a message box as well.
        EXPECT_TRUE(script.Records("MessageBox").empty());
    }
}

TEST(CdHints, WithoutAFlagAPlainBoxTellsIt) {
    ly::ScriptedInteractions script;
    ShowHintBox(nullptr, 190, nullptr);
    EXPECT_TRUE(script.Records("Dialog").empty());
    const auto boxes = script.Records("MessageBox");
    // An ASSERT, because boxes[0] below may only be read when there is an entry.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text,
        "LYCD_M2W.dll is missing.\nConverting MIDI to CD tracks will be disabled.\nPlease reinstall Lyrano.");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
}

// The question: Continue is the only yes; the box counts with Continue and Cancel alike, not
// with Escape; without a flag there is no box.
TEST(CdHints, TheQuestionAnswersContinueOnly) {
    const struct {
        bool withFlag, tick;
        int press;  // a button, or VK_ESCAPE
        bool result;
        int flagAfter;
    } table[] = {
        {true, true, CLYCDMsgDlg::kContinue, true, 0},   {true, false, CLYCDMsgDlg::kContinue, true, 1},
        {true, true, CLYCDMsgDlg::kCancel, false, 0},    {true, true, VK_ESCAPE, false, 1},
        {false, false, CLYCDMsgDlg::kContinue, true, 7},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << row.withFlag << row.tick << " " << row.press);
        ly::ScriptedInteractions script;
        Look look;
        ly::DialogAnswer answer(CLYCDMsgDlg::kTemplate);
        answer.Run([&](HWND h) { look = LookAt(h); });
        // The one row without a flag has no tick either, since its check box is hidden.
        if (row.tick) answer.Check(CLYCDMsgDlg::kCheck);
        if (row.press == VK_ESCAPE)
            answer.Key(VK_ESCAPE);
        else
            answer.Press(row.press);
        script.QueueDialog(answer);
        // 7 is neither value the dialog writes, so it tells "left alone" from "written as 1":
        // Continue without a tick turns 7 into 1, with a tick into 0, and Escape keeps 7.
        int flag = 7;
        EXPECT_EQ(
            AskContinue(nullptr, "File:\n  /tmp/a.mid\nneeds converting.", row.withFlag ? &flag : nullptr),
            row.result);
        EXPECT_EQ(flag, row.flagAfter);
        EXPECT_EQ(look.caption, "Question");
        EXPECT_EQ(look.text, "File:\n  /tmp/a.mid\nneeds converting.");
        EXPECT_FALSE(look.ok);
        EXPECT_TRUE(look.cont && look.cancel);
        EXPECT_EQ(look.check, row.withFlag);
    }
}

// Opens a dialog through the given call, saves its picture and closes it with Escape, which leaves
// the caller's flag as it was.
void Shoot(const std::function<void()>& show, const char* name) {
    ly::ScriptedInteractions script;
    const auto picture = lytest::OutputDir() / name;
    // A picture left by an earlier run would satisfy the check for existence below, so it goes
    // first; a missing one is no error here.
    std::filesystem::remove(picture);
    script.QueueDialog(ly::DialogAnswer(CLYCDMsgDlg::kTemplate)
                           .Run([&](HWND h) { EXPECT_TRUE(ly::SaveWindowPicture(h, picture.string())); })
                           .Key(VK_ESCAPE));
    show();
    ASSERT_TRUE(std::filesystem::exists(picture));
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

TEST(CdHints, Screenshots) {
    // One flag serves all three pictures, as closing with Escape keeps it at 1 between them.
    int flag = 1;
    Shoot([&] { ShowHintBox(nullptr, 148, &flag); }, "cd_writer_hint.png");
    Shoot(
        [&] {
            AskContinue(nullptr,
                        "File:\n  /home/anna/Scores/Evening Song.enf\nneeds to be converted to a .WAV file "
                        "before being burned to an audio CD.\nIf you continue, you will be asked for a "
                        "target .WAV file name and location.",
                        &flag);
        },
        "cd_writer_question.png");
    // Set only now, so that the two pictures above are taken before the language changes; it holds
    // until the test ends.
    lytest::ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    Shoot([&] { ShowHintBox(nullptr, 148, &flag); }, "cd_writer_hint_de.png");
}

// In German the dialog and its texts are the German ones.
TEST(CdHints, GermanUsersGetGermanTexts) {
    lytest::ScopedEnv german("LC_ALL", "de_DE.UTF-8");
    ly::ScriptedInteractions script;
    Look look;
    // Zeroed, so that the comparison at the end fails cleanly on an empty string should the
    // callback not run.
    char check[128] = {};
    script.QueueDialog(ly::DialogAnswer(CLYCDMsgDlg::kTemplate)
                           .Run([&](HWND h) {
                               look = LookAt(h);
                               // Look holds only whether the check box is visible, so its caption
                               // is read separately while the window is open.
                               GetWindowText(GetDlgItem(h, CLYCDMsgDlg::kCheck), check, sizeof check);
                           })
                           .Press(IDOK));
    int flag = 1;
    ShowHintBox(nullptr, 139, &flag);
    EXPECT_EQ(look.caption, "Hinweis");
    EXPECT_EQ(look.text, "Dies ist keine gültige Audiodatei");
    EXPECT_STREQ(check, "Diese Meldung nicht mehr anzeigen");
}

}  // namespace msg_dialog_test
