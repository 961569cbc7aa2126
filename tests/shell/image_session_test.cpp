// A musician cleans a scanned page before recognition, through the menus: File > Open of a real
// engraved song page (with a blot, as scans have), Rotate Any, a deskew line drawn along a staff,
// the blot brushed away in white, Save As CCITT G4 TIFF, Close and Open again: the saved pixels
// are the ones the view showed. A picture of the program is written after every step.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/image_handles.h"
#include "images/skew_estimate.h"
#include "platform/desktop.h"
#include "shell/image_doc.h"
#include "shell/image_view.h"
#include "tests/shell/score_app.h"
#include "tests/support/engraved_pages.h"

namespace image_session_test {

constexpr UINT kFileOpen = 57601;
constexpr UINT kFileClose = 57602;
constexpr UINT kFileSaveAs = 57604;
constexpr UINT kRotateAny = 141;
constexpr UINT kDeskewTool = 374;
constexpr UINT kBrushTool = 373;
constexpr UINT kWhitePen = 32802;
constexpr UINT kWidth50 = 960;
constexpr UINT kZoom25 = 40276;
constexpr UINT kZoom100 = 40279;
constexpr int kFileName = 1152;
constexpr int kFileTypes = 1136;
constexpr int kGroup4Type = 3;
constexpr int kDpi = 300;
constexpr int kBlot = 40;

// The skew of a bilevel page (set bits black), in degrees.
double Skew(const ly::RasterImage* page) {
    ly::RasterImage* copy = ly::NewEmptyImage();
    ly::CopyImage(copy, page);
    ly::NormalizeBilevelHandle(&copy, nullptr);
    int spacing = 0;
    const double skew = ly::EstimateSkewAndStaffSpace(&copy, false, &spacing, kDpi);
    ly::FreeImage(copy);
    return skew;
}

// The top-left corner of the first solid black square of SIDE pixels (scanned on a grid of 4),
// or (-1, -1).
CPoint FindSolidSquare(const ly::RasterImage* page, int side) {
    const int w = ly::GetImageWidth(page), h = ly::GetImageHeight(page);
    std::vector<int> sums(static_cast<std::size_t>(w + 1) * (h + 1), 0);
    auto at = [&](int x, int y) -> int& { return sums[static_cast<std::size_t>(y) * (w + 1) + x]; };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = ly::GetImageRow(page, y);
        for (int x = 0; x < w; ++x)
            at(x + 1, y + 1) = at(x, y + 1) + at(x + 1, y) - at(x, y) + ((row[x / 8] >> (7 - x % 8)) & 1);
    }
    for (int y = 0; y + side <= h; y += 4)
        for (int x = 0; x + side <= w; x += 4)
            if (at(x + side, y + side) - at(x, y + side) - at(x + side, y) + at(x, y) == side * side)
                return CPoint(x, y);
    return CPoint(-1, -1);
}

struct ImageSession : lytest::FramedApp {
    int shots = 0;
    CImageDoc* doc = nullptr;
    CImageView* view = nullptr;

    void Shot(const std::string& step) {
        ly::PumpMessages();
        frame->UpdateWindow();
        app.OnIdle(0);
        char name[64];
        std::snprintf(name, sizeof name, "image-session-%02d-%s.png", ++shots, step.c_str());
        EXPECT_TRUE(ly::SaveWindowPicture(frame->m_hWnd, (lytest::OutputDir() / name).string()));
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    void Mouse(UINT message, UINT keys, CPoint p) {
        view->SendMessage(message, keys, MAKELPARAM(p.x, p.y));
        ly::PumpMessages();
    }
    void Drag(CPoint from, CPoint to) {
        Mouse(WM_LBUTTONDOWN, MK_LBUTTON, from);
        for (int i = 1; i <= 4; ++i)
            Mouse(WM_MOUSEMOVE, MK_LBUTTON,
                  CPoint(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4));
        Mouse(WM_LBUTTONUP, 0, to);
    }
    bool Open(const std::string& path) {
        script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(kFileName, path).Press(IDOK));
        Command(kFileOpen);
        doc = nullptr;
        view = nullptr;
        for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
            CDocTemplate* tmpl = app.GetNextDocTemplate(t);
            for (POSITION d = tmpl->GetFirstDocPosition(); d;)
                if (auto* image = dynamic_cast<CImageDoc*>(tmpl->GetNextDoc(d))) doc = image;
        }
        if (!doc) return false;
        POSITION pos = doc->GetFirstViewPosition();
        view = dynamic_cast<CImageView*>(doc->GetNextView(pos));
        if (auto* child = view ? view->GetParentFrame() : nullptr) child->ShowWindow(SW_SHOWMAXIMIZED);
        ly::PumpMessages();
        return view != nullptr;
    }
    // The view's display bitmap as bilevel rows, set bits black.
    ly::RasterImage* Shown() {
        CBitmap& bitmap = view->GetDisplayBitmap();
        BITMAP bm{};
        bitmap.GetBitmap(&bm);
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD colours[2];
        } info{};
        info.h.biSize = sizeof info.h;
        info.h.biWidth = bm.bmWidth;
        info.h.biHeight = bm.bmHeight;
        info.h.biPlanes = 1;
        info.h.biBitCount = 1;
        std::vector<std::uint8_t> bits(static_cast<std::size_t>((bm.bmWidth + 31) / 32 * 4) * bm.bmHeight);
        if (::GetDIBits(nullptr, static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0,
                        static_cast<UINT>(bm.bmHeight), bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                        DIB_RGB_COLORS) != bm.bmHeight)
            return nullptr;
        return ly::ImageFromDibParts(&info.h, info.colours, bits.data());
    }
};

TEST_F(ImageSession, ACleanedScanIsSavedAsTheViewShowedIt) {
    const std::string missing = lytest::MissingEngraver();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string error;
    const std::string engraved = lytest::EngravedPage("10-Shield-The_Maid_of_Lodi", 1, kDpi, error);
    ASSERT_FALSE(engraved.empty()) << error;

    // The scan: the engraved page with a blot in its top margin.
    int code = 0;
    ly::ImageShell* pages = ly::OpenImageFile(engraved, &code);
    ly::RasterImage* scan = ly::GetImageAt(pages, 0);
    ASSERT_NE(scan, nullptr);
    ly::FillBilevelRect(scan, 300, 60, kBlot, kBlot, 1);
    const std::string scanPath = (dir / "scan.tif").string();
    ASSERT_EQ(ly::SaveImages(scanPath, &scan, 1, ly::kFormatTiffGroup4), 0);
    ly::FreeImageList(pages);

    ASSERT_TRUE(Open(scanPath));
    EXPECT_EQ(view->GetZoomPercent(), 33);
    EXPECT_NEAR(Skew(doc->GetCurrentPage()), 0, 0.1);
    Shot("opened");

    // Image > Rotate > Any... 1.5: whole degrees only, so the page turns by one.
    script.QueueDialog(ly::DialogAnswer(11006).SetText(1152, "1.5").Press(IDOK));
    Command(kRotateAny);
    const double skew = Skew(doc->GetCurrentPage());
    EXPECT_NEAR(std::fabs(skew), 1.0, 0.1);
    Command(kZoom25);
    Shot("rotated");

    // The Deskew tool: a line drawn along the staves turns them level.
    Command(kDeskewTool);
    CRect client;
    view->GetClientRect(&client);
    const int length = client.Width() - 40;
    const int rise = static_cast<int>(std::lround(length * std::tan(skew * 3.14159265358979 / 180)));
    const CPoint from(20, client.Height() / 2);
    Drag(from, CPoint(from.x + length, from.y - rise));
    EXPECT_NEAR(Skew(doc->GetCurrentPage()), 0, 0.15);
    EXPECT_EQ(doc->GetTool(), CImageDoc::kDeskew);
    Shot("deskewed");
    Command(kZoom100);
    view->CenterOnImagePoint(2000, 1150);
    Shot("deskewed-full-size");
    Command(kZoom25);
    view->ScrollToPosition(CPoint(0, 0));

    // The blot brushed away with the white pen, 50 pixels wide.
    const CPoint blot = FindSolidSquare(doc->GetCurrentPage(), kBlot - 8);
    ASSERT_GE(blot.x, 0);
    Command(kBrushTool);
    Command(kWhitePen);
    Command(kWidth50);
    const CPoint scroll = view->GetScrollPosition();
    const double z = view->GetZoomPercent() * 0.01;
    const int y = static_cast<int>((blot.y + kBlot / 2 - 4) * z) - scroll.y;
    Drag(CPoint(static_cast<int>((blot.x - 20) * z) - scroll.x, y),
         CPoint(static_cast<int>((blot.x + kBlot + 20) * z) - scroll.x, y));
    const ly::RasterImage* cleaned = doc->GetCurrentPage();
    int ink = 0;
    for (int r = blot.y - 4; r < blot.y + kBlot; ++r)
        for (int x = blot.x - 4; x < blot.x + kBlot; ++x)
            ink += (ly::GetImageRow(cleaned, r)[x / 8] >> (7 - x % 8)) & 1;
    EXPECT_EQ(ink, 0);
    EXPECT_TRUE(doc->IsModified());
    Shot("erased");

    // File > Save As, CCITT G4; what the view shows at 100 % is what was saved.
    Command(kZoom100);
    ly::RasterImage* shown = Shown();
    ASSERT_NE(shown, nullptr);
    const std::string saved = (dir / "cleaned.tif").string();
    script.QueueDialog(ly::DialogAnswer("FileSave")
                           .Select(kFileTypes, kGroup4Type - 1)
                           .SetText(kFileName, saved)
                           .Press(IDOK));
    Command(kFileSaveAs);
    EXPECT_FALSE(doc->IsModified());
    const std::string written = (dir / "cleaned.TIF").string();
    ASSERT_TRUE(std::filesystem::exists(written));
    Command(kFileClose);
    ASSERT_TRUE(Open(written));
    EXPECT_EQ(doc->GetFormatCode(), ly::kFormatTiffGroup4);
    const ly::RasterImage* page = doc->GetCurrentPage();
    ASSERT_EQ(ly::GetImageWidth(page), ly::GetImageWidth(shown));
    ASSERT_EQ(ly::GetImageHeight(page), ly::GetImageHeight(shown));
    int differing = 0;
    for (int r = 0; r < ly::GetImageHeight(page); ++r)
        for (int x = 0; x < ly::GetImageWidth(page); ++x)
            differing +=
                ((ly::GetImageRow(page, r)[x / 8] ^ ly::GetImageRow(shown, r)[x / 8]) >> (7 - x % 8)) & 1;
    EXPECT_EQ(differing, 0);
    ly::FreeImage(shown);
    Command(kZoom25);
    Shot("reopened");
}

}  // namespace image_session_test
