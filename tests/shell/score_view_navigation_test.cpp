// The score view's page commands, Go To and Remove Part, and the "Go To ..." dialog itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/goto_dialog.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "platform/cmdtarget.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "score/barline.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"

namespace score_view_navigation_test {

// The tests here send page, Go To and Remove Part commands to a score view and read the result
// from the editor's page index and current line, the scroll position and the command states. The
// view fixture first builds a score with fixed page breaks, so the expected bars and pages can be
// worked out by hand. A dialog runs inside the command that opens it, so its answer must be queued
// in the script beforehand. The resource test reads the accelerator table and the menu without an
// application. The last group runs the dialog without a view and resets the static kind that all
// its instances share.
constexpr UINT kPreviousPage = 32807;
constexpr UINT kNextPage = 32808;
constexpr UINT kGoTo = 32876;
constexpr UINT kRemovePart = 32831;
constexpr UINT kInsertPartBefore = 32828;
constexpr UINT kInsertPartAfter = 32829;

BOOL Enabled(CLyrano4View& view, UINT id) { return lytest::CommandEnabled(view, id); }

// The long score opened in its window, in a program with a main window.
struct NavigationView : lytest::FramedApp {
    // These stay null until SetUp has opened the score. The fixture only borrows them and deletes
    // none of them.
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    CScoreEditor* editor = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        // A failed ASSERT in the base SetUp returns from that function only, so this one has to
        // stop by itself before it uses the application.
        if (HasFatalFailure()) return;
        // A piano part of twenty lines of two bars: several pages.
        doc = OpenMadeScore("long.enf", 20);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
        editor = view->GetEditor();
        ASSERT_NE(editor, nullptr);
        // Pages of four lines: a page break after every eighth bar.
        CScore* score = doc->GetScore();
        CSystemManager* grid = score->GetPart(0)->GetGrid();
        // Bars count from zero, so the breaks go on 7, 15, 23 and 31. The condition leaves out bar
        // 39, the last of 40, which needs no break after it.
        for (int bar = 7; bar + 1 < grid->GetSystemCount(); bar += 8)
            grid->GetSystem(bar)->GetEndBarline()->SetParam(CBarlineChunk::kParamBreakMark,
                                                            CBarlineChunk::kPageBreak);
        // The break marks take effect when the score is laid out again. That comes before the
        // views are told, so they refresh from the final pages.
        score->Paginate(nullptr);
        doc->UpdateAllViews(nullptr, CLyrano4View::kHintAll, nullptr);
        // Forty bars at eight a page make five pages. The status bar text expected further down
        // relies on this number.
        ASSERT_EQ(score->GetPages().size(), 5u);
    }
    // Calls the command routing directly, so the handler has finished on return and no messages
    // need pumping. The result tells whether the command was handled.
    bool Command(UINT id) { return view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
};

// Walks from the first page to the last and back, checking at both ends that the command leading
// further is disabled.
TEST_F(NavigationView, NextAndPreviousPageScrollToThePagesOrigin) {
    const int pages = static_cast<int>(doc->GetScore()->GetPages().size());
    EXPECT_EQ(Enabled(*view, kPreviousPage), FALSE);
    EXPECT_EQ(Enabled(*view, kNextPage), TRUE);
    ASSERT_TRUE(Command(kNextPage));
    EXPECT_EQ(editor->GetPageIndex(), 1);
    // The page's origin in pixels, as far as the scroll range reaches.
    const CPoint origin = editor->GetDrawContext()->GetPageOrigin(1);
    // With an origin of zero the next check would also pass for a view that had not scrolled at
    // all.
    ASSERT_GT(origin.y, 0);
    EXPECT_EQ(view->GetScrollPosition().y, origin.y);
    // A scroll position cannot pass its limit, so the smaller of origin and limit is expected.
    EXPECT_EQ(view->GetScrollPosition().x, std::min<int>(origin.x, view->GetScrollLimit(SB_HORZ)));
    EXPECT_EQ(Enabled(*view, kPreviousPage), TRUE);

    // One step is already done. With five pages i runs over 2, 3 and 4, and the editor ends at
    // index 4.
    for (int i = 2; i < pages; ++i) ASSERT_TRUE(Command(kNextPage));
    EXPECT_EQ(editor->GetPageIndex(), pages - 1);
    EXPECT_EQ(Enabled(*view, kNextPage), FALSE);

    for (int i = pages - 1; i > 0; --i) ASSERT_TRUE(Command(kPreviousPage));
    EXPECT_EQ(editor->GetPageIndex(), 0);
    // The first page's origin may lie beyond the scroll range too, so the same clamping applies to
    // the vertical position.
    EXPECT_EQ(view->GetScrollPosition().y,
              std::min<int>(editor->GetDrawContext()->GetPageOrigin(0).y, view->GetScrollLimit(SB_VERT)));
    EXPECT_EQ(Enabled(*view, kPreviousPage), FALSE);
}

TEST_F(NavigationView, GoToAMeasureMovesToItsLine) {
    // The kind is static and outlives each dialog. Starting from pages shows that the switch to
    // measures comes from this dialog.
    CGotoDlg::SetCurrentKind(CGotoDlg::kPage);
    // The steps run in order, and the kind has to come first: choosing another kind replaces the
    // text of the number field with that kind's own number.
    script.QueueDialog(ly::DialogAnswer(CGotoDlg::kTemplate).Check(1058).SetText(1152, "12").Press(IDOK));
    ASSERT_TRUE(Command(kGoTo));
    // Two bars a line: bar 12 (index 11) is the second bar of the sixth line.
    ASSERT_NE(editor->GetCurrentLine(), nullptr);
    // The cursor goes to a line, so the line's first bar is compared: index 11 lies in the line
    // holding bars 10 and 11.
    EXPECT_EQ(editor->GetCurrentLine()->GetFirstBar()->GetBarIndex(), 10);
    EXPECT_EQ(CGotoDlg::GetCurrentKind(), CGotoDlg::kMeasure);
    const auto records = script.Records("Dialog");
    ASSERT_EQ(records.size(), 1u);
    // Twenty lines of two bars give the upper end of the range.
    EXPECT_EQ(records[0].controls.at(1089), "1 ... 40");
    // The status bar tells the page the cursor went to.
    CString text;
    // The index counts from zero and the text from one. Bar index 11 is on page index 1, so the
    // pane reads " Page 2 / 5".
    frame->StatusBar().GetPaneText(2, text);
    EXPECT_EQ(std::string(text.c_str()), " Page " + std::to_string(editor->GetPageIndex() + 1) + " / 5");

    // The next dialog opens on the measures; Cancel moves nothing.
    const int page = editor->GetPageIndex();
    // The typed 1 would lead to the first line on the first page, so an unchanged position proves
    // that Cancel dropped it.
    script.QueueDialog(ly::DialogAnswer(CGotoDlg::kTemplate)
                           .Run([](HWND h) { EXPECT_EQ(IsDlgButtonChecked(h, 1058), UINT(BST_CHECKED)); })
                           .SetText(1152, "1")
                           .Press(IDCANCEL));
    ASSERT_TRUE(Command(kGoTo));
    EXPECT_EQ(editor->GetPageIndex(), page);
    EXPECT_EQ(editor->GetCurrentLine()->GetFirstBar()->GetBarIndex(), 10);
}

TEST_F(NavigationView, RemovePartIsEnabledWithTwoPartsAndRemovesTheCurrentOne) {
    EXPECT_EQ(Enabled(*view, kRemovePart), FALSE);
    CScore* score = doc->GetScore();
    const NewPartDescription flute = lytest::MadeDoc::Piano(20);
    // Index 1 puts the new part behind the existing one, which stays the current part and is
    // therefore the one removed.
    CPart* second = score->InsertPartFromTemplate(*doc->GetTransaction(), 1, flute);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(score->GetPartCount(), 2);
    EXPECT_EQ(Enabled(*view, kRemovePart), TRUE);
    // After the removal this pointer serves only as a key for the lookup and is not followed.
    CPart* first = score->GetPart(0);
    ASSERT_TRUE(Command(kRemovePart));
    EXPECT_EQ(score->GetPartCount(), 1);
    EXPECT_EQ(score->GetPart(0), second);
    EXPECT_EQ(score->IndexOfPart(first), -1);
    // The editor has to change over to the part that is left, or it would go on working with one
    // the score no longer holds.
    EXPECT_EQ(editor->GetCurrentPart(), second);
    EXPECT_EQ(editor->GetPageIndex(), 0);
    EXPECT_EQ(Enabled(*view, kRemovePart), FALSE);
}

// Ctrl+G goes to; Edit > Score-Part > Remove removes the part.
TEST(ScoreViewNavigationResources, GoToHasItsKeyAndTheMenusTheirItems) {
    // The accelerator table and the menu can share the number 129, because each resource type has
    // its own numbering.
    HACCEL table = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(129));
    ASSERT_NE(table, nullptr);
    ACCEL keys[64];
    const int count = ::CopyAcceleratorTable(table, keys, 64);
    bool goTo = false;
    // The flags are compared as a whole, so Ctrl+Shift+G would not pass. With several entries for
    // the command the last one decides.
    for (int i = 0; i < count; ++i)
        if (keys[i].cmd == kGoTo) goTo = keys[i].key == 'G' && keys[i].fVirt == (FVIRTKEY | FCONTROL);
    EXPECT_TRUE(goTo);
    ::DestroyAcceleratorTable(table);

    HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(129));
    ASSERT_NE(menu, nullptr);
    HMENU edit = ::GetSubMenu(menu, 1);
    ASSERT_NE(edit, nullptr);
    HMENU part = nullptr;
    char text[64] = {};
    // A popup is not found by a command number, so the entries are searched by position and text.
    for (int i = 0; i < ::GetMenuItemCount(edit); ++i)
        if (::GetMenuString(edit, i, text, sizeof text, MF_BYPOSITION) && std::string(text) == "Score-Part")
            part = ::GetSubMenu(edit, i);
    ASSERT_NE(part, nullptr);
    const UINT partItems[] = {kInsertPartBefore, kInsertPartAfter, kRemovePart};
    ASSERT_EQ(::GetMenuItemCount(part), 3);
    // The order counts here: the two insert commands come before the removal.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(::GetMenuItemID(part, i), partItems[i]);
    ::GetMenuString(part, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Remove");

    // View > Next Page and Previous Page.
    HMENU view = ::GetSubMenu(menu, 2);
    ASSERT_NE(view, nullptr);
    // A length above zero shows that the item was found. Otherwise the buffer could still hold the
    // text of an earlier call.
    EXPECT_GT(::GetMenuString(view, kNextPage, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "&Next Page");
    EXPECT_GT(::GetMenuString(view, kPreviousPage, text, sizeof text, MF_BYCOMMAND), 0);
    EXPECT_STREQ(text, "&Previous Page");
    ::DestroyMenu(menu);
}

// The dialog alone, answered by a script.
struct GotoDialog : ::testing::Test {
    ly::ScriptedInteractions script;
    CGotoDlg dialog;
    // The kind is static, so it is set before each test and put back afterwards, whatever kind the
    // dialog ended with.
    GotoDialog() { CGotoDlg::SetCurrentKind(CGotoDlg::kPage); }
    ~GotoDialog() override { CGotoDlg::SetCurrentKind(CGotoDlg::kPage); }
};

TEST_F(GotoDialog, ATypedNumberIsKeptWithinItsRangeAndTheMaximumWins) {
    const struct {
        int minimum, maximum;
        const char* typed;
        // The minimum is applied first and the maximum last. For 4 to 2 with "3" typed, the
        // minimum raises it to 4 and the maximum lowers it to 2; the other order would keep 4.
        int kept;
    } table[] = {
        {1, 12, "7", 7}, {1, 12, "40", 12}, {1, 12, "0", 1}, {4, 2, "3", 2}, {4, 2, "1", 2},
    };
    for (const auto& row : table) {
        // A new dialog for each row, so no number is carried over from the row before.
        CGotoDlg goTo;
        goTo.m_minimum[1] = row.minimum;
        goTo.m_maximum[1] = row.maximum;
        goTo.m_value[1] = row.minimum;
        script.QueueDialog(ly::DialogAnswer(CGotoDlg::kTemplate).SetText(1152, row.typed).Press(IDOK));
        ASSERT_EQ(goTo.DoModal(), IDOK) << row.typed;
        EXPECT_EQ(goTo.m_value[1], row.kept) << row.minimum << " " << row.maximum << " " << row.typed;
    }
}

TEST_F(GotoDialog, ChangingTheKindKeepsTheNumberOfTheKindLeftAndShowsTheNewRange) {
    // The three kinds get different limits and numbers, so a mixed-up index shows in the texts
    // below.
    dialog.m_maximum[0] = 3;
    dialog.m_maximum[1] = 9;
    dialog.m_maximum[2] = 40;
    dialog.m_value[0] = 2;
    dialog.m_value[1] = 5;
    dialog.m_value[2] = 17;
    std::string rangeAfter, valueAfter;
    script.QueueDialog(ly::DialogAnswer(CGotoDlg::kTemplate)
                           .Run([&](HWND h) {
                               // The constructor of the fixture chose pages, so the dialog opens
                               // with that button checked and shows the entries of index 1.
                               EXPECT_EQ(IsDlgButtonChecked(h, 1057), UINT(BST_CHECKED));
                               char text[32] = {};
                               GetDlgItemText(h, 1152, text, sizeof text);
                               EXPECT_STREQ(text, "5");
                               GetDlgItemText(h, 1089, text, sizeof text);
                               EXPECT_STREQ(text, "1 ... 9");
                           })
                           .SetText(1152, "8")
                           .Check(1058)
                           .Run([&](HWND h) {
                               char text[32] = {};
                               GetDlgItemText(h, 1089, text, sizeof text);
                               // The texts are copied out because the controls no longer exist
                               // once DoModal has returned.
                               rangeAfter = text;
                               GetDlgItemText(h, 1152, text, sizeof text);
                               valueAfter = text;
                           })
                           .Check(1040, 0)
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(rangeAfter, "1 ... 40");
    EXPECT_EQ(valueAfter, "17");
    // The 8 was typed before the kind changed. It has to be stored at the change, since the field
    // then shows 17.
    EXPECT_EQ(dialog.m_value[1], 8);
    EXPECT_EQ(dialog.m_value[2], 17);
    EXPECT_EQ(CGotoDlg::GetCurrentKind(), CGotoDlg::kMeasure);
    EXPECT_EQ(dialog.m_nNewView, 0);
}

TEST_F(GotoDialog, WithoutANewViewTheCheckBoxIsDisabledAndAPictureIsWritten) {
    // Zero has to be set before the dialog opens, because the state of the check box is read while
    // it runs.
    dialog.m_nNewView = 0;
    dialog.m_maximum[1] = 12;
    dialog.m_value[1] = 3;
    // Starts as true, so a step that never ran would fail the last check.
    bool enabled = true;
    script.QueueDialog(
        ly::DialogAnswer(CGotoDlg::kTemplate)
            .Run([&](HWND h) {
                enabled = IsWindowEnabled(GetDlgItem(h, 1040)) != FALSE;
                // Paints what is still waiting to be drawn, so the picture shows the finished
                // dialog.
                UpdateWindow(h);
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "goto_dialog.png").string()));
            })
            .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(enabled);
}

}  // namespace score_view_navigation_test
