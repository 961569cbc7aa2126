// The Expression dialog and its definitions file.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "dialogs/expression_dialog.h"
#include "platform/controls.h"
#include "platform/datafiles.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/support/test_support.h"

namespace expression_dialog_test {

// Checks how definition files are parsed into entries and how the dialog presents them. The parser
// tests call ReadExpressionDefinitions directly and compare GetDefinitions; the dialog tests place
// the sample file in a temporary data folder, run DoModal under a script and capture the controls
// with Look. The chosen language belongs to the class and not to one dialog, so it passes from one
// opening to the next, and the fixture sets it to 0 before and after its tests.
constexpr int kCombo = CExpressionDlg::kCombo;
constexpr int kDefinition = CExpressionDlg::kDefinition;
// The radio button ids are consecutive and give the language number by subtraction: 1180 - 1179 is
// 1 for German, 1182 - 1179 is 3 for English. The id between them, 1181, gives 2, the number of
// the @french section.
constexpr int kItalian = 1179, kGerman = 1180, kEnglish = 1182;

// Binary mode keeps the carriage return and the single byte 0xE8 of the sample as they are. The
// stream is a temporary, closed at the end of its statement, so the bytes are written before a
// dialog reads them.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A definitions file in the user's data folder of a temporary home, read by the dialog.
const char* const kFile =
    "  Allegro|fast and lively   \r\n"
    "Adagio|slow and at ease\n"
    "@ENGLISH\n"
    "slow|not fast\n"
    "broad|wide and unhurried\n"
    "@klingon\n"
    "ab|c\n"
    "a|b\n"
    "@German\n"
    "Langsam|slow\n"
    "just a definition line\n"
    "@french\n"
    "Tr\xe8s vite|very fast\n";

TEST(ExpressionDefinitions, SectionsShortLinesAndBarsMakeTheEntries) {
    lytest::TempDir dir;
    WriteFile(dir / "expressions.dat", kFile);
    CExpressionDlg dialog;
    ASSERT_TRUE(dialog.ReadExpressionDefinitions((dir / "expressions.dat").string()));
    // Entries come in file order. Lines before the first header get language 0, outer blanks and
    // the carriage return are dropped, and a line without a bar becomes a definition with an empty
    // term. "ab|c" with four characters is kept where "a|b" with three is not. The byte 0xE8 is
    // returned as the UTF-8 pair C3 A8.
    const struct {
        int language;
        const char* term;
        const char* definition;
    } expected[] = {
        {0, "Allegro", "fast and lively"},
        {0, "Adagio", "slow and at ease"},
        {3, "slow", "not fast"},
        {3, "broad", "wide and unhurried"},
        {3, "ab", "c"},  // "@klingon" keeps English; "a|b" is too short
        {1, "Langsam", "slow"},
        {1, "", "just a definition line"},
        {2, "Tr\xc3\xa8s vite", "very fast"},
    };
    const auto& list = dialog.GetDefinitions();
    // Fatal on purpose: the loop below runs over list and indexes expected, so a longer list would
    // read past the table.
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].language, expected[i].language) << i;
        EXPECT_EQ(list[i].term, expected[i].term) << i;
        EXPECT_EQ(list[i].definition, expected[i].definition) << i;
    }
    // A second file is appended.
    WriteFile(dir / "more.dat", "Presto|very fast\n");
    ASSERT_TRUE(dialog.ReadExpressionDefinitions((dir / "more.dat").string()));
    ASSERT_EQ(dialog.GetDefinitions().size(), std::size(expected) + 1);
    // The first file ended in its French section, yet this line has language 0: a section does not
    // carry over into the next file.
    EXPECT_EQ(dialog.GetDefinitions().back().language, 0);
}

TEST(ExpressionDefinitions, AMissingFileGivesNoEntries) {
    lytest::TempDir dir;
    CExpressionDlg dialog;
    EXPECT_FALSE(dialog.ReadExpressionDefinitions((dir / "none.dat").string()));
    EXPECT_TRUE(dialog.GetDefinitions().empty());
}

// The file shipped beside the program: terms with definitions in all four languages.
TEST(ExpressionDefinitions, TheShippedFileHoldsTermsOfEveryLanguage) {
    lytest::TempDir home;
    // Points the user's data folder at an empty directory, so an expressions.dat in the real home
    // is not the one tested.
    lytest::ScopedEnv data("XDG_DATA_HOME", home.path().string().c_str());
    CExpressionDlg dialog;
    ASSERT_TRUE(dialog.ReadExpressionDefinitions(ly::FindDataFile(CExpressionDlg::kFileName)));
    int counts[4] = {};
    for (const ExpressionDefinition& entry : dialog.GetDefinitions()) {
        // These two checks are fatal because the language indexes counts, which has four elements.
        ASSERT_GE(entry.language, 0);
        ASSERT_LE(entry.language, 3);
        ++counts[entry.language];
        EXPECT_FALSE(entry.term.empty()) << entry.definition;
        EXPECT_FALSE(entry.definition.empty()) << entry.term;
    }
    for (int count : counts) EXPECT_GE(count, 10);
}

// Members are built in the order written: home has to come before data, which takes its path. The
// constructor body runs after both and writes the sample to the place where the dialog looks for
// its file.
struct ExpressionDialog : ::testing::Test {
    lytest::TempDir home;
    lytest::ScopedEnv data{"XDG_DATA_HOME", home.path().string().c_str()};
    ly::ScriptedInteractions script;
    ExpressionDialog() {
        WriteFile(home / "lyrano" / "expressions.dat", kFile);
        CExpressionDlg::SetLanguage(0);
    }
    ~ExpressionDialog() override { CExpressionDlg::SetLanguage(0); }

    struct Seen {
        // Stays -1 when no language button is checked, which matches no expected row.
        int language = -1;
        std::vector<std::string> terms;
        std::string text, definition;
    };
    // Has to run inside a script step, since the controls exist only while the dialog is open.
    // Everything is copied into strings, so the result can be compared after DoModal has returned.
    static Seen Look(HWND h) {
        Seen seen;
        for (int id = kItalian; id <= kEnglish; ++id)
            if (IsDlgButtonChecked(h, id) == BST_CHECKED) seen.language = id - kItalian;
        const int count = static_cast<int>(SendDlgItemMessage(h, kCombo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            // CB_GETLBTEXT is given no buffer length, so the terms of the sample have to fit in 64
            // bytes with their terminator.
            char item[64] = {};
            SendDlgItemMessage(h, kCombo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
            seen.terms.push_back(item);
        }
        char text[128] = {};
        GetDlgItemText(h, kCombo, text, sizeof text);
        seen.text = text;
        GetDlgItemText(h, kDefinition, text, sizeof text);
        seen.definition = text;
        return seen;
    }
};

TEST_F(ExpressionDialog, OpeningWithATermOfAnotherLanguageShowsThatLanguage) {
    // The term is found whatever its case and in whichever section holds it. The list then shows
    // that section sorted, so "slow, broad, ab" of the file becomes "ab, broad, slow". Unknown
    // text falls back to language 0 with an empty definition.
    const struct {
        const char* text;
        int language;
        std::vector<std::string> terms;
        const char* definition;
    } table[] = {
        {"SLOW", 3, {"ab", "broad", "slow"}, "not fast"},
        {"allegro", 0, {"Adagio", "Allegro"}, "fast and lively"},
        {"Langsam", 1, {"", "Langsam"}, "slow"},
        {"nothing known", 0, {"Adagio", "Allegro"}, ""},
    };
    for (const auto& row : table) {
        // Starts from French, which no row expects, so the language seen must come from the lookup
        // of the text.
        CExpressionDlg::SetLanguage(2);
        CExpressionDlg dialog;
        dialog.m_strText = row.text;
        Seen seen;
        script.QueueDialog(
            ly::DialogAnswer(CExpressionDlg::kTemplate).Run([&](HWND h) { seen = Look(h); }).Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK) << row.text;
        EXPECT_EQ(seen.language, row.language) << row.text;
        EXPECT_EQ(seen.terms, row.terms) << row.text;
        EXPECT_EQ(seen.text, row.text) << row.text;
        EXPECT_EQ(seen.definition, row.definition) << row.text;
        // The text comes back as it was given: "SLOW" finds the entry "slow" but is not respelled.
        EXPECT_EQ(dialog.m_strText, row.text);
        EXPECT_EQ(dialog.m_strDefinition, row.definition) << row.text;
        EXPECT_EQ(CExpressionDlg::GetLanguage(), row.language) << row.text;
    }
}

TEST_F(ExpressionDialog, TheLanguageChosenStaysForTheNextOpeningWithoutText) {
    {
        CExpressionDlg dialog;
        dialog.m_strText = "broad";
        // Cancelling does not undo the change of language: "broad" has moved it from 0 to 3 on
        // opening, and the second dialog still finds 3.
        script.QueueDialog(ly::DialogAnswer(CExpressionDlg::kTemplate).Press(IDCANCEL));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    CExpressionDlg dialog;
    Seen seen;
    script.QueueDialog(
        ly::DialogAnswer(CExpressionDlg::kTemplate).Run([&](HWND h) { seen = Look(h); }).Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(seen.language, 3);
    EXPECT_EQ(seen.terms, (std::vector<std::string>{"ab", "broad", "slow"}));
    // The list is filled but no term is preselected, so OK returns an empty text.
    EXPECT_EQ(seen.text, "");
    EXPECT_EQ(dialog.m_strText, "");
}

TEST_F(ExpressionDialog, TypingChoosingAndAnotherLanguageShowTheDefinitionScreenshot) {
    CExpressionDlg dialog;
    Seen typed, chosen, german;
    // The definition follows typed text in any case. Entry 1 is counted in the sorted list
    // (Adagio, Allegro), so it chooses Allegro.
    script.QueueDialog(ly::DialogAnswer(CExpressionDlg::kTemplate)
                           .SetText(kCombo, "aDAGIO")
                           .Run([&](HWND h) { typed = Look(h); })
                           .Select(kCombo, 1)
                           .Run([&](HWND h) { chosen = Look(h); })
                           .Check(kGerman)
                           .Run([&](HWND h) {
                               german = Look(h);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "expression_dialog.png").string()));
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(typed.definition, "slow and at ease");
    EXPECT_EQ(chosen.text, "Allegro");
    EXPECT_EQ(chosen.definition, "fast and lively");
    EXPECT_EQ(german.language, 1);
    EXPECT_EQ(german.terms, (std::vector<std::string>{"", "Langsam"}));
    // Changing the language replaces the list but not the text or its definition, though the
    // German list has no Allegro.
    EXPECT_EQ(german.text, "Allegro");
    EXPECT_EQ(german.definition, "fast and lively");
    EXPECT_EQ(dialog.m_strText, "Allegro");
    EXPECT_EQ(CExpressionDlg::GetLanguage(), 1);
}

}  // namespace expression_dialog_test
