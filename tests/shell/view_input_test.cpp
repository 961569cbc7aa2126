// The page view's mouse and keys: the key table, the Shift nudge, the editor gate of the upper
// pane, ruler presses, mirrored scrolling of the panes, the hand drag at the edges, the context
// menu and the accelerators while a text is typed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editing/palette_set.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "platform/messages.h"
#include "platform/splitter.h"
#include "shell/emf_frame.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"

namespace view_input_test {

// A page view that records what it hands on: commands (kept from their handlers), ruler and
// editor calls, and the keys its key handler gets.
class RecordingView : public CLyrano4View {
    DECLARE_DYNCREATE(RecordingView)
public:
    std::vector<UINT> commands;
    std::vector<std::string> calls;
    std::vector<UINT> keys;
    ScaledSize lastPoint;
    bool typing = false;

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
        if (code == CN_COMMAND && !extra && !info) {
            commands.push_back(id);
            return TRUE;
        }
        // Every command counts as enabled, so that each one sent reaches the record.
        if (code == CN_UPDATE_COMMAND_UI && extra) {
            static_cast<CCmdUI*>(extra)->Enable(TRUE);
            return TRUE;
        }
        return CLyrano4View::OnCmdMsg(id, code, extra, info);
    }
    using CLyrano4View::PreTranslateMessage;

protected:
    bool IsTypingText() const override { return typing; }
    void RulerButtonDown(bool horizontal, int, int) override {
        calls.push_back(horizontal ? "horizontal ruler" : "vertical ruler");
    }
    bool EditorLButtonDown(const ScaledSize& point, UINT) override {
        calls.push_back("editor press");
        lastPoint = point;
        return false;
    }
    void EditorRButtonDown(const ScaledSize&, UINT) override { calls.push_back("editor right press"); }
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override {
        keys.push_back(key);
        CLyrano4View::OnKeyDown(key, repeat, flags);
    }
};
IMPLEMENT_DYNCREATE(RecordingView, CLyrano4View)

// A score opened in recording views; the palettes' mode and tools and the keys come back after.
struct ViewInput : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    RecordingView* view = nullptr;
    std::uint32_t mode = 0;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        if (HasFatalFailure()) return;
        mode = g_paletteSet.GetModeFlags();
        const std::string path = WriteMadeScore("keys.enf", 6, "Keys");
        ASSERT_FALSE(path.empty());
        doc = OpenScoreInViews(path, RUNTIME_CLASS(RecordingView));
        ASSERT_NE(doc, nullptr);
        view = dynamic_cast<RecordingView*>(FirstView(doc));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) ly::SetKeyStateForTest(vk, false);
        ::ReleaseCapture();
        g_paletteSet.ResetToolChecks(true);
        g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
        lytest::FramedApp::TearDown();
    }
    static void Mode(std::uint32_t exclusive, int tool = 0) {
        g_paletteSet.ResetToolChecks(true);
        if (tool) g_paletteSet.SelectTool(tool);
        g_paletteSet.SetModeFlags(MODE_EXCLUSIVE, exclusive);
    }
    // The frame split; the new upper pane.
    RecordingView* Split() {
        CSplitterWnd* splitter = CView::GetParentSplitter(view, FALSE);
        if (!splitter || !splitter->SplitRow(200)) return nullptr;
        ly::PumpMessages();
        return dynamic_cast<RecordingView*>(splitter->GetPane(0, 0));
    }
    static void Press(CWnd* window, UINT message, int x, int y, UINT flags = 0) {
        window->SendMessage(message, flags, MAKELPARAM(x, y));
        ::ReleaseCapture();
    }
};

// Each key of the key string with Shift, Ctrl or neither: plain and Ctrl commands are posted,
// Shift ones sent; keys without a command and columns without an entry do nothing.
TEST_F(ViewInput, TheKeyTableGivesPlainShiftAndCtrlCommands) {
    struct Case {
        UINT key;
        UINT plain, shift, ctrl;
    };
    const Case cases[] = {
        {'1', 16401, 16423, 16420},
        {'2', 16402, 16424, 16418},
        {'3', 16403, 16425, 16416},
        {'4', 16404, 16426, 0},
        {'5', 16405, 16427, 0},
        {'6', 16406, 16428, 0},
        {'7', 16407, 0, 0},
        {'8', 16408, 0, 0},
        {'9', 16400, 0, 0},
        {'A', 32850, 0, 0},
        {'B', 32776, 0, 0},
        {'C', 32845, 0, 0},
        {'D', 32848, 0, 0},
        {'F', 63547, 0, 0},
        {'G', 32900, 0, 0},
        {'H', 32936, 0, 0},
        {'I', 16456, 0, 0},
        {'L', 63502, 0, 0},
        {'O', 32855, 0, 0},
        {'P', 16510, 0, 0},
        {'R', 16425, 0, 0},
        {'S', 32837, 0, 0},
        {'T', 16499, 0, 0},
        {'U', 32853, 0, 0},
        {'V', 32849, 0, 0},
        {'X', 32878, 0, 0},
        {'Y', 32901, 0, 0},
        {'Z', 32879, 0, 0},
        {'E', 0, 0, 0},
        {'J', 0, 0, 0},
        {'K', 0, 0, 0},
        {'M', 0, 0, 0},
        {'N', 0, 0, 0},
        {'Q', 0, 0, 0},
        {'W', 0, 0, 0},
        {VK_NUMPAD1, 16401, 16423, 16420},
        {VK_NUMPAD3, 16403, 16425, 16416},
        {VK_NUMPAD6, 16406, 16428, 0},
        {VK_NUMPAD9, 16400, 0, 0},
    };
    Mode(MODE_INSERT, 16403);
    for (const Case& c : cases) {
        struct Column {
            int vk;
            UINT command;
            bool sent;
        };
        for (const Column& column : {Column{0, c.plain, false}, Column{VK_SHIFT, c.shift, true},
                                     Column{VK_CONTROL, c.ctrl, false}}) {
            const std::vector<UINT> expected =
                column.command ? std::vector<UINT>{column.command} : std::vector<UINT>{};
            if (column.vk) ly::SetKeyStateForTest(column.vk, true);
            view->commands.clear();
            view->SendMessage(WM_KEYDOWN, c.key, 1);
            EXPECT_EQ(view->commands, column.sent ? expected : std::vector<UINT>{})
                << c.key << " " << column.vk;
            ly::PumpMessages();
            EXPECT_EQ(view->commands, expected) << c.key << " " << column.vk;
            if (column.vk) {
                ly::SetKeyStateForTest(column.vk, false);
                view->SendMessage(WM_KEYUP, static_cast<WPARAM>(column.vk), 1);
            }
            EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, MODE_INSERT) << c.key << " " << column.vk;
        }
    }
}

// Shift down steps into a temporary nudge (once, however often the key repeats); Shift up gives
// back the tool and the mode.
TEST_F(ViewInput, ShiftHeldNudgesAndItsReleaseRestoresToolAndMode) {
    Mode(MODE_INSERT, 16404);
    ly::SetKeyStateForTest(VK_SHIFT, true);
    view->SendMessage(WM_KEYDOWN, VK_SHIFT, 1);
    view->SendMessage(WM_KEYDOWN, VK_SHIFT, 1);
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, MODE_NUDGE | MODE_TEMPORARY_NUDGE);
    EXPECT_EQ(g_paletteSet.GetCurrentTool(), 0);
    ly::SetKeyStateForTest(VK_SHIFT, false);
    view->SendMessage(WM_KEYUP, VK_SHIFT, 1);
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, MODE_INSERT);
    EXPECT_EQ(g_paletteSet.GetCurrentTool(), 16404);
}

// The ruler bands take presses before the editor; the top band wins in the corner.
TEST_F(ViewInput, APressInABandGoesToItsRulerAndTheCornerToTheHorizontalOne) {
    Mode(MODE_INSERT, 16403);
    struct Case {
        int x, y;
        const char* call;
    };
    for (const Case& c : {Case{5, 5, "horizontal ruler"}, Case{60, 5, "horizontal ruler"},
                          Case{5, 60, "vertical ruler"}, Case{60, 60, "editor press"}}) {
        view->calls.clear();
        Press(view, WM_LBUTTONDOWN, c.x, c.y);
        EXPECT_EQ(view->calls, std::vector<std::string>{c.call}) << c.x << "," << c.y;
    }
}

// The editor gets the document point: scrolled, without the 20-pixel bands. The upper pane
// passes clicks on only in the Hand and Zoom modes.
TEST_F(ViewInput, TheUpperPanePassesOnlyHandAndZoomClicksToTheEditor) {
    RecordingView* upper = Split();
    ASSERT_NE(upper, nullptr);
    ASSERT_TRUE(upper->IsUpperPane());
    view->ScrollToPosition(0, 0);
    Mode(MODE_INSERT, 16403);
    Press(view, WM_LBUTTONDOWN, 100, 90);
    ASSERT_EQ(view->calls, std::vector<std::string>{"editor press"});
    EXPECT_EQ(view->lastPoint.x, 80);
    EXPECT_EQ(view->lastPoint.y, 70);
    struct Case {
        std::uint32_t mode;
        bool passed;
    };
    for (const Case& c :
         {Case{MODE_INSERT, false}, Case{MODE_HAND, true}, Case{MODE_ZOOM, true}, Case{MODE_SELECT, false}}) {
        Mode(c.mode);
        upper->calls.clear();
        Press(upper, WM_LBUTTONDOWN, 100, 90);
        EXPECT_EQ(upper->calls.size(), c.passed ? 1u : 0u) << std::hex << c.mode;
    }
}

// A line scrolled by the wheel or the scroll bar in one pane scrolls the other pane one line too.
TEST_F(ViewInput, WheelAndVerticalScrollMoveTheOtherPaneExactlyOnce) {
    RecordingView* upper = Split();
    ASSERT_NE(upper, nullptr);
    ASSERT_GT(view->GetScrollRange().cy, 4 * view->GetLineSize().cy);
    ASSERT_EQ(upper->GetLineSize(), view->GetLineSize());
    const int line = view->GetLineSize().cy;
    struct Case {
        RecordingView* target;
        UINT message;
        WPARAM wParam;
    };
    const Case cases[] = {{view, WM_VSCROLL, SB_LINEDOWN},
                          {upper, WM_VSCROLL, SB_LINEDOWN},
                          {view, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA))},
                          {upper, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA))}};
    for (const Case& c : cases) {
        view->ScrollToPosition(0, 0);
        upper->ScrollToPosition(0, 0);
        CScrollBar* bar = c.target->GetScrollBarCtrl(SB_VERT);
        const LPARAM lParam =
            c.message == WM_VSCROLL ? reinterpret_cast<LPARAM>(bar ? bar->m_hWnd : nullptr) : 0;
        c.target->SendMessage(c.message, c.wParam, lParam);
        EXPECT_EQ(view->GetScrollPosition().y, line)
            << c.message << (c.target == upper ? " upper" : " lower");
        EXPECT_EQ(upper->GetScrollPosition().y, line)
            << c.message << (c.target == upper ? " upper" : " lower");
    }
    // Ctrl with the wheel zooms both panes one step, not two.
    const double zoom = view->GetZoom();
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
    EXPECT_NEAR(view->GetZoom(), zoom * CScrollZoomView::kZoomStep, 1e-9);
    EXPECT_NEAR(upper->GetZoom(), zoom * CScrollZoomView::kZoomStep, 1e-9);
}

// The hand moves the content with the mouse; dragged past the top-left it stops at 0 instead of
// wrapping to the far end.
TEST_F(ViewInput, TheHandDragStopsAtTheTopLeft) {
    ASSERT_GT(view->GetScrollRange().cy, 200);
    Mode(MODE_HAND);
    struct Case {
        int startY;
        int dx, dy;
        int expectedY;
    };
    for (const Case& c : {Case{0, 30, 40, 0}, Case{20, 0, 50, 0}, Case{60, 0, -25, 85}}) {
        view->ScrollToPosition(0, c.startY);
        ASSERT_EQ(view->GetScrollPosition(), CPoint(0, c.startY));
        Press(view, WM_LBUTTONDOWN, 100, 100, MK_LBUTTON);
        view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100 + c.dx, 100 + c.dy));
        ly::PumpMessages();
        EXPECT_EQ(view->GetScrollPosition(), CPoint(0, c.expectedY)) << c.startY << " " << c.dy;
    }
}

// A right click with no tool to apply opens the view's context menu; its command reaches the
// view. With a tool the editor gets the press.
TEST_F(ViewInput, ARightClickWithoutAToolOpensTheContextMenu) {
    struct Case {
        std::uint32_t mode;
        int tool;
        bool menu;
    };
    for (const Case& c :
         {Case{MODE_INSERT, 0, true}, Case{MODE_INSERT, 16403, false}, Case{MODE_DELETE_BY_GROUP, 0, true},
          Case{MODE_PROPERTIES, 16403, true}, Case{MODE_HAND, 0, false}}) {
        Mode(c.mode, c.tool);
        const std::size_t before = script.Records("PopupMenu").size();
        if (c.menu) script.Queue("PopupMenu", 32876);
        view->calls.clear();
        view->commands.clear();
        Press(view, WM_RBUTTONDOWN, 120, 130);
        ly::PumpMessages();
        const std::vector<ly::Interaction> menus = script.Records("PopupMenu");
        ASSERT_EQ(menus.size(), before + (c.menu ? 1 : 0)) << std::hex << c.mode;
        if (c.menu) {
            EXPECT_EQ(menus.back().text.rfind("Line/Staff Spacing", 0), 0u) << menus.back().text;
            EXPECT_NE(menus.back().text.find("Go To...\\tCtrl+G #32876"), std::string::npos)
                << menus.back().text;
            EXPECT_EQ(view->commands, std::vector<UINT>{32876});
            EXPECT_TRUE(view->calls.empty());
        } else {
            EXPECT_EQ(view->calls, std::vector<std::string>{"editor right press"}) << std::hex << c.mode;
        }
    }
}

// While a text is typed, Copy, Cut, Paste and Paste Replace keep their accelerators; Undo, Find,
// Delete and letters go to the view's key handler (and on to the text).
TEST_F(ViewInput, WhileTextIsTypedOnlyTheClipboardAcceleratorsFire) {
    CFrameWnd* top = view->GetTopLevelFrame();
    ASSERT_NE(top, nullptr);
    const ACCEL table[] = {{FVIRTKEY | FCONTROL, 'C', 57634}, {FVIRTKEY | FCONTROL, 'X', 57635},
                           {FVIRTKEY | FCONTROL, 'V', 57637}, {FVIRTKEY | FCONTROL | FSHIFT, 'V', 57639},
                           {FVIRTKEY | FCONTROL, 'Z', 57643}, {FVIRTKEY | FCONTROL, 'F', 57636},
                           {FVIRTKEY, VK_DELETE, 57632}};
    HACCEL accelerators = ::CreateAcceleratorTable(table, 7);
    HACCEL saved = top->m_hAccelTable;
    top->m_hAccelTable = accelerators;
    struct Case {
        UINT key;
        bool ctrl, shift;
        UINT command;
    };
    const Case cases[] = {{'C', true, false, 57634},    {'X', true, false, 57635}, {'V', true, false, 57637},
                          {'V', true, true, 57639},     {'Z', true, false, 0},     {'F', true, false, 0},
                          {VK_DELETE, false, false, 0}, {'K', false, false, 0}};
    view->typing = true;
    for (const Case& c : cases) {
        ly::SetKeyStateForTest(VK_CONTROL, c.ctrl);
        ly::SetKeyStateForTest(VK_SHIFT, c.shift);
        view->commands.clear();
        view->keys.clear();
        MSG msg{view->m_hWnd, WM_KEYDOWN, c.key, 1};
        EXPECT_TRUE(view->PreTranslateMessage(&msg)) << c.key;
        EXPECT_EQ(view->commands, c.command ? std::vector<UINT>{c.command} : std::vector<UINT>{}) << c.key;
        EXPECT_EQ(view->keys, c.command ? std::vector<UINT>{} : std::vector<UINT>{c.key}) << c.key;
    }
    // Not typing: the view leaves keys to the framework.
    view->typing = false;
    view->keys.clear();
    ly::SetKeyStateForTest(VK_CONTROL, true);
    MSG msg{view->m_hWnd, WM_KEYDOWN, 'Z', 1};
    EXPECT_FALSE(view->PreTranslateMessage(&msg));
    EXPECT_TRUE(view->keys.empty());
    top->m_hAccelTable = saved;
    ::DestroyAcceleratorTable(accelerators);
}

// The score window's own accelerators make the space bar Play (32922); while a text is typed
// the space goes to the text.
TEST_F(ViewInput, TheSpaceBarPlaysUnlessATextIsTyped) {
    ly::SetKeyStateForTest(VK_CONTROL, false);
    ly::SetKeyStateForTest(VK_SHIFT, false);
    for (bool typing : {false, true}) {
        view->typing = typing;
        view->commands.clear();
        view->keys.clear();
        MSG msg{view->m_hWnd, WM_KEYDOWN, VK_SPACE, 1};
        EXPECT_TRUE(app.PreTranslateMessage(&msg)) << typing;
        EXPECT_EQ(view->commands, typing ? std::vector<UINT>{} : std::vector<UINT>{32922}) << typing;
        EXPECT_EQ(view->keys, typing ? std::vector<UINT>{VK_SPACE} : std::vector<UINT>{}) << typing;
    }
}

// The text-style menu lists the score's styles by name; the chosen one's index comes back, -1 when
// the menu is dismissed.
TEST_F(ViewInput, TheTextStyleMenuAnswersTheChosenStyleIndex) {
    struct Case {
        int answer;
        bool lyric;
        int index;
    };
    for (const Case& c : {Case{2, false, 1}, Case{1, true, 0}, Case{0, false, -1}}) {
        script.Queue("PopupMenu", c.answer);
        EXPECT_EQ(view->ChooseTextStyle(c.lyric), c.index) << c.answer;
        const std::vector<ly::Interaction> menus = script.Records("PopupMenu");
        ASSERT_FALSE(menus.empty());
        EXPECT_EQ(menus.back().text.rfind("Default #1\nLyric #2\n", 0), 0u) << menus.back().text;
    }
}

}  // namespace view_input_test
