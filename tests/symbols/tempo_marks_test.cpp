// Metronome marks and tempo words: quarter tempos, the score's own tempo, kinds, records with
// their version gate, hit areas, tools, deletion with undo and pasting.
#include <gtest/gtest.h>

#include "drawing/editor_seams.h"
#include "drawing/score_fonts.h"
#include "marks_fixture.h"
#include "score/paste_map.h"
#include "score/score.h"
#include "symbols/mark_ops.h"
#include "symbols/tempo_marks.h"

namespace tempo_marks_test {

using namespace markstest;

// A metronome mark stores its tempo per beat unit, and the quarter tempo is derived from it. A
// dotted half lasts three quarters, so 40 beats read as 120 quarters. Setting the quarter tempo
// goes the other way and keeps the unit and the dots: 90 / 3 = 30.
TEST(MetronomeMark, QuarterTempoAndItsChange) {
    Fixture f;
    auto* mark = f.Add(new CTempoMarkChunk(f.NextId()), 0, 0);
    mark->SetTempo(3, 1, 40, true);  // dotted half = 40
    EXPECT_EQ(mark->GetQuarterBpm(), 120);
    // Created before the step, so that the later checks can compare the score's bytes after the
    // edit, the undo and the redo with a state from before the change.
    lytest::UndoBytes bytes(f.g.score);
    f.Step([&](CEditTransaction& t) { mark->SetQuarterBpm(t, 90); });
    ASSERT_TRUE(bytes.Edited());
    std::int32_t unit, dots, bpm;
    mark->GetTempo(unit, dots, bpm);
    EXPECT_EQ(unit, 3);
    EXPECT_EQ(dots, 1);
    EXPECT_EQ(bpm, 30);
    ASSERT_TRUE(f.undo.Undo());
    mark->GetTempo(unit, dots, bpm);
    EXPECT_EQ(bpm, 40);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// The beat as a fraction of a whole note. Units run from 4 (quarter) through 3 (half) and 2
// (whole) to 1 (double whole), and dots lengthen the beat: two dots on a quarter give 1/4 + 1/8 +
// 1/16 = 7/16. Unit 0 falls back to a plain quarter.
TEST(MetronomeMark, BeatFractions) {
    CTempoMarkChunk mark(1);
    const struct {
        int unit, dots, numerator, denominator;
    } table[] = {{4, 0, 1, 4}, {4, 1, 3, 8}, {4, 2, 7, 16}, {3, 0, 1, 2},
                 {2, 0, 1, 1}, {1, 0, 2, 1}, {0, 0, 1, 4}};
    for (const auto& row : table) {
        mark.SetTempo(row.unit, row.dots, 60, true);
        std::int32_t n = 0, d = 0;
        mark.GetBeatFraction(n, d);
        EXPECT_EQ(n, row.numerator) << row.unit << " " << row.dots;
        EXPECT_EQ(d, row.denominator) << row.unit << " " << row.dots;
    }
}

TEST(MetronomeMark, RecordAndVersionGate) {
    Fixture f;
    const std::uint32_t m = f.M(0)->GetObjectId();
    auto* mark = f.Add(new CTempoMarkChunk(f.NextId()), 0, 0x800);
    mark->SetTempo(4, 1, 96, false);
    mark->SetFlagged(1);
    // After the common head come the placement, the unit, the dots, the beats as 16 bits, the
    // flagged byte and last the shown byte. Flagged is 1 and shown is 0 here, so swapping the two
    // bytes would fail the test.
    const Bytes body = Head(m, 0x800).u32(0x8800C00).u8(4).u8(1).u16(96).u8(1).u8(0).b;
    EXPECT_EQ(BodyOf(*mark), body);
    auto back = Load<CTempoMarkChunk>(tags::kTempoMark, body);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->IsShown());
    EXPECT_TRUE(back->IsFlagged());
    // 96 dotted quarters are 96 x 1.5 = 144 quarters.
    EXPECT_EQ(back->GetQuarterBpm(), 144);
    // Version 520 has no shown flag: the mark is shown; saving writes the newest form.
    auto old =
        Load<CTempoMarkChunk>(tags::kTempoMark, Head(m, 0).u32(0x8800C00).u8(4).u8(0).u16(60).u8(0).b, 520);
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->IsShown());
    // The loaded mark belongs to no measure, so its head is written with measure id 0 instead of
    // m. The shown byte is appended as 1.
    EXPECT_EQ(BodyOf(*old), Head(0, 0).u32(0x8800C00).u8(4).u8(0).u16(60).u8(0).u8(1).b);
}

// Hiding takes away the area that can be clicked, not the musical effect: the hidden mark adds
// nothing to the list, yet still answers with its tempo.
TEST(MetronomeMark, AHiddenMarkHasNoHitAreaButSetsTheTempo) {
    Fixture f;
    auto* shown = f.Add(new CTempoMarkChunk(f.NextId()), 0, 0);
    auto* hidden = f.Add(new CTempoMarkChunk(f.NextId()), 0, 0x4000);
    hidden->SetTempo(4, 0, 100, false);
    std::vector<std::int32_t> list;
    shown->BuildHitRects(f.pool, 0, 600, list);
    hidden->BuildHitRects(f.pool, 0, 600, list);
    ASSERT_EQ(list.size(), 1u);
    const HitRect& r = f.pool[list[0]];
    // Position 0 lies at x = 1000 in this fixture. The area starts 300 before it and ends eight
    // times the passed 600 after it; vertically it spans 1536 units down from the default
    // placement.
    EXPECT_EQ(r.left, 1000 - 300);
    EXPECT_EQ(r.right, 1000 + 8 * 600);
    EXPECT_EQ(r.top, 0x8800C00);
    EXPECT_EQ(r.bottom, 0x8800C00 + 1536);
    EXPECT_EQ(hidden->GetQuarterBpm(), 100);
}

TEST(MetronomeMark, DeletingKeepsTheShownStateForUndo) {
    Fixture f;
    auto* mark = f.Add(new CTempoMarkChunk(f.NextId()), 1, 0x2000);
    const std::uint32_t id = mark->GetObjectId();
    // Hidden, with a unit, tempo and placement that differ from the defaults, so a chunk rebuilt
    // from defaults on undo would not match the saved bytes.
    mark->SetTempo(3, 0, 50, false);
    mark->SetPlacement(0x8801100);
    const Bytes before = BodyOf(*mark);
    lytest::UndoBytes bytes(f.g.score);
    mark->Delete(f.txn);
    EXPECT_EQ(f.M(1)->FindChunkById(id), nullptr);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    // The chunk is looked up again by its id after the undo; the pointer from before the deletion
    // is not used any more.
    auto* back = dynamic_cast<CTempoMarkChunk*>(f.M(1)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->IsShown());
    EXPECT_EQ(BodyOf(*back), before);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// The caller supplies the object id, taken from the same transaction that records the insertion. A
// mark inserted this way starts at 120 quarters.
TEST(MetronomeMark, InsertingOne) {
    Fixture f;
    CTempoMarkChunk* mark = nullptr;
    f.Step([&](CEditTransaction& t) { mark = InsertTempoMarkChunk(t, *f.M(2), 0x1000, t.NextObjectId()); });
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->GetMeasure(), f.M(2));
    EXPECT_EQ(mark->GetQuarterBpm(), 120);
}

// Kinds are clamped to 1..9: -3 and 0 become 1, and 12 becomes 9. In these rows kinds 1 to 8 have
// a tempo of 30 x kind and the tool 16517 + kind, as in 5 -> 150 and 16522. Kind 9 breaks both
// patterns with tempo 0 and tool 16562. The width is not simply the letter count: "Allegro" has
// seven letters but gives 6.
TEST(TempoWord, KindsAndTheirTempos) {
    ProgramSettings program;
    const struct {
        int given, kind, tempo, width, tool;
        const char* word;
    } table[] = {
        {-3, 1, 30, 5, 16518, "Lento"},        {0, 1, 30, 5, 16518, "Lento"},
        {2, 2, 60, 5, 16519, "Largo"},         {5, 5, 150, 6, 16522, "Allegro"},
        {8, 8, 240, 10, 16525, "Prestissimo"}, {9, 9, 0, 6, 16562, "a tempo"},
        {12, 9, 0, 6, 16562, "a tempo"},
    };
    for (const auto& row : table) {
        CTempoSymbolChunk word(1, row.given);
        EXPECT_EQ(word.GetKind(), row.kind) << row.given;
        EXPECT_EQ(word.GetTempo(), row.tempo) << row.given;
        EXPECT_EQ(word.GetWidth(), row.width) << row.given;
        EXPECT_EQ(word.GetToolId(), row.tool) << row.given;
        EXPECT_STREQ(ly::TempoWord(word.GetKind()), row.word);
    }
    // A changed setting gives new words another tempo.
    program.owner.SetSettingInt(1067, 84);
    // 12 is clamped to kind 9, whose tempo was 0 in the table above, so 84 can come only from the
    // changed setting.
    EXPECT_EQ(CTempoSymbolChunk(1, 12).GetTempo(), 84);
}

// The default tempos come from the program settings. Without them even an ordinary kind such as 3
// gets 0 rather than 90.
TEST(TempoWord, WithoutProgramSettingsTheTempoIsZero) {
    CTempoSymbolChunk word(1, 3);
    EXPECT_EQ(word.GetTempo(), 0);
}

TEST(TempoWord, TempoZeroFollowsTheScore) {
    Fixture f;
    auto* word = f.Add(new CTempoSymbolChunk(f.NextId(), 9), 0, 0);
    ASSERT_EQ(word->GetTempo(), 0);
    // Done before the byte comparison starts, so the score's default tempo counts as part of the
    // starting state. The word has no tempo of its own and reports 60 x 1.5 = 90.
    f.g.score.StoreDefaultTempo(4, 1, 60);  // dotted quarter = 60
    EXPECT_EQ(word->GetQuarterBpm(), 90);
    lytest::UndoBytes bytes(f.g.score);
    // Setting a quarter tempo stores it in the word itself, which then stops following the score.
    // Undo must restore the stored 0, not the 90 that was reported, or the word would no longer
    // follow later changes of the score's tempo.
    f.Step([&](CEditTransaction& t) { word->SetQuarterBpm(t, 72); });
    EXPECT_EQ(word->GetTempo(), 72);
    EXPECT_EQ(word->GetQuarterBpm(), 72);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    EXPECT_EQ(word->GetTempo(), 0);
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(TempoWord, CustomTextAndRecord) {
    Fixture f;
    const std::uint32_t m = f.M(0)->GetObjectId();
    auto* word = f.Add(new CTempoSymbolChunk(f.NextId(), 4), 0, 0x100);
    word->SetText("Maestoso");
    EXPECT_TRUE(word->HasCustomText());
    // A custom text brings its own width, here one per letter: "Maestoso" gives 8.
    EXPECT_EQ(word->GetWidth(), 8);
    word->SetFlagged(1);
    // Kind and tempo are 16 bits each, followed by the text and the flagged byte. The kind stays 4
    // although a custom text replaces its word.
    const Bytes body = Head(m, 0x100).u32(0x8800C00).u16(4).u16(120).str("Maestoso").u8(1).b;
    EXPECT_EQ(BodyOf(*word), body);
    auto back = Load<CTempoSymbolChunk>(tags::kTempoSymbol, body);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetKind(), 4);
    EXPECT_EQ(back->GetTempo(), 120);
    EXPECT_EQ(back->GetText(), "Maestoso");
    EXPECT_EQ(back->GetWidth(), 8);
    EXPECT_TRUE(back->IsFlagged());
    // An empty text removes the custom one, so the width of the kind's own word applies again.
    word->SetText("");
    EXPECT_EQ(word->GetWidth(), 7);  // "Andante"
}

TEST(TempoWord, Tools) {
    using namespace ly;
    CTempoSymbolChunk word(1, 2);
    CTempoMarkChunk mark(2);
    EXPECT_EQ(mark.GetToolId(), 16528);
    // When deleting, a word accepts the tool of another tempo word: 16525 belongs to kind 8, while
    // this word is kind 2. It refuses the metronome mark's tool 16528.
    EXPECT_TRUE(word.AcceptsTool(0, kEditModeDeleteGroup, 16525));
    EXPECT_FALSE(word.AcceptsTool(0, kEditModeDeleteGroup, 16528));
    EXPECT_TRUE(mark.AcceptsTool(0, kEditModeDeleteGroup, 16528));
    // The mark also accepts 16562, the tool of kind 9, besides its own.
    EXPECT_TRUE(mark.AcceptsTool(0, kEditModeDeleteGroup, 16562));
    EXPECT_TRUE(word.AcceptsTool(0, kEditModeProperties, 0));
    // Plain insert mode is refused even with the word's own tool, 16519. Adding the hidden-usable
    // bit makes the word accept, here with tool 0.
    EXPECT_FALSE(word.AcceptsTool(0, kEditModeInsert, 16519));
    EXPECT_TRUE(word.AcceptsTool(0, kEditModeInsert | kEditModeHiddenUsable, 0));
}

TEST(TempoWord, DeletingAndUndoing) {
    Fixture f;
    auto* word = f.Add(new CTempoSymbolChunk(f.NextId(), 6), 2, 0x3000);
    const std::uint32_t id = word->GetObjectId();
    // The text, tempo, placement and flag all differ from what a new word of kind 6 has, so undo
    // has to restore the complete record.
    word->SetText("Vivace");
    word->SetTempo(170);
    word->SetPlacement(0x8801500);
    word->SetFlagged(1);
    const Bytes before = BodyOf(*word);
    lytest::UndoBytes bytes(f.g.score);
    word->Delete(f.txn);
    EXPECT_EQ(f.M(2)->FindChunkById(id), nullptr);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(f.undo.Undo());
    auto* back = dynamic_cast<CTempoSymbolChunk*>(f.M(2)->FindChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(BodyOf(*back), before);
    EXPECT_TRUE(back->IsFlagged());
    EXPECT_TRUE(bytes.Undone());
    ASSERT_TRUE(f.undo.Redo());
    EXPECT_EQ(f.M(2)->FindChunkById(id), nullptr);
    EXPECT_TRUE(bytes.Redone());
}

TEST(TempoWord, Pasting) {
    Fixture f;
    auto* word = f.Add(new CTempoSymbolChunk(f.NextId(), 2), 0, 0x3000);
    word->SetText("Grave");
    word->SetTempo(44);
    CPasteAssociationsMap map;
    CMeasureChunk* copy = nullptr;
    // The last argument shifts the position: 0x3000 - 0x1000 = 0x2000 in the target measure. No
    // paste options are needed for a tempo word.
    f.Step([&](CEditTransaction& t) { copy = word->PasteInto(*f.M(1), t, map, nullptr, -0x1000); });
    auto* pasted = dynamic_cast<CTempoSymbolChunk*>(copy);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->GetPosition(), 0x2000);
    EXPECT_EQ(pasted->GetText(), "Grave");
    // 44 is the tempo set on the source; a copy made from kind 2 alone would have 60.
    EXPECT_EQ(pasted->GetTempo(), 44);
    EXPECT_EQ(pasted->GetKind(), 2);
}

}  // namespace tempo_marks_test
