// View > Associate Image Files: the score's pages listed with their images, image files loaded
// page by page, a page linked to a score page, the links written back on OK and kept on Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/raster_image.h"
#include "platform/desktop.h"
#include "score/part.h"
#include "score/score.h"
#include "shell/associate_dlg.h"
#include "tests/shell/score_app.h"

namespace associate_images_test {

// The menu command's number; sending it to the frame takes the same path as choosing the menu
// item.
constexpr UINT kAssociateImages = 32814;

TEST(AssociateRows, PagesAndImagesAreNamedByThePartCountAndThePageCount) {
    PageImageEntry record;
    record.partIndex = 1;
    record.pageIndex = 2;
    // Part and page are stored from 0 and shown from 1, so page index 2 reads "page 3". The second
    // argument is the number of parts, and a single part is not named.
    EXPECT_EQ(CAssociateDlg::PageText(record, 1).str(), "page 3");
    EXPECT_EQ(CAssociateDlg::PageText(record, 2).str(), "part 2, page 3");
    // Unlike pageIndex, the image's page number already counts from 1. It is shown only for files
    // with several pages, and a page count of 0 gives an empty text even though a path is set.
    const struct {
        std::string path;
        int page, count;
        const char* expected;
    } table[] = {
        {"/scans/Etude.tif", 2, 3, "Etude.tif, p. 2"},
        {"/scans/one.bmp", 1, 1, "one.bmp"},
        {"/scans/none.tif", 0, 0, ""},
    };
    for (const auto& row : table) {
        record.path = row.path;
        record.pageNumber = row.page;
        record.pageCount = row.count;
        EXPECT_EQ(CAssociateDlg::ImageText(record).str(), row.expected);
    }
}

struct Associate : lytest::FramedApp {
    void SetUp() override {
        // The base set-up goes first, because the dialogs are installed into the application it
        // prepares.
        FramedApp::SetUp();
        app.InstallScoreViewDialogs();
    }
    std::string WriteTiff(const std::string& name, int pages) {
        std::vector<ly::RasterImage*> list;
        for (int p = 0; p < pages; ++p) {
            ly::RasterImage* page = ly::NewBilevelImage(300, 400);
            for (int line = 0; line < 5; ++line)
                ly::FillBilevelRect(page, 40, 60 + 40 * p + 6 * line, 300, 1, 1);
            list.push_back(page);
        }
        const std::string path = (dir / name).string();
        // 0 means success. The check does not leave the function on failure, so the images below
        // are freed in either case.
        EXPECT_EQ(ly::SaveImages(path, list.data(), pages, ly::kFormatTiffGroup4), 0);
        for (ly::RasterImage* page : list) ly::FreeImage(page);
        return path;
    }
    static CAssociateDlg* Dialog(HWND h) {
        // Gives null when the handle has no lasting window object or belongs to another kind of
        // window.
        return dynamic_cast<CAssociateDlg*>(CWnd::FromHandlePermanent(h));
    }
};

// A three-page scan loaded: three entries; its second page linked to the score's first page.
TEST_F(Associate, AnImagePageIsLinkedToTheSelectedScorePageScreenshot) {
    CLyrano4Doc* doc = OpenMadeScore("Song.enf", 1);
    ASSERT_NE(doc, nullptr);
    CLyrano4View* view = FirstView(doc);
    ASSERT_NE(view, nullptr);
    CPart* part = doc->GetScore()->GetPart(0);
    std::vector<PageImageEntry> links;
    // Fills the list with one entry per score page; its length is what the dialog's rows are
    // compared with later.
    doc->GetScore()->RefreshPageBitmaps(links);
    const int pages = static_cast<int>(links.size());
    ASSERT_GE(pages, 1);
    const std::string scan = WriteTiff("Song scan.tif", 3);
    std::vector<std::string> rows, entries, after;
    // No list box returns -5, so a step that never ran cannot pass for a real selection.
    int selectedEntry = -5;
    script.QueueDialog(ly::DialogAnswer(CAssociateDlg::kTemplate)
                           .Run([&](HWND h) {
                               CAssociateDlg* d = Dialog(h);
                               // A failed ASSERT leaves only this step, not the whole test; the
                               // dialog goes on with its next answer.
                               ASSERT_NE(d, nullptr);
                               for (int i = 0; i < d->m_pageList.GetItemCount(); ++i)
                                   rows.push_back(d->m_pageList.GetItemText(i, 0).str());
                               // The first score page is selected from the start, so the steps
                               // below choose an image but no page.
                               EXPECT_EQ(d->m_pageList.GetNextItem(-1, LVNI_SELECTED), 0);
                               EXPECT_EQ(d->IsDlgButtonChecked(CAssociateDlg::kPreviewCheck), BST_CHECKED);
                           })
                           .Press(CAssociateDlg::kLoadImage)
                           .Run([&](HWND h) {
                               CAssociateDlg* d = Dialog(h);
                               for (int i = 0; i < d->m_imageList.GetCount(); ++i) {
                                   CString text;
                                   d->m_imageList.GetText(i, text);
                                   entries.push_back(text.str());
                               }
                               EXPECT_EQ(d->m_imageList.GetCurSel(), 0);
                               EXPECT_TRUE(d->m_preview.HasThumbnail());
                           })
                           .Select(CAssociateDlg::kImageList, 1)
                           .Press(CAssociateDlg::kAssociate)
                           .Run([&](HWND h) {
                               CAssociateDlg* d = Dialog(h);
                               after.push_back(d->m_pageList.GetItemText(0, 1).str());
                               selectedEntry = d->m_imageList.GetCurSel();
                               // Linking moves the image out of the list and into the page's row,
                               // so three entries become two. The selection stays at position 1,
                               // which now holds the scan's third page.
                               EXPECT_EQ(d->m_imageList.GetCount(), 2);
                               EXPECT_TRUE(ly::SaveWindowPicture(
                                   h, (lytest::OutputDir() / "associate_images.png").string()));
                           })
                           .Press(IDOK));
    // Answers the file dialog that the load button opens from within the first one, so it must be
    // queued before the command is sent.
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, scan).Press(IDOK));
    frame->SendMessage(WM_COMMAND, kAssociateImages, 0);
    ly::PumpMessages();

    // The sizes must agree before the loop uses the page number as an index into the rows.
    ASSERT_EQ(static_cast<int>(rows.size()), pages);
    for (int i = 0; i < pages; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i)], "page " + std::to_string(i + 1));
    EXPECT_EQ(entries, (std::vector<std::string>{"Song scan.tif, p. 1", "Song scan.tif, p. 2",
                                                 "Song scan.tif, p. 3"}));
    EXPECT_EQ(after, (std::vector<std::string>{"Song scan.tif, p. 2"}));
    EXPECT_EQ(selectedEntry, 1);
    // Written back: the score's first page shows page 2 (index 1) of the scan.
    std::string path;
    std::int32_t index = -1;
    // The path and the image's page index come back through the pointers, and the result tells
    // whether the page has an image at all.
    ASSERT_TRUE(part->GetPageImage(0, &path, &index));
    EXPECT_EQ(path, scan);
    EXPECT_EQ(index, 1);
    EXPECT_TRUE(doc->IsModified());
}

// Cancel leaves every link as it was; associating the last entry leaves no selection.
TEST_F(Associate, CancelKeepsTheLinks) {
    CLyrano4Doc* doc = OpenMadeScore("Song.enf", 1);
    ASSERT_NE(doc, nullptr);
    CPart* part = doc->GetScore()->GetPart(0);
    const std::string scan = WriteTiff("One.tif", 1);
    // Both start values differ from the expected ones, so the checks also fail if the step never
    // runs.
    int selection = 5;
    bool preview = true;
    // An image is loaded and linked before Cancel, so that there is a link to throw away.
    script.QueueDialog(ly::DialogAnswer(CAssociateDlg::kTemplate)
                           .Press(CAssociateDlg::kLoadImage)
                           .Press(CAssociateDlg::kAssociate)
                           .Run([&](HWND h) {
                               CAssociateDlg* d = Dialog(h);
                               selection = d->m_imageList.GetCurSel();
                               preview = d->m_preview.HasThumbnail();
                           })
                           .Press(IDCANCEL));
    script.QueueDialog(ly::DialogAnswer("FileOpen").SetText(1152, scan).Press(IDOK));
    frame->SendMessage(WM_COMMAND, kAssociateImages, 0);
    ly::PumpMessages();
    // The only image went to the page, so the list is empty: no selection and nothing left to
    // preview.
    EXPECT_EQ(selection, -1);
    EXPECT_FALSE(preview);
    // Null pointers are allowed here when only the yes or no matters.
    EXPECT_FALSE(part->GetPageImage(0, nullptr, nullptr));
    EXPECT_FALSE(doc->IsModified());
}

}  // namespace associate_images_test
