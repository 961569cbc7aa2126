// Menus from resources, their editing, the menu bar and popups, accelerators and cursors.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QWidgetAction>

#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/dynlib.h"
#include "platform/gdi.h"
#include "platform/gdi_private.h"
#include "platform/input.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "tests/platform/window_fixture.h"

using lytest::RecordingWnd;

namespace {

// Gives each menu test its own top-level window, whose log keeps the messages it receives and
// whose hook can answer a message before the default handling. Tests open menus by emitting the Qt
// signals or pressing accelerators, then read the log. The window is never shown.
struct Menus : ::testing::Test {
    RecordingWnd top;
    void SetUp() override {
        ASSERT_TRUE(top.CreateEx(0, nullptr, "Top", WS_OVERLAPPEDWINDOW, 10, 10, 400, 300, nullptr, nullptr));
    }
    void TearDown() override {
        // An ASSERT that fails leaves the test body at once, perhaps with a key still held.
        // TearDown runs even then, so releasing the keys here keeps a held Ctrl from changing the
        // accelerators of the next test.
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) ly::SetKeyStateForTest(vk, false);
        if (top.m_hWnd) top.DestroyWindow();
        // Pumped last, so that messages still posted are used up here and do not turn up in the
        // next test.
        ly::PumpMessages();
    }
    // Returns the whole wParam, not just the id, so the source of a command stays visible: 57665
    // chosen in a menu reads 57665, while 57600 from an accelerator reads MAKEWPARAM(57600, 1),
    // which is 65536 + 57600 = 123136.
    std::vector<UINT> Commands() const {
        std::vector<UINT> out;
        for (const lytest::Logged& l : top.log)
            if (l.message == WM_COMMAND) out.push_back(static_cast<UINT>(l.wParam));
        return out;
    }
};

// Turns menu text into a menu and back into a description, so that one string can be compared for
// good and bad input alike. A failure comes back as "error: " and the parser's message, which
// keeps it apart from an empty menu, whose description is the empty string.
std::string Parse(const std::string& text) {
    std::string error;
    HMENU m = ly::ParseMenuText(text, &error);
    if (!m) return "error: " + error;
    std::string out = ly::DescribeMenu(m);
    ::DestroyMenu(m);
    return out;
}

TEST(MenuResources, TheContextMenuReadsAsWritten) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(22502));
    EXPECT_EQ(menu.GetMenuItemCount(), 1u);
    // The description indents two spaces per level, marks a popup with ">" and a separator with
    // "-", and puts the command id after "#". It writes a tab as a backslash and a t, whereas
    // GetMenuString below returns the real tab character.
    EXPECT_EQ(ly::DescribeMenu(menu),
              "001 >\n"
              "  Line/Staff Spacing #35025\n"
              "  &Bracketing...\\tCtrl+B #32945\n"
              "  System Manager...\\tCtrl+M #32819\n"
              "  Part &Linking...\\tCtrl+L #32939\n"
              "  -\n"
              "  Add empty pages... #906\n"
              "  System >\n"
              "    Insert Above #32827\n"
              "    Insert Below #32830\n"
              "    Remove #32833\n"
              "  Staff >\n"
              "    Insert Above #32917\n"
              "    Insert Below #32919\n"
              "    Remove #32921\n"
              "  Ossia >\n"
              "    Insert Above #33213\n"
              "    Insert Below #33214\n"
              "    Remove #33215\n"
              "  -\n"
              "  Go To...\\tCtrl+G #32876\n");
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    // Only direct children count: the items inside System, Staff and Ossia are left out, the two
    // separators are not. That puts the first separator at position 4, System at 6 and Go To at
    // 10.
    EXPECT_EQ(popup->GetMenuItemCount(), 11u);
    EXPECT_EQ(popup->GetMenuItemID(4), 0u);           // separator
    EXPECT_EQ(popup->GetMenuItemID(6), 0xFFFFFFFFu);  // popup
    EXPECT_EQ(popup->GetMenuItemID(10), 32876u);
    // For a popup the state holds the number of its items in the high byte. System has three, so
    // the result is 0x300 together with MF_POPUP.
    EXPECT_EQ(popup->GetMenuState(6, MF_BYPOSITION), MF_POPUP | (3u << 8));
    CString text;
    // The lookup by command starts at the outer menu and finds the item in the popup below. The
    // returned length counts the ampersand and the tab: 14 characters for "&Bracketing...", 1 for
    // the tab and 6 for "Ctrl+B" make 21.
    EXPECT_EQ(menu.GetMenuString(32945, text, MF_BYCOMMAND), 21);
    EXPECT_EQ(text, "&Bracketing...\tCtrl+B");
    EXPECT_FALSE(ly::HasMenuResource(4242));
    EXPECT_EQ(::LoadMenu(nullptr, MAKEINTRESOURCE(4242)), nullptr);
}

TEST(MenuResources, TheMainMenuHasItsPopupsAndTheRecentFileItemGrayed) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(128));
    std::vector<std::string> titles;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        CString t;
        // The titles are read by position because a popup has no command id of its own to look it
        // up by.
        menu.GetMenuString(i, t, MF_BYPOSITION);
        titles.push_back(t.GetString());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Options", "&Help"}));
    EXPECT_EQ(menu.GetMenuState(57616, MF_BYCOMMAND), MF_GRAYED);
    // Zero means found, enabled and unchecked. An id that is not in the menu would give 0xFFFFFFFF
    // instead, so this line also proves that the item exists.
    EXPECT_EQ(menu.GetMenuState(57600, MF_BYCOMMAND), 0u);
    CString palette;
    menu.GetMenuString(16384, palette, MF_BYCOMMAND);
    // The doubled ampersand stays as stored. It becomes a single one only on display, where a lone
    // ampersand would mark the mnemonic.
    EXPECT_EQ(palette, "Notes && Rests\tF2");
}

// One input for Parse and the exact string it must return, either a description or an error with
// its line number.
struct ParseCase {
    const char* text;
    const char* expected;
};

TEST(MenuResources, TheTextFormat) {
    const ParseCase cases[] = {
        {"# comment only\n\n", ""},
        {"MENUITEM \"Top\", 5\n", "Top #5\n"},
        {"POPUP \"A\" GRAYED\r\n  MENUITEM \"x\\\"y\\\\z\", 0x10, CHECKED\r\nEND\r\n",
         "A > grayed\n  x\"y\\z #16 checked\n"},
        {"popup \"A\"\n menuitem \"b\", 2 inactive\n menuitem separator\nend\n", "A >\n  b #2 grayed\n  -\n"},
        {"POPUP \"A\"\nMENUITEM \"b\", 2, MENUBREAK, MENUBARBREAK, HELP\nEND\n", "A >\n  b #2\n"},
        {"POPUP \"A\"\n", "error: line 2: POPUP without END"},
        {"END\n", "error: line 1: END without POPUP"},
        {"POPUP A\nEND\n", "error: line 1: POPUP needs its text in quotes"},
        {"MENUITEM \"x\"\n", "error: line 1: MENUITEM needs a command id from 1 to 65535"},
        {"MENUITEM \"x\", 0\n", "error: line 1: MENUITEM needs a command id from 1 to 65535"},
        {"MENUITEM \"x\", 65536\n", "error: line 1: MENUITEM needs a command id from 1 to 65535"},
        {"MENUITEM \"x\", 12abc\n", "error: line 1: MENUITEM needs a command id from 1 to 65535"},
        {"MENUITEM \"x\", 1, BOLD\n", "error: line 1: unknown option BOLD"},
        {"MENUITEM \"x\\q\", 1\n", "error: line 1: unknown escape \\q"},
        {"MENUITEM \"x, 1\n", "error: line 1: unterminated text"},
        {"MENUITEM SEPARATOR 3\n", "error: line 1: text after SEPARATOR"},
        {"POPUP \"a\"\nEND now\n", "error: line 2: text after END"},
        {"ITEM \"a\", 1\n", "error: line 1: unknown line ITEM"},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.text;
    // MENUBREAK and HELP do not show in the description, so the flags are read from the menu
    // itself. The null second argument shows that a caller may do without the error text.
    HMENU m = ly::ParseMenuText("POPUP \"A\"\nMENUITEM \"b\", 2, MENUBREAK, HELP\nEND\n", nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(::GetMenuState(m, 2, MF_BYCOMMAND), MF_MENUBREAK | MF_HELP);
    ::DestroyMenu(m);
}

TEST(MenuEditing, InsertModifyRemoveCheckAndRadio) {
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    HMENU popup = ::CreatePopupMenu();
    ASSERT_TRUE(::AppendMenu(popup, MF_STRING, 10, "Ten"));
    ASSERT_TRUE(::AppendMenu(popup, MF_STRING, 30, "Thirty"));
    // By command, the new item goes in front of the item with that id, so Twenty lands between Ten
    // and Thirty. In the next line position 99 lies past the end, which appends the separator.
    ASSERT_TRUE(::InsertMenu(popup, 30, MF_BYCOMMAND | MF_STRING, 20, "Twenty"));
    ASSERT_TRUE(::InsertMenu(popup, 99, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    // With MF_POPUP the id argument carries the handle of the submenu. A number that is no menu
    // handle, such as 12345 below, is refused and adds nothing.
    ASSERT_TRUE(bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Pick"));
    EXPECT_FALSE(bar.AppendMenu(MF_POPUP, 12345, "bad"));
    EXPECT_EQ(ly::DescribeMenu(bar), "&Pick >\n  Ten #10\n  Twenty #20\n  Thirty #30\n  -\n");

    // Checking and enabling return the state from before the call, so the first check of 20
    // reports unchecked and the second reports checked. The calls go to the bar, yet reach items
    // inside its popup. An unknown id gives 0xFFFFFFFF.
    EXPECT_EQ(bar.CheckMenuItem(20, MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(bar.CheckMenuItem(20, MF_CHECKED), MF_CHECKED);
    EXPECT_EQ(bar.EnableMenuItem(10, MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(bar.EnableMenuItem(10, MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(bar.EnableMenuItem(77, MF_GRAYED), 0xFFFFFFFFu);
    // Choosing 30 as the radio item clears the other checks in the range 10 to 30. Twenty was
    // checked above and has lost its mark in the description that follows.
    EXPECT_TRUE(bar.CheckMenuRadioItem(10, 30, 30, MF_BYCOMMAND));
    EXPECT_EQ(ly::DescribeMenu(bar), "&Pick >\n  Ten #10\n  Twenty #20\n  Thirty #30 radio\n  -\n");
    EXPECT_TRUE(ly::MenuItemRadio(bar, 30, MF_BYCOMMAND));
    // The state reports a radio item simply as checked. Only MenuItemRadio tells a bullet from a
    // tick.
    EXPECT_EQ(::GetMenuState(bar, 30, MF_BYCOMMAND), MF_CHECKED);

    EXPECT_TRUE(bar.ModifyMenu(20, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 21, "Twenty-one"));
    // The change replaced the id too, so the item is looked up by its position 1; a search for 20
    // would no longer find it.
    EXPECT_EQ(::GetMenuItemID(popup, 1), 21u);
    EXPECT_TRUE(bar.RemoveMenu(10, MF_BYCOMMAND));
    EXPECT_EQ(::GetMenuItemCount(popup), 3);

    // Removing the popup by position keeps its submenu; deleting it destroys it.
    HMENU kept = ::GetSubMenu(bar, 0);
    EXPECT_TRUE(bar.RemoveMenu(0, MF_BYPOSITION));
    EXPECT_TRUE(::IsMenu(kept));
    // The kept submenu can be hung into a menu again under another text, because removing it left
    // its handle valid.
    EXPECT_TRUE(bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(kept), "&Again"));
    // A popup can also be found by command, with its own handle as the id.
    EXPECT_TRUE(bar.DeleteMenu(reinterpret_cast<UINT_PTR>(kept), MF_BYCOMMAND));
    EXPECT_FALSE(::IsMenu(kept));
    EXPECT_EQ(bar.GetMenuItemCount(), 0u);

    // Owner-drawn items carry their data instead of a text.
    ASSERT_TRUE(bar.AppendMenu(MF_OWNERDRAW, 40, reinterpret_cast<LPCTSTR>(static_cast<std::uintptr_t>(77))));
    // For an owner-drawn item the text argument is a plain value and is never read as a string,
    // which is why a cast 77 is acceptable there.
    EXPECT_EQ(ly::MenuItemData(bar, 40, MF_BYCOMMAND), 77u);
    EXPECT_EQ(ly::DescribeMenu(bar), "(owner-drawn 77) #40\n");

    // A temporary object for a handle without one; the permanent one once attached.
    HMENU loose = ::CreatePopupMenu();
    CMenu* temp = CMenu::FromHandle(loose);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->m_hMenu, loose);
    CMenu owner;
    EXPECT_TRUE(owner.Attach(loose));
    // Attaching makes the object the permanent one for the handle, so from here on the lookup
    // returns it instead of the temporary object.
    EXPECT_EQ(CMenu::FromHandle(loose), &owner);
    EXPECT_TRUE(owner.DestroyMenu());
    EXPECT_FALSE(::IsMenu(loose));
    // Once the menu is destroyed the handle gets no object at all, not even a temporary one.
    EXPECT_EQ(CMenu::FromHandle(loose), nullptr);
}

TEST_F(Menus, TheMenuBarAsksForStatesAndPostsTheChosenCommand) {
    HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(128));
    ASSERT_TRUE(top.SetMenu(CMenu::FromHandle(menu)));
    EXPECT_EQ(::GetMenu(top.m_hWnd), menu);
    top.hook = [](UINT message, WPARAM wp, LPARAM, LRESULT*) {
        // Grays 57601 at the moment a popup opens, as a program would when it updates its items.
        // The hook then returns false so that the message still gets its default handling. Popups
        // without that item are not affected.
        if (message == WM_INITMENUPOPUP) ::EnableMenuItem(reinterpret_cast<HMENU>(wp), 57601, MF_GRAYED);
        return false;
    };
    QMenuBar* bar = ly::Record(top.m_hWnd)->menuBar;
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Options", "&Help"}));
    // The menu bar takes its room from the window, above the client area.
    CRect client;
    top.GetClientRect(&client);
    // The client area's top left corner, mapped to the outer window, must lie at or below the
    // height of the bar, or the two would overlap.
    EXPECT_EQ(lytest::ClientOf(top.m_hWnd)->mapTo(lytest::ClientOf(top.m_hWnd)->window(), QPoint(0, 0)).y() >=
                  bar->height(),
              true);

    QMenu* file = bar->actions()[0]->menu();
    ASSERT_NE(file, nullptr);
    top.log.clear();
    // Emitting the signal stands in for opening the menu with the mouse; nothing has to appear on
    // the screen.
    emit file->aboutToShow();
    ASSERT_EQ(top.Sequence({WM_INITMENU, WM_INITMENUPOPUP}),
              (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP}));
    EXPECT_EQ(top.Last(WM_INITMENU)->wParam, reinterpret_cast<WPARAM>(menu));
    EXPECT_EQ(top.Last(WM_INITMENUPOPUP)->wParam, reinterpret_cast<WPARAM>(::GetSubMenu(menu, 0)));
    // The low word is the popup's position in its parent, here 0 for File, and the high word is 0
    // because this is not the system menu.
    EXPECT_EQ(top.Last(WM_INITMENUPOPUP)->lParam, MAKELPARAM(0, 0));
    QAction* open = nullptr;
    QAction* exit = nullptr;
    QAction* recent = nullptr;
    for (QAction* a : file->actions()) {
        if (a->text() == "&Open...\tCtrl+O") open = a;
        if (a->text() == "E&xit") exit = a;
        if (a->text() == "Recent File") recent = a;
    }
    ASSERT_TRUE(open && exit && recent);
    // The resource leaves this item enabled; the hook grayed it while the popup opened, and that
    // change has to reach the Qt action. The recent file item was gray from the start.
    EXPECT_FALSE(open->isEnabled());
    EXPECT_FALSE(recent->isEnabled());
    EXPECT_TRUE(exit->isEnabled());

    emit file->hovered(exit);
    ASSERT_NE(top.Last(WM_MENUSELECT), nullptr);
    // Hovering reports the item to the window, with the command id in the low word and the item's
    // flags in the high word.
    EXPECT_EQ(LOWORD(top.Last(WM_MENUSELECT)->wParam), 57665);
    exit->trigger();
    // The command must not arrive inside trigger(). It waits in the queue until the messages are
    // pumped, so a handler never runs while the menu is still at work.
    EXPECT_TRUE(Commands().empty());  // posted
    ly::PumpMessages();
    EXPECT_EQ(Commands(), (std::vector<UINT>{57665}));

    // A submenu's popup names its place in the parent.
    QMenu* viewMenu = bar->actions()[2]->menu();
    // The parent is opened before its submenu, in the order a user would do it. The loop below
    // then picks the item of View that has a submenu.
    emit viewMenu->aboutToShow();
    QMenu* palettes = nullptr;
    for (QAction* a : viewMenu->actions())
        if (a->menu()) palettes = a->menu();
    ASSERT_NE(palettes, nullptr);
    top.log.clear();
    emit palettes->aboutToShow();
    // WM_INITMENU announces the start of work with the menu as a whole, so opening a nested popup
    // sends only WM_INITMENUPOPUP.
    EXPECT_EQ(top.Count(WM_INITMENU), 0);
    ASSERT_NE(top.Last(WM_INITMENUPOPUP), nullptr);
    // The submenu sits at position 9 of View, counted from zero.
    EXPECT_EQ(top.Last(WM_INITMENUPOPUP)->lParam, MAKELPARAM(9, 0));

    // Taking the menu away hides the bar and gives the room back.
    top.SetMenu(nullptr);
    EXPECT_EQ(::GetMenu(top.m_hWnd), nullptr);
    // Since the window itself is not shown, isVisible() would be false in any case. isVisibleTo
    // asks whether the bar would appear along with its window, which does tell a hidden bar from a
    // shown one.
    EXPECT_FALSE(bar->isVisibleTo(bar->window()));
    ::DestroyMenu(menu);
}

// Follows one owner-drawn item through both of its messages: opening the popup asks the owner for
// the size, and painting the item's widget asks the owner to draw it. The item data 7 must arrive
// unchanged each time.
TEST_F(Menus, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
    HMENU popup = ::CreatePopupMenu();
    ASSERT_TRUE(
        ::AppendMenu(popup, MF_OWNERDRAW, 41, reinterpret_cast<LPCTSTR>(static_cast<std::uintptr_t>(7))));
    std::vector<ULONG_PTR> measured, drawn;
    top.hook = [&](UINT message, WPARAM, LPARAM lp, LRESULT* r) {
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            EXPECT_EQ(mis->CtlType, static_cast<UINT>(ODT_MENU));
            EXPECT_EQ(mis->itemID, 41u);
            measured.push_back(mis->itemData);
            mis->itemWidth = 60;
            mis->itemHeight = 24;
            *r = TRUE;
            // Returning true marks the message as answered, and the result set just before becomes
            // the reply to the sender.
            return true;
        }
        if (message == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            drawn.push_back(dis->itemData);
            CDC* dc = CDC::FromHandle(dis->hDC);
            CRect rc(dis->rcItem);
            // The whole item turns red and then its corner blue. The corner is given in fixed
            // coordinates rather than through rcItem, so the pixel checks below also show that the
            // device context starts at the item's own corner.
            dc->FillSolidRect(&rc, RGB(255, 0, 0));
            dc->FillSolidRect(CRect(0, 0, 10, 10), RGB(0, 0, 255));
            *r = TRUE;
            return true;
        }
        return false;
    };
    QMenu* qm = ly::BuildQMenu(popup, top.m_hWnd, nullptr);
    // The actions and the measured size are looked at only after this signal, since opening the
    // popup is what has the owner asked.
    emit qm->aboutToShow();
    ASSERT_EQ(qm->actions().size(), 1);
    auto* wa = qobject_cast<QWidgetAction*>(qm->actions()[0]);
    ASSERT_NE(wa, nullptr);
    QWidget* item = wa->defaultWidget();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(measured, (std::vector<ULONG_PTR>{7}));
    // The owner asked for 60 by 24; the menu adds 4 pixels to the width and leaves the height
    // alone.
    EXPECT_EQ(item->sizeHint(), QSize(64, 24));
    // No layout has placed the widget, so it gets its size by hand. grab() then paints it into a
    // pixmap, which sends WM_DRAWITEM without a visible window.
    item->resize(item->sizeHint());
    QImage img = item->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(drawn, (std::vector<ULONG_PTR>{7}));
    EXPECT_EQ(img.pixel(30, 12), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(2, 2), qRgb(0, 0, 255));
    // The menu was built without a parent, so the test has to delete it. The HMENU behind it is
    // separate and is destroyed on its own.
    delete qm;
    ::DestroyMenu(popup);
}

TEST_F(Menus, PopupsAnswerFromTheScript) {
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(22502));
    CMenu* popup = menu.GetSubMenu(0);
    {
        // While this object lives, popups take their answers from its queue in the order they were
        // queued. The inner block ends its life, so the calls after the block run without a
        // script.
        ly::ScriptedInteractions script;
        script.Queue("PopupMenu", 32827);
        script.Queue("PopupMenu", 32876);
        script.Queue("PopupMenu", 0);
        top.log.clear();
        // With TPM_RETURNCMD the choice is the return value and no WM_COMMAND follows. The queue
        // is pumped before the check below, because a posted command would not show up earlier.
        EXPECT_EQ(::TrackPopupMenu(*popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, 50, 60, 0, top.m_hWnd, nullptr),
                  32827u);
        EXPECT_EQ(top.Count(WM_INITMENUPOPUP), 1);
        ly::PumpMessages();
        EXPECT_TRUE(Commands().empty());
        // Without TPM_RETURNCMD the call only reports success, and the choice is posted: no
        // command is logged until the messages are pumped.
        EXPECT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN, 50, 60, &top));
        EXPECT_TRUE(Commands().empty());
        ly::PumpMessages();
        EXPECT_EQ(Commands(), (std::vector<UINT>{32876}));
        EXPECT_EQ(::TrackPopupMenu(*popup, TPM_RETURNCMD, 0, 0, 0, top.m_hWnd, nullptr), 0u);
        // Without an answer queued the popup is dismissed.
        EXPECT_EQ(::TrackPopupMenu(*popup, TPM_RETURNCMD, 0, 0, 0, top.m_hWnd, nullptr), 0u);
        auto records = script.Records("PopupMenu");
        // Four popups were opened with three answers queued. The one without an answer is recorded
        // too, with result 0.
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[0].text, ly::DescribeMenu(*popup));
        EXPECT_EQ(records[0].result, 32827);
        EXPECT_EQ(records[3].result, 0);
    }
    // Unscripted in a test program: dismissed at once.
    EXPECT_EQ(::TrackPopupMenu(*popup, TPM_RETURNCMD, 0, 0, 0, top.m_hWnd, nullptr), 0u);
    // A popup without an owner window must get through as well, although there is nobody to send
    // its messages to.
    EXPECT_EQ(::TrackPopupMenu(*popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0u);
}

TEST_F(Menus, TheSystemMenuCanBeEditedAndReverted) {
    HMENU sys = ::GetSystemMenu(top.m_hWnd, FALSE);
    ASSERT_NE(sys, nullptr);
    // Asking again returns the same handle, so edits made through it belong to this window and
    // last until the menu is reverted.
    EXPECT_EQ(::GetSystemMenu(top.m_hWnd, FALSE), sys);
    EXPECT_EQ(ly::DescribeMenu(sys),
              "&Restore #61728\n&Move #61456\n&Size #61440\nMi&nimize #61472\nMa&ximize #61488\n-\n"
              "&Close\\tAlt+F4 #61536\n");
    EXPECT_TRUE(::DeleteMenu(sys, SC_SIZE, MF_BYCOMMAND));
    EXPECT_TRUE(::AppendMenu(sys, MF_STRING, 0x10, "&About..."));
    // One item deleted and one added leave the count at 7.
    EXPECT_EQ(::GetMenuItemCount(sys), 7);
    // TRUE throws the edited menu away and returns null, so the old handle is dead and a fresh one
    // has to be fetched with FALSE.
    EXPECT_EQ(::GetSystemMenu(top.m_hWnd, TRUE), nullptr);
    EXPECT_FALSE(::IsMenu(sys));
    EXPECT_EQ(::GetMenuItemCount(::GetSystemMenu(top.m_hWnd, FALSE)), 7);
    // The edited menu also had 7 items, so the count alone proves nothing. Size being found again,
    // with state 0 instead of 0xFFFFFFFF, shows that the menu was really reset.
    EXPECT_EQ(::GetMenuState(::GetSystemMenu(top.m_hWnd, FALSE), SC_SIZE, MF_BYCOMMAND), 0u);
}

TEST(Accelerators, TheTextFormat) {
    std::string error;
    // Each line holds a key, modifiers and a command, separated by tabs. An empty modifier field
    // and "-" both mean none, and modifier names may be in any case. A key is a letter, a name, a
    // sign or a hexadecimal code: "z" becomes 'Z', and "=" becomes VK_OEM_PLUS, the key that
    // carries it.
    HACCEL t = ly::ParseAcceleratorText(
        "# comment\n"
        "N\tCtrl\t57600\r\n"
        "F12\tShift+Ctrl\t7\n"
        "NumPad5\t-\t8\n"
        "0x2E\tAlt\t9\n"
        "Delete\t\t10\n"
        "=\tctrl\t11\n"
        "z\t\t12\n",
        &error);
    ASSERT_NE(t, nullptr) << error;
    // A null buffer asks only for the number of entries; the comment line is not counted.
    ASSERT_EQ(::CopyAcceleratorTable(t, nullptr, 0), 7);
    std::vector<ACCEL> got(7);
    EXPECT_EQ(::CopyAcceleratorTable(t, got.data(), 3), 3);
    // The count given is an upper limit. Asked for 10, the call copies just the 7 entries there
    // are, which is exactly what the vector can hold.
    EXPECT_EQ(::CopyAcceleratorTable(t, got.data(), 10), 7);
    const ACCEL expected[] = {
        {FVIRTKEY | FCONTROL, 'N', 57600},
        {FVIRTKEY | FSHIFT | FCONTROL, VK_F12, 7},
        {FVIRTKEY, VK_NUMPAD5, 8},
        {FVIRTKEY | FALT, 0x2E, 9},
        {FVIRTKEY, VK_DELETE, 10},
        {FVIRTKEY | FCONTROL, VK_OEM_PLUS, 11},
        {FVIRTKEY, 'Z', 12},
    };
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(got[i].fVirt, expected[i].fVirt) << i;
        EXPECT_EQ(got[i].key, expected[i].key) << i;
        EXPECT_EQ(got[i].cmd, expected[i].cmd) << i;
    }
    EXPECT_TRUE(::DestroyAcceleratorTable(t));
    // The first call ended the handle, so destroying it again reports failure.
    EXPECT_FALSE(::DestroyAcceleratorTable(t));

    // Blank lines count towards the line number. Function keys stop at F24 and a key code must fit
    // in a byte, so F25 and 0x100 fail. "Ctrl+" leaves an empty modifier behind the plus, and so
    // its message ends in a space.
    const std::pair<const char*, const char*> bad[] = {
        {"N\tCtrl\n", "line 1: needs key, modifiers and command separated by tabs"},
        {"\nN Ctrl 5\n", "line 2: needs key, modifiers and command separated by tabs"},
        {"Foo\t\t5\n", "line 1: unknown key Foo"},
        {"+\tCtrl\t5\n", "line 1: unknown key +"},
        {"F25\t\t5\n", "line 1: unknown key F25"},
        {"0x100\t\t5\n", "line 1: unknown key 0x100"},
        {"N\tMeta\t5\n", "line 1: unknown modifier Meta"},
        {"N\tCtrl+\t5\n", "line 1: unknown modifier "},
        {"N\tCtrl\t0\n", "line 1: command must be a number from 1 to 65535"},
        {"N\tCtrl\tx\n", "line 1: command must be a number from 1 to 65535"},
    };
    for (const auto& [text, why] : bad) {
        // Cleared for each case, so that a message left by the case before cannot pass for this
        // one.
        error.clear();
        EXPECT_EQ(ly::ParseAcceleratorText(text, &error), nullptr) << text;
        EXPECT_EQ(error, why) << text;
    }
    HACCEL empty = ly::ParseAcceleratorText("", &error);
    // Text without entries is valid and gives an empty table, not null, which is kept for errors.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(::CopyAcceleratorTable(empty, nullptr, 0), 0);
    ::DestroyAcceleratorTable(empty);
}

TEST_F(Menus, AcceleratorsSendCommandsUnlessTheirItemIsDisabled) {
    HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(128));
    ASSERT_TRUE(::SetMenu(top.m_hWnd, menu));
    HACCEL table = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(128));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(::CopyAcceleratorTable(table, nullptr, 0), 14);
    EXPECT_EQ(::LoadAccelerators(nullptr, MAKEINTRESOURCE(4242)), nullptr);
    top.hook = [](UINT message, WPARAM wp, LPARAM, LRESULT*) {
        if (message == WM_INITMENUPOPUP) ::EnableMenuItem(reinterpret_cast<HMENU>(wp), 57601, MF_GRAYED);
        return false;
    };
    // Builds a key message and returns whether the table took it. Ctrl and Shift are not part of
    // the message; they come from the key state, which is set separately.
    auto press = [&](WPARAM vk, UINT message = WM_KEYDOWN) {
        MSG msg{top.m_hWnd, message, vk, 1, 0};
        return ::TranslateAccelerator(top.m_hWnd, table, &msg);
    };
    EXPECT_EQ(press('N'), 0);  // Ctrl is up
    ly::SetKeyStateForTest(VK_CONTROL, true);
    top.log.clear();
    EXPECT_EQ(press('N'), 1);
    // The 1 in the high word marks the command as coming from an accelerator. Nothing was pumped
    // before this check, so the command is sent directly and not posted as a menu choice is.
    EXPECT_EQ(Commands(), (std::vector<UINT>{MAKEWPARAM(57600, 1)}));
    // The menu messages come before the command, which gives the program the chance to gray the
    // item in time. The next key press relies on this: the hook grays 57601 and Ctrl+O sends no
    // command.
    EXPECT_EQ(top.Sequence({WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}),
              (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}));
    top.log.clear();
    EXPECT_EQ(press('O'), 1);  // taken, but its item is disabled
    EXPECT_TRUE(Commands().empty());
    // Ctrl is still held, so only the kind of message keeps this from matching: releasing a key
    // triggers nothing.
    EXPECT_EQ(press('N', WM_KEYUP), 0);
    ly::SetKeyStateForTest(VK_SHIFT, true);
    EXPECT_EQ(press('N'), 0);  // Ctrl+Shift+N is not Ctrl+N
    ly::SetKeyStateForTest(VK_SHIFT, false);
    ly::SetKeyStateForTest(VK_CONTROL, false);
    top.log.clear();
    EXPECT_EQ(press(VK_F1), 1);  // not in the menu bar: sent as it is
    EXPECT_EQ(Commands(), (std::vector<UINT>{MAKEWPARAM(32928, 1)}));
    // The Alt key comes in through the message kind alone, as its key state is not set here. The
    // F1 entry asks for no Alt, so it does not match.
    EXPECT_EQ(press(VK_F1, WM_SYSKEYDOWN), 0);  // Alt+F1
    ::DestroyAcceleratorTable(table);
    ::SetMenu(top.m_hWnd, nullptr);
    ::DestroyMenu(menu);
}

TEST_F(Menus, CursorsComeFromTheSystemTheProgramAndResourceModules) {
    HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(::LoadCursor(nullptr, IDC_ARROW), arrow);
    EXPECT_TRUE(::DestroyCursor(arrow));  // shared: stays
    EXPECT_EQ(::LoadCursor(nullptr, IDC_ARROW), arrow);

    HCURSOR hand = ::LoadCursor(nullptr, MAKEINTRESOURCE(219));
    ASSERT_NE(hand, nullptr);
    // A null module and the program's own instance lead to the same resource and the same shared
    // handle.
    EXPECT_EQ(::LoadCursor(ly::ProgramInstance(), MAKEINTRESOURCE(219)), hand);
    ICONINFO info;
    ASSERT_TRUE(::GetIconInfo(hand, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 0u);
    EXPECT_EQ(ly::IconSize(hand).cx, 32);
    EXPECT_EQ(::LoadCursor(nullptr, MAKEINTRESOURCE(4242)), nullptr);

    // A scaled copy has its own handle and its hot spot scaled.
    HANDLE big = ::LoadImage(nullptr, MAKEINTRESOURCE(219), IMAGE_CURSOR, 64, 64, 0);
    ASSERT_NE(big, nullptr);
    EXPECT_NE(big, hand);
    ASSERT_TRUE(::GetIconInfo(static_cast<HICON>(big), &info));
    // The copy is twice as large, 64 instead of 32, so the hot spot moves from 5 to 10.
    EXPECT_EQ(info.xHotspot, 10u);
    EXPECT_EQ(ly::IconSize(static_cast<HICON>(big)).cx, 64);
    // Unlike the shared cursors, this copy belongs to the caller: destroying it really ends the
    // handle, and a second attempt fails.
    EXPECT_TRUE(::DestroyCursor(static_cast<HCURSOR>(big)));
    EXPECT_FALSE(::DestroyCursor(static_cast<HCURSOR>(big)));
    // LR_SHARED with no size given returns the handle that LoadCursor already handed out.
    EXPECT_EQ(::LoadImage(nullptr, MAKEINTRESOURCE(219), IMAGE_CURSOR, 0, 0, LR_SHARED), hand);
    EXPECT_EQ(::LoadImage(nullptr, MAKEINTRESOURCE(219), IMAGE_BITMAP, 0, 0, 0), nullptr);

    // The library name has to be registered with its resource set before LoadLibrary can find it.
    // The set is the one the program uses itself, so cursor 219 comes back as the same handle.
    ly::RegisterResourceLibrary("lycursors.dll", "cursors");
    HMODULE module = ::LoadLibrary("lycursors.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(::LoadCursor(module, MAKEINTRESOURCE(219)), hand);
    EXPECT_EQ(::LoadCursor(module, MAKEINTRESOURCE(4242)), nullptr);
    ::FreeLibrary(module);

    // System icons are drawn by the style; an icon draws into a device context.
    HICON question = ::LoadIcon(nullptr, IDI_QUESTION);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(::LoadIcon(nullptr, IDI_QUESTION), question);
    EXPECT_EQ(ly::IconSize(question).cx, 32);
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    CDC dc;
    ly::AttachImageDC(dc, &img);
    // Width and height 0 draw the cursor in its own size. Its 32 pixels from offset 4 end at 36,
    // inside the 40 pixel image.
    EXPECT_TRUE(::DrawIconEx(dc.m_hDC, 4, 4, hand, 0, 0, 0, nullptr, DI_NORMAL));
    // The device context is released from the image before the pixels are read.
    ly::DetachDC(dc);
    bool drawn = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) drawn = true;
    EXPECT_TRUE(drawn);
}

TEST_F(Menus, TheWindowUnderTheMouseSetsTheCursor) {
    RecordingWnd plain, crossed;
    ASSERT_TRUE(plain.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &top, 1));
    // The second window gets a class with a cursor of its own, while the first is left to its
    // hook, so the two ways of choosing a cursor are tested side by side.
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_CROSS));
    ASSERT_TRUE(crossed.Create(cls, nullptr, WS_CHILD | WS_VISIBLE, CRect(100, 0, 200, 100), &top, 2));
    HCURSOR hand = ::LoadCursor(nullptr, MAKEINTRESOURCE(219));
    plain.hook = [&](UINT message, WPARAM wp, LPARAM lp, LRESULT* r) {
        if (message == WM_SETCURSOR) {
            // The message names the window under the mouse in wParam, the hit-test code in the low
            // word of lParam and the mouse message that caused it in the high word.
            EXPECT_EQ(reinterpret_cast<HWND>(wp), plain.m_hWnd);
            EXPECT_EQ(LOWORD(lp), HTCLIENT);
            EXPECT_EQ(HIWORD(lp), WM_MOUSEMOVE);
            ::SetCursor(hand);
            *r = TRUE;
            // Stops the default handling, which would otherwise put the class cursor in place of
            // the hand.
            return true;
        }
        return false;
    };
    lytest::Mouse(plain.m_hWnd, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(10, 10));
    EXPECT_EQ(::GetCursor(), hand);
    EXPECT_EQ(ly::CurrentCursorName(), "cursors/219");
    EXPECT_EQ(lytest::ClientOf(plain.m_hWnd)->cursor().shape(), Qt::BitmapCursor);
    // The shape only says that some bitmap is shown. The hot spot of (5, 0) ties the Qt cursor to
    // resource 219.
    EXPECT_EQ(lytest::ClientOf(plain.m_hWnd)->cursor().hotSpot(), QPoint(5, 0));

    // Without a handler the class cursor shows.
    lytest::Mouse(crossed.m_hWnd, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, QPoint(10, 10));
    EXPECT_EQ(lytest::ClientOf(crossed.m_hWnd)->cursor().shape(), Qt::CrossCursor);

    // The wait cursor is counted.
    top.BeginWaitCursor();
    top.BeginWaitCursor();
    EXPECT_EQ(ly::WaitCursorCount(), 2);
    top.EndWaitCursor();
    EXPECT_EQ(ly::WaitCursorCount(), 1);
    top.EndWaitCursor();
    // One call more than was begun: the count stays at 0 instead of going to -1, so a stray end
    // cannot cancel a later wait cursor.
    top.EndWaitCursor();
    EXPECT_EQ(ly::WaitCursorCount(), 0);
}

// A cursor set shipped with the program, loaded as a module and asked for its cursors.
TEST(CursorSet, LoadsFromTheProgramsResourcesAndFallsBackToTheArrow) {
    HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    HMODULE set = ly::LoadCursorSet("ENFCurTest.DLL", "enfcur");
    ASSERT_NE(set, nullptr);
    HCURSOR hand = ly::LoadCursorFromSet(set, 219);
    ASSERT_NE(hand, nullptr);
    EXPECT_NE(hand, arrow);
    // The set is an ordinary module handle, so the plain LoadCursor works on it and finds the same
    // cursor.
    EXPECT_EQ(::LoadCursor(set, MAKEINTRESOURCE(219)), hand);
    // A cursor the set does not hold, and no set at all, give the arrow.
    EXPECT_EQ(ly::LoadCursorFromSet(set, 4242), arrow);
    // Callers can therefore pass on the result of a failed load without checking it and still get
    // a usable cursor.
    EXPECT_EQ(ly::LoadCursorFromSet(nullptr, 219), arrow);
    EXPECT_TRUE(::FreeLibrary(set));
}

TEST(CursorSet, AMissingSetDoesNotLoad) {
    EXPECT_EQ(ly::LoadCursorSet("ENFCurNone.DLL", "no-such-set"), nullptr);
    EXPECT_EQ(ly::LoadCursorSet("ENFCurNone.DLL", ""), nullptr);
    // The failed attempts above must not leave the name registered, or LoadLibrary would now find
    // it.
    EXPECT_EQ(::LoadLibrary("ENFCurNone.DLL"), nullptr);
}

}  // namespace
