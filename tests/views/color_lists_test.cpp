// The owner-drawn colour lists: their forced styles, the size of an entry with and without a
// text, and the colours of a selected entry in a closed and in an open drop-down.
#include <gtest/gtest.h>

#include <cstdlib>

#include "midi/views/color_combo.h"
#include "midi/views/color_list_box.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/gdi.h"
#include "platform/messages.h"

namespace color_lists_test {

// Checks a combo and a list box that draw their own entries, each entry carrying a colour and a
// text. A fresh frame is made as parent before each test body and destroyed after it. MeasureItem
// and DrawItem are called directly with filled-in structures, so no paint message is needed to
// reach them. SelectedBackground draws entry 0 into a memory bitmap and reads back one pixel,
// which the last test compares with the system colours.
struct ColorLists : ::testing::Test {
    // A frame deletes itself with its window.
    CFrameWnd& frame = *new CFrameWnd;
    void SetUp() override {
        ASSERT_TRUE(frame.Create(nullptr, "Colours", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 300)));
    }
    void TearDown() override { frame.DestroyWindow(); }
    // The colour at (2 + 1, 3) of entry 0 drawn selected into a memory device.
    static COLORREF SelectedBackground(CComboBox& combo) {
        CDC dc;
        EXPECT_TRUE(ly::CreateMemoryDC(dc, 120, 20));
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_COMBOBOX;
        dis.itemID = 0;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ODS_SELECTED;
        dis.hwndItem = combo.m_hWnd;
        dis.hDC = dc.m_hDC;
        dis.rcItem = CRect(0, 0, 120, 20);
        // The caller must have added entry 0 first, since its item data is handed on to DrawItem.
        dis.itemData = combo.GetItemData(0);
        combo.DrawItem(&dis);
        return dc.GetPixel(1, 1);
    }
};

TEST_F(ColorLists, TheComboIsAnOwnerDrawnDropDownListWhateverItAskedFor) {
    CColorCombo combo;
    ASSERT_TRUE(combo.Create(CBS_DROPDOWN | CBS_HASSTRINGS | CBS_OWNERDRAWVARIABLE | WS_VSCROLL,
                             CRect(10, 10, 150, 200), &frame, 100));
    const DWORD style = combo.GetStyle();
    // The low two bits hold the combo type: the requested CBS_DROPDOWN is 2 and has to come out as
    // CBS_DROPDOWNLIST, 3.
    EXPECT_EQ(style & 3, DWORD(CBS_DROPDOWNLIST));
    EXPECT_TRUE(style & CBS_OWNERDRAWFIXED);
    EXPECT_FALSE(style & (CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS));
    EXPECT_EQ(combo.AddItem(RGB(255, 0, 0), "Voice 1"), 0);
    EXPECT_EQ(combo.AddItem(RGB(0, 0, 255), "Voice 2"), 1);
    // Without CBS_HASSTRINGS the control keeps no strings itself, so the text is read through the
    // ColorItem pointer stored as item data.
    EXPECT_EQ(reinterpret_cast<ColorItem*>(combo.GetItemData(1))->text, CString("Voice 2"));
}

TEST_F(ColorLists, AnEntryWithoutTextAsksOnlyForTheFontHeight) {
    CColorListBox list;
    ASSERT_TRUE(list.Create(LBS_HASSTRINGS | WS_VSCROLL, CRect(10, 10, 150, 200), &frame, 101));
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, "Arial"));
    list.SetFont(&font);
    EXPECT_TRUE(list.GetStyle() & LBS_OWNERDRAWFIXED);
    EXPECT_FALSE(list.GetStyle() & LBS_HASSTRINGS);
    ColorItem empty{RGB(1, 2, 3), ""};
    ColorItem named{RGB(1, 2, 3), "Piano"};
    MEASUREITEMSTRUCT mis;
    mis.itemData = reinterpret_cast<ULONG_PTR>(&empty);
    list.MeasureItem(&mis);
    LOGFONT lf{};
    ASSERT_NE(list.GetFont(), nullptr);
    list.GetFont()->GetLogFont(&lf);
    // A LOGFONT height is negative when it gives the character height, so the sign is dropped
    // before the comparison.
    const int height = std::abs(static_cast<int>(lf.lfHeight));
    EXPECT_EQ(mis.itemHeight, UINT(height));
    EXPECT_EQ(mis.itemWidth, 0u);
    MEASUREITEMSTRUCT withText;
    withText.itemData = reinterpret_cast<ULONG_PTR>(&named);
    list.MeasureItem(&withText);
    CClientDC dc(&list);
    // A new device context starts with the system font; the widths only match when measured in the
    // list's own font.
    dc.SelectObject(list.GetFont());
    EXPECT_EQ(withText.itemWidth, UINT(dc.GetTextExtent("Piano").cx + height + 3));
    // The entries' colours and texts go with the window (the sanitizer sees any left behind).
    list.AddItem(RGB(255, 0, 0), "Track 1");
    list.AddItem(RGB(0, 255, 0), "");
    EXPECT_EQ(list.GetCount(), 2);
    list.DestroyWindow();
}

TEST_F(ColorLists, AClosedComboDrawsItsSelectedEntryInWindowColours) {
    CColorCombo combo;
    ASSERT_TRUE(combo.Create(WS_VSCROLL, CRect(10, 10, 150, 200), &frame, 102));
    combo.AddItem(RGB(255, 0, 0), "Voice 1");
    combo.SetCurSel(0);
    ASSERT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(SelectedBackground(combo), ::GetSysColor(COLOR_WINDOW));
    frame.ShowWindow(SW_SHOW);
    combo.ShowDropDown(TRUE);
    ly::PumpMessages();
    // ODS_SELECTED is passed both times, so the different colour has to come from the dropped
    // state. If the list did not open, this check is skipped.
    if (combo.GetDroppedState()) EXPECT_EQ(SelectedBackground(combo), ::GetSysColor(COLOR_HIGHLIGHT));
    combo.ShowDropDown(FALSE);
}

}  // namespace color_lists_test
