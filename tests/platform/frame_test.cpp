// Splitter, control bars, dock state and status bar.
#include <gtest/gtest.h>

#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>

#include "platform/cursor.h"
#include "platform/desktop.h"
#include "platform/window_private.h"
#include "tests/platform/framework_fixture.h"
#include "tests/support/test_support.h"

namespace lytest {
namespace {

struct Split : Framework {
    // The base SetUp calls this through virtual dispatch, so the template is in place before the
    // document below is opened.
    TestTemplate* MakeTemplate() override { return new TestTemplate(RUNTIME_CLASS(SplitChild)); }
    SplitChild* child = nullptr;
    CDocument* doc = nullptr;
    void SetUp() override {
        Framework::SetUp();
        // A null name opens a new, empty document, which brings its child frame and first view
        // with it.
        doc = tmpl->OpenDocumentFile(nullptr);
        ASSERT_NE(doc, nullptr);
        child = dynamic_cast<SplitChild*>(Active());
        ASSERT_NE(child, nullptr);
        // A fixed size leaves room for the rows of 100 and 120 pixels that the tests ask for.
        child->MoveWindow(0, 0, 400, 300);
    }
};

TEST_F(Split, SplitsIntoTwoRowsAndJoinsAgain) {
    CSplitterWnd& s = child->splitter;
    EXPECT_EQ(s.GetRowCount(), 1);
    CRect inside;
    s.GetInsideRect(inside);
    ASSERT_TRUE(s.SplitRow(100));
    EXPECT_EQ(s.GetRowCount(), 2);
    int cur = 0;
    int min = 0;
    s.GetRowInfo(0, cur, min);
    EXPECT_EQ(cur, 100);
    // The minimum is the 10 that SplitChild passes when it creates the splitter.
    EXPECT_EQ(min, 10);
    s.GetRowInfo(1, cur, min);
    // The lower row gets what is left of the inside height after the upper 100 pixels and the bar.
    EXPECT_EQ(cur, inside.Height() - 100 - s.GetSplitterBarHeight());
    // The new pane is a second view of the same document.
    auto* lower = dynamic_cast<TestView*>(s.GetPane(1, 0));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->GetDocument(), doc);
    EXPECT_EQ(ViewOf(doc, 1), lower);
    EXPECT_FALSE(s.SplitRow(50));  // two rows at most

    // Rows keep the ideal height given; the last takes the rest.
    s.SetRowInfo(0, 60, 10);
    // The height is read back after a layout pass, which is what turns the ideal height into the
    // actual one.
    s.RecalcLayout();
    s.GetRowInfo(0, cur, min);
    EXPECT_EQ(cur, 60);

    // Removing the upper row leaves the lower view as the only pane.
    s.DeleteRow(0);
    // Deleting row 0 shifts the lower pane to row 0. The upper view also leaves the document's
    // list, so the lower view becomes its first and there is no second.
    EXPECT_EQ(s.GetRowCount(), 1);
    EXPECT_EQ(s.GetPane(0, 0), lower);
    EXPECT_EQ(ViewOf(doc, 0), lower);
    EXPECT_EQ(ViewOf(doc, 1), nullptr);
}

TEST_F(Split, DraggingTheBarToTheTopRemovesTheUpperPane) {
    CSplitterWnd& s = child->splitter;
    ASSERT_TRUE(s.SplitRow(120));
    CView* lower = dynamic_cast<CView*>(s.GetPane(1, 0));
    CRect inside;
    s.GetInsideRect(inside);
    // The upper row ends 120 pixels below the inside top; 2 more put the pointer on the bar
    // itself.
    const int barY = inside.top + 120 + 2;
    lytest::Mouse(s.m_hWnd, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(50, barY));
    // Dropping at y = 3 would leave the upper row less than its minimum of 10, so the release
    // removes the row instead of shrinking it.
    lytest::Mouse(s.m_hWnd, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(50, 3));
    lytest::Mouse(s.m_hWnd, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(50, 3));
    EXPECT_EQ(s.GetRowCount(), 1);
    EXPECT_EQ(s.GetPane(0, 0), lower);
    // Dragging from the split box splits again at the release.
    lytest::Mouse(s.m_hWnd, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                  QPoint(inside.right + 3, 2));
    // The press fell just right of the inside area and near its top, where the split box sits. No
    // move is sent, so the release position alone sets the split.
    lytest::Mouse(s.m_hWnd, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                  QPoint(inside.right + 3, 90));
    EXPECT_EQ(s.GetRowCount(), 2);
    int cur = 0;
    int min = 0;
    s.GetRowInfo(0, cur, min);
    // Mouse positions count from the splitter's top, row heights from the inside area's top, hence
    // the subtraction.
    EXPECT_EQ(cur, 90 - inside.top);
}

TEST_F(Split, PanesOfAColumnShareTheHorizontalScrollBar) {
    CSplitterWnd& s = child->splitter;
    ASSERT_TRUE(s.SplitRow(100));
    auto* upper = dynamic_cast<CView*>(s.GetPane(0, 0));
    auto* lower = dynamic_cast<CView*>(s.GetPane(1, 0));
    CScrollBar* shared = upper->GetScrollBarCtrl(SB_HORZ);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(lower->GetScrollBarCtrl(SB_HORZ), shared);
    // Rows lie side by side with separate vertical bars, so each pane scrolls vertically on its
    // own.
    EXPECT_NE(upper->GetScrollBarCtrl(SB_VERT), lower->GetScrollBarCtrl(SB_VERT));
    // A view's own scroll functions go to the shared bar.
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    // With a maximum of 999 and a page of 100 the last position is 999 - 100 + 1 = 900, so the 300
    // set below isn't clipped.
    si.nMax = 999;
    si.nPage = 100;
    si.nPos = 0;
    upper->SetScrollInfo(SB_HORZ, &si);
    // Setting through the lower view and reading through the upper one shows that both use one
    // position.
    lower->SetScrollPos(SB_HORZ, 300);
    EXPECT_EQ(upper->GetScrollPos(SB_HORZ), 300);
    // The bar's actions reach both panes.
    auto* u = static_cast<TestView*>(upper);
    auto* l = static_cast<TestView*>(lower);
    ::SendMessage(s.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(shared->m_hWnd));
    // One message to the splitter must arrive once in each pane. TestView records it only when the
    // bar passed along is its own horizontal one.
    EXPECT_EQ(u->hscrolls, (std::vector<UINT>{SB_LINEDOWN}));
    EXPECT_EQ(l->hscrolls, (std::vector<UINT>{SB_LINEDOWN}));
}

TEST_F(Framework, ControlBarsDockFloatShowAndKeepTheirStateInTheProfile) {
    struct Bar : CControlBar {
        CSize size;
        explicit Bar(CSize s) : size(s) {}
        // A bar standing upright swaps its sides: the third one, 60 by 30, is 30 wide at the left
        // edge.
        CSize CalcFixedLayout(BOOL, BOOL horz) override { return horz ? size : CSize(size.cy, size.cx); }
    };
    Bar a(CSize(120, 24));
    Bar b(CSize(80, 24));
    Bar c(CSize(60, 30));
    main->EnableDocking(CBRS_ALIGN_ANY);
    for (auto [bar, id] : {std::pair{&a, 700u}, {&b, 701u}, {&c, 702u}}) {
        bar->m_dwStyle = CBRS_TOP | CBRS_GRIPPER;
        ASSERT_TRUE(bar->CreateEx(0, "LyWnd", "Bar", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, main->m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id))));
        bar->EnableDocking(CBRS_ALIGN_ANY);
    }
    main->DockControlBar(&a);
    CRect ra;
    a.GetWindowRect(&ra);
    // One pixel to the right makes the wanted place overlap the first bar, so the second goes into
    // the same row just after it.
    ra.OffsetRect(1, 0);
    main->DockControlBar(&b, AFX_IDW_DOCKBAR_TOP, &ra);  // beside the first, same row
    main->DockControlBar(&c, AFX_IDW_DOCKBAR_LEFT);
    // The layout must run before positions are measured, since docking is checked here by the
    // windows' final rectangles.
    main->RecalcLayout();
    CRect wa;
    CRect wb;
    a.GetWindowRect(&wa);
    b.GetWindowRect(&wb);
    EXPECT_EQ(wb.top, wa.top);
    // A rectangle's right edge is exclusive, so equal values mean the bars touch without a gap.
    EXPECT_EQ(wb.left, wa.right);
    EXPECT_EQ(wa.Height(), 24);
    // The MDI client starts below the top bars and right of the left one.
    CRect pane;
    ::GetWindowRect(main->m_hWndMDIClient, &pane);
    EXPECT_EQ(pane.top, wa.bottom);
    CRect wc;
    c.GetWindowRect(&wc);
    EXPECT_EQ(wc.Width(), 30);
    EXPECT_EQ(pane.left, wc.right);

    main->SaveBarState("ControlBars\\Test");
    // The summary goes to a section of its own, named with a suffix, and counts all three bars.
    EXPECT_EQ(::GetProfileInt("ControlBars\\Test-Summary", "Bars", 0), 3u);

    // Floating one bar and hiding another disturbs the saved state in two ways, so that loading
    // has something to restore for both.
    main->FloatControlBar(&b, CPoint(300, 300));
    EXPECT_TRUE(b.IsFloating());
    main->ShowControlBar(&a, FALSE, FALSE);
    ::GetWindowRect(main->m_hWndMDIClient, &pane);
    EXPECT_LT(pane.top, wa.bottom);  // the hidden bar gives its place back

    main->LoadBarState("ControlBars\\Test");
    EXPECT_FALSE(b.IsFloating());
    EXPECT_TRUE(a.IsVisible());
    a.GetWindowRect(&wa);
    b.GetWindowRect(&wb);
    EXPECT_EQ(wb.top, wa.top);
    EXPECT_EQ(wb.left, wa.right);
    // The same dock bar, not just the same coordinates: the second bar must again belong to the
    // row's owner.
    EXPECT_EQ(b.m_pDockBar, a.m_pDockBar);

    // A docked bar dragged by its gripper into the middle of the frame floats there.
    CPoint grip(2, 5);
    lytest::Mouse(a.m_hWnd, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, QPoint(grip.x, grip.y));
    CPoint to(200, 250);
    main->ClientToScreen(&to);
    CPoint local = to;
    // The release is sent to the bar, so the target point goes from the frame's coordinates to the
    // screen and from there to the bar's own.
    a.ScreenToClient(&local);
    lytest::Mouse(a.m_hWnd, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                  QPoint(local.x, local.y));
    EXPECT_TRUE(a.IsFloating());
    main->ShowControlBar(&c, FALSE, FALSE);
    // These bars are local objects while the main frame lives until TearDown, so their windows
    // must go first.
    for (Bar* bar : {&a, &b, &c}) bar->DestroyWindow();
}

TEST_F(Framework, AnMdiChildShowsItsSmallIconInItsCaption) {
    lytest::TempDir dir;
    const std::string path = (dir / "red.png").string();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(path)));
    // Zero width and height together with loading from a file keep the picture's own 16 by 16
    // pixels.
    HICON icon = static_cast<HICON>(::LoadImage(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(tmpl->OpenDocumentFile(nullptr), nullptr);
    CMDIChildWnd* child = Active();
    ASSERT_NE(child, nullptr);
    QMdiSubWindow* sub = ly::Record(child->m_hWnd)->subWindow;
    ASSERT_NE(sub, nullptr);
    child->SetIcon(icon, FALSE);
    // FALSE above selected the small icon. The middle pixel is compared because scaling could
    // blend the edges.
    EXPECT_EQ(sub->windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
    ::DestroyIcon(icon);
}

TEST_F(Framework, StatusBarPanesTextIconsTipsAndUpdates) {
    CStatusBar bar;
    ASSERT_TRUE(bar.CreateEx(main, SBT_TOOLTIPS));
    // The separator comes first and becomes pane 0, the one for messages; the two indicators
    // follow as panes 1 and 2.
    const UINT ids[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    EXPECT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_NUM), 2);
    EXPECT_EQ(bar.GetPaneText(1), "CAP");
    main->RecalcLayout();
    CRect r0;
    CRect r1;
    CRect r2;
    bar.GetItemRect(0, &r0);
    bar.GetItemRect(1, &r1);
    bar.GetItemRect(2, &r2);
    EXPECT_LT(r0.right, r1.left);
    EXPECT_LT(r1.right, r2.left);
    CRect client;
    bar.GetClientRect(&client);
    // The last pane must reach the right edge to within 4 pixels, which holds only if pane 0 takes
    // up the spare width.
    EXPECT_GE(r2.right, client.right - 4);  // the message pane stretches
    EXPECT_GT(r0.Width(), r1.Width());

    main->SetMessageText("Working");
    EXPECT_EQ(bar.GetPaneText(0), "Working");
    bar.SetPaneText(2, "Page 1 / 2");
    bar.SetPaneStyle(2, SBPS_NOBORDERS);
    EXPECT_EQ(bar.GetPaneStyle(2), SBPS_NOBORDERS);

    HICON icon = ::LoadIcon(nullptr, IDI_INFORMATION);
    EXPECT_TRUE(bar.GetStatusBarCtrl().SetIcon(1, icon));
    EXPECT_EQ(bar.GetStatusBarCtrl().GetIcon(1), icon);
    bar.GetStatusBarCtrl().SetTipText(1, "Caps Lock");
    EXPECT_EQ(bar.GetStatusBarCtrl().GetTipText(1), "Caps Lock");
    bar.GetStatusBarCtrl().SetMinHeight(40);
    EXPECT_GE(bar.CalcFixedLayout(TRUE, TRUE).cy, 40);
    CRect wr;
    bar.GetWindowRect(&wr);
    // No layout call comes between setting the minimum and this check, so the window has to grow
    // by itself.
    EXPECT_GE(wr.Height(), 40);

    // Update handlers set pane text and the disabled style.
    main->MapUI(ID_INDICATOR_NUM, [](CCmdUI* ui) { ui->Enable(FALSE); });
    // The main frame is the target here, so the handler mapped on it is found for pane 2. FALSE
    // leaves panes without a handler enabled.
    bar.OnUpdateCmdUI(main, FALSE);
    // Tested as a bit, because the style can hold other flags beside it.
    EXPECT_NE(bar.GetPaneStyle(2) & SBPS_DISABLED, 0u);

    QImage img = lytest::Grab(bar.m_hWnd);
    // The picture is kept for looking at; whether saving succeeds isn't checked.
    img.save(QString::fromStdString((OutputDir() / "status_bar.png").string()));
    // The client rectangle was taken before the bar grew to 40, so half its height still lies
    // inside the picture.
    EXPECT_EQ(img.pixel(client.right - 1, client.Height() / 2), qRgb(240, 240, 240));
    bar.DestroyWindow();
}

}  // namespace
}  // namespace lytest
