#include <gtest/gtest.h>

#include "score/slices.h"
#include "symbol_fakes.h"

namespace {

constexpr std::int32_t B = 0x88000;  // a step on the own staff

TEST(SliceColumns, SingleRestTakesColumnZero) {
    fakes::Pool pool;
    fakes::Slice* slice = pool.NewSlice();
    fakes::Duration* rest = pool.Rest(0, 4, B + 4);
    rest->upper = (B + 7) * 256;
    rest->lower = (B + 1) * 256;
    rest->column = 7;
    slice->slots[1] = rest;
    SliceColumns columns(slice);
    columns.Compute();
    EXPECT_EQ(rest->column, 0);
    EXPECT_TRUE(columns.GetAccidentals().empty());
}

TEST(SliceColumns, StemWithoutHeadsLeavesEveryColumnZero) {
    fakes::Pool pool;
    fakes::Slice* slice = pool.NewSlice();
    fakes::Duration* bare = pool.Stem(0, B + 7, B);
    bare->column = 5;
    fakes::Duration* other = pool.Stem(1, B + 3, B - 4);
    other->column = 9;
    fakes::Note* n = pool.AddNote(other, B - 4, 1, 8);
    slice->slots[0] = bare;
    slice->slots[1] = other;
    SliceColumns columns(slice);
    columns.Compute();
    EXPECT_EQ(bare->column, 0);
    EXPECT_EQ(other->column, 0);
    EXPECT_EQ(n->accidentalColumn, -999);
}

TEST(SliceColumns, VoicesArePlacedInAscendingVoiceOrder) {
    fakes::Pool pool;
    fakes::Slice* slice = pool.NewSlice();
    fakes::Duration* low = pool.Stem(1, B + 1, B - 6);  // voice 1, stem down
    pool.AddNote(low, B + 1);
    fakes::Duration* high = pool.Stem(0, B + 7, B);  // voice 0, stem up
    pool.AddNote(high, B);
    slice->slots[0] = low;
    slice->slots[1] = high;
    SliceColumns columns(slice);
    columns.Compute();
    EXPECT_EQ(high->column, 0);  // voice 0 claims the grid first
    EXPECT_EQ(low->column, 1);
}

TEST(SliceColumns, UnisonHeadMovesOneFurther) {
    for (bool equal : {true, false}) {
        fakes::Pool pool;
        fakes::Slice* slice = pool.NewSlice();
        fakes::Duration* up = pool.Stem(0, B + 7, B);
        pool.AddNote(up, B, 0);  // side byte clear: the head claims its cells
        fakes::Duration* down = pool.Stem(1, B, B - 6);
        fakes::Note* n = pool.AddNote(down, B, 1);
        n->equalHeads = equal;
        slice->slots[0] = up;
        slice->slots[1] = down;
        SliceColumns columns(slice);
        columns.Compute();
        EXPECT_EQ(up->column, 0);
        EXPECT_EQ(down->column, equal ? 5 : 4) << equal;
    }
}

TEST(SliceColumns, AFlagClaimsItsCells) {
    // Voice 0: an unbeamed 16th stem up from B to B + 7; its flag area B..B + 7 fills cells
    // B + 1..B + 6 with level 6. Voice 1: a stem down whose head at B + 1 meets that level.
    // Beamed, the cells keep the stem's level 1.
    for (bool beamed : {false, true}) {
        fakes::Pool pool;
        fakes::LongData beam;
        fakes::Slice* slice = pool.NewSlice();
        fakes::Duration* flagged = pool.Stem(0, B + 7, B);
        flagged->type = 6;
        flagged->stemLength = 5;
        if (beamed) flagged->beam = &beam;
        pool.AddNote(flagged, B);
        fakes::Duration* down = pool.Stem(1, B + 1, B - 6);
        pool.AddNote(down, B + 1);
        slice->slots[0] = flagged;
        slice->slots[1] = down;
        SliceColumns columns(slice);
        columns.Compute();
        EXPECT_EQ(flagged->column, 0);
        EXPECT_EQ(down->column, beamed ? 1 : 6) << beamed;
    }
}

TEST(SliceColumns, SideValuesWidenTheStemsClaim) {
    // Voice 0: a stem B..B + 4 whose head at B has its side byte clear: cells B - 1..B + 1 take
    // level e + f + 4, f being 4 with side values and 0 without. Voice 1's head at B + 1 meets it.
    for (bool side : {true, false}) {
        fakes::Pool pool;
        fakes::Slice* slice = pool.NewSlice();
        fakes::Duration* first = pool.Stem(0, B + 4, B);
        first->sideValues = side;
        pool.AddNote(first, B, 0);
        fakes::Duration* second = pool.Stem(1, B + 1, B - 6);
        pool.AddNote(second, B + 1);
        slice->slots[0] = first;
        slice->slots[1] = second;
        SliceColumns columns(slice);
        columns.Compute();
        EXPECT_EQ(first->column, 0);
        EXPECT_EQ(second->column, side ? 8 : 4) << side;
    }
}

TEST(SliceColumns, AccidentalBesideAStemWithSideValues) {
    // One stem B..B + 4, head at B with its side byte clear and accidental 8 (3 up, 3 down):
    // steps B..B + 2 are bounded by the stem's column + 4 (and the head's extent 4) with side
    // values, by its column 0 without; the accidental column is the right edge - 1.
    for (bool side : {true, false}) {
        fakes::Pool pool;
        fakes::Slice* slice = pool.NewSlice();
        fakes::Duration* stem = pool.Stem(0, B + 4, B);
        stem->sideValues = side;
        fakes::Note* n = pool.AddNote(stem, B, 0, 8);
        slice->slots[0] = stem;
        SliceColumns columns(slice);
        columns.Compute();
        ASSERT_EQ(columns.GetAccidentals().size(), 1u);
        EXPECT_EQ(columns.GetAccidentals()[0].stemColumn, side ? 4 : 0);
        EXPECT_TRUE(columns.GetAccidentals()[0].marked);
        EXPECT_EQ(n->accidentalColumn, side ? 3 : -1) << side;
    }
}

TEST(SliceColumns, FlagAreaOfFarOutValuesStaysInRange) {
    fakes::Pool pool;
    fakes::Duration* stem = pool.Stem(0, 0, 0);
    stem->type = INT32_MAX;
    stem->stemLength = 1;
    stem->upper = INT32_MIN + 10;
    std::int32_t lower = 0, upper = 0;
    StemFlagArea(*stem, lower, upper);
    EXPECT_EQ(lower, INT32_MIN);
    EXPECT_EQ(upper, INT32_MIN + 10);
}

TEST(SliceColumns, CloseAccidentalsStackInTwoPasses) {
    fakes::Pool pool;
    fakes::Slice* slice = pool.NewSlice();
    fakes::Duration* stem = pool.Stem(0, B + 10, B + 7);
    fakes::Note* upper = pool.AddNote(stem, B + 10, 1, 8);
    fakes::Note* lower = pool.AddNote(stem, B + 7, 1, 8);
    slice->slots[0] = stem;
    SliceColumns columns(slice);
    columns.Compute();
    const auto& acc = columns.GetAccidentals();
    ASSERT_EQ(acc.size(), 2u);
    EXPECT_EQ(acc[0].step, B + 10);
    EXPECT_EQ(acc[0].order, 0);
    EXPECT_EQ(acc[1].step, B + 7);  // waited for the second pass
    EXPECT_EQ(acc[1].order, 1);
    EXPECT_EQ(acc[0].rightEdge, 0);
    EXPECT_EQ(acc[1].rightEdge, -3);
    EXPECT_LE(acc[1].rightEdge, acc[0].rightEdge - 3);
    EXPECT_EQ(upper->accidentalColumn, -1);
    EXPECT_EQ(lower->accidentalColumn, -4);
}

TEST(SliceColumns, AccidentalOfUnknownShapeEndsTheOrdering) {
    fakes::Pool pool;
    fakes::Slice* slice = pool.NewSlice();
    fakes::Duration* stem = pool.Stem(0, B + 4, B);
    fakes::Note* n = pool.AddNote(stem, B + 2, 1, 1);  // shape 0, 0, 0
    slice->slots[0] = stem;
    SliceColumns columns(slice);
    columns.Compute();
    ASSERT_EQ(columns.GetAccidentals().size(), 1u);
    EXPECT_EQ(columns.GetAccidentals()[0].order, 0);
    EXPECT_EQ(n->accidentalColumn, INT_MAX - 1);  // an empty range leaves the edge open
}

TEST(SliceColumns, GridNeverSpansMoreThan512Steps) {
    fakes::Pool pool;
    fakes::Slice* slice = pool.NewSlice();
    fakes::Duration* rest = pool.Rest(0, 2, 0);
    rest->upper = 0x90000 * 256;
    rest->lower = 0x80000 * 256;
    slice->slots[0] = rest;
    SliceColumns columns(slice);
    columns.Compute();
    EXPECT_EQ(columns.GetLow(), 0x87F00);
    EXPECT_EQ(columns.GetHigh(), 0x88100);
    EXPECT_EQ(columns.GetGrid().size(), 512u);
}

TEST(SliceColumns, ShapesAndRestWidths) {
    const std::vector<std::pair<int, SliceColumns::AccidentalShape>> shapes = {
        {8, {3, 3, 3}},   {12, {3, 3, 6}},  {132, {3, 3, 6}}, {32, {4, 2, 3}},
        {36, {4, 3, 6}},  {48, {4, 2, 6}},  {52, {4, 3, 8}},  {128, {3, 3, 4}},
        {192, {1, 1, 4}}, {196, {1, 1, 6}}, {4, {0, 0, 0}}};
    for (const auto& [kind, s] : shapes) {
        const auto got = SliceColumns::ShapeOf(std::uint8_t(kind));
        EXPECT_EQ(got.above, s.above) << kind;
        EXPECT_EQ(got.below, s.below) << kind;
        EXPECT_EQ(got.width, s.width) << kind;
    }
    const int widths[] = {2, 6, 8, 8, 4, 4, 4, 6, 6, 6, 2};
    for (int type = 0; type <= 10; ++type) EXPECT_EQ(SliceColumns::RestWidth(type), widths[type]) << type;
}

}  // namespace
