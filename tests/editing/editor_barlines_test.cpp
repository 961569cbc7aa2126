// Barlines inserted and changed with the barline tools, alternative endings and jump marks.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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
#include "score/barline.h"
#include "score/objectfactory.h"
#include "symbols/register.h"
#include "symbols/slice.h"
#include "symbols/stem.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_barlines_test {

using editortest::PaletteScope;

// Command ids of the palette tools. The tables below repeat some of them as bare numbers: 16456
// and 16457 are the plain and the double barline, and 16559 is the jump tool that gives kind 11.
constexpr int kBarlineTool = 16456, kDoubleBarlineTool = 16457, kStartEndingTool = 16468,
              kEndEndingTool = 16469, kDaCapoTool = 16559;

// The Repeats dialog answered by a function (none: Cancel); the masks it was opened with.
struct EndingsHost : editortest::RecordingHost {
    // The mask is logged before the callback can overwrite it, so OPENED holds what the editor
    // passed in. With no callback set the result is false and the mask stays as it came.
    bool RunEndingsDialog(std::uint32_t& mask) override {
        opened.push_back(mask);
        return endings && endings(mask);
    }
    // Gets the dialog's mask by reference and may replace it; its return value becomes the
    // dialog's result, true for OK.
    std::function<bool(std::uint32_t&)> endings;
    // One entry per opening, so the size also tells how often the dialog was run.
    std::vector<std::uint32_t> opened;
};

// One treble staff of BARS 4/4 bars with a host that answers the "Repeats" dialog.
struct Staff : editortest::EditedStaff<EndingsHost> {
    // The default of six bars is what the system counts below start from: 6 when no barline went
    // in, 7 after one did.
    explicit Staff(int bars = 6) : EditedStaff(bars) {}
    // Bars count from 0. After a barline is inserted, the barlines behind it are found under an
    // index one higher, so a test must look them up again rather than reuse the old index.
    CBarlineChunk* EndBarline(int bar) const { return Bar(bar)->GetEndBarline(); }
    // The barline's hit rectangle on the row of LINE with all of FLAGS set; null when none.
    HitRect* BarlineHit(const CBarlineChunk* barline, int line, std::uint32_t flags) const {
        LineStaff* row = Row(line);
        // With FLAGS 0 the mask test holds for any rectangle, so the first one of this barline is
        // returned. Rectangles marked kHitRepeatAfterSignatures are passed over whatever FLAGS
        // asks for.
        for (std::int32_t index : row->GetSecondaryHits())
            if (HitRect* r = row->GetHitPool()->Get(index); r && r->chunk == barline &&
                                                            (r->flags & flags) == flags &&
                                                            !(r->flags & ly::kHitRepeatAfterSignatures))
                return r;
        return nullptr;
    }
    // A click on the middle of the barline's rectangle on the row of LINE, the barline under the
    // mouse.
    void ClickBarline(const CBarlineChunk* barline, int line = 0, std::uint32_t flags = 0) {
        // Drawn before the lookup, since BarlineHit only reads the row's hit list as it stands. A
        // failed ASSERT in this helper returns from the helper alone; the test that called it runs
        // on.
        Draw();
        HitRect* hit = BarlineHit(barline, line, flags);
        ASSERT_NE(hit, nullptr);
        const ScaledSize point = At((hit->left + hit->right) / 2, kMiddleLine, line);
        // TrackPoint has to come before ApplyTool: it sets the hover, and the two checks after it
        // make sure that the click lands on this barline and not on a neighbouring symbol.
        editor.TrackPoint(point, false, 0);
        ASSERT_NE(editor.GetHover(), nullptr);
        ASSERT_EQ(editor.GetHover()->chunk, barline);
        editor.ApplyTool(point, true);
    }
};

// ---------------------------------------------------------------- inserting

TEST(EditorBarlines, ABarlineToolClickInsideABarSplitsItThereAndKeepsTheOuterKinds) {
    struct Case {
        int tool;
        int kind;
    };
    // The expected kind is the tool's id less 16455, so 16456 gives kind 1 and 16461 gives kind 6.
    const Case cases[] = {{16456, 1}, {16457, 2}, {16458, 3}, {16459, 4}, {16460, 5}, {16461, 6}};
    for (const Case& c : cases) {
        // Palette scope and staff are made anew for each case, so a split made for one tool cannot
        // shift the bar indices of the next.
        PaletteScope palette(MODE_INSERT);
        PaletteScope::Check(c.tool);
        Staff s;
        // The barlines on both sides of bar 1 get kinds of their own. After the split they show
        // whether the old closing barline moved along or was overwritten by the new one.
        s.EndBarline(0)->SetKind(CBarlineChunk::kDouble);
        s.EndBarline(1)->SetKind(CBarlineChunk::kRepeatEnd);
        // One chord on each side of the spot that will be clicked, so the split has music to keep
        // and music to move.
        CStemChunk* early = s.AddChord(1, 0x1000);
        CStemChunk* late = s.AddChord(1, 0x7000);
        s.score.Paginate(nullptr);
        ASSERT_TRUE(s.editor.SyncCursor());
        // Read before the click, because afterwards Bar(1) is only the first part of the old bar.
        const std::int32_t width = s.Bar(1)->GetActualWidth();
        const std::size_t steps = s.Steps();

        s.Click(s.At(s.BarMiddle(1)));

        // Bar 1 becomes bars 1 and 2. The new barline therefore closes bar 1, the old kRepeatEnd
        // is found at index 2, and the untouched single barline of the old bar 2 at index 3.
        ASSERT_EQ(s.grid->GetSystemCount(), 7) << c.tool;
        EXPECT_EQ(s.EndBarline(0)->GetKind(), CBarlineChunk::kDouble) << c.tool;
        EXPECT_EQ(s.EndBarline(1)->GetKind(), c.kind) << c.tool;
        EXPECT_EQ(s.EndBarline(2)->GetKind(), CBarlineChunk::kRepeatEnd) << c.tool;
        EXPECT_EQ(s.EndBarline(3)->GetKind(), CBarlineChunk::kSingle) << c.tool;
        // The music before the click stays, the music after it moves into the new bar.
        EXPECT_EQ(early->GetMeasure(), s.Measure(1));
        EXPECT_EQ(late->GetMeasure(), s.Measure(2));
        // The two parts must add up to the old bar's width exactly, so the split may not lose a
        // unit to rounding.
        EXPECT_EQ(s.Bar(1)->GetNominalWidth() + s.Bar(2)->GetNominalWidth(), width);
        // Compared with the count taken before the click, so the test does not depend on whether
        // the setup left steps behind.
        EXPECT_EQ(s.Steps(), steps + 1);
        EXPECT_EQ(s.LastStepName(), 44012);
    }
}

// The three byte checks follow the states as they arise: Edited after the click, Undone after the
// undo, Redone after the redo. The system count is checked beside them, since it must go back from
// 7 to 6.
TEST(EditorBarlines, AnInsertedBarlineIsUndoneToTheFileBytesAndRedone) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kDoubleBarlineTool);
    Staff s;
    s.AddChord(2, 0x6000);
    s.score.Paginate(nullptr);
    ASSERT_TRUE(s.editor.SyncCursor());
    // Taken after the chord and the pagination, so the state to return to already contains them
    // and the click is the only difference.
    lytest::UndoBytes bytes(s.score);
    s.Click(s.At(s.BarMiddle(2)));
    ASSERT_EQ(s.grid->GetSystemCount(), 7);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_EQ(s.grid->GetSystemCount(), 6);
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

TEST(EditorBarlines, ABarlineClickOutsideEveryBarInsertsNothing) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kBarlineTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    lytest::UndoBytes bytes(s.score);
    // A negative x lies left of the bars, so there is no bar to split and no step may be recorded.
    s.Click(s.At(-2000));
    EXPECT_EQ(s.grid->GetSystemCount(), 6);
    EXPECT_EQ(s.Steps(), 0u);
    // No undo ran here; the check says that the score still writes the bytes it had before the
    // click.
    EXPECT_TRUE(bytes.Undone());
}

// ---------------------------------------------------------------- changing

TEST(EditorBarlines, ABarlineToolOnABarlineChangesItsKind) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kDoubleBarlineTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    // A click on an existing barline changes it in place. The system count stays 6, and the step
    // carries the name 44117 instead of the 44012 of an insertion.
    s.ClickBarline(s.EndBarline(0));
    EXPECT_EQ(s.EndBarline(0)->GetKind(), CBarlineChunk::kDouble);
    EXPECT_EQ(s.grid->GetSystemCount(), 6);
    EXPECT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 44117);
}

TEST(EditorBarlines, TheLineEndDrawingOfALeftRepeatChangesOnlyItsLineEndLook) {
    struct Case {
        int kind;       // the barline's kind before
        int requested;  // the tool's kind
        bool lineEnd;   // its line-end drawing was hit, else its start-of-line drawing
        int expected;
    };
    // Kind 4 hit at the line end takes the looks 7 for request 2 and 8 for request 3, and request
    // 1 brings 4 back, also from 8. Requests 5 and 6, a hit on the start-of-line drawing, and
    // barlines of kind 1 or 5 take the requested kind as it is.
    const Case cases[] = {
        {4, 2, true, 7},  {4, 1, true, 4}, {4, 3, true, 8}, {7, 3, true, 8}, {8, 1, true, 4},
        {4, 2, false, 2}, {4, 5, true, 5}, {4, 6, true, 6}, {1, 2, true, 2}, {5, 3, true, 3},
    };
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        Staff s;
        ASSERT_GE(s.Page(0)->GetLines().size(), 2u);
        // The barline that closes the first line and opens the second.
        const std::vector<LineBarEntry>& bars = s.Page(0)->GetLines()[0]->GetBarEntries();
        CBarlineChunk* barline = dynamic_cast<CSystem*>(bars.back().bar)->GetEndBarline();
        ASSERT_NE(barline, nullptr);
        // The kind is set before paginating, so that the rectangles looked up below belong to the
        // barline in its starting kind.
        barline->SetKind(c.kind);
        s.score.Paginate(nullptr);
        ASSERT_TRUE(s.editor.SyncCursor());
        // BarlineHit does not draw by itself, unlike ClickBarline, so the drawing has to be asked
        // for here.
        s.Draw();
        HitRect* hit = c.lineEnd ? s.BarlineHit(barline, 0, ly::kHitLineClosing)
                                 : s.BarlineHit(barline, 1, ly::kHitLineOpening);
        ASSERT_NE(hit, nullptr);
        // The last argument is read from the rectangle's own flags, not from the table, so the
        // case also depends on the drawing having marked its line-end rectangle correctly.
        s.editor.ChangeBarline(barline, c.requested, (hit->flags & ly::kHitLineClosing) != 0);
        EXPECT_EQ(barline->GetKind(), c.expected) << c.kind << " " << c.requested << " " << c.lineEnd;
        // Expected for the row 4, 1 too, where the barline ends up with the kind it had.
        EXPECT_EQ(s.LastStepName(), 44117);
    }
}

TEST(EditorBarlines, AToolClickOnTheLineEndDrawingOfALeftRepeatKeepsTheRepeat) {
    // The same rule as in the table above, but through a real click: here the editor must find out
    // for itself which of the two drawings was hit.
    for (const bool lineEnd : {true, false}) {
        PaletteScope palette(MODE_INSERT);
        PaletteScope::Check(kDoubleBarlineTool);
        Staff s;
        ASSERT_GE(s.Page(0)->GetLines().size(), 2u);
        const std::vector<LineBarEntry>& bars = s.Page(0)->GetLines()[0]->GetBarEntries();
        CBarlineChunk* barline = dynamic_cast<CSystem*>(bars.back().bar)->GetEndBarline();
        ASSERT_NE(barline, nullptr);
        barline->SetKind(CBarlineChunk::kRepeatStart);
        s.score.Paginate(nullptr);
        ASSERT_TRUE(s.editor.SyncCursor());
        if (lineEnd)
            s.ClickBarline(barline, 0, ly::kHitLineClosing);
        else
            s.ClickBarline(barline, 1, ly::kHitLineOpening);
        // At the line end the repeat survives with a double look; on the next line's opening
        // drawing the tool replaces it by a plain double barline.
        EXPECT_EQ(barline->GetKind(), lineEnd ? CBarlineChunk::kRepeatStartDouble : CBarlineChunk::kDouble)
            << lineEnd;
    }
}

// ---------------------------------------------------------------- alternative endings

TEST(EditorBarlines, TheRepeatsDialogStoresTheCheckedPassesAndHandsOverToTheEndTool) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kStartEndingTool);
    Staff s;
    // Set directly on the barline, so it leaves no undo step. The dialog must then open with this
    // 2 as its starting mask.
    s.EndBarline(0)->SetEndingNumbersValue(2);
    ASSERT_TRUE(s.editor.SyncCursor());
    // Boxes 1 and 3 checked.
    s.host.endings = [](std::uint32_t& mask) {
        mask = 0x1 | 0x4;
        return true;
    };
    s.ClickBarline(s.EndBarline(0));
    ASSERT_EQ(s.host.opened.size(), 1u);
    EXPECT_EQ(s.host.opened[0], 2u);
    // 0x1 | 0x4 is 5. The old mask 2 is replaced and not merged, which would have given 7.
    EXPECT_EQ(s.EndBarline(0)->GetEndingNumbers(), 5u);
    EXPECT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 44122);
    // A click with the start tool moves the check to the end tool, so the two clicks of one ending
    // need no tool change in between.
    EXPECT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(kEndEndingTool));
    EXPECT_FALSE(g_paletteSet.IsToolCheckedAndEnabled(kStartEndingTool));

    // The next click ends the ending and hands back to the start tool.
    s.ClickBarline(s.EndBarline(1));
    EXPECT_TRUE(s.EndBarline(1)->HasEndingEnd());
    EXPECT_EQ(s.Steps(), 2u);
    EXPECT_EQ(s.LastStepName(), 44122);
    EXPECT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(kStartEndingTool));
}

// The host has no callback here, so its dialog answers Cancel.
TEST(EditorBarlines, CancelInTheRepeatsDialogChangesNothingButTheTool) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kStartEndingTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    lytest::UndoBytes bytes(s.score);
    s.ClickBarline(s.EndBarline(1));
    ASSERT_EQ(s.host.opened.size(), 1u);
    // The direct call shows the result for Cancel, which the click does not return. It opens the
    // dialog a second time, so the count of openings is checked before it.
    EXPECT_FALSE(s.editor.StartAlternativeEnding(s.EndBarline(1)));
    EXPECT_EQ(s.EndBarline(1)->GetEndingNumbers(), 0u);
    EXPECT_EQ(s.Steps(), 0u);
    EXPECT_TRUE(bytes.Undone());
    // The tool moves on to the end tool although no ending was stored.
    EXPECT_TRUE(g_paletteSet.IsToolCheckedAndEnabled(kEndEndingTool));
}

TEST(EditorBarlines, RemovingAnEndingClearsTheEndMarkThatClosesItEvenWhereTheNextEndingStarts) {
    // Ending 1 from barline 0 to barline 1, where ending 2 starts; ending 2 closes at barline 3.
    PaletteScope palette(MODE_INSERT);
    Staff s;
    // The endings are set on the barlines directly. They leave no steps, so the counts below
    // belong to the removals alone.
    s.EndBarline(0)->SetEndingNumbersValue(1);
    s.EndBarline(1)->SetEndingEndValue(true);
    s.EndBarline(1)->SetEndingNumbersValue(2);
    s.EndBarline(3)->SetEndingEndValue(true);
    lytest::UndoBytes bytes(s.score);

    s.editor.RemoveAlternativeEnding(s.EndBarline(0));
    EXPECT_EQ(s.EndBarline(0)->GetEndingNumbers(), 0u);
    // Barline 1 carries both the end of the first ending and the number of the second. Only the
    // end mark belongs to the removed ending, so the number 2 has to stay.
    EXPECT_FALSE(s.EndBarline(1)->HasEndingEnd());
    EXPECT_EQ(s.EndBarline(1)->GetEndingNumbers(), 2u);
    EXPECT_TRUE(s.EndBarline(3)->HasEndingEnd());
    EXPECT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 44123);

    // The second ending starts here and closes two barlines further on. The search for its end
    // mark must pass barline 2, which carries no mark.
    s.editor.RemoveAlternativeEnding(s.EndBarline(1));
    EXPECT_EQ(s.EndBarline(1)->GetEndingNumbers(), 0u);
    EXPECT_FALSE(s.EndBarline(3)->HasEndingEnd());

    // Each removal was a step of its own, so two undos lead back to the bytes taken before the
    // first.
    ASSERT_TRUE(s.undoable.undo.Undo());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
}

// Here barline 1 starts an ending but carries no end mark. The search from barline 0 must stop
// there, because the mark on barline 2 closes the second ending and not the first.
TEST(EditorBarlines, AnEndingIsNotClosedPastTheStartOfAnotherOne) {
    PaletteScope palette(MODE_INSERT);
    Staff s;
    s.EndBarline(0)->SetEndingNumbersValue(1);
    s.EndBarline(1)->SetEndingNumbersValue(2);
    s.EndBarline(2)->SetEndingEndValue(true);
    s.editor.RemoveAlternativeEnding(s.EndBarline(0));
    EXPECT_EQ(s.EndBarline(0)->GetEndingNumbers(), 0u);
    EXPECT_EQ(s.EndBarline(1)->GetEndingNumbers(), 2u);
    EXPECT_TRUE(s.EndBarline(2)->HasEndingEnd());
}

TEST(EditorBarlines, RemovingAnEndMarkClearsOnlyThatBarlineAndABarlineWithoutOneRecordsNothing) {
    PaletteScope palette(MODE_INSERT);
    Staff s;
    s.EndBarline(0)->SetEndingNumbersValue(1);
    s.EndBarline(2)->SetEndingEndValue(true);
    // Barline 1 lies inside the ending but carries neither a number nor an end mark, so both calls
    // must leave the undo list empty.
    s.editor.RemoveAlternativeEndingEnd(s.EndBarline(1));
    s.editor.RemoveAlternativeEnding(s.EndBarline(1));
    EXPECT_EQ(s.Steps(), 0u);
    s.editor.RemoveAlternativeEndingEnd(s.EndBarline(2));
    EXPECT_FALSE(s.EndBarline(2)->HasEndingEnd());
    // The start number stays when the end mark goes; removing the end is not removing the ending.
    EXPECT_EQ(s.EndBarline(0)->GetEndingNumbers(), 1u);
    EXPECT_EQ(s.Steps(), 1u);
    EXPECT_EQ(s.LastStepName(), 44123);
}

// ---------------------------------------------------------------- jumps

TEST(EditorBarlines, AJumpToolAttachesTheJumpOfItsKind) {
    struct Case {
        int tool;
        int kind;
    };
    // The kinds do not simply follow the ids: 16463 gives 3 and 16464 gives 2, and no tool in the
    // table gives 10. The last row shows that an id which is no jump tool falls back to kind 1.
    const Case cases[] = {{16462, 1},
                          {16463, 3},
                          {16464, 2},
                          {16465, 4},
                          {16466, 5},
                          {16467, 6},
                          {16470, 7},
                          {16471, 8},
                          {16472, 9},
                          {16559, 11},
                          {16560, 12},
                          // a tool of no jump
                          {16456, 1}};
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        Staff s;
        // The third argument decides the hidden flag, so with false the new jump must come out
        // unflagged.
        s.editor.InsertJump(s.EndBarline(2), c.tool, false);
        ASSERT_EQ(s.EndBarline(2)->GetJumps().size(), 1u) << c.tool;
        EXPECT_EQ(s.EndBarline(2)->GetJumps()[0]->GetKind(), c.kind) << c.tool;
        EXPECT_FALSE(s.EndBarline(2)->GetJumps()[0]->IsFlagged());
        EXPECT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.LastStepName(), 44083);
    }
}

TEST(EditorBarlines, AJumpClickedOnABarlineIsHiddenAtOnceInHiddenSymbolsMode) {
    // Both modes run through the same click, so the flag on the jump can only differ because of
    // the mode bit.
    for (const bool hidden : {false, true}) {
        PaletteScope palette(MODE_INSERT | (hidden ? MODE_HIDDEN_SYMBOLS : 0u));
        PaletteScope::Check(kDaCapoTool);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        lytest::UndoBytes bytes(s.score);
        s.ClickBarline(s.EndBarline(1));
        ASSERT_EQ(s.EndBarline(1)->GetJumps().size(), 1u);
        EXPECT_EQ(s.EndBarline(1)->GetJumps()[0]->GetKind(), CJumpChunk::kDaCapo);
        EXPECT_EQ(s.EndBarline(1)->GetJumps()[0]->IsFlagged(), hidden);
        // In hidden-symbols mode the jump and its flag still make one step, so the single undo
        // below must take back both.
        EXPECT_EQ(s.Steps(), 1u);
        EXPECT_EQ(s.LastStepName(), 44083);
        ASSERT_TRUE(bytes.Edited());
        ASSERT_TRUE(s.undoable.undo.Undo());
        EXPECT_TRUE(bytes.Undone());
    }
}

}  // namespace editor_barlines_test
