// Printing a view: the print dialog, the print loop to the PDF printer, direct printing,
// cancelling, print preview and the list of printers.
#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_private.h"
#include "platform/print.h"
#include "platform/services.h"
#include "tests/platform/framework_fixture.h"
#include "tests/support/test_support.h"

namespace lytest {

// A view of two pages: a black block in the first page's upper left quarter and in the second
// page's lower right quarter.
class PrintView : public TestView {
    // Gives the class the run-time information that MakeTemplate passes on through RUNTIME_CLASS,
    // so that the template can create the view by itself. This needs a constructor without
    // arguments.
    DECLARE_DYNCREATE(PrintView)
public:
    PrintView() {
        Map(ID_FILE_PRINT, [this] { OnFilePrint(); });
        // Both print commands share one handler; DirectPrintingAsksNoDialog checks that this one
        // still skips the dialog.
        Map(ID_FILE_PRINT_DIRECT, [this] { OnFilePrint(); });
        Map(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    }
    // Handed to the print job in OnPreparePrinting, so a test that wants another page count must
    // set it before sending the command.
    UINT maxPage = 2;
    // The callbacks in the order they came. Tests compare the whole list, so a missing, repeated
    // or misplaced call fails them.
    std::vector<std::string> calls;

    // The entry is logged before DoPreparePrinting runs, so "prepare" appears even when the dialog
    // is cancelled and the job goes no further.
    BOOL OnPreparePrinting(CPrintInfo* info) override {
        calls.push_back("prepare");
        info->SetMaxPage(maxPage);
        return DoPreparePrinting(info);
    }
    void OnBeginPrinting(CDC*, CPrintInfo* info) override {
        calls.push_back(info->m_bPreview ? "begin preview" : "begin");
    }
    // The block fills the middle half of its quarter in both directions. For a drawing area of 800
    // by 1200 from 0,0, w is 400 and h is 600: page 1 gets 100 to 300 across and 150 to 450 down,
    // page 2 gets 500 to 700 and 750 to 1050. The centres lie at 0.25 and 0.75 of the area, the
    // points the tests sample, which leaves room for margins and rounding.
    void OnPrint(CDC* dc, CPrintInfo* info) override {
        calls.push_back("print " + std::to_string(info->m_nCurPage));
        const CRect r = info->m_rectDraw;
        const int w = r.Width() / 2;
        const int h = r.Height() / 2;
        CRect block =
            info->m_nCurPage == 1
                ? CRect(r.left + w / 4, r.top + h / 4, r.left + w * 3 / 4, r.top + h * 3 / 4)
                : CRect(r.left + w + w / 4, r.top + h + h / 4, r.left + w + w * 3 / 4, r.top + h + h * 3 / 4);
        dc->FillSolidRect(&block, RGB(0, 0, 0));
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { calls.push_back("end"); }
};

IMPLEMENT_DYNCREATE(PrintView, TestView)

}  // namespace lytest

namespace {

using lytest::PrintView;
using lytest::TestChild;

// Opens one document with a PrintView before a test starts and gives the test a temporary folder
// for its PDF files and page images.
struct Printing : lytest::Framework {
    lytest::TempDir tmp;
    PrintView* view = nullptr;
    lytest::TestTemplate* MakeTemplate() override {
        return new lytest::TestTemplate(RUNTIME_CLASS(TestChild), RUNTIME_CLASS(PrintView));
    }
    void SetUp() override {
        // The base class goes first, because the lines after it work with its app and tmpl.
        Framework::SetUp();
        // Never a real print queue of the machine running the tests.
        app.m_strPrinterName = ly::PdfPrinterName();
        // No file name means a new, empty document. A failed ASSERT in SetUp keeps the test body
        // from running, so tests may use view without checking it.
        CDocument* doc = tmpl->OpenDocumentFile(nullptr);
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        view = dynamic_cast<PrintView*>(doc->GetNextView(pos));
        ASSERT_NE(view, nullptr);
    }
    // SendMessage returns after the handler has run, so a test can look at the calls and the PDF
    // file straight afterwards.
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    // The pages of a PDF file as images at 30 dots per inch.
    std::vector<QImage> Pages(const std::string& pdf) {
        // An empty result means that pdftoppm failed, for example because the PDF does not exist.
        // The images are read back as "page-1.png", "page-2.png" and so on until one is missing.
        // The tool pads numbers to the width of the page count, so these names fit documents of up
        // to nine pages.
        std::vector<QImage> out;
        const std::string prefix = (tmp / "page").string();
        if (lytest::RunProgram({"pdftoppm", "-r", "30", "-png", pdf, prefix}) != 0) return out;
        for (int page = 1;; ++page) {
            QImage img(QString::fromStdString(prefix + "-" + std::to_string(page) + ".png"));
            if (img.isNull()) break;
            out.push_back(img);
        }
        return out;
    }
};

// Takes the point as fractions of width and height, so it works at any resolution. The fractions
// must stay below 1, as 1.0 would lie one pixel outside the image.
bool Dark(const QImage& img, double fx, double fy) {
    return qGray(img.pixel(static_cast<int>(img.width() * fx), static_cast<int>(img.height() * fy))) < 100;
}

TEST_F(Printing, ThePrintLoopWritesEveryPageToThePdfPrinter) {
    const std::string pdf = (tmp / "out.pdf").string();
    // Answers are queued before the command, because the dialogs take them while Command is still
    // running. A job asks for the printer first and for the output file second.
    script.Queue("PrintDialog", IDOK, "PDF995");
    script.Queue("PdfOutputFile", IDOK, pdf);
    Command(ID_FILE_PRINT);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "print 1", "print 2", "end"}));
    // The record holds what the dialog opened with, here the printer name set in SetUp, not the
    // queued answer.
    auto dialogs = script.Records("PrintDialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, "PDF995");
    auto asked = script.Records("PdfOutputFile");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Test1");  // the document's title names the job
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::vector<QImage> pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    // Testing the opposite corner as well rules out a page that is dark all over, and the swapped
    // result on the second page shows that the pages are in order.
    EXPECT_TRUE(Dark(pages[0], 0.25, 0.25));
    EXPECT_FALSE(Dark(pages[0], 0.75, 0.75));
    EXPECT_FALSE(Dark(pages[1], 0.25, 0.25));
    EXPECT_TRUE(Dark(pages[1], 0.75, 0.75));
    pages[0].save(QString::fromStdString((lytest::OutputDir() / "print_page1.png").string()));
    EXPECT_TRUE(script.Records("MessageBox").empty());
}

TEST_F(Printing, APageRangePrintsOnlyThosePages) {
    const std::string pdf = (tmp / "range.pdf").string();
    // The part after the bar is the page range, from 2 to 2. Begin and end still come once, and
    // the single page in the file carries the second page's block.
    script.Queue("PrintDialog", IDOK, "PDF995|2-2");
    script.Queue("PdfOutputFile", IDOK, pdf);
    Command(ID_FILE_PRINT);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "print 2", "end"}));
    std::vector<QImage> pages = Pages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Dark(pages[0], 0.75, 0.75));
}

TEST_F(Printing, AnUnknownPageCountPrintsTheFirstPage) {
    // 0xFFFF is the value that stands for an unknown last page. Taken as a count, it would make
    // the loop run through 65535 pages; the expected log stops after the first. The dialog's
    // answer names no printer here, so the job goes to the one set in SetUp.
    view->maxPage = 0xFFFF;
    const std::string pdf = (tmp / "one.pdf").string();
    script.Queue("PrintDialog", IDOK);
    script.Queue("PdfOutputFile", IDOK, pdf);
    Command(ID_FILE_PRINT);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "print 1", "end"}));
    EXPECT_EQ(Pages(pdf).size(), 1u);
}

TEST_F(Printing, PrintSetupChoosesThePrinterOfLaterJobs) {
    // The cancelled answer carries the same printer name as the accepted one, so an unchanged name
    // proves that cancelling discards the choice.
    script.Queue("PrintDialog", IDCANCEL, "Elsewhere");
    script.Queue("PrintDialog", IDOK, "Elsewhere");
    app.OnFilePrintSetup();
    EXPECT_EQ(app.m_strPrinterName, "PDF995");  // cancelled: unchanged
    app.OnFilePrintSetup();
    EXPECT_EQ(app.m_strPrinterName, "Elsewhere");
    auto dialogs = script.Records("PrintDialog");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].type, 1);         // the setup form, without pages
    EXPECT_EQ(dialogs[1].text, "PDF995");  // it opens on the printer in use
    app.m_strPrinterName = ly::PdfPrinterName();
}

TEST_F(Printing, DirectPrintingAsksNoDialog) {
    const std::string pdf = (tmp / "direct.pdf").string();
    // No answer is queued for the print dialog, only for the file name, which the PDF printer
    // still asks for.
    script.Queue("PdfOutputFile", IDOK, pdf);
    Command(ID_FILE_PRINT_DIRECT);
    EXPECT_TRUE(script.Records("PrintDialog").empty());
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "print 1", "print 2", "end"}));
    EXPECT_EQ(Pages(pdf).size(), 2u);
}

TEST_F(Printing, CancellingTheDialogOrTheFilePrintsNothing) {
    // Cancelling here ends the job inside the preparation, so OnBeginPrinting is not reached and
    // OnEndPrinting has nothing to close.
    script.Queue("PrintDialog", IDCANCEL);
    Command(ID_FILE_PRINT);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare"}));

    view->calls.clear();
    script.Queue("PrintDialog", IDOK, "PDF995");
    // The file name is asked for after OnBeginPrinting. Cancelling at that point must still lead
    // to OnEndPrinting, so that whatever a view set up at the beginning is released, and no page
    // is drawn.
    script.Queue("PdfOutputFile", IDCANCEL);
    Command(ID_FILE_PRINT);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "end"}));
    EXPECT_TRUE(script.Records("MessageBox").empty());  // the user's choice, not a failure
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));

    // A printer that cannot start the job is reported.
    view->calls.clear();
    script.Queue("PrintDialog", IDOK, "PDF995");
    // The parent folder does not exist, so the file cannot be created. The callbacks are the same
    // as after a cancelled file name; the message box is what tells the two cases apart.
    script.Queue("PdfOutputFile", IDOK, (tmp / "no-such-folder" / "x.pdf").string());
    script.QueueMessageBox(IDOK);
    Command(ID_FILE_PRINT);
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin", "end"}));
    auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to start print job.");
}

TEST_F(Printing, PreviewShowsThePagesAndEndsWithClose) {
    Command(ID_FILE_PRINT_PREVIEW);
    // Opening the preview prepares and begins the job but draws no page yet; pages are drawn when
    // they are rendered or painted.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin preview"}));
    // The preview takes over the first pane of the main frame, while the window that holds the
    // documents is hidden and not destroyed.
    auto* preview = dynamic_cast<CPreviewView*>(
        CWnd::FromHandlePermanent(::GetDlgItem(main->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->IsWindowVisible());
    EXPECT_FALSE(::IsWindowVisible(main->m_hWndMDIClient));
    EXPECT_EQ(preview->CurrentPage(), 1u);

    // Pages drawn as they print: the blocks at their places on the paper.
    CDC page;
    // The 200 is the width in pixels, and the height follows from the paper: A4 gives about 283
    // and Letter about 259, so both pass the check for more than 250.
    ASSERT_TRUE(preview->RenderPage(1, 200, page));
    QImage img = page.Impl().Pixels()->copy();
    EXPECT_EQ(img.width(), 200);
    EXPECT_GT(img.height(), 250);  // portrait paper
    EXPECT_TRUE(Dark(img, 0.25, 0.25));
    EXPECT_FALSE(Dark(img, 0.75, 0.75));
    CDC none;
    // The document ends at page 2, so page 3 is refused.
    EXPECT_FALSE(preview->RenderPage(3, 200, none));

    // Forces the pending painting, so that the grabbed image shows the page.
    main->UpdateWindow();
    QImage shown = lytest::Grab(preview->m_hWnd);
    shown.save(QString::fromStdString((lytest::OutputDir() / "print_preview.png").string()));
    int dark = 0;
    // Counts nearly black pixels in the middle half of the rows only, so dark text near the top or
    // bottom edge cannot make up the number.
    for (int y = shown.height() / 4; y < shown.height() * 3 / 4; ++y)
        for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 40;
    EXPECT_GT(dark, 100);

    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);
    EXPECT_EQ(preview->CurrentPage(), 2u);
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT, 0);  // no third page
    EXPECT_EQ(preview->CurrentPage(), 2u);
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV, 0);
    EXPECT_EQ(preview->CurrentPage(), 1u);
    // Switches from one page to two side by side.
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE, 0);
    EXPECT_EQ(preview->PagesShown(), 2);
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN, 0);
    EXPECT_EQ(preview->Zoom(), 2);

    // Esc closes it; the view comes back.
    HWND previewHwnd = preview->m_hWnd;
    lytest::Key(previewHwnd, QEvent::KeyPress, Qt::Key_Escape);
    // Lets messages still waiting after the key press be handled before the result is checked.
    ly::PumpMessages();
    EXPECT_FALSE(::IsWindow(previewHwnd));
    EXPECT_EQ(view->calls.back(), "end");
    EXPECT_TRUE(::IsWindowVisible(main->m_hWndMDIClient));
    EXPECT_EQ(main->GetActiveFrame()->GetActiveView(), view);
}

TEST_F(Printing, PrintFromThePreviewPrintsTheView) {
    Command(ID_FILE_PRINT_PREVIEW);
    auto* preview = dynamic_cast<CPreviewView*>(
        CWnd::FromHandlePermanent(::GetDlgItem(main->m_hWnd, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(preview, nullptr);
    const std::string pdf = (tmp / "from-preview.pdf").string();
    script.Queue("PrintDialog", IDOK, "PDF995");
    script.Queue("PdfOutputFile", IDOK, pdf);
    preview->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT, 0);
    ly::PumpMessages();
    // The preview's job is ended before the print job starts with a "prepare" of its own, so a
    // view does not see two jobs overlap.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"prepare", "begin preview", "end", "prepare", "begin",
                                                     "print 1", "print 2", "end"}));
    EXPECT_TRUE(std::filesystem::exists(pdf));
}

TEST(Printers, ThePdfPrinterIsAlwaysListed) {
    DWORD needed = 0;
    // Starts at a value other than zero, so the check below proves that the failed call wrote the
    // count.
    DWORD returned = 7;
    EXPECT_FALSE(::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
    EXPECT_EQ(returned, 0u);
    // The size must exceed one bare record, because the names are stored in the same buffer.
    ASSERT_GT(needed, sizeof(PRINTER_INFO_4));
    std::vector<BYTE> buffer(needed);
    // One byte less than the reported size is already too little.
    EXPECT_FALSE(
        ::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed - 1, &needed, &returned));
    ASSERT_TRUE(::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned));
    ASSERT_GE(returned, 1u);
    auto* info = reinterpret_cast<PRINTER_INFO_4*>(buffer.data());
    // The PDF printer comes last, after any printers the system has, which is why the checks index
    // from the end.
    EXPECT_STREQ(info[returned - 1].pPrinterName, "PDF995");
    EXPECT_TRUE(info[returned - 1].Attributes & PRINTER_ATTRIBUTE_LOCAL);
    // The texts follow the records inside the buffer.
    EXPECT_GE(reinterpret_cast<BYTE*>(info[0].pPrinterName),
              buffer.data() + returned * sizeof(PRINTER_INFO_4));
    EXPECT_LT(reinterpret_cast<BYTE*>(info[returned - 1].pPrinterName), buffer.data() + needed);

    ::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &returned);
    buffer.assign(needed, 0);
    ASSERT_TRUE(::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &returned));
    // Level 5 has another record layout, so the size had to be asked for again before the buffer
    // was filled.
    auto* info5 = reinterpret_cast<PRINTER_INFO_5*>(buffer.data());
    EXPECT_STREQ(info5[returned - 1].pPrinterName, "PDF995");
    EXPECT_STREQ(info5[returned - 1].pPortName, "LPT1");
    EXPECT_FALSE(::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &returned));
    // A clear top bit marks the Windows NT family; Windows 9x sets it.
    EXPECT_FALSE(::GetVersion() & 0x80000000u);

    HDC dc = ::CreateDC(nullptr, "PDF995", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    CDC* cdc = CDC::FromHandle(dc);
    EXPECT_GT(cdc->GetDeviceCaps(LOGPIXELSX), 72);
    // More rows than columns: the default paper is upright.
    EXPECT_GT(cdc->GetDeviceCaps(VERTRES), cdc->GetDeviceCaps(HORZRES));
    EXPECT_TRUE(::DeleteDC(dc));
    // The first call gave the handle up, so a second one on the same handle must report failure.
    EXPECT_FALSE(::DeleteDC(dc));
    EXPECT_EQ(::CreateDC(nullptr, "No Such Printer 1234", nullptr, nullptr), nullptr);
}

TEST(Printers, AGivenListReplacesTheSystemsPrinters) {
    {
        // The given list stays in force until the end of this block and replaces the printers of
        // the machine, so the exact sizes below hold on any system.
        ly::ScopedService<ly::PrinterListService> list(
            std::vector<std::string>{"Office Laser", "PDF995 Printer"});
        EXPECT_EQ(ly::ListPrinters(), (std::vector<std::string>{"Office Laser", "PDF995 Printer"}));
        DWORD needed = 0;
        DWORD returned = 0;
        ::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned);
        // Two records, then "Office Laser" and "PDF995 Printer" with their terminating zeros.
        EXPECT_EQ(needed, 2 * sizeof(PRINTER_INFO_4) + 13 + 15);
        std::vector<BYTE> buffer(needed);
        ASSERT_TRUE(
            ::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned));
        ASSERT_EQ(returned, 2u);
        auto* info = reinterpret_cast<PRINTER_INFO_4*>(buffer.data());
        EXPECT_STREQ(info[0].pPrinterName, "Office Laser");
        EXPECT_STREQ(info[1].pPrinterName, "PDF995 Printer");

        // Covers the outer list with an empty one. The PDF printer is not added to a given list,
        // so the result is empty and no buffer is needed.
        ly::ScopedService<ly::PrinterListService> none(std::vector<std::string>{});
        EXPECT_TRUE(ly::ListPrinters().empty());
        ::EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned);
        EXPECT_EQ(needed, 0u);
    }
    // Without the list the PDF printer is back.
    const std::vector<std::string> printers = ly::ListPrinters();
    ASSERT_FALSE(printers.empty());
    EXPECT_EQ(printers.back(), "PDF995");
}

}  // namespace
