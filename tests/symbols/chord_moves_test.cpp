// A chord's note heads moved up or down and to a neighbouring staff, with the heads tied on.
#include <gtest/gtest.h>

#include <vector>

#include "score/performance_seams.h"
#include "symbols/spans.h"
#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Above;
using symtest::Below;
using symtest::Own;

// A tie between two heads.
struct Tie : ly::INoteLink {
    CNoteChunk* GetStartNote() const override { return start; }
    CNoteChunk* GetEndNote() const override { return end; }
    void DropNote(CNoteChunk* head) override {
        if (head == start) start = nullptr;
        if (head == end) end = nullptr;
    }
    void Join(CNoteChunk* from, CNoteChunk* to) {
        start = from;
        end = to;
        from->SetTie(this, false);
        to->SetTie(this, true);
    }
    CNoteChunk* start = nullptr;
    CNoteChunk* end = nullptr;
};

std::vector<std::int32_t> Steps(const CStemChunk* chord) {
    std::vector<std::int32_t> steps;
    for (const CNoteChunk* head : chord->GetNotes()) steps.push_back(head->GetStep());
    return steps;
}

TEST(ChordMoves, HeadsMoveByStepsAndToTheNeighbouringStaff) {
    struct Case {
        std::vector<std::int32_t> heads;
        std::int32_t steps;
        int staffShift;
        std::vector<std::int32_t> expected;
    };
    const std::vector<Case> cases = {
        {{Own(0), Own(4)}, 2, 0, {Own(2), Own(6)}},
        {{Own(3)}, -5, 0, {Own(-2)}},
        {{Own(3)}, 0, 1, {Below(3)}},
        {{Own(3)}, 1, -1, {Above(4)}},
        {{Below(2)}, 0, -1, {Own(2)}},
        {{Above(1)}, 0, -1, {Above(1)}},  // no staff above the staff above
        {{Below(1)}, 3, 2, {Below(4)}},
    };
    for (const Case& c : cases) {
        symtest::Score s;
        CStemChunk* chord = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x2000), 4, {});
        for (std::int32_t step : c.heads) chord->CreateNote(++s.doc.counter, step);
        s.direct.Begin(0);
        chord->MoveVertically(s.direct, c.steps, c.staffShift);
        s.direct.End();
        EXPECT_EQ(Steps(chord), c.expected) << c.steps << " " << c.staffShift;
    }
}

// A selected chord moves the heads tied on from its heads; a head whose tie comes from a
// selected head is moved through that one only.
TEST(ChordMoves, TiedHeadsMoveOnceWithTheFirstSelectedHead) {
    Tie first, second;
    symtest::Score s;
    CMeasure* m = s.Measure(0, 0);
    CStemChunk* a = s.AddChord(s.AddSlice(m, 0x1000), 4, {Own(0)});
    CStemChunk* b = s.AddChord(s.AddSlice(m, 0x3000), 4, {Own(0), Own(7)});
    CStemChunk* c = s.AddChord(s.AddSlice(m, 0x5000), 4, {Own(0)});
    first.Join(a->GetNotes()[0], b->GetNotes()[0]);
    second.Join(b->GetNotes()[0], c->GetNotes()[0]);
    a->Select();
    b->Select();
    s.direct.Begin(0);
    m->ShiftVerticals(s.direct, 2, 0);
    s.direct.End();
    EXPECT_EQ(Steps(a), (std::vector<std::int32_t>{Own(2)}));
    EXPECT_EQ(Steps(b), (std::vector<std::int32_t>{Own(2), Own(9)}));
    EXPECT_EQ(Steps(c), (std::vector<std::int32_t>{Own(2)}));  // not selected, but tied on
}

// Only selected chords and rests of the measure's slices move.
TEST(ChordMoves, AMeasureShiftsItsSelectedChordsAndRests) {
    symtest::Score s;
    CMeasure* m = s.Measure(0, 0);
    CVerticalEventChunk* slice = s.AddSlice(m, 0x2000);
    CStemChunk* chord = s.AddChord(slice, 4, {Own(1)});
    CRestChunk* rest = s.AddRest(slice, 4);
    CStemChunk* kept = s.AddChord(s.AddSlice(m, 0x5000), 4, {Own(5)});
    chord->Select();
    rest->Select();
    s.direct.Begin(0);
    m->ShiftVerticals(s.direct, -1, 1);
    s.direct.End();
    EXPECT_EQ(Steps(chord), (std::vector<std::int32_t>{Below(0)}));
    EXPECT_EQ(rest->GetRestPosition(), Own(3));  // a rest keeps its staff
    EXPECT_EQ(Steps(kept), (std::vector<std::int32_t>{Own(5)}));
}

// A performance group that lists the chords it is given.
struct ChordList : ly::IMidiPerformanceGroup {
    void CollectNotes(ly::IDurationChunk& chord) override { chords.push_back(&chord); }
    std::vector<ly::IDurationChunk*> chords;
};

// A chord with a head in the staff below is handed to a group by its own measure and, through
// its visiting slice, by the measure below; a chord at home only by its own.
TEST(ChordMoves, AVisitingSliceHandsItsHostsChordsToAGroup) {
    symtest::Score s(2, 1);
    CStemChunk* moved = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x2000), 4, {Own(2)});
    CStemChunk* home = s.AddChord(s.AddSlice(s.Measure(0, 0), 0x4000), 4, {Own(4)});
    CStemChunk* below = s.AddChord(s.AddSlice(s.Measure(1, 0), 0x4000), 4, {Own(4)});
    s.direct.Begin(0);
    moved->MoveVertically(s.direct, 0, 1);
    s.direct.End();
    ChordList upper, lower;
    s.Measure(0, 0)->ApplyToVerticals(upper);
    s.Measure(1, 0)->ApplyToVerticals(lower);
    EXPECT_EQ(upper.chords, (std::vector<ly::IDurationChunk*>{moved, home}));
    EXPECT_EQ(lower.chords, (std::vector<ly::IDurationChunk*>{moved, below}));
}

// A head moved to the staff below gets a visiting slice there; moved back, the visiting slice goes,
// and the next one takes its id again.
TEST(ChordMoves, AVisitingSliceGoesWhenTheHeadComesBack) {
    symtest::Score s(2, 1);
    CVerticalEventChunk* slice = s.AddSlice(s.Measure(0, 0), 0x2000);
    CStemChunk* chord = s.AddChord(slice, 4, {Own(2)});
    CMeasure* below = s.Measure(1, 0);
    s.direct.Begin(0);
    chord->MoveVertically(s.direct, 0, 1);
    CVisitingVe* visiting = slice->GetVisitingSlice(ly::kStaffBelowBit, false);
    ASSERT_NE(visiting, nullptr);
    EXPECT_EQ(visiting->GetMeasure(), below);
    const std::uint32_t id = visiting->GetObjectId();
    chord->MoveVertically(s.direct, 0, -1);
    EXPECT_EQ(slice->GetVisitingSlice(ly::kStaffBelowBit, false), nullptr);
    EXPECT_TRUE(below->GetChunks().empty());
    chord->MoveVertically(s.direct, 0, 1);
    ASSERT_NE(slice->GetVisitingSlice(ly::kStaffBelowBit, false), nullptr);
    EXPECT_EQ(slice->GetVisitingSlice(ly::kStaffBelowBit, false)->GetObjectId(), id);
    s.direct.End();
}

}  // namespace
