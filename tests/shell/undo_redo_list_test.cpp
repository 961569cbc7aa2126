// The drop-down under the Undo and Redo buttons: its size for the steps shown, the line under
// the list, and how many steps a pick takes back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "layout/page_flow.h"
#include "midi/model/score_link.h"
#include "operations/operation.h"
#include "platform/desktop.h"
#include "platform/interaction.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "score/measure.h"
#include "score/part.h"
#include "score/score.h"
#include "score/system.h"
#include "score/system_manager.h"
#include "shell/lyrano_app.h"
#include "shell/lyrano_doc.h"
#include "shell/main_frame.h"
#include "shell/undo_redo_list.h"
#include "symbols/register.h"
#include "tests/shell/score_app.h"
#include "tests/support/test_support.h"

namespace undo_redo_list_test {

// A step that adds its amount to a counter; its inverse takes it away.
class CountStep : public COperation {
public:
    // The counter is held by reference, so it must outlive the steps on the undo list.
    CountStep(int& counter, int amount) : counter_(counter), amount_(amount) {}
    // Only builds the opposite step and runs nothing. The inverse of an inverse has the first
    // amount again, which is what redo needs.
    std::unique_ptr<COperation> CreateInverse() override {
        return std::make_unique<CountStep>(counter_, -amount_);
    }
    bool Execute() override {
        counter_ += amount_;
        return true;
    }

private:
    int& counter_;
    int amount_;
};

// A step that leaves a measure's times stale, as an edit of its notes does until the times are
// recomputed.
class StaleTimesStep : public COperation {
public:
    explicit StaleTimesStep(CMeasure& measure) : measure_(measure) {}
    // Deliberately not a true inverse: undoing adds 777 once more, so only a recompute can bring
    // the right length back.
    std::unique_ptr<COperation> CreateInverse() override {
        return std::make_unique<StaleTimesStep>(measure_);
    }
    bool Execute() override {
        measure_.SetLength(measure_.GetLength() + 777);
        return true;
    }

private:
    CMeasure& measure_;
};

using lytest::MadeDoc;

struct UndoDropDown : ::testing::Test {
    ly::ScopedMemoryProfile profile;
    ly::ScriptedInteractions script;
    CLyrano4App app;
    lytest::TempDir dir;
    CMainFrame* frame = nullptr;
    CLyrano4Doc* doc = nullptr;
    int counter = 0;

    void SetUp() override {
        ASSERT_TRUE(lytest::PrepareScoreApp(app));
        frame = lytest::OpenMainFrame(app);
        ASSERT_NE(frame, nullptr);
        const std::string path = (dir / "steps.enf").string();
        {
            // The made document lives only in this block, so it is gone before the app opens the
            // file it wrote.
            MadeDoc made;
            ASSERT_TRUE(made.Make("Steps"));
            ASSERT_TRUE(made.WriteScoreFile(path));
        }
        // The cast gives null both for a failed open and for a document of another type, so one
        // check covers the two.
        doc = dynamic_cast<CLyrano4Doc*>(app.OpenDocumentFile(path.c_str()));
        ASSERT_NE(doc, nullptr);
        ly::PumpMessages();
    }
    void TearDown() override {
        app.CloseAllDocuments(TRUE);
        // SetUp may have stopped before there was a main window.
        if (app.m_pMainWnd) app.m_pMainWnd->DestroyWindow();
        ly::PumpMessages();
    }
    // N steps of one each on the document's undo list, named by string NAME.
    void Steps(int n, std::int32_t name = 44001) {
        // Each step is executed by hand because Push only records it: after five steps the counter
        // is 5, not 10. The names cycle through four consecutive string ids, so i = 5 uses NAME +
        // 1.
        for (int i = 0; i < n; ++i) {
            auto group = std::make_unique<CMultiOperation>(name + i % 4);
            auto step = std::make_unique<CountStep>(counter, 1);
            step->Execute();
            group->Add(std::move(step));
            doc->GetUndoList()->Push(std::move(group));
        }
    }
    // The drop-down as the main window opens it for COMMAND.
    void Open(CDialogUndoRedo& drop, int command) {
        // The order matters: the controls exist only after Create, and the command decides which
        // steps the list and the count are taken from.
        ASSERT_TRUE(drop.Create(CDialogUndoRedo::kTemplate, frame));
        drop.SetOwner(frame);
        drop.SetCommand(command);
        drop.FillList(doc);
        const CUndoList* steps = doc->GetUndoList();
        const int count =
            static_cast<int>(command == CDialogUndoRedo::kUndo ? steps->UndoCount() : steps->RedoCount());
        // The rectangle stands for the toolbar button. The drop-down takes its left edge, 100, and
        // opens at its bottom, 104.
        drop.PlaceList(CRect(100, 80, 130, 104), count);
        drop.ShowWindow(SW_SHOW);
    }
    static CRect RectIn(CWnd& parent, CWnd* child) {
        CRect rc;
        child->GetWindowRect(&rc);
        parent.ScreenToClient(&rc);
        return rc;
    }
};

TEST_F(UndoDropDown, FortyStepsShowFifteenRowsUnderTheButton) {
    Steps(40);
    CDialogUndoRedo drop(frame);
    Open(drop, CDialogUndoRedo::kUndo);
    // All steps are in the list, though only fifteen rows are visible at a time.
    EXPECT_EQ(drop.List().GetCount(), 40);
    const int h = drop.List().GetItemHeight(0);
    ASSERT_GT(h, 0);
    CRect window;
    drop.GetWindowRect(&window);
    // With rows 13 high the window is 16 * 13 + 19 = 227 high and ends at 331. The list takes the
    // first 195, and the text runs from 203 to 217.
    EXPECT_EQ(window, CRect(100, 104, 250, 104 + 16 * h + 19));
    EXPECT_EQ(RectIn(drop, &drop.List()), CRect(0, 0, 150, 15 * h));
    EXPECT_EQ(RectIn(drop, drop.GetDlgItem(CDialogUndoRedo::kText)), CRect(0, 15 * h + 8, 150, 15 * h + 22));
}

TEST_F(UndoDropDown, TheLineUnderTheListCountsTheActions) {
    CDialogUndoRedo drop(frame);
    const struct {
        int command;
        int item;
        const char* text;
    } cases[] = {
        {CDialogUndoRedo::kUndo, 0, "Undo 1 action"},
        {CDialogUndoRedo::kUndo, 4, "Undo 5 actions"},
        {CDialogUndoRedo::kRedo, 0, "Redo 1 action"},
        {CDialogUndoRedo::kRedo, 4, "Redo 5 actions"},
        {CDialogUndoRedo::kUndo, -1, ""},
    };
    for (const auto& c : cases) {
        // The text depends only on the command and the item, so it can be asked for before the
        // window is created. Items count from zero: item 4 means five actions, and -1 means no
        // item.
        drop.SetCommand(c.command);
        EXPECT_EQ(drop.TextForItem(c.item), c.text) << c.command << " " << c.item;
    }
    // The list reports the item under the mouse; above the list there is none.
    Steps(6);
    Open(drop, CDialogUndoRedo::kUndo);
    const int h = drop.List().GetItemHeight(0);
    CString text;
    // The middle of the fifth row, which is item 4.
    drop.List().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 4 * h + h / 2));
    drop.GetDlgItemText(CDialogUndoRedo::kText, text);
    EXPECT_EQ(text, "Undo 5 actions");
    // This move goes to the drop-down itself, below where fifteen rows would end, so no item is
    // under the mouse and the text is cleared.
    drop.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 15 * h + 10));
    drop.GetDlgItemText(CDialogUndoRedo::kText, text);
    EXPECT_EQ(text, "");
}

TEST_F(UndoDropDown, PickingTheFirstItemUndoesExactlyOneStep) {
    Steps(5);
    ASSERT_EQ(counter, 5);
    CDialogUndoRedo drop(frame);
    Open(drop, CDialogUndoRedo::kUndo);
    const int h = drop.List().GetItemHeight(0);
    // The move marks the item and the release on the list picks it; no press is sent, as when the
    // button went down elsewhere.
    drop.List().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, h / 2));
    drop.List().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, h / 2));
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), 4u);
    EXPECT_EQ(drop.m_nModalResult, IDOK);
    EXPECT_FALSE(drop.IsWindowVisible());
}

TEST_F(UndoDropDown, RedoTakesTheStepsAgain) {
    Steps(5);
    CDialogUndoRedo::PerformSteps(doc, CDialogUndoRedo::kUndo, 3);
    // The last argument is an item index, not a count: item 3 undoes four steps, so 5 becomes 1
    // and four steps can be redone.
    ASSERT_EQ(counter, 1);
    CDialogUndoRedo drop(frame);
    Open(drop, CDialogUndoRedo::kRedo);
    EXPECT_EQ(drop.List().GetCount(), 4);
    drop.Pick(1);
    // Item 1 redoes two steps, which takes the counter from 1 to 3 and leaves two to redo.
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(doc->GetUndoList()->RedoCount(), 2u);
}

TEST_F(UndoDropDown, PickingBeyondTheStepsStopsAtTheFirst) {
    Steps(3);
    // Item 9 asks for ten steps where there are three; the run ends when the list is empty.
    CDialogUndoRedo::PerformSteps(doc, CDialogUndoRedo::kUndo, 9);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), 0u);
    CDialogUndoRedo::PerformSteps(doc, CDialogUndoRedo::kRedo, 9);
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(doc->GetUndoList()->RedoCount(), 0u);
}

TEST_F(UndoDropDown, AfterTheStepsTheTimesAreRecomputedAndTheScoreLaidOutAgain) {
    CScore* score = doc->GetScore();
    ASSERT_NE(score, nullptr);
    CMeasure* measure = score->GetPart(0)->GetGrid()->GetSystem(0)->GetMeasure(0);
    ASSERT_NE(measure, nullptr);
    // Recomputed first, so that the length kept below is one that a later recompute arrives at
    // again.
    score->RecomputeAllTimes();
    const std::int32_t length = measure->GetLength();
    auto group = std::make_unique<CMultiOperation>(std::string("Stale"));
    group->Add(std::make_unique<StaleTimesStep>(*measure));
    // Pushed without being executed, so the length is still right until the undo runs the inverse.
    doc->GetUndoList()->Push(std::move(group));
    const std::int32_t serial = score->GetLayoutSerial();

    CDialogUndoRedo drop(frame);
    Open(drop, CDialogUndoRedo::kUndo);
    drop.Pick(0);
    EXPECT_EQ(doc->GetUndoList()->UndoCount(), 0u);
    // Had the length been 1000, the undo would make it 1777; it equals the old value only if the
    // times were recomputed afterwards.
    EXPECT_EQ(measure->GetLength(), length);
    EXPECT_GT(score->GetLayoutSerial(), serial);
}

TEST_F(UndoDropDown, LosingTheActivationClosesWithoutUndoing) {
    Steps(5);
    CDialogUndoRedo drop(frame);
    Open(drop, CDialogUndoRedo::kUndo);
    // The message a window gets when the user turns to another one. It counts as a cancel, so all
    // five steps stay done.
    drop.SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(drop.m_nModalResult, IDCANCEL);
    EXPECT_FALSE(drop.IsWindowVisible());
}

// The mouse on the fourth step: the picture shows the first four steps highlighted and
// "Undo 4 actions" under the list.
TEST_F(UndoDropDown, PictureForPeople) {
    Steps(20);
    CDialogUndoRedo drop(frame);
    Open(drop, CDialogUndoRedo::kUndo);
    const int h = drop.List().GetItemHeight(0);
    // The middle of item 3, so rows 0 to 3 are the ones to be taken back.
    drop.List().SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 3 * h + h / 2));
    // Paints what is still due, so the picture shows the new highlight and text.
    drop.UpdateWindow();
    const auto picture = lytest::OutputDir() / "undo_drop_down.png";
    ASSERT_TRUE(ly::SaveWindowPicture(drop.m_hWnd, picture.string()));
    CString text;
    drop.GetDlgItemText(CDialogUndoRedo::kText, text);
    EXPECT_EQ(text, "Undo 4 actions");

    CBitmap shot;
    ASSERT_TRUE(shot.LoadFromFile(picture.string()));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap* old = dc.SelectObject(&shot);
    // Right of the texts, where only a row's background shows: the four steps to be taken back
    // in the highlight, the others not.
    auto background = [&](int row) { return dc.GetPixel(CDialogUndoRedo::kWidth - 30, row * h + h / 2); };
    // Row 0 is picked whenever any row is, so its colour serves as the reference. It must differ
    // from row 4, the first row not picked.
    const COLORREF picked = background(0);
    EXPECT_NE(picked, background(4));
    // Rows 1 to 3 must match the reference and rows 4 to 7 must not.
    for (int row = 1; row < 8; ++row) EXPECT_EQ(background(row) == picked, row < 4) << row;
    EXPECT_EQ(background(5), background(4));
    // A bitmap cannot be deleted while a device context holds it, so the old one is selected back
    // before shot is destroyed.
    dc.SelectObject(old);
}

}  // namespace undo_redo_list_test
