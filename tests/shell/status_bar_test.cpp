// The main window's status bar: its panes, the icon panes' states under the mouse and the
// actions of a click on each pane.
#include <gtest/gtest.h>

#include <optional>

#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "shell/lyrano_app.h"
#include "shell/main_frame.h"
#include "shell/status_bar.h"
#include "tests/support/test_support.h"

namespace {

// A main window whose Page Setup command is handled (as a score window's is).
class PageSetupFrame : public CMainFrame {
public:
    PageSetupFrame() {
        // Counting the runs lets a test prove that a click reached this handler, and exactly once.
        MapCommand(32818, [this] { ++pageSetups; });
    }
    int pageSetups = 0;
};

// Members are destroyed in reverse order, so the app goes before the script and the profile that
// were set up ahead of it.
struct StatusBar : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    CMainFrame* frame = nullptr;

    // Makes the given frame the main window. A failed ASSERT_TRUE leaves only this function: after
    // SetUp the test body is skipped, but a test that calls Open itself carries on.
    void Open(CMainFrame* made) {
        g_pApp = &app;
        frame = made;
        ASSERT_TRUE(frame->LoadFrame(128));
        app.m_pMainWnd = frame;
        frame->MoveWindow(0, 0, 1400, 700);
        frame->ShowWindow(SW_SHOW);
        // Centre reads the pane rectangles, so the bar has to be laid out before the first click
        // or move.
        frame->RecalcLayout();
        ly::PumpMessages();
        // Commands left over from opening the window would otherwise be taken for the result of
        // the first click.
        Drain();
    }
    void SetUp() override { Open(new CMainFrame); }
    void TearDown() override {
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        // Lets the messages caused by the destruction run while the app object still exists.
        ly::PumpMessages();
    }
    CLYStatusBar& Bar() { return frame->StatusBar(); }
    // Takes a pane's index, not its id, and gives a point in the bar's client coordinates, as the
    // mouse messages expect.
    CPoint Centre(int pane) {
        CRect rc;
        Bar().GetItemRect(pane, &rc);
        return rc.CenterPoint();
    }
    // SendMessage returns only after the bar has handled the message, and nothing here pumps the
    // queue, so a command that the click posts is still waiting for PostedCommand.
    void Click(int pane) {
        const CPoint p = Centre(pane);
        Bar().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        Bar().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    void Move(CPoint p) { Bar().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y)); }
    // The command posted through the bar, if any.
    std::optional<UINT> PostedCommand() {
        MSG msg;
        // Removes one message per call, so a second call that gives nullopt proves that only one
        // command was posted.
        if (!::PeekMessage(&msg, Bar().m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) return std::nullopt;
        return LOWORD(msg.wParam);
    }
    void Drain() {
        MSG msg;
        while (::PeekMessage(&msg, Bar().m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
        }
    }
};

TEST_F(StatusBar, HasTheElevenPanesWithTheirTipsAndStartsWithEveryIconDisabled) {
    CLYStatusBar& bar = Bar();
    ASSERT_TRUE(::IsWindow(bar.m_hWnd));
    EXPECT_EQ(bar.GetDlgCtrlID(), 59393);
    const UINT ids[] = {0, 21, 22, 40000, 18, 360, 361, 362, 363, 364, 16};
    ASSERT_EQ(bar.GetCount(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(bar.GetItemID(i), ids[i]) << i;
    EXPECT_EQ(bar.GetPaneText(10), "100%");
    const char* tips[] = {"Add New Page", "Horizontal Paging", "Vertical Paging", "Facing Pages",
                          "Long View"};
    // Icon p sits in pane 5 + p: icon 0 is pane 5 with id 360, icon 4 is pane 9 with id 364. The
    // icon state calls take p, the pane calls take 5 + p.
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(bar.GetStatusBarCtrl().GetTipText(5 + p), tips[p]);
        EXPECT_TRUE(bar.GetPaneStyle(5 + p) & SBPS_NOBORDERS);
        EXPECT_EQ(bar.GetIconState(p), CLYStatusBar::kDisabled);
    }
    EXPECT_GE(bar.CalcFixedLayout(TRUE, TRUE).cy, 22);
}

TEST_F(StatusBar, PartPageAndPositionPanesWriteTheGoToModeAndPostGoTo) {
    // A flag outside the mode bits, set first so that the last check can show that writing the
    // mode leaves the other flags alone.
    g_pApp->m_dwAppFlags = APPF_TWAIN_PRESENT;
    // Each click writes the mode afresh: pane 1 then pane 2 asks for the page, not the position.
    const struct {
        int pane;
        std::uint32_t mode;
    } clicks[] = {{1, 0x100}, {2, 0x200}, {3, 0x300}, {1, 0x100}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.pane);
        Click(c.pane);
        // If the modes were merely ORed in, pane 2 after pane 1 would give 0x100 | 0x200 = 0x300
        // instead of 0x200.
        EXPECT_EQ(g_pApp->m_dwAppFlags & APPF_GOTO_MODE, c.mode);
        EXPECT_EQ(PostedCommand(), std::optional<UINT>(32876));
    }
    EXPECT_TRUE(g_pApp->m_dwAppFlags & APPF_TWAIN_PRESENT);
}

TEST_F(StatusBar, RecognizedPageWithoutPageSetupPostsImageInformation) {
    Click(4);
    EXPECT_EQ(PostedCommand(), std::optional<UINT>(32815));
    EXPECT_EQ(PostedCommand(), std::nullopt);
}

TEST_F(StatusBar, RecognizedPageWithPageSetupRunsIt) {
    // SetUp has already opened a plain frame; it must be gone before Open replaces both pointers
    // to it.
    app.m_pMainWnd->DestroyWindow();
    ly::PumpMessages();
    auto* withPageSetup = new PageSetupFrame;
    Open(withPageSetup);
    Click(4);
    // No messages are pumped after the click, so a count of 1 means the command ran during the
    // click itself, and the empty queue means nothing was posted in its place.
    EXPECT_EQ(withPageSetup->pageSetups, 1);
    EXPECT_EQ(PostedCommand(), std::nullopt);
}

TEST_F(StatusBar, FacingStaysCurrentUnderTheMouseAndOtherIconsTurnHotUntilTheMouseLeaves) {
    CLYStatusBar& bar = Bar();
    // Icons start out disabled, and a disabled icon would show neither the current nor the hot
    // state.
    bar.SetIconPaneEnables(true, true, true, true, true);
    bar.SetViewMode(CLYStatusBar::kFacing);
    bar.UpdateIcons();
    const int normal = CLYStatusBar::kNormal, hot = CLYStatusBar::kHot, current = CLYStatusBar::kCurrent;
    const int atRest[] = {normal, normal, normal, current, normal};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(bar.GetIconState(p), atRest[p]) << p;

    Move(Centre(8));  // Facing
    // The icon of the current view mode keeps kCurrent under the mouse, so the whole row stays as
    // it was at rest.
    for (int p = 0; p < 5; ++p) EXPECT_EQ(bar.GetIconState(p), atRest[p]) << p;
    Move(Centre(6));  // Horizontal
    const int overHorizontal[] = {normal, hot, normal, current, normal};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(bar.GetIconState(p), overHorizontal[p]) << p;
    // The real pointer never entered the bar, so the leave message is sent by hand.
    bar.SendMessage(WM_MOUSELEAVE, 0, 0);
    for (int p = 0; p < 5; ++p) EXPECT_EQ(bar.GetIconState(p), atRest[p]) << p;
}

TEST_F(StatusBar, IconPanesPostTheirCommandsAndADisabledOneNeitherReactsNorTurnsHot) {
    CLYStatusBar& bar = Bar();
    bar.SetIconPaneEnables(true, true, false, true, true);  // Vertical Paging disabled
    const struct {
        int pane;
        std::optional<UINT> command;
    } clicks[] = {{5, 906}, {6, 904}, {7, std::nullopt}, {8, 903}, {9, 902}};
    // Pane 7 is icon 2, the third argument above, so its click must leave the queue empty.
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.pane);
        Click(c.pane);
        EXPECT_EQ(PostedCommand(), c.command);
    }
    Move(Centre(7));
    EXPECT_EQ(bar.GetIconState(2), CLYStatusBar::kDisabled);
    // An enabled icon does turn hot, which shows that the check before it did not pass merely
    // because moves have no effect.
    Move(Centre(9));
    EXPECT_EQ(bar.GetIconState(4), CLYStatusBar::kHot);
}

TEST_F(StatusBar, TheZoomPaneOpensTheZoomMenuAtTheMouse) {
    // The answer has to be queued before the click, because the menu opens while the click is
    // being handled.
    script.Queue("PopupMenu", 40279);
    Click(10);
    const auto menus = script.Records("PopupMenu");
    ASSERT_EQ(menus.size(), 1u);
    // rfind with position 0 can match only at the start, so this asks whether the menu text begins
    // with the 8% item.
    EXPECT_EQ(menus[0].text.rfind("8% #40270", 0), 0u) << menus[0].text;
    EXPECT_NE(menus[0].text.find("Fit page height #40285"), std::string::npos);
    EXPECT_TRUE(script.Records("MessageBox").empty());
    MSG msg;
    // The chosen command is looked for on the frame's handle; PostedCommand would filter on the
    // bar's.
    ASSERT_TRUE(::PeekMessage(&msg, frame->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), 40279u);
}

TEST_F(StatusBar, AZoomMenuThatCannotBeFoundIsReported) {
    // The main window's menu has no zoom submenu; there is no menu 7.
    for (UINT menu : {128u, 7u}) {
        SCOPED_TRACE(menu);
        Bar().SetZoomMenuResource(menu);
        Click(10);
    }
    EXPECT_TRUE(script.Records("PopupMenu").empty());
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, "Can't find menu.");
        // The type also carries the button choice, so only the icon bits are compared.
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONWARNING);
    }
}

TEST_F(StatusBar, PictureForPeople) {
    CLYStatusBar& bar = Bar();
    // Together with the mode and the move below, this puts all four states in one picture: icons 0
    // and 2 normal, 1 hot, 3 current and 4 disabled.
    bar.SetIconPaneEnables(true, true, true, true, false);
    bar.SetViewMode(CLYStatusBar::kFacing);
    bar.UpdateIcons();
    Move(Centre(6));
    frame->UpdateWindow();
    const auto picture = lytest::OutputDir() / "status_bar.png";
    EXPECT_TRUE(ly::SaveWindowPicture(bar.m_hWnd, picture.string()));
}

}  // namespace
