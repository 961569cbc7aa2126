// The scrolling view with its two bands: scroll units and codes, the bands' strips, the printing
// origin and the scroll bars of a splitter.
#include <gtest/gtest.h>

#include <string>

#include "editing/scroll_views.h"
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

}  // namespace scroll_views_test
