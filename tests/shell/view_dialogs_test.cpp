// The page view answers the editor's requests for the tempo, repeats and expression dialogs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dialogs/expression_dialog.h"
#include "dialogs/repeats_dialog.h"
#include "dialogs/tempo_dialog.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"

namespace view_dialogs_test {

// Each test queues a scripted answer before calling one of the view's Run methods, which returns
// true for OK and false for Cancel and works on the caller's variable. The Cancel run reuses the
// value the OK run left and enters something different, so a change leaking through would show.
struct ViewDialogs : lytest::FramedApp {
    CLyrano4View* view = nullptr;
    void SetUp() override {
        lytest::FramedApp::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be checked here
        // before a score is opened.
        if (HasFatalFailure()) return;
        view = FirstView(OpenMadeScore("etude.enf", 1));
        ASSERT_NE(view, nullptr);
        CExpressionDlg::SetLanguage(0);
    }
    void TearDown() override {
        // The language is set on the class, not on a dialog, so it would carry over into later
        // tests.
        CExpressionDlg::SetLanguage(0);
        lytest::FramedApp::TearDown();
    }
};

TEST_F(ViewDialogs, TheTempoDialogGivesItsValuesBackOnlyAfterOK) {
    CLyrano4View::TempoRequest request;
    request.beatUnit = 5;
    request.tempo = 100;
    // The quarter keeps the speed: 100 eighths are 50 quarters.
    script.QueueDialog(ly::DialogAnswer(CTempoDlg::kTemplate).Select(1136, 1).Press(IDOK));
    ASSERT_TRUE(view->RunTempoDialog(request));
    EXPECT_EQ(request.beatUnit, 4);
    EXPECT_EQ(request.dots, 0);
    EXPECT_EQ(request.tempo, 50);

    script.QueueDialog(
        ly::DialogAnswer(CTempoDlg::kTemplate).Select(1136, 2).SetText(1152, "66").Press(IDCANCEL));
    EXPECT_FALSE(view->RunTempoDialog(request));
    EXPECT_EQ(request.beatUnit, 4);
    EXPECT_EQ(request.dots, 0);
    EXPECT_EQ(request.tempo, 50);
}

TEST_F(ViewDialogs, TheRepeatsDialogChangesTheMaskOnlyAfterOK) {
    std::uint32_t mask = 0x105;
    // Checking 1041 adds bit 1 and keeps the others: 0x105 | 0x002 = 0x107.
    script.QueueDialog(ly::DialogAnswer(CAltEndRepDlg::kTemplate).Check(1041).Press(IDOK));
    ASSERT_TRUE(view->RunEndingsDialog(mask));
    EXPECT_EQ(mask, 0x107u);

    script.QueueDialog(ly::DialogAnswer(CAltEndRepDlg::kTemplate).Check(1040, 0).Press(IDCANCEL));
    EXPECT_FALSE(view->RunEndingsDialog(mask));
    EXPECT_EQ(mask, 0x107u);
}

TEST_F(ViewDialogs, TheExpressionDialogGivesTheTypedTextOnlyAfterOK) {
    std::string text = "dolce";
    std::string shown;
    // The steps run in order: the callback reads the combo before SetText replaces its content, so
    // it sees the text passed in.
    script.QueueDialog(ly::DialogAnswer(CExpressionDlg::kTemplate)
                           .Run([&](HWND h) {
                               char buffer[64] = {};
                               GetDlgItemText(h, CExpressionDlg::kCombo, buffer, sizeof buffer);
                               shown = buffer;
                           })
                           .SetText(CExpressionDlg::kCombo, "poco a poco")
                           .Press(IDOK));
    ASSERT_TRUE(view->RunExpressionDialog(text));
    EXPECT_EQ(shown, "dolce");
    EXPECT_EQ(text, "poco a poco");

    script.QueueDialog(
        ly::DialogAnswer(CExpressionDlg::kTemplate).SetText(CExpressionDlg::kCombo, "x").Press(IDCANCEL));
    EXPECT_FALSE(view->RunExpressionDialog(text));
    // The typed "x" is dropped and the text accepted earlier stays.
    EXPECT_EQ(text, "poco a poco");
}

}  // namespace view_dialogs_test
