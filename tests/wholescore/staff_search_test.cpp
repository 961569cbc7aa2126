// Searches along a staff go on measure by measure, in both directions.
#include <gtest/gtest.h>

#include "records/typetags.h"
#include "symbols/rest.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/score/grid_fixture.h"

namespace {

// One staff of four bars with slices in bars 0 and 2 and none in bars 1 and 3, so a search has to
// cross an empty measure and may run out into an empty one. Bar 0 has a chord in slot 0 and a
// grace chord in slot 1, on separate slices; bar 2 has a rest in slot 0 and a chord in slot 1,
// sharing slice b.
struct Staff : gridtest::Grid {
    Staff() : ScoreGrid(1, 4) {
        a = Slice(0, 0x1000, false);
        grace = Slice(0, 0x2000, true);
        b = Slice(2, 0x1000, false);
        stemA = Voice(new CStemChunk(++doc.counter, 5, 0), a, 0);
        graceStem = Voice(new CStemChunk(++doc.counter, 6, 0), grace, 1);
        restB = Voice(new CRestChunk(++doc.counter, 5, 0), b, 0);
        stemB = Voice(new CStemChunk(++doc.counter, 5, 0), b, 1);
    }
    CVerticalEventChunk* Slice(int bar, std::int32_t position, bool isGrace) {
        auto* slice = new CVerticalEventChunk(++doc.counter);
        slice->SetPosition(position);
        slice->SetGrace(isGrace);
        slice->AttachToMeasure(Bar(bar)->GetMeasure(0));
        return slice;
    }
    template <class T>
    T* Voice(T* chunk, CVerticalEventChunk* slice, int slot) {
        chunk->SetSlotIndex(slot);
        chunk->AttachToSlice(slice);
        return chunk;
    }
    // The qualified call is needed: inside this struct the plain name Staff means the struct
    // itself and hides the grid's Staff().
    CStaff* S() const { return ScoreGrid::Staff(0); }

    CVerticalEventChunk *a, *grace, *b;
    CStemChunk *stemA, *graceStem, *stemB;
    CRestChunk* restB;
};

TEST(StaffSearch, SlicesAreFoundAcrossMeasuresBothWays) {
    Staff s;
    EXPECT_EQ(s.S()->FindNextVertical(nullptr), s.a);
    EXPECT_EQ(s.S()->FindNextVertical(s.a), s.grace);
    EXPECT_EQ(s.S()->FindNextVertical(s.grace), s.b);  // over the empty measure of bar 1
    EXPECT_EQ(s.S()->FindNextVertical(s.b), nullptr);
    EXPECT_EQ(s.S()->FindNextNormalVertical(s.a), s.b);  // the grace slice is passed over
    EXPECT_EQ(s.S()->FindPrevVertical(s.b), s.grace);
    EXPECT_EQ(s.S()->FindPrevNormalVertical(s.b), s.a);
    EXPECT_EQ(s.S()->FindPrevVertical(s.a), nullptr);
    EXPECT_EQ(s.S()->FindNextChunk(s.a, tags::kVertical), s.grace);
    // A null start begins at the front of the staff, and kind 0 accepts the slice found there.
    EXPECT_EQ(s.S()->FindNextChunk(nullptr, 0), s.a);
}

TEST(StaffSearch, VoiceChunksAreFoundAcrossMeasures) {
    Staff s;
    EXPECT_EQ(s.S()->FindNextInVoice(s.stemA, 0), s.restB);
    EXPECT_EQ(s.S()->FindNextInVoice(nullptr, 1), s.graceStem);
    EXPECT_EQ(s.S()->FindNextInVoice(s.graceStem, 1), s.stemB);
    // restB shares stemB's slice but sits in slot 0, so the search in slot 1 passes over it and
    // goes back to bar 0.
    EXPECT_EQ(s.S()->FindPrevInVoice(s.stemB, 1), s.graceStem);
    EXPECT_EQ(s.S()->FindPrevInVoice(s.restB, 0), s.stemA);
    EXPECT_EQ(s.S()->FindPrevInVoice(s.stemA, 0), nullptr);
    // Every voice chunk in slice order.
    EXPECT_EQ(s.S()->FindNextInSlices(nullptr), s.stemA);
    // This search takes no slot: chunks come by slice and then by slot, so restB precedes stemB
    // within b.
    EXPECT_EQ(s.S()->FindNextInSlices(s.stemA), s.graceStem);
    EXPECT_EQ(s.S()->FindNextInSlices(s.graceStem), s.restB);
    EXPECT_EQ(s.S()->FindNextInSlices(s.restB), s.stemB);
    EXPECT_EQ(s.S()->FindNextInSlices(s.stemB), nullptr);
}

// The other staff is laid out alike, so a search that matched positions or slots instead of the
// object itself would wrongly find something, such as s.grace after other.a.
TEST(StaffSearch, AStartOffTheStaffFindsNothing) {
    Staff s, other;
    EXPECT_EQ(s.S()->FindNextVertical(other.a), nullptr);
    EXPECT_EQ(s.S()->FindPrevNormalVertical(other.b), nullptr);
    EXPECT_EQ(s.S()->FindNextInVoice(other.stemA, 0), nullptr);
    EXPECT_EQ(s.S()->FindNextInSlices(other.stemB), nullptr);
}

TEST(StaffSearch, ASelectionIsFoundInAnyMeasure) {
    Staff s;
    EXPECT_FALSE(s.S()->HasSelectedChunk(0));
    s.restB->Select();  // a voice chunk of bar 2's slice
    EXPECT_TRUE(s.S()->HasSelectedChunk(0));
    // The selected chunk is a rest, so a search limited to clefs fails where kind 0 above found
    // it.
    EXPECT_FALSE(s.S()->HasSelectedChunk(tags::kClef));
}

}  // namespace
