// Scanning from the program: File > Acquire through the scan dialog into the image window, the
// scanner's own interface with SANE's test backend, saving scanned pages as one multi-page TIFF
// file, more pages than an image document holds, the advice of the scanner's-interface loop and
// the interface choice. A picture of the image window with the scanned pages is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "dialogs/scan_dialog.h"
#include "images/image_files.h"
#include "images/scan_acquire.h"
#include "images/twain_session.h"
#include "platform/desktop.h"
#include "shell/image_doc.h"
#include "shell/main_frame.h"
#include "tests/shell/score_app.h"
#include "tests/support/fake_scanner.h"
#include "tests/support/sane_test_backend.h"

namespace scan_commands_test {

constexpr int kFileName = 1152;
constexpr int kFileTypes = 1136;

// Staves of five lines 23 pixels apart with chords of note heads, one staff every 12 spacings.
bool Music(long row, long column) {
    constexpr int s = 23;
    const long inStaff = (row - 2 * s) % (12 * s);
    if (row < 2 * s || inStaff > 4 * s) return false;
    return inStaff % s < 3 || (column % (6 * s) < s && inStaff % s < s * 3 / 4);
}

struct ScanCommands : lytest::FramedApp {
    void SetUp() override {
        lytest::FramedApp::SetUp();
        app.m_dwAppFlags |= APPF_TWAIN_PRESENT;
        // Deskew only: no preview when the dialog opens.
        app.SetSettingDword(208, 0x2);
    }
    void TearDown() override {
        TwainSetDefaultSource("");
        lytest::FramedApp::TearDown();
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    // The image documents open now.
    std::vector<CImageDoc*> ImageDocs() {
        std::vector<CImageDoc*> docs;
        for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
            CDocTemplate* tmpl = app.GetNextDocTemplate(t);
            for (POSITION d = tmpl->GetFirstDocPosition(); d;)
                if (auto* image = dynamic_cast<CImageDoc*>(tmpl->GetNextDoc(d))) docs.push_back(image);
        }
        return docs;
    }
    // COUNT bilevel pages of 200 x 300 pixels in handles.
    static int MakePages(ly::ImageHandle* pages, int count) {
        for (int i = 0; i < count; ++i) {
            ly::LoadPageHandle(nullptr, 0, &pages[i]);
            *pages[i] = ly::NewBilevelImage(300, 200);
            ly::FillBilevelRect(*pages[i], 20, 20 + i, 160, 3, 1);
            ly::NormalizeBilevelHandle(pages[i], nullptr);
        }
        return count;
    }
};

// Two pages through the scan dialog (with its preview), then "Open Pages in Image Editor": an
// image document of two black-and-white pages at 350 dpi in the image layout.
TEST_F(ScanCommands, AcquireOpensTheScannedPagesInTheImageWindowScreenshot) {
    lytest::FakeScanner scanner;
    scanner.state.constraints["br-x"].maximum = 108;
    scanner.state.constraints["br-y"].maximum = 140;
    scanner.state.inkRow = [](long row, long column, double) { return Music(row, column); };
    script.QueueDialog(ly::DialogAnswer(CScanDlg::kTemplate)
                           .Press(CScanDlg::kPreviewButton)
                           .SetText(CScanDlg::kPagesEdit, "2")
                           .Press(CScanDlg::kScanButton)
                           .Press(CScanDlg::kScanButton));
    script.QueueDialog(ly::DialogAnswer(CScanNextPage::kTemplate).Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(CPostScanDlg::kTemplate).Press(CPostScanDlg::kOpenPages));
    Command(CLyrano4App::kAcquire);
    const auto docs = ImageDocs();
    ASSERT_EQ(docs.size(), 1u);
    CImageDoc* doc = docs[0];
    ASSERT_EQ(doc->GetPageCount(), 2);
    EXPECT_EQ(doc->GetCurrentPageIndex(), 0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTool(), CImageDoc::kSelection);
    EXPECT_EQ(frame->GetLayout(), 3);
    const ly::RasterImage* page = doc->GetPage(0);
    EXPECT_EQ(ly::GetImageBitCount(page), 1);
    EXPECT_EQ(ly::GetImageWidth(page), 1488);  // 108 mm at 350 dpi
    EXPECT_NEAR(ly::PelsPerMetreToDpi(ly::GetImageHeader(page)->biXPelsPerMeter), 350, 0.5);
    POSITION pos = doc->GetFirstViewPosition();
    if (CView* view = doc->GetNextView(pos))
        if (auto* child = view->GetParentFrame()) child->ShowWindow(SW_SHOWMAXIMIZED);
    ly::PumpMessages();
    frame->UpdateWindow();
    app.OnIdle(0);
    EXPECT_TRUE(
        ly::SaveWindowPicture(frame->m_hWnd, (lytest::OutputDir() / "scan-image-window.png").string()));
    // Acquire is there for the next scan.
    EXPECT_EQ(TwainGetState(), 1);
    EXPECT_EQ(scanner.state.open, 0);
}

// With the scanner's own interface chosen, SANE's test backend scans a page at 300 dpi in black
// and white; "Open Pages in Image Editor" makes it an image document. A second run with "Scan
// Next Page" scans two.
TEST_F(ScanCommands, TheScannersOwnInterfaceScansWithSanesTestBackend) {
    lytest::SaneTestBackend backend;
    Command(CLyrano4App::kScannerInterface);
    EXPECT_EQ(app.GetSettingDword(208) & 0x8, 0x8u);
    for (int i = 0; i < 3; ++i) script.Queue("CheckedMessageBox", IDNO);
    // 3 x 4 inches.
    AddScanFrame(0, 0, 3, 4);
    script.QueueDialog(ly::DialogAnswer(CPostScanUIDlg::kTemplate).Press(CPostScanUIDlg::kOpenPages));
    Command(CLyrano4App::kAcquire);
    script.QueueDialog(ly::DialogAnswer(CPostScanUIDlg::kTemplate).Press(CPostScanUIDlg::kNextPage));
    script.QueueDialog(ly::DialogAnswer(CPostScanUIDlg::kTemplate).Press(CPostScanUIDlg::kOpenPages));
    Command(CLyrano4App::kAcquire);
    const auto docs = ImageDocs();
    ASSERT_EQ(docs.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(docs[std::size_t(i)]->GetPageCount(), i + 1);
        const ly::RasterImage* page = docs[std::size_t(i)]->GetPage(i);
        EXPECT_EQ(ly::GetImageBitCount(page), 1);
        EXPECT_NEAR(ly::PelsPerMetreToDpi(ly::GetImageHeader(page)->biYPelsPerMeter), 300, 0.5);
    }
    // The frame asked for, in whole millimetres on the device, cropped back to 3 x 4 inches (within
    // the device's own rounding of its pixel count, a few pixels).
    EXPECT_NEAR(ly::GetImageWidth(docs[0]->GetPage(0)), 900, 5);
    EXPECT_NEAR(ly::GetImageHeight(docs[0]->GetPage(0)), 1200, 5);
    Command(CLyrano4App::kOwnScanInterface);
    EXPECT_EQ(app.GetSettingDword(208) & 0x8, 0u);
}

// The scan dialog with SANE's test backend at 300 dpi: the grey scan becomes a black-and-white
// page.
TEST_F(ScanCommands, TheScanDialogScansAGreyPageWithSanesTestBackend) {
    lytest::SaneTestBackend backend;
    app.SetSettingInt(209, 300);
    script.QueueDialog(ly::DialogAnswer(CScanDlg::kTemplate).Press(CScanDlg::kScanButton));
    script.QueueDialog(ly::DialogAnswer(CPostScanDlg::kTemplate).Press(CPostScanDlg::kOpenPages));
    Command(CLyrano4App::kAcquire);
    const auto docs = ImageDocs();
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0]->GetPageCount(), 1);
    const ly::RasterImage* page = docs[0]->GetPage(0);
    EXPECT_EQ(ly::GetImageBitCount(page), 1);
    EXPECT_NEAR(ly::PelsPerMetreToDpi(ly::GetImageHeader(page)->biXPelsPerMeter), 300, 0.5);
    EXPECT_GT(ly::GetImageWidth(page), 3000);  // the whole 300 mm of the device
}

// No scanner: "Scanner not ready."; Cancel ends the dialog, and Acquire scans once a scanner is
// there.
TEST_F(ScanCommands, WithoutAScannerTheMessageShowsAndAcquireStaysUsable) {
    {
        lytest::FakeScanner none;
        none.state.devices.clear();
        script.QueueMessageBox(IDCANCEL);
        script.QueueDialog(ly::DialogAnswer(CScanDlg::kTemplate).Press(CScanDlg::kScanButton));
        Command(CLyrano4App::kAcquire);
        const auto boxes = script.Records("MessageBox");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Scanner not ready.");
        EXPECT_TRUE(ImageDocs().empty());
    }
    lytest::FakeScanner scanner;
    scanner.state.constraints["br-x"].maximum = 50;
    scanner.state.constraints["br-y"].maximum = 50;
    script.QueueDialog(ly::DialogAnswer(CScanDlg::kTemplate).Press(CScanDlg::kScanButton));
    script.QueueDialog(ly::DialogAnswer(CPostScanDlg::kTemplate).Press(CPostScanDlg::kOpenPages));
    Command(CLyrano4App::kAcquire);
    EXPECT_EQ(ImageDocs().size(), 1u);
}

// The second filter writes every page, in order, into one CCITT Group 4 file named ".TIF".
TEST_F(ScanCommands, TheGroup4FilterWritesOneMultiPageTifFile) {
    ly::ImageHandle pages[4] = {};
    int count = MakePages(pages, 3);
    const std::string chosen = (dir / "scans.v2" / "etude.tif").string();
    std::filesystem::create_directories(dir / "scans.v2");
    script.QueueDialog(
        ly::DialogAnswer("FileSave").Select(kFileTypes, 1).SetText(kFileName, chosen).Press(IDOK));
    ASSERT_EQ(app.SaveScannedPagesAndRecognize(pages, count, false), 1);
    EXPECT_EQ(count, 0);
    const std::string written = (dir / "scans.v2" / "etude.TIF").string();
    int pagesInFile = 0;
    ASSERT_EQ(ly::GetImagePageCount(written, &pagesInFile), 0);
    EXPECT_EQ(pagesInFile, 3);
    EXPECT_EQ(app.GetSettingString(268), (dir / "scans.v2").string());
    // Cancel keeps the pages.
    count = MakePages(pages, 1);
    script.QueueDialog(ly::DialogAnswer("FileSave").Press(IDCANCEL));
    EXPECT_EQ(app.SaveScannedPagesAndRecognize(pages, count, false), 0);
    EXPECT_EQ(count, 1);
    app.DiscardScannedPages(pages, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pages[0], nullptr);
}

TEST_F(ScanCommands, PagesBeyond32GivenToAnImageDocumentAreFreed) {
    ly::ImageHandle pages[34] = {};
    int count = MakePages(pages, 34);
    EXPECT_EQ(app.OpenScannedPagesAsImage(pages, count), 1);
    EXPECT_EQ(count, 0);
    const auto docs = ImageDocs();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0]->GetPageCount(), 32);
}

TEST(ScanAdvice, TheScannersOwnInterfaceIsAdvisedByTheRatioOfSpacings) {
    const struct {
        int resolution;
        int spacing;
        int advised;
    } cases[] = {{300, 46, 150}, {300, 25, 0}, {300, 19, 0}, {300, 18, 383}, {600, 10, 600}, {300, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ScanAdviceResolution(c.resolution, c.spacing), c.advised)
            << c.resolution << " " << c.spacing;
}

}  // namespace scan_commands_test
