// A list box's scrolling and clicks as a subclass and its parent see them: the user's scrolling
// reaches the list's window as WM_VSCROLL (the program's own does not), WM_VSCROLL scrolls it, a
// click at a point selects the entry there through the list's own procedure, and the list asks
// its parent for the colour below its entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control_private.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "tests/support/test_support.h"

namespace list_scroll_test {

const char* kLayout =
    "DIALOG 9310\n"
    "CAPTION \"Rows\"\n"
    "SIZE 120, 80\n"
    "CONTROL LISTBOX, 100, \"\", 0, 0, 120, 60, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL\n";

// Keeps the scroll and button messages its window gets.
class RecordingList : public CListBox {
public:
    std::vector<std::pair<UINT, WPARAM>> heard;
    CPoint down{-1, -1};

protected:
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override {
        heard.push_back({WM_VSCROLL, MAKEWPARAM(code, pos)});
        CListBox::OnVScroll(code, pos, bar);
    }
    void OnLButtonDown(UINT flags, CPoint point) override {
        down = point;
        CListBox::OnLButtonDown(flags, point);
    }
};

class Rows : public CDialog {
public:
    RecordingList list;
    int colourQuestions = 0;

    Rows() {
        auto t = ly::ParseDialogLayout(kLayout);
        EXPECT_TRUE(t.has_value());
        if (t) CreateIndirect(*t);
        ShowWindow(SW_SHOW);
    }

protected:
    BOOL OnInitDialog() override {
        list.SubclassDlgItem(100, this);
        for (int i = 0; i < 30; ++i) list.AddString(("Staff " + std::to_string(i + 1)).c_str());
        return TRUE;
    }
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_CTLCOLORLISTBOX) ++colourQuestions;
        return CDialog::OnWndMsg(message, wParam, lParam, result);
    }
};

TEST(ListScroll, TheUsersScrollingReachesTheListAsVerticalScroll) {
    ly::ScriptedInteractions script;
    Rows rows;
    ASSERT_TRUE(rows.GetSafeHwnd());
    RecordingList& list = rows.list;

    // The program's own scrolling is not reported.
    list.SetTopIndex(4);
    EXPECT_EQ(list.GetTopIndex(), 4);
    EXPECT_TRUE(list.heard.empty());

    // The user drags the scroll bar: the new top entry arrives as a thumb position.
    ASSERT_TRUE(ly::ListScrollAsUser(list.m_hWnd, 10));
    EXPECT_EQ(list.GetTopIndex(), 10);
    ASSERT_EQ(list.heard.size(), 1u);
    EXPECT_EQ(LOWORD(list.heard[0].second), UINT(SB_THUMBPOSITION));
    EXPECT_EQ(HIWORD(list.heard[0].second), 10u);
    EXPECT_FALSE(ly::ListScrollAsUser(list.m_hWnd, 500));

    // WM_VSCROLL scrolls the list by lines, pages and to its ends.
    const struct {
        UINT code;
        int pos;
        int top;
    } steps[] = {{SB_LINEDOWN, 0, 11},
                 {SB_LINEUP, 0, 10},
                 {SB_TOP, 0, 0},
                 {SB_THUMBPOSITION, 7, 7},
                 {SB_LINEUP, 0, 6}};
    for (const auto& s : steps) {
        list.SendMessage(WM_VSCROLL, MAKEWPARAM(s.code, s.pos), 0);
        EXPECT_EQ(list.GetTopIndex(), s.top) << s.code;
    }
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    EXPECT_GT(list.GetTopIndex(), 7);
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_BOTTOM, 0), 0);
    const int bottom = list.GetTopIndex();
    EXPECT_GT(bottom, 20);
    list.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(list.GetTopIndex(), bottom);
}

TEST(ListScroll, AClickAtAPointSelectsTheEntryThereThroughTheListsProcedure) {
    ly::ScriptedInteractions script;
    Rows rows;
    RecordingList& list = rows.list;
    CRect third;
    ASSERT_NE(list.GetItemRect(2, &third), LB_ERR);
    const POINT at{third.left + 5, (third.top + third.bottom) / 2};
    ASSERT_TRUE(ly::UserClickAt(list.m_hWnd, at));
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(list.down, CPoint(at.x, at.y));
    // The click's place on the screen is the message position.
    CPoint screen(at.x, at.y);
    list.ClientToScreen(&screen);
    const DWORD pos = GetMessagePos();
    EXPECT_EQ(CPoint(GET_X_LPARAM(LPARAM(pos)), GET_Y_LPARAM(LPARAM(pos))), screen);

    // A list that is disabled takes no clicks.
    list.EnableWindow(FALSE);
    EXPECT_FALSE(ly::UserClickAt(list.m_hWnd, at));
}

TEST(ListScroll, TheListAsksItsParentForItsBackground) {
    ly::ScriptedInteractions script;
    Rows rows;
    lytest::TempDir dir;
    ASSERT_TRUE(ly::SaveWindowPicture(rows.m_hWnd, (dir / "rows.png").string()));
    EXPECT_GT(rows.colourQuestions, 0);
}

}  // namespace list_scroll_test
