/*
 * Tests CScrStrucGrid, a tree laid out in four columns: documents, score parts, parts and voices.
 * An item has an id, a row and the id of its parent in the column to its left, while positions are
 * given as column and index, so ids and indexes must be kept apart once items are removed or
 * reordered. Names and sources run side by side, one per row covered, and a source tells which
 * original item that row came from, with -1 for none. Voices are hidden until
 * SetVisibleColumns(4), and some calls pass over them until then.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "score/score_structure.h"

namespace score_structure_grid_test {

using Names = std::vector<std::string>;
using Sources = std::vector<std::int16_t>;
constexpr int D = CScrStrucGrid::kDocuments;
constexpr int S = CScrStrucGrid::kScoreParts;
constexpr int P = CScrStrucGrid::kParts;
constexpr int V = CScrStrucGrid::kVoices;

// Appends an original item (its own id as its source); its index, which is its id.
int Add(CScrStrucGrid& grid, int column, int parent, int row, Names names = {"x"}, COLORREF colour = 0) {
    CScrStrucItem item;
    item.parent = std::int16_t(parent);
    item.row = std::int16_t(row);
    item.names = std::move(names);
    item.colour = colour;
    // The id is given out while appending, so the source can be filled in only afterwards. Index
    // and id are equal as long as nothing has been removed from the column.
    const int index = grid.AppendWithNewId(column, item);
    grid.Items(column)[std::size_t(index)].sources = {grid.Items(column)[std::size_t(index)].id};
    return index;
}

const CScrStrucItem& ById(const CScrStrucGrid& grid, int column, int id) {
    // A missing id is reported as a failure, and item 0 stands in for it, so that -1 is not used
    // as an index; the column must not be empty.
    const int index = grid.IndexOfId(column, id);
    EXPECT_GE(index, 0) << "column " << column << " id " << id;
    return grid.Items(column)[std::size_t(index < 0 ? 0 : index)];
}

std::vector<int> Rows(const CScrStrucGrid& grid, int column) {
    std::vector<int> out;
    for (const CScrStrucItem& item : grid.Items(column)) out.push_back(item.row);
    return out;
}

std::vector<int> Parents(const CScrStrucGrid& grid, int column) {
    std::vector<int> out;
    for (const CScrStrucItem& item : grid.Items(column)) out.push_back(item.parent);
    return out;
}

void Select(CScrStrucGrid& grid, int column, std::vector<int> indexes) {
    for (int i : indexes) grid.Items(column)[std::size_t(i)].SetSelected(true);
}

std::vector<int> SelectedIn(const CScrStrucGrid& grid, int column) {
    // Reads the flag of each item itself, so it also finds selected voices while their column is
    // hidden, which CountSelected leaves out.
    std::vector<int> out;
    for (std::size_t i = 0; i < grid.Items(column).size(); ++i)
        if (grid.Items(column)[i].IsSelected()) out.push_back(int(i));
    return out;
}

// One document, score part "Piano" with parts "Right" (voice colour 10) and "Left" (colour 20).
CScrStrucGrid PianoGrid() {
    CScrStrucGrid grid;
    Add(grid, D, -1, 0);
    Add(grid, S, 0, 0, {"Piano"});
    Add(grid, P, 0, 0, {"Right"});
    Add(grid, P, 0, 1, {"Left"});
    Add(grid, V, 0, 0, {"r"}, 10);
    Add(grid, V, 1, 1, {"l"}, 20);
    grid.UpdateRowCount();
    return grid;
}

TEST(ScoreStructureGrid, LookupsAndRowCount) {
    CScrStrucGrid grid;
    Add(grid, D, -1, 0);
    Add(grid, S, 0, 3, {"a", "b"});
    Add(grid, S, 0, 0);
    Add(grid, S, 9, 6);  // its parent does not exist
    // Gives the item an id that differs from its index, so a lookup that mixes up the two fails.
    grid.Items(S)[0].id = 7;
    EXPECT_EQ(grid.IndexOfId(S, 7), 0);
    EXPECT_EQ(grid.IndexOfId(S, 1), 1);
    EXPECT_EQ(grid.IndexOfId(S, 0), -1);
    EXPECT_EQ(grid.FindParent(S, 1), (ScrStrucPos{D, 0}));
    EXPECT_EQ(grid.FindParent(S, 2), ScrStrucPos{});
    EXPECT_EQ(grid.FindParent(D, 0), ScrStrucPos{});
    EXPECT_EQ(grid.ChildIndexes(D, 0), (std::vector<int>{0, 1}));
    // The item starts at row 3 and has two names, so it covers rows 3 and 4. With true row 4 finds
    // it; with false row 4 finds nothing and row 3, its first, does.
    EXPECT_EQ(grid.ItemAtRow(S, 4, true), (ScrStrucPos{S, 0}));
    EXPECT_EQ(grid.ItemAtRow(S, 4, false), ScrStrucPos{});
    EXPECT_EQ(grid.ItemAtRow(S, 3, false), (ScrStrucPos{S, 0}));
    // The second field of the result holds a row here and not an index.
    EXPECT_EQ(grid.GetItemRow(S, 2), (ScrStrucPos{S, 6}));
    EXPECT_EQ(grid.Items(S)[0].DisplayName(), "a / b");

    // The last visible item is at row 6, so there are 7 rows; the voice at row 20 makes 21 once
    // its column is shown.
    EXPECT_EQ(grid.UpdateRowCount(), 7);
    Add(grid, V, -1, 20);  // hidden voices do not count
    EXPECT_EQ(grid.UpdateRowCount(), 7);
    grid.SetVisibleColumns(4);
    EXPECT_EQ(grid.UpdateRowCount(), 21);
    EXPECT_EQ(CScrStrucGrid().UpdateRowCount(), 0);
}

TEST(ScoreStructureGrid, BadArgumentsChangeNothing) {
    CScrStrucGrid grid = PianoGrid();
    // The copy is compared at the end: rows must be the same, and an unchanged nextId shows that
    // no refused call used up an id.
    const CScrStrucGrid before = grid;
    const ScrStrucPos none{};
    EXPECT_EQ(grid.ItemAtRow(4, 0, true), none);
    EXPECT_EQ(grid.ItemAtRow(P, -1, true), none);
    EXPECT_EQ(grid.ItemAtRow(P, 16384, true), none);
    EXPECT_EQ(grid.GetItemRow(P, 2), none);
    EXPECT_EQ(grid.GetItemRow(-1, 0), none);
    EXPECT_EQ(grid.NextSelectedInColumn({4, 0}), none);
    EXPECT_EQ(grid.InsertItem(-1, 0), -1);
    EXPECT_EQ(grid.InsertItem(P, 16384), -1);
    EXPECT_EQ(grid.InsertAtUserRow(4, 0), -1);
    EXPECT_EQ(grid.OpenRow(4, 0), 0);
    EXPECT_EQ(grid.OpenRow(P, -1), 0);
    EXPECT_EQ(grid.DuplicateItem({P, 2}, 0), -1);
    EXPECT_EQ(grid.DuplicateItem({P, 0}, 16384), -1);
    EXPECT_EQ(grid.DuplicatePadded({4, 0}, 0, 3), -1);
    EXPECT_EQ(grid.RemoveItem({S, 1}), 0);
    EXPECT_EQ(grid.RemoveItem({-1, -1}), 0);
    // Something has to be selected here, or the move would return 0 for want of a selection and
    // prove nothing about the hidden column.
    Select(grid, V, {0});
    EXPECT_EQ(grid.MoveSelectedRows(V, 1), 0);  // voices hidden
    grid.Items(V)[0].SetSelected(false);
    Select(grid, P, {0});
    EXPECT_EQ(grid.MoveSelectedRows(P, 16384), 0);
    EXPECT_EQ(grid.MoveSelectedRows(P, 0), 0);
    EXPECT_FALSE(grid.StepItemRow(P, 0, -1));
    grid.Items(P)[0].SetSelected(false);
    EXPECT_EQ(grid.MergeItemInto({P, 0}, 0, {D, 0}, 2, CScrStrucGrid::kMatchByName),
              -1);  // not the next column
    EXPECT_EQ(grid.MergeItemInto({P, 5}, 0, {S, 0}, 2, CScrStrucGrid::kMatchByName), -1);
    EXPECT_EQ(grid.FindChildByName({S, 3}, "Right", 0), -1);
    for (int c = 0; c < CScrStrucGrid::kColumns; ++c) {
        EXPECT_EQ(Rows(grid, c), Rows(before, c)) << c;
        EXPECT_EQ(grid.GetColumn(c).nextId, before.GetColumn(c).nextId) << c;
    }
}

TEST(ScoreStructureGrid, InsertMovesTheOccupiedBlockDownByOneRow) {
    // A spans rows 0-1, B row 2; the row count is 3.
    struct Case {
        int row;
        int rowA, rowB;
    };
    // At row 0 the new item pushes A to rows 1-2, and A in turn pushes B to 3. At row 2 just B
    // moves. Rows 3 and 7 are free, so nothing moves, and 7 even lies past the row count.
    const Case cases[] = {{0, 1, 3}, {2, 0, 3}, {3, 0, 2}, {7, 0, 2}};
    for (const Case& c : cases) {
        CScrStrucGrid grid;
        Add(grid, S, -1, 0, {"a", "b"});
        Add(grid, S, -1, 2);
        grid.UpdateRowCount();
        EXPECT_EQ(grid.InsertItem(S, c.row), 2);
        EXPECT_EQ(Rows(grid, S), (std::vector<int>{c.rowA, c.rowB, c.row})) << c.row;
        const CScrStrucItem& item = grid.Items(S)[2];
        EXPECT_EQ(item.id, 2);
        EXPECT_EQ(item.sources, Sources{-1});
        EXPECT_EQ(item.names, Names{""});
        EXPECT_EQ(item.parent, -1);
        EXPECT_EQ(grid.GetColumn(S).nextId, 3);
    }
}

TEST(ScoreStructureGrid, InsertAtUserRowTakesAParentAndTheSelection) {
    CScrStrucGrid grid;
    Add(grid, D, -1, 0);
    Add(grid, D, -1, 4);
    Add(grid, S, 0, 0);
    Add(grid, S, 1, 4);
    Add(grid, P, 0, 0);
    Add(grid, P, 1, 4);
    // This part has no parent, so the insert below must skip it and take the parent of the part
    // before it in the list.
    Add(grid, P, -1, 5);
    grid.UpdateRowCount();
    Select(grid, P, {0});
    Select(grid, D, {1});

    // The nearest earlier part with a parent is the second one.
    EXPECT_EQ(grid.InsertAtUserRow(P, 1), 3);
    EXPECT_EQ(grid.Items(P)[3].parent, 1);
    EXPECT_EQ(grid.CountSelected(), 1);
    EXPECT_EQ(SelectedIn(grid, P), (std::vector<int>{3}));

    // A document brings a score part of its own.
    EXPECT_EQ(grid.InsertAtUserRow(D, 8), 2);
    EXPECT_EQ(grid.Items(S).size(), 3u);
    EXPECT_EQ(grid.Items(S)[2].parent, 2);
    EXPECT_EQ(grid.Items(S)[2].row, 8);
    EXPECT_EQ(grid.FirstSelected(), (ScrStrucPos{D, 2}));
    EXPECT_EQ(grid.CountSelected(), 1);

    // Without any parented item the first item of the column to the left is the parent.
    CScrStrucGrid orphans;
    Add(orphans, D, -1, 0);
    Add(orphans, D, -1, 1);
    Add(orphans, S, -1, 0);
    orphans.UpdateRowCount();
    EXPECT_EQ(orphans.InsertAtUserRow(S, 0), 1);
    EXPECT_EQ(orphans.Items(S)[1].parent, 0);
    // The insert still succeeds when the column to the left is empty.
    EXPECT_EQ(orphans.InsertAtUserRow(V, 0), 0);
    EXPECT_EQ(orphans.Items(V)[0].parent, -1);  // no parts at all
}

TEST(ScoreStructureGrid, DuplicateCopiesTheSubtreeWithoutTheParent) {
    CScrStrucGrid grid = PianoGrid();
    EXPECT_EQ(grid.DuplicateItem({S, 0}, 1), 1);
    const CScrStrucItem& copy = grid.Items(S)[1];
    EXPECT_EQ(copy.id, 1);
    EXPECT_EQ(copy.parent, -1);
    EXPECT_EQ(copy.row, 1);
    // The copy has a new id but keeps the source of the original, so where it came from is not
    // lost.
    EXPECT_EQ(copy.sources, Sources{0});
    EXPECT_EQ(copy.names, Names{"Piano"});
    // "Right" is copied to row 1, pushing "Left" to 2; "Left" then to row 3.
    EXPECT_EQ(Rows(grid, P), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(Parents(grid, P), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(Rows(grid, V), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_EQ(Parents(grid, V), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(grid.Items(V)[3].colour, 20u);
    EXPECT_EQ(grid.Items(P)[3].names, Names{"Left"});

    // The copy fails the check until it gets a parent.
    EXPECT_EQ(grid.Validate(), CScrStrucGrid::kNoParent);
    EXPECT_EQ(grid.FirstSelected(), (ScrStrucPos{S, 1}));
    EXPECT_EQ(grid.CountSelected(), 1);

    // The width of 3 is filled from the front: two rows of "---" with source -1, then the one name
    // of the part.
    const int padded = grid.DuplicatePadded({P, 0}, 9, 3);
    EXPECT_EQ(grid.Items(P)[std::size_t(padded)].names, (Names{"---", "---", "Right"}));
    EXPECT_EQ(grid.Items(P)[std::size_t(padded)].sources, (Sources{-1, -1, 0}));
}

TEST(ScoreStructureGrid, RemoveCountsTheSubtree) {
    struct Case {
        ScrStrucPos pos;
        int removed;
        std::size_t documents, scoreParts, parts, voices;
    };
    // The count includes the item itself: the document takes one score part, two parts and two
    // voices with it, 1 + 1 + 2 + 2 = 6.
    const Case cases[] = {
        {{D, 0}, 6, 0, 0, 0, 0},
        {{S, 0}, 5, 1, 0, 0, 0},
        {{P, 1}, 2, 1, 1, 1, 1},
        {{V, 0}, 1, 1, 1, 2, 1},
    };
    for (const Case& c : cases) {
        CScrStrucGrid grid = PianoGrid();
        EXPECT_EQ(grid.RemoveItem(c.pos), c.removed) << c.pos.column;
        EXPECT_EQ(grid.Items(D).size(), c.documents);
        EXPECT_EQ(grid.Items(S).size(), c.scoreParts);
        EXPECT_EQ(grid.Items(P).size(), c.parts);
        EXPECT_EQ(grid.Items(V).size(), c.voices);
    }
    CScrStrucGrid grid = PianoGrid();
    grid.RemoveItem({P, 0});
    EXPECT_EQ(grid.Items(V)[0].names, Names{"l"});  // the later voice moved up
}

TEST(ScoreStructureGrid, Selection) {
    CScrStrucGrid grid;
    // Rows 2, 0, 3 and 1 belong to indexes 0 to 3. A range is taken by rows, so from index 2 (row
    // 3) to index 3 (row 1) it covers rows 1 to 3 and with them indexes 0, 2 and 3.
    for (int row : {2, 0, 3, 1}) Add(grid, S, -1, row);
    Add(grid, V, -1, 0);
    grid.SelectRange({S, 2}, {S, 3});  // rows 3 and 1
    EXPECT_EQ(SelectedIn(grid, S), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(grid.FirstSelected(), (ScrStrucPos{S, 0}));
    EXPECT_EQ(grid.NextSelectedInColumn({S, 1}), (ScrStrucPos{S, 2}));
    EXPECT_EQ(grid.NextSelectedInColumn({S, 4}), ScrStrucPos{});

    // No column has the number -1, so this clears the whole selection.
    grid.DeselectOtherColumns(-1);
    grid.SelectRange({S, 1}, {S, 1});
    EXPECT_EQ(SelectedIn(grid, S), (std::vector<int>{1}));
    grid.SelectRange({S, 1}, {V, 0});  // two columns
    grid.SelectRange({V, 0}, {V, 0});  // a hidden column
    EXPECT_EQ(grid.CountSelected(), 1);

    Select(grid, V, {0});
    EXPECT_EQ(grid.CountSelected(), 1);  // hidden voices are not counted
    grid.SetVisibleColumns(4);
    EXPECT_EQ(grid.CountSelected(), 2);
    grid.DeselectOtherColumns(V);
    EXPECT_EQ(grid.FirstSelected(), (ScrStrucPos{V, 0}));
}

TEST(ScoreStructureGrid, MoveSelectedRows) {
    // Items A, B, C, D of one column at rows 0, 1, 2, 3.
    struct Case {
        std::vector<int> selected;
        int count;
        int result;
        std::vector<int> rows;
    };
    // The result tells whether anything moved, so a move by -3 that stops after one row still
    // gives 1. Unselected items fill the rows that become free: with A and C moved by 2 to rows 2
    // and 4, B and D close up to rows 0 and 1.
    const Case cases[] = {
        {{1}, 1, 1, {0, 2, 1, 3}},  {{1}, -3, 1, {1, 0, 2, 3}},  // stops at row 0
        {{0}, -1, 0, {0, 1, 2, 3}}, {{1, 2}, -1, 1, {2, 0, 1, 3}}, {{0, 2}, 2, 1, {2, 0, 4, 1}},
        {{}, 1, 0, {0, 1, 2, 3}},   {{}, -1, 0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        CScrStrucGrid grid;
        for (int row = 0; row < 4; ++row) Add(grid, P, -1, row);
        grid.UpdateRowCount();
        Select(grid, P, c.selected);
        EXPECT_EQ(grid.MoveSelectedRows(P, c.count), c.result) << c.count;
        EXPECT_EQ(Rows(grid, P), c.rows) << c.count;
    }
}

// Documents D0-D2 (D2 childless); score parts S0, S2 under D0 and S1, S3 (no parts) under D1;
// parts P0, P1 under S0, P2 (two rows) under S1, P3 under S2; voices V0, V1 under P0, V2 under
// P1, V3 under P2, V4 under P3.
CScrStrucGrid ArrangeGrid() {
    CScrStrucGrid grid;
    for (int row = 0; row < 3; ++row) Add(grid, D, -1, row);
    Add(grid, S, 0, 0);
    Add(grid, S, 1, 1);
    Add(grid, S, 0, 2);
    Add(grid, S, 1, 3);
    Add(grid, P, 0, 0);
    Add(grid, P, 0, 1);
    Add(grid, P, 1, 2, {"a", "b"});
    Add(grid, P, 2, 3);
    for (int parent : {0, 0, 1, 2, 3}) Add(grid, V, parent, int(grid.Items(V).size()));
    return grid;
}

TEST(ScoreStructureGrid, ArrangePacksAndCentres) {
    struct Case {
        int visible;
        std::vector<int> documents, scoreParts, parts, voices;  // rows by id
    };
    // With three columns shown the parts are packed first, in the order of their documents and
    // score parts: P0 0, P1 1, P3 2, P2 3-4. A parent goes to the middle row of its children,
    // rounded down, so S0 over rows 0 and 1 gets 0 and D0 over rows 0 and 2 gets 1. S3 and D2 have
    // no children and take the next row, 4. With four columns shown the voices are packed first,
    // and P0 to P3 follow them to rows 0, 2, 4 and 3.
    const Case cases[] = {
        {3, {1, 3, 4}, {0, 3, 2, 4}, {0, 1, 3, 2}, {0, 1, 2, 4, 3}},
        {4, {2, 4, 5}, {1, 4, 3, 5}, {0, 2, 4, 3}, {0, 1, 2, 4, 3}},
    };
    for (const Case& c : cases) {
        CScrStrucGrid grid = ArrangeGrid();
        grid.SetVisibleColumns(c.visible);
        grid.Arrange();
        const std::vector<int>* expected[] = {&c.documents, &c.scoreParts, &c.parts, &c.voices};
        for (int column = 0; column < CScrStrucGrid::kColumns; ++column)
            for (std::size_t id = 0; id < expected[column]->size(); ++id) {
                const CScrStrucItem& item = ById(grid, column, int(id));
                EXPECT_EQ(item.row, (*expected[column])[id])
                    << c.visible << " column " << column << " id " << id;
                EXPECT_EQ(item.flags, 0);
            }
    }
}

TEST(ScoreStructureGrid, ArrangePutsAnOrphanedScorePartLast) {
    CScrStrucGrid grid;
    Add(grid, D, -1, 0);
    Add(grid, S, 0, 5);
    Add(grid, S, 7, 0);  // its document is gone
    Add(grid, S, 0, 9);
    for (int parent = 0; parent < 3; ++parent) Add(grid, P, parent, parent);
    // The orphan had the topmost row, 0, and still comes after the two score parts of the existing
    // document.
    grid.Arrange();
    EXPECT_EQ(ById(grid, S, 0).row, 0);
    EXPECT_EQ(ById(grid, S, 2).row, 1);
    EXPECT_EQ(ById(grid, S, 1).row, 2);
    EXPECT_EQ(ById(grid, D, 0).row, 0);
}

TEST(ScoreStructureGrid, MergeKeepsAChildlessDocumentDeselected) {
    CScrStrucGrid grid;
    for (int row = 0; row < 3; ++row) Add(grid, D, -1, row);
    Add(grid, S, 0, 0, {"first"});
    Add(grid, S, 1, 1, {"second"});
    Add(grid, P, 0, 0, {"p"});
    Add(grid, P, 1, 1, {"q"});
    grid.UpdateRowCount();
    // All three documents are selected. The first is the target, the second gives up its score
    // part to it and is removed, and the third has none to give, so it stays and just loses its
    // selection.
    Select(grid, D, {0, 1, 2});
    grid.MergeSelected();

    EXPECT_EQ(grid.CountSelected(), 0);
    ASSERT_EQ(grid.Items(D).size(), 2u);
    EXPECT_EQ(grid.Items(D)[1].id, 2);
    EXPECT_EQ(Rows(grid, D), (std::vector<int>{0, 1}));
    ASSERT_EQ(grid.Items(S).size(), 2u);
    EXPECT_EQ(Parents(grid, S), (std::vector<int>{0, 0}));
    // The score part was copied across and so has the new id 2, while source 1 still names the
    // original.
    EXPECT_EQ(grid.Items(S)[1].id, 2);
    EXPECT_EQ(grid.Items(S)[1].sources, Sources{1});
    EXPECT_EQ(grid.Items(S)[1].names, Names{"second"});
    ASSERT_EQ(grid.Items(P).size(), 2u);
    EXPECT_EQ(grid.Items(P)[1].names, Names{"q"});
    EXPECT_EQ(Parents(grid, P), (std::vector<int>{0, 2}));
    EXPECT_EQ(Rows(grid, S), (std::vector<int>{0, 1}));
    EXPECT_EQ(Rows(grid, P), (std::vector<int>{0, 1}));
}

TEST(ScoreStructureGrid, NameOccurrencesRunOn) {
    CScrStrucGrid grid;
    // Each name has a counter of its own that goes on from call to call, so the order of these
    // pairs matters.
    const std::pair<const char*, int> cases[] = {{"a", 0}, {"a", 1}, {"b", 0}, {"a", 2}, {"b", 1}};
    for (const auto& [name, occurrence] : cases) EXPECT_EQ(grid.NameOccurrence(name), occurrence) << name;
}

TEST(ScoreStructureGrid, JoinMatchesPartsByNameOccurrenceAndVoicesByColour) {
    CScrStrucGrid grid;
    Add(grid, D, -1, 0);
    Add(grid, S, 0, 0, {"Score"});
    Add(grid, S, 0, 2, {"Second"});
    Add(grid, P, 0, 0, {"Voice"});
    Add(grid, P, 0, 1, {"Voice"});
    Add(grid, P, 1, 2, {"Voice"});
    Add(grid, P, 1, 3, {"Voice"});
    Add(grid, V, 0, 0, {"v0"}, 100);
    Add(grid, V, 1, 1, {"v1"}, 100);
    Add(grid, V, 2, 2, {"v2"}, 100);
    Add(grid, V, 3, 3, {"v3"}, 200);
    grid.UpdateRowCount();
    // Parts pair up by name and occurrence: the first "Voice" of one score part with the first of
    // the other, 0 with 2, then 1 with 3. Inside a pair voices match by colour, so v0 takes in v2
    // (both 100), while v1 (100) and v3 (200) stay apart and are padded.
    Select(grid, S, {0, 1});
    grid.JoinSelected();

    EXPECT_EQ(grid.CountSelected(), 0);
    ASSERT_EQ(grid.Items(S).size(), 1u);
    EXPECT_EQ(grid.Items(S)[0].names, (Names{"Score", "Second"}));
    EXPECT_EQ(grid.Items(S)[0].sources, (Sources{0, 1}));
    ASSERT_EQ(grid.Items(P).size(), 2u);
    EXPECT_EQ(ById(grid, P, 0).sources, (Sources{0, 2}));
    EXPECT_EQ(ById(grid, P, 1).sources, (Sources{1, 3}));
    EXPECT_EQ(ById(grid, P, 1).names, (Names{"Voice", "Voice"}));
    ASSERT_EQ(grid.Items(V).size(), 3u);
    EXPECT_EQ(ById(grid, V, 0).names, (Names{"v0", "v2"}));
    EXPECT_EQ(ById(grid, V, 1).names, (Names{"v1", "---"}));
    EXPECT_EQ(ById(grid, V, 1).sources, (Sources{1, -1}));
    // The second part's other-coloured voice is a padded copy under the target's second part.
    const CScrStrucItem& copy = ById(grid, V, 4);
    EXPECT_EQ(copy.parent, 1);
    EXPECT_EQ(copy.names, (Names{"---", "v3"}));
    EXPECT_EQ(copy.sources, (Sources{-1, 3}));
    EXPECT_EQ(copy.colour, 200u);
}

TEST(ScoreStructureGrid, JoinPadsToTheRowTotal) {
    CScrStrucGrid grid;
    Add(grid, D, -1, 0);
    Add(grid, S, 0, 0, {"A", "B"});
    Add(grid, S, 0, 4, {"C", "D", "E"});
    Add(grid, P, 0, 0, {"Flute", "Flute"});
    Add(grid, P, 0, 1, {"Horn", "Horn"});
    Add(grid, P, 1, 4, {"Flute", "Flute", "Flute"});
    Add(grid, P, 1, 5, {"Oboe", "Oboe", "Oboe"});
    // Add leaves a single source, so the sources are set by hand to match the number of names.
    grid.Items(P)[0].sources = {0, 0};
    grid.Items(P)[1].sources = {1, 1};
    grid.Items(P)[2].sources = {2, 2, 2};
    grid.Items(P)[3].sources = {5, 6, 7};
    Add(grid, V, 3, 0, {"ob"}, 100);
    grid.UpdateRowCount();
    Select(grid, S, {0, 1});
    grid.JoinSelected();

    ASSERT_EQ(grid.Items(S).size(), 1u);
    // The 2 rows of the first score part and the 3 of the second make 5. Horn, found in the first
    // alone, is padded behind, and Oboe, found in the second alone, is padded in front by 2 rows.
    EXPECT_EQ(grid.Items(S)[0].RowSpan(), 5);
    EXPECT_EQ(ById(grid, P, 0).names, Names(5, "Flute"));
    EXPECT_EQ(ById(grid, P, 0).sources, (Sources{0, 0, 2, 2, 2}));
    EXPECT_EQ(ById(grid, P, 1).names, (Names{"Horn", "Horn", "---", "---", "---"}));
    EXPECT_EQ(ById(grid, P, 1).sources, (Sources{1, 1, -1, -1, -1}));
    const CScrStrucItem& oboe = ById(grid, P, 4);
    EXPECT_EQ(oboe.parent, 0);
    EXPECT_EQ(oboe.names, (Names{"---", "---", "Oboe", "Oboe", "Oboe"}));
    EXPECT_EQ(oboe.sources, (Sources{-1, -1, 5, 6, 7}));
    ASSERT_EQ(grid.Items(V).size(), 1u);
    // The voice had one name where its part had three; it follows the part's copy and is filled up
    // to 5 as well.
    EXPECT_EQ(grid.Items(V)[0].parent, 4);
    EXPECT_EQ(grid.Items(V)[0].names, (Names{"ob", "---", "---", "---", "---"}));
}

TEST(ScoreStructureGrid, JoinWithAScorePartWithoutPartsLeavesTheTargetAlone) {
    CScrStrucGrid grid;
    Add(grid, D, -1, 0);
    Add(grid, S, 0, 0, {"A"});
    Add(grid, S, 0, 1, {"empty"});
    Add(grid, P, 0, 0, {"Flute"});
    grid.UpdateRowCount();
    Select(grid, S, {0, 1});
    grid.JoinSelected();
    // With no parts to join, both score parts stay as they were, but the selection is still
    // cleared.
    ASSERT_EQ(grid.Items(S).size(), 2u);
    EXPECT_EQ(grid.CountSelected(), 0);
    EXPECT_EQ(grid.Items(S)[0].names, Names{"A"});
    EXPECT_EQ(grid.Items(P)[0].names, Names{"Flute"});
}

TEST(ScoreStructureGrid, ValidateSelectsTheFirstFault) {
    struct Case {
        const char* what;
        std::function<void(CScrStrucGrid&)> edit;
        int error;
        ScrStrucPos selected;
    };
    const Case cases[] = {
        {"fine", [](CScrStrucGrid&) {}, CScrStrucGrid::kOk, {}},
        {"orphan voice", [](CScrStrucGrid& g) { Add(g, V, -1, 5); }, CScrStrucGrid::kNoParent, {V, 2}},
        {"missing parent",
         [](CScrStrucGrid& g) { g.Items(P)[1].parent = 4; },
         CScrStrucGrid::kNoParent,
         {P, 1}},
        {"score part without parts",
         [](CScrStrucGrid& g) {
             Add(g, S, 0, 1);
             Add(g, V, -1, 5);  // a missing parent is found first
         },
         CScrStrucGrid::kNoParent,
         {V, 2}},
        {"score part without parts",
         [](CScrStrucGrid& g) { Add(g, S, 0, 1); },
         CScrStrucGrid::kNoChild,
         {S, 1}},
        {"document without score parts",
         [](CScrStrucGrid& g) { Add(g, D, -1, 1); },
         CScrStrucGrid::kNoChild,
         {D, 1}},
        {"part without voices",
         [](CScrStrucGrid& g) {
             // A part may be without voices, unlike a document without score parts or a score part
             // without parts.
             g.RemoveItem({V, 1});
         },
         CScrStrucGrid::kOk,
         {}},
        {"33 score parts",
         [](CScrStrucGrid& g) {
             // The grid starts with one score part, so 32 more make 33. Each gets a part of its
             // own, under the index that the inner Add returns, since a score part without parts
             // would be a fault in itself.
             for (int k = 1; k < 33; ++k) Add(g, P, Add(g, S, 0, k), k);
         },
         CScrStrucGrid::kTooManyScoreParts,
         {D, 0}},
        {"32 score parts",
         [](CScrStrucGrid& g) {
             for (int k = 1; k < 32; ++k) Add(g, P, Add(g, S, 0, k), k);
         },
         CScrStrucGrid::kOk,
         {}},
        {"5 voices",
         [](CScrStrucGrid& g) {
             // The second part already has a voice, so four more make 5, one over the limit.
             for (int k = 0; k < 4; ++k) Add(g, V, 1, 2 + k);
         },
         CScrStrucGrid::kTooManyVoices,
         {P, 1}},
        {"4 voices",
         [](CScrStrucGrid& g) {
             for (int k = 0; k < 3; ++k) Add(g, V, 1, 2 + k);
         },
         CScrStrucGrid::kOk,
         {}},
    };
    for (const Case& c : cases) {
        CScrStrucGrid grid = PianoGrid();
        c.edit(grid);
        // A selection made before the check: it must be gone when the grid passes and replaced by
        // the item at fault when it does not.
        Select(grid, D, {0});
        EXPECT_EQ(grid.Validate(), c.error) << c.what;
        EXPECT_EQ(grid.FirstSelected(), c.selected) << c.what;
        // CountSelected leaves out hidden voices, so they are counted separately; together there
        // is one selected item on a fault and none otherwise.
        EXPECT_EQ(grid.CountSelected() + int(SelectedIn(grid, V).size()), c.error ? 1 : 0) << c.what;
    }
}

TEST(ScoreStructureGrid, CheckVoiceSourcesRefusesVoicesOfTwoParts) {
    // Reference: part 0 holds voices 0 and 2, part 1 voice 1.
    CScrStrucGrid reference = PianoGrid();
    Add(reference, V, 0, 1, {"r2"}, 20);
    struct Case {
        const char* what;
        std::function<void(CScrStrucGrid&)> edit;
        int error;
    };
    const Case cases[] = {
        {"as filled", [](CScrStrucGrid&) {}, CScrStrucGrid::kOk},
        {"voice of the other part", [](CScrStrucGrid& g) { g.Items(V)[1].parent = 0; },
         CScrStrucGrid::kMixedVoices},
        {"new voice",
         [](CScrStrucGrid& g) {
             g.Items(V)[1].parent = 0;
             // The first source, -1, names no voice, and the voice of the other part comes second;
             // that is accepted beside the voices 0 and 2.
             g.Items(V)[1].sources = {-1, 1};
         },
         CScrStrucGrid::kOk},
        {"voices of both parts moved",
         [](CScrStrucGrid& g) {
             g.Items(V)[2].parent = 1;
             g.Items(V)[0].parent = 1;
         },
         CScrStrucGrid::kMixedVoices},
    };
    for (const Case& c : cases) {
        CScrStrucGrid grid;
        grid.TakeColumns(reference);
        c.edit(grid);
        EXPECT_EQ(grid.CheckVoiceSources(reference), c.error) << c.what;
        EXPECT_EQ(SelectedIn(grid, P).size(), c.error ? 1u : 0u) << c.what;
    }
}

}  // namespace score_structure_grid_test
