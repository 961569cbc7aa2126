// The pages of every part of a score registered with one drawing context, drawn where they meet a
// rectangle, and drawn as image pages with the scanned pages under them (written as a PNG to look
// at: test-output/score_page_images.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "images/image_files.h"
#include "images/raster_image.h"
#include "layout/score_pages.h"
#include "score/part_images.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using layouttest::LaidOut;

// A letter page at 100 dpi with a frame, a diagonal band and a block at the top left: what a scan
// of a printed page might hold.
void SaveScan(const fs::path& path) {
    const int w = 850, h = 1100;
    ly::ImageShell* list = ly::NewImageList();
    ly::RasterImage page;
    ASSERT_EQ(ly::AllocImage(&page, h, w, ly::kImageBilevel), 0);
    ly::FillBilevelRect(&page, 20, 20, w - 40, 4, 1);
    ly::FillBilevelRect(&page, 20, h - 24, w - 40, 4, 1);
    ly::FillBilevelRect(&page, 20, 20, 4, h - 40, 1);
    ly::FillBilevelRect(&page, w - 24, 20, 4, h - 40, 1);
    for (int y = 100; y < h - 100; y += 3) ly::FillBilevelRect(&page, (y * 6) / 10, y, 40, 3, 1);
    ly::FillBilevelRect(&page, 80, 80, 200, 120, 1);
    ly::SetImageXDpi(&page, 100);
    ly::SetImageYDpi(&page, 100);
    ASSERT_EQ(ly::PutInShell(list, &page), 0);
    ASSERT_EQ(ly::SaveImageList(path.string(), list, 4), 0);
    ly::FreeImageList(list);
}

// Part 0: one staff, 6 bars on two pages; part 1: two staves, one bar on one page.
struct TwoParts : LaidOut {
    TwoParts() : LaidOut(1, 6) {
        SetBreakMark(2, CBarlineChunk::kPageBreak);
        const std::uint32_t n = doc.counter;
        doc.counter += 6;
        second = score.CreatePart(1, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6);
        second->GetPageTemplates() = part->GetPageTemplates();
        second->GetGrid()->AddStaff(0, CStaff::kNormal, 1);
        second->GetGrid()->GetStaff(1)->FillMissingMeasures();
        score.Paginate(nullptr);
    }
    CPart* second = nullptr;
};

int CountCalls(const ly::CRecordingDC& dc, const std::string& prefix) {
    const auto& calls = dc.Calls();
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

TEST(ScorePages, EveryPartRegistersItsPagesInOrder) {
    TwoParts s;
    ASSERT_EQ(s.part->GetPageCount(), 2);
    ASSERT_EQ(s.second->GetPageCount(), 1);
    CScoreDrawContext ctx(&s.score.GetTextStyles());
    ctx.SetScale(0.5);
    ctx.Reset(0);
    ly::CollectPageRects(s.score, ctx);
    ASSERT_EQ(ctx.GetPages().size(), 3u);
    EXPECT_EQ(ctx.FindPage(s.part->GetPage(0)), 0);
    EXPECT_EQ(ctx.FindPage(s.part->GetPage(1)), 1);
    EXPECT_EQ(ctx.FindPage(s.second->GetPage(0)), 2);
    // Side by side from left to right.
    EXPECT_LT(ctx.GetPageRect(0).right, ctx.GetPageRect(1).left);
    EXPECT_LT(ctx.GetPageRect(1).right, ctx.GetPageRect(2).left);
}

TEST(ScorePages, RefreshingLaysOutTheLinesAgain) {
    LaidOut g(2, 3);
    g.score.Paginate(nullptr);
    ASSERT_FALSE(g.score.GetPages().empty());
    std::vector<std::int32_t> insets;
    for (CSystem* bar : g.grid->GetSystems()) {
        insets.push_back(bar->GetLeftInset());
        bar->SetContentInset(-1);
    }
    ly::RefreshLayoutObjects(g.score);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(g.Bar(b)->GetLeftInset(), insets[std::size_t(b)]) << b;
    EXPECT_GT(insets[0], 0);
}

TEST(ScorePages, OnlyThePagesMeetingTheRectangleAreDrawn) {
    TwoParts s;
    ly::CRecordingDC dc(3000, 1200, 96, false);
    CScoreDrawContext ctx(&s.score.GetTextStyles());
    ctx.SetScale(0.5);
    ctx.BeginDraw(&dc, false);
    ctx.Reset(0);
    ly::CollectPageRects(s.score, ctx);
    const CRect first = ctx.GetPageRect(0), third = ctx.GetPageRect(2);

    // The image layer draws the paper and its shadow (three rectangles) per page it draws.
    std::vector<ly::PageBitmapCache> caches(2);
    const struct {
        CRect rect;
        int pages;
    } table[] = {
        {CRect(first.left + 5, first.top + 5, first.left + 50, first.top + 50), 1},
        {CRect(first.left, first.top, third.right, third.bottom), 3},
        {CRect(third.left + 1, third.top, third.left + 2, third.top + 1), 1},
        {CRect(third.right + 100, 0, third.right + 200, 100), 0},
    };
    for (const auto& row : table) {
        dc.ClearCalls();
        ly::DrawPageAreas(s.score, ctx, row.rect, caches);
        EXPECT_EQ(CountCalls(dc, "Rectangle("), 3 * row.pages) << row.rect.left;
    }
    // With one cache record only the first part draws.
    std::vector<ly::PageBitmapCache> one(1);
    dc.ClearCalls();
    ly::DrawPageAreas(s.score, ctx, CRect(first.left, first.top, third.right, third.bottom), one);
    EXPECT_EQ(CountCalls(dc, "Rectangle("), 6);

    // The notation: the first part's staff lines appear only for the pages drawn.
    dc.ClearCalls();
    ly::CollectPageRectsInRect(s.score, ctx, nullptr, first);
    const int onePage = int(dc.Calls().size());
    EXPECT_GT(onePage, 0);
    dc.ClearCalls();
    ly::CollectPageRectsInRect(s.score, ctx, nullptr, CRect(third.right + 100, 0, third.right + 200, 100));
    EXPECT_EQ(dc.Calls().size(), 0u);
    ctx.DetachDC();
}

TEST(ScorePages, ScannedPagesAreMadeOnceAtTheScaleAndDrawnUnderTheNotation) {
    lytest::TempDir dir;
    SaveScan(dir / "scan.tif");
    TwoParts s;
    // Part 0: its first page has the scan, its second an image that cannot be found.
    ASSERT_TRUE(s.score.SetPartPageImage(0, 0, (dir / "scan.tif").string(), 1));
    EXPECT_FALSE(s.score.SetPartPageImage(0, 1, (dir / "gone.tif").string(), 1));

    std::vector<ly::PageBitmapCache> caches;
    ly::ResetPageBitmapCaches(s.score, caches);
    ASSERT_EQ(caches.size(), 2u);
    ASSERT_EQ(caches[0].pages.size(), 2u);
    EXPECT_TRUE(caches[1].pages.empty());  // no images: the paper only

    CScoreDrawContext ctx(&s.score.GetTextStyles());
    ctx.SetScale(0.5);
    ctx.Reset(0);
    ly::CollectPageRects(s.score, ctx);
    const CRect last = ctx.GetPageRect(2);
    CDC dc;
    ASSERT_TRUE(ly::CreateMemoryDC(dc, last.right + 20, last.bottom + 20, RGB(160, 160, 160)));
    // The staff rows take their geometry from the bound device: registered again with it.
    ctx.BeginDraw(&dc, false);
    ctx.Reset(0);
    ly::CollectPageRects(s.score, ctx);
    const CRect all(0, 0, last.right + 20, last.bottom + 20);
    ly::DrawPageAreas(s.score, ctx, all, caches);
    ASSERT_TRUE(caches[0].pages[0]);
    ASSERT_TRUE(caches[0].pages[1]);
    EXPECT_TRUE(caches[0].pages[0]->GetPicture());   // the scan at 100 dpi, 0.5 % of a unit a pixel
    EXPECT_EQ(caches[0].pages[0]->GetWidth(), 388);  // 850 x 91.44 x 0.5 x 0.01
    EXPECT_FALSE(caches[0].pages[1]->GetPicture());  // the placeholder
    EXPECT_NE(std::string(caches[0].pages[1]->GetText().c_str()).find("gone.tif"), std::string::npos);
    // Made once: another draw keeps the copies.
    const ScaledPageImage* made = caches[0].pages[0].get();
    ly::DrawPageAreas(s.score, ctx, all, caches);
    EXPECT_EQ(caches[0].pages[0].get(), made);
    // The notation over the image layer.
    ly::CollectPageRectsInRect(s.score, ctx, nullptr, all);
    ctx.DetachDC();

    // The scan's block at its top left (80..280 x 80..200 at 100 dpi) is black on the first page,
    // the paper of the second part's page keeps the image-page colour.
    const CRect first = ctx.GetPageRect(0);
    const int bx = first.left + int(180 * 91.44 * 0.005), by = first.top + int(140 * 91.44 * 0.005);
    EXPECT_EQ(dc.GetPixel(bx, by), RGB(0, 0, 0));
    const CRect third = ctx.GetPageRect(2);
    EXPECT_NE(dc.GetPixel(third.left + 10, third.bottom - 10), RGB(0, 0, 0));
    EXPECT_NE(dc.GetPixel(third.left + 10, third.bottom - 10), RGB(160, 160, 160));

    const fs::path out = lytest::OutputDir() / "score_page_images.png";
    ASSERT_TRUE(ly::SaveDCAsPng(dc, out.string()));
}

}  // namespace
