// The paste options dialog, answered by a script as the user's clicks, over a clipboard whose
// options are set by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/paste_dialog.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "score/score_clipboard.h"
#include "tests/support/test_support.h"

namespace paste_dialog_test {

// Opens the paste options dialog through AskPasteOptions over a clipboard whose options each test
// sets first, and answers it by script. The dialog works directly on the clipboard: a click is
// visible in its options or paste mode while the dialog is still open, so tests compare the state
// during the dialog, the state after it, and the returned bool, which is true for OK and false for
// Cancel.
constexpr int kShowAgain = 2041, kBefore = 2042, kAfter = 2043, kInsert = 2044, kMerge = 2045,
              kReplace = 2099;
// Two groups share this array: the barline side, then the bar handling. Its order fixes the order
// of the ids in Shown::checked.
constexpr int kRadios[] = {kBefore, kAfter, kInsert, kMerge, kReplace};

// What the dialog shows: its checked radio buttons, whether the barline side can be chosen,
// the check box.
struct Shown {
    // One id from each group is expected, so a correct dialog gives two entries, the barline side
    // first.
    std::vector<int> checked;
    bool beforeEnabled = false;
    bool afterEnabled = false;
    bool showAgain = false;
};

// Takes a snapshot to be compared after the dialog has closed, when its controls can no longer be
// asked.
Shown Look(HWND h) {
    Shown shown;
    for (int id : kRadios)
        if (IsDlgButtonChecked(h, id) == BST_CHECKED) shown.checked.push_back(id);
    shown.beforeEnabled = IsWindowEnabled(GetDlgItem(h, kBefore)) != FALSE;
    shown.afterEnabled = IsWindowEnabled(GetDlgItem(h, kAfter)) != FALSE;
    shown.showAgain = IsDlgButtonChecked(h, kShowAgain) == BST_CHECKED;
    return shown;
}

// GetOptions gives a reference, so these writes land in the clipboard itself. Insert and replace
// both 0 stand for merging.
void SetOptions(CScoreClipboard& clipboard, int insert, int replace, int before) {
    PasteOptions& options = clipboard.GetOptions();
    options.insertNewBars = std::uint8_t(insert);
    options.replaceBars = std::uint8_t(replace);
    options.beforeBarline = std::uint8_t(before);
}

// Covers the three kinds of bar handling with both barline sides. The side stays checked even
// where it is disabled, as with merge and before, which shows kBefore and kMerge.
TEST(PasteDialog, OpensOnTheOptionsAndOKKeepsThem) {
    const struct {
        int insert, replace, before;
        std::vector<int> checked;  // in the order of kRadios
        bool barlineEnabled;
    } table[] = {
        {1, 0, 1, {kBefore, kInsert}, true},   {1, 0, 0, {kAfter, kInsert}, true},
        {0, 0, 1, {kBefore, kMerge}, false},   {0, 0, 0, {kAfter, kMerge}, false},
        {0, 1, 1, {kBefore, kReplace}, false}, {0, 1, 0, {kAfter, kReplace}, false},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message()
                     << "insert " << row.insert << " replace " << row.replace << " before " << row.before);
        ly::ScriptedInteractions script;
        CScoreClipboard clipboard;
        SetOptions(clipboard, row.insert, row.replace, row.before);
        // The check box is expected to open checked because of this, and OK has to leave the mode
        // on.
        clipboard.SetPasteMode(true);
        Shown shown;
        script.QueueDialog(
            ly::DialogAnswer(CDialogPaste::kTemplate).Run([&](HWND h) { shown = Look(h); }).Press(IDOK));
        EXPECT_TRUE(AskPasteOptions(clipboard, nullptr));
        EXPECT_EQ(shown.checked, row.checked);
        EXPECT_EQ(shown.beforeEnabled, row.barlineEnabled);
        EXPECT_EQ(shown.afterEnabled, row.barlineEnabled);
        EXPECT_TRUE(shown.showAgain);
        const PasteOptions& options = clipboard.GetOptions();
        // OK without a click must write back what was there, including the barline side while its
        // buttons are disabled.
        EXPECT_EQ(options.insertNewBars, row.insert);
        EXPECT_EQ(options.replaceBars, row.replace);
        EXPECT_EQ(options.beforeBarline, row.before);
        EXPECT_TRUE(clipboard.GetPasteMode());
    }
}

// Each click changes the options at once; Cancel cancels the paste and keeps them.
TEST(PasteDialog, EachChoiceSetsTheOptionsAtOnceAndCancelReturnsFalse) {
    // The first three numbers are the starting options, the next three those after the click.
    // Clicking merge on 0, 1, 1 clears replace and keeps the side, giving 0, 0, 1; clicking insert
    // on 0, 1, 0 gives 1, 0, 0 and enables the side buttons. The last two rows change the side
    // alone.
    const struct {
        int insert, replace, before;
        int click;
        int newInsert, newReplace, newBefore;
        bool barlineEnabled;
    } table[] = {
        {0, 0, 1, kInsert, 1, 0, 1, true},   {0, 1, 0, kInsert, 1, 0, 0, true},
        {1, 0, 1, kMerge, 0, 0, 1, false},   {0, 1, 1, kMerge, 0, 0, 1, false},
        {1, 0, 0, kReplace, 0, 1, 0, false}, {0, 0, 1, kReplace, 0, 1, 1, false},
        {1, 0, 1, kAfter, 1, 0, 0, true},    {1, 0, 0, kBefore, 1, 0, 1, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << "insert " << row.insert << " replace " << row.replace << " before "
                                        << row.before << " click " << row.click);
        ly::ScriptedInteractions script;
        CScoreClipboard clipboard;
        SetOptions(clipboard, row.insert, row.replace, row.before);
        // A copy, not a reference, so it keeps the options as they stood before Cancel.
        PasteOptions during;
        Shown shown;
        script.QueueDialog(ly::DialogAnswer(CDialogPaste::kTemplate)
                               .Check(row.click)
                               .Run([&](HWND h) {
                                   during = clipboard.GetOptions();
                                   shown = Look(h);
                               })
                               .Press(IDCANCEL));
        EXPECT_FALSE(AskPasteOptions(clipboard, nullptr));
        EXPECT_EQ(during.insertNewBars, row.newInsert);
        EXPECT_EQ(during.replaceBars, row.newReplace);
        EXPECT_EQ(during.beforeBarline, row.newBefore);
        EXPECT_EQ(shown.beforeEnabled, row.barlineEnabled);
        EXPECT_EQ(shown.afterEnabled, row.barlineEnabled);
        // Compared with the same numbers as the copy taken during the dialog: Cancel makes the
        // call return false but does not restore the starting options.
        const PasteOptions& after = clipboard.GetOptions();
        EXPECT_EQ(after.insertNewBars, row.newInsert);
        EXPECT_EQ(after.replaceBars, row.newReplace);
        EXPECT_EQ(after.beforeBarline, row.newBefore);
    }
}

// Starts with the mode on so that the first uncheck is a real change. The mode is recorded after
// the first two clicks; the third click is followed by Cancel, and the mode has to stay off after
// it.
TEST(PasteDialog, TheCheckBoxSetsThePasteModeAtOnce) {
    ly::ScriptedInteractions script;
    CScoreClipboard clipboard;
    clipboard.SetPasteMode(true);
    std::vector<bool> modes;
    // Reads the clipboard, not the check box, so it proves that the click has already been stored.
    auto record = [&](HWND) { modes.push_back(clipboard.GetPasteMode()); };
    script.QueueDialog(ly::DialogAnswer(CDialogPaste::kTemplate)
                           .Check(kShowAgain, 0)
                           .Run(record)
                           .Check(kShowAgain, 1)
                           .Run(record)
                           .Check(kShowAgain, 0)
                           .Press(IDCANCEL));
    EXPECT_FALSE(AskPasteOptions(clipboard, nullptr));
    EXPECT_EQ(modes, (std::vector<bool>{false, true}));
    EXPECT_FALSE(clipboard.GetPasteMode());
}

// The focus starts on the chosen bar button; Tab goes on to the barline side only where it
// counts, then the check box, OK and Cancel.
TEST(PasteDialog, TabGoesThroughTheGroupsInOrder) {
    // In the first row the side is after, so Tab lands on kAfter, the checked button of its group,
    // and not on kBefore. In the second row replace disables the side buttons, and Tab goes
    // straight to the check box.
    const struct {
        int insert, replace, before;
        std::vector<int> order;
    } table[] = {
        {1, 0, 0, {kInsert, kAfter, kShowAgain, IDOK, IDCANCEL}},
        {0, 1, 1, {kReplace, kShowAgain, IDOK, IDCANCEL}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(testing::Message() << "insert " << row.insert);
        ly::ScriptedInteractions script;
        CScoreClipboard clipboard;
        SetOptions(clipboard, row.insert, row.replace, row.before);
        std::vector<int> order;
        // Asks for the focused control's id, so a focus on an unexpected control shows up as a
        // wrong entry in the order.
        auto record = [&](HWND) { order.push_back(GetDlgCtrlID(GetFocus())); };
        ly::DialogAnswer answer(CDialogPaste::kTemplate);
        answer.Run(record);
        // The starting focus is recorded before this loop, which therefore begins at 1: five
        // expected stops need four Tab presses. The answer is built up in a variable because the
        // number of steps differs between rows.
        for (std::size_t i = 1; i < row.order.size(); ++i) answer.Key(VK_TAB).Run(record);
        script.QueueDialog(answer.Press(IDCANCEL));
        EXPECT_FALSE(AskPasteOptions(clipboard, nullptr));
        EXPECT_EQ(order, row.order);
    }
}

TEST(PasteDialog, CaptionsScreenshot) {
    ly::ScriptedInteractions script;
    CScoreClipboard clipboard;
    SetOptions(clipboard, 1, 0, 1);
    std::string caption;
    std::vector<std::string> texts;
    script.QueueDialog(
        ly::DialogAnswer(CDialogPaste::kTemplate)
            .Run([&](HWND h) {
                char text[64] = {};
                GetWindowText(h, text, sizeof text);
                caption = text;
                // This order has to match the list of captions expected below; it is not the order
                // of kRadios.
                for (int id : {kMerge, kInsert, kBefore, kAfter, kReplace, kShowAgain}) {
                    GetDlgItemText(h, id, text, sizeof text);
                    texts.emplace_back(text);
                }
                // Saved while the dialog is open, with insert and before chosen, so the barline
                // buttons appear enabled in the picture.
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "paste_dialog.png").string()));
            })
            .Press(IDOK));
    EXPECT_TRUE(AskPasteOptions(clipboard, nullptr));
    EXPECT_EQ(caption, "Paste options dialog");
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Merge with existing bars", "Insert new bars",
                                        "Paste before the barline", "Paste after the barline",
                                        "Replace existing bars", "Show this dialog before each paste"}));
}

}  // namespace paste_dialog_test
