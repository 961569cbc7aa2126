// The staff-list dialogs' column list and the cell geometry of their base: text shortened with
// "...", rows replaced only inside the list, columns only those there are, and the cell past the
// last tab stop reaching the row's right edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/emf_prev_next_dialog.h"
#include "dialogs/scroll_list_box.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "tests/support/test_support.h"

namespace scroll_list_box_test {

const char* kLayout =
    "DIALOG 9311\n"
    "CAPTION \"Staves\"\n"
    "SIZE 200, 80\n"
    "FONT 8, \"MS Shell Dlg\"\n"
    "CONTROL LISTBOX, 1120, \"\", 10, 10, 180, 60, LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_USETABSTOPS "
    "| "
    "LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER\n";

int g_tabStops[] = {40, 90, 0};

// A list of three rows in a dialog of the staff-list base.
class Staves : public CEMFPrevNextDialog {
public:
    CScrollListBox list;

    Staves() : CEMFPrevNextDialog(0) {
        auto t = ly::ParseDialogLayout(kLayout);
        EXPECT_TRUE(t.has_value());
        if (t) CreateIndirect(*t);
        ShowWindow(SW_SHOW);
    }

protected:
    BOOL OnInitDialog() override {
        CEMFPrevNextDialog::OnInitDialog();
        list.SubclassDlgItem(1120, this);
        list.SetTabStops(2, g_tabStops);
        for (const char* row : {"Flute\tFl.\tC", "Oboe\tOb.\tC", "Horn\tHn.\tF"}) list.AddString(row);
        return TRUE;
    }
};

std::vector<std::string> Rows(CListBox& list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        rows.push_back(text.c_str());
    }
    return rows;
}

TEST(ScrollListBox, TextTooWideForItsColumnEndsWithDots) {
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 10, 10));
    const std::string text = "Clarinet in B flat and A";
    const int whole = dc.GetTextExtent(text.c_str(), int(text.size())).cx;
    EXPECT_EQ(CScrollListBox::ShortenText(dc, text, whole), text);
    EXPECT_EQ(CScrollListBox::ShortenText(dc, text, 0), "");
    const int width = whole / 2;
    const std::string shortened = CScrollListBox::ShortenText(dc, text, width);
    ASSERT_GT(shortened.size(), 3u);
    EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
    const std::string prefix = shortened.substr(0, shortened.size() - 3);
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0);
    // The longest beginning that fits with its dots.
    EXPECT_LE(dc.GetTextExtent(shortened.c_str(), int(shortened.size())).cx, width);
    const std::string longer = text.substr(0, prefix.size() + 1) + "...";
    EXPECT_GT(dc.GetTextExtent(longer.c_str(), int(longer.size())).cx, width);
}

TEST(ScrollListBox, RowsAndColumnsOutsideTheListChangeNothing) {
    Staves d;
    CScrollListBox& list = d.list;
    const std::vector<std::string> before = Rows(list);
    for (int row : {-1, 3, 100}) EXPECT_EQ(list.ReplaceRowText(row, "Tuba\tTb.\tC"), -1) << row;
    EXPECT_EQ(Rows(list), before);
    for (int column : {-1, 3}) EXPECT_EQ(list.SetColumnEnabled(column, 0), -1) << column;
    EXPECT_EQ(list.SetColumnEnabled(2, 0), 2);
    EXPECT_EQ(list.IsRowEnabled(3), -1);
    // Inside: the row's text, its colour and the selection stay.
    list.SetCurSel(1);
    ASSERT_EQ(list.SetRowColour(1, RGB(200, 0, 0)), 1);
    ASSERT_EQ(list.SetRowEnabled(1, 0), 1);
    EXPECT_EQ(list.ReplaceRowText(1, "Cor anglais\tCa.\tF"), 1);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Flute\tFl.\tC", "Cor anglais\tCa.\tF", "Horn\tHn.\tF"}));
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(list.IsRowEnabled(1), 1);
    EXPECT_EQ(list.SetCellMargin(-2), -1);
    EXPECT_EQ(list.SetCellMargin(6), 0);
}

// Past the last tab stop the cell runs to the row's right edge and its column is the number of
// tab stops; without a selected row nothing is found.
TEST(ScrollListBox, TheCellPastTheLastTabStopReachesTheRowsEnd) {
    Staves d;
    CEMFPrevNextDialog::ListCell cell{2, 0};
    CRect rect(1, 2, 3, 4);
    EXPECT_EQ(d.GetListCellUnderCursor(d.list, g_tabStops, cell, &rect, false), -1);
    EXPECT_EQ(rect, CRect(1, 2, 3, 4));
    d.list.SetCurSel(1);
    EXPECT_EQ(d.GetListCellUnderCursor(d.list, g_tabStops, cell, &rect, false), 2);
    CRect row;
    d.list.GetItemRect(1, &row);
    d.list.ClientToScreen(&row);
    d.ScreenToClient(&row);
    const int lastStop = d.DialogUnitsToPixels(90);
    EXPECT_EQ(rect.left, row.left + lastStop - 2);
    EXPECT_EQ(rect.right, row.right - 1 - 2);
    EXPECT_EQ(rect.top, row.top - 2);
    EXPECT_EQ(rect.bottom, row.bottom + 2);
    // A column inside: between its tab stops.
    cell.column = 1;
    EXPECT_EQ(d.GetListCellUnderCursor(d.list, g_tabStops, cell, &rect, false), 1);
    EXPECT_EQ(rect.left, row.left + d.DialogUnitsToPixels(40) - 2);
    EXPECT_EQ(rect.right, row.left + lastStop - 1 - 2);
}

}  // namespace scroll_list_box_test
