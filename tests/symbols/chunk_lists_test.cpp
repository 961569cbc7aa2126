// Lists of stems, rests, notes and slices taken from a list of chunks, narrowed to a staff and
// sorted in score order.
#include <gtest/gtest.h>

#include <climits>

#include "symbols/chunk_lists.h"
#include "tests/symbols/symbol_fixture.h"

namespace {

using symtest::Own;

// Checks how the list managers pick chunks by kind out of a mixed source, sort them into score
// order and narrow them by staff, slice or stem. The fixture builds its slices out of score order,
// bar 1 first and the earliest slice last, so a list left in creation order fails the sort tests.
// All the chords and the rest stand on staff 0, which leaves staff 1 empty for the narrowing test.
// Collecting appends while narrowing discards, so the order of calls on one manager decides what
// it holds at each check.
struct Lists : ::testing::Test {
    Lists() {
        late = score.AddSlice(score.Measure(0, 1), 100);
        wide = score.AddSlice(score.Measure(0, 0), 0x6000);
        early = score.AddSlice(score.Measure(0, 0), 0x1000);
        a = score.AddChord(late, 4, {Own(2)});
        b = score.AddChord(wide, 4, {Own(4), Own(0), Own(2)});
        c = score.AddRest(wide, 4);
        d = score.AddChord(early, 5, {Own(1)});
    }
    symtest::Score score{2, 2};
    CVerticalEventChunk *late, *wide, *early;
    CStemChunk *a, *b, *d;
    CRestChunk* c;
};

TEST_F(Lists, CollectTakesEachManagersTagsInSourceOrder) {
    // The null at the end has to be skipped without being counted, and each manager must pass over
    // the kinds it does not gather: the head of b counts for notes alone.
    const std::vector<CScoreObject*> source = {a, b->GetNotes()[0], c, wide, d, nullptr};
    struct Case {
        const char* name;
        std::unique_ptr<CChunkListManager> manager;
        std::vector<CChunk*> expected;
    };
    Case cases[] = {
        {"durations", std::make_unique<CDurationChunkListManager>(), {a, c, d}},
        {"stems", std::make_unique<CStemListManager>(), {a, d}},
        {"notes", std::make_unique<CNoteChunkListManager>(), {b->GetNotes()[0]}},
        {"slices", std::make_unique<CVeListManager>(), {wide}},
    };
    for (Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.manager->Collect(source), int(t.expected.size()));
        EXPECT_EQ(t.manager->GetList(), t.expected);
        // A second collection appends.
        EXPECT_EQ(t.manager->Collect(source), int(t.expected.size()));
        EXPECT_EQ(t.manager->GetCount(), 2 * int(t.expected.size()));
    }
}

TEST_F(Lists, SortPutsTheLowerBarFirstThenPositionKeepingTheOrderOfEquals) {
    // Bar 1 at position 100 comes after bar 0 at 0x6000; the stem and rest of one slice keep
    // their collection order either way round.
    CDurationChunkListManager durations;
    durations.Collect(std::vector<CScoreObject*>{a, c, b, d});
    durations.Sort();
    EXPECT_EQ(durations.GetList(), (std::vector<CChunk*>{d, c, b, a}));
    CDurationChunkListManager swapped;
    swapped.Collect(std::vector<CScoreObject*>{b, a, c, d});
    swapped.Sort();
    EXPECT_EQ(swapped.GetList(), (std::vector<CChunk*>{d, b, c, a}));
    EXPECT_EQ(swapped.GetFirst(), d);
    EXPECT_EQ(swapped.GetLast(), a);

    // Notes of one chord by their placement; other notes by bar and position.
    CNoteChunkListManager notes;
    std::vector<CScoreObject*> heads = {a->GetNotes()[0]};
    // Inserting at the front reverses the order GetNotes gives, so the sorted result cannot simply
    // be the chord's own order carried through.
    for (CNoteChunk* head : b->GetNotes()) heads.insert(heads.begin(), head);
    heads.push_back(d->GetNotes()[0]);
    notes.Collect(heads);
    notes.Sort();
    std::vector<std::int32_t> steps;
    for (CChunk* note : notes.GetList()) steps.push_back(static_cast<CNoteChunk*>(note)->GetStep());
    // Own(1) is d at 0x1000, then 0, 2 and 4 are the heads of b at 0x6000. The last Own(2) is a in
    // bar 1: bar and position outrank the step between chords.
    EXPECT_EQ(steps, (std::vector<std::int32_t>{Own(1), Own(0), Own(2), Own(4), Own(2)}));
    EXPECT_EQ(notes.GetLast(), a->GetNotes()[0]);
}

TEST_F(Lists, KeepStaffAndKeepSliceNarrowTheCollection) {
    CStemListManager stems;
    stems.Collect(std::vector<CScoreObject*>{a, b, d});
    EXPECT_EQ(stems.KeepStaff(score.Staff(0)), 3);
    EXPECT_EQ(stems.GetList(), (std::vector<CChunk*>{a, b, d}));
    // Narrowing works on what is left, so a staff without chords empties the list, and both ends
    // then read as null.
    EXPECT_EQ(stems.KeepStaff(score.Staff(1)), 0);
    EXPECT_EQ(stems.GetFirst(), nullptr);
    EXPECT_EQ(stems.GetLast(), nullptr);

    // The arpeggio's use: the notes of the first chord of the staff, and their span.
    CNoteChunkListManager notes;
    std::vector<CScoreObject*> heads;
    for (CStemChunk* chord : {a, b, d})
        for (CNoteChunk* head : chord->GetNotes()) heads.push_back(head);
    notes.Collect(heads);
    // One head from a, three from b and one from d.
    ASSERT_EQ(notes.KeepStaff(score.Staff(0)), 5);
    notes.Sort();
    EXPECT_EQ(notes.KeepSlice(d->GetSlice()), 1);
    // KeepSlice has dropped all heads but the one of d, so they must be collected again. The list
    // then holds six entries, of which the three heads of b lie on the wide slice.
    notes.Collect(heads);
    EXPECT_EQ(notes.KeepSlice(wide), 3);
    std::int32_t low = 0, high = 0;
    notes.GetPositionRange(low, high);
    EXPECT_EQ(low, Own(0));
    EXPECT_EQ(high, Own(4));
    EXPECT_EQ(notes.KeepSlice(nullptr), 0);
    notes.GetPositionRange(low, high);
    // An empty list overwrites both results instead of leaving the earlier span. Low above high
    // tells a caller that there is no span.
    EXPECT_EQ(low, INT_MAX);
    EXPECT_EQ(high, 0);
}

TEST_F(Lists, KeepStemKeepsTheHeadsOfOneChordOfASlice) {
    CStemChunk* e = score.AddChord(wide, 4, {Own(6)});
    ASSERT_TRUE(e);
    CNoteChunkListManager notes;
    std::vector<CScoreObject*> heads;
    for (CStemChunk* chord : {a, e, b})
        for (CNoteChunk* head : chord->GetNotes()) heads.push_back(head);
    notes.Collect(heads);
    // The slice holds e with one head and b with three, so the slice alone cannot separate the two
    // chords; KeepStem does that next.
    EXPECT_EQ(notes.KeepSlice(wide), 4);
    EXPECT_EQ(notes.KeepStem(b), 3);
    for (CChunk* note : notes.GetList()) EXPECT_EQ(static_cast<CNoteChunk*>(note)->GetStem(), b);
    EXPECT_EQ(notes.KeepStem(nullptr), 0);
}

TEST_F(Lists, ExtentsOfAnEmptyCollection) {
    CStemListManager stems;
    CVeListManager slices;
    EXPECT_EQ(stems.GetMaxExtent(), 0);
    EXPECT_EQ(stems.GetMinExtent(), INT_MAX);
    EXPECT_EQ(slices.GetMaxExtent(), 0);
    EXPECT_EQ(slices.GetMinExtent(), INT_MAX);
    // The empty results are the starting values of a maximum and a minimum search. With one
    // member, stems and slices alike report the voice extents of the slice.
    slices.Collect(std::vector<CScoreObject*>{wide});
    stems.Collect(std::vector<CScoreObject*>{b});
    EXPECT_EQ(stems.GetMaxExtent(), wide->GetMaxVoiceExtent());
    EXPECT_EQ(slices.GetMinExtent(), wide->GetMinVoiceExtent());
}

}  // namespace
