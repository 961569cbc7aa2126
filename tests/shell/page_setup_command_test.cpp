// File > Page Setup on a score's page view: the dialog's choice becomes the part's page setup in
// one undo step, and the pages are laid out again on the new paper.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "layout/page_output.h"
#include "operations/undo_list.h"
#include "platform/datafiles.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "score/page_library.h"
#include "score/part.h"
#include "score/score.h"
#include "shell/lyrano_doc.h"
#include "shell/lyrano_view.h"
#include "tests/shell/insertion_session.h"
#include "tests/shell/score_app.h"
#include "tests/support/undo_bytes.h"

namespace page_setup_command_test {

constexpr UINT kPageSetup = 32818;
constexpr int kLayoutCombo = 2038, kPaperCombo = 2036, kOrientationCombo = 2055;

struct PageSetupCommand : lytest::FramedApp {
    void TearDown() override {
        std::filesystem::remove(ly::UserDataFilePath(PageLayoutLibrary::kFileName));
        lytest::FramedApp::TearDown();
    }
};

TEST_F(PageSetupCommand, LetterLandscapeGivesThePartLandscapePagesAndOneUndoRestoresTheFile) {
    // A piano score as File > New makes one: treble and bass staff, six lines of four bars.
    const NewPartDescription made =
        insertion_session::Part({{0, 2 | 16 | 32, 1, 0}, {0, 2 | 16 | 64, 2, 0}}, 6, 4);
    CLyrano4Doc* doc =
        OpenScore(insertion_session::WriteNewScore((dir / "piano.enf").string(), made, "Etude"));
    ASSERT_NE(doc, nullptr);
    CLyrano4View* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    CScore* score = doc->GetScore();
    ASSERT_NE(score, nullptr);
    CPart* part = score->GetPart(0);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(lytest::CommandEnabled(*view, kPageSetup), TRUE);

    lytest::UndoBytes bytes(*score);
    int partCount = 0;
    script.QueueDialog(ly::DialogAnswer(336)
                           .Run([&](HWND h) { partCount = IsWindowVisible(GetDlgItem(h, 1158)) ? 2 : 1; })
                           .SetText(kLayoutCombo, "Loose Leaf")
                           .Select(kPaperCombo, 1)  // Letter
                           .Select(kOrientationCombo, 1)
                           .Press(IDOK));
    ::SendMessage(view->m_hWnd, WM_COMMAND, kPageSetup, 0);
    ly::PumpMessages();
    EXPECT_EQ(script.PendingDialogs(), 0);
    EXPECT_EQ(partCount, 1);

    const PageTemplateList& setup = part->GetPageTemplates();
    EXPECT_EQ(setup.GetLayoutMode(), ly::kLayoutLooseLeaf);
    EXPECT_EQ(setup.GetPaperType(), ly::kPaperLetter);
    EXPECT_EQ(setup.GetOrientation(), ly::kLandscape);
    EXPECT_EQ(setup.GetTemplate(0).GetDescription(), "Default Centered (Letter, Landscape)");
    ASSERT_FALSE(score->GetPages().empty());
    for (const ScorePage* page : score->GetPages()) {
        EXPECT_EQ(page->GetTemplate().paperWidth, 100584);
        EXPECT_EQ(page->GetTemplate().paperHeight, 77724);
    }
    ASSERT_TRUE(bytes.Edited());
    // One undo step, named "Page settings".
    CUndoList* steps = doc->GetUndoList();
    ASSERT_EQ(steps->UndoCount(), 1u);
    EXPECT_EQ(steps->GetGroup(0)->GetNameId(), 44135);

    // The first page, for a person to look at.
    const std::filesystem::path png = lytest::OutputDir() / "page_setup_letter_landscape.png";
    ASSERT_TRUE(ly::WritePagePng(*part, 0, 100, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 1000u);

    ::SendMessage(view->m_hWnd, WM_COMMAND, CUndoList::kUndoCommand, 0);
    EXPECT_TRUE(bytes.Undone());
    for (const ScorePage* page : score->GetPages()) EXPECT_LT(page->GetTemplate().paperWidth, 100584);
    ::SendMessage(view->m_hWnd, WM_COMMAND, CUndoList::kRedoCommand, 0);
    EXPECT_TRUE(bytes.Redone());
}

TEST_F(PageSetupCommand, CancelLeavesTheScoreAsItWas) {
    CLyrano4Doc* doc = OpenMadeScore("etude.enf", 2);
    ASSERT_NE(doc, nullptr);
    CLyrano4View* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    const lytest::FileBytes before = lytest::SaveScore(*doc->GetScore());
    script.QueueDialog(ly::DialogAnswer(336).Select(kOrientationCombo, 1).Press(IDCANCEL));
    ::SendMessage(view->m_hWnd, WM_COMMAND, kPageSetup, 0);
    EXPECT_EQ(script.PendingDialogs(), 0);
    EXPECT_EQ(lytest::SaveScore(*doc->GetScore()), before);
    EXPECT_FALSE(doc->GetUndoList()->CanUndo());
}

// File > Print Setup, from the main window without a document, chooses the printer of later jobs.
TEST_F(PageSetupCommand, PrintSetupChoosesThePrinter) {
    const CString before = app.m_strPrinterName;
    script.Queue("PrintDialog", IDOK, "Elsewhere");
    // The menu item is enabled: a handler takes the command.
    struct StateUI : CCmdUI {
        BOOL enabled = -1;
        void Enable(BOOL on) override { enabled = on; }
    } ui;
    ui.m_nID = ID_FILE_PRINT_SETUP;
    ui.DoUpdate(frame, TRUE);
    EXPECT_EQ(ui.enabled, TRUE);
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP, 0);
    EXPECT_EQ(script.Records("PrintDialog").size(), 1u);
    EXPECT_EQ(app.m_strPrinterName, "Elsewhere");
    app.m_strPrinterName = before;
}

}  // namespace page_setup_command_test
