// The "Text style" dialog, its "Style name" question and the "Text Style Library", answered by a
// script as the user's clicks and typing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/text_styles_dialog.h"
#include "dialogs/text_styles_lib_dialog.h"
#include "dialogs/text_styles_new_dialog.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "score/textstyle.h"
#include "tests/support/dialog_probe.h"
#include "tests/support/test_support.h"

namespace text_styles_dialog_test {

using dlgprobe::Enabled;

constexpr int kList = CTextStylesDlg::kList;

// The list's entries in their order.
std::vector<std::string> Entries(HWND h, int id = kList) { return dlgprobe::ListTexts(h, id); }

// Gives the selected entry's text, or an empty string when nothing is selected. The negative index
// has to be caught before the cast, which would turn it into a huge position.
std::string Selected(HWND h) {
    const int i = dlgprobe::ListSelected(h, kList);
    return i < 0 ? std::string() : Entries(h)[static_cast<std::size_t>(i)];
}

void SavePicture(HWND dialog, const char* name) {
    EXPECT_TRUE(ly::SaveWindowPicture(dialog, (lytest::OutputDir() / name).string()));
}

// Copies the first style of a fresh table, so every field but the name and the font height keeps
// that style's value. The copy is complete before the temporary table goes. By the Windows rule
// for lfHeight, a negative height is a character height.
tagETextStyle UserStyle(const char* name, int height) {
    tagETextStyle style = CETextStyleMgr()[0];
    style.SetName(name);
    style.font.lfHeight = height;
    return style;
}

// The score's five styles and three of the user's ("Style A" 5, "Style B" 6, "Style C" 7); the
// sorted list shows them at the same positions. The library starts empty.
struct TextStyles : ::testing::Test {
    // Leaves eight styles in the table: indexes 0 to 4 are the score's, 5 to 7 the user's. The
    // library file is removed here as well, in case an earlier run ended before its destructor
    // could do it.
    TextStyles() {
        for (const char* name : {"Style A", "Style B", "Style C"}) table.Add(UserStyle(name, -20));
        RemoveLibrary();
    }
    ~TextStyles() override { RemoveLibrary(); }
    static void RemoveLibrary() {
        // The library writes its file when it goes: it is gone before the file is removed.
        const std::filesystem::path path = CETextStyleLib().GetFilePath();
        // With an error code given, remove does not throw, so a library file that is not there is
        // no failure.
        std::error_code error;
        std::filesystem::remove(path, error);
    }
    // The tests hand this table to the dialog and read its changes back from it after DoModal.
    CETextStyleMgr table;
    ly::ScriptedInteractions script;
};

TEST_F(TextStyles, OpensOnTheCurrentStyleWithTheUserButtonsForUserStylesOnlyScreenshot) {
    CTextStylesDlg dialog(table, "Let's make music!");
    // The current style is a table index, whereas the script's Select takes a list position. Index
    // 3 is " Composer", which its leading space sorts to position 0. For the user's styles the two
    // numbers agree, so position 6 below is also table index 6.
    dialog.m_nCurrent = 3;
    std::vector<std::string> entries;
    std::string first, second;
    // Both start as the opposite of what is expected, so a probe that did not run would be
    // noticed. The first joins the buttons with "or", as neither may be enabled; the second with
    // "and", as both must be.
    bool fixedButtons = true, userButtons = false;
    script.QueueDialog(ly::DialogAnswer(CTextStylesDlg::kTemplate)
                           .Run([&](HWND h) {
                               entries = Entries(h);
                               first = Selected(h);
                               fixedButtons = Enabled(h, CTextStylesDlg::kDeleteStyle) ||
                                              Enabled(h, CTextStylesDlg::kSaveStyle);
                           })
                           .Select(kList, 6)
                           .Run([&](HWND h) {
                               second = Selected(h);
                               userButtons = Enabled(h, CTextStylesDlg::kDeleteStyle) &&
                                             Enabled(h, CTextStylesDlg::kSaveStyle);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "text_styles_dialog.png").string()));
                           })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(entries, (std::vector<std::string>{" Composer", " Part names", " Title", "Default", "Lyric",
                                                 "Style A", "Style B", "Style C"}));
    EXPECT_EQ(first, " Composer");
    EXPECT_FALSE(fixedButtons);
    EXPECT_EQ(second, "Style B");
    EXPECT_TRUE(userButtons);
    EXPECT_EQ(dialog.GetTableIndex(), 6);
    EXPECT_TRUE(dialog.GetDeleted().empty());
}

// The name question comes back until a name is accepted: "lyric" clashes with "Lyric" because case
// does not count, an empty name is refused as well, and "Chorus" passes. No message box appears
// for either refusal.
TEST_F(TextStyles, AddingRefusesATakenNameSilentlyAndSelectsTheNewStyleScreenshot) {
    CTextStylesDlg dialog(table, "");
    dialog.m_nCurrent = 0;
    // Answers are matched by the template they name: the main dialog opens first although its
    // answer is queued last. Answers for the same template are used in the order queued, which is
    // why "Chorus" must come third. Control 1136 of the font dialog takes the face name.
    script.QueueDialog(ly::DialogAnswer("Font").SetText(1136, "Arial").SetText(1138, "14").Press(IDOK));
    for (const char* name : {"lyric", "", "Chorus"})
        script.QueueDialog(ly::DialogAnswer(CTextStylesNewDlg::kTemplate)
                               .SetText(CTextStylesNewDlg::kNameEdit, name)
                               .Run([](HWND h) { SavePicture(h, "text_style_name_dialog.png"); })
                               .Press(IDOK));
    std::string selected;
    script.QueueDialog(ly::DialogAnswer(CTextStylesDlg::kTemplate)
                           .Press(CTextStylesDlg::kAddStyle)
                           .Run([&](HWND h) { selected = Selected(h); })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // Nothing left pending proves that all three names were asked for.
    EXPECT_EQ(script.PendingDialogs(), 0);
    EXPECT_TRUE(script.Records("MessageBox").empty());
    EXPECT_EQ(selected, "Chorus");
    ASSERT_EQ(table.GetSize(), 9);
    EXPECT_EQ(table[8].GetName(), "Chorus");
    EXPECT_EQ(table[8].GetFaceName(), "Arial");
    // The font answer sets no colour; the new style has that of entry 0, which is also the current
    // style here.
    EXPECT_EQ(table[8].color, table[0].color);
    // The new style is appended to the table as index 8, although the sorted list shows "Chorus"
    // before "Default"; the result must be the table index, not the list position.
    EXPECT_EQ(dialog.GetTableIndex(), 8);
}

// The delete command checks the style itself and does not rely on its button being disabled. The
// script enables the button by hand to get past that first barrier; the command then answers with
// a message and leaves the table and the deleted list as they were.
TEST_F(TextStyles, AStandardStyleIsNotDeleted) {
    CTextStylesDlg dialog(table, "");
    dialog.m_nCurrent = 1;
    script.QueueDialog(
        ly::DialogAnswer(CTextStylesDlg::kTemplate)
            .Run([](HWND h) { EnableWindow(GetDlgItem(h, CTextStylesDlg::kDeleteStyle), TRUE); })
            .Press(CTextStylesDlg::kDeleteStyle)
            .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const auto messages = script.Records("MessageBox");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "You cannot delete standard 'Lyric' style!");
    EXPECT_EQ(table.GetSize(), 8);
    EXPECT_TRUE(dialog.GetDeleted().empty());
}

// Deleting table styles records their indexes in the table, and the current style after OK is
// named by its index in the table, however many styles were deleted before it.
TEST_F(TextStyles, DeletedStylesAndTheCurrentStyleAreTableIndexes) {
    CTextStylesDlg dialog(table, "");
    // Index 5 is "Style A", the first of the user's styles, so both deletions fall before the
    // style that ends up current.
    dialog.m_nCurrent = 5;
    std::vector<std::string> after;
    script.QueueDialog(ly::DialogAnswer(CTextStylesDlg::kTemplate)
                           .Press(CTextStylesDlg::kDeleteStyle)  // Style A: Style B is selected next
                           .Press(CTextStylesDlg::kDeleteStyle)  // Style B: Style C
                           .Run([&](HWND h) { after = Entries(h); })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const auto messages = script.Records("MessageBox");
    // One message for each deletion; the first names the style whose texts go over to the default
    // style.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              "All texts associated with 'Style A' style will be associated with default style.\n");
    EXPECT_EQ(after.back(), "Style C");
    EXPECT_EQ(after.size(), 6u);
    // "Style B" is recorded as 6, its place in the table, although it had moved up to list
    // position 5 once "Style A" was gone. "Style C" likewise stands at list position 5 in the end
    // but is returned as 7.
    EXPECT_EQ(dialog.GetDeleted(), (std::vector<int>{5, 6}));
    EXPECT_EQ(dialog.GetTableIndex(), 7);
    // The table keeps its places: the deleted styles stay where they were.
    ASSERT_EQ(table.GetSize(), 8);
    EXPECT_EQ(table[7].GetName(), "Style C");
}

// A style added in this same session is really taken out of the table again, which goes from eight
// to nine and back to eight. A style that was there before keeps its place and has its index
// recorded instead; here the record must stay empty.
TEST_F(TextStyles, DeletingAnAddedStyleRecordsNothing) {
    CTextStylesDlg dialog(table, "");
    dialog.m_nCurrent = 7;
    // The font question is confirmed unchanged; Add needs an answer for it as well as for the
    // name.
    script.QueueDialog(ly::DialogAnswer("Font").Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(CTextStylesNewDlg::kTemplate)
                           .SetText(CTextStylesNewDlg::kNameEdit, "Verse")
                           .Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(CTextStylesDlg::kTemplate)
                           .Press(CTextStylesDlg::kAddStyle)
                           .Press(CTextStylesDlg::kDeleteStyle)
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.GetDeleted().empty());
    EXPECT_EQ(table.GetSize(), 8);
}

TEST_F(TextStyles, RestrictedModeKeepsTheStyleButAllowsModifyingSavingAndLoading) {
    CTextStylesDlg dialog(table, "");
    dialog.m_nCurrent = 6;
    // Restricted mode fixes the choice of style: the list, Add and Delete are disabled even though
    // index 6 is a user style, for which Delete is otherwise enabled.
    dialog.m_bRestricted = true;
    // Each flag starts as the opposite of its expected value, so the probe must run for the checks
    // to pass.
    bool list = true, add = true, del = true, modify = false, save = false, load = false;
    script.QueueDialog(ly::DialogAnswer("Font").SetText(1136, "Arial").Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(CTextStylesDlg::kTemplate)
                           .Run([&](HWND h) {
                               list = Enabled(h, kList);
                               add = Enabled(h, CTextStylesDlg::kAddStyle);
                               del = Enabled(h, CTextStylesDlg::kDeleteStyle);
                               modify = Enabled(h, CTextStylesDlg::kModifyStyle);
                               save = Enabled(h, CTextStylesDlg::kSaveStyle);
                               load = Enabled(h, CTextStylesDlg::kLoadStyles);
                           })
                           .Press(CTextStylesDlg::kModifyStyle)
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(list);
    EXPECT_FALSE(add);
    EXPECT_FALSE(del);
    EXPECT_TRUE(modify);
    EXPECT_TRUE(save);
    EXPECT_TRUE(load);
    // Modifying replaces the font in the same table entry; its name and index do not change.
    EXPECT_EQ(table[6].GetFaceName(), "Arial");
    EXPECT_EQ(table[6].GetName(), "Style B");
    EXPECT_EQ(dialog.GetTableIndex(), 6);
}

TEST_F(TextStyles, SavingAsksBeforeOverwritingAndLoadingAddsOnlyNewStylesScreenshot) {
    {
        // Style B saved, then saved again: the second time the question comes (answered No).
        CTextStylesDlg dialog(table, "");
        dialog.m_nCurrent = 6;
        // Message answers are used in order: the first closes the report of the successful save,
        // the second says No to overwriting.
        script.QueueMessageBox(IDOK);
        script.QueueMessageBox(IDNO);
        script.QueueDialog(ly::DialogAnswer(CTextStylesDlg::kTemplate)
                               .Press(CTextStylesDlg::kSaveStyle)
                               .Press(CTextStylesDlg::kSaveStyle)
                               .Press(IDCANCEL));
        // Cancel does not take the save back: the library opened below still holds the style.
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        const auto messages = script.Records("MessageBox");
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text,
                  "Style B has been successfully added to text styles library and can be imported to each "
                  "ENF document.");
        EXPECT_EQ(messages[1].caption, "Text style exists");
        EXPECT_EQ(messages[1].text,
                  "Text style named Style B already exists in library. Do you want to overwrite the old "
                  "style with the new one?");
    }
    {
        // The block matters: the library writes its file when it is destroyed, so "Refrain" has to
        // be on disk before the next dialog reads the library.
        CETextStyleLib library;
        // One entry, because saving the same name twice asked about overwriting and did not add a
        // second copy.
        ASSERT_EQ(library.GetSize(), 1);
        library.Add(UserStyle("Refrain", -24));
    }
    // Both library styles chosen: Style B is in the table already, Refrain is added.
    CTextStylesDlg dialog(table, "");
    dialog.m_nCurrent = 5;
    std::vector<std::string> offered;
    std::string selected;
    // The item numbers are positions in the sorted library list, where "Refrain" comes before
    // "Style B" although it was added later.
    script.QueueDialog(ly::DialogAnswer(CTextStylesLibDialog::kTemplate)
                           .Run([&](HWND h) { offered = Entries(h, CTextStylesLibDialog::kList); })
                           .SelectItems(CTextStylesLibDialog::kList, {0, 1})
                           .Run([](HWND h) { SavePicture(h, "text_style_library_dialog.png"); })
                           .Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(CTextStylesDlg::kTemplate)
                           .Press(CTextStylesDlg::kLoadStyles)
                           .Run([&](HWND h) { selected = Selected(h); })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(offered, (std::vector<std::string>{"Refrain", "Style B"}));
    // Of the two chosen styles one is new, so eight become nine; the name already in the table is
    // skipped without a message answer being needed.
    ASSERT_EQ(table.GetSize(), 9);
    EXPECT_EQ(table[8].GetName(), "Refrain");
    // The list position chosen before stays chosen: it now shows Refrain.
    EXPECT_EQ(selected, "Refrain");
}

TEST_F(TextStyles, LibraryRemoveThenCancelPutsTheStylesBackAtTheEnd) {
    {
        // Each block's library writes its file at the closing brace, and the next one reads it
        // from there; two open at once could overwrite each other's entries.
        CETextStyleLib library;
        // The library accepts "bass" and "Bass" as two styles, unlike the style name question,
        // which refuses a name that differs only in case.
        for (const char* name : {"Alto", "bass", "Bass"}) library.Add(UserStyle(name, -12));
    }
    {
        CETextStyleLib library;
        CTextStylesLibDialog dialog(library);
        std::vector<std::string> left;
        // Sorted: "Alto", then the two basses; the first of them is removed.
        script.QueueDialog(ly::DialogAnswer(CTextStylesLibDialog::kTemplate)
                               .SelectItems(CTextStylesLibDialog::kList, {1})
                               .Press(CTextStylesLibDialog::kRemove)
                               .Run([&](HWND h) { left = Entries(h, CTextStylesLibDialog::kList); })
                               .Press(IDCANCEL));
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        // Two entries are left while the dialog is still open, so Remove works at once and Cancel
        // has to restore what it took.
        EXPECT_EQ(left.size(), 2u);
        // All three are back after Cancel. "Alto" was not removed and is still first; the restored
        // style is added behind the others.
        ASSERT_EQ(library.GetSize(), 3);
        EXPECT_EQ(library[0].GetName(), "Alto");
    }
    // Styles whose names differ only in case are chosen each by its own entry.
    CETextStyleLib library;
    // Read from the file again, so the restored style was written as well. This library is
    // destroyed before the fixture's destructor runs, so its last write comes before the file is
    // removed.
    ASSERT_EQ(library.GetSize(), 3);
    // This first dialog just finds out where "Bass" stands, since the order of the two basses is
    // not assumed. A second dialog is needed because the positions for SelectItems are fixed when
    // its answer is built, before that dialog opens.
    CTextStylesLibDialog dialog(library);
    int chosenEntry = -1;
    script.QueueDialog(ly::DialogAnswer(CTextStylesLibDialog::kTemplate)
                           .Run([&](HWND h) {
                               const auto entries = Entries(h, CTextStylesLibDialog::kList);
                               for (std::size_t i = 0; i < entries.size(); ++i)
                                   if (entries[i] == "Bass") chosenEntry = static_cast<int>(i);
                           })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // Stops here if "Bass" was not listed, since -1 is no position to select.
    ASSERT_GE(chosenEntry, 0);
    CTextStylesLibDialog chooser(library);
    script.QueueDialog(ly::DialogAnswer(CTextStylesLibDialog::kTemplate)
                           .SelectItems(CTextStylesLibDialog::kList, {chosenEntry})
                           .Press(IDOK));
    ASSERT_EQ(chooser.DoModal(), IDOK);
    ASSERT_EQ(chooser.m_chosen.GetSize(), 1);
    // The exact spelling proves that the chosen entry led to its own style; a lookup by name that
    // ignored case could return "bass".
    EXPECT_EQ(chooser.m_chosen[0].GetName(), "Bass");
}

}  // namespace text_styles_dialog_test
