// The scan view window: its owners, where it opens, and a recognised score whose bars show their
// part of the scanned page in it as the mouse moves over them; closing it splits the frame again.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app_utils.h"
#include "platform/desktop.h"
#include "platform/menu.h"
#include "platform/profile_ids.h"
#include "platform/splitter.h"
#include "recognition/recognition_engine.h"
#include "recognition/recognition_ui.h"
#include "score/measure.h"
#include "shell/recognition_dialog.h"
#include "shell/zoom_wnd.h"
#include "tests/shell/score_app.h"
#include "tests/shell/score_hands.h"

namespace scan_view_test {

constexpr UINT kRecognize = 32863;
constexpr int kAddFiles = 1024;

// Small windows of their own to stand for score views.
struct Owners : ::testing::Test {
    std::vector<std::unique_ptr<CWnd>> windows;
    HWND Make() {
        auto window = std::make_unique<CWnd>();
        window->CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        windows.push_back(std::move(window));
        return windows.back()->m_hWnd;
    }
    void TearDown() override {
        for (auto& window : windows)
            if (window->m_hWnd) window->DestroyWindow();
    }
};

TEST_F(Owners, EightSlotsMostRecentFirstWithPromotionAndRemoval) {
    CZoomWnd zoom;
    HWND views[9];
    for (HWND& view : views) view = Make();
    for (int i = 0; i < 8; ++i) EXPECT_EQ(zoom.AddOwner(views[i]), i + 1);
    // A ninth pushes the first owner out of the eighth slot.
    EXPECT_EQ(zoom.AddOwner(views[8]), 8);
    EXPECT_EQ(zoom.GetOwnerAt(0), views[8]);
    EXPECT_EQ(zoom.GetOwnerAt(7), views[1]);
    // Already first: nothing moves.
    EXPECT_EQ(zoom.AddOwner(views[8]), 8);
    EXPECT_EQ(zoom.GetOwnerAt(1), views[7]);

    // Promotion swaps with the first slot and answers the former index; 8 when absent.
    EXPECT_EQ(zoom.PromoteOwner(views[5]), 3);
    EXPECT_EQ(zoom.GetOwnerAt(0), views[5]);
    EXPECT_EQ(zoom.GetOwnerAt(3), views[8]);
    EXPECT_EQ(zoom.PromoteOwner(views[5]), 0);
    EXPECT_EQ(zoom.PromoteOwner(views[0]), 8);

    // Removal closes the gap and empties the last slot.
    EXPECT_EQ(zoom.RemoveOwner(views[7]), 7);
    EXPECT_EQ(zoom.GetOwnerAt(1), views[6]);
    EXPECT_EQ(zoom.GetOwnerAt(7), nullptr);
    // A destroyed owner ends the count of live owners.
    ::DestroyWindow(zoom.GetOwnerAt(2));
    EXPECT_EQ(zoom.CountLiveOwners(), 2);
    EXPECT_EQ(zoom.RemoveOwner(views[5]), 1);
}

TEST(ScanWindow, ARectangleOffTheScreenIsMovedInsideWithoutResizing) {
    const CRect work(0, 0, 1000, 700);
    const struct {
        CRect given, expected;
    } table[] = {
        {{900, -50, 1156, 206}, {744, 0, 1000, 256}},  // off the right and the top
        {{-100, 600, 156, 856}, {0, 444, 256, 700}},   // off the left and the bottom
        {{100, 100, 356, 356}, {100, 100, 356, 356}},  // inside: unchanged
        {{-20, -30, 280, 270}, {0, 0, 300, 300}},      // larger than 256, kept so
    };
    for (const auto& row : table) {
        const CRect moved = CZoomWnd::MoveIntoWorkArea(row.given, work);
        EXPECT_EQ(moved, row.expected) << row.given.left << "," << row.given.top;
        EXPECT_EQ(moved.Size(), row.given.Size());
    }
}

TEST(ScanWindow, ZoomTableAndFlags) {
    CZoomWnd zoom;
    EXPECT_EQ(zoom.GetFlags(), 0x10102);
    EXPECT_EQ(zoom.GetZoomPercent(), 50);
    const struct {
        UINT command;
        int index, percent;
    } table[] = {{285, 0, 100}, {286, 1, 50}, {287, 2, 25}};
    for (const auto& row : table) {
        EXPECT_EQ(CZoomWnd::ZoomIndexOfCommand(row.command), row.index);
        EXPECT_EQ(zoom.SetZoomIndex(row.index), row.index);
        EXPECT_EQ(zoom.GetZoomPercent(), row.percent);
        EXPECT_NE(zoom.HasZoom(row.index), 0);
        // The other bits stay.
        EXPECT_EQ(zoom.GetFlags() & ~0xFF, 0x10100);
    }
    EXPECT_EQ(CZoomWnd::ZoomIndexOfCommand(288), -1);
    EXPECT_EQ(zoom.SetZoomIndex(4), -1);
    EXPECT_EQ(zoom.HasZoom(5), 0);
    // The skip bit lets one refresh pass.
    zoom.SetFlags(zoom.GetFlags() | CZoomWnd::kSkipRefresh);
    EXPECT_FALSE(zoom.Refresh(nullptr, 0, false));
    EXPECT_EQ(zoom.GetFlags() & CZoomWnd::kSkipRefresh, 0);
    // Hidden (never made): no refresh.
    EXPECT_FALSE(zoom.Refresh(nullptr, 0, false));
    // No file there: nothing loaded; null forgets.
    EXPECT_FALSE(zoom.LoadImage("/nonexistent/page.tif", 1));
    EXPECT_FALSE(zoom.LoadImage(nullptr, 0));
    EXPECT_EQ(zoom.GetImagePath(), "");
    EXPECT_EQ(zoom.GetImagePage(), 0);
}

struct ScanSession : lytest::FramedApp {
    void SetUp() override {
        FramedApp::SetUp();
        app.InstallRecognition();
    }
    void TearDown() override {
        FramedApp::TearDown();
        ly::SetService<ly::RecognitionEngineService>(nullptr);
        ly::SetService<ly::RecognitionUiService>(nullptr);
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    CLyrano4Doc* Recognize() {
        const std::string page = (dir / "Piano Page.tif").string();
        std::filesystem::copy_file(
            std::string(LYRANO_SOURCE_DIR) + "/tests/recognition/data/lily/piano-page.tif", page);
        script.QueueDialog(ly::DialogAnswer(CRecognitionDlg::kTemplate).Press(kAddFiles).Press(IDOK));
        script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, page).Press(IDOK));
        Command(kRecognize);
        POSITION pos = app.m_pScoreTemplate->GetFirstDocPosition();
        return pos ? dynamic_cast<CLyrano4Doc*>(app.m_pScoreTemplate->GetNextDoc(pos)) : nullptr;
    }
};

TEST_F(ScanSession, AStoredRectanglePartlyOffTheScreenOpensInsideUnchangedInSize) {
    CZoomWnd& zoom = CZoomWnd::Get();
    if (zoom.m_hWnd) zoom.DestroyWindow();
    CRect work;
    GetDesktopWorkArea(&work);
    const CRect stored(work.right - 100, work.bottom - 50, work.right + 200, work.bottom + 150);
    ASSERT_TRUE(WriteProfileRectById(CZoomWnd::kRectEntry, stored));
    ASSERT_TRUE(zoom.EnsureCreated());
    CRect placed;
    zoom.GetWindowRect(&placed);
    EXPECT_EQ(placed.Size(), stored.Size());
    EXPECT_EQ(placed.right, work.right);
    EXPECT_EQ(placed.bottom, work.bottom);
    EXPECT_FALSE(zoom.IsShown());
    // Its system menu has the three zooms.
    CMenu* menu = zoom.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemID(0), 0x300u);
    EXPECT_EQ(menu->GetMenuItemID(1), 0x400u);
    EXPECT_EQ(menu->GetMenuItemID(2), 0x500u);
}

// From the menus: View > Scan View shows the window; the mouse over a bar shows that bar's part
// of the scan, pale yellow paper with black ink; closing the window splits the frame again.
TEST_F(ScanSession, TheScanFollowsTheMouseFromBarToBarScreenshot) {
    CLyrano4Doc* doc = Recognize();
    ASSERT_NE(doc, nullptr);
    insertion_session::ScoreView s(doc);
    ASSERT_TRUE(s.Ready());
    if (CWnd* child = s.view->GetParentFrame()) child->MoveWindow(0, 0, 1000, 1100);
    ly::PumpMessages();
    CSplitterWnd* splitter = CView::GetParentSplitter(s.view, FALSE);
    ASSERT_NE(splitter, nullptr);
    // A score with page images opens split.
    EXPECT_EQ(splitter->GetRowCount(), 2);
    CZoomWnd& zoom = CZoomWnd::Get();
    ASSERT_NE(zoom.m_hWnd, nullptr);
    EXPECT_EQ(lytest::CommandEnabled(*s.view, CZoomWnd::kShowHideCommand), TRUE);

    Command(CZoomWnd::kZoom50Command);
    ASSERT_TRUE(zoom.IsShown());
    EXPECT_EQ(zoom.GetZoomPercent(), 50);
    EXPECT_EQ(splitter->GetRowCount(), 1);
    CLyrano4View* view = insertion_session::ScoreView(doc).view;
    ASSERT_NE(view, nullptr);
    s.view = view;
    s.Paint();
    zoom.MoveWindow(0, 0, 400, 300);
    ly::PumpMessages();

    const std::string tif = (dir / "Piano Page.tif").string();
    const int bars[] = {0, 2, 13, 22};
    CPoint last(-1, -1);
    for (int bar : bars) {
        const CMeasure* measure = s.Measure(bar);
        const ImageRegion& region = measure->GetImageRegion();
        const CPoint at = s.PointInBar(bar, s.BarX(bar, 8), insertion_session::kMiddleLine);
        view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
        ly::PumpMessages();
        zoom.UpdateWindow();
        // The point shown lies in this bar's region of the scan.
        const CPoint shown = zoom.GetPoint();
        EXPECT_GE(shown.x, region.left) << bar;
        EXPECT_LE(shown.x, region.right) << bar;
        EXPECT_GE(shown.y, region.top) << bar;
        EXPECT_LE(shown.y, region.bottom) << bar;
        EXPECT_NE(shown, last) << bar;
        last = shown;
        EXPECT_EQ(zoom.GetImagePath(), tif);
        EXPECT_EQ(zoom.GetImagePage(), 1);
        CRect client;
        zoom.GetClientRect(&client);
        const std::string name = "scan_view_bar_" + std::to_string(bar + 1) + ".png";
        EXPECT_TRUE(lytest::SaveViewPicture(zoom, client.Size(), (lytest::OutputDir() / name).string()));
        // A one-bit scan: pale yellow paper and black ink, nothing white.
        int paper = 0, ink = 0, white = 0;
        for (COLORREF c : lytest::ViewPixels(zoom, client.Size())) {
            paper += c == RGB(255, 255, 192);
            ink += c == RGB(0, 0, 0);
            white += c == RGB(255, 255, 255);
        }
        EXPECT_GT(paper, client.Width() * client.Height() / 2) << bar;
        EXPECT_GT(ink, 100) << bar;
        EXPECT_EQ(white, 0) << bar;
    }

    // A bar without a scan record clears the window.
    ImageRegion none;
    s.Measure(5)->SetImageRegion(none);
    const CPoint bare = s.PointInBar(5, s.BarX(5, 8), insertion_session::kMiddleLine);
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(bare.x, bare.y));
    ly::PumpMessages();
    EXPECT_EQ(zoom.GetImagePath(), "");
    EXPECT_EQ(zoom.GetPage().GetImage(), nullptr);

    // A second score window takes the scan window when it opens; the mouse back over the
    // recognised score makes that one paint it again.
    CLyrano4Doc* other = OpenMadeScore("Other.enf", 1);
    ASSERT_NE(other, nullptr);
    CLyrano4View* otherView = FirstView(other);
    ASSERT_NE(otherView, nullptr);
    EXPECT_EQ(zoom.GetFirstLiveOwner(), otherView->m_hWnd);
    const CPoint back = s.PointInBar(0, s.BarX(0, 8), insertion_session::kMiddleLine);
    view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(back.x, back.y));
    ly::PumpMessages();
    zoom.UpdateWindow();
    EXPECT_EQ(zoom.GetFirstLiveOwner(), view->m_hWnd);
    EXPECT_EQ(zoom.GetImagePath(), tif);
    other->OnCloseDocument();
    ly::PumpMessages();
    EXPECT_EQ(zoom.GetFirstLiveOwner(), view->m_hWnd);

    // Closed from its caption with a score view open: hidden, and the frame split again.
    zoom.SendMessage(WM_CLOSE);
    ly::PumpMessages();
    EXPECT_FALSE(zoom.IsShown());
    EXPECT_EQ(splitter->GetRowCount(), 2);
    EXPECT_FALSE(lytest::CommandMarked(*view, CZoomWnd::kShowHideCommand));
}

}  // namespace scan_view_test
