// The image dialogs: Image Info's file parts and its size and resolution in pixels, inches and
// millimetres; Image Resolution Correction; Rotate; Thresholding and the level question of the
// raster library. Each dialog leaves a picture in the test output.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "dialogs/image_info_dialog.h"
#include "dialogs/image_resolution_dialog.h"
#include "dialogs/rotate_dialog.h"
#include "dialogs/threshold_dialog.h"
#include "images/image_files.h"
#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "tests/support/test_support.h"

namespace image_dialogs_test {

// The ids of the three unit buttons. They follow the order of the stored unit setting, 0, 1 and 2,
// and also serve as the outer keys of the shown map below.
constexpr int kPixel = 1056;
constexpr int kInch = 1057;
constexpr int kMillimetre = 1058;

// A failed save is an EXPECT, so it marks the test failed but lets the script go on to close the
// dialog.
void Picture(HWND dialog, const std::string& name) {
    EXPECT_TRUE(ly::SaveWindowPicture(dialog, (lytest::OutputDir() / name).string()));
}

// The unit setting, installed while it lives.
struct UnitSetting {
    // Declared before installed because members are destroyed in reverse order: the service
    // registration must go before the owner it points to.
    IPropertiesOwner owner;
    // Optional so that it can start empty and be filled once the owner has its setting.
    std::optional<ly::ScopedService<ly::ProgramSettingsService>> installed;
    explicit UnitSetting(int unit) {
        owner.NewSettingSet();
        owner.AddIntItem(CImageInfoDlg::kUnitSetting, false, unit);
        // Installed last, so that a dialog opened from now on finds the unit item already there.
        installed.emplace(&owner);
    }
};

// A 2550 x 3300 bilevel page at STORED pixels per metre with a staff near its top.
ly::RasterImage* Page(LONG stored) {
    // The height comes first here: 3300 rows of 2550 columns.
    ly::RasterImage* page = ly::NewBilevelImage(3300, 2550);
    // Five lines with their tops at 400, 424, 448, 472 and 496, each 3 pixels thick. They start at
    // 200 and are 2150 wide, which leaves 200 pixels free on the right as well.
    for (int line = 0; line < 5; ++line) ly::FillBilevelRect(page, 200, 400 + 24 * line, 2150, 3, 1);
    ly::SetImageXPelsPerMeter(page, stored);
    ly::SetImageYPelsPerMeter(page, stored);
    // The caller owns the page and must release it with ly::FreeImage after the dialog is done
    // with it.
    return page;
}

// The type is what follows the last dot, in capitals, so page.one.tif keeps page.one as its title.
// A dot that begins the name starts no type, as .hidden shows. Both kinds of slash end a folder,
// but one at the very start does not: /page.bmp has no folder and keeps the slash in its title.
TEST(ImageInfo, TheFileNameSplitsIntoFolderTitleAndType) {
    const struct {
        const char* path;
        const char* folder;
        const char* title;
        const char* type;
    } cases[] = {
        {"C:\\scans\\page.one.tif", "C:\\scans", "page.one", "TIF"},
        {"/home/me/Scans/etude.Tiff", "/home/me/Scans", "etude", "TIFF"},
        {"page", "", "page", ""},
        {"/page.bmp", "", "/page", "BMP"},
        {"/scans/.hidden", "/scans", ".hidden", ""},
    };
    for (const auto& c : cases) {
        CImageInfoDlg dialog;
        // SetFile fills the fields directly, so they can be checked without opening a window.
        dialog.SetFile(c.path, 3);
        EXPECT_EQ(dialog.m_strFolder.str(), c.folder) << c.path;
        EXPECT_EQ(dialog.m_strTitle.str(), c.title) << c.path;
        EXPECT_EQ(dialog.m_strType.str(), c.type) << c.path;
        EXPECT_EQ(dialog.m_nPage, 3);
    }
}

// A 300-dpi page of 2550 x 3300 pixels: 8.5 x 11.0 inches, 216 x 279 mm at 12 dpmm, whether its
// header holds true pixels per metre (11811) or the raster library's 300 x 39.
TEST(ImageInfo, SizeAndResolutionInEachUnitScreenshot) {
    // 11811 x 0.0254 gives 300 dpi, and 11700 / 39 gives 300 too. Plain conversion of 11700 by
    // 0.0254 would give about 297 dpi and a width of 8.6 inches, so the second pass fails if the
    // dialog does not recognise the library's own factor.
    for (const LONG stored : {11811L, 11700L}) {
        // Made anew in each pass, because OK in the first pass leaves the unit at 2 and the first
        // reading below expects the dialog to open on pixels.
        UnitSetting setting(0);
        ly::RasterImage* page = Page(stored);
        // Texts by unit button id, then by control id.
        std::map<int, std::map<int, std::string>> shown;
        ly::ScriptedInteractions script;
        auto read = [&](int unit) {
            // The unit is captured by value: the step runs inside DoModal, long after the call to
            // read has returned and its parameter is gone. The map outlives the dialog and can be
            // held by reference.
            return [&, unit](HWND h) {
                // Nine controls: the bit count, then width, height and the two resolutions, each
                // followed by its unit text.
                for (int id = 1093; id <= 1101; ++id) {
                    char text[64] = {};
                    GetDlgItemText(h, id, text, sizeof text);
                    shown[unit][id] = text;
                }
            };
        };
        // The script must be queued before DoModal, which does not return until the dialog is
        // answered. The first reading comes before a button is checked, so it tests the unit the
        // dialog opened with.
        script.QueueDialog(ly::DialogAnswer(CImageInfoDlg::kTemplate)
                               .Run(read(kPixel))
                               .Check(kInch)
                               .Run(read(kInch))
                               .Check(kMillimetre)
                               .Run(read(kMillimetre))
                               .Run([&](HWND h) {
                                   // One picture is enough. It is taken after the last Check, so
                                   // it shows millimetres.
                                   if (stored == 11811) Picture(h, "image_info_dialog.png");
                               })
                               .Press(IDOK));
        CImageInfoDlg dialog;
        dialog.SetImage(page);
        dialog.SetFile("/scans/Etude.tif", 1);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        // In pixels the resolution is still given in dots per inch.
        const std::map<int, std::string> pixels = {{1093, "1"},    {1094, "2550"},   {1095, "pixels"},
                                                   {1096, "3300"}, {1097, "pixels"}, {1098, "300"},
                                                   {1099, "dpi"},  {1100, "300"},    {1101, "dpi"}};
        // 2550 / 300 = 8.5 and 3300 / 300 = 11.0; inches keep one decimal even when it is zero.
        const std::map<int, std::string> inches = {{1093, "1"},    {1094, "8.5"},    {1095, "inches"},
                                                   {1096, "11.0"}, {1097, "inches"}, {1098, "300"},
                                                   {1099, "dpi"},  {1100, "300"},    {1101, "dpi"}};
        // 8.5 x 25.4 = 215.9 becomes 216, 11 x 25.4 = 279.4 becomes 279, and 300 / 25.4 = 11.8
        // becomes 12. The size must not be worked out from the rounded 12, which would give 2550 /
        // 12 = 212.5.
        const std::map<int, std::string> millimetres = {{1093, "1"},    {1094, "216"}, {1095, "mm"},
                                                        {1096, "279"},  {1097, "mm"},  {1098, "12"},
                                                        {1099, "dpmm"}, {1100, "12"},  {1101, "dpmm"}};
        EXPECT_EQ(shown[kPixel], pixels) << stored;
        EXPECT_EQ(shown[kInch], inches) << stored;
        EXPECT_EQ(shown[kMillimetre], millimetres) << stored;
        // OK keeps the unit for next time.
        EXPECT_EQ(setting.owner.GetSettingInt(CImageInfoDlg::kUnitSetting), 2);
        ly::FreeImage(page);
    }
}

// The unit kept opens checked; a page without a resolution shows no size in inches or millimetres.
TEST(ImageInfo, TheKeptUnitOpensAndAZeroResolutionShowsNoSize) {
    // Unit 1 is inches, so the dialog should open with kInch checked.
    UnitSetting setting(1);
    // Zero pixels per metre: a size in inches or millimetres would need a division by zero.
    ly::RasterImage* page = Page(0);
    ly::ScriptedInteractions script;
    std::string width, checked;
    script.QueueDialog(ly::DialogAnswer(CImageInfoDlg::kTemplate)
                           .Run([&](HWND h) {
                               char text[64] = {};
                               GetDlgItemText(h, 1094, text, sizeof text);
                               width = text;
                               checked = IsDlgButtonChecked(h, kInch) ? "inch" : "other";
                           })
                           .Check(kMillimetre)
                           .Run([&](HWND h) {
                               char text[64] = {};
                               GetDlgItemText(h, 1094, text, sizeof text);
                               // The second reading is appended after a slash, so one string holds
                               // the width in both units.
                               width += "/" + std::string(text);
                           })
                           .Press(IDCANCEL));
    CImageInfoDlg dialog;
    dialog.SetImage(page);
    dialog.SetBitsPerPixel(8);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(checked, "inch");
    // Inches show the zero with one decimal and millimetres without, as they do for real sizes.
    EXPECT_EQ(width, "0.0/0");
    // Cancel keeps the unit as it was.
    EXPECT_EQ(setting.owner.GetSettingInt(CImageInfoDlg::kUnitSetting), 1);
    ly::FreeImage(page);
}

// From an image file: the page's own bit count and its file parts; a grey page is previewed black
// and white. An empty path or a page the file does not hold shows nothing.
TEST(ImageInfo, ShowImageInfoShowsAPageOfAFile) {
    UnitSetting setting(0);
    lytest::TempDir dir;
    ly::RasterImage* grey = ly::NewEmptyImage();
    // 330 rows by 255 columns; a return of 0 means the image was allocated.
    ASSERT_EQ(ly::AllocImage(grey, 330, 255, ly::kImageGrey), 0);
    // Bands ten rows high, dark 40 in rows 0 to 9, light 230 in rows 10 to 19 and so on, so the
    // page has tones on both sides of a middle grey.
    for (int r = 0; r < 330; ++r)
        for (int c = 0; c < 255; ++c)
            ly::GetImageRow(grey, r)[c] = static_cast<std::uint8_t>((r / 10) % 2 ? 230 : 40);
    ly::SetImageXDpi(grey, 100);
    ly::SetImageYDpi(grey, 100);
    // The same image twice makes a two-page file, so that a page other than the first can be asked
    // for.
    const ly::RasterImage* pages[] = {grey, grey};
    const std::string file = (dir / "grey.tif").string();
    ASSERT_EQ(ly::SaveImages(file, pages, 2, ly::kFormatTiffNone), 0);
    // The image can go now, since the rest of the test works from the saved file.
    ly::FreeImage(grey);

    ly::ScriptedInteractions script;
    // One answer for three calls: the two calls after the first are expected to open no dialog.
    script.QueueDialog(ly::DialogAnswer(CImageInfoDlg::kTemplate).Press(IDOK));
    // The page index counts from 0, so 1 is the last page of this file and 2 is past its end. The
    // dialog shows the index plus one, hence the "2" in control 1089.
    ShowImageInfo(file, 1);
    ShowImageInfo(file, 2);
    ShowImageInfo("", 0);
    // ShowImageInfo keeps its dialog to itself, so the controls are read from what the script
    // recorded.
    const auto shown = script.Records("Dialog");
    // Stops the test here when no dialog was recorded, since shown[0] would not exist.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].controls.at(1088), "grey");
    EXPECT_EQ(shown[0].controls.at(1089), "2");
    EXPECT_EQ(shown[0].controls.at(1090), "TIF");
    EXPECT_EQ(shown[0].controls.at(1091), dir.path().string());
    // The count of the grey page itself, not the 1 of its black and white preview.
    EXPECT_EQ(shown[0].controls.at(1093), "8");
    EXPECT_EQ(shown[0].controls.at(1098), "100");
}

TEST(ImageResolution, TheVerticalResolutionFollowsTheHorizontalOneScreenshot) {
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(CDlgImgRes::kTemplate)
                           .Run([](HWND h) { Picture(h, "image_resolution_dialog.png"); })
                           .SetText(1152, "300")
                           .Press(IDOK));
    CDlgImgRes dialog;
    dialog.m_strFile = "/scans/Etude.tif";
    dialog.m_nPage = 2;
    // Two different starting values, neither of them 300, so the 300 expected in both can come
    // only from the text typed into the horizontal field.
    dialog.m_nXResolution = 72;
    dialog.m_nYResolution = 96;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_nXResolution, 300);
    EXPECT_EQ(dialog.m_nYResolution, 300);
    // The vertical field can still be changed on its own.
    script.QueueDialog(ly::DialogAnswer(CDlgImgRes::kTemplate).SetText(1153, "150").Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The dialog object keeps its values between runs: the horizontal 300 is left from the first
    // run, and typing in the vertical field does not change it.
    EXPECT_EQ(dialog.m_nXResolution, 300);
    EXPECT_EQ(dialog.m_nYResolution, 150);
}

TEST(RotateDialog, OpensOnFortyFiveDegreesExpandedAndReturnsTheChoiceScreenshot) {
    ly::ScriptedInteractions script;
    std::string angle;
    // Starts false so that the check below fails if the script step never runs.
    bool expand = false;
    script.QueueDialog(ly::DialogAnswer(CRotateDlg::kTemplate)
                           .Run([&](HWND h) {
                               char text[32] = {};
                               GetDlgItemText(h, 1152, text, sizeof text);
                               angle = text;
                               // Read before the script checks 1056, so this is the mode the
                               // dialog opened with.
                               expand = IsDlgButtonChecked(h, 1057) != 0;
                               Picture(h, "rotate_dialog.png");
                           })
                           .SetText(1152, "-1.5")
                           .Check(1056)
                           .Press(IDOK));
    CRotateDlg dialog;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(angle, "45");
    EXPECT_TRUE(expand);
    // The angle may be negative and have a fraction; -1.5 has an exact binary form, so nothing is
    // lost to rounding.
    EXPECT_DOUBLE_EQ(dialog.m_dAngle, -1.5);
    EXPECT_EQ(dialog.m_nMode, CRotateDlg::kClip);
}

// The level question: OK answers the trackbar's level; Cancel and Preview the level proposed.
// After Preview the same dialog opens where it was.
TEST(ThresholdDialog, AnswersTheChosenLevelOnlyOnOkScreenshot) {
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(CThresholdDlg::kTemplate)
                           .Run([](HWND h) { Picture(h, "threshold_dialog.png"); })
                           .SetPos(1156, 180)
                           .Press(IDOK));
    // The argument is the level proposed, 140; the script moves the trackbar to 180 before OK.
    EXPECT_EQ(AskThresholdLevel(140), 180);
    // The trackbar is moved before Cancel on purpose: an answer of 30 would show that the
    // abandoned position had leaked out.
    script.QueueDialog(ly::DialogAnswer(CThresholdDlg::kTemplate).SetPos(1156, 30).Press(IDCANCEL));
    EXPECT_EQ(AskThresholdLevel(140), 140);
    script.QueueDialog(
        ly::DialogAnswer(CThresholdDlg::kTemplate).SetPos(1156, 30).Press(CThresholdDlg::kPreview));
    EXPECT_EQ(AskThresholdLevel(140), 140);

    // One object is used for both runs, because the window position is carried from one DoModal to
    // the next by the dialog itself.
    CThresholdDlg dialog;
    dialog.m_nLevel = 90;
    RECT first{}, again{};
    // -1 and true are values the checks reject, so they fail if a script step is skipped.
    int shownLevel = -1;
    bool textShown = true;
    script.QueueDialog(ly::DialogAnswer(CThresholdDlg::kTemplate)
                           .Run([&](HWND h) {
                               MoveWindow(h, 40, 50, 400, 200, TRUE);
                               // The real rectangle is read back instead of assuming 40, 50, so
                               // the comparison holds wherever the desktop puts the window.
                               GetWindowRect(h, &first);
                               shownLevel = static_cast<int>(SendDlgItemMessage(h, 1156, TBM_GETPOS, 0, 0));
                           })
                           .Press(CThresholdDlg::kPreview));
    EXPECT_EQ(dialog.DoModal(), CThresholdDlg::kPreview);
    EXPECT_EQ(shownLevel, 90);
    // Called between the runs, so the text in control 2033 is gone when the dialog opens again.
    dialog.HideMessage();
    script.QueueDialog(ly::DialogAnswer(CThresholdDlg::kTemplate)
                           .Run([&](HWND h) {
                               GetWindowRect(h, &again);
                               textShown = IsWindowVisible(GetDlgItem(h, 2033));
                           })
                           .Press(IDCANCEL));
    dialog.DoModal();
    // Only the corner is compared, not the size given by MoveWindow.
    EXPECT_EQ(again.left, first.left);
    EXPECT_EQ(again.top, first.top);
    EXPECT_FALSE(textShown);
}

}  // namespace image_dialogs_test
