// The Format Score, Header, Add empty pages and Unify Score dialogs, answered by a script as the
// user's clicks and typing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialogs/score_format_dialogs.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/support/test_support.h"

namespace score_format_dialogs_test {

// Drives four modal dialogs with scripted clicks and typing, and checks what they show while open
// and what their members hold afterwards. A test presets members, queues an answer on the
// fixture's script and then calls DoModal, which plays the steps in order. Run callbacks copy
// control states into locals through the small helpers here, because the controls can be read just
// while the dialog is up; the comparisons with those locals follow DoModal. Answers have to be
// queued before the call that needs them.
std::string Text(HWND dialog, int id) {
    char text[128] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}
// Comparing with FALSE turns the Win32 BOOL, where a nonzero value means true, into a real bool,
// so two results can be compared with == as EnabledSections does.
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
// An expectation rather than an assertion: a picture that cannot be written fails the test, but
// the remaining steps of the script still run and DoModal still returns.
void SavePicture(HWND dialog, const char* name) {
    EXPECT_TRUE(ly::SaveWindowPicture(dialog, (lytest::OutputDir() / name).string()));
}

// GoogleTest builds a new fixture for each TEST_F, so a test starts with its own script. Within
// one test the script is shared by the rows of a table, and its records add up from row to row.
struct ScoreFormatDialogs : ::testing::Test {
    ly::ScriptedInteractions script;
};

// ---------------------------------------------------------------- Format Score

constexpr int kMeasuresEdit = 1185, kMeasuresSpin = 1168;
// Control ids belong to one dialog template. 1158 and 1182 return below as the Unify Score boxes,
// and 1162 as the measures edit of Add empty pages, so an id makes sense only together with the
// handle of its own dialog.
constexpr int kSetMeasures = 1158, kPunctuation = 1182, kIndents = 2008, kSpacing = 2009;
constexpr int kIndentEdit = 1162, kOverEdit = 1163, kBelowEdit = 1164, kBetweenEdit = 1165;

// Which controls are enabled: the measures edit and spin, the indent edit with its caption and
// unit, the three spacing edits with their units and captions.
struct Sections {
    bool measures, indent, spacing;
};
// One control speaks for its section and the others are compared with it, so the three flags
// returned are enough for the callers. A control that disagrees fails here, inside the Run
// callback, with its id in the message.
Sections EnabledSections(HWND h) {
    const bool measures = Enabled(h, kMeasuresEdit);
    EXPECT_EQ(Enabled(h, kMeasuresSpin), measures);
    const bool indent = Enabled(h, kIndentEdit);
    for (int id : {2078, 2079}) EXPECT_EQ(Enabled(h, id), indent) << id;
    const bool spacing = Enabled(h, kOverEdit);
    for (int id : {kBelowEdit, kBetweenEdit, 2080, 2081, 2082, 2083, 2084, 2085})
        EXPECT_EQ(Enabled(h, id), spacing) << id;
    // Punctuation has no controls of its own.
    EXPECT_TRUE(Enabled(h, kPunctuation));
    // The order must match the fields of Sections; as the three are bools, a swap would compile
    // unnoticed.
    return {measures, indent, spacing};
}

TEST_F(ScoreFormatDialogs, FormatScoreStartsEmptyInMillimetresWithEveryEditDisabled) {
    CFormatScoreDlg dialog;
    EXPECT_EQ(dialog.m_nMeasures, 0);
    // The flags are 0 or 1, so a sum of 0 means that the four of them are clear.
    EXPECT_EQ(dialog.m_bSetMeasures + dialog.m_bPunctuation + dialog.m_bSetIndents + dialog.m_bSetSpacing, 0);
    EXPECT_EQ(dialog.m_dBetweenSystems + dialog.m_dBelowStaff + dialog.m_dOverStaff + dialog.m_dFirstIndent,
              0.0);
    EXPECT_EQ(dialog.m_strUnitName, "mm");
    // Starts with the opposite of what is expected, so the test fails if the callback does not
    // run.
    Sections sections{true, true, true};
    std::string caption;
    script.QueueDialog(ly::DialogAnswer(CFormatScoreDlg::kTemplate)
                           .Run([&](HWND h) {
                               sections = EnabledSections(h);
                               char text[64] = {};
                               GetWindowText(h, text, sizeof text);
                               caption = text;
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(caption, "Format Score");
    EXPECT_FALSE(sections.measures);
    EXPECT_FALSE(sections.indent);
    EXPECT_FALSE(sections.spacing);
    EXPECT_EQ(dialog.m_bSetMeasures + dialog.m_bPunctuation + dialog.m_bSetIndents + dialog.m_bSetSpacing, 0);
}

TEST_F(ScoreFormatDialogs, FormatScoreSectionsFollowTheirBoxesAtOpeningAndAfterEachClick) {
    const struct {
        int measures, punctuation, indents, spacing;  // preset
        // Press works as a click and toggles the box, whereas Check sets a given state. In the
        // last row the spacing box starts set, so the click clears it and disables the spacing
        // edits, while measures and indent stay enabled.
        int click;                                    // then clicked
        Sections atOpening, afterClick;
    } table[] = {
        {1, 0, 0, 0, kSetMeasures, {true, false, false}, {false, false, false}},
        {0, 0, 1, 0, kSpacing, {false, true, false}, {false, true, true}},
        {0, 0, 0, 1, kIndents, {false, false, true}, {false, true, true}},
        {0, 1, 0, 0, kPunctuation, {false, false, false}, {false, false, false}},
        {1, 1, 1, 1, kSpacing, {true, true, true}, {true, true, false}},
    };
    for (const auto& row : table) {
        CFormatScoreDlg dialog;
        dialog.m_bSetMeasures = row.measures;
        dialog.m_bPunctuation = row.punctuation;
        dialog.m_bSetIndents = row.indents;
        dialog.m_bSetSpacing = row.spacing;
        Sections atOpening{}, afterClick{};
        // The first callback runs before the click and sees what the dialog made of the presets;
        // the second sees the effect of the click. Cancel is enough to end the dialog, since no
        // returned value is tested.
        script.QueueDialog(ly::DialogAnswer(CFormatScoreDlg::kTemplate)
                               .Run([&](HWND h) { atOpening = EnabledSections(h); })
                               .Press(row.click)
                               .Run([&](HWND h) { afterClick = EnabledSections(h); })
                               .Press(IDCANCEL));
        ASSERT_EQ(dialog.DoModal(), IDCANCEL) << row.click;
        EXPECT_EQ(atOpening.measures, row.atOpening.measures) << row.click;
        EXPECT_EQ(atOpening.indent, row.atOpening.indent) << row.click;
        EXPECT_EQ(atOpening.spacing, row.atOpening.spacing) << row.click;
        EXPECT_EQ(afterClick.measures, row.afterClick.measures) << row.click;
        EXPECT_EQ(afterClick.indent, row.afterClick.indent) << row.click;
        EXPECT_EQ(afterClick.spacing, row.afterClick.spacing) << row.click;
    }
}

TEST_F(ScoreFormatDialogs, FormatScoreShowsTheCallersLengthsAndUnitAndGivesTheTypedOnesBack) {
    CFormatScoreDlg dialog;
    // The unit is a caption and nothing is converted: with "cm" the indent 2.5 is shown as "2.5",
    // and the typed "1.5" comes back as 1.5.
    dialog.m_strUnitName = "cm";
    dialog.m_nMeasures = 4;
    dialog.m_dFirstIndent = 2.5;
    dialog.m_dOverStaff = 0.565;
    dialog.m_dBelowStaff = 1.25;
    dialog.m_dBetweenSystems = 1.0;
    std::vector<std::string> shown, units;
    // The first callback has to come before the typing, as it reads the caller's values. The four
    // boxes start clear and are checked before their edits are filled, because OK does not take
    // over the edits of a section whose box is clear.
    script.QueueDialog(
        ly::DialogAnswer(CFormatScoreDlg::kTemplate)
            .Run([&](HWND h) {
                for (int id : {kMeasuresEdit, kIndentEdit, kOverEdit, kBelowEdit, kBetweenEdit})
                    shown.push_back(Text(h, id));
                for (int id : {2079, 2080, 2081, 2082}) units.push_back(Text(h, id));
                SavePicture(h, "format_score_dialog.png");
            })
            .Check(kSetMeasures)
            .Check(kPunctuation)
            .Check(kIndents)
            .Check(kSpacing)
            .SetText(kMeasuresEdit, "7")
            .SetText(kIndentEdit, "1.5")
            .SetText(kOverEdit, "0.75")
            .SetText(kBelowEdit, "0.5")
            .SetText(kBetweenEdit, "2.125")
            .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The texts stand in the order of the ids in the callback's loop: measures, indent, over,
    // below, between. The preset 1.0 appears as "1", without trailing zeros.
    EXPECT_EQ(shown, (std::vector<std::string>{"4", "2.5", "0.565", "1.25", "1"}));
    EXPECT_EQ(units, (std::vector<std::string>{"cm", "cm", "cm", "cm"}));
    EXPECT_EQ(dialog.m_bSetMeasures, 1);
    EXPECT_EQ(dialog.m_bPunctuation, 1);
    EXPECT_EQ(dialog.m_bSetIndents, 1);
    EXPECT_EQ(dialog.m_bSetSpacing, 1);
    EXPECT_EQ(dialog.m_nMeasures, 7);
    EXPECT_DOUBLE_EQ(dialog.m_dFirstIndent, 1.5);
    EXPECT_DOUBLE_EQ(dialog.m_dOverStaff, 0.75);
    EXPECT_DOUBLE_EQ(dialog.m_dBelowStaff, 0.5);
    EXPECT_DOUBLE_EQ(dialog.m_dBetweenSystems, 2.125);
}

TEST_F(ScoreFormatDialogs, FormatScoreMeasuresSpinStopsAtOneAndTen) {
    const struct {
        // A negative count clicks downwards. From 8, five clicks up would give 13 and stop at 10;
        // from 3, five clicks down would give -2 and stop at 1; from 5, one click gives 6, clear
        // of both limits.
        int preset, clicks;
        const char* shown;
    } table[] = {{8, 5, "10"}, {3, -5, "1"}, {5, 1, "6"}};
    for (const auto& row : table) {
        CFormatScoreDlg dialog;
        // The section must be on: otherwise the spin is disabled and OK would leave m_nMeasures at
        // its preset.
        dialog.m_bSetMeasures = 1;
        dialog.m_nMeasures = row.preset;
        std::string shown;
        script.QueueDialog(ly::DialogAnswer(CFormatScoreDlg::kTemplate)
                               .Spin(kMeasuresSpin, row.clicks)
                               .Run([&](HWND h) { shown = Text(h, kMeasuresEdit); })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown, row.shown) << row.preset << " " << row.clicks;
        EXPECT_EQ(std::to_string(dialog.m_nMeasures), row.shown);
    }
}

TEST_F(ScoreFormatDialogs, FormatScoreKeepsTheValuesOfASectionWhoseBoxIsClear) {
    // What a disabled edit holds is neither read nor in the way of OK.
    CFormatScoreDlg dialog;
    // Two ways to a clear box are covered. Spacing starts set, gets the unreadable "abc" and is
    // then cleared, so m_dOverStaff stays 0.5; the indents box is clear from the start, so the "9"
    // is dropped and m_dFirstIndent stays 2.0.
    dialog.m_bSetSpacing = 1;
    dialog.m_dOverStaff = 0.5;
    dialog.m_dFirstIndent = 2.0;
    script.QueueDialog(ly::DialogAnswer(CFormatScoreDlg::kTemplate)
                           .SetText(kOverEdit, "abc")
                           .Check(kSpacing, 0)
                           .SetText(kIndentEdit, "9")
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_bSetSpacing, 0);
    EXPECT_DOUBLE_EQ(dialog.m_dOverStaff, 0.5);
    EXPECT_DOUBLE_EQ(dialog.m_dFirstIndent, 2.0);
    // A message box among the records would mean that OK had complained about "abc" in the
    // disabled edit.
    for (const ly::Interaction& record : script.Records()) EXPECT_NE(record.kind, "MessageBox");
}

// ---------------------------------------------------------------- Header

constexpr int kTitleBox = 1040, kComposerBox = 1041, kPartNameBox = 1042;
constexpr int kTitleEdit = 1152, kComposerEdit = 1153, kPartNameEdit = 1154;
constexpr int kTitleFont = 2012, kComposerFont = 2016;

TEST_F(ScoreFormatDialogs, HeaderStartsEmptyWithTheHiddenPartNameBoxSet) {
    CFirstPageDlg dialog;
    EXPECT_TRUE(dialog.m_strTitle.empty());
    EXPECT_TRUE(dialog.m_strComposer.empty());
    EXPECT_TRUE(dialog.m_strPartName.empty());
    EXPECT_EQ(dialog.m_bShowTitle, 0);
    EXPECT_EQ(dialog.m_bShowComposer, 0);
    EXPECT_EQ(dialog.m_bShowPartName, 1);
    // Both locals start opposite to the expected result. The title's box is looked at as well, to
    // show that a hidden part name box is not merely the effect of a dialog that is not on screen.
    bool partBoxVisible = true, titleVisible = false;
    script.QueueDialog(ly::DialogAnswer(CFirstPageDlg::kTemplate)
                           .Run([&](HWND h) {
                               partBoxVisible = Visible(h, kPartNameBox);
                               titleVisible = Visible(h, kTitleBox);
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(partBoxVisible);
    EXPECT_TRUE(titleVisible);
    EXPECT_EQ(dialog.m_bShowPartName, 1);
}

TEST_F(ScoreFormatDialogs, HeaderTheFirstTypedCharacterChecksTheBoxAndDeletingItDoesNotClearIt) {
    const struct {
        int edit, box;
    } table[] = {{kTitleEdit, kTitleBox}, {kComposerEdit, kComposerBox}, {kPartNameEdit, kPartNameBox}};
    for (const auto& row : table) {
        CFirstPageDlg dialog;
        // The constructor sets this flag to 1. Without the reset the part name's box would be
        // checked from the start, and the first character would have nothing to show.
        dialog.m_bShowPartName = 0;
        bool afterFirst = false, afterSecond = false, afterDelete = false;
        // The edit goes from empty through "B", "Ba" and "B" back to empty. The first "B" checks
        // the box, which is then cleared by hand; "Ba" has two characters and leaves it clear. The
        // check seen at the end was therefore made on the way down, and the empty text did not
        // remove it.
        script.QueueDialog(ly::DialogAnswer(CFirstPageDlg::kTemplate)
                               .SetText(row.edit, "B")
                               .Run([&](HWND h) {
                                   afterFirst = Checked(h, row.box);
                                   // The part name's box is hidden: cleared directly.
                                   CheckDlgButton(h, row.box, BST_UNCHECKED);
                               })
                               .SetText(row.edit, "Ba")
                               .Run([&](HWND h) { afterSecond = Checked(h, row.box); })
                               .SetText(row.edit, "B")
                               .SetText(row.edit, "")
                               .Run([&](HWND h) { afterDelete = Checked(h, row.box); })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(afterFirst) << row.edit;
        EXPECT_FALSE(afterSecond) << row.edit;
        EXPECT_TRUE(afterDelete) << row.edit;
    }
}

TEST_F(ScoreFormatDialogs, HeaderShowsTheCallersValuesWithoutCheckingAndGivesTheEditedOnesBack) {
    CFirstPageDlg dialog;
    // One-character texts set by the caller check nothing.
    dialog.m_strTitle = "X";
    dialog.m_strComposer = "Y";
    dialog.m_strPartName = "Piano";
    dialog.m_bShowTitle = 0;
    // The composer's box is preset to the opposite of the title's. Both texts have one character,
    // so the boxes can be seen to follow the flags and not the texts.
    dialog.m_bShowComposer = 1;
    std::vector<std::string> shown;
    bool titleBox = true, composerBox = false;
    script.QueueDialog(ly::DialogAnswer(CFirstPageDlg::kTemplate)
                           .Run([&](HWND h) {
                               for (int id : {kTitleEdit, kComposerEdit, kPartNameEdit})
                                   shown.push_back(Text(h, id));
                               titleBox = Checked(h, kTitleBox);
                               composerBox = Checked(h, kComposerBox);
                               SavePicture(h, "header_dialog.png");
                           })
                           .SetText(kTitleEdit, "Sonata")
                           .SetText(kComposerEdit, "Anon.")
                           .Check(kComposerBox, 0)
                           .SetText(kPartNameEdit, "Violin")
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"X", "Y", "Piano"}));
    EXPECT_FALSE(titleBox);
    EXPECT_TRUE(composerBox);
    EXPECT_EQ(dialog.m_strTitle, "Sonata");
    EXPECT_EQ(dialog.m_strComposer, "Anon.");
    EXPECT_EQ(dialog.m_strPartName, "Violin");
    // "Sonata" replaces "X" in a single step, from one character to six, so the edit does not pass
    // through a new one-character text and the title's box stays clear.
    EXPECT_EQ(dialog.m_bShowTitle, 0);
    // The script clears this box after typing the composer's name, and OK returns that last state
    // along with the new text.
    EXPECT_EQ(dialog.m_bShowComposer, 0);
}

TEST_F(ScoreFormatDialogs, HeaderSetFontChangesTheFontAndColourOnlyOnOK) {
    LOGFONT times{};
    std::strcpy(times.lfFaceName, "Times New Roman");
    // A negative lfHeight gives the character height without internal leading: 24 points * 96 / 72
    // = 32 pixels.
    times.lfHeight = -32;  // 24 points
    times.lfWeight = FW_NORMAL;
    const COLORREF red = RGB(255, 0, 0);

    CFirstPageDlg dialog;
    dialog.m_titleFont = times;
    dialog.m_titleColour = red;
    dialog.m_composerFont = times;
    dialog.m_composerColour = red;
    // Composer: Arial bold italic, 10 points, underlined, basic colour 12 (blue).
    script.QueueDialog(ly::DialogAnswer("Font")
                           .SetText(1136, "Arial")
                           .Select(1137, 3)
                           .SetText(1138, "10")
                           .Check(1041)
                           .Select(1139, 12)
                           .Press(IDOK));
    // Title: chosen, then cancelled.
    script.QueueDialog(ly::DialogAnswer("Font").SetText(1136, "Arial").Select(1139, 12).Press(IDCANCEL));
    // An answer is matched by its dialog's name: the header dialog opens first although it is
    // queued last. The two "Font" answers share a name and are used in queue order, so the
    // composer's button has to be pressed before the title's.
    script.QueueDialog(
        ly::DialogAnswer(CFirstPageDlg::kTemplate).Press(kComposerFont).Press(kTitleFont).Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_STREQ(dialog.m_composerFont.lfFaceName, "Arial");
    // 10 * 96 / 72 is 13.33, which becomes 13.
    EXPECT_EQ(dialog.m_composerFont.lfHeight, -13);  // 10 points at 96 dots per inch
    EXPECT_EQ(dialog.m_composerFont.lfWeight, FW_BOLD);
    EXPECT_NE(dialog.m_composerFont.lfItalic, 0);
    EXPECT_NE(dialog.m_composerFont.lfUnderline, 0);
    EXPECT_EQ(dialog.m_composerColour, RGB(0, 0, 255));
    // The cancelled dialog had Arial and colour 12 chosen, so the old face, height and colour show
    // that the choices were dropped.
    EXPECT_STREQ(dialog.m_titleFont.lfFaceName, "Times New Roman");
    EXPECT_EQ(dialog.m_titleFont.lfHeight, -32);
    EXPECT_EQ(dialog.m_titleColour, red);
    // Two records prove that the title's font dialog did open; without this check a button that
    // does nothing would also leave the title's font unchanged.
    int fontDialogs = 0;
    for (const ly::Interaction& record : script.Records()) fontDialogs += record.kind == "Font";
    EXPECT_EQ(fontDialogs, 2);
}

// ---------------------------------------------------------------- Add empty pages

constexpr int kSystemsEdit = 1185, kSystemsSpin = 1168, kPageMeasuresEdit = 1162, kPageMeasuresSpin = 1170;

TEST_F(ScoreFormatDialogs, AddEmptyPagesStartsAtThreeAndThreeAndItsSpinsStopAtTheirLimits) {
    const struct {
        // Systems run from 1 to 100 and measures from 1 to 10. 98 and 8 with five clicks up would
        // reach 103 and 13 and stop at 100 and 10; 2 and 2 with five down would reach -3 and stop
        // at 1. The last row moves the two spins in opposite directions, which shows that they
        // work independently.
        int systems, measures;  // preset
        int systemClicks, measureClicks;
        const char *systemsShown, *measuresShown;
    } table[] = {
        {3, 3, 0, 0, "3", "3"},
        {98, 8, 5, 5, "100", "10"},
        {2, 2, -5, -5, "1", "1"},
        {50, 5, 1, -1, "51", "4"},
    };
    for (const auto& row : table) {
        CAddEmptyPagesDlg dialog;
        // The defaults are checked before the row's presets replace them.
        EXPECT_EQ(dialog.m_nSystems, 3);
        EXPECT_EQ(dialog.m_nMeasures, 3);
        dialog.m_nSystems = row.systems;
        dialog.m_nMeasures = row.measures;
        std::string systems, measures;
        script.QueueDialog(ly::DialogAnswer(CAddEmptyPagesDlg::kTemplate)
                               .Spin(kSystemsSpin, row.systemClicks)
                               .Spin(kPageMeasuresSpin, row.measureClicks)
                               .Run([&](HWND h) {
                                   systems = Text(h, kSystemsEdit);
                                   measures = Text(h, kPageMeasuresEdit);
                               })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(systems, row.systemsShown) << row.systems;
        EXPECT_EQ(measures, row.measuresShown) << row.measures;
        EXPECT_EQ(std::to_string(dialog.m_nSystems), row.systemsShown);
        EXPECT_EQ(std::to_string(dialog.m_nMeasures), row.measuresShown);
    }
}

TEST_F(ScoreFormatDialogs, AddEmptyPagesTypedNumbersComeBackUnchanged) {
    CAddEmptyPagesDlg dialog;
    script.QueueDialog(ly::DialogAnswer(CAddEmptyPagesDlg::kTemplate)
                           .Run([&](HWND h) { SavePicture(h, "add_empty_pages_dialog.png"); })
                           .SetText(kSystemsEdit, "250")
                           .SetText(kPageMeasuresEdit, "12")
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // 250 and 12 lie above the spins' limits of 100 and 10 and are still accepted: those limits
    // hold for the arrows, not for typed numbers.
    EXPECT_EQ(dialog.m_nSystems, 250);
    EXPECT_EQ(dialog.m_nMeasures, 12);

    // A second object is needed, as the first now holds 250 and 12. Here the typed 9 is discarded
    // by Cancel and the default 3 remains.
    CAddEmptyPagesDlg cancelled;
    script.QueueDialog(
        ly::DialogAnswer(CAddEmptyPagesDlg::kTemplate).SetText(kSystemsEdit, "9").Press(IDCANCEL));
    ASSERT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_EQ(cancelled.m_nSystems, 3);
}

TEST_F(ScoreFormatDialogs, AddEmptyPagesRefusesACountBelowOneAndStaysOpen) {
    for (const int edit : {kSystemsEdit, kPageMeasuresEdit}) {
        CAddEmptyPagesDlg dialog;
        // The first OK meets the 0, which brings up a message and leaves the dialog open;
        // otherwise the later steps would have no dialog to act on. The 1 is the lowest accepted
        // count, so the second OK closes it.
        script.QueueDialog(ly::DialogAnswer(CAddEmptyPagesDlg::kTemplate)
                               .SetText(edit, "0")
                               .Press(IDOK)
                               .SetText(edit, "1")
                               .Press(IDOK));
        // The records of the first pass are still in the script during the second, so the count is
        // taken before DoModal and compared with one more, not with 1.
        const auto before = script.Records("MessageBox").size();
        ASSERT_EQ(dialog.DoModal(), IDOK) << edit;
        EXPECT_EQ(script.Records("MessageBox").size(), before + 1) << edit << ": the range message";
        // Picks the member that belongs to the edit under test; the other one keeps its default of
        // 3.
        EXPECT_EQ(edit == kSystemsEdit ? dialog.m_nSystems : dialog.m_nMeasures, 1) << edit;
    }
}

// ---------------------------------------------------------------- Unify Score

constexpr int kKeys = 1040, kTimes = 1041, kClefs = 1042, kFirstMeasure = 1056, kTopmost = 1057;
// Enabled just while the clefs box is checked, as the tests below show; the launch box beside it
// has no such condition there.
constexpr int kParse = 1158, kNoLaunch = 1182;

struct UnifyState {
    bool topmostEnabled, firstEnabled, parseEnabled;
};
// Reads the three controls whose state depends on other boxes: the two key basis buttons follow
// the keys box, and the parse box follows the clefs box. The values must stay in the order of the
// fields.
UnifyState ReadUnifyState(HWND h) {
    return {Enabled(h, kTopmost), Enabled(h, kFirstMeasure), Enabled(h, kParse)};
}

TEST_F(ScoreFormatDialogs, UnifyScoreDefaultsAndWhatFollowsItsBoxes) {
    CUnifyScoreDlg dialog;
    EXPECT_EQ(dialog.m_bUnifyKeys, 1);
    EXPECT_EQ(dialog.m_nKeyBasis, 0);
    EXPECT_EQ(dialog.m_bUnifyTimes, 0);
    EXPECT_EQ(dialog.m_bUnifyClefs, 0);
    EXPECT_EQ(dialog.m_bParseChanges, 0);
    EXPECT_EQ(dialog.m_bNoLaunch, 0);
    UnifyState opening{}, keysCleared{}, clefsSet{}, clefsCleared{};
    bool topmostChosen = false;
    // The steps build on each other. The keys box stays clear after its step, so the reading taken
    // with the clefs box set also shows that this box enables the parse box without bringing the
    // key basis buttons back.
    script.QueueDialog(ly::DialogAnswer(CUnifyScoreDlg::kTemplate)
                           .Run([&](HWND h) {
                               opening = ReadUnifyState(h);
                               // Looks at both buttons, so that two checked at once would not pass
                               // as a choice.
                               topmostChosen = Checked(h, kTopmost) && !Checked(h, kFirstMeasure);
                               SavePicture(h, "unify_score_dialog.png");
                           })
                           .Check(kKeys, 0)
                           .Run([&](HWND h) { keysCleared = ReadUnifyState(h); })
                           .Check(kClefs, 1)
                           .Run([&](HWND h) { clefsSet = ReadUnifyState(h); })
                           .Check(kClefs, 0)
                           .Run([&](HWND h) { clefsCleared = ReadUnifyState(h); })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(topmostChosen);
    EXPECT_TRUE(opening.topmostEnabled && opening.firstEnabled);
    EXPECT_FALSE(opening.parseEnabled);
    EXPECT_FALSE(keysCleared.topmostEnabled || keysCleared.firstEnabled);
    EXPECT_TRUE(clefsSet.parseEnabled);
    EXPECT_FALSE(clefsSet.topmostEnabled);
    EXPECT_FALSE(clefsCleared.parseEnabled);
}

TEST_F(ScoreFormatDialogs, UnifyScoreGivesItsChoicesBackOnOKAndTheLaunchBoxAlsoOnCancel) {
    CUnifyScoreDlg dialog;
    dialog.m_bUnifyKeys = 0;
    bool clefsOpening = true;
    // Order matters here: the keys box starts clear, and while it is clear the key basis buttons
    // are disabled, so it is checked before kFirstMeasure. In the same way the clefs box is
    // checked before the parse box that depends on it.
    script.QueueDialog(ly::DialogAnswer(CUnifyScoreDlg::kTemplate)
                           .Run([&](HWND h) { clefsOpening = Checked(h, kClefs); })
                           .Check(kKeys, 1)
                           .Check(kFirstMeasure)
                           .Check(kTimes, 1)
                           .Check(kClefs, 1)
                           .Check(kParse, 1)
                           .Check(kNoLaunch, 1)
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(clefsOpening);
    EXPECT_EQ(dialog.m_bUnifyKeys, 1);
    EXPECT_EQ(dialog.m_nKeyBasis, 1);
    EXPECT_EQ(dialog.m_bUnifyTimes, 1);
    EXPECT_EQ(dialog.m_bUnifyClefs, 1);
    EXPECT_EQ(dialog.m_bParseChanges, 1);
    EXPECT_EQ(dialog.m_bNoLaunch, 1);

    // Cancel takes the launch box as the user left it, and nothing else.
    for (int noLaunch : {1, 0}) {
        CUnifyScoreDlg cancelled;
        // Presets the opposite of what the script will set, so the value found after Cancel must
        // have come from the box. With noLaunch 1 the member goes from 0 to 1, with 0 from 1 to 0.
        cancelled.m_bNoLaunch = 1 - noLaunch;
        script.QueueDialog(ly::DialogAnswer(CUnifyScoreDlg::kTemplate)
                               .Check(kTimes, 1)
                               .Check(kNoLaunch, noLaunch)
                               .Press(IDCANCEL));
        ASSERT_EQ(cancelled.DoModal(), IDCANCEL);
        EXPECT_EQ(cancelled.m_bNoLaunch, noLaunch);
        // The times box was checked before Cancel, yet its member keeps the default.
        EXPECT_EQ(cancelled.m_bUnifyTimes, 0);
        EXPECT_EQ(cancelled.m_bUnifyKeys, 1);
    }
}

TEST_F(ScoreFormatDialogs, UnifyScoreChoosesTheCallersKeyBasisAtOpening) {
    CUnifyScoreDlg dialog;
    // The qualified name is the value 1 that m_nKeyBasis takes; the plain kFirstMeasure used in
    // the callback is the button's control id, 1056. Mixing them up would compile, as both are
    // integers.
    dialog.m_nKeyBasis = CUnifyScoreDlg::kFirstMeasure;
    bool firstChosen = false;
    script.QueueDialog(
        ly::DialogAnswer(CUnifyScoreDlg::kTemplate)
            .Run([&](HWND h) { firstChosen = Checked(h, kFirstMeasure) && !Checked(h, kTopmost); })
            .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(firstChosen);
    // OK without a click returns the basis the caller set; a dialog that fell back to its default
    // would give 0.
    EXPECT_EQ(dialog.m_nKeyBasis, 1);
}

}  // namespace score_format_dialogs_test
