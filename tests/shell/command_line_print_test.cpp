// "lyrano /p score.enf": the score goes to the printer (here the PDF printer, which asks for the
// file) with no About box, task window or palette on the way, and the program ends with status 0;
// a file that cannot be opened ends it with status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editing/palette_set.h"
#include "platform/interaction.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"

namespace command_line_print_test {

// A page view that counts the palettes on the screen as it begins to print.
class PaletteCountingView : public CLyrano4View {
    DECLARE_DYNCREATE(PaletteCountingView)
public:
    static inline int shownPalettes = -1;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override {
        shownPalettes = 0;
        for (int i = 0; i < kPaletteCount; ++i) shownPalettes += g_paletteSet.IsPaletteVisible(i) ? 1 : 0;
        CLyrano4View::OnBeginPrinting(dc, info);
    }
};
IMPLEMENT_DYNCREATE(PaletteCountingView, CLyrano4View)

// The program's first start, on the command line ARGUMENTS, its pages printed by the view above.
struct CommandLinePrint : lytest::StartedApp {
    std::vector<int> steps;
    // A made score of LINES lines written as NAME in the test's folder.
    std::string WriteScore(const std::string& name, int lines) {
        ly::RegisterSymbolClasses();
        ly::InstallPageLayout();
        ly::InstallScoreMidiLink();
        const std::string path = (dir / name).string();
        lytest::MadeDoc made;
        return made.Make("Etude", lines) && made.WriteScoreFile(path) ? path : std::string();
    }
    void Start(const std::vector<std::string>& arguments) {
        app.m_args = {"lyrano"};
        app.m_args.insert(app.m_args.end(), arguments.begin(), arguments.end());
        for (const std::string& a : arguments) app.m_lpCmdLine += (app.m_lpCmdLine.IsEmpty() ? "" : " ") + a;
        app.m_environment.log = [this](int step) {
            steps.push_back(step);
            if (step == 12 && app.m_pScoreTemplate)
                app.m_pScoreTemplate->m_pViewClass = RUNTIME_CLASS(PaletteCountingView);
        };
        PaletteCountingView::shownPalettes = -1;
        EXPECT_FALSE(app.InitInstance()) << "printing ends the program";
    }
};

TEST_F(CommandLinePrint, APrintedScoreEndsTheProgramWithStatusZero) {
    const std::string score = WriteScore("etude.enf", 2);
    ASSERT_FALSE(score.empty());
    const std::string pdf = (dir / "etude.pdf").string();
    script.Queue("PdfOutputFile", IDOK, pdf);
    Start({"/p", score});
    EXPECT_EQ(app.m_nStartupExitCode, 0);
    EXPECT_EQ(PaletteCountingView::shownPalettes, 0);
    // Start-up ends with the command line: neither the About box of the first start nor the task
    // window comes.
    EXPECT_EQ(steps.back(), 14);
    EXPECT_EQ(script.PendingDialogs(), 1) << "the About box was shown";
    EXPECT_TRUE(script.Records("Dialog").empty());
    std::ifstream in(pdf, std::ios::binary);
    std::string head(4, '\0');
    in.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
    EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
}

TEST_F(CommandLinePrint, AFileThatCannotBeOpenedEndsTheProgramWithStatusOne) {
    Start({"/p", (dir / "missing.enf").string()});
    EXPECT_EQ(app.m_nStartupExitCode, 1);
}

TEST_F(CommandLinePrint, APrintThatIsCancelledEndsTheProgramWithStatusOne) {
    const std::string score = WriteScore("etude.enf", 1);
    ASSERT_FALSE(score.empty());
    script.Queue("PdfOutputFile", IDCANCEL);
    Start({"/p", score});
    EXPECT_EQ(app.m_nStartupExitCode, 1);
}

}  // namespace command_line_print_test
