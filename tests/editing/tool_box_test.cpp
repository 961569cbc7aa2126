// The tool box: its two layouts, buttons with fly-outs, the spring-back slider and the update
// of its controls through the command routing.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editing/tool_box.h"
#include "midi/performance/midi_library.h"
#include "platform/controlbar.h"
#include "platform/desktop.h"
#include "platform/dynlib.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/winapp.h"
#include "tests/support/test_support.h"

namespace tool_box_test {

// A main window that records the commands posted to it.
class MainFrame : public CFrameWnd {
public:
    // Command ids in order of arrival since the frame was made. Nothing here empties the list, so
    // a later expectation in a test repeats the ids of the earlier ones, as with 202 and then 202,
    // 201 in the fly-out test.
    std::vector<UINT> commands;
    void MapUI(UINT id, std::function<void(CCmdUI*)> f) { MapUpdateUI(id, std::move(f)); }
    void Map(UINT id, std::function<void()> f) { MapCommand(id, std::move(f)); }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        // Recorded before the base class routes the command, so an id is kept even when no handler
        // exists for it. The low word of wParam is the command id; the notification code in the
        // high word is dropped.
        commands.push_back(LOWORD(wParam));
        return CFrameWnd::OnCommand(wParam, lParam);
    }
};

// A stand-in timer library that keeps the words it is sent.
struct FakeTimer {
    // Static because the library's entry points are plain function addresses with no object behind
    // them. The list therefore outlives a test, and a test that compares it has to clear it first.
    static inline std::vector<std::pair<DWORD, DWORD>> messages;
    static int InitializeDll(HWND) { return 1; }
    // The comma expression stores the pair and then yields 1 as the function's result.
    static int MidiMessage(DWORD word, DWORD ports) { return messages.emplace_back(word, ports), 1; }
};

// Gives each test a shown main window with docking enabled and owns the boxes made on it. Tests
// build boxes with NewBox, drive the controls by sending messages directly, and read the outcome
// from window rectangles, button state and the commands that reached the frame.
class ToolBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new MainFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Tool box test", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
        // TearDown hands only the application object to CloseMainWindow, so the frame has to be
        // reachable through it.
        app.m_pMainWnd = frame;
        frame->ShowWindow(SW_SHOW);
        // This creates the frame's dock bars. Without it the tests that dock a bar by
        // AFX_IDW_DOCKBAR_TOP or AFX_IDW_DOCKBAR_LEFT would have no dock bar to find.
        frame->EnableDocking(CBRS_ALIGN_ANY);
    }
    void TearDown() override {
        // The boxes are windows under the frame but C++ objects owned by the fixture, so they are
        // destroyed while the frame still exists. Closing the frame first would destroy their
        // windows underneath them.
        boxes.clear();
        lytest::CloseMainWindow(app);
    }

    CLYToolBox* NewBox(UINT id, DWORD style = CBRS_TOP | CBRS_TOOLTIPS | CBRS_SIZE_DYNAMIC | CBRS_FLYBY) {
        // The box is owned before Create is tried, so a failed Create returns null without leaking
        // the object. The raw pointer stays valid when the vector grows, because growing moves the
        // unique_ptrs and not the boxes.
        boxes.push_back(std::make_unique<CLYToolBox>());
        CLYToolBox* box = boxes.back().get();
        if (!box->Create(frame, style, id)) return nullptr;
        return box;
    }
    // The control's rectangle in its box's client area.
    static CRect Place(CWnd* ctrl) {
        CRect rc;
        ctrl->GetWindowRect(&rc);
        ::MapWindowPoints(nullptr, ::GetParent(ctrl->m_hWnd), reinterpret_cast<LPPOINT>(&rc), 2);
        // The rectangle was passed as two points, its top left and bottom right corners, and
        // mapped from the screen to the parent's client area. The result is right for a control
        // whose window parent is the box itself.
        return rc;
    }
    static void Click(CWnd* wnd, CPoint at = CPoint(5, 5)) {
        // SendMessage returns after the handler has run, so press and release are fully handled
        // when Click returns. A command that the release posts is still in the queue at that
        // point; Commands pumps it out.
        wnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        wnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    }
    std::vector<UINT> Commands() {
        // Commands are posted and not sent, so the queue has to be emptied before the list is
        // read. An expectation of no commands would otherwise pass even with one waiting.
        ly::PumpMessages();
        return frame->commands;
    }

    // Declared ahead of the application object, these two are constructed before it and destroyed
    // after it, so they are in place for its whole life.
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CWinApp app{"Lyrano Test"};
    MainFrame* frame = nullptr;
    std::vector<std::unique_ptr<CLYToolBox>> boxes;
};

TEST_F(ToolBoxTest, ThreeColumnsAndSevenButtonsLayOutRowsOfThreeThreeAndOne) {
    CLYToolBox* box = NewBox(900);
    ASSERT_NE(box, nullptr);
    box->m_nColumns = 3;
    std::vector<CLYToolBoxBtn*> buttons;
    for (int i = 0; i < 7; ++i) buttons.push_back(box->AddButton(100 + i, 1, 2, 3, 4));
    for (CLYToolBoxBtn* b : buttons) ASSERT_NE(b, nullptr);
    // Floating, and docked along the top: by columns, from (2, 2), 40 x 40 each.
    EXPECT_EQ(box->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH), CSize(124, 124));
    // The arguments are stretch and horizontal. Three buttons of 40 plus a margin of 2 at either
    // side make 124 across, and the three rows make the same 124 down even though the last row
    // holds a single button.
    EXPECT_EQ(box->CalcFixedLayout(FALSE, TRUE), CSize(124, 124));
    const CPoint expected[7] = {{2, 2}, {42, 2}, {82, 2}, {2, 42}, {42, 42}, {82, 42}, {2, 82}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Place(buttons[i]), CRect(expected[i], CSize(40, 40)));
    }
}

TEST_F(ToolBoxTest, WidthLayoutStartsARowWhenTheButtonWidthIsReachedAndSeparatorsTurn) {
    CLYToolBox* box = NewBox(900);
    ASSERT_NE(box, nullptr);
    CLYToolBoxBtn* a = box->AddButton(100, 1, 2, 3, 4);
    CLYToolBoxCtrl* sep = box->AddSeparator();
    CLYToolBoxBtn* narrow = box->AddButton(101, 1, 2, 3, 4);
    CLYToolBoxBtn* list = box->AddButton(102, 1, 2, 3, 4);
    CLYToolBoxBtn* b = box->AddButton(103, 1, 2, 3, 4);
    ASSERT_TRUE(a && sep && narrow && list && b);
    // The widths are changed after the buttons were added, which works because the layout reads
    // them when it runs. A row is full once its widths add up to the box's button width of 40, so
    // 30 + 10 closes a row just as one 40 does.
    narrow->m_nWidth = 30;  // like Undo (30) beside its list (10)
    list->m_nWidth = 10;

    // By width (docked on a side): one 40-wide button per row; the 30 and 10 share one.
    struct Case {
        const char* how;
        CSize size;
    };
    for (const Case& c : {Case{"fixed, vertical", box->CalcFixedLayout(FALSE, FALSE)},
                          Case{"dynamic, vertical dock", box->CalcDynamicLayout(-1, LM_VERTDOCK)}}) {
        SCOPED_TRACE(c.how);
        // Down: 2 + 40 for the first button, 10 for the flat separator, 40 for the shared row, 40
        // for the last button and 2 again make 134. Across, one button width and the two margins
        // make 44.
        EXPECT_EQ(c.size, CSize(44, 134));
        EXPECT_EQ(Place(a), CRect(2, 2, 42, 42));
        EXPECT_EQ(Place(sep), CRect(2, 42, 42, 52));  // wide and flat
        EXPECT_EQ(Place(narrow), CRect(2, 52, 32, 92));
        EXPECT_EQ(Place(list), CRect(32, 52, 42, 92));
        EXPECT_EQ(Place(b), CRect(2, 92, 42, 132));
    }
    // By columns (any other mode): one row; the separator narrow and tall again.
    for (DWORD mode : {DWORD(LM_HORZ | LM_HORZDOCK), DWORD(LM_VERTDOCK | LM_HORZ), DWORD(0)}) {
        SCOPED_TRACE(mode);
        // The same controls in one row: 2 + 40 + 10 + 30 + 10 + 40 + 2 = 134 across and 2 + 40 + 2
        // = 44 down. LM_VERTDOCK selects the width layout when it stands alone; with LM_HORZ added
        // the columns are used.
        EXPECT_EQ(box->CalcDynamicLayout(-1, mode), CSize(134, 44));
        EXPECT_EQ(Place(sep), CRect(42, 2, 52, 42));
        EXPECT_EQ(Place(narrow), CRect(52, 2, 82, 42));
        EXPECT_EQ(Place(b), CRect(92, 2, 132, 42));
    }
}

TEST_F(ToolBoxTest, ADockedBarFollowsItsSideAndAFloatingOneItsColumns) {
    CLYToolBox* bar = NewBox(901);
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_NE(bar->AddButton(100 + i, 1, 2, 3, 4), nullptr);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    // Docking at the top lays the three buttons out by columns, 3 x 40 + 4 = 124 wide. Moving the
    // same bar to the left side must lay them out again by width, one to a row, which swaps the
    // two sizes.
    frame->DockControlBar(bar, AFX_IDW_DOCKBAR_TOP);
    CRect rc;
    bar->GetWindowRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(124, 44));
    frame->DockControlBar(bar, AFX_IDW_DOCKBAR_LEFT);
    bar->GetWindowRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(44, 124));
    EXPECT_FALSE(bar->IsFloating());

    // A palette: fixed size, two columns, floating only.
    CLYToolBox* palette = NewBox(16384, CBRS_TOP | CBRS_TOOLTIPS | CBRS_SIZE_FIXED);
    ASSERT_NE(palette, nullptr);
    palette->m_nColumns = 2;
    for (int i = 0; i < 3; ++i) ASSERT_NE(palette->AddButton(200 + i, 1, 2, 3, 4), nullptr);
    // No side is allowed, so the palette cannot be docked and is floated explicitly. Three buttons
    // in two columns take two rows: 2 x 40 + 4 = 84 in both directions.
    palette->EnableDocking(0);
    frame->FloatControlBar(palette, CPoint(300, 300));
    EXPECT_TRUE(palette->IsFloating());
    palette->GetWindowRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(84, 84));
    // A floating box that goes takes its small frame with it.
    HWND floatingFrame = ::GetAncestorTopLevel(palette->m_hWnd);
    ASSERT_NE(floatingFrame, frame->m_hWnd);
    // The palette was made last, so this destroys it and leaves its pointer dangling. The handle
    // of its floating frame was fetched beforehand for that reason.
    boxes.pop_back();
    EXPECT_FALSE(::IsWindow(floatingFrame));
}

TEST_F(ToolBoxTest, AFlyOutPickIsAdoptedByItsButtonAndItsCommandReachesTheMainWindow) {
    CLYToolBox* box = NewBox(900);
    ASSERT_NE(box, nullptr);
    CLYToolBoxBtn* parent = box->AddButton(100, 1, 2, 3, 4);
    ASSERT_NE(parent, nullptr);
    CLYToolBox* flyOut = parent->CreateFlyOut(frame, 950);
    ASSERT_NE(flyOut, nullptr);
    EXPECT_EQ(flyOut->m_pParentButton, parent);
    EXPECT_EQ(flyOut->m_nButtonWidth, 40);
    EXPECT_FALSE(flyOut->IsVisible());
    CLYToolBoxBtn* b = flyOut->AddButton(201, 11, 12, 13, 14);
    CLYToolBoxBtn* c = flyOut->AddButton(202, 21, 22, 23, 24);
    ASSERT_TRUE(b && c);
    // Checked so that the pick can show that the check state is adopted along with the id and the
    // four pictures; the button beside it stays unchecked for the opposite case further down.
    c->SetCheck(TRUE);
    flyOut->EnableDocking(0);
    box->EnableDocking(CBRS_ALIGN_ANY);
    frame->DockControlBar(box, AFX_IDW_DOCKBAR_TOP);
    // The search goes into the fly-outs of the box's buttons. After the pick the parent carries
    // 202 as well, and the same call then returns the parent: the box's own button wins over the
    // fly-out's.
    EXPECT_EQ(box->FindButton(202), c);

    // Held until the fly-out timer: the button lets go and the fly-out opens under it.
    parent->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_TRUE(parent->IsHeld());
    EXPECT_EQ(parent->GetVisualState(), CLYToolBoxBtn::kPressed);
    // The timer message is sent by hand, so the test does not wait for the real delay. Letting go
    // here does not end the gesture: the release that follows still goes to the parent and is
    // judged by where it falls.
    parent->SendMessage(WM_TIMER, 1, 0);
    EXPECT_FALSE(parent->IsHeld());
    EXPECT_EQ(parent->GetVisualState(), CLYToolBoxBtn::kNormal);
    ASSERT_TRUE(flyOut->IsVisible());
    CRect under;
    parent->GetWindowRect(&under);
    EXPECT_TRUE(flyOut->IsFloating());
    // The float point lies one small caption height above the button's lower edge, so the caption
    // overlaps the button. With a lower edge at 100 and a caption of 17 it would be at 83.
    EXPECT_EQ(flyOut->m_ptFloat, CPoint(under.left, under.bottom - GetSystemMetrics(SM_CYSMCAPTION)));

    // The release over the fly-out's second button picks it.
    CRect target;
    c->GetWindowRect(&target);
    CPoint release = target.CenterPoint();
    // The parent receives the release, so the point has to be in its client coordinates although
    // it lies outside the button. Going through the screen keeps this right wherever the two
    // windows stand.
    parent->ScreenToClient(&release);
    parent->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parent->GetBitmapId(i), 21u + i) << i;
    EXPECT_EQ(parent->GetId(), 202);
    EXPECT_TRUE(parent->GetCheck());
    EXPECT_FALSE(flyOut->IsVisible());  // still where it opened: it closes
    EXPECT_EQ(box->FindButton(202), parent);
    EXPECT_EQ(Commands(), std::vector<UINT>{202});

    // A fly-out moved away from where it opened stays open after a pick.
    parent->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    parent->SendMessage(WM_MOUSELEAVE, 0, 0);  // leaving while held opens it too
    ASSERT_TRUE(flyOut->IsVisible());
    frame->FloatControlBar(flyOut, CPoint(500, 400));
    // The second way to pick: a press and release on the fly-out's own button, with no release
    // arriving at the parent. The parent adopts the choice in the same way, here clearing its
    // check.
    Click(b);
    EXPECT_EQ(parent->GetId(), 201);
    EXPECT_EQ(parent->GetBitmapId(0), 11u);
    EXPECT_FALSE(parent->GetCheck());
    EXPECT_TRUE(flyOut->IsVisible());
    EXPECT_EQ(Commands(), (std::vector<UINT>{202, 201}));
    box->CloseFlyOuts();
    EXPECT_FALSE(flyOut->IsVisible());
}

TEST_F(ToolBoxTest, PressToolMakesAFlyOutsToolItsButtonsChoice) {
    CLYToolBox* box = NewBox(900);
    ASSERT_NE(box, nullptr);
    CLYToolBoxBtn* parent = box->AddButton(16400, 1, 2, 3, 4);
    ASSERT_NE(parent, nullptr);
    CLYToolBox* flyOut = parent->CreateFlyOut(frame, 950);
    ASSERT_NE(flyOut, nullptr);
    // The fly-out repeats the parent's own tool. Once the parent has become 16403 its first id and
    // pictures are overwritten, and this entry is where PressTool(16400) finds them again.
    ASSERT_NE(flyOut->AddButton(16400, 1, 2, 3, 4), nullptr);
    ASSERT_NE(flyOut->AddButton(16403, 31, 32, 33, 34), nullptr);
    box->PressTool(16403);
    EXPECT_EQ(parent->GetId(), 16403);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(parent->GetBitmapId(i), 31u + i) << i;
    box->PressTool(16400);
    EXPECT_EQ(parent->GetId(), 16400);
    EXPECT_EQ(parent->GetBitmapId(0), 1u);
    box->PressTool(12345);  // no such tool: nothing changes
    EXPECT_EQ(parent->GetId(), 16400);
    // PressTool changes which tool the button shows but posts no command, unlike a pick with the
    // mouse.
    EXPECT_TRUE(Commands().empty());
}

TEST(ToolBoxSlider, LevelsByTheValue) {
    struct Case {
        int minimum, maximum, value;
        int first, second;
    };
    // The middle is (minimum + maximum) / 2, truncated. Below it the first level is 100 + (middle
    // - value) * 200 / (middle - minimum) and the second stays 100; above it the second rises
    // likewise over maximum - middle. For 0..99 at 98 the middle is 49, so the second is 100 + 49
    // * 200 / 50 = 296. The halves may differ in length, yet both ends reach 300.
    const Case cases[] = {
        {0, 100, 50, 100, 100},   // middle
        {0, 100, 0, 300, 100},    // minimum
        {0, 100, 100, 100, 300},  // maximum
        {0, 100, 25, 200, 100},  {0, 100, 75, 100, 200}, {0, 100, 49, 104, 100},
        {0, 100, 51, 100, 104},  {0, 100, 33, 168, 100},                       // 17 * 200 / 50
        {0, 100, -20, 300, 100},                                               // clamped
        {0, 100, 140, 100, 300}, {0, 99, 0, 300, 100},                         // middle 49
        {0, 99, 99, 100, 300},   {0, 99, 98, 100, 296},  {0, 7, 1, 233, 100},  // 400 / 3 truncated
        {0, 7, 5, 100, 200},     {0, 7, 6, 100, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.value);
        EXPECT_EQ(CLYToolBoxSlider::Levels(c.minimum, c.maximum, c.value), std::make_pair(c.first, c.second));
    }
}

TEST_F(ToolBoxTest, TheSliderSendsItsLevelsAndSpringsBackWhenReleasedAnywhere) {
    FakeTimer::messages.clear();
    ly::RegisterInProcessLibrary("FakeTimer",
                                 {{"InitializeDll", reinterpret_cast<void*>(&FakeTimer::InitializeDll)},
                                  {"MidiMessage", reinterpret_cast<void*>(&FakeTimer::MidiMessage)}});
    // The fake has to be registered under its name before this call, which looks the library up by
    // that name.
    ASSERT_TRUE(LoadMidiLibrary(frame->m_hWnd, "FakeTimer"));
    CLYToolBox* box = NewBox(900);
    ASSERT_NE(box, nullptr);
    CLYToolBoxSlider* slider = box->AddSlider(1175);
    ASSERT_NE(slider, nullptr);
    CRect rc;
    slider->GetClientRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(120, 16));
    EXPECT_EQ(slider->GetValue(), 50);

    // The thumb travels from x = 7 to x = 112, 105 of the client's 120 pixels, and the value is
    // 100 * (x - 7) / 105 in whole numbers. At x = 59 that is 5200 / 105 = 49.5, truncated to 49.
    auto drag = [&](int x) { slider->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 8)); };
    slider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 8));
    EXPECT_TRUE(FakeTimer::messages.empty());  // a press alone moves nothing
    drag(7);                                   // 0 + 100 * 0 / 105
    EXPECT_EQ(slider->GetValue(), 0);
    drag(112);  // 100 * 105 / 105
    EXPECT_EQ(slider->GetValue(), 100);
    drag(59);  // 100 * 52 / 105 = 49
    EXPECT_EQ(slider->GetValue(), 49);
    drag(-40);  // clamped
    EXPECT_EQ(slider->GetValue(), 0);
    // The release lies far outside the control, yet it still returns the value to the middle and
    // sends the middle's levels.
    slider->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(-300, 200));
    EXPECT_EQ(slider->GetValue(), 50);
    // A press and release without a move sends the middle's levels too.
    slider->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 8));
    slider->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 8));

    // The low 12 bits of a word hold the first level and the next 12 bits the second, under a top
    // byte of 0x9D. In 0x9D06412C the parts are 0x12C = 300 and 0x064 = 100. There is one word for
    // each of the four drags and one for each of the two releases.
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {0x9D06412C, 0xFFFFFFFF},  // first 300, second 100
        {0x9D12C064, 0xFFFFFFFF},  // first 100, second 300
        {0x9D064068, 0xFFFFFFFF},  // first 104, second 100
        {0x9D06412C, 0xFFFFFFFF},  // dragged past the start
        {0x9D064064, 0xFFFFFFFF},  // the release: both 100
        {0x9D064064, 0xFFFFFFFF},  // and again, without a move
    };
    EXPECT_EQ(FakeTimer::messages, expected);
    // One command per release; the drags between press and release post none.
    EXPECT_EQ(Commands(), (std::vector<UINT>{1175, 1175}));
    FreeMidiLibrary();
    ly::UnregisterInProcessLibrary("FakeTimer");
}

TEST_F(ToolBoxTest, AnInertCellAndADisabledButtonDoNothing) {
    CLYToolBox* box = NewBox(900);
    ASSERT_NE(box, nullptr);
    CLYToolBoxBtn* inert = box->AddButton(-1, 1, 2, 3, 4);
    CLYToolBoxBtn* disabled = box->AddButton(101, 1, 2, 3, 4);
    ASSERT_TRUE(inert && disabled);
    disabled->EnableWindow(FALSE);
    // Sent messages reach a window even when it is disabled, whereas the system would keep real
    // mouse input away from it. The button's own handlers therefore have to refuse the press, the
    // hover and the release.
    for (CLYToolBoxBtn* b : {inert, disabled}) {
        b->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        EXPECT_FALSE(b->IsHeld());
        EXPECT_EQ(b->GetVisualState(), CLYToolBoxBtn::kNormal);
        b->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
        EXPECT_EQ(b->GetVisualState(), CLYToolBoxBtn::kNormal);
        b->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    // The id -1 marks a cell without a command, and a search for it finds nothing even though such
    // a button is in the box.
    EXPECT_EQ(box->FindButton(-1), nullptr);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ToolBoxTest, ControlsAreEnabledAndCheckedThroughTheCommandRouting) {
    CLYToolBox* box = NewBox(900);
    ASSERT_NE(box, nullptr);
    CLYToolBoxBtn* handled = box->AddButton(100, 1, 2, 3, 4);
    ASSERT_NE(box->AddSeparator(), nullptr);
    CLYToolBoxBtn* commandOnly = box->AddButton(101, 1, 2, 3, 4);
    CLYToolBoxBtn* nobody = box->AddButton(102, 1, 2, 3, 4);
    CLYToolBoxSlider* slider = box->AddSlider(103);
    ASSERT_TRUE(handled && commandOnly && nobody && slider);
    bool enable = false;
    int check = 1;
    // The handlers capture the locals by reference, so changing enable or check below changes what
    // the next update applies. A first round with enable off and check on shows that the two
    // states are set independently.
    frame->MapUI(100, [&](CCmdUI* ui) {
        ui->Enable(enable);
        ui->SetCheck(check);
    });
    frame->Map(101, [] {});
    frame->MapUI(103, [&](CCmdUI* ui) { ui->Enable(enable); });

    // The wParam says whether a control without a handler is to be disabled. A command handler
    // alone is enough to keep 101 enabled, while 102 has neither kind and is turned off.
    box->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_FALSE(handled->IsWindowEnabled());
    EXPECT_TRUE(handled->GetCheck());
    EXPECT_TRUE(commandOnly->IsWindowEnabled());
    EXPECT_FALSE(nobody->IsWindowEnabled());
    EXPECT_FALSE(slider->IsWindowEnabled());

    enable = true;
    check = 0;
    box->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_TRUE(handled->IsWindowEnabled());
    EXPECT_FALSE(handled->GetCheck());
    EXPECT_TRUE(slider->IsWindowEnabled());
    // Without disabling for a missing handler the control keeps what it had.
    nobody->EnableWindow(TRUE);
    box->SendMessage(WM_IDLEUPDATECMDUI, FALSE, 0);
    EXPECT_TRUE(nobody->IsWindowEnabled());
}

TEST_F(ToolBoxTest, ButtonsTellTheirTipAndTheirPromptWhileTheMouseIsOverThem) {
    CStatusBar status;
    const UINT indicators[] = {ID_SEPARATOR};
    ASSERT_TRUE(status.Create(frame));
    ASSERT_TRUE(status.SetIndicators(indicators, 1));
    // The default style carries CBRS_TOOLTIPS, on which the tips depend; the second box below
    // leaves it out. The strings are found by the command id, so the picture ids can all be 0.
    CLYToolBox* box = NewBox(500);
    ASSERT_NE(box, nullptr);
    CLYToolBoxBtn* open = box->AddButton(57601, 0, 0, 0, 0);
    CLYToolBoxBtn* note = box->AddButton(16403, 0, 0, 0, 0);
    CLYToolBoxBtn* lyric = box->AddButton(16530, 0, 0, 0, 0);
    CLYToolBoxBtn* rotate = box->AddButton(142, 0, 0, 0, 0);
    ASSERT_TRUE(open && note && lyric && rotate);
    // The text after the line feed; a palette tool's whole string; no tip from another string.
    EXPECT_EQ(::GetWindowToolTip(open->m_hWnd), "Open");
    EXPECT_EQ(::GetWindowToolTip(note->m_hWnd), "Note 1/4 (3)");
    EXPECT_EQ(::GetWindowToolTip(lyric->m_hWnd), "Lyric");
    EXPECT_EQ(::GetWindowToolTip(rotate->m_hWnd), "");

    open->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    EXPECT_EQ(status.GetPaneText(0), "Open a score, a MIDI file or page images");
    open->SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(status.GetPaneText(0), "Ready");

    // Without tips on the box, no button has one.
    CLYToolBox* plain = NewBox(501, CBRS_TOP | CBRS_SIZE_DYNAMIC);
    ASSERT_NE(plain, nullptr);
    CLYToolBoxBtn* quiet = plain->AddButton(57601, 0, 0, 0, 0);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(::GetWindowToolTip(quiet->m_hWnd), "");
}

TEST_F(ToolBoxTest, PictureForPeople) {
    CLYToolBox* box = NewBox(900);
    ASSERT_NE(box, nullptr);
    box->m_nButtonWidth = box->m_nButtonHeight = 60;
    box->m_nColumns = 5;  // the separator takes a column too
    CLYToolBoxBtn* first = box->AddButton(100, 41697, 41699, 41699, 41698);
    CLYToolBoxBtn* checked = box->AddButton(101, 41721, 41723, 41723, 41722);
    ASSERT_NE(box->AddSeparator(), nullptr);
    CLYToolBoxBtn* withFlyOut = box->AddButton(102, 41718, 41720, 41720, 41719);
    CLYToolBoxBtn* missing = box->AddButton(103, 7, 8, 9, 10);  // no pictures: the face alone
    ASSERT_TRUE(first && checked && withFlyOut && missing);
    checked->SetCheck(TRUE);
    ASSERT_NE(withFlyOut->CreateFlyOut(frame, 950), nullptr);
    const CSize size = box->CalcFixedLayout(FALSE, TRUE);
    // Four buttons of 60, the separator of 10 and the margins make 240 + 10 + 4 = 254 across; one
    // row makes 60 + 4 = 64 down. With four columns the last button would have wrapped, as the
    // separator counts as one.
    EXPECT_EQ(size, CSize(254, 64));
    box->MoveWindow(0, 0, size.cx, size.cy);
    box->UpdateWindow();
    const auto path = lytest::OutputDir() / "tool_box.png";
    ASSERT_TRUE(ly::SaveWindowPicture(box->m_hWnd, path.string()));

    CBitmap picture;
    ASSERT_TRUE(picture.LoadFromFile(path.string()));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* old = dc.SelectObject(&picture);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The first picture's magenta corner shows the face; its folder (250, 196, 60 at (30, 45)) is drawn.
    EXPECT_EQ(dc.GetPixel(2, 2), face);
    EXPECT_EQ(dc.GetPixel(2 + 30, 2 + 45), RGB(250, 196, 60));
    // The button without pictures is the face alone.
    for (CPoint p : {CPoint(192, 2), CPoint(222, 32), CPoint(251, 61)})
        EXPECT_EQ(dc.GetPixel(p), face) << p.x;
    dc.SelectObject(old);
}

// A box that records the right-button and left-button messages reaching it.
class RecordingBox : public CLYToolBox {
public:
    std::vector<std::pair<UINT, CPoint>> seen;
    // Notes the message before the base class handles it. The coordinates go through short because
    // they are signed 16-bit values: -3 arrives as 0xFFFD and would read as 65533 without the
    // cast.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_LBUTTONDBLCLK)
            seen.emplace_back(message,
                              CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
        return CLYToolBox::OnWndMsg(message, wParam, lParam, result);
    }
};

TEST_F(ToolBoxTest, RightButtonsAndSeparatorClicksReachTheBoxAtTheirPlaceInIt) {
    auto owned = std::make_unique<RecordingBox>();
    RecordingBox* box = owned.get();
    // NewBox makes plain boxes, so this one is handed to the fixture by hand, before Create, and
    // TearDown destroys it with the others.
    boxes.push_back(std::move(owned));
    ASSERT_TRUE(box->Create(frame, CBRS_TOP | CBRS_SIZE_DYNAMIC, 900));
    CLYToolBoxBtn* button = box->AddButton(100, 1, 2, 3, 4);
    CLYToolBoxCtrl* separator = box->AddSeparator();
    ASSERT_TRUE(button && separator);
    box->CalcFixedLayout(FALSE, TRUE);  // the button at (2, 2), the separator at (42, 2)
    button->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
    button->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(7, 8));
    separator->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(3, 4));
    // The control's place in the box is added to the point it received: (5, 6) on the button at
    // (2, 2) becomes (7, 8), and (3, 4) on the separator at (42, 2) becomes (45, 6).
    const std::vector<std::pair<UINT, CPoint>> expected = {
        {WM_RBUTTONDOWN, CPoint(7, 8)}, {WM_RBUTTONUP, CPoint(9, 10)}, {WM_LBUTTONDBLCLK, CPoint(45, 6)}};
    EXPECT_EQ(box->seen, expected);
    EXPECT_TRUE(Commands().empty());
}

}  // namespace tool_box_test
