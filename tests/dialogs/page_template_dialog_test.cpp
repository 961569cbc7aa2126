// The page template settings, answered by a script as the user's choosing, typing, spinning and
// dragging.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dialogs/page_template_dialog.h"
#include "platform/controls.h"
#include "platform/cstring.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/dialogs/page_settings_fixture.h"
#include "tests/support/test_support.h"

namespace page_template_dialog_test {

// Runs the page template dialog modally against queued scripts and checks both what its controls
// show and the PageTemplate it leaves behind. A test builds a PageSettings that picks the unit,
// puts Letter() into the dialog's pageTemplate, and queues a DialogAnswer before calling DoModal.
// The steps of the answer run in order while the dialog is open; the lambdas among them copy
// control text and state into locals, which the test compares once DoModal has returned. Stored
// lengths are whole page units, 9144 to the inch and 3600 to the centimetre.
constexpr int kPaperList = 1137;
constexpr int kOrientationList = 1138;
constexpr int kWidthEdit = 1152, kHeightEdit = 1153, kLeftEdit = 1154, kTopEdit = 1156;
constexpr int kWidthSpin = 1168, kHeightSpin = 1169, kTopSpin = 1172;
constexpr int kNameEdit = 1185;
constexpr int kPreview = 1091;

// Text of 128 characters or more is cut to 127 plus the terminator. The buffer starts zeroed, so a
// control without text gives an empty string.
std::string Text(HWND dialog, int id) {
    char text[128] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Reads the full 32-bit position; the final 0 means no error flag is asked for. The length spins
// count tenths of the displayed unit, so 2.5 cm reads as 25.
int SpinPos(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessage(dialog, id, UDM_GETPOS32, 0, 0));
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// The common starting template: portrait Letter with one-inch margins. SetDefaults runs first so
// that the paper, margins and name given after it are the ones that stand.
PageTemplate Letter() {
    PageTemplate t;
    t.SetDefaults();
    t.SetPaper(ly::kPaperLetter, ly::kPortrait);
    t.topMargin = t.bottomMargin = t.leftMargin = t.rightMargin = 9144;
    t.name = "Mine";
    return t;
}

// GoogleTest builds a new fixture for each test, so no queued answer carries over from one test to
// the next.
struct PageTemplateDialog : ::testing::Test {
    ly::ScriptedInteractions script;
};

TEST_F(PageTemplateDialog, AFourInCentimetresAndItsLandscapeSwap) {
    // The argument 1 goes with centimetres and 0 with inches. The object stays in scope until
    // after DoModal, so the setting holds while the dialog formats its lengths.
    lytest::PageSettings settings(1);
    CPageTemplateSettings dialog;
    dialog.pageTemplate = Letter();
    std::string portrait[2], landscape[2], unit;
    // The lambdas hold references to the locals above, which therefore have to outlive DoModal.
    // Reading between the two selections catches the portrait sizes before the orientation change
    // swaps them.
    script.QueueDialog(ly::DialogAnswer(CPageTemplateSettings::kTemplate)
                           .Select(kPaperList, 1)
                           .Run([&](HWND h) {
                               portrait[0] = Text(h, kWidthEdit);
                               portrait[1] = Text(h, kHeightEdit);
                               unit = Text(h, 1088);
                           })
                           .Select(kOrientationList, 1)
                           .Run([&](HWND h) {
                               landscape[0] = Text(h, kWidthEdit);
                               landscape[1] = Text(h, kHeightEdit);
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(portrait[0], "21.0");
    EXPECT_EQ(portrait[1], "29.7");
    EXPECT_EQ(landscape[0], "29.7");
    EXPECT_EQ(landscape[1], "21.0");
    EXPECT_EQ(unit, "cm");
    EXPECT_EQ(dialog.pageTemplate.paperType, ly::kPaperA4);
    EXPECT_EQ(dialog.pageTemplate.orientation, ly::kLandscape);
    // A millimetre is 360 units, so 297 mm is 106920 and 210 mm is 75600. The stored sizes are
    // exact, not read back from text rounded to one decimal.
    EXPECT_EQ(dialog.pageTemplate.paperWidth, 106920);
    EXPECT_EQ(dialog.pageTemplate.paperHeight, 75600);
}

TEST_F(PageTemplateDialog, WidthAndHeightAreEditableOnlyForCustom) {
    lytest::PageSettings settings(0);
    // Kind 3 is the custom paper, both as a stored paperType and as a row of the paper list.
    for (int kind = 0; kind <= 3; ++kind) {
        CPageTemplateSettings dialog;
        dialog.pageTemplate = Letter();
        // Set directly instead of through SetPaper, so the width and height stay those of Letter
        // whatever the kind.
        dialog.pageTemplate.paperType = std::uint8_t(kind);
        bool opened[4] = {}, chosen[4] = {};
        // Makes every pass cross the custom boundary: kinds 0 to 2 switch to 3, which has to
        // enable the four controls, and kind 3 switches to 0, which has to disable them.
        const int other = kind == 3 ? 0 : 3;
        script.QueueDialog(ly::DialogAnswer(CPageTemplateSettings::kTemplate)
                               .Run([&](HWND h) {
                                   int i = 0;
                                   for (int id : {kWidthEdit, kHeightEdit, kWidthSpin, kHeightSpin})
                                       opened[i++] = Enabled(h, id);
                               })
                               .Select(kPaperList, other)
                               .Run([&](HWND h) {
                                   int i = 0;
                                   for (int id : {kWidthEdit, kHeightEdit, kWidthSpin, kHeightSpin})
                                       chosen[i++] = Enabled(h, id);
                               })
                               .Press(IDCANCEL));
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(opened[i], kind == 3) << kind << " " << i;
            EXPECT_EQ(chosen[i], other == 3) << kind << " " << i;
        }
    }
}

// Types a top margin, reads the result, then spins it one step up. For 2.5 cm the typed text
// stores 2.5 x 3600 = 9000 at spin position 25; the step gives position 26, text 2.6 and 9360
// units.
TEST_F(PageTemplateDialog, TypedAndSpunLengthsInTheUsersUnit) {
    const struct {
        int units;
        const char* typed;
        std::int32_t stored;
        int spin;
        const char* spunText;
        std::int32_t spun;
    } table[] = {
        {0, "1", 9144, 10, "1.1", 10058},   // inches: 1.1 x 9144 = 10058.4
        {1, "2.5", 9000, 25, "2.6", 9360},  // centimetres
        {0, "0", 0, 0, "0.1", 914},
    };
    for (const auto& row : table) {
        lytest::PageSettings settings(row.units);
        CPageTemplateSettings dialog;
        dialog.pageTemplate = Letter();
        // No row expects -1, so a lambda that did not run fails the checks, even in the row whose
        // typed length is 0.
        std::int32_t stored = -1;
        int spin = -1, spunPos = -1;
        std::string spunText, unit;
        script.QueueDialog(ly::DialogAnswer(CPageTemplateSettings::kTemplate)
                               .SetText(kTopEdit, row.typed)
                               .Run([&](HWND h) {
                                   // Read while the dialog is still open, so the typed length has
                                   // to reach the template at once and not just on OK.
                                   stored = dialog.pageTemplate.topMargin;
                                   spin = SpinPos(h, kTopSpin);
                                   unit = Text(h, 1093);
                               })
                               .Spin(kTopSpin, 1)
                               .Run([&](HWND h) {
                                   spunText = Text(h, kTopEdit);
                                   spunPos = SpinPos(h, kTopSpin);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.typed;
        EXPECT_EQ(stored, row.stored) << row.typed;
        EXPECT_EQ(spin, row.spin) << row.typed;
        EXPECT_EQ(unit, row.units ? "cm" : "inches");
        EXPECT_EQ(spunText, row.spunText) << row.typed;
        EXPECT_EQ(spunPos, row.spin + 1) << row.typed;
        // The stored length follows the new tenth, with the fraction dropped: 0.1 inch is 914.4
        // and is stored as 914.
        EXPECT_EQ(dialog.pageTemplate.topMargin, row.spun) << row.typed;
    }
}

TEST_F(PageTemplateDialog, ASpinStepOutsideItsRangeIsIgnored) {
    lytest::PageSettings settings(0);
    CPageTemplateSettings dialog;
    dialog.pageTemplate = Letter();
    // That is spin position 160. One more step would make 161, or 16.1 inches, so both the text
    // and the stored 146304 units have to stay as they are.
    dialog.pageTemplate.topMargin = 16 * 9144;  // 16.0 in, the top of the margins' range
    std::string text;
    script.QueueDialog(ly::DialogAnswer(CPageTemplateSettings::kTemplate)
                           .Spin(kTopSpin, 1)
                           .Run([&](HWND h) { text = Text(h, kTopEdit); })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(text, "16.0");
    EXPECT_EQ(dialog.pageTemplate.topMargin, 16 * 9144);
}

// Hovers over the left margin line, presses, moves 10 pixels right and releases. The scale is in
// pixels per page unit, so the margin has to grow by 10 / scale units: at a scale of 0.01 that
// would be 1000 units.
TEST_F(PageTemplateDialog, DraggingTheLeftMarginLineMovesItByPixelsOverScale) {
    lytest::PageSettings settings(0);
    CPageTemplateSettings dialog;
    dialog.pageTemplate = Letter();
    double scale = 0, expected = 0;
    int hovered = -1, afterUp = -1;
    std::string shown;
    script.QueueDialog(ly::DialogAnswer(CPageTemplateSettings::kTemplate)
                           .Run([&](HWND h) {
                               const CPagePreviewWnd& preview = dialog.GetPreview();
                               scale = preview.GetScale();
                               // The page rectangle is in the preview's own client pixels, so the
                               // line lies at the page's left edge plus the scaled one-inch
                               // margin.
                               double l, t, r, b;
                               preview.GetPageRect(l, t, r, b);
                               // The left margin line, halfway down the page, in the dialog's client area.
                               POINT at{static_cast<LONG>(std::lround(l + scale * 9144)),
                                        static_cast<LONG>(std::lround((t + b) / 2))};
                               ::MapWindowPoints(GetDlgItem(h, kPreview), h, &at, 1);
                               ::SendMessage(h, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
                               // Taken before the button goes down: a plain move over the line is
                               // enough to set the drag mode.
                               hovered = dialog.GetDragMode();
                               ::SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
                               ::SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 10, at.y));
                               ::SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 10, at.y));
                               afterUp = dialog.GetDragMode();
                               // Mapped back to the preview to get the whole pixel that was really
                               // sent. Rounding may have put it up to half a pixel off the line,
                               // and the expected margin has to start from that pixel.
                               POINT inPreview = at;
                               ::MapWindowPoints(h, GetDlgItem(h, kPreview), &inPreview, 1);
                               expected = (inPreview.x - l) / scale + 10 / scale;
                               shown = Text(h, kLeftEdit);
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_GT(scale, 0);
    EXPECT_EQ(hovered, CPageTemplateSettings::kDragLeft);
    EXPECT_EQ(afterUp, CPageTemplateSettings::kDragLeft);  // released inside the preview
    // The pointer's place in page units, whole units; one pixel of rounding at most.
    EXPECT_NEAR(dialog.pageTemplate.leftMargin, 9144 + 10 / scale, 1 / scale + 1);
    // Much tighter than the tenth of an inch, about 914 units, that the edit box can show. OK
    // therefore has to keep the dragged value and not replace it with one parsed from the rounded
    // text.
    EXPECT_NEAR(dialog.pageTemplate.leftMargin, expected, 1);
    // The neighbouring margins must not move, although the pointer passed over the page at half
    // its height.
    EXPECT_EQ(dialog.pageTemplate.rightMargin, 9144);
    EXPECT_EQ(dialog.pageTemplate.topMargin, 9144);
    CString text;
    // The edit box was read before OK and the unit is inches, so dividing by 9144 and keeping one
    // decimal has to give the same text.
    text.Format("%.1f", dialog.pageTemplate.leftMargin / 9144.0);
    EXPECT_EQ(shown, text.str());
}

TEST_F(PageTemplateDialog, OkTakesTheTypedNameAndTheScreenshot) {
    lytest::PageSettings settings(1);
    CPageTemplateSettings dialog;
    dialog.pageTemplate = Letter();
    dialog.pageTemplate.SetPaper(ly::kPaperA4, ly::kPortrait);
    // Exactly 5 cm. The script never touches this margin, so it has to come through OK unchanged.
    dialog.pageTemplate.leftMargin = 18000;
    std::string name;
    script.QueueDialog(ly::DialogAnswer(CPageTemplateSettings::kTemplate)
                           .Run([&](HWND h) { name = Text(h, kNameEdit); })
                           .SetText(kNameEdit, "Wide left margin")
                           .Run([](HWND h) {
                               // The picture is taken inside the script because the window exists
                               // just while DoModal runs. It follows the typing, so it shows the
                               // new name.
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "page_template_settings.png").string()));
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(name, "Mine");
    EXPECT_EQ(dialog.pageTemplate.name, "Wide left margin");
    EXPECT_EQ(dialog.pageTemplate.leftMargin, 18000);
}

}  // namespace page_template_dialog_test
