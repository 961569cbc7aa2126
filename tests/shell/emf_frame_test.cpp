// The score window: opened maximised when it is the first, two panes of the page view (the scanned
// pages above the score), kept equal on resize, and one pane again when either goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "images/image_files.h"
#include "images/raster_image.h"
#include "platform/desktop.h"
#include "platform/messages.h"
#include "score/part.h"
#include "score/score.h"
#include "shell/emf_frame.h"
#include "shell/lyrano_view.h"
#include "tests/shell/score_app.h"

namespace emf_frame_test {

// Makes score files in the fixture's folder, opens them in the framed application and checks how
// the splitter of the child window arranges its views. Open writes a file and reopens it, Views
// walks the document's views, and FrameOf climbs from the first of them to the child frame that
// owns the splitter. Rows come from opening a score with a scan, from SplitRow or from a split
// message; the tests then compare row counts and heights with the pane index and count stored in
// each view.
struct ScoreFrame : lytest::FramedApp {
    // A score written to NAME and opened; with SCAN its first page has a scanned page.
    CLyrano4Doc* Open(const std::string& name, bool scan = false) {
        const std::string path = (dir / (name + ".enf")).string();
        {
            // The block ends before OpenScore runs, so the made document is destroyed by the time
            // the application reads its file.
            lytest::MadeDoc made;
            if (!made.Make(name)) return nullptr;
            if (scan) {
                const std::string image = (dir / (name + ".tif")).string();
                ly::ImageShell* list = ly::NewImageList();
                ly::RasterImage page;
                // Each of these calls returns 0 on success, so the first other result ends the
                // chain and Open returns null, which the tests catch with ASSERT_NE.
                if (ly::AllocImage(&page, 40, 30, ly::kImageBilevel) != 0 ||
                    ly::PutInShell(list, &page) != 0 || ly::SaveImageList(image, list, 4) != 0)
                    return nullptr;
                ly::FreeImageList(list);
                if (!made.GetScore()->SetPartPageImage(0, 0, image, 1)) return nullptr;
            }
            if (!made.WriteScoreFile(path)) return nullptr;
        }
        return OpenScore(path);
    }
    static std::vector<CLyrano4View*> Views(CDocument* doc) {
        std::vector<CLyrano4View*> views;
        // GetNextView moves pos on and sets it to null after the last view, which ends the loop;
        // views of another class are passed over.
        for (POSITION pos = doc->GetFirstViewPosition(); pos;)
            if (auto* view = dynamic_cast<CLyrano4View*>(doc->GetNextView(pos))) views.push_back(view);
        return views;
    }
    static CEMFFrame* FrameOf(CDocument* doc) {
        std::vector<CLyrano4View*> views = Views(doc);
        // A document without a score view gives null, and so does a parent frame of another class.
        return views.empty() ? nullptr : dynamic_cast<CEMFFrame*>(views[0]->GetParentFrame());
    }
};

TEST_F(ScoreFrame, TheFirstScoreWindowOpensMaximised) {
    CLyrano4Doc* doc = Open("first");
    ASSERT_NE(doc, nullptr);
    CEMFFrame* child = FrameOf(doc);
    ASSERT_NE(child, nullptr);
    // Starts as FALSE, so a TRUE below can only have been written by MDIGetActive.
    BOOL maximized = FALSE;
    EXPECT_EQ(frame->MDIGetActive(&maximized), child);
    EXPECT_TRUE(maximized);
    EXPECT_EQ(child->GetSplitter().GetRowCount(), 1);
}

TEST_F(ScoreFrame, AScoreWithPageImagesOpensSplitWithTheScoreBelow) {
    CLyrano4Doc* doc = Open("scanned", true);
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GetScore()->HasPageBitmaps());
    CEMFFrame* child = FrameOf(doc);
    ASSERT_NE(child, nullptr);
    CEMFSplitter& splitter = child->GetSplitter();
    // SplitRow is not called here: both rows must come from opening a score that has page bitmaps.
    ASSERT_EQ(splitter.GetRowCount(), 2);
    auto* upper = dynamic_cast<CLyrano4View*>(splitter.GetPane(0, 0));
    auto* lower = dynamic_cast<CLyrano4View*>(splitter.GetPane(1, 0));
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(upper->m_nPaneIndex, 0);
    EXPECT_EQ(upper->m_nPaneCount, 2);
    EXPECT_TRUE(upper->IsUpperPane());
    EXPECT_EQ(lower->m_nPaneIndex, 1);
    EXPECT_EQ(lower->m_nPaneCount, 2);
    EXPECT_FALSE(lower->IsUpperPane());
    EXPECT_EQ(upper->GetOtherPane(), lower);
    EXPECT_EQ(lower->GetOtherPane(), upper);
    EXPECT_EQ(upper->GetZoom(), lower->GetZoom());
}

TEST_F(ScoreFrame, ResizingASplitFrameKeepsThePanesEqualAndTheTopAtLeastTwenty) {
    CLyrano4Doc* doc = Open("resized");
    ASSERT_NE(doc, nullptr);
    CEMFFrame* child = FrameOf(doc);
    ASSERT_NE(child, nullptr);
    CEMFSplitter& splitter = child->GetSplitter();
    CRect client;
    child->GetClientRect(&client);
    // Keeps the first case below clear of the floor of 20: with a scroll bar of 17, a height of
    // 101 still gives (101 - 17 - 10) / 2 = 37.
    ASSERT_GT(client.Height(), 100);
    ASSERT_TRUE(splitter.SplitRow(30));
    struct Case {
        int cy;
        int top;
    };
    const int bar = GetSystemMetrics(SM_CYHSCROLL);
    // With a scroll bar of 17, a height of 400 gives a top row of (400 - 17 - 10) / 2 = 186, while
    // 40 would give 6 and is held at 20.
    for (const Case& c : {Case{client.Height(), (client.Height() - bar - 10) / 2}, Case{40, 20}}) {
        // The new height travels only in the message; the window itself keeps its size.
        child->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), c.cy));
        int current = 0;
        int minimum = 0;
        splitter.GetRowInfo(0, current, minimum);
        EXPECT_EQ(current, c.top) << c.cy;
    }
}

TEST_F(ScoreFrame, RemovingEitherPaneLeavesTheScoreViewAsTheOnlyPane) {
    CLyrano4Doc* doc = Open("panes");
    ASSERT_NE(doc, nullptr);
    CEMFFrame* child = FrameOf(doc);
    ASSERT_NE(child, nullptr);
    CEMFSplitter& splitter = child->GetSplitter();
    auto* score = dynamic_cast<CLyrano4View*>(splitter.GetPane(0, 0));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->m_nPaneIndex, 0);
    EXPECT_EQ(score->m_nPaneCount, 1);
    // Both rounds use the same score view, so the first must end with it back as the only pane
    // before the second can split again.
    for (int removed : {0, 1}) {
        ASSERT_TRUE(splitter.SplitRow(60)) << removed;
        ly::PumpMessages();
        // The new pane goes on top; the view that was there moves down.
        EXPECT_EQ(splitter.GetPane(1, 0), score) << removed;
        EXPECT_EQ(score->m_nPaneIndex, 1) << removed;
        EXPECT_EQ(score->m_nPaneCount, 2) << removed;
        // Removing row 0 takes the new pane away; removing row 1 names the row where the score
        // view sits, and yet that view must be the one that stays.
        splitter.DeleteRow(removed);
        ly::PumpMessages();
        ASSERT_EQ(splitter.GetRowCount(), 1) << removed;
        EXPECT_EQ(splitter.GetPane(0, 0), score) << removed;
        EXPECT_EQ(score->m_nPaneIndex, 0) << removed;
        EXPECT_EQ(score->m_nPaneCount, 1) << removed;
        EXPECT_EQ(Views(doc).size(), 1u) << removed;
    }
}

// Message 0x800 splits an unsplit frame at its height; a height too small leaves it.
TEST_F(ScoreFrame, TheSplitMessageSplitsOnlyAnUnsplitFrame) {
    CLyrano4Doc* doc = Open("message");
    ASSERT_NE(doc, nullptr);
    CEMFSplitter& splitter = FrameOf(doc)->GetSplitter();
    // Height 0 has to be tried while the frame is unsplit, since a split frame keeps its two rows
    // whatever height is sent.
    splitter.SendMessage(WM_SPLIT_AT, 0);
    EXPECT_EQ(splitter.GetRowCount(), 1);
    splitter.SendMessage(WM_SPLIT_AT, 50);
    ASSERT_EQ(splitter.GetRowCount(), 2);
    int current = 0;
    int minimum = 0;
    splitter.GetRowInfo(0, current, minimum);
    EXPECT_EQ(current, 50);
    splitter.SendMessage(WM_SPLIT_AT, 80);
    EXPECT_EQ(splitter.GetRowCount(), 2);
}

}  // namespace emf_frame_test
