#include "platform/menu_list_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dialog.h"
#include "platform/interaction.h"
#include "tests/platform/dialog_shot.h"
#include "tests/platform/window_fixture.h"

namespace {

const char* kLayout =
    "DIALOG 9300\n"
    "CAPTION \"Undo\"\n"
    "SIZE 120, 80\n"
    "STYLE WS_POPUP | WS_BORDER\n"
    "CONTROL LISTBOX, 100, \"\", 0, 0, 120, 80, LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL\n";

// The drop-down that holds the list: it keeps what the list tells it.
class DropDown : public CDialog {
public:
    struct Told {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Told> told;
    CMenuListBox list;

    DropDown() {
        auto t = ly::ParseDialogLayout(kLayout);
        EXPECT_TRUE(t.has_value());
        if (t) CreateIndirect(*t);
    }

protected:
    BOOL OnInitDialog() override {
        list.SubclassDlgItem(100, this);
        for (const char* s : {"Typing \"Allegro\"", "Insert Note", "Insert Note", "Delete Bar", "Move Slur"})
            list.AddString(s);
        return TRUE;
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_MOUSEMOVE || message == WM_COMMAND) told.push_back({message, wParam, lParam});
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
};

std::vector<int> Selected(const CListBox& list) {
    std::vector<int> out;
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetSel(i) > 0) out.push_back(i);
    return out;
}

TEST(MenuListBox, MouseSelectsFromTheFirstItemAndTellsTheOwner) {
    DropDown d;
    ASSERT_TRUE(d.GetSafeHwnd());
    CMenuListBox& list = d.list;
    const int h = list.GetItemHeight(0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(list.GetHotIndex(), 0);

    list.SendMessage(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(5, 2 * h + h / 2));
    EXPECT_EQ(list.GetHotIndex(), 2);
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(d.told.size(), 1u);
    EXPECT_EQ(d.told[0].message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(d.told[0].wParam, static_cast<WPARAM>(MK_SHIFT));
    EXPECT_EQ(d.told[0].lParam, MAKELPARAM(65535, 2));

    // Back up to the first item: the others are deselected.
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 1));
    EXPECT_EQ(Selected(list), (std::vector<int>{0}));

    // Up onto the owner: nothing selected, the owner hears of a move at (0, 0) without flags.
    list.SendMessage(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(5, static_cast<WORD>(-3)));
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_EQ(d.told.back().wParam, 0u);
    EXPECT_EQ(d.told.back().lParam, 0);
    EXPECT_EQ(list.GetHotIndex(), 0);

    // The release chooses: the same selection, then command 35018 with code 1 from the list.
    d.told.clear();
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, h + 1));
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1}));
    ASSERT_EQ(d.told.size(), 2u);
    EXPECT_EQ(d.told[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(d.told[1].wParam, MAKEWPARAM(35018, 1));
    EXPECT_EQ(d.told[1].lParam, reinterpret_cast<LPARAM>(list.GetSafeHwnd()));
}

// A press of the button changes no selection, not even through the window system's list.
TEST(MenuListBox, PressIsSwallowed) {
    DropDown d;
    CMenuListBox& list = d.list;
    const int h = list.GetItemHeight(0);
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, h + 1));
    const std::vector<int> before = Selected(list);
    lytest::Mouse(list.GetSafeHwnd(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                  QPoint(5, 3 * h + 1));
    EXPECT_EQ(Selected(list), before);
    lytest::Mouse(list.GetSafeHwnd(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                  QPoint(5, 3 * h + 1));
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(d.told.back().wParam, MAKEWPARAM(35018, 1));
}

// A picture of the drop-down with three steps chosen: test-output/menu_list_box.png.
TEST(MenuListBox, Screenshot) {
    DropDown d;
    d.list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 2 * d.list.GetItemHeight(0) + 1));
    d.ShowWindow(SW_SHOW);
    lytest::SaveShot(lytest::Shot(d.GetSafeHwnd()), "menu_list_box.png");
}

}  // namespace
