// What the line edits ask of the score model, on the whole score of the round-trip test: a voice
// deleted over a range of a staff, selected chords and rests shifted, a bar's voice conversion
// and two lines' bars merged. Each undoes to the file's bytes and redoes to the bytes after it;
// refused edits record nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/wholescore/edited_score.h"

namespace {

using namespace edited;

TEST(LineServices, AVoiceGoesFromTheWholeStaff) {
    Edited e;
    ASSERT_TRUE(e.M(e.Piano(), 1, 0)->HasVoice(1));
    ExpectUndoRedoBytes(e, [](Edited& x) {
        x.Staff(x.Piano(), 1)->SetVoiceOnRange(x.txn, nullptr, nullptr, 1);
        EXPECT_FALSE(x.M(x.Piano(), 1, 0)->HasVoice(1));
        EXPECT_TRUE(x.M(x.Piano(), 1, 0)->HasVoice(0));
    });
}

TEST(LineServices, AVoiceGoesFromARangeOfMeasures) {
    Edited e;
    ExpectUndoRedoBytes(e, [](Edited& x) {
        CMeasure* bar1 = x.M(x.Piano(), 1, 1);
        x.Staff(x.Piano(), 1)->SetVoiceOnRange(x.txn, bar1, bar1, 0);
        EXPECT_TRUE(x.M(x.Piano(), 1, 0)->HasVoice(0));
        EXPECT_FALSE(bar1->HasVoice(0));
        // The slice of the whole rest went with it.
        EXPECT_EQ(x.Nth<CVerticalEventChunk>(bar1), nullptr);
    });
}

TEST(LineServices, AVoiceGoesFromABarToTheEndOfTheStaff) {
    Edited e;
    ASSERT_TRUE(e.M(e.Piano(), 2, 2)->HasVoice(0));
    ExpectUndoRedoBytes(e, [](Edited& x) {
        x.Staff(x.Piano(), 2)->SetVoiceOnRange(x.txn, x.M(x.Piano(), 2, 1), nullptr, 0);
        EXPECT_FALSE(x.M(x.Piano(), 2, 2)->HasVoice(0));
    });
}

TEST(LineServices, AVoiceRangeOffTheStaffRecordsNothing) {
    Edited e;
    const Bytes before = lytest::SaveScore(e.Score());
    EXPECT_FALSE(Record(e, [](Edited& x) {
        // The left hand's measure is not on the right hand's staff, as first or as last.
        x.Staff(x.Piano(), 1)->SetVoiceOnRange(x.txn, x.M(x.Piano(), 2, 0), nullptr, 0);
        x.Staff(x.Piano(), 1)->SetVoiceOnRange(x.txn, nullptr, x.M(x.Piano(), 2, 3), 0);
    }));
    EXPECT_EQ(lytest::SaveScore(e.Score()), before);
}

// The first slice's chord and rest of the right hand's first bar are selected and shifted by
// STEPS towards the staff DIRECTION; the other chords stay.
void ExpectShift(std::int32_t steps, int direction) {
    Edited e;
    auto* chord = e.Voice<CStemChunk>(e.Slice(0), 0);
    auto* rest = e.Voice<CRestChunk>(e.Slice(0), 1);
    auto* kept = e.Voice<CStemChunk>(e.Slice(2), 0);
    ASSERT_TRUE(chord && rest && kept);
    chord->Select();
    rest->Select();
    std::vector<std::int32_t> heads;
    for (const CNoteChunk* head : chord->GetNotes()) heads.push_back(head->GetStep());
    const std::int32_t restAt = rest->GetRestPosition();
    const std::int32_t keptAt = kept->GetNotes().front()->GetStep();
    ExpectUndoRedoBytes(e, [&](Edited& x) {
        x.M(x.Piano(), 1, 0)->ShiftVerticals(x.txn, steps, direction);
        const std::int32_t bits = direction > 0 ? 0x10000 : direction < 0 ? 0x200000 : 0x80000;
        for (std::size_t i = 0; i < heads.size(); ++i)
            EXPECT_EQ(chord->GetNotes()[i]->GetStep(), ((heads[i] & ~0x2F0000) + steps) | bits);
        EXPECT_EQ(rest->GetRestPosition(), restAt + steps);  // a rest keeps its staff
        EXPECT_EQ(kept->GetNotes().front()->GetStep(), keptAt);
    });
}

TEST(LineServices, SelectedChordsAndRestsShiftUpAndDown) {
    ExpectShift(3, 0);
    ExpectShift(-2, 0);
}

TEST(LineServices, SelectedChordsMoveToTheStaffBelow) { ExpectShift(0, 1); }

TEST(LineServices, ABarConvertsItsVoicesAsItRelinksItsStaves) {
    Edited e;
    CStaff* rightHand = e.Staff(e.Piano(), 1);
    CStaff* leftHand = e.Staff(e.Piano(), 2);
    CMeasure* right = e.M(e.Piano(), 1, 0);
    CMeasure* left = e.M(e.Piano(), 2, 0);
    // A count that is not the bar's number of shown measures leaves it alone.
    EXPECT_FALSE(Record(e, [](Edited& x) {
        const int order[] = {1, 0, 2};
        x.Bar(x.Piano(), 0)->ConvertVoices(x.txn, order, 3, 0);
    }));
    // The hands exchange their measures; the left hand gets an ossia staff above like the right's.
    ExpectUndoRedoBytes(e, [&](Edited& x) {
        const int order[] = {1, 0};
        x.Bar(x.Piano(), 0)->ConvertVoices(x.txn, order, 2, 0);
        EXPECT_EQ(rightHand->GetMeasureAt(0), left);
        EXPECT_EQ(leftHand->GetMeasureAt(0), right);
        EXPECT_EQ(leftHand->CountOssiaAbove(), 1);
    });
}

// The flute's two bars, as if each were a line of its own, merged into one bar of two staves
// from either side: the first bar's music stays on the upper staff.
TEST(LineServices, TwoBarsMergeWithTheEarlierOnTop) {
    for (bool fromLater : {true, false}) {
        Edited e;
        const std::uint32_t earlier = e.M(e.Flute(), 0, 0)->GetObjectId();
        const std::uint32_t later = e.M(e.Flute(), 0, 1)->GetObjectId();
        ExpectUndoRedoBytes(e, [&](Edited& x) {
            CSystem* a = x.Bar(x.Flute(), 0);
            CSystem* b = x.Bar(x.Flute(), 1);
            EXPECT_TRUE(fromLater ? b->SwapWithNext(*a, x.txn) : a->SwapWithPrevious(*b, x.txn));
            CSystemManager* grid = x.Flute()->GetGrid();
            ASSERT_EQ(grid->GetSystemCount(), 1);
            ASSERT_EQ(grid->GetStaffCount(), 2);
            EXPECT_EQ(x.M(x.Flute(), 0, 0)->GetObjectId(), earlier);
            EXPECT_EQ(x.M(x.Flute(), 1, 0)->GetObjectId(), later);
        });
    }
}

TEST(LineServices, BarsWithoutFreeStavesDoNotMerge) {
    Edited e;
    const Bytes before = lytest::SaveScore(e.Score());
    EXPECT_FALSE(Record(e, [](Edited& x) {
        EXPECT_FALSE(x.Bar(x.Piano(), 1)->SwapWithNext(*x.Bar(x.Piano(), 0), x.txn));
        EXPECT_FALSE(x.Bar(x.Piano(), 0)->SwapWithPrevious(*x.Bar(x.Piano(), 1), x.txn));
    }));
    EXPECT_EQ(lytest::SaveScore(e.Score()), before);
}

}  // namespace
