// The score editor's Select All, Copy and Delete on the whole score of the round-trip test (every
// symbol kind, with its spanning symbols) and a paste of what was copied after its bars: the
// rhythm check stays clean, and one undo takes each step back to the file's bytes.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>

#include "drawing/barline_drawing.h"
#include "drawing/hit_rects.h"
#include "editing/palette_set.h"
#include "editing/score_editor.h"
#include "editing/score_selection.h"
#include "layout/page_flow.h"
#include "score/score_clipboard.h"
#include "tests/wholescore/edited_score.h"
#include "tests/wholescore/quiet_editor_host.h"

namespace selection_commands_test {

using namespace edited;

// The whole score with its spanning symbols, laid out, under an editor with a score clipboard
// that pastes without asking.
struct Edit : Edited {
    Edit() {
        wholescore::BuildSpans(grid);
        built = RhythmErrors();
        clipboard.SetPasteMode(false);
        clipboard.GetOptions().insertNewBars = 1;
        Layout();
    }
    void Layout() {
        Score().Paginate(nullptr);
        editor.SetScale(1.0);
        editor.CheckLayoutStamp();
    }
    // The measures (part, bar, staff) whose length does not fit their bar.
    std::set<std::array<int, 3>> RhythmErrors() {
        std::set<std::array<int, 3>> errors;
        for (int p = 0; p < Score().GetPartCount(); ++p)
            for (CSystem* bar : Score().GetPart(p)->GetGrid()->GetSystems())
                for (int s = 0; s < bar->GetMeasureCount(); ++s)
                    if (CMeasure* m = bar->GetMeasure(s); m && m->CheckLength())
                        errors.insert({p, bar->GetIndex(), s});
        return errors;
    }
    // STEP is one undo step: undo gives back the bytes from before it, redo those after it.
    // The rhythm check then fails on ERRORS only.
    void ExpectOneStep(const char* name, const std::function<void()>& step,
                       const std::set<std::array<int, 3>>& errors) {
        SCOPED_TRACE(name);
        const Bytes before = lytest::SaveScore(Score());
        const std::size_t groups = undo.GetGroupCount();
        step();
        ASSERT_EQ(undo.GetGroupCount(), groups + 1);
        EXPECT_EQ(RhythmErrors(), errors);
        const Bytes after = lytest::SaveScore(Score());
        EXPECT_NE(after, before);
        ASSERT_TRUE(undo.Undo());
        Layout();
        EXPECT_EQ(Differences(before, lytest::SaveScore(Score())), "") << "undo";
        ASSERT_TRUE(undo.Redo());
        Layout();
        EXPECT_EQ(Differences(after, lytest::SaveScore(Score())), "") << "redo";
    }

    ly::BarlinePainter barlinePainter;
    ly::ScopedService<ly::PartLayoutService> flow{&ly::LayoutPages};
    ly::ScopedService<ly::ChunkPainterService> painter{&barlinePainter};
    CScoreClipboard clipboard;
    ly::ScopedService<ly::ScoreClipboardService> clipboardService{&clipboard};
    QuietHost host;
    CScoreEditor editor{&Score(), &txn, &host};
    // The measures that fail the rhythm check as the score is built.
    std::set<std::array<int, 3>> built;
};

TEST(ScoreSelectionCommands, SelectAllCopyPasteAndDeleteOnTheWholeScore) {
    Edit e;
    // The score's own irregular measures, and as many again once its four piano bars are pasted
    // after them.
    const std::set<std::array<int, 3>> built = e.built;
    ASSERT_EQ(e.RhythmErrors(), built);
    std::set<std::array<int, 3>> pasted = built;
    for (const auto& [part, bar, staff] : built)
        if (part == 0) pasted.insert({0, bar + 4, staff});
    ASSERT_EQ(e.editor.GetCurrentPart(), e.Piano());

    // Select All takes every measure of the piano; Copy puts its four bars on the score clipboard
    // and changes nothing in the file.
    const Bytes start = lytest::SaveScore(e.Score());
    e.editor.SelectAll(-1, -1, -1);
    ASSERT_TRUE(e.editor.HasSelection());
    EXPECT_EQ(e.editor.GetSelection()->GetMeasures().size(), 12u);
    e.editor.Copy();
    ASSERT_FALSE(e.clipboard.IsEmpty());
    EXPECT_EQ(e.clipboard.GetPart()->GetGrid()->GetSystemCount(), 4);
    EXPECT_EQ(e.undo.GetGroupCount(), 0u);
    EXPECT_EQ(Differences(start, lytest::SaveScore(e.Score())), "");

    // The copy pasted after the last bar: four new bars in one step.
    CSystemManager* grid = e.Piano()->GetGrid();
    e.ExpectOneStep(
        "paste",
        [&] {
            HitRect hit;
            hit.chunk = grid->GetLastSystem()->GetEndBarline();
            e.editor.PasteAtSymbol(&hit, false);
        },
        pasted);
    EXPECT_EQ(grid->GetSystemCount(), 8);

    // The right hand's pasted bars selected and deleted in one step.
    e.ExpectOneStep(
        "delete",
        [&] {
            e.editor.SelectAll(5, 6, 1);
            e.editor.DeleteSelection();
        },
        pasted);
    EXPECT_EQ(e.editor.GetSelection(), nullptr);

    // Select All and Cut of the flute, from its own page.
    e.ExpectOneStep(
        "cut",
        [&] {
            e.clipboard.Clear();
            e.editor.GoToPosition(0, 1);
            ASSERT_EQ(e.editor.GetCurrentPart(), e.Flute());
            e.editor.SelectAll(-1, -1, -1);
            e.editor.Cut();
            EXPECT_FALSE(e.clipboard.IsEmpty());
        },
        pasted);
}

}  // namespace selection_commands_test
