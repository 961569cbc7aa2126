/*
 * Checks the list that ties page slots to scanned image files: loading, storing, listing, scaling
 * and drawing. Tests that need an image write a real file into a temporary folder, add it to a
 * PageImageList and look at the slot. A slot can be empty, hold a record whose image could not be
 * loaded, or hold a loaded bilevel bitmap, and the checks keep these states apart. AddPageImage
 * takes page numbers counted from 1, while SetEntry and the stored record use an index counted
 * from 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <new>
#include <thread>

#include "images/image_files.h"
#include "images/raster_image.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/services.h"
#include "records/recordstream.h"
#include "score/part_images.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using ly::RasterImage;

namespace {

// For bilevel images only: eight pixels share a byte, the leftmost in the highest bit. Column 50
// is in byte 6, shifted down by 7 - 2 = 5. Row and column are not checked against the image size.
int Pixel(const RasterImage* image, int r, int c) {
    return (ly::GetImageRow(image, r)[c >> 3] >> (7 - (c & 7))) & 1;
}

// A bilevel page W x H at DPI with a black frame and a black square in the top-left quarter.
void SavePage(const fs::path& path, int w, int h, int dpi, int pages = 1) {
    ly::ImageShell* list = ly::NewImageList();
    for (int p = 0; p < pages; ++p) {
        RasterImage page;
        // Height comes before width here, the reverse of this helper's own parameters.
        ASSERT_EQ(ly::AllocImage(&page, h, w, ly::kImageBilevel), 0);
        ly::FillBilevelRect(&page, 0, 0, w, 1, 1);
        ly::FillBilevelRect(&page, 0, h - 1, w, 1, 1);
        ly::FillBilevelRect(&page, 0, 0, 1, h, 1);
        ly::FillBilevelRect(&page, w - 1, 0, 1, h, 1);
        // The square grows by one column per page, which tells the pages of a file apart: at a
        // width of 200 they are 25, 26 and 27 columns wide.
        ly::FillBilevelRect(&page, w / 8, h / 8, w / 8 + p, h / 8, 1);
        ly::SetImageXDpi(&page, dpi);
        ly::SetImageYDpi(&page, dpi);
        ASSERT_EQ(ly::PutInShell(list, &page), 0);
    }
    ASSERT_EQ(ly::SaveImageList(path.string(), list, 4), 0);
    ly::FreeImageList(list);
}

TEST(PageImages, ASlotLoadsItsPageAsABilevelImage) {
    lytest::TempDir dir;
    SavePage(dir / "scan.tif", 200, 300, 300, 3);
    PageImageList list;
    // Filling slot 1 of an empty list creates slot 0 as well, which stays empty.
    EXPECT_TRUE(list.AddPageImage(1, (dir / "scan.tif").string(), 2, ""));
    ASSERT_EQ(list.GetSlotCount(), 2);
    EXPECT_EQ(list.GetSlot(0), nullptr);
    const PageImage* record = list.GetSlot(1);
    ASSERT_TRUE(record && record->IsLoaded());
    EXPECT_EQ(record->GetPageIndex(), 1);
    EXPECT_EQ(record->GetPageCount(), 3);
    EXPECT_EQ(record->GetResolution(), 300.0);
    EXPECT_EQ(record->GetWidth(), 200);
    EXPECT_EQ(ly::GetImageBitCount(record->GetBitmap()), 1);
    // The square of the second page starts at column 200 / 8 = 25 and is 26 wide, so column 50 is
    // its last and 51 is white again.
    EXPECT_EQ(Pixel(record->GetBitmap(), 40, 50), 1);  // page 2's square is one column wider
    EXPECT_EQ(Pixel(record->GetBitmap(), 40, 51), 0);
    std::string path;
    std::int32_t page = -1;
    EXPECT_TRUE(list.GetPageImage(1, &path, &page));
    EXPECT_EQ(page, 1);
    // False both for the empty slot and for a slot past the end.
    EXPECT_FALSE(list.GetPageImage(0, &path, &page));
    EXPECT_FALSE(list.GetPageImage(2, &path, &page));
    // The empty slot 0 does not count as a missing image.
    EXPECT_TRUE(list.AllPageImagesLoaded());
}

TEST(PageImages, MissingFilesAndPagesLeaveTheRecordUnloaded) {
    lytest::TempDir dir;
    SavePage(dir / "scan.tif", 64, 64, 300, 2);
    PageImageList list;
    EXPECT_FALSE(list.AddPageImage(0, (dir / "scan.tif").string(), 3, ""));  // only 2 pages
    // The file could be opened, so its page count is known although the page asked for does not
    // exist. For a file that is not there the count is -1.
    EXPECT_EQ(list.GetSlot(0)->GetPageCount(), 2);
    EXPECT_FALSE(list.AddPageImage(1, (dir / "gone.tif").string(), 1, ""));
    EXPECT_EQ(list.GetSlot(1)->GetPageCount(), -1);
    EXPECT_FALSE(list.AddPageImage(2, (dir / "scan.tif").string(), 0, ""));  // page 0: index -1
    EXPECT_FALSE(list.GetSlot(2)->IsLoaded());
    EXPECT_FALSE(list.SetEntry(3, (dir / "scan.tif").string(), 70000, ""));  // does not fit its field
    // The entry is refused as a whole: no record is left in the slot, unlike the failed loads
    // above.
    EXPECT_EQ(list.GetSlot(3), nullptr);
    EXPECT_FALSE(list.AllPageImagesLoaded());
    EXPECT_TRUE(list.SetEntry(1, "", 0, ""));  // emptied
    EXPECT_EQ(list.GetSlot(1), nullptr);
}

TEST(PageImages, GreyAndColourPagesAreThresholdedToBlackInk) {
    lytest::TempDir dir;
    // Light paper (220) with dark ink (30) in the left column band.
    RasterImage grey;
    ASSERT_EQ(ly::AllocImage(&grey, 40, 80, ly::kImageGrey), 0);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 80; ++c) ly::GetImageRow(&grey, r)[c] = c < 10 ? 30 : 220;
    ASSERT_EQ(ly::SaveImage((dir / "grey.tif").string(), &grey, 40), 0);
    RasterImage colour;
    ASSERT_EQ(ly::AllocImage(&colour, 40, 80, ly::kImageColour), 0);
    // Three bytes per pixel: 80 columns make 240 bytes, and the first 30 bytes are the same ten
    // dark columns as in the grey image.
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 240; ++c) ly::GetImageRow(&colour, r)[c] = c < 30 ? 20 : 230;
    ly::ImageShell* one = ly::NewImageList();
    ASSERT_EQ(ly::PutInShell(one, &colour), 0);
    ASSERT_EQ(ly::SaveImageList((dir / "colour.bmp").string(), one, 1024), 0);
    ly::FreeImageList(one);
    ly::ReleaseImageData(&grey);

    for (const char* name : {"grey.tif", "colour.bmp"}) {
        PageImageList list;
        ASSERT_TRUE(list.AddPageImage(0, (dir / name).string(), 1, "")) << name;
        const RasterImage* bitmap = list.GetSlot(0)->GetBitmap();
        ASSERT_EQ(ly::GetImageBitCount(bitmap), 1);
        EXPECT_EQ(Pixel(bitmap, 5, 3), 1) << name;  // ink: set, black
        EXPECT_EQ(Pixel(bitmap, 5, 40), 0) << name;
        // The bit alone does not say which colour is shown, so the palette is checked too: entry 1
        // is black and entry 0 white.
        EXPECT_EQ(ly::GetImagePalette(bitmap)[1].rgbRed, 0);
        EXPECT_EQ(ly::GetImagePalette(bitmap)[0].rgbRed, 255);
    }
}

TEST(PageImages, AMovedScoreFindsItsImagesInItsOwnFolder) {
    lytest::TempDir dir;
    fs::create_directories(dir / "old");
    SavePage(dir / "old" / "Page1.TIF", 50, 70, 300);
    PageImageList list;
    ASSERT_TRUE(list.AddPageImage(0, (dir / "old" / "Page1.TIF").string(), 1, ""));
    list.SetEntry(2, "", 0, "");  // an empty slot at the end
    RecordWriter writer;
    list.Write(writer);

    // Score and image move to another folder; the stored path names the old place (and here
    // also the Windows form of a path, with another case).
    fs::create_directories(dir / "new");
    // From here on the old path leads nowhere, so loading can succeed only by looking in the
    // folder of the score.
    fs::rename(dir / "old" / "Page1.TIF", dir / "new" / "Page1.TIF");
    PageImageList stored;
    stored.SetEntry(0, "", 0, "");
    RecordWriter windows;
    // Laid out by hand: a count of two slots, then a path and a page index for each. The second
    // slot is empty.
    windows.WriteBE(2, 2);
    windows.WriteStdString("D:\\Scans\\page1.tif");
    windows.WriteBE(0, 2);
    windows.WriteStdString("");
    windows.WriteBE(0, 2);
    for (RecordWriter* w : {&writer, &windows}) {
        // The bytes as a file in the score's new folder.
        const std::string song = (dir / "new" / "Song.enf").string();
        ASSERT_TRUE(ly::AtomicWriteFile(song, lytest::Written(*w)));
        // Opened from a path and not from a writer, so that the reader has a folder in which to
        // look for the images.
        RecordReader reader(song, nullptr);
        ASSERT_TRUE(reader.LoadFile());
        PageImageList back;
        back.Read(reader);
        EXPECT_FALSE(reader.HasError());
        // The two records hold three slots and two, so the shared check asks for at least two.
        ASSERT_GE(back.GetSlotCount(), 2);
        ASSERT_TRUE(back.GetSlot(0));
        EXPECT_TRUE(back.GetSlot(0)->IsLoaded());
        // The record takes the path where the image was found and not the one that was stored.
        EXPECT_EQ(fs::path(back.GetSlot(0)->GetPath()).parent_path(), dir / "new");
        EXPECT_TRUE(back.AllPageImagesLoaded());
    }
}

TEST(PageImages, RecordBytesKeepEmptySlots) {
    PageImageList list;
    list.SetEntry(0, "/nowhere/a.tif", 4, "");
    list.SetEntry(2, "", 0, "");
    RecordWriter writer;
    list.Write(writer);
    // Numbers are two bytes, highest first, and a path follows its length, 14 for
    // "/nowhere/a.tif". An empty slot is a length of 0 and a page of 0, four zero bytes.
    const std::vector<std::uint8_t> expected = {0,   3,  // three slots
                                                0,   14,  '/', 'n', 'o', 'w', 'h', 'e', 'r',
                                                'e', '/', 'a', '.', 't', 'i', 'f', 0,   4,  // path, page
                                                0,   0,   0,   0,                           // empty slot
                                                0,   0,   0,   0};
    EXPECT_EQ(lytest::Written(writer), expected);
    RecordReader reader(writer, nullptr);
    PageImageList back;
    back.Read(reader);
    EXPECT_EQ(back.GetSlotCount(), 3);  // trailing empty slots survive
    // The file does not exist, yet the record counts as an image and is written back unchanged, so
    // a score keeps its references while its scans are away.
    EXPECT_TRUE(back.HasPageImages());
    EXPECT_FALSE(back.AllPageImagesLoaded());
    RecordWriter again;
    back.Write(again);
    EXPECT_EQ(lytest::Written(again), expected);

    // The page index is read as an unsigned 16-bit value.
    const std::vector<std::uint8_t> high = {0, 1, 0, 1, 'x', 0xFF, 0xFE};
    RecordWriter raw;
    raw.WriteBE(1, 2);
    raw.WriteStdString("x");
    raw.WriteBE(0xFFFE, 2);
    RecordReader highReader(raw, nullptr);
    PageImageList highList;
    highList.Read(highReader);
    // Read as signed this would be -2.
    EXPECT_EQ(highList.GetSlot(0)->GetPageIndex(), 0xFFFE);
}

TEST(PageImages, ListingShowsEverySlotAndEveryFurtherPage) {
    lytest::TempDir dir;
    SavePage(dir / "scan.tif", 30, 30, 300, 2);
    PageImageList list;
    list.AddPageImage(0, (dir / "scan.tif").string(), 2, "");
    std::vector<PageImageEntry> entries;
    // One slot is filled but three pages are asked for, so two blank entries follow it. The 4 is
    // passed through as the part index.
    list.ListPageImages(4, 3, entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, (dir / "scan.tif").string());
    // Listed as a page number from 1, with 0 for a slot that has no image.
    EXPECT_EQ(entries[0].pageNumber, 2);
    EXPECT_EQ(entries[0].pageCount, 2);
    EXPECT_EQ(entries[0].partIndex, 4);
    EXPECT_EQ(entries[0].pageIndex, 0);
    for (int i : {1, 2}) {
        EXPECT_EQ(entries[i].path, "");
        EXPECT_EQ(entries[i].pageNumber, 0);
        EXPECT_EQ(entries[i].pageIndex, i);
    }
    list.SetEntry(1, "", 0, "");
    entries.clear();
    list.ListPageImages(0, 3, entries);
    EXPECT_EQ(entries.size(), 3u);  // 3 pages, 2 slots
    std::vector<char> flags = {1};
    // The vector grows from one flag to two, and the 1 at slot 0, which holds an image, is turned
    // to 0.
    list.MarkPagesWithImages(flags);
    EXPECT_EQ(flags, (std::vector<char>{0, 0}));
}

TEST(PageImages, ScaledToThePaper) {
    lytest::TempDir dir;
    // 300 dpi: 1/9144 inch units give 30.48 units per pixel.
    SavePage(dir / "a4.tif", 600, 900, 300);
    // 72 dpi is not trusted: the page is fitted to the paper.
    SavePage(dir / "low.tif", 144, 216, 72);
    PageImageList list;
    ASSERT_TRUE(list.AddPageImage(0, (dir / "a4.tif").string(), 1, ""));
    ASSERT_TRUE(list.AddPageImage(1, (dir / "low.tif").string(), 1, ""));
    // The scale is a percentage, so 2.0 multiplies by 0.02. Fractions are cut: 365.76 becomes 365
    // and 548.64 becomes 548.
    auto scaled = list.GetScaledBitmap(0, 2.0, 77724, 100584);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->GetWidth(), 365);  // 30.48 x 600 x 0.02
    EXPECT_EQ(scaled->GetHeight(), 548);
    // Taken at its stated 72 dpi this page would also come out 365 wide; fitting it to the paper
    // gives 1341.
    auto fitted = list.GetScaledBitmap(1, 2.0, 77724, 100584);
    ASSERT_TRUE(fitted);
    // 2 x 3 inches at 72 dpi on 8.5 x 11 inch paper: the height limits (11 / 3 < 8.5 / 2).
    EXPECT_EQ(fitted->GetHeight(), 2011);  // 100584 x 0.02
    EXPECT_EQ(fitted->GetWidth(), 1341);   // two thirds of that
    // There is nothing to scale for a slot past the end, nor with a scale of zero.
    EXPECT_EQ(list.GetScaledBitmap(2, 2.0, 77724, 100584), nullptr);
    EXPECT_EQ(list.GetScaledBitmap(0, 0.0, 77724, 100584), nullptr);
}

TEST(PageImages, DrawnWithPlaceholderForMissingImages) {
    lytest::TempDir dir;
    SavePage(dir / "page.tif", 600, 800, 300);
    PageImageList list;
    ASSERT_TRUE(list.AddPageImage(0, (dir / "page.tif").string(), 1, ""));
    list.AddPageImage(1, "/scans/lost.tif", 3, "");
    const double scale = 1.25;
    auto first = list.GetScaledBitmap(0, scale, 77724, 100584);
    // A record whose image did not load still gives a bitmap object, with a text in place of the
    // picture. Its size comes from the paper, 971 x 1257, since there is no image to measure.
    auto second = list.GetScaledBitmap(1, scale, 77724, 100584);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->GetPicture(), nullptr);
    EXPECT_EQ(second->GetText(), "\n Image not found.\n\n File: /scans/lost.tif\n page: 3");
    EXPECT_EQ(second->GetWidth(), 971);  // 1.25 x 77724 x 0.01
    CDC dc;
    // Room for two pages side by side with gaps of 10 around them. The background is neither black
    // nor white, so that white pixels left undrawn can be recognised.
    ASSERT_TRUE(ly::CreateMemoryDC(dc, 2 * 971 + 30, 1257 + 20, RGB(255, 250, 230)));
    first->DrawPart(dc, 10, 10, first->GetWidth(), first->GetHeight(), 0, 0);
    // the lower half only, as a scrolled view would draw it
    second->DrawPart(dc, 20 + 971, 10 + 600, 971, 657, 0, 600);
    // The upper 600 rows complete the page: 600 + 657 = 1257, so the two parts meet without a gap.
    second->DrawPart(dc, 20 + 971, 10, 971, 600, 0, 0);
    const fs::path png = lytest::OutputDir() / "page_images.png";
    ASSERT_TRUE(ly::SaveDCAsPng(dc, png.string()));
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 0, 0));                    // the frame of the scan
    // The first page is drawn 228 pixels wide and its black square ends near 57, so this point
    // lies on blank paper inside the frame.
    EXPECT_EQ(dc.GetPixel(10 + 200, 10 + 200), RGB(255, 250, 230));  // paper shows through white
    EXPECT_EQ(dc.GetPixel(20 + 971, 10 + 700), RGB(0, 0, 0));        // the placeholder's frame
}

TEST(PageImages, ImagesAreDecodedOffTheUserInterfaceThread) {
    lytest::TempDir dir;
    SavePage(dir / "page.tif", 40, 40, 300);
    // The observer runs on whichever thread decodes, so access to the vector is guarded. Both are
    // declared before the observer that refers to them and so outlive it.
    std::mutex mutex;
    std::vector<bool> onUiThread;
    ly::ScopedService<ly::PageImageDecodeObserverService> observe([&](const std::string&) {
        std::lock_guard<std::mutex> lock(mutex);
        onUiThread.push_back(ly::IsUiThread());
    });
    // A precondition: if the test did not run on the user interface thread, the first load below
    // would prove nothing.
    ASSERT_TRUE(ly::IsUiThread());
    PageImageList list;
    EXPECT_TRUE(list.AddPageImage(0, (dir / "page.tif").string(), 1, ""));  // asked on the UI thread
    std::thread loader([&] { EXPECT_TRUE(list.AddPageImage(1, (dir / "page.tif").string(), 1, "")); });
    loader.join();
    // Read without the lock, which is fine after the join. Two entries mean one decode per load,
    // and neither ran on the user interface thread.
    EXPECT_EQ(onUiThread, (std::vector<bool>{false, false}));
}

TEST(PageImages, AFailureWhileDecodingLeavesTheRecordUnloaded) {
    lytest::TempDir dir;
    SavePage(dir / "page.tif", 40, 40, 300);
    // Memory running out while a page is decoded, on a worker thread and on the loading thread.
    ly::ScopedService<ly::PageImageDecodeObserverService> observe(
        [](const std::string&) { throw std::bad_alloc(); });
    PageImageList list;
    ASSERT_TRUE(ly::IsUiThread());
    EXPECT_FALSE(list.AddPageImage(0, (dir / "page.tif").string(), 1, ""));
    // An exception leaving the function of a std::thread ends the program, so the failure has to
    // come back from AddPageImage as false.
    std::thread loader([&] { EXPECT_FALSE(list.AddPageImage(1, (dir / "page.tif").string(), 1, "")); });
    loader.join();
    for (int i : {0, 1}) {
        // The record stays in its slot, so the reference to the file is not lost with the failed
        // load.
        ASSERT_NE(list.GetSlot(i), nullptr);
        EXPECT_FALSE(list.GetSlot(i)->IsLoaded());
    }
}

}  // namespace
