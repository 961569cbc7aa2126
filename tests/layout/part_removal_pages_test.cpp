// A deleted part leaves the score's pages and is laid out again when the deletion is undone.
#include <gtest/gtest.h>

#include "score/part.h"
#include "score/score.h"
#include "tests/layout/layout_fixture.h"

namespace {

using layouttest::LaidOut;

TEST(PartRemovalPages, ADeletedPartLeavesThePagesAndUndoLaysItOutAgain) {
    LaidOut s(1, 6);
    s.SetBreakMark(2, CBarlineChunk::kPageBreak);
    const std::uint32_t n = s.doc.counter;
    // Reserves the six ids handed to CreatePart: from a counter of 50 they are 51 to 56, and the
    // next object made gets 57.
    s.doc.counter += 6;
    CPart* second = s.score.CreatePart(1, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6);
    second->GetPageTemplates() = s.part->GetPageTemplates();
    s.score.Paginate(nullptr);
    // The break gives the first part two pages, and the second part adds one.
    ASSERT_EQ(s.score.GetPages().size(), 3u);

    layouttest::Undoable u(s);
    lytest::UndoBytes bytes(s.score);
    u.transaction.Begin(1);
    s.score.RemovePart(second, u.transaction);
    u.transaction.End();
    EXPECT_EQ(s.score.GetPages().size(), 2u);
    ASSERT_TRUE(bytes.Edited());

    // The second round checks that undo still works after a redo. Each undo must bring back the
    // same CPart object, already laid out without a call to Paginate here, with its page at index
    // 2, behind the first part's pages 0 and 1.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(u.undo.Undo());
        ASSERT_EQ(s.score.GetPart(1), second);
        ASSERT_EQ(second->GetPageCount(), 1);
        ASSERT_EQ(s.score.GetPages().size(), 3u);
        EXPECT_EQ(s.score.GetPages()[2], second->GetPage(0));
        EXPECT_EQ(s.score.IndexOfPage(second->GetPage(0)), 2);
        EXPECT_TRUE(bytes.Undone());
        ASSERT_TRUE(u.undo.Redo());
        EXPECT_EQ(s.score.GetPages().size(), 2u);
        EXPECT_TRUE(bytes.Redone());
    }
}

}  // namespace
