// The editor's moves by line, page and part, Go To, removing a part, and scrolling a line into
// the window.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "drawing/draw_context.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/score_editor.h"
#include "operations/undo_list.h"
#include "score/part.h"
#include "score/score.h"
#include "tests/editing/editor_fixture.h"

namespace score_editor_navigation_test {

using editortest::Parts;

// Where the cursor stands: page index in the score's list and line index on that page.
struct At {
    int page, line;
    bool operator==(const At& o) const { return page == o.page && line == o.line; }
};
// Declared beside At so that argument-dependent lookup finds it: GoogleTest then prints a failed
// comparison as page and line, and the tests can stream a position into their messages.
std::ostream& operator<<(std::ostream& out, const At& at) {
    return out << "page " << at.page << " line " << at.line;
}
// Reads only the two stored indexes. That the current line or part pointer agrees with them has to
// be checked separately, as some tests do.
At Where(const CScoreEditor& editor) { return {editor.GetPageIndex(), editor.GetLineIndex()}; }

// The line that holds the bar with index BAR in part PART: (page index, line index).
At LineOfBar(const Parts& s, int partIndex, int bar) {
    // Searches the part's own pages, so p counts within the part. The result goes through
    // IndexOfPage to give the index in the score's list, which is what Where reports. With several
    // staves the first line that lists the bar wins.
    const CPart* part = s.score.GetPart(partIndex);
    for (int p = 0; p < part->GetPageCount(); ++p) {
        const ScorePage* page = part->GetPage(p);
        for (std::size_t l = 0; l < page->GetLines().size(); ++l)
            for (const LineBarEntry& e : page->GetLines()[l]->GetBarEntries())
                if (e.bar->GetBarIndex() == bar) return {s.score.IndexOfPage(page), int(l)};
    }
    // No page index is negative, so this pair marks a bar that the part does not have.
    return {-1, -1};
}

TEST(ScoreEditorNavigation, PreviousLineOnTheFirstLineOfAPageLandsOnTheLastLineOfThePageBefore) {
    Parts s(1, 4, 40);
    // The test starts on page 2, so three pages are needed. Page 1 needs two lines so that the
    // later step back to LineCount(1) - 2 is still on that page.
    ASSERT_GE(s.part->GetPageCount(), 3);
    ASSERT_GE(s.LineCount(1), 2);
    // SetIndexes names the place and SyncCursor then makes the line there the current one. Each
    // test repeats this pair before it moves, and asserts the result so that a bad start is not
    // taken for a bad move.
    s.editor.SetIndexes(2, 0);
    ASSERT_TRUE(s.editor.SyncCursor());
    ASSERT_TRUE(s.editor.HasPreviousLine());
    s.editor.GoToPreviousLine();
    EXPECT_EQ(Where(s.editor), (At{1, s.LineCount(1) - 1}));
    EXPECT_EQ(s.editor.GetCurrentLine(), s.Line(1, s.LineCount(1) - 1));
    // Every move scrolls its line to the window's corner.
    ASSERT_EQ(s.host.view.scrolls.size(), 1u);
    // The corner is read after the move because it is that of the line now current.
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    const CPoint corner = context.GetRowCorner(s.editor.GetCurrentLine()->GetFirstStaff());
    EXPECT_EQ(s.host.view.scrolls[0].x, corner.x);
    EXPECT_EQ(s.host.view.scrolls[0].y, corner.y);
    // Within a page a line moves by one.
    s.editor.GoToPreviousLine();
    EXPECT_EQ(Where(s.editor), (At{1, s.LineCount(1) - 2}));
    s.editor.GoToNextLine();
    s.editor.GoToNextLine();
    EXPECT_EQ(Where(s.editor), (At{2, 0}));
}

TEST(ScoreEditorNavigation, NextLineOnTheLastLineOfAPartGoesToTheFirstLineOfTheNextPart) {
    Parts s(2, 1, 6);
    // The part's page count gives a position within the part; PageIndex turns it into the index in
    // the score's list that SetIndexes takes.
    const int lastPage = s.PageIndex(0, s.part->GetPageCount() - 1);
    s.editor.SetIndexes(lastPage, s.LineCount(lastPage) - 1);
    ASSERT_TRUE(s.editor.SyncCursor());
    EXPECT_TRUE(s.editor.GetCurrentLine()->IsLastOnPage());
    ASSERT_TRUE(s.editor.HasNextLine());
    s.editor.GoToNextLine();
    EXPECT_EQ(Where(s.editor), (At{s.PageIndex(1, 0), 0}));
    EXPECT_EQ(s.editor.GetCurrentPart(), s.score.GetPart(1));
    EXPECT_EQ(s.editor.GetPartIndex(), 1);
    // And back.
    s.editor.GoToPreviousLine();
    EXPECT_EQ(Where(s.editor), (At{lastPage, s.LineCount(lastPage) - 1}));
}

TEST(ScoreEditorNavigation, MovesAtTheEndsOfTheScoreDoNothing) {
    Parts s(2, 1, 6);
    const int last = static_cast<int>(s.score.GetPages().size()) - 1;
    // Each end lists whether a next and a previous place exist. With two parts, line, page and
    // part give the same answer at both ends, so one flag serves all three queries.
    const struct {
        At from;
        bool next, previous;
    } ends[] = {{{0, 0}, true, false}, {{last, s.LineCount(last) - 1}, false, true}};
    for (const auto& end : ends) {
        s.editor.SetIndexes(end.from.page, end.from.line);
        ASSERT_TRUE(s.editor.SyncCursor());
        EXPECT_EQ(s.editor.HasNextLine(), end.next) << end.from;
        EXPECT_EQ(s.editor.HasNextPage(), end.next) << end.from;
        EXPECT_EQ(s.editor.HasNextPart(), end.next) << end.from;
        EXPECT_EQ(s.editor.HasPreviousLine(), end.previous) << end.from;
        EXPECT_EQ(s.editor.HasPreviousPage(), end.previous) << end.from;
        EXPECT_EQ(s.editor.HasPreviousPart(), end.previous) << end.from;
        // Counted just before the moves, so that the comparison below concerns these three calls
        // alone.
        const std::size_t scrolls = s.host.view.scrolls.size();
        // Only the direction with nowhere to go is tried. The moves are called although their Has
        // queries are false, so they must cope with that themselves.
        if (!end.next) {
            s.editor.GoToNextLine();
            s.editor.GoToNextPage();
            s.editor.GoToNextPart();
        } else {
            s.editor.GoToPreviousLine();
            s.editor.GoToPreviousPage();
            s.editor.GoToPreviousPart();
        }
        EXPECT_EQ(Where(s.editor), end.from);
        EXPECT_EQ(s.host.view.scrolls.size(), scrolls) << end.from;
    }
}

TEST(ScoreEditorNavigation, PageAndPartMovesGoToTheFirstLine) {
    Parts s(3, 4, 12);
    ASSERT_GE(s.part->GetPageCount(), 2);
    const int firstOfPart1 = s.PageIndex(1, 0);
    const int lastOfPart0 = s.PageIndex(0, s.part->GetPageCount() - 1);
    const int lastOfPart1 = s.PageIndex(1, s.score.GetPart(1)->GetPageCount() - 1);
    const struct {
        void (CScoreEditor::*move)();
        At from, to;
    } table[] = {
        {&CScoreEditor::GoToNextPage, {0, 1}, {1, 0}},
        {&CScoreEditor::GoToNextPage, {lastOfPart0, 1}, {firstOfPart1, 0}},
        {&CScoreEditor::GoToPreviousPage, {firstOfPart1, 1}, {lastOfPart0, 0}},
        {&CScoreEditor::GoToNextPart, {0, 1}, {firstOfPart1, 0}},
        {&CScoreEditor::GoToNextPart, {lastOfPart1, 0}, {s.PageIndex(2, 0), 0}},
        {&CScoreEditor::GoToPreviousPart, {lastOfPart1, 1}, {lastOfPart0, 0}},
    };
    for (const auto& row : table) {
        s.editor.SetIndexes(row.from.page, row.from.line);
        ASSERT_TRUE(s.editor.SyncCursor()) << row.from;
        (s.editor.*row.move)();
        EXPECT_EQ(Where(s.editor), row.to) << row.from;
    }
}

TEST(ScoreEditorNavigation, GoToPositionMovesToAPartAPageOrTheLineOfABar) {
    Parts s(2, 4, 20);
    const int pages = static_cast<int>(s.score.GetPages().size());
    ASSERT_GE(s.part->GetPageCount(), 2);
    // The kind selects what the index counts: 0 parts, 1 pages of the whole score, 2 bars. All
    // count from 0, so 19 is the last of the 20 bars. A page index past the end still moves, to
    // the last page.
    const struct {
        int kind, index;
        At to;
    } table[] = {
        {0, 1, {s.PageIndex(1, 0), 0}},
        {0, 0, {0, 0}},
        {1, 2, {2, 0}},
        {1, pages + 5, {pages - 1, 0}},  // the synchronisation clamps the page
        {2, 11, LineOfBar(s, 0, 11)},
        {2, 19, LineOfBar(s, 0, 19)},
    };
    // Every row starts again from page 1, which belongs to part 0. The bar rows therefore expect
    // lines of part 0, the part the cursor is in.
    for (const auto& row : table) {
        s.editor.SetIndexes(1, 1);
        ASSERT_TRUE(s.editor.SyncCursor());
        s.editor.GoToPosition(row.kind, row.index);
        EXPECT_EQ(Where(s.editor), row.to) << row.kind << " " << row.index;
    }
    // Shows that the helper really found the bar, so the expected place in the table was not its
    // not-found pair.
    ASSERT_NE(LineOfBar(s, 0, 11).page, -1);
}

TEST(ScoreEditorNavigation, GoToPositionWithoutSuchAPlaceNeitherMovesNorScrolls) {
    Parts s(2, 1, 6);
    const int pageOfPart1 = s.PageIndex(1, 0);
    // The first index past the end is 2 for two parts and 6 for six bars; kind 3 does not exist.
    // For pages only the negative index is refused, since one that is too large is clamped
    // instead.
    const struct { int kind, index; } table[] = {{0, 2}, {0, -1}, {1, -1}, {2, 6}, {2, -1}, {3, 0}};
    for (const auto& row : table) {
        s.editor.SetIndexes(pageOfPart1, 0);
        ASSERT_TRUE(s.editor.SyncCursor());
        // Drops the requests recorded so far, so that the emptiness check sees only what
        // GoToPosition does.
        s.host.view.scrolls.clear();
        s.editor.GoToPosition(row.kind, row.index);
        EXPECT_EQ(Where(s.editor), (At{pageOfPart1, 0})) << row.kind << " " << row.index;
        EXPECT_TRUE(s.host.view.scrolls.empty()) << row.kind << " " << row.index;
    }
}

TEST(ScoreEditorNavigation, TheGoToDialogShowsTheCursorAndMovesToTheTypedMeasure) {
    Parts s(2, 4, 20);
    const int page = s.PageIndex(0, 1);
    s.editor.SetIndexes(page, 1);
    ASSERT_TRUE(s.editor.SyncCursor());
    const int firstBar = s.editor.GetCurrentLine()->GetFirstBar()->GetBarIndex();
    // Stands in for the user: it fills in the request and returns true for OK. Without an answer
    // function the dialog counts as cancelled.
    s.host.answer = [](ly::IScoreEditorHost::GoToRequest& request) {
        request.kind = 2;
        request.value[2] = 12;
        request.newView = false;
        return true;
    };
    s.editor.GoToDialog();
    ASSERT_EQ(s.host.asked.size(), 1u);
    const auto& asked = s.host.asked[0];
    // The dialog counts from 1 while the editor counts from 0, hence part 0 shown as 1 and the
    // added ones below. These are the values as offered, before the answer changed them.
    EXPECT_EQ(asked.value[0], 1);
    EXPECT_EQ(asked.value[1], page + 1);
    EXPECT_EQ(asked.value[2], firstBar + 1);
    EXPECT_EQ(asked.maximum[0], 2);
    EXPECT_EQ(asked.maximum[1], static_cast<int>(s.score.GetPages().size()));
    EXPECT_EQ(asked.maximum[2], 20);
    for (int kind = 0; kind < 3; ++kind) EXPECT_EQ(asked.minimum[kind], 1) << kind;
    EXPECT_TRUE(asked.newView);  // the check box can be used
    // Measure 12 is the bar of index 11.
    EXPECT_EQ(Where(s.editor), LineOfBar(s, 0, 11));
    EXPECT_EQ(s.host.newViews, 0);

    // Cancel moves nothing.
    s.host.answer = nullptr;
    s.editor.GoToDialog();
    EXPECT_EQ(Where(s.editor), LineOfBar(s, 0, 11));
}

TEST(ScoreEditorNavigation, TheGoToTargetInANewViewMovesTheNewViewsEditor) {
    Parts s(2, 1, 6);
    // The second editor shares the score but has a host of its own, so each view's scrolling is
    // recorded apart. The host is declared first and so outlives the editor that points to it.
    editortest::RecordingHost otherHost;
    editortest::Editor other(&s.score, nullptr, &otherHost);
    s.host.newEditor = &other;
    s.host.answer = [](ly::IScoreEditorHost::GoToRequest& request) {
        request.kind = 0;
        // Typed 2 means the part of index 1.
        request.value[0] = 2;
        request.newView = true;
        return true;
    };
    ASSERT_TRUE(s.editor.SyncCursor());
    s.editor.GoToDialog();
    EXPECT_EQ(s.host.newViews, 1);
    EXPECT_EQ(Where(other), (At{s.PageIndex(1, 0), 0}));
    EXPECT_EQ(otherHost.view.scrolls.size(), 1u);
    // The editor that asked stays on its first line and does not scroll; the target applies to the
    // new view alone.
    EXPECT_EQ(Where(s.editor), (At{0, 0}));
    EXPECT_TRUE(s.host.view.scrolls.empty());
}

TEST(ScoreEditorNavigation, RemovingAPartIsOneUndoStepAndMovesToItsNeighbour) {
    // Removing the first part makes the part that followed it current; any other part leaves the
    // part before it current.
    const struct {
        int removed;
        int target;  // index of the target part before the removal
    } table[] = {{0, 1}, {1, 0}, {2, 1}};
    for (const auto& row : table) {
        Parts s(3, 1, 6);
        layouttest::Undoable undoable(s);
        editortest::Editor editor(&s.score, &undoable.transaction, &s.host);
        editor.SetScale(1.0);
        // Both parts are held by pointer because the indexes shift: when part 0 goes, the part at
        // index 1 becomes index 0.
        CPart* target = s.score.GetPart(row.target);
        CPart* removed = s.score.GetPart(row.removed);
        editor.SetIndexes(s.PageIndex(row.removed, 0), 0);
        ASSERT_TRUE(editor.SyncCursor());
        ASSERT_EQ(editor.GetCurrentPart(), removed);
        const std::size_t steps = undoable.undo.UndoCount();
        editor.RemovePart();
        EXPECT_EQ(s.score.GetPartCount(), 2) << row.removed;
        EXPECT_EQ(s.score.IndexOfPart(removed), -1) << row.removed;
        EXPECT_EQ(editor.GetCurrentPart(), target) << row.removed;
        // The page index is worked out after the removal, as the pages are renumbered too. The
        // cursor goes to the target's first page even when the target precedes the removed part,
        // unlike GoToPreviousPart, which goes to the last page.
        EXPECT_EQ(Where(editor), (At{s.score.IndexOfPage(target->GetFirstPage()), 0})) << row.removed;
        EXPECT_EQ(editor.GetRowIndex(), 0) << row.removed;
        EXPECT_EQ(undoable.undo.UndoCount(), steps + 1) << row.removed;
        EXPECT_FALSE(s.host.view.scrolls.empty()) << row.removed;
    }
}

TEST(ScoreEditorNavigation, TheOnlyPartIsNotRemoved) {
    Parts s(1, 1, 6);
    layouttest::Undoable undoable(s);
    editortest::Editor editor(&s.score, &undoable.transaction, &s.host);
    ASSERT_TRUE(editor.SyncCursor());
    EXPECT_FALSE(editor.HasSeveralParts());
    editor.RemovePart();
    EXPECT_EQ(s.score.GetPartCount(), 1);
    // The refused removal must not leave an empty undo step behind either.
    EXPECT_EQ(undoable.undo.UndoCount(), 0u);
}

TEST(ScoreEditorNavigation, ALineOutOfTheWindowIsScrolledWithASixthOfTheSpareRoomAboveIt) {
    // A line of four staves; the window is 300 pixels taller than the line.
    Parts s(1, 4, 6);
    ASSERT_TRUE(s.editor.SyncCursor());
    ScoreLine* line = s.editor.GetCurrentLine();
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    const int top = context.GetRowCorner(line->GetFirstStaff()).y;
    LineStaff* last = line->GetLastStaff();
    const int bottom = context.GetRowCorner(last).y + 2 * context.SelectStaffOf(last);
    const int height = bottom - top;
    ASSERT_GT(height, 0);
    // The first window starts 2000 pixels below the line, and its spare height is 300, so the line
    // is wanted 300 / 6 = 50 pixels down: top - 50. The second already holds the whole line. The
    // third is only half the line's height, so there is no room to share and the line's top goes
    // exactly to the window's top.
    const struct {
        CRect window;
        int y;  // the top the view is asked to scroll to; -1: no request
    } table[] = {
        {CRect(0, top + 2000, 800, top + 2000 + height + 300), top - 50},
        {CRect(0, top - 10, 800, top - 10 + height + 300), -1},
        {CRect(0, top + 5, 800, top + 5 + height / 2), top},
    };
    for (const auto& row : table) {
        s.host.view.scrolls.clear();
        s.editor.ScrollToLine(0, &row.window);
        if (row.y < 0) {
            // A request is allowed here as long as it keeps the present height, so a purely
            // horizontal scroll does not fail the test.
            for (const auto& scroll : s.host.view.scrolls) EXPECT_EQ(scroll.y, row.window.top);
        } else {
            ASSERT_EQ(s.host.view.scrolls.size(), 1u);
            EXPECT_EQ(s.host.view.scrolls[0].y, row.y);
        }
    }
}

TEST(ScoreEditorNavigation, ThePageOriginByIndexFollowsThePageIndex) {
    Parts s(1, 4, 20);
    ASSERT_GE(s.part->GetPageCount(), 2);
    ASSERT_TRUE(s.editor.SyncCursor());
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    EXPECT_EQ(s.editor.GetPageOriginByIndex(), context.GetPageOrigin(0));
    s.editor.NextPageIndex();
    EXPECT_EQ(s.editor.GetPageOriginByIndex(), context.GetPageOrigin(1));
    // If both pages had the same origin, the comparisons above would hold even for an editor that
    // ignored its page index.
    EXPECT_NE(context.GetPageOrigin(1), context.GetPageOrigin(0));
}

}  // namespace score_editor_navigation_test
