// Clefs, key and time signatures placed with the clef and signature tools.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "platform/gdi.h"
#include "score/objectfactory.h"
#include "symbols/clef.h"
#include "symbols/hit_parts.h"
#include "symbols/register.h"
#include "symbols/signatures.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_signatures_test {

using editortest::PaletteScope;

// The bare clef ids in the tables below belong to the run 16447 to 16455, nine ids in all; the
// percussion id lies outside it and takes a different path.
constexpr int kTrebleTool = 16447, kBassTool = 16448, kPercussionTool = 16553;
constexpr int kThreeFourTool = 16478, kTwoFourTool = 16477, kCustomTimeTool = 16497;
// The key ids run in order: 16482 is no key, 16483 to 16489 give one to seven sharps and 16490 to
// 16496 one to seven flats. So 16484 - 16482 = 2 sharps and 16492 - 16489 = 3 flats.
constexpr int kNoKeyTool = 16482, kTwoSharpsTool = 16484, kThreeFlatsTool = 16492;

// One treble staff of BARS 4/4 bars.
struct Staff : editortest::EditedStaff<editortest::RecordingHost, editortest::Editor> {
    // The default of six bars matters: tests below read bars up to index 5, and one needs the
    // layout to break into a second row.
    explicit Staff(int bars = 6) : EditedStaff(bars) {}
    CStaff* Staff0() const { return grid->GetStaff(0); }
    // A clef of KIND at POSITION of bar BAR, without an undo step.
    CClefChunk* AddClef(int bar, std::int32_t position, int kind) {
        auto* clef = new CClefChunk(++doc.counter);
        clef->SetKind(kind);
        clef->SetPosition(position);
        clef->AttachToMeasure(Measure(bar));
        // The clef is attached directly and not through the editor, so the staves are relinked by
        // hand. Nothing is laid out again here; a caller has to call Relayout() before it places
        // anything by x.
        grid->RelinkAllStaves();
        return clef;
    }
    // Gives the clefs the measure holds itself. A bar that merely goes on under an earlier clef
    // gives an empty list.
    std::vector<CClefChunk*> Clefs(int bar) const {
        return ChunksOfTag<CClefChunk>(Measure(bar)->GetChunks(), tags::kClef);
    }
    // The editor's SetClef, SetKeySignature and SetTimeSignature take an x on the page, while
    // BarLeft and BarMiddle count from the row's left edge; this adds the edge of row LINE.
    std::int32_t PageX(std::int32_t x, int line = 0) const { return Row(line)->GetLeftX() + x; }
    // The time signatures that govern the bars, in bar order, each once.
    std::vector<CTimeSignatureChunk*> TimeSignatures() const {
        // Each bar points at the signature that governs it, so neighbouring bars share one
        // pointer. Comparing with the last one found is enough to fold such a run: six bars with a
        // change at bar 2 give two entries. A bar without a signature is skipped.
        std::vector<CTimeSignatureChunk*> found;
        for (int b = 0; b < grid->GetSystemCount(); ++b)
            if (auto* time = dynamic_cast<CTimeSignatureChunk*>(Bar(b)->GetTimeSignatureChunk());
                time && (found.empty() || found.back() != time))
                found.push_back(time);
        return found;
    }
    // Gives the key that governs the bar, which may have begun in an earlier one, or null when
    // there is none. OwnsKeySignature() tells whether the key begins in that very measure.
    CKeySignatureChunk* Key(int bar) const {
        return dynamic_cast<CKeySignatureChunk*>(Measure(bar)->GetKeySignatureChunk());
    }
};

// ---------------------------------------------------------------- clefs

TEST(EditorSignatures, AClefAtTheStartOfAMeasureChangesItsClefAndInsideItAddsOne) {
    struct Case {
        int tool;
        bool atStart;
        int kind;  // of the clef placed
    };
    // The kind goes up with the tool id: 16447 gives 1, 16450 gives 4, 16455 gives 9.
    const Case cases[] = {
        {kTrebleTool, true, 1}, {kTrebleTool, false, 1}, {16450, false, 4},
        {16455, true, 9},       {16452, false, 6},
    };
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        Staff s;
        // Bar 1 has a bass clef at position 0 beforehand, so a click at its start finds a clef to
        // change and a click in the middle finds none there.
        CClefChunk* bass = s.AddClef(1, 0, CClefChunk::kBass);
        s.Relayout();
        ASSERT_TRUE(s.editor.SyncCursor());
        const std::int32_t x = c.atStart ? s.BarLeft(1) + 1 : s.BarMiddle(1);
        s.editor.SetClef(s.PageX(x), c.tool, false, nullptr);
        const std::vector<CClefChunk*> clefs = s.Clefs(1);
        if (c.atStart) {
            ASSERT_EQ(clefs.size(), 1u) << c.tool;
            // The same object must still be there: the clef is changed in place, not replaced by a
            // new one.
            EXPECT_EQ(clefs[0], bass);
            EXPECT_EQ(bass->GetKind(), c.kind);
        } else {
            ASSERT_EQ(clefs.size(), 2u) << c.tool;
            EXPECT_EQ(clefs[0], bass);
            EXPECT_EQ(bass->GetKind(), CClefChunk::kBass);
            EXPECT_EQ(clefs[1]->GetKind(), c.kind);
            // The position follows from the clicked x and the layout, so an open range centred on
            // 0x4000 is accepted and not one exact value.
            EXPECT_GT(clefs[1]->GetPosition(), 0x3000);
            EXPECT_LT(clefs[1]->GetPosition(), 0x5000);
        }
        EXPECT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.LastStepName(), 44070);
    }
}

TEST(EditorSignatures, AClefToolClickOnAClefChangesItAndInAnEmptyMeasureStartsOne) {
    PaletteScope palette(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
    PaletteScope::Check(kBassTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    // Bar 2 takes the first bar's clef; a click at its start gives it one of its own.
    s.Click(s.At(s.BarLeft(2) + 1));
    ASSERT_EQ(s.Clefs(2).size(), 1u);
    EXPECT_EQ(s.Clefs(2)[0]->GetPosition(), 0);
    EXPECT_EQ(s.Clefs(2)[0]->GetKind(), CClefChunk::kBass);
    // The palettes are in MODE_HIDDEN_SYMBOLS here, and a clef placed in that mode is expected to
    // carry the flag.
    EXPECT_TRUE(s.Clefs(2)[0]->IsFlagged());
    EXPECT_EQ(s.Clefs(0)[0]->GetKind(), CClefChunk::kTreble);
}

TEST(EditorSignatures, AClefDrawnAtTheStartOfARowStandsForTheMeasureThere) {
    // The second row opens with the first bar's clef; its drawing there is not that clef.
    PaletteScope palette(MODE_INSERT);
    Staff s;
    ASSERT_GE(s.Page(0)->GetLines().size(), 2u);
    ASSERT_TRUE(s.editor.SyncCursor());
    LineStaff* row = s.Row(1);
    HitRect* opening = nullptr;
    // The row lists its hits as indices into a pool, and an index may give no rectangle, hence the
    // null test. The clef wanted is told from others by the line-start bit in its hit part.
    for (std::int32_t index : row->GetMainHits())
        if (HitRect* r = row->GetHitPool()->Get(index);
            r && dynamic_cast<CClefChunk*>(r->chunk) && (ly::GetHitPart(*r) & CClefChunk::kPartLineStart))
            opening = r;
    ASSERT_NE(opening, nullptr);
    // The rectangle names bar 0's clef although it is drawn on the second row. An edit that
    // trusted the chunk alone would change the wrong measure.
    ASSERT_EQ(opening->chunk, s.Clefs(0)[0]);
    // SetClef is called without a click, so the row it works on has to be set first.
    s.editor.SetRow(row);
    CMeasure* first = row->GetMeasures()[0];
    s.editor.SetClef(row->GetLeftX() + 1, kBassTool, false, opening);
    EXPECT_EQ(s.Clefs(0)[0]->GetKind(), CClefChunk::kTreble);
    const auto clefs = ChunksOfTag<CClefChunk>(first->GetChunks(), tags::kClef);
    ASSERT_EQ(clefs.size(), 1u);
    EXPECT_EQ(clefs[0]->GetKind(), CClefChunk::kBass);
    EXPECT_EQ(clefs[0]->GetPosition(), 0);
}

TEST(EditorSignatures, OnlyTheNineClefToolsMakeAClefThroughTheClefAction) {
    // 16446 and 16456 are the ids just below and just above the clef run. The percussion tool does
    // nothing through SetClef either; the next test places that clef with a click.
    for (const int tool : {kPercussionTool, 16446, 16456}) {
        PaletteScope palette(MODE_INSERT);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        lytest::UndoBytes bytes(s.score);
        s.editor.SetClef(s.PageX(s.BarMiddle(1)), tool, false, nullptr);
        EXPECT_TRUE(s.Clefs(1).empty()) << tool;
        EXPECT_EQ(s.Steps(), 0u) << tool;
        // Nothing has been undone; the check holds when the score still has the bytes it had
        // before the call.
        EXPECT_TRUE(bytes.Undone()) << tool;
    }
}

TEST(EditorSignatures, ThePercussionClefTakesEveryClefAndKeyAndTheStaffRefusesNewOnes) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kPercussionTool);
    Staff s;
    // This clef stands inside bar 2, so the test also covers a clef that is not at the start of
    // its measure.
    s.AddClef(2, 0x4000, CClefChunk::kBass);
    s.Relayout();
    ASSERT_TRUE(s.editor.SyncCursor());
    s.editor.SetKeySignature(s.PageX(s.BarMiddle(0)), kTwoSharpsTool, false);
    s.editor.SetKeySignature(s.PageX(s.BarMiddle(2)), kThreeFlatsTool, false);
    ASSERT_NE(s.Key(2), nullptr);
    // The two keys above have made steps of their own, so later counts are taken relative to this
    // one.
    const std::size_t steps = s.Steps();

    s.Click(s.At(s.BarMiddle(1)));
    EXPECT_TRUE(s.Staff0()->HasPercussionClef());
    // The click was in bar 1, but the clef governs the whole staff and so stands at position 0 of
    // bar 0.
    ASSERT_EQ(s.Clefs(0).size(), 1u);
    EXPECT_EQ(s.Clefs(0)[0]->GetKind(), 10);
    EXPECT_EQ(s.Clefs(0)[0]->GetPosition(), 0);
    EXPECT_TRUE(s.Clefs(2).empty());
    for (int bar = 0; bar < s.grid->GetSystemCount(); ++bar) EXPECT_EQ(s.Key(bar), nullptr) << bar;
    // Changing the first clef, removing the other and removing both keys is one step, so a single
    // undo covers it all.
    EXPECT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStepName(), 44070);

    // Key tools and new clefs do nothing on it.
    lytest::UndoBytes bytes(s.score);
    ASSERT_TRUE(s.editor.SyncCursor());
    s.editor.SetKeySignature(s.PageX(s.BarMiddle(1)), kTwoSharpsTool, false);
    s.editor.SetClef(s.PageX(s.BarMiddle(1)), kTrebleTool, false, nullptr);
    EXPECT_EQ(s.Key(1), nullptr);
    EXPECT_TRUE(s.Clefs(1).empty());
    EXPECT_EQ(s.Steps(), steps + 1);
    EXPECT_TRUE(bytes.Undone());
}

// ---------------------------------------------------------------- time signatures

TEST(EditorSignatures, ATimeSignatureInABarGovernedFromEarlierBeginsThereAndAgainChangesIt) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kThreeFourTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    CTimeSignatureChunk* common = s.TimeSignatures().at(0);

    s.Click(s.At(s.BarMiddle(2)));
    std::vector<CTimeSignatureChunk*> times = s.TimeSignatures();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_EQ(times[0], common);
    EXPECT_EQ(common->GetNumerator(), 4);
    EXPECT_EQ(common->GetDenominator(), 4);
    EXPECT_EQ(times[1]->GetFirstBar(), s.Bar(2));
    EXPECT_EQ(times[1]->GetNumerator(), 3);
    EXPECT_EQ(times[1]->GetDenominator(), 4);
    // The new signature governs up to the last bar, not just the clicked one.
    EXPECT_EQ(s.Bar(5)->GetTimeSignatureChunk(), times[1]);
    EXPECT_EQ(s.LastStepName(), 44068);

    // The old tool is unchecked first, so that the click finds a single time tool checked.
    PaletteScope::Check(kThreeFourTool, false);
    PaletteScope::Check(kTwoFourTool);
    s.Click(s.At(s.BarMiddle(2)));
    const std::vector<CTimeSignatureChunk*> again = s.TimeSignatures();
    ASSERT_EQ(again.size(), 2u);
    // The second click lands in the bar where the signature begins, so the same object takes the
    // new values and no third signature appears.
    EXPECT_EQ(again[1], times[1]);
    EXPECT_EQ(again[1]->GetNumerator(), 2);
    EXPECT_EQ(again[1]->GetDenominator(), 4);
    EXPECT_EQ(s.Steps(), 2u);
}

TEST(EditorSignatures, EachTimeSignatureToolGivesItsBarLength) {
    struct Case {
        int tool;
        int numerator, denominator;
        std::int32_t length;  // a whole note is 0x2A000 = 172032
    };
    // A length is the whole note times numerator over denominator: 172032 x 3 / 8 = 64512. The two
    // rows with denominator 0 last a whole note. Every call passes 5 and 8, but only the 16497 row
    // may show them: 172032 x 5 / 8 = 107520.
    const Case cases[] = {
        {16474, 4, 0, 172032}, {16475, 2, 0, 172032}, {16476, 2, 2, 172032},
        {16477, 2, 4, 86016},  {16478, 3, 4, 129024}, {16479, 4, 4, 172032},
        {16480, 3, 8, 64512},  {16481, 6, 8, 129024}, {16497, 5, 8, 107520},
    };
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        // The custom values are passed only with the custom tool.
        s.editor.SetTimeSignature(s.PageX(s.BarMiddle(1)), c.tool, 5, 8, false);
        auto* time = dynamic_cast<CTimeSignatureChunk*>(s.Bar(1)->GetTimeSignatureChunk());
        ASSERT_NE(time, nullptr);
        EXPECT_EQ(time->GetNumerator(), c.numerator) << c.tool;
        EXPECT_EQ(time->GetDenominator(), c.denominator) << c.tool;
        EXPECT_EQ(s.Bar(1)->GetTimeSignatureLength(), c.length) << c.tool;
        // The bar before the clicked one keeps its 4/4 length.
        EXPECT_EQ(s.Bar(0)->GetTimeSignatureLength(), 172032) << c.tool;
    }
}

TEST(EditorSignatures, TheCustomTimeSignatureToolTakesThePalettesValues) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kCustomTimeTool);
    // The palette's values are static and outlive the test, so they are kept here and put back
    // right after the click, before the checks that could leave the test early.
    const std::uint16_t numerator = CPaletteSet::s_timeNumerator,
                        denominator = CPaletteSet::s_timeDenominator;
    CPaletteSet::s_timeNumerator = 7;
    CPaletteSet::s_timeDenominator = 8;
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    s.Click(s.At(s.BarMiddle(1)));
    CPaletteSet::s_timeNumerator = numerator;
    CPaletteSet::s_timeDenominator = denominator;
    auto* time = dynamic_cast<CTimeSignatureChunk*>(s.Bar(1)->GetTimeSignatureChunk());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetNumerator(), 7);
    EXPECT_EQ(time->GetDenominator(), 8);
    // 7 x 172032 / 8 = 150528.
    EXPECT_EQ(s.Bar(1)->GetTimeSignatureLength(), 7 * 172032 / 8);
}

TEST(EditorSignatures, TwoFourInTheFirstBarSetsTheDefaultMetronome) {
    struct Case {
        int bar;
        std::int32_t bpm;
    };
    // The same tool in bar 1 must leave the stored 120 alone; in bar 0 it halves it to 60, with
    // the unit still 4.
    for (const Case& c : {Case{0, 60}, Case{1, 120}}) {
        PaletteScope palette(MODE_INSERT);
        Staff s;
        s.score.StoreDefaultTempo(4, 0, 120);
        ASSERT_TRUE(s.editor.SyncCursor());
        s.editor.SetTimeSignature(s.PageX(s.BarMiddle(c.bar)), kTwoFourTool, 0, 0, false);
        std::int32_t unit = 0, dots = 0, bpm = 0;
        s.score.GetDefaultTempo(unit, dots, bpm);
        EXPECT_EQ(unit, 4) << c.bar;
        EXPECT_EQ(bpm, c.bpm) << c.bar;
        // The tempo change in bar 0 belongs to the step of the signature and adds none of its own.
        EXPECT_EQ(s.Steps(), 1u) << c.bar;
    }
}

TEST(EditorSignatures, ATimeSignatureIsUndoneToTheFileBytesAndRedone) {
    PaletteScope palette(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
    PaletteScope::Check(kThreeFourTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    lytest::UndoBytes bytes(s.score);
    s.Click(s.At(s.BarMiddle(1)));
    auto* time = dynamic_cast<CTimeSignatureChunk*>(s.Bar(1)->GetTimeSignatureChunk());
    ASSERT_NE(time, nullptr);
    EXPECT_TRUE(time->IsFlagged());
    // The measure's own length follows the bar's new signature: 172032 x 3 / 4 = 129024.
    EXPECT_EQ(s.Measure(1)->GetBarLength(), 129024);
    // The three byte checks follow the history in order: after the edit, after Undo and after
    // Redo.
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_EQ(s.TimeSignatures().size(), 1u);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(EditorSignatures, ASignatureClickOutsideEveryBarChangesNothing) {
    PaletteScope palette(MODE_INSERT);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    lytest::UndoBytes bytes(s.score);
    // An x of -2000 lies left of the row's edge, where no bar can be found. The three actions
    // share one byte record, so a change by any of them would show at the end.
    s.editor.SetTimeSignature(s.PageX(-2000), kThreeFourTool, 0, 0, false);
    s.editor.SetKeySignature(s.PageX(-2000), kTwoSharpsTool, false);
    s.editor.SetClef(s.PageX(-2000), kBassTool, false, nullptr);
    EXPECT_EQ(s.Steps(), 0u);
    EXPECT_TRUE(bytes.Undone());
}

// ---------------------------------------------------------------- key signatures

TEST(EditorSignatures, AKeyToolGivesTheClickedMeasureItsKeyAndAgainChangesIt) {
    struct Case {
        int tool;
        int kind, count;
    };
    // Kind 128 goes with sharps and 32 with flats; no key is kind 0 with count 0.
    const Case cases[] = {{kNoKeyTool, 0, 0}, {16483, 128, 1}, {kTwoSharpsTool, 128, 2},
                          {16489, 128, 7},    {16490, 32, 1},  {kThreeFlatsTool, 32, 3},
                          {16496, 32, 7}};
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        PaletteScope::Check(c.tool);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        s.Click(s.At(s.BarMiddle(1)));
        CKeySignatureChunk* key = s.Key(1);
        // This holds for the no-key tool too: it places a real signature with count 0, not a null
        // one.
        ASSERT_NE(key, nullptr) << c.tool;
        EXPECT_TRUE(s.Measure(1)->OwnsKeySignature());
        EXPECT_EQ(key->GetKind(), c.kind) << c.tool;
        EXPECT_EQ(key->GetCount(), c.count) << c.tool;
        EXPECT_EQ(s.Key(0) == key, false);
        // The next bar has no key of its own and points at the same object.
        EXPECT_EQ(s.Key(2), key);
        EXPECT_EQ(s.LastStepName(), 44069);

        // The same measure again: its key changes, no second one begins.
        s.editor.SetKeySignature(s.PageX(s.BarMiddle(1)), kThreeFlatsTool, false);
        EXPECT_EQ(s.Key(1), key);
        EXPECT_EQ(key->GetKind(), 32);
        EXPECT_EQ(key->GetCount(), 3);
        // The second call counts as a step even in the case whose first key was already three
        // flats.
        EXPECT_EQ(s.Steps(), 2u);
    }
}

}  // namespace editor_signatures_test
