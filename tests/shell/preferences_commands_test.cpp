// Edit > Program Preferences and Edit > Document Preferences in the running program: the
// preferences dialog on the registered layouts, what ties their controls together, and what OK
// and Apply leave behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/preferences_dialog.h"
#include "editing/palette_set.h"
#include "editing/score_view_dialogs.h"
#include "platform/desktop.h"
#include "platform/menu.h"
#include "platform/profile.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"
#include "tests/support/dialog_probe.h"

namespace preferences_commands_test {

constexpr UINT kDialog = CDialogPropertiesManager::kTemplate;
constexpr int kGroups = CDialogPropertiesManager::kGroupList;
constexpr UINT kProgramPreferences = CLyrano4App::kProgramPreferences;
constexpr UINT kDocumentPreferences = 35024;
// Program Preferences: groups, and the controls of the units and the autosave rule.
constexpr int kUnitsGroup = 2;
constexpr int kAutosaveGroup = 6;
constexpr int kUnits = 48;
constexpr int kCalibration = 49;
constexpr int kAutosave = 112;
constexpr int kMinutes = 116, kMinutesSpin = 117, kActions = 118, kActionsSpin = 119;

// The shown page boxes lie inside the dialog, above its buttons; the lines of the shown texts
// fit their controls.
void ExpectShownPageFits(HWND dialog, const std::string& name) {
    CRect client;
    ::GetClientRect(dialog, &client);
    const CRect ok = dlgprobe::RectIn(dialog, ::GetDlgItem(dialog, IDOK));
    for (HWND c = ::GetWindow(dialog, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(c)) continue;
        const CRect r = dlgprobe::RectIn(dialog, c);
        char kind[32] = {};
        ::GetClassName(c, kind, sizeof kind);
        const DWORD style = static_cast<DWORD>(::GetWindowLong(c, GWL_STYLE));
        if (std::string(kind) == WC_BUTTON && (style & 0xF) == BS_GROUPBOX) {
            EXPECT_LE(r.bottom, ok.top) << name;
            EXPECT_LE(r.right, client.right) << name;
        }
        char text[256] = {};
        ::GetWindowText(c, text, sizeof text);
        if (std::string(kind) != WC_STATIC || !text[0]) continue;
        int lines = 0;
        for (std::string_view rest = text; !rest.empty(); ++lines) {
            const size_t end = std::min(rest.find('\n'), rest.size());
            EXPECT_LE(ly::ControlTextWidth(c, rest.substr(0, end)), r.Width()) << name << ": " << text;
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        EXPECT_LE(lines * ly::ControlLineHeight(c), r.Height()) << name << ": " << text;
    }
}

// A picture of the dialog with each group of its list chosen in turn, one PNG a group named
// after PREFIX, the group's place and its caption.
ly::DialogAnswer ShootEveryGroup(const std::string& prefix, int groups, std::vector<std::string>& files) {
    ly::DialogAnswer answer(kDialog);
    for (int g = 0; g < groups; ++g)
        answer.Select(kGroups, g).Run([g, prefix, &files](HWND h) {
            const std::vector<std::string> captions = dlgprobe::ListTexts(h, kGroups);
            std::string name = prefix + "_" + std::to_string(g) + "_";
            for (char c : captions.at(static_cast<size_t>(g)))
                name +=
                    std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
            name += ".png";
            files.push_back(name);
            ExpectShownPageFits(h, name);
            ly::PumpMessages();
            EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / name).string())) << name;
        });
    answer.Press(IDCANCEL);
    return answer;
}

struct PreferencesCommands : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        app.InstallScoreViewDialogs();
        doc = OpenMadeScore("etude.enf", 2);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(frame->GetActiveScoreView(), nullptr);
    }
    void TearDown() override {
        ly::SetService<ly::ScoreViewDialogsService>(nullptr);
        lytest::FramedApp::TearDown();
    }
    // The menu command ID through the main window, as the menu sends it.
    void Menu(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    std::optional<std::string> Stored(std::int32_t id) {
        char name[16];
        std::snprintf(name, sizeof name, "%x", static_cast<unsigned>(id));
        return profile.store().ReadValue("Settings", name);
    }
};

TEST_F(PreferencesCommands, EveryGroupPageScreenshot) {
    std::vector<std::string> files;
    const int programGroups = static_cast<int>(app.GetPreferenceSet()->GetGroups().size());
    const int documentGroups = static_cast<int>(doc->GetPreferenceSet()->GetGroups().size());
    script.QueueDialog(ShootEveryGroup("preferences_program", programGroups, files));
    Menu(kProgramPreferences);
    script.QueueDialog(ShootEveryGroup("preferences_document", documentGroups, files));
    Menu(kDocumentPreferences);
    EXPECT_EQ(files.size(), static_cast<size_t>(programGroups + documentGroups));
    const auto dialogs = script.Records("Dialog");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].caption, "Program Preferences");
    EXPECT_EQ(dialogs[1].caption, "Document Preferences");
    for (const auto& d : dialogs) EXPECT_EQ(d.error, "");
}

// Both commands come from the menus; Program Preferences needs the program's preference set, and
// of the other dialogs of the score view the installed hooks open Transpose, the staff-list
// dialogs, Text Styles, Bracketing, the Guitar Chord Library and the image associations only.
TEST_F(PreferencesCommands, BothCommandsAreInTheMenusAndEnabledOnlyWhenTheyCanWork) {
    // The score window's menu bar has both, the bar without a document Program Preferences.
    HMENU shown = ::GetMenu(frame->m_hWnd);
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(ly::FindMenuWithCommand(shown, kProgramPreferences), nullptr);
    EXPECT_NE(ly::FindMenuWithCommand(shown, kDocumentPreferences), nullptr);
    CMenu empty;
    ASSERT_TRUE(empty.LoadMenu(128));
    EXPECT_NE(ly::FindMenuWithCommand(empty.m_hMenu, kProgramPreferences), nullptr);
    EXPECT_EQ(lytest::CommandEnabled(*frame, kProgramPreferences), TRUE);
    EXPECT_EQ(lytest::CommandEnabled(*view, kDocumentPreferences), TRUE);
    EXPECT_EQ(lytest::CommandEnabled(*view, 32851), TRUE);
    for (UINT staffLists : {32819u, 32939u, 35025u, 33212u, 32945u, 149u})
        EXPECT_EQ(lytest::CommandEnabled(*view, staffLists), TRUE);
    EXPECT_EQ(lytest::CommandEnabled(*view, 32814), TRUE);
    EXPECT_EQ(lytest::CommandEnabled(*view, 32815), FALSE);
    CLyrano4App bare;
    EXPECT_EQ(lytest::CommandEnabled(bare, kProgramPreferences), FALSE);
    EXPECT_EQ(bare.OnProgramPreferences(), IDCANCEL);
    EXPECT_TRUE(script.Records("Dialog").empty());
}

// Edit > System Manager, Part Linking, Staff Spacing, Text Styles and Bracketing open their
// dialogs on the active score (a two-staff piano score of chords).
TEST_F(PreferencesCommands, TheStaffListDialogsOpenFromTheEditMenuScreenshot) {
    const std::string path = (dir / "chords.enf").string();
    {
        lytest::ChordDoc made;
        ASSERT_TRUE(made.Prepare() && made.WriteScoreFile(path));
    }
    ASSERT_NE(OpenScore(path), nullptr);
    const struct {
        UINT command;
        UINT dialog;
        const char* caption;
        const char* picture;
        std::size_t rows;
    } cases[] = {{32819, 141, "System Manager", "system_manager_in_program.png", 2},
                 {32939, 183, "Re-link parts", "relink_in_program.png", 2},
                 {35025, 312, "Spacing", "spacing_in_program.png", 2},
                 {33212, 208, "Text style", "text_styles_in_program.png", 5},
                 {32945, 190, "Bracketing Options", "bracketing_in_program.png", 2}};
    HMENU shown = ::GetMenu(frame->m_hWnd);
    ASSERT_NE(shown, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_NE(ly::FindMenuWithCommand(shown, c.command), nullptr);
        std::size_t rows = 0;
        const std::string picture = c.picture;
        script.QueueDialog(ly::DialogAnswer(c.dialog)
                               .Run([&rows, picture](HWND h) {
                                   rows = dlgprobe::ListTexts(h, 1120).size();
                                   EXPECT_TRUE(
                                       ly::SaveWindowPicture(h, (lytest::OutputDir() / picture).string()));
                               })
                               .Press(IDCANCEL));
        Menu(c.command);
        EXPECT_EQ(rows, c.rows);
        const auto dialogs = script.Records("Dialog");
        ASSERT_FALSE(dialogs.empty());
        EXPECT_EQ(dialogs.back().caption, c.caption);
        EXPECT_EQ(dialogs.back().error, "");
    }
}

// Display units: the calibration length follows the unit, written with two decimals.
TEST_F(PreferencesCommands, UnitsConvertTheCalibrationLength) {
    std::vector<std::string> shown;
    auto read = [&shown](HWND h) { shown.push_back(dlgprobe::Text(h, kCalibration)); };
    script.QueueDialog(ly::DialogAnswer(kDialog)
                           .Select(kGroups, kUnitsGroup)
                           .SetText(kCalibration, "4.30")
                           .Select(kUnits, 1)
                           .Run(read)
                           .Select(kUnits, 0)
                           .Run(read)
                           .Select(kUnits, 0)  // no change: nothing converts
                           .Run(read)
                           .Press(IDCANCEL));
    Menu(kProgramPreferences);
    EXPECT_EQ(shown, (std::vector<std::string>{"10.92", "4.30", "4.30"}));
}

// The autosave rule enables the minutes box and the actions box it uses, on opening and on
// every change of the rule.
TEST_F(PreferencesCommands, TheAutosaveRuleEnablesTheBoxesItUses) {
    struct Case {
        int rule;
        bool minutes, actions;
    };
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, false, false}};
    for (const Case& opened : cases) {
        app.SetPreferenceInt(kAutosave, opened.rule);
        std::vector<std::vector<bool>> enabled;
        auto read = [&enabled](HWND h) {
            enabled.push_back({dlgprobe::Enabled(h, kMinutes), dlgprobe::Enabled(h, kMinutesSpin),
                               dlgprobe::Enabled(h, kActions), dlgprobe::Enabled(h, kActionsSpin)});
        };
        ly::DialogAnswer answer(kDialog);
        answer.Select(kGroups, kAutosaveGroup).Run(read);
        for (const Case& c : cases) answer.Check(kAutosave + c.rule).Run(read);
        script.QueueDialog(answer.Press(IDCANCEL));
        Menu(kProgramPreferences);
        ASSERT_EQ(enabled.size(), 5u);
        SCOPED_TRACE("opened with rule " + std::to_string(opened.rule));
        const std::vector<bool> first = {opened.minutes, opened.minutes, opened.actions, opened.actions};
        EXPECT_EQ(enabled[0], first);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            EXPECT_EQ(enabled[i + 1], (std::vector<bool>{c.minutes, c.minutes, c.actions, c.actions}))
                << "rule " << c.rule;
        }
    }
}

// OK writes every item of the document's preferences to the profile, though they are not read
// from it, and the active score takes them.
TEST_F(PreferencesCommands, DocumentPreferencesOkWritesTheItemsToTheProfile) {
    constexpr int kSystemsGroup = 1, kScoreSymbolsGroup = 2;
    constexpr int kPartNames = 8240, kRehearsalMarks = 8224, kMeasureNumbers = 8243, kStartNumber = 8242;
    EXPECT_FALSE(Stored(kPartNames).has_value());
    g_paletteSet.SetRehearsalLetters(false);
    std::string appearance;
    script.QueueDialog(ly::DialogAnswer(kDialog)
                           .Select(kGroups, kSystemsGroup)
                           .Run([&appearance](HWND h) { appearance = dlgprobe::Chosen(h, kMeasureNumbers); })
                           .Select(kPartNames, 3)
                           .Select(kGroups, kScoreSymbolsGroup)
                           .Select(kRehearsalMarks, 1)
                           .Press(IDOK));
    Menu(kDocumentPreferences);
    // The measure numbers' list beside the starting number's spin control shows its own value.
    EXPECT_EQ(appearance, "Every measure");
    EXPECT_EQ(doc->GetPreferenceInt(kPartNames), 3);
    EXPECT_EQ(Stored(kPartNames), "3");
    EXPECT_EQ(Stored(kStartNumber), "1");
    EXPECT_EQ(Stored(8256), "Times New Roman");
    EXPECT_EQ(Stored(8196), "1");
    // The document re-read its display settings: the palettes show rehearsal letters.
    EXPECT_NE(g_paletteSet.m_nRehearsalLetters, 0);
    g_paletteSet.SetRehearsalLetters(false);
}

// The Text styles button of the document preferences sends its command to the view.
TEST_F(PreferencesCommands, ACommandButtonSendsItsCommandToTheView) {
    int styles = 0;
    auto hooks = std::make_shared<ly::ScoreViewDialogs>(*ly::GetScoreViewDialogs());
    hooks->textStyles = [&styles](CScore&, CEditTransaction&) { ++styles; };
    ly::ScopedService<ly::ScoreViewDialogsService> installed(hooks);
    script.QueueDialog(ly::DialogAnswer(kDialog).Press(8292).Press(IDCANCEL));
    Menu(kDocumentPreferences);
    EXPECT_EQ(styles, 1);
}

// The MIDI views' display: Measure:Bit:Tick / Tick Number set setting 1282 to 0 / 1, Value 0-127 /
// Percent setting 1283 to 1 / 0, each pair with its radio mark.
TEST_F(PreferencesCommands, MidiTimesAndVelocitiesAreShownAsChosen) {
    const struct {
        UINT command, other;
        std::int32_t setting, value;
    } cases[] = {
        {22416, 22417, 1282, 1}, {22417, 22416, 1282, 0}, {22415, 22414, 1283, 0}, {22414, 22415, 1283, 1}};
    for (const auto& c : cases) {
        frame->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(app.GetSettingInt(c.setting), c.value) << c.command;
        EXPECT_TRUE(lytest::CommandMarked(app, c.command)) << c.command;
        EXPECT_FALSE(lytest::CommandMarked(app, c.other)) << c.command;
    }
}

// Help > Manual On My Computer without the manual in the program folder asks for it, starting in
// the folder of the one chosen last, keeps the choice and opens it; the manuals on line have no
// address and open nothing.
TEST_F(PreferencesCommands, TheManualIsAskedForKeptAndOpened) {
    const std::string manual = (dir / "docs" / "Using_Lyrano_5.pdf").string();
    std::filesystem::create_directories(dir / "docs");
    std::ofstream(manual) << "%PDF-1.4\n";
    for (UINT online : {331u, 334u, 336u}) frame->SendMessage(WM_COMMAND, online, 0);
    EXPECT_TRUE(script.Records("ShellOpen").empty());
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, manual).Press(IDOK));
    script.Queue("ShellOpen", 1);
    frame->SendMessage(WM_COMMAND, 335, 0);
    EXPECT_EQ(app.GetSettingString(1538), manual);
    const auto opened = script.Records("ShellOpen");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].text.find("Using_Lyrano_5.pdf"), std::string::npos) << opened[0].text;
}

}  // namespace preferences_commands_test
