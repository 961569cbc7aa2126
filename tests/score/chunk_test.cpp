/*
 * Exercises the symbols placed in a measure: how a stored position becomes an x or a time, how
 * drags and alignment settle on a position, how a chunk is saved, attached and deleted, and how
 * its edits are undone. Positions run from 0 at the left of the measure's content to 0x8000 at its
 * right. The fake chunk can refuse positions and suggest others, which drives the negotiation
 * paths. Operations find their target by id path from a score root, so the later tests build a
 * small tree and set it as the score. The last test covers pieces of long symbols, whose drags
 * move anchor chunks instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "measure_fakes.h"
#include "operations/edit_transaction.h"
#include "operations/undo_list.h"
#include "score/chunk_ops.h"
#include "score/measure_ops.h"
#include "score/objectfactory.h"
#include "tests/support/record_bytes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using lytest::Written;

using mfakes::Cell;

// The content of the fake measure starts at x 100 and is 301 wide, so x is 100 + position x 301 /
// 0x8000 with the fraction dropped. The odd width is what makes the truncation visible at the
// midpoint.
TEST(MeasureChunk, XFromPositionTruncates) {
    Cell cell;
    mfakes::Chunk* c = cell.Add(tags::kText, 1, 0x4000);
    EXPECT_EQ(c->GetX(), 250);  // 100 + 150.5
    c->SetPosition(0x8000);
    EXPECT_EQ(c->GetX(), 401);
    c->SetPosition(0);
    EXPECT_EQ(c->GetX(), 100);
}

TEST(MeasureChunk, HorizontalDragClampsToTheBar) {
    Cell cell;
    mfakes::Chunk* c = cell.Add(tags::kText, 1, 0x1000);
    CEditTransaction txn(nullptr, nullptr, nullptr);
    txn.Begin(0);
    // The drag inverts that formula: x 250 gives 150 x 0x8000 / 301 = 16329.57, cut to 0x3FC9. An
    // x left of the content ends at 0 and one right of it at 0x8000.
    const struct {
        std::int32_t x, position;
    } table[] = {{40, 0}, {100, 0}, {250, 0x3FC9}, {401, 0x8000}, {900, 0x8000}};
    for (const auto& row : table) {
        c->DragTo(ChunkDrag{ChunkDrag::kHorizontal, 0, 0}, row.x, 0, txn);
        EXPECT_EQ(c->GetPosition(), row.position) << row.x;
    }
    // The fake refuses positions from refuseFrom upwards. Dragging to x 350 asks for 250 x 0x8000
    // / 301 = 0x6A50, which is above 0x4000.
    c->refuseFrom = 0x4000;  // refused: the suggested position is taken
    c->suggestion = 0x3000;
    c->DragTo(ChunkDrag{ChunkDrag::kHorizontal, 0, 0}, 350, 0, txn);
    EXPECT_EQ(c->GetPosition(), 0x3000);
    // A vertical drag ignores x 120 and leaves the position alone; its y value goes to the measure
    // named in the drag, as parameter 3.
    c->DragTo(ChunkDrag{ChunkDrag::kVertical, 0, 0, cell.measure}, 120, 0x1234, txn);
    EXPECT_EQ(c->GetPosition(), 0x3000);
    EXPECT_EQ(cell.measure->GetParamValue(3), 0x1234);  // the measure's placement flags
    txn.End();
}

TEST(MeasureChunk, TimeFromTheSlicesAround) {
    Cell cell;  // 4/4: length 0x2A000, no slices
    mfakes::Chunk* c = cell.Add(tags::kText, 1, 0x6000);
    EXPECT_EQ(c->GetTime(), 0x1F800);  // three quarter notes
    c->SetPosition(0x8000);
    // 0x8000 x 0x2A000 is 0x150000000, which does not fit in 32 bits, so the product has to be
    // formed in a wider type.
    EXPECT_EQ(c->GetTime(), 0x2A000);  // no overflow at the bar's end

    // With slices present, time is interpolated between the neighbouring ones instead of over the
    // whole bar. 0x2000 lies halfway from 0x1000 to 0x3000, so the time is half of 0x15000, which
    // is 0xA800.
    cell.AddSlice(2, 0x1000, 0);
    cell.AddSlice(3, 0x3000, 0x15000);
    c->SetPosition(0x2000);
    // The position was set directly, so the list is sorted again to put the chunk between its two
    // slices before the time is asked for.
    cell.measure->SortChunks();
    EXPECT_EQ(c->GetTime(), 0xA800);

    // A chunk that belongs to no measure has no length to scale by and reports time 0.
    mfakes::Chunk loose(tags::kText, 9);
    EXPECT_EQ(loose.GetTime(), 0);
}

TEST(MeasureChunk, TimeWithFarOutValuesFromAFile) {
    Cell cell;
    // The distances between these positions, 0xFFFFFFFD and 0xFFFFFFFE, exceed a signed 32-bit
    // integer even before they are multiplied. Each slice has equal position and time, so the
    // right answer is simply the chunk's own position.
    cell.AddSlice(2, -0x7FFFFFFF, -0x7FFFFFFF);
    mfakes::Chunk* c = cell.Add(tags::kText, 1, 0x7FFFFFFE);
    cell.AddSlice(3, 0x7FFFFFFF, 0x7FFFFFFF);
    // -0x7FFFFFFF + 0xFFFFFFFD x 0xFFFFFFFE / 0xFFFFFFFE: the product needs more than 64 bits.
    EXPECT_EQ(c->GetTime(), 0x7FFFFFFE);
}

TEST(MeasureChunk, RecordBaseIsMeasureIdAndPosition) {
    Cell cell;
    mfakes::Chunk* c = cell.Add(MakeTypeTag("text"), 0x0102, 0x4321);
    RecordWriter w;
    c->SaveRecord(w, false);
    // Big-endian throughout. The ten header bytes are the tag, the length 0x0012 = 18 counting the
    // header itself, and the id 0x0102; the body is the measure id 7 and the position.
    const Bytes expected = {'t',  'e',  'x',  't',  0x00, 0x12, 0x00, 0x00, 0x01,
                            0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x43, 0x21};
    EXPECT_EQ(Written(w), expected);

    RecordReader r(w, nullptr);
    // LoadBody expects the reader to stand just after the header.
    r.SetPosition(kRecordHeaderSize);
    mfakes::Chunk back(MakeTypeTag("text"), 0x0102);
    back.LoadBody(r);
    EXPECT_FALSE(r.HasError());
    EXPECT_EQ(back.GetPosition(), 0x4321);
    // After loading, the owner is known only as id 7. GetMeasure gives the measure once LinkObject
    // has been handed the object.
    EXPECT_EQ(back.GetOwnerRefId(), 7u);
    ASSERT_EQ(back.GetReferences().size(), 3u);
    back.LinkObject(cell.measure);
    EXPECT_EQ(back.GetMeasure(), cell.measure);
}

TEST(MeasureChunk, AttachAndDetachOnlyForTheOwner) {
    Cell cell;
    mfakes::Chunk* c = cell.Add(tags::kText, 1, 0x100);
    // The chunk is already in this measure, so attaching again is refused and the list does not
    // gain a second entry.
    EXPECT_FALSE(c->AttachToMeasure(cell.measure));
    EXPECT_EQ(cell.measure->GetChunks().size(), 1u);
    CMeasure other(8);
    EXPECT_FALSE(c->DetachFromMeasure(&other, false, nullptr));
    EXPECT_EQ(c->GetMeasure(), cell.measure);
    ObjectList removed;
    EXPECT_TRUE(c->DetachFromMeasure(cell.measure, false, &removed));
    EXPECT_EQ(c->GetMeasure(), nullptr);
    EXPECT_TRUE(cell.measure->GetChunks().empty());
    ASSERT_EQ(removed.size(), 1u);
    // Detaching does not destroy the chunk; it is only reported in the list. No measure holds it
    // now, so the test has to free it.
    delete c;
}

// Packs four characters with the first in the highest byte, so "slu~" becomes 0x736C757E. The
// casts to an unsigned byte keep a negative char from spreading its sign into the higher bytes.
TypeTag T(const char* t) {
    return TypeTag(std::uint8_t(t[0])) << 24 | TypeTag(std::uint8_t(t[1])) << 16 |
           TypeTag(std::uint8_t(t[2])) << 8 | TypeTag(std::uint8_t(t[3]));
}

TEST(MeasureChunk, LongPieceTags) {
    mfakes::Chunk c(tags::kText, 1);
    for (const char* t : {"acc~", "cre~", "dyn~", "gli~", "oss~", "ped~", "slu~", "tre~", "tri~"})
        EXPECT_TRUE(c.IsLongPieceTag(T(t))) << t;
    // A trailing tilde is not enough: beams, ties and the like also carry one and are turned down,
    // as is a known prefix with another last character.
    for (const char* t : {"bea~", "tie~", "al8~", "tup~", "slu-"}) EXPECT_FALSE(c.IsLongPieceTag(T(t))) << t;
}

// Stands in for both pools and logs each index handed back, in call order, so the tests can tell a
// double release from a single one.
struct Pool : ly::IHitRectPool, ly::ILayoutRecordPool {
    std::vector<std::int32_t> cleared, freed, freedRecords;
    void ClearOwner(std::int32_t i) override { cleared.push_back(i); }
    void FreeEntry(std::int32_t i) override { freed.push_back(i); }
    void FreeRecord(std::int32_t i) override { freedRecords.push_back(i); }
};

TEST(Chunk, HitRectsAndLayoutRecordsGoBackToThePools) {
    Pool pool;
    {
        mfakes::Chunk c(tags::kText, 1);
        c.AddHitRect(&pool, 4);
        c.AddHitRect(&pool, 6);
        c.AddHitRect(&pool, 4);
        c.RemoveHitRect(9, true);  // not held: nothing
        EXPECT_EQ(c.GetHitRects().size(), 3u);
        EXPECT_TRUE(pool.cleared.empty());
        c.RemoveHitRect(4, true);  // held twice: removed entirely
        EXPECT_EQ(c.GetHitRects(), std::vector<std::int32_t>{6});
        EXPECT_EQ(pool.cleared, std::vector<std::int32_t>{4});
        EXPECT_EQ(pool.freed, std::vector<std::int32_t>{4});
        c.AddLayoutRecord(&pool, 12);
        EXPECT_EQ(c.GetLayoutRecords(), std::vector<std::int32_t>{12});
        // Index 8 is still held when the block ends, together with 6 and layout record 12; the
        // chunk's destructor must return them. Index 4 went back earlier and appears just once in
        // the log, although it was added twice.
        c.AddHitRect(&pool, 8);
    }
    EXPECT_EQ(pool.freed, (std::vector<std::int32_t>{4, 6, 8}));
    EXPECT_EQ(pool.freedRecords, std::vector<std::int32_t>{12});
}

TEST(MeasureChunk, AlignWithFollowsTheSuggestions) {
    Cell cell;
    mfakes::Chunk* a = cell.Add(tags::kText, 1, 0x100);
    mfakes::Chunk* b = cell.Add(tags::kText, 2, 0x2000);
    CEditTransaction txn(nullptr, nullptr, nullptr);
    txn.Begin(0);
    EXPECT_TRUE(a->AlignWith(txn, *b));
    EXPECT_EQ(a->GetPosition(), 0x2000);
    a->refuseFrom = 0x1800;  // a refuses 0x2000 and suggests 0x1000, which b takes
    a->suggestion = 0x1000;
    // The first alignment left this chunk at 0x2000, so it is put back to have a move to
    // negotiate.
    a->SetPosition(0x100);
    EXPECT_TRUE(a->AlignWith(txn, *b));
    EXPECT_EQ(a->GetPosition(), 0x1000);
    EXPECT_EQ(b->GetPosition(), 0x1000);
    b->SetPosition(0x2000);
    b->refuseFrom = 0x0800;  // b refuses a's suggestion and suggests 0x4000, which a refuses
    b->suggestion = 0x4000;
    // The exchange is bounded: once the counter-suggestion 0x4000 is refused as well, AlignWith
    // gives up and returns false.
    EXPECT_FALSE(a->AlignWith(txn, *b));
    txn.End();
}

// ---------------------------------------------------------------- operations

struct Tree {
    // The path down to a chunk is root, part, then bar and staff. Both bars share one staff, and
    // the second bar holds a measure of its own so that chunks can change measure.
    mfakes::PathNode root{0};
    mfakes::PathNode part{1};
    Cell cell;
    mfakes::Bar bar2{51, 1};
    CMeasure* second = new CMeasure(8);
    Tree() {
        root.children[ly::kScoreLevelPart].push_back(&part);
        part.children[ly::kScoreLevelBar] = {&cell.bar, &bar2};
        part.children[ly::kScoreLevelStaff] = {&cell.staff};
        cell.bar.part = cell.staff.part = bar2.part = &part;
        second->AttachToSystem(&bar2, &cell.staff);
    }
    // The destructor body runs before the members are destroyed, so the bar and staff this measure
    // is attached to still exist when it goes.
    ~Tree() { delete second; }
};

TEST(MeasureChunkOps, MoveMergesAndUndoes) {
    Tree t;
    mfakes::Chunk* a = t.cell.Add(tags::kText, 1, 0x100);
    mfakes::Chunk* b = t.cell.Add(tags::kText, 2, 0x200);
    COpMeasureChunkMove first(a, 0x300);
    ASSERT_TRUE(first.Execute());
    EXPECT_EQ(t.cell.measure->GetChunks().front(), b);  // re-sorted
    auto second = std::make_unique<COpMeasureChunkMove>(a, 0x400);
    ASSERT_TRUE(second->Execute());
    // Merging keeps the older operation's starting point and takes the newer one's target: 0x100
    // to 0x300 and 0x300 to 0x400 become 0x100 to 0x400, undone in one step.
    EXPECT_TRUE(first.CanMerge(*second));
    EXPECT_TRUE(first.Merge(std::move(second)));
    EXPECT_EQ(first.GetOldPosition(), 0x100);
    EXPECT_EQ(first.GetNewPosition(), 0x400);

    auto inverse = first.CreateInverse();
    // The first operation was never given a score, so its inverse needs the root set here before
    // it can look the chunk up.
    static_cast<CScoreAtomOperation&>(*inverse).SetScore(&t.root);
    ASSERT_TRUE(inverse->Execute());  // looked up by id path
    EXPECT_EQ(a->GetPosition(), 0x100);
    EXPECT_EQ(t.cell.measure->GetChunks().front(), a);
}

TEST(MeasureChunkOps, ChangeMeasureAndBack) {
    Tree t;
    mfakes::Chunk* a = t.cell.Add(tags::kText, 1, 0x100);
    CEditTransaction txn(nullptr, nullptr, nullptr);
    txn.Begin(0);
    a->MoveToMeasure(txn, t.second, 0x700);
    txn.End();
    EXPECT_EQ(a->GetMeasure(), t.second);
    EXPECT_EQ(a->GetPosition(), 0x700);
    EXPECT_TRUE(t.cell.measure->GetChunks().empty());

    COpMeasureChunkChangeMeasure op(a, t.cell.measure);
    op.SetScore(&t.root);
    // Made before op runs, while the chunk is still in the second measure; that is the measure the
    // inverse has to return it to.
    auto inverse = op.CreateInverse();
    ASSERT_TRUE(op.Execute());
    EXPECT_EQ(a->GetMeasure(), t.cell.measure);
    ASSERT_TRUE(inverse->Execute());
    EXPECT_EQ(a->GetMeasure(), t.second);
    ASSERT_EQ(t.second->GetChunks().size(), 1u);
}

TEST(MeasureChunkOps, DeleteDetachesAtOnceWithoutUndoList) {
    Tree t;
    // Counted before the chunk exists. With no undo list to keep anything, the chunk must be
    // destroyed by the end of the transaction, and the pointer is dead from then on.
    const int before = mfakes::Chunk::alive;
    mfakes::Chunk* a = t.cell.Add(tags::kText, 1, 0x100);
    CEditTransaction txn(nullptr, nullptr, nullptr);
    txn.Begin(0);
    EXPECT_TRUE(a->Delete(txn));
    txn.End();
    EXPECT_TRUE(t.cell.measure->GetChunks().empty());
    EXPECT_EQ(mfakes::Chunk::alive, before);
}

TEST(MeasureChunkOps, DeleteAndRecreate) {
    Tree t;
    mfakes::Chunk* a = t.cell.Add(tags::kText, 5, 0x180);
    auto del = std::make_unique<COpMeasureChunkDel>(a);
    del->SetScore(&t.root);
    // The inverse is made while the chunk is still there to be described; after Execute it can no
    // longer be found by its id.
    auto ins = del->CreateInverse();
    ASSERT_TRUE(del->Execute());
    EXPECT_EQ(t.cell.measure->FindChunkById(5), nullptr);
    // Recreating builds a new object from tag and id through this service, so it must be
    // registered before the insertion runs. The old pointer is not used again; the chunk is looked
    // up by id 5.
    ly::ScopedService<ly::ScoreObjectCreatorService> creator(
        [](TypeTag tag, std::uint32_t id) -> CScoreObject* { return new mfakes::Chunk(tag, id); });
    ASSERT_TRUE(ins->Execute());
    auto* back = dynamic_cast<CMeasureChunk*>(t.cell.measure->FindChunkById(5));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPosition(), 0x180);
    EXPECT_EQ(back->GetMeasure(), t.cell.measure);
}

TEST(MeasureChunkOps, CustomTextAndMeasureParameterUndo) {
    Tree t;
    mfakes::Chunk* a = t.cell.Add(tags::kText, 1, 0x100);
    a->text = "f";
    COpMeasureChunkSetUncommonName name(a, "sempre f");
    name.SetScore(&t.root);
    ASSERT_TRUE(name.Execute());
    EXPECT_EQ(a->GetText(), "sempre f");
    ASSERT_TRUE(name.CreateInverse()->Execute());
    EXPECT_EQ(a->GetText(), "f");

    COpMeasureParam param(t.cell.measure, 2, 456);
    param.SetScore(&t.root);
    ASSERT_TRUE(param.Execute());
    EXPECT_EQ(t.cell.measure->GetParamValue(2), 456);
    ASSERT_TRUE(param.CreateInverse()->Execute());
    // 609 is the value the fake measure started with, so the undo restores the earlier parameter
    // and does not clear it to 0.
    EXPECT_EQ(t.cell.measure->GetParamValue(2), 609);
    EXPECT_EQ(a->GetPosAndStaffIndex(), (std::pair<std::int32_t, int>{0x100, 0}));
}

TEST(MeasureOps, ShownAndRepeatLastUndo) {
    Tree t;
    CMeasure* m = t.cell.measure;
    // The operation takes the hidden state, the opposite of what IsShown returns: true here makes
    // IsShown false.
    COpHideMeasure hide(m, true);
    hide.SetScore(&t.root);
    ASSERT_TRUE(hide.Execute());
    EXPECT_FALSE(m->IsShown());
    ASSERT_TRUE(hide.CreateInverse()->Execute());
    EXPECT_TRUE(m->IsShown());
    COpMeasureMakeRepeatLast repeat(m, true);
    repeat.SetScore(&t.root);
    ASSERT_TRUE(repeat.Execute());
    EXPECT_TRUE(m->IsRepeatLast());
    ASSERT_TRUE(repeat.CreateInverse()->Execute());
    EXPECT_FALSE(m->IsRepeatLast());
}

TEST(MeasureChunkOps, DeleteIsOneUndoStepWithOrWithoutAnOpenLevel) {
    for (bool levelOpen : {true, false}) {
        SCOPED_TRACE(levelOpen ? "inside the caller's level" : "no level open");
        Tree t;
        mfakes::Chunk* a = t.cell.Add(tags::kText, 5, 0x180);
        a->SetFlagged(1);
        CUndoList undo;
        CEditTransaction txn(nullptr, &undo, nullptr);
        txn.SetTargetScore(&t.root);
        // With a level open, Delete adds to the caller's group, which keeps name id 0. Without
        // one, it opens and closes a group of its own under 44040.
        if (levelOpen) txn.Begin(0);
        EXPECT_TRUE(a->Delete(txn));  // shown first, then deleted
        if (levelOpen) txn.End();
        EXPECT_FALSE(txn.IsOpen());
        EXPECT_EQ(t.cell.measure->FindChunkById(5), nullptr);
        ASSERT_EQ(undo.GetGroupCount(), 1u);
        // A hidden chunk takes two operations, one to show it and one to delete it. Undo reverses
        // them in the opposite order: the chunk is recreated visible, then hidden again.
        EXPECT_EQ(undo.GetGroup(0)->GetCount(), 2u);
        EXPECT_EQ(undo.GetGroup(0)->GetNameId(), levelOpen ? 0 : 44040);  // "Delete symbol" alone

        ly::ScopedService<ly::ScoreObjectCreatorService> creator(
            [](TypeTag tag, std::uint32_t id) -> CScoreObject* { return new mfakes::Chunk(tag, id); });
        ASSERT_TRUE(undo.Undo());
        auto* back = dynamic_cast<CMeasureChunk*>(t.cell.measure->FindChunkById(5));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetPosition(), 0x180);
        EXPECT_TRUE(back->IsFlagged());  // the hidden state before the deletion comes back
        EXPECT_FALSE(undo.CanUndo());
    }
}

TEST(MeasureChunkOps, HideInItsOwnGroup) {
    Tree t;
    mfakes::Chunk* a = t.cell.Add(tags::kText, 1, 0x100);
    CUndoList undo;
    CEditTransaction txn(nullptr, &undo, nullptr);
    txn.SetTargetScore(&t.root);
    // Alone: a step of its own, named "Change chunk visibility".
    a->SetHidden(txn, true);
    EXPECT_TRUE(a->IsFlagged());
    EXPECT_FALSE(a->IsHidden());  // the drag state is not the user's
    EXPECT_FALSE(txn.IsOpen());
    ASSERT_EQ(undo.GetGroupCount(), 1u);
    EXPECT_EQ(undo.GetGroup(0)->GetNameId(), 44115);
    EXPECT_EQ(undo.GetGroup(0)->GetCount(), 1u);
    ASSERT_TRUE(undo.Undo());
    EXPECT_FALSE(a->IsFlagged());
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(a->IsFlagged());
    // Inside an open level: part of the caller's step.
    txn.Begin(7);
    a->SetHidden(txn, false);
    EXPECT_TRUE(txn.IsOpen());
    // The caller's group reaches the undo list only at End, so the count remains 1 until then.
    EXPECT_EQ(undo.GetGroupCount(), 1u);
    txn.End();
    ASSERT_EQ(undo.GetGroupCount(), 2u);
    EXPECT_EQ(undo.GetGroup(1)->GetNameId(), 7);
    EXPECT_FALSE(a->IsFlagged());
}

}  // namespace

namespace {

struct LongData : ly::ILongChunkData {
    int GetVoice() const override { return -1; }
    // Different divisors for the two ends make a mix-up of start and end show in the offsets.
    std::int32_t GetStartAdjustment(std::int32_t x) const override { return x / 2; }
    std::int32_t GetEndAdjustment(std::int32_t x) const override { return x / 4; }
    CMeasureChunk* GetStartAnchor() const override { return start; }
    CMeasureChunk* GetEndAnchor() const override { return end; }
    void ChangeBasePitch(CEditTransaction&, std::int32_t pitch) override { basePitch = pitch; }
    void SetStaffLink(CStaff*) override {}
    void SaveRecord(RecordWriter&, bool) override {}
    CMeasureChunk* start = nullptr;
    CMeasureChunk* end = nullptr;
    std::int32_t basePitch = 0;
};

struct Piece : CLongChunk {
    Piece() : CLongChunk(MakeTypeTag("slu~"), 1) {}
    int GetToolId() const override { return 0; }
    void BuildHitRects(HitRectPool&, std::int32_t, std::int32_t, std::vector<std::int32_t>&) override {}
    ly::ILongChunkData* GetData() const override { return data; }
    bool IsFirstPiece() const override { return first; }
    bool IsLastPiece() const override { return last; }
    std::int32_t GetOwnStartOffset() const override { return 10; }
    std::int32_t GetOwnEndOffset() const override { return 20; }
    LongData* data = nullptr;
    bool first = false, last = false;
};

TEST(LongChunk, OffsetsAndAnchorDrags) {
    LongData data;
    Piece piece;
    piece.data = &data;
    EXPECT_EQ(piece.GetPosition(), 0x7FFF);
    EXPECT_FALSE(piece.IsFlagged());
    EXPECT_TRUE(piece.IsLongPiece());
    // A piece that is neither first nor last has both ends adjusted: 10 + 8 / 2 = 14 at the start
    // and 20 - 8 / 4 = 18 at the end. The first piece keeps its own start offset and the last its
    // own end offset.
    EXPECT_EQ(piece.GetStartOffset(8), 14);
    EXPECT_EQ(piece.GetEndOffset(8), 18);
    piece.last = true;
    piece.first = true;
    EXPECT_EQ(piece.GetStartOffset(8), 10);
    EXPECT_EQ(piece.GetEndOffset(8), 20);

    Cell cell;
    mfakes::Chunk* start = cell.Add(tags::kText, 2, 0x1000);
    mfakes::Chunk* end = cell.Add(tags::kText, 3, 0x2000);
    data.start = start;
    data.end = end;
    CEditTransaction txn(nullptr, nullptr, nullptr);
    txn.Begin(0);
    // End anchor dragged to 100 + 250 - 0 = content x 250.
    piece.DragTo(ChunkDrag{ChunkDrag::kHorizontal, 2 | 4, 0}, 250, 77, txn);
    EXPECT_EQ(end->GetPosition(), 0x3FC9);
    EXPECT_EQ(start->GetPosition(), 0x1000);
    EXPECT_EQ(data.basePitch, 77);
    // The third field is subtracted from x: 300 - 50 = 250, the same 0x3FC9 as above.
    piece.DragTo(ChunkDrag{ChunkDrag::kHorizontal, 1, 50}, 300, 0, txn);  // x 250 for the start
    EXPECT_EQ(start->GetPosition(), 0x3FC9);
    data.start = nullptr;  // a missing anchor is skipped
    // Unchanged positions alone would not show that the drag recorded nothing, so the operation
    // count is compared too. Had the anchor been there, x 100 would have moved it to 0.
    const std::size_t recorded = txn.GetOpenGroup()->GetCount();
    piece.DragTo(ChunkDrag{ChunkDrag::kHorizontal, 1, 0}, 100, 0, txn);
    EXPECT_EQ(start->GetPosition(), 0x3FC9);
    EXPECT_EQ(end->GetPosition(), 0x3FC9);
    EXPECT_EQ(txn.GetOpenGroup()->GetCount(), recorded);
    txn.End();
}

}  // namespace
