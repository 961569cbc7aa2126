/*
 * Builds small scores in memory and checks the grid of staves and bars under adding, inserting,
 * removing, detaching and appending, along with renumbering, lookups and the search for the
 * fastest tempo. Structural edits are followed by ExpectSound, which walks the whole grid again,
 * so a test itself asserts just what is special to its edit. AddStaff and AddSystem leave empty
 * measure slots, so their tests must call CreateMissingMeasuresForStaff inside a transaction
 * before that walk can pass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "score/nativefile.h"
#include "score/tempochange.h"
#include "tests/score/grid_fixture.h"
#include "tests/score/measure_fakes.h"
#include "tests/support/undo_bytes.h"

namespace {

using gridtest::Grid;

// The grid's invariants: every slot filled, indexes in step, neighbours sharing their barline,
// every barline naming its bars and its part.
void ExpectSound(const CSystemManager& grid) {
    // A failing ASSERT leaves this function but not the calling test, which goes on. The ASSERTs
    // stand before the dereferences and index loops that rely on them.
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        CStaff* staff = grid.GetStaff(s);
        ASSERT_NE(staff, nullptr);
        EXPECT_EQ(staff->GetStaffIndex(), s);
        ASSERT_EQ(staff->GetMeasureCount(), grid.GetSystemCount());
    }
    for (int b = 0; b < grid.GetSystemCount(); ++b) {
        CSystem* bar = grid.GetSystem(b);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetBarIndex(), b);
        ASSERT_EQ(bar->GetMeasureCount(), grid.GetStaffCount());
        for (int s = 0; s < grid.GetStaffCount(); ++s) {
            CMeasure* m = bar->GetMeasure(s);
            ASSERT_NE(m, nullptr) << b << "/" << s;
            // A measure is reached by bar then staff and by staff then bar. Both routes must give
            // the same object, or an edit has updated one list and not the other.
            EXPECT_EQ(grid.GetStaff(s)->GetMeasureAt(b), m);
            EXPECT_EQ(m->GetBar(), static_cast<ly::IMeasureBar*>(bar));
            EXPECT_EQ(m->GetStaff(), static_cast<ly::IMeasureStaff*>(grid.GetStaff(s)));
        }
        ASSERT_NE(bar->GetStartBarline(), nullptr);
        ASSERT_NE(bar->GetEndBarline(), nullptr);
        EXPECT_EQ(bar->GetStartBarline()->GetBarAfter(), bar);
        EXPECT_EQ(bar->GetEndBarline()->GetBarBefore(), bar);
        if (b > 0) {
            // Compares pointers: two separate barlines of the same kind at the join would fail
            // here.
            EXPECT_EQ(bar->GetStartBarline(), grid.GetSystem(b - 1)->GetEndBarline());
        }
    }
    // The outermost barlines have a bar on one side only. The null test lets a grid without bars
    // through.
    if (CSystem* first = grid.GetFirstSystem()) {
        EXPECT_EQ(first->GetStartBarline()->GetBarBefore(), nullptr);
    }
    if (CSystem* last = grid.GetLastSystem()) {
        EXPECT_EQ(last->GetEndBarline()->GetBarAfter(), nullptr);
    }
}

std::vector<std::int32_t> BarNumbers(const CSystemManager& grid) {
    // Gives one number more than there are bars: the first start barline, then the end barline of
    // each bar. The grid must hold at least one bar, since the first is dereferenced.
    std::vector<std::int32_t> numbers{grid.GetFirstSystem()->GetStartBarline()->GetBarNumber()};
    for (CSystem* bar : grid.GetSystems()) numbers.push_back(bar->GetEndBarline()->GetBarNumber());
    return numbers;
}

TEST(Grid, RenumberingCountsMultiRests) {
    Grid g(1, 3);
    g.Bar(1)->SetMultiRestCount(4);
    g.Bar(2)->SetMultiRestCount(1);
    // The untouched bar 0 advances the number by 1, bar 1 by its 4 rests and bar 2 by 1: 1, 2, 6,
    // 7. The return value is the number on the last end barline.
    EXPECT_EQ(g.grid->RenumberBars(), 7);
    EXPECT_EQ(BarNumbers(*g.grid), (std::vector<std::int32_t>{1, 2, 6, 7}));
    Grid one(1, 1);
    one.doc.SetPreference(CSystemManager::kFirstBarNumberSetting, 5);
    one.grid->RenumberBars();
    EXPECT_EQ(BarNumbers(*one.grid), (std::vector<std::int32_t>{5, 6}));
}

TEST(Grid, AddStaffInsideTheGrid) {
    Grid g(3, 4);
    // A copy of the pointers, because the grid's own list changes with the insertion.
    std::vector<CStaff*> before(g.grid->GetStaves());
    CStaff* added = g.grid->AddStaff(0, CStaff::kOssiaAbove, 1);
    ASSERT_EQ(g.grid->GetStaffCount(), 4);
    EXPECT_EQ(g.Staff(1), added);
    EXPECT_EQ(g.Staff(0), before[0]);
    EXPECT_EQ(g.Staff(2), before[1]);
    EXPECT_EQ(g.Staff(3), before[2]);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(g.Staff(s)->GetStaffIndex(), s);
    for (int b = 0; b < 4; ++b) {
        ASSERT_EQ(g.Bar(b)->GetMeasureCount(), 4);
        // AddStaff widens each bar by an empty slot at index 1 and moves the later measures along
        // with their staves. ExpectSound would fail until the slots are filled below.
        EXPECT_EQ(g.Bar(b)->GetMeasure(1), nullptr);
        EXPECT_EQ(g.Bar(b)->GetMeasure(2)->GetStaff(), static_cast<ly::IMeasureStaff*>(before[1]));
    }
    EXPECT_EQ(added->GetMeasureCount(), 4);
    EXPECT_EQ(added->GetMidiTrack(), nullptr);
    // Its measures come from operations.
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    g.grid->CreateMissingMeasuresForStaff(1, t);
    t.End();
    ExpectSound(*g.grid);
}

TEST(Grid, RemovingAStaffTakesItsMeasuresAlong) {
    Grid g(3, 2);
    std::vector<CStaff*> before(g.grid->GetStaves());
    // A baseline, so that just the two chunks inserted below are counted, whatever else is alive.
    const int alive = mfakes::Chunk::alive;
    for (int b = 0; b < 2; ++b)
        g.Staff(1)->GetMeasureAt(b)->InsertChunk(new mfakes::Chunk(tags::kBreath, 90 + b));
    ASSERT_EQ(mfakes::Chunk::alive, alive + 2);
    g.grid->RemoveStaff(g.Staff(1));
    ASSERT_EQ(g.grid->GetStaffCount(), 2);
    EXPECT_EQ(g.Staff(0), before[0]);
    EXPECT_EQ(g.Staff(1), before[2]);
    // Back at the baseline: removing the staff destroyed its measures and the chunks inside them.
    EXPECT_EQ(mfakes::Chunk::alive, alive);
    ExpectSound(*g.grid);
}

TEST(Grid, AddSystemAtTheStartAndAtTheEnd) {
    Grid g(2, 2);
    CBarlineChunk* formerFirstStart = g.Bar(0)->GetStartBarline();
    CSystem* formerFirst = g.Bar(0);
    CSystem* added = g.grid->AddSystem(500, 501, 0, false);
    EXPECT_EQ(g.Bar(0), added);
    EXPECT_EQ(added->GetEndBarline(), formerFirstStart);  // shared with the former first bar
    EXPECT_EQ(added->GetStartBarline()->GetObjectId(), 501u);
    EXPECT_EQ(formerFirst->GetStartBarline(), formerFirstStart);
    // The staves' own measure lists must gain the empty slot too, or their indexes would run one
    // behind the bars.
    for (int s = 0; s < 2; ++s) EXPECT_EQ(g.Staff(s)->GetMeasureAt(0), nullptr);

    // At the end with the new barline before the bar: the former end barline ends the new bar.
    CSystem* last = g.grid->GetLastSystem();
    CBarlineChunk* finalLine = last->GetEndBarline();
    // Marks the old end barline so its place can be followed: it must still close the score after
    // the append, while the new barline 601 between the two bars is a plain single one.
    finalLine->SetParam(0, CBarlineChunk::kFinal);
    CSystem* tail = g.grid->AddSystem(600, 601, g.grid->GetSystemCount(), true);
    EXPECT_EQ(tail->GetEndBarline(), finalLine);
    EXPECT_EQ(tail->GetStartBarline()->GetObjectId(), 601u);
    EXPECT_EQ(last->GetEndBarline()->GetObjectId(), 601u);
    EXPECT_EQ(tail->GetStartBarline()->GetKind(), CBarlineChunk::kSingle);

    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    // One pass per staff fills both gaps, in the bar added at the front and in the one added at
    // the end.
    for (int s = 0; s < 2; ++s) g.grid->CreateMissingMeasuresForStaff(s, t);
    t.End();
    ExpectSound(*g.grid);
}

TEST(Grid, InsertSystemAtSharesTheBarlines) {
    Grid g(2, 2);
    CBarlineChunk* between = g.Bar(0)->GetEndBarline();
    // The existing barline at the insertion point starts the new bar, and the new double barline
    // ends it. The former bar 1, now bar 2, takes that double barline as its start.
    CSystem* inserted = g.grid->InsertSystemAt(1, 9000, CBarlineChunk::kDouble);
    EXPECT_EQ(g.Bar(1), inserted);
    EXPECT_EQ(inserted->GetStartBarline(), between);
    EXPECT_EQ(inserted->GetEndBarline(), g.Bar(2)->GetStartBarline());
    EXPECT_EQ(inserted->GetEndBarline()->GetKind(), CBarlineChunk::kDouble);
    EXPECT_EQ(inserted->GetNominalWidth(), 9000);
    // Passes without CreateMissingMeasuresForStaff: unlike AddSystem, InsertSystemAt fills the new
    // bar's measures itself.
    ExpectSound(*g.grid);

    // Before the first bar the former first start barline ends the new bar: no barline is left
    // without a bar.
    CBarlineChunk* firstStart = g.Bar(0)->GetStartBarline();
    firstStart->SetParam(0, CBarlineChunk::kRepeatStart);
    CSystem* front = g.grid->InsertSystemAt(0, 100, CBarlineChunk::kSingle);
    EXPECT_EQ(front->GetEndBarline(), firstStart);
    EXPECT_EQ(g.Bar(1)->GetStartBarline(), firstStart);
    ExpectSound(*g.grid);
    ObjectList all;
    g.grid->CollectObjects(all);
    int barlines = 0;
    for (CScoreObject* o : all) barlines += o->GetTypeTag() == tags::kBarline;
    // Two bars plus two insertions make 4 bars and so 5 barlines. A shared barline collected
    // twice, or one left over without a bar, would raise the count.
    EXPECT_EQ(barlines, g.grid->GetSystemCount() + 1);
}

TEST(Grid, DetachingABarHandsItsBarlineToTheNeighbour) {
    Grid g(1, 3);
    CSystem* middle = g.Bar(1);
    CBarlineChunk* end = middle->GetEndBarline();
    middle->Detach(true, nullptr);  // keeps its end barline for the previous bar
    ASSERT_EQ(g.grid->GetSystemCount(), 2);
    // The barline handed over is also the start of the bar that followed, so bar 0 and its new
    // neighbour share it without a new one being made.
    EXPECT_EQ(g.Bar(0)->GetEndBarline(), end);
    ExpectSound(*g.grid);
    // Through the operations, with undo.
    lytest::UndoBytes bytes(g.score);
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    CSystem* bar = g.grid->InsertSystem(t, 1, false);
    ASSERT_NE(bar, nullptr);
    ExpectSound(*g.grid);
    ASSERT_TRUE(bytes.Edited());
    // The transaction is still open, so its group holds the operations of the insertion done so
    // far. The inverse built from them takes the grid from 3 bars back to 2.
    auto inverse = const_cast<CMultiOperation*>(t.GetOpenGroup())->CreateInverse();
    ASSERT_TRUE(inverse->Execute());
    EXPECT_EQ(g.grid->GetSystemCount(), 2);
    ExpectSound(*g.grid);
    EXPECT_TRUE(bytes.Undone());
    // Runs the same group forward again, which fits only because the inverse has just restored the
    // state it started from. End waits until the group is no longer needed.
    ASSERT_TRUE(const_cast<CMultiOperation*>(t.GetOpenGroup())->Execute());  // done again
    EXPECT_TRUE(bytes.Redone());
    ExpectSound(*g.grid);
    t.End();
}

TEST(Grid, AppendGridPairsTheStavesFromTheEnd) {
    // This grid: A, B, P (P starts with the percussion clef); the other: C, D.
    Grid mine(3, 1);
    Grid other(2, 2);
    CStaff* a = mine.Staff(0);
    CStaff* b = mine.Staff(1);
    CStaff* p = mine.Staff(2);
    auto* clef = new mfakes::Clef(900);
    clef->kind = ly::IClefChunk::kPercussionClef;
    p->GetFirstMeasure()->InsertChunk(clef);
    p->RelinkMeasureChain();
    // Makes sure the premise holds: without a recognised percussion clef, P would be no different
    // from the other staves and the pairs expected below would not apply.
    ASSERT_TRUE(p->HasPercussionClef());
    // Copied before the append, which empties the other grid of bars. The pointers later prove
    // that the measures themselves moved and were not rebuilt.
    std::vector<CMeasure*> cMeasures(other.Staff(0)->GetMeasures());
    std::vector<CMeasure*> dMeasures(other.Staff(1)->GetMeasures());
    CBarlineChunk* join = mine.Bar(0)->GetEndBarline();
    // Set on the barline that disappears in the join, so the value can reach the surviving barline
    // only if the append carries it over.
    other.Bar(0)->GetStartBarline()->SetEndingNumbersValue(2);

    // Counted from the end, P stands opposite D, but only P has the percussion clef, so each gets
    // a row of its own. B then stands opposite C, and A is left over.
    mine.grid->AppendGrid(*other.grid, true);

    // Pairs (A, -), (B, C), (-, D), (P, -): a new staff here at position 2.
    ASSERT_EQ(mine.grid->GetStaffCount(), 4);
    EXPECT_EQ(mine.Staff(0), a);
    EXPECT_EQ(mine.Staff(1), b);
    EXPECT_EQ(mine.Staff(3), p);
    // The other grid got staves at positions 0 and 3 for A and P.
    EXPECT_EQ(other.grid->GetStaffCount(), 4);
    EXPECT_EQ(other.grid->GetSystemCount(), 0);
    ASSERT_EQ(mine.grid->GetSystemCount(), 3);
    for (int bar = 1; bar < 3; ++bar) {
        // Bars 1 and 2 here were bars 0 and 1 of the other grid, hence the index shifted by one.
        EXPECT_EQ(mine.Bar(bar)->GetMeasure(1), cMeasures[std::size_t(bar - 1)]);
        EXPECT_EQ(mine.Bar(bar)->GetMeasure(2), dMeasures[std::size_t(bar - 1)]);
        EXPECT_TRUE(mine.Bar(bar)->GetMeasure(0)->IsEmpty());
        EXPECT_TRUE(mine.Bar(bar)->GetMeasure(3)->IsEmpty());
        // the staves a side lacked are hidden in that side's bars; what was there keeps its state
        EXPECT_FALSE(mine.Bar(bar)->GetMeasure(0)->IsShown());
        EXPECT_FALSE(mine.Bar(bar)->GetMeasure(3)->IsShown());
        EXPECT_TRUE(mine.Bar(bar)->GetMeasure(1)->IsShown());
        EXPECT_TRUE(mine.Bar(bar)->GetMeasure(2)->IsShown());
    }
    // Bar 0 comes from this grid, which had no counterpart for D, so its measure on the new staff
    // 2 is hidden while A's stays shown.
    EXPECT_FALSE(mine.Bar(0)->GetMeasure(2)->IsShown());
    EXPECT_TRUE(mine.Bar(0)->GetMeasure(0)->IsShown());
    // The join is one barline with both endings.
    EXPECT_EQ(mine.Bar(1)->GetStartBarline(), join);
    EXPECT_EQ(join->GetEndingNumbers(), 2u);
    EXPECT_EQ(join->GetBarAfter(), mine.Bar(1));
    ExpectSound(*mine.grid);
    // The numbers run on across the join without a call to RenumberBars here, so the append
    // renumbers by itself.
    EXPECT_EQ(BarNumbers(*mine.grid), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST(Grid, LookupsAnswerNullAndTheCountWhenAbsent) {
    Grid g(2, 2);
    int index = -1;
    EXPECT_EQ(g.grid->FindSystemById(99999, &index), nullptr);
    // The index starts at -1, so the 2 shows that a failed search writes the bar count into it.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(g.grid->FindStaffById(99999, &index), nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(g.grid->GetStaff(-1), nullptr);
    EXPECT_EQ(g.grid->IndexOfSystem(nullptr), CSystemManager::kNotFound);
    // A bar or staff that belongs to no grid answers INT_MAX as its index.
    CSystem loose(5);
    EXPECT_EQ(loose.GetIndex(), INT_MAX);
    CStaff looseStaff(6);
    EXPECT_EQ(looseStaff.GetIndex(), INT_MAX);
    // The last end barline starts no bar, so a search through start barlines alone would miss it.
    EXPECT_EQ(g.grid->FindBarline(g.Bar(1)->GetEndBarline()->GetObjectId()), g.Bar(1)->GetEndBarline());
    EXPECT_EQ(g.grid->FindMeasureById(g.Bar(1)->GetMeasure(1)->GetObjectId()), g.Bar(1)->GetMeasure(1));
    EXPECT_EQ(g.grid->GetBarsTotalWidth(), 2 * CSystem::kDefaultWidth);
}

// Staff 0 is left out of every line, staff 1 only from the line of bar 0.
TEST(Grid, FirstStaffAndMeasureShownOnly) {
    Grid g(3, 2);
    for (int b = 0; b < 2; ++b) g.Bar(b)->GetMeasure(0)->SetShownInLine(false);
    g.Bar(0)->GetMeasure(1)->SetShownInLine(false);
    EXPECT_EQ(g.grid->GetFirstStaff(false), g.Staff(0));
    // Staff 1 is hidden in bar 0 but shown in bar 1, and one shown measure is enough for a staff
    // to count.
    EXPECT_EQ(g.grid->GetFirstStaff(true), g.Staff(1));
    EXPECT_EQ(g.grid->GetFirstMeasure(false), g.Bar(0)->GetMeasure(0));
    EXPECT_EQ(g.grid->GetFirstMeasure(true), g.Bar(0)->GetMeasure(2));
    g.Bar(0)->GetMeasure(2)->SetShownInLine(false);
    // Bar 1 still shows staves 1 and 2 at this point, so the search for a measure looks at the
    // first bar only.
    EXPECT_EQ(g.grid->GetFirstMeasure(true), nullptr);
    for (int s = 1; s < 3; ++s) g.Bar(1)->GetMeasure(s)->SetShownInLine(false);
    EXPECT_EQ(g.grid->GetFirstStaff(true), nullptr);
}

// ---------------------------------------------------------------- the fastest tempo

// A mark that sets a tempo, under any tag.
class TempoMark : public mfakes::Chunk, public ITempoChange {
public:
    // The tag is free, so a chunk that does carry a tempo can be put under a tag the search has to
    // pass over.
    TempoMark(TypeTag tag, std::uint32_t id, std::int32_t bpm) : Chunk(tag, id), bpm_(bpm) {}
    std::int32_t GetQuarterBpm() const override { return bpm_; }
    void SetQuarterBpm(CEditTransaction&, std::int32_t) override {}
    // The same for each mark, so time cannot decide between equal tempos.
    std::int32_t GetTime() const override { return 0; }
    void MoveToMidiSystem(CEditTransaction&, CMidiSyncObject*, std::int32_t) override {}

private:
    std::int32_t bpm_;
};

struct Mark {
    // Both count from 0 and must fit the grid built for each case: bars 0 to 2, staves 0 to 1.
    int bar, staff;
    TypeTag tag;
    std::int32_t bpm;
};

TEST(FastestTempo, TheLargestTempoOfTheMetronomeMarksAndTempoWordsOverAllBarsAndStaves) {
    const TypeTag temk = tags::kTempoMark;
    const TypeTag temp = tags::kTempoSymbol;
    const struct Case {
        const char* name;
        std::vector<Mark> marks;
        int winner;  // index into marks, -1 for none
        std::int32_t value;
    } cases[] = {
        {"none", {}, -1, 0},
        {"a word beats two marks", {{0, 0, temk, 120}, {1, 1, temk, 90}, {2, 1, temp, 150}}, 2, 150},
        {"a mark on the lower staff", {{0, 0, temp, 100}, {2, 1, temk, 208}}, 1, 208},
        // Equal tempos: the first bar wins, whatever the staff.
        {"equals", {{1, 0, temk, 140}, {0, 1, temp, 140}}, 1, 140},
        // Only the two tempo tags count.
        {"other tags", {{0, 0, MakeTypeTag("text"), 300}, {1, 0, temk, 60}}, 1, 60},
        {"only other tags", {{0, 0, MakeTypeTag("dyns"), 300}}, -1, 0},
    };
    for (const Case& c : cases) {
        gridtest::Grid g(2, 3);
        // Kept in the order of the case's marks, so that winner can index it.
        std::vector<CMeasureChunk*> made;
        for (const Mark& m : c.marks) {
            auto* chunk = new TempoMark(m.tag, ++g.doc.counter, m.bpm);
            chunk->AttachToMeasure(g.Bar(m.bar)->GetMeasure(m.staff));
            made.push_back(chunk);
        }
        // Not 0, so the 0 expected when no mark counts must be written by the search.
        std::int32_t value = -1;
        // In "equals" the mark in bar 1 is made first and still loses to the one in bar 0, so
        // creation order does not matter. In "other tags" 300 is passed over and 60 wins.
        CMeasureChunk* fastest = g.grid->FindFastestTempo(value);
        EXPECT_EQ(fastest, c.winner < 0 ? nullptr : made[std::size_t(c.winner)]) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

}  // namespace
