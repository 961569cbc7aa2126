// The score view: the palettes' tools and the edit modes, its zoom at the start, the busy paint,
// the scroll sizes, the playback highlight along ties, printing and Save as PDF, and the
// full-page view.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drawing/hit_rects.h"
#include "editing/palette_set.h"
#include "images/pdf_printer.h"
#include "platform/cmdtarget.h"
#include "platform/gdi.h"
#include "platform/messages.h"
#include "platform/print.h"
#include "platform/splitter.h"
#include "score/part.h"
#include "score/score.h"
#include "shell/emf_frame.h"
#include "shell/lyrano_view.h"
#include "symbols/note.h"
#include "symbols/spans.h"
#include "tests/shell/score_app.h"
#include "tests/support/outside_readers.h"

namespace lyrano_view_test {

// Reads back what an update handler set.
struct StateUI : CCmdUI {
    // The values start at -1, which no test expects, so a command whose update handler never sets
    // them fails the comparison with 0, 1, TRUE or FALSE.
    int check = -1;
    BOOL enabled = -1;
    void Enable(BOOL on) override { enabled = on; }
    void SetCheck(int c) override { check = c; }
};

// Sends the update request through OnCmdMsg, the same entry the commands use, and returns what the
// handler left in the StateUI.
StateUI Update(CLyrano4View& view, UINT id) {
    StateUI ui;
    ui.m_nID = id;
    view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui;
}

TEST(ScoreViewCommands, APaletteToolIsChosenInInsertModeAndModesShowTheirCheck) {
    // The palette set is global and outlives the view, so its flags are kept here and written back
    // at the end of the test.
    const std::uint32_t mode = g_paletteSet.GetModeFlags();
    CLyrano4View view;
    view.OnCmdMsg(375, CN_COMMAND, nullptr, nullptr);  // Zoom on
    EXPECT_EQ(Update(view, 375).check, 1);
    view.OnCmdMsg(16405, CN_COMMAND, nullptr, nullptr);  // Note 1/16
    // The mask leaves only the exclusive mode bits, so flags such as the automatic spacing don't
    // disturb the comparison.
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, MODE_INSERT);
    EXPECT_EQ(Update(view, 16405).check, 1);
    // Choosing the note has replaced the zoom mode, because one exclusive mode holds at a time.
    EXPECT_EQ(Update(view, 375).check, 0);
    // The beams are enabled by the sixteenth; with a quarter they are not.
    EXPECT_EQ(Update(view, 16410).enabled, TRUE);
    view.OnCmdMsg(16403, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Update(view, 16405).check, 0);
    EXPECT_EQ(Update(view, 16410).enabled, FALSE);

    // The command toggles, so the test works from either starting state: with spacing on, the
    // check goes to 0 and then back to 1.
    const bool spacing = g_paletteSet.GetModeFlags() & MODE_AUTO_SPACING;
    view.OnCmdMsg(63505, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Update(view, 63505).check, spacing ? 0 : 1);
    view.OnCmdMsg(63505, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(Update(view, 63505).check, spacing ? 1 : 0);

    view.OnCmdMsg(33207, CN_COMMAND, nullptr, nullptr);  // Hand
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, MODE_HAND);
    EXPECT_EQ(Update(view, 32834).check, 0);
    // The chosen tool is cleared separately from the flags, and the full mask then writes back
    // every saved flag bit.
    g_paletteSet.ResetToolChecks(true);
    g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
}

// A score opened in its window, in a program with a main window.
struct ScoreView : lytest::FramedApp {
    CLyrano4Doc* doc = nullptr;
    CLyrano4View* view = nullptr;

    void SetUp() override {
        lytest::FramedApp::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it must be tested
        // here before a document is opened.
        if (HasFatalFailure()) return;
        doc = OpenMadeScore("etude.enf", 1);
        ASSERT_NE(doc, nullptr);
        view = FirstView(doc);
        ASSERT_NE(view, nullptr);
    }
    // Returns whether the view handled the command, not whether the work it started succeeded.
    bool Command(UINT id) { return view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
};

// The active view is the main frame's score view until it goes, and the status bar tells its part,
// page, paper and zoom.
TEST_F(ScoreView, TheActiveViewIsTheFramesScoreViewAndFillsTheStatusBar) {
    view->OnActivateView(TRUE, view, nullptr);
    EXPECT_EQ(frame->GetActiveScoreView(), view);
    CString text;
    frame->StatusBar().GetPaneText(1, text);
    EXPECT_STREQ(text.c_str(), " Part 1 / 1");
    frame->StatusBar().GetPaneText(2, text);
    EXPECT_STREQ(text.c_str(), " Page 1 / 1");
    frame->StatusBar().GetPaneText(4, text);
    EXPECT_STREQ(text.c_str(), " 8.50 x 11.00 in");
    frame->StatusBar().GetPaneText(10, text);
    EXPECT_STREQ(text.c_str(), "100%");
    // Closing the documents ends the view, so from here on only the frame is used and doc and view
    // must not be followed.
    app.CloseAllDocuments(TRUE);
    ly::PumpMessages();
    EXPECT_EQ(frame->GetActiveScoreView(), nullptr);
}

TEST_F(ScoreView, AViewWithoutAStoredZoomStartsAtOneHundredPercent) {
    EXPECT_EQ(view->GetTopBand(), 20);
    EXPECT_EQ(view->GetLeftBand(), 20);
    EXPECT_GT(view->GetZoom(), 0.0);
    EXPECT_EQ(CScrollZoomView::RoundPercent(view->GetZoomPercent()), 100);
    ASSERT_NE(view->GetEditor(), nullptr);
    // The editor must work at the view's own zoom factor, compared here as the raw factor and not
    // as a percentage.
    EXPECT_DOUBLE_EQ(view->GetEditor()->GetScale(), view->GetZoom());
}

// A busy document paints "Please Wait..." at the visible top-left (inside the rulers' bands) on
// the grey background, wherever the view is scrolled.
TEST_F(ScoreView, ABusyDocumentPaintsPleaseWaitAtTheVisibleTopLeft) {
    // Setting the flag by hand brings up the waiting picture without running a long job.
    doc->m_bBusy = 1;
    CRect client;
    view->GetClientRect(&client);
    // These sizes keep the centre sample clear of the text area: a client of 201 x 101 has its
    // centre at (100, 50), outside the columns 20 to 99 and rows 20 to 39.
    ASSERT_GT(client.Width(), 200);
    ASSERT_GT(client.Height(), 100);
    for (const CPoint scroll : {CPoint(0, 0), CPoint(300, 500)}) {
        // The large scroll size makes room for the offset (300, 500), however small the score
        // itself is.
        view->SetScrollSizes(5000, 5000, 36, 36);
        view->ScrollToPosition(scroll.x, scroll.y);
        CDC dc;
        ASSERT_TRUE(ly::CreateMemoryDC(dc, client.Width(), client.Height()));
        // The bitmap starts white, so grey found later must have been painted by OnDraw.
        dc.FillSolidRect(0, 0, client.Width(), client.Height(), RGB(255, 255, 255));
        view->OnPrepareDC(&dc);
        view->OnDraw(&dc);
        // GetPixel takes logical coordinates, so the origin set for the scrolled drawing is put
        // back to make them equal the bitmap's pixels.
        dc.SetViewportOrg(0, 0);
        // Text dark on the first line of the visible area, right of and below the bands.
        int dark = 0;
        // Looks at 20 rows of 80 pixels. The background's red value of 204 is well above the limit
        // of 100, so only the text counts as dark.
        for (int y = 20; y < 40; ++y)
            for (int x = 20; x < 100; ++x)
                if (GetRValue(dc.GetPixel(x, y)) < 100) ++dark;
        EXPECT_GT(dark, 10) << scroll.x << "," << scroll.y;
        EXPECT_EQ(dc.GetPixel(client.Width() - 5, client.Height() - 5), RGB(204, 204, 204));
        EXPECT_EQ(dc.GetPixel(client.Width() / 2, client.Height() / 2), RGB(204, 204, 204));
    }
    doc->m_bBusy = 0;
}

TEST_F(ScoreView, TheScrollSizeIsTheScoreExtentAndAQuarterOfTheWindow) {
    CRect client;
    view->GetClientRect(&client);
    // A full update recomputes the scroll sizes from the current score and window before they are
    // read.
    view->OnUpdate(nullptr, CLyrano4View::kHintAll, nullptr);
    ASSERT_NE(view->GetEditor(), nullptr);
    const CSize extent = view->GetEditor()->GetScoreExtent();
    EXPECT_GT(extent.cx, 0);
    // The quarter is an integer division: a client 802 wide adds 200 to the score's width.
    EXPECT_EQ(view->GetTotalSize(), CSize(extent.cx + client.Width() / 4, extent.cy + client.Height() / 4));
    // The line step follows the zoom and drops the fraction: a zoom of 1.04 gives 37.44, so 37.
    const int line = static_cast<int>(view->GetZoom() * 36);
    EXPECT_EQ(view->GetLineSize(), CSize(line, line));
}

// A view that records which chunks it highlights.
struct RecordingView : CLyrano4View {
    std::vector<std::pair<CChunk*, bool>> lit;
    // Replaces the drawing with a record of each call in order, so the test needs no window.
    void HighlightHit(HitRect* hit, bool on) override { lit.emplace_back(hit->chunk, on); }
};

// A bare tie between two note heads. Either end may be null once its head has been dropped.
struct Tie : ly::INoteLink {
    CNoteChunk* GetStartNote() const override { return start; }
    CNoteChunk* GetEndNote() const override { return end; }
    void DropNote(CNoteChunk* head) override {
        if (head == start) start = nullptr;
        if (head == end) end = nullptr;
    }
    CNoteChunk* start = nullptr;
    CNoteChunk* end = nullptr;
};

TEST(ScoreViewHighlight, APlayedTiedNoteLightsItsWholeTieChain) {
    // Four heads tied in a row; the third has no rectangle; a fifth head stands alone.
    HitRectPool pool;
    // The ties are declared before the notes, so the notes are destroyed first, while the links
    // they point to still exist.
    Tie ties[3];
    std::vector<std::unique_ptr<CNoteChunk>> notes;
    for (std::uint32_t id = 1; id <= 5; ++id) notes.push_back(std::make_unique<CNoteChunk>(id, 0x8000, 0));
    // Tie i runs from note i to note i + 1, and the flag tells a note whether it is the tie's end.
    // Note 1 thus ends tie 0 and starts tie 1.
    for (int i = 0; i < 3; ++i) {
        ties[i].start = notes[std::size_t(i)].get();
        ties[i].end = notes[std::size_t(i) + 1].get();
        notes[std::size_t(i)]->SetTie(&ties[i], false);
        notes[std::size_t(i) + 1]->SetTie(&ties[i], true);
    }
    // Index 2 is left out, so the walk along the ties must pass through a head that has nothing to
    // light.
    for (std::size_t i : {0u, 1u, 3u, 4u}) pool[pool.Take()].Set(notes[i].get(), 0, 0, 10, 10, 0);

    struct Case {
        std::size_t played;
        bool on;
    };
    // Starts from the middle, the end and the beginning of the chain, once switching the light
    // off. Played from note 3, the walk must first go back to note 0.
    for (const Case& c : {Case{1, true}, Case{3, false}, Case{0, true}}) {
        RecordingView view;
        view.HighlightTieChain(*notes[c.played], c.on);
        // The vectors are compared whole, so the order from the chain's first head counts, and a
        // head lit twice would fail.
        const std::vector<std::pair<CChunk*, bool>> expected = {
            {notes[0].get(), c.on}, {notes[1].get(), c.on}, {notes[3].get(), c.on}};
        EXPECT_EQ(view.lit, expected) << c.played;
    }
    // A head without ties lights just itself.
    RecordingView alone;
    alone.HighlightTieChain(*notes[4], true);
    EXPECT_EQ(alone.lit, (std::vector<std::pair<CChunk*, bool>>{{notes[4].get(), true}}));
}

// The printer's scale is its resolution x 97 / 9144 as a real number (6.3648... at 600 dpi).
TEST_F(ScoreView, ThePrintScaleIsARealNumber) {
    ly::PrintTarget target;
    target.pdfPath = (dir / "scale.pdf").string();
    target.dpi = 600;
    CDC dc;
    ASSERT_TRUE(ly::CreatePrinterDC(dc, target));
    CPrintInfo info;
    // The print context exists from OnBeginPrinting to OnEndPrinting, so the scale can only be
    // read between these calls.
    view->OnBeginPrinting(&dc, &info);
    ASSERT_NE(view->GetPrintContext(), nullptr);
    // 600 x 97 / 9144 in integers would give 6, far outside the tolerance.
    EXPECT_NEAR(view->GetPrintContext()->GetScale(), 6.364829396, 1e-6);
    // Print preview hands each page a sheet of its own resolution: the page is drawn at its scale.
    ly::PrintTarget sheetTarget;
    sheetTarget.pdfPath = (dir / "sheet.pdf").string();
    // A resolution different from the printer's 600 shows which device the scale comes from: here
    // it must become about 1.0608.
    sheetTarget.dpi = 100;
    CDC sheet;
    ASSERT_TRUE(ly::CreatePrinterDC(sheet, sheetTarget));
    // A page can only be started inside a document, and both must be open before the view draws on
    // the sheet.
    ASSERT_GT(sheet.StartDoc("sheet"), 0);
    ASSERT_GT(sheet.StartPage(), 0);
    info.m_nCurPage = 1;
    view->OnPrint(&sheet, &info);
    sheet.EndPage();
    sheet.EndDoc();
    EXPECT_NEAR(view->GetPrintContext()->GetScale(), 100 * 97 / 9144.0, 1e-9);
    view->OnEndPrinting(&dc, &info);
    EXPECT_EQ(view->GetPrintContext(), nullptr);
}

TEST_F(ScoreView, SaveAsPdfWithoutThePdfPrinterSaysSoAndPrintsNothing) {
    // While this object lives, the printer list holds one name that is not the PDF printer's.
    ly::ScopedService<ly::PrinterListService> printers(std::vector<std::string>{"Office"});
    // The answer is queued first because the message box opens and closes inside the command.
    script.QueueMessageBox(IDOK);
    // The command counts as handled even though it ends in the message.
    EXPECT_TRUE(Command(34106));
    const auto boxes = script.Records("MessageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "There was an error found when converting to PDF.\\\n        \r\n Please install PDF995 from "
              "Lyrano 3 directory.");
    // The type mask strips the icon and other bits, leaving the set of buttons.
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
    EXPECT_TRUE(script.Records("PrintDialog").empty());
    EXPECT_TRUE(script.Records("PdfOutputFile").empty());
    EXPECT_FALSE(view->IsPdfMode());
}

using lytest::PdfPages;

TEST_F(ScoreView, SaveAsPdfPrintsEveryPageWithoutThePrintDialog) {
    // The device context belongs to the caller. It only shows that the printer exists, so it is
    // deleted at once.
    HDC printer = FindPdfPrinterDC();
    if (!printer) GTEST_SKIP() << "no PDF printer";
    ::DeleteDC(printer);
    // A result of -1 for something that is not a PDF doesn't prove the tool is absent, so the
    // shell is asked as well before skipping.
    if (PdfPages("/dev/null") == -1 && std::system("command -v pdfinfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no pdfinfo";
    const std::string pdf = (dir / "etude.pdf").string();
    // Queues the output path as the answer to the file question, so no dialog waits for a user.
    script.Queue("PdfOutputFile", IDOK, pdf);
    EXPECT_TRUE(Command(34106));
    EXPECT_TRUE(script.Records("PrintDialog").empty());
    EXPECT_TRUE(script.Records("MessageBox").empty());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(PdfPages(pdf), static_cast<int>(doc->GetScore()->GetPages().size()));
}

// Full pages and back: the frame stays unsplit, the edit mode and layout mode come back.
TEST_F(ScoreView, TheFullPageViewAndBackLeaveAnUnsplitFrameUnsplit) {
    const std::uint32_t mode = g_paletteSet.GetModeFlags();
    g_paletteSet.SetExclusiveMode(MODE_INSERT);
    CSplitterWnd* splitter = CView::GetParentSplitter(view, FALSE);
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->GetRowCount(), 1);
    // Layout mode 1 differs from the 0 that the full-page view sets, so its return can be seen.
    doc->GetScore()->SetLayoutMode(1);

    EXPECT_TRUE(Command(34109));
    ASSERT_NE(view->GetFullPageState(), nullptr);
    // A height of 0 records that there was no upper pane, and the way back then leaves the frame
    // unsplit.
    EXPECT_EQ(view->GetFullPageState()->upperPaneHeight, 0);
    EXPECT_EQ(view->GetFullPageState()->layoutMode, 1);
    EXPECT_EQ(frame->GetLayout(), CMainFrame::kLayoutPreview);
    // The whole flag word is compared without a mask: in the full-page view no flag but the hand
    // mode is set.
    EXPECT_EQ(g_paletteSet.GetModeFlags(), std::uint32_t(MODE_HAND));
    EXPECT_EQ(doc->GetScore()->GetLayoutMode(), 0);
    EXPECT_EQ(Update(*view, 34109).enabled, FALSE);

    // This command goes back to the score view, and its effects are checked after the waiting
    // messages have been handled.
    EXPECT_TRUE(Command(33199));
    ly::PumpMessages();
    EXPECT_EQ(view->GetFullPageState(), nullptr);
    EXPECT_EQ(Update(*view, 34109).enabled, TRUE);
    EXPECT_EQ(splitter->GetRowCount(), 1);
    EXPECT_EQ(frame->GetLayout(), CMainFrame::kLayoutScore);
    EXPECT_EQ(g_paletteSet.GetModeFlags() & MODE_EXCLUSIVE, std::uint32_t(MODE_INSERT));
    EXPECT_EQ(doc->GetScore()->GetLayoutMode(), 1);
    g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
}

// In a split frame, full pages and back split the frame again and bring the score pane back to
// where it was scrolled.
TEST_F(ScoreView, TheMainViewAfterFullPagesRestoresTheScrollPositionInASplitFrame) {
    const std::uint32_t mode = g_paletteSet.GetModeFlags();
    // Gives the frame a known size, with room for two panes when it is split at 200.
    if (CFrameWnd* child = view->GetParentFrame()) child->MoveWindow(0, 0, 500, 700);
    CSplitterWnd* splitter = CView::GetParentSplitter(view, FALSE);
    ASSERT_NE(splitter, nullptr);
    splitter->SendMessage(WM_SPLIT_AT, 200);
    ly::PumpMessages();
    ASSERT_EQ(splitter->GetRowCount(), 2);
    // After the split the original view is the lower pane, the one whose position is kept.
    ASSERT_EQ(view->GetLowerPane(), view);
    view->ScrollToPosition(150, 300);
    // The position is read back because scrolling may stop short of the request. It must not be
    // the origin, or a lost position would look like a restored one.
    const CPoint scrolled = view->GetScrollPosition();
    ASSERT_NE(scrolled, CPoint(0, 0));

    EXPECT_TRUE(Command(34109));
    ly::PumpMessages();
    ASSERT_EQ(splitter->GetRowCount(), 1);
    EXPECT_TRUE(Command(33199));
    ly::PumpMessages();
    EXPECT_EQ(splitter->GetRowCount(), 2);
    // The lower pane is asked for again after the second split, not assumed to be the same view as
    // before.
    CLyrano4View* lower = view->GetLowerPane();
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->GetScrollPosition(), scrolled);
    g_paletteSet.SetModeFlags(0xFFFFFFFF, mode);
}

}  // namespace lyrano_view_test
