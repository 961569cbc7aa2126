// The New Score dialog in both modes, answered by a script, with the program settings of the
// system type and the custom values in a profile of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogs/new_score_dialog.h"
#include "dialogs/page_setup_dialog.h"
#include "dialogs/tempo_dialog.h"
#include "operations/properties.h"
#include "platform/controls.h"
#include "platform/datafiles.h"
#include "platform/desktop.h"
#include "platform/dialog_template.h"
#include "platform/interaction.h"
#include "platform/profile.h"
#include "platform/services.h"
#include "platform/wnd.h"
#include "score/score.h"
#include "tests/support/test_support.h"

namespace new_score_dialog_test {

// Runs the real New Score dialog against queued answers and compares what its controls show, what
// the dialog object holds and what the program settings keep. The tests that open it queue the
// answer before calling DoModal or SetFromDocument. The queued steps run inside that call and copy
// what they see into locals, which are mostly checked after it returns. Setting 224 holds the
// template index of the chosen type, and 225 to 230 hold the last Custom values. Spacings are in
// tenths of a point, so 400 means 40 pt. The constants below are control identifiers and must
// match the dialog template.
constexpr int kClefBox = 1040;
constexpr int kPageSetupButton = 1024;
constexpr int kTempoButton = 1025;
constexpr int kTypeLabel = 1088;
constexpr int kTypeList = 1136;
constexpr int kStaves = 1152, kSystems = 1153, kStaffSpacing = 1154, kSystemSpacing = 1155;
constexpr int kLineSpacing = 1156, kMeasures = 1157;
constexpr int kTitle = 1162, kComposer = 1163;
// Fixes the order of the expected vectors: measures come third, before the three spacings,
// although their identifier follows those of the spacings. Changing this order means changing the
// expected vectors that are compared with Six.
constexpr int kSix[] = {kStaves, kSystems, kMeasures, kStaffSpacing, kSystemSpacing, kLineSpacing};

// At most 127 characters come back, because GetDlgItemText cuts longer text to the buffer. A
// control that does not exist yields an empty string.
std::string Text(HWND dialog, int id) {
    char text[128] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}
// A missing control reads as disabled, since IsWindowEnabled returns FALSE for a null handle. A
// check for "disabled" therefore does not prove that the control exists.
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
std::vector<std::string> ListTexts(HWND dialog) {
    std::vector<std::string> texts;
    HWND list = GetDlgItem(dialog, kTypeList);
    const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // LB_GETTEXT is given no buffer size, so this array must hold the longest row with its
        // terminator. The longest type name expected here, "S, A, T, B, Piano", is far below 64
        // characters.
        char text[64] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}
// The six settings as shown: staves, systems, measures, staff, system and line spacing.
std::vector<std::string> Six(HWND dialog) {
    std::vector<std::string> shown;
    for (int id : kSix) shown.push_back(Text(dialog, id));
    return shown;
}

// Gives each test its own profile, script and settings, so that values stored by one dialog do not
// reach another test. Dialogs are built in the test bodies, after SetUp has installed the
// defaults.
struct NewScoreDialog : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    IPropertiesOwner settings;
    // Held by pointer so that installation can wait until SetUp has filled the settings. It is
    // declared after the settings it refers to, and members are destroyed in reverse order, so it
    // goes first.
    std::unique_ptr<ly::ScopedService<ly::ProgramSettingsService>> scope;

    void SetUp() override {
        settings.NewSettingSet();
        // These are type, staves, systems, staff spacing, system spacing, line spacing and
        // measures, in identifier order. The odd 317 makes a value taken from the settings easy to
        // tell from one taken from a template.
        const std::pair<std::int32_t, std::int32_t> defaults[] = {{224, 0},   {225, 2},  {226, 3}, {227, 317},
                                                                  {228, 400}, {229, 50}, {230, 4}};
        for (auto [id, value] : defaults) settings.AddIntItem(id, true, value);
        scope = std::make_unique<ly::ScopedService<ly::ProgramSettingsService>>(&settings);
    }
    int Get(std::int32_t id) const { return settings.GetSettingInt(id); }
};

// Checks the template data without opening the dialog. The list of types and the table share one
// index, so both must hold 15 entries in the same order. The two ASSERTs on the sizes also guard
// the indexing below.
TEST_F(NewScoreDialog, TheShippedTemplatesFollowTheListAndKeepToTheRanges) {
    CNewEmfDlg dialog;
    const auto& types = dialog.GetSystemTypes();
    const SystemTemplateTable& table = dialog.GetTemplates();
    ASSERT_EQ(types.size(), 15u);
    ASSERT_EQ(table.count, 15);
    const int staves[] = {1, 2, 3, 3, 2, 4, 4, 6, 2, 3, 4, 5, 11, 16};
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(types[i].staves, staves[i]) << i;
        EXPECT_EQ(table.templates[i].staffCount, staves[i]) << i;
    }
    // Custom has a staff for every count its setting allows.
    EXPECT_EQ(table.templates[14].staffCount, CNewEmfDlg::kMaxStaves);
    for (int i = 0; i < table.count; ++i) {
        const SystemTemplate& t = table.templates[i];
        for (int systems : {t.firstValue, t.secondValue}) {
            EXPECT_GE(systems, CNewEmfDlg::kMinSystems) << i;
            EXPECT_LE(systems, CNewEmfDlg::kMaxSystems) << i;
        }
        EXPECT_EQ(t.thirdValue, 4) << i;
        for (int s = 0; s < t.staffCount; ++s) {
            const SystemTemplateStaff& staff = t.staves[s];
            EXPECT_GE(staff.smallThird, CNewEmfDlg::kMinLineSpacing) << i;
            EXPECT_LE(staff.smallThird, CNewEmfDlg::kMaxLineSpacing) << i;
            // The last staff's setting is the distance to the next system, so it has a different
            // lower limit. In a template of four staves, staves 0 to 2 are held to
            // kMinStaffSpacing and staff 3 to kMinSystemSpacing.
            const int low =
                s + 1 < t.staffCount ? CNewEmfDlg::kMinStaffSpacing : CNewEmfDlg::kMinSystemSpacing;
            EXPECT_GE(staff.setting[0], low) << i << "/" << s;
            EXPECT_LE(staff.setting[0], CNewEmfDlg::kMaxStaffSpacing * 2) << i;
            // Treble, bass, alto or treble an octave lower; no key.
            EXPECT_TRUE(staff.values[0] == 1 || staff.values[0] == 2 || staff.values[0] == 4 ||
                        staff.values[0] == 7)
                << i;
            EXPECT_EQ(staff.values[1], 0) << i;
        }
    }
}

TEST_F(NewScoreDialog, FirstUseShowsSoloPartWithItsTemplatesValuesDisabled) {
    CNewEmfDlg dialog;
    std::vector<std::string> list, six;
    int chosen = -1;
    // Both flags start at the value the test rejects, so a queued step that did not run would fail
    // the checks instead of passing unnoticed.
    bool anyEnabled = true, clefEnabled = true;
    std::string caption, title;
    script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate)
                           .Run([&](HWND h) {
                               list = ListTexts(h);
                               chosen =
                                   static_cast<int>(SendDlgItemMessage(h, kTypeList, LB_GETCURSEL, 0, 0));
                               six = Six(h);
                               // Cleared here because the loop collects with "or": a single
                               // enabled control among the six is enough to turn it true again.
                               anyEnabled = false;
                               for (int id : kSix) anyEnabled = anyEnabled || Enabled(h, id);
                               clefEnabled = Enabled(h, kClefBox);
                               char text[64] = {};
                               GetWindowText(h, text, sizeof text);
                               caption = text;
                               title = Text(h, kTitle);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "new_score_dialog.png").string()));
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(caption, "New Lyrano Document");
    EXPECT_EQ(title, "Untitled");
    const std::vector<std::string> all = {
        "Solo / Part",   "Piano",      "Vocal, Piano",      "Solo, Piano", "SA, TB",
        "SA, TB, Piano", "S, A, T, B", "S, A, T, B, Piano", "Duet",        "Organ",
        "Quartet",       "Quintet",    "Small Orchestra",   "Orchestra",   "Custom"};
    EXPECT_EQ(list, all);
    EXPECT_EQ(chosen, 0);
    // One staff, ten systems of four measures, 40 pt apart, lines 5 pt apart.
    EXPECT_EQ(six, (std::vector<std::string>{"1", "10", "4", "400", "400", "50"}));
    EXPECT_FALSE(anyEnabled);
    EXPECT_FALSE(clefEnabled);
    EXPECT_EQ(dialog.m_setup.staffCount, 1);
    EXPECT_EQ(dialog.m_info.systemCount, 10);
    EXPECT_EQ(dialog.m_info.staffA[0], 1);
    EXPECT_EQ(Get(224), 0);
}

// Row 14 is Custom. Choosing it must replace the values of the first type with the stored ones and
// enable the controls. The typed values then go to the settings, the dialog's staff entries and
// the next dialog opened.
TEST_F(NewScoreDialog, CustomLoadsTheLastCustomValuesAndOkStoresTheTypedOnes) {
    // In display order these become 3, 5, 6, 250, 500, 40, because setting 230, the measures, is
    // shown third.
    const std::pair<std::int32_t, std::int32_t> last[] = {{225, 3},   {226, 5},  {227, 250},
                                                          {228, 500}, {229, 40}, {230, 6}};
    for (auto [id, value] : last) settings.SetSettingInt(id, value);
    CNewEmfDlg dialog;
    std::vector<std::string> loaded;
    bool allEnabled = false;
    script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate)
                           .Select(kTypeList, 14)
                           .Run([&](HWND h) {
                               loaded = Six(h);
                               allEnabled = Enabled(h, kClefBox);
                               for (int id : kSix) allEnabled = allEnabled && Enabled(h, id);
                           })
                           .SetText(kStaves, "4")
                           .SetText(kSystems, "2")
                           .SetText(kMeasures, "8")
                           .SetText(kStaffSpacing, "300")
                           .SetText(kSystemSpacing, "450")
                           .SetText(kLineSpacing, "60")
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(loaded, (std::vector<std::string>{"3", "5", "6", "250", "500", "40"}));
    EXPECT_TRUE(allEnabled);
    EXPECT_EQ(Get(224), 14);
    EXPECT_EQ(Get(225), 4);
    EXPECT_EQ(Get(226), 2);
    EXPECT_EQ(Get(230), 8);
    EXPECT_EQ(Get(227), 300);
    EXPECT_EQ(Get(228), 450);
    EXPECT_EQ(Get(229), 60);
    // Every staff but the last is 30 pt above the next; the last 45 pt above the next system;
    // each staff takes the voice entry of its position.
    ASSERT_EQ(dialog.m_setup.staffCount, 4);
    const int below[] = {300, 300, 300, 450};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.m_setup.entries[i].setting, below[i]) << i;
        EXPECT_EQ(dialog.m_setup.entries[i].small, i) << i;
    }

    // The next use opens on Custom with the values stored.
    CNewEmfDlg again;
    // The reopened dialog gets no Select step: setting 224 is now 14, so Custom must be chosen and
    // its values shown at opening. Cancelling is enough, as only the display is compared.
    std::vector<std::string> reopened;
    script.QueueDialog(
        ly::DialogAnswer(CNewEmfDlg::kTemplate).Run([&](HWND h) { reopened = Six(h); }).Press(IDCANCEL));
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(reopened, (std::vector<std::string>{"4", "2", "8", "300", "450", "60"}));
}

TEST_F(NewScoreDialog, ASmallerSystemSpacingBecomesTheStaffSpacingAndRangesAreChecked) {
    // Here kept is the system spacing expected after OK and is not used in rows that are refused.
    // A null message means that no message box may appear. In the third row only the staff spacing
    // can be at fault, since the first row accepts a system spacing of 100.
    const struct {
        const char* staff;
        const char* system;
        const char* systems;
        int result;
        int kept;
        const char* message;
    } table[] = {
        {"200", "100", "3", IDOK, 200, nullptr},
        {"300", "1000", "3", IDOK, 1000, nullptr},
        {"100", "100", "3", IDCANCEL, 0, "Please enter an integer between 120 and 1200."},
        {"300", "400", "40", IDCANCEL, 0, "Please enter an integer between 1 and 32."},
        {"300", "400", "0", IDCANCEL, 0, "Please enter an integer between 1 and 32."},
    };
    // Opens every row on Custom, where the controls can be edited, so the answers need no Select
    // step.
    settings.SetSettingInt(224, 14);
    for (const auto& row : table) {
        // A script for each row keeps its message boxes apart, so the count of exactly one below
        // does not include those of earlier rows.
        ly::ScriptedInteractions rowScript;
        CNewEmfDlg dialog;
        bool stillOpen = false;
        // A refused OK leaves the dialog open, so the Run step sees a living window and the final
        // Cancel ends it. After an accepted OK stillOpen must remain false.
        rowScript.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate)
                                  .SetText(kSystems, row.systems)
                                  .SetText(kStaffSpacing, row.staff)
                                  .SetText(kSystemSpacing, row.system)
                                  .Press(IDOK)
                                  .Run([&](HWND h) { stillOpen = IsWindow(h) != FALSE; })
                                  .Press(IDCANCEL));
        ASSERT_EQ(dialog.DoModal(), row.result) << row.system;
        const auto boxes = rowScript.Records("MessageBox");
        if (row.message) {
            ASSERT_EQ(boxes.size(), 1u) << row.systems;
            EXPECT_EQ(boxes[0].text, row.message);
        } else {
            EXPECT_TRUE(boxes.empty());
            // With 200 between staves and 100 between systems, 200 is kept, both in the result and
            // in setting 228. With 300 and 1000 the larger system spacing stands.
            EXPECT_EQ(dialog.m_info.systemSpacing, row.kept) << row.system;
            EXPECT_EQ(Get(228), row.kept);
        }
        EXPECT_EQ(stillOpen, row.result == IDCANCEL);
    }
}

// In part mode a list row is no longer a template index: rows 0 to 3 stand for templates 0, 1, 8
// and 9. Row 2 must therefore give type 8 with two staves, and MapPosition(3) must give 9.
TEST_F(NewScoreDialog, NewPartOffersFourTypesAndDuetIsTemplateEight) {
    CScore score;
    score.SetTitle("Etude");
    score.SetComposer("Anon");
    // Type 12, Small Orchestra, is not among the four part types, so the dialog must open although
    // the stored type has no row in its list.
    settings.SetSettingInt(224, 12);
    CNewEmfDlg dialog;
    std::vector<std::string> list;
    std::string caption, label, title, composer;
    bool titleEnabled = true, composerEnabled = true, tempoEnabled = true;
    script.QueueDialog(
        ly::DialogAnswer(CNewEmfDlg::kTemplate)
            .Run([&](HWND h) {
                list = ListTexts(h);
                char text[64] = {};
                GetWindowText(h, text, sizeof text);
                caption = text;
                label = Text(h, kTypeLabel);
                title = Text(h, kTitle);
                composer = Text(h, kComposer);
                titleEnabled = Enabled(h, kTitle);
                composerEnabled = Enabled(h, kComposer);
                tempoEnabled = Enabled(h, kTempoButton);
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "new_part_dialog.png").string()));
            })
            .Select(kTypeList, 2)
            .Press(IDOK));
    ASSERT_EQ(dialog.SetFromDocument(score), IDOK);
    EXPECT_EQ(list, (std::vector<std::string>{"Solo / Part", "Piano", "Duet", "Organ"}));
    EXPECT_EQ(caption, "New Part Settings");
    EXPECT_EQ(label, "System Type in Part");
    EXPECT_EQ(title, "Etude");
    EXPECT_EQ(composer, "Anon");
    EXPECT_FALSE(titleEnabled || composerEnabled || tempoEnabled);
    EXPECT_EQ(dialog.m_info.systemType, 8);
    EXPECT_EQ(dialog.m_setup.staffCount, 2);
    // The template's index is stored, so that the next new score opens on Duet too.
    EXPECT_EQ(Get(224), 8);
    EXPECT_EQ(dialog.MapPosition(3), 9);
}

// The tempo dialog opens from inside the New Score dialog, which is still confirmed with OK in
// both passes. Only the inner answer decides: 90 after OK, the initial 120 after Cancel.
TEST_F(NewScoreDialog, TheTempoDialogsResultIsTakenUnlessCancelled) {
    for (int answer : {IDOK, IDCANCEL}) {
        CNewEmfDlg dialog;
        script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate).Press(kTempoButton).Press(IDOK));
        // Control 1152 belongs to the tempo dialog here. The same number is kStaves in the New
        // Score dialog.
        script.QueueDialog(ly::DialogAnswer(CTempoDlg::kTemplate).SetText(1152, "90").Press(answer));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_info.tempo, answer == IDOK ? 90 : 120);
        EXPECT_EQ(dialog.m_info.beatUnit, 4);
    }
}

TEST_F(NewScoreDialog, ThePageSetupIsTakenOnlyOnOk) {
    for (int answer : {IDOK, IDCANCEL}) {
        CNewEmfDlg dialog;
        int parts = 0;
        script.QueueDialog(ly::DialogAnswer(CNewEmfDlg::kTemplate).Press(kPageSetupButton).Press(IDOK));
        script.QueueDialog(ly::DialogAnswer(336)
                               .Run([&](HWND h) {
                                   // Reaches the C++ object behind the open window. If the cast
                                   // fails, the ASSERT leaves only this lambda, not the test;
                                   // parts then stays 0 and the check after DoModal fails as well.
                                   auto* setup = dynamic_cast<CDialogDocumentPageSetup*>(CWnd::FromHandle(h));
                                   ASSERT_NE(setup, nullptr);
                                   parts = setup->partCount;
                                   PageTemplate page;
                                   // Changes the nested dialog's own page setup directly. The
                                   // outer dialog must show one page after OK and none after
                                   // Cancel, which proves that it takes the result over only on
                                   // OK.
                                   setup->pageSetup.AddRecognizedPage(page);
                               })
                               .Press(answer));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(parts, 1);
        EXPECT_EQ(dialog.m_pageSetup.GetPages().size(), answer == IDOK ? 1u : 0u);
    }
}

// A short or empty template file in the user's data folder.
struct OwnTemplates {
    std::string path = ly::UserDataFilePath(SystemTemplateTable::kFileName);
    explicit OwnTemplates(const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before a dialog reads it. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Runs at the end of each loop pass, and also when an ASSERT leaves the test early, so that no
    // later dialog reads this file.
    ~OwnTemplates() { std::filesystem::remove(path); }
};

TEST_F(NewScoreDialog, ATypeWithoutTemplateTakesTheLastTemplateReadOrOneStaff) {
    // The first file holds two templates, so Organ at index 9 gets the second: 2 staves, 5
    // systems, 3 measures, 240 below the first staff, 300 below the last and lines at 60. The
    // empty file leaves no template: the staff count is 1, not the 2 of setting 225, while the
    // other five values come from settings 226 to 230.
    const struct {
        const char* file;
        std::vector<std::string> six;
        int staves;
    } table[] = {
        {"2\n0 A 9 9 1 4\n 10 10 50 400 400 0x0007 1 0\n1 B 5 5 2 3\n 0 0 60 240 240 0x0303 1 0\n"
         " 0 0 60 300 300 0x0505 2 0\n",
         {"2", "5", "3", "240", "300", "60"},
         2},
        {"", {"1", "3", "4", "317", "400", "50"}, 1},
    };
    settings.SetSettingInt(224, 9);  // Organ
    for (const auto& row : table) {
        OwnTemplates own(row.file);
        CNewEmfDlg dialog;
        std::vector<std::string> six;
        script.QueueDialog(
            ly::DialogAnswer(CNewEmfDlg::kTemplate).Run([&](HWND h) { six = Six(h); }).Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(six, row.six);
        EXPECT_EQ(dialog.m_setup.staffCount, row.staves);
    }
}

}  // namespace new_score_dialog_test
