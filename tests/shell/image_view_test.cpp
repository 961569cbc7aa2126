// The image view and its tools, driven by the mouse: the tracker's hit codes and cursors, a
// selection moved (white behind it) or copied (right button), a tool change dropping a floating
// selection, a brush stroke, zoom steps and the status panes, and a colour paste onto a grey
// page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/image_files.h"
#include "platform/app_utils.h"
#include "platform/clipboard.h"
#include "platform/cursor.h"
#include "platform/input.h"
#include "platform/print.h"
#include "platform/services.h"
#include "shell/image_doc.h"
#include "shell/image_tracker.h"
#include "shell/image_view.h"
#include "tests/shell/score_app.h"

namespace imageview_test {

constexpr UINT kZoom100 = 40279;

int Black(const ly::RasterImage* page, int x, int y) {
    return (ly::GetImageRow(page, y)[x / 8] >> (7 - x % 8)) & 1;
}

int BlackIn(const ly::RasterImage* page, const CRect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += Black(page, x, y);
    return n;
}

TEST(ImageTrackerTest, HitCodesAroundTheRectangle) {
    CImageTracker t;
    EXPECT_EQ(t.HitTest(5, 5), CImageTracker::kOutside);  // no rectangle
    t.rect = CRect(10, 10, 50, 40);
    struct Case {
        int x, y, code;
    };
    const Case cases[] = {{0, 0, 0},   {30, 25, 1}, {10, 25, 2}, {48, 25, 3}, {30, 10, 4}, {30, 38, 5},
                          {10, 10, 6}, {49, 39, 7}, {48, 7, 8},  {7, 43, 9},  {55, 25, 0}, {30, 45, 0}};
    for (const Case& c : cases) EXPECT_EQ(t.HitTest(c.x, c.y), c.code) << c.x << "," << c.y;
    t.StartTrack(12, 12, nullptr, 6, 0);
    t.TrackTo(60, 50);
    EXPECT_EQ(t.HitTest(0, 0), 6);  // while dragging, the drag's code
    EXPECT_TRUE(t.EndTrack(true));
    EXPECT_EQ(t.rect, CRect(50, 40, 60, 50));
    t.StartTrack(100, 100, nullptr, 0, 0);
    EXPECT_FALSE(t.EndTrack(true));
    EXPECT_TRUE(t.IsEmpty());
}

struct ImageViewTest : lytest::FramedApp {
    CImageDoc* doc = nullptr;
    CImageView* view = nullptr;

    void OpenPage(ly::RasterImage* page, bool fullSize = true) {
        const std::string path = (dir / "page.tif").string();
        const int code = ly::GetImageBitCount(page) == 1 ? ly::kFormatTiffGroup4 : ly::kFormatTiffPackBits;
        ASSERT_EQ(ly::SaveImages(path, &page, 1, code), 0);
        ly::FreeImage(page);
        doc = dynamic_cast<CImageDoc*>(app.OpenDocumentFile(path.c_str()));
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        view = dynamic_cast<CImageView*>(doc->GetNextView(pos));
        ASSERT_NE(view, nullptr);
        if (fullSize) Command(kZoom100);
    }
    void Command(UINT id) {
        view->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    void Mouse(UINT message, UINT keys, int x, int y) {
        view->SendMessage(message, keys, MAKELPARAM(x, y));
        ly::PumpMessages();
    }
    void Drag(bool left, CPoint from, CPoint to) {
        const UINT down = left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
        const UINT up = left ? WM_LBUTTONUP : WM_RBUTTONUP;
        const UINT keys = left ? MK_LBUTTON : MK_RBUTTON;
        Mouse(down, keys, from.x, from.y);
        Mouse(WM_MOUSEMOVE, keys, (from.x + to.x) / 2, (from.y + to.y) / 2);
        Mouse(WM_MOUSEMOVE, keys, to.x, to.y);
        Mouse(up, 0, to.x, to.y);
    }
    // A 120 x 80 page with a black block at (20, 20)-(40, 40).
    static ly::RasterImage* BlockPage() {
        ly::RasterImage* page = ly::NewBilevelImage(80, 120);
        ly::FillBilevelRect(page, 20, 20, 20, 20, 1);
        return page;
    }
};

TEST_F(ImageViewTest, ANewWindowShowsAThirdOfThePageAndItsPanes) {
    OpenPage(BlockPage(), false);
    EXPECT_EQ(view->GetZoomPercent(), 33);
    auto* bar = dynamic_cast<CStatusBar*>(frame->GetMessageBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPaneText(CImageView::kZoomPane), "33%");
    EXPECT_EQ(bar->GetPaneText(CImageView::kPagePane), " Page 1 / 1");
    EXPECT_EQ(bar->GetPaneText(CImageView::kSizePane), "120x80");
    Command(CImageView::kFirstZoomCommand + 11);
    view->SendMessage(WM_KEYDOWN, VK_ADD, 0);
    EXPECT_EQ(view->GetZoomPercent(), 400);
    Command(CImageView::kFirstZoomCommand);
    view->SendMessage(WM_KEYDOWN, VK_SUBTRACT, 0);
    EXPECT_EQ(view->GetZoomPercent(), 8);
    EXPECT_EQ(bar->GetPaneText(CImageView::kZoomPane), "8%");
    // 800 %, 1600 % and the two fits are not for image windows.
    struct StateUI : CCmdUI {
        BOOL enabled = -1;
        void Enable(BOOL on) override { enabled = on; }
    } ui;
    ui.m_nID = 40283;
    view->OnCmdMsg(40283, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    EXPECT_EQ(ui.enabled, FALSE);
    Mouse(WM_MOUSEMOVE, 0, 16, 8);
    EXPECT_EQ(bar->GetPaneText(CImageView::kPositionPane), "200,100");
}

TEST_F(ImageViewTest, ALeftDragMovesTheSelectionAndLeavesWhite) {
    OpenPage(BlockPage());
    Command(371);
    Drag(true, CPoint(18, 18), CPoint(42, 42));  // select the block
    EXPECT_EQ(view->GetTracker().rect, CRect(18, 18, 42, 42));
    Drag(true, CPoint(30, 30), CPoint(80, 40));  // move it 50 right, 10 down
    EXPECT_NE(doc->GetFloatingImage(), nullptr);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 5, 70);  // a click outside puts it down
    Mouse(WM_LBUTTONUP, 0, 5, 70);
    EXPECT_EQ(doc->GetFloatingImage(), nullptr);
    const ly::RasterImage* page = doc->GetCurrentPage();
    EXPECT_EQ(BlackIn(page, CRect(20, 20, 40, 40)), 0);
    EXPECT_EQ(BlackIn(page, CRect(70, 30, 90, 50)), 400);
    EXPECT_EQ(BlackIn(page, CRect(0, 0, 120, 80)), 400);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ImageViewTest, ARightDragCopiesTheSelection) {
    OpenPage(BlockPage());
    Command(371);
    Drag(true, CPoint(18, 18), CPoint(42, 42));
    Drag(false, CPoint(30, 30), CPoint(80, 40));
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, 5, 70);
    Mouse(WM_LBUTTONUP, 0, 5, 70);
    const ly::RasterImage* page = doc->GetCurrentPage();
    EXPECT_EQ(BlackIn(page, CRect(20, 20, 40, 40)), 400);
    EXPECT_EQ(BlackIn(page, CRect(70, 30, 90, 50)), 400);
}

TEST_F(ImageViewTest, AToolChangeDropsAFloatingSelectionAndUndoRestoresThePage) {
    OpenPage(BlockPage());
    Command(371);
    Drag(true, CPoint(18, 18), CPoint(42, 42));
    Drag(true, CPoint(30, 30), CPoint(80, 40));
    ASSERT_NE(doc->GetFloatingImage(), nullptr);
    EXPECT_EQ(BlackIn(doc->GetCurrentPage(), CRect(20, 20, 40, 40)), 0);
    Command(373);  // Brush
    EXPECT_EQ(doc->GetFloatingImage(), nullptr);
    EXPECT_FALSE(view->HasFloatingDisplay());
    Command(57643);
    EXPECT_EQ(BlackIn(doc->GetCurrentPage(), CRect(0, 0, 120, 80)), 400);
    EXPECT_EQ(BlackIn(doc->GetCurrentPage(), CRect(20, 20, 40, 40)), 400);
}

TEST_F(ImageViewTest, AWhiteBrushErasesAlongItsPathAtItsWidth) {
    OpenPage(BlockPage());
    Command(CImageView::kFirstZoomCommand + 10);  // 200 %: the width stays in image pixels
    Command(373);
    Command(32802);                              // white pen
    Command(952);                                // width 3
    Drag(true, CPoint(30, 60), CPoint(90, 60));  // image row 30, columns 15 to 45
    const ly::RasterImage* page = doc->GetCurrentPage();
    EXPECT_EQ(BlackIn(page, CRect(20, 29, 40, 32)), 0);
    EXPECT_EQ(BlackIn(page, CRect(20, 20, 40, 28)), 160);
    EXPECT_EQ(BlackIn(page, CRect(20, 33, 40, 40)), 140);
    Command(57643);
    EXPECT_EQ(BlackIn(doc->GetCurrentPage(), CRect(0, 0, 120, 80)), 400);
}

TEST_F(ImageViewTest, TheCursorFollowsTheHitCode) {
    OpenPage(BlockPage());
    Command(371);
    Drag(true, CPoint(18, 18), CPoint(42, 42));
    struct Case {
        int x, y;
        LPCTSTR cursor;
    };
    const Case cases[] = {{30, 30, IDC_SIZEALL},  {18, 30, IDC_SIZEWE},   {30, 18, IDC_SIZENS},
                          {18, 18, IDC_SIZENWSE}, {41, 18, IDC_SIZENESW}, {100, 70, IDC_ARROW}};
    for (const Case& c : cases) {
        CPoint screen(c.x, c.y);
        view->ClientToScreen(&screen);
        ::SetCursorPos(screen.x, screen.y);
        view->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(view->m_hWnd),
                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(::GetCursor(), app.LoadStandardCursor(c.cursor)) << c.x << "," << c.y;
    }
}

TEST_F(ImageViewTest, AColourPasteOntoAGreyPageFloatsAsGrey) {
    ly::RasterImage* grey = ly::NewEmptyImage();
    ly::AllocImage(grey, 40, 60, ly::kImageGrey);
    OpenPage(grey);
    // A 2 x 2 red and blue DIB.
    std::vector<std::uint8_t> dib(40 + 8 * 2, 0);
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    h->biSize = 40;
    h->biWidth = 2;
    h->biHeight = 2;
    h->biPlanes = 1;
    h->biBitCount = 24;
    for (int i = 0; i < 2; ++i) {
        dib[40 + 8 * i + 2] = 255;  // red
        dib[40 + 8 * i + 3] = 255;  // blue
    }
    ASSERT_TRUE(PutDibOnClipboard(dib.data(), dib.size()));
    Command(57637);
    const ly::RasterImage* floating = doc->GetFloatingImage();
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(ly::GetImageType(floating), ly::kImageGrey);
    EXPECT_EQ(ly::GetImageWidth(floating), 2);
    EXPECT_EQ(ly::GetImageRow(floating, 0)[0], 85);  // (0 + 0 + 255) / 3
    EXPECT_EQ(doc->GetTool(), CImageDoc::kSelection);
    EXPECT_EQ(view->GetTracker().rect, CRect(-1, -1, 3, 3));
}

// A grey page's display bitmap too large to make: on screen the zoom steps down one step and
// tries again smaller; for the printer it fails and the view keeps its zoom.
TEST_F(ImageViewTest, ADisplayBitmapTooLargeStepsTheZoomDownOnlyOnScreen) {
    ly::RasterImage* grey = ly::NewEmptyImage();
    ly::AllocImage(grey, 40, 60, ly::kImageGrey);
    OpenPage(grey);
    ASSERT_EQ(view->GetZoomPercent(), 100);
    const ly::RasterImage* page = doc->GetCurrentPage();
    CBitmap bitmap;
    const CRect huge(0, 0, 20000, 20000);  // beyond what a bitmap may hold
    EXPECT_FALSE(view->MakeDisplayBitmap(bitmap, page, CRect(0, 0, 60, 40), huge, false));
    EXPECT_EQ(view->GetZoomPercent(), 100);
    EXPECT_FALSE(view->MakeDisplayBitmap(bitmap, page, CRect(0, 0, 60, 40), huge));
    EXPECT_LT(view->GetZoomPercent(), 100);
}

TEST_F(ImageViewTest, SelectAllAndCopyPutTheWholePageOnTheClipboard) {
    OpenPage(BlockPage());
    Command(57642);
    Command(57634);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    const auto data = static_cast<HGLOBAL>(::GetClipboardData(CF_DIB));
    ly::RasterImage* copy = data ? ly::NewImageFromDibHandle(data) : nullptr;
    ::CloseClipboard();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ly::GetImageWidth(copy), 120);
    EXPECT_EQ(ly::GetImageHeight(copy), 80);
    EXPECT_EQ(BlackIn(copy, CRect(0, 0, 120, 80)), 400);
    ly::FreeImage(copy);
    // Pasted back onto the bilevel page it floats as it was copied.
    Command(57637);
    ASSERT_NE(doc->GetFloatingImage(), nullptr);
    EXPECT_EQ(BlackIn(doc->GetFloatingImage(), CRect(20, 20, 40, 40)), 400);
    EXPECT_EQ(BlackIn(doc->GetFloatingImage(), CRect(0, 0, 120, 80)), 400);
}

}  // namespace imageview_test

namespace imageview_test {

// A page prints as large as the printable area takes it, centred (a 2:3 page on a square area
// leaves equal margins left and right); without the PDF printer Save as PDF says so and prints
// nothing.
TEST_F(ImageViewTest, PagesPrintCentredAndSaveAsPdfNeedsItsPrinter) {
    ly::RasterImage* tall = ly::NewBilevelImage(120, 80);
    ly::FillBilevelRect(tall, 0, 0, 80, 120, 1);
    OpenPage(tall);
    ly::CRecordingDC sheet(900, 900, 300, true);
    CPrintInfo info;
    info.m_rectDraw = CRect(0, 0, 900, 900);
    info.m_nCurPage = 1;
    view->OnPrint(&sheet, &info);
    EXPECT_EQ(sheet.Calls(), std::vector<std::string>{"BitBlt(150,0,600,900,0,0,SRCCOPY)"});
    {
        ly::ScopedService<ly::PrinterListService> printers(std::vector<std::string>{"Office"});
        Command(34106);
    }
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "There was an error found when converting to PDF.\\\n        \r\n Please install PDF995 from "
              "Lyrano 3 directory.");
    EXPECT_TRUE(script.Records("PdfOutputFile").empty());
}

}  // namespace imageview_test

namespace imageview_test {

// Recognize offers to save a changed page first; Cancel there stops the hand-over.
TEST_F(ImageViewTest, CancelInTheSaveQuestionStopsRecognize) {
    OpenPage(BlockPage());
    Command(32771);  // Invert
    ASSERT_TRUE(doc->IsModified());
    script.QueueMessageBox(IDCANCEL);
    Command(32863);
    ASSERT_EQ(script.Records("MessageBox").size(), 1u);
    int documents = 0;
    for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* tmpl = app.GetNextDocTemplate(t);
        for (POSITION d = tmpl->GetFirstDocPosition(); d; ++documents) tmpl->GetNextDoc(d);
    }
    EXPECT_EQ(documents, 1);
    EXPECT_TRUE(app.m_strRecognizeImagePath.IsEmpty());
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace imageview_test

namespace imageview_test {

// Cut takes the selection to the clipboard and leaves white; Undo brings it back; Delete with
// no selection does nothing.
TEST_F(ImageViewTest, CutLeavesWhiteAndUndoBringsItBack) {
    OpenPage(BlockPage());
    Command(371);
    Command(57632);  // Delete without a selection
    EXPECT_FALSE(doc->IsModified());
    Drag(true, CPoint(15, 15), CPoint(45, 45));
    Command(57635);
    EXPECT_EQ(BlackIn(doc->GetCurrentPage(), CRect(0, 0, 120, 80)), 0);
    EXPECT_TRUE(view->GetTracker().IsEmpty());
    ASSERT_TRUE(::OpenClipboard(nullptr));
    const auto data = static_cast<HGLOBAL>(::GetClipboardData(CF_DIB));
    ly::RasterImage* cut = data ? ly::NewImageFromDibHandle(data) : nullptr;
    ::CloseClipboard();
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(ly::GetImageWidth(cut), 30);
    EXPECT_EQ(BlackIn(cut, CRect(0, 0, 30, 30)), 400);
    ly::FreeImage(cut);
    Command(57643);
    EXPECT_EQ(BlackIn(doc->GetCurrentPage(), CRect(20, 20, 40, 40)), 400);
}

}  // namespace imageview_test

namespace imageview_test {

// The tool, line width, pen and selection mode of the last image window come back in the next.
TEST_F(ImageViewTest, ToolSettingsOutliveTheWindow) {
    OpenPage(BlockPage());
    Command(372);    // Line
    Command(958);    // width 20
    Command(32802);  // white
    Command(32797);  // transparent
    doc->OnCloseDocument();
    ly::PumpMessages();
    OpenPage(BlockPage());
    EXPECT_EQ(doc->GetTool(), CImageDoc::kLine);
    EXPECT_EQ(doc->GetLineWidth(), 20);
    EXPECT_EQ(doc->GetPenColor(), 0xFFFFFFu);
    EXPECT_EQ(doc->GetSelectionMode(), CImageDoc::kTransparent);
}

// The line-width menu's items: a bar as thick as the width up to 10 pixels, with the number.
TEST_F(ImageViewTest, LineWidthItemsShowTheirWidth) {
    OpenPage(BlockPage());
    MEASUREITEMSTRUCT measure{};
    measure.itemID = 960;
    view->OnMeasureItem(0, &measure);
    EXPECT_EQ(measure.itemWidth, 64u);
    for (const auto& [data, bar] : std::vector<std::pair<ULONG_PTR, int>>{{1, 1}, {6, 7}, {11, 10}}) {
        CDC item;
        ASSERT_TRUE(ly::CreateMemoryDC(item, 64, 20));
        DRAWITEMSTRUCT draw{};
        draw.itemID = static_cast<UINT>(949 + data);
        draw.itemData = data;
        draw.hDC = item.GetSafeHdc();
        draw.rcItem = CRect(0, 0, 64, 20);
        view->OnDrawItem(0, &draw);
        int rows = 0;
        for (int y = 0; y < 20; ++y) rows += item.GetPixel(20, y) == 0;
        EXPECT_EQ(rows, bar) << data;
        EXPECT_EQ(item.GetPixel(5, 10), RGB(255, 255, 255));
    }
}

}  // namespace imageview_test
