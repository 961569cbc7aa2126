// The road from a page image to a score: File > Recognize, the page added and Begin, the
// recognised score in its page view with the page's systems and bars; saved, reopened with the
// same bars, and printed as PDF.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editing/palette_set.h"
#include "platform/desktop.h"
#include "platform/print.h"
#include "recognition/recognition_engine.h"
#include "recognition/recognition_ui.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/recognition_dialog.h"
#include "tests/shell/score_app.h"
#include "tests/support/outside_readers.h"

namespace recognize_road_test {

constexpr UINT kRecognize = 32863;
constexpr UINT kSaveAsPdf = 34106;
constexpr UINT kFullPages = 34109;
constexpr UINT kMainView = 33199;
constexpr int kAddFiles = 1024;

struct RecognizeRoad : lytest::FramedApp {
    // A recognised document resets the tools and edit modes; the tests after it find them as they were.
    const std::uint32_t modes = g_paletteSet.GetModeFlags();
    void SetUp() override {
        FramedApp::SetUp();
        app.InstallRecognition();
    }
    void TearDown() override {
        g_paletteSet.SetModeFlags(0xFFFFFFFF, modes);
        FramedApp::TearDown();
        ly::SetService<ly::RecognitionEngineService>(nullptr);
        ly::SetService<ly::RecognitionUiService>(nullptr);
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    CLyrano4Doc* OnlyDocument() const {
        CLyrano4Doc* only = nullptr;
        int n = 0;
        for (POSITION pos = app.m_pScoreTemplate->GetFirstDocPosition(); pos; ++n)
            only = dynamic_cast<CLyrano4Doc*>(app.m_pScoreTemplate->GetNextDoc(pos));
        return n == 1 ? only : nullptr;
    }
    // Bars of each part, and the staves of the first.
    static std::string Shape(CLyrano4Doc* doc) {
        std::string out;
        for (int p = 0; doc && doc->GetScore() && p < doc->GetScore()->GetPartCount(); ++p) {
            const CSystemManager* grid = doc->GetScore()->GetPart(p)->GetGrid();
            out += "part " + std::to_string(p) + ": " + std::to_string(grid->GetStaffCount()) + " staves, " +
                   std::to_string(grid->GetSystemCount()) + " bars; ";
        }
        return out;
    }
};

// A LilyPond page of six piano systems of four bars each comes out as scanned.
TEST_F(RecognizeRoad, ARealPageBecomesAScoreThatIsSavedReopenedAndPrintedScreenshot) {
    const std::string page = (dir / "Piano Page.tif").string();
    std::filesystem::copy_file(std::string(LYRANO_SOURCE_DIR) + "/tests/recognition/data/lily/piano-page.tif",
                               page);
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate).Press(kAddFiles).Press(IDOK));
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, page).Press(IDOK));
    Command(kRecognize);
    CLyrano4Doc* doc = OnlyDocument();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->GetScore(), nullptr);
    EXPECT_TRUE(script.Records("MessageBox").empty());
    const std::string shape = Shape(doc);
    EXPECT_EQ(std::filesystem::path(doc->GetPathName().str()).filename(), "Piano Page.enf");
    CLyrano4View* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    if (CWnd* child = view->GetParentFrame()) child->MoveWindow(0, 0, 1000, 1100);
    Command(kFullPages);
    view->UpdateWindow();
    EXPECT_TRUE(lytest::SaveViewPicture(*view, CSize(980, 1040),
                                        (lytest::OutputDir() / "recognized_page.png").string()));
    // Back to the main view: the full-page view's tools are the program's, not the document's.
    Command(kMainView);

    const std::string saved = (dir / "Piano Page.enf").string();
    ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
    app.CloseAllDocuments(TRUE);
    doc = OpenScore(saved);
    for (const auto& box : script.Records("MessageBox")) ADD_FAILURE() << box.text;
    ASSERT_NE(doc, nullptr) << std::filesystem::file_size(saved);
    EXPECT_EQ(Shape(doc), shape);

    const std::string pdf = (dir / "Piano Page.pdf").string();
    script.Queue("PdfOutputFile", IDOK, pdf);
    Command(kSaveAsPdf);
    EXPECT_EQ(lytest::PdfPages(pdf), static_cast<int>(doc->GetScore()->GetPages().size()));
    EXPECT_GE(lytest::PdfPages(pdf), 1);
}

}  // namespace recognize_road_test
