// The localisation managers: item order and emission through the builder, sorted insertion,
// time and key signatures, the index errors, the claim queries and the G clef's wider marking.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "recognition/locate/loc_managers.h"
#include "recognition/symbols/loc_exc.h"
#include "recognition/symbols/recognized_mask.h"
#include "tests/images/image_test_util.h"
#include "tests/recognition/recording_builder.h"
#include "tests/recognition/staff_page.h"
#include "tests/recognition/synthetic_page.h"

namespace loc_managers_test {

using lytest::RecordingBuilder;

// A negative right stands for ten columns beyond left, so At(50, 1) is {50, 1, 60, 10}: only the
// top moves and the bottom stays at 10. That lets a test use the top to tell apart two items that
// sort as equal.
RECT At(int left, int top = 0, int right = -1, int bottom = 10) {
    return RECT{left, top, right < 0 ? left + 10 : right, bottom};
}

// Reads the left edges in index order, so one comparison against a list checks both the order and
// the number of the items.
std::vector<int> Lefts(const CLocMgr& m) {
    std::vector<int> lefts;
    for (int i = 0; i < m.GetCount(); ++i) lefts.push_back(m.GetItem(i)->rect.left);
    return lefts;
}

TEST(LocManagers, ClefsAreEmittedByStaveAndRightToLeftWithOneSeekPerStave) {
    CLocMgrClef clefs;
    // The items go in unordered on both keys, with the codes 1 to 4 as tags. Stave 1 comes out
    // first although it was added last, then stave 2 from the right: 300, 200, 100. Its three
    // items share one seek.
    clefs.AddItem(2, At(100), 1);
    clefs.AddItem(2, At(300), 2);
    clefs.AddItem(2, At(200), 3);
    clefs.AddItem(1, At(50), 4);
    RecordingBuilder builder;
    clefs.EmitAll(builder, 0);
    EXPECT_EQ(builder.calls,
              (std::vector<std::string>{"clef 50 4 0", "clef 300 2 0", "clef 200 3 0", "clef 100 1 0"}));
    EXPECT_EQ(builder.seeks, (std::vector<int>{1, 2}));
}

TEST(LocManagers, AStaveTheBuilderCannotFindGetsNoneOfItsItems) {
    CLocMgrClef clefs;
    clefs.AddItem(0, At(10), 1);
    clefs.AddItem(1, At(20), 2);
    clefs.AddItem(1, At(30), 3);
    clefs.AddItem(2, At(40), 4);
    RecordingBuilder builder;
    // This has to be set before EmitAll, which seeks as it goes. Stave 1 has two items but appears
    // once among the seeks, so a failed seek is not repeated for the second item, and stave 2 is
    // still reached afterwards.
    builder.failingSeeks = {1};
    clefs.EmitAll(builder, 0);
    EXPECT_EQ(builder.calls, (std::vector<std::string>{"clef 10 1 0", "clef 40 4 0"}));
    EXPECT_EQ(builder.seeks, (std::vector<int>{0, 1, 2}));
}

// The candidate of each position is replaced only by an item that sorts strictly before it; the
// swap that brings it forward may reorder equal items behind it.
TEST(LocManagers, SelectionSortSwapsTheFirstItemThatSortsBeforeAllOthersForward) {
    // Position 0 starts with value 1. Only the item at 20 sorts before it, so these two swap and
    // give 3, 2, 1. The two items at 10 compare as equal and stay reversed, where a stable sort
    // would give 3, 1, 2.
    CLocMgrTimeSign m;
    m.AddTimeSignatureItem(true, 0, At(10), 1, 1);
    m.AddTimeSignatureItem(true, 0, At(10), 2, 2);
    m.AddTimeSignatureItem(true, 0, At(20), 3, 3);
    m.SelectionSort();
    auto value = [&](int i) { return dynamic_cast<const TLocMgrTimeData*>(m.GetItem(i))->first; };
    EXPECT_EQ(value(0), 3);
    EXPECT_EQ(value(1), 2);
    EXPECT_EQ(value(2), 1);
    EXPECT_EQ(m.CompareItems(1, 2), 0);
    EXPECT_EQ(m.CompareItems(0, 1), -1);
    EXPECT_EQ(m.CompareItems(1, 0), 1);
}

TEST(LocManagers, InsertSortedOrdersByKeyThenLeftAndPutsAnEqualOneFirst) {
    CLocMgrBarline m;
    // Sorted insertion runs from left to right within a key, the opposite of the right-to-left
    // order that SelectionSort and EmitAll produce.
    m.InsertSorted(3, At(40));
    m.InsertSorted(3, At(60));
    m.InsertSorted(3, At(50, 1));
    EXPECT_EQ(Lefts(m), (std::vector<int>{40, 50, 60}));
    m.InsertSorted(3, At(50, 2));
    EXPECT_EQ(Lefts(m), (std::vector<int>{40, 50, 50, 60}));
    EXPECT_EQ(m.GetItem(1)->rect.top, 2);  // the second (3, 50) went before the first
    EXPECT_EQ(m.GetItem(2)->rect.top, 1);
    // The key outweighs the left edge: key 2 goes to the front in spite of its left of 900, key 4
    // to the end in spite of its left of 0.
    m.InsertSorted(2, At(900));
    m.InsertSorted(4, At(0));
    EXPECT_EQ(Lefts(m), (std::vector<int>{900, 40, 50, 50, 60, 0}));
}

TEST(LocManagers, TimeSignatureItemsJoinEqualValuesAndDropOthers) {
    CLocMgrTimeSign m;
    // The second 3/4 joins the first although its stave differs, and the rectangle grows over
    // both: right is the larger of 120 and 124. The 2/4 without the flag is dropped whole; had it
    // joined, left would be 90 and bottom 250.
    m.AddTimeSignatureItem(true, 0, RECT{100, 10, 120, 50}, 3, 4);
    m.AddTimeSignatureItem(false, 1, RECT{102, 110, 124, 150}, 3, 4);
    m.AddTimeSignatureItem(false, 2, RECT{90, 210, 110, 250}, 2, 4);
    ASSERT_EQ(m.GetCount(), 1);
    const auto* item = dynamic_cast<const TLocMgrTimeData*>(m.GetItem(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->partCount, 2);
    EXPECT_EQ(item->rect.left, 100);
    EXPECT_EQ(item->rect.right, 124);
    EXPECT_EQ(item->rect.bottom, 150);
    // The flag starts a new item, as does the first rectangle of an empty manager.
    m.AddTimeSignatureItem(true, 3, RECT{90, 310, 110, 350}, 2, 4);
    EXPECT_EQ(m.GetCount(), 2);
    CLocMgrTimeSign empty;
    empty.AddTimeSignatureItem(false, 0, At(5), 6, 8);
    EXPECT_EQ(empty.GetCount(), 1);
    // At most 100 parts.
    for (int i = 0; i < 120; ++i) m.AddTimeSignatureItem(false, 4, At(i), 2, 4);
    // The 2/4 item began with one part, so 120 more would make 121; the count stops at 100.
    EXPECT_EQ(dynamic_cast<const TLocMgrTimeData*>(m.GetItem(1))->partCount, 100);
}

TEST(LocManagers, KeySignaturesKeepEightPartsAndEmitTheirCountAndKind) {
    Rect16 parts[10];
    for (int i = 0; i < 10; ++i)
        parts[i] = Rect16{std::int16_t(100 + 10 * i), std::int16_t(20 - i), std::int16_t(108 + 10 * i), 40};
    CLocMgrKeySign m;
    // Eight of the ten parts are kept and the rectangle covers just those: the eighth has top 20 -
    // 7 = 13 and right 108 + 70 = 178, where the tenth would have given 11 and 198.
    m.AddItemWithParts(0, 1, 10, parts);
    m.AddItemWithParts(1, 0, 3, parts);
    // Even with a count of 0 the rectangle is that of parts[0], from 100 to 108, so the array
    // needs a first entry all the same.
    m.AddItemWithParts(2, 0, 0, parts);
    const auto* ten = dynamic_cast<const TLocMgrPartsData*>(m.GetItem(0));
    EXPECT_EQ(ten->partCount, 8);
    EXPECT_EQ(ten->rect.left, 100);
    EXPECT_EQ(ten->rect.top, 13);
    EXPECT_EQ(ten->rect.right, 178);
    const auto* none = dynamic_cast<const TLocMgrPartsData*>(m.GetItem(2));
    EXPECT_EQ(none->partCount, 0);
    EXPECT_EQ(none->rect.left, 100);
    EXPECT_EQ(none->rect.right, 108);
    RecordingBuilder builder;
    m.EmitAll(builder, 0);
    // The accidentals counted by the parts; a value makes flats (32), none sharps (128).
    EXPECT_EQ(builder.calls, (std::vector<std::string>{"key 100 8 32", "key 100 3 128", "key 100 0 128"}));
}

TEST(LocManagers, JumpsAndTheOtherKindsEmitTheirCodes) {
    CLocMgrJumps jumps;
    // S is emitted as 6 and C as 8, the rightmost first. X gives no call at all, and neither does
    // the trash item further down, while the chord is emitted although its stave is -1.
    jumps.AddCharItem(0, At(10), 'S');
    jumps.AddCharItem(0, At(20), 'C');
    jumps.AddCharItem(0, At(30), 'X');
    CLocMgrMultiMeasureRests rests;
    rests.AddItem(0, At(40), 5);
    CLocMgrGraceNotes graces;
    graces.AddItem(0, At(50), 131);
    CLocMgrGuitarChord chords;
    chords.AddChordItem(-1, At(60), CGuitarChunkData{});
    CLocMgrTrash trash;
    trash.AddSymbolItem(0, At(70));
    RecordingBuilder builder;
    for (CLocMgr* m : std::vector<CLocMgr*>{&jumps, &rests, &graces, &chords, &trash}) m->EmitAll(builder, 0);
    EXPECT_EQ(builder.calls, (std::vector<std::string>{"jump 20 8 0", "jump 10 6 0", "rests 40 5 0",
                                                       "grace 50 131 0", "chord 60 0 0"}));
}

TEST(LocManagers, IndexErrorsThrowTheirKind) {
    CLocMgrClef m;
    m.AddItem(0, At(10), 1);
    for (int bad : {-1, 1}) {
        // GetItem and RemoveItem throw a pointer that the catcher must delete; the three calls
        // after them throw std::invalid_argument by value. With a single item, -1 and 1 are the
        // nearest bad indices on either side.
        try {
            m.GetItem(bad);
            ADD_FAILURE() << bad;
        } catch (CLocExc_BadNum* e) {
            EXPECT_EQ(e->index, bad);
            delete e;
        }
        try {
            m.RemoveItem(bad);
            ADD_FAILURE() << bad;
        } catch (CLocExc_BadNum* e) {
            EXPECT_EQ(e->index, bad);
            delete e;
        }
        EXPECT_THROW(m.CompareItems(0, bad), std::invalid_argument);
        EXPECT_THROW(m.SwapItems(bad, 0), std::invalid_argument);
        RecordingBuilder builder;
        EXPECT_THROW(m.EmitItem(bad, builder, 0), std::invalid_argument);
    }
    // A removed item is the caller's; the manager keeps the rest.
    std::unique_ptr<TLocMgrData> item = m.RemoveItem(0);
    EXPECT_EQ(item->rect.left, 10);
    EXPECT_EQ(m.GetCount(), 0);
}

TEST(LocManagers, OverlapQueriesIncludeEdgesAndTheAddersRefuseOverlaps) {
    CLocMgr m;
    m.AddSymbolItem(0, RECT{10, 10, 20, 20});
    m.AddSymbolItem(1, RECT{30, 10, 40, 20});
    struct Case {
        RECT probe;
        bool hit;
        LONG left;
    };
    for (const Case& c : {Case{{20, 20, 25, 25}, true, 10}, Case{{21, 10, 29, 20}, false, 0},
                          Case{{25, 0, 35, 9}, false, 0}, Case{{25, 0, 35, 10}, true, 30}}) {
        // FindOverlapping writes to the rectangle it is given: after a hit the left edge is that
        // of the item found, so the constant probe is copied first.
        RECT r = c.probe;
        EXPECT_EQ(m.FindOverlapping(&r), c.hit) << c.probe.left;
        if (c.hit) EXPECT_EQ(r.left, c.left);
    }
    EXPECT_TRUE(m.HasItemContaining(RECT{10, 10, 20, 20}, 0));
    EXPECT_FALSE(m.HasItemContaining(RECT{10, 10, 20, 20}, 1));
    EXPECT_FALSE(m.HasItemContaining(RECT{10, 10, 21, 20}, 0));
    // Sharing only an edge is no intersection for the adder.
    EXPECT_FALSE(m.AddItemUnlessOverlapping(2, RECT{20, 10, 30, 20}, 0));
    // True means that an overlap was found and nothing was added. The call before it returned
    // false and did add its item, which makes three.
    EXPECT_TRUE(m.AddItemUnlessOverlapping(2, RECT{19, 10, 31, 20}, 0));
    EXPECT_EQ(m.GetCount(), 3);

    CLocMgrRest rests(nullptr);
    // False means added here as well. The rectangle from 5 to 15 is refused with the value 2,
    // which the overlapped rest has too, and accepted with 3.
    EXPECT_FALSE(rests.AddRestItem(0, RECT{0, 0, 10, 10}, 2));
    EXPECT_TRUE(rests.AddRestItem(0, RECT{5, 5, 15, 15}, 2));
    EXPECT_FALSE(rests.AddRestItem(0, RECT{5, 5, 15, 15}, 3));
    EXPECT_EQ(rests.GetCount(), 2);
}

TEST(LocManagers, AFermataAreaIsTheFermataGrownByHalfItsSize) {
    CLocMgrRest rests(nullptr);
    rests.AddRestItem(0, RECT{0, 0, 10, 10}, 2);
    EXPECT_FALSE(rests.InFermataArea(RECT{0, 0, 1, 1}));  // no fermata yet
    auto* item = dynamic_cast<TLocMgrRestData*>(rests.GetItem(0));
    item->fermata = RECT{100, 100, 120, 110};  // grown: 90..130 x 95..115, right and bottom out
    struct Case {
        RECT r;
        bool in;
    };
    // Each refused probe differs from the accepted one by a single pixel on a single side.
    for (const Case& c : {Case{{90, 95, 129, 114}, true}, Case{{89, 95, 129, 114}, false},
                          Case{{90, 95, 130, 114}, false}, Case{{90, 95, 129, 115}, false}})
        EXPECT_EQ(rests.InFermataArea(c.r), c.in) << c.r.left << " " << c.r.right << " " << c.r.bottom;
}

// A G clef (low bits 1, not a mid-bar change) is erased a sixth of its height further up and
// down; other clefs and clef changes only over their rectangle.
TEST(LocManagers, AGClefIsMarkedASixthOfItsHeightHigherAndLower) {
    // Code 9 has its lowest three bits equal to 1 and still isn't grown, while 17 is: the bit
    // worth 8 counts in the comparison and the one worth 16 does not. The bit worth 128 marks the
    // change, as in 129 and 135.
    struct Case {
        int code;
        bool grown;
    };
    // opening G clefs, with an 8 above (6) or below (7) too; no clef change, no F clef
    for (const Case& c : {Case{1, true}, Case{129, false}, Case{2, false}, Case{17, true}, Case{6, true},
                          Case{7, true}, Case{135, false}, Case{9, false}}) {
        // Marking erases ink, so each code gets a page of its own. The block of ink covers the
        // clef with room to spare on all sides, which makes both the erased and the untouched rows
        // visible.
        lytest::SyntheticPage sheet(1200, 700);
        sheet.AddStave(100, 300, 1100, 20, 2);
        sheet.FillRect(5, 100, 50, 200);
        lytest::StaffPage page(sheet.image());
        CRecognizedMask mask;
        mask.BindRunImage(&page.recognizer().Rle());
        mask.Build(page.recognizer().Page(), ly::GetImageBits(page.page()), *page.recognizer().Staves(), 3);
        CLocMgrClef clefs;
        clefs.AddItem(0, RECT{10, 130, 40, 160}, c.code);  // 30 high: 5 more above and below
        clefs.MarkItems(mask);
        // Column 20 lies inside the clef's 10 to 40. Rows 130 to 159 are cleared for every code,
        // 125 to 129 and 160 to 164 only when grown; 124 and 165 are the first rows beyond the
        // wider area.
        auto ink = [&](int y) { return imgtest::Pixel(page.page(), y, 20) == 0; };
        EXPECT_TRUE(ink(124)) << c.code;
        EXPECT_EQ(ink(125), !c.grown) << c.code;
        EXPECT_FALSE(ink(130)) << c.code;
        EXPECT_FALSE(ink(159)) << c.code;
        EXPECT_EQ(ink(164), !c.grown) << c.code;
        EXPECT_TRUE(ink(165)) << c.code;
    }
}

}  // namespace loc_managers_test
