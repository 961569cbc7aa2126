// The scrolling view with its two bands and the zooming view built on it: scroll units and codes,
// the bands' strips, the printing origin, the wheel, zoom limits and steps, zooming to a rectangle
// and the View > Zoom commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editing/score_selection.h"
#include "editing/scroll_views.h"
#include "operations/properties.h"
#include "platform/desktop.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/print.h"
#include "platform/splitter.h"
#include "tests/support/test_support.h"

namespace scroll_views_test {

constexpr int kClientWidth = 400;
constexpr int kClientHeight = 300;

constexpr COLORREF kCorner = RGB(128, 128, 128);
constexpr COLORREF kExposed = RGB(255, 0, 255);
COLORREF PlaneColour(int column, int row) { return RGB(50 + column % 20 * 10, 50 + row % 20 * 10, 0); }
COLORREF TopBandColour(int column) { return RGB(50 + column % 20 * 10, 0, 255); }
COLORREF LeftBandColour(int row) { return RGB(0, 50 + row % 20 * 10, 255); }

// A zooming view over one page, sized as the score view sizes itself: the page at the zoom plus
// a quarter of the client, a line step of zoom x 36 pixels.
class PageView : public CScrollZoomView {
    DECLARE_DYNCREATE(PageView)
public:
    CSize page{20000, 28000};
    CPoint origin{0, 0};
    // Paints only the exposed colour, so that a picture shows what scrolling moved and exposed.
    bool frozen = false;
    int mouseMoves = 0;

    CSize GetPageSize() const override { return page; }
    CPoint GetPageOrigin(bool inPixels) const override {
        if (!inPixels) return origin;
        return CPoint(static_cast<int>(origin.x * m_zoom / 100), static_cast<int>(origin.y * m_zoom / 100));
    }
    void OnUpdate(CView*, LPARAM, CObject*) override {
        CRect client;
        GetClientRect(&client);
        SetScrollSizes(static_cast<int>(page.cx * m_zoom / 100) + client.Width() / 4,
                       static_cast<int>(page.cy * m_zoom / 100) + client.Height() / 4,
                       static_cast<int>(m_zoom * 36), static_cast<int>(m_zoom * 36));
    }
    void OnMouseMoveHook(UINT flags, int x, int y) override {
        ++mouseMoves;
        CScrollZoomView::OnMouseMoveHook(flags, x, y);
    }
    // The plane in squares of 10 pixels, the top band a scale across, the left band a scale down,
    // the corner grey.
    void OnDraw(CDC* dc) override {
        CRect client;
        GetClientRect(&client);
        if (frozen) {
            dc->SetViewportOrg(0, 0);
            dc->FillSolidRect(&client, kExposed);
            return;
        }
        const CPoint pos = GetScrollPosition();
        for (int row = pos.y / 10; row * 10 < pos.y + client.Height(); ++row)
            for (int column = pos.x / 10; column * 10 < pos.x + client.Width(); ++column)
                dc->FillSolidRect(column * 10, row * 10, 10, 10, PlaneColour(column, row));
        dc->SetViewportOrg(0, 0);
        const int left = GetLeftBand();
        const int top = GetTopBand();
        for (int column = pos.x / 10; left + column * 10 - pos.x < client.right; ++column)
            dc->FillSolidRect(left + column * 10 - pos.x, 0, 10, top, TopBandColour(column));
        for (int row = pos.y / 10; top + row * 10 - pos.y < client.bottom; ++row)
            dc->FillSolidRect(0, top + row * 10 - pos.y, left, 10, LeftBandColour(row));
        dc->FillSolidRect(0, 0, left, top, kCorner);
    }
};
IMPLEMENT_DYNCREATE(PageView, CScrollZoomView)

// The state of one zoom menu item after its update.
class ItemState : public CCmdUI {
public:
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    void SetCheck(int check) override { checked = check; }
};

class ScrollViews : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            top.CreateEx(0, nullptr, "Views", WS_POPUP | WS_VISIBLE, 0, 0, 700, 600, nullptr, nullptr));
        view = new PageView;
        const int bar = GetSystemMetrics(SM_CXVSCROLL);
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                                 CRect(0, 0, kClientWidth + bar, kClientHeight + bar), &top, 1));
        // Both bars shown: the client is exactly the size the tests reckon with.
        view->SetScrollSizes(5000, 5000, 10, 10);
        CRect client;
        view->GetClientRect(&client);
        ASSERT_EQ(client.Size(), CSize(kClientWidth, kClientHeight));
    }
    void TearDown() override { top.DestroyWindow(); }

    // The colour of each client POINT as the view shows it now.
    std::vector<COLORREF> Pixels(const std::vector<CPoint>& points) {
        const std::string file = (dir / "view.png").string();
        EXPECT_TRUE(ly::SaveWindowPicture(view->m_hWnd, file));
        CBitmap picture;
        EXPECT_TRUE(picture.LoadFromFile(file));
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&picture);
        std::vector<COLORREF> out;
        for (CPoint p : points) out.push_back(dc.GetPixel(p));
        dc.SelectObject(old);
        return out;
    }
    void Zoom(UINT id) { view->SendMessage(WM_COMMAND, id); }
    ItemState Update(UINT id) {
        ItemState state;
        state.m_nID = id;
        state.DoUpdate(view, FALSE);
        return state;
    }

    lytest::TempDir dir;
    CWnd top;
    PageView* view = nullptr;
};

TEST_F(ScrollViews, ARangeAbove32760PixelsCountsInLargerStepsAndEachCodeMovesByItsOwnAmount) {
    // Across: 100000 pixels of range, 100000 / 32760 + 1 = 4 pixels a step; down: 500, 1 a step.
    view->SetScrollSizes(kClientWidth + 100000, kClientHeight + 500, 36, 36);
    EXPECT_EQ(view->GetScrollUnit(), CSize(4, 1));
    EXPECT_EQ(view->GetBarMaximum(), CSize(25000, 500));
    EXPECT_EQ(view->GetScrollLimit(SB_HORZ), 100000);
    EXPECT_EQ(view->GetScrollLimit(SB_VERT), 500);
    int low = -1;
    int high = -1;
    view->CWnd::GetScrollRange(SB_HORZ, &low, &high);
    EXPECT_EQ(high, 100400 / 4);

    struct Case {
        UINT message;
        int from;
        UINT code;
        UINT pos;
        int to;  // pixels
    };
    const Case cases[] = {
        {WM_HSCROLL, 0, SB_LINEDOWN, 0, 36},           // a line is 36 pixels whatever the step
        {WM_HSCROLL, 400, SB_LINEUP, 0, 364},          //
        {WM_HSCROLL, 0, SB_PAGEDOWN, 0, 400},          // a page is the visible width
        {WM_HSCROLL, 0, SB_THUMBTRACK, 100, 400},      // the thumb counts in steps
        {WM_HSCROLL, 0, SB_THUMBPOSITION, 100, 0},     // the end of a drag does not move
        {WM_HSCROLL, 0, SB_BOTTOM, 0, 100000},         // the end is the range
        {WM_HSCROLL, 100000, SB_LINEDOWN, 0, 100000},  //
        {WM_HSCROLL, 400, SB_TOP, 0, 0},               //
        {WM_VSCROLL, 0, SB_BOTTOM, 0, 500},            //
        {WM_VSCROLL, 0, SB_LINEUP, 0, 0},              //
        {WM_VSCROLL, 480, SB_PAGEDOWN, 0, 500},        //
    };
    for (const Case& c : cases) {
        const bool across = c.message == WM_HSCROLL;
        view->ScrollToPosition(across ? c.from : 0, across ? 0 : c.from);
        view->SendMessage(c.message, MAKEWPARAM(c.code, c.pos), 0);
        const CPoint now = view->GetScrollPosition();
        EXPECT_EQ(across ? now.x : now.y, c.to) << c.message << " " << c.code << " from " << c.from;
        EXPECT_EQ(across ? now.y : now.x, 0);
        EXPECT_EQ(view->CWnd::GetScrollPos(across ? SB_HORZ : SB_VERT), c.to / (across ? 4 : 1));
    }
    // A line shorter than a step moves one whole step: the bar shows nothing finer.
    view->SetScrollSizes(kClientWidth + 100000, kClientHeight + 500, 3, 3);
    view->ScrollToPosition(0, 0);
    view->SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(4, 0));
}

TEST_F(ScrollViews, TheTopBandScrollsOnlyAcrossAndTheLeftBandOnlyDown) {
    view->SetBands(20, 20);
    view->SetZoom(10);
    view->OnUpdate(nullptr, 0, nullptr);
    // Everything painted once; from then on only what scrolling exposes is painted, magenta.
    view->Invalidate();
    ::UpdateWindow(view->m_hWnd);
    ASSERT_EQ(Pixels({CPoint(5, 5)}), std::vector<COLORREF>{kCorner});
    view->frozen = true;

    struct Step {
        CPoint scroll;
        CPoint at;
        COLORREF expected;
    };
    const Step steps[] = {
        {CPoint(30, 0), CPoint(25, 5), TopBandColour(3)},     // moved across with the plane
        {CPoint(30, 0), CPoint(395, 5), kExposed},            // its right end is new
        {CPoint(30, 0), CPoint(5, 25), LeftBandColour(0)},    // the left band stays
        {CPoint(30, 0), CPoint(5, 5), kCorner},               //
        {CPoint(30, 0), CPoint(25, 25), PlaneColour(3, 0)},   //
        {CPoint(30, 40), CPoint(5, 25), LeftBandColour(4)},   // moved down with the plane
        {CPoint(30, 40), CPoint(5, 295), kExposed},           // its lower end is new
        {CPoint(30, 40), CPoint(25, 5), TopBandColour(3)},    // the top band stays
        {CPoint(30, 40), CPoint(5, 5), kCorner},              //
        {CPoint(30, 40), CPoint(25, 25), PlaneColour(3, 4)},  //
        {CPoint(30, 40), CPoint(25, 295), kExposed},          //
        {CPoint(0, 40), CPoint(55, 5), TopBandColour(3)},     // and back across
        {CPoint(0, 40), CPoint(25, 5), kExposed},             //
        {CPoint(0, 40), CPoint(5, 25), LeftBandColour(4)},    //
        {CPoint(0, 40), CPoint(55, 25), PlaneColour(3, 4)},   //
        {CPoint(0, 40), CPoint(25, 25), kExposed},            //
    };
    CPoint scrolled(0, 0);
    std::vector<CPoint> points;
    std::vector<COLORREF> expected;
    auto check = [&] {
        EXPECT_EQ(Pixels(points), expected) << "at scroll " << scrolled.x << "," << scrolled.y;
        points.clear();
        expected.clear();
    };
    for (const Step& s : steps) {
        if (s.scroll != scrolled) {
            check();
            view->ScrollToPosition(s.scroll.x, s.scroll.y);
            ASSERT_EQ(view->GetScrollPosition(), s.scroll);
            scrolled = s.scroll;
        }
        points.push_back(s.at);
        expected.push_back(s.expected);
    }
    check();
}

TEST_F(ScrollViews, TheScreenOriginFollowsTheScrollAndAPrintedPageStartsInsideTheBands) {
    view->SetBands(20, 20);
    view->SetScrollSizes(2000, 2000, 36, 36);
    view->ScrollToPosition(100, 60);
    CClientDC screen(view);
    view->OnPrepareDC(&screen);
    EXPECT_EQ(screen.GetViewportOrg(), CPoint(20 - 100, 20 - 60));

    HDC printer = ::CreateDC(nullptr, "PDF995", nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    CPrintInfo info;
    view->OnPrepareDC(CDC::FromHandle(printer), &info);
    EXPECT_EQ(CDC::FromHandle(printer)->GetViewportOrg(), CPoint(20, 20));
    ::DeleteDC(printer);
}

TEST_F(ScrollViews, AViewInASplitterScrollsWithTheSplittersBar) {
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(PageView);
    CSplitterWnd splitter;
    ASSERT_TRUE(splitter.Create(&top, 2, 1, CSize(10, 10), &context));
    splitter.MoveWindow(0, 0, 500, 400);
    auto* pane = dynamic_cast<PageView*>(splitter.GetPane(0, 0));
    ASSERT_NE(pane, nullptr);
    CRect client;
    pane->GetClientRect(&client);
    // 80000 pixels of range: 80000 / 32760 + 1 = 3 pixels a step.
    pane->SetScrollSizes(client.Width(), client.Height() + 80000, 10, 10);
    CScrollBar* bar = splitter.GetScrollBar(SB_VERT, 0);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(pane->GetScrollUnit().cy, 3);
    splitter.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 70), reinterpret_cast<LPARAM>(bar->m_hWnd));
    EXPECT_EQ(bar->GetScrollPos(), 70);
    EXPECT_EQ(pane->GetScrollPos(SB_VERT), 210);
    EXPECT_EQ(pane->GetScrollPosition(), CPoint(0, 210));
    splitter.DestroyWindow();
}

TEST_F(ScrollViews, TheZoomStaysWithinItsLimits) {
    const struct {
        double asked;
        double stored;
    } cases[] = {
        {1.0, 1.0},
        {100.0, CScrollZoomView::kMaxZoom},
        {14.2, CScrollZoomView::kMaxZoom},
        {0.2, CScrollZoomView::kMinZoom},
        {0.0, CScrollZoomView::kMinZoom},
        {-3.0, CScrollZoomView::kMinZoom},
    };
    for (const auto& c : cases) {
        view->SetZoom(c.asked);
        EXPECT_EQ(view->GetZoom(), c.stored) << c.asked;
    }
    // The last level asks for 100 and gets the largest zoom; zooming in there stays.
    Zoom(40286);
    EXPECT_EQ(view->GetZoom(), CScrollZoomView::kMaxZoom);
    view->ZoomIn();
    EXPECT_EQ(view->GetZoom(), CScrollZoomView::kMaxZoom);
}

TEST_F(ScrollViews, ZoomingInThenOutComesBackToTheSameZoom) {
    view->SetZoom(2.0);
    view->OnUpdate(nullptr, 0, nullptr);
    view->ZoomIn();
    EXPECT_NEAR(view->GetZoom(), 2.0 * 1.189207115002721, 1e-12);
    view->ZoomOut();
    EXPECT_NEAR(view->GetZoom(), 2.0, 1e-12);
}

TEST_F(ScrollViews, TheWheelScrollsALineOrWithCtrlZoomsAndThenRepeatsTheLastMouseMove) {
    view->SetZoom(2.0);
    view->OnUpdate(nullptr, 0, nullptr);
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(50, 60));
    ASSERT_EQ(view->GetLastMouse(), CPoint(50, 60));
    const struct {
        UINT flags;
        short delta;
        double zoom;
        int y;  // -1: the zoom moves the position
    } cases[] = {
        {0, -120, 2.0, 72},  // a line of 2 x 36 pixels down
        {0, 120, 2.0, 0},
        {MK_CONTROL, 120, 2.0 * 1.189207115002721, -1},
        {MK_CONTROL, -120, 2.0, -1},
    };
    for (const auto& c : cases) {
        const int moves = view->mouseMoves;
        view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(c.flags, static_cast<WORD>(c.delta)),
                          MAKELPARAM(100, 100));
        EXPECT_NEAR(view->GetZoom(), c.zoom, 1e-12) << c.flags << " " << c.delta;
        if (c.y >= 0) {
            EXPECT_EQ(view->GetScrollPosition().y, c.y) << c.delta;
        }
        ly::PumpMessages();
        EXPECT_EQ(view->mouseMoves, moves + 1);
        EXPECT_EQ(view->GetLastMouse(), CPoint(50, 60));
    }
}

TEST_F(ScrollViews, ASmallBandZoomsInByTheRootOfTwoKeepingItsMiddleInPlace) {
    view->SetZoom(5.0);
    view->OnUpdate(nullptr, 0, nullptr);
    view->ScrollToPosition(200, 300);
    // A band of 30 x 40 pixels from client (100, 100): page units are pixels x 20 at zoom 5.
    const ScaledSize anchor{100, 100, 300 * 20, 400 * 20};
    const ScaledSize current{130, 140, 330 * 20, 440 * 20};
    const CPoint middle(6300, 8400);  // in the window at (115, 120)
    view->ZoomToPoints(anchor, current, 0);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 5.0 * std::sqrt(2.0));
    const CPoint pos = view->GetScrollPosition();
    EXPECT_NEAR(middle.x * view->GetZoom() / 100 - pos.x, 115, 1);
    EXPECT_NEAR(middle.y * view->GetZoom() / 100 - pos.y, 120, 1);
}

TEST_F(ScrollViews, FittingThePageUsesTheWindowWithoutItsBands) {
    view->SetBands(20, 20);
    view->origin = CPoint(3600, 3600);
    view->SetZoom(5.0);
    view->OnUpdate(nullptr, 0, nullptr);
    // 380 of 400 pixels for 20000 page units across: zoom 1.9, the page's top at the window's.
    Zoom(40284);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.9);
    EXPECT_EQ(view->GetScrollPosition(), CPoint(58, 68));
    // 280 of 300 pixels for 28000 page units down (a band with no width).
    Zoom(40285);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 1.0);
    // A drag whose ends meet in page units is a click.
    view->SetZoom(2.0);
    view->ZoomToPoints(ScaledSize{0, 0, 500, 500}, ScaledSize{100, 0, 500, 500}, 0);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 2.0 * std::sqrt(2.0));
}

TEST(ZoomPercent, IsRoundedUpAfterDroppingATinyExcess) {
    const struct {
        double percent;
        int shown;
    } cases[] = {{100.0, 100}, {100.00000000000001, 100}, {99.5, 100}, {100.2, 101}, {19.467, 20}};
    for (const auto& c : cases) EXPECT_EQ(CScrollZoomView::RoundPercent(c.percent), c.shown) << c.percent;
}

TEST(ZoomPercent, FactorComesFromTheDisplayUnitsAndTheCalibration) {
    EXPECT_NEAR(CScrollZoomView::GetPercentFactor(), 4.3 * 20.952, 1e-9);  // no settings
    const struct {
        int units;
        double factor;
    } cases[] = {{0, 90.0936}, {1, 35.469921259842519}, {2, 0.0}};
    for (const auto& c : cases) {
        IPropertiesOwner settings;
        settings.NewPreferenceSet();
        settings.AddIntItem(48, false, c.units);
        settings.AddDoubleItem(49, false, 4.3);
        ly::ScopedService<ly::ProgramSettingsService> scope(&settings);
        EXPECT_NEAR(CScrollZoomView::GetPercentFactor(), c.factor, 1e-9) << c.units;
    }
}

TEST_F(ScrollViews, TheZoomMenuEnablesTheReachableLevelsAndChecksTheShownOne) {
    // Calibration 4.3: with inches the percent runs from 0.216 x 90.09 = 19.47 to 14.11 x 90.09 =
    // 1271; with centimetres from 7.66 to 500.5; other units have no factor (8 to 100).
    const struct {
        int units;
        double calibration;
        UINT lowest;
        UINT highest;
        bool checksHundred;
    } cases[] = {
        {0, 4.3, 40275, 40282, true},   // 20% ... 800%
        {1, 4.3, 40270, 40281, true},   // 8% ... 400%
        {2, 4.3, 40270, 40279, false},  // 8% ... 100%, no percent shown
        {0, 4.1, 40275, 40282, true},   // 100 / 86.0 x 86.0 is a hair above 100
    };
    for (const auto& c : cases) {
        IPropertiesOwner settings;
        settings.NewPreferenceSet();
        settings.AddIntItem(48, false, c.units);
        settings.AddDoubleItem(49, false, c.calibration);
        ly::ScopedService<ly::ProgramSettingsService> scope(&settings);
        Zoom(40279);
        for (UINT id = 40270; id <= 40286; ++id) {
            const ItemState state = Update(id);
            const bool enabled = id >= 40284 || (id >= c.lowest && id <= c.highest);
            EXPECT_EQ(state.enabled, enabled ? 1 : 0) << c.units << " " << id;
            const int checked = id > 40283 || !c.checksHundred ? -1 : id == 40279 ? 1 : 0;
            EXPECT_EQ(state.checked, checked) << c.units << " " << c.calibration << " " << id;
        }
    }
}

}  // namespace scroll_views_test
