// The Tempo dialog, answered by a script as the user's typing, sliding and choosing.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/tempo_dialog.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/support/test_support.h"

namespace tempo_dialog_test {

// Control ids the scripts and probes use to reach the dialog's controls; they must match the
// template the dialog is created from.
constexpr int kEdit = 1152;
constexpr int kSlider = 1169;
constexpr int kBaseNote = 1136;
constexpr int kPreview = 1088;

std::string EditText(HWND dialog) {
    // The buffer holds 31 characters and the terminator, and starts zeroed, so an empty edit gives
    // an empty string; GetDlgItemText cuts longer text off and still terminates it.
    char text[32] = {};
    GetDlgItemText(dialog, kEdit, text, sizeof text);
    return text;
}
// The slider counts in tens of the tempo: position 12 stands for 120, and the range 30 to 200 is
// positions 3 to 20.
int SliderPos(HWND dialog) { return static_cast<int>(SendDlgItemMessage(dialog, kSlider, TBM_GETPOS, 0, 0)); }
// Gives the zero-based row of the base note list, or -1 (CB_ERR) when no row is chosen.
int ChosenRow(HWND dialog) {
    return static_cast<int>(SendDlgItemMessage(dialog, kBaseNote, CB_GETCURSEL, 0, 0));
}

// googletest builds the fixture anew for each test, so answers queued by one test do not reach the
// next.
struct TempoDialog : ::testing::Test {
    ly::ScriptedInteractions script;
};

// The edit shows the caller's number untouched, while the slider, the mark and the result are
// already held within 30 to 200. A given 240 reads "240" in the edit, but the slider stands at 20
// and both the mark and the value after OK are 200.
TEST_F(TempoDialog, TheCallersTempoIsShownAsGivenAndKeptWithinItsRange) {
    const struct {
        int given;
        const char* shown;
        int slider, kept;
    } table[] = {{240, "240", 20, 200}, {10, "10", 3, 30}, {120, "120", 12, 120}, {30, "30", 3, 30}};
    for (const auto& row : table) {
        CTempoDlg dialog;
        dialog.m_nTempo = row.given;
        std::string shown;
        int slider = 0, preview = 0;
        // The answer has to be queued before DoModal, which plays it. The lambda holds the locals
        // and the dialog by reference, so they must outlive that call.
        script.QueueDialog(ly::DialogAnswer(CTempoDlg::kTemplate)
                               .Run([&](HWND h) {
                                   shown = EditText(h);
                                   slider = SliderPos(h);
                                   // Read while the dialog is still open, so this shows that the
                                   // mark is limited before OK writes anything back.
                                   preview = dialog.GetMark().m_nTempo;
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.given;
        EXPECT_EQ(shown, row.shown) << row.given;
        EXPECT_EQ(slider, row.slider) << row.given;
        EXPECT_EQ(preview, row.kept) << row.given;
        EXPECT_EQ(dialog.m_nTempo, row.kept) << row.given;
        // The test sets no beat unit, so OK gives the plain quarter: unit 4 without dots.
        EXPECT_EQ(dialog.m_nBeatUnit, 4);
        EXPECT_EQ(dialog.m_nDots, 0);
    }
}

// Typing sets the slider to the rounded tenth of the limited tempo, with a half going up: 104
// gives 10, 105 gives 11. The typed 104 is still what OK keeps, since the slider's rounding does
// not flow back into the edit. Empty text counts as the minimum, 30, and 999 as the maximum, 200.
TEST_F(TempoDialog, TypingMovesTheSliderToTheNearestTenAndTheSliderWritesTens) {
    const struct {
        const char* typed;
        int slider, kept;
    } table[] = {{"104", 10, 104}, {"105", 11, 105}, {"", 3, 30}, {"999", 20, 200}};
    for (const auto& row : table) {
        CTempoDlg dialog;
        int slider = 0;
        script.QueueDialog(ly::DialogAnswer(CTempoDlg::kTemplate)
                               .SetText(kEdit, row.typed)
                               .Run([&](HWND h) { slider = SliderPos(h); })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.typed;
        EXPECT_EQ(slider, row.slider) << row.typed;
        EXPECT_EQ(dialog.m_nTempo, row.kept) << row.typed;
    }

    // The other direction: moving the slider rewrites the edit and the mark with ten times its
    // position, 7 giving 70.
    CTempoDlg dialog;
    std::string written;
    int preview = 0;
    script.QueueDialog(ly::DialogAnswer(CTempoDlg::kTemplate)
                           .SetPos(kSlider, 7)
                           .Run([&](HWND h) {
                               written = EditText(h);
                               preview = dialog.GetMark().m_nTempo;
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(written, "70");
    EXPECT_EQ(preview, 70);
    EXPECT_EQ(dialog.m_nTempo, 70);
}

// Each step of the unit halves the length: 2 is a whole note, 3 a half, 4 a quarter, 5 an eighth.
// The list has four rows: 0 eighth, 1 quarter, 2 dotted quarter, 3 half. A unit without a row
// selects row 1, and OK then returns 4 without dots in place of the caller's pair.
TEST_F(TempoDialog, TheCallersBeatUnitChoosesItsRowAndOneWithoutARowShowsAQuarter) {
    const struct {
        int unit, dots;
        int row;
        int outUnit, outDots;
    } table[] = {
        {5, 0, 0, 5, 0}, {4, 0, 1, 4, 0}, {4, 1, 2, 4, 1}, {3, 0, 3, 3, 0}, {2, 0, 1, 4, 0},  // a whole note
        {6, 0, 1, 4, 0},                                                                      // a sixteenth
        {3, 1, 1, 4, 0},                                                                      // a dotted half
    };
    for (const auto& row : table) {
        CTempoDlg dialog;
        dialog.m_nBeatUnit = row.unit;
        dialog.m_nDots = row.dots;
        dialog.m_nTempo = 90;
        // These starting values match no expected result, so a probe that did not run would fail
        // the test.
        int chosen = -1, unitMeanwhile = 0, dotsMeanwhile = -1;
        script.QueueDialog(ly::DialogAnswer(CTempoDlg::kTemplate)
                               .Run([&](HWND h) {
                                   chosen = ChosenRow(h);
                                   unitMeanwhile = dialog.m_nBeatUnit;
                                   dotsMeanwhile = dialog.m_nDots;
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.unit << " " << row.dots;
        EXPECT_EQ(chosen, row.row) << row.unit << " " << row.dots;
        // The dialog's fields still hold the caller's unit and dots while it is open, even when
        // the list shows a quarter; the chosen row reaches them on OK.
        EXPECT_EQ(unitMeanwhile, row.unit) << row.unit << " " << row.dots;
        EXPECT_EQ(dotsMeanwhile, row.dots) << row.unit << " " << row.dots;
        EXPECT_EQ(dialog.m_nBeatUnit, row.outUnit) << row.unit << " " << row.dots;
        EXPECT_EQ(dialog.m_nDots, row.outDots) << row.unit << " " << row.dots;
        // Falling back to the quarter does not convert the tempo: 90 stays 90, unlike a choice
        // made in the list.
        EXPECT_EQ(dialog.m_nTempo, 90) << row.unit << " " << row.dots;
    }
}

TEST_F(TempoDialog, AnotherBaseNoteKeepsTheSpeedWithinTheRange) {
    // From a quarter at 120: 120 x 0x4000 / the new unit's length.
    const struct {
        // Worked from 120 x 0x4000: the eighth (0x2000) gives 240, limited to 200; the dotted
        // quarter (0x6000) gives 80; the half (0x8000) gives 60.
        int row;
        const char* shown;
        int unit, dots, tempo;
    } table[] = {{0, "200", 5, 0, 200}, {2, "80", 4, 1, 80}, {3, "60", 3, 0, 60}};
    for (const auto& row : table) {
        CTempoDlg dialog;
        std::string shown;
        script.QueueDialog(ly::DialogAnswer(CTempoDlg::kTemplate)
                               .Select(kBaseNote, row.row)
                               .Run([&](HWND h) { shown = EditText(h); })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.row;
        EXPECT_EQ(shown, row.shown) << row.row;
        EXPECT_EQ(dialog.m_nBeatUnit, row.unit) << row.row;
        EXPECT_EQ(dialog.m_nDots, row.dots) << row.row;
        EXPECT_EQ(dialog.m_nTempo, row.tempo) << row.row;
    }
}

// Each conversion starts from the limited number now in the edit, not from the tempo the dialog
// opened with. 120 becomes 240 for the eighth and is cut to 200; going back halves that to 100, so
// the first 120 is not recovered.
TEST_F(TempoDialog, BackToAQuarterFromTheClampedEighthGivesAHundred) {
    CTempoDlg dialog;
    std::string eighth, quarter;
    script.QueueDialog(ly::DialogAnswer(CTempoDlg::kTemplate)
                           .Select(kBaseNote, 0)
                           .Run([&](HWND h) { eighth = EditText(h); })
                           .Select(kBaseNote, 1)
                           .Run([&](HWND h) { quarter = EditText(h); })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(eighth, "200");
    EXPECT_EQ(quarter, "100");
    EXPECT_EQ(dialog.m_nBeatUnit, 4);
    EXPECT_EQ(dialog.m_nTempo, 100);
}

TEST_F(TempoDialog, CancelLeavesTheCallersValuesAndTheVisibilityBoxStaysHidden) {
    CTempoDlg dialog;
    // A dotted whole note has no row, so the list falls back to a quarter; finding 2 and 1 again
    // after Cancel shows that this fallback was not written back.
    dialog.m_nBeatUnit = 2;
    dialog.m_nDots = 1;
    dialog.m_nTempo = 240;
    bool boxShown = true;
    script.QueueDialog(ly::DialogAnswer(CTempoDlg::kTemplate)
                           .Run([&](HWND h) { boxShown = IsWindowVisible(GetDlgItem(h, 1040)) != FALSE; })
                           .SetText(kEdit, "77")
                           .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(dialog.m_nBeatUnit, 2);
    EXPECT_EQ(dialog.m_nDots, 1);
}

// The preview paints the note glyph and " = 120" on the window colour, also when it is repainted
// without erasing; a picture is written.
TEST_F(TempoDialog, ThePreviewShowsTheMarkScreenshot) {
    CTempoDlg dialog;
    int dark = 0, inked = 0, plain = 0;
    script.QueueDialog(
        ly::DialogAnswer(CTempoDlg::kTemplate)
            .Run([&](HWND h) {
                // The picture paints the window and its controls.
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "tempo_dialog.png").string()));
                HWND preview = GetDlgItem(h, kPreview);
                // ASSERT_NE leaves the lambda alone, not the test. The counts then stay 0 and the
                // checks after DoModal fail too.
                ASSERT_NE(preview, nullptr);
                // UpdateWindow paints at once, so the pixels read below come from the repaint over
                // the old content, not from the first painting.
                CRect area;
                ::GetClientRect(preview, &area);
                ::InvalidateRect(preview, nullptr, FALSE);
                ::UpdateWindow(preview);
                CClientDC dc(CWnd::FromHandle(preview));
                const COLORREF window = GetSysColor(COLOR_WINDOW);
                // A margin of two pixels on each side keeps the control's edge out of the counts.
                for (int y = 2; y < area.bottom - 2; ++y)
                    for (int x = 2; x < area.right - 2; ++x) {
                        const COLORREF c = dc.GetPixel(x, y);
                        if (c != window) ++inked;
                        if (c == window) ++plain;
                        // Counts nearly black pixels, all three channels under 96, so the lighter
                        // pixels at smoothed glyph edges count as inked but not as dark.
                        if (GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96) ++dark;
                    }
            })
            .Press(IDCANCEL));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_GT(dark, 50);
    EXPECT_GT(inked, dark / 2);
    // Background must outnumber ink, which fails if a repaint fills the control or leaves it in
    // another colour.
    EXPECT_GT(plain, inked);
}

}  // namespace tempo_dialog_test
