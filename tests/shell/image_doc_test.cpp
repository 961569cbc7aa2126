// The page-image document in its window: opening TIFF and BMP files (32 pages at most, the
// reader's messages), the save rules (format messages, the type's extension, a failed save),
// the one-level undo, the pages, the tool fallback and the page operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/raster_image.h"
#include "platform/files.h"
#include "platform/ghostscript.h"
#include "platform/interaction.h"
#include "platform/services.h"
#include "shell/image_doc.h"
#include "shell/image_view.h"
#include "tests/shell/score_app.h"
#include "tests/support/pdf_text.h"

namespace imagedoc_test {

constexpr UINT kFileSaveAs = 57604;
constexpr UINT kFileSave = 57603;
// Controls of the file-save dialog, filled in by SaveAsAnswer. Ids are per dialog: 1152 is also
// the angle field of dialog 11006.
constexpr int kFileName = 1152;
constexpr int kFileTypes = 1136;

// A W x H bilevel page with a black bar at row Y (set bits black).
ly::RasterImage* BarPage(int w, int h, int y) {
    // The image functions take the height first, while this helper takes the width first, so the
    // arguments swap here.
    ly::RasterImage* page = ly::NewBilevelImage(h, w);
    // The bar covers the middle half of the width and three rows: with w 64 and y 33 it fills
    // columns 16 to 47 of rows 33 to 35, which is 96 black pixels.
    ly::FillBilevelRect(page, w / 4, y, w / 2, 3, 1);
    ly::SetImageXDpi(page, 300);
    ly::SetImageYDpi(page, 300);
    return page;
}

// An 8-bit page, white except for the left half of its middle row. At 40 x 30 that is columns 0 to
// 19 of row 15, the 20 pixels the black and white conversion test counts. The caller owns the
// page.
ly::RasterImage* GreyPage(int w, int h) {
    ly::RasterImage* page = ly::NewEmptyImage();
    ly::AllocImage(page, h, w, ly::kImageGrey);
    for (int r = 0; r < h; ++r) std::memset(ly::GetImageRow(page, r), 255, static_cast<std::size_t>(w));
    std::memset(ly::GetImageRow(page, h / 2), 0, static_cast<std::size_t>(w / 2));
    return page;
}

// Compares size and depth first, then the rows as bytes. Bits past the last pixel of a row are
// left out, because padding may differ between two images that show the same picture.
bool SamePixels(const ly::RasterImage* a, const ly::RasterImage* b) {
    if (ly::GetImageWidth(a) != ly::GetImageWidth(b) || ly::GetImageHeight(a) != ly::GetImageHeight(b) ||
        ly::GetImageBitCount(a) != ly::GetImageBitCount(b))
        return false;
    const int bits = ly::GetImageWidth(a) * ly::GetImageBitCount(a);
    for (int r = 0; r < ly::GetImageHeight(a); ++r) {
        const std::uint8_t* x = ly::GetImageRow(a, r);
        const std::uint8_t* y = ly::GetImageRow(b, r);
        if (std::memcmp(x, y, static_cast<std::size_t>(bits / 8)) != 0) return false;
        if (bits % 8) {
            // Keeps the leftover pixels at the high end of the last byte: a bilevel row 60 wide
            // has 7 full bytes and 4 bits over, so the mask is 0xF0.
            const std::uint8_t mask = static_cast<std::uint8_t>(0xFF << (8 - bits % 8));
            if ((x[bits / 8] & mask) != (y[bits / 8] & mask)) return false;
        }
    }
    return true;
}

// Works on bilevel pages, where the leftmost pixel is the top bit of its byte. The right and
// bottom edges of the area are exclusive, and the area must lie within the page, as nothing is
// clipped.
int BlackPixels(const ly::RasterImage* page, const CRect& area) {
    int count = 0;
    for (int r = area.top; r < area.bottom; ++r)
        for (int c = area.left; c < area.right; ++c)
            if (ly::GetImageRow(page, r)[c / 8] & (0x80 >> (c % 8))) ++count;
    return count;
}

struct ImageDocTest : lytest::FramedApp {
    // PAGES written as a TIFF file (or BMP with CODE 1024) NAME in the test's folder.
    std::string Write(const std::string& name, std::vector<ly::RasterImage*> pages,
                      int code = ly::kFormatTiffGroup4) {
        const std::string path = (dir / name).string();
        EXPECT_EQ(ly::SaveImages(path, pages.data(), static_cast<int>(pages.size()), code), 0);
        // Write takes over the pages: they are freed once saved, so a caller must not touch them
        // afterwards and compares against the document's own pages instead.
        for (ly::RasterImage* p : pages) ly::FreeImage(p);
        return path;
    }
    // Gives null when the file is refused, and also when what opens is not an image document.
    // Messages are pumped so that posted work is done before a test looks at the result.
    CImageDoc* Open(const std::string& path) {
        auto* doc = dynamic_cast<CImageDoc*>(app.OpenDocumentFile(path.c_str()));
        ly::PumpMessages();
        return doc;
    }
    // Null when the document has no view. Command uses the result unchecked, so it needs a
    // document that is still open in its window.
    static CImageView* ViewOf(CImageDoc* doc) {
        POSITION pos = doc->GetFirstViewPosition();
        return pos ? dynamic_cast<CImageView*>(doc->GetNextView(pos)) : nullptr;
    }
    // SendMessage returns after the command has run, dialogs included, so each scripted answer has
    // to be queued before this call.
    void Command(CImageDoc* doc, UINT id) {
        ViewOf(doc)->SendMessage(WM_COMMAND, id, 0);
        ly::PumpMessages();
    }
    // The texts of all message boxes the script has recorded so far, oldest first. The list keeps
    // growing, so tests that loop compare its size with an earlier count.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const ly::Interaction& i : script.Records("MessageBox")) out.push_back(i.text);
        return out;
    }
    // File types count from 1 and list entries from 0, so type 4 selects entry 3.
    void SaveAsAnswer(const std::string& path, int type) {
        script.QueueDialog(
            ly::DialogAnswer("FileSave").Select(kFileTypes, type - 1).SetText(kFileName, path).Press(IDOK));
    }
};

TEST_F(ImageDocTest, AFortyPageTiffOpensWithItsFirst32Pages) {
    std::vector<ly::RasterImage*> pages;
    // Every page gets its bar on a different row, i + 2, so that a page can be told by its bar.
    // The last one, 41 to 43, still fits into 48 rows.
    for (int i = 0; i < 40; ++i) pages.push_back(BarPage(64, 48, i % 40 + 2));
    CImageDoc* doc = Open(Write("forty.tif", pages));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPageCount(), 32);
    EXPECT_EQ(doc->GetCurrentPageIndex(), 0);
    EXPECT_EQ(doc->GetFormatCode(), ly::kFormatTiffGroup4);
    // Page 31 has its bar at rows 33 to 35. Finding all 96 pixels there shows that the pages were
    // kept in file order and not just counted.
    EXPECT_EQ(BlackPixels(doc->GetPage(31), CRect(0, 33, 64, 36)), 96);
    EXPECT_EQ(doc->GetPage(32), nullptr);
}

TEST_F(ImageDocTest, FilesThatAreNoPageImagesSayWhyAndLeaveNoWindow) {
    const std::string bad = (dir / "text.tif").string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is opened.
    std::ofstream(bad) << "not an image at all";
    // A BMP header with RLE compression (biCompression 1).
    std::vector<std::uint8_t> rle(70, 0);
    rle[0] = 'B';
    rle[1] = 'M';
    rle[2] = 70;
    rle[10] = 62;
    rle[14] = 40;
    rle[18] = 4;
    rle[22] = 4;
    rle[26] = 1;
    rle[28] = 8;
    // Header fields are little-endian, so setting the low byte is enough for these small values.
    // The file header takes 14 bytes and biCompression stands 16 bytes into the next header, hence
    // offset 30.
    rle[30] = 1;
    const std::string compressed = (dir / "rle.bmp").string();
    std::ofstream(compressed, std::ios::binary).write(reinterpret_cast<const char*>(rle.data()), 70);
    EXPECT_EQ(Open(bad), nullptr);
    EXPECT_EQ(Open(compressed), nullptr);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{
                  "Cannot open image. Note, that only black & white or greyscale images can be opened.",
                  "Cannot open image. Lyrano does not support compressed bitmap files."}));
    int documents = 0;
    for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* tmpl = app.GetNextDocTemplate(t);
        // GetNextDoc moves the position on in the body while the loop head does the counting.
        for (POSITION d = tmpl->GetFirstDocPosition(); d; ++documents) tmpl->GetNextDoc(d);
    }
    EXPECT_EQ(documents, 0);
}

TEST_F(ImageDocTest, SaveFormatsFollowThePages) {
    struct Case {
        const char* name;
        int pages;
        bool grey;
        int type;  // Save As file type, from 1
        // Null when the save goes through without a message; otherwise the refusal expected from
        // the first answer.
        const char* message;
        const char* written;
    };
    const Case cases[] = {
        {"grey page as Group 4", 1, true, 3,
         "Cannot save grey image as a TIFF CCITT G4 file. Please select other file format.", "out.TIF"},
        {"two pages as bitmap", 2, false, 4,
         "Cannot save multi-page image as a bitmap file. Please select other file format.", "two.TIF"},
        {"the bitmap type names a BMP file", 1, false, 4, nullptr, "page.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ly::RasterImage*> pages;
        for (int i = 0; i < c.pages; ++i) pages.push_back(c.grey ? GreyPage(40, 30) : BarPage(40, 30, 5));
        // PackBits is used for the source file because a grey page cannot be stored as Group 4,
        // the very rule the first case checks.
        CImageDoc* doc = Open(Write(std::string(c.name) + ".tif", pages, ly::kFormatTiffPackBits));
        ASSERT_NE(doc, nullptr);
        // The name is typed with ".tif" in each case, so the extension found on disk must come
        // from the chosen type: page.tif typed with the bitmap type has to end as page.BMP.
        const std::string chosen = (dir / c.written).replace_extension(".tif").string();
        SaveAsAnswer(chosen, c.type);
        // The format message leads back into the dialog, which then takes PackBits.
        if (c.message) SaveAsAnswer(chosen, 2);
        // Earlier cases have left their messages in the record, so the new ones are counted from
        // here.
        const std::size_t before = script.Records("MessageBox").size();
        Command(doc, kFileSaveAs);
        const std::vector<std::string> messages = Messages();
        if (c.message) {
            ASSERT_EQ(messages.size(), before + 1);
            EXPECT_EQ(messages.back(), c.message);
        } else {
            EXPECT_EQ(messages.size(), before);
        }
        EXPECT_TRUE(std::filesystem::exists(dir / c.written)) << c.written;
        EXPECT_EQ(std::filesystem::path(doc->GetPathName().str()).filename(), c.written);
        EXPECT_FALSE(doc->IsModified());
        doc->OnCloseDocument();
    }
}

TEST_F(ImageDocTest, AFailedSaveKeepsTheOldFileAndTheChanges) {
    CImageDoc* doc = Open(Write("page.tif", {BarPage(40, 30, 5)}));
    ASSERT_NE(doc, nullptr);
    const auto before = std::filesystem::file_size(doc->GetPathName().str());
    // Gives the document an unsaved change, which the failed save must not mark as saved.
    Command(doc, 32771);  // Invert
    ASSERT_TRUE(doc->IsModified());
    {
        // The new file cannot take the old one's place.
        ly::ScopedService<ly::AtomicWriteFailureService> refuse(
            [](ly::AtomicWriteStage stage) { return stage == ly::AtomicWriteStage::Rename; });
        // The rename stage alone is refused, and the refusal ends with this block. The old file
        // must therefore stay in place, which the size check below relies on.
        Command(doc, kFileSave);
    }
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), "Warning: File save failed\n");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(std::filesystem::file_size(doc->GetPathName().str()), before);
}

TEST_F(ImageDocTest, UndoIsOneLevelAndAPageChangeClearsIt) {
    CImageDoc* doc = Open(Write("two.tif", {BarPage(40, 30, 5), BarPage(40, 30, 20)}));
    ASSERT_NE(doc, nullptr);
    ly::RasterImage* original = ly::NewEmptyImage();
    // Copies are taken because the document may replace or free its page images as commands run;
    // the test owns them and frees them at the end.
    ly::CopyImage(original, doc->GetCurrentPage());
    Command(doc, 32771);
    ly::RasterImage* inverted = ly::NewEmptyImage();
    ly::CopyImage(inverted, doc->GetCurrentPage());
    Command(doc, 32771);
    // Two inversions give back the original, but the one undo level holds the inverted page from
    // between them, so Undo leads there and not to the start.
    Command(doc, 57643);
    EXPECT_TRUE(SamePixels(doc->GetCurrentPage(), inverted));
    EXPECT_EQ(doc->GetUndoImage(), nullptr);  // a second Undo has nothing
    Command(doc, 57644);
    EXPECT_TRUE(SamePixels(doc->GetCurrentPage(), original));
    // Undo once more, so that a redo image exists and the page change below has something to
    // clear.
    Command(doc, 57643);
    ASSERT_NE(doc->GetRedoImage(), nullptr);
    Command(doc, 32808);  // Next Page
    EXPECT_EQ(doc->GetCurrentPageIndex(), 1);
    EXPECT_EQ(doc->GetUndoImage(), nullptr);
    EXPECT_EQ(doc->GetRedoImage(), nullptr);
    ly::FreeImage(original);
    ly::FreeImage(inverted);
}

TEST_F(ImageDocTest, DeletingTheLastOfFivePagesMakesTheFirstCurrent) {
    std::vector<ly::RasterImage*> pages;
    // The bars start at rows 2, 7, 12, 17 and 22, which identifies the pages that are left after
    // the deletion.
    for (int i = 0; i < 5; ++i) pages.push_back(BarPage(40, 30, 2 + 5 * i));
    CImageDoc* doc = Open(Write("five.tif", pages));
    ASSERT_NE(doc, nullptr);
    // Four steps forward from page 0 reach index 4, the last page.
    for (int i = 0; i < 4; ++i) Command(doc, 32808);
    Command(doc, 32771);
    ASSERT_NE(doc->GetUndoImage(), nullptr);
    Command(doc, 365);
    EXPECT_EQ(doc->GetPageCount(), 4);
    EXPECT_EQ(doc->GetCurrentPageIndex(), 0);
    EXPECT_EQ(doc->GetUndoImage(), nullptr);  // the snapshot was of the deleted page
    EXPECT_TRUE(doc->IsModified());
    // The fourth page still has its bar at rows 17 to 19, 20 columns wide, so the 60 pixels show
    // that the right page was removed.
    EXPECT_EQ(BlackPixels(doc->GetPage(3), CRect(0, 17, 40, 20)), 60);
}

TEST_F(ImageDocTest, PenAndWidthChoicesLeaveTheModalTools) {
    CImageDoc* doc = Open(Write("p.tif", {BarPage(40, 30, 5)}));
    ASSERT_NE(doc, nullptr);
    struct Case {
        UINT tool;
        UINT command;
        int after;
    };
    // Each row picks a tool, sends a second command and names the tool expected then. After 375,
    // commands 32802 and 955 fall back to the brush, while a cancelled 141 leaves the zoom tool
    // on.
    const Case cases[] = {{375, 32802, CImageDoc::kBrush},   {374, 32798, CImageDoc::kSelection},
                          {375, 955, CImageDoc::kBrush},     {372, 33173, CImageDoc::kLine},
                          {374, 142, CImageDoc::kSelection}, {375, 141, CImageDoc::kZoom}};
    for (const Case& c : cases) {
        Command(doc, c.tool);
        // Command 141 opens dialog 11006 and needs an answer waiting. It is queued in every round
        // so that the loop need not tell the cases apart.
        script.QueueDialog(ly::DialogAnswer(11006).Press(IDCANCEL));
        Command(doc, c.command);
        EXPECT_EQ(doc->GetTool(), c.after) << c.command;
    }
    // Read after the whole loop, so the chosen width must also outlast the later tool changes and
    // the cancelled dialog.
    EXPECT_EQ(doc->GetLineWidth(), 7);
}

TEST_F(ImageDocTest, RotationsTurnAsAsked) {
    CImageDoc* doc = Open(Write("r.tif", {BarPage(60, 40, 5)}));
    ASSERT_NE(doc, nullptr);
    ly::RasterImage* start = ly::NewEmptyImage();
    ly::CopyImage(start, doc->GetCurrentPage());
    Command(doc, 142);
    Command(doc, 142);
    ly::RasterImage* left = ly::NewEmptyImage();
    ly::CopyImage(left, doc->GetCurrentPage());
    // The copy holds the page after two quarters left, a half turn. Undo goes back to one quarter
    // left, and three quarters right from there make the same half turn, so the page must equal
    // the copy and be 60 wide again.
    Command(doc, 57643);
    Command(doc, 143);  // from one quarter left, two quarters right
    Command(doc, 143);
    Command(doc, 143);
    EXPECT_EQ(ly::GetImageWidth(doc->GetCurrentPage()), 60);
    EXPECT_TRUE(SamePixels(doc->GetCurrentPage(), left));
    EXPECT_FALSE(SamePixels(left, start));
    ly::FreeImage(start);
    ly::FreeImage(left);

    // Rotate Any takes whole degrees: 0.5 is nothing, 44.9 is 44.
    const ly::RasterImage* before = doc->GetCurrentPage();
    script.QueueDialog(ly::DialogAnswer(11006).SetText(1152, "0.5").Press(IDOK));
    Command(doc, 141);
    // The same pointer means that no new page image was put in for an angle that comes down to
    // zero.
    EXPECT_EQ(doc->GetCurrentPage(), before);
    int w = 0, h = 0;
    script.QueueDialog(ly::DialogAnswer(11006).SetText(1152, "44.9").Press(IDOK));
    Command(doc, 141);
    ly::GetImageSize(doc->GetCurrentPage(), &w, &h);
    const double a = 44 * 3.14159265358979 / 180;
    // A turned page grows to the box around it: 60 x 40 at 44 degrees needs about 70.9 by 70.5
    // pixels, with some room left for rounding.
    EXPECT_NEAR(w, 60 * std::cos(a) + 40 * std::sin(a), 2.5);
    EXPECT_NEAR(h, 60 * std::sin(a) + 40 * std::cos(a), 2.5);
}

TEST_F(ImageDocTest, QuarterTurnsOfAnyAngleGoOneWayForBothKinds) {
    CImageDoc* doc = Open(Write("g.tif", {GreyPage(40, 30)}, ly::kFormatTiffPackBits));
    ASSERT_NE(doc, nullptr);
    // The two quarter-turn angles come back with their sign reversed, and both name the same turn,
    // as 90 and -270 differ by a full circle. An angle such as 45 comes back unchanged.
    EXPECT_EQ(doc->RotateAnyAngle(90), -90);
    EXPECT_EQ(doc->RotateAnyAngle(-270), 270);
    EXPECT_EQ(doc->RotateAnyAngle(45), 45);
}

TEST_F(ImageDocTest, ADeskewLineTurnsThePageLevel) {
    // A bar rising by 1 row in 20 columns.
    ly::RasterImage* page = ly::NewBilevelImage(200, 400);
    // Drawn column by column, two rows thick. The integer division lifts the bar one row every 20
    // columns, from row 120 at x 50 to row 106 at x 349.
    for (int x = 50; x < 350; ++x) ly::FillBilevelRect(page, x, 120 - (x - 50) / 20, 1, 2, 1);
    CImageDoc* doc = Open(Write("skew.tif", {page}));
    ASSERT_NE(doc, nullptr);
    const ly::RasterImage* before = doc->GetCurrentPage();
    EXPECT_FALSE(doc->DeskewByLine(10, 50, 300, 50));  // level: nothing to do
    EXPECT_EQ(doc->GetCurrentPage(), before);
    // The line falls 15 rows over 300 columns, the same 1 in 20 as the bar. Its direction must not
    // matter, so it is given from the right end.
    ASSERT_TRUE(doc->DeskewByLine(300, 106, 0, 121));  // drawn right to left
    const ly::RasterImage* turned = doc->GetCurrentPage();
    EXPECT_EQ(ly::GetImageWidth(turned), 400);
    // Every column of the bar lies in the same two or three rows.
    int top = 1000, bottom = -1;
    for (int r = 0; r < 200; ++r)
        if (BlackPixels(turned, CRect(100, r, 300, r + 1)) > 100) {
            // A row counts when more than half of the 200 columns looked at are black. On the
            // skewed page a row has at most 40 there, so rows pass once the bar is level.
            top = std::min(top, r);
            bottom = std::max(bottom, r);
        }
    EXPECT_LE(bottom - top, 3) << top << " " << bottom;
}

}  // namespace imagedoc_test

namespace imagedoc_test {

// Inputs of the page-image readers' fuzz corpora (every sixth, in name order; the replay of the
// image_document fuzz target opens them all as documents), opened as File > Open opens a file:
// each opens with pages or ends in one of the reader's two messages, leaving no window behind.
TEST_F(ImageDocTest, EveryImageFuzzInputOpensOrSaysWhy) {
    const std::vector<std::string> reasons = {
        "Cannot open image. Lyrano does not support compressed bitmap files.",
        "Cannot open image. Note, that only black & white or greyscale images can be opened."};
    int opened = 0;
    int refused = 0;
    for (const char* corpus : {"bmp_file", "tiff_file"}) {
        std::vector<std::filesystem::path> inputs;
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(LYRANO_SOURCE_DIR) / "fuzz/corpus" / corpus))
            inputs.push_back(entry.path());
        // Directory order is unspecified; sorting makes every run pick the same sixth of the
        // inputs.
        std::sort(inputs.begin(), inputs.end());
        for (std::size_t i = 0; i < inputs.size(); i += 6) {
            const std::filesystem::path& input = inputs[i];
            // Each input as an image file of the type its reader takes.
            const std::string path =
                (dir / (std::string(corpus) == "bmp_file" ? "input.bmp" : "input.tif")).string();
            // The same two names are reused for all inputs, so the previous copy has to be
            // overwritten; an opened document is closed before the next round.
            std::filesystem::copy_file(input, path, std::filesystem::copy_options::overwrite_existing);
            const std::size_t before = script.Records("MessageBox").size();
            CImageDoc* doc = Open(path);
            const std::vector<std::string> messages = Messages();
            if (doc) {
                ++opened;
                EXPECT_GE(doc->GetPageCount(), 1) << input;
                EXPECT_EQ(messages.size(), before) << input;
                doc->OnCloseDocument();
            } else {
                ++refused;
                // Exactly one message per refused file. This is an ASSERT because the next check
                // reads the last message.
                ASSERT_EQ(messages.size(), before + 1) << input;
                EXPECT_TRUE(messages.back() == reasons[0] || messages.back() == reasons[1])
                    << input << ": " << messages.back();
            }
        }
    }
    // Guards the sample itself: it must hold several inputs of both kinds, or the loop would prove
    // little.
    EXPECT_GT(opened, 3);
    EXPECT_GT(refused, 3);
}

}  // namespace imagedoc_test

namespace imagedoc_test {

// A PDF file opens as the TIFF file it is converted to; no window is left for the PDF file.
TEST_F(ImageDocTest, APdfFileOpensAsItsTiffFile) {
    if (!ly::LoadGhostscript()) GTEST_SKIP() << "Ghostscript (libgs10) is not installed";
    const std::string pdf = (dir / "SCORE.PDF").string();
    // The PDF's objects are numbered from 1 in list order, so "2 0 R" is the page tree and 3 and 4
    // are its two pages.
    ASSERT_TRUE(
        ly::AtomicWriteFile(pdf, lytest::PdfFile({"<< /Type /Catalog /Pages 2 0 R >>",
                                                  "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 40] >>",
                                                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 40] >>"})));
    // Opening returns null although a document appears, so the converted file is looked up among
    // the open documents instead.
    EXPECT_EQ(app.OpenDocumentFile(pdf.c_str()), nullptr);
    ly::PumpMessages();
    std::vector<CDocument*> documents;
    for (POSITION t = app.GetFirstDocTemplatePosition(); t;) {
        CDocTemplate* tmpl = app.GetNextDocTemplate(t);
        for (POSITION d = tmpl->GetFirstDocPosition(); d;) documents.push_back(tmpl->GetNextDoc(d));
    }
    ASSERT_EQ(documents.size(), 1u);
    auto* doc = dynamic_cast<CImageDoc*>(documents[0]);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(std::filesystem::path(doc->GetPathName().str()).filename(), "SCORE.tif");
    EXPECT_EQ(doc->GetPageCount(), 2);
}

// Convert To B/W: a preview shows the page black and white, Cancel puts the grey page back and
// leaves it unchanged; OK makes it black and white as one undo step.
TEST_F(ImageDocTest, ConvertToBlackAndWhitePreviewsAndCancels) {
    CImageDoc* doc = Open(Write("grey.tif", {GreyPage(40, 30)}, ly::kFormatTiffPackBits));
    ASSERT_NE(doc, nullptr);
    const ly::RasterImage* grey = doc->GetCurrentPage();
    int previewBits = 0;
    script.QueueDialog(ly::DialogAnswer(300).Run([&](HWND) { previewBits = 0; }).Press(2012));
    // Pressing 2012 shows the preview and brings the dialog up again, so a second answer is
    // needed. It reads the page's depth while the preview is in place and then cancels.
    script.QueueDialog(ly::DialogAnswer(300)
                           .Run([&](HWND) { previewBits = ly::GetImageBitCount(doc->GetCurrentPage()); })
                           .Press(IDCANCEL));
    Command(doc, 34107);
    EXPECT_EQ(previewBits, 1);
    // Cancel must put back the very same image, not a copy, and leave the document unmodified.
    EXPECT_EQ(doc->GetCurrentPage(), grey);
    EXPECT_FALSE(doc->IsModified());
    script.QueueDialog(ly::DialogAnswer(300).Press(IDOK));
    Command(doc, 34107);
    EXPECT_EQ(ly::GetImageBitCount(doc->GetCurrentPage()), 1);
    // The black half row of the grey page, columns 0 to 19 of row 15, must come through the
    // conversion as 20 set pixels.
    EXPECT_EQ(BlackPixels(doc->GetCurrentPage(), CRect(0, 15, 40, 16)), 20);
    EXPECT_TRUE(doc->IsModified());
    Command(doc, 57643);
    EXPECT_EQ(ly::GetImageBitCount(doc->GetCurrentPage()), 8);
}

}  // namespace imagedoc_test

namespace imagedoc_test {

// The Bitmap type turns other.tif into other.BMP; when that file exists the user is asked first,
// and No keeps it.
TEST_F(ImageDocTest, TheRenamedFileIsNotReplacedWithoutAsking) {
    CImageDoc* doc = Open(Write("page.tif", {BarPage(40, 30, 5)}));
    ASSERT_NE(doc, nullptr);
    const std::filesystem::path bmp = dir / "other.BMP";
    std::ofstream(bmp) << "keep";
    // The typed name other.tif does not exist yet; the file in danger appears after the bitmap
    // type has changed the extension.
    SaveAsAnswer((dir / "other.tif").string(), 4);
    script.QueueMessageBox(IDNO);
    Command(doc, kFileSaveAs);
    const std::vector<std::string> messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "other.BMP already exists.\nDo you want to replace it?");
    // Still the four bytes of "keep", and the document goes on under its old name.
    EXPECT_EQ(std::filesystem::file_size(bmp), 4u);
    EXPECT_EQ(std::filesystem::path(doc->GetPathName().str()).filename(), "page.tif");
}

}  // namespace imagedoc_test
