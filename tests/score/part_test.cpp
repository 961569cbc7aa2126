/*
 * Tests the stored record of a CPart, its numbered parameters and its cloning. One record is built
 * byte by byte with Out, compared with what SaveRecord writes and then loaded into a fresh part,
 * so writer and reader are each held to the same fixed bytes. A second record in an older version
 * shows which fields LoadBody leaves at their defaults and how the loaded id rows size the grid.
 * The last tests undo and redo a transaction, and clone a part twice into one score, where the ids
 * must not collide.
 */
#include <gtest/gtest.h>

#include <set>

#include "score/nativefile.h"
#include "tests/score/grid_fixture.h"
#include "tests/support/undo_bytes.h"

namespace {

using gridtest::Body;
using gridtest::BodyReader;
using gridtest::Bytes;
using gridtest::Grid;
using gridtest::Out;

// A default page template record (US Letter, half-inch margins), with MARGINS of 4 or 2 bytes and
// the two extra values when asked.
Bytes LetterRecord(int index, const std::string& name = "", int marginBytes = 4, bool extras = true,
                   std::int32_t extraTop = 0) {
    // Both sizes come to 9144 units per inch: 8.5 x 9144 = 77724 and 11 x 9144 = 100584, and a
    // margin of 4572 is half an inch.
    Out o;
    o.u32(77724).u32(100584);
    for (int m = 0; m < 4; ++m) marginBytes == 4 ? o.u32(4572) : o.u16(4572);
    o.u8(4).u8(2).str(name).u8(std::uint32_t(index));
    if (extras) o.u32(std::uint32_t(extraTop)).u32(0);
    return o.b;
}

// A 1x1 grid (part 1, staff 2, bar 7) with its name, header values, page layout and images set.
struct PartRecord : ::testing::Test {
    void SetUp() override {
        CPart* part = g.part;
        part->StoreName("Pno");
        // This value is a flag: 9 is stored as 1, which is the byte the record expects.
        part->SetParamValue(CPart::kParamTitleShown, 9);
        part->SetParamValue(CPart::kParamCreditsOffset, -20);
        part->SetParamValue(CPart::kParamTitleOffset, 500);
        PageTemplateList& list = part->GetPageTemplates();
        list.SetLayoutMode(2);
        list.SetPaper(1, 0);
        PageTemplate letter;
        letter.SetDefaults();
        // The same template goes into all four slots, yet the record expects the index bytes 0 to
        // 3, so the index follows the slot; the appended page gets 5.
        for (int i = 0; i < 4; ++i) list.SetTemplate(i, letter);
        PageTemplate page = letter;
        page.name = "P1";
        page.extraTop = 100;
        list.AppendAll({page});
        part->GetPageImages().SetEntry(0, "scan.tif", 3, "");
        // Setting slot 2 right after slot 0 also brings slot 1 into being, so three slots are
        // written although just one has a path.
        part->GetPageImages().SetEntry(2, "", 0, "");
    }
    Grid g{1, 1};
};

TEST_F(PartRecord, WritesTheRecordOfTheTable) {
    RecordWriter w;
    g.part->SaveRecord(w, false);
    const Bytes expected = Out()
                               .str("Pno")
                               .u8(1)  // title shown
                               .u8(0)  // credits shown
                               .u32(500)
                               .u32(0xFFFFFFEC)
                               .u16(2)  // layout mode
                               .u16(1)  // paper
                               .u16(0)  // orientation
                               .raw(LetterRecord(0))
                               .raw(LetterRecord(1))
                               .raw(LetterRecord(2))
                               .raw(LetterRecord(3))
                               .u32(1)
                               .raw(LetterRecord(5, "P1", 4, true, 100))
                               .ids({2})
                               .ids({7})
                               .u16(3)  // page images: three slots, the last two empty
                               .str("scan.tif")
                               .u16(3)
                               .str("")
                               .u16(0)
                               .str("")
                               .u16(0)
                               .b;
    EXPECT_EQ(Body(w), expected);

    // Loads the hand-built bytes and not the writer's output, so a mistake made alike in writing
    // and reading still shows.
    CPart copy(1);
    BodyReader r(expected);
    copy.LoadBody(*r);
    EXPECT_FALSE((*r).HasError());
    EXPECT_EQ(copy.GetName(), "Pno");
    EXPECT_EQ(copy.GetParam(0), 1);
    EXPECT_EQ(copy.GetParam(2), 500);
    EXPECT_EQ(copy.GetParam(3), -20);
    EXPECT_EQ(copy.GetPageTemplates().GetLayoutMode(), 2);
    ASSERT_EQ(copy.GetPageTemplates().GetPages().size(), 1u);
    EXPECT_EQ(copy.GetPageTemplates().GetPages()[0].extraTop, 100);
    ASSERT_EQ(copy.GetPageImages().GetSlotCount(), 3);
    std::string path;
    std::int32_t page = 0;
    ASSERT_TRUE(copy.GetPageImage(0, &path, &page));
    EXPECT_EQ(path, "scan.tif");
    EXPECT_EQ(page, 3);
    EXPECT_FALSE(copy.GetPageImage(2, &path, &page));  // an empty slot stays
    EXPECT_EQ(copy.GetReferences()[CPart::kRowStaves], std::vector<std::uint32_t>{2});
    EXPECT_EQ(copy.GetReferences()[CPart::kRowBars], std::vector<std::uint32_t>{7});
}

TEST(Part, OlderRecordsFollowTheirVersion) {
    // Version 517: two-byte margins and no extras; no header offsets (they came with 523).
    Out o;
    o.str("").u8(0).u8(1).u16(1).u16(0).u16(0);
    for (int i = 0; i < 4; ++i) o.raw(LetterRecord(i, "", 2, false));
    o.u32(1).raw(LetterRecord(5, "", 2, false)).ids({2, 3, 4}).ids({7, 8, 9, 10, 11}).u16(0);
    BodyReader r(o.b, 517);
    CPart part(1);
    part.LoadBody(*r);
    EXPECT_FALSE((*r).HasError());
    EXPECT_EQ(part.GetParam(1), 1);
    EXPECT_EQ(part.GetParam(2), 0);
    // The fourth template reads right only if the three before it were taken with two-byte
    // margins; four-byte reads would have shifted what follows the first margin.
    EXPECT_EQ(part.GetPageTemplates().GetTemplate(3).leftMargin, 4572);
    ASSERT_EQ(part.GetPageTemplates().GetPages().size(), 1u);
    EXPECT_EQ(part.GetPageTemplates().GetPages()[0].extraTop, 0);
    // Rows of 3 staves and 5 bars size the grid before anything is linked.
    CScore score;
    part.AttachToScore(&score);
    EXPECT_EQ(part.GetGrid()->GetStaffCount(), 3);
    EXPECT_EQ(part.GetGrid()->GetSystemCount(), 5);
    EXPECT_EQ(part.GetGrid()->GetStaff(0), nullptr);
}

TEST(Part, ParametersByIndex) {
    CPart part(1);
    // Parameter 1 is a flag, so 5 reads back as 1; index 4 takes no value and reads as 0.
    part.SetParamValue(1, 5);
    EXPECT_EQ(part.GetParam(1), 1);
    part.SetParamValue(4, 7);
    EXPECT_EQ(part.GetParam(4), 0);
    Grid g(1, 1);
    lytest::UndoBytes bytes(g.score);
    CEditTransaction t(&g.doc, nullptr, &g.doc.counter);
    t.Begin(0);
    g.part->SetName(t, "Violin");
    g.part->SetParam(t, 2, 33);
    EXPECT_EQ(g.part->GetName(), "Violin");
    ASSERT_TRUE(bytes.Edited());
    // The group is taken while the transaction is still open: its inverse undoes the name and the
    // parameter together, and running the group itself again redoes them, so End comes last.
    auto inverse = const_cast<CMultiOperation*>(t.GetOpenGroup())->CreateInverse();
    ASSERT_TRUE(inverse->Execute());
    EXPECT_EQ(g.part->GetName(), "");
    EXPECT_EQ(g.part->GetParam(2), 0);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(const_cast<CMultiOperation*>(t.GetOpenGroup())->Execute());  // done again
    EXPECT_TRUE(bytes.Redone());
    t.End();
}

// The ids of a part's objects, and whether every one is unique.
std::vector<std::uint32_t> Ids(CPart& part) {
    // Duplicates stay in the list, which lets a caller find them by comparing its length with that
    // of a set.
    ObjectList all;
    part.CollectObjects(all);
    std::vector<std::uint32_t> ids;
    for (CScoreObject* o : all) ids.push_back(o->GetObjectId());
    return ids;
}

TEST(Part, ClonesKeepIdsUniqueInTheDocument) {
    Grid source(2, 3);
    gridtest::Document doc;
    CScore target;
    target.SetDocument(&doc);
    // The first clone must not number from this counter: the target has no parts yet, so its ids
    // start at 1 and not after 500.
    doc.counter = 500;
    CPart* first = source.part->Clone(&target);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetScore(), nullptr);  // returned detached
    // The clone has to be added before the next one is made, since a score that already holds a
    // part switches the numbering to the counter.
    target.AddPart(first);
    // The first copy into a score without parts is numbered from 1.
    std::vector<std::uint32_t> firstIds = Ids(*first);
    EXPECT_EQ(*std::min_element(firstIds.begin(), firstIds.end()), 1u);
    const std::uint32_t afterFirst = doc.counter;
    // A second copy goes on from the counter: no id is used twice.
    CPart* second = source.part->Clone(&target);
    ASSERT_NE(second, nullptr);
    target.AddPart(second);
    std::vector<std::uint32_t> secondIds = Ids(*second);
    EXPECT_GT(*std::min_element(secondIds.begin(), secondIds.end()), afterFirst);
    std::set<std::uint32_t> all(firstIds.begin(), firstIds.end());
    all.insert(secondIds.begin(), secondIds.end());
    // Equal sizes rule out an id shared between the copies as well as one repeated inside a copy.
    EXPECT_EQ(all.size(), firstIds.size() + secondIds.size());
    // The copy is the same grid.
    ASSERT_EQ(second->GetGrid()->GetStaffCount(), 2);
    ASSERT_EQ(second->GetGrid()->GetSystemCount(), 3);
    EXPECT_EQ(second->GetGrid()->GetSystem(2)->GetEndBarline()->GetBarNumber(), 4);
    EXPECT_EQ(second->GetGrid()->GetStaff(1)->GetVoiceSlot(0)->GetList(), &doc.instruments);
}

}  // namespace
