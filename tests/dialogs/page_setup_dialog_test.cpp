// The Document Page Setup dialog, answered by a script: document layouts, paper and orientation,
// the available layouts of the library and its management, and how the dialog ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/page_setup_dialog.h"
#include "dialogs/page_template_dialog.h"
#include "platform/controls.h"
#include "platform/datafiles.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/dialogs/page_settings_fixture.h"
#include "tests/support/test_support.h"

namespace page_setup_dialog_test {

// Drives the Document Page Setup dialog with queued answers and checks the lists it offers, the
// page setup it returns and the layout library file it writes. A test may first write its own
// library, then fills the dialog's public pageSetup, queues the answer and calls DoModal. The
// queued steps run during that call and copy the controls into locals for checking afterwards.
// Library and dialog meet in one file in the user's data folder, which the fixture deletes before
// and after a test. The library has 24 built-in layouts, so a count of 25 means one layout of the
// user's.
constexpr int kLayoutCombo = 2038, kPaperCombo = 2036, kOrientationCombo = 2055;
constexpr int kFrontCombo = 2069, kCentredCombo = 2049, kLeftCombo = 2070, kRightCombo = 2073;
constexpr int kAvailableGroup = 2065, kAvailableList = 2056;
constexpr int kAdd = 2060, kEdit = 2061, kRemove = 2062, kApply = 3;
constexpr int kAllParts = 1158;
constexpr int kNameEdit = 1185, kPaperList = 1137;

// The flag list must match the kind of control, because list boxes and combo boxes use different
// message numbers. An empty control, or an error value of -1 for the count, gives an empty vector.
std::vector<std::string> Items(HWND dialog, int id, bool list = false) {
    std::vector<std::string> items;
    const int n = static_cast<int>(SendDlgItemMessage(dialog, id, list ? LB_GETCOUNT : CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // Neither message carries a buffer size, so the array must have room for the longest row
        // and its terminator.
        char text[256] = {};
        SendDlgItemMessage(dialog, id, list ? LB_GETTEXT : CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.emplace_back(text);
    }
    return items;
}

// Returns the row, or -1 when nothing is selected, as LB_ERR and CB_ERR are both -1. The tests use
// that value to tell "no choice" from row 0.
int Selected(HWND dialog, int id, bool list = false) {
    return static_cast<int>(SendDlgItemMessage(dialog, id, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0));
}

std::string Text(HWND dialog, int id) {
    char text[256] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
// Reads the control's own style bit. IsWindowVisible would also depend on the windows above it, so
// it would report a shown control as hidden while the dialog itself is not visible.
bool Visible(HWND dialog, int id) {
    return (GetWindowLong(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE) != 0;
}

std::string LibraryPath() { return ly::UserDataFilePath(PageLayoutLibrary::kFileName); }

// Sizes are in units of 360 to the millimetre: 80000 gives 222 mm and 90000 gives 250 mm, the
// numbers seen in the descriptions below. SetDefaults comes first so that the values set after it
// stand.
PageTemplate Custom(const std::string& name) {
    PageTemplate t;
    t.SetDefaults();
    t.paperType = ly::kPaperCustom;
    t.orientation = ly::kPortrait;
    t.paperWidth = 80000;
    t.paperHeight = 90000;
    t.name = name;
    return t;
}

// Every test starts from the built-in library, or from LAYOUTS appended to it, in the user's copy.
struct PageSetupDialog : ::testing::Test {
    ly::ScriptedInteractions script;
    lytest::PageSettings settings{1, 0, 0};
    // Removing a file that does not exist is no error, so this also works when an earlier test
    // left nothing behind.
    void SetUp() override { std::filesystem::remove(LibraryPath()); }
    void TearDown() override { std::filesystem::remove(LibraryPath()); }
    // Appends the given layouts behind the built-ins; the tests count on this order when they look
    // at row 4 or at the last layout. The ASSERT leaves only this helper, so a failed save is
    // reported but the calling test goes on.
    void SaveLibrary(const std::vector<PageTemplate>& added) {
        PageLayoutLibrary library;
        library.ResetToBuiltIns();
        for (const PageTemplate& t : added) library.Add(t);
        ASSERT_TRUE(library.SavePageLibrary());
    }
};

// A recognised page puts three rows in front of the four usual ones, so Facing moves from row 2 to
// row 5. Row 2 is then the separator, which is why only that pass selects it.
TEST_F(PageSetupDialog, DocumentLayoutsOfferRecognitionOnlyWithRecognisedPages) {
    for (bool recognised : {false, true}) {
        CDialogDocumentPageSetup dialog;
        if (recognised) {
            PageTemplate page;
            page.SetDefaults();
            dialog.pageSetup.AddRecognizedPage(page);
        }
        dialog.pageSetup.SetLayoutMode(ly::kLayoutFacing);
        std::vector<std::string> items, afterSeparator;
        // Both start at -1, which no expected row equals, so a step that did not run cannot pass
        // for a selection.
        int chosen = -1, chosenAfterSeparator = -1;
        ly::DialogAnswer answer(CDialogDocumentPageSetup::kTemplate);
        answer.Run([&](HWND h) {
            items = Items(h, kLayoutCombo);
            chosen = Selected(h, kLayoutCombo);
        });
        if (recognised)
            answer.Select(kLayoutCombo, 2).Run([&](HWND h) {
                chosenAfterSeparator = Selected(h, kLayoutCombo);
                afterSeparator = Items(h, kPaperCombo);
            });
        script.QueueDialog(answer.Press(IDCANCEL));
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        const std::vector<std::string> always = {"Loose Leaf", "Loose Leaf with Header Page", "Facing",
                                                 "Facing with Header Page"};
        if (!recognised) {
            EXPECT_EQ(items, always);
            EXPECT_EQ(chosen, 2);
        } else {
            std::vector<std::string> all = {"From Recognition", "Center on Page",
                                            "----- Custom Layouts -----"};
            all.insert(all.end(), always.begin(), always.end());
            EXPECT_EQ(items, all);
            EXPECT_EQ(chosen, 5);
            // The separator chooses "From Recognition", which offers no paper.
            EXPECT_EQ(chosenAfterSeparator, 0);
            EXPECT_TRUE(afterSeparator.empty());
        }
    }
}

// The library gets one layout, Mine, which must appear fifth, after the four built-ins for A4
// landscape. The dialog opens on Letter portrait, so the list is seen both before and after paper
// and orientation change.
TEST_F(PageSetupDialog, AvailableLayoutsFitThePaperAndOrientationAndArePreselected) {
    // Two A4 landscape layouts of the user's besides the built-ins.
    PageTemplate mine;
    mine.SetDefaults();
    mine.SetPaper(ly::kPaperA4, ly::kLandscape);
    mine.name = "Mine";
    SaveLibrary({mine});
    CDialogDocumentPageSetup dialog;
    dialog.pageSetup.SetLayoutMode(ly::kLayoutFacingHeader);
    dialog.pageSetup.SetPaper(ly::kPaperLetter, ly::kPortrait);
    std::vector<std::string> papers, letter, a4;
    std::string caption;
    int front = -1, centred = -1, left = -1, right = -1;
    std::vector<std::string> frontItems;
    script.QueueDialog(ly::DialogAnswer(CDialogDocumentPageSetup::kTemplate)
                           .Run([&](HWND h) {
                               papers = Items(h, kPaperCombo);
                               letter = Items(h, kAvailableList, true);
                           })
                           .Select(kPaperCombo, 0)  // A4
                           .Select(kOrientationCombo, 1)
                           .Run([&](HWND h) {
                               a4 = Items(h, kAvailableList, true);
                               caption = Text(h, kAvailableGroup);
                               frontItems = Items(h, kFrontCombo);
                               front = Selected(h, kFrontCombo);
                               centred = Selected(h, kCentredCombo);
                               left = Selected(h, kLeftCombo);
                               right = Selected(h, kRightCombo);
                           })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(papers, (std::vector<std::string>{"A4 (210 x 297 mm)", "Letter (8.5 x 11 in.)",
                                                "Legal (8.5 x 14 in.)", "Custom"}));
    EXPECT_EQ(letter, (std::vector<std::string>{
                          "Default Header Page (Letter, Portrait)", "Default Centered (Letter, Portrait)",
                          "Default Left (Letter, Portrait)", "Default Right (Letter, Portrait)"}));
    const std::vector<std::string> expected = {
        "Default Header Page (A4, Landscape)", "Default Centered (A4, Landscape)",
        "Default Left (A4, Landscape)", "Default Right (A4, Landscape)", "Mine (A4, Landscape)"};
    EXPECT_EQ(a4, expected);
    EXPECT_EQ(frontItems, expected);
    EXPECT_EQ(caption, "Available A4 (210 x 297 mm) Layouts");
    // The four combos share one list but start on different rows: header page 0, centred 1, left 2
    // and right 3, following the order of the built-ins.
    EXPECT_EQ(front, 0);
    EXPECT_EQ(centred, 1);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 3);
    EXPECT_EQ(settings.owner.GetPreferenceInt(1536), 0);
}

// Custom portrait paper has a single layout here, so the usual rows 1 to 3 do not exist for the
// centred, left and right combos. They must show row 0 rather than stay without a choice.
TEST_F(PageSetupDialog, CombosWithFewerLayoutsFallBackToTheFirst) {
    PageTemplate only = Custom("Only");
    SaveLibrary({only});
    CDialogDocumentPageSetup dialog;
    dialog.pageSetup.SetLayoutMode(ly::kLayoutFacingHeader);
    dialog.pageSetup.SetPaper(ly::kPaperCustom, ly::kPortrait);
    // The start value -2 is neither a row nor the -1 of an empty selection, so it shows up as a
    // step that did not run.
    int chosen[4] = {-2, -2, -2, -2};
    script.QueueDialog(ly::DialogAnswer(CDialogDocumentPageSetup::kTemplate)
                           .Select(kOrientationCombo, 1)
                           .Select(kOrientationCombo, 0)
                           .Run([&](HWND h) {
                               int i = 0;
                               for (int id : {kFrontCombo, kCentredCombo, kLeftCombo, kRightCombo})
                                   chosen[i++] = Selected(h, id);
                           })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    for (int c : chosen) EXPECT_EQ(c, 0);
}

// For Letter portrait rows 0 to 3 are built-ins and row 4 is the user's Extra. Custom portrait
// paper has no built-ins, so its row 0 can already be edited. Without a selected row both buttons
// are disabled, while Add stays enabled.
TEST_F(PageSetupDialog, EditAndRemoveNeedASelectionBeyondTheFirstFourUnlessCustom) {
    PageTemplate extra;
    extra.SetDefaults();
    extra.SetPaper(ly::kPaperLetter, ly::kPortrait);
    extra.name = "Extra";
    SaveLibrary({extra, Custom("First custom")});
    const struct {
        int paper;  // the row of the paper combo: 1 Letter, 3 Custom
        int row;    // the list row chosen, -1 none
        bool editable;
    } table[] = {{1, -1, false}, {1, 0, false}, {1, 3, false}, {1, 4, true}, {3, 0, true}, {3, -1, false}};
    for (const auto& c : table) {
        CDialogDocumentPageSetup dialog;
        dialog.pageSetup.SetPaper(ly::kPaperLetter, ly::kPortrait);
        // The flags start opposite to the expected values, so the checks fail if the Run step does
        // not happen.
        bool edit = !c.editable, remove = !c.editable, add = false;
        ly::DialogAnswer answer(CDialogDocumentPageSetup::kTemplate);
        // The paper must be chosen before the row, because the rows of the list depend on the
        // paper.
        answer.Select(kPaperCombo, c.paper);
        if (c.row >= 0) answer.Select(kAvailableList, c.row);
        script.QueueDialog(answer
                               .Run([&](HWND h) {
                                   edit = Enabled(h, kEdit);
                                   remove = Enabled(h, kRemove);
                                   add = Enabled(h, kAdd);
                               })
                               .Press(IDCANCEL));
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(edit, c.editable) << c.paper << " " << c.row;
        EXPECT_EQ(remove, c.editable) << c.paper << " " << c.row;
        EXPECT_TRUE(add);
    }
}

TEST_F(PageSetupDialog, RemoveAsksAndRemovesEveryEqualCopy) {
    const PageTemplate twice = Custom("Twice");
    SaveLibrary({twice, twice, Custom("Kept")});
    // Cancel has to come first. That pass ends with OK and saves the library with all three
    // layouts, which the second pass needs again; in the reverse order only Kept would be left for
    // it.
    for (int answer : {IDCANCEL, IDOK}) {
        CDialogDocumentPageSetup dialog;
        dialog.pageSetup.SetPaper(ly::kPaperCustom, ly::kPortrait);
        std::vector<std::string> before, after;
        script.QueueMessageBox(answer);
        // Row 1 is the second Twice. Removing it must also take the equal copy at row 0, so that
        // only Kept remains in the list.
        script.QueueDialog(ly::DialogAnswer(CDialogDocumentPageSetup::kTemplate)
                               .Run([&](HWND h) { before = Items(h, kAvailableList, true); })
                               .Select(kAvailableList, 1)
                               .Press(kRemove)
                               .Run([&](HWND h) { after = Items(h, kAvailableList, true); })
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        const std::vector<std::string> three = {"Twice (222 x 250 mm, Portrait)",
                                                "Twice (222 x 250 mm, Portrait)",
                                                "Kept (222 x 250 mm, Portrait)"};
        EXPECT_EQ(before, answer == IDOK ? three : three);
        EXPECT_EQ(after, answer == IDOK ? std::vector<std::string>{"Kept (222 x 250 mm, Portrait)"} : three);
        const auto asked = script.Records("MessageBox");
        // The fixture's script spans both passes and its records add up, so the last one belongs
        // to the current pass.
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().text, "Do you want to remove the Twice (222 x 250 mm, Portrait) template?");
        EXPECT_EQ(asked.back().caption, "Document Page Setup");
        // The low four bits of the type hold the button set; the mask drops the icon and other
        // flags.
        EXPECT_EQ(asked.back().type & 0xF, MB_OKCANCEL);
    }
    PageLayoutLibrary saved;
    saved.LoadPageLibrary();
    EXPECT_EQ(saved.GetCount(), 25u);
    EXPECT_EQ(saved.GetLayouts().back().name, "Kept");
}

TEST_F(PageSetupDialog, OkAndApplySaveTheLibraryAndCancelKeepsTheFile) {
    SaveLibrary({});
    // With no layouts added, these bytes are the built-ins as saved. The Cancel pass compares the
    // whole file with them, so even a rewrite with other content but the same count would be
    // noticed.
    const std::string original = lytest::ReadFileBytes(LibraryPath());
    const struct {
        int button, result;
        bool saved;
    } table[] = {{IDCANCEL, IDCANCEL, false}, {IDOK, IDOK, true}, {kApply, 20900, true}};
    for (const auto& c : table) {
        // A pass that saves leaves 25 layouts behind, so the file is built afresh each time to
        // keep the count after Add at 25.
        std::filesystem::remove(LibraryPath());
        SaveLibrary({});
        CDialogDocumentPageSetup dialog;
        dialog.pageSetup.SetPaper(ly::kPaperA4, ly::kPortrait);
        // The inner dialog's answer is queued first although that dialog opens second; each answer
        // names the template it is for. In this dialog's paper list Custom is row 3 and A4 is row
        // 1, whereas the paper combo of the outer dialog has A4 at row 0.
        script.QueueDialog(ly::DialogAnswer(CPageTemplateSettings::kTemplate)
                               .SetText(kNameEdit, "Added")
                               .Select(kPaperList, 3)
                               .Press(IDOK));
        script.QueueDialog(ly::DialogAnswer(CDialogDocumentPageSetup::kTemplate).Press(kAdd).Press(c.button));
        ASSERT_EQ(dialog.DoModal(), c.result) << c.button;
        PageLayoutLibrary file;
        file.LoadPageLibrary();
        if (!c.saved) {
            EXPECT_EQ(lytest::ReadFileBytes(LibraryPath()), original);
            continue;
        }
        ASSERT_EQ(file.GetCount(), 25u) << c.button;
        const PageTemplate& added = file.GetLayouts().back();
        EXPECT_EQ(added.name, "Added");
        EXPECT_EQ(added.paperType, ly::kPaperCustom);
        EXPECT_EQ(added.orientation, ly::kPortrait);
        EXPECT_EQ(added.paperWidth, 75600);  // A4 kept when Custom was chosen
        EXPECT_EQ(added.paperHeight, 106920);
        // The dialog moved to the added layout's paper.
        EXPECT_EQ(dialog.pageSetup.GetPaperType(), ly::kPaperCustom);
    }
}

// Follows one set of choices into the returned page setup. Template slots are 0 centred, 1 header
// page, 2 left and 3 right.
TEST_F(PageSetupDialog, TheChoicesAreStoredAsFixedTemplatesAndKinds) {
    CDialogDocumentPageSetup dialog;
    dialog.pageSetup.SetLayoutMode(ly::kLayoutLooseLeaf);
    dialog.pageSetup.SetPaper(ly::kPaperUnset, ly::kOrientationUnset);  // the settings: Letter, portrait
    PageTemplate unknown = Custom("Not in the library");
    dialog.pageSetup.SetTemplate(ly::kTemplateCentred, unknown);
    // Starts at 0 because -1 is the expected result: the centred template matches no library
    // layout, so its combo must show no selection.
    int centredAtOpening = 0;
    std::string paperAtOpening;
    // The left combo comes last, since a change of orientation fills the combos with other layouts
    // and preselects them again. Row 3 is the Right layout, a deliberate departure from the
    // preselected row 2.
    script.QueueDialog(ly::DialogAnswer(CDialogDocumentPageSetup::kTemplate)
                           .Run([&](HWND h) {
                               centredAtOpening = Selected(h, kCentredCombo);
                               paperAtOpening = Items(h, kPaperCombo)[std::size_t(Selected(h, kPaperCombo))];
                           })
                           .Select(kLayoutCombo, 3)  // Facing with Header Page
                           .Select(kOrientationCombo, 1)
                           .Select(kLeftCombo, 3)
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(centredAtOpening, -1);  // the template is not in the library
    EXPECT_EQ(paperAtOpening, "Letter (8.5 x 11 in.)");
    const PageTemplateList& setup = dialog.pageSetup;
    EXPECT_EQ(setup.GetLayoutMode(), ly::kLayoutFacingHeader);
    EXPECT_EQ(setup.GetPaperType(), ly::kPaperLetter);
    EXPECT_EQ(setup.GetOrientation(), ly::kLandscape);
    EXPECT_EQ(setup.GetTemplate(1).GetDescription(), "Default Header Page (Letter, Landscape)");
    EXPECT_EQ(setup.GetTemplate(2).GetDescription(), "Default Right (Letter, Landscape)");
    EXPECT_EQ(setup.GetTemplate(3).GetDescription(), "Default Right (Letter, Landscape)");
    // The index tells the slot, not the layout chosen for it: slot 2 holds the Right layout but
    // keeps index 2.
    EXPECT_EQ(setup.GetTemplate(2).index, 2);
    EXPECT_EQ(setup.GetTemplate(3).index, 3);
    // Letter landscape is 11 in. wide, which is 279.4 mm, and 279.4 times 360 is 100584.
    EXPECT_EQ(setup.GetTemplate(2).paperWidth, 100584);
    // The centred page is hidden in this layout: its template stays.
    EXPECT_TRUE(setup.GetTemplate(0).Equals(unknown));
}

// The caller sets partCount before DoModal, and it decides whether the box for all parts is
// visible. OK must leave minimizeReformatting at 1 in both passes, while allParts is checked only
// where the box is shown.
TEST_F(PageSetupDialog, AllPartsOnlyWithSeveralPartsAndTheScreenshot) {
    for (int parts : {1, 2}) {
        CDialogDocumentPageSetup dialog;
        dialog.partCount = parts;
        dialog.pageSetup.SetLayoutMode(ly::kLayoutFacingHeader);
        dialog.pageSetup.SetPaper(ly::kPaperA4, ly::kPortrait);
        // Starts as the opposite of what is expected, so the visibility check fails if the Run
        // step is skipped.
        bool shown = parts == 1;
        std::string caption;
        script.QueueDialog(ly::DialogAnswer(CDialogDocumentPageSetup::kTemplate)
                               .Run([&](HWND h) {
                                   shown = Visible(h, kAllParts);
                                   char text[128] = {};
                                   GetWindowText(h, text, sizeof text);
                                   caption = text;
                                   if (parts == 2)
                                       EXPECT_TRUE(ly::SaveWindowPicture(
                                           h, (lytest::OutputDir() / "document_page_setup.png").string()));
                               })
                               .Check(kAllParts, 1)
                               .Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(shown, parts > 1);
        EXPECT_EQ(caption, "Document Page Setup");
        EXPECT_EQ(dialog.minimizeReformatting, 1);
        if (parts > 1) EXPECT_EQ(dialog.allParts, 1);
    }
}

// The library is filled to its limit of 255, which takes 231 custom layouts on top of the 24
// built-ins. Add must be disabled, and closing with OK must save the same number.
TEST_F(PageSetupDialog, AFullLibraryTakesNoFurtherLayout) {
    PageLayoutLibrary library;
    library.ResetToBuiltIns();
    while (!library.IsFull()) library.Add(Custom("More"));
    ASSERT_TRUE(library.SavePageLibrary());
    CDialogDocumentPageSetup dialog;
    dialog.pageSetup.SetPaper(ly::kPaperCustom, ly::kPortrait);
    bool add = true;
    script.QueueDialog(ly::DialogAnswer(CDialogDocumentPageSetup::kTemplate)
                           .Run([&](HWND h) { add = Enabled(h, kAdd); })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_FALSE(add);
    PageLayoutLibrary saved;
    saved.LoadPageLibrary();
    EXPECT_EQ(saved.GetCount(), 255u);
}

// Editing replaces the layout in place, so the library still has 25 entries. The layout moves from
// Custom paper to A4, and the dialog must follow it there; otherwise the list would no longer
// contain it.
TEST_F(PageSetupDialog, EditGivesTheLibraryLayoutTheEditedValuesAndFollowsItsPaper) {
    SaveLibrary({Custom("Old")});
    CDialogDocumentPageSetup dialog;
    dialog.pageSetup.SetPaper(ly::kPaperCustom, ly::kPortrait);
    std::string shownName;
    std::vector<std::string> after;
    // Queued ahead of the outer answer, and used when that answer presses Edit. The name is read
    // before it is overwritten, which shows that the dialog opened with the selected layout's
    // values.
    script.QueueDialog(ly::DialogAnswer(CPageTemplateSettings::kTemplate)
                           .Run([&](HWND h) { shownName = Text(h, kNameEdit); })
                           .SetText(kNameEdit, "New")
                           .Select(kPaperList, 1)  // A4
                           .Press(IDOK));
    script.QueueDialog(ly::DialogAnswer(CDialogDocumentPageSetup::kTemplate)
                           .Select(kAvailableList, 0)
                           .Press(kEdit)
                           .Run([&](HWND h) { after = Items(h, kAvailableList, true); })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shownName, "Old");
    // Four A4 portrait built-ins come first, so the edited layout is at row 4.
    ASSERT_EQ(after.size(), 5u);
    EXPECT_EQ(after[4], "New (A4, Portrait)");
    EXPECT_EQ(dialog.pageSetup.GetPaperType(), ly::kPaperA4);
    PageLayoutLibrary saved;
    saved.LoadPageLibrary();
    ASSERT_EQ(saved.GetCount(), 25u);
    EXPECT_EQ(saved.GetLayouts().back().name, "New");
    // Choosing A4 replaces the custom 80000 by 90000 with 210 and 297 mm at 360 units each, which
    // gives 75600 and 106920.
    EXPECT_EQ(saved.GetLayouts().back().paperWidth, 75600);
    EXPECT_EQ(saved.GetLayouts().back().paperHeight, 106920);
}

}  // namespace page_setup_dialog_test
