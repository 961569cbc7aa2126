// Breath, pedal and rehearsal marks and expressions: records, placement, hit areas, drags across
// bars, controller events, tools, deletion with undo and pasting.
#include <gtest/gtest.h>

#include "drawing/editor_seams.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_pools.h"
#include "marks_fixture.h"
#include "score/paste_map.h"
#include "symbols/mark_ops.h"
#include "symbols/marks.h"

namespace {

using namespace markstest;

// A placement holds a staff part in its top byte and a staff step in the two bytes below, offset
// by 0x8000 and shifted left by 8. When the top byte is zero, loading puts 0x08 there, so
// 0x007FF900 (step -7) becomes 0x087FF900. A top byte that already has a bit set, such as 0x01,
// 0x02 or 0x20, must come through unchanged.
TEST(PlacedMarks, ALoadedPlacementWithoutStaffBitsIsOnTheOwnStaff) {
    const struct {
        std::uint32_t stored, loaded;
    } table[] = {
        {0x00800C00, 0x08800C00}, {0x007FF900, 0x087FF900}, {0x20800C00, 0x20800C00},
        {0x01800C00, 0x01800C00}, {0x08800C00, 0x08800C00}, {0x02801000, 0x02801000},
    };
    for (const auto& row : table) {
        // The body is laid out by hand as measure id 5, position 0x100, the placement and a 16-bit
        // kind. Load also expects the reader to end with no bytes left, so this field order and
        // these widths are part of the check.
        auto mark = Load<CBreathChunk>(tags::kBreath, Head(5, 0x100).u32(row.stored).u16(0).b);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->GetPlacement(), row.loaded) << std::hex << row.stored;
    }
}

// Fixes the byte layout of each record by comparing it with a hand-built body, then loads three of
// them back. All four share measure id, position, placement and a 16-bit kind. A rehearsal mark
// adds one flag byte and an expression adds its text, so a change to field order or width shows up
// here.
TEST(PlacedMarks, RecordsOfTheFourMarks) {
    Fixture f;
    const std::uint32_t m = f.M(0)->GetObjectId();
    auto* breath = f.Add(new CBreathChunk(f.NextId()), 0, 0x1000);
    auto* pedal = f.Add(new CPedalChunk(f.NextId(), 1), 0, 0x2000);
    auto* mark = f.Add(new CRehearsalChunk(f.NextId(), 3), 0, 0x3000);
    mark->SetFlagged(1);
    auto* expression = f.Add(new CExpressionChunk(f.NextId()), 0, 0x4000);
    expression->SetText("dolce");
    // The text length is kept apart from the text and has no field in the body compared below.
    // That is why the reloaded expression has to work out its width again.
    expression->UpdateTextLength();

    // No placement was set, so the defaults are written: 0x8800C00 is step 12 for the breath,
    // rehearsal mark and expression, while the pedal's 0x87FF900 is step -7.
    EXPECT_EQ(BodyOf(*breath), Head(m, 0x1000).u32(0x8800C00).u16(0).b);
    EXPECT_EQ(BodyOf(*pedal), Head(m, 0x2000).u32(0x87FF900).u16(1).b);
    EXPECT_EQ(BodyOf(*mark), Head(m, 0x3000).u32(0x8800C00).u16(3).u8(1).b);
    EXPECT_EQ(BodyOf(*expression), Head(m, 0x4000).u32(0x8800C00).u16(0).str("dolce").b);

    auto pedal2 = Load<CPedalChunk>(tags::kPedal, BodyOf(*pedal));
    ASSERT_TRUE(pedal2);
    EXPECT_EQ(pedal2->GetKind(), 1);
    EXPECT_EQ(pedal2->GetWidth(), 3);
    // The loaded chunk isn't attached to a measure. It only remembers the id from the record,
    // which is what this call returns.
    EXPECT_EQ(pedal2->GetOwnerRefId(), m);
    EXPECT_EQ(pedal2->GetPosition(), 0x2000);
    auto mark2 = Load<CRehearsalChunk>(tags::kRehearsal, BodyOf(*mark));
    ASSERT_TRUE(mark2);
    EXPECT_EQ(mark2->GetKind(), 3);
    EXPECT_TRUE(mark2->IsFlagged());
    auto expression2 = Load<CExpressionChunk>(tags::kExpression, BodyOf(*expression));
    ASSERT_TRUE(expression2);
    EXPECT_EQ(expression2->GetText(), "dolce");
    EXPECT_EQ(expression2->GetWidth(), 5);  // from the text after loading
}

// Kind 7 in the input must be read without error but not written back, since these two types save
// 0 in that field. The measure id changes from 5 to 0 as well, because the loaded chunk has no
// measure when it is saved.
TEST(PlacedMarks, ABreathOrExpressionWritesKindZero) {
    auto breath = Load<CBreathChunk>(tags::kBreath, Head(5, 0).u32(0x8800C00).u16(7).b);
    ASSERT_TRUE(breath);
    EXPECT_EQ(BodyOf(*breath), Head(0, 0).u32(0x8800C00).u16(0).b);
    auto expression = Load<CExpressionChunk>(tags::kExpression, Head(5, 0).u32(0x8800C00).u16(7).str("f").b);
    ASSERT_TRUE(expression);
    EXPECT_EQ(BodyOf(*expression), Head(0, 0).u32(0x8800C00).u16(0).str("f").b);
}

TEST(PlacedMarks, WidthsAndHitAreas) {
    Fixture f;
    auto* breath = f.Add(new CBreathChunk(f.NextId()), 0, 0x4000);
    auto* mark = f.Add(new CRehearsalChunk(f.NextId(), 0), 0, 0x4000);
    auto* down = f.Add(new CPedalChunk(f.NextId(), 1), 0, 0x4000);
    // This pedal is never attached to a measure, so the test has to delete it itself.
    auto* odd = new CPedalChunk(f.NextId(), 5);
    EXPECT_EQ(breath->GetWidth(), 1);
    EXPECT_EQ(mark->GetWidth(), 3);
    EXPECT_EQ(down->GetWidth(), 3);
    EXPECT_EQ(odd->GetWidth(), 2);  // a kind outside 0 and 1 keeps the first width
    delete odd;

    HitRectPool& pool = f.pool;
    std::vector<std::int32_t> list;
    const std::int32_t unit = 600, xOffset = 500;
    // Position 0x4000 is half of the 32768 units that span a bar's content, so it lies 9000 into
    // the 18000. With the content inset of 1000 and the offset of 500, x is 10500.
    const std::int32_t x = 1000 + 9000 + xOffset;  // the middle of the bar
    // Each call appends the index of its rectangle to the list, so list[0], list[1] and list[2]
    // follow the order of these three calls.
    breath->BuildHitRects(pool, xOffset, unit, list);
    mark->BuildHitRects(pool, xOffset, unit, list);
    down->BuildHitRects(pool, xOffset, unit, list);
    ASSERT_EQ(list.size(), 3u);
    const HitRect& b = pool[list[0]];
    // The rectangle starts half a unit left of the mark and ends its width in units to the right:
    // 10200 to 11100 for the breath, whose width is 1. Vertical edges are in placement units,
    // where 256 is one step and bottom is the larger number.
    EXPECT_EQ(b.left, x - 300);
    EXPECT_EQ(b.right, x + 600);  // one unit wide to the right
    EXPECT_EQ(b.bottom, 0x8800C00 + 256);
    EXPECT_EQ(b.top, 0x8800C00 - 256);
    EXPECT_EQ(b.value, x);
    EXPECT_EQ(pool[list[1]].bottom, 0x8800C00 + 3 * 256);  // three steps above
    EXPECT_EQ(pool[list[2]].right, x + 3 * 600);
    EXPECT_EQ(pool[list[2]].top, 0x87FF900 - 256);
}

// A pedal down sends two events for each of four voices, 0 and then 127, so a pedal still held is
// released before it is pressed again. A pedal up sends a single 0 per voice. Controller 64 is the
// MIDI sustain pedal.
TEST(PlacedMarks, PedalControllerEvents) {
    CPedalChunk down(1, 1), up(2, 0);
    ASSERT_EQ(down.GetEventCount(), 8);
    const int voices[8] = {0, 0, 1, 1, 2, 2, 3, 3};
    const int values[8] = {0, 127, 0, 127, 0, 127, 0, 127};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(down.GetEventVoice(i), voices[i]) << i;
        EXPECT_EQ(down.GetEventValue(i), values[i]) << i;
    }
    EXPECT_EQ(down.GetController(), 64);
    ASSERT_EQ(up.GetEventCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(up.GetEventVoice(i), i);
        EXPECT_EQ(up.GetEventValue(i), 0);
    }
}

// A row of the three measures and a mark's drag handle on it.
struct DragRow {
    // Measures must be passed in bar order, because a drag steps to the neighbouring measure in
    // the row.
    explicit DragRow(Fixture& f, std::vector<CMeasure*> measures) : row(nullptr, nullptr, pools) {
        for (CMeasure* m : measures) row.AddMeasure(m);
    }
    // Drags MARK's handle to X (line coordinates) and placement Y.
    void Drag(CEditTransaction& txn, CMeasureSimplePosChunk& mark, std::int32_t x, std::int32_t y) {
        // AddToLayout puts the index of the new record in the list, and the last entry is taken as
        // the drag handle. Kind 3 with side 7 identifies the handle that moves a placed mark.
        HitRect rect;
        rect.value = 0;
        std::vector<std::int32_t> list;
        mark.AddToLayout(pools.layoutRecords, list, rect);
        LayoutRecord& handle = pools.layoutRecords[list.back()];
        EXPECT_EQ(handle.kind, 3);
        EXPECT_EQ(handle.side, 7);
        // With a row set, x is read in line coordinates and the drag can find the measures on
        // either side. The case without a row is tested separately through DragTo.
        handle.row = &row;
        txn.Begin(0);
        handle.Drag(x, y, txn);
        txn.End();
        pools.layoutRecords.Free(list.back());
    }
    // Must stay declared before row, which is constructed with it and has to be destroyed first.
    ScorePools pools;
    LineStaff row;
};

TEST(PlacedMarks, DragsAcrossTheBarsOfARow) {
    Fixture f;
    DragRow drag(f, {f.M(0), f.M(1), f.M(2)});
    auto* mark = f.Add(new CBreathChunk(f.NextId()), 1, 0);
    // 1.5 content widths right of the content start of the middle measure (which lies at 20000
    // in the line): the next measure, at half its width.
    drag.Drag(f.txn, *mark, 20000 + 1000 + 27000, 0x8801000);
    EXPECT_EQ(mark->GetMeasure(), f.M(2));
    // The drag is 27000 right of the content start, which is 27000 / 18000 * 32768 = 49152. Taking
    // off one bar of 32768 leaves 16384 in the next measure.
    EXPECT_EQ(mark->GetPosition(), 16384);
    EXPECT_EQ(mark->GetPlacement(), 0x8801000u);
    // Past the right edge of the row's last measure: it stays there, beyond the bar.
    drag.Drag(f.txn, *mark, 40000 + 1000 + 27000, 0x8801000);
    EXPECT_EQ(mark->GetMeasure(), f.M(2));
    // The same distance gives 49152 again, but no measure follows in the row, so the position is
    // kept whole. Positions above 32768 are therefore valid.
    EXPECT_EQ(mark->GetPosition(), 49152);
    // Left of a measure that is not the row's first: into the previous measure.
    drag.Drag(f.txn, *mark, 40000 + 1000 - 4500, 0x8801000);
    EXPECT_EQ(mark->GetMeasure(), f.M(1));
    // -4500 / 18000 * 32768 is -8192, and the previous measure adds its 32768, giving 24576.
    EXPECT_EQ(mark->GetPosition(), 32768 - 8192);
    // Left of the row's first measure: it hangs before the row.
    auto* first = f.Add(new CBreathChunk(f.NextId()), 0, 0);
    drag.Drag(f.txn, *first, 1000 - 4500, 0x8800C00);
    EXPECT_EQ(first->GetMeasure(), f.M(0));
    EXPECT_EQ(first->GetPosition(), -8192);
}

// Without a row, x counts from the left edge of the mark's own measure and the drag looks for
// neighbours in the staff. In the first measure a drag to the left stops at position 0, whereas
// with a row it goes negative.
TEST(PlacedMarks, DragsAcrossTheBarsWithoutARow) {
    Fixture f;
    auto* mark = f.Add(new CBreathChunk(f.NextId()), 0, 0x2000);
    ChunkDrag drag{3, 7, 0};
    f.Step([&](CEditTransaction& t) { mark->DragTo(drag, 1000 - 4500, 0x8800C00, t); });
    EXPECT_EQ(mark->GetPosition(), 0);  // no measure before the staff's first
    // Created after the first drag, so the state that undo has to restore is position 0 and not
    // the original 0x2000.
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) { mark->DragTo(drag, 1000 + 45000, 0x8800C00, t); });
    EXPECT_EQ(mark->GetMeasure(), f.M(1));
    // 45000 / 18000 * 32768 is 81920, or two and a half bars, yet the mark moves on by only one
    // measure. Whole bars are dropped from the position, leaving 16384. Subtracting 1 before the
    // remainder and adding it afterwards makes an exact multiple come out as 32768, the end of the
    // bar, instead of 0.
    EXPECT_EQ(mark->GetPosition(), ((81920 - 1) % 32768) + 1);
    ASSERT_TRUE(bytes.Edited());
    // Another handle's drag moves nothing.
    f.Step([&](CEditTransaction& t) { mark->DragTo(ChunkDrag{3, 4, 0}, 1000, 0x8700000, t); });
    EXPECT_EQ(mark->GetMeasure(), f.M(1));
    EXPECT_EQ(mark->GetPlacement(), 0x8800C00u);
    // The drag is one undo step: undo puts the mark back.
    ASSERT_TRUE(f.undo.Undo());
    // A single undo gets back here although another step ran after the move, so a step that
    // changes nothing must not leave an entry in the undo list.
    EXPECT_EQ(mark->GetMeasure(), f.M(0));
    EXPECT_EQ(mark->GetPosition(), 0);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// Repeated placement changes to one mark inside an open transaction collapse into one operation.
// It has to keep the value from before the first change, so undo returns to 0x8800C00 and not to
// 0x8800E00.
TEST(PlacedMarks, PlacementChangesOfOneMarkMerge) {
    Fixture f;
    auto* mark = f.Add(new CBreathChunk(f.NextId()), 0, 0);
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) {
        mark->SetPitch(t, 0x8800D00);
        mark->SetPitch(t, 0x8800E00);
        mark->SetPitch(t, 0x8800F00);
        EXPECT_EQ(t.GetOpenGroup()->GetCount(), 1u);
    });
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(mark->GetPlacement(), 0x8800C00u);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(PlacedMarks, FollowsItsMidiEventToATime) {
    Fixture f;
    auto* pedal = f.Add(new CPedalChunk(f.NextId(), 1), 0, 0);
    const std::int32_t time = f.M(0)->GetBarLength() / 2;
    f.Step([&](CEditTransaction& t) { pedal->MoveToMidiSystem(t, nullptr, time); });
    // The expected position comes from the measure's own conversion, so the test holds for any bar
    // length.
    EXPECT_EQ(pedal->GetPosition(), f.M(0)->TimeToPosition(time));
    EXPECT_EQ(pedal->GetMeasure(), f.M(0));
}

// Tool ids depend on type, and for pedals on kind: 1 gives 16532 and any other kind tried here
// gives 16533. The chunks live on the stack without a score, since neither call needs a measure.
TEST(PlacedMarks, ToolIdsAndTools) {
    CBreathChunk breath(1);
    CPedalChunk down(2, 1), up(3, 0), other(4, 7);
    CRehearsalChunk mark(5, 4);
    CExpressionChunk expression(6);
    EXPECT_EQ(breath.GetToolId(), 16551);
    EXPECT_EQ(down.GetToolId(), 16532);
    EXPECT_EQ(up.GetToolId(), 16533);
    EXPECT_EQ(other.GetToolId(), 16533);
    EXPECT_EQ(mark.GetToolId(), 16540);
    EXPECT_EQ(expression.GetToolId(), 16563);

    using namespace ly;
    const std::uint32_t hidden = kEditModeInsert | kEditModeHiddenUsable;
    // Each row is one decision. The force flag accepts even tool 999. In group deletion tool 0 or
    // the mark's own tool fits, a pedal down also accepts the pedal up tool, and a rehearsal mark
    // accepts 16545 but not 16546. Only the expression responds in insert mode with its own tool
    // and in properties mode. With the hidden bit added to insert mode, the breath accepts tool 0
    // but not its own.
    const struct {
        const CChunk* chunk;
        std::uint32_t flags, mode;
        int tool;
        bool accepts;
    } table[] = {
        {&breath, kToolForce, 0, 999, true},
        {&breath, 0, kEditModeDeleteGroup, 16551, true},
        {&breath, 0, kEditModeDeleteGroup, 0, true},
        {&breath, 0, kEditModeDeleteGroup, 16532, false},
        {&breath, 0, kEditModeInsert, 16551, false},
        {&breath, 0, kEditModeSelect, 5, true},
        {&breath, 0, kEditModeProperties, 0, false},
        {&breath, 0, hidden, 0, true},
        {&breath, 0, hidden, 16551, false},
        {&down, 0, kEditModeDeleteGroup, 16533, true},
        {&mark, 0, kEditModeDeleteGroup, 16545, true},
        {&mark, 0, kEditModeDeleteGroup, 16546, false},
        {&expression, 0, kEditModeInsert, 16563, true},
        {&expression, 0, kEditModeProperties, 0, true},
        {&expression, 0, kEditModeInsert, 16551, false},
    };
    for (const auto& row : table)
        EXPECT_EQ(row.chunk->AcceptsTool(row.flags, row.mode, row.tool), row.accepts)
            << row.chunk->GetToolId() << " mode " << std::hex << row.mode << " tool " << std::dec << row.tool;
}

TEST(PlacedMarks, DeletingAnExpressionAndUndoing) {
    Fixture f;
    auto* expression = f.Add(new CExpressionChunk(f.NextId()), 0, 0x3000);
    // The id is copied now because the mark is looked up by id after the deletion, and the old
    // pointer is not used again.
    const std::uint32_t id = expression->GetObjectId();
    expression->SetText("espressivo");
    expression->UpdateTextLength();
    expression->SetPlacement(0x87FFA00);
    expression->SetFlagged(1);
    const Bytes before = BodyOf(*expression);
    lytest::UndoBytes bytes(f.g.score);

    // Called without Begin and End around it, so Delete has to complete an undo step by itself.
    expression->Delete(f.txn);
    EXPECT_EQ(f.M(0)->FindChunkById(id), nullptr);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.CanUndo());
    ASSERT_TRUE(f.undo.Undo());
    auto* back = dynamic_cast<CExpressionChunk*>(f.M(0)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetText(), "espressivo");
    EXPECT_EQ(back->GetPlacement(), 0x87FFA00u);
    // Checked separately because the expression body fixed in the records test has no flag byte,
    // so comparing bodies would not reveal a lost flag.
    EXPECT_TRUE(back->IsFlagged());
    EXPECT_EQ(BodyOf(*back), before);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(f.M(0)->FindChunkById(id), nullptr);
    EXPECT_TRUE(bytes.Redone());
}

TEST(PlacedMarks, DeletingAPedalAndUndoing) {
    Fixture f;
    auto* pedal = f.Add(new CPedalChunk(f.NextId(), 1), 1, 0x5000);
    pedal->SetPlacement(0x87FF500);
    const std::uint32_t id = pedal->GetObjectId();
    const Bytes before = BodyOf(*pedal);
    lytest::UndoBytes bytes(f.g.score);
    pedal->Delete(f.txn);
    EXPECT_EQ(f.M(1)->FindChunkById(id), nullptr);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    auto* back = dynamic_cast<CPedalChunk*>(f.M(1)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    // Comparing bodies covers measure id, position, placement and kind at once. The pedal has a
    // placement other than its default, so a restore that fell back to defaults would fail.
    EXPECT_EQ(BodyOf(*back), before);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(PlacedMarks, PastingCopiesKindPlacementAndText) {
    Fixture f;
    auto* mark = f.Add(new CRehearsalChunk(f.NextId(), 6), 0, 0x1000);
    mark->SetPlacement(0x8801200);
    auto* expression = f.Add(new CExpressionChunk(f.NextId()), 0, 0x2000);
    expression->SetText("rit.");
    expression->SetPlacement(0x8801400);
    CPasteAssociationsMap map;
    CMeasureChunk *a = nullptr, *b = nullptr;
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) {
        // The last argument is added to the source position: 0x1000 + 0x800 gives 0x1800 in the
        // target measure. Both pastes share one map and one step, so a single undo removes both
        // copies.
        a = mark->PasteInto(*f.M(2), t, map, nullptr, 0x800);
        b = expression->PasteInto(*f.M(2), t, map, nullptr, 0x800);
    });
    ASSERT_TRUE(bytes.Edited());
    auto* markCopy = dynamic_cast<CRehearsalChunk*>(a);
    auto* textCopy = dynamic_cast<CExpressionChunk*>(b);
    ASSERT_TRUE(markCopy && textCopy);
    EXPECT_EQ(markCopy->GetMeasure(), f.M(2));
    EXPECT_EQ(markCopy->GetPosition(), 0x1800);
    EXPECT_EQ(markCopy->GetKind(), 6);
    EXPECT_EQ(markCopy->GetPlacement(), 0x8801200u);
    EXPECT_EQ(textCopy->GetText(), "rit.");
    // The width must match the four characters of "rit.", although the test never calls
    // UpdateTextLength on the source.
    EXPECT_EQ(textCopy->GetWidth(), 4);
    EXPECT_EQ(textCopy->GetPlacement(), 0x8801400u);
    // The map leads from the id of the source to its copy. These checks come before the undo,
    // which takes the copies out of the measure.
    EXPECT_EQ(map.FindPastedObject(mark->GetObjectId()), markCopy);
    EXPECT_EQ(map.FindPastedObject(expression->GetObjectId()), textCopy);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_TRUE(f.M(2)->GetChunks().empty());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(PlacedMarks, InsertingAnExpression) {
    Fixture f;
    CExpressionChunk* e = nullptr;
    f.Step([&](CEditTransaction& t) { e = InsertExpressionChunk(t, *f.M(1), 0x2400); });
    ASSERT_NE(e, nullptr);
    // The new chunk takes its id by advancing the document's counter, so right after the insert
    // the two are equal.
    EXPECT_EQ(e->GetObjectId(), f.g.doc.counter);
    EXPECT_EQ(e->GetPosition(), 0x2400);
    EXPECT_EQ(e->GetPlacement(), 0x8800C00u);
}

// The width of an expression is its length in characters, also after undo and redo.
TEST(PlacedMarks, AnExpressionsWidthFollowsItsTextThroughUndo) {
    Fixture f;
    CExpressionChunk* e = nullptr;
    f.Step([&](CEditTransaction& t) {
        e = InsertExpressionChunk(t, *f.M(0), 0x1000);
        ASSERT_NE(e, nullptr);
        e->SetUncommonName(t, "dolce");
    });
    // Repeated outside the lambda because a failed ASSERT only returns from the function it is in,
    // and the test body would go on with a null pointer.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetWidth(), 5);
    // A step of its own, so that undo goes back to "dolce" and leaves the chunk itself in place,
    // which keeps e usable.
    f.Step([&](CEditTransaction& t) { e->SetUncommonName(t, "espressivo"); });
    EXPECT_EQ(e->GetWidth(), 10);
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(e->GetText(), "dolce");
    EXPECT_EQ(e->GetWidth(), 5);
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(e->GetWidth(), 10);
}

TEST(PlacedMarks, AnInsertOfAnotherTagFails) {
    Fixture f;
    f.Step([&](CEditTransaction& t) {
        // This operation creates only certain chunk types. For a rest or a text tag, Add must
        // return false and leave the measure without a chunk.
        EXPECT_FALSE(t.Add(std::make_unique<COpSimpleMeasureChunkIns>(f.M(0), tags::kRest, 0, 900, 0)));
        EXPECT_FALSE(t.Add(std::make_unique<COpSimpleMeasureChunkIns>(f.M(0), tags::kText, 0, 901, 0)));
    });
    EXPECT_TRUE(f.M(0)->GetChunks().empty());
}

}  // namespace
