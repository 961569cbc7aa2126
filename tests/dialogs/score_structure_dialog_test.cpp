// The score structure dialog, answered by a script as the user's clicking, dragging and pressing,
// over grids filled by hand the way the open documents fill them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/score_structure_dialog.h"
#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/wnd.h"
#include "tests/support/test_support.h"

namespace score_structure_dialog_test {

// Button ids of the dialog. The tests press these through the script, and one sends kRemove
// straight to the dialog as a WM_COMMAND.
constexpr int kAdd = 1024, kRemove = 1025, kDuplicate = 1026, kArrange = 1028, kMerge = 1029, kJoin = 1030;
constexpr int kShowVoices = 1040;
constexpr int kNameEdit = 1152, kInformationEdit = 1153;
constexpr UINT kCheckedBox = 180;
// The same number as kShowVoices, but a control of another dialog, the message with a check box,
// so the two constants stay apart.
constexpr int kCheckedBoxCheck = 1040;
constexpr std::int32_t kShowMixingMessage = 81;
// Indexed by the zero-based voice number, so a staff filled by these tests may only use voices 0
// to 3.
constexpr COLORREF kVoiceColours[4] = {RGB(0, 0, 0), RGB(192, 0, 0), RGB(0, 128, 0), RGB(0, 0, 192)};

// Program settings holding the voice-mixing message's preference (not persistent).
struct MixingSettings {
    // The owner is declared before the installed service, which is given its address. Members are
    // destroyed in reverse order, so the service goes first and never outlives the owner it points
    // to.
    IPropertiesOwner owner;
    std::optional<ly::ScopedService<ly::ProgramSettingsService>> installed;
    explicit MixingSettings(bool show) {
        owner.NewPreferenceSet();
        owner.AddBoolItem(kShowMixingMessage, false, show);
        installed.emplace(&owner);
    }
};

struct Staff {
    std::string name;
    // Zero-based voice numbers: 0 is shown as voice 1 and takes the first colour. An empty list
    // gives a part without voices.
    std::vector<int> voices;
};
struct ScorePart {
    std::string name;
    std::vector<Staff> staves;
};
struct Document {
    std::string title;
    std::vector<ScorePart> parts;
};

// One item as the filling makes it: the next id, its own id as source, one name.
int Append(CScrStrucGrid& grid, int column, int parent, int row, const std::string& name,
           std::optional<COLORREF> colour = {}) {
    // The parent is an id in the column to the left, not an index. Parent and row are narrowed to
    // 16 bits, so both must stay within that range.
    CScrStrucItem item;
    item.parent = std::int16_t(parent);
    item.row = std::int16_t(row);
    item.names = {name};
    // Without a colour the item keeps the default one of CScrStrucItem; only the voices pass a
    // colour here.
    if (colour) item.colour = *colour;
    // The id is only known once the grid has given it, so the source is set afterwards on the
    // stored item, reached by the index AppendWithNewId returns. Setting it on the local item
    // would leave the grid's copy unchanged.
    CScrStrucItem& added = grid.Items(column)[std::size_t(grid.AppendWithNewId(column, item))];
    added.sources = {added.id};
    return added.id;
}

// Documents, their score parts, staves and voices in filling order; four rows per staff.
void Fill(CScrStrucGrid& grid, const std::vector<Document>& documents) {
    // The row advances per staff only. For TwoDuets the parts land on rows 0, 4, 8 and 12, and
    // Score B and its document start on row 8. A score part without staves takes the current row
    // and does not advance it.
    int row = 0;
    for (const Document& document : documents) {
        // Documents are the leftmost column, so their parent is -1. Each returned id becomes the
        // parent of the items filled below it.
        const int d = Append(grid, 0, -1, row, document.title);
        for (const ScorePart& scorePart : document.parts) {
            const int s = Append(grid, 1, d, row, scorePart.name);
            for (const Staff& staff : scorePart.staves) {
                const int p = Append(grid, 2, s, row, staff.name);
                // All voices of one staff are filled on the staff's own row; spreading them over
                // rows of their own is left to the dialog's arranging.
                for (int v : staff.voices)
                    Append(grid, 3, p, row, staff.name + " " + std::to_string(v + 1), kVoiceColours[v]);
                row += 4;
            }
        }
    }
}

// Two documents of one score part with two one-voice staves each.
std::vector<Document> TwoDuets() {
    // Ids count from 0 in each column separately, so the tests can name items by number: documents
    // 0 and 1, score parts 0 and 1, and parts 0 Flute, 1 Oboe, 2 Horn, 3 Tuba, each with the voice
    // of the same id.
    return {{"Duet A", {{"Score A", {{"Flute", {0}}, {"Oboe", {0}}}}}},
            {"Duet B", {{"Score B", {{"Horn", {0}}, {"Tuba", {0}}}}}}};
}

// Returns a reference, so a missing id needs an object that outlives the call: the static empty
// item. The failure is recorded but does not stop the test, and the caller goes on to compare the
// empty item's fields.
const CScrStrucItem& ById(const CScrStrucGrid& grid, int column, int id) {
    for (const CScrStrucItem& item : grid.Items(column))
        if (item.id == id) return item;
    static const CScrStrucItem none;
    ADD_FAILURE() << "no item " << id << " in column " << column;
    return none;
}

// Gives the rows in the order the items are stored, not sorted by row. Moving an item changes its
// number in place, so position i still stands for the same item until one is removed.
std::vector<int> Rows(const CScrStrucGrid& grid, int column) {
    std::vector<int> rows;
    for (const CScrStrucItem& item : grid.Items(column)) rows.push_back(item.row);
    return rows;
}

// The ids come in stored order, whatever the order of the clicks that selected them.
std::vector<int> SelectedIds(const CScrStrucGrid& grid, int column) {
    std::vector<int> ids;
    for (const CScrStrucItem& item : grid.Items(column))
        if (item.IsSelected()) ids.push_back(item.id);
    return ids;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// The buffer takes at most 511 characters and starts zeroed, so a control without text gives an
// empty string.
std::string Text(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// The middle of the cell's left part, in the dialog's client area.
LPARAM At(HWND dialog, const CScrStrucDlg& d, int column, int row) {
    // The point is worked out in the control's client area and then mapped, because the mouse
    // messages go to the dialog. It depends on the scroll offset at the time of the call, so it
    // must be computed again after scrolling.
    const CScrStrucCtrl& control = d.GetControl();
    POINT p{column * control.GetColumnWidth() + 10,
            row * CScrStrucCtrl::kRowHeight + 9 - control.GetScrollOffset()};
    ::MapWindowPoints(control.m_hWnd, dialog, &p, 1);
    // Packs each coordinate into 16 bits, the form in which mouse messages carry their position.
    return MAKELPARAM(p.x, p.y);
}

// Sends press and release at the same point. SendMessage returns only when the message has been
// handled, so the selection can be read right after. The release carries the Shift and Ctrl flags
// but no longer the button.
void Click(HWND dialog, LPARAM at, WPARAM keys = 0) {
    ::SendMessage(dialog, WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
    ::SendMessage(dialog, WM_LBUTTONUP, keys, at);
}

// One single move jumps from start to end, so a drag over several rows must be handled in one step
// rather than row by row.
void Drag(HWND dialog, LPARAM from, LPARAM to) {
    ::SendMessage(dialog, WM_LBUTTONDOWN, MK_LBUTTON, from);
    ::SendMessage(dialog, WM_MOUSEMOVE, MK_LBUTTON, to);
    ::SendMessage(dialog, WM_LBUTTONUP, 0, to);
}

// Each test fills the reference grid, queues its answers and only then calls DoModal, which plays
// the queued steps in order. The steps capture the test's locals by reference and write their
// findings there, to be checked once the dialog has closed.
struct ScoreStructureDialog : ::testing::Test {
    ly::ScriptedInteractions script;
    // The voice-mixing message starts out switched on, as the tests need the preference to exist
    // before a dialog asks for it.
    MixingSettings settings{true};
};

TEST_F(ScoreStructureDialog, OpensArrangedWithDocumentsCentredAndVoicesHidden) {
    CScrStrucDlg dialog;
    Fill(dialog.GetReferenceGrid(), TwoDuets());
    // Neither the checked nor the unchecked state, so the comparison fails if the step never ran.
    int checked = -1;
    std::vector<int> columns[3];
    script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                           .Run([&](HWND h) {
                               checked = int(IsDlgButtonChecked(h, kShowVoices));
                               // The filled rows 0, 4, 8 and 12 have already been packed at this
                               // point, before any button is pressed: the dialog arranges its
                               // edited grid on opening.
                               for (int c = 0; c < 3; ++c) columns[c] = Rows(dialog.GetEditedGrid(), c);
                           })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(checked, BST_UNCHECKED);
    EXPECT_EQ(dialog.GetEditedGrid().GetVisibleColumns(), 3);
    // Parts packed 0-3 under their score parts; each score part on (0+1)/2 and (2+3)/2; each
    // document on its score part.
    EXPECT_EQ(columns[2], (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(columns[1], (std::vector<int>{0, 2}));
    EXPECT_EQ(columns[0], (std::vector<int>{0, 2}));
}

TEST_F(ScoreStructureDialog, ButtonsFollowTheSelection) {
    // Two documents, two score parts, four parts with one voice each; voices shown.
    const struct {
        const char* what;
        int column;
        std::vector<int> ids;
        // Expected button states, in the same order as the ids read into state below. Merging
        // needs several documents or score parts, joining is offered here for score parts only,
        // and a voice can only be removed.
        bool add, remove, duplicate, merge, join;
    } table[] = {
        {"nothing", 0, {}, true, false, false, false, false},
        {"one document", 0, {0}, true, true, true, false, false},
        {"two documents", 0, {0, 1}, false, true, false, true, false},
        {"two score parts", 1, {0, 1}, false, true, false, true, true},
        {"one part", 2, {1}, true, true, true, false, false},
        {"two parts", 2, {0, 2}, false, true, false, false, false},
        {"one voice", 3, {2}, false, true, false, false, false},
    };
    for (const auto& row : table) {
        // A new dialog for each row, so that no selection carries over from the row before.
        CScrStrucDlg dialog;
        Fill(dialog.GetReferenceGrid(), TwoDuets());
        bool state[5] = {};
        script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                               .Check(kShowVoices)
                               .Run([&](HWND h) {
                                   // The flags are written straight into the items, past the
                                   // dialog's own mouse handling. The click that follows gives the
                                   // dialog a message to act on, so that the buttons are brought
                                   // in line before they are read.
                                   for (CScrStrucItem& item : dialog.GetEditedGrid().Items(row.column))
                                       for (int id : row.ids)
                                           if (item.id == id) item.SetSelected(true);
                                   // Ctrl + click on an empty cell keeps the selection.
                                   Click(h, At(h, dialog, 0, 12), MK_CONTROL);
                                   int i = 0;
                                   // The order of these ids must match the checks of state[0] to
                                   // state[4] below.
                                   for (int id : {kAdd, kRemove, kDuplicate, kMerge, kJoin})
                                       state[i++] = Enabled(h, id);
                               })
                               .Press(IDCANCEL));
        ASSERT_EQ(dialog.DoModal(), IDCANCEL) << row.what;
        EXPECT_EQ(state[0], row.add) << row.what;
        EXPECT_EQ(state[1], row.remove) << row.what;
        EXPECT_EQ(state[2], row.duplicate) << row.what;
        EXPECT_EQ(state[3], row.merge) << row.what;
        EXPECT_EQ(state[4], row.join) << row.what;
    }
}

TEST_F(ScoreStructureDialog, AddOffersTheInsertMenuOrInsertsAtTheSelectedPart) {
    CScrStrucDlg dialog;
    Fill(dialog.GetReferenceGrid(),
         {{"Trio", {{"Score", {{"Violin", {0}}, {"Viola", {0}}, {"Cello", {0}}}}}}});
    // The answer to the Insert menu: 258 is the command of "&Part" in the menu text checked below.
    // It is queued before the dialog runs because the menu opens in the middle of a button press.
    script.Queue("PopupMenu", 258);
    std::vector<int> afterMenu, afterAdd;
    script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                           .Press(kAdd)  // nothing selected: the Insert menu, "&Part" chosen
                           .Run([&](HWND) { afterMenu = Rows(dialog.GetEditedGrid(), 2); })
                           .Run([&](HWND h) {
                               // Viola, now on row 2, then Add.
                               Click(h, At(h, dialog, 2, 2));
                           })
                           .Press(kAdd)
                           .Run([&](HWND) { afterAdd = Rows(dialog.GetEditedGrid(), 2); })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    const auto menus = script.Records("PopupMenu");
    // Add is pressed twice but only one menu is recorded: with a part selected, the second press
    // inserts at once.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].text, "&Document #256\n&Score Part #257\n&Part #258\n");
    // Parts on rows 0-2; the new part opens row 0 and the others move down one row.
    EXPECT_EQ(afterMenu, (std::vector<int>{1, 2, 3, 0}));
    // At Viola's row 2: Viola and Cello move down, the new part takes row 2.
    EXPECT_EQ(afterAdd, (std::vector<int>{1, 3, 4, 0, 2}));
    const CScrStrucGrid& grid = dialog.GetEditedGrid();
    // Stops the test here if the count is wrong, since index 4 is read next.
    ASSERT_EQ(grid.Items(2).size(), 5u);
    // New items go to the end of the list whatever their row. Ids 0 to 2 were filled and the
    // menu's part took 3, so this one has id 4. Its parent is Viola's score part, and its source
    // is -1 where a filled item holds its own id.
    const CScrStrucItem& added = grid.Items(2)[4];
    EXPECT_EQ(added.id, 4);
    EXPECT_EQ(added.parent, 0);
    EXPECT_EQ(added.sources, (std::vector<std::int16_t>{-1}));
    // The selection has passed from Viola to the new part.
    EXPECT_EQ(SelectedIds(grid, 2), (std::vector<int>{4}));
}

TEST_F(ScoreStructureDialog, ShiftClickSelectsARangeInItsColumnOnly) {
    CScrStrucDlg dialog;
    Fill(dialog.GetReferenceGrid(), TwoDuets());
    std::vector<int> range, other[2];
    script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                           .Run([&](HWND h) {
                               Click(h, At(h, dialog, 2, 0));
                               // Extends from the plain click on row 0 to row 2, taking in the
                               // oboe on row 1, which was never clicked.
                               Click(h, At(h, dialog, 2, 2), MK_SHIFT);
                               range = SelectedIds(dialog.GetEditedGrid(), 2);
                               // A Shift click in another column does not continue the range: it
                               // selects only Score B, on row 2, and clears the parts.
                               Click(h, At(h, dialog, 1, 2), MK_SHIFT);
                               other[0] = SelectedIds(dialog.GetEditedGrid(), 1);
                               other[1] = SelectedIds(dialog.GetEditedGrid(), 2);
                           })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(range, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(other[0], (std::vector<int>{1}));
    EXPECT_TRUE(other[1].empty());
}

TEST_F(ScoreStructureDialog, ReleasingAClickOnASelectedItem) {
    // Parts 0-3 on rows 0-3; the clicks before the last one set up the selection.
    const struct {
        const char* what;
        // After arranging, each part's row equals its id, so the expected ids can be read as rows.
        // In "one of several keeps only it", rows 0 to 2 are selected by the range first, and the
        // plain click on row 1 leaves {1}.
        std::vector<std::pair<int, WPARAM>> clicks;  // (row, keys)
        std::vector<int> selected;
    } table[] = {
        {"the only selected item is deselected", {{1, 0}, {1, 0}}, {}},
        {"one of several keeps only it", {{0, 0}, {2, MK_SHIFT}, {1, 0}}, {1}},
        {"ctrl adds", {{0, 0}, {2, MK_CONTROL}}, {0, 2}},
        {"ctrl takes a selected one away", {{0, 0}, {2, MK_CONTROL}, {0, MK_CONTROL}}, {2}},
        {"shift keeps the range", {{0, 0}, {2, MK_SHIFT}, {1, MK_SHIFT}}, {0, 1, 2}},
    };
    for (const auto& row : table) {
        // Each case starts from an untouched dialog, as the outcome of a click depends on what was
        // selected before it.
        CScrStrucDlg dialog;
        Fill(dialog.GetReferenceGrid(), TwoDuets());
        std::vector<int> selected;
        script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                               .Run([&](HWND h) {
                                   for (const auto& [at, keys] : row.clicks)
                                       Click(h, At(h, dialog, 2, at), keys);
                                   selected = SelectedIds(dialog.GetEditedGrid(), 2);
                               })
                               .Press(IDCANCEL));
        ASSERT_EQ(dialog.DoModal(), IDCANCEL) << row.what;
        EXPECT_EQ(selected, row.selected) << row.what;
    }
}

TEST_F(ScoreStructureDialog, DraggingWithinAColumnMovesTheSelectionByRows) {
    CScrStrucDlg dialog;
    Fill(dialog.GetReferenceGrid(), TwoDuets());
    std::vector<int> rows, selected;
    script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                           .Run([&](HWND h) {
                               // The flute is not selected beforehand: the press of the drag
                               // itself selects it.
                               Drag(h, At(h, dialog, 2, 0), At(h, dialog, 2, 2));
                               rows = Rows(dialog.GetEditedGrid(), 2);
                               selected = SelectedIds(dialog.GetEditedGrid(), 2);
                           })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // The flute steps past the oboe, then past the horn; the moved item stays selected.
    EXPECT_EQ(rows, (std::vector<int>{2, 0, 1, 3}));
    EXPECT_EQ(selected, (std::vector<int>{0}));
}

TEST_F(ScoreStructureDialog, DraggingAPartOntoAnotherDocumentsScorePartReparentsIt) {
    CScrStrucDlg dialog;
    Fill(dialog.GetReferenceGrid(), TwoDuets());
    script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                           .Run([&](HWND h) { Drag(h, At(h, dialog, 2, 3), At(h, dialog, 1, 0)); })
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The tuba (part 3 of "Duet B") now belongs to "Score A".
    const CScrStrucGrid& reference = dialog.GetReferenceGrid();
    // The id of the new parent, "Score A"; before the drag it was 1. The reference grid is read
    // because OK has copied the edited grid into it.
    EXPECT_EQ(ById(reference, 2, 3).parent, 0);
    // The horn stays with "Score B". That score part therefore still has a child, and OK is
    // accepted without the warning about childless items.
    EXPECT_EQ(ById(reference, 2, 2).parent, 1);
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

TEST_F(ScoreStructureDialog, AVoiceDroppedOnAPartOfOtherSourcesIsRefusedAndTold) {
    // Piano (voices 1 and 2) and Bass (voice 1): voices on rows 0, 1 and 2.
    const struct {
        bool show;
        // The state the script gives the message's check box before pressing OK. Ticking it turns
        // the preference off, so only the second case goes from true to false.
        int check;
        std::size_t told;
        bool showAfter;
    } table[] = {{true, 0, 1, true}, {true, 1, 1, false}, {false, 0, 0, false}};
    for (const auto& row : table) {
        // Each case has a preference and a script of its own in place of the fixture's, so a box
        // ticked in one case cannot silence the message in the next.
        MixingSettings preference(row.show);
        ly::ScriptedInteractions local;
        CScrStrucDlg dialog;
        Fill(dialog.GetReferenceGrid(), {{"Song", {{"Score", {{"Piano", {0, 1}}, {"Bass", {0}}}}}}});
        int parent = -1;
        local.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                              .Check(kShowVoices)
                              .Run([&](HWND h) {
                                  // The bass voice has id 2 and lies on row 2, below the two piano
                                  // voices. The piano's part lies on row (0+1)/2 = 0, which is
                                  // where the voice is dropped. The voices must be shown first, or
                                  // column 3 could not be hit.
                                  Drag(h, At(h, dialog, 3, 2), At(h, dialog, 2, 0));
                                  parent = ById(dialog.GetEditedGrid(), 3, 2).parent;
                              })
                              .Press(IDCANCEL));
        // Queued second because the message opens while the main dialog's drag step is still
        // running. In the third case no message appears and this answer stays unused.
        local.QueueDialog(ly::DialogAnswer(kCheckedBox).Check(kCheckedBoxCheck, row.check).Press(IDOK));
        ASSERT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(parent, 1) << "the bass voice stays with the bass";
        const auto told = local.Records("CheckedMessageBox");
        // Must stop the test on a wrong count, because told[0] is read below.
        ASSERT_EQ(told.size(), row.told) << row.show << row.check;
        if (row.told) {
            EXPECT_EQ(told[0].text, "Mixing of voices from different sources is impossible.");
            EXPECT_EQ(told[0].caption, ly::ApplicationTitle());
            // The type also holds the buttons, so only its icon bits are compared.
            EXPECT_EQ(told[0].type & MB_ICONMASK, MB_ICONINFORMATION);
        }
        EXPECT_EQ(preference.owner.GetPreferenceBool(kShowMixingMessage), row.showAfter)
            << row.show << row.check;
    }
}

TEST_F(ScoreStructureDialog, RenamingAJoinedPartLeavesOneName) {
    CScrStrucDlg dialog;
    Fill(dialog.GetReferenceGrid(),
         {{"Suite", {{"Prelude", {{"Cello", {0}}}}, {"Gigue", {{"Cello", {0}}}}}}});
    std::size_t joinedNames = 0;
    std::string shownName, information;
    // Command 260 of the context menu leads to the item properties dialog, whose answer is queued
    // after the main dialog's.
    script.Queue("PopupMenu", 260);
    script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                           .Run([&](HWND h) {
                               // Each score part has one part, so after arranging they lie on rows
                               // 0 and 1. Both must be selected for Join to be enabled.
                               Click(h, At(h, dialog, 1, 0));
                               Click(h, At(h, dialog, 1, 1), MK_CONTROL);
                           })
                           .Press(kJoin)
                           .Run([&](HWND h) {
                               const CScrStrucGrid& grid = dialog.GetEditedGrid();
                               // The size is tested before indexing. If the cellos were not joined
                               // into one part, the count stays 0 and the assertion after the
                               // dialog reports it.
                               if (grid.Items(2).size() == 1) joinedNames = grid.Items(2)[0].names.size();
                               ::SendMessage(h, WM_RBUTTONDOWN, MK_RBUTTON, At(h, dialog, 2, 0));
                           })
                           .Press(IDCANCEL));
    // Runs nested inside the main dialog's right-click step. The name field shows both names with
    // " / " between them, and typing a single name replaces the whole list.
    script.QueueDialog(ly::DialogAnswer(CScrStrucInfoDlg::kTemplate)
                           .Run([&](HWND h) {
                               shownName = Text(h, kNameEdit);
                               information = Text(h, kInformationEdit);
                           })
                           .SetText(kNameEdit, "Cello")
                           .Press(IDOK));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(joinedNames, 2u);
    EXPECT_EQ(shownName, "Cello / Cello");
    // The joined score part has kept both its names as well, shown in the same way.
    EXPECT_EQ(information, "Item is original.\r\nItem is child of 'Prelude / Gigue'.");
    const CScrStrucGrid& grid = dialog.GetEditedGrid();
    ASSERT_EQ(grid.Items(2).size(), 1u);
    EXPECT_EQ(grid.Items(2)[0].names, (std::vector<std::string>{"Cello"}));
    EXPECT_EQ(grid.Items(2)[0].sources.size(), 2u) << "both segments keep their sources";
}

TEST_F(ScoreStructureDialog, ApplyingAScorePartWithoutPartsKeepsTheDialogOpen) {
    CScrStrucDlg dialog;
    Fill(dialog.GetReferenceGrid(), {{"Opera", {{"Act 1", {{"Soprano", {0}}}}, {"Act 2", {}}}}});
    // Starts as true so that the check fails if the step never runs; after the refused OK it must
    // have become false.
    bool ended = true;
    std::vector<int> selected;
    script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                           .Press(IDOK)
                           .Run([&](HWND h) {
                               ended = ly::DialogEnded(h);
                               // The refused item, Act 2 with id 1, has been selected by the
                               // dialog itself, as the script clicks nothing.
                               selected = SelectedIds(dialog.GetEditedGrid(), 1);
                           })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(ended);
    EXPECT_EQ(selected, (std::vector<int>{1}));
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "This item has no child.\nEvery ENF Document & ScorePart should have a child.");
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONWARNING);
    // Act 2 was filled on row 4, after the soprano's four rows. Arranging has moved it in the
    // edited grid only, so a changed row here would mean the refused OK had still copied the grid.
    EXPECT_EQ(ById(dialog.GetReferenceGrid(), 1, 1).row, 4) << "the reference grid stays as filled";
}

TEST_F(ScoreStructureDialog, OkTakesTheEditedGridAndCancelKeepsTheFilledOne) {
    for (int answer : {IDOK, IDCANCEL}) {
        CScrStrucDlg dialog;
        Fill(dialog.GetReferenceGrid(), TwoDuets());
        script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                               .Run([&](HWND h) {
                                   // Remove works on the selection, so the flute has to be clicked
                                   // first.
                                   Click(h, At(h, dialog, 2, 0));
                                   ::SendMessage(h, WM_COMMAND, kRemove, 0);
                               })
                               .Press(answer));
        ASSERT_EQ(dialog.DoModal(), answer);
        const CScrStrucGrid& reference = dialog.GetReferenceGrid();
        // Row 0 stays empty: removing does not pack the rows again. The next id is still 4, so the
        // removed flute's id 0 is not given out a second time.
        if (answer == IDOK) {
            // Arranged on opening, then the flute removed.
            EXPECT_EQ(Rows(reference, 2), (std::vector<int>{1, 2, 3}));
            EXPECT_EQ(reference.Items(2)[0].names, (std::vector<std::string>{"Oboe"}));
            EXPECT_EQ(reference.GetColumn(2).nextId, 4);
        } else {
            // The arranging and the removal both happened in the edited grid, so after Cancel the
            // filled spacing of four rows and the flute are still there.
            EXPECT_EQ(Rows(reference, 2), (std::vector<int>{0, 4, 8, 12}));
            EXPECT_EQ(reference.Items(2)[0].names, (std::vector<std::string>{"Flute"}));
        }
    }
}

TEST_F(ScoreStructureDialog, ScrollingMovesTheViewByRowsAndClicksFollowIt) {
    // Twenty one-voice staves: parts on rows 0-19, a range of 20 x 19 pixels.
    ScorePart band{"Band", {}};
    // Part i gets id i and, once arranged, row i, so the click on row 19 can be checked by id.
    for (int i = 0; i < 20; ++i) band.staves.push_back({"Staff " + std::to_string(i + 1), {0}});
    CScrStrucDlg dialog;
    Fill(dialog.GetReferenceGrid(), {{"Big Band", {band}}});
    int page = 0, line = -1, bottom = -1, top = -1;
    bool barEnabled = false;
    std::vector<int> clicked;
    script.QueueDialog(ly::DialogAnswer(CScrStrucDlg::kTemplate)
                           .Run([&](HWND h) {
                               RECT client{};
                               ::GetClientRect(dialog.GetControl().m_hWnd, &client);
                               // The visible height depends on the dialog's layout and font, so it
                               // is measured and the expected offsets are derived from it.
                               page = client.bottom - client.top;
                               barEnabled = Enabled(h, 1168);
                               ::SendMessage(h, WM_VSCROLL, SB_LINEDOWN, LPARAM(GetDlgItem(h, 1168)));
                               line = dialog.GetControl().GetScrollOffset();
                               ::SendMessage(h, WM_VSCROLL, SB_BOTTOM, LPARAM(GetDlgItem(h, 1168)));
                               bottom = dialog.GetControl().GetScrollOffset();
                               // The point is computed after scrolling to the bottom. With rows of
                               // 19 pixels, row 19 has its middle at 19 x 19 + 9 = 370; less the
                               // offset of 381 - page this is page - 11, just inside the view.
                               Click(h, At(h, dialog, 2, 19));
                               clicked = SelectedIds(dialog.GetEditedGrid(), 2);
                               ::SendMessage(h, WM_VSCROLL, SB_PAGEUP, LPARAM(GetDlgItem(h, 1168)));
                               top = dialog.GetControl().GetScrollOffset();
                           })
                           .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    // The checks below only make sense if the twenty rows do not fit the view.
    ASSERT_LT(page, 20 * 19);
    EXPECT_TRUE(barEnabled);
    EXPECT_EQ(line, 19);
    // The furthest position of a scroll bar is its range less the page plus one: a page of 200
    // pixels would give 380 - 200 + 1 = 181.
    EXPECT_EQ(bottom, 20 * 19 - page + 1);
    EXPECT_EQ(clicked, (std::vector<int>{19}));
    // One page up from the bottom has to cover the whole 381 - page pixels, so this check also
    // depends on the control being tall enough.
    EXPECT_EQ(top, 0);
}

TEST_F(ScoreStructureDialog, PicturesOfATrioWithVoicesAndOfItemProperties) {
    CScrStrucDlg dialog;
    Fill(dialog.GetReferenceGrid(),
         {{"String Trio", {{"Full Score", {{"Violin", {0, 1}}, {"Viola", {0}}, {"Violoncello", {0, 2}}}}}}});
    script.Queue("PopupMenu", 260);
    script.QueueDialog(
        ly::DialogAnswer(CScrStrucDlg::kTemplate)
            .Check(kShowVoices)
            .Press(kArrange)
            .Run([&](HWND h) {
                // With the voices shown, the violin takes rows 0 and 1, the viola row 2 and the
                // violoncello rows 3 and 4, so this click and the right click after it both hit
                // the viola.
                Click(h, At(h, dialog, 2, 2));
                // Only the saving is checked, not the picture's contents. It is taken before the
                // right click, while no other dialog covers the window.
                EXPECT_TRUE(ly::SaveWindowPicture(h, (lytest::OutputDir() / "score_structure.png").string()));
                ::SendMessage(h, WM_RBUTTONDOWN, MK_RBUTTON, At(h, dialog, 2, 2));
            })
            .Press(IDCANCEL));
    std::string information;
    script.QueueDialog(
        ly::DialogAnswer(CScrStrucInfoDlg::kTemplate)
            .Run([&](HWND h) {
                information = Text(h, kInformationEdit);
                EXPECT_TRUE(ly::SaveWindowPicture(
                    h, (lytest::OutputDir() / "score_structure_item_properties.png").string()));
            })
            .Press(IDCANCEL));
    ASSERT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(information, "Item is original.\r\nItem is child of 'Full Score'.");
}

}  // namespace score_structure_dialog_test
