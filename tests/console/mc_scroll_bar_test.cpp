// The console's scroll bar: where the thumb sits for a position and back, dragging, and the
// repeated steps while the button is held beside the thumb, on a timer driven by hand.
#include <gtest/gtest.h>

#include <vector>

#include "midi/console/mc_scroll_bar.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "tests/support/test_support.h"

namespace mc_scroll_bar_test {

struct Sent {
    UINT message;
    UINT code;
    int pos;
};

// A parent that writes down what its bar tells it and steps the bar for line codes.
class Parent : public CFrameWnd {
public:
    CMCScrollBar* bar = nullptr;
    std::vector<Sent> sent;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message == WM_HSCROLL || message == WM_VSCROLL) {
            sent.push_back({message, LOWORD(wParam), static_cast<int>(HIWORD(wParam))});
            if (bar && LOWORD(wParam) == SB_LINEDOWN) bar->SetScrollPos(bar->GetScrollPos() + 1);
            if (bar && LOWORD(wParam) == SB_LINEUP) bar->SetScrollPos(bar->GetScrollPos() - 1);
            return TRUE;
        }
        return CFrameWnd::OnWndMsg(message, wParam, lParam, result);
    }
};

struct MCScrollBarTest : ::testing::Test {
    Parent& parent = *new Parent;  // deletes itself with its window
    CMCScrollBar bar;
    void SetUp() override {
        ASSERT_TRUE(parent.Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 200)));
        parent.bar = &bar;
    }
    void TearDown() override {
        bar.DestroyWindow();
        parent.DestroyWindow();
    }
    // A horizontal bar WIDTH wide whose 9-pixel thumb (bitmap 763) travels from 0 to TRAVEL.
    void MakeBar(int width, int travel, int low, int high) {
        ASSERT_TRUE(bar.Create(WS_VISIBLE | SBS_HORZ, CRect(10, 10, 10 + width, 24), &parent, 300));
        ASSERT_TRUE(bar.SetBitmaps(761, 763, 0, 0, travel, 0, 762, 764));
        bar.SetScrollRange(low, high, FALSE);
    }
    void Press(CPoint p) { bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
    void Move(CPoint p) { bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
    void Release(CPoint p) { bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y)); }
    void Tick() { bar.SendMessage(WM_TIMER, CMCRepetition::kFirstTimerId, 0); }
};

TEST_F(MCScrollBarTest, TheRangeHolderIsAHiddenBarWithTheIdDoubled) {
    MakeBar(120, 120, 0, 100);
    ASSERT_NE(bar.GetRangeHolder(), nullptr);
    EXPECT_EQ(bar.GetRangeHolder()->GetDlgCtrlID(), 600);
    EXPECT_FALSE(bar.GetRangeHolder()->IsWindowVisible());
    EXPECT_EQ(bar.GetDlgCtrlID(), 300);
    bar.SetScrollPos(37);
    EXPECT_EQ(bar.GetRangeHolder()->GetScrollPos(), 37);
}

// Thumb 9 pixels, travel 49: 40 pixels of free travel.
TEST_F(MCScrollBarTest, PositionsAndPixelsMapBothWaysWithHalvesRoundedUp) {
    MakeBar(120, 49, 0, 100);
    const struct {
        int pos, edge;
    } cases[] = {{0, 0}, {50, 20}, {100, 40}, {1, 0}, {2, 1}, {3, 1}, {-5, 0}, {130, 40}};
    for (const auto& c : cases) EXPECT_EQ(bar.PosToPixel(c.pos), c.edge) << c.pos;
    const struct {
        int edge, pos;
    } back[] = {{0, 0}, {20, 50}, {40, 100}, {1, 3}, {39, 98}, {-3, 0}, {55, 100}};
    for (const auto& c : back) EXPECT_EQ(bar.PixelToPos(c.edge), c.pos) << c.edge;
    bar.SetScrollPos(50);
    EXPECT_EQ(bar.GetThumbRect(), CRect(20, 0, 29, 14));
}

TEST_F(MCScrollBarTest, AnEmptyRangeCentresTheThumbAndDraggingReportsTheMinimum) {
    MakeBar(120, 49, 7, 7);
    EXPECT_EQ(bar.GetThumbRect().left, 20);
    Press({24, 5});
    Move({30, 5});
    Release({30, 5});
    ASSERT_FALSE(parent.sent.empty());
    EXPECT_EQ(parent.sent.back().code, UINT(SB_THUMBPOSITION));
    EXPECT_EQ(parent.sent.back().pos, 7);
}

TEST_F(MCScrollBarTest, DraggingTracksNewPositionsOnlyAndEndsWithThumbPosition) {
    MakeBar(120, 49, 0, 100);
    Press({4, 5});  // on the thumb at 0, 4 pixels into it
    Move({6, 5});   // edge 2: position 5
    Move({6, 5});   // the same: nothing new
    Move({14, 5});  // edge 10: position 25
    Move({80, 5});  // edge held at 40: 100
    Release({24, 5});
    const std::vector<std::pair<UINT, int>> expected = {
        {SB_THUMBTRACK, 5}, {SB_THUMBTRACK, 25}, {SB_THUMBTRACK, 100}, {SB_THUMBPOSITION, 50}};
    ASSERT_EQ(parent.sent.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parent.sent[i].message, UINT(WM_HSCROLL));
        EXPECT_EQ(parent.sent[i].code, expected[i].first) << i;
        EXPECT_EQ(parent.sent[i].pos, expected[i].second) << i;
    }
    EXPECT_EQ(bar.GetScrollPos(), 50);
    EXPECT_FALSE(bar.IsDragging());
}

// Held right of the thumb: one step at once, then after 7 ticks (350 ms), 3 (150 ms), then every
// tick (50 ms), until the thumb's right edge reaches the pointer.
TEST_F(MCScrollBarTest, HoldingBesideTheThumbRepeatsFasterUntilTheThumbReachesThePointer) {
    MakeBar(120, 49, 0, 10);  // a step is 4 pixels
    Press({30, 5});
    ASSERT_EQ(parent.sent.size(), 1u);
    EXPECT_EQ(parent.sent[0].code, UINT(SB_LINEDOWN));
    std::vector<int> stepsAtTick;
    for (int tick = 1; tick <= 20; ++tick) {
        const std::size_t before = parent.sent.size();
        Tick();
        if (parent.sent.size() > before) stepsAtTick.push_back(tick);
    }
    // Thumb at 4 (pos 1): right edge 13; steps at 7, 10, 11, 12, 13 ... while the right edge
    // is left of 30: positions 2..5 give right edges 17, 21, 25, 29; position 6 gives 33.
    EXPECT_EQ(stepsAtTick, (std::vector<int>{7, 10, 11, 12, 13}));
    EXPECT_EQ(bar.GetScrollPos(), 6);
    Release({30, 5});
    EXPECT_FALSE(bar.IsRepeating());
}

TEST_F(MCScrollBarTest, RepeatingPausesWhileThePointerIsOutsideTheBar) {
    MakeBar(120, 49, 0, 100);
    Press({100, 5});
    for (int i = 0; i < 5; ++i) Tick();
    Move({100, 40});  // below the bar
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_EQ(bar.GetRepeatCount(), 0);
    Move({100, 5});
    Tick();
    Tick();
    EXPECT_EQ(bar.GetRepeatCount(), 1);
    EXPECT_EQ(bar.GetPeriod(), 3);
    Release({100, 5});
}

TEST_F(MCScrollBarTest, AThumbAsLongAsItsTravelStaysAtTheStartAndDragsNothing) {
    MakeBar(120, 5, 0, 100);  // travel shorter than the 9-pixel thumb
    EXPECT_EQ(bar.PosToPixel(60), 0);
    EXPECT_EQ(bar.PixelToPos(3), 0);
    Press({2, 5});
    Move({40, 5});
    EXPECT_TRUE(parent.sent.empty());
    Release({40, 5});
    ASSERT_EQ(parent.sent.size(), 1u);
    EXPECT_EQ(parent.sent[0].code, UINT(SB_THUMBPOSITION));
    EXPECT_EQ(bar.GetThumbRect().left, 0);
}

TEST_F(MCScrollBarTest, ResizingMovesTheTravelEndWithTheWidth) {
    MakeBar(120, 49, 0, 100);
    bar.SetScrollPos(100);
    EXPECT_EQ(bar.GetThumbRect().left, 40);
    bar.MoveWindow(10, 10, 140, 14);
    bar.SetScrollPos(100);
    EXPECT_EQ(bar.GetThumbRect().left, 60);
}

// A disabled bar without disabled pictures draws its normal ones; the picture is written out.
TEST_F(MCScrollBarTest, ADisabledBarWithoutDisabledPicturesDrawsItsNormalOnes) {
    MakeBar(100, 100, 0, 100);
    bar.SetFillColor(RGB(212, 208, 200));
    bar.SetScrollPos(30);
    parent.ShowWindow(SW_SHOW);
    auto grab = [&](const std::string& name) {
        bar.Invalidate(FALSE);
        bar.UpdateWindow();
        const auto path = lytest::OutputDir() / name;
        EXPECT_TRUE(ly::SaveWindowPicture(bar.m_hWnd, path.string()));
        CBitmap picture;
        EXPECT_TRUE(picture.LoadFromFile(path.string()));
        CDC dc;
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        CBitmap* old = dc.SelectObject(&picture);
        std::vector<COLORREF> px;
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 14; ++y) px.push_back(dc.GetPixel(x, y));
        dc.SelectObject(old);
        return px;
    };
    const std::vector<COLORREF> enabled = grab("console-scroll-bar.png");
    bar.EnableWindow(FALSE);
    EXPECT_EQ(grab("console-scroll-bar-disabled.png"), enabled);
    EXPECT_EQ(enabled[0], RGB(212, 208, 200));         // the fill shows around the groove
    EXPECT_EQ(enabled[27 * 14 + 4], RGB(50, 50, 50));  // the thumb outline: 91 x 30 / 100 = 27
}

}  // namespace mc_scroll_bar_test
