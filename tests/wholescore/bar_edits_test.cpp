// Structure edits of a bar on the whole score of the round-trip test: splitting, the time
// signature, relinking staves; each undoes to the file's bytes and redoes to the bytes after it.
// Refused edits record nothing and leave the bytes as they were.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "score/midi_seams.h"
#include "score/paste_map.h"
#include "tests/wholescore/edited_score.h"

namespace {

using namespace edited;

// Runs structure edits on the bars, barlines, measures and staves of a score and checks bytes,
// links and ids afterwards. The first half is driven by tables: an edit is a function that gets an
// Edited score and works through its transaction, and the same shape serves edits that must undo
// and redo and edits that must refuse. The later tests hand their edit to Record, which tells
// whether anything was recorded, and then look at the objects themselves. Smaller tests build a
// bare grid instead and set up its content with a transaction that has no second argument. Scores
// and grids are made anew for each test or table row, so no result depends on an earlier one.
struct Case {
    const char* name;
    std::function<void(Edited&)> edit;
};

// Staff 0 of the piano is an ossia staff above the right hand (1); the left hand is staff 2.
const std::vector<Case>& Edits() {
    // Built on the first call and then shared by reference, so the size used to register the tests
    // and the lookups in the test body see the same table. A case is known by its position here.
    static const std::vector<Case> cases = {
        {"bar with music split", [](Edited& e) { e.Bar(e.Piano(), 0)->Split(9000, e.txn); }},
        {"bar with its own width and parameter 4 split",
         [](Edited& e) { e.Bar(e.Piano(), 1)->Split(5000, e.txn); }},
        {"last bar split", [](Edited& e) { e.Bar(e.Flute(), 1)->Split(4000, e.txn); }},
        {"time signature of its own in a later bar",
         [](Edited& e) { e.Bar(e.Piano(), 3)->SetTimeSignature(e.txn, 5, 8); }},
        {"time signature the bar begins changed",
         [](Edited& e) { e.Bar(e.Piano(), 0)->SetTimeSignature(e.txn, 6, 8); }},
        {"hands exchanged in one bar",
         [](Edited& e) {
             // order[i] is the place that measure i moves to, counted over the ordinary staves
             // only. The piano has three staves, but the ossia staff does not count, so the length
             // is 2 and {1, 0} exchanges the hands.
             const int order[] = {1, 0};
             e.Bar(e.Piano(), 0)->RelinkStaves(order, 2, e.txn, 0);
         }},
        {"hands exchanged to the end of the part",
         [](Edited& e) {
             // The same exchange with kRelinkFollowing starts at bar 1 and also covers the bars
             // after it, where the flag value 0 stops at the bar itself.
             const int order[] = {1, 0};
             e.Bar(e.Piano(), 1)->RelinkStaves(order, 2, e.txn, CSystem::kRelinkFollowing);
         }},
        {"barline with jumps copied onto another part's",
         [](Edited& e) {
             // Source and target lie in different parts, and the source carries jumps, so the edit
             // has to make new jump objects in the target's part as well as change the barline's
             // own values.
             e.EndBarline(e.Piano(), 3)->CopyPropertiesTo(*e.Bar(e.Flute(), 0)->GetStartBarline(), e.txn);
         }},
        {"ending barline copied",
         [](Edited& e) {
             e.Bar(e.Piano(), 1)->GetStartBarline()->CopyPropertiesTo(*e.EndBarline(e.Piano(), 2), e.txn);
         }},
        {"flute bar pasted over a piano bar",
         [](Edited& e) {
             CPasteAssociationsMap map;
             // The position is a variable because CopyInto takes it by reference and moves it on:
             // two pastes starting at 0 leave it at 2 in the BarPaste test.
             int at = 1;
             e.Bar(e.Flute(), 0)->CopyInto(*e.Piano()->GetGrid(), at, e.txn, map, nullptr);
         }},
        {"piano bar pasted as a new bar with its values",
         [](Edited& e) {
             CPasteAssociationsMap map;
             PasteOptions options;
             // With this set, the pasted bar goes in as an additional bar at the position, rather
             // than onto the bar already there.
             options.insertNewBars = 1;
             options.withBarValues = 1;
             int at = 1;
             e.Bar(e.Piano(), 0)->CopyInto(*e.Flute()->GetGrid(), at, e.txn, map, &options);
         }},
        {"bar pasted over a bar that loses its content",
         [](Edited& e) {
             CPasteAssociationsMap map;
             PasteOptions options;
             options.replaceBars = 1;
             options.beforeBarline = 0;
             int at = 2;
             e.Bar(e.Piano(), 1)->CopyInto(*e.Piano()->GetGrid(), at, e.txn, map, &options);
         }},
        {"bar pasted with a template the part lacks",
         [](Edited& e) {
             CPasteAssociationsMap map;
             PasteOptions options;
             // The index is the template of the source staff and the value is the template wanted
             // in the target part. No piano staff has that one, so the paste must also create a
             // staff, and undo must remove it again.
             options.templateMap[1] = 4;
             int at = 0;
             e.Bar(e.Flute(), 0)->CopyInto(*e.Piano()->GetGrid(), at, e.txn, map, &options);
         }},
        {"flute bar joined into the bar before as a new staff",
         [](Edited& e) { EXPECT_TRUE(e.Bar(e.Flute(), 1)->JoinInto(*e.Bar(e.Flute(), 0), e.txn)); }},
    };
    return cases;
}

// The parameter is a position in Edits(), not the case itself.
class BarEdits : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BarEdits, UndoGivesBackTheBytesAndRedoTheEdit) {
    Edited e;
    // The case gets a score of its own, so an edit cannot meet what another one left behind.
    ExpectUndoRedoBytes(e, Edits()[GetParam()].edit);
}

// Range excludes its upper end, so the positions run from 0 to size - 1 and a row added to the
// table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Bars, BarEdits, ::testing::Range<std::size_t>(0, Edits().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, and the names must differ. "bar with music split"
                             // becomes "bar_with_music_split"; two names that differ only in
                             // punctuation would collide.
                             std::string name = Edits()[info.param].name;
                             // Taken by reference, since the characters are replaced in place. The
                             // cast below matters because isalnum is undefined for negative char
                             // values.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// Edits that must refuse: nothing recorded, the file unchanged.
TEST(BarEditsRefused, NothingIsRecordedAndTheFileStaysTheSame) {
    // Where an edit returns something, the function checks that itself. RelinkStaves is called for
    // its effect alone, so its refusals show only in the recording and the bytes checked in the
    // loop below.
    const std::vector<Case> refused = {
        {"split at 0", [](Edited& e) { EXPECT_EQ(e.Bar(e.Piano(), 0)->Split(0, e.txn), nullptr); }},
        {"split at a negative width",
         [](Edited& e) { EXPECT_EQ(e.Bar(e.Piano(), 0)->Split(-100, e.txn), nullptr); }},
        {"split at the nominal width",
         [](Edited& e) {
             // A split point must lie strictly between 0 and the nominal width. The same bar
             // accepts 5000 in the table above, so this case and the next pin the upper limit: the
             // width itself, and one more.
             CSystem* bar = e.Bar(e.Piano(), 1);
             EXPECT_EQ(bar->Split(bar->GetNominalWidth(), e.txn), nullptr);
         }},
        {"split beyond the nominal width",
         [](Edited& e) {
             CSystem* bar = e.Bar(e.Piano(), 1);
             EXPECT_EQ(bar->Split(bar->GetNominalWidth() + 1, e.txn), nullptr);
         }},
        {"time signature already in force",
         [](Edited& e) {
             // GetTimeSignatureChunk gives the signature in force, and asking for the same values
             // again is answered with that chunk. So this refusal returns an object, unlike Split,
             // which returns null.
             CSystem* bar = e.Bar(e.Piano(), 1);
             auto* time = dynamic_cast<ly::ITimeSignatureChunk*>(bar->GetTimeSignatureChunk());
             // A failed ASSERT leaves only this function, not the whole test; the loop below still
             // makes its own checks.
             ASSERT_NE(time, nullptr);
             EXPECT_EQ(bar->SetTimeSignature(e.txn, time->GetNumerator(), time->GetDenominator()),
                       bar->GetTimeSignatureChunk());
         }},
        {"relink with a wrong count",
         [](Edited& e) {
             // The order is a proper permutation of three, so only the count is wrong: the bar has
             // two ordinary staves, and its ossia staff must not be counted as the third.
             const int order[] = {1, 0, 2};
             e.Bar(e.Piano(), 0)->RelinkStaves(order, 3, e.txn, 0);
         }},
        {"relink to a place outside the bar",
         [](Edited& e) {
             // Staff 2 does exist in the grid, but places are counted over the ordinary staves, so
             // only 0 and 1 are valid here.
             const int order[] = {2, 0};
             e.Bar(e.Piano(), 0)->RelinkStaves(order, 2, e.txn, 0);
         }},
        {"relink with a place wanted twice",
         [](Edited& e) {
             // Both measures ask for place 0 and nobody takes place 1. The order must be a
             // permutation, or one measure would have nowhere to go.
             const int order[] = {0, 0};
             e.Bar(e.Piano(), 0)->RelinkStaves(order, 2, e.txn, 0);
         }},
        {"relink that changes nothing",
         [](Edited& e) {
             // Each measure keeps its place, in this bar and in the following ones, so there is no
             // exchange to record.
             const int order[] = {0, 1};
             e.Bar(e.Piano(), 0)->RelinkStaves(order, 2, e.txn, CSystem::kRelinkFollowing);
         }},
        {"join with every staff of the bar taken",
         [](Edited& e) { EXPECT_FALSE(e.Bar(e.Piano(), 1)->JoinInto(*e.Bar(e.Piano(), 0), e.txn)); }},
        {"bar joined into itself",
         [](Edited& e) { EXPECT_FALSE(e.Bar(e.Flute(), 1)->JoinInto(*e.Bar(e.Flute(), 1), e.txn)); }},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        Edited e;
        // Taken before the edit, so the comparison also catches a change that was made directly on
        // the score without being recorded.
        const Bytes before = lytest::SaveScore(e.Score());
        // False means that the edit left nothing in the undo history.
        EXPECT_FALSE(Record(e, c.edit));
        EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
    }
}

TEST(BarSplit, WidthsParametersAndContentFollowTheSplitPoint) {
    Edited e;
    CSystemManager* grid = e.Piano()->GetGrid();
    CSystem* bar = e.Bar(e.Piano(), 1);
    // Set outside Record, as preparation. The width is shared out exactly: a split at 8000 leaves
    // 8000 in the old bar and 21336 - 8000 = 13336 in the new one.
    bar->SetWidth(21336);
    const int bars = grid->GetSystemCount();
    const std::size_t chunks = bar->GetMeasure(1)->GetChunks().size();
    // With no chunks, the check that none are lost would hold without proving anything.
    ASSERT_GT(chunks, 0u);
    CSystem* made = nullptr;
    ASSERT_TRUE(Record(e, [&](Edited& x) { made = bar->Split(8000, x.txn); }));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(grid->GetSystemCount(), bars + 1);
    EXPECT_EQ(bar->GetNext(), made);
    EXPECT_EQ(bar->GetNominalWidth(), 8000);
    EXPECT_EQ(made->GetNominalWidth(), 13336);
    // Parameters 0 to 3 are copied to the new bar. Parameter 4 is treated differently: the old bar
    // keeps its 7 and the new one starts at 0.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(made->GetParamValue(p), bar->GetParamValue(p)) << p;
    EXPECT_EQ(bar->GetParamValue(4), 7);
    EXPECT_EQ(made->GetParamValue(4), 0);
    // The chunks are shared out between the two halves, none lost.
    const std::size_t left = bar->GetMeasure(1)->GetChunks().size();
    const std::size_t right = made->GetMeasure(1)->GetChunks().size();
    EXPECT_EQ(left + right, chunks);
    // The barline that ended the bar ends the new one.
    EXPECT_EQ(made->GetEndBarline()->GetKind(), CBarlineChunk::kRepeatEnd);
}

TEST(BarTimeSignature, ABarWithoutItsOwnGetsANewOneThatLaterBarsFollow) {
    Edited e;
    // Looks for the first bar after bar 0 that only follows an earlier signature. Starting at 1
    // ensures that there is a previous bar to compare with at the end; running out of bars ends
    // the loop with null, which the assertion below reports.
    int b = 1;
    while (e.Bar(e.Piano(), b) && e.Bar(e.Piano(), b)->OwnsTimeSignature()) ++b;
    CSystem* bar = e.Bar(e.Piano(), b);
    ASSERT_NE(bar, nullptr);
    CChunk* made = nullptr;
    ASSERT_TRUE(Record(e, [&](Edited& x) { made = bar->SetTimeSignature(x.txn, 5, 8); }));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(bar->OwnsTimeSignature());
    auto* time = dynamic_cast<ly::ITimeSignatureChunk*>(made);
    EXPECT_EQ(time->GetNumerator(), 5);
    EXPECT_EQ(time->GetDenominator(), 8);
    // The next bar follows the new signature only if it has none of its own, and the edited bar
    // may be the last one.
    if (CSystem* next = bar->GetNext(); next && !next->OwnsTimeSignature())
        EXPECT_EQ(next->GetTimeSignatureChunk(), made);
    // The change works forwards only: the bar before keeps the signature it had.
    EXPECT_NE(bar->GetPrev()->GetTimeSignatureChunk(), made);
}

TEST(BarRelink, MeasuresChangeStavesAndOssiaStavesAreMatched) {
    Edited e;
    CSystemManager* grid = e.Piano()->GetGrid();
    CStaff* right = e.Staff(e.Piano(), 1);
    CStaff* left = e.Staff(e.Piano(), 2);
    CSystem* bar = e.Bar(e.Piano(), 0);
    // The measures are fetched before the edit, because afterwards the same index may lead to
    // another measure or another staff.
    CMeasure* rightMeasure = bar->GetMeasure(1);
    CMeasure* leftMeasure = bar->GetMeasure(2);
    CMeasure* ossiaMeasure = bar->GetMeasure(0);
    const int order[] = {1, 0};
    ASSERT_TRUE(Record(e, [&](Edited& x) { bar->RelinkStaves(order, 2, x.txn, 0); }));
    // The left hand got an ossia staff above like the right hand's; the measures went along.
    EXPECT_EQ(grid->GetStaffCount(), 4);
    EXPECT_EQ(left->CountOssiaAbove(), 1);
    EXPECT_EQ(right->CountOssiaAbove(), 1);
    // Positions are asked of the staves again, since a staff was added and the indices from before
    // need not hold.
    EXPECT_EQ(bar->GetMeasure(right->GetIndex()), leftMeasure);
    EXPECT_EQ(bar->GetMeasure(left->GetIndex()), rightMeasure);
    // The ossia measure belongs with the right hand's measure, so it moves along to the ossia
    // staff that was made for the left hand.
    EXPECT_EQ(bar->GetMeasure(left->GetOssiaAbove(0)->GetIndex()), ossiaMeasure);
    // The next bar is untouched.
    EXPECT_EQ(e.Bar(e.Piano(), 1)->GetMeasure(right->GetIndex())->GetStaff(), right);
}

TEST(BarRelink, AThreeWayRotationTakesTwoExchanges) {
    Edited e;
    CSystemManager* grid = e.Flute()->GetGrid();
    CEditTransaction& txn = e.txn;
    // The two extra staves are added between a Begin and End of their own, so that the last undo
    // group, read below, holds the relink alone.
    txn.Begin(1);
    grid->InsertStaffAt(txn, CStaff::kNormal, 1);
    grid->InsertStaffAt(txn, CStaff::kNormal, 2);
    txn.End();
    CSystem* bar = e.Bar(e.Flute(), 0);
    CMeasure* m[3] = {bar->GetMeasure(0), bar->GetMeasure(1), bar->GetMeasure(2)};
    // Measures of an inserted staff start hidden; showing them makes the three alike before they
    // rotate.
    for (CMeasure* shown : m) shown->SetShown(true);
    const int order[] = {2, 0, 1};  // 0 to place 2, 1 to place 0, 2 to place 1
    ASSERT_TRUE(Record(e, [&](Edited& x) { bar->RelinkStaves(order, 3, x.txn, 0); }));
    EXPECT_EQ(bar->GetMeasure(2), m[0]);
    EXPECT_EQ(bar->GetMeasure(0), m[1]);
    EXPECT_EQ(bar->GetMeasure(1), m[2]);
    // A cycle of three needs two exchanges. From m0, m1, m2, exchanging places 0 and 2 gives m2,
    // m1, m0, and then places 0 and 1 gives m1, m2, m0, which is the order expected above.
    int swaps = 0;
    // Only the last group is examined, and operations of other kinds in it are passed over.
    for (const auto& member : e.undo.GetGroup(e.undo.GetGroupCount() - 1)->GetMembers())
        if (dynamic_cast<COpSwapMeasures*>(member.get())) ++swaps;
    EXPECT_EQ(swaps, 2);
}

TEST(BarTests, EmptinessAroundABarAndFlaggedMeasures) {
    gridtest::Grid g(2, 4);
    CSystem* bar = g.Bar(1);
    EXPECT_TRUE(bar->AllPrecedingEmpty());
    EXPECT_TRUE(bar->AllFollowingEmpty());
    g.Bar(0)->GetMeasure(1)->SetRepeatLast(false);
    EXPECT_FALSE(bar->HasFlaggedMeasure());
    // Selecting one whole measure is enough to flag its bar, and the flag does not spread to bar
    // 2.
    g.Bar(1)->GetMeasure(1)->SetWholeSelected();
    EXPECT_TRUE(bar->HasFlaggedMeasure());
    EXPECT_FALSE(g.Bar(2)->HasFlaggedMeasure());
    // The argument of HasVisibleFrom is the first staff looked at. With staff 0 hidden, staff 1
    // still makes the bar visible; once both are hidden, even a search from 0 finds nothing.
    g.Bar(1)->GetMeasure(0)->SetShown(false);
    EXPECT_TRUE(bar->HasVisibleFrom(1));
    g.Bar(1)->GetMeasure(1)->SetShown(false);
    EXPECT_FALSE(bar->HasVisibleFrom(0));
}

// DetachIfEmpty, as a table: which bar of four, its content, and whether the edge rule applies.
TEST(BarDetachIfEmpty, OnlyEmptyBarsGoAndWithEdgesOnlyAtAnEmptyEnd) {
    // A bar goes only if it is empty itself. With the edge rule, the bars on at least one side of
    // it, up to that end of the grid, must be empty too.
    struct Row {
        int bar;
        int fullBar;  // a bar given a time signature of its own (-1: none)
        bool edges;
        bool goes;
    };
    // For example, with bar 0 full, bar 1 goes under the edge rule because bars 2 and 3 are empty.
    // With bar 3 full it goes because bar 0 is empty. With bar 1 itself full it stays, whatever
    // the rule.
    const Row rows[] = {
        {1, -1, false, true}, {1, -1, true, true}, {1, 1, false, false}, {1, 0, true, true},
        {1, 3, true, true},   {2, 0, false, true}, {1, 0, false, true},  {2, 1, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bar << " " << r.fullBar << " " << r.edges);
        gridtest::Grid g(2, 4);
        ly::ScopedService<ly::ScoreObjectCreatorService> symbols(&ly::CreateSymbolObject);
        // The transaction only prepares the content. It draws ids from the grid's own counter, so
        // that a new chunk does not get the id of an object already there.
        CEditTransaction plain(&g.doc, nullptr, &g.doc.counter);
        if (r.fullBar >= 0) {
            plain.Begin(0);
            InsertTimeSignatureChunk(plain, g.Bar(r.fullBar), plain.NextObjectId());
            plain.End();
        }
        CSystem* bar = g.Bar(r.bar);
        // The id is read first, so that the bar can be looked for afterwards without using a
        // pointer that may no longer be good.
        const std::uint32_t id = bar->GetObjectId();
        EXPECT_EQ(bar->DetachIfEmpty(nullptr, r.edges), r.goes);
        EXPECT_EQ(g.grid->FindSystemById(id) == nullptr, r.goes);
        EXPECT_EQ(g.grid->GetSystemCount(), r.goes ? 3 : 4);
    }
}

TEST(BarDetachIfEmpty, EdgesKeepABarBetweenFullBars) {
    gridtest::Grid g(1, 4);
    ly::ScopedService<ly::ScoreObjectCreatorService> symbols(&ly::CreateSymbolObject);
    CEditTransaction plain(&g.doc, nullptr, &g.doc.counter);
    plain.Begin(0);
    // Bars 0 and 3 are full, so bar 1 has content on both sides: bar 0 before it and bar 3 beyond
    // the empty bar 2. The edge rule must therefore keep it, and only the call without the rule
    // removes it.
    InsertTimeSignatureChunk(plain, g.Bar(0), plain.NextObjectId());
    InsertTimeSignatureChunk(plain, g.Bar(3), plain.NextObjectId());
    plain.End();
    EXPECT_FALSE(g.Bar(1)->DetachIfEmpty(nullptr, true));
    EXPECT_EQ(g.grid->GetSystemCount(), 4);
    // When a list is passed, the detached objects are put into it and belong to the caller.
    ObjectList released;
    EXPECT_TRUE(g.Bar(1)->DetachIfEmpty(&released, false));
    EXPECT_EQ(g.grid->GetSystemCount(), 3);
    EXPECT_FALSE(released.empty());
    // Nobody else owns these objects now, so the test deletes them.
    for (CScoreObject* object : released) delete object;
}

TEST(BarSelection, ClearingDeselectsChunksMeasuresAndTheTimeSignature) {
    Edited e;
    CSystem* bar = e.Bar(e.Piano(), 0);
    for (CMeasure* m : bar->GetMeasures()) {
        // Measures and their chunks keep separate selection states, so both are set here, and the
        // time signature after them. ClearSelection has to reach all three.
        m->Select();
        for (CMeasureChunk* chunk : m->GetChunks()) chunk->Select();
    }
    bar->GetTimeSignatureChunk()->Select();
    bar->ClearSelection();
    for (CMeasure* m : bar->GetMeasures()) {
        EXPECT_FALSE(m->IsSelected());
        for (CMeasureChunk* chunk : m->GetChunks()) EXPECT_FALSE(chunk->IsSelected());
    }
    EXPECT_FALSE(bar->GetTimeSignatureChunk()->IsSelected());
}

TEST(BarBuilding, TheFirstBarHoldsOneMeasureWithTheGivenId) {
    CSystemManager grid;
    auto* staff = new CStaff(5);
    // The staff is put into the grid before the bar is built, since InitFirstBar is given both and
    // links the new measure to the staff.
    grid.SetStaffAt(0, staff);
    auto* bar = new CSystem(6);
    // The ids 5, 6 and 77 all differ, so a measure that took its id from the staff or the bar
    // would be noticed. The one width given serves as both nominal and actual width.
    bar->InitFirstBar(&grid, {staff}, 77, 9000);
    grid.SetSystemAt(0, bar);
    EXPECT_EQ(bar->GetStoredIndex(), 0);
    EXPECT_EQ(bar->GetNominalWidth(), 9000);
    EXPECT_EQ(bar->GetActualWidth(), 9000);
    ASSERT_EQ(bar->GetMeasureCount(), 1);
    CMeasure* m = bar->GetMeasure(0);
    EXPECT_EQ(m->GetObjectId(), 77u);
    EXPECT_TRUE(m->IsShown());
    // The link must hold in both directions: the staff lists the measure under bar 0, and the
    // measure names its staff.
    EXPECT_EQ(staff->GetMeasureAt(0), m);
    EXPECT_EQ(m->GetStaff(), staff);
}

}  // namespace

namespace {

TEST(BarlineCopy, TheTargetTakesKindEndingAndCopiesOfTheJumps) {
    // Names a source and a target barline by bar number and by which end of that bar they stand
    // at.
    struct Row {
        int fromBar;
        bool fromStart;
        int toBar;
        bool toStart;
    };
    // The final barline with two jumps; the start of the first ending; the repeat end that closes
    // it (played three times); a hidden barline that ends a line.
    const Row rows[] = {{3, false, 2, true}, {1, true, 2, false}, {1, false, 0, false}, {2, false, 0, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.fromBar << r.fromStart << r.toBar << r.toStart);
        Edited e;
        CSystem* from = e.Bar(e.Piano(), r.fromBar);
        CSystem* to = e.Bar(e.Piano(), r.toBar);
        CBarlineChunk* source = r.fromStart ? from->GetStartBarline() : from->GetEndBarline();
        CBarlineChunk* target = r.toStart ? to->GetStartBarline() : to->GetEndBarline();
        // Counted before the copy, because the target keeps the jumps it has and the copies are
        // added after them.
        const std::size_t jumpsBefore = target->GetJumps().size();
        ASSERT_TRUE(Record(e, [&](Edited& x) { source->CopyPropertiesTo(*target, x.txn); }));
        EXPECT_EQ(target->GetKind(), source->GetKind());
        EXPECT_EQ(target->GetEndingNumbers(), source->GetEndingNumbers());
        EXPECT_EQ(target->HasEndingEnd(), source->HasEndingEnd());
        EXPECT_EQ(target->GetRepeatCount(), source->GetRepeatCount());
        EXPECT_EQ(target->GetBreakMark(), source->GetBreakMark());
        EXPECT_EQ(target->IsInvisible(), source->IsInvisible());
        ASSERT_EQ(target->GetJumps().size(), jumpsBefore + source->GetJumps().size());
        for (std::size_t j = 0; j < source->GetJumps().size(); ++j) {
            // Copy j stands at jumpsBefore + j. A source with two jumps fills the places
            // jumpsBefore and jumpsBefore + 1, in the source's order.
            const CJumpChunk* copy = target->GetJumps()[jumpsBefore + j];
            EXPECT_EQ(copy->GetKind(), source->GetJumps()[j]->GetKind());
            // The jumps are new objects. If they shared an id with the originals, a lookup by id
            // could not tell the two apart.
            EXPECT_NE(copy->GetObjectId(), source->GetJumps()[j]->GetObjectId());
        }
    }
}

}  // namespace

namespace {

// Two flute bars pasted one after the other with a template the piano lacks: the first makes a
// staff of the mapped template, the second finds it.
TEST(BarPaste, ACreatedStaffTakesTheMappedTemplateAndServesTheFollowingBars) {
    Edited e;
    CSystemManager* piano = e.Piano()->GetGrid();
    const int staves = piano->GetStaffCount();
    CStaff* flute = e.Staff(e.Flute(), 0);
    PasteOptions options;
    // The key is read from the flute staff itself, so the mapping applies to whatever template
    // that staff has.
    options.templateMap[std::size_t(flute->GetTemplateIndex())] = 6;
    // The same map and position serve both pastes; with a position that stood still, the second
    // bar would land on the first.
    CPasteAssociationsMap map;
    int at = 0;
    ASSERT_TRUE(Record(e, [&](Edited& x) {
        for (int b = 0; b < 2; ++b) e.Bar(e.Flute(), b)->CopyInto(*piano, at, x.txn, map, &options);
    }));
    EXPECT_EQ(at, 2);
    // One more staff, not two: the second paste has to use the staff that the first one made.
    ASSERT_EQ(piano->GetStaffCount(), staves + 1);
    // The old count is the index of the first staff added behind the existing ones.
    CStaff* made = piano->GetStaff(staves);
    EXPECT_EQ(made->GetTemplateIndex(), 6);
    // Only the template comes from the mapping. Name and bracketing are taken over from the source
    // staff.
    EXPECT_EQ(made->GetName(), flute->GetName());
    EXPECT_EQ(made->GetBracketing(), flute->GetBracketing());
    // Both bars' music went into the one new staff.
    for (int b = 0; b < 2; ++b) EXPECT_FALSE(made->GetMeasureAt(b)->GetChunks().empty()) << b;
}

// Which measures a paste takes, as a table: hidden measures only without options or when asked.
TEST(BarPaste, HiddenMeasuresAreCopiedOnlyWhenAsked) {
    struct Row {
        bool withOptions;
        bool hidden;
        bool copied;
    };
    const Row rows[] = {{false, true, true}, {true, true, false}, {true, false, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.withOptions << r.hidden);
        Edited e;
        CMeasure* source = e.M(e.Flute(), 0, 0);
        source->SetShown(!r.hidden);
        // An empty source would give an empty copy in any case, and the table could not tell
        // copying from skipping.
        ASSERT_FALSE(source->GetChunks().empty());
        PasteOptions options;
        // Rows that pass the options paste into a bar made for the purpose, so the chunks found in
        // it can only have come from the source.
        options.insertNewBars = 1;
        CPasteAssociationsMap map;
        int at = 1;
        CSystem* made = nullptr;
        ASSERT_TRUE(Record(e, [&](Edited& x) {
            made = e.Bar(e.Flute(), 0)
                       ->CopyInto(*e.Flute()->GetGrid(), at, x.txn, map, r.withOptions ? &options : nullptr);
        }));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetMeasure(0)->GetChunks().empty(), !r.copied);
    }
}

}  // namespace

namespace {

// A joined bar's shown measure goes to the other bar's first hidden staff after its shown ones.
TEST(BarJoin, TheShownMeasureTakesTheFirstFreeHiddenStaff) {
    Edited e;
    CPart* flute = e.Flute();
    CSystemManager* grid = flute->GetGrid();
    {
        // The staff is added in a separate transaction, so that it is not part of the edit that
        // Record looks at.
        CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
        plain.Begin(0);
        grid->InsertStaffAt(plain, CStaff::kNormal, 1);
        plain.End();
    }
    // The join depends on this: the new staff's measure in bar 0 is hidden and so is free to
    // receive the incoming one.
    ASSERT_FALSE(e.M(flute, 1, 0)->IsShown());
    // M takes the staff first and then the bar: this is the shown measure of the bar to be joined.
    // The pointer is kept because the measure itself moves, with its chunks, and no copy is made.
    CMeasure* moving = e.M(flute, 0, 1);
    const std::size_t chunks = moving->GetChunks().size();
    ASSERT_TRUE(
        Record(e, [&](Edited& x) { EXPECT_TRUE(e.Bar(flute, 1)->JoinInto(*e.Bar(flute, 0), x.txn)); }));
    EXPECT_EQ(grid->GetSystemCount(), 1);
    // Still the two staves from before, as the hidden place was used and no staff had to be made.
    EXPECT_EQ(grid->GetStaffCount(), 2);
    EXPECT_EQ(e.M(flute, 1, 0), moving);
    EXPECT_EQ(moving->GetChunks().size(), chunks);
}

// Carried clefs of an empty bar, as a table: which bar is asked, and whether its next measure
// gets a clef (before the other chunks at its start).
TEST(BarClefChains, TheNextMeasureCarriesAClefThatChangedHere) {
    // A clef is carried only when the bar asked is empty, its own measure changed the clef, and a
    // next measure exists that does not begin with a clef.
    struct Row {
        int bar;
        bool timeSignature;  // the bar asked begins a time signature (it is not empty)
        bool ownClef;        // the next measure begins with a clef of its own
        bool carried;
    };
    // The bass clef is placed in bar 0. Bar 1 merely continues it and bar 2 has no next measure,
    // so neither carries anything; the last two rows fail on the time signature and on the next
    // measure's own clef.
    const Row rows[] = {{0, false, false, true},
                        {1, false, false, false},
                        {2, false, false, false},
                        {0, true, false, false},
                        {0, false, true, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.bar << r.timeSignature << r.ownClef);
        gridtest::Grid g(1, 3);
        ly::ScopedService<ly::ScoreObjectCreatorService> symbols(&ly::CreateSymbolObject);
        ly::ScopedService<ly::NewSymbolFactoryService> factory(ly::GetNewSymbolFactory());
        CEditTransaction plain(&g.doc, nullptr, &g.doc.counter);
        plain.Begin(0);
        ly::GetNewSymbolFactory()->InsertClef(plain, g.Bar(0)->GetMeasure(0), plain.NextObjectId(),
                                              CClefChunk::kBass);
        if (r.timeSignature) InsertTimeSignatureChunk(plain, g.Bar(r.bar), plain.NextObjectId());
        if (CMeasure* after = g.Bar(r.bar)->GetMeasure(0)->GetNextInStaff()) {
            // Gives the next measure a chunk at its start, so that finding the clef at the front
            // proves it was put before the others.
            InsertMetaTextChunk(plain, after, plain.NextObjectId(), 1, 0, "Andante");
            if (r.ownClef)
                ly::GetNewSymbolFactory()->InsertClef(plain, after, plain.NextObjectId(),
                                                      CClefChunk::kTreble);
        }
        plain.End();
        // Comes after all insertions, so that the staff's chain of measures takes the new clefs
        // into account before the carried clef is worked out.
        g.Staff(0)->RelinkMeasureChain();
        CMeasure* next = g.Bar(r.bar)->GetMeasure(0)->GetNextInStaff();
        const std::size_t before = next ? next->GetChunks().size() : 0;
        // Read after the preparation, which draws ids as well. An unchanged counter then means
        // that no object was made, and a carried clef must have exactly the next id.
        const std::uint32_t counter = g.doc.counter;
        g.Bar(r.bar)->LinkClefChains(&g.doc.counter);
        if (!r.carried) {
            EXPECT_EQ(g.doc.counter, counter);
            if (next) EXPECT_EQ(next->GetChunks().size(), before);
            continue;
        }
        ASSERT_NE(next, nullptr);
        ASSERT_EQ(next->GetChunks().size(), before + 1);
        auto* clef = dynamic_cast<CClefChunk*>(next->GetChunks().front());
        ASSERT_NE(clef, nullptr);
        EXPECT_EQ(clef->GetKind(), CClefChunk::kBass);
        EXPECT_EQ(clef->GetPosition(), 0);
        EXPECT_EQ(clef->GetObjectId(), counter + 1);
        EXPECT_EQ(next->GetStartClef(), clef);
    }
}

TEST(StaffBuilding, EmptySlotsGetNewMeasuresInTheirBars) {
    gridtest::Grid g(2, 3);
    CStaff* staff = g.Staff(1);
    CMeasure* kept = staff->GetMeasureAt(0);
    for (int b = 1; b < 3; ++b) {
        // The measure is taken out of its bar and its staff and both back links are cleared before
        // it is deleted, so nothing still points to it.
        CMeasure* gone = g.Bar(b)->TakeMeasureAt(1);
        staff->RemoveMeasure(gone);
        gone->SetBarAndShown(nullptr, true);
        gone->SetStaff(nullptr);
        delete gone;
    }
    // The staff's list is cut to one place while the grid still has three bars, so the filling has
    // to lengthen the list as well as make the measures.
    staff->ResizeMeasures(1);
    const std::uint32_t counter = g.doc.counter;
    staff->FillMissingMeasures();
    ASSERT_EQ(staff->GetMeasureCount(), 3);
    EXPECT_EQ(staff->GetMeasureAt(0), kept);
    for (int b = 1; b < 3; ++b) {
        CMeasure* m = staff->GetMeasureAt(b);
        ASSERT_NE(m, nullptr) << b;
        EXPECT_EQ(g.Bar(b)->GetMeasure(1), m);
        EXPECT_EQ(m->GetStaff(), staff);
        EXPECT_GT(m->GetObjectId(), counter);
    }
    // Two ids for bars 1 and 2. Bar 0 kept its measure and must not use one up.
    EXPECT_EQ(g.doc.counter, counter + 2);
}

}  // namespace

namespace {

TEST(StaffContent, MovingContentTakesTheChunksAndLongSymbolsToTheOtherStaff) {
    Edited e;
    CStaff* from = e.Staff(e.Piano(), 1);
    CStaff* to = e.Staff(e.Piano(), 2);
    // Only the sum is known in advance, since the other staff may already have long symbols that
    // have to stay.
    const std::size_t longs = from->GetLongChunks().size() + to->GetLongChunks().size();
    std::vector<std::size_t> counts;
    for (int b = 0; b < 4; ++b)
        counts.push_back(from->GetMeasureAt(b)->GetChunks().size() + to->GetMeasureAt(b)->GetChunks().size());
    from->MoveContentTo(*to);
    EXPECT_TRUE(from->GetLongChunks().empty());
    EXPECT_EQ(to->GetLongChunks().size(), longs);
    // Content moves bar by bar: what stood in bar b of one staff is added to bar b of the other,
    // and each chunk must name its new measure.
    for (int b = 0; b < 4; ++b) {
        EXPECT_TRUE(from->GetMeasureAt(b)->GetChunks().empty()) << b;
        EXPECT_EQ(to->GetMeasureAt(b)->GetChunks().size(), counts[std::size_t(b)]) << b;
        for (CMeasureChunk* chunk : to->GetMeasureAt(b)->GetChunks())
            EXPECT_EQ(chunk->GetMeasure(), to->GetMeasureAt(b));
    }
}

TEST(StaffContent, AMeasureHandsAllItsChunksToAnotherWithoutOperations) {
    Edited e;
    CMeasure* from = e.M(e.Piano(), 1, 0);
    CMeasure* to = e.M(e.Piano(), 2, 0);
    // A copy of the list, because the measure's own list is empty after the move.
    const std::vector<CMeasureChunk*> moved(from->GetChunks().begin(), from->GetChunks().end());
    const std::size_t total = moved.size() + to->GetChunks().size();
    ASSERT_FALSE(moved.empty());
    from->MoveAllChunksTo(*to);
    EXPECT_TRUE(from->GetChunks().empty());
    EXPECT_EQ(to->GetChunks().size(), total);
    for (CMeasureChunk* chunk : moved) EXPECT_EQ(chunk->GetMeasure(), to);
    // The move bypasses the undo history, so a caller that needs to undo it has to provide for
    // that itself.
    EXPECT_FALSE(e.undo.CanUndo());
}

TEST(StaffContent, AppendedMeasuresBelongToTheStaffThatTakesThem) {
    gridtest::Grid a(1, 2), b(1, 3);
    CStaff* staff = a.Staff(0);
    CStaff* other = b.Staff(0);
    // Both lists are copied, since the append empties one and lengthens the other.
    std::vector<CMeasure*> taken(other->GetMeasures());
    std::vector<CMeasure*> own(staff->GetMeasures());
    staff->AppendMeasuresOf(*other);
    ASSERT_EQ(staff->GetMeasureCount(), 5);
    EXPECT_EQ(other->GetMeasureCount(), 0);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(staff->GetMeasureAt(i), own[std::size_t(i)]);
    for (int i = 0; i < 3; ++i) {
        // The added measures follow the two already there, so taken[0] to taken[2] stand at places
        // 2 to 4, and their staff link changes with them.
        EXPECT_EQ(staff->GetMeasureAt(2 + i), taken[std::size_t(i)]);
        EXPECT_EQ(taken[std::size_t(i)]->GetStaff(), staff);
    }
    // The bars of B still own the measures: give them back before both grids go.
    for (int i = 0; i < 3; ++i) taken[std::size_t(i)]->SetStaff(other);
    // The borrowed entries are dropped here first, and the other list is given its three places
    // again before they are filled, so no measure ends up listed in two staves.
    staff->ResizeMeasures(2);
    other->ResizeMeasures(3);
    for (int i = 0; i < 3; ++i) other->SetMeasureAt(i, taken[std::size_t(i)]);
}

}  // namespace

namespace {

// The MIDI side as the renderer installs it: records the columns a joined bar hands its first
// track's events between.
struct JoinBuilder : gridtest::ColumnBuilder {
    // Only notes the pair, source first; no events are moved.
    void MoveFirstTrackEvents(CMidiSyncObject* from, CMidiSyncObject* to) override {
        moves.emplace_back(from, to);
    }
    std::vector<std::pair<CMidiSyncObject*, CMidiSyncObject*>> moves;
};

// A joined bar's MIDI column hands its first track's events to the other bar's column, when both
// bars have one and the join happens.
TEST(BarJoin, TheJoinedBarsColumnHandsItsFirstTrackEventsToTheOther) {
    // "own" is the column of the bar that is joined and "other" that of the bar it goes into.
    struct Row {
        const char* name;
        bool ownColumn, otherColumn;
        bool refused;  // both flute staves shown: no staff is free
        bool handed;
    };
    const Row rows[] = {
        {"both bars have a column", true, true, false, true},
        {"only the joined bar has one", true, false, false, false},
        {"only the other bar has one", false, true, false, false},
        {"the join is refused", true, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Edited e;
        // Declared before the scope that installs it, so it is destroyed after the scope ends and
        // outlives its use as the service.
        JoinBuilder builder;
        ly::ScopedService<ly::ScoreMidiBuilderService> scope{&builder};
        CMidiSyncObject own, other;
        CPart* flute = e.Flute();
        {
            CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
            plain.Begin(0);
            flute->GetGrid()->InsertStaffAt(plain, CStaff::kNormal, 1);
            plain.End();
        }
        if (row.refused)
            for (int b = 0; b < 2; ++b) e.M(flute, 1, b)->SetShown(true);
        if (row.ownColumn) e.Bar(flute, 1)->SetPeer(&own);
        if (row.otherColumn) e.Bar(flute, 0)->SetPeer(&other);
        CSystem* joined = e.Bar(flute, 1);
        CSystem* target = e.Bar(flute, 0);
        // The result of Record is not checked, as it differs between the rows; the answer of
        // JoinInto itself is what counts.
        Record(e, [&](Edited& x) { EXPECT_EQ(joined->JoinInto(*target, x.txn), !row.refused); });
        // Must stop the test on a mismatch, because the first entry is read right after it.
        ASSERT_EQ(builder.moves.size(), row.handed ? 1u : 0u);
        if (row.handed) {
            EXPECT_EQ(builder.moves[0].first, &own);
            EXPECT_EQ(builder.moves[0].second, &other);
        }
    }
}

// Two shown measures to place and room for one new staff: the join is refused before anything
// is recorded (not after making a staff it cannot finish with).
TEST(BarJoin, ANeedForTwoNewStavesWhereOneIsAllowedChangesNothing) {
    Edited e;
    CPart* flute = e.Flute();
    {
        CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
        plain.Begin(0);
        flute->GetGrid()->InsertStaffAt(plain, CStaff::kNormal, 1);
        plain.End();
    }
    // Now both bars show both staves: the joined bar brings two measures and the target has no
    // hidden place for either.
    for (int b = 0; b < 2; ++b) e.M(flute, 1, b)->SetShown(true);
    // Saved after the preparation, so the comparison covers the join alone. The counts below would
    // reveal a staff that was made and then left behind.
    const Bytes before = lytest::SaveScore(e.Score());
    EXPECT_FALSE(
        Record(e, [&](Edited& x) { EXPECT_FALSE(e.Bar(flute, 1)->JoinInto(*e.Bar(flute, 0), x.txn)); }));
    EXPECT_EQ(flute->GetGrid()->GetStaffCount(), 2);
    EXPECT_EQ(flute->GetGrid()->GetSystemCount(), 2);
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

}  // namespace
