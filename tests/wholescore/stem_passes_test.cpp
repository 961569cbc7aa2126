// The passes over the selected stems, voices and articulations and over the durations, on the
// whole score of the round-trip test: each is one undo step that undoes to the file's bytes and
// redoes to the bytes after it; and what each leaves.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "score/part.h"
#include "score/performance_seams.h"
#include "tests/wholescore/edited_score.h"

namespace stem_passes_test {

using namespace edited;

// The right hand's first measure: s0 (dotted quarter chord of three heads, eighth rest), a grace
// slice, s1 (quarter chord of two heads, stem down, half-beam left; quarter rest in permanent
// voice 1), s2 (half-note chord).
CMeasure* Right(Edited& e, int bar = 0) { return e.M(e.Piano(), 1, bar); }
// The slice is looked up anew at each call, so the result follows an edit that adds or removes
// slices: the same n may then name another slice. Past the last slice it is null, which the slice
// counts below rely on.
CVerticalEventChunk* S(Edited& e, int n) { return e.Nth<CVerticalEventChunk>(Right(e), n); }
// Chords of this measure sit in slot 0 and its rests in slot 1. The lookup goes by slot, so a test
// that moves voices about keeps the pointer from before the edit instead of asking again.
CStemChunk* Chord(Edited& e, int slice) { return e.Voice<CStemChunk>(S(e, slice), 0); }
CRestChunk* RestOf(Edited& e, int slice) { return e.Voice<CRestChunk>(S(e, slice), 1); }
// Slices 0 and 2 to 3 are the ordinary ones; 1 is the grace slice.
constexpr int kS0 = 0, kS1 = 2, kS2 = 3;

struct Case {
    const char* name;
    std::function<void(Edited&)> edit;
};

// The edits make their own selection and capture nothing, so each depends on no more than the
// score it is given and the cases can run in any order.
const std::vector<Case>& Edits() {
    static const std::vector<Case> cases = {
        {"selected stem flipped",
         [](Edited& e) {
             Chord(e, kS0)->Select();
             EXPECT_TRUE(e.Piano()->FlipSelectedStems(e.txn));
         }},
        {"selected chord split into two voices",
         [](Edited& e) {
             Chord(e, kS1)->Select();
             e.Piano()->SplitSelectedVoices(e.txn);
         }},
        {"selected voices swapped",
         [](Edited& e) {
             Chord(e, kS1)->Select();
             RestOf(e, kS1)->Select();
             e.Piano()->SwapSelectedStems(e.txn);
         }},
        {"half-beam side flipped",
         [](Edited& e) {
             Chord(e, kS1)->Select();
             e.Piano()->FlipHalfBeams(e.txn);
         }},
        {"selected articulations deleted",
         [](Edited& e) {
             Chord(e, kS0)->Select();
             // The 3 is no count of chords, as one is selected. Nor is it a count of heads: the
             // next case gets 3 from a chord of two.
             EXPECT_EQ(e.Piano()->DeleteSelectedArticulations(e.txn), 3);
         }},
        {"articulation of the selection changed",
         [](Edited& e) {
             Chord(e, kS1)->Select();
             EXPECT_EQ(e.Piano()->ChangeSelectedArticulations(e.txn, 14, true), 3);
         }},
        {"default voices",
         [](Edited& e) {
             RestOf(e, kS1)->Select();
             e.Piano()->SetDefaultVoices(e.txn);
         }},
        {"fermata on every rest of the staff",
         [](Edited& e) {
             // This pass needs no selection. The last two flags pick the chunks it reaches: false,
             // true for the rests here, and true, false for the stems in the next case.
             e.Staff(e.Piano(), 1)->SetDurationParamAll(e.txn, CDurationChunk::kParamFermata, 1, false, true);
         }},
        {"stems' fermata tempo in a measure",
         [](Edited& e) {
             Right(e)->SetDurationParam(e.txn, CDurationChunk::kParamFermataTempo, 70, true, false);
         }},
        {"selected pitches shifted",
         [](Edited& e) {
             Chord(e, kS0)->Select();
             e.Staff(e.Piano(), 1)->ShiftSelectedPitches(e.txn, 2, 0);
         }},
        {"selected pitches shifted through the part",
         [](Edited& e) {
             Chord(e, kS0)->Select();
             // Same shift as in the case before, but started from the part, which also reports a
             // count.
             EXPECT_EQ(e.Piano()->EditSelectedShapes(e.txn, 2, 0), 3);
         }},
        {"selected slices joined",
         [](Edited& e) {
             Chord(e, kS1)->Select();
             Chord(e, kS2)->Select();
             Right(e)->JoinSelectedSlices(e.txn);
         }},
        {"selected slice split by voice",
         [](Edited& e) {
             Chord(e, kS1)->Select();
             RestOf(e, kS1)->Select();
             Right(e)->SplitSelectedSlices(e.txn);
         }},
    };
    return cases;
}

// A fresh score for each case keeps selections and undo steps of one case out of the next.
TEST(StemPasses, EveryPassUndoesAndRedoesToTheSameBytes) {
    for (const Case& c : Edits()) {
        SCOPED_TRACE(c.name);
        Edited e;
        ExpectUndoRedoBytes(e, c.edit);
    }
}

// A pass that finds nothing selected must leave no empty step behind, or the user would have an
// undo that does nothing. Record returns false when no step was made.
TEST(StemPasses, WithoutASelectionNothingIsRecorded) {
    const std::vector<std::function<void(Edited&)>> passes = {
        [](Edited& e) { EXPECT_FALSE(e.Piano()->FlipSelectedStems(e.txn)); },
        [](Edited& e) { e.Piano()->SplitSelectedVoices(e.txn); },
        [](Edited& e) { e.Piano()->SwapSelectedStems(e.txn); },
        [](Edited& e) { e.Piano()->FlipHalfBeams(e.txn); },
        [](Edited& e) { e.Piano()->SetDefaultVoices(e.txn); },
        [](Edited& e) { e.Piano()->DeleteSelectedArticulations(e.txn); },
        [](Edited& e) { e.Piano()->ChangeSelectedArticulations(e.txn, 1, true); },
        [](Edited& e) { Right(e)->JoinSelectedSlices(e.txn); },
        [](Edited& e) { Right(e)->SplitSelectedSlices(e.txn); },
    };
    for (std::size_t i = 0; i < passes.size(); ++i) {
        // The passes have no names, so a failure is traced by its index in the list above.
        SCOPED_TRACE(i);
        Edited e;
        EXPECT_FALSE(Record(e, passes[i]));
    }
}

// The sign of the length is the stem's direction, positive for up. The two chords start in
// opposite directions, so one flip takes s0 to -1792 and s1 to 1792.
TEST(StemPasses, FlippingNegatesTheStemAndSaysSo) {
    Edited e;
    Chord(e, kS0)->Select();
    Chord(e, kS1)->Select();
    ASSERT_TRUE(Record(e, [](Edited& e) { EXPECT_TRUE(e.Staff(e.Piano(), 1)->FlipSelectedStems(e.txn)); }));
    EXPECT_EQ(Chord(e, kS0)->GetOwnStemLength(), -1792);
    EXPECT_EQ(Chord(e, kS1)->GetOwnStemLength(), 1792);
}

TEST(StemPasses, FourHeadsSplitIntoTwoUpperUpAndTwoLowerDown) {
    Edited e;
    CStemChunk* chord = Chord(e, kS1);  // heads 0x88005 and 0x88006, stem down
    // The two heads are added directly, without a transaction and before the recorded edit, so
    // they belong to the state that undo must return to. They come out of pitch order (5, 6, 1,
    // 9), which makes the split depend on the pitch and not on the order of creation.
    chord->CreateNote(++e.grid.doc.counter, 0x88001);
    chord->CreateNote(++e.grid.doc.counter, 0x88009);
    chord->Select();
    ExpectUndoRedoBytes(e, [](Edited& e) { e.Staff(e.Piano(), 1)->SplitSelectedStems(e.txn); });
    // The helper leaves the edit undone, so it is redone before its result is examined.
    ASSERT_TRUE(e.undo.Redo());
    CVerticalEventChunk* slice = S(e, kS1);
    // Two chords from the split and the quarter rest that was there before.
    ASSERT_EQ(slice->CountVoices(false), 3);
    CStemChunk* upper = Chord(e, kS1);
    CStemChunk* lower = nullptr;
    // The upper chord keeps slot 0; the lower one goes to a slot the test does not fix, so it is
    // found as the other chord of the slice.
    for (int slot = 0; slot < 4; ++slot)
        if (auto* c = e.Voice<CStemChunk>(slice, slot); c && c != upper) lower = c;
    ASSERT_NE(lower, nullptr);
    auto steps = [](const CStemChunk* c) {
        std::vector<std::int32_t> s;
        for (const CNoteChunk* head : c->GetNotes()) s.push_back(head->GetStep());
        return s;
    };
    // The heads are halved by pitch: of 1, 5, 6 and 9 the upper two stay in the old chord and the
    // lower two go to the new one.
    EXPECT_EQ(steps(upper), (std::vector<std::int32_t>{0x88006, 0x88009}));
    EXPECT_EQ(steps(lower), (std::vector<std::int32_t>{0x88001, 0x88005}));
    EXPECT_GT(upper->GetOwnStemLength(), 0);
    EXPECT_LT(lower->GetOwnStemLength(), 0);
    EXPECT_EQ(lower->GetDurationType(), upper->GetDurationType());
}

// Two separate refusals. Three heads cannot be shared out evenly, and a split needs a free voice
// slot for the second chord. Neither may leave a step behind.
TEST(StemPasses, AChordIsNotSplitWithAnOddHeadCountOrAFullSlice) {
    Edited e;
    Chord(e, kS0)->Select();  // three heads
    EXPECT_FALSE(Record(e, [](Edited& e) { Right(e)->SplitSelectedStems(e.txn); }));

    Edited full;
    CVerticalEventChunk* slice = S(full, kS1);
    // The chord and the rest already take two of the four slots, so two more rests fill the slice.
    // The head count of this chord is even, which leaves the full slice as the reason for the
    // refusal.
    for (int n = 0; n < 2; ++n) (new CRestChunk(++full.grid.doc.counter, 4, 0))->AttachToSlice(slice);
    ASSERT_EQ(slice->FirstFreeVoiceSlot(), -1);
    Chord(full, kS1)->Select();
    EXPECT_FALSE(Record(full, [](Edited& e) { Right(e)->SplitSelectedStems(e.txn); }));
}

TEST(StemPasses, AnOrnamentReplacesTheOtherOrnaments) {
    Edited e;
    CStemChunk* chord = Chord(e, kS1);
    ASSERT_TRUE(Record(e, [&](Edited& e) { chord->ChangeArticulation(e.txn, 13, false); }));  // turn below
    ASSERT_EQ(chord->GetArticulations().Placement(StemArticulations::kTurn), 1);
    chord->Select();
    // Without a step of the caller's, the change is a step of its own: "Change articulation".
    const std::size_t groups = e.undo.GetGroupCount();
    Right(e)->SetSelectedArticulation(e.txn, 14, true);
    ASSERT_EQ(e.undo.GetGroupCount(), groups + 1);
    // The count taken before the edit is the index of the step the edit added.
    EXPECT_EQ(e.undo.GetGroup(groups)->GetNameId(), 44041);
    const StemArticulations& a = Chord(e, kS1)->GetArticulations();
    // The turn set below is cleared to 0 when the mordent is set above, which is stored as 255. A
    // placement below is stored as 1.
    EXPECT_EQ(a.bytes[StemArticulations::kTurn], 0);
    EXPECT_EQ(a.bytes[StemArticulations::kMordent], 255);
}

// The expected bytes show three encodings. Kinds such as staccato or tenuto store the side, 255
// above and 1 below. Bowing and sforzato are shared by two kinds each, told apart by value: 9
// gives 255 and 10 gives 254, 11 gives 2 and 12 gives 1. The tremolo stores 3.
TEST(StemPasses, ArticulationKinds) {
    struct Kind {
        int kind;
        bool above;
        int index;
        int value;
    };
    const Kind kinds[] = {
        {1, true, StemArticulations::kStaccato, 255}, {2, false, StemArticulations::kTenuto, 1},
        {3, true, StemArticulations::kAccent, 255},   {4, false, StemArticulations::kSoftAccent, 1},
        {7, true, StemArticulations::kTremolo, 3},    {9, true, StemArticulations::kBowing, 255},
        {10, true, StemArticulations::kBowing, 254},  {11, true, StemArticulations::kSforzato, 2},
        {12, true, StemArticulations::kSforzato, 1},  {15, false, StemArticulations::kInvertedMordent, 1},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        // Kinds can share a byte or clear one another, so each is tried on a fresh score.
        Edited e;
        Chord(e, kS2)->Select();
        ASSERT_TRUE(Record(e, [&](Edited& e) {
            e.Staff(e.Piano(), 1)->ChangeSelectedArticulations(e.txn, k.kind, k.above);
        }));
        EXPECT_EQ(Chord(e, kS2)->GetArticulations().bytes[std::size_t(k.index)], k.value);
    }
}

TEST(StemPasses, DeletedArticulationsAreTheDefaults) {
    Edited e;
    Chord(e, kS0)->Select();
    ASSERT_TRUE(Record(e, [](Edited& e) { e.Piano()->DeleteSelectedArticulations(e.txn); }));
    StemArticulations defaults;
    // Deleting resets the whole set, so it is compared with the defaults as one value and not with
    // zero bytes.
    defaults.SetDefaults();
    EXPECT_EQ(Chord(e, kS0)->GetArticulations(), defaults);
}

TEST(StemPasses, SwappedVoicesAndTheHalfBeamSide) {
    Edited e;
    CStemChunk* chord = Chord(e, kS1);
    CRestChunk* rest = RestOf(e, kS1);
    // The numbers are read before the edit, as the swap changes them, and the pointers are kept so
    // that the same two objects are checked afterwards.
    const int chordVoice = chord->GetVoiceNumber(), restVoice = rest->GetVoiceNumber();
    ASSERT_NE(chordVoice, restVoice);
    chord->Select();
    rest->Select();
    ASSERT_TRUE(Record(e, [](Edited& e) {
        e.Piano()->SwapSelectedStems(e.txn);
        // The selection outlasts the swap, so the second pass works on the same chord within the
        // same step. Its half-beam was on the left and ends on the right.
        e.Piano()->FlipHalfBeams(e.txn);
    }));
    EXPECT_EQ(chord->GetVoiceNumber(), restVoice);
    EXPECT_EQ(rest->GetVoiceNumber(), chordVoice);
    EXPECT_EQ(chord->GetParam(CStemChunk::kParamBeamletRight), 1);
}

TEST(StemPasses, DefaultVoicesClearThePermanentVoice) {
    Edited e;
    RestOf(e, kS1)->Select();
    ASSERT_TRUE(Record(e, [](Edited& e) { e.Piano()->SetDefaultVoices(e.txn); }));
    // -1 means no permanent voice; the rest started with voice 1.
    EXPECT_EQ(RestOf(e, kS1)->GetPermanentVoice(), -1);
}

TEST(StemPasses, JoinedSlicesShareOneSliceAndTooManyVoicesStayApart) {
    Edited e;
    Chord(e, kS1)->Select();
    Chord(e, kS2)->Select();
    ASSERT_TRUE(Record(e, [](Edited& e) { Right(e)->JoinSelectedSlices(e.txn); }));
    // The measure had four slices; the join leaves three, so index 3 is now past the end. The
    // joined slice holds the chord and rest of s1 and the chord of s2.
    EXPECT_EQ(S(e, kS2), nullptr);
    EXPECT_EQ(S(e, kS1)->CountVoices(false), 3);

    // Two voices and three: at most four voices share a slice.
    Edited f;
    // With two more rests s2 has three voices. Joined with the two of s1 that makes five, one more
    // than a slice can take, so both slices must stay as they were.
    for (int n = 0; n < 2; ++n) (new CRestChunk(++f.grid.doc.counter, 4, 0))->AttachToSlice(S(f, kS2));
    Chord(f, kS1)->Select();
    Chord(f, kS2)->Select();
    EXPECT_FALSE(Record(f, [](Edited& e) { Right(e)->JoinSelectedSlices(e.txn); }));
    EXPECT_EQ(S(f, kS1)->CountVoices(false), 2);
    EXPECT_EQ(S(f, kS2)->CountVoices(false), 3);
}

TEST(StemPasses, ASplitSliceGivesEachSelectedVoiceItsOwnSlice) {
    Edited e;
    Chord(e, kS1)->Select();
    RestOf(e, kS1)->Select();
    // Both pointers are taken before the split, since afterwards the two chunks no longer share a
    // slice that S(e, kS1) could name.
    CStemChunk* chord = Chord(e, kS1);
    CRestChunk* rest = RestOf(e, kS1);
    ASSERT_TRUE(Record(e, [](Edited& e) { Right(e)->SplitSelectedSlices(e.txn); }));
    ASSERT_NE(chord->GetSlice(), rest->GetSlice());
    EXPECT_EQ(chord->GetSlice()->CountVoices(false), 1);
    EXPECT_EQ(rest->GetSlice()->CountVoices(false), 1);
    // The emptied slice went: s0, grace, the two new slices and s2.
    int slices = 0;
    while (S(e, slices)) ++slices;
    // Four slices before, less the emptied one, plus two new ones.
    EXPECT_EQ(slices, 5);
}

TEST(StemPasses, EmptySlicesGoWithoutAnUndoStep) {
    Edited e;
    // This transaction is given no undo history, so the empty slice can be put in without adding a
    // step to e.undo.
    CEditTransaction plain(&e.grid.doc, nullptr, &e.grid.doc.counter);
    plain.Begin(0);
    ASSERT_NE(InsertVerticalEventChunk(plain, Right(e), 0x7000), nullptr);
    plain.End();
    // The new slice follows the four of the measure, so it has index 4; after the cleanup that
    // index is null again while index 3 still stands.
    ASSERT_NE(S(e, 4), nullptr);
    const std::size_t groups = e.undo.GetGroupCount();
    Right(e)->DeleteEmptyVerticals();
    EXPECT_EQ(S(e, 4), nullptr);
    EXPECT_NE(S(e, 3), nullptr);
    EXPECT_EQ(e.undo.GetGroupCount(), groups);
}

TEST(StemPasses, DurationLcmOverMeasuresStavesAndParts) {
    Edited e;
    // Dotted quarter and eighths need 2 parts of a quarter; a double-dotted sixteenth 16.
    EXPECT_EQ(Right(e)->GetSubdivisionLcm(), 2);
    EXPECT_EQ(Right(e, 1)->GetSubdivisionLcm(), 1);
    // An empty measure gives 1, which leaves a least common multiple unchanged, so it has no
    // effect on the value of its staff or part.
    EXPECT_EQ(e.M(e.Piano(), 0, 0)->GetSubdivisionLcm(), 1);  // empty
    // The staff combines its measures: 2 from the first and 1 from the second give 2.
    EXPECT_EQ(e.Staff(e.Piano(), 1)->GetDurationLcm(), 2);
    EXPECT_EQ(e.Piano()->GetDurationLcm(), 2);
    EXPECT_EQ(e.Flute()->GetDurationLcm(), 16);
}

TEST(StemPasses, MarkingVoicesOfAStaff) {
    Edited e;
    CStaff* staff = e.Staff(e.Piano(), 1);
    // The list holds voice slots, followed by its length. Slot 1 takes in the rest of s0 but not
    // the chord in slot 0.
    const int second[] = {1};
    staff->MarkVoices(second, 1, true);
    EXPECT_TRUE(e.Voice<CRestChunk>(S(e, kS0), 1)->IsMarked());
    EXPECT_FALSE(Chord(e, kS0)->IsMarked());
    // The time signature belongs to no voice, yet it is expected to be marked along with the
    // chosen one.
    EXPECT_TRUE(e.Time(e.Piano(), 0)->IsMarked());
    // An entry of -1 stands for all voices.
    const int every[] = {-1};
    staff->MarkVoices(every, 1, true);
    EXPECT_TRUE(Chord(e, kS0)->IsMarked());
    EXPECT_TRUE(Chord(e, kS2)->IsMarked());
}

}  // namespace stem_passes_test

namespace stem_passes_test {

TEST(StemPasses, SelectedHeadsMoveByStepsAndStaves) {
    Edited e;
    Chord(e, kS0)->Select();
    // The arguments are steps and staves. Two steps up take the lowest head from 0x88000 to
    // 0x88002.
    ASSERT_TRUE(Record(e, [](Edited& e) { e.Staff(e.Piano(), 1)->ShiftSelectedPitches(e.txn, 2, 0); }));
    std::vector<std::int32_t> steps;
    for (const CNoteChunk* head : Chord(e, kS0)->GetNotes()) steps.push_back(head->GetStep());
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0x88002, 0x88004, 0x88006}));
    // The first shift left the chord selected, so it moves again: one step down and one staff on.
    // 0x88002 becomes 0x18001, the step part falling by one and the leading digit going from 8 to
    // 1.
    ASSERT_TRUE(Record(e, [](Edited& e) { Right(e)->ShiftSelectedPitches(e.txn, -1, 1); }));
    steps.clear();
    for (const CNoteChunk* head : Chord(e, kS0)->GetNotes()) steps.push_back(head->GetStep());
    EXPECT_EQ(steps, (std::vector<std::int32_t>{0x18001, 0x18003, 0x18005}));
}

}  // namespace stem_passes_test

namespace stem_passes_test {

// Every voice of every staff in use except those listed as {staff, voice}.
std::vector<int> UsageWithout(std::initializer_list<std::pair<int, int>> unused) {
    // The table has four entries per staff, indexed 4 * staff + voice, so {1, 1} clears entry 5.
    // Its 400 entries cover 100 staves.
    std::vector<int> table(400, 1);
    for (auto [staff, voice] : unused) table[std::size_t(4 * staff + voice)] = 0;
    return table;
}

TEST(StemPasses, UnusedVoicesGoAsOneUndoableStep) {
    Edited e;
    const std::vector<int> table = UsageWithout({{1, 1}});
    ExpectUndoRedoBytes(e, [&](Edited& e) { EXPECT_EQ(e.Piano()->ApplyVoiceUsage(e.txn, table.data()), 3); });
    ASSERT_TRUE(e.undo.Redo());
    // Voice 1 of the right hand is gone with its rests, while the chord in slot 0 stays.
    EXPECT_EQ(e.Voice<CRestChunk>(S(e, kS0), 1), nullptr);
    EXPECT_NE(Chord(e, kS0), nullptr);
    EXPECT_FALSE(e.Staff(e.Piano(), 1)->UsesVoice(1));
    EXPECT_TRUE(e.Staff(e.Piano(), 1)->UsesVoice(0));
}

// With every entry set there is nothing to remove, so no step may be recorded.
TEST(StemPasses, AVoiceTableOfUsedVoicesChangesNothing) {
    Edited e;
    const std::vector<int> table = UsageWithout({});
    EXPECT_FALSE(Record(e, [&](Edited& e) { e.Piano()->ApplyVoiceUsage(e.txn, table.data()); }));
}

// A performance group that lists the chords it is given.
struct ChordList : ly::IMidiPerformanceGroup {
    // The group keeps addresses and copies nothing, so the list is valid only while the score it
    // came from lives.
    void CollectNotes(ly::IDurationChunk& chord) override { chords.push_back(&chord); }
    std::vector<ly::IDurationChunk*> chords;
};

TEST(StemPasses, EverySliceHandsItsChordsButNotItsRestsToAGroup) {
    Edited e;
    ChordList group;
    Right(e)->ApplyToVerticals(group);
    CStemChunk* grace = e.Voice<CStemChunk>(S(e, 1), 0);
    ASSERT_NE(grace, nullptr);
    // The order is that of the slices, with the grace chord in its place. The rests of s0 and s1
    // must be absent, although they share slices with listed chords.
    const std::vector<ly::IDurationChunk*> expected = {Chord(e, kS0), grace, Chord(e, kS1), Chord(e, kS2)};
    EXPECT_EQ(group.chords, expected);
}

}  // namespace stem_passes_test
