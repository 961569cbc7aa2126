// The structure and score commands of the score view: their menu items and keys, and what they do
// to an open score through the real view, its editor and its dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/score_format_dialogs.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "operations/properties.h"
#include "operations/undo_list.h"
#include "platform/menu.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/staff.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"

namespace structure_commands_test {

CMenu* Popup(CMenu& menu, const char* title) {
    CString text;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        menu.GetMenuString(i, text, MF_BYPOSITION);
        if (text == title) return menu.GetSubMenu(int(i));
    }
    return nullptr;
}

TEST(StructureCommandMenus, TheEditMenuHoldsTheStructureAndScoreCommands) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(129));
    CMenu* edit = Popup(menu, "&Edit");
    ASSERT_NE(edit, nullptr);
    struct Item {
        const char* popup;  // null: the Edit menu itself
        UINT id;
        const char* text;
    };
    const Item items[] = {
        {"S&ystem", 32827, "Insert &Above"},    {"S&ystem", 32830, "Insert &Below"},
        {"S&ystem", 32833, "&Remove"},          {"S&taff", 32917, "Insert &Above"},
        {"S&taff", 32919, "Insert &Below"},     {"S&taff", 32921, "&Remove"},
        {"Score-Part", 32828, "Insert Before"}, {"Score-Part", 32829, "Insert After"},
        {nullptr, 906, "Add empty pages..."},   {nullptr, 32892, "Defa&ult Voices\tCtrl+U"},
        {nullptr, 32947, "&Format Score"},      {nullptr, 32853, "&Unify Signatures\tU"},
        {nullptr, 32888, "Score &Header..."},   {nullptr, 32945, "&Bracketing...\tCtrl+B"},
        {nullptr, 32789, "Dr&um Set..."},       {nullptr, 33174, "Automatic Drum Track..."},
    };
    CString text;
    for (const Item& item : items) {
        CMenu* popup = item.popup ? Popup(*edit, item.popup) : edit;
        ASSERT_NE(popup, nullptr) << item.popup;
        EXPECT_GT(popup->GetMenuString(item.id, text, MF_BYCOMMAND), 0) << item.id;
        EXPECT_EQ(text, item.text) << item.id;
    }

    HACCEL table = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(129));
    ASSERT_NE(table, nullptr);
    ACCEL keys[64];
    const int count = ::CopyAcceleratorTable(table, keys, 64);
    int found = 0;
    for (int i = 0; i < count; ++i)
        if (keys[i].fVirt == (FVIRTKEY | FCONTROL) &&
            ((keys[i].key == 'U' && keys[i].cmd == 32892) || (keys[i].key == 'B' && keys[i].cmd == 32945)))
            ++found;
    EXPECT_EQ(found, 2);
    ::DestroyAcceleratorTable(table);
}

struct StructureCommands : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;
    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        doc = OpenMadeScore("etude.enf", 3);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
    }
    void Send(UINT id) {
        view->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    CSystemManager* Grid() const { return doc->GetScore()->GetPart(0)->GetGrid(); }
    std::int32_t LastUndoName() const {
        const CUndoList* undo = doc->GetUndoList();
        return undo->UndoCount() ? undo->GetGroup(0)->GetNameId() : 0;
    }
};

// Insert Below adds a bar after the current line; undo takes it away again.
TEST_F(StructureCommands, InsertSystemBelowAddsABarAndUndoes) {
    const int bars = Grid()->GetSystemCount();
    EXPECT_TRUE(lytest::CommandEnabled(*view, 32830));
    Send(32830);
    EXPECT_EQ(Grid()->GetSystemCount(), bars + 1);
    EXPECT_EQ(LastUndoName(), 44001);
    Send(57643);
    EXPECT_EQ(Grid()->GetSystemCount(), bars);
}

// The staff items follow the editor's tests: a part of one staff may take a staff above and
// below but not lose its only one; with a second staff it may.
TEST_F(StructureCommands, StaffItemsFollowTheirTests) {
    EXPECT_TRUE(lytest::CommandEnabled(*view, 32917));
    EXPECT_TRUE(lytest::CommandEnabled(*view, 32919));
    EXPECT_FALSE(lytest::CommandEnabled(*view, 32921));
    // The cursor is on a normal staff: nothing to remove as an ossia.
    EXPECT_FALSE(lytest::CommandEnabled(*view, 33215));
    Send(32919);
    EXPECT_EQ(Grid()->GetStaffCount(), 2);
    EXPECT_EQ(LastUndoName(), 44006);
    EXPECT_TRUE(lytest::CommandEnabled(*view, 32921));
}

// Ossia > Insert Above from the context menu acts at the bar where the menu was opened: an
// "Ossia (top)" staff with one section over that bar.
TEST_F(StructureCommands, OssiaFromTheContextMenuActsWhereItOpened) {
    CScoreEditor* editor = view->GetEditor();
    ASSERT_TRUE(editor->SyncCursor());
    const LineStaff* row = editor->GetCurrentLine()->GetFirstStaff();
    ASSERT_NE(row, nullptr);
    // The middle of the row's second bar, in client pixels.
    const ScoreLine& line = *editor->GetCurrentLine();
    ASSERT_GE(line.GetBarCount(), 2);
    const CPoint client = lytest::RowClientPoint(*view, *row);
    const std::uint32_t mode = g_paletteSet.GetModeFlags();
    g_paletteSet.SetModeFlags(0xFFFFFFFF, MODE_PROPERTIES);
    script.Queue("PopupMenu", 33213);
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(client.x, client.y));
    ly::PumpMessages();
    g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
    ASSERT_EQ(script.Records("PopupMenu").size(), 1u);
    EXPECT_EQ(LastUndoName(), 44137);
    ASSERT_EQ(Grid()->GetStaffCount(), 2);
    const CStaff* ossia = Grid()->GetStaff(0);
    EXPECT_EQ(ossia->GetOssiaKind(), 1);
    // Shown only over the clicked bar, the second of the first line.
    std::vector<int> shown;
    for (int bar = 0; bar < Grid()->GetSystemCount(); ++bar)
        if (Grid()->GetSystem(bar)->GetMeasure(0)->IsShown()) shown.push_back(bar);
    EXPECT_EQ(shown, std::vector<int>{1});
}

// Format Score through its dialog: two measures on every line, in a job behind the progress
// dialog, one undo step.
TEST_F(StructureCommands, FormatScoreSetsMeasuresPerLineInOneStep) {
    script.QueueDialog(
        ly::DialogAnswer(CFormatScoreDlg::kTemplate).Check(1158).SetText(1185, "1").Press(IDOK));
    const int bars = Grid()->GetSystemCount();
    Send(32947);
    EXPECT_EQ(LastUndoName(), 44166);
    EXPECT_FALSE(doc->IsBusy());
    EXPECT_FALSE(script.Records("Progress").empty());
    // One bar a line: as many lines as bars.
    int lines = 0;
    for (ScorePage* page : doc->GetScore()->GetPages()) lines += int(page->GetLines().size());
    EXPECT_EQ(lines, bars);
}

// Unify Signatures cancelled still stores the "Do not launch" box as preference 530.
TEST_F(StructureCommands, UnifyCancelledStoresTheLaunchPreference) {
    IPropertiesOwner* settings = ly::GetWritableProgramSettings();
    ASSERT_NE(settings, nullptr);
    settings->SetPreferenceBool(530, true);
    script.QueueDialog(ly::DialogAnswer(CUnifyScoreDlg::kTemplate).Check(1182).Press(IDCANCEL));
    Send(32853);
    EXPECT_FALSE(settings->GetPreferenceBool(530));
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), 0u);
}

}  // namespace structure_commands_test
