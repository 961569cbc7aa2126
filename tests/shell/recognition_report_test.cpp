// The System Report after recognition: its lines from the recognition's figures, and the report
// shown once after a recognised score opens, its buttons and its check box.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "recognition/recognition_engine.h"
#include "recognition/recognition_ui.h"
#include "shell/image_doc.h"
#include "shell/recognition_dialog.h"
#include "shell/summary_after_recog_dlg.h"
#include "tests/shell/score_app.h"

namespace recognition_report_test {

// Checks the system report at two levels. The table test feeds made-up figures straight into the
// dialog class and compares the text it builds. The session test runs the Recognize command on a
// real page with every dialog answer queued beforehand, then waits for the report to be answered
// and checks its text, the opened scan and the stored preference.
constexpr UINT kRecognize = 32863;
constexpr int kAddFiles = 1024;
constexpr std::int32_t kShowReport = 8249;

// The largest size, its count and its page sit together in the counters, while the smallest is
// split between minimum and more. Figures(5, 2, 3, 2, 1, 1, 1, 2) gives counters 5, 2, 3, 2, 1,
// then minimum 1 and more 1, 2.
RecognitionStatistics Figures(int systems, int pages, int largest, int largestCount, int largestPage,
                              int smallest, int smallestCount, int smallestPage) {
    RecognitionStatistics s;
    s.counters[0] = systems;
    s.counters[1] = pages;
    s.counters[2] = largest;
    s.counters[3] = largestCount;
    s.counters[4] = largestPage;
    s.minimum = smallest;
    s.more[0] = smallestCount;
    s.more[1] = smallestPage;
    return s;
}

TEST(RecognitionReport, TheLinesTellTheSystemsAndTheirSizes) {
    const struct {
        RecognitionStatistics figures;
        const char* expected;
    } table[] = {
        // Two systems of the largest size: no page named.
        {Figures(5, 2, 3, 2, 1, 1, 1, 2),
         "Number of Systems Found = 5  system(s) found on 2 pages\r\n"
         "Largest System Found = 3 part(s) found in 2 systems\r\n"
         "Smallest System Found = 1 part(s) found in 1 system on Page 2\r\n"},
        // One of each: both with their pages.
        {Figures(2, 2, 4, 1, 1, 2, 1, 2),
         "Number of Systems Found = 2  system(s) found on 2 pages\r\n"
         "Largest System Found = 4 part(s) found in 1 system on Page 1\r\n"
         "Smallest System Found = 2 part(s) found in 1 system on Page 2\r\n"},
        // Nothing found: no sizes to tell (never the largest int).
        {Figures(0, 1, 0, 0, 0, 0x7FFFFFFF, 0, 0),
         "Number of Systems Found = 0  system(s) found on 1 pages\r\n"},
    };
    for (const auto& row : table) {
        // A new dialog for each row keeps one row's figures out of the next; the text is built
        // without showing it.
        CSummaryAfterRecogDlg dialog;
        dialog.SetStatistics(row.figures);
        EXPECT_EQ(dialog.BuildReport(), row.expected);
    }
}

struct ReportSession : lytest::FramedApp {
    void SetUp() override {
        FramedApp::SetUp();
        app.InstallRecognition();
    }
    void TearDown() override {
        FramedApp::TearDown();
        // The services are set globally, not in the fixture, so they would outlast this test
        // unless cleared here.
        ly::SetService<ly::RecognitionEngineService>(nullptr);
        ly::SetService<ly::RecognitionUiService>(nullptr);
    }
    int ImageDocuments() const {
        int n = 0;
        // GetNextDoc moves pos on by reference, so the loop header only counts.
        for (POSITION pos = app.m_pImageTemplate->GetFirstDocPosition(); pos; ++n)
            app.m_pImageTemplate->GetNextDoc(pos);
        return n;
    }
    // Messages pumped until a dialog of TEMPLATE was answered (at most 5 s).
    bool WaitForDialog(UINT id) {
        // 100 rounds of 50 ms make the 5 s. The records are read before pumping, so a dialog
        // already answered returns at once.
        for (int i = 0; i < 100; ++i) {
            for (const auto& d : script.Records("Dialog"))
                if (d.text == std::to_string(id)) return true;
            ly::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

// The piano page's six systems are reported once; "Open Image Editor" opens the scan, and the
// ticked box turns the report off.
TEST_F(ReportSession, AfterRecognitionTheReportOpensTheScanAndCanBeTurnedOffScreenshot) {
    // With the preference off from the start, the final check that the box cleared it would prove
    // nothing.
    ASSERT_TRUE(app.GetPreferenceBool(kShowReport));
    const std::string page = (dir / "Piano Page.tif").string();
    std::filesystem::copy_file(std::string(LYRANO_SOURCE_DIR) + "/tests/recognition/data/lily/piano-page.tif",
                               page);
    std::string report, hint;
    // All answers must be queued before the command is sent, since its dialogs take them as they
    // open.
    script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate).Press(kAddFiles).Press(IDOK));
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, page).Press(IDOK));
    script.QueueDialog(
        ly::DialogAnswer(CSummaryAfterRecogDlg::kTemplate)
            .Run([&](HWND h) {
                // Picture and texts are taken inside the callback, while the dialog's window still
                // exists.
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "system_report.png").string()));
                CWnd* dialog = CWnd::FromHandle(h);
                CString text;
                dialog->GetDlgItemText(CSummaryAfterRecogDlg::kReportEdit, text);
                report = text.str();
                dialog->GetDlgItemText(CSummaryAfterRecogDlg::kHintEdit, text);
                hint = text.str();
            })
            .Check(CSummaryAfterRecogDlg::kDoNotShowAgain)
            .Press(CSummaryAfterRecogDlg::kOpenImageEditor));
    frame->SendMessage(WM_COMMAND, kRecognize, 0);
    ASSERT_TRUE(WaitForDialog(CSummaryAfterRecogDlg::kTemplate));
    // Handles messages still waiting after the answer, before the documents are counted.
    ly::PumpMessages();
    EXPECT_EQ(report.substr(0, report.find("\r\n")),
              "Number of Systems Found = 6  system(s) found on 1 pages");
    // With six systems in all, "in 6 systems" means that they share one size.
    EXPECT_NE(report.find("found in 6 systems\r\n"), std::string::npos) << report;
    // rfind from position 0 can match only at the start, so this tests the hint's opening words.
    EXPECT_EQ(hint.rfind("Light leaking into the margins", 0), 0u) << hint;
    EXPECT_EQ(ImageDocuments(), 1);
    EXPECT_FALSE(app.GetPreferenceBool(kShowReport));
}

}  // namespace recognition_report_test
