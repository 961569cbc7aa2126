// Text Styles on the whole score of the round-trip test: the dialog's result applied as one undo
// step, with the texts of deleted styles, the table and the selected texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/text_styles_command.h"
#include "dialogs/text_styles_dialog.h"
#include "platform/interaction.h"
#include "score/score.h"
#include "symbols/text_chunk.h"
#include "tests/wholescore/edited_score.h"

namespace text_styles_command_test {

using namespace edited;

// The score (its own user style "Verse" at 5) with user styles "Style A" (6), "Style B" (7) and
// "Style C" (8), a text of each of styles B and C and, selected, one of style 2. The sorted list
// shows Style B at position 6, Style C after it.
struct Styled : Edited {
    Styled() {
        CETextStyleMgr& styles = Score().GetTextStyles();
        int added[3] = {};
        int n = 0;
        for (const char* name : {"Style A", "Style B", "Style C"}) {
            tagETextStyle style = styles[0];
            style.SetName(name);
            added[n++] = styles.Add(style);
        }
        b = added[1];
        c = added[2];
        CMeasure* m = M(Piano(), 0, 1);
        ofB = Text(m, 0x3000, b);
        ofC = Text(m, 0x4000, c);
        selected = Text(m, 0x5000, 2);
        selected->Select();
    }
    CTextChunk* Text(CMeasure* m, std::int32_t position, int style) {
        auto* text = new CTextChunk(++grid.doc.counter);
        text->SetPosition(position);
        text->AttachToMeasure(m);
        TextBlock block;
        block.lines = {"dolce"};
        block.styleIndex = style;
        text->SetText(nullptr, block);
        return text;
    }
    int b = 0, c = 0;
    CTextChunk* ofB = nullptr;
    CTextChunk* ofC = nullptr;
    CTextChunk* selected = nullptr;
};

// Style B deleted, Style C current at OK: B's texts take the default style, the selected text
// takes Style C by its index in the table (not its place in the dialog's working copy, one lower),
// and the table keeps Style B's entry.
TEST(TextStylesCommand, DeletedStyleTextsGoToTheDefaultAndTheSelectionTakesTheChosenStyle) {
    Styled e;
    ly::ScriptedInteractions script;
    int result = -2;
    // The sorted list shows the styles at their indexes; after the deletion Style C is selected.
    script.QueueDialog(ly::DialogAnswer(CTextStylesDlg::kTemplate)
                           .Select(CTextStylesDlg::kList, 6)
                           .Press(CTextStylesDlg::kDeleteStyle)
                           .Press(IDOK));
    ExpectUndoRedoBytes(e, [&](Edited&) { result = TextStylesCommand(e.Score(), e.txn).Run(0, false); });
    ASSERT_TRUE(e.undo.Redo());
    ASSERT_EQ(e.b, 7);
    EXPECT_EQ(result, e.c);
    EXPECT_EQ(e.ofB->GetTextBlock().styleIndex, 0);
    EXPECT_EQ(e.ofC->GetTextBlock().styleIndex, e.c);
    EXPECT_EQ(e.selected->GetTextBlock().styleIndex, e.c);
    const CETextStyleMgr& styles = e.Score().GetTextStyles();
    ASSERT_EQ(styles.GetSize(), 9);
    EXPECT_EQ(styles[e.b].GetName(), "Style B");
}

TEST(TextStylesCommand, CancelChangesNothing) {
    Styled e;
    ly::ScriptedInteractions script;
    script.QueueDialog(ly::DialogAnswer(CTextStylesDlg::kTemplate)
                           .Select(CTextStylesDlg::kList, 6)
                           .Press(CTextStylesDlg::kDeleteStyle)
                           .Press(IDCANCEL));
    const Bytes before = lytest::SaveScore(e.Score());
    const std::size_t groups = e.undo.GetGroupCount();
    EXPECT_EQ(TextStylesCommand(e.Score(), e.txn).Run(6, false), -1);
    EXPECT_EQ(e.undo.GetGroupCount(), groups);
    EXPECT_EQ(Differences(before, lytest::SaveScore(e.Score())), "");
}

}  // namespace text_styles_command_test
