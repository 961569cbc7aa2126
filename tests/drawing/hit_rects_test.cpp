// Hit rectangles and drag handles: pools, row lists, hit tests, handles, ossia rows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_pools.h"
#include "operations/edit_transaction.h"
#include "operations/properties.h"
#include "page_fakes.h"

namespace {

using pfakes::Barline;
using pfakes::Part;
using pfakes::Symbol;

// Hit rectangles use the vertical scale of StepToY: a step code shifted left by 8 bits. 0x88004 is
// four steps above the bottom line, and the low byte is the fraction.
constexpr std::int32_t kMiddle = 0x8800400;  // the middle line of the own staff
constexpr std::int32_t kMiddleStep = kMiddle >> 8;

// Staff positions grow upward, so in these rectangles the numerically smaller top is the lower
// place on the page.
RECT Box(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return RECT{l, t, r, b}; }

// One line of two bars on one staff; symbols go into the first measure.
struct Row : ::testing::Test {
    // The pools come first because members are destroyed in reverse order: the line goes before
    // them and can still hand its records back.
    ScorePools pools;
    Part part{1, 2};
    std::unique_ptr<ScoreLine> line = std::make_unique<ScoreLine>(&pools.staffAnchors);

    // The default id counts the chunks already in the measure, so symbols of one bar get different
    // ids. Symbols must be added before Build, which makes the rectangles and handles that the
    // tests look at.
    Symbol* Add(RECT box, int bar = 0, std::uint32_t id = 0) {
        auto* s = new Symbol(
            id ? id : std::uint32_t(500 + part.bars[std::size_t(bar)]->GetMeasure(0)->GetChunks().size()),
            box);
        part.bars[std::size_t(bar)]->GetMeasure(0)->InsertChunk(s);
        return s;
    }
    // The order is fixed: bars are appended, the rows are built from them, and UpdateStaves then
    // fills the hit lists. Its argument false asks for a full rebuild, true keeps the main list.
    LineStaff& Build() {
        for (auto& b : part.bars) line->AppendBar(b.get());
        line->BuildRows(pools);
        line->UpdateStaves(false);
        return *line->GetFirstStaff();
    }
};

// At x = 150 both boxes match; the small one has an area of 100 x 0x200 against 1000 x 0x1000 and
// wins. At x = 50 only the big one is under the point.
TEST_F(Row, TheSmallestRectangleWins) {
    Symbol* big = Add(Box(0, kMiddle - 0x800, 1000, kMiddle + 0x800));
    Symbol* small = Add(Box(100, kMiddle - 0x100, 200, kMiddle + 0x100));
    LineStaff& row = Build();
    HitRect* hit = nullptr;
    ASSERT_TRUE(row.HitTest(150, kMiddleStep | 0x80000, 0, 0, 1, hit));
    EXPECT_EQ(hit->chunk, small);
    ASSERT_TRUE(row.HitTest(50, kMiddleStep | 0x80000, 0, 0, 1, hit));
    EXPECT_EQ(hit->chunk, big);
    // A refusing chunk lets the click fall through to the next candidate.
    small->refused = 9;
    ASSERT_TRUE(row.HitTest(150, kMiddleStep | 0x80000, 0, 0, 9, hit));
    EXPECT_EQ(hit->chunk, big);
    big->refused = 9;
    // When each candidate refuses tool 9 the test fails and also clears hit, which still held the
    // big symbol's rectangle from the call before. Callers need not reset the pointer themselves.
    EXPECT_FALSE(row.HitTest(150, kMiddleStep | 0x80000, 0, 0, 9, hit));
    EXPECT_EQ(hit, nullptr);
    EXPECT_EQ(pools.hitRects[row.GetMainHits()[0]].row, &row);
}

TEST_F(Row, SidesLongerThan0xFFFFCountAs0xFFFF) {
    // Both areas are 0xFFFF x 2: the first made stays first. Unclamped, the wide one would lose.
    Symbol* wide = Add(Box(0, kMiddle, 100000, kMiddle + 2));
    Add(Box(0, kMiddle, 0xFFFF, kMiddle + 2));
    LineStaff& row = Build();
    HitRect* hit = nullptr;
    // x = 10 lies in both boxes. On equal areas the earlier candidate is kept, so the comparison
    // must be a strict "smaller than".
    ASSERT_TRUE(row.HitTest(10, kMiddleStep | 0x80000, 0, 0, 1, hit));
    EXPECT_EQ(hit->chunk, wide);
}

// The inner barline is shared: it ends the first bar and starts the second. It gets one rectangle,
// made for the bar it closes, so two bars give three entries and not four.
TEST_F(Row, BarlinesGoToTheSecondaryListAfterTheMainOne) {
    Barline opening(1), closing(1);
    part.bars[0]->startBarline = &opening;
    part.bars[0]->endBarline = &closing;
    part.bars[1]->startBarline = &closing;
    part.bars[1]->endBarline = &opening;
    LineStaff& row = Build();
    ASSERT_EQ(row.GetSecondaryHits().size(), 3u);  // the opening, then each bar's closing barline
    const HitRect& first = pools.hitRects[row.GetSecondaryHits()[0]];
    EXPECT_EQ(first.flags, ly::kHitLineOpening | ly::kHitSecondary);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right, line->GetBarEntries()[0].contentStart);
    // The rectangle reaches one step beyond the outer lines of the staff: 0x8800000 - 0x100 below
    // and 0x8800800 + 0x100 above.
    EXPECT_EQ(first.top, 0x87FFF00);
    EXPECT_EQ(first.bottom, 0x8800900);
    const HitRect& last = pools.hitRects[row.GetSecondaryHits()[2]];
    EXPECT_EQ(last.flags, ly::kHitLineClosing | ly::kHitSecondary);
    // The value holds the barline's x in the row: two bars of 20000 units put the last one at
    // 40000. The rectangle starts 609 units to its left.
    EXPECT_EQ(last.value, 40000);
    EXPECT_EQ(last.left, 40000 - 609);
    HitRect* hit = nullptr;
    // The main list is empty here, so the click reaches the secondary list. Its chunk is the
    // opening object again because the test uses that one also as the end of the second bar.
    ASSERT_TRUE(row.HitTest(40000, kMiddleStep | 0x80000, 0, 0, 1, hit));
    EXPECT_EQ(hit->chunk, &opening);
    // An invisible barline gets no rectangle.
    closing.invisible = true;
    // The lists are made in UpdateStaves, so a changed visibility shows after the next update and
    // not at once.
    line->UpdateStaves(false);
    EXPECT_EQ(row.GetSecondaryHits().size(), 2u);
}

// The distance is checked for x and y separately: (203, 297) is 3 away on both axes and is found,
// although the straight distance is more than 4.
TEST_F(Row, AHandleIsFoundThreePixelsAwayButNotFour) {
    Add(Box(0, kMiddle, 100, kMiddle + 0x100));
    LineStaff& row = Build();
    ASSERT_EQ(row.GetLayoutRecords().size(), 1u);
    LayoutRecord& handle = pools.layoutRecords[row.GetLayoutRecords()[0]];
    EXPECT_EQ(handle.row, &row);
    // The screen position is set by hand because nothing is drawn in this test, and the search
    // compares pixels and not row units.
    handle.screenX = 200;
    handle.screenY = 300;
    EXPECT_EQ(row.FindLayoutRecordNear(POINT{203, 297}), &handle);
    EXPECT_EQ(row.FindLayoutRecordNear(POINT{197, 303}), &handle);
    EXPECT_EQ(row.FindLayoutRecordNear(POINT{204, 300}), nullptr);
    EXPECT_EQ(row.FindLayoutRecordNear(POINT{200, 296}), nullptr);
    EXPECT_EQ(row.FindLayoutRecordByKey(handle.GetKey()), &handle);
}

TEST_F(Row, AHiddenStaffsBarlineAddsNoHandles) {
    Barline opening(1);
    part.bars[0]->startBarline = &opening;
    LineStaff& row = Build();
    EXPECT_EQ(row.GetLayoutRecords().size(), 1u);
    part.staves[0]->hidden = true;
    // Calling it again replaces the list and does not add to it, so a handle made while the staff
    // was visible is gone afterwards.
    row.BuildLayoutRecords();
    EXPECT_TRUE(row.GetLayoutRecords().empty());
}

// Removing the chunk must do two things together: give its rectangle back to the pool and take the
// index out of the row's list. An index left behind would soon refer to another chunk's rectangle,
// since freed indexes are handed out again.
TEST_F(Row, ADeletedChunkLeavesTheRowsList) {
    Symbol* s = Add(Box(0, kMiddle, 100, kMiddle + 0x100));
    Add(Box(0, kMiddle, 50, kMiddle + 0x100));
    LineStaff& row = Build();
    ASSERT_EQ(row.GetMainHits().size(), 2u);
    const std::int32_t freeBefore = pools.hitRects.GetFreeCount();
    part.bars[0]->GetMeasure(0)->RemoveChunk(s, true, nullptr);
    EXPECT_EQ(row.GetMainHits().size(), 1u);  // no index of a freed record stays listed
    EXPECT_EQ(pools.hitRects.GetFreeCount(), freeBefore + 1);
    EXPECT_TRUE(row.GetLayoutRecords().size() == 1u);
}

// One symbol uses one rectangle and one handle, leaving 999 of 1000 free. The chunk stays in its
// measure when the line goes, so its own list of rectangles must be emptied too.
TEST_F(Row, RowsReturnTheirRecordsWhenTheyGo) {
    Add(Box(0, kMiddle, 100, kMiddle + 0x100));
    Build();
    EXPECT_EQ(pools.hitRects.GetFreeCount(), 999);
    EXPECT_EQ(pools.layoutRecords.GetFreeCount(), 999);
    line.reset();
    EXPECT_EQ(pools.hitRects.GetFreeCount(), 1000);
    EXPECT_EQ(pools.layoutRecords.GetFreeCount(), 1000);
    EXPECT_TRUE(part.bars[0]->GetMeasure(0)->GetChunks()[0]->GetHitRects().empty());
}

// The row starts at x = 5000 in the view, but the handle's x of 100 is relative to the row. DragBy
// adds to the handle's own place and so reports 100 + 10 = 110, without the 5000.
TEST_F(Row, DragByMovesFromTheHandlesOwnPlaceInLineCoordinates) {
    Symbol* s = Add(Box(100, kMiddle, 200, kMiddle + 0x100));
    LineStaff& row = Build();
    row.SetViewGeometry(5000, 0, 45000, 0);
    LayoutRecord& handle = pools.layoutRecords[row.GetLayoutRecords()[0]];
    ASSERT_EQ(handle.x, 100);
    // The value 77 is a marker that shows which field reaches the chunk as startX.
    handle.word1 = 77;
    CEditTransaction txn(nullptr, nullptr, nullptr);
    handle.DragBy(10, 3, txn);
    ASSERT_EQ(s->drags.size(), 1u);
    EXPECT_EQ(s->drags[0], std::make_pair(110, kMiddle + 3));  // row-relative, as drawn
    EXPECT_EQ(s->lastDrag.startX, 77);
    EXPECT_EQ(s->lastDrag.record, &handle);
    // Without the row-relative flag the x becomes an offset in the chunk's own measure.
    handle.flags = 0;
    // The view position loses the row's start: 25030 - 5000 = 20030. The chunk's measure begins at
    // 0 in the row, so nothing more is taken off.
    handle.Drag(5000 + 20000 + 30, kMiddle, txn);
    EXPECT_EQ(s->drags.back(), std::make_pair(20030, kMiddle));
}

// The target becomes a shift from the grabbed handle, 1140 - 1000 - 100 = 40, and that shift is
// applied to each matching handle from its own place. The symbol in the second bar starts at 20000
// + 300 and ends at 20340.
TEST_F(Row, MoveToMovesEverySelectedHandleOfTheSameSide) {
    Symbol* a = Add(Box(100, kMiddle, 200, kMiddle + 0x100));
    Symbol* b = Add(Box(300, kMiddle, 400, kMiddle + 0x100), 1);
    Symbol* c = Add(Box(500, kMiddle, 600, kMiddle + 0x100));
    // This symbol is selected like the others, so its different side alone keeps it from moving.
    c->side = 2;
    a->Select();
    b->Select();
    c->Select();
    LineStaff& row = Build();
    row.SetViewGeometry(1000, 0, 41000, 0);
    LayoutRecord* ha = nullptr;
    // The handle is looked up by its chunk, so the test does not depend on the order in which the
    // records were made.
    for (std::int32_t i : row.GetLayoutRecords())
        if (pools.layoutRecords[i].chunk == a) ha = &pools.layoutRecords[i];
    ASSERT_NE(ha, nullptr);
    CEditTransaction txn(nullptr, nullptr, nullptr);
    ha->MoveTo(1000 + 100 + 40, kMiddle + 5, txn);  // 40 to the right, 5 up
    ASSERT_EQ(a->drags.size(), 1u);
    EXPECT_EQ(a->drags[0], std::make_pair(140, kMiddle + 5));
    ASSERT_EQ(b->drags.size(), 1u);
    EXPECT_EQ(b->drags[0], std::make_pair(20300 + 40, kMiddle + 5));
    EXPECT_TRUE(c->drags.empty());
}

// Partners are stored as pool indexes on both sides. Linking c to a must first release b, or b
// would go on pointing at a record that has another partner. Freeing a record clears the link on
// the other side as well.
TEST(LayoutRecordPool, PartnersAgreeAndLetGo) {
    LayoutRecordPool pool;
    const std::int32_t a = pool.Take(), b = pool.Take(), c = pool.Take();
    pool[a].LinkPartner(b);
    EXPECT_EQ(pool[a].GetPartner(), &pool[b]);
    EXPECT_EQ(pool[b].GetPartner(), &pool[a]);
    pool[c].LinkPartner(a);
    EXPECT_EQ(pool[a].partner, c);
    EXPECT_EQ(pool[b].partner, -1);
    pool.Free(c);
    EXPECT_EQ(pool[a].partner, -1);
    EXPECT_EQ(pool[c].pool, nullptr);
}

TEST(HitRectPool, GrowsByAThousandAndKeepsIndexes) {
    HitRectPool pool;
    EXPECT_EQ(pool.GetCapacity(), 1000);
    EXPECT_EQ(pool.Take(), 999);  // the top of the free stack
    std::int32_t last = 0;
    // After the first Take 999 records remain. The thousandth call of this loop finds the stack
    // empty, the pool grows to 2000, and the top of the new block is 1999.
    for (int i = 0; i < 1000; ++i) last = pool.Take();
    EXPECT_EQ(pool.GetCapacity(), 2000);
    EXPECT_EQ(last, 1999);
    pool[5].value = 42;
    // Growing keeps each record's contents under its index. Code that holds on to a record across
    // a Take should therefore keep the index.
    pool.Grow(3000);
    EXPECT_EQ(pool[5].value, 42);
    const std::int32_t free = pool.GetFreeCount();
    pool.Free(5);
    pool.Free(5);  // a free record is never pushed twice
    EXPECT_EQ(pool.GetFreeCount(), free + 1);
    // The free stack hands out the index freed last. Had the second Free pushed 5 again, two
    // owners could later be given the same record.
    EXPECT_EQ(pool.Take(), 5);
}

// Touching edges count as an overlap. A box that surrounds the rectangle has no corner inside it,
// so testing corners alone would not find it. The centre is at 5 and CentreBelow is strict: true
// for 6, false for 5.
TEST(HitRect, AreaOverlapAndCentre) {
    HitRect r;
    r.left = 0;
    r.right = 100;
    r.top = 0;
    r.bottom = 10;
    EXPECT_EQ(r.GetArea(), 1000);
    EXPECT_TRUE(r.Overlaps(Box(100, 10, 120, 20)));   // corners touch
    EXPECT_FALSE(r.Overlaps(Box(102, 10, 120, 20)));  // two units apart
    EXPECT_TRUE(r.Overlaps(Box(-50, -50, 150, 60)));  // around it
    EXPECT_TRUE(r.CentreBelow(6));
    EXPECT_FALSE(r.CentreBelow(5));
}

// ---------------------------------------------------------------- lyrics

class Slice : public CMeasureChunk, public ly::IVerticalEventChunk {
public:
    // The slice answers the timing and voice queries with zero or null, so it affects the rows
    // through its lyric rectangle alone.
    explicit Slice(std::uint32_t id) : CMeasureChunk(tags::kVertical, id) {}
    int GetToolId() const override { return 0; }
    // Nothing is added to the main list, which keeps the lyric list as the one place where this
    // chunk can appear.
    void BuildHitRects(HitRectPool&, std::int32_t, std::int32_t, std::vector<std::int32_t>&) override {}
    ly::IDurationChunk* GetSlotChunk(int) const override { return nullptr; }
    bool IsGraceSlice() const override { return false; }
    std::int32_t GetStartTime() const override { return 0; }
    void SetStartTime(std::int32_t) override {}
    std::int32_t GetGraceTimeTaken() const override { return 0; }
    void SetGraceTimeTaken(std::int32_t) override {}
    int CountVoices(bool) const override { return 0; }
    ly::IVerticalEventChunk* FindPrevOrdinarySlice() const override { return nullptr; }
    ly::IVerticalEventChunk* FindNextSliceInStaff() const override { return nullptr; }
    // The rectangle ends at 0x87F8000, well under the bottom line at 0x8800000. The record is
    // reached by index after Take, since Take may have enlarged the pool.
    void BuildLyricHitRects(HitRectPool& pool, std::int32_t x, std::int32_t,
                            std::vector<std::int32_t>& list) override {
        const std::int32_t i = pool.Take();
        pool[i].Set(this, x, 0x87F0000, x + 500, 0x87F8000, 0);
        pool[i].flags = ly::kHitLyric;
        list.push_back(i);
    }
};

// The setting value 0 shows lyrics and 1 does not. Both kinds of update must read it: true keeps
// the main list but still has to renew the lyric list.
TEST_F(Row, LyricsThatAreNotShownGetNoRectanglesOnEitherPath) {
    part.bars[0]->GetMeasure(0)->InsertChunk(new Slice(700));
    IPropertiesOwner settings;
    settings.NewPreferenceSet();
    settings.AddIntItem(kLyricAppearanceSetting, false, 0);
    pools.documentSettings = &settings;
    LineStaff& row = Build();
    EXPECT_EQ(row.GetLyricHits().size(), 1u);
    EXPECT_EQ(pools.hitRects[row.GetLyricHits()[0]].row, &row);
    IPropertiesOwner hidden;
    hidden.NewPreferenceSet();
    hidden.AddIntItem(kLyricAppearanceSetting, false, 1);
    pools.documentSettings = &hidden;
    line->UpdateStaves(true);  // keep the main list
    EXPECT_TRUE(row.GetLyricHits().empty());
    line->UpdateStaves(false);  // a full rebuild too
    EXPECT_TRUE(row.GetLyricHits().empty());
    // The settings are local to the test and are destroyed before the fixture, so the pool must
    // not keep a pointer to them while the line is taken down.
    pools.documentSettings = nullptr;
}

// ---------------------------------------------------------------- ossia rows

struct OssiaData : ly::ILongChunkData {
    int GetVoice() const override { return -1; }
    std::int32_t GetOssiaValue() const override { return 7; }
    void SetStaffLink(CStaff*) override {}
    void SaveRecord(RecordWriter&, bool) override {}
};

class OssiaPiece : public CLongChunk {
public:
    // The data stays with the test; the piece just stores the pointer.
    explicit OssiaPiece(OssiaData* data) : CLongChunk(tags::kOssiaPiece, 800), data_(data) {}
    int GetToolId() const override { return 0; }
    // The piece covers 1000 to 3000 from the start of its bar over the full staff height. This
    // rectangle gives the range under which other symbols are kept.
    void BuildHitRects(HitRectPool& pool, std::int32_t x, std::int32_t,
                       std::vector<std::int32_t>& list) override {
        const std::int32_t i = pool.Take();
        pool[i].Set(this, x + 1000, 0x8800000, x + 3000, 0x8800800, 0);
        list.push_back(i);
    }
    ly::ILongChunkData* GetData() const override { return data_; }
    // Being both first and last makes the piece complete in itself, with no continuation in
    // another line.
    bool IsFirstPiece() const override { return true; }
    bool IsLastPiece() const override { return true; }
    std::int32_t GetOwnStartOffset() const override { return 0; }
    std::int32_t GetOwnEndOffset() const override { return 0; }
    OssiaData* data_;
};

TEST_F(Row, OnAnOssiaRowOnlySymbolsUnderItsPiecesStay) {
    OssiaData data;
    // The staff must be marked before Build, because the rows and their hit lists are made there.
    part.staves[0]->ossia_ = 1;
    part.bars[0]->GetMeasure(0)->InsertChunk(new OssiaPiece(&data));
    Symbol* inside = Add(Box(1500, kMiddle, 1600, kMiddle + 1));
    Symbol* across = Add(Box(500, kMiddle, 4000, kMiddle + 1));
    Symbol* edge = Add(Box(2900, kMiddle, 3500, kMiddle + 1));
    Symbol* outside = Add(Box(5000, kMiddle, 6000, kMiddle + 1));
    LineStaff& row = Build();
    ASSERT_EQ(row.GetOssiaRanges().size(), 1u);
    EXPECT_EQ(row.OssiaValueAt(2000), 7);
    EXPECT_EQ(row.OssiaValueAt(3001), 0);
    // The piece itself and the three symbols that overlap 1000 to 3000. A partial overlap is
    // enough: one symbol spans the range on both sides, another shares only 2900 to 3000. The
    // symbol at 5000 keeps no rectangle at all.
    EXPECT_EQ(row.GetMainHits().size(), 4u);
    EXPECT_FALSE(inside->GetHitRects().empty());
    EXPECT_FALSE(across->GetHitRects().empty());
    EXPECT_FALSE(edge->GetHitRects().empty());
    EXPECT_TRUE(outside->GetHitRects().empty());
}

}  // namespace
