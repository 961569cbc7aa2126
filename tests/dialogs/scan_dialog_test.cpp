// The scan dialog: resolution advice from a preview and from a scanned page, a preview with its
// cropping rectangle, a batch of pages, a scanner that is not ready, and the settings it keeps.
// The dialog leaves a picture of itself with a preview in the test output.
#include "dialogs/scan_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "images/scan_acquire.h"
#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "tests/support/fake_scanner.h"
#include "tests/support/test_support.h"

namespace scan_dialog_test {

// The scan settings, installed while they live: resolution 350, brightness -15, OPTIONS.
struct ScanSettings {
    IPropertiesOwner owner;
    std::optional<ly::ScopedService<ly::ProgramSettingsService>> installed;
    explicit ScanSettings(std::uint32_t options) {
        owner.NewSettingSet();
        owner.AddDwordItem(208, false, options);
        owner.AddIntItem(209, false, 350);
        owner.AddIntItem(210, false, -15);
        owner.AddIntItem(213, false, 0);
        installed.emplace(&owner);
    }
};

// Staves of five lines SPACING pixels apart, 2 pixels thick, one every 12 spacings; with NOTES a
// chord of note heads every 6 spacings along them.
bool Staves(long row, long column, int spacing, bool notes = false) {
    const long inStaff = (row - 2 * spacing) % (12 * spacing);
    if (row < 2 * spacing || inStaff > 4 * spacing) return false;
    return inStaff % spacing < 2 ||
           (notes && column % (6 * spacing) < spacing && inStaff % spacing < spacing * 3 / 4);
}

// A small flatbed (60 x 80 mm) whose page has staff lines as ROW says.
void SmallFlatbed(lytest::FakeScannerState& s, std::function<bool(long row, long column, double dpi)> row) {
    s.constraints["br-x"].maximum = 60;
    s.constraints["br-y"].maximum = 80;
    s.inkRow = std::move(row);
}

// A letter-size flatbed whose page has staff lines 1/7 inch apart (50 pixels at 350 dpi).
void LetterFlatbed(lytest::FakeScannerState& s) {
    s.constraints["br-x"].maximum = 215.9;
    s.constraints["br-y"].maximum = 279.4;
    s.inkRow = [](long row, long column, double dpi) {
        return Staves(row, column, static_cast<int>(dpi / 7), true);
    };
}

TEST(ScanAdvice, APreviewsStaffSpacingRecommendsAResolution) {
    const struct {
        int spacing;
        int dpi;
    } cases[] = {{10, 230}, {3, 600}, {20, 150}, {14, 160}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(RecommendedPreviewResolution(c.spacing), c.dpi) << c.spacing;
}

TEST(ScanAdvice, APageFarFrom23PixelsBetweenLinesIsAdvisedAnotherResolution) {
    const struct {
        int resolution;
        int spacing;
        int advised;
    } cases[] = {
        {350, 50, 160}, {300, 25, 0},   {300, 27, 0},   {300, 19, 0},
        {300, 18, 380}, {300, 46, 150}, {300, 10, 600}, {300, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdvisedScanResolution(c.resolution, c.spacing), c.advised)
            << c.resolution << " " << c.spacing;
}

// Preview: the 100-dpi preview's spacing of 14 pixels recommends 160 dpi, which automatic
// resolution takes; cropping suggests the inked area.
TEST(ScanDialog, APreviewRecommendsAResolutionAndCropsToTheMusicScreenshot) {
    ScanSettings settings(0x2 | 0x10);
    lytest::FakeScanner scanner;
    LetterFlatbed(scanner.state);
    ly::ScriptedInteractions script;
    std::string resolution;
    bool cropEnabled = false;
    CScanDlg dialog;
    CRect selection;
    script.QueueDialog(
        ly::DialogAnswer(CScanDlg::kTemplate)
            .Press(CScanDlg::kPreviewButton)
            .Check(CScanDlg::kAutoResolution)
            .Run([&](HWND h) {
                char text[32] = {};
                GetDlgItemText(h, CScanDlg::kResolutionText, text, sizeof text);
                resolution = text;
                cropEnabled = IsWindowEnabled(GetDlgItem(h, CScanDlg::kCropping));
                selection = dialog.m_selection;
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "scan_dialog.png").string()));
            })
            .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(resolution, "160 dpi");
    EXPECT_TRUE(cropEnabled);
    EXPECT_EQ(dialog.m_nRecommended, 160);
    // The selection holds the staves and leaves the margins out.
    // The music spans 85 .. 765 of the preview's 850 pixels; with a margin of 26 pixels and the
    // thumbnail's reduction by 4 that is about 14 .. 197.
    EXPECT_NEAR(selection.left, 14, 3);
    EXPECT_NEAR(selection.right, 197, 3);
    EXPECT_EQ(scanner.state.starts, 1);
    EXPECT_EQ(dialog.GetPagesHeld(), 0);
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

// Three pages requested: "Next Page" twice, and the dialog ends with OK after the third. The
// pages are black and white at the scan resolution.
TEST(ScanDialog, ABatchOfThreePagesEndsWithOkAfterTheThird) {
    ScanSettings settings(0);
    lytest::FakeScanner scanner;
    // 23 pixels between lines at 350 dpi: no advice.
    SmallFlatbed(scanner.state, [](long row, long column, double) { return Staves(row, column, 23); });
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(CScanDlg::kTemplate)
                           .SetText(CScanDlg::kPagesEdit, "3")
                           .Press(CScanDlg::kScanButton)
                           .Press(CScanDlg::kScanButton)
                           .Press(CScanDlg::kScanButton));
    script.QueueDialog(ly::DialogAnswer(CScanNextPage::kTemplate).Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(CScanNextPage::kTemplate).Press(IDOK));
    CScanDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ly::ImageHandle pages[CScanDlg::kMaxPages] = {};
    ASSERT_EQ(dialog.TakePages(pages), 3);
    EXPECT_EQ(scanner.state.starts, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ly::GetImageBitCount(*pages[i]), 1);
        EXPECT_EQ(ly::GetImageWidth(*pages[i]), 827);  // 60 mm at 350 dpi
        EXPECT_EQ(ly::GetHandleResolution(pages[i]).x, 350);
        ly::FreeImageHandle(&pages[i]);
    }
    const auto counts = script.Records("Dialog");
    ASSERT_GE(counts.size(), 2u);
    EXPECT_EQ(counts[0].controls.at(1088), "1");
    EXPECT_EQ(counts[1].controls.at(1088), "2");
    EXPECT_TRUE(script.Records("CheckedMessageBox").empty());
    // OK keeps the settings.
    EXPECT_EQ(settings.owner.GetSettingInt(209), 350);
}

// 50 pixels between lines at 350 dpi: 160 dpi is advised; Reset scans again at 160, where the
// page (10 pixels between lines) is advised 360; after a second Reset the third scan gives no
// advice and the page is kept.
TEST(ScanDialog, ResolutionAdviceStopsAfterTwoResets) {
    ScanSettings settings(0);
    lytest::FakeScanner scanner;
    SmallFlatbed(scanner.state,
                 [](long row, long column, double dpi) { return Staves(row, column, dpi == 160 ? 10 : 50); });
    ly::ScriptedInteractions script;
    script.Queue("CheckedMessageBox", IDYES);
    script.Queue("CheckedMessageBox", IDYES);
    script.QueueDialog(ly::DialogAnswer(CScanDlg::kTemplate).Press(CScanDlg::kScanButton));
    CScanDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const auto boxes = script.Records("CheckedMessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Scanning");
    EXPECT_EQ(boxes[0].text.rfind("This music should be scanned at 160 dpi.\n", 0), 0u) << boxes[0].text;
    EXPECT_EQ(boxes[1].text.rfind("This music should be scanned at 360 dpi.\n", 0), 0u) << boxes[1].text;
    EXPECT_EQ(scanner.state.starts, 3);
    EXPECT_EQ(dialog.m_nResolution, 360);
    EXPECT_EQ(dialog.GetPagesHeld(), 1);
}

// Without a scanner: "Scanner not ready." with Retry and Cancel; Retry tries again, Cancel ends
// the dialog without pages.
TEST(ScanDialog, AScannerThatIsNotReadyOffersRetryAndCancel) {
    ScanSettings settings(0);
    lytest::FakeScanner scanner;
    scanner.state.devices.clear();
    ly::ScriptedInteractions script;
    script.QueueMessageBox(IDRETRY);
    script.QueueMessageBox(IDCANCEL);
    script.QueueDialog(ly::DialogAnswer(CScanDlg::kTemplate).Press(CScanDlg::kScanButton));
    CScanDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Scanner not ready.");
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_RETRYCANCEL));
    EXPECT_EQ(dialog.GetPagesHeld(), 0);
    EXPECT_EQ(TwainGetState(), 1);
}

// The document feeder: the page goes through a TIFF file of the dialog's own in the temporary
// folder, which is gone afterwards; the dialog ends with OK.
TEST(ScanDialog, TheFeederLoadsItsPageThroughAPrivateTiffFile) {
    ScanSettings settings(0);
    settings.owner.SetSettingInt(213, 1);
    lytest::FakeScanner scanner;
    SmallFlatbed(scanner.state, [](long row, long column, double) { return Staves(row, column, 23); });
    lytest::TempDir temp;
    lytest::ScopedEnv tmpdir("TMPDIR", temp.path().c_str());
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(CScanDlg::kTemplate).Press(CScanDlg::kScanButton));
    CScanDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ly::ImageHandle pages[CScanDlg::kMaxPages] = {};
    ASSERT_EQ(dialog.TakePages(pages), 1);
    EXPECT_EQ(ly::GetImageBitCount(*pages[0]), 1);
    EXPECT_EQ(ly::GetImageWidth(*pages[0]), 827);
    ly::FreeImageHandle(&pages[0]);
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

TEST(ScanDialog, FortyPagesAreRefusedAndDefaultSetsTheUsualChoices) {
    ScanSettings settings(0);
    lytest::FakeScanner scanner;
    ly::ScriptedInteractions script;
    std::string resolution, brightness;
    bool pagesEnabled = true;
    script.QueueDialog(ly::DialogAnswer(CScanDlg::kTemplate)
                           .SetText(CScanDlg::kPagesEdit, "40")
                           .Press(CScanDlg::kScanButton)
                           .Press(CScanDlg::kDefaultButton)
                           .Run([&](HWND h) {
                               char text[32] = {};
                               GetDlgItemText(h, CScanDlg::kResolutionText, text, sizeof text);
                               resolution = text;
                               GetDlgItemText(h, CScanDlg::kBrightnessText, text, sizeof text);
                               brightness = text;
                               pagesEnabled = IsWindowEnabled(GetDlgItem(h, CScanDlg::kPagesEdit));
                           })
                           .Press(IDCANCEL));
    CScanDlg dialog;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(scanner.state.starts, 0);
    EXPECT_EQ(resolution, "350 dpi");
    EXPECT_EQ(brightness, "-15 %");
    EXPECT_FALSE(pagesEnabled);
    EXPECT_EQ(dialog.m_bDeskew, 1);
    EXPECT_EQ(dialog.m_bMultiple, 1);
}

}  // namespace scan_dialog_test
