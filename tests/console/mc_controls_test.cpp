// The console's owner-drawn controls: the drop-down's pop-up (rows, scroll bar, where it opens,
// hover and Escape, a click), the colour box's text colour, the bitmap buttons' pictures and
// the check box.
#include <gtest/gtest.h>

#include <vector>

#include "midi/console/chan_box.h"
#include "midi/console/mc_bitmap_cache.h"
#include "midi/console/mc_button.h"
#include "midi/console/mc_combo_box.h"
#include "platform/controls.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "platform/messages.h"

namespace mc_controls_test {

// Drives the console's owner-drawn controls through real windows: the tests send mouse, key and
// scroll messages straight to a control, then read back its state, its pictures or the commands
// its parent received. The fixture makes and shows the parent frame before each test. The
// drop-down tests then fill a combo, open its pop-up and act on the list inside it, in that order,
// since the pop-up's size and place are read once it is shown. Pictures are checked by comparing
// bitmap pointers with those of the shared cache.
CString Text(const char* format, int value) {
    CString text;
    text.Format(format, value);
    return text;
}

// A parent that writes down the commands its controls send.
class Parent : public CFrameWnd {
public:
    std::vector<std::pair<UINT, UINT>> commands;  // id, code
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        // Noted before the base class handles the message, which still happens, so recording does
        // not alter the frame's behaviour.
        if (message == WM_COMMAND) commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CFrameWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

struct MCControls : ::testing::Test {
    Parent& parent = *new Parent;  // deletes itself with its window
    CMCComboBox combo;
    void SetUp() override {
        ASSERT_TRUE(parent.Create(nullptr, "Controls", WS_OVERLAPPEDWINDOW, CRect(100, 150, 500, 450)));
        parent.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // The combo is a member and outlives its window, so the window is closed here while its
        // parent still exists. Tests that never call MakeCombo come through here as well.
        combo.DestroyWindow();
        parent.DestroyWindow();
    }
    // Text, index and data differ on purpose so that a mix-up shows: entry 6 reads "7" and carries
    // 106. The box is 80 pixels wide and 16 high.
    void MakeCombo(int items, int selected) {
        ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST, CRect(20, 120, 100, 136), &parent, 500));
        for (int i = 0; i < items; ++i) combo.SetItemData(combo.AddString(Text("%d", i + 1)), 100 + i);
        combo.SetCurSel(selected);
    }
    static CRect Screen(CWnd& wnd) {
        CRect r;
        wnd.GetWindowRect(&r);
        return r;
    }
    // Moves the pointer over list entry ITEM and, with CLICK, presses the button there.
    void Point(int item, bool click) {
        CMCListBox* list = combo.GetPopup()->GetList();
        CRect r;
        list->GetItemRect(item, &r);
        // GetItemRect answers in the list's client coordinates, which is what mouse messages
        // carry, so no conversion is needed.
        const LPARAM at = MAKELPARAM(r.left + 3, r.top + r.Height() / 2);
        list->SendMessage(WM_MOUSEMOVE, 0, at);
        // The press alone has to choose the entry; no button-up follows.
        if (click) list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    }
};

TEST_F(MCControls, APopUpShowsAtMostNineRowsAndAScrollBarOnlyForMore) {
    const struct {
        int items, rows;
        bool scroll;
    } cases[] = {{16, 9, true}, {5, 5, false}, {9, 9, false}};
    for (const auto& c : cases) {
        MakeCombo(c.items, 0);
        combo.ShowPopup();
        CMCPopUnrollWnd* popup = combo.GetPopup();
        ASSERT_TRUE(popup->IsShown());
        const int h = popup->GetItemHeight();
        // The rows plus two pixels: 16 entries give 9 * h + 2, and 5 entries give 5 * h + 2.
        EXPECT_EQ(Screen(*popup).Height(), c.rows * h + 2) << c.items;
        EXPECT_EQ(popup->GetScrollBar()->IsWindowVisible() != FALSE, c.scroll) << c.items;
        // The box runs from x 20 to 100, hence 80; the scroll bar is added beside that width,
        // making 91, and does not narrow the rows.
        EXPECT_EQ(Screen(*popup).Width(), 80 + (c.scroll ? 11 : 0)) << c.items;
        if (c.scroll) {
            int low = -1, high = -1;
            popup->GetScrollBar()->GetScrollRange(&low, &high);
            // The highest position is the last top entry that still fills nine rows: 16 - 9 = 7.
            EXPECT_EQ(high, c.items - 9);
        }
        // The same combo object is created again for the next case, so its window must go first.
        combo.DestroyWindow();
    }
}

// Item 12 of 16: the list stops at its last page (top entry 7), and the pop-up moves so that
// entry 12 lies level with the box.
TEST_F(MCControls, ThePopUpOpensWithTheSelectedEntryLevelWithTheBox) {
    MakeCombo(16, 12);
    combo.ShowPopup();
    CMCPopUnrollWnd* popup = combo.GetPopup();
    EXPECT_EQ(popup->GetList()->GetTopIndex(), 7);
    EXPECT_EQ(popup->GetScrollBar()->GetScrollPos(), 7);
    CRect item;
    popup->GetList()->GetItemRect(12, &item);
    // The entry and the box belong to different windows, so both are compared in screen
    // coordinates.
    popup->GetList()->ClientToScreen(&item);
    const CRect box = Screen(combo);
    // One pixel of slack, because halving an odd height rounds.
    EXPECT_LE(std::abs(item.CenterPoint().y - box.CenterPoint().y), 1);
}

TEST_F(MCControls, HoveringThenEscapeLeavesTheSelectionAsItWas) {
    MakeCombo(16, 3);
    combo.ShowPopup();
    Point(5, false);
    EXPECT_EQ(combo.GetPopup()->GetList()->GetCurSel(), 5);  // the entry under the pointer
    combo.GetPopup()->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(combo.GetPopup()->IsShown());
    // Hovering moved only the pop-up list's selection; the combo keeps its own until an entry is
    // clicked.
    EXPECT_EQ(combo.GetCurSel(), 3);
    EXPECT_EQ(combo.GetDisplayText(), CString("4"));
    EXPECT_TRUE(parent.commands.empty());
}

TEST_F(MCControls, AClickOnAnEntryChoosesItAndTellsTheParent) {
    MakeCombo(16, 3);
    combo.ShowPopup();
    Point(6, true);
    EXPECT_FALSE(combo.GetPopup()->IsShown());
    EXPECT_EQ(combo.GetCurSel(), 6);
    EXPECT_EQ(combo.GetItemData(6), DWORD_PTR(106));
    EXPECT_EQ(combo.GetDisplayText(), CString("7"));
    // Exactly one command: the mouse move that Point sends before the press must not notify.
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], std::make_pair(UINT(500), UINT(CBN_SELCHANGE)));
}

TEST_F(MCControls, ThePopUpScrollBarMovesTheListWithinItsRange) {
    MakeCombo(16, 0);
    combo.ShowPopup();
    CMCPopUnrollWnd* popup = combo.GetPopup();
    const HWND bar = popup->GetScrollBar()->m_hWnd;
    // The steps build on each other, each starting at the top entry the last one left: 0, 1, 7, 7,
    // 0, 4, 3, 7. Paging and stepping down stop at 7, and pos counts only for SB_THUMBPOSITION.
    const struct {
        UINT code;
        int pos, top;
    } steps[] = {{SB_LINEDOWN, 0, 1},      {SB_PAGEDOWN, 0, 7}, {SB_LINEDOWN, 0, 7}, {SB_TOP, 0, 0},
                 {SB_THUMBPOSITION, 4, 4}, {SB_LINEUP, 0, 3},   {SB_BOTTOM, 0, 7}};
    for (const auto& s : steps) {
        popup->SendMessage(WM_VSCROLL, MAKEWPARAM(s.code, s.pos), reinterpret_cast<LPARAM>(bar));
        EXPECT_EQ(popup->GetList()->GetTopIndex(), s.top) << s.code;
        EXPECT_EQ(popup->GetScrollBar()->GetScrollPos(), s.top) << s.code;
    }
}

TEST_F(MCControls, ADialogComboIsReplacedWithItsEntriesAndHidden) {
    CComboBox& standard = *new CComboBox;
    ASSERT_TRUE(standard.Create(CBS_DROPDOWNLIST | WS_VISIBLE, CRect(10, 10, 90, 200), &parent, 21131));
    for (int i = 0; i < 3; ++i) standard.SetItemData(standard.AddString(Text("%c", 'A' + i)), i + 1);
    standard.SetCurSel(2);
    ASSERT_TRUE(combo.ReplaceDialogCombo(21131, &parent));
    // The old combo gives up its id for half of it, 10565 after integer division, so that looking
    // up 21131 finds the replacement.
    EXPECT_EQ(standard.GetDlgCtrlID(), 21131 / 2);
    EXPECT_FALSE(standard.IsWindowVisible());
    EXPECT_EQ(combo.GetDlgCtrlID(), 21131);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(combo.GetItemData(1), DWORD_PTR(2));
    EXPECT_EQ(combo.GetDisplayText(), CString("C"));
    standard.DestroyWindow();
    delete &standard;
}

TEST_F(MCControls, ClosedHeightChangesKeepTheTop) {
    MakeCombo(3, 0);
    const CRect before = Screen(combo);
    // Index -1 means the closed box rather than a list row; its height goes from 16 to 10 by
    // moving the bottom edge.
    combo.SetItemHeight(-1, 10);
    const CRect after = Screen(combo);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.Height(), 10);
    EXPECT_EQ(combo.GetClosedHeight(), 10);
}

TEST(ChanBox, TheTextIsBlackOnLightColoursAndWhiteOnDarkOnes) {
    // The two greys pin the edge: components adding up to 288 (96, 96, 96) still get white text,
    // while 289 (97, 96, 96) gets black.
    const struct {
        COLORREF colour, text;
    } cases[] = {{RGB(255, 255, 0), RGB(0, 0, 0)},       {RGB(255, 0, 0), RGB(255, 255, 255)},
                 {RGB(0, 128, 128), RGB(255, 255, 255)}, {RGB(96, 96, 96), RGB(255, 255, 255)},
                 {RGB(97, 96, 96), RGB(0, 0, 0)},        {RGB(0, 0, 255), RGB(255, 255, 255)}};
    for (const auto& c : cases) {
        CChanBox box;
        box.SetColor(c.colour);
        EXPECT_EQ(box.GetTextColor(), c.text) << std::hex << c.colour;
    }
}

TEST_F(MCControls, TheColourBoxShowsItsNumberFromOne) {
    CChanBox box;
    ASSERT_TRUE(box.Create(4, RGB(255, 0, 0), CRect(0, 0, 20, 15), &parent, 700));
    CString text;
    box.GetWindowText(text);
    // Numbers count from zero and are shown one higher, padded to two characters; -1 below means
    // no number and leaves the text empty.
    EXPECT_EQ(text, CString(" 5"));
    box.SetNumber(11);
    box.GetWindowText(text);
    EXPECT_EQ(text, CString("12"));
    box.SetNumber(-1);
    box.GetWindowText(text);
    EXPECT_EQ(text, CString(""));
    box.DestroyWindow();
}

// Stop's pictures as the console gives them: image 0 normal 666, image 1 normal 665 pressed 664,
// hover only for image 1.
TEST_F(MCControls, AButtonPicksItsPictureByStateAndImage) {
    CMCButton button;
    ASSERT_TRUE(button.Create("Stop", WS_CHILD | WS_VISIBLE, CRect(0, 0, 29, 24), &parent, 20984));
    ASSERT_TRUE(button.SetBitmaps(666, 666, 665, 664));
    ASSERT_TRUE(button.SetHoverBitmaps(0, 667));
    // The cache hands out one shared bitmap per id, so equal pointers mean the same picture.
    CMCBitmapCache& cache = GetMCBitmapCache();
    button.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    ASSERT_TRUE(button.IsHovering());
    EXPECT_EQ(button.ChooseBitmap(0, nullptr), cache.GetBitmap(666));  // no hover picture for image 0
    button.SetImage(1);
    EXPECT_EQ(button.ChooseBitmap(0, nullptr), cache.GetBitmap(667));
    // The pointer is still over the button here, so pressed wins over hover.
    EXPECT_EQ(button.ChooseBitmap(ODS_SELECTED, nullptr), cache.GetBitmap(664));
    button.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(button.ChooseBitmap(0, nullptr), cache.GetBitmap(665));
    button.SetImage(3);  // out of range: unchanged
    EXPECT_EQ(button.GetImage(), 1);
    button.EnableWindow(FALSE);
    EXPECT_EQ(button.ChooseBitmap(0, nullptr), nullptr);  // no disabled pictures at all
    ASSERT_TRUE(button.SetDisabledBitmaps(658));
    EXPECT_EQ(button.ChooseBitmap(0, nullptr), cache.GetBitmap(658));  // image 1 has none: image 0's
    // The extent comes from the picture, not from the 29-pixel width the button was created with.
    EXPECT_EQ(button.GetBitmapExtent(), CSize(31, 24));                // 658 is 31 wide
    button.DestroyWindow();
}

TEST_F(MCControls, ACheckBoxTogglesOnEachPressAndDrawsItsCheckedPicture) {
    CMCCheckBox box;
    ASSERT_TRUE(box.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 13, 13), &parent, 21208));
    ASSERT_TRUE(box.SetBitmaps(20815, 20814));
    ASSERT_TRUE(box.SetMaskBitmap(20813));
    CMCBitmapCache& cache = GetMCBitmapCache();
    EXPECT_EQ(box.ChooseBitmap(0, nullptr), cache.GetBitmap(20815));
    box.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    box.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_TRUE(box.IsChecked());
    EXPECT_EQ(box.ChooseBitmap(0, nullptr), cache.GetBitmap(20814));
    // Windows sends a double-click message in place of the second button-down of a quick pair, so
    // it has to toggle too or fast clicks would be lost.
    box.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));  // a second press
    EXPECT_FALSE(box.IsChecked());
    // The box is a local, so its window is closed before the object goes out of scope.
    box.DestroyWindow();
}

}  // namespace mc_controls_test
