/*
 * Checks how the four slots of a slice are shared out among four voices. A slice with nothing
 * before it takes a default order, worked out from the slice alone. Otherwise candidate maps are
 * generated, each is costed against a reference built from the earlier slices, and the cheapest
 * wins. Tests either run the whole path through Decide or call one stage directly. Slices reach
 * their predecessors only through prevOrdinary, so a test has to set that link before asking for
 * an assignment.
 */
#include <gtest/gtest.h>

#include <climits>

#include "score/voices.h"
#include "symbol_fakes.h"

namespace voices_test {

constexpr std::int32_t B = 0x88000;  // a step on the own staff

// In a SlotMap the index is the voice and the value is the slot it takes: {2, 0, 1, 3} puts slot 2
// in voice 0. The result starts as -1, which is no slot, so an entry left unwritten fails the
// caller's comparison.
SlotMap Decide(const fakes::Slice* slice) {
    VoiceAssignment assignment;
    assignment.Clear();
    SlotMap out{-1, -1, -1, -1};
    EXPECT_TRUE(assignment.AssignVoices(slice, out));
    assignment.FreeAll();
    return out;
}

// Only slot 2 is filled, so it takes voice 0 and the empty slots follow in ascending order.
TEST(VoiceOrder, FirstSliceOfMeasureTakesDefaultOrder) {
    fakes::Pool pool;
    fakes::Slice* slice = pool.NewSlice();
    slice->slots[2] = pool.Stem(2, B + 4, B + 2);
    EXPECT_EQ(Decide(slice), (SlotMap{2, 0, 1, 3}));
}

TEST(VoiceOrder, DefaultOrderCases) {
    fakes::Pool pool;
    fakes::Slice* empty = pool.NewSlice();
    SlotMap out{};
    VoiceAssignment::DefaultOrder(empty, out);
    EXPECT_EQ(out, (SlotMap{0, 1, 2, 3}));

    // Higher tops first; a fixed slot keeps its number; equal tops: stem up goes first.
    fakes::Slice* s = pool.NewSlice();
    s->slots[0] = pool.Stem(0, B + 1, B);
    s->slots[1] = pool.Stem(1, B + 5, B + 3);
    s->slots[2] = pool.Stem(2, B + 9, B + 9);
    // Slot 2 has the highest top, B + 9, and by height alone would take voice 0. Fixed at 2 it
    // stays there, and slots 1 (B + 5) and 0 (B + 1) share voices 0 and 1 by height.
    s->slots[2]->fixedSlot = 2;
    VoiceAssignment::DefaultOrder(s, out);
    EXPECT_EQ(out, (SlotMap{1, 0, 2, 3}));

    fakes::Slice* t = pool.NewSlice();
    t->slots[0] = pool.Stem(0, B + 3, B);
    // Both tops are B + 3, so only the sign of the stem length separates the slots; positive is
    // stem up, which puts slot 1 first.
    t->slots[0]->stemLength = -7 * 256;
    t->slots[1] = pool.Stem(1, B + 3, B);
    t->slots[1]->stemLength = 7 * 256;
    VoiceAssignment::DefaultOrder(t, out);
    EXPECT_EQ(out, (SlotMap{1, 0, 2, 3}));
}

TEST(VoiceOrder, EqualCostsTakeTheLexicographicallyFirstPermutation) {
    fakes::Pool pool;
    fakes::Slice* prev = pool.NewSlice(0);
    prev->slots[2] = pool.Stem(2, B + 4, B + 4);
    prev->slots[3] = pool.Stem(3, B + 4, B + 4);
    // Each earlier chord ends exactly where the new slice starts, at 0x2A000 / 4.
    for (int s : {2, 3}) prev->slots[s]->full = 0x2A000 / 4;
    fakes::Slice* slice = pool.NewSlice(0x2A000 / 4);
    slice->prevOrdinary = prev;
    // The two stems are identical, so {2, 3, 0, 1} and {2, 3, 1, 0} tie on cost and the smaller
    // map must win, which keeps the result repeatable.
    slice->slots[0] = pool.Stem(0, B + 4, B + 4);
    slice->slots[1] = pool.Stem(1, B + 4, B + 4);
    // Both stems under the two held voices cost the same either way round.
    EXPECT_EQ(Decide(slice), (SlotMap{2, 3, 0, 1}));
}

TEST(VoiceOrder, BeamContinuationKeepsTheBeamVoice) {
    fakes::Pool pool;
    fakes::LongData beam;
    beam.voice = 1;
    fakes::Slice* prev = pool.NewSlice(0);
    prev->slots[0] = pool.Stem(0, B + 4, B + 4);
    fakes::Slice* slice = pool.NewSlice(0x2A000 / 8);
    slice->prevOrdinary = prev;
    fakes::Duration* stem = pool.Stem(0, B + 4, B + 4);
    slice->slots[0] = stem;
    EXPECT_EQ(Decide(slice), (SlotMap{0, 1, 2, 3}));  // cheapest: continue voice 0
    // The beam belongs to voice 1, so slot 0 must go there although continuing voice 0 is cheaper.
    stem->beam = &beam;
    EXPECT_EQ(Decide(slice), (SlotMap{1, 0, 2, 3}));
    stem->beamStart = true;  // the beam's first stem is free
    EXPECT_EQ(Decide(slice), (SlotMap{0, 1, 2, 3}));
}

TEST(VoiceOrder, FixedSlotRejectsCandidates) {
    fakes::Pool pool;
    fakes::Slice* prev = pool.NewSlice(0);
    prev->slots[0] = pool.Stem(0, B + 4, B + 4);
    fakes::Slice* slice = pool.NewSlice(100);
    slice->prevOrdinary = prev;
    fakes::Duration* stem = pool.Stem(0, B + 4, B + 4);
    slice->slots[0] = stem;
    // A single stem could go to any of four voices; fixing it at 3 leaves one candidate, with the
    // empty slots 1, 2, 3 filling voices 0 to 2 in order.
    stem->fixedSlot = 3;
    VoiceAssignment a;
    a.GenerateCandidates(slice);
    ASSERT_EQ(a.GetCandidates().size(), 1u);
    EXPECT_EQ(a.GetCandidates()[0]->GetMap(), (SlotMap{1, 2, 3, 0}));
    a.FreeAll();
}

TEST(VoiceOrder, ChordTiedOnFromAChordTakesThatChordsVoice) {
    // The stem sits in slot 0 and is tied on from a chord in voice FROMVOICE.
    struct Case {
        int fromVoice;
        // The tie counts only when both ends agree: the stem's tiedFrom names the chord and that
        // chord's tiedOn names the stem. In the last row they disagree, so all four voices stay
        // open.
        bool fromTiesOnHere;  // false: the chord ties on to another chord
        std::size_t candidates;
        SlotMap first;
    };
    const Case cases[] = {
        {2, true, 1, SlotMap{1, 2, 0, 3}},
        {1, true, 1, SlotMap{1, 0, 2, 3}},
        {0, true, 1, SlotMap{0, 1, 2, 3}},
        {3, false, 4, SlotMap{0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        fakes::Pool pool;
        fakes::Slice* prev = pool.NewSlice(0);
        // The previous slice plays in voice 0, so a result in voice 1 or 2 can only come from the
        // tie.
        prev->slots[0] = pool.Stem(0, B + 4, B + 4);
        fakes::Slice* slice = pool.NewSlice(100);
        slice->prevOrdinary = prev;
        fakes::Duration* stem = pool.Stem(0, B + 4, B + 4);
        slice->slots[0] = stem;
        fakes::Duration from, other;
        // This chord stands in no slice; its voice is reachable only through the stem's tiedFrom.
        from.voice = c.fromVoice;
        from.tiedOn = c.fromTiesOnHere ? stem : &other;
        stem->tiedFrom = &from;
        VoiceAssignment a;
        a.GenerateCandidates(slice);
        // Stops the test before element 0 of an empty list could be read.
        ASSERT_EQ(a.GetCandidates().size(), c.candidates) << c.fromVoice;
        EXPECT_EQ(a.GetCandidates()[0]->GetMap(), c.first) << c.fromVoice;
        a.FreeAll();
        if (c.fromTiesOnHere) {
            SlotMap out{};
            a.AssignVoices(slice, out);
            EXPECT_EQ(out, c.first) << c.fromVoice;
        }
    }
}

TEST(VoiceOrder, GraceSliceWithoutFollowerUsesDefaultOrder) {
    fakes::Pool pool;
    fakes::Slice* before = pool.NewSlice(0);
    before->slots[0] = pool.Stem(0, B + 4, B + 4);
    fakes::Slice* grace = pool.NewSlice(100);
    grace->grace = true;
    grace->prevOrdinary = before;  // ignored for a grace slice
    grace->slots[3] = pool.Stem(3, B + 2, B + 2);
    EXPECT_EQ(Decide(grace), (SlotMap{3, 0, 1, 2}));
}

TEST(VoiceOrder, HeldNotesFillTheReferenceWithAnUnsignedComparison) {
    fakes::Pool pool;
    fakes::Slice* early = pool.NewSlice(0x7FFFF000);
    fakes::Slice* prev = pool.NewSlice(0x7FFFF800);
    fakes::Slice* slice = pool.NewSlice(0x7FFFFF00);
    prev->prevOrdinary = early;
    slice->prevOrdinary = prev;
    prev->slots[0] = pool.Stem(0, B, B);
    prev->slots[0]->start = prev->start;
    fakes::Duration* held = pool.Stem(1, B, B);
    held->start = early->start;
    // 0x7FFFF000 + 0x2000 is 0x80001000, later than prev at 0x7FFFF800 only when compared as
    // unsigned.
    held->reduced = 0x2000;  // ends past 0x7FFFFFFF: negative as signed, larger unsigned
    early->slots[1] = held;
    fakes::Duration* gone = pool.Stem(2, B, B);
    gone->start = early->start;
    gone->reduced = 0x800;  // ends exactly at prev: not held
    early->slots[2] = gone;
    slice->slots[0] = pool.Stem(0, B, B);

    CVoicesStruct ref;
    ref.BuildFromPrevious(slice);
    ASSERT_NE(ref.GetEntry(0), nullptr);
    ASSERT_NE(ref.GetEntry(1), nullptr);
    EXPECT_EQ(ref.GetEntry(1)->chunk, held);
    EXPECT_EQ(ref.GetEntry(2), nullptr);
    // One entry comes from prev itself and one is the note still held from early.
    EXPECT_EQ(ref.GetCount(), 2);
}

TEST(VoiceOrder, AssignIndexesRanksEndTimes) {
    fakes::Pool pool;
    fakes::Slice* s = pool.NewSlice(0);
    const std::int32_t ends[4] = {300, 100, 0, 300};
    // Slot 2 stays empty, so its 0 in ends is never used; an empty slot ranks with an end of -1.
    for (int k : {0, 1, 3}) {
        s->slots[k] = pool.Stem(k, B, B);
        s->slots[k]->full = ends[k];
    }
    CVoicesStruct v;
    v.Init(s, nullptr);
    // The rank is the first position of an end time in the sorted list, so the two ends of 300
    // share rank 2 and rank 3 goes unused.
    v.AssignIndexes(0);
    // Sorted ends: -1, 100, 300, 300.
    EXPECT_EQ(v.GetEntry(0)->voiceIndex, 2);
    EXPECT_EQ(v.GetEntry(1)->voiceIndex, 1);
    EXPECT_EQ(v.GetEntry(3)->voiceIndex, 2);
    // Argument 2 replaces the ranks from the call before with 0, although the end times still
    // differ.
    v.AssignIndexes(2);
    EXPECT_EQ(v.GetEntry(0)->voiceIndex, 0);
    EXPECT_EQ(v.GetEntry(1)->voiceIndex, 0);
}

TEST(VoiceOrder, CostFollowsTheFormula) {
    fakes::Pool pool;
    fakes::Slice* r = pool.NewSlice(0);
    r->slots[0] = pool.Stem(0, 20, 10);
    r->slots[0]->stemLength = 5;
    r->slots[0]->full = 50;
    fakes::Slice* c = pool.NewSlice(0);
    c->slots[0] = pool.Stem(0, 5, 2);  // top 5 below the reference's bottom 10: gap 25
    c->slots[0]->stemLength = -5;
    c->slots[1] = pool.Stem(1, 0, 0);
    CVoicesStruct ref, cand;
    ref.Init(r, nullptr);
    ref.AssignIndexes(0);  // ends -1, -1, -1, 50: voice index 3
    cand.Init(c, nullptr);
    // The candidate keeps slots 0, 1, 2, 3 in place, so it differs from this default at positions
    // 0 and 1, adding 1 at each. The total is 329,990 + 1 + 10,000,001 + 20,000,000 = 30,329,992.
    const SlotMap def{1, 0, 2, 3};
    // pos 0: 10 * (1000 * (|1 - -1| + 30) + gap capped at 999) + 1 (map differs);
    // pos 1: no reference: 10,000,000 + 1; pos 2, 3: 10,000,000 each.
    EXPECT_EQ(VoiceAssignment::Cost(ref, cand, def), 10 * (1000 * 32 + 999) + 1 + 30000000 + 1);

    // Extents from a file at the ends of the range: the gap is capped, never overflowed.
    r->slots[0]->firstHead = INT32_MAX;
    // The distance between these two extremes is 4,294,967,295, too large for a signed 32-bit
    // value; the expected cost stays the same because the gap term is already at its cap of 999.
    c->slots[0]->lastHead = INT32_MIN;
    ref.Init(r, nullptr);
    ref.AssignIndexes(0);
    cand.Init(c, nullptr);
    EXPECT_EQ(VoiceAssignment::Cost(ref, cand, def), 10 * (1000 * 32 + 999) + 1 + 30000000 + 1);
}

}  // namespace voices_test
