// Free texts: record, measuring, hit area, drawing while edited, styles, deletion with undo and
// pasting through a style map.
#include <gtest/gtest.h>

#include "drawing/draw_context.h"
#include "drawing/editor_seams.h"
#include "marks_fixture.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "score/textstyle.h"
#include "symbols/text_chunk.h"

namespace text_chunk_test {

using namespace markstest;

TEST(TextChunk, ANewTextSavesOneEmptyLineInStyleZero) {
    Fixture f;
    auto* text = f.Add(new CTextChunk(f.NextId()), 0, 0);
    // After the placement come the style index 0, the line count 1 and a string of length 0. A
    // text without content is thus saved as one empty line, not as zero lines.
    EXPECT_EQ(BodyOf(*text), Head(f.M(0)->GetObjectId(), 0).u32(0x8801000).u16(0).u16(1).u16(0).b);
    // -1 means that the text has not been measured yet.
    EXPECT_EQ(text->GetMeasuredWidth(), -1);
    EXPECT_EQ(text->GetMeasuredHeight(), -1);
    EXPECT_FALSE(text->IsEditing());
    EXPECT_EQ(text->GetToolId(), 16529);
}

TEST(TextChunk, RecordOfLinesAndStyle) {
    TextBlock block;
    block.lines = {"Andante", "con moto"};
    block.styleIndex = 3;
    const Bytes body = Head(9, 0x400).u32(0x20801000).u16(3).u16(2).str("Andante").str("con moto").b;
    auto text = Load<CTextChunk>(tags::kText, body);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetTextBlock(), block);
    EXPECT_EQ(text->GetPlacement(), 0x20801000u);
    // Loading attaches the text to no measure, so the measure id 9 of the input is saved as 0.
    // Placement, style and lines come back unchanged.
    EXPECT_EQ(BodyOf(*text), Head(0, 0x400).u32(0x20801000).u16(3).u16(2).str("Andante").str("con moto").b);
}

TEST(TextChunk, HitAreaHangsDownByTheMeasuredHeight) {
    Fixture f;
    auto* text = f.Add(new CTextChunk(f.NextId()), 0, 0x8000);
    text->SetMeasuredSize(500, 120);  // three lines of font height 40
    std::vector<std::int32_t> list;
    text->BuildHitRects(f.pool, 100, 600, list);
    ASSERT_EQ(list.size(), 1u);
    const HitRect& r = f.pool[list[0]];
    // 1000 is the start of the measure, 18000 the distance for position 0x8000, and 100 the offset
    // passed in.
    const std::int32_t x = 1000 + 18000 + 100;
    EXPECT_EQ(r.left, x);
    EXPECT_EQ(r.right, x + 500);
    EXPECT_EQ(r.bottom, 0x8801000);
    // The measured height is converted to placement units in integers: 120 x 512 / 600 = 102. The
    // placement is the bottom value and the height is subtracted from it to get the top.
    EXPECT_EQ(r.top, 0x8801000 - 120 * 512 / 600);
    EXPECT_EQ(r.value, x);
}

TEST(TextChunk, MeasuringGivesLinesTimesFontHeight) {
    Fixture f;
    tagETextStyle style;
    style.SetFaceName("Arial");
    style.font.lfHeight = -10;
    // The style has to be in the score's table before measuring, because the text refers to it by
    // index.
    const int index = f.g.score.GetTextStyles().Add(style);
    auto* text = f.Add(new CTextChunk(f.NextId()), 0, 0);
    TextBlock block;
    block.lines = {"one", "two", "three"};
    block.styleIndex = index;
    // A null transaction changes the text without recording an undo step.
    text->SetText(nullptr, block);
    ly::CRecordingDC dc;
    text->MeasureText(&dc);
    // The fraction is dropped for each line before multiplying: 3 x 952 = 2856, whereas truncating
    // the total of 2857.5 would give 2857.
    EXPECT_EQ(text->GetMeasuredHeight(), 3 * 952);  // 10 x 127 x 100 x 0.0075 = 952.5 per line
    EXPECT_GT(text->GetMeasuredWidth(), 0);
}

TEST(TextChunk, ATextEditedInPlaceIsNotDrawnButKeepsItsHitArea) {
    Fixture f;
    auto* text = f.Add(new CTextChunk(f.NextId()), 0, 0);
    text->SetMeasuredSize(100, 50);
    std::vector<std::int32_t> list;
    // The area is built before editing starts, because Draw takes it as an argument and the test
    // then checks that editing leaves it in place.
    text->BuildHitRects(f.pool, 0, 600, list);
    ASSERT_EQ(list.size(), 1u);
    ly::CRecordingDC dc;
    CScoreDrawContext context(&f.g.score.GetTextStyles());
    context.BeginDraw(&dc, false);
    text->SetEditing(true);
    // Drops the calls recorded so far, so that the empty list below speaks for Draw alone.
    dc.ClearCalls();
    text->Draw(context, f.pool[list[0]], 0, 0);
    EXPECT_TRUE(dc.Calls().empty());
    EXPECT_EQ(text->GetHitRects().size(), 1u);
    text->SetEditing(false);
    text->Draw(context, f.pool[list[0]], 0, 0);
    EXPECT_FALSE(dc.Calls().empty());
    context.DetachDC();
}

TEST(TextChunk, StylesChangeUndoably) {
    Fixture f;
    auto* text = f.Add(new CTextChunk(f.NextId()), 0, 0);
    TextBlock block;
    block.Init("Coda", 2);
    lytest::UndoBytes writing(f.g.score);
    // Passing the fixture's transaction directly makes this call one undo step of its own, as the
    // count of 1 shows.
    text->SetText(&f.txn, block);
    EXPECT_EQ(text->GetTextBlock(), block);
    ASSERT_TRUE(writing.Edited());
    ASSERT_EQ(f.undo.UndoCount(), 1u);
    text->SetStyle(&f.txn, 2);  // the same style: nothing
    EXPECT_EQ(f.undo.UndoCount(), 1u);
    // ResetStyle names the style to be removed and acts only if the text uses it. With 4 given and
    // 2 in use nothing happens; with 2 given the text goes back to style 0.
    text->ResetStyle(&f.txn, 4);  // another style: nothing
    EXPECT_EQ(f.undo.UndoCount(), 1u);
    // A second comparison that starts between the two edits. Undo runs backwards, so this one is
    // checked first and the one for writing second; redo takes them in the opposite order.
    lytest::UndoBytes resetting(f.g.score);
    text->ResetStyle(&f.txn, 2);
    EXPECT_EQ(text->GetTextBlock().styleIndex, 0);
    ASSERT_TRUE(resetting.Edited());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(text->GetTextBlock().styleIndex, 2);
    EXPECT_TRUE(resetting.Undone());
    ASSERT_TRUE(f.undo.Undo());
    // The first edit replaced an untouched text, so undoing it gives back a default block.
    EXPECT_EQ(text->GetTextBlock(), TextBlock());
    EXPECT_TRUE(writing.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(writing.Redone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(resetting.Redone());
}

TEST(TextChunk, DeletingAndUndoing) {
    Fixture f;
    auto* text = f.Add(new CTextChunk(f.NextId()), 1, 0x1234);
    const std::uint32_t id = text->GetObjectId();
    TextBlock block;
    block.lines = {"Da capo", "al fine"};
    block.styleIndex = 4;
    // The setup is written without a transaction, so the deletion is the step that the undo below
    // takes back.
    text->SetText(nullptr, block);
    text->SetPlacement(0x87FF000);
    const Bytes before = BodyOf(*text);
    lytest::UndoBytes bytes(f.g.score);
    text->Delete(f.txn);
    EXPECT_EQ(f.M(1)->FindChunkById(id), nullptr);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    // Undo puts a chunk with the old id back into the measure. Comparing its record covers both
    // lines, the style and the placement at once.
    auto* back = dynamic_cast<CTextChunk*>(f.M(1)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BodyOf(*back), before);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(f.M(1)->FindChunkById(id), nullptr);
    EXPECT_TRUE(bytes.Redone());
}

TEST(TextChunk, PastingThroughTheStyleMap) {
    Fixture f;
    auto* text = f.Add(new CTextChunk(f.NextId()), 0, 0x1000);
    TextBlock block;
    block.Init("Fine", 5);
    text->SetText(nullptr, block);
    text->SetPlacement(0x8801800);
    auto* other = f.Add(new CTextChunk(f.NextId()), 0, 0x2000);
    TextBlock unmapped;
    unmapped.Init("tacet", 6);
    other->SetText(nullptr, unmapped);

    PasteOptions options;
    // Only style 5 is mapped. The second text uses style 6, which has no entry, to show what
    // happens then.
    options.styleMap[5] = 2;
    CPasteAssociationsMap map;
    CMeasureChunk *a = nullptr, *b = nullptr;
    f.Step([&](CEditTransaction& t) {
        // The options are passed by pointer and also carry a result: pasting adds the styles it
        // used to usedStyles.
        a = text->PasteInto(*f.M(1), t, map, &options, 0);
        b = other->PasteInto(*f.M(1), t, map, &options, 0);
    });
    auto* mapped = dynamic_cast<CTextChunk*>(a);
    auto* empty = dynamic_cast<CTextChunk*>(b);
    ASSERT_TRUE(mapped && empty);
    EXPECT_EQ(mapped->GetTextBlock().lines, std::vector<std::string>{"Fine"});
    EXPECT_EQ(mapped->GetTextBlock().styleIndex, 2);
    EXPECT_EQ(mapped->GetPlacement(), 0x8801800u);
    EXPECT_EQ(empty->GetTextBlock(), TextBlock());  // no style for it: the new text stays empty
    // 2 is the mapped style of the first text, and 0 is the style of the one left empty.
    EXPECT_EQ(options.usedStyles, (std::set<std::int32_t>{0, 2}));
    // Both pastes are entered in the map, including the one whose content was not taken over.
    EXPECT_EQ(map.GetCount(), 2u);
}

TEST(TextChunk, Tools) {
    using namespace ly;
    CTextChunk text(1);
    // Unlike a tempo word, a text can be picked in insert mode with its own tool 16529, but not
    // with tool 0. Deleting works with tool 0 here, and properties mode is refused even with the
    // text's own tool.
    EXPECT_TRUE(text.AcceptsTool(0, kEditModeInsert, 16529));
    EXPECT_FALSE(text.AcceptsTool(0, kEditModeInsert, 0));
    EXPECT_TRUE(text.AcceptsTool(0, kEditModeDeleteGroup, 0));
    EXPECT_TRUE(text.AcceptsTool(0, kEditModeSelect, 3));
    EXPECT_FALSE(text.AcceptsTool(0, kEditModeProperties, 16529));
}

TEST(TextChunk, Inserting) {
    Fixture f;
    CTextChunk* text = nullptr;
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) { text = InsertTextChunk(t, *f.M(0), 0x700); });
    ASSERT_TRUE(bytes.Edited());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetPosition(), 0x700);
    // The new text has the number the document's counter now stands at, so its id is the latest
    // one handed out.
    EXPECT_EQ(text->GetObjectId(), f.g.doc.counter);
    ASSERT_TRUE(f.undo.Undo());
    // The measure had no chunks before, so undoing the insertion must leave it empty again.
    EXPECT_TRUE(f.M(0)->GetChunks().empty());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

}  // namespace text_chunk_test
