// The stem table of a stave and the stem record: index rules and their exceptions, ordered
// insertion, the order of a chord's heads, the direction of a stem and the shared-stem test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recognition/stems/stem_table.h"
#include "recognition/symbols/loc_exc.h"

namespace stem_table_test {

// What F raises: the text of a CLocExc or of a CLocExc_BadNum record, "" when nothing.
template <class F>
std::string Raised(F f) {
    // The exceptions are thrown as pointers, so whoever catches one owns it and must delete it.
    // Two handlers are needed because a CLocExc_BadNum pointer does not match the CLocExc handler;
    // an exception of another type passes through to gtest.
    try {
        f();
    } catch (CLocExc* e) {
        // The text is copied into a string before the delete, since the record is gone afterwards.
        const std::string text = e->GetText();
        delete e;
        return text;
    } catch (CLocExc_BadNum* e) {
        const std::string text = e->GetText();
        delete e;
        return text;
    }
    return "";
}

// The stems differ in nothing but their left edge, so the tests can tell by stem.left which record
// ended up where.
CLocStem StemAt(int left) {
    CLocStem s;
    s.stem = RECT{left, 100, left + 3, 170};
    return s;
}

TEST(StemTable, IndexRulesAndTheirExceptions) {
    auto table = std::make_unique<CLocStemTable>(nullptr);
    // GetStem checks its index against the 256 records of the array, not against the count, so 255
    // is accepted while the table is still empty.
    EXPECT_EQ(&table->GetStem(255), &table->stems[255]);  // any record, used or not
    EXPECT_EQ(Raised([&] { table->GetStem(256); }), "CLocExc_BadNumStem(256)");
    EXPECT_EQ(Raised([&] { table->GetStem(-1); }), "CLocExc_BadNumStem(-1)");
    // RemoveStem goes by the count instead: with no stems in the table even index 0 is refused.
    EXPECT_EQ(Raised([&] { table->RemoveStem(0); }), "CLocExc_BadNumStem(0)");
    // Each stem carries its own index in stem.left, which makes the later shifts visible.
    for (int i = 0; i < 255; ++i) table->NewStem().stem.left = i;
    EXPECT_EQ(table->Count(), 255);
    // NewStem stops at 255 stems although the array has 256 records; the last record can still be
    // filled through InsertStem, as below.
    EXPECT_EQ(Raised([&] { table->NewStem(); }), "CLocExc_NoEmptyStem");
    EXPECT_EQ(table->Count(), 255);
    // inserting at the count appends; one further is refused
    EXPECT_EQ(Raised([&] { table->InsertStem(256, StemAt(1000)); }), "CLocExc_BadNumStem(256)");
    // Index 255 equals the count, so this is an append, and it brings the table to its full 256.
    EXPECT_EQ(Raised([&] { table->InsertStem(255, StemAt(1000)); }), "");
    EXPECT_EQ(table->stems[255].stem.left, 1000);
    // a full table refuses with nothing changed
    EXPECT_EQ(Raised([&] { table->InsertStem(0, StemAt(2000)); }), "CLocExc_NoEmptyStem");
    EXPECT_EQ(table->Count(), 256);
    // Record 0 still has left 0, so the fullness check comes before anything is shifted.
    EXPECT_EQ(table->stems[0].stem.left, 0);
    // removing moves the later ones down and clears the last
    table->RemoveStem(0);
    // Old record 1 is now record 0, the appended stem with left 1000 has moved from 255 to 254,
    // and the vacated record 255 reads 0 again.
    EXPECT_EQ(table->stems[0].stem.left, 1);
    EXPECT_EQ(table->stems[254].stem.left, 1000);
    EXPECT_EQ(table->stems[255].stem.left, 0);
    EXPECT_EQ(table->Count(), 255);
    // the index errors are not CLocExc records
    bool caughtAsLocExc = false;
    // If a CLocExc_BadNum pointer converted to a CLocExc pointer, the inner handler would take it.
    // It passes through to the outer one, so code that catches just CLocExc does not stop an index
    // error.
    try {
        try {
            table->GetStem(300);
        } catch (CLocExc* e) {
            caughtAsLocExc = true;
            delete e;
        }
    } catch (CLocExc_BadNum* e) {
        EXPECT_EQ(e->index, 300);
        delete e;
    }
    EXPECT_FALSE(caughtAsLocExc);
}

TEST(StemTable, OrderedInsertionKeepsTheStemsRightToLeftAndMarksTheCopies) {
    auto table = std::make_unique<CLocStemTable>(nullptr);
    // Plain InsertStem does not sort and does not mark, so these three have to be given in falling
    // order of left.
    for (int left : {500, 300, 100}) table->InsertStem(table->Count(), StemAt(left));
    CLocStem middle = StemAt(200);
    // 200 goes in front of the first stem further left, the one at 100, and so becomes index 2.
    table->InsertStemOrdered(middle);
    CLocStem last = StemAt(100);  // the last stem's left is not smaller: appended
    table->InsertStemOrdered(last);
    std::vector<int> lefts;
    for (int i = 0; i < table->Count(); ++i) lefts.push_back(table->stems[i].stem.left);
    EXPECT_EQ(lefts, (std::vector<int>{500, 300, 200, 100, 100}));
    // The flag is set on the caller's stem as well as on the record in the table, which is why the
    // argument has to be a variable that can be changed.
    EXPECT_EQ(middle.copied, 1);
    EXPECT_EQ(table->stems[2].copied, 1);
    EXPECT_EQ(table->stems[4].copied, 1);
    // Index 3 is the first stem at 100, put in by InsertStem and therefore unmarked; its equal
    // from the ordered insertion stands behind it at index 4.
    EXPECT_EQ(table->stems[3].copied, 0);
    // only up to 255 stems
    while (table->Count() < 255) table->InsertStem(table->Count(), StemAt(0));
    CLocStem more = StemAt(900);
    // At 255 stems the ordered insertion returns quietly instead of raising, and the caller's
    // copied flag stays 0. A caller can tell from that flag that nothing was inserted.
    table->InsertStemOrdered(more);
    EXPECT_EQ(table->Count(), 255);
    EXPECT_EQ(more.copied, 0);
}

TEST(StemRecord, HeadsAreOrderedFromTheHighestRightBeforeLeftOnEqualSteps) {
    CLocStem stem;
    const int steps[] = {133, 129, 131, 129};
    const int left[] = {1, 1, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // GetNote hands out any of the 16 slots whatever noteCount says, so the slots can be
        // filled first and the count set afterwards, before SortNotes reads it.
        stem.InitNote(stem.GetNote(i), steps[i], RECT{10, 10, 20, 20});
        stem.notes[i].left = left[i];
    }
    stem.noteCount = 4;
    // SortNotes leaves the slots where they are: it counts the sides and fills order with pointers
    // to the slots, ended by a null pointer.
    stem.SortNotes();
    EXPECT_EQ(stem.leftCount, 2);
    EXPECT_EQ(stem.rightCount, 2);
    ASSERT_NE(stem.order[3], nullptr);
    EXPECT_EQ(stem.order[4], nullptr);
    std::vector<std::string> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(std::to_string(stem.order[i]->step) + (stem.order[i]->left ? "L" : "R"));
    // Slots 1 and 3 share step 129. Slot 3 is the right one and comes first, although its slot is
    // the later of the two.
    EXPECT_EQ(got, (std::vector<std::string>{"133L", "131R", "129R", "129L"}));
    // a copy's order points into its own slots
    const CLocStem copy = stem;
    // order holds addresses inside notes. A plain member by member copy would leave them pointing
    // into the source stem, so copying has to rebase them.
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(copy.order[i], copy.notes);
        EXPECT_LT(copy.order[i], copy.notes + CLocStem::kNotes);
        EXPECT_EQ(copy.order[i]->step, stem.order[i]->step);
    }
    // removing a head keeps the side counts adding up
    stem.RemoveNote(0);
    EXPECT_EQ(stem.noteCount, 3);
    EXPECT_EQ(stem.leftCount + stem.rightCount, 3);
    // RemoveNote is bounded by the count, now 3, whereas GetNote is bounded by the 16 slots.
    EXPECT_EQ(Raised([&] { stem.RemoveNote(3); }), "CLocExc_BadNumNote(3)");
    EXPECT_EQ(Raised([&] { stem.GetNote(16); }), "CLocExc_BadNumNote(16)");
}

TEST(StemRecord, WholeHeadsCountOnOneSideAndGrowTheBounds) {
    CLocStem stem;
    stem.AddWholeHead(130, RECT{100, 200, 120, 210});
    stem.AddWholeHead(134, RECT{102, 180, 122, 190});
    EXPECT_EQ(stem.noteCount, 2);
    // Which side the heads are put on is left open here; what counts is that the two side counts
    // add up to noteCount.
    EXPECT_EQ(stem.leftCount + stem.rightCount, 2);
    EXPECT_EQ(stem.whole, 1);
    EXPECT_EQ(stem.recognised, 1);
    // A whole note has no stem line, so the stem rectangle is the union of the heads: left
    // min(100, 102), top min(200, 180), right max(120, 122), bottom max(210, 190).
    EXPECT_EQ(stem.stem.left, 100);
    EXPECT_EQ(stem.stem.top, 180);
    EXPECT_EQ(stem.stem.right, 122);
    EXPECT_EQ(stem.stem.bottom, 210);
    for (int i = 2; i < 16; ++i) stem.AddWholeHead(120 + i, RECT{100, 200, 120, 210});
    // The loop has filled slots 2 to 15, so this is the seventeenth head. It raises with the index
    // it would have taken, and the count stays at 16.
    EXPECT_EQ(Raised([&] { stem.AddWholeHead(140, RECT{100, 200, 120, 210}); }), "CLocExc_BadNumNote(16)");
    EXPECT_EQ(stem.noteCount, 16);
}

TEST(StemRecord, DirectionFromBeamsThenHeadsThenTheStemsReach) {
    struct Case {
        const char* what;
        int topBeam, bottomBeam, leftHeads, rightHeads;
        int stemTop, stemBottom, headsTop, headsBottom;
        int direction;
    } cases[] = {
        {"beam at the top", 1, 1, 1, 1, 100, 200, 150, 160, 0},
        {"beam at the bottom", 0, 1, 1, 0, 100, 200, 150, 160, 1},
        {"heads only right", 0, 0, 0, 2, 100, 200, 180, 200, 1},
        {"heads only left", 0, 0, 2, 0, 100, 200, 100, 120, 0},
        {"both sides, reaching further down", 0, 0, 1, 1, 100, 200, 120, 140, 1},
        {"both sides, equal reach", 0, 0, 1, 1, 100, 200, 140, 160, 1},
        {"both sides, reaching further up", 0, 0, 1, 1, 100, 200, 160, 180, 0},
    };
    // The rows with heads on one side place them where reach alone would give the opposite answer.
    // With heads on the right at 180..200 the stem reaches 80 up and 0 down, yet the side decides
    // for 1. With both sides and heads at 120..140 it reaches 20 up and 60 down, which gives 1.
    for (const Case& c : cases) {
        CLocStem stem;
        stem.counts[0].right = c.topBeam;
        stem.counts[1].left = c.bottomBeam;
        stem.leftCount = c.leftHeads;
        stem.rightCount = c.rightHeads;
        stem.stem = RECT{50, c.stemTop, 53, c.stemBottom};
        stem.headsRect = RECT{40, c.headsTop, 65, c.headsBottom};
        // 7 is neither of the two answers, so a call that left the field alone would fail.
        stem.direction = 7;
        stem.DecideDirection();
        EXPECT_EQ(stem.direction, c.direction) << c.what;
    }
}

TEST(StemRecord, ASharedStemReachesBeyondHeadsOnBothSides) {
    CStaveParams params;
    params.height = 80;  // 3H / 8 = 30
    struct Case {
        int notes, left, right, top, bottom;
        bool beams;
        bool shared;
    } cases[] = {
        {2, 1, 1, 100, 260, false, true},   // 30 above and below the heads 130..230
        {2, 1, 1, 101, 260, false, false},  // 29 above
        {2, 2, 0, 100, 260, false, false},  // one side
        {1, 1, 0, 100, 260, true, false},   // one head
        {2, 2, 0, 125, 235, true, true},    // beams at both ends
    };
    // Beams at both ends replace the reach: in the last row the stem goes just 5 beyond the heads
    // at either end, and both heads are on one side. The row with a single head shows that beams
    // do not make up for a second head.
    for (const Case& c : cases) {
        CLocStem stem;
        stem.noteCount = c.notes;
        stem.leftCount = c.left;
        stem.rightCount = c.right;
        stem.stem = RECT{50, c.top, 53, c.bottom};
        stem.headsRect = RECT{40, 130, 65, 230};
        // One end gets its beam on the left and the other on the right, so a beam on either side
        // of an end has to count.
        if (c.beams) stem.counts[0].left = stem.counts[1].right = 1;
        EXPECT_EQ(stem.IsSharedStem(params), c.shared) << c.top << " " << c.notes;
    }
}

TEST(StemRecord, TrimmingRemovesHeadsLeftOutsideAndSidesCanBeRemoved) {
    CLocStem stem;
    stem.stem = RECT{50, 100, 53, 250};
    const RECT heads[] = {{40, 100, 52, 112}, {40, 200, 52, 212}, {51, 230, 63, 242}};
    for (int i = 0; i < 3; ++i) {
        stem.InitNote(stem.GetNote(i), 130 - i, heads[i]);
        stem.notes[i].left = i < 2;
        stem.notes[i].filled = i != 1;
    }
    stem.noteCount = 3;
    stem.SortNotes();
    // the head at 230..242: its top + 2 lies at or below the new bottom 232
    EXPECT_TRUE(stem.TrimStem(90, 232));
    // 230 + 2 = 232 is not above the new bottom, so the third head goes; the one ending at 212
    // stays and now sets the bottom of headsRect.
    EXPECT_EQ(stem.noteCount, 2);
    EXPECT_EQ(stem.stem.bottom, 232);
    EXPECT_EQ(stem.headsRect.bottom, 212);
    EXPECT_FALSE(stem.TrimStem(90, 240));  // nothing reaches beyond
    stem.RemoveHeadsOfKind(1);             // hollow heads go
    EXPECT_EQ(stem.noteCount, 1);
    // Slot 1 was the hollow head with step 129, so the filled head with step 130 is left.
    EXPECT_EQ(stem.notes[0].step, 130);
    // Side 0 is the left here: the remaining head has left set and goes, leaving an empty order
    // list.
    stem.RemoveSide(0);
    EXPECT_EQ(stem.noteCount, 0);
    EXPECT_EQ(stem.leftCount, 0);
    EXPECT_EQ(stem.order[0], nullptr);
}

TEST(StemRecord, FermataAreasAndBeamSlots) {
    auto table = std::make_unique<CLocStemTable>(nullptr);
    CLocStem& s = table->NewStem();
    s.articulationBits = 1 << 2;
    s.articulations[2] = RECT{100, 100, 120, 110};  // grown: 90..130 x 95..115
    // The probe must lie wholly within the grown area. In the next check it overlaps nearly all of
    // it, but its right edge 130 is one too far and it no longer counts.
    EXPECT_TRUE(table->AnyStemHits(RECT{90, 95, 129, 114}));
    EXPECT_FALSE(table->AnyStemHits(RECT{90, 95, 130, 114}));  // the right edge is outside
    s.articulationBits = 1 << 1;
    // The rectangle in slot 2 is still filled in, but its bit is cleared, so it is ignored; bit 1
    // does not make a stem hit here.
    EXPECT_FALSE(table->AnyStemHits(RECT{100, 100, 110, 105}));
    // A beam slot can be fetched once its present flag is set, so a caller has to check the flag
    // or expect the exception.
    EXPECT_EQ(Raised([&] { s.GetBeamSlot(0); }), "CLocExc_NotRecognizedBeam");
    s.lines[1].present = 1;
    EXPECT_EQ(&s.GetBeamSlot(1), &s.lines[1]);
}

TEST(StemTable, CandidatesBecomeStemsOnceTheParametersAreSetUp) {
    auto table = std::make_unique<CLocStemTable>(nullptr);
    const Rect16 candidates[] = {{10, 10, 10, 50}, {20, 10, 23, 10}};  // both empty
    // The parameters are checked before the candidates, so even a list without a usable candidate
    // raises here.
    EXPECT_EQ(Raised([&] { table->SetStave(nullptr, candidates, 2); }), "CLocExc_BadStaveParams");
    StaveRecord stave{};
    stave.columnCount = 2;
    // Two columns are the fewest Setup accepts; column 0 stays at x 0.
    stave.columns[1].x = 100;
    PageImageDesc page;
    table->Params().Setup(&stave, &page, 10, 10);
    // The first candidate has no width and the second no height, so both are dropped. No stem is
    // made, and the null track buffers do no harm.
    table->SetStave(nullptr, candidates, 2);
    EXPECT_EQ(table->Count(), 0);
}

TEST(StemTable, AStemThatFailsIsPassedOverByTheLoop) {
    auto table = std::make_unique<CLocStemTable>(nullptr);
    StaveRecord stave{};
    stave.columnCount = 2;
    stave.columns[1].x = 100;
    PageImageDesc page;
    table->Params().Setup(&stave, &page, 10, 10);
    for (int i = 0; i < 3; ++i) table->NewStem().stem = RECT{10 * i, 10, 10 * i + 3, 80};
    // no track buffers: every stem's tracing raises, and the loop goes on to the end
    EXPECT_EQ(Raised([&] { table->TraceAllStemEnds(); }), "");
    // The same tracing called directly does raise, which shows that the loop above swallows the
    // error stem by stem.
    EXPECT_EQ(Raised([&] { table->stems[2].TraceStemEnds(table->Params()); }), "CLocExc_BadStaveParamsTrBuf");
}

}  // namespace stem_table_test
