// Metronome marks, expressions and free texts put on a laid-out staff with their tools: the
// dialogs' answers, the hidden-symbols mode, texts typed in place and pasted from the clipboard.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/draw_context.h"
#include "drawing/hit_rects.h"
#include "drawing/line_staff.h"
#include "drawing/score_line.h"
#include "drawing/score_page.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "platform/app_utils.h"
#include "platform/gdi.h"
#include "platform/input.h"
#include "score/measure.h"
#include "score/objectfactory.h"
#include "symbols/marks.h"
#include "symbols/register.h"
#include "symbols/tempo_marks.h"
#include "symbols/text_chunk.h"
#include "tests/editing/editor_fixture.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/undo_bytes.h"

namespace editor_words_test {

using editortest::PaletteScope;

constexpr int kMetronomeTool = 16528;
constexpr int kTextTool = 16529;
constexpr int kExpressionTool = 16563;
// Two steps above the top line of the clicked staff.
constexpr std::int32_t kAboveStaff = 0x8800A;

// A host whose "Tempo" and "Expression" dialogs answer as the test says and remember what they
// were opened with.
struct DialogHost : editortest::RecordingHost {
    bool RunTempoDialog(TempoRequest& request) override {
        tempoAsked.push_back(request);
        if (!tempoOk) return false;
        request = tempoAnswer;
        return true;
    }
    bool RunExpressionDialog(std::string& text) override {
        expressionAsked.push_back(text);
        if (!expressionOk) return false;
        text = expressionAnswer;
        return true;
    }
    bool tempoOk = true;
    TempoRequest tempoAnswer;
    std::vector<TempoRequest> tempoAsked;
    bool expressionOk = true;
    std::string expressionAnswer;
    std::vector<std::string> expressionAsked;
};

// One treble staff of four 4/4 bars at 100 % (the first line holds three).
struct Staff : editortest::EditedStaff<DialogHost> {
    // The point (pixels and page units alike) at X page units from the row's left edge, rounded
    // down to a whole pixel, on staff step STEP.
    ScaledSize At(std::int32_t x, std::int32_t step) {
        CScoreDrawContext& context = *editor.GetDrawContext();
        context.SelectStaff(Row());
        const std::int32_t pixelX = (Row()->GetLeftX() + x) / 100;
        return ScaledSize::FromPixels(pixelX, context.StepCodeToY(step), 1.0);
    }
    template <class T>
    std::vector<T*> Chunks(int bar) const {
        std::vector<T*> found;
        for (CScoreObject* object : Measure(bar)->GetChunks())
            if (auto* chunk = dynamic_cast<T*>(object)) found.push_back(chunk);
        return found;
    }
    // The position in bar BAR of the page-unit x X (from the row's left edge), worked out by hand
    // from the bar's content box.
    std::int32_t PositionOf(int bar, std::int32_t x) const {
        const CMeasure* m = Measure(bar);
        return static_cast<std::int32_t>(std::int64_t(x - BarLeft(bar) - m->GetContentLeft()) * 0x8000 /
                                         m->GetContentWidth());
    }
    void Type(const std::string& text) {
        for (char c : text) editor.OnChar(static_cast<unsigned char>(c));
    }
};

// ---------------------------------------------------------------- metronome marks

TEST(EditorWords, AMetronomeMarkTakesTheDialogsValuesAndTheModesHiddenFlag) {
    struct Case {
        bool hidden;
        int unit, dots, tempo;
    };
    for (const Case& c : {Case{false, 5, 1, 96}, Case{true, 4, 0, 120}, Case{false, 3, 2, 40}}) {
        PaletteScope palette(MODE_INSERT | (c.hidden ? MODE_HIDDEN_SYMBOLS : 0u));
        PaletteScope::Check(kMetronomeTool);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        s.host.tempoAnswer = {c.unit, c.dots, c.tempo};
        const std::size_t steps = s.Steps();
        s.Click(s.At(s.BarMiddle(2), 0x88004));

        // The dialog opens at a quarter without dots at 120.
        ASSERT_EQ(s.host.tempoAsked.size(), 1u);
        EXPECT_EQ(s.host.tempoAsked[0].beatUnit, 4);
        EXPECT_EQ(s.host.tempoAsked[0].dots, 0);
        EXPECT_EQ(s.host.tempoAsked[0].tempo, 120);
        const std::vector<CTempoMarkChunk*> marks = s.Chunks<CTempoMarkChunk>(2);
        ASSERT_EQ(marks.size(), 1u) << c.tempo;
        std::int32_t unit = 0, dots = 0, bpm = 0;
        marks[0]->GetTempo(unit, dots, bpm);
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(dots, c.dots);
        EXPECT_EQ(bpm, c.tempo);
        EXPECT_TRUE(marks[0]->IsShown());
        EXPECT_EQ(marks[0]->IsFlagged(), c.hidden);
        // The middle of the bar's content is the middle of the bar.
        EXPECT_NEAR(marks[0]->GetPosition(), 0x4000, 0x100);
        EXPECT_EQ(s.Steps(), steps + 1);
        EXPECT_EQ(s.LastStepName(), 44096);
    }
}

TEST(EditorWords, CancelInTheTempoDialogInsertsNoMarkAndLeavesNoStep) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kMetronomeTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    s.host.tempoOk = false;
    const std::size_t steps = s.Steps();
    s.Click(s.At(s.BarMiddle(1), 0x88004));
    EXPECT_EQ(s.host.tempoAsked.size(), 1u);
    EXPECT_TRUE(s.Chunks<CTempoMarkChunk>(1).empty());
    EXPECT_EQ(s.Steps(), steps);
}

TEST(EditorWords, AMetronomeMarkIsUndoneToTheFileBytes) {
    PaletteScope palette(MODE_INSERT | MODE_HIDDEN_SYMBOLS);
    PaletteScope::Check(kMetronomeTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    s.host.tempoAnswer = {5, 1, 96};
    lytest::UndoBytes bytes(s.score);
    s.Click(s.At(s.BarMiddle(1), 0x88004));
    ASSERT_EQ(s.Chunks<CTempoMarkChunk>(1).size(), 1u);
    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_TRUE(s.Chunks<CTempoMarkChunk>(1).empty());
    ASSERT_TRUE(s.undoable.undo.Redo());
    EXPECT_TRUE(bytes.Redone());
}

// ---------------------------------------------------------------- expressions

TEST(EditorWords, AnExpressionIsMadeChangedOrLeftAloneByTheDialogsAnswer) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kExpressionTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());

    // A new one at the click, the dialog opened empty.
    s.host.expressionAnswer = "dolce";
    s.Click(s.At(s.BarMiddle(1), kAboveStaff));
    ASSERT_EQ(s.host.expressionAsked, std::vector<std::string>{""});
    std::vector<CExpressionChunk*> made = s.Chunks<CExpressionChunk>(1);
    ASSERT_EQ(made.size(), 1u);
    CExpressionChunk* expression = made[0];
    EXPECT_EQ(expression->GetText(), "dolce");
    EXPECT_EQ(expression->GetWidth(), 5);
    EXPECT_NEAR(expression->GetPosition(), 0x4000, 0x100);
    EXPECT_EQ(s.LastStepName(), 44189);

    // Clicked again, the same expression opens the dialog with its text and takes the new one.
    s.Draw();
    HitRect* hit = nullptr;
    for (std::int32_t index : s.Row()->GetMainHits())
        if (HitRect* r = s.Row()->GetHitPool()->Get(index); r && r->chunk == expression) hit = r;
    ASSERT_NE(hit, nullptr);
    const ScaledSize onIt = s.At((hit->left + hit->right) / 2, ((hit->top + hit->bottom) / 2) >> 8);
    s.host.expressionAnswer = "espressivo";
    s.Click(onIt);
    ASSERT_EQ(s.host.expressionAsked.size(), 2u);
    EXPECT_EQ(s.host.expressionAsked[1], "dolce");
    ASSERT_EQ(s.Chunks<CExpressionChunk>(1), made);
    EXPECT_EQ(expression->GetText(), "espressivo");
    EXPECT_EQ(expression->GetWidth(), 10);
    EXPECT_EQ(s.LastStepName(), 44190);

    // An empty text and Cancel change nothing and leave no step.
    const std::size_t steps = s.Steps();
    s.host.expressionAnswer = "";
    s.Click(onIt);
    s.host.expressionOk = false;
    s.host.expressionAnswer = "cantabile";
    s.Click(onIt);
    s.Click(s.At(s.BarMiddle(2), kAboveStaff));
    EXPECT_EQ(s.host.expressionAsked.size(), 5u);
    EXPECT_EQ(expression->GetText(), "espressivo");
    EXPECT_TRUE(s.Chunks<CExpressionChunk>(2).empty());
    EXPECT_EQ(s.Steps(), steps);
}

// ---------------------------------------------------------------- texts

TEST(EditorWords, TheTextToolOnAnEmptyPlaceTypesANewTextThatUndoTakesBack) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kTextTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    lytest::UndoBytes bytes(s.score);
    const std::size_t steps = s.Steps();
    const ScaledSize point = s.At(s.BarMiddle(1), kAboveStaff);
    s.Click(point);
    ASSERT_TRUE(s.editor.HasTextEditor());
    EXPECT_EQ(s.editor.GetTextEditKind(), 1);
    EXPECT_EQ(s.editor.GetTextEditor()->GetRect().TopLeft(), CPoint(point.x, point.y));
    EXPECT_EQ(s.Steps(), steps);
    s.Type("Allegro");
    s.editor.OnKeyDown(VK_RETURN);
    s.Type("ma non troppo");
    EXPECT_TRUE(s.editor.OnKeyDown(VK_ESCAPE));
    EXPECT_FALSE(s.editor.HasTextEditor());

    const std::vector<CTextChunk*> texts = s.Chunks<CTextChunk>(1);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetTextBlock().lines, (std::vector<std::string>{"Allegro", "ma non troppo"}));
    EXPECT_EQ(texts[0]->GetPosition(), s.PositionOf(1, point.pageX - s.Row()->GetLeftX()));
    // Opened again, the text's editor would stand where the new one was typed.
    CScoreDrawContext& context = *s.editor.GetDrawContext();
    context.SelectStaff(s.Row());
    EXPECT_NEAR(context.StepToY(static_cast<std::int32_t>(texts[0]->GetPlacement())), point.y, 1);
    EXPECT_EQ(s.Steps(), steps + 1);
    EXPECT_EQ(s.LastStepName(), 44125);

    ASSERT_TRUE(bytes.Edited());
    ASSERT_TRUE(s.undoable.undo.Undo());
    EXPECT_TRUE(bytes.Undone());
    EXPECT_TRUE(s.Chunks<CTextChunk>(1).empty());
}

TEST(EditorWords, ANewTextLeftEmptyInsertsNothing) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kTextTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    const std::size_t steps = s.Steps();
    s.Click(s.At(s.BarMiddle(2), kAboveStaff));
    ASSERT_TRUE(s.editor.HasTextEditor());
    s.editor.EndTextEdit(true);
    EXPECT_TRUE(s.Chunks<CTextChunk>(2).empty());
    EXPECT_EQ(s.Steps(), steps);
}

// Points beside the row fall into its first or last bar, at the bar's start or end.
TEST(EditorWords, ATextBesideTheRowLandsAtTheEdgeOfItsFirstOrLastBar) {
    PaletteScope palette(MODE_INSERT);
    PaletteScope::Check(kTextTool);
    Staff s;
    ASSERT_TRUE(s.editor.SyncCursor());
    const int last = static_cast<int>(s.Row()->GetMeasures().size()) - 1;
    ASSERT_EQ(s.Row()->GetMeasures()[std::size_t(last)], s.Measure(last));

    // Typed after a click left of the row.
    s.Click(s.At(-2000, kAboveStaff));
    ASSERT_TRUE(s.editor.HasTextEditor());
    s.Type("rit.");
    s.editor.EndTextEdit(true);
    const std::vector<CTextChunk*> left = s.Chunks<CTextChunk>(0);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->GetPosition(), 0);

    // Right of the row: the end of the last bar.
    TextBlock block;
    block.Init("Fine", 0);
    s.editor.InsertTextAt(s.Row()->GetLeftX() + s.BarLeft(last) + s.Measure(last)->GetBarWidth() + 3000,
                          0x8800A00, block);
    const std::vector<CTextChunk*> right = s.Chunks<CTextChunk>(last);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_EQ(right[0]->GetPosition(), 0x8000);
    EXPECT_EQ(right[0]->GetPlacement(), 0x8800A00u);
    EXPECT_EQ(right[0]->GetTextBlock().lines, std::vector<std::string>{"Fine"});
}

TEST(EditorWords, PastedTextGoesInCharacterByCharacterWithLineFeedsAsNewLines) {
    struct Case {
        const char* clipboard;
        std::vector<std::string> lines;
        int caretLine, caretColumn;
    };
    const Case cases[] = {
        {"ab\nc", {"ab", "c"}, 1, 1},
        // Carriage returns and tabs are skipped.
        {"x\ty\r\nz\r\n", {"xy", "z", ""}, 2, 0},
        {"caf\xC3\xA9", {"caf\xC3\xA9"}, 0, 4},
    };
    for (const Case& c : cases) {
        PaletteScope palette(MODE_INSERT);
        Staff s;
        ASSERT_TRUE(s.editor.SyncCursor());
        ASSERT_TRUE(SetClipboardText(c.clipboard));
        // Without an open text entry nothing happens.
        s.editor.PasteIntoTextEntry();
        EXPECT_FALSE(s.editor.HasTextEditor());

        s.editor.BeginNewTextEntry(s.At(s.BarMiddle(0), kAboveStaff), 1);
        ASSERT_TRUE(s.editor.HasTextEditor());
        s.editor.PasteIntoTextEntry();
        const InPlaceTextEditor& typed = *s.editor.GetTextEditor();
        EXPECT_EQ(typed.GetText().lines, c.lines) << c.clipboard;
        EXPECT_EQ(typed.GetCaretLine(), c.caretLine) << c.clipboard;
        EXPECT_EQ(typed.GetCaretColumn(), c.caretColumn) << c.clipboard;
    }
}

}  // namespace editor_words_test
